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
/* Sets *present to 1 when a storage sled is at the location, else 0. */
uint32_t bm_is_periph_sled_present(const BladeLoc *loc, uint8_t *present);

/* Record kinds of bm_get_blade_info_clt and bm_get_blade_info. */
#define BM_INFO_GENERAL 3u
#define BM_INFO_QUICK_DEPLOY 12u
#define BM_INFO_STORAGE_SLED 39u

/* General record of a server (kind 3, 280 bytes): the model name (also called the blade type) first; the last word tells whether the
 * server has a third and fourth network port (2) or not. */
typedef struct BladeGeneralInfo {
    char modelName[64];
    uint8_t reserved64[212];
    uint32_t nicMarker;
} BladeGeneralInfo;

/* BIOS record of a server (kind 6, 24 bytes): the BIOS version text. */
#define BM_INFO_BIOS 6u
typedef struct BladeBiosInfo {
    char biosVersion[24];
} BladeBiosInfo;

/* Storage sled record (kind 39, 404 bytes). */
typedef struct StorageSledInfo {
    uint8_t reserved0[64];
    uint32_t operatingMode;
    uint8_t reserved68[224];
    char serviceTag[42];
    char assetTag[70];
} StorageSledInfo;

/* The chassis quick-deploy settings record (slot 0, kind 12, 308 bytes). */
typedef struct QuickDeployRecord {
    uint32_t networkCfgOnInsert;
    uint32_t lanEnable;
    uint32_t ipmiEnable;
    uint32_t staticAddressing; /* 0: DHCP */
    uint32_t setRootPassword;
    char rootPassword[21];
    uint8_t startAddress[4];
    uint8_t netmask[4];
    uint8_t gateway[4];
    uint8_t reserved53[7];
    uint8_t ipv6Enable;
    uint8_t ipv6AutoConfig;
    uint8_t reserved62[2];
    uint8_t ipv4Enable;
    uint8_t ipv6PrefixLength;
    char ipv6Gateway[167];
    uint8_t reservedAddrCount;
    uint8_t minReservedAddrCount;
    uint8_t reserved235;
    uint32_t useZhcDns; /* 1: the servers take the controller's DNS settings */
    uint32_t dnsNameEnable;
    char dnsNamePrefix[64];
} QuickDeployRecord;

/* Multi-node sled and multi-server sleeve records of a slot: the node (server) count and the mask of present
 * nodes (bit 0 node a). */
typedef struct BladeMultinodeSledInfo {
    uint32_t nodeCount;
    uint32_t nodePresentMask;
    uint8_t reserved8[56];
} BladeMultinodeSledInfo;

typedef struct BladeSleeveInfo {
    uint32_t serverCount;
    uint32_t nodePresentMask;
    uint8_t reserved8[56];
} BladeSleeveInfo;

#ifdef __cplusplus
static_assert(sizeof(BladeGeneralInfo) == 280 && offsetof(BladeGeneralInfo, nicMarker) == 276, "general");
static_assert(offsetof(BladeGeneralInfo, modelName) == 0, "blade type");
static_assert(sizeof(BladeBiosInfo) == 24, "BIOS record");
static_assert(sizeof(StorageSledInfo) == 404, "storage sled");
static_assert(offsetof(StorageSledInfo, operatingMode) == 64 && offsetof(StorageSledInfo, serviceTag) == 292 &&
                  offsetof(StorageSledInfo, assetTag) == 334,
              "storage sled fields");
static_assert(sizeof(QuickDeployRecord) == 308, "quick deploy");
static_assert(offsetof(QuickDeployRecord, rootPassword) == 20 && offsetof(QuickDeployRecord, startAddress) == 41 &&
                  offsetof(QuickDeployRecord, netmask) == 45 && offsetof(QuickDeployRecord, gateway) == 49 &&
                  offsetof(QuickDeployRecord, ipv6Enable) == 60 && offsetof(QuickDeployRecord, ipv6AutoConfig) == 61 &&
                  offsetof(QuickDeployRecord, ipv4Enable) == 64 &&
                  offsetof(QuickDeployRecord, ipv6PrefixLength) == 65 &&
                  offsetof(QuickDeployRecord, ipv6Gateway) == 66 &&
                  offsetof(QuickDeployRecord, reservedAddrCount) == 233 &&
                  offsetof(QuickDeployRecord, minReservedAddrCount) == 234 &&
                  offsetof(QuickDeployRecord, useZhcDns) == 236 && offsetof(QuickDeployRecord, dnsNameEnable) == 240 &&
                  offsetof(QuickDeployRecord, dnsNamePrefix) == 244,
              "quick deploy fields");
