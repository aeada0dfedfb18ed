/* PCIe assignment service. */
#ifndef PLATFORM_PCIE_SVC_H
#define PLATFORM_PCIE_SVC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Switches PCIe slot reassignment on (1) or off (0). */
uint32_t SetPCIeSlotReassignment(uint16_t mode);
/* Every PCIe slot of the mask. */
#define PCIE_ALL_SLOTS_MASK 0x3FFu

/* Resets the PCIe slot assignments of the mask under the session; 0 or an I/O-virtualisation error number. */
int resetMRP(uint32_t mask);

/* Object numbers of PcieGetOIDFromRoot: the root, and PCIe slot n (1 to 8) at PCIE_OBJ_ROOT + n. */
#define PCIE_OBJ_ROOT 0xB00u
#define PCIE_SLOT_COUNT 8u
/* Slots of the root record: the PCIe slots and the storage adapter slots after them. */
#define PCIE_ROOT_SLOTS 10u
#define PCIE_ROOT_ADAPTERS 4u

/* The root object (140 bytes). */
typedef struct PcieRootRecord {
    uint8_t reserved0[12];
    uint32_t slotId[PCIE_ROOT_SLOTS]; /* object id of slot i at 0x0C + 4 (i - 1): the base of its adapters' ids */
    uint8_t reserved52[32];
    uint8_t adapterFlags; /* bits 0xF0: the chassis has virtual adapters */
    uint8_t reserved85;
    uint8_t propertyFlags; /* bit 0x02: slot properties show the required adapter power */
    uint8_t reserved87[3];
    int16_t adapterCountCells[19];             /* the adapter count of slot i at 0x5A + 4 (i - 1): cell 2 (i - 1) */
    uint16_t storageSlotMask;                  /* bit k - 1: slot k is a storage adapter slot */
    int16_t adapterServer[PCIE_ROOT_ADAPTERS]; /* server index of virtual adapter v; 0 or less: not mapped */
    uint8_t reserved138[2];
} PcieRootRecord;

#define PCIE_ROOT_HAS_ADAPTERS 0xF0u
#define PCIE_ROOT_SHOWS_POWER 0x02u

/* The number of virtual adapters on root slot i (1 to 10). */
static inline int16_t PcieRootAdapterCount(const PcieRootRecord *r, uint32_t i) {
    return r->adapterCountCells[2 * (i - 1)];
}

/* One PCIe slot (280 bytes). */
typedef struct PcieSlotObject {
    char fqdd[96];
    uint32_t slotNumber;
    uint8_t reserved100[4];
    char fabric[8];
    uint32_t flags;
    uint8_t reserved116[2];
    int16_t serverIndex;
    uint32_t assignFlags;
    uint8_t reserved124[4];
    uint16_t deviceId;
    uint16_t vendorId;
    uint8_t reserved132[4];
    char adapterName[128];
    uint8_t reserved264[4];
    uint32_t requiredPower; /* watts */
    uint8_t reserved272[4];
    uint32_t cardModuleType; /* 0 none; PCIE_CARD_EXTENSION: the slot extends the slot before it */
} PcieSlotObject;

/* Slot flags. */
#define PCIE_SLOT_ADAPTER_PRESENT 0x1u
#define PCIE_SLOT_POWERED_ON 0x2u
#define PCIE_SLOT_HIGH_PROFILE 0x10u
#define PCIE_SLOT_LOW_PROFILE 0x20u
#define PCIE_SLOT_INTEGRATED 0x40u
#define PCIE_SLOT_SHARED 0x200u /* with PCIE_SLOT_ADAPTER_PRESENT: the adapter is shared */
#define PCIE_CARD_EXTENSION 0x90u

/* Assignment flags of a slot or a virtual adapter: assigned, and what a change still waits for. */
#define PCIE_ASSIGNED 0x1u
#define PCIE_PENDING_ADAPTER_INSERTION 0x2u
#define PCIE_PENDING_ADAPTER_POWER_OFF 0x4u
#define PCIE_PENDING_SERVER_POWER_ON 0x8u
#define PCIE_PENDING_SERVER_POWER_OFF 0x10u
#define PCIE_PENDING_CHASSIS_POWER_ON 0x20u
#define PCIE_PENDING_ADAPTER_ON 0x40u

/* One virtual adapter (76 bytes). */
typedef struct PcieVirtualAdapterObject {
    char fqdd[64];
    uint32_t adapterNumber;
    uint32_t serverIndex; /* its low 16 bits name the server */
    uint32_t assignFlags;
} PcieVirtualAdapterObject;

/* Room for any object the service fills. */
typedef union PcieObject {
    PcieRootRecord root;
    PcieSlotObject slot;
    PcieVirtualAdapterObject adapter;
} PcieObject;

