// Module-name validators per family, server status and the module-name help lines.
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_modnames.h"

using vtest::Chassis;
using vtest::StdoutCapture;

namespace {

// One row of the table: the chassis family to open, the validator to call, the name to pass and
// whether it is accepted. The function pointer lets a single test body serve all the validators.
struct NameCase {
    const char *family;
    VelmarStatus (*validator)(const char *);
    const char *name;
    bool valid;
};

class Names : public Chassis, public ::testing::WithParamInterface<NameCase> {
protected:
    // Replaces the base `SetUp`, so the chassis that is opened comes from the row and the same
    // name can be judged differently per family.
    void SetUp() override { open(GetParam().family); }
};

} // namespace

// A rejected name must give exactly `VELMAR_ERR_SYNTAX`; another error code fails the test. The
// family and name are printed because the status alone would not identify the row.
TEST_P(Names, Validate) {
    const NameCase &c = GetParam();
    EXPECT_EQ(c.validator(c.name), c.valid ? VELMAR_OK : VELMAR_ERR_SYNTAX) << c.family << " " << c.name;
}

// Rows sit on both sides of each limit, such as switch-6 and switch-7. They also fix the spelling
// rules: letter case is ignored, a leading zero is refused, and a server may be a bare number,
// carry a sub-slot letter from a to d, or use the sled- prefix.
INSTANTIATE_TEST_SUITE_P(
    Families, Names,
    ::testing::Values(
        // blade enclosure: 6 I/O modules, 6 power supplies, 9 blowers named fan-<n>, 2 controllers, fabrics A-C
        NameCase{"blade", VelmarGetValidSwitch, "SWITCH-1", true},
        NameCase{"blade", VelmarGetValidSwitch, "switch-6", true},
        NameCase{"blade", VelmarGetValidSwitch, "switch-7", false},
        NameCase{"blade", VelmarGetValidSwitch, "switch-01", false},
        NameCase{"blade", VelmarGetValidIomInf, "iominf-3", true}, NameCase{"blade", VelmarGetValidPS, "ps-6", true},
        NameCase{"blade", VelmarGetValidPS, "ps-0", false}, NameCase{"blade", VelmarGetValidFan, "fan-9", true},
        NameCase{"blade", VelmarGetValidFan, "fan-10", false}, NameCase{"blade", VelmarGetValidFan, "blower-1", false},
        NameCase{"blade", VelmarGetValidZHC, "zhc-2", true}, NameCase{"blade", VelmarGetValidZHC, "zhc", false},
        NameCase{"blade", VelmarGetValidFabric, "b", true}, NameCase{"blade", VelmarGetValidFabric, "C", true},
        NameCase{"blade", VelmarGetValidFabric, "D", false}, NameCase{"blade", VelmarGetValidFabric, "KYVRA", true},
        NameCase{"blade", VelmarGetValidServer, "server-16", true}, NameCase{"blade", VelmarGetValidServer, "16", true},
        NameCase{"blade", VelmarGetValidServer, "server-1a", true},
        NameCase{"blade", VelmarGetValidServer, "server-17", false},
        NameCase{"blade", VelmarGetValidServer, "server-0", false},
        NameCase{"blade", VelmarGetValidServer, "server-1e", false},
        NameCase{"blade", VelmarGetValidServer, "sled-2", true},
        NameCase{"blade", VelmarGetValidServer, "serverx-1", false},
        // shared-storage chassis: Fan-1..4 then Blower-1..2
        NameCase{"storage", VelmarGetValidFan, "fan-4", true}, NameCase{"storage", VelmarGetValidFan, "Blower-2", true},
        NameCase{"storage", VelmarGetValidFan, "blower-3", false},
        NameCase{"storage", VelmarGetValidFan, "fan-5", false}, NameCase{"storage", VelmarGetValidFabric, "b", false},
        NameCase{"storage", VelmarGetValidFabric, "a", true},
        // sled chassis: a single controller
        NameCase{"sled", VelmarGetValidZHC, "zhc", true}, NameCase{"sled", VelmarGetValidZHC, "zhc-1", false},
        NameCase{"sled", VelmarGetValidFabric, "a", true}, NameCase{"sled", VelmarGetValidFabric, "Kyvra", true},
        NameCase{"sled", VelmarGetValidFabric, "B", false}, NameCase{"sled", VelmarGetValidSwitch, "switch-2", true},
        NameCase{"sled", VelmarGetValidSwitch, "switch-3", false},
        NameCase{"sled", VelmarGetValidServer, "sled-2b", true}));

