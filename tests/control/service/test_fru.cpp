// dumpfru and setchassisfru: FRU blocks dumped byte for byte, and the identity data written into them shows in
// the dumps and the reports.
#include <cstdio>
#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "fixture.h"
#include "store.h"
#include "velmar_handlers.h"

// Declared by hand with C linkage, which has to match the definition or the link fails. It prints
// straight to stdout and returns nothing, so the tests below can check it just by capturing that
// stream.
extern "C" void DumpBuffer(const uint8_t *data, uint32_t length);

using vtest::Chassis;
using namespace vtest::service;

namespace {

// Compared whole, trailing newline included. Some refusals print this line alone, others put a
// more specific line before or after it, so the expected texts below are built around it in the
// order the command prints them.
constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";

// Splits at newlines and drops them. A final newline adds no empty entry, while an empty line in
// the middle is kept: "a\n\nb\n" gives "a", "", "b", and empty text gives an empty vector. The
// dump tests count rows by the size of this result, so a change here shifts their expected
// numbers.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        // For a last line without a newline, end is npos and the count becomes huge; substr cuts
        // it to the rest of the text.
        out.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// The dump line of the 16 bytes at offset (after the leading empty line).
std::string dumpLine(const std::string &dump, size_t offset) { return lines(dump).at(1 + offset / 16); }

// The character columns of a dump, one line after the other.
std::string characters(const std::string &dump) {
    std::string out;
    // A row is 78 wide: 47 columns of hex (16 pairs and 15 separators), 7 blanks, 16 characters
    // from column 54, and 8 closing blanks. Lines of another width, such as error messages, are
    // skipped. Joining the pieces lets a search find a string that runs over the end of a 16-byte
    // row.
    for (const std::string &l : lines(dump))
        if (l.size() == 78) out += l.substr(54, 16);
    return out;
}

// Runs DumpBuffer on its own, without the command line or a chassis, and returns what it printed.
// The capture has to start before the call and stop after it, or the text goes to the test's own
// output.
std::string dumpOf(const std::vector<uint8_t> &bytes) {
    vtest::StdoutCapture cap;
    cap.start();
    DumpBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return cap.stop();
}

} // namespace

// Covers a full row, a short last row and the choice between a character and a dot. Short rows are
// padded in both the hex and the character columns, so the width stays 78.
TEST(DumpBuffer, LinesOfSixteenBytesWithTheirCharacters) {
    std::vector<uint8_t> bytes;
    // Twenty bytes, 0x70 to 0x83, fill one row of 16 and leave four for the second. The characters
    // run from p to z; 0x7B to 0x7F come out as five dots, so the printable braces, bar and tilde
    // are shown as dots too.
    for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<uint8_t>(0x70 + i));
    const std::string dump = dumpOf(bytes);
    EXPECT_EQ(dump, "70 71 72 73:74 75 76 77:78 79 7A 7B:7C 7D 7E 7F       pqrstuvwxyz.....        \n"
                    "80 81 82 83                                           ....                    \n");
    for (const std::string &l : lines(dump)) EXPECT_EQ(l.size(), 78u);
    // 0x1F lies just below the blank and becomes a dot, 0x20 stays a blank and 0x41 prints as A.
    EXPECT_EQ(dumpOf({0x1F, 0x20, 0x41}),
              "1F 20 41                                              . A                     \n");
}

