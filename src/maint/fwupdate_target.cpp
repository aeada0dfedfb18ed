// fwupdate target operations: image location buffers, the status text and status line of a target, binding
// an image location, preparing an uploaded image, the status listings of -s -m all, and the runner steps
// that every target runner shares.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "fwupd_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_fwupdate.h"
#include "velmar_modnames.h"

namespace {

constexpr const char *kSrc = "fwupdate_target";
constexpr const char *kStatusFailed = "Unable to get firmware update status.";
constexpr const char *kOtherTargets = "Update in progress on other targets.";
constexpr const char *kInitiated =
    "Firmware update has been initiated.  This update process may take\nseveral minutes to complete.";

// FwupdateStateText looks a word up here by its whole upper half, not bit by bit, because entries
// share bits: 0x80020000 contains both 0x80000000 and 0x00020000, and each of the three has its
// own text. A new state therefore needs its own row, even when it combines known bits.
// FWUP_STATE_READY is handled before the lookup, in FwupdateShowTargetStatus.
constexpr velmar::CodeText kStateTexts[] = {
    {0x00010000u, "Firmware update completed."},
    {0x00020000u, "Preparing for firmware update. Please wait..."},
    {0x00040000u, "Verifying firmware image"},
    {0x00080000u, "Stopping Services"},
    {0x00100000u, "Checksumming Image"},
    {0x00200000u, "Firmware update in progress"},
    {0x00400000u, "Firmware update is not currently in progress"},
    {0x01000000u, "Resetting the ZHC. Please wait..."},
    {0x02000000u, "Checksum Failed"},
    {0x08000000u, "File transfer in progress"},
    {0x10000000u, "File transfer failed"},
    {0x20000000u, "File transfer complete"},
    {0x40000000u, "Firmware update operation failed."},
    {0x80000000u, "Cannot update ZHC firmware: The uploaded firmware version does not support the current hardware "
                  "configuration."},
    {0x80020000u, "Invalid firmware: The uploaded firmware image does not contain a verification signature"},
    {0x80040000u, "Invalid firmware: The uploaded firmware image validation was unsuccessful"},
    {0x80080000u, "Firmware downgrade is unsuccessful: a downgrade to this firmware version is not supported"},
    {0x80100000u, "Firmware downgrade is unsuccessfull. A firmware downgrade is not supported when FIPS mode is "
                  "enabled. Disable FIPS mode and continue downgrade firmware"},
    {0x90000000u, "Image not recognized."},
    {0xA0000000u, "Invalid firmware: The uploaded firmware image is not valid on this hardware. Retry the operation "
                  "with a valid firmware image."},
    {0xB0000000u, "Unable to update the Zenhub firmware because of an internal error.\n Reset the ZHC and retry the "
                  "operation."},
};

using velmar::fwupdate::newInventoryBuffer;
using velmar::fwupdate::traceStatus;

// Prints a target's line: the name column of 68 characters, one blank and the text. False for a type without
// a status line.
bool printLine(const FwupdateInventoryEntry &e, const char *text, bool asError) {
    // Both functions take the same printf-style arguments, so the choice of output is made once
    // and each branch below serves normal lines and error lines alike.
    auto out = asError ? VelmarError : VelmarPrint;
    if (FwupdateIsType(&e, FwupdateTypeZhc)) {
        out("%-*.*s %s", 68, 68, e.attributes == 1 ? "zhc-active" : "zhc-standby", text);
    } else if (FwupdateIsType(&e, FwupdateTypeServer)) {
        // The pieces add up to the same 68 columns as the other names: 7 for "server-", at least 2
        // for the location and 59 blanks, made by padding an empty string. A change to the prefix
        // needs the matching change to 59.
        out("%s%-2s%*.*s %s", "server-", fup_map_entity_to_loc_str(&e), 59, 59, "", text);
    } else if (FwupdateIsType(&e, FwupdateTypeKvm)) {
        out("%-*.*s %s", 68, 68, "kvm", text);
    } else if (FwupdateIsType(&e, FwupdateTypeIomInf)) {
        // Again 68 columns: 7 for "iominf-", 1 digit and 60 blanks. The width of 1 is a minimum,
        // so a module number of two digits is printed in full and moves the text one column to the
        // right.
        out("%s%*.*d%*.*s %s", "iominf-", 1, 1, e.moduleNumber, 60, 60, "", text);
    } else {
        return false;
    }
    return true;
}

// The service's privilege refusal becomes the privileges message; true when it was one.
bool privilegeRefusal(uint32_t rc) {
    // Callers return VELMAR_ERR_PRIVILEGE after a true result, so the service's own code does not
    // reach their caller. Any other status prints nothing here and is left for the caller to
    // report.
    if (rc != FWUP_ERR_PRIVILEGE) return false;
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return true;
}

// The inventory entries into the buffer; 0, or the service's status after the message.
VelmarStatus fetchInventory(FwupdateInventoryEntry *entries, const FwupdateInventoryQuery &query) {
    // The capacity passed is always FWUP_INVENTORY_MAX, whatever count the caller holds, so the
    // buffer must have room for that many entries. newInventoryBuffer allocates exactly this size.
    const uint32_t rc = fup_inventory(entries, FWUP_INVENTORY_MAX, &query);
    if (rc == 0) return VELMAR_OK;
    VelmarError("Unable to retrieve firmware inventory");
    traceStatus(kSrc, __LINE__, "fup_inventory() failed", rc);
    return rc;
}

// The controller path mapped to where the file lives.
std::string mapped(const char *controllerPath) {
    char buf[4096];
    const char *p = plat_path(controllerPath, buf, sizeof buf);
    // A failed mapping comes back as an empty string, so callers must test empty() before they
    // hand the result to a file call.
    return p ? std::string(p) : std::string();
}

} // namespace

