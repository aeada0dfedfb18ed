// getzultime: the controller's date and time, optionally with its time zone, or its NTP peers.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg_mgr.h"
#include "cmd_runner.h"
#include "session_mgr.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {
struct arg_lit *getzultime_u = nullptr;
struct arg_lit *getzultime_d = nullptr;
struct arg_lit *getzultime_z = nullptr;
struct arg_lit *getzultime_n = nullptr;
struct arg_end *getzultime_end = nullptr;
int getzultime_numopt = 5;
}

namespace {

constexpr const char *kSource = "getzultime";
constexpr uint32_t kTimeZoneItem = 478;

// A one-character configuration value ("1" on), read as the configuration manager answers it.
bool cfgFlagIsOne(const char *key) {
    char buf[2] = "";
    return cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, buf, sizeof buf) == 0 &&
           std::strcmp(buf, "1") == 0;
}

// Runs one of the fixed controller programs; the lines never carry text from the command line.
FILE *runFixed(uint32_t sid, const char *path, std::initializer_list<const char *> words) {
    char *argv[8] = {};
    size_t i = 0;
    for (const char *w : words) argv[i++] = const_cast<char *>(w);
    return popen_rpc(sid, path, argv, "r");
}

void showPeers() {
    char enabled[2] = "";
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), "NTP_enable", enabled, sizeof enabled) != 0 ||
        std::strcmp(enabled, "1") != 0) {
        VelmarPrint("NTP is currently disabled, no peers to retrieve.");
        return;
    }
    const uint32_t sid = cfgFlagIsOne("ZHC_RackStyleManagementMode") ? ssn_special_sid() : VelmarGetSidValue();
    FILE *peers = runFixed(sid, "/usr/bin/ntpq", {"ntpq", "-c", "peer"});
    if (peers == nullptr) {
        VelmarPrint("Failed to get NTP peers");
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof line, peers) != nullptr) {
        const size_t len = std::strlen(line);
        if (len > 0) line[len - 1] = '\0';
        VelmarPrint("%s", line);
    }
    std::fclose(peers);
}

// The controller time as one line of /bin/date; false when it gave none.
bool readTime(bool digits, std::string &time) {
    FILE *out = runFixed(ssn_special_sid(), "/bin/date", {"date", digits ? "+%Y%m%d%H%M%S" : "+%a, %d %b %Y %r"});
    if (out == nullptr) return false;
    char line[127];
    const bool got = std::fgets(line, sizeof line, out) != nullptr;
    std::fclose(out);
    if (!got) return false;
    const size_t len = std::strlen(line);
    if (len > 0) line[len - 1] = '\0';
    time = line;
    return true;
}

VelmarStatus showZulTime(const char *cmd) {
    const bool digits = getzultime_d->count > 0;
    const bool peersOnly = getzultime_n->count > 0 && !digits;
    if (peersOnly) showPeers();

    char zone[128] = "";
    const bool withZone = getzultime_z->count > 0;
    if (withZone) {
        const uint32_t s = cfgGetByIndx(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kTimeZoneItem, zone, sizeof zone);
        if (s != 0 || zone[0] == '\0') {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed to get property, status = %u\n", kSource,
                            __LINE__, s);
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
    }
    if (peersOnly) return VELMAR_OK;

    std::string time;
    if (!readTime(digits, time)) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Failed for GetZulTime operation, status = %u\n", kSource,
                        __LINE__, static_cast<unsigned>(VELMAR_ERR_FAILED));
        VelmarError(VELMAR_MSG_FAILED);
        os_log(1, 4, "velmar %s failed, STATUS = 0x%X", cmd, static_cast<unsigned>(VELMAR_ERR_FAILED));
        return VELMAR_ERR_FAILED;
    }
    if (withZone) VelmarPrint("%s, timezone: %s", time.c_str(), zone);
    else VelmarPrint("%s", time.c_str());
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarGetzultimeInit(void) {
    getzultime_u = arg_lit0("u", nullptr, "universal time");
    getzultime_d = arg_lit0("d", nullptr, "display time in YYYYMMDDhhmmss format");
    getzultime_z = arg_lit0("z", nullptr, "display timezone");
    getzultime_n = arg_lit0("n", nullptr, "display NTP peer information");
    getzultime_end = arg_end(20);
    void **table = optionTable({getzultime_u, getzultime_d, getzultime_z, getzultime_n, getzultime_end});
    if (table == nullptr) {
        getzultime_u = getzultime_d = getzultime_z = getzultime_n = nullptr;
        getzultime_end = nullptr;
    }
    return table;
}

void VelmarGetzultimeUninit(void **table) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(getzultime_numopt));
    std::free(table);
    getzultime_u = getzultime_d = getzultime_z = getzultime_n = nullptr;
    getzultime_end = nullptr;
}

VelmarStatus VelmarGetzultime(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    void **table = VelmarGetzultimeInit();
    if (table == nullptr || arg_nullcheck(table) != 0) {
        VelmarGetzultimeUninit(table);
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    VelmarStatus status = VELMAR_OK;
    if (arg_parse(argc, argv, table) > 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        status = VELMAR_ERR_SYNTAX;
    } else if (getzultime_u->count > 0) {
        VelmarError("The -u option is not supported on the current ZHC configuration.");
        status = VELMAR_ERR_SYNTAX;
    } else {
        status = showZulTime(argv[0]);
    }
    VelmarGetzultimeUninit(table);
    return status;
}

VelmarStatus VelmarGetzultimeHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("getzultime -- %s\n", "display the current ZHC time");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getzultime [-d] [-z]");
    VelmarPrint("velmar getzultime [-n]");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-d : display time in YYYYMMDDhhmmss format");
    VelmarPrint("-z : display timezone");
    VelmarPrint("-n : display NTP peer information");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display ZUL time in default format:");
    VelmarPrint("  velmar getzultime\n");
    VelmarPrint("- Display ZUL time in YYYYMMDDhhmmss format:");
    VelmarPrint("  velmar getzultime -d\n");
    VelmarPrint("- Display ZUL time in default format, with current timezone:");
    VelmarPrint("  velmar getzultime -z\n");
    return VELMAR_OK;
}

} // extern "C"
