/* Firmware update service: the inventory of update targets and their updates, the update-package (HXP)
 * components, and the operation multiplexer's busy test of update objects. */
#ifndef PLATFORM_FWUPD_SVC_H
#define PLATFORM_FWUPD_SVC_H

#include <stddef.h>
#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One inventory entry (152 bytes). Callers read the first 20 bytes and hand the entry back unchanged; the
 * service's own data behind them is the target's firmware version as four texts (a ZHC's major and minor
 * number, its release and its build), read by the version report. */
typedef struct FwupdateInventoryEntry {
    uint8_t moduleNumber; /* number of the module among its kind */
    uint8_t attributes;   /* bit 0: an updatable target; a ZHC entry with attributes 1 is the active ZHC */
    uint8_t locationCode; /* IOM infrastructure device n: 0x33 + n */
    uint8_t standbyMark;  /* 2 in the second entry of a ZHC query when a standby ZHC exists */
    uint8_t entityType[16];
    char versionText[4][33]; /* the service's own data: bytes 20, 53, 86 and 119 */
} FwupdateInventoryEntry;

/* The query handed to fup_inventorycount and fup_inventory; byte 0 is 1 in every query. */
typedef struct FwupdateInventoryQuery {
    uint8_t bytes[4];
} FwupdateInventoryQuery;

#define FWUP_INVENTORY_MAX 58u

/* Entity type ids. */
#define FWUP_TYPE_ZHC_BYTES                                                                                            \
    { 0xee, 0x28, 0xca, 0xba, 0xf3, 0x8c, 0x07, 0xb5, 0x3f, 0x4b, 0x3b, 0x8a, 0x72, 0x93, 0xac, 0xb3 }
#define FWUP_TYPE_SERVER_BYTES                                                                                         \
    { 0xca, 0x79, 0x0a, 0x5c, 0x49, 0x22, 0xd2, 0xb3, 0x17, 0x42, 0x7b, 0xbc, 0xae, 0xf9, 0x19, 0xdc }
#define FWUP_TYPE_IOMINF_BYTES                                                                                         \
    { 0x07, 0xd1, 0xe6, 0xab, 0x71, 0x4a, 0x4a, 0xdf, 0x9b, 0x14, 0x2c, 0xe1, 0x36, 0x40, 0x1e, 0xbe }
#define FWUP_TYPE_KVM_BYTES                                                                                            \
    { 0x0b, 0xe3, 0x26, 0x27, 0x74, 0xac, 0x0a, 0x96, 0x53, 0x4e, 0xe1, 0xfa, 0x99, 0x1b, 0x55, 0xa5 }

/* Statuses of the service. */
#define FWUP_ERR_PRIVILEGE 0x1400u
#define FWUP_ERR_TARGET_BUSY 0x1409u
#define FWUP_ERR_OTHER_TARGET_BUSY 0x1462u
#define FWUP_ERR_PACKAGE_BUSY 0x1463u
#define FWUP_ERR_MUX_BUSY 0x1464u

/* Update states (high 16 bits of the first status word). */
#define FWUP_STATE_COMPLETED 0x00010000u
#define FWUP_STATE_PREPARING 0x00020000u
#define FWUP_STATE_VERIFYING 0x00040000u
#define FWUP_STATE_STOPPING 0x00080000u
#define FWUP_STATE_CHECKSUMMING 0x00100000u
#define FWUP_STATE_IN_PROGRESS 0x00200000u
#define FWUP_STATE_NOT_IN_PROGRESS 0x00400000u
#define FWUP_STATE_RESETTING 0x01000000u
#define FWUP_STATE_CHECKSUM_FAILED 0x02000000u
#define FWUP_STATE_READY 0x04000000u
#define FWUP_STATE_TRANSFER 0x08000000u
#define FWUP_STATE_TRANSFER_FAILED 0x10000000u
#define FWUP_STATE_TRANSFER_COMPLETE 0x20000000u
#define FWUP_STATE_FAILED 0x40000000u
#define FWUP_STATE_IMAGE_NOT_RECOGNIZED 0x90000000u

/* Number of valid entries of the query (at most FWUP_INVENTORY_MAX). */
uint32_t fup_inventorycount(uint32_t *count, const FwupdateInventoryQuery *query);
/* Fills up to max entries. */
uint32_t fup_inventory(FwupdateInventoryEntry *entries, uint32_t max, const FwupdateInventoryQuery *query);
/* Three status words of a target; the first carries the update state in its high 16 bits. */
uint32_t fup_status(const FwupdateInventoryEntry *entry, uint32_t record[3]);
/* Binds an image location (a location buffer: one byte 0, the URL, its NUL; length counts the URL). */
uint32_t fup_bind(uint32_t privMask, const FwupdateInventoryEntry *entry, const char *location, uint16_t length);
/* Reserves room for an uploaded image of size bytes; writes the URL of the reserved file into text. */
uint32_t fup_reserve(uint32_t privMask, const FwupdateInventoryEntry *entry, uint32_t count, uint32_t size, char *text,
                     uint32_t textSize);
