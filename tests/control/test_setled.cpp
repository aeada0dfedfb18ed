// setled: module forms, the state values, where each module's LED state lands, extension slots, absent
// modules and the privilege refusals of the handler and of the platform.
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

// Adds nothing to EachFamily, so the state and helpers come from that base. Tests declared with
// TEST_P run only through the instantiation further down, while the Chassis tests at the end stand
// outside it.
class Setled : public EachFamily {};

namespace {

// Each expected text ends with its newline and is compared with the whole output, so an additional
// line or a missing line break fails the test.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kDone = "LED state was set successfully\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";

// The fallback "unset" is distinct from "0", which lets a test tell an LED that was never written
// from one that was switched off.
std::string led(const char *id) { return sim::factOr("led", id, "state", "unset"); }

} // namespace

TEST_P(Setled, OptionErrorsChangeNothing) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // The value is matched as text, since "01" is refused although it equals 1 as a number. The
    // plain names must match in full: "chassis1" is refused, and "zhc" is too short to pass as the
    // controller's name. Repeating -m is an error even when both values agree.
    const std::vector<Case> cases = {
        {{"setled"}, kSyntax},
        {{"setled", "-m"}, kSyntax},
        {{"setled", "-l", "1"}, kSyntax},
        {{"setled", "-m", "chassis", "-x", "1"}, kSyntax},
        {{"setled", "-m", "chassis", "-m", "chassis", "-l", "1"}, kSyntax},
        {{"setled", "-m", "chassis", "-l"}, kSyntax},
        {{"setled", "-m", "chassis", "extra"}, kSyntax},
        {{"setled", "-m", "chassis", "-l", "2"}, "ERROR: The specified value is invalid.\n"},
        {{"setled", "-m", "server-3", "-l", "2"}, "ERROR: The specified value is invalid.\n"},
        {{"setled", "-m", "chassis", "-l", "01"}, "ERROR: The specified value is invalid.\n"},
        {{"setled", "-m", "zhc", "-l", "1"}, "ERROR: Invalid module specified: zhc.\n"},
        {{"setled", "-m", "server-99", "-l", "1"}, "ERROR: Invalid module specified: server-99.\n"},
        {{"setled", "-m", "switch-9", "-l", "1"}, "ERROR: Invalid module specified: switch-9.\n"},
        {{"setled", "-m", "chassis1", "-l", "1"}, "ERROR: Invalid module specified: chassis1.\n"},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
    }
    // One check after the loop is enough: nothing in the loop resets the state, so a write by an
    // earlier case would still show here.
    EXPECT_EQ(led("chassis"), "unset");
    EXPECT_EQ(led("zhc"), "unset");
}

