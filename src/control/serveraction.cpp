// serveraction: power actions on one server or storage sled (-m) or on every present server in power-priority
// order (-a), the power status of one server, and the power probe that other commands share.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

extern "C" {

// Checks power requests and passes them to PerformAction as texts of the form
// bladeNum=<location>,powerAction=<action>. VelmarServeraction parses the options, fills a Request
// with what the typed name and the platform say about the slot, applies the rules for reseat and
// then hands over to storageAction, powerStatus, allServers or serverAction. The last two first
// ask VelmarServeractionIsBladePoweredOnClt for the power state, so that an action that does not
// fit it is not sent.
VELMAR_API extern const char *const velmarServeractionTable[];
// The closing nullptr ends the search in VelmarServeraction. Words are compared exactly, so
// "PowerUp" is refused. A new action also needs a look at serverAction and allServers, whose rules
// for a server that is off name powerup and reseat explicitly.
const char *const velmarServeractionTable[] = {"powerdown",   "powerup",    "hardreset", "graceshutdown",
                                               "powerstatus", "powercycle", "reseat",    nullptr};

void **VelmarServeractionInit(void);
void VelmarServeractionUninit(void **table);

} // extern "C"

// The parser takes both -a and -m as optional, so a line with both or with neither gets through it
// and is refused in VelmarServeraction. The action is required (arg_str1), which is why its
// sval[0] can be read after a successful parse.
#define SERVERACTION_OPTIONS(OPT)                                                                                      \
    OPT(arg_lit, serveraction_a, arg_lit0("a", nullptr, "all modules"))                                                \
    OPT(arg_lit, serveraction_f, arg_lit0("f", nullptr, "force"))                                                      \
    OPT(arg_str, serveraction_m, arg_str0("m", nullptr, "module", nullptr))                                            \
    OPT(arg_str, serveraction_action, arg_str1(nullptr, nullptr, "action", nullptr))
VELMAR_OPTION_TABLE(serveraction, SERVERACTION_OPTIONS, 20)

