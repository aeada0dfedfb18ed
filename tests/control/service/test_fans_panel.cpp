// getfaninfo, panelinfo and mfgsetfreshair: fan lists, the fixed-speed test and its effect on the fans'
// readings, the thermal algorithm, and the panels.
#include <string>
#include <vector>

#include "control/service/service_helpers.h"
#include "fixture.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;
using namespace vtest::service;

namespace {

// Compared byte for byte with the whole output, so the blanks before some of the line ends are
// part of the expected text.
constexpr const char kHelp[] = "\n"
                               "getfaninfo -- get fan information\n\n"
                               "Usage:\n\n"
                               "velmar getfaninfo -t\n"
                               "velmar getfaninfo -a -p <password>\n"
                               "velmar getfaninfo -d -p <password> -w <pwm>\n"
                               "\n"
                               "-------------------------------------------------------------------------------\n"
                               "\n"
                               "Valid Options:\n\n"
                               "-t : List fans in the system \n"
                               "-a : Turns on thermal algorithm, requires -p \n"
                               "\n"
                               "NOTE : All three following options must be used together:\n"
                               "     -d : runs thermal mdiags test. Turns off thermal algorithm\n"
                               "     -p : password needed to run mdiags test. \n"
                               "     -w : pwm value fans are set to during test \n";

// The reading the compact sensor report shows for a fan ("<n> rpm"), from its row.
std::string reading(const std::string &report, const std::string &fanName) {
    // The blanks on both sides keep a name from matching inside a longer one, such as Fan-1 in
    // Fan-10.
    const size_t at = report.find(" " + fanName + " ");
    if (at == std::string::npos) return "";
    const size_t rpm = report.find(" rpm", at);
    // Searching back from just before " rpm" finds the blank in front of the number, so a row
    // ending in " 4840 rpm" yields the four characters "4840" whatever the column widths are.
    const size_t start = report.rfind(' ', rpm - 1);
    return report.substr(start + 1, rpm - start - 1);
}

// Without a stored fact the default of 1 counts as the algorithm running.
bool algorithmOn() { return sim::factInt("thermal", "chassis", "algorithm", 1) != 0; }

} // namespace

TEST_F(Chassis, FanInfoWithoutAnActionPrintsItsHelp) {
    // None of these lines names an action (-t, -a or -d), so even a repeated -w or a lone -p
    // brings the full help. An unknown option gets the one-line error instead.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"getfaninfo"},
                                                  {"getfaninfo", "-w", "1", "-w", "2", "-w", "3"},
                                                  {"getfaninfo", "-p", "x"}}) {
        const auto r = run(words);
        // The word counts 1, 7 and 3 tell the cases apart in a failure message.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.size();
        EXPECT_EQ(r.out, kHelp) << words.size();
    }
    EXPECT_EQ(run({"getfaninfo", "-x"}).out, "ERROR: The syntax of the command specified is not correct.\n");
}

