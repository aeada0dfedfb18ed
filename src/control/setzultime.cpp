// setzultime: sets the controller's clock from a time with its offset from GMT (-d) or from a local date and
// time (-l), and lists or sets its time zone (-z). The date program and the start-up scripts run through the
// command runner with argument vectors; no outside text reaches a shell line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cfg_mgr.h"
#include "cmd_runner.h"
#include "text_kit.h"
#include "timezone.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"

extern "C" {

// Changes the controller's clock or time zone by running system programs with separate argument
// words. The handler parses the options into the setzultime_* globals, accepts just one of -d, -l
// and -z, and passes the value on. Both clock forms meet in setClock, which checks the fields,
// applies an offset if there is one, and runs the date program. The zone form resolves an index or
// a name, or just prints a list. Privilege is tested just before a change is made, so listing
// zones needs no right.
void **VelmarSetzultimeInit(void);
void VelmarSetzultimeUninit(void **table);

} // extern "C"

#define SETZULTIME_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, setzultime_u, arg_str0("u", nullptr, "utctime", nullptr))                                             \
    OPT(arg_str, setzultime_d, arg_str0("d", nullptr, "time", nullptr))                                                \
    OPT(arg_str, setzultime_o, arg_str0("o", nullptr, "offset", nullptr))                                              \
    OPT(arg_str, setzultime_l, arg_str0("l", nullptr, "localtime", nullptr))                                           \
    OPT(arg_str, setzultime_z, arg_str0("z", nullptr, "timezone", nullptr))
VELMAR_OPTION_TABLE(setzultime, SETZULTIME_OPTIONS, 20)

// Runs one program of the controller through the command runner with the session's rights and keeps its
// output stream; 0 when a stream was opened, else the error number. The program's name and arguments are
// separate words, never a shell line.
int RunRemoteCommand(uint32_t sid, const std::vector<std::string> &argv, FILE **stream);

namespace {

constexpr const char *kSource = "setzultime";
// The 25 characters of -d are 14 digits of date and time, a point, 6 digits of microseconds, a
// sign and 3 digits of offset; -l has just the first 14.
constexpr size_t kTimeWithOffset = 25, kLocalTime = 14;
constexpr int kLastZone = TZ_ZONE_COUNT - 1;

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Returns the status it was given, so a caller can trace, log, tell the user and leave in a single
// return statement.
VelmarStatus failure(const char *subcommand, VelmarStatus rc) {
    velmar::traceError(kSource, __LINE__,
                       " SetZulTime operation, status = " + std::to_string(static_cast<int>(rc)) + "\n");
    velmar::logFailed(subcommand, rc);
    VelmarError(VELMAR_MSG_FAILED);
    return rc;
}

// Prints the privilege message itself when the right is missing; callers only have to return the
// privilege status.
bool mayChangeClock() {
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) != 0) return true;
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return false;
}

// strspn gives the length of the leading run made of characters in the set, so equality with the
// size means that no other character occurs.
bool allOf(const std::string &text, const char *set) { return std::strspn(text.c_str(), set) == text.size(); }

// Runs one program; success means its stream opened and closed cleanly.
bool runLine(const std::vector<std::string> &argv) {
    FILE *stream = nullptr;
    if (RunRemoteCommand(VelmarGetSidValue(), argv, &stream) != 0 || stream == nullptr) return false;
    return std::fclose(stream) == 0;
}

// The days of a month (0 to 11) of a Gregorian year; 31 for a month out of range, whose own message is shown.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11) return 31;
    // Century years are leap only when divisible by 400: February has 29 days in 2000 but 28 in
    // 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : kDays[month];
}

