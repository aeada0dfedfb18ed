// The chassis-log engine and its commands: filters, counts and ranges, the firmware and remote batches,
// the record printer, export and clear.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_vqlog.h"

namespace fs = std::filesystem;
using vtest::Chassis;

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kT0 = 1766102400; // 2025-12-19 00:00:00 UTC

// Appends one NUL byte, built by count because appending the literal "\0" would add nothing. The
// message texts and message IDs in these tests are stored with this terminator.
std::string msgTlv(const std::string &text) { return text + std::string(1, '\0'); }

// Returns the sequence numbers in the order they were printed, so comparing the result checks
// order and repeats as well as membership. The pattern includes the label's exact padding: if the
// printer's column width changes, the list comes back empty.
std::vector<int> seqsOf(const std::string &out) {
    std::vector<int> seqs;
    static const std::regex re("SeqNumber       = (-?[0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        seqs.push_back(std::stoi((*it)[1]));
    return seqs;
}

// Counts down with both ends included, because listings show the newest record first: range(20,
// 16) is 20, 19, 18, 17, 16. A start below the end gives an empty list.
std::vector<int> range(int from, int downTo) {
    std::vector<int> v;
    for (int i = from; i >= downTo; --i) v.push_back(i);
    return v;
}

// Opens in binary mode so that the \r\n line ends of remote listings survive. A file that is
// missing reads as an empty string, so a failed export shows up in the checks on its content.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A chassis whose log holds exactly the records a test adds.
class ChassisLog : public Chassis {
protected:
    // The zone is fixed to UTC because the tests compare printed timestamps and pass dates as
    // text, both reckoned from kT0; tzset makes the C library take up the new value. The log is
    // cleared last, since that needs the store that the base set-up opens.
    void SetUp() override {
        Chassis::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        clearLog();
    }
    // Resets the autoincrement counter along with the rows, so the next record gets sequence
    // number 1 again and tests can work out numbers by arithmetic. It returns void because
    // ASSERT_TRUE requires that; a failed assertion leaves this helper but not the test that
    // called it.
    static void clearLog() {
        ASSERT_TRUE(sim::exec("DELETE FROM chassis_log_tlv; DELETE FROM chassis_log; "
                              "DELETE FROM sqlite_sequence WHERE name='chassis_log';"));
    }
    // Returns the sequence number of the new record, which tests use to find it in a listing.
    // Without TLVs the record gets a single message built from its message ID, so it still has
    // text to print.
    static int add(int category, int severity, int agent, int64_t time, const std::string &msgId,
                   std::vector<std::pair<int, std::string>> tlvs = {}) {
        if (tlvs.empty()) tlvs = {{VQLOG_TLV_MESSAGE, msgTlv("Record " + msgId)}};
        return static_cast<int>(sim::chassisLogAddRecord(category, severity, agent, time, msgId, tlvs));
    }
    // Records 1..n: category cycles System, Audit, Config, Updates; severity Info but every 5th Critical and
    // every 7th Warning; a day apart.
    static void addMixed(int n) {
        // The order of these codes gives record i the category at (i - 1) % 4, so Audit records
        // are 2, 6, 10 and so on. The expectations in the tests repeat this arithmetic and must
        // change with it.
        static const int cats[] = {1, 4, 5, 3};
        for (int i = 1; i <= n; ++i) {
            // The test for 5 comes first, so record 35, divisible by both 5 and 7, is Critical and
            // not Warning. Expectations for Warning therefore have to exclude multiples of 5.
            const int sev = i % 5 == 0 ? 1 : i % 7 == 0 ? 2 : 3;
            // Record i lies i days after kT0, so record 10 is dated 2025-12-29. Odd numbers get a
            // PSU message ID and even ones a FAN ID, which is what the sub-category filters select
            // on.
            add(cats[(i - 1) % 4], sev, VQLOG_AGENT_ZHC, kT0 + i * kDay, i % 2 ? "PSU0001" : "FAN0001");
        }
    }
    // A fresh store of a family in place of this test's store.
    void reopen(const std::string &family) {
        // The store is closed before its directory is deleted, so no open database is left on
        // removed files. Removal errors go into ec and are ignored. The new store starts with
        // seeded records, so a test that needs an empty log must call clearLog afterwards.
        sim_close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        open(family);
    }
    // The name contains the session id, so it has to be computed after the session exists.
    // VelmarGetRemoteChassislogFile returns the same path without the simulated root in front.
    std::string chunkFile() const {
        return std::string(sim_root_dir()) + "/fwupd/" + std::to_string(sid_) + "_chunk_transfer";
    }
};

} // namespace

