// The configuration write path: the common checks of every object write, the lookup of the group's rules,
// the status messages, the session privilege test and the small validators the rules share.
#include "velmar_cfgwrite.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_modnames.h"
#include "chassis_svc.h"
#include "velmar_output.h"
#include "velmar_prop.h"
#include "text_kit.h"
#include "groups/groups.h"

using textkit::equalNoCase;

// Optional hook: while it is null, PrintFn hands out VelmarError instead, so callers of PrintFn
// need no null test of their own.
VelmarPrintFnType VELMARPRINTFN = nullptr;
int velmarQuickDeployDependencyFlag = 0;

namespace {

using velmar::cfgwrite::Request;

constexpr const char *kSource = "config";

// Shared by the whole process. WriteKey, WriteList, SetByName and SetByNameChecked each test it
// just before their write call, so a write that goes round these four would take effect even in a
// check-only run.
bool gCheckOnly = false;
bool gSuccessAnnounced = false;

// The messages of the failing write statuses that have one of their own.
constexpr velmar::CodeText kStatusMessages[] = {
    {VELMAR_ERR_CONFIG_READ, "Failed to get information from Config Manager"},
    {PLAT_ERR_SHARE_UNMOUNT, "Not able to unmount current share, Try to change SMB version after sometime."},
    {PLAT_ERR_PWR_PREVIOUS_IN_PROGRESS, "Previous power operation already in progress, please try again later..."},
    {PLAT_ERR_PWR_BUDGET_OFF,
     "The specified budget is insufficient and will cause server or Other chassis components to power off"},
    {PLAT_ERR_PWR_CAP_BELOW_LOWER_BOUND, "The power cap value cannot be less than the lower power bound."},
    {PLAT_ERR_PWR_EXTERNAL_MANAGEMENT,
     "Unable to modify settings while Server Based Power Management Mode is enabled."},
    {PLAT_ERR_PWR_AC_REDUNDANCY, "Cannot set AC redundancy due to insufficient PSU in power grids."},
    {PLAT_ERR_INVALID_VALUE, "The specified object value is not valid."},
    {PLAT_ERR_BM_INVALID_VALUE, "The specified object value is not valid."},
    {VELMAR_ERR_SYNTAX, "The specified object value is not valid."},
    {PLAT_ERR_CFG_INVALID_VALUE, "The specified object value is not valid."},
    {PLAT_ERR_SSN_INVALID_VALUE, "The specified object value is not valid."},
    {PLAT_ERR_OPERATION_UNSUPPORTED, "The specified operation is not supported by the server."},
    {VELMAR_ERR_SERVER_UNSUPPORTED, "The specified operation is not supported by the server."},
    {PLAT_ERR_DUPLICATE_VALUE,
     "Another object exists with the specified value. Duplicate values are\nnot allowed for the requested object."},
    {PLAT_ERR_KVM_SLOT_DISABLED, "0x5332 : Given slot is disabled. It cannot be mapped."},
    {PLAT_ERR_SERVERS_NOT_OFF, "All servers should be in power down state to perform this operation."},
    {PLAT_ERR_STORAGE_POWERED_ON, "Failed to configure object, the Storage is powered on."},
    {PLAT_ERR_CHASSIS_POWERED_OFF, "Unable to perform requested operation as the chassis is powered off."},
    {PLAT_ERR_STORAGE_SINGLE_CONTROLLER, "Failed to configure object, the Storage has single SARX controller."},
    {PLAT_ERR_STORAGE_TAG_SET, "Failed to configure object, the Storage has service tag set already."},
    {PLAT_ERR_PERIPHERAL_NOT_SUPPORTED,
     "Failed to configure object, the peripheral device is not supported in the system."},
    {PLAT_ERR_PERIPH_NOT_FOUND, "Failed to configure object, the peripheral device is not found in the system."},
    {PLAT_ERR_PWR_MAX_CONSERVATION, "Cannot enable Enhanced Cooling Mode. Max Power Conservation Mode is enabled."},
    {PLAT_ERR_USER_NAME_LENGTH,
     "The length of the user name value is invalid, permitted length is less than or equal to 16 characters."},
    {PLAT_ERR_PASSWORD_LENGTH,
     "The length of the password value is invalid, permitted length is less than or equal to 20 characters."},
};

// The power-cap objects whose forced form overrides a low budget.
struct ForcedCap {
    const char *object, *forced;
};
// PrintStatusMessage walks this table for the budget-below-demand status. A power-cap object
// without a row here gets no text at all for that status, not even the general failure message.
constexpr ForcedCap kForcedCaps[] = {
    {"cfgChassisPowerCap", "cfgChassisPowerCapF"},
    {"cfgChassisPowerCapBTU", "cfgChassisPowerCapFBTU"},
    {"cfgChassisPowerCapPercent", "cfgChassisPowerCapFPercent"},
};

// The message of a failing write status; none for a status that has no message.
void PrintStatusMessage(uint32_t status, const char *object) {
    // Tested before the table so that each status the helper counts as a privilege failure gets
    // the same text, whatever its own code.
    if (VelmarIsPrivilegeStatus(status)) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return;
    }
    // Returning this status carries an obligation: whoever produces it prints the explanation
    // first. ZulCheckIfValidChars and validateLI return it without printing, so a rule that hands
    // their result to Tail has to print its own text or the user sees none.
    if (status == VELMAR_ERR_REFUSED_STATE) return; // its message has been printed
    if (status == PLAT_ERR_PWR_BUDGET_BELOW_DEMAND) {
        // The hint names the counterpart of the object being written: a refused
        // cfgChassisPowerCapBTU leads to "Use cfgChassisPowerCapFBTU to force the power cap". A
        // null object matches no row and prints nothing.
        for (const ForcedCap &c : kForcedCaps) {
            if (object == nullptr || !equalNoCase(object, c.object)) continue;
            VelmarError("The specified budget is insufficient and will impact server performance.\nUse %s to "
                        "force the power cap",
                        c.forced);
        }
        return;
    }
    const char *text = velmar::textOf(kStatusMessages, status);
    // The text goes in as an argument, not as the format, so a percent sign in a message would be
    // printed as it stands.
    VelmarError("%s", text != nullptr ? text : VELMAR_MSG_FAILED);
}

