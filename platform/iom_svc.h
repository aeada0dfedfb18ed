/* I/O module service: module records, status, presence and the per-module property list. */
#ifndef PLATFORM_IOM_SVC_H
#define PLATFORM_IOM_SVC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 312-byte record of iom_get_info. */
typedef struct IomInfoRecord {
    uint32_t present;          /* nonzero: the module is present */
    uint8_t reserved4[32];
    char slotLabel[4];         /* slot label of the module */
    uint8_t reserved40[224];
    uint8_t stackingRevision;  /* 2 and up: role, unit and stack id are valid; 3 and up: members listable */
    uint8_t reserved265[3];
    uint32_t stackRole;        /* 0 master, 1 member, 2 standalone, 3 standby */
    uint8_t unit;              /* unit number in the stack */
    char stackId[39];          /* address text; empty or all zeros means none */
} IomInfoRecord;

/* The 56-byte record of iom_get_status. */
typedef struct IomStatusRecord {
    uint8_t reserved0[12];
    uint32_t slaveStatus;      /* 0 master, 1 member */
    uint8_t reserved16[40];
} IomStatusRecord;

#ifdef __cplusplus
static_assert(sizeof(IomInfoRecord) == 312, "IomInfoRecord");
static_assert(offsetof(IomInfoRecord, slotLabel) == 36, "slotLabel");
static_assert(offsetof(IomInfoRecord, stackingRevision) == 264, "stackingRevision");
static_assert(offsetof(IomInfoRecord, stackRole) == 268, "stackRole");
static_assert(offsetof(IomInfoRecord, unit) == 272, "unit");
static_assert(offsetof(IomInfoRecord, stackId) == 273, "stackId");
static_assert(sizeof(IomStatusRecord) == 56, "IomStatusRecord");
static_assert(offsetof(IomStatusRecord, slaveStatus) == 12, "slaveStatus");
#endif

/* Fills the record of module n (from 1). */
uint32_t iom_get_info(uint32_t n, IomInfoRecord *record);
/* Fills the status record of module n. */
uint32_t iom_get_status(uint32_t n, IomStatusRecord *record);
/* *mode 1 when module n runs in secure mode. */
uint32_t iom_get_bypass_mode(uint32_t n, int *mode);
/* *present nonzero when the module named by the text ("switch-<n>") is present. */
uint32_t IOMPresence(uint32_t sid, const char *module, uint8_t *present);
/* The property list of module n (keys ending in n), cut to size - 1 characters. */
uint32_t IOMGetInfoByIndex(char *list, uint32_t size, uint32_t n);

#ifdef __cplusplus
}
#endif

#endif
