/* The gate of the hidden service and manufacturing commands: the caller's full privileges first, then the
 * service access code (the setting ServiceAccessCode). The code has no built-in value: unset or unreadable,
 * nothing matches. It is compared in constant time and never printed, traced or logged. */
#ifndef VELMAR_SERVICE_H
#define VELMAR_SERVICE_H

#include "velmar_api.h"
#include "velmar_status.h"

VELMAR_EXTERN_C_BEGIN

/* 1 when text equals the service access code exactly (whole text, case counting), else 0. */
int VelmarIsServiceAccessCode(const char *text);
/* 1 when the caller's session holds every privilege (the session manager's query with 0xFFF), else 0. */
int VelmarHasFullPrivilege(void);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <cstdio>

#include "velmar_command.h"

namespace velmar::service {

inline bool codeMatches(const char *text) { return VelmarIsServiceAccessCode(text) != 0; }
inline bool fullPrivilege() { return VelmarHasFullPrivilege() != 0; }
/* The privilege step of the gate: 0 when the session holds every privilege, else the privilege message and
 * 0x6209. */
VelmarStatus requireFullPrivilege();

/* Copies a tool's output line by line (lines of up to 511 characters) straight to standard output, past the
 * output layer, and closes the stream. */
void copyToolOutput(std::FILE *stream);
/* Runs a controller tool with its argument vector and copies its output that way; "Unable to perform requested
 * operation." and 0x6201 when it cannot be started. */
VelmarStatus runTool(const char *path, char *const args[]);
/* "The syntax of the command specified is not correct." as an error, and 0x6202. */
VelmarStatus syntaxError();
/* The head of the manufacturing commands: an option table that could not be built gives 0x6202 (the kit has
 * printed why); no option or a parse error the syntax message; then the privilege step. */
VelmarStatus parseThenPrivilege(const OptionTable &table, int argc, char **argv);
/* Their option checks: a value above 1, then a -p value that is not the code (printed even after a bad value),
 * then a missing -p (not printed again after a bad value); the syntax message and 0x6202 when one fails. */
VelmarStatus checkSwitchAndCode(const struct arg_int *value, const struct arg_str *code);
/* Which words of an engineer's tool line are left out of the tool's arguments besides the code itself: every
 * "-p" (uutil), or a "-p" only when the code follows it (fru_test). */
enum class CodeWords { DropEveryDashP, DropDashPBeforeCode };
/* Runs a tool with the engineer's words: the session's full privileges, then "-p" followed by the code among
 * the words, every word a checked tool argument; the tool's output goes straight to standard output. */
VelmarStatus runEngineerTool(int argc, char **argv, const char *tool, CodeWords drop);
/* "ZUL0981: The input parameters are invalid." as an error, and 0x6202. */
VelmarStatus invalidParameters();

} // namespace velmar::service
#endif

#endif
