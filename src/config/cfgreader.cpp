// The configuration value reader: entry points, dispatch by group, and the rules of the user, directory,
// alert destination, location, alerting, network, tuning and serial groups; the two index lookups.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "cert_mgr.h"
#include "cfgreader_internal.h"
#include "net_settings.h"
#include "plat_info.h"
#include "serial_settings.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfg {

namespace {

constexpr const char *kSource = "cfgreader";
constexpr const char *kMsgNetwork = "Failed to get information from network.";
constexpr const char *kMsgCfgMgr = "Failed to get information from Config Manager";

uint32_t gServerInfoNaMark = 0;
uint32_t gCapabilityNaMark = 0;

std::string dec(long long v) { return std::to_string(v); }

// Stored hexadecimal (or other C-prefixed) number; 0 when unreadable.
unsigned long parseNumber(const std::string &s, int base) { return std::strtoul(s.c_str(), nullptr, base); }

uint32_t readUserAdmin(const std::string &key, int32_t n, std::string &out) {
    uint32_t sid = VelmarGetSidValue();
    if (equalNoCase(key, "ZHC_USER_ID")) {
        out = dec(n);
        return 0;
    }
    using SsnGet = uint32_t (*)(uint32_t, uint32_t, char *, uint32_t);
    SsnGet snmp = nullptr;
    if (equalNoCase(key, "ZHC_USER_SNMPv3_ENABLED")) snmp = ssn_get_snmpv3enable;
    else if (equalNoCase(key, "ZHC_USER_SNMPv3_AUTH_TYPE")) snmp = ssn_get_snmpv3authtype;
    else if (equalNoCase(key, "ZHC_USER_SNMPv3_PRIV_TYPE")) snmp = ssn_get_snmpv3privtype;
    if (snmp) {
        char buf[kValueSize] = {};
        uint32_t s = snmp(sid, static_cast<uint32_t>(n - 1), buf, sizeof buf);
        out = buf;
        return s;
    }
    if (equalNoCase(key, "Enabled")) {
        std::string stored;
        uint32_t s = cfgRead("ZHC_USER_PRIVILEGE_" + dec(n), stored);
        out = (parseNumber(stored, 16) & 1u) ? "1" : "0";
        return s;
    }
    return cfgRead(key + "_" + dec(n), out);
}

uint32_t readActiveDirectory(const std::string &key, std::string &out) {
    uint32_t instance = 0;
    if (equalNoCase(key, "AD_SCL_enable")) instance = 1;
    else if (equalNoCase(key, "AD_SSO_enable")) instance = 2;
    else return cfgRead(key, out);
    char buf[kValueSize] = {};
    uint32_t s = GetCfgmgrOptionProperty(instance, "AD_tfa_sso_enable_bitmask", buf, sizeof buf);
    out = buf;
    return s;
}

// Trap and e-mail destinations (n = 1 to 4).
uint32_t readAlertDest(bool traps, const std::string &key, int32_t n, std::string &out) {
    if (equalNoCase(key, "Trap_index") || equalNoCase(key, "Alert_index")) {
        out = dec(n);
        return 0;
    }
    for (const char *k : {"ALERT_SNMP_HOSTIP", "ALERT_SNMP_COMMUNITY", "ALERT_EMAIL_ADDR", "ALERT_EMAIL_NAME"}) {
        if (!equalNoCase(key, k)) continue;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d", n - 1);
        return cfgRead(key + suffix, out);
    }
    if (equalNoCase(key, "ALERT_SNMP_dest_enable") || equalNoCase(key, "ALERT_EMAIL_dest_enable")) {
        std::string mask;
        uint32_t s = cfgRead(key, mask);
        bool on = n >= 1 && n <= 32 && ((parseNumber(mask, 16) >> (n - 1)) & 1u);
        out = on ? "1" : "0";
        return s;
    }
    if (traps && (equalNoCase(key, "ALERT_SNMPv3_USER_ID_") || equalNoCase(key, "ALERT_SNMPv3_USER_ID"))) {
        bool numberForm = equalNoCase(key, "ALERT_SNMPv3_USER_ID_");
        std::string stored;
        uint32_t s = cfgRead("ALERT_SNMPv3_USER_ID_" + dec(n - 1), stored);
        if (stored.empty()) {
            out.clear();
            return 0;
        }
        if (numberForm) {
            out = dec(static_cast<long long>(std::strtoul(stored.c_str(), nullptr, 10)) + 1).substr(0, 3);
            return s;
        }
        if (s != 0) {
            out = stored;
            return s;
        }
        unsigned long user = std::strtoul(stored.c_str(), nullptr, 10);
        char name[kValueSize] = {};
        uint32_t st = VelmarGetConfigGetPropertyValue("cfgUserAdmin", "ZHC_USER_NAME", static_cast<uint16_t>(user + 1),
                                                      0, name, sizeof name);
        out = name;
        return st;
    }
    if (traps) return cfgRead(key, out);
    out.clear();
    return 0;
}

uint32_t readLdapRoleGroup(const std::string &key, int32_t n, std::string &out) {
    if (equalNoCase(key, "LDAP_Role_index")) {
        out = dec(n);
        return 0;
    }
    if (equalNoCase(key, "GENLDAP_ROLE_dn") || equalNoCase(key, "GENLDAP_ROLE_privilege"))
        return cfgRead(key + "_" + dec(n), out);
    out.clear();
    return 0;
}

uint32_t readAlerting(const std::string &key, std::string &out) {
    if (equalNoCase(key, "ALERT_glob_enable")) {
        uint32_t s = cfgRead(key, out);
        if (equalNoCase(out, "0x0") || equalNoCase(out, "0x07")) out = "0";
        else if (equalNoCase(out, "0x70")) out = "1";
        return s;
    }
    if (equalNoCase(key, "ALERT_cond_enable")) {
        if (!IsBladeEnclosure()) return VELMAR_ERR_NOT_SUPPORTED;
        return cfgRead(key, out);
    }
    return cfgRead(key, out);
}

enum class Channel { Print, Error };

void message(Channel ch, const char *text) {
    if (ch == Channel::Print) VelmarPrint("%s", text);
    else VelmarError("%s", text);
}

// One network list, then the key looked up in it.
uint32_t readNetworkList(uint32_t listStatus, const std::string &list, bool complain, Channel ch,
                         const std::string &key, std::string &out) {
    if (list.empty()) {
        if (complain) message(ch, kMsgNetwork);
        return listStatus;
    }
    lookup(list, key, out);
    return listStatus;
}

// The network settings service answers one list for every key of a group.
uint32_t nicServiceList(uint32_t (*svc)(uint32_t, char *, uint32_t, const char *), const char *name,
                        const std::string &key, std::string &list) {
    const std::string memoKey = std::string("N|") + name;
    uint32_t s = 0;
    if (recalled(memoKey, s, list)) return s;
    std::string buf(kScratchSize, '\0');
    s = svc(VelmarGetSidValue(), buf.data(), static_cast<uint32_t>(buf.size()), key.c_str());
    buf.back() = '\0';
    list.assign(buf.c_str());
    remember(memoKey, s, list);
    return s;
}

uint32_t readCurrentIPv6(const std::string &key, int32_t listing, std::string &out) {
    std::string list;
    uint32_t s = listRead("NIC", "NicCurrentIPv6Info", list);
    if (list.empty()) return s;
    if (!equalNoCase(key, "CurrentIPv6Address%i")) {
        lookup(list, key, out);
        return s;
    }
    std::string countText;
    s = static_cast<uint32_t>(lookup(list, "CurrentIPv6AddrCount", countText));
    unsigned long count = std::strtoul(countText.c_str(), nullptr, 10);
    auto show = [&](const std::string &addr) {
        if (listing) VelmarPrint("# %s=%s", "cfgCurrentIPv6Address", addr.c_str());
        else VelmarPrint("%s", addr.c_str());
    };
    if (count == 0) {
        out.clear();
        show(out);
        return s;
    }
    for (unsigned long i = 0; i < count; ++i) {
        out.clear();
        int found = lookup(list, "CurrentIPv6Address" + std::to_string(i), out);
        s = static_cast<uint32_t>(found);
        if (found == 0) show(out);
    }
    return s;
}

// Scratch read for the tuning keys: the read's status; the value in `value`.
uint32_t scratchRead(const std::string &key, std::string &value) { return cfgRead(key, value, kScratchSize); }

// The tuning keys of one family: the controller log switch of the blade enclosure, the rack-style management
// mode and the switch configuration of the sled chassis; `handled` tells whether key is one of them.
uint32_t readFamilyTuning(const std::string &key, std::string &out, bool &handled) {
    std::string v;
    handled = true;
    if (equalNoCase(key, "CHASSIS_LOGGING_zullog_enable")) {
        if (!IsBladeEnclosure()) return VELMAR_ERR_NOT_SUPPORTED;
        if (uint32_t s = scratchRead(key, v); s != 0) return s;
        if (v.empty()) {
            message(Channel::Error, kMsgCfgMgr);
            return 0;
        }
        out = std::strtol(v.c_str(), nullptr, 0) == 0 ? "1" : "0";
        return 0;
    }
    if (equalNoCase(key, "ZHC_RackStyleManagementMode")) {
        if (!IsSledChassis()) return VELMAR_ERR_NOT_SUPPORTED;
        if (scratchRead(key, v) != 0) {
            message(Channel::Error, kMsgCfgMgr);
            return VELMAR_ERR_FAILED;
        }
        if (v.empty()) message(Channel::Error, kMsgCfgMgr);
        else if (v == "0" || v == "1" || v == "2") out = v;
        return 0;
    }
    if (equalNoCase(key, "SLED_SWITCH_config_id")) {
        if (!IsSledChassis()) return VELMAR_ERR_NOT_SUPPORTED;
        if (uint32_t s = scratchRead(key, v); s != 0) return s;
        if (v.empty()) message(Channel::Error, kMsgCfgMgr);
        else if (v.size() == 1 && v[0] >= '1' && v[0] <= '6') out = v;
        return 0;
    }
    handled = false;
    return 0;
}

// The names of a tuning value stored as a number; the first name is that of the number `first`.
struct ValueNames {
    int first;
    const char *names[3];
};
constexpr ValueNames kTlsNames{0, {"TLSv1.0+", "TLSv1.1+", "TLSv1.2+"}};
constexpr ValueNames kSmbNames{1, {"SMBv1", "SMBv2", "SMBv3"}};

// Tuning keys shown as stored (or by the name of the stored number).
struct CopyRule {
    const char *key;
    bool sledOnly;
    bool reportFailure;
    Channel ch;
    const ValueNames *names;
};
constexpr CopyRule kCopyRules[] = {
    {"BLADESLOT_NAME_use_dns_domain_name", false, true, Channel::Print, nullptr},
    {"SSH_chassis_name_prompt_enable", false, true, Channel::Error, nullptr},
    {"ZHC_customization", true, false, Channel::Print, nullptr},
    {"WEBSERVER_tls_version", false, true, Channel::Print, &kTlsNames},
    {"REPOSITORY_smb_version", false, false, Channel::Print, &kSmbNames},
};

uint32_t readCopyRule(const CopyRule &r, const std::string &key, std::string &out) {
    if (r.sledOnly && !IsSledChassis()) return VELMAR_ERR_NOT_SUPPORTED;
    std::string v;
    if (uint32_t s = scratchRead(key, v); s != 0) {
        if (r.reportFailure) message(r.ch, kMsgCfgMgr);
        return s;
    }
    if (v.empty()) {
        message(r.ch, kMsgCfgMgr);
        return 0;
    }
    out = v;
    if (r.names != nullptr)
        for (int i = 0; i < 3; ++i)
            if (v == std::to_string(r.names->first + i)) out = r.names->names[i];
    return 0;
}

uint32_t readZulTuning(const std::string &key, std::string &out) {
    auto is = [&](const char *k) { return equalNoCase(key, k); };
    if (is("ZHC_TIME_timezone_offset") || is("ZHC_TIME_daylight_offset") || is("ZHC_FIRMWARE_default_cred_warning") ||
        is("ENFORCED_USERBLOCK_enable")) {
        std::string v;
        if (uint32_t s = scratchRead(key, v); s != 0) return s;
        if (v.empty()) message(Channel::Error, kMsgCfgMgr);
        else out = v;
        return 0;
    }
    bool handled = false;
    if (uint32_t s = readFamilyTuning(key, out, handled); handled) return s;
    for (const CopyRule &r : kCopyRules)
        if (is(r.key)) return readCopyRule(r, key, out);
    if (is("ZHC_fips")) {
        uint32_t mode = 0;
        uint32_t s = GetFIPSMode(0, &mode);
        if (s != 0) {
            message(Channel::Print, kMsgCfgMgr);
            return s;
        }
        out = dec(mode).substr(0, 3);
        return 0;
    }
    std::string list;
    uint32_t s = nicServiceList(NicGetZulTuningIndividualInfo, "tuning", key, list);
    return readNetworkList(s, list, true, Channel::Error, key, out);
}

uint32_t readSerial(const std::string &key, std::string &out) {
    uint32_t id = 0;
    VelmarGetSerialCfgmgrIndexFromName(key.c_str(), &id);
    char buf[129] = {};
    uint32_t s = get_srl_prop(VelmarGetSidValue(), id, buf, sizeof buf);
    buf[sizeof buf - 1] = '\0';
    out = buf;
    return s;
}

uint32_t readChassisGroup(std::string_view group, const std::string &key, int32_t index, int32_t listing,
                          std::string &out, const BladeLoc *loc) {
    auto is = [&](const char *g) { return equalNoCase(group, g); };
    if (is("cfgUserAdmin")) return readUserAdmin(key, index, out);
    if (is("cfgActiveDirectory")) return readActiveDirectory(key, out);
    if (is("cfgStandardSchema")) return cfgRead(key + dec(index), out);
    if (is("cfgTraps")) return readAlertDest(true, key, index, out);
    if (is("cfgLDAPRoleGroup")) return readLdapRoleGroup(key, index, out);
    if (is("cfgEmailAlert")) return readAlertDest(false, key, index, out);
    if (is("cfgLocation")) {
        if (equalNoCase(key, "CHASSIS_LOCATION_devsize")) {
            const char *h = get_chassis_height();
            out = h ? h : "";
            return 0;
        }
        return cfgRead(key, out);
    }
    if (is("cfgAlerting")) return readAlerting(key, out);
    if (is("cfgCurrentLanNetworking")) {
        std::string list;
        uint32_t s = listRead("NIC", "NicCurrentInfo", list);
        return readNetworkList(s, list, true, Channel::Print, key, out);
    }
    if (is("cfgCurrentIPv6LanNetworking")) return readCurrentIPv6(key, listing, out);
    if (is("cfgLanNetworking")) {
        if (equalNoCase(key, "NETWORK_STACKING_enable") || equalNoCase(key, "NETWORK_STACKING_master") ||
            equalNoCase(key, "NETWORK_STACKING_name"))
            return VELMAR_ERR_NOT_SUPPORTED;
        std::string list;
        uint32_t s = nicServiceList(NicGetIndividualInfo, "lan", key, list);
        return readNetworkList(s, list, true, Channel::Print, key, out);
    }
    if (is("cfgIPv6LanNetworking")) {
        std::string list;
        uint32_t s = listRead("NIC", "NicCfgIPV6Info", list);
        return readNetworkList(s, list, true, Channel::Print, key, out);
    }
    if (is("cfgZulTuning")) return readZulTuning(key, out);
    if (is("cfgNetTuning")) {
        std::string list;
        uint32_t s = listRead("NIC", "NicTuneInfo", list);
        return readNetworkList(s, list, true, Channel::Error, key, out);
    }
    if (is("cfgSerial")) return readSerial(key, out);
    if (is("cfgServerInfo")) return readServerInfo(key, index, listing, out, loc);
    bool handled = false;
    uint32_t s = readPowerEnvGroup(group, key, out, handled);
    if (handled) return s;
    if (is("cfgStorageModule")) return readStorageModule(key, out, loc);
    return cfgRead(key, out);
}

} // namespace

