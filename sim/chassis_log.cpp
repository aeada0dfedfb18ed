// Chassis log service: submitted events and log records kept in the store with an index per filter dimension, retrieved newest
// first; the legacy text logs (system event log, controller log, trace log) are views of the same store;
// the servers' own event logs.
//
// A filtered retrieval walks one index: the most selective dimension given (sub-category, agent, category
// with or without severity, severity), one cursor per value of it, merged by sequence number; the other
// filters are tested on the rows the cursors yield. A time window becomes ranges of sequence numbers, found by
// halving in each stretch of the log whose times rise with its sequence numbers (as the controller's clock makes
// them; a record added out of time order, a clock set back or a bulk of older records, begins a new stretch).
// The work therefore follows the records returned and the stretches, not the size of the log.
//
// The query engine asks for a batch at a time, stepping down through the log; where a step finds nothing, the
// service remembers the range it searched (sequence numbers are never given again, so a range without a match
// stays without one) and answers the steps inside it at once.
//
// The log holds the records of its newest sequence numbers up to the capacity the profile gives (fact
// retention chassisLog capacity); older records are dropped as new ones come.
#include "chassis_log.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "hooks.h"
#include "plat_info.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "private_file.h"
#include "store.h"
#include "str_helpers.h"
#include "text_kit.h"

namespace sim {
namespace {

// The trace log keeps its newest lines.
constexpr int64_t kTraceLogLines = 1000;
// Longest message text a record keeps.
constexpr size_t kMaxMessage = 2048;

// ------------------------------------------------------------------------------------------- texts
// The sub-category of a message id: its leading letters.
std::string subcategoryOf(std::string_view msgId) {
    size_t n = 0;
    while (n < msgId.size() && std::isalpha(static_cast<unsigned char>(msgId[n]))) ++n;
    return textkit::toUpper(msgId.substr(0, n));
}

// Message texts travel with their special characters escaped as %XX.
std::string httpEscape(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr(" .-_:/()'!?@#*+[]", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            textkit::appendHex(out, c, true);
        }
    }
    return out;
}

std::string httpUnescape(const std::string &text) {
    std::string out(text);
    out.push_back('\0');
    if (HttpDecodeSpecialCharacters(out.data(), out.data(), static_cast<uint32_t>(text.size())) == 0) return text;
    return std::string(out.c_str());
}

std::string formatTime(int64_t t, const char *fmt, bool utc = false) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    if ((utc ? gmtime_r(&tt, &tmv) : localtime_r(&tt, &tmv)) == nullptr) return "Unknown";
    char buf[64];
    if (std::strftime(buf, sizeof buf, fmt, &tmv) == 0) return "Unknown";
    return buf;
}

// Seconds since the epoch of "yyyy-mm-ddTHH:MM:SSZ" (UTC), or a number.
int64_t parseProfileTime(const nlohmann::json &v) {
    if (v.is_number()) return v.get<int64_t>();
    if (!v.is_string()) return 0;
    struct tm tmv {};
    const std::string s = v.get<std::string>();
    if (strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tmv) == nullptr) return 0;
    return static_cast<int64_t>(timegm(&tmv));
}

int64_t now() { return controllerTime(); }

constexpr struct {
    const char *name;
    int code;
} kAgents[] = {{"UEFI_SS_GRL", 1}, {"CustomerOsUpdate", 2}, {"UEFI_Inventory", 3}, {"Kyvra", 4}, {"UEFI_XJS", 5},
               {"ZHC", 10},        {"SEL", 0x40},           {"ZULLOG", 0x41},      {"DE", 0x42}, {"WSMAN", 0x43},
               {"VELMAR", 0x44},   {"Kyvra_GUI", 0x45}};

const char *agentName(int64_t code) {
    for (const auto &a : kAgents)
        if (a.code == code) return a.name;
    return "Unknown";
}

// ------------------------------------------------------------------------------------------- records
struct Tlv {
    int tag;
    std::string value;
};

// From this many records on, a bulk addition rebuilds the log's indexes instead of inserting into them.
constexpr int64_t kManyRecords = 10000;

// Whether adding count records is cheaper with the indexes made again: many records, against the log's size.
bool manyRecords(int64_t count) {
    if (count < kManyRecords) return false;
    Stmt s("SELECT (SELECT MAX(seq) FROM chassis_log) - (SELECT MIN(seq) FROM chassis_log)");
    return !s.step() || s.isNull(0) || count * 4 >= s.integer(0);
}

// Records kept when the profile names no capacity.
constexpr int64_t kDefaultCapacity = 100000;

int64_t capacity() { return std::max<int64_t>(1, factInt("retention", "chassisLog", "capacity", kDefaultCapacity)); }

// The newest record's sequence number and time (0, 0 for an empty log).
std::pair<int64_t, int64_t> newestRecord() {
    Stmt s("SELECT seq, time FROM chassis_log ORDER BY seq DESC LIMIT 1");
    return s.step() ? std::pair{s.integer(0), s.integer(1)} : std::pair<int64_t, int64_t>{0, 0};
}

// The log is made of stretches whose times rise with their sequence numbers: a record that came earlier in time
// than the record before it (a controller clock set back, a bulk of older records) begins a stretch, kept as the
// meta key chassis_log_break:<its sequence number in 20 digits>. (A store made by an older build may hold
// chassis_log_ordered_from instead: the sequence number below which the log is searched whole.)
std::string breakKey(int64_t seq) {
    char key[48];
    std::snprintf(key, sizeof key, "chassis_log_break:%020lld", static_cast<long long>(seq));
    return key;
}

bool addBreak(int64_t seq) {
    Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, '')");
    return s.bind(1, breakKey(seq)).run();
}

// The sequence numbers that begin a stretch, ascending.
std::vector<int64_t> breaks() {
    std::vector<int64_t> seqs;
    Stmt s("SELECT key FROM meta WHERE key > 'chassis_log_break:' AND key < 'chassis_log_break;' ORDER BY key");
    while (s.step()) seqs.push_back(std::atoll(s.text(0).c_str() + std::strlen("chassis_log_break:")));
    return seqs;
}

// The sequence number below which the log is searched whole (0: none).
int64_t orderedFrom() {
    const std::optional<std::string> from = metaGet("chassis_log_ordered_from");
    return from ? std::atoll(from->c_str()) : 0;
}

// Drops the records older than the newest `capacity` sequence numbers.
bool dropPastCapacity(int64_t newestSeq) {
    const int64_t bound = newestSeq - capacity();
    if (bound <= 0) return true;
    Stmt oldest("SELECT MIN(seq) FROM chassis_log");
    if (!oldest.step() || oldest.isNull(0) || oldest.integer(0) > bound) return true;
    Stmt a("DELETE FROM chassis_log_tlv WHERE seq <= ?1");
    Stmt b("DELETE FROM chassis_log WHERE seq <= ?1");
    Stmt c("DELETE FROM meta WHERE key > 'chassis_log_break:' AND key <= ?1");
    return a.bind(1, bound).run() && b.bind(1, bound).run() && c.bind(1, breakKey(bound)).run();
}

