// Starting the controller programs that restart a ZHC, shared by zulreset and zulresetcfg.
#ifndef VELMAR_CONTROL_ZHCRESTART_H
#define VELMAR_CONTROL_ZHCRESTART_H

#include <initializer_list>

namespace velmar {

// Starts a controller program through the command runner under the caller's session and closes its stream
// unread. The start status is 0 when a stream came back, else errno (0x2E43: the session may not).
int startControllerProgram(const char *path, std::initializer_list<const char *> args);

// Restarts the active controller after ten seconds, so that the command can still answer.
int startControllerRestart();

} // namespace velmar

#endif
