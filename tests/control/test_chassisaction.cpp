// chassisaction: module forms, refusals, results within the call, and the remote-interface child that finishes
// the action under the special session.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "prop_table.h"
#include "blade_mgr.h"
#include "power_mgr.h"
#include "session_mgr.h"
#include "velmar_prop.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

// Runs the chassis power command on each chassis family and follows its effect through the
// simulated power states, the event journal and the syslog. On the firmware interface the action
// takes place within the call. On the remote interface the parent answers at once and a forked
// child carries the action out, so a test has to reap that child before it reads the events.
// Transitions take simulated time, and tests advance the clock to let one finish or leave it alone
// to meet a busy module.
class Chassisaction : public EachFamily {};

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

// Counts events whose whole text matches, so an action on another module is not included.
int countEvents(const std::string &text) {
    int n = 0;
    for (const auto &e : sim::journalEntries("event"))
        if (e.text == text) ++n;
    return n;
}

// Uses EXPECT because GoogleTest's ASSERT macros need a function that returns void. The zero start
// value keeps the result defined if the call fails without writing.
uint32_t chassisState() {
    uint32_t s = 0;
    EXPECT_EQ(mms_pwrmgmt_chassis_power_state_get(&s), 0u);
    return s;
}

// Waits for the child of a remote chassis action and returns its exit status.
int waitChild() {
    // With -1 any child is taken, so there should be just one outstanding. If waitpid fails,
    // status stays -1, which does not count as a normal exit, and the function returns -1. A child
    // ended by a signal gives -1 too, so comparing with 0 catches both.
    int status = -1;
    const pid_t pid = waitpid(-1, &status, 0);
    EXPECT_GT(pid, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_P(Chassisaction, ChassisactionSyntaxErrorsChangeNothing) {
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
    };
    // Action words are case-sensitive, hence PowerUp is refused, while module names are not. A
    // switch cannot be powered up, and servers are no target at all. On this interface --ci is
    // refused with the same text but with VELMAR_ERR_FAILED instead of the syntax status.
    const std::vector<Case> cases = {
        {{"chassisaction"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "-m", "chassis"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "-m", "chassis", "PowerUp"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "-m", "server-1", "powerdown"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "-m", "switch-9", "reset"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "-m", "switch-1", "powerup"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "-x", "powerdown"}, VELMAR_ERR_SYNTAX},
        {{"chassisaction", "--ci", "powerdown"}, VELMAR_ERR_FAILED},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words.back();
        EXPECT_EQ(r.out, kSyntax) << c.words.back();
    }
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_ON);
    EXPECT_EQ(countEvents("chassis powerdown"), 0);
    // The KVM exists only on the blade enclosure.
    auto kvm = run({"chassisaction", "-m", "kvm", "reset"});
    if (family_ == "blade") {
        EXPECT_EQ(kvm.status, VELMAR_OK);
        EXPECT_EQ(kvm.out, "Module power operation successful\n");
        EXPECT_EQ(countEvents("kvm reset"), 1);
    } else {
        EXPECT_EQ(kvm.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(kvm.out, kSyntax);
    }
}

TEST_P(Chassisaction, ChassisPowerMovesThroughItsStatesAndRefusesASecondAction) {
    // The chassis starts powered on, so a power-up has nothing to do and returns a code of its
    // own.
    auto up = run({"chassisaction", "-m", "CHASSIS", "powerup"});
    EXPECT_EQ(up.status, 0x5511u);
    EXPECT_EQ(up.out, "ERROR: The module is already powered ON.\n");

    // Without -m the action applies to the chassis.
    auto down = run({"chassisaction", "powerdown"});
    EXPECT_EQ(down.status, VELMAR_OK);
    EXPECT_EQ(down.out, "Module power operation successful\n");
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_POWERING_OFF);
    EXPECT_EQ(AnyBladesPowered(), 1); // the servers go down one after the other

    // The clock has not moved since the power-down, so the chassis is still between two states.
    auto again = run({"chassisaction", "powercycle"});
    EXPECT_EQ(again.status, 0x5515u);
    EXPECT_EQ(again.out, "ERROR: Previous power operation already in progress, please try again later...\n");

    // Ten simulated minutes are enough for the servers and then the chassis to go down.
    sim::advanceClock(10 * 60 * 1000);
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_OFF);
    EXPECT_EQ(AnyBladesPowered(), 0);
    char list[256] = {};
    ASSERT_EQ(GetProperty("SYSTEM", "PowerMgmtInfo", sizeof list, list), 0u);
    char state[16] = {};
    ASSERT_EQ(parseValueFromList(list, "chassisPowerState", state, sizeof state), 0);
    EXPECT_STREQ(state, "1"); // the reports read the same state
    auto off = run({"chassisaction", "nongraceshutdown"});
    EXPECT_EQ(off.status, 0x5510u);
    EXPECT_EQ(off.out, "ERROR: The module is already powered OFF.\n");

    EXPECT_EQ(run({"chassisaction", "powerup"}).status, VELMAR_OK);
    // Powering up passes through several states, numbered 3 to 5. The test accepts any of them
    // rather than depend on which one is current.
    const uint32_t rising = chassisState();
    EXPECT_GE(rising, 3u);
    EXPECT_LE(rising, 5u);
    sim::advanceClock(10 * 60 * 1000);
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_ON);
    EXPECT_EQ(AnyBladesPowered(), 1); // the servers that went down with the chassis came back

    EXPECT_EQ(run({"chassisaction", "reset"}).status, VELMAR_OK);
    // A running reset has its own code and message, different from the general one for a power
    // operation in progress.
    auto reset = run({"chassisaction", "reset"});
    EXPECT_EQ(reset.status, 0x5512u);
    EXPECT_EQ(reset.out, "ERROR: The module is already in process of RESET.\n");
    // Every failure after the action word is traced and logged.
    const auto log = sim::journalEntries("syslog");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "velmar chassisaction failed, STATUS = 0x5512");
}

