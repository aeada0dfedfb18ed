// getslotcounts, clrslotcounts and getchassislayout: the slot insertion counters, their reset and the layout
// of a sled chassis.
#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "fixture.h"
#include "store.h"

using vtest::Chassis;
using namespace vtest::service;

namespace {

// Checks the commands that list and reset slot insertion counters and the one that reports a sled
// chassis layout. A test prepares simulated facts, configuration values or one-time faults, calls
// the command through the fixture and compares status, full output and often the last syslog text.
// The facts and the login last across the runs of a test, so a later step builds on what an
// earlier one left behind.
constexpr const char kNoOptions[] = "ERROR: Invalid syntax. The specified subcommand does not require any options.\n";
constexpr const char kFailed[] = "ERROR: Unable to perform requested operation.\n";

// Builds the listing a correct run prints. Slot numbers start at 1, so perSlot[0] becomes the line
// of slot 1; an empty vector yields the head and the closing blank line alone.
std::string counts(const std::string &version, const std::vector<int> &perSlot) {
    std::string text = "Midplane Version: " + version + "\n\nSlot\t#Insertions\n----\t-----------\n";
    // A line takes 4 + 1 + 11 + 1 = 17 characters plus the terminator, which fits in 32 bytes.
    char line[32];
    for (size_t n = 0; n < perSlot.size(); ++n) {
        std::snprintf(line, sizeof line, "%4d\t%11d\n", static_cast<int>(n + 1), perSlot[n]);
        text += line;
    }
    return text + "\n";
}

} // namespace

