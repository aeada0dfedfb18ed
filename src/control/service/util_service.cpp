// What the hidden service commands share beside the gate: copying a tool's output and the common refusals.
#include <argtable2.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "cmd_runner.h"
#include "str_helpers.h"

#include "velmar.h"
#include "velmar_service.h"

namespace velmar::service {

// Gives the service commands their shared refusals, option checks and tool runs. In
// runEngineerTool, control goes from the rights check through the search for code words to a
// rebuilt argument list, which runTool starts; copyToolOutput then copies the tool's output to
// stdout and closes the stream it was given. The refusals print their message and return a status,
// so callers can return the result directly.
void copyToolOutput(std::FILE *stream) {
    if (stream == nullptr) return;
    char line[512];
    while (std::fgets(line, sizeof line, stream) != nullptr) std::fputs(line, stdout);
    std::fflush(stdout);
    std::fclose(stream);
}

VelmarStatus syntaxError() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus parseThenPrivilege(const OptionTable &table, int argc, char **argv) {
    if (!table) return VELMAR_ERR_SYNTAX;
    if (argc <= 1 || table.errors(argc, argv) != 0) return syntaxError();
    return requireFullPrivilege();
}

VelmarStatus checkSwitchAndCode(const struct arg_int *value, const struct arg_str *code) {
    // The cast turns a negative number into a very large one, so -1 fails this test just as 2
    // does, and only 0 and 1 pass.
    const bool badValue = value->count > 0 && static_cast<unsigned>(value->ival[0]) > 1;
    if (badValue) syntaxError();
    const bool missing = code->count == 0;
    const bool wrong = !missing && !codeMatches(code->sval[0]);
    if (wrong || (missing && !badValue)) syntaxError();
    return badValue || missing || wrong ? VELMAR_ERR_SYNTAX : VELMAR_OK;
}

VelmarStatus runEngineerTool(int argc, char **argv, const char *tool, CodeWords drop) {
    if (argv == nullptr || argc < 1) return syntaxError();
    // The rights come first, so that neither the code nor the words tell a caller without them anything.
    if (VelmarStatus s = requireFullPrivilege(); s != VELMAR_OK) return s;
    std::vector<bool> isCode(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) isCode[i] = codeMatches(argv[i]);
    bool found = false;
    for (int i = 0; i + 1 < argc; ++i) found = found || (std::string_view(argv[i]) == "-p" && isCode[i + 1]);
    if (found && drop == CodeWords::DropEveryDashP) traceDebug(argv[0], __LINE__, "correct password given\n");
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (IsValidArgument(argv[i]) == 0) return invalidParameters();
        const bool dashP = std::string_view(argv[i]) == "-p";
        // For the words uutil, -p, code, x the tool gets uutil and x. Without DropEveryDashP, a -p
        // goes only when the code follows it, so the tool can still have a -p of its own.
        const bool dropped =
            isCode[i] || (dashP && (drop == CodeWords::DropEveryDashP || (i + 1 < argc && isCode[i + 1])));
        if (i == 0 || !dropped) args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    // Tested after the loop, so an invalid word is reported ahead of a missing code.
    if (!found) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_FAILED;
    }
    return runTool(tool, args.data());
}

VelmarStatus runTool(const char *path, char *const args[]) {
    std::FILE *stream = nullptr;
    execv_rpc(path, args, &stream);
    if (stream == nullptr) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    copyToolOutput(stream);
    return VELMAR_OK;
}

VelmarStatus invalidParameters() {
    VelmarError("ZUL0981: The input parameters are invalid.");
    return VELMAR_ERR_SYNTAX;
}

} // namespace velmar::service
