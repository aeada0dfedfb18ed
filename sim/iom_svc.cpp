// I/O module service: presence and records of the I/O modules from their facts, power from the power manager.
#include "iom_svc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat_info.h"
#include "power_state.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace {

bool validModule(uint32_t n) { return n >= 1 && n <= _gPlatInfo()->numIoms; }
bool present(uint32_t n) { return sim::factInt("iom", std::to_string(n), "iomPresent", 0) == 1; }

} // namespace

extern "C" {

uint32_t iom_get_info(uint32_t n, IomInfoRecord *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_info")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(info, 0, sizeof *info);
    const std::string id = std::to_string(n);
    info->present = present(n) ? 1u : 0u;
    info->presence = static_cast<uint32_t>(sim::factInt("iom", id, "iomPresent", 0));
    textkit::copyBounded(info->slotLabel, sizeof info->slotLabel, sim::factOr("iom", id, "iomSlot", ""));
    // The model is the module's name; its versions are firmware facts of the module (sim/fw_versions.h).
    textkit::copyBounded(info->modelName, sizeof info->modelName, sim::factOr("iom", id, "iomName", ""));
    textkit::copyBounded(info->hwVersion, sizeof info->hwVersion, sim::factOr("iom", id, "iomHwVersion", ""));
    textkit::copyBounded(info->fwVersion, sizeof info->fwVersion, sim::factOr("iom", id, "iomFwVersion", ""));
    info->stackingRevision = static_cast<uint8_t>(sim::factInt("iom", id, "iomCmdRevision", 0));
    info->stackRole = static_cast<uint32_t>(sim::factInt("iom", id, "iomStackRole", 2));
    info->unit = static_cast<uint8_t>(sim::factInt("iom", id, "iomUnit", 0));
    textkit::copyBounded(info->stackId, sizeof info->stackId, sim::factOr("iom", id, "iomStackID", ""));
    return 0;
}

int commIomPresent(uint32_t present, uint32_t presence) { return present != 0 && presence == 1 ? 1 : 0; }

uint32_t iom_get_status(uint32_t n, IomStatusRecord *status) {
    if (status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_status")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(status, 0, sizeof *status);
    status->status = present(n) ? sim::iomStatusWord(n) : 0u;
    status->slaveStatus = static_cast<uint32_t>(sim::factInt("iom", std::to_string(n), "iomSlaveStatus", 0));
    return 0;
}

uint32_t iom_get_bypass_mode(uint32_t n, int *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_bypass_mode")) return f;
    if (!validModule(n)) return sim::kNotFound;
    *mode = static_cast<int>(sim::factInt("iom", std::to_string(n), "iomBypassModeIsEnabled", 0));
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

uint32_t iom_get_fabric_status(IomFabricStatus *status) {
    if (status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_fabric_status")) return f;
    std::memset(status, 0, sizeof *status);
    const uint32_t count = std::min<uint32_t>(_gPlatInfo()->numIoms, IOM_FABRIC_MAX);
    status->count = count;
    for (uint32_t n = 1; n <= count; ++n) status->entry[n - 1].state = present(n) ? sim::iomFabricState(n) : 0u;
    return 0;
}

uint32_t iom_set_power_state(uint32_t n, uint32_t state, uint32_t sid) {
    if (state != IOM_POWER_CYCLE) return PLAT_ERR_INVALID_VALUE;
    return sim::iomPowerCycle(n, sid);
}

uint32_t iom_identify(uint32_t n, uint32_t state, uint32_t sid) {
    if (uint32_t f = sim::fault("iom_identify")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (state > 1) return PLAT_ERR_INVALID_VALUE;
    const std::string id = std::to_string(n);
    if (!sim::setFact("iom", id, "iomIdentify", state ? "1" : "0")) return sim::kStoreFailure;
    sim::journal("event", "led", "switch-" + id + (state ? " 1" : " 0"));
    return 0;
}

uint32_t IOMPresence(uint32_t, const char *name, uint8_t *presentOut) {
    if (name == nullptr || presentOut == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("IOMPresence")) return f;
    // "switch-<n>" or "switch<n>", any case.
    if (!textkit::startsWithNoCase(name, "switch")) return sim::kNotFound;
    const char *p = name + 6;
    if (*p == '-') ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return sim::kNotFound;
    char *end = nullptr;
    const unsigned long n = std::strtoul(p, &end, 10);
    if (*end != '\0' || !validModule(static_cast<uint32_t>(n))) return sim::kNotFound;
    *presentOut = present(static_cast<uint32_t>(n)) ? 1 : 0;
    return 0;
}

} // extern "C"

namespace sim {

// Configuration resets of an I/O module ("iomNumber=<n>,IOMReset") and of the KVM module ("KVMReset").
uint32_t iomConfigReset(uint32_t sid, const char *text) {
    if (text == nullptr) return kNotFound;
    if (uint32_t f = fault("IOM.ConfigReset")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    const std::string action = text;
    if (action == "KVMReset") {
        if (!restoreProfileConfig(factOr("cfgreset", "kvm", "prefixes", "KVM_"))) return kStoreFailure;
        journal("event", "kvm configuration reset to defaults", "sid " + std::to_string(sid));
        return 0;
    }
    const std::string key = "iomNumber=";
    if (action.compare(0, key.size(), key) != 0) return PLAT_ERR_INVALID_VALUE;
    const auto n = static_cast<uint32_t>(std::strtoul(action.c_str() + key.size(), nullptr, 10));
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    journal("event", "switch-" + std::to_string(n) + " configuration reset to defaults", "sid " + std::to_string(sid));
    return 0;
}

} // namespace sim
