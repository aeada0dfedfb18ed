// setniccfg: the option and combination rules (a refused command changes nothing), every operation on the
// chassis controller, a server's controller, a server slot and an I/O module on each family, and the reports
// that show each change; the module checks, the value checks before any write and the platform's answers.
#include <string>
#include <vector>

#include "fixture.h"
#include "mgmtnet_helpers.h"
#include "sim.h"
#include "store.h"

using namespace mgmtnet_test;
using vtest::Chassis;
using vtest::EachFamily;

// Tests that need a server without IPv6 get its name from here, because the sled family names it
// by slot and letter. The same string serves as the simulator's id and as the ending of the module
// name, as in "server-2b".
class Setniccfg : public EachFamily {
protected:
    // A present server whose controller cannot use IPv6.
    std::string noIPv6Server() const { return family_ == "sled" ? "2b" : "2"; }
};

namespace {

// The status is part of each case because refusals differ: malformed commands give
// VELMAR_ERR_SYNTAX, while well-formed ones with bad addresses or link settings give
// VELMAR_ERR_REFUSED_STATE.
struct Case {
    std::vector<std::string> words;
    VelmarStatus status;
    std::string out;
};

// These messages apply to particular pairs only. For example, -d with -k gives the -d text, but -p
// with -d gives the plain syntax error. The -m option does not count as another option here, since
// -m chassis -s is accepted.
const std::string kDashD = "ERROR: The -d option cannot be used with any other options.\n";
const std::string kDashO = "ERROR: The -o option cannot be used with any other options.\n";
const std::string kDashS = "ERROR: The -s option cannot be used with any other options.\n";

// Reads one value from a property set given as comma-separated key=value pairs. Adding a comma at
// both ends makes the first and last pairs look like the rest, so a key matches only as a whole
// name. With "a=1,bc=2" and key "bc", the match is at 4, the value starts at 4 + 2 + 2 = 8 and the
// next comma is at 9, giving "2". Values must not contain a comma, as the text is cut there.
std::string nic(const char *set, const char *key) {
    const std::string list = "," + sim::propList("NIC", set) + ",";
    const size_t at = list.find("," + std::string(key) + "=");
    // A key that is missing gives "unset", while a key that is present without a value gives an
    // empty string.
    if (at == std::string::npos) return "unset";
    // The 2 skips the comma before the key and the equals sign after it.
    const size_t from = at + std::string(key).size() + 2;
    return list.substr(from, list.find(',', from) - from);
}

} // namespace

