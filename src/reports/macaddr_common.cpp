// What the address reports share: the module and column tables, list reading, row cells, the locations of a
// slot and the fabric rules of the all-address and assignment-type views.
#include "macaddr_common.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "addr_inventory.h"
#include "blade_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar_config.h"
#include "velmar.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

extern "C" {

// Turns property lists and slot records into the cells and rows of the address reports.
// AddressView::run walks this table up to its null label and hands each accepted row to the
// chassis, server or switch section that a derived view supplies. A server section calls
// readServerLists first, because controllerMac looks addresses up in the ipInfo_ it fills, and
// then visits locations through walkSlots. The sections share status_, which each platform call
// they make through these helpers overwrites and which run returns at the end.
const ModuleSourceRow macaddrTable[] = {
    {"ZHC", "SYSTEM", nullptr, velmar::macaddr::kChassisBit},
    {"Server", "SERVER", "BladeIPInfo", velmar::macaddr::kServerBit},
    {"Switch", "SWITCH", "IOInfo", velmar::macaddr::kSwitchBit},
    {nullptr, nullptr, nullptr, 0},
};

// Each column table must end with a null header, since printHeader stops only there. The width
// includes the gap to the next column: "<Name>" has 6 characters and gets 6 spaces to reach 12.
const ColumnWidthRow fieldTable[] = {
    {"<Name>", 12},
    {"<Presence>", 14},
    {"<BMC MAC Address>", 26},
    {"<NIC1 MAC Address>", 26},
    {"<NIC2 MAC Address>", 26},
    {nullptr, 0},
};

const ColumnWidthRow fieldiSCSITable[] = {
    {"<Name>", 12}, {"<Presence>", 14}, {"<NIC1 iSCSI MAC>", 26}, {"<NIC2 iSCSI MAC>", 26}, {nullptr, 0},
};

const ColumnWidthRow fieldAllMACTable[] = {
    {"<Name>", 15},
    {"<Type>", 20},
    {"<Presence>", 14},
    {"<BMC MAC Address>", 26},
    {"<NIC1 MAC Address>", 26},
    {"<NIC2 MAC Address>", 26},
    {nullptr, 0},
};

const ColumnWidthRow fieldConsoleTableAll[] = {
    {"<Name>", 15},
    {"<Type>", 20},
    {"<Presence>", 14},
    {"<Active WWN/MAC>", 26},
    {"<Partition Status>", 20},
    {"<Assignment Type>", 20},
    {nullptr, 0},
};

// Only the first character counts, so "25" also gives "Enabled"; null and empty text both give
// "Unknown".
const char *decodePartitonStatus(const char *text) {
    if (text != nullptr && text[0] == '2') return "Enabled";
    if (text != nullptr && text[0] == '3') return "Disabled";
    return "Unknown";
}

} // extern "C"

namespace velmar::macaddr {

namespace {

// keepOn: a status whose answer still carries a list.
template <typename Read>
VelmarStatus readInto(PropList &out, uint32_t size, Read read, VelmarStatus keepOn = VELMAR_OK) {
    textkit::ReadBuffer buf(size);
    const VelmarStatus s = read(buf.data());
    // The list is assigned on failure too, so a list reused from slot to slot cannot show the
    // previous slot's answer.
    out.assign(s == VELMAR_OK || s == keepOn ? buf.text() : "");
    return s;
}

} // namespace

VelmarStatus readSet(const char *cls, const char *set, PropList &out, uint32_t size) {
    // The same size goes to the buffer and to the platform call; the two must agree, or the call
    // could write past the buffer.
    return readInto(out, size, [&](char *buf) { return GetProperty(cls, set, size, buf); });
}

VelmarStatus readServerSet(const BladeLoc &loc, const char *cls, const char *set, PropList &out, uint32_t size) {
    return readInto(out, size, [&](char *buf) { return GetServerPropertyClt(&loc, cls, set, size, buf); });
}

// A location without a server still returns PLAT_ERR_SERVER_NOT_PRESENT, so a caller that accepts
// only VELMAR_OK would throw away a list it can use.
VelmarStatus readRecord(const BladeLoc &loc, PropList &out, uint32_t size) {
    // A location without a server still has its slot's settings.
    return readInto(
        out, size, [&](char *buf) { return PWWNGetInfoByClt(VelmarGetSidValue(), &loc, buf, size); },
        PLAT_ERR_SERVER_NOT_PRESENT);
}

VelmarStatus readChassisMac(std::string &mac) {
    textkit::ReadBuffer buf(kListSize);
    const VelmarStatus s = GetCfgmgrProperty("RO_chassis_mac_addr1", buf.data(), buf.size());
    const char *text = buf.text();
    // The text is copied whatever the status, so mac means something only when VELMAR_OK is
    // returned; run checks that before it calls chassis.
    mac.assign(text, strnlen(text, kMacShown));
    return s;
}

Row &Row::cell(std::string_view value, size_t width) {
    text_ += value;
    // "Server-3a" in a width of 12 gets 3 spaces. A value as long as the width or longer gets
    // none, and the test also keeps the unsigned subtraction from wrapping.
    if (value.size() < width) text_.append(width - value.size(), ' ');
    return *this;
}

void Row::print() const { VelmarPrint("%s", text_.c_str()); }

void printHeader(const ColumnWidthRow *columns) {
    Row header;
    for (const ColumnWidthRow *c = columns; c->header != nullptr; ++c) header.cell(c->header, c->width);
    header.print();
}

std::string locText(const BladeLoc &loc) {
    const char *t = mms_blade_clt_to_str(&loc);
    // A std::string must not be built from a null pointer, so a location without text becomes an
    // empty string.
    return t != nullptr ? t : "";
}

bool isExtensionStatus(uint32_t status) {
    return status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS;
}

std::vector<BladeLoc> slotLocations(uint32_t slot, const BladeSlotInfo &info) {
    const uint32_t subSlots = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus & 0xFFu));
    std::vector<BladeLoc> out;
    // Sub-slot 0 stands for the whole slot. Slot 3 gives {3,0} when its sub-slot count is 0, and
    // {3,1} to {3,4} when it is 4.
    if (subSlots == 0) out.push_back({static_cast<uint8_t>(slot), 0});
    for (uint32_t sub = 1; sub <= subSlots; ++sub)
        out.push_back({static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)});
    return out;
}

