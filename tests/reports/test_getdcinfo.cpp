// getdcinfo and getkvminfo: the views of each family, the card rules, option errors and failures.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "velmar_handlers.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// Runs getdcinfo and getkvminfo on simulated chassis and compares status, text and, for some
// failures, the syslog entry. A case sets facts or failures, runs the command again and looks
// either at the complete output or at single rows; serverRow() builds an expected row and rowOf()
// finds the printed one. Cells have fixed widths and keep their trailing spaces, so the expected
// texts depend on exact padding. Facts stay set for the rest of a case, and later steps partly
// build on that.
const std::string kServerHeader = "<Server#>  <Presence>    <DC1 Type>          <DC1 State>   <DC2 Type>          "
                                  "<DC2 State>   \n";
// Column widths are 11, 24, 12 and 12; the module rows written out in the tests follow them.
const std::string kModuleHeader = "<IO#>      <Type>                  <State>     <Role>      \n";

// Fills up with spaces on the right and leaves longer text whole. The size test must come first,
// because width - text.size() is unsigned and would wrap for a longer text.
std::string pad(const std::string &text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Widths 11, 14, 20, 14, 20 and 14 match the columns of kServerHeader: 93 characters and a
// newline. The last cell is padded too.
std::string serverRow(const std::string &server, const std::string &presence, const std::string &t1,
                      const std::string &s1, const std::string &t2, const std::string &s2) {
    return pad(server, 11) + pad(presence, 14) + pad(t1, 20) + pad(s1, 14) + pad(t2, 20) + pad(s2, 14) + "\n";
}

// The row of a server in the report, or an empty text.
std::string rowOf(const std::string &out, const std::string &server) {
    // The newline ties the match to the start of a line, and the padding to 11 keeps "server-1"
    // from matching "server-11" or "server-1a". A row on the very first line of the output would
    // not be found.
    const std::string start = "\n" + pad(server, 11);
    const size_t at = out.find(start);
    if (at == std::string::npos) return {};
    const size_t end = out.find('\n', at + 1);
    // Drops the leading newline and keeps the closing one, so the result compares directly with
    // serverRow(). With at = 100 and end = 194 it takes the 94 characters from 101 to 194.
    return out.substr(at + 1, end - at);
}

} // namespace

// The blade enclosure shows three fabric groups, six modules and sixteen server slots. Server 3 is
// double-height: its second card cell reads as an extension of the first and repeats its state.
TEST_F(Chassis, DcinfoBladeEnclosureView) {
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    std::string want = "Group A I/O Type : Gigabit Ethernet\n"
                       "Group B I/O Type : 10 GbE KR\n"
                       "Group C I/O Type : None\n"
                       "\n" +
                       kModuleHeader +
                       "switch-1   10 GbE KR               OK          Standalone  \n"
                       "switch-2   Gigabit Ethernet        OK          Master      \n"
                       "switch-3   10 GbE KR               OK          Master      \n"
                       "switch-4   10 GbE KR               OK          Member      \n"
                       "switch-5   None                    N/A         N/A         \n"
                       "switch-6   None                    N/A         N/A         \n"
                       "\n" +
                       kServerHeader + serverRow("server-1", "Present", "10 GbE KR", "OK", "10 GbE KR", "OK") +
                       serverRow("server-2", "Present", "Gigabit Ethernet", "OK", "None", "N/A") +
                       serverRow("server-3", "Present", "10 GbE KR", "Invalid", "Extension of DC1", "Invalid") +
                       serverRow("server-4", "Not Present", "None", "N/A", "None", "N/A");
    // Compares the report up to server 4 as one text; two of the later rows are then picked out
    // singly.
    EXPECT_EQ(r.out.substr(0, want.size()), want);
    // The lower slot of the double-height server names the slot it belongs to, 11 - 8 = 3, and has
    // no cards of its own.
    EXPECT_EQ(rowOf(r.out, "server-11"), serverRow("server-11", "Extension(3)", "None", "N/A", "None", "N/A"));
    EXPECT_EQ(rowOf(r.out, "server-16"), serverRow("server-16", "Not Present", "None", "N/A", "None", "N/A"));
}