// Group visibility with every test (storage sleds included) or with the first four only.
const ConfigGroupEntry *FindVisibleGroup(const ConfigGroupEntry *table, std::string_view name, bool storageTest) {
    // The table ends at the row with a null groupName. Visibility is tested before the name, so a
    // hidden row does not block a later visible row with the same name; the first visible match
    // wins.
    for (const ConfigGroupEntry *g = table; g->groupName != nullptr; ++g) {
        if (!VelmarConfigIsGroupVisible(g, storageTest ? 1 : 0)) continue;
        if (equalNoCase(g->groupName, name)) return g;
    }
    return nullptr;
}

// The return value is the status of the session lookup, zero for success; the privileges
// themselves arrive in rec and count only after a zero.
uint32_t PrivilegeOf(uint32_t sid, SsnRecord &rec) { return ssn_entry_getinfop(sid, &rec); }

} // namespace

namespace velmar::cfgwrite {

// Both switch directions also clear the success mark, so a mark left by an earlier run cannot
// carry over. Call SetSuccessAnnounced after this, not before.
void SetCheckOnly(bool on) {
    gCheckOnly = on;
    gSuccessAnnounced = false;
}
bool CheckOnly() { return gCheckOnly; }
void SetSuccessAnnounced(bool on) { gSuccessAnnounced = on; }
bool SuccessAnnounced() { return gSuccessAnnounced; }

// In a property list a comma ends a pair and an equals sign ends a key, so "a,b=1" as a value
// would read as a second pair. The loop variable is unsigned so that bytes from 0x80 up do not
// turn negative and fail the control-character test. An empty value passes.
bool ListSafe(std::string_view value) {
    for (unsigned char c : value)
        if (c == ',' || c == '=' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// Builds one "key=value" list of at most 1023 characters: a key of 10 characters leaves 1012 for
// the value. The refusals print nothing here; the caller reports them, normally through Tail. Both
// tests run before WriteList looks at the check-only switch, so a check-only run meets them too.
uint32_t WritePair(const Request &r, const char *cls, const char *set) {
    if (!ListSafe(r.value)) return VELMAR_ERR_SYNTAX;
    std::string list(r.key);
    list += '=';
    list += r.value;
    if (list.size() > 1023) return VELMAR_ERR_SYNTAX;
    return WriteList(cls, set, list);
}

// Reports a failure and hands back the same status, so a rule can end with "return Tail(r, ...)".
// Zero passes through silently. Only the row of the request is used, and a null row gives a
// message without an object name.
uint32_t Tail(const Request &r, uint32_t status) {
    VelmarConfigCheckStatus(status, r.row != nullptr ? r.row->objectName : nullptr);
    return status;
}

// The std::string copies supply the terminating null that a string_view does not promise; they
// live until the called function has returned.
uint32_t WriteKey(std::string_view key, std::string_view value) {
    // a check-only run asks the configuration manager what the write would answer
    if (gCheckOnly) return cfgCheckByName(std::string(key).c_str(), std::string(value).c_str());
    return SetCfgmgrProperty(std::string(key).c_str(), std::string(value).c_str());
}

// Unlike WriteKey, a check-only run gets a plain zero here without any question being asked. A
// group written through lists therefore depends on its valueRule, run at the end of
// SetObjectValue, to have the value judged.
uint32_t WriteList(const char *cls, const char *set, const std::string &list) {
    if (gCheckOnly) return 0;
    return SetProperty(cls, set, list.c_str());
}

// An empty key stands for the key of the mapping row; pass another one when the value belongs
// under a derived key.
uint32_t PlainWrite(const Request &r, std::string_view key) {
    return Tail(r, WriteKey(key.empty() ? r.key : key, r.value));
}

// The wait and qualifier arguments matter only to a real write; the check-only question is asked
// with key and value alone.
uint32_t SetByName(int wait, CfgKeyQualifier q, std::string_view key, const std::string &value) {
    if (gCheckOnly) return cfgCheckByName(std::string(key).c_str(), value.c_str());
    return cfgSetByName(wait, q, std::string(key).c_str(), value.c_str());
}

// The session id reaches only the real write. In a check-only run it is left out, so the answer
// there comes from a call that was not told which session is asking.
uint32_t SetByNameChecked(uint32_t sid, int wait, CfgKeyQualifier q, std::string_view key, const std::string &value) {
    if (gCheckOnly) return cfgCheckByName(std::string(key).c_str(), value.c_str());
    return cfgSetByNameWithPrivCheck(sid, wait, q, std::string(key).c_str(), value.c_str());
}

// Accepts exactly the one-character texts "0" and "1". Anything else, such as "", "01" or " 1",
// gives -1, so test for a negative result before using it as a switch.
int Switch01(std::string_view v) { return v == "0" ? 0 : v == "1" ? 1 : -1; }

// The format must take exactly one unsigned argument: key "abc" with "#%u" and 3 gives "abc#3".
// The result is cut to 127 characters from the end, which means the suffix goes first: a key of
// 126 characters keeps just one character of it.
std::string Suffixed(std::string_view key, const char *fmt, unsigned n) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, n);
    std::string out(key);
    out += buf;
    if (out.size() > 127) out.resize(127);
    return out;
}

VelmarPrintFnType PrintFn() { return VELMARPRINTFN != nullptr ? VELMARPRINTFN : &VelmarError; }

} // namespace velmar::cfgwrite

