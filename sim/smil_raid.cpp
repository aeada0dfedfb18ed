// The controller side of the shared storage (smil_raid.h). A storage request changes the pending view of the
// objects it names (fields "p.<field>" of their "smilobj" facts) and counts a pending change on their
// controller; a commit records those changes as the changes of a job ("raidjobchange <job id>", fields
// "<object id>|<field>") with its run ("raidjobrun <job id>"); the job is scheduled at once, runs on the
// simulated clock and, when it completes, its changes become the current values. Operations that act at once
// (blink, card power, fail-over, logs, diagnostics) change the current values or write controller files.
//
// Each pending change is also recorded as a change of the session that made it ("raidchange <n>": controller,
// sid, the job that took it, and every field it changed with the value before and after). A commit takes every
// pending change of the controller, other sessions' among them; a session whose last change was taken into a
// job by another session's commit is answered with that job. A commit that fails withdraws the changes of the
// committing session that no job has taken, so that a command that reports failure leaves nothing pending.
#include "smil_raid.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"
#include "job_store.h"
#include "jobs_sim.h"
#include "plat_status.h"
#include "session_rights.h"
#include "smil_objects.h"
#include "store.h"
#include "text_kit.h"
#include "tftp_sim.h"

namespace sim::smil {

namespace {

// Error words of the controller's answers.
constexpr uint32_t kRefused = PLAT_SMIL_ANSWER_COMMIT_REFUSED;
// Secondary error words: refuse() pairs each with the primary word kRefused, so a caller tells the
// reasons for a refusal apart by the second word alone.
constexpr uint32_t kLevelUnsupported = 0x07, kStripeUnsupported = 0x08, kBadDisk = 0x09, kTooManyVds = 0x0B,
                   kNotInState = 0x0C, kNoForeign = 0x0D, kBadVd = 0x10, kSpareTooSmall = 0x11, kBadPassphrase = 0x13,
                   kKeyPresent = 0x14, kNoKey = 0x15, kNotSecurityCapable = 0x16, kBadName = 0x17, kBadAttribute = 0x18,
                   kSecureVdsPresent = 0x20, kBeyondDisks = 0x21, kBadKeyId = 0x24, kNotOnDevice = 0x25,
                   kNotCachecade = 0x26, kDiskNotSecure = 0x27, kNoVds = 0x2A, kNoEvents = 0x43, kEventFile = 0x44,
                   kNoLockedDrives = 0x45;
// These too travel as the secondary word of a refusal. kControllerNotFound has a second use:
// commitController returns it directly as its status when the name does not resolve.
constexpr uint32_t kPdNotFound = 0x40000002u, kVdNotFound = 0x40000003u, kControllerNotFound = 0x40000004u;
// Unlike the words above, these are sent as the primary word with a secondary of 0 (see
// cardPower). That is why storageRequest tests both words before it takes a request as done.
constexpr uint32_t kServersOn = 0x80000015u, kOppositeDisabled = 0x80000014u;

// Disk states, virtual-disk operations and hot-spare kinds of the records.
constexpr int64_t kDiskReady = 1, kDiskOnline = 2, kDiskForeign = 3, kDiskOffline = 4, kDiskFailed = 6;
// Values of the "operation" field. A check of a virtual disk is stored as kOpResync. kOpNone is
// written in hexadecimal and the others in decimal; toNumber reads either form, so comparisons
// must go through Obj::num and not through the text.
constexpr int64_t kOpResync = 1, kOpInit = 2, kOpRebuild = 4, kOpNone = 0xFF;
// Each level is a single bit, but the values are compared whole (knownLevel, dataDisks), so a
// request that combines two levels is refused as unsupported.
constexpr uint32_t kRaid0 = 0x2, kRaid1 = 0x4, kRaid5 = 0x40, kRaid6 = 0x80, kRaid10 = 0x800, kRaid50 = 0x2000,
                   kRaid60 = 0x4000;
constexpr uint32_t kMaxVds = 64;
constexpr size_t kMinPassphrase = 8;
// The unit is 512 bytes: 0x80 is 128 units, 128 * 512 = 65536 bytes. createVd takes this value
// when the request gives a stripe of 0.
constexpr uint32_t kDefaultStripe = 0x80;      // 64K
// The low three bits hold the write policy and bits 0x70 the read policy. createVd fills in each
// half separately, so a request may give one and take the other from here.
constexpr uint32_t kDefaultCachePolicy = 0x22; // write back, read ahead
constexpr uint32_t kDefaultDiskCache = 0x100;  // default
// The range leaves 255 ids, shared by the virtual disks of all controllers, while kMaxVds counts
// those of one controller. createVd answers kTooManyVds for either limit.
constexpr uint32_t kFirstVdOid = 0x1301;       // object ids of virtual disks: 0x13xx
constexpr uint32_t kLastVdOid = 0x13FF;
constexpr uint16_t kJobTypeDiagnostics = 0x3D;
constexpr int64_t kDefaultDurationMs = 9000, kDefaultRunningAfterMs = 1000;
// "p.state" is the pending value of "state". Several places spell the prefix out ("p.views",
// "p.keyPassphrase", the lookups in Obj::num and finishChanges), so a change here has to be made
// there too.
constexpr std::string_view kPendingPrefix = "p.";

std::string idOf(uint32_t oid) { return std::to_string(oid); }

// Base 0 lets the prefix choose the base: "64" and "0x40" both give 64, and "010" gives 8. Empty
// text, like text that does not begin with a number, gives 0; a caller that must tell a missing
// field from a zero asks Obj::num with a default.
int64_t toNumber(const std::string &text) {
    return text.empty() ? 0 : static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 0));
}

