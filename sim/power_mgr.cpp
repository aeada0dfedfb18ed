// Power manager: the chassis budget (the configuration key CHASSIS_POWER_budget_watts_ac) and the power
// facts of the chassis and servers.
#include "power_mgr.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cfg_sets.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"

namespace {

uint32_t powerFact(const char *op, const char *field, uint32_t *out) {
    if (out == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    auto v = sim::fact("power", "chassis", field);
    if (!v) return sim::kNotFound;
    *out = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

} // namespace

extern "C" {

uint32_t mms_power_ac_budget_get(uint32_t *watts) {
    if (watts == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("mms_power_ac_budget_get")) return f;
    auto v = sim::cfgGet("CHASSIS_POWER_budget_watts_ac");
    if (!v) return sim::kNotFound;
    *watts = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 10));
    return 0;
}

uint32_t mms_chassis_default_lowerbound_powercap_value_get(uint32_t *w) {
    return powerFact("mms_chassis_default_lowerbound_powercap_value_get", "defaultLowerBound", w);
}
uint32_t mms_power_ac_cap_ubound_get(uint32_t *w) { return powerFact("mms_power_ac_cap_ubound_get", "capUpperBound", w); }
uint32_t mms_power_ac_cap_lbound_get(uint32_t *w) { return powerFact("mms_power_ac_cap_lbound_get", "capLowerBound", w); }
uint32_t mms_pwrmgmt_get_max_conservation_mode(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_max_conservation_mode", "maxConservationMode", v);
}
uint32_t mms_pwrmgmt_get_max_conservation_mode_timestamp(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_max_conservation_mode_timestamp", "maxConservationModeTime", v);
}
uint32_t mms_pwrmgmt_acpowerrecovery_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_acpowerrecovery_get", "acPowerRecovery", v);
}
uint32_t mms_pwrmgmt_server_performance_over_redundancy_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_server_performance_over_redundancy_get", "performanceOverRedundancy", v);
}
uint32_t mms_pwrmgmt_get_110V_ack(uint32_t *v) { return powerFact("mms_pwrmgmt_get_110V_ack", "ack110V", v); }
uint32_t mms_pwrmgmt_get_110V_ack_timestamp(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_110V_ack_timestamp", "ack110VTime", v);
}
uint32_t mms_pwrmgmt_get_external_management_mode_timestamp(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_external_management_mode_timestamp", "externalManagementTime", v);
}
uint32_t mms_pwrmgmt_remote_logging_enable_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_remote_logging_enable_get", "remoteLogging", v);
}
uint32_t mms_pwrmgmt_remote_logging_interval_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_remote_logging_interval_get", "remoteLoggingInterval", v);
}

uint32_t mms_blade_priority_get(uint32_t slot, uint32_t *priority) {
    if (priority == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("mms_blade_priority_get")) return f;
    auto v = sim::fact("server", std::to_string(slot), "bladePriority");
    if (!v) return sim::kNotFound;
    *priority = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 10));
    return 0;
}

} // extern "C"

namespace {

// A change of the power manager: the session's rights, then one field of the power facts.
uint32_t setPower(const char *op, uint32_t sid, const char *field, const std::string &value, const char *event) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, 0x2u); r != 0) return r;
    sim::Tx tx;
    if (!sim::setFact("power", "chassis", field, value)) return sim::kStoreFailure;
    sim::journal("event", event, value);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

std::string now() { return std::to_string(static_cast<int64_t>(time(nullptr))); }

} // namespace

extern "C" {

uint32_t mms_power_ac_watermarks_clear(uint32_t sid) {
    return setPower("mms_power_ac_watermarks_clear", sid, "waterMarkClearedTime", now(), "power watermarks cleared");
}

uint32_t mms_power_ac_kwh_clear(uint32_t sid) {
    return setPower("mms_power_ac_kwh_clear", sid, "energyClearedTime", now(), "energy counter cleared");
}

uint32_t mms_pwrmgmt_max_conservation_mode_set(int mode, int, uint32_t sid) {
    if (mode != 0 && mode != 1) return 0x2E20;
    if (uint32_t f = sim::fault("mms_pwrmgmt_max_conservation_mode_set")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, 0x2u); r != 0) return r;
    if (sim::factInt("power", "chassis", "externalManagementTime", 0) != 0) return 0x551F;
    sim::Tx tx;
    bool ok = sim::setFact("power", "chassis", "maxConservationMode", std::to_string(mode)) &&
              sim::setFact("power", "chassis", "maxConservationModeTime", mode ? now() : "0");
    // maximum conservation switches enhanced cooling off
    if (ok && mode == 1 && sim::cfgGet("THERMAL_ecm").value_or("0") == "1") {
        ok = sim::cfgSet("THERMAL_ecm", "0");
        sim::journal("event", "enhanced cooling off", "max power conservation");
    }
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", "max power conservation", std::to_string(mode));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t mms_pwrmgmt_external_management_mode_set(int mode, int, uint32_t sid) {
    if (mode != 0 && mode != 1) return 0x2E20;
    return setPower("mms_pwrmgmt_external_management_mode_set", sid, "externalManagementTime", mode ? now() : "0",
                    "server based power management");
}

uint32_t mms_pwrmgmt_acpowerrecovery_set(int mode, uint32_t sid) {
    if (mode != 0 && mode != 1) return 0x2E20;
    return setPower("mms_pwrmgmt_acpowerrecovery_set", sid, "acPowerRecovery", std::to_string(mode), "ac power recovery");
}

uint32_t mms_pwrmgmt_remote_logging_enable_set(int enable, int, uint32_t sid) {
    if (enable != 0 && enable != 1) return 0x2E20;
    return setPower("mms_pwrmgmt_remote_logging_enable_set", sid, "remoteLogging", std::to_string(enable),
                    "power remote logging");
}

