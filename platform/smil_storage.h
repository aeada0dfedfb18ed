/* Data-manager object store: the storage objects of the shared storage (RAID controllers, batteries, virtual and
 * physical disks, enclosures and their fans, probes, power supplies and management modules, drivers, virtual
 * adapters) and the operations that walk them by key and by parent.
 *
 * Every object begins with DataObjHeader (smil.h). The records are packed: every field stands at the byte offset
 * the store gives it, whatever its width (u32 fields may start at odd offsets). Texts are NUL-terminated inside
 * their field. The header's FQDD offset names the object's FQDD text, which the store places after the record;
 * an object's size (header) covers it. Objects come in this machine's byte order. */
#ifndef PLATFORM_SMIL_STORAGE_H
#define PLATFORM_SMIL_STORAGE_H

#include <stddef.h>
#include <stdint.h>

#include "smil.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Data-manager types of the storage objects. */
#define SMIL_TYPE_CONTROLLER 0x301u
#define SMIL_TYPE_BATTERY 0x303u
#define SMIL_TYPE_PDISK 0x304u
#define SMIL_TYPE_VDISK 0x305u
#define SMIL_TYPE_ENCLOSURE 0x308u
#define SMIL_TYPE_FAN 0x309u
#define SMIL_TYPE_TEMPPROBE 0x30Au
#define SMIL_TYPE_PSU 0x30Bu
#define SMIL_TYPE_EMM 0x30Cu
#define SMIL_TYPE_DRIVER 0x312u
#define SMIL_TYPE_VIRTUAL_ADAPTER 0x315u
#define SMIL_TYPE_DISABLED_CONTROLLER 0x317u

/* A storage object's key: "<type code>|C|<FQDD>" (current view) or "<type code>|P|<FQDD>" (pending view). */
#define SMIL_STORAGE_KEY_SIZE 262u

/* Bit 0 of the managed word: the object is managed; bit 0 of the hidden word: it is hidden from the user. */
#define SMIL_MANAGED 0x1u
#define SMIL_HIDDEN 0x1u

#define SMIL_PACKED __attribute__((packed))

/* The storage root (type 0x300). */
typedef struct SMIL_PACKED StorageRootObj {
    DataObjHeader hdr;
    uint8_t reserved1C[0x38];
    uint32_t primaryStatus; /* 0x54 */
    uint8_t reserved58[0x10];
    uint32_t storageStatus; /* 0x68: SMIL_STORAGE_HOST_POWER_ON */
} StorageRootObj;

/* A RAID controller (type 0x301) or a disabled controller (type 0x317). */
typedef struct SMIL_PACKED SmilControllerObj {
    DataObjHeader hdr;
    uint8_t reserved1C[0x2C];
    uint16_t pciVendorId;    /* 0x48 */
    uint16_t pciSubvendorId; /* 0x4A */
    uint16_t pciDeviceId;    /* 0x4C */
    uint16_t pciSubdeviceId; /* 0x4E */
    uint8_t pciBus;          /* 0x50 */
    uint8_t pciDevice;
    uint8_t pciFunction;
    uint8_t reserved53[9];
    char name[46];    /* 0x5C */
    uint16_t managed; /* 0x8A */
    uint8_t reserved8C[3];
    uint8_t status; /* 0x8F: 2 ok, 3 warning, 4 and 5 failed */
    uint8_t reserved90[12];
    uint32_t hidden;     /* 0x9C */
    uint64_t sasAddress; /* 0xA0: 0 none */
    uint8_t slot;        /* 0xA8: bit 7 embedded, bits 0 to 6 the PCI slot */
    uint8_t reservedA9[11];
    uint32_t flags; /* 0xB4: SMIL_CTRL_* */
    uint8_t reservedB8[12];
    char firmwareVersion[40];   /* 0xC4 */
    uint32_t cacheMemory;       /* 0xEC: MB */
    uint16_t spindownInterval;  /* 0xF0: minutes */
    uint8_t persistentHotspare; /* 0xF2: 0 disabled, 1 enabled */
    uint8_t spindownFlags;      /* 0xF3: SMIL_SPINDOWN_* */
    uint8_t encryptionMode;     /* 0xF4 */
    uint8_t reservedF5;
    uint8_t loadBalance; /* 0xF6: 0 not supported, 1 auto, 2 disabled */
    uint8_t learnMode;   /* 0xF7 */
    uint8_t ccMode;      /* 0xF8 */
    uint8_t patrolRead;  /* 0xF9: bits 0 to 3 mode (1, 2, 4, 8), bits 4 to 6 state (0x10, 0x20) */
    uint8_t reservedFA;
    uint8_t copybackMode;    /* 0xFB */
    uint8_t rebuildRate;     /* 0xFC: % */
    uint8_t ccRate;          /* 0xFD */
    uint8_t reconstructRate; /* 0xFE */
    uint8_t bgiRate;         /* 0xFF */
    uint8_t patrolReadRate;  /* 0x100 */
    uint32_t capableSpeeds;  /* 0x101: bit 0 1.5, bit 1 3.0, bit 2 6.0 Gb/s */
    uint8_t reserved105[8];
    uint8_t busWidth; /* 0x10D: 0x0B eight lanes */
    uint8_t reserved10E;
    uint8_t slotType; /* 0x10F: 0xA9 PCI Express x8 */
    uint8_t reserved110[5];
    char encryptionKeyId[336]; /* 0x115 */
    uint32_t haMode;           /* 0x265: SMIL_HA_* */
    uint8_t reserved269[16];
    char peerController[64]; /* 0x279 */
} SmilControllerObj;