std::string hexText(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// The inverse of Obj::parents: {5, 7} becomes "5,7" and no ids become an empty text, which
// parents() reads back as an empty list.
std::string join(const std::vector<uint32_t> &ids) {
    std::string out;
    for (uint32_t i : ids) out += (out.empty() ? "" : ",") + idOf(i);
    return out;
}

// A text the controller keeps in its records (names, key identifiers): UTF-8 without control characters.
bool storable(std::string_view text) { return textkit::validUtf8(text) && !textkit::hasControl(text); }

bool deleteFact(std::string_view kind, std::string_view id, std::string_view field) {
    Stmt s("DELETE FROM facts WHERE kind=?1 AND id=?2 AND field=?3");
    s.bind(1, kind).bind(2, id).bind(3, field);
    return s.run();
}

bool deleteFacts(std::string_view kind, std::string_view id) {
    Stmt s("DELETE FROM facts WHERE kind=?1 AND id=?2");
    s.bind(1, kind).bind(2, id);
    return s.run();
}

// ------------------------------------------------------------------------------- the sessions' changes
constexpr std::string_view kChangeKind = "raidchange";

// Every field of every object of the store, to tell what a request changed.
using ObjectFields = std::map<std::pair<std::string, std::string>, std::string>;
// Takes the current and the pending fields alike, since both are plain fields here. storageRequest
// calls it before and after a request inside the same transaction, and recordChange compares the
// two maps. The cost grows with the whole store, not with the request.
ObjectFields objectFields() {
    ObjectFields out;
    for (const auto &[id, fields] : factsOfKind("smilobj"))
        for (const auto &[f, v] : fields) out[{id, f}] = v;
    return out;
}

// A value as a change keeps it: "=" and the value, or "-" for a field that is not there.
std::string kept(const std::optional<std::string> &v) { return v ? "=" + *v : "-"; }
// The marker keeps an empty value apart from a missing field: "=5" gives "5", "=" gives an empty
// text and "-" gives nothing. Empty input also gives nothing, which withdraw relies on when a
// change has no "o:" entry for a field.
std::optional<std::string> unkept(std::string_view text) {
    if (text.empty() || text[0] != '=') return std::nullopt;
    return std::string(text.substr(1));
}

// One "raidchange" record in memory. An empty job means that no job has taken the change yet,
// which is the condition for withdrawing it or for the next commit to take it.
struct Change {
    std::string id, controller, sid, job;
    std::vector<std::pair<std::string, std::string>> fields; // "o:<oid>|<field>" before, "n:..." after
};

// Whatever is not one of the three named fields is taken as a before or after value, so a new
// bookkeeping field of these records must get its own branch here. changesOf and withdrawPending
// depend on the records coming back in the order of their ids.
std::vector<Change> changes() {
    std::vector<Change> out;
    for (const auto &[id, fields] : factsOfKind(kChangeKind)) {
        Change c{id, {}, {}, {}, {}};
        for (const auto &[f, v] : fields) {
            if (f == "controller") c.controller = v;
            else if (f == "sid") c.sid = v;
            else if (f == "job") c.job = v;
            else c.fields.emplace_back(f, v);
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The changes of a session on a controller, oldest first.
std::vector<Change> changesOf(uint32_t sid, const std::string &controller) {
    std::vector<Change> out;
    for (Change &c : changes())
        if (c.sid == std::to_string(sid) && c.controller == controller) out.push_back(std::move(c));
    return out;
}

// The next number of a change: twelve digits, so that the names sort as the numbers do.
std::string nextChangeId() {
    // The counter starts at 1 and is stored one ahead of the number handed out: with "7" stored, 8
    // is written and "000000000007" returned. This runs inside the caller's transaction, so a
    // rollback gives the number back. An empty result means that the counter could not be written,
    // and recordChange then gives up.
    const std::optional<std::string> stored = metaGet("raid_change_next");
    const int64_t next = stored ? std::atoll(stored->c_str()) : 1;
    Stmt u("INSERT INTO meta(key, value) VALUES('raid_change_next', ?1) "
           "ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    u.bind(1, std::to_string(next + 1));
    if (!u.run()) return {};
    char id[24];
    std::snprintf(id, sizeof id, "%012lld", static_cast<long long>(next));
    return id;
}

// Records what a request of a session changed below a controller.
bool recordChange(uint32_t sid, uint32_t controller, const ObjectFields &before, const ObjectFields &after) {
    // Must run while the request's transaction is open, because a false result is meant to undo
    // the request along with this record. Each changed field gets two entries: a "p.state" that
    // was absent and became 2 is stored as "o:<oid>|p.state" = "-" and "n:<oid>|p.state" = "=2".
    const std::string id = nextChangeId();
    if (id.empty() || !setFact(kChangeKind, id, "controller", idOf(controller)) ||
        !setFact(kChangeKind, id, "sid", std::to_string(sid)))
        return false;
    // Gives an optional and not an empty text for a missing key, so that a field created with an
    // empty value still counts as a change.
    auto valueIn = [](const ObjectFields &m, const std::pair<std::string, std::string> &k) {
        auto it = m.find(k);
        return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto &[k, v] : after)
        if (valueIn(before, k) != v) keys.push_back(k);
    // The first loop cannot see a field that was removed, as it walks the fields that exist
    // afterwards; this one adds those.
    for (const auto &[k, v] : before)
        if (!after.count(k)) keys.push_back(k);
    for (const auto &k : keys) {
        const std::string name = k.first + "|" + k.second;
        if (!setFact(kChangeKind, id, "o:" + name, kept(valueIn(before, k))) ||
            !setFact(kChangeKind, id, "n:" + name, kept(valueIn(after, k))))
            return false;
    }
    return true;
}

// Puts back what a change that no job took had changed (a field another change has changed since stays as that
// one left it), counts it off its controller's pending changes and forgets it.
bool withdraw(const Change &c) {
    // Collects the "before" values first, since the loop below goes through the "after" values and
    // needs the partner of each under the same "<oid>|<field>" name.
    std::map<std::string, std::string> before;
    for (const auto &[f, v] : c.fields)
        if (f.starts_with("o:")) before[f.substr(2)] = v;
    bool ok = true;
    for (const auto &[f, v] : c.fields) {
        if (!f.starts_with("n:")) continue;
        const std::string name = f.substr(2);
        const size_t bar = name.find('|');
        if (bar == std::string::npos) continue;
        const std::string oid = name.substr(0, bar), field = name.substr(bar + 1);
        // Compares what the store holds now with what this change wrote, absence included. Had the
        // change set "p.state" to 2 and a later one to 6, the values differ and the 6 stays.
        if (fact("smilobj", oid, field) != unkept(v)) continue;
        // A field that was absent before is deleted rather than set to an empty text. An empty
        // "p." field would hide the current value in the pending view.
        const std::optional<std::string> old = unkept(before[name]);
        ok = (old ? setFact("smilobj", oid, field, *old) : deleteFact("smilobj", oid, field)) && ok;
    }
    // The count is not among the recorded fields, because storageRequest raises it after the
    // comparison, so it has to be lowered here by hand. It stops at 0.
    const int64_t pending = factInt("smilobj", c.controller, "pendingChanges", 0);
    return setFact("smilobj", c.controller, "pendingChanges", std::to_string(std::max<int64_t>(0, pending - 1))) &&
           deleteFacts(kChangeKind, c.id) && ok;
}

// Withdraws the changes of a session on a controller that no job has taken, newest first.
bool withdrawPending(const std::vector<Change> &mine) {
    bool ok = true;
    // The order matters when one session changed a field twice. With a to b and then b to c,
    // undoing the second restores b, and the first then finds its own b and restores a. Oldest
    // first would find c in place of b, skip the first change and end at b.
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
        if (it->job.empty()) ok = withdraw(*it) && ok;
    return ok;
}

// Drops the records alone; the pending fields they describe stay as they are. commitController
// uses it once a job has taken those fields over.
bool forget(const std::vector<Change> &list) {
    bool ok = true;
    for (const Change &c : list) ok = deleteFacts(kChangeKind, c.id) && ok;
    return ok;
}

// The fields of one object; a value in a view is its "p." field in the pending view, where there is one.
class Obj {
public:
    // Reads the fields once, at construction. Writes made through Request::pend or now afterwards
    // do not show in this object, so code that needs the state a request has reached builds a new
    // Obj. The Graph differs: it stays as it was loaded before the request.
    explicit Obj(uint32_t oid) : oid_(oid) {
        for (auto &[f, v] : factFields("smilobj", idOf(oid))) fields_[f] = v;
    }
    uint32_t oid() const { return oid_; }
    // The test is for the current "type" field, which createVd also writes without prefix for a
    // virtual disk that is still pending.
    bool exists() const { return fields_.count("type") != 0; }
    // In the pending view a "p." field wins even when it is empty, which is how a request clears a
    // text; without one the current value shows through. A field found in neither gives an empty
    // text.
    std::string text(const std::string &field, char view = kPending) const {
        if (view == kPending)
            if (auto it = fields_.find(std::string(kPendingPrefix) + field); it != fields_.end()) return it->second;
        auto it = fields_.find(field);
        return it == fields_.end() ? std::string() : it->second;
    }
    // The default applies just when the field is missing from the view. A field that is there but
    // empty gives 0, whatever the default.
    int64_t num(const std::string &field, int64_t def = 0, char view = kPending) const {
        const bool known = fields_.count(field) != 0 || (view == kPending && fields_.count("p." + field) != 0);
        return known ? toNumber(text(field, view)) : def;
    }
    // The object ids of its parents in the pending view.
    std::vector<uint32_t> parents() const {
        // Splits the comma-separated list and skips empty pieces, so "5,,7" gives 5 and 7.
        std::vector<uint32_t> out;
        const std::string list = text("parent");
        for (size_t at = 0; at < list.size();) {
            size_t end = list.find(',', at);
            if (end == std::string::npos) end = list.size();
            if (end > at) out.push_back(static_cast<uint32_t>(toNumber(list.substr(at, end - at))));
            at = end + 1;
        }
        return out;
    }

private:
    uint32_t oid_;
    std::map<std::string, std::string> fields_;
};

// ------------------------------------------------------------------------------------------ requests
struct Request {
    uint32_t sid;
    SmilPassThruHeader head;
    // Points into the caller's buffer, so it must not be kept beyond the request.
    const uint8_t *payload;
    uint32_t payloadSize; // the bytes after the header
    // The objects as they were before the request. Parents and types found here do not reflect
    // what the handler has pended since.
    const Graph &graph;
    const Graph::Node *node;
    // Stays 0 when the object has no controller above it in the pending view; storageRequest then
    // records no session change and raises no count.
    uint32_t controller = 0; // the controller the object belongs to (pending view)
    bool changed = false;    // a pending change was made
    // Stays set once it is, so handlers need not check each write. storageRequest looks at it once
    // and leaves the transaction uncommitted.
    bool failed = false;     // the store could not be written
    // These are the bytes that follow the two error words in the answer, so an offset counted from
    // the start of the answer is 8 higher than the index here.
    uint8_t data[20] = {};   // the answer's data bytes

    template <typename T>
    T payloadAs() const {
        // A payload shorter than T leaves the rest of T zero, and a longer one is cut. Many
        // handlers read zero as "not given", so a short request acts like one that omits the last
        // fields. T must be a plain structure that can be filled byte by byte.
        T out;
        std::memset(&out, 0, sizeof out);
        std::memcpy(&out, payload, std::min<size_t>(sizeof out, payloadSize));
        return out;
    }
    // A pending change of an object's field.
    void pend(uint32_t oid, const std::string &field, const std::string &value) {
        // Setting a field to the value it already has still counts as a pending change, so a
        // handler should call this only once it means to change something.
        if (!setFact("smilobj", idOf(oid), std::string(kPendingPrefix) + field, value)) failed = true;
        changed = true;
    }
    // A change that takes effect at once.
    void now(uint32_t oid, const std::string &field, const std::string &value) {
        // Leaves changed alone on purpose: what takes effect at once is not recorded for the
        // session, cannot be withdrawn and does not make a commit necessary.
        if (!setFact("smilobj", idOf(oid), field, value)) failed = true;
    }
};

// Both words zero mean success; either one set makes storageRequest roll the request back.
struct Outcome {
    uint32_t primary = 0, secondary = 0;
};
constexpr Outcome kDone{};
Outcome refuse(uint32_t secondary) { return {kRefused, secondary}; }

// The controller of an object in the pending view (the object itself for a controller), or 0.
uint32_t controllerOf(const Graph &g, const Graph::Node &n) {
    // A disabled controller has a type of its own and is not matched here, so it is not taken as
    // its own controller.
    if (n.type == SMIL_TYPE_CONTROLLER) return n.oid;
    for (const Graph::Node *above : g.above(n, kPending))
        if (above->type == SMIL_TYPE_CONTROLLER) return above->oid;
    return 0;
}

// The objects of a type below a controller in the pending view.
std::vector<const Graph::Node *> below(const Graph &g, uint32_t controller, uint16_t type) {
    // The pointers lead into the graph and are good as long as its holder keeps it. The list
    // reflects the store before the request, even when the handler has changed parents since.
    std::vector<const Graph::Node *> out;
    for (const auto &n : g.nodes())
        if (n.type == type && n.in(kPending) && g.isBelow(n, controller, kPending)) out.push_back(&n);
    return out;
}

bool hasParent(const Graph::Node &n, uint32_t parent) {
    // The list at index 1 is the one used for the pending view. It holds direct parents, whereas
    // Graph::isBelow is asked for a position further down.
    const auto &p = n.parents[1];
    return std::find(p.begin(), p.end(), parent) != p.end();
}

// The virtual disks a physical disk serves or stands by for (pending view, as this request has left it).
std::vector<uint32_t> vdisksOf(const Graph &g, const Graph::Node &disk) {
    std::vector<uint32_t> out;
    // The parents are read afresh from the store, while their types come from the graph. A parent
    // that the graph does not know is left out.
    for (uint32_t p : Obj(disk.oid).parents())
        if (const Graph::Node *n = g.find(p); n != nullptr && n->type == SMIL_TYPE_VDISK) out.push_back(p);
    return out;
}

// The data disks of a layout over n disks in spans; -1 when the disks do not fit the layout.
int64_t dataDisks(uint32_t level, uint32_t disks, uint32_t spanCount) {
    // Disks per span, rounded down; the check per * spans == n then refuses an uneven split. RAID
    // 50 over 6 disks in 2 spans has 3 a span and 2 * (3 - 1) = 4 data disks, whereas 7 disks give
    // 3 * 2 = 6, which is not 7, so -1. No spans give 0 and fail the spanned levels without a
    // division by zero. The unspanned levels ignore the span count.
    const int64_t n = disks, spans = spanCount, per = spans == 0 ? 0 : n / spans;
    switch (level) {
    case kRaid0: return n >= 1 ? n : -1;
    case kRaid1: return n == 2 ? 1 : -1;
    case kRaid5: return n >= 3 ? n - 1 : -1;
    case kRaid6: return n >= 4 ? n - 2 : -1;
    // Each span is a set of mirrored pairs, hence the even number a span: 8 disks in 2 spans have
    // 4 each and hold 4 disks of data.
    case kRaid10: return spans >= 2 && per >= 2 && per % 2 == 0 && per * spans == n ? n / 2 : -1;
    case kRaid50: return spans >= 2 && per >= 3 && per * spans == n ? spans * (per - 1) : -1;
    case kRaid60: return spans >= 2 && per >= 4 && per * spans == n ? spans * (per - 2) : -1;
    default: return -1;
    }
}

// createVd stores this as the remaining redundancy, and checkVd refuses a check where it is 0,
// since there is no second copy or parity to compare with.
int64_t redundancyOf(uint32_t level) {
    switch (level) {
    case kRaid0: return 0;
    case kRaid6:
    case kRaid60: return 2;
    default: return 1;
    }
}

bool knownLevel(uint32_t level) {
    for (uint32_t l : {kRaid0, kRaid1, kRaid5, kRaid6, kRaid10, kRaid50, kRaid60})
        if (l == level) return true;
    return false;
}

// A virtual disk leaves the configuration (pending delete); its disks are free again, its spares released.
void deleteVd(Request &r, const Graph::Node &vd) {
    const Obj v(vd.oid);
    const std::vector<const Graph::Node *> disks = below(r.graph, r.controller, SMIL_TYPE_PDISK);
    // Dedicated spares also name the virtual disk as a parent but hold none of its data, so they
    // are left out of the count.
    int64_t members = 0;
    for (const Graph::Node *d : disks)
        if (hasParent(*d, vd.oid) && Obj(d->oid).num("hotspare") != 1) ++members;
    const int64_t data =
        members > 0 ? std::max<int64_t>(1, members - redundancyOf(static_cast<uint32_t>(v.num("layout")))) : 1;
    const int64_t share = v.num("size") / data;
    // The record itself stays in the store until finishChanges removes it with a completed job.
    // Until then pendingDelete keeps other requests from deleting, checking or giving a spare to
    // this virtual disk.
    r.pend(vd.oid, "vdState", std::to_string(SMIL_VD_PENDING_DELETE));
    for (const Graph::Node *d : disks) {
        if (!hasParent(*d, vd.oid)) continue;
        // Read anew for each disk and each call: when resetConfig deletes several virtual disks in
        // one request, the parents and the used space already reflect the earlier deletions, while
        // hasParent still finds this one in the graph.
        const Obj disk(d->oid);
        std::vector<uint32_t> parents;
        // Drops just this virtual disk from the list; the enclosure or other parents stay,
        // otherwise the disk would no longer be found below its controller.
        for (uint32_t p : disk.parents())
            if (p != vd.oid) parents.push_back(p);
        r.pend(d->oid, "parent", join(parents));
        if (disk.num("hotspare") == 1) {
            if (vdisksOf(r.graph, *d).size() <= 1) r.pend(d->oid, "hotspare", "0");
            continue;
        }
        // The floor of 0 keeps a record with too small a "raidUsed" from going negative, which
        // would make the available space exceed the disk's size.
        const int64_t used = std::max<int64_t>(0, disk.num("raidUsed") - share);
        r.pend(d->oid, "raidUsed", std::to_string(used));
        r.pend(d->oid, "raidAvailable", std::to_string(disk.num("size") - used));
        if (vdisksOf(r.graph, *d).size() <= 1) r.pend(d->oid, "state", std::to_string(kDiskReady));
    }
}

// Builds a new Obj, so it also sees a deletion made earlier in the same request.
bool pendingDelete(const Graph::Node &vd) { return Obj(vd.oid).num("vdState") == SMIL_VD_PENDING_DELETE; }

// ------------------------------------------------------------------------------------------ controller files
std::string ttyLogOf(const Obj &controller) {
    if (std::string log = controller.text("ttyLog", kCurrent); !log.empty()) return log;
    return "T0: " + controller.text("fqdd", kCurrent) + " firmware " + controller.text("firmwareVersion", kCurrent) +
           " running\n";
}

// The enclosure's log page 0x80 from its "eventRecords": sensor type:sensor number:event type:data 1:data 2:
// data 3:age in seconds (or "@" and the time in seconds since the epoch), comma-separated.
std::string enclosurePage(const Obj &enclosure) {
    // A header of 32 bytes with the page code in byte 0 and "QARN" from byte 4, followed by one
    // record of 16 bytes for each usable entry. Without entries the header is the whole page.
    std::string page(0x20, '\0');
    page[0] = static_cast<char>(0x80);
    page.replace(4, 4, "QARN");
    const std::string records = enclosure.text("eventRecords", kCurrent);
    uint16_t id = 0;
    for (size_t at = 0; at < records.size();) {
        size_t end = records.find(',', at);
        if (end == std::string::npos) end = records.size();
        std::vector<int64_t> v;
        const std::string piece = records.substr(at, end - at);
        bool absolute = false;
        for (size_t p = 0; p < piece.size();) {
            size_t colon = piece.find(':', p);
            if (colon == std::string::npos) colon = piece.size();
            std::string word = piece.substr(p, colon - p);
            // Set anew for each word, so after the loop it tells about the last one, the time. An
            // entry that ends in "60" is 60 seconds old; one that ends in "@1000" happened at
            // second 1000.
            absolute = !word.empty() && word[0] == '@';
            v.push_back(toNumber(absolute ? word.substr(1) : word));
            p = colon + 1;
        }
        at = end + 1;
        // An entry without exactly seven values is skipped before the number is raised, so the
        // numbers in the page stay consecutive.
        if (v.size() != 7) continue;
        const auto when = static_cast<uint32_t>(absolute ? v[6] : controllerTime() - v[6]);
        char rec[16] = {};
        ++id;
        // The record number is stored high byte first, the time below low byte first.
        rec[0] = static_cast<char>(id >> 8);
        rec[1] = static_cast<char>(id & 0xFF);
        rec[2] = 0x02;
        for (int b = 0; b < 4; ++b) rec[3 + b] = static_cast<char>((when >> (8 * b)) & 0xFF);
        rec[7] = 0x20;
        rec[9] = 0x04;
        // The first six values fill bytes 10 to 15, the end of the record, each cut to its low
        // eight bits.
        for (int b = 0; b < 6; ++b) rec[10 + b] = static_cast<char>(v[static_cast<size_t>(b)] & 0xFF);
        page.append(rec, sizeof rec);
    }
    return page;
}

// A local file the controller writes on request: under /tmp of the controller only.
bool writeLocal(const std::string &path, const std::string &bytes) {
    // An empty path, which payloadPath returns for a short request, fails the prefix test and so
    // is refused too. The test for parent components is needed because "/tmp/../x" has the right
    // prefix.
    if (!path.starts_with("/tmp/") || textkit::hasParentComponent(path)) return false;
    return writeControllerFile(path, bytes);
}

std::string payloadPath(const Request &r, size_t at) {
    // The path need not end in a zero byte: strnlen stops at the end of the payload. Returning
    // early also keeps the subtraction below from wrapping around.
    if (r.payloadSize <= at) return {};
    const auto *text = reinterpret_cast<const char *>(r.payload + at);
    return std::string(text, strnlen(text, r.payloadSize - at));
}

bool writeDiagnosticsResult(const std::string &name, const std::string &text) {
    std::error_code ec;
    // The error code is not looked at, because a directory that could not be made shows in the
    // result of the write below. The overload with an error code is used so that nothing is
    // thrown.
    std::filesystem::create_directories(hostPath(SMIL_DIAG_RESULT_DIR), ec);
    return writeControllerFile(std::string(SMIL_DIAG_RESULT_DIR) + "/" + name, text);
}

// ------------------------------------------------------------------------------------------ operations
Outcome createVd(Request &r) {
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kControllerNotFound);
    // The request is the fixed part and 4 bytes a disk.
    const uint32_t size = r.payloadSize + SMIL_PASSTHRU_HEADER_SIZE;
    if (size < SMIL_CREATE_VD_REQUEST || (size - SMIL_CREATE_VD_REQUEST) % 4 != 0) return refuse(kBadAttribute);
    const auto vd = r.payloadAs<SmilCreateVdPayload>();
    const uint32_t n = (size - SMIL_CREATE_VD_REQUEST) / 4;
    const Obj controller(r.node->oid);
    if (!knownLevel(vd.raidLevel)) return refuse(kLevelUnsupported);
    const uint32_t stripe = vd.stripeSize == 0 ? kDefaultStripe : vd.stripeSize;
    // A power of two has no bit in common with the number below it: 0x80 & 0x7F is 0, while 0x60 &
    // 0x5F is 0x40 and is refused. The limits 0x2 and 0x8000 are 1K and 16M in units of 512 bytes.
    if ((stripe & (stripe - 1)) != 0 || stripe < 0x2 || stripe > 0x8000) return refuse(kStripeUnsupported);
    if (n == 0) return refuse(kBadDisk);
    if (vd.vdFlags & SMIL_CREATE_VD_CACHECADE) return refuse(kNotCachecade);
    std::vector<uint32_t> disks;
    // Starts at the largest value so that the first disk sets it; n is at least 1 here, so the
    // loop does replace it.
    uint64_t perDisk = UINT64_MAX;
    bool ssd = true, secureCapable = true;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t oid = 0;
        // Copied byte by byte because the ids follow a packed layout and may not be aligned for a
        // 32-bit read.
        std::memcpy(&oid, r.payload + SMIL_CREATE_VD_DISKS_OFFSET + 4 * i, sizeof oid);
        // The search through the disks taken so far refuses an id given twice, which would
        // otherwise count one disk as two.
        const Graph::Node *d = r.graph.find(oid);
        if (d == nullptr || d->type != SMIL_TYPE_PDISK || !d->in(kPending) ||
            !r.graph.isBelow(*d, r.node->oid, kPending) || std::find(disks.begin(), disks.end(), oid) != disks.end())
            return refuse(kBadDisk);
        const Obj disk(oid);
        if (disk.num("state") != kDiskReady || disk.num("hotspare") != 0 || disk.num("raidAvailable") <= 0)
            return refuse(kNotInState);
        disks.push_back(oid);
        perDisk = std::min<uint64_t>(perDisk, static_cast<uint64_t>(disk.num("raidAvailable")));
        // One disk that is no SSD makes the whole virtual disk count as HDD; likewise one that
        // cannot encrypt rules out a secured virtual disk.
        ssd = ssd && (disk.num("attributes") & SMIL_PD_ATTR_SSD) != 0;
        secureCapable = secureCapable && (disk.num("attributes") & SMIL_PD_ATTR_ENCRYPTION_CAPABLE) != 0;
    }
    const uint32_t spans = vd.spanCount == 0 ? 1 : vd.spanCount;
    const int64_t data = dataDisks(vd.raidLevel, n, spans);
    if (data < 0) return refuse(kBadDisk);
    // The smallest free space decides, as each member gives the same share. Disks with 100, 120
    // and 100 free in RAID 5 have 2 data disks and allow 200; a requested size of 0 takes all of
    // it.
    const uint64_t most = perDisk * static_cast<uint64_t>(data);
    const uint64_t vdSize = vd.size == 0 ? most : vd.size;
    if (vdSize > most) return refuse(kBeyondDisks);
    const std::vector<const Graph::Node *> vds = below(r.graph, r.node->oid, SMIL_TYPE_VDISK);
    // Virtual disks pending deletion still count, since they stay in the pending view until a job
    // removes them.
    if (vds.size() >= kMaxVds) return refuse(kTooManyVds);
    std::string name(vd.name, strnlen(vd.name, sizeof vd.name));
    if (!storable(name)) return refuse(kBadName);
    // Both conditions are read in the pending view, so a key assigned by an earlier request that
    // is not yet committed is enough.
    if (vd.vdFlags & SMIL_CREATE_VD_SECURE) {
        if ((controller.num("flags") & SMIL_CTRL_SECURITY_KEY_ASSIGNED) == 0) return refuse(kNoKey);
        if (!secureCapable) return refuse(kDiskNotSecure);
    }
    // The lowest free number of the controller's virtual disks and a free object id.
    const std::string suffix = ":" + controller.text("fqdd", kCurrent);
    // Numbers given up by removed virtual disks are used again: with 0, 1 and 3 in use the new one
    // is 2. The object id is chosen separately, so the two need not run in step.
    uint32_t number = 0;
    auto used = [&](uint32_t k) {
        const std::string fqdd = "Disk.Virtual." + std::to_string(k) + suffix;
        return std::any_of(r.graph.nodes().begin(), r.graph.nodes().end(),
                           [&](const Graph::Node &x) { return x.fqdd == fqdd; });
    };
    while (used(number)) ++number;
    uint32_t oid = kFirstVdOid;
    while (oid <= kLastVdOid && r.graph.find(oid) != nullptr) ++oid;
    if (oid > kLastVdOid) return refuse(kTooManyVds);
    if (name.empty()) name = "Virtual Disk " + std::to_string(number);

    // Each half falls back to the default on its own: a policy of 0x10 gives read 0x10 and write
    // 0x02, stored as 0x12.
    const uint32_t read = (vd.cachePolicy & 0x70) ? (vd.cachePolicy & 0x70) : (kDefaultCachePolicy & 0x70);
    const uint32_t write = (vd.cachePolicy & 0x07) ? (vd.cachePolicy & 0x07) : (kDefaultCachePolicy & 0x07);
    const std::string peer = controller.text("peerController", kCurrent);
    std::optional<KeyRef> peerRef =
        peer.empty() ? std::nullopt : resolveKey(keyOf(SMIL_TYPE_CONTROLLER, peer, kCurrent));
    uint32_t attributes = ssd ? SMIL_VD_ATTR_SSD : SMIL_VD_ATTR_HDD;
    if (vd.vdFlags & SMIL_CREATE_VD_SECURE) attributes |= SMIL_VD_ATTR_SECURED;
    const std::string o = idOf(oid);
    // The fields are written without prefix although nothing is committed yet. What keeps the
    // virtual disk out of the current view is "views" = "P"; the pending "CP" replaces it when the
    // job completes. If the job fails, the pending value goes, and finishChanges recognises the
    // leftover by "P" without "p.views" and removes it.
    const std::pair<const char *, std::string> fields[] = {
        {"type", std::to_string(SMIL_TYPE_VDISK)},
        {"parent", idOf(r.node->oid)},
        {"fqdd", "Disk.Virtual." + std::to_string(number) + suffix},
        {"views", "P"},
        {"p.views", "CP"},
        {"health", "2"},
        {"name", name},
        {"state", "2"},
        {"layout", hexText(vd.raidLevel)},
        {"size", std::to_string(vdSize)},
        {"stripeSize", hexText(stripe)},
        {"cachePolicy", hexText(read | write)},
        {"diskCachePolicy", hexText(vd.diskCachePolicy ? vd.diskCachePolicy : kDefaultDiskCache)},
        {"spanDepth", std::to_string(spans)},
        {"protocol", hexText(static_cast<uint64_t>(Obj(disks[0]).num("busProtocol")))},
        {"attributes", hexText(attributes)},
        {"remainingRedundancy", std::to_string(redundancyOf(vd.raidLevel))},
        {"vdState", "0"},
        {"operation", hexText(kOpNone)},
        {"progress", "0"},
        {"operationActive", "0"},
        {"activeController", idOf(r.node->oid)},
        {"failoverController", peerRef ? idOf(peerRef->oid) : "0"},
    };
    // Written directly and not through pend(), so the two flags of the request have to be set by
    // hand.
    for (const auto &[field, value] : fields)
        if (!setFact("smilobj", o, field, value)) r.failed = true;
    r.changed = true;
    // Rounded up, so that the shares together cover the size: 301 over 3 data disks takes 101 from
    // each disk. The total cannot exceed a disk's free space, because the size was held to perDisk
    // * data.
    const uint64_t share = (vdSize + static_cast<uint64_t>(data) - 1) / static_cast<uint64_t>(data);
    for (uint32_t d : disks) {
        const Obj disk(d);
        const Graph::Node *node = r.graph.find(d);
        std::vector<uint32_t> parents = node->parents[1];
        parents.push_back(oid);
        const int64_t used = disk.num("raidUsed") + static_cast<int64_t>(share);
        r.pend(d, "parent", join(parents));
        r.pend(d, "state", std::to_string(kDiskOnline));
        r.pend(d, "raidUsed", std::to_string(used));
        r.pend(d, "raidAvailable", std::to_string(std::max<int64_t>(0, disk.num("size") - used)));
    }
    return kDone;
}

Outcome controllerProperties(Request &r) {
    // Fields say in different ways that they are given: some with the flag SMIL_PROP_GIVEN beside
    // a 7-bit value, others by being non-zero. A request that gives nothing is refused at the end.
    const auto p = r.payloadAs<SmilCtrlPropsPayload>();
    const Obj c(r.node->oid);
    bool any = false;
    // Returns false just for a value above the limit; a field that is not given passes. Fields
    // before a bad one have been pended by then, and the rollback of the refused request takes
    // them back.
    auto given = [&](uint8_t byte, const char *field, uint8_t limit) {
        if ((byte & SMIL_PROP_GIVEN) == 0) return true;
        const uint8_t v = byte & 0x7F;
        if (v > limit) return false;
        r.pend(r.node->oid, field, std::to_string(v));
        any = true;
        return true;
    };
    if (!given(p.loadBalance, "loadBalance", 2) || !given(p.ccMode, "ccMode", 2) ||
        !given(p.copybackMode, "copybackMode", 3) || !given(p.rebuildRate, "rebuildRate", 100) ||
        !given(p.ccRate, "ccRate", 100) || !given(p.reconstructRate, "reconstructRate", 100) ||
        !given(p.bgiRate, "bgiRate", 100))
        return refuse(kBadAttribute);
    // Any non-zero byte counts as given, and the top bit is dropped from the value: 0x9E sets 30,
    // and 0x80 sets a rate of 0, which a plain 0 could not express.
    if (p.patrolReadRate != 0) {
        if ((p.patrolReadRate & 0x7F) > 100) return refuse(kBadAttribute);
        r.pend(r.node->oid, "patrolReadRate", std::to_string(p.patrolReadRate & 0x7F));
        any = true;
    }
    if (p.patrolRead & SMIL_PROP_GIVEN) {
        // The low four bits are the mode and bits 0x70 the state, and either can change alone.
        // With 0x12 in the pending view, a start without a mode keeps mode 2 and gives 0x22. When
        // both start and stop are asked for, start wins.
        const int64_t current = c.num("patrolRead");
        int64_t mode = p.patrolRead & 0x0F, state = current & 0x70;
        if (mode == 0) mode = current & 0x0F;
        if (p.patrolRead & SMIL_PR_START) state = 0x20;
        else if (p.patrolRead & SMIL_PR_STOP) state = 0x10;
        r.pend(r.node->oid, "patrolRead", hexText(static_cast<uint64_t>(mode | state)));
        any = true;
    }
    if (p.prUnconfigured != 0) {
        r.pend(r.node->oid, "prUnconfigured", p.prUnconfigured == 0x44 ? "1" : "0");
        any = true;
    }
    if (p.eccBucket != 0) {
        r.pend(r.node->oid, "eccBucketSize", std::to_string(p.eccBucket));
        any = true;
    }
    // 1 switches off and 2 switches on, while 0 leaves the mode as it is and other values are
    // refused. Switching on keeps an active-active bit that was set; switching off clears it along
    // with the other two.
    if (p.haMode == 1 || p.haMode == 2) {
        const auto current = static_cast<uint32_t>(c.num("haMode"));
        const uint32_t next = p.haMode == 2 ? (current | SMIL_HA_ENABLED | SMIL_HA_PAIRED)
                                            : (current & ~(SMIL_HA_ENABLED | SMIL_HA_PAIRED | SMIL_HA_ACTIVE_ACTIVE));
        r.pend(r.node->oid, "haMode", hexText(next));
        any = true;
    } else if (p.haMode != 0) {
        return refuse(kBadAttribute);
    }
    return any ? kDone : refuse(kBadAttribute);
}

Outcome diskProperties(Request &r) {
    const auto p = r.payloadAs<SmilDiskPropsPayload>();
    const uint32_t oid = r.node->oid;
    const Obj disk(oid);
    const int64_t state = disk.num("state"), spare = disk.num("hotspare");
    // The order of the tests gives the payload its meaning. A non-zero state is handled alone and
    // the spare field is then ignored; with a state of 0, a spare value of 0 asks for the spare to
    // be released, so an all-zero payload is a release.
    if (p.state != 0) {
        if (p.state != kDiskOnline) return refuse(kBadAttribute);
        if (state != kDiskOffline && state != kDiskFailed && state != kDiskForeign) return refuse(kNotInState);
        r.pend(oid, "state", std::to_string(kDiskOnline));
        return kDone;
    }
    if (p.hotspare == 0) {
        if (spare == 0) return refuse(kNotInState);
        r.pend(oid, "hotspare", "0");
        // Kind 1 is tied to a virtual disk through the parent list, so that link has to go with
        // it. A parent the graph does not know is kept, as it cannot be told to be a virtual disk.
        // Kind 2 has no such link.
        if (spare == 1) {
            std::vector<uint32_t> parents;
            for (uint32_t x : r.node->parents[1])
                if (const Graph::Node *n = r.graph.find(x); n == nullptr || n->type != SMIL_TYPE_VDISK)
                    parents.push_back(x);
            r.pend(oid, "parent", join(parents));
        }
        return kDone;
    }
    if (state != kDiskReady || spare != 0) return refuse(kNotInState);
    if (p.hotspare == 2) {
        r.pend(oid, "hotspare", "2");
        return kDone;
    }
    if (p.hotspare != 1) return refuse(kBadAttribute);
    const Graph::Node *vd = r.graph.find(p.vdOid);
    if (vd == nullptr || vd->type != SMIL_TYPE_VDISK || !vd->in(kPending) ||
        !r.graph.isBelow(*vd, r.controller, kPending) || pendingDelete(*vd))
        return refuse(kBadVd);
    const Obj v(vd->oid);
    const int64_t spanDepth = std::max<int64_t>(1, v.num("spanDepth", 1));
    if (disk.num("size") * spanDepth < v.num("size") / std::max<int64_t>(1, 2 * spanDepth))
        return refuse(kSpareTooSmall);
    // The link to the virtual disk is what vdisksOf, deleteVd and removeVd later find the spare
    // by, so the two fields must be pended together.
    std::vector<uint32_t> parents = r.node->parents[1];
    parents.push_back(vd->oid);
    r.pend(oid, "hotspare", "1");
    r.pend(oid, "parent", join(parents));
    return kDone;
}

Outcome vdProperties(Request &r) {
    const auto p = r.payloadAs<SmilVdPropsPayload>();
    const Obj v(r.node->oid);
    bool any = false;
    if (p.cachePolicy != 0) {
        // Taken from the pending view, so two requests before one commit, one for the read half
        // and one for the write half, both take effect.
        const auto current = static_cast<uint32_t>(v.num("cachePolicy"));
        const uint32_t read = (p.cachePolicy & 0x70) ? (p.cachePolicy & 0x70) : (current & 0x70);
        const uint32_t write = (p.cachePolicy & 0x07) ? (p.cachePolicy & 0x07) : (current & 0x07);
        r.pend(r.node->oid, "cachePolicy", hexText(read | write));
        any = true;
    }
    if (p.diskCachePolicy != 0) {
        r.pend(r.node->oid, "diskCachePolicy", hexText(p.diskCachePolicy));
        any = true;
    }
    // An empty name means "not given", so a name can be replaced but not cleared here.
    const std::string name(p.name, strnlen(p.name, sizeof p.name));
    if (!name.empty()) {
        if (!storable(name)) return refuse(kBadName);
        r.pend(r.node->oid, "name", name);
        any = true;
    }
    return any ? kDone : refuse(kBadAttribute);
}

Outcome enclosureProperties(Request &r) {
    const auto p = r.payloadAs<SmilEnclosurePayload>();
    if (p.mask == 0) return refuse(kBadAttribute);
    // The mask and not the text says what is given, so a selected field with an empty text clears
    // the value. An unselected field counts as a success, to let the chain below go on.
    auto field = [&](uint32_t bit, const char *name, const char *text, size_t size) {
        if ((p.mask & bit) == 0) return true;
        const std::string value(text, strnlen(text, size));
        if (!storable(value)) return false;
        r.pend(r.node->oid, name, value);
        return true;
    };
    if (!field(SMIL_ENCL_SERVICE_TAG, "serviceTag", p.serviceTag, sizeof p.serviceTag) ||
        !field(SMIL_ENCL_ASSET_TAG, "assetTag", p.assetTag, sizeof p.assetTag) ||
        !field(SMIL_ENCL_ASSET_NAME, "assetName", p.assetName, sizeof p.assetName))
        return refuse(kBadAttribute);
    return kDone;
}

Outcome probeProperties(Request &r) {
    const auto p = r.payloadAs<SmilProbePayload>();
    const Obj probe(r.node->oid);
    // Zero and negative temperatures are valid thresholds, hence a marker of its own for "not
    // given".
    constexpr int8_t kNotGiven = -127;
    const int64_t low = p.minWarning == kNotGiven ? probe.num("minWarning") : p.minWarning;
    const int64_t high = p.maxWarning == kNotGiven ? probe.num("maxWarning") : p.maxWarning;
    // The check uses the pair as it would be afterwards: with a stored maximum of 8, a minimum of
    // 10 alone is refused. If neither is given and the stored pair is in order, the request
    // succeeds without a pending change.
    if (low >= high) return refuse(kBadAttribute);
    if (p.minWarning != kNotGiven) r.pend(r.node->oid, "minWarning", std::to_string(low));
    if (p.maxWarning != kNotGiven) r.pend(r.node->oid, "maxWarning", std::to_string(high));
    return kDone;
}

Outcome setProperties(Request &r) {
    switch (r.node->type) {
    case SMIL_TYPE_CONTROLLER: return controllerProperties(r);
    case SMIL_TYPE_PDISK: return diskProperties(r);
    case SMIL_TYPE_VDISK: return vdProperties(r);
    case SMIL_TYPE_ENCLOSURE: return enclosureProperties(r);
    case SMIL_TYPE_TEMPPROBE: return probeProperties(r);
    default: return refuse(kNotOnDevice);
    }
}

Outcome resetConfig(Request &r) {
    if (r.node->type == SMIL_TYPE_VDISK) {
        if (pendingDelete(*r.node)) return refuse(kBadVd);
        deleteVd(r, *r.node);
        return kDone;
    }
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kNotOnDevice);
    bool any = false;
    // The list comes from the graph and does not shrink while the loop deletes, so walking it is
    // sound. Virtual disks already pending deletion are passed over, as a second pass would
    // subtract their share from the disks again.
    for (const Graph::Node *vd : below(r.graph, r.node->oid, SMIL_TYPE_VDISK)) {
        if (pendingDelete(*vd)) continue;
        // Each virtual disk leaves with its own view of the disks (the graph as it was before this request).
        deleteVd(r, *vd);
        any = true;
    }
    // Spares of kind 1 are handled in deleteVd through their virtual disk; those of kind 2 belong
    // to none and are released here.
    for (const Graph::Node *d : below(r.graph, r.node->oid, SMIL_TYPE_PDISK))
        if (Obj(d->oid).num("hotspare") == 2) {
            r.pend(d->oid, "hotspare", "0");
            any = true;
        }
    return any ? kDone : refuse(kNoVds);
}

Outcome foreignConfig(Request &r, bool import) {
    bool any = false;
    for (const Graph::Node *d : below(r.graph, r.node->oid, SMIL_TYPE_PDISK)) {
        if (Obj(d->oid).num("state") != kDiskForeign) continue;
        // Importing puts the disks online with their data, clearing makes them ready for a new
        // virtual disk.
        r.pend(d->oid, "state", std::to_string(import ? kDiskOnline : kDiskReady));
        any = true;
    }
    return any ? kDone : refuse(kNoForeign);
}

// A consistency check (or its cancellation) of one virtual disk; false when the disk is not in a state for it.
bool checkVd(Request &r, const Graph::Node &vd, bool start) {
    const Obj v(vd.oid);
    const bool running = v.num("operationActive") != 0;
    if (start) {
        // Refuses while another operation runs, since a virtual disk has one operation field and
        // one progress field, and refuses a layout without redundancy.
        if (running || redundancyOf(static_cast<uint32_t>(v.num("layout"))) == 0 || pendingDelete(vd)) return false;
        r.pend(vd.oid, "operation", std::to_string(kOpResync));
        r.pend(vd.oid, "progress", "0");
        r.pend(vd.oid, "operationActive", "1");
        return true;
    }
    // A running initialization is also an active operation, so the kind is checked too; otherwise
    // cancelling a check would stop it.
    if (!running || v.num("operation") != kOpResync) return false;
    r.pend(vd.oid, "operationActive", "0");
    r.pend(vd.oid, "operation", hexText(kOpNone));
    return true;
}

Outcome check(Request &r, bool start, bool all) {
    if (!all) {
        if (r.node->type != SMIL_TYPE_VDISK) return refuse(kBadVd);
        return checkVd(r, *r.node, start) ? kDone : refuse(kNotInState);
    }
    bool any = false;
    // checkVd stands before "any" on purpose: the other way round, the first success would
    // short-circuit the expression and leave the remaining virtual disks untouched.
    for (const Graph::Node *vd : below(r.graph, r.node->oid, SMIL_TYPE_VDISK)) any = checkVd(r, *vd, start) || any;
    if (any) return kDone;
    // Tells "there is nothing to check" from "no virtual disk was in a state for it".
    return below(r.graph, r.node->oid, SMIL_TYPE_VDISK).empty() ? refuse(kNoVds) : refuse(kNotInState);
}

Outcome initialize(Request &r) {
    if (r.node->type != SMIL_TYPE_VDISK) return refuse(kBadVd);
    const uint16_t how = r.payloadAs<uint16_t>();
    const Obj v(r.node->oid);
    const bool running = v.num("operationActive") != 0;
    if (how == SMIL_INIT_CANCEL) {
        // Cancels an initialization only; a running consistency check has its own cancel command.
        if (!running || v.num("operation") != kOpInit) return refuse(kNotInState);
        r.pend(r.node->oid, "operationActive", "0");
        r.pend(r.node->oid, "operation", hexText(kOpNone));
        return kDone;
    }
    if (how != SMIL_INIT_FAST && how != SMIL_INIT_FULL) return refuse(kBadAttribute);
    if (running) return refuse(kNotInState);
    r.pend(r.node->oid, "operation", std::to_string(kOpInit));
    r.pend(r.node->oid, "progress", "0");
    r.pend(r.node->oid, "operationActive", "1");
    return kDone;
}

Outcome rebuild(Request &r, bool start) {
    if (r.node->type != SMIL_TYPE_PDISK) return refuse(kPdNotFound);
    const Obj disk(r.node->oid);
    // Both fields are needed, because a disk may keep the operation number of one that is no
    // longer active.
    const bool running = disk.num("operationActive") != 0 && disk.num("operation") == kOpRebuild;
    if (start) {
        const int64_t state = disk.num("state");
        // A rebuild fills a failed or offline disk from the others of its virtual disk, so a disk
        // that belongs to none has no source and is refused.
        if (running || (state != kDiskFailed && state != kDiskOffline) || vdisksOf(r.graph, *r.node).empty())
            return refuse(kNotInState);
        r.pend(r.node->oid, "operation", std::to_string(kOpRebuild));
        r.pend(r.node->oid, "progress", "0");
        r.pend(r.node->oid, "operationActive", "1");
        return kDone;
    }
    if (!running) return refuse(kNotInState);
    r.pend(r.node->oid, "operationActive", "0");
    r.pend(r.node->oid, "operation", hexText(kOpNone));
    return kDone;
}

Outcome discardCache(Request &r) {
    const auto flags = static_cast<uint64_t>(Obj(r.node->oid).num("flags"));
    if ((flags & SMIL_CTRL_PRESERVED_CACHE) == 0) return refuse(kNotInState);
    r.pend(r.node->oid, "flags", hexText(flags & ~static_cast<uint64_t>(SMIL_CTRL_PRESERVED_CACHE)));
    return kDone;
}

// The upper limit leaves room for the terminating zero: a passphrase that fills the whole field
// has SMIL_PASSPHRASE_SIZE characters and is refused.
bool goodPassphrase(std::string_view p) { return p.size() >= kMinPassphrase && p.size() < SMIL_PASSPHRASE_SIZE; }

// The controller's key passphrase as the pending view sees it.
bool passphraseMatches(uint32_t oid, const std::string &secret) {
    const std::string id = idOf(oid);
    // A key set or changed by a request that is not yet committed must be the one a following
    // request has to name, so the pending hash is looked for first.
    const std::string field = fact("smilobj", id, "p.keyPassphraseHash") ? "p.keyPassphrase" : "keyPassphrase";
    return secretFactMatches("smilobj", id, field, secret);
}

Outcome secure(Request &r) {
    if (r.node->type == SMIL_TYPE_VDISK) {
        const Obj c(r.controller);
        if ((c.num("flags") & SMIL_CTRL_SECURITY_KEY_ASSIGNED) == 0) return refuse(kNoKey);
        // Each disk that carries the virtual disk must be able to encrypt; a spare assigned to it
        // is a child too and is held to the same rule.
        for (const Graph::Node *d : below(r.graph, r.controller, SMIL_TYPE_PDISK))
            if (hasParent(*d, r.node->oid) && (Obj(d->oid).num("attributes") & SMIL_PD_ATTR_ENCRYPTION_CAPABLE) == 0)
                return refuse(kDiskNotSecure);
        r.pend(r.node->oid, "attributes",
               hexText(static_cast<uint64_t>(Obj(r.node->oid).num("attributes")) | SMIL_VD_ATTR_SECURED));
        return kDone;
    }
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kNotOnDevice);
    auto key = r.payloadAs<SmilKeyPayload>();
    const std::string keyId(key.keyId, strnlen(key.keyId, sizeof key.keyId));
    std::string secret(key.passphrase, strnlen(key.passphrase, sizeof key.passphrase));
    // OPENSSL_cleanse is used because a plain memset before the end of a variable's life may be
    // left out by the compiler. From here on the passphrase lives in "secret" alone.
    OPENSSL_cleanse(&key, sizeof key);
    const auto flags = static_cast<uint64_t>(Obj(r.node->oid).num("flags"));
    // The refusals are gathered in one variable instead of returned, so that each path reaches the
    // cleansing of the secret below.
    Outcome out = kDone;
    if ((flags & SMIL_CTRL_ENCRYPTION_CAPABLE) == 0) out = refuse(kNotSecurityCapable);
    else if (flags & SMIL_CTRL_SECURITY_KEY_ASSIGNED) out = refuse(kKeyPresent);
    else if (keyId.empty() || !storable(keyId)) out = refuse(kBadKeyId);
    else if (!goodPassphrase(secret)) out = refuse(kBadPassphrase);
    else {
        r.pend(r.node->oid, "flags", hexText(flags | SMIL_CTRL_SECURITY_KEY_ASSIGNED));
        r.pend(r.node->oid, "encryptionKeyId", keyId);
        r.pend(r.node->oid, "encryptionMode", "1");
        // The passphrase goes through storeSecretFact and not pend(), to avoid storing it as plain
        // text, so a failure must be noted by hand. The pend() calls above have already marked the
        // request as changed.
        if (!storeSecretFact("smilobj", idOf(r.node->oid), "p.keyPassphrase", secret)) r.failed = true;
    }
    OPENSSL_cleanse(secret.data(), secret.size());
    return out;
}

Outcome unsecure(Request &r) {
    if (r.node->type == SMIL_TYPE_PDISK) {
        const Obj disk(r.node->oid);
        if ((disk.num("attributes") & SMIL_PD_ATTR_ENCRYPTION_CAPABLE) == 0) return refuse(kDiskNotSecure);
        if (!vdisksOf(r.graph, *r.node).empty()) return refuse(kNotInState);
        r.pend(r.node->oid, "securityState", "0");
        // Pended as an empty text and not deleted: without a "p." field the pending view would
        // show the current value again.
        r.pend(r.node->oid, "foreignKeyId", "");
        return kDone;
    }
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kNotOnDevice);
    const auto flags = static_cast<uint64_t>(Obj(r.node->oid).num("flags"));
    if ((flags & SMIL_CTRL_SECURITY_KEY_ASSIGNED) == 0) return refuse(kNoKey);
    // The key cannot go while a virtual disk in the pending view is secured with it.
    for (const Graph::Node *vd : below(r.graph, r.node->oid, SMIL_TYPE_VDISK))
        if (Obj(vd->oid).num("attributes") & SMIL_VD_ATTR_SECURED) return refuse(kSecureVdsPresent);
    r.pend(r.node->oid, "flags", hexText(flags & ~static_cast<uint64_t>(SMIL_CTRL_SECURITY_KEY_ASSIGNED)));
    r.pend(r.node->oid, "encryptionKeyId", "");
    r.pend(r.node->oid, "encryptionMode", "0");
    // storeSecretFact's two fields are emptied by name. They have to match the names it writes for
    // "keyPassphrase", or the old passphrase would outlive the key.
    r.pend(r.node->oid, "keyPassphraseSalt", "");
    r.pend(r.node->oid, "keyPassphraseHash", "");
    return kDone;
}

