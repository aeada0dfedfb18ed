// getmodinfo: one line per module instance with its presence, power state, health, service tag and node id.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "panel_status.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"
#include "velmar_storage.h"

using namespace velmar::reports;

// Each OPT entry gives the argtable type, the variable the handler reads and the constructor call.
// Both constructors are of the "0" kind, meaning optional and at most once, so a repeated -m fails
// in parsing.
#define GETMODINFO_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, getmodinfo_m, arg_str0("m", nullptr, "module", ""))                                                   \
    OPT(arg_lit, getmodinfo_A, arg_lit0("A", nullptr, ""))
VELMAR_OPTION_TABLE(getmodinfo, GETMODINFO_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getmodinfo";
constexpr int kCellWidth = 16;
constexpr size_t kCellMax = 255;
constexpr size_t kLineMax = 511;
// Besides sizing the read buffers, this bounds the text that joinedList produces.
constexpr uint32_t kListSize = 65535;
constexpr uint32_t kExtraListSize = 16384;

// One bit per section. They combine freely in a report mask, but a modinfoTable row must carry a
// single bit because VelmarShowModuleInfo switches on the whole value. Zero is kept for "no such
// module".
constexpr uint32_t kModChassis = 0x1;
constexpr uint32_t kModFan = 0x2;
constexpr uint32_t kModPs = 0x4;
constexpr uint32_t kModZhc = 0x8;
constexpr uint32_t kModServer = 0x10;
constexpr uint32_t kModSwitch = 0x20;
constexpr uint32_t kModKvm = 0x40;
constexpr uint32_t kModIoCable = 0x80;
constexpr uint32_t kModFpcCable = 0x100;
constexpr uint32_t kModDvd = 0x200;
constexpr uint32_t kModMainBoard = 0x400;
constexpr uint32_t kModStorage = 0x800;
// The modules of a report without -m on every chassis; the others join where the chassis has them.
constexpr uint32_t kModAlways =
    kModChassis | kModFan | kModPs | kModZhc | kModServer | kModSwitch | kModIoCable | kModFpcCable;
// The module names of the help, after the KVM line that only a chassis with KVM management shows.
constexpr uint32_t kHelpModules = MODULE_HELP_SERVER | MODULE_HELP_SUBSLOT_SERVER | MODULE_HELP_SWITCH |
                                  MODULE_HELP_ZHC | MODULE_HELP_FAN | MODULE_HELP_PS | MODULE_HELP_CHASSIS |
                                  MODULE_HELP_DVD | MODULE_HELP_STORAGE_SLED | MODULE_HELP_MAIN_BOARD |
                                  MODULE_HELP_CABLES | MODULE_HELP_INTERNAL_STORAGE;
// Ties the combined help mask to a fixed value, so a change to one of the MODULE_HELP constants
// stops the build instead of silently altering the help text.
static_assert(kHelpModules == 0xE37F);

// Arguments come in column order: module, presence, power, health, service tag, node id. The macro
// adds a seventh entry of three nulls that ends the table.
#define MODINFO_COLUMNS(m, p, w, h, s, n)                                                                              \
    {                                                                                                                  \
        {"<module>", "", m}, {"<presence>", "", p}, {"<pwrState>", "", w}, {"<health>", "", h}, {"<svcTag>", "", s},   \
            {"<nodeId>", "", n}, {                                                                                     \
            nullptr, nullptr, nullptr                                                                                  \
        }                                                                                                              \
    }

} // namespace

