// getconfig: displays configuration objects, groups, users and the group list, and writes the
// configuration group file.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "blade_mgr.h"
#include "cfgreader_internal.h"
#include "chassis_family.h"
#include "chassis_svc.h"
#include "config_common.h"
#include "groups/groups.h"
#include "os_svc.h"
#include "private_file.h"
#include "plat_info.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

using textkit::equalNoCase;
using velmar::cfgcmd::storageSledsSupported;
using velmar::cfgcmd::syntaxError;

// Reads configuration through two parallel tables, one of groups and one of objects, and prints a
// group, an object, a user's entry or the list of groups, or exports whole groups in sections.
// VelmarGetconfig turns the options into a Request; fileForm or displayForm then rejects
// combinations that do not fit and calls the matching display function. The -m option selects a
// mode that decides which table pair is used and how the location is found. Groups with special
// needs supply hooks and traits through behaviourOf, which the general code consults at fixed
// points. During an export to a file the same print calls are redirected into it.
#define GETCONFIG_OPTIONS(OPT)                                                                                         \
    OPT(arg_str, getconfig_f, arg_str0("f", nullptr, "file", nullptr))                                                 \
    OPT(arg_str, getconfig_g, arg_str0("g", nullptr, "group", nullptr))                                                \
    OPT(arg_str, getconfig_o, arg_str0("o", nullptr, "object", nullptr))                                               \
    OPT(arg_str, getconfig_i, arg_str0("i", nullptr, "index", nullptr))                                                \
    OPT(arg_str, getconfig_u, arg_str0("u", nullptr, "user", nullptr))                                                 \
    OPT(arg_lit, getconfig_h, arg_lit0("h", nullptr, nullptr))                                                         \
    OPT(arg_lit, getconfig_v, arg_lit0("v", nullptr, nullptr))                                                         \
    OPT(arg_str, getconfig_m, arg_str0("m", nullptr, "server", nullptr))
// All options are optional to the parser, so combinations are checked later in displayForm and
// fileForm. The index is a string because some groups accept a server slot with a letter, which an
// integer option would refuse. Here -h lists the groups; the help text has its own function.
VELMAR_OPTION_TABLE(getconfig, GETCONFIG_OPTIONS, 20)

