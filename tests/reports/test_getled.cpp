// getled: the LED state of each module as setled leaves it, the module name as typed, the unreadable and
// absent cases, option errors and the help text.
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

// Fixture for the cases that must hold on each chassis family. Its TEST_P bodies run through the
// VTEST_ALL_FAMILIES line further down, while cases that rely on the slot layout of the blade
// enclosure use Chassis directly.
class Getled : public EachFamily {};

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
// The header separates its columns with tabs, but the rows are padded with spaces, so the two need
// separate expectations.
const std::string kHeader = "<Module>\t\t<LED State>\n";

// Returns the complete expected output for one module, header included, with the state starting
// after 24 characters: "chassis" has 7, so 17 spaces follow. Tests append an error line or prepend
// a note where the command prints more.
std::string line(const std::string &name, const std::string &state) {
    std::string text = name;
    // The subtraction is unsigned, so the size check is needed: for a name of 30 characters, 24 -
    // 30 would wrap to a huge count and append would throw.
    if (text.size() < 24) text.append(24 - text.size(), ' ');
    return kHeader + text + state + "\n";
}

} // namespace

TEST_P(Getled, ShowsWhatSetledWrote) {
    for (const char *module : {"chassis", "zhc-active", "server-1", "switch-1"}) {
        auto r = run({"getled", "-m", module});
        EXPECT_EQ(r.status, VELMAR_OK) << module;
        EXPECT_EQ(r.out, line(module, "Not Blinking")) << module;
        // Asserted rather than expected, because a failed write would make the following reads
        // meaningless. Each module is switched back off before the loop goes on.
        ASSERT_EQ(run({"setled", "-m", module, "-l", "1"}).status, VELMAR_OK) << module;
        r = run({"getled", "-m", module});
        EXPECT_EQ(r.status, VELMAR_OK) << module;
        EXPECT_EQ(r.out, line(module, "Blinking")) << module;
        ASSERT_EQ(run({"setled", "-m", module, "-l", "0"}).status, VELMAR_OK) << module;
        EXPECT_EQ(run({"getled", "-m", module}).out, line(module, "Not Blinking")) << module;
    }
}

TEST_P(Getled, NameIsShownAsTyped) {
    ASSERT_EQ(run({"setled", "-m", "chassis", "-l", "1"}).status, VELMAR_OK);
    // Not Blinking is the initial state, so reading Blinking here proves that the capitals reached
    // the same LED that was set as "chassis".
    EXPECT_EQ(run({"getled", "-m", "CHASSIS"}).out, line("CHASSIS", "Blinking"));
    // Only the first ten characters of the controller's name are compared.
    auto r = run({"getled", "-m", "zhc-active-2"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, line("zhc-active-2", "Not Blinking"));
}

// The controller's name tolerates a suffix, but "chassis1" is refused, and "zhc" is too short to
// match the ten compared characters. Numbers out of range are reported with the name as typed, yet
// keep the syntax status.
TEST_P(Getled, OptionErrors) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"getled"}, kSyntax},
        {{"getled", "-m"}, kSyntax},
        {{"getled", "-x", "chassis"}, kSyntax},
        {{"getled", "-m", "chassis", "-m", "chassis"}, kSyntax},
        {{"getled", "-m", "zhc"}, kSyntax},
        {{"getled", "-m", "chassis1"}, kSyntax},
        {{"getled", "-m", "server-99"}, "ERROR: Invalid module specified: server-99.\n"},
        {{"getled", "-m", "switch-9"}, "ERROR: Invalid module specified: switch-9.\n"},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        // The label uses the last word because the first case consists of the command name alone.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
    }
}

