// getpciecfg: the PCIe slots of the chassis and the virtual adapters of its shared storage adapters: their
// FQDDs, their server assignments (pending ones with what they wait for), an adapter's properties and the
// ride-through settings of the PCIe subsystem.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "pcie_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

extern "C" {
// Fills g_root, which the views below read for adapter counts, slot ids and feature flags, so it
// has to run before any of them.
VelmarStatus VelmarGetPCIeRootData(void);
// The text buffer must hold at least kStatusSize (128) bytes, because the copy is bounded by that
// constant and not by a size from the caller.
VelmarStatus DecodePcieAssignState(uint32_t flags, char *text);
// The text buffer must hold at least kPresenceSize (32) bytes; the function takes no size of its
// own.
VelmarStatus GetServerPresenceString(int serverIndex, char *text);
}

namespace {

constexpr const char *kSource = "getpciecfg";
// The two slot sizes are the lengths handed to the name service for the server slot text: 12 in
// the table, 8 in the property view. "Shared" with its terminator takes 7 bytes, so it fits both.
constexpr size_t kStatusSize = 128, kNameSize = 65, kTableSlotSize = 12, kPropertySlotSize = 8, kPresenceSize = 32;
constexpr uint32_t kProductNameSize = 1024;
// Bits 16 to 23 of an object id carry the virtual adapter number; adapterId replaces just these
// bits of a slot's id.
constexpr uint32_t kAdapterBits = 0xFF0000u;
// The largest adapter number those eight bits can carry.
constexpr int16_t kAdapterMax = 0xFF;

// The root record of this command run (the help reads it again).
PcieRootRecord g_root;

// Meaningful once the root has been read. After a failed read g_root is all zeros, so this answers
// false and the adapter parts are left out.
bool hasAdapters() { return (g_root.adapterFlags & PCIE_ROOT_HAS_ADAPTERS) != 0; }

// Texts of an object the service filled, terminated whatever it left.
void terminate(PcieObject &o) {
    // Only the slot texts are closed here. Code that reads an object as a virtual adapter closes
    // o.adapter.fqdd itself before printing it.
    o.slot.fqdd[sizeof o.slot.fqdd - 1] = '\0';
    o.slot.fabric[sizeof o.slot.fabric - 1] = '\0';
    o.slot.adapterName[sizeof o.slot.adapterName - 1] = '\0';
}

// Reads object number PCIE_OBJ_ROOT + n, or the object of an id; the service's result.
uint32_t readObject(uint32_t id, PcieObject &o) {
    // Cleared first, so that a read which writes nothing leaves empty texts and zero flags instead
    // of the previous slot's data; callers reuse one object through their loops.
    std::memset(&o, 0, sizeof o);
    // The service gets the address of the local copy of the id, so the caller's value cannot
    // change.
    const uint32_t r = PcieGetObjectByOID(&id, &o);
    terminate(o);
    return r;
}

// Slots are numbered from 1, and object PCIE_OBJ_ROOT + n belongs to slot n. The lookup result is
// dropped: if the service writes no id, 0 is returned and the following readObject has to report
// the problem.
uint32_t slotObjectId(uint32_t n) {
    uint32_t id = 0;
    (void)PcieGetOIDFromRoot(PCIE_OBJ_ROOT + n, 0, &id);
    return id;
}

// Builds the id of virtual adapter v from the id of its slot. The slot counts from 1, so 0 would
// index before the array. A slot id of 0x12000034 with v = 3 gives 0x12030034.
uint32_t adapterId(uint32_t slot, uint32_t v) {
    return (g_root.slotId[slot - 1] & ~kAdapterBits) | ((v << 16) & kAdapterBits);
}

// Prints the message and hands back the matching status, so that the dispatcher can end with a
// single return.
VelmarStatus syntax() {
    VelmarPrint(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

bool adapterPresent(const PcieSlotObject &s) { return (s.flags & PCIE_SLOT_ADAPTER_PRESENT) != 0; }
bool sharedAdapter(const PcieSlotObject &s) {
    // Both bits are required: a slot flagged as shared but without an adapter is not treated as
    // shared and goes on to the assignment test in serverColumns.
    return (s.flags & (PCIE_SLOT_ADAPTER_PRESENT | PCIE_SLOT_SHARED)) == (PCIE_SLOT_ADAPTER_PRESENT | PCIE_SLOT_SHARED);
}
// Presence is tested first, so an empty slot reads "N/A" whatever its power bit says.
const char *powerText(const PcieSlotObject &s) {
    return !adapterPresent(s) ? "N/A" : (s.flags & PCIE_SLOT_POWERED_ON) != 0 ? "ON" : "OFF";
}

// The server name, server slot and presence columns of a slot.
struct ServerColumns {
    // The empty defaults count: the result of the name lookup is ignored, and a column the service
    // does not fill is then printed blank.
    char name[kNameSize] = "";
    char slot[kTableSlotSize] = "";
    char presence[kPresenceSize] = "";
};

// Fills the three columns for both the table and the property view. slotSize limits what the name
// service may write into c.slot, so it must not exceed kTableSlotSize, the size of that array.
void serverColumns(const PcieSlotObject &s, size_t slotSize, ServerColumns &c) {
    // Sharing is decided before assignment, so a shared adapter reads "Shared" even when its
    // assigned bit is set.
    if (sharedAdapter(s)) {
        textkit::copyBounded(c.name, sizeof c.name, "Shared");
        textkit::copyBounded(c.slot, sizeof c.slot, "Shared");
        textkit::copyBounded(c.presence, sizeof c.presence, "N/A");
    } else if ((s.assignFlags & PCIE_ASSIGNED) == 0) {
        textkit::copyBounded(c.name, sizeof c.name, "Unmapped");
        textkit::copyBounded(c.slot, sizeof c.slot, "N/A");
        textkit::copyBounded(c.presence, sizeof c.presence, "N/A");
    } else {
        (void)GetServerNameFromBLIndex(VelmarGetSidValue(), static_cast<uint16_t>(s.serverIndex), c.name, kNameSize,
                                       c.slot, static_cast<uint32_t>(slotSize));
        // Clears the column itself before looking up the slot, so a failed lookup leaves it blank.
        GetServerPresenceString(s.serverIndex, c.presence);
    }
}

// Prints one line per slot, then one per virtual adapter if the root reports adapters. The first
// slot that cannot be read ends the command, with the lines before it already printed.
VelmarStatus fqddList() {
    VelmarPrint("<PCIe Slot#> \t\t <FQDD>");
    PcieObject o;
    for (uint32_t n = 1; n <= PCIE_SLOT_COUNT; ++n) {
        // A successful slot read answers PCIE_OID_SLOT_READ, not zero as the root read does; a
        // test against zero would not do here.
        if (readObject(slotObjectId(n), o) != PCIE_OID_SLOT_READ) {
            VelmarPrint("Error getting slot data");
            return VELMAR_ERR_FAILED;
        }
        char number[16];
        // An extension belongs to the slot just before it, so slot 6 is shown as "Extension of(5)"
        // in place of an FQDD.
        if (o.slot.cardModuleType == PCIE_CARD_EXTENSION) {
            std::snprintf(number, sizeof number, "%u", n);
            VelmarPrint("PCIe slot-%s \t\t Extension of(%d)", number, static_cast<int>(n) - 1);
        } else {
            std::snprintf(number, sizeof number, "%u \t", n);
            VelmarPrint("PCIe slot-%s \t %s", number, o.slot.fqdd);
        }
    }
    if (!hasAdapters()) return VELMAR_OK;
    VelmarPrint("\n<PCIe Slot#> \t <Virtual Adapter#> \t <FQDD>");
    for (uint32_t i = 1; i <= PCIE_ROOT_SLOTS; ++i) {
        const int16_t count = PcieRootAdapterCount(&g_root, i);
        if (count == 0) continue;
        // The second bound keeps the number within its eight id bits: 256 would be masked to 0 in
        // adapterId and name a different object. It also stops the 16-bit counter long before it
        // could overflow.
        for (int16_t v = 1; v <= count && v <= kAdapterMax; ++v) {
            readObject(adapterId(i, static_cast<uint32_t>(v)), o);
            // terminate closes just the slot texts, so the adapter's FQDD needs its own terminator
            // before it is printed.
            o.adapter.fqdd[sizeof o.adapter.fqdd - 1] = '\0';
            VelmarPrint("PCIe slot %02d \t Virtual Adapter %02d \t %s", i, v, o.adapter.fqdd);
        }
        // A blank line closes the group of each slot that has adapters.
        VelmarPrint("%s", "");
    }
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

// Lists the storage adapter slots as comma-separated numbers. Bit k - 1 stands for slot k, so a
// mask of 0x5 gives "1,3" and an empty mask gives an empty text.
std::string storageSlots() {
    std::string text;
    for (uint32_t k = 1; k <= PCIE_ROOT_SLOTS; ++k) {
        if ((g_root.storageSlotMask & (1u << (k - 1))) == 0) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(k);
    }
    return text;
}

// Prints one row per PCIe slot, then one per virtual adapter. Read failures do not end it, unlike
// in fqddList.
VelmarStatus assignmentTable() {
    // Width and precision are passed as the same number, which both pads and cuts the column: a
    // name longer than 34 characters cannot push the later columns to the right.
    VelmarPrint("%-18s %-*.*s %-10s %-*.*s %-14s %-20s", "<PCIe Slot#>", 34, 34, "<Name>", "<Power State>", 18, 18,
                "<Server Slot Name>", "<Server Slot#>", "<Server Presence>");
    const bool sled = IsSledChassis() != 0;
    PcieObject o;
    for (uint32_t n = 1; n <= PCIE_SLOT_COUNT; ++n) {
        // The table shows what the service left in the object.
        readObject(slotObjectId(n), o);
        const PcieSlotObject &s = o.slot;
        const std::string slot = "PCIe slot-" + std::to_string(s.slotNumber);
        std::string name = adapterPresent(s) ? s.adapterName : "Not Present";
        // On a sled chassis the extension text replaces both the adapter name and "Not Present";
        // slot 4 becomes "Extension of (3)". On other chassis the name stays.
        if (sled && s.cardModuleType == PCIE_CARD_EXTENSION)
            name = "Extension of (" + std::to_string(static_cast<int>(s.slotNumber) - 1) + ")";
        ServerColumns c;
        serverColumns(s, kTableSlotSize, c);
        // The power column is 13 wide here against 10 in the heading, because the heading text
        // "<Power State>" is itself 13 characters long and overruns its field.
        VelmarPrint("%-18s %-*.*s %-13s %-*.*s %-14s %-20s", slot.c_str(), 34, 34, name.c_str(), powerText(s), 18, 18,
                    c.name, c.slot, c.presence);
    }
    if (!hasAdapters()) return VELMAR_OK;
    VelmarPrint("\n%18s %-18s %-*.*s %-14s %-20s", "<Virtual Adapter#>", "<Storage Adapters Slots>", 18, 18,
                "<Server Slot Name>", "<Server Slot#>", "<Server Presence>");
    // The same list goes into each adapter row, so it is built once before the loop.
    const std::string slots = storageSlots();
    for (uint32_t v = 1; v <= PCIE_ROOT_ADAPTERS; ++v) {
        // The array counts from 0 and adapters from 1. A server index of zero or less means that
        // the adapter is mapped to no server.
        const int16_t index = g_root.adapterServer[v - 1];
        ServerColumns c;
        if (index <= 0) {
            textkit::copyBounded(c.name, sizeof c.name, "Unmapped");
            textkit::copyBounded(c.slot, sizeof c.slot, "N/A");
            textkit::copyBounded(c.presence, sizeof c.presence, "N/A");
        } else {
            // The index is written first as a fallback: if the name service leaves the slot text
            // alone, the column still shows a number.
            std::snprintf(c.slot, sizeof c.slot, "%d", index);
            (void)GetServerNameFromBLIndex(VelmarGetSidValue(), static_cast<uint16_t>(index), c.name, kNameSize, c.slot,
                                           kTableSlotSize);
            GetServerPresenceString(index, c.presence);
        }
        VelmarPrint("        %-11d %-23s  %-*.*s       %-7s  %-20s", v, slots.c_str(), 18, 18, c.name, c.slot,
                    c.presence);
    }
    return VELMAR_OK;
}

// Prints the properties of one slot from an object that has already been read and terminated.
void slotProperties(const PcieSlotObject &s) {
    char status[kStatusSize] = "";
    DecodePcieAssignState(s.assignFlags, status);
    // Has to follow the decoding, as it overwrites the decoded state: a shared adapter has no
    // single server to be assigned to.
    if (sharedAdapter(s)) textkit::copyBounded(status, sizeof status, "Shared");
    ServerColumns c;
    serverColumns(s, kPropertySlotSize, c);
    // The first matching flag wins, so a slot with both the high and low profile bits is shown as
    // high profile.
    const char *type = (s.flags & PCIE_SLOT_HIGH_PROFILE)  ? "High Profile"
                       : (s.flags & PCIE_SLOT_LOW_PROFILE) ? "Low Profile"
                       : (s.flags & PCIE_SLOT_INTEGRATED)  ? "Integrated"
                                                           : "Unknown";
    const bool present = adapterPresent(s), extension = s.cardModuleType == PCIE_CARD_EXTENSION;
    VelmarPrint("PCIe Slot %d properties:", s.slotNumber);
    VelmarPrint(present ? "Adapter presence           Present" : "Adapter presence           Not Present");
    VelmarPrint("Assignment status          %s", status);
    if (extension) VelmarPrint("PCIe Slot                  Extension of (%d)", static_cast<int>(s.slotNumber) - 1);
    else VelmarPrint("PCIe Slot                  %d", s.slotNumber);
    VelmarPrint("Name                       %s", present ? s.adapterName : "N/A");
    VelmarPrint("Power Status               %s", powerText(s));
    // The root decides whether this chassis shows the power requirement; without the flag the line
    // is left out altogether.
    if ((g_root.propertyFlags & PCIE_ROOT_SHOWS_POWER) != 0)
        VelmarPrint("Required Adapter Power     %d W", s.requiredPower);
    VelmarPrint("Server Mapping             %s", c.name);
    VelmarPrint("Server Slot                %s", c.slot);
    VelmarPrint("Slot Type                  %s", type);
    VelmarPrint("Server Presence            %s", c.presence);
    if (present) {
        VelmarPrint("PCI Device ID              0x%04X", s.deviceId);
        VelmarPrint("PCI Vendor ID              0x%04X", s.vendorId);
    } else {
        VelmarPrint("PCI Device ID              N/A");
        VelmarPrint("PCI Vendor ID              N/A");
    }
    VelmarPrint("Fabric                     %s", s.fabric);
    // An adapter in the slot counts as proof of a card module, so "Not Present" needs both to be
    // absent. An extension slot that does not meet that test gets no such line.
    if (!present && s.cardModuleType == 0) VelmarPrint("Card Module                Not Present");
    else if (!extension) VelmarPrint("Card Module                Present");
    // The type is a number printed after an x, so 8 reads "x8"; 0 stands for no module.
    if (s.cardModuleType == 0) VelmarPrint("Card Module type           Not Present");
    else VelmarPrint("Card Module type           x%d", s.cardModuleType);
}

// Prints the properties of one virtual adapter. The defaults below are what an unassigned adapter
// shows.
void adapterProperties(const PcieVirtualAdapterObject &a) {
    char status[kStatusSize] = "";
    DecodePcieAssignState(a.assignFlags, status);
    char name[kNameSize] = "Unmapped";
    // Needed as an output buffer for the name service; this view does not print it.
    char slot[kPropertySlotSize] = "";
    char presence[kPresenceSize] = "N/A";
    if ((a.assignFlags & PCIE_ASSIGNED) != 0) {
        // Replaces the default before the lookup, so an assigned adapter whose server name cannot
        // be found shows a blank and not "Unmapped".
        textkit::copyBounded(name, sizeof name, " ");
        // The server index is in the low 16 bits: 0x00010003 gives 3.
        const auto index = static_cast<uint16_t>(a.serverIndex & 0xFFFFu);
        (void)GetServerNameFromBLIndex(VelmarGetSidValue(), index, name, kNameSize, slot, kPropertySlotSize);
        // Read as signed again, so 0xFFFF becomes -1, which the presence lookup maps to slot 0
        // like every index below 1.
        GetServerPresenceString(static_cast<int16_t>(index), presence);
    }
    VelmarPrint("Virtual Adapter %d properties", a.adapterNumber);
    VelmarPrint("Status                     %s", status);
    VelmarPrint("Server Mapping             %s", name);
    VelmarPrint("Server Presence            %s", presence);
}

// Finds an object by its FQDD. The result code tells which kind was found and so which member of
// the object may be read; a code other than these three is reported as an invalid FQDD.
VelmarStatus properties(const char *fqdd) {
    PcieObject o;
    std::memset(&o, 0, sizeof o);
    const uint32_t r = PcieGetObjectByFQDD(fqdd, &o);
    terminate(o);
    if (r == PCIE_FQDD_SLOT || r == PCIE_FQDD_SLOT_SHARED) {
        slotProperties(o.slot);
        return VELMAR_OK;
    }
    if (r == PCIE_FQDD_ADAPTER) {
        o.adapter.fqdd[sizeof o.adapter.fqdd - 1] = '\0';
        adapterProperties(o.adapter);
        return VELMAR_OK;
    }
    VelmarPrint("Invalid FQDD");
    return VELMAR_ERR_FAILED;
}

VelmarStatus rideThrough() {
    int mode = 0, timeout = 0, error = 0;
    // Failures come by two routes: the return value is printed as a data manager code, while the
    // error output is a message registry number with its own printer. The settings are used only
    // when both are zero.
    if (const int r = getRideThruParam(&mode, &timeout, &error); r != 0) {
        VelmarPrint("Data Manager Error: 0x%04X\n", static_cast<unsigned>(r));
        return VELMAR_ERR_FAILED;
    }
    if (error != 0) {
        printMsgRegError(error);
        return VELMAR_ERR_FAILED;
    }
    // Just the value 1 means enabled; any other mode is shown as disabled.
    VelmarPrint(mode == 1 ? "  Ride-through mode enabled" : "  Ride-through mode disabled");
    // A timeout of 0 means no limit, so it is spelled out instead of looking like an immediate
    // end.
    if (timeout == 0) VelmarPrint("  Ride through timeout %d (infinite) secs", 0);
    else VelmarPrint("  Ride-through timeout %d secs", timeout);
    return VELMAR_OK;
}

// Options match in either case, so "-A" works like "-a".
bool is(const char *word, std::string_view option) { return textkit::equalNoCase(word, option); }

} // namespace

extern "C" {

// Looks up the root's id and then reads the object, replacing g_root on success and failure alike,
// so values from an earlier read never survive.
VelmarStatus VelmarGetPCIeRootData(void) {
    PcieObject o;
    std::memset(&o, 0, sizeof o);
    uint32_t id = 0;
    (void)PcieGetOIDFromRoot(PCIE_OBJ_ROOT, 0, &id);
    // For the root object zero means success; slot reads use a code of their own.
    const bool read = PcieGetObjectByOID(&id, &o) == 0;
    // A failed read leaves no root: nothing of what it left is used.
    g_root = read ? o.root : PcieRootRecord{};
    if (read) return VELMAR_OK;
    VelmarError("Error getting PCIe Root data\n");
    VelmarPrint(VELMAR_MSG_FAILED);
    return VELMAR_ERR_FAILED;
}

// Finds the first table row that has the right assigned state and whose bit is set. The pending
// bits may be combined, and the order of the rows then decides which wait is named.
VelmarStatus DecodePcieAssignState(uint32_t flags, char *text) {
    struct State {
        bool assigned;
        uint32_t bit;
        const char *text;
    };
    // Rows with bit 0 match any flags of their group and must stay last in it, or the rows after
    // them could never be reached. Assigned with both blade power bits set gives "Pending blade
    // power on", as that row comes first.
    static constexpr State kStates[] = {
        {true, PCIE_PENDING_ADAPTER_INSERTION, "Pending Assignment; Pending adapter insertion"},
        {true, PCIE_PENDING_ADAPTER_POWER_OFF, "Pending Assignment; Pending adapter power off"},
        {true, PCIE_PENDING_SERVER_POWER_ON, "Pending Assignment; Pending blade power on"},
        {true, PCIE_PENDING_SERVER_POWER_OFF, "Pending Assignment; Pending blade power off/restart"},
        {true, PCIE_PENDING_CHASSIS_POWER_ON, "Pending Assignment; Pending chassis power on"},
        {true, PCIE_PENDING_ADAPTER_ON, "Pending Assignment; Pending adapter on"},
        {true, 0, "Assigned"},
        {false, PCIE_PENDING_ADAPTER_POWER_OFF, "Pending Unassignment; Pending adapter power off"},
        {false, PCIE_PENDING_SERVER_POWER_OFF, "Pending Unassignment; Pending blade power off/restart"},
        {false, 0, "Unassigned"},
    };
    if (text == nullptr) return VELMAR_OK;
    const bool assigned = (flags & PCIE_ASSIGNED) != 0;
    for (const State &s : kStates) {
        // A pending bit without a row in its group is ignored: an unassigned slot with only the
        // server power-on bit falls through to "Unassigned".
        if (s.assigned != assigned || (s.bit != 0 && (flags & s.bit) == 0)) continue;
        textkit::copyBounded(text, kStatusSize, s.text);
        return VELMAR_OK;
    }
    // Both groups end in a catch-all row, so the loop returns before this point as long as those
    // rows stay.
    return VELMAR_OK;
}

VelmarStatus GetServerPresenceString(int serverIndex, char *text) {
    if (text == nullptr) return VELMAR_OK;
    // Cleared before anything can fail: an early return or an unknown slot status leaves an empty
    // text, not old contents.
    text[0] = '\0';
    const PlatInfo *p = _gPlatInfo();
    // The test for a nonzero row length also protects the division and remainder below, which are
    // used only when rows is true.
    const bool rows = p->pcieMapMode == 2 && p->pcieSlotsPerRow != 0;
    const int perRow = static_cast<int>(p->pcieSlotsPerRow);
    // In row mode the index runs through the slots row after row. With 8 slots per row, index 11
    // is slot (11 - 1) % 8 + 1 = 3; without rows the index is the slot. Anything below 1 becomes
    // slot 0.
    const int slot = serverIndex < 1 ? 0 : rows ? (serverIndex - 1) % perRow + 1 : serverIndex;
    BladeSlotInfo info{};
    if (VelmarStatus s = bm_get_blade_slot_info(static_cast<uint32_t>(slot), &info); s != 0) return s;
    switch (info.slotStatus) {
    case SLOT_STATUS_EMPTY: textkit::copyBounded(text, kPresenceSize, "Not Present"); break;
    case SLOT_STATUS_PRESENT: textkit::copyBounded(text, kPresenceSize, "Present"); break;
    case SLOT_STATUS_EXTENSION: {
        // A record that names its own slot as the master is no extension: the slot holds no server.
        if (VelmarExtensionMasterSlot(static_cast<uint32_t>(slot), &info) == 0) {
            textkit::copyBounded(text, kPresenceSize, "Not Present");
            break;
        }
        const BladeLoc loc{static_cast<uint8_t>(serverIndex), 0};
        uint8_t master = 0;
        (void)bm_get_blade_master_slot_num(&loc, &master);
        std::snprintf(text, kPresenceSize, "Extension(%1.1d)", master);
        break;
    }
    case SLOT_STATUS_SUBSLOTS:
    case SLOT_STATUS_EXTENSION_SUBSLOTS:
        // Sub-slots can be told apart only in row mode, where the row number gives the sub-slot.
        // In other modes the text stays empty.
        if (rows) {
            // With 8 slots per row, index 11 gives slot 3 and sub-slot (11 - 1) / 8 + 1 = 2.
            const BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>((serverIndex - 1) / perRow + 1)};
            uint8_t present = 0;
            if (bm_is_blade_present(&loc, &present) == 0)
                textkit::copyBounded(text, kPresenceSize, present ? "Present" : "Not Present");
        }
        break;
    default: break;
    }
    return VELMAR_OK;
}

VelmarStatus VelmarGetpciecfg(int argc, char **argv) {
    // Checked before the arguments, so on such a chassis every form of the command, help included,
    // gets this answer.
    if (IsSledChassis() && ZHC_Cap_IsPSBPresent() == 0) {
        // Filled with zeros, so c_str() ends at the first unused byte, and an unfilled buffer
        // prints as an empty name.
        std::string name(kProductNameSize, '\0');
        const VelmarStatus s = GetCfgmgrProperty("RO_chassis_productname", name.data(), kProductNameSize);
        VelmarPrint("This command is not supported in %s", name.c_str());
        return s;
    }
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_OK;
    }
    // A failed root read stops the command: no view is built from what the read left.
    if (VelmarStatus s = VelmarGetPCIeRootData(); s != VELMAR_OK) {
        VelmarPrint(VELMAR_MSG_FAILED);
        return s;
    }
    // The argument count includes the command name, so 1 means that no option was given.
    if (argc == 1) return fqddList();
    // A lone word that matches none of these, including "-c" without its FQDD, drops through to
    // the syntax message.
    if (argc == 2) {
        if (is(argv[1], "help")) return VelmarGetpciecfgHelp();
        if (is(argv[1], "-a")) return assignmentTable();
        if (is(argv[1], "-r")) return rideThrough();
    }
    if (argc == 3 && is(argv[1], "-c")) return properties(argv[2]);
    return syntax();
}

// Can be called without the command having run, so it reads the root itself. The result is
// ignored: after a failure the root is empty and the shorter help without virtual adapters is
// printed.
VelmarStatus VelmarGetpciecfgHelp(void) {
    (void)VelmarGetPCIeRootData();
    const bool adapters = hasAdapters();
    VelmarPrint("%s", "");
    VelmarPrint("%s", adapters ? "getpciecfg -- Display the assignment of PCIe slots/adapters and Virtual Adapters"
                               : "getpciecfg -- Display the assignment of PCIe slots.");
    VelmarPrint("NOTE: Lengthy PCIe Card Name and Server Slot Name is truncated when displaying assignment for all the "
                "PCIE slots.\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getpciecfg [-c <FQDD>]");
    VelmarPrint("velmar getpciecfg -a");
    velmar::printHelpSection("Valid Options:");
    if (adapters) {
        VelmarPrint("-a                 : Option to display the assignment of PCIe slots and \n"
                    "                     Virtual Adapters");
        VelmarPrint("-c                 : Option to select a particular PCIe adapter or \n"
                    "                     Virtual Adapter");
        VelmarPrint("FQDD               : FQDD Key of selected PCIe slot or Virtual Adapter");
        VelmarPrint("-r                 : Option to display the ride-through configuration \n"
                    "                     settings");
    } else {
        VelmarPrint("-a                 : Option to display the assignment of PCIe slots");
        VelmarPrint("-c                 : Option to select a particular PCIe slot");
        VelmarPrint("FQDD               : FQDD Key of selected PCIe slot");
    }
    velmar::printHelpSection("Usage Examples:");
    if (adapters) {
        VelmarPrint("- Display FQDDs of all the PCIe slots and PCIe Virtual Adapters");
        VelmarPrint("  velmar getpciecfg");
        VelmarPrint("- Display the assignment of PCIe slots/adapters and Vitual Adapters");
        VelmarPrint("  velmar getpciecfg -a");
        // The example names an integrated RAID adapter, so it is shown only where the chassis has
        // internal shared storage.
        if (ZHC_Cap_IsInternalSharedStorage() != 0) {
            VelmarPrint("- Display the properties of a specified Virtual Adapter selected by FQDD key");
            VelmarPrint("  velmar getpciecfg -c RAID.ChassisIntegrated.2-1-4");
        }
    } else {
        VelmarPrint("- Display FQDDs of all the PCIe slots");
        VelmarPrint("  velmar getpciecfg");
        VelmarPrint("- Display the assignment of PCIe slots");
        VelmarPrint("  velmar getpciecfg -a");
    }
    VelmarPrint("- Display the properties of a specified PCIe slot selected by FQDD key");
    // The ride-through example is left out on a sled chassis, and the slot example then carries
    // the closing blank line itself.
    if (IsSledChassis()) {
        VelmarPrint("  velmar getpciecfg -c pcie.chassisslot.1 \n");
    } else {
        VelmarPrint("  velmar getpciecfg -c pcie.chassisslot.1");
        VelmarPrint("- Display ride-through properties ");
        VelmarPrint("  velmar getpciecfg -r");
    }
    return VELMAR_OK;
}

} // extern "C"
