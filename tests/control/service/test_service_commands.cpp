// factoryreset, the manufacturing switches and tests, bladepowercheck, iomfcc and the refusing rows.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_handlers.h"

using vtest::Chassis;
using namespace vtest::service;

namespace {

// Drives the manufacturing commands through run() on a simulated chassis and compares the status
// and the printed text. The fixture sets the access code, so a line that carries kCode gets past
// the gate and reaches the command behind it. Tests shape the chassis with sim::setFact, make a
// named call fail with sim::setFault, and read the facts and journals afterwards to see what was
// changed or started. State carries over from one run() to the next within a test, so the order of
// the calls matters.
constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";
constexpr const char kInvalid[] = "ERROR: Invalid subcommand specified.\n";

class ServiceCommands : public Chassis {
protected:
    void SetUp() override {
        // The base set-up comes first because the code is a setting of the chassis it prepares.
        // Without setCode() no typed code matches, and these tests would see gate refusals instead
        // of the commands' own answers.
        Chassis::SetUp();
        setCode();
    }
    // Looks for the erase event by its whole text. The events of the running test add up, so a
    // false result means that no erase has happened since the test began, not just in the last
    // command.
    bool erased() {
        for (const std::string &t : journalTexts("event"))
            if (t == "persistent storage erased") return true;
        return false;
    }
};

} // namespace