TEST_F(Chassis, ChassisPowerDownTakesServersDownLowestPriorityFirst) {
    // Slots 1, 2 and 3 carry priorities 1, 2 and 3; a higher number goes down first and comes up last.
    ASSERT_EQ(run({"chassisaction", "powercycle"}).status, VELMAR_OK);
    // Returns the simulated milliseconds until the server in the slot is no longer on, or -1 if
    // that does not happen within ten minutes. The state is read before the clock moves, so the
    // result is a multiple of 500, and 0 for a server that is already off.
    auto firstOff = [&](const char *slot) {
        for (int64_t t = 0; t < 10 * 60 * 1000; t += 500) {
            BladeLoc loc{static_cast<uint8_t>(std::stoi(slot)), 0};
            BladePowerStateRecord rec{};
            EXPECT_EQ(bm_get_blade_info_clt(&loc, BLADE_INFO_POWER_STATE, &rec, sizeof rec), 0u);
            if (rec.powerState != BLADE_POWER_CODE_ON) return t;
            sim::advanceClock(500);
        }
        return int64_t{-1};
    };
    const int64_t base = sim::clockMs();
    const int64_t t3 = firstOff("3") + base;
    // Sets the clock back to where the first search began. Without this the search for slot 1
    // would start at the moment slot 3 went down, and the two times could not be compared.
    sim::Stmt s("UPDATE meta SET value=?1 WHERE key='clock_ms'");
    s.bind(1, std::to_string(base));
    ASSERT_TRUE(s.run());
    const int64_t t1 = firstOff("1") + base;
    EXPECT_LT(t3, t1);
}

