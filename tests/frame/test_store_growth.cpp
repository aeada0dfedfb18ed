// What the store keeps and what it does not: read-only command lines leave it as it was, a local command line
// is no login, an unchanged value written again is no change, the chassis log and the journal keep their
// capacity; the seeded password hashes, the bulk path of velmar-sim, the chassis-log retrieval against a scan
// of the whole log, the reads the simulation keeps while the store is unchanged, many writers at once, the one
// read snapshot of a command line, the ids of a kind read with the kind and statements that are not prepared
// again.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cfg_mgr.h"
#include "chassis_log.h"
#include "fixture.h"
#include "os_svc.h"
#include "session_mgr.h"
#include "session_rights.h"
#include "sim.h"
#include "store.h"
#include "velmar_prop.h"
#include "velmar_vqlog.h"

namespace fs = std::filesystem;
using vtest::Chassis;
using vtest::EachFamily;

namespace {

// Every row of every table, as text, table by table in name order and rows in their stored order.
std::string storeContents() {
    // The table names are collected to the end in a block of their own, so the statement on
    // sqlite_master is gone before the tables themselves are read.
    std::vector<std::string> tables;
    {
        sim::Stmt t("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
        while (t.step()) tables.push_back(t.text(0));
    }
    std::string out;
    for (const std::string &table : tables) {
        out += "[" + table + "]\n";
        // The raw SQLite interface is used because the number of columns differs from table to
        // table and is asked of the statement. The quotes around the name keep a table name that
        // is also an SQL word usable.
        sqlite3_stmt *st = nullptr;
        const std::string sql = "SELECT * FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(sim::db(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The text is fetched before its length: sqlite3_column_bytes then gives the
                // length of that text form. Passing the length keeps values with zero bytes in
                // them whole, such as binary hashes. SQL NULL comes back as a null pointer and is
                // written out as a word.
                const unsigned char *v = sqlite3_column_text(st, c);
                out += v ? std::string(reinterpret_cast<const char *>(v), sqlite3_column_bytes(st, c)) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
    }
    return out;
}

// Takes the first column of the first row. A COUNT(*) yields a row even over an empty table, so -1
// can only mean that no row came and is not mistaken for a count of 0.
int64_t count(const char *sql) {
    sim::Stmt s(sql);
    return s.step() ? s.integer(0) : -1;
}

// Sequence numbers in the order of the list. The list stays with the caller, who has to free it; a
// null list gives an empty answer.
std::vector<int64_t> seqsOf(ChassisLogRecordList *list) {
    std::vector<int64_t> out;
    if (list == nullptr) return out;
    const unsigned char *p = list->records;
    for (uint32_t i = 0; i < list->count; ++i) {
        const auto *r = reinterpret_cast<const ChassisLogRecord *>(p);
        out.push_back(r->seqNumber);
        // Records differ in length and lie one behind the other, so each one's own recordLength
        // leads to the next; stepping by sizeof would land inside a record.
        p += r->recordLength;
    }
    return out;
}

// One request to the chassis log service.
struct Request {
    // Zero or an empty list leaves that field unfiltered. Values within one list are alternatives,
    // and the different fields must all match: two categories with one severity accept either
    // category, but only at that severity.
    uint16_t agent = 0;
    std::vector<uint16_t> categories, severities;
    std::vector<const char *> subcats;
    int64_t startTime = 0, endTime = 0;

    // Sends the request through the service. The answer starts at sequence number start and goes
    // down to older records, at most max of them, with 0 for no limit.
    std::vector<int64_t> ask(uint32_t start, uint32_t max) const {
        ChassisLogRecordList *list = nullptr;
        // EXPECT rather than ASSERT, as an ASSERT returns without a value and cannot stand in a
        // function that returns a vector.
        EXPECT_EQ(XJVQLWRAPGetEventsWithMultipleFilter(
                      agent, categories.data(), static_cast<uint32_t>(categories.size()), subcats.data(),
                      static_cast<uint32_t>(subcats.size()), severities.data(),
                      static_cast<uint32_t>(severities.size()), 0, startTime, endTime, start, max, &list),
                  0);
        // The numbers are copied out first, because the records are not to be touched once the
        // list has been freed.
        std::vector<int64_t> seqs = seqsOf(list);
        XJVQLWRAPFreeGeneric(list);
        return seqs;
    }
    // The same answer from a scan of every record.
    std::vector<int64_t> scan(uint32_t start, uint32_t max) const {
        // The reference answer. SQL only bounds and orders the sequence numbers, and every filter
        // is applied here row by row, so the result does not depend on any shortcut the service
        // takes through the log.
        std::vector<int64_t> out;
        sim::Stmt s("SELECT seq, category, severity, agent, time, subcat FROM chassis_log WHERE seq<=?1 "
                    "ORDER BY seq DESC");
        s.bind(1, int64_t{start});
        // The limit counts records that matched, not rows read: with max 10 the loop may pass
        // hundreds of rows that fail a filter before it stops.
        while (s.step() && (max == 0 || out.size() < max)) {
            auto in = [](const auto &list, auto v) {
                return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
            };
            bool sub = subcats.empty();
            for (const char *w : subcats) sub = sub || s.text(5) == w;
            if (agent != 0 && s.integer(3) != agent) continue;
            if (!in(categories, s.integer(1)) || !in(severities, s.integer(2)) || !sub) continue;
            // Both ends of the window belong to it. With one record a second, a window from kT0 +
            // 1000 to kT0 + 1100 holds 101 records, not 100.
            if ((startTime != 0 && s.integer(4) < startTime) || (endTime != 0 && s.integer(4) > endTime)) continue;
            out.push_back(s.integer(0));
        }
        return out;
    }
};

// Base time in seconds for generated records. The windows below are offsets from it: with a step
// of 1, the n-th record counted from 0 has the time kT0 + n.
constexpr int64_t kT0 = 1766102400;

} // namespace

TEST_F(Chassis, ReadOnlyCommandLinesLeaveTheStoreAsItWas) {
    // The first command line may still make the controller's directories; the store is what is compared.
    runProgram("velmar", {"help"});
    // Taken once and not renewed in the loop, so a change made by one command line also fails the
    // comparisons after it; the first message printed names the line that wrote.
    const std::string before = storeContents();
    // An unknown command is in the list too, since a refused command line must leave no trace in
    // the store either.
    const std::vector<std::vector<std::string>> lines = {
        {"help"},       {"getsysinfo"}, {"getconfig", "-g", "cfgLanNetworking"},
        {"getmodinfo"}, {"getssninfo"}, {"chassislog", "view", "-n", "5"},
        {"nosuch"}};
    for (const auto &words : lines) {
        runProgram("velmar", words);
        EXPECT_EQ(storeContents(), before) << words[0];
    }
}

TEST_F(Chassis, ALocalCommandLineIsNoLoginARemoteLoginIs) {
    // Counts are compared with their values at the start, so records that a fresh store already
    // holds do not matter.
    const int64_t logins = count("SELECT COUNT(*) FROM chassis_log WHERE msgid='USR0030'");
    const int64_t opened = count("SELECT COUNT(*) FROM journal WHERE text='session opened'");
    runProgram("velmar", {"getsysinfo"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log WHERE msgid='USR0030'"), logins);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal WHERE text='session opened'"), opened);
    // The command itself is only help, so the one new chassis log record and the one new journal
    // entry can come from nothing but the login.
    runProgram("velmar-remote", {"-u", "root", "--client-addr", "198.51.100.7", "help"}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log WHERE msgid='USR0030'"), logins + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal WHERE text='session opened'"), opened + 1);
    auto view = run({"chassislog", "view", "-b", "usr", "-n", "1"});
    EXPECT_NE(view.out.find("logged in from 198.51.100.7 using the remote interface."), std::string::npos) << view.out;
    // The session of a local command line is held by its process only, and ends with it.
    uint32_t sid = 0, priv = 0;
    ASSERT_EQ(ssn_open_local_line("operator", &sid, &priv), 0u);
    // No row in the sessions table, yet the lookup below finds the session by the same id: it has
    // to be kept outside the store.
    EXPECT_EQ(count(("SELECT COUNT(*) FROM sessions WHERE sid=" + std::to_string(sid)).c_str()), 0);
    SsnRecord rec{};
    ASSERT_EQ(ssn_entry_getinfop(sid, &rec), 0u);
    EXPECT_STREQ(rec.userName, "operator");
    EXPECT_EQ(rec.type, SSN_TYPE_LOCAL_SHELL);
    EXPECT_EQ(ssn_zhc_priv_query(sid, priv), 0u);
    EXPECT_EQ(ssn_close(sid), 0u);
    // Closing must make the id unknown again. As there was never a row to delete, this shows that
    // the process itself forgets the session.
    EXPECT_NE(ssn_entry_getinfop(sid, &rec), 0u);
    EXPECT_NE(ssn_open_local_line("nobody", &sid, &priv), 0u);
}

