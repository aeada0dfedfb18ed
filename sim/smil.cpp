// Data-manager object store: the storage objects ("smilobj" facts, sim/smil_objects.h) by object id, by key and
// by parent, and the job store's jobs as job objects.
#include "smil.h"

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "jobs_sim.h"
#include "plat_info.h"
#include "power_state.h"
#include "plat_status.h"
#include "smil_objects.h"
#include "smil_raid.h"
#include "smil_storage.h"
#include "store.h"
#include "text_kit.h"

namespace {

// The result is one zeroed heap block, count and ids together, which the caller releases with a
// single SMILFreeGeneric. An empty id list gives null rather than a list with count 0, so callers
// must test the pointer before they read count.
ObjList *oidListOf(const std::vector<uint32_t> &ids) {
    if (ids.empty()) return nullptr;
    auto *list = static_cast<ObjList *>(std::calloc(1, sizeof(ObjList) + ids.size() * sizeof(ObjID)));
    if (list == nullptr) return nullptr;
    list->count = static_cast<uint32_t>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) list->oid[i].id = ids[i];
    return list;
}

} // namespace

extern "C" {

// Null stands for a null parent, an injected fault and no match alike; this call has no error code
// to tell them apart.
ObjList *SMILListChildOIDByType(const ObjID *parent, uint16_t type) {
    if (parent == nullptr) return nullptr;
    if (sim::fault("SMILListChildOIDByType") != 0) return nullptr;
    // Runs before the objects are read, so that whatever it changes in the store already shows in
    // the answer.
    sim::smil::settleJobs();
    // The storage roots hang from the root itself: found without the whole graph (the module report asks for the
    // storage health alone). Objects of the other types hang lower, and the graph lists them.
    if (parent->id == SMIL_ROOT_OID && type == SMIL_TYPE_STORAGE_ROOT)
        if (const auto ids = sim::smil::Graph::belowRoot(type)) return oidListOf(*ids);
    // The handle stays in scope as long as g refers to what it points at; dropping it for a
    // temporary could leave g dangling.
    const auto graph = sim::smil::Graph::load();
    const sim::smil::Graph &g = *graph;
    std::vector<uint32_t> ids;
    for (const auto &n : g.nodes())
        if (n.type == type && g.isBelow(n, parent->id, sim::smil::kCurrent)) ids.push_back(n.oid);
    return oidListOf(ids);
}

// Reads the current view in every case; the pending view of an object is reached through its key,
// which carries the view letter.
DataObjHeader *SMILGetObjByOID(const ObjID *oid) {
    if (oid == nullptr) return nullptr;
    if (sim::fault("SMILGetObjByOID") != 0) return nullptr;
    return static_cast<DataObjHeader *>(sim::smil::buildObject(oid->id, sim::smil::kCurrent));
}

// Counterpart of the malloc and calloc calls behind the lists and objects made here. Pass the
// start of the block, never a pointer into it such as an object body or an FQDD text.
void SMILFreeGeneric(void *p) { std::free(p); }

} // extern "C"

// ------------------------------------------------------------------------------ objects addressed by key
// A storage object's keys are made of its type, view and FQDD ("301|P|<FQDD>" for the pending view of a RAID
// controller, whose "pendingChanges" counts the changes not yet committed into a job). Jobs (type 0xA03) are the
// rows of the job store, their keys the job ids.

