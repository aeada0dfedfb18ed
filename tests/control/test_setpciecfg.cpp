// setpciecfg: the privilege test before everything, the syntax and value refusals, assignments and
// unassignments as getpciecfg then shows them, every kind of assignment outcome, the ride-through settings, the
// help sections and the families that do not have the command.
#include <string>
#include <vector>

#include "fixture.h"
#include "reports/report_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// This command prints its syntax and value refusals without the "ERROR: " prefix that its
// privilege message carries. The tests compare the whole output, so a changed space or newline
// fails them.
const std::string kSyntax = "The syntax of the command specified is not correct.\n";
const std::string kInvalid = "The specified value is invalid.\n";
// An accepted request is answered in the same " code : text" form as the refusals of the service,
// so the text alone does not tell success from failure. The tests check the status as well.
const std::string kOk = " IOV000 : The requested operation was successfully completed.\n";

// The tests change assignments with one command and read them back with another, so a change
// counts only once getpciecfg reports it.
class Setpciecfg : public StorageChassis {
protected:
    // The assignment status of a slot or virtual adapter as getpciecfg shows it.
    std::string status(const std::string &fqdd) {
        const std::string out = run({"getpciecfg", "-c", fqdd}).out;
        // Both labels are padded to 27 characters, which is the offset used below, and a new label
        // must have the same width. The search is case-sensitive, so "Status" does not match
        // inside "Assignment status".
        for (const char *label : {"Assignment status          ", "Status                     "}) {
            const size_t at = out.find(label);
            // The value runs from the end of the label to the end of its line. With the label at
            // 100 and the newline at 137 it is the 10 characters from 127, "Unassigned". Without a
            // newline the length is huge and substr stops at the end of the text.
            if (at != std::string::npos) return out.substr(at + 27, out.find('\n', at) - at - 27);
        }
        // With neither label found, the whole output is returned, so a failed comparison shows
        // what getpciecfg printed instead.
        return out;
    }
};

} // namespace

// The bare command is a syntax error for a user with rights, yet here it gets the privilege error.
// That fixes the order of the two tests, and even the help section is refused.
TEST_F(Setpciecfg, PrivilegesComeFirst) {
    loginAs("operator");
    // The first element spells out its type because the type of a braced range is deduced from it.
    // The plain braces after it are then converted to the same type.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"setpciecfg"},
                                                  {"setpciecfg", "help", "assign"},
                                                  {"setpciecfg", "ridethru", "-e"},
                                                  {"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "3"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words.size();
        EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    }
    // The last request in the list was well formed, so this shows that the refusal came before the
    // assignment and not merely in the output.
    EXPECT_EQ(status("pcie.chassisslot.8"), "Unassigned");
}

// Each case must be refused with the text that fits it: a wrong form gets the syntax text, a
// well-formed request with an unusable value gets the other one.
TEST_F(Setpciecfg, SyntaxAndValueRefusalsChangeNothing) {
    // A descriptor of 64 characters is refused as an invalid value. A short descriptor of an
    // absent slot, such as pcie.chassisslot.33 in OutcomesOfTheService, gets the SWC0244 message
    // instead.
    const std::string longFqdd(64, 'x');
    const struct {
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {{"setpciecfg"}, kSyntax},
        {{"setpciecfg", "help"}, kSyntax},
        {{"setpciecfg", "help", "all"}, kSyntax},
        {{"setpciecfg", "bogus"}, kSyntax},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i"}, kSyntax},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-x", "3"}, kSyntax},
        {{"setpciecfg", "assign", "-x", "pcie.chassisslot.8", "-i", "3"}, kSyntax},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "3", "x"}, kSyntax},
        {{"setpciecfg", "unassign", "-c"}, kSyntax},
        {{"setpciecfg", "unassign", "-i", "pcie.chassisslot.1"}, kSyntax},
        {{"setpciecfg", "unassign", "-c", "pcie.chassisslot.1", "x"}, kSyntax},
        {{"setpciecfg", "ridethru"}, kSyntax},
        {{"setpciecfg", "ridethru", "-x"}, kSyntax},
        {{"setpciecfg", "ridethru", "-e", "1"}, kSyntax},
        {{"setpciecfg", "ridethru", "-t", "60", "x"}, kSyntax},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "0"}, kInvalid},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "5x"}, kInvalid},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "5"}, kInvalid}, // above the 4 slots
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "-1"}, kInvalid},
        {{"setpciecfg", "assign", "-c", "pcie.chassisslot.8", "-i", "99999999999"}, kInvalid},
        {{"setpciecfg", "assign", "-c", longFqdd, "-i", "3"}, kInvalid},
        {{"setpciecfg", "ridethru", "-t", "abc"}, kInvalid},
        {{"setpciecfg", "ridethru", "-t", "60s"}, kInvalid},
        {{"setpciecfg", "ridethru", "-t", ""}, kInvalid},
        {{"setpciecfg", "ridethru", "-t", "99999999999"}, kInvalid},
        {{"setpciecfg", "ridethru", "-t", "30"}, kInvalid},   // refused by the service
        {{"setpciecfg", "ridethru", "-t", "1801"}, kInvalid}, // refused by the service
    };
    for (const auto &c : cases) {
        const auto r = run(c.words);
        // Both kinds of refusal share one status, so only the text tells them apart. The label is
        // the last word of the case, and several cases end in the same word.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
    }
    // Most of the refused assignments name slot 8. One that got through would show here as
    // assigned or pending.
    EXPECT_EQ(status("pcie.chassisslot.8"), "Unassigned");
    // These are the settings the chassis starts with. A timeout read leniently, such as "60s"
    // taken as 60, would replace the 300.
    EXPECT_EQ(run({"getpciecfg", "-r"}).out, "  Ride-through mode enabled\n  Ride-through timeout 300 secs\n");
}

