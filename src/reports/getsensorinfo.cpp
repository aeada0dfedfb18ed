// getsensorinfo: fans and blowers, temperatures, power supplies, cables and the intrusion switch, in the full
// view (tag columns) or the compact view (-c).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_family.h"
#include "chassis_svc.h"
#include "panel_status.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {
// The column a row of a column table stands for: its tag is only its header text.
enum SensorColumn : uint32_t {
    // The kind picks a cell's width, visibility and formatting in both views. The closing row of a
    // column table leaves it out, so it is zero there and equals kColType; loops must therefore
    // stop on the null label and never on the kind.
    kColType,
    kColNumber,
    kColName,
    kColStatus,
    kColReading,
    kColUnits,
    kColLowerWarning,
    kColLowerCritical,
    kColUpperWarning,
    kColUpperCritical,
    kColPwm,
    kColHealth,
    // Kept apart from kColStatus because the compact view gives it 6 characters, not 13, and swaps
    // its header text.
    kColDoorStatus, // the intrusion status, "<status>" in the compact header
};
// The sections of the report.
enum SensorSection : uint32_t { kSectionFans, kSectionTemps, kSectionSupplies, kSectionCables, kSectionIntrusion };
} // namespace

extern "C" {

// For fans, temperatures and supplies, table and label are also the arguments of GetProperty, so
// changing a label changes what is read. typeName is only the title in the compact view. Cables
// and intrusion get their data from other calls.
typedef struct SensorSectionRow {
    const char *label;
    const char *table;
    const char *typeName;
    const PropertyFieldRow *columns;
    uint32_t kind;
} SensorSectionRow;

// The section table and its column tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow sensorFanTable[], sensorTempTable[], sensorPSTable[], sensorCableTable[],
    sensorChassisIntrusionTable[];
// A const object at namespace scope has internal linkage in C++, so the definitions below are
// visible outside only because these extern declarations come first.
VELMAR_API extern const SensorSectionRow sensorinfoTable[];

// The compact view walks this table and reads key plus fan number, so "FanRPMTach1" for fan 3 is
// looked up as "FanRPMTach13". Status must stay ahead of the reading and the thresholds, because
// its cell decides how their zeros are shown. The full view takes only labels and kinds from here,
// for its header.
const PropertyFieldRow sensorFanTable[] = {
    {"<senType>", "SENSOR", "FanSpeed", kColType},
    {"<Num>", "SENSOR", "FanID", kColNumber},
    {"<sensorName>", "SENSOR", "FanName", kColName},
    {"<status>", "SENSOR", "FanOperationalStatus", kColStatus},
    {"<reading>", "SENSOR", "FanRPMTach1", kColReading},
    {"<units>", "SENSOR", "rpm", kColUnits},
    {"<LW>", "SENSOR", "FanLowerNonCriticalThreshold", kColLowerWarning},
    {"<LC>", "SENSOR", "FanLowerCriticalThreshold", kColLowerCritical},
    {"<UW>", "SENSOR", "FanUpperNonCriticalThreshold", kColUpperWarning},
    {"<UC>", "SENSOR", "FanUpperCriticalThreshold", kColUpperCritical},
    {"<PWM>", "SENSOR", "FanPWMMax", kColPwm},
    {nullptr, nullptr, nullptr},
};
// The compact view reads the chassis sensor with these keys plus "1". The server rows are printed
// in a fixed order by compactTemps, so moving a row here shifts the header and the chassis line
// but not the server lines.
const PropertyFieldRow sensorTempTable[] = {
    {"<senType>", "SENSOR", "Temp", kColType},
    {"<Num>", "SENSOR", "TempSensorID", kColNumber},
    {"<sensorName>", "SENSOR", "TempSensorName", kColName},
    {"<status>", "SENSOR", "TempHealth", kColStatus},
    {"<reading>", "SENSOR", "TempCurrentValue", kColReading},
    {"<units>", "SENSOR", "Celsius", kColUnits},
    {"<LW>", "SENSOR", "TempLowerNonCriticalThreshold", kColLowerWarning},
    {"<LC>", "SENSOR", "TempLowerCriticalThreshold", kColLowerCritical},
    {"<UW>", "SENSOR", "TempUpperNonCriticalThreshold", kColUpperWarning},
    {"<UC>", "SENSOR", "TempUpperCriticalThreshold", kColUpperCritical},
    {nullptr, nullptr, nullptr},
};
// These rows only make the header. fullPsus and compactPsus print their cells in this same order
// by hand, so a change here needs the same change in both.
const PropertyFieldRow sensorPSTable[] = {
    {"<senType>", "SENSOR", "PWR", kColType},        {"<Num>", "SENSOR", "", kColNumber},
    {"<sensorName>", "SENSOR", "PS-", kColName},     {"<status>", "SENSOR", "psuState", kColStatus},
    {"<health>", "SENSOR", "psuHealth", kColHealth}, {nullptr, nullptr, nullptr},
};
// The keys are null because cable presence comes from panel status words and not from a property
// list.
const PropertyFieldRow sensorCableTable[] = {
    {"<senType>", nullptr, nullptr, kColType},
    {"<Num>", nullptr, nullptr, kColNumber},
    {"<sensorName>", nullptr, nullptr, kColName},
    {"<status>", nullptr, nullptr, kColStatus},
    {nullptr, nullptr, nullptr},
};
// The two spaces that lead the last label match those in "  Open" and "  Closed" of the full view.
const PropertyFieldRow sensorChassisIntrusionTable[] = {
    {"<senType>", nullptr, nullptr, kColType},
    {"<Num>", nullptr, nullptr, kColNumber},
    {"<sensorName>", nullptr, nullptr, kColName},
    {"  <Status>", nullptr, nullptr, kColDoorStatus},
    {nullptr, nullptr, nullptr},
};

// Both views print the sections in this order and stop at the row whose label is null.
const SensorSectionRow sensorinfoTable[] = {
    {"Fan", "SENSOR", "FanSpeed", sensorFanTable, kSectionFans},
    {"Temperature", "SENSOR", "Temp", sensorTempTable, kSectionTemps},
    {"PowerSupply", "SENSOR", "Power", sensorPSTable, kSectionSupplies},
    {"Cable", "SENSOR", "Cable", sensorCableTable, kSectionCables},
    {"Intrusion", "SENSOR", "Door", sensorChassisIntrusionTable, kSectionIntrusion},
    {nullptr, nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getsensorinfo";
// Serves both as the capacity of the list buffers and as the size told to the property calls, so
// the two cannot drift apart.
constexpr uint32_t kListSize = 10240;
// Also the size of the local buffers that readIntrusion fills.
constexpr uint32_t kValueSize = 45;
constexpr size_t kCellMax = 60;
constexpr size_t kLineMax = 255;
constexpr uint32_t kIntrusionItem = 426;
// The compact view is entered without argv, so its failure lines take the command name from here.
constexpr const char *kCompactCmd = "getsensorinfo -c";
// The name the compact view's server reads give their system-log line.
constexpr const char *kCompactServerCmd = "getsensor -c";
// The health code of a failed supply without input power.
constexpr long kNoInputPowerHealth = 0x5532;

constexpr ChassisFamily kBlade = CHASSIS_FAMILY_BLADE_ENCLOSURE;
constexpr ChassisFamily kStorage = CHASSIS_FAMILY_SHARED_STORAGE;
constexpr ChassisFamily kSled = CHASSIS_FAMILY_SLED;

ChassisFamily family() { return ChassisFamilyOf(_gPlatInfo()->platformType); }

// A value of a list (empty when absent), read into the report's 45-byte value buffer.
std::string val(const char *list, const std::string &key) {
    std::string v;
    lookup(list, key.c_str(), v, kValueSize);
    return v;
}
// The same from a list read once for many lookups.
std::string val(const PropList &list, const std::string &key) {
    std::string v;
    list.lookup(key, v, kValueSize);
    return v;
}
// Builds a numbered key: "FanID" with 3 reads "FanID3".
std::string val(const PropList &list, const char *key, uint32_t n) {
    return val(list, std::string(key) + std::to_string(n));
}

// Without a space, find returns npos and the whole text comes back; "0 rpm" gives "0".
std::string firstWord(const std::string &v) { return v.substr(0, v.find(' ')); }
// Cuts at the first dash: "A-2-B" gives "2-B". A text without a dash and one that ends in a dash
// both give an empty string, so a caller that must tell them apart passes has.
std::string afterDash(const std::string &v, bool *has = nullptr) {
    const size_t d = v.find('-');
    if (has) *has = d != std::string::npos;
    return d == std::string::npos ? std::string() : v.substr(d + 1);
}

// Only the refusal 0x2018 is a privilege error; the other refusal words are failures like any other.
VelmarStatus mapPrivilege(VelmarStatus s) {
    return s == PLAT_ERR_PRIVILEGE ? static_cast<VelmarStatus>(VELMAR_ERR_PRIVILEGE) : s;
}

// Thresholds share a narrow width in both views and, for fans, the zero rule in the compact one.
bool isThreshold(uint32_t column) {
    return column == kColLowerWarning || column == kColLowerCritical || column == kColUpperWarning ||
           column == kColUpperCritical;
}
bool isWarning(uint32_t column) { return column == kColLowerWarning || column == kColUpperWarning; }

// Fan status text; sets known for "OK" and "Not OK".
std::string fanStatus(ChassisFamily f, uint32_t n, const PropList &list, bool absent, bool fullView, bool &known) {
    // The state code is turned into text by family: "2" is a fault except on the blade enclosure.
    // A missing state matches none of the codes and lands in the last branch.
    const PlatInfo *p = _gPlatInfo();
    const std::string s = val(list, "FanOperationalStatus", n);
    std::string text;
    if (s == "1") {
        text = "OK";
    } else if (s == "2") {
        text = f == kBlade ? "OK" : "Not OK";
    } else if (s == "0") {
        // Fan numbers run through the fans and then the blowers, so with 6 fans number 7 is the
        // first blower. On these two families a blower in state "0" is described by its presence
        // value: "0" becomes "N/A", other text is shown as it is.
        if ((f == kStorage || f == kSled) && n > p->numFans) {
            const std::string presence = val(list, "FanPresence", n);
            text = presence == "0" ? "N/A" : presence;
        } else {
            text = "Slot Empty";
        }
    } else {
        // Only the full view can get "Slot Empty" here, for a blade fan whose ID reads "0"; the
        // compact view passes false for both flags.
        text = fullView && f == kBlade && absent ? "Slot Empty" : "Not OK";
    }
    // The flag is judged from the final text, so a presence text that happens to read "OK" counts
    // as known too. zeroRule depends on it.
    known = text == "OK" || text == "Not OK";
    return text;
}

// A zero is a real measurement only when the fan's state is known. "0 rpm" becomes "N/A" for an
// empty slot but stays "0 rpm" for a fan that is "Not OK".
std::string zeroRule(bool known, const std::string &v) { return !known && firstWord(v) == "0" ? "N/A" : v; }

// Besides the text it reports through empty whether the slot holds no supply, which psuHealth
// needs, so it must be called first for a given supply. A state outside "0" to "8" is returned
// unchanged.
std::string psuStatus(const PropList &list, uint32_t n, bool compact, bool &empty) {
    const std::string s = val(list, "psuState", n);
    empty = false;
    if (s == "0") return "Unknown";
    if (s == "1") {
        empty = true;
        return "Slot Empty";
    }
    if (s == "2") return "Init";
    if (s == "3") return "Online";
    if (s == "4") return "Standby";
    if (s == "5") return compact ? "Diag" : "Diagnostics";
    if (s == "6") {
        // Only a failed supply has its health code consulted for the status text, to tell lost
        // input power from other failures.
        const bool noAc = codeValue(val(list, "psuHealth", n).c_str()) == kNoInputPowerHealth;
        return noAc ? (compact ? "Fail(No AC)" : "Failed(No AC)") : "Failed";
    }
    if (s == "7") return "Updating";
    if (s == "8") return "Offline";
    return s;
}

// An empty slot gets "N/A" before its health code is looked at; otherwise code 0 is healthy and
// any other code is not.
std::string psuHealth(const PropList &list, uint32_t n, bool empty) {
    if (empty) return "N/A";
    return codeValue(val(list, "psuHealth", n).c_str()) == 0 ? "OK" : "Not OK";
}

// Either marker counts for either cable, so callers need not know which of the two reads gave the
// word.
bool cableUnreadable(uint32_t word) {
    return word == PANEL_LCD_STATUS_UNREADABLE || word == PANEL_IO_STATUS_UNREADABLE;
}

// Cable 1 is the IO cable and any other number the front panel one; cableFailure uses the same
// split and must stay in step with it.
uint32_t cableWord(int n) { return n == 1 ? GetIoControlPanelStatus() : GetLcdFrontPanelStatus(); }

const char *cableFailure(int n) {
    return n == 1 ? "Failed to get IO-Cable presence info." : "Failed to get FPC-Cable presence info.";
}

// The caller's buffer must hold kValueSize bytes. It is emptied first, so a read that writes
// nothing leaves a valid string. The result is the raw status, where 0 means success.
uint32_t readIntrusion(char *value) {
    value[0] = '\0';
    return cfgGetByIndx(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kIntrusionItem, value, kValueSize);
}

// The server locations of the temperature sections: every slot and sub-slot whose list reads and whose
// server is present. Calls show(location text, list) for each; returns the status of the last read.
template <typename Show>
VelmarStatus eachServer(const char *cmd, bool compact, ReportStatus *st, Show show) {
    // The buffer is this function's own, so the chassis list that the calling section still uses
    // is not overwritten by server reads.
    const PlatInfo *p = _gPlatInfo();
    VelmarStatus last = VELMAR_OK;
    textkit::ReadBuffer list(kListSize);
    for (uint32_t slot = 1; slot <= p->numServerSlots; ++slot) {
        // Sub-slot 0 is read along with 1 to 4, which makes five reads per slot: 10 for two slots.
        for (uint32_t sub = 0; sub <= 4; ++sub) {
            const BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)};
            // The buffer is reused for the next location, so it is emptied to keep a previous
            // server's values from showing up in it.
            list.data()[0] = '\0';
            const VelmarStatus s = GetServerPropertyClt(&loc, "SERVER", "BladeConfigInfoClt", kListSize, list.data());
            // Overwritten by each read, successes included: a refusal in slot 1 followed by a good
            // final read returns VELMAR_OK. The earlier failure survives only in st.
            last = mapPrivilege(s);
            if (st) st->step(last);
            if (s != VELMAR_OK) {
                // The unmapped status is tested here, so a refusal gives the user the privilege
                // message while other failures are traced; neither stops the walk.
                if (s == PLAT_ERR_PRIVILEGE) VelmarError(VELMAR_MSG_PRIVILEGE);
                else traceFailure(compact ? kCompactServerCmd : cmd, kSource, __LINE__, s);
                continue;
            }
            uint8_t present = 0;
            // The read has already been counted as a step, so an absent server leaves a status but
            // no row.
            if (bm_is_blade_present(&loc, &present) != 0 || present == 0) continue;
            const char *t = mms_blade_clt_to_str(&loc);
            // The location text doubles as the suffix of the server's keys, and a std::string
            // cannot be built from a null pointer, hence the empty fallback.
            show(std::string(t ? t : ""), list.text());
        }
    }
    return last;
}

// ------------------------------------------------------------------------------------------- full view
int fullWidth(uint32_t column) { return column == kColNumber || isThreshold(column) ? 8 : 16; }

// Header and rows both pass through this filter, which keeps them aligned. Of the 11 fan columns
// the blade enclosure shows 8, the sled 9 and shared storage 11. Hiding the whole intrusion
// section leaves its header empty, and fullSection then prints none.
bool fullShows(ChassisFamily f, uint32_t section, uint32_t column) {
    const bool bladeOrSled = f == kBlade || f == kSled;
    if (section == kSectionIntrusion && bladeOrSled) return false;
    if (isWarning(column) && bladeOrSled) return false;
    if (column == kColPwm && f == kBlade) return false;
    return true;
}

// Collects one line so that it goes out in a single print. It keeps a reference to the section
// row, which must outlive it.
class FullRow {
public:
    FullRow(ChassisFamily f, const SensorSectionRow &sec) : f_(f), sec_(sec) {}
    // Callers may pass a column their family does not show; it is dropped here. Cells appear in
    // call order, so calls must follow the order of the section's column table.
    void cell(uint32_t column, const std::string &text) {
        if (!fullShows(f_, sec_.kind, column)) return;
        std::string c(text.substr(0, kCellMax));
        appendCell(line_, fullWidth(column), c, kCellMax, kLineMax);
    }
    void print() const { VelmarPrint("%s", line_.c_str()); }
    bool empty() const { return line_.empty(); }
    const std::string &text() const { return line_; }

private:
    ChassisFamily f_;
    const SensorSectionRow &sec_;
    std::string line_;
};

// The second line of a sled fan with two rotors.
void fullSecondRotor(ChassisFamily f, const SensorSectionRow &sec, const PropList &list, uint32_t n, bool known,
                     const std::string &status, const std::string &lc, const std::string &uc, const std::string &pwm) {
    // Number, name and reading are the second rotor's own; state, thresholds and PWM belong to the
    // whole fan and are handed over from its first line. The warning columns are left out because
    // a sled does not show them.
    const std::string tach2 = val(list, "FanTach2SensorName", n);
    FullRow rotor(f, sec);
    rotor.cell(kColType, "FanSpeed");
    rotor.cell(kColNumber, afterDash(tach2));
    rotor.cell(kColName, tach2);
    rotor.cell(kColStatus, status);
    rotor.cell(kColReading, zeroRule(known, val(list, "FanRPMTach2", n)));
    rotor.cell(kColUnits, "rpm");
    rotor.cell(kColLowerCritical, lc);
    rotor.cell(kColUpperCritical, uc);
    rotor.cell(kColPwm, pwm);
    rotor.print();
}

void fullFans(ChassisFamily f, const SensorSectionRow &sec, const PropList &list) {
    const PlatInfo *p = _gPlatInfo();
    // Blowers continue the numbering of the fans: 6 fans and 3 blowers give rows 1 to 9.
    for (uint32_t n = 1; n <= p->numFans + p->numBlowers; ++n) {
        const std::string id = val(list, "FanID", n);
        // On the blade enclosure an ID of "0" marks a fan that is not there.
        const bool absent = f == kBlade && id == "0";
        bool known = false;
        FullRow row(f, sec);
        const std::string tach1 = val(list, "FanTach1SensorName", n);
        bool hasDash = false;
        // The number shown starts as the fan's ID. A sled replaces it with the part of the sensor
        // name after the dash, if there is one, and an absent blade fan shows its position, since
        // its ID would read "0".
        std::string num = id;
        if (f == kSled) {
            const std::string after = afterDash(tach1, &hasDash);
            if (hasDash) num = after;
        } else if (f == kBlade && id == "0") {
            num = std::to_string(n);
        }
        std::string name = val(list, "FanName", n);
        if (f == kStorage) name += "-" + id;
        else if (f == kSled) name = tach1;
        // This has to run before the zeroRule calls below, because it sets known.
        const std::string status = fanStatus(f, n, list, absent, true, known);
        auto naIfAbsent = [&](const std::string &v) { return absent ? std::string("N/A") : v; };
        // Both critical thresholds are kept in variables because a second rotor's line repeats
        // them.
        const std::string lc = naIfAbsent(zeroRule(known, val(list, "FanLowerCriticalThreshold", n)));
        const std::string uc = naIfAbsent(zeroRule(known, val(list, "FanUpperCriticalThreshold", n)));
        const std::string pwm = val(list, "FanPWMMax", n);
        row.cell(kColType, "FanSpeed");
        row.cell(kColNumber, num);
        row.cell(kColName, name);
        row.cell(kColStatus, status);
        row.cell(kColReading, naIfAbsent(zeroRule(known, val(list, "FanRPMTach1", n))));
        row.cell(kColUnits, "rpm");
        // The warning thresholds skip naIfAbsent: only a blade fan can be absent, and the blade
        // enclosure does not show these columns.
        row.cell(kColLowerWarning, zeroRule(known, val(list, "FanLowerNonCriticalThreshold", n)));
        row.cell(kColLowerCritical, lc);
        row.cell(kColUpperWarning, zeroRule(known, val(list, "FanUpperNonCriticalThreshold", n)));
        row.cell(kColUpperCritical, uc);
        row.cell(kColPwm, pwm);
        row.print();
        // The second line must follow the fan's own at once, as it carries no fan name of its own
        // beyond the sensor's.
        if (f == kSled && val(list, "FanNumRotors", n) == "2")
            fullSecondRotor(f, sec, list, n, known, status, lc, uc, pwm);
    }
}

// Row 1 is the chassis sensor from the list already read. The servers follow, each from a list of
// its own, and their read failures are recorded in st.
void fullTemps(ChassisFamily f, const SensorSectionRow &sec, const PropList &list, const char *cmd, ReportStatus &st) {
    int number = 1;
    {
        FullRow row(f, sec);
        const std::string health = val(list, "TempHealth", 1);
        row.cell(kColType, "Temp");
        row.cell(kColNumber, std::to_string(number));
        row.cell(kColName, val(list, "TempSensorName", 1));
        // The chassis sensor is fine at health "5" or "0", whereas a server further down is fine
        // only at "3".
        row.cell(kColStatus, health == "5" || health == "0" ? "OK" : "Not OK");
        row.cell(kColReading, val(list, "TempCurrentValue", 1));
        row.cell(kColUnits, "Celsius");
        row.cell(kColLowerWarning, val(list, "TempLowerNonCriticalThreshold", 1));
        row.cell(kColLowerCritical, f == kBlade ? std::string("N/A") : val(list, "TempLowerCriticalThreshold", 1));
        row.cell(kColUpperWarning, val(list, "TempUpperNonCriticalThreshold", 1));
        row.cell(kColUpperCritical, val(list, "TempUpperCriticalThreshold", 1));
        row.print();
    }
    if (f == kBlade) return;
    // The returned last status is not needed here, since each read is already a step of st.
    eachServer(cmd, false, &st, [&](const std::string &t, const char *server) {
        FullRow row(f, sec);
        row.cell(kColType, "Temp");
        // Counts only the servers that are shown, so the first present one is number 2 whatever
        // its slot.
        row.cell(kColNumber, std::to_string(++number));
        row.cell(kColName, "Server-" + t);
        row.cell(kColStatus, val(server, "bladeHealth" + t) == "3" ? "OK" : "Not OK");
        row.cell(kColReading, val(server, "bladeSystemTemperature" + t));
        row.cell(kColUnits, "Celsius");
        if (f == kStorage) row.cell(kColLowerWarning, val(server, "bladeTempLowerNonCriticalThreshold" + t));
        row.cell(kColLowerCritical, val(server, "bladeTempLowerCriticalThreshold" + t));
        if (f == kStorage) row.cell(kColUpperWarning, val(server, "bladeTempUpperNonCriticalThreshold" + t));
        row.cell(kColUpperCritical, val(server, "bladeTempUpperCriticalThreshold" + t));
        row.print();
    });
}

void fullPsus(ChassisFamily f, const SensorSectionRow &sec, const PropList &list) {
    for (uint32_t n = 1; n <= _gPlatInfo()->numPsus; ++n) {
        FullRow row(f, sec);
        bool empty = false;
        row.cell(kColType, "PWR");
        row.cell(kColNumber, std::to_string(n));
        row.cell(kColName, "PS-" + std::to_string(n));
        // Fills empty for the health cell, so the two calls cannot be swapped: an empty slot must
        // show "Slot Empty" and "N/A".
        const std::string status = psuStatus(list, n, false, empty);
        row.cell(kColStatus, status);
        row.cell(kColHealth, psuHealth(list, n, empty));
        row.print();
    }
}

void fullCables(ChassisFamily f, const SensorSectionRow &sec, const char *cmd, ReportStatus &st) {
    const bool sled = f == kSled;
    for (int n = 1; n <= 2; ++n) {
        const uint32_t word = cableWord(n);
        // Tested before a row is built, so an unreadable cable gives an error and no row, and the
        // loop still goes on to the other cable.
        if (cableUnreadable(word)) {
            VelmarError("%s", cableFailure(n));
            failureTail(cmd, kSource, __LINE__, VELMAR_ERR_FAILED);
            st.step(VELMAR_ERR_FAILED);
            continue;
        }
        st.step(VELMAR_OK);
        FullRow row(f, sec);
        row.cell(kColType, "Cable");
        row.cell(kColNumber, std::to_string(n));
        row.cell(kColName, n == 1 ? (sled ? "Cable-IO" : "IO-Cable") : (sled ? "Cable-CP" : "FPC-Cable"));
        // A readable word of 0 means no cable is reported; any other readable word counts as
        // present.
        row.cell(kColStatus, word == 0 ? "N/A" : "OK");
        row.print();
    }
}

void fullIntrusion(ChassisFamily f, const SensorSectionRow &sec, const char *cmd, ReportStatus &st) {
    // No step is recorded for the other families, so this section does not affect their result.
    if (f != kStorage) return;
    char value[kValueSize];
    if (const uint32_t s = readIntrusion(value); s != 0) {
        st.step(failureTail(cmd, kSource, __LINE__, s));
        return;
    }
    st.step(VELMAR_OK);
    FullRow row(f, sec);
    row.cell(kColType, "Intrusion");
    row.cell(kColNumber, "1");
    row.cell(kColName, "Chassis Intrusion");
    row.cell(kColDoorStatus, codeValue(value) != 0 ? "  Open" : "  Closed");
    row.print();
}

// One section of the full view: its header, then its rows from its data.
void fullSection(ChassisFamily f, const SensorSectionRow &sec, const char *cmd, ReportStatus &st,
                 textkit::ReadBuffer &list) {
    // The header is built as a row from the table's labels, so it gets the same widths and the
    // same filter as the data.
    FullRow header(f, sec);
    for (const PropertyFieldRow *c = sec.columns; c->label != nullptr; ++c) header.cell(c->kind, c->label);
    if (!header.empty()) VelmarPrint("\n%s", header.text().c_str());
    // These two sections take no property list and must leave before GetProperty is called.
    if (sec.kind == kSectionCables) return fullCables(f, sec, cmd, st);
    if (sec.kind == kSectionIntrusion) return fullIntrusion(f, sec, cmd, st);
    // One buffer serves the sections in turn, so the previous section's text is cleared first.
    list.data()[0] = '\0';
    const VelmarStatus s = GetProperty(sec.table, sec.label, kListSize, list.data());
    if (s != VELMAR_OK) {
        // The header is already out at this point; the section stays without rows and the report
        // moves on to the next one.
        st.step(failureTail(cmd, kSource, __LINE__, s));
        return;
    }
    st.step(VELMAR_OK);
    switch (sec.kind) {
    case kSectionFans: fullFans(f, sec, PropList(list.text())); break;
    case kSectionTemps: fullTemps(f, sec, PropList(list.text()), cmd, st); break;
    case kSectionSupplies: fullPsus(f, sec, PropList(list.text())); break;
    default: break;
    }
}

// Walks the whole section table whatever fails on the way; the steps gathered in st decide the
// result.
VelmarStatus fullView(const char *cmd) {
    const ChassisFamily f = family();
    ReportStatus st;
    textkit::ReadBuffer list(kListSize);
    for (const SensorSectionRow *sec = sensorinfoTable; sec->label != nullptr; ++sec)
        fullSection(f, *sec, cmd, st, list);
    return st.result();
}

// ------------------------------------------------------------------------------------------- compact view
int compactWidth(uint32_t column) {
    // compactTemps, compactPsus, compactCables and the padded calls for second rotors repeat these
    // widths as plain numbers, so a change here must be carried into them.
    switch (column) {
    case kColName: return 19;
    case kColStatus: return 13;
    case kColReading: return 11;
    case kColDoorStatus: return 6;
    default: return isThreshold(column) ? 6 : 8;
    }
}

// The type stands in the section's title line and the unit is joined to the reading, so neither
// has a column.
bool compactShows(ChassisFamily f, uint32_t column) {
    return column != kColType && column != kColUnits && !(column == kColPwm && f == kBlade);
}

// Pads and cuts, so a long text cannot push the next column: at width 6, "123456789" prints
// "123456". padCell only pads and lets long text run on.
void cutCell(int width, const std::string &text) { VelmarPrintNoNewline("%-*.*s", width, width, text.c_str()); }
void padCell(int width, const std::string &text) { VelmarPrintNoNewline("%-*s", width, text.c_str()); }
// Returns the cell instead of printing it, for lines that are gathered first. The buffer limits
// the result to 159 characters.
std::string padded(int width, const std::string &text) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-*s", width, text.c_str());
    return buf;
}

