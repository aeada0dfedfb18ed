// Serial console connection: the module checks, the console program's argument vector that the runner
// records (nothing is run and the process is kept), the rights and the failed hand-over.
#include <filesystem>
#include <functional>
#include <fstream>

#include <nlohmann/json.hpp>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;

namespace {

// Outputs are compared as whole strings, so the closing newline counts: a message without it, or
// with anything printed around it, fails the case.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";

// Gives the mark to take before a run. It relies on the journal listing entries in rising seq, so
// the last one is the newest, and an empty runner journal gives 0.
int64_t lastSeq() {
    const auto all = sim::journalEntries("runner");
    return all.empty() ? 0 : all.back().seq;
}

// The argument vectors handed to the console program after seq.
std::vector<std::vector<std::string>> handOvers(int64_t after) {
    std::vector<std::vector<std::string>> out;
    // Only entries newer than the mark are read, so what earlier runs recorded is not counted
    // again.
    for (const auto &e : sim::journalEntries("runner", after))
        if (e.text == "/usr/bin/connect")
            out.push_back(nlohmann::json::parse(e.detail).get<std::vector<std::string>>());
    return out;
}

// Adds an enabled user whose rights are the bits of priv, replacing a row that has the same key. A
// failed ASSERT leaves only this helper, so the calling test would go on to its loginAs.
void addUser(int idx, const char *name, int64_t priv) {
    sim::Stmt s("INSERT OR REPLACE INTO users(idx, name, priv, enabled) VALUES(?1, ?2, ?3, 1)");
    s.bind(1, idx).bind(2, name).bind(3, priv);
    ASSERT_TRUE(s.run());
}

// One command line and what it must bring about: its status, its complete output and the vector
// given to the console program. In a table the words include the subcommand itself.
struct Case {
    std::vector<std::string> words;
    VelmarStatus status;
    std::string out;
    std::vector<std::string> argv; // empty: nothing handed over
};

// Runs the cases in order on the same chassis, so a state set by the test or left by one case
// holds for the next. The caller passes run as a function because it belongs to the fixture, which
// this free helper cannot reach.
void expectCases(const std::vector<Case> &cases,
                 const std::function<vtest::Result(const std::vector<std::string> &)> &run) {
    for (const Case &c : cases) {
        // The mark is taken anew for each case, before its run. Taken once ahead of the loop, it
        // would let the hand-over of one case count against the next.
        const int64_t before = lastSeq();
        auto r = run(c.words);
        // The words as JSON label each failure, since all cases share the same few EXPECT lines.
        const std::string line = nlohmann::json(c.words).dump();
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_EQ(r.out, c.out) << line;
        const auto got = handOvers(before);
        if (c.argv.empty()) EXPECT_TRUE(got.empty()) << line;
        else EXPECT_EQ(got, std::vector<std::vector<std::string>>{c.argv}) << line;
    }
}

} // namespace

