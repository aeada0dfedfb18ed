// Property table provider: the class tables of property sets.
#include "power_mgr.h"
#include "prop_tables.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>
#include <cstring>
#include <utility>
#include <vector>

#include "cfg_sets.h"
#include "chassis_svc.h"
#include "blade_mgr.h"
#include "fw_versions.h"
#include "module_health.h"
#include "plat_info.h"
#include "power_state.h"
#include "net_validate.h"
#include "prop_table.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

#include <nlohmann/json.hpp>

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

namespace {

// The items of the last long list read, by key (the first item of a key): the reports read many values of the
// same long list, one at a time. A list read only a few times is searched item by item instead: making the index
// costs as much as some dozens of searches.
struct ListIndex {
    std::string text;
    unsigned reads = 0;
    bool built = false;
    std::unordered_map<std::string_view, std::string_view> items;

    void take(std::string_view list) {
        text.assign(list);
        items.clear();
        reads = 0;
        built = false;
    }
    void build() {
        textkit::forEachListItem(text,
                                 [this](std::string_view key, std::string_view value) { items.emplace(key, value); });
        built = true;
    }
    // The value of the first item of key, as the index finds it.
    std::optional<std::string_view> scan(std::string_view key) const {
        std::optional<std::string_view> found;
        size_t pos = 0;
        while (!found && pos < text.size()) {
            size_t end = text.find(',', pos);
            if (end == std::string::npos) end = text.size();
            const std::string_view one = std::string_view(text).substr(pos, end - pos);
            if (const size_t eq = one.find('='); eq != std::string_view::npos && one.substr(0, eq) == key)
                found = one.substr(eq + 1);
            pos = end + 1;
        }
        return found;
    }
};

constexpr size_t kIndexedList = 1024; // shorter lists are read item by item
constexpr unsigned kScansBeforeIndex = 8;

} // namespace

const std::string_view *listValue(std::string_view list, std::string_view key) {
    static std::string_view found;
    if (list.size() >= kIndexedList) {
        static ListIndex &index = *new ListIndex; // never destroyed: the process's end frees it at once
        if (index.text.size() != list.size() || std::memcmp(index.text.data(), list.data(), list.size()) != 0)
            index.take(list);
        if (!index.built && ++index.reads > kScansBeforeIndex) index.build();
        if (!index.built) {
            const std::optional<std::string_view> value = index.scan(key);
            if (!value) return nullptr;
            found = *value;
            return &found;
        }
        const auto it = index.items.find(key);
        return it == index.items.end() ? nullptr : &it->second;
    }
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view item = list.substr(pos, end - pos);
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=') {
            found = item.substr(key.size() + 1);
            return &found;
        }
        pos = end + 1;
    }
    return nullptr;
}

uint32_t storedGet(const char *cls, const char *set, std::string_view loc, char *buf, uint32_t size) {
    if (uint32_t f = fault(std::string(cls) + "." + set + ".get")) return f;
    if (!propExists(cls, set, loc)) return kNotFound;
    return copyOut(propList(cls, set, loc), buf, size);
}

uint32_t storedSet(const char *cls, const char *set, uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault(std::string(cls) + "." + set + ".set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items)) return PLAT_ERR_INVALID_VALUE;
    const std::string have = "," + propList(cls, set, "") + ",";
    Tx tx;
    const ChangeWatch watch;
    for (const auto &[k, v] : items) {
        if (have.find("," + k + "=") == std::string::npos) return PLAT_ERR_INVALID_VALUE;
        if (!propSet(cls, set, "", k, v)) return kStoreFailure;
    }
    // A list that changes no value is no change: nothing is journalled (nor logged).
    if (watch.changed()) journal("propchange", std::string(cls) + "." + set, list);
    return tx.commit() ? 0 : kStoreFailure;
}

std::string factsList(std::string_view kind) {
    std::string list;
    forEachFact(kind, [&](std::string_view id, std::string_view field, std::string_view value) {
        if (!list.empty()) list += ',';
        list.append(field).append(id).append(1, '=').append(value);
    });
    return list;
}

} // namespace sim