TEST_F(Chassis, AnUnchangedValueWrittenAgainIsNoChange) {
    // The number of change entries in the journal and in the chassis log, taken together, since
    // one change has to appear in both.
    auto changes = [] {
        return std::make_pair(count("SELECT COUNT(*) FROM journal WHERE kind IN ('cfgchange', 'propchange')"),
                              count("SELECT COUNT(*) FROM chassis_log WHERE msgid IN ('CFG0001', 'CFG0002')"));
    };
    const auto start = changes();
    const std::vector<std::string> write = {"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout",
                                            "1234"};
    ASSERT_EQ(run(write).status, VELMAR_OK);
    const auto once = changes();
    // The first write is a real change and adds exactly one entry to each log. Without this check
    // the rest would also pass if changes were never recorded.
    EXPECT_EQ(once, std::make_pair(start.first + 1, start.second + 1));
    const std::string stored = storeContents();
    ASSERT_EQ(run(write).status, VELMAR_OK);
    EXPECT_EQ(changes(), once);
    // Stricter than the counts: a row rewritten with another time or in another place would leave
    // the counts equal but not the contents.
    EXPECT_EQ(storeContents(), stored);
    // A stored property set written with the values it holds.
    char list[4096];
    ASSERT_EQ(GetProperty("NIC", "NicTuneInfo", sizeof list, list), VELMAR_OK);
    // Keeps the list from its first comma on, comma included: "name,a=1,b=2" becomes ",a=1,b=2".
    // Without a comma the result is empty, and the assertion below ends the test before anything
    // is written.
    const std::string first(list, std::strchr(list, ',') ? std::strchr(list, ',') : list + std::strlen(list));
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(SetProperty("NIC", "NicTuneInfo", first.c_str()), VELMAR_OK);
    EXPECT_EQ(changes(), once);
}

