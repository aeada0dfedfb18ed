// getpbinfo: the chassis power budget, the power supplies and the power allocated to each server.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "blade_loc.h"
#include "chassis_svc.h"
#include "periph_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

struct ReportSectionRow {
    const char *title;
    const char *cls;
    const PropertyFieldRow *fields;
    const char *set;
};

const PropertyFieldRow powerBudgetTable[] = {
    {"System Input Power", "POWER", "acPower"},
    {"Peak System Power", "POWER", "acPowerHi"},
    {"Peak System Power Timestamp", "POWER", "acPowerHiTime"},
    {"Minimum System Power", "POWER", "acPowerLo"},
    {"Minimum System Power Timestamp", "POWER", "acPowerLoTime"},
    {"Overall Power Health", "POWER", "zhcPowerHealth"},
    {"Redundancy", "POWER", "psuRedundancyState"},
    {"System Input Power Cap", "POWER", "acPowerBudget"},
    {"Redundancy Policy", "POWER", "psuRedundancy"},
    {"Dynamic PSU Engagement Enabled", "POWER", "psuDynEng"},
    {"System Input Max Power Capacity", "POWER", "acPowerCapacity"},
    {"Input Redundancy Reserve", "POWER", "RedundancyReserve"},
    {"Input Power Allocated to Servers", "POWER", "ServerAllocation"},
    {"Input Power Allocated to Chassis Infrastructure", "POWER", "BaseConsumption"},
    {"Total Input Power Available for Allocation", "POWER", "AvailablePower"},
    {"Standby Input Power Capacity", "POWER", "RemainingPower"},
    {"Server Based Power Management Mode", "POWER", "CHASSIS_POWER_external_management_mode"},
    {"Max Power Conservation Mode", "POWER", "CHASSIS_POWER_max_conservation_mode"},
    {"Server Performance Over Power Redundancy", "POWER", "CHASSIS_POWER_performance_over_redundancy"},
    {"Power Available for Server Power-on", "POWER", "AvailablePowerToServerOn"},
    {"Extended Power Performance(EPP) Status", "POWER", "ChassisEPPStatus"},
    {"Available Power in EPP Pool", "POWER", "ChassisEPPAvailable"},
    {"Used Power in EPP Pool", "POWER", "ChassisEPPUsed"},
    {"EPP Percent - Available", "POWER", "ChassisEPPPercentAvailable"},
    {"EPP Error Messages", "POWER", "ChassisEPPErrorMessage"},
    {nullptr, nullptr, nullptr},
};

const PropertyFieldRow powersupplystatusTable[] = {
    {"<Name>", "PS", "PS"},
    {"<Model>", "PS", "psuPresent"},
    {"<Power State>", "PS", "psuState"},
    {"<Input Current>", "PS", "psuAcCurrent"},
    {"<Input Volts>", "PS", "psuAcVolts"},
    {"<Output Rated Power>", "PS", "psuCapacity"},
    {nullptr, nullptr, nullptr},
};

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

