// Network settings service: the LAN and tuning settings lists, from the NIC stored sets.
#include "net_settings.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "cfg_sets.h"
#include "net_validate.h"
#include "plat_status.h"
#include "prop_table.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

extern "C" {

// Reads and changes the NIC's stored settings, which are held as named sets and rendered as
// key=value lists. The readers hand out a whole list or pick single keys from one through
// nicValue, and the IPv4 destination check depends on the stored enable switch. The two setters
// check the privilege, split the list, write pair by pair under a Tx and commit last, so every
// refusal returns before the commit.
uint32_t NicGetIndividualInfo(uint32_t, char *buf, uint32_t size, const char *) {
    if (uint32_t f = sim::fault("NicGetIndividualInfo")) return f;
    return sim::copyOut(sim::propList("NIC", "NicCfgInfo"), buf, size);
}

uint32_t NicGetZulTuningIndividualInfo(uint32_t, char *buf, uint32_t size, const char *) {
    if (uint32_t f = sim::fault("NicGetZulTuningIndividualInfo")) return f;
    return sim::copyOut(sim::propList("NIC", "ZulTuneInfo"), buf, size);
}

} // extern "C"

// Current addresses of the management interface, from the NIC settings; diagnostics destinations.
namespace {

// A key that can't be parsed from the list gives the same empty string as an empty value, so
// callers comparing with "1" treat a missing switch as off.
std::string nicValue(const char *set, const char *key) {
    const std::string list = sim::propList("NIC", set);
    char value[128];
    return parseValueFromList(list.c_str(), key, value, sizeof value) == 0 ? value : "";
}

} // namespace

extern "C" {

uint32_t currifname(char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("currifname")) return f;
    return sim::copyOut(sim::factOr("nic", "current", "interface", "eth0"), buf, size);
}

int is_protocol_enabled(const char *key) {
    if (key == nullptr) return 0;
    // The match is case-sensitive: NETWORK_NIC_IPV6_enable is read from the IPv6 set,
    // NETWORK_NIC_ipv4_enable from the general one.
    const char *set = std::strstr(key, "IPV6") != nullptr ? "NicCfgIPV6Info" : "NicCfgInfo";
    return nicValue(set, key) == "1" ? 1 : 0;
}

uint32_t validate_ipv4dst(const char *text) {
    if (uint32_t f = sim::fault("validate_ipv4dst")) return f;
    // Tested before the text, so while IPv4 is off even a null or malformed address reports the
    // disabled protocol.
    if (!is_protocol_enabled("NETWORK_NIC_ipv4_enable")) return PLAT_ERR_NET_IPV4_DISABLED;
    in_addr a{};
    if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return PLAT_ERR_NET_MALFORMED_ADDRESS;
    const uint32_t v = ntohl(a.s_addr);
    // Must precede the range test below, which would also match all ones (top four bits 0xF) and
    // return the reserved code instead.
    if (v == 0xFFFFFFFFu) return PLAT_ERR_NET_BROADCAST_ADDRESS;
    if ((v >> 24) == 0 || (v >> 24) == 127 || (v >> 28) >= 0xE) return PLAT_ERR_NET_RESERVED_ADDRESS;
    return 0;
}

uint32_t validate_ipv6dst(const char *text) {
    if (uint32_t f = sim::fault("validate_ipv6dst")) return f;
    in6_addr a{};
    // "::" parses but names no host, so it counts as malformed.
    if (text == nullptr || inet_pton(AF_INET6, text, &a) != 1 || IN6_IS_ADDR_UNSPECIFIED(&a))
        return PLAT_ERR_NET_MALFORMED_ADDRESS;
    return 0;
}

uint32_t get_curr_nic_prop(char *addr, uint32_t addrSize, char *mask, uint32_t maskSize, char *gw, uint32_t gwSize) {
    if (uint32_t f = sim::fault("get_curr_nic_prop")) return f;
    // With either switch off the three outputs become empty strings and the call still returns 0.
    const bool up =
        nicValue("NicCfgInfo", "NETWORK_NIC_enable") == "1" && nicValue("NicCfgInfo", "NETWORK_NIC_ipv4_enable") == "1";
    sim::copyOut(up ? nicValue("NicCfgInfo", "NETWORK_NIC_ipaddr") : "", addr, addrSize);
    sim::copyOut(up ? nicValue("NicCfgInfo", "NETWORK_NIC_netmask") : "", mask, maskSize);
    sim::copyOut(up ? nicValue("NicCfgInfo", "NETWORK_NIC_gateway") : "", gw, gwSize);
    return 0;
}

