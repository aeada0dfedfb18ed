// Property table provider: the class tables of property sets.
#include "prop_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    chassisLogAdd("CFG0002", {set, cls});
    return tx.commit() ? 0 : kStoreFailure;
}

std::string factsList(std::string_view kind) {
    std::string list;
    for (const std::string &id : factIds(kind)) {
        for (const auto &[field, value] : factFields(kind, id)) {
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

const PropertySetEntry kSystemTable[] = {
    SIM_STORED_ROW(systemChassis, "ChassisInfo"),
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kNicTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kLogTable[] = {
    {"SEL", nullptr, sim::logClearSelAction, nullptr},
    {"ZULLOG", nullptr, sim::logClearZulAction, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kServerTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kSwitchTable[] = {
    {"IOInfo", iomInfoGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
const PropertySetEntry kZhcTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kSessionTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kSensorTable[] = {{nullptr, nullptr, nullptr, nullptr}};
const PropertySetEntry kDvdTable[] = {{nullptr, nullptr, nullptr, nullptr}};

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