// One fan of the compact view: its cells go out as they are made, those of a second rotor gather for the
// rotor's own line.
struct CompactFan {
    // The list is held by reference and must outlive the fan. known stays false until the status
    // cell has been made.
    ChassisFamily f;
    const PropList &list;
    uint32_t n;
    bool twoRotors;
    bool known = false;
    std::string rotor;
};

// The compact cell of a fan's column that has a value.
void compactFanCell(uint32_t column, const std::string &v, CompactFan &fan) {
    const ChassisFamily f = fan.f;
    const PropList &list = fan.list;
    const uint32_t n = fan.n;
    const int w = compactWidth(column);
    bool has = false;
    switch (column) {
    case kColNumber: {
        std::string num = v;
        if (f == kBlade && v == "0") num = std::to_string(n);
        if (f == kSled) {
            // A sled's number comes from the sensor name, "A-2" giving "2"; without a dash the
            // value from the list stays.
            const std::string after = afterDash(val(list, "FanTach1SensorName", n), &has);
            if (has) num = after;
        }
        cutCell(w, num);
        if (fan.twoRotors) {
            const std::string after = afterDash(val(list, "FanTach2SensorName", n), &has);
            if (has) fan.rotor += padded(8, after);
        }
        break;
    }
    case kColName: {
        std::string name = v;
        if (f == kStorage) name = v + "-" + val(list, "FanID", n);
        else if (f == kSled) name = val(list, "FanTach1SensorName", n);
        cutCell(w, name);
        if (fan.twoRotors) fan.rotor += padded(19, val(list, "FanTach2SensorName", n));
        break;
    }
    case kColStatus: {
        // The flag set here is read by the later reading, threshold and second rotor cells of this
        // fan.
        const std::string status = fanStatus(f, n, list, false, false, fan.known);
        cutCell(w, status);
        if (fan.twoRotors) fan.rotor += padded(13, status);
        break;
    }
    case kColReading: {
        const std::string z = zeroRule(fan.known, v);
        // The zero rule only decides between "N/A" and a value with its unit: "5200" becomes "5200
        // rpm  ", 10 characters in a column of 11, while "N/A" gets no unit.
        cutCell(w, z == "N/A" ? z : v + " rpm  ");
        if (fan.twoRotors) {
            const std::string r2 = val(list, "FanRPMTach2", n);
            const std::string z2 = zeroRule(fan.known, r2);
            fan.rotor += padded(11, z2 == "N/A" ? z2 : r2 + " rpm");
        }
        break;
    }
    case kColPwm:
        cutCell(w, v);
        // Added without padding because the PWM is the last cell of the rotor's line.
        if (fan.twoRotors) fan.rotor += v;
        break;
    default: {
        // Kinds without a case of their own print nothing here unless they are thresholds.
        if (!isThreshold(column)) break;
        std::string text = zeroRule(fan.known, v);
        // Unlike the full view, the compact header keeps the warning columns on the blade
        // enclosure, so they need a filler to hold the later cells in place.
        if (f == kBlade && isWarning(column)) text = "N/A";
        cutCell(w, text);
        if (fan.twoRotors) fan.rotor += padded(6, text);
        break;
    }
    }
}