uint32_t net_CurrIPv6Prop(NetIPv6Record *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("net_CurrIPv6Prop")) return f;
    std::memset(record, 0, sizeof *record);
    record->enabled = nicValue("NicCfgIPV6Info", "NETWORK_NIC_IPV6_enable") == "1";
    record->autoconfig = nicValue("NicCfgIPV6Info", "NETWORK_NIC_IPV6_autoconfig_enable") == "1";
    record->prefixLength = static_cast<uint32_t>(std::atoi(nicValue("NicCfgIPV6Info", "StaticIPv6Prefix").c_str()));
    // The autoconfiguration flag and prefix length are reported even while IPv6 is off; address
    // and gateway then stay zeroed by the memset.
    if (!record->enabled) return 0;
    std::string address = nicValue("NicCfgIPV6Info", "StaticIPv6Address");
    // Without a static address, the current address fact is shown; if that is absent too, the
    // field is empty.
    if (address.empty() || address == "::") address = sim::factOr("nic", "current", "ipv6Address", "");
    textkit::copyBounded(record->address, sizeof record->address, address);
    textkit::copyBounded(record->gateway, sizeof record->gateway, nicValue("NicCfgIPV6Info", "StaticIPv6Gateway"));
    return 0;
}

} // extern "C"
namespace sim {

// The tuning list: the stored tuning keys, and the remote-host keys that the configuration manager keeps.
uint32_t zulTuneSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("NIC.ZulTuneInfo.set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items) || items.empty()) return PLAT_ERR_INVALID_VALUE;
    // The added commas let a search for ",key=" match whole keys only, the first entry included:
    // ",b=" is not found in ",ab=1,".
    const std::string have = "," + propList("NIC", "ZulTuneInfo", "") + ",";
    // Every pair is checked before the transaction opens, so a bad value in the last pair stops
    // the request before the first write.
    for (const auto &[k, v] : items)
        if (uint32_t c = nic_setting_check(k.c_str(), v.c_str()); c != 0) return c;
    Tx tx;
    const ChangeWatch watch;
    for (const auto &[k, v] : items) {
        if (have.find("," + k + "=") != std::string::npos) {
            if (!propSet("NIC", "ZulTuneInfo", "", k, v)) return kStoreFailure;
        } else if (cfgExists(k)) {
            if (!cfgSet(k, v)) return kStoreFailure;
        } else {
            // A key known to neither store refuses the whole request, including pairs already
            // written in this transaction, since the commit is not reached.
            return PLAT_ERR_INVALID_VALUE;
        }
    }
    if (watch.changed()) journal("propchange", "NIC.ZulTuneInfo", list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim

namespace sim {

uint32_t nicSettingsSet(uint32_t sid, const char *set, const char *list) {
    if (list == nullptr || set == nullptr) return kNotFound;
    if (uint32_t f = fault(std::string("NIC.") + set + ".set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items)) return PLAT_ERR_INVALID_VALUE;
    // The named set comes first, so a key held by several sets is written to the one the caller
    // asked for.
    const std::string sets[] = {set, "NicCfgInfo", "NicCfgIPV6Info", "NicTuneInfo"};
    std::string have[4];
    for (size_t i = 0; i < 4; ++i) have[i] = "," + propList("NIC", sets[i], "") + ",";
    Tx tx;
    const ChangeWatch watch;
    for (const auto &[k, v] : items) {
        size_t i = 0;
        while (i < 4 && have[i].find("," + k + "=") == std::string::npos) ++i;
        // Only keys already in one of the four lists can be changed; this call adds none.
        if (i == 4) return PLAT_ERR_INVALID_VALUE;
        if (!propSet("NIC", sets[i], "", k, v)) return kStoreFailure;
    }
    if (watch.changed()) journal("propchange", std::string("NIC.") + set, list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim
