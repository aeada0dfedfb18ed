// getmacaddress: the MAC and WWN addresses of the chassis controller, the servers and the I/O modules. This
// file holds the option grammar and dispatch, the help and the default, iSCSI and extended views; the
// all-address view is in getmacaddress_all.cpp, the assignment-type view in getmacaddress_assignment.cpp.
#include <argtable2.h>

#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "macaddr_common.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

using namespace velmar::macaddr;

extern "C" {
void **VelmarGetmacaddrInit(void);
void VelmarGetmacaddrUninit(void **table);
}

#define GETMACADDR_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, getmacaddr_m, arg_str0("m", nullptr, "module", nullptr))                                              \
    OPT(arg_str, getmacaddr_t, arg_str0("t", nullptr, "type", nullptr))                                                \
    OPT(arg_lit, getmacaddr_a, arg_lit0("a", nullptr, "allmacs"))                                                      \
    OPT(arg_lit, getmacaddr_x, arg_lit0("x", nullptr, "extmacs"))                                                      \
    OPT(arg_str, getmacaddr_c, arg_str0("c", nullptr, "type", nullptr))
VELMAR_OPTION_TABLE(getmacaddr, GETMACADDR_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getmacaddress";
// The longest valid form has six words, command included: getmacaddress -m server-1 -x -t iscsi.
constexpr int kMaxArgs = 6;
// Bits of the option mask.
constexpr uint32_t kOptModule = 1, kOptIscsi = 2, kOptAll = 4, kOptExtended = 8, kOptAssignment = 0x10;
constexpr size_t kAddressWidth = 26;
// Address types the iSCSI view shows: iSCSI and the iSCSI partitions.
constexpr long kIscsiTypes[] = {0x82, 0xE0, 0xE2, 0xE3};

// The assignment-type words of -c, compared on their length: the first that the value begins with wins.
struct AssignmentWord {
    const char *word;
    uint32_t type;
};
// No word here begins with another, so their order does not affect the match. Case is ignored and
// trailing text is accepted: "factory-x" selects type 2.
constexpr AssignmentWord kAssignmentWords[] = {{"Factory", 2}, {"All", 1}, {"IO-Identity", 8}, {"QorfAddress", 4}};

void syntaxError() { VelmarError(VELMAR_MSG_SYNTAX); }

bool showsIscsi(long type) {
    for (long t : kIscsiTypes)
        if (t == type) return true;
    return false;
}

// The chassis-wide part of the decision: chassis-assigned addresses are enabled for fabric A and its type
// takes them.
struct FabricA {
    bool selected = false;
    bool eligible = false;
};

FabricA readFabricA() {
    PropList wwn;
    (void)readSet("SYSTEM", "WWNInfo", wwn);
    const long type = wwn.number("fabricType1");
    // Types up to 6 and 15 to 17 are eligible: 16 qualifies, while 7 to 14 and 18 upward do not.
    return {wwn.isOne("fabricSelected1"), type <= 6 || (type >= 15 && type <= 17)};
}

// Prints the rows of the default, iSCSI and extended views through its overrides of the base
// class. servers() fills fabricA_ and config_ first; then walkSlots calls location(), which uses
// both and replaces config_ with the location's own list. status_ is inherited and is overwritten
// by successive reads.
class DefaultView : public AddressView {
public:
    DefaultView(const char *name, uint32_t optionMask)
        : name_(name), iscsi_((optionMask & kOptIscsi) != 0), extended_((optionMask & kOptExtended) != 0) {}

    VelmarStatus run(uint32_t moduleMask) {
        return AddressView::run(iscsi_ ? fieldiSCSITable : fieldTable, moduleMask);
    }

private:
    void chassis(const std::string &mac) override {
        Row r;
        // Five cells of 12, 14, 26, 26 and 26 characters. The MAC goes in the fourth, where server
        // rows of the default view put their first port address and switch rows their own address.
        r.cell("ZHC", 12).cell(kPresent, 14).cell(kNotApplicable, 26).cell(mac, 26).cell(kNotApplicable, 26);
        r.print();
    }

    void servers() override {
        fabricA_ = readFabricA();
        // The server list is read; each location's own list then takes its place.
        if (!readServerLists(config_)) return;
        walkSlots(name_, false, config_,
                  [this](const BladeLoc &loc, const BladeSlotInfo &info) { return location(loc, info); });
    }

    // One location's row; false when the remaining sub-slots of the slot are skipped.
    bool location(const BladeLoc &loc, const BladeSlotInfo &info) {
        const PlatInfo *p = _gPlatInfo();
        const std::string id = locText(loc);
        status_ = readServerSet(loc, "SERVER", "BladeConfigInfoClt", config_);
        uint8_t present = 0;
        (void)bm_is_blade_present(&loc, &present);
        // A record that says "extension" but names no other server (its own slot) is no extension.
        const int master = VelmarExtensionMasterSlot(loc.slot, &info);
        // Voided marks a slot whose status says extension but for which no master slot was found;
        // it is then treated as a server of its own.
        const bool extensionSlot = master != 0, voided = isExtensionStatus(info.slotStatus) && !extensionSlot;
        // An extension above the stride counts as present whatever the blade manager says. If the
        // stride were 8, an extension in slot 11 would be forced present, while one in slot 3
        // would keep the reported state.
        if (loc.slot > p->doubleSlotStride && extensionSlot) present = 1;
        Row r;
        r.cell("Server-" + id, 12);
        if (present == 0) {
            const std::string presence =
                !iscsi_ && extensionSlot ? "Extension(" + std::to_string(master) + ")" : std::string(kNotPresent);
            r.cell(presence, 14);
            // The iSCSI row has no controller column, so two fillers cover its port cells; the
            // other views need a third for the controller address.
            for (int c = iscsi_ ? 2 : 3; c > 0; --c) r.cell(kNotInstalled, kAddressWidth);
            r.print();
            return true;
        }
        const bool extension = config_.get("bladePresent" + id) == "3" && !voided;
        r.cell(extension ? extensionText(loc.slot) : std::string(kPresent), 14);
        if (loc.slot > p->doubleSlotStride && info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS && !voided)
            return false;
        PropList record;
        status_ = readRecord(loc, record);
        const std::string bmc = controllerMac(loc, record);
        if (!iscsi_) r.cell(extension ? kNotInstalled : bmc, kAddressWidth);
        if (status_ != VELMAR_OK) return true;
        const std::string slot = std::to_string(loc.slot);
        // The pMAC values apply only when fabric A is selected and eligible, this slot is selected
        // and neither down-revision flag is set. The selection key depends on the slot's role:
        // slot 3 uses pwwnSlotSelected3, or masterSlotSelected3 when it is an extension.
        const bool inEffect = fabricA_.selected && fabricA_.eligible &&
                              record.isOne((extension ? "masterSlotSelected" : "pwwnSlotSelected") + slot) &&
                              !record.isOne("bladeBIOSDownRev") && !record.isOne("bladeFwVerDownRev");
        long count = record.number("portCount1");
        long config = 0;
        if (info.slotStatus == SLOT_STATUS_MULTINODE_SLED) {
            config = record.number("configType1");
            // Adding one rounds an odd count up to a whole pair in the division below: 3 becomes 4
            // and gives two pairs, while 2 becomes 3 and still gives one. Zero stays zero, so no
            // pair is shown.
            if (count != 0) ++count;
        }
        // A single port would give 1 / 2 = 0 pairs, so a sub-slot server with one port is raised
        // to 2 and gets one pair of cells.
        if ((info.slotStatus == SLOT_STATUS_SUBSLOTS || info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS) &&
            count == 1)
            count = 2;
        // With a count of 4 the extended view shows two pairs and the others only the first. A
        // count of 0 or 1 gives none.
        const long pairs = extended_ ? count / 2 : std::min(count / 2, 1L);
        for (long i = 1; i <= pairs; ++i) {
            for (long j = 1; j <= 2; ++j) {
                // Builds the function and port numbers of the keys. For i = 1 and 2 the iSCSI view
                // reads 2-1, 2-2, 4-1, 4-2 and the Ethernet view 1-1, 1-2, 3-1, 3-2. With
                // configuration type 3 the Ethernet view reads 1-1, 2-1, 1-2, 2-2, since there j
                // picks the function and i the port.
                const long f = iscsi_ ? 2 * i : config == 3 ? j : 2 * i - 1;
                const long port = iscsi_ || config != 3 ? j : i;
                const std::string idx = std::to_string(f) + "-" + std::to_string(port);
                // A vMAC value flagged by isVMAC wins over both others; pMAC is used only when the
                // chassis assignment is in effect, and fMAC is the fallback.
                std::string_view value = record.isOne("isVMAC" + idx) ? record.get("vMAC" + idx)
                                         : inEffect                   ? record.get("pMAC" + idx)
                                                                      : record.get("fMAC" + idx);
                if (iscsi_ && !showsIscsi(record.number("macType" + idx))) {
                    velmar::traceDebug(kSource, __LINE__,
                                       "function " + idx + " of server " + id + " carries no iSCSI address");
                    // The skipped port keeps its column, so that the next cells stay under their headers.
                    value = {};
                }
                // Later pairs start on a new line, indented past the cells that precede the ports:
                // 12 + 14 = 26 for iSCSI, and 26 more for the controller cell, 52, otherwise.
                if (i >= 2 && j == 1) r.raw("\n").raw(std::string(iscsi_ ? 26 : 52, ' '));
                r.cell(value, kAddressWidth);
            }
        }
        r.print();
        return true;
    }

    void switches(const PropList &io) override {
        for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
            const bool secure = switchSecure(n, status_);
            const std::string id = std::to_string(n);
            if (name_ != nullptr && std::strstr(name_, id.c_str()) == nullptr) continue;
            const std::string presence = switchPresence(io, id);
            Row r;
            r.cell("Switch-" + id, 12).cell(presence, 14).cell(kNotInstalled, 26);
            r.cell(switchAddress(io, id, presence != kNotPresent, secure), 26).cell(kNotInstalled, 26);
            r.print();
            if (name_ != nullptr) return;
        }
    }

    // Null means that no single module was asked for. Only the pointer is stored, so the text must
    // outlive the view.
    const char *name_;
    bool iscsi_, extended_;
    FabricA fabricA_;
    PropList config_;
};