namespace {

// Appends a text to an object under construction and returns its offset.
uint32_t appendText(std::vector<uint8_t> &body, const std::string &text) {
    // Offset 0 means "no text". It cannot clash with a real text because the body already holds
    // its fixed head when the first text is appended.
    if (text.empty()) return 0;
    // The old end of the body is the offset of the new text: with a body of 64 bytes, "abc" goes
    // to offset 64 and, with its terminator, the next text starts at 68.
    const uint32_t at = static_cast<uint32_t>(body.size());
    body.insert(body.end(), text.begin(), text.end());
    body.push_back('\0');
    return at;
}

// Turns the finished body into a malloc block that C callers can free. The body must hold at least
// the four bytes of the size field, and nothing may be appended afterwards, since the size is
// fixed here.
void *finish(std::vector<uint8_t> &body) {
    void *out = std::malloc(body.size());
    if (out == nullptr) return nullptr;
    const uint32_t size = static_cast<uint32_t>(body.size());
    std::memcpy(body.data(), &size, sizeof size);
    std::memcpy(out, body.data(), body.size());
    return out;
}

// The object is a fixed JobObject followed by its texts, which the head addresses by offsets from
// the start of the object.
void *jobObject(const sim::Job &job, uint32_t oid) {
    // Space for the head is reserved first, so that the offsets returned by appendText already
    // count from the object's start.
    std::vector<uint8_t> body(sizeof(JobObject), 0);
    JobObject head{};
    head.oid = oid;
    head.objType = SMIL_TYPE_JOB;
    head.startTime = job.start;
    head.expirationTime = job.expire;
    head.flags = job.timesValid ? SMIL_JOB_TIMES_VALID : 0;
    head.percentComplete = static_cast<uint8_t>(job.percent);
    head.nameOffset = appendText(body, job.name);
    head.messageOffset = appendText(body, job.message);
    head.statusOffset = appendText(body, job.status);
    head.messageIdOffset = appendText(body, job.messageId);
    // The head goes in last because its offsets are known only after the texts are appended, and
    // it is kept apart from the body because appending may move the vector's storage. It must
    // still precede finish(), as this copy would overwrite the size with zero.
    std::memcpy(body.data(), &head, sizeof head);
    return finish(body);
}

// Job objects get object ids of their own range, from their place in the job store.
constexpr uint32_t kJobOidBase = 0x00A30000u;

// The MRP root object: the header, then its body with the object id that its requests go to.
void *mrpRootObject(const std::string &id) {
    std::vector<uint8_t> body(SMIL_OBJECT_HEADER_SIZE + sizeof(MrpRootBody), 0);
    // Base 0 lets the prefix of the stored id choose the radix: "16" and "0x10" both give 16,
    // while a leading 0 means octal.
    const uint32_t oid = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0));
    const uint16_t type = SMIL_TYPE_MRP_ROOT;
    std::memcpy(body.data() + 4, &oid, sizeof oid);
    std::memcpy(body.data() + 8, &type, sizeof type);
    MrpRootBody root{};
    root.requestOid = oid;
    std::memcpy(body.data() + SMIL_OBJECT_HEADER_SIZE, &root, sizeof root);
    return finish(body);
}

// Joins the facts with themselves: f finds the object that has this key, and t demands that the
// same object's type is the MRP root. Another kind of object with the same key therefore does not
// match.
std::optional<std::string> mrpRootIdOfKey(const char *key) {
    sim::Stmt s("SELECT f.id FROM facts f JOIN facts t ON t.kind='smilobj' AND t.id=f.id AND t.field='type' "
                "WHERE f.kind='smilobj' AND f.field='key' AND f.value=?1 AND t.value=?2");
    s.bind(1, key);
    s.bind(2, std::to_string(SMIL_TYPE_MRP_ROOT));
    if (s.step()) return s.text(0);
    return std::nullopt;
}

// Tries the key as a storage key, then as a job id, then as the key of the MRP root; the first
// that knows it decides the kind of object returned.
void *objectOfKey(const char *key) {
    sim::smil::settleJobs();
    if (auto ref = sim::smil::resolveKey(key)) return sim::smil::buildObject(ref->oid, ref->view);
    // The id is the base plus the job's sequence number, so the job with seq 5 becomes object
    // 0x00A30005.
    if (auto job = sim::jobGet(key)) return jobObject(*job, kJobOidBase + static_cast<uint32_t>(job->seq));
    // The MRP root object is known by the key it was given (it has no FQDD).
    if (auto id = mrpRootIdOfKey(key)) return mrpRootObject(*id);
    return nullptr;
}