std::vector<BladeLoc> namedLocations(uint32_t slot, const BladeSlotInfo &info, const char *name, bool subSlotsOnly) {
    if (name == nullptr) return slotLocations(slot, info);
    BladeLoc named{};
    // A name that resolves to another slot, or to a whole slot, is not rejected here but goes on
    // to the comparison of its number below.
    if (VelmarGetServer(name, &named) == VELMAR_OK && named.slot == slot && named.subSlot != 0) {
        if (subSlotsOnly && mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus & 0xFFu)) == 0)
            return {};
        return {named};
    }
    const char *dash = std::strchr(name, '-');
    // This compares text, not numbers: for slot 3 "server-3" matches, but "server-03" and
    // "server-3a" do not.
    if (dash != nullptr && std::string_view(dash + 1) == std::to_string(slot)) return slotLocations(slot, info);
    return {};
}

std::string extensionText(uint32_t slot) {
    int master = 0;
    const bool known = BladeGetMasterSlot(slot, &master) == 0;
    return "Extension(" + (known ? std::to_string(master) : std::string()) + ")";
}

bool switchSecure(uint32_t n, VelmarStatus &status) {
    int mode = 0;
    status = iom_get_bypass_mode(n, &mode);
    // A failed query counts as not secure, so the caller has to look at status to tell the two
    // apart.
    const bool secure = status == VELMAR_OK && mode == 1;
    if (secure) os_log(1, 2, "velmar getmacaddress: IOM %u is in bypass mode", n);
    return secure;
}

std::string switchPresence(const PropList &io, const std::string &n) {
    const std::string_view present = io.get("iomPresent" + n);
    const std::string_view master = io.get("iomMasterSlot" + n);
    if (present == "1") return kPresent;
    // For module 2, iomPresent2 "3" with iomMasterSlot2 "1" gives "Extension(1)"; with master "0"
    // it falls through to "Not Present".
    if (present == "3" && master != "0") return "Extension(" + std::string(master) + ")";
    return kNotPresent;
}

std::string switchAddress(const PropList &io, const std::string &n, bool present, bool secure) {
    // Absence is tested first, so an empty bay reads "Not Installed" whatever its secure flag
    // says.
    if (!present) return kNotInstalled;
    if (secure) return kNotApplicable;
    return std::string(io.get("iomMacAddress" + n).substr(0, kMacShown));
}

// A section that fails does not stop the later ones, and their calls replace its status. When no
// row is wanted, the initial VELMAR_ERR_FAILED is returned.
VelmarStatus AddressView::run(const ColumnWidthRow *columns, uint32_t moduleMask) {
    printHeader(columns);
    for (const ModuleSourceRow *row = macaddrTable; row->label != nullptr; ++row) {
        if (!wanted(row->moduleBit, moduleMask)) continue;
        if (row->moduleBit == kChassisBit) {
            std::string mac;
            status_ = readChassisMac(mac);
            if (status_ == VELMAR_OK) chassis(mac);
        } else if (row->moduleBit == kServerBit) {
            servers();
        } else if (row->moduleBit == kSwitchBit) {
            PropList io;
            status_ = readSet(row->propClass, row->propSet, io);
            if (status_ == VELMAR_OK) switches(io);
        }
    }
    return status_;
}

bool AddressView::readServerLists(PropList &bladeInfo) {
    status_ = readSet("SERVER", "BladeIPInfo", ipInfo_);
    if (status_ != VELMAR_OK) return false;
    status_ = readSet("SERVER", "BladeInfo", bladeInfo);
    return status_ == VELMAR_OK;
}