// While many records are added, the log's indexes are dropped and made again at the end (in the same
// transaction): sorting a whole index once costs far less than inserting into it a record at a time.
class IndexRebuild {
public:
    IndexRebuild() {
        // Room to sort in memory.
        exec("PRAGMA cache_size=-65536");
        Stmt s("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name='chassis_log' AND sql IS NOT NULL");
        while (s.step()) indexes_.emplace_back(s.text(0), s.text(1));
        for (const auto &[name, sql] : indexes_)
            if (!exec(("DROP INDEX \"" + name + "\"").c_str())) ok_ = false;
    }
    bool finish() {
        for (const auto &[name, sql] : indexes_)
            if (!exec(sql.c_str())) ok_ = false;
        indexes_.clear();
        exec("PRAGMA cache_size=-2000");
        return ok_;
    }

private:
    std::vector<std::pair<std::string, std::string>> indexes_;
    bool ok_ = true;
};

struct MessageDef {
    int category = VQLOG_CATEGORY_SYSTEM;
    int severity = VQLOG_SEVERITY_INFO;
    std::string text;
};

MessageDef messageDef(std::string_view msgId, const std::vector<std::string> &args) {
    MessageDef d;
    d.category = VQLOG_CATEGORY_SYSTEM;
    d.severity = VQLOG_SEVERITY_INFO;
    std::string tmpl(msgId);
    // The registry entry in one read.
    for (const auto &[field, value] : factFields("message", msgId)) {
        if (field == "category" && !value.empty())
            d.category = static_cast<int>(std::strtoll(value.c_str(), nullptr, 0));
        else if (field == "severity" && !value.empty())
            d.severity = static_cast<int>(std::strtoll(value.c_str(), nullptr, 0));
        else if (field == "en") tmpl = value;
    }
    // %1 .. %9 take the arguments.
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] >= '1' && tmpl[i + 1] <= '9') {
            const size_t k = static_cast<size_t>(tmpl[i + 1] - '1');
            d.text += k < args.size() ? args[k] : std::string();
            ++i;
        } else {
            d.text += tmpl[i];
        }
    }
    if (d.text.size() > kMaxMessage) d.text.resize(kMaxMessage);
    return d;
}

std::vector<Tlv> recordTlvs(const MessageDef &d, const std::vector<std::string> &args, std::string_view fqdd) {
    std::vector<Tlv> tlvs;
    std::string msg = httpEscape(d.text);
    msg.push_back('\0');
    tlvs.push_back({VQLOG_TLV_MESSAGE, msg});
    if (!args.empty()) {
        std::string v;
        for (const std::string &a : args) {
            if (a.empty()) break;
            v += a.substr(0, 256);
            v.push_back('\0');
        }
        v.push_back('\0');
        tlvs.push_back({VQLOG_TLV_MESSAGE_ARGS, v});
    }
    if (!fqdd.empty()) {
        std::string v(fqdd);
        v.push_back('\0');
        tlvs.push_back({VQLOG_TLV_FQDD, v});
    }
    return tlvs;
}

// The records of steps still to come (facts "logpending" <owner> record: a JSON object with the step's time on
// the simulated clock "due", the owner's word for the step "step", "msgId", "args" and "fqdd"). Once the clock
// has reached a record's time, the next process that reads or writes the log writes it, stamped with the
// controller's time of that moment, and removes it in the same transaction: every later read shows it, once.
constexpr std::string_view kPendingKind = "logpending";

struct Pending {
    std::string owner;
    nlohmann::json record;
    int64_t due() const { return record.value("due", int64_t{0}); }
};

std::vector<Pending> pendingRecords() {
    std::vector<Pending> out;
    for (const FactRow &r : factRows(kPendingKind)) {
        nlohmann::json record = nlohmann::json::parse(r.value, nullptr, false);
        if (r.field == "record" && record.is_object()) out.push_back({r.id, std::move(record)});
    }
    return out;
}

bool anyDue() {
    const std::vector<Pending> pending = pendingRecords();
    if (pending.empty()) [[likely]]
        return false;
    const int64_t now = clockMs();
    return std::any_of(pending.begin(), pending.end(), [&](const Pending &p) { return p.due() <= now; });
}

// Adds records in one transaction; the sequence number of the last one, 0 on failure. The records of steps whose
// time has come are written first, so that sequence numbers follow the times.
class RecordWriter {
public:
    // many: the writer is about to add a great many records (the indexes are rebuilt at the end).
    explicit RecordWriter(bool many = false) : newest_(newestRecord()) {
        if (many && tx_.ok()) rebuild_.emplace();
        if (tx_.ok() && !addDue()) failed_ = true;
    }

    int64_t add(int category, int severity, int agent, int64_t time, std::string_view msgId,
                const std::vector<Tlv> &tlvs) {
        if (!tx_.ok() || failed_) return 0;
        rec_.bind(1, int64_t{category})
            .bind(2, int64_t{severity})
            .bind(3, int64_t{agent})
            .bind(4, time)
            .bind(5, msgId.substr(0, 8))
            .bind(6, subcategoryOf(msgId));
        const bool ok = rec_.run();
        rec_.reset();
        if (!ok) return 0;
        const int64_t seq = sqlite3_last_insert_rowid(db());
        int64_t ord = 0;
        for (const Tlv &t : tlvs) {
            tlv_.bind(1, seq).bind(2, ++ord).bind(3, int64_t{t.tag}).bindKept(4, t.value);
            const bool done = tlv_.run();
            tlv_.reset();
            if (!done) return 0;
        }
        // A record earlier in time than the one before it begins a stretch of the log in time order.
        if (newest_.first != 0 && time < newest_.second && !addBreak(seq)) return 0;
        newest_ = {seq, time};
        return seq;
    }

    // Drops what the capacity no longer holds and commits; false on failure.
    bool finish() {
        if (failed_ || (rebuild_ && !rebuild_->finish())) return false;
        return newest_.first == 0 ? tx_.commit() : dropPastCapacity(newest_.first) && tx_.commit();
    }

private:
    // Writes the records of steps whose time has come, in the order of their times, and removes them.
    bool addDue() {
        std::vector<Pending> due = pendingRecords();
        const int64_t now = clockMs();
        std::erase_if(due, [&](const Pending &p) { return p.due() > now; });
        std::stable_sort(due.begin(), due.end(), [](const Pending &a, const Pending &b) { return a.due() < b.due(); });
        for (const Pending &p : due) {
            std::vector<std::string> args;
            if (auto a = p.record.find("args"); a != p.record.end() && a->is_array())
                for (const auto &x : *a)
                    if (x.is_string()) args.push_back(x.get<std::string>());
            const std::string msgId = p.record.value("msgId", std::string());
            const MessageDef d = messageDef(msgId, args);
            if (add(d.category, d.severity, VQLOG_AGENT_ZHC, controllerTimeAt(p.due()), msgId,
                    recordTlvs(d, args, p.record.value("fqdd", std::string()))) == 0 ||
                !unsetFact(kPendingKind, p.owner, "record"))
                return false;
        }
        return true;
    }

