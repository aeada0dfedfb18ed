// Address inventory: the MAC and WWN addresses of every server location and the chassis-wide settings of
// chassis-assigned addresses, all built from the facts where the chassis keeps them.
//
// A server's factory addresses are one block that starts beside its controller's factory MAC (server fact
// bladeMacAddress); the chassis-assigned block of a location starts beside the controller's chassis-assigned
// MAC (bladePerMacAddress). The cards of a server are its fabricAType..fabricCType facts (the fabric records of
// the blade manager); how many functions a card's ports carry and of which type follow from the card, unless
// the location's `addrinv` facts say otherwise. Per slot and per fabric enablement of chassis-assigned
// addresses are `addrinv chassis` facts; the chassis fabric types come from the I/O modules of each fabric.
#include "addr_inventory.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "blade_mgr.h"
#include "cfg_sets.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "power_state.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace sim {
namespace {

constexpr std::string_view kKind = "addrinv";
constexpr std::string_view kChassis = "chassis";
// The fabric index of the servers' management controllers in the chassis settings.
constexpr int kControllerFabric = 4;
// Offsets inside an address block: the adapter page lies 0x100000 above the controller's address; each
// fabric has 0x20 addresses (two ports, up to sixteen functions), the second half of a double server 0x80.
constexpr uint64_t kAdapterPage = 0x100000;
constexpr uint64_t kFabricStride = 0x20;
constexpr uint64_t kExtensionOffset = 0x80;
constexpr const char *kNotInstalled = "Not Installed";
// Partition state of an enabled function.
constexpr const char *kPartitionEnabled = "2";
// Type codes of the functions after the first: iSCSI, the iSCSI and FCoE-FIP partitions, Ethernet.
constexpr long kIscsi = 0x82, kIscsiPartition = 0xE0, kFcoePartition = 0xE1, kEthernet = 0x7F;
// The generic Infiniband type the chassis settings carry for a fabric of Infiniband modules.
constexpr long kInfiniband = 0x7E;

bool parseMac(std::string_view text, uint64_t &out) {
    unsigned b[6];
    if (text.size() != 17 || std::sscanf(std::string(text).c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2],
                                         &b[3], &b[4], &b[5]) != 6)
        return false;
    out = 0;
    for (unsigned v : b) out = out << 8 | v;
    return true;
}

// Six bytes as upper-case hexadecimal pairs joined by colons (a record carries some hundred of them).
std::string macText(uint64_t v) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(17, ':');
    for (int b = 0; b < 6; ++b) {
        const unsigned byte = static_cast<unsigned>(v >> (40 - 8 * b) & 0xFF);
        text[static_cast<size_t>(3 * b)] = kHex[byte >> 4];
        text[static_cast<size_t>(3 * b + 1)] = kHex[byte & 0xF];
    }
    return text;
}

bool isEthernetCard(long c) { return (c >= 1 && c <= 4) || c == 15 || c == 16; }
// Fibre Channel, SAS, Infiniband and FCoE-WWN functions carry world wide names.
bool carriesWwn(long c) { return (c >= 5 && c <= 11) || c == 14 || c == 17 || c == 18 || c == 0x80; }
// The types the chassis pool assigns addresses to (the first two functions of a port).
bool chassisAssigns(long c) {
    return (c >= 1 && c <= 6) || (c >= 0x0F && c <= 0x11) || (c >= 0x80 && c <= 0x82) || (c >= 0xE0 && c <= 0xE3);
}
bool isInfinibandModule(long c) { return (c >= 9 && c <= 11) || c == 18; }

// Functions per port of a card: a gigabit LOM has an Ethernet and an iSCSI function, a 10 GbE card four
// partitions, Fibre Channel, SAS and Infiniband one; PCIe bypass, reserved and empty fabrics none.
long defaultFunctions(long card) {
    if (card == 1) return 2;
    if (isEthernetCard(card)) return 4;
    if (carriesWwn(card)) return 1;
    return 0;
}

long functionType(long card, long functions, long k) {
    if (k == 1 || !isEthernetCard(card)) return card;
    if (functions == 2) return kIscsi;
    if (k == 2) return kIscsiPartition;
    if (k == 3) return kFcoePartition;
    return kEthernet;
}

