// Server profile operations: capture, apply, list, assign, unassign, delete and copy server profiles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "cmd_runner.h"
#include "nvext_svc.h"
#include "plat_info.h"
#include "profile_clone.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_getset.h"
#include "velmar_modnames.h"
#include "velmar_mount.h"
#include "velmar_prop.h"

extern "C" {
// Carries out server profile requests. An operation code is looked up in a table that names the
// needed privilege and the handler, and the handler gets the arguments bundled as one
// ProfileRequest. Capture, apply and copy go through exportImportServerProfile_internal, which
// first reads the extended storage list or mounts the share and then calls the profile service.
// Assignments are two configuration entries per server location, read and written by the assign,
// show and unassign handlers. The profile context with its work directory and the static entry
// arrays are shared by the calls, so requests need to run one after another.
char *ProfileDesc = nullptr;
VELMAR_API BlclMacdbPoolContext blclcli_macdb_pool_context = {{0}, "vmacdb", {0}, 1, {0}};
// The profile service calls and the mount checks here work on this one context. Its work directory
// is only a starting value: setWorkDir replaces it with a path for the session before a share is
// used.
VELMAR_API BlclProfileContext blclcli_profile_cntxt = {
    {0}, 100, "All", "/tmp/spvelmar", "REPOSITORY_profileFolder", &blclcli_macdb_pool_context};
VELMAR_API BlclProfileContext *blclcli_profile_cntxt_ptr = &blclcli_profile_cntxt;
}

namespace {

constexpr const char kBaseWorkDir[] = "/tmp/spvelmar";
// The status of a capture refused because the extended storage holds its 16 profiles already.
constexpr uint32_t kStorageFull = 0x1e7;
constexpr const char kFailedRetry[] = "Unable to perform the operation.\n       Wait for some time before retrying the "
                                      "operation. If the issue \n       persists, contact your service provider.";
constexpr const char kShareFull[] =
    "Specified share already has maximum profiles. Maximum 100 profiles can be exported to the share.";

// Gives an empty string instead of null, so the result can go straight to a "%s" in messages and
// configuration keys.
const char *slotText(const BladeLoc *server) {
    const char *t = server ? mms_blade_clt_to_str(server) : nullptr;
    return t ? t : "";
}

// Prints the refusal itself, so a caller only has to return its own status. One matching bit of
// the mask is enough.
bool hasPrivilege(uint32_t bit) {
    if (VelmarGetPrivMask() & bit) return true;
    velmar_debug_print("Admin privilege is absent.");
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return false;
}

// A cleared assignment is stored as the name "=" with an empty location, and either of the two
// alone makes the server count as unassigned. Code that clears an assignment must keep to these
// markers.
struct Assignment {
    std::string name, location;
    bool assigned() const { return !location.empty() && name != "="; }
};

// Reads the name entry and then the location entry of one server. On false the structure may
// already hold the name, so callers must not use it then.
bool readAssignment(const BladeLoc *server, Assignment &a) {
    // The longer key has a fixed part of 57 characters, which leaves 6 for the slot text before
    // snprintf cuts it. A longer prefix needs a larger buffer here and in writeAssignment.
    char key[64], value[65] = {};
    std::snprintf(key, sizeof key, "SDCARD_EXTCFG_BLCL_DEPLOY_assigned_profile_slot_%s", slotText(server));
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, value, sizeof value) != 0) return false;
    a.name = value;
    // The buffer is used for both reads, so it is cleared to keep the profile name from showing
    // through as a location.
    std::memset(value, 0, sizeof value);
    std::snprintf(key, sizeof key, "SDCARD_EXTCFG_BLCL_DEPLOY_assigned_profile_slot_location_%s", slotText(server));
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, value, sizeof value) != 0) return false;
    a.location = value;
    return true;
}

// Writes the name first and the location only if that worked. False can therefore mean that the
// name has been stored while the location still has its earlier value.
bool writeAssignment(const BladeLoc *server, const char *name, const char *location) {
    char key[64];
    std::snprintf(key, sizeof key, "SDCARD_EXTCFG_BLCL_DEPLOY_assigned_profile_slot_%s", slotText(server));
    if (cfgSetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, name) != 0) return false;
    std::snprintf(key, sizeof key, "SDCARD_EXTCFG_BLCL_DEPLOY_assigned_profile_slot_location_%s", slotText(server));
    return cfgSetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, location) == 0;
}

