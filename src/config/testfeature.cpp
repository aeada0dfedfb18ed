// testfeature: checks the directory-service settings with a real user: Active Directory with simple or
// Kerberos authentication, or a generic LDAP server.
#include <argtable2.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config_common.h"
#include "dir_auth.h"
#include "text_kit.h"
#include "velmar_handlers.h"

extern "C" {

// Picks a directory test by the -f name and runs it on the same argument list, which each handler
// parses again with its own option table. Both AD handlers share one routine that collects log
// entries in a memory buffer, writes the selected classes to a temporary file and prints that
// file. The LDAP handler instead gives the file to the client library to write into. The parsed
// options are reached through globals that are valid only while their table lives, so values must
// be read before the table is released.
typedef struct TestFeatureEntry {
    const char *name;
    VelmarStatus (*handler)(int argc, char **argv);
} TestFeatureEntry;

VelmarStatus VelmarTestAdS(int argc, char **argv);
VelmarStatus VelmarTestAdK(int argc, char **argv);
VelmarStatus VelmarTestLdap(int argc, char **argv);
void **TestAdInitOptions(void);
VelmarStatus TestAdCheckUser(const char **message);
VelmarStatus TestAdDebugLevel(void);

// The lookup in VelmarTestfeature has no count to go by and stops at the null name, so that row
// must stay last.
const TestFeatureEntry testFeatureCmds[] = {
    {"AD", VelmarTestAdS},
    {"ADKRB", VelmarTestAdK},
    {"LDAP", VelmarTestLdap},
    {nullptr, nullptr},
};

// Besides the kit's globals, the entries of the testfeature and LDAP tables are kept in these exported arrays
// while their table lives.
VELMAR_API void *tf_argtable[2];
// mirrorInto copies as many entries as the array has slots, so the size must follow the option
// list: three options and the end entry make four.
VELMAR_API void *tldap_argtable[4];

} // extern "C"

#define TF_OPTIONS(OPT) OPT(arg_str, tf_arg1, arg_str0("f", nullptr, "Feature Name", nullptr))
VELMAR_OPTION_TABLE(tf, TF_OPTIONS, 20)

#define TLDAP_OPTIONS(OPT)                                                                                             \
    OPT(arg_str, tldap_userName, arg_str0("u", nullptr, "User Name", nullptr))                                         \
    OPT(arg_str, tldap_passWd, arg_str0("p", nullptr, "Password", nullptr))                                            \
    OPT(arg_str, tldap_debugLvl, arg_str0("d", nullptr, "Debug Level (max = 0xff)", nullptr))
VELMAR_OPTION_TABLE(tldap, TLDAP_OPTIONS, 20)

namespace {

constexpr const char kAdDiag[] = "/tmp/.ad-test-diag";
constexpr const char kAdkDiag[] = "/tmp/.adk-test-diag";
constexpr const char kLdapDiag[] = "/tmp/.ldap-test-diag";
constexpr const char kOptionInterface[] =
    "The specified option is not supported with the interface being used. It is only supported on the %s "
    "interface(s).";
constexpr const char kSubcommandInterface[] =
    "The specified subcommand is not supported with the interface being used. It is only supported on the %s "
    "interface(s).";

// The options of the AD tests (private to this module) and the selection of the current test.
struct arg_str *ad_user, *ad_password, *ad_debug;
struct arg_end *ad_end;
// Bit mask of the log classes that an AD test writes out. TestAdInitOptions sets it back to 0xD0
// for each run, and TestAdDebugLevel replaces it when -d is given.
uint32_t ad_selection = 0xD0;
// Three options plus the end entry. It must match the list built in TestAdInitOptions, because
// releaseAdOptions frees the table by this count.
constexpr int kAdEntries = 4;

void clearAdOptions() {
    ad_user = ad_password = ad_debug = nullptr;
    ad_end = nullptr;
}

// The entries are freed first and the globals that pointed to them are then cleared, so no pointer
// to freed memory stays behind.
void releaseAdOptions(void **table) {
    velmar::kit::freeTable(table, kAdEntries);
    clearAdOptions();
}

// The table of an exported array: built by the kit, its entries copied into the array, which is cleared
// again when the table is freed.
template <size_t N>
void **mirrorInto(void *(&array)[N], void **table) {
    // A table that could not be built leaves the array as it was, and the null is passed on for
    // the caller's own test.
    if (table != nullptr) std::copy_n(table, N, array);
    return table;
}
template <size_t N>
void clearMirror(void *(&array)[N]) {
    std::fill_n(array, N, nullptr);
}

void **tfInit() { return mirrorInto(tf_argtable, tf_options.build()); }
void tfUninit(void **table) {
    tf_options.release(table);
    clearMirror(tf_argtable);
}
void **tldapInit() { return mirrorInto(tldap_argtable, tldap_options.build()); }
void tldapUninit(void **table) {
    tldap_options.release(table);
    clearMirror(tldap_argtable);
}

// Every table is parsed over the whole argument list, which holds the options of the other tables too: the
// result of the parse is therefore not looked at.
void parseWhole(const velmar::OptionTable &table, int argc, char **argv) { (void)table.errors(argc, argv); }

// The diagnostic file of a test: made anew for this process only (the name is shared by every process that
// runs a test of the kind), locked while it is written and read back, unlocked, closed and removed when it
// goes out of scope.
class DiagnosticFile {
public:
    // On any failure get() returns null and the tests go on without a diagnostic file.
    explicit DiagnosticFile(const char *controllerPath) : path_(velmar::cfgcmd::controllerFile(controllerPath)) {
        unlink(path_.c_str());
        // O_EXCL makes the open fail if the name has come back since the unlink, and O_NOFOLLOW
        // refuses a symbolic link, so the stream never writes into a file that was already there.
        velmar::Fd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) return;
        file_.reset(fdopen(fd.get(), "w+"));
        if (!file_) {
            // The descriptor is still held by fd here, which closes it on return. Only the name
            // has to be removed by hand.
            unlink(path_.c_str());
            return;
        }
        fd.release(); // the stream owns it now
        if (flock(fileno(file_.get()), LOCK_EX) != 0) {
            file_.reset();
            unlink(path_.c_str());
        }
    }
    ~DiagnosticFile() {
        // Without a stream there is nothing to undo: the constructor has removed its own file
        // already, or the name belongs to somebody else and must be left alone.
        if (!file_) return;
        flock(fileno(file_.get()), LOCK_UN);
        file_.reset();
        unlink(path_.c_str());
    }
    DiagnosticFile(const DiagnosticFile &) = delete;
    DiagnosticFile &operator=(const DiagnosticFile &) = delete;
    FILE *get() const { return file_.get(); }

private:
    std::string path_;
    velmar::File file_;
};

