// Data-manager object store: objects kept as "smilobj" facts (id = object id; fields type, parent,
// health and, for the storage root, storageStatus).
#include "smil.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "store.h"

extern "C" {

ObjList *SMILListChildOIDByType(const ObjID *parent, uint16_t type) {
    if (parent == nullptr) return nullptr;
    if (sim::fault("SMILListChildOIDByType") != 0) return nullptr;
    std::vector<uint32_t> ids;
    for (const std::string &id : sim::factIds("smilobj")) {
        if (sim::factInt("smilobj", id, "parent", 0) != parent->id) continue;
        if (sim::factInt("smilobj", id, "type", 0) != type) continue;
        ids.push_back(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0)));
    }
    if (ids.empty()) return nullptr;
    auto *list = static_cast<ObjList *>(std::calloc(1, sizeof(ObjList) + ids.size() * sizeof(ObjID)));
    if (list == nullptr) return nullptr;
    list->count = static_cast<uint32_t>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) list->oid[i].id = ids[i];
    return list;
}

DataObjHeader *SMILGetObjByOID(const ObjID *oid) {
    if (oid == nullptr) return nullptr;
    if (sim::fault("SMILGetObjByOID") != 0) return nullptr;
    const std::string id = std::to_string(oid->id);
    if (!sim::fact("smilobj", id, "type")) return nullptr;
    auto *obj = static_cast<StorageRootObj *>(std::calloc(1, sizeof(StorageRootObj)));
    if (obj == nullptr) return nullptr;
    obj->hdr.objSize = sizeof(StorageRootObj);
    obj->hdr.oid = *oid;
    obj->hdr.objType = static_cast<uint16_t>(sim::factInt("smilobj", id, "type", 0));
    obj->hdr.objStatus.health = static_cast<uint8_t>(sim::factInt("smilobj", id, "health", 0));
    obj->storageStatus = static_cast<uint32_t>(sim::factInt("smilobj", id, "storageStatus", 0));
    return &obj->hdr;
}

void SMILFreeGeneric(void *p) { std::free(p); }

} // extern "C"