TEST_P(Chassisaction, SwitchActionsNeedAPresentSwitchAndOnlyCycleOrReset) {
    // An absent switch is refused with a message that names it. The fact is then restored so that
    // the next steps meet a present one.
    sim::setFact("iom", "1", "iomPresent", "0");
    auto absent = run({"chassisaction", "-m", "switch-1", "reset"});
    EXPECT_EQ(absent.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(absent.out, "ERROR: switch-1 is not present.\n");
    sim::setFact("iom", "1", "iomPresent", "1");
    auto cycle = run({"chassisaction", "-m", "Switch-1", "powercycle"});
    EXPECT_EQ(cycle.status, VELMAR_OK);
    EXPECT_EQ(cycle.out, "Module power operation successful\n");
    // The message names the operation under way, the power cycle, and not the reset that was asked
    // for.
    auto busy = run({"chassisaction", "-m", "switch-1", "reset"});
    EXPECT_EQ(busy.status, 0x5513u);
    EXPECT_EQ(busy.out, "ERROR: The module is already in process of POWERCYCLE.\n");
    // A reset of a switch is recorded as a power cycle as well, so a count of 1 shows that the
    // refused reset did not start.
    EXPECT_EQ(countEvents("switch-1 powercycle"), 1);
}

TEST_P(Chassisaction, ChassisactionRefusesACallerWithoutChassisControl) {
    loginAs("operator");
    // On the remote interface the refusal must come before the answer that an action was
    // initiated, so both interfaces return the same privilege status.
    for (uint32_t iface : {VELMAR_IF_FIRMWARE, VELMAR_IF_REMOTE}) {
        auto r = run({"chassisaction", "powerdown"}, iface);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
        EXPECT_NE(r.out.find("ERROR: Insufficient user privileges to perform operation."), std::string::npos);
    }
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_ON);
    EXPECT_EQ(sim::journalEntries("syslog").back().text, "Chassis power operation failed - insufficient privileges");
    // The platform refuses such a session too, before it acts.
    EXPECT_EQ(PerformAction("SYSTEM", "powerAction=powerdown"), 0x2018u);
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_ON);
}

