// getqorfaddr: the chassis-assigned address settings. Without options, for every server slot whether
// chassis-assigned addresses are enabled and whether a server is present, and for every fabric its type and
// whether they are enabled for it; with -i <slot>, the addresses of one slot's server, port by port, its
// factory and chassis-assigned address side by side and the one in use marked "(active)".
#include <argtable2.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "macaddr_common.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::macaddr;

extern "C" {

/* A section of the overview: its name and module bit. */
typedef struct ModuleMaskRow {
    const char *name;
    // Compared with kServerBit and kSwitchBit in report() to choose the section to print.
    uint8_t moduleBit;
} ModuleMaskRow;

// Declared extern first because a const object at namespace scope would otherwise have internal
// linkage in C++; fieldMacTable is handled the same way.
extern const ModuleMaskRow paddrinfoTable[];
// The order of the rows is the order of the sections, and the null name ends the loop over them.
const ModuleMaskRow paddrinfoTable[] = {{"Slot", 2}, {"Fabric", 4}, {nullptr, 0}};

extern const ColumnWidthRow fieldMacTable[];
// Headings and widths of the slot view. printSlotHeader picks the four columns by position, so
// their order matters, and the widths have to match the cell constants used for the rows.
const ColumnWidthRow fieldMacTable[] = {
    {"<Fabric>", 12}, {"<Type>", 20}, {"<Server-Assigned>", 35}, {"<Chassis-Assigned>", 35}, {nullptr, 0}};

void **VelmarGetqorfaddrInit(void);
void VelmarGetqorfaddrUninit(void **table);
VelmarStatus VelmarShowSlotMacAddr(uint32_t slot);
uint32_t GetSlotPresenceString(const BladeLoc *loc, char *text, const BladeSlotInfo *slot);

} // extern "C"

// The option may be missing (minimum 0) or repeated up to the number of server slots, but the
// command reads just its first value. The platform is asked when the table is built, not at
// compile time.
#define GETQORFADDR_OPTIONS(OPT)                                                                                       \
    OPT(arg_str, getqorfaddr_i,                                                                                        \
        arg_strn("i", nullptr, "index", 0, static_cast<int>(_gPlatInfo()->numServerSlots), nullptr))
VELMAR_OPTION_TABLE(getqorfaddr, GETQORFADDR_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getqorfaddr";
constexpr uint32_t kBufferSize = 64512;
constexpr int kStatusWidth = 8, kTypeWidth = 16;
constexpr size_t kFabricCell = 12, kTypeCell = 20, kAddressCell = 35;
// Returned as it is, without a message.
constexpr VelmarStatus kQuietStatus = 15;
// The management controller's setting is stored under this number in the fabricSelected keys,
// however many fabrics the chassis has.
constexpr int kControllerFabric = 4;
constexpr const char *kActive = "(active)";
// Address types that are never in effect as chassis-assigned (SAS).
constexpr long kSas3 = 7, kSas6 = 8;
constexpr long kPcieExpansion = 0xFD;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
    // A longer result is cut to 511 characters; vsnprintf still terminates it.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

std::string presenceOf(const BladeLoc &loc, const BladeSlotInfo &info) {
    // 32 bytes is what GetSlotPresenceString assumes for its output. Its status can be dropped,
    // since a failed lookup puts "Unknown" in the text.
    char text[32] = {};
    GetSlotPresenceString(&loc, text, &info);
    return text;
}

// A value that is neither empty nor "Not Installed".
bool real(std::string_view v) { return !v.empty() && v != kNotInstalled; }

std::string marked(std::string_view value, bool active) { return std::string(value) + (active ? kActive : ""); }

// Collects the lines and prints them at the end. If a slot cannot be read the loop stops, the
// failure message comes out first, and the slots gathered so far still follow it.
VelmarStatus slotSection(const PropList &wwn) {
    VelmarPrint("\n<Slot>\t\t<Status>\t\t<Server Presence>");
    std::string lines;
    VelmarStatus status = VELMAR_OK;
    for (uint32_t s = 1; s <= _gPlatInfo()->numServerSlots; ++s) {
        BladeSlotInfo info{};
        if (VelmarStatus rc = bm_get_blade_slot_info(s, &info); rc != VELMAR_OK) {
            VelmarPrint("%s", VELMAR_MSG_FAILED);
            status = rc;
            break;
        }
        // A slot divided into sub-slots gives one line per location, all with the setting of the
        // slot as a whole.
        for (const BladeLoc &loc : slotLocations(s, info)) {
            uint32_t n = s;
            int master = 0;
            // An extension slot has no setting of its own to show: if slot 9 is covered by a
            // server whose master is slot 1, pwwnSlotSelected1 is read. Sub-slot locations keep
            // their own slot number.
            if (loc.subSlot == 0 && BladeGetMasterSlot(s, &master) == 0 && master != 0 &&
                static_cast<uint32_t>(master) != s)
                n = static_cast<uint32_t>(master);
            const std::string key = "pwwnSlotSelected" + std::to_string(n);
            // A missing key must not pass for a disabled slot, so it is told apart as "Unknown"
            // before the value is tested.
            const char *word = !wwn.has(key) ? "Unknown" : wwn.isOne(key) ? "Enabled" : "Disabled";
            lines += format("%s \t\t%-*s\t\t%-*s\n", locText(loc).c_str(), kStatusWidth, word, kStatusWidth,
                            presenceOf(loc, info).c_str());
        }
    }
    VelmarPrintNoNewline("%s", lines.c_str());
    return status;
}

void fabricSection(const PropList &wwn) {
    VelmarPrint("\n<Fabric>\t<Type>\t\t\t<Status>");
    std::string lines;
    const uint32_t count = _gPlatInfo()->numAddrFabrics;
    for (uint32_t f = 1; f <= count; ++f) {
        // Fabrics count from 1 and are shown as letters: 1 is A, 2 is B, 3 is C.
        const char letter = static_cast<char>('A' + f - 1);
        const std::string type = decodeType(wwn.get("fabricType" + std::to_string(f)), nullptr);
        // Decided before the setting is read: for this type the status is "disallowed" whatever is
        // stored.
        if (textkit::equalNoCase(type, "infiniband")) {
            lines += format("%c \t\t%-*s\t\t%s", letter, kTypeWidth, type.c_str(), "disallowed") + "\n";
            continue;
        }
        uint32_t key = f;
        // The last fabric in the count is the management controller. With a count of 3 the rows
        // are A, B and the controller, and the controller's setting comes from fabricSelected4,
        // not fabricSelected3.
        if (f == count) {
            lines += format("%s \t\t%-*s\t", "kyvra", kTypeWidth, "Management Controller");
            key = kControllerFabric;
        } else {
            lines += format("%c \t\t%-*s\t", letter, kTypeWidth, type.c_str());
        }
        const std::string_view v = wwn.get("fabricSelected" + std::to_string(key));
        // A value other than 0 or 1 is shown as it stands, so a fabric without a stored setting
        // does not look disabled.
        lines += (v == "1" ? std::string("Enabled") : v == "0" ? std::string("Disabled") : std::string(v)) + "\n";
    }
    VelmarPrintNoNewline("%s", lines.c_str());
}

// The rows of one server location in the slot view.
class SlotLocation {
public:
    // Keeps a reference to the record, so the PropList must outlive this object; the location and
    // slot information are copied.
    SlotLocation(const BladeLoc &loc, const BladeSlotInfo &info, const PropList &record, bool enabled)
        : loc_(loc), info_(info), rec_(record), id_(locText(loc)), presence_(presenceOf(loc, info)) {
        // Chassis-assigned addresses need the slot setting and a server whose BIOS and firmware
        // are not flagged as down-level. Every row of this location builds on the result.
        slotQualified_ = enabled && !rec_.isOne("bladeBIOSDownRev") && !rec_.isOne("bladeFwVerDownRev");
    }

    // Prints the management controller's row. Its chassis-assigned address counts as in use when
    // the controller fabric is selected, the slot qualifies and the server reports support for it.
    void controller() const {
        const bool ctlQorf = rec_.isOne("fabricSelected4") && slotQualified_ && rec_.isOne("bladeQorfSupported" + id_);
        // Any word but "Not Present" passes, "Unknown" included.
        const bool shown = presence_ != kNotPresent;
        const std::string_view sa = rec_.get("bladeMacAddress" + id_), ca = rec_.get("bladePerMacAddress" + id_);
        Row r;
        r.cell("slot" + id_ + "-kyvra", kFabricCell).raw(" Controller").raw("\t\t");
        // The two marks exclude each other through ctlQorf. When the chassis-assigned address
        // should be in use but is missing, neither column is marked.
        r.cell(marked(sa, !ctlQorf && shown && !sa.empty()), kAddressCell)
            .raw(marked(ca, ctlQorf && shown && real(ca)));
        r.print();
    }

    // Prints the rows of fabric f, which owns ports 2f - 1 and 2f: fabric 2 has ports 3 and 4.
    // Each port gets a row for its first function and a further line for each extra one.
    void fabric(uint32_t f) const {
        const uint32_t slot = loc_.slot;
        char ft[32] = {};
        getFtNumStr(slot, f, ft);
        const std::string first = "macType1-" + std::to_string(2 * f - 1);
        const long t = rec_.number(first);
        // The expansion text applies to fabric 2 in the lower half of the slots: with 16 slots, to
        // slots 1 to 8. Elsewhere the same code goes through the normal decoder.
        const std::string typeText = f == 2 && t == kPcieExpansion && slot <= _gPlatInfo()->numServerSlots / 2
                                         ? std::string("PCIe Expansion")
                                         : " " + decodeType(rec_.get(first), ft);
        const bool fabricQorf = rec_.isOne("fabricSelected" + std::to_string(f)) && slotQualified_;
        const char letter = static_cast<char>('A' + f - 1);
        for (uint32_t n = 1; n <= 2; ++n) {
            const uint32_t p = 2 * f - 2 + n;
            const std::string port = std::to_string(p);
            const bool sled = info_.slotStatus == SLOT_STATUS_MULTINODE_SLED;
            const long c = sled ? rec_.number("configType" + port) : 0;
            // On a multi-node sled the configuration type can leave one port unused: types 1 and 3
            // drop the second port, type 2 drops the first.
            if (sled && ((n == 2 && (c == 1 || c == 3)) || (n == 1 && c == 2))) continue;
            const long pc = rec_.number("portCount" + port);
            std::string cell = "slot" + id_ + "-" + letter + std::to_string(n);
            // A shared storage chassis names the fabric once, without a port number, and leaves
            // the second port's cell empty. On a sled, configuration 3 is one row standing for
            // both ports.
            if (IsSharedStorageChassis()) cell = n == 1 ? "slot" + id_ + "-" + letter : std::string();
            else if (sled && c == 3 && pc != 0) cell = "slot" + id_ + "-A1/A2";
            Row r;
            r.cell(cell, kFabricCell);
            // A port without functions still gets a row, with the fabric's type and empty address
            // cells, so the slot's layout stays complete.
            if (pc == 0) {
                r.cell(typeText, kTypeCell).cell("", kAddressCell).cell("", kAddressCell).print();
                continue;
            }
            // If the first function has no type of its own, the card type stands in; it is stored
            // under the fabric's even number, so fabric 2 reads cardType4.
            const std::string_view mt1 = rec_.get("macType1-" + port);
            const std::string_view code =
                rec_.number("macType1-" + port) != 0 ? mt1 : rec_.get("cardType" + std::to_string(2 * f));
            r.cell(" " + decodeType(code, ft), kTypeCell);
            addresses(r, 1, port, pc, rec_.number("macType1-" + port), fabricQorf);
            for (long k = 2; k <= pc; ++k) {
                const std::string idx = std::to_string(k) + "-" + port;
                const std::string type = decodeType(rec_.get("macType" + idx), ft);
                // Unused functions are skipped, so the lines shown can be fewer than the port
                // count.
                if (textkit::equalNoCase(type, "None")) continue;
                // The tab and four spaces reach column 12, the width of the fabric cell, so the
                // extra types line up under the first.
                r.raw("\n\t    ").cell(" " + type, kTypeCell);
                addresses(r, k, port, pc, rec_.number("macType" + idx), fabricQorf);
            }
            r.print();
        }
    }

private:
    // The factory and chassis-assigned address of function k of a port, the one in use marked. An address
    // that is not there (empty or "Not Installed") is never the one in use.
    void addresses(Row &r, long k, const std::string &port, long pc, long type, bool fabricQorf) const {
        // Keys are built from function and port: function 2 of port 3 is read from fMAC2-3 and
        // pMAC2-3.
        const std::string idx = std::to_string(k) + "-" + port;
        // With this flag set, neither address is marked as in use.
        const bool console = rec_.isOne("isVMAC" + idx);
        const std::string_view sa = rec_.get("fMAC" + idx), ca = rec_.get("pMAC" + idx);
        const bool effect = fabricQorf && type != kSas3 && type != kSas6;
        const bool eligible = isQorfEligible(&loc_, static_cast<uint32_t>(type)) != 0;
        const bool fReal = real(sa);
        bool saActive = false, caActive = false;
        // For the first function one of the two is marked as soon as the factory address is real
        // and the console flag is clear: the chassis-assigned one if it is in effect and eligible,
        // the factory one otherwise.
        if (k == 1) {
            saActive = fReal && !console && !(effect && eligible);
            caActive = fReal && effect && eligible && !console;
        } else {
            // On ports with more than three functions, a later function may have no
            // chassis-assigned address. With pc = 4, an eligible type and "Not Installed" in ca,
            // the mark goes back to the factory address.
            const bool pNI = pc > 3 && ca == kNotInstalled;
            saActive = !effect ? fReal && !console : fReal && !console && ((eligible && pNI) || !eligible);
            caActive = fReal && effect && eligible && !console && !pNI;
        }
        r.cell(marked(sa, saActive), kAddressCell).cell(marked(ca, caActive), kAddressCell);
    }

    BladeLoc loc_;
    BladeSlotInfo info_;
    const PropList &rec_;
    std::string id_, presence_;
    bool slotQualified_ = false;
};

void printSlotHeader() {
    Row r;
    // The type heading is 19 wide after a single space, 20 in all like the type cell, because the
    // types in the rows begin with a space.
    r.cell(fieldMacTable[0].header, fieldMacTable[0].width).raw(" ").cell(fieldMacTable[1].header, 19);
    r.cell(fieldMacTable[2].header, fieldMacTable[2].width).cell(fieldMacTable[3].header, fieldMacTable[3].width);
    r.print();
}

// Prints the presence of every location in the slot, then whether chassis-assigned addresses are
// enabled, then the address rows of each location.
VelmarStatus slotView(uint32_t s) {
    BladeSlotInfo info{};
    if (VelmarStatus rc = bm_get_blade_slot_info(s, &info); rc != VELMAR_OK) {
        VelmarPrint("%s", VELMAR_MSG_FAILED);
        // The failed read is the view's answer: the command reports it.
        return rc;
    }
    const std::vector<BladeLoc> locs = slotLocations(s, info);
    for (const BladeLoc &loc : locs)
        VelmarPrint("Slot-%s server presence = %s", locText(loc).c_str(), presenceOf(loc, info).c_str());
    // Stays a failure if the slot yields no location; otherwise each read replaces it, so the last
    // location decides the result.
    VelmarStatus status = VELMAR_ERR_FAILED;
    bool enabled = false;
    for (size_t i = 0; i < locs.size(); ++i) {
        const BladeLoc &loc = locs[i];
        PropList record;
        status = readRecord(loc, record, kBufferSize);
        // The setting belongs to the slot, so it is taken from the first location's record and
        // reused for the rest.
        if (i == 0) {
            uint32_t n = s;
            // A slot that is part of a larger server takes the setting of its master slot. This
            // needs an answer from the server's record, and "not present" counts as one.
            if (info.masterSlot != 0 && (status == VELMAR_OK || status == PLAT_ERR_SERVER_NOT_PRESENT))
                n = info.masterSlot;
            enabled = record.isOne("pwwnSlotSelected" + std::to_string(n));
            VelmarPrint("Slot-%d qorfaddress enabled = %d\n", static_cast<int>(s), enabled ? 1 : 0);
            // For an extension with sub-slots nothing follows the setting.
            if (info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS) return VELMAR_OK;
        }
        // A location without a server still gets its rows; other read failures skip the location.
        if (status != VELMAR_OK && status != PLAT_ERR_SERVER_NOT_PRESENT) continue;
        const SlotLocation view(loc, info, record, enabled);
        if (i == 0) printSlotHeader();
        if (!isExtensionStatus(info.slotStatus)) view.controller();
        // Outside a blade enclosure at most one fabric is shown; std::min keeps a platform with
        // none at none.
        const uint32_t fabrics =
            IsBladeEnclosure() ? _gPlatInfo()->numServerFabrics : std::min(1u, _gPlatInfo()->numServerFabrics);
        for (uint32_t f = 1; f <= fabrics; ++f) {
            // Quarter-size servers do not use all fabrics: sub-slots 1 and 3 show A and C,
            // sub-slots 2 and 4 show A and B. Sub-slot 0, the whole slot, passes both tests.
            if (f == 2 && (loc.subSlot == 1 || loc.subSlot == 3)) continue;
            if (f == 3 && (loc.subSlot == 2 || loc.subSlot == 4)) continue;
            view.fabric(f);
        }
    }
    // A location without a server is shown as such: that answer is no failure of the view.
    return status == PLAT_ERR_SERVER_NOT_PRESENT ? VelmarStatus{VELMAR_OK} : status;
}

// Slot 0 asks for the overview of all slots and fabrics, any other number for that slot. The
// shared settings are read first in both cases, and a failure there ends the command.
VelmarStatus report(uint32_t slot) {
    PropList wwn;
    if (VelmarStatus s = readSet("SYSTEM", "WWNInfo", wwn, kBufferSize); s != VELMAR_OK) return s;
    if (slot == 0) {
        VelmarStatus status = VELMAR_OK;
        for (const ModuleMaskRow *row = paddrinfoTable; row->name != nullptr; ++row) {
            // Only the slot section can fail; the fabric section works on the set that has already
            // been read.
            if (row->moduleBit == kServerBit) status = slotSection(wwn);
            else if (row->moduleBit == kSwitchBit) fabricSection(wwn);
        }
        return status;
    }
    VelmarPrint(" ");
    if (VelmarStatus s = VelmarShowSlotMacAddr(slot); s != VELMAR_OK) return s;
    PropList blades;
    const VelmarStatus s = readSet("SERVER", "BladeInfo", blades, kBufferSize);
    const PlatInfo *p = _gPlatInfo();
    // The second slot of a double server, when the chassis has it.
    const uint32_t second = slot + p->doubleSlotStride;
    // A double-width server is shown with its partner slot. With 16 slots and a stride of 8, slot
    // 3 is followed by slot 11, while slot 11 would lead to 19 and has none. A stride of 0 gives
    // the slot itself and adds nothing.
    if (blades.get("bladeWidth" + std::to_string(slot)) != "2" || second == slot || second > p->numServerSlots)
        return s;
    VelmarPrint(" ");
    return VelmarShowSlotMacAddr(second);
}

} // namespace