#endif

/* A record of a server location or of a slot; 0 and the record (cut to size), or a status. */
uint32_t bm_get_blade_info_clt(const BladeLoc *loc, uint32_t kind, void *record, uint32_t size);
uint32_t bm_get_blade_info(uint32_t slot, uint32_t kind, void *record, uint32_t size);
/* 0 when the slot holds a multi-node sled (or a multi-server sleeve) whose record can be read. */
uint32_t bm_get_multinode_sled_info(uint32_t slot, BladeMultinodeSledInfo *record);
uint32_t bm_get_blade_sleeve_info(uint32_t slot, BladeSleeveInfo *record);

#define BM_INFO_FABRICS 22u
/* Kind 22: three fabric records of a slot, fabric A first. */
#define BM_FABRIC_RECORD_SIZE 2292u
#define BM_FABRIC_TYPE_OFFSET 2084u
#define BM_FABRICS_SIZE (3u * BM_FABRIC_RECORD_SIZE)

uint32_t blade_loc_coll_init(BladeLocCollection *coll);
uint32_t blade_loc_coll_add(BladeLocCollection *coll, const BladeLoc *loc);
const BladeLoc *blade_loc_coll_iter_start(BladeLocCollection *coll);
const BladeLoc *blade_loc_coll_iter_next(BladeLocCollection *coll);

/* Server settings of the blade manager. */
/* Actions of bm_blade_actions_clt. */
#define BM_ACTION_SLOT_NAME 0u
/* Power actions of bm_blade_actions_clt (no value): power on, forced power down, graceful power down. */
#define BM_ACTION_POWER_ON 7u
#define BM_ACTION_POWER_DOWN_FORCED 8u
#define BM_ACTION_POWER_DOWN_GRACEFUL 11u
uint32_t bm_blade_actions_clt(const BladeLoc *loc, uint32_t action, uint32_t sid, const char *value, uint32_t length);
/* Sets the power priority of the server in slot. */
uint32_t mms_blade_priority_set(uint32_t slot, int priority, uint32_t sid);
/* Sets the root password of the server's controller. */
uint32_t BladeSetPasswordClt(uint32_t sid, const BladeLoc *loc, const char *password);
/* Applies one quick-deploy setting list ("name=value," pairs); password is the root password for the
 * password setting and null otherwise. */
uint32_t BladeSetQuickDeployInfo(uint32_t sid, const char *list, const char *password);
/* Record kinds of bm_get_blade_info_clt. */
#define BLADE_INFO_LED 4u
#define BLADE_INFO_ONBOARD_NIC 23u

/* Kind 23, 2292 bytes: the on-board network record; the model name at byte 43, the fabric type at 2084. */
typedef struct BladeOnboardNicRecord {
    uint8_t reserved0[43];
    char modelName[32];
    uint8_t reserved75[2009];
    uint32_t fabricType;
    uint8_t reserved2088[204];
} BladeOnboardNicRecord;
#define BLADE_INFO_POWER_STATE 8u

/* Kind 4, 8 bytes: the identification LED value first (0x10 not blinking, 0x20 blinking). */
typedef struct BladeLedRecord {
    uint32_t ledValue;
    uint32_t reserved4;
} BladeLedRecord;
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

#define BLADE_POWER_CODE_NONE 0x0u
#define BLADE_POWER_CODE_ON 0x1u
#define BLADE_POWER_CODE_OFF 0x8u
#define BLADE_POWER_CODE_POWERING_OFF_HELD 0x9u
#define BLADE_POWER_CODE_POWERING_OFF 0x201u
#define BLADE_POWER_CODE_POWERING_ON 0x208u
#define BLADE_POWER_COMMAND_NONE 0u
#define BLADE_POWER_COMMAND_ON 1u
#define BLADE_POWER_COMMAND_OFF 2u

/* 1 when any server is powered on, else 0. */
int AnyBladesPowered(void);
/* Server controller record (kind 2, 104 bytes): readiness (0 ready, 4 not ready, 6 nothing to show), whether
 * the firmware update service can update the controller, the controller generation code (8 Kyvra, 11 Kyvra6,
 * above 16 Kyvra7 or later), the controller's firmware version and the CPLD version. */
