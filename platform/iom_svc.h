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
    uint8_t reserved4[4];
    uint32_t presence; /* the module's presence word: 1 present, 0 absent, 3 extension of another module */
    uint8_t reserved12[24];
    char slotLabel[4];
    char modelName[64];
    uint8_t reserved104[39];
    char hwVersion[16];
    char fwVersion[16];
    uint8_t reserved175[89];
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
/* 1 when a module with the present word and presence word of its information record is there to talk to. */
int commIomPresent(uint32_t present, uint32_t presence);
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

#ifdef __cplusplus
static_assert(sizeof(IomInfoRecord) == 312, "IomInfoRecord");
static_assert(offsetof(IomInfoRecord, slotLabel) == 36, "slotLabel");
static_assert(offsetof(IomInfoRecord, presence) == 8 && offsetof(IomInfoRecord, modelName) == 40 &&
                  offsetof(IomInfoRecord, hwVersion) == 143 && offsetof(IomInfoRecord, fwVersion) == 159,
              "IomInfoRecord versions");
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