// Checks the fields of the 14 digits (every failing field is reported) and fills the broken-down time.
VelmarStatus checkFields(const std::string &digits, std::tm &t) {
    auto field = [&](size_t at, size_t n) { return std::atoi(digits.substr(at, n).c_str()); };
    t = std::tm{};
    // struct tm counts years from 1900 and months from 0, so 20071024150230 gives tm_year 107 and
    // tm_mon 9.
    t.tm_year = field(0, 4) - 1900;
    t.tm_mon = field(4, 2) - 1;
    t.tm_mday = field(6, 2);
    t.tm_hour = field(8, 2);
    t.tm_min = field(10, 2);
    t.tm_sec = field(12, 2);
    // A negative value lets mktime work out for itself whether daylight saving time applies on
    // that date.
    t.tm_isdst = -1;
    VelmarStatus rc = VELMAR_OK;
    // Records a failure without stopping, so one call can print several messages; a later field
    // that passes does not reset rc.
    auto check = [&](bool ok, const char *message) {
        if (ok) return;
        VelmarError("%s", message);
        rc = VELMAR_ERR_SYNTAX;
    };
    // The first accepted year is 1901, since 1900 gives tm_year 0.
    check(t.tm_year > 0, "The year is invalid. The valid value is greater than 1900.");
    check(t.tm_mon >= 0 && t.tm_mon <= 11, "The month is invalid. The valid value is between 1 and 12.");
    // A day that its month does not have (31 February) is refused too, rather than carried into the next month.
    check(t.tm_mday >= 1 && t.tm_mday <= daysInMonth(t.tm_year + 1900, t.tm_mon),
          "The day of the month is invalid. The valid value is between 1 and 31.");
    check(t.tm_hour >= 0 && t.tm_hour <= 23, "The hour is invalid. The valid value is between 0 and 23.");
    check(t.tm_min >= 0 && t.tm_min <= 59, "The minutes value is invalid. The valid value is between 0 and 59.");
    check(t.tm_sec >= 0 && t.tm_sec <= 59, "The seconds value is invalid. The valid value is between 0 and 59.");
    return rc;
}

// The local time of a time given with its offset from GMT: whole quarter-hours of the offset count.
VelmarStatus convertFromOffset(std::tm &t, int offsetMinutes, std::string &digits) {
    // mktime and localtime_r below use the same zone, so the zone itself cancels out and, unless a
    // daylight saving change lies in between, just the offset moves the digits.
    const std::time_t local = std::mktime(&t);
    if (local == static_cast<std::time_t>(-1)) return VELMAR_ERR_FAILED;
    // Integer division drops a part below a quarter-hour: -300 gives -20 quarters, or -18000
    // seconds, and subtracting that turns 15:02:30 into 20:02:30. An offset of -310 gives the same
    // result.
    const std::time_t shifted = local - static_cast<std::time_t>(offsetMinutes / 15) * 900;
    std::tm out{};
    if (localtime_r(&shifted, &out) == nullptr) return VELMAR_ERR_FAILED;
    // Fourteen digits and the terminating null fill the buffer exactly; a year of more than four
    // digits would not fit, strftime would return 0 and the conversion would fail.
    char buf[15];
    if (std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &out) != kLocalTime) return VELMAR_ERR_FAILED;
    digits = buf;
    return VELMAR_OK;
}

// Shared by -d and -l. withOffset is the whole -d text, or null for -l, whose digits are used as
// they are.
VelmarStatus setClock(const char *subcommand, std::string digits, const char *withOffset) {
    std::tm t{};
    VelmarStatus rc = checkFields(digits, t);
    // Characters 21 to 24 hold the sign and the three offset digits: "20071024150230.000000-300"
    // yields "-300". The caller has made sure that the text has at least 25 characters.
    if (rc == VELMAR_OK && withOffset != nullptr)
        rc = convertFromOffset(t, std::atoi(std::string(withOffset + 21, 4).c_str()), digits);
    // Field messages have already been printed here, but a caller without the right gets the
    // privilege status whatever the value was. A bad value is traced and logged only for callers
    // who hold it.
    if (!mayChangeClock()) return VELMAR_ERR_PRIVILEGE;
    if (rc != VELMAR_OK) return failure(subcommand, rc);
    const std::string d = digits;
    // MMDDhhmmYYYY.ss
    const std::string dateArg =
        d.substr(4, 2) + d.substr(6, 2) + d.substr(8, 2) + d.substr(10, 2) + d.substr(0, 4) + "." + d.substr(12, 2);
    // The order matters: the second program runs only when the first succeeded, and the change is
    // announced below only after both. For 20071024150230 the date argument is 102415022007.30.
    if (!runLine({"/bin/date", dateArg}) || !runLine({"/etc/init.d/hwclock.sh", "reload"}))
        return failure(subcommand, VELMAR_ERR_FAILED);
    os_notify_cfgchg("ZHC_TIME_timezone_string");
    VelmarPrint("The time was set successfully");
    return VELMAR_OK;
}

