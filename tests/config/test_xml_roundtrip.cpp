// Every attribute that the XML export writes comes back through the XML import: exported on each family, each
// attribute is changed in the store and imported alone from the export, and the import puts the exported value
// back. What cannot come back is not exported, and a refused attribute is named in the trace.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "store.h"
#include "text_kit.h"

namespace {

struct Exported {
    std::string key, value;
    int64_t index;
};

std::string unescaped(std::string text) {
    static const std::pair<const char *, const char *> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto &[from, to] : kEntities)
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::string(from).size(), to);
    return text;
}

std::vector<Exported> attributesOf(const std::string &xml) {
    static const std::regex kAttribute("<Attribute Name=\"([^\"]*)\" Index=\"([0-9]+)\">([^<]*)</Attribute>");
    std::vector<Exported> out;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kAttribute); it != std::sregex_iterator(); ++it)
        out.push_back({unescaped((*it)[1]), unescaped((*it)[3]), std::stoll((*it)[2])});
    return out;
}

// Values other than the exported one that the attribute's object may take, in the order they are tried.
std::vector<std::string> othersThan(const std::string &value) {
    static const std::pair<const char *, const char *> kChoices[] = {
        {"SHA", "MD5"},           {"AES", "DES"},         {"SNMPv1", "SNMPv2"},   {"ALL", "SNMPv3"}, {"SMBv2", "SMBv1"},
        {"TLSv1.2+", "TLSv1.1+"}, {"PXE", "No-Override"}, {"No-Override", "PXE"}, {"en", "de"},      {"^\\", "^]"}};
    for (const auto &[from, to] : kChoices)
        if (value == from) return {to};
    static const std::regex kNumber("[0-9]+"), kHex("0x[0-9a-fA-F]+"),
        kAddress("([0-9]+\\.[0-9]+\\.[0-9]+\\.)([0-9]+)"), kMeasure("([0-9]+) (W|BTU/h|%)");
    std::smatch m;
    if (value == "0") return {"1", "60"};
    if (value == "1") return {"0", "2"};
    if (std::regex_match(value, kNumber)) {
        const long long n = std::stoll(value);
        return {std::to_string(n + 1), std::to_string(n - 1), std::to_string(n / 2), std::to_string(n * 2), "1"};
    }
    if (std::regex_match(value, kHex)) {
        // never the login or configuration bits of a privilege: the session's own user keeps its rights
        const unsigned long n = std::stoul(value, nullptr, 16);
        char a[24], b[24];
        std::snprintf(a, sizeof a, "0x%lx", n ^ 0x100ul);
        std::snprintf(b, sizeof b, "0x%lx", n ^ 0x4ul);
        return {a, b};
    }
    if (std::regex_match(value, m, kMeasure)) {
        const long long n = std::stoll(m[1]);
        const long long other = n - std::max(1LL, n / 10);
        return {std::to_string(other) + " " + m[2].str(), std::to_string(other)};
    }
    if (std::regex_match(value, m, kAddress))
        return {m[1].str() + std::to_string((std::stoi(m[2]) + 1) % 255), "192.0.2.7", "255.255.0.0"};
    if (value == "::") return {"2001:db8::7"};
    if (value.empty()) return {"x", "ops@example.com", "192.0.2.7", "root"};
    return {value + "x", value.substr(0, value.size() - 1)};
}

// The attributes that no other value reaches here, and why; every other exported attribute is changed and
// restored.
struct Unchanged {
    const char *family; // null: every family
    const char *key;
    int64_t index;
    const char *why;
};
constexpr Unchanged kUnchanged[] = {
    {nullptr, "Enabled", 1, "the session's own user: disabling it ends the session's rights"},
    {"storage", "DEPLOY_BLADE_NETWORK_AUTOFILL_max_numof_blades", 0, "4 is the only count the chassis supports"},
    {"sled", "DEPLOY_BLADE_NETWORK_AUTOFILL_max_numof_blades", 0, "4 is the only count the chassis supports"},
};

// What the other values of an attribute need first: imported before its change, and back to the exported value
// after it.
struct Needs {
    const char *key, *needKey, *needValue;
};
constexpr Needs kNeeds[] = {{"AD_SCL_enable", "AD_enable", "1"}, {"AD_SSO_enable", "AD_enable", "1"}};