TEST_F(Chassis, TheChassisLogDropsItsOldestRecordsPastItsCapacity) {
    EXPECT_EQ(sim::factInt("retention", "chassisLog", "capacity", 0), 100000); // the profile's
    // A small capacity lets 120 records overflow the log; the profile's own value would need more
    // than 100000.
    ASSERT_TRUE(sim::setFact("retention", "chassisLog", "capacity", "50"));
    // The return value is the number of records added, not the number still there: 120 are added
    // although only 50 remain.
    ASSERT_EQ(sim::chassisLogAddGenerated(120, kT0, 1), 120);
    int first = 0, last = 0;
    ASSERT_EQ(XJVQLWRAPGetEventRange(&first, &last), 0);
    EXPECT_EQ(last - first + 1, 50);
    // Together with the range this shows there are no gaps: 50 numbers from first to last and 50
    // rows to fill them.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log"), 50);
    // The details of a record are rows of another table and have to go with it. None may belong to
    // a number below the oldest record left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log_tlv WHERE seq < (SELECT MIN(seq) FROM chassis_log)"), 0);
    // One record at a time rolls the log over as well: the oldest goes.
    ASSERT_GT(sim::chassisLogAdd("USR0032", {"root"}), 0);
    int first2 = 0, last2 = 0;
    ASSERT_EQ(XJVQLWRAPGetEventRange(&first2, &last2), 0);
    // Both ends move up by one: the new record takes the next number and pushes out exactly one
    // old record.
    EXPECT_EQ(std::make_pair(first2, last2), std::make_pair(first + 1, last + 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log"), 50);
}

TEST_F(Chassis, TheJournalKeepsItsNewestEntries) {
    ASSERT_TRUE(sim::setFact("retention", "journal", "capacity", "300"));
    for (int i = 0; i < 1200; ++i) sim::journal("runner", "line " + std::to_string(i));
    // The journal may run over its capacity by up to 256 entries, so it need not be trimmed at
    // every write. After 1200 lines at most 556 may be left, and entries added by others count as
    // well.
    EXPECT_LE(count("SELECT COUNT(*) FROM journal"), 300 + 256);
    const auto runner = sim::journalEntries("runner");
    ASSERT_FALSE(runner.empty());
    // The last line written must be the last entry, which shows that trimming takes from the old
    // end.
    EXPECT_EQ(runner.back().text, "line 1199");
}

TEST_P(EachFamily, SeededPasswordsAreSaltedHashesThatVerify) {
    // The profiles hold no password, only salts and hashes.
    std::function<void(const nlohmann::json &)> noPassword = [&](const nlohmann::json &j) {
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it) {
                EXPECT_NE(it.key(), "password");
                noPassword(it.value());
            }
        else if (j.is_array())
            for (const auto &e : j) noPassword(e);
    };
    noPassword(sim::loadProfile(GetParam()));
    // Rows with a salt and a hash of the right length are set against all rows, so a single user
    // stored otherwise makes the two counts differ.
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE length(salt) = 16 AND length(hash) = 32"),
              count("SELECT COUNT(*) FROM users"));
    uint32_t sid = 0, priv = 0;
    EXPECT_EQ(ssn_login("root", "zhc-admin", "192.0.2.1", &sid, &priv), 0u);
    EXPECT_EQ(ssn_login("operator", "zhc-operator", "192.0.2.1", &sid, &priv), 0u);
    // A password that is valid for another user must still be refused: the check is against the
    // hash of the user named, not against any hash in the table.
    EXPECT_NE(ssn_login("root", "zhc-operator", "192.0.2.1", &sid, &priv), 0u);
    // Directory users are in a table of their own, so their hashes are checked directly here and
    // not through a login.
    sim::Stmt dir("SELECT salt, hash FROM dir_users WHERE name='alice@corp.example'");
    ASSERT_TRUE(dir.step());
    EXPECT_TRUE(sim::secretMatches("alice-dir-secret", dir.text(0), dir.text(1)));
    EXPECT_FALSE(sim::secretMatches("bob-dir-secret", dir.text(0), dir.text(1)));
}

