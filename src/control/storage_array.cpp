// Storage-array blades: selection of the blade named with -m, its array record and the configuration state
// texts, shared by getarraycfg and setarraycfg.
#include "storage_array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chassis_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar_modnames.h"

namespace {

// Resolves a -m server name to the slot of a storage-array blade and reads that blade's array
// record. The select function locates the server, follows an extension slot to the blade below it
// when a change is asked for, and ends with one test of slot range and blade type. The resulting
// slot is what readRecord takes. The two C functions turn record values into printed text.
constexpr const char *kNotSupported = "Group or object not supported by this server.";
constexpr uint32_t kReportLastSlot = 16, kChangeLastSlot = 15;
constexpr size_t kPropertyLineLimit = 146;
// The position is the state number, so the order matters. The longest text takes 28 bytes with its
// null, within the 32 that GetConfigStatus asks of its caller.
constexpr const char *kStateTexts[] = {"not started.", "in progress. Please wait...", "completed successfully.",
                                       "failed."};

VelmarStatus notSupported() {
    VelmarError("%s", kNotSupported);
    return VELMAR_ERR_NOT_SUPPORTED;
}

} // namespace

extern "C" {

void GetConfigStatus(uint32_t state, char *text) {
    if (text == nullptr) return;
    std::strcpy(text, state < std::size(kStateTexts) ? kStateTexts[state] : "");
}

VelmarStatus PrintProperties(const char *name, const char *value) {
    if (name == nullptr || value == nullptr) return VELMAR_ERR_RESOURCES;
    // The separator takes 6 characters, so name and value together may have at most 139.
    const std::string line = std::string(name) + "\t\t\t = " + value;
    if (line.size() >= kPropertyLineLimit) return VELMAR_ERR_RESOURCES;
    VelmarPrint("%s", line.c_str());
    return VELMAR_OK;
}

} // extern "C"

namespace velmar::storagearray {

VelmarStatus select(const char *text, Rules rules, Blade &blade) {
    const bool change = rules == Rules::kChange;
    if (text == nullptr || !textkit::startsWithNoCase(text, "server")) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarGetServer(text, &blade.loc) != VELMAR_OK) {
        if (change) return notSupported();
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    blade.slot = blade.loc.slot;
    BladeSlotInfo info{};
    const bool recordRead = bm_get_blade_slot_info(blade.slot, &info) == 0;
    if (!recordRead && !change) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    uint8_t present = 0;
    // present stays 0 unless this call sets it, so a slot whose presence is not reported counts as
    // empty.
    if (recordRead) bm_is_blade_present(&blade.loc, &present);
    if (recordRead && (info.slotStatus == SLOT_STATUS_EMPTY || present == 0)) {
        // A master slot of 0 or the slot itself means that no other blade extends into it, so the
        // server is simply absent.
        if (info.masterSlot == 0 || info.masterSlot == blade.slot) {
            const char *where = mms_blade_clt_to_str(&blade.loc);
            VelmarError("Server %s is not present.", where != nullptr ? where : "");
            return PLAT_ERR_SERVER_NOT_PRESENT;
        }
        VelmarPrint("Server in slot %d is an extension of the server in slot %d.", static_cast<int>(blade.slot),
                    static_cast<int>(info.masterSlot));
        const uint32_t below = blade.slot - 1;
        // For a change in slot 4 whose lower neighbour is a storage array, blade.slot becomes 3
        // while blade.loc still names slot 4.
        if (MMSIsBrumbold(static_cast<int>(change ? below : blade.slot)) != 0) {
            VelmarPrint("\nServer-%d is of KT-R5230 storage array extention.", static_cast<int>(blade.slot));
            blade.slot = below;
        }
    }
    const uint32_t last = change ? kChangeLastSlot : kReportLastSlot;
    // The range is tested before the blade type is queried. Slot 16 can pass for the report but
    // not for a change.
    if (blade.slot < 1 || blade.slot > last || MMSIsBrumbold(static_cast<int>(blade.slot)) == 0) return notSupported();
    return VELMAR_OK;
}

// The record comes from calloc, so it has to be released with free, not delete.
void FreeRecord::operator()(BmStorageArrayInfo *p) const { std::free(p); }

Record readRecord(uint32_t slot) {
    Record record(static_cast<BmStorageArrayInfo *>(std::calloc(1, sizeof(BmStorageArrayInfo))));
    if (record) bm_get_blade_info(slot, BM_INFO_STORAGE_ARRAY, record.get(), sizeof(BmStorageArrayInfo));
    return record;
}

} // namespace velmar::storagearray