// Takes a non-empty text, since z.back() is undefined on an empty string; the handler refuses that
// case. The forms are tried in order: an index, a prefix ending in '*', '?', and finally a full
// name.
VelmarStatus zone(const char *subcommand, const std::string &z) {
    int index = -1;
    if (textkit::allDigits(z)) {
        // leading zeros aside, more than three digits is beyond the table (and beyond what atoi can hold)
        const size_t first = std::min(z.find_first_not_of('0'), z.size());
        // Counting digits after the leading zeros keeps atoi in range: "007" has one left and
        // gives 7, "000" has none and gives 0, and "1000" has four and is refused without being
        // converted.
        index = z.size() - first > 3 ? kLastZone + 1 : std::atoi(z.c_str());
        if (index > kLastZone) {
            VelmarPrint("ERROR: unrecognized timezone %s\n", "index");
            return VELMAR_ERR_SYNTAX;
        }
    } else if (z.back() == '*') {
        int second = 0;
        // A lone '*' skips the range lookup. Otherwise the star is left out of the length passed
        // on, so "US*" is looked up with length 2, while printzones gets the text with its star.
        if (z == "*" || zonerange(z.c_str(), static_cast<int>(z.size() - 1), &second) > 0 || second > 0) {
            printzones(VelmarPrintNoNewline, 0, z.c_str());
            return VELMAR_OK;
        }
        VelmarPrint("ERROR: unrecognized timezone %s\n", "name");
        return VELMAR_ERR_SYNTAX;
    } else if (z == "?") {
        printmajorz(VelmarPrintNoNewline, 0);
        return VELMAR_OK;
    } else {
        index = findzone(z.c_str());
        if (index < 0) {
            VelmarPrint("ERROR: unrecognized timezone %s\n", "name");
            return VELMAR_ERR_SYNTAX;
        }
    }
    // The listing forms have returned by now, and so have unknown zones, so only a real change is
    // subject to the privilege test.
    if (!mayChangeClock()) return VELMAR_ERR_PRIVILEGE;
    const char *name = zonename(index);
    // The fixed part has 32 characters, so a zone name may have at most 31. The joined text is
    // only measured; the script gets its words separately.
    if (name == nullptr || std::strlen("/etc/init.d/localtime.sh reload ") + std::strlen(name) > 63 ||
        !runLine({"/etc/init.d/localtime.sh", "reload", name}))
        return failure(subcommand, VELMAR_ERR_FAILED);
    VelmarPrint("The time zone was set successfully");
    return VELMAR_OK;
}

} // namespace

int RunRemoteCommand(uint32_t sid, const std::vector<std::string> &argv, FILE **stream) {
    // The pointers refer to the strings of argv, which must stay alive and unchanged until
    // popen_rpc returns. The closing null ends the vector.
    std::vector<char *> words;
    for (const std::string &w : argv) words.push_back(const_cast<char *>(w.c_str()));
    words.push_back(nullptr);
    // Cleared first so that an old error number cannot be taken for the result of this call.
    errno = 0;
    *stream = popen_rpc(sid, words[0], words.data(), "r");
    if (*stream != nullptr) return 0;
    // A null stream must not come back as 0, which means success here, so EIO stands in when errno
    // was not set. After a 0 the caller has to close the stream.
    return errno != 0 ? errno : EIO;
}

