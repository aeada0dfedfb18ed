// getstoragemoduleinfo: the storage sleds by slot and FQDD, or one storage sled's identity, state and servers.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

// Without -c the command lists the server slots with their FQDDs; with -c it finds the storage
// sled having that FQDD and prints its details and server connections. Both paths work on the
// BladeInfo key/value text, whose keys are a field name followed by the slot's location text. The
// detailed report is driven by tables: a section row names the data to read and the fields to
// show, and the kind of each field row selects how its value is turned into text.
#define GETSLEDINFO_OPTIONS(OPT) OPT(arg_str, getsledinfo_c, arg_str0("c", nullptr, "fqdd", "storage module FQDD"))
VELMAR_OPTION_TABLE(getsledinfo, GETSLEDINFO_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getstoragemoduleinfo";
constexpr uint32_t kServerListSize = 65535;
constexpr int kColumnWidth = 32;
constexpr int kInfoWidth = 47;
// This is kInfoWidth plus the five leading blanks of the connection labels, so the label text
// itself has the same room in both.
constexpr int kConnectionWidth = 52;
// Limit handed to the lookups and cells; the line buffer in showConnections is one byte larger for
// the terminator.
constexpr size_t kLineMax = 1023;

// How a row of the sled's fields is shown (kind 0: the value under its key as it stands).
enum SledField : uint32_t { kSledValue, kSledHealth, kSledServiceTag, kSledAssetTag, kSledIntrusion, kSledMode };
// The lines of a connection (kind 0: the row prints no line).
enum ConnectionField : uint32_t { kConnectionNone, kConnectionDisks, kConnectionServer };
// The two sections of one sled.
enum SledSection : uint32_t { kSectionSledInfo, kSectionConnections };

} // namespace

