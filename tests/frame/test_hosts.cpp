// The host programs end to end, the velmar-sim control program and two processes writing one store.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../host/host_common.h"
#include "fixture.h"
#include "session_mgr.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::WriterAhead;

// With no user named, the local program logs in by itself, while a `VELMAR_USER` it cannot log in
// ends with `kHostLoginFailed`, which is a host code and not the status of a command.
TEST_F(Chassis, LocalShellRunsAsTheDefaultAdministrator) {
    auto help = runProgram("velmar", {"help"});
    EXPECT_EQ(help.status, VELMAR_OK);
    // `rfind` with position 0 can match only at the start, so this pins the first help line and
    // leaves the rest of the list free to change.
    EXPECT_EQ(help.out.rfind(" \n help            -- list velmar subcommand description\n", 0), 0u);
    auto bad = runProgram("velmar", {"nosuch"});
    EXPECT_EQ(bad.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(bad.out, "ERROR: Invalid subcommand specified.\n");
    auto unknownUser = runProgram("velmar", {"help"}, {"VELMAR_USER=nobody"});
    EXPECT_EQ(unknownUser.status, host::kHostLoginFailed);
    // The host's session is closed again.
    sim::Stmt s("SELECT COUNT(*) FROM sessions WHERE type=1");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), 1); // only the fixture's own session
}

// Writes to `/dev/full` fail with a full-device error, and for buffered output this may show up
// only at the flush. A host therefore has to turn a late output failure into exit code 1 even
// though the command itself succeeded.
TEST_F(Chassis, HostsFailWhenTheOutputDoesNotReachItsSink) {
    // Runs a host program with its standard output on /dev/full; its exit code and the status it reported.
    const auto runIntoAFullDevice = [this](const std::vector<std::string> &words) {
        vtest::ProgramSetup setup;
        setup.env = {"VELMAR_PASSWORD=zhc-admin"};
        setup.stdoutPath = "/dev/full";
        // The first word is the program and the rest are its arguments. `launch` is used here
        // because its setup can redirect standard output.
        const vtest::ProgramRun run = launch(words[0], {words.begin() + 1, words.end()}, setup);
        return std::make_pair(run.exitCode, run.statusWord);
    };
    EXPECT_EQ(runIntoAFullDevice({"velmar", "getsysinfo"}), std::make_pair(1, std::string("0x00006212")));
    EXPECT_EQ(runIntoAFullDevice({"velmar-remote", "-u", "root", "getsysinfo"}),
              std::make_pair(1, std::string("0x00006212")));
    // A command that failed keeps its own status.
    EXPECT_EQ(runIntoAFullDevice({"velmar", "nosuch"}), std::make_pair(1, std::string("0x0000620C")));
    // Output that reached its sink: success.
    EXPECT_EQ(runProgram("velmar", {"getsysinfo"}).status, VELMAR_OK);
}

// The forced password change must refuse the command even when the caller places `REMOTE_ADDR` in
// the environment, so the variable cannot alter how a local run is judged.
TEST_F(Chassis, LocalShellDropsTheCallersRemoteAddress) {
    ASSERT_TRUE(sim::exec("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', '1')"));
    auto r = runProgram("velmar", {"help"}, {"REMOTE_ADDR=169.254.31.1"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out.rfind("SEC0705:", 0), 0u);
}

// A refused login prints nothing on standard output. The error text is the one the local program
// gives, but its line ends in CR LF instead of a bare LF.
TEST_F(Chassis, RemoteHostAuthenticatesAndEndsLinesWithCrLf) {
    auto refused = runProgram("velmar-remote", {"-u", "root", "help"}, {"VELMAR_PASSWORD=wrong"});
    EXPECT_EQ(refused.status, host::kHostLoginFailed);
    EXPECT_EQ(refused.out, "");
    auto ok = runProgram("velmar-remote", {"-u", "root", "nosuch"}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(ok.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(ok.out, "ERROR: Invalid subcommand specified.\r\n");
    auto local = runProgram("velmar-remote", {"-u", "root", "connect"}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_NE(local.out.find("only supported on the firmware interface(s).\r\n"), std::string::npos);
    // No password reaches a journal line.
    for (const auto &e : sim::journalEntries(""))
        EXPECT_EQ((e.text + e.detail).find("zhc-admin"), std::string::npos) << e.text;
}

// An upload is written local=remote and a download remote=local. The same remote file is sent and
// fetched in one run, so the upload has to happen before the download.
TEST_F(Chassis, RemoteHostMovesTransferFiles) {
    const std::string local = dir_ + "/upload.txt";
    { std::ofstream(local) << "payload"; }
    const std::string back = dir_ + "/back.txt";
    auto r = runProgram(
        "velmar-remote",
        {"-u", "root", "--upload", local + "=/fwupd/sample.tmp", "--download", "/fwupd/sample.tmp=" + back, "help"},
        {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_OK);
    std::ifstream in(back);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "payload");
    // The transferred file does not outlive the run on the chassis side.
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath("/fwupd/sample.tmp")));
}

// The program changes the store from its own process and the test reads it back through `sim::`
// calls, which proves that both see the same data.
TEST_F(Chassis, SimProgramShowsAndSetsFacts) {
    const std::string store = dir_ + "/chassis.db";
    auto path = runProgram("velmar-sim", {"--store", store, "path"});
    EXPECT_NE(path.out.find("store " + store), std::string::npos);
    runProgram("velmar-sim", {"--store", store, "set", "cfg", "REPOSITORY_smb_version", "3"});
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "cfg", "REPOSITORY_smb_version"}).out, "3\n");
    runProgram("velmar-sim", {"--store", store, "fail", "IOM.IOInfo.get", "0x2018", "1"});
    char buf[64];
    EXPECT_EQ(sim::fault("IOM.IOInfo.get"), 0x2018u);
    (void)buf;
    runProgram("velmar-sim", {"--store", store, "family", "0x42"});
    // The family is given in hex and kept as decimal text: 0x42 is 4 * 16 + 2 = 66.
    EXPECT_EQ(sim::fact("platinfo", "chassis", "platformType").value_or(""), "66");
    auto created = runProgram("velmar-sim", {"--store", dir_ + "/other.db", "create", "--family", "sled"});
    EXPECT_NE(created.out.find("other.db"), std::string::npos);
    // This run opens a session, which is the kind of event the journal query below looks for.
    runProgram("velmar", {"help"});
    auto journal = runProgram("velmar-sim", {"--store", store, "journal", "event"});
    EXPECT_NE(journal.out.find("session opened"), std::string::npos);
}

