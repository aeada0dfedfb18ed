// Storage configuration jobs: the commit of a controller's pending configuration and the wait for its job, to
// completion, to failure and to the time-out (with and without a status), the full job store, changes left
// pending with -pending and committed by jobqueue create, and a deleted job that gives its changes back.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../../src/storage/raid_set.h"
#include "raid_set_helpers.h"
#include "session_mgr.h"
#include "sim.h"

namespace vtest {
namespace {

using RaidJobs = RaidSetChassis;

constexpr uint32_t kPollMs = 3000, kPolls = 11;

void jobTiming(int64_t durationMs, int64_t statusAfterMs = 0) {
    ASSERT_TRUE(sim::setFact("raidjob", "chassis", "durationMs", std::to_string(durationMs)));
    ASSERT_TRUE(sim::setFact("raidjob", "chassis", "statusAfterMs", std::to_string(statusAfterMs)));
}

std::string timeOut(const std::string &job) {
    return "The RAID command timed out. Check the job status using the command \"velmar jobqueue view -i " + job +
           "\".\n";
}

TEST_F(RaidJobs, TheCommitWaitsForTheJobAndThenRaidGetAndJobqueueShowIt) {
    jobTiming(7000);
    const int64_t start = sim::clockMs();
    const auto r = set({"rename:" + vd(1), "-name", "Data"});
    EXPECT_EQ(r.out, kDone);
    // The job ended between the second and the third poll.
    EXPECT_EQ(sim::clockMs() - start, 3 * kPollMs);
    const auto jobs = sim::jobList();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data");
    const auto view = run({"jobqueue", "view", "-i", jobs[0].id});
    EXPECT_NE(view.out.find("Job Name=ConfigRAID:" + std::string(kCtrl1) + "\n"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("Status=Completed\n"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("Percent Complete=[100]"), std::string::npos) << view.out;
    EXPECT_EQ(field(4866, "p.name"), "");
}

TEST_F(RaidJobs, AJobIsRunningBeforeItEnds) {
    jobTiming(60000);
    ASSERT_EQ(set({"rename:" + vd(1), "-name", "Data", "-pending"}).out, kDone);
    ASSERT_EQ(run({"jobqueue", "create", kCtrl1}).status, VELMAR_OK);
    const std::string id = sim::jobList().at(0).id;
    EXPECT_EQ(sim::jobGet(id)->status, "Scheduled");
    sim::advanceClock(30000);
    auto view = run({"jobqueue", "view", "-i", id});
    EXPECT_NE(view.out.find("Status=Running\n"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("Percent Complete=[50]"), std::string::npos) << view.out;
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data-R5");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name", true), "Data");
    sim::advanceClock(30000);
    view = run({"jobqueue", "view", "-i", id});
    EXPECT_NE(view.out.find("Status=Completed\n"), std::string::npos) << view.out;
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data");
}

TEST_F(RaidJobs, AFailedJobIsAFailureAndItsChangesLeave) {
    sim::setFault("RaidConfigurationJob", 1, 1);
    const auto r = set({"rename:" + vd(1), "-name", "Data"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
    EXPECT_EQ(sim::jobList().at(0).status, "Failed");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data-R5");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name", true), "Data-R5");
    // A created virtual disk of a failed job never appears.
    sim::setFault("RaidConfigurationJob", 1, 1);
    const auto c = set({std::string("createvd:") + kCtrl1, "-rl", "r1", "-pdkey:16,17"});
    EXPECT_EQ(c.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Name", true), "<no object>");
    EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(16), "State", true), "Ready");
    // The failed jobs dropped their changes: removing them gives nothing back, by id or all at once.
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0");
    ASSERT_EQ(run({"jobqueue", "delete", "-i", sim::jobList().at(0).id}).status, VELMAR_OK);
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0");
    ASSERT_EQ(run({"jobqueue", "delete", "--all"}).status, VELMAR_OK);
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0");
    EXPECT_EQ(run({"jobqueue", "create", kCtrl1}).status, VELMAR_ERR_REFUSED_STATE); // nothing is pending
}

TEST_F(RaidJobs, AJobThatDoesNotEndInElevenPollsIsATimeOutWithOrWithoutAStatus) {
    for (const int64_t statusAfter : {int64_t{0}, int64_t{1000000}}) {
        jobTiming(1000000, statusAfter);
        const int64_t start = sim::clockMs();
        const auto r = set({"rename:" + vd(1), "-name", "Slow"});
        const std::string id = sim::jobList().back().id;
        EXPECT_EQ(r.status, VELMAR_ERR_STORAGE) << statusAfter;
        EXPECT_EQ(r.out, timeOut(id)) << statusAfter;
        EXPECT_EQ(sim::clockMs() - start, kPolls * kPollMs) << statusAfter;
        // The job goes on; the change is not current yet.
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data-R5");
        EXPECT_EQ(sim::jobGet(id)->status, statusAfter == 0 ? "Running" : "") << statusAfter;
    }
}

TEST_F(RaidJobs, ARefusedCommitWithdrawsTheChangesOfItsSessionThatNoJobTook) {
    const std::string archive = prop(RAID_OBJ_VDISKS, vd(2), "Name");
    // Another session's change, left pending on purpose, is no change of this session's commit.
    const Session root = session();
    loginAsConfigAdmin();
    const Session other = session();
    ASSERT_EQ(set({"hotspare:" + bay(16), "-assign", "yes", "-type", "ghs", "-pending"}).out, kDone);
    use(root);
    // A full job store: JCP017, and the change is not left pending for a later commit to apply.
    sim::setFault("RAIDAPI_commitConfiguration", RAID_COMMIT_JOB_STORE_FULL, 1);
    auto r = set({"rename:" + vd(1), "-name", "Data"});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "JCP017 : Job creation request unsuccessful. Maximum number of jobs reached.\n");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name", true), "Data-R5");
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "1");
    // Any other refusal of the commit is a silent failure, and leaves nothing pending either: a created virtual
    // disk leaves with its disks' share.
    sim::setFault("RAIDAPI_commitConfiguration", 0x2E05, 1);
    r = set({"rename:" + vd(2), "-name", "Archive"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(2), "Name", true), archive);
    sim::setFault("RAIDAPI_commitConfiguration", 0x2E05, 1);
    r = set({std::string("createvd:") + kCtrl1, "-rl", "r1", "-pdkey:17,18"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Name", true), "<no object>");
    EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(17), "State", true), "Ready");
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "1");
    EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(16), "Hotspare", true), "Global");
    // The next commit takes what is pending: its own change and the other session's.
    EXPECT_EQ(set({"rename:" + vd(3), "-name", "Fast"}).out, kDone);
    EXPECT_EQ(sim::jobList().size(), 1u);
    for (const auto &[n, name] : {std::pair{1, std::string("Data-R5")}, {2, archive}, {3, std::string("Fast")}})
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(n), "Name"), name);
    EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(16), "Hotspare"), "Global");
    // The other session's commit is answered with the job that took its change; a commit after that finds
    // nothing pending and is refused; no change of either session is left behind.
    use(other);
    EXPECT_EQ(RaidCommitController(other.sid, kCtrl1), VELMAR_OK);
    EXPECT_EQ(RaidCommitController(other.sid, kCtrl1), VELMAR_ERR_FAILED);
    EXPECT_EQ(sim::jobList().size(), 1u);
    EXPECT_EQ(sim::factIds("raidchange"), std::vector<std::string>{});
}

