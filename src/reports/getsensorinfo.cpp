// getsensorinfo: fans and blowers, temperatures, power supplies, cables and the intrusion switch, in the full
// view (tag columns) or the compact view (-c).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "panel_status.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

typedef struct SensorSectionRow {
    const char *label;
    const char *table;
    const char *typeName;
    const PropertyFieldRow *columns;
} SensorSectionRow;

const PropertyFieldRow sensorFanTable[] = {
    {"<senType>", "SENSOR", "FanSpeed"},
    {"<Num>", "SENSOR", "FanID"},
    {"<sensorName>", "SENSOR", "FanName"},
    {"<status>", "SENSOR", "FanOperationalStatus"},
    {"<reading>", "SENSOR", "FanRPMTach1"},
    {"<units>", "SENSOR", "rpm"},
    {"<LW>", "SENSOR", "FanLowerNonCriticalThreshold"},
    {"<LC>", "SENSOR", "FanLowerCriticalThreshold"},
    {"<UW>", "SENSOR", "FanUpperNonCriticalThreshold"},
    {"<UC>", "SENSOR", "FanUpperCriticalThreshold"},
    {"<PWM>", "SENSOR", "FanPWMMax"},
    {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sensorTempTable[] = {
    {"<senType>", "SENSOR", "Temp"},
    {"<Num>", "SENSOR", "TempSensorID"},
    {"<sensorName>", "SENSOR", "TempSensorName"},
    {"<status>", "SENSOR", "TempHealth"},
    {"<reading>", "SENSOR", "TempCurrentValue"},
    {"<units>", "SENSOR", "Celsius"},
    {"<LW>", "SENSOR", "TempLowerNonCriticalThreshold"},
    {"<LC>", "SENSOR", "TempLowerCriticalThreshold"},
    {"<UW>", "SENSOR", "TempUpperNonCriticalThreshold"},
    {"<UC>", "SENSOR", "TempUpperCriticalThreshold"},
    {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sensorPSTable[] = {
    {"<senType>", "SENSOR", "PWR"},      {"<Num>", "SENSOR", ""},
    {"<sensorName>", "SENSOR", "PS-"},   {"<status>", "SENSOR", "psuState"},
    {"<health>", "SENSOR", "psuHealth"}, {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sensorCableTable[] = {
    {"<senType>", nullptr, nullptr}, {"<Num>", nullptr, nullptr}, {"<sensorName>", nullptr, nullptr},
    {"<status>", nullptr, nullptr},  {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sensorChassisIntrusionTable[] = {
    {"<senType>", nullptr, nullptr},  {"<Num>", nullptr, nullptr}, {"<sensorName>", nullptr, nullptr},
    {"  <Status>", nullptr, nullptr}, {nullptr, nullptr, nullptr},
};

const SensorSectionRow sensorinfoTable[] = {
    {"Fan", "SENSOR", "FanSpeed", sensorFanTable},
    {"Temperature", "SENSOR", "Temp", sensorTempTable},
    {"PowerSupply", "SENSOR", "Power", sensorPSTable},
    {"Cable", "SENSOR", "Cable", sensorCableTable},
    {"Intrusion", "SENSOR", "Door", sensorChassisIntrusionTable},
    {nullptr, nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getsensorinfo";
constexpr uint32_t kListSize = 10240;
constexpr uint32_t kValueSize = 45;
constexpr size_t kCellMax = 60;
constexpr size_t kLineMax = 255;
constexpr uint32_t kIntrusionItem = 426;
constexpr const char *kCompactCmd = "getsensorinfo -c";

enum class Family { Blade, Storage, Sled, Other };

Family family() {
    if (IsBladeEnclosure()) return Family::Blade;
    if (IsSharedStorageChassis()) return Family::Storage;
    if (IsSledChassis()) return Family::Sled;
    return Family::Other;
}

bool is(std::string_view a, const char *b) { return b != nullptr && a == b; }

// A value of a list (empty when absent), read into the report's 45-byte value buffer.
std::string val(const char *list, const std::string &key) {
    std::string v;
    lookup(list, key.c_str(), v, kValueSize);
    return v;
}
std::string val(const char *list, const char *key, uint32_t n) {
    return val(list, std::string(key) + std::to_string(n));
}

std::string firstWord(const std::string &v) { return v.substr(0, v.find(' ')); }
std::string afterDash(const std::string &v, bool *has = nullptr) {
    const size_t d = v.find('-');
    if (has) *has = d != std::string::npos;
    return d == std::string::npos ? std::string() : v.substr(d + 1);
}

// The command's status: the outcome of the last step, except that the first failure is kept.
struct SensorStatus {
    VelmarStatus last = VELMAR_ERR_FAILED;
    FirstFailure failure;
    void step(VelmarStatus s) {
        last = s;
        failure.note(s);
    }
    VelmarStatus result() const { return failure.status != VELMAR_OK ? failure.status : last; }
};

VelmarStatus mapPrivilege(VelmarStatus s) {
    return VelmarIsPrivilegeStatus(s) ? static_cast<VelmarStatus>(VELMAR_ERR_PRIVILEGE) : s;
}

// A failed fetch: privilege message and 0x6209, or the failure lines and the status.
VelmarStatus fetchFailed(const char *cmd, int line, VelmarStatus s) { return failureTail(cmd, kSource, line, s); }

// Fan status text; sets known for "OK" and "Not OK".
std::string fanStatus(Family f, uint32_t n, const char *list, bool absent, bool fullView, bool &known) {
    const PlatInfo *p = _gPlatInfo();
    const std::string s = val(list, "FanOperationalStatus", n);
    std::string text;
    if (s == "1") {
        text = "OK";
    } else if (s == "2") {
        text = f == Family::Blade ? "OK" : "Not OK";
    } else if (s == "0") {
        if ((f == Family::Storage || f == Family::Sled) && n > p->numFans) {
            const std::string presence = val(list, "FanPresence", n);
            text = presence == "0" ? "N/A" : presence;
        } else {
            text = "Slot Empty";
        }
    } else {
        text = fullView && f == Family::Blade && absent ? "Slot Empty" : "Not OK";
    }
    known = text == "OK" || text == "Not OK";
    return text;
}

std::string zeroRule(bool known, const std::string &v) { return !known && firstWord(v) == "0" ? "N/A" : v; }

// ------------------------------------------------------------------------------------------- full view
int fullWidth(std::string_view tag) {
    return tag == "<Num>" || tag == "<LW>" || tag == "<LC>" || tag == "<UW>" || tag == "<UC>" ? 8 : 16;
}

bool fullShows(Family f, std::string_view section, std::string_view tag) {
    const bool bladeOrSled = f == Family::Blade || f == Family::Sled;
    if (section == "Intrusion" && bladeOrSled) return false;
    if ((tag == "<LW>" || tag == "<UW>") && bladeOrSled) return false;
    if (tag == "<PWM>" && f == Family::Blade) return false;
    return true;
}

class FullRow {
public:
    FullRow(Family f, const SensorSectionRow &sec) : f_(f), sec_(sec) {}
    void cell(const char *tag, const std::string &text) {
        if (!fullShows(f_, sec_.label, tag)) return;
        std::string c(text.substr(0, kCellMax));
        appendCell(line_, fullWidth(tag), c, kCellMax, kLineMax);
    }
    void print() const { VelmarPrint("%s", line_.c_str()); }
    bool empty() const { return line_.empty(); }
    const std::string &text() const { return line_; }

private:
    Family f_;
    const SensorSectionRow &sec_;
    std::string line_;
};

void fullFans(Family f, const SensorSectionRow &sec, const char *list) {
    const PlatInfo *p = _gPlatInfo();
    for (uint32_t n = 1; n <= p->numFans + p->numBlowers; ++n) {
        const std::string id = val(list, "FanID", n);
        const bool absent = f == Family::Blade && id == "0";
        bool known = false;
        FullRow row(f, sec), rotor(f, sec);
        const std::string tach1 = val(list, "FanTach1SensorName", n);
        const std::string tach2 = val(list, "FanTach2SensorName", n);
        bool hasDash = false;
        std::string num = id;
        if (f == Family::Sled) {
            const std::string after = afterDash(tach1, &hasDash);
            if (hasDash) num = after;
        } else if (f == Family::Blade && id == "0") {
            num = std::to_string(n);
        }
        std::string name = val(list, "FanName", n);
        if (f == Family::Storage) name += "-" + id;
        else if (f == Family::Sled) name = tach1;
        const std::string status = fanStatus(f, n, list, absent, true, known);
        auto naIfAbsent = [&](const std::string &v) { return absent ? std::string("N/A") : v; };
        const std::string lc = naIfAbsent(zeroRule(known, val(list, "FanLowerCriticalThreshold", n)));
        const std::string uc = naIfAbsent(zeroRule(known, val(list, "FanUpperCriticalThreshold", n)));
        const std::string pwm = val(list, "FanPWMMax", n);
        row.cell("<senType>", "FanSpeed");
        row.cell("<Num>", num);
        row.cell("<sensorName>", name);
        row.cell("<status>", status);
        row.cell("<reading>", naIfAbsent(zeroRule(known, val(list, "FanRPMTach1", n))));
        row.cell("<units>", "rpm");
        row.cell("<LW>", zeroRule(known, val(list, "FanLowerNonCriticalThreshold", n)));
        row.cell("<LC>", lc);
        row.cell("<UW>", zeroRule(known, val(list, "FanUpperNonCriticalThreshold", n)));
        row.cell("<UC>", uc);
        row.cell("<PWM>", pwm);
        row.print();
        if (f == Family::Sled && val(list, "FanNumRotors", n) == "2") {
            rotor.cell("<senType>", "FanSpeed");
            rotor.cell("<Num>", afterDash(tach2));
            rotor.cell("<sensorName>", tach2);
            rotor.cell("<status>", status);
            rotor.cell("<reading>", zeroRule(known, val(list, "FanRPMTach2", n)));
            rotor.cell("<units>", "rpm");
            rotor.cell("<LC>", lc);
            rotor.cell("<UC>", uc);
            rotor.cell("<PWM>", pwm);
            rotor.print();
        }
    }
}

// The server locations of the temperature sections: every slot and sub-slot whose list reads and whose
// server is present. Calls show(location text, list) for each; returns the status of the last read.
template <typename Show>
VelmarStatus eachServer(const char *cmd, bool compact, SensorStatus *st, Show show) {
    const PlatInfo *p = _gPlatInfo();
    VelmarStatus last = VELMAR_OK;
    std::string list(kListSize, '\0');
    for (uint32_t slot = 1; slot <= p->numServerSlots; ++slot) {
        for (uint32_t sub = 0; sub <= 4; ++sub) {
            const BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)};
            list[0] = '\0';
            const VelmarStatus s = GetServerPropertyClt(&loc, "SERVER", "BladeConfigInfoClt", kListSize, list.data());
            last = mapPrivilege(s);
            if (st) st->step(last);
            if (s != VELMAR_OK) {
                if (VelmarIsPrivilegeStatus(s)) {
                    VelmarError(VELMAR_MSG_PRIVILEGE);
                } else {
                    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", kSource, __LINE__,
                                    static_cast<int>(s));
                    if (compact) os_log(1, 4, "velmar getsensor -c failed, STATUS = 0x%X", s);
                    else os_log(1, 4, "velmar %s failed, STATUS = 0x%X", cmd, s);
                }
                continue;
            }
            uint8_t present = 0;
            if (bm_is_blade_present(&loc, &present) != 0 || present == 0) continue;
            const char *t = mms_blade_clt_to_str(&loc);
            show(std::string(t ? t : ""), list.c_str());
        }
    }
    return last;
}

void fullTemps(Family f, const SensorSectionRow &sec, const char *list, const char *cmd, SensorStatus &st) {
    int number = 1;
    {
        FullRow row(f, sec);
        const std::string health = val(list, "TempHealth", 1);
        row.cell("<senType>", "Temp");
        row.cell("<Num>", std::to_string(number));
        row.cell("<sensorName>", val(list, "TempSensorName", 1));
        row.cell("<status>", health == "5" || health == "0" ? "OK" : "Not OK");
        row.cell("<reading>", val(list, "TempCurrentValue", 1));
        row.cell("<units>", "Celsius");
        row.cell("<LW>", val(list, "TempLowerNonCriticalThreshold", 1));
        row.cell("<LC>", f == Family::Blade ? std::string("N/A") : val(list, "TempLowerCriticalThreshold", 1));
        row.cell("<UW>", val(list, "TempUpperNonCriticalThreshold", 1));
        row.cell("<UC>", val(list, "TempUpperCriticalThreshold", 1));
        row.print();
    }
    if (f == Family::Blade) return;
    eachServer(cmd, false, &st, [&](const std::string &t, const char *server) {
        FullRow row(f, sec);
        row.cell("<senType>", "Temp");
        row.cell("<Num>", std::to_string(++number));
        row.cell("<sensorName>", "Server-" + t);
        row.cell("<status>", val(server, "bladeHealth" + t) == "3" ? "OK" : "Not OK");
        row.cell("<reading>", val(server, "bladeSystemTemperature" + t));
        row.cell("<units>", "Celsius");
        if (f == Family::Storage) row.cell("<LW>", val(server, "bladeTempLowerNonCriticalThreshold" + t));
        row.cell("<LC>", val(server, "bladeTempLowerCriticalThreshold" + t));
        if (f == Family::Storage) row.cell("<UW>", val(server, "bladeTempUpperNonCriticalThreshold" + t));
        row.cell("<UC>", val(server, "bladeTempUpperCriticalThreshold" + t));
        row.print();
    });
}

std::string psuStatus(const char *list, uint32_t n, bool compact, bool &empty) {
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
        const bool noAc = codeValue(val(list, "psuHealth", n).c_str()) == 0x5532;
        return noAc ? (compact ? "Fail(No AC)" : "Failed(No AC)") : "Failed";
    }
    if (s == "7") return "Updating";
    if (s == "8") return "Offline";
    return s;
}

std::string psuHealth(const char *list, uint32_t n, bool empty) {
    if (empty) return "N/A";
    return codeValue(val(list, "psuHealth", n).c_str()) == 0 ? "OK" : "Not OK";
}

void fullPsus(Family f, const SensorSectionRow &sec, const char *list) {
    for (uint32_t n = 1; n <= _gPlatInfo()->numPsus; ++n) {
        FullRow row(f, sec);
        bool empty = false;
        row.cell("<senType>", "PWR");
        row.cell("<Num>", std::to_string(n));
        row.cell("<sensorName>", "PS-" + std::to_string(n));
        const std::string status = psuStatus(list, n, false, empty);
        row.cell("<status>", status);
        row.cell("<health>", psuHealth(list, n, empty));
        row.print();
    }
}

bool cableUnreadable(uint32_t word) {
    return word == PANEL_LCD_STATUS_UNREADABLE || word == PANEL_IO_STATUS_UNREADABLE;
}

uint32_t cableWord(int n) { return n == 1 ? GetIoControlPanelStatus() : GetLcdFrontPanelStatus(); }

const char *cableFailure(int n) {
    return n == 1 ? "Failed to get IO-Cable presence info." : "Failed to get FPC-Cable presence info.";
}

void fullCables(Family f, const SensorSectionRow &sec, const char *cmd, SensorStatus &st) {
    const bool sled = f == Family::Sled;
    for (int n = 1; n <= 2; ++n) {
        const uint32_t word = cableWord(n);
        if (cableUnreadable(word)) {
            VelmarError("%s", cableFailure(n));
            failureTail(cmd, kSource, __LINE__, VELMAR_ERR_FAILED);
            st.step(VELMAR_ERR_FAILED);
            continue;
        }
        st.step(VELMAR_OK);
        FullRow row(f, sec);
        row.cell("<senType>", "Cable");
        row.cell("<Num>", std::to_string(n));
        row.cell("<sensorName>", n == 1 ? (sled ? "Cable-IO" : "IO-Cable") : (sled ? "Cable-CP" : "FPC-Cable"));
        row.cell("<status>", word == 0 ? "N/A" : "OK");
        row.print();
    }
}

uint32_t readIntrusion(char *value) {
    value[0] = '\0';
    return cfgGetByIndx(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kIntrusionItem, value, kValueSize);
}

VelmarStatus fullView(const char *cmd) {
    const Family f = family();
    SensorStatus st;
    std::string list(kListSize, '\0');
    for (const SensorSectionRow *sec = sensorinfoTable; sec->label != nullptr; ++sec) {
        FullRow header(f, *sec);
        for (const PropertyFieldRow *c = sec->columns; c->label != nullptr; ++c) header.cell(c->label, c->label);
        if (!header.empty()) VelmarPrint("\n%s", header.text().c_str());
        const std::string_view label = sec->label;
        if (label == "Cable") {
            fullCables(f, *sec, cmd, st);
            continue;
        }
        if (label == "Intrusion") {
            if (f != Family::Storage) continue;
            char value[kValueSize];
            const uint32_t s = readIntrusion(value);
            if (s != 0) {
                st.step(fetchFailed(cmd, __LINE__, s));
                continue;
            }
            st.step(VELMAR_OK);
            FullRow row(f, *sec);
            row.cell("<senType>", "Intrusion");
            row.cell("<Num>", "1");
            row.cell("<sensorName>", "Chassis Intrusion");
            row.cell("  <Status>", codeValue(value) != 0 ? "  Open" : "  Closed");
            row.print();
            continue;
        }
        list[0] = '\0';
        const VelmarStatus s = GetProperty(sec->table, sec->label, kListSize, list.data());
        if (s != VELMAR_OK) {
            st.step(fetchFailed(cmd, __LINE__, s));
            continue;
        }
        st.step(VELMAR_OK);
        if (label == "Fan") fullFans(f, *sec, list.c_str());
        else if (label == "Temperature") fullTemps(f, *sec, list.c_str(), cmd, st);
        else if (label == "PowerSupply") fullPsus(f, *sec, list.c_str());
    }
    return st.result();
}

// ------------------------------------------------------------------------------------------- compact view
int compactWidth(std::string_view tag) {
    if (tag == "<Num>") return 8;
    if (tag == "<sensorName>") return 19;
    if (tag == "<status>") return 13;
    if (tag == "<reading>") return 11;
    if (tag == "<LW>" || tag == "<LC>" || tag == "<UW>" || tag == "<UC>" || tag == "  <Status>") return 6;
    return 8;
}

void cutCell(int width, const std::string &text) { VelmarPrintNoNewline("%-*.*s", width, width, text.c_str()); }
void padCell(int width, const std::string &text) { VelmarPrintNoNewline("%-*s", width, text.c_str()); }
std::string padded(int width, const std::string &text) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-*s", width, text.c_str());
    return buf;
}

VelmarStatus compactFans(const PropertyFieldRow *columns, const char *list) {
    const Family f = family();
    const PlatInfo *p = _gPlatInfo();
    for (uint32_t n = 1; n <= p->numFans + p->numBlowers; ++n) {
        bool known = false;
        std::string rotor;
        const bool twoRotors = f == Family::Sled && val(list, "FanNumRotors", n) == "2";
        std::string status;
        for (const PropertyFieldRow *c = columns; c->label != nullptr; ++c) {
            const std::string_view tag = c->label;
            if (tag == "<senType>" || tag == "<units>") continue;
            const std::string v = val(list, c->key, n);
            if (v.empty()) {
                if (tag == "<PWM>" && f != Family::Blade) VelmarPrint(" ");
                if (tag == "<UC>" && f == Family::Blade) VelmarPrint(" ");
                continue;
            }
            const int w = compactWidth(tag);
            if (tag == "<Num>") {
                std::string num = v;
                if (f == Family::Blade && v == "0") num = std::to_string(n);
                if (f == Family::Sled) {
                    bool has = false;
                    const std::string after = afterDash(val(list, "FanTach1SensorName", n), &has);
                    if (has) num = after;
                }
                cutCell(w, num);
                if (twoRotors) {
                    bool has = false;
                    const std::string after = afterDash(val(list, "FanTach2SensorName", n), &has);
                    if (has) rotor += padded(8, after);
                }
            } else if (tag == "<sensorName>") {
                std::string name = v;
                if (f == Family::Storage) name = v + "-" + val(list, "FanID", n);
                else if (f == Family::Sled) name = val(list, "FanTach1SensorName", n);
                cutCell(w, name);
                if (twoRotors) rotor += padded(19, val(list, "FanTach2SensorName", n));
            } else if (tag == "<status>") {
                status = fanStatus(f, n, list, false, false, known);
                cutCell(w, status);
                if (twoRotors) rotor += padded(13, status);
            } else if (tag == "<reading>") {
                const std::string z = zeroRule(known, v);
                cutCell(w, z == "N/A" ? z : v + " rpm  ");
                if (twoRotors) {
                    const std::string r2 = val(list, "FanRPMTach2", n);
                    const std::string z2 = zeroRule(known, r2);
                    rotor += padded(11, z2 == "N/A" ? z2 : r2 + " rpm");
                }
            } else if (tag == "<LW>" || tag == "<LC>" || tag == "<UW>" || tag == "<UC>") {
                std::string text = zeroRule(known, v);
                if (f == Family::Blade && (tag == "<LW>" || tag == "<UW>")) text = "N/A";
                cutCell(w, text);
                if (twoRotors) rotor += padded(6, text);
                if (tag == "<UC>" && f == Family::Blade) VelmarPrint(" ");
            } else if (tag == "<PWM>") {
                if (f == Family::Blade) continue;
                cutCell(w, v);
                if (twoRotors) rotor += v;
                VelmarPrint(" ");
            }
        }
        if (twoRotors) VelmarPrint("%s", rotor.c_str());
    }
    return VELMAR_OK;
}

VelmarStatus compactTemps(const PropertyFieldRow *columns, const char *list, FirstFailure &failure) {
    const Family f = family();
    int number = 1;
    for (const PropertyFieldRow *c = columns; c->label != nullptr; ++c) {
        const std::string_view tag = c->label;
        if (tag == "<senType>" || tag == "<units>") continue;
        const int w = compactWidth(tag);
        if (f == Family::Blade && (tag == "<LW>" || tag == "<LC>" || tag == "<UW>")) {
            padCell(w, "N/A");
            continue;
        }
        const std::string v = val(list, c->key, 1);
        if (tag == "<Num>") VelmarPrintNoNewline("%-*d", w, number);
        else if (tag == "<status>") padCell(w, v == "5" || v == "0" ? "OK" : "Not OK");
        else if (tag == "<reading>") padCell(w, v == "N/A" ? v : v + " C");
        else padCell(w, v);
    }
    VelmarPrint(" ");
    if (f == Family::Blade) return VELMAR_OK;
    SensorStatus st;
    const VelmarStatus last = eachServer(kCompactCmd, true, &st, [&](const std::string &t, const char *server) {
        const std::string temp = val(server, "bladeSystemTemperature" + t);
        VelmarPrintNoNewline("%-*s", 6, std::to_string(++number).c_str());
        VelmarPrintNoNewline("  %-*s", 18, ("Server-" + t).c_str());
        VelmarPrintNoNewline(" %-*s", 12, val(server, "bladeHealth" + t) == "3" ? "OK" : "Not OK");
        VelmarPrintNoNewline(" %-*s", 10, temp.empty() || temp == "N/A" ? "N/A" : (temp + " C").c_str());
        VelmarPrintNoNewline(" %-*s", 5, val(server, "bladeTempLowerNonCriticalThreshold" + t).c_str());
        VelmarPrintNoNewline(" %-*s", 5, val(server, "bladeTempLowerCriticalThreshold" + t).c_str());
        VelmarPrintNoNewline(" %-*s", 6, val(server, "bladeTempUpperNonCriticalThreshold" + t).c_str());
        VelmarPrint("%-*s", 5, val(server, "bladeTempUpperCriticalThreshold" + t).c_str());
    });
    failure.note(st.failure.status);
    return last;
}

VelmarStatus compactPsus(const char *list) {
    for (uint32_t n = 1; n <= _gPlatInfo()->numPsus; ++n) {
        bool empty = false;
        VelmarPrintNoNewline("%-*s", 8, std::to_string(n).c_str());
        VelmarPrintNoNewline("%-*s", 19, ("PS-" + std::to_string(n)).c_str());
        VelmarPrintNoNewline("%-*s", 13, psuStatus(list, n, true, empty).c_str());
        VelmarPrintNoNewline("%-*s", 8, psuHealth(list, n, empty).c_str());
        VelmarPrint("%s", "");
    }
    return VELMAR_OK;
}

VelmarStatus compactCables() {
    VelmarStatus status = VELMAR_OK;
    for (int n = 1; n <= 2; ++n) {
        VelmarPrintNoNewline("%-*s", 8, std::to_string(n).c_str());
        VelmarPrintNoNewline("%-*s", 19, n == 1 ? "IO-Cable" : "FPC-Cable");
        const uint32_t word = cableWord(n);
        if (cableUnreadable(word)) {
            VelmarError("%s", cableFailure(n));
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", kSource, __LINE__,
                            static_cast<int>(VELMAR_ERR_FAILED));
            VelmarError(VELMAR_MSG_FAILED);
            os_log(1, 4, "velmar getsensorinfo -c failed, STATUS = 0x%X", VELMAR_ERR_FAILED);
            status = VELMAR_ERR_FAILED;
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

VelmarStatus compactFetchFailed(int line, VelmarStatus s) {
    if (VelmarIsPrivilegeStatus(s)) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", kSource, line, static_cast<int>(s));
    VelmarError(VELMAR_MSG_FAILED);
    os_log(1, 4, "velmar getsensorinfo -c failed, STATUS = 0x%X", s);
    return s;
}

} // namespace

extern "C" {

VelmarStatus printFanDataTable(const PropertyFieldRow *columns, const char *list) { return compactFans(columns, list); }
VelmarStatus printPowerDataTable(const PropertyFieldRow *, const char *list) { return compactPsus(list); }
VelmarStatus printCableDataTable(const PropertyFieldRow *, const char *) { return compactCables(); }
VelmarStatus printIntrusionDataTable(const PropertyFieldRow *, const char *value) { return compactIntrusion(value); }
VelmarStatus printTempDataTable(const PropertyFieldRow *columns, const char *list) {
    FirstFailure ignored;
    return compactTemps(columns, list, ignored);
}

VelmarStatus VelmarGetsensorinfo_compactView(void) {
    const Family f = family();
    SensorStatus st;
    std::string list(kListSize, '\0');
    for (const SensorSectionRow *sec = sensorinfoTable; sec->label != nullptr; ++sec) {
        if (is(sec->typeName, "Door") && (f == Family::Blade || f == Family::Sled)) continue;
        VelmarPrint("\nSensor Type: %s", sec->typeName);
        std::string header;
        for (const PropertyFieldRow *c = sec->columns; c->label != nullptr; ++c) {
            const std::string_view tag = c->label;
            if (tag == "<senType>" || tag == "<units>" || (tag == "<PWM>" && f == Family::Blade)) continue;
            appendCell(header, compactWidth(tag), tag == "  <Status>" ? "<status>" : tag, 255, 255);
        }
        if (!header.empty()) VelmarPrint("%s", header.c_str());
        const std::string_view label = sec->label;
        VelmarStatus printed = VELMAR_OK;
        if (label == "Cable") {
            printed = compactCables();
        } else if (label == "Intrusion") {
            if (f != Family::Storage) continue;
            char value[kValueSize];
            const uint32_t s = readIntrusion(value);
            if (s != 0) {
                st.step(compactFetchFailed(__LINE__, s));
                continue;
            }
            printed = compactIntrusion(value);
        } else {
            list[0] = '\0';
            const VelmarStatus s = GetProperty(sec->table, sec->label, kListSize, list.data());
            if (s != VELMAR_OK) {
                st.step(compactFetchFailed(__LINE__, s));
                continue;
            }
            if (label == "Fan") printed = compactFans(sec->columns, list.c_str());
            else if (label == "Temperature") printed = compactTemps(sec->columns, list.c_str(), st.failure);
            else printed = compactPsus(list.c_str());
        }
        st.step(printed);
        if (printed != VELMAR_OK) return st.result();
    }
    return st.result();
}

VelmarStatus VelmarGetsensorinfo(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (argc == 1) return fullView(argv[0]);
    if (argc == 2 && std::strcmp(argv[1], "-c") == 0) return VelmarGetsensorinfo_compactView();
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetsensorinfoHelp(void) {
    const std::string rule(79, '-');
    VelmarPrint("%s", "");
    VelmarPrint("getsensorinfo -- %s\n", "display system sensors");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getsensorinfo");
    VelmarPrint("velmar getsensorinfo -c\n");
    VelmarPrint("%s", rule.c_str());
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-c : Compact output format\n");
    VelmarPrint("%s", rule.c_str());
    return VELMAR_OK;
}

} // extern "C"
