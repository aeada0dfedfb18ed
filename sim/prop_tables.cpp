// Property table provider: the class tables of property sets.
#include "prop_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cfg_sets.h"
#include "chassis_svc.h"
#include "prop_table.h"
#include "session_rights.h"
#include "store.h"

namespace sim {

std::string locText(const BladeLoc *loc) {
    if (loc == nullptr) return {};
    const char *t = mms_blade_clt_to_str(loc);
    return t ? t : "";
}

bool splitList(std::string_view list, std::vector<std::pair<std::string, std::string>> &out) {
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string_view::npos) end = list.size();
        std::string_view item = list.substr(pos, end - pos);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            if (eq == std::string_view::npos) return false;
            out.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
        }
        pos = end + 1;
    }
    return true;
}

uint32_t storedGet(const char *cls, const char *set, std::string_view loc, char *buf, uint32_t size) {
    if (uint32_t f = fault(std::string(cls) + "." + set + ".get")) return f;
    if (!propExists(cls, set, loc)) return kNotFound;
    return copyOut(propList(cls, set, loc), buf, size);
}

uint32_t storedSet(const char *cls, const char *set, uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault(std::string(cls) + "." + set + ".set")) return f;
    if (uint32_t r = requirePrivileges(sid, 0x2u); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items)) return 0x2E20;
    const std::string have = "," + propList(cls, set, "") + ",";
    Tx tx;
    for (const auto &[k, v] : items) {
        if (have.find("," + k + "=") == std::string::npos) return 0x2E20;
        if (!propSet(cls, set, "", k, v)) return kStoreFailure;
    }
    journal("propchange", std::string(cls) + "." + set, list);
    return tx.commit() ? 0 : kStoreFailure;
}

std::string factsList(std::string_view kind) {
    std::string list;
    for (const auto &[id, fields] : factsOfKind(kind)) {
        for (const auto &[field, value] : fields) {
            if (!list.empty()) list += ',';
            list += field + id + "=" + value;
        }
    }
    return list;
}

} // namespace sim

namespace {

// I/O module rows: keys ending in the module number, built from the I/O module facts.
uint32_t iomInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("IOM.IOInfo.get")) return f;
    return sim::copyOut(sim::factsList("iom"), buf, size);
}

SIM_STORED_SET(systemChassis, "SYSTEM", "ChassisInfo")
SIM_STORED_SET(nicCfg, "NIC", "NicCfgInfo")
SIM_STORED_SET(nicCfgIPv6, "NIC", "NicCfgIPV6Info")
SIM_STORED_SET(nicTune, "NIC", "NicTuneInfo")
// The tuning set is read as stored; its writes also reach the remote-host keys (sim::zulTuneSet).
uint32_t zulTune_get(uint32_t, char *buf, uint32_t size) { return sim::storedGet("NIC", "ZulTuneInfo", "", buf, size); }
uint32_t zulTune_server(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return sim::storedGet("NIC", "ZulTuneInfo", sim::locText(loc), buf, size);
}
SIM_STORED_SET(kvmMap, "IOM", "KVM_Map")
SIM_STORED_SET(dvdMap, "DVD", "DVD_Map")

// Sets built from where the chassis keeps the facts they show.
uint32_t builtGet(const char *op, const std::string &list, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault(op)) return f;
    return sim::copyOut(list, buf, size);
}
uint32_t nicCurrentGet(uint32_t, char *buf, uint32_t size) {
    return builtGet("NIC.NicCurrentInfo.get", sim::nicCurrentList(), buf, size);
}
uint32_t nicCurrentIPv6Get(uint32_t, char *buf, uint32_t size) {
    return builtGet("NIC.NicCurrentIPv6Info.get", sim::nicCurrentIPv6List(), buf, size);
}
uint32_t powerMgmtGet(uint32_t, char *buf, uint32_t size) {
    return builtGet("SYSTEM.PowerMgmtInfo.get", sim::powerMgmtList(), buf, size);
}
uint32_t serverBuilt(const char *op, std::string (*build)(const BladeLoc *), char *buf, uint32_t size,
                     const BladeLoc *loc) {
    if (uint32_t f = sim::fault(op)) return f;
    const std::string id = sim::locText(loc);
    if (id.empty()) return sim::kNotFound;
    if (sim::factInt("server", id, "present", 0) == 0) return 0x5202;
    return sim::copyOut(build(loc), buf, size);
}
uint32_t serverConfigGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return serverBuilt("SERVER.BladeConfigInfoClt.get", sim::serverConfigList, buf, size, loc);
}
uint32_t serverIPGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return serverBuilt("SERVER.BladeConfigIPInfo.get", sim::serverIPList, buf, size, loc);
}
uint32_t serverServicesGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return serverBuilt("SERVER.BladeConfigServicesInfo.get", sim::serverServicesList, buf, size, loc);
}
uint32_t serverRhostsGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return serverBuilt("SERVER.BladeConfigRhostsInfo.get", sim::serverRhostsList, buf, size, loc);
}
uint32_t serverIPv6Get(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return serverBuilt("SERVER.BladeConfigIPv6Info.get", sim::serverIPv6List, buf, size, loc);
}