    Tx tx_;
    bool failed_ = false;
    std::optional<IndexRebuild> rebuild_;
    std::pair<int64_t, int64_t> newest_;
    Stmt rec_{"INSERT INTO chassis_log(category, severity, agent, time, msgid, subcat) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"};
    Stmt tlv_{"INSERT INTO chassis_log_tlv(seq, ord, tag, value) VALUES(?1, ?2, ?3, ?4)"};
};

int64_t insertRecord(int category, int severity, int agent, int64_t time, std::string_view msgId,
                     const std::vector<Tlv> &tlvs) {
    RecordWriter w;
    const int64_t seq = w.add(category, severity, agent, time, msgId, tlvs);
    return seq != 0 && w.finish() ? seq : 0;
}

void deleteRecords(const char *where, int64_t value) {
    const std::string tlvSql =
        std::string("DELETE FROM chassis_log_tlv WHERE seq IN (SELECT seq FROM chassis_log WHERE ") + where + ")";
    const std::string recSql = std::string("DELETE FROM chassis_log WHERE ") + where;
    Stmt a(tlvSql.c_str());
    a.bind(1, value);
    a.run();
    Stmt b(recSql.c_str());
    b.bind(1, value);
    b.run();
}

// ------------------------------------------------------------------------------------------- entries
// A code of one byte from an entry: absent gives def; a number outside 0..255 or anything else is refused.
bool byteCode(const nlohmann::json &entry, const char *name, int def, int &code, std::string &error) {
    const auto it = entry.find(name);
    if (it == entry.end()) {
        code = def;
        return true;
    }
    if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= 255) {
        code = it->get<int>();
        return true;
    }
    error = std::string("bad ") + name;
    return false;
}

// The agent of an entry: a code, or an agent's name in any case; absent: the ZHC.
bool entryAgent(const nlohmann::json &entry, int &code, std::string &error) {
    const auto it = entry.find("agent");
    if (it != entry.end() && it->is_string()) {
        for (const auto &a : kAgents)
            if (textkit::equalNoCase(a.name, it->get<std::string>())) {
                code = a.code;
                return true;
            }
        error = "unknown agent " + it->get<std::string>();
        return false;
    }
    return byteCode(entry, "agent", VQLOG_AGENT_ZHC, code, error);
}

// Adds the record an entry describes (the form of the profile's chassisLog entries, see store.h); the entry's
// time, when it has none, is defaultTime. The sequence number, 0 on failure (error tells why).
int64_t addEntry(RecordWriter &writer, const nlohmann::json &r, int64_t defaultTime, std::string &error) {
    if (!r.is_object()) {
        error = "an entry is a JSON object";
        return 0;
    }
    const std::string msgId = r.value("msgId", std::string());
    if (msgId.empty()) {
        error = "an entry needs its msgId";
        return 0;
    }
    // The arguments are data of the record's message, never a line break of it.
    std::vector<std::string> args;
    if (auto a = r.find("args"); a != r.end() && a->is_array())
        for (const auto &x : *a) args.push_back(textkit::asData(x.is_string() ? x.get<std::string>() : x.dump()));
    const MessageDef d = messageDef(msgId, args);
    int category = 0, severity = 0, agent = 0;
    if (!byteCode(r, "category", d.category, category, error) ||
        !byteCode(r, "severity", d.severity, severity, error) || !entryAgent(r, agent, error))
        return 0;
    std::vector<Tlv> tlvs = recordTlvs(d, args, r.value("fqdd", std::string()));
    if (auto raw = r.find("raw"); raw != r.end() && raw->is_string()) {
        std::string bytes;
        const std::string hex = raw->get<std::string>();
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
        tlvs.push_back({VQLOG_TLV_RAW_EVENT_DATA, bytes});
    }
    if (auto more = r.find("tlvs"); more != r.end()) {
        for (const auto &t : *more) {
            if (!t.is_array() || t.size() != 2 || !t[0].is_number_integer() || !t[1].is_string() || t[0] < 0 ||
                t[0] > 255) {
                error = "a TLV is [tag, text] with a tag of 0 to 255";
                return 0;
            }
            std::string text = t[1].get<std::string>();
            text.push_back('\0');
            tlvs.push_back({t[0].get<int>(), text});
        }
    }
    const auto time = r.find("time");
    const int64_t seq =
        writer.add(category, severity, agent, time == r.end() ? defaultTime : parseProfileTime(*time), msgId, tlvs);
    if (seq == 0) error = "the store refused the record";
    return seq;
}

// ------------------------------------------------------------------------------------------- seeding
bool seedLogs(const nlohmann::json &profile) {
    bool ok = true;
    if (auto it = profile.find("chassisLog"); it != profile.end() && it->is_array()) {
        RecordWriter writer;
        std::string error;
        for (const auto &r : *it) ok = addEntry(writer, r, 0, error) != 0 && ok;
        ok = writer.finish() && ok;
    }
    if (auto it = profile.find("serverLog"); it != profile.end() && it->is_object()) {
        for (auto loc = it->begin(); loc != it->end(); ++loc) {
            for (const auto &r : loc.value()) {
                Stmt s("INSERT INTO server_log(loc, time, severity, text) VALUES(?1, ?2, ?3, ?4)");
                s.bind(1, loc.key())
                    .bind(2, parseProfileTime(r.value("time", nlohmann::json(0))))
                    .bind(3, r.value("severity", int64_t{1}))
                    .bind(4, r.value("text", std::string()));
                ok = s.run() && ok;
            }
        }
    }
    return ok;
}

// ------------------------------------------------------------------------------------------- retrieval
struct Row {
    int64_t seq, category, severity, agent, time;
    std::string msgId, subcat;
};

constexpr const char *kCols = "SELECT seq, category, severity, agent, time, msgid, subcat FROM chassis_log ";

