// getpminfo: the five sections on each family, the rows that depend on the power features and budget rows, the
// value texts, the start times that the power manager's clears move, and the fetch failures.
#include <string>
#include <vector>

#include "fixture.h"
#include "power_mgr.h"
#include "report_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

// Runs the power report on simulated chassis and compares its text with rows padded to a fixed
// column. Tests on this fixture repeat for each family and take the family's own figures from a
// lookup, while the value, start time and help tests use one chassis. Planted facts change what
// the power data says, platform settings change which rows and policy names are available, and
// planted failures hit the fetch behind each section. All of these must be set before the run they
// are meant to affect.
class Pminfo : public EachFamily {};

namespace {

// Pads the label to 47 characters before the equals sign. The longest label, "Input Power
// Allocated to Chassis Infrastructure", has exactly 47 and gets no blanks; a longer one would make
// the unsigned subtraction wrap and the string constructor throw.
std::string row(const std::string &label, const std::string &value) {
    return label + std::string(47 - label.size(), ' ') + " = " + value + "\n";
}

// Filled by position in figuresOf, so the order of the members must match the order of the values
// there. The pointers refer to string literals, which last for the whole run, so copies can be
// returned freely.
struct Figures {
    const char *input, *idle, *potential, *current, *energy, *cap, *capacity, *reserve;
};

// The last return serves the sled and also a family name not tested above it, so a new family
// would silently get the sled's figures. In each set the reserve is half the capacity, rounded
// down: 16685 W gives 8342 W.
Figures figuresOf(const std::string &family) {
    if (family == "blade")
        return {"2100 W (7165 BTU/h)",
                "1480 W (5050 BTU/h)",
                "3120 W (10646 BTU/h)",
                "9.6 A",
                "18342.6 kWh",
                "12000 W",
                "16685 W",
                "8342 W"};
    if (family == "storage")
        return {"640 W (2184 BTU/h)",
                "410 W (1399 BTU/h)",
                "980 W (3344 BTU/h)",
                "2.9 A",
                "5120.4 kWh",
                "2800 W",
                "2800 W",
                "1400 W"};
    return {"420 W (1433 BTU/h)",
            "260 W (887 BTU/h)",
            "760 W (2593 BTU/h)",
            "1.9 A",
            "3310.9 kWh",
            "1600 W",
            "1600 W",
            "800 W"};
}

} // namespace