TEST_F(ChassisLog, FiltersSelectByCategorySeverityAgentSubcategoryAndTime) {
    addMixed(40);
    // Record 41 breaks the pattern of addMixed on purpose: it is the one SEL record, a critical
    // System event with a TMP message ID. The predicates below therefore name it separately from
    // the numbers up to 40.
    const int sel = add(1, 1, VQLOG_AGENT_SEL, kT0 + 41 * kDay, "TMP0120");
    struct Case {
        std::vector<std::string> words;
        // Tells from a sequence number alone whether the record should be listed, using the
        // arithmetic of addMixed.
        std::function<bool(int)> expect;
    };
    // Values within one option widen the match, while different options narrow it. Config with
    // Warning leaves record 7 alone: 35 fits the category too but is Critical. Both time bounds
    // are inclusive, as 2025-12-29 to 2026-01-02 gives records 10 to 14, and for Updates from
    // 2026-01-10 the first match is 24.
    const std::vector<Case> cases = {
        {{"-c", "system,AUDIT"},
         [&](int s) { return s == sel || (s <= 40 && ((s - 1) % 4 == 0 || (s - 1) % 4 == 1)); }},
        {{"-s", "critical"}, [&](int s) { return s == sel || (s <= 40 && s % 5 == 0); }},
        {{"-s", "info,Warning"}, [](int s) { return s <= 40 && s % 5 != 0; }},
        {{"-c", "config", "-s", "warning"},
         [](int s) { return s <= 40 && (s - 1) % 4 == 2 && s % 5 != 0 && s % 7 == 0; }},
        {{"-b", "psu"}, [](int s) { return s <= 40 && s % 2 == 1; }},
        {{"-b", "fan,tmp"}, [&](int s) { return s == sel || (s <= 40 && s % 2 == 0); }},
        {{"-r", "2025-12-29 00:00:00", "-e", "2026-01-02 00:00:00"}, [](int s) { return s >= 10 && s <= 14; }},
        {{"-c", "updates", "-r", "2026-01-10 00:00:00"}, [](int s) { return s <= 40 && s >= 22 && (s - 1) % 4 == 3; }},
    };
    for (const Case &c : cases) {
        // Asks for all records because the default count of 25 would cut off the older matches.
        std::vector<std::string> words = {"chassislog", "view", "-n", "all"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK) << c.words[0] << " " << c.words[1];
        std::vector<int> want;
        // Walks from the newest record down, so the comparison also fails when the right records
        // come out in the wrong order.
        for (int s = sel; s >= 1; --s)
            if (c.expect(s)) want.push_back(s);
        EXPECT_EQ(seqsOf(r.out), want) << c.words[0] << " " << c.words[1];
    }
    // The agent filter of the engine (the commands pass none).
    vtest::StdoutCapture cap;
    // The engine is called directly here and not through run, so the test has to choose the output
    // context itself.
    VelmarSetOutputContext(0);
    cap.start();
    EXPECT_EQ(GetEvtsWithMultipleFilter("sel", nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, VQLOG_MODE_OTHER), 0);
    EXPECT_EQ(seqsOf(cap.stop()), std::vector<int>{sel});
    // Unlike categories and severities, the agent argument takes a single name. A comma makes it
    // invalid even when nothing follows, as the next check shows, although both names are known
    // and the case of the letters does not matter.
    EXPECT_EQ(GetEvtsWithMultipleFilter("SEL,ZHC", nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 5),
              VQLOG_BAD_AGENT);
    EXPECT_EQ(GetEvtsWithMultipleFilter("ZHC,", nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 5), VQLOG_BAD_AGENT);
    uint32_t agent = 0;
    EXPECT_EQ(ExtractAgentValue("zhc", &agent), VQLOG_FILTER_ACCEPTED);
    EXPECT_EQ(agent, 10u);
}

TEST_F(ChassisLog, RefusedFilterWordsAndOverlongListsNeverReachTheService) {
    addMixed(3);
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    };
    // The overlong lists are refused for their length: eight valid categories, four valid
    // severities and 22 sub-categories. An unknown sub-category on its own is accepted and merely
    // matches nothing, as "nosuch" shows in the counts test. "Information" is what the listing
    // prints, but the filter word is "info".
    const std::vector<Case> cases = {
        {{"-c", "bogus"}, 7, "ERROR: Category entered is invalid\n"},
        {{"-c", "system,"}, 7, "ERROR: Category entered is invalid\n"},
        {{"-c", "Storage"}, 7, "ERROR: Category entered is invalid\n"}, // no internal shared storage here
        {{"-c", "system,audit,config,updates,system,audit,config,updates"}, 7, "ERROR: Category entered is invalid\n"},
        {{"-s", "Information"}, 8, "ERROR: Severity entered is invalid\n"},
        {{"-s", "info,info,info,info"}, 8, "ERROR: Severity entered is invalid\n"},
        {{"-b", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v"}, 1, "ERROR: Subcategory entered is invalid\n"},
        {{"-r", "2011/01/02"}, 1, "ERROR: Invalid start time\n"},
        {{"-e", "yesterday"}, 1, "ERROR: Invalid end time\n"},
        {{"-q", "0"}, VELMAR_ERR_SYNTAX, "ERROR: Sequence Number has to be greater than 0\n"},
        {{"-n", "0"}, VELMAR_ERR_SYNTAX, "ERROR: Number of records requested has to be greater than 0\n"},
        {{"-n", "-3"}, VELMAR_ERR_SYNTAX, "ERROR: Number of records requested has to be greater than 0\n"},
        {{"-n", "abc"}, VELMAR_ERR_SYNTAX, "ERROR: Number of records requested has to be greater than 0\n"},
        {{"-i", "-c", "audit"}, VELMAR_ERR_SYNTAX, "ERROR: The syntax of the command specified is not correct.\n"},
        {{"-x"}, VELMAR_ERR_SYNTAX, "ERROR: The syntax of the command specified is not correct.\n"},
    };
    // With the service set to fail, a bad word that slipped through the checks would print the
    // service's error instead of the expected text. The fault is still armed after the loop, where
    // the plain view reaches the service and reports it.
    ASSERT_TRUE(sim::setFault("XJVQLWRAPGetEventsWithMultipleFilter", 0x2C05, -1));
    for (const Case &c : cases) {
        std::vector<std::string> words = {"chassislog", "view"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto r = run(words);
        EXPECT_EQ(r.status, c.status) << c.words[0] << " " << c.words[1];
        EXPECT_EQ(r.out, c.out) << c.words[0] << " " << c.words[1];
    }
    // A service error after the words were accepted.
    auto r = run({"chassislog", "view"});
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.out, "ERROR: Kestrow Log load is in progress\n");
}

TEST_F(ChassisLog, StorageCategoryOnlyWithInternalSharedStorage) {
    reopen("storage");
    // The new store brings its own records, which could match the filters below, so the log is
    // emptied again.
    clearLog();
    const int s = add(2, 2, VQLOG_AGENT_ZHC, kT0, "PDR0001");
    // This record differs from the first in category, severity and message ID, so it must stay out
    // of the listing. The filter words are given in mixed case to show that case is ignored.
    add(1, 3, VQLOG_AGENT_ZHC, kT0 + 1, "PSU0001");
    auto r = run({"chassislog", "view", "-c", "Storage", "-b", "pdr", "-s", "warning"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(seqsOf(r.out), std::vector<int>{s});
}

TEST_F(ChassisLog, CountsRangesAndStartingPoints) {
    addMixed(40);
    // Without -n a view shows the 25 newest records, here 40 down to 16.
    EXPECT_EQ(seqsOf(run({"chassislog", "view"}).out), range(40, 16));
    EXPECT_EQ(seqsOf(run({"chassislog", "view", "-n", "all"}).out), range(40, 1));
    // -q names the newest record to show and the listing runs down from there, so five records
    // starting at 20 end at 16.
    EXPECT_EQ(seqsOf(run({"chassislog", "view", "-q", "20", "-n", "5"}).out), range(20, 16));
    EXPECT_EQ(seqsOf(run({"chassislog", "view", "-q", "5", "-n", "all"}).out), range(5, 1));
    // More wanted than match: every match once, no closing line.
    auto crit = run({"chassislog", "view", "-s", "critical", "-n", "100"});
    EXPECT_EQ(seqsOf(crit.out), (std::vector<int>{40, 35, 30, 25, 20, 15, 10, 5}));
    EXPECT_EQ(crit.out.find("No records available"), std::string::npos);
    // A counted query with an end time never shows more than asked.
    EXPECT_EQ(seqsOf(run({"chassislog", "view", "-n", "3", "-e", "2026-01-20 00:00:00"}).out), range(32, 30));
    auto i = run({"chassislog", "view", "-i"});
    EXPECT_EQ(i.status, VELMAR_OK);
    EXPECT_EQ(i.out, "Start = 1, End = 40\n");
    // The total counts records of all categories, although the listing of the same command is
    // limited to the audit category.
    EXPECT_EQ(run({"getzullog", "-i"}).out, "Total Records: 40\n");
    // getzullog shows the audit category only.
    EXPECT_EQ(seqsOf(run({"getzullog", "-s", "30", "-c", "3"}).out), (std::vector<int>{30, 26, 22}));
    // A filter that matches nothing is a success with a notice, not an error.
    auto none = run({"chassislog", "view", "-b", "nosuch"});
    EXPECT_EQ(none.status, VELMAR_OK);
    EXPECT_EQ(none.out, "No records available to display\n");
    // The fault lasts for three calls, and the three failing commands below use up one each. The
    // commands after clearLog then work again; a further call to this service in between would
    // shift the faults and break the later checks.
    ASSERT_TRUE(sim::setFault("XJVQLWRAPGetEventRange", 0x2C03, 3));
    auto noRange = run({"chassislog", "view", "-i"});
    EXPECT_EQ(noRange.status, 1u);
    EXPECT_EQ(noRange.out, "ERROR: Failed to get the requested value\n");
    // A plain view needs the record range too, so it fails on the same fault as -i but with a
    // message of its own.
    auto noQuery = run({"chassislog", "view"});
    EXPECT_EQ(noQuery.status, 1u);
    EXPECT_EQ(noQuery.out, "Query for number returned error\n\n");
    EXPECT_EQ(run({"getzullog", "-i"}).status, VELMAR_ERR_FAILED);
    clearLog();
    EXPECT_EQ(run({"chassislog", "view", "-n", "all"}).out, "No records available to display\n");
    // An empty log has a total of zero and is not reported as an error.
    EXPECT_EQ(run({"getzullog", "-i"}).out, "Total Records: 0\n");
}

TEST_F(ChassisLog, FirmwareInterfacePagesTenRecordsWithAPause) {
    addMixed(25);
    // The pauses move the simulated clock, so their total can be checked to the exact millisecond.
    // Each one adds 1000 ms.
    const int64_t before = sim::clockMs();
    auto r = run({"chassislog", "view"}, VELMAR_IF_FIRMWARE);
    EXPECT_EQ(seqsOf(r.out), range(25, 1));
    EXPECT_EQ(sim::clockMs() - before,
              3000); // requests of 10, 10, 4 and the last one, a pause after each of the first three
    // With no limit the engine keeps pausing between full batches.
    const int64_t mid = sim::clockMs();
    EXPECT_EQ(seqsOf(run({"chassislog", "view", "-n", "all"}, VELMAR_IF_FIRMWARE).out), range(25, 1));
    EXPECT_EQ(sim::clockMs() - mid, 3000);
    // Other contexts ask once for everything and never pause.
    const int64_t after = sim::clockMs();
    EXPECT_EQ(seqsOf(run({"chassislog", "view", "-n", "all"}, 0).out), range(25, 1));
    // Exact equality shows that this listing added no pause at all, although it printed the same
    // 25 records.
    EXPECT_EQ(sim::clockMs(), after);
}

TEST_F(ChassisLog, RemoteInterfaceAppendsBatchesToTheChunkTransferFile) {
    addMixed(320);
    std::vector<char> buffer(64 * 1024);
    // The command gets a caller-owned buffer for its output. It is taken back right after the run,
    // so no pointer to the vector stays registered once the vector is gone.
    VelmarSetOutputBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    auto r = run({"chassislog", "view", "-n", "all"}, VELMAR_IF_REMOTE);
    VelmarSetOutputBuffer(nullptr, 0);
    EXPECT_EQ(r.status, VELMAR_OK);
    // The listing goes into the chunk transfer file, so nothing may appear on standard output.
    EXPECT_EQ(r.out, "");
    const std::string file = readFile(chunkFile());
    // The full run from 320 down to 1 in one file shows that later batches are added behind
    // earlier ones and do not overwrite them.
    EXPECT_EQ(seqsOf(file), range(320, 1));
    // The transfer file uses \r\n line ends, which is why it is read in binary mode. Record 320 is
    // even and so has the FAN message ID.
    EXPECT_NE(file.find("SeqNumber       = 320\r\nMessage ID      = FAN0001\r\n"), std::string::npos);
    EXPECT_EQ(std::string(VelmarGetRemoteChassislogFile()), "/fwupd/" + std::to_string(sid_) + "_chunk_transfer");

    // The diagnostic dump's call: every audit record, no options.
    fs::remove(chunkFile());
    VelmarSetOutputBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    // The handler is called without run, so the test sets the interface itself.
    VelmarSetOutputContext(VELMAR_IF_REMOTE);
    // A writable array, because argv holds non-const char pointers and a string literal cannot be
    // converted to one. The argument list ends with a null pointer, as in main, which argc does
    // not count.
    char name[] = "getzullog";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(VelmarGetzullog(1, argv), VELMAR_OK);
    VelmarSetOutputBuffer(nullptr, 0);
    std::vector<int> audit;
    // Picks the audit records by the arithmetic of addMixed: 318, 314 and so on down to 2, which
    // makes 80 numbers.
    for (int s = 320; s >= 1; --s)
        if ((s - 1) % 4 == 1) audit.push_back(s);
    EXPECT_EQ(seqsOf(readFile(chunkFile())), audit);
}

TEST_F(ChassisLog, RecordPrinterLayoutAndTags) {
    // The length is given because the value contains NUL bytes, and a plain literal would stop
    // after "a". It splits into "a", "b" and an empty argument, and the expected output has no
    // line for the empty one.
    const std::string args = std::string("a\0b\0\0", 5);
    // The tags are printed in the order they are stored. Tags 4 and 9 come out as unknown, while
    // the hidden tag leaves no trace. In the message, %25 and %26 decode to a percent sign and an
    // ampersand.
    const std::vector<std::pair<int, std::string>> tlvs = {
        {VQLOG_TLV_MESSAGE_ID, msgTlv("SUB0001")},
        {VQLOG_TLV_MESSAGE, msgTlv("50%25 done %26 more")},
        {VQLOG_TLV_MESSAGE_ARGS, args},
        {4, "x"},
        {VQLOG_TLV_HIDDEN, "hidden"},
        {VQLOG_TLV_FQDD, msgTlv("PSU.Slot.1")},
        {VQLOG_TLV_RAW_EVENT_DATA, std::string("\x01\xAB", 2)},
        {9, "y"},
    };
    // Agent 0x46 has no name and prints as Unknown. The offset of 3661 seconds is one hour, one
    // minute and one second, which makes a swapped time field visible.
    add(6, 3, 0x46, kT0 + 3661, "WRK0001", tlvs);
    // G is not a hexadecimal digit, so the text cannot be decoded. The error line takes the place
    // of the message, and the header lines before it stay.
    add(1, 2, VQLOG_AGENT_SEL, kT0, "PSU0003", {{VQLOG_TLV_MESSAGE, msgTlv("bad %G1 escape")}});
    auto r = run({"chassislog", "view"});
    const std::string dashes(80, '-');
    const std::string second = "SeqNumber       = 2\n"
                               "Message ID      = PSU0003\n"
                               "Category        = System\n"
                               "AgentID         = SEL\n"
                               "Severity        = Warning\n"
                               "Timestamp       = 2025-12-19 00:00:00\n"
                               "ERROR: HTTP decoding failed!\n";
    const std::string first = "SeqNumber       = 1\n"
                              "Message ID      = WRK0001\n"
                              "Category        = Worknotes\n"
                              "AgentID         = Unknown\n"
                              "Severity        = Information\n"
                              "Timestamp       = 2025-12-19 01:01:01\n"
                              "MessageID       = SUB0001\n"
                              "Message         = 50% done & more\n"
                              "Message Arg   1 = a\n"
                              "Message Arg   2 = b\n"
                              "\t\tUNKNOWN TAG...\n\n"
                              "FQDD            = PSU.Slot.1\n"
                              "RawEventData    = 01AB\n\n"
                              "\t\tUNKNOWN TAG...\n\n";
    // The record added last is printed first. A line of 80 dashes closes both records, including
    // the one whose message could not be decoded.
    EXPECT_EQ(r.out, second + dashes + "\n" + first + dashes + "\n");
}

TEST_F(ChassisLog, RawDataThatCannotBeConvertedEndsItsBatchOnly) {
    add(1, 3, VQLOG_AGENT_ZHC, kT0, "PSU0001");
    add(1, 3, VQLOG_AGENT_SEL, kT0 + 1, "PSU0003",
        {{VQLOG_TLV_MESSAGE, msgTlv("big")}, {VQLOG_TLV_RAW_EVENT_DATA, std::string(200, 'x')}});
    add(1, 3, VQLOG_AGENT_ZHC, kT0 + 2, "PSU0004");
    // Context 0 fetches all records in one batch, so the batch that ends at record 2 is the whole
    // log and record 1 is lost from the listing. Record 2 still counts as shown, because its
    // header was printed before the raw data was reached.
    auto r = run({"chassislog", "view", "-n", "all"}, 0);
    EXPECT_EQ(seqsOf(r.out), (std::vector<int>{3, 2}));
    // The label must be missing as well: the conversion of the 200 bytes fails before any part of
    // that line is written.
    EXPECT_EQ(r.out.find("RawEventData"), std::string::npos);
}

TEST_F(ChassisLog, ClearNeedsTheRightToClearLogs) {
    addMixed(5);
    loginAs("operator");
    auto refused = run({"chassislog", "clear"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // Both commands refuse the operator, but with different statuses and texts, so scripts that
    // use clrzullog do not see the general privilege error.
    auto clr = run({"clrzullog"});
    EXPECT_EQ(clr.status, 0x2018u);
    EXPECT_EQ(clr.out, "ERROR: Unable to clear the Chassis log\n");
    EXPECT_EQ(run({"chassislog", "view", "-i"}).out, "Start = 1, End = 6\n"); // the operator's login was logged
    loginAs("root");
    // An extra word is refused before anything is cleared, even for a user who has the right.
    EXPECT_EQ(run({"chassislog", "clear", "now"}).status, VELMAR_ERR_SYNTAX);
    auto ok = run({"chassislog", "clear"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "The Chassis log was cleared successfully\n");
    // The listing is completely empty, so a clear does not leave a record of itself in the chassis
    // log.
    EXPECT_EQ(run({"chassislog", "view"}).out, "No records available to display\n");
    auto opt = run({"clrzullog", "x"});
    EXPECT_EQ(opt.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(opt.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    // Clearing a log that is already empty succeeds too. The wording differs from that of
    // chassislog clear.
    EXPECT_EQ(run({"clrzullog"}).out, "The ZHC log was cleared successfully\n");
}

// A clear that waits behind another process's long write and gives up clears nothing: the records stay, and the
// command says that it failed.
TEST_F(ChassisLog, AClearBehindABusyStoreClearsNothing) {
    addMixed(5);
    const std::vector<std::vector<std::string>> clears = {{"chassislog", "clear"}, {"clrzullog"}, {"clrsel"}};
    for (const auto &words : clears) {
        // Taken anew for each command and compared as full text, so a changed record would be
        // noticed as well as a missing one.
        const std::string before = run({"chassislog", "view", "-n", "all"}).out;
        {
            // The inner block ends the other writer's lifetime before the log is listed again, so
            // the second listing does not compete with it.
            vtest::WriterAhead other;
            other.start();
            const vtest::Result r = run(words);
            // An assertion and not an expectation, because the checks that follow mean something
            // only if the clear really met the busy store.
            ASSERT_TRUE(other.gaveUp()) << words[0];
            EXPECT_NE(r.status, VELMAR_OK) << words[0];
            EXPECT_NE(r.out.find("ERROR: "), std::string::npos) << words[0] << ": " << r.out;
        }
        EXPECT_EQ(run({"chassislog", "view", "-n", "all"}).out, before) << words[0];
    }
}

TEST_F(ChassisLog, ExportToTheRemoteClientMovesTheFileIntoTheChunkTransferFile) {
    addMixed(3);
    // Without a share the export has to go back to the client, which the firmware interface cannot
    // do, so the command is refused.
    auto fw = run({"chassislog", "export", "-f", "log.xml"}, VELMAR_IF_FIRMWARE);
    EXPECT_EQ(fw.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(fw.out, "ERROR: The specified option is not supported with the interface being used. It is only "
                      "supported on the remote interface(s).\n");
    auto r = run({"chassislog", "export", "-f", "log.xml"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Chassis log exported successfully\n");
    const std::string xml = readFile(chunkFile());
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // file begins with the XML declaration.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.find("<Event SeqNumber=\"3\""), std::string::npos);
    EXPECT_EQ(run({"chassislog", "export"}, VELMAR_IF_REMOTE).status, VELMAR_ERR_SYNTAX); // -f is required
    // Nothing is left behind under /tmp.
    for (const auto &e : fs::directory_iterator(std::string(sim_root_dir()) + "/tmp"))
        EXPECT_EQ(e.path().filename().string().find("chassislog_"), std::string::npos) << e.path();
}

TEST_F(ChassisLog, ExportToANetworkShare) {
    addMixed(3);
    const std::string root = sim_root_dir();
    auto ok = run(
        {"chassislog", "export", "-f", "mylog.xml", "-u", "backup", "-p", "s3cret-pw", "-l", "//192.168.0.180/logs"});
    EXPECT_EQ(ok.status, VELMAR_OK) << ok.out;
    EXPECT_EQ(ok.out, "Chassis log exported successfully\n");
    // The simulated share is a directory named after its location with the slashes turned into
    // underscores.
    EXPECT_NE(readFile(root + "/.shares/__192.168.0.180_logs/mylog.xml").find("SeqNumber=\"3\""), std::string::npos);
    EXPECT_FALSE(fs::exists(root + "/tmp/vqlogmount"));
    bool copied = false;
    for (const auto &e : sim::journalEntries("runner")) {
        // The password may not appear in the details of any command that was run, whether mount or
        // copy.
        EXPECT_EQ(e.detail.find("s3cret-pw"), std::string::npos);
        // Each copy overwrites the flag, so the last copy in the journal decides. It must have
        // targeted the mount point.
        if (e.text == "/bin/cp") copied = e.detail.find("/tmp/vqlogmount/mylog.xml") != std::string::npos;
    }
    EXPECT_TRUE(copied);

    // A name that climbs out of the share, a read-only share, a share that cannot be mounted.
    auto climb = run({"chassislog", "export", "-f", "../../etc/x", "-l", "nfs1:/exports"});
    EXPECT_EQ(climb.status, 1u);
    EXPECT_EQ(climb.out, "ERROR: Copy to remote share failed. Remote share might be write protected.\n"
                         "ERROR: Chassis log export failed\n");
    EXPECT_FALSE(fs::exists(root + "/etc/x"));
    ASSERT_TRUE(sim::setFact("share", "nfs1:/ro", "readOnly", "1"));
    auto ro = run({"chassislog", "export", "-f", "x.xml", "-l", "nfs1:/ro"});
    EXPECT_EQ(ro.status, 1u);
    EXPECT_EQ(ro.out, climb.out);
    // A failed copy must still release the share: the mount entry has to be gone as well as the
    // directory, or the next export would find them in its way.
    EXPECT_FALSE(sim::fact("mount", "/tmp/vqlogmount", "location").has_value());
    EXPECT_FALSE(fs::exists(root + "/tmp/vqlogmount"));
    ASSERT_TRUE(sim::setFact("share", "nfs1:/gone", "mountStatus", "32"));
    auto nm = run({"chassislog", "export", "-f", "x.xml", "-l", "nfs1:/gone"});
    // A failed mount has its own status, 3, while a failed copy and a failed export both give 1.
    EXPECT_EQ(nm.status, 3u);
    EXPECT_EQ(nm.out, "ERROR: Mount failed for the requested operation\nERROR: Chassis log export failed\n");
    EXPECT_FALSE(fs::exists(root + "/tmp/vqlogmount"));
    // Here the export service itself fails, once. The share is fine, but the mount directory must
    // not be left behind on this path either.
    ASSERT_TRUE(sim::setFault("XJVQLWRAPExportLog", 0x2C0C, 1));
    auto busy = run({"chassislog", "export", "-f", "x.xml", "-l", "nfs1:/exports"});
    EXPECT_EQ(busy.status, 1u);
    EXPECT_EQ(busy.out, "ERROR: Too many export log files\nERROR: Chassis log export failed\n");
    EXPECT_FALSE(fs::exists(root + "/tmp/vqlogmount"));
}

TEST_F(ChassisLog, TheControllersOwnActionsAddRecords) {
    reopen("blade"); // a new store: the seeded log and this login
    auto all = run({"chassislog", "view", "-n", "all"});
    // This store is not cleared, so the listing includes the records it was seeded with.
    EXPECT_GT(seqsOf(all.out).size(), 30u);
    auto login = run({"chassislog", "view", "-b", "usr", "-n", "1"});
    EXPECT_NE(
        login.out.find("Message         = User root logged in from the local shell using the firmware interface."),
        std::string::npos);
    ASSERT_EQ(SetCfgmgrProperty("REPOSITORY_smb_version", "3"), 0u);
    auto cfg = run({"chassislog", "view", "-c", "config", "-n", "1"});
    EXPECT_NE(cfg.out.find("Message         = The configuration setting REPOSITORY_smb_version was changed."),
              std::string::npos);
    // The property was set to 3, so a message that ended by quoting the new value would be caught
    // here.
    EXPECT_EQ(cfg.out.find("= 3\n"), std::string::npos); // the value itself is never logged
    // Power actions (their records come when their steps happen) and submitted events.
    ASSERT_EQ(run({"serveraction", "-m", "server-1", "powerdown"}).status, VELMAR_OK);
    ASSERT_EQ(run({"chassisaction", "-m", "chassis", "powercycle"}).status, VELMAR_OK);
    // The power actions above were only accepted so far. Ten simulated minutes let their steps run
    // and write their records, and the event submitted afterwards becomes the newest.
    sim::advanceClock(10 * 60 * 1000);
    ASSERT_EQ(XJVQLWRAPSubmitEventPrintfStyle("SWC8540", 0, 0, "%s", "3"), 0u);
    auto recent = run({"chassislog", "view", "-n", "3"});
    // Positions in the output stand for age, since newer records are printed first.
    const auto at = [&](const char *text) { return recent.out.find(text); };
    EXPECT_LT(at("Message         = An SSH public key was uploaded to key slot 3."),
              at("Message         = The chassis was power cycled."));
    EXPECT_LT(at("Message         = The chassis was power cycled."), at("Message         = Server 1 was powered off."));
    // A missing text has the position npos, larger than any real one. The two comparisons would
    // therefore pass without the oldest record, and this check rules that out.
    EXPECT_NE(at("Message         = Server 1 was powered off."), std::string::npos);
}

TEST_F(ChassisLog, RemoteHostCollectsTheListingAndLogsItsLogin) {
    reopen("sled");
    const std::string out = dir_ + "/listing.txt";
    // Runs the real client program as a process of its own, with the password in its environment.
    // The listing is collected into the file named by --chunk-out.
    auto r = runProgram(
        "velmar-remote",
        {"-u", "root", "--client-addr", "10.1.2.3", "--chunk-out", out, "chassislog", "view", "-b", "usr", "-n", "1"},
        {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string listing = readFile(out);
    EXPECT_EQ(seqsOf(listing).size(), 1u);
    EXPECT_NE(listing.find("Message         = User root logged in from 10.1.2.3 using the remote interface.\r\n"),
              std::string::npos);
    // The refused login uses a different client address, so its record cannot be confused with
    // that of the successful one.
    auto refused =
        runProgram("velmar-remote", {"-u", "root", "--client-addr", "10.9.9.9", "getsel"}, {"VELMAR_PASSWORD=wrong"});
    EXPECT_NE(refused.status, VELMAR_OK);
    // Opens the store in this process to read what the refused program left in it.
    sim_open((dir_ + "/chassis.db").c_str(), "sled");
    auto failed = run({"chassislog", "view", "-b", "usr", "-s", "warning", "-n", "1"});
    EXPECT_NE(failed.out.find("Message         = Login attempt for user root from 10.9.9.9 failed."),
              std::string::npos);
}