template <typename T>
void sortUnique(std::vector<T> &v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The filters of a request, each list sorted and without repeats (so that equal filters compare equal).
struct Filter {
    uint16_t agent = 0;
    std::vector<int64_t> categories, severities;
    std::vector<std::string> subcats;
    int64_t startTime = 0, endTime = 0;

    void normalize() {
        sortUnique(categories);
        sortUnique(severities);
        sortUnique(subcats);
    }
    bool operator==(const Filter &) const = default;

    bool matches(const Row &r) const {
        if (agent != 0 && r.agent != agent) return false;
        if (!categories.empty() && !std::binary_search(categories.begin(), categories.end(), r.category)) return false;
        if (!severities.empty() && !std::binary_search(severities.begin(), severities.end(), r.severity)) return false;
        if (!subcats.empty() && !std::binary_search(subcats.begin(), subcats.end(), r.subcat)) return false;
        if (startTime != 0 && r.time < startTime) return false;
        if (endTime != 0 && r.time > endTime) return false;
        return true;
    }
};

// One cursor over one value of the driving index, yielding rows of a sequence range, newest first.
struct Source {
    Stmt cur;
    bool live = false;
    Row head{};

    explicit Source(const char *sql) : cur(sql) {}
    void advance() {
        live = cur.step();
        if (live)
            head = {cur.integer(0), cur.integer(1), cur.integer(2), cur.integer(3),
                    cur.integer(4), cur.text(5),    cur.text(6)};
    }
};

// The categories the log holds, and the severities it holds under a category: one step of the index each.
std::vector<int64_t> presentCategories() {
    std::vector<int64_t> out;
    Stmt s("SELECT category FROM chassis_log WHERE category>?1 ORDER BY category LIMIT 1");
    for (int64_t last = INT64_MIN; s.bind(1, last).step(); s.reset()) out.push_back(last = s.integer(0));
    return out;
}

std::vector<int64_t> presentSeverities(int64_t category) {
    std::vector<int64_t> out;
    Stmt s("SELECT severity FROM chassis_log WHERE category=?1 AND severity>?2 ORDER BY severity LIMIT 1");
    for (int64_t last = INT64_MIN; s.bind(1, category).bind(2, last).step(); s.reset())
        out.push_back(last = s.integer(0));
    return out;
}

// Cursors over [low, high] of the driving index of the filter.
std::vector<std::unique_ptr<Source>> openSources(const Filter &f, int64_t low, int64_t high) {
    std::vector<std::unique_ptr<Source>> out;
    auto add = [&](const char *where, auto &&binder) {
        const std::string sql = std::string(kCols) + where + " AND seq<=?2 AND seq>=?3 ORDER BY seq DESC";
        auto s = std::make_unique<Source>(sql.c_str());
        s->cur.bind(2, high).bind(3, low);
        binder(s->cur);
        s->advance();
        out.push_back(std::move(s));
    };
    if (!f.subcats.empty()) {
        for (const std::string &w : f.subcats) add("WHERE subcat=?1", [&](Stmt &c) { c.bind(1, w); });
    } else if (f.agent != 0) {
        add("WHERE agent=?1", [&](Stmt &c) { c.bind(1, int64_t{f.agent}); });
    } else if (!f.categories.empty() || !f.severities.empty()) {
        // Categories and severities share one index: a cursor per pair of a category and a severity, over the
        // values the log holds where a list is not given.
        const std::vector<int64_t> cats = f.categories.empty() ? presentCategories() : f.categories;
        for (int64_t c : cats)
            for (int64_t s : f.severities.empty() ? presentSeverities(c) : f.severities)
                add("WHERE category=?1 AND severity=?4", [&](Stmt &k) { k.bind(1, c).bind(4, s); });
    } else {
        add("WHERE 1", [](Stmt &) {});
    }
    return out;
}

// The first record at or after a sequence number, and the last at or before one: (seq, time), or none.
std::optional<std::pair<int64_t, int64_t>> recordAt(int64_t seq, bool after) {
    Stmt s(after ? "SELECT seq, time FROM chassis_log WHERE seq>=?1 ORDER BY seq LIMIT 1"
                 : "SELECT seq, time FROM chassis_log WHERE seq<=?1 ORDER BY seq DESC LIMIT 1");
    if (!s.bind(1, seq).step()) return std::nullopt;
    return std::pair{s.integer(0), s.integer(1)};
}

// Within a stretch of the log in time order, a time window is a range of sequence numbers, found by halving: the
// first record of the stretch at or after the start time, the last at or before the end time. A short stretch is
// searched whole (its times tested on the rows), and so is the part of the log below chassis_log_ordered_from. The
// ranges of a window remembered for the last request hold for every request up to the newest record they saw:
// records come only above it.
using Ranges = std::vector<std::pair<int64_t, int64_t>>;

// Stretches of fewer records than this are searched whole: halving costs more than reading them.
constexpr int64_t kHalvedStretch = 64;

struct WindowMemo {
    uint64_t store = 0;
    int64_t startTime = 0, endTime = 0, newest = 0;
    Ranges ranges;
};

// The records of the stretch [from, to] inside the window, as a range of sequence numbers (low > high: none).
std::pair<int64_t, int64_t> stretchWindow(const Filter &f, int64_t from, int64_t to) {
    int64_t low = from, high = to;
    if (f.startTime != 0) {
        // The smallest m whose record at or after m (a record past the stretch counts as late) has a time from the
        // start time on.
        int64_t a = from, b = to + 1;
        while (a < b) {
            const int64_t m = a + (b - a) / 2;
            const auto r = recordAt(m, true);
            if (!r || r->first > to || r->second >= f.startTime) b = m;
            else a = m + 1;
        }
        const auto r = a <= to ? recordAt(a, true) : std::nullopt;
        low = r && r->first <= to ? r->first : INT64_MAX;
    }
    if (f.endTime != 0) {
        // The largest m whose record of the stretch at or before m has a time up to the end time (true where the
        // stretch has no record at or before m).
        int64_t a = from - 1, b = to;
        while (a < b) {
            const int64_t m = b - (b - a) / 2;
            const auto r = recordAt(m, false);
            if (!r || r->first < from || r->second <= f.endTime) a = m;
            else b = m - 1;
        }
        const auto r = a >= from ? recordAt(a, false) : std::nullopt;
        high = r && r->first >= from ? r->first : 0;
    }
    return {low, high};
}

Ranges windowRanges(const Filter &f, int64_t startSeq) {
    if (f.startTime == 0 && f.endTime == 0) return {{1, INT64_MAX}};
    static WindowMemo memo;
    if (memo.store == storeGeneration() && memo.startTime == f.startTime && memo.endTime == f.endTime &&
        startSeq <= memo.newest)
        return memo.ranges;
    const auto oldest = recordAt(1, true), newest = recordAt(INT64_MAX, false);
    if (!oldest || !newest) return {};
    const int64_t whole = std::max(oldest->first, orderedFrom());
    std::vector<int64_t> starts{whole};
    for (int64_t b : breaks())
        if (b > whole) starts.push_back(b);
    Ranges ranges;
    // Newest first.
    for (size_t i = starts.size(); i-- > 0;) {
        const int64_t from = starts[i], to = i + 1 < starts.size() ? starts[i + 1] - 1 : newest->first;
        if (from > to) continue;
        if (to - from + 1 < kHalvedStretch) {
            ranges.emplace_back(from, to);
            continue;
        }
        const auto [low, high] = stretchWindow(f, from, to);
        if (low <= high) ranges.emplace_back(low, high);
    }
    if (whole > oldest->first) ranges.emplace_back(1, whole - 1);
    memo = {storeGeneration(), f.startTime, f.endTime, newest->first, ranges};
    return ranges;
}

// The matching rows at or below startSeq, newest first, at most max of them (0: all).
bool findRows(const Filter &f, int64_t startSeq, uint32_t max, std::vector<Row> &rows) {
    // The ranges come newest first.
    for (const auto &[low, high] : windowRanges(f, startSeq)) {
        if (low > std::min(high, startSeq)) continue;
        auto sources = openSources(f, low, std::min(high, startSeq));
        while (max == 0 || rows.size() < max) {
            Source *best = nullptr;
            for (auto &s : sources)
                if (s->live && (best == nullptr || s->head.seq > best->head.seq)) best = s.get();
            if (best == nullptr) break;
            if (f.matches(best->head)) rows.push_back(best->head);
            best->advance();
        }
        for (auto &s : sources)
            if (!s->cur.ok()) return false;
        if (max != 0 && rows.size() >= max) break;
    }
    return true;
}

// What the searches of this process found: no record matching the request's filters (as they were given)
// lies at or below `high`. A search that returned fewer records than asked saw every match from its start down
// (records outside a time window cannot match, wherever the window put the search's lower end). Sequence
// numbers only grow and are never given again, so such a range stays without a match.
struct Gap {
    uint64_t store = 0; // the connection the search ran on
    uint16_t agent = 0;
    std::vector<uint16_t> categories, severities;
    std::vector<std::string> subcats;
    int64_t startTime = 0, endTime = 0;
    int64_t high = 0;

    bool covers(uint16_t a, const uint16_t *c, uint32_t nc, const char *const *sub, uint32_t ns, const uint16_t *sv,
                uint32_t nsv, int64_t t0, int64_t t1, int64_t start) const {
        if (start > high || a != agent || t0 != startTime || t1 != endTime || store != storeGeneration() ||
            nc != categories.size() || nsv != severities.size() || ns != subcats.size())
            return false;
        for (uint32_t i = 0; i < nc; ++i)
            if (c[i] != categories[i]) return false;
        for (uint32_t i = 0; i < nsv; ++i)
            if (sv[i] != severities[i]) return false;
        for (uint32_t i = 0; i < ns; ++i)
            if (sub[i] == nullptr || std::strcmp(subcats[i].c_str(), sub[i]) != 0) return false;
        return true;
    }
};

Gap &gap() {
    static Gap g;
    return g;
}

// The answer without records: one shared list, never freed.
ChassisLogRecordList *emptyList() {
    static ChassisLogRecordList none{};
    return &none;
}

// Lays the rows out as a record list (malloc'd; the caller frees it with XJVQLWRAPFreeGeneric).
ChassisLogRecordList *buildList(const std::vector<Row> &rows) {
    std::string bytes;
    bytes.resize(sizeof(ChassisLogRecordList));
    Stmt tlvQ("SELECT tag, value FROM chassis_log_tlv WHERE seq=?1 ORDER BY ord");
    for (const Row &r : rows) {
        tlvQ.reset();
        tlvQ.bind(1, r.seq);
        std::string body;
        unsigned count = 0;
        while (tlvQ.step() && count < 255) {
            const std::string v = tlvQ.text(1);
            if (body.size() + 3 + v.size() + sizeof(ChassisLogRecord) > 0xFFFF) break;
            ChassisLogTLV head{};
            head.tag = static_cast<uint8_t>(tlvQ.integer(0));
            head.length = static_cast<uint16_t>(v.size());
            body.append(reinterpret_cast<const char *>(&head), sizeof head);
            body += v;
            ++count;
        }
        ChassisLogRecord rec{};
        rec.category = static_cast<uint8_t>(r.category);
        rec.severity = static_cast<uint8_t>(r.severity);
        rec.agent = static_cast<uint8_t>(r.agent);
        rec.seqNumber = static_cast<uint32_t>(r.seq);
        rec.time = static_cast<uint32_t>(r.time);
        rec.recordLength = static_cast<uint16_t>(sizeof rec + body.size());
        rec.tlvCount = static_cast<uint8_t>(count);
        textkit::copyBounded(rec.msgId, sizeof rec.msgId, r.msgId);
        bytes.append(reinterpret_cast<const char *>(&rec), sizeof rec);
        bytes += body;
    }
    auto *list = static_cast<ChassisLogRecordList *>(std::malloc(bytes.size()));
    if (list == nullptr) return nullptr;
    std::memcpy(list, bytes.data(), bytes.size());
    list->count = static_cast<uint32_t>(rows.size());
    return list;
}

// ------------------------------------------------------------------------------------------- text logs
const char *severityWord(int64_t code) {
    switch (code) {
    case VQLOG_SEVERITY_CRITICAL: return "Critical";
    case VQLOG_SEVERITY_WARNING: return "Warning";
    case VQLOG_SEVERITY_INFO: return "Information";
    default: return "Unknown";
    }
}

std::string messageOf(int64_t seq) {
    Stmt s("SELECT value FROM chassis_log_tlv WHERE seq=?1 AND tag=2 ORDER BY ord LIMIT 1");
    s.bind(1, seq);
    if (!s.step()) return {};
    return httpUnescape(std::string(s.text(0).c_str()));
}

// The lines of one text log, oldest first.
enum class TextLog { Sel, Zhc, Trace };

std::vector<std::string> textLines(TextLog which) {
    std::vector<std::string> lines;
    if (which == TextLog::Trace) {
        Stmt s("SELECT clock, text FROM (SELECT seq, clock, text FROM journal WHERE kind='trace' "
               "ORDER BY seq DESC LIMIT ?1) ORDER BY seq");
        s.bind(1, kTraceLogLines);
        while (s.step()) {
            std::string text = s.text(1);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            char head[48];
            const int64_t ms = s.integer(0);
            std::snprintf(head, sizeof head, "[%6lld.%03lld] ", static_cast<long long>(ms / 1000),
                          static_cast<long long>(ms % 1000));
            lines.push_back(head + text + "\n");
        }
        return lines;
    }
    chassisLogFlush();
    Stmt s(which == TextLog::Sel ? "SELECT seq, severity, time, msgid FROM chassis_log WHERE agent=64 ORDER BY seq"
                                 : "SELECT seq, severity, time, msgid FROM chassis_log WHERE category=4 ORDER BY seq");
    while (s.step()) {
        const std::string msg = messageOf(s.integer(0));
        if (which == TextLog::Sel) {
            const char *sev = s.integer(1) == VQLOG_SEVERITY_CRITICAL  ? "critical"
                              : s.integer(1) == VQLOG_SEVERITY_WARNING ? "warning"
                                                                       : "normal";
            char head[96];
            std::snprintf(head, sizeof head, "%s %-9s", formatTime(s.integer(2), "%a %b %d %Y %H:%M:%S").c_str(), sev);
            lines.push_back(std::string(head) + msg + "\n");
        } else {
            lines.push_back(formatTime(s.integer(2), "%b %d %H:%M:%S") + " zhc: " + s.text(3) + ": " + msg + "\n");
        }
    }
    return lines;
}

uint32_t textCount(const char *op, TextLog which, uint32_t *count, uint32_t *size) {
    if (count == nullptr || size == nullptr) return kNotFound;
    if (uint32_t f = fault(op)) return f;
    const auto lines = textLines(which);
    size_t total = 0;
    for (const auto &l : lines) total += l.size();
    *count = static_cast<uint32_t>(lines.size());
    *size = static_cast<uint32_t>(total);
    return 0;
}

uint32_t textGet(const char *op, TextLog which, uint32_t count, uint32_t start, char *buffer, uint32_t size) {
    if (buffer == nullptr) return kNotFound;
    if (uint32_t f = fault(op)) return f;
    const auto lines = textLines(which);
    const size_t from = start == 0 ? 0 : start - 1;
    std::string text;
    for (size_t i = from; i < lines.size() && (count == 0 || i < from + count); ++i) text += lines[i];
    const size_t n = std::min<size_t>(text.size(), size);
    std::memcpy(buffer, text.data(), n);
    if (n < size) buffer[n] = '\0';
    return 0;
}

// ------------------------------------------------------------------------------------------- servers
const char *const kServerSeverity[] = {"Unknown",         "Info",   "Normal", "Warning", "Critical",
                                       "Non-Recoverable", "Unknown"};

} // namespace

