// The state store: connection, schema, generic tables, journal, faults, clock and seeding.
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "hooks.h"
#include "text_kit.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace sim {
namespace {

struct Connection {
    sqlite3 *handle = nullptr;
    pid_t pid = 0;
    std::string path;
    std::string family;
    std::string root;
    bool pathChosen = false;
    int faultRows = -1; // unknown
    // Prepared statements kept for reuse, by SQL text; they belong to `idleOwner`.
    std::unordered_map<std::string, std::vector<sqlite3_stmt *>> idle;
    sqlite3 *idleOwner = nullptr;
};

Connection &conn() {
    static Connection c;
    return c;
}

// The last failure of the store that a caller can do something about (full, read-only, unreadable), kept so
// that a check of the store can name its cause.
int gLastFailure = SQLITE_OK;

void noteFailure(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR: gLastFailure = rc & 0xFF; break;
    default: break;
    }
}

constexpr const char *kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS cfg(key TEXT NOT NULL, idx INTEGER NOT NULL, value TEXT NOT NULL,
                               PRIMARY KEY(key, idx)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS facts(kind TEXT NOT NULL, id TEXT NOT NULL, field TEXT NOT NULL, value TEXT NOT NULL,
                                 ord INTEGER NOT NULL, PRIMARY KEY(kind, id, field)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS props(class TEXT NOT NULL, pset TEXT NOT NULL, loc TEXT NOT NULL, key TEXT NOT NULL,
                                 value TEXT NOT NULL, ord INTEGER NOT NULL,
                                 PRIMARY KEY(class, pset, loc, key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS users(idx INTEGER PRIMARY KEY, name TEXT NOT NULL, salt BLOB, hash BLOB,
                                 priv INTEGER NOT NULL, enabled INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(sid INTEGER PRIMARY KEY AUTOINCREMENT, user TEXT NOT NULL, userIndex INTEGER,
                                    type INTEGER NOT NULL, priv INTEGER NOT NULL, addr TEXT, started INTEGER);
CREATE TABLE IF NOT EXISTS journal(seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, clock INTEGER,
                                   text TEXT, detail TEXT);
CREATE INDEX IF NOT EXISTS journal_kind ON journal(kind, seq);
CREATE TABLE IF NOT EXISTS faults(op TEXT PRIMARY KEY, status INTEGER NOT NULL, remaining INTEGER NOT NULL)
    WITHOUT ROWID;
)SQL";

std::string stateHome() {
    if (const char *x = std::getenv("XDG_STATE_HOME"); x && *x) return x;
    if (const char *h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/state";
    return "/tmp";
}

void resolvePath(Connection &c) {
    if (c.pathChosen) return;
    if (const char *p = std::getenv("VELMAR_SIM_STORE"); p && *p) c.path = p;
    else c.path = stateHome() + "/velmar/chassis.db";
    c.family = defaultFamily();
    c.pathChosen = true;
}

void resolveRoot(Connection &c) {
    if (const char *r = std::getenv("VELMAR_SIM_ROOT"); r && *r) c.root = r;
    else c.root = (fs::path(c.path).parent_path() / "root").string();
}

bool applySchema(sqlite3 *h) {
    if (sqlite3_exec(h, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const ServiceHooks *s = kServiceHooks; s->name; ++s)
        if (s->schema && sqlite3_exec(h, s->schema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    return true;
}

sqlite3 *openConnection() {
    Connection &c = conn();
    resolvePath(c);
    resolveRoot(c);
    std::error_code ec;
    const fs::path dir = fs::path(c.path).parent_path();
    if (!dir.empty() && !fs::exists(dir, ec) && fs::create_directories(dir, ec))
        ::chmod(dir.c_str(), 0700); // a store directory of our own is private
    // The store holds community strings, bind passwords and hashes: a new store is private (0600), and SQLite
    // gives its WAL and shared-memory files the store's own mode.
    if (const int fd = ::open(c.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    sqlite3 *h = nullptr;
    if (const int rc = sqlite3_open_v2(c.path.c_str(), &h,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        rc != SQLITE_OK) {
        noteFailure(rc);
        if (h) sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, 10000);
    sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;", nullptr, nullptr,
                 nullptr);
    c.handle = h;
    c.pid = getpid();
    c.faultRows = -1;

    // Create and seed a new store once, even when two processes start at the same time.
    bool seeded = false;
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT value FROM meta WHERE key='seeded'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            seeded = true;
        sqlite3_finalize(st);
    }
    if (!seeded) {
        if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return h;
        bool ok = applySchema(h);
        sqlite3_stmt *st = nullptr;
        bool already = false;
        if (ok && sqlite3_prepare_v2(h, "SELECT value FROM meta WHERE key='seeded'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            already = true;
        sqlite3_finalize(st);
        if (ok && !already) {
            json profile = loadProfile(c.family);
            ok = seed(profile);
        }
        sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    }
    fs::create_directories(fs::path(c.root) / "fwupd", ec);
    fs::create_directories(fs::path(c.root) / "tmp", ec);
    return h;
}

void deepMerge(json &into, const json &from) {
    if (!into.is_object() || !from.is_object()) {
        into = from;
        return;
    }
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (into.contains(it.key()) && into[it.key()].is_object() && it.value().is_object())
            deepMerge(into[it.key()], it.value());
        else into[it.key()] = it.value();
    }
}

std::string valueText(const json &v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    if (v.is_null()) return "";
    return v.dump();
}

bool naturalLess(const std::string &a, const std::string &b) {
    const bool an = !a.empty() && std::all_of(a.begin(), a.end(), ::isdigit);
    const bool bn = !b.empty() && std::all_of(b.begin(), b.end(), ::isdigit);
    if (an && bn) {
        // any number of digits: the shorter number (without leading zeros) is the smaller one
        const std::string_view x = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
        const std::string_view y = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
        if (x.size() != y.size()) return x.size() < y.size();
        return x < y;
    }
    // "1a" style locations: by leading number, then the rest.
    auto lead = [](const std::string &s) { return s.empty() || !::isdigit(s[0]) ? -1LL : std::atoll(s.c_str()); };
    const long long la = lead(a), lb = lead(b);
    if (la != lb) return la < lb;
    return a < b;
}

} // namespace

std::string defaultFamily() {
    if (const char *f = std::getenv("VELMAR_SIM_FAMILY"); f && *f) return f;
    return "blade";
}

sqlite3 *db() {
    Connection &c = conn();
    if (c.handle != nullptr && c.pid != getpid()) {
        // A forked child never uses its parent's connection (nor its statements); it opens its own.
        c.idle.clear();
        c.idleOwner = nullptr;
        c.handle = nullptr;
    }
    if (c.handle == nullptr) openConnection();
    return c.handle;
}

void close() {
    Connection &c = conn();
    if (c.handle != nullptr && c.pid == getpid() && c.idleOwner == c.handle)
        for (auto &[sql, list] : c.idle)
            for (sqlite3_stmt *st : list) sqlite3_finalize(st);
    c.idle.clear();
    c.idleOwner = nullptr;
    if (c.handle != nullptr && c.pid == getpid()) sqlite3_close(c.handle);
    c.handle = nullptr;
}

void useStore(const std::string &path, const std::string &family) {
    close();
    Connection &c = conn();
    c.path = path;
    c.family = family.empty() ? defaultFamily() : family;
    c.pathChosen = true;
    c.root.clear();
}

const std::string &storePath() {
    resolvePath(conn());
    return conn().path;
}

const std::string &rootDir() {
    Connection &c = conn();
    resolvePath(c);
    if (c.root.empty()) resolveRoot(c);
    return c.root;
}

std::string dumpText(const nlohmann::json &value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string hostPath(std::string_view controllerPath) {
    if (controllerPath.empty() || controllerPath[0] != '/' || textkit::hasParentComponent(controllerPath)) return {};
    if (controllerPath.find('\0') != std::string_view::npos) return {};
    std::string mapped = rootDir();
    // Every component that exists below the root must be a real directory or file: a symbolic link planted
    // under the root could lead anywhere.
    bool exists = true;
    size_t pos = 0;
    while (pos < controllerPath.size()) {
        size_t end = controllerPath.find('/', pos + 1);
        if (end == std::string_view::npos) end = controllerPath.size();
        mapped.append(controllerPath.substr(pos, end - pos));
        pos = end;
        if (!exists) continue;
        struct stat st {};
        if (::lstat(mapped.c_str(), &st) != 0) exists = false;
        else if (S_ISLNK(st.st_mode)) return {};
    }
    return mapped;
}

// ------------------------------------------------------------------------------------------- statements
// Reusing prepared statements keeps a long listing from preparing the same few statements hundreds of times.
Stmt::Stmt(const char *sql) {
    sqlite3 *h = db();
    if (h == nullptr || sql == nullptr) {
        ok_ = false;
        return;
    }
    Connection &c = conn();
    if (c.idleOwner != h) {
        c.idle.clear(); // statements of a closed (or a parent process's) connection are not ours
        c.idleOwner = h;
    }
    sql_ = sql;
    auto it = c.idle.find(sql_);
    if (it != c.idle.end() && !it->second.empty()) {
        st_ = it->second.back();
        it->second.pop_back();
        return;
    }
    ok_ = sqlite3_prepare_v2(h, sql, -1, &st_, nullptr) == SQLITE_OK;
    if (!ok_) noteFailure(sqlite3_errcode(h));
}
Stmt::~Stmt() {
    if (st_ == nullptr) return;
    Connection &c = conn();
    if (c.handle != nullptr && c.idleOwner == c.handle && sqlite3_db_handle(st_) == c.handle) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        auto &list = c.idle[sql_];
        if (list.size() < 4) {
            list.push_back(st_);
            return;
        }
    }
    sqlite3_finalize(st_);
}
Stmt &Stmt::bind(int i, std::string_view v) {
    if (ok_) ok_ = sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
}
Stmt &Stmt::bindBlob(int i, std::string_view bytes) {
    if (ok_)
        ok_ = sqlite3_bind_blob(st_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
}
Stmt &Stmt::bind(int i, int64_t v) {
    if (ok_) ok_ = sqlite3_bind_int64(st_, i, v) == SQLITE_OK;
    return *this;
}
Stmt &Stmt::bindNull(int i) {
    if (ok_) ok_ = sqlite3_bind_null(st_, i) == SQLITE_OK;
    return *this;
}
bool Stmt::step() {
    if (!ok_) return false;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        ok_ = false;
        noteFailure(rc);
    }
    return false;
}
bool Stmt::run() {
    while (step()) {}
    return ok_;
}
std::string Stmt::text(int col) const {
    const unsigned char *t = sqlite3_column_text(st_, col);
    return t ? std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(st_, col)))
             : std::string();
}
int64_t Stmt::integer(int col) const { return sqlite3_column_int64(st_, col); }
bool Stmt::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

bool exec(const char *sql) {
    sqlite3 *h = db();
    return h != nullptr && sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Tx::Tx() {
    sqlite3 *h = db();
    if (h == nullptr) return;
    if (sqlite3_get_autocommit(h) == 0) {
        static unsigned counter = 0;
        name_ = "sp" + std::to_string(++counter);
        savepoint_ = true;
        ok_ = sqlite3_exec(h, ("SAVEPOINT " + name_).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    } else {
        ok_ = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
}
Tx::~Tx() {
    if (!ok_ || done_) return;
    sqlite3 *h = db();
    if (savepoint_) {
        sqlite3_exec(h, ("ROLLBACK TO " + name_ + "; RELEASE " + name_).c_str(), nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}
bool Tx::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    sqlite3 *h = db();
    const std::string sql = savepoint_ ? "RELEASE " + name_ : std::string("COMMIT");
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) noteFailure(rc);
    return rc == SQLITE_OK;
}

uint32_t storeState(std::string &cause) {
    cause.clear();
    sqlite3 *h = db();
    int rc = h == nullptr ? SQLITE_CANTOPEN
                          : sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(h, "main") == 1) rc = SQLITE_READONLY;
    if (rc == SQLITE_OK) rc = gLastFailure;
    switch (rc & 0xFF) {
    case SQLITE_OK: return 0;
    case SQLITE_FULL: cause = "the store's file system is full"; break;
    case SQLITE_READONLY: cause = "the store is read-only"; break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: cause = "the store is not a readable database"; break;
    default: cause = "the store cannot be opened or read"; break;
    }
    cause += " (" + storePath() + ")";
    return kStoreFailure;
}

// ------------------------------------------------------------------------------------------- cfg
std::optional<std::string> cfgGet(std::string_view key, int64_t idx) {
    Stmt s("SELECT value FROM cfg WHERE key=?1 AND idx=?2");
    s.bind(1, key).bind(2, idx);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

bool cfgSet(std::string_view key, std::string_view value, int64_t idx) {
    Tx tx;
    Stmt s(
        "INSERT INTO cfg(key, idx, value) VALUES(?1, ?2, ?3) ON CONFLICT(key, idx) DO UPDATE SET value=excluded.value");
    s.bind(1, key).bind(2, idx).bind(3, value);
    return s.run() && tx.commit();
}

namespace {
// Runs a bound DELETE; true when it removed a row.
bool removed(Stmt &s) { return s.run() && sqlite3_changes(db()) > 0; }
} // namespace

bool cfgUnset(std::string_view key, int64_t idx) {
    Tx tx;
    Stmt s("DELETE FROM cfg WHERE key=?1 AND idx=?2");
    s.bind(1, key).bind(2, idx);
    return removed(s) && tx.commit();
}

bool cfgExists(std::string_view key) {
    Stmt s("SELECT 1 FROM cfg WHERE key=?1 LIMIT 1");
    s.bind(1, key);
    return s.step();
}

// ------------------------------------------------------------------------------------------- facts
std::optional<std::string> fact(std::string_view kind, std::string_view id, std::string_view field) {
    Stmt s("SELECT value FROM facts WHERE kind=?1 AND id=?2 AND field=?3");
    s.bind(1, kind).bind(2, id).bind(3, field);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

std::string factOr(std::string_view kind, std::string_view id, std::string_view field, std::string_view def) {
    auto v = fact(kind, id, field);
    return v ? *v : std::string(def);
}

int64_t factInt(std::string_view kind, std::string_view id, std::string_view field, int64_t def) {
    auto v = fact(kind, id, field);
    if (!v || v->empty()) return def;
    return std::strtoll(v->c_str(), nullptr, 0);
}

bool setFact(std::string_view kind, std::string_view id, std::string_view field, std::string_view value) {
    Tx tx;
    Stmt s("INSERT INTO facts(kind, id, field, value, ord) VALUES(?1, ?2, ?3, ?4, "
           "(SELECT COALESCE(MAX(ord), 0) + 1 FROM facts WHERE kind=?1 AND id=?2)) "
           "ON CONFLICT(kind, id, field) DO UPDATE SET value=excluded.value");
    s.bind(1, kind).bind(2, id).bind(3, field).bind(4, value);
    return s.run() && tx.commit();
}

bool unsetFact(std::string_view kind, std::string_view id, std::string_view field) {
    Tx tx;
    Stmt s("DELETE FROM facts WHERE kind=?1 AND id=?2 AND field=?3");
    s.bind(1, kind).bind(2, id).bind(3, field);
    return removed(s) && tx.commit();
}

std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> factsOfKind(
    std::string_view kind) {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
    Stmt s("SELECT id, field, value FROM facts WHERE kind=?1 ORDER BY id, ord");
    s.bind(1, kind);
    while (s.step()) {
        std::string id = s.text(0);
        if (out.empty() || out.back().first != id)
            out.emplace_back(std::move(id), std::vector<std::pair<std::string, std::string>>{});
        out.back().second.emplace_back(s.text(1), s.text(2));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto &a, const auto &b) { return naturalLess(a.first, b.first); });
    return out;
}

std::vector<std::string> factIds(std::string_view kind) {
    std::vector<std::string> ids;
    Stmt s("SELECT DISTINCT id FROM facts WHERE kind=?1");
    s.bind(1, kind);
    while (s.step()) ids.push_back(s.text(0));
    std::sort(ids.begin(), ids.end(), naturalLess);
    return ids;
}

std::vector<std::pair<std::string, std::string>> factFields(std::string_view kind, std::string_view id) {
    std::vector<std::pair<std::string, std::string>> out;
    Stmt s("SELECT field, value FROM facts WHERE kind=?1 AND id=?2 ORDER BY ord");
    s.bind(1, kind).bind(2, id);
    while (s.step()) out.emplace_back(s.text(0), s.text(1));
    return out;
}

std::vector<FactRow> factRows(std::string_view kind) {
    // Rows come in key order (ids as text, fields by name); the id blocks are then put in natural order.
    std::vector<FactRow> rows;
    std::vector<std::pair<size_t, size_t>> blocks; // [begin, end) of each id
    Stmt s("SELECT id, field, value FROM facts WHERE kind=?1");
    s.bind(1, kind);
    while (s.step()) {
        rows.push_back({s.text(0), s.text(1), s.text(2)});
        if (blocks.empty() || rows[blocks.back().first].id != rows.back().id)
            blocks.emplace_back(rows.size() - 1, rows.size());
        blocks.back().second = rows.size();
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [&](const auto &a, const auto &b) { return naturalLess(rows[a.first].id, rows[b.first].id); });
    std::vector<FactRow> ordered;
    ordered.reserve(rows.size());
    for (const auto &[b, e] : blocks)
        for (size_t i = b; i < e; ++i) ordered.push_back(std::move(rows[i]));
    return ordered;
}

// ------------------------------------------------------------------------------------------- props
std::string propList(std::string_view cls, std::string_view set, std::string_view loc) {
    std::string list;
    Stmt s("SELECT key, value FROM props WHERE class=?1 AND pset=?2 AND loc=?3 ORDER BY ord");
    s.bind(1, cls).bind(2, set).bind(3, loc);
    while (s.step()) {
        if (!list.empty()) list += ',';
        list += s.text(0);
        list += '=';
        list += s.text(1);
    }
    return list;
}

bool propSet(std::string_view cls, std::string_view set, std::string_view loc, std::string_view key,
             std::string_view value) {
    Tx tx;
    Stmt s("INSERT INTO props(class, pset, loc, key, value, ord) VALUES(?1, ?2, ?3, ?4, ?5, "
           "(SELECT COALESCE(MAX(ord), 0) + 1 FROM props WHERE class=?1 AND pset=?2 AND loc=?3)) "
           "ON CONFLICT(class, pset, loc, key) DO UPDATE SET value=excluded.value");
    s.bind(1, cls).bind(2, set).bind(3, loc).bind(4, key).bind(5, value);
    return s.run() && tx.commit();
}

bool propUnset(std::string_view cls, std::string_view set, std::string_view loc, std::string_view key) {
    Tx tx;
    Stmt s("DELETE FROM props WHERE class=?1 AND pset=?2 AND loc=?3 AND key=?4");
    s.bind(1, cls).bind(2, set).bind(3, loc).bind(4, key);
    return removed(s) && tx.commit();
}

bool propExists(std::string_view cls, std::string_view set, std::string_view loc) {
    Stmt s("SELECT 1 FROM props WHERE class=?1 AND pset=?2 AND loc=?3 LIMIT 1");
    s.bind(1, cls).bind(2, set).bind(3, loc);
    return s.step();
}

uint32_t copyOut(const std::string &text, char *buf, uint32_t size) {
    if (buf == nullptr || size == 0) return kStoreFailure;
    textkit::copyBounded(buf, size, text);
    return 0;
}

// ------------------------------------------------------------------------------------------- journal
void journal(std::string_view kind, std::string_view text, std::string_view detail) {
    Stmt s("INSERT INTO journal(kind, clock, text, detail) VALUES(?1, ?2, ?3, ?4)");
    s.bind(1, kind).bind(2, clockMs()).bind(3, text).bind(4, detail);
    s.run();
    // Configuration changes, power actions and the like are also chassis-log records.
    chassisLogFromJournal(kind, text, detail);
}

std::vector<JournalEntry> journalEntries(std::string_view kind, int64_t afterSeq) {
    std::vector<JournalEntry> out;
    Stmt s(kind.empty() ? "SELECT seq, clock, kind, text, detail FROM journal WHERE seq > ?2 ORDER BY seq"
                        : "SELECT seq, clock, kind, text, detail FROM journal WHERE kind=?1 AND seq > ?2 ORDER BY seq");
    if (!kind.empty()) s.bind(1, kind);
    s.bind(2, afterSeq);
    while (s.step()) out.push_back({s.integer(0), s.integer(1), s.text(2), s.text(3), s.text(4)});
    return out;
}

// ------------------------------------------------------------------------------------------- faults
uint32_t fault(std::string_view op) {
    Connection &c = conn();
    if (db() == nullptr) return kStoreFailure;
    if (c.faultRows < 0) {
        Stmt n("SELECT COUNT(*) FROM faults");
        c.faultRows = n.step() ? static_cast<int>(n.integer(0)) : 0;
    }
    if (c.faultRows == 0) return 0;
    Stmt s("SELECT status, remaining FROM faults WHERE op=?1");
    s.bind(1, op);
    if (!s.step()) return 0;
    const uint32_t status = static_cast<uint32_t>(s.integer(0));
    const int64_t remaining = s.integer(1);
    if (remaining > 0) {
        Stmt u(remaining == 1 ? "DELETE FROM faults WHERE op=?1"
                              : "UPDATE faults SET remaining=remaining-1 WHERE op=?1");
        u.bind(1, op);
        u.run();
        if (remaining == 1) c.faultRows = -1;
    }
    return status;
}

bool setFault(std::string_view op, uint32_t status, int64_t count) {
    Stmt s(count == 0 ? "DELETE FROM faults WHERE op=?1"
                      : "INSERT INTO faults(op, status, remaining) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(op) DO UPDATE SET status=excluded.status, remaining=excluded.remaining");
    s.bind(1, op);
    if (count != 0) s.bind(2, static_cast<int64_t>(status)).bind(3, count);
    conn().faultRows = -1;
    return s.run();
}

// ------------------------------------------------------------------------------------------- clock
int64_t clockMs() {
    Stmt s("SELECT value FROM meta WHERE key='clock_ms'");
    return s.step() ? std::atoll(s.text(0).c_str()) : 0;
}

int64_t controllerTime() {
    return static_cast<int64_t>(::time(nullptr)) + clockMs() / 1000 + factInt("clock", "zhc", "offsetSeconds", 0);
}

void advanceClock(int64_t ms) {
    Stmt s("INSERT INTO meta(key, value) VALUES('clock_ms', ?1) "
           "ON CONFLICT(key) DO UPDATE SET value=CAST(CAST(value AS INTEGER) + ?1 AS TEXT)");
    s.bind(1, ms);
    s.run();
}

// ------------------------------------------------------------------------------------------- profiles
namespace {
// Deep-merges the JSON files of one family directory into a profile: base.json first, then the others by name.
void mergeProfileDir(json &merged, const fs::path &dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
        const bool ab = a.stem() == "base", bb = b.stem() == "base";
        if (ab != bb) return ab;
        return a.filename() < b.filename();
    });
    for (const auto &f : files) {
        std::ifstream in(f);
        json part = json::parse(in, nullptr, false, true);
        if (part.is_discarded()) continue;
        deepMerge(merged, part);
    }
}
} // namespace

// The built-in profile of the family, with the overlay of VELMAR_SIM_PROFILES (a directory holding
// <family>/*.json) merged over it when that is set.
nlohmann::json loadProfile(const std::string &family) {
    json merged = json::object();
    mergeProfileDir(merged, fs::path(VELMAR_PROFILE_DIR) / family);
    if (const char *d = std::getenv("VELMAR_SIM_PROFILES"); d && *d) mergeProfileDir(merged, fs::path(d) / family);
    merged["family"] = family;
    return merged;
}

bool seedCfg(const json &profile) {
    bool ok = true;
    auto it = profile.find("cfg");
    if (it == profile.end()) return ok;
    for (auto kv = it->begin(); kv != it->end(); ++kv) {
        const json &v = kv.value();
        auto one = [&](int64_t idx, const json &item) {
            Stmt s("INSERT OR REPLACE INTO cfg(key, idx, value) VALUES(?1, ?2, ?3)");
            s.bind(1, kv.key()).bind(2, idx).bind(3, valueText(item));
            ok = s.run() && ok;
        };
        if (v.is_array()) {
            for (size_t i = 0; i < v.size(); ++i) one(static_cast<int64_t>(i), v[i]);
        } else if (v.is_object()) {
            for (auto e = v.begin(); e != v.end(); ++e) one(std::atoll(e.key().c_str()), e.value());
        } else {
            one(0, v);
        }
    }
    return ok;
}

bool seed(const json &profile) {
    sqlite3 *h = db();
    if (h == nullptr) return false;
    bool ok = true;
    auto put = [&](const char *sql, auto &&binder) {
        Stmt s(sql);
        binder(s);
        ok = s.run() && ok;
    };
    ok = seedCfg(profile) && ok;
    if (auto it = profile.find("facts"); it != profile.end()) {
        for (auto kind = it->begin(); kind != it->end(); ++kind) {
            for (auto id = kind->begin(); id != kind->end(); ++id) {
                int64_t ord = 0;
                for (auto f = id->begin(); f != id->end(); ++f) {
                    put("INSERT OR REPLACE INTO facts(kind, id, field, value, ord) VALUES(?1, ?2, ?3, ?4, ?5)",
                        [&](Stmt &s) {
                            s.bind(1, kind.key())
                                .bind(2, id.key())
                                .bind(3, f.key())
                                .bind(4, valueText(f.value()))
                                .bind(5, ++ord);
                        });
                }
            }
        }
    }
    if (auto it = profile.find("props"); it != profile.end()) {
        // props: {class: {set: {key: value}}} for chassis-wide sets, or {class: {set: {"@<loc>": {key: value}}}}
        for (auto cls = it->begin(); cls != it->end(); ++cls) {
            for (auto set = cls->begin(); set != cls->end(); ++set) {
                auto addRows = [&](const std::string &loc, const json &rows) {
                    int64_t ord = 0;
                    for (auto kv = rows.begin(); kv != rows.end(); ++kv)
                        put("INSERT OR REPLACE INTO props(class, pset, loc, key, value, ord) VALUES(?1,?2,?3,?4,?5,?6)",
                            [&](Stmt &s) {
                                s.bind(1, cls.key())
                                    .bind(2, set.key())
                                    .bind(3, loc)
                                    .bind(4, kv.key())
                                    .bind(5, valueText(kv.value()))
                                    .bind(6, ++ord);
                            });
                };
                json plain = json::object();
                for (auto kv = set->begin(); kv != set->end(); ++kv) {
                    if (!kv.key().empty() && kv.key()[0] == '@' && kv.value().is_object())
                        addRows(kv.key().substr(1), kv.value());
                    else plain[kv.key()] = kv.value();
                }
                if (!plain.empty()) addRows("", plain);
            }
        }
    }
    put("INSERT OR REPLACE INTO meta(key, value) VALUES('family', ?1)",
        [&](Stmt &s) { s.bind(1, profile.value("family", std::string("blade"))); });
    put("INSERT OR REPLACE INTO meta(key, value) VALUES('clock_ms', '0')", [](Stmt &) {});
    for (const ServiceHooks *s = kServiceHooks; s->name; ++s)
        if (s->seed && !s->seed(profile)) ok = false;
    put("INSERT OR REPLACE INTO meta(key, value) VALUES('seeded', '1')", [](Stmt &) {});
    return ok;
}

} // namespace sim
