/* The storage model of the raid command: object indexes, keys and views, the query RaidGet and its result
 * lists, the property fillers, the value-text tables, the operation table and the helps. */
#ifndef SRC_STORAGE_RAID_MODEL_H
#define SRC_STORAGE_RAID_MODEL_H

#include <stdint.h>

#include "smil_storage.h"
#include "velmar.h"

VELMAR_EXTERN_C_BEGIN

/* ------------------------------------------------------------------ object indexes and keys */

/* Object indexes of the command line (the request's raid_obj_type on entry). */
enum {
    RAID_OBJ_NONE = 0,
    RAID_OBJ_CONTROLLERS = 1,
    RAID_OBJ_BATTERIES = 2,
    RAID_OBJ_VDISKS = 3,
    RAID_OBJ_STATUS = 4,
    RAID_OBJ_ENCLOSURES = 5,
    RAID_OBJ_PDISKS = 6,
    RAID_OBJ_FANS = 8,
    RAID_OBJ_EMMS = 9,
    RAID_OBJ_TEMPPROBES = 10,
    RAID_OBJ_PSUS = 11,
    RAID_OBJ_DRIVERS = 12,
    RAID_OBJ_VIRTUAL_ADAPTERS = 18,
    RAID_OBJ_DISABLED_CONTROLLERS = 19,
    RAID_OBJ_COUNT = 20
};

/* Key codes by object index ("NUL" where an index names no kind). */
extern const char gObjectType[RAID_OBJ_COUNT][4];

#define RAID_FQDD_SIZE 256
#define RAID_LIST_MAX 256
#define RAID_FILTER_MAX 10
#define RAID_FILTER_NAME_SIZE 32
#define RAID_MESSAGE_SIZE 64
#define RAID_ERROR_TEXT_SIZE 64

/* Key kinds of a request. */
#define RAID_KEY_VDKEY 0x100u
#define RAID_KEY_PDKEY 0x200u

/* The query request (see RaidGet). */
typedef struct RaidGetRequest {
    uint32_t mode;          /* 0 all objects of the type, 1 an FQDD list, 2 with properties */
    uint32_t raid_obj_type; /* object index on entry; RaidGet leaves the data-manager type here */
    char fqdd[RAID_LIST_MAX][RAID_FQDD_SIZE];
    int32_t nofqdd;
    uint32_t optimize; /* 1: fill every item's properties */
    uint32_t currentFlag;
    uint32_t pendingFlag;
    int32_t propFilterCount;
    uint32_t propFilterUsed[RAID_FILTER_MAX];
    char propFilter[RAID_FILTER_MAX][RAID_FILTER_NAME_SIZE];
    int32_t noref;
    char refKey[RAID_LIST_MAX][RAID_FQDD_SIZE];
    uint32_t key; /* 0, RAID_KEY_VDKEY or RAID_KEY_PDKEY */
    char keyFqdd[RAID_FQDD_SIZE];
} RaidGetRequest;

/* One property of an item; every list ends in an empty tail row (empty name). */
typedef struct RaidProperty {
    char name[32];
    char value[128];
    struct RaidProperty *next;
} RaidProperty;

/* One object of a result: its FQDD, the invalid flag (1: the first row's value holds the error text) and its
 * properties. */
typedef struct RaidObjectItem {
    char key[256];
    uint8_t flag;
    RaidProperty *props;
} RaidObjectItem;

/* A result list; the caller passes it empty and empties it with FreeVelmarRaidStruct. */
typedef struct RaidObjectList {
    int32_t count;
    RaidObjectItem **items;
} RaidObjectList;

/* Statuses of RaidGet. */
enum {
    RAID_GET_OK = 0,
    RAID_GET_BAD_REQUEST = 1,
    RAID_GET_NO_OBJECTS = 2,
    RAID_GET_STORE_ERROR = 6,
    RAID_GET_NO_MEMORY = 7,
    RAID_GET_NO_SUCH_DISK = 10
};

