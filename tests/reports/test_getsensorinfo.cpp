// getsensorinfo: the full and compact views, their value rules and failures.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// A full-view row: cells of 16, or 8 for the tags given with a leading '#'.
std::string fullRow(const std::vector<std::string> &c) {
    std::string line;
    // Each cell is taken by value because the '#' tag is erased from it, while the caller's list
    // is const.
    for (std::string s : c) {
        size_t w = 16;
        if (!s.empty() && s[0] == '#') {
            w = 8;
            s.erase(0, 1);
        }
        // A cell longer than its width is neither cut nor padded, and the size test keeps the
        // unsigned subtraction from wrapping. With w = 8, "2000" gets 4 blanks; "Chassis
        // Intrusion" has 17 characters against 16, so the next cell follows it directly.
        line += s + std::string(s.size() < w ? w - s.size() : 0, ' ');
    }
    return line + "\n";
}

} // namespace

TEST_F(Chassis, SensorinfoRefusesOtherArguments) {
    // The first list spells out its type because a range-for cannot deduce one from nested braces
    // alone. The capital -C is refused although -c selects the compact view, so the case of the
    // letter counts.
    for (std::vector<std::string> words :
         {std::vector<std::string>{"getsensorinfo", "-C"}, {"getsensorinfo", "-c", "x"}, {"getsensorinfo", "-d"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
    }
}

// A fan's status cell does not follow from its tachometer. Fan 1 has status 3 and reads 0: it is
// "Not OK" and the 0 is shown. Fan 2 has status 0 and the text "0 rpm": it becomes "Slot Empty"
// with "N/A" as its reading.
TEST_F(StorageChassis, SensorinfoFanAndPowerSupplyRules) {
    vtest::fact("fan", "1", "FanOperationalStatus", "3");
    vtest::fact("fan", "1", "FanRPMTach1", "0");
    vtest::fact("fan", "2", "FanOperationalStatus", "0");
    vtest::fact("fan", "2", "FanRPMTach1", "0 rpm");
    vtest::fact("fan", "6", "FanOperationalStatus", "0");
    vtest::fact("fan", "6", "FanPresence", "0");
    vtest::fact("psu", "1", "psuState", "6");
    vtest::fact("psu", "1", "psuHealth", "21810");
    vtest::fact("psu", "2", "psuState", "9");
    auto r = run({"getsensorinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(fullRow(
                  {"FanSpeed", "#1", "Fan-1", "Not OK", "0", "rpm", "#2000", "#1500", "#13000", "#14500", "100"})),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(fullRow({"FanSpeed", "#2", "Fan-2", "Slot Empty", "N/A", "rpm", "#2000", "#1500", "#13000",
                                  "#14500", "100"})),
              std::string::npos);
    // Number 2 occurs twice, for Fan-2 and Blower-2, so the name tells the rows apart. Here the
    // status is "N/A" while the reading 9750 is still shown.
    EXPECT_NE(r.out.find(fullRow(
                  {"FanSpeed", "#2", "Blower-2", "N/A", "9750", "rpm", "#2000", "#1500", "#13000", "#14500", "100"})),
              std::string::npos);
    EXPECT_NE(r.out.find(fullRow({"PWR", "#1", "PS-1", "Failed(No AC)", "Not OK"})), std::string::npos);
    // State 9 gets no text and is printed as the bare number.
    EXPECT_NE(r.out.find(fullRow({"PWR", "#2", "PS-2", "9", "OK"})), std::string::npos);

    vtest::fact("psu", "2", "psuState", "5");
    ASSERT_TRUE(sim::cfgSet("CHASSIS_intrusion", "1"));
    // Facts set earlier still hold in this second run, so supply 1 keeps state 6. The compact view
    // words it differently: "Fail(No AC)" where the full view has "Failed(No AC)".
    r = run({"getsensorinfo", "-c"});
    EXPECT_NE(r.out.find("1       PS-1               Fail(No AC)  Not OK  \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2       PS-2               Diag         OK      \n"), std::string::npos);
    EXPECT_NE(r.out.find("1       Chassis Intrusion  Open      \n"), std::string::npos);
    r = run({"getsensorinfo"});
    // The two blanks before "Open" belong to the status cell and separate it from the 17-character
    // name, which gets no padding.
    EXPECT_NE(r.out.find(fullRow({"Intrusion", "#1", "Chassis Intrusion", "  Open"})), std::string::npos);
}

TEST_F(Chassis, SensorinfoCompactCellsAreCutToTheirWidth) {
    vtest::fact("fan", "1", "FanRPMTach1", "5040");
    vtest::fact("fan", "1", "FanOperationalStatus", "1");
    vtest::fact("fan", "1", "FanName", "Rear-Blower-Assembly-0001");
    auto r = run({"getsensorinfo", "-c"});
    // The 25-character name is cut after 19, losing "y-0001", and no blank is left before "OK".
    // The leading newline ties the match to the start of a row.
    EXPECT_NE(r.out.find("\n1       Rear-Blower-AssemblOK           5040 rpm   N/A   1500  N/A   14500  \n"),
              std::string::npos)
        << r.out;
}

TEST_F(Chassis, SensorinfoCableFailureCostsItsRowAndFailsTheCommand) {
    // The planted code 0x2403 does not reach the caller: the command returns VELMAR_ERR_FAILED and
    // logs 0x6201.
    vtest::fail("GetLcdFrontPanelStatus", 0x2403);
    auto r = run({"getsensorinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    const std::string tail = fullRow({"<senType>", "#<Num>", "<sensorName>", "<status>"}) +
                             fullRow({"Cable", "#1", "IO-Cable", "OK"}) +
                             "ERROR: Failed to get FPC-Cable presence info.\n"
                             "ERROR: Unable to perform requested operation.\n";
    // With a shorter output the unsigned difference below would wrap and substr would throw, so
    // the test stops here first.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsensorinfo failed, STATUS = 0x6201"));

    r = run({"getsensorinfo", "-c"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // Unlike the full view, the compact one has already written number and name when the lookup
    // fails, so the error text lands on the same line.
    EXPECT_NE(r.out.find("2       FPC-Cable          ERROR: Failed to get FPC-Cable presence info.\n"
                         "ERROR: Unable to perform requested operation.\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsensorinfo -c failed, STATUS = 0x6201"));
}

TEST_F(Chassis, SensorinfoFailedFetchKeepsGoingAndKeepsTheFailure) {
    vtest::fail("SENSOR.Fan.get", 0x2E05);
    auto r = run({"getsensorinfo"});
    // Searching with rfind at position 0 tests for a prefix: the fan header comes first and the
    // error stands where its rows would be.
    EXPECT_EQ(r.out.rfind("\n" +
                              fullRow({"<senType>", "#<Num>", "<sensorName>", "<status>", "<reading>", "<units>",
                                       "#<LC>", "#<UC>"}) +
                              "ERROR: Unable to perform requested operation.\n\n",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("FPC-Cable"), std::string::npos); // the later sections still print
    EXPECT_EQ(r.status, 0x2E05u);                          // and do not hide the failure

    // This code gets a message of its own and is turned into VELMAR_ERR_PRIVILEGE, whereas 0x2E05
    // above is returned unchanged.
    vtest::fail("SENSOR.Fan.get", 0x2018);
    r = run({"getsensorinfo", "-c"});
    EXPECT_NE(r.out.find("<UC>  \nERROR: Insufficient user privileges to perform operation.\n\nSensor Type: Temp\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("FPC-Cable"), std::string::npos);
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
}

TEST_F(SledChassis, SensorinfoServerTemperaturesSkipUnreadableServers) {
    vtest::fail("SERVER.BladeConfigInfoClt.get", 0x2E05, 1); // the first location, server 1
    auto r = run({"getsensorinfo"});
    EXPECT_EQ(r.out.find("Server-1 "), std::string::npos);
    EXPECT_NE(r.out.find(fullRow({"Temp", "#2", "Server-2a", "OK", "24", "Celsius", "#3", "#47"})), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos); // only the logs tell
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsensorinfo failed, STATUS = 0x2E05"));
    EXPECT_EQ(r.status, 0x2E05u);
}
