// The property lists of the storage objects: how a row is made and filtered, the renderings the fillers share,
// the dispatcher FillRaidObject and the fillers of controllers, disabled controllers, batteries, enclosure fans,
// temperature probes, power supplies, EMMs and drivers. Disks, virtual disks and enclosures: raid_disk_printers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "raid_model.h"
#include "text_kit.h"
#include "velmar_command.h"

using namespace velmar::storage;

namespace velmar::storage {

// Turns the raw records of storage objects into a linked list of name and value rows.
// FillRaidObject picks a filler by the object type in the request; the filler reads the record,
// wraps the caller's tail row in a PropertyRows and offers its properties in output order. The
// request's filter decides which of them become rows. The tail is a blank row that put fills
// before it hangs a new blank one behind it, so a complete list ends in an empty row. The first
// failed allocation stops further rows, and the filler hands back rows.status() at the end.
bool PropertyRows::wanted(const char *name) {
    if (failed_) return false;
    return request_->propFilterCount == 0 || FIND_PROP_FILTER(request_, name);
}

// Writes into the present tail first and allocates its successor afterwards, so the caller's row
// is used before any new one. calloc leaves the new row with empty texts and a null next, which is
// what ends the list. Names and values longer than their fields are cut. The rows come from
// calloc, so whoever owns the list releases the added ones with free.
void PropertyRows::put(const char *name, std::string_view value) {
    if (failed_) return;
    textkit::copyBounded(tail_->name, sizeof tail_->name, name);
    textkit::copyBounded(tail_->value, sizeof tail_->value, value);
    auto *next = static_cast<RaidProperty *>(std::calloc(1, sizeof(RaidProperty)));
    // The row just filled stays in the list as its last one. The flag makes later calls of wanted
    // and put return at once, so nothing overwrites that row.
    if (next == nullptr) {
        failed_ = true;
        return;
    }
    tail_->next = next;
    tail_ = next;
}

// Asks the filter before formatting, so an unwanted property costs no formatting. The local buffer
// is as large as the value field of a row, so put cuts nothing that vsnprintf has not already cut.
void PropertyRows::addf(const char *name, const char *format, ...) {
    if (!wanted(name)) return;
    char value[sizeof(RaidProperty::value)];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(value, sizeof value, format, ap);
    va_end(ap);
    put(name, value);
}

// RaidStatusText gets no buffer length, so the array has the size of a row's value field and must
// not be made smaller without looking at what that function writes.
std::string statusText(uint8_t status) {
    char text[sizeof(RaidProperty::value)];
    RaidStatusText(status, text);
    return text;
}

// Address 0 stands for no address. The longest result is 0x with sixteen digits and the
// terminator, 19 bytes, which fits the 24. Leading zeros are not printed: 0x00500A comes out as
// 0x500A.
std::string sasText(uint64_t address) {
    if (address == 0) return "Not applicable";
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(address));
    return text;
}

std::string sizeText(uint64_t bytes) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f GB ", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) + 0.0005);
    return text;
}

namespace {
// Controller names already looked up, as pairs of object id and name. The search is linear, which
// suits a handful of controllers.
struct ControllerNames {
    std::vector<std::pair<uint32_t, std::string>> found;
};
// Null means that no scope is open and names are not kept. It is a plain global without a lock, so
// the scopes and the lookups that use them have to stay on one thread.
ControllerNames *activeNames = nullptr;
} // namespace

// The outermost scope creates the store and marks itself as owner by pointing outer_ at itself; a
// nested scope finds the store in place and keeps outer_ null. If the allocation fails the store
// stays null, and controllerText then simply looks up each name again.
ControllerNameScope::ControllerNameScope() : outer_(nullptr) {
    if (activeNames == nullptr) {
        activeNames = new (std::nothrow) ControllerNames;
        outer_ = this;
    }
}

// A nested scope leaves the store alone, so names found inside it still serve the outer one. The
// owner has to end last, which holds for scopes that are local variables.
ControllerNameScope::~ControllerNameScope() {
    if (outer_ != this) return;
    delete activeNames;
    activeNames = nullptr;
}

