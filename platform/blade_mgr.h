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

/* Server actions of bm_blade_actions_clt used by the log viewers. */
#define BM_ACTION_WRITE_SEL_FILE 0x17u
/* Record kinds of bm_get_blade_info. */
#define BM_INFO_STORAGE_ARRAY 0x20u

/* The server event-log file that action 0x17 writes: a 12-byte head, then the records. */
#define BM_SEL_FILE_READY 2u
typedef struct BmSelFileHeader {
    uint32_t reserved;
    uint32_t recordCount;
    uint32_t state;
} BmSelFileHeader;
typedef struct BmSelFileRecord {
    char time[25];
    char severity[16];
    char text[256];
} BmSelFileRecord;

/* The 54,964-byte storage-array record of kind 0x20: configuration fields, then the sled's event log. */
#define BM_STORAGE_LOG_MAX 52
typedef struct BmStorageLogRecord {
    uint32_t time;
    uint32_t severity;
    char text[1028];
} BmStorageLogRecord;
typedef struct BmStorageArrayInfo {
    uint8_t configuration[500];
    uint16_t logCount;
    uint8_t reserved502[6];
    BmStorageLogRecord log[BM_STORAGE_LOG_MAX];
    uint8_t reserved54380[584];
} BmStorageArrayInfo;

#ifdef __cplusplus
static_assert(sizeof(BmSelFileHeader) == 12, "BmSelFileHeader");
static_assert(sizeof(BmSelFileRecord) == 297, "BmSelFileRecord");
static_assert(sizeof(BmStorageLogRecord) == 1036, "BmStorageLogRecord");
static_assert(offsetof(BmStorageArrayInfo, logCount) == 500, "logCount");
static_assert(offsetof(BmStorageArrayInfo, log) == 508, "log");
static_assert(sizeof(BmStorageArrayInfo) == 54964, "BmStorageArrayInfo");
#endif

/* An action on one server: 0 accepted; 0x5202 not present, 0x5216 extension slot, 0xD4 lockdown,
 * 0x521A not supported, 0x2018 insufficient privileges. Action 0x17 writes the server's event log into the
 * controller file named by data (size bytes). */
uint32_t bm_blade_actions_clt(const BladeLoc *loc, uint32_t action, uint32_t sid, void *data, uint32_t size);
/* A record of one slot, kind 0x20: the storage-array record (54,964 bytes). */
uint32_t bm_get_blade_info(uint32_t slot, uint32_t kind, void *buffer, uint32_t size);
/* Clears a server's event log; statuses as the actions. */
uint32_t BladeClearSelClt(uint32_t sid, const BladeLoc *loc);

#ifdef __cplusplus
}
#endif

#endif