void printAssignmentRow(const BladeLoc *server, const Assignment &a) {
    char name[19];
    std::snprintf(name, sizeof name, "server-%s", slotText(server));
    // The location "0" stands for the extended storage and is what assignStored writes; another
    // non-empty value is shown as a network share. The stored name has no extension, so ".xml" is
    // added for display.
    if (a.assigned()) {
        const std::string profile = a.name + ".xml";
        VelmarPrint(" %-16s %-32s %s", name, a.location == "0" ? "Extended Storage" : "Network Share", profile.c_str());
    } else {
        VelmarPrint(" %-16s %-32s %s", name, "", "Profile Not Assigned");
    }
}

// Checks a server before a profile operation; 0 when it may go on.
VelmarStatus checkServer(BladeLoc *server, bool refuseAbsent) {
    uint8_t present = 0;
    BladeSlotInfo info;
    std::memset(&info, 0, sizeof info);
    if (uint32_t rc = bm_is_blade_present(server, &present); rc != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return rc;
    }
    if (uint32_t rc = bm_get_blade_slot_info(server->slot, &info); rc != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return rc;
    }
    // The extension test counts only for an absent server, and a master slot of 0 means that the
    // slot is not an extension. It comes before the plain absence test so that the user is told
    // which slot holds the real server.
    if (const int master = VelmarExtensionMasterSlot(server->slot, &info); !present && master != 0) {
        VelmarError("Server in slot %d is an extension of the server in slot %d.", server->slot, master);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // Capture and apply refuse an empty slot. Showing or removing an assignment passes false here,
    // because the assignment belongs to the slot and can be handled without a server in it.
    if (!present && refuseAbsent) {
        VelmarError("Server %s is not present.", slotText(server));
        return VELMAR_ERR_REFUSED_STATE;
    }
    return VELMAR_OK;
}

// Walks every server location of the chassis: sub-slot 0 alone, or sub-slots 1 to the slot's maximum.
template <typename Fn>
VelmarStatus forEachLocation(Fn fn, bool &slotReadFailed) {
    // Slots count from 1. The walk ends at the first status from fn that is not VELMAR_OK and
    // returns it; slotReadFailed is set only when the slot information could not be read, which
    // lets callers tell that case from a failure inside fn.
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    for (uint32_t slot = 1; slot <= slots; ++slot) {
        BladeSlotInfo info;
        std::memset(&info, 0, sizeof info);
        if (bm_get_blade_slot_info(slot, &info) != 0) {
            slotReadFailed = true;
            return VELMAR_ERR_FAILED;
        }
        const uint32_t subs = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus & 0xFF));
        // With a maximum of 0 the loop runs once, for sub-slot 0. With a maximum of 4 it starts at
        // 1 and visits 1, 2, 3 and 4, leaving out sub-slot 0.
        for (uint32_t sub = subs == 0 ? 0 : 1; sub <= subs; ++sub) {
            BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)};
            if (VelmarStatus s = fn(loc); s != VELMAR_OK) return s;
        }
    }
    return VELMAR_OK;
}

// The service is told that there is room for 100 entries, so the caller's array must have at least
// that many. The count is reset first and is 0 if the call fails without setting it.
bool readStoredList(uint16_t &count, BlclProfileEntry *entries) {
    count = 0;
    return blcl_get_profiles_info(&count, entries, 100, blclcli_profile_cntxt_ptr) == 0;
}

// Cuts at the first dot, not the last: "web.v2.xml" becomes "web". Null gives an empty base, and
// the limit of 73 characters matches the 74-byte name buffer, with its end byte, in
// prepareNetworkShare.
std::string baseOf(const char *name) {
    std::string base = name ? name : "";
    if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
    if (base.size() > 73) base.resize(73);
    return base;
}