#define SMIL_CTRL_ENCRYPTION_CAPABLE 0x80u
#define SMIL_CTRL_SECURITY_KEY_ASSIGNED 0x100u
#define SMIL_CTRL_PRESERVED_CACHE 0x1000u
#define SMIL_SPINDOWN_SUPPORTED 0x80u
#define SMIL_SPINDOWN_UNCONFIGURED 0x01u
#define SMIL_SPINDOWN_HOTSPARES 0x02u
#define SMIL_HA_PAIRED 0x3u /* bits 0 and 1 */
#define SMIL_HA_ACTIVE_ACTIVE 0x4u
#define SMIL_HA_DEGRADED 0x40000000u
#define SMIL_HA_ENABLED 0x80000000u

/* What batteries, virtual disks, fans, probes, power supplies, EMMs, drivers and virtual adapters begin with. */
typedef struct SMIL_PACKED SmilItemHead {
    DataObjHeader hdr;
    uint8_t reserved1C[8];
    char name[46];    /* 0x24 */
    uint16_t managed; /* 0x52 */
    uint8_t reserved54[16];
    uint32_t hidden; /* 0x64 */
} SmilItemHead;

/* Object state codes of batteries, fans, probes, power supplies and EMMs. */
#define SMIL_STATE_READY 1u
#define SMIL_STATE_FAILED 6u
#define SMIL_STATE_DEGRADED 7u
#define SMIL_STATE_MISSING 9u
#define SMIL_STATE_CHARGING 10u
#define SMIL_STATE_LEARNING 11u
#define SMIL_STATE_LOW_POWER 12u
#define SMIL_STATE_OVER_WARNING 13u
#define SMIL_STATE_UNDER_WARNING 14u

/* A controller battery (type 0x303). */
typedef struct SMIL_PACKED SmilBatteryObj {
    SmilItemHead head;
    uint32_t state; /* 0x68 */
    uint8_t reserved6C[4];
    uint32_t predictedCapacity; /* 0x70: 1 ready, 2 failed */
} SmilBatteryObj;

/* An enclosure fan (type 0x309). */
typedef struct SMIL_PACKED SmilFanObj {
    SmilItemHead head;
    uint8_t reserved68[4];
    uint32_t speed; /* 0x6C: 0 to 5 a speed word, else revolutions per minute */
    uint32_t state; /* 0x70 */
} SmilFanObj;

/* A temperature probe (type 0x30A); degrees Celsius. */
typedef struct SMIL_PACKED SmilProbeObj {
    SmilItemHead head;
    uint8_t reserved68;
    int8_t reading; /* 0x69 */
    int8_t minWarning;
    int8_t maxWarning;
    int8_t minFailure;
    int8_t maxFailure;
    uint8_t reserved6E[2];
    uint32_t state; /* 0x70 */
} SmilProbeObj;

/* An enclosure power supply (type 0x30B). */
typedef struct SMIL_PACKED SmilPsuObj {
    SmilItemHead head;
    uint8_t reserved68[4];
    char partNumber[12]; /* 0x6C */
    uint32_t state;      /* 0x78 */
} SmilPsuObj;

/* An enclosure management module (type 0x30C). */
typedef struct SMIL_PACKED SmilEmmObj {
    SmilItemHead head;
    uint8_t reserved68[4];
    char partNumber[12];     /* 0x6C */
    char firmwareVersion[8]; /* 0x78 */
    uint32_t state;          /* 0x80 */
} SmilEmmObj;

/* A controller driver (type 0x312): its version text, then its FQDD text. */
typedef struct SMIL_PACKED SmilDriverObj {
    SmilItemHead head;
    char driverVersion[42]; /* 0x68 */
    char fqdd[64];          /* 0x92 */
} SmilDriverObj;

/* One virtual disk a virtual adapter may reach, and its policy word (SMIL_VA_*). */
typedef struct SMIL_PACKED SmilVaEntry {
    uint32_t vdiskOid;
    uint32_t policy;
} SmilVaEntry;

#define SMIL_VA_NO_ACCESS 0x1u
#define SMIL_VA_FULL_ACCESS 0x6u /* bit 1 or bit 2 */

/* A virtual adapter of a controller (type 0x315): entryCount entries from 0x70 (the object's size covers them). */
typedef struct SMIL_PACKED SmilVirtualAdapterObj {
    SmilItemHead head;
    uint8_t reserved68[4];
    uint32_t entryCount; /* 0x6C */
    SmilVaEntry entries[1];
} SmilVirtualAdapterObj;
#define SMIL_VA_ENTRIES_OFFSET 0x70u

