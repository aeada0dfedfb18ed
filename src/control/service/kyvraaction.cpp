// kyvraaction: switches the power supply of a server slot's management controller off or on (both slots of a
// double-height server).
#include <argtable2.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_service.h"

extern "C" {

// Switches a slot's power only after a chain of checks has passed. VelmarKyvraaction parses the
// options, checks privilege, index and password, then reads one property list for all slots and
// decides from the slot's entries whether a server sits there. After that it looks up the action
// word and calls kyvra_blade_power once, or twice for a server that spans two slots. mapStatus
// turns the last result into the command's status and message.
VELMAR_API extern const char *const velmarKyvraactionTable[];
// The order matters: the command takes row 0 as power down and the other row as power up. The null
// entry ends the search, so it has to stay last.
const char *const velmarKyvraactionTable[] = {"powerdown", "powerup", nullptr};

void **VelmarKyvraactionInit(void);
void VelmarKyvraactionUninit(void **table);
VELMAR_API uint32_t kyvra_blade_power(uint32_t sid, uint32_t slot, uint32_t action);

} // extern "C"

#define KYVRAACTION_OPTIONS(OPT)                                                                                       \
    OPT(arg_int, kyvraaction_i, arg_int0("i", nullptr, "index", nullptr))                                              \
    OPT(arg_str, kyvraaction_p, arg_str0("p", nullptr, "password", nullptr))                                           \
    OPT(arg_str, kyvraaction_action, arg_str1(nullptr, nullptr, "action", nullptr))
VELMAR_OPTION_TABLE(kyvraaction, KYVRAACTION_OPTIONS, 20)

