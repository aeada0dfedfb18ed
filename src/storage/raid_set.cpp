// raid set: the configuration operations of the storage. The front end (raid.cpp) hands over the matched row
// of the operation table and the position of the operation word; this is the set form: the option rules of
// every operation, the gates that run before the storage engine is called, the choice of engine routine and
// the messages and statuses of the result.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "power_mgr.h"
#include "raid_set.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_prop.h"
#include "velmar_service.h"

using namespace velmar::storage;

extern "C" {
// These three are defined at the end of the file, outside the unnamed namespace, but the option
// readers below already call them, so they are declared here first.
VelmarStatus parseCommonOptions(int argc, char **argv, int position, RaidSetRequest *request, uint32_t op,
                                const RaidOperationRow *row);
VelmarStatus VelmarValidateVdkeyPdkeyOpt(const char *word, int kind, RaidSetRequest *request, uint32_t objectIndex);
VelmarStatus validateFactoryPassword(int position, int argc, char **argv, int *serviceFlag);
}

namespace {

constexpr uint32_t kSyslogChannel = 1, kSyslogFailure = 4;
constexpr const char *kInterfaceMessage = "The specified option is not supported with the interface being used. It "
                                          "is only supported on the %s interface(s).";
constexpr const char *kWrongCode = "The entered Password is wrong.";
constexpr const char *kPowerCycle = "Perform chassis powercycle using \"velmar chassisaction powercycle\" command.";
constexpr const char *kSlotWarningKey = "STORAGE_warn_on_ssarxe_slots";
// The longest text a field of RAID_TEXT_SIZE characters can hold once the closing zero has its
// place. The two limits for key identifiers and passphrases below are built the same way.
constexpr size_t kShareTextMax = RAID_TEXT_SIZE - 1;
constexpr size_t kVdNameMax = 16;
constexpr size_t kKeyIdMax = RAID_KEY_ID_SIZE - 1;
constexpr size_t kPassphraseMax = RAID_PASSPHRASE_SIZE - 1;
// Not a status: the word is no option of the rule group.
constexpr VelmarStatus kNotMine = 1;

// The option rules of the operations.
enum class Rules {
    // With this group readOptions returns before it looks at a single word, so nothing after the
    // operation word is examined.
    None,
    ViewOnly,
    PatrolRead,
    DiskLists,
    HotSpare,
    Init,
    VirtualAdapter,
    CreateVd,
    LogExport,
    ServiceCode,
    ResetFactory,
    VdPolicies,
    Rename,
    ControllerProperties,
    PropertiesOnly,
    SecurityKey,
    ModifyKey
};

// The answer selects both the option reader in takeWord and the required options in
// requiredMissing. An operation without a case of its own falls to ViewOnly, where
// parseCommonOptions still refuses -current and -pending if takesViewOptions does not list the
// operation.
Rules rulesOf(uint32_t op) {
    switch (op) {
    case RAID_OP_FAILOVER:
    case RAID_OP_REVERT_NON_FT:
    case RAID_OP_DISABLE_SARX:
    case RAID_OP_ENABLE_SARX:
    case RAID_OP_CRYPTO_ERASE: return Rules::None;
    case RAID_OP_PATROL_READ: return Rules::PatrolRead;
    case RAID_OP_BLINK:
    case RAID_OP_UNBLINK: return Rules::DiskLists;
    case RAID_OP_GLOBAL_HOTSPARE: return Rules::HotSpare;
    case RAID_OP_INIT: return Rules::Init;
    case RAID_OP_ASSIGN_VA: return Rules::VirtualAdapter;
    case RAID_OP_CREATE_VD: return Rules::CreateVd;
    case RAID_OP_EXPORT_LOG:
    case RAID_OP_EVENT_LOG: return Rules::LogExport;
    case RAID_OP_EVENT_CLEAR: return Rules::ServiceCode;
    case RAID_OP_RESET_FACTORY: return Rules::ResetFactory;
    case RAID_OP_CHANGE_POLICY: return Rules::VdPolicies;
    case RAID_OP_RENAME: return Rules::Rename;
    case RAID_OP_CTRL_PROPERTIES: return Rules::ControllerProperties;
    case RAID_OP_ENCLOSURE:
    case RAID_OP_TEMPPROBE: return Rules::PropertiesOnly;
    case RAID_OP_CREATE_KEY:
    case RAID_OP_UNLOCK: return Rules::SecurityKey;
    case RAID_OP_MODIFY_KEY: return Rules::ModifyKey;
    default: return Rules::ViewOnly;
    }
}

// The operations that read -current and -pending.
bool takesViewOptions(uint32_t op) {
    // The ranges are written as plain operation numbers, so they must be kept in step with the
    // RAID_OP_ constants. Numbers in the gaps are refused: 5, 6, 12 and 16, for example, fall
    // between two ranges and give false.
    return (op >= 1 && op <= 4) || (op >= 7 && op <= 11) || (op >= 13 && op <= 15) || (op >= 17 && op <= 23) ||
           op == 28 || op == 29 || (op >= 32 && op <= 36) || (op >= 40 && op <= 42);
}

// A substring test, not a comparison: "-PDKEY:a,b" contains "-pdkey:". Where several words are
// tried in turn, a short one that is part of a longer one has to be tried after it.
bool contains(std::string_view text, std::string_view word) {
    return textkit::toLower(text).find(textkit::toLower(word)) != std::string::npos;
}

// Returns VELMAR_ERR_STORAGE, the status that in this file means "the message is already printed".
// report and serviceFailure add no error text of their own for it.
VelmarStatus syntaxError() {
    VelmarError("%s", VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_STORAGE;
}

VelmarStatus zul917() {
    VelmarError("%s", velmar::kZul917Message);
    return VELMAR_ERR_STORAGE;
}

// The counted options of a command line, by name.
class Counts {
public:
    // The view is stored without copying the characters, so the name has to outlive the Counts
    // object. The callers pass string literals or words of argv, which both do.
    void add(std::string_view name) {
        for (Entry &e : entries_)
            if (e.name == name) {
                ++e.count;
                return;
            }
        // A new name beyond the table's end is dropped, and of() would then answer 0 for it.
        // createVd, the group with the most options, uses 13 different names, well below 24; a
        // larger group would need kMax raised.
        if (used_ < kMax) entries_[used_++] = {name, 1};
    }
    int of(std::string_view name) const {
        for (size_t i = 0; i < used_; ++i)
            if (entries_[i].name == name) return entries_[i].count;
        return 0;
    }
    bool anyRepeated() const {
        for (size_t i = 0; i < used_; ++i)
            if (entries_[i].count > 1) return true;
        return false;
    }

private:
    static constexpr size_t kMax = 24;
    struct Entry {
        std::string_view name;
        int count;
    };
    Entry entries_[kMax] = {};
    size_t used_ = 0;
};

// The state handed from reader to reader during one command. A reader leaves at on the last word
// it used, because the loop in readOptions steps on by one afterwards. The request and the row are
// held by reference and must live as long as this object.
struct SetParse {
    int argc;
    char **argv;
    int at; // the word being read
    RaidSetRequest &r;
    const RaidOperationRow &row;
    Counts counts;
    // Becomes 1 when the service access code has been accepted, either by validateFactoryPassword
    // or directly in controllerProperties. serviceStep refuses to go on while it is 0, and
    // controllerStep chooses its form by it.
    int serviceFlag = 0;
    // Set by controllerProperties for a -p of either kind. controllerStep needs it to tell an -ecc
    // with no -p at all, a syntax error, from one whose -p did not bring the right code.
    bool sawDashP = false;
    VelmarStatus deferred = VELMAR_OK; // a refusal printed, the command ends once every word is read

    std::string_view word() const { return argv[at]; }
    // An exact comparison with regard to case, unlike the view options and the disk lists, which
    // are matched in upper or lower case.
    bool is(const char *option) const { return word() == option; }

    // The value word of the option at the current word; none when it is the last word.
    const char *value() {
        // On the last word at stays where it is and the caller gets nullptr, which it must test
        // before use. Otherwise the next word is taken as the value whatever it looks like, even
        // if it begins with a dash.
        if (at + 1 >= argc) return nullptr;
        return argv[++at];
    }
};

// ------------------------------------------------------------------------------------------ values
// A text option into a field of at most max characters; longer texts are refused, never cut.
VelmarStatus takeText(SetParse &p, const char *option, char *field, size_t fieldSize, size_t max) {
    const char *v = p.value();
    // The null test has to come first, since strlen may not be given a null pointer. An empty text
    // passes and is stored; the options that must not be empty go through takeSecret instead.
    if (v == nullptr || std::strlen(v) > max) return syntaxError();
    textkit::copyBounded(field, fieldSize, v);
    p.counts.add(option);
    return VELMAR_OK;
}

// A name of a virtual disk (possibly quoted over several words): at most 16 characters, no control character.
VelmarStatus takeVdName(SetParse &p) {
    char name[RAID_TEXT_SIZE] = "";
    const int next = RaidCollectValue(p.argc, p.at + 1, p.argv, name);
    if (next < 0 || std::strlen(name) > kVdNameMax || textkit::hasControl(name)) return syntaxError();
    textkit::copyBounded(p.r.Name, sizeof p.r.Name, name);
    // next is taken as the position after the last word of the name, and the loop in readOptions
    // adds one again. For a name spread over words 5 and 6, next is 7, at becomes 6 and reading
    // goes on at 7.
    p.at = next - 1;
    p.counts.add("-name");
    return VELMAR_OK;
}

// The first of the texts that the value contains (without regard to case), with its code.
struct Choice {
    const char *text;
    uint32_t code;
};

// The table is searched from the front and the first match wins, so with exact false the order of
// the rows decides the result. On no match code is left as it was.
template <size_t N>
bool choose(std::string_view value, const Choice (&choices)[N], bool exact, uint32_t &code) {
    for (const Choice &c : choices) {
        if (exact ? textkit::equalNoCase(value, c.text) : contains(value, c.text)) {
            code = c.code;
            return true;
        }
    }
    return false;
}

// The field is written only after a match, so a refused value leaves the request unchanged. The
// code is cast to the type of the field without a range check; a new table row must therefore hold
// a code that fits the field it is used for.
template <size_t N, typename T>
VelmarStatus takeChoice(SetParse &p, const char *option, const Choice (&choices)[N], bool exact, T &field) {
    const char *v = p.value();
    uint32_t code = 0;
    if (v == nullptr || !choose(v, choices, exact, code)) return syntaxError();
    field = static_cast<T>(code);
    p.counts.add(option);
    return VELMAR_OK;
}

// Searched as substrings, so "fwb" has to stand before "wb", which it contains. The other way
// round the value "fwb" would match "wb" and store 2 instead of 4.
constexpr Choice kWritePolicies[] = {{"wt", 1}, {"fwb", 4}, {"wb", 2}};
// "ra" comes last because "nra" and "ara" both contain it; placed first it would catch all three
// values and store 0x20.
constexpr Choice kReadPolicies[] = {{"nra", 0x10}, {"ara", 0x40}, {"ra", 0x20}};
constexpr Choice kDiskCachePolicies[] = {{"enabled", 0x200}, {"disabled", 0x400}, {"default", 0x100}};
// The levels with two digits come before the shorter ones they contain. "r10" does not contain
// "r0", so it passes the first row and matches the second with 0x800; with "r1" ahead of it the
// result would be 0x4. The same holds for r50 and r5, and for r60 and r6.
constexpr Choice kRaidLevels[] = {{"r0", 0x2}, {"r10", 0x800}, {"r50", 0x2000}, {"r60", 0x4000},
                                  {"r1", 0x4}, {"r5", 0x40},   {"r6", 0x80}};
// This table needs the exact comparison that createVd asks for: as a substring "2k" is also found
// in "32k" and "512k", and "4k" in "64k". The codes double from row to row, one bit for each size,
// from 0x2 for 1k to 0x8000 for 16M.
constexpr Choice kStripeSizes[] = {{"1k", 0x2},   {"2k", 0x4},    {"4k", 0x8},     {"8k", 0x10},    {"16k", 0x20},
                                   {"32k", 0x40}, {"64k", 0x80},  {"128k", 0x100}, {"256k", 0x200}, {"512k", 0x400},
                                   {"1M", 0x800}, {"2M", 0x1000}, {"4M", 0x2000},  {"8M", 0x4000},  {"16M", 0x8000}};
constexpr Choice kPatrolModes[] = {{"auto", 4}, {"manual", 8}, {"disabled", 2}};
constexpr Choice kPatrolStates[] = {{"start", SMIL_PR_START}, {"stop", SMIL_PR_STOP}};
constexpr Choice kYesNo[] = {{"yes", 1}, {"no", 0}};
constexpr Choice kCcModes[] = {{"abortonerror", 0x82}, {"normal", 0x81}};
// Compared exactly, because "onwithsmart" contains "on" and a substring search would stop at the
// row before it and store 0x81 instead of 0x82.
constexpr Choice kCopybackModes[] = {{"off", 0x83}, {"on", 0x81}, {"onwithsmart", 0x82}};
constexpr Choice kLoadBalance[] = {{"auto", 0x81}, {"disabled", 0x82}};
constexpr Choice kUnconfigured[] = {{"yes", 0x44}, {"no", 0x42}};

// -size: an unsigned number in the C notations and a unit letter; a size that does not fit 64 bits is refused.
bool parseSize(const char *text, uint64_t &out) {
    // strtoull accepts a minus sign and returns the wrapped positive number, so a text that starts
    // with one is turned away before the conversion.
    if (text == nullptr || *text == '\0' || *text == '-') return false;
    char *end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would look like an overflow here.
    errno = 0;
    // Base 0 reads "0x10" as 16 and "010" as 8. In a hexadecimal number the letters b and e are
    // digits, not units: "0x1b" is 27 bytes.
    const unsigned long long n = std::strtoull(text, &end, 0);
    if (errno == ERANGE || end == text) return false;
    unsigned shift = 0;
    // The unit is the first character after the number, in lower case, and the characters behind
    // it are not looked at, so "10gb" reads the same as "10g". No unit means bytes.
    switch (*end) {
    case '\0':
    case 'b': shift = 0; break;
    case 'k': shift = 10; break;
    case 'm': shift = 20; break;
    case 'g': shift = 30; break;
    case 't': shift = 40; break;
    case 'p': shift = 50; break;
    case 'e': shift = 60; break;
    case 'z': shift = 70; break;
    case 'y': shift = 80; break;
    default: return false;
    }
    // Zero is answered before the range test, because zero of any unit is still zero: "0z" gives 0
    // although its shift of 70 would be refused below.
    if (n == 0) {
        out = 0;
        return true;
    }
    // The shift is tested first, since shifting a 64-bit value by 64 or more is undefined. For "e"
    // the limit is UINT64_MAX >> 60, which is 15: "15e" fits and "16e" is refused. With z and y
    // every number but zero is refused.
    if (shift >= 64 || n > (UINT64_MAX >> shift)) return false;
    out = static_cast<uint64_t>(n) << shift;
    return true;
}

// A whole word of a number in the C notations that fits 32 bits.
bool parseWholeU32(const char *text, uint32_t &out) {
    if (text == nullptr || *text == '\0' || *text == '-') return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 0);
    // No separate test for a missing number is needed: without digits end stays at the start of
    // the text, which is not empty, so *end is not zero. The test also refuses any trailing
    // character, and 4294967296 fails as the first number past 32 bits.
    if (errno == ERANGE || *end != '\0' || n > UINT32_MAX) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

// ------------------------------------------------------------------------------------------ view options
// -current and -pending; the refusal printed after a nonzero answer is the syntax or the ZUL917 message.
VelmarStatus takeView(SetParse &p, bool zul917Refusal, bool counted) {
    // kNotMine lets a rule group try the view options next to its own and pass the answer on;
    // readOptions turns it into the syntax message. Any other answer means the word was one of the
    // two and has been dealt with.
    if (!textkit::equalNoCase(p.word(), "-current") && !textkit::equalNoCase(p.word(), "-pending")) return kNotMine;
    if (parseCommonOptions(p.argc, p.argv, p.at, &p.r, p.r.raid_set_op, &p.row) != VELMAR_OK)
        return zul917Refusal ? zul917() : syntaxError();
    // Both options are counted under one name, so giving one of them twice, or both together, is a
    // repetition for readOptions. Groups that pass counted as false accept the same view option
    // again.
    if (counted) p.counts.add("view");
    return VELMAR_OK;
}

// A word holding "-pdkey:" (kind 1) or "-vdkey:" (kind 0), without regard to case.
VelmarStatus takeDiskList(SetParse &p, int kind) {
    if (VelmarValidateVdkeyPdkeyOpt(p.argv[p.at], kind, &p.r, p.row.objectIndex) != VELMAR_OK) return syntaxError();
    // The count is for words, not for disks: "-pdkey:a,b,c" counts once, while two -pdkey: words
    // count twice and are refused in readOptions. Several disks therefore belong in one list
    // separated by commas.
    p.counts.add(kind == 1 ? "-pdkey:" : "-vdkey:");
    return VELMAR_OK;
}

bool holds(const SetParse &p, const char *option) { return contains(p.word(), option); }

// -p and a property of the row's map.
VelmarStatus takeProperty(SetParse &p) {
    // at is moved from -p to the property and then passed by address, so the map reader can move
    // it on over the words it uses. Nothing is counted, which allows several -p properties in one
    // command.
    ++p.at;
    return processPropertiesMap(p.argc, &p.at, p.argv, &p.r, &p.row);
}

// -p and the service access code (eventlog, eventclear, resetfactory).
VelmarStatus takeServiceCode(SetParse &p) {
    // A refusal is kept in deferred and VELMAR_OK is returned, so the words after the code are
    // still read; a syntax error among them ends the command first with its own status. Otherwise
    // readOptions returns the deferred status and the engine is not reached.
    const VelmarStatus s = validateFactoryPassword(p.at + 1, p.argc, p.argv, &p.serviceFlag);
    // The code word is passed over even when it was refused, or the loop would read it as an
    // option. With -p as the last word there is nothing to pass over.
    if (p.at + 1 < p.argc) ++p.at;
    p.counts.add("-p");
    // validateFactoryPassword gives this status for a null argument without printing anything, so
    // the message is added here. Its other refusals have already printed theirs.
    if (s == VELMAR_ERR_FAILED) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        p.deferred = VELMAR_ERR_STORAGE;
    } else if (s != VELMAR_OK) {
        p.deferred = s;
    }
    return VELMAR_OK;
}

// ------------------------------------------------------------------------------------------ rule groups
VelmarStatus patrolRead(SetParse &p) {
    if (p.is("-mode")) return takeChoice(p, "-mode", kPatrolModes, true, p.r.PatrolReadMode);
    if (p.is("-state")) return takeChoice(p, "-state", kPatrolStates, true, p.r.PatrolReadState);
    return takeView(p, false, true);
}

VelmarStatus diskLists(SetParse &p) {
    if (holds(p, "-pdkey:")) return takeDiskList(p, 1);
    if (holds(p, "-vdkey:")) return takeDiskList(p, 0);
    return kNotMine;
}

VelmarStatus hotSpare(SetParse &p) {
    if (p.is("-assign")) return takeChoice(p, "-assign", kYesNo, false, p.r.hotSpareAssign);
    if (p.is("-type")) {
        constexpr Choice kTypes[] = {{"dhs", RAID_OP_DEDICATED_HOTSPARE}, {"ghs", RAID_OP_GLOBAL_HOTSPARE}};
        // This replaces the operation itself. The rule group was fixed before the loop in
        // readOptions, so the following words are still read as hot spare options, but a later
        // -current or -pending is checked against the new operation, and gates and dispatch see
        // the new one too.
        return takeChoice(p, "-type", kTypes, false, p.r.raid_set_op);
    }
    if (holds(p, "-vdkey:")) return takeDiskList(p, 0);
    return takeView(p, false, true);
}

VelmarStatus init(SetParse &p) {
    if (p.is("-speed")) {
        constexpr Choice kSpeeds[] = {{"fast", 0}, {"full", 1}};
        return takeChoice(p, "-speed", kSpeeds, false, p.r.initSpeed);
    }
    return takeView(p, false, true);
}

VelmarStatus virtualAdapter(SetParse &p) {
    if (p.is("-accesspolicy") || p.is("-ap")) {
        // The code 6 for "rw" is the value that gates looks for when it demands an -assignpolicy.
        // The short form -ap is counted as -accesspolicy, so giving both is refused as a
        // repetition.
        constexpr Choice kAccess[] = {{"na", 1}, {"rw", 6}};
        return takeChoice(p, "-accesspolicy", kAccess, false, p.r.accessPolicy);
    }
    if (p.is("-assignpolicy")) {
        constexpr Choice kAssign[] = {{"single", 0}, {"multiple", 1}};
        return takeChoice(p, "-assignpolicy", kAssign, false, p.r.assignPolicy);
    }
    if (const VelmarStatus s = takeView(p, false, true); s != kNotMine) return s;
    if (holds(p, "-vdkey:")) return takeDiskList(p, 0);
    return kNotMine;
}

VelmarStatus createVd(SetParse &p) {
    RaidSetRequest &r = p.r;
    if (p.is("-rl")) return takeChoice(p, "-rl", kRaidLevels, false, r.raidLevel);
    if (p.is("-wp")) return takeChoice(p, "-wp", kWritePolicies, false, r.WritePolicy);
    if (p.is("-rp")) return takeChoice(p, "-rp", kReadPolicies, false, r.ReadPolicy);
    if (p.is("-dcp")) return takeChoice(p, "-dcp", kDiskCachePolicies, false, r.DiskCachePolicy);
    if (p.is("-ss")) return takeChoice(p, "-ss", kStripeSizes, true, r.stripeSize);
    if (p.is("-name")) return takeVdName(p);
    if (p.is("-size")) {
        const char *v = p.value();
        if (v == nullptr) return syntaxError();
        p.counts.add("-size");
        // A size that cannot be read prints the syntax message at once but does not stop the loop;
        // the status waits in deferred until the remaining words have been read.
        if (!parseSize(v, r.size)) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            p.deferred = VELMAR_ERR_STORAGE;
        }
        return VELMAR_OK;
    }
    if (p.is("-cc")) {
        r.vdFlags |= SMIL_CREATE_VD_CACHECADE;
        p.counts.add("-cc");
        return VELMAR_OK;
    }
    if (p.is("-sc")) {
        const char *v = p.value();
        // A missing value needs no test of its own here, because parseWholeU32 answers false for a
        // null pointer.
        if (!parseWholeU32(v, r.spanCount)) return syntaxError();
        p.counts.add("-sc");
        return VELMAR_OK;
    }
    if (p.is("-vdinit") || p.is("-secure")) {
        const bool vdinit = p.is("-vdinit");
        const char *v = p.value();
        if (v == nullptr) return syntaxError();
        uint32_t yes = 0;
        if (!choose(v, kYesNo, true, yes)) {
            VelmarError("STOR042 : Unsupported Attribute Value.");
            return VELMAR_ERR_STORAGE;
        }
        // -vdinit stores 1 or 0, while -secure can only switch its bit on; "-secure no" leaves
        // vdFlags as it is.
        if (vdinit) r.initialise = yes;
        else if (yes) r.vdFlags |= SMIL_CREATE_VD_SECURE;
        p.counts.add(vdinit ? "-vdinit" : "-secure");
        return VELMAR_OK;
    }
    if (holds(p, "-pdkey:")) return takeDiskList(p, 1);
    return takeView(p, true, true);
}

