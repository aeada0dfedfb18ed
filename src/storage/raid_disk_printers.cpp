// The property lists of physical disks, virtual disks and enclosures, and the access that the virtual adapters
// of a controller grant to a virtual disk.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raid_model.h"
#include "text_kit.h"
#include "trace_log.h"

using namespace velmar::storage;

namespace {

constexpr uint32_t kSyslogChannel = 1, kSyslogNotice = 2;

// Object ids whose second byte is set are not the store's storage objects.
constexpr bool usableOid(uint32_t oid) { return ((oid >> 16) & 0xFF) == 0; }

// Returns one of its two arguments as a view, without copying, so the chosen text must outlive the
// result. Only a zero-length text is replaced; one made of blanks passes through.
std::string_view orText(std::string_view text, std::string_view otherwise) { return text.empty() ? otherwise : text; }

// Codes and rows are not in the same order: code 3 takes row 5 while code 4 takes row 3, so the
// switch can't become an index calculation. Code 7 and any unlisted code fall to row 0.
std::string_view diskState(uint32_t code) {
    switch (code) {
    case 1: return row(pdiskRaidStateString, 1);
    case 2: return row(pdiskRaidStateString, 2);
    case 3: return row(pdiskRaidStateString, 5);
    case 4: return row(pdiskRaidStateString, 3);
    case 5: return row(pdiskRaidStateString, 6);
    case 6: return row(pdiskRaidStateString, 4);
    case 8: return row(pdiskRaidStateString, 7);
    case 9: return row(pdiskRaidStateString, 8);
    default: return row(pdiskRaidStateString, 0);
    }
}

// Shares its table with diskState: the states use rows 1 to 8, the operations rows 9 to 12, and
// row 0 serves both as the fallback. The active flag is tested first, so an operation code left in
// an idle disk is ignored and gives row 12, the same row as code 0xFF.
std::string_view diskOperation(const SmilPdiskObj &d) {
    if (d.operationActive == 0) return row(pdiskRaidStateString, 12);
    switch (d.operation) {
    case 4: return row(pdiskRaidStateString, 11);
    case 5: return row(pdiskRaidStateString, 10);
    case 6: return row(pdiskRaidStateString, 9);
    case 0xFF: return row(pdiskRaidStateString, 12);
    default: return row(pdiskRaidStateString, 0);
    }
}

// The capability bit decides first: without it the result is row 0, whatever securityState holds.
// On a capable disk, state 0 is a real value with its own row 4, and unlisted states such as 3
// give row 5.
std::string_view diskSecurity(const SmilPdiskObj &d) {
    if ((d.attributes & SMIL_PD_ATTR_ENCRYPTION_CAPABLE) == 0) return row(pdiskSecurityStateString, 0);
    switch (d.securityState) {
    case 0: return row(pdiskSecurityStateString, 4);
    case 1: return row(pdiskSecurityStateString, 1);
    case 2: return row(pdiskSecurityStateString, 2);
    case 4: return row(pdiskSecurityStateString, 3);
    default: return row(pdiskSecurityStateString, 5);
    }
}

// Serves both physical and virtual disks. When both bits are set the SAS test wins, because it
// comes first.
std::string_view protocolText(uint32_t bits) {
    if (bits & SMIL_PROTOCOL_SAS) return row(availableProtocolsString, 0);
    if (bits & SMIL_PROTOCOL_SATA) return row(availableProtocolsString, 1);
    return row(availableProtocolsString, 2);
}

// Matches the whole code, not single bits. A value that combines two speeds, such as 3, therefore
// gets row 4 like any unknown code.
std::string_view speedText(uint32_t code) {
    switch (code) {
    case 1: return row(capableSpeedString, 0);
    case 2: return row(capableSpeedString, 1);
    case 4: return row(capableSpeedString, 2);
    case 8: return row(capableSpeedString, 3);
    default: return row(capableSpeedString, 4);
    }
}

std::string_view vdiskState(uint32_t code) {
    switch (code) {
    case 1: return row(vdiskStateString, 0);
    case 2: return row(vdiskStateString, 9);
    case 6: return row(vdiskStateString, 2);
    case 7: return row(vdiskStateString, 1);
    default: return row(vdiskStateString, 7);
    }
}

// Operation 0 is a real operation with row 5, so a zero code can't mean idle; operationActive has
// to be checked before the switch. Row 7 is the fallback here and in vdiskState, which reads the
// same table.
std::string_view vdiskOperation(const SmilVdiskObj &v) {
    if (v.operationActive == 0) return row(vdiskStateString, 8);
    switch (v.operation) {
    case 0: return row(vdiskStateString, 5);
    case 1: return row(vdiskStateString, 3);
    case 2: return row(vdiskStateString, 6);
    case 3: return row(vdiskStateString, 4);
    case 0xFF: return row(vdiskStateString, 8);
    default: return row(vdiskStateString, 7);
    }
}

std::string_view layoutText(uint32_t layout) {
    // The low 17 bits carry one bit per level, and the bit's position is the row: 0x40 has bit 6
    // set and gives row 6, and the highest, 0x10000, gives row 16.
    const uint32_t level = layout & 0x1FFFFu;
    if (std::has_single_bit(level)) return row(raidLevelString, static_cast<size_t>(std::countr_zero(level)));
    // Reached when the level part has no bit or several bits. A non-zero top byte then selects row
    // 17; bits 17 to 23 are not looked at, so 0x20000 alone ends at row 18.
    if (layout & 0xFF000000u) return row(raidLevelString, 17);
    return row(raidLevelString, 18);
}

// A power of two maps to its exponent plus one, since row 0 is taken by zero. For example 128 is
// bit 7 and gives row 8, and 0x8000 gives row 16, the last. Larger values, or ones with several
// bits such as 3, give row 17.
std::string_view stripeText(uint32_t stripe) {
    if (stripe == 0) return row(stripeSizeString, 0);
    if (std::has_single_bit(stripe) && std::countr_zero(stripe) <= 15)
        return row(stripeSizeString, static_cast<size_t>(std::countr_zero(stripe)) + 1);
    return row(stripeSizeString, 17);
}

// The order of the tests is the precedence when several bits are set. The same cachePolicy word
// also feeds writePolicy, so bits of the other policy may be present and are ignored.
std::string_view readPolicy(uint32_t bits) {
    if (bits & SMIL_VD_READ_AHEAD) return row(readPolicyString, 0);
    if (bits & SMIL_VD_ADAPTIVE_READ_AHEAD) return row(readPolicyString, 1);
    if (bits & SMIL_VD_NO_READ_AHEAD) return row(readPolicyString, 2);
    return row(readPolicyString, 3);
}

// Write-through is tested first although its row is 1: the test order sets the precedence and
// doesn't follow the row order.
std::string_view writePolicy(uint32_t bits) {
    if (bits & SMIL_VD_WRITE_THROUGH) return row(writePolicyString, 1);
    if (bits & SMIL_VD_WRITE_BACK) return row(writePolicyString, 0);
    if (bits & SMIL_VD_FORCE_WRITE_BACK) return row(writePolicyString, 2);
    return row(writePolicyString, 3);
}

// Compares the whole word, unlike the bit tests in readPolicy and writePolicy, so 0x300 or 0x101
// falls to row 3.
std::string_view diskCachePolicy(uint32_t word) {
    switch (word) {
    case 0x100: return row(diskCachePolicyString, 0);
    case 0x200: return row(diskCachePolicyString, 1);
    case 0x400: return row(diskCachePolicyString, 2);
    default: return row(diskCachePolicyString, 3);
    }
}

std::string_view vdiskMedia(uint32_t attributes) {
    if (attributes & SMIL_VD_ATTR_HDD) return row(mediaTypeString, 0);
    if (attributes & SMIL_VD_ATTR_SSD) return row(mediaTypeString, 1);
    return row(mediaTypeString, 2);
}

// The adapter objects collected for one virtual disk, freed together.
struct Adapters {
    // Slots start as null and the destructor checks every slot, not just the first count, so a
    // partly filled array is released correctly. Don't copy this struct: each copy would free the
    // same objects.
    void *objects[RAID_VA_MAX] = {};
    uint32_t count = 0;
    ~Adapters() {
        for (void *o : objects)
            if (o != nullptr) SMILFreeGeneric(o);
    }
};

// Works in two passes: the first finds out which adapter properties the request wants, the second
// looks up their values. Adapter numbers in the names are one-based positions among the objects
// that vFunctionArrayFiller kept, so a skipped adapter leaves no gap.
void addAdapterRows(PropertyRows &rows, RaidGetRequest *request, const char *fqdd) {
    OidListPtr list(RaidListVirtualAdapters(fqdd));
    // A missing list is only logged and leaves the status of rows alone, so the caller still
    // reports the disk's other properties.
    if (!list) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() - No Virtual Function List Found", "FillRaidVDisk");
        return;
    }
    Adapters adapters;
    vFunctionArrayFiller(&adapters.count, list.get(), adapters.objects);
    bool wanted[RAID_VA_MAX] = {};
    bool any = false;
    for (uint32_t i = 0; i < adapters.count; ++i) {
        const std::string name = "VirtualAdapter" + std::to_string(i + 1) + "AccessPolicy";
        // A request with no filters wants every property.
        wanted[i] = request->propFilterCount == 0 || FIND_PROP_FILTER(request, name.c_str());
        any = any || wanted[i];
    }
    // Finding the disk's id means fetching virtual disk objects from the store one by one, so that
    // search is skipped when no adapter property was asked for.
    if (!any) return;
    uint32_t oid = 0;
    getVirtualDiskOID(&oid, fqdd);
    for (uint32_t i = 0; i < adapters.count; ++i) {
        if (!wanted[i]) continue;
        const std::string name = "VirtualAdapter" + std::to_string(i + 1) + "AccessPolicy";
        const uint32_t policy = getAccessPolicy(i + 1, oid, adapters.objects);
        // The value stays empty, and the row is still put, when neither bit is set, which includes
        // the 0 that getAccessPolicy returns when it finds no entry. No access wins over full
        // access if both bits are set.
        std::string_view value = "";
        if (policy & SMIL_VA_NO_ACCESS) value = row(vaAccessPolicyString, 0);
        else if (policy & SMIL_VA_FULL_ACCESS) value = row(vaAccessPolicyString, 1);
        rows.put(name.c_str(), value);
    }
}

// Compares whole dot-separated parts, ignoring case. "Enclosure.External.0-1" matches on its
// second part, while "ExternalBay.1" does not, because "ExternalBay" is a different part.
bool isExternal(std::string_view fqdd) {
    size_t at = 0;
    // The comparison includes the size so that an empty last part is handled too. The loop ends
    // because the last part sets end to the size, which moves at one past it.
    while (at <= fqdd.size()) {
        size_t end = fqdd.find('.', at);
        if (end == std::string_view::npos) end = fqdd.size();
        if (textkit::equalNoCase(fqdd.substr(at, end - at), "external")) return true;
        at = end + 1;
    }
    return false;
}

} // namespace

extern "C" {

// Returns 1 for a null argument, otherwise the status gathered by rows. The record is copied into
// a local first, so the object itself is only read.
uint32_t FillRaidPDisk(const void *object, RaidGetRequest *request, RaidProperty *tail) {
    if (object == nullptr || request == nullptr || tail == nullptr) return 1;
    const auto d = recordOf<SmilPdiskObj>(object);
    PropertyRows rows(request, tail);
    rows.add("Status", statusText(d.hdr.objStatus.health));
    rows.add("RollupStatus", statusText(d.hdr.objStatus.health));
    rows.add("Name", fieldText(d.name, 45));
    rows.add("State", diskState(d.state));
    rows.add("OperationState", diskOperation(d));
    // Progress appears only while an operation is active, so an idle disk has no such row instead
    // of a zero.
    if (d.operationActive != 0) rows.addf("Progress", "%d %%", d.progress);
    rows.add("PowerStatus", tableText(pdiskPowerStatusString, d.powerStatus, 3, "Unknown"));
    rows.add("Size", sizeText(d.size));
    rows.add("FailurePredicted", row(boolString, (d.attributes & SMIL_PD_ATTR_FAILURE_PREDICTED) ? 1 : 0));
    rows.add("SecurityStatus", diskSecurity(d));
    rows.add("BusProtocol", protocolText(d.busProtocol));
    // Only the SSD bit is examined, so a disk without it is reported with row 0; vdiskMedia, using
    // the same table, has a third row for neither kind.
    rows.add("MediaType", row(mediaTypeString, (d.attributes & SMIL_PD_ATTR_SSD) ? 1 : 0));
    rows.add("UsedRaidDiskSpace", sizeText(d.raidUsed));
    rows.add("AvailableRaidDiskSpace", sizeText(d.raidAvailable));
    rows.add("Hotspare", tableText(pdiskHotspareString, d.hotspare, 2, "Unknown"));
    rows.add("Manufacturer", fieldText(d.manufacturer, 9));
    rows.add("ProductId", fieldText(d.productId, 17));
    rows.add("Revision", fieldText(d.revision, 17));
    rows.add("SerialNumber", fieldText(d.serialNumber, 21));
    rows.add("PartNumber", fieldText(d.partNumber, 25));
    rows.add("NegotiatedSpeed", speedText(d.negotiatedSpeed));
    rows.add("CapableSpeed", speedText(d.capableSpeed));
    rows.addf("ManufacturedDay", "%d", d.mfgDay);
    rows.addf("ManufacturedWeek", "%d", d.mfgWeek);
    rows.addf("ManufacturedYear", "%d", static_cast<int>(d.mfgYear));
    rows.add("SasAddress", sasText(d.sasAddress));
    rows.add("FormFactor", tableText(pdiskFormfactorString, d.formFactor, 3, "Unknown"));
    // The controller text is worked out only if the property is wanted, as the argument of a plain
    // add would be evaluated for every request.
    if (rows.wanted("CurrentActiveController")) rows.put("CurrentActiveController", controllerText(d.activeController));
    if (rows.wanted("FailoverController")) rows.put("FailoverController", controllerText(d.failoverController));
    // The rows of this table run opposite to boolString: a capable disk takes row 0 and an
    // incapable one row 1.
    rows.add("SelfEncryptingDriveCapability",
             row(pdiskEncryptionSupported, (d.attributes & SMIL_PD_ATTR_ENCRYPTION_CAPABLE) ? 0 : 1));
    rows.add("ForeignKeyIdentifier", orText(fieldText(d.foreignKeyId, 127), "Not Applicable"));
    // 0xFF marks a disk without an endurance figure. Other values print with no space before the
    // sign, so 95 gives "95%", whereas Progress gives "95 %".
    if (d.writeEndurance == 0xFF) rows.add("RemainingRatedWriteEndurance", "Not Applicable");
    else rows.addf("RemainingRatedWriteEndurance", "%d%%", d.writeEndurance);
    return rows.status();
}

uint32_t FillRaidVDisk(const void *object, RaidGetRequest *request, RaidProperty *tail) {
    if (object == nullptr || request == nullptr || tail == nullptr) return 1;
    const auto v = recordOf<SmilVdiskObj>(object);
    PropertyRows rows(request, tail);
    rows.add("Status", statusText(v.head.hdr.objStatus.health));
    rows.add("Name", fieldText(v.head.name, 127));
    rows.add("RollupStatus", statusText(v.head.hdr.objStatus.health));
    rows.add("State", vdiskState(v.state));
    rows.addf("SpanDepth", "%d", static_cast<int>(v.spanDepth));
    rows.add("OperationalState", vdiskOperation(v));
    if (v.operationActive != 0) rows.addf("Progress", "%d %%", v.progress);
    rows.add("Layout", layoutText(v.layout));
    rows.add("Size", sizeText(v.size));
    rows.add("AvailableProtocols", protocolText(v.protocol));
    rows.add("MediaType", vdiskMedia(v.attributes));
    rows.add("ReadPolicy", readPolicy(v.cachePolicy));
    rows.add("WritePolicy", writePolicy(v.cachePolicy));
    rows.add("StripeSize", stripeText(v.stripeSize));
    rows.add("DiskCachePolicy", diskCachePolicy(v.diskCachePolicy));
    rows.add("BadBlocksFound", row(boolString, (v.attributes & SMIL_VD_ATTR_BAD_BLOCKS) ? 1 : 0));
    rows.add("Secured", row(boolString, (v.attributes & SMIL_VD_ATTR_SECURED) ? 1 : 0));
    rows.addf("RemainingRedundancy", "%d", v.remainingRedundancy);
    // Without the bit the answer is "Not Applicable", not "No", which is why boolString isn't used
    // here.
    rows.add("EnhancedCache", (v.attributes & SMIL_VD_ATTR_ENHANCED_CACHE) ? "Yes" : "Not Applicable");
    // The adapter rows cost several store calls, so they are tried only while everything before
    // them has succeeded.
    if (rows.status() == RAID_GET_OK) {
        // The field is copied into a string because the adapter functions take a null-terminated
        // name.
        const std::string fqdd(fieldText(v.fqdd, sizeof v.fqdd));
        addAdapterRows(rows, request, fqdd.c_str());
    }
    if (rows.wanted("CurrentActiveController")) rows.put("CurrentActiveController", controllerText(v.activeController));
    if (rows.wanted("FailoverController")) rows.put("FailoverController", controllerText(v.failoverController));
    return rows.status();
}

uint32_t FillRaidEnclosure(const void *object, RaidGetRequest *request, RaidProperty *tail) {
    if (object == nullptr || request == nullptr || tail == nullptr) return 1;
    const auto e = recordOf<SmilEnclosureObj>(object);
    // Decides the shape of the whole list: an external enclosure gets position, port, service tag
    // and redundant path, any other gets only a bay number in their place.
    const bool external = isExternal(fieldText(e.fqdd, sizeof e.fqdd));
    PropertyRows rows(request, tail);
    // Status comes from the enclosure's own field and RollupStatus from the object header, so the
    // two can differ; for disks both are read from the header.
    rows.add("Status", statusText(e.status));
    rows.add("RollupStatus", statusText(e.hdr.objStatus.health));
    rows.add("Name", fieldText(e.name, 127));
    if (external) {
        rows.addf("EnclosurePosition", "%d", e.position);
        rows.addf("ConnectedPort", "%d", e.connectedPort);
    } else {
        // The same position field is reported under a different name when the enclosure isn't
        // external.
        rows.addf("BayId", "%d", e.position);
    }
    rows.add("FirmwareVersion", fieldText(e.firmwareVersion, 5));
    if (external) rows.add("ServiceTag", fieldText(e.serviceTag, 12));
    rows.add("AssetTag", fieldText(e.assetTag, 12));
    rows.add("AssetName", fieldText(e.assetName, 33));
    if (external) rows.add("RedundantPath", tableText(presentString, e.redundantPath, 1, "Unknown"));
    rows.add("SasAddress", sasText(e.sasAddress));
    rows.addf("SlotCount", "%d", e.slotCount);
    return rows.status();
}

// Finds the controller behind the name, then lists its virtual adapters. The caller owns the
// returned list, and null covers a null name as well as a failed lookup.
ObjList *RaidListVirtualAdapters(const char *fqdd) {
    if (fqdd == nullptr) return nullptr;
    ObjID controller{0};
    // A name with this prefix is taken as the controller itself and resolved directly. Any other
    // name, such as a virtual disk's, goes through its key to its parent controller.
    if (textkit::startsWithNoCase(fqdd, "RAID.")) {
        if (GetObjIDByFQDD(fqdd, 0, RAID_OBJ_CONTROLLERS, &controller.id) != 0) return nullptr;
    } else {
        std::unique_ptr<char, decltype(&std::free)> key(RaidMakeKey(fqdd, 0, RAID_OBJ_NONE), &std::free);
        if (!key) return nullptr;
        ObjList *raw = nullptr;
        const uint32_t s = SMILListParentOIDByKeyAndType(key.get(), SMIL_TYPE_CONTROLLER, &raw);
        // Takes ownership before the checks, so the list is released on the early return too. The
        // raw pointer stays valid while parents lives, and the id is copied out before that ends.
        OidListPtr parents(raw);
        if (s != 0 || raw == nullptr || raw->count == 0) return nullptr;
        // Only the first parent controller is used, even if several are listed.
        controller = raw->oid[0];
    }
    return SMILListChildOIDByType(&controller, SMIL_TYPE_VIRTUAL_ADAPTER);
}

// Appends from the current *count, so the caller must set it beforehand and supply RAID_VA_MAX
// slots. It returns 0 in every case, including null arguments, so the result says nothing about
// how many were stored; read *count instead.
uint32_t vFunctionArrayFiller(uint32_t *count, const ObjList *list, void **adapters) {
    if (count == nullptr || list == nullptr || adapters == nullptr) return 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!usableOid(list->oid[i].id)) continue;
        SmilPtr object(SMILGetObjByOID(&list->oid[i]));
        if (!object) continue;
        // Hidden adapters take no slot. With three listed and the second hidden, the third lands
        // in slot 1 and is reported as VirtualAdapter2.
        if (recordOf<SmilItemHead>(object.get()).hidden & SMIL_HIDDEN) continue;
        // Ownership passes to the array only when there is room; otherwise the object stays with
        // its smart pointer and is freed at the end of the pass.
        if (*count < RAID_VA_MAX) adapters[(*count)++] = object.release();
    }
    return 0;
}

