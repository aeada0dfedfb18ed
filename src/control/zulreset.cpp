// zulreset: restarts the active chassis controller, the standby controller (-p) or the management
// controllers of servers and multi-node sleds (-m, forced with -f).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "nvext_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "zhcrestart.h"

extern "C" {

void **VelmarZulresetInit(void);
void VelmarZulresetUninit(void **table);

} // extern "C"

namespace {

constexpr const char *kSource = "zulreset.cpp";
// Capability bit of the platform record: the servers' power throttling is delayed around a controller restart.
constexpr uint32_t kCapDelayAutothrottle = 0x40u;

// Most -m values: numServerSlots, on the sled chassis enough for every node.
int maxModules() {
    const PlatInfo *p = _gPlatInfo();
    const int slots = static_cast<int>(p->numServerSlots);
    if (!IsSledChassis()) return std::max(slots, 1);
    return std::max({4 * (slots / 2), slots * static_cast<int>(p->maxNodesPerSlot), 1});
}

} // namespace

#define ZULRESET_OPTIONS(OPT)                                                                                          \
    OPT(arg_str, zulreset_type, arg_str0(nullptr, nullptr, "type", nullptr))                                           \
    OPT(arg_str, zulreset_m, arg_strn("m", nullptr, "module", 0, maxModules(), nullptr))                               \
    OPT(arg_lit, zulreset_f, arg_lit0("f", nullptr, nullptr))                                                          \
    OPT(arg_lit, zulreset_p, arg_lit0("p", nullptr, nullptr))
VELMAR_OPTION_TABLE(zulreset, ZULRESET_OPTIONS, 20)

