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

/* The FRU block of module n (size bytes, at most 256). */
uint32_t iom_get_fru(uint32_t n, uint8_t *block, uint32_t size);
/* Writes the service tag of module n. */
uint32_t iom_set_service_tag(uint32_t n, const char *tag);

/* The module's microcontrollers. The PIC firmware record: supported 0 when the module has no updatable PIC. */
typedef struct IomPicFwInfo {
    uint32_t supported;
    uint32_t major;
    uint32_t minor;
} IomPicFwInfo;
uint32_t iom_get_fw_info(uint32_t n, IomPicFwInfo *info);
/* Updates the PIC or the PSoC of module n with an image fetched from a TFTP server (address, path on it) or
 * with an image file of the controller (path) for the session. Statuses: 0x5406 no module, 0x5407 the module
 * is off, 0x5413 the image is empty or missing, 0x2018 insufficient privileges. */
uint32_t iom_update_pic_tftp(uint32_t n, const char *address, const char *path, uint32_t sid);
uint32_t iom_update_psoc_tftp(uint32_t n, const char *address, const char *path, uint32_t sid);
uint32_t iom_update_pic_fw(uint32_t n, const char *path, uint32_t sid);
uint32_t iom_update_psoc_fw(uint32_t n, const char *path, uint32_t sid);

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
static_assert(sizeof(IomPicFwInfo) == 12, "IomPicFwInfo");
static_assert(offsetof(IomFabricInfoRecord, slot) == 24 && sizeof(IomFabricInfoRecord) == 72, "fabric A1 at 24");
static_assert(offsetof(IomFabricInfoRecord, slot[1]) == 32 && offsetof(IomFabricInfoRecord, slot[2]) == 40 &&
                  offsetof(IomFabricInfoRecord, slot[3]) == 48,
              "fabric A2, B1 and B2 at 32, 40 and 48");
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

/* ------------------------------------------------------------------ management of an I/O module */

/* The NIC record of an I/O module's management port: its MAC address in bytes 12 to 17. */
typedef struct IomNicRecord {
    uint8_t reserved0[12];
    uint8_t mac[6];
    uint8_t reserved18[46];
} IomNicRecord;

/* The management record: user name at byte 2, password at 35, SNMP community string at 68 (each terminated).
 * The service never gives a stored password or community back: those fields read as empty, and an empty
 * field sent back leaves the stored secret as it is. */
typedef struct IomMgmtInfo {
    uint8_t reserved0[2];
    char userName[33];
    char password[33];
    char community[21];
    uint8_t reserved89[39];
} IomMgmtInfo;

/* Answers of IsIomUserPwdSettable. */
#define IOM_SETTABLE 0
#define IOM_SETTABLE_NOT_PRESENT 1
#define IOM_SETTABLE_NOT_SUPPORTED 2
#define IOM_SETTABLE_STACKED 3
#define IOM_SETTABLE_POWERED_OFF 4
#define IOM_SETTABLE_SECURE_MODE 5

#ifdef __cplusplus
static_assert(sizeof(IomNicRecord) == 64 && offsetof(IomNicRecord, mac) == 12, "IomNicRecord");
static_assert(sizeof(IomMgmtInfo) == 128 && offsetof(IomMgmtInfo, userName) == 2 &&
                  offsetof(IomMgmtInfo, password) == 35 && offsetof(IomMgmtInfo, community) == 68,
              "IomMgmtInfo");
extern "C" {
#endif

uint32_t iom_get_nic_info(uint32_t n, IomNicRecord *record);
/* Whether the user name and password of module n can be set (force 1: also on a stack master). */
uint32_t IsIomUserPwdSettable(uint32_t n, int force);
uint32_t iom_get_mgmt_info(uint32_t n, IomMgmtInfo *info);
/* 0, 0x5416 while another operation is in progress, or another status. */
uint32_t iom_set_mgmt_info(uint32_t n, const IomMgmtInfo *info, uint32_t sid);
/* The slot index of I/O module n, under which its per-slot configuration keys are kept. */
uint32_t iom2slot(uint32_t n);

#ifdef __cplusplus
}
#endif

#endif
