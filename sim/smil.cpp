// Data-manager object store: the storage objects ("smilobj" facts, sim/smil_objects.h) by object id, by key and
// by parent, and the job store's jobs as job objects.
#include "smil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jobs_sim.h"
#include "plat_status.h"
#include "smil_objects.h"
#include "smil_storage.h"
#include "store.h"

namespace {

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

ObjList *SMILListChildOIDByType(const ObjID *parent, uint16_t type) {
    if (parent == nullptr) return nullptr;
    if (sim::fault("SMILListChildOIDByType") != 0) return nullptr;
    const sim::smil::Graph g = sim::smil::Graph::load();
    std::vector<uint32_t> ids;
    for (const auto &n : g.nodes())
        if (n.type == type && g.isBelow(n, parent->id, sim::smil::kCurrent)) ids.push_back(n.oid);
    return oidListOf(ids);
}

DataObjHeader *SMILGetObjByOID(const ObjID *oid) {
    if (oid == nullptr) return nullptr;
    if (sim::fault("SMILGetObjByOID") != 0) return nullptr;
    return static_cast<DataObjHeader *>(sim::smil::buildObject(oid->id, sim::smil::kCurrent));
}

void SMILFreeGeneric(void *p) { std::free(p); }

} // extern "C"

// ------------------------------------------------------------------------------ objects addressed by key
// A storage object's keys are made of its type, view and FQDD ("301|P|<FQDD>" for the pending view of a RAID
// controller, whose "pendingChanges" counts the changes not yet committed into a job). Jobs (type 0xA03) are the
// rows of the job store, their keys the job ids.

namespace {

// Appends a text to an object under construction and returns its offset.
uint32_t appendText(std::vector<uint8_t> &body, const std::string &text) {
    if (text.empty()) return 0;
    const uint32_t at = static_cast<uint32_t>(body.size());
    body.insert(body.end(), text.begin(), text.end());
    body.push_back('\0');
    return at;
}

void *finish(std::vector<uint8_t> &body) {
    void *out = std::malloc(body.size());
    if (out == nullptr) return nullptr;
    const uint32_t size = static_cast<uint32_t>(body.size());
    std::memcpy(body.data(), &size, sizeof size);
    std::memcpy(out, body.data(), body.size());
    return out;
}

void *jobObject(const sim::Job &job, uint32_t oid) {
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
    std::memcpy(body.data(), &head, sizeof head);
    return finish(body);
}

// Job objects get object ids of their own range, from their place in the job store.
constexpr uint32_t kJobOidBase = 0x00A30000u;

void *objectOfKey(const char *key) {
    if (auto ref = sim::smil::resolveKey(key)) return sim::smil::buildObject(ref->oid, ref->view);
    if (auto job = sim::jobGet(key)) return jobObject(*job, kJobOidBase + static_cast<uint32_t>(job->seq));
    return nullptr;
}

// The keys, in the views asked for, of the objects of a type below an object, in object id order.
std::vector<std::string> storageKeys(uint16_t type, uint32_t parent, const std::string &views) {
    const sim::smil::Graph g = sim::smil::Graph::load();
    std::vector<std::string> keys;
    for (const auto &n : g.nodes()) {
        if (n.type != type || n.fqdd.empty()) continue;
        for (char view : views)
            if (n.in(view) && g.isBelow(n, parent, view)) keys.push_back(sim::smil::keyOf(n.type, n.fqdd, view));
    }
    return keys;
}

SmilKeyList *keyList(const std::vector<std::string> &keys) {
    size_t size = sizeof(uint32_t);
    for (const std::string &k : keys) size += k.size() + 1;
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
    PassThruAnswer a{};
    a.primaryError = primary;
    a.secondaryError = secondary;
    const uint32_t n = std::min<uint32_t>(size, sizeof a);
    std::memcpy(out, &a, n);
    if (length) *length = n;
}

// The controller answers of a commit: unknown object, no pending changes.
constexpr uint32_t kCommitRefused = 0x1;
constexpr uint32_t kNoPendingData = 0x18;
constexpr uint32_t kUnknownObject = 0x2;

void commitPending(const JobCommitRequest &req, void *out, uint32_t size, uint32_t *length) {
    const std::string oid = std::to_string(req.oid);
    char jobId[SMIL_JOB_ID_FIELD + 1] = {};
    std::memcpy(jobId, req.jobId, SMIL_JOB_ID_FIELD);
    if (sim::factInt("smilobj", oid, "type", 0) != SMIL_TYPE_CONTROLLER || !sim::jobGet(jobId))
        return answer(out, size, length, kCommitRefused, kUnknownObject);
    sim::Tx tx;
    const int64_t pending = sim::factInt("smilobj", oid, "pendingChanges", 0);
    if (pending <= 0) return answer(out, size, length, kCommitRefused, kNoPendingData);
    if (!tx.ok() || !sim::jobAttachChanges(jobId, req.oid, pending) ||
        !sim::setFact("smilobj", oid, "pendingChanges", "0") || !tx.commit())
        return answer(out, size, length, kCommitRefused, 0);
    sim::journal("event", "configuration committed", std::string(jobId) + " " + oid);
    answer(out, size, length, 0, 0);
}

} // namespace