namespace {

using velmar::cfggroup::behaviourOf;

constexpr const char *kInvalidGroup = "Invalid group name specified.";
// Shares its text with the code that writes objects, so reading and writing report an unknown
// object in the same words.
constexpr const char *kInvalidObject = velmar::cfgwrite::kInvalidObjectName;

// The index text read as a signed decimal number (leading blanks and a sign allowed).
uint16_t indexValue(const char *text) { return velmar::cfgcmd::indexNumber(text); }

// Turns a storage-<n> name into a slot in three steps: parse the name, read the state of the slot,
// check that it holds a storage sled. A non-zero result has already been reported to the user, so
// callers just pass it on.
VelmarStatus storageLocation(const char *module, BladeLoc &loc) {
    VelmarStatus s = VelmarGetStorage(module, &loc);
    if (s != 0) {
        if (!module) VelmarError("%s", VELMAR_MSG_SYNTAX);
        else VelmarError("Invalid module specified: %s.", module);
        return s;
    }
    BladeSlotInfo info{};
    s = bm_get_blade_slot_info(loc.slot, &info);
    if (s != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        velmar::logFailed((std::string("getconfig for ") + module).c_str(), s);
        return s;
    }
    // The name can be well formed while the slot is empty or holds something else, which is why
    // the state is checked separately from the name.
    if (info.slotStatus != SLOT_STATUS_STORAGE_SLED) {
        VelmarError("%s module(s) not present in the chassis.", module);
        return VELMAR_ERR_SYNTAX;
    }
    return 0;
}

// With ownStatus the caller gets the exact status of a name that was refused, without it the
// general failure; the error line is the same. showObject asks for the exact one, showGroup does
// not. The status of the presence check is returned as it is in both cases.
VelmarStatus serverLocation(const char *module, BladeLoc &loc, bool ownStatus) {
    VelmarStatus s = VelmarGetServer(module, &loc);
    if (s != 0) {
        if (!module) VelmarError("%s", VELMAR_MSG_SYNTAX);
        else VelmarError("Invalid module specified: %s.", module);
        return ownStatus ? s : static_cast<VelmarStatus>(VELMAR_ERR_FAILED);
    }
    return CheckforServerPresent(&loc);
}

// Mode 1 reads the server tables, mode 2 the chassis tables at the location of a sled, and mode 0
// the chassis tables after the group's own hook. loc is filled along the way and must be settled
// before the display call uses it.
VelmarStatus showGroup(const char *group, uint16_t index, bool verbose, int mode, const char *module, BladeLoc &loc) {
    if (mode == 1) {
        if (VelmarStatus s = serverLocation(module, loc, false); s != 0) return s;
        // The slot of the server takes the place of the index, so an -i value has no effect in
        // this mode.
        return VelmarGetConfigDisplayGroup(velmarConfigServerExtendedInfoGroupTable,
                                           velmarConfigServerExtendedInfoMappingTable, group, loc.slot, verbose, &loc);
    }
    if (mode == 2) {
        if (VelmarStatus s = storageLocation(module, loc); s != 0) return s;
        return VelmarGetConfigDisplayGroup(velmarConfigGroupTable, velmarConfigMappingTable, group, index, verbose,
                                           &loc);
    }
    // Most of the special handling of a group sits in such hooks. A null hook means that the group
    // needs none, and a non-zero status from one ends the command before anything is displayed.
    if (auto hook = behaviourOf(group).getconfig.group; hook != nullptr)
        if (VelmarStatus s = hook(loc); s != 0) return s;
    return VelmarGetConfigDisplayGroup(velmarConfigGroupTable, velmarConfigMappingTable, group, index, verbose, &loc);
}

// Follows the same three modes as showGroup, with the object checked before it is read.
VelmarStatus showObject(const char *group, const char *object, uint16_t index, int mode, const char *module,
                        BladeLoc &loc) {
    if (mode == 1) {
        if (VelmarStatus s = serverLocation(module, loc, true); s != 0) return s;
        return VelmarGetConfigDisplayObject(velmarConfigServerExtendedInfoGroupTable,
                                            velmarConfigServerExtendedInfoMappingTable, group, object, loc.slot, &loc);
    }
    if (mode == 2) {
        if (VelmarStatus s = storageLocation(module, loc); s != 0) return s;
        // A write-only object is answered with an ordinary line and status 0, so a script does not
        // see it as an error.
        if (VelmarGetConfigGetAttribute(velmarConfigMappingTable, object) == VELMAR_CFG_ACCESS_WO) {
            VelmarPrint("The specified object is WRITE ONLY and cannot be read.");
            return 0;
        }
        return VelmarGetConfigDisplayObject(velmarConfigGroupTable, velmarConfigMappingTable, group, object, index,
                                            &loc);
    }
    // Stands before the hook, so the hook of a group is not run for an object that cannot be read.
    if (VelmarGetConfigGetAttribute(velmarConfigMappingTable, object) == VELMAR_CFG_ACCESS_WO) {
        VelmarPrint("The specified object is WRITE ONLY and cannot be read.");
        return 0;
    }
    VelmarStatus status = 0;
    // Reports through the status reference instead of returning, because its verdict is used only
    // after the next check.
    if (auto hook = behaviourOf(group).getconfig.object; hook != nullptr) hook(object, loc, status);
    // Takes precedence over the hook: an object refused here is reported as invalid even if the
    // hook has set another status.
    if (velmar::cfggroup::refusedWhateverGroup(object, IsBladeEnclosure() != 0)) {
        VelmarError("%s", kInvalidObject);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    if (status != 0) return status;
    return VelmarGetConfigDisplayObject(velmarConfigGroupTable, velmarConfigMappingTable, group, object, index, &loc);
}

} // namespace

extern "C" {

void **VelmarGetconfigInit(void) { return getconfig_options.build(); }

void VelmarGetconfigUninit(void **table) { getconfig_options.release(table); }

// Checks run from the general to the particular: group, object, index, then the read. It works on
// whichever table pair it is given, so the server and the chassis displays share it. A null group
// or object is traced and returns 0 without output.
VelmarStatus VelmarGetConfigDisplayObject(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                          const char *group, const char *object, uint16_t index,
                                          const BladeLoc *location) {
    if (!group || !object) {
        velmar::traceAssert("getconfig", __LINE__);
        return 0;
    }
    // A hidden group gets the same answer as one that does not exist.
    const ConfigGroupEntry *grow = VelmarConfigFindVisibleGroup(groups, group);
    if (!grow) {
        VelmarError("%s", kInvalidGroup);
        return VELMAR_ERR_INVALID_GROUP;
    }
    const char *cls = VelmarGetConfigGetClassName(groups, objects, group, object);
    const char *key = VelmarGetConfigGetPropertyName(objects, group, object);
    // The class decides below how the value is read and the key names what is read, so the object
    // is usable only if the tables give both.
    if (!cls || !key) {
        VelmarError("%s", kInvalidObject);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    // A group is indexed when the table gives it an index name. An index of 0 stands for no index,
    // so leaving out -i and giving "-i 0" lead to the same result.
    const bool indexed = VelmarGetConfigGetIndexName(groups, group) != nullptr;
    if (!indexed && index != 0) {
        VelmarError("The specified group is not indexed and does not support -i.");
        return VELMAR_ERR_INDEX;
    }
    if (indexed && index == 0) {
        VelmarError("The indexed group specified requires -i <index>.");
        return VELMAR_ERR_INDEX;
    }
    if (indexed) {
        const ConfigGroupEntry *row = VelmarConfigFindGroupRow(groups, group);
        // A maxIndex of 0 means that the table sets no upper limit. With a limit of 16, index 17
        // is refused; so is 70000, which indexNumber has turned into 0xFFFE, that is 65534.
        if (row && row->maxIndex != 0 && index > row->maxIndex) {
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, row->maxIndex);
            return VELMAR_ERR_SYNTAX;
        }
    }
    // A null location is replaced by slot 0, so the read functions below always get a valid
    // pointer.
    const BladeLoc loc = location ? *location : BladeLoc{0, 0};
    char value[VELMAR_CFG_VALUE_SIZE] = {};
    uint32_t s;
    const uint32_t traits = behaviourOf(group).traits;
    // Values of class SERVER are read by location instead of by index, unless a trait of the group
    // sends them through the general read below.
    if (std::strcmp(cls, "SERVER") == 0 && (traits & velmar::cfggroup::kServerRowsOnChassis) == 0) {
        s = VelmarGetConfigGetServerPropertyValue(group, key, object, &loc, value, sizeof value);
    } else {
        // Some groups are read by object name; for the others the property name from the table is
        // the key.
        const char *readKey = (traits & velmar::cfggroup::kReadByObject) != 0 ? object : key;
        s = VelmarGetConfigGetPropertyValueClt(group, readKey, index, 0, value, sizeof value, &loc);
    }
    // This status is passed on without an error line from here, while any other failure is
    // reported and reduced to the general one.
    if (s == VELMAR_ERR_NOT_SUPPORTED) return VELMAR_ERR_NOT_SUPPORTED;
    if (s != 0) {
        VelmarError("Failed to get object value.");
        return VELMAR_ERR_FAILED;
    }
    // The key is compared as it stands in the table, with %i still in it. For this object the
    // value is read, so failures are still reported, but nothing is printed here.
    if (std::strcmp(key, "CurrentIPv6Address%i") != 0) VelmarPrint("%s", value);
    return 0;
}

// Finds the entry whose stored name equals the user and shows it as an indexed group. A user found
// in entry 5, for example, is displayed as cfgUserAdmin with index 5.
VelmarStatus VelmarGetConfigDisplayUserInfo(const ConfigGroupEntry *groups, const char *user, int verbose) {
    if (!user || !*user) return VELMAR_ERR_SYNTAX;
    for (int n = 1; n <= 16; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "ZHC_USER_NAME_%d", n);
        char name[VELMAR_CFG_VALUE_SIZE] = {};
        // An entry that cannot be read is reported and skipped, so a single bad entry does not
        // hide a user stored in a later one.
        if (GetCfgmgrProperty(key, name, sizeof name) != 0) {
            VelmarError("Failed to get object value.");
            continue;
        }
        velmar_debug_print("UserName = %s", name);
        // The match is exact, including case, and the first one ends the search. Unused entries
        // with an empty name cannot match, since an empty user was turned away at the start.
        if (std::strcmp(name, user) == 0) {
            velmar_debug_print("Found a match!");
            BladeLoc loc{0, 0};
            return VelmarGetConfigDisplayGroup(groups, velmarConfigMappingTable, "cfgUserAdmin",
                                               static_cast<uint16_t>(n), verbose, &loc);
        }
    }
    VelmarError("The specified user does not exist.");
    return VELMAR_ERR_NOT_FOUND;
}

// The table has one row for each object, so a group name repeats. Comparing with the last printed
// name lists it once, provided that the rows of a group stay next to each other.
VelmarStatus VelmarGetConfigDisplayGroupList(const ConfigObjectEntry *objects) {
    char last[VELMAR_CFG_GROUP_NAME_SIZE] = {};
    for (const ConfigObjectEntry *o = objects; o && o->groupName; ++o) {
        if (std::strcmp(o->groupName, last) == 0) continue;
        const ConfigGroupEntry *g = VelmarConfigFindGroupRow(velmarConfigGroupTable, o->groupName);
        // A group with no row in the group table is still listed; only one whose row is marked as
        // not visible is left out.
        if (g && !VelmarConfigIsGroupVisible(g, 0)) continue;
        if (IsBladeEnclosure() && (behaviourOf(o->groupName).traits & velmar::cfggroup::kUnlistedOnBlade) != 0)
            continue;
        // A longer name would be cut when copied to last, would then never equal its own next row,
        // and would be printed again for each object. The list stops instead.
        if (std::strlen(o->groupName) >= sizeof last) {
            velmar::traceAssert("getconfig", __LINE__);
            return VELMAR_ERR_FAILED;
        }
        std::snprintf(last, sizeof last, "%s", o->groupName);
        VelmarPrint("%s", last);
    }
    return 0;
}

} // extern "C"