uint32_t serverState(const BladeLoc *loc, bool lockdownMatters) {
    if (loc == nullptr) return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = locText(loc);
    if (id.empty() || loc->slot == 0 || loc->slot > _gPlatInfo()->numServerSlots) return PLAT_ERR_SERVER_NOT_PRESENT;
    const int64_t status = factInt("slot", std::to_string(loc->slot), "status", 0);
    if (status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS) return PLAT_ERR_EXTENSION_SLOT;
    if (factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (lockdownMatters && factInt("server", id, "lockdown", 0) != 0) return PLAT_ERR_LOCKDOWN;
    return 0;
}

// ------------------------------------------------------------------------------------------- helpers of others
std::string registryMessage(std::string_view msgId, const std::vector<std::string> &args) {
    return messageDef(msgId, args).text;
}

int64_t chassisLogAdd(std::string_view msgId, const std::vector<std::string> &args, std::string_view fqdd, int agent) {
    // The arguments are outside text (user names, addresses): data, never a line break of the record's message.
    std::vector<std::string> data;
    data.reserve(args.size());
    for (const std::string &a : args) data.push_back(textkit::asData(a));
    const MessageDef d = messageDef(msgId, data);
    return insertRecord(d.category, d.severity, agent == 0 ? VQLOG_AGENT_ZHC : agent, now(), msgId,
                        recordTlvs(d, data, fqdd));
}

void chassisLogFlush() {
    if (!anyDue()) [[likely]]
        return;
    RecordWriter writer;
    writer.finish();
}

bool chassisLogAt(int64_t dueMs, std::string_view owner, std::string_view step, std::string_view msgId,
                  const std::vector<std::string> &args, std::string_view fqdd) {
    chassisLogFlush(); // a record of the owner whose time has come is written, not replaced
    nlohmann::json data = nlohmann::json::array();
    for (const std::string &a : args) data.push_back(textkit::asData(a));
    const nlohmann::json record = {{"due", dueMs}, {"step", step}, {"msgId", msgId}, {"args", data}, {"fqdd", fqdd}};
    return setFact(kPendingKind, owner, "record", dumpText(record));
}

std::string chassisLogPendingStep(std::string_view owner) {
    chassisLogFlush();
    for (const Pending &p : pendingRecords())
        if (p.owner == owner) return p.record.value("step", std::string());
    return {};
}

bool chassisLogRetime(std::string_view owner, int64_t dueMs) {
    chassisLogFlush();
    for (Pending &p : pendingRecords()) {
        if (p.owner != owner) continue;
        p.record["due"] = dueMs;
        return setFact(kPendingKind, owner, "record", dumpText(p.record));
    }
    return true;
}

bool chassisLogDrop(std::string_view owner) {
    chassisLogFlush();
    unsetFact(kPendingKind, owner, "record");
    return true;
}

void chassisLogFromJournal(std::string_view kind, std::string_view text, std::string_view detail) {
    if (kind == "cfgchange") {
        chassisLogAdd("CFG0001", {std::string(text)});
        return;
    }
    if (kind == "propchange") {
        const size_t dot = text.find('.');
        chassisLogAdd("CFG0002",
                      {std::string(dot == std::string_view::npos ? text : text.substr(dot + 1)),
                       std::string(dot == std::string_view::npos ? std::string_view() : text.substr(0, dot))});
        return;
    }
    if (kind != "event") return;
    if (text == "user password set") {
        chassisLogAdd("USR0034", {std::string(detail)});
        return;
    }
    if (text == "zhc failover") chassisLogAdd("ZHC8610");
}

int64_t chassisLogAddRecord(int category, int severity, int agent, int64_t time, std::string_view msgId,
                            const std::vector<std::pair<int, std::string>> &tlvs) {
    std::vector<Tlv> t;
    for (const auto &[tag, value] : tlvs) t.push_back({tag, value});
    return insertRecord(category, severity, agent, time, msgId, t);
}

bool chassisLogSeed(const nlohmann::json &profile) { return seedLogs(profile); }

int64_t chassisLogAddEntry(const nlohmann::json &entry, std::string &error) {
    RecordWriter writer;
    const int64_t seq = addEntry(writer, entry, now(), error);
    if (seq != 0 && !writer.finish()) {
        error = "the store refused the record";
        return 0;
    }
    return seq;
}

int64_t chassisLogAddEntries(std::istream &in, std::string &error) {
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);) lines.push_back(std::move(text));
    RecordWriter writer(manyRecords(static_cast<int64_t>(lines.size())));
    const int64_t at = now();
    int64_t added = 0, line = 0;
    for (const std::string &text : lines) {
        ++line;
        if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
        const nlohmann::json entry = nlohmann::json::parse(text, nullptr, false);
        if (entry.is_discarded()) error = "not JSON";
        if (entry.is_discarded() || addEntry(writer, entry, at, error) == 0) {
            error = "line " + std::to_string(line) + ": " + error;
            return -1; // nothing is kept: the writer's transaction rolls back
        }
        ++added;
    }
    if (!writer.finish()) {
        error = "the store refused the records";
        return -1;
    }
    return added;
}