TEST_F(Chassis, TheHashOfTheControlProgramVerifies) {
    // The word is handed over with a line end, while the checks below use it without one: the line
    // end must not become part of what is hashed.
    auto r = runProgram("velmar-sim", {"hash-password"}, {}, "s3cret-word\n");
    const auto field = [&](const std::string &name) {
        const size_t at = r.out.find("\"" + name + "\": \"");
        if (at == std::string::npos) return std::string();
        // The value starts behind the opening quote, the name, and the four characters of quote,
        // colon, space and quote: name.size() + 5 past the match. For passwordSalt, with 12
        // letters, that is 17.
        const size_t from = at + name.size() + 5;
        return r.out.substr(from, r.out.find('"', from) - from);
    };
    // The output is put into the form of a user entry in a profile, so the test covers the way the
    // hash is really used: printed by the tool, then read by profilePassword.
    nlohmann::json entry = {{"passwordSalt", field("passwordSalt")}, {"passwordHash", field("passwordHash")}};
    std::string salt, hash;
    ASSERT_EQ(sim::profilePassword(entry, salt, hash), 1) << r.out;
    EXPECT_TRUE(sim::secretMatches("s3cret-word", salt, hash));
    // Differs in the last letter only, so a comparison that stopped early would be caught.
    EXPECT_FALSE(sim::secretMatches("s3cret-wore", salt, hash));
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos);
}

