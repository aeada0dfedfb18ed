// Peripheral service: the storage sleds' tags and operating mode, kept in the storagesled facts of the slot
// (the blade manager's storage sled record is built from the same facts).
#include "periph_svc.h"

#include <cstring>
#include <string>

#include "store.h"
#include "text_kit.h"

namespace {

uint32_t setField(const char *op, const BladeLoc *loc, const char *field, const std::string &value, size_t max) {
    if (uint32_t f = sim::fault(op)) return f;
    if (loc == nullptr || loc->slot == 0) return PLAT_ERR_PERIPH_INVALID_VALUE;
    const std::string id = std::to_string(loc->slot);
    if (sim::factInt("slot", id, "status", 0) != 8 || !sim::fact("storagesled", id, "serviceTag"))
        return PLAT_ERR_PERIPH_NOT_FOUND;
    if (value.size() > max) return PLAT_ERR_PERIPH_INVALID_VALUE;
    sim::Tx tx;
    if (!sim::setFact("storagesled", id, field, value)) return sim::kStoreFailure;
    sim::journal("event", std::string("storage sled ") + field, id + " " + value);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

uint32_t PeriphSetServiceTag(const BladeLoc *loc, const char *tag) {
    if (tag == nullptr || *tag == '\0') return PLAT_ERR_PERIPH_INVALID_VALUE;
    return setField("PeriphSetServiceTag", loc, "serviceTag", tag, 7);
}

uint32_t PeriphSetAssetTag(const BladeLoc *loc, const char *tag) {
    return setField("PeriphSetAssetTag", loc, "assetTag", tag ? tag : "", 64);
}

uint32_t PeriphSetOpMode(const BladeLoc *loc, uint32_t mode) {
    if (mode > 2) return PLAT_ERR_PERIPH_INVALID_VALUE;
    return setField("PeriphSetOpMode", loc, "mode", std::to_string(mode), 1);
}

// The part number a power supply's FRU holds: the psu fact's psuPartNumber (cut to 11 characters).
uint32_t psu_fru_part_num_get(uint32_t n, char *part) {
    if (part == nullptr) return PLAT_ERR_PERIPH_INVALID_VALUE;
    part[0] = '\0';
    if (uint32_t f = sim::fault("psu_fru_part_num_get")) return f;
    textkit::copyBounded(part, 12, sim::factOr("psu", std::to_string(n), "psuPartNumber", ""));
    return 0;
}

} // extern "C"
