// Write rules of the quick-deploy settings: each value is checked against the current settings of the
// blade manager before it is sent as one setting.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "net_validate.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"

namespace velmar::cfgwrite {
namespace {

// Turns one quick-deploy object into a "name=value," list and sends it to the blade manager in a
// single call. WriteQuickDeploy checks the privilege, reads the current record, decodes it into
// Settings and lets BuildSetting test the new value against it; only an accepted value is sent.
// The dependency tests refuse an object whose enabling setting is off, and they also raise a
// global flag. The root password is the exception: it is checked here but travels outside the
// list.
uint32_t Be32(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The fields of the quick-deploy record the rules depend on.
struct Settings {
    // A nonzero staticAddr means that DHCP is off, so DhcpTest passes on nonzero. The start
    // address and mask are held as plain numbers for the range arithmetic in CountRule.
    uint32_t lan, staticAddr;
    uint8_t ipv6, autoconf, ipv4;
    uint32_t dnsName;
    uint8_t minCount;
    uint32_t start, mask;
};

Settings Decode(const QuickDeployRecord &rec) {
    return Settings{rec.lanEnable,    rec.staticAddressing, rec.ipv6Enable,           rec.ipv6AutoConfig,
                    rec.ipv4Enable,   rec.dnsNameEnable,    rec.minReservedAddrCount, Be32(rec.startAddress),
                    Be32(rec.netmask)};
}

// Refusal of a dependency test: the message goes through the command's output function.
uint32_t Dependency(const char *fmt, const char *object) {
    // The text is used as a format, so it must hold exactly one %s for the object name. The flag
    // is raised together with the refusal to mark it as a dependency failure.
    PrintFn()(fmt, object);
    velmarQuickDeployDependencyFlag = 1;
    return VELMAR_ERR_REFUSED_STATE;
}

constexpr const char *kLanMsg = "The object value cannot be modified, as lan enable object (%s) is required to be set.";

uint32_t LanTest(const Settings &s) { return s.lan == 1 ? 0 : Dependency(kLanMsg, "cfgEnableKyvraLAN"); }

// When both settings are off, the IPv4 message wins and the LAN one is not shown. A value other
// than 0 or 1 in either field still refuses, through the last lines, but without a message.
uint32_t LanIpv4Test(const Settings &s) {
    if (s.lan == 1 && s.ipv4 == 1) return 0;
    if (s.ipv4 == 0)
        return Dependency("The object value cannot be modified, as IPv4 enable object (%s) is required to be set.",
                          "cfgEnableKyvraIPv4");
    if (s.lan == 0) return Dependency(kLanMsg, "cfgEnableKyvraLAN");
    velmarQuickDeployDependencyFlag = 1;
    return VELMAR_ERR_REFUSED_STATE;
}

// Works like LanIpv4Test with the IPv6 switch: IPv6 is reported before LAN, and unexpected field
// values refuse silently.
uint32_t Ipv6LanTest(const Settings &s) {
    if (s.ipv6 == 1 && s.lan == 1) return 0;
    if (s.ipv6 == 0)
        return Dependency("The object value cannot be modified, as IPv6 enable object (%s) is required to be set.",
                          "cfgEnableKyvraIPv6");
    if (s.lan == 0) return Dependency(kLanMsg, "cfgEnableKyvraLAN");
    velmarQuickDeployDependencyFlag = 1;
    return VELMAR_ERR_REFUSED_STATE;
}

uint32_t DhcpTest(const Settings &s) {
    if (s.staticAddr != 0) return 0;
    return Dependency("The object value cannot be modifed as dhcp enable object (%s) is set. Please clear the dhcp "
                      "object to perform configuration.",
                      "cfgEnableKyvraIPv4DHCP");
}

// The sense is reversed here: autoconfiguration must be off before a prefix length or gateway can
// be set by hand.
uint32_t AutoconfTest(const Settings &s) {
    if (s.autoconf == 0) return 0;
    return Dependency("The object value cannot be modifed as IPv6 autoconfiguration enable object (%s) is set. "
                      "Please clear the autoconfiguration object to perform configuration.",
                      "cfgEnableKyvraIPv6AutoConfig");
}

uint32_t DnsNameTest(const Settings &s) {
    if (s.dnsName != 0) return 0;
    return Dependency("The object value cannot be modified, as dns name enable object (%s) is required to be set.",
                      "cfgServerDNSIMCNameEnable");
}

// A flag value: one character "0" or "1"; the digit test comes before the dependencies, the range after.
bool FlagShape(const std::string &v) { return v.size() == 1 && v[0] >= '0' && v[0] <= '9'; }
// Reads the first character without a length test, so FlagShape must have accepted the value
// before.
bool FlagRange(const std::string &v) { return v[0] <= '1'; }

// Every pair ends with a comma, the last one too, as in "KyvraBaseIPLanEnable=1,". Pairs can
// therefore be appended without knowing what follows.
void AddNum(std::string &list, const char *name, int n) {
    list += name;
    list += '=';
    list += std::to_string(n);
    list += ',';
}
void AddText(std::string &list, const char *name, const std::string &v) {
    list += name;
    list += '=';
    list += v;
    list += ',';
}

// Comma and equals sign are allowed because the password never enters the list, where they
// separate pairs. A space is not in the set. The unsigned parameter keeps isalnum away from
// negative values.
bool PasswordCharOk(unsigned char c) {
    static constexpr std::string_view kOther = "/=-_+~`!@#$%^&*(){}[]|\\;:\"'<>,.?";
    return std::isalnum(c) || kOther.find(static_cast<char>(c)) != std::string_view::npos;
}

// Accepts 1 to 59 letters, digits and hyphens, with no hyphen in front. This also rules out the
// list's separators, so the name can be added without the ListSafe test that addresses need.
bool NameOk(const std::string &v) {
    if (v.empty() || v.size() > 59 || v[0] == '-') return false;
    for (unsigned char c : v)
        if (!std::isalnum(c) && c != '-') return false;
    return true;
}

uint32_t CountRule(const Settings &s, const std::string &value, int &count) {
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(value.c_str(), &end, 10);
    // Refuses an empty value, text without digits, trailing characters such as "8x", and numbers
    // out of the range of long, which show up only in errno.
    if (value.empty() || end == value.c_str() || *end != 0 || errno != 0) return VELMAR_ERR_SYNTAX;
    const uint32_t c = static_cast<uint32_t>(n);
    const PlatInfo *p = _gPlatInfo();
    // The count must be a power of two that is also a bit of the platform's mask. For 8, 8 & 7 is
    // 0 and passes; for 12, 12 & 11 is 8 and is refused. Zero needs its own test because it would
    // pass the power-of-two one.
    if (c == 0 || (c & (c - 1)) != 0 || (c & p->quickDeployReserveMask) == 0) {
        VelmarError("The object value is invalid as it is unsupported parameter value.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (c < s.minCount) {
        VelmarError("The object value is invalid as it is not supported with current configuration.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (c > ~(s.start | s.mask)) {
        VelmarError("The object value is invalid as IP addresses not fully within QuickDeploy Subnet.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    const uint32_t a = (p->numServerSlots / 2) * 4;
    const uint32_t b = p->numServerSlots * p->maxNodesPerSlot;
    uint32_t coverage = a > b ? a : b;
    // A shared storage chassis needs half the coverage. With 16 slots and four nodes per slot, 64
    // becomes 32.
    if (IsSharedStorageChassis()) coverage = a > b ? (p->numServerSlots / 2) * 2 : b / 2;
    // Too few addresses for the slots only prints a notice; the count is still accepted and sent.
    if (c < coverage)
        VelmarPrint("If servers are installed in slots not covered by %d, those servers will not be assigned quick "
                    "deployed IP addresses.",
                    static_cast<int>(c));
    count = static_cast<int>(c);
    return 0;
}

// Builds the setting list of the object; 0 or the refusal.
uint32_t BuildSetting(const Request &r, const Settings &s, std::string &list) {
    const std::string &v = r.value;
    // The order decides which error is seen. For "5" the shape passes, so an unmet dependency is
    // reported first, and only if it is met does the range test refuse the value.
    auto flag = [&](const char *name, uint32_t (*dep)(const Settings &)) -> uint32_t {
        if (!FlagShape(v)) return VELMAR_ERR_SYNTAX;
        if (dep != nullptr)
            if (uint32_t d = dep(s); d != 0) return d;
        if (!FlagRange(v)) return VELMAR_ERR_SYNTAX;
        AddNum(list, name, v[0] - '0');
        return 0;
    };
    // The caller has already computed valid, but it is looked at only after both dependencies
    // pass, so a bad address on a disabled setting reports the dependency. ListSafe comes last
    // since the text goes into a comma-separated list.
    auto address = [&](const char *name, uint32_t (*first)(const Settings &), uint32_t (*second)(const Settings &),
                       bool valid, const char *msg) -> uint32_t {
        if (uint32_t d = first(s); d != 0) return d;
        if (uint32_t d = second(s); d != 0) return d;
        if (!valid) {
            VelmarError("%s", msg);
            return VELMAR_ERR_REFUSED_STATE;
        }
        if (!ListSafe(v)) return VELMAR_ERR_SYNTAX;
        AddText(list, name, v);
        return 0;
    };
    const std::string_view o = r.object;
    if (equalNoCase(o, "cfgActionOnServerInsertion")) {
        if (v.size() != 1 || v[0] < '0' || v[0] > '3') return VELMAR_ERR_SYNTAX;
        // The digit packs two switches: bit 0 is the first setting and bit 1 the second. "2" gives
        // KyvraBaseIPLcdAllow=0 and KyvraBaseSrvProfDeplAllow=1.
        const int n = v[0] - '0';
        AddNum(list, "KyvraBaseIPLcdAllow", n & 1);
        AddNum(list, "KyvraBaseSrvProfDeplAllow", (n >> 1) & 1);
        return 0;
    }
    if (equalNoCase(o, "cfgSetKyvraRootPasswordOnServerInsertion")) return flag("KyvraBaseRootPassword", nullptr);
    if (equalNoCase(o, "cfgKyvraRootPassword")) {
        if (v.size() > 20) {
            VelmarError("The password length is more than expected %d characters.", 20);
            return VELMAR_ERR_REFUSED_STATE;
        }
        // An empty password is refused with the invalid-characters message, as it has no
        // acceptable character.
        bool ok = !v.empty();
        for (unsigned char c : v) ok = ok && PasswordCharOk(c);
        if (!ok) {
            VelmarError("The password contains invalid characters.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        // The list stays empty on success; WriteQuickDeploy recognizes the object and passes the
        // password as a separate argument.
        return 0;
    }
    if (equalNoCase(o, "cfgEnableKyvraLAN")) return flag("KyvraBaseIPLanEnable", nullptr);
    if (equalNoCase(o, "cfgEnableKyvraIPv4")) return flag("KyvraBaseIPv4Enable", LanTest);
    if (equalNoCase(o, "cfgEnableKyvraIPMIOverLAN")) return flag("KyvraBaseIPIpmiOverLanEnable", LanIpv4Test);
    if (equalNoCase(o, "cfgEnableKyvraIPv4DHCP")) return flag("KyvraBaseIPDhcpEnable", LanIpv4Test);
    if (equalNoCase(o, "cfgReservedIPAddressNumbers")) {
        int count = 0;
        if (uint32_t c = CountRule(s, v, count); c != 0) return c;
        AddNum(list, "KyvraBaseIPNumRsvdAddresses", count);
        return 0;
    }
    if (equalNoCase(o, "cfgStartingKyvraIPv4Address"))
        return address("KyvraBaseIPAddress", DhcpTest, LanIpv4Test, validate_ip(2, v.c_str()) == 0,
                       "Invalid IP address specified.");
    if (equalNoCase(o, "cfgKyvraIPv4Netmask"))
        return address("KyvraBaseIPMask", DhcpTest, LanIpv4Test, validate_ip(3, v.c_str()) == 0,
                       "Invalid subnet mask specified.");
    if (equalNoCase(o, "cfgKyvraIPv4Gateway"))
        return address("KyvraBaseIPGateway", DhcpTest, LanIpv4Test, validate_ip(4, v.c_str()) == 0,
                       "Invalid gateway address specified.");
    if (equalNoCase(o, "cfgEnableKyvraIPv6")) return flag("KyvraBaseIPv6Enable", LanTest);
    if (equalNoCase(o, "cfgEnableKyvraIPv6AutoConfig")) return flag("KyvraBaseAutoConfigEnable", Ipv6LanTest);
    if (equalNoCase(o, "cfgKyvraIPv6PrefixLength"))
        return address("KyvraBaseIPv6PrefixLength", AutoconfTest, Ipv6LanTest, validate_ipv6_prop(0x14, v.c_str()) == 0,
                       "Invalid prefix length specified.");
    if (equalNoCase(o, "cfgKyvraIPv6Gateway"))
        return address("KyvraBaseIPv6Gateway", AutoconfTest, Ipv6LanTest, validate_ipv6_prop(0x15, v.c_str()) == 0,
                       "Invalid gateway address specified.");
    if (equalNoCase(o, "cfgUseZHCDNSSettings")) return flag("KyvraBaseUseZHCDNS", nullptr);
    if (equalNoCase(o, "cfgServerDNSIMCNameEnable")) return flag("KyvraBaseEnableDNSName", nullptr);
    if (equalNoCase(o, "cfgServerDNSIMCNamePrefix")) {
        if (uint32_t d = DnsNameTest(s); d != 0) return d;
        if (!NameOk(v)) return VELMAR_ERR_SYNTAX;
        AddText(list, "KyvraBaseDNSName", v);
        return 0;
    }
    // An object name that matches nothing above is refused as a syntax error, so a new object
    // needs a branch of its own.
    return VELMAR_ERR_SYNTAX;
}

} // namespace

uint32_t WriteQuickDeploy(Request &r) {
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_SERVER_ADMIN); p != 0) return Tail(r, p);
    QuickDeployRecord rec{};
    // The record is read again for each write, so the dependencies are tested against the present
    // settings. If it can't be read, nothing is sent.
    if (bm_get_blade_info(0, 12, &rec, sizeof rec) != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    std::string list;
    if (uint32_t s = BuildSetting(r, Decode(rec), list); s != 0) return Tail(r, s);
    // The list is limited to 1023 characters, and a longer one is refused whole rather than cut in
    // the middle of a pair.
    if (list.size() > 1023) return Tail(r, VELMAR_ERR_SYNTAX);
    const bool password = equalNoCase(r.object, "cfgKyvraRootPassword");
    // The last argument is null for objects other than the password, and for the password the list
    // is an empty string.
    const uint32_t s =
        Effect([&] { return BladeSetQuickDeployInfo(r.sid, list.c_str(), password ? r.value.c_str() : nullptr); });
    if (s == 0) return 0;
    // A mask that passed the local checks but fails in the call is reported as a bad value. For
    // other objects the status is logged and the user gets the general failure message.
    if (equalNoCase(r.object, "cfgKyvraIPv4Netmask")) return Tail(r, VELMAR_ERR_SYNTAX);
    VelmarError("%s", VELMAR_MSG_FAILED);
    velmar::logFailed("Quick deploy", s);
    return Tail(r, VELMAR_ERR_REFUSED_STATE);
}

} // namespace velmar::cfgwrite