VelmarStatus compactFans(const PropertyFieldRow *columns, const PropList &list) {
    const ChassisFamily f = family();
    const PlatInfo *p = _gPlatInfo();
    for (uint32_t n = 1; n <= p->numFans + p->numBlowers; ++n) {
        // Only a sled fan that reports exactly "2" rotors gathers a second line.
        CompactFan fan{f, list, n, f == kSled && val(list, "FanNumRotors", n) == "2"};
        for (const PropertyFieldRow *c = columns; c->label != nullptr; ++c) {
            if (c->kind == kColType || c->kind == kColUnits) continue;
            const std::string v = val(list, c->key, n);
            // A column whose value is missing prints no cell at all, not even padding.
            if (!v.empty() && compactShows(f, c->kind)) compactFanCell(c->kind, v, fan);
            // The line ends after the PWM column, or after the upper critical one on the blade enclosure.
            if (c->kind == (f == kBlade ? kColUpperCritical : kColPwm)) VelmarPrint(" ");
        }
        // The first rotor's line has already been ended by the loop, so the gathered one can go
        // out whole.
        if (fan.twoRotors) VelmarPrint("%s", fan.rotor.c_str());
    }
    return VELMAR_OK;
}

VelmarStatus compactTemps(const PropertyFieldRow *columns, const PropList &list, FirstFailure &failure) {
    const ChassisFamily f = family();
    int number = 1;
    for (const PropertyFieldRow *c = columns; c->label != nullptr; ++c) {
        if (c->kind == kColType || c->kind == kColUnits) continue;
        const int w = compactWidth(c->kind);
        // The blade enclosure gives only the upper critical threshold of this sensor; the other
        // three are filled with "N/A" without a lookup.
        if (f == kBlade && (isWarning(c->kind) || c->kind == kColLowerCritical)) {
            padCell(w, "N/A");
            continue;
        }
        const std::string v = val(list, c->key, 1);
        switch (c->kind) {
        case kColNumber: VelmarPrintNoNewline("%-*d", w, number); break;
        case kColStatus: padCell(w, v == "5" || v == "0" ? "OK" : "Not OK"); break;
        // The unit is added only to a real value: "23" becomes "23 C", "N/A" stays bare.
        case kColReading: padCell(w, v == "N/A" ? v : v + " C"); break;
        default: padCell(w, v); break;
        }
    }
    VelmarPrint(" ");
    if (f == kBlade) return VELMAR_OK;
    ReportStatus st;
    // Two results come out of the walk: the last read's status, which is returned and decides
    // whether the compact view goes on, and the failure kept in st, which is passed to the caller
    // below.
    const VelmarStatus last = eachServer(kCompactCmd, true, &st, [&](const std::string &t, const char *server) {
        const std::string temp = val(server, "bladeSystemTemperature" + t);
        // The uneven widths and spaces add up to the header's columns: 6 plus 2 spaces start the
        // name at 8, 18 plus 1 the status at 27, 12 plus 1 the reading at 40 and 10 plus 1 the
        // thresholds at 51, as the widths 8, 19, 13 and 11 do.
        VelmarPrintNoNewline("%-*s", 6, std::to_string(++number).c_str());
        VelmarPrintNoNewline("  %-*s", 18, ("Server-" + t).c_str());
        VelmarPrintNoNewline(" %-*s", 12, val(server, "bladeHealth" + t) == "3" ? "OK" : "Not OK");
        // The joined string is a temporary that lives until the end of the whole statement, so its
        // pointer is valid during the print.
        VelmarPrintNoNewline(" %-*s", 10, temp.empty() || temp == "N/A" ? "N/A" : (temp + " C").c_str());
        VelmarPrintNoNewline(" %-*s", 5, val(server, "bladeTempLowerNonCriticalThreshold" + t).c_str());
        VelmarPrintNoNewline(" %-*s", 5, val(server, "bladeTempLowerCriticalThreshold" + t).c_str());
        VelmarPrintNoNewline(" %-*s", 6, val(server, "bladeTempUpperNonCriticalThreshold" + t).c_str());
        VelmarPrint("%-*s", 5, val(server, "bladeTempUpperCriticalThreshold" + t).c_str());
    });
    failure.note(st.failure.status);
    return last;
}