// The keys, in the views asked for, of the objects of a type below an object, in object id order.
std::vector<std::string> storageKeys(uint16_t type, uint32_t parent, const std::string &views) {
    const auto graph = sim::smil::Graph::load();
    const sim::smil::Graph &g = *graph;
    std::vector<std::string> keys;
    for (const auto &n : g.nodes()) {
        // A key is built from the FQDD, so an object without one cannot be listed by key.
        if (n.type != type || n.fqdd.empty()) continue;
        // The views are tested one by one: with "CP" an object present in both yields two keys in
        // a row, first C, then P.
        for (char view : views)
            if (n.in(view) && g.isBelow(n, parent, view)) keys.push_back(sim::smil::keyOf(n.type, n.fqdd, view));
    }
    return keys;
}

// Packs the keys back to back behind the count, each with its terminator; a reader steps from one
// to the next by its length plus one. No keys give a real list with count 0, so null here means
// that the allocation failed.
SmilKeyList *keyList(const std::vector<std::string> &keys) {
    size_t size = sizeof(uint32_t);
    for (const std::string &k : keys) size += k.size() + 1;
    // The keys "ab" and "cde" need 4 + 3 + 4 = 11 bytes. The lower bound keeps the block as large
    // as the struct itself even when there are no keys.
    auto *list = static_cast<SmilKeyList *>(std::calloc(1, std::max(size, sizeof(SmilKeyList))));
    if (list == nullptr) return nullptr;
    list->count = static_cast<uint32_t>(keys.size());
    char *at = list->keys;
    for (const std::string &k : keys) {
        std::memcpy(at, k.c_str(), k.size() + 1);
        at += k.size() + 1;
    }
    return list;
}

void answer(void *out, uint32_t size, uint32_t *length, uint32_t primary, uint32_t secondary) {
    sim::smil::passThruAnswer(out, size, length, primary, secondary);
}

// Moves a controller's pending changes into an existing job. The outcome goes into the answer as a
// primary and a secondary code, both 0 on success.
void commitPending(const JobCommitRequest &req, void *out, uint32_t size, uint32_t *length) {
    const std::string oid = std::to_string(req.oid);
    // One byte longer than the field and zeroed, so that a job id filling the whole field is still
    // terminated.
    char jobId[SMIL_JOB_ID_FIELD + 1] = {};
    std::memcpy(jobId, req.jobId, SMIL_JOB_ID_FIELD);
    if (sim::factInt("smilobj", oid, "type", 0) != SMIL_TYPE_CONTROLLER || !sim::jobGet(jobId))
        return answer(out, size, length, PLAT_SMIL_ANSWER_COMMIT_REFUSED, PLAT_SMIL_ANSWER_UNKNOWN_OBJECT);
    // Opened before the count is read, so that reading it, attaching it to the job and resetting
    // it belong to one transaction.
    sim::Tx tx;
    const int64_t pending = sim::factInt("smilobj", oid, "pendingChanges", 0);
    if (pending <= 0)
        return answer(out, size, length, PLAT_SMIL_ANSWER_COMMIT_REFUSED, PLAT_SMIL_ANSWER_NO_PENDING_DATA);
    // The chain stops at the first failure and leaves without a commit. On success a count of 3
    // has gone to the job and the controller is back at 0, so an immediate second commit is
    // answered with "no pending data".
    if (!tx.ok() || !sim::jobAttachChanges(jobId, req.oid, pending) ||
        !sim::smil::snapshotChanges(jobId, req.oid, false) || !sim::setFact("smilobj", oid, "pendingChanges", "0") ||
        !tx.commit())
        return answer(out, size, length, PLAT_SMIL_ANSWER_COMMIT_REFUSED, 0);
    // Written after the commit has succeeded, so that a refused commit leaves no such event.
    sim::journal("event", "configuration committed", std::string(jobId) + " " + oid);
    answer(out, size, length, 0, 0);
}