VelmarStatus logExport(SetParse &p) {
    RaidSetRequest &r = p.r;
    // One reader serves two operations in which -p means different things. For the event log -p
    // brings the service access code and -g the share password; for the export -p is the share
    // password and -g is no option at all.
    const bool eventLog = r.raid_set_op == RAID_OP_EVENT_LOG;
    if (p.is("-f")) return takeText(p, "-f", r.fileName, sizeof r.fileName, kShareTextMax);
    if (p.is("-l")) return takeText(p, "-l", r.shareLocation, sizeof r.shareLocation, kShareTextMax);
    if (p.is("-u")) return takeText(p, "-u", r.shareUser, sizeof r.shareUser, kShareTextMax);
    if (p.is("-p")) {
        if (eventLog) return takeServiceCode(p);
        return takeText(p, "-p", r.sharePassword, sizeof r.sharePassword, kShareTextMax);
    }
    if (eventLog && p.is("-g")) return takeText(p, "-g", r.sharePassword, sizeof r.sharePassword, kShareTextMax);
    if (eventLog && p.is("-i")) {
        r.flags |= RAID_FLAG_EVENTLOG_I;
        p.counts.add("-i");
        return VELMAR_OK;
    }
    if (!eventLog && (p.is("-v") || p.is("-vv"))) {
        // The constant is added to what outputMode already holds, not stored over it. dispatch
        // compares the sum with the RAID_OUTPUT_ constants, so the starting value of the field
        // matters as well.
        r.outputMode = static_cast<uint8_t>(r.outputMode + (p.is("-vv") ? RAID_OUTPUT_DECODED : RAID_OUTPUT_SCREEN));
        p.counts.add(p.word());
        return VELMAR_OK;
    }
    return kNotMine;
}

