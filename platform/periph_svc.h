/* Peripheral service: storage sleds' service tag, asset tag and operating mode. */
#ifndef PLATFORM_PERIPH_SVC_H
#define PLATFORM_PERIPH_SVC_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t PeriphSetServiceTag(const BladeLoc *loc, const char *tag);
uint32_t PeriphSetAssetTag(const BladeLoc *loc, const char *tag);
uint32_t PeriphSetOpMode(const BladeLoc *loc, uint32_t mode);
/* The FRU part number of power supply n (from 1) into part (12 bytes); empty when the FRU has none. */
uint32_t psu_fru_part_num_get(uint32_t n, char *part);

#ifdef __cplusplus
}
#endif

#endif