extern "C" {

const uint8_t FwupdateTypeZhc[16] = FWUP_TYPE_ZHC_BYTES;
const uint8_t FwupdateTypeServer[16] = FWUP_TYPE_SERVER_BYTES;
const uint8_t FwupdateTypeIomInf[16] = FWUP_TYPE_IOMINF_BYTES;
const uint8_t FwupdateTypeKvm[16] = FWUP_TYPE_KVM_BYTES;

// The block holds one zero byte, the text, its terminator and the extra bytes: "abc" with extra 1
// takes 3 + 2 + 1 = 6 bytes, with the text at offset 1. calloc leaves the lead byte and the extra
// bytes zero. The caller owns the result and gives it back through FwupdateFreeUrlBuffer; a null
// url or a failed allocation gives null.
FwupdateUrlBuffer *FwupdateMakeUrlBuffer(const char *url, size_t extra) {
    if (url == nullptr) return nullptr;
    const size_t n = std::strlen(url);
    auto *b = static_cast<FwupdateUrlBuffer *>(std::calloc(1, n + 2 + extra));
    if (b == nullptr) return nullptr;
    std::memcpy(b + 1, url, n + 1);
    return b;
}

void FwupdateFreeUrlBuffer(FwupdateUrlBuffer *location) {
    if (location == nullptr) return;
    // An FTP location carries a password: nothing of it stays behind in freed memory.
    volatile char *p = location;
    // The writes go through a volatile pointer because a compiler may drop ordinary writes to
    // memory that is about to be freed. The length is taken once, before the first write, since
    // clearing the text would shorten what strlen sees. The 2 covers the lead byte and the
    // terminator.
    for (size_t i = 0, n = std::strlen(location + 1) + 2; i < n; ++i) p[i] = '\0';
    std::free(location);
}

// Skips the lead byte. A null location reads as an empty text, which lets FwupdateLoggableUrl work
// without its own null check.
const char *FwupdateUrlText(const FwupdateUrlBuffer *location) { return location ? location + 1 : ""; }

// Produces the form of a location that may go to traces and logs. The output is cut to size and
// still terminated, so a long URL loses its tail only in the log, not in the call to the service.
void FwupdateLoggableUrl(const FwupdateUrlBuffer *location, char *out, size_t size) {
    if (out == nullptr || size == 0) return;
    std::string_view url = FwupdateUrlText(location);
    if (url.substr(0, 6) == "ftp://") {
        const size_t at = url.rfind('@');
        if (at != std::string_view::npos) {
            std::snprintf(out, size, "ftp://%.*s", static_cast<int>(url.size() - at - 1), url.data() + at + 1);
            return;
        }
    }
    std::snprintf(out, size, "%.*s", static_cast<int>(url.size()), url.data());
}

// A null entry is of no type and gives 0. typeId is compared over 16 bytes without a null check,
// so callers pass one of the FwupdateType constants.
int FwupdateIsType(const FwupdateInventoryEntry *entry, const uint8_t typeId[16]) {
    return entry != nullptr && std::memcmp(entry->entityType, typeId, 16) == 0 ? 1 : 0;
}

int FwupdateIsServerTarget(const uint8_t typeId[16]) {
    return typeId != nullptr && std::memcmp(typeId, FwupdateTypeServer, 16) == 0 ? 1 : 0;
}

const char *FwupdateStateText(uint32_t stateWord) {
    // The lower 16 bits are not part of the state and would spoil the lookup: 0x00200005 becomes
    // 0x00200000 and reads "Firmware update in progress".
    const uint32_t state = stateWord & 0xFFFF0000u;
    const char *text = velmar::textOf(kStateTexts, state);
    return text != nullptr ? text : "Current firmware update status is unknown";
}

// Reads the state from the service, then replaces it where something else decides the text: a
// server whose controller cannot be read or is of a later generation gets a fixed text, and a
// ready target may be held back by another update. With withName zero only the text is printed;
// otherwise printLine adds the name column.
VelmarStatus FwupdateShowTargetStatus(const FwupdateInventoryEntry *entry, int withName) {
    if (entry == nullptr) {
        velmar::traceAssert(kSrc, __LINE__);
        VelmarError("%s", kStatusFailed);
        return VELMAR_ERR_FAILED;
    }
    uint32_t record[3] = {0, 0, 0};
    if (const uint32_t rc = fup_status(entry, record); rc != 0) {
        traceStatus(kSrc, __LINE__, "fup_status() failed", rc);
        VelmarError("%s", kStatusFailed);
        return rc;
    }
    if (FwupdateIsServerTarget(entry->entityType)) {
        // Servers have a status only in a blade enclosure. Elsewhere the entry is passed over
        // without a line, and this counts as success.
        if (!IsBladeEnclosure()) return VELMAR_OK;
        BladeLoc loc{0, 0};
        BladeControllerInfo info;
        std::memset(&info, 0, sizeof info);
        const uint32_t mapRc = fup_map_entity_to_clt(&loc, entry);
        // The controller is read only if the entity could be mapped to a blade location; otherwise
        // loc is still the zero value and the mapping error stands in for the read error.
        const uint32_t readRc =
            mapRc != 0 ? mapRc : bm_get_blade_info_clt(&loc, BM_INFO_CONTROLLER, &info, sizeof info);
        // A generation of 16 still goes on to the normal state text, while 17 or a failed read
        // gets the fixed text. The state fetched above is then not shown.
        if (readRc != 0 || info.generation > 16) {
            VelmarPrint("%s%-2s%*.*s %s", "server-", fup_map_entity_to_loc_str(entry), 59, 59, "",
                        FWUPDATE_KYVRA7_TEXT);
            return VELMAR_OK;
        }
    }
    VelmarStatus result = VELMAR_OK;
    char text[256] = "";
    // Ready in the target's own record does not yet mean an update can start. The ZHC's mux object
    // is asked first, for the ZHC alone, and then the service is asked whether any update is
    // running.
    if ((record[0] & 0xFFFF0000u) == FWUP_STATE_READY) {
        if (FwupdateIsType(entry, FwupdateTypeZhc) &&
            muxObjectOp(FWUPDATE_MUX_ZHC_UPDATE, FWUPDATE_MUX_BUSY, 0, 0) != 0) {
            std::snprintf(text, sizeof text, "%s", "Firmware update in progress. Please wait...");
        } else {
            uint32_t flag = 0;
            if (const uint32_t rc = fup_is_update_in_progress(&flag); rc != 0) {
                traceStatus(kSrc, __LINE__, "fup_is_update_in_progress() failed", rc);
                VelmarError("%s", kStatusFailed);
                // The status is kept and returned at the end instead of at once, so control still
                // reaches the common print step.
                result = rc;
            } else {
                std::snprintf(text, sizeof text, "%s", flag ? kOtherTargets : "Ready for firmware update");
            }
        }
    } else {
        std::snprintf(text, sizeof text, "%s", FwupdateStateText(record[0]));
    }
    if (withName == 0) VelmarPrint("%s", text);
    else printLine(*entry, text, false);
    return result;
}

// The two VQ objects are tested before the entry is looked at, so a VQ update hides the state of
// every target. The message carries no target name, and a listing of three entries prints it three
// times while the update lasts.
VelmarStatus VelmarFwupdateStatus(const FwupdateInventoryEntry *entry, int withName) {
    if (muxObjectOp(FWUPDATE_MUX_VQ_UPDATE, FWUPDATE_MUX_BUSY, 0, 0) != 0 ||
        muxObjectOp(FWUPDATE_MUX_VQ_WORK, FWUPDATE_MUX_BUSY, 0, 0) != 0) {
        VelmarPrint("VQ firmware update in progress. Please wait...");
        return VELMAR_OK;
    }
    return FwupdateShowTargetStatus(entry, withName);
}

// entry may be null, which the error path allows for. The location is handed to the service from
// its lead byte on, but the length counts only the text behind that byte.
VelmarStatus FwupdateBindImageUrl(const FwupdateUrlBuffer *location, uint32_t privilegeMask,
                                  const FwupdateInventoryEntry *entry) {
    if (location == nullptr) {
        velmar::traceAssert(kSrc, __LINE__);
        return VELMAR_ERR_UPDATE_FAILED;
    }
    char loggable[512];
    // The trace gets the masked form because the raw location can hold FTP credentials. Any new
    // log line here should use loggable as well.
    FwupdateLoggableUrl(location, loggable, sizeof loggable);
    velmar::traceDebug(kSrc, __LINE__, std::string("binding image URL ") + loggable + "\n");
    const uint32_t rc =
        fup_bind(privilegeMask, entry, location, static_cast<uint16_t>(std::strlen(FwupdateUrlText(location))));
    switch (rc) {
    case 0: return VELMAR_OK;
    case FWUP_ERR_PRIVILEGE: privilegeRefusal(rc); return VELMAR_ERR_PRIVILEGE;
    case FWUP_ERR_TARGET_BUSY:
    case FWUP_ERR_OTHER_TARGET_BUSY:
    case FWUP_ERR_PACKAGE_BUSY:
    case FWUP_ERR_MUX_BUSY:
        // The null test must come first, since the last operand dereferences entry. A ZHC or
        // server target gets the line with its name; any other type, or no entry, gets the bare
        // message. Because printLine prints as a side effect, it stands last and runs only for
        // those two types.
        if (entry == nullptr ||
            (!FwupdateIsType(entry, FwupdateTypeZhc) && !FwupdateIsServerTarget(entry->entityType)) ||
            !printLine(*entry, kOtherTargets, true))
            VelmarError("%s", kOtherTargets);
        return rc;
    default:
        VelmarError("Failed to bind image URL to target");
        traceStatus(kSrc, __LINE__, "fup_bind() failed", rc);
        return rc;
    }
}

// path is a controller path and is mapped before use. A null path or a failed mapping leaves file
// empty and ends in the error branch without a stat() call; size is written only on success.
VelmarStatus VelmarGetFileSize(const char *path, uint32_t *size) {
    struct stat st {};
    const std::string file = path ? mapped(path) : std::string();
    if (size == nullptr || file.empty() || ::stat(file.c_str(), &st) != 0) {
        velmar::traceError(kSrc, __LINE__, "stat() failed, errno = " + std::to_string(errno) + "\n");
        return VELMAR_ERR_FAILED;
    }
    *size = static_cast<uint32_t>(st.st_size & 0xFFFFFFFFu);
    return VELMAR_OK;
}

// Moves the uploaded file to the place the service reserves for it and returns that place as a
// location buffer. The size must be known first because the reservation asks for it, and the move
// needs the path the reservation returns. The location is set only on success, and the caller then
// owns the buffer.
VelmarStatus VelmarFwupdatePrepareUploadedImage(uint32_t privilegeMask, const FwupdateInventoryEntry *entry,
                                                FwupdateUrlBuffer **location) {
    uint32_t size = 0;
    if (VelmarGetFileSize(FWUPDATE_UPLOAD_FILE, &size) != 0) {
        VelmarError("Unable to determine firmware image file size.");
        traceStatus(kSrc, __LINE__, "VelmarGetFileSize() failed", VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    velmar::traceDebug(kSrc, __LINE__, "reserving space for the uploaded image\n");
    char text[128] = "";
    if (const uint32_t rc = fup_reserve(privilegeMask, entry, 1, size, text, sizeof text); rc != 0) {
        if (privilegeRefusal(rc)) return VELMAR_ERR_PRIVILEGE;
        VelmarError("Failed to reserve space for firmware image");
        traceStatus(kSrc, __LINE__, "fup_reserve() failed", rc);
        return rc;
    }
    // The text was filled in by the service. Ending it here keeps the string searches below inside
    // the array even if it came back without a terminator.
    text[sizeof text - 1] = '\0';
    const char *slashes = std::strstr(text, "//");
    if (slashes == nullptr) {
        VelmarError("Invalid URL specified.");
        traceStatus(kSrc, __LINE__, "reserved location has no //", VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    const char *local = std::strchr(slashes + 2, '/');
    if (local == nullptr) {
        VelmarError("Unable to locate firmware image file in specified path.");
        traceStatus(kSrc, __LINE__, "reserved location has no path", VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    const std::string from = mapped(FWUPDATE_UPLOAD_FILE), to = mapped(local);
    // rename() works only within one file system, so both mapped paths must lie on the same one.
    // Afterwards the upload is gone from its old path, which is why targetStep makes sure this
    // function succeeds only once per run.
    if (from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0) {
        VelmarError("Failed to rename uploaded temp file.");
        traceStatus(kSrc, __LINE__, "rename() failed", VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    // The image is readable by the update service's group, writable by its owner alone.
    if (::chmod(to.c_str(), 0640) != 0) {
        VelmarError("Failed to change uploaded file access permissions.");
        velmar::traceError(kSrc, __LINE__, "chmod() failed, errno = " + std::to_string(errno) + "\n");
        return VELMAR_ERR_FAILED;
    }
    FwupdateUrlBuffer *b = FwupdateMakeUrlBuffer(text, 1);
    if (b == nullptr) {
        velmar::traceAssert(kSrc, __LINE__);
        return VELMAR_ERR_NO_MEMORY;
    }
    *location = b;
    return VELMAR_OK;
}

// tries must be at least 1, because rc gets its value only inside the loop. The message and the
// trace come after the last attempt and report the status of that attempt; earlier failures stay
// silent.
VelmarStatus FwupdateInventoryCount(uint32_t *count, const FwupdateInventoryQuery *query, int tries) {
    uint32_t rc = 0;
    for (int i = 0; i < tries; ++i) {
        rc = fup_inventorycount(count, query);
        if (rc == 0) return VELMAR_OK;
        // Only a count that is tried again pauses after its failures; a single try fails at once.
        if (tries > 1) OSSleep(2000);
    }
    VelmarError("Unable to retrieve firmware inventory count");
    traceStatus(kSrc, __LINE__, "fup_inventorycount() failed", rc);
    return rc;
}

} // extern "C"

namespace {

// Steps 3 and 4 of the inventory listing: every entry's named status line; the result is the last entry's.
VelmarStatus listInventory(uint32_t count, const FwupdateInventoryQuery &query) {
    const std::unique_ptr<FwupdateInventoryEntry[]> entries = newInventoryBuffer();
    if (!entries) {
        VelmarPrint("ERROR: Failed to allocated memory.");
        return VELMAR_ERR_NO_MEMORY;
    }
    if (const VelmarStatus rc = fetchInventory(entries.get(), query); rc != 0) return rc;
    VelmarStatus result = VELMAR_OK;
    // The count comes from an earlier service call than the entries and may exceed the buffer,
    // hence the second bound. A target that fails does not stop the listing.
    for (uint32_t i = 0; i < count && i < FWUP_INVENTORY_MAX; ++i) result = VelmarFwupdateStatus(&entries[i], 1);
    return result;
}

} // namespace

extern "C" {

// Counts with a single attempt and lists what it finds. An empty inventory is a silent success,
// because VelmarFwupdateStatusAll has a second source to ask before it can say that there are no
// targets.
VelmarStatus VelmarFwupdateStatusFUP(uint32_t *count) {
    FwupdateInventoryQuery query{{1, 0, 0, 0}};
    *count = 0;
    if (const uint32_t rc = fup_inventorycount(count, &query); rc != 0) {
        VelmarError("Unable to retrieve firmware inventory count");
        traceStatus(kSrc, __LINE__, "fup_inventorycount() failed", rc);
        return rc;
    }
    if (*count == 0) return VELMAR_OK;
    return listInventory(*count, query);
}

VelmarStatus VelmarFwupdateStatusAll(FwupdateOptionWord, uint32_t) {
    uint32_t serviceCount = 0, packageCount = 0, busy = 0;
    // A nonzero result of the first listing ends the command before the HXP part runs, and this
    // includes the status of the last entry listed. The message about no targets needs both counts
    // to be zero.
    if (const VelmarStatus rc = VelmarFwupdateStatusFUP(&serviceCount); rc != 0) return rc;
    if (const VelmarStatus rc = VelmarFwupdateStatusHXP(&packageCount, &busy, 1); rc != 0) return rc;
    if (serviceCount == 0 && packageCount == 0) VelmarPrint("ERROR: No updateable targets found.");
    return VELMAR_OK;
}

VelmarStatus VelmarFwupdateAll(FwupdateOptionWord, uint32_t) {
    FwupdateInventoryQuery query{{1, 0, 0, 0}};
    uint32_t count = 0;
    // Unlike VelmarFwupdateStatusFUP this asks up to five times, with a pause after each failure.
    // It has no second source, so a count of zero is reported here directly.
    if (const VelmarStatus rc = FwupdateInventoryCount(&count, &query, 5); rc != 0) return rc;
    if (count == 0) {
        VelmarPrint("ERROR: No updateable targets found.");
        return VELMAR_OK;
    }
    return listInventory(count, query);
}

} // extern "C"

namespace velmar::fwupdate {

void traceStatus(const char *source, int line, std::string_view what, uint32_t status) {
    char code[16];
    // The longest result, "0xFFFFFFFF", takes 10 characters and a terminator, so 16 bytes are
    // enough for any status.
    std::snprintf(code, sizeof code, "0x%X", status);
    velmar::traceError(source, line, std::string(what) + ", status = " + code + "\n");
}

std::unique_ptr<FwupdateInventoryEntry[]> newInventoryBuffer() {
    // The nothrow form turns a lack of memory into a null pointer that callers must test, instead
    // of an exception that could leave through the extern "C" functions. The entries are cleared,
    // so those the service does not fill read as zero.
    std::unique_ptr<FwupdateInventoryEntry[]> entries(new (std::nothrow) FwupdateInventoryEntry[FWUP_INVENTORY_MAX]);
    if (entries) std::memset(entries.get(), 0, sizeof(FwupdateInventoryEntry) * FWUP_INVENTORY_MAX);
    return entries;
}

// Fills inv for the runners. Its contents may be used only after a zero result, because a failure
// can leave a count without entries.
VelmarStatus readInventory(Inventory &inv, const FwupdateInventoryQuery &query, int tries) {
    if (const VelmarStatus rc = FwupdateInventoryCount(&inv.count, &query, tries); rc != 0) return rc;
    inv.entries = newInventoryBuffer();
    if (!inv.entries) {
        velmar::traceAssert(kSrc, __LINE__);
        return VELMAR_ERR_NO_MEMORY;
    }
    if (const VelmarStatus rc = fetchInventory(inv.entries.get(), query); rc != 0) return rc;
    // The count is cut to the buffer size so that a caller can loop to inv.count without a bound
    // of its own.
    if (inv.count > FWUP_INVENTORY_MAX) inv.count = FWUP_INVENTORY_MAX;
    return VELMAR_OK;
}

// Carries out at most one action for one target. The order of the tests is the precedence: status
// before cancel, cancel before bind, bind before put. The caller picks the option bits that mean
// bind through bindOn. acted is true even when the action failed, so it says only that an option
// applied, and the result says how it went.
VelmarStatus targetStep(RunState &rs, const FwupdateInventoryEntry &entry, int withName, const char *name,
                        uint32_t bindOn, bool allowPut, bool *acted) {
    *acted = true;
    if (rs.word & FWUPDATE_OPT_STATUS) return VelmarFwupdateStatus(&entry, withName);
    if (rs.word & FWUPDATE_OPT_CANCEL) {
        const uint32_t rc = fup_cancel(rs.mask, &entry);
        if (rc == 0) {
            VelmarPrint("Firmware update cancel has been initiated.");
            return VELMAR_OK;
        }
        VelmarError("Failed to cancel firmware update for %s", name);
        traceStatus(kSrc, __LINE__, "fup_cancel() failed", rc);
        return rc;
    }
    if (rs.word & bindOn) return FwupdateBindImageUrl(rs.location, rs.mask, &entry);
    if (allowPut && (rs.word & FWUPDATE_OPT_PUT)) {
        // The upload is prepared for the first target only, and the flag in the run state lets
        // later targets go straight to fup_connect. Without it the second target would look for a
        // file that has already been moved. The flag is set after success, so a failed attempt
        // does not count as prepared.
        if (!rs.imagePrepared) {
            if (const VelmarStatus rc = VelmarFwupdatePrepareUploadedImage(rs.mask, &entry, &rs.prepared); rc != 0)
                return rc;
            rs.imagePrepared = true;
        }
        const uint32_t rc = fup_connect(rs.mask, &entry);
        if (rc == 0) return VELMAR_OK;
        if (privilegeRefusal(rc)) return VELMAR_ERR_PRIVILEGE;
        VelmarError("Failed to connect target device");
        traceStatus(kSrc, __LINE__, "fup_connect() failed", rc);
        return rc;
    }
    *acted = false;
    return VELMAR_OK;
}

// Starts the transfer for the whole run: fup_initialize takes no entry, so the targets must have
// gone through targetStep before. Success means only that the update has begun.
VelmarStatus startUpdate(RunState &rs, uint32_t startOn, const char *logText) {
    const FwupdateUrlBuffer *image = rs.image();
    if (image == nullptr) {
        velmar::traceAssert(kSrc, __LINE__);
        return VELMAR_ERR_UPDATE_FAILED;
    }
    char loggable[512];
    FwupdateLoggableUrl(image, loggable, sizeof loggable);
    velmar::traceDebug(kSrc, __LINE__, std::string("fup_initialize() with image ") + loggable + "\n");
    // The entry is logged before the service is called, so refused or failed attempts leave a
    // record too. logText is followed by a string and an int, and its placeholders have to fit
    // these in that order.
    os_log(1, 2, logText, loggable, static_cast<int>(VelmarGetSidValue()));
    const uint32_t rc = fup_initialize(rs.mask, image, static_cast<uint16_t>(std::strlen(FwupdateUrlText(image))));
    if (rc == 0) {
        VelmarPrint("%s", kInitiated);
        return VELMAR_OK;
    }
    if (privilegeRefusal(rc)) return VELMAR_ERR_PRIVILEGE;
    VelmarError("Failed to transfer image file");
    traceStatus(kSrc, __LINE__, "fup_initialize() failed", rc);
    return rc;
}

} // namespace velmar::fwupdate