// Searches the virtual disks under the store's root and stops at the first one with this name. The
// output is cleared first, so 0 means that none was found.
void getVirtualDiskOID(uint32_t *oid, const char *fqdd) {
    if (oid == nullptr) return;
    *oid = 0;
    if (fqdd == nullptr) return;
    const ObjID root{SMIL_ROOT_OID};
    OidListPtr list(SMILListChildOIDByType(&root, SMIL_TYPE_VDISK));
    if (!list) return;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (!usableOid(list->oid[i].id)) continue;
        SmilPtr object(SMILGetObjByOID(&list->oid[i]));
        if (!object) continue;
        const auto v = recordOf<SmilVdiskObj>(object.get());
        // This match is exact, including case, unlike the prefix test in RaidListVirtualAdapters.
        if (fieldText(v.fqdd, sizeof v.fqdd) == fqdd) {
            *oid = list->oid[i].id;
            return;
        }
    }
}

// The adapter number is one-based, so adapter 1 reads slot 0. A number out of range, an empty slot
// and a disk without an entry all give 0, which has no policy bit set.
uint32_t getAccessPolicy(uint32_t adapter, uint32_t vdiskOid, void *const *adapters) {
    if (adapters == nullptr || adapter < 1 || adapter > RAID_VA_MAX || adapters[adapter - 1] == nullptr) return 0;
    const void *object = adapters[adapter - 1];
    const uint32_t size = headerOf(object).objSize;
    const auto head = recordOf<SmilVirtualAdapterObj>(object);
    const auto *bytes = static_cast<const uint8_t *>(object);
    for (uint32_t i = 0; i < head.entryCount; ++i) {
        const size_t at = SMIL_VA_ENTRIES_OFFSET + static_cast<size_t>(i) * sizeof(SmilVaEntry);
        // entryCount comes from the object itself, so each entry must also fit within the object's
        // stated size before it is read. If five are announced but only two fit, the loop stops at
        // i = 2.
        if (at + sizeof(SmilVaEntry) > size) break;
        SmilVaEntry entry;
        // Copied out because an entry at a computed byte offset need not be aligned for direct
        // access.
        std::memcpy(&entry, bytes + at, sizeof entry);
        if (entry.vdiskOid == vdiskOid) return entry.policy;
    }
    return 0;
}

} // extern "C"