TEST_P(Getled, UnreadableStatesShowNotAvailable) {
    // A state text other than "0" or "1", the empty text included.
    for (const char *text : {"", "2", "10"}) {
        // "10" begins with a valid digit, so it reads N/A only if the whole text is compared. An
        // unknown value is not a failure: the status stays VELMAR_OK.
        ASSERT_TRUE(sim::setFact("led", "chassis", "state", text));
        auto r = run({"getled", "-m", "chassis"});
        EXPECT_EQ(r.status, VELMAR_OK) << text;
        EXPECT_EQ(r.out, line("chassis", "N/A")) << text;
    }
    // A failed read still prints the line, then reports the failure with its status.
    ASSERT_TRUE(sim::setFault("ZHC.ZHCLedState.get", 0x2E05, 1));
    auto r = run({"getled", "-m", "zhc-active"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, line("zhc-active", "N/A") + "ERROR: Unable to perform requested operation.\n");
    // So does a failed module list: the switch's line reads "N/A" before the failure.
    ASSERT_TRUE(sim::setFault("IOM.IOInfo.get", 0x2018, 1));
    r = run({"getled", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, line("switch-1", "N/A") + "ERROR: Insufficient user privileges to perform operation.\n");
    ASSERT_TRUE(sim::setFault("IOM.IOInfo.get", 0x2E43, 1)); // not a privilege answer of the reports
    r = run({"getled", "-m", "switch-1"});
    EXPECT_EQ(r.status, 0x2E43u);
    EXPECT_EQ(r.out, line("switch-1", "N/A") + "ERROR: Unable to perform requested operation.\n");
    ASSERT_TRUE(sim::setFault("bm_get_blade_info_clt.4", 0x2E05, 1));
    r = run({"getled", "-m", "server-1"});
    EXPECT_EQ(r.status, 0x2E05u);
    // Unlike the switch and controller cases, a failed server lookup ends the command before the
    // header, so no N/A line appears.
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
}

TEST_P(Getled, AbsentSwitch) {
    ASSERT_TRUE(sim::setFact("iom", "1", "iomPresent", "0"));
    auto r = run({"getled", "-m", "switch-1"});
    // The name is valid but the module is missing, so the status is 0x5202 instead of the syntax
    // error, and neither header nor row is printed.
    EXPECT_EQ(r.status, 0x5202u);
    EXPECT_EQ(r.out, "ERROR: switch-1 is not present.\n");
}

VTEST_ALL_FAMILIES(Getled);

// The blade enclosure: slot 11 extends the server in slot 3, slot 4 is empty.
TEST_F(Chassis, GetledServerSlots) {
    // The LED is set through slot 3 and read through slot 11, which proves that an extension slot
    // shows the state of the server it belongs to. The note comes before the header, and the row
    // keeps the name as typed.
    ASSERT_EQ(run({"setled", "-m", "server-3", "-l", "1"}).status, VELMAR_OK);
    auto r = run({"getled", "-m", "server-11"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Server in slot 11 is an extension of the server in slot 3.\n" + line("server-11", "Blinking"));
    r = run({"getled", "-m", "server-4"});
    EXPECT_EQ(r.status, 0x5202u);
    EXPECT_EQ(r.out, "ERROR: server-4 is not present.\n");
}

TEST_F(Chassis, GetledHelp) {
    auto r = run({"help", "getled"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The count comes first in this constructor. Swapped arguments would still compile, but give
    // 45 letters O instead of 79 dashes.
    const std::string rule(79, '-');
    EXPECT_EQ(r.out, "\ngetled -- display the LED settings on a module\n\nUsage:\n\n"
                     "velmar getled -m <module>\n\n" +
                         rule +
                         "\n\nValid Options:\n\n"
                         "-m : <module> : must be one of the following values:\n"
                         "     chassis\n"
                         "     server-<n> : where n = 1 to 16\n"
                         "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"
                         "     switch-<n> : where n = 1 to 6\n"
                         "     zhc-active\n\n\n" +
                         rule +
                         "\n\nUsage Examples:\n\n"
                         "- Display Chassis LED state\n"
                         "  velmar getled -m chassis\n");
}