/* A virtual disk (type 0x305). */
typedef struct SMIL_PACKED SmilVdiskObj {
    SmilItemHead head;
    uint8_t reserved68[4];
    uint32_t state;  /* 0x6C: 1 ready, 2 online, 6 failed, 7 degraded */
    uint32_t layout; /* 0x70: bit n (0 to 16) a RAID level, bits 24 to 31 a maker's layout */
    uint8_t reserved74[4];
    uint64_t size; /* 0x78: bytes */
    uint8_t reserved80[4];
    uint32_t stripeSize;  /* 0x84: 0 default, bit n 512 bytes times 2^n */
    uint32_t cachePolicy; /* 0x88: SMIL_VD_* write and read bits */
    uint8_t reserved8C[4];
    uint32_t diskCachePolicy; /* 0x90: 0x100 default, 0x200 enabled, 0x400 disabled */
    uint32_t spanDepth;       /* 0x94 */
    uint8_t reserved98[0x20];
    uint32_t protocol;            /* 0xB8: 0x10 SATA, 0x20 SAS */
    uint32_t attributes;          /* 0xBC: SMIL_VD_ATTR_* */
    uint16_t remainingRedundancy; /* 0xC0 */
    uint8_t vdState;              /* 0xC2: SMIL_VD_PENDING_DELETE */
    uint8_t reservedC3;
    uint16_t operation;      /* 0xC4: 0 background init, 1 resync, 2 init, 3 reconstruction, 0xFF none */
    uint8_t progress;        /* 0xC6: % */
    uint8_t operationActive; /* 0xC7 */
    uint8_t reservedC8[12];
    uint32_t activeController;   /* 0xD4: OID, 0 none */
    uint32_t failoverController; /* 0xD8 */
    uint8_t reservedDC[6];
    char fqdd[256]; /* 0xE2 */
} SmilVdiskObj;

#define SMIL_VD_PENDING_DELETE 2u
#define SMIL_VD_WRITE_THROUGH 0x1u
#define SMIL_VD_WRITE_BACK 0x2u
#define SMIL_VD_FORCE_WRITE_BACK 0x4u
#define SMIL_VD_NO_READ_AHEAD 0x10u
#define SMIL_VD_READ_AHEAD 0x20u
#define SMIL_VD_ADAPTIVE_READ_AHEAD 0x40u
#define SMIL_VD_ATTR_SECURED 0x1u
#define SMIL_VD_ATTR_SSD 0x4u
#define SMIL_VD_ATTR_HDD 0x8u
#define SMIL_VD_ATTR_BAD_BLOCKS 0x40u
#define SMIL_VD_ATTR_ENHANCED_CACHE 0x80u
#define SMIL_PROTOCOL_SATA 0x10u
#define SMIL_PROTOCOL_SAS 0x20u

/* A physical disk (type 0x304). */
typedef struct SMIL_PACKED SmilPdiskObj {
    DataObjHeader hdr;
    uint8_t reserved1C[0x34];
    char name[46];    /* 0x50 */
    uint16_t managed; /* 0x7E */
    uint8_t reserved80[16];
    uint32_t hidden; /* 0x90 */
    uint8_t reserved94[4];
    uint32_t state; /* 0x98: 1 ready, 2 online, 3 foreign, 4 offline, 5 blocked, 6 failed, 8 non-RAID, 9 removed */
    uint8_t reserved9C[4];
    uint64_t size;          /* 0xA0: bytes */
    uint64_t raidAvailable; /* 0xA8 */
    uint64_t raidUsed;      /* 0xB0 */
    uint8_t reservedB8[4];
    uint64_t sasAddress;  /* 0xBC */
    uint32_t busProtocol; /* 0xC4: SMIL_PROTOCOL_* */
    uint8_t reservedC8;
    uint8_t hotspare; /* 0xC9: 0 no, 1 dedicated, 2 global */
    uint8_t reservedCA[2];
    uint32_t attributes;    /* 0xCC: SMIL_PD_ATTR_* */
    uint32_t capableSpeed;  /* 0xD0: 1, 2, 4, 8 */
    uint32_t securityState; /* 0xD4: 0 encryption capable, 1 secured, 2 locked, 4 foreign */
    char manufacturer[12];  /* 0xD8 */
    char productId[20];     /* 0xE4 */
    char revision[20];      /* 0xF8 */
    char serialNumber[24];  /* 0x10C */
    uint32_t mfgYear;       /* 0x124 */
    uint16_t mfgWeek;       /* 0x128 */
    uint16_t mfgDay;        /* 0x12A */
    uint8_t formFactor;     /* 0x12C */
    uint8_t powerStatus;    /* 0x12D */
    uint8_t reserved12E[2];
    char partNumber[27];    /* 0x130 */
    uint8_t writeEndurance; /* 0x14B: %, 0xFF none */
    uint8_t reserved14C[0x18];
    uint32_t negotiatedSpeed; /* 0x164 */
    uint16_t operation;       /* 0x168: 4 rebuilding, 5 clear, 6 copy back, 0xFF none */
    uint8_t progress;         /* 0x16A */
    uint8_t operationActive;  /* 0x16B */
    uint8_t reserved16C[8];
    uint32_t activeController;   /* 0x174 */
    uint32_t failoverController; /* 0x178 */
    char foreignKeyId[128];      /* 0x17C */
} SmilPdiskObj;

#define SMIL_PD_ATTR_FAILURE_PREDICTED 0x1u
#define SMIL_PD_ATTR_SSD 0x2u
#define SMIL_PD_ATTR_ENCRYPTION_CAPABLE 0x4u

