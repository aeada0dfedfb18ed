// The state store of one simulated chassis: a SQLite database that every simulated service reads and
// writes. One connection per process, opened on first use (and again in a forked child).
#ifndef SIM_STORE_H
#define SIM_STORE_H

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plat_status.h"

namespace sim {

// Status a simulated service answers when a key, record or object does not exist.
constexpr uint32_t kNotFound = PLAT_ERR_NOT_FOUND;
// Status of a store failure (the database could not be read or written).
constexpr uint32_t kStoreFailure = PLAT_ERR_STORE_FAILURE;
// The special internal session.
constexpr uint32_t kSpecialSid = 0xFFFFFFFEu;

// The connection of this process; opens (and on first use creates and seeds) the store.
sqlite3 *db();
// Drops this process's connection (the next call opens it again).
void close();
// A number of the connection this process has open; a new connection (another store, or the same one opened
// again) gets a new number. What a service remembers about a store's contents it keys by this number.
uint64_t storeGeneration();
// Chooses the store for this process (overrides the environment); family is used when it must be created.
void useStore(const std::string &path, const std::string &family = "");
const std::string &storePath();
// The simulated controller's root directory (controller paths are mapped under it).
const std::string &rootDir();
// Maps a controller path under the root directory; empty when the path is not absolute or would leave the
// root (a ".." component, a symbolic link below the root).
std::string hostPath(std::string_view controllerPath);

// 0 when the store can be read and written and nothing failed on it since the last check; else kStoreFailure with
// what is wrong with it in cause, followed by the store's path: its file system is full, it is read-only, not a
// readable database, damaged, not a regular file, it cannot be opened, or it was not made (an unknown family, a
// profile file that cannot be used).
uint32_t storeState(std::string &cause);

// Makes the chosen store (useStore, else the environment's) for its family, whole or not at all: the profile is read
// and the store built aside before anything is created; replace puts it in the place of an existing store, whose
// controller root is then emptied (only a root the simulation made: see controllerRootRefusal). False (error says
// why) when no store was made: an existing one is as it was. left names what of the root could not be removed.
bool createStore(bool replace, std::string &error, std::vector<std::string> *left = nullptr);

// The controller root on this machine (sim/controller_root.cpp). A missing root is made, private, with the marker
// file kControllerRootMarker in it, and its directories fwupd and tmp; a directory that was there already is used
// as it is and never marked.
inline constexpr const char kControllerRootMarker[] = ".velmar-sim-root";
void makeControllerRoot(const std::string &root);
// Why the root may not be emptied ("" when it may, or when there is none): it is a symbolic link or no directory,
// it holds no marker (the simulation did not make it), or the store lies inside it.
std::string controllerRootRefusal(const std::string &root, const std::string &store);
// Removes everything in the root but its marker, without following a symbolic link (a link is removed, not what it
// names) or entering another file system; returns what was left (paths, with the reason when it is not a failure).
std::vector<std::string> emptyControllerRoot(const std::string &root);

// The JSON text of a value that may hold outside bytes: bytes that are not valid UTF-8 are replaced, never
// thrown on.
std::string dumpText(const nlohmann::json &value);

// A prepared statement with bound values; throws nothing, reports through ok(). Statements are prepared once
// per connection and reused (cached by their SQL text).
class Stmt {
public:
    Stmt(const char *sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    Stmt &bind(int i, std::string_view v);
    // Binds a text without copying it: the text must stay as it is until the statement has been reset.
    Stmt &bindKept(int i, std::string_view v);
    Stmt &bind(int i, int64_t v);
    Stmt &bindBlob(int i, std::string_view bytes);
    Stmt &bindNull(int i);
    bool step(); // true while a row is available
    bool run();  // executes to the end; true on success
    // Makes the statement ready to run again with new values (a loop binds, runs and resets one statement).
    void reset();
    std::string text(int col) const;
    // The text of a column without copying it: valid until the next step or reset.
    std::string_view view(int col) const;
    int64_t integer(int col) const;
    bool isNull(int col) const;
    bool ok() const { return ok_; }

private:
    sqlite3_stmt *st_ = nullptr;
    std::vector<sqlite3_stmt *> *idle_ = nullptr; // where the statement goes back to for reuse
    const char *sql_ = nullptr;
    bool ok_ = true;
};

// A unit of work: an immediate transaction, or a savepoint inside an open one. Rolls back unless committed.
class Tx {
public:
    Tx();
    ~Tx();
    bool commit();
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool done_ = false;
    bool savepoint_ = false;
    std::string name_;
};

// A command line: between beginLine and endLine (pairs nest) the reads share one snapshot of the store, taken
// by the first read, so that they see one consistent state and take the store's locks once; what the read cache
// holds stays good within it. A write lets the snapshot go first (writes keep transactions of their own), and so
// does a wait (releaseSnapshot): the next read takes a new snapshot, which sees what changed meanwhile.
void beginLine();
void endLine();
void releaseSnapshot();

// A run of reads that belong together, as a line of its own (inside a line: the line's snapshot). Nothing
// may be written inside it.
class ReadTx {
public:
    ReadTx();
    ~ReadTx();
    ReadTx(const ReadTx &) = delete;
    ReadTx &operator=(const ReadTx &) = delete;
};

bool exec(const char *sql);

// How often the statements of this process were prepared again by SQLite (a changed schema, or a plan that
// depends on a bound value): in a steady state nothing is.
int64_t statementReprepares();
// How many times the statements of this process were run (each run counted once, however many rows it read).
int64_t statementRuns();

// Tells whether this process wrote a row since the watch was made. The setters below leave a value that is
// written again unchanged as it is, so a write of the same values is no change (and is journalled as none).
class ChangeWatch {
public:
    ChangeWatch();
    bool changed() const;

private:
    int64_t start_ = 0;
};

// The store's own keys (the meta table: its family, the clock's anchor, counters of the services...); nullopt
// when the key is not set. One statement serves every key.
std::optional<std::string> metaGet(std::string_view key);

// Configuration keys: plain keys have index 0, instance n of an indexed key has index n.
std::optional<std::string> cfgGet(std::string_view key, int64_t idx = 0);
bool cfgSet(std::string_view key, std::string_view value, int64_t idx = 0);
bool cfgExists(std::string_view key);
// Removes one instance of a key; false when there was none (or the store failed).
bool cfgUnset(std::string_view key, int64_t idx = 0);

// Facts of the chassis: (kind, id, field) -> value. Property lists and records are built from them.
std::optional<std::string> fact(std::string_view kind, std::string_view id, std::string_view field);
std::string factOr(std::string_view kind, std::string_view id, std::string_view field, std::string_view def);
int64_t factInt(std::string_view kind, std::string_view id, std::string_view field, int64_t def = 0);
bool setFact(std::string_view kind, std::string_view id, std::string_view field, std::string_view value);
// Removes a fact (an empty value stays a value: only a removed fact is missing); false when there was none.
bool unsetFact(std::string_view kind, std::string_view id, std::string_view field);
// Ids of a kind in natural order (numeric ids by number).
std::vector<std::string> factIds(std::string_view kind);
// Every id of a kind (natural order) with its fields (stored order), in one read.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> factsOfKind(
    std::string_view kind);
// Fields of one id, in the order they were first stored.
std::vector<std::pair<std::string, std::string>> factFields(std::string_view kind, std::string_view id);
// The same fields handed to visit as views that are valid during the call.
void forEachField(std::string_view kind, std::string_view id,
                  const std::function<void(std::string_view field, std::string_view value)> &visit);
// Every fact of a kind in one read: ids in natural order, the fields of an id by name.
struct FactRow {
    std::string id, field, value;
};
std::vector<FactRow> factRows(std::string_view kind);
// The same rows, in the same order, handed to visit as views that are valid during the call (nothing is copied).
void forEachFact(std::string_view kind,
                 const std::function<void(std::string_view id, std::string_view field, std::string_view value)> &visit);
// The same rows an id at a time: each id of the kind (natural order) with its facts by field name, as views that
// are valid during the call.
using FactViews = std::vector<std::pair<std::string_view, std::string_view>>;
void forEachFactId(std::string_view kind,
                   const std::function<void(std::string_view id, const FactViews &facts)> &visit);

// A value built from reads of the store (a graph of objects, settings gathered from several facts), kept in the
// read cache beside the reads it is made of: while they stay good (the line's snapshot, no write since) the next
// caller gets the same value, else build runs again. One name, one type of value.
std::shared_ptr<const void> derivedValue(std::string_view name,
                                         const std::function<std::shared_ptr<const void>()> &build);
template <typename T, typename Build>
std::shared_ptr<const T> derived(std::string_view name, Build &&build) {
    return std::static_pointer_cast<const T>(
        derivedValue(name, [&]() -> std::shared_ptr<const void> { return std::shared_ptr<const T>(build()); }));
}

// Stored property sets (those that are not built from facts): rows of (class, set, location, key, value).
std::string propList(std::string_view cls, std::string_view set, std::string_view loc = "");
bool propSet(std::string_view cls, std::string_view set, std::string_view loc, std::string_view key,
             std::string_view value);
bool propExists(std::string_view cls, std::string_view set, std::string_view loc = "");
// Removes a key of a stored property set; false when there was none.
bool propUnset(std::string_view cls, std::string_view set, std::string_view loc, std::string_view key);

// Copies text into a caller buffer of size bytes (cut and terminated); returns 0, or kStoreFailure when
// there is no buffer.
uint32_t copyOut(const std::string &text, char *buf, uint32_t size);

// The journal: trace and system log lines, runner calls and events the simulation records.
void journal(std::string_view kind, std::string_view text, std::string_view detail = "");
struct JournalEntry {
    int64_t seq;
    int64_t clock;
    std::string kind, text, detail;
};
std::vector<JournalEntry> journalEntries(std::string_view kind, int64_t afterSeq = 0);

// Injected failures: a named platform operation answers status for its next count calls (-1: always).
uint32_t fault(std::string_view op);
bool setFault(std::string_view op, uint32_t status, int64_t count);

// The simulated clock in milliseconds, one for every process of the store: with a scale s > 0
// (VELMAR_SIM_TIMESCALE, default 1) it follows this machine's clock times s, with 0 it stands still; OSSleep and
// advanceClock move it on at any scale.
int64_t clockMs();
void advanceClock(int64_t ms);
// This process's scale of the clock.
double clockScale();
// The controller's wall clock in seconds: the time the store was made, plus the simulated clock, plus the offset
// that setting the controller's time left (fact clock zhc offsetSeconds). controllerTimeAt gives it for another
// reading of the simulated clock (the time of a step that was due at that reading).
int64_t controllerTime();
int64_t controllerTimeAt(int64_t simMs);

// The chassis families: the built-in profiles (sim/profiles/<family>).
inline constexpr std::string_view kFamilies[] = {"blade", "storage", "sled"};
bool isFamily(std::string_view name);
// The refusal of another name, naming it and the families.
std::string unknownFamilyText(std::string_view name);

// The merged profile of a family (the built-in profile and the overlay VELMAR_SIM_PROFILES names); null when the
// family is unknown or the overlay directory or a profile file cannot be used (error names it and says why).
nlohmann::json loadProfile(const std::string &family, std::string &error);
nlohmann::json loadProfile(const std::string &family);
// Writes into dir what new stores are made of, prepared: the schema as an empty database and every family's
// merged profile (the build runs it as velmar-sim prepare DIR). New stores use them while they match the schema
// and the profile files; false when something could not be written.
bool prepareStoreFiles(const std::string &dir);
// Seeds an empty store from a profile (inside the caller's transaction); false for a null profile.
bool seed(const nlohmann::json &profile);
// Writes the configuration keys of a profile's "cfg" section (inside the caller's transaction).
bool seedCfg(const nlohmann::json &profile);

// The family name a new store gets (VELMAR_SIM_FAMILY, default "blade").
std::string defaultFamily();

// Chassis log (sim/chassis_log.cpp). Journalled configuration changes add their record themselves
// (chassisLogFromJournal). The controller's other actions add a record of a message of the registry
// (facts "message" <id>: "en" text with %1..%9, "category", "severity"), with its arguments, the component's
// FQDD and the reporting agent (0: the ZHC itself). Returns the record's sequence number, 0 on failure.
// Message ids in the profiles: USR0030 login, USR0031 failed login, USR0032 logout, CFG0001 configuration
// setting changed, CFG0002 property set changed, SRV0101 server powered on, SRV0102 powered off, SRV0103
// power cycled, SRV0104 reset, ZHC8601 chassis powered on, ZHC8602 chassis powered off, ZHC8603 chassis power
// cycled, ZHC8604 chassis reset, IOM0101 I/O module power cycled, ZHC8610 controller failover, SUP0516 firmware
// update started, SUP0518 completed, SUP0519 failed, JCP027 job completed.
int64_t chassisLogAdd(std::string_view msgId, const std::vector<std::string> &args = {}, std::string_view fqdd = "",
                      int agent = 0);
// The text of a registry message with its arguments (the message id itself when the registry lacks it).
std::string registryMessage(std::string_view msgId, const std::vector<std::string> &args = {});
// The record (if any) of a journal entry: configuration changes (the key or set only, never the value), user
// password changes and the failovers of the chassis service.
void chassisLogFromJournal(std::string_view kind, std::string_view text, std::string_view detail);
// A record of a step still to come (the power manager's actions: a server powered off, the chassis power cycled):
// written, stamped with the controller's time of that moment, once the simulated clock reaches dueMs, by the next
// process that reads or writes the log, exactly once. owner names the transition (one record at a time: a new one
// replaces the one still to come); step is the owner's own word for the step it reports.
bool chassisLogAt(int64_t dueMs, std::string_view owner, std::string_view step, std::string_view msgId,
                  const std::vector<std::string> &args = {}, std::string_view fqdd = "");
// The step of the owner's record still to come ("" for none); moving it to another time; dropping it (the
// transition no longer reaches its step).
std::string chassisLogPendingStep(std::string_view owner);
bool chassisLogRetime(std::string_view owner, int64_t dueMs);
bool chassisLogDrop(std::string_view owner);
// Writes the records of steps whose time has come (every reader of the log asks for it first).
void chassisLogFlush();
// A record as given (tests and benchmarks): codes, time, message id and (tag, value) TLVs.
int64_t chassisLogAddRecord(int category, int severity, int agent, int64_t time, std::string_view msgId,
                            const std::vector<std::pair<int, std::string>> &tlvs);
// A record described as the profile's chassisLog entries describe one: {"msgId", "args": [...], "fqdd",
// "time" (seconds or "yyyy-mm-ddTHH:MM:SSZ"; default now), "agent" (a name or a code; default the ZHC),
// "category" and "severity" (default the registry message's), "raw" (RawEventData in hexadecimal), "tlvs":
// [[tag, text], ...] (more TLVs, each text stored with its terminator)}. The sequence number, 0 on failure
// (error says why).
int64_t chassisLogAddEntry(const nlohmann::json &entry, std::string &error);
// Many records at once, in one transaction: one entry (as above, on one line) per line of the stream; blank
// lines are skipped. The number added, or -1 (error names the line) and nothing added.
int64_t chassisLogAddEntries(std::istream &in, std::string &error);
// count records of the registry's messages in turn (each with its category and severity, argument "1"), from
// the reporting agents in turn, at times start, start + step, ... in one transaction. count, or -1 on failure.
int64_t chassisLogAddGenerated(int64_t count, int64_t start, int64_t step);
// Empties the log (no rights asked: the control program's and the tests' own clear).
bool chassisLogClear();
// Seconds since the epoch of a time as the entries give one (a number, or "yyyy-mm-ddTHH:MM:SSZ").
int64_t chassisLogTimeOf(const nlohmann::json &time);

} // namespace sim

#endif
