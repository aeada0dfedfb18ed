// Power manager: the chassis budget (the configuration key CHASSIS_POWER_budget_watts_ac) and the power
// facts of the chassis and servers.
#include "power_mgr.h"

#include <cstdlib>
#include <string>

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