Outcome modifyKey(Request &r) {
    auto key = r.payloadAs<SmilKeyChangePayload>();
    const std::string keyId(key.keyId, strnlen(key.keyId, sizeof key.keyId));
    std::string fresh(key.newPassphrase, strnlen(key.newPassphrase, sizeof key.newPassphrase));
    std::string old(key.oldPassphrase, strnlen(key.oldPassphrase, sizeof key.oldPassphrase));
    OPENSSL_cleanse(&key, sizeof key);
    const auto flags = static_cast<uint64_t>(Obj(r.node->oid).num("flags"));
    Outcome out = kDone;
    if ((flags & SMIL_CTRL_SECURITY_KEY_ASSIGNED) == 0) out = refuse(kNoKey);
    else if (keyId.empty() || !storable(keyId)) out = refuse(kBadKeyId);
    else if (!passphraseMatches(r.node->oid, old) || !goodPassphrase(fresh)) out = refuse(kBadPassphrase);
    else {
        r.pend(r.node->oid, "encryptionKeyId", keyId);
        if (!storeSecretFact("smilobj", idOf(r.node->oid), "p.keyPassphrase", fresh)) r.failed = true;
        r.changed = true;
    }
    OPENSSL_cleanse(fresh.data(), fresh.size());
    OPENSSL_cleanse(old.data(), old.size());
    return out;
}

// Unlocks the locked or foreign secured disks of the controller whose key identifier is the one given.
Outcome unlock(Request &r) {
    auto key = r.payloadAs<SmilKeyPayload>();
    const std::string keyId(key.keyId, strnlen(key.keyId, sizeof key.keyId));
    std::string secret(key.passphrase, strnlen(key.passphrase, sizeof key.passphrase));
    OPENSSL_cleanse(&key, sizeof key);
    std::vector<uint32_t> locked;
    for (const Graph::Node *d : below(r.graph, r.node->oid, SMIL_TYPE_PDISK)) {
        const Obj disk(d->oid);
        const int64_t security = disk.num("securityState");
        // An empty identifier is ruled out because it would equal the missing "foreignKeyId" of a
        // disk that records none.
        if ((security == 2 || security == 4) && !keyId.empty() && disk.text("foreignKeyId") == keyId)
            locked.push_back(d->oid);
    }
    Outcome out = kDone;
    if (locked.empty()) out = refuse(kNoLockedDrives);
    // The passphrase has to match for each of the disks found before the first is changed; a
    // single mismatch refuses the request as a whole.
    for (uint32_t d : locked)
        if (!secretFactMatches("smilobj", idOf(d), "lockPassphrase", secret)) out = refuse(kBadPassphrase);
    OPENSSL_cleanse(secret.data(), secret.size());
    if (out.secondary != 0) return out;
    for (uint32_t d : locked) {
        r.pend(d, "securityState", "1");
        r.pend(d, "foreignKeyId", "");
    }
    return kDone;
}

