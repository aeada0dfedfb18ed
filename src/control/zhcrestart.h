// Starting the controller programs that restart a ZHC, shared by zulreset and zulresetcfg.
#ifndef VELMAR_CONTROL_ZHCRESTART_H
#define VELMAR_CONTROL_ZHCRESTART_H

#include <cstdint>
#include <initializer_list>

namespace velmar {

// Starts a controller program through the command runner under the caller's session and closes its stream
// unread. The start status is 0 when a stream came back, else errno (0x2E43: the session may not).
int startControllerProgram(const char *path, std::initializer_list<const char *> args);

// Restarts the active controller after ten seconds, so that the command can still answer.
int startControllerRestart();

// What the restart of the active controller prints once it has been started.
inline constexpr const char *kZhcRestartStarted =
    "ZHC reset operation initiated successfully. It may take up to a minute \n"
    "for the ZHC to come back online again.";

// Reports the start of a restart: 0 prints the started text (result 0), 0x2E43 the privilege message (result
// 0x6209). Returns false, reporting nothing, for any other start status.
bool reportRestartStart(int status, const char *startedText, uint32_t *result);

} // namespace velmar

#endif
