// getioinfo: module table, stacking table and optional modules, with their option rules and failures.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::StorageChassis;

namespace {

// Builds the expected header row of the module table, newline included, so a test can put it in
// front of its rows and compare the whole output exactly. Passing false leaves out the SecureMode
// column, as on a chassis whose iomSecureMode capability is 0. The padding inside each literal is
// part of the expected text.
std::string ioHeader(bool secure = true) {
    std::string h = "<IO>      <Name>                         <Type>             <Presence>   <POST>       <Power>     "
                    "<Role>         ";
    if (secure) h += "<SecureMode>   ";
    return h + "<Mode>         \n";
}

} // namespace

// Two kinds of refusal share VELMAR_ERR_SYNTAX. Combined views, an out-of-range or wrong kind of
// module and unknown options get the syntax message. SWITCH-5 is accepted as a name despite its
// capitals, then refused with its own message because that switch is absent.
TEST_F(Chassis, IoinfoOptionErrors) {
    const struct {
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {{"getioinfo", "-s", "-o"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"getioinfo", "-m", "switch-7"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"getioinfo", "-m", "server-1"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"getioinfo", "-x"}, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"getioinfo", "-m", "switch-1", "-s", "-o", "x"},
         "ERROR: The syntax of the command specified is not correct.\n"},
        {{"getioinfo", "-m", "SWITCH-5"}, "ERROR: Switch 5 is not present.\n"},
    };
    for (const auto &c : cases) {
        auto r = run(c.words);
        // The failure label reads words[1], so each case needs at least one word after the command
        // name.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words[1];
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(StorageChassis, IoinfoOptionalModulesAreBladeEnclosureOnly) {
    auto r = run({"getioinfo", "-o"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: The specified option (-o) is not supported for BRYX.\n");
    // The refusal above names the chassis model, which takes a lookup. When that lookup fails, its
    // status replaces VELMAR_ERR_FAILED and a general message replaces the one about -o.
    vtest::fail("GetChassisModelName", 0x2E05);
    r = run({"getioinfo", "-o"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, "ERROR: velmar command failed\n");
}

TEST_F(Chassis, IoinfoModuleTableRules) {
    // Module 2 becomes an extension of module 1; module 4 reports a POST value outside 0 to 3.
    vtest::fact("iom", "2", "iomPresent", "3");
    vtest::fact("iom", "2", "iomMasterSlot", "1");
    vtest::fact("iom", "4", "iomBootStatus", "7");
    // Selecting switch-1 limits which rows are printed, not which modules are processed, so the
    // output holds a complete row for module 1 followed by an error caused by module 4.
    auto r = run({"getioinfo", "-m", "switch-1"});
    EXPECT_EQ(r.out,
              ioHeader() +
                  "Switch-1  QGM-A1 Switch                  10 GbE KR          Present      OK           ON          "
                  "Standalone     No             Full Switch    \n"
                  "ERROR: Unable to perform requested operation.\n");
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED); // module 4's row stopped, although it is not shown
    r = run({"getioinfo"});
    // Name, type and presence are already written when the POST value is rejected, so the row ends
    // right after the presence column. The newline at each end of the pattern proves that nothing
    // follows on that row.
    EXPECT_NE(r.out.find("\nSwitch-4  QGM-B2 Switch                  10 GbE KR          Present      \n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nSwitch-5  N/A"), std::string::npos); // the rows after the stopped one still print
    EXPECT_NE(r.out.find(
                  "\nSwitch-2  Extension(1)                   N/A                N/A          N/A          N/A         "
                  "N/A            N/A            N/A            \n"),
              std::string::npos);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getioinfo failed, STATUS = 0x6201"));

    // Without the secure-mode capability the column goes; revision 1 takes the role from the slave status.
    vtest::fact("iom", "4", "iomBootStatus", "1");
    vtest::fact("capability", "chassis", "iomSecureMode", "0");
    vtest::fact("iom", "1", "iomCmdRevision", "1");
    vtest::fact("iom", "1", "iomSlaveStatus", "1");
    vtest::fact("iom", "1", "iomStackRole", "0");
    r = run({"getioinfo", "-m", "switch-1"});
    // Success depends on module 4's POST value having been put back to 1 above. With 7 still in
    // place the command would fail again, even though only switch-1 is shown.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out,
              ioHeader(false) +
                  "Switch-1  QGM-A1 Switch                  10 GbE KR          Present      OK           ON          "
                  "Member         Full Switch    \n");
}

// Facts stay in force from one run to the next, so the order matters: the busy state of switch-3
// has to be cleared before its member list can be reached.
TEST_F(Chassis, IoinfoStackViews) {
    auto r = run({"getioinfo", "-m", "switch-1", "-s"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED); // stacking revision 2 lists no members
    EXPECT_EQ(r.out, "ERROR: The specified operation is not supported.\n");
    vtest::fact("iom", "3", "iomStackStatus", "21526");
    r = run({"getioinfo", "-m", "switch-3", "-s"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: A previous operation is in progress, please try again later.\n");
    vtest::fact("iom", "3", "iomStackStatus", "0");
    vtest::fact("iom", "4", "iomStackRole", "9"); // the member's role is unknown: its row is cut short
    r = run({"getioinfo", "-m", "switch-3", "-s"});
    // A cut row does not fail the stacking view, whereas a bad POST value in the module table ends
    // in VELMAR_ERR_FAILED.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("\n7QX2H42    Switch-4  B2      Present      \n"), std::string::npos) << r.out;
    vtest::fail("iom_get_status", 0x2E05);
    r = run({"getioinfo", "-s"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // Dropping the first line removes the header, and the rest must be exactly the error, so a
    // stacking row printed before the failure would break the comparison. Without a newline, find
    // gives npos, npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "ERROR: Unable to perform requested operation.\n");
}

TEST_F(Chassis, IoinfoOptionalModules) {
    // Type 9 is shown as N/A and the command still succeeds, so an unrecognised module type
    // neither fails the report nor stops the row of module 2. The switch name stands on the first
    // of its two rows only.
    vtest::fact("iom", "1", "iomQorfIOMod1Type", "9");
    auto r = run({"getioinfo", "-o", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "<IO>             <Module>              <Module Type>            \n"
                     "Switch-1         Optional Module 1     N/A                      \n"
                     "                 Optional Module 2     QorfIO Module Absent     \n");
}

// The exact comparisons also prove that no header is printed when the module list cannot be read.
// Status 0x2018 is translated to VELMAR_ERR_PRIVILEGE with its own message, while 0x2E05 is
// returned unchanged with the general one.
TEST_F(Chassis, IoinfoModuleListFailures) {
    vtest::fail("IOM.IOInfo.get", 0x2018);
    auto r = run({"getioinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    vtest::fail("IOM.IOInfo.get", 0x2E05);
    r = run({"getioinfo"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(vtest::journalHas("trace", "ERROR: getioinfo ["));
}
