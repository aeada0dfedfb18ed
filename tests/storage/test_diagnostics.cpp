// diagnostics: the service gate (every privilege, then the access code), the run and test forms with their
// option rules, the export of results from their own directory only, busy controllers and the helps.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "raid_set_helpers.h"
#include "velmar_handlers.h"

namespace fs = std::filesystem;

namespace vtest {
namespace {

using Diagnostics = RaidSetChassis;

constexpr const char *kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";
constexpr const char *kWrong = "ERROR: The entered Password is wrong.\n";
constexpr const char *kBadValue = "ERROR: The specified value is not valid.\n";
constexpr const char *kNoResult =
    "ERROR: Unable to perform Operation. Please execute \"diagnostics run\" command and try again.\n";
// Two lines in a fixed order: the general failure, then FAIL. A refused target, a time-out and a
// controller error all print this same text, so the tests below tell them apart by status.
const std::string kRunFailed = std::string(kFailed) + "FAIL\n";

// The reply of a run on the first controller. The duration given with -d comes back in it, so
// accepted(180) expects "after 180 sec".
std::string accepted(int seconds) {
    return "Performing Diagnostic on " + std::string(kCtrl1) +
           ".\nPlease try \"diagnostics export\" command to view results after " + std::to_string(seconds) +
           " sec is complete.\nCommand Accepted.\n";
}

// Turns a path as the controller sees it into the real one under the simulation, which stat,
// symlink and the stream calls need.
std::string hostFile(const std::string &controllerPath) { return sim::hostPath(controllerPath); }

// Creates the parent directories first, because an ofstream does not. The stream is a temporary,
// so the text is flushed and the file closed before the next command reads it.
void writeHost(const std::string &controllerPath, const std::string &text) {
    fs::create_directories(fs::path(hostFile(controllerPath)).parent_path());
    std::ofstream(hostFile(controllerPath)) << text;
}

// The right and a wrong access code get the same privilege error, so a session without every
// privilege learns nothing about the code.
TEST_F(Diagnostics, EveryFormNeedsEveryPrivilegeFirst) {
    EXPECT_EQ(run({"diagnostics"}).out, kSetSyntax);
    loginAsConfigAdmin();
    // The first entry spells out its type because the loop deduces the list's element type from
    // it; the entries after it are converted to that type.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"diagnostics", "export"},
                                                  {"diagnostics", "run", "-c", kCtrl1, "-d", "5", "-p", kCode},
                                                  {"diagnostics", "run", "-c", kCtrl1, "-d", "5", "-p", "not-the-code"},
                                                  {"diagnostics", "export", "-p", kCode},
                                                  {"diagnostics", "help", "run", "-p", kCode}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words[1];
        EXPECT_EQ(r.out, kPrivilege) << words[1];
    }
    // The refusals come before any work: the journal holds no storage request, not even for the
    // run with the right code.
    EXPECT_TRUE(storageRequests().empty());
    loginAs("root");
    // "export" alone is refused before the host's privilege mask is looked at.
    EXPECT_EQ(run({"diagnostics", "export"}).out, kSetSyntax);
}

// Follows one result through its life: the run stores it, the first export prints and removes it,
// the second finds nothing. 180 seconds is also the longest duration accepted; 181 is refused in
// the next test.
TEST_F(Diagnostics, ARunOfAControllerAndItsExport) {
    auto r = run({"diagnostics", "run", "-c", kCtrl1, "-d", "180", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, accepted(180));
    // Command 0x816 went to object 4097, the first controller (kCtrl1Oid), and was answered with
    // primary and secondary status zero.
    EXPECT_EQ(storageRequests(), std::vector<std::string>{"0x816 4097 0x0/0x0"});
    struct stat st {};
    // An ASSERT, because the mode read next means nothing if stat failed.
    ASSERT_EQ(::stat(hostFile("/tmp/diagnosticsfqdd").c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be 0600: the owner reads and writes,
    // nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Without -i the export shows the result of the last controller run; a functional test needs
    // its job id.
    r = run({"diagnostics", "export", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, std::string(kCtrl1) + "\nCommand completed.\nDiagnostics of " + kCtrl1 +
                         "\nDuration: 180 seconds\nController: Passed\nCache memory: Passed\nBattery: Passed\n"
                         "Physical disks: 25 checked, Passed\nResult: PASS\n");
    // Shown once: the result is removed.
    r = run({"diagnostics", "export", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, kNoResult);
    // Only controllers are diagnosed.
    r = run({"diagnostics", "run", "-c", bay(3), "-d", "5", "-p", kCode});
    // A disk name passes the option rules and is refused later, hence the refused-state status and
    // FAIL instead of a syntax error.
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, kRunFailed);
}

// Each case breaks one rule, and the text shows which check answered. "10s" with a wrong code
// gives the bad value, so the duration is checked before the code. An empty -d is a bad value,
// while a missing one is a syntax error. -f excludes -d, and 4 is no known test. The status is the
// syntax error in every case, even for a wrong code.
TEST_F(Diagnostics, TheOptionRulesOfARun) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const std::string c = kCtrl1;
    const Case cases[] = {
        {{"-c", c, "-d", "0", "-p", kCode}, kBadValue},
        {{"-c", c, "-d", "181", "-p", kCode}, kBadValue},
        {{"-c", c, "-d", "10s", "-p", "not-the-code"}, kBadValue},
        {{"-c", c, "-d", "", "-p", kCode}, kBadValue},
        {{"-c", c, "-d", "5", "-p", "not-the-code"}, kWrong},
        {{"-c", c, "-d", "5"}, kSetSyntax},
        {{"-c", c, "-p", kCode}, kSetSyntax},
        {{"-d", "5", "-p", kCode}, kSetSyntax},
        {{"-f1", "-d", "5", "-p", kCode}, kSetSyntax},
        {{"-f", "4", "-p", kCode}, kSetSyntax},
        {{"-f1", "-p", "not-the-code"}, kWrong},
        {{"-z", "-p", kCode}, kSetSyntax},
    };
    for (const Case &k : cases) {
        std::vector<std::string> words = {"diagnostics", "run"};
        words.insert(words.end(), k.words.begin(), k.words.end());
        const auto r = run(words);
        // The failure message prints the first two words of a case, so a new case needs at least
        // two.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << k.words[0] << " " << k.words[1];
        EXPECT_EQ(r.out, k.out) << k.words[0] << " " << k.words[1];
    }
    // Neither a request nor the file a run leaves behind may exist after these refusals; a run
    // that started before its options were checked would show up here.
    EXPECT_TRUE(storageRequests().empty());
    EXPECT_FALSE(fs::exists(hostFile("/tmp/diagnosticsfqdd")));
}

// The result is stored under the job id in /tmp/diagnostics. The test surrounds that directory
// with files an export must not reach, then checks that they survive.
TEST_F(Diagnostics, AFunctionalTestIsAJobWhoseResultOnlyItsExportShows) {
    auto r = run({"diagnostics", "run", "-f8", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    const auto jobs = sim::jobList();
    // Must stop the test on failure, since jobs[0] is read next.
    ASSERT_EQ(jobs.size(), 1u);
    const std::string id = jobs[0].id;
    EXPECT_EQ(r.out, "Command Accepted.JOBID = " + id + "\n");
    // Without -c the test still goes to object 4097, with command 0x81D instead of the 0x816 of a
    // timed run. The check stands before the second run because the request list keeps growing.
    EXPECT_EQ(storageRequests(), std::vector<std::string>{"0x81D 4097 0x0/0x0"});
    // The test number may be joined to the option, as in -f8 above, or be a word of its own.
    EXPECT_EQ(run({"diagnostics", "run", "-f", "2", "-p", kCode}).status, VELMAR_OK);
    // Names that are no plain file name of the result directory are refused and remove nothing.
    writeHost("/tmp/diagnosticsfqdd", "kept");
    // Same name as the real result but one directory up. An export that looked in /tmp would print
    // or delete this file.
    writeHost("/tmp/" + id, "not a result");
    // "../diagnosticsfqdd" would lead from the result directory to a file that does exist, so a
    // refusal here comes from the name and not from a missing file.
    for (const std::string &bad : {std::string("../diagnosticsfqdd"), std::string(".."), std::string("."),
                                   std::string("a/b"), std::string("")}) {
        const auto refused = run({"diagnostics", "export", "-p", kCode, "-i", bad});
        EXPECT_EQ(refused.status, VELMAR_ERR_SYNTAX) << bad;
        EXPECT_EQ(refused.out, kBadValue) << bad;
    }
    // A link in the result directory is no result either.
    ASSERT_EQ(::symlink(hostFile("/tmp/diagnosticsfqdd").c_str(), hostFile("/tmp/diagnostics/JID_LINK").c_str()), 0);
    // The link's name is a plain file name, so it passes the name check and fails as a missing
    // result. Its target exists, so an export that followed links would have printed "kept".
    EXPECT_EQ(run({"diagnostics", "export", "-p", kCode, "-i", "JID_LINK"}).out, kNoResult);
    EXPECT_TRUE(fs::exists(hostFile("/tmp/diagnosticsfqdd")));
    EXPECT_TRUE(fs::exists(hostFile("/tmp/" + id)));
    r = run({"diagnostics", "export", "-p", kCode, "-i", id});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The output opens with the text of /tmp/diagnosticsfqdd, which is why the "kept" written
    // above comes first; after a real run that line is the controller's name.
    EXPECT_EQ(r.out, "kept\nCommand completed.\nFunctional test 8 of " + std::string(kCtrl1) + "\nJob: " + id +
                         "\nResult: PASS\n");
    // A functional result is also shown only once, but just the file in the result directory goes;
    // its namesake in /tmp stays.
    EXPECT_FALSE(fs::exists(hostFile("/tmp/diagnostics/" + id)));
    EXPECT_TRUE(fs::exists(hostFile("/tmp/" + id)));
    // The result is already gone, yet the answer is the wrong code: the code is checked before the
    // file is looked for.
    EXPECT_EQ(run({"diagnostics", "export", "-p", "not-the-code", "-i", id}).out, kWrong);
    // A parse error shows the parser's own lines first.
    r = run({"diagnostics", "export", "-p", kCode, "-q"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_NE(r.out.find("-q"), std::string::npos) << r.out;
    // Compares only the end, as the parser's lines before it vary. Output shorter than kSetSyntax
    // would wrap the subtraction and make substr throw.
    EXPECT_EQ(r.out.substr(r.out.size() - std::strlen(kSetSyntax)), kSetSyntax);
    EXPECT_FALSE(service::journalMentions(kCode));
}

// Time here is the simulated clock, so the waits cost no real time.
TEST_F(Diagnostics, ABusyControllerDelaysTheRunAndAnErrorFailsIt) {
    sim::setFault("SMILPassThru:busy", 1, 2);
    const int64_t start = sim::clockMs();
    EXPECT_EQ(run({"diagnostics", "run", "-c", kCtrl1, "-d", "5", "-p", kCode}).out, accepted(5));
    // Two busy answers, then success: 2 waits of 10000 ms make 20000.
    EXPECT_EQ(sim::clockMs() - start, 20000);
    // The count of -1 keeps the controller busy for good, so the run has to give up with a
    // time-out.
    sim::setFault("SMILPassThru:busy", 1, -1);
    auto r = run({"diagnostics", "run", "-c", kCtrl1, "-d", "5", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_ERR_TIMEOUT);
    EXPECT_EQ(r.out, kRunFailed);
    // The busy fault has to be cleared first, or the run would time out again before the secondary
    // status could matter.
    sim::setFault("SMILPassThru:busy", 0, 0);
    sim::setFault("SMILPassThru:secondary", 0x37, 1);
    r = run({"diagnostics", "run", "-f3", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, kRunFailed);
}

TEST_F(Diagnostics, TheHelpsBehindTheCode) {
    const std::string rule(78, '-');
    const std::string exportHelp =
        "To export the diagnostics result to console\nvelmar diagnostics export\n- Export the "
        "diagnostics result to console\nUsage:\n" +
        rule +
        "\n\nValid options: \n-p : Specifies a Password for running diagnostic "
        "command.\n\n-i : Followed by jobid.\n\nUsage examples:\n  velmar diagnostics "
        "export -p <factorypassword>\n" +
        rule + "\n\n";
    auto r = run({"diagnostics", "help", "export", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, exportHelp);
    r = run({"diagnostics", "help", "run", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    std::string runHelp =
        "velmar diagnostics run\n- Run diagnostics on provided storage FQDD:\nUsage:\n" + rule +
        "\nValid options: \n-c : Specifies a FQDD,where diagnostics has to be run.\n\n-p : Specifies a "
        "Password for running diagnostic command.\n\n-d : Specifies a duration to run diagnostics in "
        "seconds.\n\n";
    // The numbers are not consecutive; this list has to agree with the tests -f accepts.
    for (const char *test : {"1", "2", "3", "8"})
        runHelp += std::string("-f") + test + ": Specifies a duration to run diagnostics f" + test + " test.\n\n";
    runHelp += "Usage examples:\n  velmar diagnostics run -c <FQDD> -p <xxxxx> -d <N>\n  velmar diagnostics run -p "
               "<xxxxx> -f1 \n" +
               rule + "\n\n";
    EXPECT_EQ(r.out, runHelp);
    // The topic must directly follow "help": the same words with -p in between are a syntax error.
    EXPECT_EQ(run({"diagnostics", "help", "-p", kCode, "export"}).out, kSetSyntax);
    EXPECT_EQ(run({"diagnostics", "help", "export"}).out, kSetSyntax);
    EXPECT_EQ(run({"diagnostics", "help", "export", "-p", "not-the-code"}).out, kWrong);
    // The row's help: the head, the rule, both topics.
    StdoutCapture cap;
    // VelmarDiagnosticsHelp is called directly and prints to standard output, so its text has to
    // be captured here; this way in takes no access code.
    cap.start();
    EXPECT_EQ(VelmarDiagnosticsHelp(), VELMAR_OK);
    const std::string whole = cap.stop();
    const std::string head = "diagnostics -- To run diagnostics on storage and export the diagnostics result\n" + rule +
                             "\nvelmar diagnostics run\n";
    EXPECT_EQ(whole.substr(0, head.size()), head);
    // The export topic closes the whole help with exactly the text its own help prints, so both
    // checks share exportHelp.
    EXPECT_EQ(whole.substr(whole.size() - exportHelp.size()), exportHelp);
}

} // namespace
} // namespace vtest
