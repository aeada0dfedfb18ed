/* Address inventory: a server's address assignment (factory and chassis-assigned addresses) as a property
 * list. */
#ifndef PLATFORM_ADDR_INVENTORY_H
#define PLATFORM_ADDR_INVENTORY_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t PWWNGetInfoByClt(uint32_t sid, const BladeLoc *loc, char *buf, uint32_t size);
uint32_t PWWNGetInfoByIndex(uint32_t sid, uint32_t slot, char *buf, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
