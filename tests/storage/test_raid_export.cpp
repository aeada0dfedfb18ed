// The controller log export: to a network share, to the remote tool's transfer file, as a hex dump, decoded as
// an enclosure log page 0x80; busy controllers; and the service operations eventlog, eventclear and
// resetfactory behind the service access code.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "../../src/storage/raid_set.h"
#include "raid_set_helpers.h"

namespace fs = std::filesystem;

namespace vtest {
namespace {

using RaidExport = RaidSetChassis;

const std::string kExport = std::string("exportlog:") + kCtrl1;
const std::string kEventLog = std::string("eventlog:") + kCtrl1;
constexpr const char *kShare = "//10.0.0.5/share";
constexpr const char *kSharePassword = "Hunter2-share";

std::string shareFile(const std::string &store, const std::string &name) {
    return sim::rootDir() + "/.shares/" + store + "/" + name;
}

std::string hostText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool controllerFile(const std::string &path) { return fs::exists(sim::hostPath(path)); }

TEST_F(RaidExport, TheTtyLogOnTheScreenIsAHexDump) {
    obj(kCtrl1Oid, "ttyLog", "ABCDEFGHIJKLMNOPQR\r\n");
    const auto r = set({kExport, "-v"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "0000: 41 42 43 44 45 46 47 48 ABCDEFGH\n"
                     "0008: 49 4a 4b 4c 4d 4e 4f 50 IJKLMNOP\n"
                     "0010: 51 52 0d 0a             QR..\n" +
                         std::string(kDone));
    EXPECT_FALSE(controllerFile("/tmp/velmartty.log"));
    EXPECT_TRUE(sim::jobList().empty());
    const uint8_t three[] = {0x41, 0x42, 0x0A};
    StdoutCapture cap;
    cap.start();
    VelmarDumpLog(three, sizeof three);
    EXPECT_EQ(cap.stop(), "0000: 41 42 0a " + std::string(15, ' ') + "AB.\n");
}

TEST_F(RaidExport, AnEnclosurePageIsDecodedRecordByRecord) {
    setenv("TZ", "UTC", 1);
    tzset();
    obj(4353, "eventRecords", "29:1:111:0:0:0:@1766102400,4:2:8:1:0:0:@1766106000,8:1:111:3:0:0:@1766109600");
    const std::string stars(50, '*');
    const auto r = set({std::string("exportlog:") + kEnclosure, "-vv"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Enclousre Page 0x80 Log Data:\n" + stars +
                         "\nID: 0001\nTime: Fri Dec 19 00:00:00 2025\nSensor Type: System Boot/Restart (0x1d)\n"
                         "Sensor Number: 01\nEvent Message: Power up (0x6f000000)\n"
                         "Raw: 00 01 02 80 95 44 69 20 00 04 1d 01 6f 00 00 00\n" +
                         stars +
                         "\nID: 0002\nTime: Fri Dec 19 01:00:00 2025\nSensor Type: Fan (0x04)\nSensor Number: 02\n"
                         "Event Message: Device Inserted (0x08010000)\n"
                         "Raw: 00 02 02 90 a3 44 69 20 00 04 04 02 08 01 00 00\n" +
                         stars +
                         "\nID: 0003\nTime: Fri Dec 19 02:00:00 2025\nSensor Type: PSU (0x08)\nSensor Number: 01\n"
                         "Event Message: PSU Input Lost (0x6f030000)\n"
                         "Raw: 00 03 02 a0 b1 44 69 20 00 04 08 01 6f 03 00 00\n" +
                         kDone);
    // A controller's TTY log is no page: shown as it is.
    obj(kCtrl1Oid, "ttyLog", "T0: plain text\n");
    EXPECT_EQ(set({kExport, "-vv"}).out, std::string("T0: plain text\n") + kDone);
    // -v and -vv together show nothing.
    EXPECT_EQ(set({kExport, "-v", "-vv"}).out, kDone);
}

TEST_F(RaidExport, ToANetworkShareAndTheTransferFile) {
    obj(kCtrl1Oid, "ttyLog", "T0: log line\n");
    auto r = set({kExport, "-l", kShare, "-u", "bob", "-p", kSharePassword, "-f", "logs/../ctl.log"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(hostText(shareFile("__10.0.0.5_share", "ctl.log")), "T0: log line\n");
    EXPECT_EQ(service::runnerCalls("/bin/cp"),
              std::vector<std::string>{R"(["cp","/tmp/velmartty.log","/tmp/raidttylog/ctl.log"])"});
    // Nothing is left: no local file, no mount, no mount point; the password never shows.
    EXPECT_FALSE(controllerFile("/tmp/velmartty.log"));
    EXPECT_FALSE(controllerFile("/tmp/raidttylog"));
    EXPECT_FALSE(sim::fact("mount", "/tmp/raidttylog", "location"));
    EXPECT_FALSE(storeMentions(kSharePassword));
    // A file name that names no file of the share: the local file's own name.
    r = set({kExport, "-l", kShare, "-u", "bob", "-p", kSharePassword, "-f", ".."});
    EXPECT_EQ(r.out, kDone);
    EXPECT_TRUE(fs::exists(shareFile("__10.0.0.5_share", "velmartty.log")));
    // A write-protected share: the copy fails, the local file goes all the same.
    ASSERT_TRUE(sim::setFact("share", kShare, "readOnly", "1"));
    r = set({kExport, "-l", kShare, "-u", "bob", "-p", kSharePassword, "-f", "again.log"});
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.out,
              "ERROR: Copy to remote share failed. Remote share might be write protected.\n" + std::string(kFailed));
    EXPECT_FALSE(controllerFile("/tmp/velmartty.log"));
    // A share that cannot be mounted: nothing is asked of the controller.
    const size_t before = storageRequests().size();
    ASSERT_TRUE(sim::setFact("host", "10.0.0.9", "reachable", "0"));
    r = set({kExport, "-l", "//10.0.0.9/share", "-u", "bob", "-p", kSharePassword});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Mount failed\n" + std::string(kFailed));
    EXPECT_EQ(storageRequests().size(), before);
    // The remote tool without a share gets the transfer file; the firmware interface shows or refuses.
    r = set({kExport}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(hostText(sim::hostPath("/fwupd/" + std::to_string(sid_) + "_remoteraidttylog")), "T0: log line\n");
    EXPECT_EQ(set({kExport}).out, "ERROR: The specified option is not supported with the interface being used. It is "
                                  "only supported on the remote interface(s).\n");
    EXPECT_EQ(set({kExport, "-vv"}, VELMAR_IF_REMOTE).out,
              "ERROR: The specified option is not supported with the interface being used. It is only supported on "
              "the firmware interface(s).\n");
    EXPECT_EQ(set({kExport, "-l", std::string(128, 'x')}).out, kSetSyntax);
}

TEST_F(RaidExport, TheRemoteHostBringsTheTransferFileToTheClient) {
    obj(kCtrl1Oid, "ttyLog", "T0: log line\n");
    const std::string client = dir_ + "/client";
    fs::create_directory(client);
    ProgramSetup setup;
    setup.env = {"VELMAR_PASSWORD=zhc-admin"};
    setup.cwd = client;
    // The client names its file with -f; without it the log keeps the controller's own file name.
    struct Case {
        std::vector<std::string> words;
        std::string file;
    };
    const std::vector<Case> cases = {
        {{"raid", "set", kExport, "-f", "ctl.log"}, "ctl.log"},
        {{"raid", "exportTTYlog:" + std::string(kCtrl1), "-f", client + "/abs.log"}, "abs.log"},
        {{"raid", "set", kExport}, "velmartty.log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun r = launch("velmar-remote", c.words, setup);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "Raid set operation performed successfully\r\n");
        EXPECT_EQ(hostText(client + "/" + c.file), "T0: log line\n");
        EXPECT_TRUE(fs::is_empty(sim::hostPath("/fwupd"))); // the transfer file is gone from the controller
    }
    // A log shown on the screen, or copied to a share, is no file of the client.
    fs::remove(client + "/velmartty.log");
    const ProgramRun shown = launch("velmar-remote", {"raid", "set", kExport, "-v"}, setup);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out.rfind("0000: 54 30 3a 20 6c 6f 67 20 T0: log \r\n", 0), 0u) << shown.out;
    const ProgramRun shared =
        launch("velmar-remote",
               {"raid", "set", kExport, "-l", kShare, "-u", "bob", "-p", kSharePassword, "-f", "s.log"}, setup);
    EXPECT_EQ(shared.exitCode, 0) << shared.err;
    EXPECT_FALSE(fs::exists(client + "/velmartty.log"));
    EXPECT_FALSE(fs::exists(client + "/s.log"));
    // A failed export leaves the client's file as it was and nothing on the controller.
    std::ofstream(client + "/ctl.log") << "older";
    const ProgramRun failed =
        launch("velmar-remote", {"raid", "set", "exportlog:RAID.Nosuch.9-9", "-f", "ctl.log"}, setup);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_EQ(hostText(client + "/ctl.log"), "older");
    EXPECT_TRUE(fs::is_empty(sim::hostPath("/fwupd")));
}

TEST_F(RaidExport, ABusyControllerIsAskedAgainABoundedNumberOfTimes) {
    obj(kCtrl1Oid, "ttyLog", "T0\n");
    sim::setFault("SMILPassThru:busy", 1, 2);
    int64_t start = sim::clockMs();
    auto r = set({kExport, "-v"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(sim::clockMs() - start, 20000);
    // A controller that stays busy: a time-out after the last round, not a wait without end.
    sim::setFault("SMILPassThru:busy", 1, -1);
    start = sim::clockMs();
    r = set({kExport, "-v"});
    EXPECT_EQ(r.status, VELMAR_ERR_TIMEOUT);
    EXPECT_EQ(r.out, kFailed);
    EXPECT_EQ(sim::clockMs() - start, static_cast<int64_t>(RAID_BUSY_ROUNDS) * RAID_BUSY_WAIT_MS);
    // A controller error of the TTY log is a silent failure.
    sim::setFault("SMILPassThru:busy", 0, 0);
    sim::setFault("SMILPassThru:secondary", 0x25, 1);
    r = set({kExport, "-v"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
}

TEST_F(RaidExport, TheEventLogNeedsEveryRightThenTheCode) {
    auto r = set({kEventLog});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, kSetSyntax);
    r = set({kEventLog, "-p", "not-the-code"});
    EXPECT_EQ(r.out, "ERROR: The entered Password is wrong.\n");
    r = set({kEventLog, "-p", kCode}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, "ERROR: The specified option is not supported with the interface being used. It is only "
                     "supported on the firmware interface(s).\n");
    // On the screen: the FQDD, PASS and the log.
    r = set({kEventLog, "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, std::string(kCtrl1) + "\nPASS\n" + field(kCtrl1Oid, "eventLog"));
    EXPECT_FALSE(controllerFile("/tmp/eventlog_" + std::to_string(sid_)));
    // To an NFS share with -f and -l, or to a CIFS share with all four; other combinations are refused.
    r = set({kEventLog, "-p", kCode, "-f", "events.txt", "-l", "10.0.0.5:/exports"});
    EXPECT_EQ(r.out,
              std::string(kCtrl1) + "\nPASS\nSuccessfully transferred event log to the provided Network share.\n");
    EXPECT_EQ(hostText(shareFile("10.0.0.5__exports", "events.txt")), field(kCtrl1Oid, "eventLog"));
    r = set({kEventLog, "-p", kCode, "-f", "e.txt", "-l", kShare, "-u", "bob", "-g", kSharePassword});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(set({kEventLog, "-p", kCode, "-f", "e.txt", "-l", kShare, "-u", "bob"}).out, kSetSyntax);
    EXPECT_FALSE(storeMentions(kSharePassword));
    // The clear empties the log: the next export has no events.
    r = set({std::string("eventclear:") + kCtrl1, "-p", kCode});
    EXPECT_EQ(r.out, "Successfully cleared the events in the log.\nPASS\n");
    r = set({kEventLog, "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "No events available to retrieve.\nFAIL\n");
    // Without every privilege the code is never tried: the right and a wrong code answer alike.
    loginAsConfigAdmin();
    const auto right = set({kEventLog, "-p", kCode});
    const auto wrong = set({kEventLog, "-p", "not-the-code"});
    EXPECT_EQ(right.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(right.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(wrong.out, right.out);
    EXPECT_FALSE(service::journalMentions(kCode));
}

TEST_F(RaidExport, TheFactoryResetTakesExactlyOneOfItsForms) {
    const std::string word = std::string("resetfactory:") + kCtrl1;
    auto r = set({word, "-d", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Controller will reset to defaults followed by reboot, please try after some time.\nPASS\n");
    r = set({word, "-n", "-p", kCode});
    EXPECT_EQ(r.out, "Clearing NVRAM contents. Controller will go for reboot, Please try after some time.\nPerform "
                     "chassis powercycle using \"velmar chassisaction powercycle\" command.\nPASS\n");
    EXPECT_EQ(storageRequests(), (std::vector<std::string>{"0x818 4097 0x0/0x0", "0x819 4097 0x0/0x0"}));
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{word, "-p", kCode}, std::vector<std::string>{word, "-d", "-n", "-p", kCode},
          std::vector<std::string>{word, "-d"}}) {
        r = set(words);
        EXPECT_EQ(r.status, VELMAR_ERR_STORAGE) << words.size();
        EXPECT_EQ(r.out, kSetSyntax) << words.size();
    }
    EXPECT_TRUE(sim::jobList().empty());
}

TEST_F(RaidExport, AFailedServiceStepIsReportedAsAnyEngineFailureThenFail) {
    // The failed call's status decides the report: 0x6202 is an invalid value and no "FAIL" follows it; other
    // statuses are the general failure, then "FAIL"; the status is kept.
    struct Case {
        uint32_t call;
        VelmarStatus status;
        std::string out;
    };
    const Case cases[] = {
        {0x10F, VELMAR_ERR_SYNTAX, "ERROR: The specified value is invalid.\n"},
        {0x110, VELMAR_ERR_RESOURCES, std::string(kFailed) + "FAIL\n"},
        {0x2E05, VELMAR_ERR_FAILED, std::string(kFailed) + "FAIL\n"},
    };
    const std::vector<std::vector<std::string>> steps = {
        {std::string("eventclear:") + kCtrl1, "-p", kCode},
        {std::string("resetfactory:") + kCtrl1, "-d", "-p", kCode},
        {std::string("ctrlprop:") + kCtrl1, "-ecc", "10", "-p", kCode},
    };
    for (const auto &words : steps) {
        for (const Case &c : cases) {
            ASSERT_TRUE(sim::setFault("SMILPassThruObjByReqWithPrivCheck", c.call, 1));
            const auto r = set(words);
            EXPECT_EQ(r.status, c.status) << words[0] << " " << std::hex << c.call;
            EXPECT_EQ(r.out, c.out) << words[0] << " " << std::hex << c.call;
        }
    }
    // The event log passes the failed call's own status on: the general failure and "FAIL".
    for (const Case &c : cases) {
        ASSERT_TRUE(sim::setFault("SMILPassThruObjByReqWithPrivCheck", c.call, 1));
        const auto r = set({kEventLog, "-p", kCode});
        EXPECT_EQ(r.status, c.call) << std::hex << c.call;
        EXPECT_EQ(r.out, std::string(kFailed) + "FAIL\n") << std::hex << c.call;
    }
    EXPECT_TRUE(sim::jobList().empty());
}

} // namespace
} // namespace vtest
