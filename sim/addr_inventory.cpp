// Address inventory: per-location address records from the addrinv facts.
#include "addr_inventory.h"

#include <string>

#include "cfg_sets.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "store.h"

namespace {

uint32_t inventory(const char *op, const std::string &id, char *buf, uint32_t size) {
    if (buf == nullptr || size == 0) return sim::kNotFound;
    buf[0] = '\0';
    if (uint32_t f = sim::fault(op)) return f;
    if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    return sim::copyOut(sim::addressInventoryList(id), buf, size);
}

} // namespace

extern "C" {

uint32_t PWWNGetInfoByClt(uint32_t, const BladeLoc *loc, char *buf, uint32_t size) {
    const char *t = loc ? mms_blade_clt_to_str(loc) : nullptr;
    if (t == nullptr) return sim::kNotFound;
    return inventory("PWWNGetInfoByClt", t, buf, size);
}

uint32_t PWWNGetInfoByIndex(uint32_t, uint32_t slot, char *buf, uint32_t size) {
    return inventory("PWWNGetInfoByIndex", std::to_string(slot), buf, size);
}

} // extern "C"