/* Results of PcieGetObjectByFQDD. */
#define PCIE_FQDD_SLOT 1u
#define PCIE_FQDD_SLOT_SHARED 2u
#define PCIE_FQDD_ADAPTER 3u
/* Result of a slot read by PcieGetObjectByOID (the root read answers 0). */
#define PCIE_OID_SLOT_READ 1u

/* The object id of object number (PCIE_OBJ_ROOT, or PCIE_OBJ_ROOT + n for slot n); the result is not read. */
uint32_t PcieGetOIDFromRoot(uint32_t number, uint32_t reserved, uint32_t *id);
/* Fills the object of an id: the root (0 when read), a slot (1 when read) or a virtual adapter, whose id is its
 * slot's id with bits 16 to 23 replaced by the adapter number. */
uint32_t PcieGetObjectByOID(uint32_t *id, PcieObject *object);
/* Fills the object of an FQDD (compared ignoring case): 1 or 2 a slot, 3 a virtual adapter, other: none. */
uint32_t PcieGetObjectByFQDD(const char *fqdd, PcieObject *object);
/* The name (nameSize bytes) and the slot text (slotSize bytes) of the server of a server index. */
uint32_t GetServerNameFromBLIndex(uint32_t sid, uint16_t index, char *name, uint32_t nameSize, char *slotText,
                                  uint32_t slotSize);

/* Ride-through: mode 1 enabled; time-out in seconds, 0 no limit; error an I/O-virtualisation error number, 0 none.
 * 0 when read, else a data manager status. */
int getRideThruParam(int *mode, int *timeout, int *error);
/* enable 1 or 0 with timeout -1 (unchanged), or enable -1 (unchanged) with a time-out in seconds; 0 and the
 * result word (0 accepted, else a message number), or a data manager status. */
int setRideThruParam(int enable, int timeout, int *result);

/* The outcome of an assignment request (200 bytes). */
#define PCIE_ASSIGN_MAX_ENTRIES 12u
typedef struct PcieAssignEntry {
    uint32_t message; /* message number */
    uint8_t reserved4[12];
} PcieAssignEntry;
typedef struct PcieAssignResult {
    uint32_t resultCode; /* PLAT_PCIE_RESULT_OK, PLAT_PCIE_RESULT_ERROR_LIST or one message number */
    uint32_t count;
    PcieAssignEntry entries[PCIE_ASSIGN_MAX_ENTRIES];
} PcieAssignResult;

/* Assigns (assign 1, a server slot) or unassigns (assign 0, slot 0) the slot or virtual adapter of an FQDD;
 * 0 with the outcome in the record, PLAT_ERR_PCIE_INVALID_FQDD, or another status. */
uint32_t PCIeAssignSlot(uint32_t sid, const char *fqdd, uint32_t serverSlot, uint32_t assign, PcieAssignResult *result);

#ifdef __cplusplus
}

static_assert(sizeof(PcieRootRecord) == 140, "PcieRootRecord");
static_assert(offsetof(PcieRootRecord, slotId) == 0x0C && offsetof(PcieRootRecord, adapterFlags) == 0x54 &&
                  offsetof(PcieRootRecord, propertyFlags) == 0x56 &&
                  offsetof(PcieRootRecord, adapterCountCells) == 0x5A &&
                  offsetof(PcieRootRecord, storageSlotMask) == 0x80 && offsetof(PcieRootRecord, adapterServer) == 0x82,
              "PcieRootRecord fields");
static_assert(sizeof(PcieSlotObject) == 0x118, "PcieSlotObject");
static_assert(offsetof(PcieSlotObject, slotNumber) == 0x60 && offsetof(PcieSlotObject, fabric) == 0x68 &&
                  offsetof(PcieSlotObject, flags) == 0x70 && offsetof(PcieSlotObject, serverIndex) == 0x76 &&
                  offsetof(PcieSlotObject, assignFlags) == 0x78 && offsetof(PcieSlotObject, deviceId) == 0x80 &&
                  offsetof(PcieSlotObject, vendorId) == 0x82 && offsetof(PcieSlotObject, adapterName) == 0x88 &&
                  offsetof(PcieSlotObject, requiredPower) == 0x10C && offsetof(PcieSlotObject, cardModuleType) == 0x114,
              "PcieSlotObject fields");
static_assert(sizeof(PcieVirtualAdapterObject) == 0x4C && offsetof(PcieVirtualAdapterObject, adapterNumber) == 0x40 &&
                  offsetof(PcieVirtualAdapterObject, serverIndex) == 0x44 &&
                  offsetof(PcieVirtualAdapterObject, assignFlags) == 0x48,
              "PcieVirtualAdapterObject");
static_assert(sizeof(PcieAssignResult) == 200, "PcieAssignResult");
#endif

#endif