namespace {

// I/O module rows: keys ending in the module number, built from the I/O module facts.
uint32_t iomInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("IOM.IOInfo.get")) return f;
    // Kept with the line's reads: a report asks for it once for each module.
    const auto list = sim::derived<std::string>("prop.iominfo", [] {
        auto out = std::make_shared<std::string>(sim::factsList("iom"));
        // The identify LED of each module, as the IOM service keeps it (iom_identify).
        sim::forEachFact("iom", [&](std::string_view id, std::string_view field, std::string_view) {
            if (field != "iomPresent") return;
            out->append(",iomLedState").append(id).append(1, '=').append(sim::factOr("iom", id, "iomIdentify", "0"));
        });
        return out;
    });
    return sim::copyOut(*list, buf, size);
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

// Appends the item "<key><loc>=<value>".
void appendItem(std::string &list, std::string_view key, std::string_view loc, std::string_view value) {
    if (!list.empty()) list += ',';
    list.append(key).append(loc).append(1, '=').append(value);
}

uint32_t answer(const char *op, const std::string &text, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault(op)) return f;
    return sim::copyOut(text, buf, size);
}

// The identification LEDs: the bare state word ("0" or "1") that setled writes.
uint32_t chassisLedGet(uint32_t, char *buf, uint32_t size) {
    return answer("SYSTEM.ChassisLEDState.get", sim::factOr("led", "chassis", "state", "0"), buf, size);
}
uint32_t zhcLedGet(uint32_t, char *buf, uint32_t size) {
    return answer("ZHC.ZHCLedState.get", sim::factOr("led", "zhc", "state", "0"), buf, size);
}

// Chassis power state and the stored power settings.

uint32_t systemHealthGet(uint32_t, char *buf, uint32_t size) {
    const std::string list = "chassisHealth=" + std::to_string(sim::chassisHealthWord()) +
                             ",mainboardHealth=" + sim::factOr("chassis", "chassis", "mainboardHealth", "1");
    return answer("SYSTEM.SystemHealth.get", list, buf, size);
}

// The power word of a server location as the SERVER lists carry it. A storage sled carries its power phase in
// the high half (1 powering on, 2 powering off) beside the steady state bits (1 on, 8 off).
uint32_t powerWord(const std::string &loc, int64_t slotStatus) {
    const uint32_t code = sim::serverPowerCode(loc);
    if (slotStatus != SLOT_STATUS_STORAGE_SLED) return code;
    if (code == BLADE_POWER_CODE_POWERING_ON) return 0x10000u | BLADE_POWER_CODE_OFF;
    if (code == BLADE_POWER_CODE_POWERING_OFF || code == BLADE_POWER_CODE_POWERING_OFF_HELD)
        return 0x20000u | BLADE_POWER_CODE_ON;
    return code;
}

// The power status text of a location: the text the platform gives (`power <loc> statusText`, decimal or
// hexadecimal, exactly as set) where the facts hold one, else the power word in decimal.
std::string powerText(const std::string &loc, int64_t slotStatus) {
    if (std::optional<std::string> text = sim::fact("power", loc, "statusText")) return *text;
    return std::to_string(powerWord(loc, slotStatus));
}

// A storage sled's keys of the server list, built from its storagesled facts (the same facts as the blade
// manager's storage sled record): identity and state, then per controller c the disks and connected server.
std::string storageSledKeys(const std::string &loc, bool hasTag) {
    std::string list;
    const auto field = [&](const char *name, const char *def = "") {
        return sim::factOr("storagesled", loc, name, def);
    };
    if (!hasTag) append(list, "bladeSvcTag" + loc + "=" + field("serviceTag"));
    append(list, "StorageFQDD" + loc + "=" + field("fqdd"));
    append(list, "StorageTransState" + loc + "=" + field("intrusion", "0"));
    append(list, "StorageMode" + loc + "=" + field("mode", "0"));
    append(list, "storageNumControllers" + loc + "=" + field("controllers", "1"));
    append(list, "StorageControllerType" + loc + "=" + field("controllerType", "1"));
    for (int c = 1; c <= 2; ++c) {
        const std::string n = std::to_string(c);
        append(list, "StoragePhysicalDisks_" + loc + "_" + n + "=" + field(("disks" + n).c_str()));
        append(list, "bladeName_" + loc + "_" + n + "=" + field(("server" + n).c_str()));
    }
    return list;
}

