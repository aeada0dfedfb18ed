// Blade manager: slot records and server presence from the slot and server facts.
#include "blade_mgr.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chassis_svc.h"
#include "fw_versions.h"
#include "net_validate.h"
#include "plat_info.h"
#include "plat_status.h"
#include "text_kit.h"
#include "cfg_sets.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "media_state.h"
#include "power_state.h"
#include "store.h"
#include "text_kit.h"

namespace {

// Turns a location into the text that keys its server facts. A location that cannot be written as
// text gives an empty string instead of a null pointer, so callers test id.empty() before they
// look anything up.
std::string locId(const BladeLoc *loc) {
    const char *t = mms_blade_clt_to_str(loc);
    return t ? t : "";
}

} // namespace

namespace sim {

// Decides whether a server, and not just any module, sits at a location. Text that does not parse
// as a location gives false, so ids taken straight from the store can be passed in.
bool serverAt(const std::string &loc) {
    const BladeLoc *l = mms_blade_str_to_clt(loc.c_str());
    if (l == nullptr || factInt("server", loc, "present", 0) == 0) return false;
    // A storage sled has a server fact record with a present mark of its own, so the mark alone is
    // not enough. The status is kept per slot, which is why the lookup uses the slot number
    // without the sub-slot letter: for "3a" it reads the facts of slot "3".
    return factInt("slot", std::to_string(l->slot), "status", 0) != SLOT_STATUS_STORAGE_SLED;
}

} // namespace sim

