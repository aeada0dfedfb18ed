// getversion: the views and filters on each family's chassis, the option checks, named modules (servers,
// controllers, switches, package components), the controller column, and the versions after a completed
// firmware update.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "maint/fwupdate_fixture.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::EachFamily;
using vtest::Fw;
using vtest::FwStorage;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// The letters in the last field name the families a case runs for. The sarx filter is listed for
// "s" alone and switch-1 under -b for "b" alone, because elsewhere these words are a syntax error,
// as the tests below check.
const vtest::GoldenCase kCases[] = {
    {"getversion", {"getversion"}, "bso"},
    {"getversion_v", {"getversion", "-v"}, "bso"},
    {"getversion_b", {"getversion", "-b"}, "bso"},
    {"getversion_c", {"getversion", "-c"}, "bso"},
    {"getversion_b_switch1", {"getversion", "-b", "-m", "switch-1"}, "b"},
    {"getversion_m_server1", {"getversion", "-m", "server-1"}, "bso"},
    {"getversion_m_sarx", {"getversion", "-m", "sarx"}, "s"},
    {"getversion_m_expander", {"getversion", "-m", "expander"}, "s"},
    {"getversion_m_hdd", {"getversion", "-m", "hdd"}, "s"},
    {"getversion_m_mainboard", {"getversion", "-m", "main-board"}, "so"},
    {"getversion_l", {"getversion", "-l"}, "bso"},
    {"getversion_l_m_server1_bios_nic", {"getversion", "-l", "-m", "server-1", "-f", "bios", "-f", "nic"}, "bso"},
    {"help_getversion", {"help", "getversion"}, "bso"},
};

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