// Walks one slot and two virtual adapters through pending and final states. The steps build on
// each other: server 3 stays off once it is switched off, and so does server 1.
TEST_F(Setpciecfg, AssignmentsWaitForTheServerToPowerOff) {
    // Server 3 is on: the assignment waits for it to power off or restart.
    auto r = run({"setpciecfg", "ASSIGN", "-C", "pcie.chassisslot.8", "-I", "3"});
    // The subcommand and option letters are given in capitals here, and the slot's name changes
    // case between the commands, so none of them may be matched by exact case.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kOk);
    // VELMAR_OK means that the request was accepted, not that the device has moved. The pending
    // state has to be read separately.
    EXPECT_EQ(status("PCIE.ChassisSlot.8"), "Pending Assignment; Pending blade power off/restart");
    // Only the power fact changes here. No second setpciecfg is sent, so the pending assignment
    // completes by itself.
    vtest::fact("power", "3", "state", "off");
    EXPECT_EQ(status("PCIE.ChassisSlot.8"), "Assigned");
    const std::string table = run({"getpciecfg", "-a"}).out;
    // The space after the 8 keeps the search from matching a longer number that begins with 8.
    const size_t row = table.find("PCIe slot-8 ");
    // This must stop the test, because substr throws when it is given npos as its start.
    ASSERT_NE(row, std::string::npos) << table;
    // The search is cut to the one line of slot 8, so SLOT-03 in the row of another device does
    // not count.
    EXPECT_NE(table.substr(row, table.find('\n', row) - row).find(" SLOT-03 "), std::string::npos) << table;
    // A powered-off server gives the device back at once; one that is on keeps it until it powers off.
    r = run({"setpciecfg", "unassign", "-c", "pcie.chassisslot.8"});
    // Server 3 is still off from the step above, which is why this unassignment ends at once and
    // shows no pending state.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(status("pcie.chassisslot.8"), "Unassigned");
    r = run({"setpciecfg", "unassign", "-c", "RAID.ChassisIntegrated.1-1-1"});
    // The request named the adapter through controller 1, and the status is read through
    // controller 2. 1-1-1 and 2-1-1 must therefore give the same answer.
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(status("RAID.ChassisIntegrated.2-1-1"), "Pending Unassignment; Pending blade power off/restart");
    // Server 1 holds this adapter, so its power state is the one that lets the unassignment
    // finish.
    vtest::fact("power", "1", "state", "off");
    EXPECT_EQ(status("RAID.ChassisIntegrated.2-1-1"), "Unassigned");
    // The virtual adapter is one assignment on both storage controllers.
    r = run({"setpciecfg", "assign", "-c", "RAID.ChassisIntegrated.2-1-4", "-i", "1"});
    EXPECT_EQ(r.out, kOk);
    // The assignment went through controller 2 and is read through controller 1. It is complete at
    // once because server 1 was switched off above.
    EXPECT_EQ(status("RAID.ChassisIntegrated.1-1-4"), "Assigned");
}

// An assignment may be made to a slot that is still empty. It is kept as pending and takes effect
// when an adapter appears.
TEST_F(Setpciecfg, AnAssignmentWithoutAdapterWaitsForOne) {
    // The server is switched off first so that the adapter is the one thing the assignment still
    // waits for.
    vtest::fact("power", "2", "state", "off");
    ASSERT_EQ(run({"setpciecfg", "assign", "-c", "pcie.chassisslot.6", "-i", "2"}).status, VELMAR_OK);
    EXPECT_EQ(status("pcie.chassisslot.6"), "Pending Assignment; Pending adapter insertion");
    // Inserting the adapter is enough to complete the assignment; the command is not repeated.
    vtest::fact("pcieslot", "6", "present", "1");
    EXPECT_EQ(status("pcie.chassisslot.6"), "Assigned");
}