uint32_t cfgRead(const std::string &key, std::string &out, size_t size) {
    std::string buf(size, '\0');
    uint32_t s = GetCfgmgrProperty(key.c_str(), buf.data(), static_cast<uint32_t>(buf.size()));
    buf.back() = '\0';
    out.assign(buf.c_str());
    return s;
}

namespace {
struct ReadMemo {
    int depth = 0;
    std::map<std::string, std::pair<uint32_t, std::string>> lists;
};
ReadMemo &readMemo() {
    static ReadMemo m;
    return m;
}
} // namespace

ReadMemoScope::ReadMemoScope() { ++readMemo().depth; }
ReadMemoScope::~ReadMemoScope() {
    if (--readMemo().depth == 0) readMemo().lists.clear();
}

bool recalled(const std::string &key, uint32_t &status, std::string &list) {
    ReadMemo &m = readMemo();
    if (m.depth == 0) return false;
    auto it = m.lists.find(key);
    if (it == m.lists.end()) return false;
    status = it->second.first;
    list = it->second.second;
    return true;
}

void remember(const std::string &key, uint32_t status, const std::string &list) {
    ReadMemo &m = readMemo();
    // A failed read is never kept: the next reader asks the platform again.
    if (m.depth > 0 && status == 0) m.lists[key] = {status, list};
}

