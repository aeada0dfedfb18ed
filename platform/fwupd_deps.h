/* Operations of neighbouring services that the firmware update commands call: the power manager, the blade
 * manager's power summary, the I/O module service and the provisioning controller. */
#ifndef PLATFORM_FWUPD_DEPS_H
#define PLATFORM_FWUPD_DEPS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Power manager: 0 and the chassis power state (6 on, 3 to 5 a power action pending, other values off). */
uint32_t mms_pwrmgmt_chassis_power_state_get(uint32_t *state);
/* Blade manager: 1 when any server is powered on, else 0. */
int AnyBladesPowered(void);
/* I/O module service: 0 and *mode 1 when I/O module n (from 1) runs in secure mode. */
uint32_t iom_get_bypass_mode(uint32_t n, int *mode);
/* Provisioning controller: nonzero while an update of the servers' provisioning controllers is pending;
 * VQCleanup drops what a finished one left behind. */
int VQCheckForUpdates(void);
void VQCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