Outcome assignVa(Request &r) {
    if (r.node->type != SMIL_TYPE_VIRTUAL_ADAPTER) return refuse(kNotOnDevice);
    const auto p = r.payloadAs<SmilAssignVaPayload>();
    const Graph::Node *vd = r.graph.find(p.vdOid);
    if (vd == nullptr || vd->type != SMIL_TYPE_VDISK || !vd->in(kPending)) return refuse(kVdNotFound);
    if (p.policy != SMIL_VA_NO_ACCESS && p.policy != SMIL_VA_FULL_ACCESS) return refuse(kBadAttribute);
    std::string access;
    bool replaced = false;
    // The field is a list of "<vdisk oid>:<policy>" entries. The entry of the given virtual disk
    // is replaced in place, the others are copied, and a new one is appended if none matched:
    // "4865:1" with disk 4866 and policy 1 becomes "4865:1,4866:1".
    const std::string entries = Obj(r.node->oid).text("access");
    for (size_t at = 0; at < entries.size();) {
        size_t end = entries.find(',', at);
        if (end == std::string::npos) end = entries.size();
        std::string entry = entries.substr(at, end - at);
        at = end + 1;
        if (entry.empty()) continue;
        if (static_cast<uint32_t>(toNumber(entry.substr(0, entry.find(':')))) == p.vdOid) {
            entry = idOf(p.vdOid) + ":" + std::to_string(p.policy);
            replaced = true;
        }
        access += (access.empty() ? "" : ",") + entry;
    }
    if (!replaced) access += (access.empty() ? "" : ",") + idOf(p.vdOid) + ":" + std::to_string(p.policy);
    r.pend(r.node->oid, "access", access);
    return kDone;
}

Outcome cardPower(Request &r) {
    // Non-zero disables and zero enables, so a request without payload enables.
    const uint32_t disable = r.payloadAs<uint32_t>();
    const std::string o = idOf(r.node->oid);
    if (disable != 0) {
        if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kControllerNotFound);
        if (AnyBladesPowered() != 0) return {kServersOn, 0};
        const std::string peer = Obj(r.node->oid).text("peerController", kCurrent);
        // The peer is looked up as an enabled controller. Once disabled it has another type, so
        // this keeps the second of a pair from being switched off after the first. A controller
        // without a peer is not held to it.
        if (!peer.empty() && !resolveKey(keyOf(SMIL_TYPE_CONTROLLER, peer, kCurrent))) return {kOppositeDisabled, 0};
        // The changed type makes the other handlers and controllerOf pass over it, and views "C"
        // takes it out of the pending view. Enabling reverses both; the two fields must change
        // together.
        r.now(r.node->oid, "type", std::to_string(SMIL_TYPE_DISABLED_CONTROLLER));
        r.now(r.node->oid, "views", "C");
        journal("event", "storage adapter disabled", r.node->fqdd);
        return kDone;
    }
    if (r.node->type != SMIL_TYPE_DISABLED_CONTROLLER) return refuse(kControllerNotFound);
    if (AnyBladesPowered() != 0) return {kServersOn, 0};
    r.now(r.node->oid, "type", std::to_string(SMIL_TYPE_CONTROLLER));
    r.now(r.node->oid, "views", "CP");
    journal("event", "storage adapter enabled", r.node->fqdd);
    return kDone;
}

// The objects the controller was active for are now served by their fail-over controller.
Outcome failover(Request &r) {
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kControllerNotFound);
    if (Obj(r.node->oid).text("peerController", kCurrent).empty()) return refuse(kNotOnDevice);
    // Goes through the whole graph and not just the objects below this controller, as what it
    // serves may be placed below its peer.
    for (const auto &n : r.graph.nodes()) {
        if (n.type != SMIL_TYPE_VDISK && n.type != SMIL_TYPE_PDISK) continue;
        const Obj o(n.oid);
        if (static_cast<uint32_t>(o.num("activeController", 0, kCurrent)) != r.node->oid) continue;
        // Read from an Obj made before the writes, so the two lines below swap the roles without
        // losing either id. A second fail-over from the other controller swaps them back.
        const std::string other = o.text("failoverController", kCurrent);
        r.now(n.oid, "failoverController", idOf(r.node->oid));
        r.now(n.oid, "activeController", other);
    }
    journal("event", "storage controller failover", r.node->fqdd);
    return kDone;
}

Outcome ttyLog(Request &r) {
    const std::string path = payloadPath(r, 0);
    std::string bytes;
    if (r.node->type == SMIL_TYPE_ENCLOSURE) bytes = enclosurePage(Obj(r.node->oid));
    else if (r.node->type == SMIL_TYPE_CONTROLLER) bytes = ttyLogOf(Obj(r.node->oid));
    else return refuse(kNotOnDevice);
    return writeLocal(path, bytes) ? kDone : refuse(kEventFile);
}

Outcome eventLog(Request &r) {
    const std::string path = payloadPath(r, offsetof(SmilEventLogPayload, path));
    const std::string log = Obj(r.node->oid).text("eventLog", kCurrent);
    if (log.empty()) return refuse(kNoEvents);
    return writeLocal(path, log) ? kDone : refuse(kEventFile);
}

Outcome clearEvents(Request &r) {
    // Emptied at once; an export that follows is refused with kNoEvents until there are new
    // events.
    r.now(r.node->oid, "eventLog", "");
    journal("event", "storage controller events cleared", r.node->fqdd);
    return kDone;
}

Outcome resetController(Request &r, bool nvram) {
    if (nvram) {
        const auto flags = static_cast<uint64_t>(Obj(r.node->oid).num("flags", 0, kCurrent));
        r.now(r.node->oid, "flags", hexText(flags & ~static_cast<uint64_t>(SMIL_CTRL_PRESERVED_CACHE)));
    }
    journal("event", nvram ? "storage controller NVRAM cleared" : "storage controller reset to defaults", r.node->fqdd);
    return kDone;
}

Outcome revertNonFaultTolerant(Request &r) {
    const auto ha = static_cast<uint64_t>(Obj(r.node->oid).num("haMode", 0, kCurrent));
    r.now(r.node->oid, "haMode", hexText(ha & ~static_cast<uint64_t>(SMIL_HA_DEGRADED)));
    journal("event", "storage controller reverted from non fault tolerant mode", r.node->fqdd);
    return kDone;
}

Outcome diagnosticsRun(Request &r) {
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kControllerNotFound);
    const uint32_t seconds = r.payloadAs<uint32_t>();
    if (seconds < 1 || seconds > 180) return refuse(kBadAttribute);
    // The duration is checked and reported but not waited for: the result is written and answered
    // within the request.
    size_t disks = below(r.graph, r.node->oid, SMIL_TYPE_PDISK).size();
    const std::string text = "Diagnostics of " + r.node->fqdd + "\nDuration: " + std::to_string(seconds) +
                             " seconds\nController: Passed\nCache memory: Passed\nBattery: Passed\nPhysical disks: " +
                             std::to_string(disks) + " checked, Passed\nResult: PASS\n";
    if (!writeDiagnosticsResult("diagresults.log", text)) return refuse(kEventFile);
    journal("event", "storage diagnostics run", r.node->fqdd + " " + std::to_string(seconds));
    return kDone;
}

Outcome functionalTest(Request &r, uint32_t test) {
    if (r.node->type != SMIL_TYPE_CONTROLLER) return refuse(kControllerNotFound);
    constexpr const char *kNames[SMIL_RAID_FUNCTIONAL_TESTS] = {"1", "2", "3", "8"};
    Job job;
    job.name = std::string("Diagnostics:FunctionalTest") + kNames[test];
    job.type = kJobTypeDiagnostics;
    // The job is added as already completed and gets no "raidjobrun" record, so settleJobs has
    // nothing to do with it.
    job.state = kJobCompleted;
    job.status = "Completed";
    job.percent = 100;
    const std::string id = jobAdd(job);
    if (id.empty() || !jobLogCompletion(id, clockMs())) return refuse(kEventFile);
    const std::string text =
        "Functional test " + std::string(kNames[test]) + " of " + r.node->fqdd + "\nJob: " + id + "\nResult: PASS\n";
    if (!writeDiagnosticsResult(id, text)) return refuse(kEventFile);
    // Places the job id where the caller looks for it: the offset counts from the start of the
    // answer, data from behind its two error words. Unused bytes stay zero, and an id that does
    // not fit is cut.
    std::memcpy(r.data + (SMIL_DIAG_JOB_ID_OFFSET - 8), id.data(),
                std::min<size_t>(id.size(), SMIL_PASSTHRU_ANSWER_SIZE - SMIL_DIAG_JOB_ID_OFFSET));
    journal("event", "storage functional test", r.node->fqdd + " " + id);
    return kDone;
}

Outcome run(Request &r) {
    switch (r.head.command) {
    case SMIL_RAID_RESET_CONFIG: return resetConfig(r);
    case SMIL_RAID_CREATE_VD: return createVd(r);
    case SMIL_RAID_SET_PROPERTIES: return setProperties(r);
    case SMIL_RAID_IMPORT_FOREIGN: return foreignConfig(r, true);
    case SMIL_RAID_CLEAR_FOREIGN: return foreignConfig(r, false);
    case SMIL_RAID_CHECK_CONSISTENCY: return check(r, true, false);
    case SMIL_RAID_CANCEL_CHECK: return check(r, false, false);
    case SMIL_RAID_CHECK_ALL: return check(r, true, true);
    case SMIL_RAID_CANCEL_CHECK_ALL: return check(r, false, true);
    case SMIL_RAID_BLINK:
    case SMIL_RAID_UNBLINK: r.now(r.node->oid, "blinking", r.head.command == SMIL_RAID_BLINK ? "1" : "0"); return kDone;
    case SMIL_RAID_INITIALIZE: return initialize(r);
    case SMIL_RAID_EXPORT_TTY_LOG: return ttyLog(r);
    case SMIL_RAID_DISCARD_CACHE: return discardCache(r);
    case SMIL_RAID_SECURE: return secure(r);
    case SMIL_RAID_UNSECURE: return unsecure(r);
    case SMIL_RAID_MODIFY_KEY: return modifyKey(r);
    case SMIL_RAID_DIAGNOSTICS_RUN: return diagnosticsRun(r);
    case SMIL_RAID_CLEAR_EVENTS: return clearEvents(r);
    case SMIL_RAID_RESET_DEFAULTS: return resetController(r, false);
    case SMIL_RAID_RESET_NVRAM: return resetController(r, true);
    case SMIL_RAID_UNLOCK: return unlock(r);
    case SMIL_RAID_REBUILD: return rebuild(r, true);
    case SMIL_RAID_CANCEL_REBUILD: return rebuild(r, false);
    case SMIL_RAID_ASSIGN_VA: return assignVa(r);
    case SMIL_RAID_EXPORT_EVENT_LOG: return eventLog(r);
    case SMIL_RAID_CARD_POWER: return cardPower(r);
    case SMIL_RAID_REVERT_NON_FT: return revertNonFaultTolerant(r);
    case SMIL_RAID_FAILOVER: return failover(r);
    default:
        // The functional tests are a range of consecutive commands; the distance from the first is
        // the index into the names in functionalTest.
        if (r.head.command >= SMIL_RAID_FUNCTIONAL_TEST &&
            r.head.command < SMIL_RAID_FUNCTIONAL_TEST + SMIL_RAID_FUNCTIONAL_TESTS)
            return functionalTest(r, r.head.command - SMIL_RAID_FUNCTIONAL_TEST);
        return refuse(kNotOnDevice);
    }
}

// Names the commands that storageRequest allows with VELMAR_PRIV_ALL alone. A diagnostic command
// added to run() has to be added here as well, or the configuration privilege would be enough for
// it.
bool isDiagnostics(uint32_t command) {
    return command == SMIL_RAID_DIAGNOSTICS_RUN ||
           (command >= SMIL_RAID_FUNCTIONAL_TEST && command < SMIL_RAID_FUNCTIONAL_TEST + SMIL_RAID_FUNCTIONAL_TESTS);
}

// ------------------------------------------------------------------------------------------ jobs
struct Run {
    std::string controller;
    // A negative beganMs means that the job has not been scheduled to start yet.
    int64_t beganMs = -1, durationMs = kDefaultDurationMs, runningAfterMs = kDefaultRunningAfterMs, statusAfterMs = 0;
    std::string outcome = "Completed";
};

// Fields that the record lacks keep the defaults of Run.
Run runOf(const std::vector<std::pair<std::string, std::string>> &fields) {
    Run run;
    for (const auto &[f, v] : fields) {
        if (f == "controller") run.controller = v;
        else if (f == "beganMs") run.beganMs = toNumber(v);
        else if (f == "durationMs") run.durationMs = toNumber(v);
        else if (f == "runningAfterMs") run.runningAfterMs = toNumber(v);
        else if (f == "statusAfterMs") run.statusAfterMs = toNumber(v);
        else if (f == "outcome") run.outcome = v;
    }
    return run;
}

// The record of a run that completes, at its end (the registry has no record of a job that fails).
bool logRunEnd(const std::string &jobId) {
    // Written ahead, when the start is known: a run that begins at 5000 and lasts 9000 is logged
    // as completed at 14000. A run without a start or with a failing outcome has nothing to log
    // and counts as success.
    const Run run = runOf(factFields("raidjobrun", jobId));
    return run.beganMs < 0 || run.outcome != "Completed" || jobLogCompletion(jobId, run.beganMs + run.durationMs);
}

// Removes a virtual disk from the store: from the parents of the disks and the access of the adapters too.
bool removeVd(const std::string &vd) {
    // The object's own fields go first; the loop then removes what still refers to it, in the
    // current and the pending view alike.
    bool ok = deleteFacts("smilobj", vd);
    for (const auto &[id, fields] : factsOfKind("smilobj")) {
        for (const auto &[f, v] : fields) {
            const bool parent = f == "parent" || f == "p.parent", access = f == "access" || f == "p.access";
            if (!parent && !access) continue;
            std::string kept;
            for (size_t at = 0; at < v.size();) {
                size_t end = v.find(',', at);
                if (end == std::string::npos) end = v.size();
                const std::string piece = v.substr(at, end - at);
                at = end + 1;
                // Cutting at the colon lets one test serve both lists: "4865" in a parent list and
                // "4865:1" in an access list. The whole id is compared, so removing 486 leaves
                // 4865 alone.
                if (piece.empty() || piece.substr(0, piece.find(':')) == vd) continue;
                kept += (kept.empty() ? "" : ",") + piece;
            }
            if (kept != v) ok = setFact("smilobj", id, f, kept) && ok;
        }
    }
    return ok;
}

// The job's changes become current (completed) or leave the pending view (failed).
bool finishChanges(const std::string &jobId, bool completed) {
    bool ok = true;
    for (const auto &[key, value] : factFields("raidjobchange", jobId)) {
        const size_t bar = key.find('|');
        if (bar == std::string::npos) continue;
        const std::string oid = key.substr(0, bar), field = key.substr(bar + 1);
        // An object may have been removed since the commit. Writing its field would bring back a
        // record without a type.
        if (!fact("smilobj", oid, "type")) continue;
        if (completed) ok = setFact("smilobj", oid, field, value) && ok;
        // Clears the pending field only if it still holds the value the job took. If the job took
        // state 2 and a later request pended 1, the current value becomes 2 and the pending 1
        // waits for the next commit.
        if (const auto pending = fact("smilobj", oid, "p." + field); pending && *pending == value)
            ok = deleteFact("smilobj", oid, "p." + field) && ok;
    }
    // Virtual disks deleted by a completed job leave; created ones of a failed job were never there.
    for (const auto &[id, fields] : factsOfKind("smilobj")) {
        std::string type, views, vdState;
        bool pendingViews = false;
        for (const auto &[f, v] : fields) {
            if (f == "type") type = v;
            else if (f == "views") views = v;
            else if (f == "vdState") vdState = v;
            else if (f == "p.views") pendingViews = true;
        }
        if (toNumber(type) != SMIL_TYPE_VDISK) continue;
        // Must come after the loop above, which has made "vdState" and "views" current or taken
        // "p.views" away; both conditions read the result of that.
        if (toNumber(vdState) == SMIL_VD_PENDING_DELETE || (views == "P" && !pendingViews)) ok = removeVd(id) && ok;
    }
    // "ok" stands last so that the job's records are dropped even when a write above failed.
    return jobChangesEnded(jobId) && forgetJob(jobId) && ok;
}

void settleJob(const Job &job, const Run &run) {
    // The job has already ended by some other way, so its run is dropped and later passes do not
    // meet it again.
    if (job.state == kJobCompleted || job.state == kJobFailed) {
        forgetJob(job.id);
        return;
    }
    // A job of jobqueue create begins once it has been scheduled, at its start time.
    const int64_t now = clockMs();
    // Covers both a run that waits to be scheduled and one whose start lies in the future.
    if (run.beganMs < 0 || now < run.beganMs) return;
    const int64_t elapsed = now - run.beganMs;
    const bool shown = elapsed >= run.statusAfterMs;
    // With the defaults of 9000 and 1000: at 500 ms the job is scheduled, at 5400 running with 60
    // percent, and from 9000 on it has ended. A job that nobody asked about in between goes
    // straight to its end.
    if (elapsed >= run.durationMs) {
        const bool completed = run.outcome == "Completed";
        if (!shown) {
            // A job that never showed a status keeps none: it ends without one becoming visible.
            jobSetProgress(job.id, completed ? kJobCompleted : kJobFailed, "", 100, "", "");
        } else if (completed) {
            jobSetProgress(job.id, kJobCompleted, "Completed", 100, "JCP007", "Job completed successfully.");
        } else {
            jobSetProgress(job.id, kJobFailed, "Failed", 100, "JCP008", "Job failed.");
        }
        finishChanges(job.id, completed);
        journal("event", completed ? "storage configuration job completed" : "storage configuration job failed",
                job.id);
        return;
    }
    const bool running = elapsed >= run.runningAfterMs;
    // 0 until the job runs, then counted from the start of the run and not from the switch to
    // running. It stays below 100, because an elapsed time of the full duration was handled above.
    // The test for a positive duration guards the division.
    const auto percent = static_cast<uint32_t>(running && run.durationMs > 0 ? elapsed * 100 / run.durationMs : 0);
    jobSetProgress(job.id, running ? kJobRunning : kJobScheduled, shown ? (running ? "Running" : "Scheduled") : "",
                   percent, running ? "JCP006" : "JCP001",
                   running ? "Job in progress." : "Task successfully scheduled.");
}

} // namespace

void passThruAnswer(void *out, uint32_t size, uint32_t *length, uint32_t primary, uint32_t secondary) {
    PassThruAnswer a{};
    a.primaryError = primary;
    a.secondaryError = secondary;
    // A smaller buffer gets the front part of the answer, and the length tells how much was
    // written.
    const uint32_t n = std::min<uint32_t>(size, sizeof a);
    std::memcpy(out, &a, n);
    if (length) *length = n;
}

uint32_t storageRequest(uint32_t sid, const uint8_t *request, uint32_t size, void *answer, uint32_t answerSize,
                        uint32_t *answerLength) {
    SmilPassThruHeader head{};
    // A request shorter than the header leaves the missing fields zero.
    std::memcpy(&head, request, std::min<size_t>(size, sizeof head));
    // Comes before the injected answers and before jobs are settled, so a session without the
    // right learns nothing and changes nothing.
    if (requirePrivileges(sid, isDiagnostics(head.command) ? VELMAR_PRIV_ALL : VELMAR_PRIV_CONFIG_ADMIN) != 0)
        return PLAT_SMIL_ERR_PRIVILEGE;
    // Injected answers: a busy controller, or an error pair.
    if (fault("SMILPassThru:busy") != 0) {
        passThruAnswer(answer, answerSize, answerLength, 0, SMIL_ANSWER_BUSY);
        return 0;
    }
    const uint32_t primary = fault("SMILPassThru:primary"), secondary = fault("SMILPassThru:secondary");
    if (primary != 0 || secondary != 0) {
        // With just a secondary error injected, the primary word becomes kRefused, as in a real
        // refusal.
        passThruAnswer(answer, answerSize, answerLength, primary != 0 ? primary : kRefused, secondary);
        return 0;
    }
    // Must precede the loading of the graph: a job that has ended by now moves its changes to the
    // current values and may remove virtual disks, and the request has to see the result. It uses
    // a transaction of its own, closed before the one below opens.
    settleJobs();
    // Keeps the graph alive for the whole request; the reference, the node pointers and the
    // Request below all lead into it.
    const std::shared_ptr<const Graph> held = Graph::load();
    const Graph &graph = *held;
    const Graph::Node *node = graph.find(head.oid);
    if (node == nullptr) {
        passThruAnswer(answer, answerSize, answerLength, kRefused, kControllerNotFound);
        return 0;
    }
    const uint32_t payloadSize = size > SMIL_PASSTHRU_HEADER_SIZE ? size - SMIL_PASSTHRU_HEADER_SIZE : 0;
    // The minimum keeps the payload pointer inside the buffer when the request is shorter than a
    // header; payloadSize is then 0.
    Request r{sid, head, request + std::min<uint32_t>(size, SMIL_PASSTHRU_HEADER_SIZE), payloadSize, graph, node};
    r.controller = controllerOf(graph, *node);
    Outcome out;
    {
        // A refused request changes nothing: its unit of work is rolled back.
        Tx tx;
        if (!tx.ok()) return kStoreFailure;
        // Taken inside the transaction, so nothing but this request can lie between the two
        // pictures of the store.
        const ObjectFields before = objectFields();
        out = run(r);
        const bool done = out.primary == 0 && out.secondary == 0;
        if (done && r.changed && r.controller != 0) {
            // What the request changed, then one pending change more on its controller.
            const std::string c = idOf(r.controller);
            // objectFields() is read before the count is raised, so the count does not become one
            // of the fields recorded for the session. Otherwise withdrawing would have to match
            // its exact value and would fail after another session's request.
            if (!recordChange(sid, r.controller, before, objectFields()) ||
                !setFact("smilobj", c, "pendingChanges",
                         std::to_string(factInt("smilobj", c, "pendingChanges", 0) + 1)))
                r.failed = true;
        }
        // Leaving the block without a commit undoes the writes. That holds for a failed write and
        // for a refusal, which goes on to be answered; a store failure is returned without filling
        // the answer.
        if (r.failed || (done && !tx.commit())) return kStoreFailure;
    }
    char detail[64];
    // Noted after the transaction has ended, so that a refused request is on record too.
    std::snprintf(detail, sizeof detail, "0x%X %u 0x%X/0x%X", head.command, head.oid, out.primary, out.secondary);
    journal("event", "storage request", detail);
    PassThruAnswer a{};
    a.primaryError = out.primary;
    a.secondaryError = out.secondary;
    std::memcpy(a.data, r.data, sizeof a.data);
    const uint32_t n = std::min<uint32_t>(answerSize, sizeof a);
    std::memcpy(answer, &a, n);
    if (answerLength) *answerLength = n;
    return 0;
}

uint32_t commitController(uint32_t sid, const char *fqdd, RaidCommitAnswer *answer) {
    // The status goes both into the answer and to the caller, so the two cannot differ.
    auto refuseWith = [&](uint32_t status) {
        answer->status = status;
        return status;
    };
    if (requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN) != 0) return refuseWith(PLAT_SMIL_ERR_PRIVILEGE);
    settleJobs();
    const auto ref = resolveKey(keyOf(SMIL_TYPE_CONTROLLER, fqdd, kPending));
    if (!ref) return refuseWith(kControllerNotFound);
    const std::string oid = idOf(ref->oid);
    Tx tx;
    if (!tx.ok()) return refuseWith(kStoreFailure);
    const std::vector<Change> mine = changesOf(sid, oid);
    // Another session's commit took this session's last change into its job: that job is this commit's.
    if (!mine.empty() && !mine.back().job.empty()) {
        const std::string id = mine.back().job;
        if (!forget(mine) || !tx.commit()) return refuseWith(kStoreFailure);
        journal("event", "configuration committed by another session's job", id + " " + oid);
        answer->status = 0;
        textkit::copyBounded(answer->jobKey, sizeof answer->jobKey, id);
        return 0;
    }
    const int64_t pending = factInt("smilobj", oid, "pendingChanges", 0);
    // Records that are left although nothing is counted are dropped here, so that they do not
    // influence a later commit.
    if (pending <= 0) {
        forget(mine);
        tx.commit();
        return refuseWith(RAID_COMMIT_NOTHING_PENDING);
    }
    // A commit that fails leaves nothing of this session pending.
    if (static_cast<int64_t>(jobIds().size()) >= kJobCapacity) {
        if (!withdrawPending(mine) || !tx.commit()) return refuseWith(kStoreFailure);
        return refuseWith(RAID_COMMIT_JOB_STORE_FULL);
    }
    Job job;
    job.name = std::string("ConfigRAID:") + fqdd;
    job.type = JC_JOBTYPE_RAID_CONFIGURATION;
    job.state = kJobScheduled;
    // Follows the rule of settleJob, which shows no status until "statusAfterMs" has passed.
    job.status = factInt("raidjob", "chassis", "statusAfterMs", 0) > 0 ? "" : "Scheduled";
    job.messageId = "JCP001";
    job.message = "Task successfully scheduled.";
    job.timesValid = true;
    job.controller = ref->oid;
    job.changes = pending;
    const std::string id = jobAdd(job);
    // The order counts: snapshotChanges marks each open change with the job, and forget then
    // removes this session's. Those of other sessions keep the mark, which is how their own
    // commits are answered with this job. A failure at any step leaves the transaction
    // uncommitted, the added job included.
    if (id.empty() || !snapshotChanges(id, ref->oid, true) || !setFact("smilobj", oid, "pendingChanges", "0") ||
        !forget(mine) || !tx.commit())
        return refuseWith(kStoreFailure);
    journal("event", "configuration committed", id + " " + oid);
    answer->status = 0;
    textkit::copyBounded(answer->jobKey, sizeof answer->jobKey, id);
    return 0;
}

bool snapshotChanges(const std::string &jobId, uint32_t controllerOid, bool began) {
    const std::shared_ptr<const Graph> held = Graph::load();
    const Graph &graph = *held;
    const Graph::Node *controller = graph.find(controllerOid);
    if (controller == nullptr) return false;
    // Changes that a job not yet ended holds already belong to that job.
    std::map<std::string, std::string> claimed;
    // A field stays pending while its job runs, so without this a second commit would take it
    // again. The value is compared too: with "4865|name" held as "a" and now pended as "b", the
    // new job takes "b".
    for (const FactRow &row : factRows("raidjobchange")) claimed[row.field] = row.value;
    bool ok = true;
    for (const auto &[id, fields] : factsOfKind("smilobj")) {
        const Graph::Node *n = graph.find(static_cast<uint32_t>(toNumber(id)));
        // Judged in the pending view, so objects that a request has just created or moved below
        // the controller are included.
        if (n == nullptr || (n != controller && !graph.isBelow(*n, controllerOid, kPending))) continue;
        for (const auto &[f, v] : fields) {
            if (!std::string_view(f).starts_with(kPendingPrefix)) continue;
            const std::string change = id + "|" + f.substr(kPendingPrefix.size());
            if (auto it = claimed.find(change); it != claimed.end() && it->second == v) continue;
            ok = setFact("raidjobchange", jobId, change, v) && ok;
        }
    }
    // The job's run: how long it takes and how it ends are the chassis's job facts at commit time.
    const int64_t duration = factInt("raidjob", "chassis", "durationMs", kDefaultDurationMs);
    const int64_t runningAfter = factInt("raidjob", "chassis", "runningAfterMs", kDefaultRunningAfterMs);
    const int64_t statusAfter = factInt("raidjob", "chassis", "statusAfterMs", 0);
    // The outcome is fixed now and stored with the run, so a fault set or cleared later does not
    // change how this job ends.
    const bool fails = fault("RaidConfigurationJob") != 0;
    ok = setFact("raidjobrun", jobId, "controller", idOf(controllerOid)) &&
         setFact("raidjobrun", jobId, "durationMs", std::to_string(duration)) &&
         setFact("raidjobrun", jobId, "runningAfterMs", std::to_string(runningAfter)) &&
         setFact("raidjobrun", jobId, "statusAfterMs", std::to_string(statusAfter)) &&
         setFact("raidjobrun", jobId, "outcome", fails ? "Failed" : "Completed") && ok;
    // Comes after the other facts of the run, because logRunEnd reads the duration and the outcome
    // back from the store. Without "began" the run waits until jobScheduled gives it a start.
    if (began) ok = setFact("raidjobrun", jobId, "beganMs", std::to_string(clockMs())) && logRunEnd(jobId) && ok;
    // The sessions' changes not yet taken are this job's now.
    for (const Change &c : changes())
        if (c.job.empty() && c.controller == idOf(controllerOid)) ok = setFact(kChangeKind, c.id, "job", jobId) && ok;
    return ok;
}

bool jobScheduled(const std::string &jobId, uint32_t start) {
    // A job without a run record is not one of these and has nothing to start, which counts as
    // success.
    if (!fact("raidjobrun", jobId, "controller")) return true;
    // Turns a start in wall-clock seconds into a distance on the simulated clock: a start 30
    // seconds ahead gives clockMs() + 30000. A start of 0 or in the past begins at once.
    const int64_t wait = start == 0 ? 0 : std::max<int64_t>(0, static_cast<int64_t>(start) - wallClock()) * 1000;
    return setFact("raidjobrun", jobId, "beganMs", std::to_string(clockMs() + wait)) && logRunEnd(jobId);
}

void settleJobs() {
    const std::vector<FactRow> rows = factRows("raidjobrun");
    // Returns before a transaction is opened, since this runs with each storage request and
    // commit.
    if (rows.empty()) return;
    // Grouped into a copy first, because settling a job deletes the very rows that are being
    // walked.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> runs;
    for (const FactRow &row : rows) runs[row.id].emplace_back(row.field, row.value);
    Tx tx;
    if (!tx.ok()) return;
    for (const auto &[id, fields] : runs) {
        const std::optional<Job> job = jobGet(id);
        // The job was deleted from the store, so its run can no longer be shown or finished.
        if (!job) {
            forgetJob(id);
            continue;
        }
        settleJob(*job, runOf(fields));
    }
    // The result is not needed: after a failed commit the runs are still there, and the next call
    // works out the same state again from their start times.
    tx.commit();
}

bool withdrawChanges(uint32_t sid, const char *fqdd) {
    const auto ref = fqdd == nullptr ? std::nullopt : resolveKey(keyOf(SMIL_TYPE_CONTROLLER, fqdd, kPending));
    // Without a name or a matching controller there is nothing to withdraw, which counts as
    // success. Changes already taken by a job are left to it.
    if (!ref) return true;
    Tx tx;
    return tx.ok() && withdrawPending(changesOf(sid, idOf(ref->oid))) && tx.commit();
}

bool jobRemoved(const std::string &jobId, bool givenBack) {
    bool ok = true;
    for (const Change &c : changes()) {
        if (c.job != jobId) continue;
        // Given back, a change loses its job and is open again, so the next commit can take it or
        // a withdrawal undo it. Otherwise its record goes, and the session's next commit is no
        // longer answered with the removed job. The object fields are not touched here.
        ok = (givenBack ? unsetFact(kChangeKind, c.id, "job") : deleteFacts(kChangeKind, c.id)) && ok;
    }
    return ok;
}

bool forgetJob(const std::string &jobId) {
    // Drops the job's run and the list of values it held, but neither the pending fields nor the
    // sessions' records. finishChanges therefore calls it last, after it has used that list.
    return deleteFacts("raidjobrun", jobId) && deleteFacts("raidjobchange", jobId);
}

} // namespace sim::smil