void forgetReadMemo() {
    readMemo().depth = 0;
    readMemo().lists.clear();
}

uint32_t listRead(const char *cls, const char *set, std::string &list) {
    const std::string memoKey = std::string("P|") + cls + "|" + set;
    uint32_t s = 0;
    if (recalled(memoKey, s, list)) return s;
    std::string buf(kScratchSize, '\0');
    s = GetProperty(cls, set, static_cast<uint32_t>(buf.size()), buf.data());
    buf.back() = '\0';
    list.assign(buf.c_str());
    remember(memoKey, s, list);
    return s;
}

int lookup(const std::string &list, const std::string &key, std::string &out) {
    char buf[kValueSize];
    buf[0] = '\0';
    int r = parseValueFromList(list.c_str(), key.c_str(), buf, sizeof buf);
    out.assign(buf);
    return r;
}

void setServerInfoNaMark(uint32_t v) { gServerInfoNaMark = v; }
void setCapabilityNaMark(uint32_t v) { gCapabilityNaMark = v; }

} // namespace velmar::cfg

using namespace velmar::cfg;

extern "C" {

uint32_t VelmarConfigServerInfoNaMark(void) { return gServerInfoNaMark; }
uint32_t VelmarConfigCapabilityNaMark(void) { return gCapabilityNaMark; }
void VelmarConfigClearNaMarks(void) {
    gServerInfoNaMark = 0;
    gCapabilityNaMark = 0;
}

uint32_t VelmarGetConfigGetPropertyValueClt(const char *group, const char *key, int32_t index, int32_t listing,
                                            char *output, size_t outputSize, const BladeLoc *loc) {
    gServerInfoNaMark = 0;
    if (!group || !key || !output || outputSize == 0) return VELMAR_ERR_SYNTAX;
    std::string value;
    uint32_t s = 0;
    // A write-only object's value (a password) never leaves the reader, whoever asks for it.
    for (const ConfigObjectEntry *o = velmarConfigMappingTable; o->groupName; ++o) {
        if (o->access == VELMAR_CFG_ACCESS_WO && equalNoCase(o->groupName, group) &&
            (equalNoCase(o->cfgKey, key) || equalNoCase(o->objectName, key))) {
            output[0] = '\0';
            return 0;
        }
    }
    try {
        s = readChassisGroup(group, key, index, listing, value, loc);
    } catch (const std::bad_alloc &) {
        s = VELMAR_ERR_NO_MEMORY;
    }
    size_t cap = std::min(outputSize, static_cast<size_t>(kValueSize));
    size_t n = std::min(value.size(), cap - 1);
    std::memcpy(output, value.data(), n);
    output[n] = '\0';
    return s;
}

uint32_t VelmarGetConfigGetPropertyValue(const char *group, const char *key, int32_t index, int32_t listing,
                                         char *output, size_t outputSize) {
    BladeLoc loc{0, 0};
    if (group && std::strcmp(group, "cfgServerInfo") == 0) loc.slot = static_cast<uint8_t>(index & 0xFF);
    return VelmarGetConfigGetPropertyValueClt(group, key, index, listing, output, outputSize, &loc);
}

int VelmarGetConfigIsEmptyGroup(const char *group, uint32_t index) {
    if (!group || index == 0 || !VelmarObjTableGetClassNameFromGroupName(group)) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    const char *keyProp = VelmarGetConfigGetKeyName(velmarConfigGroupTable, group);
    const char *indexObj = VelmarGetConfigGetIndexName(velmarConfigGroupTable, group);
    const char *empty = VelmarGetConfigGetEmptyValue(velmarConfigGroupTable, group);
    if (!keyProp || !indexObj || !empty) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    char value[kValueSize] = {};
    if (VelmarGetConfigGetPropertyValue(group, keyProp, static_cast<int32_t>(index), 0, value, sizeof value) != 0) {
        velmar_debug_print("Cannot get property value");
        return 0;
    }
    return std::strcmp(value, empty) == 0 ? 1 : 0;
}

uint16_t VelmarConfigGetIndex(const char *group, const char *object, const char *value) {
    if (!group || !value) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    if (!VelmarGetConfigGetClassName(velmarConfigGroupTable, velmarConfigMappingTable, group, object) ||
        !VelmarGetConfigGetIndexName(velmarConfigGroupTable, group))
        return 0;
    const char *key = VelmarGetConfigGetPropertyName(velmarConfigMappingTable, group, object);
    if (!key) return 0;
    const char *empty = VelmarGetConfigGetEmptyValue(velmarConfigGroupTable, group);
    if (!VelmarGetConfigGetKeyName(velmarConfigGroupTable, group) || !empty) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    uint16_t maxIndex = VelmarObjTableGetMaxGroupIndex(group);
    velmar_debug_print("MaxIndex for group %s: %d", group, maxIndex);
    if (maxIndex == 0) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    bool writeOnly = VelmarGetConfigGetAttribute(velmarConfigMappingTable, object) == VELMAR_CFG_ACCESS_WO;
    uint16_t freeIndex = 0;
    for (uint16_t i = 1; i <= maxIndex; ++i) {
        char current[256] = {};
        if (VelmarGetConfigGetPropertyValue(group, key, i, 0, current, sizeof current) != 0) continue;
        if (!writeOnly) velmar_debug_print("Value at index :%d = %s", i, current);
        if (std::strcmp(current, empty) == 0) {
            if (freeIndex == 0) {
                freeIndex = i;
                velmar_debug_print("Found available index: %d", i);
            }
        } else if (std::strcmp(current, value) == 0) {
            velmar_debug_print("Found a match on an existing index: %d", i);
            return i;
        }
    }
    if (freeIndex != 0) {
        velmar_debug_print("Available index for config object: %d", freeIndex);
        return freeIndex;
    }
    velmar_debug_print("No more available index slots");
    return 0xFFFF;
}

} // extern "C"
