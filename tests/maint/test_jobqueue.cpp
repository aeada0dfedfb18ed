// jobqueue: the job view, deletion and the storage configuration job over the simulated job store.
#include <cstdlib>
#include <ctime>

#include "fixture.h"
#include "jobs_sim.h"
#include "store.h"
#include "velmar_jobqueue.h"

using vtest::Chassis;

namespace {

// Expected in full, final newline included. Some tests compare the whole output with it, others
// only search for it, because a command may print more around it.
constexpr const char *kSyntax = "ERROR: ZUL917 : The syntax of the specified command is not correct.\n"
                                "       See the command help text. To see the help text, run\n"
                                "       \"velmar help <subcommand>\"\n";
// Serves both as the argument of create and, behind "ConfigRAID:", as the job name addJob builds.
// The view and create tests spell that name out literally, so changing this constant alone makes
// them fail.
constexpr const char *kRaid = "RAID.ChassisIntegrated.1-1";
// Key of the simulated object that carries the pendingChanges fact. It must name the controller
// that create finds for kRaid, or setPending would have no effect on the command.
constexpr const char *kController = "4097";

// The helpers write to the simulated store directly instead of going through the command, so the
// view and delete tests do not depend on create working.
class Jobqueue : public Chassis {
protected:
    // The expected dates are written in UTC, and tzset is what makes the C library take up the
    // changed TZ. The override opens the storage chassis itself and does not call Chassis::SetUp.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        open("storage");
    }
    // A job as the job store would hold it.
    std::string addJob(const std::string &status, int64_t state, std::string msgid = "", std::string message = "",
                       uint32_t percent = 0, bool timesValid = false, uint32_t start = 0, uint32_t expire = 0) {
        // The defaults describe a bare job: no message, percent 0 and times not valid. Start and
        // expire count only together with timesValid. The id returned at the end is what the tests
        // build their expected texts and later commands from.
        sim::Job j;
        j.name = "ConfigRAID:" + std::string(kRaid);
        j.type = 0x3C;
        j.state = state;
        j.status = status;
        j.messageId = std::move(msgid);
        j.message = std::move(message);
        j.percent = percent;
        j.timesValid = timesValid;
        j.start = start;
        j.expire = expire;
        return sim::jobAdd(j);
    }
    // Facts are kept as text, hence the conversion. Create needs a count above zero here to have
    // something to commit.
    void setPending(int n) { sim::setFact("smilobj", kController, "pendingChanges", std::to_string(n)); }
    // The -1 matches no count the tests expect (0, 1, 2 and 4), so it cannot pass for a real
    // result.
    int64_t pending() { return sim::factInt("smilobj", kController, "pendingChanges", -1); }
};

// The blade enclosure: no shared storage, no RAID controller.
class JobqueueOnBlade : public Chassis {};

// View and delete answer an unknown id with this same text, and the id is echoed exactly as it was
// typed.
std::string invalidJob(const std::string &id) {
    return "Job: " + id +
           ", is Invalid, \n\tJob ID Entered is Invalid or may be deleted.\n"
           "\tUse the velmar jobqueue view command to view the current set of jobs.\n";
}

} // namespace