std::string addressText(long type, uint64_t mac) { return carriesWwn(type) ? "20:00:" + macText(mac) : macText(mac); }

// An ordered property list. Its builders add each key once; set replaces a key that may be there already.
class Record {
public:
    Record() {
        // A server location's record has some hundreds of keys.
        items_.reserve(256);
    }
    void add(std::string key, std::string value) { items_.emplace_back(std::move(key), std::move(value)); }
    void set(const std::string &key, const std::string &value) {
        for (auto &[k, v] : items_)
            if (k == key) {
                v = value;
                return;
            }
        add(key, value);
    }
    std::string text() const {
        size_t length = 0;
        for (const auto &[k, v] : items_) length += k.size() + v.size() + 2;
        std::string out;
        out.reserve(length);
        for (const auto &[k, v] : items_) {
            if (!out.empty()) out += ',';
            out.append(k).append(1, '=').append(v);
        }
        return out;
    }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// The fabrics of the chassis settings: the server fabrics, then the management controllers'.
std::vector<int> settingFabrics() {
    std::vector<int> out;
    for (uint32_t f = 1; f <= _gPlatInfo()->numServerFabrics && f < kControllerFabric; ++f)
        out.push_back(static_cast<int>(f));
    out.push_back(kControllerFabric);
    return out;
}

// The chassis settings of chassis-assigned addresses and the types the I/O modules give the fabrics, read once
// (settings() keeps them with the reads of the line).
class ChassisSettings {
public:
    ChassisSettings() : fields_(factFields(kKind, kChassis)) {
        // The type of chassis fabric f is that of its first present I/O module (the generic Infiniband type for a
        // fabric of Infiniband modules).
        bool typed[kControllerFabric] = {};
        for (const std::string &n : factIds("iom")) {
            const std::string slot = factOr("iom", n, "iomSlot", "");
            const long number = std::strtol(n.c_str(), nullptr, 10);
            for (int f = 1; f < kControllerFabric; ++f) {
                const char letter = static_cast<char>('A' + f - 1);
                const bool ofFabric =
                    slot.empty() ? (number + 1) / 2 == f : textkit::lowerAscii(slot[0]) == textkit::lowerAscii(letter);
                if (!ofFabric || typed[f] || std::strtol(factOr("iom", n, "iomPresent", "").c_str(), nullptr, 0) == 0)
                    continue;
                const long code = std::strtol(factOr("iom", n, "iomFabricType", "").c_str(), nullptr, 0);
                types_[f] = std::to_string(isInfinibandModule(code) ? kInfiniband : code);
                typed[f] = true;
            }
        }
    }

    std::string get(std::string_view field, const char *def) const {
        for (const auto &[k, v] : fields_)
            if (k == field) return v;
        return def;
    }

    // The type of chassis fabric f ("0" when no module of it is present); the management controllers' fabric is a
    // setting.
    std::string fabricType(int f) const {
        if (f == kControllerFabric) return get("fabricType4", "1");
        return f >= 1 && f < kControllerFabric ? types_[f] : "0";
    }

    std::string slotSelected(uint32_t slot) const { return get("pwwnSlotSelected" + std::to_string(slot), "0"); }