// Looks in the open store first and asks GetFQDDfromOID only for an id not found there. Id 0 is
// answered without a lookup. The name is cut to 127 characters before it is stored, so a first and
// a repeated call give the same text.
std::string controllerText(uint32_t oid) {
    if (oid == 0) return "Not Applicable";
    if (activeNames != nullptr)
        for (const auto &[id, name] : activeNames->found)
            if (id == oid) return name;
    // The returned string is owned here and released with free on every way out.
    std::unique_ptr<char, decltype(&std::free)> fqdd(GetFQDDfromOID(oid), &std::free);
    // A failed lookup is not stored, so a later call for the same id tries again.
    if (!fqdd) return "Unknown";
    std::string name(std::string_view(fqdd.get()).substr(0, 127));
    if (activeNames != nullptr) activeNames->found.emplace_back(oid, name);
    return name;
}

} // namespace velmar::storage

namespace {

// The words of the object state codes; each kind shows only some of them.
constexpr velmar::CodeText kStateWords[] = {
    {SMIL_STATE_READY, batteryStateString[0]},
    {SMIL_STATE_FAILED, batteryStateString[1]},
    {SMIL_STATE_DEGRADED, batteryStateString[2]},
    {SMIL_STATE_MISSING, batteryStateString[3]},
    {SMIL_STATE_CHARGING, batteryStateString[4]},
    {SMIL_STATE_LEARNING, batteryStateString[5]},
    {SMIL_STATE_LOW_POWER, batteryStateString[6]},
    {SMIL_STATE_OVER_WARNING, "Over Warning Temperature"},
    {SMIL_STATE_UNDER_WARNING, "Under Warning Temperature"},
};
// The codes each kind of object may show. All three lists share 1, 6, 7 and 9; batteries add 10,
// 11 and 12, and probes add 13 and 14. A code missing from its list prints as Unknown even where
// kStateWords has a word for it.
constexpr uint32_t kBatteryStates[] = {1, 6, 7, 9, 10, 11, 12};
constexpr uint32_t kEnclosureItemStates[] = {1, 6, 7, 9};
constexpr uint32_t kProbeStates[] = {1, 6, 7, 9, 13, 14};

// The array is taken by reference so that its length comes from the type and no count can go out
// of step. A code needs both an entry in the list and a word in kStateWords. The returned view
// points at constant text and stays valid.
template <size_t N>
std::string_view stateText(uint32_t code, const uint32_t (&shown)[N]) {
    for (uint32_t s : shown)
        if (s == code)
            if (const char *text = velmar::textOf(kStateWords, code); text != nullptr) return text;
    return "Unknown";
}

// The top bit of the slot byte marks an embedded controller, the lower seven bits hold the slot
// number: 0x05 gives " (PCI Slot 5)", 0x80 gives " (Embedded)". The final cut to 127 applies to
// name and suffix together, so a very long name loses part of its suffix.
std::string controllerName(const SmilControllerObj &c) {
    char suffix[32];
    if (c.slot & 0x80) std::snprintf(suffix, sizeof suffix, " (Embedded)");
    else std::snprintf(suffix, sizeof suffix, " (PCI Slot %d)", c.slot & 0x7F);
    return (std::string(fieldText(c.name, 127)) + suffix).substr(0, 127);
}

// Mode and state of the patrol read share one byte: the mode is in the low four bits, the state in
// bits 4 to 6. For 0x24 the mode part is 4, row 2, and patrolReadState sees 0x20, row 1. The mode
// counts only when exactly one bit is set; 0 or a mix such as 3 takes row 4.
std::string_view patrolReadMode(uint8_t word) {
    switch (word & 0x0F) {
    case 1: return row(prModeString, 0);
    case 2: return row(prModeString, 1);
    case 4: return row(prModeString, 2);
    case 8: return row(prModeString, 3);
    default: return row(prModeString, 4);
    }
}

std::string_view patrolReadState(uint8_t word) {
    switch (word & 0x70) {
    case 0x10: return row(prStateString, 0);
    case 0x20: return row(prStateString, 1);
    default: return row(prStateString, 2);
    }
}

// Lists the speeds from the highest bit down: 0x5 gives row 2, a comma and row 0. Bits above the
// lowest three are ignored, and when none of the three is set row 3 is the whole text.
std::string capableSpeeds(uint32_t bits) {
    if ((bits & 0x7) == 0) return std::string(row(capableSpeedString, 3));
    std::string out;
    for (int bit = 2; bit >= 0; --bit) {
        if ((bits & (1u << bit)) == 0) continue;
        if (!out.empty()) out += ", ";
        out += row(capableSpeedString, static_cast<size_t>(bit));
    }
    return out;
}

// The order of the tests sets the priority: a degraded pair is reported as such whatever the other
// bits say. The comparison with SMIL_HA_PAIRED demands all bits of that mask, where a plain test
// would accept some of them. Only a paired and enabled controller gets as far as the choice
// between rows 3 and 2.
std::string_view haMode(uint32_t word) {
    if (word & SMIL_HA_DEGRADED) return row(ctrlHAString, 4);
    if ((word & SMIL_HA_PAIRED) != SMIL_HA_PAIRED || (word & SMIL_HA_ENABLED) == 0) return row(ctrlHAString, 0);
    return row(ctrlHAString, (word & SMIL_HA_ACTIVE_ACTIVE) ? 3 : 2);
}

std::string_view orText(std::string_view text, std::string_view otherwise) { return text.empty() ? otherwise : text; }

void addPciSlot(PropertyRows &rows, const SmilControllerObj &c) { rows.addf("PciSlot", "%d", c.slot & 0x7F); }

// The order of the calls is the order of the rows. Status comes from the controller's own status
// byte, RollupStatus from the health in the common object header, and the two may differ.
uint32_t fillController(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto c = recordOf<SmilControllerObj>(object);
    PropertyRows rows(request, tail);
    rows.add("Status", statusText(c.status));
    rows.add("RollupStatus", statusText(c.hdr.objStatus.health));
    rows.add("Name", controllerName(c));
    addPciSlot(rows, c);
    rows.add("FirmwareVersion", fieldText(c.firmwareVersion, 33));
    rows.addf("RebuildRate", "%d %%", c.rebuildRate);
    rows.addf("BgiRate", "%d %%", c.bgiRate);
    rows.addf("CheckConsistencyRate", "%d %%", c.ccRate);
    rows.addf("ReconstructRate", "%d %%", c.reconstructRate);
    rows.addf("PatrolReadRate", "%d %%", c.patrolReadRate);
    rows.add("PatrolReadMode", patrolReadMode(c.patrolRead));
    rows.add("PatrolReadState", patrolReadState(c.patrolRead));
    rows.add("CheckConsistencyMode", tableText(ccModeString, c.ccMode, 2, "Unknown"));
    // Passes a row of its own table as the fallback, where the neighbouring properties pass
    // "Unknown".
    rows.add("LoadBalanceSetting", tableText(lbModeString, c.loadBalance, 2, row(lbModeString, 3)));
    rows.add("CopybackMode", tableText(copyBackModeString, c.copybackMode, 3, "Unknown"));
    rows.add("PreservedCache", row(presentString, (c.flags & SMIL_CTRL_PRESERVED_CACHE) ? 1 : 0));
    rows.addf("CacheMemorySize", "%d MB", static_cast<int>(c.cacheMemory));
    rows.add("PersistHotspare", tableText(enableString, c.persistentHotspare, 1, "Unknown"));
    // Without the supported bit both spindown properties take row 0, whatever their own bits hold.
    const bool spindown = (c.spindownFlags & SMIL_SPINDOWN_SUPPORTED) != 0;
    rows.add("SpindownUnconfiguredDrives",
             row(enableString, spindown && (c.spindownFlags & SMIL_SPINDOWN_UNCONFIGURED) ? 1 : 0));
    rows.add("SpindownHotspare", row(enableString, spindown && (c.spindownFlags & SMIL_SPINDOWN_HOTSPARES) ? 1 : 0));
    rows.addf("Timeintervalforspindown", "%d (Minutes)", c.spindownInterval);
    // An assigned key outranks mere capability, so a controller with both flags shows row 2.
    rows.add("SecurityStatus", row(SecurityStatus, (c.flags & SMIL_CTRL_SECURITY_KEY_ASSIGNED) ? 2
                                                   : (c.flags & SMIL_CTRL_ENCRYPTION_CAPABLE)  ? 1
                                                                                               : 0));
    rows.add("EncryptionMode", tableText(encryptString, c.encryptionMode, 3, "Unknown"));
    rows.add("EncryptionKeyIdentifier", orText(fieldText(c.encryptionKeyId, 127), "Not Applicable"));
    rows.add("SasAddress", sasText(c.sasAddress));
    rows.addf("PciDeviceId", "0x%x", c.pciDeviceId);
    rows.addf("PciSubdeviceId", "0x%x", c.pciSubdeviceId);
    rows.addf("PciVendorId", "0x%x", c.pciVendorId);
    rows.addf("PciSubvendorId", "0x%x", c.pciSubvendorId);
    rows.addf("PciBus", "0x%x", c.pciBus);
    rows.addf("PciDevice", "0x%x", c.pciDevice);
    rows.addf("PciFunction", "0x%x", c.pciFunction);
    rows.add("BusWidth", c.busWidth == 0x0B ? "8x or x8" : "Unknown");
    // Reads the same top bit of the slot byte that controllerName takes for embedded.
    rows.add("SlotLength", row(slotlengthString, (c.slot & 0x80) ? 0 : 1));
    rows.add("SlotType", c.slotType == 0xA9 ? "PCI Express x8" : "Unknown");
    rows.add("CapableSpeeds", capableSpeeds(c.capableSpeeds));
    rows.add("LearnMode", tableText(batLearnModeString, c.learnMode, 3, "Unknown"));
    rows.add("HighAvailabilityMode", haMode(c.haMode));
    rows.add("PeerController", orText(fieldText(c.peerController, 127), "N/A"));
    return rows.status();
}

// Reads the same record type as fillController but offers just the identity and status rows.
uint32_t fillDisabledController(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto c = recordOf<SmilControllerObj>(object);
    PropertyRows rows(request, tail);
    rows.add("Status", statusText(c.status));
    rows.add("RollupStatus", statusText(c.hdr.objStatus.health));
    rows.add("Name", controllerName(c));
    addPciSlot(rows, c);
    return rows.status();
}

// PredictedCapacityStatus borrows words from the state table: 1 takes row 0, 2 takes row 1 and
// everything else row 7.
uint32_t fillBattery(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto b = recordOf<SmilBatteryObj>(object);
    PropertyRows rows(request, tail);
    rows.add("Name", fieldText(b.head.name, 127));
    rows.add("Status", statusText(b.head.hdr.objStatus.health));
    rows.add("State", stateText(b.state, kBatteryStates));
    rows.add("PredictedCapacityStatus", b.predictedCapacity == 1   ? row(batteryStateString, 0)
                                        : b.predictedCapacity == 2 ? row(batteryStateString, 1)
                                                                   : row(batteryStateString, 7));
    return rows.status();
}

uint32_t fillFan(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto f = recordOf<SmilFanObj>(object);
    PropertyRows rows(request, tail);
    // The fan's status answers to either name; both are offered so that both are marked as used.
    const bool asStatus = rows.wanted("Status");
    // "Status" is asked on a line of its own because the || would skip it once the first name
    // matched. Either name yields one row, called FanOperationalStatus. put is used directly since
    // the filter has already been asked.
    if (rows.wanted("FanOperationalStatus") || asStatus)
        rows.put("FanOperationalStatus", statusText(f.head.hdr.objStatus.health));
    rows.add("State", stateText(f.state, kEnclosureItemStates));
    rows.add("Name", fieldText(f.head.name, 127));
    // Speeds 0 to 5 are indexes into fanSpeedString, larger ones are revolutions: 3 prints row 3,
    // 3200 prints "3200 RPMS".
    if (f.speed <= 5) rows.add("Speed", row(fanSpeedString, f.speed));
    else rows.addf("Speed", "%u RPMS", f.speed);
    return rows.status();
}

// Status, State and Name: how probes, power supplies and EMMs begin.
template <size_t N>
void addStatusStateName(PropertyRows &rows, const SmilItemHead &head, uint32_t state, const uint32_t (&shown)[N]) {
    rows.add("Status", statusText(head.hdr.objStatus.health));
    rows.add("State", stateText(state, shown));
    rows.add("Name", fieldText(head.name, 127));
}

uint32_t fillProbe(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto p = recordOf<SmilProbeObj>(object);
    PropertyRows rows(request, tail);
    addStatusStateName(rows, p.head, p.state, kProbeStates);
    rows.addf("ReadingDegreeCelsius", "%d C", p.reading);
    rows.addf("MinimumWarningThreshold", "%d C", p.minWarning);
    rows.addf("MaximumWarningThreshold", "%d C", p.maxWarning);
    rows.addf("MinimumFailureThreshold", "%d C", p.minFailure);
    rows.addf("MaximumFailureThreshold", "%d C", p.maxFailure);
    return rows.status();
}

uint32_t fillPsu(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto p = recordOf<SmilPsuObj>(object);
    PropertyRows rows(request, tail);
    addStatusStateName(rows, p.head, p.state, kEnclosureItemStates);
    rows.add("PartNumber", fieldText(p.partNumber, 127));
    return rows.status();
}

uint32_t fillEmm(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto e = recordOf<SmilEmmObj>(object);
    PropertyRows rows(request, tail);
    addStatusStateName(rows, e.head, e.state, kEnclosureItemStates);
    rows.add("PartNumber", fieldText(e.partNumber, 11));
    rows.add("FirmwareVersion", fieldText(e.firmwareVersion, 5));
    return rows.status();
}

uint32_t fillDriver(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    const auto d = recordOf<SmilDriverObj>(object);
    PropertyRows rows(request, tail);
    rows.add("DriverVersion", orText(fieldText(d.driverVersion, 127), "Information Not Available"));
    return rows.status();
}

} // namespace

