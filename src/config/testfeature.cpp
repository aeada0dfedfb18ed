// testfeature: checks the directory-service settings with a real user: Active Directory with simple or
// Kerberos authentication, or a generic LDAP server.
#include <argtable2.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dir_auth.h"
#include "sec_common.h"
#include "velmar_handlers.h"

using velmar::sec::kRule;

extern "C" {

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

const TestFeatureEntry testFeatureCmds[] = {
    {"AD", VelmarTestAdS},
    {"ADKRB", VelmarTestAdK},
    {"LDAP", VelmarTestLdap},
    {nullptr, nullptr},
};

VELMAR_API struct arg_str *tf_arg1;
VELMAR_API struct arg_end *tf_end;
VELMAR_API void *tf_argtable[2];

VELMAR_API struct arg_str *tldap_userName;
VELMAR_API struct arg_str *tldap_passWd;
VELMAR_API struct arg_str *tldap_debugLvl;
VELMAR_API struct arg_end *tldap_end;
VELMAR_API void *tldap_argtable[4];

} // extern "C"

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

// The options of the AD tests and the selection of the current test.
struct arg_str *ad_user, *ad_password, *ad_debug;
struct arg_end *ad_end;
void *ad_argtable[4];
uint32_t ad_selection = 0xD0;

// Parses the whole argument list into a copy of an option table; the result is not looked at, since the
// list holds the options of the other tables too.
void **parseCopy(void *const *entries, int count, int argc, char **argv) {
    auto **copy = static_cast<void **>(std::calloc(static_cast<size_t>(count), sizeof(void *)));
    if (copy == nullptr) return nullptr;
    for (int i = 0; i < count; ++i) copy[i] = entries[i];
    arg_parse(argc, argv, copy);
    return copy;
}

// The diagnostic file of a test: made anew for this process only (the name is shared by every process that
// runs a test of the kind), locked while it is written and read back, removed afterwards.
FILE *openDiagnostics(const char *controllerPath) {
    const std::string file = velmar::sec::controllerFile(controllerPath);
    unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "w+");
    if (f == nullptr) {
        ::close(fd);
        unlink(file.c_str());
        return nullptr;
    }
    if (flock(fd, LOCK_EX) != 0) {
        std::fclose(f);
        unlink(file.c_str());
        return nullptr;
    }
    return f;
}

void closeDiagnostics(FILE *f, const char *controllerPath) {
    if (f == nullptr) return;
    flock(fileno(f), LOCK_UN);
    std::fclose(f);
    unlink(velmar::sec::controllerFile(controllerPath).c_str());
}

// Prints the lines of the file from its start, each read in pieces of at most size - 1 characters.
template <size_t Size>
void printDiagnostics(FILE *f, bool stopAtBreak) {
    std::rewind(f);
    char line[Size];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        const size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
        if (stopAtBreak && (line[0] == '\0' || std::strncmp(line, "---", 3) == 0)) break;
        VelmarPrint("%s", line);
    }
}

VelmarStatus testAd(int argc, char **argv, bool kerberos) {
    LogTx *log = logtx_create(0x1000, 0xFF);
    if (log == nullptr) {
        VelmarError("Test Failed - (system) Unable to allocate logging buffer\n");
        return 1;
    }
    void **options = TestAdInitOptions();
    struct Release {
        LogTx *&log;
        void **options;
        ~Release() {
            logtx_destroy(&log);
            arg_freetable(options, 4);
        }
    } release{log, options};
    arg_parse(argc, argv, options);
    const bool debugGiven = ad_debug->count > 0;
    if (debugGiven && VelmarGetOutputContext() == VELMAR_IF_REMOTE) {
        VelmarError(kerberos ? kSubcommandInterface : kOptionInterface, "firmware");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    const char *syntax = nullptr;
    const bool countOk = kerberos ? (argc == 5 || argc == 7) : (argc == 7 || argc == 9);
    if (!countOk) syntax = "(syntax) Too few or too many parameters entered";
    else if (!kerberos && ad_password->count == 0) syntax = "(syntax) Must enter password";
    else TestAdCheckUser(&syntax);

    VelmarStatus status;
    if (syntax != nullptr) {
        logtx_put(log, LOGTX_CHECK, "%s FAILED", "[check]: (syntax) Verify command syntax:");
        logtx_put(log, LOGTX_ERROR, "ERROR - %s", syntax);
        status = 1;
    } else {
        logtx_put(log, LOGTX_CHECK, "%s PASSED", "[check]: (syntax) Verify command syntax:");
        if (TestAdDebugLevel() != 0)
            logtx_put(log, LOGTX_WARNING, "%s (0x%02x)", "WARN - (syntax) Debug level > 255 -- using default setting",
                      ad_selection);
        status = verifyAdConfig(ad_user->sval[0], kerberos ? nullptr : ad_password->sval[0], log);
    }

    const char *diag = kerberos ? kAdkDiag : kAdDiag;
    if (FILE *f = openDiagnostics(diag)) {
        logtx_tofile(log, debugGiven || status != 0 ? ad_selection : LOGTX_RESULT, 0, f);
        printDiagnostics<1024>(f, false);
        closeDiagnostics(f, diag);
    }
    VelmarPrint(status == 0 ? "Test Passed" : "Test Failed");
    return status;
}

} // namespace