const ReportSectionRow pbinfoTable[] = {
    {"[Power Budget Status]", "SYSTEM", powerBudgetTable, "PowerMgmtInfo"},
    {"[Chassis Power Supply Status Table]", "SENSOR", powersupplystatusTable, "PowerSupply"},
    {"[Server Module Power Allocation Table]", "SERVER", serverpowerconsumptionTable, "BladeInfo"},
    {nullptr, nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getpbinfo";
constexpr uint32_t kListSize = 65535;
constexpr uint32_t kValueSize = 64;
constexpr int kLabelWidth = 47;
constexpr size_t kCellMax = 79;
constexpr size_t kLineMax = 511;

// The value of a key as the report reads it: 63 characters, empty when absent.
std::string value(const char *list, const std::string &key) {
    std::string v;
    lookup(list, key.c_str(), v, kValueSize);
    return v;
}

std::string cutAtW(const std::string &v) {
    const size_t w = v.find('W');
    return w == std::string::npos ? v : v.substr(0, w + 1);
}

std::string stamp(uint32_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    char buf[64] = "";
    if (localtime_r(&tt, &tmv) != nullptr) std::strftime(buf, sizeof buf, "%T %m/%d/%Y", &tmv);
    return buf;
}

std::string redundancyText(const std::string &v) {
    if (v == "1") return "Yes";
    if (v == "0" || v == "2" || v == "3" || v == "4") return "No";
    return v;
}

std::string externalMode() {
    uint32_t t = 0;
    if (mms_pwrmgmt_get_external_management_mode_timestamp(&t) != 0) return "READ ERROR";
    return t == 0 ? "No" : stamp(t);
}

std::string conservationMode() {
    uint32_t on = 0;
    if (mms_pwrmgmt_get_max_conservation_mode(&on) != 0) return "READ ERROR";
    if (on == 0) return "No";
    uint32_t t = 0;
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
    VelmarPrint("%s", line);
}

bool bladeEnclosure() {
    const uint32_t type = _gPlatInfo()->platformType;
    return type == 0 || type == 4;
}

void showBudget(const char *list) {
    for (int i = 0; powerBudgetTable[i].label != nullptr; ++i) {
        const PlatInfo *p = _gPlatInfo();
        const int row = i + 1;
        const PropertyFieldRow &f = powerBudgetTable[i];
        bool shown = true;
        switch (row) {
        case 10: shown = (p->powerFeatures & 0x4) != 0; break;
        case 13: shown = (p->powerBudgetRows & 0x8) != 0; break;
        case 14: shown = (p->powerBudgetRows & 0x10) != 0; break;
        case 15: shown = (p->powerBudgetRows & 0x20) != 0; break;
        case 16: shown = (p->powerBudgetRows & 0x40) != 0; break;
        case 17: shown = (p->powerFeatures & 0x1) != 0; break;
        case 19: shown = (p->powerFeatures & 0x2) != 0; break;
        default: shown = row < 21 || bladeEnclosure(); break;
        }
        if (!shown) continue;
        const std::string v = row == 25 ? std::string() : value(list, f.key);
        switch (row) {
        case 3:
        case 5:
        case 21:
        case 22:
        case 23:
        case 24: printRow(f.label, v); break;
        case 6: printRow(f.label, powerHealthText(v)); break;
        case 7: printRow(f.label, redundancyText(v)); break;
        case 9: printRow(f.label, redundancyPolicyText(v, _gPlatInfo()->redundancyPolicies)); break;
        case 10: printRow(f.label, v == "1" ? "Yes" : "No"); break;
        case 17: printRow(f.label, externalMode()); break;
        case 18: printRow(f.label, conservationMode()); break;
        case 19: printRow(f.label, performanceOverRedundancy()); break;
        case 20: printRow(f.label, (_gPlatInfo()->powerBudgetRows & 0x80) != 0 ? cutAtW(v) : v); break;
        case 25: {
            if (value(list, "ChassisEPPStatusValue") != "3") break;
            char line[kLineMax + 1];
            std::snprintf(line, sizeof line, "%-*s", kLabelWidth, f.label);
            VelmarPrint("%s", line);
            VelmarPrint("%s", "");
            for (int n = 0; n <= 34; ++n) {
                std::string msg;
                if (!lookup(list, (std::string(f.key) + std::to_string(n)).c_str(), msg, kValueSize)) break;
                std::snprintf(line, sizeof line, "\t%-*s", kLabelWidth, msg.c_str());
                VelmarPrint("%s", line);
            }
            break;
        }
        default: printRow(f.label, cutAtW(v)); break;
        }
    }
}

std::string psuStateText(const std::string &v, const std::string &health) {
    static const char *const names[] = {"Unknown",     "Slot Empty", "Init",     "Online", "Standby",
                                        "Diagnostics", "",           "Updating", "Offline"};
    if (v.size() == 1 && v[0] >= '0' && v[0] <= '8') {
        if (v[0] == '6') return health == "21810" ? "Failed(No Input Power)" : "Failed";
        return names[v[0] - '0'];
    }
    return v;
}

void showSupplies(const char *list) {
    auto width = [](const PropertyFieldRow &f) { return std::strcmp(f.label, "<Power State>") == 0 ? 23 : 16; };
    std::string header;
    for (const PropertyFieldRow *f = powersupplystatusTable; f->label != nullptr; ++f)
        appendCell(header, width(*f), f->label, kCellMax, kLineMax);
    VelmarPrint("%s", header.c_str());
    const uint32_t count = _gPlatInfo()->numPsus;
    for (uint32_t n = 1; n <= count; ++n) {
        const std::string num = std::to_string(n);
        std::string line;
        bool present = true;
        for (const PropertyFieldRow *f = powersupplystatusTable; f->label != nullptr; ++f) {
            const std::string key = std::string(f->key) + num;
            std::string cell;
            if (f == &powersupplystatusTable[0]) {
                cell = "PS" + num;
            } else if (f == &powersupplystatusTable[1]) {
                if (value(list, key) == "0") {
                    present = false;
                    cell = "Not Present";
                } else {
                    char part[12] = "";
                    psu_fru_part_num_get(n, part);
                    part[sizeof part - 1] = '\0';
                    cell = part[0] != '\0' ? part : "Present";
                }
            } else if (f == &powersupplystatusTable[2]) {
                cell = psuStateText(value(list, key), value(list, "psuHealth" + num));
            } else if (!present) {
                cell = "N/A";
            } else if (f == &powersupplystatusTable[5]) {
                cell = cutAtW(value(list, key));
            } else {
                cell = value(list, key);
            }
            appendCell(line, width(*f), cell, kCellMax, kLineMax);
        }
        VelmarPrint("%s", line.c_str());
    }
}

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

void serverLine(const char *list, const BladeLoc &loc, int nameWidth) {
    const std::string t = mms_blade_clt_to_str(&loc);
    const std::string status = value(list, "bladePresent" + t);
    const bool present = status == "1";
    const bool extension = status == "3" || status == "5";
    const std::string master = value(list, "bladeMasterSlot" + t);
    std::string line;
    appendCell(line, 8, value(list, "bladeSlot" + t), kCellMax, kLineMax);
    std::string name = value(list, "bladeSlotName" + t);
    const size_t nameCell = static_cast<size_t>(nameWidth) + 1;
    if (name.size() > nameCell) name.resize(nameCell);
    appendCell(line, static_cast<int>(nameCell), name, kCellMax, kLineMax);
    const std::string power = extension ? "Extension(" + std::to_string(codeValue(master.c_str())) + ")"
                                        : serverPowerText(value(list, "bladePowerStatus" + t));
    appendCell(line, 16, power, kCellMax, kLineMax);
    appendCell(line, 16, present ? value(list, "bladeBudgetAlloc" + t) + " W" : "N/A", kCellMax, kLineMax);
    appendCell(line, 12, value(list, "bladePriority" + t), kCellMax, kLineMax);
    appendCell(line, 16, present ? trimRight(value(list, "bladeModel" + t)) : "N/A", kCellMax, kLineMax);
    VelmarPrint("%s", line.c_str());
}

void showServers(const char *list) {
    const uint32_t slots = _gPlatInfo()->numServerSlots;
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
    for (uint32_t n = 1; n <= slots && n <= 255; ++n) {
        const bool split =
            n <= slots / 2 && lookup(list, ("bladePresent" + std::to_string(n) + "a").c_str(), ignored, kValueSize);
        if (split) {
            for (uint8_t sub = 1; sub <= 4; ++sub) serverLine(list, BladeLoc{static_cast<uint8_t>(n), sub}, nameWidth);
        } else {
            serverLine(list, BladeLoc{static_cast<uint8_t>(n), 0}, nameWidth);
        }
    }
}

} // namespace

extern "C" {

VelmarStatus VelmarGetpbinfo(int argc, char **argv) {
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    VelmarStatus status = VELMAR_OK;
    std::vector<char> list(kListSize, '\0');
    for (const ReportSectionRow *sec = pbinfoTable; sec->title != nullptr; ++sec) {
        if (sec->fields == serverpowerconsumptionTable && (_gPlatInfo()->powerBudgetRows & 0x1) == 0) continue;
        std::fill(list.begin(), list.end(), '\0');
        VelmarPrint("\n%s", sec->title);
        status = GetProperty(sec->cls, sec->set, kListSize, list.data());
        if (status != VELMAR_OK) continue;
        list[kListSize - 1] = '\0';
        if (sec->fields == powerBudgetTable) showBudget(list.data());
        else if (sec->fields == powersupplystatusTable) showSupplies(list.data());
        else showServers(list.data());
    }
    return failureTail(argv != nullptr ? argv[0] : "", kSource, __LINE__, status);
}

VelmarStatus VelmarGetpbinfoHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("getpbinfo -- %s\n", "get power budget status information");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getpbinfo\n");
    return VELMAR_OK;
}

} // extern "C"