int64_t chassisLogAddGenerated(int64_t count, int64_t start, int64_t step) {
    // The registry's messages in turn, each with its own category and severity; the reporting agents in turn.
    struct Kind {
        std::string msgId;
        MessageDef def;
        std::vector<Tlv> tlvs;
    };
    std::vector<Kind> kinds;
    for (const std::string &id : factIds("message")) {
        const std::vector<std::string> args = {"1"};
        MessageDef d = messageDef(id, args);
        std::vector<Tlv> tlvs = recordTlvs(d, args, "");
        kinds.push_back({id, std::move(d), std::move(tlvs)});
    }
    if (kinds.empty() || count < 0) return -1;
    static constexpr int kGeneratedAgents[] = {VQLOG_AGENT_ZHC, VQLOG_AGENT_SEL,   VQLOG_AGENT_ZHC,
                                               VQLOG_AGENT_DE,  VQLOG_AGENT_WSMAN, VQLOG_AGENT_VELMAR};
    RecordWriter writer(manyRecords(count));
    for (int64_t i = 0; i < count; ++i) {
        const Kind &k = kinds[static_cast<size_t>(i) % kinds.size()];
        const int agent = kGeneratedAgents[static_cast<size_t>(i) % std::size(kGeneratedAgents)];
        if (writer.add(k.def.category, k.def.severity, agent, start + i * step, k.msgId, k.tlvs) == 0) return -1;
    }
    return writer.finish() ? count : -1;
}

