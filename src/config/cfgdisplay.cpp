// The configuration group display: every object of one group and index as object lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "blade_mgr.h"
#include "cfgreader_internal.h"
#include "groups/groups.h"
#include "plat_info.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_output.h"

using textkit::equalNoCase;

namespace {

using velmar::cfggroup::Form;
using velmar::cfggroup::GroupBehaviour;

// A value that holds a control character (which no write stores, but the platform may hold) is shown as a
// comment with the character as \xNN: a line of the display, or of an exported group file, is always one
// line, never a section or an object of its own, and a commented line is never imported.
void printLine(bool readOnly, const char *object, const char *value) {
    const bool control = textkit::hasControl(value);
    char line[VELMAR_CFG_VALUE_SIZE];
    std::snprintf(line, sizeof line, readOnly || control ? "# %s=%s" : "%s=%s", object, textkit::asData(value).c_str());
    VelmarPrint("%s", line);
}

// The group row and the first mapping row of a group display, after the checks of the group and the index;
// 0, or the refusal after its message.
VelmarStatus findGroup(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects, const char *group,
                       uint16_t index, const ConfigObjectEntry *&first, const ConfigGroupEntry *&grow) {
    if (!group) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (!VelmarConfigFindVisibleGroup(groups, group)) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    first = nullptr;
    for (const ConfigObjectEntry *o = objects; o && o->groupName && first == nullptr; ++o)
        if (equalNoCase(o->groupName, group)) first = o;
    if (!first) {
        VelmarError("Invalid object name specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    grow = VelmarConfigFindGroupRow(groups, first->groupName);
    if (!grow) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    if (grow->keyProperty) {
        if (index == 0) {
            VelmarError("The indexed group specified requires -i <index>.");
            return VELMAR_ERR_SYNTAX;
        }
        if (grow->maxIndex != 0 && index > grow->maxIndex) {
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, grow->maxIndex);
            return VELMAR_ERR_SYNTAX;
        }
    } else if (index != 0 && (velmar::cfggroup::behaviourOf(group).traits & velmar::cfggroup::kIndexWithoutKey) == 0) {
        VelmarError("The specified group is not indexed and does not support -i.");
        return VELMAR_ERR_SYNTAX;
    }
    return 0;
}

// One group display in progress. The first failure stays the display's result: a later object that reads
// fine must not turn a printed failure into success.
struct GroupDisplay {
    const char *group;
    const GroupBehaviour &behaviour;
    uint16_t index;
    BladeLoc loc;
    bool serverExtended;
    velmar::cfggroup::DisplayStatus st{};
    uint32_t result() const { return st.failure ? st.failure : st.status; }
    // the group's display hook, or a default
    template <class Hook, class... Args>
    bool hook(Hook h, Args &&...args) const {
        return h != nullptr && h(std::forward<Args>(args)...);
    }
};

enum class Step { Show, Skip, End };

// Reads the value of a row: Skip for a row that is not shown, End when the display stops (with its result
// in end), Show to go on.
Step readRow(GroupDisplay &d, const ConfigObjectEntry &row, char (&value)[VELMAR_CFG_VALUE_SIZE], uint32_t &end) {
    const velmar::cfggroup::Display &hooks = d.behaviour.display;
    std::memset(value, 0, sizeof value);
    // a row that does not exist on this family is no row of its display
    if (d.hook(d.behaviour.rowAbsent, row)) return Step::Skip;
    if (row.access == VELMAR_CFG_ACCESS_WO) {
        if (!d.hook(hooks.leftOut, row, Form::WriteOnly, d.loc))
            VelmarPrint("# %s=******** (Write-Only)", row.objectName);
        return Step::Skip;
    }
    const bool byObject = (d.behaviour.traits & velmar::cfggroup::kReadByObject) != 0;
    const char *readKey = byObject ? row.objectName : row.cfgKey;
    if (row.access == VELMAR_CFG_ACCESS_RW4)
        (void)VelmarGetConfigGetPropertyValueClt(d.group, readKey, d.index, 1, value, sizeof value, &d.loc);
    if (d.hook(hooks.skipUnread, row)) {
        d.st.status = 0;
        return Step::Skip;
    }
    VelmarConfigClearNaMarks();
    if (d.serverExtended) {
        d.st.status =
            VelmarGetConfigGetServerPropertyValue(d.group, row.cfgKey, row.objectName, &d.loc, value, sizeof value);
        if (d.st.status != 0) {
            end = d.result();
            return Step::End;
        }
    } else {
        d.st.status = VelmarGetConfigGetPropertyValueClt(d.group, readKey, d.index, 1, value, sizeof value, &d.loc);
        if (d.st.status == VELMAR_ERR_NOT_SUPPORTED) {
            if (d.hook(hooks.notHere, row, d.loc)) {
                d.st.status = 0;
                return Step::Skip;
            }
            if ((d.behaviour.traits & velmar::cfggroup::kUnsupportedIsInvalidGroup) != 0) {
                VelmarError("Invalid group name specified.");
                end = VELMAR_ERR_INVALID_GROUP;
                return Step::End;
            }
        }
    }
    if (d.hook(hooks.skipRead, row, static_cast<const char *>(value))) {
        d.st.status = 0;
        return Step::Skip;
    }
    return Step::Show;
}

// Reports a failed read of a row; true when it failed.
bool noteFailure(GroupDisplay &d, const ConfigObjectEntry &row) {
    if (d.st.status == 0) return false;
    if (d.st.status == PLAT_ERR_PRIVILEGE) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        d.st.fail(VELMAR_ERR_PRIVILEGE);
    } else {
        velmar::traceFailure(row.objectName, "getconfig", __LINE__, d.st.status);
        d.st.fail(VELMAR_ERR_NOT_FOUND);
        if (d.index == 0) VelmarError("The specified object does not exist.");
    }
    return true;
}

// Prints a row that was read, as a setting or as a comment (read-only, or not read).
void showRow(GroupDisplay &d, const ConfigObjectEntry &row, const char *value, bool failed) {
    const velmar::cfggroup::Display &hooks = d.behaviour.display;
    bool readOnly = row.access == VELMAR_CFG_ACCESS_RO || VelmarConfigServerInfoNaMark() != 0 ||
                    VelmarConfigCapabilityNaMark() != 0;
    if (readOnly && d.hook(hooks.leftOut, row, Form::ReadOnly, d.loc)) return;
    if (!readOnly && row.access == VELMAR_CFG_ACCESS_RW && d.hook(hooks.leftOut, row, Form::Settable, d.loc)) return;
    if (hooks.settle != nullptr && !hooks.settle(row, value, d.loc, readOnly, d.st)) return;
    // A value that could not be read is shown as a comment, so that a file import never writes it back.
    if (failed) readOnly = true;
    printLine(readOnly, row.objectName, value);
}

} // namespace

