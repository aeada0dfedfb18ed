// I/O module service: module records, status, presence and per-module lists, from the I/O module facts.
#include "iom_svc.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plat_info.h"
#include "store.h"

namespace {

bool validModule(uint32_t n) { return n >= 1 && n <= _gPlatInfo()->numIoms; }

std::string field(uint32_t n, const char *name, const char *def = "") {
    return sim::factOr("iom", std::to_string(n), name, def);
}

} // namespace

extern "C" {

uint32_t iom_get_info(uint32_t n, IomInfoRecord *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_info")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(record, 0, sizeof *record);
    const std::string id = std::to_string(n);
    record->present = field(n, "iomPresent", "0") == "1" ? 1u : 0u;
    std::snprintf(record->slotLabel, sizeof record->slotLabel, "%s", field(n, "iomSlot").c_str());
    record->stackingRevision = static_cast<uint8_t>(sim::factInt("iom", id, "iomCmdRevision", 0));
    record->stackRole = static_cast<uint32_t>(sim::factInt("iom", id, "iomStackRole", 2));
    record->unit = static_cast<uint8_t>(sim::factInt("iom", id, "iomUnit", 0));
    std::snprintf(record->stackId, sizeof record->stackId, "%s", field(n, "iomStackID").c_str());
    return 0;
}

uint32_t iom_get_status(uint32_t n, IomStatusRecord *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_status")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(record, 0, sizeof *record);
    record->slaveStatus = static_cast<uint32_t>(sim::factInt("iom", std::to_string(n), "iomSlaveStatus", 0));
    return 0;
}

uint32_t iom_get_bypass_mode(uint32_t n, int *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_bypass_mode")) return f;
    if (!validModule(n)) return sim::kNotFound;
    *mode = static_cast<int>(sim::factInt("iom", std::to_string(n), "iomBypassModeIsEnabled", 0));
    return 0;
}

uint32_t IOMPresence(uint32_t, const char *module, uint8_t *present) {
    if (module == nullptr || present == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("IOMPresence")) return f;
    if (strncasecmp(module, "switch-", 7) != 0) return sim::kNotFound;
    char *end = nullptr;
    const unsigned long n = std::strtoul(module + 7, &end, 10);
    if (end == module + 7 || *end != '\0' || !validModule(static_cast<uint32_t>(n))) return sim::kNotFound;
    *present = field(static_cast<uint32_t>(n), "iomPresent", "0") == "1" ? 1 : 0;
    return 0;
}

uint32_t IOMGetInfoByIndex(char *list, uint32_t size, uint32_t n) {
    if (list == nullptr || size == 0) return sim::kNotFound;
    list[0] = '\0';
    if (uint32_t f = sim::fault("IOMGetInfoByIndex")) return f;
    if (!validModule(n)) return sim::kNotFound;
    const std::string id = std::to_string(n);
    std::string text;
    for (const auto &[name, value] : sim::factFields("iom", id)) {
        if (!text.empty()) text += ',';
        text += name + id + "=" + value;
    }
    return sim::copyOut(text, list, size);
}

} // extern "C"