// Prints the lines of the file from its start, each read in pieces of at most size - 1 characters.
template <size_t Size>
void printDiagnostics(FILE *f, bool stopAtBreak) {
    // The stream stands at the end of what was just written. C also requires a repositioning or a
    // flush between writing to an update stream and reading from it.
    std::rewind(f);
    char line[Size];
    // A line longer than the buffer is printed in several pieces. With a Size of 96, a line of 200
    // characters comes out as 95, 95 and 10.
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
        // With stopAtBreak, the first empty line or line starting with "---" ends the output, and
        // the rest of the file is not shown.
        if (stopAtBreak && (line[0] == '\0' || std::strncmp(line, "---", 3) == 0)) break;
        VelmarPrint("%s", line);
    }
}

// The log buffer of an AD test, released on every way out.
class LogBuffer {
public:
    LogBuffer() : log_(logtx_create(0x1000, 0xFF)) {}
    ~LogBuffer() {
        if (log_ != nullptr) logtx_destroy(&log_);
    }
    LogBuffer(const LogBuffer &) = delete;
    LogBuffer &operator=(const LogBuffer &) = delete;
    LogTx *get() const { return log_; }

private:
    LogTx *log_;
};

// Steps 4 to 6 of an AD test: the syntax message, or none.
const char *adSyntaxMessage(int argc, bool kerberos) {
    const char *syntax = nullptr;
    // argc counts the command word and "-f NAME" too: three words, plus two for -u, two for -p and
    // two for -d. Simple authentication thus takes 7 or 9 words; Kerberos needs no password and
    // takes 5 or 7.
    const bool countOk = kerberos ? (argc == 5 || argc == 7) : (argc == 7 || argc == 9);
    if (!countOk) syntax = "(syntax) Too few or too many parameters entered";
    else if (!kerberos && ad_password->count == 0) syntax = "(syntax) Must enter password";
    else TestAdCheckUser(&syntax);
    return syntax;
}