VelmarStatus compactPsus(const PropList &list) {
    for (uint32_t n = 1; n <= _gPlatInfo()->numPsus; ++n) {
        bool empty = false;
        VelmarPrintNoNewline("%-*s", 8, std::to_string(n).c_str());
        VelmarPrintNoNewline("%-*s", 19, ("PS-" + std::to_string(n)).c_str());
        // Must come before the health cell, which relies on empty being set here.
        VelmarPrintNoNewline("%-*s", 13, psuStatus(list, n, true, empty).c_str());
        VelmarPrintNoNewline("%-*s", 8, psuHealth(list, n, empty).c_str());
        // The cells above leave the line open; this empty print ends it.
        VelmarPrint("%s", "");
    }
    return VELMAR_OK;
}

VelmarStatus compactCables() {
    // Set only by a failure, so cable 1 failing and cable 2 reading well still returns the
    // failure.
    VelmarStatus status = VELMAR_OK;
    for (int n = 1; n <= 2; ++n) {
        // Number and name go out before the cable is read, so here a failed cable has already
        // begun its line when the error is printed.
        VelmarPrintNoNewline("%-*s", 8, std::to_string(n).c_str());
        VelmarPrintNoNewline("%-*s", 19, n == 1 ? "IO-Cable" : "FPC-Cable");
        const uint32_t word = cableWord(n);
        if (cableUnreadable(word)) {
            VelmarError("%s", cableFailure(n));
            status = failureTail(kCompactCmd, kSource, __LINE__, VELMAR_ERR_FAILED);
            continue;
        }
        VelmarPrintNoNewline("%-*s", 40, word == 0 ? "N/A" : "OK");
        VelmarPrint(" ");
    }
    return status;
}