int64_t chassisLogTimeOf(const nlohmann::json &time) { return parseProfileTime(time); }

bool chassisLogClear() {
    chassisLogFlush(); // what has happened until now is cleared with the rest
    Tx tx;
    return exec("DELETE FROM chassis_log_tlv; DELETE FROM chassis_log; DELETE FROM meta WHERE "
                "key='chassis_log_ordered_from' OR (key > 'chassis_log_break:' AND key < 'chassis_log_break;');") &&
           tx.commit();
}

namespace {

// Clears the records of one agent or one category (the legacy logs that are views of the chassis log).
uint32_t clearView(const char *op, uint32_t sid, const char *where, int64_t value) {
    if (uint32_t f = fault(op)) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CLEAR_LOGS)) return r;
    chassisLogFlush();
    Tx tx;
    deleteRecords(where, value);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace

uint32_t logClearSelAction(uint32_t sid, const char *) {
    return clearView("LOG.SEL.set", sid, "agent=?1", VQLOG_AGENT_SEL);
}

uint32_t logClearZulAction(uint32_t sid, const char *) {
    return clearView("LOG.ZULLOG.set", sid, "category=?1", VQLOG_CATEGORY_AUDIT);
}

} // namespace sim

extern "C" {

int XJVQLWRAPGetEventRange(int *first, int *last) {
    if (first == nullptr || last == nullptr) return PLAT_ERR_CLOG_BAD_SEQUENCE;
    if (uint32_t f = sim::fault("XJVQLWRAPGetEventRange")) return static_cast<int>(f);
    sim::chassisLogFlush();
    // Two single aggregates, each answered from the end of the key (one query with both would scan).
    sim::Stmt s("SELECT (SELECT MIN(seq) FROM chassis_log), (SELECT MAX(seq) FROM chassis_log)");
    if (!s.step()) return static_cast<int>(sim::kStoreFailure);
    if (s.isNull(0)) {
        // An empty log: the next record will be the first.
        sim::Stmt n("SELECT seq FROM sqlite_sequence WHERE name='chassis_log'");
        const int64_t used = n.step() ? n.integer(0) : 0;
        *first = static_cast<int>(used + 1);
        *last = static_cast<int>(used);
        return 0;
    }
    *first = static_cast<int>(s.integer(0));
    *last = static_cast<int>(s.integer(1));
    return 0;
}

int XJVQLWRAPGetEventsWithMultipleFilter(uint16_t agent, const uint16_t *categories, uint32_t categoryCount,
                                         const char *const *subcategories, uint32_t subcategoryCount,
                                         const uint16_t *severities, uint32_t severityCount, uint32_t,
                                         int64_t startTime, int64_t endTime, uint32_t startSeq, uint32_t maxCount,
                                         ChassisLogRecordList **out) {
    if (out == nullptr) return PLAT_ERR_CLOG_NO_SPACE;
    *out = nullptr;
    if (uint32_t f = sim::fault("XJVQLWRAPGetEventsWithMultipleFilter")) return static_cast<int>(f);
    // A step of the engine into a range found without a match before, with the same filters, is answered at once
    // (the engine steps down a batch at a time through a log that holds no match). Records of steps whose time
    // has come cannot fall into that range: they are written above every record there is, by the next search.
    const int64_t start = static_cast<int64_t>(startSeq);
    sim::Gap &g = sim::gap();
    if (g.covers(agent, categories, categoryCount, subcategories, subcategoryCount, severities, severityCount,
                 startTime, endTime, start)) {
        *out = sim::emptyList();
        return 0;
    }
    sim::chassisLogFlush();
    sim::Filter f;
    f.agent = agent;
    for (uint32_t i = 0; categories && i < categoryCount; ++i) f.categories.push_back(categories[i]);
    for (uint32_t i = 0; severities && i < severityCount; ++i) f.severities.push_back(severities[i]);
    for (uint32_t i = 0; subcategories && i < subcategoryCount; ++i)
        if (subcategories[i] != nullptr) f.subcats.push_back(textkit::toUpper(subcategories[i]));
    f.startTime = startTime;
    f.endTime = endTime;
    f.normalize();
    // The search and the records' values are read from one state of the log.
    const sim::ReadTx snapshot;
    std::vector<sim::Row> rows;
    if (!sim::findRows(f, start, maxCount, rows)) return static_cast<int>(sim::kStoreFailure);
    if (maxCount == 0 || rows.size() < maxCount) {
        g = {sim::storeGeneration(), agent, {}, {}, {}, startTime, endTime, rows.empty() ? start : rows.back().seq - 1};
        if (categories) g.categories.assign(categories, categories + categoryCount);
        if (severities) g.severities.assign(severities, severities + severityCount);
        for (uint32_t i = 0; subcategories && i < subcategoryCount; ++i)
            g.subcats.emplace_back(subcategories[i] ? subcategories[i] : "");
    }
    if (rows.empty()) {
        *out = sim::emptyList();
        return 0;
    }
    *out = sim::buildList(rows);
    return *out ? 0 : PLAT_ERR_CLOG_NO_SPACE;
}

int XJVQLWRAPExportLog(char **path, int) {
    if (path == nullptr) return PLAT_ERR_CLOG_EXPORT_FAILED;
    *path = nullptr;
    if (uint32_t f = sim::fault("XJVQLWRAPExportLog")) return static_cast<int>(f);
    sim::chassisLogFlush();
    static unsigned counter = 0;
    char name[96];
    std::snprintf(name, sizeof name, "/tmp/chassislog_%d_%u.xml", static_cast<int>(getpid()), ++counter);
    // Written privately under a temporary name and renamed when complete: an export cut short leaves no
    // partial file under the export's name.
    const std::string host = sim::hostPath(name);
    if (host.empty()) return PLAT_ERR_CLOG_EXPORT_FAILED;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Events>\n";
    sim::Stmt s("SELECT seq, category, severity, agent, time, msgid FROM chassis_log ORDER BY seq DESC");
    static const char *const kCategory[] = {"Unknown", "System", "Storage", "Updates", "Audit", "Config", "Worknotes"};
    while (s.step()) {
        const int64_t cat = s.integer(1);
        out << "<Event SeqNumber=\"" << s.integer(0) << "\" Category=\"" << kCategory[cat >= 1 && cat <= 6 ? cat : 0]
            << "\" AgentID=\"" << sim::agentName(s.integer(3)) << "\" Severity=\"" << sim::severityWord(s.integer(2))
            << "\" Timestamp=\"" << sim::formatTime(s.integer(4), "%Y-%m-%dT%H:%M:%SZ", true) << "\">\n"
            << "  <MessageID>" << textkit::xmlEscape(s.text(5)) << "</MessageID>\n"
            << "  <Message>" << textkit::xmlEscape(sim::messageOf(s.integer(0))) << "</Message>\n</Event>\n";
    }
    out << "</Events>\n";
    if (!s.ok() || !privfile::writeWhole(host, out.str())) return PLAT_ERR_CLOG_EXPORT_FAILED;
    *path = strdup(name);
    return *path ? 0 : PLAT_ERR_CLOG_NO_SPACE;
}

void XJVQLWRAPFreeGeneric(void *p) {
    if (p != sim::emptyList()) std::free(p);
}

// A submitted event is journalled (kind "event", detail its arguments) and becomes a record of the log.
uint32_t XJVQLWRAPSubmitEvent(const char *msgId, uint32_t arg1, uint32_t arg2) {
    if (msgId == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("XJVQLWRAPSubmitEvent")) return f;
    sim::journal("event", msgId, std::to_string(arg1) + "," + std::to_string(arg2));
    return sim::chassisLogAdd(msgId) != 0 ? 0 : sim::kStoreFailure;
}

uint32_t XJVQLWRAPSubmitEventPrintfStyle(const char *msgId, uint32_t, uint32_t, const char *fmt, ...) {
    if (msgId == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("XJVQLWRAPSubmitEvent")) return f;
    char args[1024] = "";
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(args, sizeof args, fmt, ap);
        va_end(ap);
    }
    sim::journal("event", msgId, args);
    std::vector<std::string> list;
    if (args[0] != '\0') list.emplace_back(args);
    return sim::chassisLogAdd(msgId, list) != 0 ? 0 : sim::kStoreFailure;
}

