// velmar-sim: creates a simulated chassis store and shows or changes any fact of it.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fault_points.h"
#include "session_mgr.h"
#include "session_rights.h"
#include "sim.h"
#include "access_code.h"
#include "store.h"

namespace {

// Runs one command per process. main takes off the store option, answers create, prepare and the
// plain operations listing before the store is opened, then opens it and hands the words to a
// dispatcher that matches them by name and count. Handlers return the exit status: 0 for done, 1
// for a refusal or failure explained on stderr, 2 for a command line that fits no form, after this
// text is printed. Number words are checked against named ranges before the write they belong to,
// so a bad one changes nothing.
const char kUsage[] =
    "usage: velmar-sim [--store PATH] COMMAND ...\n"
    "  create [--family blade|storage|sled] [--force]   create (and seed) the store\n"
    "  path                                            show the store and the controller root\n"
    "  get cfg KEY [INDEX]        | set cfg KEY VALUE [INDEX]\n"
    "                             INDEX: 0 to 4095 (0, the default: a key without instances)\n"
    "  get fact KIND ID FIELD     | set fact KIND ID FIELD VALUE | facts KIND [ID]\n"
    "  get prop CLASS SET [LOC]   | set prop CLASS SET KEY VALUE [LOC]\n"
    "  unset cfg KEY [INDEX] | unset fact KIND ID FIELD | unset prop CLASS SET KEY [LOC]\n"
    "                             remove it (an empty value stays a value)\n"
    "  session add USER TYPE [ADDR]   TYPE local, remote, gui, kvm, wsman or a code of 1 to 255\n"
    "  session close SID | sessions   sessions: id, displayed id, type, user, address\n"
    "  forced-password on|off     the forced change of the default password\n"
    "  family CODE                the family code of the platform record (any of 0 to 0xFFFFFFFF)\n"
    "  kinds                      the kinds of facts and the ids of each\n"
    "  fail OP STATUS [COUNT]     OP answers STATUS for its next COUNT calls (-1 always, 0 clears)\n"
    "  operations                 the operations that fail can make fail, with the service that asks\n"
    "                             (a <word> in a name stands for any text: exec:<path>)\n"
    "  faults                     the failures in force: operation, status, calls left (-1 always)\n"
    "  health MODULE ok|warning|critical   the health of a module of the chassis (server-<loc>,\n"
    "                             storage-<n>, switch-<n>, zhc-<n>, ps-<n>, fan-<n>, blower-<n>,\n"
    "                             chassis, kvm)\n"
    "  journal [KIND]             what the runner, the event recorder and the logs saw\n"
    "                             (kinds: runner, event, cfgchange, propchange, trace, syslog,\n"
    "                             sent: every list and action sent to the platform)\n"
    "  clock [ADVANCE_MS]         show the simulated clock (milliseconds), first moved on by ADVANCE_MS\n"
    "                             (0 to 3153600000000) when given. One clock for every process of the\n"
    "                             store: it also moves by the commands' own waits and, with\n"
    "                             VELMAR_SIM_TIMESCALE=S above 0 (default 1), follows this machine's\n"
    "                             clock times S between commands; with 0 it moves only by those waits\n"
    "                             and this command\n"
    "  log add [--agent A] [--category C] [--severity S] [--time T] [--fqdd F] [--raw HEX]\n"
    "          [--tlv TAG=TEXT]... MSGID [ARG...]\n"
    "                             add a chassis-log record of a registry message: its text, category\n"
    "                             and severity unless given, now and by the ZHC unless given (T:\n"
    "                             seconds or yyyy-mm-ddTHH:MM:SSZ; A: an agent's name or code; the\n"
    "                             codes C, S, A and TAG: 0 to 255; HEX: pairs of hexadecimal digits)\n"
    "  log bulk FILE|-            add the records of a file (or standard input) in one transaction,\n"
    "                             one JSON object a line: {\"msgId\", \"args\": [...], \"fqdd\", \"time\",\n"
    "                             \"agent\", \"category\", \"severity\", \"raw\", \"tlvs\": [[TAG, TEXT]]}\n"
    "  log bulk --count N [--start T] [--step SECONDS]\n"
    "                             add N records (0 to 100000000) of the registry's messages in turn,\n"
    "                             SECONDS apart (0 to 31536000, default 1) from T (default N * SECONDS\n"
    "                             before now)\n"
    "  log clear                  empty the chassis log\n"
    "  prepare DIR                write the schema and the merged profiles that new stores are made\n"
    "                             of into DIR (the build does it)\n"
    "  hash-password              read a password from standard input and print the salted hash a\n"
    "                             profile user takes (\"passwordSalt\", \"passwordHash\")\n"
    "A number is decimal or 0x hexadecimal; a word that is no number of its range is refused, named.\n";

// Returns the exit status, so a handler can explain itself and leave in one statement. The text is
// passed through %s, so a percent sign in a user's word prints as it is. Callers often pass
// c_str() of a temporary string, which lives until the full expression ends and so outlasts this
// call.
int fail(const char *what) {
    std::fprintf(stderr, "velmar-sim: %s\n", what);
    return 1;
}

// A write the store refused, with what is wrong with the store when something is.
int writeFailed() {
    std::string cause;
    // The condition is evaluated before either message is chosen, so cause is already filled when
    // the longer one is built from it.
    return fail(sim::storeState(cause) != 0 ? ("write failed: " + cause).c_str() : "write failed");
}

// A whole number as strtoll reads one (decimal, 0x hexadecimal) within [lo, hi]; false for any other word.
bool number(const std::string &word, int64_t lo, int64_t hi, int64_t &out) {
    // strtoll skips leading white space and turns an empty word into 0, so both are refused here
    // first. The cast keeps isspace defined for bytes above 127.
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0]))) return false;
    // strtoll sets errno on overflow but does not clear it on success; a value left by an earlier
    // call would refuse a good word.
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    // The test of end refuses trailing text such as "12x". out is written only after every test
    // has passed, so a default placed there by the caller survives a refusal.
    if (errno != 0 || *end != '\0' || value < lo || value > hi) return false;
    out = value;
    return true;
}

