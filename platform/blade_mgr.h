/* Blade manager: slot records, presence, locations and location collections. */
#ifndef PLATFORM_BLADE_MGR_H
#define PLATFORM_BLADE_MGR_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t bm_get_blade_slot_info(uint32_t slot, BladeSlotInfo *info);
uint32_t bm_is_blade_present(const BladeLoc *loc, uint8_t *present);
uint32_t BladeGetMasterSlot(uint32_t slot, int *master);
uint32_t bm_get_blade_master_slot_num(const BladeLoc *loc, uint8_t *master);
uint32_t bm_get_present_blade_locations(BladeLocCollection *coll);

uint32_t blade_loc_coll_init(BladeLocCollection *coll);
uint32_t blade_loc_coll_add(BladeLocCollection *coll, const BladeLoc *loc);
const BladeLoc *blade_loc_coll_iter_start(BladeLocCollection *coll);
const BladeLoc *blade_loc_coll_iter_next(BladeLocCollection *coll);

#ifdef __cplusplus
}
#endif

#endif
