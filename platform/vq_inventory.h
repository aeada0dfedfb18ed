/* Provisioning-controller inventory: the servers' Kestrow Controllers. */
#ifndef PLATFORM_VQ_INVENTORY_H
#define PLATFORM_VQ_INVENTORY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero while an update of the servers' provisioning controllers is pending; VQCleanup drops what a
 * finished one left behind. */
int VQCheckForUpdates(void);
void VQCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
