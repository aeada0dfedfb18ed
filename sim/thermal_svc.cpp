// Thermal service: the enhanced cooling mode (the configuration key THERMAL_ecm), the fan requests of the
// chassis, its fans, the thermal algorithm and the fan offset it applies.
#include "thermal_svc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "active_err.h"
#include "cfg_sets.h"
#include "chassis_svc.h"
#include "fw_versions.h"
#include "plat_info.h"
#include "plat_status.h"
#include "session_rights.h"
#include "store.h"

extern "C" {

uint32_t Get_Enhanced_Cooling_Mode(uint32_t *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("Get_Enhanced_Cooling_Mode")) return f;
    auto v = sim::cfgGet("THERMAL_ecm");
    if (!v) return sim::kNotFound;
    *mode = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

} // extern "C"

namespace {

uint32_t setCooling(const char *op, uint32_t sid, bool on) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (on && sim::factInt("power", "chassis", "maxConservationMode", 0) != 0) return PLAT_ERR_PWR_MAX_CONSERVATION;
    sim::Tx tx;
    if (!sim::cfgSet("THERMAL_ecm", on ? "1" : "0")) return sim::kStoreFailure;
    sim::journal("event", on ? "enhanced cooling on" : "enhanced cooling off", "");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

uint32_t Enhanced_Cooling_Mode_Enable(uint32_t sid) { return setCooling("Enhanced_Cooling_Mode_Enable", sid, true); }
uint32_t Enhanced_Cooling_Mode_Disable(uint32_t sid) { return setCooling("Enhanced_Cooling_Mode_Disable", sid, false); }

} // extern "C"

// Fans and the thermal algorithm. The algorithm's state is "thermal chassis algorithm" (1 on, the default);
// a fixed duty of fan n is "thermal <n> pwm". While the algorithm is off the fans run at their fixed duty:
// the fan's reading (its "fan" fact, which the sensor report shows) becomes maxRpm times the duty, and the
// reading the algorithm had left is kept as "thermal <n> algorithmRpm" and given back when it is turned on.
// The type code a fan list shows is "thermal <n> typeCode".
namespace {

// Fan requests and fans. The ambient request follows the ambient temperature (temp 1 TempCurrentValue) on the
// thermal service's curve; a server location asks for its `server <loc> fanRequest` (per cent), flagged while a
// firmware update of the server is in flight (sim::firmwareUpdateRunning) or while its controller is not ready;
// the I/O modules' requests are their `iom <n> iomFanReq` facts. The fans are the `fan <n>` facts.

constexpr int64_t kCurveKneeCelsius = 25;
constexpr int64_t kCurveFloorPercent = 30;
constexpr int64_t kCurveStepPercent = 5;
constexpr int64_t kFullSpeedPercent = 100;

// The fan fact of a fan number: fans and blowers from 1, blowers also from ACTIVE_ERR_BLOWER_BASE + 1.
std::optional<std::string> fanFactId(uint32_t n) {
    const PlatInfo *p = _gPlatInfo();
    const uint32_t all = p->numFans + p->numBlowers;
    if (n >= 1 && n <= all) return std::to_string(n);
    if (n > ACTIVE_ERR_BLOWER_BASE && n - ACTIVE_ERR_BLOWER_BASE <= p->numBlowers)
        return std::to_string(p->numFans + n - ACTIVE_ERR_BLOWER_BASE);
    return std::nullopt;
}

bool fanPresent(const std::string &id) { return sim::factInt("fan", id, "FanPresence", 0) == 1; }

constexpr const char *kThermal = "thermal";
constexpr uint32_t kMaxPwm = 100;
constexpr uint32_t kBladeFans = FAN_INFO_FANS;
constexpr uint32_t kOtherFans = 10; // fans 1 to 6 and blowers 7 to 10
constexpr int64_t kDefaultMaxRpm = 12000;

bool algorithmOn() { return sim::factInt(kThermal, "chassis", "algorithm", 1) != 0; }

// The reading fields of a fan that its duty changes, and where the algorithm's reading is kept meanwhile.
struct Tach {
    const char *reading, *kept;
};
constexpr Tach kTachs[] = {{"FanRPMTach1", "algorithmRpm"}, {"FanRPMTach2", "algorithmRpm2"}};

uint32_t setAlgorithm(const char *op, bool on) {
    if (uint32_t f = sim::fault(op)) return f;
    sim::Tx tx;
    const bool was = algorithmOn();
    bool ok = tx.ok();
    for (const std::string &id : sim::factIds("fan")) {
        for (const Tach &t : kTachs) {
            auto reading = sim::fact("fan", id, t.reading);
            if (!reading) continue;
            if (!on && was) ok = sim::setFact(kThermal, id, t.kept, *reading) && ok;
            if (on && !was)
                if (auto back = sim::fact(kThermal, id, t.kept)) ok = sim::setFact("fan", id, t.reading, *back) && ok;
        }
        if (on) ok = sim::setFact(kThermal, id, "pwm", "") && ok;
    }
    ok = sim::setFact(kThermal, "chassis", "algorithm", on ? "1" : "0") && ok;
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", on ? "thermal algorithm on" : "thermal algorithm off", "");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t setSpeed(const char *op, uint32_t fan, uint32_t pwm, uint32_t maxFan, bool allowAll) {
    if (uint32_t f = sim::fault(op)) return f;
    if (pwm > kMaxPwm) return PLAT_ERR_INVALID_VALUE;
    if ((fan == 0 && !allowAll) || fan > maxFan) return PLAT_ERR_THERMAL_NO_FAN;
    std::vector<std::string> ids;
    if (fan == 0) {
        for (uint32_t n = 1; n <= maxFan; ++n) ids.push_back(std::to_string(n));
    } else {
        ids.push_back(std::to_string(fan));
    }
    sim::Tx tx;
    bool ok = tx.ok();
    for (const std::string &id : ids) {
        ok = sim::setFact(kThermal, id, "pwm", std::to_string(pwm)) && ok;
        if (!fanPresent(id)) continue;
        const int64_t rpm = sim::factInt(kThermal, id, "maxRpm", kDefaultMaxRpm) * pwm / kMaxPwm;
        for (const Tach &t : kTachs)
            if (sim::fact("fan", id, t.reading)) ok = sim::setFact("fan", id, t.reading, std::to_string(rpm)) && ok;
    }
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", "fan speed set",
                 (fan == 0 ? std::string("all") : std::to_string(fan)) + " " + std::to_string(pwm));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

uint32_t get_amb_temp_therm_info(uint8_t *request) {
    if (request == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("get_amb_temp_therm_info")) return f;
    const int64_t celsius = sim::factInt("temp", "1", "TempCurrentValue", kCurveKneeCelsius);
    const int64_t percent = kCurveFloorPercent + kCurveStepPercent * std::max<int64_t>(0, celsius - kCurveKneeCelsius);
    *request = static_cast<uint8_t>(std::min(percent, kFullSpeedPercent));
    return 0;
}

uint32_t get_blade_therm_info(uint32_t slot, uint32_t subSlot, BladeFanRequestRecord *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("get_blade_therm_info")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots || subSlot > 4) return sim::kNotFound;
    const BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>(subSlot)};
    const char *text = mms_blade_clt_to_str(&loc);
    const std::string id = text ? text : "";
    std::memset(record, 0, sizeof *record);
    if (sim::factInt("server", id, "present", 0) == 0) return 0;
    record->request = static_cast<uint8_t>(std::clamp<int64_t>(sim::factInt("server", id, "fanRequest", 0), 0, 255));
    record->firmwareUpdating = sim::firmwareUpdateRunning("server-" + id) ? 1 : 0;
    if (MMSIsKYVRAReadyClt(&loc) == 0) record->state = BLADE_FAN_FW_INITIALIZING;
    return 0;
}