extern "C" {

// A plain C structure whose pointers refer to static data. The report itself reads name and
// moduleBit; the section functions spell out their own property and key names, so editing a key in
// the tables does not change what is printed.
typedef struct ModuleInfoRow {
    const char *name;
    const char *table;
    const char *propertySet;
    uint32_t moduleBit;
    const PropertyFieldRow *columns;
} ModuleInfoRow;

// The section table and its column tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow ChassisTable[], MainBoardTable[], StorageTable[], FanTable[], PSTable[],
    ZHCTable[], SwitchTable[], ServerTable[], DVDTable[], KVMTable[], IoCableTable[], FpcCableTable[];
// A const object at namespace scope has internal linkage in C++. Declaring it extern ahead of the
// definition is what makes the symbol visible outside.
VELMAR_API extern const ModuleInfoRow modinfoTable[];

const PropertyFieldRow ChassisTable[] =
    MODINFO_COLUMNS("Chassis", "Present", "chassisPowerState", "chassisHealth", "RO_chassis_service_tag", "NULL");
const PropertyFieldRow MainBoardTable[] =
    MODINFO_COLUMNS("Main-Board", "Present", "chassisPowerState", "mainboardHealth", "N/A", "NULL");
const PropertyFieldRow StorageTable[] =
    MODINFO_COLUMNS("Storage", "bladePresent", "bladePowerStatus", "bladeHealth", "bladeSvcTag", nullptr);
// Presence and power share one key here; fanSection likewise starts the power cell from the
// presence value.
const PropertyFieldRow FanTable[] =
    MODINFO_COLUMNS("Fan", "FanPresence", "FanPresence", "FanOperationalStatus", "NULL", "NULL");
const PropertyFieldRow PSTable[] = MODINFO_COLUMNS("PS", "psuPresent", "psuState", "psuHealth", "psuSvctag", "NULL");
const PropertyFieldRow ZHCTable[] = MODINFO_COLUMNS("ZHC", "NULL", "NULL", "NULL", "NULL", "NULL");
const PropertyFieldRow SwitchTable[] =
    MODINFO_COLUMNS("Switch", "iomPresent", "iomPoweredOn", "iomHealth", "iomSvcTag", "NULL");
const PropertyFieldRow ServerTable[] =
    MODINFO_COLUMNS("Server", "bladePresent", "bladePowerStatus", "bladeHealth", "bladeSvcTag", "bladeNodeID");
const PropertyFieldRow DVDTable[] =
    MODINFO_COLUMNS("DVD", "DVD_Present", "DVD_PowerState", "DVD_Health", "DVD_ServiceTag", "NULL");
const PropertyFieldRow KVMTable[] =
    MODINFO_COLUMNS("KVM", "lkvmPresent", "lkvmPoweredOn", "lkvmHealth", "lkvmSvcTag", "NULL");
// The cables have no property keys: cableSection works from a panel status word instead.
const PropertyFieldRow IoCableTable[] = MODINFO_COLUMNS(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
const PropertyFieldRow FpcCableTable[] = MODINFO_COLUMNS(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

// Row order is print order, whatever the order of the mask bits. Main-Board has to stay ahead of
// DVD because mainBoardSection sets chassisOn, which dvdSection takes as its starting state. The
// row with the null name ends the loop in VelmarShowModuleInfo.
const ModuleInfoRow modinfoTable[] = {
    {"Chassis", "SYSTEM", "PowerMgmtInfo", kModChassis, ChassisTable},
    {"Main-Board", "SYSTEM", "SystemHealth", kModMainBoard, MainBoardTable},
    {"Storage", "SERVER", "BladeInfo", kModStorage, StorageTable},
    {"Fan", "SENSOR", "Fan", kModFan, FanTable},
    {"PowerSupply", "SENSOR", "PowerSupply", kModPs, PSTable},
    {"ZHC", "SYSTEM", "SystemHealth", kModZhc, ZHCTable},
    {"Switch", "IOM", "IOInfo", kModSwitch, SwitchTable},
    {"Server", "SERVER", "BladeInfo", kModServer, ServerTable},
    {"DVD", "DVD", "DVD_Info", kModDvd, DVDTable},
    {"KVM", "IOM", "KVMInfo", kModKvm, KVMTable},
    {"Cable-IO", "IO_CABLE", nullptr, kModIoCable, IoCableTable},
    {"Cable-CP", "FPC_CABLE", nullptr, kModFpcCable, FpcCableTable},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

} // extern "C"

namespace {

// The members follow the header's column order, which the positional initialisers of the sections
// depend on. An empty string gives a blank cell.
struct Cells {
    std::string module, presence, power, health, svcTag, nodeId;
};

// One report run: the running status of the sections, the first failed read, and the platform reads that
// several sections share (each is read once).
class ModuleReport {
public:
    // name may be null, meaning the whole report; otherwise it is borrowed and must outlive the
    // object.
    ModuleReport(const char *name) : name_(name), blade_(IsBladeEnclosure() != 0), p_(_gPlatInfo()) {}

    // The first recorded failure wins over whatever happened later. Without one, the running
    // status decides, so a lookup miss set through setRunning is overwritten by the next
    // successful step.
    VelmarStatus result() const { return failure_.status != VELMAR_OK ? failure_.status : running_; }

    void header() const {
        Cells c{"<module>", "<presence>", "<pwrState>", "<health>", "<svcTag>", "<nodeId>"};
        print(c);
    }

    // A section step whose status becomes the running status; a failure is kept as the report's first.
    VelmarStatus step(VelmarStatus s) {
        running_ = s;
        failure_.note(s);
        return s;
    }
    // A lookup outcome: sets the running status, is no platform failure.
    void setRunning(VelmarStatus s) { running_ = s; }
    // A printed failure that leaves the running status as it is.
    void printedFailure() { failure_.note(VELMAR_ERR_FAILED); }

    // Header and rows both pass through here, so the node id column appears or disappears for both
    // together; a blade enclosure has none. The line goes through "%s" because cell text comes
    // from the platform and may contain a percent sign.
    void print(const Cells &c) const {
        std::string line;
        for (const std::string *cell : {&c.module, &c.presence, &c.power, &c.health, &c.svcTag})
            appendCell(line, kCellWidth, *cell, kCellMax, kLineMax);
        if (!blade_) appendCell(line, kCellWidth, c.nodeId, kCellMax, kLineMax);
        VelmarPrint("%s", line.c_str());
    }

    // A property set read once per report.
    std::pair<VelmarStatus, const std::string *> property(const char *cls, const char *set, uint32_t size) {
        // The size is not part of the key: the first request for a set fixes how much of it is
        // read. A set used by several sections should therefore be asked for with the same size in
        // each.
        const std::string id = std::string(cls) + "/" + set;
        auto it = cache_.find(id);
        if (it == cache_.end()) {
            textkit::ReadBuffer buf(size);
            // A failed read is cached as well, with empty text, so later sections get the same
            // status without another call.
            const VelmarStatus s = GetProperty(cls, set, buf.size(), buf.data());
            it = cache_.emplace(id, std::make_pair(s, std::string(s == VELMAR_OK ? buf.text() : ""))).first;
        }
        // The pointer refers to the string inside the map. Elements of std::map do not move on
        // insertion, so it stays valid for the life of the report, even after further property
        // calls.
        return {it->second.first, &it->second.second};
    }

    // Reads a list and, when that succeeds, a second one appended; the running status takes each result.
    bool joinedList(const char *cls1, const char *set1, const char *cls2, const char *set2, std::string &out) {
        // A failure of the first list leaves out untouched; a failure of the second leaves the
        // first list in it, and the caller has to go by the false result.
        auto [s1, l1] = property(cls1, set1, kListSize);
        if (step(s1) != VELMAR_OK) return false;
        out = *l1;
        auto [s2, l2] = property(cls2, set2, kExtraListSize);
        if (step(s2) != VELMAR_OK) return false;
        if (!l2->empty()) {
            // The comma keeps the last item of one list from running into the first of the other.
            // If the first list is empty, no leading comma is written.
            if (!out.empty()) out += ',';
            out += *l2;
        }
        if (out.size() > kListSize) out.resize(kListSize);
        return true;
    }

    // The slot record of a slot, read once per report.
    VelmarStatus slotInfo(uint32_t slot, BladeSlotInfo &info) {
        // The status is kept along with the record, so the storage and server sections see the
        // same answer for a slot. info is overwritten even on failure, and callers must test the
        // status first.
        auto it = slots_.find(slot);
        if (it == slots_.end()) {
            BladeSlotInfo rec{};
            const VelmarStatus s = bm_get_blade_slot_info(slot, &rec);
            it = slots_.emplace(slot, std::make_pair(s, rec)).first;
        }
        info = it->second.second;
        return it->second.first;
    }

    std::pair<VelmarStatus, std::string> serviceTag() {
        // A separate flag is needed because an empty tag is also the outcome of a failed read;
        // testing the text would repeat the call for each section that shows the tag.
        if (!tagRead_) {
            char buf[256] = "";
            tagStatus_ = GetCfgmgrProperty("RO_chassis_service_tag", buf, sizeof buf);
            tag_ = tagStatus_ == VELMAR_OK ? buf : "";
            tagRead_ = true;
        }
        return {tagStatus_, tag_};
    }

    const char *name() const { return name_; }
    // The comparison covers the full instance name without regard to case: "fan-3" selects Fan-3
    // and not Fan-30. With no name, each instance is wanted.
    bool wanted(const std::string &instance) const { return name_ == nullptr || textkit::equalNoCase(instance, name_); }
    bool blade() const { return blade_; }
    const PlatInfo *plat() const { return p_; }

    // Set by mainBoardSection when the raw power state is "6".
    bool chassisOn = false;
    std::string storageHealth;
    // Set when a storage name cannot be resolved; the loop in VelmarShowModuleInfo then runs no
    // further section.
    bool abort = false;

private:
    const char *name_;
    bool blade_;
    const PlatInfo *p_;
    // Starts as a failure, so a run in which no section reports a status does not come back as a
    // success.
    VelmarStatus running_ = VELMAR_ERR_FAILED;
    FirstFailure failure_;
    std::map<std::string, std::pair<VelmarStatus, std::string>> cache_;
    std::map<uint32_t, std::pair<VelmarStatus, BladeSlotInfo>> slots_;
    bool tagRead_ = false;
    VelmarStatus tagStatus_ = VELMAR_OK;
    std::string tag_;
};

// Callers that must tell a missing key from an empty value pass found; the others treat both
// alike.
std::string value(const PropList &list, const std::string &key, bool *found = nullptr) {
    std::string v;
    const bool f = list.lookup(key, v, kCellMax + 1);
    if (found) *found = f;
    return v;
}

// "4" gives "Powering ON". A code outside 0 to 6 is shown as it came, and an empty value stays
// empty, which leaves the cell blank.
std::string powerStateText(const std::string &v) {
    if (v == "0") return "Unknown";
    if (v == "1" || v == "2") return "OFF";
    if (v == "3" || v == "4" || v == "5") return "Powering ON";
    if (v == "6") return "ON";
    return v;
}

std::string orNA(const std::string &v) { return v.empty() ? "N/A" : v; }

// ------------------------------------------------------------------------------------------- sections
void chassisSection(ModuleReport &r) {
    Cells c{"Chassis", "Present", "", "", "", "N/A"};
    std::string list;
    if (r.joinedList("SYSTEM", "PowerMgmtInfo", "SYSTEM", "SystemHealth", list)) {
        if (list.empty()) {
            VelmarPrint("No information available from the modules.");
            VelmarPrint("No information available from the modules.");
            r.step(VELMAR_ERR_FAILED);
        } else {
            const PropList items(list.c_str());
            // Each lookup sets the running status; a missing power key leaves the health cell empty too.
            bool found = false;
            const std::string power = value(items, "chassisPowerState", &found);
            r.setRunning(found ? VELMAR_OK : VELMAR_ERR_FAILED);
            if (found) {
                c.power = powerStateText(power);
                const std::string health = value(items, "chassisHealth", &found);
                r.setRunning(found ? VELMAR_OK : VELMAR_ERR_FAILED);
                if (found) {
                    // Codes 4, 5 and 6 are merged into "Not OK"; a code outside 0 to 6 is printed
                    // unchanged.
                    if (health == "0") c.health = "Other";
                    else if (health == "1" || health == "2") c.health = "Unknown";
                    else if (health == "3") c.health = "OK";
                    else if (health == "4" || health == "5" || health == "6") c.health = "Not OK";
                    else c.health = health;
                }
            }
        }
    }
    auto [s, tag] = r.serviceTag();
    r.step(s);
    c.svcTag = tag;
    r.print(c);
}

// A list joined with the system health list that must read and must not be empty.
bool filledJoinedList(ModuleReport &r, const char *cls, const char *set, std::string &list) {
    // A read failure has already been recorded by step inside joinedList. For an empty list the
    // running status remains OK, and printedFailure is what makes the report end in failure.
    if (!r.joinedList(cls, set, "SYSTEM", "SystemHealth", list)) return false;
    if (!list.empty()) return true;
    VelmarPrint(VELMAR_MSG_FAILED);
    r.printedFailure();
    return false;
}

void mainBoardSection(ModuleReport &r) {
    std::string list;
    if (!filledJoinedList(r, "SYSTEM", "PowerMgmtInfo", list)) return;
    const PropList items(list.c_str());
    Cells c{"Main-Board", "Present", "", "", "N/A", "N/A"};
    const std::string power = value(items, "chassisPowerState");
    c.power = powerStateText(power);
    // The raw code is tested, not the translated text, so a chassis still powering on ("3" to "5")
    // does not count as on.
    if (power == "6") r.chassisOn = true;
    c.health = value(items, "mainboardHealth") == "5" ? "Not OK" : "OK";
    r.print(c);
}

// The value carries a transition phase above bit 15 and state flags below. With transitions,
// 0x10001 has phase 1 and gives "Powering ON"; without, its bit 0 gives "ON". Bit 0 is tested
// before bit 3, so 0x9 is "ON" and 0x8 is "OFF". Storage sleds ask for transitions, servers do
// not.
std::string bladePowerText(long v, bool transitions) {
    if (transitions) {
        const long phase = v >> 16;
        if (phase == 1) return "Powering ON";
        if (phase == 2) return "Powering OFF";
    }
    if (v & 0x1) return "ON";
    if (v & 0x8) return "OFF";
    return "N/A";
}

void sharedStorageSection(ModuleReport &r) {
    char health[VELMAR_STORAGE_HEALTH_SIZE] = "";
    std::snprintf(health, sizeof health, "%s", r.storageHealth.c_str());
    const bool present = GetStorageGlobalHealthStatus(health) != 0;
    Cells c{"Storage", present ? "Present" : "Not Present", "N/A", "N/A", "", ""};
    if (present) {
        // Storage shows the chassis power state as its own. When the chassis section ran earlier,
        // this comes from the cache and costs no second read.
        auto [s, list] = r.property("SYSTEM", "PowerMgmtInfo", kListSize);
        r.step(s);
        c.power = s == VELMAR_OK ? powerStateText(value(PropList(list->c_str()), "chassisPowerState")) : "";
        c.health = health[0] != '\0' ? health : "Unknown";
    }
    // The chassis service tag stands in the row whether or not storage is present.
    auto [s, tag] = r.serviceTag();
    r.step(s);
    c.svcTag = s == VELMAR_OK ? tag : "N/A";
    r.print(c);
}

void storageSledRow(ModuleReport &r, const PropList &list, const BladeLoc &loc, uint32_t slotStatus) {
    // The null test matters because building a std::string from a null pointer is undefined. The
    // resulting text is the suffix of the row name and of the property keys.
    const std::string t = mms_blade_clt_to_str(&loc) ? mms_blade_clt_to_str(&loc) : "";
    Cells c{"Storage-" + t, "", "N/A", "N/A", "N/A", "N/A"};
    bool present = false;
    // This case arises for a slot asked for by name; the walk without a name passes over slots
    // that hold no storage sled.
    if (slotStatus != SLOT_STATUS_STORAGE_SLED) {
        c.presence = "Not Present";
    } else {
        const std::string v = value(list, "bladePresent" + t);
        // Code 8 is the presence value accepted for a storage sled. Another value is shown as
        // read, and the remaining cells keep their N/A.
        present = codeValue(v.c_str()) == 8;
        c.presence = present ? "Present" : v;
    }
    if (present) {
        c.power = bladePowerText(codeValue(value(list, "bladePowerStatus" + t).c_str()), true);
        c.health = value(list, "bladeHealth" + t) == "3" ? "OK" : "Not OK";
        c.svcTag = orNA(value(list, "bladeSvcTag" + t));
    }
    r.print(c);
}

void storageSledSection(ModuleReport &r) {
    auto [s, listp] = r.property("SERVER", "BladeInfo", kListSize);
    if (r.step(s) != VELMAR_OK) return;
    if (listp->empty()) {
        r.step(VELMAR_ERR_FAILED);
        return;
    }
    const PropList items(listp->c_str());
    BladeLoc named{0, 0};
    if (r.name() != nullptr) {
        // A name that points into a sub-slot is refused too, since a storage sled is addressed by
        // its whole slot.
        if (VelmarGetStorage(r.name(), &named) != VELMAR_OK || named.subSlot != 0) {
            r.step(VELMAR_ERR_SYNTAX);
            r.abort = true;
            return;
        }
    }
    for (uint32_t slot = 1; slot <= r.plat()->numServerSlots; ++slot) {
        if (r.name() != nullptr && slot != named.slot) continue;
        BladeSlotInfo info{};
        // A slot that cannot be read ends the section; rows printed before it remain in the
        // output.
        if (r.step(r.slotInfo(slot, info)) != VELMAR_OK) return;
        // With a name the slot is reported whatever it holds, so the user gets a "Not Present" row
        // instead of silence.
        if (r.name() == nullptr && info.slotStatus != SLOT_STATUS_STORAGE_SLED) continue;
        storageSledRow(r, items, BladeLoc{static_cast<uint8_t>(slot), 0}, info.slotStatus);
    }
}

// A section over one listed kind: the list must read and must not be empty.
bool sectionList(ModuleReport &r, const char *cls, const char *set, const std::string **list) {
    auto [s, l] = r.property(cls, set, kListSize);
    if (r.step(s) != VELMAR_OK) return false;
    if (l->empty()) {
        VelmarPrint(VELMAR_MSG_FAILED);
        r.printedFailure();
        return false;
    }
    *list = l;
    return true;
}

void fanSection(ModuleReport &r) {
    const std::string *list = nullptr;
    if (!sectionList(r, "SENSOR", "Fan", &list)) return;
    const PropList items(list->c_str());
    const PlatInfo *p = r.plat();
    const bool storage = IsSharedStorageChassis() != 0;
    // Fans and blowers share one running number, and the property keys use it. With 6 fans and 2
    // blowers, n = 7 reads FanPresence7 and is named Blower-1 on a shared-storage chassis, Fan-7
    // elsewhere.
    for (uint32_t n = 1; n <= p->numFans + p->numBlowers; ++n) {
        const bool blower = n > p->numFans;
        const std::string name =
            storage && blower ? "Blower-" + std::to_string(n - p->numFans) : "Fan-" + std::to_string(n);
        if (!r.wanted(name)) continue;
        const std::string idx = std::to_string(n);
        Cells c{name, "", "", "", "", "N/A"};
        const std::string presence = value(items, "FanPresence" + idx);
        // "0" is absent and "2" undetermined; other text, including that of a missing key, counts
        // as present.
        enum { kAbsent, kUndetermined, kPresent } state = kPresent;
        if (presence == "0") state = kAbsent;
        else if (presence == "2") state = kUndetermined;
        c.presence = state == kAbsent ? "Not Present" : state == kUndetermined ? "Unknown" : "Present";
        std::string power = presence;
        // FanOn replaces the presence value for the power cell where it applies and is found;
        // otherwise the presence value itself decides between OFF and ON.
        if (r.blade() || (storage && blower)) {
            bool found = false;
            const std::string on = value(items, "FanOn" + idx, &found);
            if (found) power = on;
        }
        c.power = state != kPresent ? "N/A" : power == "0" ? "OFF" : "ON";
        const std::string status = value(items, "FanOperationalStatus" + idx);
        // Health codes depend on the enclosure: "2" is OK on a blade enclosure but "Not OK"
        // elsewhere, where "1" is OK and "0" unknown. Absence is tested first, so an absent fan's
        // status is ignored.
        if (state == kAbsent) c.health = "N/A";
        else if (r.blade()) c.health = status == "2" ? "OK" : "Not OK";
        else c.health = status == "0" ? "Unknown" : status == "1" ? "OK" : "Not OK";
        const std::string tag = value(items, "NULL" + idx);
        c.svcTag = state == kAbsent ? "N/A" : orNA(tag);
        r.print(c);
        if (r.name() != nullptr) break;
    }
}

void psSection(ModuleReport &r) {
    const std::string *list = nullptr;
    if (!sectionList(r, "SENSOR", "PowerSupply", &list)) return;
    const PropList items(list->c_str());
    // Indexed directly by the one-digit state code, so the order of the texts is significant: "3"
    // is "Online" and "8" is "Offline".
    static constexpr const char *kStates[] = {"Unknown",     "N/A",    "Init",     "Online", "Standby",
                                              "Diagnostics", "Failed", "Updating", "Offline"};
    for (uint32_t n = 1; n <= r.plat()->numPsus; ++n) {
        const std::string idx = std::to_string(n);
        const std::string name = "PS-" + idx;
        if (!r.wanted(name)) continue;
        Cells c{name, "", "", "", "", "N/A"};
        const bool present = value(items, "psuPresent" + idx) != "0";
        c.presence = present ? "Present" : "Not Present";
        const std::string state = value(items, "psuState" + idx);
        c.power = state;
        // The length and range tests keep the index inside the nine entries. Longer, empty or
        // non-digit text is shown as it was read.
        if (state.size() == 1 && state[0] >= '0' && state[0] <= '8') c.power = kStates[state[0] - '0'];
        const std::string health = value(items, "psuHealth" + idx);
        // Zero is the good value for a power supply, unlike most of the other sections, which look
        // for "3".
        c.health = health == "0" ? "OK" : health == "10" ? "N/A" : "Not OK";
        c.svcTag = present ? orNA(value(items, "psuSvctag" + idx)) : "N/A";
        r.print(c);
        if (r.name() != nullptr) break;
    }
}

void zhcSection(ModuleReport &r) {
    // Stays 0 when the read fails or returns nothing, which makes the standby unit "Not OK". That
    // failure does not enter the report status.
    long redundancy = 0;
    {
        char buf[64] = "";
        if (GetProperty("ZHC", "zhcRedundancy", sizeof buf, buf) == VELMAR_OK && buf[0] != '\0')
            redundancy = std::strtol(buf, nullptr, 10);
    }
    const int active = GetActiveZHCSlotId();
    int peer = 0;
    (void)ZHCIsForeignZHCPresent(&peer);
    const std::string standbyHealth = redundancy == 1 ? "OK" : "Not OK";
    std::string activeHealth;
    {
        char buf[1024] = "";
        const VelmarStatus s = GetProperty("ZHC", "zhc_health", sizeof buf, buf);
        // Of the controller reads, this is the one that counts towards the report status. If it
        // fails, the active unit's health cell is blank.
        r.step(s);
        if (s == VELMAR_OK) {
            char text[20] = "";
            parseValueFromList(buf, "zhcHealth", text, sizeof text);
            translateZhcHealthString(text);
            activeHealth = text;
        }
    }
    struct Unit {
        std::string presence, power, health;
    } units[2];
    // Controller ids start at 1. For active = 2 the active unit is units[1] and the other
    // units[0]; for active = 1 it is the reverse. With another id both entries stay empty and the
    // rows show blank cells.
    if (active == 1 || active == 2) {
        Unit &a = units[active - 1];
        Unit &o = units[2 - active];
        a = {"Present", "Primary", activeHealth};
        o = peer ? Unit{"Present", "Standby", standbyHealth} : Unit{"Not Present", "N/A", "N/A"};
    }
    const bool single = ZHC_Cap_IsSingleZHC() != 0;
    uint32_t wantedUnit = 0;
    if (r.name() != nullptr) {
        const char *dash = std::strchr(r.name(), '-');
        // A single-controller chassis maps the accepted name to unit 1. Otherwise the number after
        // the dash counts, so "zhc-2" gives 2; a name without a dash gives 0, which matches no
        // unit.
        wantedUnit = single ? 1 : dash ? static_cast<uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : 0;
    }
    for (uint32_t unit = 1; unit <= r.plat()->numControllers; ++unit) {
        if (r.name() != nullptr && unit != wantedUnit) continue;
        Cells c{single ? std::string("ZHC") : "ZHC-" + std::to_string(unit), "", "", "", "N/A", "N/A"};
        // There are just two entries in units, so a platform reporting more controllers gets blank
        // cells for the rest instead of a read past the array.
        if (unit <= 2) {
            c.presence = units[unit - 1].presence;
            c.power = units[unit - 1].power;
            c.health = units[unit - 1].health;
        }
        r.print(c);
    }
}

void switchSection(ModuleReport &r) {
    std::string list;
    if (!r.joinedList("IOM", "IOInfo", "IOM", "DCInfo", list)) return;
    const PropList items(list.c_str());
    for (uint32_t n = 1; n <= r.plat()->numIoms; ++n) {
        const std::string idx = std::to_string(n);
        const std::string name = "Switch-" + idx;
        if (!r.wanted(name)) continue;
        Cells c{name, "", "N/A", "N/A", "N/A", "N/A"};
        const std::string presence = value(items, "iomPresent" + idx);
        if (presence == "1") {
            c.presence = "Present";
        } else if (presence == "0") {
            c.presence = "Not Present";
        } else if (presence == "3") {
            // Code "3" marks a slot covered by a module in another slot. A master of "0" names
            // none, so the presence is then "Unknown".
            const std::string master = value(items, "iomMasterSlot" + idx);
            c.presence = master != "0" ? "Extension(" + master + ")" : "Unknown";
        } else {
            c.presence = "Unknown";
        }
        // An extension or unknown slot keeps the N/A cells: its power, health and tag keys are not
        // consulted.
        if (c.presence == "Present") {
            const std::string power = value(items, "iomPoweredOn" + idx);
            c.power = power == "1" ? "ON" : power == "0" ? "OFF" : "Unknown";
            const std::string health = value(items, "iomHealth" + idx);
            // "3" is OK and "1" unknown; what remains, a missing value included, is "Not OK".
            c.health = health == "3" ? "OK" : health == "1" ? "Unknown" : "Not OK";
            c.svcTag = orNA(value(items, "iomSvcTag" + idx));
        }
        r.print(c);
        if (r.name() != nullptr) break;
    }
}

void serverRow(ModuleReport &r, const PropList &list, const BladeLoc &loc, const BladeSlotInfo &info) {
    const char *text = mms_blade_clt_to_str(&loc);
    const std::string t = text ? text : "";
    Cells c{"Server-" + t, "", "N/A", "N/A", "N/A", ""};
    // A record that says "extension" but names no other server (its own slot) is no extension: the slot holds no
    // server of its own.
    const int owner = VelmarExtensionMasterSlot(loc.slot, &info);
    const std::string master = owner != 0 ? "Extension(" + std::to_string(owner) + ")" : "Not Present";
    const uint32_t st = info.slotStatus;
    const std::string presence = value(list, "bladePresent" + t);
    // The slot's own presence code decides first, and the slot status helps where that code is not
    // conclusive. Code "3" with status 3 and owner 1 gives "Extension(1)"; no code with status 4
    // gives "Not Present"; no code with status 2 gives "Unknown".
    if (presence == "1") c.presence = "Present";
    else if (presence == "0") c.presence = "Not Present";
    else if (presence == "3") c.presence = (st == 3 || st == 5) ? master : presence;
    else if (st == 5) c.presence = master;
    else if (st == 0 || st == 1 || st == 4 || st == 6) c.presence = "Not Present";
    else c.presence = "Unknown";
    // Comes after the chain so that it overrides it: a storage sled is not a server, even if its
    // presence code says something is fitted.
    if (st == SLOT_STATUS_STORAGE_SLED) c.presence = "Not Present";
    if (c.presence == "Present") {
        c.power = bladePowerText(codeValue(value(list, "bladePowerStatus" + t).c_str()), false);
        c.health = value(list, "bladeHealth" + t) == "3" ? "OK" : "Not OK";
        c.svcTag = orNA(value(list, "bladeSvcTag" + t));
    }
    // Looked up outside the presence test, so a slot without a server can still show a node id if
    // the list has one.
    c.nodeId = orNA(value(list, "bladeNodeID" + t));
    r.print(c);
}

void serverSection(ModuleReport &r) {
    auto [s, listp] = r.property("SERVER", "BladeInfo", kListSize);
    if (r.step(s) != VELMAR_OK) {
        velmar::logFailed(kSource, s);
        return;
    }
    if (listp->empty()) {
        r.step(VELMAR_ERR_FAILED);
        return;
    }
    const PropList list(listp->c_str());
    const PlatInfo *p = r.plat();
    if (r.name() == nullptr) {
        for (uint32_t slot = 1; slot <= p->numServerSlots; ++slot) {
            BladeSlotInfo info{};
            if (r.step(r.slotInfo(slot, info)) != VELMAR_OK) return;
            const uint32_t subs = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus));
            // With no sub-slots the loop runs once with sub = 0, meaning the whole slot; with 4 it
            // runs from 1 to 4 and the whole slot gets no row of its own.
            for (uint32_t sub = subs == 0 ? 0 : 1; sub <= subs; ++sub)
                serverRow(r, list, BladeLoc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)}, info);
        }
        return;
    }
    BladeLoc loc{0, 0};
    // There is no return here: if loc still has slot 0, the range test below keeps the loop from
    // starting.
    if (VelmarGetServer(r.name(), &loc) != VELMAR_OK) r.step(VELMAR_ERR_SYNTAX);
    // The named location, then the second slot of a double-width server, and so on.
    for (uint32_t guard = 0; loc.slot >= 1 && loc.slot <= p->numServerSlots && guard < p->numServerSlots; ++guard) {
        BladeSlotInfo info{};
        if (r.step(r.slotInfo(loc.slot, info)) != VELMAR_OK) return;
        serverRow(r, list, loc, info);
        // A sub-slot has no second half to follow, and with a stride of 0 the walk would stay on
        // the same slot.
        if (loc.subSlot != 0 || p->doubleSlotStride == 0) break;
        const char *t = mms_blade_clt_to_str(&loc);
        // The width is read for the slot just printed. With 16 slots and a stride of 8, a width of
        // "2" in slot 3 leads on to slot 11.
        if (value(list, std::string("bladeWidth") + (t ? t : "")) != "2") break;
        loc.slot = static_cast<uint8_t>(loc.slot + p->doubleSlotStride);
    }
}

