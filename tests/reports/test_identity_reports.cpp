// Chassis identity, clock, redundancy and service tag reports: views per family, option errors, failures.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "os_svc.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::EachFamily;
using vtest::SledChassis;

namespace {

// The name is the suffix of the golden text, the words are the command line, and the letters
// select the chassis families that run the case. "bso" runs for three families, "o" for one.
const vtest::GoldenCase kCases[] = {
    {"getsvctag", {"getsvctag"}, "bso"},
    {"getsvctag_m_server1", {"getsvctag", "-m", "server-1"}, "bso"},
    {"help_getsvctag", {"help", "getsvctag"}, "bso"},
    {"help_getassettag", {"help", "getassettag"}, "b"},
    {"help_getzultime", {"help", "getzultime"}, "b"},
    {"help_getchassisname", {"help", "getchassisname"}, "b"},
    {"help_getredundancymode", {"help", "getredundancymode"}, "b"},
    {"getslotname", {"getslotname"}, "bso"},
    {"help_getslotname", {"help", "getslotname"}, "bo"},
    {"getsleduplinkstatus", {"getsleduplinkstatus"}, "o"},
    {"help_getsleduplinkstatus", {"help", "getsleduplinkstatus"}, "o"},
    {"help_getstoragemoduleinfo", {"help", "getstoragemoduleinfo"}, "o"},
};

// Whether the command runner was asked to run the program with these arguments (JSON array text).
bool ranWith(const std::string &path, const std::string &args) {
    // The whole argument list must match, so an added or changed argument counts as a different
    // run. An earlier run in the same test also satisfies the search, so a hit proves at least one
    // such run, not that it was the latest.
    for (const auto &e : sim::journalEntries("runner"))
        if (e.text == path && e.detail == args) return true;
    return false;
}

// Each text includes its newline. The tests compare it with the whole output, use it as the start
// of a longer message, or cut a tail of its size off the output.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kNoOptions = "ERROR: Invalid syntax. The specified subcommand does not require any options.\n";
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";

} // namespace

// Parameterized over the chassis families. The fixture supplies family_, which selects the cases
// and prefixes the golden names, so each test body below runs once per family.
class IdentityReports : public EachFamily {};

TEST_P(IdentityReports, DefaultViewsMatchTheirGoldenText) {
    for (const vtest::GoldenCase &c : kCases) {
        // A case without this family's letter is skipped, not failed, so a new case needs the
        // letter of every family that should check it.
        if (std::string(c.families).find(vtest::familyLetter(family_)) == std::string::npos) continue;
        SCOPED_TRACE(c.name);
        auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_OK);
        // The family is part of the key, so the same command may print different text on each
        // chassis.
        EXPECT_EQ(r.out, vtest::golden(family_ + "_" + c.name, r.out));
    }
}

TEST_P(IdentityReports, IdentityReadsTheConfiguredNames) {
    ASSERT_TRUE(sim::cfgSet("CHASSIS_asset_tag", "RACK-A 7"));
    ASSERT_TRUE(sim::cfgSet("CHASSIS_name", "east row"));
    // Only the first element spells out its type. The compiler deduces the list's element type
    // from it, and the nested braces after it could not supply one. The module word is accepted in
    // upper case and with a suffix, as "chassis-x" shows.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"getassettag"},
                                                  {"getassettag", "-m", "CHASSIS"},
                                                  {"getassettag", "-m", "chassis-x"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, "RACK-A 7\n");
    }
    auto name = run({"getchassisname"});
    EXPECT_EQ(name.status, VELMAR_OK);
    EXPECT_EQ(name.out, "east row\n");

    ASSERT_TRUE(sim::cfgSet("CHASSIS_asset_tag", ""));
    ASSERT_TRUE(sim::cfgSet("CHASSIS_name", ""));
    auto empty = run({"getassettag"});
    EXPECT_EQ(empty.status, VELMAR_OK);
    EXPECT_EQ(empty.out, "The service tag is not currently populated.\n");
    EXPECT_EQ(run({"getchassisname"}).out, "\n");
}

// Supplies the family parameters for the TEST_P bodies above, which have no values to run with
// until then.
VTEST_ALL_FAMILIES(IdentityReports);

