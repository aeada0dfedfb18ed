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

/* Record kinds of bm_get_blade_info. */
#define BM_INFO_FABRICS 22u
/* Kind 22: three fabric records of a slot, fabric A first. */
#define BM_FABRIC_RECORD_SIZE 2292u
#define BM_FABRIC_TYPE_OFFSET 2084u
#define BM_FABRICS_SIZE (3u * BM_FABRIC_RECORD_SIZE)
/* Fills buf (size bytes) with the record of the given kind for a slot. */
uint32_t bm_get_blade_info(uint32_t slot, uint32_t kind, void *buf, uint32_t size);

uint32_t blade_loc_coll_init(BladeLocCollection *coll);
uint32_t blade_loc_coll_add(BladeLocCollection *coll, const BladeLoc *loc);
const BladeLoc *blade_loc_coll_iter_start(BladeLocCollection *coll);
const BladeLoc *blade_loc_coll_iter_next(BladeLocCollection *coll);

#ifdef __cplusplus
}
#endif

#endif