const PropertySetEntry kSystemTable[] = {
    SIM_STORED_ROW(systemChassis, "ChassisInfo"),
    {"PowerMgmtInfo", powerMgmtGet, sim::powerMgmtSet, nullptr},
    {"PSUInfo", nullptr, sim::psuInfoSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kNicTable[] = {
    SIM_STORED_ROW(nicCfg, "NicCfgInfo"),
    SIM_STORED_ROW(nicCfgIPv6, "NicCfgIPV6Info"),
    {"NicCurrentInfo", nicCurrentGet, nullptr, nullptr},
    {"NicCurrentIPv6Info", nicCurrentIPv6Get, nullptr, nullptr},
    SIM_STORED_ROW(nicTune, "NicTuneInfo"),
    {"ZulTuneInfo", zulTune_get, sim::zulTuneSet, zulTune_server},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kLogTable[] = {
    {"SEL", nullptr, sim::logClearSelAction, nullptr},
    {"ZULLOG", nullptr, sim::logClearZulAction, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kServerTable[] = {
    {"BladeConfigInfoClt", nullptr, nullptr, serverConfigGet},
    {"BladeConfigIPInfo", nullptr, nullptr, serverIPGet},
    {"BladeConfigServicesInfo", nullptr, nullptr, serverServicesGet},
    {"BladeConfigRhostsInfo", nullptr, nullptr, serverRhostsGet},
    {"BladeConfigIPv6Info", nullptr, nullptr, serverIPv6Get},
    {"BladeInfo", nullptr, sim::serverInfoSet, nullptr},
    {"BladeIPv6Info", nullptr, sim::serverInfoSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kSwitchTable[] = {
    {"IOInfo", iomInfoGet, nullptr, nullptr},
    SIM_STORED_ROW(kvmMap, "KVM_Map"),
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kZhcTable[] = {{nullptr, nullptr, nullptr, nullptr}};
// The session manager's user lists: switching a user on or off and setting its privileges.
uint32_t userInfoSet(uint32_t sid, const char *list) {
    if (uint32_t f = sim::fault("SESSION.UserInfo.set")) return f;
    return sim::applyUserList(sid, list, "sessionEnabled");
}
uint32_t privilegeInfoSet(uint32_t sid, const char *list) {
    if (uint32_t f = sim::fault("SESSION.PrivilegeInfo.set")) return f;
    return sim::applyUserList(sid, list, "zhc_priv");
}

const PropertySetEntry kSessionTable[] = {
    {"UserInfo", nullptr, userInfoSet, nullptr},
    {"PrivilegeInfo", nullptr, privilegeInfoSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kSensorTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kDvdTable[] = {
    SIM_STORED_ROW(dvdMap, "DVD_Map"),
    {nullptr, nullptr, nullptr, nullptr},
};

} // namespace

extern "C" {

const PropertySetEntry *GetoemSystemPropertyTableInterface(void) { return kSystemTable; }
const PropertySetEntry *GetNicCfgTableInterface(void) { return kNicTable; }
const PropertySetEntry *GetLogTableInterface(void) { return kLogTable; }
const PropertySetEntry *GetServerTableInterface(void) { return kServerTable; }
const PropertySetEntry *GetSwitchTableInterface(void) { return kSwitchTable; }
const PropertySetEntry *GetZHCTableInterface(void) { return kZhcTable; }
const PropertySetEntry *GetSessionTableInterface(void) { return kSessionTable; }
const PropertySetEntry *GetSensorTableInterface(void) { return kSensorTable; }
const PropertySetEntry *GetDVDTableInterface(void) { return kDvdTable; }

int parseValueFromList(const char *list, const char *key, char *out, uint32_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    if (list == nullptr || key == nullptr || out == nullptr || size == 0) return -1;
    const size_t klen = std::strlen(key);
    const char *p = list;
    while (*p != '\0') {
        const char *end = std::strchr(p, ',');
        if (end == nullptr) end = p + std::strlen(p);
        if (static_cast<size_t>(end - p) > klen && std::strncmp(p, key, klen) == 0 && p[klen] == '=') {
            const char *v = p + klen + 1;
            const size_t n = std::min<size_t>(static_cast<size_t>(end - v), size - 1);
            std::memcpy(out, v, n);
            out[n] = '\0';
            return 0;
        }
        if (*end == '\0') break;
        p = end + 1;
    }
    return 1;
}

} // extern "C"
