// goldenmode: puts the chassis into golden-blade mode with one chosen server, takes it out again, or shows
// the mode. The data manager holds the mode; the command sends its requests to the MRP root object and polls.
#include <argtable2.h>

#include <cstring>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "smil.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

// Drives a change of golden-blade mode as a sequence of server power actions, requests to the data
// manager and timed polls. VelmarGoldenMode checks the options, privilege and code, and dispatch
// picks the operation. Enabling powers servers down, waits for their adapters, requests the mode
// and polls until it leaves the pending state, then powers the chosen server up; disabling powers
// down servers 1 to 4 before its request. Mode requests pass through SetGoldenBlade, which looks
// up the root object's oid anew each time.
#define GOLDENMODE_OPTIONS(OPT)                                                                                        \
    OPT(arg_lit, goldenmode_e, arg_lit0("e", nullptr, "enable"))                                                       \
    OPT(arg_str, goldenmode_p, arg_str0("p", nullptr, "password", nullptr))                                            \
    OPT(arg_int, goldenmode_i, arg_int0("i", nullptr, "bladeslot", nullptr))                                           \
    OPT(arg_lit, goldenmode_c, arg_lit0("c", nullptr, "disable"))                                                      \
    OPT(arg_lit, goldenmode_s, arg_lit0("s", nullptr, "status"))
VELMAR_OPTION_TABLE(goldenmode, GOLDENMODE_OPTIONS, 20)

extern "C" {

void **VelmarGoldenModeInit(void);
void VelmarGoldenModeUninit(void **table);
VELMAR_API int VelmarGoldenModeServeraction(int slot, int action, int ignoreErrors);
VELMAR_API uint32_t GetMrpRootOid(uint32_t *oid);
VELMAR_API uint32_t SetGoldenBlade(uint32_t slot, uint32_t action, MrpResponse *response);

} // extern "C"

namespace {

constexpr const char *kSource = "goldenblade";
// Enabling takes the command word, -e, -i with a slot and -p with a password: 1 + 1 + 2 + 2 = 6.
// Disabling and status take one flag and the password: 1 + 1 + 2 = 4.
constexpr int kEnableWords = 6, kOtherWords = 4;
constexpr int kPowerUp = 1, kPowerDown = 2;
constexpr int kGoldenSlots = 4;
// In seconds, equal to the longest polling of the mode: 180 polls * 3 s = 540.
constexpr int kLongestWait = 540;
constexpr uint32_t kSettleMs = 30000, kAdapterPassMs = 5000, kPollMs = 3000;
constexpr int kAdapterPasses = 12, kStatePolls = 180;
constexpr uint32_t kPowerPollMs = 2000, kPowerDownWaitMs = 60000, kForcedSettleMs = 15000;
constexpr uint32_t kNoMrpRoot = SMIL_NO_SUCH_OBJECT;

// Indexed by the state value, so the order must match the GOLDEN_STATE constants. stateWord checks
// the upper bound first, and a larger value reads "Unknown".
constexpr const char *gbStatusString[] = {"Disabled", "Pending", "Enabled", "Disable Completed", "Failed"};
const char *stateWord(uint32_t state) { return state <= GOLDEN_STATE_FAILED ? gbStatusString[state] : "Unknown"; }

void failedLine() { VelmarPrint("%s", VELMAR_MSG_FAILED); }

// The power state of a present server: 0 off, 1 on, 2 or more when it cannot be told.
int poweredOn(const BladeLoc &loc) {
    int commandStatus = 0;
    return VelmarServeractionIsBladePoweredOnClt(&loc, &commandStatus);
}

// Polls the mode through status requests while it is pending (at most 180 polls, 3 seconds apart): 0 and the
// state reached, or the failed request's status.
uint32_t pollState(uint32_t slot, uint32_t &state) {
    // Starting from pending makes the loop send at least one request. If the polls run out, the
    // result is still 0 with the state pending, so callers must test the state as well as the
    // return value.
    state = GOLDEN_STATE_PENDING;
    for (int polls = 0; state == GOLDEN_STATE_PENDING && polls < kStatePolls; ++polls) {
        // The wait comes before the request, which gives the change just asked for time to begin.
        OSSleep(kPollMs);
        MrpResponse r{};
        if (uint32_t s = SetGoldenBlade(slot, GOLDEN_ACTION_STATUS, &r); s != 0) return s;
        state = r.status;
    }
    return 0;
}

// The shared adapters of servers 1 to 4 have no power left: up to 12 passes, 5 seconds apart. 0 when the oid
// could be had (the mode goes on after 12 incomplete passes all the same).
uint32_t checkAdaptersState() {
    uint32_t oid = 0;
    if (uint32_t s = GetMrpRootOid(&oid); s != 0) return s;
    for (int pass = 0; pass < kAdapterPasses; ++pass) {
        // One bit for each of servers 1 to 4, set again on each pass, so all four must report no
        // power within the same pass. A clear answer for server 3 removes bit 2: 0x0F becomes
        // 0x0B.
        uint32_t mask = 0x0F;
        for (uint32_t n = 1; n <= kGoldenSlots; ++n) {
            const MrpRequest req{oid, MRP_REQ_ADAPTER_STATE, n, 0};
            MrpAdapterResponse r{};
            uint32_t length = 0;
            // A failed request ends this pass with its remaining bits set, so the pass counts as
            // incomplete and is tried again after the wait.
            if (SMILPassThruObjByReq(&req, sizeof req, &r, sizeof r, &length) != 0) break;
            if (r.respCode == 0 && r.value == 0) mask &= ~(1u << (n - 1));
        }
        if (mask == 0) return 0;
        OSSleep(kAdapterPassMs);
    }
    return 0;
}

VelmarStatus enableGoldenMode(int slot) {
    VelmarPrint("This command can take upto %d seconds to return", kLongestWait);
    // The test for less than 1 comes first, so a negative slot does not reach the unsigned
    // comparison. VELMAR_ERR_SYNTAX makes the caller add the syntax message.
    if (slot < 1 || static_cast<uint32_t>(slot) > _gPlatInfo()->numServerSlots) {
        VelmarPrint("Invalid blade number.");
        failedLine();
        return VELMAR_ERR_SYNTAX;
    }
    // The chosen server is handled strictly, so an empty slot ends the command. Servers 1 to 4
    // other than it are handled leniently, so an empty slot among them counts as done. For slot 2
    // the order is 2, 1, 3, 4, and the first failure stops it.
    bool ok = VelmarGoldenModeServeraction(slot, kPowerDown, 0) == 0;
    for (int n = 1; ok && n <= kGoldenSlots; ++n)
        if (n != slot) ok = VelmarGoldenModeServeraction(n, kPowerDown, 1) == 0;
    if (!ok) {
        failedLine();
        return VELMAR_ERR_FAILED;
    }
    // Shows the power messages before the long silent waits begin.
    VelmarFlushOutputBuffer();
    OSSleep(kSettleMs);
    // Fails just when the root oid cannot be had; adapters still powered after the last pass do
    // not stop the enabling.
    if (checkAdaptersState() != 0) {
        VelmarPrint("Failed to power down adapters.");
        failedLine();
        return VELMAR_ERR_FAILED;
    }
    MrpResponse r{};
    if (uint32_t s = SetGoldenBlade(static_cast<uint32_t>(slot), GOLDEN_ACTION_ENABLE, &r); s != 0) {
        failedLine();
        return s;
    }
    uint32_t state = 0;
    if (uint32_t s = pollState(static_cast<uint32_t>(slot), state); s != 0) {
        failedLine();
        return s;
    }
    // Any other state, including one still pending after the last poll, goes to the withdrawal
    // below.
    if (state == GOLDEN_STATE_ENABLED) {
        VelmarPrint("Successfully enabled Golden Blade mode");
        if (VelmarGoldenModeServeraction(slot, kPowerUp, 1) == 0) {
            VelmarPrint("Powered on blade in Golden Mode");
            return VELMAR_OK;
        }
        VelmarPrint("Failed to power on blade in Golden Mode");
        // The mode is taken back; the command failed all the same.
        if (uint32_t s = SetGoldenBlade(0, GOLDEN_ACTION_DISABLE, &r); s != 0) {
            VelmarPrint("Failed to disable Golden Blade mode");
            failedLine();
            return s;
        }
        VelmarPrint("Disabled Golden Blade mode");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Golden Blade Status: %s", stateWord(state));
    // The enabling has already failed, so a failure to withdraw it is traced and does not change
    // the result.
    if (uint32_t s = SetGoldenBlade(0, GOLDEN_ACTION_DISABLE, &r); s != 0)
        velmar::traceDebug(kSource, __LINE__, "disable request after a failed enable failed");
    failedLine();
    return VELMAR_ERR_FAILED;
}

VelmarStatus disableGoldenMode() {
    // The servers go down before the mode request is sent. Empty slots pass, but a server that
    // cannot be powered down stops the command with the mode untouched.
    for (int n = 1; n <= kGoldenSlots; ++n) {
        if (VelmarGoldenModeServeraction(n, kPowerDown, 1) != 0) {
            failedLine();
            return VELMAR_ERR_FAILED;
        }
    }
    VelmarFlushOutputBuffer();
    MrpResponse r{};
    if (uint32_t s = SetGoldenBlade(0, GOLDEN_ACTION_DISABLE, &r); s != 0) {
        failedLine();
        return s;
    }
    uint32_t state = 0;
    // Slot 0 goes with the disable and status requests, as no particular server is being chosen.
    if (uint32_t s = pollState(0, state); s != 0) {
        failedLine();
        return s;
    }
    // Two states count as success: the mode is off, or the manager reports that disabling has
    // completed.
    if (state == GOLDEN_STATE_DISABLED || state == GOLDEN_STATE_DISABLE_COMPLETED) {
        VelmarPrint("Successfully disabled Golden Blade Mode ");
        return VELMAR_OK;
    }
    VelmarPrint("Golden Blade Status: %s", stateWord(state));
    failedLine();
    return VELMAR_ERR_FAILED;
}

VelmarStatus goldenModeStatus() {
    VelmarFlushOutputBuffer();
    MrpResponse r{};
    if (uint32_t s = SetGoldenBlade(0, GOLDEN_ACTION_STATUS, &r); s != 0) {
        failedLine();
        return s;
    }
    VelmarPrint("Golden Blade Status: %s", stateWord(r.status));
    // The slot is shown just for a known state and a nonzero value, so 0 is not printed as a slot
    // number.
    if (r.status <= GOLDEN_STATE_FAILED && r.value != 0)
        VelmarPrint("Golden Blade Slot Number: %d", static_cast<int>(r.value));
    return VELMAR_OK;
}

// The word count must match exactly, so a flag with extra or missing words ends in a syntax
// failure: -e without -i is refused even at six words.
VelmarStatus dispatch(int argc) {
    if (goldenmode_e->count > 0 && goldenmode_i->count > 0 && argc == kEnableWords)
        return enableGoldenMode(goldenmode_i->ival[0]);
    if (goldenmode_c->count > 0 && argc == kOtherWords) return disableGoldenMode();
    if (goldenmode_s->count > 0 && argc == kOtherWords) return goldenModeStatus();
    return VELMAR_ERR_SYNTAX;
}

} // namespace

extern "C" {

// On success returns 0 and the oid that requests must carry. A null pointer or a missing root
// object gives kNoMrpRoot, and in the second case the oid is left at 0.
uint32_t GetMrpRootOid(uint32_t *oid) {
    if (oid == nullptr) return kNoMrpRoot;
    *oid = 0;
    void *object = SMILGetObjByKey(SMIL_MRP_ROOT_KEY);
    if (object == nullptr) return kNoMrpRoot;
    MrpRootBody body{};
    // The body is copied out before the object is freed, because the oid is read after the free.
    std::memcpy(&body, SMILDOGetObjBody(object), sizeof body);
    SMILFreeGeneric(object);
    *oid = body.requestOid;
    return 0;
}

// The response must not be null: it is cleared before the request, so no earlier answer remains in
// a reused one. If the oid lookup fails, the response is left as it was. The result is the
// lookup's status or that of the pass-through call.
uint32_t SetGoldenBlade(uint32_t slot, uint32_t action, MrpResponse *response) {
    uint32_t oid = 0;
    if (uint32_t s = GetMrpRootOid(&oid); s != 0) {
        VelmarPrint("Failed to retrieve MRP oid");
        return s;
    }
    std::memset(response, 0, sizeof *response);
    const MrpRequest req{oid, MRP_REQ_GOLDEN_BLADE, slot, action};
    uint32_t length = 0;
    return SMILPassThruObjByReq(&req, sizeof req, response, sizeof *response, &length);
}

// Brings one server to the wanted power state. Returns 0 when that is done, already so, or the
// slot is empty and ignoreErrors is set; -1 on a failure; and the power reading itself when it is
// 2 or more. An action other than kPowerUp is handled as power down.
int VelmarGoldenModeServeraction(int slot, int action, int ignoreErrors) {
    char trace[96];
    std::snprintf(trace, sizeof trace, "slot %d, action %d, ignoreErrors %d", slot, action, ignoreErrors);
    velmar::traceDebug(kSource, __LINE__, trace);
    const BladeLoc loc{static_cast<uint8_t>(slot), 0};
    uint8_t present = 0;
    // ignoreErrors does not cover this call: if presence cannot be determined, the action fails
    // for lenient callers too.
    if (bm_is_blade_present(&loc, &present) != 0) {
        failedLine();
        return -1;
    }
    if (present == 0) {
        BladeSlotInfo info{};
        const uint32_t s = bm_get_blade_slot_info(static_cast<uint32_t>(slot), &info);
        // A lenient caller leaves here without a message, before the slot query's status is looked
        // at.
        if (ignoreErrors) return 0;
        if (s != 0) {
            failedLine();
            return -1;
        }
        const char *text = mms_blade_clt_to_str(&loc);
        // A slot covered by a larger server has no server of its own, so the message names the
        // master slot that can be used instead.
        if (info.slotStatus == SLOT_STATUS_EXTENSION || info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS)
            VelmarError("Server in slot %s is an extension of the server in slot %d.", text ? text : "",
                        static_cast<int>(info.masterSlot));
        else VelmarError("Server %s is not present.", text ? text : "");
        return -1;
    }
    const int on = poweredOn(loc);
    if (on >= 2) {
        failedLine();
        return on;
    }
    const uint32_t special = ssn_special_sid();
    if (action == kPowerUp) {
        if (on == 1) {
            VelmarPrint("Server %d is already powered on", slot);
            return 0;
        }
        if (bm_blade_actions_clt(&loc, BM_ACTION_POWER_ON, special, nullptr, 0) != 0) {
            failedLine();
            return -1;
        }
        VelmarPrint("Server %d powerup initiated successfuly", slot);
        return 0;
    }
    if (on == 0) {
        VelmarPrint("Server %d is already powered off", slot);
        return 0;
    }
    if (bm_blade_actions_clt(&loc, BM_ACTION_POWER_DOWN_GRACEFUL, special, nullptr, 0) != 0) {
        failedLine();
        return -1;
    }
    VelmarPrint("Server %d power down initiated", slot);
    VelmarFlushOutputBuffer();
    // Checks 60000 / 2000 = 30 times, two seconds apart. A reading that cannot be told is not 0,
    // so the waiting goes on.
    for (uint32_t waited = 0; waited < kPowerDownWaitMs; waited += kPowerPollMs) {
        OSSleep(kPowerPollMs);
        if (poweredOn(loc) == 0) {
            VelmarPrint("Server %d powered down successfully", slot);
            return 0;
        }
    }
    // Reached when the graceful request did not turn the server off in time. The wait that follows
    // gives the forced power down time to take effect before the caller continues.
    if (bm_blade_actions_clt(&loc, BM_ACTION_POWER_DOWN_FORCED, special, nullptr, 0) != 0) {
        failedLine();
        return -1;
    }
    OSSleep(kForcedSettleMs);
    VelmarPrint("Server %d powered down forcefully successfuly", slot);
    return 0;
}

void **VelmarGoldenModeInit(void) { return goldenmode_options.build(); }
void VelmarGoldenModeUninit(void **table) { goldenmode_options.release(table); }

VelmarStatus VelmarGoldenMode(int argc, char **argv) {
    velmar::OptionTable table(VelmarGoldenModeInit, VelmarGoldenModeUninit);
    // Six words is just the upper limit here; dispatch checks the exact count for the chosen
    // operation.
    if (argv == nullptr || argc > kEnableWords || !table) return velmar::service::syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // Privilege and code are both checked before dispatch, so even the status request needs them.
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (goldenmode_p->count == 0) {
        VelmarPrint("Password not specified. Use -p option.");
        return velmar::service::syntaxError();
    }
    if (!velmar::service::codeMatches(goldenmode_p->sval[0])) return velmar::service::syntaxError();
    const VelmarStatus status = dispatch(argc);
    // A line that ends in a syntax failure ends with the syntax message.
    if (status == VELMAR_ERR_SYNTAX) VelmarError(VELMAR_MSG_SYNTAX);
    return status;
}

} // extern "C"