extern "C" {

void *SMILGetObjByKey(const char *key) {
    if (key == nullptr) return nullptr;
    if (sim::fault("SMILGetObjByKey") != 0) return nullptr;
    return objectOfKey(key);
}

uint32_t SMILGetObjByKeyEx(const char *key, void **object) {
    if (key == nullptr || object == nullptr) return 0x2E20;
    *object = nullptr;
    if (uint32_t f = sim::fault("SMILGetObjByKeyEx")) return f;
    *object = objectOfKey(key);
    return *object ? 0 : SMIL_NO_SUCH_OBJECT;
}

uint32_t SMILListChildKeysByKeyAndType(const char *parentKey, uint16_t type, SmilKeyList **list) {
    if (list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListChildKeysByKeyAndType")) return f;
    std::vector<std::string> keys;
    if (type == SMIL_TYPE_JOB) {
        if (parentKey == nullptr) keys = sim::jobIds();
    } else if (parentKey == nullptr) {
        keys = storageKeys(type, SMIL_ROOT_OID, "CP");
    } else {
        auto ref = sim::smil::resolveKey(parentKey);
        if (!ref) return SMIL_NO_SUCH_OBJECT;
        keys = storageKeys(type, ref->oid, std::string(1, ref->view));
    }
    *list = keyList(keys);
    return *list ? 0 : PLAT_SMIL_ERR_NO_MEMORY;
}

uint32_t SMILListChildKeysByOIDAndType(const ObjID *parent, uint16_t type, SmilKeyList **list) {
    if (parent == nullptr || list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListChildKeysByOIDAndType")) return f;
    *list = keyList(storageKeys(type, parent->id, "CP"));
    return *list ? 0 : PLAT_SMIL_ERR_NO_MEMORY;
}

uint32_t SMILListParentKeysByKey(const char *key, SmilKeyList **list) {
    if (key == nullptr || list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListParentKeysByKey")) return f;
    auto ref = sim::smil::resolveKey(key);
    if (!ref) return SMIL_NO_SUCH_OBJECT;
    const sim::smil::Graph g = sim::smil::Graph::load();
    std::vector<std::string> keys;
    if (const auto *node = g.find(ref->oid))
        for (const auto *above : g.above(*node, ref->view))
            if (above->in(ref->view) && !above->fqdd.empty())
                keys.push_back(sim::smil::keyOf(above->type, above->fqdd, ref->view));
    *list = keyList(keys);
    return *list ? 0 : PLAT_SMIL_ERR_NO_MEMORY;
}

uint32_t SMILListParentOIDByKeyAndType(const char *key, uint16_t type, ObjList **list) {
    if (key == nullptr || list == nullptr) return PLAT_ERR_INVALID_VALUE;
    *list = nullptr;
    if (uint32_t f = sim::fault("SMILListParentOIDByKeyAndType")) return f;
    auto ref = sim::smil::resolveKey(key);
    if (!ref) return SMIL_NO_SUCH_OBJECT;
    const sim::smil::Graph g = sim::smil::Graph::load();
    std::vector<uint32_t> ids;
    if (const auto *node = g.find(ref->oid))
        for (const auto *above : g.above(*node, ref->view))
            if (above->type == type && above->in(ref->view)) ids.push_back(above->oid);
    *list = oidListOf(ids);
    return 0;
}

const char *GetFqddfromObject(const void *object, uint16_t type) {
    if (object == nullptr) return nullptr;
    DataObjHeader head;
    std::memcpy(&head, object, sizeof head);
    if (head.objType != type || head.fqddOffset == 0 || head.fqddOffset >= head.objSize) return nullptr;
    const char *text = static_cast<const char *>(object) + head.fqddOffset;
    if (std::memchr(text, '\0', head.objSize - head.fqddOffset) == nullptr) return nullptr;
    return text;
}

uint32_t SMILPassThruObjByReq(const void *request, uint32_t requestSize, void *out, uint32_t outSize,
                              uint32_t *outLength) {
    if (request == nullptr || out == nullptr || outSize < 8) return 0x2E20;
    if (uint32_t f = sim::fault("SMILPassThruObjByReq")) return f;
    uint32_t command = 0;
    if (requestSize >= 8) std::memcpy(&command, static_cast<const uint8_t *>(request) + 4, sizeof command);
    if (command == SMIL_CMD_JOB_COMMIT && requestSize >= sizeof(JobCommitRequest)) {
        JobCommitRequest req;
        std::memcpy(&req, request, sizeof req);
        commitPending(req, out, outSize, outLength);
        return 0;
    }
    answer(out, outSize, outLength, kCommitRefused, 0);
    return 0;
}

} // extern "C"