void dvdSection(ModuleReport &r) {
    // Powering on is kept apart from on because the two differ in health: the drive's own health
    // is read only when the chassis is fully on, while both show power as "ON".
    enum { kOff, kPoweringOn, kOn } state = r.chassisOn ? kOn : kOff;
    {
        auto [s, list] = r.property("SYSTEM", "PowerMgmtInfo", kListSize);
        // A known chassis power code replaces the starting state; a failed read or another code
        // leaves it as chassisOn set it. This read does not touch the report status.
        if (s == VELMAR_OK) {
            const std::string v = value(PropList(list->c_str()), "chassisPowerState");
            if (v == "0" || v == "1" || v == "2") state = kOff;
            else if (v == "3" || v == "4" || v == "5") state = kPoweringOn;
            else if (v == "6") state = kOn;
        }
    }
    const std::string *list = nullptr;
    if (!sectionList(r, "DVD", "DVD_Info", &list)) return;
    const PropList items(list->c_str());
    Cells c{"DVD", "", "N/A", "N/A", "N/A", "N/A"};
    const std::string presence = value(items, "DVD_Present");
    c.presence = presence == "1" ? "Present" : presence == "0" ? "Not Present" : "Unknown";
    if (c.presence == "Present") {
        c.power = state != kOff ? "ON" : "OFF";
        c.health = state == kOn ? (value(items, "DVD_Health") == "3" ? "OK" : "Not OK") : "OK";
    }
    r.print(c);
}