// Two sessions change one controller at once: the first commit takes both changes into its job. The second
// session's commit finds nothing left to commit, and is answered with the job that took its change.
TEST_F(RaidJobs, ACommitWhoseChangeAnotherCommitTookReportsThatJob) {
    const Session root = session();
    loginAsConfigAdmin();
    const Session other = session();
    // The other session's change is made; its commit is still to come.
    ASSERT_EQ(set({"rename:" + vd(2), "-name", "T-2", "-pending"}).out, kDone);
    use(root);
    EXPECT_EQ(set({"rename:" + vd(1), "-name", "T-1"}).out, kDone);
    ASSERT_EQ(sim::jobList().size(), 1u);
    const std::string job = sim::jobList()[0].id;
    // The rest of the other session's command: its commit and the wait for the job.
    use(other);
    EXPECT_EQ(RaidCommitController(other.sid, vd(2).c_str()), VELMAR_OK);
    EXPECT_EQ(sim::jobList().size(), 1u);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "T-1");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(2), "Name"), "T-2");
    bool answered = false;
    for (const auto &e : sim::journalEntries("event"))
        answered = answered || (e.text == "configuration committed by another session's job" &&
                                e.detail == job + " " + std::to_string(kCtrl1Oid));
    EXPECT_TRUE(answered);
    // When the job that took it fails, the change was not applied: the command reports the failure.
    use(root);
    ASSERT_EQ(set({"rename:" + vd(3), "-name", "T-3", "-pending"}).out, kDone);
    use(other);
    ASSERT_EQ(set({"rename:" + vd(0), "-name", "T-0", "-pending"}).out, kDone);
    sim::setFault("RaidConfigurationJob", 1, 1);
    use(root);
    EXPECT_EQ(set({"rename:" + vd(1), "-name", "T-1b"}).status, VELMAR_ERR_FAILED);
    use(other);
    EXPECT_EQ(RaidCommitController(other.sid, vd(0).c_str()), VELMAR_ERR_FAILED);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "Name", true), "OS-Mirror");
    // A job deleted before it ran gives the changes back: the session's own commit then takes them.
    ASSERT_EQ(set({"rename:" + vd(0), "-name", "T-0", "-pending"}).out, kDone);
    ASSERT_EQ(run({"jobqueue", "create", kCtrl1, "-s", "20990101000000"}).status, VELMAR_OK);
    ASSERT_EQ(run({"jobqueue", "delete", "-i", sim::jobList().back().id}).status, VELMAR_OK);
    const size_t jobs = sim::jobList().size();
    EXPECT_EQ(RaidCommitController(other.sid, vd(0).c_str()), VELMAR_OK);
    EXPECT_EQ(sim::jobList().size(), jobs + 1);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "Name"), "T-0");
}

