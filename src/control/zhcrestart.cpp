#include "zhcrestart.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "cmd_runner.h"
#include "velmar.h"

namespace velmar {

int startControllerProgram(const char *path, std::initializer_list<const char *> args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path));
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    errno = 0;
    FILE *stream = popen_rpc(VelmarGetSidValue(), path, argv.data(), "r");
    if (stream != nullptr) {
        std::fclose(stream);
        return 0;
    }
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
