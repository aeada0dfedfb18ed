/* Power manager: chassis power state, chassis power budget queries and server power priorities. */
#ifndef PLATFORM_POWER_MGR_H
#define PLATFORM_POWER_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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

/* Holds back the automatic power throttling of the servers before a controller restart. */
uint32_t mms_delay_autothrottle_blades(void);

#ifdef __cplusplus
}
#endif

#endif
