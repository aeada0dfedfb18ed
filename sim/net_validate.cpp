// Network value checks: dotted IPv4 addresses, netmasks and gateways, IPv6 prefix lengths and gateways.
#include "net_validate.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cfg_keys.h"
#include "plat_status.h"
#include "text_kit.h"

namespace {

// Checks network values given as text, for single addresses and numbers and for whole settings by
// key. The validate functions return 0 for a good value and 1 for a bad one or an unknown kind,
// while nic_setting_check picks a rule by key name and returns 0 or a platform status. IPv4 values
// are compared in host byte order, so shifts and masks work from the first octet down.
bool parseV4(const char *text, uint32_t &out) {
    in_addr a{};
    if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return false;
    out = ntohl(a.s_addr);
    return true;
}

} // namespace

extern "C" {

int validate_ip(int kind, const char *text) {
    uint32_t v = 0;
    if (!parseV4(text, v)) return 1;
    switch (kind) {
    case VALIDATE_IPV4_ADDRESS:
    case VALIDATE_IPV4_GATEWAY:
        // neither the unspecified address, a broadcast, a multicast nor a loopback address
        return v == 0 || v == 0xFFFFFFFFu || (v >> 28) == 0xE || (v >> 24) == 127 ? 1 : 0;
    case VALIDATE_IPV4_NETMASK: {
        // Needed because the test below would accept zero: its inverse is all ones, and adding 1
        // wraps to 0.
        if (v == 0) return 1;
        const uint32_t inv = ~v;
        return (inv & (inv + 1)) == 0 ? 0 : 1; // contiguous ones from the top
    }
    default: return 1;
    }
}

int validate_ipv6_prop(int kind, const char *text) {
    if (text == nullptr || *text == '\0') return 1;
    if (kind == VALIDATE_IPV6_PREFIX) {
        char *end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // The whole text must be consumed: "64" passes, "64x" stops at the x and fails, "129" is
        // out of range.
        return *end == '\0' && n >= 1 && n <= 128 ? 0 : 1;
    }
    if (kind == VALIDATE_IPV6_ADDRESS) {
        // a unicast address: neither the unspecified, the loopback nor a multicast address
        in6_addr a{};
        return inet_pton(AF_INET6, text, &a) == 1 && !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a) &&
                       !IN6_IS_ADDR_MULTICAST(&a)
                   ? 0
                   : 1;
    }
    if (kind == VALIDATE_IPV6_GATEWAY) {
        in6_addr a{};
        // Only the syntax counts for a gateway, so "::" is accepted here though the address kind
        // refuses it.
        return inet_pton(AF_INET6, text, &a) == 1 ? 0 : 1;
    }
    return 1;
}

int validate_net_prop(int kind, const char *text, char *normalised) {
    if (text == nullptr || normalised == nullptr) return 1;
    unsigned n = 0;
    bool valid = false;
    switch (kind) {
    case VALIDATE_NET_VLAN_ID:
        // the ids 4001 to 4020 are the chassis's own
        valid = textkit::parseDecimal<unsigned>(text, 1, 4094, n) && (n <= 4000 || n >= 4021);
        break;
    case VALIDATE_NET_VLAN_PRIORITY: valid = textkit::parseDecimal<unsigned>(text, 0, 7, n); break;
    case VALIDATE_NET_NIC_SPEED:
        // The range alone would let 50 through; only the two exact speeds pass.
        valid = textkit::parseDecimal<unsigned>(text, 10, 100, n) && (n == 10 || n == 100);
        break;
    default: break;
    }
    // The caller's buffer is written only for a valid value, and must hold VALIDATE_NET_VALUE_SIZE
    // bytes.
    if (!valid) return 1;
    std::snprintf(normalised, VALIDATE_NET_VALUE_SIZE, "%u", n);
    return 0;
}

uint32_t nic_setting_check(const char *key, const char *text) {
    // Must come before the strings are built, as std::string can't be constructed from a null
    // pointer.
    if (key == nullptr || text == nullptr) return PLAT_ERR_INVALID_VALUE;
    const std::string k = key, value = text;
    auto isSwitch = [&] { return value == "0" || value == "1"; };
    auto number = [&](long lo, long hi) {
        char *end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // The empty test matters: strtol reads "" as 0 with nothing left over, which would pass a
        // range starting at 0.
        return !value.empty() && *end == '\0' && n >= lo && n <= hi;
    };
    bool valid = true;
    if (k == "NETWORK_NIC_ipaddr" || k == "NETWORK_NIC_gateway") {
        valid = validate_ip(VALIDATE_IPV4_ADDRESS, value.c_str()) == 0;
    } else if (k == "NETWORK_NIC_netmask") {
        valid = validate_ip(VALIDATE_IPV4_NETMASK, value.c_str()) == 0;
    } else if (k == "DNS_server1" || k == "DNS_server2") {
        in_addr a{};
        valid = inet_pton(AF_INET, value.c_str(), &a) == 1;
    } else if (k == "NETWORK_NIC_vlanid") {
        valid = number(1, 4094);
    } else if (k == "NETWORK_NIC_vlanprio") {
        valid = number(0, 7);
    } else if (k == "DNS_register_interval") {
        valid = number(0, 0x7FFFFFFF);
    } else if (k == "DNS_zhc_name") {
        valid = !value.empty() && value.size() <= 63;
    } else if (k == "NETWORK_NIC_enable" || k == "NETWORK_NIC_ipv4_enable" || k == "NETWORK_NIC_dhcp_enable" ||
               k == "NETWORK_NIC_vlanenable" || k == "DNS_dhcp_enable" || k == "DNS_use_dhcp_domain" ||
               k == "DNS_register_zhc") {
        valid = isSwitch();
    } else {
        // a key that the configuration manager keeps (a remote host's setting in the tuning list) holds only what
        // the manager lets it hold
        valid = !textkit::hasControl(value) && sim::cfgValueFits(k, value);
    }
    return valid ? 0 : PLAT_ERR_INVALID_VALUE;
}

} // extern "C"