extern "C" {

void **VelmarSetzultimeInit(void) { return setzultime_options.build(); }

void VelmarSetzultimeUninit(void **table) { setzultime_options.release(table); }

// The option table is a local object that outlives the calls below, so the option values they use
// remain valid while the clock or zone is being set.
VelmarStatus VelmarSetzultime(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetzultimeInit, VelmarSetzultimeUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (argc < 3) return syntax();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // Each sval[0] below is read only when its count is above zero.
    const bool d = setzultime_d->count > 0, l = setzultime_l->count > 0, z = setzultime_z->count > 0;
    if (d) {
        const std::string value = setzultime_d->sval[0];
        // Characters after the 25th pass this test if they are in the set, but are not used:
        // setClock reads the first 14 and the four from position 21.
        if (l || z || !allOf(value, "0123456789+-.") || value.size() < kTimeWithOffset) return syntax();
        return setClock(argv[0], value.substr(0, kLocalTime), setzultime_d->sval[0]);
    }
    if (z) {
        if (l) return syntax();
        const std::string value = setzultime_z->sval[0];
        if (value.empty()) return syntax();
        return zone(argv[0], value);
    }
    if (l) {
        const std::string value = setzultime_l->sval[0];
        // The length must match exactly here, because checkFields cuts the text at fixed
        // positions.
        if (value.size() != kLocalTime || !textkit::allDigits(value)) return syntax();
        return setClock(argv[0], value, nullptr);
    }
    return syntax();
}

VelmarStatus VelmarSetzultimeHelp(void) {
    velmar::printHelpHead("setzultime");
    VelmarPrint("velmar setzultime -d <YYYYMMDDhhmmss.mmmmmmsoff>");
    VelmarPrint("velmar setzultime -l <YYYYMMDDhhmmss>");
    VelmarPrint("velmar setzultime -z ?|<timezone>|<timezone_prefix>*");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-d : uses the following options:");
    VelmarPrint("     YYYY is the four-digit year");
    VelmarPrint("     MM is the month");
    VelmarPrint("     DD is the day of the month");
    VelmarPrint("     hh is the hour");
    VelmarPrint("     mm is the minutes");
    VelmarPrint("     ss is the seconds");
    VelmarPrint("     mmmmmm is the number of microseconds");
    VelmarPrint("     s is the sign of the offset, + or -");
    // Keep in step with convertFromOffset, which counts in steps of 15 minutes.
    VelmarPrint("     off is the offset in minutes relative to GMT in 15-minute increments");
    VelmarPrint("-l : uses the following options:");
    VelmarPrint("     <YYYYMMDDhhmmss> is exactly as per the -d option.");
    VelmarPrint("     specify local date and time.");
    VelmarPrint("-z : uses the following options:");
    VelmarPrint("     ? lists the major time zone names and prefixes");
    VelmarPrint("     <timezone> is the case-sensitive time zone name, or the index listed by "
                "'-z <timezone_prefix>*'");
    VelmarPrint("     <timezone_prefix>* is a prefix of one or more time zones followed by '*'");
    VelmarPrint("%s", "");
    VelmarPrint("NOTES :");
    VelmarPrint("     With -d the time zone is an offset from GMT, and the clock does not follow daylight "
                "saving time.");
    VelmarPrint("     With -l and -z time zones and daylight saving time are fully supported: -l updates the "
                "local time, -z the time zone (for example '-z US/Central').");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Set the local time to Oct 24 2007, 3:02:30 PM");
    VelmarPrint("  velmar setzultime -l 20071024150230\n");
    VelmarPrint("- Set the time zone to 'US/Pacific'");
    VelmarPrint("  velmar setzultime -z US/Pacific\n");
    VelmarPrint("- List all 'US' time zones");
    VelmarPrint("  velmar setzultime -z US*\n");
    return VELMAR_OK;
}

} // extern "C"