// ------------------------------------------------------------------ the MRP root: golden-blade mode
// The golden-blade mode is "goldenmode chassis": state (GOLDEN_STATE_*), slot, the request under way (op
// "enable" or "disable") and readyAt, the simulated time at which it ends (enableMs and disableMs after the
// request; 9 and 6 seconds unless the facts say otherwise). An enable ends Enabled when the golden server is
// present and no other server of slots 1 to 4 is powered, else Failed. The adapters of server slot n still
// have power while the server is on ("goldenmode <n> adapters", 1 unless given; "heldAdapters" keeps them
// powered whatever the server does).

constexpr uint32_t kMrpRefused = 1;
// Bounds both the servers that can block an enable and the slots whose adapters can be asked
// about. An enable itself accepts slots up to numServerSlots; for golden slot 6 all of slots 1 to
// 4 must therefore be off.
constexpr uint32_t kGoldenSlots = 4;

// An absent server counts as unpowered whatever its power code says; for a present one, every code
// other than off counts as powered.
bool serverPowered(uint32_t slot) {
    const std::string id = std::to_string(slot);
    if (sim::factInt("server", id, "present", 0) == 0) return false;
    return sim::serverPowerCode(id) != BLADE_POWER_CODE_OFF;
}

// Ends a request whose time has come (inside the caller's transaction).
bool goldenSettle() {
    // True also covers "nothing to settle"; false means that a write failed. No timer runs here: a
    // request ends when the first golden-blade call after its time settles it.
    if (sim::factInt("goldenmode", "chassis", "state", GOLDEN_STATE_DISABLED) != GOLDEN_STATE_PENDING) return true;
    // An enable requested at 1000 with the default 9000 ms has readyAt 10000: it is still pending
    // at 9999 and ends at 10000.
    if (sim::clockMs() < sim::factInt("goldenmode", "chassis", "readyAt", 0)) return true;
    uint32_t state = GOLDEN_STATE_DISABLE_COMPLETED;
    if (sim::factOr("goldenmode", "chassis", "op", "") == "enable") {
        const uint32_t golden = static_cast<uint32_t>(sim::factInt("goldenmode", "chassis", "slot", 0));
        // The conditions are judged when the request is settled, not when it was made, so a server
        // powered off in the meantime no longer blocks the enable.
        bool ok = sim::factInt("server", std::to_string(golden), "present", 0) != 0;
        for (uint32_t n = 1; n <= kGoldenSlots; ++n)
            if (n != golden && serverPowered(n)) ok = false;
        state = ok ? GOLDEN_STATE_ENABLED : GOLDEN_STATE_FAILED;
    }
    bool done = sim::setFact("goldenmode", "chassis", "state", std::to_string(state)) &&
                sim::setFact("goldenmode", "chassis", "op", "");
    // The slot is kept only in the enabled state. The write stands before "&& done" so that it is
    // attempted even when an earlier one failed.
    if (state != GOLDEN_STATE_ENABLED) done = sim::setFact("goldenmode", "chassis", "slot", "0") && done;
    sim::journal("event", "golden blade mode", std::to_string(state));
    return done;
}

// Answers from the facts without writing, so it needs no transaction. A slot outside 1 to 4 is
// refused in respCode while the call itself returns 0.
uint32_t adapterState(const MrpRequest &req, void *out, uint32_t size, uint32_t *length) {
    MrpAdapterResponse a{};
    if (req.arg1 < 1 || req.arg1 > kGoldenSlots) {
        a.respCode = kMrpRefused;
    } else {
        const std::string id = std::to_string(req.arg1);
        // A nonzero held value wins over the server's power: with heldAdapters 2 the answer is 2
        // even when the server is off. With 0 held, a powered server gives its "adapters" fact and
        // an unpowered one 0.
        const int64_t held = sim::factInt("goldenmode", id, "heldAdapters", 0);
        a.value = static_cast<uint32_t>(held != 0                 ? held
                                        : serverPowered(req.arg1) ? sim::factInt("goldenmode", id, "adapters", 1)
                                                                  : 0);
    }
    // Copies no more than the caller's buffer takes; the reported length is the number of bytes
    // copied, not the full size of the response.
    const uint32_t n = std::min<uint32_t>(size, sizeof a);
    std::memcpy(out, &a, n);
    if (length) *length = n;
    return 0;
}

// Here arg2 is the action and arg1 the slot for an enable. Refusals travel in respCode with a
// return value of 0; a nonzero return means that the store failed, and then out is left untouched.
uint32_t goldenBlade(const MrpRequest &req, void *out, uint32_t size, uint32_t *length) {
    MrpResponse r{};
    sim::Tx tx;
    // Settled first, so that a request whose time has passed reaches its end state before it is
    // reported or replaced by a new one.
    bool ok = tx.ok() && goldenSettle();
    const int64_t now = sim::clockMs();
    if (req.arg2 == GOLDEN_ACTION_ENABLE || req.arg2 == GOLDEN_ACTION_DISABLE) {
        const bool enable = req.arg2 == GOLDEN_ACTION_ENABLE;
        if (enable && (req.arg1 < 1 || req.arg1 > _gPlatInfo()->numServerSlots)) {
            r.respCode = kMrpRefused;
        } else {
            const int64_t after = enable ? sim::factInt("goldenmode", "chassis", "enableMs", 9000)
                                         : sim::factInt("goldenmode", "chassis", "disableMs", 6000);
            // A new request replaces one still pending and restarts the time: a disable at 2000
            // during an enable due at 10000 sets readyAt to 8000. The trailing "&& ok" carries an
            // earlier settling failure through to the commit check.
            ok = sim::setFact("goldenmode", "chassis", "state", std::to_string(GOLDEN_STATE_PENDING)) &&
                 sim::setFact("goldenmode", "chassis", "op", enable ? "enable" : "disable") &&
                 sim::setFact("goldenmode", "chassis", "slot", std::to_string(enable ? req.arg1 : 0)) &&
                 sim::setFact("goldenmode", "chassis", "readyAt", std::to_string(now + after)) && ok;
            sim::journal("event", enable ? "golden blade mode requested" : "golden blade mode disable requested",
                         std::to_string(req.arg1));
        }
    } else if (req.arg2 != GOLDEN_ACTION_STATUS) {
        r.respCode = kMrpRefused;
    }
    // Read back after the writes, so an accepted enable already answers with the pending state and
    // its slot, and a refused action still reports the state in force.
    r.status = static_cast<uint32_t>(sim::factInt("goldenmode", "chassis", "state", GOLDEN_STATE_DISABLED));
    r.value = static_cast<uint32_t>(sim::factInt("goldenmode", "chassis", "slot", 0));
    if (!ok || !tx.commit()) return sim::kStoreFailure;
    const uint32_t n = std::min<uint32_t>(size, sizeof r);
    std::memcpy(out, &r, n);
    if (length) *length = n;
    return 0;
}

} // namespace

extern "C" {

// The body is a pointer into the object and lives as long as it does; free the object, not the
// body.
void *SMILDOGetObjBody(void *object) {
    return object == nullptr ? nullptr : static_cast<uint8_t *>(object) + SMIL_OBJECT_HEADER_SIZE;
}

void *SMILGetObjByKey(const char *key) {
    if (key == nullptr) return nullptr;
    if (sim::fault("SMILGetObjByKey") != 0) return nullptr;
    return objectOfKey(key);
}

// Unlike SMILGetObjByKey this passes an injected fault on as its code. Once the arguments are
// accepted, the output is null on every failure.
uint32_t SMILGetObjByKeyEx(const char *key, void **object) {
    if (key == nullptr || object == nullptr) return PLAT_ERR_INVALID_VALUE;
    *object = nullptr;
    if (uint32_t f = sim::fault("SMILGetObjByKeyEx")) return f;
    *object = objectOfKey(key);
    return *object ? 0 : SMIL_NO_SUCH_OBJECT;
}

uint32_t SMILListChildKeysByKeyAndType(const char *parentKey, uint16_t type, SmilKeyList **list) {
    if (list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListChildKeysByKeyAndType")) return f;
    sim::smil::settleJobs();
    std::vector<std::string> keys;
    if (type == SMIL_TYPE_JOB) {
        // Jobs have no parent object, so asking for jobs below a key gives an empty list and
        // success, not an error.
        if (parentKey == nullptr) keys = sim::jobIds();
    } else if (parentKey == nullptr) {
        keys = storageKeys(type, SMIL_ROOT_OID, "CP");
    } else {
        auto ref = sim::smil::resolveKey(parentKey);
        if (!ref) return SMIL_NO_SUCH_OBJECT;
        // The children are listed in the view of the parent key alone: a parent "301|P|<FQDD>"
        // gives pending keys, whereas a null parent lists both views.
        keys = storageKeys(type, ref->oid, std::string(1, ref->view));
    }
    *list = keyList(keys);
    return *list ? 0 : PLAT_ERR_SMIL_LOW_MEMORY;
}

// An object id carries no view, so both the current and the pending keys below it are listed.
uint32_t SMILListChildKeysByOIDAndType(const ObjID *parent, uint16_t type, SmilKeyList **list) {
    if (parent == nullptr || list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListChildKeysByOIDAndType")) return f;
    sim::smil::settleJobs();
    *list = keyList(storageKeys(type, parent->id, "CP"));
    return *list ? 0 : PLAT_ERR_SMIL_LOW_MEMORY;
}

uint32_t SMILListParentKeysByKey(const char *key, SmilKeyList **list) {
    if (key == nullptr || list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListParentKeysByKey")) return f;
    auto ref = sim::smil::resolveKey(key);
    if (!ref) return SMIL_NO_SUCH_OBJECT;
    const auto graph = sim::smil::Graph::load();
    const sim::smil::Graph &g = *graph;
    std::vector<std::string> keys;
    // A key that resolves but has no node in the graph ends as an empty list with success.
    if (const auto *node = g.find(ref->oid))
        for (const auto *above : g.above(*node, ref->view))
            if (above->in(ref->view) && !above->fqdd.empty())
                keys.push_back(sim::smil::keyOf(above->type, above->fqdd, ref->view));
    *list = keyList(keys);
    return *list ? 0 : PLAT_ERR_SMIL_LOW_MEMORY;
}

uint32_t SMILListParentOIDByKeyAndType(const char *key, uint16_t type, ObjList **list) {
    if (key == nullptr || list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListParentOIDByKeyAndType")) return f;
    auto ref = sim::smil::resolveKey(key);
    if (!ref) return SMIL_NO_SUCH_OBJECT;
    const auto graph = sim::smil::Graph::load();
    const sim::smil::Graph &g = *graph;
    std::vector<uint32_t> ids;
    if (const auto *node = g.find(ref->oid))
        for (const auto *above : g.above(*node, ref->view))
            if (above->type == type && above->in(ref->view)) ids.push_back(above->oid);
    *list = oidListOf(ids);
    // Finding no parent of the type is a success with a null list, since oidListOf makes no empty
    // lists; callers test the pointer as well as the return code.
    return 0;
}

// Returns a pointer into the object, valid until the object is freed. The type must match the
// object's own, and an offset of 0 means that it has no FQDD.
const char *GetFqddfromObject(const void *object, uint16_t type) {
    if (object == nullptr) return nullptr;
    DataObjHeader head;
    std::memcpy(&head, object, sizeof head);
    if (head.objType != type || head.fqddOffset == 0 || head.fqddOffset >= head.objSize) return nullptr;
    const char *text = static_cast<const char *>(object) + head.fqddOffset;
    // The terminator must lie inside the object: with a size of 40 and an offset of 32, the search
    // covers the last 8 bytes and gives up there.
    if (std::memchr(text, '\0', head.objSize - head.fqddOffset) == nullptr) return nullptr;
    return text;
}

// The return code covers bad arguments, an injected fault and a store failure; a request that is
// understood but refused returns 0 and carries its verdict in the answer.
uint32_t SMILPassThruObjByReq(const void *request, uint32_t requestSize, void *out, uint32_t outSize,
                              uint32_t *outLength) {
    if (request == nullptr || out == nullptr || outSize < 8) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("SMILPassThruObjByReq")) return f;
    uint32_t command = 0;
    // The command is the second 32-bit word. A request too short to hold it leaves command 0 and
    // ends in the general refusal below.
    if (requestSize >= 8) std::memcpy(&command, static_cast<const uint8_t *>(request) + 4, sizeof command);
    // The size is checked before the copy, so a truncated request is never read past its end.
    if ((command == MRP_REQ_GOLDEN_BLADE || command == MRP_REQ_ADAPTER_STATE) && requestSize >= sizeof(MrpRequest)) {
        MrpRequest req;
        std::memcpy(&req, request, sizeof req);
        const std::string oid = std::to_string(req.oid);
        // The request must name the MRP root by object id, the value that mrpRootObject hands out
        // as requestOid.
        if (sim::factInt("smilobj", oid, "type", 0) != SMIL_TYPE_MRP_ROOT) {
            answer(out, outSize, outLength, PLAT_SMIL_ANSWER_COMMIT_REFUSED, PLAT_SMIL_ANSWER_UNKNOWN_OBJECT);
            return 0;
        }
        return command == MRP_REQ_GOLDEN_BLADE ? goldenBlade(req, out, outSize, outLength)
                                               : adapterState(req, out, outSize, outLength);
    }
    if (command == SMIL_CMD_JOB_COMMIT && requestSize >= sizeof(JobCommitRequest)) {
        JobCommitRequest req;
        std::memcpy(&req, request, sizeof req);
        commitPending(req, out, outSize, outLength);
        return 0;
    }
    answer(out, outSize, outLength, PLAT_SMIL_ANSWER_COMMIT_REFUSED, 0);
    return 0;
}

} // extern "C"

// ------------------------------------------------------------------------------ storage configuration
// Storage requests and the commit of a controller's configuration: the controller side is sim/smil_raid.cpp.

extern "C" {

uint32_t SMILPassThruObjByReqWithPrivCheck(uint32_t sid, const void *request, uint32_t requestSize, void *answer,
                                           uint32_t answerSize, uint32_t *answerLength) {
    // The buffer must hold a whole PassThruAnswer and the request at least two 32-bit words before
    // either is passed on.
    if (request == nullptr || answer == nullptr || answerSize < sizeof(PassThruAnswer) ||
        requestSize < 2 * sizeof(uint32_t))
        return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("SMILPassThruObjByReqWithPrivCheck")) return f;
    return sim::smil::storageRequest(sid, static_cast<const uint8_t *>(request), requestSize, answer, answerSize,
                                     answerLength);
}

uint32_t RAIDAPI_commitConfiguration(uint32_t sid, const RaidCommitRequest *request, RaidCommitAnswer *answer) {
    if (request == nullptr || answer == nullptr || request->controllerFqdd == nullptr) return PLAT_ERR_INVALID_VALUE;
    // Cleared before anything can fail, so that the caller never reads stale fields beside an
    // error status.
    std::memset(answer, 0, sizeof *answer);
    if (uint32_t f = sim::fault("RAIDAPI_commitConfiguration")) {
        // A refused commit leaves nothing of the session pending, as every failed commit does.
        sim::smil::withdrawChanges(sid, request->controllerFqdd);
        answer->status = f;
        return f;
    }
    // Both arguments must have their fixed values; otherwise the commit is rejected before the
    // controller's configuration is touched, with the same code in the answer and the return
    // value.
    if (request->arg1 != RAID_COMMIT_ARG1 || request->arg2 != RAID_COMMIT_ARG2) {
        answer->status = PLAT_ERR_INVALID_VALUE;
        return answer->status;
    }
    return sim::smil::commitController(sid, request->controllerFqdd, answer);
}

} // extern "C"
