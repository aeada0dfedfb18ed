// getpminfo: the power management status of the chassis in five titled sections: real-time power and energy
// statistics, the chassis power status, the power policy configuration and the power budgeting figures.
#include <string>

#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

// The section table and its field tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow realTimePowerStatsTable[], realTimeEnergyStatsTable[],
    systemPowerStatusTable[], systemPowerPolicyConfigTable[], powerBudgetingTable[];
// A const object at namespace scope has internal linkage in C++ unless it was declared extern
// before, so without these declarations the tables could not be reached from outside.
VELMAR_API extern const ReportSectionRow pminfoTable[];

// Each row holds a label, a group and the key looked up in the fetched list. The report loop uses
// the label and the key and stops at the null label, so that last row must stay.
const PropertyFieldRow realTimePowerStatsTable[] = {
    {"System Input Power", "POWER", "acPower"},
    {"Peak System Power", "POWER", "acPowerHi"},
    {"Peak System Power Start Time", "POWER", "acPowerHiStartTime"},
    {"Peak System Power Timestamp", "POWER", "acPowerHiTime"},
    {"Minimum System Power", "POWER", "acPowerLo"},
    {"Minimum System Power Start Time", "POWER", "acPowerLoStartTime"},
    {"Minimum System Power Timestamp", "POWER", "acPowerLoTime"},
    {"System Idle Power", "POWER", "acPowerIdle"},
    {"System Potential Power", "POWER", "acPowerPotential"},
    {"System Input Current Reading", "POWER", "acPowerCurrentReading"},
    {nullptr, nullptr, nullptr},
};
// None of these keys has a rule in shown(), so the values are printed as they were fetched.
const PropertyFieldRow realTimeEnergyStatsTable[] = {
    {"System Energy Consumption", "POWER", "acEnergy"},
    {"System Energy Consumption Start Time", "POWER", "acEnergyStartTime"},
    {"System Energy Consumption Timestamp", "POWER", "acEnergyTime"},
    {nullptr, nullptr, nullptr},
};
// The values of these three rows arrive as codes, and shown() turns each into words with its own
// decoder.
const PropertyFieldRow systemPowerStatusTable[] = {
    {"Chassis Power State", "POWER", "chassisPowerState"},
    {"Overall Power Health", "POWER", "zhcPowerHealth"},
    {"Redundancy", "POWER", "psuRedundancyState"},
    {nullptr, nullptr, nullptr},
};
// The PSU engagement row is printed only if its power feature bit is set; the other two appear on
// every chassis.
const PropertyFieldRow systemPowerPolicyConfigTable[] = {
    {"System Input Power Cap", "POWER", "acPowerBudget"},
    {"Redundancy Policy", "POWER", "psuRedundancy"},
    {"Dynamic PSU Engagement Enabled", "POWER", "psuDynEng"},
    {nullptr, nullptr, nullptr},
};
// The first two rows are always printed. Each of the other five depends on its own bit in
// powerBudgetRows, matched by key in printed(), so a renamed key has to be changed there too.
const PropertyFieldRow powerBudgetingTable[] = {
    {"System Input Max Power Capacity", "POWER", "acPowerCapacity"},
    {"Input Redundancy Reserve", "POWER", "RedundancyReserve"},
    {"Input Power Allocated to Servers", "POWER", "ServerAllocation"},
    {"Input Power Allocated to Chassis Infrastructure", "POWER", "BaseConsumption"},
    {"Total Input Power Available for Allocation", "POWER", "AvailablePower"},
    {"Standby Input Power Capacity", "POWER", "RemainingPower"},
    {"Power Available for Server Power-on", "POWER", "AvailablePowerToServerOn"},
    {nullptr, nullptr, nullptr},
};

