// setzultime: option rules, the date fields, the time with its offset from GMT, the programs run (argument
// vectors), the clock offset the simulation keeps, the zone listings and changes, and the privilege gate.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cmd_runner.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;

namespace {

// These are compared with the complete output, which shows that nothing is printed before or after
// the message.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";

} // namespace

// The tests judge the command by its traces in the simulation: the programs it ran, the notices it
// sent and the clock it left. The helpers read the journal afresh at each call.
class Setzultime : public Chassis {
protected:
    void SetUp() override {
        // The zone is fixed before the base class sets up the chassis, so the expected times do
        // not depend on the machine running the tests. tzset makes the C library take the new
        // value.
        setenv("TZ", "UTC", 1);
        tzset();
        Chassis::SetUp();
    }
    // The argument vectors of the programs the command ran.
    static std::vector<std::string> programs() {
        // Each detail is the argument vector written as a JSON array. The tests read front() as
        // the first program run and back() as the latest.
        std::vector<std::string> out;
        for (const auto &e : sim::journalEntries("runner")) out.push_back(e.detail);
        return out;
    }
    static int notices() {
        int n = 0;
        for (const auto &e : sim::journalEntries("event"))
            if (e.text == "cfg notify" && e.detail == "ZHC_TIME_timezone_string") ++n;
        return n;
    }
    // The controller's wall clock, to the minute.
    static std::string controllerTime() {
        // The time is taken from the simulation, not from the host, so the test machine's own
        // clock is not changed.
        const std::time_t now = static_cast<std::time_t>(sim::controllerTime());
        std::tm t{};
        gmtime_r(&now, &t);
        char buf[16];
        // Twelve characters and the terminator fit the 16 bytes. Seconds are left out because the
        // clock runs on: set to 15:02:30, it has almost 30 seconds before the minute changes.
        std::strftime(buf, sizeof buf, "%Y%m%d%H%M", &t);
        return buf;
    }
};

// A malformed line must be refused before any program runs, so the journal is checked once after
// all the cases.
TEST_F(Setzultime, SyntaxErrorsRunNothing) {
    // -l takes exactly 14 digits, so 13, 15 and a trailing letter are refused. The offset of -d
    // needs three digits, which rules out "-30". Two forms in one line are refused, and so is one
    // form given twice.
    const std::vector<std::vector<std::string>> lines = {
        {"setzultime"},
        {"setzultime", "-l"},
        {"setzultime", "-l", "2007102415023"},
        {"setzultime", "-l", "2007102415023x"},
        {"setzultime", "-l", "200710241502301"},
        {"setzultime", "-d", "20071024150230.000000-30"},
        {"setzultime", "-d", "20071024150230.00000a-300"},
        {"setzultime", "-d", "20071024150230.000000-300", "-l", "20071024150230"},
        {"setzultime", "-d", "20071024150230.000000-300", "-z", "GMT"},
        {"setzultime", "-z", "GMT", "-l", "20071024150230"},
        {"setzultime", "-u", "20071024150230"},
        {"setzultime", "-o", "60"},
        {"setzultime", "-x", "1"},
        {"setzultime", "-l", "20071024150230", "-l", "20071024150230"},
    };
    for (const auto &words : lines) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, kSyntax) << words.back();
    }
    EXPECT_TRUE(programs().empty());
}