void kvmSection(ModuleReport &r) {
    std::string list;
    // The KVM list and the system health list must both read before a row is printed.
    if (!filledJoinedList(r, "IOM", "KVMInfo", list)) return;
    const PropList items(list.c_str());
    Cells c{"KVM", "", "N/A", "N/A", "N/A", "N/A"};
    const std::string presence = value(items, "lkvmPresent");
    c.presence = presence == "1" ? "Present" : presence == "0" ? "Not Present" : "Unknown";
    // Unless the module is present, the other cells keep N/A, also when the presence itself is
    // unknown.
    if (c.presence == "Present") {
        const std::string power = value(items, "lkvmPoweredOn");
        c.power = power == "1" ? "ON" : power == "0" ? "OFF" : "Unknown";
        c.health = value(items, "lkvmHealth") == "3" ? "OK" : "Not OK";
        c.svcTag = orNA(value(items, "lkvmSvcTag"));
    }
    r.print(c);
}

void cableSection(ModuleReport &r, bool ioCable) {
    const uint32_t word = ioCable ? GetIoControlPanelStatus() : GetLcdFrontPanelStatus();
    // The two status words have different "unreadable" values. This has to be tested before the
    // nonzero test below, or a failed read could pass for a fitted cable.
    if (word == (ioCable ? PANEL_IO_STATUS_UNREADABLE : PANEL_LCD_STATUS_UNREADABLE)) {
        VelmarError(ioCable ? "Failed to get IO-Cable presence info." : "Failed to get FPC-Cable presence info.");
        r.step(VELMAR_ERR_FAILED);
        return;
    }
    // The status word comes without a VelmarStatus of its own, so success is entered explicitly;
    // otherwise the section would keep the result of the one before it.
    r.step(VELMAR_OK);
    const bool sled = IsSledChassis() != 0;
    // The row name depends on the chassis kind and matches the name that moduleMask accepts there,
    // apart from letter case.
    Cells c{ioCable ? (sled ? "Cable-IO" : "IO-Cable") : (sled ? "Cable-CP" : "FPC-Cable"),
            "Not Present",
            "N/A",
            "N/A",
            "N/A",
            "N/A"};
    // A nonzero word means the cable is connected, and the power and health texts follow from that
    // alone.
    if (word != 0) {
        c.presence = "Present";
        c.power = "ON";
        c.health = "OK";
        auto [s, tag] = r.serviceTag();
        r.step(s);
        c.svcTag = s == VELMAR_OK ? tag : "N/A";
    }
    r.print(c);
}

