// The behaviour of the configuration groups. The group rows (velmarConfigGroupTable) keep their C layout;
// what a group does beyond its row is its entry in the behaviour table beside them (kGroupBehaviour in
// cfgtables.cpp, one entry per row, checked at compile time): its reader, its writer, the value rule of its
// check-only runs, its display and listing hooks and the rules that getconfig and config apply to it. The write
// path, the value reader, the group display, getconfig and config look a group's entry up once and call its
// hooks; every special case of a group lives in the file of its family (src/config/groups/<family>.cpp). An
// empty hook gives the common behaviour.
#ifndef VELMAR_SRC_CONFIG_GROUPS_GROUPS_H
#define VELMAR_SRC_CONFIG_GROUPS_GROUPS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "blade_loc.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_output.h"
#include "velmar_status.h"

namespace velmar::cfggroup {

using cfgwrite::Request;

// One value read as the reader's entry points receive it.
struct ReadArgs {
    const ConfigGroupEntry *row; // the group's row of velmarConfigGroupTable (class and property set)
    const std::string &key;      // the configuration key, or the object name of a group read by object
    int32_t index;
    int32_t listing; // nonzero while the group display lists the group
    const BladeLoc *loc;
};

// Traits of a group.
enum Trait : uint32_t {
    kIndexIsSlot = 1u << 0,               // the index names a server slot (and sub-slot): -i, the reader's location,
                                          // the export's sections and the import's section index
    kServerRowsOnChassis = 1u << 1,       // its rows of class SERVER are read on the chassis, not on a server
    kReadByObject = 1u << 2,              // the reader takes the object name instead of the configuration key
    kIndexWithoutKey = 1u << 3,           // the group display takes -i although the group is not indexed
    kUnsupportedIsInvalidGroup = 1u << 4, // a row not supported here ends the display as an invalid group
    kUnlistedOnBlade = 1u << 5,           // getconfig -h leaves it out on the blade enclosure
    kNeedsStorageModule = 1u << 6,        // written and shown with -m storage-<n> where storage sleds exist
    kSectionSlot = 1u << 7,               // an imported section's index is a location (without kIndexIsSlot its
                                          // writes carry index 0: the slot travels in the location)
    kDependencyRefusals = 1u << 8,        // a refused write may be a dependency refusal of its settings
};

// Objects hidden on some chassis: on the sled chassis (unless the power feature bit is set), off it, or off
// the blade enclosure.
enum class HiddenWhere { OnSled, OffSled, OffBlade };
struct HiddenObject {
    HiddenWhere where;
    const char *object;
    uint32_t unlessPowerFeature;
};

// Objects that getconfig and config refuse, whatever group names them: on the blade enclosure, or on every
// other family.
struct AnyGroupObject {
    const char *object;
    bool onBlade;
};

// The forms in which the group display shows a row.
enum class Form { WriteOnly, ReadOnly, Settable };

// The running result of a group display: the status of the last row and the first failure.
struct DisplayStatus {
    uint32_t status = 0;
    uint32_t failure = 0;
    void fail(uint32_t s) {
        status = s;
        if (failure == 0) failure = s;
    }
};

// Hooks of the group display (every hook is optional).
struct Display {
    // true: the row is left out in this form
    bool (*leftOut)(const ConfigObjectEntry &row, Form form, const BladeLoc &loc) = nullptr;
    // true: the row is left out before it is read
    bool (*skipUnread)(const ConfigObjectEntry &row) = nullptr;
    // the reader answered "not supported" (0x620c): true leaves the row out silently
    bool (*notHere)(const ConfigObjectEntry &row, const BladeLoc &loc) = nullptr;
    // after the read: true leaves the row out
    bool (*skipRead)(const ConfigObjectEntry &row, const char *value) = nullptr;
    // true: the reader has printed the row's lines itself
    bool (*printedByReader)(const ConfigObjectEntry &row) = nullptr;
    // a row about to be printed: false leaves it out; it may make the row read-only or settable, and a query
    // that fails is recorded in the status
    bool (*settle)(const ConfigObjectEntry &row, const char *value, const BladeLoc &loc, bool &readOnly,
                   DisplayStatus &st) = nullptr;
};

// One index of a group in the export (getconfig -f).
struct ExportStep {
    const ConfigGroupEntry *groups;
    const ConfigObjectEntry *objects;
    const char *group;
    uint32_t index;
};

// The getconfig rules of a group.
struct Getconfig {
    // -i: parses the index into the location; 0 or the refusal after its message
    VelmarStatus (*index)(const char *text, BladeLoc &loc) = nullptr;
    // -g alone, before the display; 0 or the status that ends the command
    VelmarStatus (*group)(const BladeLoc &loc) = nullptr;
    // -g with -o: refusals of the object on this chassis (each prints its message and sets the status)
    void (*object)(const char *object, const BladeLoc &loc, VelmarStatus &status) = nullptr;
    // -f: the sections of one index of the group; status is the export's running status
    void (*exportIndex)(const ExportStep &step, VelmarStatus &status) = nullptr;
};

// The config rules of a group.
struct Config {
    // -i: the index number and location; a refusal that ends the command, or one kept in pending
    VelmarStatus (*index)(const char *text, uint16_t &number, BladeLoc &loc, VelmarStatus &pending) = nullptr;
    // refusal of an object before a local write on a family other than the blade enclosure; 0 lets it through
    uint32_t (*refuseLocal)(const char *object) = nullptr;
};

// The behaviour of one group row.
struct GroupBehaviour {
    uint32_t traits = 0;
    // visibility on this chassis (withStorage adds the storage-sled test); none: always visible
    bool (*visible)(bool withStorage) = nullptr;
    // the object hiding of the lookups
    std::span<const HiddenObject> hidden{};
    // a mapping row that the write path's object lookup passes over on this family (the next row of the same
    // object stands for it)
    bool (*rowAbsent)(const ConfigObjectEntry &row) = nullptr;
    // the value of one key; none: the configuration key as the configuration manager holds it
    uint32_t (*read)(const ReadArgs &a, std::string &out) = nullptr;
    // the rules of a write; none: a plain key write (with an index: nothing)
    uint32_t (*write)(Request &r) = nullptr;
    // where the platform checks a value at the write: that check, for the check-only runs that write nothing
    uint32_t (*valueRule)(const Request &r) = nullptr;
    Display display{};
    Getconfig getconfig{};
    Config config{};
    // objects refused whatever group names them
    std::span<const AnyGroupObject> anyGroup{};
    // the index object of an imported section, where it is not the group row's
    const char *sectionIndexObject = nullptr;
    // an object written whatever its access (and imported although the mapping table does not hold it)
    const char *alwaysWritable = nullptr;
    // an object that an XML configuration file cannot set (its write asks what a file cannot answer): the XML
    // export leaves it out and the XML import refuses it
    const char *notFromXmlFile = nullptr;
    // whether the XML export carries an index of the group (none: an index whose key property is set, as the group
    // file carries it)
    bool (*inXmlExport)(uint32_t index) = nullptr;
};

// One entry of the behaviour table: the group row's name and its behaviour.
struct BehaviourRow {
    const char *group;
    const GroupBehaviour *behaviour;
};
extern const BehaviourRow kGroupBehaviour[];
extern const size_t kGroupBehaviourCount;

// A group without rules of its own.
extern const GroupBehaviour kPlainGroup;

// The behaviour of a group (name compared without regard to case); kPlainGroup for a name without a row.
const GroupBehaviour &behaviourOf(std::string_view group);
// The row of velmarConfigGroupTable of that name, or null.
const ConfigGroupEntry *mainRowOf(std::string_view group);

// An object refused by getconfig and config whatever group names it (on this family when onBlade matches).
bool refusedWhateverGroup(std::string_view object, bool blade);
// An object that some group writes whatever its access.
bool alwaysWritable(std::string_view object);

// "The object is refused" in the getconfig -o rules: the message, 0x6205, and the next rule still runs.
inline void refuse(VelmarStatus &status, const char *msg, bool viaPrint = false) {
    if (viaPrint) VelmarPrint("%s", msg);
    else VelmarError("%s", msg);
    status = VELMAR_ERR_INVALID_OBJECT;
}

// The network settings service's check of a setting written to its sets (the controller's network and tuning
// lists), the value rule of the groups written there.
uint32_t nicSettingRule(const Request &r);

// The entries of the families.
extern const GroupBehaviour kKyvraInfo, kRemoteHosts, kKvmInfo, kDvdInfo, kLcdInfo, kLocation, kThermal, kPcie;
extern const GroupBehaviour kLanNetworking, kIPv6LanNetworking, kCurrentLanNetworking, kCurrentIPv6LanNetworking,
    kNetTuning;
extern const GroupBehaviour kUserAdmin, kZulSecurity;
extern const GroupBehaviour kActiveDirectory, kStandardSchema, kLdap, kLdapRoleGroup;
extern const GroupBehaviour kAlerting, kTraps, kEmailAlert, kOobSnmp;
extern const GroupBehaviour kZulTuning, kSerial;
extern const GroupBehaviour kChassisPower;
extern const GroupBehaviour kServerInfo;
extern const GroupBehaviour kStorageModule;
extern const GroupBehaviour kQuickDeploy;

// The name of user slot n (1 to 16) as the reader gives it; the reader's status.
uint32_t userName(uint16_t n, std::string &name);
// The group-file section of one index of a group (getconfig -f): the header, the display and an empty line.
VelmarStatus exportSection(const ExportStep &step, uint16_t index, const BladeLoc &loc);

} // namespace velmar::cfggroup

#endif