// What a number argument of a command is and the range it takes.
struct NumberKind {
    // Completes "is not ..." in the refusal, so it carries its own article.
    const char *what;
    int64_t lo, hi;
    // The bounds as the user sees them. The text is not derived from lo and hi, so a changed bound
    // must be changed here too.
    const char *range;
};
// Both bounds of a kind are inclusive. Kinds that end in a uint32_t stop at UINT32_MAX, so the
// later casts lose nothing.
constexpr NumberKind kIndex{"an index", 0, 4095, "0 to 4095"};
constexpr NumberKind kFamilyCode{"a family code", 0, UINT32_MAX, "0 to 0xFFFFFFFF"};
constexpr NumberKind kSessionId{"a session id", 1, UINT32_MAX, "1 to 0xFFFFFFFF"};
constexpr NumberKind kAdvance{"a number of milliseconds", 0, 3153600000000, "0 to 3153600000000"};
constexpr NumberKind kByteCode{"a code", 0, 255, "0 to 255"};
constexpr NumberKind kCount{"a number of records", 0, 100000000, "0 to 100000000"};
constexpr NumberKind kStep{"a number of seconds", 0, 31536000, "0 to 31536000"};
// Bounds times written as a date as well: timeArg turns those into seconds before it compares
// them, hence the two forms in the text.
constexpr NumberKind kSeconds{"a time", 0, UINT32_MAX, "seconds 0 to 4294967295 or yyyy-mm-ddTHH:MM:SSZ"};
// Zero is left out because a service returns an injected status only when it is non-zero; 0 would
// make nothing fail.
constexpr NumberKind kFailStatus{"a failure status", 1, UINT32_MAX, "1 to 0xFFFFFFFF"};
constexpr NumberKind kFailCount{"a count", -1, INT64_MAX, "-1 always, 0 clears, or a number of calls"};