/* The query: the objects of one type by all, an FQDD list, reference keys or a disk key. */
uint32_t RaidGet(RaidGetRequest *request, RaidObjectList *result, char *errorText);
void FreeVelmarRaidStruct(RaidObjectList *list);
/* 1 when name is one of the -p names (without regard to case), which is then marked used; else 0. */
int FIND_PROP_FILTER(RaidGetRequest *request, const char *name);
/* Copies a row's name and value into the tail of a list (append nonzero) or after the first row named after;
 * 0, or 7 without memory. */
uint32_t InsertKeyAttrObj(RaidProperty *head, const RaidProperty *source, int append, const char *after);
/* A new key "<code>|C|<FQDD>" or "<code>|P|<FQDD>" (freed with free), or none. */
char *RaidMakeKey(const char *fqdd, uint32_t pending, uint32_t objectIndex);
uint32_t GetObjIDByFQDD(const char *fqdd, uint32_t pending, uint32_t objectIndex, uint32_t *oid);
/* A new copy of the FQDD of an object (freed with free), or none. */
char *GetFQDDfromOID(uint32_t oid);
char *GetFQDDfromObject(void *object, uint16_t type);
uint32_t GetOIDfromFQDD(uint16_t type, const char *fqdd, uint32_t *oid);
uint32_t GetAdapterFQDDFromPDVDFQDD(const char *fqdd, char *controllerFqdd);
void getRaidObjType(uint32_t objectIndex, uint16_t *type);
int RaidIsManaged(const void *object, uint16_t type);
int checkValidObject(const RaidGetRequest *request, const char *key);
void RaidStatusText(uint8_t status, char *value);
void fillErrorString(int32_t status, char *text);
int printGlobalHealthStatus(int unused);

/* ------------------------------------------------------------------ property fillers */

uint32_t FillRaidObject(RaidGetRequest *request, RaidProperty *tail, void *object);
uint32_t FillRaidAdapter(RaidGetRequest *request, RaidProperty *tail, const void *object);
uint32_t FillRaidPDisk(const void *object, RaidGetRequest *request, RaidProperty *tail);
uint32_t FillRaidVDisk(const void *object, RaidGetRequest *request, RaidProperty *tail);
uint32_t FillRaidEnclosure(const void *object, RaidGetRequest *request, RaidProperty *tail);

/* Virtual adapters: at most this many of a controller are considered. */
#define RAID_VA_MAX 8
ObjList *RaidListVirtualAdapters(const char *fqdd);
uint32_t vFunctionArrayFiller(uint32_t *count, const ObjList *list, void **adapters);
void getVirtualDiskOID(uint32_t *oid, const char *fqdd);
uint32_t getAccessPolicy(uint32_t adapter, uint32_t vdiskOid, void *const *adapters);

/* ------------------------------------------------------------------ value texts (exported) */

VELMAR_API extern const char StatusString[6][32];
VELMAR_API extern const char SecurityStatus[3][32];
VELMAR_API extern const char availableProtocolsString[3][12];
VELMAR_API extern const char batLearnModeString[5][20];
VELMAR_API extern const char batteryStateString[8][12];
VELMAR_API extern const char boolString[2][12];
VELMAR_API extern const char capableSpeedString[5][12];
VELMAR_API extern const char ccModeString[4][20];
VELMAR_API extern const char copyBackModeString[5][32];
VELMAR_API extern const char ctrlHAString[5][32];
VELMAR_API extern const char diskCachePolicyString[4][12];
VELMAR_API extern const char enableString[3][12];
VELMAR_API extern const char encryptString[5][32];
VELMAR_API extern const char fanSpeedString[6][12];
VELMAR_API extern const char lbModeString[4][20];
VELMAR_API extern const char mediaTypeString[3][12];
VELMAR_API extern const char pdiskEncryptionSupported[2][32];
VELMAR_API extern const char pdiskFormfactorString[4][12];
VELMAR_API extern const char pdiskHotspareString[4][12];
VELMAR_API extern const char pdiskPowerStatusString[4][12];
VELMAR_API extern const char pdiskRaidStateString[13][32];
VELMAR_API extern const char pdiskSecurityStateString[6][20];
VELMAR_API extern const char prModeString[5][20];
VELMAR_API extern const char prStateString[3][12];
VELMAR_API extern const char presentString[3][12];
VELMAR_API extern const char raidLevelString[19][12];
VELMAR_API extern const char readPolicyString[4][32];
VELMAR_API extern const char slotlengthString[2][12];
VELMAR_API extern const char stripeSizeString[18][12];
VELMAR_API extern const char vaAccessPolicyString[2][20];
VELMAR_API extern const char vdiskStateString[10][32];
VELMAR_API extern const char writePolicyString[4][32];