bool knownUnchanged(const std::string &family, const Exported &a) {
    for (const Unchanged &u : kUnchanged)
        if ((u.family == nullptr || family == u.family) && a.key == u.key && u.index == a.index) return true;
    return false;
}

class XmlRoundTrip : public vtest::EachFamily {
protected:
    const std::string share = "10.0.0.9:/share";
    // the whole export
    std::vector<Exported> exportNow() {
        EXPECT_EQ(run({"get", "-f", "again.xml", "-t", "xml", "-l", share}).status, VELMAR_OK);
        return attributesOf(sim::factOr("sharefile", share + "|again.xml", "data", ""));
    }
    // the value the export shows for the attribute now (none: not exported)
    std::optional<std::string> shown(const Exported &a) {
        for (const Exported &e : exportNow())
            if (e.key == a.key && e.index == a.index) return e.value;
        return std::nullopt;
    }
    // a file holding the one attribute, imported
    vtest::Result importOne(const Exported &a, const std::string &value) {
        sim::setFact("sharefile", share + "|one.xml", "data",
                     "<SystemConfiguration><Attribute Name=\"" + textkit::xmlEscape(a.key) + "\" Index=\"" +
                         std::to_string(a.index) + "\">" + textkit::xmlEscape(value) +
                         "</Attribute></SystemConfiguration>");
        return run({"set", "-f", "one.xml", "-t", "xml", "-l", share});
    }
};

