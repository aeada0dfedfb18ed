// setslotname, setchassisname, setassettag and setsysinfo: local checks before any write, the write read back
// by the reports, the platform's answers and the refusals of a caller without rights.
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

class NameRights : public EachFamily {};

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kInvalid = "ERROR: The specified value is invalid.\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";

// The fallback text differs from the expected values, so an absent key cannot pass for an
// unchanged one.
std::string cfg(const char *key) { return sim::cfgGet(key).value_or("<none>"); }

// The line of the system report that shows a chassis fact.
std::string sysinfoLine(Chassis &, const std::string &out, const std::string &label) {
    // Takes the first place where the label occurs and returns the text from there to the end of
    // the line. If the label is on a last line without a newline, the oversized length is cut at
    // the end of the text.
    const size_t at = out.find(label);
    if (at == std::string::npos) return "<missing>";
    return out.substr(at, out.find('\n', at) - at);
}

// A command line with the status and the complete output it must give.
struct Case {
    std::vector<std::string> words;
    VelmarStatus status;
    std::string out;
};

} // namespace

class NameWrites : public Chassis {
protected:
    // Runs the cases in order on one chassis and goes on after a mismatch. It does not look at the
    // store, so the callers check afterwards that the refused lines changed nothing.
    void expectCases(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            auto r = run(c.words);
            std::string line;
            // The joined words label a failure, as many cases share the same status and message.
            for (const auto &w : c.words) line += w + " ";
            EXPECT_EQ(r.status, c.status) << line;
            EXPECT_EQ(r.out, c.out) << line;
        }
    }
};

