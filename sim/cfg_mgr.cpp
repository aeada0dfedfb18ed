// Configuration manager: keys in the store's cfg table, with the session's rights checked on writes.
#include "cfg_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <random>
#include <string>
#include <vector>

#include "cfg_keys.h"
#include "media_state.h"
#include "fw_versions.h"
#include "plat_info.h"
#include "power_state.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace {

// The keys that hold numbers, with their ranges: the switches (0 or 1), time-outs in seconds, port numbers,
// percentages and codes. A time-out whose range begins above 0 may also be 0 where zeroOff says so (no
// time-out).
struct NumberKey {
    std::string_view key;
    int64_t min, max;
    bool zeroOff = false;
};
constexpr NumberKey kNumberKeys[] = {
    // session management: idle time-outs of the web server, telnet, SSH and the command line
    {"WEBSERVER_timeout", 60, 10800},
    {"TELNET_timeout", 60, 10800},
    {"SSH_timeout", 60, 10800},
    {"VELMAR_timeout", 60, 10800, true},
    // remote hosts, SNMP, LCD, thermal and KVM settings
    {"NETWORK_TFTP_enable", 0, 1},
    {"NTP_enable", 0, 1},
    {"NTP_max_dist", 1, 128},
    {"CHASSIS_LOGGING_remote_syslog_enable", 0, 1},
    {"CHASSIS_LOGGING_remote_syslog_port", 1, 65535},
    {"SNMP_enable", 0, 1},
    {"SNMP_DiscoveryPort_set", 1, 65535},
    {"SNMP_AlertPort_set", 1, 65535},
    {"LCD_orientation", 0, 1},
    {"LCD_buttons_enable", 0, 1},
    {"THERMAL_mfs", 0, 100},
    {"THERMAL_ecm", 0, 1},
    {"LKVM_enable_zhc_telnet", 0, 1},
    {"LKVM_enable_front_panel", 0, 1},
    // the servers' power buttons of a sled chassis
    {"DEPLOY_BLADE_POWER_button_disable", 0, 1},
    // directory services
    {"AD_enable", 0, 1},
    {"AD_cert_validate_enable", 0, 1},
    {"AD_timeout", 15, 300},
    {"AD_schema_ext", 1, 2},
    {"AD_filter_enable", 0, 1},
    {"AD_dc_srvlookup_enable", 0, 1},
    {"AD_dc_srvlookup_user_domain", 0, 1},
    {"AD_gc_srvlookup_enable", 0, 1},
    {"GENLDAP_enable", 0, 1},
    {"GENLDAP_server_port", 1, 65535},
    {"GENLDAP_group_attribute_is_dn", 0, 1},
    {"GENLDAP_cert_validate_enable", 0, 1},
    {"GENLDAP_connect_timeout_seconds", 1, 300},
    {"GENLDAP_search_timeout_seconds", 1, 300},
    {"GENLDAP_srvlookup_enable", 0, 1},
    // controller tuning
    {"ZHC_FIRMWARE_default_cred_warning", 0, 1},
    {"ENFORCED_USERBLOCK_enable", 0, 1},
    {"SSH_chassis_name_prompt_enable", 0, 1},
    {"BLADESLOT_NAME_use_dns_domain_name", 0, 1},
};

// The text keys with a longest text: the asset tag holds at most 64 characters (what its command's help promises and
// its report shows); a longer text is an invalid value.
struct TextKey {
    std::string_view key;
    size_t maxLength;
};
constexpr TextKey kTextKeys[] = {
    {"CHASSIS_asset_tag", 64},
};

// Decodes the qualifier into the instance index of the key.
int64_t instanceOf(CfgKeyQualifier q) {
    if (q.flags & 0x04000000u) return 0; // a write inside a transaction (index word holds the transaction)
    if ((q.flags & 0x80000000u) == 0) return 0;
    if (q.flags & 0x40000000u) return (q.index >> 9) & 0xFFFu;
    return (q.flags >> 16) & 0x1FFu;
}

