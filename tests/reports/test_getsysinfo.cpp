// getsysinfo: option masks, per-family rows, value rules and failures.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// Returns the titles found in the order of this list, not in the order printed, so the expected
// lists below must follow it. A title counts once however often it occurs. Matching substrings
// lets the same check serve the -A form, where the title stands in quotes.
std::vector<std::string> titles(const std::string &out) {
    std::vector<std::string> t;
    for (const char *title : {"ZHC Information:", "ZHC Network Information:", "ZHC IPv4 Information:",
                              "ZHC IPv6 Information:", "Chassis Information:"})
        if (out.find(title) != std::string::npos) t.push_back(title);
    return t;
}

// The label must not exceed 25 characters: the subtraction is unsigned and would wrap, and the
// string constructor would throw. "Chassis Midplane Version" has 24 and so gets one filler blank.
std::string row(const std::string &label, const std::string &value) {
    return label + std::string(25 - label.size(), ' ') + " = " + value + "\n";
}

} // namespace

TEST_F(Chassis, SysinfoOptionsSelectSections) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> sections;
    } cases[] = {
        {{"getsysinfo", "-4"}, {"ZHC IPv4 Information:"}},
        {{"getsysinfo", "-6"}, {"ZHC IPv6 Information:"}},
        {{"getsysinfo", "-A", "-6"}, {"ZHC IPv6 Information:"}},
        {{"getsysinfo", "-4", "-6"}, {"ZHC IPv4 Information:", "ZHC IPv6 Information:"}},
        {{"getsysinfo", "-d", "-6"},
         {"ZHC Information:", "ZHC Network Information:", "ZHC IPv4 Information:", "ZHC IPv6 Information:"}},
        {{"getsysinfo", "-c"}, {"Chassis Information:"}},
    };
    for (const auto &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_OK);
        // Equality catches extra sections as well as missing ones. With -d -6 the IPv4 section is
        // expected too, though -4 was not given.
        EXPECT_EQ(titles(r.out), c.sections) << r.out;
    }
    auto c = run({"getsysinfo", "-c"});
    EXPECT_EQ(c.out.rfind("\nChassis Information:\nSystem Model ", 0), 0u); // -c begins with an empty line
    auto bare = run({"getsysinfo", "-A", "-c"});
    // In the -A form the labels are gone and the values stand in quotes in a fixed order, with no
    // empty line before the title.
    EXPECT_EQ(bare.out.rfind(
                  "\"Chassis Information:\" \n\"P9100t\" \n\"ASSET-0042\" \n\"7QX2H42\" \n\"CHASSIS-BLADE-01\" \n", 0),
              0u)
        << bare.out;
}

