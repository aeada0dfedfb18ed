// Blade manager: slot records and server presence from the slot and server facts.
#include "blade_mgr.h"

#include <cstdlib>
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
    for (const auto &[field, value] : sim::factFields("slot", id)) {
        if (field == "status") info->slotStatus = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        else if (field == "masterSlot") info->masterSlot = static_cast<uint8_t>(std::strtoul(value.c_str(), nullptr, 0));
    }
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

uint32_t bm_get_blade_info(uint32_t slot, uint32_t kind, void *buf, uint32_t size) {
    if (buf == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_info")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    if (kind != BM_INFO_FABRICS || size < BM_FABRICS_SIZE) return sim::kNotFound;
    // Fabric records: the type code of fabric A, B and C from the server's fabricAType.. facts.
    std::memset(buf, 0, size);
    const std::string id = std::to_string(slot);
    const char *fields[] = {"fabricAType", "fabricBType", "fabricCType"};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t code = static_cast<uint32_t>(sim::factInt("server", id, fields[i], 0));
        std::memcpy(static_cast<char *>(buf) + i * BM_FABRIC_RECORD_SIZE + BM_FABRIC_TYPE_OFFSET, &code, sizeof code);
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