/* An enclosure (type 0x308). */
typedef struct SMIL_PACKED SmilEnclosureObj {
    DataObjHeader hdr;
    uint8_t reserved1C[0x34];
    char name[46];    /* 0x50 */
    uint16_t managed; /* 0x7E */
    uint8_t reserved80[3];
    uint8_t status; /* 0x83 */
    uint8_t reserved84[12];
    uint32_t hidden; /* 0x90 */
    uint8_t reserved94[8];
    uint8_t slotCount; /* 0x9C */
    uint8_t reserved9D;
    uint8_t position;      /* 0x9E: position (external) or bay id (internal) */
    uint8_t redundantPath; /* 0x9F */
    uint8_t connectedPort; /* 0xA0 */
    uint8_t reservedA1[11];
    char firmwareVersion[8]; /* 0xAC */
    char serviceTag[12];     /* 0xB4 */
    char assetTag[12];       /* 0xC0 */
    uint64_t sasAddress;     /* 0xCC */
    uint8_t reservedD4[0x1C];
    char assetName[42]; /* 0xF0 */
    char fqdd[256];     /* 0x11A */
} SmilEnclosureObj;

/* ------------------------------------------------------------------ storage configuration requests
 * A request (SMILPassThruObjByReqWithPrivCheck) is the 16-byte header followed by the payload of its command.
 * The request size passed is fixed per command and may exceed the header and the payload: the bytes beyond are
 * zero. The answer is a PassThruAnswer (smil.h): primary and secondary error both 0 is done; primary 0 with
 * secondary SMIL_ANSWER_BUSY means that the controller is busy and the request is to be sent again later. */
typedef struct SmilPassThruHeader {
    uint32_t oid;
    uint32_t command;
    uint32_t objType;
    uint32_t payloadLength;
} SmilPassThruHeader;
#define SMIL_PASSTHRU_HEADER_SIZE 16u
#define SMIL_ANSWER_BUSY 0x2Cu

/* Commands of the storage requests. */
#define SMIL_RAID_RESET_CONFIG 0x801u   /* a controller: every virtual disk; a virtual disk: that one */
#define SMIL_RAID_CREATE_VD 0x802u      /* to the controller, SmilCreateVdPayload */
#define SMIL_RAID_SET_PROPERTIES 0x803u /* the payload of the object's type (below) */
#define SMIL_RAID_IMPORT_FOREIGN 0x804u
#define SMIL_RAID_CLEAR_FOREIGN 0x805u
#define SMIL_RAID_CHECK_CONSISTENCY 0x806u
#define SMIL_RAID_BLINK 0x807u
#define SMIL_RAID_INITIALIZE 0x808u /* u16 SMIL_INIT_* */
#define SMIL_RAID_EXPORT_TTY_LOG 0x809u
#define SMIL_RAID_DISCARD_CACHE 0x80Au
#define SMIL_RAID_SECURE 0x80Bu   /* a controller: SmilKeyPayload (create the key); a virtual disk: encrypt it */
#define SMIL_RAID_UNSECURE 0x80Cu /* a controller: delete the key; a physical disk: cryptographic erase */
#define SMIL_RAID_MODIFY_KEY 0x80Du
#define SMIL_RAID_DIAGNOSTICS_RUN 0x816u
#define SMIL_RAID_CLEAR_EVENTS 0x817u
#define SMIL_RAID_RESET_DEFAULTS 0x818u
#define SMIL_RAID_RESET_NVRAM 0x819u
#define SMIL_RAID_FUNCTIONAL_TEST 0x81Au /* 0x81A to 0x81D: the functional tests 1, 2, 3 and 8 */
#define SMIL_RAID_FUNCTIONAL_TESTS 4u
#define SMIL_RAID_UNLOCK 0x81Eu
#define SMIL_RAID_UNBLINK 0x81Fu
#define SMIL_RAID_REBUILD 0x821u
#define SMIL_RAID_CANCEL_REBUILD 0x822u
#define SMIL_RAID_CANCEL_CHECK 0x827u
#define SMIL_RAID_ASSIGN_VA 0x82Bu
#define SMIL_RAID_EXPORT_EVENT_LOG 0x831u
#define SMIL_RAID_CHECK_ALL 0x832u
#define SMIL_RAID_CANCEL_CHECK_ALL 0x833u
#define SMIL_RAID_CARD_POWER 0xBFAu /* u32 1 disable, 0 enable */
#define SMIL_RAID_REVERT_NON_FT 0xBFBu
#define SMIL_RAID_FAILOVER 0xBFCu

#define SMIL_INIT_FULL 1u
#define SMIL_INIT_FAST 2u
#define SMIL_INIT_CANCEL 15u

/* Controller properties (24 bytes): a field is given when it is not 0 (the rates, modes and the patrol read
 * byte carry bit SMIL_PROP_GIVEN with their value); the ECC bucket size is given with the request's flag. */
