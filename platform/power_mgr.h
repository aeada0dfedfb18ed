/* Power manager: chassis power budget, bounds, modes and per-server priorities. */
#ifndef PLATFORM_POWER_MGR_H
#define PLATFORM_POWER_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Each returns 0 and writes the value, or a status. Timestamps are seconds since the epoch (0: never). */
uint32_t mms_power_ac_budget_get(uint32_t *watts);
uint32_t mms_chassis_default_lowerbound_powercap_value_get(uint32_t *watts);
uint32_t mms_power_ac_cap_ubound_get(uint32_t *watts);
uint32_t mms_power_ac_cap_lbound_get(uint32_t *watts);
uint32_t mms_pwrmgmt_get_max_conservation_mode(uint32_t *mode);
uint32_t mms_pwrmgmt_get_max_conservation_mode_timestamp(uint32_t *timestamp);
uint32_t mms_pwrmgmt_acpowerrecovery_get(uint32_t *value);
uint32_t mms_pwrmgmt_server_performance_over_redundancy_get(uint32_t *value);
uint32_t mms_pwrmgmt_get_110V_ack(uint32_t *value);
uint32_t mms_pwrmgmt_get_110V_ack_timestamp(uint32_t *timestamp);
uint32_t mms_pwrmgmt_get_external_management_mode_timestamp(uint32_t *timestamp);
uint32_t mms_pwrmgmt_remote_logging_enable_get(uint32_t *value);
uint32_t mms_pwrmgmt_remote_logging_interval_get(uint32_t *value);
uint32_t mms_blade_priority_get(uint32_t slot, uint32_t *priority);

/* Power manager changes; the session's rights are checked (0x2018). wait is the time the manager may take
 * (the system passes 600). */
uint32_t mms_power_ac_watermarks_clear(uint32_t sid);
uint32_t mms_power_ac_kwh_clear(uint32_t sid);
uint32_t mms_pwrmgmt_max_conservation_mode_set(int mode, int wait, uint32_t sid);
uint32_t mms_pwrmgmt_external_management_mode_set(int mode, int wait, uint32_t sid);
uint32_t mms_pwrmgmt_acpowerrecovery_set(int mode, uint32_t sid);
uint32_t mms_pwrmgmt_remote_logging_enable_set(int enable, int wait, uint32_t sid);
uint32_t mms_pwrmgmt_remote_logging_interval_set(int interval, int wait, uint32_t sid);
/* The power manager's check of one setting, which each of its writes applies first: key is a key of its settings
 * lists (SYSTEM/PowerMgmtInfo, SYSTEM/PSUInfo: the budget keys, the switches, the redundancy policy) or of its
 * remote-logging calls (CHASSIS_POWER_remote_logging, CHASSIS_POWER_remote_logging_interval), value the text the
 * write sends. 0 when the manager takes it, else the status its write answers. Changes nothing: a check-only
 * configuration run asks it. */
uint32_t mms_pwrmgmt_setting_check(const char *key, const char *value);
/* Chassis power states: 0 unknown, 1 off, 2 powering off, 3 to 5 powering on, 6 on. */
#define CHASSIS_POWER_STATE_UNKNOWN 0u
#define CHASSIS_POWER_STATE_OFF 1u
#define CHASSIS_POWER_STATE_POWERING_OFF 2u
#define CHASSIS_POWER_STATE_POWERING_ON 3u
#define CHASSIS_POWER_STATE_ON 6u

/* The chassis power state as decimal text in buf (which is 0 for the chassis). */
uint32_t getChassisPowerStatus(uint32_t which, char *buf, uint32_t size);
/* 0 and the chassis power state. */
uint32_t mms_pwrmgmt_chassis_power_state_get(uint32_t *state);
/* Nonzero while the chassis is powered on. */
int IsChassisOn(void);

/* The power-priority range and the priority of a slot (every sub-slot of a slot shares it). */
uint32_t mms_blade_priority_min_get(uint32_t *min);
uint32_t mms_blade_priority_max_get(uint32_t *max);
uint32_t mms_blade_priority_get(uint32_t slot, uint32_t *priority);

/* Service and manufacturing operations. */
/* Starts a non-graceful shutdown of the chassis under the session; 0x5520 while another power operation runs. */
uint32_t mms_pwrmgmt_chassis_shutdown_nongraceful(uint32_t sid);
/* Turns the power-supply event logging off (1) or on again (0) until the chassis is unplugged or reset. */
uint32_t mms_pwrmgmt_mfg_set_power_cel_logging_off(uint32_t off);
/* Runs the manufacturing test of the power supplies: the report text (at most size - 1 characters) and the
 * number of issues found. 0 when the test ran, whatever its outcome. */
uint32_t mms_power_manufacturing_test(char *report, uint32_t size, uint32_t *issues);
/* The bypass of the servers' power check: disabled 1 while the check is bypassed, and the time (seconds since
 * the epoch) of the last change; the change needs the session's rights (0x2018). */
uint32_t mms_pwrmgmt_get_blade_power_checking_disable(uint32_t *disabled, uint32_t *time);
uint32_t mms_pwrmgmt_set_blade_power_checking_disable(uint32_t disabled, int wait, uint32_t sid);

/* Holds back the automatic power throttling of the servers before a controller restart. */
uint32_t mms_delay_autothrottle_blades(void);

/* Sets *present non-zero when power supply n (from 1) is there. */
uint32_t ZHCPSIsPresent(uint32_t n, uint8_t *present);

#ifdef __cplusplus
}
#endif

#endif