namespace {

constexpr const char *kSource = "kyvraaction";
constexpr uint32_t kActionUp = 1, kActionDown = 2;
constexpr uint32_t kSlotPrivilege = 2;
constexpr uint32_t kListSize = 65536;
constexpr uint32_t kSecondSlotStride = 8;

// Looks up a per-slot entry whose key is the name with the slot number appended, so "bladePresent"
// and slot 3 read "bladePresent3". A failed lookup gives an empty string.
std::string serverKey(const char *list, const char *key, uint32_t slot) {
    std::string out;
    char value[64] = "";
    if (parseValueFromList(list, (key + std::to_string(slot)).c_str(), value, sizeof value) == 0) out = value;
    return out;
}

// Sorts a platform status into the command's result: a privilege status gets its own message, a
// syntax status passes through without one, and other failures are traced, logged and returned
// unchanged. The index serves the trace alone; it is the action's row, or -1 when the property
// list could not be read.
VelmarStatus mapStatus(uint32_t status, int index, const char *action) {
    if (status == 0) return VELMAR_OK;
    if (status == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (status == VELMAR_ERR_SYNTAX) return VELMAR_ERR_SYNTAX;
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Perform Action FAILED - %d->%s, STATUS = %d", kSource, __LINE__,
                    index, action, static_cast<int>(status));
    velmar::logFailed(kSource, status);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

} // namespace

extern "C" {

// Needs a slot number of at least 1, since the shift below uses slot - 1. The session's privilege
// on slots is queried first, and a refusal is returned before anything is printed or switched.
uint32_t kyvra_blade_power(uint32_t sid, uint32_t slot, uint32_t action) {
    if (uint32_t s = ssn_zhc_priv_query(sid, kSlotPrivilege); s != 0) return s;
    // The platform takes a bit mask, not a number: slot 1 is 0x0001 and slot 3 is 0x0004. Slot 16
    // sets the sign bit of the 16-bit value, and the cast back to unsigned at the call restores
    // 0x8000.
    const auto mask = static_cast<int16_t>(1u << (slot - 1));
    if (action != kActionUp && action != kActionDown) {
        std::printf("Invalid option%d\n", static_cast<int>(slot));
        return static_cast<uint32_t>(-1);
    }
    const bool up = action == kActionUp;
    // The platform call wants 1 for on and 0 for off, while the action codes are 1 for up and 2
    // for down, so the code cannot be passed straight through.
    const uint32_t s = ZHCTurnBladePSOnOff(static_cast<uint16_t>(mask), up ? 1 : 0);
    std::printf(up ? (s == 0 ? "IMC Power on succeeded for Blade%d\n" : "IMC Power on failed for Blade%d\n")
                   : (s == 0 ? "IMC Power off succeeded for Blade%d\n" : "IMC Power off failed for Blade%d\n"),
                static_cast<int>(slot));
    // printf output is buffered; flushing writes this slot's result out before the caller goes on
    // to a second slot or an error message.
    std::fflush(stdout);
    return s;
}

void **VelmarKyvraactionInit(void) { return kyvraaction_options.build(); }
void VelmarKyvraactionUninit(void **table) { kyvraaction_options.release(table); }

VelmarStatus VelmarKyvraaction(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    velmar::OptionTable table(VelmarKyvraactionInit, VelmarKyvraactionUninit);
    // The count includes the command name, so at least two further words are needed to get past
    // this test.
    if (argc <= 2) {
        VelmarError("A server action command must be specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (kyvraaction_i->count == 0) return velmar::service::syntaxError();
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    const int index = kyvraaction_i->ival[0];
    // The lower bound is tested on the signed value first, so a negative index is refused before
    // the cast to unsigned could turn it into a huge number.
    if (index < 1 || static_cast<uint32_t>(index) > slots) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(slots));
        return VELMAR_ERR_SYNTAX;
    }
    const auto slot = static_cast<uint32_t>(index);
    if (kyvraaction_p->count == 0 || !velmar::service::codeMatches(kyvraaction_p->sval[0]))
        return velmar::service::syntaxError();

    std::string list(kListSize, '\0');
    if (VelmarStatus s = GetProperty("SERVER", "BladeInfo", kListSize, list.data()); s != VELMAR_OK)
        return mapStatus(s, -1, kyvraaction_action->sval[0]);
    // The entry is compared as text: "0" is an empty slot, "3" the extension of a server in
    // another slot, "1" a server. A failed lookup matches none of them and ends in the general
    // failure.
    const std::string present = serverKey(list.c_str(), "bladePresent", slot);
    if (present == "0") {
        VelmarError("Server not present in slot-%d", index);
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    if (present == "3") {
        // The lookup only serves the message, which names the slot that owns the server; the
        // command is refused either way.
        int master = 0;
        if (BladeGetMasterSlot(slot, &master) != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
        VelmarError("Server in slot %d is an extension of the server in slot %d.", index, master);
        return PLAT_ERR_EXTENSION_SLOT;
    }
    if (present != "1") {
        // Neither a server nor an extension slot: there is no server controller to switch.
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    uint32_t width = 1;
    textkit::parseDecimal<uint32_t>(serverKey(list.c_str(), "bladeWidth", slot), 0, UINT32_MAX, width);

    const char *action = kyvraaction_action->sval[0];
    // Stops at the matching row or at the null entry; StrEqual returns 0 for words that differ.
    // "powerup" stops at row 1 and gives code 1. The search runs after the presence checks, so a
    // wrong word for an empty slot reports the empty slot.
    int row = 0;
    while (velmarKyvraactionTable[row] != nullptr && StrEqual(velmarKyvraactionTable[row], action) == 0) ++row;
    if (velmarKyvraactionTable[row] == nullptr) return velmar::service::syntaxError();
    const uint32_t code = row == 0 ? kActionDown : kActionUp;

    const uint32_t sid = VelmarGetSidValue();
    // With 16 slots, a double-height server in slot 3 is switched through slots 3 and 11. If the
    // first call fails, the second is not made; if the second fails, the first slot stays switched
    // and the command reports the failure.
    uint32_t status = kyvra_blade_power(sid, slot, code);
    // A double-height server has its second slot 8 higher, where the chassis has that slot.
    if (status == 0 && width == 2 && slot + kSecondSlotStride <= slots)
        status = kyvra_blade_power(sid, slot + kSecondSlotStride, code);
    return mapStatus(status, row, action);
}

VelmarStatus VelmarKyvraactionHelp(void) {
    velmar::printHelpHead("kyvraaction");
    VelmarPrint("velmar kyvraaction -i n -p <password> <action>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-i : <slotNum> : where slotNum = 1 to 16:");
    VelmarPrint("<action> : Kyvra power operation to peform, valid actions are:");
    VelmarPrint("     powerdown : perform server power off");
    VelmarPrint("     powerup   : perform server power on\n");
    return VELMAR_OK;
}

} // extern "C"