TEST_F(Chassis, TheBulkPathAddsRecordsAsGivenAndAllOrNothing) {
    const std::string store = dir_ + "/chassis.db";
    const std::string file = dir_ + "/records.jsonl";
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before the program reads it. The first record leaves out its category, the second its
    // severity and agent; the empty line between them must be skipped.
    std::ofstream(file) << "{\"msgId\": \"PSU0001\", \"args\": [\"4\"], \"agent\": \"wsman\", \"severity\": 1, "
                           "\"time\": \"2026-01-02T03:04:05Z\", \"fqdd\": \"PSU.Slot.4\"}\n"
                           "\n"
                           "{\"msgId\": \"USR0030\", \"args\": [\"bob\", \"10.0.0.1\", \"the web\"], \"category\": 5, "
                           "\"time\": 1766102400, \"tlvs\": [[7, \"hidden\"]]}\n";
    int before = 0, last = 0;
    ASSERT_EQ(XJVQLWRAPGetEventRange(&before, &last), 0);
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "log", "bulk", file}).out, "2\n");
    // Only numbers above the last one from before the bulk are read, so exactly the file's records
    // are seen, in the order of their lines.
    sim::Stmt r("SELECT category, severity, agent, time, msgid FROM chassis_log WHERE seq > ?1 ORDER BY seq");
    r.bind(1, int64_t{last});
    ASSERT_TRUE(r.step());
    EXPECT_EQ(r.integer(0), 1);
    EXPECT_EQ(r.integer(1), 1);
    EXPECT_EQ(r.integer(2), VQLOG_AGENT_WSMAN);
    // The time given as text, turned into seconds: 03:04:05 is 11045 seconds into a day that
    // begins at 1767312000.
    EXPECT_EQ(r.integer(3), 1767323045);
    ASSERT_TRUE(r.step());
    EXPECT_EQ(r.integer(0), 5);
    EXPECT_EQ(r.integer(1), 3); // the registry's
    EXPECT_EQ(r.integer(2), VQLOG_AGENT_ZHC);
    EXPECT_EQ(r.integer(3), kT0);
    EXPECT_EQ(r.text(4), "USR0030");
    EXPECT_FALSE(r.step());
    auto view = run({"chassislog", "view", "-n", "2"});
    EXPECT_NE(view.out.find("AgentID         = WSMAN\nSeverity        = Critical\n"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("FQDD            = PSU.Slot.4\n"), std::string::npos);
    EXPECT_NE(view.out.find("Message         = User bob logged in from 10.0.0.1 using the web.\n"), std::string::npos);

    // A file with a bad line adds nothing.
    std::ofstream(file) << "{\"msgId\": \"PSU0001\"}\n{\"msgId\": \"PSU0001\", \"agent\": \"nobody\"}\n";
    const int64_t records = count("SELECT COUNT(*) FROM chassis_log");
    // The first line of the file is good and only the second names an unknown agent. An unchanged
    // count therefore means that the good record was not kept either.
    auto bad = runProgram("velmar-sim", {"--store", store, "log", "bulk", file});
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log"), records);

    // Generated records: the registry's messages in turn at rising times; one record with chosen fields.
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "log", "bulk", "--count", "12000", "--start",
                                        std::to_string(kT0), "--step", "2"})
                  .out,
              "12000\n");
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log"), records + 12000);
    // 12000 records have 11999 steps of 2 seconds between them, so the newest is 23998 seconds
    // after the oldest.
    EXPECT_EQ(count("SELECT MAX(time) - MIN(time) FROM chassis_log WHERE seq > (SELECT MAX(seq) - 12000 FROM "
                    "chassis_log)"),
              2 * 11999);
    // Each of the file's records, older than the one before it, begins a stretch of the log in time order.
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key > 'chassis_log_break:' AND key < 'chassis_log_break;'"), 2);
    auto add = runProgram("velmar-sim", {"--store", store, "log", "add", "--agent", "de", "--category", "3", "--time",
                                         "2027-01-01T00:00:00Z", "--tlv", "4=extra", "FAN0001", "7"});
    // The tool prints the number of the new record, which must be the highest in the log.
    EXPECT_EQ(add.out, std::to_string(count("SELECT MAX(seq) FROM chassis_log")) + "\n");
    auto one = run({"chassislog", "view", "-n", "1"});
    EXPECT_NE(one.out.find("Category        = Updates\nAgentID         = DE\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("Message         = Fan 7 "), std::string::npos);
    EXPECT_NE(one.out.find("UNKNOWN TAG"), std::string::npos);
    ASSERT_TRUE(sim::chassisLogClear());
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log"), 0);
    // The notes about stretches must go with the records, or they would describe numbers that no
    // longer belong to those records.
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key LIKE 'chassis_log_%'"), 0);
}

TEST_F(Chassis, ChassisLogRequestsAnswerAsAScanOfTheWholeLog) {
    // An empty log to begin with, so that all times in it are known and the windows below can be
    // chosen to hit or miss.
    ASSERT_TRUE(sim::chassisLogClear());
    ASSERT_EQ(sim::chassisLogAddGenerated(3000, kT0, 1), 3000);
    int first = 0, last = 0;
    ASSERT_EQ(XJVQLWRAPGetEventRange(&first, &last), 0);
    // The fields are agent, categories, severities, subcats, start and end time. New requests go
    // at the end, as the ones at 6 and 10 are picked by their position below.
    std::vector<Request> requests;
    requests.push_back({});
    requests.push_back({0, {VQLOG_CATEGORY_AUDIT}, {}, {}, 0, 0});
    requests.push_back({0, {VQLOG_CATEGORY_SYSTEM, VQLOG_CATEGORY_CONFIG}, {VQLOG_SEVERITY_WARNING}, {}, 0, 0});
    requests.push_back({0, {}, {VQLOG_SEVERITY_CRITICAL}, {}, 0, 0});
    requests.push_back({VQLOG_AGENT_SEL, {}, {}, {}, 0, 0});
    requests.push_back({0, {}, {}, {"FAN", "PSU"}, 0, 0});
    requests.push_back({0, {}, {}, {"NOSUCH"}, 0, 0});
    requests.push_back({0, {}, {}, {}, kT0 + 1000, kT0 + 1100});
    requests.push_back({0, {VQLOG_CATEGORY_AUDIT}, {}, {}, kT0 + 1000, 0});
    requests.push_back({0, {}, {}, {}, 0, kT0 + 20});
    requests.push_back({0, {}, {}, {}, kT0 - 500, kT0 - 100}); // before the log
    requests.push_back({VQLOG_AGENT_DE, {}, {VQLOG_SEVERITY_CRITICAL}, {"USR"}, 0, 0});
    // Takes requests, first and last by reference: requests added later are compared too, and the
    // range has to be read anew after each addition to the log, or the new records would not be
    // asked for.
    auto compare = [&](const char *when) {
        for (size_t q = 0; q < requests.size(); ++q) {
            const Request &r = requests[q];
            // The engine's steps: from the newest down, ten at a time, and all at once.
            for (int64_t start = last; start >= first; start -= 10) {
                const auto at = static_cast<uint32_t>(start);
                ASSERT_EQ(r.ask(at, 10), r.scan(at, 10)) << when << " request " << q << " start " << start;
            }
            EXPECT_EQ(r.ask(static_cast<uint32_t>(last), 0), r.scan(static_cast<uint32_t>(last), 0)) << when << q;
        }
    };
    compare("in time order");
    // New records above a range found empty are found; records out of time order leave the answers right.
    ASSERT_GT(sim::chassisLogAddRecord(VQLOG_CATEGORY_UPDATES, VQLOG_SEVERITY_CRITICAL, VQLOG_AGENT_DE, kT0 + 1050,
                                       "NOSUCH01", {}),
              0);
    ASSERT_GT(sim::chassisLogAddRecord(VQLOG_CATEGORY_AUDIT, VQLOG_SEVERITY_CRITICAL, VQLOG_AGENT_DE, kT0 - 300,
                                       "USR0099", {}),
              0);
    ASSERT_EQ(XJVQLWRAPGetEventRange(&first, &last), 0);
    EXPECT_EQ(requests[6].ask(static_cast<uint32_t>(last), 10).size(), 1u);
    EXPECT_EQ(requests[10].ask(static_cast<uint32_t>(last), 10).size(), 1u);
    compare("out of time order");
    // Records in time order again after the break: windows in the new part and in the part before it.
    ASSERT_EQ(sim::chassisLogAddGenerated(600, kT0 + 5000, 1), 600);
    ASSERT_EQ(XJVQLWRAPGetEventRange(&first, &last), 0);
    requests.push_back({0, {}, {}, {}, kT0 + 5100, kT0 + 5200});
    requests.push_back({0, {VQLOG_CATEGORY_SYSTEM}, {}, {}, kT0 + 5500, 0});
    requests.push_back({0, {}, {}, {}, kT0 + 4000, kT0 + 5010}); // across the break
    compare("in time order after a break");
    // A bulk of older records and a clock set back once more: stretches of every size, windows in each and across.
    ASSERT_EQ(sim::chassisLogAddGenerated(200, kT0 - 10000, 3), 200);
    ASSERT_EQ(sim::chassisLogAddGenerated(40, kT0 + 2000, 1), 40);
    // Runs from kT0 + 1500 to kT0 + 2098 and so overlaps the 40 records from kT0 + 2000 to kT0 +
    // 2039 as well as the first 3000. The window from kT0 + 1990 to kT0 + 2100 has matches in all
    // three stretches.
    ASSERT_EQ(sim::chassisLogAddGenerated(300, kT0 + 1500, 2), 300);
    ASSERT_EQ(XJVQLWRAPGetEventRange(&first, &last), 0);
    requests.push_back({0, {}, {}, {}, kT0 - 9000, kT0 - 8000});
    requests.push_back({0, {}, {}, {}, kT0 + 1990, kT0 + 2100});
    requests.push_back({VQLOG_AGENT_SEL, {}, {}, {}, kT0 + 1000, 0});
    requests.push_back({0, {VQLOG_CATEGORY_AUDIT}, {}, {}, 0, kT0 + 1600});
    compare("in stretches");
}

TEST_F(Chassis, KeptReadsFollowTheWritesOfEveryProcess) {
    // These reads come first on purpose: they give the process values it could keep, which the
    // other process then makes out of date.
    ASSERT_EQ(sim::fact("platinfo", "chassis", "platformType").value_or(""), "0");
    ASSERT_NE(sim::cfgGet("REPOSITORY_smb_version").value_or("9"), "9");
    // Another process writes while this one keeps its connection (system() runs no fork handlers).
    const std::string store = dir_ + "/chassis.db";
    const std::string tool = std::string(VELMAR_BIN_DIR) + "/velmar-sim --store " + store;
    // The two commands are joined with &&, so a result of 0 means that both writes were made.
    ASSERT_EQ(std::system(
                  (tool + " set fact platinfo chassis platformType 7 && " + tool + " set cfg REPOSITORY_smb_version 9")
                      .c_str()),
              0);
    EXPECT_EQ(sim::fact("platinfo", "chassis", "platformType").value_or(""), "7");
    EXPECT_EQ(sim::cfgGet("REPOSITORY_smb_version").value_or(""), "9");
    // This process's own writes, and a rolled back one.
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "platformType", "8"));
    EXPECT_EQ(sim::fact("platinfo", "chassis", "platformType").value_or(""), "8");
    {
        // There is no commit, so the end of the block rolls the write back. The 9 read inside must
        // not outlive it, and the read afterwards has to give 8 again.
        sim::Tx tx;
        ASSERT_TRUE(sim::setFact("platinfo", "chassis", "platformType", "9"));
        EXPECT_EQ(sim::fact("platinfo", "chassis", "platformType").value_or(""), "9");
    }
    EXPECT_EQ(sim::fact("platinfo", "chassis", "platformType").value_or(""), "8");
}