// The refusal of a word that is not what the command takes, naming it (false: the caller exits 1).
bool refuse(const std::string &cmd, const NumberKind &kind, const std::string &word) {
    // An index of 5000 for get cfg prints: get cfg: '5000' is not an index (0 to 4095).
    fail((cmd + ": '" + word + "' is not " + kind.what + " (" + kind.range + ")").c_str());
    return false;
}

// Reads an optional number argument (absent: def); a word that is no number of the kind's range is refused.
bool numberArg(const std::string &cmd, const NumberKind &kind, const std::string *word, int64_t &out, int64_t def = 0) {
    out = def;
    // The terms run in order and stop at the first true one: an absent word keeps def, a good word
    // replaces it, and only a bad one reaches refuse, which prints and makes the result false. def
    // itself is not checked against the range.
    return word == nullptr || number(*word, kind.lo, kind.hi, out) || refuse(cmd, kind, *word);
}

// The argument at position i, or nullptr when the command line is shorter.
const std::string *argAt(const std::vector<std::string> &a, size_t i) { return i < a.size() ? &a[i] : nullptr; }

// fail OP STATUS [COUNT]: the operation must be one that asks for injected failures, the status one that fails.
int injectFailure(const std::vector<std::string> &a) {
    // The name is checked before anything is stored, since a failure recorded under a name that no
    // operation asks for would have no effect.
    if (!sim::isFaultPoint(a[1]))
        return fail(("fail: no operation '" + a[1] + "' can fail (velmar-sim operations lists them)").c_str());
    int64_t status = 0, count = 1;
    // Without COUNT, argAt gives nullptr and count takes the default 1, so the failure holds for a
    // single call. The message has already been printed when either check is false.
    if (!numberArg("fail", kFailStatus, &a[2], status) || !numberArg("fail", kFailCount, argAt(a, 3), count, 1))
        return 1;
    return sim::setFault(a[1], static_cast<uint32_t>(status), count) ? 0 : writeFailed();
}

// operations, faults, kinds: what a rehearsal can make fail, what is in force, and what facts the chassis has.
int listing(const std::string &what) {
    // main runs this branch before it opens the store, so it must not query it.
    if (what == "operations") {
        for (const sim::FaultPoint &p : sim::faultPoints()) {
            // A copy of the view: cutting the suffix below shortens this copy and leaves the table
            // entry alone. A source of thermal_svc.cpp is shown as thermal_svc.
            std::string_view service = p.source;
            if (service.ends_with(".cpp")) service.remove_suffix(4);
            // A view need not end in a zero byte, so each is printed with its length as the
            // precision, which printf takes as an int.
            std::printf("%.*s\t%.*s\n", static_cast<int>(p.name.size()), p.name.data(),
                        static_cast<int>(service.size()), service.data());
        }
    } else if (what == "faults") {
        sim::Stmt s("SELECT op, status, remaining FROM faults ORDER BY op");
        while (s.step())
            std::printf("%s\t0x%08llX\t%lld\n", s.text(0).c_str(), static_cast<unsigned long long>(s.integer(1)),
                        static_cast<long long>(s.integer(2)));
        // step() ends the loop at the last row and also on an error; ok() tells the two apart, so
        // a read that breaks off does not pass for a complete list.
        if (!s.ok()) return fail("faults: the store cannot be read");
    } else {
        // Any other word lands here; the callers pass only operations, faults and kinds.
        sim::Stmt s("SELECT DISTINCT kind FROM facts ORDER BY kind");
        while (s.step()) {
            std::string ids;
            for (const std::string &id : sim::factIds(s.text(0))) ids += (ids.empty() ? "" : " ") + id;
            std::printf("%s\t%s\n", s.text(0).c_str(), ids.c_str());
        }
        if (!s.ok()) return fail("kinds: the store cannot be read");
    }
    return 0;
}