// With -n the report is one table of model names, with no card states.
TEST_F(Chassis, DcinfoModelNames) {
    auto r = run({"getdcinfo", "-n"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string head =
        "\n<Server#>  <Presence>    <DC1 Model Name>                <DC2 Model Name>                \n"
        "server-1   Present       Tarnwell TW-4810 Dual Port      Tarnwell TW-4810 Dual Port      \n"
        "server-2   Present       Orvane OX-21 10Gb               None                            \n"
        "server-3   Present       Pellix PQ826 CNA                Extension of DC1                \n"
        "server-4   Not Present   None                            None                            \n";
    EXPECT_EQ(r.out.substr(0, head.size()), head); // no fabric groups, no module table
    EXPECT_EQ(r.out.find("Group A"), std::string::npos);

    // A card whose type names a fabric but whose details the blade manager lacks shows "None".
    vtest::fail("bm_get_blade_info_clt.21", 0x2E01);
    r = run({"getdcinfo", "-n"});
    // Missing card details leave the status at OK, unlike the failed fetches in
    // DcinfoOptionErrorsAndFailures.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("server-1   Present       None                            None    "), std::string::npos)
        << r.out;
}

TEST_F(Chassis, DcinfoServerCardRules) {
    // Slot 1 holds sub-slot servers; slot 9 has no server of its own and extends slot 1.
    vtest::fact("slot", "1", "status", "4");
    vtest::fact("server", "1a", "present", "1");
    vtest::fact("server", "1a", "dc1FabricType", "3");
    vtest::fact("slot", "9", "status", "0");
    // Card codes 240 (expansion in the upper half only) and 253 (kind from the major version).
    vtest::fact("server", "2", "dc1FabricType", "240");
    vtest::fact("server", "12", "dc1FabricType", "240");
    vtest::fact("server", "5", "dc1FabricType", "253");
    vtest::fact("server", "5", "dc1FabricMajorVersion", "3");
    vtest::fact("server", "5", "dc2FabricType", "253");
    vtest::fact("server", "5", "dc2FabricMajorVersion", "1");
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Sub-slot servers replace the plain row: slot 1 prints as 1a to 1d, and rowOf() finds no
    // "server-1".
    EXPECT_EQ(rowOf(r.out, "server-1"), "");
    EXPECT_EQ(rowOf(r.out, "server-1a"), serverRow("server-1a", "Present", "10 GbE KR", "OK", "None", "N/A"));
    EXPECT_EQ(rowOf(r.out, "server-1b"), serverRow("server-1b", "Not Present", "None", "N/A", "None", "N/A"));
    EXPECT_EQ(rowOf(r.out, "server-1d"), serverRow("server-1d", "Not Present", "None", "N/A", "None", "N/A"));
    EXPECT_EQ(rowOf(r.out, "server-9"), serverRow("server-9", "Extension(1)", "None", "N/A", "None", "N/A"));
    EXPECT_EQ(rowOf(r.out, "server-2"), serverRow("server-2", "Present", "PCIe Expansion", "OK", "None", "N/A"));
    // In the lower half code 240 reads "Reserved", and the type prints even though the slot is
    // empty; only the state falls back to N/A.
    EXPECT_EQ(rowOf(r.out, "server-12"), serverRow("server-12", "Not Present", "Reserved", "N/A", "None", "N/A"));
    // Major version 3 gives code 253 a name. Version 1 does not, so the number itself is printed,
    // and the command still succeeds.
    EXPECT_EQ(rowOf(r.out, "server-5"), serverRow("server-5", "Present", "SSD Extension", "OK", "253", "OK"));
}

TEST_F(Chassis, DcinfoModuleRules) {
    // Presence 3 marks an extension. Master slot 0 means that the master is not known and prints
    // "Unknown"; master slot 1 prints "Extension(1)". State and role are N/A either way.
    vtest::fact("iom", "2", "iomPresent", "3");
    vtest::fact("iom", "2", "iomMasterSlot", "0");
    vtest::fact("iom", "3", "iomPresent", "3");
    vtest::fact("iom", "3", "iomMasterSlot", "1");
    vtest::fact("iom", "4", "iomFabricStatus", "2");
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("switch-2   Unknown                 N/A         N/A         \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("switch-3   Extension(1)            N/A         N/A         \n"), std::string::npos);
    // A fabric status of 2 changes only the state cell; type and role print as before.
    EXPECT_NE(r.out.find("switch-4   10 GbE KR               Invalid     Member      \n"), std::string::npos);

    // An unknown stack role leaves the role cell out, the rows after it still print, and the command fails.
    vtest::fact("iom", "1", "iomStackRole", "9");
    r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // The row ends right after the state cell, without padding in place of the role, so the next
    // row follows directly.
    EXPECT_NE(r.out.find("switch-1   10 GbE KR               OK          \nswitch-2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("server-16"), std::string::npos);
    // 46 is the length of the error line with its newline: it must be the very last thing printed,
    // after the complete report.
    EXPECT_EQ(r.out.substr(r.out.size() - 46), "ERROR: Unable to perform requested operation.\n");
    // 0x6201 is VELMAR_ERR_FAILED as the log writes it.
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getdcinfo failed, STATUS = 0x6201"));
}

TEST_F(StorageChassis, DcinfoStorageView) {
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The complete output is compared: one fabric group, two modules and four servers, with
    // nothing after server 4.
    EXPECT_EQ(r.out, "Group A I/O Type : 10 GbE KR\n"
                     "\n" +
                         kModuleHeader +
                         "switch-1   10 GbE KR               OK          Standalone  \n"
                         "switch-2   10 GbE KR               OK          Standalone  \n"
                         "\n" +
                         kServerHeader + serverRow("server-1", "Present", "10 GbE KR", "OK", "None", "N/A") +
                         serverRow("server-2", "Present", "None", "N/A", "None", "N/A") +
                         serverRow("server-3", "Present", "None", "N/A", "None", "N/A") +
                         serverRow("server-4", "Not Present", "None", "N/A", "None", "N/A"));
}

// Same layout as the storage chassis; only the presence of server 2 differs, so a change to the
// layout concerns both tests.
TEST_F(SledChassis, DcinfoSledView) {
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Group A I/O Type : 10 GbE KR\n"
                     "\n" +
                         kModuleHeader +
                         "switch-1   10 GbE KR               OK          Standalone  \n"
                         "switch-2   10 GbE KR               OK          Standalone  \n"
                         "\n" +
                         kServerHeader + serverRow("server-1", "Present", "10 GbE KR", "OK", "None", "N/A") +
                         serverRow("server-2", "Not Present", "None", "N/A", "None", "N/A") +
                         serverRow("server-3", "Present", "None", "N/A", "None", "N/A") +
                         serverRow("server-4", "Not Present", "None", "N/A", "None", "N/A"));
}

// Covers the refused options, a failure that stops the report before it starts, and one that lets
// it run to its end.
TEST_F(Chassis, DcinfoOptionErrorsAndFailures) {
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"getdcinfo", "-x"}, std::vector<std::string>{"getdcinfo", "extra"},
          std::vector<std::string>{"getdcinfo", "-n", "-n"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
    }
    // Without this read nothing can be shown, so the error line is the whole output. No call count
    // is given, so the failure lasts until the name is set again.
    vtest::fail("IOM.DCInfo.get", 0x2018);
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    vtest::fail("IOM.DCInfo.get", 0x2E05);
    r = run({"getdcinfo", "-n"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getdcinfo failed, STATUS = 0x2E05"));
    // Code 0 lifts the failure, so that the next run gets past this read and meets the one set
    // below.
    vtest::fail("IOM.DCInfo.get", 0);

    // A failed I/O module read is the command's failure (the first one, not the role faults that follow);
    // the report still prints in full.
    vtest::fail("IOM.IOInfo.get", 0x2E06);
    r = run({"getdcinfo"});
    // Missing roles alone would end in VELMAR_ERR_FAILED, as DcinfoModuleRules shows; 0x2E06
    // proves that the earlier cause is kept.
    EXPECT_EQ(r.status, 0x2E06u);
    // Type and state survive the failed read; the role cell is the one that is lost.
    EXPECT_NE(r.out.find("switch-1   10 GbE KR               OK          \nswitch-2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("server-16"), std::string::npos);
}

TEST_F(Chassis, DcinfoHelp) {
    auto r = run({"help", "getdcinfo"});
    const std::string rule(79, '-');
    // Unlike the help of getactiveerrors, this one prints the rule a second time, before the
    // examples, with two blank lines ahead of it.
    EXPECT_EQ(r.out, "\ngetdcinfo -- display general I/O module and DC configuration information\n\n"
                     "Usage:\n\nvelmar getdcinfo [-n]\n\n" +
                         rule +
                         "\n\nValid Options:\n\n"
                         "-n : displays the model names for daughter cards in servers.\n\n\n" +
                         rule +
                         "\n\n"
                         "Usage Examples:\n\n- Display I/O Module and Daughter card presence\n  velmar getdcinfo\n\n"
                         "- Display Model names of the Daughter Cards in servers\n  velmar getdcinfo -n\n\n");
}

// Goes through the status names, then the absent module, then a presence code that is neither
// absent nor present.
TEST_F(Chassis, KvminfoView) {
    const std::string header =
        "<module>              <presence>            <model>               <FW Version>          "
        "<status>              \n";
    auto r = run({"getkvminfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, header + "KVM                   Present               Harrowby KVM          1.1.0.2               "
                              "Ready                 \n");

    // Several codes share a name: 0 and 12 are both "Not Ready", 4 and 101 both "Updating".
    // "Ready" is covered by the profile's own value above.
    const struct {
        const char *code;
        const char *name;
    } statuses[] = {{"103", "Update Failed"}, {"0", "Not Ready"},        {"12", "Not Ready"},        {"4", "Updating"},
                    {"101", "Updating"},      {"5", "Update Completed"}, {"102", "Update Cancelled"}};
    for (const auto &s : statuses) {
        vtest::fact("kvm", "1", "lkvmFwStatus", s.code);
        r = run({"getkvminfo"});
        // Skips the header and four cells of 22 characters, 4 * 22 = 88, which leaves the status
        // cell and the newline.
        EXPECT_EQ(r.out.substr(header.size() + 88), pad(s.name, 22) + "\n") << s.code;
    }

    // The loop's last status code, 102, is still set, so N/A in that cell shows that presence is
    // looked at first. An absent module is a normal answer and the status stays OK.
    vtest::fact("kvm", "1", "lkvmPresent", "0");
    r = run({"getkvminfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, header + pad("KVM", 22) + pad("Not Present", 22) + pad("N/A", 22) + pad("N/A", 22) +
                         pad("N/A", 22) + "\n");

    vtest::fact("kvm", "1", "lkvmPresent", "2");
    r = run({"getkvminfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // The row breaks off after its name cell, and the newline ends it before the error line.
    EXPECT_EQ(r.out, header + pad("KVM", 22) + "\nERROR: Unable to perform requested operation.\n");
}

TEST_F(Chassis, KvminfoErrors) {
    auto r = run({"getkvminfo", "-x"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    // getkvminfo takes no options at all and says so, where getdcinfo reports a general syntax
    // error.
    EXPECT_EQ(r.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    // Both failures are set for one call each, so the run after the delete below reads the store
    // again and meets only the missing record.
    vtest::fail("IOM.KVMInfo.get", 0x2018, 1);
    r = run({"getkvminfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    vtest::fail("IOM.KVMInfo.get", 0x2E05, 1);
    r = run({"getkvminfo"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");

    // Removes the record altogether, which is not the same as a module marked absent: the command
    // says that it got no information and fails. The assertion stops the test if the delete did
    // not work.
    ASSERT_TRUE(sim::exec("DELETE FROM facts WHERE kind = 'kvm' AND id = '1'"));
    r = run({"getkvminfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Failed to get information from KVM.\nERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getkvminfo failed, STATUS = 0x6201"));
}

TEST_F(StorageChassis, KvminfoIsBladeEnclosureOnly) {
    auto r = run({"getkvminfo"});
    // Only the refusal matters here, not its code, together with the fact that no table header was
    // printed.
    EXPECT_NE(r.status, VELMAR_OK);
    EXPECT_EQ(r.out.find("<module>"), std::string::npos);
    // Calls the help handler directly, without the command line; it refuses this family by its
    // return value.
    EXPECT_EQ(VelmarGetkvminfoHelp(), VELMAR_ERR_SYNTAX);
}

TEST_F(Chassis, DcinfoPartitionCodeNeedsAFabricType) {
    // A partition code cannot be named without its fabric type: the cell keeps the code, the report goes on
    // and the command fails at its end.
    vtest::fact("server", "2", "dc2FabricType", "224");
    auto r = run({"getdcinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // Code 224 stays as a number, like code 253 with an unnamed version in DcinfoServerCardRules,
    // but here the command fails. The first card and both states are not affected.
    EXPECT_EQ(rowOf(r.out, "server-2"), serverRow("server-2", "Present", "Gigabit Ethernet", "OK", "224", "OK"));
    EXPECT_NE(r.out.find("server-16"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 46), "ERROR: Unable to perform requested operation.\n");
    // The model name view ends with the same failure for this card.
    r = run({"getdcinfo", "-n"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
}
