/* Blade manager: slot records, presence, locations and location collections. */
#ifndef PLATFORM_BLADE_MGR_H
#define PLATFORM_BLADE_MGR_H

#include <stddef.h>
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

/* Multi-server sleeve and multi-node sled records: node count and the mask of present nodes (bit 0 node a). */
typedef struct BladeGroupInfo {
    uint32_t nodeCount;
    uint32_t nodePresentMask;
    uint32_t reserved[6];
} BladeGroupInfo;

/* 0 when the slot holds a multi-server sleeve, respectively a multi-node sled. */
uint32_t bm_get_blade_sleeve_info(uint32_t slot, BladeGroupInfo *info);
uint32_t bm_get_multinode_sled_info(uint32_t slot, BladeGroupInfo *info);

/* Record kinds of bm_get_blade_info_clt. */
#define BLADE_INFO_POWER_STATE 8u
#define BLADE_INFO_POWER_COMMAND 9u

/* Kind 8, 20 bytes: the power state code at byte 4 (bit 0 powered, bit 3 off). */
typedef struct BladePowerStateRecord {
    uint32_t reserved0;
    uint16_t powerState;
    uint8_t reserved6[14];
} BladePowerStateRecord;

/* Kind 9, 8 bytes: the power command status at byte 4 (1 a power-on, 2 a power-off in progress). */
typedef struct BladePowerCommandRecord {
    uint32_t reserved0;
    uint32_t commandStatus;
} BladePowerCommandRecord;

#define BLADE_POWER_CODE_ON 0x1u
#define BLADE_POWER_CODE_OFF 0x8u
#define BLADE_POWER_CODE_POWERING_OFF_HELD 0x9u
#define BLADE_POWER_CODE_POWERING_OFF 0x201u
#define BLADE_POWER_CODE_POWERING_ON 0x208u
#define BLADE_POWER_COMMAND_NONE 0u
#define BLADE_POWER_COMMAND_ON 1u
#define BLADE_POWER_COMMAND_OFF 2u

/* Fills the record of a kind for a server location (buffer zeroed by the caller). */
uint32_t bm_get_blade_info_clt(const BladeLoc *loc, uint32_t kind, void *buf, uint32_t size);
/* 1 when any server is powered on, else 0. */
int AnyBladesPowered(void);

#ifdef __cplusplus
}
static_assert(sizeof(BladePowerStateRecord) == 20, "BladePowerStateRecord");
static_assert(offsetof(BladePowerStateRecord, powerState) == 4, "powerState");
static_assert(sizeof(BladePowerCommandRecord) == 8, "BladePowerCommandRecord");
static_assert(offsetof(BladePowerCommandRecord, commandStatus) == 4, "commandStatus");
#endif

#endif