// Prints first, then traces. Statuses that print nothing, such as the refused state, are still
// traced here, so silence on the screen does not mean an empty trace.
void VelmarConfigCheckStatus(uint32_t status, const char *object) {
    if (status == 0) return;
    PrintStatusMessage(status, object);
    // All privilege statuses are traced under one code, matching the single message they share.
    const uint32_t logged = VelmarIsPrivilegeStatus(status) ? uint32_t{VELMAR_ERR_PRIVILEGE} : status;
    velmar::traceFailure(object, kSource, __LINE__, logged);
}

// Every bit of the mask must be held: with mask 0x5 and privileges 0x4 the masked result is 0x4,
// which differs from 0x5, and access is refused. A failed session lookup is refused as well. A
// mask of 0 passes whenever the lookup succeeds.
uint32_t VelmarConfigCheckPrivilege(uint32_t mask) {
    SsnRecord rec{};
    if (PrivilegeOf(VelmarGetSidValue(), rec) != 0) return PLAT_ERR_PRIVILEGE;
    if ((rec.privMask & mask) != mask) return PLAT_ERR_PRIVILEGE;
    return 0;
}

// Zero means found. A null list answers "not found", which ZulCheckIfValidChars relies on when no
// further characters are allowed. The null character itself never matches, since the loop stops at
// it.
uint32_t ZulCheckArray(char c, const char *allowed) {
    if (allowed == nullptr) return VELMAR_ERR_FAILED;
    for (const char *p = allowed; *p != 0; ++p)
        if (static_cast<unsigned char>(*p) == static_cast<unsigned char>(c)) return 0;
    return VELMAR_ERR_FAILED;
}