extern "C" {

// Slots count from 1 to numServerSlots. On an error the record is left as the caller passed it,
// because clearing starts only after the last check.
uint32_t bm_get_blade_slot_info(uint32_t slot, BladeSlotInfo *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_slot_info")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    std::memset(info, 0, sizeof *info);
    const std::string id = std::to_string(slot);
    // One pass over the slot's facts fills the record; fields with other names are ignored and a
    // missing one stays 0. Base 0 in strtoul accepts decimal and 0x texts alike. A slot without a
    // masterSlot fact therefore reports 0 here, while BladeGetMasterSlot reports the slot itself.
    sim::forEachField("slot", id, [info](std::string_view field, std::string_view value) {
        if (field == "status")
            info->slotStatus = static_cast<uint32_t>(std::strtoul(std::string(value).c_str(), nullptr, 0));
        else if (field == "masterSlot")
            info->masterSlot = static_cast<uint8_t>(std::strtoul(std::string(value).c_str(), nullptr, 0));
    });
    return 0;
}

// Builds a comma-separated key=value text for one location and hands it to copyOut with the
// caller's size. The slot record is fetched through bm_get_blade_slot_info, so a fault set on that
// function also makes this one return kNotFound.
uint32_t MMSGetBladeInfoByClt(char *list, uint32_t size, const BladeLoc *loc, uint32_t) {
    if (uint32_t f = sim::fault("MMSGetBladeInfoByClt")) return f;
    BladeSlotInfo slot{};
    const std::string id = sim::locText(loc);
    if (list == nullptr || id.empty() || bm_get_blade_slot_info(loc->slot, &slot) != 0) return sim::kNotFound;
    // Only a location that names the whole slot can be an extension; with a sub-slot given, the
    // master slot stays empty even when the slot's status is an extension.
    const bool extension = loc->subSlot == 0 && (slot.slotStatus == SLOT_STATUS_EXTENSION ||
                                                 slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS);
    const std::string n = std::to_string(loc->slot);
    std::string text = "bladePresent" + id + "=" + sim::presenceWord(*loc, slot);
    // The key is written even when there is no master, with nothing after the equals sign. If slot
    // 9 extends the server in slot 1 the text holds bladeMasterSlot9=1; for an ordinary server in
    // slot 9 it holds bladeMasterSlot9= and no more.
    text += ",bladeMasterSlot" + id + "=" + (extension ? std::to_string(slot.masterSlot) : std::string());
    // The name keys end in the slot number, while their values come from the facts of the exact
    // location: location 3a yields bladeSlotName3 with the name of server 3a. A server without the
    // fact gets an empty value.
    for (const char *field : {"bladeSlotName", "bladeSystemName", "bladeDNSName"})
        text += std::string(",") + field + n + "=" + sim::factOr("server", id, field, "");
    return sim::copyOut(text, list, size);
}

// Lists the uplink facts of a multi-node sled as field=value pairs. Only kind 1 is answered, and a
// slot that holds something other than a multi-node sled gives kNotFound, so an empty text with
// result 0 means a sled without uplink facts.
uint32_t AbsGetSledLinkStatus(const BladeLoc *loc, uint32_t kind, char *list) {
    if (uint32_t f = sim::fault("AbsGetSledLinkStatus")) return f;
    if (loc == nullptr || list == nullptr || kind != 1) return sim::kNotFound;
    const int64_t status = sim::factInt("slot", std::to_string(loc->slot), "status", 0);
    if (status != SLOT_STATUS_MULTINODE_SLED && status != SLOT_STATUS_MULTINODE_SLED_NO_IDS) return sim::kNotFound;
    std::string text;
    for (const auto &[field, value] : sim::factFields("uplink", std::to_string(loc->slot)))
        text += (text.empty() ? "" : ",") + field + "=" + value;
    // The interface passes no buffer size, so the caller must supply at least 1024 bytes.
    return sim::copyOut(text, list, 1024);
}

// A missing server is not an error: the result is 0 and *present is 0. A nonzero result means the
// question could not be answered, and *present is then left unwritten.
uint32_t bm_is_blade_present(const BladeLoc *loc, uint8_t *present) {
    if (loc == nullptr || present == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_is_blade_present")) return f;
    const std::string id = locId(loc);
    if (id.empty() || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    *present = sim::serverAt(id) ? 1 : 0;
    return 0;
}

// A slot that is not an extension is its own master: without a masterSlot fact, slot 5 answers 5.
// Callers can use the result as the owner's slot without testing for an extension first.
uint32_t BladeGetMasterSlot(uint32_t slot, int *master) {
    if (master == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("BladeGetMasterSlot")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    *master = static_cast<int>(sim::factInt("slot", std::to_string(slot), "masterSlot", slot));
    return 0;
}

// The same lookup for callers that hold a location and a one-byte result. The sub-slot plays no
// part, and *master is written only on success.
uint32_t bm_get_blade_master_slot_num(const BladeLoc *loc, uint8_t *master) {
    int m = 0;
    if (loc == nullptr || master == nullptr) return sim::kNotFound;
    const uint32_t rc = BladeGetMasterSlot(loc->slot, &m);
    if (rc == 0) *master = static_cast<uint8_t>(m);
    return rc;
}

// The collection is cleared before the fault check, so a caller that ignores a fault still finds
// an empty collection and not old entries. Storage sleds are left out because serverAt rejects
// them.
uint32_t bm_get_present_blade_locations(BladeLocCollection *coll) {
    if (blade_loc_coll_init(coll) != 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_present_blade_locations")) return f;
    for (const std::string &id : sim::factIds("server")) {
        const BladeLoc *loc = mms_blade_str_to_clt(id.c_str());
        if (loc == nullptr || !sim::serverAt(id)) continue;
        // A full collection ends the walk with an error. The locations added up to then stay in
        // it, so the count must not be taken as complete when the result is nonzero.
        if (blade_loc_coll_add(coll, loc) != 0) return sim::kStoreFailure;
    }
    return 0;
}

// A storage sled is at the location when its slot holds one and the sled's facts say it is there.
uint32_t bm_is_periph_sled_present(const BladeLoc *loc, uint8_t *present) {
    if (loc == nullptr || present == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_is_periph_sled_present")) return f;
    if (loc->slot == 0 || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    const std::string id = locId(loc);
    *present = sim::factInt("slot", std::to_string(loc->slot), "status", 0) == SLOT_STATUS_STORAGE_SLED &&
                       sim::factInt("server", id, "present", 0) != 0
                   ? 1
                   : 0;
    return 0;
}

// Answers only for a slot whose status says it is divided into sub-slots; other statuses give
// kNotFound before the caller's record is touched.
uint32_t bm_get_blade_sleeve_info(uint32_t slot, BladeSleeveInfo *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_sleeve_info")) return f;
    BladeSlotInfo s{};
    if (uint32_t rc = bm_get_blade_slot_info(slot, &s); rc != 0) return rc;
    if (s.slotStatus != SLOT_STATUS_SUBSLOTS) return sim::kNotFound;
    std::memset(info, 0, sizeof *info);
    info->serverCount = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(s.slotStatus));
    // Each sub-slot has its own server facts, keyed by slot number and letter. For slot 3 the loop
    // asks for "3a", "3b" and so on, and sets bit 0 for a, bit 1 for b: with only 3b present the
    // mask is 2.
    for (uint32_t i = 0; i < info->serverCount; ++i)
        if (sim::factInt("server", std::to_string(slot) + static_cast<char>('a' + i), "present", 0))
            info->nodePresentMask |= 1u << i;
    return 0;
}

// The multi-node counterpart of bm_get_blade_sleeve_info. It takes both multi-node statuses, so a
// sled whose node ids are missing is still described.
uint32_t bm_get_multinode_sled_info(uint32_t slot, BladeMultinodeSledInfo *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_multinode_sled_info")) return f;
    BladeSlotInfo s{};
    if (uint32_t rc = bm_get_blade_slot_info(slot, &s); rc != 0) return rc;
    if (s.slotStatus != SLOT_STATUS_MULTINODE_SLED && s.slotStatus != SLOT_STATUS_MULTINODE_SLED_NO_IDS)
        return sim::kNotFound;
    std::memset(info, 0, sizeof *info);
    info->nodeCount = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(s.slotStatus));
    // Bit 0 stands for node a and bit 3 for node d. With nodes a and c present the mask becomes 1
    // + 4 = 5.
    for (uint32_t i = 0; i < 4; ++i)
        if (sim::factInt("server", std::to_string(slot) + static_cast<char>('a' + i), "present", 0))
            info->nodePresentMask |= 1u << i;
    return 0;
}

// Stops at the first server that is on. The power code is tested with a mask because it can carry
// other bits beside the one for on; comparing it for equality would miss those states.
int AnyBladesPowered(void) {
    for (const std::string &id : sim::factIds("server"))
        if (sim::serverAt(id) && (sim::serverPowerCode(id) & BLADE_POWER_CODE_ON) != 0) return 1;
    return 0;
}

// Has to run before the first blade_loc_coll_add, which relies on the count to find its place.
// Clearing also resets the iterator.
uint32_t blade_loc_coll_init(BladeLocCollection *coll) {
    if (coll == nullptr) return sim::kNotFound;
    std::memset(coll, 0, sizeof *coll);
    return 0;
}

// Copies the location into the collection, so the caller's object may go away afterwards.
// Duplicates are not looked for. A null argument gives the same error code as a full collection.
uint32_t blade_loc_coll_add(BladeLocCollection *coll, const BladeLoc *loc) {
    if (coll == nullptr || loc == nullptr || coll->count >= BLADE_LOC_COLL_MAX) return PLAT_ERR_BM_COLLECTION_FULL;
    coll->locs[coll->count++] = *loc;
    return 0;
}

// Returns the first entry and leaves iter at 1, the index that blade_loc_coll_iter_next hands out
// next. The position lives in the collection itself, so two walks over the same collection cannot
// be interleaved.
const BladeLoc *blade_loc_coll_iter_start(BladeLocCollection *coll) {
    if (coll == nullptr || coll->count == 0) return nullptr;
    coll->iter = 1;
    return &coll->locs[0];
}

// Returns null once iter reaches count and keeps returning null until the walk is started anew.
// The pointer refers to the collection's own storage and is valid only as long as the collection
// is.
const BladeLoc *blade_loc_coll_iter_next(BladeLocCollection *coll) {
    if (coll == nullptr || coll->iter >= coll->count) return nullptr;
    return &coll->locs[coll->iter++];
}

} // extern "C"

namespace {

// The quick-deploy record from the quickdeploy facts; addresses are dotted texts.
void fillQuickDeploy(QuickDeployRecord &r) {
    // Reads the facts once and answers the lookups below from this copy, so the fields come from a
    // single reading of the store.
    const auto fields = sim::factFields("quickdeploy", "chassis");
    auto txt = [&](const char *f) {
        for (const auto &[k, v] : fields)
            if (k == f) return v;
        return std::string();
    };
    // A missing fact reads as an empty text, which converts to 0. Switches that were never set
    // therefore show as off.
    auto num = [&](const char *f) { return static_cast<int64_t>(std::strtoll(txt(f).c_str(), nullptr, 0)); };
    // Writes the four bytes only when the text has four numbers. Otherwise the output stays as it
    // was, which is all zero because the caller passes a cleared record.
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
    // This field has the opposite sense of the DHCP setting that feeds it: applyDeploySetting
    // stores 0 here when DHCP is switched on.
    r.staticAddressing = static_cast<uint32_t>(num("staticAddressing"));
    r.setRootPassword = static_cast<uint32_t>(num("setRootPassword"));
    dotted("startAddress", r.startAddress);
    dotted("netmask", r.netmask);
    dotted("gateway", r.gateway);
    r.ipv6Enable = static_cast<uint8_t>(num("ipv6Enable"));
    r.ipv6AutoConfig = static_cast<uint8_t>(num("ipv6AutoConfig"));
    r.ipv4Enable = static_cast<uint8_t>(num("ipv4Enable"));
    r.ipv6PrefixLength = static_cast<uint8_t>(num("ipv6PrefixLength"));
    textkit::copyBounded(r.ipv6Gateway, sizeof r.ipv6Gateway, txt("ipv6Gateway"));
    r.reservedAddrCount = static_cast<uint8_t>(num("reservedAddrCount"));
    r.minReservedAddrCount = static_cast<uint8_t>(num("minReservedAddrCount"));
    // whether the servers take the controller's DNS settings is the configuration key that -q shows
    r.useZhcDns = sim::cfgGet("DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable").value_or("0") == "1" ? 1u : 0u;
    r.dnsNameEnable = static_cast<uint32_t>(num("dnsNameEnable"));
    textkit::copyBounded(r.dnsNamePrefix, sizeof r.dnsNamePrefix, txt("dnsNamePrefix"));
}

// Fits a record to the size the caller asked for. With an 8-byte record, a size of 4 receives the
// first 4 bytes and a size of 16 receives all 8 followed by 8 zero bytes. It cannot fail; the
// result 0 lets callers return it directly. The out pointer must be non-null and hold size bytes.
uint32_t copyRecord(const void *rec, size_t recSize, void *out, uint32_t size) {
    std::memset(out, 0, size);
    std::memcpy(out, rec, std::min<size_t>(recSize, size));
    return 0;
}

} // namespace

extern "C" {

// Each kind builds its own cleared record from the location's facts and passes it through
// copyRecord, so a caller with a shorter or longer structure still gets a defined result. Faults
// are looked up per kind, which allows one record to fail while the others answer.
uint32_t bm_get_blade_info_clt(const BladeLoc *loc, uint32_t kind, void *record, uint32_t size) {
    if (loc == nullptr || record == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_info_clt." + std::to_string(kind))) return f;
    const std::string id = locId(loc);
    if (id.empty() || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    switch (kind) {
    case BM_INFO_CONTROLLER_NIC:
    case BM_INFO_NETWORK: return sim::serverNetworkRecord(id, kind, record, size);
    case BM_INFO_CONTROLLER: {
        if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        // Has to come before the version facts are read below, so that the record shows the
        // versions as they stand after settling.
        sim::settleFirmwareUpdates();
        BladeControllerInfo r{};
        BladeSlotInfo slot{};
        // A storage sled has no server controller whose versions could be shown.
        const bool storageSled =
            bm_get_blade_slot_info(loc->slot, &slot) == 0 && slot.slotStatus == SLOT_STATUS_STORAGE_SLED;
        r.readiness = storageSled                                           ? BM_CONTROLLER_NOTHING_TO_SHOW
                      : sim::factInt("server", id, "kyvraNotReady", 0) != 0 ? BM_CONTROLLER_NOT_READY
                                                                            : BM_CONTROLLER_READY;
        r.generation = static_cast<uint32_t>(sim::factInt("server", id, "kyvraGeneration", 0));
        // The firmware update service updates the controllers of the Kyvra and Kyvra6 generations.
        r.updatable = r.generation == 8 || r.generation == 11 ? 1u : 0u;
        textkit::copyBounded(r.fwVersion, sizeof r.fwVersion, sim::factOr("server", id, "bladeFwVer", ""));
        textkit::copyBounded(r.cpldVersion, sizeof r.cpldVersion, sim::factOr("server", id, "bladeCpldVer", ""));
        return copyRecord(&r, sizeof r, record, size);
    }
    // The marker and model are plain copies of facts. A present server without them still gets a
    // record, with an empty model name and a marker of 0.
    case BM_INFO_GENERAL: {
        if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        BladeGeneralInfo r{};
        textkit::copyBounded(r.modelName, sizeof r.modelName, sim::factOr("server", id, "bladeModel", ""));
        r.nicMarker = static_cast<uint32_t>(sim::factInt("server", id, "nicMarker", 0));
        return copyRecord(&r, sizeof r, record, size);
    }
    case BM_INFO_BIOS: {
        if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        BladeBiosInfo r{};
        textkit::copyBounded(r.biosVersion, sizeof r.biosVersion, sim::factOr("server", id, "bladeBIOSver", ""));
        return copyRecord(&r, sizeof r, record, size);
    }
    case BLADE_INFO_LED: {
        // An extension slot shows the LED of the server that owns it.
        std::string owner = id;
        BladeSlotInfo slot{};
        // The owner is looked up only for a whole-slot location. If slot 9 extends slot 1, the
        // presence and LED facts come from server "1", although the caller asked about 9. Without
        // this step an extension slot would be reported as not present, unless it had a present
        // mark of its own.
        if (loc->subSlot == 0 && bm_get_blade_slot_info(loc->slot, &slot) == 0 &&
            (slot.slotStatus == SLOT_STATUS_EXTENSION || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS))
            owner = std::to_string(slot.masterSlot);
        if (sim::factInt("server", owner, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        BladeLedRecord r{};
        // The LED fact is reduced to two codes: zero or a missing fact gives 0x10, and other
        // values give 0x20.
        r.ledValue = sim::factInt("server", owner, "bladeLEDState", 0) != 0 ? 0x20u : 0x10u;
        return copyRecord(&r, sizeof r, record, size);
    }
    case BLADE_INFO_ONBOARD_NIC: {
        if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        // Tells a server without an onboard card apart from an empty location: the first gives
        // kNotFound, the second PLAT_ERR_SERVER_NOT_PRESENT from the line before.
        if (!sim::fact("server", id, "lomModelName")) return sim::kNotFound;
        BladeOnboardNicRecord r{};
        textkit::copyBounded(r.modelName, sizeof r.modelName, sim::factOr("server", id, "lomModelName", ""));
        r.fabricType = static_cast<uint32_t>(sim::factInt("server", id, "lomFabricType", 0));
        return copyRecord(&r, sizeof r, record, size);
    }
    // There is no presence test here or in the power command case; the caller gets whatever
    // serverPowerCode or serverPowerCommand reports for the location.
    case BLADE_INFO_POWER_STATE: {
        BladePowerStateRecord r{};
        r.powerState = static_cast<uint16_t>(sim::serverPowerCode(id));
        return copyRecord(&r, sizeof r, record, size);
    }
    case BLADE_INFO_POWER_COMMAND: {
        BladePowerCommandRecord r{};
        r.commandStatus = sim::serverPowerCommand(id);
        return copyRecord(&r, sizeof r, record, size);
    }
    case BM_INFO_STORAGE_SLED: {
        // The service tag doubles as the mark that the sled exists, so a record is given only
        // where that fact is stored. The other fields may be missing and then read as 0 or empty.
        if (!sim::fact("storagesled", id, "serviceTag")) return PLAT_ERR_SERVER_NOT_PRESENT;
        StorageSledInfo r{};
        r.operatingMode = static_cast<uint32_t>(sim::factInt("storagesled", id, "mode", 0));
        textkit::copyBounded(r.serviceTag, sizeof r.serviceTag, sim::factOr("storagesled", id, "serviceTag", ""));
        textkit::copyBounded(r.assetTag, sizeof r.assetTag, sim::factOr("storagesled", id, "assetTag", ""));
        return copyRecord(&r, sizeof r, record, size);
    }
    case BM_INFO_DAUGHTER_CARDS: {
        // Two card records, card 1 first: present word, then the model name from the server's dc<K>Model fact.
        char r[BM_DAUGHTER_CARDS_SIZE] = {};
        for (uint32_t k = 0; k < 2; ++k) {
            const std::string model = sim::factOr("server", id, k == 0 ? "dc1Model" : "dc2Model", "");
            // A missing card leaves its record zeroed, present word included, and does not move
            // the other one up: with only card 2 fitted, the first record is zero and the second
            // is filled.
            if (model.empty()) continue;
            char *card = r + k * BM_DAUGHTER_CARD_RECORD_SIZE;
            const uint32_t present = 1;
            // The present word is copied bytewise because the buffer is a plain char array with no
            // alignment guarantee for a 32-bit value.
            std::memcpy(card, &present, sizeof present);
            textkit::copyBounded(card + BM_DAUGHTER_CARD_MODEL_OFFSET, 31, model);
        }
        return copyRecord(r, sizeof r, record, size);
    }
    default: return sim::kNotFound;
    }
}

// Holds the kinds that are asked by slot number instead of location. A fault can be set for the
// whole function or for one kind; the general one is looked up first.
uint32_t bm_get_blade_info(uint32_t slot, uint32_t kind, void *record, uint32_t size) {
    if (record == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("bm_get_blade_info")) return f;
    if (uint32_t f = sim::fault("bm_get_blade_info." + std::to_string(kind))) return f;
    if (kind == BM_INFO_STORAGE_ARRAY) {
        const uint32_t rc = sim::storageArrayInfo(slot, record, size);
        // The array record comes from two sources: storageArrayInfo fills the blade's part, and
        // the configuration part is added from the array facts. The second step runs only after
        // the first succeeded, since only then is the record known to be filled.
        if (rc == 0) sim::storageArrayConfigInfo(slot, static_cast<BmStorageArrayInfo *>(record)->config);
        return rc;
    }
    // Slot 0 stands for the chassis here, because the quick-deploy settings belong to no single
    // server. With another slot number this kind falls through to kNotFound.
    if (slot == 0 && kind == BM_INFO_QUICK_DEPLOY) {
        QuickDeployRecord r{};
        fillQuickDeploy(r);
        return copyRecord(&r, sizeof r, record, size);
    }
    // The size is checked up front because the loop below writes at fixed offsets and does not go
    // through copyRecord. A buffer that is too small gives kNotFound, as an unknown slot does.
    if (kind == BM_INFO_FABRICS && slot >= 1 && slot <= _gPlatInfo()->numServerSlots && size >= BM_FABRICS_SIZE) {
        // Fabric records: the type code of fabric A, B and C from the server's fabricAType.. facts (an extension
        // slot carries the cards of the server that occupies it); an empty slot has cleared records.
        std::memset(record, 0, size);
        std::string id = std::to_string(slot);
        const int64_t status = sim::factInt("slot", id, "status", 0);
        if (status == SLOT_STATUS_EMPTY) return 0;
        // The id is switched to the master's, so the fact reads below see the server that owns the
        // cards. An extension without a masterSlot fact keeps its own id.
        if (status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS)
            id = sim::factOr("slot", id, "masterSlot", id);
        const char *fields[] = {"fabricAType", "fabricBType", "fabricCType"};
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t code = static_cast<uint32_t>(sim::factInt("server", id, fields[i], 0));
            // Only the type code of each record is written; its other bytes keep the zeros from
            // the clearing above. Fabric A is record 0, B is record 1 and C is record 2.
            std::memcpy(static_cast<char *>(record) + i * BM_FABRIC_RECORD_SIZE + BM_FABRIC_TYPE_OFFSET, &code,
                        sizeof code);
        }
        return 0;
    }
    return sim::kNotFound;
}

} // extern "C"

// ------------------------------------------------------------------ server and quick-deploy settings
namespace {

// The common path for changing one fact of a server. The checks run in a fixed order of fault,
// privilege, presence and lockdown, so a session without the right learns nothing about whether
// the server is there. Callers check the value beforehand; it is stored here as given.
uint32_t serverWrite(const char *op, uint32_t sid, const BladeLoc *loc, const char *field, const std::string &value,
                     const char *event) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    const std::string id = sim::locText(loc);
    if (id.empty() || sim::factInt("server", id, "present", 0) != 1) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (sim::factInt("server", id, "lockdown", 0) != 0) return PLAT_ERR_LOCKDOWN;
    sim::Tx tx;
    // The watch has to exist before setFact, since it is what tells a real change from a repeated
    // value.
    const sim::ChangeWatch watch;
    if (!sim::setFact("server", id, field, value)) return sim::kStoreFailure;
    // a value written again unchanged is no change: nothing is journalled
    if (event != nullptr && watch.changed()) sim::journal("event", event, id);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// One quick-deploy setting of the list into the facts (or the configuration key) the record is built from.
bool applyDeploySetting(const std::string &name, const std::string &value) {
    auto fact = [&](const char *field, const std::string &v) {
        return sim::setFact("quickdeploy", "chassis", field, v);
    };
    // Accepts exactly "0" or "1" and stores nothing otherwise, so texts such as "true" or "01"
    // make the setting fail.
    auto flag = [&](const char *field) { return (value == "0" || value == "1") && fact(field, value); };
    if (name == "KyvraBaseIPLcdAllow") return flag("networkCfgOnInsert");
    // This switch lives in a configuration key and not in the quickdeploy facts, so
    // fillQuickDeploy does not report it.
    if (name == "KyvraBaseSrvProfDeplAllow")
        return (value == "0" || value == "1") && sim::cfgSet("DEPLOY_BLADE_PROFILE_enable", value);
    if (name == "KyvraBaseRootPassword") return flag("setRootPassword");
    if (name == "KyvraBaseIPLanEnable") return flag("lanEnable");
    if (name == "KyvraBaseIPv4Enable") return flag("ipv4Enable");
    if (name == "KyvraBaseIPIpmiOverLanEnable") return flag("ipmiEnable");
    if (name == "KyvraBaseIPDhcpEnable")
        return (value == "0" || value == "1") && fact("staticAddressing", value == "1" ? "0" : "1");
    if (name == "KyvraBaseIPNumRsvdAddresses") return fact("reservedAddrCount", value);
    // The address, netmask and gateway are each checked with a validator kind of their own before
    // they are stored, because fillQuickDeploy later turns these texts into bytes without checking
    // them again.
    if (name == "KyvraBaseIPAddress")
        return validate_ip(VALIDATE_IPV4_ADDRESS, value.c_str()) == 0 && fact("startAddress", value);
    if (name == "KyvraBaseIPMask")
        return validate_ip(VALIDATE_IPV4_NETMASK, value.c_str()) == 0 && fact("netmask", value);
    if (name == "KyvraBaseIPGateway")
        return validate_ip(VALIDATE_IPV4_GATEWAY, value.c_str()) == 0 && fact("gateway", value);
    if (name == "KyvraBaseIPv6Enable") return flag("ipv6Enable");
    if (name == "KyvraBaseAutoConfigEnable") return flag("ipv6AutoConfig");
    if (name == "KyvraBaseIPv6PrefixLength") return fact("ipv6PrefixLength", value);
    if (name == "KyvraBaseIPv6Gateway") return fact("ipv6Gateway", value);
    // Goes to the same configuration key that fillQuickDeploy reads for useZhcDns. The two names
    // must stay equal, or a change made here would not show in the record.
    if (name == "KyvraBaseUseZHCDNS")
        return (value == "0" || value == "1") && sim::cfgSet("DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable", value);
    if (name == "KyvraBaseEnableDNSName") return flag("dnsNameEnable");
    // At most 63 characters are taken. An empty prefix is allowed and clears the old one.
    if (name == "KyvraBaseDNSName") return value.size() < 64 && fact("dnsNamePrefix", value);
    // An unknown name counts as a failure, which makes BladeSetQuickDeployInfo refuse the list as
    // a whole.
    return false;
}

} // namespace

extern "C" {

// Sends each action to the function that carries it out, and those functions do their own checks
// of rights and data. The order matters: the power actions come before the test for a null value
// because they need no data, and what is left after them can only be the slot name.
uint32_t bm_blade_actions_clt(const BladeLoc *loc, uint32_t action, uint32_t sid, const char *value, uint32_t length) {
    if (action == BM_ACTION_WRITE_SEL_FILE) return sim::serverLogToFile(loc, sid, value, length);
    if (action == BM_ACTION_REMOTE_IMAGE) return sim::remoteImageAction(loc, sid, value, length);
    if (action == BM_ACTION_CONTROLLER_NIC || action == BM_ACTION_PROTOCOLS)
        return sim::serverNetworkAction(loc, action, sid, value, length);
    if (action == BM_ACTION_POWER_ON || action == BM_ACTION_POWER_DOWN_FORCED ||
        action == BM_ACTION_POWER_DOWN_GRACEFUL) {
        const char *text = loc ? mms_blade_clt_to_str(loc) : nullptr;
        if (text == nullptr) return PLAT_ERR_INVALID_VALUE;
        const char *word = action == BM_ACTION_POWER_ON            ? "powerup"
                           : action == BM_ACTION_POWER_DOWN_FORCED ? "powerdown"
                                                                   : "graceshutdown";
        // The power service takes a settings text, so the location and action are put into that
        // form: power-on for location 3a becomes "bladeNum=3a,powerAction=powerup". Rights are
        // left to serverPowerAction, which receives the session.
        return sim::serverPowerAction(sid, (std::string("bladeNum=") + text + ",powerAction=" + word).c_str());
    }
    if (value == nullptr || action != BM_ACTION_SLOT_NAME) return PLAT_ERR_INVALID_VALUE;
    const std::string name(value, std::min<size_t>(length, std::strlen(value)));
    // A name that is too long is refused and not cut: 24 characters pass, 25 do not.
    if (name.size() > 24) return PLAT_ERR_INVALID_VALUE;
    return serverWrite("bm_blade_actions_clt", sid, loc, "bladeSlotName", name, "server slot name set");
}

uint32_t mms_blade_priority_set(uint32_t slot, int priority, uint32_t sid) {
    // Priorities run from 1 to 9, both included. The range is tested before the location is built,
    // so a bad priority is reported even for an empty slot.
    if (priority < 1 || priority > 9) return PLAT_ERR_INVALID_VALUE;
    const BladeLoc loc{static_cast<uint8_t>(slot), 0};
    return serverWrite("mms_blade_priority_set", sid, &loc, "bladePriority", std::to_string(priority),
                       "server power priority set");
}

// The length is tested first: 1 to 20 characters. Everything else about the request, such as
// rights, presence and lockdown, is left to serverWrite.
uint32_t BladeSetPasswordClt(uint32_t sid, const BladeLoc *loc, const char *password) {
    if (password == nullptr || *password == '\0' || std::strlen(password) > 20) return PLAT_ERR_INVALID_VALUE;
    // The server's controller keeps its root password as a salted hash only, beside the mark that it was set.
    sim::Tx tx;
    // Setting the mark also serves as the gate for the hash: storeSecretFact is reached only when
    // serverWrite has passed its checks. The null event keeps the mark out of the journal, since
    // writing "1" a second time would count as no change although the password is new.
    if (uint32_t s = serverWrite("BladeSetPasswordClt", sid, loc, "rootPasswordSet", "1", nullptr); s != 0) return s;
    if (!sim::storeSecretFact("server", sim::locText(loc), "rootPassword", password)) return sim::kStoreFailure;
    // a password set is always a change (its hash has a salt of its own)
    sim::journal("event", "server root password set", sim::locText(loc));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// The password comes apart from the list, so the list can be journalled as it stands. A null list
// is refused, while a null or empty password only means that no password is being set.
uint32_t BladeSetQuickDeployInfo(uint32_t sid, const char *list, const char *password) {
    if (uint32_t f = sim::fault("BladeSetQuickDeployInfo")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_SERVER_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (list == nullptr || !sim::splitList(list, items)) return PLAT_ERR_INVALID_VALUE;
    sim::Tx tx;
    const sim::ChangeWatch watch;
    // Settings are applied one at a time as they are met. The first that fails ends the call
    // before commit is reached.
    for (const auto &[name, value] : items)
        if (!applyDeploySetting(name, value)) return PLAT_ERR_INVALID_VALUE;
    // Taken before the password mark is written, so that a call which only sets a password does
    // not also journal a settings change.
    const bool changed = watch.changed();
    if (password != nullptr && *password != '\0') {
        // the root password for inserted servers is never kept in the clear; only that it is set
        if (!sim::setFact("quickdeploy", "chassis", "rootPasswordSet", "1")) return sim::kStoreFailure;
        sim::journal("event", "quick deploy root password set", "");
    }
    if (changed) sim::journal("event", "quick deploy settings", list);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"

namespace sim {

// Changes several settings of one server from a list such as "bladeNum=3,bladeName=web1". Each
// item is first offered to serverNetworkItem; what it does not know is handled here as a switch,
// the slot name or another existing fact.
uint32_t serverInfoSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("SERVER.BladeInfo.set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    // The server must be named by the first item and at least one setting must follow; bladeNum
    // alone is refused.
    if (!splitList(list, items) || items.size() < 2 || items[0].first != "bladeNum") return PLAT_ERR_INVALID_VALUE;
    const std::string id = items[0].second;
    if (factInt("server", id, "present", 0) != 1) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (factInt("server", id, "lockdown", 0) != 0) return PLAT_ERR_LOCKDOWN;
    static constexpr std::string_view kSwitches[] = {"bladeNicEnable",
                                                     "bladeIPMIEnable",
                                                     "bladeRegDNS",
                                                     "bladeBootOnce",
                                                     "bladeEnableDNSName",
                                                     "bladeIPv4Enable",
                                                     "bladeIPv6Enable",
                                                     "bladeServerTelnetEnabled",
                                                     "bladeSSHEnabled",
                                                     "bladeWebServerEnabled",
                                                     "bladeRemotehostsChassisLogEnable"};
    Tx tx;
    const ChangeWatch watch;
    for (size_t i = 1; i < items.size(); ++i) {
        const auto &[key, value] = items[i];
        bool applied = false;
        // Network keys are checked and stored by this call, so the loop goes on when applied is
        // set. An error has to be looked at first, because applied is also true when a known key
        // had a bad value.
        if (uint32_t r = serverNetworkItem(id, key, value, applied); r != 0) return r;
        if (applied) continue;
        // Only switches that serverNetworkItem does not know get this far, for instance
        // bladeSSHEnabled. The network switches in the table were already checked there.
        for (std::string_view s : kSwitches)
            if (s == key && value != "0" && value != "1") return PLAT_ERR_INVALID_VALUE;
        if (key == "bladeEnableDNSName") {
            // the switch lets the server's controller use the DNS name that follows; it keeps no state here
            journal("event", "server dns name enable", id + " " + value);
            continue;
        }
        if (key == "bladeName") {
            // the slot name: the bladeSlotName fact, unique among the slots
            for (const std::string &other : factIds("server"))
                if (other != id && factOr("server", other, "bladeSlotName", "") == value)
                    return PLAT_ERR_BM_SLOT_NAME_IN_USE;
            if (!setFact("server", id, "bladeSlotName", value)) return kStoreFailure;
            continue;
        }
        // Only a fact the server already has may be changed. A misspelt key is therefore refused
        // and does not create a new fact.
        if (!fact("server", id, key)) return PLAT_ERR_INVALID_VALUE;
        if (!setFact("server", id, key, value)) return kStoreFailure;
    }
    if (watch.changed()) journal("propchange", "SERVER.BladeInfo", list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim
extern "C" {

// The generation of a present server's controller, from its kyvraGeneration fact.
int BladeGetGeneration_ModuleName(const char *name) {
    if (name == nullptr) return 0;
    // A module name is cut at its first dash and the rest is read as the location, so "Server-3a"
    // gives 3a. A name without a dash is read as a location from its start. The answer 0 covers
    // bad names, empty slots and unknown generations alike.
    const char *dash = std::strchr(name, '-');
    const BladeLoc *loc = mms_blade_str_to_clt(dash ? dash + 1 : name);
    if (loc == nullptr || loc->slot > _gPlatInfo()->numServerSlots) return 0;
    const std::string id = locId(loc);
    if (sim::factInt("server", id, "present", 0) == 0) return 0;
    return static_cast<int>(sim::factInt("server", id, "kyvraGeneration", 0));
}

// Two locations match when slot and sub-slot are both equal: 3 and 3a do not match. A null never
// matches, not even another null.
int is_clt_match(const BladeLoc *a, const BladeLoc *b) {
    return a != nullptr && b != nullptr && a->slot == b->slot && a->subSlot == b->subSlot ? 1 : 0;
}

} // extern "C"

// ------------------------------------------------------------------ management network of the servers
// A server controller's network settings are its server facts, named after the keys of the SERVER lists that
// show them; the static IPv6 address is the server's first address, bladeIPv6Address1 "<address>/<prefix>".
namespace {

bool isSwitchValue(const std::string &v) { return v == "0" || v == "1"; }

// inet_pton takes only the full form of four decimal numbers, so shortened addresses and host
// names are refused.
bool ipv4Valid(const std::string &v) {
    in_addr a{};
    return inet_pton(AF_INET, v.c_str(), &a) == 1;
}

// Takes an address alone. A text with a prefix length behind a slash fails, as inet_pton does not
// parse one.
bool ipv6Valid(const std::string &v) {
    in6_addr a{};
    return inet_pton(AF_INET6, v.c_str(), &a) == 1;
}

// A location text that does not parse counts as not capable, so IPv6 settings are then refused or
// skipped and never stored.
bool ipv6Capable(const std::string &id) {
    const BladeLoc *loc = mms_blade_str_to_clt(id.c_str());
    return loc != nullptr && MMSIsIPv6CapableClt(loc) != 0;
}

// The static IPv6 address of a server and its prefix length, from its first address.
std::pair<std::string, std::string> staticIPv6(const std::string &id) {
    const std::string first = sim::factOr("server", id, "bladeIPv6Address1", "");
    const size_t slash = first.find('/');
    // An address stored without a slash has no prefix length, and the second part is empty. A fact
    // of "<address>/64" splits into the address and "64", and a missing fact gives two empty
    // parts.
    if (slash == std::string::npos) return {first, ""};
    return {first.substr(0, slash), first.substr(slash + 1)};
}

// Joins what staticIPv6 splits. The two have to agree on the form, because changing the address or
// the prefix reads the fact, replaces one half and writes it back.
bool setStaticIPv6(const std::string &id, const std::string &address, const std::string &prefix) {
    if (!sim::setFact("server", id, "bladeIPv6Address1", prefix.empty() ? address : address + "/" + prefix))
        return false;
    // The count is raised to 1 when it was 0 but is not lowered: a server with three addresses
    // still has three after its first one is replaced.
    if (sim::factInt("server", id, "bladeIPv6Addresscount", 0) >= 1) return true;
    return sim::setFact("server", id, "bladeIPv6Addresscount", "1");
}

// Decides which of the two push calls owns a key, and which keys need an IPv6-capable controller.
// A new IPv6 key must be added here as well as in serverNetworkItem; otherwise the IPv4 call would
// apply it and the capability test would miss it.
bool isIPv6Key(std::string_view key) {
    return key == "bladeIPv6Enable" || key == "bladeAutoConfigEnable" || key == "bladeIPv6Address1-" ||
           key == "bladeIPv6PrefixLength1-" || key == "bladeIPv6Gateway" || key == "bladeIPv6DNSDHCPEnable" ||
           key == "bladeIPv6DNSServer1" || key == "bladeIPv6DNSServer2";
}

// The settings lists of the quick-deploy push: each of the two calls applies its own keys.
uint32_t applyServerSettings(const char *op, uint32_t sid, const char *list, bool ipv6Part) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_SERVER_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (list == nullptr || !sim::splitList(list, items) || items.empty() || items[0].first != "bladeNum")
        return PLAT_ERR_INVALID_VALUE;
    const std::string id = items[0].second;
    if (sim::factInt("server", id, "present", 0) != 1) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (sim::factInt("server", id, "lockdown", 0) != 0) return PLAT_ERR_LOCKDOWN;
    // A controller without IPv6 has no IPv6 settings to take.
    if (ipv6Part && !ipv6Capable(id)) return 0;
    sim::Tx tx;
    const sim::ChangeWatch watch;
    for (size_t i = 1; i < items.size(); ++i) {
        const auto &[key, value] = items[i];
        // Both calls may be given the same full list: each passes over the keys of the other. An
        // unknown key counts as not IPv6, so it is the IPv4 call that refuses it.
        if (isIPv6Key(key) != ipv6Part) continue;
        // The value is checked but not stored, and continuing here is needed because
        // serverNetworkItem does not know this key and the item would be refused below.
        if (key == "bladeEnableDNSName") {
            if (!isSwitchValue(value)) return PLAT_ERR_INVALID_VALUE;
            continue;
        }
        bool applied = false;
        if (uint32_t r = sim::serverNetworkItem(id, key, value, applied); r != 0) return r;
        if (!applied) return PLAT_ERR_INVALID_VALUE;
    }
    if (watch.changed()) sim::journal("propchange", op, list);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

namespace sim {

// Checks and stores one network setting. It opens no transaction and tests no rights, so the
// caller must have done both. The result tells whether the item was good and applied tells whether
// the key was known: an unknown key gives 0 with applied false, and the caller decides what that
// means.
uint32_t serverNetworkItem(const std::string &id, const std::string &key, const std::string &value, bool &applied) {
    applied = true;
    // The validity is worked out by the caller of the lambda, so each key below stays a single
    // line. The text is stored unchanged once it is valid.
    auto store = [&](const char *field, bool valid) -> uint32_t {
        if (!valid) return PLAT_ERR_INVALID_VALUE;
        return setFact("server", id, field, value) ? 0 : kStoreFailure;
    };
    // Runs before the single keys are looked at, so no IPv6 setting reaches the facts of a
    // controller that cannot use it.
    if (isIPv6Key(key) && !ipv6Capable(id)) return PLAT_ERR_OPERATION_UNSUPPORTED;
    if (key == "bladeIpAddress") return store("bladeIpAddress", validate_ip(VALIDATE_IPV4_ADDRESS, value.c_str()) == 0);
    if (key == "bladeSubnetMask")
        return store("bladeSubnetMask", validate_ip(VALIDATE_IPV4_NETMASK, value.c_str()) == 0);
    if (key == "bladeGateway") return store("bladeGateway", validate_ip(VALIDATE_IPV4_GATEWAY, value.c_str()) == 0);
    for (const char *field :
         {"bladeDhcpEnabled", "bladeIPv4Enable", "bladeNicEnable", "bladeIPMIEnable", "bladeBootOnce",
          "bladeIPv6Enable", "bladeAutoConfigEnable", "bladeDNSDHCPEnable", "bladeIPv6DNSDHCPEnable"})
        if (key == field) return store(field, isSwitchValue(value));
    if (key == "bladeFirstBootDevice") {
        unsigned code = 0;
        // The parsed number only proves that the text is a decimal from 0 to 255; the stored fact
        // remains the text.
        return store("bladeFirstBootDevice", textkit::parseDecimal<unsigned>(value, 0, 255, code));
    }
    if (key == "bladeIPv6Gateway")
        return store("bladeIPv6Gateway", validate_ipv6_prop(VALIDATE_IPV6_GATEWAY, value.c_str()) == 0);
    if (key == "bladeDNSServer1" || key == "bladeDNSServer2") return store(key.c_str(), ipv4Valid(value));
    if (key == "bladeIPv6DNSServer1" || key == "bladeIPv6DNSServer2") return store(key.c_str(), ipv6Valid(value));
    if (key == "bladeDNSName")
        return store("bladeDNSName", !value.empty() && value.size() <= 63 && !textkit::hasControl(value));
    if (key == "bladeIPv6Address1-") {
        if (validate_ipv6_prop(VALIDATE_IPV6_ADDRESS, value.c_str()) != 0) return PLAT_ERR_INVALID_VALUE;
        // A new address keeps the prefix length of the old one: with "<old>/64" stored, the fact
        // becomes "<new>/64". Without an old prefix the address is stored alone until a prefix
        // item follows.
        return setStaticIPv6(id, value, staticIPv6(id).second) ? 0 : kStoreFailure;
    }
    if (key == "bladeIPv6PrefixLength1-") {
        if (validate_ipv6_prop(VALIDATE_IPV6_PREFIX, value.c_str()) != 0) return PLAT_ERR_INVALID_VALUE;
        // the prefix of the static address; without one there is nothing it belongs to
        const auto [address, prefix] = staticIPv6(id);
        // Succeeds without storing anything, and applied stays true, so the order in a list
        // matters. For a server without a static address, an address item followed by a prefix
        // item stores both, while the reverse order drops the prefix.
        if (address.empty()) return 0;
        return setStaticIPv6(id, address, value) ? 0 : kStoreFailure;
    }
    applied = false;
    return 0;
}

// Fills the record for one of two kinds; bm_get_blade_info_clt calls it only with those, so
// whatever is not the NIC kind is treated as the network record.
uint32_t serverNetworkRecord(const std::string &id, uint32_t kind, void *record, uint32_t size) {
    if (factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (kind == BM_INFO_CONTROLLER_NIC) {
        BladeControllerNicRecord r{};
        // A server without this fact counts as having its NIC on, unlike the IPv6 switches below,
        // which count as off when missing.
        r.nicEnable = static_cast<uint32_t>(factInt("server", id, "bladeNicEnable", 1));
        return copyRecord(&r, sizeof r, record, size);
    }
    BladeNetworkRecord r{};
    if (factInt("server", id, "bladeIPv6Enable", 0) == 1) r.protocolBits |= BM_NETWORK_IPV6_ENABLE;
    if (factInt("server", id, "bladeAutoConfigEnable", 0) == 1) r.protocolBits |= BM_NETWORK_IPV6_AUTOCONFIG;
    if (factInt("server", id, "bladeIPv6DNSDHCPEnable", 0) == 1) r.protocolBits |= BM_NETWORK_IPV6_DNS_FROM_DHCP;
    const auto [address, prefix] = staticIPv6(id);
    textkit::copyBounded(r.ipv6Address, sizeof r.ipv6Address, address);
    unsigned length = 0;
    // The length stays 0 when the stored address has no usable prefix, since the record is cleared
    // at the start.
    if (textkit::parseDecimal<unsigned>(prefix, 0, 128, length)) r.ipv6PrefixLength = static_cast<uint8_t>(length);
    textkit::copyBounded(r.ipv6Gateway, sizeof r.ipv6Gateway, factOr("server", id, "bladeIPv6Gateway", ""));
    return copyRecord(&r, sizeof r, record, size);
}

// Takes a binary record whose length must match exactly. It is copied into a local structure
// before use, because the char pointer does not promise the alignment that the fields need.
uint32_t serverNetworkAction(const BladeLoc *loc, uint32_t action, uint32_t sid, const char *value, uint32_t length) {
    if (action == BM_ACTION_CONTROLLER_NIC) {
        BladeControllerNicRecord r{};
        if (value == nullptr || length != sizeof r) return PLAT_ERR_INVALID_VALUE;
        std::memcpy(&r, value, sizeof r);
        if (r.nicEnable > 1) return PLAT_ERR_INVALID_VALUE;
        return serverWrite("bm_blade_actions_clt", sid, loc, "bladeNicEnable", std::to_string(r.nicEnable),
                           "server controller nic set");
    }
    BladeProtocolRecord r{};
    if (value == nullptr || length != sizeof r) return PLAT_ERR_INVALID_VALUE;
    std::memcpy(&r, value, sizeof r);
    const std::string id = locText(loc);
    // The capability is tested only for a present server, so that an absent one falls through to
    // serverWrite and gets PLAT_ERR_SERVER_NOT_PRESENT and not the misleading answer that the
    // operation is unsupported.
    if (!id.empty() && factInt("server", id, "present", 0) == 1 && !ipv6Capable(id))
        return PLAT_ERR_OPERATION_UNSUPPORTED;
    if (r.ipv4Enable > 1 || r.ipv6Enable > 1 || r.ipv6Autoconfig > 1 || r.ipv6DnsFromDhcp > 1)
        return PLAT_ERR_INVALID_VALUE;
    Tx tx;
    // The IPv4 switch goes through serverWrite because that call checks the right, the presence
    // and the lockdown. The plain setFact calls below check none of these, so they must stay
    // behind it.
    if (uint32_t s = serverWrite("bm_blade_actions_clt", sid, loc, "bladeIPv4Enable", std::to_string(r.ipv4Enable),
                                 "server controller protocols set");
        s != 0)
        return s;
    // The fields are fixed arrays that may be filled to the last byte without a terminator, so the
    // length is bounded by the array.
    const std::string address(r.ipv6Address, strnlen(r.ipv6Address, sizeof r.ipv6Address));
    const std::string gateway(r.ipv6Gateway, strnlen(r.ipv6Gateway, sizeof r.ipv6Gateway));
    bool ok = setFact("server", id, "bladeIPv6Enable", std::to_string(r.ipv6Enable)) &&
              setFact("server", id, "bladeAutoConfigEnable", std::to_string(r.ipv6Autoconfig)) &&
              setFact("server", id, "bladeIPv6DNSDHCPEnable", std::to_string(r.ipv6DnsFromDhcp));
    // An empty gateway or address means that it is left alone, not that it is erased. The prefix
    // length travels with the address, so a record with an empty address and a new prefix does not
    // change the stored prefix.
    if (ok && !gateway.empty()) ok = setFact("server", id, "bladeIPv6Gateway", gateway);
    if (ok && !address.empty()) ok = setStaticIPv6(id, address, std::to_string(r.ipv6PrefixLength));
    if (!ok) return kStoreFailure;
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim

extern "C" {

// Applies the non-IPv6 keys of a push list; BladeSetIPv6Info takes the others from the same form
// of list.
uint32_t BladeSetInfo(uint32_t sid, const char *list) { return applyServerSettings("BladeSetInfo", sid, list, false); }

uint32_t BladeSetIPv6Info(uint32_t sid, const char *list) {
    return applyServerSettings("BladeSetIPv6Info", sid, list, true);
}

// Turns a slot number counted from 1 into an index counted from 0: slot 5 gives 4. Slot 0 also
// gives 0 so that the unsigned subtraction cannot wrap, which means the result alone does not tell
// slot 0 from slot 1.
uint32_t blade2slot(uint32_t slot) { return slot > 0 ? slot - 1 : 0; }

} // extern "C"