// ------------------------------------------------------------------------------------------- handler
bool prefix(const char *name, const char *p) { return textkit::startsWithNoCase(name, p); }
bool equals(const char *name, const char *p) { return textkit::equalNoCase(name, p); }

// The module bit of a -m name, 0 when the name is no module of this chassis.
uint32_t moduleMask(const char *name) {
    const bool storage = ZHC_Cap_IsInternalSharedStorage() != 0;
    const bool sled = IsSledChassis() != 0;
    if (equals(name, "chassis")) return kModChassis;
    if (prefix(name, "fan") || (IsSharedStorageChassis() && prefix(name, "Blower")))
        return VelmarGetValidFan(name) == VELMAR_OK ? kModFan : 0;
    if (prefix(name, "ps")) return VelmarGetValidPS(name) == VELMAR_OK ? kModPs : 0;
    if (prefix(name, "zhc")) return VelmarGetValidZHC(name) == VELMAR_OK ? kModZhc : 0;
    if (prefix(name, "switch")) return VelmarGetValidSwitch(name) == VELMAR_OK ? kModSwitch : 0;
    if (prefix(name, "server")) {
        BladeLoc loc{};
        return VelmarGetServer(name, &loc) == VELMAR_OK ? kModServer : 0;
    }
    // A module the chassis lacks falls through to the final 0, so the user sees it reported as
    // invalid rather than as absent.
    if (equals(name, "kvm") && ZHC_Cap_KVMMgmt() == 1) return kModKvm;
    if (equals(name, "dvd") && ZHC_Cap_IsDVDPresent() != 0) return kModDvd;
    if (equals(name, sled ? "cable-io" : "io-cable")) return kModIoCable;
    if (equals(name, sled ? "cable-cp" : "fpc-cable")) return kModFpcCable;
    if (equals(name, "main-board") && !IsBladeEnclosure()) return kModMainBoard;
    // With internal shared storage, a name beginning with "storage" is accepted without resolving
    // it. Elsewhere the dash is required and the name must resolve to a storage location, so plain
    // "storage" gives 0.
    if (prefix(name, "storage-") || (storage && prefix(name, "storage"))) {
        BladeLoc loc{};
        return storage || VelmarGetStorage(name, &loc) == VELMAR_OK ? kModStorage : 0;
    }
    return 0;
}