/* ------------------------------------------------------------------ operation table and helps */

struct RaidPropertyMap; /* the settable properties of a row (raid set) */

/* One operation word of the raid command. */
typedef struct RaidOperationRow {
    uint16_t op;          /* operation number (0: the get form) */
    uint16_t objectIndex; /* object index the operation acts on (0: given by -pdkey:/-vdkey:) */
    uint8_t pendingAllowed;
    const char *name;
    VelmarHelpFn help;
    const struct RaidPropertyMap *propertyMap;
} RaidOperationRow;

/* The operation table in matching order, ended by an all-empty row. */
extern const RaidOperationRow RaidOperationTable[];
#define RAID_OP_GET 0u
#define RAID_OP_SERVICE_FIRST 37u /* eventlog, eventclear and resetfactory */
#define RAID_OP_SERVICE_LAST 39u

/* The row whose name the word begins with (without regard to case), first match in table order; or none. */
const RaidOperationRow *RaidFindOperation(const char *word);
/* The row whose name equals the word (without regard to case), or none. */
const RaidOperationRow *RaidFindOperationExact(const char *word);

/* The set form: runs the configuration operation of row, whose word stands at argv[position]. */
VelmarStatus RaidSetForm(int argc, char **argv, const RaidOperationRow *row, int position);

/* Helps of the front end. */
VelmarStatus printRAIDGetHelp(void);
/* The help of an object type word (index as in RaidObjectTypeNames), other than status. */
VelmarStatus RaidPrintTypeHelp(uint32_t objectIndex);
VelmarStatus printRAIDSetHelp(void);
/* The configuration examples that the overview help shows (without "velmar raid"). */
void RaidPrintOperationExamples(const char *prefix, int withSecurityExamples);

/* Operation helps. */
VelmarStatus printRAIDResetConfigHelp(void);
VelmarStatus printRAIDForceOnline(void);
VelmarStatus printRAIDDeleteVD(void);
VelmarStatus printRAIDBlinkHelp(void);
VelmarStatus printRAIDUnblinkHelp(void);
VelmarStatus printRAIDClearForeign(void);
VelmarStatus printRAIDImportForeign(void);
VelmarStatus printRAIDCCHelp(void);
VelmarStatus printRAIDCancelCCHelp(void);
VelmarStatus printRAIDCCAllHelp(void);
VelmarStatus printRAIDCancelCCAllHelp(void);
VelmarStatus printRAIDInitHelp(void);
VelmarStatus printRAIDCancelInitHelp(void);
VelmarStatus printRAIDHSPHelp(void);
VelmarStatus printRAIDVAHelp(void);
VelmarStatus printRAIDCreateVD(void);
VelmarStatus printRAIDDiscardCache(void);
VelmarStatus printRAIDExportLog(void);
VelmarStatus printRAIDSetCtlrHelp(void);
VelmarStatus printRAIDRebuildHelp(void);
VelmarStatus printRAIDCancelRebuild(void);
VelmarStatus printRAIDDisableSARXHelp(void);
VelmarStatus printRAIDEnableSARXHelp(void);
VelmarStatus printRAIDCreateSecKey(void);
VelmarStatus printRAIDModifySecKey(void);
VelmarStatus printRAIDDeleteSecKey(void);
VelmarStatus printRAIDLockVd(void);
VelmarStatus printRAIDInstantErase(void);
VelmarStatus printRAIDEventLog(void);
VelmarStatus printRAIDEventClear(void);
VelmarStatus printRAIDResetFactory(void);
VelmarStatus printRAIDUnlock(void);