// Help ends with the failed status even when it prints a proper help text, so only the output
// tells a help form from a refusal.
TEST_F(Jobqueue, SyntaxAndHelpFormsAllReturnFailed) {
    auto bare = run({"jobqueue"});
    EXPECT_EQ(bare.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(bare.out, kSyntax);
    // Order matters in the mixed delete form: "-i 5 --all" is a syntax error, while "--all -i 5"
    // is carried out as a delete of all jobs, as the delete test shows.
    for (const auto &words : std::vector<std::vector<std::string>>{{"jobqueue", "bogus"},
                                                                   {"jobqueue", "delete"},
                                                                   {"jobqueue", "help"},
                                                                   {"jobqueue", "help", "bogus"},
                                                                   {"jobqueue", "delete", "-i", "5", "--all"},
                                                                   {"jobqueue", "delete", "-x"},
                                                                   {"jobqueue", "view", "extra"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << words.back();
        EXPECT_NE(r.out.find(kSyntax), std::string::npos) << words.back() << ": " << r.out;
    }
    // A reverse search from position 0 can match only at the very start, so a result of 0 means
    // the output begins with the given text. The rest of the help is left open.
    auto create = run({"jobqueue", "help", "create"});
    EXPECT_EQ(create.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(create.out.rfind("velmar jobqueue create -- Create a job for the provided FQDD and add to the job "
                               "queue.\n- Pending configuration changes are required",
                               0),
              0u)
        << create.out;
    // The mixed case shows that the subcommand and the help topic are matched without regard to
    // case.
    auto view = run({"jobqueue", "HELP", "View"});
    EXPECT_EQ(view.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(view.out.rfind("velmar jobqueue view -- View Jobs in the Current JobQueue\n\nUsage:\n\n", 0), 0u);
    // The general help lists the create topic on this chassis. The blade test below expects the
    // same page without that line.
    EXPECT_NE(run({"help", "jobqueue"}).out.find("velmar jobqueue help create\n"), std::string::npos);
}

TEST_F(JobqueueOnBlade, CreateHelpExistsOnlyOnTheSharedStorageChassis) {
    // With no shared storage the create topic counts as unknown and gets the plain syntax text.
    auto r = run({"jobqueue", "help", "create"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kSyntax);
    auto top = run({"help", "jobqueue"});
    EXPECT_EQ(top.out, "jobqueue -- To View & Modify the current JobQueue\n\n"
                       "jobqueue has multiple subcommands, view the help as shown below.\n\n"
                       "Usage:\n\nvelmar jobqueue help view\nvelmar jobqueue help delete\n");
    // Create itself is still accepted as a subcommand here. It gets as far as the FQDD check, so
    // its status is VELMAR_ERR_SYNTAX and not the VELMAR_ERR_FAILED of its help.
    auto create = run({"jobqueue", "create", kRaid});
    EXPECT_EQ(create.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(create.out, "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n");
}

TEST_F(Jobqueue, ViewShowsTheQueueAndEachJobAsTheStoreHoldsIt) {
    // An empty queue is a success: the header is printed and nothing follows it.
    auto empty = run({"jobqueue", "view"});
    EXPECT_EQ(empty.status, VELMAR_OK);
    EXPECT_EQ(empty.out, "-------------------------JOB QUEUE------------------------\n");

    // A line of 58 dashes closes each job's block, in the list and in the view of a single job.
    const std::string rule(58, '-');
    // 2012-05-01 10:00:00 UTC and 2012-05-01 12:00:00 UTC
    const std::string a = addJob("Scheduled", sim::kJobScheduled, "JCP001", "Task successfully scheduled.", 0, true,
                                 1335866400u, 1335873600u);
    // One job for several special values: start 0 is shown as NOW, expiration 0xFFFFFFFF as NA and
    // percent 0xFE as NA. Of the 300 characters 247 remain, because "JCP007: " takes 8 of the 255
    // allowed.
    const std::string b =
        addJob("Running", sim::kJobRunning, "JCP007", std::string(300, 'x'), 0xFE, true, 0, 0xFFFFFFFFu);
    // Holds real times and a percent of 40 that must not appear: timesValid is false, which turns
    // both times into NA, and without a message id the percent is left out.
    const std::string c = addJob("New", sim::kJobNew, "", "", 40, false, 1335866400u, 1335873600u);
    // Percent 0xFF is 255, above 100 and not the special 0xFE, so the line is dropped instead of
    // showing NA.
    const std::string d = addJob("Failed", sim::kJobFailed, "JCP042", "", 0xFF, false);
    auto all = run({"jobqueue", "view"});
    EXPECT_EQ(all.status, VELMAR_OK);
    const std::string name = "Job Name=ConfigRAID:RAID.ChassisIntegrated.1-1\n";
    const std::string blockA = "[Job ID=" + a + "]\n" + name +
                               "Status=Scheduled\nStart Time=[Tue, 01 May 2012 10:00:00]\n"
                               "Expiration Time=[Tue, 01 May 2012 12:00:00]\n"
                               "Message=[JCP001: Task successfully scheduled.]\nPercent Complete=[0]\n" +
                               rule + "\n";
    // The message line is cut to 255 characters in all.
    const std::string blockB =
        "[Job ID=" + b + "]\n" + name + "Status=Running\nStart Time=[NOW]\nExpiration Time=[NA]\n" +
        "Message=[JCP007: " + std::string(255 - 8, 'x') + "]\nPercent Complete=[NA]\n" + rule + "\n";
    // Times not valid: NA; no message id: neither message nor percent.
    const std::string blockC =
        "[Job ID=" + c + "]\n" + name + "Status=New\nStart Time=[NA]\nExpiration Time=[NA]\n" + rule + "\n";
    // A message id without a text: no message line; a percent above 100 other than 0xFE: no percent line.
    const std::string blockD =
        "[Job ID=" + d + "]\n" + name + "Status=Failed\nStart Time=[NA]\nExpiration Time=[NA]\n" + rule + "\n";
    // Comparing the whole output also fixes the order: the jobs are listed in the order they were
    // added.
    EXPECT_EQ(all.out,
              "-------------------------JOB QUEUE------------------------\n" + blockA + blockB + blockC + blockD);

    // The single view has its own header but prints the same block as the list.
    auto one = run({"jobqueue", "view", "-i", a});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, "---------------------------- JOB -------------------------\n" + blockA);

    auto unknown = run({"jobqueue", "view", "-i", "JID_X"});
    EXPECT_EQ(unknown.status, 1u);
    EXPECT_EQ(unknown.out, invalidJob("JID_X"));
    // The key of another kind of object (shorter than a job) is no job either.
    const std::string controller = "301|P|RAID.ChassisIntegrated.1-1";
    auto other = run({"jobqueue", "view", "-i", controller});
    EXPECT_EQ(other.status, 1u);
    EXPECT_EQ(other.out, invalidJob(controller));
}

TEST_F(Jobqueue, StoreFailuresOfTheViewReportTheBusyText) {
    // A job has to exist, because the fetch faulted further down is reached only when the listing
    // yields a key.
    addJob("New", sim::kJobNew);
    const std::string busy = "ERROR: ZUL939:Job Queue Command failed,\n\tJob information could not be retrieved, an "
                             "operation such as Update\n\tBack-Up or Restore\n\tXML Profiling\n\t may be inprogress.\n"
                             "\tRetry after all such operations are complete.\n";
    sim::setFault("SMILListChildKeysByKeyAndType", 0x2E05, 1);
    // The header is out before the listing is asked for, so the error text follows it. The store's
    // 0x2E05 is reported as status 3.
    auto list = run({"jobqueue", "view"});
    EXPECT_EQ(list.status, 3u);
    EXPECT_EQ(list.out, "-------------------------JOB QUEUE------------------------\n" + busy);
    // Now the listing succeeds and the fetch of the job fails. With this code the whole view
    // fails, whereas 0x100 below costs only the one job.
    sim::setFault("SMILGetObjByKeyEx", 0x2E05, 1);
    EXPECT_EQ(run({"jobqueue", "view"}).status, 3u);
    // A job that disappeared between the listing and the fetch is passed over.
    sim::setFault("SMILGetObjByKeyEx", 0x100, 1);
    auto gone = run({"jobqueue", "view"});
    EXPECT_EQ(gone.status, VELMAR_OK);
    EXPECT_EQ(gone.out, "-------------------------JOB QUEUE------------------------\n");
}

TEST_F(Jobqueue, DeleteReportsEachStatusOfTheStore) {
    // The three states behave differently: a running job cannot be deleted by id, a scheduled one
    // can be deleted by id but not by --all, and a completed one goes with --all.
    const std::string running = addJob("Running", sim::kJobRunning);
    const std::string scheduled = addJob("Scheduled", sim::kJobScheduled);
    const std::string done = addJob("Completed", sim::kJobCompleted);

    auto r = run({"jobqueue", "delete", "-i", running});
    EXPECT_EQ(r.status, 0x12u);
    EXPECT_EQ(r.out, "Job: " + running + ", is Currently Running, it cannot be deleted.\n");
    auto unknown = run({"jobqueue", "delete", "-i", "JID_NONE"});
    EXPECT_EQ(unknown.status, 1u);
    EXPECT_EQ(unknown.out, invalidJob("JID_NONE"));

    // The words after --all have no effect here. The command reports 0x33 although it did part of
    // the work: the completed job is gone and the scheduled one remains, which the two checks on
    // the store confirm.
    auto all = run({"jobqueue", "delete", "--all", "-i", "5"});
    EXPECT_EQ(all.status, 0x33u);
    EXPECT_EQ(all.out,
              "ZUL941:Jobqueue Delete ALL Operation failed,\n\tJobs which are Scheduled or Running cannot be "
              "deleted.\n\tView the job status using\n\tvelmar jobqueue view -i <Job_ID> and\n\tDelete the job "
              "individually using\n\tvelmar jobqueue delete -i <Job_ID>\n");
    EXPECT_FALSE(sim::jobGet(done));
    EXPECT_TRUE(sim::jobGet(scheduled));

    // The job that --all left behind is cancelled when named by its id, and the text then starts
    // with that id instead of "ALL".
    auto one = run({"jobqueue", "delete", "-i", scheduled});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, scheduled + " Job(s), cancelled by the user.\n");
    // The fault is armed for one call. It is used up by the next delete, so the later successful
    // run needs no disarming.
    sim::setFault("DeleteJobsInStore", 3, 1);
    auto busy = run({"jobqueue", "delete", "--all"});
    EXPECT_EQ(busy.status, 3u);
    EXPECT_EQ(busy.out.rfind("ERROR: ZUL939:Job Queue Command failed,\n", 0), 0u);
    // A store code without a text of its own is passed on unchanged as the status, with the
    // general failure text.
    sim::setFault("DeleteJobsInStore", 0x44, 1);
    auto other = run({"jobqueue", "delete", "-i", running});
    EXPECT_EQ(other.status, 0x44u);
    EXPECT_EQ(other.out, "Jobqueue Operation failed\n");

    // The running job is still in the store and would make --all fail again, so its state is
    // changed directly in the table before the last delete.
    sim::Stmt clear("UPDATE jobs SET state=3");
    clear.run();
    auto ok = run({"jobqueue", "delete", "--all"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "ALL Job(s), cancelled by the user.\n");
    EXPECT_TRUE(sim::jobList().empty());
}

TEST_F(Jobqueue, PrivilegesAreTestedBeforeAnythingElseAndRefusedWithFailed) {
    const std::string job = addJob("New", sim::kJobNew);
    // Gives create something to commit, so that its refusal can come only from the missing
    // privilege.
    setPending(2);
    loginAs("operator");
    // For root an unknown delete option is a syntax error. Here "--bogus" gets the privilege text,
    // which shows that the privilege is tested before the options are read.
    for (const auto &words : std::vector<std::vector<std::string>>{
             {"jobqueue", "delete", "-i", job}, {"jobqueue", "delete", "--bogus"}, {"jobqueue", "create", kRaid}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << words[1];
        EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    }
    // The operator may view the queue but not change it. Only with every privilege bit cleared is
    // the view refused as well.
    EXPECT_EQ(run({"jobqueue", "view"}).status, VELMAR_OK);
    VelmarSetPrivMask(0);
    auto view = run({"jobqueue", "view"});
    EXPECT_EQ(view.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(view.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // The job and the pending count are unchanged, so none of the refused commands had an effect.
    EXPECT_TRUE(sim::jobGet(job));
    EXPECT_EQ(pending(), 2);
}

TEST_F(Jobqueue, CreateCommitsThePendingConfigurationAndSchedulesTheJob) {
    setPending(3);
    // TIME_NOW is stored as start 0, which the view shows as NOW. The expiration 20991231100000
    // reads as year, month, day, hour, minute and second, and comes back as 31 Dec 2099 10:00:00.
    auto r = run({"jobqueue", "create", kRaid, "-r", "PWRUP", "-s", "TIME_NOW", "-e", "20991231100000"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Commit job operation successful.\n");
    // The commit uses up the pending changes: the count falls from 3 to 0 and the new job records
    // the 3 in its changes field.
    EXPECT_EQ(pending(), 0);
    const auto jobs = sim::jobList();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, "ConfigRAID:RAID.ChassisIntegrated.1-1");
    EXPECT_EQ(jobs[0].type, 0x3C);
    EXPECT_EQ(jobs[0].state, sim::kJobScheduled);
    EXPECT_EQ(jobs[0].changes, 3);
    EXPECT_EQ(jobs[0].start, 0u);
    auto view = run({"jobqueue", "view", "-i", jobs[0].id});
    EXPECT_NE(view.out.find("Start Time=[NOW]\nExpiration Time=[Thu, 31 Dec 2099 10:00:00]\n"), std::string::npos)
        << view.out;

    // Nothing pending any more: the controller refuses the commit and the job is removed again.
    auto again = run({"jobqueue", "create", kRaid});
    EXPECT_EQ(again.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(again.out,
              "ERROR: ZUL990: Commit job operation failed. No pending data present to create a Configuration job.\n");
    // The one job left is that of the first create.
    EXPECT_EQ(sim::jobList().size(), 1u);
}

TEST_F(Jobqueue, CreateRefusesBadOptionsBeforeAnyJobExists) {
    // One change is pending, so no case can fail merely for lack of something to commit.
    setPending(1);
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const std::string fqddMsg = "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n";
    // All these refusals share VELMAR_ERR_SYNTAX and come before a job is made. Malformed times
    // are absent because they are found later and carry their own status, as the next test shows.
    const std::vector<Case> cases = {
        {{"jobqueue", "create"}, kSyntax},
        {{"jobqueue", "create", kRaid, "-e", "20991231100000"},
         "ERROR: ZUL993: Expiration time cannot be specified without a valid start time.\n"},
        {{"jobqueue", "create", kRaid, "-r", "reboot"},
         "ERROR: ZUL994: The specified reboot type is invalid. Please check the help of jobqueue create for valid "
         "options.\n"},
        // Contains RAID, so it is looked up as a controller, and no controller has that key.
        {{"jobqueue", "create", "Disk.Virtual.0:RAID.ChassisIntegrated.1-1"}, fqddMsg},
        {{"jobqueue", "create", "NIC.Integrated.1-1"}, fqddMsg},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
    }
    // Checked once after the loop, since a job left by any of the cases would still be in the
    // list.
    EXPECT_TRUE(sim::jobList().empty());
    EXPECT_EQ(pending(), 1);
}

TEST_F(Jobqueue, EveryFailedCreateRemovesItsJobAndKeepsThePendingChanges) {
    // A row fails either through a faulted store operation or through its own time options, which
    // are appended after the FQDD.
    struct Case {
        const char *op; // faulted operation, or null
        uint32_t fault;
        std::vector<std::string> times;
        VelmarStatus status;
        std::string out;
    };
    // Each row pairs a store code with the command's status: CreateJobInStore gives 0x109 for 6,
    // 0x10A for 0x16 and 0x10B for 0x17. The 22 of ScheduleJobsInStore equals 0x16 and also ends
    // as 0x10A. In the first row 10:00 to 10:30 is 30 minutes, short of the 60 required.
    const std::vector<Case> cases = {
        // Refused by the store's validation: created and committed, then removed.
        {nullptr,
         0,
         {"-s", "20990101100000", "-e", "20990101103000"},
         0x10C,
         "ERROR: ZUL996: Job creation failed. Expiration time must be at least 60 minutes greater than start time.\n"},
        {nullptr,
         0,
         {"-s", "20990101100000", "-e", "2099"},
         0x108,
         "ERROR: ZUL995: The specified start / end time is invalid. Please enter a valid time in yyyymmddhhmmss "
         "format.\n"},
        {nullptr,
         0,
         {"-s", "tomorrow"},
         0x108,
         "ERROR: ZUL995: The specified start / end time is invalid. Please enter a valid time in yyyymmddhhmmss "
         "format.\n"},
        {"ValidateSchedulingParameters", 0x55, {}, 0x102, "ERROR: ZUL991: Commit job operation failed.\n"},
        {"CreateJobInStore", 6, {}, 0x109, "ERROR: ZUL991: Commit job operation failed.\n"},
        {"CreateJobInStore",
         0x16,
         {},
         0x10A,
         "ERROR: JCP018: Backup job is running, cannot create new jobs until the existing Backup job is completed or "
         "is canceled\n"},
        {"CreateJobInStore",
         0x17,
         {},
         0x10B,
         "ERROR: JCP019: Restore job is running, cannot create new jobs until the existing Restore job is completed "
         "or is canceled\n"},
        {"ScheduleJobsInStore",
         22,
         {},
         0x10A,
         "ERROR: JCP018: Backup job is running, cannot create new jobs until the existing Backup job is completed or "
         "is canceled\n"},
        {"ScheduleJobsInStore",
         7,
         {},
         0x108,
         "ERROR: ZUL995: The specified start / end time is invalid. Please enter a valid time in yyyymmddhhmmss "
         "format.\n"},
        {"ScheduleJobsInStore", 15, {}, 0x102, "ERROR: ZUL991: Commit job operation failed.\n"},
        {"SMILPassThruObjByReq", 0x2E05, {}, 3, "ERROR: ZUL991: Commit job operation failed.\n"},
        {"UpdateJobInStore", 0x2E05, {}, 1, "ERROR: ZUL991: Commit job operation failed.\n"},
    };
    // Set once for all rows: each failed create has to leave the count at 4, or the following rows
    // fail too.
    setPending(4);
    for (const Case &c : cases) {
        if (c.op) sim::setFault(c.op, c.fault, 1);
        std::vector<std::string> words = {"jobqueue", "create", kRaid};
        words.insert(words.end(), c.times.begin(), c.times.end());
        auto r = run(words);
        // A row without an operation is labelled by its second time word, so such a row needs at
        // least two entries in times.
        EXPECT_EQ(r.status, c.status) << (c.op ? c.op : c.times[1]);
        EXPECT_EQ(r.out, c.out) << (c.op ? c.op : c.times[1]);
        EXPECT_TRUE(sim::jobList().empty()) << (c.op ? c.op : c.times[1]);
        EXPECT_EQ(pending(), 4) << (c.op ? c.op : c.times[1]);
        // Disarms the fault, so one that was not reached cannot strike in the next row. Rows
        // without an operation pass a name that no row uses.
        sim::setFault(c.op ? c.op : "none", 0, 0);
    }
}

TEST_F(Jobqueue, BackupRunningInTheStoreBlocksNewJobs) {
    setPending(1);
    // The backup job is put straight into the store. Create then meets the store's own rule and
    // returns the 0x10A that the table above obtained through a fault.
    sim::Job backup;
    backup.name = "Backup:ZHC.Embedded.1";
    backup.type = sim::kJobTypeBackup;
    backup.state = sim::kJobRunning;
    backup.status = "Running";
    sim::jobAdd(backup);
    auto r = run({"jobqueue", "create", kRaid});
    EXPECT_EQ(r.status, 0x10Au);
    // The one job counted is the backup itself, and the pending change stays for a later create.
    EXPECT_EQ(sim::jobList().size(), 1u);
    EXPECT_EQ(pending(), 1);
}

// Runs without the fixture, so it has to set the time zone itself.
TEST(JobqueueTimes, TextsOfTheJobTimes) {
    setenv("TZ", "UTC", 1);
    tzset();
    char t[JQ_TIME_TEXT_SIZE];
    // 0 and 0xFFFFFFFF are markers and are not formatted as dates. Any other value counts seconds
    // since 1970: 1335866400 is 15461 days and 10 hours, which gives 1 May 2012 10:00:00.
    ConvertDMTimetoUserReadableFormat(0, t);
    EXPECT_STREQ(t, "NOW");
    ConvertDMTimetoUserReadableFormat(0xFFFFFFFFu, t);
    EXPECT_STREQ(t, "NA");
    ConvertDMTimetoUserReadableFormat(1335866400u, t);
    EXPECT_STREQ(t, "Tue, 01 May 2012 10:00:00");
}

TEST(JobqueueCommit, AJobIdLongerThanTheRequestFieldIsRefusedUnsent) {
    // The id has 18 characters. The handler is called directly, with no chassis opened by a
    // fixture, and has to answer 1.
    EXPECT_EQ(VelmarCommitPassThruHandler(4097, "JID_12345678901234"), 1u);
}
