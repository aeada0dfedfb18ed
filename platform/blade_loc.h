/* Server locations and slot records as the blade manager and the chassis services exchange them. */
#ifndef PLATFORM_BLADE_LOC_H
#define PLATFORM_BLADE_LOC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A server location: slot from 1, sub-slot 0 for none or 1 to 4 for a to d. */
typedef struct BladeLoc {
    uint8_t slot;
    uint8_t subSlot;
} BladeLoc;

/* The 44-byte slot record of bm_get_blade_slot_info. */
typedef struct BladeSlotInfo {
    uint32_t slotStatus;
    uint8_t reserved4[36];
    uint8_t masterSlot;
    uint8_t reserved41[3];
} BladeSlotInfo;

/* Slot status values. */
#define SLOT_STATUS_EMPTY 0u
#define SLOT_STATUS_PRESENT 1u
#define SLOT_STATUS_NO_PRESENCE_WORD 2u
#define SLOT_STATUS_EXTENSION 3u
#define SLOT_STATUS_SUBSLOTS 4u
#define SLOT_STATUS_EXTENSION_SUBSLOTS 5u
#define SLOT_STATUS_MULTINODE_SLED 6u
#define SLOT_STATUS_MULTINODE_SLED_NO_IDS 7u
#define SLOT_STATUS_STORAGE_SLED 8u

/* A caller-owned collection of locations, filled by the blade manager (132 bytes, count first). */
#define BLADE_LOC_COLL_MAX 62
typedef struct BladeLocCollection {
    uint32_t count;
    uint32_t iter;
    BladeLoc locs[BLADE_LOC_COLL_MAX];
} BladeLocCollection;

#ifdef __cplusplus
static_assert(sizeof(BladeLoc) == 2, "BladeLoc");
static_assert(sizeof(BladeSlotInfo) == 44, "BladeSlotInfo");
static_assert(offsetof(BladeSlotInfo, masterSlot) == 40, "masterSlot");
static_assert(sizeof(BladeLocCollection) == 132, "BladeLocCollection");
#endif

#ifdef __cplusplus
}
#endif

#endif
