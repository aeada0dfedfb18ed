// Storage objects of the data-manager store: their records laid out from the "smilobj" facts (smil_objects.h).
#include "smil_objects.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "smil_storage.h"
#include "store.h"

namespace sim {

// Storage objects are found by their FQDD (and by their key). The index is on the columns alone: a partial index
// (one of the object kind's FQDDs only) would give every other query of the facts a plan that depends on the
// kind it is bound to, prepared again for each new kind.
extern const char kSmilSchema[];
// With field as the leading column, a query that names only the field can use this index too, as
// the reads in Graph::load and Graph::belowRoot do. IF NOT EXISTS lets the statement run again on
// a store that already has it.
const char kSmilSchema[] = "CREATE INDEX IF NOT EXISTS facts_field_value ON facts(field, value);";

} // namespace sim

namespace sim::smil {

namespace {

// recordOf strips this prefix by its length, written there as 2, so the two must change together.
constexpr std::string_view kPendingPrefix = "p.";

// ------------------------------------------------------------------------------------------ record layouts
enum class Width : uint8_t { U8, U16, U32, U64, S8, Text };

// Ties the name of a fact field to the bytes it fills in a record. The offset counts from the
// start of the record, header included, and put uses the size for texts only.
struct Field {
    const char *name;
    uint32_t offset;
    uint32_t size;
    Width width;
};

// The array test comes first, since a short char array could otherwise pass for a number of the
// same size. Any size other than 1, 2 or 4 falls through to U64, which writes eight bytes, so a
// listed member that is no array must have one of these four sizes.
template <typename M>
constexpr Width widthOf() {
    using T = std::remove_cvref_t<M>;
    if constexpr (std::is_array_v<T>) return Width::Text;
    else if constexpr (std::is_same_v<T, int8_t>) return Width::S8;
    else if constexpr (sizeof(T) == 1) return Width::U8;
    else if constexpr (sizeof(T) == 2) return Width::U16;
    else if constexpr (sizeof(T) == 4) return Width::U32;
    else return Width::U64;
}

// The name is given apart from the member because the member may be a path such as head.name.
// Offset, size and width all come from the struct itself, so a changed member type carries over to
// the table without an edit here.
#define SMIL_FIELD(T, member, name)                                                                                    \
    Field {                                                                                                            \
        name, static_cast<uint32_t>(offsetof(T, member)), static_cast<uint32_t>(sizeof(std::declval<T &>().member)),   \
            widthOf<decltype(std::declval<T &>().member)>()                                                            \
    }
// The member's own spelling becomes the field name, so renaming a member in the struct also
// changes which fact fills it.
#define SMIL_OWN(T, member) SMIL_FIELD(T, member, #member)
#define SMIL_HEAD(T)                                                                                                   \
    SMIL_FIELD(T, head.name, "name"), SMIL_FIELD(T, head.managed, "managed"), SMIL_FIELD(T, head.hidden, "hidden")

using C = SmilControllerObj;
// The order of the entries is free, because fieldsByName sorts them by name. A member left out
// stays zero unless recordOf fills it by itself, and the default of 1 for "managed" reaches only
// tables that list it.
constexpr Field kControllerFields[] = {
    SMIL_OWN(C, pciVendorId),
    SMIL_OWN(C, pciSubvendorId),
    SMIL_OWN(C, pciDeviceId),
    SMIL_OWN(C, pciSubdeviceId),
    SMIL_OWN(C, pciBus),
    SMIL_OWN(C, pciDevice),
    SMIL_OWN(C, pciFunction),
    SMIL_OWN(C, name),
    SMIL_OWN(C, managed),
    SMIL_OWN(C, status),
    SMIL_OWN(C, hidden),
    SMIL_OWN(C, sasAddress),
    SMIL_OWN(C, slot),
    SMIL_OWN(C, flags),
    SMIL_OWN(C, firmwareVersion),
    SMIL_OWN(C, cacheMemory),
    SMIL_OWN(C, spindownInterval),
    SMIL_OWN(C, persistentHotspare),
    SMIL_OWN(C, spindownFlags),
    SMIL_OWN(C, encryptionMode),
    SMIL_OWN(C, loadBalance),
    SMIL_OWN(C, learnMode),
    SMIL_OWN(C, ccMode),
    SMIL_OWN(C, patrolRead),
    SMIL_OWN(C, copybackMode),
    SMIL_OWN(C, rebuildRate),
    SMIL_OWN(C, ccRate),
    SMIL_OWN(C, reconstructRate),
    SMIL_OWN(C, bgiRate),
    SMIL_OWN(C, patrolReadRate),
    SMIL_OWN(C, capableSpeeds),
    SMIL_OWN(C, busWidth),
    SMIL_OWN(C, slotType),
    SMIL_OWN(C, encryptionKeyId),
    SMIL_OWN(C, haMode),
    SMIL_OWN(C, peerController),
};
// primaryStatus is not listed: recordOf copies it from the health in the header.
constexpr Field kRootFields[] = {SMIL_OWN(StorageRootObj, storageStatus)};
constexpr Field kBatteryFields[] = {SMIL_HEAD(SmilBatteryObj), SMIL_OWN(SmilBatteryObj, state),
                                    SMIL_OWN(SmilBatteryObj, predictedCapacity)};
constexpr Field kFanFields[] = {SMIL_HEAD(SmilFanObj), SMIL_OWN(SmilFanObj, speed), SMIL_OWN(SmilFanObj, state)};
constexpr Field kProbeFields[] = {SMIL_HEAD(SmilProbeObj),
                                  SMIL_OWN(SmilProbeObj, reading),
                                  SMIL_OWN(SmilProbeObj, minWarning),
                                  SMIL_OWN(SmilProbeObj, maxWarning),
                                  SMIL_OWN(SmilProbeObj, minFailure),
                                  SMIL_OWN(SmilProbeObj, maxFailure),
                                  SMIL_OWN(SmilProbeObj, state)};
constexpr Field kPsuFields[] = {SMIL_HEAD(SmilPsuObj), SMIL_OWN(SmilPsuObj, partNumber), SMIL_OWN(SmilPsuObj, state)};
constexpr Field kEmmFields[] = {SMIL_HEAD(SmilEmmObj), SMIL_OWN(SmilEmmObj, partNumber),
                                SMIL_OWN(SmilEmmObj, firmwareVersion), SMIL_OWN(SmilEmmObj, state)};
constexpr Field kDriverFields[] = {SMIL_HEAD(SmilDriverObj), SMIL_OWN(SmilDriverObj, driverVersion)};
// Only the common head comes from plain fields. The entry count and the entries are made in
// recordOf from the "access" field.
constexpr Field kAdapterFields[] = {SMIL_HEAD(SmilVirtualAdapterObj)};
using V = SmilVdiskObj;
// The record's own copy of the FQDD is not listed here. Its place stands in kLayouts, and recordOf
// writes it together with the copy at the end of the record.
constexpr Field kVdiskFields[] = {
    SMIL_HEAD(V),
    SMIL_OWN(V, state),
    SMIL_OWN(V, layout),
    SMIL_OWN(V, size),
    SMIL_OWN(V, stripeSize),
    SMIL_OWN(V, cachePolicy),
    SMIL_OWN(V, diskCachePolicy),
    SMIL_OWN(V, spanDepth),
    SMIL_OWN(V, protocol),
    SMIL_OWN(V, attributes),
    SMIL_OWN(V, remainingRedundancy),
    SMIL_OWN(V, vdState),
    SMIL_OWN(V, operation),
    SMIL_OWN(V, progress),
    SMIL_OWN(V, operationActive),
    SMIL_OWN(V, activeController),
    SMIL_OWN(V, failoverController),
};
using P = SmilPdiskObj;
constexpr Field kPdiskFields[] = {
    SMIL_OWN(P, name),
    SMIL_OWN(P, managed),
    SMIL_OWN(P, hidden),
    SMIL_OWN(P, state),
    SMIL_OWN(P, size),
    SMIL_OWN(P, raidAvailable),
    SMIL_OWN(P, raidUsed),
    SMIL_OWN(P, sasAddress),
    SMIL_OWN(P, busProtocol),
    SMIL_OWN(P, hotspare),
    SMIL_OWN(P, attributes),
    SMIL_OWN(P, capableSpeed),
    SMIL_OWN(P, securityState),
    SMIL_OWN(P, manufacturer),
    SMIL_OWN(P, productId),
    SMIL_OWN(P, revision),
    SMIL_OWN(P, serialNumber),
    SMIL_OWN(P, mfgYear),
    SMIL_OWN(P, mfgWeek),
    SMIL_OWN(P, mfgDay),
    SMIL_OWN(P, formFactor),
    SMIL_OWN(P, powerStatus),
    SMIL_OWN(P, partNumber),
    SMIL_OWN(P, writeEndurance),
    SMIL_OWN(P, negotiatedSpeed),
    SMIL_OWN(P, operation),
    SMIL_OWN(P, progress),
    SMIL_OWN(P, operationActive),
    SMIL_OWN(P, activeController),
    SMIL_OWN(P, failoverController),
    SMIL_OWN(P, foreignKeyId),
};
using E = SmilEnclosureObj;
constexpr Field kEnclosureFields[] = {
    SMIL_OWN(E, name),          SMIL_OWN(E, managed),       SMIL_OWN(E, status),
    SMIL_OWN(E, hidden),        SMIL_OWN(E, slotCount),     SMIL_OWN(E, position),
    SMIL_OWN(E, redundantPath), SMIL_OWN(E, connectedPort), SMIL_OWN(E, firmwareVersion),
    SMIL_OWN(E, serviceTag),    SMIL_OWN(E, assetTag),      SMIL_OWN(E, sasAddress),
    SMIL_OWN(E, assetName),
};

#undef SMIL_HEAD
#undef SMIL_OWN
#undef SMIL_FIELD

// The record of a type: its size, its fields, where its own copy of the FQDD stands (0: none) and whether it
// has a managed word.
struct Layout {
    uint16_t type;
    // The fixed part only: recordOf appends adapter entries and the FQDD text behind it.
    uint32_t size;
    std::span<const Field> fields;
    // Zero can mean "none" because each record starts with its DataObjHeader, so no FQDD member
    // can stand at offset 0.
    uint32_t fqddField;
    uint32_t fqddSize;
};

// fieldsByName finds its sorted list by the position of an entry in this array, so layouts must be
// passed on as references to these entries. Both controller types share one record and one field
// table.
constexpr Layout kLayouts[] = {
    {SMIL_TYPE_STORAGE_ROOT, sizeof(StorageRootObj), kRootFields, 0, 0},
    {SMIL_TYPE_CONTROLLER, sizeof(SmilControllerObj), kControllerFields, 0, 0},
    {SMIL_TYPE_DISABLED_CONTROLLER, sizeof(SmilControllerObj), kControllerFields, 0, 0},
    {SMIL_TYPE_BATTERY, sizeof(SmilBatteryObj), kBatteryFields, 0, 0},
    {SMIL_TYPE_PDISK, sizeof(SmilPdiskObj), kPdiskFields, 0, 0},
    {SMIL_TYPE_VDISK, sizeof(SmilVdiskObj), kVdiskFields, offsetof(SmilVdiskObj, fqdd), sizeof(SmilVdiskObj::fqdd)},
    {SMIL_TYPE_ENCLOSURE, sizeof(SmilEnclosureObj), kEnclosureFields, offsetof(SmilEnclosureObj, fqdd),
     sizeof(SmilEnclosureObj::fqdd)},
    {SMIL_TYPE_FAN, sizeof(SmilFanObj), kFanFields, 0, 0},
    {SMIL_TYPE_TEMPPROBE, sizeof(SmilProbeObj), kProbeFields, 0, 0},
    {SMIL_TYPE_PSU, sizeof(SmilPsuObj), kPsuFields, 0, 0},
    {SMIL_TYPE_EMM, sizeof(SmilEmmObj), kEmmFields, 0, 0},
    {SMIL_TYPE_DRIVER, sizeof(SmilDriverObj), kDriverFields, offsetof(SmilDriverObj, fqdd),
     sizeof(SmilDriverObj::fqdd)},
    {SMIL_TYPE_VIRTUAL_ADAPTER, SMIL_VA_ENTRIES_OFFSET, kAdapterFields, 0, 0},
};

// Null is a normal answer: recordOf then builds a bare header, followed by the FQDD if there is
// one.
const Layout *layoutOf(uint16_t type) {
    for (const Layout &l : kLayouts)
        if (l.type == type) return &l;
    return nullptr;
}

// The fields of a layout in name order, for a walk beside an object's values in name order.
const std::vector<const Field *> &fieldsByName(const Layout &layout) {
    // Sorted once, on the first call, and shared from then on. strcmp orders by byte value just as
    // string_view does, and the side-by-side walk in recordOf needs both sides in the same order.
    static const auto sorted = [] {
        std::array<std::vector<const Field *>, std::size(kLayouts)> out;
        for (size_t i = 0; i < std::size(kLayouts); ++i) {
            for (const Field &f : kLayouts[i].fields) out[i].push_back(&f);
            std::sort(out[i].begin(), out[i].end(),
                      [](const Field *a, const Field *b) { return std::strcmp(a->name, b->name) < 0; });
        }
        return out;
    }();
    // The subtraction is valid only for an element of kLayouts itself; a copy of a Layout would
    // give a meaningless index.
    return sorted[static_cast<size_t>(&layout - kLayouts)];
}

uint64_t number(const std::string &text) {
    // A negative text becomes its two's complement in 64 bits, so cutting it down keeps the right
    // low bytes: "-1" put into an S8 field gives 0xFF, which reads back as -1.
    if (!text.empty() && text[0] == '-') return static_cast<uint64_t>(std::strtoll(text.c_str(), nullptr, 0));
    // Base 0 takes the base from the text: "0x1F" is 31, "31" is 31, but "010" is octal and gives
    // 8. A text that starts with no number gives 0.
    return std::strtoull(text.c_str(), nullptr, 0);
}

// The body must already reach to the end of the field; nothing is grown here. Numbers too large
// for the field lose their high bits, so 300 in a U8 field becomes 44.
void put(std::vector<uint8_t> &body, const Field &f, const std::string &value) {
    uint8_t *at = body.data() + f.offset;
    const uint64_t n = f.width == Width::Text ? 0 : number(value);
    switch (f.width) {
    case Width::U8:
    case Width::S8: *at = static_cast<uint8_t>(n); break;
    case Width::U16: {
        const auto v = static_cast<uint16_t>(n);
        // Copied bytewise because the body is a plain byte buffer, which is not to be accessed as
        // an integer through a cast pointer.
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case Width::U32: {
        const auto v = static_cast<uint32_t>(n);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case Width::U64: std::memcpy(at, &n, sizeof n); break;
    case Width::Text: {
        // One byte is kept for the closing null character: a 20-character value in a 16-byte field
        // keeps its first 15 characters. The field size must be at least 1, or the subtraction
        // would wrap.
        const size_t len = std::min<size_t>(value.size(), f.size - 1);
        std::memset(at, 0, f.size);
        std::memcpy(at, value.data(), len);
        break;
    }
    }
}

// The non-empty pieces of a comma-separated text.
std::vector<std::string> pieces(std::string_view text) {
    // Spaces are kept, and empty pieces vanish: "a,,b" gives "a" and "b", and an empty text gives
    // an empty list.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The object ids of a comma-separated list, read in place (no copy of the pieces).
std::vector<uint32_t> oidList(std::string_view text) {
    std::vector<uint32_t> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        // number reads up to a null character, so it gets the piece as a string of its own. Order
        // and duplicates are kept: "0x10,,5" gives 16 and 5.
        if (end > at) out.push_back(static_cast<uint32_t>(number(std::string(text.substr(at, end - at)))));
        at = end + 1;
    }
    return out;
}

// The worst health of the storage objects: failed or critical above warning above ok.
uint8_t worstHealth() {
    // Only the current values count: a pending one is stored under "p.health" and does not match.
    Stmt s("SELECT value FROM facts WHERE kind='smilobj' AND field='health'");
    int worst = 0;
    // Health codes are not in order of severity, so they are compared by rank: 2 is lowest, then
    // 3, then 4 and 5 together. Other codes rank 0 and are never returned in place of the initial
    // 0.
    auto rank = [](int h) { return h == 2 ? 1 : h == 3 ? 2 : (h == 4 || h == 5) ? 3 : 0; };
    while (s.step()) {
        const int h = static_cast<int>(std::strtol(s.text(0).c_str(), nullptr, 0));
        // The strict comparison keeps the first code met within a rank. Rows of 2, 4 and 3 give 4;
        // no rows give 0.
        if (rank(h) > rank(worst)) worst = h;
    }
    return static_cast<uint8_t>(worst);
}

} // namespace

std::string keyOf(uint16_t type, std::string_view fqdd, char view) {
    if (fqdd.empty()) return {};
    // A 16-bit type has at most four hex digits, so the buffer has room to spare. Type 0x301 in
    // the current view gives "301|C|" followed by the FQDD.
    char code[8];
    std::snprintf(code, sizeof code, "%03X", static_cast<unsigned>(type));
    std::string key = code;
    key += '|';
    key += view;
    key += '|';
    key += fqdd;
    return key;
}

std::optional<KeyRef> resolveKey(std::string_view key) {
    const size_t first = key.find('|');
    // The size test must come before key[first + 2] is read. In "301|C|X" the first bar is at 3,
    // the view at 4, the second bar at 5, and the FQDD starts at 6.
    if (first == std::string_view::npos || first + 2 >= key.size() || key[first + 2] != '|') return std::nullopt;
    const char view = key[first + 1];
    if (view != kCurrent && view != kPending) return std::nullopt;
    // Holding the pointer keeps the node alive during the lookup. KeyRef takes copies of its
    // values, so the result does not depend on the graph afterwards.
    const std::shared_ptr<const Graph> g = Graph::load();
    if (const Graph::Node *n = g->addressed(key.substr(first + 3), key.substr(0, first), view))
        return KeyRef{n->oid, n->type, view};
    return std::nullopt;
}

std::shared_ptr<const Graph> Graph::load() {
    return derived<Graph>("smil.graph", [] {
        auto g = std::make_shared<Graph>();
        // Maps the id text to an index, not to a pointer, because nodes_ may move when it grows
        // past the reserved 64.
        std::unordered_map<std::string, size_t> at;
        // Read through the index by field (the "+" keeps the key's kind from choosing the plan): a few rows of each
        // object instead of all of them. What is built does not depend on the order of the rows.
        Stmt s("SELECT id, field, value FROM facts WHERE +kind='smilobj' AND field IN ('type', 'parent', "
               "'p.parent', 'fqdd', 'views')");
        // Runs parallel to nodes_. Pending parents wait here until the reading is over, since
        // "p.parent" may arrive before or after "parent".
        std::vector<std::string> pendingParents;
        g->nodes_.reserve(64);
        pendingParents.reserve(64);
        while (s.step()) {
            // The size before the insertion is the index that the new node will get, so the node
            // must be appended at once when the id is new.
            auto [it, added] = at.try_emplace(s.text(0), g->nodes_.size());
            if (added) {
                g->nodes_.emplace_back();
                g->nodes_.back().oid = static_cast<uint32_t>(std::strtoul(it->first.c_str(), nullptr, 0));
                pendingParents.emplace_back();
            }
            Node &n = g->nodes_[it->second];
            const std::string_view field = s.view(1), value = s.view(2);
            // Each row fills one member, and fields without a row keep their defaults. An object
            // without "views" thus exists in both views, and one without "type" stays in the graph
            // with type 0.
            if (field == "type") n.type = static_cast<uint16_t>(std::strtoul(std::string(value).c_str(), nullptr, 0));
            else if (field == "parent") n.parents[0] = oidList(value);
            else if (field == "p.parent") pendingParents[it->second] = value;
            else if (field == "fqdd") n.fqdd = value;
            else if (field == "views") n.views = value;
        }
        // An object without pending parents keeps its current ones in the pending view. An empty
        // "p.parent" counts as having none pending.
        for (size_t i = 0; i < g->nodes_.size(); ++i)
            g->nodes_[i].parents[1] = pendingParents[i].empty() ? g->nodes_[i].parents[0] : oidList(pendingParents[i]);
        // find searches by halving and needs this order. The sort has to come last, because the
        // map and pendingParents refer to the positions before it.
        std::sort(g->nodes_.begin(), g->nodes_.end(), [](const Node &a, const Node &b) { return a.oid < b.oid; });
        return g;
    });
}

const Graph::Node *Graph::addressed(std::string_view fqdd, std::string_view typeCode, char view) const {
    const Node *found = nullptr;
    for (const Node &n : nodes_) {
        // The "x" merely stands in for an FQDD, since keyOf returns nothing for an empty one.
        // Going through keyOf keeps the type code spelled as in the keys handed out, with
        // upper-case hex digits.
        if (n.fqdd != fqdd || !n.in(view) || keyOf(n.type, "x", view).substr(0, typeCode.size()) != typeCode) continue;
        // Text order differs from number order: between ids 9 and 10, the object 10 wins, because
        // "10" sorts before "9".
        if (found == nullptr || std::to_string(n.oid) < std::to_string(found->oid)) found = &n;
    }
    return found;
}

const Graph::Node *Graph::find(uint32_t oid) const {
    // Relies on nodes_ being sorted by id. The pointer returned points into nodes_ and lives only
    // as long as the graph.
    auto it = std::lower_bound(nodes_.begin(), nodes_.end(), oid, [](const Node &n, uint32_t o) { return n.oid < o; });
    return it != nodes_.end() && it->oid == oid ? &*it : nullptr;
}

std::vector<const Graph::Node *> Graph::above(const Node &node, char view) const {
    std::vector<const Node *> out;
    // A queue that grows while it is walked, which gives the nearest-first order: a disk in an
    // enclosure and a virtual disk, both under one controller, yields those two and then the
    // controller once. The loop goes by index because push_back may move the elements.
    std::vector<const Node *> todo{&node};
    // The view only selects which parent list is followed; the objects found are not tested for
    // being in that view.
    const int v = view == kPending ? 1 : 0;
    for (size_t i = 0; i < todo.size(); ++i) {
        for (uint32_t p : todo[i]->parents[v]) {
            const Node *n = find(p);
            // Parent ids without an object are skipped. Leaving out the node itself and those
            // already found also ends the walk when parents form a circle.
            if (n == nullptr || n == &node || std::find(out.begin(), out.end(), n) != out.end()) continue;
            out.push_back(n);
            todo.push_back(n);
        }
    }
    return out;
}

std::optional<std::vector<uint32_t>> Graph::belowRoot(uint16_t type) {
    std::vector<uint32_t> typed, ids;
    std::vector<std::string> found;
    {
        // Reads the type of all objects, not just those of the wanted type, because the checks
        // below need the full set of ids.
        Stmt s("SELECT id, value FROM facts WHERE +kind='smilobj' AND field='type'");
        while (s.step()) {
            const std::string id = s.text(0);
            typed.push_back(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0)));
            if (static_cast<uint16_t>(std::strtoul(s.text(1).c_str(), nullptr, 0)) == type) found.push_back(id);
        }
        // A read that did not end well gives nullopt, so that a partial list is not taken for the
        // whole one.
        if (!s.ok()) return std::nullopt;
    }
    // Sorting brings equal ids together for the adjacent test and allows the search for the root.
    // Ids are compared as numbers, so "16" and "0x10" count as the same object.
    std::sort(typed.begin(), typed.end());
    // Two objects of one id, or no root object: the graph tells.
    if (std::adjacent_find(typed.begin(), typed.end()) != typed.end() ||
        !std::binary_search(typed.begin(), typed.end(), SMIL_ROOT_OID))
        return std::nullopt;
    for (const std::string &id : found) {
        const uint32_t oid = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 0));
        const std::optional<std::string> parents = fact("smilobj", id, "parent");
        if (!parents) continue; // no parents: below nothing
        const std::vector<uint32_t> up = oidList(*parents);
        // One object that does not name the root directly is enough to give up on the whole list,
        // since it might still reach the root through another parent. Only the current "parent"
        // field is consulted, not the pending one.
        if (oid == SMIL_ROOT_OID || std::find(up.begin(), up.end(), SMIL_ROOT_OID) == up.end()) return std::nullopt;
        ids.push_back(oid);
    }
    // The rows come in no promised order, hence the sort. An empty list means that no object
    // qualifies, which is a valid answer and differs from nullopt.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool Graph::isBelow(const Node &node, uint32_t aboveOid, char view) const {
    // above leaves out the node it starts from, so an object is never below itself, even when
    // parents form a circle.
    for (const Node *n : above(node, view))
        if (n->oid == aboveOid) return true;
    return false;
}