// One section of the export: header, the group display, an empty line.
VelmarStatus velmar::cfggroup::exportSection(const ExportStep &step, uint16_t index, const BladeLoc &loc) {
    VelmarPrint("[%s]", step.group);
    // The status is held back so that the empty line closes the section even after a failed
    // display.
    VelmarStatus s = VelmarGetConfigDisplayGroup(step.groups, step.objects, step.group, index, 0, &loc);
    VelmarPrint("%s", "");
    return s;
}

namespace {

// The export file: the output goes into it while it is open. It is written privately under a temporary name
// and takes its own name only when the export is complete.
class CaptureFile {
public:
    // The destructor body runs before the members are destroyed, so the output stops pointing at
    // the stream before the writer that provides it goes away. This also covers an early return
    // without commit.
    ~CaptureFile() { VelmarSetOutputCaptureFile(nullptr); }
    // Redirects the output only after the writer has proved usable; on failure it still goes to
    // its usual place, where the caller's error line is needed.
    bool open(const std::string &path) {
        file_ = std::make_unique<privfile::Writer>(path);
        if (!file_->ok() || file_->stream() == nullptr) return false;
        VelmarSetOutputCaptureFile(file_->stream());
        return true;
    }
    // Ends the redirection first, so that messages printed afterwards reach the user and not the
    // file. Without an open file there is nothing to complete, and it reports success.
    bool commit() {
        VelmarSetOutputCaptureFile(nullptr);
        return file_ == nullptr || file_->commit();
    }

private:
    std::unique_ptr<privfile::Writer> file_;
};

} // namespace

