// zulreset: restarts the active chassis controller, the standby controller (-p) or the management
// controllers of servers and multi-node sleds (-m, forced with -f).
#include <argtable2.h>
#include <strings.h>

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
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "zhcrestart.h"

extern "C" {

VELMAR_API struct arg_str *zulreset_type;
VELMAR_API struct arg_str *zulreset_m;
VELMAR_API struct arg_lit *zulreset_f;
VELMAR_API struct arg_lit *zulreset_p;
VELMAR_API struct arg_end *zulreset_end;
VELMAR_API int zulreset_numopt = 5;

void **VelmarZulresetInit(void);
void VelmarZulresetUninit(void **table);

} // extern "C"

namespace {

constexpr const char *kSource = "zulreset.cpp";
constexpr uint32_t kNotReady = 0x5203, kChassisOff = 0x5215;

struct TableGuard {
    void **table;
    ~TableGuard() { VelmarZulresetUninit(table); }
};

// Most -m values: numServerSlots, on the sled chassis enough for every node.
int maxModules() {
    const PlatInfo *p = _gPlatInfo();
    const int slots = static_cast<int>(p->numServerSlots);
    if (!IsSledChassis()) return std::max(slots, 1);
    return std::max({4 * (slots / 2), slots * static_cast<int>(p->maxNodesPerSlot), 1});
}

void failureTail(int status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: failed, status = %d\n", kSource, __LINE__, status);
    VelmarError(VELMAR_MSG_FAILED);
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", "zulreset", static_cast<uint32_t>(status));
}

VelmarStatus resetActive() {
    nvext_restore_qorfaddress_files();
    ZHCCfgStartedZulReset();
    // The restart waits ten seconds on the controller so that this command can still answer.
    const int status = velmar::startControllerRestart();
    velmar_debug_print("status = %d", status);
    if (VelmarStatus result = 0; velmar::reportRestartStart(status, velmar::kZhcRestartStarted, &result)) return result;
    OSSleep(7000);
    failureTail(status);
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
    failureTail(status);
    return static_cast<VelmarStatus>(status);
}

enum class Flow { Next, End };

// Resets the controllers named by -m, value by value; each value has its own outcome and the command
// returns the outcome of the last one.
VelmarStatus resetServers(int count, const char *const *values, bool forced) {
    VelmarStatus outcome = VELMAR_OK;
    bool anyStarted = false;
    for (int i = 0; i < count; ++i) {
        const char *value = values[i];
        BladeLoc loc{};
        if (std::strchr(value, '-') == nullptr) {
            VelmarError("%s: %s", "Invalid server module", value);
            outcome = VELMAR_ERR_SYNTAX;
            continue;
        }
        if (VelmarGetServer(value, &loc) != VELMAR_OK) {
            VelmarError(VELMAR_MSG_SYNTAX);
            outcome = VELMAR_ERR_SYNTAX;
            continue;
        }
        bool duplicate = false;
        for (int j = 0; j < count; ++j)
            if (j != i && strcasecmp(values[j], value) == 0) duplicate = true;
        if (duplicate) {
            VelmarError("%s: %s", "Invalid server module", value);
            outcome = VELMAR_ERR_MODULE_LIST;
            continue;
        }
        if (MMSIsBrumbold(loc.slot)) {
            VelmarError("Group or object not supported by this server.");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        BladeSlotInfo slot;
        std::memset(&slot, 0, sizeof slot);
        bm_get_blade_slot_info(loc.slot, &slot);
        const bool sledName = strncasecmp(value, "sled-", 5) == 0;
        if (sledName &&
            ((loc.subSlot != 0 && slot.slotStatus != SLOT_STATUS_EMPTY) || slot.slotStatus == SLOT_STATUS_PRESENT ||
             slot.slotStatus == SLOT_STATUS_SUBSLOTS || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS)) {
            VelmarError(VELMAR_MSG_SYNTAX);
            outcome = VELMAR_ERR_SYNTAX;
            continue;
        }
        if (slot.slotStatus == SLOT_STATUS_EMPTY || slot.slotStatus == SLOT_STATUS_STORAGE_SLED) {
            VelmarError("%s is not present.", value);
            outcome = VELMAR_ERR_SYNTAX;
            continue;
        }
        BladeMultinodeSledInfo sled{};
        const bool nodes = sledName && bm_get_multinode_sled_info(loc.slot, &sled) == 0;
        std::vector<BladeLoc> targets;
        if (nodes)
            for (uint8_t sub = 1; sub <= 4; ++sub) targets.push_back({loc.slot, sub});
        else targets.push_back(loc);

        bool reported = false;
        for (const BladeLoc &target : targets) {
            BladeLoc probe = target;
            char msg[1024];
            if (VelmarGetServerStatus(nullptr, &probe, msg, sizeof msg) != 0 && msg[0] != '\0') {
                VelmarError("%s", msg);
                return VELMAR_ERR_REFUSED_STATE;
            }
            if (forced && slot.slotStatus == SLOT_STATUS_MULTINODE_SLED && strncasecmp(value, "server-", 7) == 0) {
                VelmarError(VELMAR_MSG_SYNTAX);
                VelmarPrint("       Module-%d is multinode sled, please specify sled-n for 'zulreset -f' operation.",
                            static_cast<int>(loc.slot));
                return VELMAR_ERR_SYNTAX;
            }
            // A forced reset of a sled's nodes names the sled itself.
            const BladeLoc request = forced && nodes ? BladeLoc{loc.slot, 0} : target;
            const uint32_t rc = resetKyvraClt(VelmarGetSidValue(), &request, forced ? 0u : 1u);
            const char *t = mms_blade_clt_to_str(&request);
            if (t == nullptr) t = "";
            outcome = rc;
            Flow flow = Flow::Next;
            const bool first = !nodes || !reported;
            switch (rc) {
            case 0:
                anyStarted = true;
                if (first) {
                    if (nodes) VelmarPrint("All nodes Kyvra in sled are going to reset!!");
                    VelmarPrint("ZUL reset operation initiated successfully for %s.", value);
                }
                reported = true;
                break;
            case kNotReady:
                if (first) {
                    if (nodes && request.subSlot == 0)
                        VelmarError("sled-%s is currently not ready, please wait then try again.", t);
                    else VelmarError("server-%s is currently not ready, please wait then try again.", t);
                }
                reported = true;
                break;
            case PLAT_ERR_PRIVILEGE:
                if (first) VelmarError(VELMAR_MSG_PRIVILEGE);
                reported = true;
                flow = Flow::End;
                break;
            case kChassisOff:
                VelmarError("Unable to perform requested operation as the chassis is powered off.");
                break;
            case PLAT_ERR_LOCKDOWN:
                VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", t);
                break;
            default:
                if (first) {
                    if (nodes)
                        VelmarError("Fail to execute the zulreset command on sled %d, %08x",
                                    std::atoi(std::strchr(value, '-') + 1), rc);
                    else VelmarError("Fail to execute the zulreset command on server %s, %08x", t, rc);
                }
                reported = true;
                break;
            }
            if (flow == Flow::End) break;
        }
    }
    if (anyStarted) VelmarPrint("It may take up to a minute for the ZUL(s) to come back online again.");
    return outcome;
}

} // namespace

extern "C" {

void **VelmarZulresetInit(void) {
    zulreset_type = arg_str0(nullptr, nullptr, "type", nullptr);
    zulreset_m = arg_strn("m", nullptr, "module", 0, maxModules(), nullptr);
    zulreset_f = arg_lit0("f", nullptr, nullptr);
    zulreset_p = arg_lit0("p", nullptr, nullptr);
    zulreset_end = arg_end(20);
    static void *table[5];
    return velmar::fillOptionTable(table, {zulreset_type, zulreset_m, zulreset_f, zulreset_p, zulreset_end});
}

void VelmarZulresetUninit(void **table) {
    velmar::freeOptionTable(table, zulreset_numopt);
    zulreset_type = nullptr;
    zulreset_m = nullptr;
    zulreset_f = nullptr;
    zulreset_p = nullptr;
    zulreset_end = nullptr;
}

VelmarStatus VelmarZulreset(int argc, char **argv) {
    if (argv == nullptr) velmar::traceMissingArgv(kSource, __LINE__);
    void **table = VelmarZulresetInit();
    if (table == nullptr) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_SYNTAX;
    }
    TableGuard guard{table};
    if (argv == nullptr || arg_parse(argc, argv, table) > 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const bool type = zulreset_type->count > 0, modules = zulreset_m->count > 0;
    const bool forced = zulreset_f->count > 0, standby = zulreset_p->count > 0;
    // A type word restarts the active controller; together with -m it would reset nothing, so it is refused.
    if ((forced && !modules) || (standby && (forced || modules || type)) || (type && modules)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (modules) return resetServers(zulreset_m->count, zulreset_m->sval, forced);
    if (standby) return resetStandby();
    if (_gPlatInfo()->capabilities & 0x40u) mms_delay_autothrottle_blades();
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