namespace {

constexpr const char *kSource = "serveraction.cpp";
constexpr uint32_t kListSize = 16384;

// Takes the status from the caller because some paths print the syntax message but return another
// code, such as the one from VelmarGetStorage.
VelmarStatus syntax(VelmarStatus status = VELMAR_ERR_SYNTAX) {
    VelmarError(VELMAR_MSG_SYNTAX);
    return status;
}

// Compares the whole code and not single bits: 0x208 gives "Powering ON", while a combination that
// is not listed gives "Not Available".
const char *powerText(uint32_t code) {
    switch (code) {
    case 0x1: return "ON";
    case 0x8: return "OFF";
    case 0x9: return "Powering OFF";
    case 0x201: return "Powering OFF";
    case 0x208: return "Powering ON";
    default: return "Not Available";
    }
}

// Reads key<loc> of a property list; the status of the lookup (0 when the key is there).
int lookup(const char *list, const char *name, const std::string &loc, char *value) {
    // The location text is appended to the name without a separator: bladePresent and location 3
    // give the key bladePresent3. value must have room for 64 bytes, the size passed on here.
    char key[256];
    std::snprintf(key, sizeof key, "%s%s", name, loc.c_str());
    return parseValueFromList(list, key, value, 64);
}

// What is known about the target, filled once by VelmarServeraction and passed on as const. module
// and action borrow their text from the parsed options, so a Request must not outlive the option
// table. sledName and serverName come from the typed prefix, sleeve and multiNode from queries
// about the slot, and with -a all four stay false.
struct Request {
    const char *module; // as typed
    const char *action;
    BladeLoc loc{};
    std::string locText; // taken once, before any sub-slot substitution
    bool sleeve = false, multiNode = false, sledName = false, serverName = false;
};

// Writes to the log and the trace and shows the user nothing, so callers print their own message
// first.
void logActionFailure(const Request &r, const char *subcommand, uint32_t status) {
    velmar::logFailed(subcommand, status);
    velmar::traceError(kSource, __LINE__,
                       std::string("Perform Action FAILED - ") + r.module + "->" + r.action +
                           ", STATUS = " + std::to_string(static_cast<int>(status)) + "\n");
}

// how is the name form the user should type instead: server-nx for a single node, or sled-n when
// the action takes the whole sled.
void multiNodeMessage(const Request &r, const char *how) {
    VelmarError("%s is multinode sled, for %s operation please specify %s.", r.locText.c_str(), r.action, how);
}

void sleeveMessage(const Request &r) {
    VelmarError("%s is multi server sleeve, for %s operation please specify server-nx.", r.locText.c_str(), r.action);
}

// B: the power state of one server.
VelmarStatus powerStatus(const Request &r, const char *subcommand) {
    if (r.sledName) {
        if (r.loc.subSlot != 0) return syntax();
        BladeSlotInfo slot;
        if (bm_get_blade_slot_info(r.loc.slot, &slot) == 0) return syntax();
        multiNodeMessage(r, "server-nx");
        return VELMAR_ERR_SYNTAX;
    }
    // On a multinode sled or a sleeve, server-n without a node letter covers several servers, and
    // a power state belongs to one, so the user is sent to the server-nx form.
    if (r.serverName && r.loc.subSlot == 0) {
        if (r.multiNode) {
            multiNodeMessage(r, "server-nx");
            return VELMAR_ERR_SYNTAX;
        }
        if (r.sleeve) {
            sleeveMessage(r);
            return VELMAR_ERR_SYNTAX;
        }
    }
    std::vector<char> msg(kListSize, '\0');
    // r is const and VelmarGetServerStatus takes a pointer it may write through, so it works on a
    // copy.
    BladeLoc loc = r.loc;
    // Both conditions are needed: a failure that leaves no text is not reported here, and the
    // property query below gets its turn. msg starts zeroed, so its first character tells whether
    // a text came.
    if (VelmarGetServerStatus(nullptr, &loc, msg.data(), kListSize) != 0 && msg[0] != '\0') {
        VelmarError("%s", msg.data());
        return VELMAR_ERR_SYNTAX;
    }
    std::vector<char> list(kListSize, '\0');
    if (uint32_t rc = GetServerPropertyClt(&loc, "SERVER", "BladeConfigInfoClt", kListSize, list.data()); rc != 0) {
        // A missing right has its own message and returns before the log entry that other failures
        // get.
        if (rc == PLAT_ERR_PRIVILEGE) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_FAILED;
        }
        VelmarError(VELMAR_MSG_FAILED);
        velmar::logFailed(subcommand, rc);
        return rc;
    }
    char value[64];
    int found = lookup(list.data(), "bladePresent", r.locText, value);
    const long present = std::strtol(value, nullptr, 10);
    if (found == 0 && present == 0) {
        VelmarError("Server %s is not present.", r.locText.c_str());
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    if (found == 0 && present == 4) {
        sleeveMessage(r);
        return VELMAR_ERR_SYNTAX;
    }
    if (found == 0 && present == 6) {
        multiNodeMessage(r, "server-nx");
        return VELMAR_ERR_SYNTAX;
    }
    found = lookup(list.data(), "bladeMasterSlot", r.locText, value);
    // A list that names the slot as its own master names no other server.
    if (const long master = found == 0 ? std::strtol(value, nullptr, 10) : 0;
        found == 0 && value[0] != '\0' && master != static_cast<long>(r.loc.slot)) {
        VelmarError("Server in slot %s is an extension of the server in slot %d.", r.locText.c_str(),
                    static_cast<int>(master));
        return PLAT_ERR_EXTENSION_SLOT;
    }
    found = lookup(list.data(), "bladePowerStatus", r.locText, value);
    // Base 0 lets strtoul read "0x208" as hexadecimal and "8" as decimal. When the key is missing
    // nothing is printed, and the status of the lookup becomes the result of the command.
    if (found == 0) VelmarPrint("%s", powerText(static_cast<uint32_t>(std::strtoul(value, nullptr, 0))));
    return static_cast<VelmarStatus>(found);
}

// C: a power action on one server, sled or sleeve.
VelmarStatus serverAction(const Request &r, const char *subcommand) {
    const std::string_view action = r.action;
    char text[128];
    // Built from the location as it was resolved, before probe is changed below, so an action on a
    // whole sled or sleeve is still addressed to the whole. For location 1a and powercycle the
    // text is bladeNum=1a,powerAction=powercycle.
    std::snprintf(text, sizeof text, "%s=%s,%s=%s", "bladeNum", r.locText.c_str(), "powerAction", r.action);
    if (r.multiNode && r.serverName) {
        // On a multinode sled a reseat reaches all nodes, so a server name is refused for it and
        // sled-n is asked for. The other actions, when given a server name, need the node letter.
        if (action == "reseat") {
            multiNodeMessage(r, "sled-n");
            return VELMAR_ERR_SYNTAX;
        }
        if (r.loc.subSlot == 0) {
            multiNodeMessage(r, "server-nx");
            return VELMAR_ERR_SYNTAX;
        }
    }
    // A sleeve differs from a multinode sled here: its reseat is accepted under plain server-n,
    // and the other actions need the node letter.
    if (!r.multiNode && r.sleeve && r.serverName && r.loc.subSlot == 0 && action != "reseat") {
        sleeveMessage(r);
        return VELMAR_ERR_SYNTAX;
    }
    if (r.sledName && r.loc.subSlot != 0) return syntax();
    BladeLoc probe = r.loc;
    if ((r.multiNode || r.sleeve) && r.loc.subSlot == 0) probe.subSlot = 1; // node a stands for the whole

    uint8_t present = 0;
    if (bm_is_blade_present(&probe, &present) != 0 || present == 0) {
        // An absent server or an extension slot is a failure, reported with the platform's status.
        BladeSlotInfo slot;
        std::memset(&slot, 0, sizeof slot);
        if (bm_get_blade_slot_info(probe.slot, &slot) != 0) {
            VelmarPrint(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
        // Tested before plain absence is reported, because an extension slot has no server of its
        // own and the user needs the number of the slot to use instead.
        if (const int master = VelmarExtensionMasterSlot(probe.slot, &slot); master != 0) {
            VelmarError("Server in slot %s is an extension of the server in slot %d.", r.locText.c_str(), master);
            return PLAT_ERR_EXTENSION_SLOT;
        }
        VelmarError("Server %s is not present.", r.locText.c_str());
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }

    int pending = 0;
    const int powered = VelmarServeractionIsBladePoweredOnClt(&probe, &pending);
    // A server that is off can only be powered up or reseated. A powercycle or hardreset on it
    // ends here and does not turn it on.
    if (powered == 0 && action != "powerup" && action != "reseat") {
        VelmarError("Server is already powered OFF.");
        logActionFailure(r, subcommand, VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (powered != 0 && action == "powerup") {
        // The probe also answers 1 for a server whose power-on command is still pending, so
        // pending is needed to choose the message.
        if (pending == 1) VelmarError("Previous power operation already in progress, please try again later...");
        else VelmarError("Server is already powered ON.");
        logActionFailure(r, subcommand, VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }

    const uint32_t rc = PerformAction("SERVER", text);
    // Success returns from inside the switch. The other cases print their message and break, so
    // they share the log entry below and return rc unchanged.
    switch (rc) {
    case 0:
        if (r.multiNode && action == "reseat") VelmarPrint("All nodes in sled are going to reseat!!");
        VelmarPrint("Server power operation successful");
        return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); break;
    case PLAT_ERR_SERVER_NOT_PRESENT:
        // On a multinode sled the absent server may be just one node, so the message asks for the
        // exact server-nx form.
        if (r.multiNode) multiNodeMessage(r, "server-nx");
        else VelmarError("Server %s is not present.", r.locText.c_str());
        break;
    case PLAT_ERR_ACTION_IN_PROGRESS:
        VelmarError("Unable to perform requested power action as another one is in progress.");
        break;
    case PLAT_ERR_SERVER_NOT_READY: VelmarError("Kyvra in server %s is not ready.", r.locText.c_str()); break;
    default: VelmarError(VELMAR_MSG_FAILED); break;
    }
    logActionFailure(r, subcommand, rc);
    return rc;
}

// D: every present server, in power-priority order.
VelmarStatus allServers(const char *action, const char *subcommand) {
    const std::string_view word = action;
    BladeLocCollection coll;
    if (uint32_t rc = bm_get_present_blade_locations(&coll); rc != 0) {
        os_log(1, 4, "%s Error getting present blades: 0x%08X\n", "VelmarServeraction", rc);
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    // An empty chassis is not an error: the user gets a note and the command succeeds.
    if (coll.count == 0) {
        VelmarPrint("%s module(s) not present in the chassis.", "server");
        return VELMAR_OK;
    }
    uint32_t minPrio = 0, maxPrio = 0;
    mms_blade_priority_min_get(&minPrio);
    mms_blade_priority_max_get(&maxPrio);
    // Each slot's priority is read once; a slot whose priority cannot be read goes with the first ones.
    std::vector<uint32_t> prio(_gPlatInfo()->numServerSlots + 1, minPrio);
    // The vector has one entry more than there are slots, so the slot number is the index and
    // entry 0 is unused.
    for (uint32_t slot = 1; slot < prio.size(); ++slot)
        if (mms_blade_priority_get(slot, &prio[slot]) != 0) prio[slot] = minPrio;
    bool failed = false;
    // Goes through the whole collection once for each priority value. With slot 1 at priority 3
    // and slot 2 at priority 1, slot 2 is handled in the first pass and slot 1 in the third, if
    // the lowest value is 1. Servers of equal priority keep the order of the collection.
    for (uint32_t p = minPrio; p <= maxPrio; ++p) {
        for (const BladeLoc *loc = blade_loc_coll_iter_start(&coll); loc != nullptr;
             loc = blade_loc_coll_iter_next(&coll)) {
            // The size test comes first because it guards the index into prio.
            if (loc->slot >= prio.size() || prio[loc->slot] != p) continue;
            const char *t = mms_blade_clt_to_str(loc);
            const std::string locText = t ? t : "";
            os_log(1, 4, "%s(): Server %s, szAction=%s \n", "VelmarServeraction", locText.c_str(), action);
            // Locations that is_brumbold picks out take only powerup and reseat in this run.
            // Skipping them is logged but does not count as a failure.
            if (is_brumbold(loc) && word != "powerup" && word != "reseat") {
                os_log(1, 4, "%s(): Server %s, skipping Storage Array (%s not supported).\n", "VelmarServeraction",
                       locText.c_str(), action);
                continue;
            }
            int pending = 0;
            const int powered = VelmarServeractionIsBladePoweredOnClt(loc, &pending);
            // A server that is off acts on powerup and reseat, any other on everything except
            // powerup. Servers already in the wanted state are passed over in silence, unlike in
            // serverAction, where the same case is an error.
            const bool acts = powered == 0 ? (word == "powerup" || word == "reseat") : word != "powerup";
            if (!acts) continue;
            // Asked only once a server is found that would act, so a run with nothing to do ends
            // as a success without this right.
            if ((VelmarGetPrivMask() & VELMAR_PRIV_SERVER_ADMIN) == 0) {
                VelmarError(VELMAR_MSG_PRIVILEGE);
                return VELMAR_ERR_FAILED;
            }
            char text[128];
            std::snprintf(text, sizeof text, "%s=%s,%s=%s", "bladeNum", locText.c_str(), "powerAction", action);
            const uint32_t rc = PerformAction("SERVER", text);
            // The state can change between the probe and the request. A server that is already off
            // for powerdown, or already on for powerup, is where the user wants it and counts as
            // done.
            if (rc == 0 || (rc == PLAT_ERR_ALREADY_OFF && word == "powerdown") ||
                (rc == PLAT_ERR_ALREADY_ON && word == "powerup"))
                continue;
            // A missing right would fail for the following servers too, so the run stops here.
            // Actions already started on earlier servers stay in effect.
            if (rc == PLAT_ERR_PRIVILEGE) {
                VelmarError(VELMAR_MSG_PRIVILEGE);
                return VELMAR_ERR_FAILED;
            }
            os_log(1, 4, "velmar %s %s failed on server %s, STATUS = 0x%X", subcommand, action, locText.c_str(), rc);
            velmar::traceError(kSource, __LINE__,
                               "Perform Action FAILED - server-" + locText + "->" + action +
                                   ", STATUS = " + std::to_string(static_cast<int>(rc)) + "\n");
            // Other failures are noted and the run goes on, so one bad server does not keep the
            // rest from the action. The user sees a single failure message at the end; the details
            // for each server are in the log and the trace.
            failed = true;
        }
    }
    if (failed) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Module(s) power operation successful");
    return VELMAR_OK;
}

// E: the virtual reseat of a storage sled.
VelmarStatus storageAction(const char *module, const char *action, const BladeLoc &loc) {
    // Actions other than reseat are refused before anything is read, powerstatus included, since
    // VelmarServeraction sends a storage module here first.
    if (std::string_view(action) != "reseat") {
        VelmarError("The specified operation not allowed.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    std::vector<char> list(kListSize, '\0');
    VelmarStatus status = GetProperty("SERVER", "BladeInfo", kListSize, list.data());
    const uint32_t n = loc.slot;
    if (n < 1 || n > _gPlatInfo()->numServerSlots) return status;
    char key[64], value[64] = {};
    std::snprintf(key, sizeof key, "%s%u", "bladePowerStatus", n);
    parseValueFromList(list.data(), key, value, sizeof value);
    const int power = std::atoi(value);
    BladeSlotInfo slot;
    std::memset(&slot, 0, sizeof slot);
    if (uint32_t rc = bm_get_blade_slot_info(n, &slot); rc != 0) {
        os_log(1, 4, "velmar serveraction for %s failed, STATUS = 0x%X", module, rc);
        return rc;
    }
    // A slot that holds something other than a storage sled is reported as if the module were
    // absent, so storage-n cannot be used to reseat a server.
    if (slot.slotStatus != SLOT_STATUS_STORAGE_SLED) {
        VelmarError("%s module(s) not present in the chassis.", module);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The reseat is allowed only with bit 0x8 set: a value of 8 passes, a value of 1 is refused.
    // An empty value reads as 0 and is refused too.
    if ((power & 0x8) == 0) {
        VelmarError("Module %s should be in power OFF state.", module);
        return VELMAR_ERR_REFUSED_STATE;
    }
    char text[128];
    // A storage sled is addressed by its slot number alone, without a sub-slot, and the action is
    // written out because nothing but reseat gets this far.
    std::snprintf(text, sizeof text, "%s=%u,%s=%s", "bladeNum", n, "powerAction", "reseat");
    if (uint32_t rc = PerformAction("SERVER", text); rc != 0) {
        os_log(1, 4, "velmar serveraction for %s failed, STATUS = 0x%X", module, rc);
        return rc;
    }
    VelmarPrint("Module(s) power operation successful");
    return VELMAR_OK;
}

} // namespace

extern "C" {

// Returns 1 for on, 0 for off and BLADE_POWER_PROBE_FAILED when either record cannot be read, so
// callers must not treat the result as a plain yes or no. pwrCmdStatus may be null; otherwise it
// is set to 0 first and receives the command status only when the answer is 1.
int VelmarServeractionIsBladePoweredOnClt(const BladeLoc *loc, int *pwrCmdStatus) {
    if (pwrCmdStatus != nullptr) *pwrCmdStatus = 0;
    BladePowerStateRecord state;
    BladePowerCommandRecord command;
    std::memset(&state, 0, sizeof state);
    std::memset(&command, 0, sizeof command);
    if (bm_get_blade_info_clt(loc, BLADE_INFO_POWER_STATE, &state, sizeof state) != 0) return BLADE_POWER_PROBE_FAILED;
    if (bm_get_blade_info_clt(loc, BLADE_INFO_POWER_COMMAND, &command, sizeof command) != 0)
        return BLADE_POWER_PROBE_FAILED;
    // A pending power-on command counts as on even while the state bit is still clear. That keeps
    // a second powerup from being sent to a server that is just starting.
    if ((state.powerState & 0x1u) != 0 || command.commandStatus == BLADE_POWER_COMMAND_ON) {
        if (pwrCmdStatus != nullptr) *pwrCmdStatus = static_cast<int>(command.commandStatus);
        return 1;
    }
    return 0;
}

void **VelmarServeractionInit(void) { return serveraction_options.build(); }

void VelmarServeractionUninit(void **table) { serveraction_options.release(table); }

VelmarStatus VelmarServeraction(int argc, char **argv) {
    if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
    if (argc < 2 || argv == nullptr) return syntax();
    // Must stay declared before r: locals are destroyed in reverse order, so the options that
    // r.action and r.module point into are still there as long as r is.
    const velmar::OptionTable table(VelmarServeractionInit, VelmarServeractionUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool all = serveraction_a->count > 0, one = serveraction_m->count > 0;
    // The two flags are equal when both options are given or neither is, so this one test asks for
    // exactly one of -a and -m.
    if (all == one) return syntax();
    const char *subcommand = argv[0];

    Request r;
    r.action = serveraction_action->sval[0];
    r.module = one ? serveraction_m->sval[0] : "";
    bool storage = false;
    if (one) {
        // The buffer is too large for comfort on the stack and is allocated without an exception,
        // so a lack of memory becomes a status. It starts zeroed: if nothing is written to it,
        // strtol gives 0 and the test below refuses the command.
        std::unique_ptr<char[]> power(new (std::nothrow) char[65535]());
        if (!power) return VELMAR_ERR_FAILED;
        if (uint32_t rc = getChassisPowerStatus(0, power.get(), 65535); rc != 0) return rc;
        if (std::strtol(power.get(), nullptr, 10) <= 2) {
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
        if (textkit::startsWithNoCase(r.module, "server") || textkit::startsWithNoCase(r.module, "sled")) {
            if (VelmarGetServer(r.module, &r.loc) != VELMAR_OK) return syntax();
            const char *t = mms_blade_clt_to_str(&r.loc);
            r.locText = t ? t : "";
            r.sledName = textkit::startsWithNoCase(r.module, "sled-");
            r.serverName = textkit::startsWithNoCase(r.module, "server-");
            BladeSleeveInfo sleeve{};
            BladeMultinodeSledInfo sled{};
            // Only the return codes count here; the records themselves are not used. A query that
            // fails leaves its flag false, and the slot is then treated as an ordinary one.
            r.sleeve = bm_get_blade_sleeve_info(r.loc.slot, &sleeve) == 0;
            r.multiNode = bm_get_multinode_sled_info(r.loc.slot, &sled) == 0;
        } else if (ZHC_Cap_IsPellowSupported() != 0 && textkit::startsWithNoCase(r.module, "storage-")) {
            if (VelmarStatus s = VelmarGetStorage(r.module, &r.loc); s != VELMAR_OK) return syntax(s);
            storage = true;
        } else {
            return syntax();
        }
    }

    bool known = false;
    for (const char *const *w = velmarServeractionTable; *w != nullptr; ++w)
        if (std::string_view(*w) == r.action) known = true;
    if (!known) return syntax();
    const std::string_view action = r.action;
    // Reseat needs the debug right as well as -f. The right is tested first, so a user without it
    // is not told to repeat the command with -f.
    if (action == "reseat") {
        if ((VelmarGetPrivMask() & VELMAR_PRIV_DEBUG_ADMIN) == 0) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_FAILED;
        }
        if (serveraction_f->count == 0) {
            VelmarPrint("Warning: This action will momentarily remove power to the specified module and\n"
                        "is not recommended if a firmware or BIOS update is in progress.\n"
                        "Use -f to force the reseat.");
            return VELMAR_ERR_FAILED;
        }
    } else if (serveraction_f->count > 0) {
        // -f belongs to reseat alone; with any other action it is an error and is not quietly
        // ignored.
        return syntax();
    }

    // Has to come before the test for powerstatus, because powerStatus and serverAction rely on
    // locText and the name flags, which are not filled in for a storage module.
    if (storage) return storageAction(r.module, r.action, r.loc);
    if (action == "powerstatus") {
        // The power state is shown for one server at a time. With -a the user gets the syntax
        // message, but the status returned is VELMAR_ERR_FAILED.
        if (all) return syntax(VELMAR_ERR_FAILED);
        return powerStatus(r, subcommand);
    }
    return all ? allServers(r.action, subcommand) : serverAction(r, subcommand);
}

VelmarStatus VelmarServeractionHelp(void) {
    // Read once and used for each line that mentions storage, so the help offers storage-<n> under
    // the same condition as VelmarServeraction accepts it.
    const bool storage = ZHC_Cap_IsPellowSupported() != 0;
    velmar::printHelpHead("serveraction");
    VelmarPrint("velmar serveraction -m <module> <action>");
    VelmarPrint("velmar serveraction -a <action>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    if (IsBladeEnclosure()) VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    else if (IsSledChassis())
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
    if (storage) VelmarPrint("     storage-<n> : where n = 1 to %d", ZHC_Cap_MaxBladeSlots());
    VelmarPrint("-a : performs power action on all servers");
    VelmarPrint(storage ? "<action> : server/storage power management operation to peform, valid actions are:"
                        : "<action> : server power management operation to peform, valid actions are:");
    VelmarPrint("     powerdown     : perform server power off");
    VelmarPrint("     powerup       : perform server power on");
    VelmarPrint("     powercycle    : perform server power cycle");
    VelmarPrint("     hardreset     : force hard server power reset");
    VelmarPrint("     graceshutdown : perform graceful shutdown of server");
    VelmarPrint("     powerstatus   : display current power status of server");
    VelmarPrint(storage ? "     reseat        : perform a virtual reseat of a server/storage"
                        : "     reseat        : perform a virtual reseat of a server");
    VelmarPrint("     NOTE : The action 'reseat' requires a -f option to force the action.");
    if (storage) VelmarPrint("     NOTE : Only 'reseat' action is valid for storage");
    VelmarPrint("     NOTE : The action 'powerstatus' is not allowed with -a option");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Power action on a single server:");
    VelmarPrint("  velmar serveraction -m server-1 powerdown\n");
    // These examples use the sled-n and server-nx names, so they are printed for a sled chassis
    // only.
    if (IsSledChassis()) {
        VelmarPrint("- Reseat action on a multinode sled:");
        VelmarPrint("  velmar serveraction -f -m sled-1 reseat\n");
        VelmarPrint("- Power status action on multinode server:");
        VelmarPrint("  velmar serveraction -m server-1a powerstatus\n");
    }
    VelmarPrint("- Power action on all servers:");
    VelmarPrint("  velmar serveraction -a powerup\n");
    if (storage) {
        VelmarPrint("- Reseat action on a single storage:");
        VelmarPrint("  velmar serveraction -m storage-2 -f reseat\n");
    }
    return VELMAR_OK;
}

} // extern "C"
