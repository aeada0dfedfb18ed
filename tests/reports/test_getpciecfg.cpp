// getpciecfg: the FQDD list, the assignment table, the properties of a slot or virtual adapter and the
// ride-through view on the families it serves (the shared-storage chassis, the sled chassis with a PCIe switch
// board), the states the assignment service can report, and the failures of the root, slot and FQDD reads.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "store.h"

// Runs the command on simulated chassis and compares its status and printed text with strings
// assembled by small formatting helpers. Tests of the parameterised fixture run once for a storage
// chassis and once for a sled chassis, branching on the parameter where the output differs; the
// other tests fix one chassis. Each test plants facts or failures first and then calls run(),
// because the command reads the planted state while it runs. Planted state stays for later runs of
// the same test, so the order of steps matters. The decoder declared here is called directly with
// flag words, without a chassis.
extern "C" VelmarStatus DecodePcieAssignState(uint32_t flags, char *text);

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// Appends the newline itself, so formats passed in leave it out. vsnprintf limits the text to the
// 512-byte buffer, which means a longer line would be cut without notice and the comparison would
// then fail on the missing end.
std::string fmt(const char *format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return std::string(buf) + "\n";
}

// One row of the assignment table.
std::string slotRow(int n, const char *name, const char *power, const char *server, const char *slot,
                    const char *presence) {
    // The label needs a named string because fmt receives only its c_str() pointer through the
    // variable arguments, and that pointer must stay valid until the call returns.
    const std::string s = "PCIe slot-" + std::to_string(n);
    // In %-*.*s the first number is the width and the second the most characters printed. A
    // 26-character adapter name gets 8 blanks after it, while one of 40 would be cut to 34, which
    // keeps the later columns in place. Server names are treated the same way at 18.
    return fmt("%-18s %-*.*s %-13s %-*.*s %-14s %-20s", s.c_str(), 34, 34, name, power, 18, 18, server, slot, presence);
}

// The adapter slots come in as text because one virtual adapter can belong to several slots, as in
// "9,10". That column has a width but no limit, so a longer list would push the rest of the row to
// the right instead of being cut.
std::string adapterRow(int v, const char *slots, const char *server, const char *slot, const char *presence) {
    return fmt("        %-11d %-23s  %-*.*s       %-7s  %-20s", v, slots, 18, 18, server, slot, presence);
}

// The power column is 10 wide here and 13 in the rows, yet both line up: "<Power State>" has 13
// characters and a width does not shorten text.
const std::string kTableHeader =
    fmt("%-18s %-*.*s %-10s %-*.*s %-14s %-20s", "<PCIe Slot#>", 34, 34, "<Name>", "<Power State>", 18, 18,
        "<Server Slot Name>", "<Server Slot#>", "<Server Presence>");
// The leading newline is part of the header and makes the blank line between the slot rows and the
// adapter rows, so callers append it directly after the last slot.
const std::string kAdapterHeader =
    fmt("\n%18s %-18s %-*.*s %-14s %-20s", "<Virtual Adapter#>", "<Storage Adapters Slots>", 18, 18,
        "<Server Slot Name>", "<Server Slot#>", "<Server Presence>");

// Separator is blank, tab, blank, tab, blank. Extension slots use two adjacent tabs instead, which
// is why the tests write those lines out in full.
std::string fqddLine(int n, const std::string &fqdd) {
    return "PCIe slot-" + std::to_string(n) + " \t \t " + fqdd + "\n";
}

// Dashed line of 79 characters that both help texts print before the options and before the
// examples.
const std::string kRule(79, '-');

// The families the command serves: the sled chassis with its PCIe switch board.
class Pcie : public Chassis, public ::testing::WithParamInterface<std::string> {
protected:
    // The sled is served only when the switch board fact is 1; without it the command answers that
    // it is not supported, and each sled case here would fail.
    void SetUp() override {
        open(GetParam());
        if (GetParam() == "sled") vtest::fact("capability", "chassis", "pcieSwitchBoard", "1");
    }
};

} // namespace

