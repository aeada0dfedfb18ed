// getactiveerrors: the messages of the modules by severity and module, one injected fault seen alike by
// getactiveerrors, getmodinfo and getsensorinfo, the module names and their refusals, absent modules, failed
// list fetches and the help.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;
using vtest::StorageChassis;

// Sets faults in the simulated chassis, runs getactiveerrors and compares its status and text,
// reading getmodinfo and getsensorinfo beside it to see the same fault there. The parameterized
// cases run for each chassis family, whose name GetParam() gives; the cases on Chassis and
// StorageChassis cover names and texts tied to one family. block() builds the expected text of one
// message and lineWith() cuts one row out of another report. Facts and health set in a case stay
// in force for its later runs, so the order of steps within a case matters.
class ActiveErrors : public EachFamily {};

namespace {

// 79 dashes: the line that closes a message block and also the one inside the help text, so both
// expectations change together.
const std::string kRule(79, '-');
const std::string kNone = "There are no messages.\n";
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

// Builds one whole message, closing rule included. Blocks follow each other without a blank line,
// so an expected listing is the plain concatenation of its blocks in report order.
std::string block(const std::string &module, const char *severity, const std::string &message) {
    return "Module ID     = " + module + "\nSeverity      = " + severity + "\nMessage       = " + message + "\n" +
           kRule + "\n";
}

// The line of a report that holds a text, empty when none does.
std::string lineWith(const std::string &out, const std::string &text) {
    // The first occurrence decides the line, so the text passed in must not occur earlier in the
    // report.
    const size_t at = out.find(text);
    if (at == std::string::npos) return {};
    // For a match on the first line rfind gives npos, and npos + 1 wraps to 0, the start of the
    // report.
    const size_t begin = out.rfind('\n', at) + 1;
    // If no newline follows the match, the length is far too large and substr stops at the end of
    // the text.
    return out.substr(begin, out.find('\n', at) - begin);
}

// One fault under the names the three reports use for it: lower case in getactiveerrors,
// capitalised in the other two.
struct Fault {
    const char *module;      // the -m name and the name of the all-module listing
    const char *modinfoName; // its row in getmodinfo
    // The trailing space in these names ends the match, so that "Fan-1 " cannot hit a row such as
    // "Fan-10".
    std::string sensorName;  // its row in getsensorinfo (empty: the report has none)
    const char *message;
};

// One critical fault for each of four kinds of module. Only the sensor row names depend on the
// family: the sled chassis lists fan 1 as "Fan-1A", and an empty name makes the caller skip the
// sensor check.
std::vector<Fault> faultsOf(const std::string &family) {
    const bool blade = family == "blade";
    return {
        {"ps-2", "PS-2", "PS-2 ", "Power supply 2 has failed."},
        {"fan-1", "Fan-1", family == "sled" ? "Fan-1A " : "Fan-1 ", "Fan 1 is not functioning."},
        {"switch-1", "Switch-1", "", "I/O module 1 health is critical."},
        // The sensor report shows the servers' temperatures off the blade enclosure.
        {"server-1", "Server-1", blade ? "" : "Server-1 ", "Server 1 health is critical."},
    };
}

} // namespace

TEST_P(ActiveErrors, NoMessagesOnAHealthyChassis) {
    // Four ways to ask: everything, one severity, one module, and both filters together. "INFO"
    // also shows that the case of a severity does not matter.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"getactiveerrors"},
                                                  {"getactiveerrors", "-s", "critical"},
                                                  {"getactiveerrors", "-m", "chassis"},
                                                  {"getactiveerrors", "-m", "kvm", "-s", "INFO"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK) << words.back();
        EXPECT_EQ(r.out, kNone) << words.back();
    }
}

