// Shared-storage helpers used outside the raid command.
#include <cstdio>

#include "smil.h"
#include "velmar_storage.h"

namespace {

const char *healthName(uint8_t health) {
    switch (health) {
    case 2: return "OK";
    case 3: return "Warning";
    case 4:
    case 5: return "Critical";
    default: return "Unknown";
    }
}

} // namespace

extern "C" {

int GetStorageGlobalHealthStatus(char *health) {
    const ObjID root{SMIL_ROOT_OID};
    ObjList *children = SMILListChildOIDByType(&root, SMIL_TYPE_STORAGE_ROOT);
    if (children == nullptr) return 0;
    if (children->count == 0) {
        SMILFreeGeneric(children);
        return 0;
    }
    DataObjHeader *obj = SMILGetObjByOID(&children->oid[0]);
    SMILFreeGeneric(children);
    if (obj == nullptr) return 1;
    if (obj->objType == SMIL_TYPE_STORAGE_ROOT && obj->objSize >= sizeof(StorageRootObj) && health != nullptr) {
        const auto *storage = reinterpret_cast<const StorageRootObj *>(obj);
        if (storage->storageStatus & SMIL_STORAGE_HOST_POWER_ON)
            std::snprintf(health, VELMAR_STORAGE_HEALTH_SIZE, "%s", healthName(storage->hdr.objStatus.health));
    }
    SMILFreeGeneric(obj);
    return 1;
}

} // extern "C"
