// Every attribute that the XML export writes comes back through the XML import: exported on each family, each
// attribute is changed in the store and imported alone from the export, and the import puts the exported value
// back. What cannot come back is not exported, and a refused attribute is named in the trace.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "store.h"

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

// A stored value other than the exported one.
std::string otherThan(const std::string &value) {
    if (value == "0") return "1";
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) return "0";
    return value + "-1";
}

using XmlRoundTrip = vtest::EachFamily;

TEST_P(XmlRoundTrip, EveryExportedAttributeComesBack) {
    const std::string share = "10.0.0.9:/share";
    ASSERT_EQ(run({"get", "-f", "all.xml", "-t", "xml", "-l", share}).status, VELMAR_OK);
    const std::vector<Exported> exported = attributesOf(sim::factOr("sharefile", share + "|all.xml", "data", ""));
    ASSERT_FALSE(exported.empty());
    std::vector<std::string> keys;
    for (const Exported &a : exported) {
        keys.push_back(a.key);
        const std::string stored = sim::cfgGet(a.key, a.index).value_or("");
        ASSERT_TRUE(sim::cfgSet(a.key, otherThan(stored), a.index)) << a.key;
        sim::setFact("sharefile", share + "|one.xml", "data",
                     "<SystemConfiguration><Attribute Name=\"" + a.key + "\" Index=\"" + std::to_string(a.index) +
                         "\"><![CDATA[" + a.value + "]]></Attribute></SystemConfiguration>");
        const vtest::Result r = run({"set", "-f", "one.xml", "-t", "xml", "-l", share});
        // 9: the changed row is not where the attribute's object keeps its value, which still shows the export
        EXPECT_TRUE(r.status == VELMAR_OK || r.status == 9u) << a.key << " " << a.index << ": " << r.out;
        // the attribute shows the exported value again
        ASSERT_EQ(run({"get", "-f", "again.xml", "-t", "xml", "-l", share}).status, VELMAR_OK);
        const std::vector<Exported> again = attributesOf(sim::factOr("sharefile", share + "|again.xml", "data", ""));
        const auto back = std::find_if(again.begin(), again.end(),
                                       [&](const Exported &e) { return e.key == a.key && e.index == a.index; });
        ASSERT_NE(back, again.end()) << a.key;
        EXPECT_EQ(back->value, a.value) << a.key << " " << a.index;
        sim::cfgSet(a.key, stored, a.index);
    }
    // the chassis's own texts are among them; its controller state is not
    for (const char *key : {"CHASSIS_name", "CHASSIS_location", "CHASSIS_asset_tag"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    for (const char *key : {"RO_chassis_service_tag", "ZHC_FIRMWARE_last_update", "ZHC_name"})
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