TEST_F(Chassis, ThirtyTwoWritersAtOnceLoseNoWrite) {
    constexpr int kWriters = 32, kWrites = 20;
    // An SQLite connection must not be carried across a fork. It is closed here, and each child
    // opens its own with its first access, as the parent does again for the last check.
    sim_close();
    std::vector<pid_t> pids;
    for (int p = 0; p < kWriters; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                // The read and the write have to be in one transaction. Otherwise two writers
                // could both read 5 and both write 6, and one step would be lost.
                sim::Tx tx;
                const int64_t v = std::stoll(sim::cfgGet("counter").value_or("0"));
                // ok stands last, so an earlier failure does not keep the later writes from being
                // tried, but still decides the exit status.
                ok = sim::cfgSet("counter", std::to_string(v + 1)) && tx.commit() && ok;
            }
            // _exit and not exit or return: the child must not run the exit handlers it inherited
            // or go on with the tests of the parent.
            _exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 32 writers with 20 steps each, from a counter that starts at 0, must give 640. Any lost
    // update makes it smaller.
    EXPECT_EQ(sim::cfgGet("counter").value_or(""), std::to_string(kWriters * kWrites));
}

TEST_F(Chassis, TheWriteAheadLogStaysSmallAcrossProcesses) {
    const fs::path wal = dir_ + "/chassis.db-wal";
    // A file that is not there counts as 0 bytes, since SQLite may remove the log when the last
    // connection closes.
    auto walBytes = [&] { return fs::exists(wal) ? fs::file_size(wal) : 0; };
    // A process that wrote many pages empties the log when it ends.
    auto bulk = runProgram("velmar-sim", {"--store", dir_ + "/chassis.db", "log", "bulk", "--count", "500"});
    ASSERT_EQ(bulk.out, "500\n");
    EXPECT_EQ(walBytes(), 0u);
    // Small writes leave a few pages, which the next writer past the limit moves into the database.
    for (int i = 0; i < 6; ++i) {
        // The value differs in each round, 700 to 705. The same value again would be no change and
        // write nothing, and the count of 6 at the end would not be reached.
        auto r = runProgram("velmar", {"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout",
                                       std::to_string(700 + i)});
        ASSERT_EQ(r.status, VELMAR_OK) << r.out;
        EXPECT_LE(walBytes(), 128u * 1024) << i;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal WHERE kind='cfgchange'"), 6);
}

TEST_P(EachFamily, AStoreMadeFromThePreparedFilesEqualsOneSeededFromTheProfiles) {
    const std::string prepared = std::string(VELMAR_BIN_DIR) + "/../prepared";
    ASSERT_TRUE(fs::exists(prepared + "/" + GetParam() + ".image")) << "the build prepares them";
    // The contents of a new store, without what depends on the time or on chance.
    auto made = [&](const std::string &name, const std::vector<std::string> &env) {
        const std::string store = dir_ + "/" + name + ".db";
        runProgram("velmar-sim", {"--store", store, "create", "--family", GetParam()}, env);
        sim_open(store.c_str(), GetParam().c_str());
        EXPECT_TRUE(sim::exec("DELETE FROM meta WHERE key IN ('ssn_hash_key', 'clock_wall_ms', 'clock_epoch_ms'); "
                              "UPDATE sessions SET started=0"));
        return storeContents();
    };
    const std::string fromFiles = made("files", {"VELMAR_SIM_PREPARED=none"});
    // Two empty stores would be equal as well, so this makes sure that there is something to
    // compare.
    EXPECT_GT(count("SELECT COUNT(*) FROM facts"), 100);
    EXPECT_EQ(made("prepared", {}), fromFiles);
    // Prepared files made from other profile files than the present ones are not used.
    const std::string stale = dir_ + "/stale";
    fs::create_directories(stale);
    for (const char *suffix : {".image", ".profile", ".services"})
        fs::copy_file(prepared + "/" + GetParam() + suffix, stale + "/" + GetParam() + suffix);
    {
        std::ifstream in(stale + "/" + GetParam() + ".services", std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        nlohmann::json s = nlohmann::json::from_cbor(bytes);
        // The mark no longer fits the present profiles, and the list of users is emptied so that
        // any use of the file would show: the contents would differ and the login at the end would
        // fail.
        s["mark"] = "files that are gone";
        s["profile"]["users"] = nlohmann::json::array();
        const std::vector<uint8_t> out = nlohmann::json::to_cbor(s);
        std::ofstream(stale + "/" + GetParam() + ".services", std::ios::binary)
            .write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    EXPECT_EQ(made("stale", {"VELMAR_SIM_PREPARED=" + stale}), fromFiles);
    uint32_t sid = 0, priv = 0;
    EXPECT_EQ(ssn_login("root", "zhc-admin", "192.0.2.1", &sid, &priv), 0u);
}

TEST_F(Chassis, ACommandLineReadsOneStateOfTheStoreUntilItWritesOrWaits) {
    const std::string tool = std::string(VELMAR_BIN_DIR) + "/velmar-sim --store " + dir_ + "/chassis.db";
    auto otherProcessSets = [&](const char *value) {
        return std::system((tool + " set fact platinfo chassis platformType " + value).c_str()) == 0;
    };
    auto seen = [] { return sim::fact("platinfo", "chassis", "platformType").value_or(""); };
    ASSERT_EQ(seen(), "0");
    // Only marks the start of the line; the state it sees is fixed by its first read, which
    // follows.
    plat_line_begin();
    EXPECT_EQ(seen(), "0");
    ASSERT_TRUE(otherProcessSets("7"));
    EXPECT_EQ(seen(), "0") << "the line's reads see the state of its first read";
    EXPECT_EQ(sim::cfgGet("REPOSITORY_smb_version").has_value(), true);
    // A write of the line lands although the store moved on since its snapshot, and its reads then see both.
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "lineWrite", "2"));
    // The value of the other process becomes visible because the write has ended the old snapshot;
    // the reads after it start from the newest state.
    EXPECT_EQ(seen(), "7");
    EXPECT_EQ(sim::fact("platinfo", "chassis", "lineWrite").value_or(""), "2");
    // A wait lets the state move on.
    ASSERT_TRUE(otherProcessSets("8"));
    EXPECT_EQ(seen(), "7");
    // Even a wait of no length gives up the snapshot, so the next read sees the 8 written before
    // it.
    OSSleep(0);
    EXPECT_EQ(seen(), "8");
    // What the line kept of its snapshot is not taken for the state after the line.
    ASSERT_TRUE(otherProcessSets("9"));
    EXPECT_EQ(seen(), "8");
    plat_line_end();
    // The 8 read inside the line may have been kept in memory, but it must not answer here, where
    // the store already holds 9.
    EXPECT_EQ(seen(), "9");
    // A unit of work of the configuration manager opens inside a line that has read.
    plat_line_begin();
    // This read is needed: it gives the line a snapshot, and the unit of work has to be able to
    // start writing in spite of it.
    EXPECT_EQ(seen(), "9");
    uint32_t work = 0;
    ASSERT_EQ(cfgUnitOfWorkOp(CFG_UOW_OPEN, &work), 0u);
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "3"));
    ASSERT_EQ(cfgUnitOfWorkOp(CFG_UOW_COMMIT, &work), 0u);
    plat_line_end();
    EXPECT_EQ(sim::cfgGet("REPOSITORY_smb_version").value_or(""), "3");
}

TEST_F(Chassis, TheIdsOfAKindAreReadWithTheWholeKindInAReadSnapshot) {
    // Numbers in their natural order, ties ("1", "01") in the order of their texts.
    for (const char *id : {"10", "2", "1", "x", "01", "2b"}) ASSERT_TRUE(sim::setFact("walked", id, "name", id));
    std::vector<std::string> written; // read one by one, as inside a write transaction
    {
        // Nothing is written in this transaction. It only makes factIds take its other way of
        // reading, whose answer is the reference below.
        sim::Tx tx;
        written = sim::factIds("walked");
    }
    ASSERT_EQ(written.size(), 6u);
    sim::ReadTx read;
    const int64_t before = sim::statementRuns();
    const std::vector<std::string> ids = sim::factIds("walked");
    std::vector<std::string> walked;
    for (const auto &[id, fields] : sim::factsOfKind("walked")) walked.push_back(id);
    // The ids and then the facts are asked for, but only one statement may run: the second call
    // has to be answered from what the first one read.
    EXPECT_EQ(sim::statementRuns() - before, 1) << "the ids and then the facts of a kind: one read of the kind";
    EXPECT_EQ(ids, written);
    EXPECT_EQ(walked, written);
}

TEST_F(Chassis, TheFieldsOfAnIdComeInTheirStoredOrderHoweverTheKindIsRead) {
    // Ids whose fields were stored out of the order of their names, and ids stored in it.
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The fields of mixed are neither in the order of their names nor in its reverse, so sorting
    // either way would be noticed; those of named look the same stored or sorted.
    const Fields mixed = {{"zeta", "1"}, {"alpha", "2"}, {"mid", "3"}}, named = {{"a", "1"}, {"b", "2"}};
    for (const char *id : {"1", "2", "3", "4", "5", "6"})
        for (const auto &[field, value] : std::string_view(id) == "2" || std::string_view(id) == "5" ? mixed : named)
            ASSERT_TRUE(sim::setFact("ordered", id, field, value));
    const auto expected = [&](std::string_view id) { return id == "2" || id == "5" ? mixed : named; };
    {
        sim::Tx tx; // read one by one
        // One id of each sort is enough for this way of reading.
        for (const char *id : {"2", "3"}) EXPECT_EQ(sim::factFields("ordered", id), expected(id)) << id;
    }
    sim::ReadTx read;
    const int64_t before = sim::statementRuns();
    for (const char *id : {"1", "2", "3", "4", "5", "6"})
        EXPECT_EQ(sim::factFields("ordered", id), expected(id)) << id << ": the kind read one by one, then whole";
    // Reading each id by itself would take at least six runs, so a limit of 4 shows the change to
    // reading the whole kind. The loop above checks that the order of the fields stays the same
    // across that change.
    EXPECT_LE(sim::statementRuns() - before, 4) << "the fields of six ids: a few read one by one, then the kind whole";
    for (const auto &[id, fields] : sim::factsOfKind("ordered")) EXPECT_EQ(fields, expected(id)) << id;
}

TEST_P(EachFamily, NoStatementIsPreparedAgainInASteadyState) {
    std::vector<std::vector<std::string>> lines = {{"getsysinfo"},          {"getmodinfo"},
                                                   {"getsensorinfo"},       {"getioinfo"},
                                                   {"getmacaddress", "-a"}, {"getconfig", "-g", "cfgLanNetworking"},
                                                   {"chassislog", "view"}};
    if (GetParam() == "storage") lines.push_back({"raid", "get", "pdisks", "-o"});
    // The exported configuration is written to a file and then read back in as one of the lines,
    // so that a command which goes through many settings is measured too.
    auto exported = run({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE);
    ASSERT_EQ(exported.status, VELMAR_OK) << exported.out;
    std::ofstream(sim::hostPath("/fwupd/cfg.txt"), std::ios::binary) << exported.out;
    lines.push_back({"config", "-f", "/fwupd/cfg.txt"});
    // The first round lets each line prepare the statements it needs; only the second round is
    // measured.
    for (const auto &line : lines) run(line, VELMAR_IF_REMOTE);
    const int64_t before = sim::statementReprepares();
    for (const auto &line : lines) {
        // Taken anew for each line, so a failure names the line that caused it.
        const int64_t at = sim::statementReprepares();
        run(line, VELMAR_IF_REMOTE);
        EXPECT_EQ(sim::statementReprepares(), at) << line[0];
    }
    EXPECT_EQ(sim::statementReprepares(), before);
}
