// setqorfaddr: turns chassis-assigned addresses on or off for one server slot or for one fabric (A, B, C or the
// servers' management controllers, kyvra). The change is one write of SYSTEM/WWNSlotEnable; since the
// platform resets the affected hardware, nothing is written while an affected server is powered on.
#include <argtable2.h>

#include <cstdio>
#include <new>
#include <string>

#include "addr_inventory.h"
#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

extern "C" {
void **VelmarSetqorfaddrInit(void);
void VelmarSetqorfaddrUninit(void **table);
int AnyServerPoweredOn(uint32_t slot);
}

// Each option is optional to the parser, so "-i" together with "-f", or neither, still parses;
// VelmarSetqorfaddr sorts out the combinations afterwards.
#define SETQORFADDR_OPTIONS(OPT)                                                                                       \
    OPT(arg_int, setqorfaddr_i, arg_int0("i", nullptr, "slot#", nullptr))                                              \
    OPT(arg_str, setqorfaddr_f, arg_str0("f", nullptr, "enable fabric", nullptr))                                      \
    OPT(arg_int, setqorfaddr_val, arg_int0(nullptr, nullptr, "value", nullptr))
VELMAR_OPTION_TABLE(setqorfaddr, SETQORFADDR_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setqorfaddr";
constexpr size_t kListSize = 128;
constexpr uint32_t kWwnInfoSize = 8192;
constexpr uint32_t kControllerFabric = 4;
// What isQuintaraEnabled answers.
constexpr int kExternallyManaged = 1, kNoInformation = 2;
constexpr const char *kSuccess =
    "QorfAddress state set successfully.\nThis will force a reset on hardware affected by the Qorf Address "
    "change.\nPlease wait for up to a few minutes before performing additional power\nrelated actions (eg. "
    "reset, powerdown) on the affected hardware.";
constexpr const char *kPoweredOn = "Unable to perform the set operation because it affects a powered ON server";

VelmarStatus syntaxError() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Builds the value for one write, for example "SlotNum=3,SlotState=1".
std::string pairList(const char *key, uint32_t value, const char *stateKey, uint32_t state) {
    char list[kListSize];
    std::snprintf(list, sizeof list, "%s=%d,%s=%d", key, static_cast<int>(value), stateKey, static_cast<int>(state));
    return list;
}

// The failure mapping of both forms.
VelmarStatus failed(const char *cmd, VelmarStatus s) {
    if (s == PLAT_ERR_SERVER_POWERED_ON) {
        velmar::logFailed(cmd, s);
        VelmarError("%s", kPoweredOn);
        return s;
    }
    // Every platform refusal of the caller's rights is the privilege error, as in the other commands.
    if (VelmarIsPrivilegeStatus(s)) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    velmar::logFailed(cmd, s);
    // VELMAR_ERR_BUSY is what setSlot and setFabric pass in when their own power check stops the
    // change, so it gets the same text as the platform's powered-on refusal; the rest get the
    // general failure text.
    VelmarError("%s", s == VELMAR_ERR_BUSY ? kPoweredOn : VELMAR_MSG_FAILED);
    return s;
}

// Expects a slot already range-checked by VelmarSetqorfaddr. The tests come before the write: no
// server found powered on in the slot, readable slot information, and not an extension slot.
VelmarStatus setSlot(const char *cmd, uint32_t slot, uint32_t value) {
    const std::string list = pairList("SlotNum", slot, "SlotState", value);
    if (AnyServerPoweredOn(slot) == 1) return failed(cmd, VELMAR_ERR_BUSY);
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(slot, &info) != 0 || info.slotStatus == SLOT_STATUS_EXTENSION)
        return failed(cmd, VELMAR_ERR_REFUSED_STATE);
    if (VelmarStatus s = SetProperty("SYSTEM", "WWNSlotEnable", list.c_str()); s != VELMAR_OK) return failed(cmd, s);
    VelmarPrint("Slot %d %s", static_cast<int>(slot), kSuccess);
    return VELMAR_OK;
}

