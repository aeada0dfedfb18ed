// One chassis fact reads the same in every report, and overlong values are bounded.
#include <sstream>
#include <string>

#include "fixture.h"
#include "report_helpers.h"
#include "velmar_handlers.h"

using vtest::Chassis;
using vtest::EachFamily;
using vtest::SledChassis;

// Plants facts in the simulated chassis, runs report commands and checks that the planted values
// come back in their text. The parameterised cases repeat this for each chassis family, while the
// others use one fixed chassis. Two tests store values longer than the reports' buffers and expect
// a cut with an OK status. The last two call the handlers without an argument vector and run a
// report through the shell program.
class ReportFacts : public EachFamily {};

TEST_P(ReportFacts, AServerMadePresentIsPresentInEveryReport) {
    // Slot 4 is empty on every default chassis.
    vtest::fact("slot", "4", "status", "1");
    vtest::fact("server", "4", "present", "1");
    vtest::fact("server", "4", "bladeHealth", "3");
    vtest::fact("server", "4", "bladeSvcTag", "NEW0004");
    vtest::fact("server", "4", "bladeSystemTemperature", "31");
    auto mod = run({"getmodinfo", "-A", "-m", "server-4"});
    // The first 64 characters are four cells of 16: name, presence, power and health.
    EXPECT_EQ(mod.out.substr(0, 64), "Server-4        Present         ON              OK              ");
    auto sensors = run({"getsensorinfo", "-c"});
    if (family_ == "blade")
        EXPECT_EQ(sensors.out.find("Server-4"), std::string::npos); // the blade enclosure shows no server temperatures
    else EXPECT_NE(sensors.out.find("Server-4           OK           31 C"), std::string::npos) << sensors.out;
}

TEST_P(ReportFacts, TheChassisNameAndServiceTagAreTheConfiguredOnes) {
    ASSERT_TRUE(sim::cfgSet("CHASSIS_name", "row9-rack2"));
    ASSERT_TRUE(sim::cfgSet("RO_chassis_service_tag", "TAG9999"));
    auto sys = run({"getsysinfo", "-c"});
    EXPECT_NE(sys.out.find("Chassis Name              = row9-rack2\n"), std::string::npos);
    EXPECT_NE(sys.out.find("Service Tag               = TAG9999\n"), std::string::npos);
    auto mod = run({"getmodinfo", "-A", "-m", "chassis"});
    EXPECT_NE(mod.out.find("TAG9999"), std::string::npos);
    auto io = run({"getioinfo", "-s"});
    // The leading newline pins the tag to the start of a row, where its 7 characters are padded to
    // an 11-character column.
    EXPECT_NE(io.out.find("\nTAG9999    Switch-1"), std::string::npos);
}

VTEST_ALL_FAMILIES(ReportFacts);

TEST_F(Chassis, OverlongValuesAreBoundedNotOverrun) {
    vtest::fact("iom", "1", "iomName", std::string(600, 'n'));
    auto io = run({"getioinfo", "-m", "switch-1"});
    EXPECT_EQ(io.status, VELMAR_OK);
    std::istringstream lines(io.out);
    std::string line;
    std::getline(lines, line);
    // The second read replaces the header line with the row of switch-1.
    std::getline(lines, line);
    // A 256-byte buffer keeps 255 characters and the terminator. The name then fills its column
    // with no padding, so the next column's 1 follows directly.
    EXPECT_EQ(line.substr(0, 10 + 256), "Switch-1  " + std::string(255, 'n') + "1"); // values are read into 256 bytes
}

TEST_F(SledChassis, OverlongCellsAndLinesAreCut) {
    vtest::fact("server", "1", "bladeSvcTag", std::string(700, 's'));
    vtest::fact("server", "1", "bladeNodeID", std::string(700, 'i'));
    auto mod = run({"getmodinfo", "-A", "-m", "server-1"});
    EXPECT_EQ(mod.status, VELMAR_OK);
    // Cells of at most 255 characters, the line cut at 511.
    const std::string expected = "Server-1        Present         ON              OK              " +
                                 std::string(255, 's') + std::string(511 - 64 - 255, 'i') + "\n";
    // The fixed cells take 64 characters and the tag 255, leaving 192 of the 511 for the node ID.
    // The newline is added after the cut.
    EXPECT_EQ(mod.out, expected);
}

TEST_F(Chassis, ReportHandlersWithoutArgumentVectorTraceAndReturn) {
    const struct {
        VelmarHandler handler;
        VelmarStatus status;
    } cases[] = {{VelmarGetsysinfo, VELMAR_OK},
                 {VelmarGetmodinfo, VELMAR_ERR_SYNTAX},
                 {VelmarGetsensorinfo, VELMAR_ERR_FAILED},
                 {VelmarGetioinfo, VELMAR_ERR_SYNTAX}};
    for (const auto &c : cases) EXPECT_EQ(c.handler(1, nullptr), c.status);
    EXPECT_TRUE(vtest::journalHas("trace", "** ASSERT FAILED"));
}

TEST_F(Chassis, TheLocalShellRunsGetsysinfo) {
    auto r = runProgram("velmar", {"getsysinfo", "-c"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("\nChassis Information:\nSystem Model              = P9100t\n"), std::string::npos) << r.out;
}