namespace {

// The record of an object in a view (none when it has no type or is not in the view).
std::vector<uint8_t> recordOf(uint32_t oid, char view) {
    // An object has some tens of fields, read in name order (the order of the store's key).
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(48);
    Stmt read("SELECT field, value FROM facts WHERE kind='smilobj' AND id=?1 ORDER BY field");
    // The id is looked up as decimal text, the form in which object ids are stored.
    read.bind(1, std::to_string(oid));
    while (read.step()) fields.emplace_back(read.view(0), read.view(1));
    // The value of each field by name (a pending value in the pending view in place of the current one), for
    // lookups by halving.
    std::vector<std::pair<std::string_view, const std::string *>> value;
    value.reserve(fields.size() + 8);
    // value holds views and pointers into fields, so fields must not change from here on.
    for (const auto &[f, v] : fields) value.emplace_back(f, &v);
    auto byName = [](const auto &a, const auto &b) { return a.first < b.first; };
    // Gives the place where the name stands or would have to be inserted. This works only while
    // value is sorted by name, which ORDER BY provides at first.
    auto slot = [&](std::string_view f) {
        return std::lower_bound(value.begin(), value.end(),
                                std::pair<std::string_view, const std::string *>(f, nullptr), byName);
    };
    if (view == kPending)
        for (const auto &[f, v] : fields)
            if (std::string_view(f).starts_with(kPendingPrefix)) {
                const std::string_view name = std::string_view(f).substr(2);
                // With state 1 and p.state 2, the pending view reads 2 under "state" and the
                // current view still reads 1. A name with only a pending value is inserted at its
                // sorted place, so later lookups keep working.
                if (auto it = slot(name); it != value.end() && it->first == name) it->second = &v;
                else value.insert(it, {name, &v});
            }
    auto get = [&](std::string_view f) -> const std::string * {
        auto it = slot(f);
        return it == value.end() || it->first != f ? nullptr : it->second;
    };
    const std::string *typeText = get("type");
    if (typeText == nullptr) return {};
    const auto type = static_cast<uint16_t>(number(*typeText));
    const std::string *views = get("views");
    // Without a "views" field the object is in both views, matching the default in Graph::Node.
    if (views != nullptr && views->find(view) == std::string::npos) return {};
    const Layout *layout = layoutOf(type);

    // The zero fill is what gives absent fields their value of 0 or an empty text.
    std::vector<uint8_t> body(layout ? layout->size : sizeof(DataObjHeader), 0);
    DataObjHeader head{};
    head.oid.id = oid;
    head.objType = type;
    // A stored health wins even for the storage root; worstHealth only steps in when the root has
    // none. Other objects without one report 0.
    if (const std::string *h = get("health")) head.objStatus.health = static_cast<uint8_t>(number(*h));
    else if (type == SMIL_TYPE_STORAGE_ROOT) head.objStatus.health = worstHealth();
    if (layout != nullptr) {
        // The value of each field of the layout, found in one walk of both in name order.
        std::vector<const std::string *> found(layout->fields.size(), nullptr);
        auto v = value.begin();
        // Both sequences are sorted by name, so v only moves forward and names unknown to the
        // layout are passed over. Each match is stored at the field's position in the layout, not
        // at its position in name order.
        for (const Field *f : fieldsByName(*layout)) {
            const std::string_view name(f->name);
            while (v != value.end() && v->first < name) ++v;
            if (v != value.end() && v->first == name) found[static_cast<size_t>(f - layout->fields.data())] = v->second;
        }
        for (size_t i = 0; i < layout->fields.size(); ++i) {
            const Field &f = layout->fields[i];
            if (found[i] != nullptr) put(body, f, *found[i]);
            else if (std::string_view(f.name) == "managed") put(body, f, "1");
        }
    }
    if (type == SMIL_TYPE_STORAGE_ROOT) {
        // Widened to a 32-bit variable first, because the copy below must fill four bytes.
        const uint32_t primary = head.objStatus.health;
        std::memcpy(body.data() + offsetof(StorageRootObj, primaryStatus), &primary, sizeof primary);
    }
    if (type == SMIL_TYPE_VIRTUAL_ADAPTER) {
        std::vector<SmilVaEntry> entries;
        if (const std::string *a = get("access")) {
            for (const std::string &piece : pieces(*a)) {
                const size_t colon = piece.find(':');
                // Pieces without a colon are dropped: "12:0x1,7,13:2" gives the entries 12 with 1
                // and 13 with 2. The count is taken afterwards, so it covers only the entries
                // kept.
                if (colon != std::string::npos)
                    entries.push_back({static_cast<uint32_t>(number(piece.substr(0, colon))),
                                       static_cast<uint32_t>(number(piece.substr(colon + 1)))});
            }
        }
        const auto count = static_cast<uint32_t>(entries.size());
        std::memcpy(body.data() + offsetof(SmilVirtualAdapterObj, entryCount), &count, sizeof count);
        const auto *bytes = reinterpret_cast<const uint8_t *>(entries.data());
        // The entries must directly follow the fixed part, whose size in kLayouts is
        // SMIL_VA_ENTRIES_OFFSET, so they go in before the FQDD text.
        body.insert(body.end(), bytes, bytes + entries.size() * sizeof(SmilVaEntry));
    }
    if (const std::string *fqdd = get("fqdd"); fqdd != nullptr && !fqdd->empty()) {
        if (layout != nullptr && layout->fqddField != 0)
            put(body, Field{"fqdd", layout->fqddField, layout->fqddSize, Width::Text}, *fqdd);
        // Taken before the text is appended, so it is the offset of its first character. Without
        // an FQDD it stays 0. This copy is never shortened, unlike the one in the fixed field.
        head.fqddOffset = static_cast<uint32_t>(body.size());
        body.insert(body.end(), fqdd->begin(), fqdd->end());
        body.push_back('\0');
    }
    head.objSize = static_cast<uint32_t>(body.size());
    // The header is written last, because its size and FQDD offset are known only once everything
    // has been appended.
    std::memcpy(body.data(), &head, sizeof head);
    return body;
}

} // namespace

void *buildObject(uint32_t oid, char view) {
    // Built once per read snapshot: a listing asks for the same controllers and disks again.
    char name[48];
    // Object id and view are both part of the name, so the two views of one object are kept apart.
    // The longest name takes 25 bytes with its null character.
    std::snprintf(name, sizeof name, "smil.object %u %c", oid, view);
    const auto record = derived<std::vector<uint8_t>>(
        name, [&] { return std::make_shared<std::vector<uint8_t>>(recordOf(oid, view)); });
    // An empty record is how recordOf reports an object without a type or outside the view.
    if (record->empty()) return nullptr;
    // The caller gets a copy of its own, so changing or freeing it leaves the kept record
    // untouched. A failed allocation also returns null, which the caller cannot tell from a
    // missing object.
    void *out = std::malloc(record->size());
    if (out != nullptr) std::memcpy(out, record->data(), record->size());
    return out;
}

} // namespace sim::smil