VelmarStatus serviceCode(SetParse &p) { return p.is("-p") ? takeServiceCode(p) : kNotMine; }

VelmarStatus resetFactory(SetParse &p) {
    if (p.is("-d") || p.is("-n")) {
        // Both options are accepted here and set different bits. That exactly one of them was
        // given is checked later, in serviceStep, from the counts.
        p.r.flags |= p.is("-d") ? RAID_FLAG_RESET_DEFAULTS : RAID_FLAG_RESET_NVRAM;
        p.counts.add(p.word());
        return VELMAR_OK;
    }
    return serviceCode(p);
}

VelmarStatus vdPolicies(SetParse &p) {
    RaidSetRequest &r = p.r;
    if (p.is("-wp")) return takeChoice(p, "-wp", kWritePolicies, false, r.WritePolicy);
    if (p.is("-rp")) return takeChoice(p, "-rp", kReadPolicies, false, r.ReadPolicy);
    if (p.is("-dcp")) return takeChoice(p, "-dcp", kDiskCachePolicies, false, r.DiskCachePolicy);
    if (p.is("-p")) {
        // The controller takes a name of at most 16 characters (as -name of rename): a longer one is refused,
        // never cut.
        const VelmarStatus s = takeProperty(p);
        if (s == VELMAR_OK && std::strlen(r.Name) > kVdNameMax) return syntaxError();
        return s;
    }
    return takeView(p, false, true);
}