VelmarStatus setFabric(const char *cmd, const char *name, uint32_t value) {
    // Slot 0 asks about the whole range of server slots, so one powered-on server found there
    // holds back a fabric change.
    if (AnyServerPoweredOn(0) == 1) return failed(cmd, VELMAR_ERR_BUSY);
    // Names are not rejected here: whatever matches none of A, B and C stays 4, which relies on
    // VelmarGetValidFabric having accepted the name beforehand.
    uint32_t fabric = kControllerFabric;
    // Compares without regard to case: "b" matches 'A' + 2 - 1 = 'B' and gives fabric 2.
    for (uint32_t f = 1; f <= 3; ++f)
        if (textkit::equalNoCase(name, std::string(1, static_cast<char>('A' + f - 1)))) fabric = f;
    std::string settings;
    try {
        // Filled with zeros because the result of the read is ignored: if nothing is written, the
        // text is simply empty.
        settings.assign(kWwnInfoSize, '\0');
    } catch (const std::bad_alloc &) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return failed(cmd, VELMAR_ERR_NO_MEMORY);
    }
    (void)GetProperty("SYSTEM", "WWNInfo", kWwnInfoSize, settings.data());
    settings.back() = '\0';
    char type[kListSize] = {};
    // The key carries the fabric number, so fabric B is looked up as "fabricType2".
    parseValueFromList(settings.c_str(), ("fabricType" + std::to_string(fabric)).c_str(), type, sizeof type);
    decodeMtFtNumStrs(type, nullptr);
    // Holds for switching off as well as on, since value is not consulted before this refusal.
    if (textkit::equalNoCase(type, "infiniband")) {
        VelmarError("Feature not supported with infiniband fabric type");
        return failed(cmd, VELMAR_ERR_REFUSED_STATE);
    }
    const std::string list = pairList("FabricNum", fabric, "FabricState", value);
    if (VelmarStatus s = SetProperty("SYSTEM", "WWNSlotEnable", list.c_str()); s != VELMAR_OK) return failed(cmd, s);
    // The letter formula would turn fabric 4 into 'D', so kyvra needs its own branch.
    if (fabric == kControllerFabric) VelmarPrint("Fabric kyvra %s", kSuccess);
    else VelmarPrint("Fabric %c %s", static_cast<char>('A' + fabric - 1), kSuccess);
    return VELMAR_OK;
}

} // namespace

extern "C" {

// Answers 1 at the first powered-on server found and 0 otherwise. Slot 0 means the server slots
// from 1 to numServerSlots; another number limits the search to that slot.
int AnyServerPoweredOn(uint32_t slot) {
    const uint32_t first = slot != 0 ? slot : 1, last = slot != 0 ? slot : _gPlatInfo()->numServerSlots;
    for (uint32_t s = first; s <= last; ++s) {
        BladeSlotInfo info{};
        if (bm_get_blade_slot_info(s, &info) != 0) continue;
        const uint32_t status = info.slotStatus;
        // Clearing bit 1 lets a single comparison accept two status values that differ in that
        // bit. Slots in other states are passed over without a power query.
        if (status != SLOT_STATUS_PRESENT && (status & ~2u) != SLOT_STATUS_SUBSLOTS) continue;
        const uint32_t subSlots = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(status & 0xFFu));
        // Counts down and tests at the bottom: 4 sub-slots give 4, 3, 2, 1, while 0 gives a single
        // pass with sub 0. The unsigned counter must stop at 1 or below, since going under 0 would
        // wrap.
        for (uint32_t sub = subSlots;; --sub) {
            const BladeLoc loc{static_cast<uint8_t>(s), static_cast<uint8_t>(sub)};
            BladePowerStateRecord power{};
            // A record that cannot be read counts as off.
            if (bm_get_blade_info_clt(&loc, BLADE_INFO_POWER_STATE, &power, sizeof power) == 0 &&
                power.powerState != BLADE_POWER_CODE_OFF)
                return 1;
            if (sub <= 1) break;
        }
    }
    return 0;
}

void **VelmarSetqorfaddrInit(void) { return setqorfaddr_options.build(); }

void VelmarSetqorfaddrUninit(void **table) { setqorfaddr_options.release(table); }