// Handles one fault at a time and heals it before the next, so each round starts from a healthy
// chassis and the exact comparisons see a single message.
TEST_P(ActiveErrors, AFaultShowsAlikeInEveryReport) {
    for (const Fault &f : faultsOf(GetParam())) {
        ASSERT_EQ(sim_set_module_health(f.module, "critical"), 0) << f.module;
        auto r = run({"getactiveerrors", "-m", f.module});
        EXPECT_EQ(r.status, VELMAR_OK) << f.module;
        EXPECT_EQ(r.out, block(f.module, "Critical", f.message)) << f.module;
        // The unfiltered listing must hold the very same block, module name included, as the
        // listing of the one module.
        EXPECT_NE(run({"getactiveerrors"}).out.find(block(f.module, "Critical", f.message)), std::string::npos)
            << f.module;
        const std::string modinfo = lineWith(run({"getmodinfo", "-m", f.module}).out, f.modinfoName);
        // The health cell is the 16 characters from column 48: "Not OK" with ten spaces or "OK"
        // with fourteen. The row must be at least 48 characters long, as substr throws
        // std::out_of_range beyond the end.
        EXPECT_EQ(modinfo.substr(48, 16), "Not OK          ") << f.module << ": " << modinfo;
        if (!f.sensorName.empty()) {
            // The spaces around the words make this match a whole cell rather than part of another
            // text.
            EXPECT_NE(lineWith(run({"getsensorinfo"}).out, f.sensorName).find(" Not OK "), std::string::npos)
                << f.module;
        }
        // Healthy again: gone from every report.
        ASSERT_EQ(sim_set_module_health(f.module, "ok"), 0);
        EXPECT_EQ(run({"getactiveerrors", "-m", f.module}).out, kNone) << f.module;
        EXPECT_EQ(lineWith(run({"getmodinfo", "-m", f.module}).out, f.modinfoName).substr(48, 16), "OK              ");
        if (!f.sensorName.empty()) {
            EXPECT_EQ(lineWith(run({"getsensorinfo"}).out, f.sensorName).find(" Not OK "), std::string::npos);
        }
    }
    // With every fault healed again the complete listing is back to the single line.
    EXPECT_EQ(run({"getactiveerrors"}).out, kNone);
}

// Faults are set in another order than they are expected in, so the output shows the command's own
// ordering: critical, then non-critical, then information, and the chassis before the I/O module
// within one severity.
TEST_P(ActiveErrors, SeveritiesInOrder) {
    ASSERT_EQ(sim_set_module_health("switch-1", "warning"), 0);
    ASSERT_EQ(sim_set_module_health("ps-1", "critical"), 0);
    ASSERT_EQ(sim_set_module_health("chassis", "warning"), 0);
    // A power supply in state 4 is in standby, which is reported as information and not as a
    // fault.
    vtest::fact("psu", "2", "psuState", "4");
    const std::string critical = block("ps-1", "Critical", "Power supply 1 has failed.");
    // The level "warning" is printed as "NonCritical", and "info" further down as "Information";
    // the option words and the printed words differ.
    const std::string warnings = block("chassis", "NonCritical", "The chassis health is degraded.") +
                                 block("switch-1", "NonCritical", "I/O module 1 health is degraded.");
    const std::string info = block("ps-2", "Information", "Power supply 2 is in standby.");
    auto r = run({"getactiveerrors"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, critical + warnings + info);
    EXPECT_EQ(run({"getactiveerrors", "-s", "Warning"}).out, warnings);
    EXPECT_EQ(run({"getactiveerrors", "-s", "info"}).out, info);
    // Both filters must hold: ps-1 has a message, but a critical one, so asking for warnings
    // leaves nothing.
    EXPECT_EQ(run({"getactiveerrors", "-m", "PS-1", "-s", "warning"}).out, kNone);
    // The name as typed.
    EXPECT_EQ(run({"getactiveerrors", "-m", "PS-1"}).out, block("PS-1", "Critical", "Power supply 1 has failed."));
}

// Every refusal gives the same status and the same single line, whether the option, the severity
// or the module name is at fault.
TEST_P(ActiveErrors, RefusedNames) {
    // The digits read as 1 followed by fifty zeros, far beyond a 64-bit integer. The name must be
    // refused, not wrapped round to some valid number or cut back to "switch-1".
    const std::string longName = "switch-1" + std::string(50, '0');
    std::vector<std::vector<std::string>> cases = {
        {"getactiveerrors", "-s", "error", "-m", "bogus"},
        {"getactiveerrors", "-s", ""},
        {"getactiveerrors", "-x"},
        {"getactiveerrors", "-m", "bogus"},
        {"getactiveerrors", "-m", "server-99"},
        {"getactiveerrors", "-m", "switch-9"},
        {"getactiveerrors", "-m", "ps-0"},
        {"getactiveerrors", "-m", "fan-11"},
        {"getactiveerrors", "-m", "kvm-1"},
        {"getactiveerrors", "-m", "chassis2"},
        {"getactiveerrors", "-m", "zhc-3"},
        {"getactiveerrors", "-m", longName},
    };
    // Some names exist in the shared-storage chassis alone. Elsewhere blower-1 and hdd-1 are
    // refused like any unknown word, although their numbers would be valid there.
    if (GetParam() != "storage") cases.push_back({"getactiveerrors", "-m", "blower-1"});
    if (GetParam() == "storage") {
        // One past the last disk, since disks count from 0 to 24. PCIe slots count from 1 to 8, so
        // both 0 and 9 are refused.
        cases.push_back({"getactiveerrors", "-m", "hdd-25"});
        cases.push_back({"getactiveerrors", "-m", "sarx-3"});
        cases.push_back({"getactiveerrors", "-m", "pcie-9"});
        cases.push_back({"getactiveerrors", "-m", "pcie-0"});
    } else {
        cases.push_back({"getactiveerrors", "-m", "hdd-1"});
    }
    for (const auto &words : cases) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, kSyntax) << words.back();
    }
}