VelmarStatus rename(SetParse &p) {
    if (p.is("-name")) return takeVdName(p);
    return takeView(p, false, true);
}

// A controller rate option: checked against the controller map's row of its property, stored with bit 0x80.
VelmarStatus takeRate(SetParse &p, const char *option, const char *property, uint8_t &field) {
    const char *v = p.value();
    if (v == nullptr) return syntaxError();
    if (processPropertiesWrapper(property, v, &p.r, RaidControllerPropertyMap) == VELMAR_ERR_SYNTAX)
        return VELMAR_ERR_SYNTAX;
    // The bit shares the byte with the rate: 30 is 0x1E and becomes 0x9E with bit 0x80 set. A
    // percentage never reaches that bit, and a given rate of 0 can still be told from one that was
    // not given.
    field = static_cast<uint8_t>(field | SMIL_PROP_GIVEN);
    p.counts.add(option);
    return VELMAR_OK;
}

VelmarStatus controllerProperties(SetParse &p) {
    RaidSetRequest &r = p.r;
    if (p.is("-rebuild")) return takeRate(p, "-rebuild", "RebuildRate", r.RebuildRate);
    if (p.is("-bgi")) return takeRate(p, "-bgi", "BgiRate", r.BgiRate);
    if (p.is("-reconstruct")) return takeRate(p, "-reconstruct", "ReconstructRate", r.ReconstructRate);
    if (p.is("-checkconsistency"))
        return takeRate(p, "-checkconsistency", "CheckConsistencyRate", r.CheckConsistencyRate);
    // The patrol-read rate is a percentage like the others: range-checked the same way.
    if (p.is("-service_pr")) return takeRate(p, "-service_pr", "service_pr_rate", r.service_pr_rate);
    if (p.is("-ccmode")) return takeChoice(p, "-ccmode", kCcModes, true, r.CheckConsistencyMode);
    // Both spellings are counted as -cbmode, so a command that uses the two together is refused as
    // a repetition.
    if (p.is("-copybackmode") || p.is("-cbmode")) return takeChoice(p, "-cbmode", kCopybackModes, true, r.CopybackMode);
    if (p.is("-lb")) return takeChoice(p, "-lb", kLoadBalance, true, r.LoadBalanceSetting);
    if (p.is("-prunconfigured")) return takeChoice(p, "-prunconfigured", kUnconfigured, true, r.prUnconfigured);
    if (p.is("-ecc")) {
        const char *v = p.value();
        if (v == nullptr) return syntaxError();
        uint32_t ecc = 0;
        // Two tests in a row: isnumeric has to accept the word, then parseDecimal has to find it
        // between 0 and 255. With 255 the value is stored, with 256 the message with the range is
        // printed.
        if (isnumeric(v) != 1 || !textkit::parseDecimal<uint32_t>(v, 0, 255, ecc)) {
            VelmarError("Allowed values are between 0 to 255, including both.");
            return VELMAR_ERR_STORAGE;
        }
        r.eccValue = static_cast<uint16_t>(ecc);
        // The flag records that -ecc was given. The value alone could not tell, since 0 is
        // allowed.
        r.flags |= RAID_FLAG_ECC;
        p.counts.add("-ecc");
        return VELMAR_OK;
    }
    if (p.is("-p")) {
        p.sawDashP = true;
        // The service form: the rights are tested before the code, so that the code is never tried for a
        // session without them.
        if (p.at + 1 < p.argc && VelmarHasFullPrivilege() && VelmarIsServiceAccessCode(p.argv[p.at + 1])) {
            p.serviceFlag = 1;
            ++p.at;
            return VELMAR_OK;
        }
        // Reached when no word follows, when the session lacks the rights or when the word is not
        // the code. The word after -p is then read as a property of the controller map, and the
        // service flag stays 0.
        return takeProperty(p);
    }
    return takeView(p, false, true);
}

