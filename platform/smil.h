/* Data-manager object store: objects by object id and by type under a parent. */
#ifndef PLATFORM_SMIL_H
#define PLATFORM_SMIL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The object id of the store's root object. */
#define SMIL_ROOT_OID 1u
/* Object type of the storage root object. */
#define SMIL_TYPE_STORAGE_ROOT 0x300u
/* Storage status bit: the host side is powered on. */
#define SMIL_STORAGE_HOST_POWER_ON 0x20u

typedef struct ObjID {
    uint32_t id;
} ObjID;

/* A list of object ids returned by the store; freed with SMILFreeGeneric. */
typedef struct ObjList {
    uint32_t count;
    ObjID oid[1]; /* count entries */
} ObjList;

/* Object status: health word 2 OK, 3 warning, 4 and 5 critical, others unknown. */
typedef struct ObjStatus {
    uint8_t health;
    uint8_t reserved[3];
} ObjStatus;

/* Header of every object the store returns (freed with SMILFreeGeneric): u32 size at byte 0, u32 object id at 4,
 * u16 type at 8, u8 object status at 10, u32 offset of the FQDD text at 0x18 (0: none). The storage objects are
 * in smil_storage.h. */
typedef struct DataObjHeader {
    uint32_t objSize;
    ObjID oid;
    uint16_t objType;
    ObjStatus objStatus;
    uint8_t reserved14[10];
    uint32_t fqddOffset;
} DataObjHeader;

#ifdef __cplusplus
static_assert(offsetof(DataObjHeader, oid) == 4 && offsetof(DataObjHeader, objType) == 8 &&
                  offsetof(DataObjHeader, objStatus) == 10 && offsetof(DataObjHeader, fqddOffset) == 0x18 &&
                  sizeof(DataObjHeader) == 0x1C,
              "DataObjHeader fields");
#endif

/* Children of parent of the given type; null when there are none or on failure. */
ObjList *SMILListChildOIDByType(const ObjID *parent, uint16_t type);
/* The object of that id; null when it does not exist. */
DataObjHeader *SMILGetObjByOID(const ObjID *oid);
/* Frees what the store returned. */
void SMILFreeGeneric(void *p);

/* Objects addressed by key. Every object begins with the store's header: u32 size, u32 object id at byte 4,
 * u16 type at byte 8, u8 object status at byte 10 and the u32 offset of its FQDD text at byte 0x18. */

/* Status of SMILGetObjByKeyEx when no object has the key. */
#define SMIL_NO_SUCH_OBJECT 0x100u
/* Object type of a job of the job store. */
#define SMIL_TYPE_JOB 0xA03u

/* A job object (type 0xA03). A text is found at the offset held in its field (from the start of the object);
 * 0 means the job has no such text. */
typedef struct JobObject {
    uint32_t objSize;
    uint32_t oid;
    uint16_t objType;
    uint8_t objStatus;
    uint8_t reserved11[13];
    uint32_t fqddOffset;
    uint32_t startTime; /* seconds since the epoch; 0: now */
    uint32_t reserved32;
    uint32_t expirationTime; /* seconds since the epoch; 0xFFFFFFFF: not applicable */
    uint8_t reserved40[12];
    uint32_t nameOffset;
    uint32_t messageOffset;
    uint8_t reserved60[8];
    uint32_t statusOffset;
    uint32_t messageIdOffset;
    uint8_t reserved76[20];
    uint8_t flags; /* SMIL_JOB_TIMES_VALID */
    uint8_t reserved97[2];
    uint8_t percentComplete; /* 0 to 100, or SMIL_JOB_PERCENT_NA */
} JobObject;

#define SMIL_JOB_TIMES_VALID 0x1u
#define SMIL_JOB_PERCENT_NA 0xFEu

#ifdef __cplusplus
static_assert(offsetof(JobObject, oid) == 4 && offsetof(JobObject, objType) == 8 &&
                  offsetof(JobObject, objStatus) == 10 && offsetof(JobObject, fqddOffset) == 0x18 &&
                  offsetof(JobObject, startTime) == 0x1C && offsetof(JobObject, expirationTime) == 0x24 &&
                  offsetof(JobObject, nameOffset) == 0x34 && offsetof(JobObject, messageOffset) == 0x38 &&
                  offsetof(JobObject, statusOffset) == 0x44 && offsetof(JobObject, messageIdOffset) == 0x48 &&
                  offsetof(JobObject, flags) == 0x60 && offsetof(JobObject, percentComplete) == 0x63,
              "JobObject fields");
static_assert(sizeof(JobObject) == 0x64, "JobObject");
#endif

/* A key list: a count, then that many NUL-terminated keys packed one after another; freed with
 * SMILFreeGeneric. */
typedef struct SmilKeyList {
    uint32_t count;
    char keys[1];
} SmilKeyList;