#define SMIL_PROP_GIVEN 0x80u
typedef struct SMIL_PACKED SmilCtrlPropsPayload {
    uint8_t reserved0;
    uint8_t loadBalance; /* 1 */
    uint8_t reserved2;
    uint8_t ccMode;          /* 3 */
    uint8_t patrolRead;      /* 4: given bit, mode (2, 4, 8) and state (0x10 stop, 0x40 start) */
    uint8_t copybackMode;    /* 5 */
    uint8_t rebuildRate;     /* 6 */
    uint8_t ccRate;          /* 7 */
    uint8_t reconstructRate; /* 8 */
    uint8_t bgiRate;         /* 9 */
    uint8_t patrolReadRate;  /* 10: as given, 0xFF not given */
    uint8_t prUnconfigured;  /* 11: 0x44 yes, 0x42 no */
    uint8_t reserved12[3];
    uint8_t eccBucket; /* 15 */
    uint8_t reserved16[4];
    uint32_t haMode; /* 20: 1 none, 2 fault tolerant */
} SmilCtrlPropsPayload;
#define SMIL_PR_START 0x40u
#define SMIL_PR_STOP 0x10u

/* Physical-disk properties (16 bytes): state (2: force online) or the hot spare of the disk. */
typedef struct SMIL_PACKED SmilDiskPropsPayload {
    uint32_t state;
    uint8_t hotspare; /* 4: 0 none, 1 dedicated, 2 global */
    uint8_t reserved5[3];
    uint32_t vdCount; /* 8: dedicated: the virtual disks it serves */
    uint32_t vdOid;   /* 12 */
} SmilDiskPropsPayload;

/* Virtual-disk properties (32 bytes); 0 (or an empty name) is not given. */
typedef struct SMIL_PACKED SmilVdPropsPayload {
    uint32_t cachePolicy; /* read and write policy bits */
    uint32_t reserved4;
    uint32_t diskCachePolicy; /* 8 */
    char name[16];            /* 12: not terminated when 16 characters long */
    uint8_t reserved28[4];
} SmilVdPropsPayload;

/* Enclosure fields (64 bytes). */
#define SMIL_ENCL_SERVICE_TAG 0x1u
#define SMIL_ENCL_ASSET_TAG 0x2u
#define SMIL_ENCL_ASSET_NAME 0x4u
typedef struct SMIL_PACKED SmilEnclosurePayload {
    uint32_t mask;
    char serviceTag[12]; /* 4 */
    char assetTag[12];   /* 16 */
    char assetName[32];  /* 28 */
    uint8_t reserved60[4];
} SmilEnclosurePayload;

/* Temperature-probe warning thresholds (2 bytes), degrees Celsius. */
typedef struct SMIL_PACKED SmilProbePayload {
    int8_t minWarning;
    int8_t maxWarning;
} SmilProbePayload;

/* Security-key blocks: a key id and passphrases of at most 32 characters. */
#define SMIL_KEY_ID_SIZE 256u
#define SMIL_PASSPHRASE_SIZE 33u
typedef struct SMIL_PACKED SmilKeyPayload {
    char keyId[256];
    char passphrase[33]; /* 256 */
    uint8_t reserved289;
    uint16_t one; /* 290: 1 */
    uint8_t reserved292[2];
} SmilKeyPayload;
typedef struct SMIL_PACKED SmilKeyChangePayload {
    char keyId[256];
    char newPassphrase[33]; /* 256 */
    char oldPassphrase[33]; /* 289 */
    uint16_t one;           /* 322: 1 */
} SmilKeyChangePayload;

/* Virtual-adapter access to a virtual disk (8 bytes); policy 1 no access, 6 read-write. */
typedef struct SMIL_PACKED SmilAssignVaPayload {
    uint32_t vdOid;
    uint32_t policy;
} SmilAssignVaPayload;

/* A new virtual disk (to its controller): the fixed part, then the object ids of its disks packed without
 * alignment from byte 81; the header's payload length is SMIL_CREATE_VD_PAYLOAD, the request size
 * SMIL_CREATE_VD_REQUEST + 4 bytes a disk. */
#define SMIL_CREATE_VD_PAYLOAD 88u
#define SMIL_CREATE_VD_REQUEST 108u
typedef struct SMIL_PACKED SmilCreateVdPayload {
    uint32_t raidLevel; /* one layout bit */
    uint8_t reserved4[12];
    uint64_t size;            /* 16: bytes, 0 the largest */
    char name[16];            /* 24 */
    uint32_t stripeSize;      /* 40: one stripe bit, 0 default */
    uint32_t cachePolicy;     /* 44: read and write bits, SMIL_CREATE_VD_POLICY_SET */
    uint32_t diskCachePolicy; /* 48 */
    uint32_t spanCount;       /* 52 */
    uint32_t disksPerSpan;    /* 56 */
    uint32_t reserved60;
    uint32_t startingLba[2]; /* 64: 0xFFFFFFFF each: chosen by the controller */
    uint32_t vdFlags;        /* 72: SMIL_CREATE_VD_* */
    uint8_t reserved76[4];
    uint8_t noInit; /* 80: 1 when the virtual disk is not to be initialised */
    uint8_t disks[1];
} SmilCreateVdPayload;
#define SMIL_CREATE_VD_POLICY_SET 0x10000000u
#define SMIL_CREATE_VD_SECURE 0x01u
#define SMIL_CREATE_VD_CACHECADE 0x80u
#define SMIL_CREATE_VD_DISKS_OFFSET 81u

/* The event log of an object into a local file (258 bytes). */
typedef struct SMIL_PACKED SmilEventLogPayload {
    uint16_t flags; /* 1: -i */
    char path[256];
} SmilEventLogPayload;
#define SMIL_EVENT_LOG_REQUEST 277u