VelmarStatus compactIntrusion(const char *value) {
    VelmarPrintNoNewline("%-*d", 8, 1);
    VelmarPrintNoNewline("%-*s", 19, "Chassis Intrusion");
    VelmarPrintNoNewline("%-*s", 9, codeValue(value) != 0 ? "Open" : "Closed");
    VelmarPrint(" ");
    return VELMAR_OK;
}

// Prints the title line, then the column labels that pass compactShows, with the intrusion label
// replaced by one without leading spaces.
void compactHeader(ChassisFamily f, const SensorSectionRow &sec) {
    VelmarPrint("\nSensor Type: %s", sec.typeName);
    std::string header;
    for (const PropertyFieldRow *c = sec.columns; c->label != nullptr; ++c)
        if (compactShows(f, c->kind))
            appendCell(header, compactWidth(c->kind), c->kind == kColDoorStatus ? "<status>" : c->label, 255, 255);
    if (!header.empty()) VelmarPrint("%s", header.c_str());
}

// The rows of one section of the compact view and the status they leave; none when the section's read
// failed, which is then a step of its own.
std::optional<VelmarStatus> compactRows(const SensorSectionRow &sec, ReportStatus &st, textkit::ReadBuffer &list) {
    // An empty optional means the failure is already recorded and the report may go on; a status
    // is still to be recorded by the caller, which stops when it is not VELMAR_OK.
    if (sec.kind == kSectionCables) return compactCables();
    if (sec.kind == kSectionIntrusion) {
        char value[kValueSize];
        if (const uint32_t s = readIntrusion(value); s != 0) {
            st.step(failureTail(kCompactCmd, kSource, __LINE__, s));
            return std::nullopt;
        }
        return compactIntrusion(value);
    }
    list.data()[0] = '\0';
    if (const VelmarStatus s = GetProperty(sec.table, sec.label, kListSize, list.data()); s != VELMAR_OK) {
        st.step(failureTail(kCompactCmd, kSource, __LINE__, s));
        return std::nullopt;
    }
    switch (sec.kind) {
    case kSectionFans: return compactFans(sec.columns, PropList(list.text()));
    // The failure record of the whole report is passed in, so a server failure counts even when
    // the last server read succeeds.
    case kSectionTemps: return compactTemps(sec.columns, PropList(list.text()), st.failure);
    // Only the supplies are left here; the other four kinds are handled above.
    default: return compactPsus(PropList(list.text()));
    }
}

} // namespace