// The option grammar: the view to run and its arguments, or a syntax error (already printed).
struct Request {
    // An option mask of 0 means that no option was given and selects the full default report in
    // runView.
    uint32_t optionMask = 0, moduleMask = 0, assignmentType = 0;
    char *module = nullptr;
    bool error = false;
};

// The order of the blocks matters. -c is checked after -a, -x and -t because it refuses them, and
// before -m, which it accepts: "-c all -m server-1" ends with option mask 0x11. -m comes last and
// is skipped after an error.
Request parseRequest() {
    Request q;
    auto fail = [&] {
        syntaxError();
        q.error = true;
    };
    if (getmacaddr_a->count > 0) {
        q.optionMask |= kOptAll;
        q.moduleMask = kChassisBit | kServerBit | kSwitchBit;
    }
    if (getmacaddr_x->count > 0) q.optionMask |= kOptExtended;
    if (getmacaddr_t->count > 0) {
        if (textkit::equalNoCase(getmacaddr_t->sval[0], "iscsi")) {
            q.optionMask |= kOptIscsi;
            q.moduleMask |= kServerBit;
        } else {
            fail();
        }
    }
    if (getmacaddr_c->count > 0) {
        if (q.optionMask != 0) {
            fail();
        } else {
            bool matched = false;
            for (const AssignmentWord &w : kAssignmentWords) {
                if (textkit::startsWithNoCase(getmacaddr_c->sval[0], w.word)) {
                    q.assignmentType = w.type;
                    matched = true;
                    break;
                }
            }
            if (!matched) fail();
        }
        // Replaces the bits set by refused companions, so that the combination rules below do not
        // print the message again.
        q.optionMask = kOptAssignment;
        q.moduleMask = 0;
    }
    if (getmacaddr_m->count > 0 && !q.error) {
        q.optionMask |= kOptModule;
        q.module = const_cast<char *>(getmacaddr_m->sval[0]);
        const std::string_view m(q.module);
        if (textkit::equalNoCase(m, "chassis")) q.moduleMask |= kChassisBit;
        else if (textkit::startsWithNoCase(m, "server") && VelmarGetValidServer(q.module) == VELMAR_OK)
            q.moduleMask |= kServerBit;
        else if (textkit::startsWithNoCase(m, "switch") && VelmarGetValidSwitch(q.module) == VELMAR_OK)
            q.moduleMask |= kSwitchBit;
        else fail();
    }
    // The combinations: each broken rule prints the syntax message once more.
    const bool iscsi = (q.optionMask & kOptIscsi) != 0, all = (q.optionMask & kOptAll) != 0;
    const bool extended = (q.optionMask & kOptExtended) != 0, named = (q.optionMask & kOptModule) != 0;
    // -t iscsi itself sets only the server bit, so a chassis or switch bit means that -a or a
    // non-server -m came with it. "-a -t iscsi" breaks this rule and the next, and so prints the
    // message twice.
    if (iscsi && (q.moduleMask & (kChassisBit | kSwitchBit)) != 0) fail();
    if (all && (named || iscsi || extended)) fail();
    if (iscsi && extended && !named) fail();
    // -x alone leaves the module mask at 0 and is refused here, as is -x with the chassis or a
    // switch. The server bit set by -t iscsi would pass, which is why the rule above demands -m
    // for that pair.
    if (extended && (q.moduleMask & kServerBit) == 0) fail();
    return q;
}