TEST_F(Chassis, ConnectHandsTheModuleToTheConsoleProgramOrRefusesIt) {
    // The module goes on as typed, without the -m: "-b -m switch-1" becomes "-b switch-1", and
    // "Server-2" keeps its capital. Refusals differ by cause: switch-9 is no valid name and gets
    // the syntax text, while switch-5 is valid but absent. Their status is the same, so only the
    // text tells them apart. server-99 gets the syntax text too, but with the status of a refused
    // server.
    const std::vector<Case> cases = {
        {{"connect", "-m", "server-1"}, VELMAR_OK, "", {"/usr/bin/connect", "server-1"}},
        {{"connect", "server-1"}, VELMAR_OK, "", {"/usr/bin/connect", "server-1"}},
        {{"connect", "-m", "Server-2"}, VELMAR_OK, "", {"/usr/bin/connect", "Server-2"}},
        {{"connect", "-b", "-m", "switch-1"}, VELMAR_OK, "", {"/usr/bin/connect", "-b", "switch-1"}},
        {{"connect", "-m", "switch-1"}, VELMAR_OK, "", {"/usr/bin/connect", "switch-1"}},
        {{"connect", "-m", "switch-b1"}, VELMAR_OK, "", {"/usr/bin/connect", "switch-b1"}},
        {{"connect", "-m", "server-1", "server-2"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect", "-b"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect", "-b", "-m", "server-1", "x"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect", "-m", "fan-1"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect", "-m", "mpc"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect", "-m", "switch-9"}, VELMAR_ERR_SYNTAX, kSyntax, {}},
        {{"connect", "-m", "switch-5"}, VELMAR_ERR_SYNTAX, "ERROR: switch-5 is not present\n", {}},
        {{"connect", "-m", "switch-2"},
         VELMAR_ERR_NOT_SUPPORTED,
         "connect: switch-2 does not support console redirection\n",
         {}},
        {{"connect", "-m", "switch-a2"},
         VELMAR_ERR_NOT_SUPPORTED,
         "connect: switch-a2 does not support console redirection\n",
         {}},
        {{"connect", "-m", "server-4"}, VELMAR_ERR_REFUSED_STATE, "ERROR: Server 4 is not present.\n", {}},
        {{"connect", "-m", "server-11"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Server in slot 11 is an extension of the server in slot 3.\n",
         {}},
        {{"connect", "-m", "server-99"}, VELMAR_ERR_REFUSED_STATE, kSyntax, {}},
    };
    expectCases(cases, [this](const std::vector<std::string> &w) { return run(w); });
}

TEST_F(Chassis, ConnectOpensAStorageArrayBladeInItsOwnModeAndRefusesASecureModule) {
    // Server 3 must be marked as a storage array before the run. That mark is what adds -c to its
    // vector, which server-1 goes without in the test above.
    ASSERT_TRUE(sim::setFact("server", "3", "storageArray", "1"));
    // Only I/O module 3 is marked, yet both switch-3 and switch-b1 are refused below, so the two
    // names lead to the same module.
    ASSERT_TRUE(sim::setFact("iom", "3", "iomBypassModeIsEnabled", "1"));
    // An explicit -b takes the place of the -c chosen for a storage array: "-b server-3" is handed
    // over with -b alone.
    const std::vector<Case> cases = {
        {{"connect", "-m", "server-3"}, VELMAR_OK, "", {"/usr/bin/connect", "-c", "server-3"}},
        {{"connect", "-b", "server-3"}, VELMAR_OK, "", {"/usr/bin/connect", "-b", "server-3"}},
        {{"connect", "-m", "switch-3"},
         VELMAR_ERR_IOM_SECURE_MODE,
         "ERROR: The specified operation is not supported when IO Module is functioning in Secure mode.\n",
         {}},
        {{"connect", "-m", "switch-b1"},
         VELMAR_ERR_IOM_SECURE_MODE,
         "ERROR: The specified operation is not supported when IO Module is functioning in Secure mode.\n",
         {}},
    };
    expectCases(cases, [this](const std::vector<std::string> &w) { return run(w); });
    // A secure-mode query that fails ends the command with its status and nothing handed over.
    ASSERT_TRUE(sim::setFault("iom_get_bypass_mode", 0x2E01, 1));
    // switch-1 is accepted without the fault, so the status can only come from the query. The code
    // 0x2E01 is passed on unchanged and no text is printed.
    expectCases({{{"connect", "-m", "switch-1"}, 0x2E01u, "", {}}},
                [this](const std::vector<std::string> &w) { return run(w); });
}

TEST_F(Chassis, ConnectNeedsTheRightOfTheConsoleItJoins) {
    // The two users differ in one right only, so each result below depends on that right and not
    // on the basic one they share.
    addUser(5, "srvadmin", VELMAR_PRIV_BASIC | VELMAR_PRIV_SERVER_ADMIN);
    addUser(6, "swadmin", VELMAR_PRIV_BASIC | VELMAR_PRIV_SWITCH_CONFIG);
    const auto connect = [this](const std::vector<std::string> &w) { return run(w); };
    loginAs("srvadmin");
    expectCases({{{"connect", "-m", "server-1"}, VELMAR_OK, "", {"/usr/bin/connect", "server-1"}},
                 {{"connect", "-m", "switch-1"}, VELMAR_ERR_PRIVILEGE, kPrivilege, {}}},
                connect);
    loginAs("swadmin");
    // server-4 is absent, but a user without the server right is told of the missing privilege.
    // The right is therefore checked before presence, and the answer does not reveal the slot's
    // state.
    expectCases({{{"connect", "-m", "switch-1"}, VELMAR_OK, "", {"/usr/bin/connect", "switch-1"}},
                 {{"connect", "-m", "server-4"}, VELMAR_ERR_PRIVILEGE, kPrivilege, {}}},
                connect);
    loginAs("operator");
    expectCases({{{"connect", "-m", "server-1"}, VELMAR_ERR_PRIVILEGE, kPrivilege, {}},
                 {{"connect", "-m", "switch-1"}, VELMAR_ERR_PRIVILEGE, kPrivilege, {}}},
                connect);
}

TEST_F(Chassis, ConnectReportsAConsoleProgramThatCannotStart) {
    const std::string failed = "ERROR: Unable to perform requested operation.\n";
    // The first of two ways to fail: the start itself reports an error. The second, further down,
    // has the program end with status 126. Both must give the same status and text.
    ASSERT_TRUE(sim::setFault("exec:/usr/bin/connect", 2, 1));
    auto r = run({"connect", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, failed);
    ASSERT_TRUE(sim::setFact("runner", "/usr/bin/connect", "status", "126"));
    r = run({"connect", "-m", "switch-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, failed);
    bool logged = false;
    // Searches the whole syslog instead of its last entry, so the line may come from either of the
    // two failed runs.
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar connect failed, STATUS = 0x6201";
    EXPECT_TRUE(logged);
    // The remote interface never reaches the command.
    const int64_t before = lastSeq();
    EXPECT_NE(run({"connect", "-m", "server-1"}, VELMAR_IF_REMOTE).status, VELMAR_OK);
    EXPECT_TRUE(handOvers(before).empty());
}

TEST_F(Chassis, ConnectHelpListsTheModulesOfTheChassis) {
    auto help = run({"help", "connect"});
    const std::string head = "\nconnect -- connect to switch or blade serial console\n"
                             "NOTE: This subcommand is only supported on the firmware interface(s).\n\n"
                             "Usage:\n\nvelmar connect [-b] -m <module>\n\n";
    // Only the opening is compared here. An output shorter than head makes substr return what
    // there is, so the check fails with a readable difference.
    EXPECT_EQ(help.out.substr(0, head.size()), head);
    EXPECT_NE(help.out.find("     server-<n> : where n = 1 to 16\n"
                            "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"
                            "     switch-n   : where n = 1 to 6 or <a1 | a2 | b1 | b2 | c1 | c2>\n\n"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("- Connect to server 1 serial console\n  velmar connect -m server-1\n\n"),
              std::string::npos);
}

class SharedStorageConnect : public Chassis {
protected:
    // Replaces the SetUp of the base class, so the test starts with the storage chassis opened
    // here.
    void SetUp() override { open("storage"); }
};

TEST_F(SharedStorageConnect, AnIoModuleIsTheSwitchAndTheControllerConsoleNeedsVendorMode) {
    const auto connect = [this](const std::vector<std::string> &w) { return run(w); };
    // On this chassis switch-1 is handed over as plain "switch". The mpc case has to run before
    // the vendor_mode file is written, as it shows the refusal without it.
    expectCases({{{"connect", "-m", "switch-1"}, VELMAR_OK, "", {"/usr/bin/connect", "switch"}},
                 {{"connect", "-m", "mpc"}, VELMAR_ERR_SYNTAX, kSyntax, {}}},
                connect);
    const std::string proc = std::string(sim_root_dir()) + "/proc";
    std::filesystem::create_directories(proc);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next command can read it.
    std::ofstream(proc + "/vendor_mode") << "1\n";
    expectCases({{{"connect", "-m", "MPC"}, VELMAR_OK, "", {"/usr/bin/connect", "MPC"}}}, connect);
    auto help = run({"help", "connect"});
    EXPECT_NE(help.out.find("     server-<n> : where n = 1 to 4\n     switch-<n> : where n = 1\n"
                            "     switch-n   : where n = 1 to 2 or <a1 | a2>\n"),
              std::string::npos)
        << help.out;
}

class SledConnect : public Chassis {
protected:
    void SetUp() override { open("sled"); }
};

TEST_F(SledConnect, TheSledsNodesAndItsSwitches) {
    const auto connect = [this](const std::vector<std::string> &w) { return run(w); };
    // The sled's two I/O modules A1 and A2: "switch" alone names none of them.
    expectCases({{{"connect", "-m", "server-2a"}, VELMAR_OK, "", {"/usr/bin/connect", "server-2a"}},
                 {{"connect", "-m", "switch-a2"}, VELMAR_OK, "", {"/usr/bin/connect", "switch-a2"}},
                 {{"connect", "-m", "switch-2"}, VELMAR_OK, "", {"/usr/bin/connect", "switch-2"}},
                 {{"connect", "-m", "switch"}, VELMAR_ERR_SYNTAX, kSyntax, {}}},
                connect);
    auto help = run({"help", "connect"});
    EXPECT_NE(help.out.find("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                            "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"
                            "     switch-n   : where n = 1 to 2 or <a1 | a2>\n"),
              std::string::npos)
        << help.out;
    // A sled with one I/O module: "switch" is that module.
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "numIoms", "1"));
    // The reload has to follow the changed fact: the platform information is then read again with
    // one I/O module, which both the command and its help go by.
    sim_reload_platinfo();
    expectCases({{{"connect", "-m", "switch"}, VELMAR_OK, "", {"/usr/bin/connect", "switch"}}}, connect);
    help = run({"help", "connect"});
    EXPECT_NE(help.out.find("                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"
                            "     switch     : same as switch-1\n"),
              std::string::npos)
        << help.out;
}