TEST_F(Chassis, SysinfoChassisRowsFollowTheirSources) {
    // Raw revision 3 is expected as "1.2" and, further down, 0 as "Unknown"; the stored number
    // itself is not shown.
    vtest::fact("chassis", "chassis", "midplaneRevision", "3");
    vtest::poweringOn("chassis");
    ASSERT_TRUE(sim::cfgSet("CHASSIS_fresh_air", "1"));
    ASSERT_TRUE(sim::cfgSet("CHASSIS_name", "rack-7 east"));
    auto r = run({"getsysinfo", "-c"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(row("System Model", "P9100t Fresh Air")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(row("Chassis Name", "rack-7 east")), std::string::npos);
    EXPECT_NE(r.out.find(row("Chassis Midplane Version", "1.2")), std::string::npos);
    EXPECT_NE(r.out.find(row("Power Status", "Powering ON")), std::string::npos);
    EXPECT_EQ(r.out.find("Vantro Code"), std::string::npos); // not on the blade enclosure

    vtest::fact("chassis", "chassis", "midplaneRevision", "0");
    vtest::fail("get_qarn_system_id", 0x2E05);
    r = run({"getsysinfo", "-c"});
    EXPECT_NE(r.out.find(row("Chassis Midplane Version", "Unknown")), std::string::npos);
    // A failed read of the ID leaves its row in place with one blank as the value, not with an
    // empty value as for a missing IPv6 address.
    EXPECT_NE(r.out.find(row("System ID", " ")), std::string::npos);
}

TEST_F(Chassis, SysinfoLastFirmwareUpdateAndIpv6Addresses) {
    ASSERT_TRUE(sim::cfgSet("ZHC_FIRMWARE_last_update", "NA"));
    // The controller's current IPv6 addresses: two autoconfigured ones.
    vtest::fact("nic", "ipv6", "auto1", "2001:db8::21e:c9ff:feb2:10/64");
    vtest::fact("nic", "ipv6", "auto2", "2001:db8::77/64");
    auto r = run({"getsysinfo", "-d"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(row("Last Firmware Update", "N/A")), std::string::npos);
    // Joining both rows in one search checks that they follow each other directly and in order.
    EXPECT_NE(r.out.find(row("Current IPv6 Address 1", "2001:db8::21e:c9ff:feb2:10/64") +
                         row("Current IPv6 Address 2", "2001:db8::77/64")),
              std::string::npos)
        << r.out;
    vtest::fact("nic", "ipv6", "auto1", "");
    vtest::fact("nic", "ipv6", "auto2", "");
    r = run({"getsysinfo", "-6"});
    // Without addresses row 1 stays with an empty value and row 2 disappears, so the section still
    // has an address row.
    EXPECT_NE(r.out.find(row("Current IPv6 Address 1", "")), std::string::npos);
    EXPECT_EQ(r.out.find("Current IPv6 Address 2"), std::string::npos);
}

TEST_F(SledChassis, SysinfoSingleControllerSledShowsVantroCodeAndPcieBoard) {
    vtest::fact("capability", "chassis", "pcieSwitchBoard", "1");
    vtest::fact("chassis", "chassis", "gpioA0000000_D20", "0x21");
    auto r = run({"getsysinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(row("Primary ZHC Location", "ZHC")), std::string::npos);
    EXPECT_EQ(r.out.find("Standby ZHC Version"), std::string::npos);
    EXPECT_NE(r.out.find(row("Vantro Code", "VC-0988-12")), std::string::npos);
    EXPECT_NE(r.out.find(row("PCIe Switch Board Type", "Gen 3")), std::string::npos);
    // The fact 0x21, shown above as "Gen 3", is still set; the blank value comes from the failed
    // read.
    vtest::fail("ZHCReadGpioData", 0x2E05);
    r = run({"getsysinfo", "-c"});
    EXPECT_NE(r.out.find(row("PCIe Switch Board Type", " ")), std::string::npos);
}

TEST_F(Chassis, SysinfoNetworkFailureLeavesHeadersWithoutRowsAndFails) {
    vtest::fail("NIC.NicCurrentInfo.get", 0x2E05);
    auto r = run({"getsysinfo", "-4", "-6"});
    // One failed read empties both sections, and the screen gets no error text: the failure shows
    // in the status and the logs.
    EXPECT_EQ(r.out, "\nZHC IPv4 Information:\n\nZHC IPv6 Information:\n");
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsysinfo failed, STATUS = 0x2E05"));
    EXPECT_TRUE(vtest::journalHas("trace", "ERROR: getsysinfo ["));
}

TEST_F(Chassis, SysinfoKeepsTheFirstFailureAndMapsPrivileges) {
    // The standby list fails early; later reads succeed: the failure is still the command's status.
    vtest::fail("ZHCGetStandbyInfo", 0x2E05);
    auto r = run({"getsysinfo", "-d"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_NE(r.out.find("Unable to get Standby ZHC version\n" + row("Standby ZHC Version", "")), std::string::npos);
    EXPECT_EQ(r.out.find("ERROR:"), std::string::npos); // no message, only the logs

    // Code 0 lifts the standby failure, so the next run's status can be traced to the
    // configuration read alone.
    vtest::fail("ZHCGetStandbyInfo", 0, 0);
    vtest::fail("cfgGetByName", 0x2018, 1); // the primary version is the first configuration read
    r = run({"getsysinfo", "-d"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_NE(r.out.find(row("Primary ZHC Version", "")), std::string::npos);
    // 58 is the length of this message with its newline, so the check pins it to the very end of
    // the output.
    EXPECT_EQ(r.out.substr(r.out.size() - 58), "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Chassis, SysinfoWithoutStandbyControllerStillSucceeds) {
    vtest::fact("zhcunit", "2", "present", "0");
    auto r = run({"getsysinfo", "-d"});
    // The text and the empty row are the same as when the standby query fails with 0x2E05. The
    // status tells the two apart: an absent controller is no failure.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("Unable to get Standby ZHC version\n" + row("Standby ZHC Version", "")), std::string::npos);
}

TEST_F(Chassis, SysinfoSyntaxErrors) {
    for (std::vector<std::string> words : {std::vector<std::string>{"getsysinfo", "-x"}, {"getsysinfo", "extra"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
    }
}
