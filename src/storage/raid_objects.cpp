// The storage object model: object indexes, key codes and views, the lookups between FQDD, key and object id,
// and the query RaidGet, which gathers the objects of one type into a result list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "raid_model.h"
#include "text_kit.h"
#include "trace_log.h"

using namespace velmar::storage;

extern "C" {

// Indexed by the object indexes, so the order of the entries is fixed: index 3 gives "305" and
// index 6 gives "304", the two codes that queryDiskKey also spells out as literals. Each entry is
// exactly three characters and its NUL; kKeyPrefix depends on that width.
const char gObjectType[RAID_OBJ_COUNT][4] = {"NUL", "301", "303", "305", "NUL", "308", "304", "NUL", "309", "30C",
                                             "30A", "30B", "312", "NUL", "NUL", "NUL", "NUL", "NUL", "315", "317"};

} // extern "C"

namespace {

// Three characters of code, a bar, one view letter and another bar make 6, so the FQDD starts at
// offset 6 of a key. A change of the code width or of the separators must change this too.
constexpr size_t kKeyPrefix = 6; // "<code>|C|"
constexpr const char kDisabledSuffix[] = " (Disabled)";
constexpr const char kInvalidFqdd[] = "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).";
constexpr const char kInvalidRefKey[] = "STOR0111 : Invalid reference key.";
constexpr uint32_t kSyslogChannel = 1, kSyslogFailure = 4;

// The data-manager type of an object index for the query (0: none).
constexpr uint16_t kQueryType[RAID_OBJ_COUNT] = {0,
                                                 SMIL_TYPE_CONTROLLER,
                                                 SMIL_TYPE_BATTERY,
                                                 SMIL_TYPE_VDISK,
                                                 SMIL_TYPE_STORAGE_ROOT,
                                                 SMIL_TYPE_ENCLOSURE,
                                                 SMIL_TYPE_PDISK,
                                                 0,
                                                 SMIL_TYPE_FAN,
                                                 SMIL_TYPE_EMM,
                                                 SMIL_TYPE_TEMPPROBE,
                                                 SMIL_TYPE_PSU,
                                                 SMIL_TYPE_DRIVER,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 SMIL_TYPE_VIRTUAL_ADAPTER,
                                                 SMIL_TYPE_DISABLED_CONTROLLER};

// Reads a field by offset out of an object of any size. A field that does not lie wholly inside
// objSize reads as 0, so an older or shorter record simply looks as if the flag were not set. The
// memcpy avoids an unaligned access.
uint16_t u16At(const void *object, size_t offset) {
    uint16_t v = 0;
    if (headerOf(object).objSize >= offset + sizeof v)
        std::memcpy(&v, static_cast<const uint8_t *>(object) + offset, sizeof v);
    return v;
}

// The 32-bit counterpart of u16At, with the same bounds rule: at offset 8 the object must have at
// least 12 bytes, otherwise the result is 0.
uint32_t u32At(const void *object, size_t offset) {
    uint32_t v = 0;
    if (headerOf(object).objSize >= offset + sizeof v)
        std::memcpy(&v, static_cast<const uint8_t *>(object) + offset, sizeof v);
    return v;
}

// The hidden bit. A disabled controller has the controller's record.
bool isHidden(const void *object, uint16_t type) {
    // The hidden word lies at a different offset in these records, so the type picks the
    // structure. Types without a case of their own are read through the common item head, and a
    // record too short to hold the word counts as not hidden.
    switch (type) {
    case SMIL_TYPE_PDISK: return u32At(object, offsetof(SmilPdiskObj, hidden)) & SMIL_HIDDEN;
    case SMIL_TYPE_ENCLOSURE: return u32At(object, offsetof(SmilEnclosureObj, hidden)) & SMIL_HIDDEN;
    case SMIL_TYPE_CONTROLLER:
    case SMIL_TYPE_DISABLED_CONTROLLER: return u32At(object, offsetof(SmilControllerObj, hidden)) & SMIL_HIDDEN;
    default: return u32At(object, offsetof(SmilItemHead, hidden)) & SMIL_HIDDEN;
    }
}

// ------------------------------------------------------------------------------------------ result lists
RaidProperty *newRow() { return static_cast<RaidProperty *>(std::calloc(1, sizeof(RaidProperty))); }

// The next pointer is read before the row is freed, since the row may not be touched afterwards.
// An empty list is accepted.
void freeRows(RaidProperty *row) {
    while (row != nullptr) {
        RaidProperty *next = row->next;
        std::free(row);
        row = next;
    }
}

// Adds a new empty item at the end of the result; none without memory.
RaidObjectItem *addItem(RaidObjectList *result) {
    // The item is allocated before the array grows, and the count rises only when both have
    // succeeded. On failure the result therefore stays as it was and can still be freed as usual.
    // The zeroed item starts with flag 0 and no property list.
    auto *item = static_cast<RaidObjectItem *>(std::calloc(1, sizeof(RaidObjectItem)));
    if (item == nullptr) return nullptr;
    // The grown pointer goes into a local first: when realloc fails the old array is still valid
    // and still owned by result->items.
    auto **grown = static_cast<RaidObjectItem **>(
        std::realloc(result->items, (static_cast<size_t>(result->count) + 1) * sizeof(RaidObjectItem *)));
    if (grown == nullptr) {
        std::free(item);
        return nullptr;
    }
    result->items = grown;
    result->items[result->count++] = item;
    return item;
}

// Disabled controllers get a visible suffix, so the key of such an item is display text and not a
// plain FQDD. The suffix is added before the bounded copy, so a very long FQDD loses the end of
// the suffix and does not overrun the field.
void setItemKey(RaidObjectItem *item, std::string_view fqdd, uint16_t type) {
    std::string key(fqdd);
    if (type == SMIL_TYPE_DISABLED_CONTROLLER) key += kDisabledSuffix;
    textkit::copyBounded(item->key, sizeof item->key, key);
}

// An item that names no object: its FQDD as given and the error text in the value of its first row.
uint32_t addInvalidItem(RaidObjectList *result, std::string_view fqdd, const char *error) {
    // The item belongs to the result from here on. The later returns for lack of memory leave it
    // there partly built, and FreeVelmarRaidStruct releases it together with whatever rows it has.
    RaidObjectItem *item = addItem(result);
    if (item == nullptr) return RAID_GET_NO_MEMORY;
    item->flag = 1;
    textkit::copyBounded(item->key, sizeof item->key, fqdd);
    if ((item->props = newRow()) == nullptr) return RAID_GET_NO_MEMORY;
    textkit::copyBounded(item->props->value, sizeof item->props->value, error);
    // The first row has an empty name but carries the error text, so the list still needs a
    // separate empty tail row to end like the others.
    if ((item->props->next = newRow()) == nullptr) return RAID_GET_NO_MEMORY;
    return RAID_GET_OK;
}

// Fills an item's property list from its object.
uint32_t fillItem(RaidGetRequest *request, RaidObjectItem *item, void *object) {
    // The filler writes into an existing tail row, so the list must hold one empty row before
    // FillRaidObject is called.
    if ((item->props = newRow()) == nullptr) return RAID_GET_NO_MEMORY;
    return FillRaidObject(request, item->props, object);
}

// Looks at the letter after the first bar: "305|P|x" is of view 'P'. The comparisons run left to
// right, so a key that ends right after the bar fails on bar[1] and bar[2] is not read.
bool keyViewIs(const char *key, char view) {
    const char *bar = std::strchr(key, '|');
    return bar != nullptr && bar[1] == view && bar[2] == '|';
}

// Returns a view into the key, valid only while the key's storage lives. A key with nothing after
// its prefix gives an empty FQDD.
std::string_view fqddOfKey(const char *key) {
    const std::string_view k(key);
    return k.size() > kKeyPrefix ? k.substr(kKeyPrefix) : std::string_view();
}

// What the query functions share during one RaidGet call; it owns nothing. The index is kept here
// because RaidGet overwrites raid_obj_type in the request with the data-manager type, while
// building a key still needs the index.
struct Query {
    RaidGetRequest *request;
    RaidObjectList *result;
    char *errorText;
    uint32_t index; // the object index given on entry
    uint16_t type;
};

// The item of a store key's object: its FQDD, and its properties when they are asked for.
uint32_t addKeyItem(const Query &q, const char *key, void *object) {
    // Without optimize the item has only its key, and its property list stays null; readers of the
    // result must allow for that.
    RaidObjectItem *item = addItem(q.result);
    if (item == nullptr) return RAID_GET_NO_MEMORY;
    setItemKey(item, fqddOfKey(key), q.type);
    return q.request->optimize == 1 ? fillItem(q.request, item, object) : static_cast<uint32_t>(RAID_GET_OK);
}

// The objects of a store key list that are of the request's type, in a wanted view, managed and not hidden.
uint32_t appendKeyItems(const Query &q, const SmilKeyList *list) {
    uint32_t status = RAID_GET_OK;
    forEachKey(list, [&](const char *key) {
        // forEachKey cannot be stopped early, so after a failure the remaining keys are skipped
        // one by one. The view test comes before the fetch because it needs only the key text,
        // which spares a store access for keys of an unwanted view.
        if (status != RAID_GET_OK || !checkValidObject(q.request, key)) return;
        void *raw = nullptr;
        const uint32_t got = SMILGetObjByKeyEx(key, &raw);
        // Ownership is taken before the status is looked at, so the object is freed on every path
        // out of the lambda. Objects that cannot be fetched are skipped without an error.
        SmilPtr object(raw);
        if (got != 0 || raw == nullptr) return;
        // The type is compared again because the key list may hold other kinds, and the managed
        // and hidden tests read the record at offsets that depend on that type.
        if (headerOf(raw).objType != q.type || RaidIsManaged(raw, q.type) != 1 || isHidden(raw, q.type)) return;
        status = addKeyItem(q, key, raw);
    });
    return status;
}

uint32_t queryAll(const Query &q) {
    const ObjID root{SMIL_ROOT_OID};
    SmilKeyList *raw = nullptr;
    const uint32_t listed = SMILListChildKeysByOIDAndType(&root, q.type, &raw);
    // The list is owned from here on, so the early returns below free it as well.
    KeyListPtr list(raw);
    if (listed != 0) {
        // This is the one query form that fills errorText; the other forms report through the
        // status or through items with the invalid flag.
        fillErrorString(static_cast<int32_t>(listed), q.errorText);
        return RAID_GET_STORE_ERROR;
    }
    if (raw == nullptr || raw->count == 0) return RAID_GET_NO_OBJECTS;
    if (const uint32_t s = appendKeyItems(q, raw); s != RAID_GET_OK) return s;
    // The store may have listed keys that were all filtered out by view, type, managed or hidden
    // state, so emptiness is judged by the result and not by the list.
    return q.result->count == 0 ? RAID_GET_NO_OBJECTS : RAID_GET_OK;
}

uint32_t queryFqddList(const Query &q) {
    const RaidGetRequest &r = *q.request;
    // The count is clamped to the array size; a negative count makes the loop run zero times and
    // gives an empty result with status OK.
    const int32_t n = r.nofqdd < RAID_LIST_MAX ? r.nofqdd : RAID_LIST_MAX;
    for (int32_t i = 0; i < n; ++i) {
        // The view comes from currentFlag alone: if it is set the current view is read, otherwise
        // the pending one. With index 6 and no currentFlag, an FQDD "D" becomes "304|P|D".
        const std::string key = std::string(gObjectType[q.index]) + (r.currentFlag ? "|C|" : "|P|") + r.fqdd[i];
        void *raw = nullptr;
        const uint32_t got = SMILGetObjByKeyEx(key.c_str(), &raw);
        SmilPtr object(raw);
        if (got != 0 || raw == nullptr || RaidIsManaged(raw, q.type) != 1 || headerOf(raw).objType != q.type) {
            // A wrong FQDD does not end the query. It gets an item flagged invalid, so the result
            // keeps one item per requested FQDD, in request order, and the caller can show which
            // one failed.
            if (const uint32_t s = addInvalidItem(q.result, r.fqdd[i], kInvalidFqdd); s != RAID_GET_OK) return s;
            continue;
        }
        RaidObjectItem *item = addItem(q.result);
        if (item == nullptr) return RAID_GET_NO_MEMORY;
        setItemKey(item, r.fqdd[i], q.type);
        // Properties are filled here whatever optimize says, unlike in addKeyItem.
        if (const uint32_t s = fillItem(q.request, item, raw); s != RAID_GET_OK) return s;
    }
    return RAID_GET_OK;
}

uint32_t queryRefKeys(const Query &q) {
    const RaidGetRequest &r = *q.request;
    const int32_t n = r.noref < RAID_LIST_MAX ? r.noref : RAID_LIST_MAX;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t pending = r.currentFlag == 0;
        char *made = RaidMakeKey(r.refKey[i], pending, RAID_OBJ_NONE);
        // The first attempt derives the kind of the reference object from the prefix of its FQDD,
        // since it usually differs from the type asked for. If the prefix is not recognised, the
        // key is built with the code of the queried type instead.
        if (made == nullptr) made = RaidMakeKey(r.refKey[i], pending, q.index);
        if (made == nullptr) return RAID_GET_NO_OBJECTS;
        std::unique_ptr<char, decltype(&std::free)> key(made, &std::free);
        SmilKeyList *raw = nullptr;
        const uint32_t listed = SMILListChildKeysByKeyAndType(key.get(), q.type, &raw);
        KeyListPtr list(raw);
        // Only a failed or empty listing marks the reference key invalid. If children were listed
        // but all of them were filtered out, nothing is added for this key.
        if (listed == 0 && raw != nullptr && raw->count > 0) {
            if (const uint32_t s = appendKeyItems(q, raw); s != RAID_GET_OK) return s;
        } else if (const uint32_t s = addInvalidItem(q.result, r.refKey[i], kInvalidRefKey); s != RAID_GET_OK) {
            return s;
        }
    }
    return RAID_GET_OK;
}