VelmarStatus propertiesOnly(SetParse &p) {
    if (p.is("-p")) return takeProperty(p);
    return takeView(p, false, false);
}

// -key and the passphrases: non-empty, at most their length, never shown again.
VelmarStatus takeSecret(SetParse &p, const char *option, char *field, size_t fieldSize, size_t max,
                        const char *tooLong) {
    const char *v = p.value();
    // A missing or empty value is a syntax error, while one that is too long gets the message of
    // its option. The length is tested before the copy, so a secret is stored whole or not at all.
    if (v == nullptr || *v == '\0') return syntaxError();
    if (std::strlen(v) > max) {
        VelmarError("%s", tooLong);
        return VELMAR_ERR_STORAGE;
    }
    textkit::copyBounded(field, fieldSize, v);
    p.counts.add(option);
    return VELMAR_OK;
}

constexpr const char *kBadKeyId = "STOR072 : Provided key identifier is not valid.";
constexpr const char *kBadPassphrase = "STOR019 : Provided passphrase is not valid.";

VelmarStatus securityKey(SetParse &p) {
    RaidSetRequest &r = p.r;
    if (p.is("-key")) return takeSecret(p, "-key", r.keyId, sizeof r.keyId, kKeyIdMax, kBadKeyId);
    if (p.is("-passwd"))
        return takeSecret(p, "-passwd", r.passphrase, sizeof r.passphrase, kPassphraseMax, kBadPassphrase);
    return takeView(p, true, false);
}