// These functions hand back the number parsed from the name as well as a status; a prefix with no
// number after it is a syntax error.
TEST_F(Chassis, StorageNamesAndSwitchIndex) {
    BladeLoc loc;
    EXPECT_EQ(VelmarGetStorage("storage-3", &loc), VELMAR_OK);
    EXPECT_EQ(loc.slot, 3);
    EXPECT_EQ(VelmarGetStorage("storage-", &loc), VELMAR_ERR_SYNTAX);
    int index = 0;
    EXPECT_EQ(VelmarGetValidSwitchIndex("Switch-4", &index), VELMAR_OK);
    EXPECT_EQ(index, 4);
    // Starting at -1 shows that the call really stored the 0. An empty but valid position such as
    // switch-5 is a successful query, so the return value is 0 and the answer is only in
    // `present`.
    int present = -1;
    EXPECT_EQ(VelmarIsSwitchPresent("switch-5", &present), 0u);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(VelmarIsSwitchPresent("switch-2", &present), 0u);
    EXPECT_EQ(present, 1);
}

// The return value gives the class and `msg` the text to show, which is empty for a server that is
// present.
TEST_F(Chassis, ServerStatusClasses) {
    char msg[128];
    BladeLoc loc{};
    EXPECT_EQ(VelmarGetServerStatus("server-1", &loc, msg, sizeof msg), VELMAR_SERVER_STATUS_PRESENT);
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(VelmarGetServerStatus("server-4", &loc, msg, sizeof msg), VELMAR_SERVER_STATUS_NOT_PRESENT);
    EXPECT_STREQ(msg, "Server 4 is not present.");
    // Slot 11 is the lower half of slot 3, since 11 - 8 = 3.
    EXPECT_EQ(VelmarGetServerStatus("server-11", &loc, msg, sizeof msg), VELMAR_SERVER_STATUS_EXTENSION);
    EXPECT_STREQ(msg, "Server in slot 11 is an extension of the server in slot 3.");
    EXPECT_EQ(VelmarGetServerStatus("server-x", &loc, msg, sizeof msg), VELMAR_SERVER_STATUS_BAD_NAME);
    EXPECT_STREQ(msg, "The syntax of the command specified is not correct.");
    // Eight bytes hold seven characters and the terminator, so the message is cut to "Server " and
    // stays a valid string.
    char tiny[8];
    EXPECT_EQ(VelmarGetServerStatus("server-4", &loc, tiny, sizeof tiny), VELMAR_SERVER_STATUS_NOT_PRESENT);
    EXPECT_STREQ(tiny, "Server ");
    // The injected fault makes the presence query fail. The message is then the same syntax text
    // as for a bad name, so callers must tell the two apart by the returned class.
    ASSERT_TRUE(sim::setFault("bm_is_blade_present", 0x5001, 1));
    EXPECT_EQ(VelmarGetServerStatus("server-1", &loc, msg, sizeof msg), VELMAR_SERVER_STATUS_UNDETERMINED);
    EXPECT_STREQ(msg, "The syntax of the command specified is not correct.");
    EXPECT_EQ(VelmarIsBladePresent(1), 1);
    EXPECT_EQ(VelmarIsBladePresent(4), 0);
}