extern "C" {

// Walks the object table once, writes each visible group with all its instances and completes the
// file at the end. The group filter is optional; a null filter exports every visible group.
VelmarStatus VelmarGetconfigToFile(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                   const char *fileName, const char *groupFilter) {
    const uint32_t ctx = VelmarGetOutputContext();
    gVelmarConfigCachedContext = ctx;
    CaptureFile file;
    // On the remote interface no file is opened here and the sections go through the normal
    // output.
    if (fileName && ctx != VELMAR_IF_REMOTE) {
        // "a.cfg" and "/fwupd/a.cfg" name the same file; "dir/a.cfg" comes back empty and is
        // refused before anything is created.
        const std::string path = velmar::cfgcmd::transferFile(fileName);
        if (path.empty() || !file.open(path)) {
            VelmarError("Unable to open file %s for writing", fileName);
            return VELMAR_ERR_FAILED;
        }
    }
    char last[VELMAR_CFG_GROUP_NAME_SIZE] = {};
    for (const ConfigObjectEntry *row = objects; row && row->groupName; ++row) {
        // As in the group list, this relies on the rows of a group being adjacent; scattered rows
        // would export the group more than once.
        if (std::strcmp(row->groupName, last) == 0) continue;
        std::snprintf(last, sizeof last, "%s", row->groupName);
        const char *group = row->groupName;
        if (!VelmarConfigFindVisibleGroup(groups, group)) continue;
        if (groupFilter && !equalNoCase(group, groupFilter)) continue;
        const ConfigGroupEntry *grow = VelmarConfigFindGroupRow(groups, group);
        const uint16_t maxIndex = grow ? grow->maxIndex : 0;
        VelmarStatus status = 0;
        const auto exportIndex = behaviourOf(group).getconfig.exportIndex;
        // A maxIndex of 0 gives one pass with index 0, and a maxIndex of 3 gives the passes 1, 2
        // and 3. The counter is wider than the 16-bit limit, so it can pass 65535 and end the loop
        // instead of wrapping to 0.
        for (uint32_t idx = maxIndex == 0 ? 0 : 1; idx <= maxIndex; ++idx) {
            const velmar::cfggroup::ExportStep step{groups, objects, group, idx};
            // A group with this hook handles each index by itself, the test for an empty entry and
            // the status included, so the general steps below are skipped.
            if (exportIndex != nullptr) {
                exportIndex(step, status);
                continue;
            }
            // Empty instances are left out, so an export holds only sections with content.
            if (VelmarGetConfigIsEmptyGroup(group, idx) == 1) {
                velmar_debug_print("Group is empty: %s [%u]", group, idx);
                continue;
            }
            // The index serves as the slot too, for groups whose rows are read by location.
            BladeLoc loc{static_cast<uint8_t>(idx), 0};
            status = velmar::cfggroup::exportSection(step, static_cast<uint16_t>(idx), loc);
        }
        // Tested after the index loop, so the other instances of the group are still tried before
        // a status left by the loop ends the export.
        if (status != 0) {
            // the export stops here; the sections already written stay in the file
            (void)file.commit();
            return status;
        }
    }
    // Can fail only when a file was opened, so fileName is not null in the message.
    if (!file.commit()) {
        VelmarError("Unable to open file %s for writing", fileName);
        return VELMAR_ERR_FAILED;
    }
    if (ctx != VELMAR_IF_REMOTE) {
        // Prints 77 blanks between two carriage returns, which wipes the current terminal line and
        // puts the cursor back at its start. The redirection has ended by now, so neither this nor
        // the success line lands in the file.
        VelmarPrintNoNewline("\r%77s\r", "");
        VelmarPrint("ZHC configuration saved to file successfully");
    }
    return 0;
}

} // extern "C"