extern "C" {

void **TestAdInitOptions(void) {
    ad_user = arg_str0("u", nullptr, "User Name", nullptr);
    ad_password = arg_str0("p", nullptr, "Password", nullptr);
    ad_debug = arg_str0("d", nullptr, "Debug Level (max = 0xff)", nullptr);
    ad_end = arg_end(20);
    ad_argtable[0] = ad_user;
    ad_argtable[1] = ad_password;
    ad_argtable[2] = ad_debug;
    ad_argtable[3] = ad_end;
    ad_selection = 0xD0;
    return ad_argtable;
}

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
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFF) {
        ad_selection = 0xD8;
        return 1;
    }
    ad_selection = static_cast<uint32_t>(value) | LOGTX_RESULT;
    return VELMAR_OK;
}

VelmarStatus VelmarTestAdS(int argc, char **argv) { return testAd(argc, argv, false); }
VelmarStatus VelmarTestAdK(int argc, char **argv) { return testAd(argc, argv, true); }

VelmarStatus VelmarTestLdap(int argc, char **argv) {
    if (argc < 7) {
        VelmarError("Too few or too many parameters entered");
        return VELMAR_ERR_FAILED;
    }
    tldap_userName = arg_str0("u", nullptr, "User Name", nullptr);
    tldap_passWd = arg_str0("p", nullptr, "Password", nullptr);
    tldap_debugLvl = arg_str0("d", nullptr, "Debug Level (max = 0xff)", nullptr);
    tldap_end = arg_end(20);
    tldap_argtable[0] = tldap_userName;
    tldap_argtable[1] = tldap_passWd;
    tldap_argtable[2] = tldap_debugLvl;
    tldap_argtable[3] = tldap_end;
    void **table = parseCopy(tldap_argtable, 4, argc, argv);
    struct Release {
        void **table;
        ~Release() {
            arg_freetable(tldap_argtable, 4);
            std::free(table);
        }
    } release{table};
    if (table == nullptr) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_FAILED;
    }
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
    FILE *diag = openDiagnostics(kLdapDiag);
    LdapError *error =
        diag == nullptr ? ldapclient_authenticate(0, 0, nullptr, tldap_userName->sval[0], password, &permissions)
                        : ldapclient_authenticate(7, selection, diag, tldap_userName->sval[0], password, &permissions);
    if (diag != nullptr) {
        std::fflush(diag);
        if (error != nullptr || forced) printDiagnostics<96>(diag, true);
        closeDiagnostics(diag, kLdapDiag);
    }
    if (error == nullptr) {
        VelmarPrint("SUCCESSFUL: User permissions are 0x%08x", permissions);
    } else {
        VelmarPrint("FAILED: %s", error->message ? error->message : "");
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
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    tf_arg1 = arg_str0("f", nullptr, "Feature Name", nullptr);
    tf_end = arg_end(20);
    tf_argtable[0] = tf_arg1;
    tf_argtable[1] = tf_end;
    void **table = parseCopy(tf_argtable, 2, argc, argv);
    if (table == nullptr) {
        arg_freetable(tf_argtable, 2);
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_FAILED;
    }
    const TestFeatureEntry *row = nullptr;
    const bool given = tf_arg1->count > 0;
    if (given) {
        const char *name = tf_arg1->sval[0];
        for (const TestFeatureEntry *e = testFeatureCmds; e->name != nullptr && row == nullptr; ++e)
            if (std::strlen(e->name) == std::strlen(name) && strcasecmp(e->name, name) == 0) row = e;
    }
    arg_freetable(tf_argtable, 2);
    std::free(table);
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
    VelmarPrint("\ntestfeature -- %s\n", "test ZHC feature x");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar testfeature -f AD -u <user_at_domain> -p <password> [-d <debug_level>]");
    VelmarPrint("velmar testfeature -f ADKRB -u <user_at_domain> -p <password> [-d <debug_level>]");
    VelmarPrint("velmar testfeature -f LDAP -u <user> -p <password> [-d <debug_level>]");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    for (const char *line : kOptions) VelmarPrint("%s", line);
    VelmarPrint("    NOTE: This option is only supported on the %s interface(s).", "firmware");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Test AD:");
    VelmarPrint("  velmar testfeature -f AD -u <username>@<domain> -p <password>\n");
    VelmarPrint("- Test ADKRB:");
    VelmarPrint("  velmar testfeature -f ADKRB -u <username>@<domain>\n");
    VelmarPrint("- Test LDAP:");
    VelmarPrint("  velmar testfeature -f LDAP -u <username> -p <password> -d 0xf2\n");
    return VELMAR_OK;
}

} // extern "C"