// A unit of work that could not begin (another process held the store) writes nothing while it lives, even
// once the store is free: its writes would otherwise land one by one outside any transaction.
TEST_F(Chassis, AUnitOfWorkThatCouldNotBeginWritesNothing) {
    {
        // The other writer must hold the store before `tx` is constructed, or `tx` would begin
        // normally.
        WriterAhead other;
        other.start();
        sim::Tx tx;
        EXPECT_FALSE(tx.ok());
        // Once the other writer has let go, the refusals below can come only from the failed unit
        // of work and not from a lock.
        ASSERT_TRUE(other.gaveUp());
        EXPECT_FALSE(sim::cfgSet("CHASSIS_LOCATION_room", "outside"));
        EXPECT_FALSE(sim::setFact("chassis", "chassis", "note", "outside"));
        EXPECT_FALSE(tx.commit());
        {
            sim::Tx inner; // a unit of work inside it holds nothing either
            EXPECT_FALSE(sim::cfgSet("CHASSIS_LOCATION_room", "inner"));
        }
        EXPECT_TRUE(sim::cfgGet("CHASSIS_LOCATION_room").has_value()); // reads go on
    }
    EXPECT_NE(sim::cfgGet("CHASSIS_LOCATION_room").value_or(""), "outside");
    EXPECT_NE(sim::cfgGet("CHASSIS_LOCATION_room").value_or(""), "inner");
    EXPECT_FALSE(sim::fact("chassis", "chassis", "note").has_value());
    // Once it has ended, writes go through again.
    EXPECT_TRUE(sim::cfgSet("CHASSIS_LOCATION_room", "after"));
    EXPECT_EQ(sim::cfgGet("CHASSIS_LOCATION_room").value_or(""), "after");
}

// Each process adds 1 to the same counter 200 times. If the read were outside the transaction,
// both could read 7 and both write 8, and one increment would be lost.
TEST_F(Chassis, TwoProcessesWritingAtOnceLoseNoWrite) {
    constexpr int kWrites = 200;
    // A database connection must not be carried across `fork`, so it is closed first and each
    // process opens its own on next use.
    sim_close();
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                sim::Tx tx;
                sim::Stmt read("SELECT value FROM cfg WHERE key='counter' AND idx=0");
                // A missing row counts as 0, so the first write stores 1.
                const int64_t v = read.step() ? std::stoll(read.text(0)) : 0;
                // `ok` stands last so that the write and the commit still run after an earlier
                // failure, while that failure is kept.
                ok = sim::cfgSet("counter", std::to_string(v + 1)) && tx.commit() && ok;
            }
            // `_exit` ends the child here, without running the remaining tests or the exit
            // handlers inherited from the parent.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit code has a meaning only when the child ended normally, so `WIFEXITED` is tested
        // first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(sim::cfgGet("counter").value_or(""), std::to_string(2 * kWrites));
}
