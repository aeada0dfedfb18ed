/* The command kit: what every subcommand module is written on.
 *
 * Option table. A command lists its options once, one line each, and the kit declares from that list the
 * exported global of every entry, the end entry and the entry count beside them, and the functions that
 * build and free the table:
 *
 *     #define GETLED_OPTIONS(OPT) OPT(arg_str, getled_m, arg_str0("m", nullptr, "module", nullptr))
 *     VELMAR_OPTION_TABLE(getled, GETLED_OPTIONS, 20)
 *
 *     void **VelmarGetledInit(void) { return getled_options.build(); }
 *     void VelmarGetledUninit(void **table) { getled_options.release(table); }
 *
 * declares getled_m, getled_end (arg_end(20)) and getled_numopt (2). build() makes the entries, stores each
 * in its global and returns the table, or prints the memory message and returns none; release() frees the
 * entries and the table and clears the globals.
 *
 * velmar::OptionTable owns a table from the command's Init to its Uninit on every path, and its parse() is
 * the one parse step: it runs arg_parse, and on errors prints the rule's message (and, when the rule says
 * so, argtable's own error lines) and answers the rule's status.
 *
 * Help: printHelpHead, printHelpRule and printHelpSection print the head from the command's row, the rule
 * of 79 dashes and a titled section. Failures: failureTail, traceFailure, traceAssert and the trace and
 * system-log lines every command writes.
 */
#ifndef VELMAR_COMMAND_H
#define VELMAR_COMMAND_H

#ifdef __cplusplus
#include <argtable2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "trace_log.h"
#include "velmar.h"

namespace velmar {

/* ------------------------------------------------------------------ option tables */

/* The build and release functions of one option table (declared by VELMAR_OPTION_TABLE). */
struct OptionSet {
    void **(*build)();
    void (*release)(void **table);
};

namespace kit {
/* Stores a new entry in its global and hands it on to the table. */
template <typename T>
inline void *bindEntry(T *&global, T *entry) {
    global = entry;
    return entry;
}
/* A table holding the entries in order (the end entry last). When the array or an entry cannot be had,
 * frees what was made, calls clear, prints "Unable to allocate memory needed to perform operation." and
 * returns none. */
void **buildTable(std::initializer_list<void *> entries, void (*clear)());
/* Frees the entries of a table of count entries and the table itself; nothing for none. */
void freeTable(void **table, int count);
} // namespace kit

#define VELMAR_KIT_DECLARE_(type, name, make) VELMAR_API struct type *name = nullptr;
#define VELMAR_KIT_COUNT_(type, name, make) +1
#define VELMAR_KIT_MAKE_(type, name, make) ::velmar::kit::bindEntry(name, make),
#define VELMAR_KIT_CLEAR_(type, name, make) name = nullptr;

/* Declares the exported option globals of a table named cmd from LIST (one OPT(type, global, make) line per
 * option), its end entry cmd_end with room for endErrors errors, its count cmd_numopt and cmd_options. */
#define VELMAR_OPTION_TABLE(cmd, LIST, endErrors)                                                                      \
    extern "C" {                                                                                                       \
    LIST(VELMAR_KIT_DECLARE_)                                                                                          \
    VELMAR_API struct arg_end *cmd##_end = nullptr;                                                                    \
    VELMAR_API int cmd##_numopt = (0 LIST(VELMAR_KIT_COUNT_)) + 1;                                                     \
    }                                                                                                                  \
    namespace {                                                                                                        \
    void cmd##_clearOptions() {                                                                                        \
        LIST(VELMAR_KIT_CLEAR_)                                                                                        \
        cmd##_end = nullptr;                                                                                           \
    }                                                                                                                  \
    void **cmd##_buildOptions() {                                                                                      \
        return ::velmar::kit::buildTable(                                                                              \
            {LIST(VELMAR_KIT_MAKE_)::velmar::kit::bindEntry(cmd##_end, arg_end(endErrors))}, cmd##_clearOptions);      \
    }                                                                                                                  \
    void cmd##_releaseOptions(void **table) {                                                                          \
        ::velmar::kit::freeTable(table, cmd##_numopt);                                                                 \
        cmd##_clearOptions();                                                                                          \
    }                                                                                                                  \
    [[maybe_unused]] constexpr ::velmar::OptionSet cmd##_options{cmd##_buildOptions, cmd##_releaseOptions};            \
    }

/* A table over option globals declared by the module itself: the globals that several tables of one command
 * share (each table lists the ones it uses), or entries that the module does not export. LIST is as for
 * VELMAR_OPTION_TABLE; end is the table's end entry (room for endErrors errors); building the table stores its
 * entry count in the command's count global numopt, which the release frees by; clear resets the globals.
 * Declares name_options. */
#define VELMAR_SHARED_OPTION_TABLE(name, LIST, end, endErrors, numopt, clear)                                          \
    namespace {                                                                                                        \
    void **name##_buildOptions() {                                                                                     \
        numopt = (0 LIST(VELMAR_KIT_COUNT_)) + 1;                                                                      \
        return ::velmar::kit::buildTable({LIST(VELMAR_KIT_MAKE_)::velmar::kit::bindEntry(end, arg_end(endErrors))},    \
                                         clear);                                                                       \
    }                                                                                                                  \
    void name##_releaseOptions(void **table) {                                                                         \
        ::velmar::kit::freeTable(table, numopt);                                                                       \
        clear();                                                                                                       \
    }                                                                                                                  \
    [[maybe_unused]] constexpr ::velmar::OptionSet name##_options{name##_buildOptions, name##_releaseOptions};         \
    }