/* Diagnostics: a timed run of a controller (the request is 28 bytes: the header, the duration in seconds and 8
 * zero bytes) and the functional tests (27 bytes: object id and command, then zero); a functional test's answer
 * holds the job id text of its run from byte SMIL_DIAG_JOB_ID_OFFSET (at most 16 characters). Their results are
 * left in the result directory: SMIL_DIAG_RUN_RESULT after a run, the job id after a test. */
#define SMIL_DIAG_RUN_REQUEST 28u
#define SMIL_DIAG_TEST_REQUEST 27u
#define SMIL_DIAG_JOB_ID_OFFSET 12u
#define SMIL_DIAG_RESULT_DIR "/tmp/diagnostics"
#define SMIL_DIAG_RUN_RESULT SMIL_DIAG_RESULT_DIR "/diagresults.log"

#undef SMIL_PACKED

/* Commits the pending configuration of a controller into a job. The request's FQDD field is a pointer where
 * the controller's record has a 4-byte slot. */
#define RAID_COMMIT_ARG1 0x2Bu
#define RAID_COMMIT_ARG2 0x202u
typedef struct RaidCommitRequest {
    const char *controllerFqdd;
    uint32_t arg1; /* RAID_COMMIT_ARG1 */
    uint32_t arg2; /* RAID_COMMIT_ARG2 */
} RaidCommitRequest;
/* The answer: a status and the job id, the key of the job object. */
typedef struct RaidCommitAnswer {
    uint32_t status;
    char jobKey[32];
} RaidCommitAnswer;
/* Statuses of the commit: the job store is full (two codes), nothing pending. */
#define RAID_COMMIT_JOB_STORE_FULL 0x1A000005u
#define RAID_COMMIT_JOB_STORE_FULL_ALT 0x109u
#define RAID_COMMIT_NOTHING_PENDING 0x20000004u
/* 0 and the job id in answer->jobKey, or a status (also in answer->status). */
uint32_t RAIDAPI_commitConfiguration(uint32_t sid, const RaidCommitRequest *request, RaidCommitAnswer *answer);

#ifdef __cplusplus
static_assert(offsetof(StorageRootObj, primaryStatus) == 0x54 && offsetof(StorageRootObj, storageStatus) == 0x68,
              "StorageRootObj fields");
static_assert(
    offsetof(SmilControllerObj, pciVendorId) == 0x48 && offsetof(SmilControllerObj, pciBus) == 0x50 &&
        offsetof(SmilControllerObj, pciFunction) == 0x52 && offsetof(SmilControllerObj, name) == 0x5C &&
        offsetof(SmilControllerObj, managed) == 0x8A && offsetof(SmilControllerObj, status) == 0x8F &&
        offsetof(SmilControllerObj, hidden) == 0x9C && offsetof(SmilControllerObj, sasAddress) == 0xA0 &&
        offsetof(SmilControllerObj, slot) == 0xA8 && offsetof(SmilControllerObj, flags) == 0xB4 &&
        offsetof(SmilControllerObj, firmwareVersion) == 0xC4 && offsetof(SmilControllerObj, cacheMemory) == 0xEC &&
        offsetof(SmilControllerObj, spindownInterval) == 0xF0 &&
        offsetof(SmilControllerObj, persistentHotspare) == 0xF2 && offsetof(SmilControllerObj, spindownFlags) == 0xF3 &&
        offsetof(SmilControllerObj, encryptionMode) == 0xF4 && offsetof(SmilControllerObj, loadBalance) == 0xF6 &&
        offsetof(SmilControllerObj, learnMode) == 0xF7 && offsetof(SmilControllerObj, ccMode) == 0xF8 &&
        offsetof(SmilControllerObj, patrolRead) == 0xF9 && offsetof(SmilControllerObj, copybackMode) == 0xFB &&
        offsetof(SmilControllerObj, rebuildRate) == 0xFC && offsetof(SmilControllerObj, ccRate) == 0xFD &&
        offsetof(SmilControllerObj, reconstructRate) == 0xFE && offsetof(SmilControllerObj, bgiRate) == 0xFF &&
        offsetof(SmilControllerObj, patrolReadRate) == 0x100 && offsetof(SmilControllerObj, capableSpeeds) == 0x101 &&
        offsetof(SmilControllerObj, busWidth) == 0x10D && offsetof(SmilControllerObj, slotType) == 0x10F &&
        offsetof(SmilControllerObj, encryptionKeyId) == 0x115 && offsetof(SmilControllerObj, haMode) == 0x265 &&
        offsetof(SmilControllerObj, peerController) == 0x279,
    "SmilControllerObj fields");
static_assert(offsetof(SmilItemHead, name) == 0x24 && offsetof(SmilItemHead, managed) == 0x52 &&
                  offsetof(SmilItemHead, hidden) == 0x64 && sizeof(SmilItemHead) == 0x68,
              "SmilItemHead fields");
static_assert(offsetof(SmilBatteryObj, state) == 0x68 && offsetof(SmilBatteryObj, predictedCapacity) == 0x70,
              "SmilBatteryObj fields");
