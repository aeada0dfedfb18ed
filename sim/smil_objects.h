// The storage objects of the simulated data-manager store, built from the "smilobj" facts.
//
// A storage object is one fact id (its object id, in decimal) with the fields:
//   type       data-manager type (0x300 storage root, 0x301 controller, ... smil_storage.h)
//   parent     the object ids it belongs to, comma-separated (a physical disk: its enclosure and the virtual disks
//              it serves); the objects below an object are those that reach it through parents
//   fqdd       its FQDD; the keys "<type code>|C|<FQDD>" and "<type code>|P|<FQDD>" address its two views
//   views      the views it exists in: "CP" (the default), "C" or "P"
//   health     its object status (controllers and enclosures: their rollup); the storage root without one
//              reports the worst health of the storage objects
//   managed    1 unless set to 0; hidden 0 unless set
//   <field>    every other field of its record, named as in smil_storage.h (numbers in decimal or 0x hex, texts)
//   access     virtual adapters: the "<virtual disk object id>:<policy word>" entries, comma-separated
//   p.<field>  the field's value in the pending view, where a change is pending
#ifndef SIM_SMIL_OBJECTS_H
#define SIM_SMIL_OBJECTS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::smil {

constexpr char kCurrent = 'C';
constexpr char kPending = 'P';

// The object of a storage key in its view.
struct KeyRef {
    uint32_t oid;
    uint16_t type;
    char view;
};
std::optional<KeyRef> resolveKey(std::string_view key);

// The key of an object in a view ("" for an object without FQDD).
std::string keyOf(uint16_t type, std::string_view fqdd, char view);

// The shape of the storage: every object's type, views, FQDD and parents, read at once (once per read snapshot:
// the graph is kept with the reads of the line).
class Graph {
public:
    struct Node {
        uint32_t oid = 0;
        uint16_t type = 0;
        std::string fqdd;
        std::string views = "CP";
        std::vector<uint32_t> parents[2]; // current, pending
        bool in(char view) const { return views.find(view) != std::string::npos; }
    };

    static std::shared_ptr<const Graph> load();
    // The objects of a type whose parents name the root object itself, in object id order, found without the
    // graph (the objects of the type, through the index by field, and their parents): what the graph would list
    // below the root. nullopt when an object of the type may hang lower, or the ids are not plain: the graph
    // answers then.
    static std::optional<std::vector<uint32_t>> belowRoot(uint16_t type);
    const Node *find(uint32_t oid) const;
    // The object that a key addresses: of that FQDD, type code and view (the lowest object id, in text order, when
    // there are several).
    const Node *addressed(std::string_view fqdd, std::string_view typeCode, char view) const;
    const std::vector<Node> &nodes() const { return nodes_; }
    // True when above is one of the objects above node in the view (at any level).
    bool isBelow(const Node &node, uint32_t above, char view) const;
    // The objects above node in the view, nearest first, each once.
    std::vector<const Node *> above(const Node &node, char view) const;

private:
    std::vector<Node> nodes_; // object id order
};

// A new object (malloc'ed, freed with SMILFreeGeneric) of an object id in a view, or null.
void *buildObject(uint32_t oid, char view);

} // namespace sim::smil

#endif