/* *flag nonzero while an update of the service runs. */
uint32_t fup_is_update_in_progress(uint32_t *flag);
/* Server location of a server entry. */
uint32_t fup_map_entity_to_clt(BladeLoc *location, const FwupdateInventoryEntry *entry);
/* Location text of a server entry ("3", "3a"), static storage; "" for other entries. */
const char *fup_map_entity_to_loc_str(const FwupdateInventoryEntry *entry);
/* Cancels the update of a target. */
uint32_t fup_cancel(uint32_t privMask, const FwupdateInventoryEntry *entry);
/* Attaches the reserved upload to a target. */
uint32_t fup_connect(uint32_t privMask, const FwupdateInventoryEntry *entry);
/* Starts the update of every target bound or connected since the last start. */
uint32_t fup_initialize(uint32_t privMask, const char *location, uint16_t length);
/* Product name of a target ("<vendor>.<model>.<generation>.<version>"). */
uint32_t fup_productname(const FwupdateInventoryEntry *entry, char *name, uint32_t size);

/* The operation multiplexer: with op 8, nonzero while the object is busy. */
uint32_t muxObjectOp(uint32_t object, uint32_t op, uint32_t arg1, uint32_t arg2);

/* Update-package components. One allocation per record (free), the texts inside it. */
typedef struct HxpComponentRecord {
    uint32_t index;  /* key of updateComponentsByIndex */
    uint8_t present; /* 0: absent */
    uint8_t type;    /* 6 SARX, 7 expander, 8 hard disk, 9 main board */
    uint8_t reserved6[22];
    uint32_t versionOffset; /* offsets from the record's start of NUL-terminated texts; 0: none */
    uint8_t reserved32[4];
    uint32_t nameOffset; /* the display name */
    uint32_t fqddOffset;
} HxpComponentRecord;

#define HXP_TYPE_SARX 6u
#define HXP_TYPE_EXPANDER 7u
#define HXP_TYPE_HDD 8u
#define HXP_TYPE_MAIN_BOARD 9u

/* Component status codes of getLastStatusByFQDD. */
#define HXP_STATUS_READY 0u
#define HXP_STATUS_TRANSFER 1u
#define HXP_STATUS_VERIFYING 2u
#define HXP_STATUS_IN_PROGRESS 3u
#define HXP_STATUS_COMPLETED 4u
#define HXP_STATUS_TRANSFER_FAILED 0x80000001u
#define HXP_STATUS_FAILED 0x80000003u
#define HXP_STATUS_IMAGE_NOT_RECOGNIZED 0x8000000Eu

/* Update options of updateComponentsByIndex. */
#define HXP_OPTION_NORMAL 4u
#define HXP_OPTION_FORCE_SERVERS_OFF 5u
#define HXP_OPTION_FACTORY 13u

/* The index and status of the last package update. */
uint32_t getUpdateStatus(uint32_t *index, uint32_t *status);
/* Every component: *records is an allocated array of *count allocated records (the caller frees each and the
 * array). */
uint32_t getAllHxpFWUpComponents(uint32_t *count, HxpComponentRecord ***records);
/* One component by FQDD (allocated; the caller frees it). */
uint32_t getHxpFWUpComponentByFQDD(const char *fqdd, HxpComponentRecord **record);
uint32_t getLastStatusByFQDD(const char *fqdd, uint32_t *code);
/* Starts the update of components by index from the location (user and password for FTP, else empty). */
uint32_t updateComponentsByIndex(uint32_t count, const uint32_t *indexes, const char *location, const char *user,
                                 const char *password, uint32_t mode, uint32_t option);

#ifdef __cplusplus
static_assert(sizeof(FwupdateInventoryEntry) == 152, "inventory entry");
static_assert(offsetof(FwupdateInventoryEntry, entityType) == 4, "entity type");
static_assert(offsetof(FwupdateInventoryEntry, versionText) == 20 &&
                  sizeof(((FwupdateInventoryEntry *)0)->versionText) == 132,
              "service data");
static_assert(sizeof(FwupdateInventoryQuery) == 4, "inventory query");
static_assert(offsetof(HxpComponentRecord, present) == 4 && offsetof(HxpComponentRecord, type) == 5 &&
                  offsetof(HxpComponentRecord, versionOffset) == 28 && offsetof(HxpComponentRecord, nameOffset) == 36 &&
                  offsetof(HxpComponentRecord, fqddOffset) == 40,
              "component record");
#endif

#ifdef __cplusplus
}
#endif

#endif
