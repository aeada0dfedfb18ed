// The state store: connection, schema, generic tables, journal, faults, clock and seeding.
#include "store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "fault_points.h"
#include "hooks.h"
#include "text_kit.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace sim {
namespace {

bool naturalLess(std::string_view a, std::string_view b);

// Fields read in key order put in their stored order (ord, one for each field); ties keep the key order.
std::vector<std::pair<std::string, std::string>> inStoredOrder(std::vector<std::pair<std::string, std::string>> fields,
                                                               const std::vector<int64_t> &ord) {
    if (std::is_sorted(ord.begin(), ord.end())) return fields;
    std::vector<size_t> order(fields.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ord[a] < ord[b]; });
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(fields.size());
    for (size_t i : order) out.push_back(std::move(fields[i]));
    return out;
}

// Every fact of one kind, read in one statement: its texts in one buffer (each id once, for all its rows), the
// rows in key order (ids as text, then fields by name) with their stored order, and the blocks of the rows of each
// id, in key order and in the natural order of the ids. Rows and blocks hold places in the buffer, not views of it:
// the buffer may grow while the rows are read.
struct KindFacts {
    struct Row {
        uint32_t field, fieldLength, value, valueLength;
        int64_t ord;
    };
    struct Block {
        uint32_t id, idLength;
        uint32_t begin, end; // [begin, end) of rows
        bool stored;         // its rows by name are in their stored order too
    };
    std::string text;
    std::vector<Row> rows;
    std::vector<Block> blocks;     // in key order
    std::vector<uint32_t> natural; // the blocks in the natural order of their ids

    bool inKeyOrder = true; // every row came after the one before it in key order

    // Adds a row read after the rows before it.
    void add(std::string_view i, std::string_view f, std::string_view v, int64_t o) {
        const auto row = static_cast<uint32_t>(rows.size());
        if (blocks.empty() || id(blocks.back()) != i) {
            inKeyOrder = inKeyOrder && (blocks.empty() || id(blocks.back()) < i);
            blocks.push_back({place(i), static_cast<uint32_t>(i.size()), row, row, true});
        } else {
            inKeyOrder = inKeyOrder && field(rows.back()) < f;
            if (o < rows.back().ord) blocks.back().stored = false;
        }
        const uint32_t at = place(f);
        rows.push_back({at, static_cast<uint32_t>(f.size()), place(v), static_cast<uint32_t>(v.size()), o});
        blocks.back().end = row + 1;
    }
    // Puts the blocks in the natural order of their ids, once every row is added.
    void orderIds() {
        natural.resize(blocks.size());
        for (uint32_t i = 0; i < natural.size(); ++i) natural[i] = i;
        const auto naturally = [this](uint32_t a, uint32_t b) { return naturalLess(id(blocks[a]), id(blocks[b])); };
        if (!std::is_sorted(natural.begin(), natural.end(), naturally))
            std::stable_sort(natural.begin(), natural.end(), naturally);
    }
    // Gives back the room that the reads grew into by doubling: a kind stays in the cache for the whole line, and
    // the room it leaves takes the reads of the next kind (every page a process touches first costs it time).
    void fit() {
        text.shrink_to_fit();
        rows.shrink_to_fit();
        blocks.shrink_to_fit();
    }
    uint32_t place(std::string_view part) {
        const auto from = static_cast<uint32_t>(text.size());
        text.append(part);
        return from;
    }

    std::string_view at(uint32_t from, uint32_t length) const { return std::string_view(text).substr(from, length); }
    std::string_view id(const Block &b) const { return at(b.id, b.idLength); }
    std::string_view field(const Row &r) const { return at(r.field, r.fieldLength); }
    std::string_view value(const Row &r) const { return at(r.value, r.valueLength); }

    // The block of one id; nullptr when it has no facts. Reads in a row are mostly of one id: the block last found
    // is tried first.
    const Block *blockOf(std::string_view i) const {
        if (lastBlock != nullptr && id(*lastBlock) == i) return lastBlock;
        const auto it = std::lower_bound(blocks.begin(), blocks.end(), i,
                                         [this](const Block &b, std::string_view x) { return id(b) < x; });
        if (it == blocks.end() || id(*it) != i) return nullptr;
        lastBlock = &*it;
        return lastBlock;
    }
    mutable const Block *lastBlock = nullptr;
    // The row of one fact; nullptr when there is none.
    const Row *find(std::string_view i, std::string_view f) const {
        const Block *b = blockOf(i);
        if (b == nullptr) return nullptr;
        const auto last = rows.begin() + b->end;
        const auto it = std::lower_bound(rows.begin() + b->begin, last, f,
                                         [this](const Row &r, std::string_view x) { return field(r) < x; });
        return it != last && field(*it) == f ? &*it : nullptr;
    }
    std::optional<std::string> value(std::string_view i, std::string_view f) const {
        const Row *r = find(i, f);
        return r != nullptr ? std::optional<std::string>(value(*r)) : std::nullopt;
    }
    // The fields of one id in the order they were first stored.
    std::vector<std::pair<std::string, std::string>> fieldsOf(const Block &b) const {
        std::vector<std::pair<std::string, std::string>> out;
        out.reserve(b.end - b.begin);
        if (b.stored) {
            for (uint32_t i = b.begin; i < b.end; ++i) out.emplace_back(field(rows[i]), value(rows[i]));
            return out;
        }
        std::vector<int64_t> ord;
        ord.reserve(b.end - b.begin);
        for (uint32_t i = b.begin; i < b.end; ++i) {
            out.emplace_back(field(rows[i]), value(rows[i]));
            ord.push_back(rows[i].ord);
        }
        return inStoredOrder(std::move(out), ord);
    }
};

// Looks up a string key by its view, without making a string of it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// Results of the generic reads (facts, configuration keys, stored property sets, the clock), kept while the
// store is known not to have changed: nothing was committed to it since (the write-ahead log's index header,
// which every commit rewrites, reads as it did), this connection wrote and rolled back nothing since, and no
// read snapshot older than that is open. Inside a write transaction, whose snapshot is the newest and which
// no other process can change, the results stay usable too.
struct ReadCache {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    uint64_t generation = 0;
    bool mapped = false;                              // the index was looked for on this connection
    const volatile unsigned char *walIndex = nullptr; // the connection's write-ahead log index (shared memory)
    unsigned char header[48] = {};
    int64_t changes = -1;
    uint64_t rollbacks = 0;
    uint64_t epoch = 0; // counts the times the cache was emptied
    std::unordered_map<std::string, std::optional<std::string>> values;
    std::unordered_map<std::string, Pairs> pairs;
    std::unordered_map<std::string, std::vector<std::string>> ids;
    TextMap<std::shared_ptr<const KindFacts>> kinds; // kinds read whole
    TextMap<int> factsRead;                          // facts read one by one, per kind not read whole
    TextMap<std::shared_ptr<const void>> derived;    // values built from reads (sim::derived)

    // The kind last found read whole (a node of kinds): most reads in a row are of one kind.
    mutable const std::pair<const std::string, std::shared_ptr<const KindFacts>> *lastKind = nullptr;

    const std::shared_ptr<const KindFacts> *find(std::string_view kind) const {
        if (lastKind != nullptr && lastKind->first == kind) return &lastKind->second;
        const auto it = kinds.find(kind);
        if (it == kinds.end()) return nullptr;
        lastKind = &*it;
        return &it->second;
    }
    const KindFacts *whole(std::string_view kind) const {
        const auto *k = find(kind);
        return k != nullptr ? k->get() : nullptr;
    }
    std::shared_ptr<const KindFacts> held(std::string_view kind) const {
        const auto *k = find(kind);
        return k != nullptr ? *k : nullptr;
    }
    void clear() {
        ++epoch;
        lastKind = nullptr;
        values.clear();
        pairs.clear();
        ids.clear();
        kinds.clear();
        factsRead.clear();
        derived.clear();
    }
};

struct Connection {
    sqlite3 *handle = nullptr;
    pid_t pid = 0;
    std::string path;
    std::string family;
    std::string root;
    bool pathChosen = false;
    std::string openError;       // why no connection could be opened (a store not made, not a store), for storeState
    int faultRows = -1;          // unknown
    unsigned savepointDepth = 0; // savepoints of the open transaction
    unsigned failedUnits = 0;    // units of work (Tx) alive that could not begin: nothing may be written meanwhile
    uint64_t generation = 0;     // counts the connections opened
    uint64_t rollbacks = 0;      // transactions and savepoints rolled back, failed statements
    int walFrames = 0;           // pages in the write-ahead log after this connection's last commit
    unsigned lineDepth = 0;      // command lines (and read runs) under way: their reads share one snapshot
    bool lineGaveUp = false;     // a statement of the command line gave up waiting for another process's write:
                                 // the line's later writes give up at once instead of waiting again
    bool snapshot = false;       // the read snapshot of the line is open (a transaction that only reads)
    unsigned readRuns = 0;       // runs of reads under way (sim::ReadTx), inside which nothing is written
    int64_t reprepared = 0;      // times the statements finalized so far were prepared again
    int64_t runs = 0;            // times the statements finalized so far were run
    bool privateMemory = false;  // the write-ahead log's index is this connection's own (no shared memory)
    ReadCache cache;
    // Uses of injected failures answered inside a transaction, not yet written (see saveFaultUses).
    std::vector<std::pair<std::string, int64_t>> faultUses;
    // Prepared statements kept for reuse, by SQL text; they belong to `idleOwner`.
    TextMap<std::vector<sqlite3_stmt *>> idle;
    sqlite3 *idleOwner = nullptr;
    sqlite3 *kindRowsOwner = nullptr; // the connection on which kind_rows is defined
};

// Asked for on every statement: kept small enough to be inlined. Never destroyed: the process's end frees what its
// statements and kept reads hold at once, and the connection is left to it anyway.
[[gnu::always_inline]] inline Connection &conn() {
    static Connection &c = *new Connection;
    return c;
}

// The last failure of the store that a caller can do something about (full, read-only, unreadable, damaged, busy
// with another process's write) since the store was last checked, with the system's error number of the call that
// failed, so that a check of the store can name its cause.
struct StoreFailure {
    int rc = SQLITE_OK; // SQLite's (extended) result code
    int err = 0;        // errno of the failed system call
};
StoreFailure gLastFailure;

