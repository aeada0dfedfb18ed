// Blade manager: slot records and server presence from the slot and server facts.
#include "blade_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "chassis_svc.h"
#include "plat_info.h"
#include "store.h"

namespace {

std::string locId(const BladeLoc *loc) {
    const char *t = mms_blade_clt_to_str(loc);
    return t ? t : "";
}

} // namespace

extern "C" {

uint32_t bm_get_blade_slot_info(uint32_t slot, BladeSlotInfo *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_slot_info")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    std::memset(info, 0, sizeof *info);
    const std::string id = std::to_string(slot);
    info->slotStatus = static_cast<uint32_t>(sim::factInt("slot", id, "status", 0));
    info->masterSlot = static_cast<uint8_t>(sim::factInt("slot", id, "masterSlot", 0));
    return 0;
}

uint32_t bm_is_blade_present(const BladeLoc *loc, uint8_t *present) {
    if (loc == nullptr || present == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_is_blade_present")) return f;
    const std::string id = locId(loc);
    if (id.empty() || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    *present = sim::factInt("server", id, "present", 0) != 0 ? 1 : 0;
    return 0;
}

uint32_t BladeGetMasterSlot(uint32_t slot, int *master) {
    if (master == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("BladeGetMasterSlot")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    *master = static_cast<int>(sim::factInt("slot", std::to_string(slot), "masterSlot", slot));
    return 0;
}

uint32_t bm_get_blade_master_slot_num(const BladeLoc *loc, uint8_t *master) {
    int m = 0;
    if (loc == nullptr || master == nullptr) return sim::kNotFound;
    const uint32_t rc = BladeGetMasterSlot(loc->slot, &m);
    if (rc == 0) *master = static_cast<uint8_t>(m);
    return rc;
}

uint32_t bm_get_present_blade_locations(BladeLocCollection *coll) {
    if (blade_loc_coll_init(coll) != 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_present_blade_locations")) return f;
    for (const std::string &id : sim::factIds("server")) {
        if (sim::factInt("server", id, "present", 0) == 0) continue;
        const BladeLoc *loc = mms_blade_str_to_clt(id.c_str());
        if (loc != nullptr && blade_loc_coll_add(coll, loc) != 0) return sim::kStoreFailure;
    }
    return 0;
}

uint32_t blade_loc_coll_init(BladeLocCollection *coll) {
    if (coll == nullptr) return sim::kNotFound;
    std::memset(coll, 0, sizeof *coll);
    return 0;
}

uint32_t blade_loc_coll_add(BladeLocCollection *coll, const BladeLoc *loc) {
    if (coll == nullptr || loc == nullptr || coll->count >= BLADE_LOC_COLL_MAX) return 0x5301;
    coll->locs[coll->count++] = *loc;
    return 0;
}

const BladeLoc *blade_loc_coll_iter_start(BladeLocCollection *coll) {
    if (coll == nullptr || coll->count == 0) return nullptr;
    coll->iter = 1;
    return &coll->locs[0];
}

const BladeLoc *blade_loc_coll_iter_next(BladeLocCollection *coll) {
    if (coll == nullptr || coll->iter >= coll->count) return nullptr;
    return &coll->locs[coll->iter++];
}

} // extern "C"

namespace {

// The quick-deploy record from the quickdeploy facts; addresses are dotted texts.
void fillQuickDeploy(QuickDeployRecord &r) {
    auto num = [](const char *f) { return sim::factInt("quickdeploy", "chassis", f, 0); };
    auto txt = [](const char *f) { return sim::factOr("quickdeploy", "chassis", f, ""); };
    auto dotted = [&](const char *f, uint8_t *out) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(txt(f).c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
            out[0] = static_cast<uint8_t>(a);
            out[1] = static_cast<uint8_t>(b);
            out[2] = static_cast<uint8_t>(c);
            out[3] = static_cast<uint8_t>(d);
        }
    };
    r.networkCfgOnInsert = static_cast<uint32_t>(num("networkCfgOnInsert"));
    r.lanEnable = static_cast<uint32_t>(num("lanEnable"));
    r.ipmiEnable = static_cast<uint32_t>(num("ipmiEnable"));
    r.staticAddressing = static_cast<uint32_t>(num("staticAddressing"));
    r.setRootPassword = static_cast<uint32_t>(num("setRootPassword"));
    dotted("startAddress", r.startAddress);
    dotted("netmask", r.netmask);
    dotted("gateway", r.gateway);
    r.ipv6Enable = static_cast<uint8_t>(num("ipv6Enable"));
    r.ipv6AutoConfig = static_cast<uint8_t>(num("ipv6AutoConfig"));
    r.ipv4Enable = static_cast<uint8_t>(num("ipv4Enable"));
    r.ipv6PrefixLength = static_cast<uint8_t>(num("ipv6PrefixLength"));
    std::snprintf(r.ipv6Gateway, sizeof r.ipv6Gateway, "%s", txt("ipv6Gateway").c_str());
    r.reservedAddrCount = static_cast<uint8_t>(num("reservedAddrCount"));
    r.minReservedAddrCount = static_cast<uint8_t>(num("minReservedAddrCount"));
    r.dnsNameEnable = static_cast<uint32_t>(num("dnsNameEnable"));
    std::snprintf(r.dnsNamePrefix, sizeof r.dnsNamePrefix, "%s", txt("dnsNamePrefix").c_str());
}

uint32_t copyRecord(const void *rec, size_t recSize, void *out, uint32_t size) {
    std::memset(out, 0, size);
    std::memcpy(out, rec, std::min<size_t>(recSize, size));
    return 0;
}

} // namespace

extern "C" {

uint32_t bm_get_blade_info_clt(const BladeLoc *loc, uint32_t kind, void *record, uint32_t size) {
    if (loc == nullptr || record == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_info_clt." + std::to_string(kind))) return f;
    const std::string id = locId(loc);
    if (id.empty() || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    switch (kind) {
    case BM_INFO_CONTROLLER: {
        if (sim::factInt("server", id, "present", 0) == 0) return 0x5202;
        BladeControllerInfo r{};
        r.readiness = sim::factInt("server", id, "kyvraNotReady", 0) != 0 ? BM_CONTROLLER_NOT_READY : 0u;
        r.generation = static_cast<uint32_t>(sim::factInt("server", id, "kyvraGeneration", 0));
        return copyRecord(&r, sizeof r, record, size);
    }
    case BM_INFO_GENERAL: {
        if (sim::factInt("server", id, "present", 0) == 0) return 0x5202;
        BladeGeneralInfo r{};
        r.nicMarker = static_cast<uint32_t>(sim::factInt("server", id, "nicMarker", 0));
        return copyRecord(&r, sizeof r, record, size);
    }
    case BM_INFO_STORAGE_SLED: {
        if (!sim::fact("storagesled", id, "serviceTag")) return 0x5202;
        StorageSledInfo r{};
        r.operatingMode = static_cast<uint32_t>(sim::factInt("storagesled", id, "mode", 0));
        std::snprintf(r.serviceTag, sizeof r.serviceTag, "%s", sim::factOr("storagesled", id, "serviceTag", "").c_str());
        std::snprintf(r.assetTag, sizeof r.assetTag, "%s", sim::factOr("storagesled", id, "assetTag", "").c_str());
        return copyRecord(&r, sizeof r, record, size);
    }
    default: return sim::kNotFound;
    }
}

uint32_t bm_get_blade_info(uint32_t slot, uint32_t kind, void *record, uint32_t size) {
    if (record == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_info." + std::to_string(kind))) return f;
    if (slot == 0 && kind == BM_INFO_QUICK_DEPLOY) {
        QuickDeployRecord r{};
        fillQuickDeploy(r);
        return copyRecord(&r, sizeof r, record, size);
    }
    return sim::kNotFound;
}

uint32_t bm_get_multinode_sled_info(uint32_t slot, BladeMultinodeSledInfo *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_multinode_sled_info")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    const int64_t status = sim::factInt("slot", std::to_string(slot), "status", 0);
    if (status != SLOT_STATUS_MULTINODE_SLED && status != SLOT_STATUS_MULTINODE_SLED_NO_IDS) return sim::kNotFound;
    std::memset(record, 0, sizeof *record);
    record->nodeCount = 2;
    return 0;
}

uint32_t bm_get_blade_sleeve_info(uint32_t slot, BladeSleeveInfo *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_sleeve_info")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    if (sim::factInt("slot", std::to_string(slot), "sleeve", 0) == 0) return sim::kNotFound;
    std::memset(record, 0, sizeof *record);
    record->serverCount = 4;
    return 0;
}

} // extern "C"

extern "C" {

// The generation of a present server's controller, from its kyvraGeneration fact.
int BladeGetGeneration_ModuleName(const char *name) {
    if (name == nullptr) return 0;
    const char *dash = std::strchr(name, '-');
    const BladeLoc *loc = mms_blade_str_to_clt(dash ? dash + 1 : name);
    if (loc == nullptr || loc->slot > _gPlatInfo()->numServerSlots) return 0;
    const std::string id = locId(loc);
    if (sim::factInt("server", id, "present", 0) == 0) return 0;
    return static_cast<int>(sim::factInt("server", id, "kyvraGeneration", 0));
}

int is_clt_match(const BladeLoc *a, const BladeLoc *b) {
    return a != nullptr && b != nullptr && a->slot == b->slot && a->subSlot == b->subSlot ? 1 : 0;
}

} // extern "C"