void AddressView::walkSlots(const char *name, bool subSlotsOnly, const PropList &widths,
                            const std::function<bool(const BladeLoc &, const BladeSlotInfo &)> &visit) {
    const PlatInfo *p = _gPlatInfo();
    bool followed = false; // the slot a named double server also holds
    for (uint32_t s = 1; s <= p->numServerSlots; ++s) {
        BladeSlotInfo info{};
        status_ = bm_get_blade_slot_info(s, &info);
        if (status_ != VELMAR_OK) {
            VelmarPrint("%s", VELMAR_MSG_FAILED);
            return;
        }
        // After the jump to the second slot of a double server the name no longer matches, so null
        // is passed to take all of that slot's locations.
        const std::vector<BladeLoc> locs = namedLocations(s, info, followed ? nullptr : name, subSlotsOnly);
        std::string last;
        for (const BladeLoc &loc : locs) {
            last = locText(loc);
            // last already holds this location, so the width check below uses the last one visited
            // even when visit ends the slot early.
            if (!visit(loc, info)) break;
        }
        // Without a name every slot is walked; with one, slots that do not match are passed over
        // until one does.
        if (name == nullptr || locs.empty()) continue;
        const uint32_t next = s + p->doubleSlotStride;
        // With 16 slots and a stride of 8, a double server in slot 3 leads on to slot 11, and from
        // there 19 is out of range and ends the walk. A stride of 0 must stop here, or the same
        // slot would be visited again and again.
        if (widths.get("bladeWidth" + last) != "2" || p->doubleSlotStride == 0 || next > p->numServerSlots) return;
        followed = true;
        // One less than the target, because the loop's ++s still follows.
        s = next - 1;
    }
}

std::string AddressView::controllerMac(const BladeLoc &loc, const PropList &record, bool *chassisAssigned) const {
    // Starts at 0, so the server's own address is used unless the call reports an active
    // assignment.
    uint32_t active = 0;
    VelmarGetKyvraActiveClt(&loc, record.text(), &active);
    if (chassisAssigned != nullptr) *chassisAssigned = active != 0;
    return std::string(ipInfo_.get((active != 0 ? "bladePerMacAddress" : "bladeMacAddress") + locText(loc)));
}

uint32_t fabricCount() {
    if (IsSharedStorageChassis() || IsSledChassis()) return 1;
    return _gPlatInfo()->numServerFabrics;
}

std::string decodeType(std::string_view code, const char *fabricTypeText) {
    char text[64];
    // decodeMtFtNumStrs works in place on a terminated, writable text, and a string_view offers
    // neither, hence the bounded copy.
    textkit::copyBounded(text, sizeof text, code);
    decodeMtFtNumStrs(text, fabricTypeText);
    return text;
}

bool Fabric::reserved() const { return textkit::equalNoCase(typeText, "Reserved"); }

bool Fabric::notInstalled() const { return pc == 0 || textkit::equalNoCase(typeText, "None") || !present; }

std::string Fabric::reservedType(uint32_t slot) const {
    // With 16 slots, fabric 2 reads "PCIe Expansion" in slots 1 to 8 and shows its decoded type
    // from slot 9 on.
    return number == 2 && slot <= _gPlatInfo()->numServerSlots / 2 ? "PCIe Expansion" : typeText;
}

// Fabrics count from 1, and each owns two ports: f = 2 gives letter B and ports 3 and 4. A value
// of 0 would make the port numbers wrap.
Fabric readFabric(uint32_t f, const PropList &record, bool qualifies, const std::vector<std::string> &ftCodes) {
    Fabric fab;
    fab.number = f;
    fab.letter = static_cast<char>('A' + f - 1);
    fab.p1 = 2 * f - 1;
    fab.p2 = 2 * f;
    // Must come before decodeType, which uses it; a fabric beyond the end of ftCodes keeps an
    // empty text.
    if (f >= 1 && f <= ftCodes.size()) fab.ftText = ftCodes[f - 1];
    const std::string n = std::to_string(f);
    fab.present = record.isOne("fabricPresent" + n);
    const std::string first = "macType1-" + std::to_string(fab.p1);
    fab.t1 = record.number(first);
    // For fabric 2 the type comes from macType1-3, or from cardType4 when that code is 0.
    const std::string_view code = fab.t1 != 0 ? record.get(first) : record.get("cardType" + std::to_string(fab.p2));
    fab.typeText = decodeType(code, fab.ftText.c_str());
    fab.selected = record.isOne("fabricSelected" + n);
    fab.inEffect = fab.selected && qualifies;
    // The count is stored under the fabric's second port, so fabric 2 reads portCount4.
    fab.pc = record.number("portCount" + std::to_string(fab.p2));
    return fab;
}

} // namespace velmar::macaddr