namespace {

void reportFailure(int status) {
    velmar::traceError(kSource, __LINE__, "failed, status = " + std::to_string(status) + "\n");
    VelmarError(VELMAR_MSG_FAILED);
    velmar::logFailed("zulreset", static_cast<uint32_t>(status));
}

VelmarStatus resetActive() {
    nvext_restore_qorfaddress_files();
    ZHCCfgStartedZulReset();
    // The restart waits ten seconds on the controller so that this command can still answer.
    const int status = velmar::startControllerRestart();
    velmar_debug_print("status = %d", status);
    if (VelmarStatus result = 0; velmar::reportRestartStart(status, velmar::kZhcRestartStarted, &result)) return result;
    OSSleep(7000);
    reportFailure(status);
    return static_cast<VelmarStatus>(status);
}

VelmarStatus resetStandby() {
    nvext_restore_qorfaddress_files();
    const int status = velmar::startControllerProgram("/usr/bin/peerdtest", {"-r"});
    if (VelmarStatus result = 0; velmar::reportRestartStart(status,
                                                            "Standby - ZHC reset operation initiated successfully. "
                                                            "It may take up to a minute \n"
                                                            "for the Standby-ZHC to come back online again.",
                                                            &result))
        return result;
    reportFailure(status);
    return static_cast<VelmarStatus>(status);
}

// Checks one -m value: 0 with its location and slot, else the value's status (printed). endsCommand is set for
// a storage-array server, which ends the command.
VelmarStatus checkModule(int count, const char *const *values, int i, BladeLoc &loc, BladeSlotInfo &slot,
                         bool &endsCommand) {
    const char *value = values[i];
    if (std::strchr(value, '-') == nullptr) {
        VelmarError("%s: %s", "Invalid server module", value);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarGetServer(value, &loc) != VELMAR_OK) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    for (int j = 0; j < count; ++j) {
        if (j != i && textkit::equalNoCase(values[j], value)) {
            VelmarError("%s: %s", "Invalid server module", value);
            return VELMAR_ERR_MODULE_LIST;
        }
    }
    if (MMSIsBrumbold(loc.slot)) {
        VelmarError("Group or object not supported by this server.");
        endsCommand = true;
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    std::memset(&slot, 0, sizeof slot);
    bm_get_blade_slot_info(loc.slot, &slot);
    if (textkit::startsWithNoCase(value, "sled-") &&
        ((loc.subSlot != 0 && slot.slotStatus != SLOT_STATUS_EMPTY) || slot.slotStatus == SLOT_STATUS_PRESENT ||
         slot.slotStatus == SLOT_STATUS_SUBSLOTS || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (slot.slotStatus == SLOT_STATUS_EMPTY || slot.slotStatus == SLOT_STATUS_STORAGE_SLED) {
        VelmarError("%s is not present.", value);
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

// Prints what one reset request answered; for the nodes of a sled (nodes) only the first request that reports
// prints (first). True when the request reported: every answer but a powered-off chassis and lockdown.
bool reportRequest(uint32_t rc, const char *value, bool nodes, const BladeLoc &request, bool first) {
    const char *t = mms_blade_clt_to_str(&request);
    if (t == nullptr) t = "";
    switch (rc) {
    case 0:
        if (first) {
            if (nodes) VelmarPrint("All nodes Kyvra in sled are going to reset!!");
            VelmarPrint("ZUL reset operation initiated successfully for %s.", value);
        }
        return true;
    case PLAT_ERR_SERVER_NOT_READY:
        if (first) {
            if (nodes && request.subSlot == 0)
                VelmarError("sled-%s is currently not ready, please wait then try again.", t);
            else VelmarError("server-%s is currently not ready, please wait then try again.", t);
        }
        return true;
    case PLAT_ERR_PRIVILEGE:
        if (first) VelmarError(VELMAR_MSG_PRIVILEGE);
        return true;
    case PLAT_ERR_CHASSIS_POWERED_OFF:
        VelmarError("Unable to perform requested operation as the chassis is powered off.");
        return false;
    case PLAT_ERR_LOCKDOWN:
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", t);
        return false;
    default:
        if (first) {
            if (nodes)
                VelmarError("Fail to execute the zulreset command on sled %d, %08x",
                            std::atoi(std::strchr(value, '-') + 1), rc);
            else VelmarError("Fail to execute the zulreset command on server %s, %08x", t, rc);
        }
        return true;
    }
}

// What the reset of one -m value came to: the outcome of its last request, whether a reset was started and
// whether the value ended the whole command.
struct ValueResult {
    VelmarStatus outcome;
    bool started = false;
    bool endsCommand = false;
};

// Resets the controller of one checked value: the server itself, or every node of a multi-node sled named by
// "sled-<n>". A refusal of the privilege test ends the value.
ValueResult resetValue(const char *value, const BladeLoc &loc, const BladeSlotInfo &slot, bool forced,
                       VelmarStatus outcome) {
    BladeMultinodeSledInfo sled{};
    const bool nodes = textkit::startsWithNoCase(value, "sled-") && bm_get_multinode_sled_info(loc.slot, &sled) == 0;
    std::vector<BladeLoc> targets;
    if (nodes)
        for (uint8_t sub = 1; sub <= 4; ++sub) targets.push_back({loc.slot, sub});
    else targets.push_back(loc);

    ValueResult result{outcome};
    bool reported = false;
    for (const BladeLoc &target : targets) {
        BladeLoc probe = target;
        char msg[1024];
        if (VelmarGetServerStatus(nullptr, &probe, msg, sizeof msg) != 0 && msg[0] != '\0') {
            VelmarError("%s", msg);
            return {VELMAR_ERR_REFUSED_STATE, result.started, true};
        }
        if (forced && slot.slotStatus == SLOT_STATUS_MULTINODE_SLED && textkit::startsWithNoCase(value, "server-")) {
            VelmarError(VELMAR_MSG_SYNTAX);
            VelmarPrint("       Module-%d is multinode sled, please specify sled-n for 'zulreset -f' operation.",
                        static_cast<int>(loc.slot));
            return {VELMAR_ERR_SYNTAX, result.started, true};
        }
        // A forced reset of a sled's nodes names the sled itself.
        const BladeLoc request = forced && nodes ? BladeLoc{loc.slot, 0} : target;
        const uint32_t rc = resetKyvraClt(VelmarGetSidValue(), &request, forced ? 0u : 1u);
        result.outcome = rc;
        if (rc == 0) result.started = true;
        if (reportRequest(rc, value, nodes, request, !nodes || !reported)) reported = true;
        if (rc == PLAT_ERR_PRIVILEGE) break;
    }
    return result;
}

// Resets the controllers named by -m, value by value; each value has its own outcome and the command
// returns the outcome of the last one.
VelmarStatus resetServers(int count, const char *const *values, bool forced) {
    VelmarStatus outcome = VELMAR_OK;
    bool anyStarted = false;
    for (int i = 0; i < count; ++i) {
        BladeLoc loc{};
        BladeSlotInfo slot;
        bool endsCommand = false;
        if (VelmarStatus s = checkModule(count, values, i, loc, slot, endsCommand); s != VELMAR_OK) {
            if (endsCommand) return s;
            outcome = s;
            continue;
        }
        const ValueResult r = resetValue(values[i], loc, slot, forced, outcome);
        if (r.endsCommand) return r.outcome;
        outcome = r.outcome;
        anyStarted = anyStarted || r.started;
    }
    if (anyStarted) VelmarPrint("It may take up to a minute for the ZUL(s) to come back online again.");
    return outcome;
}

} // namespace

extern "C" {

void **VelmarZulresetInit(void) { return zulreset_options.build(); }

void VelmarZulresetUninit(void **table) { zulreset_options.release(table); }

VelmarStatus VelmarZulreset(int argc, char **argv) {
    if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
    const velmar::OptionTable table(VelmarZulresetInit, VelmarZulresetUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool type = zulreset_type->count > 0, modules = zulreset_m->count > 0;
    const bool forced = zulreset_f->count > 0, standby = zulreset_p->count > 0;
    // A type word restarts the active controller; together with -m it would reset nothing, so it is refused.
    if ((forced && !modules) || (standby && (forced || modules || type)) || (type && modules)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (modules) return resetServers(zulreset_m->count, zulreset_m->sval, forced);
    if (standby) return resetStandby();
    if ((_gPlatInfo()->capabilities & kCapDelayAutothrottle) != 0) mms_delay_autothrottle_blades();
    if (type && std::strcmp(zulreset_type->sval[0], "soft") != 0 && std::strcmp(zulreset_type->sval[0], "hard") != 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    return resetActive();
}

VelmarStatus VelmarZulresetHelp(void) {
    velmar::printHelpHead("zulreset");
    VelmarPrint("velmar zulreset [-m <module> [-f]]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    if (IsBladeEnclosure()) {
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    } else if (IsSledChassis()) {
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
        VelmarPrint("     sled-n     : where n = 1 to 4");
        VelmarPrint("%s", "");
        VelmarPrint("     NOTE : '-m sled-n' option is available only for multi-node servers.");
    }
    VelmarPrint("     NOTE : Multiple modules may be specified, i.e. -m <module 1> -m <module 2> etc.");
    VelmarPrint("     NOTE : -f option can be used to force the reset. This is available with -m option only");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- ZHC reset");
    VelmarPrint("  velmar zulreset\n");
    VelmarPrint("- Zulreset on server-1");
    VelmarPrint("  velmar zulreset -m server-1\n");
    VelmarPrint("- Zulreset on server-1 and server-3");
    VelmarPrint("  velmar zulreset -m server-1 -m server-3\n");
    if (IsSledChassis()) {
        VelmarPrint("- Zulreset on multi-node server");
        VelmarPrint("  velmar zulreset -m sled-1\n");
        VelmarPrint("- Force zulreset on multi-node server");
        VelmarPrint("  velmar zulreset -m sled-1 -f\n");
    }
    return VELMAR_OK;
}

} // extern "C"
