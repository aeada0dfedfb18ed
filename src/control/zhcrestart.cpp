// Starting the controller programs that restart a ZHC.
#include "zhcrestart.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "cmd_runner.h"
#include "velmar.h"
#include "velmar_command.h"

namespace velmar {

// Starts controller programs through popen_rpc and reduces the outcome to one status, which
// reportRestartStart turns into a message and a result, leaving statuses it does not know to its
// caller.
int startControllerProgram(const char *path, std::initializer_list<const char *> args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path));
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    errno = 0;
    // The stream is closed unread.
    if (const velmar::File stream(popen_rpc(VelmarGetSidValue(), path, argv.data(), "r")); stream) return 0;
    // Because errno was cleared before the call, a nonzero value belongs to this start; otherwise
    // the general failure status is used, since 0 would mean started.
    return errno != 0 ? errno : static_cast<int>(VELMAR_ERR_FAILED + 0u);
}

bool reportRestartStart(int status, const char *startedText, uint32_t *result) {
    if (status == 0) {
        VelmarPrint("%s", startedText);
        *result = VELMAR_OK;
        return true;
    }
    if (status == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        *result = VELMAR_ERR_PRIVILEGE;
        return true;
    }
    return false;
}

int startControllerRestart() { return startControllerProgram("/sbin/reboot", {"-d", "10"}); }

} // namespace velmar