VelmarStatus modifyKey(SetParse &p) {
    RaidSetRequest &r = p.r;
    // The same option as in securityKey, but stored in modifyKeyId instead of keyId, so the two
    // operations fill different fields of the request.
    if (p.is("-key")) return takeSecret(p, "-key", r.modifyKeyId, sizeof r.modifyKeyId, kKeyIdMax, kBadKeyId);
    if (p.is("-oldpasswd"))
        return takeSecret(p, "-oldpasswd", r.oldPassphrase, sizeof r.oldPassphrase, kPassphraseMax, kBadPassphrase);
    if (p.is("-newpasswd"))
        return takeSecret(p, "-newpasswd", r.newPassphrase, sizeof r.newPassphrase, kPassphraseMax, kBadPassphrase);
    return takeView(p, true, false);
}

VelmarStatus takeWord(SetParse &p, Rules rules) {
    switch (rules) {
    case Rules::ViewOnly: return takeView(p, false, true);
    case Rules::PatrolRead: return patrolRead(p);
    case Rules::DiskLists: return diskLists(p);
    case Rules::HotSpare: return hotSpare(p);
    case Rules::Init: return init(p);
    case Rules::VirtualAdapter: return virtualAdapter(p);
    case Rules::CreateVd: return createVd(p);
    case Rules::LogExport: return logExport(p);
    case Rules::ServiceCode: return serviceCode(p);
    case Rules::ResetFactory: return resetFactory(p);
    case Rules::VdPolicies: return vdPolicies(p);
    case Rules::Rename: return rename(p);
    case Rules::ControllerProperties: return controllerProperties(p);
    case Rules::PropertiesOnly: return propertiesOnly(p);
    case Rules::SecurityKey: return securityKey(p);
    case Rules::ModifyKey: return modifyKey(p);
    case Rules::None: break;
    }
    return kNotMine;
}

// The options a rule group needs exactly once.
bool requiredMissing(const Counts &c, Rules rules) {
    // readOptions asks for repetitions first, so in practice a count other than 1 here means that
    // the option is missing. Groups without a case need no option at this point; some conditions
    // that depend on values follow in gates and serviceStep.
    switch (rules) {
    case Rules::CreateVd: return c.of("-pdkey:") != 1;
    case Rules::Rename: return c.of("-name") != 1;
    case Rules::SecurityKey: return c.of("-key") != 1 || c.of("-passwd") != 1;
    case Rules::ModifyKey: return c.of("-key") != 1 || c.of("-oldpasswd") != 1 || c.of("-newpasswd") != 1;
    default: return false;
    }
}

// Reads the words after the operation word; VELMAR_OK, or the status that ends the command (printed).
VelmarStatus readOptions(SetParse &p) {
    // Read once, before the loop. hotSpare may change raid_set_op while the words are read, and
    // the group must not change with it halfway through the command.
    const Rules rules = rulesOf(p.r.raid_set_op);
    if (rules == Rules::None) return VELMAR_OK;
    for (++p.at; p.at < p.argc; ++p.at) {
        // A null entry ends the list early, before word() would build a string view from it.
        if (p.argv[p.at] == nullptr) break;
        const VelmarStatus s = takeWord(p, rules);
        if (s == kNotMine) return syntaxError();
        if (s != VELMAR_OK) return s;
    }
    // Tested before the counts: the deferred refusal has already printed its message, and a ZUL917
    // message on top of it would report the same command twice.
    if (p.deferred != VELMAR_OK) return p.deferred;
    if (p.counts.anyRepeated() || requiredMissing(p.counts, rules)) return zul917();
    return VELMAR_OK;
}

// ------------------------------------------------------------------------------------------ results
VelmarStatus report(const RaidOperationRow &row, VelmarStatus status) {
    switch (status) {
    case VELMAR_OK: VelmarPrint("Raid set operation performed successfully"); return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError("%s", VELMAR_MSG_PRIVILEGE); return status;
    case VELMAR_ERR_SYNTAX: VelmarError("The specified value is invalid."); return status;
    // Nothing is printed for this status. Where this file returns it, the matching message has
    // been printed at that point.
    case VELMAR_ERR_STORAGE: return status;
    default:
        VelmarError("%s", VELMAR_MSG_FAILED);
        // Only statuses without a case of their own reach the system log; refusals for rights, bad
        // values and messages already printed do not.
        os_log(kSyslogChannel, kSyslogFailure, "velmar raid set %s failed, STATUS = 0x%X", row.name, status);
        return status;
    }
}

VelmarStatus interfaceRefusal(const char *where) {
    VelmarError(kInterfaceMessage, where);
    return VELMAR_ERR_STORAGE;
}

// A failed service step: reported as any engine failure, then "FAIL" (but after 0x6202).
VelmarStatus serviceFailure(const RaidOperationRow &row, VelmarStatus status) {
    // VELMAR_ERR_STORAGE would print nothing in report either, so the call is left out. The "FAIL"
    // line still follows it, while a syntax status ends without one.
    if (status != VELMAR_ERR_STORAGE) report(row, status);
    if (status != VELMAR_ERR_SYNTAX) VelmarPrint("FAIL");
    return status;
}

VelmarStatus serviceStep(const SetParse &p, uint32_t sid, uint32_t context) {
    RaidSetRequest &r = p.r;
    // The interface is tested before the code flag, so a remote call hears that the operation
    // belongs to the firmware interface whether or not it gave -p.
    if (context == VELMAR_IF_REMOTE) return interfaceRefusal("firmware");
    // A refused code has already ended the command through deferred in readOptions, so a flag of 0
    // here means that no -p was given at all.
    if (p.serviceFlag == 0) return syntaxError();
    VelmarStatus s = VELMAR_OK;
    switch (r.raid_set_op) {
    case RAID_OP_EVENT_CLEAR:
        if ((s = RaidSet(sid, &r)) != VELMAR_OK) return serviceFailure(p.row, s);
        VelmarPrint("Successfully cleared the events in the log.");
        VelmarPrint("PASS");
        return VELMAR_OK;
    case RAID_OP_RESET_FACTORY: {
        const bool defaults = (r.flags & RAID_FLAG_RESET_DEFAULTS) != 0;
        // The sum has to be 1: with neither option it is 0 and with both it is 2, and either case
        // is a syntax error. The test stands before RaidSet, so the controller is not touched by
        // an unclear request.
        if (p.counts.of("-d") + p.counts.of("-n") != 1) return syntaxError();
        if ((s = RaidSet(sid, &r)) != VELMAR_OK) return serviceFailure(p.row, s);
        if (defaults) {
            VelmarPrint("Controller will reset to defaults followed by reboot, please try after some time.");
        } else {
            VelmarPrint("Clearing NVRAM contents. Controller will go for reboot, Please try after some time.");
            VelmarPrint("%s", kPowerCycle);
        }
        VelmarPrint("PASS");
        return VELMAR_OK;
    }
    default: {
        // Repeated options were refused in readOptions, so these counts are 0 or 1 and serve as
        // yes or no.
        const int f = p.counts.of("-f"), u = p.counts.of("-u"), g = p.counts.of("-g"), l = p.counts.of("-l");
        // A share needs the file name and the location, and the user and password either both or
        // not at all. "-f x -l y" goes to the share, no option of the four goes to the screen, and
        // "-f x -l y -u z" without -g is a syntax error.
        const bool toShare = f && l && ((!u && !g) || (u && g));
        if (!f && !u && !g && !l) r.outputMode = RAID_OUTPUT_SCREEN;
        else if (toShare) r.outputMode = RAID_OUTPUT_SHARE;
        else return syntaxError();
        if ((s = RaidExportLog(sid, &r, context)) != VELMAR_OK) return serviceFailure(p.row, s);
        if (toShare) {
            VelmarPrint("%s", r.fqdd[0]);
            VelmarPrint("PASS");
            VelmarPrint("Successfully transferred event log to the provided Network share.");
        }
        return VELMAR_OK;
    }
    }
}