// Server rows, one group of keys per server location: bladePresent<loc> from the presence facts (3 for an
// extension slot, 8 for a storage sled, else 0 or 1), the master slot of an extension slot, the power status,
// then every blade* field of the location. Every location has its slot (the location text); an extension slot
// whose name the server facts do not hold has the name the configuration keeps for it (BLADESLOT_NAME_<n>).
uint32_t bladeInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("SERVER.BladeInfo.get")) return f;
    std::map<std::string, std::pair<int64_t, std::string>, std::less<>> slots; // slot -> status, master slot
    sim::forEachFact("slot", [&](std::string_view id, std::string_view field, std::string_view value) {
        if (field == "status") slots[std::string(id)].first = std::strtoll(std::string(value).c_str(), nullptr, 0);
        else if (field == "masterSlot") slots[std::string(id)].second = value;
    });
    std::string list;
    sim::forEachFactId("server", [&](std::string_view id, const sim::FactViews &facts) {
        const std::string loc(id);
        bool present = false;
        for (const auto &[field, value] : facts)
            if (field == "present") present = std::strtoll(std::string(value).c_str(), nullptr, 0) != 0;
        const BladeLoc *l = mms_blade_str_to_clt(loc.c_str());
        const std::string slot = l ? std::to_string(l->slot) : std::string();
        const auto held = l ? slots.find(slot) : slots.end();
        const int64_t status = held != slots.end() ? held->second.first : 0;
        const bool extension =
            l && l->subSlot == 0 && (status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS);
        const char *word = present ? "1" : "0";
        if (extension) word = "3";
        else if (status == SLOT_STATUS_STORAGE_SLED && present) word = "8";
        appendItem(list, "bladePresent", loc, word);
        if (extension) appendItem(list, "bladeMasterSlot", loc, held != slots.end() ? held->second.second : "");
        appendItem(list, "bladePowerStatus", loc, powerText(loc, status));
        bool hasTag = false, hasSlot = false, hasName = false;
        for (const auto &[field, value] : facts)
            if (field.starts_with("blade") && field != "bladePowerStatus") {
                appendItem(list, field, loc, value);
                hasTag = hasTag || field == "bladeSvcTag";
                hasSlot = hasSlot || field == "bladeSlot";
                hasName = hasName || field == "bladeSlotName";
            }
        if (!hasSlot) appendItem(list, "bladeSlot", loc, loc);
        if (!hasName && extension)
            appendItem(list, "bladeSlotName", loc, sim::cfgGet("BLADESLOT_NAME_" + slot).value_or(""));
        if (l && l->subSlot == 0 && status == SLOT_STATUS_STORAGE_SLED) append(list, storageSledKeys(loc, hasTag));
    });
    return sim::copyOut(list, buf, size);
}

// One server's configuration readings (health, temperature and its thresholds).
uint32_t bladeConfigGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    if (uint32_t f = sim::fault("SERVER.BladeConfigInfoClt.get")) return f;
    const std::string id = sim::locText(loc);
    if (id.empty() || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    std::string list;
    sim::forEachField("server", id, [&](std::string_view field, std::string_view value) {
        if (field == "bladeHealth" || field.starts_with("bladeSystemTemperature") || field.starts_with("bladeTemp"))
            appendItem(list, field, id, value);
    });
    return sim::copyOut(list, buf, size);
}

uint32_t fanGet(uint32_t, char *buf, uint32_t size) {
    return answer("SENSOR.Fan.get", sim::fanSensorList(), buf, size);
}
uint32_t psuGet(uint32_t, char *buf, uint32_t size) {
    return answer("SENSOR.PowerSupply.get", sim::factsList("psu"), buf, size);
}
uint32_t tempGet(uint32_t, char *buf, uint32_t size) {
    return answer("SENSOR.Temperature.get", sim::factsList("temp"), buf, size);
}

// Bare value: 1 redundant (the standby is present and ok), 2 not redundant.
uint32_t zhcRedundancyGet(uint32_t, char *buf, uint32_t size) {
    // A value set for the chassis (an empty one included) is answered as it is; without one it is derived.
    const std::string v = sim::fact("chassis", "chassis", "zhcRedundancy").value_or(sim::zhcRedundant() ? "1" : "2");
    return answer("ZHC.zhcRedundancy.get", v, buf, size);
}

uint32_t zhcHealthGet(uint32_t, char *buf, uint32_t size) {
    const std::string active = sim::factOr("chassis", "chassis", "activeZhc", "1");
    return answer("ZHC.zhc_health.get", "zhcHealth=" + sim::factOr("zhcunit", active, "health", "3"), buf, size);
}

