// Thermal service: the enhanced cooling mode, kept as the configuration key THERMAL_ecm, the fan requests
// of the chassis, its fans and the fan offset it applies.
#include "thermal_svc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "active_err.h"
#include "cfg_sets.h"
#include "chassis_svc.h"
#include "plat_info.h"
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

// Fan requests and fans. The ambient request follows the ambient temperature (temp 1 TempCurrentValue) on the
// thermal service's curve; a server location asks for its `server <loc> fanRequest` (per cent), flagged while a
// firmware update of the server runs (fwtarget server-<loc> updateStart) or while its controller is not ready;
// the I/O modules' requests are their `iom <n> iomFanReq` facts. The fans are the `fan <n>` facts.

namespace {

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
    record->firmwareUpdating = sim::factInt("fwtarget", "server-" + id, "updateStart", -1) >= 0 ? 1 : 0;
    if (MMSIsKYVRAReadyClt(&loc) == 0) record->state = BLADE_FAN_FW_INITIALIZING;
    return 0;
}

uint32_t get_fan_info(uint32_t, uint32_t, uint32_t *word, void *entries, uint32_t size) {
    if (entries == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("get_fan_info")) return f;
    auto *e = static_cast<FanInfoEntry *>(entries);
    const uint32_t count = std::min<uint32_t>(size / sizeof(FanInfoEntry), FAN_INFO_ENTRIES);
    std::memset(entries, 0, size);
    for (uint32_t n = 1; n <= count; ++n) e[n - 1].present = fanPresent(std::to_string(n)) ? 1 : 0;
    if (word != nullptr) *word = _gPlatInfo()->numFans + _gPlatInfo()->numBlowers;
    return 0;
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
    for (const FactRow &r : factRows("fan")) {
        std::string value = r.value;
        const bool tach = r.field == "FanRPMTach1" || r.field == "FanRPMTach2";
        if (tach && o.raise != 0 && fanPresent(r.id) && factInt("fan", r.id, "FanOn", 1) != 0) {
            const int64_t max = factInt("fan", r.id, "FanUpperNonCriticalThreshold", 0);
            const int64_t rpm = std::strtoll(r.value.c_str(), nullptr, 10);
            if (max > 0)
                value = std::to_string(std::min(max, std::max(rpm + max * o.raise / 100, max * o.floor / 100)));
        }
        if (!list.empty()) list += ',';
        list += r.field + r.id + "=" + value;
    }
    return list;
}

} // namespace sim
