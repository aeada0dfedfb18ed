// zulresetcfg: puts the configuration of the chassis (all of it, or one feature with -c), of a server's
// controller, of an I/O module or of the KVM back to factory defaults; a full chassis reset restarts the ZHC.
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
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "zhcrestart.h"

extern "C" {

// Turns -m and -c into a Target, the Target into an Action, and sends that action's class and text
// to the platform. Each stage returns a status, and one other than VELMAR_OK ends the command, so
// nothing is sent until module and feature have been accepted. The controller is restarted only
// when the whole chassis configuration was reset and the platform's answer counted as success.
// CheckFreeSpace is a separate export that the reset path does not use.
void **VelmarZulresetcfgInit(void);
void VelmarZulresetcfgUninit(void **table);
VELMAR_API uint32_t CheckFreeSpace(const char *path, uint64_t minimumKb);

} // extern "C"

#define ZULRESETCFG_OPTIONS(OPT)                                                                                       \
    OPT(arg_str, zulresetcfg_m, arg_str0("m", nullptr, "module", nullptr))                                             \
    OPT(arg_str, zulresetcfg_c, arg_str0("c", nullptr, "feature", nullptr))
VELMAR_OPTION_TABLE(zulresetcfg, ZULRESETCFG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "zulresetcfg.cpp";

// The answers of CheckFreeSpace besides 0: the path could not be examined, or it has too little room.
constexpr uint32_t kFreeSpaceUnknown = 0x314B, kFreeSpaceShort = 0x314C;

// The form picks the branch in actionOf, and with it the class and the text sent to the platform.
enum class Form { Chassis, Kvm, Switch, Server };

// What -m names: the form of the reset and, for a server or a switch, which one.
struct Target {
    Form form = Form::Chassis;
    // Filled in by serverTarget only; reportResult reads it again to look up the slot.
    BladeLoc loc{};
    // Text form of loc, used in the server action and in messages; it stays empty for the other
    // forms.
    std::string locText;
    // Keeps the value 1 when the module text has no dash, as in plain "switch".
    uint32_t switchNumber = 1;
};

// The platform action of a reset: the class, the action text and whether the whole chassis is reset.
struct Action {
    const char *cls = "ZHC";
    char text[128] = {};
    // Set only for the whole chassis configuration; it decides whether the restart follows, so a
    // single feature leaves it false.
    bool full = false;
};

struct FeatureRow {
    std::string_view word;
    const char *action;
};
// Words are matched without regard to case, and the action text is sent as it stands under the
// class "ZHC".
constexpr FeatureRow kFeatures[] = {
    {"pcap", "PcapResetToDefault"},
    {"dpse", "DpseResetToDefault"},
    {"ad", "AdResetToDefault"},
    {"qorf", "QorfResetToDefault"},
};

// Prints and returns in one step, so that a check can refuse with a single return.
VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Restarts the controller after a full configuration reset (the restart waits ten seconds on the controller).
VelmarStatus restart() {
    // Asks for pending writes to be flushed before the restart is requested; its start status is
    // ignored, so a failure here does not hold the restart back.
    velmar::startControllerProgram("/bin/sync", {});
    const int status = velmar::startControllerRestart();
    if (status != 0) os_log(1, 4, "zulresetcfg: reboot failed, STATUS = 0x%X", static_cast<uint32_t>(status));
    velmar_debug_print("zulresetcfg: status from privileged shellcmd = %d", status);
    // Only a started restart or a privilege refusal is reported in there; other statuses fall
    // through to the general failure message.
    if (VelmarStatus result = 0; velmar::reportRestartStart(status, velmar::kZhcRestartStarted, &result)) return result;
    VelmarError(VELMAR_MSG_FAILED);
    return static_cast<VelmarStatus>(status);
}

// A server of -m: its location, present and not a storage-array blade; no -c with it.
VelmarStatus serverTarget(const char *module, const char *feature, Target &t) {
    if (VelmarGetServer(module, &t.loc) != VELMAR_OK) return syntax();
    const char *text = mms_blade_clt_to_str(&t.loc);
    // The conversion can yield null, from which a std::string must not be built.
    t.locText = text ? text : "";
    BladeSlotInfo slot;
    std::memset(&slot, 0, sizeof slot);
    // Starts as absent, so a presence call that leaves the flag alone counts as not present.
    uint8_t present = 0;
    // The slot must have been read before its fields are judged. An empty slot settles the matter
    // without the presence call, and a failed presence call counts as absent.
    if (bm_get_blade_slot_info(t.loc.slot, &slot) == 0 &&
        (slot.slotStatus == SLOT_STATUS_EMPTY || bm_is_blade_present(&t.loc, &present) != 0 || present == 0)) {
        // An absent server may be a slot covered by a larger neighbour: for slot 9 with master
        // slot 1, the message points to slot 1 instead of calling the server missing.
        if (slot.masterSlot != 0 && slot.masterSlot != t.loc.slot) {
            VelmarError("Server in slot %d is an extension of the server in slot %d.", static_cast<int>(t.loc.slot),
                        static_cast<int>(slot.masterSlot));
            return PLAT_ERR_EXTENSION_SLOT;
        }
        VelmarError("Server %s is not present.", t.locText.c_str());
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    if (MMSIsBrumbold(t.loc.slot)) {
        VelmarError("Group or object not supported by this server.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    // Tested last, so a missing or unsupported server is reported before the misplaced -c.
    if (feature != nullptr) return syntax();
    t.form = Form::Server;
    return VELMAR_OK;
}

// The module of -m (the chassis when it is absent), as far as this family has it.
VelmarStatus targetOf(const char *module, const char *feature, Target &t) {
    // "chassis" and "kvm" must match exactly in lower case, while the switch and server prefixes
    // below ignore case.
    if (module == nullptr || std::strcmp(module, "chassis") == 0) {
        t.form = Form::Chassis;
        return VELMAR_OK;
    }
    if (std::strcmp(module, "kvm") == 0) {
        if (!IsBladeEnclosure()) return syntax();
        t.form = Form::Kvm;
        return VELMAR_OK;
    }
    if (textkit::startsWithNoCase(module, "switch")) {
        if (!IsSharedStorageChassis()) return syntax();
        uint8_t present = 0;
        // The presence check gets the whole module text, not the number taken from it further
        // down.
        if (IOMPresence(VelmarGetSidValue(), module, &present) != 0) return syntax();
        if (present != 1) {
            VelmarError("%s is not present", module);
            return VELMAR_ERR_SYNTAX;
        }
        // The number follows the first dash, so "switch-1" gives 1.
        if (const char *dash = std::strchr(module, '-'); dash != nullptr)
            t.switchNumber = std::strtoul(dash + 1, nullptr, 10);
        t.form = Form::Switch;
        return VELMAR_OK;
    }
    if (textkit::startsWithNoCase(module, "server")) return serverTarget(module, feature, t);
    return syntax();
}

// The chassis: one feature of -c, or the whole configuration when the disk has room for it.
VelmarStatus chassisAction(const char *feature, Action &a) {
    if (feature != nullptr) {
        const FeatureRow *row = nullptr;
        // The words in the table differ from one another, so at most one row matches; an unknown
        // word leaves row null.
        for (const FeatureRow &f : kFeatures)
            if (textkit::equalNoCase(f.word, feature)) row = &f;
        // The null test must come first because the second test reads the row. The help text
        // leaves dpse out on the sled chassis as well.
        if (row == nullptr || (row->word == "dpse" && IsSledChassis())) return syntax();
        std::snprintf(a.text, sizeof a.text, "%s", row->action);
        return VELMAR_OK;
    }
    // Only the no-room answer stops the reset; other results of the check let it go on.
    if (CheckFreeSpaceonMountFS("/var/cfgmtd/cfgdeltas.txt", nullptr, 0, 20) == PLAT_ERR_OS_NO_ROOM) {
        VelmarError(VELMAR_MSG_FAILED);
        VelmarPrint(IsBladeEnclosure() ? "Clear the logs (SEL, zullog/chassis log) and retry"
                                       : "Insufficient Disk space. Please remove the Certificates && retry");
        return VELMAR_ERR_FAILED;
    }
    // Called after the room check and before the action is sent, so a reset refused for lack of
    // space never gets this far.
    StartedZulResetCfg();
    std::snprintf(a.text, sizeof a.text, "%s", "ResetCfg");
    a.full = true;
    return VELMAR_OK;
}

// Settings and the action word travel in one comma-separated text.
VelmarStatus actionOf(const Target &t, const char *feature, Action &a) {
    switch (t.form) {
    case Form::Chassis: return chassisAction(feature, a);
    case Form::Kvm:
        a.cls = "IOM";
        std::snprintf(a.text, sizeof a.text, "%s", "KVMReset");
        break;
    case Form::Switch:
        a.cls = "IOM";
        // Switch 1 gives "iomNumber=1,IOMReset".
        std::snprintf(a.text, sizeof a.text, "%s=%d,%s", "iomNumber", static_cast<int>(t.switchNumber), "IOMReset");
        break;
    case Form::Server:
        a.cls = "SERVER";
        // The slot text is placed in bladeNum, giving
        // "bladeNum=<slot>,powerAction=ServerResetCfg".
        std::snprintf(a.text, sizeof a.text, "%s=%s,%s=%s", "bladeNum", t.locText.c_str(), "powerAction",
                      "ServerResetCfg");
        break;
    }
    return VELMAR_OK;
}

// Prints what the platform answered; 0 when the reset has started.
VelmarStatus reportResult(uint32_t rc, const Target &t) {
    switch (rc) {
    case 0: VelmarPrint("The configuration has initiated restoration to factory defaults."); return VELMAR_OK;
    // A reset still in progress counts as success, so a full chassis reset goes on to the restart
    // in this case too.
    case PLAT_ERR_CFG_RESET_PENDING:
        VelmarPrint("The request to restore factory default settings is still in progress.");
        VelmarPrint("The configuration has initiated restoration to factory defaults.");
        return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE:
    case PLAT_ERR_PRIVILEGE_SSN: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_SERVER_POWERED_ON:
        VelmarError("Unable to perform the set operation because it affects a powered ON server");
        return rc;
    case PLAT_ERR_SERVER_NOT_PRESENT: VelmarError("Server %s is not present.", t.locText.c_str()); return rc;
    case PLAT_ERR_EXTENSION_SLOT: {
        BladeSlotInfo slot;
        std::memset(&slot, 0, sizeof slot);
        // The Target does not keep the master slot, so the slot is read again for the message. If
        // that read fails, its code is only logged and the platform's answer is still returned.
        if (uint32_t read = bm_get_blade_slot_info(t.loc.slot, &slot); read != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            velmar::logFailed("zulresetcfg", read);
        } else {
            VelmarError("Server in slot %s is an extension of the server in slot %d.", t.locText.c_str(),
                        static_cast<int>(slot.masterSlot));
        }
        return rc;
    }
    case PLAT_ERR_LOCKDOWN:
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", t.locText.c_str());
        return rc;
    default:
        velmar::traceError(kSource, __LINE__, "failed, status = " + std::to_string(static_cast<int>(rc)) + "\n");
        velmar::logFailed("zulresetcfg", rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
}

} // namespace

extern "C" {

uint32_t CheckFreeSpace(const char *path, uint64_t minimumKb) {
    char mapped[4096];
    struct statvfs fs;
    // The order matters: the path is mapped only if it is not null, and fs holds values only once
    // statvfs has succeeded.
    if (path == nullptr || plat_path(path, mapped, sizeof mapped) == nullptr || statvfs(mapped, &fs) != 0)
        return kFreeSpaceUnknown;
    // Widened before the multiplication so that the product is formed in 64 bits, and divided last
    // so that small blocks are not rounded away.
    const uint64_t freeKb = static_cast<uint64_t>(fs.f_bfree) * fs.f_bsize / 1024;
    // An exact fit is enough: 20 free with a minimum of 20 returns 0, 19 returns the short code.
    return freeKb >= minimumKb ? 0 : kFreeSpaceShort;
}

void **VelmarZulresetcfgInit(void) { return zulresetcfg_options.build(); }

void VelmarZulresetcfgUninit(void **table) { zulresetcfg_options.release(table); }

VelmarStatus VelmarZulresetcfg(int argc, char **argv) {
    if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
    // The command name and two options with a value each make five arguments, as in "zulresetcfg
    // -m chassis -c ad"; more are refused before the option table is built.
    if (argc > 5 || argv == nullptr) return syntax();
    const velmar::OptionTable table(VelmarZulresetcfgInit, VelmarZulresetcfgUninit);
    if (!table) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;

    // Null stands for an option that was not given; targetOf then takes the chassis, and
    // chassisAction takes a null feature as the whole configuration.
    const char *module = zulresetcfg_m->count > 0 ? zulresetcfg_m->sval[0] : nullptr;
    const char *feature = zulresetcfg_c->count > 0 ? zulresetcfg_c->sval[0] : nullptr;
    Target target;
    if (VelmarStatus s = targetOf(module, feature, target); s != VELMAR_OK) return s;
    Action action;
    if (VelmarStatus s = actionOf(target, feature, action); s != VELMAR_OK) return s;
    // A refused or failed reset returns here, which keeps the restart below from following it.
    if (VelmarStatus s = reportResult(PerformAction(action.cls, action.text), target); s != VELMAR_OK) return s;
    // A reset of the whole configuration restarts the controller.
    if (action.full) return restart();
    return VELMAR_OK;
}

// The modules listed follow the same chassis family tests as targetOf, so a change to what is
// accepted there needs the matching change here.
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