// The ranges are compared directly, so letters outside A-Z and a-z pass only when their bytes are
// listed in further. An empty text passes; a caller that needs content must test for it
// separately. A null pointer and a forbidden character give different statuses.
uint32_t ZulCheckIfValidChars(const char *value, uint32_t upper, uint32_t lower, uint32_t digits, const char *further) {
    if (value == nullptr) return VELMAR_ERR_FAILED;
    for (const char *p = value; *p != 0; ++p) {
        const char c = *p;
        const bool ok = (upper != 0 && c >= 'A' && c <= 'Z') || (lower != 0 && c >= 'a' && c <= 'z') ||
                        (digits != 0 && c >= '0' && c <= '9') || ZulCheckArray(c, further) == 0;
        if (!ok) return VELMAR_ERR_REFUSED_STATE;
    }
    return 0;
}

uint32_t validateLI(const char *text, long *out, int mode) {
    if (text == nullptr || out == nullptr) return VELMAR_ERR_FAILED;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look out of range.
    errno = 0;
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The whole text must be the number: "12x" stops at the x and is refused, and an empty text
    // reads nothing. On any refusal *out keeps its former value.
    if (errno != 0 || end == text || *end != 0) return VELMAR_ERR_REFUSED_STATE;
    // strtol accepts leading blanks and a sign; "no digit read" also covers a lone sign
    bool digit = false;
    for (const char *p = text; p < end; ++p)
        if (*p >= '0' && *p <= '9') digit = true;
    if (!digit) return VELMAR_ERR_REFUSED_STATE;
    // Mode 1 limits the result to zero and above: " -5" yields -5 in other modes and is refused
    // here.
    if (mode == 1 && n < 0) return VELMAR_ERR_REFUSED_STATE;
    *out = n;
    return 0;
}