extern "C" {

// Writes the presence word and returns the status of the presence read. The text buffer must hold
// 32 bytes, the bound used for the copy.
uint32_t GetSlotPresenceString(const BladeLoc *loc, char *text, const BladeSlotInfo *slot) {
    if (loc == nullptr || text == nullptr || slot == nullptr) return VELMAR_ERR_FAILED;
    uint8_t present = 0;
    const uint32_t status = bm_is_blade_present(loc, &present);
    std::string word = present ? kPresent : kNotPresent;
    // A failed read comes before the extension test, so a slot whose presence is not known is not
    // presented as part of another server.
    if (status != 0) word = "Unknown";
    else if (const int master = VelmarExtensionMasterSlot(loc->slot, slot); master != 0)
        word = "Extension(" + std::to_string(master) + ")";
    textkit::copyBounded(text, 32, word);
    return status;
}

VelmarStatus VelmarShowSlotMacAddr(uint32_t slot) {
    return guarded([&] { return slotView(slot); });
}

void **VelmarGetqorfaddrInit(void) { return getqorfaddr_options.build(); }

void VelmarGetqorfaddrUninit(void **table) { getqorfaddr_options.release(table); }

VelmarStatus VelmarGetqorfaddr(int argc, char **argv) {
    // Pairs the two functions above, so the option table is released on every way out of the
    // command.
    velmar::OptionTable table(VelmarGetqorfaddrInit, VelmarGetqorfaddrUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    uint32_t slot = 0;
    if (getqorfaddr_i->count > 0) {
        // A sub-slot letter is ignored: the slot is shown.
        const BladeLoc *loc = mms_blade_str_to_clt(getqorfaddr_i->sval[0]);
        // Rejects a text that gives no location as well as slot 0, which report() would take as a
        // request for the overview.
        if (loc == nullptr || loc->slot == 0 || loc->slot > slots) {
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(slots));
            return VELMAR_ERR_SYNTAX;
        }
        slot = loc->slot;
    }
    const VelmarStatus status = guarded([&] { return report(slot); });
    // These two results end the command without the failure trace and message below.
    if (status == VELMAR_OK || status == kQuietStatus) return status;
    // This command shows every failure, platform refusals included, as the failure it is.
    const char *cmd = argv[0] != nullptr ? argv[0] : kSource;
    velmar::traceFailure(cmd, kSource, __LINE__, status);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

VelmarStatus VelmarGetqorfaddrHelp(void) {
    velmar::printHelpHead("getqorfaddr");
    VelmarPrint("velmar getqorfaddr [-i <slotNum>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-i : <slotNum> : where slotNum = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display current qorf address setting for slot 3");
    VelmarPrint("  velmar getqorfaddr -i 3\n");
    VelmarPrint("- Display current qorf address settings for all slots and fabrics");
    VelmarPrint("  velmar getqorfaddr\n");
    printMacTypeDecoderHelp();
    return VELMAR_OK;
}

} // extern "C"