TEST_P(Setniccfg, RefusedOptionsAndValuesChangeNothing) {
    const std::vector<Case> cases = {
        {{"setniccfg"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "chassis"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-i", "3"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-i", "3a", "-v"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-i", "99", "-v"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "kvm", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "server-99", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "server-2", "-o"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "server-2", "-k"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "server-1a", "-v"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "switch-1", "-d", "-6"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "switch-1", "-k"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "switch-9", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        // the module name and an option restriction fail at once: one message
        {{"setniccfg", "-m", "switch-9", "-o"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "chassis", "-p"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "server-2", "-p"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-f", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "server-1", "-f", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-m", "switch-1", "-f", "-v"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-r", "2"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-r"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-d", "-k"}, VELMAR_ERR_SYNTAX, kDashD},
        {{"setniccfg", "-m", "switch-1", "-f", "-d", "-s"}, VELMAR_ERR_SYNTAX, kDashD},
        {{"setniccfg", "-o", "-v"}, VELMAR_ERR_SYNTAX, kDashO},
        {{"setniccfg", "-s", "-v", "10", "2"}, VELMAR_ERR_SYNTAX, kDashS},
        {{"setniccfg", "10.0.0.1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-6"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-v", "-6"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-p", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-p", "-k"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setniccfg", "-s", "192.168.0.9"},
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option requires IP address, subnet mask, and gateway.\n"},
        {{"setniccfg", "-s", "-6", "2001:db8::9", "64"},
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option requires IPv6 address, Prefix length, and gateway.\n"},
        {{"setniccfg", "-s", "300.1.1.1", "255.255.255.0", "1.1.1"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Invalid IP address specified.\nERROR: Invalid gateway address specified.\n"},
        {{"setniccfg", "-m", "server-1", "-s", "192.168.0.9", "255.0.255.0", "192.168.0.1"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Invalid subnet mask specified.\n"},
        {{"setniccfg", "-s", "-6", "ff02::1", "129", "2001:db8::1"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Invalid IP address specified.\nERROR: Invalid prefix length specified.\n"},
        {{"setniccfg", "-v", "10"}, VELMAR_ERR_SYNTAX, "ERROR: The -v option requires a VLAN id and VLAN priority.\n"},
        {{"setniccfg", "-v", "4010", "1"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid VLAN ID.\n"},
        {{"setniccfg", "-m", "server-1", "-v", "0", "1"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid VLAN ID.\n"},
        {{"setniccfg", "-i", "3", "-v", "10", "8"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid VLAN priority.\n"},
        {{"setniccfg", "-k", "100"},
         VELMAR_ERR_SYNTAX,
         "ERROR: The -k option requires either no arguments or both <speed> and <duplex>.\n"},
        {{"setniccfg", "-k", "1000", "fast"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Invalid duplex specified.\nERROR: Invalid NIC speed specified.\n"},
    };
    // The snapshot is taken once, before the loop, so the comparison at the end covers the
    // complete table and the -r command after it.
    const std::string before = networkState();
    for (const Case &c : cases) {
        const auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
    }
    // -r exists on the sled chassis only.
    if (family_ != "sled") {
        // Its value is valid on a sled chassis, where it would change the setting, so this command
        // cannot be in the shared table. The table holds -r 2 and -r without a value, which are
        // refused on every family.
        EXPECT_EQ(run({"setniccfg", "-r", "1"}).out, kSyntax);
    }
    EXPECT_EQ(networkState(), before);
}

// The steps build on each other and must stay in this order: the static IPv6 address set midway is
// the one that the later bare -s -6 brings back, and the NIC is disabled last. Each change is read
// back through at least one report or stored property, so a command that only prints its success
// line would fail.
TEST_P(Setniccfg, ChassisAddressesShowInEveryReport) {
    auto r = run({"setniccfg", "-m", "chassis", "-s", "192.168.0.150", "255.255.0.0", "192.168.0.254"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Static IP address modified successfully\n");
    // The change was made with -m chassis and is read without -m, since the chassis is the default
    // target. The later commands leave the option out for the same reason.
    r = run({"getniccfg"});
    EXPECT_TRUE(has(r.out, field("Static IP Address ", "192.168.0.150"))) << r.out;
    EXPECT_TRUE(has(r.out, field("Current Subnet Mask", "255.255.0.0"))) << r.out;
    EXPECT_TRUE(has(r.out, field("Current Gateway", "192.168.0.254"))) << r.out;
    // The same address must also appear through the configuration group and the system summary,
    // which proves that the reports agree on one stored value.
    EXPECT_EQ(run({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress"}).out, "192.168.0.150\n");
    EXPECT_TRUE(has(run({"getsysinfo"}).out, "192.168.0.150"));

    r = run({"setniccfg", "-d"});
    EXPECT_EQ(r.out, "DHCP is now ENABLED\n");
    // The change to DHCP is confirmed in two reports after the static address above had been set.
    EXPECT_EQ(run({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicUseDhcp"}).out, "1\n");
    EXPECT_TRUE(has(run({"getsysinfo"}).out, "DHCP Enabled              = 1"));

    r = run({"setniccfg", "-s", "-6", "2001:db8::50", "56", "2001:db8::1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(run({"getconfig", "-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6Address"}).out, "2001:db8::50\n");
    // The prefix 56 is used in place of the 64 found elsewhere in these tests, so a fixed or
    // default prefix would be noticed. The report joins address and prefix with a slash.
    EXPECT_TRUE(has(run({"getniccfg"}).out, field("Static IPv6 Address", "2001:db8::50/56")));
    // Setting a static IPv6 address has to switch autoconfiguration off as well. It is read from
    // the stored set because the flag must change together with the address.
    EXPECT_EQ(nic("NicCfgIPV6Info", "NETWORK_NIC_IPV6_autoconfig_enable"), "0");

    EXPECT_EQ(run({"setniccfg", "-d", "-6"}).out, "Autoconfiguration is now ENABLED\n");
    EXPECT_EQ(nic("NicCfgIPV6Info", "NETWORK_NIC_IPV6_autoconfig_enable"), "1");
    // Static mode again, with the address the controller keeps.
    r = run({"setniccfg", "-s", "-6"});
    EXPECT_EQ(r.out, "Static IP address modified successfully\n");
    EXPECT_EQ(nic("NicCfgIPV6Info", "NETWORK_NIC_IPV6_autoconfig_enable"), "0");
    // The command without addresses changes only the mode. The arguments are all or nothing:
    // giving an address and prefix without a gateway is refused in the table above.
    EXPECT_EQ(nic("NicCfgIPV6Info", "StaticIPv6Address"), "2001:db8::50");

    // With -6 the option -p acts on IPv6 and without it on IPv4. The two are switched off
    // separately, each checked in its own report.
    EXPECT_EQ(run({"setniccfg", "-p", "-6"}).out, "IPv6 is now DISABLED\n");
    EXPECT_TRUE(has(run({"getsysinfo"}).out, "IPv6 Enabled              = 0"));
    EXPECT_EQ(run({"setniccfg", "-p"}).out, "IPv4 is now DISABLED\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicIPv4Enable"}).out, "0\n");
    EXPECT_EQ(run({"setniccfg", "-m", "chassis", "-o"}).out, "NIC is now DISABLED\n");
    EXPECT_TRUE(has(run({"getniccfg"}).out, field("NIC Enabled", "0")));
}

TEST_P(Setniccfg, ChassisVlanTuningAndRedundancy) {
    // The priority is read as a number: "07" is accepted and the report shows 7.
    EXPECT_EQ(run({"setniccfg", "-v", "1000", "07"}).out, "Object value modified successfully\n");
    auto r = run({"getniccfg"});
    // The three fields are joined into one search string, so they must follow each other in this
    // order with nothing between them.
    EXPECT_TRUE(has(r.out, field("VLAN Enable", "1") + field("VLAN ID", "1000") + field("VLAN priority", "7")))
        << r.out;
    EXPECT_TRUE(has(run({"getsysinfo"}).out, "VLAN ID                   = 1000"));
    // Removal switches the tag off and keeps the id.
    EXPECT_EQ(run({"setniccfg", "-v"}).status, VELMAR_OK);
    EXPECT_EQ(run({"getconfig", "-g", "cfgLanNetworking", "-o", "cfgNicVLanEnable"}).out, "0\n");
    EXPECT_EQ(nic("NicCfgInfo", "NETWORK_NIC_vlanid"), "1000");

    // The duplex word is accepted in any of the cases tried here, upper or lower, and the report
    // shows it as "Half" whatever was typed.
    EXPECT_EQ(run({"setniccfg", "-k", "10", "HALF"}).out, "Speed and Duplex settings modified successfully\n");
    r = run({"getniccfg"});
    EXPECT_TRUE(has(r.out, field("Speed", "10") + field("Duplex", "Half"))) << r.out;
    EXPECT_EQ(run({"setniccfg", "-k"}).status, VELMAR_OK);
    // Without arguments -k gives up the fixed speed, so the 10 set just before must be gone from
    // the report.
    EXPECT_TRUE(has(run({"getniccfg"}).out, field("Speed", "Autonegotiate")));
    // The rest uses -r, which the other families refuse as a syntax error.
    if (family_ != "sled") return;
    EXPECT_EQ(run({"setniccfg", "-r", "1"}).out, "Redundant mode setting modified successfully\n");
    EXPECT_TRUE(has(run({"getniccfg"}).out, field("Redundant mode", "1")));
    // Both at once: the first value is the mode, speed and duplex follow.
    r = run({"setniccfg", "-r", "0", "-k", "100", "full"});
    // The messages come in the opposite order to the options: speed and duplex first, then the
    // redundant mode. Here 0 goes to -r, and 100 and full go to -k.
    EXPECT_EQ(r.out, "Speed and Duplex settings modified successfully\nRedundant mode setting modified successfully\n");
    r = run({"getniccfg"});
    EXPECT_TRUE(has(r.out, field("Speed", "100") + field("Duplex", "Full"))) << r.out;
    EXPECT_TRUE(has(r.out, field("Redundant mode", "0"))) << r.out;
}

TEST_P(Setniccfg, ServerControllerAddresses) {
    // The controller's NIC is switched off first, so the check below can show that the static
    // address command turned it on. With the NIC already on, that check would prove nothing.
    ASSERT_TRUE(sim::setFact("server", "1", "bladeNicEnable", "0"));
    auto r = run({"setniccfg", "-m", "server-1", "-s", "192.168.0.161", "255.255.255.0", "192.168.0.1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Static IP address modified successfully\n");
    r = run({"getniccfg", "-m", "server-1"});
    // The fields must be adjacent. A static address therefore has to leave IPv4 enabled and DHCP
    // off, with the new address directly after them in the report.
    EXPECT_TRUE(
        has(r.out, field("IPv4 Enabled", "1") + field("DHCP Enabled ", "0") + field("IP Address ", "192.168.0.161")))
        << r.out;
    // The controller's NIC was switched on.
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerNicEnable"}).out, "1\n");

    r = run({"setniccfg", "-m", "server-1", "-s", "-6", "2001:db8::161", "64", "2001:db8::1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    r = run({"getniccfg", "-m", "server-1"});
    EXPECT_TRUE(has(r.out, field("IPv6 Enabled", "1") + field("Autoconfiguration Enabled", "0"))) << r.out;
    // The address and the prefix, which were separate arguments, appear as one value, while the
    // gateway has its own line.
    EXPECT_TRUE(has(r.out, field("IPv6 Address 1", "2001:db8::161/64"))) << r.out;
    EXPECT_TRUE(has(r.out, field("IPv6 Gateway", "2001:db8::1"))) << r.out;

    EXPECT_EQ(run({"setniccfg", "-m", "server-1", "-d", "-6"}).out, "Autoconfiguration is now ENABLED\n");
    EXPECT_TRUE(has(run({"getniccfg", "-m", "server-1"}).out, field("Autoconfiguration Enabled", "1")));
    // The two forms of -d are independent settings: with -6 it turns on autoconfiguration, without
    // it DHCP for IPv4. Each is read back under its own label.
    EXPECT_EQ(run({"setniccfg", "-m", "server-1", "-d"}).out, "DHCP is now ENABLED\n");
    EXPECT_TRUE(has(run({"getniccfg", "-m", "server-1"}).out, field("DHCP Enabled ", "1")));
}

TEST_P(Setniccfg, ServerChecksComeBeforeAnyWrite) {
    const std::string noV6 = noIPv6Server();
    // With the NIC off before the snapshot, any command that enables it ahead of its own checks
    // makes the two states differ.
    ASSERT_TRUE(sim::setFact("server", noV6, "bladeNicEnable", "0"));
    const std::string before = networkState();
    // A controller without IPv6 refuses the IPv6 forms, with nothing switched on first.
    for (const std::vector<std::string> &tail :
         {std::vector<std::string>{"-d", "-6"}, std::vector<std::string>{"-s", "-6", "2001:db8::9", "64", "::"}}) {
        std::vector<std::string> words = {"setniccfg", "-m", "server-" + noV6};
        // Each tail is appended to the same module words, so both IPv6 forms are tried on the same
        // controller and must give the same refusal.
        words.insert(words.end(), tail.begin(), tail.end());
        const auto r = run(words);
        EXPECT_EQ(r.status, 0x521Au);
        EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation. The specified operation is not supported by "
                         "the server.\n");
    }
    // An invalid static address leaves the NIC switch alone.
    EXPECT_EQ(run({"setniccfg", "-m", "server-" + noV6, "-s", "192.168.0.9", "255.255.255.0", "0.0.0.0"}).status,
              VELMAR_ERR_REFUSED_STATE);
    // One comparison covers the three refused commands: the two IPv6 forms and the static address
    // with gateway 0.0.0.0.
    EXPECT_EQ(networkState(), before);
}

TEST_P(Setniccfg, SlotVlanKeys) {
    EXPECT_EQ(run({"setniccfg", "-m", "server-3", "-v", "100", "5"}).out, "Object value modified successfully\n");
    // The enable flag, id and priority are separate keys for each slot. All three are checked,
    // since a write that stopped halfway would leave a tag that is only partly set.
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_enable", 3), "1");
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_id", 3), "100");
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_prio", 3), "5");
    auto r = run({"getniccfg", "-m", "server-3"});
    EXPECT_TRUE(has(r.out, field("VLAN Enable", "1") + field("VLAN ID", "100") + field("VLAN priority", "5"))) << r.out;
    // The slot form; removal writes only the enable key.
    EXPECT_EQ(run({"setniccfg", "-i", "3", "-v"}).status, VELMAR_OK);
    // The slot form reaches the same keys as -m server-3 above: the tag set there is switched off
    // here. The id stays at 100, so a later reader must look at the enable key before using the
    // id.
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_enable", 3), "0");
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_id", 3), "100");
    // A slot without a server still keeps its tag.
    EXPECT_EQ(run({"setniccfg", "-i", "4", "-v", "4094", "0"}).status, VELMAR_OK);
    // This also shows the highest id and the lowest priority used in these tests being accepted.
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_id", 4), "4094");
    // An I/O module's keys are those of its slot index.
    EXPECT_EQ(run({"setniccfg", "-m", "switch-1", "-v", "200", "3"}).status, VELMAR_OK);
    // The first switch uses index 33, not 1, so its tag does not overwrite the keys of server slot
    // 1.
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_id", 33), "200");
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_enable", 33), "1");
}

TEST_P(Setniccfg, SwitchNetworkAndItsChecks) {
    // This test changes one fact at a time and puts it back before the next check. Otherwise an
    // earlier condition could cause the refusal and hide the one being tested. The order of the
    // steps therefore matters throughout.
    auto r = run({"setniccfg", "-m", "switch-1", "-s", "192.168.0.141", "255.255.255.0", "192.168.0.1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Static IP address modified successfully\n");
    r = run({"getniccfg", "-m", "switch-1"});
    // The report is compared in full: for a switch it consists of exactly these four fields, with
    // no IPv6 or VLAN lines.
    EXPECT_EQ(r.out, field("DHCP Enabled ", "0") + field("IP Address ", "192.168.0.141") +
                         field("Subnet Mask", "255.255.255.0") + field("Gateway", "192.168.0.1"));
    EXPECT_EQ(run({"setniccfg", "-m", "switch-1", "-d"}).out, "DHCP is now ENABLED\n");
    EXPECT_TRUE(has(run({"getniccfg", "-m", "switch-1"}).out, field("DHCP Enabled ", "1")));

    // A stack member is refused; the master takes the change with -f only.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomStackRole", "1"));
    // In iomStackRole, 1 stands for a member and 0 for the master. The first commands of this test
    // succeeded without -f, so the starting role is neither of these.
    r = run({"setniccfg", "-m", "switch-1", "-d"});
    EXPECT_EQ(r.status, VELMAR_ERR_STACKED_SWITCHES);
    EXPECT_EQ(r.out, "ERROR: The specified operation is not supported by stacked switches.\n");
    ASSERT_TRUE(sim::setFact("iom", "1", "iomStackRole", "0"));
    // Without -f the master is refused with the same status as a member. The status alone does not
    // tell a caller whether -f would help.
    EXPECT_EQ(run({"setniccfg", "-m", "switch-1", "-d"}).status, VELMAR_ERR_STACKED_SWITCHES);
    EXPECT_EQ(run({"setniccfg", "-m", "switch-1", "-d", "-f"}).status, VELMAR_OK);

    // Secure mode: the VLAN tag only.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomBypassModeIsEnabled", "1"));
    // The role is still that of the master, so -f is needed to get past the stack check. The
    // refusal that remains comes from secure mode, which -f does not override.
    r = run({"setniccfg", "-m", "switch-1", "-d", "-f"});
    EXPECT_EQ(r.status, VELMAR_ERR_IOM_SECURE_MODE);
    EXPECT_EQ(r.out, "ERROR: The specified operation is not supported when IO Module is functioning in Secure mode.\n");
    // This runs without -f while the module is still the master of a stack, so the VLAN tag is
    // exempt from the stack rule as well as from secure mode.
    EXPECT_EQ(run({"setniccfg", "-m", "switch-1", "-v", "300", "1"}).status, VELMAR_OK);
    ASSERT_TRUE(sim::setFact("iom", "1", "iomBypassModeIsEnabled", "0"));
    // Role 2 is treated as not stacked: the static address command that follows succeeds without
    // -f. If the master role were kept, that command would be refused and the remaining checks
    // would not be reached.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomStackRole", "2"));

    // A module without Ethernet management, and one whose model cannot take DHCP: nothing is written.
    ASSERT_EQ(run({"setniccfg", "-m", "switch-1", "-s", "192.168.0.141", "255.255.255.0", "192.168.0.1"}).status,
              VELMAR_OK);
    // An all-zero MAC address marks a module without Ethernet management. The static address set
    // just before has left DHCP off, which gives the last check of this test a known value.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomMgmtMacAddress", "00:00:00:00:00:00"));
    r = run({"setniccfg", "-m", "switch-1", "-d"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    // Two messages are expected here: the specific reason, followed by the general failure line.
    EXPECT_EQ(r.out, "ERROR: This device does not support Ethernet management.\n" + kFailed);
    // The MAC address is restored so that the next refusal can come only from the model name.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomMgmtMacAddress", "00:1E:C9:7A:01:01"));
    ASSERT_TRUE(sim::setFact("iom", "1", "iomName", "Varnix Switch Q4K-4005D-XPX"));
    r = run({"setniccfg", "-m", "switch-1", "-d"});
    // The status and the text are those used for servers, although the target is a switch.
    EXPECT_EQ(r.status, VELMAR_ERR_SERVER_UNSUPPORTED);
    EXPECT_EQ(
        r.out,
        "ERROR: Unable to perform requested operation. The specified operation is not supported by the server.\n");
    // The model name that was refused above is still in place, yet the answer is now that the
    // module is absent. Presence is therefore checked before the model.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomPresent", "0"));
    r = run({"setniccfg", "-m", "switch-1", "-d"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: switch-1 is not present.\n");
    // None of the three refused -d commands may have reached the DHCP flag, which would then read
    // 1.
    EXPECT_EQ(sim::factOr("iom", "1", "iomDhcpEnabled", ""), "0");
}

TEST_P(Setniccfg, PlatformAnswersAreReportedAndNothingFollowsAFailure) {
    // The session's rights are the platform's to judge: the status comes back after the privilege message.
    loginAs("operator");
    // The snapshot is taken after the login, so it covers just the commands run as operator.
    const std::string before = networkState();
    auto r = run({"setniccfg", "-d"});
    EXPECT_EQ(r.status, PLAT_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, kPrivilege);
    r = run({"setniccfg", "-m", "server-1", "-v", "10", "1"});
    EXPECT_EQ(r.status, PLAT_ERR_PRIVILEGE);
    // This covers both refusals, the chassis change and the server's VLAN tag, which are stored in
    // different places.
    EXPECT_EQ(networkState(), before);
    // The full rights are needed again. As operator, the next commands would end with the
    // privilege status and would not show the injected faults.
    loginAs("root");
    // The first failing write ends the change: the tuning set is not written after the network set failed.
    const std::string tuning = sim::propList("NIC", "NicTuneInfo");
    // The fault is placed on the network set, the first of the two sets that -k writes. The tuning
    // set was copied beforehand and has to be the same afterwards.
    ASSERT_TRUE(sim::setFault("NIC.NicCfgInfo.set", 0x2E05, 1));
    r = run({"setniccfg", "-k", "10", "half"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, kFailed);
    EXPECT_EQ(sim::propList("NIC", "NicTuneInfo"), tuning);
    // The slot's VLAN keys are written through a different platform call from the chassis
    // settings, so this path needs its own fault.
    ASSERT_TRUE(sim::setFault("cfgSetByNameWithPrivCheck", 0x2E05, 1));
    r = run({"setniccfg", "-m", "server-3", "-v", "100", "5"});
    EXPECT_EQ(r.status, 0x2E05u);
    // The value 1 is the id the slot had before the command. Finding it here means that the
    // requested 100 was not stored.
    EXPECT_EQ(vlanKey("NETWORK_VLANSLOT_id", 3), "1");
    // Both injected failures have the same status, so one matching entry from either command is
    // enough. The search covers the whole log because other entries may surround it.
    bool logged = false;
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || has(e.text, "velmar setniccfg failed, STATUS = 0x2E05");
    EXPECT_TRUE(logged);
}

TEST_F(Chassis, SetniccfgHelp) {
    const auto r = run({"help", "setniccfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the help begins with this text and npos otherwise. Only the opening is fixed in this
    // way; the rest is checked line by line.
    EXPECT_EQ(r.out.rfind("\nsetniccfg -- modify network configuration properties\n\nUsage:\n\n"
                          "velmar setniccfg [-m <module>] -d [-6]\n",
                          0),
              0u)
        << r.out;
    // These lines hold the facts most easily broken by a change: the slot range of this enclosure,
    // the extension letters, and the options limited to the chassis. A failure prints the line
    // that was not found.
    for (const char *line : {"-i : <slot>   : must be number n, where n = 1 to 16\n",
                             "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n",
                             "     -o, -k, -p: can be specified for chassis only\n\n",
                             "  velmar setniccfg -m chassis -s -6 2001:DB8::2 64 2001:DB8::1\n"})
        EXPECT_TRUE(has(r.out, line)) << line;
    // The enclosure used here does not take -r, so its help must not offer the option.
    EXPECT_FALSE(has(r.out, "-r : enable(1)"));
}

// Runs the TEST_P cases above on each family. The help test is tied to the Chassis fixture and is
// not repeated.
VTEST_ALL_FAMILIES(Setniccfg);