    // WWN_Activated and the type and enablement of every fabric.
    void fabricsInto(Record &r) const {
        r.add("WWN_Activated", get("WWN_Activated", "1"));
        for (int f : settingFabrics()) {
            const std::string n = std::to_string(f);
            r.add("fabricType" + n, fabricType(f));
            r.add("fabricSelected" + n, get("fabricSelected" + n, "0"));
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
    std::string types_[kControllerFabric] = {"0", "0", "0", "0"};
};

std::shared_ptr<const ChassisSettings> settings() {
    return derived<ChassisSettings>("addrinv.settings", [] { return std::make_shared<ChassisSettings>(); });
}

// The slot whose settings a slot follows: the owner of an extension slot, else the slot itself.
uint32_t ownerSlot(uint32_t slot, const BladeSlotInfo &info) {
    const bool extension =
        info.slotStatus == SLOT_STATUS_EXTENSION || info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS;
    return extension && info.masterSlot != 0 ? info.masterSlot : slot;
}

struct Block {
    bool valid = false;
    uint64_t base = 0; // the address of function 1 of port 1 is base + 1
};

Block blockOf(const std::string &controllerMac, bool extension) {
    Block b;
    uint64_t mac = 0;
    if (!parseMac(controllerMac, mac)) return b;
    b.valid = true;
    b.base = mac + kAdapterPage - 1 + (extension ? kExtensionOffset : 0);
    return b;
}

uint64_t offsetOf(long k, int p) {
    const uint64_t fabric = static_cast<uint64_t>(p - 1) / 2, port = static_cast<uint64_t>(p - 1) % 2;
    return fabric * kFabricStride + static_cast<uint64_t>(k - 1) * 2 + port + 1;
}

// The chassis settings of a location's record: the fabrics' types and enablement and the enablement of its
// slot. A location without a server gets these alone.
void slotSettings(Record &r, const BladeLoc &loc, const BladeSlotInfo &info) {
    const std::shared_ptr<const ChassisSettings> chassis = settings();
    const std::string slot = std::to_string(loc.slot);
    const uint32_t settingsSlot = ownerSlot(loc.slot, info);
    chassis->fabricsInto(r);
    // An extension slot follows the slot of its server.
    const std::string selected = chassis->slotSelected(settingsSlot);
    r.add("pwwnSlotSelected" + slot, selected);
    r.add("masterSlotSelected" + slot, selected);
    if (settingsSlot != loc.slot) {
        r.add("pwwnSlotSelected" + std::to_string(settingsSlot), selected);
        r.add("masterSlotSelected" + std::to_string(settingsSlot), selected);
    }
}

// The server part of a location's record; owner is the location of the server whose cards and addresses it
// shows (the location itself, or the owner of an extension slot).
void serverPart(Record &r, const BladeLoc &loc, const std::string &id, const BladeSlotInfo &info,
                const std::string &owner, bool extension) {
    r.add("bladeBIOSDownRev", "0");
    r.add("bladeFwVerDownRev", "0");
    // An extension slot has no controller of its own.
    if (!extension) r.add("bladeQorfSupported" + id, "1");
    auto serverFact = [&](std::string_view field) { return factOr("server", owner, field, ""); };
    const std::string factoryMac = serverFact("bladeMacAddress"), assignedMac = serverFact("bladePerMacAddress");
    if (!extension) {
        r.add("bladeMacAddress" + id, factoryMac);
        r.add("bladePerMacAddress" + id, assignedMac);
    }
    // Nodes of a multi-node sled split the sled's ports: node a takes port 1, node b port 2.
    if (info.slotStatus == SLOT_STATUS_MULTINODE_SLED || info.slotStatus == SLOT_STATUS_MULTINODE_SLED_NO_IDS) {
        r.add("configType1", loc.subSlot == 2 ? "0" : "1");
        r.add("configType2", loc.subSlot == 2 ? "2" : "0");
    }
    const std::vector<std::pair<std::string, std::string>> own = factFields(kKind, id);
    auto ownFact = [&](const std::string &field) -> const std::string * {
        for (const auto &[k, v] : own)
            if (k == field) return &v;
        return nullptr;
    };
    const Block factory = blockOf(factoryMac, extension);
    const Block assigned = blockOf(assignedMac, extension);
    for (uint32_t f = 1; f <= _gPlatInfo()->numServerFabrics && f <= 3; ++f) {
        const char letter = static_cast<char>('A' + f - 1);
        const long card = std::strtol(serverFact(std::string("fabric") + letter + "Type").c_str(), nullptr, 0);
        long functions = defaultFunctions(card);
        if (const std::string *n = ownFact(std::string("functions") + letter))
            functions = std::strtol(n->c_str(), nullptr, 10);
        r.add("fabricPresent" + std::to_string(f), card != 0 ? "1" : "0");
        r.add("cardType" + std::to_string(2 * f), std::to_string(card));
        for (int p = static_cast<int>(2 * f - 1); p <= static_cast<int>(2 * f); ++p) {
            const std::string port = std::to_string(p);
            r.add("portCount" + port, std::to_string(functions));
            for (long k = 1; k <= functions; ++k) {
                const std::string idx = std::to_string(k) + "-" + port;
                const long type = functionType(card, functions, k);
                r.add("macType" + idx, std::to_string(type));
                const uint64_t off = offsetOf(k, p);
                r.add("fMAC" + idx, factory.valid ? addressText(type, factory.base + off) : kNotInstalled);
                r.add("pMAC" + idx, assigned.valid && k <= 2 && chassisAssigns(type)
                                        ? addressText(type, assigned.base + off)
                                        : kNotInstalled);
                r.add("PARTSTAT" + idx, kPartitionEnabled);
                const std::string *console = ownFact("vMAC" + idx);
                r.add("isVMAC" + idx, console ? "1" : "0");
                if (console) r.add("vMAC" + idx, *console);
            }
        }
    }
    // Every other field of the location is a key of its record as it stands.
    for (const auto &[k, v] : own)
        if (k.rfind("functions", 0) != 0 && k.rfind("vMAC", 0) != 0) r.set(k, v);
}

// The address record of a location and the status it is answered with.
struct Inventory {
    uint32_t status = 0;
    std::string text;
};

Inventory readInventory(const BladeLoc &loc) {
    const std::string id = locText(&loc);
    BladeSlotInfo info{};
    if (id.empty()) return {kNotFound, {}};
    // No slot there: no server either.
    if (bm_get_blade_slot_info(loc.slot, &info) != 0) return {PLAT_ERR_SERVER_NOT_PRESENT, {}};
    std::string owner = id;
    const bool extension = loc.subSlot == 0 && (info.slotStatus == SLOT_STATUS_EXTENSION ||
                                                info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS);
    if (extension) owner = std::to_string(info.masterSlot);
    Record r;
    slotSettings(r, loc, info);
    if (factInt("server", owner, "present", 0) == 0) return {PLAT_ERR_SERVER_NOT_PRESENT, r.text()};
    serverPart(r, loc, id, info, owner, extension);
    return {0, r.text()};
}

uint32_t inventory(const char *op, const BladeLoc *loc, char *buf, uint32_t size) {
    if (buf == nullptr || size == 0) return kNotFound;
    buf[0] = '\0';
    if (uint32_t f = fault(op)) return f;
    // Kept with the reads of the line: the address views read the record of each location again.
    char name[48];
    std::snprintf(name, sizeof name, "addrinv.record %u %u", loc->slot, loc->subSlot);
    const BladeLoc at = *loc;
    const auto record = derived<Inventory>(name, [&] { return std::make_shared<Inventory>(readInventory(at)); });
    const uint32_t s = copyOut(record->text, buf, size);
    return s != 0 ? s : record->status;
}

// Whether a server that a change of slot's setting (0: every slot) reaches is powered on (or on its way up
// or down). An extension slot holds no server of its own: its server is counted in its owner's slot.
bool affectsPoweredServer(uint32_t slot) {
    for (const std::string &id : factIds("server")) {
        const BladeLoc *l = mms_blade_str_to_clt(id.c_str());
        if (l == nullptr || factInt("server", id, "present", 0) == 0) continue;
        if (slot != 0 && l->slot != slot) continue;
        if (serverPowerCode(id) != BLADE_POWER_CODE_OFF) return true;
    }
    return false;
}

bool parseState(const std::string &text, int64_t &out) { return textkit::parseDecimal<int64_t>(text, 0, 1, out); }

} // namespace

uint32_t wwnInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = fault("SYSTEM.WWNInfo.get")) return f;
    const std::shared_ptr<const ChassisSettings> chassis = settings();
    Record r;
    chassis->fabricsInto(r);
    for (uint32_t s = 1; s <= _gPlatInfo()->numServerSlots; ++s)
        r.add("pwwnSlotSelected" + std::to_string(s), chassis->slotSelected(s));
    return copyOut(r.text(), buf, size);
}

