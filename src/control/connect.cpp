// connect: joins the caller's terminal to the serial console of a server or an I/O module. After checking the
// module it hands the process over to the console program /usr/bin/connect through the command runner, which
// owns the terminal from then on.
#include <argtable2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmd_runner.h"
#include "iom_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"

extern "C" {

void **VelmarConnectInit(void);
void VelmarConnectUninit(void **table);

} // extern "C"

#define CONNECT_OPTIONS(OPT)                                                                                           \
    OPT(arg_str, connect_m, arg_str0("m", nullptr, "module", nullptr))                                                 \
    OPT(arg_lit, connect_b, arg_lit0("b", nullptr, nullptr))                                                           \
    OPT(arg_str, connect_module, arg_str0(nullptr, nullptr, "module", nullptr))
VELMAR_OPTION_TABLE(connect, CONNECT_OPTIONS, 20)

namespace {

constexpr const char *kSource = "connect.cpp";
constexpr const char *kConsoleProgram = "/usr/bin/connect";
constexpr const char *kVendorMode = "/proc/vendor_mode";
constexpr int kMaxWords = 4;
constexpr uint32_t kMessageSize = 1024;

enum class Console { kServer, kSwitch, kMpc, kNone };

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

Console kindOf(const char *text) {
    if (textkit::startsWithNoCase(text, "server")) return Console::kServer;
    if (textkit::startsWithNoCase(text, "switch")) return Console::kSwitch;
    if (textkit::equalNoCase(text, "mpc")) return Console::kMpc;
    return Console::kNone;
}

// A console is joined with the right to administer what it belongs to: switch administration for an I/O
// module, server administration for a server (and for the storage chassis's hidden controller console).
VelmarStatus checkRight(Console kind) {
    const uint32_t right = kind == Console::kSwitch ? VELMAR_PRIV_SWITCH_CONFIG : VELMAR_PRIV_SERVER_ADMIN;
    if (ssn_zhc_priv_query(VelmarGetSidValue(), right) == 0) return VELMAR_OK;
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

// The I/O module number of a name the I/O module service accepted: "switch-<n>", a fabric slot
// "switch-<letter><1|2>" (a1 is module 1, a2 module 2, b1 module 3 and so on) or "switch" alone (the one module
// of a chassis that has one); 0 for any other. The shared-storage chassis has module 1.
uint32_t moduleNumber(const char *text) {
    if (IsSharedStorageChassis()) return 1;
    std::string_view rest(text + 6);
    if (!rest.empty() && rest[0] == '-') rest.remove_prefix(1);
    if (rest.empty()) return 1;
    uint32_t n = 0;
    if (textkit::parseDecimal(rest, 1u, 99u, n)) return n;
    if (rest.size() == 2 && (rest[1] == '1' || rest[1] == '2')) {
        const char letter = textkit::lowerAscii(rest[0]);
        if (letter >= 'a' && letter <= 'c') return static_cast<uint32_t>(letter - 'a') * 2 + (rest[1] - '0');
    }
    return 0;
}

struct Target {
    std::string text; // the module text handed to the console program
    bool storageArray = false;
};

// Step of a server name: the server must be present.
VelmarStatus checkServer(const char *text, Target &target) {
    BladeLoc loc{};
    char message[kMessageSize] = {};
    const int state = VelmarGetServerStatus(text, &loc, message, sizeof message);
    if (state == VELMAR_SERVER_STATUS_UNDETERMINED) return syntax();
    if (message[0] != '\0') {
        VelmarError("%s", message);
        return VELMAR_ERR_REFUSED_STATE;
    }
    target.storageArray = MMSIsBrumbold(loc.slot) != 0;
    return VELMAR_OK;
}

// Step of an I/O module name: present, not in secure mode and offering console redirection.
VelmarStatus checkSwitch(const char *text, Target &target) {
    uint8_t presence = 0;
    if (IOMPresence(VelmarGetSidValue(), text, &presence) != 0) return syntax();
    if (presence == 0) {
        VelmarError("%s is not present", text);
        return VELMAR_ERR_SYNTAX;
    }
    if (presence != 1) return VELMAR_OK; // the platform's own answer: straight to the hand-over
    const uint32_t number = moduleNumber(text);
    int mode = 0;
    if (const VelmarStatus rc = VelmarCheckIomSecureMode(number, &mode); rc != 0) return rc;
    if (mode != 0) return VELMAR_OK;
    if (iom_is_cr_supported(number) == 0) {
        VelmarPrint("connect: %s does not support console redirection", text);
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    if (IsSharedStorageChassis()) target.text = "switch";
    return VELMAR_OK;
}

// The hidden controller console: only on the shared-storage chassis in vendor mode.
VelmarStatus checkMpc() {
    if (!IsSharedStorageChassis()) return syntax();
    char path[512];
    if (plat_path(kVendorMode, path, sizeof path) == nullptr) return syntax();
    if (const velmar::File vendorMode(std::fopen(path, "r")); !vendorMode) return syntax();
    return VELMAR_OK;
}

// Hands the terminal over to the console program; returns only when it could not be started.
VelmarStatus handOver(const Target &target, bool binary) {
    std::vector<const char *> argv = {kConsoleProgram};
    if (binary) argv.push_back("-b");
    else if (target.storageArray) argv.push_back("-c");
    argv.push_back(target.text.c_str());
    argv.push_back(nullptr);
    errno = 0;
    if (execv_handover(kConsoleProgram, const_cast<char *const *>(argv.data())) == 0) return VELMAR_OK;
    const int reason = errno;
    velmar::traceError(kSource, __LINE__,
                       std::string("console program could not be started, errno = ") + std::to_string(reason) + "\n");
    VelmarError(VELMAR_MSG_FAILED);
    velmar::logFailed("connect", VELMAR_ERR_FAILED);
    return VELMAR_ERR_FAILED;
}

} // namespace

extern "C" {

void **VelmarConnectInit(void) { return connect_options.build(); }

void VelmarConnectUninit(void **table) { connect_options.release(table); }

VelmarStatus VelmarConnect(int argc, char **argv) {
    const velmar::OptionTable table(VelmarConnectInit, VelmarConnectUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) return VELMAR_ERR_NO_MEMORY;
    if (argc > kMaxWords) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if ((connect_m->count > 0) == (connect_module->count > 0)) return syntax();
    const char *text = connect_m->count > 0 ? connect_m->sval[0] : connect_module->sval[0];
    const Console kind = kindOf(text);
    if (kind == Console::kNone) return syntax();
    if (VelmarStatus s = checkRight(kind); s != VELMAR_OK) return s;
    Target target{text};
    VelmarStatus s = VELMAR_OK;
    switch (kind) {
    case Console::kServer: s = checkServer(text, target); break;
    case Console::kSwitch: s = checkSwitch(text, target); break;
    default: s = checkMpc(); break;
    }
    if (s != VELMAR_OK) return s;
    return handOver(target, connect_b->count > 0);
}

VelmarStatus VelmarConnectHelp(void) {
    const PlatInfo *plat = _gPlatInfo();
    VelmarPrint("%s", "");
    VelmarPrint("connect -- %s", VelmarCommandDescription("connect"));
    VelmarPrint("NOTE: This subcommand is only supported on the %s interface(s).", "firmware");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar connect [-b] -m <module>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-b : binary mode");
    VelmarPrint("     NOTE : If -b is used, zhc must be reset to terminate connect");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(plat->numServerSlots));
    if (IsBladeEnclosure()) {
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    } else if (IsSharedStorageChassis()) {
        VelmarPrint("     switch-<n> : where n = 1");
    } else if (IsSledChassis()) {
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
    }
    switch (ZHC_Cap_MaxIOMs()) {
    case 2: VelmarPrint("     switch-n   : where n = 1 to %d or <a1 | a2>", static_cast<int>(plat->numIoms)); break;
    case 6:
        VelmarPrint("     switch-n   : where n = 1 to %d or <a1 | a2 | b1 | b2 | c1 | c2>",
                    static_cast<int>(plat->numIoms));
        break;
    case 1: VelmarPrint("     switch     : same as switch-1"); break;
    default: break;
    }
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Connect to I/O Module 1 serial console");
    VelmarPrint("  velmar connect -m switch-1\n");
    VelmarPrint("- Connect to server 1 serial console");
    VelmarPrint("  velmar connect -m server-1\n");
    return VELMAR_OK;
}

} // extern "C"