// The changed tag and the extra file are two probes: the erase must put the tag back to the
// profile's value and must leave the file alone. The first run lacks -f, so a chassis that is on
// refuses it and nothing is erased.
TEST_F(ServiceCommands, FactoryResetRestoresTheStoreToItsProfile) {
    vtest::setCfg("RO_chassis_service_tag", "CHANGED");
    vtest::putControllerFile("/fwupd/kept.bin", "a file of this machine");
    const auto refused = run({"factoryreset", "-p", kCode});
    EXPECT_EQ(refused.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(refused.out, "ERROR: Unable to reset because the chassis is powered ON\n");
    EXPECT_FALSE(erased());

    // With -f the command powers the chassis down itself and erases afterwards. No wait lines
    // appear here because no power-off delay is set.
    const auto r = run({"factoryreset", "-p", kCode, "-f"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Chassis Power down operation initiated\nChassis Powered down successfully\n"
                     "Factoryreset operation initiated successfully.\n");
    EXPECT_TRUE(erased());
    // The erase script is started once, with its own name as the whole argument vector, so nothing
    // typed on the command line reaches it.
    EXPECT_EQ(runnerCalls("/usr/sbin/clear_ps.sh"), std::vector<std::string>{R"(["clear_ps.sh"])"});
    EXPECT_EQ(vtest::cfg("RO_chassis_service_tag"), "7QX2H42");
    EXPECT_TRUE(vtest::controllerFileExists("/fwupd/kept.bin")); // nothing on this machine is erased
    // The access code was an installation setting: after the erase there is none, and nothing matches.
    EXPECT_EQ(run({"factoryreset", "-p", kCode}).out, kInvalid);
    EXPECT_EQ(run({"getsvctag", "-m", "chassis"}).status, VELMAR_OK); // the session lives on
}

TEST_F(ServiceCommands, FactoryResetWaitsForTheChassisToPowerDown) {
    // The wait looks at the power state every 5 seconds. With a 12000 ms delay the chassis is
    // still on at 5 and 10 seconds and off at the next look, which gives exactly two waiting
    // lines.
    sim::setFact("powertiming", "chassis", "chassisHardOffDelayMs", "12000");
    const auto r = run({"factoryreset", "-f", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Chassis Power down operation initiated\nChassis is still powered ON (after 5 secs)\n"
                     "Chassis is still powered ON (after 10 secs)\nChassis Powered down successfully\n"
                     "Factoryreset operation initiated successfully.\n");
}

TEST_F(ServiceCommands, FactoryResetFailuresEraseNothing) {
    // A delay of 1000 seconds outlasts the 120-second limit. The last waiting line is the one for
    // 115 seconds; at 120 the command gives up with its own message instead of printing another
    // waiting line.
    sim::setFact("powertiming", "chassis", "chassisHardOffDelayMs", "1000000");
    const auto slow = run({"factoryreset", "-f", "-p", kCode});
    EXPECT_EQ(slow.status, VELMAR_ERR_FAILED);
    EXPECT_NE(
        slow.out.find("Chassis is still powered ON (after 115 secs)\nUnable to power down chassis in 120 (secs)\n"),
        std::string::npos);
    EXPECT_EQ(slow.out.find("after 120 secs"), std::string::npos);

    // The power-off asked for by the first run is still pending, so a second request is turned
    // away at once instead of starting another wait.
    const auto busy = run({"factoryreset", "-f", "-p", kCode});
    EXPECT_EQ(busy.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(busy.out, "Power operation in progress, try again later\n");
    // The pending operation is still there, yet the read error is what gets reported: the power
    // state is read before a power-down is tried. The status of the failed read is passed on
    // unchanged.
    sim::setFault("mms_pwrmgmt_chassis_power_state_get", 0x2E05, 1);
    const auto unread = run({"factoryreset", "-f", "-p", kCode});
    EXPECT_EQ(unread.status, 0x2E05u);
    EXPECT_EQ(unread.out, "Unable to get chassis power status\n");
    EXPECT_FALSE(erased());

    // A chassis that is off goes straight to the erase; an erase that cannot start reports its reason.
    sim::advanceClock(2000000);
    // Steps past the 1000000 ms delay so that the pending power-off completes; otherwise the next
    // runs, which have no -f, would be refused because the chassis is on. The fault applies to one
    // call, which is why the repeated command below succeeds.
    sim::setFault("exec:/usr/sbin/clear_ps.sh", 5, 1);
    const auto noErase = run({"factoryreset", "-p", kCode});
    EXPECT_EQ(noErase.status, 5u);
    EXPECT_EQ(noErase.out, "Error during factory reset!\n");
    EXPECT_FALSE(erased());
    EXPECT_EQ(run({"factoryreset", "-p", kCode}).out, "Factoryreset operation initiated successfully.\n");
}

TEST_F(ServiceCommands, FactoryResetLineRules) {
    // Refusal lines add up, so their number is checked too. A surplus word prints two lines even
    // with the right code, an unknown option prints one, and an unknown option together with a
    // wrong code prints two.
    const auto many = run({"factoryreset", "-p", kCode, "-f", "now"});
    EXPECT_EQ(many.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(many.out, std::string(kInvalid) + kInvalid);
    EXPECT_EQ(run({"factoryreset", "-p", kCode, "-x"}).out, kInvalid);
    EXPECT_EQ(run({"factoryreset", "-p", "wrong", "-x"}).out, std::string(kInvalid) + kInvalid);
    // For a caller without rights the unknown option still gets its line, but the second line is
    // the privilege refusal and does not say that the code was wrong as well.
    loginAs("operator");
    EXPECT_EQ(run({"factoryreset", "-p", "wrong", "-x"}).out,
              std::string(kInvalid) + "ERROR: Insufficient user privileges to perform operation.\n");
    // An absent fact reads as the empty default, so this shows that none of the refused lines
    // started a power operation.
    EXPECT_EQ(sim::factOr("power", "chassis", "op", ""), "");
    // The help functions are called directly, not through run(), so their output has to be
    // captured here. Both print the same refusal but return different statuses.
    vtest::StdoutCapture cap;
    cap.start();
    EXPECT_EQ(VelmarFactoryresetHelp(), VELMAR_OK);
    EXPECT_EQ(VelmarUtilHelp(), VELMAR_ERR_FAILED);
    EXPECT_EQ(cap.stop(), std::string(kInvalid) + kInvalid);
    // These two rows refuse even when the right code is given.
    for (const char *row : {"service", "util"}) {
        const auto r = run({row, "-p", kCode});
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << row;
        EXPECT_EQ(r.out, kInvalid) << row;
    }
}

TEST_F(ServiceCommands, PowerSupplyEventLogging) {
    const auto off = run({"mfgsetpowercellogging", "-c", "0", "-p", kCode});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "CEL logging disabled until the system is unplugged, reset, or re-enabled\n");
    // The stored fact is the inverse of the option: -c 0 stores 1 for logging off, and -c 1 stores
    // 0.
    EXPECT_EQ(sim::factOr("power", "chassis", "celLoggingOff", ""), "1");
    EXPECT_EQ(run({"mfgsetpowercellogging", "-c", "1", "-p", kCode}).out, "CEL logging enabled\n");
    EXPECT_EQ(sim::factOr("power", "chassis", "celLoggingOff", ""), "0");
    struct Case {
        std::vector<std::string> words;
        int lines;
    };
    // A bad value and a wrong code are reported separately, so the line with both faults prints
    // the syntax error twice. The bare command lacks both options and still prints it once.
    for (const Case &c :
         {Case{{"mfgsetpowercellogging", "-c", "2", "-p", kCode}, 1}, Case{{"mfgsetpowercellogging", "-c", "1"}, 1},
          Case{{"mfgsetpowercellogging", "-c", "2", "-p", "wrong"}, 2},
          Case{{"mfgsetpowercellogging", "-c", "-1", "-p", kCode}, 1}, Case{{"mfgsetpowercellogging", "-p", kCode}, 1},
          Case{{"mfgsetpowercellogging"}, 1}}) {
        const auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words.size();
        EXPECT_EQ(r.out, c.lines == 2 ? std::string(kSyntax) + kSyntax : std::string(kSyntax)) << c.words.size();
    }
    // The lower call's 0x2E05 is not passed on here: the caller gets the general failure status
    // and a fixed text.
    sim::setFault("mms_pwrmgmt_mfg_set_power_cel_logging_off", 0x2E05, 1);
    const auto failed = run({"mfgsetpowercellogging", "-c", "0", "-p", kCode});
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, "ERROR: Failed to modify cel logging.\n");
}

TEST_F(ServiceCommands, PowerSupplyManufacturingTest) {
    // The passing run has no -v and still prints the report for each supply, so detail is the
    // default. An empty slot is listed as not present and does not count as a failure.
    const std::string report = "PS-1: PASS\nPS-2: PASS\nPS-3: PASS\nPS-4: PASS\nPS-5: PASS\nPS-6: not present";
    const auto pass = run({"mfgtestpowersupplies", "-p", kCode});
    EXPECT_EQ(pass.status, VELMAR_OK);
    EXPECT_EQ(pass.out, "PASS - manufacturing power test passed\n" + report + "\n\n");
    sim::setFact("psu", "2", "mfgIssue", "fan stalled");
    // With -v 0 the verdict stands alone, without the supply lines or the issue count.
    EXPECT_EQ(run({"mfgtestpowersupplies", "-v", "0", "-p", kCode}).out, "FAIL - manufacturing power test failed\n");
    const auto fail = run({"mfgtestpowersupplies", "-v", "1", "-p", kCode});
    // A failed test is still a command that worked: the status stays VELMAR_OK, and a script has
    // to read the verdict from the text.
    EXPECT_EQ(fail.status, VELMAR_OK);
    EXPECT_EQ(fail.out, "FAIL - manufacturing power test failed\nPS-1: PASS\nPS-2: FAIL (fan stalled)\nPS-3: PASS\n"
                        "PS-4: PASS\nPS-5: PASS\nPS-6: not present\n1 issues Detected!\n");
    EXPECT_EQ(run({"mfgtestpowersupplies", "-v", "2", "-p", "wrong"}).out, std::string(kSyntax) + kSyntax);
    // A supply that has failed or is degraded fails the test with the word its health fact holds.
    ASSERT_EQ(sim_set_module_health("ps-3", "critical"), 0);
    ASSERT_EQ(sim_set_module_health("ps-4", "warning"), 0);
    EXPECT_EQ(run({"mfgtestpowersupplies", "-v", "1", "-p", kCode}).out,
              "FAIL - manufacturing power test failed\nPS-1: PASS\nPS-2: FAIL (fan stalled)\nPS-3: FAIL (health 1)\n"
              "PS-4: FAIL (health 2)\nPS-5: PASS\nPS-6: not present\n3 issues Detected!\n");
    // When the test itself cannot run, its return code 11 appears in the text while the status is
    // the general failure.
    sim::setFault("mms_power_manufacturing_test", 11, 1);
    const auto failed = run({"mfgtestpowersupplies", "-p", kCode});
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, "ERROR: ERROR - Unable to test, return code = 11\n");
}

TEST_F(ServiceCommands, NebsFlag) {
    EXPECT_EQ(run({"mfgsetnebs", "-p", kCode}).out, "NEBS = 0\n");
    // Setting the flag prints nothing on success, so the read that follows is what proves the
    // change.
    const auto set = run({"mfgsetnebs", "-s", "1", "-p", kCode});
    EXPECT_EQ(set.status, VELMAR_OK);
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(run({"mfgsetnebs", "-p", kCode}).out, "NEBS = 1\n");
    EXPECT_EQ(run({"mfgsetnebs", "-s", "2", "-p", kCode}).out, kSyntax);
    // A failed write is just as silent, and the status is the one sign of it. The flag must keep
    // its earlier value 1.
    sim::setFault("cfgSetByNameWithPrivCheck", 0x2E05, 1);
    const auto failed = run({"mfgsetnebs", "-s", "0", "-p", kCode});
    EXPECT_EQ(failed.status, 0x2E05u);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(vtest::cfg("CHASSIS_type_nebs"), "1");
}

TEST_F(ServiceCommands, ServerPowerCheckBypass) {
    const auto absent = run({"bladepowercheck", "-p", kCode});
    EXPECT_EQ(absent.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(absent.out, "ERROR: This command is not supported in P9100t  \n");
    // The command exists on a platform whose power features allow it; before this line it answers
    // as unsupported, even with the right code.
    setPlatInfo("powerFeatures", "0x3F");
    // The times are printed in local time, so the zone of the process is pinned to UTC to make the
    // expected text the same on any machine. It is removed at the end so that later tests do not
    // inherit it.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(run({"bladepowercheck", "-p", kCode}).out, "1\nLast Blade Power Check Bypass: 00:00:00 01/01/1970\n");
    // The stored fact is inverted: -s 0 switches the check off, stores 1 as disabled, and reads
    // back as 0.
    const auto change = run({"bladepowercheck", "-s", "0", "-p", kCode});
    EXPECT_EQ(change.status, VELMAR_OK);
    EXPECT_EQ(change.out, "Settings Modified Successfully.\n");
    EXPECT_EQ(sim::factOr("power", "chassis", "bladePowerCheckDisabled", ""), "1");
    // Replaces the time of the change with a fixed one: 86400 seconds is one day after the epoch,
    // hence 01/02/1970.
    sim::setFact("power", "chassis", "bladePowerCheckChanged", "86400");
    EXPECT_EQ(run({"bladepowercheck", "-p", kCode}).out, "0\nLast Blade Power Check Bypass: 00:00:00 01/02/1970\n");
    // The setting is found by its index, as the command itself reads it. This zone switches the
    // output to the 12-hour format but does not shift the time: midnight stays midnight, because
    // the process still runs in UTC.
    vtest::setCfg(sim::factOr("cfgitem", "478", "key", ""), "CST6CDT");
    EXPECT_EQ(run({"bladepowercheck", "-p", kCode}).out,
              "0\nLast Blade Power Check Bypass: Fri, 02 Jan 1970 12:00:00 AM\n");
    // A time zone that cannot be read shows the default format, and the command answers with that read's status.
    sim::setFault("cfgGetByIndx", 0x2E05, 1);
    const auto noZone = run({"bladepowercheck", "-p", kCode});
    EXPECT_EQ(noZone.status, 0x2E05u);
    EXPECT_EQ(noZone.out, "0\nLast Blade Power Check Bypass: 00:00:00 01/02/1970\n");
    EXPECT_EQ(run({"bladepowercheck", "-s", "3", "-p", kCode}).out, kSyntax);
    // A privilege error from the platform call gets the privilege text and keeps its own status,
    // although the caller had already passed the gate.
    sim::setFault("mms_pwrmgmt_set_blade_power_checking_disable", PLAT_ERR_PRIVILEGE, 1);
    const auto rights = run({"bladepowercheck", "-s", "1", "-p", kCode});
    EXPECT_EQ(rights.status, PLAT_ERR_PRIVILEGE);
    EXPECT_EQ(rights.out, "ERROR: Insufficient user privileges to perform operation.\n");
    unsetenv("TZ");
    tzset();
}

TEST_F(ServiceCommands, IoModuleFccTestMode) {
    // The word is accepted in either case, and the tool receives a fixed argument built from it,
    // enable_fcc or disable_fcc, not the word as typed.
    const auto on = run({"iomfcc", "-p", kCode, "ENABLE"});
    EXPECT_EQ(on.status, VELMAR_OK);
    EXPECT_EQ(on.out, "FCC test mode enabled on the I/O modules\n\n");
    EXPECT_EQ(sim::factOr("iomfcc", "chassis", "mode", ""), "1");
    EXPECT_EQ(run({"iomfcc", "-p", kCode, "disable"}).out, "FCC test mode disabled on the I/O modules\n\n");
    EXPECT_EQ(runnerCalls("/usr/bin/iom_test"),
              (std::vector<std::string>{R"(["iom_test","enable_fcc"])", R"(["iom_test","disable_fcc"])"}));
    for (const std::vector<std::string> &words : {std::vector<std::string>{"iomfcc", "-p", kCode, "toggle"},
                                                  {"iomfcc", "-p", kCode, "enable", "now"},
                                                  {"iomfcc", "enable", "-x", "y"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.size();
        EXPECT_EQ(r.out, kSyntax) << words.size();
    }
    // The count is still two, so the refused lines above did not start the tool.
    EXPECT_EQ(runnerCalls("/usr/bin/iom_test").size(), 2u);
    sim::setFault("exec:/usr/bin/iom_test", 7, 1);
    const auto failed = run({"iomfcc", "-p", kCode, "enable"});
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, "ERROR: Unable to perform requested operation.\n");
    // The caller sees a general failure; the tool's exit status 7 is found in the system log
    // alone.
    EXPECT_EQ(journalTexts("syslog").back(), "velmar iomfcc failed, STATUS = 0x7");
}