// The user keys ZHC_USER_NAME_<n> and ZHC_USER_PRIVILEGE_<n> (n = 1 to 16) show the session manager's users:
// the name (empty for a free slot) and the privilege mask in hexadecimal, whose bit 0 is the user's enable.
std::optional<std::string> userKey(std::string_view key) {
    int64_t n = 0;
    bool name = false;
    for (std::string_view prefix : {std::string_view("ZHC_USER_NAME_"), std::string_view("ZHC_USER_PRIVILEGE_")}) {
        if (key.substr(0, prefix.size()) != prefix) continue;
        const std::string rest(key.substr(prefix.size()));
        if (rest.empty() || rest.size() > 2 || rest.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        n = std::atoll(rest.c_str());
        name = prefix == "ZHC_USER_NAME_";
        break;
    }
    if (n < 1 || n > 16) return std::nullopt;
    sim::Stmt s("SELECT name, priv, enabled FROM users WHERE idx=?1");
    s.bind(1, n);
    if (!s.step()) return std::string(name ? "" : "0x0");
    if (name) return s.text(0);
    const uint32_t priv = (static_cast<uint32_t>(s.integer(1)) & ~1u) | (s.integer(2) != 0 ? 1u : 0u);
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", priv);
    return std::string(text);
}

// The management NIC's keys live in its property sets (NIC NicCfgInfo, NicCfgIPV6Info); a read by name
// answers from there, so both reads agree.
// So do the controller's DNS keys; the two IPv6 servers are named DNSIPv6Server<n> there.
std::optional<std::string> nicKey(std::string_view key) {
    // The chassis controller's MAC address is the management NIC's.
    if (key == "RO_chassis_mac_addr1") key = "MACAddress";
    else if (key == "DNS_IPV6_server1") key = "DNSIPv6Server1";
    else if (key == "DNS_IPV6_server2") key = "DNSIPv6Server2";
    const bool dns = key == "DNS_server1" || key == "DNS_server2" || key == "DNS_dhcp_enable" ||
                     key == "DNS_IPV6_dhcp_enable" || key.substr(0, 13) == "DNSIPv6Server";
    if (key != "MACAddress" && key.substr(0, 12) != "NETWORK_NIC_" && !dns) return std::nullopt;
    const bool ipv6 = key.find("IPV6") != std::string_view::npos || key.find("IPv6") != std::string_view::npos;
    const std::string list = sim::propList("NIC", ipv6 ? "NicCfgIPV6Info" : "NicCfgInfo");
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t end = list.find(',', pos);
        if (end == std::string::npos) end = list.size();
        const std::string_view item(list.data() + pos, end - pos);
        const size_t eq = item.find('=');
        if (eq != std::string_view::npos && item.substr(0, eq) == key) return std::string(item.substr(eq + 1));
        pos = end + 1;
    }
    return std::nullopt;
}

// The running firmware's version is the active controller's (sim/fw_versions.h), in its short form. A finished
// update of a controller sets the time of the last update: what is due is settled before that key is read.
std::optional<std::string> firmwareKey(std::string_view key) {
    if (key == "ZHC_FIRMWARE_last_update") sim::settleFirmwareUpdates();
    if (key != "RO_zhc_fw_version_string") return std::nullopt;
    return sim::zhcShortVersion(sim::zhcUnitVersion(std::to_string(GetActiveZHCSlotId())));
}