uint32_t mms_pwrmgmt_remote_logging_interval_set(int interval, int, uint32_t sid) {
    if (interval < 1 || interval > 1440) return 0x2E20;
    return setPower("mms_pwrmgmt_remote_logging_interval_set", sid, "remoteLoggingInterval", std::to_string(interval),
                    "power remote logging interval");
}

} // extern "C"

// ------------------------------------------------------------------ power settings lists
namespace sim {
namespace {

constexpr double kBtuPerWatt = 3.4121411564884;

// The watts that stand for 100 percent of the budget (the platform record's power figures).
double referenceWatts() {
    const double a = static_cast<float>(factInt("platinfo", "chassis", "powerFigureA", 0));
    const double b = static_cast<float>(factInt("platinfo", "chassis", "powerFigureB", 1));
    return b == 0 ? 0 : static_cast<double>(static_cast<uint32_t>(a * 10000.0 / b + 0.5));
}

// The budget in watts from one of the six budget keys; 0x2E20 for a value that is no number.
uint32_t budgetWatts(const std::string &key, const std::string &value, uint32_t &watts) {
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || v < 0) return 0x2E20;
    if (key.find("_btuhr_") != std::string::npos) watts = static_cast<uint32_t>(v / kBtuPerWatt);
    else if (key.find("_percent_") != std::string::npos) {
        // a percentage that the present budget already reads as keeps the budget's exact watts
        const double ref = referenceWatts();
        const uint32_t now = static_cast<uint32_t>(std::strtoul(cfgGet("CHASSIS_POWER_budget_watts_ac").value_or("0").c_str(), nullptr, 10));
        const float shown = ref == 0 ? 0.0f : static_cast<float>(now) * 100.0f / static_cast<float>(ref) + 0.49f;
        watts = ref != 0 && static_cast<uint32_t>(shown) == static_cast<uint32_t>(v) ? now
                                                                                     : static_cast<uint32_t>(v * ref / 100.0 + 0.5);
    }
    else watts = static_cast<uint32_t>(v);
    return 0;
}

// The power manager's answer to a new budget.
uint32_t checkBudget(uint32_t watts, bool force) {
    if (factInt("power", "chassis", "externalManagementTime", 0) != 0) return 0x551F;
    if (watts < static_cast<uint32_t>(factInt("power", "chassis", "capLowerBound", 0))) return 0x5523;
    if (watts > static_cast<uint32_t>(factInt("power", "chassis", "capUpperBound", 0xFFFFFFFF))) return 0x2E20;
    // below what the present servers need the budget throttles them unless it is forced
    if (!force && watts < static_cast<uint32_t>(factInt("power", "chassis", "serverDemand", 0))) return 0x5517;
    return 0;
}

bool isSwitch(const std::string &v) { return v == "0" || v == "1"; }

// One pair of a power list into the place its fact lives.
uint32_t applyPowerPair(const std::string &key, const std::string &value) {
    if (key.rfind("CHASSIS_POWER_budget_", 0) == 0) {
        uint32_t watts = 0;
        if (uint32_t s = budgetWatts(key, value, watts); s != 0) return s;
        const bool force = key.size() > 6 && key.compare(key.size() - 6, 6, "_force") == 0;
        if (uint32_t s = checkBudget(watts, force); s != 0) return s;
        journal("event", "power budget", std::to_string(watts));
        return cfgSet("CHASSIS_POWER_budget_watts_ac", std::to_string(watts)) ? 0 : kStoreFailure;
    }
    struct Mapped {
        const char *key, *field;
    };
    static constexpr Mapped kPowerFacts[] = {
        {"CHASSIS_POWER_110V_acknowledge", "ack110V"},
        {"CHASSIS_POWER_performance_over_redundancy", "performanceOverRedundancy"},
        {"CHASSIS_POWER_max_conservation_mode", "maxConservationMode"},
        {"CHASSIS_POWER_ac_recovery_mode", "acPowerRecovery"},
    };
    for (const Mapped &m : kPowerFacts) {
        if (key != m.key) continue;
        if (!isSwitch(value)) return 0x2E20;
        if (std::string(m.field) == "ack110V" && !setFact("power", "chassis", "ack110VTime", value == "1" ? std::to_string(time(nullptr)) : "0"))
            return kStoreFailure;
        return setFact("power", "chassis", m.field, value) ? 0 : kStoreFailure;
    }
    if (key == "CHASSIS_POWER_external_management_mode") {
        if (!isSwitch(value)) return 0x2E20;
        // the mode call has recorded when it was switched on
        return 0;
    }
    if (!fact("powermgmt", "chassis", key)) return 0x2E20;
    if ((key == "CHASSIS_POWER_button_disable" || key == "CHASSIS_POWER_epp_enable" || key == "psuDynEng") && !isSwitch(value))
        return 0x2E20;
    if (key == "psuRedundancy" && (value.empty() || value.find_first_not_of("0123456789") != std::string::npos))
        return 0x2E20;
    return setFact("powermgmt", "chassis", key, value) ? 0 : kStoreFailure;
}

uint32_t applyPowerList(const char *op, uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault(op)) return f;
    if (uint32_t r = requirePrivileges(sid, 0x2u); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items) || items.empty()) return 0x2E20;
    Tx tx;
    for (const auto &[k, v] : items)
        if (uint32_t s = applyPowerPair(k, v); s != 0) return s;
    journal("propchange", op, list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace

uint32_t powerMgmtSet(uint32_t sid, const char *list) { return applyPowerList("SYSTEM.PowerMgmtInfo.set", sid, list); }
uint32_t psuInfoSet(uint32_t sid, const char *list) { return applyPowerList("SYSTEM.PSUInfo.set", sid, list); }

} // namespace sim