namespace {

// What the command line asks for.
struct Request {
    // A null pointer means that the option was not given. The strings belong to the parsed command
    // line, and a Request must not outlive it.
    const char *file = nullptr, *group = nullptr, *object = nullptr, *module = nullptr;
    int mode = 0; // 1 server, 2 storage
    uint16_t index = 0;
    BladeLoc loc{0, 0};
    // hasIndex is kept apart from index because "-i 0" leaves index at 0, the same value as no -i
    // at all.
    bool user = false, list = false, verbose = false, hasIndex = false;
};

// -m (only with -g): a server or, where the chassis takes them, a storage sled. Another value is refused after
// its message, but reported only after -i has been checked (pending).
void readModule(Request &r, VelmarStatus &pending) {
    if (r.group == nullptr) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        pending = VELMAR_ERR_SYNTAX;
    } else if (textkit::startsWithNoCase(r.module, "server-")) {
        // Only the prefix is checked here. Whether the rest names a real and present module is
        // decided by serverLocation or storageLocation.
        r.mode = 1;
    } else if (storageSledsSupported() && textkit::startsWithNoCase(r.module, "storage-")) {
        r.mode = 2;
    } else {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        pending = VELMAR_ERR_SYNTAX;
    }
}

// -i (only with -g): the index of the group, or what the group's own index rule makes of it (a server slot).
VelmarStatus readIndex(Request &r) {
    // The caller has checked that -i was given, so the first value exists.
    const char *text = getconfig_i->sval[0];
    if (r.group == nullptr) return syntaxError();
    // A hook may accept forms such as a slot with a letter and stores the result in the location,
    // where the display functions find it.
    if (auto hook = behaviourOf(r.group).getconfig.index; hook != nullptr) {
        if (VelmarStatus s = hook(text, r.loc); s != 0) return s;
    } else if (std::strlen(text) >= 2 && !(text[1] >= '0' && text[1] <= '9')) {
        // Looks at the second character only: "1a" is refused, while "5" is too short to be
        // tested. "-5" passes and becomes 0xFFFE in indexNumber.
        return syntaxError();
    }
    // Also runs after a hook has accepted the text. Reading stops at the first character that is
    // not a digit, so "3b" gives index 3.
    r.index = indexValue(text);
    return 0;
}

