// Power manager: the chassis budget (the configuration key CHASSIS_POWER_budget_watts_ac) and the power
// facts of the chassis and servers.
#include "power_mgr.h"

#include <cstdlib>
#include <ctime>
#include <string>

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