VelmarStatus testAd(int argc, char **argv, bool kerberos) {
    LogBuffer buffer;
    LogTx *log = buffer.get();
    if (log == nullptr) {
        VelmarError("Test Failed - (system) Unable to allocate logging buffer\n");
        return 1;
    }
    velmar::OptionTable options(TestAdInitOptions, releaseAdOptions);
    if (!options) return 1;
    parseWhole(options, argc, argv);
    const bool debugGiven = ad_debug->count > 0;
    if (debugGiven && VelmarGetOutputContext() == VELMAR_IF_REMOTE) {
        VelmarError(kerberos ? kSubcommandInterface : kOptionInterface, "firmware");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    VelmarStatus status;
    // A syntax error does not return early: it is logged like a failed check, so that the user
    // gets it through the same diagnostic output as a failed login. TestAdDebugLevel is not
    // reached then, and the selection stays 0xD0 even if -d was given.
    if (const char *syntax = adSyntaxMessage(argc, kerberos); syntax != nullptr) {
        logtx_put(log, LOGTX_CHECK, "%s FAILED", "[check]: (syntax) Verify command syntax:");
        logtx_put(log, LOGTX_ERROR, "ERROR - %s", syntax);
        status = 1;
    } else {
        logtx_put(log, LOGTX_CHECK, "%s PASSED", "[check]: (syntax) Verify command syntax:");
        // This call has to come before the warning's arguments are used, since it sets the
        // ad_selection that the warning prints.
        if (TestAdDebugLevel() != 0)
            logtx_put(log, LOGTX_WARNING, "%s (0x%02x)", "WARN - (syntax) Debug level > 255 -- using default setting",
                      ad_selection);
        status = verifyAdConfig(ad_user->sval[0], kerberos ? nullptr : ad_password->sval[0], log);
    }

    if (DiagnosticFile diag(kerberos ? kAdkDiag : kAdDiag); diag.get() != nullptr) {
        // A passed test without -d shows the result class only. A failure, or an explicit -d,
        // shows every class in ad_selection.
        logtx_tofile(log, debugGiven || status != 0 ? ad_selection : LOGTX_RESULT, 0, diag.get());
        printDiagnostics<1024>(diag.get(), false);
    }
    VelmarPrint(status == 0 ? "Test Passed" : "Test Failed");
    return status;
}

} // namespace

extern "C" {

// Resets the selection as well as building the table, so that a debug level from an earlier run in
// the same process does not carry over.
void **TestAdInitOptions(void) {
    using velmar::kit::bindEntry;
    ad_selection = 0xD0;
    return velmar::kit::buildTable({bindEntry(ad_user, arg_str0("u", nullptr, "User Name", nullptr)),
                                    bindEntry(ad_password, arg_str0("p", nullptr, "Password", nullptr)),
                                    bindEntry(ad_debug, arg_str0("d", nullptr, "Debug Level (max = 0xff)", nullptr)),
                                    bindEntry(ad_end, arg_end(20))},
                                   clearAdOptions);
}

// Tests the count first because sval[0] holds a user's value only when the option was given. A
// name of 255 characters passes and one of 256 is refused. On success the message is left
// untouched, and a null message pointer is allowed.
VelmarStatus TestAdCheckUser(const char **message) {
    const char *text = nullptr;
    if (ad_user->count == 0) text = "(syntax) Must specify user name (user_name@domain_name)";
    else if (std::strchr(ad_user->sval[0], '@') == nullptr)
        text = "(syntax) User name not in format user_name@domain_name";
    else if (std::strlen(ad_user->sval[0]) > 255) text = "(syntax) User name length > 255 characters";
    if (text == nullptr) return VELMAR_OK;
    if (message != nullptr) *message = text;
    return VELMAR_ERR_FAILED;
}

VelmarStatus TestAdDebugLevel(void) {
    ad_selection = 0xD0;
    if (ad_debug->count == 0) return VELMAR_OK;
    const char *text = ad_debug->sval[0];
    char *end = nullptr;
    // Base 0 accepts decimal, octal and hexadecimal, so 255, 0377 and 0xff give the same mask.
    // Text without digits, trailing characters and values such as 0x1ff are refused below.
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFF) {
        // This is the default plus 0x08, the warning bit, so that the caller's warning about the
        // level shows up in the output.
        ad_selection = 0xD8;
        return 1;
    }
    // The result class is always added, so even a level of 0x00 still shows the outcome.
    ad_selection = static_cast<uint32_t>(value) | LOGTX_RESULT;
    return VELMAR_OK;
}

VelmarStatus VelmarTestAdS(int argc, char **argv) { return testAd(argc, argv, false); }
VelmarStatus VelmarTestAdK(int argc, char **argv) { return testAd(argc, argv, true); }

