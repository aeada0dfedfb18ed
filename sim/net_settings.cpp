// Network settings service: the LAN and tuning settings lists, from the NIC stored sets.
#include "net_settings.h"

#include <string>
#include <vector>

#include "cfg_sets.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"

extern "C" {

uint32_t NicGetIndividualInfo(uint32_t, char *buf, uint32_t size, const char *) {
    if (uint32_t f = sim::fault("NicGetIndividualInfo")) return f;
    return sim::copyOut(sim::propList("NIC", "NicCfgInfo"), buf, size);
}

uint32_t NicGetZulTuningIndividualInfo(uint32_t, char *buf, uint32_t size, const char *) {
    if (uint32_t f = sim::fault("NicGetZulTuningIndividualInfo")) return f;
    return sim::copyOut(sim::propList("NIC", "ZulTuneInfo"), buf, size);
}

} // extern "C"

namespace sim {

// The tuning list: the stored tuning keys, and the remote-host keys that the configuration manager keeps.
uint32_t zulTuneSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("NIC.ZulTuneInfo.set")) return f;
    if (uint32_t r = requirePrivileges(sid, 0x2u); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items) || items.empty()) return 0x2E20;
    const std::string have = "," + propList("NIC", "ZulTuneInfo", "") + ",";
    Tx tx;
    for (const auto &[k, v] : items) {
        if (have.find("," + k + "=") != std::string::npos) {
            if (!propSet("NIC", "ZulTuneInfo", "", k, v)) return kStoreFailure;
        } else if (cfgExists(k)) {
            if (!cfgSet(k, v)) return kStoreFailure;
        } else {
            return 0x2E20;
        }
    }
    journal("propchange", "NIC.ZulTuneInfo", list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim
