// Chassis log service: submitted events and log records kept in the store with an index per filter dimension, retrieved newest
// first; the legacy text logs (system event log, controller log, trace log) are views of the same store;
// the servers' own event logs.
//
// A filtered retrieval walks one index: the most selective dimension given (sub-category, agent, category
// with or without severity, severity), one cursor per value of it, merged by sequence number; the other
// filters are tested on the rows the cursors yield. The work therefore follows the records returned, not the
// size of the log.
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
#include <memory>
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
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::strchr(" .-_:/()'!?@#*+[]", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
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

std::string xmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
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

int agentCode(const nlohmann::json &v) {
    if (v.is_number()) return v.get<int>();
    const std::string s = v.is_string() ? v.get<std::string>() : "ZHC";
    for (const auto &a : kAgents)
        if (textkit::equalNoCase(a.name, s)) return a.code;
    return VQLOG_AGENT_ZHC;
}

// ------------------------------------------------------------------------------------------- records
struct Tlv {
    int tag;
    std::string value;
};

int64_t insertRecord(int category, int severity, int agent, int64_t time, std::string_view msgId,
                     const std::vector<Tlv> &tlvs) {
    Tx tx;
    Stmt s("INSERT INTO chassis_log(category, severity, agent, time, msgid, subcat) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, int64_t{category})
        .bind(2, int64_t{severity})
        .bind(3, int64_t{agent})
        .bind(4, time)
        .bind(5, msgId.substr(0, 8))
        .bind(6, subcategoryOf(msgId));
    if (!s.run()) return 0;
    const int64_t seq = sqlite3_last_insert_rowid(db());
    int64_t ord = 0;
    for (const Tlv &t : tlvs) {
        Stmt v("INSERT INTO chassis_log_tlv(seq, ord, tag, value) VALUES(?1, ?2, ?3, ?4)");
        v.bind(1, seq).bind(2, ++ord).bind(3, int64_t{t.tag});
        v.bind(4, t.value);
        if (!v.run()) return 0;
    }
    return tx.commit() ? seq : 0;
}

struct MessageDef {
    int category = VQLOG_CATEGORY_SYSTEM;
    int severity = VQLOG_SEVERITY_INFO;
    std::string text;
};

MessageDef messageDef(std::string_view msgId, const std::vector<std::string> &args) {
    MessageDef d;
    d.category = static_cast<int>(factInt("message", msgId, "category", VQLOG_CATEGORY_SYSTEM));
    d.severity = static_cast<int>(factInt("message", msgId, "severity", VQLOG_SEVERITY_INFO));
    const std::string tmpl = factOr("message", msgId, "en", std::string(msgId));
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

// ------------------------------------------------------------------------------------------- seeding
bool seedLogs(const nlohmann::json &profile) {
    bool ok = true;
    if (auto it = profile.find("chassisLog"); it != profile.end() && it->is_array()) {
        for (const auto &r : *it) {
            const std::string msgId = r.value("msgId", std::string());
            std::vector<std::string> args;
            if (auto a = r.find("args"); a != r.end() && a->is_array())
                for (const auto &x : *a) args.push_back(x.is_string() ? x.get<std::string>() : x.dump());
            const MessageDef d = messageDef(msgId, args);
            std::vector<Tlv> tlvs = recordTlvs(d, args, r.value("fqdd", std::string()));
            if (auto raw = r.find("raw"); raw != r.end() && raw->is_string()) {
                std::string bytes;
                const std::string hex = raw->get<std::string>();
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    bytes.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
                tlvs.push_back({VQLOG_TLV_RAW_EVENT_DATA, bytes});
            }
            ok = insertRecord(d.category, d.severity, agentCode(r.value("agent", nlohmann::json("ZHC"))),
                              parseProfileTime(r.value("time", nlohmann::json(0))), msgId, tlvs) != 0 &&
                 ok;
        }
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

struct Filter {
    uint16_t agent = 0;
    std::vector<int64_t> categories, severities;
    std::vector<std::string> subcats;
    int64_t startTime = 0, endTime = 0;

    bool matches(const Row &r) const {
        if (agent != 0 && r.agent != agent) return false;
        if (!categories.empty() && std::find(categories.begin(), categories.end(), r.category) == categories.end())
            return false;
        if (!severities.empty() && std::find(severities.begin(), severities.end(), r.severity) == severities.end())
            return false;
        if (!subcats.empty() && std::find(subcats.begin(), subcats.end(), r.subcat) == subcats.end()) return false;
        if (startTime != 0 && r.time < startTime) return false;
        if (endTime != 0 && r.time > endTime) return false;
        return true;
    }
};

// One cursor over one value of the driving index, yielding rows at or below a sequence number, newest first.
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

std::vector<std::unique_ptr<Source>> openSources(const Filter &f, int64_t startSeq) {
    std::vector<std::unique_ptr<Source>> out;
    auto add = [&](const char *where, auto &&binder) {
        const std::string sql = std::string(kCols) + where + " ORDER BY seq DESC";
        auto s = std::make_unique<Source>(sql.c_str());
        binder(s->cur);
        s->advance();
        out.push_back(std::move(s));
    };
    if (!f.subcats.empty()) {
        std::vector<std::string> seen;
        for (const std::string &w : f.subcats) {
            if (std::find(seen.begin(), seen.end(), w) != seen.end()) continue;
            seen.push_back(w);
            add("WHERE subcat=?1 AND seq<=?2", [&](Stmt &c) { c.bind(1, w).bind(2, startSeq); });
        }
    } else if (f.agent != 0) {
        add("WHERE agent=?1 AND seq<=?2", [&](Stmt &c) { c.bind(1, int64_t{f.agent}).bind(2, startSeq); });
    } else if (!f.categories.empty()) {
        std::vector<int64_t> cats = f.categories;
        std::sort(cats.begin(), cats.end());
        cats.erase(std::unique(cats.begin(), cats.end()), cats.end());
        std::vector<int64_t> sevs = f.severities;
        std::sort(sevs.begin(), sevs.end());
        sevs.erase(std::unique(sevs.begin(), sevs.end()), sevs.end());
        for (int64_t c : cats) {
            if (sevs.empty()) add("WHERE category=?1 AND seq<=?2", [&](Stmt &k) { k.bind(1, c).bind(2, startSeq); });
            else
                for (int64_t s : sevs)
                    add("WHERE category=?1 AND severity=?3 AND seq<=?2",
                        [&](Stmt &k) { k.bind(1, c).bind(2, startSeq).bind(3, s); });
        }
    } else if (!f.severities.empty()) {
        std::vector<int64_t> sevs = f.severities;
        std::sort(sevs.begin(), sevs.end());
        sevs.erase(std::unique(sevs.begin(), sevs.end()), sevs.end());
        for (int64_t s : sevs) add("WHERE severity=?1 AND seq<=?2", [&](Stmt &k) { k.bind(1, s).bind(2, startSeq); });
    } else {
        add("WHERE seq<=?1", [&](Stmt &c) { c.bind(1, startSeq); });
    }
    return out;
}

// The matching rows at or below startSeq, newest first, at most max of them (0: all).
bool findRows(const Filter &f, int64_t startSeq, uint32_t max, std::vector<Row> &rows) {
    auto sources = openSources(f, startSeq);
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
    return true;
}

// Lays the rows out as a record list (malloc'd; the caller frees it with XJVQLWRAPFreeGeneric).
ChassisLogRecordList *buildList(const std::vector<Row> &rows) {
    std::string bytes;
    bytes.resize(sizeof(ChassisLogRecordList));
    for (const Row &r : rows) {
        Stmt tlvQ("SELECT tag, value FROM chassis_log_tlv WHERE seq=?1 ORDER BY ord");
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
int64_t chassisLogAdd(std::string_view msgId, const std::vector<std::string> &args, std::string_view fqdd, int agent) {
    // The arguments are outside text (user names, addresses): data, never a line break of the record's message.
    std::vector<std::string> data;
    data.reserve(args.size());
    for (const std::string &a : args) data.push_back(textkit::asData(a));
    const MessageDef d = messageDef(msgId, data);
    return insertRecord(d.category, d.severity, agent == 0 ? VQLOG_AGENT_ZHC : agent, now(), msgId,
                        recordTlvs(d, data, fqdd));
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
    if (text == "zhc failover") {
        chassisLogAdd("ZHC8610");
        return;
    }
    // "<module> <action word>" of an accepted power action.
    const size_t space = text.rfind(' ');
    if (space == std::string_view::npos) return;
    const std::string_view module = text.substr(0, space), word = text.substr(space + 1);
    const bool off = word == "powerdown" || word == "graceshutdown" || word == "nongraceshutdown";
    const bool reset = word == "reset" || word == "hardreset";
    if (module == "chassis") {
        const char *id = word == "powerup"      ? "ZHC8601"
                         : off                  ? "ZHC8602"
                         : word == "powercycle" ? "ZHC8603"
                         : reset                ? "ZHC8604"
                                                : nullptr;
        if (id) chassisLogAdd(id, {}, "System.Chassis.1");
    } else if (module.rfind("server ", 0) == 0) {
        const std::string n(module.substr(7));
        const char *id = word == "powerup"      ? "SRV0101"
                         : off                  ? "SRV0102"
                         : word == "powercycle" ? "SRV0103"
                         : reset                ? "SRV0104"
                                                : nullptr;
        if (id) chassisLogAdd(id, {n}, "System.Modular." + n);
    } else if (module.rfind("switch-", 0) == 0 && word == "powercycle") {
        chassisLogAdd("IOM0101", {std::string(module)});
    }
}

int64_t chassisLogAddRecord(int category, int severity, int agent, int64_t time, std::string_view msgId,
                            const std::vector<std::pair<int, std::string>> &tlvs) {
    std::vector<Tlv> t;
    for (const auto &[tag, value] : tlvs) t.push_back({tag, value});
    return insertRecord(category, severity, agent, time, msgId, t);
}

bool chassisLogSeed(const nlohmann::json &profile) { return seedLogs(profile); }

namespace {

// Clears the records of one agent or one category (the legacy logs that are views of the chassis log).
uint32_t clearView(const char *op, uint32_t sid, const char *where, int64_t value) {
    if (uint32_t f = fault(op)) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CLEAR_LOGS)) return r;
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
    sim::Filter f;
    f.agent = agent;
    for (uint32_t i = 0; categories && i < categoryCount; ++i) f.categories.push_back(categories[i]);
    for (uint32_t i = 0; severities && i < severityCount; ++i) f.severities.push_back(severities[i]);
    for (uint32_t i = 0; subcategories && i < subcategoryCount; ++i)
        if (subcategories[i] != nullptr) f.subcats.push_back(textkit::toUpper(subcategories[i]));
    f.startTime = startTime;
    f.endTime = endTime;
    std::vector<sim::Row> rows;
    if (!sim::findRows(f, static_cast<int64_t>(startSeq), maxCount, rows)) return static_cast<int>(sim::kStoreFailure);
    *out = sim::buildList(rows);
    return *out ? 0 : PLAT_ERR_CLOG_NO_SPACE;
}

int XJVQLWRAPExportLog(char **path, int) {
    if (path == nullptr) return PLAT_ERR_CLOG_EXPORT_FAILED;
    *path = nullptr;
    if (uint32_t f = sim::fault("XJVQLWRAPExportLog")) return static_cast<int>(f);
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
            << "  <MessageID>" << sim::xmlEscape(s.text(5)) << "</MessageID>\n"
            << "  <Message>" << sim::xmlEscape(sim::messageOf(s.integer(0))) << "</Message>\n</Event>\n";
    }
    out << "</Events>\n";
    if (!s.ok() || !privfile::writeWhole(host, out.str())) return PLAT_ERR_CLOG_EXPORT_FAILED;
    *path = strdup(name);
    return *path ? 0 : PLAT_ERR_CLOG_NO_SPACE;
}

void XJVQLWRAPFreeGeneric(void *p) { std::free(p); }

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
    sim::Tx tx;
    if (!sim::exec("DELETE FROM chassis_log_tlv; DELETE FROM chassis_log;")) return sim::kStoreFailure;
    return tx.commit() ? 0 : sim::kStoreFailure;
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