// A session type by name or code (SSN_TYPE_*, 1 to 255); 0 for none.
uint32_t sessionType(const std::string &word) {
    static constexpr std::pair<const char *, uint32_t> kTypes[] = {{"local", SSN_TYPE_LOCAL_SHELL},
                                                                   {"remote", SSN_TYPE_REMOTE},
                                                                   {"gui", SSN_TYPE_GUI},
                                                                   {"kvm", SSN_TYPE_KVM},
                                                                   {"wsman", SSN_TYPE_WSMAN}};
    for (const auto &[name, code] : kTypes)
        if (word == name) return code;
    int64_t code = 0;
    // The names were tried first, so this word must be a code. 300 is outside 1 to 255 and gives
    // 0, which can mean "no type" because no valid code is 0.
    return number(word, 1, 0xFF, code) ? static_cast<uint32_t>(code) : 0;
}

// unset cfg|fact|prop ...: removes what the matching set wrote.
int unset(const std::vector<std::string> &a) {
    bool gone = false;
    int64_t index = 0;
    // The index is checked apart from the removal, so a bad one exits 1 with its own message and
    // ends neither in "nothing to remove" nor in the usage text.
    if (a.size() >= 3 && a[1] == "cfg" && !numberArg("unset cfg", kIndex, argAt(a, 3), index)) return 1;
    // propUnset takes the location before the key, while the command line has the optional
    // location last; hence a[5] ahead of a[4]. A form that fits none of the branches gives -1,
    // which command answers with the usage text.
    if (a.size() >= 3 && a[1] == "cfg") gone = sim::cfgUnset(a[2], index);
    else if (a.size() >= 5 && a[1] == "fact") gone = sim::unsetFact(a[2], a[3], a[4]);
    else if (a.size() >= 5 && a[1] == "prop") gone = sim::propUnset(a[2], a[3], a.size() > 5 ? a[5] : "", a[4]);
    else return -1;
    return gone ? 0 : fail("nothing to remove");
}

// session add USER TYPE [ADDR] | session close SID | sessions.
int sessions(const std::vector<std::string> &a) {
    if (a[0] == "sessions") {
        for (const sim::SessionRow &r : sim::sessionRows())
            std::printf("%u\t%s\t%u\t%s\t%s\n", r.sid, r.shownId.c_str(), r.type, r.user.c_str(), r.addr.c_str());
        return 0;
    }
    if (a.size() >= 4 && a[1] == "add") {
        const uint32_t type = sessionType(a[3]);
        if (type == 0)
            return fail(("session add: '" + a[3] + "' is not a session type (local, remote, gui, kvm, wsman or a " +
                         "code of 1 to 255)")
                            .c_str());
        uint32_t sid = 0;
        if (sim::addSession(a[2], type, a.size() > 4 ? a[4] : "", sid) != 0) return fail("no such enabled user");
        // addSession hands back only the id, so the new session's row is looked up in the list to
        // get its displayed id.
        for (const sim::SessionRow &r : sim::sessionRows())
            if (r.sid == sid) std::printf("%u\t%s\n", r.sid, r.shownId.c_str());
        return 0;
    }
    if (a.size() >= 3 && a[1] == "close") {
        int64_t sid = 0;
        // The upper bound keeps the cast below from wrapping onto another session: 4294967297 is
        // refused here and not closed as session 1.
        if (!numberArg("session close", kSessionId, &a[2], sid)) return 1;
        return ssn_close(static_cast<uint32_t>(sid)) == 0 ? 0 : fail("no such session");
    }
    // Not an exit status: it tells command that the words fit no session form.
    return -1;
}

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// create [--family F] [--force]: a new store (the given one, else the environment's), seeded for the family. A store
// that is there stays as it was unless the new one was made whole.
int create(const std::string &store, const std::vector<std::string> &a) {
    std::string family = sim::defaultFamily();
    bool force = false;
    for (size_t i = 1; i < a.size(); ++i) {
        // The test of i + 1 keeps a final --family from reading past the end; it then falls
        // through to the unknown-option refusal. The increment consumes the value, and a repeated
        // option overrides the earlier one.
        if (a[i] == "--family" && i + 1 < a.size()) family = a[++i];
        else if (a[i] == "--force") force = true;
        else return fail(("create: unknown option '" + a[i] + "'").c_str());
    }
    // The family is checked before the store is selected, so a misspelt one changes nothing.
    if (!sim::isFamily(family)) return fail(("create: " + sim::unknownFamilyText(family)).c_str());
    // The path and the family are set together. Without --store the current path is passed back
    // in, so that the family can be set for it.
    sim::useStore(store.empty() ? sim::storePath() : store, family);
    const std::string path = sim::storePath();
    std::error_code ec;
    // The error_code form does not throw. A path that cannot be examined counts as absent here,
    // and createStore, which is given force as well, has the next word.
    if (std::filesystem::exists(path, ec) && !force) return fail("the store exists (use --force to replace it)");
    std::vector<std::string> left;
    if (std::string error; !sim::createStore(force, error, &left))
        return fail(("create: " + error + " (" + path + ")").c_str());
    // What was left in the root is a warning and not a failure. It goes to stderr, so stdout
    // carries only the path and can be read by a script.
    for (const std::string &kept : left)
        std::fprintf(stderr, "velmar-sim: create: left in the root: %s\n", kept.c_str());
    std::printf("%s\n", path.c_str());
    return 0;
}

