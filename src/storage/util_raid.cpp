// The storage root: its status line of raid get status and the storage health of the module report.
#include <cstdio>
#include <optional>

#include "raid_model.h"
#include "text_kit.h"
#include "velmar_storage.h"

using namespace velmar::storage;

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

// The first storage root of the store, fetched; no root: nullopt; a root that cannot be read: a null object.
std::optional<SmilPtr> storageRoot() {
    const ObjID root{SMIL_ROOT_OID};
    OidListPtr children(SMILListChildOIDByType(&root, SMIL_TYPE_STORAGE_ROOT));
    if (!children || children->count == 0) return std::nullopt;
    return SmilPtr(SMILGetObjByOID(&children->oid[0]));
}

} // namespace

extern "C" {

int printGlobalHealthStatus(int) {
    auto root = storageRoot();
    if (!root || !*root) return 0;
    char line[RAID_MESSAGE_SIZE];
    std::snprintf(line, sizeof line, "%s : %s", "Storage Root Node Status",
                  healthName(headerOf(root->get()).objStatus.health));
    VelmarPrint("%s", line);
    return 0;
}

int GetStorageGlobalHealthStatus(char *health) {
    auto root = storageRoot();
    if (!root) return 0;
    if (!*root || health == nullptr) return 1;
    const auto storage = recordOf<StorageRootObj>(root->get());
    if (storage.hdr.objType == SMIL_TYPE_STORAGE_ROOT && (storage.storageStatus & SMIL_STORAGE_HOST_POWER_ON))
        textkit::copyBounded(health, VELMAR_STORAGE_HEALTH_SIZE, healthName(storage.hdr.objStatus.health));
    return 1;
}

} // extern "C"
