// zulresetcfg: puts the configuration of the chassis (all of it, or one feature with -c), of a server's
// controller, of an I/O module or of the KVM back to factory defaults; a full chassis reset restarts the ZHC.
#include <argtable2.h>
#include <strings.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "zhcrestart.h"

extern "C" {

VELMAR_API struct arg_str *zulresetcfg_m;
VELMAR_API struct arg_str *zulresetcfg_c;
VELMAR_API struct arg_end *zulresetcfg_end;
VELMAR_API int zulresetcfg_numopt = 3;

void **VelmarZulresetcfgInit(void);
void VelmarZulresetcfgUninit(void **table);
VELMAR_API uint32_t CheckFreeSpace(const char *path, uint64_t minimumKb);

} // extern "C"

namespace {

constexpr const char *kSource = "zulresetcfg.cpp";

struct TableGuard {
    void **table;
    ~TableGuard() { VelmarZulresetcfgUninit(table); }
};

enum class Form { Chassis, Kvm, Switch, Server };

struct FeatureRow {
    std::string_view word;
    const char *action;
};
constexpr FeatureRow kFeatures[] = {
    {"pcap", "PcapResetToDefault"},
    {"dpse", "DpseResetToDefault"},
    {"ad", "AdResetToDefault"},
    {"qorf", "QorfResetToDefault"},
};

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

void failureLine(uint32_t status) { os_log(1, 4, "velmar %s failed, STATUS = 0x%X", "zulresetcfg", status); }

// Restarts the controller after a full configuration reset (the restart waits ten seconds on the controller).
VelmarStatus restart() {
    velmar::startControllerProgram("/bin/sync", {});
    const int status = velmar::startControllerRestart();
    if (status != 0) os_log(1, 4, "zulresetcfg: reboot failed, STATUS = 0x%X", static_cast<uint32_t>(status));
    velmar_debug_print("zulresetcfg: status from privileged shellcmd = %d", status);
    if (VelmarStatus result = 0; velmar::reportRestartStart(status, velmar::kZhcRestartStarted, &result)) return result;
    VelmarError(VELMAR_MSG_FAILED);
    return static_cast<VelmarStatus>(status);
}

} // namespace