void noteFailure(int rc, sqlite3 *h) {
    // A wait for another process's write that ran out: the command line waits once (a snapshot that another
    // process's commit made stale did not wait at all).
    if ((rc & 0xFF) == SQLITE_BUSY && rc != SQLITE_BUSY_SNAPSHOT && conn().lineDepth != 0) conn().lineGaveUp = true;
    switch (rc & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_BUSY: gLastFailure = {rc, h != nullptr ? sqlite3_system_errno(h) : 0}; break;
    default: break;
    }
}

// What is wrong with the store, in words, from a failure's result code and error number.
std::string causeOf(const StoreFailure &f) {
    const int rc = f.rc & 0xFF;
    if (rc == SQLITE_FULL || f.err == ENOSPC || f.err == EDQUOT) return "the store's file system is full";
    if (rc == SQLITE_READONLY || f.err == EROFS) return "the store is read-only";
    if (rc == SQLITE_BUSY) return "the store is busy: another process is writing to it";
    if (rc == SQLITE_NOTADB) return "the store is not a readable database";
    if (rc == SQLITE_CORRUPT) return "the store is damaged";
    std::string cause = "the store cannot be opened or read";
    if (f.err != 0) cause += std::string(": ") + std::strerror(f.err);
    return cause;
}

// The failures of the shared memory that a store in write-ahead-log mode needs beside it (a full file system,
// one mounted read-only): the store can still be read by a connection that keeps that memory to itself.
bool sharedMemoryFailure(int rc) {
    return rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMSIZE || rc == SQLITE_IOERR_SHMMAP ||
           rc == SQLITE_READONLY_CANTINIT || rc == SQLITE_READONLY_CANTLOCK || (rc & 0xFF) == SQLITE_FULL;
}

// Set in a forked child (the connection it inherited is its parent's); asking the process id on every
// statement would cost a system call each time.
bool g_forkedChild = false;

// The parent writes the uses of injected failures it counted; the child counts its own.
void markForkedChild() {
    g_forkedChild = true;
    conn().faultUses.clear();
}

void saveFaultUses();

// Whether a write may run now: not inside a run of reads that belong together, nor while a statement is still
// reading (a write would not see past the state it reads, and another process's commit would refuse it); a line's
// read snapshot alone is let go by the write.
bool writableNow(sqlite3 *h) {
    const Connection &c = conn();
    if (sqlite3_txn_state(h, nullptr) != SQLITE_TXN_READ) return true;
    if (!c.snapshot || c.readRuns > 0) return false;
    for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st != nullptr; st = sqlite3_next_stmt(h, st))
        if (sqlite3_stmt_busy(st) != 0) return false;
    return true;
}

// A transaction is open that a write of its own must not end: the caller's unit of work, a run of reads, or a
// line's snapshot while a statement still reads from it. (A line's snapshot alone is let go by the write.)
bool inTransaction(sqlite3 *h) { return sqlite3_get_autocommit(h) == 0 && !(conn().snapshot && writableNow(h)); }

// Before a fork the connection is closed when nothing is in flight on it (the parent opens it again on its next
// statement): a child must not inherit the parent's connection, whose locks SQLite tracks per process.
void closeBeforeFork() {
    Connection &c = conn();
    if (c.handle == nullptr || c.pid != getpid()) return;
    releaseSnapshot();
    if (sqlite3_get_autocommit(c.handle) == 0) return;
    size_t idle = 0, all = 0;
    for (const auto &[sql, list] : c.idle) idle += list.size();
    for (sqlite3_stmt *st = sqlite3_next_stmt(c.handle, nullptr); st != nullptr; st = sqlite3_next_stmt(c.handle, st))
        ++all;
    if (c.idleOwner == c.handle && all == idle) close();
}

// Pages the write-ahead log holds before a process that ends checkpoints it; while the log holds more than
// kAutoCheckpointFrames, every commit checkpoints what it can (as SQLite does by itself).
constexpr int kExitCheckpointFrames = 64;
constexpr int kAutoCheckpointFrames = 4000; // 4 MiB of 1 KiB pages

int walHook(void *, sqlite3 *h, const char *name, int frames) {
    conn().walFrames = frames;
    if (frames >= kAutoCheckpointFrames) sqlite3_wal_checkpoint(h, name);
    return SQLITE_OK;
}

