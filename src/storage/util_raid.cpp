// Shared-storage helpers used outside the raid command.
#include <memory>
#include <cstdio>

#include "smil.h"
#include "velmar_storage.h"

namespace {

// An object or list of the store, freed when it goes out of scope.
struct SmilFree {
    void operator()(void *p) const { SMILFreeGeneric(p); }
};
template <typename T>
using SmilPtr = std::unique_ptr<T, SmilFree>;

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
    const SmilPtr<ObjList> children(SMILListChildOIDByType(&root, SMIL_TYPE_STORAGE_ROOT));
    if (!children || children->count == 0) return 0;
    const SmilPtr<DataObjHeader> obj(SMILGetObjByOID(&children->oid[0]));
    if (!obj) return 1;
    if (obj->objType == SMIL_TYPE_STORAGE_ROOT && obj->objSize >= sizeof(StorageRootObj) && health != nullptr) {
        const auto *storage = reinterpret_cast<const StorageRootObj *>(obj.get());
        if (storage->storageStatus & SMIL_STORAGE_HOST_POWER_ON)
            std::snprintf(health, VELMAR_STORAGE_HEALTH_SIZE, "%s", healthName(storage->hdr.objStatus.health));
    }
    return 1;
}

} // extern "C"
