// Test fixture: every test gets a fresh simulated chassis (store and controller root) of a chosen family.
#ifndef TESTS_FIXTURE_H
#define TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "velmar.h"

namespace vtest {

struct Result {
    VelmarStatus status;
    std::string out;
};

// How a program of build/bin is started: its environment additions, standard input, working directory (empty:
// the test's own), where its standard output goes (empty: captured) and the status file's content before the run
// (empty: no file), so that a test can tell a status the run wrote from one it left in place.
struct ProgramSetup {
    std::vector<std::string> env;
    std::string stdinText, cwd, stdoutPath, plantedStatus;
};
// What a program did: its exit code (-1 when it did not exit), standard output (when captured) and standard
// error, and the first word of the status file.
struct ProgramRun {
    int exitCode = -1;
    std::string out, err, statusWord;
};

class Chassis : public ::testing::Test {
protected:
    void SetUp() override { open("blade"); }
    void TearDown() override;

    // Creates the store of a family ("blade", "storage", "sled") and logs in the default administrator.
    void open(const std::string &family);
    // Opens a local session for a user and hands its id and privileges to the library.
    void loginAs(const char *user);
    // Runs one command line in-process ("velmar" is put in front) and captures what it printed.
    Result run(const std::vector<std::string> &words, uint32_t iface = VELMAR_IF_FIRMWARE);
    // Runs a program of build/bin with this chassis's store and captures its standard output.
    Result runProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::string> &env = {}, const std::string &stdinText = "");
    // The same, with the whole setup and outcome of the run.
    ProgramRun launch(const std::string &program, const std::vector<std::string> &args, const ProgramSetup &setup);

    std::string dir_;
    std::string family_;
    uint32_t sid_ = 0;
};

// The same fixture run once per family.
class EachFamily : public Chassis, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { open(GetParam()); }
};

// Instantiates a per-family suite; the shared EachFamily suite is instantiated once, in fixture.cpp.
#define VTEST_ALL_FAMILIES(suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(Families, suite, ::testing::Values("blade", "storage", "sled"))

// The bytes of a file of this machine (empty when it cannot be read).
std::string fileText(const std::string &path);

// Captures what the process writes to standard output between start() and stop().
class StdoutCapture {
public:
    void start();
    std::string stop();

private:
    int saved_ = -1;
    std::string path_;
};

// Another process holds the store's write lock from start() until this process's next write (a transaction's
// beginning or a statement of its own) gives up waiting for it: every wait of this process gives up at once, the
// test's stand-in for the store's wait that runs out. Once lettingGoAfter writes have given up (a command line
// waits once: the first), the other process commits (it wrote CHASSIS_LOCATION_aisle) and ends, so that whatever
// this process writes afterwards finds the store free; with 0 it holds the store until this object ends, as a
// lock longer than any wait does.
class WriterAhead {
public:
    void start(unsigned lettingGoAfter = 1);
    // Ends the other process if it still runs, and gives this process's connection its usual wait back.
    ~WriterAhead();
    bool gaveUp() const { return gaveUp_; }
    // The waits of this process that gave up while the other process held the store.
    unsigned waits() const { return waits_; }

private:
    static int busy(void *self, int);
    void finish();
    int locked_[2] = {-1, -1}, release_[2] = {-1, -1};
    int pid_ = -1;
    unsigned lettingGoAfter_ = 1, waits_ = 0;
    bool gaveUp_ = false;
};

} // namespace vtest

#endif