// The report's failure tail: only the platform's 0x2018 becomes the privilege error; every other failure,
// the other refusal words among them, is the failure it is, returned unchanged.
VelmarStatus reportTail(const char *cmd, int line, VelmarStatus status) {
    return velmar::failureTail(cmd, kSource, line, status);
}

VelmarStatus runView(const Request &q) {
    // Tested first because -c can come together with -m, so the mask may hold both bits.
    if (q.optionMask & kOptAssignment) return VelmarShowConsoleMacAddresses(q.assignmentType, q.module, q.moduleMask);
    if (q.optionMask == 0) return VelmarShowMacAddressInfo(kChassisBit | kServerBit | kSwitchBit, nullptr, 0);
    if (q.optionMask & kOptAll) return VelmarShowAllMacAddresses(kChassisBit | kServerBit | kSwitchBit);
    // Reached with -m, -t iscsi or both. For -t iscsi alone the module is null and the mask holds
    // only the server bit.
    return VelmarShowMacAddressInfo(q.moduleMask, q.module, q.optionMask);
}

} // namespace

extern "C" {

void **VelmarGetmacaddrInit(void) { return getmacaddr_options.build(); }

void VelmarGetmacaddrUninit(void **table) { getmacaddr_options.release(table); }

VelmarStatus VelmarShowMacAddressInfo(uint32_t moduleMask, char *moduleName, uint32_t optionMask) {
    return guarded([&] {
        DefaultView view(moduleName, optionMask);
        return view.run(moduleMask);
    });
}

VelmarStatus VelmarGetmacaddress(int argc, char **argv) {
    velmar::OptionTable table(VelmarGetmacaddrInit, VelmarGetmacaddrUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (argc > kMaxArgs) {
        syntaxError();
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const Request q = parseRequest();
    if (q.error) return VELMAR_ERR_SYNTAX;
    const VelmarStatus status = runView(q);
    // Success passes through this tail as well, not only failures.
    return reportTail(argv[0] != nullptr ? argv[0] : kSource, __LINE__, status);
}

VelmarStatus VelmarGetmacaddressHelp(void) {
    velmar::printHelpHead("getmacaddress");
    VelmarPrint("velmar getmacaddress -m chassis");
    VelmarPrint("velmar getmacaddress -m switch-<n>");
    VelmarPrint("velmar getmacaddress [-m <module> [-x]] [-t iscsi]");
    VelmarPrint("velmar getmacaddress -a");
    VelmarPrint("velmar getmacaddress -c all|IO-Identity|Factory|QorfAddress");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrintServerAndSwitchNames();
    VelmarPrint("-x : displays the extra MACS (Ethernet or iSCSI) for servers with");
    VelmarPrint("     additional LOM MACs and must be used w/ -m option");
    VelmarPrint("-t : displays iSCSI MACS for all servers, or can be used w/ -m option");
    VelmarPrint("-a : displays Ethernet and iSCSI MAC/WWN of all LOMs/Mezz cards");
    VelmarPrint("-c all|IO-Identity|Factory|QorfAddress : displays Ethernet and iSCSI MAC/WWN and Assignment Type, "
                "Partition Status of all LOMs/Mezz cards ");
    velmar::printHelpSection("Usage Examples:");
    // Each row is a caption and its command; the loop below prints both through "%s", so that the
    // text is not read as a format.
    static constexpr const char *kExamples[][2] = {
        {"- Display MACS for all modules", "  velmar getmacaddress\n"},
        {"- Display MAC for server-1", "  velmar getmacaddress -m server-1\n"},
        {"- Display extra MACs for server-1", "  velmar getmacaddress -m server-1 -x\n"},
        {"- Display iSCSI MACS for all servers", "  velmar getmacaddress -t iscsi\n"},
        {"- Display iSCSI MAC for server-1", "  velmar getmacaddress -m server-1 -t iscsi\n"},
        {"- Display extra iSCSI MACs for server-1", "  velmar getmacaddress -m server-1 -x -t iscsi\n"},
        {"- Display Ethernet and iSCSI MACS of all LOMs/Mezz cards", "  velmar getmacaddress -a\n"},
        {"- Display Console Assigned MACS of all LOMs/Mezz cards", "  velmar getmacaddress -c all\n"},
    };
    for (const auto &e : kExamples) {
        VelmarPrint("%s", e[0]);
        VelmarPrint("%s", e[1]);
    }
    printMacTypeDecoderHelp();
    return VELMAR_OK;
}

} // extern "C"