// A well-formed name of a module that is not there is a refused state, not a syntax error.
TEST_P(ActiveErrors, AbsentModules) {
    vtest::fact("iom", "1", "iomPresent", "0");
    vtest::fact("psu", "1", "psuPresent", "0");
    vtest::fact("fan", "2", "FanPresence", "0");
    // server-4 needs no fact, because that slot is empty in the profile of every family.
    // "Switch-1" checks that the message repeats the name as typed.
    for (const char *name : {"Switch-1", "ps-1", "fan-2", "server-4"}) {
        const auto r = run({"getactiveerrors", "-m", name});
        EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE) << name;
        EXPECT_EQ(r.out, std::string("ERROR: ") + name + " is not present.\n") << name;
    }
    // The module is put back first, so that the failed read below is the only reason left for
    // calling it absent.
    vtest::fact("iom", "1", "iomPresent", "1");
    // An I/O module whose presence cannot be read.
    vtest::fail("IOMPresence", 0x2E05, 1);
    const auto r = run({"getactiveerrors", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    // The failed read prints its own line first, then the module counts as not present; the status
    // is that of the absence, not 0x2E05.
    EXPECT_EQ(r.out, kSyntax + "ERROR: switch-1 is not present.\n");
}

TEST_P(ActiveErrors, AFailedListFetchIsAFailure) {
    // Never taken for "no messages": the listing goes on and the first failure is the command's.
    ASSERT_EQ(sim_set_module_health("ps-2", "critical"), 0);
    // The last argument limits the failure to one call, so the runs further down meet only their
    // own failures.
    vtest::fail("GetActiveCriticalErrors", 0x2E05, 1);
    auto r = run({"getactiveerrors"});
    EXPECT_EQ(r.status, 0x2E05u);
    // The ps-2 block still prints and the error line follows it once, at the end.
    EXPECT_EQ(r.out, block("ps-2", "Critical", "Power supply 2 has failed.") +
                         "ERROR: Unable to perform requested operation.\n");
    vtest::fail("GetActiveNonCriticalErrorsEx", 0x2018, 1);
    r = run({"getactiveerrors", "-m", "server-1"});
    // Code 0x2018 comes out as the privilege error with its own text, while 0x2E05 is returned
    // unchanged with the general one.
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // Finding out which servers are present is part of the listing too, so its failure must also
    // reach the status.
    vtest::fail("bm_get_present_blade_locations", 0x2E05, 1);
    r = run({"getactiveerrors", "-s", "critical"});
    EXPECT_EQ(r.status, 0x2E05u);
}

// The TEST_P cases above run only through this instantiation.
VTEST_ALL_FAMILIES(ActiveErrors);

TEST_F(Chassis, ActiveErrorsServerSlots) {
    // Slot 11 is the second slot of the double-height server in slot 3.
    auto r = run({"getactiveerrors", "-m", "server-11"});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    // Slots 3 and 11 lie one above the other, 8 apart. The extension has its own message, which
    // names the slot to ask for instead of saying "not present".
    EXPECT_EQ(r.out, "ERROR: Server in slot 11 is an extension of the server in slot 3.\n");
    ASSERT_EQ(sim_set_module_health("server-3", "warning"), 0);
    r = run({"getactiveerrors", "-m", "Server-3"});
    EXPECT_EQ(r.out, block("Server-3", "NonCritical", "Server 3 health is degraded."));
}

// The controller's message comes before the KVM module's when both are critical.
TEST_F(Chassis, ActiveErrorsControllersAndKvm) {
    ASSERT_EQ(sim_set_module_health("zhc-2", "critical"), 0);
    ASSERT_EQ(sim_set_module_health("kvm", "critical"), 0);
    EXPECT_EQ(run({"getactiveerrors", "-m", "zhc-2"}).out,
              block("zhc-2", "Critical", "Chassis controller 2 health is critical."));
    EXPECT_EQ(run({"getactiveerrors", "-s", "critical"}).out,
              block("zhc-2", "Critical", "Chassis controller 2 health is critical.") +
                  block("kvm", "Critical", "The KVM module has failed."));
    // The peer controller that is not there.
    vtest::fact("zhcunit", "2", "present", "0");
    const auto r = run({"getactiveerrors", "-m", "zhc-2"});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "ERROR: zhc-2 is not present.\n");
}

