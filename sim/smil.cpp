// Data-manager object store: objects kept as "smilobj" facts (id = object id; fields type, parent,
// health and, for the storage root, storageStatus).
#include "smil.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "jobs_sim.h"
#include "store.h"
#include "text_kit.h"

extern "C" {

ObjList *SMILListChildOIDByType(const ObjID *parent, uint16_t type) {
    if (parent == nullptr) return nullptr;
    if (sim::fault("SMILListChildOIDByType") != 0) return nullptr;
    std::vector<uint32_t> ids;
    for (const std::string &id : sim::factIds("smilobj")) {
        if (sim::factInt("smilobj", id, "parent", 0) != parent->id) continue;
        if (sim::factInt("smilobj", id, "type", 0) != type) continue;
        ids.push_back(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0)));
    }
    if (ids.empty()) return nullptr;
    auto *list = static_cast<ObjList *>(std::calloc(1, sizeof(ObjList) + ids.size() * sizeof(ObjID)));
    if (list == nullptr) return nullptr;
    list->count = static_cast<uint32_t>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) list->oid[i].id = ids[i];
    return list;
}

DataObjHeader *SMILGetObjByOID(const ObjID *oid) {
    if (oid == nullptr) return nullptr;
    if (sim::fault("SMILGetObjByOID") != 0) return nullptr;
    const std::string id = std::to_string(oid->id);
    if (!sim::fact("smilobj", id, "type")) return nullptr;
    if (sim::factInt("smilobj", id, "type", 0) == SMIL_TYPE_STORAGE_DRIVER) {
        // A storage driver: its version and FQDD texts.
        auto *drv = static_cast<StorageDriverObj *>(std::calloc(1, sizeof(StorageDriverObj)));
        if (drv == nullptr) return nullptr;
        drv->hdr.objSize = sizeof(StorageDriverObj);
        drv->hdr.oid = *oid;
        drv->hdr.objType = SMIL_TYPE_STORAGE_DRIVER;
        textkit::copyBounded(drv->driverVersion, sizeof drv->driverVersion,
                             sim::factOr("smilobj", id, "driverVersion", ""));
        textkit::copyBounded(drv->fqdd, sizeof drv->fqdd, sim::factOr("smilobj", id, "fqdd", ""));
        return &drv->hdr;
    }
    auto *obj = static_cast<StorageRootObj *>(std::calloc(1, sizeof(StorageRootObj)));
    if (obj == nullptr) return nullptr;
    obj->hdr.objSize = sizeof(StorageRootObj);
    obj->hdr.oid = *oid;
    obj->hdr.objType = static_cast<uint16_t>(sim::factInt("smilobj", id, "type", 0));
    obj->hdr.objStatus.health = static_cast<uint8_t>(sim::factInt("smilobj", id, "health", 0));
    obj->storageStatus = static_cast<uint32_t>(sim::factInt("smilobj", id, "storageStatus", 0));
    return &obj->hdr;
}

void SMILFreeGeneric(void *p) { std::free(p); }

} // extern "C"

// ------------------------------------------------------------------------------ objects addressed by key
// A storage object carries its key in the "key" field of its smilobj fact ("301|P|<FQDD>" for the pending
// view of a RAID controller, whose "pendingChanges" counts the changes not yet committed into a job). Jobs
// (type 0xA03) are the rows of the job store, their keys the job ids.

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

// The header of a storage object: size, object id, type, status and its FQDD text.
void *storageObject(const std::string &id) {
    constexpr size_t kHeader = 0x1C;
    std::vector<uint8_t> body(kHeader, 0);
    const uint32_t oid = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0));
    const uint16_t type = static_cast<uint16_t>(sim::factInt("smilobj", id, "type", 0));
    const uint8_t status = static_cast<uint8_t>(sim::factInt("smilobj", id, "health", 0));
    std::memcpy(body.data() + 4, &oid, sizeof oid);
    std::memcpy(body.data() + 8, &type, sizeof type);
    body[10] = status;
    const uint32_t fqdd = appendText(body, sim::factOr("smilobj", id, "fqdd", ""));
    std::memcpy(body.data() + 0x18, &fqdd, sizeof fqdd);
    return finish(body);
}

std::optional<std::string> storageIdOfKey(const char *key) {
    sim::Stmt s("SELECT id FROM facts WHERE kind='smilobj' AND field='key' AND value=?1");
    s.bind(1, key);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

// Job objects get object ids of their own range, from their place in the job store.
constexpr uint32_t kJobOidBase = 0x00A30000u;

void *objectOfKey(const char *key) {
    if (auto job = sim::jobGet(key)) return jobObject(*job, kJobOidBase + static_cast<uint32_t>(job->seq));
    if (auto id = storageIdOfKey(key)) return storageObject(*id);
    return nullptr;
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

void commitPending(const JobCommitRequest &req, void *out, uint32_t size, uint32_t *length) {
    const std::string oid = std::to_string(req.oid);
    char jobId[SMIL_JOB_ID_FIELD + 1] = {};
    std::memcpy(jobId, req.jobId, SMIL_JOB_ID_FIELD);
    if (!sim::fact("smilobj", oid, "key") || !sim::jobGet(jobId))
        return answer(out, size, length, PLAT_SMIL_ANSWER_COMMIT_REFUSED, PLAT_SMIL_ANSWER_UNKNOWN_OBJECT);
    sim::Tx tx;
    const int64_t pending = sim::factInt("smilobj", oid, "pendingChanges", 0);
    if (pending <= 0)
        return answer(out, size, length, PLAT_SMIL_ANSWER_COMMIT_REFUSED, PLAT_SMIL_ANSWER_NO_PENDING_DATA);
    if (!tx.ok() || !sim::jobAttachChanges(jobId, req.oid, pending) ||
        !sim::setFact("smilobj", oid, "pendingChanges", "0") || !tx.commit())
        return answer(out, size, length, PLAT_SMIL_ANSWER_COMMIT_REFUSED, 0);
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
    std::vector<std::string> keys;
    if (type == SMIL_TYPE_JOB) {
        if (parentKey == nullptr) keys = sim::jobIds();
    } else {
        std::string parent;
        if (parentKey != nullptr) {
            auto id = storageIdOfKey(parentKey);
            if (!id) return SMIL_NO_SUCH_OBJECT;
            parent = *id;
        }
        for (const auto &[id, fields] : sim::factsOfKind("smilobj")) {
            std::string key, objType, objParent;
            for (const auto &[f, v] : fields) {
                if (f == "key") key = v;
                else if (f == "type") objType = v;
                else if (f == "parent") objParent = v;
            }
            if (key.empty() || std::strtoul(objType.c_str(), nullptr, 0) != type) continue;
            if (parentKey != nullptr && objParent != parent) continue;
            keys.push_back(key);
        }
    }
    *list = keyList(keys);
    return *list ? 0 : PLAT_ERR_SMIL_LOW_MEMORY;
}

uint32_t SMILPassThruObjByReq(const void *request, uint32_t requestSize, void *out, uint32_t outSize,
                              uint32_t *outLength) {
    if (request == nullptr || out == nullptr || outSize < 8) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("SMILPassThruObjByReq")) return f;
    uint32_t command = 0;
    if (requestSize >= 8) std::memcpy(&command, static_cast<const uint8_t *>(request) + 4, sizeof command);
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
