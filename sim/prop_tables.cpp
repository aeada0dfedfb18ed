// Property table provider: the class tables of property sets.
#include "prop_tables.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <cstring>
#include <vector>

#include "chassis_svc.h"
#include "plat_info.h"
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
    for (const FactRow &r : factRows(kind)) {
        if (!list.empty()) list += ',';
        list += r.field + r.id + "=" + r.value;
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

// "field=value" for every field of one fact (the sets of single modules, whose keys carry no index).
std::string singleList(std::string_view kind, std::string_view id) {
    std::string list;
    for (const auto &[field, value] : sim::factFields(kind, id)) {
        if (!list.empty()) list += ',';
        list += field + "=" + value;
    }
    return list;
}

void append(std::string &list, const std::string &more) {
    if (more.empty()) return;
    if (!list.empty()) list += ',';
    list += more;
}

uint32_t answer(const char *op, const std::string &text, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault(op)) return f;
    return sim::copyOut(text, buf, size);
}

// Chassis power state and the stored power settings.
uint32_t powerMgmtGet(uint32_t, char *buf, uint32_t size) {
    std::string list = "chassisPowerState=" + sim::factOr("chassis", "chassis", "powerState", "0");
    append(list, sim::propList("SYSTEM", "PowerMgmtInfo"));
    return answer("SYSTEM.PowerMgmtInfo.get", list, buf, size);
}
uint32_t powerMgmtSet(uint32_t sid, const char *list) { return sim::storedSet("SYSTEM", "PowerMgmtInfo", sid, list); }

uint32_t systemHealthGet(uint32_t, char *buf, uint32_t size) {
    const std::string list = "chassisHealth=" + sim::factOr("chassis", "chassis", "health", "1") +
                             ",mainboardHealth=" + sim::factOr("chassis", "chassis", "mainboardHealth", "1");
    return answer("SYSTEM.SystemHealth.get", list, buf, size);
}

// Server rows: bladePresent<loc> from the presence facts (3 for an extension slot, 8 for a storage sled, else
// 0 or 1), then every blade* field of the server.
uint32_t bladeInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("SERVER.BladeInfo.get")) return f;
    std::map<std::string, int64_t> slotStatus;
    for (const sim::FactRow &r : sim::factRows("slot"))
        if (r.field == "status") slotStatus[r.id] = std::strtoll(r.value.c_str(), nullptr, 0);
    const std::vector<sim::FactRow> rows = sim::factRows("server");
    std::string list;
    for (size_t i = 0; i < rows.size();) {
        const std::string &loc = rows[i].id;
        size_t end = i;
        bool present = false;
        while (end < rows.size() && rows[end].id == loc) {
            if (rows[end].field == "present") present = std::strtoll(rows[end].value.c_str(), nullptr, 0) != 0;
            ++end;
        }
        const BladeLoc *l = mms_blade_str_to_clt(loc.c_str());
        const int64_t status = l ? slotStatus[std::to_string(l->slot)] : 0;
        const char *word = present ? "1" : "0";
        if (l && l->subSlot == 0 && (status == 3 || status == 5)) word = "3";
        else if (status == 8 && present) word = "8";
        append(list, "bladePresent" + loc + "=" + word);
        for (; i < end; ++i)
            if (rows[i].field.rfind("blade", 0) == 0) append(list, rows[i].field + loc + "=" + rows[i].value);
    }
    return sim::copyOut(list, buf, size);
}

// One server's configuration readings (health, temperature and its thresholds).
uint32_t bladeConfigGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    if (uint32_t f = sim::fault("SERVER.BladeConfigInfoClt.get")) return f;
    const std::string id = sim::locText(loc);
    if (id.empty() || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    std::string list;
    for (const auto &[field, value] : sim::factFields("server", id))
        if (field == "bladeHealth" || field.rfind("bladeSystemTemperature", 0) == 0 || field.rfind("bladeTemp", 0) == 0)
            append(list, field + id + "=" + value);
    return sim::copyOut(list, buf, size);
}

uint32_t fanGet(uint32_t, char *buf, uint32_t size) { return answer("SENSOR.Fan.get", sim::factsList("fan"), buf, size); }
uint32_t psuGet(uint32_t, char *buf, uint32_t size) {
    return answer("SENSOR.PowerSupply.get", sim::factsList("psu"), buf, size);
}
uint32_t tempGet(uint32_t, char *buf, uint32_t size) {
    return answer("SENSOR.Temperature.get", sim::factsList("temp"), buf, size);
}

std::string peerZhc() { return sim::factInt("chassis", "chassis", "activeZhc", 1) == 1 ? "2" : "1"; }