TEST_F(Setzultime, LocalTimeRunsTheDateAndClockProgramsAndNotifies) {
    auto r = run({"setzultime", "-l", "20071024150230"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The time was set successfully\n");
    // The date program wants month, day, hour, minute, year and then the seconds. 20071024150230
    // therefore becomes 10 24 15 02 2007 .30. The hardware clock follows second, once the system
    // time is right.
    EXPECT_EQ(programs(), (std::vector<std::string>{R"(["/bin/date","102415022007.30"])",
                                                    R"(["/etc/init.d/hwclock.sh","reload"])"}));
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(controllerTime(), "200710241502");
}

TEST_F(Setzultime, OffsetCountsInWholeQuarterHours) {
    struct Case {
        const char *value;
        const char *dateArg;
    };
    // The offset is subtracted to get GMT. -300 turns 15:02 into 20:02. +020 holds one whole
    // quarter, so 15 minutes give 14:47, and -007 holds none. The last case drops the fraction and
    // carries 23:30 plus an hour into the next day, month and year.
    const Case cases[] = {
        {"20071024150230.000000-300", "102420022007.30"}, {"20071024150230.000000+060", "102414022007.30"},
        {"20071024150230.000000+020", "102414472007.30"}, {"20071024150230.000000-007", "102415022007.30"},
        {"20071231233000.999999-060", "010100302008.00"},
    };
    for (const Case &c : cases) {
        // The journal is emptied so that front() below is the program of this case and not of an
        // earlier one.
        ASSERT_TRUE(sim::exec("DELETE FROM journal"));
        auto r = run({"setzultime", "-d", c.value});
        EXPECT_EQ(r.status, VELMAR_OK) << c.value;
        // front() on an empty vector is undefined, so the test has to stop here when no program
        // ran.
        ASSERT_FALSE(programs().empty()) << c.value;
        EXPECT_EQ(programs().front(), std::string(R"(["/bin/date",")") + c.dateArg + "\"]") << c.value;
    }
}

// The checks do not stop at the first bad field. The user sees all of them in one answer, followed
// by a single general failure.
TEST_F(Setzultime, FieldChecksReportEveryBadField) {
    auto r = run({"setzultime", "-l", "20071324150230"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: The month is invalid. The valid value is between 1 and 12.\n" + kFailed);
    // The digits read as year 1900, month 13, day 99, hour 99, minute 99 and second 99. 1900
    // itself is refused, since the year must be greater.
    r = run({"setzultime", "-l", "19001399999999"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: The year is invalid. The valid value is greater than 1900.\n"
                     "ERROR: The month is invalid. The valid value is between 1 and 12.\n"
                     "ERROR: The day of the month is invalid. The valid value is between 1 and 31.\n"
                     "ERROR: The hour is invalid. The valid value is between 0 and 23.\n"
                     "ERROR: The minutes value is invalid. The valid value is between 0 and 59.\n"
                     "ERROR: The seconds value is invalid. The valid value is between 0 and 59.\n" +
                         kFailed);
    EXPECT_TRUE(programs().empty());
    EXPECT_EQ(notices(), 0);
}

// A day up to 31 can still be missing from its month. 2007 is not a leap year, and neither is
// 2100, a century year that 400 does not divide.
TEST_F(Setzultime, ADayItsMonthDoesNotHaveIsRefused) {
    // The same text serves for a day above 31 and for one the month lacks, so it says 1 to 31 even
    // for February.
    const std::string kDay = "ERROR: The day of the month is invalid. The valid value is between 1 and 31.\n";
    for (const char *value : {"20070231150230", "20070229150230", "21000229000000", "20070431120000"}) {
        auto r = run({"setzultime", "-l", value});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << value;
        EXPECT_EQ(r.out, kDay + kFailed) << value;
    }
    // The -d form goes through the same check. The zero offset keeps the conversion to GMT out of
    // the result.
    auto offset = run({"setzultime", "-d", "20070631150230.000000+000"});
    EXPECT_EQ(offset.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(offset.out, kDay + kFailed);
    EXPECT_TRUE(programs().empty());
    // The last days of the months, leap years included, are taken.
    for (const char *value : {"20080229150230", "20000229000000", "20070430120000", "20071231235959"}) {
        ASSERT_TRUE(sim::exec("DELETE FROM journal"));
        // 2000 divides by 400 and so has a 29 February, which a rule that refuses every century
        // year would get wrong.
        auto r = run({"setzultime", "-l", value});
        EXPECT_EQ(r.status, VELMAR_OK) << value << r.out;
    }
}

// Listings and refusals come first because they must run no program. The changes follow and read
// their result from the clock facts.
TEST_F(Setzultime, ZoneListingsAndChanges) {
    auto r = run({"setzultime", "-z", "US*"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The number in front of a name can be given to -z in its place, as the change by index below
    // does with 591.
    EXPECT_NE(r.out.find("590 US/Pacific\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Europe/"), std::string::npos);
    r = run({"setzultime", "-z", "?"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // "?" lists groups that can be typed back as prefixes, while "*" lists the zones themselves
    // with an index counted from 0.
    EXPECT_NE(r.out.find("America/*\n"), std::string::npos);
    EXPECT_NE(run({"setzultime", "-z", "*"}).out.find("  0 Africa/Abidjan\n"), std::string::npos);
    struct Refused {
        const char *z;
        const char *what;
    };
    // 591 is accepted below, so 592 is the first index past the end. The long row of digits is
    // still read as a number, 1000, and not as a name. Names are matched by case, so us/pacific is
    // unknown although US/Pacific is accepted.
    for (const Refused &c : {Refused{"592", "index"}, Refused{"0000000000000000001000", "index"},
                             Refused{"Nowhere*", "name"}, Refused{"us/pacific", "name"}, Refused{"Mars", "name"}}) {
        r = run({"setzultime", "-z", c.z});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.z;
        EXPECT_EQ(r.out, std::string("ERROR: unrecognized timezone ") + c.what + "\n\n") << c.z;
    }
    EXPECT_TRUE(programs().empty());

    r = run({"setzultime", "-z", "US/Pacific"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The time zone was set successfully\n");
    EXPECT_EQ(sim::factOr("clock", "zhc", "timezone", ""), "US/Pacific");
    r = run({"setzultime", "-z", "591"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(sim::factOr("clock", "zhc", "timezone", ""), "US/Samoa");
    // The index is turned into its name first: both the program and the stored setting get
    // US/Samoa, not 591.
    EXPECT_EQ(programs().back(), R"(["/etc/init.d/localtime.sh","reload","US/Samoa"])");
    // A zone change sends no notice, unlike a change of the time, which sends one.
    EXPECT_EQ(notices(), 0);
}

// A failing program ends the command at that point, and neither the notice nor the stored zone may
// suggest that the change took place.
TEST_F(Setzultime, ProgramFailuresAreReported) {
    ASSERT_TRUE(sim::setFault("exec:/bin/date", 5, 1));
    auto r = run({"setzultime", "-l", "20071024150230"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
    EXPECT_EQ(programs().size(), 1u); // the hardware clock is not reloaded after a failed date
    EXPECT_EQ(notices(), 0);
    ASSERT_TRUE(sim::setFault("exec:/etc/init.d/localtime.sh", 5, 1));
    r = run({"setzultime", "-z", "GMT"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
    // "unset" is the fallback for a fact that does not exist, so this shows that the zone was not
    // written at all.
    EXPECT_EQ(sim::factOr("clock", "zhc", "timezone", "unset"), "unset");
}

// The rights are checked for the change and not for the command as a whole, so the two listings at
// the end still succeed.
TEST_F(Setzultime, OperatorMayListButNotChange) {
    loginAs("operator");
    for (const std::vector<std::string> &words : {std::vector<std::string>{"setzultime", "-l", "20071024150230"},
                                                  {"setzultime", "-d", "20071024150230.000000-300"},
                                                  {"setzultime", "-z", "US/Pacific"},
                                                  {"setzultime", "-z", "3"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words.back();
        EXPECT_EQ(r.out, kPrivilege) << words.back();
    }
    // Bad fields are reported, then only the privilege message follows.
    auto r = run({"setzultime", "-l", "20071324150230"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    // The fields are checked before the rights, so the month message comes first. The privilege
    // text then takes the place of the general failure and also decides the status.
    EXPECT_EQ(r.out, "ERROR: The month is invalid. The valid value is between 1 and 12.\n" + kPrivilege);
    EXPECT_TRUE(programs().empty());
    EXPECT_EQ(run({"setzultime", "-z", "US*"}).status, VELMAR_OK);
    EXPECT_EQ(run({"setzultime", "-z", "?"}).status, VELMAR_OK);
}

TEST_F(Setzultime, HelpShowsTheThreeFormsAndExamples) {
    auto r = run({"help", "setzultime"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string rule(79, '-');
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // text without fixing what follows.
    EXPECT_EQ(r.out.rfind("\nsetzultime -- set the time on the ZHC\n\nUsage:\n\n"
                          "velmar setzultime -d <YYYYMMDDhhmmss.mmmmmmsoff>\n"
                          "velmar setzultime -l <YYYYMMDDhhmmss>\n"
                          "velmar setzultime -z ?|<timezone>|<timezone_prefix>*\n\n" +
                              rule + "\n\nValid Options:\n\n",
                          0),
              0u);
    // These lines are searched for anywhere, so their order is not checked.
    for (const char *line :
         {"     <YYYYMMDDhhmmss> is exactly as per the -d option.\n", "  velmar setzultime -l 20071024150230\n\n",
          "  velmar setzultime -z US/Pacific\n\n", "  velmar setzultime -z US*\n\n", "NOTES :\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// The program is started here without the command, which shows that the runner does its own check
// and does not rely on setzultime having made one.
TEST_F(Setzultime, TheRunnerRefusesAClockChangeWithoutRights) {
    loginAs("operator");
    // The words are arrays because the argument vector takes non-const char pointers. The vector
    // must end with a null pointer.
    char date[] = "/bin/date", arg[] = "102415022007.30";
    char *argv[] = {date, arg, nullptr};
    // errno is cleared first so that the value read below must come from this call.
    errno = 0;
    EXPECT_EQ(popen_rpc(sid_, date, argv, "r"), nullptr);
    EXPECT_EQ(errno, 0x2018);
    // A refused program must leave no trace in the clock, so the offset fact does not exist.
    EXPECT_EQ(sim::factOr("clock", "zhc", "offsetSeconds", "unset"), "unset");
}

// The order matters: the clock is set first, so the entry written by the asset tag change carries
// the new time.
TEST_F(Setzultime, TheChassisLogFollowsTheNewClock) {
    ASSERT_EQ(run({"setzultime", "-l", "20071024150230"}).status, VELMAR_OK);
    ASSERT_EQ(run({"setassettag", "TAG-2007"}).status, VELMAR_OK); // a configuration change is logged
    const std::string newest = run({"chassislog", "view", "-n", "1"}).out;
    // The text stops after the first digit of the minutes, which leaves room from 15:02 up to
    // 15:09 for a slow run.
    EXPECT_NE(newest.find("Timestamp       = 2007-10-24 15:0"), std::string::npos) << newest;
}