TEST_F(StorageChassis, ActiveErrorsStorageModules) {
    // Blower m is fan number m + 6 of the service; the all-module listing calls it by its fan number.
    ASSERT_EQ(sim_set_module_health("blower-1", "critical"), 0);
    // Asked for by name, the blower keeps the name as typed, while its message text is the same in
    // both listings.
    EXPECT_EQ(run({"getactiveerrors", "-m", "blower-1"}).out,
              block("blower-1", "Critical", "Blower 1 is not functioning."));
    // Blower 1 is fan 5 here: the full listing prints it as fan-5, and clearing the presence of
    // fan 5 below makes blower-1 absent.
    EXPECT_NE(run({"getactiveerrors"}).out.find(block("fan-5", "Critical", "Blower 1 is not functioning.")),
              std::string::npos);
    vtest::fact("fan", "5", "FanPresence", "0");
    EXPECT_EQ(run({"getactiveerrors", "-m", "blower-1"}).out, "ERROR: blower-1 is not present.\n");
    // Names of modules without messages are accepted: disks 0 to 24, the controllers, the DVD and PCIe slots.
    for (const char *name : {"hdd-0", "hdd-24", "sarx-2", "dvd", "pcie-8", "lcd", "zhc-1"}) {
        const auto r = run({"getactiveerrors", "-m", name});
        EXPECT_EQ(r.status, VELMAR_OK) << name;
        EXPECT_EQ(r.out, kNone) << name;
    }
}

TEST_F(Chassis, ActiveErrorsHelp) {
    const auto r = run({"help", "getactiveerrors"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The whole text is compared, so a change to a range, a blank line or the indentation of the
    // help must be repeated here.
    EXPECT_EQ(r.out, "\ngetactiveerrors -- display ZHC active errors\n\nUsage:\n\n"
                     "velmar getactiveerrors [-s <severity>] [-m <module>]\n\n" +
                         kRule +
                         "\n\nValid Options:\n\n"
                         "-s: <severity> : must be one of the following values:\n"
                         "    critical: errors categorized as critical\n"
                         "    warning : errors categorized as warning\n"
                         "    info    : errors categorized as info\n\n"
                         "-m : <module> : must be one of the following values:\n"
                         "     server-<n> : where n = 1 to 16\n"
                         "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"
                         "     switch-<n> : where n = 1 to 6\n"
                         "     zhc-<n>    : where n = 1, 2\n"
                         "     fan-<n>    : where n = 1 to 9\n"
                         "     ps-<n>     : where n = 1 to 6\n"
                         "     chassis\n"
                         "     kvm\n"
                         "     lcd\n\n"
                         "Usage Examples:\n\n"
                         "- Display entire log:\n  velmar getactiveerrors\n\n"
                         "- Display log of a specific module:\n  velmar getactiveerrors -m server-1\n\n"
                         "- Display specific log:\n  velmar getactiveerrors -m server-1 -s critical\n"
                         "  velmar getactiveerrors -m ps-2 -s warning\n\n"
                         "- Display all informational messages:\n  velmar getactiveerrors -s info\n\n");
}

// Sets the fault through the velmar-sim program instead of sim_set_module_health; both reports
// must see it just the same.
TEST_F(Chassis, ActiveErrorsOfAModuleMadeFaultyByVelmarSim) {
    runProgram("velmar-sim", {"health", "switch-3", "critical"});
    EXPECT_EQ(run({"getactiveerrors", "-m", "switch-3"}).out,
              block("switch-3", "Critical", "I/O module 3 health is critical."));
    EXPECT_EQ(lineWith(run({"getmodinfo", "-m", "switch-3"}).out, "Switch-3").substr(48, 16), "Not OK          ");
    // An unknown module or level changes nothing.
    runProgram("velmar-sim", {"health", "switch-3", "broken"});
    runProgram("velmar-sim", {"health", "widget-1", "ok"});
    // Still the value that "critical" stored for module 3, so neither of the two refused calls
    // overwrote it.
    EXPECT_EQ(sim::factOr("iom", "3", "iomHealth", ""), "5");
}