// Sections are printed in this order. All five name the same property set, yet each fetches it
// anew, so one failed fetch costs only its own section. The null title ends the loop.
const ReportSectionRow pminfoTable[] = {
    {"[Real-Time Power Statistics]", "SYSTEM", realTimePowerStatsTable, "PowerMgmtInfo"},
    {"[Real-Time Energy Statistics]", "SYSTEM", realTimeEnergyStatsTable, "PowerMgmtInfo"},
    {"[System Power Status]", "SYSTEM", systemPowerStatusTable, "PowerMgmtInfo"},
    {"[System Power Policy Configuration]", "SYSTEM", systemPowerPolicyConfigTable, "PowerMgmtInfo"},
    {"[Power Budgeting]", "SYSTEM", powerBudgetingTable, "PowerMgmtInfo"},
    {nullptr, nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getpminfo";
// Both the size of the list buffer and the limit passed to the fetch; the two must stay equal.
constexpr uint32_t kListSize = 16384;
constexpr uint32_t kValueSize = 64;
// The length of the longest label, "Input Power Allocated to Chassis Infrastructure", so the
// equals signs line up. A longer label needs a larger width.
constexpr int kLabelWidth = 47;

// The platform writes "(", "|", "%" and ")" as the capitals L, O, P and R: the first of each is put back.
std::string rewritten(std::string v) {
    // For example "340 W L1160 BTU/hr O 12PR" becomes "340 W (1160 BTU/hr | 12%)". Just the first
    // of each capital is replaced, so a text with other capital L, O, P or R letters before the
    // placeholder would come out wrong.
    constexpr std::pair<char, char> kPlaceholders[] = {{'L', '('}, {'O', '|'}, {'P', '%'}, {'R', ')'}};
    for (const auto &[from, to] : kPlaceholders)
        if (const size_t at = v.find(from); at != std::string::npos) v[at] = to;
    return v;
}

// The chassis power state read as a decimal number.
std::string chassisPowerText(const std::string &v) {
    // Several codes share a text: 1 and 2 are off, 3 to 5 are on the way up, 6 is on. Any other
    // number reads "Unknown".
    switch (codeValue(v.c_str())) {
    case 1:
    case 2: return "OFF";
    case 3:
    case 4:
    case 5: return "Powering ON";
    case 6: return "ON";
    default: return "Unknown";
    }
}

// Compares the text itself, not a number. Code 4 is shown as an empty value, and a text outside 0
// to 4 is passed through unchanged.
std::string redundancyText(const std::string &v) {
    if (v == "1") return "Yes";
    if (v == "0" || v == "2" || v == "3") return "No";
    if (v == "4") return "";
    return v;
}

// Whether a row is printed on this chassis: a few depend on the power features and budget rows.
bool printed(std::string_view key, const PlatInfo *p) {
    // budgetRow selects which of the two platform flag words the bit belongs to.
    struct Condition {
        std::string_view key;
        bool budgetRow;
        uint32_t bit;
    };
    static constexpr Condition kConditions[] = {
        {"psuDynEng", false, 0x4},      {"ServerAllocation", true, 0x8}, {"BaseConsumption", true, 0x10},
        {"AvailablePower", true, 0x20}, {"RemainingPower", true, 0x40},  {"AvailablePowerToServerOn", true, 0x80},
    };
    // With powerBudgetRows at 0x28, bits 0x8 and 0x20 are set: the server allocation and available
    // power rows are printed, and the other three budget rows are left out.
    for (const Condition &c : kConditions)
        if (c.key == key) return ((c.budgetRow ? p->powerBudgetRows : p->powerFeatures) & c.bit) != 0;
    // A key without a condition is printed on every chassis.
    return true;
}

// The value of a row as the report shows it.
std::string shown(std::string_view key, const std::string &v, const PlatInfo *p) {
    // Keys are compared whole, so "acPowerHi" does not take in "acPowerHiTime", whose value must
    // not have its capitals replaced.
    static constexpr std::string_view kRewritten[] = {"acPower",     "acPowerHi",        "acPowerLo",
                                                      "acPowerIdle", "acPowerPotential", "acPowerBudget"};
    for (std::string_view k : kRewritten)
        if (k == key) return rewritten(v);
    if (key == "chassisPowerState") return chassisPowerText(v);
    if (key == "zhcPowerHealth") return powerHealthText(v);
    if (key == "psuRedundancyState") return redundancyText(v);
    if (key == "psuRedundancy") return redundancyPolicyText(v, p->redundancyPolicies);
    // Any value but "1" counts as not enabled, including an empty one.
    if (key == "psuDynEng") return v == "1" ? "Yes" : "No";
    return v;
}

} // namespace

extern "C" {

VelmarStatus VelmarGetpminfo(int argc, char **argv) {
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    // The name the command was called by goes into the failure report; the fixed name stands in if
    // there is none.
    const char *cmd = argv != nullptr && argv[0] != nullptr ? argv[0] : kSource;
    const PlatInfo *p = _gPlatInfo();
    // The status of the last fetch is the command's.
    VelmarStatus status = VELMAR_OK;
    for (const ReportSectionRow *sec = pminfoTable; sec->title != nullptr; ++sec) {
        // A new zeroed buffer for each section, so a value from the section before cannot be found
        // by mistake.
        std::string list(kListSize, '\0');
        VelmarPrint("\n%s", sec->title);
        status = GetProperty(sec->cls, sec->set, kListSize, list.data());
        // The title has been printed by now, so a failed section shows as a heading without rows
        // and the report goes on with the next one.
        if (status != VELMAR_OK) continue;
        for (const PropertyFieldRow *row = sec->fields; row->label != nullptr; ++row) {
            std::string v;
            lookup(list.c_str(), row->key, v, kValueSize);
            if (!printed(row->key, p)) continue;
            VelmarPrint("%-*s = %s", kLabelWidth, row->label, shown(row->key, v, p).c_str());
        }
    }
    // Receives the final status together with the names used for reporting it, and its answer
    // becomes the command's result.
    return failureTail(cmd, kSource, __LINE__, status);
}

VelmarStatus VelmarGetpminfoHelp(void) {
    velmar::printHelpHead("getpminfo");
    VelmarPrint("velmar getpminfo\n");
    return VELMAR_OK;
}

} // extern "C"