TEST_F(Chassis, SlotCountsWithTheMidplaneVersion) {
    const auto r = run({"getslotcounts"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, counts("1.1", {3, 1, 5, 0, 2, 0, 1, 0, 4, 2, 0, 0, 0, 0, 1, 0}));
    // An unknown revision is never shown as a negative one.
    for (const char *revision : {"1", "0", "-3"}) {
        // Revision 1 must read as 1.0, while both 0 and -3 must fall back to [UNDEFINED].
        sim::setFact("chassis", "chassis", "midplaneRevision", revision);
        const std::string out = run({"getslotcounts"}).out;
        EXPECT_EQ(out.substr(0, out.find('\n')),
                  std::string("Midplane Version: ") + (std::string(revision) == "1" ? "1.0" : "[UNDEFINED]"));
    }
    sim::setFact("chassis", "chassis", "midplaneRevision", "2");
    // The fault lasts for one call: this run shows [UNDEFINED], although revision 2 is stored, and
    // the next one shows 1.1 again.
    sim::setFault("ZHCReadMidPlaneRevision", 0x2E01, 1);
    EXPECT_EQ(run({"getslotcounts"}).out.substr(0, 30), "Midplane Version: [UNDEFINED]\n");
    // With no slots the listing keeps its head and its closing blank line.
    vtest::setCfg("CHASSIS_STATS_SLOT_PRESENCE_insertions", "0");
    EXPECT_EQ(run({"getslotcounts"}).out, counts("1.1", {}));
}

TEST_F(Chassis, SlotCountFailures) {
    // A stray option yields two messages, the specific one first and the general failure after it.
    EXPECT_EQ(run({"getslotcounts", "-x"}).out, std::string(kNoOptions) + kFailed);
    EXPECT_EQ(journalTexts("syslog").back(), "velmar getslotcounts failed, STATUS = 0x6201");
    loginAs("operator");
    const auto rights = run({"getslotcounts"});
    EXPECT_EQ(rights.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(rights.out, std::string("ERROR: insufficient privileges\n") + kFailed);
    loginAs("root");
    // The fault hits the first configuration read, so the failure text stands without any listing
    // before it. It is used up here and does not disturb the 4097 case below.
    sim::setFault("cfgGetByName", 0x2E01, 1);
    const auto unread = run({"getslotcounts"});
    EXPECT_EQ(unread.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(unread.out, std::string("ERROR: unable to access chassis configuration\n") + kFailed);
    // A slot count beyond what an index can address is not read as a smaller one.
    vtest::setCfg("CHASSIS_STATS_SLOT_PRESENCE_insertions", "4097");
    EXPECT_EQ(run({"getslotcounts"}).status, VELMAR_ERR_FAILED);
    // A slot whose counter cannot be read is left out and fails the command after the listing.
    vtest::setCfg("CHASSIS_STATS_SLOT_PRESENCE_insertions", "17");
    // The setup has counters for 16 slots. With a count of 17 the 16 known lines still appear, and
    // the failure text follows them.
    const auto missing = run({"getslotcounts"});
    EXPECT_EQ(missing.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(missing.out, counts("1.1", {3, 1, 5, 0, 2, 0, 1, 0, 4, 2, 0, 0, 0, 0, 1, 0}) + kFailed);
}

TEST_F(Chassis, SlotCountsThatDoNotFitStopTheListing) {
    vtest::setCfg("CHASSIS_STATS_SLOT_PRESENCE_insertions", "300");
    // Each counter holds its own slot number, so the line of slot 235 shows 235 twice and can be
    // searched for without ambiguity.
    for (int n = 1; n <= 300; ++n) sim::cfgSet("CHASSIS_STATS_SLOT_PRESENCE_insertions", std::to_string(n), n);
    const auto r = run({"getslotcounts"});
    EXPECT_EQ(r.status, VELMAR_ERR_NO_MEMORY);
    // The memory message comes ahead of the part of the listing that did fit.
    EXPECT_EQ(r.out.find("ERROR: Unable to allocate memory needed to perform operation.\n"), 0u);
    // 4,064 bytes hold the head and 235 slot lines.
    EXPECT_NE(r.out.find("\n 235\t        235\n"), std::string::npos);
    EXPECT_EQ(r.out.find("\n 236\t"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - std::string(kFailed).size()), kFailed);
}

TEST_F(Chassis, SlotCountersAreResetForAFullyPrivilegedSession) {
    const auto r = run({"clrslotcounts"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "slot insertion counters reset successfully\n");
    // Comparing the whole vector also proves that the program was started exactly once.
    EXPECT_EQ(runnerCalls("/usr/sbin/slamd"), std::vector<std::string>{R"(["slamd","-nC"])"});
    // The reset clears the values but keeps the number of slots, so 16 zero lines remain.
    EXPECT_EQ(run({"getslotcounts"}).out, counts("1.1", std::vector<int>(16, 0)));

    EXPECT_EQ(run({"clrslotcounts", "now"}).out, std::string(kNoOptions) + kFailed);
    sim::setFact("runner", "/usr/sbin/slamd", "status", "3");
    // The program's exit status 3 is what the log shows, whereas the caller gets the general
    // VELMAR_ERR_FAILED.
    sim::setFault("exec:/usr/sbin/slamd", 3, 1);
    const auto failed = run({"clrslotcounts"});
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, std::string("ERROR: unable to reset slot insertion counters\n") + kFailed);
    EXPECT_EQ(journalTexts("syslog").back(), "velmar clrslotcounts failed, STATUS = 0x3");

    // The process identity does not stand in for the caller's rights.
    loginAs("operator");
    const auto rights = run({"clrslotcounts"});
    EXPECT_EQ(rights.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(rights.out, std::string("ERROR: insufficient privileges\n") + kFailed);
    EXPECT_EQ(journalTexts("syslog").back(), "velmar clrslotcounts failed, STATUS = 0x6201");
}

TEST_F(Chassis, ChassisLayoutOfTheSledChassis) {
    EXPECT_EQ(run({"getchassislayout"}).out, "ERROR: Invalid subcommand specified.\n"); // sled chassis only
    open("sled");
    struct Case {
        const char *slot1, *slot3;
        const char *out;
    };
    // The layout depends on the pair of states in slots 1 and 3, and the order matters: 1 with 4
    // gives 0, 4 with 1 gives 3.
    for (const Case &c : {Case{"1", "1", "Chassis layout = 2\n\n"}, Case{"4", "4", "Chassis layout = 1\n\n"},
                          Case{"1", "4", "Chassis layout = 0\n\n"}, Case{"4", "1", "Chassis layout = 3\n\n"}}) {
        sim::setFact("slot", "1", "status", c.slot1);
        sim::setFact("slot", "3", "status", c.slot3);
        const auto r = run({"getchassislayout"});
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, c.out) << c.slot1 << c.slot3;
    }
    // Unlike the slot count commands, this one does not add the general failure text after the
    // option error.
    EXPECT_EQ(run({"getchassislayout", "-v"}).out, kNoOptions);
    // The one-time fault strikes the first slot read, so the log names slot 1. Its code reaches
    // the caller unchanged.
    sim::setFault("bm_get_blade_slot_info", 0x2E01, 1);
    const auto failed = run({"getchassislayout"});
    EXPECT_EQ(failed.status, 0x2E01u);
    EXPECT_EQ(failed.out, kFailed);
    EXPECT_EQ(journalTexts("syslog").back(), "velmar getchassislayout for slot 1 failed, STATUS = 0x2E01");
}
