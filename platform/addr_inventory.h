/* Address inventory: a server location's addresses (factory, chassis-assigned and console-assigned MAC and WWN
 * addresses per fabric, port and function, and the settings that decide which are in use) as a property list. */
#ifndef PLATFORM_ADDR_INVENTORY_H
#define PLATFORM_ADDR_INVENTORY_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t PWWNGetInfoByClt(uint32_t sid, const BladeLoc *loc, char *buf, uint32_t size);
uint32_t PWWNGetInfoByIndex(uint32_t sid, uint32_t slot, char *buf, uint32_t size);
/* 1 when the MAC addresses of the slot are managed outside the chassis, 2 when the modules give no
 * information, else 0. */
int isQuintaraEnabled(uint32_t slot);

#ifdef __cplusplus
}
#endif

#endif