// Session 12 gets "/tmp/spvelmar_12". The path stays in the shared context after the call, where
// the mount, the service calls and the later clean-up pick it up.
void setWorkDir(uint32_t sid) {
    std::snprintf(blclcli_profile_cntxt.workDir, sizeof blclcli_profile_cntxt.workDir, "%s_%u", kBaseWorkDir, sid);
}

// The messages of the share and profile-count checks, by status.
constexpr velmar::CodeText kProfileCountMessages[] = {
    {3, "The remote file location is not accessible or reachable.\n\tConfirm that the path and credentials to remote "
        "file are correct,\n\tand check that the ZHC can connect to the network address."},
    {19, "Invalid share type specified.\n       See the subcommand help text for supported share types."},
    {21, kShareFull},
    {22, "Username and password is not required for NFS share type."},
    {23, "Both Username and Password must be specified."},
    {24, "An internal error has occurred, do zulreset/reboot in case of any issue with successive get commands."},
    {25, velmar::kZul917Message},
};

// One server-profile request as the operations see it.
struct ProfileRequest {
    // The pointers are borrowed from the caller and must stay valid until the handler returns.
    // Location, user and password may be null for operations that do not need them.
    const char *name, *location, *user, *password;
    BladeLoc *server;
    uint32_t sessionId;
    uint32_t operation;
};

// The share of a profile transfer, checked and mounted where needed; 0, or the share status.
uint32_t prepareNetworkShare(const ProfileRequest &r, std::string &base) {
    // The work directory has to be set before is_share_mounted and mount_utility are called,
    // because it is the mount point they deal with.
    setWorkDir(r.sessionId);
    char path[321] = {}, address[256] = {}, parsedBase[74] = {};
    // The start value 3 is neither of the two types handled below, so a parser that leaves it
    // untouched leads to the share type error at the end.
    uint32_t shareType = 3;
    if (ParseAndGetIpAndCompletePath(r.name, r.location, path, sizeof path, address, sizeof address, &shareType,
                                     parsedBase) != 0)
        return PLAT_ERR_BLCL_SHARE_UNRESOLVED;
    // set hands on the name without its ".xml" already: a name without a dot is its own base name.
    base = baseOf(r.name);
    // A name that begins with a dot, such as ".xml", has an empty base and is refused before
    // anything is mounted.
    if (base.empty()) return PLAT_ERR_BLCL_SHARE_UNRESOLVED;
    // A CIFS share needs both user and password, and this is tested even when the share is already
    // mounted. An empty string passes, since only null counts as missing.
    if (shareType == 1) {
        if (r.user == nullptr || r.password == nullptr) return PLAT_ERR_BLCL_CIFS_CREDENTIALS;
        if (is_share_mounted(blclcli_profile_cntxt_ptr)) return 0;
        char userCopy[257];
        std::snprintf(userCopy, sizeof userCopy, "%s", r.user);
        // mount_utility reports success with 1, unlike the service calls here that use 0, so
        // anything else becomes the mount error.
        return mount_utility(r.location, userCopy, r.password, blclcli_profile_cntxt.workDir) != 1
                   ? PLAT_ERR_BLCL_MOUNT_FAILED
                   : 0;
    }
    // For NFS a single credential is already a reason to refuse. Of the results of the format
    // check only PLAT_ERR_BLCL_NFS_FORMAT stops the request; others go on to the mount.
    if (shareType == 2) {
        if (r.user != nullptr || r.password != nullptr) return PLAT_ERR_BLCL_NFS_CREDENTIALS;
        if (ValidateNFSShareFormat(r.location) == PLAT_ERR_BLCL_NFS_FORMAT) return PLAT_ERR_BLCL_NFS_FORMAT;
        if (is_share_mounted(blclcli_profile_cntxt_ptr)) return 0;
        return mount_utility(r.location, nullptr, nullptr, blclcli_profile_cntxt.workDir) != 1
                   ? PLAT_ERR_BLCL_MOUNT_FAILED
                   : 0;
    }
    return PLAT_ERR_BLCL_SHARE_TYPE;
}

// Copies a stored profile between the extended storage and a share; unmounts the share afterwards.
uint32_t copyProfile(const ProfileRequest &r, const std::string &base, bool &unmountFailed) {
    // In the calls below 0 selects the extended storage and 1 the share, so the source and the
    // target always get opposite values: a copy to the share reads with 0 and adds with 1.
    const bool toShare = r.operation == PROFILE_OP_COPY_TO_SHARE;
    char *data = nullptr;
    uint32_t result =
        blcl_conf_get_config_data_location(base.c_str(), &data, toShare ? 0 : 1, blclcli_profile_cntxt_ptr);
    if (result == 0) {
        char *rewritten = nullptr;
        const char *payload = data;
        // Only a copy to the share looks at the version. A profile of version 2 or lower is
        // rewritten with its name first; if that fails, the data goes out as it was read.
        if (toShare && blcl_get_stored_profile_version(data) <= 2 &&
            blcl_export_with_name_desc(&rewritten, data, base.c_str(), blclcli_profile_cntxt_ptr) == 0)
            payload = rewritten;
        char emptyDescription[129] = {};
        result = blcl_conf_add_profile_location(base.c_str(), emptyDescription, payload, toShare ? 1 : 0,
                                                blclcli_profile_cntxt_ptr);
        // The payload points into one of these two buffers, so neither may be freed before the
        // profile has been added. Freeing a pointer that is still null does nothing, which covers
        // the paths without a rewrite or without data.
        std::free(rewritten);
    }
    std::free(data);
    // This also runs after a failed copy, so an error does not leave the share mounted.
    if (is_share_mounted(blclcli_profile_cntxt_ptr)) {
        const char *umount[] = {"umount", "-l", blclcli_profile_cntxt.workDir, nullptr};
        const char *rm[] = {"rm", "-rf", blclcli_profile_cntxt.workDir, nullptr};
        // The order matters: the || starts rm only when umount returned 0. Otherwise the recursive
        // delete could reach the files of a share that is still mounted.
        unmountFailed = execv_rpc("/bin/umount", const_cast<char *const *>(umount), nullptr) != 0 ||
                        execv_rpc("/bin/rm", const_cast<char *const *>(rm), nullptr) != 0;
    }
    return result;
}

// The refusal of a capture, by the status of the profile service.
void reportCaptureFailure(uint32_t result, const std::string &base, const BladeLoc *server) {
    switch (result) {
    case BLCL_ERR_SHARE_FULL_CAPTURE: VelmarError("%s", kShareFull); break;
    case BLCL_ERR_FILE_EXISTS:
        VelmarError("Unable to export server profile, Because %s file is already exists.\n       Use different file "
                    "name for export.",
                    base.c_str());
        break;
    case BLCL_ERR_IN_PROGRESS:
        VelmarError("An import or export operation is currently in progress.\n       Wait until the current import "
                    "or export operation is complete.");
        break;
    case kStorageFull:
        VelmarError("Extended Storage contains the maximum number (16) of profiles. Delete one or more profiles in\n"
                    "      the extended storage or create the profile in Network share.");
        break;
    default: VelmarError("Unable to capture profile from server in slot %s.", slotText(server)); break;
    }
}

// ------------------------------------------------------------------ the operations of exportImportServerProfile

BlclProfileEntry gStoredEntries[100];