#define BM_INFO_CONTROLLER 2u
#define BM_CONTROLLER_READY 0u
#define BM_CONTROLLER_NOT_READY 4u
#define BM_CONTROLLER_NOTHING_TO_SHOW 6u
typedef struct BladeControllerInfo {
    uint32_t readiness;
    uint8_t reserved4[4];
    uint32_t updatable;
    uint32_t generation;
    uint8_t reserved16[43];
    char fwVersion[21];
    char cpldVersion[24];
} BladeControllerInfo;
#ifdef __cplusplus
static_assert(sizeof(BladeControllerInfo) == 104 && offsetof(BladeControllerInfo, generation) == 12, "controller");
static_assert(offsetof(BladeControllerInfo, updatable) == 8 && offsetof(BladeControllerInfo, fwVersion) == 59 &&
                  offsetof(BladeControllerInfo, cpldVersion) == 80,
              "controller versions");
#endif
/* The controller generation code of a server named "server-<n>[a-d]" (0 when there is none). */
int BladeGetGeneration_ModuleName(const char *name);
/* Nonzero when the two locations are equal. */
int is_clt_match(const BladeLoc *a, const BladeLoc *b);

/* Action 0x17 of bm_blade_actions_clt writes the server's event log into the controller file named by the
 * value (0 accepted; 0x5202 not present, 0x2018 insufficient privileges). */
#define BM_ACTION_WRITE_SEL_FILE 0x17u
/* bm_get_blade_info kind 0x20: the storage-array record (54,964 bytes) of a storage sled's slot. */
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

/* The configuration fields of a storage-array blade (the first 500 bytes of the kind 0x20 record). */
#define BM_ARRAY_FABRIC_A 0u
#define BM_ARRAY_FABRIC_B 1u
#define BM_ARRAY_FABRIC_C 2u
#define BM_ARRAY_STATE_NOT_STARTED 0u
#define BM_ARRAY_STATE_IN_PROGRESS 1u
#define BM_ARRAY_STATE_COMPLETED 2u
#define BM_ARRAY_STATE_FAILED 3u
typedef struct StorageArrayConfig {
    uint8_t reserved0[4];
    uint32_t fabric; /* BM_ARRAY_FABRIC_* */
    uint8_t reserved8[14];
    char memberName[66];
    char memberIp[41]; /* dotted text */
    char groupName[65];
    char groupIp[41];
    uint8_t reserved235[5];
    uint32_t state; /* BM_ARRAY_STATE_* of the last configuration run */
    char errorText[256];
} StorageArrayConfig;

/* The 54,964-byte storage-array record of kind 0x20: configuration fields, then the sled's event log. */
#define BM_STORAGE_LOG_MAX 52
typedef struct BmStorageLogRecord {
    uint32_t time;
    uint32_t severity;
    char text[1028];
} BmStorageLogRecord;
typedef struct BmStorageArrayInfo {
    StorageArrayConfig config;
    uint16_t logCount;
    uint8_t reserved502[6];
    BmStorageLogRecord log[BM_STORAGE_LOG_MAX];
    uint8_t reserved54380[584];
} BmStorageArrayInfo;

#ifdef __cplusplus
static_assert(sizeof(BmSelFileHeader) == 12, "BmSelFileHeader");
static_assert(sizeof(BmSelFileRecord) == 297, "BmSelFileRecord");
static_assert(sizeof(BmStorageLogRecord) == 1036, "BmStorageLogRecord");
static_assert(sizeof(StorageArrayConfig) == 500, "StorageArrayConfig");
static_assert(offsetof(StorageArrayConfig, fabric) == 4 && offsetof(StorageArrayConfig, memberName) == 22 &&
                  offsetof(StorageArrayConfig, memberIp) == 88 && offsetof(StorageArrayConfig, groupName) == 129 &&
                  offsetof(StorageArrayConfig, groupIp) == 194 && offsetof(StorageArrayConfig, state) == 240 &&
                  offsetof(StorageArrayConfig, errorText) == 244,
              "StorageArrayConfig fields");
static_assert(offsetof(BmStorageArrayInfo, logCount) == 500, "logCount");
static_assert(offsetof(BmStorageArrayInfo, log) == 508, "log");
static_assert(sizeof(BmStorageArrayInfo) == 54964, "BmStorageArrayInfo");
#endif

/* The slot list of a server location: bladePresent<loc> and bladeMasterSlot<loc> (loc its text), then
 * bladeSlotName<slot>, bladeSystemName<slot> (the server's host name) and bladeDNSName<slot>; 0 or a status. */
uint32_t MMSGetBladeInfoByClt(char *list, uint32_t size, const BladeLoc *loc, uint32_t sid);

/* The uplink list of a multi-node sled (kind 1): PortNum1..4 and LinkStatus1..4 (1 and 2 on I/O module A1,
 * 3 and 4 on A2; status 2 up, 1 down, 4 disabled) into a 1024-byte buffer; 0 or a status. */