extern "C" {

// The exported printers take the raw list text and skip the header. The columns must end with a
// row whose label is null, as the loop in compactFans has no other stop.
VelmarStatus printFanDataTable(const PropertyFieldRow *columns, const char *list) {
    return compactFans(columns, PropList(list));
}
// The columns are not used by this printer or the two after it; they are accepted so that the five
// share one signature.
VelmarStatus printPowerDataTable(const PropertyFieldRow *, const char *list) { return compactPsus(PropList(list)); }
VelmarStatus printCableDataTable(const PropertyFieldRow *, const char *) { return compactCables(); }
VelmarStatus printIntrusionDataTable(const PropertyFieldRow *, const char *value) { return compactIntrusion(value); }
VelmarStatus printTempDataTable(const PropertyFieldRow *columns, const char *list) {
    // A caller of this function gets only the last read's status; failures of earlier server reads
    // are dropped with this local.
    FirstFailure ignored;
    return compactTemps(columns, PropList(list), ignored);
}

VelmarStatus VelmarGetsensorinfo_compactView(void) {
    const ChassisFamily f = family();
    ReportStatus st;
    textkit::ReadBuffer list(kListSize);
    for (const SensorSectionRow *sec = sensorinfoTable; sec->label != nullptr; ++sec) {
        // Skipped before the header, so these families see nothing of the section.
        if (sec->kind == kSectionIntrusion && (f == kBlade || f == kSled)) continue;
        compactHeader(f, *sec);
        // A family that is none of the three known here gets the header but no row.
        if (sec->kind == kSectionIntrusion && f != kStorage) continue;
        const std::optional<VelmarStatus> printed = compactRows(*sec, st, list);
        // compactRows has already made the failed read a step, so a second one is not added.
        if (!printed) continue;
        st.step(*printed);
        // Rows that end in a failure stop the report: a cable failure, for example, means the
        // intrusion section is not printed. The full view carries on in the same case.
        if (*printed != VELMAR_OK) return st.result();
    }
    return st.result();
}

VelmarStatus VelmarGetsensorinfo(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    // argv[0] is the command name and counts in argc, so 1 means no options. The name is passed on
    // for the failure lines.
    if (argc == 1) return fullView(argv[0]);
    // Only the exact text "-c" as the single option is accepted; anything else, an argc of 0
    // included, is a syntax error.
    if (argc == 2 && std::strcmp(argv[1], "-c") == 0) return VelmarGetsensorinfo_compactView();
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetsensorinfoHelp(void) {
    velmar::printHelpHead("getsensorinfo");
    VelmarPrint("velmar getsensorinfo");
    VelmarPrint("velmar getsensorinfo -c\n");
    // The rules of this help stand without empty lines around them.
    VelmarPrint("%s", velmar::kHelpRule);
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-c : Compact output format\n");
    VelmarPrint("%s", velmar::kHelpRule);
    return VELMAR_OK;
}

} // extern "C"