TEST_P(Setled, ChassisAndControllerStatesLandWhereTheyAreKept) {
    // The upper-case name is accepted, yet the state is kept under the lower-case key "chassis".
    auto r = run({"setled", "-m", "CHASSIS", "-l", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(led("chassis"), "1");
    // Only the first ten characters of the controller's name are compared.
    r = run({"setled", "-m", "zhc-active2", "-l", "0"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDone);
    // The state is stored under "zhc", not under the name typed. Reading "0" proves a write,
    // because an untouched LED would read "unset".
    EXPECT_EQ(led("zhc"), "0");
    EXPECT_EQ(run({"setled", "-m", "chassis", "-l", "0"}).status, VELMAR_OK);
    EXPECT_EQ(led("chassis"), "0");
}

TEST_P(Setled, ServerStateIsSentAsItsLedCode) {
    auto r = run({"setled", "-m", "server-1", "-l", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDone);
    // The fallback is an empty string here, so a command that reported success without writing
    // would fail this comparison.
    EXPECT_EQ(sim::factOr("server", "1", "bladeLEDState", ""), "1");
    r = run({"setled", "-m", "server-1", "-l", "0"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(sim::factOr("server", "1", "bladeLEDState", ""), "0");
}

TEST_P(Setled, SwitchIdentifyFollowsPresence) {
    auto r = run({"setled", "-m", "switch-1", "-l", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(sim::factOr("iom", "1", "iomIdentify", ""), "1");
    // The module is removed after its LED was set to 1. The refused command then asks for 0, so a
    // value that is still 1 shows that the presence check came before the write.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomPresent", "0"));
    r = run({"setled", "-m", "switch-1", "-l", "0"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: switch-1 is not present.\n");
    EXPECT_EQ(sim::factOr("iom", "1", "iomIdentify", ""), "1");
}

TEST_P(Setled, RefusalsOfAnOperator) {
    loginAs("operator");
    // The handler refuses a server itself; the platform refuses the other modules.
    for (const char *module : {"server-1", "chassis", "zhc-active", "switch-1"}) {
        auto r = run({"setled", "-m", module, "-l", "1"});
        // Both kinds of refusal give the same status and text, so a caller cannot tell which layer
        // refused.
        EXPECT_EQ(r.status, 0x2018u) << module;
        EXPECT_EQ(r.out, kPrivilege) << module;
    }
    // These checks need a starting state in which no LED value is recorded for these modules.
    EXPECT_EQ(led("chassis"), "unset");
    EXPECT_EQ(sim::factOr("server", "1", "bladeLEDState", "unset"), "unset");
    EXPECT_EQ(sim::factOr("iom", "1", "iomIdentify", "unset"), "unset");
}

TEST_P(Setled, PlatformFailureIsReportedWithItsStatus) {
    ASSERT_TRUE(sim::setFault("SYSTEM.ChassisLEDState.set", 0x2E05, 1));
    auto r = run({"setled", "-m", "chassis", "-l", "1"});
    EXPECT_EQ(r.status, 0x2E05u);
    // The platform's status is passed on unchanged, while the text stays general and does not
    // contain the code.
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
}

// Without this instantiation the TEST_P bodies above would not run.
VTEST_ALL_FAMILIES(Setled);

// The blade enclosure: slot 11 extends the server in slot 3, slot 4 is empty.
TEST_F(Chassis, SetledExtensionSlotSetsTheMasterServer) {
    auto r = run({"setled", "-m", "server-11", "-l", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The note about the extension is printed before the success line, and the command still
    // counts as a success. The write goes to server 3, the slot named in the note.
    EXPECT_EQ(r.out, "Server in slot 11 is an extension of the server in slot 3.\n" + kDone);
    EXPECT_EQ(sim::factOr("server", "3", "bladeLEDState", ""), "1");
    r = run({"setled", "-m", "server-4", "-l", "1"});
    // An absent server has its own status, whereas the absent switch below is reported as a syntax
    // error. Scripts that check the status see two different results for a missing module.
    EXPECT_EQ(r.status, 0x5202u);
    EXPECT_EQ(r.out, "ERROR: Server 4 is not present.\n");
    r = run({"setled", "-m", "switch-5", "-l", "1"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: switch-5 is not present.\n");
}

TEST_F(Chassis, SetledHelp) {
    auto r = run({"help", "setled"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string rule(79, '-');
    // The help is compared in full, including the space after "Blinking" and the blank lines.
    // Because rule is a std::string, the plus signs join strings; the adjacent literals between
    // them are merged by the compiler.
    EXPECT_EQ(r.out, "\nsetled -- set state of the LEDs on a module\n\nUsage:\n\n"
                     "velmar setled -m <module> -l <ledState>\n\n" +
                         rule +
                         "\n\nValid Options:\n\n"
                         "-m : <module> : must be one of the following values:\n"
                         "     chassis\n"
                         "     server-<n> : where n = 1 to 16\n"
                         "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"
                         "     switch-<n> : where n = 1 to 6\n"
                         "     zhc-active\n"
                         "<ledState> : 0 = No blinking, 1 = Blinking \n\n\n" +
                         rule +
                         "\n\nUsage Examples:\n\n"
                         "- Set LED state on Chassis to Blink\n"
                         "  velmar setled -m chassis -l 1\n\n"
                         "- Set LED state on Server slot 1 to unblink\n"
                         "  velmar setled -m server-1 -l 0\n\n");
}