// The outcome of the login is told by the printed text only: the status is VELMAR_OK once the
// authentication has been tried, whether or not it succeeded.
VelmarStatus VelmarTestLdap(int argc, char **argv) {
    if (argc < 7) {
        VelmarError("Too few or too many parameters entered");
        return VELMAR_ERR_FAILED;
    }
    velmar::OptionTable table(tldapInit, tldapUninit);
    if (!table) return VELMAR_ERR_FAILED;
    parseWhole(table, argc, argv);
    uint32_t selection = 0xF0;
    bool forced = false;
    if (tldap_debugLvl->count > 0) {
        if (VelmarGetOutputContext() == VELMAR_IF_REMOTE) {
            VelmarError(kOptionInterface, "firmware");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        selection = static_cast<uint32_t>(std::strtoul(tldap_debugLvl->sval[0], nullptr, 0));
        forced = true;
    }
    if (tldap_userName->count == 0) {
        VelmarError("Must specify user name");
        return VELMAR_ERR_FAILED;
    }
    const char *password = tldap_passWd->count > 0 ? tldap_passWd->sval[0] : nullptr;
    uint32_t permissions = 0;
    LdapError *error = nullptr;
    // The file stays in scope through both branches and is removed before the outcome is printed.
    // If it could not be made, the login is still tried, only without diagnostics.
    if (DiagnosticFile diag(kLdapDiag); diag.get() == nullptr) {
        error = ldapclient_authenticate(0, 0, nullptr, tldap_userName->sval[0], password, &permissions);
    } else {
        error = ldapclient_authenticate(7, selection, diag.get(), tldap_userName->sval[0], password, &permissions);
        std::fflush(diag.get());
        // A successful login prints its diagnostics only when -d was given.
        if (error != nullptr || forced) printDiagnostics<96>(diag.get(), true);
    }
    if (error == nullptr) {
        VelmarPrint("SUCCESSFUL: User permissions are 0x%08x", permissions);
    } else {
        VelmarPrint("FAILED: %s", error->message ? error->message : "");
        // The error object belongs to this function and is freed only after its message has been
        // printed.
        ldapclient_error_free(error);
    }
    return VELMAR_OK;
}

VelmarStatus VelmarTestfeature(int argc, char **argv) {
    if (argc < 3 || argv == nullptr) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_FAILED;
    }
    // The tests authenticate real directory users: they are for configuration administrators only, so that
    // nobody else can use them to try passwords.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) return velmar::cfgcmd::privilegeError();
    velmar::OptionTable table(tfInit, tfUninit);
    if (!table) return VELMAR_ERR_FAILED;
    parseWhole(table, argc, argv);
    const TestFeatureEntry *row = nullptr;
    // Kept in a local because tf_arg1 must not be read once the table is released.
    const bool given = tf_arg1->count > 0;
    if (given) {
        const char *name = tf_arg1->sval[0];
        // Whole names are compared without regard to case, so "adkrb" finds ADKRB and never stops
        // at AD.
        for (const TestFeatureEntry *e = testFeatureCmds; e->name != nullptr && row == nullptr; ++e)
            if (textkit::equalNoCase(e->name, name)) row = e;
    }
    // Released before the handler builds its own table. The row stays usable, as it points into
    // the constant command table.
    table.release();
    if (!given) {
        VelmarError("Feature name not entered");
        return VELMAR_ERR_FAILED;
    }
    if (row == nullptr) {
        VelmarError("Unknown feature");
        return VELMAR_ERR_FAILED;
    }
    return row->handler(argc, argv);
}

VelmarStatus VelmarTestfeatureHelp(void) {
    // The default levels quoted here repeat the 0xD0 of ad_selection and the 0xF0 of
    // VelmarTestLdap by hand, so a change to either has to be made here too.
    static constexpr const char *kOptions[] = {
        "-f : <feature> : AD, ADKRB or LDAP",
        "     AD    : test AD using simple authentication",
        "     ADKRB : test AD using Kerberos authentication",
        "     LDAP  : test Generic LDAP",
        "-u : <user> : Can be user or user@domain depending on feature",
        "-p : <password> : password for user",
        "-d : <debug_level> : bit mask as follows :",
        "     0x00 : quiet",
        "     0x01 : verbose",
        "     0x02 : debug",
        "     0x04 : info",
        "     0x08 : warning",
        "     0x10 : errors",
        "     0x20 : fatal",
        "     0x40 : checks",
        "     0xff : all debug information",
        "     0xd0 : AD and ADKRB default debug level",
        "     0xf0 : LDAP default debug level",
        "     0xf2 : Another useful debug level for LDAP",
    };
    VelmarPrint("\ntestfeature -- %s\n", VelmarCommandDescription("testfeature"));
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar testfeature -f AD -u <user_at_domain> -p <password> [-d <debug_level>]");
    VelmarPrint("velmar testfeature -f ADKRB -u <user_at_domain> -p <password> [-d <debug_level>]");
    VelmarPrint("velmar testfeature -f LDAP -u <user> -p <password> [-d <debug_level>]");
    velmar::printHelpSection("Valid Options:");
    for (const char *line : kOptions) VelmarPrint("%s", line);
    VelmarPrint("    NOTE: This option is only supported on the %s interface(s).", "firmware");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Test AD:");
    VelmarPrint("  velmar testfeature -f AD -u <username>@<domain> -p <password>\n");
    VelmarPrint("- Test ADKRB:");
    VelmarPrint("  velmar testfeature -f ADKRB -u <username>@<domain>\n");
    VelmarPrint("- Test LDAP:");
    VelmarPrint("  velmar testfeature -f LDAP -u <username> -p <password> -d 0xf2\n");
    return VELMAR_OK;
}

} // extern "C"