// Covers the forms in which a refusal comes back: a single message, a list of messages, a status
// with its own text and a bare error number.
TEST_F(Setpciecfg, OutcomesOfTheService) {
    // Only an accepted request answers 0: a single message is shown with 0x6201.
    auto r = run({"setpciecfg", "assign", "-c", "pcie.chassisslot.1", "-i", "1"});
    // Asking for the assignment that already exists is a failure, not a silent success, so a
    // script that repeats a request must expect this status.
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, " IOV002 : The device is already assigned to the specified server.\n");
    r = run({"setpciecfg", "unassign", "-c", "pcie.chassisslot.3"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, " IOV003 : The device is not assigned to any server.\n");
    // A list of errors: each message, then an empty line.
    r = run({"setpciecfg", "assign", "-c", "pcie.chassisslot.4", "-i", "4"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // Both reasons are reported, not just the first. In a list each message is followed by an
    // empty line, while the single messages above end with one newline.
    EXPECT_EQ(r.out, " IOV004 : The specified server slot does not hold a server.\n\n"
                     " IOV006 : The adapter is shared and cannot be assigned to a single server.\n\n");
    r = run({"setpciecfg", "unassign", "-c", "pcie.chassisslot.33"});
    // The status is passed on as a number here, and the text has no leading space, unlike the IOV
    // messages.
    EXPECT_EQ(r.status, 0x100u);
    EXPECT_EQ(r.out, "SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n");
    vtest::fail("PCIeAssignSlot", 5, 1);
    r = run({"setpciecfg", "assign", "-c", "pcie.chassisslot.5", "-i", "2"});
    // The injected 5 comes back unchanged as the status and appears in the text as four
    // hexadecimal digits, 0x0005.
    EXPECT_EQ(r.status, 5u);
    EXPECT_EQ(r.out, "Data Manager Error: 0x0005\n\n");
    EXPECT_EQ(status("pcie.chassisslot.5"), "Assigned");
}

// Mode and timeout are separate settings, and the test changes one at a time to show that neither
// disturbs the other. Later steps rely on the values left by earlier ones.
TEST_F(Setpciecfg, RideThrough) {
    auto r = run({"setpciecfg", "ridethru", "-d"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kOk);
    // Zero lies below the smallest ordinary timeout of 60 but is accepted, since it stands for no
    // limit. The refused 30 in the table above lies between the two.
    r = run({"setpciecfg", "RIDETHRU", "-T", "0"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kOk);
    // The timeout was stored while the mode was disabled. For zero the label reads "Ride through"
    // without the hyphen, so the two wordings must not be merged.
    EXPECT_EQ(run({"getpciecfg", "-r"}).out,
              "  Ride-through mode disabled\n  Ride through timeout 0 (infinite) secs\n");
    ASSERT_EQ(run({"setpciecfg", "ridethru", "-e"}).status, VELMAR_OK);
    // 1800 is the largest timeout accepted; 1801 is among the refused values above.
    ASSERT_EQ(run({"setpciecfg", "ridethru", "-t", "1800"}).status, VELMAR_OK);
    EXPECT_EQ(run({"getpciecfg", "-r"}).out, "  Ride-through mode enabled\n  Ride-through timeout 1800 secs\n");
    // The mode it already has: the service's message, and no success.
    r = run({"setpciecfg", "ridethru", "-e"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, " IOV007 : The ride-through mode already has the requested setting.\n");
    for (const char *option : {"-d", "-t"}) {
        // The fault is set anew for each option, so that both requests meet it.
        vtest::fail("setRideThruParam", 0x2E05, 1);
        // option[1] is the letter after the dash. -t needs a value, while -d must stand alone,
        // since an extra word would be a syntax error and would not reach the fault.
        r = run(option[1] == 'd' ? std::vector<std::string>{"setpciecfg", "ridethru", option}
                                 : std::vector<std::string>{"setpciecfg", "ridethru", option, "60"});
        // The service's number appears in the text only, and the status is the syntax error. A
        // failed assignment differs: there the number itself is the status.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << option;
        EXPECT_EQ(r.out, "Data Manager Error: 0x2E05\n\n") << option;
    }
    // Had either failed request been stored, this would show the mode disabled or a timeout of 60.
    EXPECT_EQ(run({"getpciecfg", "-r"}).out, "  Ride-through mode enabled\n  Ride-through timeout 1800 secs\n");
}

// The reset does not wait as single unassignments do: no server is switched off here, yet the
// devices read below show no pending state.
TEST_F(Setpciecfg, ResetGivesEveryDeviceBack) {
    ASSERT_EQ(run({"zulresetpcie"}).status, VELMAR_OK);
    const std::string out = run({"getpciecfg", "-a"}).out;
    // "SLOT-0" is the common beginning of the server slot names in the table, such as SLOT-03, so
    // one search covers the servers in slots 1 to 4.
    EXPECT_EQ(out.find("SLOT-0"), std::string::npos) << out;
    EXPECT_EQ(status("pcie.chassisslot.7"), "Unassigned");
    EXPECT_EQ(status("RAID.ChassisIntegrated.1-1-2"), "Unassigned");
}

// The help text is assembled from parts because the ride-through section appears both alone and in
// the full help. An edit to a shared part changes both expectations.
TEST_F(Setpciecfg, HelpSections) {
    // The two rules differ by one dash: the 80 goes before the options and the 79 before the
    // examples.
    const std::string rule79(79, '-'), rule80(80, '-');
    const std::string head = "\nsetpciecfg -- Configuration of PCIe slots and Virtual Adapters\n\nUsage:\n\n";
    const std::string rideUsage = "velmar setpciecfg ridethru -e\nvelmar setpciecfg ridethru -d\n"
                                  "velmar setpciecfg ridethru -t <time out (0, 60-1800)>\n";
    const std::string rideOptions = "-e                 : enable ride-through mode\n"
                                    "-d                 : disable ride-through mode\n"
                                    "-t                 : ride-through time out\n";
    const std::string rideExamples = "- Enable ride-through mode\n  velmar setpciecfg ridethru -e\n\n"
                                     "- Disable ride-through mode\n  velmar setpciecfg ridethru -d\n\n"
                                     "- Set ride-through time out in seconds (0, 60 - 1800; 0 = infinite)\n"
                                     "  velmar setpciecfg ridethru -t <time out value>\n\n";
    auto r = run({"setpciecfg", "HELP", "RIDETHRU"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, head + rideUsage + rule80 + "\nValid Options:\n" + rideOptions + rule79 +
                         "\n\nUsage Examples:\n\n" + rideExamples);
    // The full text comes from the general help command. "setpciecfg help" without a section, or
    // with "all", is a syntax error, as the table of refusals shows.
    r = run({"help", "setpciecfg"});
    EXPECT_EQ(r.out,
              head + "velmar setpciecfg assign -c <FQDD> -i <server slot>\nvelmar setpciecfg unassign -c <FQDD>\n" +
                  rideUsage + rule80 +
                  "\nValid Options:\n"
                  "-c                 : Option to select a particular PCIe adapter or \n"
                  "                     Virtual Adapter\n"
                  "-i                 : Server slot number\n"
                  "FQDD               : FQDD Key of selected PCIe slot or Virtual Adapter\n" +
                  rideOptions + rule79 +
                  "\n\nUsage Examples:\n\n"
                  "- Assign a PCIe slot to a server\n  velmar setpciecfg assign -c pcie.chassisslot.5 -i 2\n\n"
                  "- Assign a Virtual Adapter to a server\n"
                  "  velmar setpciecfg assign -c RAID.ChassisIntegrated.1-1-2  -i 3\n\n"
                  "- Unassign a PCIe slot\n  velmar setpciecfg unassign -c pcie.chassisslot.3\n\n"
                  "- Unassign a Virtual Adapter\n  velmar setpciecfg unassign -c RAID.ChassisIntegrated.1-1-3\n\n" +
                  rideExamples);
    r = run({"setpciecfg", "help", "unassign"});
    // The unassign section leaves out -i, which it does not take, and ends with one more empty
    // line than the ride-through section.
    EXPECT_EQ(r.out,
              head + "velmar setpciecfg unassign -c <FQDD>\n" + rule80 +
                  "\nValid Options:\n"
                  "-c                 : Option to select a particular PCIe adapter or \n"
                  "                     Virtual Adapter\n"
                  "FQDD               : FQDD Key of selected PCIe slot or Virtual Adapter\n" +
                  rule79 +
                  "\n\nUsage Examples:\n\n"
                  "- Unassign a PCIe slot\n  velmar setpciecfg unassign -c pcie.chassisslot.3\n\n"
                  "- Unassign a Virtual Adapter\n  velmar setpciecfg unassign -c RAID.ChassisIntegrated.1-1-3\n\n"
                  "\n");
}

// The request is valid on the storage chassis, so the refusal comes from the family alone, and the
// answer is the one for an unknown subcommand.
TEST_F(Chassis, SetpciecfgOnlyOnTheSharedStorageChassis) {
    const auto r = run({"setpciecfg", "ridethru", "-e"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(SledChassis, SetpciecfgOnlyOnTheSharedStorageChassis) {
    // The switch board capability is turned on to show that it does not make the command available
    // on this family.
    vtest::fact("capability", "chassis", "pcieSwitchBoard", "1");
    const auto r = run({"setpciecfg", "ridethru", "-e"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}
