// getniccfg: the settings of the chassis controller, a server's controller and an I/O module, the special
// rows, the module errors, platform failures and what a configuration change shows.
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

// Fixture for the tests that must hold on every chassis family. Those written with TEST_P run once
// per family and read family_ where the expected text differs.
class Getniccfg : public EachFamily {};

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";
// These rows close both the chassis and the server report, which is why they are shared. I/O
// module reports leave them out.
const std::string kVlan = "VLAN Enable               = 0\n"
                          "VLAN ID                   = 1\n"
                          "VLAN priority             = 0\n";

// Labels are filled to 25 characters before " = ". "Autoconfiguration Enabled" has exactly 25 and
// gets no filling. A trailing space in a label, as in "DHCP Enabled ", disappears into the
// filling, so both spellings give the same row. A longer label would be kept whole.
std::string field(const std::string &label, const std::string &value) {
    std::string text = label;
    if (text.size() < 25) text.append(25 - text.size(), ' ');
    return text + " = " + value + "\n";
}

} // namespace

TEST_F(Chassis, GetniccfgChassisControllerView) {
    // Written out literally, so that spacing is checked without the help of field(). An unset
    // static IPv6 address still carries its prefix length, "::/64", while an unset gateway is a
    // bare "::". "Link Local Address" has a capital L here, unlike the server report's "Link local
    // Address".
    const std::string expected = "NIC Enabled               = 1\n"
                                 "IPv4 Enabled              = 1\n"
                                 "DHCP Enabled              = 0\n"
                                 "Static IP Address         = 192.168.0.120\n"
                                 "Static Subnet Mask        = 255.255.255.0\n"
                                 "Static Gateway            = 192.168.0.1\n"
                                 "Current IP Address        = 192.168.0.120\n"
                                 "Current Subnet Mask       = 255.255.255.0\n"
                                 "Current Gateway           = 192.168.0.1\n"
                                 "IPv6 Enabled              = 1\n"
                                 "Autoconfiguration Enabled = 1\n"
                                 "Static IPv6 Address       = ::/64\n"
                                 "Static IPv6 Gateway       = ::\n"
                                 "Link Local Address        = fe80::21e:c9ff:fe5a:1b2c/64\n"
                                 "Current IPv6 Address 1    = 2001:db8::21e:c9ff:fe5a:1b2c/64\n"
                                 "Current IPv6 Gateway      = ::\n"
                                 "Speed                     = Autonegotiate\n"
                                 "Duplex                    = Autonegotiate\n" +
                                 kVlan;
    // -m chassis is the default.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"getniccfg"}, std::vector<std::string>{"getniccfg", "-m", "CHASSIS"}}) {
        // The upper-case CHASSIS must give the same text as no option at all, so the module word
        // is matched without regard to case.
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(Chassis, GetniccfgServerViews) {
    // DHCP "1" from the server's controller shows 0; the IPv6 rows follow the server's addresses.
    auto r = run({"getniccfg", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // IPv6 Enabled is 0 here and the address rows are printed all the same. They disappear for a
    // server that is not IPv6 capable, as server-2 shows.
    EXPECT_EQ(r.out,
              field("LOM Model Name", "Tarnwell TW509") + field("LOM Fabric Type", "10 GbE XAUI") +
                  field("IPv4 Enabled", "1") + field("DHCP Enabled ", "0") + field("IP Address ", "192.168.0.121") +
                  field("Subnet Mask", "255.255.255.0") + field("Gateway", "192.168.0.1") + field("IPv6 Enabled", "0") +
                  field("Autoconfiguration Enabled", "1") + field("Link local Address", "fe80::21e:c9ff:fe00:121/64") +
                  field("IPv6 Address 1", "2001:db8::121/64") + field("IPv6 Gateway", "::") + kVlan);
    // Not IPv6 capable: no IPv6 rows; no on-board network record: an empty model and "Unknown".
    r = run({"getniccfg", "-m", "server-2"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Missing network hardware data is no error: the model row is kept with nothing after " = ",
    // and the status stays OK.
    EXPECT_EQ(r.out, field("LOM Model Name", "") + field("LOM Fabric Type", "Unknown") + field("IPv4 Enabled", "1") +
                         field("DHCP Enabled ", "1") + field("IP Address ", "192.168.0.122") +
                         field("Subnet Mask", "255.255.255.0") + field("Gateway", "192.168.0.1") + kVlan);
}

// Each refusal has its own status and a single error line, with no settings printed before it.
TEST_F(Chassis, GetniccfgServerSlotsThatCannotBeShown) {
    struct Case {
        const char *module;
        VelmarStatus status;
        std::string out;
    };
    // Slot 4 is empty. Slot 11 is the second half of the double-height server in slot 3, so the
    // message names both slots. Server 3 itself is present and is refused for what it is.
    const std::vector<Case> cases = {
        {"server-4", 0x5202, "ERROR: Server 4 is not present.\n"},
        {"server-11", 0x5216, "ERROR: Server in slot 11 is an extension of the server in slot 3.\n"},
        {"server-3", VELMAR_ERR_NOT_SUPPORTED, "ERROR: Group or object not supported by this server.\n"},
    };
    // The last case depends on this fact. The extension message for slot 11 is unaffected by it,
    // so the order of the cases does not matter.
    ASSERT_TRUE(sim::setFact("server", "3", "storageArray", "1"));
    for (const Case &c : cases) {
        auto r = run({"getniccfg", "-m", c.module});
        EXPECT_EQ(r.status, c.status) << c.module;
        EXPECT_EQ(r.out, c.out) << c.module;
    }
}

TEST_P(Getniccfg, SwitchShowsItsAddressesAndNoVlan) {
    auto r = run({"getniccfg", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The whole report is compared, so any IPv6 or VLAN row after the gateway would fail the test.
    EXPECT_EQ(r.out, field("DHCP Enabled ", "0") + field("IP Address ", "192.168.0.131") +
                         field("Subnet Mask", "255.255.255.0") + field("Gateway", "192.168.0.1"));
    // An installed module in bypass mode is refused with the Secure mode message instead of
    // showing its addresses.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomBypassModeIsEnabled", "1"));
    r = run({"getniccfg", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_IOM_SECURE_MODE);
    EXPECT_EQ(r.out, "ERROR: The specified operation is not supported when IO Module is functioning in Secure mode.\n");
    // Bypass mode is still on from the step above, yet the answer is now the absence message:
    // presence is decided before the mode. Absence is reported with the syntax status, though the
    // text is not the syntax sentence.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomPresent", "0"));
    r = run({"getniccfg", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: switch-1 is not present.\n");
}

TEST_P(Getniccfg, OptionErrors) {
    // In order: -m without a value, an unknown option, a module word this command does not take, a
    // server without a slot number, a switch beyond 6, -m given twice, and a stray word.
    const std::vector<std::vector<std::string>> cases = {
        {"getniccfg", "-m"},           {"getniccfg", "-x", "chassis"},  {"getniccfg", "-m", "zhc"},
        {"getniccfg", "-m", "server"}, {"getniccfg", "-m", "switch-9"}, {"getniccfg", "-m", "chassis", "-m", "chassis"},
        {"getniccfg", "extra"},
    };
    for (const auto &words : cases) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, kSyntax) << words.back();
    }
}

TEST_P(Getniccfg, ChassisReadFailurePrintsNoSettings) {
    // The first read supplies IPv4 values and the second IPv6 values. When the second fails, no
    // IPv4 rows may appear either, so printing has to wait until both reads have succeeded.
    for (const char *op : {"NIC.NicCurrentInfo.get", "NIC.NicCurrentIPv6Info.get"}) {
        ASSERT_TRUE(sim::setFault(op, 0x2E05, 1));
        auto r = run({"getniccfg"});
        EXPECT_EQ(r.status, 0x2E05u) << op;
        EXPECT_EQ(r.out, kFailed) << op;
    }
    // 0x2018 becomes the privilege status and sentence, while 0x2E05 above is returned as it came.
    ASSERT_TRUE(sim::setFault("iom_get_bypass_mode", 0x2018, 1));
    auto r = run({"getniccfg", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_P(Getniccfg, ShowsWhatConfigWrote) {
    auto r = run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.168.0.9"});
    // Stops here if the write was refused, since the search below would then say nothing about
    // getniccfg.
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    r = run({"getniccfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(field("Static IP Address ", "192.168.0.9")), std::string::npos) << r.out;
}

TEST_P(Getniccfg, DuplexWithoutAutonegotiation) {
    // The tuning values as stored; the sled's report ends with its redundant mode.
    struct Case {
        const char *duplex;
        // Empty when the report is expected to have no Duplex row at all.
        std::string line;
        VelmarStatus status;
    };
    const bool sled = family_ == "sled";
    // A stored 7 is neither full nor half, so the row is dropped. The sled still succeeds, while
    // the other families print the remaining rows and then fail.
    const std::vector<Case> cases = {
        {"1", field("Duplex", "Full"), VELMAR_OK},
        {"0", field("Duplex", "Half"), VELMAR_OK},
        {"7", "", sled ? VELMAR_OK : VELMAR_ERR_FAILED},
    };
    for (const Case &c : cases) {
        // Autonegotiation has to be off, or both Speed and Duplex would read "Autonegotiate" and
        // the duplex value would not show.
        ASSERT_TRUE(sim::propSet("NIC", "NicTuneInfo", "", "NetTuningNicAutoneg", "0"));
        ASSERT_TRUE(sim::propSet("NIC", "NicTuneInfo", "", "NetTuningNicFullDuplex", c.duplex));
        auto r = run({"getniccfg"});
        EXPECT_EQ(r.status, c.status) << c.duplex;
        // The rows are searched as one unbroken piece, which also proves what is absent. For 7 on
        // a sled, Speed is followed directly by "Redundant mode" and then the VLAN rows.
        EXPECT_NE(r.out.find(field("Speed", "100") + c.line + (sled ? field("Redundant mode", "0") : "") + kVlan),
                  std::string::npos)
            << r.out;
        // Where the value makes the command fail, the error comes after the VLAN rows and is the
        // last line.
        if (!sled && c.status != VELMAR_OK) {
            EXPECT_EQ(r.out.substr(r.out.size() - kFailed.size()), kFailed);
        }
    }
}

// TEST_P bodies run only once their suite is instantiated, which happens here. The TEST_F tests on
// Chassis do not depend on it.
VTEST_ALL_FAMILIES(Getniccfg);

TEST_F(Chassis, GetniccfgHelp) {
    auto r = run({"help", "getniccfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The parentheses matter: with braces this would be a two-character string made of the
    // character with code 79 and a dash.
    const std::string rule(79, '-');
    // The full help text is compared, so a change to the accepted module ranges has to be made
    // here too.
    EXPECT_EQ(r.out, "\ngetniccfg -- display network settings for modules\n\nUsage:\n\n"
                     "velmar getniccfg [-m <module>]\n\n" +
                         rule +
                         "\n\nValid Options:\n\n"
                         "-m : <module> : must be one of the following values:\n"
                         "     chassis  : default state if -m is not specified\n"
                         "     server-<n> : where n = 1 to 16\n"
                         "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"
                         "     switch-<n> : where n = 1 to 6\n\n" +
                         rule +
                         "\n\nUsage Examples:\n\n"
                         "- Display ZHC network settings\n"
                         "  velmar getniccfg -m chassis\n"
                         "- Display Kyvra network settings in server slot 1\n"
                         "  velmar getniccfg -m server-1\n");
}