TEST_F(Chassis, IdentityOptionErrors) {
    // The expected text depends on the command: getchassisname and getredundancymode take no
    // options and say so, while the others give the general syntax error. For getsvctag, server-17
    // and switch-7 are well formed but name no valid slot.
    const struct {
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {{"getassettag", "-m", "switch-1"}, kSyntax},
        {{"getassettag", "-x"}, kSyntax},
        {{"getassettag", "-m", "chassis", "extra"}, kSyntax},
        {{"getchassisname", "extra"}, kNoOptions},
        {{"getredundancymode", "-m"}, kNoOptions},
        {{"getzultime", "-x"}, kSyntax},
        {{"getzultime", "-u"}, "ERROR: The -u option is not supported on the current ZHC configuration.\n"},
        {{"getsvctag", "-m", "fan-1"}, kSyntax},
        {{"getsvctag", "-m", "server-17"}, kSyntax},
        {{"getsvctag", "-m", "switch-7"}, kSyntax},
        {{"getsvctag", "-m", "chassis", "x"}, kSyntax},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.front() + " " + c.words.back());
        auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, c.out);
    }
    // The option errors of getsvctag go to the logs as failures; the others do not.
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsvctag failed, STATUS = 0x6202"));
    // The search text stops before the status, so a failure line with any status would be found.
    // The journal covers all the cases above, hence one check per command after the loop.
    EXPECT_FALSE(vtest::journalHas("syslog", "velmar getzultime failed"));
    EXPECT_FALSE(vtest::journalHas("syslog", "velmar getassettag failed"));
}

TEST_F(Chassis, IdentityPlatformFailuresFollowTheReportTail) {
    // The failure stays set for both commands of the loop. 0x2E05 has no text of its own, so it
    // comes back unchanged as the status, with the general failure message.
    vtest::fail("cfgGetByName", 0x2E05);
    for (const char *cmd : {"getassettag", "getchassisname"}) {
        auto r = run({cmd});
        EXPECT_EQ(r.status, 0x2E05u) << cmd;
        EXPECT_EQ(r.out, kFailed);
        EXPECT_TRUE(vtest::journalHas("syslog", std::string("velmar ") + cmd + " failed, STATUS = 0x2E05"));
    }
    // Replaces the failure above. This code is one the reports translate: the caller sees
    // VELMAR_ERR_PRIVILEGE and the privilege text.
    vtest::fail("cfgGetByName", 0x2018);
    auto priv = run({"getassettag"});
    EXPECT_EQ(priv.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(priv.out, kPrivilege);

    // The redundancy mode is read through another call, so it needs its own failure.
    vtest::fail("ZHC.zhcRedundancy.get", 0x2E05);
    auto red = run({"getredundancymode"});
    EXPECT_EQ(red.status, 0x2E05u);
    EXPECT_EQ(red.out, kFailed);
}

TEST_F(Chassis, RedundancyValues) {
    // Values 2 and 3 share one text, whose leading blank is part of the expected output. A value
    // without a text, such as 7, is printed as it is.
    const struct {
        const char *value;
        const char *out;
    } cases[] = {
        {"1", "Redundant\n"},
        {"2", " Non-Redundant\n"},
        {"3", " Non-Redundant\n"},
        {"7", "7\n"},
    };
    for (const auto &c : cases) {
        vtest::fact("chassis", "chassis", "zhcRedundancy", c.value);
        auto r = run({"getredundancymode"});
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, c.out) << c.value;
    }
    // Without a stored value the standby's presence decides (an empty value is a value of its own).
    ASSERT_TRUE(sim::unsetFact("chassis", "chassis", "zhcRedundancy"));
    vtest::fact("zhcunit", "2", "present", "0");
    EXPECT_EQ(run({"getredundancymode"}).out, " Non-Redundant\n");
}