extern "C" {

// Set while getconfig writes a configuration group file; the output context cached at its start.
uint32_t gVelmarConfigExportMark = 0;
uint32_t gVelmarConfigCachedContext = 0;

VelmarStatus VelmarGetConfigDisplayGroup(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                         const char *group, uint16_t index, int verbose, const BladeLoc *location) {
    (void)verbose;
    const ConfigObjectEntry *first = nullptr;
    const ConfigGroupEntry *grow = nullptr;
    if (VelmarStatus s = findGroup(groups, objects, group, index, first, grow); s != 0) return s;
    GroupDisplay d{group, velmar::cfggroup::behaviourOf(group), index, location ? *location : BladeLoc{0, 0},
                   VelmarConfigIsServerExtendedGroup(grow) != 0};
    char value[VELMAR_CFG_VALUE_SIZE];
    for (const ConfigObjectEntry *row = first; row->groupName && equalNoCase(row->groupName, group); ++row) {
        uint32_t end = 0;
        const Step step = readRow(d, *row, value, end);
        if (step == Step::End) return end;
        if (step == Step::Skip) continue;
        const bool printedByReader = d.hook(d.behaviour.display.printedByReader, *row);
        const bool failed = noteFailure(d, *row);
        if (!printedByReader) showRow(d, *row, value, failed);
    }
    return d.result();
}

} // extern "C"
