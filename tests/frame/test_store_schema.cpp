// Stores made by older builds: the first process that opens one brings it to this build's schema (the partial index
// of the storage objects' FQDDs dropped, what is missing created, the version set), once, also when several
// processes open it at the same time; it then reads and writes as a new store does, and no statement is prepared
// again.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::EachFamily;
using vtest::Result;

namespace {

// The schema objects of the store, "type name" in name order, and its schema version.
struct SchemaState {
    std::string objects;
    int version = -1;
    bool operator==(const SchemaState &) const = default;
};
void PrintTo(const SchemaState &s, std::ostream *os) { *os << "version " << s.version << "\n" << s.objects; }

SchemaState schemaOf(const std::string &path) {
    SchemaState state;
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT type || ' ' || name FROM sqlite_master ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            state.objects += reinterpret_cast<const char *>(sqlite3_column_text(st, 0)) + std::string("\n");
        sqlite3_finalize(st);
        sqlite3_prepare_v2(h, "PRAGMA user_version", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) state.version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return state;
}

// Turns the (closed) store into one as an older build left it: the storage objects' FQDDs in a partial index of
// their own, no index on the facts' fields and values, no schema version.
void makeOld(const std::string &path) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h,
                           "DROP INDEX facts_field_value; "
                           "CREATE INDEX facts_smilobj_fqdd ON facts(value) WHERE kind='smilobj' AND field='fqdd'; "
                           "PRAGMA user_version=0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(h);
    sqlite3_close(h);
}

} // namespace

TEST_P(EachFamily, AStoreOfAnOlderBuildIsBroughtToTheSchemaAndWorksAsANewOne) {
    const std::string store = dir_ + "/chassis.db";
    std::vector<std::vector<std::string>> lines = {{"getsysinfo"},
                                                   {"getmodinfo"},
                                                   {"getsensorinfo"},
                                                   {"getmacaddress", "-a"},
                                                   {"getconfig", "-g", "cfgLanNetworking"}};
    if (GetParam() == "storage") lines.push_back({"raid", "get", "pdisks", "-o"});
    std::vector<std::string> outputs;
    for (const auto &line : lines) outputs.push_back(run(line).out);
    sim_close();
    const SchemaState current = schemaOf(store);
    ASSERT_GT(current.version, 0);
    makeOld(store);
    ASSERT_NE(schemaOf(store), current);

    // The first read opens the store and brings it up to date.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(run(lines[i]).out, outputs[i]) << lines[i][0];
    EXPECT_EQ(schemaOf(store), current);
    const Result write = run({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "800"});
    EXPECT_EQ(write.status, VELMAR_OK) << write.out;
    EXPECT_EQ(run({"getconfig", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout"}).out, "800\n");

    // No statement is prepared again, in an import of the whole configuration neither.
    const Result exported = run({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE);
    ASSERT_EQ(exported.status, VELMAR_OK) << exported.out;
    std::ofstream(sim::hostPath("/fwupd/cfg.txt"), std::ios::binary) << exported.out;
    lines.push_back({"config", "-f", "/fwupd/cfg.txt"});
    for (const auto &line : lines) run(line);
    const int64_t before = sim::statementReprepares();
    for (const auto &line : lines) {
        sim_close(); // from cold, as a process runs it: a new connection, nothing read yet
        run(line);
    }
    EXPECT_EQ(sim::statementReprepares(), before);
    EXPECT_EQ(schemaOf(store), current);
}

TEST_P(EachFamily, ProcessesThatOpenAStoreOfAnOlderBuildAtOnceAllUseIt) {
    constexpr int kProcesses = 12;
    const std::string store = dir_ + "/chassis.db";
    const std::string expected = run({"getsysinfo"}).out;
    sim_close();
    const SchemaState current = schemaOf(store);
    makeOld(store);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(start[1]);
            char go;
            (void)!read(start[0], &go, 1); // every process starts when the pipe is closed
            const bool read = run({"getsysinfo"}).out == expected;
            bool wrote = false;
            {
                sim::Tx tx;
                const int64_t v = std::stoll(sim::cfgGet("opened").value_or("0"));
                wrote = sim::cfgSet("opened", std::to_string(v + 1)) && tx.commit();
            }
            _exit(read && wrote ? 0 : 1);
        }
        pids.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(sim::cfgGet("opened").value_or(""), std::to_string(kProcesses));
    EXPECT_EQ(schemaOf(store), current);
}