/* The rule of the storage helps: 80 dashes. */
extern const char kRaidHelpRule[];

/* 1 when the session holds every privilege and code is the service access code; the code is never shown. */
int RaidServiceGateOpen(const char *code);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace velmar::storage {

/* Frees what the object store returned. */
struct SmilFree {
    void operator()(void *p) const {
        if (p != nullptr) SMILFreeGeneric(p);
    }
};
using SmilPtr = std::unique_ptr<void, SmilFree>;
using OidListPtr = std::unique_ptr<ObjList, SmilFree>;
using KeyListPtr = std::unique_ptr<SmilKeyList, SmilFree>;

/* The header of an object (copied out, so that any object can be read whatever its size). */
inline DataObjHeader headerOf(const void *object) {
    DataObjHeader h{};
    std::memcpy(&h, object, sizeof h);
    return h;
}

/* A copy of an object as the record T: bytes the object does not have read as zero. */
template <typename T>
T recordOf(const void *object) {
    T record;
    std::memset(&record, 0, sizeof record);
    const uint32_t size = headerOf(object).objSize;
    std::memcpy(&record, object, size < sizeof record ? size : sizeof record);
    return record;
}

/* The text of a field: up to its first NUL, at most n characters and never past the field. */
template <size_t N>
std::string_view fieldText(const char (&field)[N], size_t n) {
    return std::string_view(field, strnlen(field, n < N ? n : N));
}

/* Calls f with each key of a store key list, in order. */
template <typename F>
void forEachKey(const SmilKeyList *list, F &&f) {
    if (list == nullptr) return;
    const char *key = list->keys;
    for (uint32_t i = 0; i < list->count; ++i, key += std::strlen(key) + 1) f(key);
}

/* The property rows an object's filler makes: each row offered to the -p filter, written into the tail and
 * followed by a new empty tail. After an allocation failure no further row is made and status() is 7. */
class PropertyRows {
public:
    PropertyRows(RaidGetRequest *request, RaidProperty *tail) : request_(request), tail_(tail) {}
    /* True when the -p filter asks for the name (marking it used), or there is no filter. */
    bool wanted(const char *name);
    /* The row when the filter asks for it. */
    void add(const char *name, std::string_view value) {
        if (wanted(name)) put(name, value);
    }
    void addf(const char *name, const char *format, ...) __attribute__((format(printf, 3, 4)));
    /* The row, whatever the filter says. */
    void put(const char *name, std::string_view value);
    uint32_t status() const { return failed_ ? RAID_GET_NO_MEMORY : RAID_GET_OK; }

private:
    RaidGetRequest *request_;
    RaidProperty *tail_;
    bool failed_ = false;
};

/* The renderings the fillers share. */
std::string statusText(uint8_t status);
/* Row n of a value-text table when n is at most last, else the text given. */
template <size_t R, size_t W>
std::string_view row(const char (&table)[R][W], size_t n) {
    const std::string_view text(table[n], W);
    return text.substr(0, text.find('\0'));
}
template <size_t R, size_t W>
std::string_view tableText(const char (&table)[R][W], uint64_t n, uint64_t last, std::string_view otherwise) {
    if (n > last || n >= R) return otherwise;
    return row(table, static_cast<size_t>(n));
}
std::string sasText(uint64_t address);
std::string sizeText(uint64_t bytes);
std::string controllerText(uint32_t oid);

/* While one lives (one query), the FQDDs that controllerText found are kept, so that the controllers every
 * disk names are fetched once per query; a lookup that failed is tried again. */
class ControllerNameScope {
public:
    ControllerNameScope();
    ~ControllerNameScope();
    ControllerNameScope(const ControllerNameScope &) = delete;
    ControllerNameScope &operator=(const ControllerNameScope &) = delete;

private:
    ControllerNameScope *outer_;
};

} // namespace velmar::storage
#endif

#endif