// A slot record that says "extension" but names its own slot as the master names no other server: every
// command that reports extension slots calls the slot absent instead of an extension of itself.
TEST_F(Chassis, AnExtensionRecordThatNamesItsOwnSlotIsNoExtension) {
    // Status 3 marks the slot as an extension. With `masterSlot` equal to the slot itself and no
    // server present, the record contradicts itself, and the commands below must all settle on
    // "not present".
    ASSERT_TRUE(sim::setFact("slot", "9", "status", "3"));
    ASSERT_TRUE(sim::setFact("slot", "9", "masterSlot", "9"));
    ASSERT_TRUE(sim::setFact("server", "9", "present", "0"));
    const std::string absent = "Server 9 is not present.";
    // `words` is the command line. `out` is the whole output in the first loop, but a single line
    // of a longer report in the second.
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // Two wordings occur: getled and getactiveerrors repeat the module name as it was typed, while
    // the others print the slot number.
    for (const Case &c : std::vector<Case>{
             {{"deploy", "-m", "server-9", "-d"}, "ERROR: " + absent + "\n"},
             {{"setniccfg", "-m", "server-9", "-d"}, "ERROR: " + absent + "\n"},
             {{"serveraction", "-m", "server-9", "powerup"}, "ERROR: " + absent + "\n"},
             {{"serveraction", "-m", "server-9", "powerstatus"}, "ERROR: " + absent + "\n"},
             {{"getniccfg", "-m", "server-9"}, "ERROR: " + absent + "\n"},
             {{"getled", "-m", "server-9"}, "ERROR: server-9 is not present.\n"},
             {{"getactiveerrors", "-m", "server-9"}, "ERROR: server-9 is not present.\n"},
             {{"clrsel", "-m", "server-9"}, "ERROR: " + absent + "\n"},
             {{"setled", "-m", "server-9", "-l", "1"}, "ERROR: " + absent + "\n"},
         }) {
        const auto r = run(c.words);
        EXPECT_EQ(r.out, c.out) << c.words[0];
        // Only failure is required here, as the exact status is left to each command.
        EXPECT_NE(r.status, VELMAR_OK) << c.words[0];
    }
    // Every report that shows a slot's extension state shows the slot as holding no server.
    for (const Case &c : std::vector<Case>{
             {{"getmodinfo", "-m", "server-9"},
              "Server-9        Not Present     N/A             N/A             N/A "
              "            "},
             {{"getmacaddress", "-m", "server-9"},
              "Server-9    Not Present   Not Installed             Not Installed "
              "            Not Installed             "},
             {{"getqorfaddr"}, "9 \t\tEnabled \t\tNot Present"},
             {{"getpbinfo"}, "9       SLOT-09         N/A             N/A             3           N/A             "},
             {{"getfanreqinfo"},
              "9         SLOT-09         N/A                N/A            Not Present  N/A       "
              "       "},
             {{"getdcinfo"},
              "server-9   Not Present   None                N/A           None                N/A   "
              "        "},
         }) {
        const auto r = run(c.words);
        // The line breaks added on both sides make the row match only as a complete line, even
        // when it is the first or last of the report. The trailing blanks in the expected rows
        // therefore count.
        EXPECT_NE(("\n" + r.out).find("\n" + c.out + "\n"), std::string::npos) << c.words[0] << "\n" << r.out;
    }
    char msg[128];
    BladeLoc loc{};
    EXPECT_EQ(VelmarGetServerStatus("server-9", &loc, msg, sizeof msg), VELMAR_SERVER_STATUS_NOT_PRESENT);
    EXPECT_STREQ(msg, absent.c_str());
    // The slot index of getconfig and config takes such a record of the extension status with sub-slots as a slot
    // without a server, as the other slots without one.
    ASSERT_TRUE(sim::setFact("slot", "9", "status", "5"));
    // The section must begin straight with its index line, so an error printed before it would
    // fail the check.
    const std::string section = run({"getconfig", "-g", "cfgServerInfo", "-i", "9"}).out;
    EXPECT_EQ(section.rfind("# cfgServerInfoIndex=9\n", 0), 0u) << section;
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"config", "-g", "cfgServerInfo", "-i", "9", "-o", "cfgServerName", "abc"},
             {"setqorfaddr", "-i", "9", "1"},
             {"setled", "-m", "server-9", "-l", "1"}}) {
        const auto r = run(words);
        // Only the word "extension" is ruled out, because these commands may otherwise differ in
        // what they answer for an empty slot.
        EXPECT_EQ(r.out.find("extension"), std::string::npos) << words[0] << ": " << r.out;
    }
    // The status goes back to plain extension first, so that the missing master is the only thing
    // that differs from the first part of the test.
    ASSERT_TRUE(sim::setFact("slot", "9", "status", "3"));
    // A record without a master still names the server of the chassis geometry (slot 9 is the lower half of 1).
    ASSERT_TRUE(sim::setFact("slot", "9", "masterSlot", "0"));
    // With master 0 the number is worked out from the slot: 9 - 8 = 1.
    EXPECT_EQ(run({"deploy", "-m", "server-9", "-d"}).out,
              "ERROR: Server in slot 9 is an extension of the server in slot 1.\n");
    EXPECT_NE(run({"getmodinfo", "-m", "server-9"}).out.find("\nServer-9        Extension(1)    "), std::string::npos);
}

// Three calls give two lines. 0x5202 prints the absent text and 0x5216 the extension text, while
// 0x1234 is not one of the handled codes and prints nothing.
TEST_F(Chassis, BasicServerErrors) {
    StdoutCapture cap;
    cap.start();
    // Only the slot is filled in. The master named in the second message is not passed by the
    // caller but found from the slot, 11 - 8 = 3.
    BladeLoc four{4, 0}, eleven{11, 0};
    VelmarDisplayBasicServerErrors(0x5202, &four);
    VelmarDisplayBasicServerErrors(0x5216, &eleven);
    VelmarDisplayBasicServerErrors(0x1234, &four);
    EXPECT_EQ(cap.stop(), "ERROR: Server 4 is not present.\n"
                          "ERROR: Server in slot 11 is an extension of the server in slot 3.\n");
}