namespace {

// Rows of the index rules: the group row of a mapping row's group (indexed when it has a key property).
struct GroupRules {
    // The defaults describe a group without indexes, and also one that was not found. A maxIndex
    // of 0 means that RefuseIndex applies no range.
    bool indexed = false;
    uint16_t maxIndex = 0;
};

GroupRules RulesOf(const ConfigGroupEntry *table, std::string_view group, bool storageTest) {
    GroupRules g;
    const ConfigGroupEntry *row = FindVisibleGroup(table, group, storageTest);
    if (row != nullptr && row->keyProperty != nullptr) {
        g.indexed = true;
        g.maxIndex = row->maxIndex;
    }
    return g;
}

// A write of the mapping row with a private copy of the value, for the session of this command line.
Request RequestOf(const ConfigObjectEntry *row, const char *value, BladeLoc location) {
    // Fills only what follows from the row and the session. The index, zindex and groupRow stay at
    // their defaults until the caller sets them, and row must not be null.
    Request r;
    r.row = row;
    r.group = row->groupName;
    r.object = row->objectName;
    r.key = row->cfgKey;
    r.value = value;
    r.sid = VelmarGetSidValue();
    r.loc = location;
    return r;
}

// The value 0xFFFF marks that no index was given, so 1 to 0xFFFE are real indexes. An index of 0
// on a group without indexes passes all three tests.
uint32_t RefuseIndex(uint16_t index, const GroupRules &g, bool noIndexMarker) {
    if (index >= 1 && index <= 0xFFFE && !g.indexed) {
        VelmarError("The specified group is not indexed and does not support -i.");
        return VELMAR_ERR_SYNTAX;
    }
    if (noIndexMarker && index == 0xFFFF && g.indexed) {
        VelmarError("The indexed group specified requires -i <index>.");
        return VELMAR_ERR_SYNTAX;
    }
    // With a maxIndex of 16, index 16 passes while 0 and 17 are refused. When noIndexMarker is
    // false, 0xFFFF is not treated as a marker and fails here like any other number above the
    // limit.
    if (g.maxIndex > 0 && (index == 0 || index > g.maxIndex)) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(g.maxIndex));
        return VELMAR_ERR_SYNTAX;
    }
    return 0;
}

} // namespace