TEST_P(Pminfo, EverySection) {
    const Figures f = figuresOf(GetParam());
    // Until something is cleared, the peak, minimum and energy statistics share this one start
    // time.
    const std::string start = "00:00:00 01/01/2026";
    // Builds the complete report so that the section order is checked too. Peak and minimum power
    // are written as literals because they are the same on each family, and their BTU/h value has
    // no brackets, unlike the input, idle and potential figures.
    std::string expected =
        "\n[Real-Time Power Statistics]\n" + row("System Input Power", f.input) +
        row("Peak System Power", "2550 W 8701 BTU/h") + row("Peak System Power Start Time", start) +
        row("Peak System Power Timestamp", "08:00:00 01/05/2026") + row("Minimum System Power", "900 W 3071 BTU/h") +
        row("Minimum System Power Start Time", start) + row("Minimum System Power Timestamp", "03:10:00 01/04/2026") +
        row("System Idle Power", f.idle) + row("System Potential Power", f.potential) +
        row("System Input Current Reading", f.current) + "\n[Real-Time Energy Statistics]\n" +
        row("System Energy Consumption", f.energy) + row("System Energy Consumption Start Time", start) +
        row("System Energy Consumption Timestamp", "11:30:00 01/12/2026") + "\n[System Power Status]\n" +
        row("Chassis Power State", "ON") + row("Overall Power Health", "OK") + row("Redundancy", "Yes") +
        "\n[System Power Policy Configuration]\n" + row("System Input Power Cap", f.cap) +
        row("Redundancy Policy", "Grid Redundancy");
    // Dynamic engagement where the power features have it (bit 0x4).
    if (GetParam() != "sled") expected += row("Dynamic PSU Engagement Enabled", "No");
    // With the default settings the budget section stops after these two rows on each family.
    expected += "\n[Power Budgeting]\n" + row("System Input Max Power Capacity", f.capacity) +
                row("Input Redundancy Reserve", f.reserve);
    const auto r = run({"getpminfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, expected);
}

TEST_P(Pminfo, BudgetRowsAndOptions) {
    // 0xF8 has five bits set, 0x8 to 0x80, and five further budget rows appear in the expected
    // tail.
    vtest::platinfo("powerBudgetRows", 0xF8);
    // Gives the sled the engagement row it otherwise lacks, so one expected tail fits all
    // families.
    vtest::platinfo("powerFeatures", 0x4);
    const Figures f = figuresOf(GetParam());
    const bool blade = GetParam() == "blade";
    auto r = run({"getpminfo"});
    // The total available is the capacity less both allocations: 16685 - 2450 - 700 = 13535 W on
    // the blade. On the smaller chassis the same sum goes below zero, 2800 - 3150 = -350 W and
    // 1600 - 3150 = -1550 W, and is printed with its sign.
    const std::string tail = row("Dynamic PSU Engagement Enabled", "No") + "\n[Power Budgeting]\n" +
                             row("System Input Max Power Capacity", f.capacity) +
                             row("Input Redundancy Reserve", f.reserve) +
                             row("Input Power Allocated to Servers", "2450 W") +
                             row("Input Power Allocated to Chassis Infrastructure", "700 W") +
                             row("Total Input Power Available for Allocation", blade                     ? "13535 W"
                                                                               : GetParam() == "storage" ? "-350 W"
                                                                                                         : "-1550 W") +
                             row("Standby Input Power Capacity", "1200 W") +
                             row("Power Available for Server Power-on", blade ? "11085 W" : "1500 W");
    // Stops the test when the output is too short; otherwise the unsigned subtraction in the next
    // line would wrap and substr would throw.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    // Any argument is refused.
    r = run({"getpminfo", "-x"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
}

TEST_P(Pminfo, FailedFetches) {
    // A failed section keeps its title; the last fetch decides the status.
    vtest::fail("SYSTEM.PowerMgmtInfo.get", 0x2E05, 1);
    auto r = run({"getpminfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out.rfind("\n[Real-Time Power Statistics]\n\n[Real-Time Energy Statistics]\n", 0), 0u) << r.out;
    // Without a count the failure stays in force for each fetch. All five titles still appear, and
    // the error line comes once, after the last of them.
    vtest::fail("SYSTEM.PowerMgmtInfo.get", 0x2E05);
    r = run({"getpminfo"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, "\n[Real-Time Power Statistics]\n\n[Real-Time Energy Statistics]\n\n[System Power Status]\n"
                     "\n[System Power Policy Configuration]\n\n[Power Budgeting]\n"
                     "ERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getpminfo failed, STATUS = 0x2E05"));
    // This status is translated to the privilege error with its own message, whereas 0x2E05 above
    // comes back as it is.
    vtest::fail("SYSTEM.PowerMgmtInfo.get", 0x2018);
    r = run({"getpminfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    const std::string privilege = "ERROR: Insufficient user privileges to perform operation.\n";
    ASSERT_GE(r.out.size(), privilege.size());
    EXPECT_EQ(r.out.substr(r.out.size() - privilege.size()), privilege);
}

VTEST_ALL_FAMILIES(Pminfo);

TEST_F(Chassis, PminfoValueTexts) {
    // Each row plants one value and names the line it must produce. In the first, L, P, O and R
    // turn into (, %, | and ) once each, so "L1 POL PR R" becomes "(1 %|L P) R" with the later L,
    // P and R left alone. Numbers without a known meaning, such as health 9, are printed as they
    // are.
    const struct {
        const char *key, *value;
        std::string expected;
    } cases[] = {
        // Only the first of each placeholder letter is put back.
        {"acPower", "L1 POL PR R", row("System Input Power", "(1 %|L P) R")},
        {"acPowerHi", "LOPR", row("Peak System Power", "(|%)")},
        {"acPowerHiTime", "LOPR", row("Peak System Power Timestamp", "LOPR")}, // shown as read
        {"zhcPowerHealth", "3", row("Overall Power Health", "OK")},
        {"zhcPowerHealth", "6", row("Overall Power Health", "Not OK")},
        {"zhcPowerHealth", "2", row("Overall Power Health", "Unknown")},
        {"zhcPowerHealth", "9", row("Overall Power Health", "9")},
        {"psuRedundancyState", "4", row("Redundancy", "")},
        {"psuRedundancyState", "2", row("Redundancy", "No")},
        {"psuRedundancyState", "7", row("Redundancy", "7")},
        {"psuRedundancy", "0", row("Redundancy Policy", "None")},
        {"psuRedundancy", "2", row("Redundancy Policy", "Power Supply Redundancy")},
        {"psuRedundancy", "3", row("Redundancy Policy", "3")}, // the policies mask has no 0x8
        {"psuRedundancy", "4", row("Redundancy Policy", "4")},
        {"psuDynEng", "1", row("Dynamic PSU Engagement Enabled", "Yes")},
        {"psuDynEng", "2", row("Dynamic PSU Engagement Enabled", "No")},
    };
    for (const auto &c : cases) {
        // The old value is saved and put back after the run, so that each row starts from the
        // default data and several rows can use the same key.
        const std::string before = sim::factOr("powermgmt", "chassis", c.key, "");
        vtest::fact("powermgmt", "chassis", c.key, c.value);
        const auto r = run({"getpminfo"});
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.key << "=" << c.value << "\n" << r.out;
        vtest::fact("powermgmt", "chassis", c.key, before);
    }
    // Bit n of the mask allows policy n to be named: 0x18 is 0x8 for policy 3 plus 0x10 for policy
    // 4. Under the default mask the same two values were printed as bare numbers in the rows
    // above.
    vtest::platinfo("redundancyPolicies", 0x18);
    vtest::fact("powermgmt", "chassis", "psuRedundancy", "3");
    EXPECT_NE(run({"getpminfo"}).out.find(row("Redundancy Policy", "Redundancy Alerting Only")), std::string::npos);
    vtest::fact("powermgmt", "chassis", "psuRedundancy", "4");
    EXPECT_NE(run({"getpminfo"}).out.find(row("Redundancy Policy", "Fault Tolerant Redundancy")), std::string::npos);
}

TEST_F(Chassis, PminfoChassisPowerStateAndStartTimes) {
    vtest::fact("power", "chassis", "state", "off");
    EXPECT_NE(run({"getpminfo"}).out.find(row("Chassis Power State", "OFF")), std::string::npos);
    // Replaces the OFF state planted just before, which gives the third text of the power state
    // row.
    vtest::poweringOn("chassis");
    EXPECT_NE(run({"getpminfo"}).out.find(row("Chassis Power State", "Powering ON")), std::string::npos);
    // The statistics start where the power manager last cleared them.
    vtest::fact("power", "chassis", "waterMarkClearedTime", "1767312000");
    auto r = run({"getpminfo"});
    EXPECT_NE(r.out.find(row("Peak System Power Start Time", "00:00:00 01/02/2026") +
                         row("Peak System Power Timestamp", "08:00:00 01/05/2026")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(row("Minimum System Power Start Time", "00:00:00 01/02/2026")), std::string::npos);
    EXPECT_NE(r.out.find(row("System Energy Consumption Start Time", "00:00:00 01/01/2026")), std::string::npos);
    // Energy has its own clear, called here through the test's session. Only the disappearance of
    // the old start time is checked, not which time replaces it.
    ASSERT_EQ(mms_power_ac_kwh_clear(sid_), 0u);
    r = run({"getpminfo"});
    EXPECT_EQ(r.out.find(row("System Energy Consumption Start Time", "00:00:00 01/01/2026")), std::string::npos)
        << r.out;
}

TEST_F(Chassis, PminfoHelp) {
    const auto r = run({"help", "getpminfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\ngetpminfo -- get power management status information\n\nUsage:\n\nvelmar getpminfo\n\n");
}