// The modules of a report without -m.
uint32_t defaultMask() {
    // The result cannot be 0, because this base set is included on each chassis; the handler
    // depends on that when it treats 0 as a bad name.
    uint32_t mask = kModAlways;
    if (ZHC_Cap_KVMMgmt() == 1) mask |= kModKvm;
    if (!IsBladeEnclosure()) mask |= kModMainBoard;
    if (ZHC_Cap_IsInternalSharedStorage() != 0 || IsSledChassis()) mask |= kModStorage;
    if (ZHC_Cap_IsDVDPresent() != 0) mask |= kModDvd;
    return mask;
}

} // namespace

extern "C" {

// Rewrites the text in place, so the buffer must have room for 8 bytes, "Unknown" with its
// terminator, however short the input is. zhcSection passes 20.
void translateZhcHealthString(char *text) {
    if (text == nullptr) return;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be a number: "3" becomes "OK" and "5" "Not OK", while "3x" and an empty
    // string become "Unknown".
    const bool number = end != text && *end == '\0';
    std::strcpy(text, number && v == 3 ? "OK" : number && v >= 4 && v <= 6 ? "Not OK" : "Unknown");
}

void **VelmarGetmodinfoInit(void) { return getmodinfo_options.build(); }

void VelmarGetmodinfoUninit(void **table) { getmodinfo_options.release(table); }

// Runs the sections selected by the mask over one shared ModuleReport, which carries cached reads
// and the first failure from section to section. moduleName narrows the sections that list several
// instances and may be null.
VelmarStatus VelmarShowModuleInfo(uint32_t mask, const char *moduleName) {
    ModuleReport r(moduleName);
    // The null test allows for a call made before the option table exists; the header is then
    // printed.
    if (getmodinfo_A == nullptr || getmodinfo_A->count == 0) r.header();
    const bool sharedStorage = ZHC_Cap_IsInternalSharedStorage() != 0;
    for (const ModuleInfoRow *row = modinfoTable; row->name != nullptr && !r.abort; ++row) {
        if ((mask & row->moduleBit) == 0) continue;
        switch (row->moduleBit) {
        case kModChassis: chassisSection(r); break;
        case kModMainBoard: mainBoardSection(r); break;
        // Both kinds of storage share one bit. The capability read before the loop chooses between
        // one row for the shared subsystem and a row for each storage sled.
        case kModStorage: sharedStorage ? sharedStorageSection(r) : storageSledSection(r); break;
        case kModFan: fanSection(r); break;
        case kModPs: psSection(r); break;
        case kModZhc: zhcSection(r); break;
        case kModSwitch: switchSection(r); break;
        case kModServer: serverSection(r); break;
        case kModDvd: dvdSection(r); break;
        case kModKvm: kvmSection(r); break;
        case kModIoCable: cableSection(r, true); break;
        case kModFpcCable: cableSection(r, false); break;
        default: break;
        }
    }
    return r.result();
}

VelmarStatus VelmarGetmodinfo(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // Builds the options and hands them to the release function when it leaves scope. name below
    // is taken from that table, so the table has to live until the report has returned.
    const velmar::OptionTable table(VelmarGetmodinfoInit, VelmarGetmodinfoUninit);
    if (!table) return VELMAR_ERR_NO_MEMORY;
    // Four is the longest valid call: the command word, -m, its value and -A.
    if (argc > 4) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const char *name = getmodinfo_m->count > 0 ? getmodinfo_m->sval[0] : nullptr;
    const uint32_t mask = name == nullptr ? defaultMask() : moduleMask(name);
    // Reached with a name only, since defaultMask is never 0; that is why name can be printed here
    // without a null test.
    if (mask == 0) {
        VelmarError("Invalid module specified: %s.", name);
        return VELMAR_ERR_SYNTAX;
    }
    // The report has already printed its rows at this point; failureTail receives its final status
    // together with the command word.
    return failureTail(argv[0], kSource, __LINE__, VelmarShowModuleInfo(mask, name));
}

VelmarStatus VelmarGetmodinfoHelp(void) {
    velmar::printHelpHead("getmodinfo");
    VelmarPrint("velmar getmodinfo [-m <module>] [-A]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    // Shown under the same condition by which moduleMask accepts the name, so the help does not
    // offer a module that would be refused.
    if (ZHC_Cap_KVMMgmt() == 1) VelmarPrint("     kvm");
    VelmarDisplayModuleHelp(kHelpModules);
    VelmarPrint("-A : do not show headers or labels");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display rollup status of all the modules in the chassis");
    VelmarPrint("  velmar getmodinfo");
    VelmarPrint("- Display status of fan module 3 in the chassis");
    VelmarPrint("  velmar getmodinfo -m fan-3");
    if (IsSharedStorageChassis()) {
        VelmarPrint("- Display overall status of storage subsystem in the chassis");
        VelmarPrint("  velmar getmodinfo -m storage");
    }
    return VELMAR_OK;
}

} // extern "C"
