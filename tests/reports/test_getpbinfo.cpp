// getpbinfo: the three sections per family, the decoded values, option and platform failures.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// The label may have at most 47 characters, because 47 - label.size() is unsigned and would wrap.
// "Redundancy" has 10 and gets 37 spaces before " = ".
std::string row(const std::string &label, const std::string &value) {
    return label + std::string(47 - label.size(), ' ') + " = " + value + "\n";
}

// Text as wide as the column or wider comes back unchanged, with no space added to part it from
// the next cell.
std::string pad(const std::string &s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

// The last title, "<Output Rated Power>", has 20 characters and overruns its 16, so the line is
// 107 characters long instead of 103.
std::string psuHeader() {
    return pad("<Name>", 16) + pad("<Model>", 16) + pad("<Power State>", 23) + pad("<Input Current>", 16) +
           pad("<Input Volts>", 16) + pad("<Output Rated Power>", 16) + "\n";
}

} // namespace

TEST_F(Chassis, PbinfoBladeShowsEverySection) {
    const vtest::Result r = run({"getpbinfo"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    // rfind with position 0 can match only at the very start, so this is a prefix test. The report
    // opens with an empty line before the first section title.
    EXPECT_EQ(r.out.rfind("\n[Power Budget Status]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(row("System Input Power", "2100 W")), std::string::npos) << r.out; // cut after "W"
    EXPECT_NE(r.out.find(row("Overall Power Health", "OK")), std::string::npos);            // every supply is ok
    EXPECT_NE(r.out.find(row("Redundancy", "Yes")), std::string::npos);
    EXPECT_NE(r.out.find(row("Redundancy Policy", "Grid Redundancy")), std::string::npos);
    EXPECT_NE(r.out.find(row("Dynamic PSU Engagement Enabled", "No")), std::string::npos);
    EXPECT_NE(r.out.find(row("Max Power Conservation Mode", "No")), std::string::npos);
    EXPECT_NE(r.out.find(row("Server Performance Over Power Redundancy", "No")), std::string::npos);
    // The row is kept even with no value: it ends right after " = ".
    EXPECT_NE(r.out.find(row("Extended Power Performance(EPP) Status", "")), std::string::npos);
    EXPECT_EQ(r.out.find("EPP Error Messages"), std::string::npos); // EPP status value is not 3
    // The column titles follow the section title directly, with no blank line between them.
    EXPECT_NE(r.out.find("\n[Chassis Power Supply Status Table]\n" + psuHeader()), std::string::npos) << r.out;
    // An empty bay keeps its row. The model cell says "Not Present", the state cell "Slot Empty",
    // and the three electrical cells N/A.
    EXPECT_NE(r.out.find(pad("PS6", 16) + pad("Not Present", 16) + pad("Slot Empty", 23) + pad("N/A", 16) +
                         pad("N/A", 16) + pad("N/A", 16) + "\n"),
              std::string::npos)
        << r.out;
    // The search ends with the state column, so the measured current and voltage are not pinned
    // down here.
    EXPECT_NE(r.out.find(pad("PS1", 16) + pad("0G803N", 16) + pad("Online", 23)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n[Server Module Power Allocation Table]\n" + pad("<Slot#>", 8) + pad("<Server Name>", 15)),
              std::string::npos)
        << r.out;
}

// One line of the server table: slot, name (one wider than the header's 15), power, allocation, priority, type.
std::string serverLine(const std::string &slot, const std::string &name, const std::string &power,
                       const std::string &alloc, const std::string &prio, const std::string &type) {
    // When every cell fits, the line has 8 + 16 + 16 + 16 + 12 + 16 = 84 characters before the
    // newline.
    return pad(slot, 8) + pad(name, 16) + pad(power, 16) + pad(alloc, 16) + pad(prio, 12) + pad(type, 16) + "\n";
}

TEST_F(Chassis, PbinfoServerTableShowsEverySlotAsTheBladeManagerSeesIt) {
    const vtest::Result r = run({"getpbinfo"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    const size_t table = r.out.find("[Server Module Power Allocation Table]\n");
    // Has to stop the test: substr with npos as its start would throw. Cutting the report here
    // keeps the lines searched for from matching in an earlier section.
    ASSERT_NE(table, std::string::npos) << r.out;
    const std::string servers = r.out.substr(table);
    // A present server with its model; the double-height server in slot 3 and its second slot 11; empty slots
    // with their slot number and name and no power state.
    for (const std::string &want : {serverLine("3", "SLOT-03", "ON", "350 W", "3", "ZX-820"),
                                    serverLine("4", "SLOT-04", "N/A", "N/A", "1", "N/A"),
                                    serverLine("11", "SLOT-11", "Extension(3)", "N/A", "2", "N/A"),
                                    serverLine("16", "SLOT-16", "N/A", "N/A", "1", "N/A")})
        EXPECT_NE(servers.find(want), std::string::npos) << want << servers;
    // A server powered off.
    ASSERT_EQ(run({"serveraction", "-m", "server-5", "powerdown"}).status, VELMAR_OK);
    // The clock is moved on between the powerdown and the next report, which must then say OFF.
    // The allocation stays at 350 W, so switching off does not clear that cell.
    sim::advanceClock(600000);
    EXPECT_NE(run({"getpbinfo"}).out.find(serverLine("5", "SLOT-05", "OFF", "350 W", "2", "ZX-620")),
              std::string::npos);
}

TEST_F(Chassis, PbinfoInputCapIsThePowerManagerBudget) {
    // The cap comes from the power manager's configuration value; the report adds the unit, so
    // 9100 is shown as "9100 W".
    ASSERT_TRUE(sim::cfgSet("CHASSIS_POWER_budget_watts_ac", "9100"));
    const vtest::Result r = run({"getpbinfo"});
    EXPECT_NE(r.out.find(row("System Input Power Cap", "9100 W")), std::string::npos) << r.out;
}

TEST_F(Chassis, PbinfoDecodesPolicyHealthAndSupplyStates) {
    // A health of 5 has a word, but 9 has none and is printed as the bare number. The filling
    // after "Failed" belongs to the match: 6 characters and 17 spaces make the 23 of the state
    // column, which rules out a longer text such as "Failed(No Input Power)".
    const struct {
        const char *kind, *id, *field, *value, *expected;
    } cases[] = {
        {"powermgmt", "chassis", "zhcPowerHealth", "5", "Overall Power Health                            = Not OK\n"},
        {"powermgmt", "chassis", "zhcPowerHealth", "9", "Overall Power Health                            = 9\n"},
        {"powermgmt", "chassis", "psuRedundancyState", "3", "Redundancy                                      = No\n"},
        {"powermgmt", "chassis", "psuRedundancy", "0", "Redundancy Policy                               = None\n"},
        {"psu", "2", "psuState", "8", "Offline"},
        {"psu", "2", "psuState", "6", "Failed                 "},
    };
    for (const auto &c : cases) {
        // Facts stay set from one case to the next, and the health check after the loop relies on
        // that.
        ASSERT_TRUE(sim::setFact(c.kind, c.id, c.field, c.value));
        const vtest::Result r = run({"getpbinfo"});
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.field << "=" << c.value << "\n" << r.out;
    }
    // Supply 2 is still in state 6 from the last case, and this health value adds the reason to
    // "Failed". Putting another psuState case last in the table would change what is tested here.
    ASSERT_TRUE(sim::setFact("psu", "2", "psuHealth", "21810"));
    EXPECT_NE(run({"getpbinfo"}).out.find("Failed(No Input Power)"), std::string::npos);
}

TEST_F(Chassis, PbinfoEppMessagesOnlyWithStatusThree) {
    ASSERT_TRUE(sim::setFact("powermgmt", "chassis", "ChassisEPPStatusValue", "3"));
    ASSERT_TRUE(sim::setFact("powermgmt", "chassis", "ChassisEPPErrorMessage0", "first"));
    ASSERT_TRUE(sim::setFact("powermgmt", "chassis", "ChassisEPPErrorMessage1", "second"));
    // Index 2 is left unset on purpose: messages are read from 0 upwards and the first missing one
    // ends the list, so this text must not be printed.
    ASSERT_TRUE(sim::setFact("powermgmt", "chassis", "ChassisEPPErrorMessage3", "after a gap"));
    const vtest::Result r = run({"getpbinfo"});
    // The heading has no " = ", and each message stands on its own line after a tab, filled to 47.
    // Including the start of the next section proves that nothing follows "second".
    EXPECT_NE(r.out.find(pad("EPP Error Messages", 47) + "\n\n\t" + pad("first", 47) + "\n\t" + pad("second", 47) +
                         "\n\n[Chassis"),
              std::string::npos)
        << r.out;
}

// This family has no EPP text anywhere, neither the status row nor messages, but keeps the server
// table.
TEST_F(StorageChassis, PbinfoNoEppRowsAndServerTable) {
    const vtest::Result r = run({"getpbinfo"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    EXPECT_EQ(r.out.find("EPP"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(row("Max Power Conservation Mode", "No")), std::string::npos);
    EXPECT_NE(r.out.find(row("Power Available for Server Power-on", "1500 W")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[Server Module Power Allocation Table]"), std::string::npos);
}

TEST_F(SledChassis, PbinfoEndsAfterSuppliesWithoutServerBudget) {
    const vtest::Result r = run({"getpbinfo"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    EXPECT_EQ(r.out.find("[Server Module Power Allocation Table]"), std::string::npos);
    EXPECT_EQ(r.out.find("Server Performance Over Power Redundancy"), std::string::npos); // feature bit 0x2 clear
    // With no supplies the section still has its title and column titles, followed by no rows.
    vtest::platinfo("numPsus", 0);
    const vtest::Result none = run({"getpbinfo"});
    EXPECT_NE(none.out.find("\n[Chassis Power Supply Status Table]\n" + psuHeader()), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("PS1"), std::string::npos);
}

// On this family the supply read is the last fetch, as no server table follows, so its failure
// becomes the status of the command.
TEST_F(SledChassis, PbinfoFailuresKeepTheLastFetch) {
    vtest::fail("SENSOR.PowerSupply.get", 0x6201);
    const vtest::Result r = run({"getpbinfo"});
    EXPECT_EQ(r.status, 0x6201u);
    // The error takes the place of the column titles as well as the rows.
    EXPECT_NE(r.out.find("[Chassis Power Supply Status Table]\nERROR: Unable to perform requested operation."),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getpbinfo failed, STATUS = 0x6201"));
    // The same call now fails with 0x2018, which is turned into the privilege status and sentence,
    // while 0x6201 was returned as it came.
    vtest::fail("SENSOR.PowerSupply.get", 0x2018);
    const vtest::Result priv = run({"getpbinfo"});
    EXPECT_EQ(priv.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_NE(priv.out.find("Insufficient user privileges to perform operation."), std::string::npos);
}

// The same supply failure as on the sled ends in success here, because the server table is fetched
// afterwards and its result replaces the earlier status. The supply section is left with its bare
// title and no error line.
TEST_F(Chassis, PbinfoEarlierFailureHiddenByLaterFetchAndManagerErrors) {
    vtest::fail("SENSOR.PowerSupply.get", 0x6201);
    // A failing power manager call is reported inside its own row as READ ERROR and does not
    // change the status.
    vtest::fail("mms_pwrmgmt_get_max_conservation_mode", 5);
    const vtest::Result r = run({"getpbinfo"});
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    EXPECT_NE(r.out.find(row("Max Power Conservation Mode", "READ ERROR")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[Chassis Power Supply Status Table]\n\n[Server Module"), std::string::npos) << r.out;
}

TEST_F(Chassis, PbinfoRefusesOptionsAndHelp) {
    const vtest::Result r = run({"getpbinfo", "-x"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    // This command has its own sentence for unwanted options, different from the general syntax
    // error that getmodinfo and getniccfg print.
    EXPECT_EQ(r.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    const vtest::Result h = run({"help", "getpbinfo"});
    EXPECT_NE(h.out.find("\ngetpbinfo -- get power budget status information\n\nUsage:\n\nvelmar getpbinfo\n\n"),
              std::string::npos)
        << h.out;
}