VelmarStatus listStored(const ProfileRequest &) {
    uint16_t count = 0;
    if (!readStoredList(count, gStoredEntries)) {
        VelmarError("Unable to list server profiles.Make sure valid server profiles are stored in share provided.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (count == 0) {
        VelmarError("No server profiles were stored to display.");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("%-8s %-20s %-32s %s", "<S.No>", "<Location>", "<Profile Name>", "<Profile Description>");
    // The second bound keeps the loop inside the array if the service reports more entries than it
    // was given room for.
    for (uint16_t i = 0; i < count && i < 100; ++i) {
        char shown[36];
        // At most 31 characters of the name, 4 for ".xml" and the end byte add up to exactly the
        // 36 bytes of the buffer.
        std::snprintf(shown, sizeof shown, "%.31s.xml", gStoredEntries[i].name);
        VelmarPrint("%-8d %-20s %-32s %s", i + 1, "Extended Storage", shown, gStoredEntries[i].description);
    }
    return VELMAR_OK;
}

VelmarStatus deleteStored(const ProfileRequest &r) {
    const char *name = r.name ? r.name : "";
    // The 0 selects the extended storage. The name goes to the service as given, without the cut
    // that baseOf makes for copying and assigning.
    if (blcl_delete_profile_location(name, 0, blclcli_profile_cntxt_ptr) != 0) {
        VelmarError("Unable to delete server profile.Make sure server profile specified is valid and exists in "
                    "share.");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Successfully deleted %s server profile from share.", name);
    return VELMAR_OK;
}

VelmarStatus copyStored(const ProfileRequest &r) {
    const uint32_t result =
        exportImportServerProfile_internal(r.name, r.location, r.user, r.password, r.server, r.sessionId, r.operation);
    const std::string base = baseOf(r.name);
    // The internal function reports share and unmount failures itself but returns other copy
    // errors without text, so their messages are chosen here. The caller sees only
    // VELMAR_ERR_FAILED for each of them.
    if (result == 0) {
        VelmarPrint(r.operation == PROFILE_OP_COPY_TO_SHARE
                        ? "Successfully copied server profile %s from extended storage to network share"
                        : "Successfully copied server profile %s from network share to extended storage",
                    base.c_str());
        return VELMAR_OK;
    }
    if (result == BLCL_ERR_FILE_EXISTS)
        VelmarError("Unable to copy server profile, Because %s file is already exists.\n       Use different file "
                    "name and retry the operation.",
                    base.c_str());
    else if (result == BLCL_ERR_SHARE_FULL_COPY) VelmarError("%s", kShareFull);
    else if (result == BLCL_ERR_INVALID_NAME)
        VelmarError("Unable to perform requested operation, Because invalid file name specified.");
    else VelmarError("Unable to copy server profile to destination.");
    return VELMAR_ERR_FAILED;
}

VelmarStatus assignStored(const ProfileRequest &r) {
    const char *name = r.name ? r.name : "";
    auto fail = [&]() {
        VelmarError("Unable to assign profile %s to server-%s. Make sure server profile exists and is valid at given "
                    "location.",
                    name, slotText(r.server));
        return VELMAR_ERR_FAILED;
    };
    // A profile on a share is first copied into the extended storage, and the assignment then
    // refers to that copy. With no location, or with "extended" in any letter case, the profile
    // must be stored there already.
    if (r.location != nullptr && !textkit::equalNoCase(r.location, "extended") &&
        exportImportServerProfile_internal(r.name, r.location, r.user, r.password, r.server, r.sessionId,
                                           PROFILE_OP_COPY_TO_STORAGE) != 0)
        return fail();
    uint16_t count = 0;
    if (!readStoredList(count, gStoredEntries)) return fail();
    const BlclProfileEntry *match = nullptr;
    const std::string wanted = baseOf(r.name);
    // The search ignores letter case, and the first match wins. The spelling found in the storage
    // is what gets written, so "WEB.xml" is assigned as "web" if the stored entry is named that
    // way.
    for (uint16_t i = 0; i < count && i < 100 && match == nullptr; ++i)
        if (textkit::equalNoCase(gStoredEntries[i].name, wanted.c_str())) match = &gStoredEntries[i];
    if (match == nullptr) return fail();
    if (!writeAssignment(r.server, match->name, "0")) {
        VelmarError("%s", kFailedRetry);
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Successfully assigned profile %s to server-%s.", name, slotText(r.server));
    return VELMAR_OK;
}

VelmarStatus unassignAll(const ProfileRequest &) {
    bool slotFailed = false, removedAny = false;
    // The walk stops at the first failed read or write, and assignments cleared before that point
    // stay cleared. Locations without an assignment are not written.
    const VelmarStatus s = forEachLocation(
        [&](const BladeLoc &loc) -> VelmarStatus {
            Assignment a;
            if (!readAssignment(&loc, a)) return VELMAR_ERR_FAILED;
            if (a.assigned()) {
                if (!writeAssignment(&loc, "=", "")) return VELMAR_ERR_FAILED;
                removedAny = true;
            }
            return VELMAR_OK;
        },
        slotFailed);
    if (s != VELMAR_OK) {
        if (slotFailed) VelmarError("%s", VELMAR_MSG_FAILED);
        VelmarError("Unable to remove profile assigned to all blades.");
        return VELMAR_ERR_FAILED;
    }
    // A walk that succeeds but finds nothing to clear is reported as a failure, which is why
    // removals are tracked apart from the status.
    if (!removedAny) {
        VelmarError("Unable to remove profile assigned to all blades. Because profiles are not assigned to any "
                    "blade.");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Successfully removed profiles assigned to all blades.");
    return VELMAR_OK;
}

// The assignment of one server: shown, or removed.
VelmarStatus assignedToServer(const ProfileRequest &r) {
    if (VelmarStatus s = checkServer(r.server, false); s != VELMAR_OK) return s;
    Assignment a;
    if (!readAssignment(r.server, a)) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    // Two operations share this handler: whatever is not the show operation goes on to remove the
    // assignment. A new table row using it would therefore clear the entry unless this test is
    // extended.
    const bool show = r.operation == PROFILE_OP_SHOW_ASSIGNED;
    if (!a.assigned()) {
        VelmarError("Unable to %s server profiles assigned to server-%s, Because server profile is not assigned to "
                    "this server.",
                    show ? "list" : "delete", slotText(r.server));
        return VELMAR_ERR_FAILED;
    }
    if (show) {
        VelmarPrint(" %-16s %-32s %s", "<Server>", "<Profile Location>", "<Profile Assigned>");
        printAssignmentRow(r.server, a);
        return VELMAR_OK;
    }
    if (!writeAssignment(r.server, "=", "")) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Successfully removed profile assgined to server-%s.", slotText(r.server));
    return VELMAR_OK;
}

VelmarStatus showAllAssigned(const ProfileRequest &) {
    VelmarPrint(" %-16s %-32s %s", "<Server>", "<Profile Location>", "<Profile Assigned>");
    bool slotFailed = false, any = false;
    // Unassigned locations get a row as well, so the flag stays false only if no location was
    // visited, for example with a slot count of 0. Rows already printed remain when a later read
    // fails.
    const VelmarStatus s = forEachLocation(
        [&](const BladeLoc &loc) -> VelmarStatus {
            Assignment a;
            if (!readAssignment(&loc, a)) return VELMAR_ERR_FAILED;
            printAssignmentRow(&loc, a);
            any = true;
            return VELMAR_OK;
        },
        slotFailed);
    if (s != VELMAR_OK || !any) {
        if (slotFailed) VelmarPrint("%s", VELMAR_MSG_FAILED);
        VelmarError("Unable to list profiles assigned.");
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

// Capture from or apply to a present server whose remote inquiry is on.
VelmarStatus captureOrApply(const ProfileRequest &r) {
    // The null test on the server has to stand before the look at its slot. Slot 0 is refused
    // because the chassis slots count from 1.
    if (r.name == nullptr || r.location == nullptr || r.server == nullptr || r.server->slot == 0) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = checkServer(r.server, true); s != VELMAR_OK) return s;
    if (blcl_is_rvinq_enabled(r.server) == 0) {
        VelmarError("Unable to initiate server profile operation for server in slot %s: RVINQ disabled. Enable "
                    "RVINQ and retry the operation.",
                    slotText(r.server));
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The status is passed on unchanged, since the internal function already prints the outcome of
    // a capture or apply.
    return exportImportServerProfile_internal(r.name, r.location, r.user, r.password, r.server, r.sessionId,
                                              r.operation);
}

// Each operation with the right it needs (none: anyone who may run get or set) and its rules.
struct ProfileOperation {
    // A privilege of 0 makes the dispatcher skip the check. The handler gets the operation code in
    // the request, so one function can serve several rows.
    uint32_t operation;
    uint32_t privilege;
    VelmarStatus (*run)(const ProfileRequest &);
};
// An operation without a row here is refused by exportImportServerProfile. Listing and showing
// need no extra right, while the operations that change or transfer something do.
constexpr ProfileOperation kProfileOperations[] = {
    {PROFILE_OP_CAPTURE, VELMAR_PRIV_SERVER_ADMIN, captureOrApply},
    {PROFILE_OP_APPLY, VELMAR_PRIV_SERVER_ADMIN, captureOrApply},
    {PROFILE_OP_LIST_STORED, 0, listStored},
    {PROFILE_OP_ASSIGN, VELMAR_PRIV_SERVER_ADMIN, assignStored},
    {PROFILE_OP_SHOW_ASSIGNED, 0, assignedToServer},
    {PROFILE_OP_SHOW_ALL_ASSIGNED, 0, showAllAssigned},
    {PROFILE_OP_DELETE_STORED, VELMAR_PRIV_CONFIG_ADMIN, deleteStored},
    {PROFILE_OP_UNASSIGN, VELMAR_PRIV_SERVER_ADMIN, assignedToServer},
    {PROFILE_OP_UNASSIGN_ALL, VELMAR_PRIV_SERVER_ADMIN, unassignAll},
    {PROFILE_OP_COPY_TO_SHARE, VELMAR_PRIV_CONFIG_ADMIN, copyStored},
    {PROFILE_OP_COPY_TO_STORAGE, VELMAR_PRIV_CONFIG_ADMIN, copyStored},
};

const ProfileOperation *profileOperation(uint32_t operation) {
    for (const ProfileOperation &op : kProfileOperations)
        if (op.operation == operation) return &op;
    return nullptr;
}

} // namespace

extern "C" {

void MapReturnCodeForProfileCount(uint32_t code) {
    // A code without an entry in the table yields a null text and so the general failure message.
    const char *text = velmar::textOf(kProfileCountMessages, code);
    VelmarError("%s", text != nullptr ? text : "velmar command failed");
}

void MapReturnCodeForServerProfiles(uint32_t code) { MapReturnCodeForProfileCount(code); }

// Passes only if bit 27 of the first word is clear, its bits 11 to 14 hold the value 4, and the
// second word is 0. So 0x2000 passes and 0x2800 does not. A buffer left at zero fails too, because
// 0 is not 0x2000.
VelmarStatus isExtendedStorageOK(void) {
    char record[584] = {}, status[48] = {};
    nvext_system_getstatus(record, status);
    uint32_t word0 = 0, word1 = 0;
    // Copying the bytes avoids reading a char buffer through an integer pointer, which alignment
    // and aliasing rules do not allow.
    std::memcpy(&word0, status, 4);
    std::memcpy(&word1, status + 4, 4);
    const bool ok = (word0 & (1u << 27)) == 0 && (word0 & 0x7800u) == 0x2000u && word1 == 0;
    return ok ? VELMAR_OK : VELMAR_ERR_FAILED;
}

// The return value tells whether the status could be read, not whether the operation succeeded: a
// failed capture or apply is printed and still gives VELMAR_OK. A failure result with a state
// other than 2 or 4 prints nothing.
VelmarStatus checkStatusForServerProfile(BladeLoc *server) {
    static constexpr const char *kStates[] = {
        "No Operation in progress.", "Server profile export operation is in progress.",
        "Server profile export operation has completed.", "Server profile import operation is in progress.",
        "Server profile import operation has completed."};
    BlclStatusRecord record{};
    if (uint32_t rc = blcl_get_status(server, &record, blclcli_profile_cntxt_ptr); rc != 0) return rc;
    if (record.result != 0) {
        if (record.state == 2) VelmarPrint("Unable to capture profile from server in slot %s.", slotText(server));
        if (record.state == 4) VelmarPrint("Unable to apply profile to server in slot %s.", slotText(server));
    } else if (record.state <= 4) {
        VelmarPrint("%s", kStates[record.state]);
    }
    return VELMAR_OK;
}

// Does the transfer without checking privileges; exportImportServerProfile does that before a
// handler gets here. The server must not be null even for a copy, where it only serves the
// description text.
VelmarStatus exportImportServerProfile_internal(const char *name, const char *location, const char *user,
                                                const char *password, BladeLoc *server, uint32_t sessionId,
                                                uint32_t operation) {
    if (name == nullptr || location == nullptr || server == nullptr) return VELMAR_ERR_FAILED;
    const ProfileRequest r{name, location, user, password, server, sessionId, operation};
    // For a copy the location names the share in both directions, and the operation code decides
    // which way the data goes. A location of "extended" needs no mount, only the list of stored
    // profiles.
    const bool toStorage = textkit::equalNoCase(location, "extended");
    std::string base = toStorage ? baseOf(name) : std::string();
    uint32_t shareStatus = 0;
    uint16_t storedCount = 0;
    // Being static, the array takes no stack space and is kept apart from gStoredEntries. Only the
    // count is used, for the capacity test of a capture.
    static BlclProfileEntry entries[100];
    if (toStorage) shareStatus = readStoredList(storedCount, entries) ? 0u : uint32_t{PLAT_ERR_BLCL_SHARE_UNRESOLVED};
    else shareStatus = prepareNetworkShare(r, base);
    if (shareStatus != 0) {
        // The status is passed by address, so the message and the returned value use whatever the
        // call leaves in it.
        MapStatusToErrorMessage(&shareStatus);
        MapReturnCodeForServerProfiles(shareStatus);
        return shareStatus;
    }
    char description[256];
    // A description set in the global takes the place of the default text. It is cut to 255
    // characters and is neither freed nor reset here.
    if (ProfileDesc != nullptr) std::snprintf(description, sizeof description, "%s", ProfileDesc);
    else std::snprintf(description, sizeof description, "Server profile for server-%s", slotText(server));
    const uint32_t shareFlag = toStorage ? 0 : 1;
    uint32_t result = 0;
    if (operation == PROFILE_OP_COPY_TO_SHARE || operation == PROFILE_OP_COPY_TO_STORAGE) {
        bool unmountFailed = false;
        result = copyProfile(r, base, unmountFailed);
        // A failed unmount outweighs the copy result, so a copy that reached its target is still
        // reported as failed.
        if (unmountFailed) {
            VelmarError("Unable to unmount CIFS share mounted with current SMB version.");
            return VELMAR_ERR_FAILED;
        }
    } else if (operation == PROFILE_OP_CAPTURE) {
        // With 15 stored profiles a capture goes ahead and becomes the sixteenth; with 16 it is
        // refused before the service is called. For a share the count stays 0, and the limit is
        // left to the service.
        result = (toStorage && storedCount > 15) ? kStorageFull
                                                 : blcl_add_profile_location(server, base.c_str(), description,
                                                                             shareFlag, blclcli_profile_cntxt_ptr);
    } else if (operation == PROFILE_OP_APPLY) {
        result = blcl_apply_profile_location(base.c_str(), server, 1, shareFlag, blclcli_profile_cntxt_ptr);
    }
    // Capture and apply have only been started at this point, so the user is told how to ask for
    // the state: "get" after a capture, "set" after an apply. A copy is complete, and copyStored
    // prints its message.
    if (result == 0) {
        if (operation == PROFILE_OP_CAPTURE || operation == PROFILE_OP_APPLY)
            VelmarPrint("Server profile operation initiated successfully. Check the status of operation using the "
                        "command \"velmar %s -m server-%s -s\".",
                        operation == PROFILE_OP_CAPTURE ? "get" : "set", slotText(server));
        return VELMAR_OK;
    }
    if (operation == PROFILE_OP_CAPTURE) reportCaptureFailure(result, base, server);
    else if (operation == PROFILE_OP_APPLY)
        VelmarError("Unable to apply profile to server in slot %s.", slotText(server));
    blcl_free_muxobj();
    return result;
}

VelmarStatus exportImportServerProfile(const char *name, const char *location, const char *user, const char *password,
                                       BladeLoc *server, uint32_t sessionId, uint32_t operation) {
    // The lookup comes first because the needed privilege is in the row. An unknown operation
    // fails without a message, whereas a missing privilege has been reported by hasPrivilege.
    const ProfileOperation *op = profileOperation(operation);
    if (op == nullptr) return VELMAR_ERR_FAILED;
    if (op->privilege != 0 && !hasPrivilege(op->privilege)) return VELMAR_ERR_PRIVILEGE;
    return op->run(ProfileRequest{name, location, user, password, server, sessionId, operation});
}

} // extern "C"
