// velmar: the controller's local command shell host (firmware interface).
//
// It runs as an already logged-in controller user: VELMAR_USER names the user (default: the chassis's
// default administrator). The session id and privilege mask come from the session of the command line, which
// this process holds while the line runs: a command line is no login, and a command that only reads leaves the
// store as it was. The caller's own REMOTE_ADDR never reaches the library: only the remote-access host sets it.
// Every exit writes VELMAR_STATUS_FILE; the host's own failures have statuses of their own (host::HostStatus).
#include <cstdio>
#include <cstdlib>

#include "host_common.h"
#include "os_svc.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"

namespace {
constexpr const char *kProgram = "velmar";
} // namespace

int main(int argc, char **argv) {
    // The user's lookup and the command line read one state of the store, as one line of the platform.
    const PlatformLine line;
    char user[SSN_NAME_MAX] = {};
    if (const char *u = std::getenv("VELMAR_USER"); u && *u) textkit::copyBounded(user, sizeof user, u);
    else ssn_default_user(user, sizeof user);

    uint32_t sid = 0, priv = 0;
    if (ssn_open_local_line(user, &sid, &priv) != 0) {
        if (host::stateBroken(kProgram)) return host::finish(kProgram, host::kHostStateBroken);
        return host::fail(kProgram, host::kHostLoginFailed, "unknown or disabled user '%s'", user);
    }
    unsetenv("REMOTE_ADDR");
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);

    static char buffer[64 * 1024];
    VelmarSetOutputBuffer(buffer, sizeof buffer);
    VelmarStatus status = VelmarMain(argc, argv, VELMAR_IF_FIRMWARE);
    VelmarFlushOutputBuffer();
    status = host::outputStatus(status, kProgram);

    ssn_close(sid);
    return host::finish(kProgram, status);
}
