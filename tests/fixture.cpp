/*
 * Gives each test its own simulated chassis in a temporary directory and ways to run commands
 * against it. open creates the store there, resets the library's process-wide settings and logs
 * in. run then calls the library in this process with standard output redirected to a file, while
 * launch forks a real program that opens the same store by its path. launch and WriterAhead::start
 * close the store before they fork, so that the child makes a connection of its own. TearDown
 * checks the fault points, then closes the store and deletes the directory.
 */
#include "fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fault_points.h"
#include "session_mgr.h"
#include "sim.h"
#include "store.h"

namespace fs = std::filesystem;

namespace vtest {

void StdoutCapture::start() {
    // Text still in the stdio buffer was printed before the capture; without this flush it would
    // end up in the capture file once descriptor 1 points there.
    std::fflush(stdout);
    char tmpl[] = "/tmp/velmar-capture-XXXXXX";
    const int fd = mkstemp(tmpl);
    path_ = tmpl;
    saved_ = dup(1);
    dup2(fd, 1);
    ::close(fd);
}

std::string StdoutCapture::stop() {
    // The flush must come before descriptor 1 is restored, or the buffered end of the captured
    // text would go to the old output.
    std::fflush(stdout);
    dup2(saved_, 1);
    ::close(saved_);
    std::string text = fileText(path_);
    fs::remove(path_);
    return text;
}

void Chassis::open(const std::string &family) {
    // A test that reopens on another family leaves nothing of the first store behind.
    if (!dir_.empty()) {
        sim_close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
    char tmpl[] = "/tmp/velmar-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    family_ = family;
    // A time scale already in the environment is kept here (overwrite is 0), while launch forces
    // it to 0 in the child.
    setenv("VELMAR_SIM_TIMESCALE", "0", 0);
    // The controller root is the test's own, named explicitly (the programs the test runs inherit it).
    setenv("VELMAR_SIM_ROOT", (dir_ + "/root").c_str(), 1);
    // Every operation a test reaches must be one that velmar-sim can make fail.
    sim::checkFaultPoints(true);
    ASSERT_EQ(sim_open((dir_ + "/chassis.db").c_str(), family.c_str()), 0);
    VelmarSetOutputBuffer(nullptr, 0);
    VelmarSetCapability(0);
    VelmarSetRemoteVelmarCmd("");
    unsetenv("REMOTE_ADDR");
    loginAs("root");
}

void Chassis::loginAs(const char *user) {
    uint32_t priv = 0;
    ASSERT_EQ(ssn_open_local(user, &sid_, &priv), 0u) << user;
    VelmarSetSidValue(sid_);
    VelmarSetPrivMask(priv);
}

void Chassis::TearDown() {
    EXPECT_EQ(sim::unlistedFaultPoints(), std::vector<std::string>{}) << "operations missing from sim::faultPoints()";
    VelmarSetOutputBuffer(nullptr, 0);
    sim_close();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

Result Chassis::run(const std::vector<std::string> &words, uint32_t iface) {
    std::vector<std::string> copy = {"velmar"};
    copy.insert(copy.end(), words.begin(), words.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of copy, so copy must not change from here on. The
    // closing null is not part of the argument count.
    for (auto &w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    StdoutCapture cap;
    cap.start();
    const VelmarStatus status = VelmarMain(static_cast<int>(copy.size()), argv.data(), iface);
    // Text the library still holds has to reach standard output before cap.stop() ends the
    // capture.
    VelmarFlushOutputBuffer();
    return {status, cap.stop()};
}

std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ProgramRun Chassis::launch(const std::string &program, const std::vector<std::string> &args,
                           const ProgramSetup &setup) {
    const std::string statusFile = dir_ + "/status";
    std::error_code ec;
    fs::remove(statusFile, ec);
    if (!setup.plantedStatus.empty()) std::ofstream(statusFile) << setup.plantedStatus << "\n";
    const std::string outFile = setup.stdoutPath.empty() ? dir_ + "/program.out" : setup.stdoutPath;
    const std::string errFile = dir_ + "/program.err";
    const std::string inFile = dir_ + "/program.in";
    {
        std::ofstream in(inFile);
        in << setup.stdinText;
    }
    sim_close(); // the program opens the store itself
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open(inFile.c_str(), O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        setenv("VELMAR_SIM_STORE", (dir_ + "/chassis.db").c_str(), 1);
        setenv("VELMAR_STATUS_FILE", statusFile.c_str(), 1);
        setenv("VELMAR_SIM_TIMESCALE", "0", 1);
        // putenv keeps the pointer it is given, hence the duplicate. These entries come after the
        // three settings above and so can replace them.
        for (const std::string &e : setup.env) putenv(strdup(e.c_str()));
        if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(126);
        std::vector<std::string> copy = {program};
        copy.insert(copy.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string path = std::string(VELMAR_BIN_DIR) + "/" + program;
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ProgramRun run;
    // A program ended by a signal gives -1; 126 means the working directory could not be entered
    // and 127 that the program could not be started.
    run.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (setup.stdoutPath.empty()) run.out = fileText(outFile);
    run.err = fileText(errFile);
    std::ifstream(statusFile) >> run.statusWord;
    return run;
}

// The status word is read as hexadecimal, so the word 102 gives 0x102. Standard error is not part
// of the result and is passed on to the test's own.
Result Chassis::runProgram(const std::string &program, const std::vector<std::string> &args,
                           const std::vector<std::string> &env, const std::string &stdinText) {
    ProgramSetup setup;
    setup.env = env;
    setup.stdinText = stdinText;
    ProgramRun run = launch(program, args, setup);
    // A program that wrote no status reads as 0xFFFFFFFF.
    const uint32_t status =
        run.statusWord.empty() ? 0xFFFFFFFFu : static_cast<uint32_t>(std::stoul(run.statusWord, nullptr, 16));
    std::fputs(run.err.c_str(), stderr);
    return {status, std::move(run.out)};
}

void WriterAhead::start(unsigned lettingGoAfter) {
    lettingGoAfter_ = lettingGoAfter;
    // Both pipes must exist before the fork, so that the two processes share them: the child
    // reports on locked_ and then waits on release_.
    ASSERT_EQ(pipe(locked_), 0);
    ASSERT_EQ(pipe(release_), 0);
    sim_close(); // the other process opens the store itself
    pid_ = fork();
    if (pid_ == 0) {
        sim::Tx tx;
        const bool held = tx.ok() && sim::cfgSet("CHASSIS_LOCATION_aisle", "held-by-the-other");
        char c = held ? 'L' : 'F';
        (void)!write(locked_[1], &c, 1);
        (void)!read(release_[0], &c, 1);
        _exit(tx.commit() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(locked_[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    sqlite3_busy_handler(sim::db(), &WriterAhead::busy, this);
}

WriterAhead::~WriterAhead() {
    if (pid_ > 0) finish();
    // Setting a timeout replaces the busy handler, which holds a pointer to this object and must
    // not be called after its end.
    if (sqlite3 *h = sim::db()) sqlite3_busy_timeout(h, 10000);
    for (int fd : {locked_[0], locked_[1], release_[0], release_[1]})
        if (fd >= 0) ::close(fd);
}

int WriterAhead::busy(void *self, int) {
    auto *w = static_cast<WriterAhead *>(self);
    if (w->pid_ > 0) {
        w->gaveUp_ = true;
        // With lettingGoAfter_ 2, the first wait only counts and the second ends the other
        // process; that second write still fails, and the next one finds the store free. With 0
        // the counter, which is 1 at its first test, does not match, so the lock stays until the
        // destructor.
        if (++w->waits_ == w->lettingGoAfter_) w->finish();
    }
    return 0; // give up, as a wait that ran out does
}

void WriterAhead::finish() {
    const char c = 'R';
    (void)!write(release_[1], &c, 1);
    int status = 0;
    waitpid(pid_, &status, 0);
    // A pid_ of -1 marks the child as reaped: busy stops counting and the destructor does not call
    // finish again.
    pid_ = -1;
}

} // namespace vtest

// Every TEST_P of the shared per-family fixture runs on the three families.
namespace vtest {
VTEST_ALL_FAMILIES(EachFamily);
}