// A time word: seconds since the epoch or yyyy-mm-ddTHH:MM:SSZ (as the profiles write times), within the seconds
// of kSeconds; any other word is refused, named (false).
bool timeArg(const std::string &cmd, const std::string &w, nlohmann::json &out) {
    int64_t seconds = 0;
    // An empty word passes this test too; numberArg then refuses it, because number takes no empty
    // word.
    if (w.find_first_not_of("0123456789") == std::string::npos) {
        if (!numberArg(cmd, kSeconds, &w, seconds)) return false;
        // The value keeps the form it was given in: a number here, the text below.
        // chassisLogTimeOf is used on both, as log bulk does with --start.
        out = seconds;
        return true;
    }
    struct tm tmv {};
    // strptime serves only to check the shape: it returns the place where it stopped, and what
    // remains must be nothing or a single Z. A trailing +01:00 is left over and refuses the word.
    // tmv is not read; the seconds come from chassisLogTimeOf.
    const char *rest = strptime(w.c_str(), "%Y-%m-%dT%H:%M:%S", &tmv);
    // -1 lies below the range, so a wrong shape and a time out of range end in the same refusal.
    seconds = rest != nullptr && (*rest == '\0' || std::strcmp(rest, "Z") == 0) ? sim::chassisLogTimeOf(w) : -1;
    if (seconds < kSeconds.lo || seconds > kSeconds.hi) return refuse(cmd, kSeconds, w);
    out = w;
    return true;
}