extern "C" {

// Fills a controller without looking at the object type in the request, so the object has to be a
// controller record. A null argument gives 1 and leaves the list untouched.
uint32_t FillRaidAdapter(RaidGetRequest *request, RaidProperty *tail, const void *object) {
    if (request == nullptr || tail == nullptr || object == nullptr) return 1;
    return fillController(request, tail, object);
}

// The object pointer carries no type, so raid_obj_type has to name the record it really points at;
// a wrong type would read one layout as another. tail has to be the blank last row of the list.
// Null arguments and unlisted types give 1 without adding a row. The fillers for disks, virtual
// disks and enclosures take the object as their first argument.
uint32_t FillRaidObject(RaidGetRequest *request, RaidProperty *tail, void *object) {
    if (request == nullptr || tail == nullptr || object == nullptr) return 1;
    switch (request->raid_obj_type) {
    case SMIL_TYPE_CONTROLLER: return fillController(request, tail, object);
    case SMIL_TYPE_DISABLED_CONTROLLER: return fillDisabledController(request, tail, object);
    case SMIL_TYPE_BATTERY: return fillBattery(request, tail, object);
    case SMIL_TYPE_PDISK: return FillRaidPDisk(object, request, tail);
    case SMIL_TYPE_VDISK: return FillRaidVDisk(object, request, tail);
    case SMIL_TYPE_ENCLOSURE: return FillRaidEnclosure(object, request, tail);
    case SMIL_TYPE_FAN: return fillFan(request, tail, object);
    case SMIL_TYPE_TEMPPROBE: return fillProbe(request, tail, object);
    case SMIL_TYPE_PSU: return fillPsu(request, tail, object);
    case SMIL_TYPE_EMM: return fillEmm(request, tail, object);
    case SMIL_TYPE_DRIVER: return fillDriver(request, tail, object);
    default: return 1;
    }
}

} // extern "C"