// Compares the complete output, so order, tabs and blank lines are all pinned down, not only the
// names.
TEST_P(Pcie, FqddList) {
    const auto r = run({"getpciecfg"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    std::string expected = "<PCIe Slot#> \t\t <FQDD>\n";
    if (GetParam() == "storage") {
        // Eight ordinary slots come first. Slots 9 and 10 are left out of this part because they
        // appear below through their virtual adapters.
        for (int n = 1; n <= 8; ++n) expected += fqddLine(n, "PCIE.ChassisSlot." + std::to_string(n));
        expected += "\n<PCIe Slot#> \t <Virtual Adapter#> \t <FQDD>\n";
        for (int c = 1; c <= 2; ++c) {
            // The printed slot is 8 + c, but the FQDD carries c itself. For c = 2 and v = 3 the
            // line names slot 10, Virtual Adapter 03 and RAID.ChassisIntegrated.2-1-3.
            for (int v = 1; v <= 4; ++v)
                expected += fmt("PCIe slot %02d \t Virtual Adapter %02d \t %s", 8 + c, v,
                                ("RAID.ChassisIntegrated." + std::to_string(c) + "-1-" + std::to_string(v)).c_str());
            // A blank line closes each group of four adapters, and one more follows the last
            // group, so the storage list ends with two blank lines.
            expected += "\n";
        }
        expected += "\n";
    } else {
        // Slot 3 extends slot 2; the chassis has no virtual adapters.
        for (int n = 1; n <= 8; ++n)
            expected +=
                n == 3 ? "PCIe slot-3 \t\t Extension of(2)\n" : fqddLine(n, "PCIE.ChassisSlot." + std::to_string(n));
    }
    EXPECT_EQ(r.out, expected);
}

// Rows cover the distinct slot conditions: powered and assigned, empty, shared, empty but
// assigned, and fitted but switched off.
TEST_P(Pcie, AssignmentTable) {
    const auto r = run({"getpciecfg", "-a"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    std::string expected = kTableHeader;
    if (GetParam() == "storage") {
        expected += slotRow(1, "Korvel 10GbE Dual Port Adapter", "ON", "SLOT-01", "1", "Present");
        expected += slotRow(2, "Korvel Quad Port 1GbE Adapter", "ON", "SLOT-02", "2", "Present");
        expected += slotRow(3, "Not Present", "N/A", "Unmapped", "N/A", "N/A");
        // A shared slot has no single server, so the word Shared fills both the name and the
        // number column and the presence is N/A.
        expected += slotRow(4, "Marvane Shared Accelerator", "ON", "Shared", "Shared", "N/A");
        expected += slotRow(5, "Tessaline FC16 Host Bus Adapter", "ON", "SLOT-03", "3", "Present");
        expected += slotRow(6, "Not Present", "N/A", "Unmapped", "N/A", "N/A");
        // Assigned while no adapter is in the slot: the assignment waits for one.
        expected += slotRow(7, "Not Present", "N/A", "SLOT-01", "1", "Present");
        // OFF means an adapter is fitted without power, whereas an empty slot shows N/A in the
        // same column.
        expected += slotRow(8, "Korvel Single Port 1GbE Adapter", "OFF", "Unmapped", "N/A", "N/A");
        expected += kAdapterHeader;
        // Each virtual adapter gets one row although it has an FQDD under both slot 9 and slot 10;
        // the second column lists the two slots together.
        expected += adapterRow(1, "9,10", "SLOT-01", "1", "Present");
        expected += adapterRow(2, "9,10", "SLOT-02", "2", "Present");
        expected += adapterRow(3, "9,10", "SLOT-03", "3", "Present");
        expected += adapterRow(4, "9,10", "Unmapped", "N/A", "N/A");
    } else {
        expected += slotRow(1, "Korvel 10GbE Dual Port Adapter", "ON", "SLOT-01", "1", "Present");
        expected += slotRow(2, "Tessaline FC16 Host Bus Adapter", "ON", "SLOT-03", "3", "Present");
        // The table writes "Extension of (2)" with a blank before the bracket, while the FQDD list
        // writes "Extension of(2)". The two texts are separate and must not be merged.
        expected += slotRow(3, "Extension of (2)", "N/A", "Unmapped", "N/A", "N/A");
        for (int n = 4; n <= 8; ++n) expected += slotRow(n, "Not Present", "N/A", "Unmapped", "N/A", "N/A");
    }
    EXPECT_EQ(r.out, expected);
}

TEST_P(Pcie, SlotProperties) {
    // The key is given in lower case although the list prints PCIE.ChassisSlot.1, so this also
    // shows that a key is found whatever its case.
    const auto r = run({"getpciecfg", "-c", "pcie.chassisslot.1"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    const bool storage = GetParam() == "storage";
    std::string expected = "PCIe Slot 1 properties:\n"
                           "Adapter presence           Present\n"
                           "Assignment status          Assigned\n"
                           "PCIe Slot                  1\n"
                           "Name                       Korvel 10GbE Dual Port Adapter\n"
                           "Power Status               ON\n";
    // Only the shared-storage chassis shows the required power.
    if (storage) expected += "Required Adapter Power     25 W\n";
    // The first operand must be a std::string, since two string literals cannot be joined with +.
    // Starting the addition this way lets the rest of the block follow as plain literals.
    expected += std::string("Server Mapping             ") + "SLOT-01" +
                "\n"
                "Server Slot                1\n"
                "Slot Type                  High Profile\n"
                "Server Presence            Present\n"
                "PCI Device ID              0x10FB\n"
                "PCI Vendor ID              0x1A2B\n"
                "Fabric                     PCIe\n"
                "Card Module                Present\n"
                "Card Module type           Not Present\n";
    EXPECT_EQ(r.out, expected);
}

TEST_P(Pcie, RideThrough) {
    auto r = run({"getpciecfg", "-r"});
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    // The wording changes with the value: a non-zero timeout prints "Ride-through timeout", zero
    // prints "Ride through timeout" without the hyphen and adds "(infinite)".
    EXPECT_EQ(r.out, GetParam() == "storage"
                         ? "  Ride-through mode enabled\n  Ride-through timeout 300 secs\n"
                         : "  Ride-through mode disabled\n  Ride through timeout 0 (infinite) secs\n");
    // The service's own error number is printed from the registry; a failed read with its status.
    vtest::fact("pcie", "chassis", "rideThruError", "1");
    // Uses the upper-case option to show that it takes the same path. Error 1 has a registered
    // message, so its text is printed under the identifier IOV001 and the command fails.
    r = run({"getpciecfg", "-R"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, " IOV001 : The I/O virtualisation request could not be completed.\n");
    // No message is registered for 99, so the number itself is printed in a fallback line.
    vtest::fact("pcie", "chassis", "rideThruError", "99");
    EXPECT_EQ(run({"getpciecfg", "-r"}).out, " Unknown Error code 99\n\n");
    // Error 99 is still planted, yet the expected text names only 0x2E05: a read that fails is
    // reported before the service's own error number is considered.
    vtest::fail("getRideThruParam", 0x2E05, 1);
    r = run({"getpciecfg", "-r"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Data Manager Error: 0x2E05\n\n");
}

TEST_P(Pcie, OptionWordsAndSyntax) {
    // The option words are compared ignoring case.
    EXPECT_EQ(run({"getpciecfg", "-A"}).out, run({"getpciecfg", "-a"}).out);
    // Both the option and the key change case here, and comparing two runs with each other avoids
    // repeating the property text for each family.
    EXPECT_EQ(run({"getpciecfg", "-C", "PCIE.CHASSISSLOT.2"}).out, run({"getpciecfg", "-c", "pcie.chassisslot.2"}).out);
    EXPECT_EQ(run({"getpciecfg", "HELP"}).out, run({"help", "getpciecfg"}).out);
    // The cases are an option lacking its key, an unknown option, a surplus word after -a, a
    // surplus word after a complete -c, and two options at once.
    const std::vector<std::vector<std::string>> bad = {
        {"getpciecfg", "-c"},       {"getpciecfg", "-x"},
        {"getpciecfg", "-a", "x"},  {"getpciecfg", "-c", "pcie.chassisslot.1", "x"},
        {"getpciecfg", "-r", "-a"},
    };
    for (const auto &words : bad) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, "The syntax of the command specified is not correct.\n") << words.back();
    }
    // The syntax is right but the slot does not exist under this name, so the status is a failure
    // and not a syntax error. Even on the storage chassis, slots 9 and 10 are reached through RAID
    // keys.
    const auto r = run({"getpciecfg", "-c", "pcie.chassisslot.9"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Invalid FQDD\n");
}

TEST_P(Pcie, FailedReads) {
    // A failed root read stops the command with its status: nothing is built from what it left.
    vtest::fail("PcieGetObjectByOID", 0x2E05, 1);
    auto r = run({"getpciecfg", "-a"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Error getting PCIe Root data\n\nUnable to perform requested operation.\n"
                     "Unable to perform requested operation.\n");
    // A slot that cannot be read ends the FQDD list; the lines before it stay.
    vtest::fail("PcieGetObjectByOID.slot", 0x2E05, 1);
    r = run({"getpciecfg"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "<PCIe Slot#> \t\t <FQDD>\nError getting slot data\n");
    // A failed root read in the help shows the short help after the failure lines.
    vtest::fail("PcieGetObjectByOID", 0x2E05, 1);
    r = run({"help", "getpciecfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // output begins with this text. The remainder of the help is left to the tests that compare it
    // in full.
    EXPECT_EQ(r.out.rfind("ERROR: Error getting PCIe Root data\n\nUnable to perform requested operation.\n\n"
                          "getpciecfg -- Display the assignment of PCIe slots.\n",
                          0),
              0u)
        << r.out;
}

// The strings reach the fixture through GetParam() and select the chassis to open, so they must
// match the names that SetUp and the tests compare with.
INSTANTIATE_TEST_SUITE_P(Families, Pcie, ::testing::Values("storage", "sled"));

// The refusal reads like an unknown subcommand, but the status is the one for an unsupported
// command, so both are checked.
TEST_F(Chassis, PciecfgRefusedOnTheBladeEnclosure) {
    const auto r = run({"getpciecfg"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(SledChassis, PciecfgWithoutSwitchBoardNamesTheChassis) {
    // Before any argument is looked at; the status is that of the product name read.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"getpciecfg"}, std::vector<std::string>{"getpciecfg", "-x", "y", "z"}}) {
        // The second word list is invalid, yet it gets the same answer as the first. A syntax
        // error would appear here if arguments were examined before the board.
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, "This command is not supported in QL5  \n");
    }
    // With the product name unreadable, the status of that read is passed on unchanged instead of
    // being turned into the general failure.
    vtest::fail("cfgGetByName", 0x2E05, 1);
    EXPECT_EQ(run({"getpciecfg"}).status, 0x2E05u);
}

TEST_F(StorageChassis, PciecfgExtensionSlot) {
    // Card module 144 is what makes slot 3 an extension of slot 2. The storage chassis does not
    // have it by default, so it is planted before the first run.
    vtest::fact("pcieslot", "3", "cardModule", "144");
    auto r = run({"getpciecfg"});
    EXPECT_NE(r.out.find("PCIe slot-3 \t\t Extension of(2)\n"), std::string::npos) << r.out;
    // Off the sled chassis the assignment table does not name the extension.
    r = run({"getpciecfg", "-a"});
    EXPECT_NE(r.out.find(slotRow(3, "Not Present", "N/A", "Unmapped", "N/A", "N/A")), std::string::npos) << r.out;
    // The extension shows in the "PCIe Slot" line and the module in the last line as x144. Unlike
    // slot 1, there is no separate "Card Module" line, and the required power is printed as 0 W
    // although no adapter is fitted.
    r = run({"getpciecfg", "-c", "PCIE.ChassisSlot.3"});
    EXPECT_EQ(r.out, "PCIe Slot 3 properties:\n"
                     "Adapter presence           Not Present\n"
                     "Assignment status          Unassigned\n"
                     "PCIe Slot                  Extension of (2)\n"
                     "Name                       N/A\n"
                     "Power Status               N/A\n"
                     "Required Adapter Power     0 W\n"
                     "Server Mapping             Unmapped\n"
                     "Server Slot                N/A\n"
                     "Slot Type                  High Profile\n"
                     "Server Presence            N/A\n"
                     "PCI Device ID              N/A\n"
                     "PCI Vendor ID              N/A\n"
                     "Fabric                     PCIe\n"
                     "Card Module type           x144\n");
}

TEST_F(StorageChassis, PciecfgSharedAndVirtualAdapterProperties) {
    // Checks single lines instead of the whole listing, since only the lines that a shared slot
    // changes are of interest.
    auto r = run({"getpciecfg", "-c", "pcie.chassisslot.4"});
    EXPECT_NE(r.out.find("Assignment status          Shared\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Server Mapping             Shared\nServer Slot                Shared\n"), std::string::npos);
    EXPECT_NE(r.out.find("Server Presence            N/A\n"), std::string::npos);
    // The last part of the key is the virtual adapter number and the only part that shows in the
    // title. Adapter 3 belongs to SLOT-03, in agreement with its row in the assignment table.
    r = run({"getpciecfg", "-c", "RAID.ChassisIntegrated.2-1-3"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Virtual Adapter 3 properties\n"
                     "Status                     Assigned\n"
                     "Server Mapping             SLOT-03\n"
                     "Server Presence            Present\n");
    // An unassigned adapter keeps all its lines, with Unmapped for the server and N/A for the
    // presence, so a reader of the output finds the same four lines in both cases.
    r = run({"getpciecfg", "-c", "raid.chassisintegrated.1-1-4"});
    EXPECT_EQ(r.out, "Virtual Adapter 4 properties\n"
                     "Status                     Unassigned\n"
                     "Server Mapping             Unmapped\n"
                     "Server Presence            N/A\n");
}

TEST_F(StorageChassis, PciecfgStorageSlotsAndNoAdapters) {
    // Storage adapter slot mask 0x205.
    vtest::fact("pcieslot", "1", "storage", "1");
    vtest::fact("pcieslot", "3", "storage", "1");
    vtest::fact("pcieslot", "9", "storage", "0");
    auto r = run({"getpciecfg", "-a"});
    EXPECT_NE(r.out.find(adapterRow(1, "1,3,10", "SLOT-01", "1", "Present")), std::string::npos) << r.out;
    // Without virtual adapters neither list nor table shows them, and the help is the short one.
    for (const char *slot : {"9", "10"}) vtest::fact("pcieslot", slot, "adapters", "0");
    r = run({"getpciecfg"});
    EXPECT_EQ(r.out.find("Virtual Adapter"), std::string::npos) << r.out;
    // The slot 8 line is 35 characters long with its newline, so finding it 35 before the end
    // proves that nothing follows it, not even the blank lines that close the adapter groups.
    EXPECT_EQ(r.out.rfind("PCIe slot-8 \t \t PCIE.ChassisSlot.8\n"), r.out.size() - 35) << r.out;
    r = run({"getpciecfg", "-a"});
    EXPECT_EQ(r.out.find("<Virtual Adapter#>"), std::string::npos) << r.out;
    r = run({"help", "getpciecfg"});
    EXPECT_NE(r.out.find("getpciecfg -- Display the assignment of PCIe slots.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Virtual Adapter"), std::string::npos) << r.out;
}

TEST_F(StorageChassis, PciecfgServerIndexInRows) {
    // Map mode 2 with 4 slots a row: server index 6 on a slot of sub-slots is location 2b.
    vtest::fact("slot", "2", "status", "4");
    vtest::fact("server", "2b", "present", "1");
    vtest::fact("server", "2b", "bladeSlotName", "NODE-2B");
    vtest::fact("pcieslot", "1", "server", "6");
    const auto r = run({"getpciecfg", "-c", "pcie.chassisslot.1"});
    EXPECT_NE(r.out.find("Server Mapping             NODE-2B\nServer Slot                2b\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Server Presence            Present\n"), std::string::npos) << r.out;
    // The mapping stays while the server is gone, so the presence becomes Not Present. N/A is kept
    // for slots that have no server assigned.
    vtest::fact("server", "2b", "present", "0");
    EXPECT_NE(run({"getpciecfg", "-c", "pcie.chassisslot.1"}).out.find("Server Presence            Not Present\n"),
              std::string::npos);
}

TEST_F(StorageChassis, PciecfgRideThroughTimeoutZero) {
    // Only the timeout changes, so the mode must still read enabled: zero means no time limit and
    // does not switch the mode off.
    vtest::fact("pcie", "chassis", "rideThruTimeout", "0");
    EXPECT_EQ(run({"getpciecfg", "-r"}).out, "  Ride-through mode enabled\n  Ride through timeout 0 (infinite) secs\n");
}

TEST(PcieAssignState, EveryState) {
    // Several rows set more than one bit to fix which wins. With 0x1, waiting for an adapter (0x2)
    // goes before the blade restart (0x10); without 0x1, adapter power off (0x4) goes before it.
    // The last row shows that 0x2, 0x8 and 0x20 mean nothing pending unless 0x1 is set.
    const struct {
        uint32_t flags;
        const char *text;
    } cases[] = {
        {0x1 | 0x2 | 0x10, "Pending Assignment; Pending adapter insertion"},
        {0x1 | 0x4, "Pending Assignment; Pending adapter power off"},
        {0x1 | 0x8, "Pending Assignment; Pending blade power on"},
        {0x1 | 0x10, "Pending Assignment; Pending blade power off/restart"},
        {0x1 | 0x20, "Pending Assignment; Pending chassis power on"},
        {0x1 | 0x40, "Pending Assignment; Pending adapter on"},
        {0x1 | 0x80, "Assigned"},
        {0x4 | 0x10, "Pending Unassignment; Pending adapter power off"},
        {0x10, "Pending Unassignment; Pending blade power off/restart"},
        {0x2 | 0x8 | 0x20, "Unassigned"},
    };
    for (const auto &c : cases) {
        // The decoder is given no buffer size, so the caller must provide enough room; the longest
        // text here has 53 characters plus the terminator. A fresh empty buffer for each row keeps
        // an earlier text from passing for a new one.
        char text[128] = "";
        EXPECT_EQ(DecodePcieAssignState(c.flags, text), VELMAR_OK);
        EXPECT_STREQ(text, c.text) << c.flags;
    }
}

TEST_F(StorageChassis, PciecfgHelpWithVirtualAdapters) {
    // The storage chassis has virtual adapters by default, so no fact is needed to obtain the long
    // help.
    const auto r = run({"help", "getpciecfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\ngetpciecfg -- Display the assignment of PCIe slots/adapters and Virtual Adapters\n"
                     "NOTE: Lengthy PCIe Card Name and Server Slot Name is truncated when displaying assignment for "
                     "all the PCIE slots.\n\n"
                     "Usage:\n\n"
                     "velmar getpciecfg [-c <FQDD>]\n"
                     "velmar getpciecfg -a\n\n" +
                         kRule +
                         "\n\nValid Options:\n\n"
                         "-a                 : Option to display the assignment of PCIe slots and \n"
                         "                     Virtual Adapters\n"
                         "-c                 : Option to select a particular PCIe adapter or \n"
                         "                     Virtual Adapter\n"
                         "FQDD               : FQDD Key of selected PCIe slot or Virtual Adapter\n"
                         "-r                 : Option to display the ride-through configuration \n"
                         "                     settings\n\n" +
                         kRule +
                         "\n\nUsage Examples:\n\n"
                         "- Display FQDDs of all the PCIe slots and PCIe Virtual Adapters\n"
                         "  velmar getpciecfg\n"
                         "- Display the assignment of PCIe slots/adapters and Vitual Adapters\n"
                         "  velmar getpciecfg -a\n"
                         "- Display the properties of a specified Virtual Adapter selected by FQDD key\n"
                         "  velmar getpciecfg -c RAID.ChassisIntegrated.2-1-4\n"
                         "- Display the properties of a specified PCIe slot selected by FQDD key\n"
                         "  velmar getpciecfg -c pcie.chassisslot.1\n"
                         "- Display ride-through properties \n"
                         "  velmar getpciecfg -r\n");
}

TEST_F(SledChassis, PciecfgHelpWithoutVirtualAdapters) {
    // This fixture does not plant the board fact by itself, unlike the parameterised one. The
    // short help also leaves out -r, although the sled accepts that option.
    vtest::fact("capability", "chassis", "pcieSwitchBoard", "1");
    const auto r = run({"help", "getpciecfg"});
    EXPECT_EQ(r.out, "\ngetpciecfg -- Display the assignment of PCIe slots.\n"
                     "NOTE: Lengthy PCIe Card Name and Server Slot Name is truncated when displaying assignment for "
                     "all the PCIE slots.\n\n"
                     "Usage:\n\n"
                     "velmar getpciecfg [-c <FQDD>]\n"
                     "velmar getpciecfg -a\n\n" +
                         kRule +
                         "\n\nValid Options:\n\n"
                         "-a                 : Option to display the assignment of PCIe slots\n"
                         "-c                 : Option to select a particular PCIe slot\n"
                         "FQDD               : FQDD Key of selected PCIe slot\n\n" +
                         kRule +
                         "\n\nUsage Examples:\n\n"
                         "- Display FQDDs of all the PCIe slots\n"
                         "  velmar getpciecfg\n"
                         "- Display the assignment of PCIe slots\n"
                         "  velmar getpciecfg -a\n"
                         "- Display the properties of a specified PCIe slot selected by FQDD key\n"
                         "  velmar getpciecfg -c pcie.chassisslot.1 \n\n");
}