uint32_t queryDiskKey(const Query &q) {
    const RaidGetRequest &r = *q.request;
    // The virtual disk bit takes precedence when both bits are set.
    const bool ofVdisk = (r.key & RAID_KEY_VDKEY) != 0;
    const uint16_t keyType = ofVdisk ? SMIL_TYPE_VDISK : SMIL_TYPE_PDISK;
    char key[SMIL_STORAGE_KEY_SIZE];
    std::snprintf(key, sizeof key, "%s%s%s", ofVdisk ? "305" : "304", r.currentFlag ? "|C|" : "|P|", r.keyFqdd);
    void *rawKeyObject = nullptr;
    const uint32_t got = SMILGetObjByKeyEx(key, &rawKeyObject);
    SmilPtr keyObject(rawKeyObject);
    // The disk itself must exist and be of the expected type before its relations are listed; this
    // is what separates "no such disk" from "the disk has no such objects".
    if (got != 0 || rawKeyObject == nullptr || headerOf(rawKeyObject).objType != keyType) return RAID_GET_NO_SUCH_DISK;

    SmilKeyList *raw = nullptr;
    uint32_t listed = 0;
    // A virtual disk is followed down to its children of the queried type. A physical disk is
    // followed up to its parents, and that call takes no type, so the list can mix kinds and the
    // type test in the loop below does the selection.
    if (ofVdisk) listed = SMILListChildKeysByKeyAndType(key, q.type, &raw);
    else if (r.key & RAID_KEY_PDKEY) listed = SMILListParentKeysByKey(key, &raw);
    else return RAID_GET_STORE_ERROR;
    KeyListPtr list(raw);
    if (listed != 0) return listed;
    if (raw == nullptr) return RAID_GET_OK;
    if (raw->count == 0) return RAID_GET_NO_OBJECTS;

    uint32_t status = RAID_GET_OK;
    // As in appendKeyItems, the first failure is remembered and the remaining keys are passed
    // over.
    forEachKey(raw, [&](const char *k) {
        if (status != RAID_GET_OK) return;
        void *rawObject = nullptr;
        const uint32_t fetched = SMILGetObjByKeyEx(k, &rawObject);
        SmilPtr object(rawObject);
        if (fetched != 0 || rawObject == nullptr) return;
        if (headerOf(rawObject).objType != q.type || RaidIsManaged(rawObject, q.type) != 1 ||
            !checkValidObject(q.request, k))
            return;
        status = addKeyItem(q, k, rawObject);
    });
    if (status != RAID_GET_OK) return status;
    return q.result->count == 0 ? RAID_GET_NO_OBJECTS : RAID_GET_OK;
}

} // namespace