uint32_t ZHCLogClear(uint32_t sid) {
    if (uint32_t f = sim::fault("ZHCLogClear")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CLEAR_LOGS)) return r;
    return sim::chassisLogClear() ? 0 : sim::kStoreFailure;
}

uint32_t SelGetAttributes(uint32_t *count, uint32_t *size) {
    return sim::textCount("SelGetAttributes", sim::TextLog::Sel, count, size);
}
uint32_t SELGetLog_txt(uint32_t count, uint32_t start, char *buffer, uint32_t size) {
    return sim::textGet("SELGetLog_txt", sim::TextLog::Sel, count, start, buffer, size);
}
uint32_t ZHCLogGetcount(uint32_t *count, uint32_t *size) {
    return sim::textCount("ZHCLogGetcount", sim::TextLog::Zhc, count, size);
}
uint32_t ZHCLogGet(uint32_t count, uint32_t start, char *buffer, uint32_t size) {
    return sim::textGet("ZHCLogGet", sim::TextLog::Zhc, count, start, buffer, size);
}
uint32_t TracelogGetcount(uint32_t *count, uint32_t *size) {
    return sim::textCount("TracelogGetcount", sim::TextLog::Trace, count, size);
}
uint32_t TraceLogGetLog_txt(uint32_t count, uint32_t start, char *buffer, uint32_t size) {
    return sim::textGet("TraceLogGetLog_txt", sim::TextLog::Trace, count, start, buffer, size);
}

// ------------------------------------------------------------------------------------------- servers' logs
} // extern "C"

namespace sim {

// Action 0x17 of bm_blade_actions_clt: the server's event log into the named controller file.
uint32_t serverLogToFile(const BladeLoc *loc, uint32_t sid, const char *data, uint32_t size) {
    if (uint32_t f = sim::fault("bm_blade_actions_clt.23")) return f;
    // An extension slot holds no server of its own: not present.
    if (uint32_t st = sim::serverState(loc, false); st != 0)
        return st == PLAT_ERR_EXTENSION_SLOT ? uint32_t{PLAT_ERR_SERVER_NOT_PRESENT} : st;
    if (!sim::sessionPrivileges(sid)) return PLAT_ERR_PRIVILEGE;
    if (data == nullptr || size == 0) return sim::kNotFound;
    const std::string name(data, strnlen(data, size));
    const std::string host = sim::hostPath(name);
    if (host.empty()) return sim::kNotFound;
    std::vector<BmSelFileRecord> recs;
    sim::Stmt s("SELECT time, severity, text FROM server_log WHERE loc=?1 ORDER BY id");
    s.bind(1, sim::locText(loc));
    while (s.step()) {
        BmSelFileRecord r{};
        textkit::copyBounded(r.time, sizeof r.time, sim::formatTime(s.integer(0), "%a %b %d %Y %H:%M:%S"));
        const int64_t sev = s.integer(1);
        textkit::copyBounded(r.severity, sizeof r.severity, sim::kServerSeverity[sev >= 0 && sev <= 6 ? sev : 0]);
        textkit::copyBounded(r.text, sizeof r.text, s.text(2));
        recs.push_back(r);
    }
    // The file's state word: ready, unless the server's facts hold another (selFileState: a file not ready yet).
    const auto state =
        static_cast<uint32_t>(sim::factInt("server", sim::locText(loc), "selFileState", BM_SEL_FILE_READY));
    BmSelFileHeader head{0, static_cast<uint32_t>(recs.size()), state};
    std::string bytes(reinterpret_cast<const char *>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char *>(recs.data()), recs.size() * sizeof(BmSelFileRecord));
    return privfile::writeWhole(host, bytes) ? 0 : sim::kStoreFailure;
}

// Kind 0x20 of bm_get_blade_info: the storage-array record with the sled's event log.
uint32_t storageArrayInfo(uint32_t slot, void *buffer, uint32_t size) {
    if (buffer == nullptr || size < sizeof(BmStorageArrayInfo)) return sim::kNotFound;
    if (!MMSIsBrumbold(static_cast<int>(slot))) return PLAT_ERR_SERVER_NOT_PRESENT;
    auto *info = static_cast<BmStorageArrayInfo *>(buffer);
    // The block holds the newest records, oldest first.
    sim::Stmt s("SELECT time, severity, text FROM (SELECT id, time, severity, text FROM server_log WHERE loc=?1 "
                "ORDER BY id DESC LIMIT ?2) ORDER BY id");
    s.bind(1, std::to_string(slot)).bind(2, int64_t{BM_STORAGE_LOG_MAX});
    uint16_t n = 0;
    while (s.step() && n < BM_STORAGE_LOG_MAX) {
        BmStorageLogRecord &r = info->log[n++];
        r.time = static_cast<uint32_t>(s.integer(0));
        r.severity = static_cast<uint32_t>(s.integer(1));
        textkit::copyBounded(r.text, sizeof r.text, s.text(2));
    }
    info->logCount = n;
    return 0;
}

} // namespace sim

extern "C" {

uint32_t BladeClearSelClt(uint32_t sid, const BladeLoc *loc) {
    if (uint32_t f = sim::fault("BladeClearSelClt")) return f;
    if (uint32_t st = sim::serverState(loc, true); st != 0) return st;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CLEAR_LOGS)) return r;
    sim::Stmt s("DELETE FROM server_log WHERE loc=?1");
    s.bind(1, sim::locText(loc));
    return s.run() ? 0 : sim::kStoreFailure;
}

} // extern "C"