// Hexadecimal bytes (pairs of digits), as --raw takes them.
bool hexBytes(const std::string &w) {
    // "0aF1" passes; "0aF" has half a byte left over and does not.
    return !w.empty() && w.size() % 2 == 0 && w.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// log add [options] MSGID [ARG...]: one record, as an entry of the chassis log's entry form.
int logAdd(const std::vector<std::string> &a) {
    nlohmann::json entry = nlohmann::json::object();
    size_t i = 2;
    // Options stand in pairs ahead of the message id, so i moves by two and the first word without
    // -- ends them. Words after the id are its arguments, even when they begin with --. The test
    // of i + 1 is what makes reading the value valid.
    for (; i + 1 < a.size() && a[i].rfind("--", 0) == 0; i += 2) {
        const std::string &o = a[i], &v = a[i + 1];
        int64_t code = 0;
        // An agent is a name, or a code when the word begins with a digit.
        if (o == "--agent" && (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])))) entry["agent"] = v;
        else if (o == "--agent" || o == "--category" || o == "--severity") {
            // o names the option in the refusal, and dropping its two dashes gives the key:
            // --severity 3 sets "severity" to 3. An agent of "7x" begins with a digit, so it comes
            // here and is refused, not kept as a name.
            if (!numberArg("log add " + o, kByteCode, &v, code)) return 1;
            entry[o.substr(2)] = code;
        } else if (o == "--time") {
            if (!timeArg("log add --time", v, entry["time"])) return 1;
        } else if (o == "--fqdd") entry["fqdd"] = v;
        else if (o == "--raw") {
            if (!hexBytes(v)) return fail(("log add --raw: '" + v + "' is not hexadecimal bytes").c_str());
            entry["raw"] = v;
        } else if (o == "--tlv" && v.find('=') != std::string::npos) {
            // Only the first = divides the word, so the text may hold others: 5=a=b gives tag 5
            // and text "a=b".
            const std::string tag = v.substr(0, v.find('='));
            if (!numberArg("log add --tlv", kByteCode, &tag, code)) return 1;
            // The first push_back turns the absent key into an array, and each further --tlv adds
            // to it in the order given. Because the first element is a number, the braces make a
            // two-element array, not an object member.
            entry["tlvs"].push_back({code, v.substr(v.find('=') + 1)});
        } else return usage();
    }
    // i stands at the message id now; a line with nothing but complete option pairs has none.
    if (i >= a.size()) return usage();
    entry["msgId"] = a[i];
    // With no word after the id the range is empty, and args becomes an empty array, not a missing
    // key.
    entry["args"] = std::vector<std::string>(a.begin() + static_cast<long>(i) + 1, a.end());
    std::string error;
    const int64_t seq = sim::chassisLogAddEntry(entry, error);
    // 0 is the failure value, with the reason in error; any other number is that of the new record
    // and is printed for the caller.
    if (seq == 0) return fail(("log add: " + error).c_str());
    std::printf("%lld\n", static_cast<long long>(seq));
    return 0;
}

// log bulk FILE|- or log bulk --count N [--start T] [--step SECONDS]: many records in one transaction.
int logBulk(const std::vector<std::string> &a) {
    if (a.size() < 3) return usage();
    int64_t added = 0;
    if (a[2] == "--count") {
        // A start of -1 means that none was given. It cannot clash with a real one, since timeArg
        // accepts no time below 0.
        int64_t count = 0, step = 1, start = -1;
        if (a.size() < 4) return usage();
        if (!numberArg("log bulk --count", kCount, &a[3], count)) return 1;
        for (size_t i = 4; i + 1 < a.size(); i += 2) {
            nlohmann::json time;
            if (a[i] == "--step") {
                if (!numberArg("log bulk --step", kStep, &a[i + 1], step)) return 1;
            } else if (a[i] == "--start") {
                if (!timeArg("log bulk --start", a[i + 1], time)) return 1;
                start = sim::chassisLogTimeOf(time);
            } else return usage();
        }
        // Four words precede the options and these come in pairs, so a complete line has an even
        // count. An odd one means a last word the loop did not read.
        if (a.size() % 2 != 0) return usage();
        // Ten records 60 seconds apart start 600 seconds before now, which puts the last one 60
        // seconds before now. The largest product the ranges allow, 100000000 * 31536000, fits
        // easily in 64 bits.
        if (start < 0) start = sim::controllerTime() - count * step;
        added = sim::chassisLogAddGenerated(count, start, step);
        // Zero is a success, as for --count 0; only a negative result means failure.
        if (added < 0) return fail("log bulk: the store refused the records");
    } else {
        // Declared outside the test so that it is still open when the records are read below. For
        // "-" it stays unopened and standard input is read in its place.
        std::ifstream file;
        if (a[2] != "-") {
            file.open(a[2]);
            if (!file) return fail("log bulk: cannot read the file");
        }
        std::string error;
        added = sim::chassisLogAddEntries(a[2] == "-" ? std::cin : file, error);
        if (added < 0) return fail(("log bulk: " + error).c_str());
    }
    std::printf("%lld\n", static_cast<long long>(added));
    return 0;
}