// Every exported attribute is changed (an import of another value that its object takes), imported alone from the
// export, and shows the exported value again.
TEST_P(XmlRoundTrip, EveryExportedAttributeComesBack) {
    // a role group of the directory, which the profiles leave empty
    ASSERT_TRUE(sim::cfgSet("GENLDAP_ROLE_dn_2", "cn=ops,dc=example,dc=com"));
    ASSERT_TRUE(sim::cfgSet("GENLDAP_ROLE_privilege_2", "0x1"));
    ASSERT_EQ(run({"get", "-f", "all.xml", "-t", "xml", "-l", share}).status, VELMAR_OK);
    const std::vector<Exported> exported = attributesOf(sim::factOr("sharefile", share + "|all.xml", "data", ""));
    ASSERT_FALSE(exported.empty());
    std::vector<std::string> keys, notChanged;
    for (const Exported &a : exported) {
        keys.push_back(a.key);
        if (knownUnchanged(GetParam(), a)) continue;
        std::optional<Exported> need;
        for (const Needs &n : kNeeds)
            if (a.key == n.key)
                for (const Exported &e : exported)
                    if (e.key == n.needKey && e.index == 0) {
                        need = e;
                        ASSERT_EQ(importOne(e, n.needValue).status, VELMAR_OK) << n.needKey;
                    }
        bool changed = false;
        for (const std::string &other : othersThan(a.value)) {
            if (importOne(a, other).status != VELMAR_OK) continue;
            const std::optional<std::string> now = shown(a);
            ASSERT_TRUE(now.has_value()) << a.key << " " << a.index << " left the export";
            if (*now != a.value) {
                changed = true;
                break;
            }
        }
        if (!changed) {
            notChanged.push_back(a.key + " " + std::to_string(a.index) + " = " + a.value);
            continue;
        }
        const vtest::Result r = importOne(a, a.value);
        EXPECT_EQ(r.status, VELMAR_OK) << a.key << " " << a.index << ": " << r.out;
        EXPECT_EQ(shown(a).value_or("(not exported)"), a.value) << a.key << " " << a.index;
        if (need) {
            EXPECT_EQ(importOne(*need, need->value).status, VELMAR_OK) << need->key;
        }
    }
    std::string list;
    for (const std::string &n : notChanged) list += n + "\n";
    EXPECT_TRUE(notChanged.empty()) << "not changed by any other value:\n" << list;
    // the chassis's own texts are among them, and the objects kept under other keys or in other forms (indexed
    // destinations, role groups, users, slot names, switches of a mask, an inverted switch, options of a key)
    const auto has = [&](const std::string &key, int64_t index) {
        return std::any_of(exported.begin(), exported.end(),
                           [&](const Exported &e) { return e.key == key && e.index == index; });
    };
    for (const auto &[key, index] : std::initializer_list<std::pair<const char *, int64_t>>{
             {"CHASSIS_name", 0},
             {"CHASSIS_location", 0},
             {"CHASSIS_asset_tag", 0},
             {"ALERT_SNMP_HOSTIP", 1},
             {"ALERT_SNMP_dest_enable", 1},
             {"ALERT_EMAIL_ADDR", 1},
             {"ALERT_EMAIL_NAME", 1},
             {"ALERT_EMAIL_dest_enable", 1},
             {"AD_SSAD_name", 1},
             {"AD_SSAD_privilege", 1},
             {"GENLDAP_ROLE_dn", 2},
             {"GENLDAP_ROLE_privilege", 2},
             {"ZHC_USER_NAME", 2},
             {"ZHC_USER_PRIVILEGE", 2},
             {"Enabled", 2},
             {"bladeSlotName", 1},
             {"CHASSIS_POWER_button_disable", 0},
             {"AD_SCL_enable", 0},
         })
        EXPECT_TRUE(has(key, index)) << key << " " << index;
    // its controller state and its secrets are not
    for (const char *key : {"RO_chassis_service_tag", "ZHC_FIRMWARE_last_update", "ZHC_name", "ZHC_USER_PASSWORD",
                            "GENLDAP_bind_passwd", "ALERT_SNMP_COMMUNITY", "SNMP_COMMUNITYNAME_get", "ZHC_fips"})
        EXPECT_EQ(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
}

VTEST_ALL_FAMILIES(XmlRoundTrip);

using XmlImportRefusal = vtest::Chassis;

// An attribute that cannot come back, or that the rules of its object or text refuse, is named in the trace; the
// chassis texts keep the rules of the commands that write them.
TEST_F(XmlImportRefusal, NamesTheRefusedAttribute) {
    const std::string share = "10.0.0.9:/share";
    const std::string name = sim::cfgGet("CHASSIS_name").value_or("");
    const struct {
        const char *key, *value;
    } cases[] = {
        {"RO_chassis_service_tag", "FORGED1"},
        {"CHASSIS_name", "a<b"},
        {"CHASSIS_name", "n123456789012345678901234567890123456789012345678901234567890abcd"},
        {"CHASSIS_location", "Row \"7\""},
        {"CHASSIS_asset_tag", "tag&1"},
        // longer than the configuration manager holds an asset tag
        {"CHASSIS_asset_tag", "t1234567890123456789012345678901234567890123456789012345678901234"},
    };
    for (const auto &c : cases) {
        const std::string before = sim::cfgGet(c.key).value_or("");
        sim::setFact("sharefile", share + "|one.xml", "data",
                     std::string("<SystemConfiguration><Attribute Name=\"") + c.key + "\"><![CDATA[" + c.value +
                         "]]></Attribute></SystemConfiguration>");
        const int64_t journal = [] {
            sim::Stmt s("SELECT COALESCE(MAX(seq), 0) FROM journal");
            return s.step() ? s.integer(0) : int64_t{0};
        }();
        const vtest::Result r = run({"set", "-f", "one.xml", "-t", "xml", "-l", share});
        EXPECT_EQ(r.status, 7u) << c.key << r.out;
        EXPECT_EQ(r.out.rfind("ERROR: Invalid file used for configuration XML file import operation.", 0), 0u) << r.out;
        EXPECT_EQ(sim::cfgGet(c.key).value_or(""), before) << c.key;
        bool named = false;
        for (const sim::JournalEntry &e : sim::journalEntries("trace", journal))
            named = named ||
                    e.text.find(std::string("Attribute ") + c.key + " (index 0) not imported") != std::string::npos;
        EXPECT_TRUE(named) << c.key;
    }
    // within the rules they come back
    sim::setFact("sharefile", share + "|one.xml", "data",
                 "<SystemConfiguration><Attribute Name=\"CHASSIS_name\">Rack 7 chassis</Attribute><Attribute "
                 "Name=\"CHASSIS_asset_tag\">AT-7</Attribute></SystemConfiguration>");
    const vtest::Result ok = run({"set", "-f", "one.xml", "-t", "xml", "-l", share});
    EXPECT_EQ(ok.status, VELMAR_OK) << ok.out;
    EXPECT_EQ(sim::cfgGet("CHASSIS_name").value_or(""), "Rack 7 chassis");
    EXPECT_EQ(run({"getchassisname"}).out, "Rack 7 chassis\n");
    EXPECT_EQ(sim::cfgGet("CHASSIS_asset_tag").value_or(""), "AT-7");
    EXPECT_NE(name, "Rack 7 chassis");
}

} // namespace