extern "C" {

void getRaidObjType(uint32_t objectIndex, uint16_t *type) {
    if (type == nullptr) return;
    // Differs from kQueryType for indexes that have no case here: 0, 7, 18 and 19, for example,
    // give the controller type instead of "none" or a type of their own. RaidGet uses kQueryType,
    // so the two must not be swapped.
    switch (objectIndex) {
    case RAID_OBJ_BATTERIES: *type = SMIL_TYPE_BATTERY; break;
    case RAID_OBJ_VDISKS: *type = SMIL_TYPE_VDISK; break;
    case RAID_OBJ_STATUS: *type = SMIL_TYPE_STORAGE_ROOT; break;
    case RAID_OBJ_ENCLOSURES: *type = SMIL_TYPE_ENCLOSURE; break;
    case RAID_OBJ_PDISKS: *type = SMIL_TYPE_PDISK; break;
    case RAID_OBJ_FANS: *type = SMIL_TYPE_FAN; break;
    case RAID_OBJ_EMMS: *type = SMIL_TYPE_EMM; break;
    case RAID_OBJ_TEMPPROBES: *type = SMIL_TYPE_TEMPPROBE; break;
    case RAID_OBJ_PSUS: *type = SMIL_TYPE_PSU; break;
    case RAID_OBJ_DRIVERS: *type = SMIL_TYPE_DRIVER; break;
    default: *type = SMIL_TYPE_CONTROLLER; break;
    }
}

int RaidIsManaged(const void *object, uint16_t type) {
    if (object == nullptr) return 0;
    // The managed word lies at different offsets in the records, as the hidden word does in
    // isHidden. The masked bit is returned as it is and the queries compare it with 1, so the mask
    // has to be bit 0. A record too short for the field counts as not managed.
    switch (type) {
    case SMIL_TYPE_CONTROLLER:
    case SMIL_TYPE_DISABLED_CONTROLLER: return u16At(object, offsetof(SmilControllerObj, managed)) & SMIL_MANAGED;
    case SMIL_TYPE_PDISK: return u16At(object, offsetof(SmilPdiskObj, managed)) & SMIL_MANAGED;
    case SMIL_TYPE_ENCLOSURE: return u16At(object, offsetof(SmilEnclosureObj, managed)) & SMIL_MANAGED;
    case SMIL_TYPE_BATTERY:
    case SMIL_TYPE_VDISK:
    case SMIL_TYPE_FAN:
    case SMIL_TYPE_TEMPPROBE:
    case SMIL_TYPE_PSU:
    case SMIL_TYPE_EMM:
    case SMIL_TYPE_DRIVER: return u16At(object, offsetof(SmilItemHead, managed)) & SMIL_MANAGED;
    default: return 0;
    }
}

int checkValidObject(const RaidGetRequest *request, const char *key) {
    if (request == nullptr || key == nullptr) return 0;
    // A key passes only if the flag of its own view is set; with both flags set, current and
    // pending keys both pass. A key with any other view letter is refused.
    return (keyViewIs(key, 'C') && request->currentFlag) || (keyViewIs(key, 'P') && request->pendingFlag);
}

char *RaidMakeKey(const char *fqdd, uint32_t pending, uint32_t objectIndex) {
    if (fqdd == nullptr || objectIndex >= RAID_OBJ_COUNT) return nullptr;
    if (objectIndex == RAID_OBJ_NONE) {
        const std::string_view f(fqdd);
        // The order matters: "Disk.Virtual." also begins with "Disk.", so it must be tested first
        // or virtual disks would get the physical disk code.
        if (textkit::startsWithNoCase(f, "RAID.")) objectIndex = RAID_OBJ_CONTROLLERS;
        else if (textkit::startsWithNoCase(f, "Enclosure.")) objectIndex = RAID_OBJ_ENCLOSURES;
        else if (textkit::startsWithNoCase(f, "Disk.Virtual.")) objectIndex = RAID_OBJ_VDISKS;
        else if (textkit::startsWithNoCase(f, "Disk.")) objectIndex = RAID_OBJ_PDISKS;
        else if (textkit::startsWithNoCase(f, "TempSensor.")) objectIndex = RAID_OBJ_TEMPPROBES;
        else {
            // The format arguments include the caller's FQDD, so the log shows the text that could
            // not be classified. queryRefKeys can still go on after this message, because it tries
            // again with an explicit index.
            os_log(kSyslogChannel, kSyslogFailure,
                   "velmar raid set failed, unable to determine object type for fqdd %s", fqdd);
            return nullptr;
        }
    }
    char view = pending ? 'P' : 'C';
    // Disabled controllers are always looked up in the current view, whatever the caller asked
    // for.
    if (objectIndex == RAID_OBJ_DISABLED_CONTROLLERS) view = 'C';
    char key[SMIL_STORAGE_KEY_SIZE];
    // For example, "Disk.Virtual.0" with pending set and index 0 resolves to index 3 and gives
    // "305|P|Disk.Virtual.0". A longer key is cut to the buffer size.
    std::snprintf(key, sizeof key, "%s|%c|%s", gObjectType[objectIndex], view, fqdd);
    return strdup(key);
}

uint32_t GetObjIDByFQDD(const char *fqdd, uint32_t pending, uint32_t objectIndex, uint32_t *oid) {
    if (fqdd == nullptr || oid == nullptr) return VELMAR_ERR_NOT_FOUND;
    std::unique_ptr<char, decltype(&std::free)> key(RaidMakeKey(fqdd, pending, objectIndex), &std::free);
    if (!key) return VELMAR_ERR_NOT_FOUND;
    // Looked up by key, so the object must exist in the view that pending selects. On each failure
    // the output id is left unchanged.
    SmilPtr object(SMILGetObjByKey(key.get()));
    if (!object) {
        os_log(kSyslogChannel, kSyslogFailure, "velmar raid set failed, error locating object with key %s", key.get());
        return VELMAR_ERR_NOT_FOUND;
    }
    *oid = headerOf(object.get()).oid.id;
    return 0;
}

char *GetFQDDfromObject(void *object, uint16_t type) {
    if (object == nullptr) return nullptr;
    // Only these types are accepted as carrying an FQDD; for any other type the caller gets null.
    switch (type) {
    case SMIL_TYPE_CONTROLLER:
    case SMIL_TYPE_BATTERY:
    case SMIL_TYPE_PDISK:
    case SMIL_TYPE_VDISK:
    case SMIL_TYPE_ENCLOSURE:
    case SMIL_TYPE_FAN:
    case SMIL_TYPE_TEMPPROBE:
    case SMIL_TYPE_PSU:
    case SMIL_TYPE_EMM: break;
    default: return nullptr;
    }
    const DataObjHeader h = headerOf(object);
    // Offset 0 means the object has no FQDD. An offset at or past the end is refused too, which
    // also rules out a size of 0 before objSize - 1 is used below.
    if (h.fqddOffset == 0 || h.fqddOffset >= h.objSize) return nullptr;
    auto *bytes = static_cast<char *>(object);
    // Ends the text inside the object by overwriting its last byte, so the object must be
    // writable. The returned pointer points into the object and dies with it; callers that need it
    // longer must copy it, as GetFQDDfromOID does.
    bytes[h.objSize - 1] = '\0';
    return bytes + h.fqddOffset;
}

char *GetFQDDfromOID(uint32_t oid) {
    const ObjID id{oid};
    SmilPtr object(SMILGetObjByOID(&id));
    if (!object) return nullptr;
    const char *fqdd = GetFQDDfromObject(object.get(), headerOf(object.get()).objType);
    // Copied before the owner frees the object at the end of the function.
    return fqdd ? strdup(fqdd) : nullptr;
}

uint32_t GetOIDfromFQDD(uint16_t type, const char *fqdd, uint32_t *oid) {
    if (fqdd == nullptr || oid == nullptr) return 1;
    const ObjID root{SMIL_ROOT_OID};
    // There is no key here, so every object of the type under the root is fetched and its FQDD
    // compared without regard to case. The first match ends the search; objects that cannot be
    // read are passed over.
    OidListPtr list(SMILListChildOIDByType(&root, type));
    if (!list) return 1;
    for (uint32_t i = 0; i < list->count; ++i) {
        SmilPtr object(SMILGetObjByOID(&list->oid[i]));
        if (!object) continue;
        const char *text = GetFQDDfromObject(object.get(), type);
        if (text == nullptr || !textkit::equalNoCase(text, fqdd)) continue;
        *oid = list->oid[i].id;
        // A virtual disk waiting for deletion is reported as not found, although its id has
        // already been stored. Callers must go by the return value and not by the output.
        if (type == SMIL_TYPE_VDISK && recordOf<SmilVdiskObj>(object.get()).vdState == SMIL_VD_PENDING_DELETE) return 1;
        return 0;
    }
    return 1;
}

// The controller is the one whose FQDD is one of the colon-separated parts of the given FQDD, compared exactly
// (a virtual adapter's part is its controller's FQDD followed by "-" and its number), so that a controller whose
// FQDD is only the beginning of another's is never taken for it. No such controller: 1, the output unchanged.
uint32_t GetAdapterFQDDFromPDVDFQDD(const char *fqdd, char *controllerFqdd) {
    if (fqdd == nullptr || controllerFqdd == nullptr) return 1;
    const ObjID root{SMIL_ROOT_OID};
    OidListPtr list(SMILListChildOIDByType(&root, SMIL_TYPE_CONTROLLER));
    if (!list || list->count == 0) return 1;
    // For a controller "RAID.A.1-1", the part "RAID.A.1-1" matches with nothing left and
    // "RAID.A.1-1-2" matches with "-2" left. "RAID.A.1-10" leaves "0", which does not start with a
    // dash, and is refused.
    auto ownsPart = [](std::string_view part, std::string_view controller) {
        if (!part.starts_with(controller)) return false;
        const std::string_view rest = part.substr(controller.size());
        return rest.empty() || (rest.size() > 1 && rest[0] == '-' && textkit::allDigits(rest.substr(1)));
    };
    for (uint32_t i = 0; i < list->count; ++i) {
        SmilPtr object(SMILGetObjByOID(&list->oid[i]));
        if (!object) continue;
        const char *own = GetFqddfromObject(object.get(), SMIL_TYPE_CONTROLLER);
        if (own == nullptr || *own == '\0') continue;
        // The search starts again at the first part for each controller. For "Disk.0:RAID.A.1-1"
        // the parts tried are "Disk.0" and then "RAID.A.1-1"; the last part has no colon, so find
        // gives npos, substr takes the whole rest and the loop ends after it.
        std::string_view rest(fqdd);
        while (true) {
            const size_t colon = rest.find(':');
            if (ownsPart(rest.substr(0, colon), own)) {
                // The output buffer must hold RAID_FQDD_SIZE bytes; its size is not passed in.
                textkit::copyBounded(controllerFqdd, RAID_FQDD_SIZE, own);
                return 0;
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return 1;
}

void RaidStatusText(uint8_t status, char *value) {
    if (value == nullptr) return;
    // Statuses 2 and 3 use the row of their own number, 4 and 5 share row 4, and everything else,
    // including 0 and values above 5, falls back to row 1. The table is thus never indexed by an
    // unchecked status.
    size_t row = 1;
    if (status == 2 || status == 3) row = status;
    else if (status == 4 || status == 5) row = 4;
    // The bound is the size of a property value, so the caller's buffer must be at least that
    // large. The function row is written with its namespace because the local variable hides it.
    textkit::copyBounded(value, sizeof(RaidProperty::value), velmar::storage::row(StatusString, row));
}

int FIND_PROP_FILTER(RaidGetRequest *request, const char *name) {
    if (request == nullptr || name == nullptr) return 0;
    const int32_t n = request->propFilterCount < RAID_FILTER_MAX ? request->propFilterCount : RAID_FILTER_MAX;
    int found = 0;
    // The loop does not stop at the first match, so a name given twice is marked used in both
    // places and neither is left looking unknown.
    for (int32_t i = 0; i < n; ++i) {
        if (!textkit::equalNoCase(request->propFilter[i], name)) continue;
        request->propFilterUsed[i] = 1;
        found = 1;
    }
    return found;
}

uint32_t InsertKeyAttrObj(RaidProperty *head, const RaidProperty *source, int append, const char *after) {
    if (head == nullptr || source == nullptr) return 0;
    RaidProperty *at = head;
    if (append) {
        while (at->next != nullptr) at = at->next;
        // The old tail becomes the new row and a fresh empty tail is hung behind it, which keeps
        // the rule that a list ends in an empty row. If that allocation fails, the row has been
        // written but the list ends without its empty tail.
        std::memcpy(at->name, source->name, sizeof at->name);
        std::memcpy(at->value, source->value, sizeof at->value);
        return (at->next = newRow()) == nullptr ? RAID_GET_NO_MEMORY : 0;
    }
    while (at != nullptr && (after == nullptr || std::strncmp(at->name, after, sizeof at->name) != 0)) at = at->next;
    // A name that is not in the list, or a null name, inserts nothing and still returns 0, so
    // success does not prove that a row was added.
    if (at == nullptr) return 0;
    RaidProperty *row = newRow();
    if (row == nullptr) return RAID_GET_NO_MEMORY;
    std::memcpy(row->name, source->name, sizeof row->name);
    std::memcpy(row->value, source->value, sizeof row->value);
    // The new row takes over the rest of the list before it is linked in; in the opposite order
    // the rows after the insertion point would be lost.
    row->next = at->next;
    at->next = row;
    return 0;
}

void FreeVelmarRaidStruct(RaidObjectList *list) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->items == nullptr || list->items[i] == nullptr) continue;
        freeRows(list->items[i]->props);
        std::free(list->items[i]);
    }
    std::free(list->items);
    // Resetting the pointer and the count leaves an empty list, so a second call does nothing and
    // the list can be passed to RaidGet again.
    list->items = nullptr;
    list->count = 0;
}

void fillErrorString(int32_t status, char *text) {
    if (text == nullptr) return;
    const char *message = "Unknown Error Occured";
    switch (status) {
    case PLAT_SMIL_ERR_EXECUTE: message = "Could not execute the Command"; break;
    case PLAT_SMIL_ERR_BAD_COMMAND: message = "Bad Command Specified"; break;
    case PLAT_SMIL_ERR_NO_DEVICE: message = "No such Device"; break;
    case PLAT_SMIL_ERR_UNDERRUN: message = "Data Underrun Occurred"; break;
    case PLAT_SMIL_ERR_NOT_READY: message = "Device is Not Ready"; break;
    case PLAT_SMIL_ERR_NO_OBJECT: message = "Object is not found"; break;
    case PLAT_SMIL_ERR_PRIVILEGE: message = "Don't have Privalages"; break;
    case PLAT_SMIL_ERR_DISCONNECTED: message = "Data manager Disconnected"; break;
    case PLAT_SMIL_ERR_KEY_NOT_FOUND: message = "Specified Key is not found"; break;
    default: break;
    }
    // The copy is not bounded by a size argument. The longest text, "Could not execute the
    // Command", needs 30 bytes with its NUL, which fits a buffer of RAID_ERROR_TEXT_SIZE (64); a
    // longer message must stay below that.
    std::memcpy(text, message, std::strlen(message) + 1);
}

uint32_t RaidGet(RaidGetRequest *request, RaidObjectList *result, char *errorText) {
    if (request == nullptr || result == nullptr || errorText == nullptr) return RAID_GET_BAD_REQUEST;
    const uint32_t index = request->raid_obj_type;
    // Indexes without a query type, such as 0 and 7, are refused before the request is changed.
    if (index >= RAID_OBJ_COUNT || kQueryType[index] == 0) return RAID_GET_BAD_REQUEST;
    const Query q{request, result, errorText, index, kQueryType[index]};
    // The request is changed here: a caller that reuses it must set the object index again,
    // because the next call would read the data-manager type as an index.
    request->raid_obj_type = q.type;
    // Lives until the return, so the controller names found while filling the items are shared by
    // the whole query and dropped after it.
    const ControllerNameScope names;
    // The order sets the precedence when several selectors are filled in: a disk key wins over an
    // FQDD list, which wins over reference keys. With none of them, all objects of the type are
    // listed. The mode field is not consulted here.
    if (request->key != 0) return queryDiskKey(q);
    if (request->nofqdd != 0) return queryFqddList(q);
    if (request->noref != 0) return queryRefKeys(q);
    return queryAll(q);
}

} // extern "C"
