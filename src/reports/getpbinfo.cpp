// getpbinfo: the chassis power budget, the power supplies and the power allocated to each server.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "blade_loc.h"
#include "chassis_svc.h"
#include "periph_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_modnames.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {

// The platform bits the report tests: power features, rows of the power budget, redundancy policies.
constexpr uint32_t kFeatureExternalManagement = 0x1, kFeaturePerformanceOverRedundancy = 0x2,
                   kFeatureDynamicEngagement = 0x4;
// Not all of these bits hide a row: 0x1 decides whether the server section is printed at all, and
// 0x80 changes only how the power-on value is shown.
constexpr uint32_t kRowServerTable = 0x1, kRowServerAllocation = 0x8, kRowInfrastructure = 0x10, kRowAvailable = 0x20,
                   kRowStandbyCapacity = 0x40, kRowServerOnCutAtW = 0x80;

// How a row of the power budget is shown, in the low byte (kind 0: the value cut at W), and when it is
// printed, in the second byte, with the platform bit it tests in the upper half.
enum BudgetReader : uint32_t {
    // Has to stay first: table rows that give no kind rely on this reader being 0.
    kCutAtW,
    kAsRead,
    kHealth,
    kRedundancy,
    kPolicy,
    kYesNo,
    kExternalMode,     // from the power manager alone, as rows 17 to 19
    kConservationMode, // from the power manager
    kPerformance,      // from the power manager
    kServerOnPower,    // cut at W only with the budget row bit 0x80
    kEppMessages,      // the message block, when the EPP status value is "3"
};
constexpr uint32_t kReaderMask = 0xFF;
// These are numbers, not flags: 0x300 equals 0x100 | 0x200. Compare the whole masked byte, as
// budgetRowShown does, because a test of a single bit would confuse the three conditions.
constexpr uint32_t kIfFeature = 0x100, kIfBudgetRow = 0x200, kIfBladeEnclosure = 0x300;
constexpr uint32_t kConditionMask = 0xFF00;
// The shift binds tighter than the |, so the platform bit moves to the upper half first. kYesNo
// (5) with ifFeature(0x4) gives 0x40105: reader 0x05, condition 0x0100, bit 0x4. A platform bit
// above 0x8000 would be shifted out of the 32 bits.
constexpr uint32_t ifFeature(uint32_t bit) { return kIfFeature | bit << 16; }
constexpr uint32_t ifBudgetRow(uint32_t bit) { return kIfBudgetRow | bit << 16; }

// The cells of a power supply's line (kind 0: the value under the key, "N/A" for an absent supply).
enum SupplyColumn : uint32_t { kSupplyValue, kSupplyName, kSupplyModel, kSupplyState, kSupplyCapacity };

enum PbinfoSection : uint32_t { kSectionBudget, kSectionSupplies, kSectionServers };

} // namespace