// Bare value: 1 redundant (the standby is present), 2 not redundant.
uint32_t zhcRedundancyGet(uint32_t, char *buf, uint32_t size) {
    std::string v = sim::factOr("chassis", "chassis", "zhcRedundancy", "");
    if (v.empty()) v = sim::factInt("zhcunit", peerZhc(), "present", 0) != 0 ? "1" : "2";
    return answer("ZHC.zhcRedundancy.get", v, buf, size);
}

uint32_t zhcHealthGet(uint32_t, char *buf, uint32_t size) {
    const std::string active = sim::factOr("chassis", "chassis", "activeZhc", "1");
    return answer("ZHC.zhc_health.get", "zhcHealth=" + sim::factOr("zhcunit", active, "health", "3"), buf, size);
}

uint32_t dcInfoGet(uint32_t, char *buf, uint32_t size) { return answer("IOM.DCInfo.get", sim::factsList("dc"), buf, size); }
uint32_t kvmInfoGet(uint32_t, char *buf, uint32_t size) {
    return answer("IOM.KVMInfo.get", singleList("kvm", "1"), buf, size);
}
uint32_t dvdInfoGet(uint32_t, char *buf, uint32_t size) {
    return answer("DVD.DVD_Info.get", singleList("dvd", "1"), buf, size);
}

bool noStack(const std::string &id) { return id.empty() || id == "00:00:00:00:00:00"; }

// Stacks: iom_status_<n> per module, and for each module the members of its stack ("<key><n>-<k>"), the
// modules that carry the same stack id, in module order.
uint32_t ioStackGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("IOM.IOStackInfo.get")) return f;
    const std::string chassis = sim::cfgGet("RO_chassis_service_tag").value_or("");
    const std::vector<std::string> ids = sim::factIds("iom");
    std::string list;
    for (const std::string &n : ids) {
        append(list, "iom_status_" + n + "=" + sim::factOr("iom", n, "iomStackStatus", "0"));
        const std::string stack = sim::factOr("iom", n, "iomStackID", "");
        if (noStack(stack)) continue;
        int k = 0;
        for (const std::string &m : ids) {
            if (sim::factOr("iom", m, "iomStackID", "") != stack) continue;
            const std::string suffix = n + "-" + std::to_string(++k) + "=";
            append(list, "iomChassis" + suffix + chassis);
            append(list, "iomLocation" + suffix + m);
            append(list, "iomPresent" + suffix + sim::factOr("iom", m, "iomPresent", "0"));
            append(list, "iomStackRole" + suffix + sim::factOr("iom", m, "iomStackRole", "2"));
            append(list, "iomUnit" + suffix + sim::factOr("iom", m, "iomUnit", "0"));
            append(list, "iomStackID" + suffix + stack);
        }
    }
    return sim::copyOut(list, buf, size);
}

SIM_STORED_SET(nicCfg, "NIC", "NicCfgInfo")
SIM_STORED_SET(nicCurrent, "NIC", "NicCurrentInfo")
SIM_STORED_SET(nicCurrentV6, "NIC", "NicCurrentIPv6Info")

SIM_STORED_SET(systemChassis, "SYSTEM", "ChassisInfo")

const PropertySetEntry kSystemTable[] = {
    SIM_STORED_ROW(systemChassis, "ChassisInfo"),
    {"PowerMgmtInfo", powerMgmtGet, powerMgmtSet, nullptr},
    {"SystemHealth", systemHealthGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kNicTable[] = {
    SIM_STORED_ROW(nicCfg, "NicCfgInfo"),
    SIM_STORED_ROW(nicCurrent, "NicCurrentInfo"),
    SIM_STORED_ROW(nicCurrentV6, "NicCurrentIPv6Info"),
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kLogTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kServerTable[] = {
    {"BladeInfo", bladeInfoGet, nullptr, nullptr},
    {"BladeConfigInfoClt", nullptr, nullptr, bladeConfigGet},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kSwitchTable[] = {
    {"IOInfo", iomInfoGet, nullptr, nullptr},
    {"DCInfo", dcInfoGet, nullptr, nullptr},
    {"IOStackInfo", ioStackGet, nullptr, nullptr},
    {"KVMInfo", kvmInfoGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kZhcTable[] = {
    {"zhcRedundancy", zhcRedundancyGet, nullptr, nullptr},
    {"zhc_health", zhcHealthGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kSessionTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kSensorTable[] = {
    {"Fan", fanGet, nullptr, nullptr},
    {"PowerSupply", psuGet, nullptr, nullptr},
    {"Temperature", tempGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kDvdTable[] = {
    {"DVD_Info", dvdInfoGet, nullptr, nullptr},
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