extern "C" {

uint32_t CheckFreeSpace(const char *path, uint64_t minimumKb) {
    char mapped[4096];
    struct statvfs fs;
    if (path == nullptr || plat_path(path, mapped, sizeof mapped) == nullptr || statvfs(mapped, &fs) != 0)
        return 0x314B;
    const uint64_t freeKb = static_cast<uint64_t>(fs.f_bfree) * fs.f_bsize / 1024;
    return freeKb >= minimumKb ? 0 : 0x314C;
}

void **VelmarZulresetcfgInit(void) {
    zulresetcfg_m = arg_str0("m", nullptr, "module", nullptr);
    zulresetcfg_c = arg_str0("c", nullptr, "feature", nullptr);
    zulresetcfg_end = arg_end(20);
    static void *table[3];
    return velmar::fillOptionTable(table, {zulresetcfg_m, zulresetcfg_c, zulresetcfg_end});
}

void VelmarZulresetcfgUninit(void **table) {
    velmar::freeOptionTable(table, zulresetcfg_numopt);
    zulresetcfg_m = nullptr;
    zulresetcfg_c = nullptr;
    zulresetcfg_end = nullptr;
}

VelmarStatus VelmarZulresetcfg(int argc, char **argv) {
    if (argv == nullptr) velmar::traceMissingArgv(kSource, __LINE__);
    if (argc > 5 || argv == nullptr) return syntax();
    void **table = VelmarZulresetcfgInit();
    if (table == nullptr) return syntax();
    TableGuard guard{table};
    if (arg_parse(argc, argv, table) > 0) return syntax();

    const char *module = zulresetcfg_m->count > 0 ? zulresetcfg_m->sval[0] : nullptr;
    const char *feature = zulresetcfg_c->count > 0 ? zulresetcfg_c->sval[0] : nullptr;
    Form form = Form::Chassis;
    BladeLoc loc{};
    std::string locText;
    uint32_t switchNumber = 1;
    if (module == nullptr || std::strcmp(module, "chassis") == 0) {
        form = Form::Chassis;
    } else if (std::strcmp(module, "kvm") == 0) {
        if (!IsBladeEnclosure()) return syntax();
        form = Form::Kvm;
    } else if (strncasecmp(module, "switch", 6) == 0) {
        if (!IsSharedStorageChassis()) return syntax();
        uint8_t present = 0;
        if (IOMPresence(VelmarGetSidValue(), module, &present) != 0) return syntax();
        if (present != 1) {
            VelmarError("%s is not present", module);
            return VELMAR_ERR_SYNTAX;
        }
        if (const char *dash = std::strchr(module, '-'); dash != nullptr)
            switchNumber = std::strtoul(dash + 1, nullptr, 10);
        form = Form::Switch;
    } else if (strncasecmp(module, "server", 6) == 0) {
        if (VelmarGetServer(module, &loc) != VELMAR_OK) return syntax();
        const char *t = mms_blade_clt_to_str(&loc);
        locText = t ? t : "";
        BladeSlotInfo slot;
        std::memset(&slot, 0, sizeof slot);
        uint8_t present = 0;
        if (bm_get_blade_slot_info(loc.slot, &slot) == 0 &&
            (slot.slotStatus == SLOT_STATUS_EMPTY || bm_is_blade_present(&loc, &present) != 0 || present == 0)) {
            if (slot.masterSlot != 0 && slot.masterSlot != loc.slot) {
                VelmarError("Server in slot %d is an extension of the server in slot %d.", static_cast<int>(loc.slot),
                            static_cast<int>(slot.masterSlot));
                return PLAT_ERR_EXTENSION_SLOT;
            }
            VelmarError("Server %s is not present.", locText.c_str());
            return PLAT_ERR_SERVER_NOT_PRESENT;
        }
        if (MMSIsBrumbold(loc.slot)) {
            VelmarError("Group or object not supported by this server.");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        if (feature != nullptr) return syntax();
        form = Form::Server;
    } else {
        return syntax();
    }

    const char *cls = "ZHC";
    char text[128];
    bool full = false;
    switch (form) {
    case Form::Chassis:
        if (feature != nullptr) {
            const FeatureRow *row = nullptr;
            for (const FeatureRow &f : kFeatures)
                if (strcasecmp(std::string(f.word).c_str(), feature) == 0) row = &f;
            if (row == nullptr || (row->word == "dpse" && IsSledChassis())) return syntax();
            std::snprintf(text, sizeof text, "%s", row->action);
        } else {
            if (CheckFreeSpaceonMountFS("/var/cfgmtd/cfgdeltas.txt", nullptr, 0, 20) == 5) {
                VelmarError(VELMAR_MSG_FAILED);
                VelmarPrint(IsBladeEnclosure() ? "Clear the logs (SEL, zullog/chassis log) and retry"
                                               : "Insufficient Disk space. Please remove the Certificates && retry");
                return VELMAR_ERR_FAILED;
            }
            StartedZulResetCfg();
            std::snprintf(text, sizeof text, "%s", "ResetCfg");
            full = true;
        }
        break;
    case Form::Kvm:
        cls = "IOM";
        std::snprintf(text, sizeof text, "%s", "KVMReset");
        break;
    case Form::Switch:
        cls = "IOM";
        std::snprintf(text, sizeof text, "%s=%d,%s", "iomNumber", static_cast<int>(switchNumber), "IOMReset");
        break;
    case Form::Server:
        cls = "SERVER";
        std::snprintf(text, sizeof text, "%s=%s,%s=%s", "bladeNum", locText.c_str(), "powerAction", "ServerResetCfg");
        break;
    }

    const uint32_t rc = PerformAction(cls, text);
    switch (rc) {
    case 0: VelmarPrint("The configuration has initiated restoration to factory defaults."); break;
    case 0x2E06:
        VelmarPrint("The request to restore factory default settings is still in progress.");
        VelmarPrint("The configuration has initiated restoration to factory defaults.");
        break;
    case PLAT_ERR_PRIVILEGE:
    case PLAT_ERR_PRIVILEGE_SSN: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_SERVER_POWERED_ON:
        VelmarError("Unable to perform the set operation because it affects a powered ON server");
        return rc;
    case PLAT_ERR_SERVER_NOT_PRESENT: VelmarError("Server %s is not present.", locText.c_str()); return rc;
    case PLAT_ERR_EXTENSION_SLOT: {
        BladeSlotInfo slot;
        std::memset(&slot, 0, sizeof slot);
        if (uint32_t read = bm_get_blade_slot_info(loc.slot, &slot); read != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            failureLine(read);
        } else {
            VelmarError("Server in slot %s is an extension of the server in slot %d.", locText.c_str(),
                        static_cast<int>(slot.masterSlot));
        }
        return rc;
    }
    case PLAT_ERR_LOCKDOWN:
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", locText.c_str());
        return rc;
    default:
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: failed, status = %d\n", kSource, __LINE__,
                        static_cast<int>(rc));
        failureLine(rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
    if (full) return restart();
    return VELMAR_OK;
}

VelmarStatus VelmarZulresetcfgHelp(void) {
    velmar::printHelpHead("zulresetcfg");
    VelmarPrint("velmar zulresetcfg [-m <module>] [-c <feature>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis  : default state if -m is not specified");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    if (IsBladeEnclosure()) {
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
        VelmarPrint("     kvm");
    } else if (IsSledChassis()) {
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
    } else if (IsSharedStorageChassis()) {
        VelmarPrint("     switch-<n> : where n = 1");
    }
    VelmarPrint("%s", "");
    VelmarPrint("-c : <feature> : must be one of the following values:");
    VelmarPrint("     ad       : reset Active Directory and LDAP properties to default(default is disabled)");
    VelmarPrint("     pcap     : reset Power Cap to default");
    VelmarPrint("     qorf     : reset Qorf Address properties to default(default is disabled)");
    if (!IsSledChassis())
        VelmarPrint("     dpse     : reset Dynamic Power Supply Engagement to default(default is disabled)");
    VelmarPrint("NOTE: -c option is valid with <module = chassis> only");
    VelmarPrint("NOTE: If chassis is the target of zulresetcfg, the ZHC will reset after the operation");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Reset the configuration of server-1 to default");
    VelmarPrint("  velmar zulresetcfg -m server-1\n");
    if (IsSharedStorageChassis()) {
        VelmarPrint("- Reset the configuration of switch-1 to default");
        VelmarPrint("  velmar zulresetcfg -m switch-1\n");
        VelmarPrint("- Reset the Power Cap to default");
        VelmarPrint("  velmar zulresetcfg -c pcap\n");
    }
    return VELMAR_OK;
}

} // extern "C"
