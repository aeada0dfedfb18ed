// I/O module service: presence and records of the I/O modules from their facts, power from the power manager.
#include "iom_svc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cfg_sets.h"
#include "net_validate.h"
#include "plat_info.h"
#include "plat_status.h"
#include "power_state.h"
#include "prop_tables.h"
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
    textkit::copyBounded(info->slotLabel, sizeof info->slotLabel, sim::factOr("iom", id, "iomSlot", ""));
    info->stackingRevision = static_cast<uint8_t>(sim::factInt("iom", id, "iomCmdRevision", 0));
    info->stackRole = static_cast<uint32_t>(sim::factInt("iom", id, "iomStackRole", 2));
    info->unit = static_cast<uint8_t>(sim::factInt("iom", id, "iomUnit", 0));
    textkit::copyBounded(info->stackId, sizeof info->stackId, sim::factOr("iom", id, "iomStackID", ""));
    return 0;
}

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

// ------------------------------------------------------------------ management of the I/O modules
// The management port of a module: its MAC address (iomMgmtMacAddress; none for a module without Ethernet
// management), its network settings (iomDhcpEnabled, iomIpAddress, iomSubnetMask, iomGateway), the user name
// (iomMgmtUser) and, as salted hashes only, the password and the SNMP community string (iomsecret facts, which
// no property list shows).
namespace {

bool macOf(const std::string &text, uint8_t mac[6]) {
    unsigned b[6] = {};
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
    return true;
}

bool hasEthernetManagement(uint32_t n) {
    uint8_t mac[6] = {};
    if (!macOf(sim::factOr("iom", std::to_string(n), "iomMgmtMacAddress", ""), mac)) return false;
    for (uint8_t b : mac)
        if (b != 0) return true;
    return false;
}

bool printable(std::string_view text, size_t minLen, size_t maxLen) {
    return text.size() >= minLen && text.size() <= maxLen && !textkit::hasControl(text);
}

} // namespace

extern "C" {

uint32_t iom_get_nic_info(uint32_t n, IomNicRecord *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_nic_info")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(record, 0, sizeof *record);
    macOf(sim::factOr("iom", std::to_string(n), "iomMgmtMacAddress", ""), record->mac);
    return 0;
}

uint32_t IsIomUserPwdSettable(uint32_t n, int force) {
    if (uint32_t f = sim::fault("IsIomUserPwdSettable")) return f;
    if (!validModule(n) || !present(n)) return IOM_SETTABLE_NOT_PRESENT;
    const std::string id = std::to_string(n);
    if (sim::factInt("iom", id, "iomBypassModeIsEnabled", 0) == 1) return IOM_SETTABLE_SECURE_MODE;
    if (sim::iomStatusWord(n) != IOM_STATUS_READY) return IOM_SETTABLE_POWERED_OFF;
    if (!hasEthernetManagement(n)) return IOM_SETTABLE_NOT_SUPPORTED;
    const int64_t role = sim::factInt("iom", id, "iomStackRole", 2);
    if (role != 2 && !(role == 0 && force == 1)) return IOM_SETTABLE_STACKED;
    return IOM_SETTABLE;
}

uint32_t iom_get_mgmt_info(uint32_t n, IomMgmtInfo *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_mgmt_info")) return f;
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    std::memset(info, 0, sizeof *info);
    textkit::copyBounded(info->userName, sizeof info->userName,
                         sim::factOr("iom", std::to_string(n), "iomMgmtUser", "root"));
    return 0;
}

uint32_t iom_set_mgmt_info(uint32_t n, const IomMgmtInfo *info, uint32_t sid) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_set_mgmt_info")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = std::to_string(n);
    if (sim::factInt("iom", id, "iomMgmtBusy", 0) != 0) return PLAT_ERR_BUSY;
    const std::string user(info->userName, strnlen(info->userName, sizeof info->userName));
    const std::string password(info->password, strnlen(info->password, sizeof info->password));
    const std::string community(info->community, strnlen(info->community, sizeof info->community));
    if (!printable(user, 1, 32) || (!password.empty() && !printable(password, 6, 32)) ||
        (!community.empty() && !printable(community, 1, 20)))
        return PLAT_ERR_INVALID_VALUE;
    sim::Tx tx;
    bool ok = sim::setFact("iom", id, "iomMgmtUser", user);
    // An empty password or community leaves the stored one as it is.
    if (ok && !password.empty()) ok = sim::storeSecretFact("iomsecret", id, "password", password);
    if (ok && !community.empty()) ok = sim::storeSecretFact("iomsecret", id, "community", community);
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", "switch-" + id + " management settings",
                 std::string(password.empty() ? "" : "password ") + (community.empty() ? "" : "community"));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t iom2slot(uint32_t n) { return 31 + n; }

} // extern "C"

namespace sim {

uint32_t iomInfoSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("IOM.IOInfo.set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    uint32_t n = 0;
    if (!splitList(list, items) || items.size() < 2 || items[0].first != "iomNumber" ||
        !textkit::parseDecimal<uint32_t>(items[0].second, 1, _gPlatInfo()->numIoms, n))
        return PLAT_ERR_INVALID_VALUE;
    if (!present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = std::to_string(n);
    Tx tx;
    const ChangeWatch watch;
    for (size_t i = 1; i < items.size(); ++i) {
        const auto &[key, value] = items[i];
        if (key.size() <= id.size() || key.compare(key.size() - id.size(), id.size(), id) != 0)
            return PLAT_ERR_INVALID_VALUE;
        const std::string field = key.substr(0, key.size() - id.size());
        bool valid = false;
        if (field == "iomDhcpEnabled") valid = value == "0" || value == "1";
        else if (field == "iomIpAddress") valid = validate_ip(VALIDATE_IPV4_ADDRESS, value.c_str()) == 0;
        else if (field == "iomSubnetMask") valid = validate_ip(VALIDATE_IPV4_NETMASK, value.c_str()) == 0;
        else if (field == "iomGateway") valid = validate_ip(VALIDATE_IPV4_GATEWAY, value.c_str()) == 0;
        if (!valid) return PLAT_ERR_INVALID_VALUE;
        if (!setFact("iom", id, field, value)) return kStoreFailure;
    }
    if (watch.changed()) journal("propchange", "IOM.IOInfo", list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim
