// fanoffset: showing and setting the level, the words in any case, the refusals that write nothing, the
// configuration manager's answers, the fan speeds the thermal service then runs and the help.
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "reports/report_helpers.h"
#include "store.h"

using vtest::Chassis;

namespace {

// Whole outputs are compared with this text, so its newline counts and an extra line before or
// after it fails the case.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
// The level is held as one digit in text form: 0 is off, 1 low, 2 medium and 3 high, as the table
// in ShowAndSet checks.
const char *kKey = "THERMAL_user_fan_offset";

// The families that have the command.
class Fanoffset : public Chassis, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { open(GetParam()); }
    std::string stored() { return sim::cfgGet(kKey).value_or("<none>"); }
    // The reading of the first fan in getsensorinfo.
    std::string firstFanReading() {
        // Rows are split at blanks and the fifth word is taken, so this works while type, number,
        // name and status are one word each. Without a fan row the result is empty and matches no
        // expected speed.
        std::istringstream in(run({"getsensorinfo"}).out);
        for (std::string line; std::getline(in, line);) {
            // Position 0 makes rfind a prefix test, and the blank after the word keeps longer type
            // names out.
            if (line.rfind("FanSpeed ", 0) != 0) continue;
            std::istringstream cells(line);
            std::string type, number, name, status, reading;
            cells >> type >> number >> name >> status >> reading;
            return reading;
        }
        return "";
    }
};

} // namespace

TEST_P(Fanoffset, ShowAndSet) {
    auto r = run({"fanoffset"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Fan offset - off\n");
    const struct {
        std::vector<std::string> words;
        const char *digit, *shown;
    } cases[] = {
        {{"fanoffset", "-s", "low"}, "1", "Fan offset - low\n"},
        {{"fanoffset", "-s", "Medium"}, "2", "Fan offset - medium\n"},
        {{"fanoffset", "-S", "HIGH"}, "3", "Fan offset - high\n"},
        {{"fanoffset", "-s", "off", "extra"}, "0", "Fan offset - off\n"}, // further words are ignored
    };
    // Each row's digit differs from the level the row before it left, so a success reported
    // without a write is caught. The last row brings the level back to off.
    for (const auto &c : cases) {
        r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_OK) << c.digit;
        EXPECT_EQ(r.out, "Fan offset was set successfully\n");
        EXPECT_EQ(stored(), c.digit);
        EXPECT_EQ(run({"fanoffset"}).out, c.shown);
    }
    // These go straight into the store, past the command. A number above 3, an empty text and a
    // digit behind a letter are shown as unknown, and showing them still succeeds.
    for (const char *text : {"7", "", "x2"}) {
        ASSERT_TRUE(sim::cfgSet(kKey, text));
        r = run({"fanoffset"});
        EXPECT_EQ(r.status, VELMAR_OK) << text;
        EXPECT_EQ(r.out, "Fan offset - unknown\n") << text;
    }
}

TEST_P(Fanoffset, RefusalsWriteNothing) {
    // Level 2 is neither the starting level nor one named in the refused lines, so a stray write
    // would show at the end.
    ASSERT_TRUE(sim::cfgSet(kKey, "2"));
    // The first list names its type so that the element type of the loop can be deduced; the bare
    // braces after it convert to that type.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"fanoffset", "-s"},
                                                  {"fanoffset", "-x", "low"},
                                                  {"fanoffset", "-s", "turbo"},
                                                  {"fanoffset", "low"},
                                                  {"fanoffset", "-s", ""}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, kSyntax) << words.back();
    }
    EXPECT_EQ(stored(), "2");
}

TEST_P(Fanoffset, ConfigurationManagerAnswers) {
    // A user without configuration rights: the manager refuses the write.
    loginAs("operator");
    auto r = run({"fanoffset", "-s", "high"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(stored(), "0");
    // Showing the level needs no configuration right, so the operator still gets an answer.
    EXPECT_EQ(run({"fanoffset"}).out, "Fan offset - off\n");
    loginAs("root");
    for (uint32_t status : {0x2018u, 0x2E42u}) {
        // Root passes the check of rights, so this refusal comes from the planted answer. Both
        // codes are folded into the command's own privilege status.
        vtest::fail("cfgMgrTable.set", status, 1);
        r = run({"fanoffset", "-s", "low"});
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << status;
    }
    // 0x2E43 is not one of the privilege answers of this command.
    vtest::fail("cfgMgrTable.set", 0x2E43, 1);
    r = run({"fanoffset", "-s", "low"});
    // Other codes reach the caller unchanged, with the general message, and the log line carries
    // the number.
    EXPECT_EQ(r.status, 0x2E43u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar SetFanOffset failed, STATUS = 0x2E43"));
    vtest::fail("cfgGetByName", 0x2E05, 1);
    r = run({"fanoffset"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar ShowCurrentFanOffset failed, STATUS = 0x2E05"));
    vtest::fail("cfgGetByName", 0x2018, 1);
    // The read path folds 0x2018 into the privilege status just as the write path does.
    EXPECT_EQ(run({"fanoffset"}).status, VELMAR_ERR_PRIVILEGE);
}

TEST_P(Fanoffset, TheThermalServiceAppliesIt) {
    // The first fan runs at 3720 (shared storage) or 6100 rpm (sled); its maximum is 13000 rpm.
    const bool storage = GetParam() == "storage";
    EXPECT_EQ(firstFanReading(), storage ? "3720" : "6100");
    const struct {
        const char *word, *storage, *sled;
    } cases[] = {
        {"low", "6320", "8700"},      // +20% of the maximum, at least 35%
        {"medium", "10220", "12600"}, // +50% of the maximum, at least 65%
        {"high", "13000", "13000"},   // the maximum
        {"off", "3720", "6100"},
    };
    // The offset is added to the base speed and not to the previous level. On storage, low gives
    // 3720 + 2600 = 6320 and medium after it gives 3720 + 6500 = 10220. Both lie above their
    // floors of 4550 and 8450, so the sum decides.
    for (const auto &c : cases) {
        ASSERT_EQ(run({"fanoffset", "-s", c.word}).status, VELMAR_OK);
        EXPECT_EQ(firstFanReading(), storage ? c.storage : c.sled) << c.word;
    }
}

TEST_P(Fanoffset, Help) {
    const auto r = run({"help", "fanoffset"});
    EXPECT_EQ(r.out, "\nfanoffset -- override the fan speed\n\nUsage:\n\n"
                     "velmar fanoffset [-s off|low|medium|high]\n\n" +
                         std::string(79, '-') +
                         "\n\nUsage Examples:\n\n"
                         "- Disable the fanoffset feature\n  velmar fanoffset -s off\n\n"
                         "- Increases fan speed by 20% of fan's maximum speed. Minimum speed for fan would be 35%\n"
                         "  velmar fanoffset -s low\n\n"
                         "- Increases fan speed by 50% of fan's maximum speed. Minimum speed for fan would be 65%\n"
                         "  velmar fanoffset -s medium\n\n"
                         "- Sets fans to run at 100% of fan's maximum speed\n  velmar fanoffset -s high\n\n");
}

// TheThermalServiceAppliesIt tells storage from the rest, so a family added here would be measured
// against the sled speeds.
INSTANTIATE_TEST_SUITE_P(Families, Fanoffset, ::testing::Values("storage", "sled"));

TEST_F(Chassis, FanoffsetRefusedOnTheBladeEnclosure) {
    // The same words succeed on the other two families, so the refusal comes from the chassis and
    // not from the syntax.
    const auto r = run({"fanoffset", "-s", "high"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}