/* What the parse step does when argtable finds errors. */
struct ParseRule {
    const char *message;      /* printed with VelmarError; none prints nothing */
    bool printArgtableErrors; /* argtable's own error lines first, on standard output, after the command name */
    VelmarStatus status;      /* the answer */
};
/* "The syntax of the command specified is not correct." and 0x6202: what most commands do. */
inline constexpr ParseRule kSyntaxRule{VELMAR_MSG_SYNTAX, false, VELMAR_ERR_SYNTAX};
/* The three-line ZUL917 syntax message and 0x6202. */
extern const char kZul917Message[];
inline constexpr ParseRule kZul917Rule{kZul917Message, false, VELMAR_ERR_SYNTAX};
/* No message: the command prints its own. */
inline constexpr ParseRule kQuietRule{nullptr, false, VELMAR_ERR_SYNTAX};

/* Owns the option table of a command from its Init to its Uninit, on every path. */
class OptionTable {
public:
    OptionTable(void **(*init)(), void (*uninit)(void **)) : table_(init ? init() : nullptr), uninit_(uninit) {}
    explicit OptionTable(const OptionSet &set) : OptionTable(set.build, set.release) {}
    ~OptionTable() { release(); }
    OptionTable(const OptionTable &) = delete;
    OptionTable &operator=(const OptionTable &) = delete;

    explicit operator bool() const { return table_ != nullptr; }
    void **get() const { return table_; }
    /* Frees the table now (the globals are cleared); later calls do nothing. */
    void release() {
        if (uninit_ != nullptr) uninit_(table_);
        uninit_ = nullptr;
        table_ = nullptr;
    }

    /* arg_parse over the whole vector (argv[0] is the subcommand); the number of errors, 1 without a table
     * or a vector. */
    int errors(int argc, char **argv) const;
    /* The parse step: 0 when argtable found no error, else the rule's message and status. */
    VelmarStatus parse(int argc, char **argv, const ParseRule &rule = kSyntaxRule) const;

private:
    void **table_;
    void (*uninit_)(void **);
};

/* ------------------------------------------------------------------ help */

/* The rule of 79 dashes. */
inline constexpr char kHelpRule[] = "-------------------------------------------------------------------------------";
static_assert(sizeof kHelpRule == 80);

/* An empty line, "<name> -- <description of its row>" and "Usage:", each followed by an empty line. */
void printHelpHead(const char *name);
/* The same head with a description of the help's own (a help whose first line is not its row's). */
void printHelpHead(const char *name, const char *description);
/* An empty line, the rule, an empty line. */
void printHelpRule();
/* The rule between empty lines, then the title of the next help section followed by an empty line. */
void printHelpSection(const char *title);

/* ------------------------------------------------------------------ failures and traces */

/* The report failure tail: 0 stays 0; 0x2018 prints the privilege error and gives 0x6209; any other status
 * (0x1909 and 0x2E43 among them) writes the trace and system-log lines, prints "Unable to perform requested operation." and
 * is returned unchanged. */
VelmarStatus failureTail(const char *cmd, const char *source, int line, VelmarStatus status);
/* The trace line "ERROR: %s [%d]:  failed, status = %d" (level 8) and the system-log line of a failed
 * command, without a message on the output. */
void traceFailure(const char *cmd, const char *source, int line, VelmarStatus status);
/* The trace of a handler called without an argument vector: "ERROR: %s [%d]: ** ASSERT FAILED". */
void traceAssert(const char *source, int line);
/* "ERROR: %s [%d]: <text>" at level 8 and "DEBUG: %s [%d]: <text>" at level 0x10; the text is data. */
void traceError(const char *source, int line, std::string_view text);
void traceDebug(const char *source, int line, std::string_view text);
/* The system-log line "velmar %s failed, STATUS = 0x%X" (channel 1, severity 4). */
void logFailed(const char *cmd, VelmarStatus status);

/* ------------------------------------------------------------------ code tables */

/* One row of a table that gives a code (a status, a state, a number) its text. */
struct CodeText {
    uint32_t code;
    const char *text;
};
/* The text of code in a table of such rows, or none. */
template <size_t N>
constexpr const char *textOf(const CodeText (&rows)[N], uint32_t code) {
    for (const CodeText &r : rows)
        if (r.code == code) return r.text;
    return nullptr;
}

/* ------------------------------------------------------------------ files */

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};
/* A C stream closed when it goes out of scope. */
using File = std::unique_ptr<std::FILE, FileCloser>;

/* A file descriptor closed when it goes out of scope. */
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&o) noexcept : fd_(o.release()) {}
    Fd &operator=(Fd &&o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_;
};

} // namespace velmar
#endif

#endif