/* The request that commits a controller's pending configuration into a job (27 bytes, packed). */
#define SMIL_CMD_JOB_COMMIT 0xC00u
#define SMIL_JOB_ID_FIELD 19u
typedef struct __attribute__((packed)) JobCommitRequest {
    uint32_t oid;
    uint32_t command;
    char jobId[SMIL_JOB_ID_FIELD];
} JobCommitRequest;

/* The answer of a pass-through request begins with the primary and the secondary error (both 0: done). */
#define SMIL_PASSTHRU_ANSWER_SIZE 28u
typedef struct PassThruAnswer {
    uint32_t primaryError;
    uint32_t secondaryError;
    uint8_t data[20];
} PassThruAnswer;

#ifdef __cplusplus
static_assert(sizeof(JobCommitRequest) == 27, "JobCommitRequest");
static_assert(sizeof(PassThruAnswer) == SMIL_PASSTHRU_ANSWER_SIZE, "PassThruAnswer");
#endif

/* The object of a key, or null. */
void *SMILGetObjByKey(const char *key);
/* 0 and the object of a key, SMIL_NO_SUCH_OBJECT, or another status. */
uint32_t SMILGetObjByKeyEx(const char *key, void **object);
/* The keys of the objects of a type under a parent key (null: the top level, as for the jobs). */
uint32_t SMILListChildKeysByKeyAndType(const char *parentKey, uint16_t type, SmilKeyList **list);
/* Sends a request to the store without a rights check; 0 when it was delivered, with the answer (at most
 * answerSize bytes) and its length in *answerLength. */
uint32_t SMILPassThruObjByReq(const void *request, uint32_t requestSize, void *answer, uint32_t answerSize,
                              uint32_t *answerLength);

/* The same after checking the rights of the session: a storage configuration request needs configuration
 * administration, a diagnostics request every privilege (else PLAT_SMIL_ERR_PRIVILEGE, nothing done). The
 * storage requests and their answers are in smil_storage.h. */
uint32_t SMILPassThruObjByReqWithPrivCheck(uint32_t sid, const void *request, uint32_t requestSize, void *answer,
                                           uint32_t answerSize, uint32_t *answerLength);

/* The body of an object the store returned: the bytes after its SMIL_OBJECT_HEADER_SIZE-byte header. */
#define SMIL_OBJECT_HEADER_SIZE 0x1Cu
void *SMILDOGetObjBody(void *object);

/* The MRP root object (key "mrpRootKey"): its body holds at byte 24 the object id its requests go to. */
#define SMIL_MRP_ROOT_KEY "mrpRootKey"
#define SMIL_TYPE_MRP_ROOT 0x700u
typedef struct MrpRootBody {
    uint8_t reserved0[24];
    uint32_t requestOid;
} MrpRootBody;

/* Requests to the MRP root (SMILPassThruObjByReq): the golden-blade mode of slot arg1 (arg2 the action) and
 * the state of the shared adapters of server slot arg1 (1 to 4, arg2 0). */
#define MRP_REQ_GOLDEN_BLADE 0x1805u
#define MRP_REQ_ADAPTER_STATE 0x180Du
#define GOLDEN_ACTION_DISABLE 0u
#define GOLDEN_ACTION_ENABLE 1u
#define GOLDEN_ACTION_STATUS 2u
typedef struct MrpRequest {
    uint32_t oid;
    uint32_t code;
    uint32_t arg1;
    uint32_t arg2;
} MrpRequest;
/* The answer: respCode 0 when the request was taken; status the golden-blade state; value the golden slot (status
 * requests) or the number of the server's adapters still powered (adapter-state requests). */
typedef struct MrpResponse {
    uint32_t reserved0[2];
    uint32_t respCode;
    uint32_t status;
    uint32_t value;
    uint32_t reserved20[2];
} MrpResponse;
typedef struct MrpAdapterResponse {
    uint32_t reserved0[2];
    uint32_t respCode;
    uint32_t status;
    uint32_t value;
    uint8_t reserved20[120];
} MrpAdapterResponse;
/* Golden-blade states. */
#define GOLDEN_STATE_DISABLED 0u
#define GOLDEN_STATE_PENDING 1u
#define GOLDEN_STATE_ENABLED 2u
#define GOLDEN_STATE_DISABLE_COMPLETED 3u
#define GOLDEN_STATE_FAILED 4u

#ifdef __cplusplus
static_assert(offsetof(MrpRootBody, requestOid) == 24, "MrpRootBody");
static_assert(sizeof(MrpRequest) == 16, "MrpRequest");
static_assert(sizeof(MrpResponse) == 28 && offsetof(MrpResponse, respCode) == 8 &&
                  offsetof(MrpResponse, status) == 12 && offsetof(MrpResponse, value) == 16,
              "MrpResponse");
static_assert(sizeof(MrpAdapterResponse) == 140 && offsetof(MrpAdapterResponse, value) == 16, "MrpAdapterResponse");
#endif

#ifdef __cplusplus
}
#endif

#endif
