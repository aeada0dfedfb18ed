// getsvctag: the service tags of the chassis, the I/O modules, the servers and the storage sleds.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

// The option may occur at most once, so VelmarGetsvctag looks only at the first value when the
// count is above zero.
#define GETSVCTAG_OPTIONS(OPT) OPT(arg_str, getsvctag_m, arg_str0("m", nullptr, "module", "module"))
VELMAR_OPTION_TABLE(getsvctag, GETSVCTAG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getsvctag";
constexpr uint32_t kIomListSize = 16384;
constexpr uint32_t kServerListSize = 65535;
// A bit of the platform's capabilities, not of the module mask below; it decides whether storage
// sleds get their own row name and help lines.
constexpr uint32_t kStorageSleds = 0x10;

// The bits form the mask that VelmarShowServiceTagInfo takes, one bit for each row of svctagTable.
enum : uint32_t { kChassisBit = 0x01, kServerBit = 0x02, kSwitchBit = 0x04, kStorageBit = 0x08 };

struct ModuleMaskRow {
    const char *name;
    uint32_t bit;
};

// The order of the rows is the order of the output, whatever the bit values: Switch (0x04) is
// printed before Server (0x02).
constexpr ModuleMaskRow svctagTable[] = {
    {"Chassis", kChassisBit},
    {"Switch", kSwitchBit},
    {"Server", kServerBit},
    {"Storage", kStorageBit},
};

bool sled() { return IsSledChassis() != 0; }

// Prints the chassis row. In the full listing on a sled chassis the header has a NodeId column,
// which the extra "N/A" fills.
VelmarStatus ChassisServiceTagInfo(const char *which) {
    char tag[64] = "";
    const VelmarStatus s = GetCfgmgrProperty("RO_chassis_service_tag", tag, sizeof tag);
    if (s != VELMAR_OK) return s;
    VelmarPrint("Chassis\t\t%s%s", tag, sled() && which == nullptr ? "\t\tN/A" : "");
    return VELMAR_OK;
}

// Reads the data of all I/O modules as one list, then picks presence and tag out of it by keys
// that end in the module number.
VelmarStatus SwitchesServiceTagInfo(const char *which) {
    // The string is sized beforehand because GetProperty writes straight into its buffer. Later
    // reads go through c_str(), so they end at the first NUL and not at the padding.
    std::string list(kIomListSize, '\0');
    const VelmarStatus s = GetProperty("IOM", "IOInfo", kIomListSize, list.data());
    if (s != VELMAR_OK) return s;
    const uint32_t count = _gPlatInfo()->numIoms;
    // Modules count from 1 and n is also the key suffix: n = 2 reads iomPresent2 and then
    // iomSvcTag2.
    for (uint32_t n = 1; n <= count; ++n) {
        // A named module shows the first switch whose number occurs in the name.
        if (which != nullptr && std::strstr(which, std::to_string(n).c_str()) == nullptr) continue;
        std::string present, tag;
        lookup(list.c_str(), ("iomPresent" + std::to_string(n)).c_str(), present);
        // The tag is looked up unless the presence value is exactly "0".
        if (present == "0") tag = "N/A";
        else lookup(list.c_str(), ("iomSvcTag" + std::to_string(n)).c_str(), tag);
        // The number is padded to 9 so that the tag starts in column 16: "Switch-" is 7 characters
        // and 7 + 9 = 16. "Chassis" with two tabs and "Storage-" with a width of 8 reach the same
        // column.
        VelmarPrint("Switch-%-*d%s%s", 9, static_cast<int>(n), tag.c_str(),
                    sled() && which == nullptr ? "\t\tN/A" : "");
        if (which != nullptr) break;
    }
    return VELMAR_OK;
}

// One line of a server location or a storage sled.
void printBladeRow(const char *list, const BladeLoc &loc, const BladeSlotInfo &slot, bool all) {
    // The location text is both the visible number of the row and the suffix of the bladeSvcTag
    // and bladeNodeID keys.
    const std::string text = mms_blade_clt_to_str(&loc);
    std::string tag, node = "N/A";
    const int master = VelmarExtensionMasterSlot(loc.slot, &slot);
    // The order of the cases matters: an empty slot is shown as "N/A" before the extension test
    // counts, and an extension names its master slot instead of having a tag looked up. In both
    // cases the node stays "N/A".
    if (slot.slotStatus == SLOT_STATUS_EMPTY) {
        tag = "N/A";
    } else if (master != 0) {
        tag = "Extension(" + std::to_string(master) + ")";
    } else {
        lookup(list, ("bladeSvcTag" + text).c_str(), tag);
        // A multinode sled has a node identifier of its own in the list; for other servers the
        // NodeId column repeats the service tag.
        if (slot.slotStatus == SLOT_STATUS_MULTINODE_SLED) lookup(list, ("bladeNodeID" + text).c_str(), node);
        else node = tag;
        // Without a tag both columns become "N/A", even when a node identifier was found just
        // before.
        if (tag.empty()) tag = node = "N/A";
    }
    // A storage row needs both the platform capability and the slot status. If either is missing
    // the row falls through to the server forms, with the node column on a sled chassis and
    // without it elsewhere.
    if ((_gPlatInfo()->capabilities & kStorageSleds) != 0 && slot.slotStatus == SLOT_STATUS_STORAGE_SLED)
        VelmarPrint("Storage-%-*s%s%s", 8, text.c_str(), tag.c_str(), all ? "\t\tN/A" : "");
    else if (sled()) VelmarPrint("Server-%-*s%s\t\t%s", 9, text.c_str(), tag.c_str(), node.c_str());
    else VelmarPrint("Server-%-*s%s", 9, text.c_str(), tag.c_str());
}

// Takes the tags from one server list and the slot states from the blade manager. Without a name
// it walks all slots; with a name it prints that location and, for a full-height server, the slot
// it also covers.
VelmarStatus BladesServiceTagInfo(const char *which) {
    std::string list(kServerListSize, '\0');
    const VelmarStatus s = GetProperty("SERVER", "BladeInfo", kServerListSize, list.data());
    if (s != VELMAR_OK) {
        // The log gets the general failure code, while the caller gets the status of the read
        // itself.
        velmar::logFailed(kSource, VELMAR_ERR_FAILED);
        return s;
    }
    // Points into list, which must therefore stay alive and unchanged until the last row is
    // printed.
    const char *servers = list.c_str();
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    VelmarStatus status = VELMAR_OK;
    if (which == nullptr) {
        for (uint32_t n = 1; n <= slots; ++n) {
            BladeSlotInfo slot{};
            status = bm_get_blade_slot_info(n, &slot);
            // A slot whose state cannot be read gets no row, and the walk goes on.
            if (status != VELMAR_OK) continue;
            const uint32_t subs = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(slot.slotStatus));
            // A slot without sub-slots runs once with sub 0, which stands for the whole slot. With
            // 4 sub-slots the loop runs from 1 to 4 and sub 0 is left out.
            for (uint32_t sub = subs == 0 ? 0 : 1; sub <= subs; ++sub) {
                const BladeLoc loc{static_cast<uint8_t>(n), static_cast<uint8_t>(sub)};
                printBladeRow(servers, loc, slot, true);
            }
        }
        return status;
    }
    BladeLoc loc{};
    const bool storage = textkit::startsWithNoCase(which, "storage");
    // The name is resolved again because moduleMask passes on only a mask, not the location. Any
    // failure to resolve it counts as a syntax error.
    if ((storage ? VelmarGetStorage(which, &loc) : VelmarGetServer(which, &loc)) != VELMAR_OK) return VELMAR_ERR_SYNTAX;
    BladeSlotInfo slot{};
    status = bm_get_blade_slot_info(loc.slot, &slot);
    if (status != VELMAR_OK) return status;
    printBladeRow(servers, loc, slot, false);
    // A full-height server also holds the slot eight above.
    std::string width;
    // Only a whole-slot server is considered. With 16 slots, a server of width "2" in slot 1 also
    // prints slot 9, while slot 9 would lead to 17 and is stopped by the slot count.
    if (!storage && loc.subSlot == 0 &&
        lookup(servers, ("bladeWidth" + std::string(mms_blade_clt_to_str(&loc))).c_str(), width) && width == "2" &&
        loc.slot + 8u <= slots) {
        const BladeLoc below{static_cast<uint8_t>(loc.slot + 8), 0};
        status = bm_get_blade_slot_info(below.slot, &slot);
        if (status == VELMAR_OK) printBladeRow(servers, below, slot, false);
    }
    return status;
}

