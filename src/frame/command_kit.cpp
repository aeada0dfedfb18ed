// The command kit: option tables, the parse step, the help head and rule, the failure tail and the trace
// lines that every subcommand module shares.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os_svc.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"

namespace velmar {

// The three literals join into one text with two embedded line breaks and none at the end. The
// <subcommand> part is printed as it stands; nothing fills it in.
const char kZul917Message[] = "ZUL917 : The syntax of the specified command is not correct.\n"
                              "       See the command help text. To see the help text, run\n"
                              "       \"velmar help <subcommand>\"";

namespace kit {

// Takes over the entries, whose allocation the caller has already tried, so one null among them
// must release all the others. The last entry has to be an arg_end, because no null is appended
// and both arg_parse and endEntry need the terminator to stop.
void **buildTable(std::initializer_list<void *> entries, void (*clear)()) {
    std::vector<void *> parts(entries);
    auto **table = static_cast<void **>(std::calloc(parts.size(), sizeof(void *)));
    bool complete = table != nullptr;
    for (void *e : parts) complete = complete && e != nullptr;
    if (!complete) {
        // arg_freetable skips null entries, so a partly allocated set can be handed over whole.
        arg_freetable(parts.data(), parts.size());
        std::free(table);
        if (clear != nullptr) clear();
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return nullptr;
    }
    for (size_t i = 0; i < parts.size(); ++i) table[i] = parts[i];
    return table;
}

// The count must equal the number of entries given to buildTable, since the table does not store
// it. Null is accepted because buildTable returns it on failure.
void freeTable(void **table, int count) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(count));
    std::free(table);
}

} // namespace kit

namespace {

// The end entry of a table: the one entry that argtable marks as the terminator.
struct arg_end *endEntry(void **table) {
    for (size_t i = 0; table[i] != nullptr; ++i) {
        auto *hdr = static_cast<struct arg_hdr *>(table[i]);
        if ((hdr->flag & ARG_TERMINATOR) != 0) return static_cast<struct arg_end *>(table[i]);
    }
    return nullptr;
}

} // namespace

// Returns the number of parse errors. A table that could not be built, or a missing argv, counts
// as one error, so callers never take it for a good parse.
int OptionTable::errors(int argc, char **argv) const {
    if (table_ == nullptr || argv == nullptr || argc < 1) return 1;
    return arg_parse(argc, argv, table_);
}

VelmarStatus OptionTable::parse(int argc, char **argv, const ParseRule &rule) const {
    if (errors(argc, argv) == 0) return VELMAR_OK;
    if (rule.printArgtableErrors && table_ != nullptr && argv != nullptr) {
        if (struct arg_end *end = endEntry(table_)) arg_print_errors(stdout, end, argv[0]);
    }
    // The text goes through %s so that a percent sign in it is not read as a format.
    if (rule.message != nullptr) VelmarError("%s", rule.message);
    return rule.status;
}

void printHelpHead(const char *name) { printHelpHead(name, VelmarCommandDescription(name)); }

void printHelpHead(const char *name, const char *description) {
    VelmarPrint("%s", "");
    VelmarPrint("%s -- %s\n", name, description);
    VelmarPrint("Usage:\n");
}

void printHelpRule() {
    VelmarPrint("%s", "");
    VelmarPrint("%s", kHelpRule);
    VelmarPrint("%s", "");
}

void printHelpSection(const char *title) {
    printHelpRule();
    VelmarPrint("%s\n", title);
}

void traceFailure(const char *cmd, const char *source, int line, VelmarStatus status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", source, line,
                    static_cast<int>(status));
    logFailed(cmd, status);
}

// Passes the status through, except that PLAT_ERR_PRIVILEGE becomes VELMAR_ERR_PRIVILEGE and
// leaves no trace or log entry. Unlike traceFailure, it also tells the user.
VelmarStatus failureTail(const char *cmd, const char *source, int line, VelmarStatus status) {
    if (status == VELMAR_OK) return VELMAR_OK;
    // The reports word only the configuration manager's refusal as a privilege error; the session manager's
    // other refusals are failures like any other.
    if (status == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", source, line,
                    static_cast<int>(status));
    VelmarError(VELMAR_MSG_FAILED);
    logFailed(cmd, status);
    return status;
}

void traceAssert(const char *source, int line) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", source, line);
}

void traceError(const char *source, int line, std::string_view text) {
    // A string_view need not end in a null byte, which %s requires, hence the copy.
    const std::string t(text);
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s", source, line, t.c_str());
}

void traceDebug(const char *source, int line, std::string_view text) {
    const std::string t(text);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s", source, line, t.c_str());
}

void logFailed(const char *cmd, VelmarStatus status) {
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", cmd ? cmd : "", status);
}

// Closes the held descriptor before taking the new one, so fd must not be the one already held. A
// negative fd only releases.
void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

} // namespace velmar