TEST_F(Chassis, VerifyMultipleServers) {
    BladeLocCollection coll;
    // Runs the check on a list of names and returns its status with the text it printed. `coll` is
    // captured by reference, so the collection can be inspected after the call.
    auto verify = [&](std::vector<std::string> names) {
        std::vector<char *> argv;
        // The loop must take each name by reference, because the pointers lead into the strings of
        // `names` and have to stay valid during the call below.
        for (auto &n : names) argv.push_back(n.data());
        StdoutCapture cap;
        cap.start();
        VelmarStatus s = VelmarVerifyMultipleServers(static_cast<int>(argv.size()), argv.data(), &coll);
        return std::make_pair(s, cap.stop());
    };
    auto ok = verify({"1", "server-1", "server-4"});
    EXPECT_EQ(ok.first, VELMAR_OK); // "1" and "server-1" are different texts; server-4 is absent
    // An absent server is left out of the count without failing the call; it becomes an error only
    // when no name in the list is present, as with server-4 and server-6 below.
    EXPECT_EQ(coll.count, 2u);
    // Duplicates are found without regard to letter case, and one is enough to refuse the whole
    // list.
    auto dup = verify({"server-1", "SERVER-1"});
    EXPECT_EQ(dup.first, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(dup.second, "ERROR: The syntax of the command specified is not correct.\n");
    auto none = verify({"server-4", "server-6"});
    EXPECT_EQ(none.first, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(none.second, "ERROR: Specified module(s) not present in the chassis.\n");
    // An empty list is a syntax error, and with a count of 0 the null array is acceptable.
    EXPECT_EQ(VelmarVerifyMultipleServers(0, nullptr, &coll), VELMAR_ERR_SYNTAX);
}

// Bit 0 stands for number 1, and neighbouring set bits are joined into a range. For example 0x1B
// is binary 11011, so bits 0, 1, 3 and 4 are set and the text is "1 to 2,4 to 5". Even two
// neighbours are written as a range, and an empty mask gives an empty string.
TEST(Numbering, RunsOfBits) {
    char out[64];
    struct Case {
        uint32_t mask;
        const char *text;
    } cases[] = {{0xFF, "1 to 8"}, {0x3, "1 to 2"}, {0x5, "1,3"}, {0x1B, "1 to 2,4 to 5"},
                 {0x2, "2"},       {0x6, "2 to 3"}, {0, ""}};
    for (const Case &c : cases) {
        // The function is given no buffer length, so `out` must be large enough for the longest
        // text a mask can produce.
        GetVelmarNumberingString(c.mask, out);
        EXPECT_STREQ(out, c.text) << c.mask;
    }
    // The reverse direction: a count of 6 sets the low six bits, which is 0x3F.
    EXPECT_EQ(GetVelmarRangeMask(6), 0x3Fu);
}

// Each mask bit asks for a kind of module, and the numbers in the lines come from the open
// chassis, so they have to agree with what the name validators accept.
TEST_F(Chassis, ModuleHelpLinesFollowTheChassis) {
    StdoutCapture cap;
    cap.start();
    VelmarDisplayModuleHelp(0x84);
    EXPECT_EQ(cap.stop(), "     switch-<n> : where n = 1 to 6\n     kvm\n");
    cap.start();
    // Setting all sixteen bits does not print every possible line: storage and main-board, which
    // the sled chassis shows, are missing here. The blank line at the end appears with the cable
    // lines and not after the short list above.
    VelmarDisplayModuleHelp(0xFFFF);
    EXPECT_EQ(cap.stop(), "     server-<n> : where n = 1 to 16\n"
                          "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"
                          "     switch-<n> : where n = 1 to 6\n"
                          "     zhc-<n>    : where n = 1, 2\n"
                          "     fan-<n>    : where n = 1 to 9\n"
                          "     ps-<n>     : where n = 1 to 6\n"
                          "     chassis\n     kvm\n"
                          "     sarx-<n>   : where n = 1, 2\n"
                          "     hdd-<n>    : where n = 0 to 24\n"
                          "     lcd\n"
                          "     io-cable\n     fpc-cable\n\n");
}

TEST_F(Chassis, ModuleHelpOnTheSledChassis) {
    // The fixture has already opened its default chassis, so that one is taken down before the
    // sled chassis replaces it. The framework calls `TearDown` again after the test, which then
    // closes the sled chassis.
    TearDown();
    open("sled");
    StdoutCapture cap;
    cap.start();
    // Only some kinds are requested. The single controller is listed as plain zhc with no number,
    // in line with the validator, which refuses zhc-1 on this family.
    VelmarDisplayModuleHelp(0x0002 | 0x0008 | 0x0010 | 0x0200 | 0x2000 | 0x4000);
    EXPECT_EQ(cap.stop(), "     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                          "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"
                          "     storage-<n> : where n = 1 to 4\n"
                          "     zhc\n"
                          "     fan-<n>    : where n = 1 to 6\n"
                          "     main-board\n"
                          "     cable-io\n     cable-cp\n\n");
}