namespace {

// Every C entry of the write path answers a status: memory that cannot be had is one too.
template <class F>
uint32_t Guarded(F &&f) {
    // Only std::bad_alloc becomes a status; another exception type would still leave through the
    // caller.
    try {
        return f();
    } catch (const std::bad_alloc &) {
        VelmarError("%s", VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
}

// The steps run in a fixed order and the first failure returns, so the order decides which message
// a user with several mistakes sees. No write function is called before step 7, which leaves the
// configuration untouched by the refusals above it.
uint32_t SetObjectValue(const ConfigGroupEntry *groupTable, const ConfigObjectEntry *mappingTable, const char *group,
                        const char *object, uint16_t index, const char *value, BladeLoc location) {
    using namespace velmar::cfgwrite;
    // Only null pointers are refused; an empty value goes on, and the rules of the group decide
    // about it.
    if (groupTable == nullptr || mappingTable == nullptr || group == nullptr || object == nullptr || value == nullptr) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    // 1. the group, visible under every test
    const ConfigGroupEntry *groupRow = FindVisibleGroup(groupTable, group, true);
    if (groupRow == nullptr) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    // The behaviour itself comes as a reference, but its members may be null, so each one is
    // tested before use.
    const velmar::cfggroup::GroupBehaviour &behaviour = velmar::cfggroup::behaviourOf(group);
    // 2. the object, passing over the rows that do not exist on this family
    const ConfigObjectEntry *row = nullptr;
    // An absent row is skipped rather than ending the search, so a later row with the same group
    // and object names can serve this family.
    for (const ConfigObjectEntry *m = mappingTable; m->groupName != nullptr; ++m) {
        if (!equalNoCase(m->groupName, group) || !equalNoCase(m->objectName, object)) continue;
        if (behaviour.rowAbsent != nullptr && behaviour.rowAbsent(*m)) continue;
        row = m;
        break;
    }
    if (row == nullptr) {
        VelmarError("Invalid object name specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    // 3. and 4. the index rules of the group row
    const GroupRules rules = RulesOf(groupTable, row->groupName, true);
    if (uint32_t s = RefuseIndex(index, rules, true); s != 0) return s;
    // 5. access
    const bool alwaysWritable =
        behaviour.alwaysWritable != nullptr && StrEqual(row->objectName, behaviour.alwaysWritable);
    if (row->access == VELMAR_CFG_ACCESS_RO && !alwaysWritable) {
        VelmarError("The specified object is READ ONLY and cannot be modified.");
        return VELMAR_ERR_FAILED;
    }
    // a stored line break or other control character would become a line of its own in an export
    if (textkit::hasControl(value)) return Tail(RequestOf(row, "", location), VELMAR_ERR_SYNTAX);
    // 6. the enhanced-cooling notice
    if (row->access == VELMAR_CFG_ACCESS_RW_COOLING && (IsBladeEnclosure() || IsSharedStorageChassis())) {
        // This is a notice only: the write continues after it. If the property cannot be read, the
        // notice is dropped and the write is not refused.
        char ecm[5] = {0};
        if (GetCfgmgrProperty("THERMAL_ecm", ecm, sizeof ecm) == 0 && std::strcmp(ecm, "1") == 0 &&
            std::strcmp(value, "1") == 0)
            VelmarPrint("Max Power Conservation Mode will deactivate Enhanced Cooling Mode.");
    }
    Request r = RequestOf(row, value, location);
    r.groupRow = groupRow;
    // 7. the rules of the group: with an index only the indexed groups write; without one a group that has no
    // rules gets a plain key write
    uint32_t status;
    // Rules get the index in both countings: index 1 arrives as index 1 and zindex 0. The lower
    // bound keeps the subtraction from wrapping.
    if (index >= 1 && index <= 0xFFFE) {
        r.index = index;
        r.zindex = static_cast<uint16_t>(index - 1);
        status = behaviour.write != nullptr ? behaviour.write(r) : 0;
    } else {
        // Both the no-index marker and an index of 0 arrive here, and the request then keeps its
        // default index and zindex.
        status = behaviour.write != nullptr ? behaviour.write(r) : PlainWrite(r);
    }
    // 8. a check-only run that the rules let through asks the platform's own check of the value, which a write
    // meets behind the write channel, and ends as a refused write would
    if (status == 0 && CheckOnly() && behaviour.valueRule != nullptr) status = Tail(r, behaviour.valueRule(r));
    return status;
}

} // namespace

uint32_t VelmarConfigSetObjectValueClt(const ConfigGroupEntry *groupTable, const ConfigObjectEntry *mappingTable,
                                       const char *group, const char *object, uint16_t index, const char *value,
                                       uint32_t /*reserved*/, BladeLoc location) {
    // Capturing by reference holds because Guarded calls the lambda before it returns and does not
    // keep it.
    return Guarded([&] { return SetObjectValue(groupTable, mappingTable, group, object, index, value, location); });
}

uint32_t VelmarConfigSetObjectValue(const ConfigGroupEntry *groupTable, const ConfigObjectEntry *mappingTable,
                                    const char *group, const char *object, uint16_t index, const char *value,
                                    uint32_t reserved) {
    // Only the low byte of the index goes into the location: 3 gives 3, while the no-index marker
    // 0xFFFF gives 255. The index argument itself is passed on whole.
    BladeLoc loc{static_cast<uint8_t>(index & 0xFF), 0};
    return VelmarConfigSetObjectValueClt(groupTable, mappingTable, group, object, index, value, reserved, loc);
}

namespace {

// The counterpart of SetObjectValue for server settings: it uses its own two tables, takes the
// slot as the index, and writes one property list instead of calling group rules.
uint32_t SetServerObjectValue(const char *group, const char *object, BladeLoc location, const char *value) {
    using namespace velmar::cfgwrite;
    if (group == nullptr || object == nullptr || value == nullptr) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *locText = mms_blade_clt_to_str(&location);
    // A null text becomes an empty one, because building a std::string from a null pointer is
    // undefined. The copy is used in the messages and in the property list below.
    const std::string where = locText != nullptr ? locText : "";
    const ConfigGroupEntry *groupRow = FindVisibleGroup(velmarConfigServerExtendedInfoGroupTable, group, false);
    if (groupRow == nullptr) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    const ConfigObjectEntry *row = nullptr;
    for (const ConfigObjectEntry *m = velmarConfigServerExtendedInfoMappingTable; m->groupName != nullptr; ++m)
        if (equalNoCase(m->groupName, group) && equalNoCase(m->objectName, object)) {
            row = m;
            break;
        }
    if (row == nullptr) {
        VelmarError("Invalid object name specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    const GroupRules rules = RulesOf(velmarConfigServerExtendedInfoGroupTable, row->groupName, false);
    // A slot is always a number here, so the rule for a missing index is switched off; the slot
    // must still fit the range of the group.
    if (uint32_t s = RefuseIndex(location.slot, rules, false); s != 0) return s;
    if (row->access == 0) {
        VelmarError("The specified object is READ ONLY and cannot be modified.");
        return VELMAR_ERR_FAILED;
    }
    // Asked only after the name, index and access tests, so those mistakes are reported even while
    // the server is not ready. The text is printed here because PrintStatusMessage stays silent
    // for the refused state.
    if (MMSIsKYVRAReadyClt(&location) == 0) {
        VelmarError("Kyvra in server %s is not ready.", where.c_str());
        velmar::logFailed(row->cfgKey, VELMAR_ERR_REFUSED_STATE);
        return VELMAR_ERR_REFUSED_STATE;
    }
    static constexpr std::string_view kSwitches[] = {"bladeIPv4Enable",          "bladeIPv6Enable",
                                                     "bladeServerTelnetEnabled", "bladeSSHEnabled",
                                                     "bladeWebServerEnabled",    "bladeRemotehostsChassisLogEnable"};
    // The keys are compared exactly, including case, with the key in the mapping row, so a renamed
    // key there must be changed in the list above too.
    for (std::string_view k : kSwitches)
        if (k == row->cfgKey && std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0) {
            VelmarError("The specified object value is not valid.");
            return VELMAR_ERR_SYNTAX;
        }
    Request r = RequestOf(row, value, location);
    // The first row with the same object name decides, whatever its group. An object without a row
    // is not restricted, whereas a row without a test function counts as unsupported, as does any
    // answer other than 1.
    for (const ServerCapabilityEntry *c = velmarConfigServerInfoTable; c->groupName != nullptr; ++c) {
        if (!equalNoCase(c->objectName, row->objectName)) continue;
        if (c->capable == nullptr || c->capable(&location) != 1) return Tail(r, VELMAR_ERR_SERVER_UNSUPPORTED);
        break;
    }
    // a property list cannot carry a value with its own separators
    if (!ListSafe(r.value)) return Tail(r, VELMAR_ERR_SYNTAX);
    // The location leads the list: with location text "3", key bladeSSHEnabled and value 1 it
    // reads "bladeNum=3,bladeSSHEnabled=1". The length limit covers this prefix too, so the room
    // for the value is smaller than in WritePair.
    const std::string list = "bladeNum=" + where + "," + std::string(row->cfgKey) + "=" + r.value;
    if (list.size() > 1023) return Tail(r, VELMAR_ERR_SYNTAX);
    // the set of the group row, except for the IPv4 switch, which the server keeps with its IPv6 settings
    const char *set = StrEqual(row->cfgKey, "bladeIPv4Enable") ? "BladeIPv6Info" : groupRow->propertySetName;
    const uint32_t s = WriteList(groupRow->className, set, list);
    // Lockdown gets a message that names the slot, and the returned status changes to the refused
    // state to say that the text is already out. A check-only run does not come here, since
    // WriteList answers zero.
    if (s == PLAT_ERR_LOCKDOWN) {
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", where.c_str());
        return VELMAR_ERR_REFUSED_STATE;
    }
    return Tail(r, s);
}

} // namespace

uint32_t VelmarConfigSetServerObjectValue(const char *group, const char *object, BladeLoc location, const char *value) {
    return Guarded([&] { return SetServerObjectValue(group, object, location, value); });
}
