// Property sets built from the facts and configuration keys of the chassis: the current network values
// (from the configured ones), the power list, and the per-server lists.
#include "cfg_sets.h"

#include <initializer_list>

#include "fw_versions.h"
#include "module_health.h"
#include "prop_tables.h"
#include "store.h"

namespace sim {
namespace {

void add(std::string &list, const std::string &key, const std::string &value) {
    if (!list.empty()) list += ',';
    list += key + "=" + value;
}

// The value of the first item of key, as splitList reads the list: items up to the first one without '='.
std::string valueIn(std::string_view list, std::string_view key) {
    for (size_t pos = 0; pos <= list.size();) {
        size_t end = list.find(',', pos);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view item = list.substr(pos, end - pos);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            if (eq == std::string_view::npos) return {};
            if (item.substr(0, eq) == key) return std::string(item.substr(eq + 1));
        }
        pos = end + 1;
    }
    return {};
}

// The named server fields of a location, each key followed by the location text.
std::string serverFields(const BladeLoc *loc, std::initializer_list<const char *> fields) {
    const std::string id = locText(loc);
    if (id.empty()) return {};
    std::string list;
    for (const char *f : fields)
        if (const std::optional<std::string> v = fact("server", id, f)) add(list, f + id, *v);
    // A server's lists end with a separator, so that a reader may append one list to another.
    if (!list.empty()) list += ',';
    return list;
}

} // namespace

std::string nicCurrentList() {
    // The controller uses what is configured; with DHCP the lease facts hold what the server handed out.
    const std::string cfg = propList("NIC", "NicCfgInfo");
    const bool dhcp = valueIn(cfg, "NETWORK_NIC_dhcp_enable") == "1";
    auto cur = [&](const char *leaseField, const char *cfgKey) {
        return dhcp ? factOr("nic", "lease", leaseField, "") : valueIn(cfg, cfgKey);
    };
    std::string list;
    add(list, "NETWORK_NIC_ipv4_enable", valueIn(cfg, "NETWORK_NIC_ipv4_enable"));
    add(list, "CurrentIPAddress", cur("ipaddr", "NETWORK_NIC_ipaddr"));
    add(list, "CurrentSubnet", cur("netmask", "NETWORK_NIC_netmask"));
    add(list, "CurrentGateway", cur("gateway", "NETWORK_NIC_gateway"));
    add(list, "DhcpWasUsed", dhcp ? "1" : "0");
    add(list, "NETWORK_NIC_vlanenable", valueIn(cfg, "NETWORK_NIC_vlanenable"));
    add(list, "NETWORK_NIC_vlanid", valueIn(cfg, "NETWORK_NIC_vlanid"));
    add(list, "NETWORK_NIC_vlanprio", valueIn(cfg, "NETWORK_NIC_vlanprio"));
    const bool dnsDhcp = valueIn(cfg, "DNS_dhcp_enable") == "1";
    add(list, "DNSCurrentServer1", dnsDhcp ? factOr("nic", "lease", "dns1", "") : valueIn(cfg, "DNS_server1"));
    add(list, "DNSCurrentServer2", dnsDhcp ? factOr("nic", "lease", "dns2", "") : valueIn(cfg, "DNS_server2"));
    // The domain name comes from the lease only while DHCP is in use and the controller is told to take it.
    const bool domainDhcp = dhcp && valueIn(cfg, "DNS_use_dhcp_domain") == "1";
    add(list, "DNSCurrentDomainName",
        domainDhcp ? factOr("nic", "lease", "domain", "") : valueIn(cfg, "DNS_domain_name"));
    return list;
}