TEST_F(NameWrites, SetslotnameChecksBeforeWriting) {
    const std::string name24(24, 'n'), name25(25, 'n');
    // The rows also fix the order of the checks. The name "a&b" plus 25 letters is too long as
    // well, but is refused for its characters. Index 65539 is 65536 + 3 and would become slot 3 if
    // cut to 16 bits, so the range check must see the full number.
    expectCases({
        {{"setslotname"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-i", "3"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-i", "3", "my", "big", "server"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-i", "x", "a"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-h", "3"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-h", "-1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-h", "1", "-i", "2"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-h", "1", "extra"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setslotname", "-i", "0", "a"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"setslotname", "-i", "17", "a"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"setslotname", "-i", "65539", "a"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"setslotname", "-i", "1", "a&b" + name25}, VELMAR_ERR_FAILED, kInvalid},
        {{"setslotname", "-i", "1", "a\"b"}, VELMAR_ERR_FAILED, kInvalid},
        {{"setslotname", "-i", "1", name25},
         VELMAR_ERR_REFUSED_STATE,
         "The length of the value is invalid. Permitted length is less than 25.\n"},
        {{"setslotname", "-i", "1", ""}, VELMAR_ERR_FAILED, "ERROR: The slot name is empty.\n"},
        {{"setslotname", "-i", "1", "a,b"}, VELMAR_ERR_FAILED, "ERROR: The slot name is invalid.\n"},
        {{"setslotname", "-i", "1", "a=b"}, VELMAR_ERR_FAILED, "ERROR: The slot name is invalid.\n"},
    });
    // The refused names were aimed at slot 1, and the refused -h lines at the display mode, so
    // these two values would show a write that came too early.
    EXPECT_EQ(sim::factOr("server", "1", "bladeSlotName", ""), "SLOT-01");
    EXPECT_EQ(cfg("BLADESLOT_NAME_usehostname"), "0");

    // The longest permitted name: 24 characters pass where 25 were refused.
    auto r = run({"setslotname", "-i", "1", name24});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The slot name was set successfully\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerName"}).out, name24 + "\n");
}

TEST_F(NameWrites, SetslotnameWritesTheSlotNameAndTheDisplayMode) {
    // Two words are joined with one blank into a single name; three words were a syntax error in
    // the test above.
    auto r = run({"setslotname", "-i", "3", "my", "server"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The slot name was set successfully\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "3", "-o", "cfgServerName"}).out, "my server\n");
    // A name another slot already carries.
    r = run({"setslotname", "-i", "1", "my", "server"});
    EXPECT_EQ(r.status, 0x5214u);
    EXPECT_EQ(r.out, "ERROR: The specified slot name is already in use.\n");
    EXPECT_EQ(sim::factOr("server", "1", "bladeSlotName", ""), "SLOT-01");
    // An empty slot holds no server to take the name.
    r = run({"setslotname", "-i", "4", "spare"});
    // The platform's code is returned as it is, and having no message of its own it prints the
    // general one.
    EXPECT_EQ(r.status, 0x5202u);
    EXPECT_EQ(r.out, kFailed);

    // With -h the command writes the display mode and not a slot name. Values 1 and 2 are
    // accepted, 3 and -1 are not.
    r = run({"setslotname", "-h", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The slot name was set successfully\n");
    EXPECT_EQ(cfg("BLADESLOT_NAME_usehostname"), "1");
    ASSERT_TRUE(sim::setFault("cfgSetByNameWithPrivCheck", 0x2E05, 1));
    r = run({"setslotname", "-h", "2"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, kFailed);
    // Still the 1 from the successful call; the failed write of 2 left it alone.
    EXPECT_EQ(cfg("BLADESLOT_NAME_usehostname"), "1");
}

TEST_F(NameWrites, SetchassisnameChecksAndWrites) {
    const std::string name64(64, 'c'), name65(65, 'c');
    // The word "-n" is taken as a name and refused for its value, so the answer is kInvalid and
    // not kSyntax. An empty name gets the same answer.
    expectCases({
        {{"setchassisname"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setchassisname", "a", "b"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setchassisname", ""}, VELMAR_ERR_FAILED, kInvalid},
        {{"setchassisname", "-n"}, VELMAR_ERR_FAILED, kInvalid},
        {{"setchassisname", name65},
         VELMAR_ERR_REFUSED_STATE,
         "The length of the value is invalid. Permitted length is less than 65.\n"},
    });
    EXPECT_EQ(cfg("CHASSIS_name"), "CHASSIS-BLADE-01");
    // The limit itself: 64 characters are stored and shown in full, 65 were refused.
    auto r = run({"setchassisname", name64});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The chassis name was set successfully\n");
    const std::string report = run({"getsysinfo"}).out;
    EXPECT_EQ(sysinfoLine(*this, report, "Chassis Name"), "Chassis Name              = " + name64);
}

TEST_F(NameWrites, SetassettagChecksAndWrites) {
    // With -m chassis but no tag the text is the syntax message while the status is
    // VELMAR_ERR_FAILED, unlike the other syntax cases. A server as the target is refused.
    expectCases({
        {{"setassettag"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setassettag", "-m", "server-1", "tag"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setassettag", "-x", "tag"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setassettag", "-m", "chassis"}, VELMAR_ERR_FAILED, kSyntax},
        {{"setassettag", "-m", "chassis", "a'b"}, VELMAR_ERR_FAILED, kInvalid},
        {{"setassettag", "a\\b"}, VELMAR_ERR_FAILED, kInvalid},
    });
    EXPECT_EQ(cfg("CHASSIS_asset_tag"), "ASSET-0042");
    // The module name is accepted in capitals, and a tag may begin with digits.
    auto r = run({"setassettag", "-m", "CHASSIS", "123abc"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The asset tag was set successfully.\n");
    // Without -m the tag goes to the chassis as well.
    r = run({"setassettag", "TAG-7"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(sysinfoLine(*this, run({"getsysinfo"}).out, "System AssetTag"), "System AssetTag           = TAG-7");
    // The configuration manager holds at most 64 characters, so that every report shows the whole tag.
    const std::string tag64(64, 'T');
    r = run({"setassettag", tag64 + "U"});
    // The tag of 65 characters passes the local checks and is refused by the manager. The text is
    // that of a local refusal, but the status is the manager's own.
    EXPECT_EQ(r.status, static_cast<VelmarStatus>(PLAT_ERR_INVALID_VALUE));
    EXPECT_EQ(r.out, kInvalid);
    // The refused tag was not shortened and stored; the earlier one is still there.
    EXPECT_EQ(cfg("CHASSIS_asset_tag"), "TAG-7");
    EXPECT_EQ(run({"setassettag", tag64}).status, VELMAR_OK);
    EXPECT_EQ(run({"getassettag"}).out, tag64 + "\n");
    EXPECT_EQ(sysinfoLine(*this, run({"getsysinfo"}).out, "System AssetTag"), "System AssetTag           = " + tag64);
}

TEST_F(NameWrites, SetsysinfoSelectorsAndCharacterSets) {
    // The selector must be in lower case, so "ChassisName" is a syntax error. The character "<" is
    // refused in a name but accepted in a location further down, while "&" is refused in the
    // location too.
    expectCases({
        {{"setsysinfo"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setsysinfo", "-c", "chassisname"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setsysinfo", "-c", "chassisname", "a", "b"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setsysinfo", "-c", "ChassisName", "x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setsysinfo", "-x", "chassisname", "x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setsysinfo", "-c", "chassisname", "a<b"}, VELMAR_ERR_FAILED, kInvalid},
        {{"setsysinfo", "-c", "chassislocation", "a&b"}, VELMAR_ERR_FAILED, kInvalid},
    });
    EXPECT_EQ(cfg("CHASSIS_name"), "CHASSIS-BLADE-01");
    EXPECT_EQ(cfg("CHASSIS_location"), "Lab Row 3");
    auto r = run({"setsysinfo", "-c", "chassislocation", "a<b"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The chassis location was set successfully\n");
    // The value may also stand before the option.
    r = run({"setsysinfo", "chassis01", "-c", "chassisname"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The chassis name was set successfully\n");
    const std::string report = run({"getsysinfo"}).out;
    EXPECT_EQ(sysinfoLine(*this, report, "Chassis Location"), "Chassis Location          = a<b");
    EXPECT_EQ(sysinfoLine(*this, report, "Chassis Name"), "Chassis Name              = chassis01");
    // The configuration manager's refusal of the value reads as a plain syntax message.
    ASSERT_TRUE(sim::setFault("cfgMgrTable.set", 0x2E20, 1));
    r = run({"setsysinfo", "-c", "chassisname", "x"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "The syntax of the command specified is not correct.\n");
    ASSERT_TRUE(sim::setFault("cfgMgrTable.set", 0x2E05, 1));
    r = run({"setsysinfo", "-c", "chassisname", "x"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, kFailed);
    // Both failed writes left the name from the earlier successful call.
    EXPECT_EQ(cfg("CHASSIS_name"), "chassis01");
}

TEST_P(NameRights, OperatorIsRefusedAndNothingChanges) {
    // The values are read before the login changes and compared with themselves later, so the test
    // needs no fixed names for the different families.
    const std::string name = cfg("CHASSIS_name"), location = cfg("CHASSIS_location"), tag = cfg("CHASSIS_asset_tag");
    const std::string slot = sim::factOr("server", "1", "bladeSlotName", "");
    loginAs("operator");
    // These lines are valid in form, so the refusal can only come from the missing right and not
    // from an earlier syntax check.
    const std::vector<std::vector<std::string>> lines = {
        {"setslotname", "-i", "1", "x"},
        {"setslotname", "-h", "2"},
        {"setchassisname", "x"},
        {"setassettag", "x"},
        {"setsysinfo", "-c", "chassisname", "x"},
        {"setsysinfo", "-c", "chassislocation", "x"},
    };
    for (const auto &words : lines) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words[0];
        EXPECT_EQ(r.out, kPrivilege) << words[0];
    }
    EXPECT_EQ(cfg("CHASSIS_name"), name);
    EXPECT_EQ(cfg("CHASSIS_location"), location);
    EXPECT_EQ(cfg("CHASSIS_asset_tag"), tag);
    // The refused "-h 2" would have left a 2 here.
    EXPECT_EQ(cfg("BLADESLOT_NAME_usehostname"), "0");
    EXPECT_EQ(sim::factOr("server", "1", "bladeSlotName", ""), slot);
}

VTEST_ALL_FAMILIES(NameRights);

TEST_F(NameWrites, Helps) {
    // The line of 79 dashes that separates the sections of a help text.
    const std::string rule(79, '-');
    const std::string head = "\nsetchassisname -- sets the name of the chassis\n\nUsage:\n\n";
    // A help without options or examples ends after the usage line and has no separator.
    EXPECT_EQ(run({"help", "setchassisname"}).out, head + "velmar setchassisname <name>\n\n");
    EXPECT_EQ(run({"help", "setsysinfo"}).out,
              "\nsetsysinfo -- set the chassis name and chassis location\n\nUsage:\n\n"
              "velmar setsysinfo -c chassisname|chassislocation <string>\n\n" +
                  rule +
                  "\n\nValid Options:\n\n"
                  "-c : must be chassisname or chassislocation.\n"
                  "<string> : Specifies the N-byte ASCII chassis name or location.\n\n\n" +
                  rule +
                  "\n\nUsage Examples:\n\n"
                  "- Set the chassis name\n  velmar setsysinfo -c chassisname chassis01\n\n"
                  "- Set the chassis location\n  velmar setsysinfo -c chassislocation chassislocation2\n\n");
    const std::string slot = run({"help", "setslotname"}).out;
    // For the last two commands only single passages are looked for, so other wording in their
    // help can change without breaking this test.
    EXPECT_NE(slot.find("-i : <slotNum> : where slotNum = 1 to 16\n"), std::string::npos);
    EXPECT_NE(slot.find("\n\n" + rule + "\n\n-h 2 displays Kyvra DNS Name\n"), std::string::npos);
    EXPECT_NE(run({"help", "setassettag"}).out.find("             maximum of 64 non-extended ASCII characters\n"),
              std::string::npos);
}
