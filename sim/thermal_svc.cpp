// Thermal service: the enhanced cooling mode (the configuration key THERMAL_ecm), the fans and the thermal
// algorithm.
#include "thermal_svc.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

bool present(const std::string &id) { return sim::factInt("fan", id, "FanPresence", 0) != 0; }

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
        if (!present(id)) continue;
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

uint32_t get_fan_info(uint32_t first, uint32_t, uint32_t *count, void *buffer, uint32_t size) {
    if (count == nullptr || buffer == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("get_fan_info")) return f;
    if (size < kBladeFans * sizeof(FanInfoRecord)) return PLAT_ERR_INVALID_VALUE;
    std::memset(buffer, 0, size);
    auto *records = static_cast<FanInfoRecord *>(buffer);
    uint32_t filled = 0;
    for (uint32_t n = first == 0 ? 1 : first; n <= kBladeFans; ++n, ++filled) {
        const std::string id = std::to_string(n);
        records[filled].present = present(id) ? 1 : 0;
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

} // extern "C"