TEST_F(Chassis, ZulTimeFormatsAndZone) {
    auto plain = run({"getzultime"});
    EXPECT_EQ(plain.status, VELMAR_OK);
    // The time differs on every run, so only its shape is checked. regex_match must cover the
    // entire output, which also rules out extra lines.
    EXPECT_TRUE(std::regex_match(
        plain.out, std::regex("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M\n")))
        << plain.out;
    auto digits = run({"getzultime", "-d", "-z"});
    EXPECT_EQ(digits.status, VELMAR_OK);
    EXPECT_TRUE(std::regex_match(digits.out, std::regex("[0-9]{14}, timezone: US/Central\n"))) << digits.out;
    // The date program runs with fixed arguments in the special session.
    EXPECT_TRUE(ranWith("/bin/date", "[\"date\",\"+%Y%m%d%H%M%S\"]"));

    // The simulated clock moves the controller's wall clock.
    auto before = run({"getzultime", "-d"});
    // Fourteen digits and a newline make 15 characters. The check is fatal because the substr and
    // stoll below need that layout.
    ASSERT_EQ(before.out.size(), 15u);
    // Skips the eight digits of the date and keeps hhmmss: "20261002143005" gives 143005. stoll
    // reads base 10, so a leading zero does no harm.
    const long long t0 = std::stoll(before.out.substr(8, 6));
    // Two hours in milliseconds, 7,200,000.
    OSSleep(2 * 3600 * 1000);
    auto after = run({"getzultime", "-d"});
    const long long t1 = std::stoll(after.out.substr(8, 6));
    // Tests for a difference, not for a larger value, because the two hours may cross midnight:
    // 230000 would be followed by 10000.
    EXPECT_TRUE(t1 != t0) << before.out << after.out;
}

TEST_F(Chassis, ZulTimeNtpPeers) {
    auto off = run({"getzultime", "-n"});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "NTP is currently disabled, no peers to retrieve.\n");

    ASSERT_TRUE(sim::cfgSet("NTP_enable", "1"));
    auto peers = run({"getzultime", "-n", "-z"});
    EXPECT_EQ(peers.status, VELMAR_OK);
    // rfind with position 0 can only match at the start, so this checks that the output begins
    // with the column heads.
    EXPECT_EQ(peers.out.rfind("     remote           refid ", 0), 0u) << peers.out;
    // The leading newline pins the '*' to the start of a row. The peer's name appears here as ntpq
    // cut it.
    EXPECT_NE(peers.out.find("\n*ntp1.example.co .GPS. "), std::string::npos);
    EXPECT_EQ(peers.out.find("timezone"), std::string::npos); // the zone is read, only the peers are shown
    EXPECT_TRUE(ranWith("/usr/bin/ntpq", "[\"ntpq\",\"-c\",\"peer\"]"));

    // -d wins over -n: the time, no peers.
    auto both = run({"getzultime", "-d", "-n"});
    EXPECT_TRUE(std::regex_match(both.out, std::regex("[0-9]{14}\n"))) << both.out;

    // Now the program itself fails while NTP is still enabled, so the message takes the place of
    // the peer table.
    vtest::fail("exec:/usr/bin/ntpq", 0x7F);
    EXPECT_EQ(run({"getzultime", "-n"}).out, "Failed to get NTP peers\n");
}