uint32_t AbsGetSledLinkStatus(const BladeLoc *loc, uint32_t kind, char *list);

/* Clears a server's event log; statuses as the actions. */
uint32_t BladeClearSelClt(uint32_t sid, const BladeLoc *loc);

#ifdef __cplusplus
}
static_assert(sizeof(BladePowerStateRecord) == 20, "BladePowerStateRecord");
static_assert(offsetof(BladePowerStateRecord, powerState) == 4, "powerState");
static_assert(sizeof(BladePowerCommandRecord) == 8, "BladePowerCommandRecord");
static_assert(offsetof(BladePowerCommandRecord, commandStatus) == 4, "commandStatus");
static_assert(sizeof(BladeLedRecord) == 8, "BladeLedRecord");
static_assert(sizeof(BladeOnboardNicRecord) == 2292, "BladeOnboardNicRecord");
static_assert(offsetof(BladeOnboardNicRecord, modelName) == 43 && offsetof(BladeOnboardNicRecord, fabricType) == 2084,
              "BladeOnboardNicRecord fields");
#endif

/* Kind 21, 4588 bytes: two daughter-card records of 2292 bytes, card 1 first; in each the u32 at byte 0 is 1
 * when the card's details are present and the text at byte 43 its model name (at most 30 characters). */
#define BM_INFO_DAUGHTER_CARDS 21u
#define BM_DAUGHTER_CARDS_SIZE 4588u
#define BM_DAUGHTER_CARD_RECORD_SIZE 2292u
#define BM_DAUGHTER_CARD_MODEL_OFFSET 43u

/* ------------------------------------------------------------------ management network of a server */

/* Kind 0, 908 bytes: the server controller's NIC record; the u32 at byte 32 switches the NIC on (1) or off
 * (0). Sent back with action 2. */
#define BM_INFO_CONTROLLER_NIC 0u
#define BM_ACTION_CONTROLLER_NIC 2u
typedef struct BladeControllerNicRecord {
    uint8_t reserved0[32];
    uint32_t nicEnable;
    uint8_t reserved36[872];
} BladeControllerNicRecord;

/* Kind 14, 1060 bytes: the server controller's network record: protocol bits in the u32 at byte 4, the
 * static IPv6 address at 260, its prefix length at 386 and the IPv6 gateway at 387. */
#define BM_INFO_NETWORK 14u
#define BM_NETWORK_IPV6_ENABLE (1u << 30)
#define BM_NETWORK_IPV6_AUTOCONFIG (1u << 29)
#define BM_NETWORK_IPV6_DNS_FROM_DHCP (1u << 27)
typedef struct BladeNetworkRecord {
    uint32_t reserved0;
    uint32_t protocolBits;
    uint8_t reserved8[252];
    char ipv6Address[41];
    uint8_t reserved301[85];
    uint8_t ipv6PrefixLength;
    char ipv6Gateway[41];
    uint8_t reserved428[632];
} BladeNetworkRecord;

/* The 173-byte protocol record of action 0x13: the IPv6 switches, the IPv4 switch and the IPv6 settings
 * they go with. */
#define BM_ACTION_PROTOCOLS 0x13u
typedef struct BladeProtocolRecord {
    uint8_t ipv6Enable;
    uint8_t ipv6Autoconfig;
    uint8_t reserved2;
    uint8_t ipv6DnsFromDhcp;
    uint8_t ipv4Enable;
    uint8_t reserved5;
    char ipv6Address[41];
    uint8_t ipv6PrefixLength;
    char ipv6Gateway[41];
    uint8_t reserved89[84];
} BladeProtocolRecord;

#ifdef __cplusplus
static_assert(sizeof(BladeControllerNicRecord) == 908 && offsetof(BladeControllerNicRecord, nicEnable) == 32,
              "controller NIC record");
static_assert(sizeof(BladeNetworkRecord) == 1060 && offsetof(BladeNetworkRecord, protocolBits) == 4 &&
                  offsetof(BladeNetworkRecord, ipv6Address) == 260 &&
                  offsetof(BladeNetworkRecord, ipv6PrefixLength) == 386 &&
                  offsetof(BladeNetworkRecord, ipv6Gateway) == 387,
              "network record");
static_assert(sizeof(BladeProtocolRecord) == 173 && offsetof(BladeProtocolRecord, ipv4Enable) == 4 &&
                  offsetof(BladeProtocolRecord, ipv6Address) == 6 &&
                  offsetof(BladeProtocolRecord, ipv6PrefixLength) == 47 &&
                  offsetof(BladeProtocolRecord, ipv6Gateway) == 48,
              "protocol record");
