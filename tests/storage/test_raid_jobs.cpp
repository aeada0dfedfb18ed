// Storage configuration jobs: the commit of a controller's pending configuration and the wait for its job, to
// completion, to failure and to the time-out (with and without a status), the full job store, changes left
// pending with -pending and committed by jobqueue create, and a deleted job that gives its changes back.
#include "raid_set_helpers.h"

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

TEST_F(RaidJobs, CommitRefusals) {
    // A full job store: JCP017; the change stays pending.
    sim::setFault("RAIDAPI_commitConfiguration", RAID_COMMIT_JOB_STORE_FULL, 1);
    auto r = set({"rename:" + vd(1), "-name", "Data"});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "JCP017 : Job creation request unsuccessful. Maximum number of jobs reached.\n");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name", true), "Data");
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "1");
    // Any other refusal of the commit is a silent failure.
    sim::setFault("RAIDAPI_commitConfiguration", 0x2E05, 1);
    r = set({"rename:" + vd(2), "-name", "Archive"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
    // The next commit takes every pending change of the controller.
    EXPECT_EQ(set({"rename:" + vd(3), "-name", "Fast"}).out, kDone);
    EXPECT_EQ(sim::jobList().size(), 1u);
    for (const auto &[n, name] : {std::pair{1, "Data"}, {2, "Archive"}, {3, "Fast"}})
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(n), "Name"), name);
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