std::string nicCurrentIPv6List() {
    const std::string cfg = propList("NIC", "NicCfgIPV6Info");
    std::string list;
    add(list, "NETWORK_NIC_IPV6_enable", valueIn(cfg, "NETWORK_NIC_IPV6_enable"));
    add(list, "NETWORK_NIC_IPV6_autoconfig_enable", valueIn(cfg, "NETWORK_NIC_IPV6_autoconfig_enable"));
    add(list, "LinkLocalIPv6Address", factOr("nic", "ipv6", "linkLocal", ""));
    // Current addresses: the static one (when set) and the autoconfigured ones of the facts.
    std::vector<std::string> addrs;
    if (valueIn(cfg, "NETWORK_NIC_IPV6_enable") == "1") {
        const std::string stat = valueIn(cfg, "StaticIPv6Address");
        if (!stat.empty() && stat != "::") addrs.push_back(stat + "/" + valueIn(cfg, "StaticIPv6Prefix"));
        if (valueIn(cfg, "NETWORK_NIC_IPV6_autoconfig_enable") == "1")
            for (const char *f : {"auto1", "auto2"})
                if (auto v = fact("nic", "ipv6", f); v && !v->empty()) addrs.push_back(*v);
    }
    add(list, "CurrentIPv6AddrCount", std::to_string(addrs.size()));
    for (size_t i = 0; i < addrs.size(); ++i) add(list, "CurrentIPv6Address" + std::to_string(i), addrs[i]);
    add(list, "CurrentIPv6Gateway", valueIn(cfg, "StaticIPv6Gateway"));
    add(list, "StaticIPv6AddrwPrefix", valueIn(cfg, "StaticIPv6Address") + "/" + valueIn(cfg, "StaticIPv6Prefix"));
    add(list, "DNS_dhcp_IPv6_enable", valueIn(cfg, "DNS_IPV6_dhcp_enable"));
    add(list, "DNSCurrentIPv6Server1", valueIn(cfg, "DNSIPv6Server1"));
    add(list, "DNSCurrentIPv6Server2", valueIn(cfg, "DNSIPv6Server2"));
    return list;
}

std::string powerMgmtList() {
    std::string list = powerStatisticsList();
    // The overall power health follows the supplies unless the chassis holds a word of its own.
    if (!fact("powermgmt", "chassis", "zhcPowerHealth")) add(list, "zhcPowerHealth", std::to_string(powerHealthWord()));
    // So does the supply redundancy, by the redundancy policy.
    if (!fact("powermgmt", "chassis", "psuRedundancyState"))
        add(list, "psuRedundancyState", std::to_string(psuRedundancyWord()));
    for (const auto &[k, v] : factFields("powermgmt", "chassis")) add(list, k, v);
    return list;
}

std::string serverConfigList(const BladeLoc *loc) {
    settleFirmwareUpdates(); // bladeFwVer is the server controller's version
    return serverFields(loc, {"bladeSlot", "bladeSvcTag", "bladeNodeID", "bladeSlotName", "bladeFwVer", "bladeBIOSver",
                              "bladeMacAddress", "bladePerMacAddress", "bladeNicEnable", "bladeIPMIEnable",
                              "bladeBudgetAlloc", "bladeFirstBootDevice", "bladeBootOnce", "actualPwrConsump",
                              "bladeWidth", "bladeFormFactor"});
}

std::string serverIPList(const BladeLoc *loc) {
    return serverFields(
        loc, {"bladeRegDNS", "bladeDNSName", "bladeDhcpEnabled", "bladeIpAddress", "bladeSubnetMask", "bladeGateway"});
}

std::string serverServicesList(const BladeLoc *loc) {
    return serverFields(loc, {"bladeWebServerEnabled", "bladeWebServerHTTPPortNumber", "bladeWebServerHTTPSPortNumber",
                              "bladeSSHPortNumber", "bladeTelnetPortNumber", "bladeWebServerMaxSessions",
                              "bladeWebServerActiveSessions", "bladeWebServerTimeout", "bladeSSHMaxSessions",
                              "bladeSSHActiveSessions", "bladeSSHTimeout", "bladeServerTelnetMaxSessions",
                              "bladeServerTelnetActiveSessions", "bladeTelnetTimeout", "bladeServerTelnetEnabled",
                              "bladeSSHEnabled"});
}

std::string serverRhostsList(const BladeLoc *loc) {
    return serverFields(loc, {"bladeRemotehostsChassisLogEnable", "bladeRemotehostsChassisLogPort",
                              "bladeRemotehostsChassisLogServer1", "bladeRemotehostsChassisLogServer2",
                              "bladeRemotehostsChassisLogServer3"});
}

std::string serverIPv6List(const BladeLoc *loc) {
    std::string list =
        serverFields(loc, {"bladeIPv4Enable", "bladeIPv6Enable", "bladeIPv6Capable", "bladeAutoConfigEnable",
                           "bladeLinkLocalAddress", "bladeIPv6Gateway", "bladeIPv6Addresscount"});
    // The server's current IPv6 addresses: bladeIPv6Addresses<loc>-<i> for i = 1 to the count.
    const std::string id = locText(loc);
    const int64_t count = factInt("server", id, "bladeIPv6Addresscount", 0);
    for (int64_t i = 1; i <= count; ++i) {
        const std::string field = "bladeIPv6Address" + std::to_string(i);
        if (auto v = fact("server", id, field))
            list += "bladeIPv6Addresses" + id + "-" + std::to_string(i) + "=" + *v + ",";
    }
    return list;
}

} // namespace sim