uint32_t readKey(const char *op, const char *key, int64_t idx, char *buf, uint32_t size) {
    if (key == nullptr || buf == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    auto v = idx == 0 ? userKey(key) : std::nullopt;
    if (!v && idx == 0) v = firmwareKey(key);
    if (!v) v = sim::cfgGet(key, idx);
    if (!v && idx == 0) v = nicKey(key);
    if (!v) {
        buf[0] = '\0';
        return sim::kNotFound;
    }
    return sim::copyOut(*v, buf, size);
}

// The key exists, and the value is one it can hold: no control character (an export writes one line per value)
// and, for a number key, a number of its range.
uint32_t valueStatus(const char *key, const char *value) {
    if (!sim::cfgExists(key)) return sim::kNotFound;
    if (textkit::hasControl(value) || !sim::cfgValueFits(key, value)) return PLAT_ERR_CFG_INVALID_VALUE;
    for (const TextKey &t : kTextKeys)
        if (t.key == key && std::strlen(value) > t.maxLength) return PLAT_ERR_INVALID_VALUE;
    return 0;
}

uint32_t writeKey(const char *op, uint32_t sid, bool checkRights, const char *key, int64_t idx, const char *value) {
    if (key == nullptr || value == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    if (checkRights) {
        if (uint32_t r = sim::checkConfigWrite(sid, key); r != 0) return r;
    }
    if (uint32_t r = valueStatus(key, value); r != 0) return r;
    if (std::optional<uint32_t> r = sim::nvextEnableWrite(key, value)) return *r;
    // The value, its journal line and its chassis-log record are one commit. A value written again unchanged
    // is no change: nothing is journalled (nor logged).
    sim::Tx tx;
    if (!tx.ok()) return sim::kStoreFailure;
    const sim::ChangeWatch watch;
    if (!sim::cfgSet(key, value, idx)) return sim::kStoreFailure;
    if (watch.changed()) sim::journal("cfgchange", key, std::to_string(idx));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t tableGet(const char *key, char *buf, uint32_t size) { return readKey("cfgMgrTable.get", key, 0, buf, size); }
uint32_t tableSet(uint32_t sid, const char *key, const char *value) {
    return writeKey("cfgMgrTable.set", sid, true, key, 0, value);
}

constexpr CfgMgrTable kTable = {tableGet, tableSet};

bool startsWithAny(const std::string &key, const std::string &prefixes) {
    size_t pos = 0;
    while (pos <= prefixes.size()) {
        size_t end = prefixes.find(',', pos);
        if (end == std::string::npos) end = prefixes.size();
        const std::string p = prefixes.substr(pos, end - pos);
        if (!p.empty() && key.compare(0, p.size(), p) == 0) return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

namespace sim {

bool cfgValueFits(std::string_view key, std::string_view value) {
    for (const NumberKey &k : kNumberKeys) {
        if (k.key != key) continue;
        int64_t n = 0;
        if (!textkit::parseDecimal(value, k.min, k.max, n)) return k.zeroOff && value == "0";
        return true;
    }
    return true;
}

bool restoreProfileConfig(const std::string &prefixes) {
    const nlohmann::json profile = loadProfile(metaGet("family").value_or(defaultFamily()));
    if (profile.is_null()) return false; // a profile that cannot be read restores nothing, and removes nothing
    const bool all = prefixes.empty();
    std::vector<std::string> keys;
    {
        Stmt s("SELECT DISTINCT key FROM cfg ORDER BY key");
        while (s.step()) keys.push_back(s.text(0));
    }
    Tx tx;
    for (const std::string &k : keys) {
        if (!all && !startsWithAny(k, prefixes)) continue;
        Stmt d("DELETE FROM cfg WHERE key=?1");
        d.bind(1, k);
        if (!d.run()) return false;
    }
    // Put the profile's keys back (the same seeding rules: a value, an array of instances or an object).
    if (auto it = profile.find("cfg"); it != profile.end()) {
        for (auto kv = it->begin(); kv != it->end(); ++kv) {
            if (!all && !startsWithAny(kv.key(), prefixes)) continue;
            const nlohmann::json &v = kv.value();
            auto text = [](const nlohmann::json &item) {
                return item.is_string() ? item.get<std::string>() : item.dump();
            };
            if (v.is_array()) {
                for (size_t i = 0; i < v.size(); ++i)
                    if (!cfgSet(kv.key(), text(v[i]), static_cast<int64_t>(i))) return false;
            } else if (v.is_object()) {
                for (auto e = v.begin(); e != v.end(); ++e)
                    if (!cfgSet(kv.key(), text(e.value()), std::atoll(e.key().c_str()))) return false;
            } else if (!cfgSet(kv.key(), text(v))) {
                return false;
            }
        }
    }
    return tx.commit();
}

// Configuration resets of the chassis controller: all of the configuration ("ResetCfg", which the
// controller finishes with a restart) or one feature ("<Feature>ResetToDefault").
uint32_t zhcConfigReset(uint32_t sid, const char *text) {
    if (uint32_t f = fault("ZHC.ResetCfg")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    const std::string action = text ? text : "";
    if (action == "ResetCfg") {
        if (factInt("zhc", "chassis", "resetCfgPending", 0) != 0) return PLAT_ERR_CFG_RESET_PENDING;
        if (!restoreProfileConfig("")) return kStoreFailure;
        Tx tx;
        if (!setFact("zhc", "chassis", "resetCfgPending", "1")) return kStoreFailure;
        journal("event", "configuration reset to defaults", "sid " + std::to_string(sid));
        return tx.commit() ? 0 : kStoreFailure;
    }
    static constexpr const char *kFeatures[][2] = {{"PcapResetToDefault", "pcap"},
                                                   {"DpseResetToDefault", "dpse"},
                                                   {"AdResetToDefault", "ad"},
                                                   {"QorfResetToDefault", "qorf"}};
    for (const auto &f : kFeatures) {
        if (action != f[0]) continue;
        if (!restoreProfileConfig(factOr("cfgreset", f[1], "prefixes", f[1]))) return kStoreFailure;
        journal("event", std::string(f[1]) + " configuration reset to defaults", "sid " + std::to_string(sid));
        return 0;
    }
    return PLAT_ERR_INVALID_VALUE;
}

} // namespace sim

extern "C" {

uint32_t cfgGetByName(int, CfgKeyQualifier q, const char *key, char *buf, uint32_t size) {
    // The special read answers the key's factory default (the cfgdefault facts) where the profile has one.
    if (key != nullptr && buf != nullptr && size != 0 && q.index == 0 && q.flags == 0x88000000u) {
        if (uint32_t f = sim::fault("cfgGetByName")) return f;
        if (auto d = sim::fact("cfgdefault", key, "value")) return sim::copyOut(*d, buf, size);
    }
    return readKey("cfgGetByName", key, instanceOf(q), buf, size);
}

uint32_t cfgGetByIndx(int, CfgKeyQualifier q, uint32_t item, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("cfgGetByIndx")) return f;
    auto key = sim::fact("cfgitem", std::to_string(item), "key");
    if (!key) return sim::kNotFound;
    return readKey("cfgGetByIndx.key", key->c_str(), instanceOf(q), buf, size);
}

uint32_t cfgSetByName(int, CfgKeyQualifier q, const char *key, const char *value) {
    return writeKey("cfgSetByName", 0, false, key, instanceOf(q), value);
}

uint32_t cfgSetByNameWithPrivCheck(uint32_t sid, int, CfgKeyQualifier q, const char *key, const char *value) {
    return writeKey("cfgSetByNameWithPrivCheck", sid, true, key, instanceOf(q), value);
}

uint32_t cfgCheckByName(const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("cfgCheckByName")) return f;
    return valueStatus(key, value);
}

uint32_t cfgUnitOfWorkOp(int op, uint32_t *txid) {
    if (uint32_t f = sim::fault("cfgUnitOfWorkOp")) return f;
    sqlite3 *h = sim::db();
    if (h == nullptr) return sim::kStoreFailure;
    switch (op) {
    case CFG_UOW_OPEN: {
        sim::releaseSnapshot(); // a unit of work writes: the line's reads before it were a snapshot of their own
        if (sqlite3_get_autocommit(h) == 0) return PLAT_ERR_CFG_UNIT_OF_WORK_OPEN;
        if (!sim::exec("BEGIN IMMEDIATE")) return sim::kStoreFailure;
        static std::minstd_rand rng(std::random_device{}());
        if (txid) *txid = 1 + rng() % 511;
        return 0;
    }
    case CFG_UOW_COMMIT: return sim::exec("COMMIT") ? 0 : sim::kStoreFailure;
    case CFG_UOW_ABANDON: return sim::exec("ROLLBACK") ? 0 : sim::kStoreFailure;
    default: return sim::kNotFound;
    }
}

uint32_t os_notify_cfgchg(const char *key) {
    sim::journal("event", "cfg notify", key ? key : "");
    return 0;
}

int cfg_forced_password_change_needed(uint32_t) { return sim::metaGet("forced_password_change") == "1" ? 1 : 0; }

const CfgMgrTable *GetcfgMgrTableInterface(void) { return &kTable; }

// The texts of the manager's statuses are the cfgerror facts (id: the status as "0x%x").
int cfgErrorText(uint32_t status, char *text, uint32_t size) {
    if (text == nullptr || size == 0) return 0;
    text[0] = '\0';
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", status);
    const std::string found = sim::factOr("cfgerror", id, "text", "");
    if (found.empty() || sim::copyOut(found, text, size) != 0) return 0;
    return static_cast<int>(std::strlen(text));
}

} // extern "C"
