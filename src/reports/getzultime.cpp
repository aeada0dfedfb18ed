// getzultime: the controller's date and time, optionally with its time zone, or its NTP peers.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "cfg_mgr.h"
#include "cmd_runner.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

// Runs /bin/date or ntpq through popen_rpc and prints what the program writes. VelmarGetzultime
// builds and parses the option table, then showZulTime reads the option counts straight from the
// shared getzultime_d, getzultime_n and getzultime_z pointers, so it may run only after a
// successful parse and while that table exists. One run shows either the peers or the time, and
// the time zone comes from the configuration, not from date. A time or zone that cannot be read
// gives VELMAR_ERR_FAILED, while trouble with the peers is only printed.
#define GETZULTIME_OPTIONS(OPT)                                                                                        \
    OPT(arg_lit, getzultime_u, arg_lit0("u", nullptr, "universal time"))                                               \
    OPT(arg_lit, getzultime_d, arg_lit0("d", nullptr, "display time in YYYYMMDDhhmmss format"))                        \
    OPT(arg_lit, getzultime_z, arg_lit0("z", nullptr, "display timezone"))                                             \
    OPT(arg_lit, getzultime_n, arg_lit0("n", nullptr, "display NTP peer information"))
VELMAR_OPTION_TABLE(getzultime, GETZULTIME_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getzultime";
constexpr uint32_t kTimeZoneItem = 478;

// A one-character configuration value ("1" on), read as the configuration manager answers it.
bool cfgFlagIsOne(const char *key) {
    // A failed read gives false, just like a value other than "1".
    char buf[2] = "";
    return cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, buf, sizeof buf) == 0 &&
           std::strcmp(buf, "1") == 0;
}

// Runs one of the fixed controller programs; the lines never carry text from the command line.
velmar::File runFixed(uint32_t sid, const char *path, std::initializer_list<const char *> words) {
    // The zeroed array ends the words with a null pointer, so a call may pass at most seven:
    // {"ntpq", "-c", "peer"} fills entries 0 to 2 and leaves 3 to 7 null.
    char *argv[8] = {};
    size_t i = 0;
    for (const char *w : words) argv[i++] = const_cast<char *>(w);
    return velmar::File(popen_rpc(sid, path, argv, "r"));
}

// Returns no status: with NTP off or no ntpq stream the user sees a message, and showZulTime
// carries on as if the peers had been listed.
void showPeers() {
    char enabled[2] = "";
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), "NTP_enable", enabled, sizeof enabled) != 0 ||
        std::strcmp(enabled, "1") != 0) {
        VelmarPrint("NTP is currently disabled, no peers to retrieve.");
        return;
    }
    const uint32_t sid = cfgFlagIsOne("ZHC_RackStyleManagementMode") ? ssn_special_sid() : VelmarGetSidValue();
    const velmar::File peers = runFixed(sid, "/usr/bin/ntpq", {"ntpq", "-c", "peer"});
    if (!peers) {
        VelmarPrint("Failed to get NTP peers");
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof line, peers.get()) != nullptr) {
        const size_t len = std::strlen(line);
        if (len > 0) line[len - 1] = '\0';
        // The peer text is an argument, not the format, so a percent sign in it prints unchanged.
        VelmarPrint("%s", line);
    }
}

// The controller time as one line of /bin/date; false when it gave none.
bool readTime(bool digits, std::string &time) {
    // The format is a single argv word even where it contains spaces. At 14:05:09 the digit form
    // ends in 140509, while the default form uses the 12-hour clock of %r.
    const velmar::File out =
        runFixed(ssn_special_sid(), "/bin/date", {"date", digits ? "+%Y%m%d%H%M%S" : "+%a, %d %b %Y %r"});
    if (!out) return false;
    char line[127];
    // A program that starts but writes nothing also counts as a failure, and time then keeps its
    // old value.
    if (std::fgets(line, sizeof line, out.get()) == nullptr) return false;
    const size_t len = std::strlen(line);
    if (len > 0) line[len - 1] = '\0';
    time = line;
    return true;
}

VelmarStatus showZulTime(const char *cmd) {
    const bool digits = getzultime_d->count > 0;
    // -d outranks -n: with both given, the time is printed and the peers are not.
    const bool peersOnly = getzultime_n->count > 0 && !digits;
    if (peersOnly) showPeers();

    char zone[128] = "";
    const bool withZone = getzultime_z->count > 0;
    if (withZone) {
        const uint32_t s = cfgGetByIndx(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kTimeZoneItem, zone, sizeof zone);
        // An empty zone fails as well, in which case the trace shows status 0. With -n -z the
        // peers are already printed when this check ends the command.
        if (s != 0 || zone[0] == '\0') {
            velmar::traceError(kSource, __LINE__, "Failed to get property, status = " + std::to_string(s) + "\n");
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
    }
    if (peersOnly) return VELMAR_OK;

    std::string time;
    if (!readTime(digits, time)) {
        velmar::traceError(kSource, __LINE__,
                           "Failed for GetZulTime operation, status = " + std::to_string(VELMAR_ERR_FAILED) + "\n");
        VelmarError(VELMAR_MSG_FAILED);
        velmar::logFailed(cmd, VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (withZone) VelmarPrint("%s, timezone: %s", time.c_str(), zone);
    else VelmarPrint("%s", time.c_str());
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarGetzultimeInit(void) { return getzultime_options.build(); }

void VelmarGetzultimeUninit(void **table) { getzultime_options.release(table); }

VelmarStatus VelmarGetzultime(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // Has to outlive the showZulTime call, which reads the option pointers this table sets up.
    const velmar::OptionTable table(VelmarGetzultimeInit, VelmarGetzultimeUninit);
    if (!table) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // -u is in the option table, so parsing accepts it and it is refused here, before any program
    // runs.
    if (getzultime_u->count > 0) {
        VelmarError("The -u option is not supported on the current ZHC configuration.");
        return VELMAR_ERR_SYNTAX;
    }
    return showZulTime(argv[0]);
}

VelmarStatus VelmarGetzultimeHelp(void) {
    velmar::printHelpHead("getzultime");
    VelmarPrint("velmar getzultime [-d] [-z]");
    VelmarPrint("velmar getzultime [-n]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-d : display time in YYYYMMDDhhmmss format");
    VelmarPrint("-z : display timezone");
    VelmarPrint("-n : display NTP peer information");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display ZUL time in default format:");
    VelmarPrint("  velmar getzultime\n");
    VelmarPrint("- Display ZUL time in YYYYMMDDhhmmss format:");
    VelmarPrint("  velmar getzultime -d\n");
    VelmarPrint("- Display ZUL time in default format, with current timezone:");
    VelmarPrint("  velmar getzultime -z\n");
    return VELMAR_OK;
}

} // extern "C"
