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

/* Header of every object body returned by SMILGetObjByOID; freed with SMILFreeGeneric. */
typedef struct DataObjHeader {
    uint32_t objSize;
    ObjID oid;
    uint16_t objType;
    uint16_t reserved;
    ObjStatus objStatus;
} DataObjHeader;

/* The storage root object (type 0x300). */
typedef struct StorageRootObj {
    DataObjHeader hdr;
    uint32_t storageStatus;
} StorageRootObj;

/* Children of parent of the given type; null when there are none or on failure. */
ObjList *SMILListChildOIDByType(const ObjID *parent, uint16_t type);
/* The object of that id; null when it does not exist. */
DataObjHeader *SMILGetObjByOID(const ObjID *oid);
/* Frees what the store returned. */
void SMILFreeGeneric(void *p);

#ifdef __cplusplus
}
#endif

#endif