// Failure lines of a status: the trace and system-log lines, then the message of the status.
VelmarStatus reportFailure(const char *cmd, const char *module, int line, VelmarStatus status) {
    // A missing privilege prints its own message, leaves no trace line and is returned as the
    // command's privilege code instead of the platform's.
    if (status == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    traceFailure(cmd, kSource, line, status);
    if (status == VELMAR_ERR_SYNTAX) VelmarError(VELMAR_MSG_SYNTAX);
    else if (status == PLAT_ERR_SERVER_NOT_PRESENT && module != nullptr)
        VelmarError("%s %s", module, "is not present.");
    else VelmarError(VELMAR_MSG_FAILED);
    return status;
}

// Resolves the module of -m to its mask; prints and returns a status when the module cannot be shown.
VelmarStatus moduleMask(const char *cmd, const char *module, uint32_t &mask) {
    BladeLoc loc{};
    BladeSlotInfo slot{};
    // "chassis" must match as a whole, while the other kinds are told by their prefix because a
    // number follows. The mask carries only the kind; the caller passes the name on to pick the
    // module.
    if (textkit::equalNoCase(module, "chassis")) {
        mask = kChassisBit;
        return VELMAR_OK;
    }
    if (textkit::startsWithNoCase(module, "switch")) {
        if (VelmarGetValidSwitch(module) != VELMAR_OK) return reportFailure(cmd, module, __LINE__, VELMAR_ERR_SYNTAX);
        mask = kSwitchBit;
        return VELMAR_OK;
    }
    const bool server = textkit::startsWithNoCase(module, "server");
    const bool storage = textkit::startsWithNoCase(module, "storage");
    if (!server && !storage) return reportFailure(cmd, module, __LINE__, VELMAR_ERR_SYNTAX);
    if ((server ? VelmarGetServer(module, &loc) : VelmarGetStorage(module, &loc)) != VELMAR_OK)
        return reportFailure(cmd, module, __LINE__, VELMAR_ERR_SYNTAX);
    // Sub-slot 0 means that the name gave a slot without a node. If that slot holds several
    // servers the name is ambiguous, so the user is told to name one of them.
    if (server && loc.subSlot == 0) {
        BladeMultinodeSledInfo nodes{};
        BladeSleeveInfo sleeve{};
        const char *hint = nullptr;
        if (bm_get_multinode_sled_info(loc.slot, &nodes) == 0)
            hint = "       %s is multinode server, please specify server-nx.";
        else if (bm_get_blade_sleeve_info(loc.slot, &sleeve) == 0)
            hint = "       %s is multi server sleeve, please specify server-nx.";
        // The hint is used as the format string, so each hint must hold exactly one %s, which
        // takes the module name.
        if (hint != nullptr) {
            VelmarError(VELMAR_MSG_SYNTAX);
            VelmarPrint(hint, module);
            return VELMAR_ERR_SYNTAX;
        }
    }
    if (VelmarStatus s = bm_get_blade_slot_info(loc.slot, &slot); s != VELMAR_OK)
        return reportFailure(cmd, module, __LINE__, s);
    // A slot that holds a storage sled counts as absent for a server name, and a slot that holds
    // anything else counts as absent for a storage name.
    const bool absent = server ? (slot.slotStatus == SLOT_STATUS_EMPTY || slot.slotStatus == SLOT_STATUS_STORAGE_SLED)
                               : slot.slotStatus != SLOT_STATUS_STORAGE_SLED;
    if (absent) {
        traceFailure(cmd, kSource, __LINE__, PLAT_ERR_SERVER_NOT_PRESENT);
        VelmarError("%s %s", module, "is not present.");
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    mask = server ? kServerBit : kStorageBit;
    return VELMAR_OK;
}

} // namespace

extern "C" {

// Prints the header, then the section of each mask bit in table order. The status starts as a
// failure, so a mask without a known bit returns VELMAR_ERR_FAILED after the header.
VelmarStatus VelmarShowServiceTagInfo(uint32_t mask, const char *which) {
    VelmarPrint(sled() && (mask & kServerBit) ? "<Module>\t<ServiceTag>\t<NodeId>" : "<Module>\t<ServiceTag>");
    VelmarStatus status = VELMAR_ERR_FAILED;
    for (const ModuleMaskRow &row : svctagTable) {
        // The full mask runs three sections, not four: without a name the Storage row calls
        // nothing, because the server walk already lists the storage sleds in their slots.
        if ((mask & row.bit) == 0) continue;
        if (row.bit == kChassisBit) status = ChassisServiceTagInfo(which);
        else if (row.bit == kSwitchBit) status = SwitchesServiceTagInfo(which);
        else if (row.bit == kServerBit || which != nullptr) status = BladesServiceTagInfo(which);
    }
    return status;
}

void **VelmarGetsvctagInit(void) { return getsvctag_options.build(); }

void VelmarGetsvctagUninit(void **table) { getsvctag_options.release(table); }

VelmarStatus VelmarGetsvctag(int argc, char **argv) {
    // A writable array rather than a literal, since argv has the type char **.
    static char name[] = "getsvctag";
    static char *own[] = {name, nullptr};
    // Without arguments the command runs as if it had been typed without options and lists
    // everything.
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        argc = 1;
        argv = own;
    }
    // A refused line writes the failure lines of the syntax status.
    const velmar::OptionTable table(VelmarGetsvctagInit, VelmarGetsvctagUninit);
    // The longest valid line has three words: the command, -m and the module.
    if (argc > 3 || !table || table.parse(argc, argv, velmar::kQuietRule) != VELMAR_OK)
        return reportFailure(argv[0], nullptr, __LINE__, VELMAR_ERR_SYNTAX);
    uint32_t mask = kChassisBit | kServerBit | kSwitchBit | kStorageBit;
    const char *module = getsvctag_m->count > 0 ? getsvctag_m->sval[0] : nullptr;
    if (module != nullptr) {
        // moduleMask replaces the full mask by a single bit and has already printed the message
        // when it fails, so the status is returned without a second one.
        if (VelmarStatus s = moduleMask(argv[0], module, mask); s != VELMAR_OK) return s;
    }
    const VelmarStatus status = VelmarShowServiceTagInfo(mask, module);
    if (status != VELMAR_OK) return reportFailure(argv[0], module, __LINE__, status);
    return VELMAR_OK;
}

VelmarStatus VelmarGetsvctagHelp(void) {
    const bool storageSleds = (_gPlatInfo()->capabilities & kStorageSleds) != 0;
    velmar::printHelpHead("getsvctag");
    VelmarPrint("velmar getsvctag [-m <module>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrintServerAndSwitchNames();
    if (storageSleds) VelmarPrint("     storage-<n> : where n = 1 to %d", ZHC_Cap_MaxBladeSlots());
    // The module names end without an empty line before the rule.
    VelmarPrint("%s", velmar::kHelpRule);
    // VelmarPrint ends the line itself, so an empty text gives an empty line.
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display Service tag of all the components in the chassis ");
    VelmarPrint("  velmar getsvctag");
    VelmarPrint("- Display Service tag of Server in Slot 1 ");
    VelmarPrint("  velmar getsvctag -m server-1");
    if (storageSleds) {
        VelmarPrint("- Display Service tag of Storage in Slot 1 ");
        VelmarPrint("  velmar getsvctag -m storage-1");
    }
    return VELMAR_OK;
}

} // extern "C"