#endif

/* ------------------------------------------------------------------ remote media and storage-array blades */

/* Action 0x15 of bm_blade_actions_clt: a remote image request of 1,040 bytes (all bytes zero unless set). */
#define BM_ACTION_REMOTE_IMAGE 0x15u
#define REMOTE_IMAGE_CONNECT 0u
#define REMOTE_IMAGE_DISCONNECT 1u
#define REMOTE_IMAGE_DEPLOY 2u
typedef struct RemoteImageRequest {
    uint8_t reserved0[12];
    uint32_t action;     /* REMOTE_IMAGE_* */
    char user[256];      /* NUL-terminated, at most 255 characters */
    char password[256];  /* NUL-terminated, at most 255 characters */
    char imagePath[512]; /* NUL-terminated, at most 511 characters */
} RemoteImageRequest;

/* Virtual-media state codes of a server: 0 to 2 disconnected, 3 connected, 7 an operation in progress; any
 * other code: the server offers no virtual media. */
#define VMEDIA_STATE_DISCONNECTED 0u
#define VMEDIA_STATE_CONNECTED 3u
#define VMEDIA_STATE_IN_PROGRESS 7u
#define VMEDIA_STATE_UNSUPPORTED 0xFFu

/* Actions of bm_blade_actions on a storage-array blade's slot: the data fabric (a u32 BM_ARRAY_FABRIC_A or
 * BM_ARRAY_FABRIC_B) and the start of the array's first configuration (a StorageArrayConfigRequest). */
#define BM_ACTION_ARRAY_FABRIC 0x1Au
#define BM_ACTION_ARRAY_CONFIG 0x1Bu
/* The 274-byte configuration request; addresses as four bytes in the order written (a.b.c.d as a, b, c, d). */
typedef struct StorageArrayConfigRequest {
    uint8_t memberIp[4];
    uint8_t memberMask[4];
    uint8_t memberGateway[4];
    uint8_t groupIp[4];
    uint8_t newGroup; /* 1 when a new group is created (administrator password present) */
    char memberName[64];
    char groupName[64];
    char groupPassword[64];
    char adminPassword[64]; /* new group only */
    uint8_t reserved273;
} StorageArrayConfigRequest;

#ifdef __cplusplus
extern "C" {
#endif

/* Server settings lists ("bladeNum=<location>,<key>=<value>,..."): the IPv4 and general settings, and the
 * IPv6 settings; each applies the keys it knows. 0 or a status (0x5202 absent, 0xD4 lockdown, 0x521A not
 * supported by the server's controller). */
uint32_t BladeSetInfo(uint32_t sid, const char *list);
uint32_t BladeSetIPv6Info(uint32_t sid, const char *list);
/* The slot index (from 0) of a server slot, under which the per-slot configuration keys are kept. */
uint32_t blade2slot(uint32_t slot);

/* The virtual-media state code of a server location. */
uint32_t AbsGetVMediaStatus(const BladeLoc *loc);
/* An action on the blade of a slot; 0 accepted, 0xD4 lockdown, another status when refused. */
uint32_t bm_blade_actions(uint32_t slot, uint32_t action, uint32_t sid, const void *data, uint32_t size);

#ifdef __cplusplus
}
static_assert(sizeof(RemoteImageRequest) == 1040, "RemoteImageRequest");
static_assert(offsetof(RemoteImageRequest, action) == 12 && offsetof(RemoteImageRequest, user) == 16 &&
                  offsetof(RemoteImageRequest, password) == 272 && offsetof(RemoteImageRequest, imagePath) == 528,
              "RemoteImageRequest fields");
static_assert(sizeof(StorageArrayConfigRequest) == 274, "StorageArrayConfigRequest");
static_assert(offsetof(StorageArrayConfigRequest, memberMask) == 4 &&
                  offsetof(StorageArrayConfigRequest, memberGateway) == 8 &&
                  offsetof(StorageArrayConfigRequest, groupIp) == 12 &&
                  offsetof(StorageArrayConfigRequest, newGroup) == 16 &&
                  offsetof(StorageArrayConfigRequest, memberName) == 17 &&
                  offsetof(StorageArrayConfigRequest, groupName) == 81 &&
                  offsetof(StorageArrayConfigRequest, groupPassword) == 145 &&
                  offsetof(StorageArrayConfigRequest, adminPassword) == 209 &&
                  offsetof(StorageArrayConfigRequest, reserved273) == 273,
              "StorageArrayConfigRequest fields");
#endif

#endif
