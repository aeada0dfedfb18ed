// The simulated clock between commands and the records of the transitions that take simulated time: with a scale
// above 0 the clock follows this machine's clock, one clock for every process of the store, so that a transition
// ends while no command runs; with 0 it moves only by the commands' own waits and velmar-sim clock. A transition's
// chassis-log records are written when their step happens, stamped with the time of the step, once.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "chassis_log.h"
#include "fixture.h"
#include "jobs_sim.h"
#include "maint/fwupdate_fixture.h"
#include "blade_mgr.h"
#include "power_mgr.h"
#include "power_state.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;

namespace {

constexpr const char *kFast = "VELMAR_SIM_TIMESCALE=1000";

class SimulatedTime : public Chassis {
protected:
    // Runs a velmar command line as a process of its own at a scale.
    std::string velmarAt(const char *scale, const std::vector<std::string> &words) {
        return runProgram("velmar", words, {scale}).out;
    }

    // Runs the command line as its own process at 1000 times this machine's pace until its output begins with the
    // text; false when it never does (the simulated clock does not move between commands).
    bool eventually(const std::vector<std::string> &words, const std::string &text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (velmarAt(kFast, words).rfind(text, 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The times of the chassis-log records of a message.
    static std::vector<int64_t> recordTimes(const char *msgId) {
        std::vector<int64_t> out;
        sim::Stmt s("SELECT time FROM chassis_log WHERE msgid=?1 ORDER BY seq");
        s.bind(1, msgId);
        while (s.step()) out.push_back(s.integer(0));
        return out;
    }

    // The same once the records whose time has come are written, as the next reader of the log writes them.
    static std::vector<int64_t> writtenTimes(const char *msgId) {
        sim::chassisLogFlush();
        return recordTimes(msgId);
    }

    // How often the listing of the newest records shows a message text.
    int shown(const std::string &text) {
        const std::string out = run({"chassislog", "view", "-n", "20"}).out;
        int n = 0;
        for (size_t at = out.find("Message         = " + text + "\n"); at != std::string::npos;
             at = out.find("Message         = " + text + "\n", at + 1))
            ++n;
        return n;
    }
};

} // namespace

// ------------------------------------------------------------------------------------------------ the clock

TEST_F(SimulatedTime, WithAScaleTransitionsEndWhileNoCommandRuns) {
    using Words = std::vector<std::string>;
    const struct {
        const char *family;
        std::vector<Words> start;
        Words poll;
        const char *done;
    } cases[] = {
        {"blade",
         {{"serveraction", "-m", "server-2", "powerdown"}},
         {"serveraction", "-m", "server-2", "powerstatus"},
         "OFF\n"},
        {"blade",
         {{"serveraction", "-m", "server-1", "powercycle"}},
         {"serveraction", "-m", "server-1", "powerstatus"},
         "ON\n"},
        // The server's controller answers again a minute after its reset.
        {"blade",
         {{"zulreset", "-m", "server-3"}},
         {"zulreset", "-m", "server-3"},
         "ZUL reset operation initiated successfully for server-3."},
        {"blade",
         {{"chassisaction", "-m", "switch-1", "powercycle"}},
         {"chassisaction", "-m", "switch-1", "powercycle"},
         "Module power operation successful"},
        // A firmware update from the image server.
        {"blade",
         {{"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "firmimg.zhc", "-m", "server-1"}},
         {"fwupdate", "-s", "-m", "server-1"},
         "Firmware update completed."},
        // A storage configuration job of the job queue.
        {"storage",
         {{"raid", "set", "rename:Disk.Virtual.1:RAID.ChassisIntegrated.1-1", "-name", "Data", "-pending"},
          {"jobqueue", "create", "RAID.ChassisIntegrated.1-1"}},
         {"raid", "get", "vdisks:Disk.Virtual.1:RAID.ChassisIntegrated.1-1", "-p", "Name"},
         "Disk.Virtual.1:RAID.ChassisIntegrated.1-1\n   Name                             = Data "},
    };
    for (const auto &c : cases) {
        open(c.family);
        vtest::enableUpdates();
        for (const Words &w : c.start) ASSERT_EQ(run(w).status, VELMAR_OK) << w[0];
        ASSERT_NE(run(c.poll).out.rfind(c.done, 0), 0u) << c.poll[0] << ": not at once";
        EXPECT_TRUE(eventually(c.poll, c.done)) << c.poll[0];
    }
}

TEST_F(SimulatedTime, AtScaleZeroTheClockMovesOnlyByWaitsAndVelmarSim) {
    ASSERT_EQ(run({"serveraction", "-m", "server-2", "powerdown"}).status, VELMAR_OK);
    const char *still = "VELMAR_SIM_TIMESCALE=0";
    EXPECT_EQ(velmarAt(still, {"serveraction", "-m", "server-2", "powerstatus"}), "Powering OFF\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(velmarAt(still, {"serveraction", "-m", "server-2", "powerstatus"}), "Powering OFF\n");
    EXPECT_EQ(runProgram("velmar-sim", {"clock", "10000"}, {still}).out, "10000\n");
    EXPECT_EQ(velmarAt(still, {"serveraction", "-m", "server-2", "powerstatus"}), "OFF\n");
}

TEST_F(SimulatedTime, EveryProcessReadsTheOneClockOfTheStore) {
    const int64_t first = std::stoll(runProgram("velmar-sim", {"clock"}, {kFast}).out);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t second = std::stoll(runProgram("velmar-sim", {"clock"}, {kFast}).out);
    // 20 ms here are at least 20 s of the chassis, for the next process as well.
    EXPECT_GE(second - first, 20000);
    // This process runs at scale 0: it takes the clock over where it stands, and the clock stops there.
    sim_close();
    const int64_t mine = sim::clockMs();
    EXPECT_GE(mine, second);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sim::clockMs(), mine);
    EXPECT_EQ(std::stoll(runProgram("velmar-sim", {"clock"}).out), mine);
    // The controller's time moves with the simulated clock.
    const int64_t controller = sim::controllerTime();
    sim::advanceClock(3600 * 1000);
    EXPECT_EQ(sim::controllerTime(), controller + 3600);
}

// ------------------------------------------------------------------------------- records on the timeline

TEST_F(SimulatedTime, ATransitionsRecordIsWrittenWhenItsStepHappensStampedWithItsTime) {
    const struct {
        std::vector<std::string> words;
        const char *target, *stepAt, *msgId, *text;
    } cases[] = {
        {{"serveraction", "-m", "server-2", "powerdown"}, "2", "opOffAt", "SRV0102", "Server 2 was powered off."},
        {{"serveraction", "-m", "server-2", "powerup"}, "2", "opEnd", "SRV0101", "Server 2 was powered on."},
        {{"serveraction", "-m", "server-1", "graceshutdown"}, "1", "opOffAt", "SRV0102", "Server 1 was powered off."},
        {{"serveraction", "-m", "server-3", "powercycle"}, "3", "opEnd", "SRV0103", "Server 3 was power cycled."},
        {{"serveraction", "-m", "server-5", "hardreset"}, "5", "opEnd", "SRV0104", "Server 5 was reset."},
        {{"chassisaction", "-m", "switch-1", "powercycle"},
         "iom1",
         "opEnd",
         "IOM0101",
         "I/O module switch-1 was power cycled."},
        {{"chassisaction", "reset"}, "chassis", "opEnd", "ZHC8604", "The chassis was reset."},
        {{"chassisaction", "powerdown"}, "chassis", "opOffAt", "ZHC8602", "The chassis was powered off."},
        {{"chassisaction", "powerup"}, "chassis", "opEnd", "ZHC8601", "The chassis was powered on."},
    };
    for (const auto &c : cases) {
        const std::string what = c.words[0] + " " + c.words.back();
        const size_t before = recordTimes(c.msgId).size();
        ASSERT_EQ(run(c.words).status, VELMAR_OK) << what;
        const int64_t step = sim::factInt("power", c.target, c.stepAt, -1);
        ASSERT_GT(step, sim::clockMs()) << what;
        // Asked for, not yet happened: no record.
        EXPECT_EQ(shown(c.text), 0) << what;
        sim::advanceClock(step - 1 - sim::clockMs());
        EXPECT_EQ(shown(c.text), 0) << what;
        // Read long after the step: the record is there once, with the time of the step.
        sim::advanceClock(3600 * 1000);
        EXPECT_EQ(shown(c.text), 1) << what;
        EXPECT_EQ(shown(c.text), 1) << what;
        const std::vector<int64_t> times = recordTimes(c.msgId);
        ASSERT_EQ(times.size(), before + 1) << what;
        EXPECT_EQ(times.back(), sim::controllerTimeAt(step)) << what;
        EXPECT_LT(times.back(), sim::controllerTime()) << what;
    }
}

TEST_F(SimulatedTime, ARecordFollowsItsStepIntoTheOperationThatReplacesItsOwn) {
    // A forced power-down over a graceful shutdown: one record, when the server goes off.
    ASSERT_EQ(run({"serveraction", "-m", "server-1", "graceshutdown"}).status, VELMAR_OK);
    sim::advanceClock(2000);
    ASSERT_EQ(run({"serveraction", "-m", "server-1", "powerdown"}).status, VELMAR_OK);
    const int64_t off = sim::factInt("power", "1", "opOffAt", -1);
    sim::advanceClock(3600 * 1000);
    EXPECT_EQ(shown("Server 1 was powered off."), 1);
    EXPECT_EQ(recordTimes("SRV0102").back(), sim::controllerTimeAt(off));

    // A server power cycling when the chassis goes down does not come back: no record of a cycle.
    ASSERT_EQ(run({"serveraction", "-m", "server-3", "powercycle"}).status, VELMAR_OK);
    ASSERT_EQ(run({"chassisaction", "nongraceshutdown"}).status, VELMAR_OK);
    sim::advanceClock(3600 * 1000);
    EXPECT_EQ(shown("Server 3 was power cycled."), 0);
    EXPECT_EQ(shown("The chassis was powered off."), 1);

    // A server going down when the chassis power cycles goes down with it: its record stays.
    ASSERT_EQ(run({"chassisaction", "powerup"}).status, VELMAR_OK);
    sim::advanceClock(3600 * 1000);
    ASSERT_EQ(run({"serveraction", "-m", "server-2", "powerdown"}).status, VELMAR_OK);
    ASSERT_EQ(run({"chassisaction", "powercycle"}).status, VELMAR_OK);
    sim::advanceClock(3600 * 1000);
    EXPECT_EQ(shown("Server 2 was powered off."), 1);
    EXPECT_EQ(shown("The chassis was power cycled."), 1);
}

TEST_F(SimulatedTime, ARecordWhoseTimeHasComeIsWrittenOnceWhateverProcessesRead) {
    ASSERT_EQ(run({"serveraction", "-m", "server-2", "powerdown"}).status, VELMAR_OK);
    sim::advanceClock(60000);
    const size_t before = recordTimes("SRV0102").size();
    sim_close();
    constexpr int kReaders = 16;
    std::vector<pid_t> pids;
    for (int p = 0; p < kReaders; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            int first = 0, last = 0;
            _exit(XJVQLWRAPGetEventRange(&first, &last) == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(recordTimes("SRV0102").size(), before + 1);
    EXPECT_EQ(shown("Server 2 was powered off."), 1);
}

// A server on its way up when the chassis powers off (powering on, or waiting for its turn after the chassis came
// up) goes down with the chassis as a server that is on does: it is off once the chassis is, the record of its own
// action's end is never written, and it comes back with the chassis.
TEST_F(SimulatedTime, AServerOnItsWayUpGoesDownWithTheChassis) {
    using Words = std::vector<std::string>;
    const struct {
        const char *what;
        std::vector<Words> before; // each followed by the advance below (0: until the chassis's operation ends)
        int64_t advance;
        const char *server, *upText; // no server: the last one whose turn to come up has not come
        Words chassis;
    } cases[] = {
        {"powering on",
         {{"serveraction", "-m", "server-2", "powerdown"}, {"serveraction", "-m", "server-2", "powerup"}},
         15000,
         "2",
         "Server 2 was powered on.",
         {"chassisaction", "powerdown"}},
        {"powering on in a cycle",
         {{"serveraction", "-m", "server-3", "powercycle"}},
         15000,
         "3",
         "Server 3 was power cycled.",
         {"chassisaction", "nongraceshutdown"}},
        // After a chassis power cycle the servers come up one after the other.
        {"waiting for its turn", {{"chassisaction", "powercycle"}}, 0, nullptr, "", {"chassisaction", "powerdown"}},
    };
    for (const auto &c : cases) {
        open("blade");
        for (const Words &w : c.before) {
            ASSERT_EQ(run(w).status, VELMAR_OK) << c.what;
            sim::advanceClock(c.advance != 0 ? c.advance
                                             : sim::factInt("power", "chassis", "opEnd", 0) - sim::clockMs());
        }
        std::string server = c.server ? c.server : "";
        for (const std::string &id : sim::factIds("server"))
            if (!c.server && sim::factInt("power", id, "opOnAt", 0) > sim::clockMs()) server = id;
        ASSERT_FALSE(server.empty()) << c.what;
        const std::string upText = c.server ? c.upText : "Server " + server + " was powered on.";
        const uint32_t before = sim::serverPowerCode(server);
        ASSERT_TRUE(before == BLADE_POWER_CODE_POWERING_ON || (before == BLADE_POWER_CODE_OFF && !c.server))
            << c.what << ": " << before;
        ASSERT_EQ(run(c.chassis).status, VELMAR_OK) << c.what;
        sim::advanceClock(3600 * 1000);
        EXPECT_EQ(sim::chassisPowerCode(), CHASSIS_POWER_STATE_OFF) << c.what;
        EXPECT_EQ(sim::serverPowerCode(server), BLADE_POWER_CODE_OFF) << c.what << " server-" << server;
        EXPECT_EQ(shown(upText), 0) << c.what;
        EXPECT_EQ(shown("The chassis was powered off."), 1) << c.what;
        // It comes back with the chassis.
        ASSERT_EQ(run({"chassisaction", "powerup"}).status, VELMAR_OK) << c.what;
        sim::advanceClock(3600 * 1000);
        EXPECT_EQ(sim::serverPowerCode(server), BLADE_POWER_CODE_ON) << c.what;
    }
}

// The firmware-update and job records follow their timelines as a real chassis logs them: an update's start when
// it is asked for (naming the version its image carries), its completion or failure when its timeline ends, a
// job's completion when its run ends, each stamped with the time of its step, once, and naming the module's FQDD; a
// stopped update and a job removed before its end leave no record of an end.
TEST_F(SimulatedTime, UpdateAndJobRecordsAreWrittenWhenTheirStepHappens) {
    using Words = std::vector<std::string>;
    auto update = [](const char *image, const char *module) {
        return Words{"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", image, "-m", module};
    };
    const Words pending = {"raid",  "set",  "rename:Disk.Virtual.1:RAID.ChassisIntegrated.1-1",
                           "-name", "Data", "-pending"};
    const Words commit = {"jobqueue", "create", "RAID.ChassisIntegrated.1-1"};
    Words later = commit;
    later.insert(later.end(), {"-s", "20990101000000"});
    const std::string version = "4.30.A00.201501020304", pkg = "23.15.00.0001";
    struct Case {
        const char *family;
        std::vector<Words> start;
        const char *timeline; // the steps until the end: t transfer, v verification, f writing, r reset, j a job
        std::string startText, endId, endText, fqdd;
        Words stop; // given: the update or job is stopped (at 10 s); no record of its end is ever written
    };
    std::vector<Case> cases = {
        {"blade",
         {update("firmimg.zhc", "server-1")},
         "tvf",
         "Firmware update of server-1 to version " + version + " started.",
         "SUP0518",
         "Firmware update of server-1 completed successfully.",
         "Kyvra.Embedded.1-1#Slot.1",
         {}},
        {"blade",
         {update("firmimg.zhc", "zhc-standby")},
         "tvfr",
         "Firmware update of zhc-2 to version " + version + " started.",
         "SUP0518",
         "Firmware update of zhc-2 completed successfully.",
         "ZHC.Integrated.2",
         {}},
        // An image without its version line fails once it is verified.
        {"blade",
         {update("junk.zhc", "zhc-active")},
         "tv",
         "",
         "SUP0519",
         "Firmware update of zhc-1 failed.",
         "ZHC.Integrated.1",
         {}},
        // A component of an update package.
        {"storage",
         {update("pkg.hxp", "main-board")},
         "tvf",
         "Firmware update of Chassis Main Board to version " + pkg + " started.",
         "SUP0518",
         "Firmware update of Chassis Main Board completed successfully.",
         "System.Chassis.1",
         {}},
        // A storage configuration job, one removed before it runs, and a configuration export's job (which
        // completes at once).
        {"storage", {pending, commit}, "j", "", "JCP027", "The job %s completed successfully.", "", {}},
        {"storage",
         {pending, later},
         "",
         "",
         "JCP027",
         "The job %s completed successfully.",
         "",
         {"jobqueue", "delete", "-i", "%s"}},
        {"blade",
         {{"get", "-f", "chassis.xml", "-t", "xml", "-l", "10.0.0.9:/share"}},
         "",
         "",
         "JCP027",
         "The job %s completed successfully.",
         "",
         {}},
    };
    // The server's update cancelled while its image is transferred.
    cases.push_back(cases.front());
    cases.back().stop = {"fwupdate", "-c", "-m", "server-1"};
    // The newest record of a message text as the listing shows it, from its message line to its end.
    auto record = [&](const std::string &text) {
        const std::string out = run({"chassislog", "view", "-n", "20"}).out;
        const size_t at = out.find("Message         = " + text + "\n");
        return at == std::string::npos ? std::string() : out.substr(at, out.find("----", at) - at);
    };
    for (const auto &c : cases) {
        open(c.family);
        vtest::enableUpdates();
        if (std::string(c.family) != "blade") vtest::serversOff();
        sim::setFact("tftp", "192.168.0.10|junk.zhc", "content", "no version line");
        const size_t starts = recordTimes("SUP0516").size(), ends = recordTimes(c.endId.c_str()).size();
        const int seeded = shown(c.endText); // the seeded log's own records of the message (a job's text has none)
        const int64_t start = sim::clockMs(), startTime = sim::controllerTime();
        for (const Words &w : c.start) ASSERT_EQ(run(w).status, VELMAR_OK) << w[0] << " " << c.endText;
        const std::string job = sim::jobList().empty() ? "" : sim::jobList().back().id;
        auto withJob = [&](std::string text) {
            if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, job);
            return text;
        };
        const std::string endText = withJob(c.endText), what = endText + (c.stop.empty() ? "" : " (stopped)");
        int64_t lasts = 0;
        for (const char *step = c.timeline; *step; ++step) {
            static constexpr const char *kFields[] = {"transferMs", "verifyMs", "flashMs", "resetMs"};
            const char *steps = "tvfr";
            lasts += *step == 'j' ? sim::factInt("raidjob", "chassis", "durationMs", 9000)
                                  : sim::factInt("fwupdate", "timing", kFields[std::strchr(steps, *step) - steps], 0);
        }
        // The start at once, stamped now (the listings below move the clock on as they wait).
        EXPECT_EQ(recordTimes("SUP0516").size(), starts + (c.startText.empty() ? 0 : 1)) << what;
        if (!c.startText.empty()) {
            EXPECT_EQ(shown(c.startText), 1) << what;
            EXPECT_EQ(recordTimes("SUP0516").back(), startTime) << what;
        }
        if (!c.stop.empty()) {
            sim::advanceClock(start + 10000 - sim::clockMs());
            Words stop = c.stop;
            for (std::string &w : stop) w = withJob(w);
            ASSERT_EQ(run(stop).status, VELMAR_OK) << what;
            // Long past any time the end could have had (the job was to run in 2099).
            sim::advanceClock(int64_t{75} * 365 * 24 * 3600 * 1000);
            EXPECT_EQ(shown(endText), seeded) << what;
            EXPECT_EQ(writtenTimes(c.endId.c_str()).size(), ends) << what;
            continue;
        }
        if (lasts > 0) {
            sim::advanceClock(start + lasts - 1 - sim::clockMs());
            EXPECT_EQ(writtenTimes(c.endId.c_str()).size(), ends) << what;
        }
        sim::advanceClock(3600 * 1000);
        EXPECT_EQ(shown(endText), seeded + 1) << what;
        EXPECT_EQ(shown(endText), seeded + 1) << what;
        ASSERT_EQ(recordTimes(c.endId.c_str()).size(), ends + 1) << what;
        EXPECT_EQ(recordTimes(c.endId.c_str()).back(), sim::controllerTimeAt(start + lasts)) << what;
        if (!c.fqdd.empty()) {
            EXPECT_NE(record(endText).find("FQDD            = " + c.fqdd + "\n"), std::string::npos) << what;
            if (!c.startText.empty()) {
                EXPECT_NE(record(c.startText).find("FQDD            = " + c.fqdd + "\n"), std::string::npos) << what;
            }
        }
    }
}

// The main board's update with the servers forced off takes every server down at once, without a graceful
// shutdown: each that is on is off once its hard power-off has passed, with its record stamped then; one on its way
// up stays off and never records coming up; a storage sled holds no server and stays on. They are still off after
// the update.
TEST_F(SimulatedTime, AnUpdateWithTheServersForcedOffTakesThemDown) {
    const struct { const char *family, *comingUp, *storageSled; } cases[] = {{"storage", "2", ""}, {"sled", "2a", "4"}};
    for (const auto &[family, comingUp, storageSled] : cases) {
        open(family);
        vtest::enableUpdates();
        sim::setFact("power", comingUp, "state", "off");
        // Server 1 is going down (for ten seconds), another is on its way up.
        ASSERT_EQ(run({"serveraction", "-m", "server-1", "powerdown"}).status, VELMAR_OK) << family;
        ASSERT_EQ(run({"serveraction", "-m", std::string("server-") + comingUp, "powerup"}).status, VELMAR_OK)
            << family;
        std::vector<std::string> on;
        for (const std::string &id : sim::factIds("server"))
            if (id != "1" && id != comingUp && id != storageSled && sim::serverPowerCode(id) == BLADE_POWER_CODE_ON)
                on.push_back(id);
        ASSERT_FALSE(on.empty()) << family;
        const size_t offs = writtenTimes("SRV0102").size(), ups = writtenTimes("SRV0101").size();
        const int64_t start = sim::clockMs(), hardOff = sim::factInt("powertiming", "chassis", "serverHardOffMs", 0);
        const auto r = run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "pkg.hxp", "-o", "-m", "main-board"});
        ASSERT_EQ(r.status, VELMAR_OK) << family << r.out;
        ASSERT_GT(hardOff, 0);
        EXPECT_EQ(sim::serverPowerCode(comingUp), BLADE_POWER_CODE_OFF) << family;
        sim::advanceClock(start + hardOff - 1 - sim::clockMs());
        for (const std::string &id : on) EXPECT_NE(sim::serverPowerCode(id), BLADE_POWER_CODE_OFF) << family << id;
        EXPECT_EQ(writtenTimes("SRV0102").size(), offs) << family;
        sim::advanceClock(1);
        for (const std::string &id : on) EXPECT_EQ(sim::serverPowerCode(id), BLADE_POWER_CODE_OFF) << family << id;
        // Each that was on is recorded once, server 1 too (its own power-down would have ended later).
        const std::vector<int64_t> times = writtenTimes("SRV0102");
        ASSERT_EQ(times.size(), offs + on.size() + 1) << family;
        for (size_t i = offs; i < times.size(); ++i)
            EXPECT_EQ(times[i], sim::controllerTimeAt(start + hardOff)) << family;
        sim::advanceClock(3600 * 1000);
        EXPECT_EQ(run({"fwupdate", "-s", "-m", "main-board"}).out, "Firmware update completed.\n") << family;
        for (const std::string &id : on) EXPECT_EQ(sim::serverPowerCode(id), BLADE_POWER_CODE_OFF) << family << id;
        EXPECT_EQ(sim::serverPowerCode("1"), BLADE_POWER_CODE_OFF) << family;
        EXPECT_EQ(sim::serverPowerCode(comingUp), BLADE_POWER_CODE_OFF) << family;
        EXPECT_EQ(writtenTimes("SRV0101").size(), ups) << family;
        EXPECT_EQ(writtenTimes("SRV0102").size(), offs + on.size() + 1) << family;
        // A storage sled is no server.
        if (*storageSled != '\0') {
            EXPECT_EQ(sim::serverPowerCode(storageSled), BLADE_POWER_CODE_ON) << family;
        }
    }
}