std::string times(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

// The empty subclass gives the TEST_P tests a suite name of their own, which the last line of the
// file uses to instantiate them for the families.
class GetVersion : public EachFamily {};

TEST_P(GetVersion, ViewsAndFiltersMatchTheirGoldenText) {
    vtest::expectGoldenCases(family_, kCases, [this](const std::vector<std::string> &w) { return run(w); });
}

TEST_P(GetVersion, OptionChecksPrintOneSyntaxMessageEachAndNothingElse) {
    // Each failed check prints its own message, so the counts add up: -b with -c is one, -f
    // without -l is another, which makes two for -b -c -f bios. The expected count of a case is
    // the same on every family.
    const struct {
        std::vector<std::string> words;
        int messages;
    } cases[] = {
        {{"-b", "-c"}, 1},
        {{"-b", "-l"}, 1},
        {{"-f", "bios"}, 1},
        {{"-b", "-m", "zhc-1"}, 1},
        {{"-l", "-m", "hdd"}, 1},
        {{"-c", "-m", "main-board"}, 1},
        {{"-b", "-c", "-m", "zhc"}, 2},
        {{"-b", "-c", "-f", "bios"}, 2},
        {{"-x"}, 1},
        {{"-m", "chassis"}, 1},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = {"getversion"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(words.back());
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, times(kSyntax, c.messages));
    }
    // Off the blade enclosure the BIOS and CPLD versions of switches do not exist.
    auto b = run({"getversion", "-b", "-m", "switch-1"});
    if (family_ == "blade") {
        EXPECT_EQ(b.status, VELMAR_OK);
    } else {
        EXPECT_EQ(b.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(b.out, kSyntax);
    }
    // Package components are no modules of the blade enclosure.
    if (family_ == "blade") {
        for (const char *m : {"sarx", "main-board", "hdd", "expander"})
            EXPECT_EQ(run({"getversion", "-m", m}).out, kSyntax) << m;
    }
}

TEST_F(Chassis, NamedServersThatCannotBeShown) {
    // The header is printed before a server is found to be absent or an extension, so those errors
    // come after it. A number such as 99 is refused earlier and leaves no header.
    const std::string header = "<Server>    <Kyvra Version>        <Blade Type>           <Gen>   <Updatable> \n";
    auto absent = run({"getversion", "-m", "server-4"});
    EXPECT_EQ(absent.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(absent.out, header + "ERROR: Server 4 is not present.\n");
    // Slot 11 is the lower half of the double-height server in slot 3.
    auto extension = run({"getversion", "-m", "server-11"});
    EXPECT_EQ(extension.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(extension.out, header + "ERROR: Server in slot 11 is an extension of the server in slot 3.\n");
    // An extension slot whose record names no master: the enclosure's geometry (slot minus half the slots).
    vtest::fact("slot", "9", "status", "3");
    // Master 0 means that none is recorded: the expected slot is then 9 - 8 = 1, the same distance
    // as between slots 11 and 3.
    vtest::fact("slot", "9", "masterSlot", "0");
    vtest::fact("server", "9", "present", "0");
    EXPECT_EQ(run({"getversion", "-m", "server-9"}).out,
              header + "ERROR: Server in slot 9 is an extension of the server in slot 1.\n");
    auto bad = run({"getversion", "-m", "server-99"});
    EXPECT_EQ(bad.status, VELMAR_ERR_SYNTAX);
    // A server number out of range is named in the message; zhc-3 and switch-7 get the general
    // syntax message instead.
    EXPECT_EQ(bad.out, "ERROR: Invalid module specified: server-99.\n");
    vtest::fact("server", "3", "kyvraNotReady", "1");
    EXPECT_EQ(run({"getversion", "-m", "server-3"}).out, header + "server-3    Kyvra not ready\n");
    // In the listing of every server an absent one has a line, not an error.
    vtest::fact("server", "5", "kyvraGeneration", "33");
    // The <Gen> text is derived from these codes: 33 gives "Kyvra8", 49 gives "Kyvra9" and 20
    // plain "Kyvra", so the digit shown cannot be read off the code.
    vtest::fact("server", "1", "kyvraGeneration", "20");
    vtest::fact("server", "2", "kyvraGeneration", "49");
    const std::string all = run({"getversion"}).out;
    EXPECT_NE(all.find("server-1    2.30.30.30             ZX-630                 Kyvra        N\n"),
              std::string::npos);
    EXPECT_NE(all.find("server-2    2.30.30.30             ZX-610                 Kyvra9       N\n"),
              std::string::npos);
    EXPECT_NE(all.find("server-5    2.30.30.30             ZX-620                 Kyvra8       N\n"),
              std::string::npos);
}

TEST_F(Chassis, ControllersAndSwitchesByName) {
    const std::string zhcHeader = "<ZHC>       <ZHC Version>                                         <Updatable> \n";
    const std::string zhc1 = "zhc-1       4.20.A00.201411141012                                      Y\n";
    vtest::fact("zhcunit", "2", "present", "0");
    // An absent controller costs a row in a list of two, but is an error when it is the single one
    // named, and then no header is printed.
    auto two = run({"getversion", "-m", "zhc-1", "-m", "zhc-2"});
    EXPECT_EQ(two.status, VELMAR_OK);
    EXPECT_EQ(two.out, zhcHeader + zhc1 + "zhc-2       Not present\n");
    auto one = run({"getversion", "-m", "zhc-2"});
    EXPECT_EQ(one.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(one.out, "ERROR: 'zhc-2' is not present.\n");
    EXPECT_EQ(run({"getversion", "-m", "zhc-3"}).out, kSyntax);

    const std::string switchHeader = "<Switch>   <Model Name>                       <HW Version>     <FW Version>   \n";
    auto switches = run({"getversion", "-m", "switch-1", "-m", "switch-2"});
    EXPECT_EQ(switches.status, VELMAR_OK);
    // The header is repeated for each switch named, unlike the two controllers above, which share
    // one.
    EXPECT_EQ(switches.out,
              switchHeader + "switch-1    QGM-A1 Switch                      X01              9.10.0.2       \n" +
                  switchHeader + "switch-2    Pass-Through A2                    A00              N/A            \n");
    auto absent = run({"getversion", "-m", "switch-5"});
    // An absent switch is reported in a row and the command succeeds, where an absent server or a
    // lone absent controller ends in VELMAR_ERR_NOT_SUPPORTED.
    EXPECT_EQ(absent.status, VELMAR_OK);
    EXPECT_EQ(absent.out, switchHeader + "Switch-5    is not present.\n");
    auto refused = run({"getversion", "-m", "switch-7", "-m", "switch-1"});
    EXPECT_EQ(refused.status, VELMAR_OK); // a later accepted value clears the refusal
    EXPECT_EQ(refused.out.substr(0, kSyntax.size()), kSyntax);
    EXPECT_EQ(run({"getversion", "-m", "switch-7"}).status, VELMAR_ERR_SYNTAX);
}

TEST_F(Chassis, TheControllerColumnMakesRoomForLongVersions) {
    // 30 characters: 3 blanks, then 18 - (30 - 20) = 8 filler blanks.
    vtest::fact("zhcunit", "1", "fwVersion", "4.20.A00.201411141012123456789");
    // The blanks after the version sum to 3 + 8 + 2 + 6 + 10 = 29. A version of 21 characters gets
    // 18 - (21 - 20) = 17 filler blanks, hence 38, and the Y stays in the same column.
    const std::string row30 = "zhc-1       4.20.A00.201411141012123456789   " + std::string(8, ' ') + "  " +
                              std::string(6, ' ') + "          Y\n";
    EXPECT_NE(run({"getversion", "-m", "zhc-1"}).out.find(row30), std::string::npos);
    // 40 characters leave no room: the column is gone for the rest of the command.
    vtest::fact("zhcunit", "1", "fwVersion", "4.20.A00.2014111410121234567890123456789");
    // For 40 characters the filler would be 18 - (40 - 20) = -2, so a tighter layout takes over: 5
    // blanks, then 16, then the Y. The order of the names matters: zhc-2 has 21 characters that
    // would fit, but it comes after zhc-1 and must use the layout set there.
    auto r = run({"getversion", "-m", "zhc-1", "-m", "zhc-2"});
    EXPECT_NE(r.out.find("zhc-1       4.20.A00.2014111410121234567890123456789     " + std::string(16, ' ') + "Y\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("zhc-2       4.20.A00.201411141012     " + std::string(16, ' ') + "Y\n"), std::string::npos)
        << r.out;
    // A version whose ninth character is not a dot is not shown.
    vtest::fact("zhcunit", "2", "fwVersion", "10.20.A00.201411141012");
    // In "10.20.A00." the ninth character is 0 and the dot comes tenth, while "4.20.A00." has it
    // ninth. The message is that of an absent controller, but here the header has already been
    // printed.
    EXPECT_EQ(run({"getversion", "-m", "zhc-2"}).out,
              "<ZHC>       <ZHC Version>                                         <Updatable> \n"
              "ERROR: 'zhc-2' is not present.\n");
}

TEST_F(Chassis, TheControlPanelVersionFollowsItsTitleLineByLine) {
    // The title is a line of its own; each line of the platform's file follows, read 99 characters at a time.
    const std::string longLine(120, 'x');
    {
        // The inner block closes the stream, which flushes the file before the command reads it.
        std::ofstream out(sim::hostPath("/tmp/cpversion.txt"), std::ios::trunc);
        // The carriage return must not reach the output: the expected text has a plain newline
        // after 2.10.
        out << "2.10\r\nbuild 7\n" << longLine << "\n";
    }
    // The 120 characters come out as two lines, of 99 and 21, since each piece read ends in a
    // newline of its own.
    const std::string tail =
        "\n<Control Panel> \n2.10\nbuild 7\n" + longLine.substr(0, 99) + "\n" + longLine.substr(99) + "\n";
    auto r = run({"getversion", "-v"});
    EXPECT_EQ(r.status, VELMAR_OK);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // Without the file only the title stands there.
    std::remove(sim::hostPath("/tmp/cpversion.txt").c_str());
    r = run({"getversion", "-v"});
    // 19 is the length of the expected tail: 2 newlines, 15 characters of title, a blank and a
    // newline.
    EXPECT_EQ(r.out.substr(r.out.size() - 19), "\n\n<Control Panel> \n");
}

TEST_F(StorageChassis, PackageComponentsByName) {
    // Defined here but called further down, since the checks before that call need a sarx to find.
    // With type 5 on both entries the sarx filter finds none.
    auto none = [&]() {
        for (const char *id : {"2", "3"}) vtest::fact("hxp", id, "type", "5");
    };
    const std::string sarx = "sarx-RAID.ChassisIntegrated.1-1";
    auto one = run({"getversion", "-m", sarx});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, "<Storage Controller>             <FW Version>             <FQDD>\n"
                       "Integrated SARX 1                23.14.06.0013            RAID.ChassisIntegrated.1-1\n");
    // The sarx- prefix is not enough: the name after it must be acceptable too, and the message
    // repeats the whole word given.
    auto enclosure = run({"getversion", "-m", "sarx-Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1"});
    EXPECT_EQ(enclosure.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(enclosure.out,
              "ERROR: Invalid module specified: sarx-Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1.\n");
    // The kind and one member of it cannot be combined, although each is accepted alone.
    EXPECT_EQ(run({"getversion", "-m", "sarx", "-m", sarx}).out, kSyntax);
    EXPECT_EQ(run({"getversion", "-m", "sarxRAID.ChassisIntegrated.1-1"}).out,
              "ERROR: Invalid module specified: sarxRAID.ChassisIntegrated.1-1.\n");
    none();
    auto missing = run({"getversion", "-m", "sarx"});
    EXPECT_EQ(missing.status, VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(missing.out, "ERROR: No 'sarx' modules found.\n");
    // A failed query is kept apart from an empty result: VELMAR_ERR_FAILED here,
    // VELMAR_ERR_NOT_FOUND with its own message above.
    vtest::fail("getAllHxpFWUpComponents", 0x1465);
    auto failed = run({"getversion", "-m", "expander"});
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, "ERROR: Unable to perform requested operation.\n");
    // The default listing goes on without the components.
    EXPECT_EQ(run({"getversion"}).status, VELMAR_OK);
}

TEST_F(SledChassis, TheMainBoardIsTheOnlyComponentAndItsFqddFormIsRefused) {
    auto r = run({"getversion", "-m", "main-board-System.Chassis.1"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: Invalid module specified: main-board-System.Chassis.1.\n");
    EXPECT_EQ(run({"getversion", "-m", "sarx"}).out, kSyntax);
    // A single controller is "zhc".
    EXPECT_EQ(run({"getversion", "-m", "zhc"}).out,
              "<ZHC>       <ZHC Version>                                         <Updatable> \n"
              "zhc         4.20.A00.201411141012                                      Y\n");
}

// ------------------------------------------------------------------ after a completed firmware update

namespace {

// The list ends with -d, so the image name must be the next word; update() appends it before -m.
const std::vector<std::string> kTftp = {"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d"};

std::vector<std::string> update(const std::string &image, const std::string &module) {
    std::vector<std::string> w = kTftp;
    w.push_back(image);
    w.push_back("-m");
    w.push_back(module);
    return w;
}

} // namespace

TEST_F(Fw, ACompletedServerUpdateShowsItsNewVersionEverywhere) {
    // Sets the version that the image carries, which the server must report once the update is
    // done.
    sim::setFact("fwimage", "kyvra.d7", "version", "2.41.40.40");
    // VELMAR_OK here means that the update was started, not that it is finished: the old version
    // is still expected until the clock moves.
    ASSERT_EQ(run(update("kyvra.d7", "server-3")).status, VELMAR_OK);
    // Not before the update has finished.
    EXPECT_NE(run({"getversion", "-m", "server-3"}).out.find("server-3    2.30.30.30 "), std::string::npos);
    // The simulated clock jumps by 90000 in one step, past the end of the update, so the test has
    // no real wait.
    sim::advanceClock(20000 + 10000 + 60000);
    const std::string row = run({"getversion", "-m", "server-3"}).out;
    EXPECT_NE(row.find("server-3    2.41.40.40             ZX-820                 Kyvra6       Y\n"), std::string::npos)
        << row;
    // The server's configuration and its Kestrow Controller show the same version; the old one is now a
    // rollback.
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerFW", "-i", "3"}).out, "2.41.40.40\n");
    const std::string vq = run({"getversion", "-l", "-m", "server-3", "-f", "kyvra"}).out;
    EXPECT_NE(vq.find("server-3   Kyvra" + std::string(55, ' ') + "  2.41.40.40"), std::string::npos) << vq;
    EXPECT_EQ(run({"getversion", "-l", "-m", "server-3"}).out.find("Reinstall"), std::string::npos);
    EXPECT_NE(run({"getversion", "-l", "-m", "server-3"}).out.find("2.30.30.30" + std::string(17, ' ') + "Rollback"),
              std::string::npos);
}

TEST_F(Fw, ACompletedControllerUpdateShowsItsNewVersionInEveryReport) {
    sim::setFact("fwimage", "firmimg.zhc", "version", "4.30.A00.201501020304");
    ASSERT_EQ(run(update("firmimg.zhc", "zhc-standby")).status, VELMAR_OK);
    // The controller update is given 30000 more than the server update, 120000 in all.
    sim::advanceClock(20000 + 10000 + 60000 + 30000);
    const std::string out = run({"getversion", "-m", "zhc-1", "-m", "zhc-2"}).out;
    // The update went to the standby, here zhc-2, so zhc-1 must keep its version. The blank after
    // each version rules out a longer one with the same start.
    EXPECT_NE(out.find("zhc-1       4.20.A00.201411141012 "), std::string::npos) << out;
    EXPECT_NE(out.find("zhc-2       4.30.A00.201501020304 "), std::string::npos) << out;
    const std::string sys = run({"getsysinfo"}).out;
    // The getsysinfo report shows the part before the second dot: 4.30.A00.201501020304 becomes
    // 4.30.
    EXPECT_NE(sys.find("Primary ZHC Version       = 4.20\n"), std::string::npos) << sys;
    EXPECT_NE(sys.find("Standby ZHC Version       = 4.30\n"), std::string::npos) << sys;
    // The controllers now run different firmware: no failover.
    EXPECT_EQ(run({"zhcchangeover"}).status, PLAT_ERR_ZHC_FW_MISMATCH);
}

TEST_F(FwStorage, ACompletedPackageUpdateShowsItsNewVersion) {
    sim::setFact("fwimage", "pkg.hxp", "version", "23.15.00.0001");
    ASSERT_EQ(run(update("pkg.hxp", "sarx-RAID.ChassisSlot.5-1")).status, VELMAR_OK);
    sim::advanceClock(20000 + 10000 + 60000);
    const std::string out = run({"getversion", "-m", "sarx"}).out;
    // Comparing the whole table shows that the sarx in slot 5 changed and the integrated one kept
    // its version.
    EXPECT_EQ(out, "<Storage Controller>             <FW Version>             <FQDD>\n"
                   "Integrated SARX 1                23.14.06.0013            RAID.ChassisIntegrated.1-1\n"
                   "Shared SARX in Slot 5            23.15.00.0001            RAID.ChassisSlot.5-1\n");
}

// TEST_P bodies do not run until their suite is instantiated, so the two GetVersion tests depend
// on this line; the TEST_F tests do not.
VTEST_ALL_FAMILIES(GetVersion);