// Controller properties: the ECC bucket size is a service form of its own.
VelmarStatus controllerStep(const SetParse &p, uint32_t sid, uint32_t context) {
    RaidSetRequest &r = p.r;
    const bool ecc = (r.flags & RAID_FLAG_ECC) != 0;
    if (p.serviceFlag != 0) {
        if (context == VELMAR_IF_REMOTE) return interfaceRefusal("firmware");
        // The service code without -ecc asks for nothing that this form can do, so it ends here
        // and does not fall through to the ordinary properties.
        if (!ecc) {
            VelmarPrint("%s", VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_STORAGE;
        }
        if (const VelmarStatus s = RaidSet(sid, &r); s != VELMAR_OK) return serviceFailure(p.row, s);
        VelmarPrint("Set Bucket size to %d success", static_cast<int>(r.eccValue));
        VelmarPrint("%s", kPowerCycle);
        VelmarPrint("PASS");
        return VELMAR_OK;
    }
    // -ecc was given but no code was accepted. Without any -p the command is incomplete and gets
    // the syntax message; with one, the word after it was not taken as the code and the password
    // message follows. In neither case is RaidSet called.
    if (ecc) {
        if (context == VELMAR_IF_REMOTE) return interfaceRefusal("firmware");
        if (!p.sawDashP) return syntaxError();
        VelmarError("%s", kWrongCode);
        return VELMAR_ERR_STORAGE;
    }
    return report(p.row, RaidSet(sid, &r));
}

// The gates that run before the engine is called.
VelmarStatus gates(const RaidSetRequest &r) {
    // Assigning a dedicated hot spare needs at least one virtual disk, and noref counts the
    // entries that -vdkey: stored. With "-assign no" the list may be empty.
    if (r.raid_set_op == RAID_OP_DEDICATED_HOTSPARE && r.hotSpareAssign == 1 && r.noref == 0) {
        VelmarPrint("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    // 6 is the code of "rw" in virtualAdapter. An assignPolicy of -1 comes from neither "single"
    // (0) nor "multiple" (1), so it stands for an option that was not given.
    if (r.raid_set_op == RAID_OP_ASSIGN_VA && r.accessPolicy == 6 && r.assignPolicy == -1) {
        VelmarPrint("STOR037 : Missing required parameter %s.", "assignpolicy");
        return VELMAR_ERR_SYNTAX;
    }
    // One of the two thresholds is enough; the request is refused only if both still hold the mark
    // for not given.
    if (r.raid_set_op == RAID_OP_TEMPPROBE && r.MinimumWarningThreshold == RAID_THRESHOLD_NOT_GIVEN &&
        r.MaximumWarningThreshold == RAID_THRESHOLD_NOT_GIVEN) {
        VelmarPrint("Invalid syntax. The requested subcommand requires -p <property> to\nbe specified.");
        return VELMAR_ERR_SYNTAX;
    }
    // Comes after the tests of the request, so a wrong command is reported as such even while the
    // chassis is off. These refusals print their own message and RaidSetForm returns them
    // directly, without passing through report.
    if (IsChassisOn() == 0) {
        VelmarError("Unable to perform requested operation as the chassis is powered off.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    return VELMAR_OK;
}

VelmarStatus dispatch(const SetParse &p, uint32_t sid) {
    RaidSetRequest &r = p.r;
    const uint32_t context = VelmarGetOutputContext();
    switch (r.raid_set_op) {
    case RAID_OP_CREATE_VD: return report(p.row, RaidSetCreateVD(sid, &r));
    case RAID_OP_EXPORT_LOG:
        // Writing to a share from the firmware interface needs a location; without -l the command
        // is sent to the remote interface. The next test is the counterpart: decoded output is
        // refused for a remote call.
        if (context == VELMAR_IF_FIRMWARE && r.shareLocation[0] == '\0' && r.outputMode == RAID_OUTPUT_SHARE)
            return interfaceRefusal("remote");
        if (context == VELMAR_IF_REMOTE && r.outputMode == RAID_OUTPUT_DECODED) return interfaceRefusal("firmware");
        return report(p.row, RaidExportLog(sid, &r, context));
    case RAID_OP_FAILOVER:
        if (context == VELMAR_IF_REMOTE) return interfaceRefusal("firmware");
        return report(p.row, RaidCauseFailover(sid, &r));
    case RAID_OP_EVENT_LOG:
    case RAID_OP_EVENT_CLEAR:
    case RAID_OP_RESET_FACTORY: return serviceStep(p, sid, context);
    case RAID_OP_CTRL_PROPERTIES: return controllerStep(p, sid, context);
    default: return report(p.row, RaidSet(sid, &r));
    }
}

} // namespace

extern "C" {

VelmarStatus parseCommonOptions(int argc, char **argv, int position, RaidSetRequest *request, uint32_t op,
                                const RaidOperationRow *row) {
    if (argv == nullptr || request == nullptr || row == nullptr || position < 0 || position >= argc) {
        velmar::traceError("raid", __LINE__, "parseCommonOptions: missing argument\n");
        return VELMAR_ERR_FAILED;
    }
    const char *word = argv[position];
    const bool pending = textkit::equalNoCase(word, "-pending");
    if (!pending && !textkit::equalNoCase(word, "-current")) return VELMAR_ERR_FAILED;
    // Takes the operation as an argument and leaves the printing of the refusal to the caller,
    // which chooses between the syntax and the ZUL917 message.
    if (!takesViewOptions(op)) return VELMAR_ERR_FAILED;
    // Each option looks at the flag of the other, so the order of the two words does not matter.
    // takeView prints its own refusal after this message.
    if (pending ? request->currentFlag != 0 : request->pendingFlag != 0) {
        VelmarError("%s", "-pending and -current cannot be combined!!");
        return VELMAR_ERR_STORAGE;
    }
    // The flag takes the value of the row, not a plain 1. For a row whose pendingAllowed is 0 the
    // option is accepted but the flag stays 0.
    if (pending) request->pendingFlag = row->pendingAllowed;
    else request->currentFlag = 1;
    return VELMAR_OK;
}

VelmarStatus VelmarValidateVdkeyPdkeyOpt(const char *word, int kind, RaidSetRequest *request, uint32_t objectIndex) {
    if (word == nullptr || request == nullptr) return VELMAR_ERR_SYNTAX;
    // The lower-case copy serves only to find the option. The list is cut from the original word,
    // so the disk names keep their case; the position found in the copy is valid for the word as
    // long as both have the same length.
    const std::string lower = textkit::toLower(word);
    const std::string_view option = kind == 1 ? "-pdkey:" : "-vdkey:";
    const size_t at = lower.find(option);
    if (at == std::string::npos) return VELMAR_ERR_SYNTAX;
    const std::string_view list = std::string_view(word).substr(at + option.size());
    if (list.empty()) return VELMAR_ERR_SYNTAX;
    // Walks the list from comma to comma and leaves when no further comma is found. For "a,b" the
    // first round stores "a" and moves from to 2, the second finds no comma, stores "b" and ends.
    for (size_t from = 0;;) {
        const size_t comma = list.find(',', from);
        const std::string_view piece = list.substr(from, comma == std::string_view::npos ? list.npos : comma - from);
        // Skips an empty piece after the last comma, so "a,b," gives two entries like "a,b". An
        // empty piece in front of a comma still takes an entry.
        if (comma != std::string_view::npos || !piece.empty()) {
            // noref goes on counting over all list words of the command, so the limit holds for
            // their total and not for one list. The size test leaves room for the closing zero, so
            // a name is never cut to fit.
            if (request->noref >= RAID_LIST_MAX || piece.size() > RAID_FQDD_SIZE - 1) return VELMAR_ERR_SYNTAX;
            textkit::copyBounded(request->refKey[request->noref++], RAID_FQDD_SIZE, piece);
        }
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // The kind of list decides the object type only if the operation's row names none; a type
    // fixed by the row stays as it is.
    if (objectIndex == RAID_OBJ_NONE) request->raid_obj_type = kind == 1 ? RAID_OBJ_PDISKS : RAID_OBJ_VDISKS;
    return VELMAR_OK;
}

VelmarStatus validateFactoryPassword(int position, int argc, char **argv, int *serviceFlag) {
    if (argv == nullptr || serviceFlag == nullptr) return VELMAR_ERR_FAILED;
    if (position < 0 || position >= argc || argv[position] == nullptr) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_STORAGE;
    }
    // The rights first: the code is never compared for a session that does not hold every privilege.
    if (ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_ALL) != 0) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_STORAGE;
    }
    if (!VelmarIsServiceAccessCode(argv[position])) {
        VelmarError("%s", kWrongCode);
        return VELMAR_ERR_STORAGE;
    }
    *serviceFlag = 1;
    return VELMAR_OK;
}

VelmarStatus RaidSetForm(int argc, char **argv, const RaidOperationRow *row, int position) {
    // The order of the steps matters: rights first, then the request and its target, then the
    // options, the gates and the engine. A step that fails ends the command, so no engine routine
    // is called for a request that was not read completely.
    if (argv == nullptr || row == nullptr || position < 0 || position >= argc) return VELMAR_ERR_SYNTAX;
    const uint32_t sid = VelmarGetSidValue();
    // The answer of the query is itself the status returned to the caller; 0 means that the
    // session holds the right.
    if (const uint32_t priv = ssn_zhc_priv_query(sid, VELMAR_PRIV_CONFIG_ADMIN); priv != 0) {
        VelmarPrint("%s", VELMAR_MSG_PRIVILEGE);
        return priv;
    }
    // These two operations write a single configuration property, "1" or "0", so they need no
    // request. They return before options, gates and chassis power are looked at.
    if (row->op == RAID_OP_DISABLE_SLOT_WARNING || row->op == RAID_OP_ENABLE_SLOT_WARNING)
        return report(*row, SetCfgmgrProperty(kSlotWarningKey, row->op == RAID_OP_ENABLE_SLOT_WARNING ? "1" : "0"));

    // The pointer owns the request for the rest of the function, so the early returns below need
    // no release of their own. r and the parse state refer into it and must not be kept after the
    // return.
    SetRequestPtr request = newSetRequest();
    if (!request) {
        VelmarPrint("%s", VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    RaidSetRequest &r = *request;
    r.raid_obj_type = row->objectIndex;
    r.raid_set_op = row->op;

    const char *word = argv[position];
    const size_t nameLength = std::strlen(row->name);
    // The bare operation name is accepted only for a row without an object type. The other rows
    // need a target behind a colon, and the bare name is then refused as an invalid subcommand.
    if (textkit::equalNoCase(word, row->name)) {
        if (row->objectIndex != RAID_OBJ_NONE) {
            VelmarPrint("%s", VELMAR_MSG_INVALID_SUBCOMMAND);
            return VELMAR_ERR_SYNTAX;
        }
    } else {
        // Relies on the caller having matched the row by the start of the word, so that the word
        // is at least as long as the name. For a name of 8 letters, word[8] must be the colon and
        // the target begins at word[9].
        if (word[nameLength] != ':') {
            VelmarPrint("%s", VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        textkit::copyBounded(r.fqdd[0], RAID_FQDD_SIZE, word + nameLength + 1);
        r.nofqdd = 1;
    }

    // Starts on the operation word itself; readOptions steps forward before it reads, so the first
    // option is the word after it.
    SetParse p{argc, argv, position, r, *row};
    if (const VelmarStatus s = readOptions(p); s != VELMAR_OK) return s;
    if (const VelmarStatus s = gates(r); s != VELMAR_OK) return s;
    return dispatch(p, sid);
}

} // extern "C"