TEST_F(Chassis, ZulTimeFailures) {
    // The zone cannot be read: peers are shown first, then the failure, without a system-log line.
    ASSERT_TRUE(sim::cfgSet("NTP_enable", "1"));
    vtest::fail("cfgGetByIndx", 0x2E05);
    auto zone = run({"getzultime", "-n", "-z"});
    EXPECT_EQ(zone.status, VELMAR_ERR_FAILED);
    EXPECT_NE(zone.out.find("*ntp1.example.co"), std::string::npos);
    EXPECT_EQ(zone.out.substr(zone.out.size() - kFailed.size()), kFailed);
    // The trace writes the status in decimal: 11781 is 0x2E05, the injected code. The caller gets
    // the general VELMAR_ERR_FAILED instead.
    EXPECT_TRUE(vtest::journalHas("trace", "Failed to get property, status = 11781"));
    // Must stay ahead of the /bin/date failure below, which does write such a line to the same
    // journal.
    EXPECT_FALSE(vtest::journalHas("syslog", "velmar getzultime failed"));
    // A zero code with a zero count lifts the failure, so the next run reads the zone again.
    vtest::fail("cfgGetByIndx", 0, 0);
    ASSERT_TRUE(sim::cfgSet("ZHC_TIME_timezone", ""));
    EXPECT_EQ(run({"getzultime", "-z"}).status, VELMAR_ERR_FAILED);

    vtest::fail("exec:/bin/date", 0x7F);
    auto time = run({"getzultime"});
    EXPECT_EQ(time.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(time.out, kFailed);
    // 25089 is 0x6201, the same status that the system log shows in hexadecimal on the next line.
    EXPECT_TRUE(vtest::journalHas("trace", "Failed for GetZulTime operation, status = 25089"));
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getzultime failed, STATUS = 0x6201"));
}

TEST_F(Chassis, SvctagNamedModules) {
    // A full-height server in slot 2 also holds slot 10.
    vtest::fact("server", "2", "bladeWidth", "2");
    vtest::fact("slot", "10", "status", "3");
    vtest::fact("slot", "10", "masterSlot", "2");
    auto full = run({"getsvctag", "-m", "server-2"});
    EXPECT_EQ(full.status, VELMAR_OK);
    EXPECT_EQ(full.out, "<Module>\t<ServiceTag>\nServer-2        BLSV002\nServer-10       Extension(2)\n");

    // The module word is matched without regard to case, and the row shows the normal spelling.
    auto sw = run({"getsvctag", "-m", "SWITCH-5"});
    EXPECT_EQ(sw.out, "<Module>\t<ServiceTag>\nSwitch-5        N/A\n");

    // Both names are valid but their slots hold no such module. The message repeats the name as
    // typed, and no table head comes before it.
    for (const char *module : {"server-4", "storage-1"}) {
        auto r = run({"getsvctag", "-m", module});
        EXPECT_EQ(r.status, 0x5202u);
        EXPECT_EQ(r.out, std::string("ERROR: ") + module + " is not present.\n");
    }
}

TEST_F(Chassis, SvctagFailures) {
    vtest::fail("IOM.IOInfo.get", 0x2E05);
    auto r = run({"getsvctag", "-m", "switch-1"});
    EXPECT_EQ(r.status, 0x2E05u);
    // The table head is already out when the switch is read, so it stays in front of the error.
    EXPECT_EQ(r.out, "<Module>\t<ServiceTag>\n" + kFailed);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsvctag failed, STATUS = 0x2E05"));

    // The status is that of the last section: a failed server list after good switches still fails.
    vtest::fail("IOM.IOInfo.get", 0, 0);
    vtest::fail("SERVER.BladeInfo.get", 0x2018);
    // Without -m the switches are printed before the servers. The good switch rows therefore stay,
    // and the error ends the output.
    r = run({"getsvctag"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_NE(r.out.find("Switch-1        IOM7QA1\n"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - kPrivilege.size()), kPrivilege);

    vtest::fail("SERVER.BladeInfo.get", 0, 0);
    // The slot information is needed before the table starts, so this failure prints the error
    // alone, without the head seen in the switch case.
    vtest::fail("bm_get_blade_slot_info", 0x2E05);
    r = run({"getsvctag", "-m", "server-1"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, kFailed);
}

TEST_F(SledChassis, SvctagMultiNodeSleds) {
    // Slot 2 of this chassis holds several nodes, so the bare slot number is ambiguous and a node
    // letter is required. The hint follows the syntax error on an indented line of its own.
    auto r = run({"getsvctag", "-m", "server-2"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, kSyntax + "       server-2 is multinode server, please specify server-nx.\n");
    auto node = run({"getsvctag", "-m", "server-2b"});
    EXPECT_EQ(node.status, VELMAR_OK);
    EXPECT_EQ(node.out, "<Module>\t<ServiceTag>\t<NodeId>\nServer-2b       SLSV003\t\tNODE-2B\n");
}

namespace {
// Builds the expected table row. Each name is cut to 25 characters and padded to the same width,
// so a missing host name still fills its column. The row takes 90 characters with its newline,
// within the buffer.
std::string slotRow(int slot, const std::string &first, const std::string &host, const std::string &dns) {
    char line[160];
    std::snprintf(line, sizeof line, "   %2d     %-25.25s  %-25.25s  %-25.25s\n", slot, first.c_str(), host.c_str(),
                  dns.c_str());
    return line;
}
} // namespace

TEST_F(Chassis, SlotNameDisplayModes) {
    // The mode changes only the first name column; the host and DNS columns stay the same. Server
    // 3 has no host name, so mode 1 falls back to the slot name there, while server 1 shows its
    // host.
    const struct {
        const char *mode;
        std::string row1, row3, single3;
    } cases[] = {
        {"0", slotRow(1, "SLOT-01", "web01.lab.example", "kyvra-blsv001"), slotRow(3, "SLOT-03", "", "kyvra-blsv003"),
         "SLOT-03\n"},
        {"1", slotRow(1, "web01.lab.example", "web01.lab.example", "kyvra-blsv001"),
         slotRow(3, "SLOT-03", "", "kyvra-blsv003"), "SLOT-03\n"},
        {"2", slotRow(1, "kyvra-blsv001", "web01.lab.example", "kyvra-blsv001"),
         slotRow(3, "kyvra-blsv003", "", "kyvra-blsv003"), "kyvra-blsv003\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(sim::cfgSet("BLADESLOT_NAME_usehostname", c.mode));
        auto all = run({"getslotname"});
        EXPECT_EQ(all.status, VELMAR_OK);
        EXPECT_NE(all.out.find(c.row1), std::string::npos) << all.out;
        EXPECT_NE(all.out.find(c.row3), std::string::npos);
        auto one = run({"getslotname", "-h", "-i", "3"});
        EXPECT_EQ(one.status, VELMAR_OK);
        // The mode digit is the index: '2' - '0' is 2, giving "Display Kyvra DNS Name: 2". A case
        // with a mode above 2 would need another word here.
        const char *words[] = {"Slot", "Host", "Kyvra DNS"};
        EXPECT_EQ(one.out, std::string("Display ") + words[c.mode[0] - '0'] + " Name: " + c.mode + "\n" + c.single3);
    }
    // Long names are cut to their column; an extension slot's name comes from its own setting.
    ASSERT_TRUE(sim::cfgSet("BLADESLOT_NAME_usehostname", "1"));
    vtest::fact("server", "1", "bladeSystemName", "a-very-long-host-name-of-the-first-server");
    ASSERT_TRUE(sim::cfgSet("BLADESLOT_NAME_11", "upper half"));
    auto all = run({"getslotname"});
    // 25 characters of the host name remain, ending at "of-". Mode 1 shows the host in the first
    // column too, so the cut appears twice.
    EXPECT_NE(all.out.find(slotRow(1, "a-very-long-host-name-of-", "a-very-long-host-name-of-", "kyvra-blsv001")),
              std::string::npos)
        << all.out;
    EXPECT_EQ(run({"getslotname", "-i", "11"}).out, "upper half\n");
}

TEST_F(Chassis, SlotNameErrors) {
    // The values just outside either end of the range 1 to 16.
    for (const char *index : {"0", "17"}) {
        auto r = run({"getslotname", "-i", index});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n");
    }
    auto bad = run({"getslotname", "-x"});
    EXPECT_EQ(bad.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(bad.out, kSyntax);

    // A mode outside 0 to 2. With -h the command fails, while a single slot without -h only
    // reports that there is no information.
    ASSERT_TRUE(sim::cfgSet("BLADESLOT_NAME_usehostname", "5"));
    auto mode = run({"getslotname", "-h"});
    EXPECT_EQ(mode.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(mode.out, "ERROR: velmar command failed\n");
    EXPECT_EQ(run({"getslotname", "-i", "2"}).out, "No information available from the modules.\n");

    ASSERT_TRUE(sim::cfgSet("BLADESLOT_NAME_usehostname", "0"));
    // The count of 1 limits the failure to the first call. Slot 1 shows the message in place of
    // its row, slot 2 is printed normally, and the command still succeeds.
    vtest::fail("MMSGetBladeInfoByClt", 0x2E05, 1);
    auto slot = run({"getslotname"});
    EXPECT_EQ(slot.status, VELMAR_OK);
    EXPECT_NE(slot.out.find("<Kyvra DNS Name>         \nNo information available from the modules.\n    2     SLOT-02"),
              std::string::npos)
        << slot.out;

    // The display mode cannot be read, so no table starts. Unlike getassettag, this report answers
    // 0x2018 with its general text, not the privilege message.
    vtest::fail("cfgGetByName", 0x2018, 1);
    auto priv = run({"getslotname"});
    EXPECT_EQ(priv.status, 0x2018u);
    EXPECT_EQ(priv.out, "ERROR: velmar command failed\n");
}

TEST_F(SledChassis, SledUplinkStatusCases) {
    vtest::fact("uplink", "2", "LinkStatus3", "3");
    auto r = run({"getsleduplinkstatus"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("  Port No   \t\t = 5\n  A1 Link Status \t = Up\n  A2 Link Status \t = N/A\n\n"),
              std::string::npos)
        << r.out;
    // Ports 6 and 7 differ between A1 and A2: no port line.
    EXPECT_NE(r.out.find("\n\n  A1 Link Status \t = Down\n  A2 Link Status \t = Disabled\n\n"), std::string::npos);

    auto extra = run({"getsleduplinkstatus", "-x"});
    EXPECT_EQ(extra.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(extra.out, kSyntax);

    // Changing the status of slot 2 leaves no multi-node server. The refusal is only text: the
    // status stays OK, so a caller cannot tell it from the status alone.
    vtest::fact("slot", "2", "status", "1");
    auto single = run({"getsleduplinkstatus"});
    EXPECT_EQ(single.status, VELMAR_OK);
    EXPECT_EQ(single.out, "ERROR: No multi-node server installed in this chassis configuration.\n"
                          "       This command supported only with multi-node server configuration.\n");

    // Even a failed slot read leaves the status at OK for this report.
    vtest::fail("bm_get_blade_slot_info", 0x2E05);
    auto none = run({"getsleduplinkstatus"});
    EXPECT_EQ(none.status, VELMAR_OK);
    EXPECT_EQ(none.out, "");
}

TEST_F(Chassis, SledReportsAreRefusedOffTheSledChassis) {
    for (const char *cmd : {"getsleduplinkstatus", "getstoragemoduleinfo"}) {
        // Unsupported off the sled chassis.
        auto r = run({cmd});
        EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED) << cmd;
    }
}

namespace {
// A storage sled in slot 4 of the sled chassis, split between two hosts.
void storageSledInSlot4() {
    // Sets three groups of facts for the same slot: the slot's status, the general server data and
    // the sled's own data. Tests change single fields afterwards, for instance mode and disks1 for
    // a joined sled.
    vtest::fact("slot", "4", "status", "8");
    for (const auto &[field, v] : std::vector<std::pair<const char *, const char *>>{{"present", "1"},
                                                                                     {"bladeSlot", "4"},
                                                                                     {"bladeName", "StorageSled-4"},
                                                                                     {"bladeModel", "PS-M8"},
                                                                                     {"bladeHealth", "3"}})
        vtest::fact("server", "4", field, v);
    for (const auto &[field, v] : std::vector<std::pair<const char *, const char *>>{{"serviceTag", "SSTAG04"},
                                                                                     {"assetTag", "AT-77"},
                                                                                     {"fqdd", "System.Modular.04"},
                                                                                     {"mode", "1"},
                                                                                     {"controllers", "2"},
                                                                                     {"controllerType", "1"},
                                                                                     {"disks1", "8"},
                                                                                     {"disks2", "8"},
                                                                                     {"server1", "node-2a"},
                                                                                     {"server2", "SLSV004"}})
        vtest::fact("storagesled", "4", field, v);
}

// Pads the label to 47 characters before " = ". The label must not be longer: the subtraction is
// unsigned and would wrap to a huge count, making the string constructor throw.
std::string info(const std::string &label, const std::string &v) {
    return label + std::string(47 - label.size(), ' ') + " = " + v + "\n";
}
// The same for the lines inside a controller block. Their labels begin with five blanks, hence 47
// + 5 = 52.
std::string conn(const std::string &label, const std::string &v) {
    return label + std::string(52 - label.size(), ' ') + " = " + v + "\n";
}
} // namespace

TEST_F(SledChassis, StorageModuleListAndDetail) {
    storageSledInSlot4();
    auto all = run({"getstoragemoduleinfo"});
    EXPECT_EQ(all.status, VELMAR_OK);
    EXPECT_EQ(all.out, vtest::golden("sled_getstoragemoduleinfo", all.out));
    EXPECT_NE(all.out.find("Storage-4                       System.Modular.04               \n"), std::string::npos)
        << all.out;

    auto one = run({"getstoragemoduleinfo", "-c", "System.Modular.04"});
    EXPECT_EQ(one.status, VELMAR_OK);
    // In split mode each controller has its own block. The 8 disks of the first are numbered 0-7,
    // and the second continues with 8-15. The 4 in "RAID.Modular.4-1" is the last character of the
    // sled's FQDD, and controllerType 1 gives the RAID prefix.
    EXPECT_EQ(one.out, info("Storage-4 FQDD", "System.Modular.04") + info("Chassis Slot", "4") +
                           info("Name", "StorageSled-4") + info("Model", "PS-M8") + info("Status", "OK") +
                           info("Service Tag", "SSTAG04") + info("Asset Tag", "AT-77") +
                           info("Intrusion State", "Closed") + info("Storage Mode", "Split dual host") +
                           info("Number of Controllers", "2") + info("FQDD", "RAID.Modular.4-1") +
                           conn("     Physical Disk Slots", "0-7") + conn("     Connected Server", "node-2a") + "\n" +
                           info("FQDD", "RAID.Modular.4-2") + conn("     Physical Disk Slots", "8-15") +
                           conn("     Connected Server", "SLSV004") + "\n");

    // Joined: one controller block, all sixteen disks; an unhealthy, opened sled without an asset tag.
    vtest::fact("storagesled", "4", "mode", "0");
    vtest::fact("storagesled", "4", "disks1", "16");
    vtest::fact("storagesled", "4", "controllerType", "0");
    vtest::fact("storagesled", "4", "assetTag", "");
    vtest::fact("storagesled", "4", "intrusion", "1");
    vtest::fact("server", "4", "bladeHealth", "4");
    auto joined = run({"getstoragemoduleinfo", "-c", "System.Modular.04"});
    EXPECT_EQ(joined.status, VELMAR_OK);
    EXPECT_NE(joined.out.find(info("Status", "Not OK")), std::string::npos);
    EXPECT_NE(
        joined.out.find(info("Asset Tag", "N/A") + info("Intrusion State", "Open") + info("Storage Mode", "Joined")),
        std::string::npos);
    EXPECT_NE(joined.out.find(info("FQDD", "NonRAID.Modular.4-1") + conn("     Physical Disk Slots", "0-15")),
              std::string::npos);
    // The number of controllers is still 2, yet no second block may appear: a second controller's
    // FQDD would end in "-2".
    EXPECT_EQ(joined.out.find("-2\n"), std::string::npos);

    // A sled without an FQDD, named by the empty FQDD: the controller's FQDD has no last character to show.
    vtest::fact("storagesled", "4", "fqdd", "");
    auto bare = run({"getstoragemoduleinfo", "-c", ""});
    EXPECT_EQ(bare.status, VELMAR_OK);
    EXPECT_NE(bare.out.find(info("Number of Controllers", "2") + info("FQDD", "NonRAID.Modular.-1") +
                            conn("     Physical Disk Slots", "0-15") + conn("     Connected Server", "node-2a") + "\n"),
              std::string::npos)
        << bare.out;
}

TEST_F(SledChassis, StorageModuleErrors) {
    storageSledInSlot4();
    // The FQDD is matched exactly, case counting.
    for (const char *fqdd : {"System.Modular.05", "system.modular.04"}) {
        auto r = run({"getstoragemoduleinfo", "-c", fqdd});
        EXPECT_EQ(r.status, VELMAR_OK);
        // An unknown FQDD is reported in the text only; the status stays OK.
        EXPECT_EQ(r.out, "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n");
    }
    for (const std::vector<std::string> &words : {std::vector<std::string>{"getstoragemoduleinfo", "-x"},
                                                  {"getstoragemoduleinfo", "-c", "System.Modular.04", "more"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, kSyntax);
    }
    vtest::fail("SERVER.BladeInfo.get", 0x2E05);
    auto list = run({"getstoragemoduleinfo"});
    EXPECT_EQ(list.status, 0x2E05u);
    EXPECT_EQ(list.out, "");
    // The same failure gives two answers: the list passes the platform's status on, while the
    // search by FQDD ends as a syntax error.
    auto one = run({"getstoragemoduleinfo", "-c", "System.Modular.04"});
    EXPECT_EQ(one.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(one.out, kSyntax);

    vtest::fail("SERVER.BladeInfo.get", 0, 0);
    vtest::fail("bm_get_blade_slot_info", 0x2E05);
    auto slots = run({"getstoragemoduleinfo"});
    EXPECT_EQ(slots.status, 0x2E05u);
    // The slots are read after the table head is printed, so the head remains without rows.
    EXPECT_EQ(slots.out, "<Storage Slot>                  <FQDD>                          \n");
    auto search = run({"getstoragemoduleinfo", "-c", "System.Modular.04"});
    EXPECT_EQ(search.status, 0x2E05u);
    // The search finds no sled and prints the same text as for a wrong FQDD. Here only the status
    // tells the failed read apart.
    EXPECT_EQ(search.out, "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n");
}