// When a process that wrote ends, it moves its write-ahead log into the database and empties the log, if no
// other connection is using the store at that moment (it does not wait for one): the next process then starts
// on an empty log instead of rebuilding the log's index from every page in it. A process that only read
// leaves the files as they are. The connection itself is left to the end of the process.
void checkpointAtExit() {
    saveFaultUses();
    Connection &c = conn();
    if (c.handle == nullptr || c.pid != getpid()) return;
    releaseSnapshot();
    if (sqlite3_total_changes64(c.handle) == 0) return;
    // A log of a few pages costs the next process less to read than the checkpoint's syncs cost this one.
    if (c.walFrames < kExitCheckpointFrames) return;
    sqlite3_busy_timeout(c.handle, 0);
    sqlite3_wal_checkpoint_v2(c.handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void registerProcessHooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    pthread_atfork(closeBeforeFork, nullptr, markForkedChild);
    std::atexit(checkpointAtExit);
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

// The controller root belongs to its store: <store>-root beside it, so that two stores of one directory keep their
// controllers' files apart (VELMAR_SIM_ROOT names another).
void resolveRoot(Connection &c) {
    if (const char *r = std::getenv("VELMAR_SIM_ROOT"); r && *r) c.root = r;
    else c.root = c.path + "-root";
}

// The version of the schema this build makes, kept in the store's header (its user version). A store made by an
// older build (version 0: none) is brought to it when it is opened: what kSchemaDropped names is dropped, what is
// missing is created, and the version is set, in one write transaction.
constexpr int kSchemaVersion = 1;
// What stores of older builds hold that the schema no longer has: the partial index of the storage objects' FQDDs
// (facts_field_value took its place), which made every facts query that is no full-key lookup prepared again for
// each new kind it was bound to.
constexpr const char *kSchemaDropped = "DROP INDEX IF EXISTS facts_smilobj_fqdd;";

// A new store has pages of 1 KiB: a command's write changes a few rows of several tables and indexes, and each
// changed page is written to the log whole (and synced when the log is checkpointed). (A store that exists
// keeps the page size it has.)
bool applySchema(sqlite3 *h) {
    sqlite3_exec(h, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
    if (sqlite3_exec(h, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const ServiceHooks *s = kServiceHooks; s->name; ++s)
        if (s->schema && sqlite3_exec(h, s->schema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    const std::string version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    return sqlite3_exec(h, kSchemaDropped, nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_exec(h, version.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether the connection reads the store, its schema included (SQLITE_OK, or the failure's code), and the store's
// schema version (its header's user version). Looking up the schema table reads the schema, as every statement
// needs it, without a statement of its own.
int readSchemaVersion(sqlite3 *h, int &version) {
    int rc =
        sqlite3_table_column_metadata(h, "main", "sqlite_master", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(h, "PRAGMA user_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(h);
}

// ------------------------------------------------------------------------------------------- prepared files
// The build prepares what new stores are made of (velmar-sim prepare DIR): for every family an empty store's
// database image with the schema and the rows that follow from the profile alone, and the merged profile, each
// marked with what it was made from (the profile files' names, sizes and times, an overlay's of
// VELMAR_SIM_PROFILES included; the schema's text). A store is made from them while the marks still match, else
// from the schema text and the profile files themselves; the services' own seed steps run when the store is made
// either way. VELMAR_SIM_PREPARED names another directory ("none": no prepared files).

uint64_t fnv1a(std::string_view text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The mark of the schema: 31 bits of its text's hash.
int32_t schemaMark() {
    uint64_t h = fnv1a(kSchema);
    for (const ServiceHooks *s = kServiceHooks; s->name; ++s)
        if (s->schema) h = fnv1a(s->schema, h);
    h = fnv1a(std::to_string(kSchemaVersion), fnv1a(kSchemaDropped, h));
    return static_cast<int32_t>(h & 0x7FFFFFFF) | 1;
}

std::string preparedDir() {
    if (const char *d = std::getenv("VELMAR_SIM_PREPARED"); d != nullptr)
        return std::string_view(d) == "none" ? std::string() : std::string(d);
#ifdef VELMAR_PREPARED_DIR
    return VELMAR_PREPARED_DIR;
#else
    return {};
#endif
}

bool readWhole(const fs::path &path, std::string &text) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    text.assign(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(in);
}

// A family's prepared files: <family>.profile ({"mark": what it was made from, "profile": the merged profile}),
// <family>.image (an empty store's database with the schema and the profile's own rows) and <family>.services
// ({"mark", "imageSize", "profile": the profile without the sections of those rows, for the services' seed
// steps}).
std::string preparedFile(const std::string &family, const char *suffix) {
    const std::string dir = preparedDir();
    return dir.empty() ? std::string() : (fs::path(dir) / (family + suffix)).string();
}

// The most of a store that is read through a mapping of its file instead of a read call per page (writes still go
// through write calls, so a mapping is never written through): a report reads some sixty pages.
constexpr sqlite3_int64 kMappedBytes = 268435456;

// SQLite's settings for the whole process, made before it starts: one connection per process and no threads, so
// SQLite need not count its memory under a lock; no pages of the cache made ahead of their first use (a store's
// pages are mostly read through the mapping); every store mapped. False when the process started SQLite before
// (then each connection sets its mapping itself).
bool configureSqlite() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
                                   sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK &&
                                   sqlite3_config(SQLITE_CONFIG_MMAP_SIZE, kMappedBytes, kMappedBytes) == SQLITE_OK;
    return configured;
}

sqlite3 *openFile(const std::string &path,
                  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX) {
    configureSqlite();
    sqlite3 *h = nullptr;
    if (const int rc = sqlite3_open_v2(path.c_str(), &h, flags, nullptr); rc != SQLITE_OK) {
        noteFailure(h != nullptr ? sqlite3_extended_errcode(h) : rc, h);
        if (h) sqlite3_close(h);
        return nullptr;
    }
    // A connection that is closed leaves the log and its index in place, as a process that ends does: the next
    // connection then opens them instead of making both again (and the close deletes neither).
    int keepLog = 1;
    sqlite3_file_control(h, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    registerProcessHooks();
    gLastFailure = {};
    Connection &c = conn();
    c.handle = h;
    c.privateMemory = false;
    c.pid = getpid();
    g_forkedChild = false;
    c.faultRows = -1;
    c.savepointDepth = 0;
    c.snapshot = false;
    ++c.generation;
    sqlite3_rollback_hook(
        h, [](void *) { ++conn().rollbacks; }, nullptr);
    sqlite3_wal_hook(h, walHook, nullptr);
    c.walFrames = 0;
    return h;
}

// Writes a whole buffer to a new private file (0600, never through a link) and syncs it; false on any failure.
bool writeNewFile(const std::string &path, const unsigned char *data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// What a new store of a family is made of: the family's prepared image (the schema and the profile's own rows) with
// the services' part of the profile, or (no image) the whole merged profile.
struct StoreSeed {
    std::string image;
    json profile;
};
// Why the last seed from a profile failed when the profile's sections do not have the form the seed steps read (an
// overlay's file can give a section of another type): said instead of a bare failure. Empty otherwise.
std::string gProfileShapeError;

// Runs a seed step over a profile; a section of the wrong form fails the step, saying so, instead of throwing.
template <class Step>
bool shapedSeed(Step &&step) {
    try {
        return step();
    } catch (const json::exception &e) {
        const std::string_view what = e.what();
        const size_t cut = what.find("] ");
        gProfileShapeError = "the profile";
        if (const char *d = std::getenv("VELMAR_SIM_PROFILES"); d && *d)
            gProfileShapeError += std::string(" with the overlay ") + d + " (VELMAR_SIM_PROFILES)";
        gProfileShapeError += " does not have the form of a profile: ";
        gProfileShapeError += what.substr(cut == std::string_view::npos ? 0 : cut + 2);
        return false;
    }
}
bool storeSeed(const std::string &family, StoreSeed &seed, std::string &error);
bool seedNewStore(sqlite3 *h, StoreSeed &&seed);

// Puts a complete file under the store's name: beside an existing store (replace) by renaming over it, its log and
// shared memory gone first (they belong to the old database); else by a link, so that of two processes making
// the store at once the first one linked wins (the other's is dropped). File systems without links take a rename
// that replaces nothing.
bool placeStore(const std::string &aside, const std::string &path, bool replace) {
    if (replace) {
        std::error_code ec;
        for (const char *suffix : {"-wal", "-shm"}) fs::remove(path + suffix, ec);
        return ::rename(aside.c_str(), path.c_str()) == 0;
    }
    if (::link(aside.c_str(), path.c_str()) == 0 || errno == EEXIST) return true;
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    return ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST;
}

// A new store is built in memory (schema and seed) and written aside in one write, synced, then put under its name:
// no journal, no page written twice, and nothing under the store's name unless the store is whole. The profile is
// read before anything is created. The store holds community strings, bind passwords and hashes: it is made private
// (0600), and SQLite gives its log and shared-memory files the store's own mode. False (error says why) when the
// store was not made.
bool buildStore(Connection &c, bool replace, std::string &error) {
    StoreSeed seed;
    if (!storeSeed(c.family, seed, error)) return false;
    std::error_code ec;
    const bool rootThere = fs::exists(c.root, ec);
    makeControllerRoot(c.root); // before the seed steps write controller files under it
    const fs::path dir = fs::path(c.path).parent_path();
    if (!dir.empty() && !fs::exists(dir, ec) && fs::create_directories(dir, ec))
        ::chmod(dir.c_str(), 0700); // a store directory of our own is private
    sqlite3 *h = openFile(":memory:");
    gProfileShapeError.clear();
    bool ok = h != nullptr && seedNewStore(h, std::move(seed));
    sqlite3_int64 size = 0;
    unsigned char *image = ok ? sqlite3_serialize(h, "main", &size, 0) : nullptr;
    close();
    // Bytes 18 and 19 of the header, the file format's write and read versions: 2 is a write-ahead-log database.
    ok = image != nullptr && size >= 100;
    if (!ok) error = gProfileShapeError.empty() ? "the store could not be built" : gProfileShapeError;
    if (ok) image[18] = image[19] = 2;
    const std::string aside = c.path + ".new-" + std::to_string(getpid());
    fs::remove(aside, ec);
    // The content is on disk before the name is (a store lost with its name in a crash is only made again).
    if (ok && !(writeNewFile(aside, image, static_cast<size_t>(size)) && placeStore(aside, c.path, replace))) {
        ok = false;
        error = causeOf({SQLITE_CANTOPEN, errno});
    }
    sqlite3_free(image);
    fs::remove(aside, ec);
    // A root made for this store alone goes with it: a store that was not made leaves nothing behind (unless another
    // process made the store meanwhile: the root is that store's).
    if (!ok && !rootThere && !fs::exists(c.path, ec)) fs::remove_all(c.root, ec);
    return ok;
}

// Whether this process may write the store and the files beside it.
bool storeWritable(const std::string &path) {
    const std::string dir = fs::path(path).parent_path().string();
    return ::access(path.c_str(), W_OK) == 0 && ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
}

// The store file as a URI that opens it read-only, as it is (nothing may change it meanwhile).
std::string asItIsUri(const std::string &path) {
    std::string uri = "file:";
    for (const unsigned char ch : path) {
        if (std::isalnum(ch) || std::strchr("/-._~", ch) != nullptr) {
            uri += static_cast<char>(ch);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}

// Opens the store file so that what needs nothing written works whatever the file system allows: in write-ahead-log
// mode with the log's index in memory shared with the other processes; when that memory cannot be made beside the
// store (a full file system), with an index of its own (SQLite's exclusive locking mode: the store is this
// process's until it ends); when the store cannot be written (a read-only file system) and has no log beside it,
// the file alone, read-only. Null (openError says why) when the store cannot be read; else the store's schema
// version is in version.
sqlite3 *openStoreFile(Connection &c, int &version) {
    enum class Access { Shared, Private, AsItIs };
    StoreFailure first;
    std::error_code ec;
    for (const Access access : {Access::Shared, Access::Private, Access::AsItIs}) {
        if (access == Access::Private && !sharedMemoryFailure(first.rc)) continue;
        if (access == Access::AsItIs && (storeWritable(c.path) || fs::exists(c.path + "-wal", ec))) continue;
        sqlite3 *h = access == Access::AsItIs
                         ? openFile(asItIsUri(c.path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX)
                         : openFile(c.path);
        if (h == nullptr) {
            if (first.rc == SQLITE_OK) first = gLastFailure;
            continue;
        }
        sqlite3_busy_timeout(h, 10000);
        if (access == Access::Private) sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        // The log is kept below 4 MiB on disk after a checkpoint, however long a burst of writes made it. The
        // store is mapped (kMappedBytes).
        std::string settings = access == Access::AsItIs ? ""
                                                        : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                                                          "PRAGMA journal_size_limit=4194304;";
        if (!configureSqlite()) settings += "PRAGMA mmap_size=" + std::to_string(kMappedBytes) + ";";
        sqlite3_exec(h, settings.c_str(), nullptr, nullptr, nullptr);
        c.privateMemory = access != Access::Shared;
        const int rc = readSchemaVersion(h, version);
        if (rc == SQLITE_OK) return h;
        if (first.rc == SQLITE_OK) first = {rc, sqlite3_system_errno(h)};
        close();
    }
    c.openError =
        causeOf(storeWritable(c.path) || (first.rc & 0xFF) == SQLITE_NOTADB ? first : StoreFailure{SQLITE_READONLY, 0});
    return nullptr;
}

// Whether the store holds its seed.
bool isSeeded(sqlite3 *h) {
    sqlite3_stmt *st = nullptr;
    const bool seeded =
        sqlite3_prepare_v2(h, "SELECT value FROM meta WHERE key='seeded'", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return seeded;
}

// Brings a store below this build's schema version to it (what an older build made), and seeds a store that exists
// without its seed (made by other means) in place: once, even when several processes open the store at the same
// time (each checks again under the write lock), whole or not at all. A seeded store that cannot be written now
// (read-only, busy past the wait) is used as it is; one without its seed cannot be used (openError says why).
bool bringUpToDate(Connection &c, sqlite3 *h) {
    const bool seeded = isSeeded(h);
    std::string error;
    gProfileShapeError.clear();
    // The profile is read before the write lock is taken.
    const json profile = seeded ? json() : loadProfile(c.family, error);
    bool ok =
        (seeded || !profile.is_null()) && sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) {
        int version = 0;
        ok = readSchemaVersion(h, version) == SQLITE_OK;
        if (ok && version < kSchemaVersion) ok = applySchema(h);
        if (ok && !seeded && !isSeeded(h)) ok = seed(profile);
        if (sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK && ok) {
            if (!seeded) noteFailure(sqlite3_extended_errcode(h), h);
            ok = false;
        }
    } else if (!profile.is_null()) {
        noteFailure(sqlite3_extended_errcode(h), h);
    }
    if (ok || seeded) return true;
    c.openError = "the store cannot be seeded: " + (profile.is_null()             ? error
                                                    : !gProfileShapeError.empty() ? gProfileShapeError
                                                                                  : causeOf(gLastFailure));
    return false;
}

sqlite3 *openConnection() {
    Connection &c = conn();
    resolvePath(c);
    resolveRoot(c);
    c.openError.clear();
    // Only a regular file is a store: nothing is written to a device or beside it.
    struct stat st {};
    if (::stat(c.path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            c.openError = causeOf({SQLITE_CANTOPEN, errno});
            return nullptr;
        }
        if (std::string error; !buildStore(c, false, error)) {
            c.openError = "the store was not made: " + error;
            return nullptr;
        }
    } else if (!S_ISREG(st.st_mode)) {
        c.openError = "the store is not a regular file";
        return nullptr;
    }
    int version = 0;
    sqlite3 *h = openStoreFile(c, version);
    if (h == nullptr) return nullptr;
    // A store at this build's version (or a later one) was made whole, seed and all: it needs nothing more.
    if (version < kSchemaVersion && !bringUpToDate(c, h)) {
        close();
        return nullptr;
    }
    makeControllerRoot(c.root);
    return h;
}

// Merges a profile file into what the earlier files gave; the file's values are moved, not copied.
void deepMerge(json &into, json &&from) {
    if (!into.is_object() || !from.is_object()) {
        into = std::move(from);
        return;
    }
    auto &mine = into.get_ref<json::object_t &>();
    for (auto &[key, value] : from.get_ref<json::object_t &>()) {
        auto have = mine.find(key);
        if (have == mine.end()) mine.emplace_hint(have, key, std::move(value));
        else if (have->second.is_object() && value.is_object()) deepMerge(have->second, std::move(value));
        else have->second = std::move(value);
    }
}

// The text of a profile value: a string's own text (valid as long as the value), else the text put into buf.
std::string_view valueView(const json &v, std::string &buf) {
    if (v.is_string()) return v.get_ref<const std::string &>();
    buf = v.is_boolean() ? (v.get<bool>() ? "1" : "0") : v.is_null() ? "" : v.dump();
    return buf;
}

std::string valueText(const json &v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    if (v.is_null()) return "";
    return v.dump();
}

bool naturalLess(std::string_view a, std::string_view b) {
    const bool an = !a.empty() && std::all_of(a.begin(), a.end(), ::isdigit);
    const bool bn = !b.empty() && std::all_of(b.begin(), b.end(), ::isdigit);
    if (an && bn) {
        // any number of digits: the shorter number (without leading zeros) is the smaller one
        const std::string_view x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
        const std::string_view y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
        if (x.size() != y.size()) return x.size() < y.size();
        return x < y;
    }
    // "1a" style locations: by leading number, then the rest.
    auto lead = [](std::string_view s) {
        long long n = -1;
        if (!s.empty() && ::isdigit(static_cast<unsigned char>(s[0])) &&
            std::from_chars(s.data(), s.data() + s.size(), n).ec == std::errc::result_out_of_range)
            n = LLONG_MAX;
        return n;
    };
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
    if (c.handle != nullptr && !g_forkedChild) [[likely]]
        return c.handle;
    if (c.handle != nullptr && g_forkedChild && c.pid != getpid()) {
        // A forked child never uses its parent's connection (nor its statements); it opens its own.
        c.idle.clear();
        c.idleOwner = nullptr;
        c.kindRowsOwner = nullptr;
        c.handle = nullptr;
    }
    if (c.handle == nullptr) openConnection();
    return c.handle;
}

namespace {

void finalize(Connection &c, sqlite3_stmt *st) {
    c.reprepared += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    c.runs += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0);
    sqlite3_finalize(st);
}

} // namespace

void close() {
    saveFaultUses();
    Connection &c = conn();
    if (c.handle != nullptr && c.pid == getpid() && c.idleOwner == c.handle)
        for (auto &[sql, list] : c.idle)
            for (sqlite3_stmt *st : list) finalize(c, st);
    c.idle.clear();
    c.idleOwner = nullptr;
    c.kindRowsOwner = nullptr; // a later connection may get the same address
    // A statement still held by a caller keeps the connection until it is finalized (then it is released).
    if (c.handle != nullptr && c.pid == getpid()) sqlite3_close_v2(c.handle);
    c.handle = nullptr;
    c.snapshot = false; // a line under way takes a snapshot of the next connection
}

uint64_t storeGeneration() {
    db();
    Connection &c = conn();
    return c.handle != nullptr ? c.generation : 0;
}

bool createStore(bool replace, std::string &error, std::vector<std::string> *left) {
    close();
    Connection &c = conn();
    resolvePath(c);
    if (c.root.empty()) resolveRoot(c);
    struct stat st {};
    const bool exists = ::stat(c.path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = "the store is not a regular file";
        return false;
    }
    // A root that is not the simulation's own is never emptied: the store is not replaced either.
    if (replace && exists)
        if (std::string refusal = controllerRootRefusal(c.root, c.path); !refusal.empty()) {
            error = std::move(refusal);
            return false;
        }
    if (!buildStore(c, replace && exists, error)) return false;
    if (replace && exists) {
        std::vector<std::string> kept = emptyControllerRoot(c.root);
        if (left != nullptr) *left = std::move(kept);
    }
    if (db() != nullptr) return true;
    error = c.openError.empty() ? causeOf(gLastFailure) : c.openError;
    return false;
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

// ------------------------------------------------------------------------------------------- read cache
namespace {

// The write-ahead log index of the connection, when the store is in that mode (it is, once opened).
const volatile unsigned char *walIndexOf(sqlite3 *h) {
    {
        Stmt mode("PRAGMA journal_mode");
        if (!mode.step() || !textkit::equalNoCase(mode.text(0), "wal")) return nullptr;
    }
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr)
        return nullptr;
    void volatile *region = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK) return nullptr;
    return static_cast<const volatile unsigned char *>(region);
}

// The write-ahead log index header as it reads now.
void readHeader(const ReadCache &rc, unsigned char (&out)[sizeof ReadCache::header]) {
    std::atomic_thread_fence(std::memory_order_acquire);
    for (size_t i = 0; i < sizeof out; ++i) out[i] = rc.walIndex[i];
}

// The cache, emptied first when the store may have changed; nullptr when it cannot be used now. Inside the read
// snapshot of a line the store cannot change but through this connection, whose writes end the snapshot first:
// what the cache holds stays good for the whole snapshot.
ReadCache *validatedCache(Connection &c, sqlite3 *h) {
    if (!c.snapshot && sqlite3_txn_state(h, nullptr) == SQLITE_TXN_READ) return nullptr;
    ReadCache &rc = c.cache;
    if (rc.generation != c.generation) {
        rc.clear();
        rc.generation = c.generation;
        rc.mapped = false;
        rc.walIndex = nullptr;
        rc.changes = -1;
    }
    if (!rc.mapped) {
        rc.mapped = true;
        rc.walIndex = c.privateMemory ? nullptr : walIndexOf(h);
    }
    if (rc.walIndex == nullptr) return nullptr;
    const int64_t changes = sqlite3_total_changes64(h);
    unsigned char now[sizeof rc.header];
    if (!c.snapshot) readHeader(rc, now);
    if (changes != rc.changes || c.rollbacks != rc.rollbacks ||
        (!c.snapshot && std::memcmp(now, rc.header, sizeof now) != 0)) {
        rc.clear();
        if (!c.snapshot) std::memcpy(rc.header, now, sizeof now);
        rc.changes = changes;
        rc.rollbacks = c.rollbacks;
    }
    return &rc;
}

// Opens the read snapshot of the line: a transaction that only reads, begun by its first read. The cache stays
// as it is when the snapshot is the state it was validated against (the log index header read the same before
// and after the snapshot was taken); else it is emptied and marked, so that nothing read inside the snapshot is
// taken for a later state once the snapshot is let go.
void openSnapshot(Connection &c, sqlite3 *h) {
    if (c.snapshot || sqlite3_get_autocommit(h) == 0) return;
    ReadCache &rc = c.cache;
    const bool validated = validatedCache(c, h) == &rc;
    if (sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    if (sqlite3_exec(h, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    c.snapshot = true;
    if (rc.walIndex == nullptr) return;
    unsigned char now[sizeof rc.header];
    readHeader(rc, now);
    if (!validated || std::memcmp(now, rc.header, sizeof now) != 0) {
        rc.clear();
        std::memset(rc.header, 0, sizeof rc.header); // no live header reads as zeros
    }
}

// A write that would have to wait for the store's write lock in a command line that has already waited for it
// once and given up: it gives up at once, the busy store its cause, so that a command waits for another process's
// long write once (10 seconds), not once per statement.
bool gaveUpBefore(sqlite3 *h) {
    Connection &c = conn();
    if (!c.lineGaveUp || c.lineDepth == 0 || sqlite3_txn_state(h, nullptr) == SQLITE_TXN_WRITE) return false;
    gLastFailure = {SQLITE_BUSY, 0};
    return true;
}

// The cache for a read: a read of a line, kept or not, takes the line's snapshot first.
ReadCache *readCache() {
    sqlite3 *h = db();
    if (h == nullptr) return nullptr;
    Connection &c = conn();
    if (c.lineDepth != 0 && !c.snapshot) openSnapshot(c, h);
    return validatedCache(c, h);
}

} // namespace

// Lets go of the line's read snapshot (before a write, a wait or the end of the line); the next read of the line
// takes a new one.
void releaseSnapshot() {
    Connection &c = conn();
    if (!c.snapshot) return;
    c.snapshot = false;
    if (c.handle != nullptr) sqlite3_exec(c.handle, "COMMIT", nullptr, nullptr, nullptr);
}

void beginLine() {
    Connection &c = conn();
    if (c.lineDepth++ == 0) c.lineGaveUp = false;
}

void endLine() {
    Connection &c = conn();
    if (c.lineDepth == 0 || --c.lineDepth != 0) return;
    c.lineGaveUp = false;
    releaseSnapshot();
    saveFaultUses(); // those that a statement still reading held back
}

namespace {

// The key of one read: its kind letter and its parts.
std::string cacheKey(char kind, std::initializer_list<std::string_view> parts) {
    std::string key(1, kind);
    for (std::string_view p : parts) {
        key += '\x1f';
        key += p;
    }
    return key;
}

// A read through the cache: the stored result, or the one that load gives (kept for later).
template <typename Map, typename Load>
typename Map::mapped_type cachedRead(Map ReadCache::*map, std::string key, Load &&load) {
    ReadCache *rc = readCache();
    if (rc == nullptr) return load();
    auto &m = rc->*map;
    if (auto it = m.find(key); it != m.end()) return it->second;
    const uint64_t epoch = rc->epoch;
    auto value = load();
    // Kept only when the store cannot have changed meanwhile (no commit, no write, no failed statement).
    if (readCache() == rc && rc->epoch == epoch) m.emplace(std::move(key), value);
    return value;
}

} // namespace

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
    auto it = c.idle.find(std::string_view(sql));
    if (it == c.idle.end()) it = c.idle.emplace(sql, std::vector<sqlite3_stmt *>{}).first;
    idle_ = &it->second; // a node of the map: it stays where it is while the connection lasts
    sql_ = it->first.c_str();
    if (!idle_->empty()) {
        st_ = idle_->back();
        idle_->pop_back();
        return;
    }
    ok_ = sqlite3_prepare_v2(h, sql, -1, &st_, nullptr) == SQLITE_OK;
    if (!ok_) noteFailure(sqlite3_extended_errcode(h), h);
}
Stmt::~Stmt() {
    if (st_ == nullptr) return;
    Connection &c = conn();
    if (c.handle != nullptr && c.idleOwner == c.handle && sqlite3_db_handle(st_) == c.handle) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (idle_->size() < 4) {
            idle_->push_back(st_);
            return;
        }
    }
    finalize(c, st_);
}
Stmt &Stmt::bind(int i, std::string_view v) {
    if (ok_) ok_ = sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
}
Stmt &Stmt::bindKept(int i, std::string_view v) {
    if (ok_) ok_ = sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC) == SQLITE_OK;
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
namespace {

// Inside a line a read opens the line's snapshot, and a write lets it go first (the write is then a transaction
// of its own, or part of the caller's). Statements that neither read nor write a table (transaction control,
// pragmas) leave it as it is.
void steer(Connection &c, sqlite3_stmt *st, std::string_view sql) {
    if (sqlite3_stmt_readonly(st) == 0) releaseSnapshot();
    else if (!c.snapshot && (sql.starts_with("SELECT") || sql.starts_with("WITH")))
        openSnapshot(c, sqlite3_db_handle(st));
}

} // namespace

bool Stmt::step() {
    if (!ok_) return false;
    // A unit of work that could not begin holds nothing: what would have been written in it is not written
    // outside it either.
    if (conn().failedUnits != 0 && sqlite3_stmt_readonly(st_) == 0) {
        ok_ = false;
        return false;
    }
    if (Connection &c = conn(); c.lineDepth != 0 && sqlite3_stmt_busy(st_) == 0) steer(c, st_, sql_);
    if (conn().lineGaveUp && sqlite3_stmt_busy(st_) == 0 &&
        (sqlite3_stmt_readonly(st_) == 0 ||
         std::string_view(sql_ != nullptr ? sql_ : "").starts_with("BEGIN IMMEDIATE")) &&
        gaveUpBefore(sqlite3_db_handle(st_))) {
        ok_ = false;
        return false;
    }
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        ok_ = false;
        noteFailure(sqlite3_extended_errcode(sqlite3_db_handle(st_)), sqlite3_db_handle(st_));
        ++conn().rollbacks; // what a failed statement had changed is undone
    }
    return false;
}
bool Stmt::run() {
    while (step()) {}
    return ok_;
}
void Stmt::reset() {
    if (st_ == nullptr) return;
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    ok_ = true;
}
std::string Stmt::text(int col) const { return std::string(view(col)); }
std::string_view Stmt::view(int col) const {
    const unsigned char *t = sqlite3_column_text(st_, col);
    return t ? std::string_view(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_column_bytes(st_, col)))
             : std::string_view();
}
int64_t Stmt::integer(int col) const { return sqlite3_column_int64(st_, col); }
bool Stmt::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

ReadTx::ReadTx() {
    beginLine();
    ++conn().readRuns;
    if (sqlite3 *h = db(); h != nullptr) openSnapshot(conn(), h);
}
ReadTx::~ReadTx() {
    --conn().readRuns;
    endLine();
    saveFaultUses();
}

namespace {

// A count of every statement of this process: those finalized (kept in the connection) and the live ones.
int64_t statementStatus(int64_t Connection::*finalized, int op) {
    Connection &c = conn();
    int64_t n = c.*finalized;
    if (c.handle != nullptr && c.pid == getpid())
        for (sqlite3_stmt *st = sqlite3_next_stmt(c.handle, nullptr); st != nullptr;
             st = sqlite3_next_stmt(c.handle, st))
            n += sqlite3_stmt_status(st, op, 0);
    return n;
}

} // namespace

int64_t statementReprepares() { return statementStatus(&Connection::reprepared, SQLITE_STMTSTATUS_REPREPARE); }
int64_t statementRuns() { return statementStatus(&Connection::runs, SQLITE_STMTSTATUS_RUN); }

ChangeWatch::ChangeWatch() {
    sqlite3 *h = db();
    start_ = h ? sqlite3_total_changes64(h) : 0;
}
bool ChangeWatch::changed() const {
    sqlite3 *h = db();
    return h != nullptr && sqlite3_total_changes64(h) != start_;
}

bool exec(const char *sql) {
    releaseSnapshot();
    // As for a statement: inside a unit of work that could not begin nothing is written outside it either.
    if (conn().failedUnits != 0) return false;
    sqlite3 *h = db();
    if (h != nullptr && sql != nullptr && !std::string_view(sql).starts_with("PRAGMA") && gaveUpBefore(h)) return false;
    const bool ok = h != nullptr && sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // A failure's cause is named as a statement's is (a BEGIN behind another process's write: the busy store).
    if (h != nullptr && !ok) noteFailure(sqlite3_extended_errcode(h), h);
    saveFaultUses(); // when that ended a transaction
    return ok;
}

// A savepoint is named by its depth, so that its statements are prepared once and reused like any other.
Tx::Tx() {
    releaseSnapshot();
    sqlite3 *h = db();
    if (h == nullptr) {
        ++conn().failedUnits;
        return;
    }
    if (sqlite3_get_autocommit(h) == 0) {
        name_ = "sp" + std::to_string(++conn().savepointDepth);
        savepoint_ = true;
        ok_ = Stmt(("SAVEPOINT " + name_).c_str()).run();
        if (!ok_) --conn().savepointDepth;
    } else {
        conn().savepointDepth = 0;
        ok_ = Stmt("BEGIN IMMEDIATE").run();
    }
    if (!ok_) ++conn().failedUnits;
}
Tx::~Tx() {
    if (!ok_) {
        --conn().failedUnits;
        return;
    }
    if (done_) return;
    if (savepoint_) {
        Stmt(("ROLLBACK TO " + name_).c_str()).run();
        Stmt(("RELEASE " + name_).c_str()).run();
        --conn().savepointDepth;
        ++conn().rollbacks;
    } else {
        Stmt("ROLLBACK").run();
        saveFaultUses();
    }
}
bool Tx::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    if (savepoint_) {
        --conn().savepointDepth;
        return Stmt(("RELEASE " + name_).c_str()).run();
    }
    const bool committed = Stmt("COMMIT").run();
    saveFaultUses();
    // A write went through: the store is busy no longer.
    if (committed && (gLastFailure.rc & 0xFF) == SQLITE_BUSY) gLastFailure = {};
    return committed;
}

uint32_t storeState(std::string &cause) {
    cause.clear();
    sqlite3 *h = db();
    const Connection &c = conn();
    // What went wrong since the last check is told once.
    StoreFailure f = gLastFailure;
    gLastFailure = {};
    if (h == nullptr) {
        cause = c.openError.empty() ? causeOf(f.rc != SQLITE_OK ? f : StoreFailure{SQLITE_CANTOPEN, 0}) : c.openError;
    } else if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        cause = causeOf({sqlite3_extended_errcode(h), sqlite3_system_errno(h)});
    } else if (sqlite3_db_readonly(h, "main") == 1) {
        cause = causeOf({SQLITE_READONLY, 0});
    } else if (f.rc != SQLITE_OK) {
        cause = causeOf(f);
    } else {
        return 0;
    }
    cause += " (" + storePath() + ")";
    return kStoreFailure;
}

// ------------------------------------------------------------------------------------------- meta
std::optional<std::string> metaGet(std::string_view key) {
    Stmt s("SELECT value FROM meta WHERE key=?1");
    s.bindKept(1, key);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

// ------------------------------------------------------------------------------------------- cfg
std::optional<std::string> cfgGet(std::string_view key, int64_t idx) {
    return cachedRead(&ReadCache::values, cacheKey('c', {key, std::to_string(idx)}),
                      [&]() -> std::optional<std::string> {
                          Stmt s("SELECT value FROM cfg WHERE key=?1 AND idx=?2");
                          s.bind(1, key).bind(2, idx);
                          if (s.step()) return s.text(0);
                          return std::nullopt;
                      });
}

bool cfgSet(std::string_view key, std::string_view value, int64_t idx) {
    Tx tx;
    // An unchanged value is left as it is: nothing is written.
    Stmt s("INSERT INTO cfg(key, idx, value) VALUES(?1, ?2, ?3) ON CONFLICT(key, idx) DO UPDATE SET "
           "value=excluded.value WHERE value IS NOT excluded.value");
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
    return cachedRead(&ReadCache::values, cacheKey('C', {key}),
                      [&]() -> std::optional<std::string> {
                          Stmt s("SELECT 1 FROM cfg WHERE key=?1 LIMIT 1");
                          s.bind(1, key);
                          if (s.step()) return std::string();
                          return std::nullopt;
                      })
        .has_value();
}

// ------------------------------------------------------------------------------------------- facts
namespace {

// Reads of a kind one by one (single facts, the fields of one id): past this many the kind is read whole (one
// statement for all its facts), as a report that walks the servers, the slots or the power states reads most of
// them.
constexpr int kFactsReadOneByOne = 3;

// The fields of one id from ?3 to ?4 (in key order): one statement reads a single fact (both bounds its field) and
// every field of an id (from the empty text to a blob, which SQLite orders after every text).
constexpr const char *kFieldsOfId =
    "SELECT field, value, ord FROM facts WHERE kind=?1 AND id=?2 AND field BETWEEN ?3 AND ?4";
constexpr std::string_view kAboveEveryField{"\xff", 1};

// The kind being read by kind_rows: an aggregate that takes each row of a kind where SQLite holds it, which costs
// far less than a result row (and the reads of its columns) for each fact.
KindFacts *gKindRead = nullptr;

void kindRowsStep(sqlite3_context *, int, sqlite3_value **v) {
    const auto text = [v](int i) {
        const unsigned char *t = sqlite3_value_text(v[i]);
        return t ? std::string_view(reinterpret_cast<const char *>(t), static_cast<size_t>(sqlite3_value_bytes(v[i])))
                 : std::string_view();
    };
    if (gKindRead != nullptr) gKindRead->add(text(0), text(1), text(2), sqlite3_value_int64(v[3]));
}

void kindRowsFinal(sqlite3_context *context) { sqlite3_result_null(context); }

// Reads every row of a kind through kind_rows; false when that failed.
bool readKindRows(std::string_view kind, KindFacts &k) {
    sqlite3 *h = db();
    if (h == nullptr) return false;
    Connection &c = conn();
    if (c.kindRowsOwner != h) {
        if (sqlite3_create_function_v2(h, "kind_rows", 4, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                       kindRowsStep, kindRowsFinal, nullptr) != SQLITE_OK)
            return false;
        c.kindRowsOwner = h;
    }
    Stmt s("SELECT kind_rows(id, field, value, ord) FROM facts WHERE kind=?1");
    s.bindKept(1, kind);
    gKindRead = &k;
    const bool ok = s.run();
    gKindRead = nullptr;
    return ok;
}

std::shared_ptr<const KindFacts> loadKind(std::string_view kind) {
    auto k = std::make_shared<KindFacts>();
    k->text.reserve(4096); // most kinds fit; the biggest grow a few times
    k->rows.reserve(64);
    // The rows come in the order of the key they are searched by; were they not, they are read again in that order.
    if (!readKindRows(kind, *k) || !k->inKeyOrder) {
        k = std::make_shared<KindFacts>();
        Stmt s("SELECT id, field, value, ord FROM facts WHERE kind=?1 ORDER BY id, field");
        s.bindKept(1, kind);
        while (s.step()) k->add(s.view(0), s.view(1), s.view(2), s.integer(3));
    }
    k->orderIds();
    k->fit();
    return k;
}

// The facts of a kind read whole: kept while the cache can be used.
std::shared_ptr<const KindFacts> wholeKind(std::string_view kind) {
    ReadCache *rc = readCache();
    if (rc == nullptr) return loadKind(kind);
    if (const auto it = rc->kinds.find(kind); it != rc->kinds.end()) return it->second;
    const uint64_t epoch = rc->epoch;
    std::shared_ptr<const KindFacts> k = loadKind(kind);
    // Kept only when the store cannot have changed meanwhile (no commit, no write, no failed statement).
    if (readCache() == rc && rc->epoch == epoch) rc->kinds.emplace(std::string(kind), k);
    return k;
}

// A read one by one of a kind not read whole: the whole kind once such reads of it went past kFactsReadOneByOne,
// else nullptr (the read is made on its own). Inside a write transaction, whose reads and writes take turns, facts
// are always read one by one.
std::shared_ptr<const KindFacts> wholeAfterFew(std::string_view kind) {
    ReadCache *rc = readCache();
    if (rc == nullptr || (!conn().snapshot && sqlite3_get_autocommit(db()) == 0)) return nullptr;
    auto [it, added] = rc->factsRead.try_emplace(std::string(kind), 0);
    return ++it->second > kFactsReadOneByOne ? wholeKind(kind) : nullptr;
}

} // namespace

std::optional<std::string> fact(std::string_view kind, std::string_view id, std::string_view field) {
    if (const ReadCache *rc = readCache(); rc != nullptr)
        if (const KindFacts *k = rc->whole(kind)) return k->value(id, field);
    return cachedRead(&ReadCache::values, cacheKey('f', {kind, id, field}), [&]() -> std::optional<std::string> {
        if (const auto k = wholeAfterFew(kind)) return k->value(id, field);
        Stmt s(kFieldsOfId);
        s.bindKept(1, kind).bindKept(2, id).bindKept(3, field).bindKept(4, field);
        if (s.step()) return s.text(1);
        return std::nullopt;
    });
}

namespace {

// The kind of a read when it is held read whole; nullptr when it is not (or the cache cannot be used now).
const KindFacts *heldWhole(std::string_view kind) {
    const ReadCache *rc = readCache();
    return rc != nullptr ? rc->whole(kind) : nullptr;
}

// A fact's value as a number (strtoll's reading, any base); def when it is empty.
int64_t numberOf(std::string_view value, int64_t def) {
    if (value.empty()) return def;
    char small[32];
    if (value.size() < sizeof small) {
        std::memcpy(small, value.data(), value.size());
        small[value.size()] = '\0';
        return std::strtoll(small, nullptr, 0);
    }
    return std::strtoll(std::string(value).c_str(), nullptr, 0);
}

} // namespace

std::string factOr(std::string_view kind, std::string_view id, std::string_view field, std::string_view def) {
    if (const KindFacts *k = heldWhole(kind)) {
        const KindFacts::Row *r = k->find(id, field);
        return std::string(r != nullptr ? k->value(*r) : def);
    }
    auto v = fact(kind, id, field);
    return v ? *v : std::string(def);
}

int64_t factInt(std::string_view kind, std::string_view id, std::string_view field, int64_t def) {
    if (const KindFacts *k = heldWhole(kind)) {
        const KindFacts::Row *r = k->find(id, field);
        return r != nullptr ? numberOf(k->value(*r), def) : def;
    }
    auto v = fact(kind, id, field);
    return v ? numberOf(*v, def) : def;
}

bool setFact(std::string_view kind, std::string_view id, std::string_view field, std::string_view value) {
    Tx tx;
    Stmt s("INSERT INTO facts(kind, id, field, value, ord) VALUES(?1, ?2, ?3, ?4, "
           "(SELECT COALESCE(MAX(ord), 0) + 1 FROM facts WHERE kind=?1 AND id=?2)) "
           "ON CONFLICT(kind, id, field) DO UPDATE SET value=excluded.value WHERE value IS NOT excluded.value");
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
    const std::shared_ptr<const KindFacts> whole = wholeKind(kind);
    const KindFacts &k = *whole;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
    out.reserve(k.natural.size());
    for (uint32_t b : k.natural) out.emplace_back(std::string(k.id(k.blocks[b])), k.fieldsOf(k.blocks[b]));
    return out;
}

std::vector<std::string> factIds(std::string_view kind) {
    const auto idsOf = [](const KindFacts &k) {
        std::vector<std::string> ids;
        ids.reserve(k.natural.size());
        for (uint32_t b : k.natural) ids.emplace_back(k.id(k.blocks[b]));
        return ids;
    };
    if (ReadCache *rc = readCache(); rc != nullptr) {
        if (const KindFacts *k = rc->whole(kind)) return idsOf(*k);
        // Outside a write transaction the ids are read with the whole kind: who walks the ids of a kind reads
        // their facts next, and the kind is then read once instead of twice.
        if (conn().snapshot || sqlite3_get_autocommit(db()) != 0) return idsOf(*wholeKind(kind));
    }
    return cachedRead(&ReadCache::ids, cacheKey('i', {kind}), [&] {
        std::vector<std::string> ids;
        Stmt s("SELECT DISTINCT id FROM facts WHERE kind=?1");
        s.bind(1, kind);
        while (s.step()) ids.push_back(s.text(0));
        std::stable_sort(ids.begin(), ids.end(), naturalLess);
        return ids;
    });
}

std::vector<std::pair<std::string, std::string>> factFields(std::string_view kind, std::string_view id) {
    if (const ReadCache *rc = readCache(); rc != nullptr)
        if (const KindFacts *k = rc->whole(kind)) {
            const KindFacts::Block *b = k->blockOf(id);
            return b != nullptr ? k->fieldsOf(*b) : std::vector<std::pair<std::string, std::string>>{};
        }
    return cachedRead(&ReadCache::pairs, cacheKey('F', {kind, id}), [&] {
        std::vector<std::pair<std::string, std::string>> out;
        if (const auto k = wholeAfterFew(kind)) {
            if (const KindFacts::Block *b = k->blockOf(id)) out = k->fieldsOf(*b);
            return out;
        }
        // In key order (no sort in the statement), then in stored order.
        std::vector<int64_t> ord;
        Stmt s(kFieldsOfId);
        s.bindKept(1, kind).bindKept(2, id).bindKept(3, "").bindBlob(4, kAboveEveryField);
        while (s.step()) {
            out.emplace_back(s.text(0), s.text(1));
            ord.push_back(s.integer(2));
        }
        return inStoredOrder(std::move(out), ord);
    });
}

void forEachField(std::string_view kind, std::string_view id,
                  const std::function<void(std::string_view field, std::string_view value)> &visit) {
    // Held for the whole walk: the views stay good even when a read made by visit empties the cache.
    const ReadCache *rc = readCache();
    const std::shared_ptr<const KindFacts> whole = rc != nullptr ? rc->held(kind) : nullptr;
    if (whole == nullptr) {
        for (const auto &[field, value] : factFields(kind, id)) visit(field, value);
        return;
    }
    const KindFacts &k = *whole;
    const KindFacts::Block *b = k.blockOf(id);
    if (b == nullptr) return;
    if (b->stored) {
        for (uint32_t i = b->begin; i < b->end; ++i) visit(k.field(k.rows[i]), k.value(k.rows[i]));
        return;
    }
    for (const auto &[field, value] : k.fieldsOf(*b)) visit(field, value);
}

void forEachFact(
    std::string_view kind,
    const std::function<void(std::string_view id, std::string_view field, std::string_view value)> &visit) {
    // Held for the whole walk: the views stay good even when a read made by visit empties the cache.
    const std::shared_ptr<const KindFacts> whole = wholeKind(kind);
    const KindFacts &k = *whole;
    for (uint32_t b : k.natural) {
        const KindFacts::Block &block = k.blocks[b];
        for (uint32_t i = block.begin; i < block.end; ++i) visit(k.id(block), k.field(k.rows[i]), k.value(k.rows[i]));
    }
}

void forEachFactId(std::string_view kind,
                   const std::function<void(std::string_view id, const FactViews &facts)> &visit) {
    const std::shared_ptr<const KindFacts> whole = wholeKind(kind);
    const KindFacts &k = *whole;
    FactViews facts;
    for (uint32_t b : k.natural) {
        const KindFacts::Block &block = k.blocks[b];
        facts.clear();
        for (uint32_t i = block.begin; i < block.end; ++i) facts.emplace_back(k.field(k.rows[i]), k.value(k.rows[i]));
        visit(k.id(block), facts);
    }
}

std::vector<FactRow> factRows(std::string_view kind) {
    std::vector<FactRow> rows;
    forEachFact(kind, [&](std::string_view id, std::string_view field, std::string_view value) {
        rows.push_back({std::string(id), std::string(field), std::string(value)});
    });
    return rows;
}

std::shared_ptr<const void> derivedValue(std::string_view name,
                                         const std::function<std::shared_ptr<const void>()> &build) {
    ReadCache *rc = readCache();
    if (rc == nullptr) return build();
    if (const auto it = rc->derived.find(name); it != rc->derived.end()) return it->second;
    const uint64_t epoch = rc->epoch;
    std::shared_ptr<const void> value = build();
    // Kept only when the store cannot have changed meanwhile (no commit, no write, no failed statement).
    if (readCache() == rc && rc->epoch == epoch) rc->derived.emplace(std::string(name), value);
    return value;
}

// ------------------------------------------------------------------------------------------- props
std::string propList(std::string_view cls, std::string_view set, std::string_view loc) {
    return *cachedRead(&ReadCache::values, cacheKey('p', {cls, set, loc}), [&]() -> std::optional<std::string> {
        // In key order (no sort in the statement), then in stored order.
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<int64_t> ord;
        Stmt s("SELECT key, value, ord FROM props WHERE class=?1 AND pset=?2 AND loc=?3");
        s.bindKept(1, cls).bindKept(2, set).bindKept(3, loc);
        while (s.step()) {
            items.emplace_back(s.text(0), s.text(1));
            ord.push_back(s.integer(2));
        }
        std::string list;
        for (const auto &[key, value] : inStoredOrder(std::move(items), ord)) {
            if (!list.empty()) list += ',';
            list.append(key).append(1, '=').append(value);
        }
        return list;
    });
}

bool propSet(std::string_view cls, std::string_view set, std::string_view loc, std::string_view key,
             std::string_view value) {
    Tx tx;
    Stmt s("INSERT INTO props(class, pset, loc, key, value, ord) VALUES(?1, ?2, ?3, ?4, ?5, "
           "(SELECT COALESCE(MAX(ord), 0) + 1 FROM props WHERE class=?1 AND pset=?2 AND loc=?3)) "
           "ON CONFLICT(class, pset, loc, key) DO UPDATE SET value=excluded.value WHERE value IS NOT excluded.value");
    s.bind(1, cls).bind(2, set).bind(3, loc).bind(4, key).bind(5, value);
    return s.run() && tx.commit();
}

bool propUnset(std::string_view cls, std::string_view set, std::string_view loc, std::string_view key) {
    Tx tx;
    Stmt s("DELETE FROM props WHERE class=?1 AND pset=?2 AND loc=?3 AND key=?4");
    s.bind(1, cls).bind(2, set).bind(3, loc).bind(4, key);
    return removed(s) && tx.commit();
}

// A set that exists has a key, and its list shows at least "=": the list's read (kept for the reads that follow)
// tells, with the statement of the list.
bool propExists(std::string_view cls, std::string_view set, std::string_view loc) {
    return !propList(cls, set, loc).empty();
}

uint32_t copyOut(const std::string &text, char *buf, uint32_t size) {
    if (buf == nullptr || size == 0) return kStoreFailure;
    textkit::copyBounded(buf, size, text);
    return 0;
}

// ------------------------------------------------------------------------------------------- journal
// Entries the journal keeps when the profile names no capacity (fact retention journal capacity); the oldest
// go, a batch at a time.
constexpr int64_t kJournalCapacity = 20000;
constexpr int64_t kJournalTrimEvery = 256;

void journal(std::string_view kind, std::string_view text, std::string_view detail) {
    Stmt s("INSERT INTO journal(kind, clock, text, detail) VALUES(?1, ?2, ?3, ?4)");
    s.bind(1, kind).bind(2, clockMs()).bind(3, text).bind(4, detail);
    if (s.run()) {
        const int64_t seq = sqlite3_last_insert_rowid(db());
        if (seq % kJournalTrimEvery == 0) {
            Stmt trim("DELETE FROM journal WHERE seq <= ?1");
            trim.bind(1, seq - std::max<int64_t>(1, factInt("retention", "journal", "capacity", kJournalCapacity)));
            trim.run();
        }
    }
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
// A use of an injected failure counts whatever becomes of the transaction of the operation that failed: a failure
// answered inside a transaction is counted in memory and written once the transaction has ended, committed or rolled
// back (a failed write rolls back, and must not give the failure back its use).
namespace {

int64_t &unsavedUses(std::string_view op) {
    auto &uses = conn().faultUses;
    for (auto &[name, n] : uses)
        if (name == op) return n;
    return uses.emplace_back(std::string(op), 0).second;
}

void saveFaultUses() {
    Connection &c = conn();
    if (c.faultUses.empty() || c.handle == nullptr || g_forkedChild || inTransaction(c.handle)) return;
    std::vector<std::pair<std::string, int64_t>> uses = std::move(c.faultUses);
    c.faultUses.clear();
    Tx tx;
    bool ok = tx.ok();
    for (const auto &[op, n] : uses) {
        Stmt u("UPDATE faults SET remaining=MAX(remaining-?2, 0) WHERE op=?1 AND remaining>0");
        u.bind(1, op).bind(2, n);
        Stmt d("DELETE FROM faults WHERE op=?1 AND remaining=0");
        d.bind(1, op);
        ok = ok && u.run() && d.run();
    }
    if (ok && tx.commit()) {
        c.faultRows = -1;
        return;
    }
    c.faultUses = std::move(uses); // written by the next try
}

} // namespace

uint32_t fault(std::string_view op) {
    if (faultPointChecking) [[unlikely]]
        noteFaultPointAsked(op);
    Connection &c = conn();
    if (c.faultRows == 0 && c.handle != nullptr && !g_forkedChild) [[likely]]
        return 0; // no failure injected (the common case, asked at the top of every operation)
    sqlite3 *h = db();
    if (h == nullptr) return kStoreFailure;
    const bool inUnit = inTransaction(h);
    if (!inUnit) saveFaultUses();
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
    if (remaining < 0) return status; // in force until cleared
    int64_t &used = unsavedUses(op);
    if (remaining - used <= 0) return 0; // used up by this process, not yet written
    ++used;
    if (!inUnit) saveFaultUses();
    return status;
}

bool setFault(std::string_view op, uint32_t status, int64_t count) {
    Stmt s(count == 0 ? "DELETE FROM faults WHERE op=?1"
                      : "INSERT INTO faults(op, status, remaining) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(op) DO UPDATE SET status=excluded.status, remaining=excluded.remaining");
    s.bind(1, op);
    if (count != 0) s.bind(2, static_cast<int64_t>(status)).bind(3, count);
    Connection &c = conn();
    c.faultRows = -1;
    // The uses counted of the failure this one replaces are not its own.
    std::erase_if(c.faultUses, [&](const auto &use) { return use.first == op; });
    return s.run();
}

// ------------------------------------------------------------------------------------------- clock
// The simulated clock is kept in the store as an anchor (meta keys clock_ms, clock_wall_ms, clock_scale,
// clock_epoch_ms): it read clock_ms at the wall-clock time clock_wall_ms (milliseconds since the epoch, this
// machine's clock) and has moved clock_scale milliseconds for each wall-clock millisecond since; clock_epoch_ms
// is the controller's time (milliseconds since the epoch) at the clock's 0. Every process computes the same
// reading from it, and reading it writes nothing. A process whose scale (VELMAR_SIM_TIMESCALE) is not the
// stored one sets the anchor anew from the reading it finds: from then on the clock runs at its scale.
namespace {

struct ClockAnchor {
    int64_t sim = 0, wall = 0, epoch = 0;
    double scale = 0;
    bool whole = false; // false: a store that keeps clock_ms alone (made before the clock followed the wall)
};

int64_t wallNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string scaleText(double scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", scale);
    return text;
}

ClockAnchor clockAnchor() {
    const auto v = cachedRead(&ReadCache::values,
                              "m\x1f"
                              "clock",
                              []() -> std::optional<std::string> {
                                  std::string packed;
                                  for (const char *key : {"clock_ms", "clock_wall_ms", "clock_scale", "clock_epoch_ms"})
                                      packed += metaGet(key).value_or("-") + " ";
                                  return packed;
                              });
    ClockAnchor a;
    if (!v) return a;
    char sim[32] = "", wall[32] = "", scale[40] = "", epoch[32] = "";
    if (std::sscanf(v->c_str(), "%31s %31s %39s %31s", sim, wall, scale, epoch) != 4) return a;
    a.sim = std::atoll(sim);
    a.whole = wall[0] != '-' && scale[0] != '-' && epoch[0] != '-';
    if (a.whole) {
        a.wall = std::atoll(wall);
        a.scale = std::strtod(scale, nullptr);
        a.epoch = std::atoll(epoch);
    }
    return a;
}

int64_t readingAt(const ClockAnchor &a, int64_t wall) {
    if (!a.whole || a.scale <= 0 || wall <= a.wall) return a.sim;
    return a.sim + static_cast<int64_t>(static_cast<double>(wall - a.wall) * a.scale);
}

// The scale of this process, read again with every connection it opens.
double processScale() {
    static uint64_t generation = 0;
    static double scale = 1;
    if (generation != conn().generation) {
        generation = conn().generation;
        const char *s = std::getenv("VELMAR_SIM_TIMESCALE");
        scale = s && *s ? std::max(0.0, std::atof(s)) : 1.0;
    }
    return scale;
}

// The anchor at this process's scale: set anew (in a transaction of its own, or the caller's write
// transaction) when the stored one has another scale. Where nothing can be written (writableNow) the stored
// anchor is used as it is.
ClockAnchor anchorAtScale() {
    ClockAnchor a = clockAnchor();
    const double scale = processScale();
    if (a.whole && a.scale == scale) [[likely]]
        return a;
    sqlite3 *h = db();
    if (h == nullptr || !writableNow(h)) return a;
    Tx tx;
    a = clockAnchor(); // as it is now that no other process can change it
    if (!tx.ok() || (a.whole && a.scale == scale)) return a;
    const int64_t now = wallNowMs();
    ClockAnchor b{readingAt(a, now), now, a.whole ? a.epoch : now - readingAt(a, now), scale, true};
    Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('clock_ms', ?1), ('clock_wall_ms', ?2), "
           "('clock_scale', ?3), ('clock_epoch_ms', ?4)");
    s.bind(1, std::to_string(b.sim))
        .bind(2, std::to_string(b.wall))
        .bind(3, scaleText(b.scale))
        .bind(4, std::to_string(b.epoch));
    return s.run() && tx.commit() ? b : a;
}

// A new store's clock: 0 now, at this process's scale. (A reset to the profile keeps the clock going.)
bool seedClock() {
    const int64_t now = wallNowMs();
    Stmt s("INSERT OR IGNORE INTO meta(key, value) VALUES('clock_ms', '0'), ('clock_wall_ms', ?1), "
           "('clock_scale', ?2), ('clock_epoch_ms', ?1)");
    return s.bind(1, std::to_string(now)).bind(2, scaleText(processScale())).run();
}

} // namespace

int64_t clockMs() { return readingAt(anchorAtScale(), wallNowMs()); }

double clockScale() { return processScale(); }

int64_t controllerTimeAt(int64_t simMs) {
    const ClockAnchor a = clockAnchor();
    const int64_t epoch = a.whole ? a.epoch : wallNowMs() - a.sim;
    const int64_t ms = epoch + simMs;
    return (ms >= 0 ? ms : ms - 999) / 1000 + factInt("clock", "zhc", "offsetSeconds", 0);
}

int64_t controllerTime() { return controllerTimeAt(clockMs()); }

void advanceClock(int64_t ms) {
    anchorAtScale();
    Stmt s("INSERT INTO meta(key, value) VALUES('clock_ms', ?1) "
           "ON CONFLICT(key) DO UPDATE SET value=CAST(CAST(value AS INTEGER) + ?1 AS TEXT)");
    s.bind(1, ms);
    s.run();
}

// ------------------------------------------------------------------------------------------- profiles
namespace {

// The profile directories, in the order they are merged: the built-in profiles, then the overlay that
// VELMAR_SIM_PROFILES names (a directory holding <family>/*.json) when it is set.
std::vector<std::string> profileDirs() {
    std::vector<std::string> dirs{VELMAR_PROFILE_DIR};
    if (const char *d = std::getenv("VELMAR_SIM_PROFILES"); d && *d) dirs.emplace_back(d);
    return dirs;
}

// The profile files of a family in one directory: base.json first, then the others by name.
std::vector<fs::path> profileFiles(const std::string &dir, const std::string &family) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fs::path(dir) / family, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
        const bool ab = a.stem() == "base", bb = b.stem() == "base";
        if (ab != bb) return ab;
        return a.filename() < b.filename();
    });
    return files;
}

// What a family's merged profile is made from: the directories and their files' names, sizes and modification
// times (an overlay's files included, so a profile prepared without the overlay is not taken for one with it).
std::string profileMark(const std::string &family) {
    std::string mark = family + "\n";
    for (const std::string &dir : profileDirs()) {
        mark += "dir " + dir + "\n";
        for (const fs::path &f : profileFiles(dir, family)) {
            struct stat st {};
            if (::stat(f.c_str(), &st) != 0) continue;
            mark += f.filename().string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                    "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
        }
    }
    return mark;
}

// The built-in profile of the family, with the overlay's files of the family merged over it; null when the overlay
// directory or a file cannot be used (error names it and says why): a store is never made of part of its profile.
json mergeProfileFiles(const std::string &family, std::string &error) {
    json merged = json::object();
    std::string text;
    const std::vector<std::string> dirs = profileDirs();
    for (const std::string &dir : dirs) {
        std::error_code ec;
        if (&dir != &dirs.front() && !fs::is_directory(dir, ec)) {
            error = "the profile overlay " + dir + " (VELMAR_SIM_PROFILES) " +
                    (fs::exists(dir, ec) ? "is not a directory" : "does not exist");
            return nullptr;
        }
        for (const fs::path &f : profileFiles(dir, family)) {
            if (!readWhole(f, text)) {
                error = "the profile file " + f.string() + " cannot be read: " + std::strerror(errno);
                return nullptr;
            }
            json part;
            try {
                part = json::parse(text.data(), text.data() + text.size(), nullptr, true, true);
            } catch (const json::parse_error &e) {
                const std::string_view what = e.what();
                error = "the profile file " + f.string() + " is not valid JSON: " +
                        std::string(what.substr(what.find("] ") == std::string_view::npos ? 0 : what.find("] ") + 2));
                return nullptr;
            }
            if (!part.is_object()) {
                error = "the profile file " + f.string() + " does not hold an object";
                return nullptr;
            }
            deepMerge(merged, std::move(part));
        }
    }
    merged["family"] = family;
    return merged;
}

} // namespace

namespace {

bool seedProfileRows(const json &profile);
bool seedServices(const json &profile);

// The mark a family's prepared file must carry to be used: its profile files' and the schema's.
std::string preparedMark(const std::string &family) {
    return profileMark(family) + "schema " + std::to_string(schemaMark()) + "\n";
}

// The prepared profile of a family (and, when asked for, its image), when they match the profile files and the
// schema. (An image is made from the profile files and the schema alone, so one whose mark matches is right.)
std::optional<json> readPrepared(const std::string &family, std::string *image = nullptr) {
    const std::string file = preparedFile(family, image ? ".services" : ".profile");
    std::string bytes;
    if (file.empty() || !readWhole(file, bytes)) return std::nullopt;
    json p = json::from_cbor(bytes, true, false);
    if (!p.is_object() || p.value("mark", std::string()) != preparedMark(family) || !p.contains("profile"))
        return std::nullopt;
    if (image != nullptr && (!readWhole(preparedFile(family, ".image"), *image) ||
                             image->size() != p.value("imageSize", size_t{0}) || image->size() < 100))
        return std::nullopt;
    return p;
}

} // namespace

bool isFamily(std::string_view name) {
    return std::find(std::begin(kFamilies), std::end(kFamilies), name) != std::end(kFamilies);
}

std::string unknownFamilyText(std::string_view name) {
    std::string text = "unknown family '" + std::string(name) + "'; the families are";
    for (std::string_view f : kFamilies) text += (f == kFamilies[0] ? " " : ", ") + std::string(f);
    return text;
}

nlohmann::json loadProfile(const std::string &family, std::string &error) {
    if (!isFamily(family)) {
        error = unknownFamilyText(family);
        return nullptr;
    }
    if (auto p = readPrepared(family)) return std::move((*p)["profile"]);
    return mergeProfileFiles(family, error);
}

nlohmann::json loadProfile(const std::string &family) {
    std::string error;
    return loadProfile(family, error);
}

namespace {

bool storeSeed(const std::string &family, StoreSeed &seed, std::string &error) {
    if (auto p = isFamily(family) ? readPrepared(family, &seed.image) : std::nullopt) {
        seed.profile = std::move((*p)["profile"]);
        return true;
    }
    seed.image.clear();
    seed.profile = loadProfile(family, error);
    return !seed.profile.is_null();
}

// A new store in the empty connection h: from the family's prepared image (the schema and the profile's own rows)
// and the services' seed steps, else from the schema text and the whole seed.
bool seedNewStore(sqlite3 *h, StoreSeed &&seed) {
    if (!seed.image.empty()) {
        auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(seed.image.size()));
        if (copy == nullptr) return false;
        std::memcpy(copy, seed.image.data(), seed.image.size());
        const auto size = static_cast<sqlite3_int64>(seed.image.size());
        return sqlite3_deserialize(h, "main", copy, size, size,
                                   SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK &&
               exec("BEGIN") && shapedSeed([&] { return seedServices(seed.profile); }) && exec("COMMIT");
    }
    return exec("BEGIN") && applySchema(h) && sim::seed(seed.profile) && exec("COMMIT");
}

} // namespace

bool prepareStoreFiles(const std::string &dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool ok = true;
    // Every family; an overlay set now is part of what is prepared.
    for (std::string_view name : kFamilies) {
        const std::string family(name);
        std::string error;
        json profile = mergeProfileFiles(family, error);
        if (profile.is_null()) {
            ok = false;
            continue;
        }
        // The schema and the profile's own rows, in an empty in-memory store of this process.
        sqlite3 *h = openFile(":memory:");
        sqlite3_int64 size = 0;
        unsigned char *image = h != nullptr && exec("BEGIN") && applySchema(h) &&
                                       shapedSeed([&] { return seedProfileRows(profile); }) && exec("COMMIT")
                                   ? sqlite3_serialize(h, "main", &size, 0)
                                   : nullptr;
        close();
        if (image == nullptr) {
            ok = false;
            continue;
        }
        auto put = [&](const char *suffix, const void *data, size_t length) {
            const fs::path target = fs::path(dir) / (family + suffix), tmp = target.string() + ".tmp";
            {
                std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                out.write(static_cast<const char *>(data), static_cast<std::streamsize>(length));
                if (!out) return false;
            }
            fs::rename(tmp, target, ec);
            return !ec;
        };
        // The image first: the services file, with its mark, makes the pair usable.
        ok = put(".image", image, static_cast<size_t>(size)) && ok;
        sqlite3_free(image);
        const std::string mark = preparedMark(family);
        json services = profile;
        for (const char *rows : {"facts", "cfg", "props"}) services.erase(rows);
        const std::vector<uint8_t> forServices = json::to_cbor(
            json{{"mark", mark}, {"profile", std::move(services)}, {"imageSize", static_cast<uint64_t>(size)}});
        ok = put(".services", forServices.data(), forServices.size()) && ok;
        const std::vector<uint8_t> whole = json::to_cbor(json{{"mark", mark}, {"profile", std::move(profile)}});
        ok = put(".profile", whole.data(), whole.size()) && ok;
    }
    return ok;
}

bool seedCfg(const json &profile) {
    bool ok = true;
    auto it = profile.find("cfg");
    if (it == profile.end()) return ok;
    Stmt s("INSERT OR REPLACE INTO cfg(key, idx, value) VALUES(?1, ?2, ?3)");
    for (auto kv = it->begin(); kv != it->end(); ++kv) {
        const json &v = kv.value();
        std::string buf;
        auto one = [&](int64_t idx, const json &item) {
            s.bindKept(1, kv.key()).bind(2, idx).bindKept(3, valueView(item, buf));
            ok = s.run() && ok;
            s.reset();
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

namespace {

// The part of the seed that follows from the profile alone: configuration keys, facts, stored property sets and
// the store's family and clock.
bool seedProfileRows(const json &profile) {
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
        Stmt s("INSERT OR REPLACE INTO facts(kind, id, field, value, ord) VALUES(?1, ?2, ?3, ?4, ?5)");
        std::string buf;
        for (auto kind = it->begin(); kind != it->end(); ++kind) {
            for (auto id = kind->begin(); id != kind->end(); ++id) {
                int64_t ord = 0;
                for (auto f = id->begin(); f != id->end(); ++f) {
                    s.bindKept(1, kind.key()).bindKept(2, id.key()).bindKept(3, f.key());
                    s.bindKept(4, valueView(f.value(), buf)).bind(5, ++ord);
                    ok = s.run() && ok;
                    s.reset();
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
    return ok;
}

// The services' own seed steps (which may depend on the time or on chance), then the mark of a seeded store.
bool seedServices(const json &profile) {
    bool ok = true;
    for (const ServiceHooks *s = kServiceHooks; s->name; ++s)
        if (s->seed && !s->seed(profile)) ok = false;
    if (!seedClock()) ok = false;
    Stmt done("INSERT OR REPLACE INTO meta(key, value) VALUES('seeded', '1')");
    return done.run() && ok;
}

} // namespace

bool seed(const json &profile) {
    if (!profile.is_object()) return false;
    gProfileShapeError.clear();
    return shapedSeed([&] {
        const bool rows = seedProfileRows(profile);
        return seedServices(profile) && rows;
    });
}

} // namespace sim