TEST_F(Chassis, FanTypesOfTheBladeEnclosureNeedNoCodeOrRights) {
    loginAs("operator");
    // With both options given the list wins: -a has no password here and the operator lacks the
    // rights for it, yet the command succeeds and the algorithm stays as it was.
    const auto r = run({"getfaninfo", "-t", "-a"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "  Fan   Type\n"
                     "  Fan-1 2\n  Fan-2 2\n  Fan-3 2\n  Fan-4 2\n  Fan-5 2\n  Fan-6 2\n  Fan-7 2\n  Fan-8 2\n"
                     "  Fan-9 Not Present\n");
    EXPECT_TRUE(algorithmOn());
    sim::setFault("get_fan_info", 0x5602, 1);
    const auto failed = run({"getfaninfo", "-t"});
    EXPECT_EQ(failed.status, 0x5602u);
    EXPECT_EQ(failed.out, "ERROR: Request to retrieve fan type information failed., rc = 0x5602\n\n");
}

TEST_F(Chassis, BlowerTypesComeFromTheirRegisters) {
    open("storage");
    // 14 is binary 1110, and its low three bits 110 give the 6 that the list shows as a failure of
    // Blower-2.
    sim::setFact("chassis", "chassis", "gpioA0000000_482", "14"); // low bits 6: a failed blower
    const auto r = run({"getfaninfo", "-t"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Blower   Type\nBlower-1 2\nBlower-2 Failure\nBlower-3 Not Present\nBlower-4 Not Present\n");
    sim::setFault("ZHCReadGpioData", 0x2E01, 1);
    const auto failed = run({"getfaninfo", "-t"});
    EXPECT_EQ(failed.status, 0x2E01u);
    // The message prints the code in lower-case hex, so 0x2E01 appears as 0x2e01.
    EXPECT_EQ(failed.out, "ERROR: ZHCReadGpioData request to retrieve fan type failed, rc = 0x2e01\n\n");
}

TEST_F(Chassis, FanTestSetsEveryFanAndTheAlgorithmGivesTheReadingsBack) {
    setCode();
    // The whole report is kept, not just one reading, because the last check of this test compares
    // it in full.
    const std::string before = run({"getsensorinfo", "-c"}).out;
    EXPECT_EQ(reading(before, "Fan-1"), "4840");

    const auto test = run({"getfaninfo", "-d", "-p", kCode, "-w", "40"});
    EXPECT_EQ(test.status, VELMAR_OK);
    EXPECT_EQ(test.out, "Fan test started successfully...\n");
    EXPECT_FALSE(algorithmOn());
    const std::string during = run({"getsensorinfo", "-c"}).out;
    EXPECT_EQ(reading(during, "Fan-1"), "5600"); // 40% of 14000 rpm
    // Fan-8 is the last fan present in this enclosure, so the speed must have reached the end of
    // the list and not only the first fan.
    EXPECT_EQ(reading(during, "Fan-8"), "5600");

    const auto on = run({"getfaninfo", "-a", "-p", kCode});
    EXPECT_EQ(on.status, VELMAR_OK);
    EXPECT_EQ(on.out, "Fan algorithm turned on\n");
    EXPECT_TRUE(algorithmOn());
    // Equality of the full report shows that turning the algorithm on restores every reading the
    // test changed and leaves no other trace in the sensors.
    EXPECT_EQ(run({"getsensorinfo", "-c"}).out, before);
}

TEST_F(Chassis, FanTestChecksItsOptionsAfterTheRights) {
    setCode();
    EXPECT_EQ(run({"getfaninfo", "-d", "-p", kCode}).out,
              "ERROR: The -d option is not allowed without -p <password> and -w <0-100>\n");
    EXPECT_EQ(run({"getfaninfo", "-a"}).out, "ERROR: The -a option is not allowed without -p <password>\n");
    const auto high = run({"getfaninfo", "-d", "-p", kCode, "-w", "101"});
    EXPECT_EQ(high.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(high.out, "ERROR: Invalid fan speed of '101, valid entry is 0-100\n");
    EXPECT_EQ(run({"getfaninfo", "-d", "-p", kCode, "-w", "-1"}).status, VELMAR_ERR_SYNTAX);
    // This must come before the accepted speeds below, since a successful test turns the algorithm
    // off.
    EXPECT_TRUE(algorithmOn());
    // Both ends of the range are valid speeds; 101 and -1 above are the nearest values outside it.
    for (const char *pwm : {"0", "100"}) EXPECT_EQ(run({"getfaninfo", "-d", "-p", kCode, "-w", pwm}).status, VELMAR_OK);
    loginAs("operator");
    // The speed is out of range here too, but the operator sees the privilege error, which proves
    // that the rights are checked before the range.
    EXPECT_EQ(run({"getfaninfo", "-d", "-p", kCode, "-w", "101"}).out,
              "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Chassis, AFailedFanSpeedGivesTheFansBackToTheAlgorithm) {
    setCode();
    // The command turns the algorithm off before it sets a speed, so a failure at this step must
    // turn it on again or the fans would be left without control.
    sim::setFault("set_fan_speed", 0x5603, 1);
    const auto r = run({"getfaninfo", "-d", "-p", kCode, "-w", "30"});
    EXPECT_EQ(r.status, 0x5603u);
    EXPECT_EQ(r.out, "ERROR: Failed to set fan speed. rc = 0x5603\n");
    EXPECT_TRUE(algorithmOn());
    // This fault strikes the earlier step, so the command stops with that step's own message and
    // code before any speed is set.
    sim::setFault("set_fan_alg_off", 0x5604, 1);
    const auto off = run({"getfaninfo", "-d", "-p", kCode, "-w", "30"});
    EXPECT_EQ(off.status, 0x5604u);
    EXPECT_EQ(off.out, "ERROR: Failed to turn fan algorithm off. rc = 0x5604\n");
    sim::setFault("set_fan_alg_on", 0x5605, 1);
    const auto on = run({"getfaninfo", "-a", "-p", kCode});
    EXPECT_EQ(on.status, 0x5605u);
    EXPECT_EQ(on.out, "ERROR: Failed to turn fan algorithm ON. rc = 0x5605\n");
}

TEST_F(Chassis, StorageFanTestReportsEveryFanAndFailsWhenOneFails) {
    open("storage");
    setCode();
    const auto r = run({"getfaninfo", "-d", "-p", kCode, "-w", "50"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Storage Fan-1 speed set.\nStorage Fan-2 speed set.\nStorage Fan-3 speed set.\n"
                     "Storage Fan-4 speed set.\nStorage Fan-5 speed set.\nStorage Fan-6 speed set.\n"
                     "Blower  Fan-1 speed set.\nBlower  Fan-2 speed set.\nBlower  Fan-3 speed set.\n"
                     "Blower  Fan-4 speed set.\n");
    // Fans 1 and 5 have different top speeds, so the same 50% must give 6000 and 8000; scaling
    // both from one maximum would fail one of these checks.
    EXPECT_EQ(sim::factOr("fan", "1", "FanRPMTach1", ""), "6000"); // 50% of 12000 rpm
    EXPECT_EQ(sim::factOr("fan", "5", "FanRPMTach1", ""), "8000"); // 50% of 16000 rpm

    // The fault hits one call only: storage fan 1 fails and the later fans still succeed, but the
    // command returns the failure's code.
    sim::setFault("ThermalSetFanSpeed", 0x5606, 1);
    const auto failed = run({"getfaninfo", "-d", "-p", kCode, "-w", "20"});
    EXPECT_EQ(failed.status, 0x5606u);
    // Only the first line is compared, its line break included, because the lines of the remaining
    // fans follow it.
    EXPECT_EQ(failed.out.substr(0, failed.out.find('\n') + 1),
              "ERROR: Failed to set storage fan-1 speed, rc = 0x5606\n");
    EXPECT_NE(failed.out.find("Blower  Fan-4 speed set.\n"), std::string::npos); // every fan was attempted
    EXPECT_TRUE(algorithmOn());
    // A reading left by the tests would be 6000 from the 50% run or 2400 from the 20% run, so 3720
    // can only come from the algorithm.
    EXPECT_EQ(sim::factOr("fan", "1", "FanRPMTach1", ""), "3720"); // the algorithm's reading again
}

TEST_P(EachFamily, PanelsShowPresenceAndHealth) {
    setCode();
    // Each column is padded to 16 characters, the last one too, so the lines end in blanks.
    const std::string header = "<module>        <presence>      <health>        \n";
    const auto r = run({"panelinfo", "-s", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, header + "IO-Panel        Present         OK              \n"
                              "LCD-Panel       Present         OK              \n");
    // A status of 2 means present but unhealthy, while 0 means absent, and an absent panel has no
    // health to show.
    sim::setFact("panel", "io", "status", "2");
    sim::setFact("panel", "lcd", "status", "0");
    EXPECT_EQ(run({"panelinfo", "-s", "-p", kCode}).out, header + "IO-Panel        Present         NOT OK          \n"
                                                                  "LCD-Panel       Not Present     N/A             \n");
    // This status stands for a failed read. The header is already printed by then, and one error
    // line replaces the rows of both panels, although the LCD panel's own status is still 0.
    sim::setFact("panel", "io", "status", "0x2404");
    const auto unreadable = run({"panelinfo", "-s", "-p", kCode});
    EXPECT_EQ(unreadable.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(unreadable.out, header + "ERROR: Failed to get IO panel and LCD panel presence info.\n");
}

TEST_F(Chassis, PanelInfoNeedsTheCodeAndTheStatusOption) {
    setCode();
    const std::string syntax = "ERROR: The syntax of the command specified is not correct.\n";
    // Each line lacks or spoils one thing: both options, the password, the status option, the code
    // itself, or an extra unknown option. A wrong code gets the same answer as a syntax mistake,
    // so the output does not reveal which it was.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"panelinfo"},
                                                  {"panelinfo", "-s"},
                                                  {"panelinfo", "-p", kCode},
                                                  {"panelinfo", "-s", "-p", "wrong"},
                                                  {"panelinfo", "-s", "-p", kCode, "-q"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.size();
        EXPECT_EQ(r.out, syntax) << words.size();
    }
}

TEST_P(EachFamily, FreshAirIsNeverOffered) {
    const auto r = run({"mfgsetfreshair", "-s", "1"});
    // The storage family does not know the subcommand at all, which gives the not-supported status
    // with the invalid-subcommand text. The other families recognise it and then refuse, with the
    // general failure status.
    if (GetParam() == "storage") {
        EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
        EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
    } else {
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
        EXPECT_EQ(r.out, "ERROR: The specified operation is not supported.\n");
    }
}