// Four processes rename a virtual disk each of one controller at the same moment: every command reports
// success, and every rename is applied by a job.
TEST_F(RaidJobs, ConcurrentRenamesOfOneControllerEachReportTheirJob) {
    constexpr int kProcesses = 4;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    sim_close();
    std::vector<pid_t> pids;
    for (int k = 0; k < kProcesses; ++k) {
        const std::string out = dir_ + "/rename-" + std::to_string(k);
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(start[1]);
            char c = 0;
            if (read(start[0], &c, 1) != 1) _exit(2);
            uint32_t sid = 0, priv = 0;
            if (ssn_open_local("root", &sid, &priv) != 0) _exit(3);
            VelmarSetSidValue(sid);
            VelmarSetPrivMask(priv);
            const auto r = set({"rename:" + vd(k), "-name", "T-" + std::to_string(k)});
            std::ofstream(out) << r.out;
            _exit(r.status == VELMAR_OK ? 0 : 1);
        }
        pids.push_back(pid);
    }
    ::close(start[0]);
    ASSERT_EQ(write(start[1], "goooo", kProcesses), kProcesses); // all at once
    ::close(start[1]);
    for (int k = 0; k < kProcesses; ++k) {
        int status = 0;
        waitpid(pids[static_cast<size_t>(k)], &status, 0);
        std::ifstream in(dir_ + "/rename-" + std::to_string(k));
        std::stringstream said;
        said << in.rdbuf();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << k << ": " << said.str();
        EXPECT_EQ(said.str(), kDone) << k;
    }
    sim::advanceClock(60000);
    for (int k = 0; k < kProcesses; ++k) EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(k), "Name"), "T-" + std::to_string(k));
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0");
}