uint32_t bladeIPInfoGet(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = fault("SERVER.BladeIPInfo.get")) return f;
    const auto list = derived<std::string>("addrinv.bladeipinfo", [] {
        auto text = std::make_shared<std::string>();
        for (const std::string &id : factIds("server")) {
            bool present = false;
            std::string addresses; // in stored order
            forEachField("server", id, [&](std::string_view k, std::string_view v) {
                if (k == "present") present = std::strtol(std::string(v).c_str(), nullptr, 0) != 0;
                else if (k == "bladeMacAddress" || k == "bladePerMacAddress" || k == "bladeIpAddress")
                    addresses.append(1, ',').append(k).append(id).append(1, '=').append(v);
            });
            if (present) text->append(addresses);
        }
        if (!text->empty()) text->erase(0, 1); // the first item's comma
        return text;
    });
    return copyOut(*list, buf, size);
}

// SlotNum=<slot>,SlotState=<0|1> or FabricNum=<1..3|4>,FabricState=<0|1>: the enablement of chassis-assigned
// addresses for a slot or a fabric. The affected hardware is reset, so nothing changes while an affected
// server is powered on.
uint32_t wwnSlotEnableSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("SYSTEM.WWNSlotEnable.set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items) || items.size() != 2) return PLAT_ERR_INVALID_VALUE;
    int64_t state = 0;
    if (!parseState(items[1].second, state)) return PLAT_ERR_INVALID_VALUE;
    std::string field, event;
    if (items[0].first == "SlotNum" && items[1].first == "SlotState") {
        uint32_t slot = 0;
        BladeSlotInfo info{};
        if (!textkit::parseDecimal<uint32_t>(items[0].second, 1, _gPlatInfo()->numServerSlots, slot) ||
            bm_get_blade_slot_info(slot, &info) != 0 || ownerSlot(slot, info) != slot)
            return PLAT_ERR_INVALID_VALUE;
        if (factInt(kKind, kChassis, "externallyManaged" + items[0].second, 0) != 0)
            return PLAT_ERR_ADDR_EXTERNALLY_MANAGED;
        if (affectsPoweredServer(slot)) return PLAT_ERR_SERVER_POWERED_ON;
        field = "pwwnSlotSelected" + items[0].second;
        event = "chassis-assigned addresses of slot " + items[0].second;
    } else if (items[0].first == "FabricNum" && items[1].first == "FabricState") {
        int fabric = 0;
        for (int f : settingFabrics())
            if (items[0].second == std::to_string(f)) fabric = f;
        if (fabric == 0) return PLAT_ERR_INVALID_VALUE;
        if (std::strtol(settings()->fabricType(fabric).c_str(), nullptr, 10) == kInfiniband)
            return PLAT_ERR_ADDR_FABRIC_UNSUPPORTED;
        if (affectsPoweredServer(0)) return PLAT_ERR_SERVER_POWERED_ON;
        field = "fabricSelected" + items[0].second;
        event = "chassis-assigned addresses of fabric " + items[0].second;
    } else {
        return PLAT_ERR_INVALID_VALUE;
    }
    Tx tx;
    const ChangeWatch watch;
    if (!setFact(kKind, kChassis, field, state != 0 ? "1" : "0")) return kStoreFailure;
    // the state it has already: no change, and no hardware is reset
    if (watch.changed()) {
        journal("propchange", "SYSTEM.WWNSlotEnable", list);
        journal("event", event + (state != 0 ? " enabled" : " disabled"), "affected hardware reset");
    }
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim

extern "C" {

uint32_t PWWNGetInfoByClt(uint32_t, const BladeLoc *loc, char *buf, uint32_t size) {
    if (loc == nullptr) return sim::kNotFound;
    const BladeLoc l = *loc;
    return sim::inventory("PWWNGetInfoByClt", &l, buf, size);
}

uint32_t PWWNGetInfoByIndex(uint32_t, uint32_t slot, char *buf, uint32_t size) {
    if (slot == 0 || slot > 0xFF) return sim::kNotFound;
    const BladeLoc l{static_cast<uint8_t>(slot), 0};
    return sim::inventory("PWWNGetInfoByIndex", &l, buf, size);
}

int isQuintaraEnabled(uint32_t slot) {
    // No answer from the modules: no information.
    if (sim::fault("isQuintaraEnabled") != 0) return 2;
    return sim::factInt("addrinv", "chassis", "externallyManaged" + std::to_string(slot), 0) != 0 ? 1 : 0;
}

} // extern "C"