extern "C" {

// The section table and its field tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow SledInfoTable[], ServerConnectionsTable[];
// The extern declarations must come before the definitions, because a const object at namespace
// scope would otherwise have internal linkage and not be visible to other modules.
VELMAR_API extern const ReportSectionRow StorageSledInfoTable[];

// Rows print in this order, and the null label ends the walk. A row without a kind gets 0, which
// shows the value unchanged. Labels are used as printf formats with the location text as the one
// argument, so a literal percent sign would have to be doubled.
const PropertyFieldRow SledInfoTable[] = {
    {"Storage-%s FQDD", "SERVER", "StorageFQDD"},
    {"Chassis Slot", "SERVER", "bladeSlot"},
    {"Name", "SERVER", "bladeName"},
    {"Model", "SERVER", "bladeModel"},
    {"Status", "SERVER", "bladeHealth", kSledHealth},
    {"Service Tag", "SERVER", "bladeSvcTag", kSledServiceTag},
    {"Asset Tag", "SERVER", "StorageAssetTag", kSledAssetTag},
    {"Intrusion State", "SERVER", "StorageTransState", kSledIntrusion},
    {"Storage Mode", "SERVER", "StorageMode", kSledMode},
    {"Number of Controllers", "SERVER", "storageNumControllers"},
    {nullptr, nullptr, nullptr},
};
// The Raid Controller row has no key and kind 0. showConnections tests the kind before it touches
// the key, so the null is not used.
const PropertyFieldRow ServerConnectionsTable[] = {
    {"<Physical Disks>", "SERVER", "StoragePhysicalDisks", kConnectionDisks},
    {"<Connected Server>", "SERVER", "bladeName", kConnectionServer},
    {"<Raid Controller>", "SERVER", nullptr},
    {nullptr, nullptr, nullptr},
};
// The walk ends at the null title. A section's kind decides whether its fields print one by one or
// go to showConnections.
const ReportSectionRow StorageSledInfoTable[] = {
    {"[Storage Sled Info]", "SERVER", SledInfoTable, "BladeInfo", kSectionSledInfo},
    {"[Server Connections]", "SERVER", ServerConnectionsTable, "BladeInfo", kSectionConnections},
    {nullptr, nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

// Supplies the column headings of the list; the order must match the cells that listSleds builds.
const PropertyFieldRow SledFQDDTable[] = {
    {"<Storage Slot>", "SERVER", "bladeSlot"},
    {"<FQDD>", "SERVER", "StorageFQDD"},
    {nullptr, nullptr, nullptr},
};

std::string value(const std::string &list, const std::string &key) {
    std::string v;
    lookup(list.c_str(), key.c_str(), v, kLineMax);
    return v;
}

// Reads a whole property set into list. The string is first given the full buffer size, also when
// it is reused from an earlier read, and then cut at the first NUL so that its length matches the
// text.
VelmarStatus readList(const char *cls, const char *set, std::string &list) {
    list.assign(kServerListSize, '\0');
    const VelmarStatus s = GetProperty(cls, set, kServerListSize, list.data());
    list.resize(std::strlen(list.c_str()));
    return s;
}

VelmarStatus listSleds() {
    std::string list;
    if (VelmarStatus s = readList("SERVER", "BladeInfo", list); s != VELMAR_OK) return s;
    std::string header;
    for (const PropertyFieldRow *r = SledFQDDTable; r->label != nullptr; ++r)
        appendCell(header, kColumnWidth, r->label, kLineMax, kLineMax);
    VelmarPrint("%s", header.c_str());
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    for (uint32_t slot = 1; slot <= slots; ++slot) {
        BladeSlotInfo info{};
        // The first slot that fails ends the listing with its status; rows printed before it stay
        // on the screen.
        if (VelmarStatus s = bm_get_blade_slot_info(slot, &info); s != VELMAR_OK) return s;
        const BladeLoc loc{static_cast<uint8_t>(slot), 0};
        const std::string text = mms_blade_clt_to_str(&loc);
        std::string fqdd = value(list, "StorageFQDD" + text);
        if (fqdd.empty()) fqdd = "N/A";
        std::string line;
        // With a bladeSlot value of 3 this cell reads "Storage-3".
        appendCell(line, kColumnWidth, "Storage-" + value(list, "bladeSlot" + text), kLineMax, kLineMax);
        appendCell(line, kColumnWidth, fqdd, kLineMax, kLineMax);
        VelmarPrint("%s", line.c_str());
    }
    return VELMAR_OK;
}

std::string sledInfoValue(const PropertyFieldRow &r, const std::string &list, const BladeLoc &loc,
                          VelmarStatus &status) {
    // The asset tag is fetched from a separate binary record rather than from the list, so this is
    // the one row that can change status.
    if (r.kind == kSledAssetTag) {
        StorageSledInfo record{};
        status = bm_get_blade_info_clt(&loc, BM_INFO_STORAGE_SLED, &record, sizeof record);
        // The terminator is set before the tag is read as a string, since a tag filling the whole
        // array would otherwise run on past its end.
        record.assetTag[sizeof record.assetTag - 1] = '\0';
        return status == VELMAR_OK && record.assetTag[0] != '\0' ? std::string(record.assetTag) : "N/A";
    }
    const std::string v = value(list, r.key + std::string(mms_blade_clt_to_str(&loc)));
    switch (r.kind) {
    // Just "3" counts as OK, so an empty or unknown value shows as Not OK. Intrusion works the
    // same way: anything but "0" is shown as Open.
    case kSledHealth: return v == "3" ? "OK" : "Not OK";
    case kSledServiceTag: return v.empty() ? "N/A" : v;
    case kSledIntrusion: return v == "0" ? "Closed" : "Open";
    case kSledMode: return v == "0" ? "Joined" : v == "1" ? "Split dual host" : v == "2" ? "Split single host" : "N/A";
    default: return v;
    }
}

void showConnections(const PropertyFieldRow *fields, const std::string &list, const std::string &text) {
    const std::string mode = value(list, "StorageMode" + text);
    const std::string type = value(list, "StorageControllerType" + text);
    const std::string fqdd = value(list, "StorageFQDD" + text);
    // The last character of the sled's FQDD, as a text (none for an empty FQDD).
    const std::string last = fqdd.empty() ? std::string() : fqdd.substr(fqdd.size() - 1);
    // A joined sled, mode "0", has one connection; other values, an empty one included, give two.
    for (int c = 1; c <= (mode == "0" ? 1 : 2); ++c) {
        char line[kLineMax + 1];
        std::string block;
        // For type "1", an FQDD of System.Modular.03 and the first connection this gives
        // RAID.Modular.3-1. Types other than "0" and "1" get no FQDD line.
        if (type == "1" || type == "0") {
            std::snprintf(line, sizeof line, "%-*s = %s%s-%d\n", kInfoWidth, "FQDD",
                          type == "1" ? "RAID.Modular." : "NonRAID.Modular.", last.c_str(), c);
            block += line;
        }
        // Connection keys carry both the location and the connection number, so a location text of
        // 3 gives bladeName_3_1 for the first connected server.
        const std::string suffix = "_" + text + "_" + std::to_string(c);
        for (const PropertyFieldRow *r = fields; r->label != nullptr; ++r) {
            if (r->kind == kConnectionServer) {
                std::string server = value(list, r->key + suffix);
                std::snprintf(line, sizeof line, "%-*s = %s\n", kConnectionWidth, "     Connected Server",
                              server.empty() ? "N/A" : server.c_str());
                block += line;
            } else if (r->kind == kConnectionDisks) {
                const std::string disks = value(list, r->key + suffix);
                // The order of the tests matters: "16" means the full range whichever connection
                // it is, and an empty count gives N/A. Any other count is shown by position, so
                // "8" prints 0-7 on connection 1 and 8-15 on connection 2.
                const char *shown = disks == "16" ? "0-15" : disks.empty() ? "N/A" : c == 1 ? "0-7" : "8-15";
                std::snprintf(line, sizeof line, "%-*s = %s\n", kConnectionWidth, "     Physical Disk Slots", shown);
                block += line;
            }
        }
        VelmarPrint("%s", block.c_str());
    }
}

VelmarStatus showSled(const char *wanted) {
    std::string list;
    if (readList("SERVER", "BladeInfo", list) != VELMAR_OK) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    VelmarStatus status = VELMAR_OK;
    BladeLoc found{};
    // Slots count from 1, so a zero slot in found means no match yet, and the loop stops at the
    // first match.
    for (uint32_t slot = 1; slot <= slots && found.slot == 0; ++slot) {
        BladeSlotInfo info{};
        status = bm_get_blade_slot_info(slot, &info);
        if (status != VELMAR_OK) break;
        const BladeLoc loc{static_cast<uint8_t>(slot), 0};
        // Both conditions must hold, so the FQDD of a slot that is not a storage sled is not
        // accepted. The comparison is exact, including case.
        if (info.slotStatus == SLOT_STATUS_STORAGE_SLED &&
            value(list, "StorageFQDD" + std::string(mms_blade_clt_to_str(&loc))) == wanted)
            found = loc;
    }
    if (found.slot == 0) {
        VelmarError("SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).");
        return status;
    }
    const std::string text = mms_blade_clt_to_str(&found);
    for (const ReportSectionRow *sec = StorageSledInfoTable; sec->title != nullptr; ++sec) {
        // The list is read again for each section because the table row, not this function,
        // decides which class and set it comes from.
        status = readList(sec->cls, sec->set, list);
        if (sec->kind == kSectionSledInfo) {
            for (const PropertyFieldRow *r = sec->fields; r->label != nullptr; ++r) {
                char label[64];
                // With a location text of 3 the first label becomes "Storage-3 FQDD". Labels
                // without a conversion ignore the extra argument.
                std::snprintf(label, sizeof label, r->label, text.c_str());
                VelmarStatus read = status;
                const std::string v = sledInfoValue(*r, list, found, read);
                status = read;
                VelmarPrint("%-*s = %s", kInfoWidth, label, v.c_str());
            }
        } else {
            showConnections(sec->fields, list, text);
        }
    }
    return status;
}

} // namespace

extern "C" {

void **VelmarGetStorageSledInfoInit(void) { return getsledinfo_options.build(); }

void VelmarGetStorageSledInfoUninit(void **table) { getsledinfo_options.release(table); }

VelmarStatus VelmarGetStorageSledInfo(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    const velmar::OptionTable table(VelmarGetStorageSledInfoInit, VelmarGetStorageSledInfoUninit);
    // At most three arguments fit: the command name, -c and its value.
    if (argc > 3 || !table) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The option's value may be read only after a successful parse, and sval[0] only when the
    // count shows that -c was given.
    return getsledinfo_c->count > 0 ? showSled(getsledinfo_c->sval[0]) : listSleds();
}

VelmarStatus VelmarGetStorageSledInfoHelp(void) {
    velmar::printHelpHead("getstoragemoduleinfo");
    VelmarPrint("velmar getstoragemoduleinfo [-c <fqdd>] ");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display FQDD of all available storage modules");
    VelmarPrint("  velmar getstoragemoduleinfo");
    VelmarPrint("%s", "");
    VelmarPrint("- Display information about storage present in slot 3 of the chassis");
    VelmarPrint("  velmar getstoragemoduleinfo -c System.Modular.03");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