// Needs at least two words, which command checks before the call. clear accepts no further word,
// so a stray argument brings up the usage text and leaves the log as it is.
int logCommand(const std::vector<std::string> &a) {
    if (a[1] == "add" && a.size() >= 3) return logAdd(a);
    if (a[1] == "bulk") return logBulk(a);
    if (a[1] == "clear" && a.size() == 2) return sim::chassisLogClear() ? 0 : fail("log clear: write failed");
    return usage();
}

// hash-password: the salted hash of the password on standard input (its first line), never the password.
int hashPassword() {
    std::string password;
    // getline drops the line end, so it does not become part of the hashed password; an empty
    // first line counts as none given.
    if (!std::getline(std::cin, password) || password.empty()) return fail("hash-password: no password given");
    std::string salt, hash;
    if (!sim::profilePasswordFields(password, salt, hash)) return fail("hash-password: hashing failed");
    // Printed as two JSON members with the comma between them, to be placed in a profile's user
    // object.
    std::printf("\"passwordSalt\": \"%s\",\n\"passwordHash\": \"%s\"\n", salt.c_str(), hash.c_str());
    return 0;
}

// Every other command, on the open store.
int command(const std::vector<std::string> &a) {
    const std::string &cmd = a[0];
    // Counts the command word itself, so get cfg KEY is need(3). A known command with too few
    // words fails its own test, passes the remaining branches and ends in the usage text.
    auto need = [&](size_t n) { return a.size() >= n; };
    if (cmd == "path") {
        std::printf("store %s\nroot %s\n", sim::storePath().c_str(), sim::rootDir().c_str());
    } else if (cmd == "get" && need(3) && a[1] == "cfg") {
        int64_t index = 0;
        if (!numberArg("get cfg", kIndex, argAt(a, 3), index)) return 1;
        auto v = sim::cfgGet(a[2], index);
        // An absent key is told apart from an empty value: the latter prints an empty line and
        // exits 0.
        if (!v) return fail("no such key");
        std::printf("%s\n", v->c_str());
    } else if (cmd == "set" && need(4) && a[1] == "cfg") {
        int64_t index = 0;
        if (!numberArg("set cfg", kIndex, argAt(a, 4), index)) return 1;
        // The service access code is kept as its salted hash only.
        const std::string value = a[2] == "ServiceAccessCode" && !a[3].empty() ? accesscode::hash(a[3]) : a[3];
        // A value that became empty although the word was not means that the hash could not be
        // made; the write is then skipped, so the stored code is not replaced by an empty one. An
        // empty word given on purpose is still written.
        if ((value.empty() && !a[3].empty()) || !sim::cfgSet(a[2], value, index)) return writeFailed();
    } else if (cmd == "get" && need(5) && a[1] == "fact") {
        auto v = sim::fact(a[2], a[3], a[4]);
        if (!v) return fail("no such fact");
        std::printf("%s\n", v->c_str());
    } else if (cmd == "set" && need(6) && a[1] == "fact") {
        if (!sim::setFact(a[2], a[3], a[4], a[5])) return writeFailed();
    } else if (cmd == "facts" && need(2)) {
        for (const std::string &id : sim::factIds(a[1])) {
            // The filter runs over the ids the store has, so an unknown ID prints nothing and
            // still exits 0.
            if (a.size() > 2 && id != a[2]) continue;
            for (const auto &[field, value] : sim::factFields(a[1], id))
                std::printf("%s %s %s\n", id.c_str(), field.c_str(), value.c_str());
        }
    } else if (cmd == "get" && need(4) && a[1] == "prop") {
        std::printf("%s\n", sim::propList(a[2], a[3], a.size() > 4 ? a[4] : "").c_str());
    } else if (cmd == "set" && need(6) && a[1] == "prop") {
        // As with unset, the location is last on the command line but goes ahead of the key and
        // value in the call.
        if (!sim::propSet(a[2], a[3], a.size() > 6 ? a[6] : "", a[4], a[5])) return writeFailed();
    } else if (cmd == "forced-password" && need(2) && (a[1] == "on" || a[1] == "off")) {
        // OR REPLACE lets one statement serve both the first setting and later changes; this
        // relies on key being unique in meta.
        sim::Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', ?1)");
        s.bind(1, a[1] == "on" ? "1" : "0");
        if (!s.run()) return writeFailed();
    } else if (cmd == "family" && need(2)) {
        int64_t code = 0;
        if (!numberArg("family", kFamilyCode, &a[1], code)) return 1;
        // Stored in decimal however it was typed: family 0x10 writes 16.
        if (!sim::setFact("platinfo", "chassis", "platformType", std::to_string(code))) return writeFailed();
    } else if (cmd == "fail" && need(3)) {
        return injectFailure(a);
    } else if (cmd == "operations" || cmd == "faults" || cmd == "kinds") {
        return listing(cmd);
    } else if (cmd == "health" && need(3)) {
        const int rc = sim_set_module_health(a[1].c_str(), a[2].c_str());
        if (rc == -2) return fail(("health: unknown level '" + a[2] + "' (ok, warning, critical)").c_str());
        // Past the unknown level, a non-zero result may come from the store or from the name. The
        // store is asked first, so that a broken store is not reported as a missing module.
        if (std::string cause; rc != 0 && sim::storeState(cause) != 0) return fail(("health: " + cause).c_str());
        if (rc != 0) return fail(("health: no module '" + a[1] + "' on this chassis").c_str());
    } else if (cmd == "journal") {
        for (const auto &e : sim::journalEntries(a.size() > 1 ? a[1] : ""))
            std::printf("%lld\t%lld\t%s\t%s\t%s\n", static_cast<long long>(e.seq), static_cast<long long>(e.clock),
                        e.kind.c_str(), e.text.c_str(), e.detail.c_str());
    } else if (cmd == "log" && need(2)) {
        return logCommand(a);
    } else if (cmd == "hash-password") {
        return hashPassword();
    } else if (cmd == "unset" || cmd == "session" || cmd == "sessions") {
        const int rc = cmd == "unset" ? unset(a) : sessions(a);
        // Both helpers return a negative value for a form they do not know. It must be turned into
        // the usage status here, since a shell would see -1 as 255.
        return rc < 0 ? usage() : rc;
    } else if (cmd == "clock") {
        int64_t advance = 0;
        if (!numberArg("clock", kAdvance, argAt(a, 1), advance)) return 1;
        // Without an argument advance is 0 and the clock is only read. The print below comes after
        // the move, so it shows the new time.
        if (advance != 0) sim::advanceClock(advance);
        std::printf("%lld\n", static_cast<long long>(sim::clockMs()));
    } else {
        return usage();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    std::string store;
    if (a.size() >= 2 && a[0] == "--store") {
        store = a[1];
        // Both words are removed, so the handlers find the command at a[0] with or without the
        // option.
        a.erase(a.begin(), a.begin() + 2);
    }
    if (a.empty()) return usage();
    // Must come before the check of db() below, because the store to be created may not exist yet.
    // The path is passed on unselected, since create selects it together with the family.
    if (a[0] == "create") return create(store, a);
    if (a[0] == "operations" && a.size() == 1) return listing(a[0]);
    if (a[0] == "prepare" && a.size() == 2) return sim::prepareStoreFiles(a[1]) ? 0 : fail("prepare: write failed");
    // The path has to be chosen before db() is asked for the store.
    if (!store.empty()) sim::useStore(store);
    // The initializer gives the branch a string for storeState to fill with the reason. Past this
    // point the handlers rely on an open store.
    if (std::string cause; sim::db() == nullptr) {
        sim::storeState(cause);
        return fail(cause.c_str());
    }
    return command(a);
}