static_assert(offsetof(SmilFanObj, speed) == 0x6C && offsetof(SmilFanObj, state) == 0x70, "SmilFanObj fields");
static_assert(offsetof(SmilProbeObj, reading) == 0x69 && offsetof(SmilProbeObj, minWarning) == 0x6A &&
                  offsetof(SmilProbeObj, maxWarning) == 0x6B && offsetof(SmilProbeObj, minFailure) == 0x6C &&
                  offsetof(SmilProbeObj, maxFailure) == 0x6D && offsetof(SmilProbeObj, state) == 0x70,
              "SmilProbeObj fields");
static_assert(offsetof(SmilPsuObj, partNumber) == 0x6C && offsetof(SmilPsuObj, state) == 0x78, "SmilPsuObj fields");
static_assert(offsetof(SmilEmmObj, partNumber) == 0x6C && offsetof(SmilEmmObj, firmwareVersion) == 0x78 &&
                  offsetof(SmilEmmObj, state) == 0x80,
              "SmilEmmObj fields");
static_assert(offsetof(SmilDriverObj, driverVersion) == 0x68 && offsetof(SmilDriverObj, fqdd) == 0x92,
              "SmilDriverObj fields");
static_assert(offsetof(SmilVirtualAdapterObj, entryCount) == 0x6C &&
                  offsetof(SmilVirtualAdapterObj, entries) == SMIL_VA_ENTRIES_OFFSET && sizeof(SmilVaEntry) == 8,
              "SmilVirtualAdapterObj fields");
static_assert(offsetof(SmilVdiskObj, state) == 0x6C && offsetof(SmilVdiskObj, layout) == 0x70 &&
                  offsetof(SmilVdiskObj, size) == 0x78 && offsetof(SmilVdiskObj, stripeSize) == 0x84 &&
                  offsetof(SmilVdiskObj, cachePolicy) == 0x88 && offsetof(SmilVdiskObj, diskCachePolicy) == 0x90 &&
                  offsetof(SmilVdiskObj, spanDepth) == 0x94 && offsetof(SmilVdiskObj, protocol) == 0xB8 &&
                  offsetof(SmilVdiskObj, attributes) == 0xBC && offsetof(SmilVdiskObj, remainingRedundancy) == 0xC0 &&
                  offsetof(SmilVdiskObj, vdState) == 0xC2 && offsetof(SmilVdiskObj, operation) == 0xC4 &&
                  offsetof(SmilVdiskObj, progress) == 0xC6 && offsetof(SmilVdiskObj, operationActive) == 0xC7 &&
                  offsetof(SmilVdiskObj, activeController) == 0xD4 &&
                  offsetof(SmilVdiskObj, failoverController) == 0xD8 && offsetof(SmilVdiskObj, fqdd) == 0xE2,
              "SmilVdiskObj fields");
static_assert(offsetof(SmilPdiskObj, name) == 0x50 && offsetof(SmilPdiskObj, managed) == 0x7E &&
                  offsetof(SmilPdiskObj, hidden) == 0x90 && offsetof(SmilPdiskObj, state) == 0x98 &&
                  offsetof(SmilPdiskObj, size) == 0xA0 && offsetof(SmilPdiskObj, raidAvailable) == 0xA8 &&
                  offsetof(SmilPdiskObj, raidUsed) == 0xB0 && offsetof(SmilPdiskObj, sasAddress) == 0xBC &&
                  offsetof(SmilPdiskObj, busProtocol) == 0xC4 && offsetof(SmilPdiskObj, hotspare) == 0xC9 &&
                  offsetof(SmilPdiskObj, attributes) == 0xCC && offsetof(SmilPdiskObj, capableSpeed) == 0xD0 &&
                  offsetof(SmilPdiskObj, securityState) == 0xD4 && offsetof(SmilPdiskObj, manufacturer) == 0xD8 &&
                  offsetof(SmilPdiskObj, productId) == 0xE4 && offsetof(SmilPdiskObj, revision) == 0xF8 &&
                  offsetof(SmilPdiskObj, serialNumber) == 0x10C && offsetof(SmilPdiskObj, mfgYear) == 0x124 &&
                  offsetof(SmilPdiskObj, mfgWeek) == 0x128 && offsetof(SmilPdiskObj, mfgDay) == 0x12A &&
                  offsetof(SmilPdiskObj, formFactor) == 0x12C && offsetof(SmilPdiskObj, powerStatus) == 0x12D &&
                  offsetof(SmilPdiskObj, partNumber) == 0x130 && offsetof(SmilPdiskObj, writeEndurance) == 0x14B &&
                  offsetof(SmilPdiskObj, negotiatedSpeed) == 0x164 && offsetof(SmilPdiskObj, operation) == 0x168 &&
                  offsetof(SmilPdiskObj, progress) == 0x16A && offsetof(SmilPdiskObj, operationActive) == 0x16B &&
                  offsetof(SmilPdiskObj, activeController) == 0x174 &&
                  offsetof(SmilPdiskObj, failoverController) == 0x178 && offsetof(SmilPdiskObj, foreignKeyId) == 0x17C,
              "SmilPdiskObj fields");