TEST_P(Chassisaction, RemoteChassisActionIsFinishedByTheChildUnderTheSpecialSession) {
    auto r = run({"chassisaction", "-m", "chassis", "powerdown"}, VELMAR_IF_REMOTE);
    // The parent returns VELMAR_ERR_FAILED even though the action is on its way. Here the text
    // tells the caller what happened, not the status.
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "The specified chassis action initiated. Please wait for up to a few minutes and check the "
                     "status after some time. \n");
    // The child writes the event and changes the power state. Reading either before it has exited
    // would be a race.
    EXPECT_EQ(waitChild(), 0);
    const auto events = sim::journalEntries("event");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().text, "chassis powerdown");
    // The detail shows under which session the action ran: the special one, not that of the
    // caller.
    EXPECT_EQ(events.back().detail, "sid " + std::to_string(ssn_special_sid()));
    EXPECT_EQ(chassisState(), CHASSIS_POWER_STATE_POWERING_OFF);
    EXPECT_EQ(VelmarGetSidValue(), sid_); // the parent keeps the caller's session

    // With --ci the action is performed within the call and its result reported.
    auto ci = run({"chassisaction", "--ci", "powerdown"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(ci.status, 0x5515u);
    EXPECT_EQ(ci.out, "ERROR: Previous power operation already in progress, please try again later...\n");
}

TEST_P(Chassisaction, RemoteHostAnswersAtOnceAndItsChildFinishesTheAction) {
    // The host exits without waiting for its child; this process adopts the child and reaps it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Starts the real program instead of calling the command in this process. Its output ends in a
    // carriage return and line feed, unlike that of the in-process run.
    auto r = runProgram("velmar-remote", {"-u", "root", "chassisaction", "powercycle"}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "The specified chassis action initiated. Please wait for up to a few minutes and check the "
                     "status after some time. \r\n");
    EXPECT_EQ(waitChild(), 0);
    // The attribute belongs to the whole process, so it is taken back before other tests run.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    const auto events = sim::journalEntries("event");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().text, "chassis powercycle");
    EXPECT_EQ(events.back().detail, "sid " + std::to_string(ssn_special_sid()));
}

TEST_P(Chassisaction, RemoteSwitchCycleIsRefusedBeforeAnyChildWhileTheChassisIsOff) {
    // The chassis has to be fully off, not merely going down, hence the ten minutes after the
    // shutdown.
    ASSERT_EQ(run({"chassisaction", "nongraceshutdown"}).status, VELMAR_OK);
    sim::advanceClock(10 * 60 * 1000);
    auto r = run({"chassisaction", "-m", "switch-1", "powercycle"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    int status = 0;
    // With WNOHANG a child that is still running would give 0. The result -1 means that there is
    // no child to wait for.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1); // no child was created
    // On the firmware interface the I/O module service answers itself.
    auto local = run({"chassisaction", "-m", "switch-1", "powercycle"});
    // The code differs from the remote one, since there the command itself refuses before it
    // starts a child; the text is the same.
    EXPECT_EQ(local.status, 0x5215u);
    EXPECT_EQ(local.out, "ERROR: Unable to perform requested operation.\n");
}

TEST_P(Chassisaction, RemoteSwitchResetIsCheckedThenFinishedByTheChild) {
    auto first = run({"chassisaction", "-m", "switch-1", "reset"}, VELMAR_IF_REMOTE);
    // VELMAR_ERR_FAILED is again the answer for an action handed to a child, while
    // VELMAR_ERR_REFUSED_STATE below means that nothing was started.
    EXPECT_EQ(first.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(waitChild(), 0);
    EXPECT_EQ(countEvents("switch-1 powercycle"), 1);
    // The switch is still cycling: neither a reset nor a power cycle may start in the background.
    for (const char *word : {"reset", "powercycle"}) {
        auto again = run({"chassisaction", "-m", "switch-1", word}, VELMAR_IF_REMOTE);
        EXPECT_EQ(again.status, VELMAR_ERR_REFUSED_STATE) << word;
        EXPECT_EQ(again.out, "ERROR: Unable to perform requested operation.\n") << word;
    }
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    // Lets the cycle finish. The same power cycle that was just refused is now accepted, and the
    // event count rises from 1 to 2.
    sim::advanceClock(10 * 60 * 1000);
    EXPECT_EQ(run({"chassisaction", "-m", "switch-1", "powercycle"}, VELMAR_IF_REMOTE).status, VELMAR_ERR_FAILED);
    EXPECT_EQ(waitChild(), 0);
    EXPECT_EQ(countEvents("switch-1 powercycle"), 2);
}

TEST_P(Chassisaction, ChassisactionHelpFollowsTheFamily) {
    auto r = run({"help", "chassisaction"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string rule(79, '-');
    const bool blade = family_ == "blade";
    const std::string switches = family_ == "blade" ? "1 to 6" : "1 to 2";
    // The whole help text is compared, so spacing and line breaks count. The families differ in
    // three places: the switch range, the kvm line and the note on valid actions, which names kvm
    // only for the blade enclosure.
    const std::string expected =
        "\nchassisaction -- execute power-up/down/cycle or reset operation\n\nUsage:\n\n"
        "velmar chassisaction [-m <module>] <action>\n\n" +
        rule +
        "\n\nValid Options:\n\n"
        "-m : <module> : must be one of the following values:\n"
        "     chassis  : default state if -m is not specified\n"
        "     switch-<n> : where n = " +
        switches + "\n" + (blade ? "     kvm\n" : "") +
        "\n<action> : must be one of the following values:\n"
        "     powerdown        : powers down the module\n"
        "     powerup          : powers up the module\n"
        "     powercycle       : power cycles the module\n"
        "     nongraceshutdown : non graceful shutdown of the module\n"
        "     reset            : hard reset of the module\n" +
        (blade ? "     NOTE : For <module = kvm, switch> : valid actions are powercycle and reset\n"
               : "     NOTE : For <module = switch> : valid actions are powercycle and reset\n") +
        "\n" + rule +
        "\n\nUsage Examples:\n\n"
        "- Reset switch-2\n  velmar chassisaction -m switch-2 reset\n\n"
        "- Power cycle switch-1\n  velmar chassisaction -m switch-1 powercycle\n\n"
        "- Non graceful shutdown of the chassis\n  velmar chassisaction -m chassis nongraceshutdown\n\n";
    EXPECT_EQ(r.out, expected);
}

// Supplies the families as parameters; the TEST_P bodies above run once for each of them.
VTEST_ALL_FAMILIES(Chassisaction);
