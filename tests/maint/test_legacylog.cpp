// The legacy text-log viewer (getsel, gettracelog, the legacy getzullog), per-server and storage-sled logs,
// paging, the clears and the help texts of the log commands.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_vqlog.h"

namespace fs = std::filesystem;
using vtest::Chassis;
using vtest::EachFamily;

namespace {

// Being midnight, it lets record offsets be read straight from the clock time: 41 minutes later is
// 00:41:00.
constexpr int64_t kT0 = 1766102400; // 2025-12-19 00:00:00 UTC (a Friday)
// A std::string and not a literal, so that the help texts below can be joined to it with +.
const std::string kRule79(79, '-');

// Standard input holds the keys the paging prompt reads.
void feedKeys(const std::string &dir, const std::string &keys) {
    // The temporary stream is closed at the end of its statement, so the keys are on disk before
    // stdin is reopened on the file. The redirection holds for the whole process until the next
    // call, and a failed assertion leaves only this helper, not the test.
    const std::string path = dir + "/keys";
    std::ofstream(path) << keys;
    ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
}

// Starts each test with empty logs, so that totals, record numbers and whole outputs can be
// compared exactly.
class LegacyLog : public Chassis {
protected:
    // The base setup has to come first because the statement below works on the store it opens.
    // Records left in the three tables would shift every number the tests expect.
    void SetUp() override {
        Chassis::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(sim::exec("DELETE FROM chassis_log_tlv; DELETE FROM chassis_log; DELETE FROM server_log;"));
    }
    // Record i is stamped i minutes after kT0. Every third gets severity 1, shown as critical, and
    // the rest 3, shown as normal: 42 is critical, 41 is normal. The message is stored with %20
    // for a space and with a closing zero byte, which has to be added as a one-character string
    // because a literal would end before it.
    static void addSel(int n) {
        for (int i = 1; i <= n; ++i)
            sim::chassisLogAddRecord(1, i % 3 == 0 ? 1 : 3, VQLOG_AGENT_SEL, kT0 + i * 60, "PSU0001",
                                     {{VQLOG_TLV_MESSAGE, "Event%20" + std::to_string(i) + std::string(1, '\0')}});
    }
    // Event i is stamped i hours after kT0 and has severity i % 7, so events 1 to 4 come out as
    // Info, Normal, Warning and Critical. The location is the slot number as text.
    static void addServerLog(const std::string &loc, int n) {
        for (int i = 1; i <= n; ++i) {
            sim::Stmt s("INSERT INTO server_log(loc, time, severity, text) VALUES(?1, ?2, ?3, ?4)");
            s.bind(1, loc).bind(2, kT0 + i * 3600).bind(3, int64_t{i % 7}).bind(4, "Server event " + std::to_string(i));
            ASSERT_TRUE(s.run());
        }
    }
    // Counts files in the simulated root's tmp directory whose names start with the prefix. The
    // zero passed to rfind restricts the match to the beginning of the name.
    int tmpFiles(const std::string &prefix) const {
        int n = 0;
        for (const auto &e : fs::directory_iterator(std::string(sim_root_dir()) + "/tmp"))
            if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

} // namespace

TEST_F(LegacyLog, ViewerOptionsAndRefusals) {
    // With 42 records, start 43 is the first one out of range, and a request for 5 from 41 can
    // return only 2.
    addSel(42);
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    };
    const std::string syntax = "ERROR: The syntax of the command specified is not correct.\n";
    // -i stands alone or with -A, which reduces the answer to the bare number; together with -o or
    // -c it is a syntax error. -E and -R are accepted by getsel but refused by gettracelog. A
    // start beyond the end is an error, while a count that runs past the end is simply cut short.
    const std::vector<Case> cases = {
        {{"getsel", "-i", "-A"}, VELMAR_OK, "42\n"},
        {{"getsel", "-i"}, VELMAR_OK, "Total Records: 42\n"},
        {{"getsel", "-i", "-o"}, VELMAR_ERR_FAILED, syntax},
        {{"getsel", "-i", "-c", "2"}, VELMAR_ERR_FAILED, syntax},
        {{"gettracelog", "-E"}, VELMAR_ERR_FAILED, "ERROR: The -E option is not valid for the specified log.\n"},
        {{"gettracelog", "-R"}, VELMAR_ERR_FAILED, "ERROR: The -R option is not valid for the specified log.\n"},
        {{"getsel", "-c", "0"},
         VELMAR_ERR_FAILED,
         "ERROR: The number of records to display must be greater than zero.\n"},
        {{"getsel", "-s", "-1"}, VELMAR_ERR_FAILED, "ERROR: The starting record must be greater than zero.\n"},
        {{"getsel", "-s", "43"},
         VELMAR_ERR_FAILED,
         "ERROR: Starting record specified exceeds number of records available.\n"},
        {{"gettracelog", "-m", "server-1"}, VELMAR_ERR_FAILED, syntax},
        {{"getsel", "-m", "bogus"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid server module: bogus\n"},
        {{"getsel", "-m", "server-4"}, VELMAR_ERR_REFUSED_STATE, "ERROR: Server 4 is not present.\n"},
        {{"getsel", "-m", "server-11"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Server in slot 11 is an extension of the server in slot 3.\n"},
        {{"getsel", "-z"}, VELMAR_ERR_SYNTAX, syntax},
        {{"getsel", "-s", "41", "-c", "5"},
         VELMAR_OK,
         "Fri Dec 19 2025 00:41:00 normal   Event 41\nFri Dec 19 2025 00:42:00 critical Event 42\n"},
        {{"getsel", "-E", "-R", "-s", "2", "-c", "1"}, VELMAR_OK, "Fri Dec 19 2025 00:02:00 normal   Event 2\n"},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        // The label uses the second word, so each case needs at least two.
        EXPECT_EQ(r.status, c.status) << c.words[0] << " " << c.words[1];
        EXPECT_EQ(r.out, c.out) << c.words[0] << " " << c.words[1];
    }
    // The login changes only after the table, whose cases need a user who may read the log.
    loginAs("operator");
    auto r = run({"getsel"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(LegacyLog, PlatformFailuresPassThrough) {
    // Records must exist, since an empty log gets its own answer and no text to read.
    addSel(2);
    // Counting the records is a separate step before the text is read. Its failure has its own
    // message, and the platform status is returned as it is.
    ASSERT_TRUE(sim::setFault("SelGetAttributes", 0x2C05, 1));
    auto a = run({"getsel"});
    EXPECT_EQ(a.status, 0x2C05u);
    EXPECT_EQ(a.out, "ERROR: Unable to get number of records\n");
    // 0x2018 from the read is reported as missing privilege. The 0x2C06 tried next is passed
    // through with the general message.
    ASSERT_TRUE(sim::setFault("SELGetLog_txt", 0x2018, 1));
    auto b = run({"getsel"});
    EXPECT_EQ(b.status, VELMAR_ERR_PRIVILEGE);
    ASSERT_TRUE(sim::setFault("SELGetLog_txt", 0x2C06, 1));
    auto c = run({"getsel"});
    EXPECT_EQ(c.status, 0x2C06u);
    EXPECT_EQ(c.out, "ERROR: Unable to perform requested operation.\n");
    const auto logs = sim::journalEntries("syslog");
    // Guards the back() below, which must not be called on an empty list. The last entry names the
    // command and gives the status in hexadecimal.
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().text, "velmar getsel failed, STATUS = 0x2C06");
}

TEST_F(LegacyLog, ServerEventLogThroughTheBladeManager) {
    // Four records in slot 1, shown oldest first and with the severity as a word.
    addServerLog("1", 4);
    auto all = run({"getsel", "-m", "server-1"});
    EXPECT_EQ(all.status, VELMAR_OK);
    EXPECT_EQ(all.out, "Fri Dec 19 2025 01:00:00 Info Server event 1\n"
                       "Fri Dec 19 2025 02:00:00 Normal Server event 2\n"
                       "Fri Dec 19 2025 03:00:00 Warning Server event 3\n"
                       "Fri Dec 19 2025 04:00:00 Critical Server event 4\n");
    EXPECT_EQ(run({"getsel", "-m", "server-1", "-i"}).out, "Total Records: 4\n");
    EXPECT_EQ(run({"getsel", "-m", "server-1", "-s", "2", "-c", "2"}).out,
              "Fri Dec 19 2025 02:00:00 Normal Server event 2\nFri Dec 19 2025 03:00:00 Warning Server event 3\n");
    // Start 5 of 4 is an error, but the empty log of server 2 below gives only the notice that
    // there are no records.
    auto beyond = run({"getsel", "-m", "server-1", "-s", "5"});
    EXPECT_EQ(beyond.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(beyond.out, "ERROR: Starting record specified exceeds number of records available.\n");
    EXPECT_EQ(run({"getsel", "-m", "server-2"}).out, "There are no records available to display.\n");
    EXPECT_EQ(tmpFiles("bmdsel"), 0); // the file is removed on every path
    // The status of the failed call is returned unchanged, and the text names the server by
    // number.
    ASSERT_TRUE(sim::setFault("bm_blade_actions_clt.23", 0x5301, 1));
    auto failed = run({"getsel", "-m", "server-1"});
    EXPECT_EQ(failed.status, 0x5301u);
    EXPECT_EQ(failed.out, "ERROR: Fail to execute the getsel command on server 1\n");
}

TEST_F(LegacyLog, StorageSledLogNewestFirst) {
    // Marks slot 3 as a storage sled before any command addresses it. The same server_log rows are
    // then listed from the last to the first.
    ASSERT_TRUE(sim::setFact("server", "3", "storageArray", "1"));
    addServerLog("3", 3);
    auto all = run({"getsel", "-m", "server-3"});
    EXPECT_EQ(all.status, VELMAR_OK);
    EXPECT_EQ(all.out, "Fri Dec 19 2025 03:00:00 Warning Server event 3\n"
                       "Fri Dec 19 2025 02:00:00 Normal Server event 2\n"
                       "Fri Dec 19 2025 01:00:00 Info Server event 1\n");
    // Start and count apply to a sled log as well: one record from position 2 of 3 is event 2.
    EXPECT_EQ(run({"getsel", "-m", "server-3", "-s", "2", "-c", "1"}).out,
              "Fri Dec 19 2025 02:00:00 Normal Server event 2\n");
    EXPECT_EQ(run({"getsel", "-m", "server-3", "-i", "-A"}).status, VELMAR_ERR_FAILED); // -i with -A or a server only
    // A sled log can be read but not cleared. The total of 3 asked for afterwards shows that the
    // refusal removed nothing.
    auto clr = run({"clrsel", "-m", "server-3"});
    EXPECT_EQ(clr.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(clr.out, "ERROR: Group or object not supported by this server.\n");
    EXPECT_EQ(run({"getsel", "-m", "server-3", "-i"}).out, "Total Records: 3\n");
}

TEST_F(LegacyLog, PagingShowsTwentyLinesAndStopsOnQ) {
    // Trace entries already in the journal would shift the line numbers and the page breaks.
    ASSERT_TRUE(sim::exec("DELETE FROM journal WHERE kind='trace'"));
    // 45 lines make two full pages of 20 and a rest of 5, which must not appear once q is given.
    for (int i = 1; i <= 45; ++i) TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: line %d\n", "t", 7, i);
    feedKeys(dir_, " q");
    auto r = run({"gettracelog", "--more"});
    EXPECT_EQ(r.status, VELMAR_OK);
    std::string want;
    // The prompt is wiped by returning to the start of the line, writing 77 spaces and returning
    // again. It contains no newline.
    const std::string prompt = "[more]\r" + std::string(77, ' ') + "\r";
    // Forty lines are expected, with a prompt after 20 and after 40. The second prompt is printed
    // even though its answer ends the output.
    for (int i = 1; i <= 40; ++i) {
        want += "[     0.000] DEBUG: t [7]: line " + std::to_string(i) + "\n";
        if (i % 20 == 0) want += prompt;
    }
    EXPECT_EQ(r.out, want);
    // Without --more the whole text comes at once, no prompt.
    auto whole = run({"gettracelog", "-s", "44"});
    EXPECT_EQ(whole.out, "[     0.000] DEBUG: t [7]: line 44\n[     0.000] DEBUG: t [7]: line 45\n");
    // A per-server log pages by records.
    addServerLog("1", 21);
    // A key other than q goes on. All 21 records appear, and counting newlines counts only records
    // because the prompt has none.
    feedKeys(dir_, "x");
    auto s = run({"getsel", "-m", "server-1", "--more"});
    EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 21);
    EXPECT_NE(s.out.find(prompt), std::string::npos);
}

TEST_F(LegacyLog, ClearSelOfTheChassisAndOfAServer) {
    addSel(3);
    // An entry of another agent in the same chassis log, which clearing the SEL must leave alone.
    sim::chassisLogAddRecord(4, 3, VQLOG_AGENT_ZHC, kT0, "USR0030", {});
    addServerLog("1", 2);
    loginAs("operator");
    auto refused = run({"clrsel"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // The operator is refused for a server's log too, which is why the records in slot 1 are still
    // there for root to clear.
    EXPECT_EQ(run({"clrsel", "-m", "server-1"}).status, 0x2018u);
    loginAs("root");
    auto ok = run({"clrsel"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "The SEL was cleared successfully\n");
    EXPECT_EQ(run({"getsel"}).out, "There are no records available to display.\n");
    // The search must fail: the audit view still has the USR0030 entry to show.
    EXPECT_EQ(run({"chassislog", "view", "-c", "audit"}).out.find("No records"), std::string::npos); // others stay
    EXPECT_EQ(run({"clrsel", "-m", "server-1"}).out, "The SEL was cleared successfully\n");
    EXPECT_EQ(run({"getsel", "-m", "server-1"}).out, "There are no records available to display.\n");
    // Lockdown is set on slot 2 only, so the earlier clear of server 1 could not be affected.
    ASSERT_TRUE(sim::setFact("server", "2", "lockdown", "1"));
    struct Case {
        const char *module;
        VelmarStatus status;
        std::string out;
    };
    // Getsel gives the absent server and the extension slot one common status,
    // VELMAR_ERR_REFUSED_STATE. Clrsel gives each its own, 0x5202 and 0x5216, with the same texts.
    for (const Case &c : std::vector<Case>{
             {"server-4", 0x5202, "ERROR: Server 4 is not present.\n"},
             {"server-11", 0x5216, "ERROR: Server in slot 11 is an extension of the server in slot 3.\n"},
             {"server-2", 0xD4, "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 2.\n"},
             {"nonsense", VELMAR_ERR_SYNTAX, "ERROR: Invalid server module: nonsense\n"},
         }) {
        auto r = run({"clrsel", "-m", c.module});
        EXPECT_EQ(r.status, c.status) << c.module;
        EXPECT_EQ(r.out, c.out) << c.module;
    }
    // Unlike getsel, clrsel also puts the platform status into its message.
    ASSERT_TRUE(sim::setFault("BladeClearSelClt", 0x5399, 1));
    EXPECT_EQ(run({"clrsel", "-m", "server-1"}).out,
              "ERROR: Fail to execute the clrsel command on server 1, status: 0x5399\n");
}

TEST_F(LegacyLog, LegacySettingSwitchesTheControllerLogCommands) {
    // The length 20 is exactly that of the text; the closing zero byte is appended to it
    // separately.
    sim::chassisLogAddRecord(4, 3, VQLOG_AGENT_ZHC, kT0, "USR0030",
                             {{VQLOG_TLV_MESSAGE, std::string("User root logged in.", 20) + '\0'}});
    // From the same agent but with 1 instead of 4 as first argument. It must not show up in the
    // controller log, whose total stays 1.
    sim::chassisLogAddRecord(1, 3, VQLOG_AGENT_ZHC, kT0 + 1, "PSU0001", {});
    // With this setting on, getzullog and clrzullog use the legacy log and its texts, beginning
    // with the help checked below.
    ASSERT_TRUE(sim::cfgSet("CHASSIS_LOGGING_zullog_enable", "1"));
    auto view = run({"getzullog"});
    EXPECT_EQ(view.status, VELMAR_OK);
    EXPECT_EQ(view.out, "Dec 19 00:00:00 zhc: USR0030: User root logged in.\n");
    EXPECT_EQ(run({"getzullog", "-i"}).out, "Total Records: 1\n");
    auto help = run({"help", "getzullog"});
    EXPECT_NE(
        help.out.find(
            "getzullog -- display the ZHC log\n\nUsage:\n\nvelmar getzullog [-s <start>] [-c <count>] [--more]\n"),
        std::string::npos);
    // Tried before the real clear. Any extra word is refused with the text for commands that take
    // no options.
    auto extra = run({"clrzullog", "extra"});
    EXPECT_EQ(extra.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(extra.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    EXPECT_EQ(run({"clrzullog"}).out, "The ZHC log was cleared successfully\n");
    // The controller log reads empty: asked again five times, two seconds apart.
    const int64_t before = sim::clockMs();
    EXPECT_EQ(run({"getzullog"}).out, "There are no records available to display.\n");
    EXPECT_EQ(sim::clockMs() - before, 10000);
    const auto logs = sim::journalEntries("syslog");
    // The last six entries are read by position: the retries #0 to #4 and then the final
    // "numRecords=0!". The sixth from the end is therefore retry #0, and fewer entries would make
    // the index run below zero.
    ASSERT_GE(logs.size(), 6u);
    EXPECT_EQ(logs[logs.size() - 6].text, "Log rotation, retry #0\n");
    EXPECT_EQ(logs.back().text, "numRecords=0!");
    // The chassis log holds the rest; "0x0" means the chassis-log commands again.
    ASSERT_TRUE(sim::cfgSet("CHASSIS_LOGGING_zullog_enable", "0x0"));
    // The wording shows which viewer answered: the legacy one says "There are no records available
    // to display." with a full stop.
    EXPECT_EQ(run({"getzullog"}).out, "No records available to display\n");
}

// Runs once for each chassis family. The family name from GetParam selects the parts of the texts
// that differ.
class LogHelp : public EachFamily {};

TEST_P(LogHelp, Texts) {
    auto sel = run({"help", "getsel"});
    // The module list follows the slots: 16 on the blade chassis and 4 on the others. Blade and
    // sled add a line for lettered sub-slots, the sled with a note on n = 2 and 4, and storage has
    // neither.
    std::string modules = "     server-<n> : where n = 1 to " + std::to_string(GetParam() == "blade" ? 16 : 4) + "\n";
    if (GetParam() == "blade") modules += "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n";
    if (GetParam() == "sled")
        modules += "     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                   "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n";
    EXPECT_EQ(sel.out, "\ngetsel -- display records from the System Event Log (SEL)\n\nUsage:\n\n"
                       "velmar getsel [-s <start>] [-c <count>] [-m <module>] [--more]\n"
                       "velmar getsel [-i] [-m <module>]\n\n" +
                           kRule79 +
                           "\n\nValid Options:\n\n"
                           "-s : starting record number\n"
                           "-c : number of records to display\n"
                           "-i : display number of total records available\n"
                           "-m : <module> : must be one of the following values:\n" +
                           modules + "--more : display a screen at a time\n\n" + kRule79 +
                           "\n\nUsage Examples:\n\n- Display entire log:\n  velmar getsel\n\n"
                           "- Display number of records in log:\n  velmar getsel -i\n\n");
    // The trace log belongs to the chassis alone. Its help must not offer -m, which the command
    // itself refuses as a syntax error.
    auto trace = run({"help", "gettracelog"});
    EXPECT_NE(trace.out.find("velmar gettracelog [-s <start>] [-c <count>] [--more]\nvelmar gettracelog [-i]\n"),
              std::string::npos);
    EXPECT_EQ(trace.out.find("-m :"), std::string::npos);
    auto clr = run({"help", "clrsel"});
    // Compares two truth values: the lettered example has to be present on blade and sled and
    // absent on storage.
    EXPECT_EQ(clr.out.find("server-2a") != std::string::npos, GetParam() != "storage");
    // This is the text while the legacy setting is off. The other version is checked in the test
    // that switches the setting on.
    EXPECT_EQ(run({"help", "getzullog"}).out,
              "getzullog -- display the ZUL log\n"
              "Zullog now contains those entries from chassis log which are under the audit category\n\n"
              "Usage:\nvelmar getzullog [-s <start>] [-c <count>]\n\n" +
                  kRule79 + "\n\nValid Options:\n-s : starting record number\n-c : number of records to display\n\n" +
                  kRule79 +
                  "\nUsage Examples:\n\n- Display entire log:\n  velmar getzullog\n\n"
                  "- Display 3 records from record number 5:\n  velmar getzullog -s 5 -c 3\n\n");
    EXPECT_EQ(run({"help", "chassislog"}).out,
              "\nChassislog -- Chassis Log management operations.\n\nUsage:\n\n"
              "velmar chassislog <chassislog command type>\n\nchassislog command types:\nview\nexport\nclear\n\n"
              "For help on a specific chassislog command type:\nvelmar chassislog help <chassislog command type>\n"
              "For best results, run the command using firmware velmar.\n\n");
    // The remaining texts are checked on the blade chassis only.
    if (GetParam() != "blade") return;
    EXPECT_EQ(run({"help", "clrzullog"}).out, "\nclrzullog -- clear the ZHC log\n\nUsage:\n\nvelmar clrzullog\n\n");
    // Here a help topic returns VELMAR_OK, unlike the jobqueue help. A missing topic is a syntax
    // error and an unknown one is not supported.
    auto view = run({"chassislog", "help", "view"});
    EXPECT_EQ(view.status, VELMAR_OK);
    EXPECT_NE(view.out.find("    System|Config|Updates|Audit\n"), std::string::npos);
    EXPECT_NE(view.out.find("     USR : User Tracking\n"), std::string::npos);
    EXPECT_EQ(view.out.find("Work Note"), std::string::npos);
    // The --more option is left out of this help for the default interface and appears when the
    // command comes in as VELMAR_IF_REMOTE.
    EXPECT_EQ(view.out.find("--more"), std::string::npos);
    EXPECT_NE(run({"chassislog", "help", "view"}, VELMAR_IF_REMOTE).out.find("--more: display a screen at a time"),
              std::string::npos);
    EXPECT_EQ(run({"chassislog", "help"}).status, VELMAR_ERR_SYNTAX);
    auto foo = run({"chassislog", "help", "foo"});
    EXPECT_EQ(foo.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(foo.out, "ERROR: Invalid subcommand specified.\n");
    // The question mark works as a synonym for help, and the topic is matched without regard to
    // case.
    EXPECT_NE(run({"chassislog", "?", "EXPORT"}).out.find("velmar chassislog export - Exports the Chassis log"),
              std::string::npos);
    // Without a subcommand the answer is a syntax error, while an unknown subcommand is not
    // supported, the same split as for help topics.
    EXPECT_EQ(run({"chassislog"}).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run({"chassislog", "purge"}).status, VELMAR_ERR_NOT_SUPPORTED);
}

// Creates the runs of LogHelp. A new family would take the defaults above: 4 slots and no lettered
// modules, but an example with server-2a in the clrsel help.
VTEST_ALL_FAMILIES(LogHelp);