// The daughter-card keys of one server location, from the server's dc* facts; the occupying server's slot
// number (0 when none) as its master slot.
void appendCards(std::string &list, const std::string &id, long master) {
    appendItem(list, "bladeMasterSlot", id, std::to_string(master));
    for (const char *field : {"dc1FabricType", "dc1FabricStatus", "dc2FabricType", "dc2FabricStatus", "dc1FabricWidth"})
        appendItem(list, field, id, sim::factOr("server", id, field, "0"));
}

// Fabric groups (dc facts), the I/O modules' fabric type and state (I/O module facts) and the cards of
// every server location (slot and server facts).
uint32_t dcInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("IOM.DCInfo.get")) return f;
    std::string list = sim::factsList("dc");
    for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
        const std::string idx = std::to_string(n);
        appendItem(list, "iomFabricType", idx, sim::factOr("iom", idx, "iomFabricType", "0"));
        appendItem(list, "iomFabricStatus", idx, sim::factOr("iom", idx, "iomFabricStatus", "0"));
    }
    for (uint32_t s = 1; s <= _gPlatInfo()->numServerSlots; ++s) {
        const std::string id = std::to_string(s);
        BladeSlotInfo slot{};
        const uint32_t status = bm_get_blade_slot_info(s, &slot) == 0 ? slot.slotStatus : SLOT_STATUS_EMPTY;
        if (status == SLOT_STATUS_SUBSLOTS) {
            for (uint8_t sub = 1; sub <= 4; ++sub) {
                const std::string sid = id + static_cast<char>('a' + sub - 1);
                appendCards(list, sid, sim::factInt("server", sid, "present", 0) != 0 ? static_cast<long>(s) : 0);
            }
            continue;
        }
        long master = 0;
        // An extension slot is occupied by its master's server; a record that names its own slot names none.
        if ((status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS) && slot.masterSlot != s)
            master = slot.masterSlot;
        else if (status != SLOT_STATUS_EMPTY && status != SLOT_STATUS_STORAGE_SLED &&
                 sim::factInt("server", id, "present", 0) != 0)
            master = static_cast<long>(s); // a storage sled holds no server
        appendCards(list, id, master);
        for (const char *field : {"dc1FabricMajorVersion", "dc2FabricMajorVersion"})
            appendItem(list, field, id, sim::factOr("server", id, field, "1"));
    }
    return sim::copyOut(list, buf, size);
}
uint32_t kvmInfoGet(uint32_t, char *buf, uint32_t size) {
    // The module's firmware version lives with the firmware inventory.
    std::string list = singleList("kvm", "1");
    if (sim::fact("kvm", "1", "lkvmFwVer") || !sim::fact("kvm", "1", "lkvmPresent"))
        return answer("IOM.KVMInfo.get", list, buf, size);
    sim::settleFirmwareUpdates();
    append(list, "lkvmFwVer=" + sim::factOr("fwtarget", "kvm", "version", ""));
    return answer("IOM.KVMInfo.get", list, buf, size);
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

SIM_STORED_SET(systemChassis, "SYSTEM", "ChassisInfo")
// The controller's LAN settings; switching to DHCP is recorded as an event of the controller's network.
uint32_t nicCfg_get(uint32_t, char *buf, uint32_t size) { return sim::storedGet("NIC", "NicCfgInfo", "", buf, size); }
uint32_t nicCfg_server(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    return sim::storedGet("NIC", "NicCfgInfo", sim::locText(loc), buf, size);
}
// A list written to one of the controller's network sets: its values checked, each key stored in the set that
// holds it (sim::nicSettingsSet).
uint32_t nicWrite(uint32_t sid, const char *set, const char *list) {
    std::vector<std::pair<std::string, std::string>> items;
    if (list != nullptr && sim::splitList(list, items))
        for (const auto &[k, v] : items)
            if (uint32_t c = nic_setting_check(k.c_str(), v.c_str()); c != 0) return c;
    return sim::nicSettingsSet(sid, set, list);
}

uint32_t nicCfg_set(uint32_t sid, const char *list) {
    const bool wasDhcp = sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_dhcp_enable=1") != std::string::npos;
    const uint32_t s = nicWrite(sid, "NicCfgInfo", list);
    if (s == 0 && !wasDhcp && sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_dhcp_enable=1") != std::string::npos)
        sim::journal("event", "controller network switched to DHCP", "");
    return s;
}
#define SIM_NIC_SET(fn, set)                                                                                           \
    uint32_t fn##_get(uint32_t, char *buf, uint32_t size) { return sim::storedGet("NIC", set, "", buf, size); }        \
    uint32_t fn##_set(uint32_t sid, const char *list) { return nicWrite(sid, set, list); }                             \
    uint32_t fn##_server(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {                                    \
        return sim::storedGet("NIC", set, sim::locText(loc), buf, size);                                               \
    }
SIM_NIC_SET(nicCfgIPv6, "NicCfgIPV6Info")
SIM_NIC_SET(nicTune, "NicTuneInfo")
#undef SIM_NIC_SET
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
// The chassis power state from the power manager, then the power-management settings.
uint32_t powerMgmtGet(uint32_t, char *buf, uint32_t size) {
    std::string list = "chassisPowerState=" + std::to_string(sim::chassisPowerCode());
    // The input power cap is the power manager's budget, the one figure the configuration also shows.
    if (uint32_t watts = 0; mms_power_ac_budget_get(&watts) == 0)
        list += ",acPowerBudget=" + std::to_string(watts) + " W";
    if (const std::string settings = sim::powerMgmtList(); !settings.empty()) list += "," + settings;
    if (const std::string stored = sim::propList("SYSTEM", "PowerMgmtInfo"); !stored.empty()) list += "," + stored;
    return builtGet("SYSTEM.PowerMgmtInfo.get", list, buf, size);
}
uint32_t serverBuilt(const char *op, std::string (*build)(const BladeLoc *), char *buf, uint32_t size,
                     const BladeLoc *loc) {
    if (uint32_t f = sim::fault(op)) return f;
    const std::string id = sim::locText(loc);
    if (id.empty()) return sim::kNotFound;
    if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    return sim::copyOut(build(loc), buf, size);
}
uint32_t serverConfigInfoClt(char *buf, uint32_t size, const BladeLoc *loc, uint32_t);
uint32_t serverConfigGet(char *buf, uint32_t size, const BladeLoc *loc, uint32_t sid) {
    return serverConfigInfoClt(buf, size, loc, sid);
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

// Presence word of a server location as the SERVER lists carry it: 0 absent, 1 present, 3 extension slot,
// 4 multi-server sleeve, 6 multi-node sled, 8 storage sled (the last four for a location without letter).
std::string serverPresenceWord(const BladeLoc &loc, const BladeSlotInfo &slot) {
    const std::string id = sim::locText(&loc);
    if (loc.subSlot != 0) return sim::factInt("server", id, "present", 0) ? "1" : "0";
    switch (slot.slotStatus) {
    case SLOT_STATUS_EMPTY: return "0";
    case SLOT_STATUS_EXTENSION:
    case SLOT_STATUS_EXTENSION_SUBSLOTS: return "3";
    case SLOT_STATUS_SUBSLOTS: return "4";
    case SLOT_STATUS_MULTINODE_SLED:
    case SLOT_STATUS_MULTINODE_SLED_NO_IDS: return "6";
    case SLOT_STATUS_STORAGE_SLED: return "8";
    default: return sim::factInt("server", id, "present", 0) ? "1" : "0";
    }
}

std::string withStored(std::string list, const char *set, std::string_view loc) {
    const std::string stored = sim::propList("SERVER", set, loc);
    if (!stored.empty()) list += "," + stored;
    return list;
}

// Presence, master slot and power state of one server location, then the stored keys of the set.
uint32_t serverConfigInfoClt(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {
    if (uint32_t f = sim::fault("SERVER.BladeConfigInfoClt.get")) return f;
    const std::string id = sim::locText(loc);
    BladeSlotInfo slot{};
    if (id.empty() || bm_get_blade_slot_info(loc->slot, &slot) != 0) return sim::kNotFound;
    const bool extension = loc->subSlot == 0 && (slot.slotStatus == SLOT_STATUS_EXTENSION ||
                                                 slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS);
    std::string list = "bladePresent" + id + "=" + serverPresenceWord(*loc, slot);
    list += ",bladeMasterSlot" + id + "=" + (extension ? std::to_string(slot.masterSlot) : std::string());
    list += ",bladePowerStatus" + id + "=" + powerText(id, slot.slotStatus);
    // The server's health and temperature readings, then its settings.
    char readings[4096] = {};
    if (bladeConfigGet(readings, sizeof readings, loc, 0) == 0 && readings[0] != '\0')
        list += std::string(",") + readings;
    if (sim::factInt("server", id, "present", 0) != 0) list += "," + sim::serverConfigList(loc);
    list = withStored(list, "BladeConfigInfoClt", id);
    // The reader joins this list with the next one of the server: it always ends with a separator.
    if (!list.empty() && list.back() != ',') list += ',';
    return sim::copyOut(list, buf, size);
}

// The active sessions, from the session manager.
uint32_t sessionInfoGet(uint32_t sid, char *buf, uint32_t size) { return sim::sessionInfoList(sid, buf, size); }

constexpr PropertySetEntry kSystemTable[] = {
    SIM_STORED_ROW(systemChassis, "ChassisInfo"),
    {"PowerMgmtInfo", powerMgmtGet, sim::powerMgmtSet, nullptr},
    {"PSUInfo", nullptr, sim::psuInfoSet, nullptr},
    {"powerAction", nullptr, sim::chassisPowerAction, nullptr},
    {"SystemHealth", systemHealthGet, nullptr, nullptr},
    {"ChassisLEDState", chassisLedGet, sim::chassisLedSet, nullptr},
    {"WWNInfo", sim::wwnInfoGet, nullptr, nullptr},
    {"WWNSlotEnable", nullptr, sim::wwnSlotEnableSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kNicTable[] = {
    SIM_STORED_ROW(nicCfg, "NicCfgInfo"),
    SIM_STORED_ROW(nicCfgIPv6, "NicCfgIPV6Info"),
    {"NicCurrentInfo", nicCurrentGet, nullptr, nullptr},
    {"NicCurrentIPv6Info", nicCurrentIPv6Get, nullptr, nullptr},
    SIM_STORED_ROW(nicTune, "NicTuneInfo"),
    {"ZulTuneInfo", zulTune_get, sim::zulTuneSet, zulTune_server},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kLogTable[] = {
    {"SEL", nullptr, sim::logClearSelAction, nullptr},
    {"ZULLOG", nullptr, sim::logClearZulAction, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kServerTable[] = {
    {"BladeConfigInfoClt", nullptr, nullptr, serverConfigGet},
    {"BladeConfigIPInfo", nullptr, nullptr, serverIPGet},
    {"BladeConfigServicesInfo", nullptr, nullptr, serverServicesGet},
    {"BladeConfigRhostsInfo", nullptr, nullptr, serverRhostsGet},
    {"BladeConfigIPv6Info", nullptr, nullptr, serverIPv6Get},
    {"BladeInfo", bladeInfoGet, sim::serverInfoSet, nullptr},
    {"BladeIPInfo", sim::bladeIPInfoGet, sim::serverInfoSet, nullptr},
    {"BladeIPv6Info", nullptr, sim::serverInfoSet, nullptr},
    {"powerAction", nullptr, sim::serverPowerAction, nullptr},
    {"ServerLEDState", nullptr, sim::serverLedSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kSwitchTable[] = {
    {"IOInfo", iomInfoGet, sim::iomInfoSet, nullptr},
    SIM_STORED_ROW(kvmMap, "KVM_Map"),
    {"powerAction", nullptr, sim::kvmPowerAction, nullptr},
    {"IOMReset", nullptr, sim::iomConfigReset, nullptr},
    {"KVMReset", nullptr, sim::iomConfigReset, nullptr},
    {"DCInfo", dcInfoGet, nullptr, nullptr},
    {"IOStackInfo", ioStackGet, nullptr, nullptr},
    {"KVMInfo", kvmInfoGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kZhcTable[] = {
    {"ZHC Changeover", nullptr, sim::zhcFailover, nullptr},
    {"ResetCfg", nullptr, sim::zhcConfigReset, nullptr},
    {"PcapResetToDefault", nullptr, sim::zhcConfigReset, nullptr},
    {"DpseResetToDefault", nullptr, sim::zhcConfigReset, nullptr},
    {"AdResetToDefault", nullptr, sim::zhcConfigReset, nullptr},
    {"QorfResetToDefault", nullptr, sim::zhcConfigReset, nullptr},
    {"zhcRedundancy", zhcRedundancyGet, nullptr, nullptr},
    {"zhc_health", zhcHealthGet, nullptr, nullptr},
    {"ZHCLedState", zhcLedGet, sim::zhcLedSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// The session manager's user lists: switching a user on or off and setting its privileges.
uint32_t userInfoSet(uint32_t sid, const char *list) {
    if (uint32_t f = sim::fault("SESSION.UserInfo.set")) return f;
    return sim::applyUserList(sid, list, "sessionEnabled");
}
uint32_t privilegeInfoSet(uint32_t sid, const char *list) {
    if (uint32_t f = sim::fault("SESSION.PrivilegeInfo.set")) return f;
    return sim::applyUserList(sid, list, "zhc_priv");
}

constexpr PropertySetEntry kSessionTable[] = {
    {"SessionInfo", sessionInfoGet, nullptr, nullptr},
    {"UserInfo", nullptr, userInfoSet, nullptr},
    {"PrivilegeInfo", nullptr, privilegeInfoSet, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kSensorTable[] = {
    {"Fan", fanGet, nullptr, nullptr},
    {"PowerSupply", psuGet, nullptr, nullptr},
    {"Temperature", tempGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr PropertySetEntry kDvdTable[] = {
    SIM_STORED_ROW(dvdMap, "DVD_Map"),
    {"DVD_Info", dvdInfoGet, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// What a command asked of the platform: every list handed to a set (SetProperty) and every action text
// (PerformAction) is journalled exactly as sent (kind "sent", text "<class>.<set>") before the set reads it.
template <const PropertySetEntry *Table, size_t I, const char *Class>
uint32_t journalSent(uint32_t sid, const char *text) {
    sim::journal("sent", std::string(Class) + "." + Table[I].name, text != nullptr ? text : "");
    return Table[I].set(sid, text);
}

template <const PropertySetEntry *Table, const char *Class, size_t... I>
std::array<PropertySetEntry, sizeof...(I)> sentTable(std::index_sequence<I...>) {
    return {{{Table[I].name, Table[I].get, Table[I].set != nullptr ? journalSent<Table, I, Class> : nullptr,
              Table[I].getServer}...}};
}

// Built on first use (a function's own table: no global constructor).
#define SIM_SENT_TABLE(name, table, cls)                                                                               \
    constexpr char name##Class[] = cls;                                                                                \
    const PropertySetEntry *name() {                                                                                   \
        static const auto sent = sentTable<table, name##Class>(std::make_index_sequence<std::size(table)>());          \
        return sent.data();                                                                                            \
    }
SIM_SENT_TABLE(kSystemSent, kSystemTable, "SYSTEM")
SIM_SENT_TABLE(kNicSent, kNicTable, "NIC")
SIM_SENT_TABLE(kLogSent, kLogTable, "LOG")
SIM_SENT_TABLE(kServerSent, kServerTable, "SERVER")
SIM_SENT_TABLE(kSwitchSent, kSwitchTable, "IOM")
SIM_SENT_TABLE(kZhcSent, kZhcTable, "ZHC")
SIM_SENT_TABLE(kSessionSent, kSessionTable, "SESSION")
SIM_SENT_TABLE(kSensorSent, kSensorTable, "SENSOR")
SIM_SENT_TABLE(kDvdSent, kDvdTable, "DVD")
#undef SIM_SENT_TABLE

} // namespace

extern "C" {

const PropertySetEntry *GetoemSystemPropertyTableInterface(void) { return kSystemSent(); }
const PropertySetEntry *GetNicCfgTableInterface(void) { return kNicSent(); }
const PropertySetEntry *GetLogTableInterface(void) { return kLogSent(); }
const PropertySetEntry *GetServerTableInterface(void) { return kServerSent(); }
const PropertySetEntry *GetSwitchTableInterface(void) { return kSwitchSent(); }
const PropertySetEntry *GetZHCTableInterface(void) { return kZhcSent(); }
const PropertySetEntry *GetSessionTableInterface(void) { return kSessionSent(); }
const PropertySetEntry *GetSensorTableInterface(void) { return kSensorSent(); }
const PropertySetEntry *GetDVDTableInterface(void) { return kDvdSent(); }

int parseValueFromList(const char *list, const char *key, char *out, uint32_t size) {
    if (out != nullptr && size > 0) out[0] = '\0';
    if (list == nullptr || key == nullptr || out == nullptr || size == 0) return -1;
    const size_t length = std::strlen(list);
    const std::string_view *value = sim::listValue(std::string_view(list, length), key);
    if (value == nullptr) return 1;
    textkit::copyBounded(out, size, *value);
    return 0;
}

} // extern "C"

std::string sim::presenceWord(const BladeLoc &loc, const BladeSlotInfo &slot) { return serverPresenceWord(loc, slot); }