uint32_t get_fan_info(uint32_t first, uint32_t, uint32_t *count, void *buffer, uint32_t size) {
    if (count == nullptr || buffer == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("get_fan_info")) return f;
    if (size < kBladeFans * sizeof(FanInfoRecord)) return PLAT_ERR_INVALID_VALUE;
    std::memset(buffer, 0, size);
    auto *records = static_cast<FanInfoRecord *>(buffer);
    uint32_t filled = 0;
    for (uint32_t n = first == 0 ? 1 : first; n <= kBladeFans; ++n, ++filled) {
        const std::string id = std::to_string(n);
        records[filled].present = fanPresent(id) ? 1 : 0;
        records[filled].typeCode = static_cast<uint32_t>(sim::factInt(kThermal, id, "typeCode", 0));
    }
    *count = filled;
    return 0;
}

uint32_t set_fan_alg_on(void) { return setAlgorithm("set_fan_alg_on", true); }
uint32_t set_fan_alg_off(void) { return setAlgorithm("set_fan_alg_off", false); }
uint32_t set_fan_speed(uint32_t fan, uint32_t pwm) { return setSpeed("set_fan_speed", fan, pwm, kBladeFans, true); }

uint32_t ThermalSetAlgorithmState(uint32_t on) { return setAlgorithm("ThermalSetAlgorithmState", on != 0); }
uint32_t ThermalSetFanSpeed(uint32_t fan, uint32_t pwm) {
    return setSpeed("ThermalSetFanSpeed", fan, pwm, kOtherFans, false);
}

uint32_t ThermalGetFanData(uint32_t n, ThermalFanData *data) {
    if (data == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ThermalGetFanData")) return f;
    const auto id = fanFactId(n);
    if (!id) return sim::kNotFound;
    std::memset(data, 0, sizeof *data);
    data->present = fanPresent(*id) ? 1 : 0;
    return 0;
}

} // extern "C"

namespace sim {

// The fan offset (THERMAL_user_fan_offset) raises every running fan: low by 20% of its maximum speed to at
// least 35%, medium by 50% to at least 65%, high to its maximum. A fan's maximum speed is its upper
// non-critical threshold.
std::string fanSensorList() {
    struct Offset {
        int64_t raise, floor;
    };
    static constexpr Offset kOffsets[] = {{0, 0}, {20, 35}, {50, 65}, {100, 100}};
    const std::string level = cfgGet("THERMAL_user_fan_offset").value_or("0");
    const Offset o = level.size() == 1 && level[0] >= '0' && level[0] <= '3' ? kOffsets[level[0] - '0'] : kOffsets[0];
    std::string list;
    forEachFact("fan", [&](std::string_view id, std::string_view field, std::string_view value) {
        const bool tach = field == "FanRPMTach1" || field == "FanRPMTach2";
        std::string raised;
        if (tach && o.raise != 0 && fanPresent(std::string(id)) && factInt("fan", id, "FanOn", 1) != 0) {
            const int64_t max = factInt("fan", id, "FanUpperNonCriticalThreshold", 0);
            const int64_t rpm = std::strtoll(std::string(value).c_str(), nullptr, 10);
            if (max > 0) {
                raised = std::to_string(std::min(max, std::max(rpm + max * o.raise / 100, max * o.floor / 100)));
                value = raised;
            }
        }
        if (!list.empty()) list += ',';
        list.append(field).append(id).append(1, '=').append(value);
    });
    return list;
}

} // namespace sim