extern "C" {

// The section table and its field tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow powerBudgetTable[], powersupplystatusTable[], serverpowerconsumptionTable[];
// A const array at namespace scope has internal linkage by default. The definitions below take
// external linkage from these earlier extern declarations, so the declarations must come first.
VELMAR_API extern const ReportSectionRow pbinfoTable[];

// Rows print in this order, and the null label ends the walk. For the three rows read from the
// power manager, the key is still looked up but its value is not shown.
const PropertyFieldRow powerBudgetTable[] = {
    {"System Input Power", "POWER", "acPower"},
    {"Peak System Power", "POWER", "acPowerHi"},
    {"Peak System Power Timestamp", "POWER", "acPowerHiTime", kAsRead},
    {"Minimum System Power", "POWER", "acPowerLo"},
    {"Minimum System Power Timestamp", "POWER", "acPowerLoTime", kAsRead},
    {"Overall Power Health", "POWER", "zhcPowerHealth", kHealth},
    {"Redundancy", "POWER", "psuRedundancyState", kRedundancy},
    {"System Input Power Cap", "POWER", "acPowerBudget"},
    {"Redundancy Policy", "POWER", "psuRedundancy", kPolicy},
    {"Dynamic PSU Engagement Enabled", "POWER", "psuDynEng", kYesNo | ifFeature(kFeatureDynamicEngagement)},
    {"System Input Max Power Capacity", "POWER", "acPowerCapacity"},
    {"Input Redundancy Reserve", "POWER", "RedundancyReserve"},
    {"Input Power Allocated to Servers", "POWER", "ServerAllocation", ifBudgetRow(kRowServerAllocation)},
    {"Input Power Allocated to Chassis Infrastructure", "POWER", "BaseConsumption", ifBudgetRow(kRowInfrastructure)},
    {"Total Input Power Available for Allocation", "POWER", "AvailablePower", ifBudgetRow(kRowAvailable)},
    {"Standby Input Power Capacity", "POWER", "RemainingPower", ifBudgetRow(kRowStandbyCapacity)},
    {"Server Based Power Management Mode", "POWER", "CHASSIS_POWER_external_management_mode",
     kExternalMode | ifFeature(kFeatureExternalManagement)},
    {"Max Power Conservation Mode", "POWER", "CHASSIS_POWER_max_conservation_mode", kConservationMode},
    {"Server Performance Over Power Redundancy", "POWER", "CHASSIS_POWER_performance_over_redundancy",
     kPerformance | ifFeature(kFeaturePerformanceOverRedundancy)},
    {"Power Available for Server Power-on", "POWER", "AvailablePowerToServerOn", kServerOnPower},
    {"Extended Power Performance(EPP) Status", "POWER", "ChassisEPPStatus", kAsRead | kIfBladeEnclosure},
    {"Available Power in EPP Pool", "POWER", "ChassisEPPAvailable", kAsRead | kIfBladeEnclosure},
    {"Used Power in EPP Pool", "POWER", "ChassisEPPUsed", kAsRead | kIfBladeEnclosure},
    {"EPP Percent - Available", "POWER", "ChassisEPPPercentAvailable", kAsRead | kIfBladeEnclosure},
    {"EPP Error Messages", "POWER", "ChassisEPPErrorMessage", kEppMessages | kIfBladeEnclosure},
    {nullptr, nullptr, nullptr},
};

// The model column has to stand before the current, volts and capacity columns, since supplyCell
// learns there whether the supply is present. The name column uses no key from the list; its cell
// is made from the supply number.
const PropertyFieldRow powersupplystatusTable[] = {
    {"<Name>", "PS", "PS", kSupplyName},
    {"<Model>", "PS", "psuPresent", kSupplyModel},
    {"<Power State>", "PS", "psuState", kSupplyState},
    {"<Input Current>", "PS", "psuAcCurrent"},
    {"<Input Volts>", "PS", "psuAcVolts"},
    {"<Output Rated Power>", "PS", "psuCapacity", kSupplyCapacity},
    {nullptr, nullptr, nullptr},
};

// showServers and serverLine write their own headings and keys and do not walk this table, so a
// changed column has to be changed in both places.
const PropertyFieldRow serverpowerconsumptionTable[] = {
    {"<No Display>", "SERVER", "bladePresent"},
    {"<No Display2>", "SERVER", "bladeMasterSlot"},
    {"<Slot#>", "SERVER", "bladeSlot"},
    {"<Server Name>", "SERVER", "bladeSlotName"},
    {"<Power State>", "SERVER", "bladePowerStatus"},
    {"<Allocation>", "SERVER", "bladeBudgetAlloc"},
    {"<Priority>", "SERVER", "bladePriority"},
    {"<Blade Type>", "SERVER", "bladeModel"},
    {nullptr, nullptr, nullptr},
};

// The last member selects the printer in VelmarGetpbinfo, and for the server section also the
// platform test that can skip it. Sections print in table order up to the null title.
const ReportSectionRow pbinfoTable[] = {
    {"[Power Budget Status]", "SYSTEM", powerBudgetTable, "PowerMgmtInfo", kSectionBudget},
    {"[Chassis Power Supply Status Table]", "SENSOR", powersupplystatusTable, "PowerSupply", kSectionSupplies},
    {"[Server Module Power Allocation Table]", "SERVER", serverpowerconsumptionTable, "BladeInfo", kSectionServers},
    {nullptr, nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getpbinfo";
constexpr uint32_t kListSize = 65535;
constexpr uint32_t kValueSize = 64;
// The length of the longest budget label, "Input Power Allocated to Chassis Infrastructure". A
// longer label would not be cut, but would push its equals sign out of line.
constexpr int kLabelWidth = 47;
constexpr size_t kCellMax = 79;
// Counted without the terminator: the line buffers add one byte for it, and snprintf cuts whatever
// does not fit.
constexpr size_t kLineMax = 511;
// The health code of a failed supply without input power (0x5532).
constexpr std::string_view kNoInputPowerHealth = "21810";

// The value of a key as the report reads it: 63 characters, empty when absent.
std::string value(const PropList &list, const std::string &key) {
    std::string v;
    // The result of lookup is dropped, so callers cannot tell an absent key from an empty value.
    // Code that needs the difference calls lookup itself, as showEppMessages and showServers do.
    list.lookup(key, v, kValueSize);
    return v;
}

// Keeps the text up to and including the first W, so "350 W AC" becomes "350 W". Text without a W,
// the empty string included, comes back unchanged.
std::string cutAtW(const std::string &v) {
    const size_t w = v.find('W');
    return w == std::string::npos ? v : v.substr(0, w + 1);
}

// Formats seconds since the epoch in the local time zone, time before date. If the conversion
// fails, the buffer keeps its initial empty string and the row shows no value.
std::string stamp(uint32_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    char buf[64] = "";
    if (localtime_r(&tt, &tmv) != nullptr) std::strftime(buf, sizeof buf, "%T %m/%d/%Y", &tmv);
    return buf;
}

// Only "1" means redundant. A value outside "0" to "4", or an empty one, is shown as it was read
// rather than turned into "No".
std::string redundancyText(const std::string &v) {
    if (v == "1") return "Yes";
    if (v == "0" || v == "2" || v == "3" || v == "4") return "No";
    return v;
}

std::string externalMode() {
    uint32_t t = 0;
    if (mms_pwrmgmt_get_external_management_mode_timestamp(&t) != 0) return "READ ERROR";
    // The timestamp doubles as the switch: zero means the mode is off, and another value is the
    // time to show in place of a "Yes".
    return t == 0 ? "No" : stamp(t);
}

std::string conservationMode() {
    uint32_t on = 0;
    if (mms_pwrmgmt_get_max_conservation_mode(&on) != 0) return "READ ERROR";
    if (on == 0) return "No";
    uint32_t t = 0;
    // Unlike the external mode, this one has a separate on flag, so the time is asked for only
    // once the mode is known to be on. A failure of either call gives "READ ERROR".
    if (mms_pwrmgmt_get_max_conservation_mode_timestamp(&t) != 0) return "READ ERROR";
    return stamp(t);
}

std::string performanceOverRedundancy() {
    uint32_t on = 0;
    if (mms_pwrmgmt_server_performance_over_redundancy_get(&on) != 0) return "READ ERROR";
    return on != 0 ? "Yes" : "No";
}

void printRow(const char *label, const std::string &v) {
    char line[kLineMax + 1];
    std::snprintf(line, sizeof line, "%-*s = %s", kLabelWidth, label, v.c_str());
    // The finished line goes through "%s" so that a percent sign in a value is printed and not
    // taken as a format.
    VelmarPrint("%s", line);
}

// Whether a row of the power budget is printed on this chassis.
bool budgetRowShown(uint32_t kind) {
    const PlatInfo *p = _gPlatInfo();
    const uint32_t bit = kind >> 16;
    // For kind 0x40105 the condition is 0x100 and the bit 0x4, so the row depends on
    // powerFeatures. The enclosure condition carries no bit, and a row without a condition falls
    // to the default and is shown.
    switch (kind & kConditionMask) {
    case kIfFeature: return (p->powerFeatures & bit) != 0;
    case kIfBudgetRow: return (p->powerBudgetRows & bit) != 0;
    case kIfBladeEnclosure: return IsBladeEnclosure() != 0;
    default: return true;
    }
}

// The EPP error messages: the label, an empty line and one tabbed line per message (at most 35).
void showEppMessages(const PropertyFieldRow &f, const PropList &list) {
    // With another status the whole block is left out, label included, unlike ordinary rows, which
    // print their label even when the value is empty.
    if (value(list, "ChassisEPPStatusValue") != "3") return;
    char line[kLineMax + 1];
    std::snprintf(line, sizeof line, "%-*s", kLabelWidth, f.label);
    VelmarPrint("%s", line);
    VelmarPrint("%s", "");
    for (int n = 0; n <= 34; ++n) {
        std::string msg;
        // Messages are numbered from 0 by a suffix on the key, and the first missing number ends
        // the list, so messages after a gap are not shown. A message that is present but empty
        // does not stop the loop.
        if (!list.lookup(std::string(f.key) + std::to_string(n), msg, kValueSize)) break;
        std::snprintf(line, sizeof line, "\t%-*s", kLabelWidth, msg.c_str());
        VelmarPrint("%s", line);
    }
}

// The shown value of a row of the power budget.
std::string budgetValue(uint32_t reader, const std::string &v) {
    // Readers that ask the power manager ignore v. kEppMessages does not reach this switch, since
    // showBudget sends it to showEppMessages; the default serves kCutAtW.
    switch (reader) {
    case kAsRead: return v;
    case kHealth: return powerHealthText(v);
    case kRedundancy: return redundancyText(v);
    case kPolicy: return redundancyPolicyText(v, _gPlatInfo()->redundancyPolicies);
    // An absent key reads as empty and so shows "No".
    case kYesNo: return v == "1" ? "Yes" : "No";
    case kExternalMode: return externalMode();
    case kConservationMode: return conservationMode();
    case kPerformance: return performanceOverRedundancy();
    case kServerOnPower: return (_gPlatInfo()->powerBudgetRows & kRowServerOnCutAtW) != 0 ? cutAtW(v) : v;
    default: return cutAtW(v);
    }
}

void showBudget(const PropertyFieldRow *fields, const PropList &list) {
    for (const PropertyFieldRow *f = fields; f->label != nullptr; ++f) {
        if (!budgetRowShown(f->kind)) continue;
        const uint32_t reader = f->kind & kReaderMask;
        if (reader == kEppMessages) showEppMessages(*f, list);
        else printRow(f->label, budgetValue(reader, value(list, f->key)));
    }
}

std::string psuStateText(const std::string &v, const std::string &health) {
    static const char *const names[] = {"Unknown",     "Slot Empty", "Init",     "Online", "Standby",
                                        "Diagnostics", "",           "Updating", "Offline"};
    // The check for a single digit from 0 to 8 keeps the index inside names. The empty entry at 6
    // only holds the place of the failed state, which returns earlier with a text that depends on
    // the health code. Other values are shown as read.
    if (v.size() == 1 && v[0] >= '0' && v[0] <= '8') {
        if (v[0] == '6') return health == kNoInputPowerHealth ? "Failed(No Input Power)" : "Failed";
        return names[v[0] - '0'];
    }
    return v;
}

// The longest state text, "Failed(No Input Power)", has 22 characters, so the state column needs
// more than the 16 of the others.
int supplyWidth(const PropertyFieldRow &f) { return f.kind == kSupplyState ? 23 : 16; }

// The cell of a column of power supply n; present is set by the model column, which comes before the rest.
std::string supplyCell(const PropertyFieldRow &f, const PropList &list, uint32_t n, bool &present) {
    const std::string num = std::to_string(n);
    const std::string key = std::string(f.key) + num;
    switch (f.kind) {
    case kSupplyName: return "PS" + num;
    case kSupplyModel: {
        // Only "0" means absent. An empty value, as for a missing key, counts as present.
        present = value(list, key) != "0";
        if (!present) return "Not Present";
        char part[12] = "";
        psu_fru_part_num_get(n, part);
        // The result of the call is not checked. The buffer starts zeroed and its last byte is set
        // again, so the text is at most 11 characters long, and a part number left empty falls
        // back to "Present".
        part[sizeof part - 1] = '\0';
        return part[0] != '\0' ? part : "Present";
    }
    // The state is shown for an absent supply too, so a value of "1" can still read "Slot Empty"
    // beside "Not Present".
    case kSupplyState: return psuStateText(value(list, key), value(list, "psuHealth" + num));
    case kSupplyCapacity: return present ? cutAtW(value(list, key)) : "N/A";
    default: return present ? value(list, key) : "N/A";
    }
}

void showSupplies(const PropertyFieldRow *fields, const PropList &list) {
    std::string header;
    for (const PropertyFieldRow *f = fields; f->label != nullptr; ++f)
        appendCell(header, supplyWidth(*f), f->label, kCellMax, kLineMax);
    VelmarPrint("%s", header.c_str());
    const uint32_t count = _gPlatInfo()->numPsus;
    for (uint32_t n = 1; n <= count; ++n) {
        std::string line;
        // Starts afresh for each supply and is passed by reference through its columns from left
        // to right, so the answer of the model cell reaches the later cells of the same line.
        bool present = true;
        for (const PropertyFieldRow *f = fields; f->label != nullptr; ++f)
            appendCell(line, supplyWidth(*f), supplyCell(*f, list, n, present), kCellMax, kLineMax);
        VelmarPrint("%s", line.c_str());
    }
}

// The upper half is tested before the low bits, so a change in progress wins: 65537 (0x10001)
// gives "Powering ON", although its bit 0 is set. Bit 0 is tested before bit 3, so 9 gives "ON".
// Empty or non-numeric text converts to 0 and gives "N/A".
std::string serverPowerText(const std::string &v) {
    const unsigned long n = std::strtoul(v.c_str(), nullptr, 10);
    if ((n >> 16) == 1) return "Powering ON";
    if ((n >> 16) == 2) return "Powering OFF";
    if (n & 0x1) return "ON";
    if (n & 0x8) return "OFF";
    return "N/A";
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void serverLine(const PropList &list, const BladeLoc &loc, int nameWidth) {
    // This text is the suffix of every key on the line, so the same code serves a whole slot and a
    // sub-slot.
    const std::string t = mms_blade_clt_to_str(&loc);
    const std::string status = value(list, "bladePresent" + t);
    // Only status "1" counts as present here; an extension therefore gets "N/A" for its allocation
    // and blade type, while its power cell names the master slot, as in "Extension(3)".
    const bool present = status == "1";
    // A slot listed as an extension of itself names no other server: no extension.
    const int master =
        status == "3" || status == "5"
            ? VelmarListedExtensionMaster(loc.slot, codeValue(value(list, "bladeMasterSlot" + t).c_str()))
            : 0;
    const bool extension = master != 0;
    std::string line;
    appendCell(line, 8, value(list, "bladeSlot" + t), kCellMax, kLineMax);
    std::string name = value(list, "bladeSlotName" + t);
    const size_t nameCell = static_cast<size_t>(nameWidth) + 1;
    // showServers measures only the names of whole slots, so the name of a sub-slot can be longer
    // than the column and has to be cut to keep the later cells in line.
    if (name.size() > nameCell) name.resize(nameCell);
    appendCell(line, static_cast<int>(nameCell), name, kCellMax, kLineMax);
    const std::string power =
        extension ? "Extension(" + std::to_string(master) + ")" : serverPowerText(value(list, "bladePowerStatus" + t));
    appendCell(line, 16, power, kCellMax, kLineMax);
    appendCell(line, 16, present ? value(list, "bladeBudgetAlloc" + t) + " W" : "N/A", kCellMax, kLineMax);
    appendCell(line, 12, value(list, "bladePriority" + t), kCellMax, kLineMax);
    appendCell(line, 16, present ? trimRight(value(list, "bladeModel" + t)) : "N/A", kCellMax, kLineMax);
    VelmarPrint("%s", line.c_str());
}

void showServers(const PropList &list) {
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    // The name column is at least 15 wide and grows to the longest slot name. This pass must
    // finish before the header is printed, because header and lines share the width.
    int nameWidth = 15;
    for (uint32_t n = 1; n <= slots; ++n) {
        const int len = static_cast<int>(value(list, "bladeSlotName" + std::to_string(n)).size());
        if (len > nameWidth) nameWidth = len;
    }
    std::string header;
    appendCell(header, 8, "<Slot#>", kCellMax, kLineMax);
    appendCell(header, nameWidth, "<Server Name>", kCellMax, kLineMax);
    appendCell(header, 16, "<Power State>", kCellMax, kLineMax);
    appendCell(header, 16, "<Allocation>", kCellMax, kLineMax);
    appendCell(header, 12, "<Priority>", kCellMax, kLineMax);
    appendCell(header, 16, "<Blade Type>", kCellMax, kLineMax);
    VelmarPrint("%s", header.c_str());
    std::string ignored;
    // The slot number is narrowed to uint8_t in BladeLoc, so the limit of 255 keeps a larger
    // number from wrapping to a wrong slot.
    for (uint32_t n = 1; n <= slots && n <= 255; ++n) {
        // A slot counts as split when the key with the suffix "a" exists; its value is not looked
        // at. Only the first half of the slots is tested: with 14 slots, numbers 1 to 7.
        const bool split = n <= slots / 2 && list.lookup("bladePresent" + std::to_string(n) + "a", ignored, kValueSize);
        if (split) {
            // Sub-slots run from 1 to 4, and all four get a line, whichever are occupied. Sub-slot
            // 0 in the other branch stands for the whole slot.
            for (uint8_t sub = 1; sub <= 4; ++sub) serverLine(list, BladeLoc{static_cast<uint8_t>(n), sub}, nameWidth);
        } else {
            serverLine(list, BladeLoc{static_cast<uint8_t>(n), 0}, nameWidth);
        }
    }
}

} // namespace

extern "C" {

// Walks pbinfoTable, fetching the property list of each section and handing it to the printer for
// that kind. A call with refused options returns before anything is fetched.
VelmarStatus VelmarGetpbinfo(int argc, char **argv) {
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    VelmarStatus status = VELMAR_OK;
    for (const ReportSectionRow *sec = pbinfoTable; sec->title != nullptr; ++sec) {
        // Tested before the title and the query, so a platform without this table shows no trace
        // of the section.
        if (sec->kind == kSectionServers && (_gPlatInfo()->powerBudgetRows & kRowServerTable) == 0) continue;
        // A new buffer for each section, declared before the list built from its text so that it
        // outlives the list.
        textkit::ReadBuffer buf(kListSize);
        VelmarPrint("\n%s", sec->title);
        status = GetProperty(sec->cls, sec->set, buf.size(), buf.data());
        // The title is already out by now; a failed query leaves it without rows, and the
        // remaining sections are still tried.
        if (status != VELMAR_OK) continue;
        const PropList list(buf.text());
        switch (sec->kind) {
        case kSectionBudget: showBudget(sec->fields, list); break;
        case kSectionSupplies: showSupplies(sec->fields, list); break;
        default: showServers(list); break;
        }
    }
    // The guard covers a null argv, which a host program calling this function directly may pass.
    return failureTail(argv != nullptr ? argv[0] : "", kSource, __LINE__, status);
}

VelmarStatus VelmarGetpbinfoHelp(void) {
    velmar::printHelpHead("getpbinfo");
    VelmarPrint("velmar getpbinfo\n");
    return VELMAR_OK;
}

} // extern "C"
