/* I/O module service: presence, information and status records, fabric states and power. */
#ifndef PLATFORM_IOM_SVC_H
#define PLATFORM_IOM_SVC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 312-byte information record of one I/O module. */
typedef struct IomInfoRecord {
    uint32_t present;
    uint8_t reserved4[32];
    char slotLabel[4];
    uint8_t reserved40[224];
    uint8_t stackingRevision; /* 2 and up: role, unit and stack id are valid; 3 and up: members listable */
    uint8_t reserved265[3];
    uint32_t stackRole; /* 0 master, 1 member, 2 standalone, 3 standby */
    uint8_t unit;       /* unit number in the stack */
    char stackId[39];   /* address text; empty or all zeros means none */
} IomInfoRecord;

/* The 56-byte status record of one I/O module: the status word first (1: ready), the slave status at 12. */
typedef struct IomStatusRecord {
    uint32_t status;
    uint32_t reserved4[2];
    uint32_t slaveStatus;
    uint32_t reserved16[10];
} IomStatusRecord;

/* Fabric states of every I/O module: a 16-byte head, then one 8-byte entry per module in module order. */
#define IOM_FABRIC_MAX 16
typedef struct IomFabricEntry {
    uint32_t state;
    uint32_t reserved;
} IomFabricEntry;
typedef struct IomFabricStatus {
    uint32_t count;
    uint32_t reserved[3];
    IomFabricEntry entry[IOM_FABRIC_MAX];
} IomFabricStatus;

/* Fabric state of a module that is powering up or cycling (a power cycle is refused). */
#define IOM_FABRIC_STATE_TRANSITION 4u
/* Status word of a module that can take a reset. */
#define IOM_STATUS_READY 1u
/* Power state request of iom_set_power_state: power cycle. */
#define IOM_POWER_CYCLE 2u

uint32_t iom_get_info(uint32_t n, IomInfoRecord *info);
uint32_t iom_get_status(uint32_t n, IomStatusRecord *status);
uint32_t iom_get_fabric_status(IomFabricStatus *status);
uint32_t iom_set_power_state(uint32_t n, uint32_t state, uint32_t sid);
/* 0 when the name was understood; present 1 when the module is there. */
uint32_t IOMPresence(uint32_t sid, const char *name, uint8_t *present);
/* *mode 1 when module n runs in secure mode. */
uint32_t iom_get_bypass_mode(uint32_t n, int *mode);
/* The property list of module n (keys ending in n), cut to size - 1 characters. */
uint32_t IOMGetInfoByIndex(char *list, uint32_t size, uint32_t n);
/* Turns the identify LED of module n on (state 1) or off (state 0) for the session. */
uint32_t iom_identify(uint32_t n, uint32_t state, uint32_t sid);

/* Nonzero when I/O module n offers console redirection (its serial console can be joined). */
int iom_is_cr_supported(uint32_t n);

/* The fabric record of the chassis: the fabric type code of each I/O module slot (A1, A2, B1, B2, C1, C2;
 * 0 when no module is installed there), read by the storage-array fabric selection. */
typedef struct IomFabricSlotType {
    uint32_t type;
    uint32_t reserved;
} IomFabricSlotType;
typedef struct IomFabricInfoRecord {
    uint8_t reserved0[24];
    IomFabricSlotType slot[6];
} IomFabricInfoRecord;
uint32_t iom_get_fabric_info(IomFabricInfoRecord *record);

#ifdef __cplusplus
static_assert(offsetof(IomFabricInfoRecord, slot) == 24 && sizeof(IomFabricInfoRecord) == 72, "fabric A1 at 24");
static_assert(offsetof(IomFabricInfoRecord, slot[1]) == 32 && offsetof(IomFabricInfoRecord, slot[2]) == 40 &&
                  offsetof(IomFabricInfoRecord, slot[3]) == 48,
              "fabric A2, B1 and B2 at 32, 40 and 48");
static_assert(sizeof(IomInfoRecord) == 312, "IomInfoRecord");
static_assert(offsetof(IomInfoRecord, slotLabel) == 36, "slotLabel");
static_assert(offsetof(IomInfoRecord, stackingRevision) == 264, "stackingRevision");
static_assert(offsetof(IomInfoRecord, stackRole) == 268, "stackRole");
static_assert(offsetof(IomInfoRecord, unit) == 272, "unit");
static_assert(offsetof(IomInfoRecord, stackId) == 273, "stackId");
static_assert(sizeof(IomStatusRecord) == 56, "IomStatusRecord");
static_assert(offsetof(IomStatusRecord, slaveStatus) == 12, "slaveStatus");
static_assert(offsetof(IomFabricStatus, entry) == 16, "fabric entries");
static_assert(sizeof(IomFabricEntry) == 8, "IomFabricEntry");
#endif

#ifdef __cplusplus
}
#endif

#endif