// -f: the group file (remote interface only), of every group or of the -g group.
VelmarStatus fileForm(const Request &r) {
    if (r.hasIndex || r.user || r.list) {
        VelmarError("Invalid syntax. The -f is not valid with the option specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarGetOutputContext() & VELMAR_IF_FIRMWARE) {
        VelmarPrint("The specified option is not supported with the interface being used. It is only supported "
                    "on the %s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    // Set only while the export runs, so that other code can tell it from a normal display. It
    // must be cleared whatever the status, which is why the result is stored before it is
    // returned.
    gVelmarConfigExportMark = 1;
    VelmarStatus s = VelmarGetconfigToFile(velmarConfigGroupTable, velmarConfigMappingTable, r.file, r.group);
    gVelmarConfigExportMark = 0;
    return s;
}

// -g alone, -g with -o, -u or -h.
VelmarStatus displayForm(Request &r) {
    // Worked out once for both -g forms. On a chassis with storage sleds such a group needs -m
    // storage-<n>, and a server name does not satisfy it; on other chassis the group is shown
    // without it. The test of r.group comes first because behaviourOf needs a name.
    const bool storageGroupNeedsModule = r.group &&
                                         (behaviourOf(r.group).traits & velmar::cfggroup::kNeedsStorageModule) != 0 &&
                                         storageSledsSupported() && r.mode != 2;
    if (r.group && !r.object) {
        if (r.user || r.list) {
            VelmarError("Invalid syntax. The -g option is only valid with -i.");
            return VELMAR_ERR_SYNTAX;
        }
        if (storageGroupNeedsModule) return velmar::cfgcmd::storageModuleRequired();
        return showGroup(r.group, r.index, r.verbose, r.mode, r.module, r.loc);
    }
    // Reached with -o given, with or without -g; the line above has already taken every -g without
    // -o.
    if (r.object) {
        if (r.user || r.list) return syntaxError();
        if (!r.group) {
            VelmarError("The -o option requires that -g also be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        if (storageGroupNeedsModule) return velmar::cfgcmd::storageModuleRequired();
        return showObject(r.group, r.object, r.index, r.mode, r.module, r.loc);
    }
    // From here on neither -g nor -o was given, so only the remaining options have to be excluded.
    if (r.user) {
        if (r.list || r.verbose || r.hasIndex || r.module) {
            VelmarError("Invalid syntax. The -u option is not valid with any other options.");
            return VELMAR_ERR_SYNTAX;
        }
        return VelmarGetConfigDisplayUserInfo(velmarConfigGroupTable, getconfig_u->sval[0], 0);
    }
    if (r.list) {
        if (r.verbose || r.hasIndex || r.module) {
            VelmarError("Invalid syntax. The -h option is not valid with any other options.");
            return VELMAR_ERR_SYNTAX;
        }
        return VelmarGetConfigDisplayGroupList(velmarConfigMappingTable);
    }
    // No display was asked for, as with a lone -v; the command ends with success and no output.
    return 0;
}

} // namespace

extern "C" {

// Collects the options into a Request in a fixed order: module, index, then the flags. The module
// comes first so that its message is printed first, although an error in -i is the status returned
// if both are wrong.
VelmarStatus VelmarGetconfig(int argc, char **argv) {
    // getconfig changes nothing: within its line each property list is read from the platform once.
    velmar::cfg::ReadMemoScope memo;
    velmar::OptionTable table(VelmarGetconfigInit, VelmarGetconfigUninit);
    if (!argv) {
        velmar::traceAssert("getconfig", __LINE__);
        return 0;
    }
    // A failed table build is caught here, before any option pointer is used.
    if (argc < 2 || !table) return syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    Request r;
    // Turns an absent option into a null pointer, the form that the rest of the code tests for.
    auto text = [](struct arg_str *o) { return o->count > 0 ? o->sval[0] : nullptr; };
    r.file = text(getconfig_f);
    r.group = text(getconfig_g);
    r.object = text(getconfig_o);
    r.module = text(getconfig_m);
    VelmarStatus pending = 0;
    if (r.module != nullptr) readModule(r, pending);
    if (getconfig_i->count > 0) {
        if (VelmarStatus s = readIndex(r); s != 0) return s;
    }
    if (pending != 0) return pending;
    r.user = getconfig_u->count > 0;
    r.list = getconfig_h->count > 0;
    r.verbose = getconfig_v->count > 0;
    r.hasIndex = getconfig_i->count > 0;
    // A file name takes the line to the export before any display form is considered; fileForm
    // refuses the options that conflict with it.
    if (r.file != nullptr) return fileForm(r);
    return displayForm(r);
}

// The -f lines appear only for a remote caller, and the module and storage lines follow the
// chassis, so the text differs between systems.
VelmarStatus VelmarGetconfigHelp(void) {
    const uint32_t ctx = VelmarGetOutputContext();
    gVelmarConfigCachedContext = ctx;
    const bool remote = (ctx & VELMAR_IF_REMOTE) != 0;
    velmar::printHelpHead("getconfig");
    VelmarPrint("velmar getconfig -g <group> [-m <module>]");
    VelmarPrint("velmar getconfig -g <group> -o <object> [-m <module>]");
    VelmarPrint("velmar getconfig -g <group> -i <index>");
    VelmarPrint("velmar getconfig -g <group> -o <object> -i <index>");
    VelmarPrint("velmar getconfig -u <username>");
    VelmarPrint("velmar getconfig -h");
    if (remote) VelmarPrint("velmar getconfig -f <filename>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-g : specifies the configuration group to display");
    VelmarPrint("-o : specifies the configuration object to display (used with -g)");
    VelmarPrint("-i : index of indexed group (used with -g) 'nx' is allowed for servers.");
    VelmarPrint("-u : display group associated with a specific user");
    velmar::cfgcmd::printModuleOptionLines();
    VelmarPrint("-h : display all available configuration groups");
    if (remote) VelmarPrint("-f : save ZUL configuration to a file");
    velmar::printHelpSection("Usage Examples:");
    // The pairs must keep this two-column shape, from which printExamples derives the number of
    // rows at compile time.
    static constexpr const char *examples[][2] = {
        {"- Display an entire group, in this case the serial configuration:", "  velmar getconfig -g cfgSerial\n"},
        {"- Display a single object from a particular group:",
         "  velmar getconfig -g cfgSerial -o cfgSerialBaudRate\n"},
        {"- Display an indexed group:", "  velmar getconfig -g cfgUserAdmin -o cfgUserAdminUserName -i 2\n"},
        {"- Display information about a particular user configuration:", "  velmar getconfig -u user55\n"},
        {"- Display information about the session information for a particular server:",
         "  velmar getconfig -g cfgSessionManagement -m server-1\n"},
        {"- Display information about the WEB/SSH/Telnet information for a particular server:",
         "  velmar getconfig -g cfgZulTuning -m server-1\n"},
        {"- Display information about the remote Syslog for a particular server:",
         "  velmar getconfig -g cfgRemoteHosts -m server-1\n"},
        {"- Display information about the quick deploy parameters",
         "  velmar getconfig -g cfgQuickDeploy -o cfgActionOnServerInsertion\n"},
    };
    velmar::cfgcmd::printExamples(examples);
    // These examples contain the highest slot number, known only at run time, so they cannot stand
    // in the constant table above.
    if (storageSledsSupported()) {
        const int max = ZHC_Cap_MaxBladeSlots();
        VelmarPrint("- Display information about the storage mode of the storage module:");
        VelmarPrint("  velmar getconfig -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleStorageMode\n",
                    max);
        VelmarPrint("- Display information about the service tag of the storage module:");
        VelmarPrint("  velmar getconfig -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleServiceTag\n", max);
        VelmarPrint("- Display information about the asset tag of the storage module:");
        VelmarPrint("  velmar getconfig -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleAssetTag\n", max);
    }
    if (remote) {
        VelmarPrint("- Save ZHC configuration to a file:");
        VelmarPrint("  velmar getconfig -f config.txt\n");
    }
    return 0;
}

} // extern "C"