TEST_F(RaidJobs, PendingChangesWaitForJobqueueCreateAndADeletedJobGivesThemBack) {
    EXPECT_EQ(set({"rename:" + vd(1), "-name", "Data", "-pending"}).out, kDone);
    EXPECT_EQ(set({"hotspare:" + bay(16), "-assign", "yes", "-type", "ghs", "-pending"}).out, kDone);
    EXPECT_TRUE(sim::jobList().empty());
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "2");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data-R5");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name", true), "Data");
    ASSERT_EQ(run({"jobqueue", "create", kCtrl1, "-s", "20990101000000"}).status, VELMAR_OK);
    const std::string id = sim::jobList().at(0).id;
    // Scheduled far ahead: deleting it gives the changes back, still pending.
    ASSERT_EQ(run({"jobqueue", "delete", "-i", id}).status, VELMAR_OK);
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "2");
    EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(16), "Hotspare", true), "Global");
    ASSERT_EQ(run({"jobqueue", "create", kCtrl1}).status, VELMAR_OK);
    sim::advanceClock(10000);
    EXPECT_EQ(run({"raid", "get", "pdisks:" + bay(16), "-p", "Hotspare"}).out,
              bay(16) + "\n   Hotspare                         = Global                                   \n");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Data");
    EXPECT_EQ(sim::jobList().back().status, "Completed");
    // Nothing pending now: jobqueue create is refused.
    EXPECT_EQ(run({"jobqueue", "create", kCtrl1}).status, VELMAR_ERR_REFUSED_STATE);
}

// Virtual disks after their job: raid get shows what the job's status in jobqueue view says it did.
TEST_F(RaidJobs, VirtualDisksAfterTheirJobAgreeInRaidGetAndJobqueue) {
    struct Case {
        std::vector<std::string> words;
        bool fails;        // the job fails
        std::string vdisk; // the virtual disk the job is about
        std::string name;  // its name in raid get afterwards ("" when it is not there)
    };
    const Case cases[] = {
        {{"rename:" + vd(1), "-name", "Data"}, false, vd(1), "Data"},
        {{std::string("createvd:") + kCtrl1, "-rl", "r1", "-pdkey:16,17", "-name", "Mirror2"}, false, vd(4), "Mirror2"},
        {{"rename:" + vd(2), "-name", "Archive"}, true, vd(2), "Archive-R10"},
        {{"deletevd:" + vd(4)}, false, vd(4), ""},
        {{std::string("createvd:") + kCtrl1, "-rl", "r1", "-pdkey:18,19", "-name", "Never"}, true, vd(4), ""},
    };
    serversOff();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.front());
        if (c.fails) sim::setFault("RaidConfigurationJob", 1, 1);
        const auto r = set(c.words);
        EXPECT_EQ(r.out, c.fails ? kFailed : kDone);
        const std::string id = sim::jobList().back().id;
        const auto view = run({"jobqueue", "view", "-i", id});
        EXPECT_NE(view.out.find(c.fails ? "Status=Failed\n" : "Status=Completed\n"), std::string::npos) << view.out;
        const std::string list = run({"raid", "get", "vdisks"}).out;
        EXPECT_EQ(list.find(c.vdisk + "\n") != std::string::npos, !c.name.empty()) << list;
        const std::string names = run({"raid", "get", "vdisks", "-o", "-p", "Name"}).out;
        const size_t at = names.find(c.vdisk + "\n");
        if (!c.name.empty()) {
            ASSERT_NE(at, std::string::npos) << names;
            EXPECT_EQ(names.substr(names.find("= ", at) + 2, c.name.size() + 1), c.name + " ") << names;
        }
    }
}

} // namespace
} // namespace vtest