static_assert(offsetof(SmilEnclosureObj, name) == 0x50 && offsetof(SmilEnclosureObj, managed) == 0x7E &&
                  offsetof(SmilEnclosureObj, status) == 0x83 && offsetof(SmilEnclosureObj, hidden) == 0x90 &&
                  offsetof(SmilEnclosureObj, slotCount) == 0x9C && offsetof(SmilEnclosureObj, position) == 0x9E &&
                  offsetof(SmilEnclosureObj, redundantPath) == 0x9F &&
                  offsetof(SmilEnclosureObj, connectedPort) == 0xA0 &&
                  offsetof(SmilEnclosureObj, firmwareVersion) == 0xAC &&
                  offsetof(SmilEnclosureObj, serviceTag) == 0xB4 && offsetof(SmilEnclosureObj, assetTag) == 0xC0 &&
                  offsetof(SmilEnclosureObj, sasAddress) == 0xCC && offsetof(SmilEnclosureObj, assetName) == 0xF0 &&
                  offsetof(SmilEnclosureObj, fqdd) == 0x11A,
              "SmilEnclosureObj fields");
static_assert(sizeof(SmilPassThruHeader) == SMIL_PASSTHRU_HEADER_SIZE, "SmilPassThruHeader");
static_assert(sizeof(SmilCtrlPropsPayload) == 24 && offsetof(SmilCtrlPropsPayload, patrolRead) == 4 &&
                  offsetof(SmilCtrlPropsPayload, rebuildRate) == 6 && offsetof(SmilCtrlPropsPayload, bgiRate) == 9 &&
                  offsetof(SmilCtrlPropsPayload, patrolReadRate) == 10 &&
                  offsetof(SmilCtrlPropsPayload, prUnconfigured) == 11 &&
                  offsetof(SmilCtrlPropsPayload, eccBucket) == 15 && offsetof(SmilCtrlPropsPayload, haMode) == 20,
              "SmilCtrlPropsPayload");
static_assert(sizeof(SmilDiskPropsPayload) == 16 && offsetof(SmilDiskPropsPayload, hotspare) == 4 &&
                  offsetof(SmilDiskPropsPayload, vdCount) == 8 && offsetof(SmilDiskPropsPayload, vdOid) == 12,
              "SmilDiskPropsPayload");
static_assert(sizeof(SmilVdPropsPayload) == 32 && offsetof(SmilVdPropsPayload, diskCachePolicy) == 8 &&
                  offsetof(SmilVdPropsPayload, name) == 12,
              "SmilVdPropsPayload");
static_assert(sizeof(SmilEnclosurePayload) == 64 && offsetof(SmilEnclosurePayload, serviceTag) == 4 &&
                  offsetof(SmilEnclosurePayload, assetTag) == 16 && offsetof(SmilEnclosurePayload, assetName) == 28,
              "SmilEnclosurePayload");
static_assert(sizeof(SmilProbePayload) == 2, "SmilProbePayload");
static_assert(sizeof(SmilKeyPayload) == 294 && offsetof(SmilKeyPayload, passphrase) == 256 &&
                  offsetof(SmilKeyPayload, one) == 290,
              "SmilKeyPayload");
static_assert(sizeof(SmilKeyChangePayload) == 324 && offsetof(SmilKeyChangePayload, newPassphrase) == 256 &&
                  offsetof(SmilKeyChangePayload, oldPassphrase) == 289 && offsetof(SmilKeyChangePayload, one) == 322,
              "SmilKeyChangePayload");
static_assert(sizeof(SmilAssignVaPayload) == 8, "SmilAssignVaPayload");
static_assert(offsetof(SmilCreateVdPayload, size) == 16 && offsetof(SmilCreateVdPayload, name) == 24 &&
                  offsetof(SmilCreateVdPayload, stripeSize) == 40 && offsetof(SmilCreateVdPayload, cachePolicy) == 44 &&
                  offsetof(SmilCreateVdPayload, diskCachePolicy) == 48 &&
                  offsetof(SmilCreateVdPayload, spanCount) == 52 && offsetof(SmilCreateVdPayload, disksPerSpan) == 56 &&
                  offsetof(SmilCreateVdPayload, startingLba) == 64 && offsetof(SmilCreateVdPayload, vdFlags) == 72 &&
                  offsetof(SmilCreateVdPayload, noInit) == 80 &&
                  offsetof(SmilCreateVdPayload, disks) == SMIL_CREATE_VD_DISKS_OFFSET,
              "SmilCreateVdPayload");
static_assert(sizeof(SmilEventLogPayload) == 258 && offsetof(SmilEventLogPayload, path) == 2, "SmilEventLogPayload");
static_assert(sizeof(RaidCommitAnswer) == 36 && offsetof(RaidCommitAnswer, jobKey) == 4, "RaidCommitAnswer");
#endif

/* The keys of the objects of a type below a parent object (every level below it), in both views; 0 and a list
 * (count 0 when there are none), or a status. */
uint32_t SMILListChildKeysByOIDAndType(const ObjID *parent, uint16_t type, SmilKeyList **list);
/* The keys of every object above the object of a key (its containers, and for a physical disk its virtual
 * disks), in the view of the key; 0 and a list, SMIL_NO_SUCH_OBJECT, or another status. */
uint32_t SMILListParentKeysByKey(const char *key, SmilKeyList **list);
/* The object ids of the objects of a type above the object of a key; 0 and a list, or a status. */
uint32_t SMILListParentOIDByKeyAndType(const char *key, uint16_t type, ObjList **list);
/* The FQDD text inside an object (from the header's FQDD offset), or null when it has none. */
const char *GetFqddfromObject(const void *object, uint16_t type);

#ifdef __cplusplus
}
#endif

#endif