TEST_F(Chassis, ChassisFruDumpShowsTheServiceTagAndMacAddresses) {
    const auto r = run({"dumpfru", "-m", "chassis"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const auto all = lines(r.out);
    // One blank line comes first, then 16 rows of 16 bytes: a block of 256 bytes. The ASSERT stops
    // the test here if the count is wrong, because the indexing below would otherwise run past the
    // end of the vector.
    ASSERT_EQ(all.size(), 17u);
    for (const std::string &l : all) EXPECT_EQ(l.size(), 78u);
    EXPECT_EQ(all[0], std::string(78, ' '));
    EXPECT_EQ(all[1].substr(0, 47), "01 00 00 01:00 00 00 FE:01 08 00 80:9F D5 CE 56");
    // Offset 0x80 is 128, and 1 + 128 / 16 gives entry 9 of the split dump. The seven characters
    // of the tag are followed by zero bytes, which show as dots.
    EXPECT_EQ(dumpLine(r.out, 0x80), "37 51 58 32:48 34 32 00:00 00 00 00:00 00 00 00       7QX2H42.........        ");
    // Two MAC addresses of six bytes stand back to back, ending in 30 and 31. Twelve bytes take 12
    // * 3 - 1 = 35 columns, and the colons come from the dump's grouping by four bytes, not from
    // the addresses.
    EXPECT_EQ(dumpLine(r.out, 0xA0).substr(0, 35), "00 1E C9 5A:1B 30 00 1E:C9 5A 1B 31");
    EXPECT_EQ(run({"dumpfru"}).out, "");
    EXPECT_EQ(run({"dumpfru", "-m", "chassis", "-o"}).out, kSyntax);
}

TEST_F(Chassis, FruDumpsOfModulesAndServers) {
    vtest::setCfg("RO_chassis_service_tag", "ABC1234");
    const auto sw = run({"dumpfru", "-m", "Switch-2"});
    EXPECT_EQ(sw.status, VELMAR_OK);
    // The expected tag is read from the simulated store, so the test does not depend on the
    // profile's value. The dump side has seven characters, so a missing fact, which falls back to
    // the empty string, fails the comparison.
    EXPECT_EQ(dumpLine(sw.out, 0x80).substr(54, 7), sim::factOr("iom", "2", "iomSvcTag", ""));
    const auto server = run({"dumpfru", "-m", "server-1"});
    EXPECT_EQ(server.status, VELMAR_OK);
    // 512 / 16 = 32 rows and the leading blank line make 33, twice the data of the chassis block.
    EXPECT_EQ(lines(server.out).size(), 33u); // 512 bytes
    EXPECT_EQ(dumpLine(server.out, 0x80).substr(54, 7), sim::factOr("server", "1", "bladeSvcTag", ""));
    EXPECT_EQ(run({"dumpfru", "-m", "ps-1"}).status, VELMAR_OK);
    EXPECT_EQ(run({"dumpfru", "-m", "kvm"}).status, VELMAR_OK);
    EXPECT_EQ(run({"dumpfru", "-m", "zhc-1"}).status, VELMAR_OK);

    // The name server-4 is well formed but its slot is empty, so this is a failed execution and
    // not a syntax error. Its log line carries the status without the 0x prefix that the refused
    // names get below.
    const auto absent = run({"dumpfru", "-m", "server-4"});
    EXPECT_EQ(absent.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(absent.out, "Cannot get the FRU info\n");
    EXPECT_EQ(journalTexts("syslog").back(), "velmar dumpfru failed, STATUS = 5202");

    // Names the parser refuses: a wrong number, an unknown kind or a suffix that is no number. The
    // name main-board is refused on this enclosure although the storage family accepts it in the
    // next test.
    for (const char *bad : {"main-board", "switch-9", "ps-7", "fan-1", "server-x"}) {
        const auto r = run({"dumpfru", "-m", bad});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << bad;
        EXPECT_EQ(r.out, kSyntax) << bad;
    }
    EXPECT_EQ(journalTexts("syslog").back(), "velmar dumpfru failed, STATUS = 0x6202");
}

TEST_F(Chassis, FruDumpOfTheMainBoardOffTheBladeEnclosure) {
    // Switching the family changes which names have FRU data: main-board can now be dumped, and
    // kvm, which worked on the blade enclosure, no longer gives any.
    open("storage");
    const auto r = run({"dumpfru", "-m", "main-board"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(characters(r.out).find("Main Board"), std::string::npos);
    EXPECT_EQ(run({"dumpfru", "-m", "kvm"}).out, "Cannot get the FRU info\n");
}

TEST_F(Chassis, FruDumpReadsForTheCallersSession) {
    // Although a dump changes nothing, the operator session is refused, so reading FRU data needs
    // more than that role.
    loginAs("operator");
    const auto r = run({"dumpfru", "-m", "chassis"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Chassis, ChassisServiceTagAndMacAddressesAreWrittenIntoTheControlPanelBlock) {
    setCode();
    // One surplus word after the tag is accepted and dropped, as the report below shows. The
    // option table further down refuses a line with four surplus words.
    const auto tag = run({"setchassisfru", "-m", "chassis", "-p", kCode, "-s", "NEWTAG1", "IGNORED"});
    EXPECT_EQ(tag.status, VELMAR_OK);
    EXPECT_EQ(tag.out, "The fru was set successfully\n");
    EXPECT_EQ(run({"getsvctag", "-m", "chassis"}).out, "<Module>\t<ServiceTag>\nChassis\t\tNEWTAG1\n");

    // The addresses go in with small hex digits and come back in the dump with capitals, because
    // the block holds bytes and not the typed text.
    const auto mac =
        run({"setchassisfru", "-m", "chassis", "-p", kCode, "-e", "00:11:22:33:44:55", "0a:0b:0c:0d:0e:0f"});
    EXPECT_EQ(mac.status, VELMAR_OK);
    EXPECT_EQ(mac.out, "The fru was set successfully\n");
    const std::string dump = run({"dumpfru", "-m", "chassis"}).out;
    EXPECT_EQ(dumpLine(dump, 0xA0).substr(0, 35), "00 11 22 33:44 55 0A 0B:0C 0D 0E 0F");
    // The tag from the first command is still in place after the addresses were written, so the
    // second write leaves the other fields of the block alone.
    EXPECT_EQ(dumpLine(dump, 0x80).substr(54, 7), "NEWTAG1");
    // The whole call list is compared, so the two commands together must lead to exactly one
    // restart and one refresh.
    EXPECT_EQ(runnerCalls("/etc/init.d/cfgmgrd"), std::vector<std::string>{R"(["cfgmgrd","restart","noact"])"});
    EXPECT_EQ(runnerCalls("/usr/bin/zhczhcli"), std::vector<std::string>{R"(["zhczhcli","-f"])"});
}

TEST_F(Chassis, AConfigurationRefreshWithoutTwoOkLinesFailsTheMacChange) {
    setCode();
    sim::setFact("runner", "/usr/bin/zhczhcli", "output", "Refreshing chassis data: pending\n");
    const auto r = run({"setchassisfru", "-m", "chassis", "-p", kCode, "-e", "00:11:22:33:44:55", "00:11:22:33:44:56"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Config refresh failed.\n");
    // The addresses are already in the block when the refresh fails, and they are not taken back.
    // A failed status from -e therefore does not mean that nothing was written.
    EXPECT_EQ(dumpLine(run({"dumpfru", "-m", "chassis"}).out, 0xA0).substr(0, 17), "00 11 22 33:44 55");
    EXPECT_EQ(journalTexts("syslog").back(), "velmar setchassisfru failed, VELMAR_STATUS = 0x6201, STATUS = 0x0");
    // One line ending in OK is not enough; the second line has to report OK as well.
    sim::setFact("runner", "/usr/bin/zhczhcli", "output", "Refreshing chassis data: OK\nreload failed\n");
    EXPECT_EQ(run({"setchassisfru", "-m", "chassis", "-p", kCode, "-e", "00:11:22:33:44:55", "00:11:22:33:44:56"}).out,
              "Config refresh failed.\n");
}

TEST_F(Chassis, ChassisFruOptionAndModuleRules) {
    setCode();
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // The order of the texts differs by kind of error. Module and password refusals print the
    // syntax line first and the reason after it; the -e refusals print the reason, an empty line
    // and then the syntax line. Plain malformed lines give the syntax line alone. The -t row shows
    // that a valid module with an option it does not take is reported as an invalid module.
    const std::vector<Case> cases = {
        {{"setchassisfru", "-m", "chassis", "-p", kCode, "-s", "-t", "X"}, kSyntax},
        {{"setchassisfru", "-m", "chassis", "-p", kCode, "X"}, kSyntax},
        {{"setchassisfru", "-m", "chassis", "-s", "X"}, kSyntax},
        {{"setchassisfru", "-m", "Switch-1", "-p", kCode, "-s", "X"},
         std::string(kSyntax) + "invalid module for command setchassisfru\n"},
        {{"setchassisfru", "-m", "storage-1", "-p", kCode, "-s", "X"},
         std::string(kSyntax) + "invalid module for command setchassisfru\n"},
        {{"setchassisfru", "-m", "chassis", "-p", kCode, "-t", "X"},
         std::string(kSyntax) + "invalid module for command setchassisfru\n"},
        {{"setchassisfru", "-m", "switch-9", "-p", kCode, "-s", "X"}, std::string(kSyntax) + "Not a Valid switch\n"},
        {{"setchassisfru", "-m", "chassis", "-p", "wrong", "-s", "X"}, std::string(kSyntax) + "Invalid Password\n"},
        {{"setchassisfru", "-m", "chassis", "-p", kCode, "-e", "00:11:22:33:44:55"},
         "too few arguments for option -e\n\n" + std::string(kSyntax)},
        {{"setchassisfru", "-m", "switch-2", "-p", kCode, "-e", "00:11:22:33:44:55", "00:11:22:33:44:56"},
         "-e option supported for chassis only\n\n" + std::string(kSyntax)},
        {{"setchassisfru", "-m", "chassis", "-p", kCode, "-s", "X", "Y", "Z", "W", "V"}, kSyntax},
    };
    for (const Case &c : cases) {
        const auto r = run(c.words);
        // The module name and the word count tell the rows apart when one of them fails.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words[2] << " " << c.words.size();
        EXPECT_EQ(r.out, c.out) << c.words[2] << " " << c.words.size();
    }
    EXPECT_EQ(journalTexts("syslog").back(), "velmar setchassisfru failed, VELMAR_STATUS = 0x6202, STATUS = 0x0");
    // Five groups instead of six pass the option rules and are refused only at the write, so the
    // status is a failure and not a syntax error. The same holds for the tag with blanks, whose
    // message also carries a code.
    const auto badMac =
        run({"setchassisfru", "-m", "chassis", "-p", kCode, "-e", "00:11:22:33:44", "00:11:22:33:44:56"});
    EXPECT_EQ(badMac.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(badMac.out, "FRU write failed\n");
    const auto badTag = run({"setchassisfru", "-m", "chassis", "-p", kCode, "-s", "TAG WITH BLANKS"});
    EXPECT_EQ(badTag.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(badTag.out, "FRU write failed: 2e20\n");
    // The chassis still has the tag of the profile, so none of the refused lines above wrote
    // anything.
    EXPECT_EQ(run({"getsvctag", "-m", "chassis"}).out, "<Module>\t<ServiceTag>\nChassis\t\t7QX2H42\n");
}

TEST_F(Chassis, SwitchServiceTagsShowInTheReports) {
    setCode();
    EXPECT_EQ(run({"setchassisfru", "-m", "switch-2", "-p", kCode, "-s", "SWTAG22"}).status, VELMAR_OK);
    EXPECT_EQ(run({"getsvctag", "-m", "switch-2"}).out, "<Module>\t<ServiceTag>\nSwitch-2        SWTAG22\n");
    // Switch-5 is within the accepted range of 1 to 6 but is not fitted, so the line parses and
    // the write fails. The log keeps both the command's own status, 0x6201, and the cause, 0x5406.
    const auto absent = run({"setchassisfru", "-m", "switch-5", "-p", kCode, "-s", "SWTAG55"});
    EXPECT_EQ(absent.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(absent.out, "FRU write failed.\n");
    EXPECT_EQ(journalTexts("syslog").back(), "velmar setchassisfru failed, VELMAR_STATUS = 0x6201, STATUS = 0x5406");
}

TEST_F(Chassis, StorageSledTagsAndModeAreWritten) {
    open("sled");
    setCode();
    sim::setFact("slot", "4", "status", "0"); // the profile's storage sled taken out
    const auto empty = run({"setchassisfru", "-m", "storage-4", "-p", kCode, "-s", "SLED004"});
    // An empty sled slot counts as a syntax error, unlike an absent switch, which gives a failed
    // status.
    EXPECT_EQ(empty.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(empty.out, "ERROR: storage-4 module(s) not present in the chassis.\n");
    sim::setFact("slot", "4", "status", "8");
    // Seeded with another tag, so the check below proves that the command replaced it.
    sim::setFact("storagesled", "4", "serviceTag", "OLD0004");
    // The capital S shows that the module name is matched without regard to case.
    EXPECT_EQ(run({"setchassisfru", "-m", "Storage-4", "-p", kCode, "-s", "SLED004"}).status, VELMAR_OK);
    EXPECT_EQ(run({"setchassisfru", "-m", "storage-4", "-p", kCode, "-t", "RACK7-ASSET"}).status, VELMAR_OK);
    EXPECT_EQ(run({"setchassisfru", "-m", "storage-4", "-p", kCode, "-b", "2"}).status, VELMAR_OK);
    EXPECT_EQ(sim::factOr("storagesled", "4", "serviceTag", ""), "SLED004");
    EXPECT_EQ(sim::factOr("storagesled", "4", "assetTag", ""), "RACK7-ASSET");
    EXPECT_EQ(sim::factOr("storagesled", "4", "mode", ""), "2");
    const std::string dump = run({"dumpfru", "-m", "storage-4"}).out;
    EXPECT_EQ(dumpLine(dump, 0x80).substr(54, 7), "SLED004");
    // The asset tag has its own place at 0xC0, and its 11 characters fit into a single row.
    EXPECT_EQ(dumpLine(dump, 0xC0).substr(54, 11), "RACK7-ASSET");
    // The value 3 is outside the modes, and 01 shows that a leading zero is refused as well.
    for (const char *mode : {"3", "01"}) {
        const auto r = run({"setchassisfru", "-m", "storage-4", "-p", kCode, "-b", mode});
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << mode;
        EXPECT_EQ(r.out, "Invalid storage operation mode\n") << mode;
    }
}

namespace {

// A help function's text, as the local shell shows it.
std::string helpText(VelmarStatus (*help)()) {
    vtest::StdoutCapture cap;
    cap.start();
    // EXPECT and not ASSERT, because a fatal gtest assertion can be used only in a function
    // returning void.
    EXPECT_EQ(help(), VELMAR_OK);
    return cap.stop();
}

constexpr const char kRule[] = "-------------------------------------------------------------------------------";

} // namespace

TEST_F(Chassis, FruHelpTexts) {
    // The part of the dumpfru help that is the same for both families. The switch range after it
    // depends on the chassis: 1 to 6 on the blade enclosure, 1 on the storage family.
    const std::string dumpHead = std::string("\ndumpfru -- dump the fru\n\nUsage:\n\n"
                                             "velmar dumpfru [-m <module>] [-o <outfile>]\n\n") +
                                 kRule +
                                 "\n\nValid Options:\n\n"
                                 "-m : <module> : must be one of the following values:\n"
                                 "     chassis\n";
    EXPECT_EQ(helpText(VelmarDumpfruHelp), dumpHead + "     switch-<n> : where n = 1 to 6\n"
                                                      "-o : <outfile> : file to store fru contents.\n\n");
    EXPECT_EQ(helpText(VelmarSetchassisfruHelp),
              std::string("\nsetchassisfru -- set fru info for devices\n\nUsage:\n\n"
                          "velmar setchassisfru -m <module> -p <password> -s <servicetag>\n"
                          "velmar setchassisfru -m <module> -p <password> -b <opmode>\n"
                          "velmar setchassisfru -m <module> -p <password> -t <assettag>\n"
                          "velmar setchassisfru -m <module> -p <password> -e <mac0> <mac1>\n\n\n") +
                  kRule +
                  "\n\nValid Options:\n\n"
                  "-m : <module> : must be one of the following values:\n"
                  "     chassis\n"
                  "     switch-n : where n = 1 to 6, NOT available with -e\n"
                  "-s : ???\n"
                  "-e : ???\n\n");
    // The family is changed between two calls in the same test, so the help has to look up the
    // range when it is called.
    open("storage");
    EXPECT_EQ(helpText(VelmarDumpfruHelp), dumpHead + "     switch-<n> : where n = 1\n"
                                                      "-o : <outfile> : file to store fru contents.\n\n");
}
