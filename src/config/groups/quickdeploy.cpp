// The quick-deploy group (cfgQuickDeploy): the settings that a server inserted into the chassis receives. Each
// value is read from and checked against the blade manager's quick-deploy record before it is sent as one
// setting; the group is read and written by object name.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "groups.h"
#include "net_validate.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfgwrite::Effect;
using cfgwrite::ListSafe;
using cfgwrite::PrintFn;
using cfgwrite::Tail;
using textkit::equalNoCase;

uint32_t Be32(const uint8_t *p) {
    // Most significant byte first, so the bytes 1, 2, 3, 4 give 0x01020304. Each byte is widened
    // before the shift, since shifting a promoted int into its sign bit would be a hazard.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The fields of the quick-deploy record the rules depend on.
struct Settings {
    uint32_t lan, staticAddr;
    uint8_t ipv6, autoconf, ipv4;
    uint32_t dnsName;
    uint8_t minCount;
    uint32_t start, mask;
};

Settings Decode(const QuickDeployRecord &rec) {
    // The values are matched to the fields of Settings by position, so a field added or moved
    // there needs the same change here. Address and mask become host numbers for the arithmetic in
    // CountRule.
    return Settings{rec.lanEnable,    rec.staticAddressing, rec.ipv6Enable,           rec.ipv6AutoConfig,
                    rec.ipv4Enable,   rec.dnsNameEnable,    rec.minReservedAddrCount, Be32(rec.startAddress),
                    Be32(rec.netmask)};
}

// Refusal of a dependency test: the message goes through the command's output function.
uint32_t Dependency(const char *fmt, const char *object) {
    // The format has to contain exactly one %s, which receives the name of the object the user
    // must change first.
    PrintFn()(fmt, object);
    // The flag marks the refusal as a dependency refusal in addition to the status. It is a global
    // and is not reset in this group.
    velmarQuickDeployDependencyFlag = 1;
    return VELMAR_ERR_REFUSED_STATE;
}

constexpr const char *kLanMsg = "The object value cannot be modified, as lan enable object (%s) is required to be set.";

uint32_t LanTest(const Settings &s) { return s.lan == 1 ? 0 : Dependency(kLanMsg, "cfgEnableKyvraLAN"); }

uint32_t LanIpv4Test(const Settings &s) {
    if (s.lan == 1 && s.ipv4 == 1) return 0;
    // IPv4 is tested before the LAN, so with both off the message names the IPv4 object. A record
    // value that is neither 0 nor 1 falls through both messages and is refused silently at the
    // end.
    if (s.ipv4 == 0)
        return Dependency("The object value cannot be modified, as IPv4 enable object (%s) is required to be set.",
                          "cfgEnableKyvraIPv4");
    if (s.lan == 0) return Dependency(kLanMsg, "cfgEnableKyvraLAN");
    velmarQuickDeployDependencyFlag = 1;
    return VELMAR_ERR_REFUSED_STATE;
}

uint32_t Ipv6LanTest(const Settings &s) {
    if (s.ipv6 == 1 && s.lan == 1) return 0;
    // Same order as in LanIpv4Test: with both switches off, the IPv6 object is the one named.
    if (s.ipv6 == 0)
        return Dependency("The object value cannot be modified, as IPv6 enable object (%s) is required to be set.",
                          "cfgEnableKyvraIPv6");
    if (s.lan == 0) return Dependency(kLanMsg, "cfgEnableKyvraLAN");
    velmarQuickDeployDependencyFlag = 1;
    return VELMAR_ERR_REFUSED_STATE;
}

uint32_t DhcpTest(const Settings &s) {
    // The record stores static addressing, the opposite of the DHCP object: 0 means that DHCP is
    // on and the address objects are locked.
    if (s.staticAddr != 0) return 0;
    return Dependency("The object value cannot be modifed as dhcp enable object (%s) is set. Please clear the dhcp "
                      "object to perform configuration.",
                      "cfgEnableKyvraIPv4DHCP");
}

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
bool FlagRange(const std::string &v) { return v[0] <= '1'; }

// Every pair ends in a comma, including the last, so a builder can append several in a row: the
// action value 1 gives "KyvraBaseIPLcdAllow=1,KyvraBaseSrvProfDeplAllow=0,".
void AddNum(std::string &list, const char *name, int n) {
    list += name;
    list += '=';
    list += std::to_string(n);
    list += ',';
}
// The text is added without escaping. Callers have to make sure it holds nothing that would break
// the list, through ListSafe or NameOk.
void AddText(std::string &list, const char *name, const std::string &v) {
    list += name;
    list += '=';
    list += v;
    list += ',';
}

bool PasswordCharOk(unsigned char c) {
    static constexpr std::string_view kOther = "/=-_+~`!@#$%^&*(){}[]|\\;:\"'<>,.?";
    // The parameter is an unsigned char because isalnum is undefined for negative values, which a
    // plain char can hold. A space is not among the accepted characters.
    return std::isalnum(c) || kOther.find(static_cast<char>(c)) != std::string_view::npos;
}

bool NameOk(const std::string &v) {
    // One to 59 characters, letters, digits and hyphens, with no hyphen in front; one at the end
    // is accepted. The list separators "," and "=" are thereby excluded too.
    if (v.empty() || v.size() > 59 || v[0] == '-') return false;
    for (unsigned char c : v)
        if (!std::isalnum(c) && c != '-') return false;
    return true;
}

uint32_t CountRule(const Settings &s, const std::string &value, int &count) {
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number look bad.
    errno = 0;
    const long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || end == value.c_str() || *end != 0 || errno != 0) return VELMAR_ERR_SYNTAX;
    const uint32_t c = static_cast<uint32_t>(n);
    const PlatInfo *p = _gPlatInfo();
    // c & (c - 1) is zero just for a single set bit: 8 & 7 is 0, but 12 & 11 is 8, so 12 is
    // refused. The platform mask then says which of these sizes it offers; 0x18 would allow 8 and
    // 16. Zero passes the bit trick and needs its own test.
    if (c == 0 || (c & (c - 1)) != 0 || (c & p->quickDeployReserveMask) == 0) {
        VelmarError("The object value is invalid as it is unsupported parameter value.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (c < s.minCount) {
        VelmarError("The object value is invalid as it is not supported with current configuration.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The complement leaves the host bits not used by the start address. With mask 0xFFFFFF00 and
    // a start address ending in 64, start | mask ends in 64 and the complement is 191, so 128
    // passes and 256 is refused.
    if (c > ~(s.start | s.mask)) {
        VelmarError("The object value is invalid as IP addresses not fully within QuickDeploy Subnet.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The larger of two figures is what full coverage needs: 16 slots with 1 node each give 32 and
    // 16, so 32. The shared-storage chassis takes half of the larger one.
    const uint32_t a = (p->numServerSlots / 2) * 4;
    const uint32_t b = p->numServerSlots * p->maxNodesPerSlot;
    uint32_t coverage = a > b ? a : b;
    if (IsSharedStorageChassis()) coverage = a > b ? (p->numServerSlots / 2) * 2 : b / 2;
    // This is a notice, not a refusal; the count is still accepted and written.
    if (c < coverage)
        VelmarPrint("If servers are installed in slots not covered by %d, those servers will not be assigned quick "
                    "deployed IP addresses.",
                    static_cast<int>(c));
    count = static_cast<int>(c);
    return 0;
}

// One object of the quick-deploy group: how its value becomes the setting list (build), the setting it
// writes, the tests of the settings it depends on, and for an address its validator and refusal.
using SettingTest = uint32_t (*)(const Settings &);
struct DeployRule {
    const char *object;
    // The builder receives its own row, so one function can serve many objects. It returns 0 with
    // list filled in, or a refusal code after printing any message that belongs to it.
    uint32_t (*build)(const DeployRule &rule, const std::string &v, const Settings &s, std::string &list);
    const char *setting = nullptr;
    // BuildFlag accepts a missing first test and ignores second. BuildAddress calls first, second
    // and valid without a null test, so each row that uses it has to supply all three, and the
    // refusal text.
    SettingTest first = nullptr, second = nullptr;
    bool (*valid)(const std::string &v) = nullptr;
    const char *refusal = nullptr;
};

// A switch "0" or "1", after the setting it depends on (first).
uint32_t BuildFlag(const DeployRule &rule, const std::string &v, const Settings &s, std::string &list) {
    if (!FlagShape(v)) return VELMAR_ERR_SYNTAX;
    // The order decides which refusal is seen. With the LAN off, "7" for the IPv4 switch reports
    // the missing dependency; with the LAN on, it is a syntax error. "x" is a syntax error in both
    // cases.
    if (rule.first != nullptr)
        if (uint32_t d = rule.first(s); d != 0) return d;
    if (!FlagRange(v)) return VELMAR_ERR_SYNTAX;
    AddNum(list, rule.setting, v[0] - '0');
    return 0;
}

// An address, after the two settings it depends on.
uint32_t BuildAddress(const DeployRule &rule, const std::string &v, const Settings &s, std::string &list) {
    if (uint32_t d = rule.first(s); d != 0) return d;
    if (uint32_t d = rule.second(s); d != 0) return d;
    if (!rule.valid(v)) {
        VelmarError("%s", rule.refusal);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The validator judges the address, this test the list: a character that would disturb the
    // name=value text must not reach AddText.
    if (!ListSafe(v)) return VELMAR_ERR_SYNTAX;
    AddText(list, rule.setting, v);
    return 0;
}

// 0 to 3: the front-panel and the server-profile deployment switches as its two bits.
uint32_t BuildAction(const DeployRule &, const std::string &v, const Settings &, std::string &list) {
    if (v.size() != 1 || v[0] < '0' || v[0] > '3') return VELMAR_ERR_SYNTAX;
    const int n = v[0] - '0';
    // Bit 0 is the front panel and bit 1 the server profile: 2 sends 0 and 1, 3 sends 1 and 1.
    // readQuickDeploy combines the two switches into the same numbers.
    AddNum(list, "KyvraBaseIPLcdAllow", n & 1);
    AddNum(list, "KyvraBaseSrvProfDeplAllow", (n >> 1) & 1);
    return 0;
}

// The root password is checked here and stored by the caller, never in the setting list.
uint32_t CheckRootPassword(const DeployRule &, const std::string &v, const Settings &, std::string &) {
    if (v.size() > 20) {
        VelmarError("The password length is more than expected %d characters.", 20);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // An empty password starts out as not accepted and gets the invalid-characters message, as
    // there is no character to fail the loop.
    bool ok = !v.empty();
    for (unsigned char c : v) ok = ok && PasswordCharOk(c);
    if (!ok) {
        VelmarError("The password contains invalid characters.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    return 0;
}

uint32_t BuildReservedCount(const DeployRule &, const std::string &v, const Settings &s, std::string &list) {
    int count = 0;
    if (uint32_t c = CountRule(s, v, count); c != 0) return c;
    // The parsed number is sent, not the typed text, so leading blanks or zeros that strtol
    // accepts do not reach the list.
    AddNum(list, "KyvraBaseIPNumRsvdAddresses", count);
    return 0;
}

uint32_t BuildDnsPrefix(const DeployRule &, const std::string &v, const Settings &s, std::string &list) {
    if (uint32_t d = DnsNameTest(s); d != 0) return d;
    if (!NameOk(v)) return VELMAR_ERR_SYNTAX;
    AddText(list, "KyvraBaseDNSName", v);
    return 0;
}

// One row per writable object; a name without a row is refused as a syntax error by BuildSetting.
// Members left out of a row default to null, which is enough for the builders that do not use
// them.
constexpr DeployRule kDeployRules[] = {
    {"cfgActionOnServerInsertion", BuildAction},
    {"cfgSetKyvraRootPasswordOnServerInsertion", BuildFlag, "KyvraBaseRootPassword"},
    {"cfgKyvraRootPassword", CheckRootPassword},
    {"cfgEnableKyvraLAN", BuildFlag, "KyvraBaseIPLanEnable"},
    {"cfgEnableKyvraIPv4", BuildFlag, "KyvraBaseIPv4Enable", LanTest},
    {"cfgEnableKyvraIPMIOverLAN", BuildFlag, "KyvraBaseIPIpmiOverLanEnable", LanIpv4Test},
    {"cfgEnableKyvraIPv4DHCP", BuildFlag, "KyvraBaseIPDhcpEnable", LanIpv4Test},
    {"cfgReservedIPAddressNumbers", BuildReservedCount},
    {"cfgStartingKyvraIPv4Address", BuildAddress, "KyvraBaseIPAddress", DhcpTest, LanIpv4Test,
     [](const std::string &v) { return validate_ip(2, v.c_str()) == 0; }, "Invalid IP address specified."},
    {"cfgKyvraIPv4Netmask", BuildAddress, "KyvraBaseIPMask", DhcpTest, LanIpv4Test,
     [](const std::string &v) { return validate_ip(3, v.c_str()) == 0; }, "Invalid subnet mask specified."},
    {"cfgKyvraIPv4Gateway", BuildAddress, "KyvraBaseIPGateway", DhcpTest, LanIpv4Test,
     [](const std::string &v) { return validate_ip(4, v.c_str()) == 0; }, "Invalid gateway address specified."},
    {"cfgEnableKyvraIPv6", BuildFlag, "KyvraBaseIPv6Enable", LanTest},
    {"cfgEnableKyvraIPv6AutoConfig", BuildFlag, "KyvraBaseAutoConfigEnable", Ipv6LanTest},
    {"cfgKyvraIPv6PrefixLength", BuildAddress, "KyvraBaseIPv6PrefixLength", AutoconfTest, Ipv6LanTest,
     [](const std::string &v) { return validate_ipv6_prop(0x14, v.c_str()) == 0; }, "Invalid prefix length specified."},
    {"cfgKyvraIPv6Gateway", BuildAddress, "KyvraBaseIPv6Gateway", AutoconfTest, Ipv6LanTest,
     [](const std::string &v) { return validate_ipv6_prop(0x15, v.c_str()) == 0; },
     "Invalid gateway address specified."},
    {"cfgUseZHCDNSSettings", BuildFlag, "KyvraBaseUseZHCDNS"},
    {"cfgServerDNSIMCNameEnable", BuildFlag, "KyvraBaseEnableDNSName"},
    {"cfgServerDNSIMCNamePrefix", BuildDnsPrefix},
};

// Builds the setting list of the object; 0 or the refusal.
uint32_t BuildSetting(const Request &r, const Settings &s, std::string &list) {
    for (const DeployRule &rule : kDeployRules)
        if (equalNoCase(r.object, rule.object)) return rule.build(rule, r.value, s, list);
    return VELMAR_ERR_SYNTAX;
}

uint32_t writeQuickDeploy(Request &r) {
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_SERVER_ADMIN); p != 0) return Tail(r, p);
    QuickDeployRecord rec{};
    // The record is read afresh for each write instead of using the copy readQuickDeploy
    // remembers, so the dependency tests see the current settings. Without a record nothing can be
    // judged, and the write is refused.
    if (bm_get_blade_info(0, 12, &rec, sizeof rec) != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    std::string list;
    if (uint32_t s = BuildSetting(r, Decode(rec), list); s != 0) return Tail(r, s);
    // The longest list passed on is 1023 characters, which leaves room for the terminating zero in
    // 1024 bytes.
    if (list.size() > 1023) return Tail(r, VELMAR_ERR_SYNTAX);
    const bool password = equalNoCase(r.object, "cfgKyvraRootPassword");
    // For the password object the list is empty and the value goes in the last argument; for other
    // objects that argument is null.
    const uint32_t s =
        Effect([&] { return BladeSetQuickDeployInfo(r.sid, list.c_str(), password ? r.value.c_str() : nullptr); });
    if (s == 0) return 0;
    // A failed netmask write is reported as a syntax error, without the general failure message or
    // the log entry the other objects get.
    if (equalNoCase(r.object, "cfgKyvraIPv4Netmask")) return Tail(r, VELMAR_ERR_SYNTAX);
    VelmarError("%s", VELMAR_MSG_FAILED);
    velmar::logFailed("Quick deploy", s);
    return Tail(r, VELMAR_ERR_REFUSED_STATE);
}

std::string dotted(const uint8_t *b) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return buf;
}

// strnlen stops at the size of the field, so a record field filled to its last byte without a
// terminating zero is not read beyond its end.
std::string boundedText(const char *p, size_t n) { return std::string(p, strnlen(p, n)); }

// A short configuration key read with the plain qualifier; its status is not looked at.
std::string shortKey(const char *key) {
    // The buffer starts out zeroed and its last byte is reset after the call, so the result is
    // terminated, at most 7 characters long, and empty if the call wrote nothing.
    char buf[8] = {};
    (void)cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, buf, sizeof buf);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

uint32_t readQuickDeploy(const ReadArgs &a, std::string &out) {
    const std::string &object = a.key;
    QuickDeployRecord rec{};
    uint32_t rs = 0;
    std::string saved;
    // The record is fetched once and its bytes kept under "Q|record", so that showing the whole
    // group does not query the blade manager for each object. The size test guards the memcpy
    // against a saved text of another length.
    if (cfg::recalled("Q|record", rs, saved) && saved.size() == sizeof rec) {
        std::memcpy(&rec, saved.data(), sizeof rec);
    } else {
        rs = bm_get_blade_info(0, BM_INFO_QUICK_DEPLOY, &rec, sizeof rec);
        // The status is stored with the bytes, so a failed query is remembered too and ends in the
        // error below when recalled.
        cfg::remember("Q|record", rs, std::string(reinterpret_cast<const char *>(&rec), sizeof rec));
    }
    if (rs != 0) {
        VelmarError("Unable to perform requested operation.");
        return VELMAR_ERR_FAILED;
    }
    auto is = [&](const char *k) { return equalNoCase(object, k); };
    auto num = [](unsigned long v) { return std::to_string(v); };
    // An empty or unknown object name returns 0 and leaves out as it came in.
    if (object.empty()) return 0;
    if (is("cfgReservedIPAddressNumbers")) out = num(rec.reservedAddrCount);
    else if (is("cfgActionOnServerInsertion")) {
        // The action value joins two sources: the record holds the network part, and a
        // configuration key the profile part. Network 1 with profile 0 gives 1, 0 with 1 gives 2,
        // and both on give 3; other combinations show 0.
        unsigned long profile = std::strtoul(shortKey("DEPLOY_BLADE_PROFILE_enable").c_str(), nullptr, 10);
        uint32_t net = rec.networkCfgOnInsert;
        int v = 0;
        if (net == 1 && profile == 0) v = 1;
        else if (net == 0 && profile == 1) v = 2;
        else if (net == 1 && profile == 1) v = 3;
        out = num(v);
    } else if (is("cfgSetKyvraRootPasswordOnServerInsertion")) out = num(rec.setRootPassword);
    else if (is("cfgKyvraRootPassword")) out.clear();
    else if (is("cfgEnableKyvraLAN")) out = num(rec.lanEnable);
    else if (is("cfgEnableKyvraIPv4")) out = num(rec.ipv4Enable);
    else if (is("cfgEnableKyvraIPMIOverLAN")) out = num(rec.ipmiEnable);
    else if (is("cfgEnableKyvraIPv4DHCP")) out = num(rec.staticAddressing == 0 ? 1 : 0);
    else if (is("cfgStartingKyvraIPv4Address")) out = dotted(rec.startAddress);
    else if (is("cfgKyvraIPv4Netmask")) out = dotted(rec.netmask);
    else if (is("cfgKyvraIPv4Gateway")) out = dotted(rec.gateway);
    else if (is("cfgEnableKyvraIPv6")) out = num(rec.ipv6Enable);
    else if (is("cfgEnableKyvraIPv6AutoConfig")) out = num(rec.ipv6AutoConfig);
    else if (is("cfgKyvraIPv6PrefixLength")) out = num(rec.ipv6PrefixLength);
    else if (is("cfgKyvraIPv6Gateway")) out = boundedText(rec.ipv6Gateway, sizeof rec.ipv6Gateway);
    else if (is("cfgServerDNSIMCNameEnable")) out = num(rec.dnsNameEnable);
    else if (is("cfgServerDNSIMCNamePrefix")) out = boundedText(rec.dnsNamePrefix, sizeof rec.dnsNamePrefix);
    else if (is("cfgUseZHCDNSSettings")) out = shortKey("DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable");
    return 0;
}

} // namespace

// kReadByObject goes with the comparisons in readQuickDeploy, which expect the object name in
// a.key; kDependencyRefusals goes with the refusals made by Dependency.
constinit const GroupBehaviour kQuickDeploy{
    .traits = kReadByObject | kDependencyRefusals, .read = readQuickDeploy, .write = writeQuickDeploy};

} // namespace velmar::cfggroup