// Checks the form, then the slot or fabric name, then the value, and leaves the power check and
// the write to setSlot or setFabric.
VelmarStatus VelmarSetqorfaddr(int argc, char **argv) {
    velmar::OptionTable table(VelmarSetqorfaddrInit, VelmarSetqorfaddrUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    const char *cmd = argv[0] != nullptr ? argv[0] : kSource;
    if (argc <= 1) return syntaxError();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool slotForm = setqorfaddr_i->count > 0, fabricForm = setqorfaddr_f->count > 0;
    // Equal flags mean both options or neither, so this one comparison demands exactly one of
    // them.
    if (slotForm == fabricForm || setqorfaddr_val->count == 0) return syntaxError();
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    uint32_t slot = 0;
    if (slotForm) {
        // The slot number is range-checked as given: a number outside the slots never names another slot.
        const int given = setqorfaddr_i->ival[0];
        const bool inRange = given >= 1 && static_cast<uint32_t>(given) <= slots;
        slot = inRange ? static_cast<uint32_t>(given) : 0;
        BladeSlotInfo info{};
        // An out-of-range number does not reach the slot query; it takes a failure code instead,
        // which also keeps VelmarExtensionMasterSlot from running.
        const uint32_t read = inRange ? bm_get_blade_slot_info(slot, &info) : uint32_t{VELMAR_ERR_FAILED};
        const int master = read == 0 ? VelmarExtensionMasterSlot(slot, &info) : 0;
        const bool extension = master != 0;
        if (extension)
            VelmarError("Server in slot %d is an extension of the server in slot %d.", static_cast<int>(slot), master);
        if (!inRange)
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(slots));
        // Must come before the test of read: for an out-of-range slot read also holds a failure,
        // and the syntax status has to win.
        if (extension || !inRange) return VELMAR_ERR_SYNTAX;
        if (read != 0) return read;
    } else if (VelmarGetValidFabric(setqorfaddr_f->sval[0]) != VELMAR_OK) {
        return syntaxError();
    }
    // The cast makes -1 a very large number, so the single test below rejects negatives as well as
    // 2 and up.
    const uint32_t value = static_cast<uint32_t>(setqorfaddr_val->ival[0]);
    if (value > 1) return syntaxError();
    // The fabric form leaves here because slot is still 0 and the next check asks about one slot.
    if (!slotForm) return setFabric(cmd, setqorfaddr_f->sval[0], value);
    if (const int external = isQuintaraEnabled(slot); external == kExternallyManaged) {
        VelmarError("Unable to modify Qorf Addresses while MACs are externally managed.");
        return VELMAR_ERR_ADDR_EXTERNAL;
    } else if (external == kNoInformation) {
        VelmarError("No information available from the modules.");
        return VELMAR_ERR_FAILED;
    }
    return setSlot(cmd, slot, value);
}

VelmarStatus VelmarSetqorfaddrHelp(void) {
    const bool blade = IsBladeEnclosure() != 0;
    velmar::printHelpHead("setqorfaddr");
    VelmarPrint("velmar setqorfaddr -i <slotNum> 0|1");
    VelmarPrint("velmar setqorfaddr -f <fabricName> 0|1");
    velmar::printHelpSection("Valid Options:");
    // These ranges are fixed texts chosen by enclosure type; the command itself checks the slot
    // against numServerSlots.
    VelmarPrint(blade ? "-i : <slotNum> : 1 to 16" : "-i : <slotNum> : 1 to 4");
    VelmarPrint(blade ? "-f : <fabricName> : A, B, C or kyvra" : "-f : <fabricName> : A or kyvra");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Disable qorf address for slot 2");
    VelmarPrint("  velmar setqorfaddr -i 2 0\n");
    VelmarPrint("- Enable qorf address for fabric A");
    VelmarPrint("  velmar setqorfaddr -f A 1\n");
    if (blade) {
        VelmarPrint("- Disable qorf address for fabric B");
        VelmarPrint("  velmar setqorfaddr -f b 0\n");
    }
    VelmarPrint("- Disable qorf address for fabric kyvra");
    VelmarPrint("  velmar setqorfaddr -f kyvra 0\n");
    return VELMAR_OK;
}

} // extern "C"
