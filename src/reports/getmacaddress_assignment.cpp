// getmacaddress -c <type> [-m <module>]: the assignment-type view. For every server port and port function the
// address in use, its partition status and how it was assigned (IO-Identity: console-assigned, QorfAddress:
// chassis-assigned, Factory); each server's management controller gets a row of its own. The types other than
// All keep only the port rows of their assignment.
#include <cstring>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "macaddr_common.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::macaddr;

namespace {

constexpr size_t kName = 15, kType = 20, kPresence = 14, kAddress = 26, kPartition = 20, kAssignment = 20;
// The four type values are distinct powers of two but are compared as whole values, so a sum such
// as 6 matches no case of filterWord and run rejects it.
constexpr uint32_t kAll = 1, kFactoryType = 2, kQorfType = 4, kConsoleType = 8;
constexpr const char *kFactory = "Factory", *kQorf = "QorfAddress", *kConsole = "IO-Identity";
constexpr const char *kController = "KYVRA-Controller";

// The word returned here is both the text portRows puts in the assignment column and the text it
// searches a finished row for, so the two must stay the same constants. Null comes back for kAll
// as well as for an unknown type.
const char *filterWord(uint32_t type) {
    switch (type) {
    case kFactoryType: return kFactory;
    case kQorfType: return kQorf;
    case kConsoleType: return kConsole;
    default: return nullptr;
    }
}

// One server location while its rows are built.
struct Server {
    BladeLoc loc{};
    BladeSlotInfo info{};
    PropList record;
    std::string presence;
    // Holds the controller's MAC until a fabric reaches portRows; location clears it afterwards,
    // so a later fabric that is not installed shows a blank address instead of repeating it.
    std::string bmc;
    // Filled in by controllerMac; it decides whether the controller row is labelled kQorf or
    // kFactory.
    bool kyvraActive = false;
    bool qualifies = false;
    bool allNotApplicable = false; // a selected slot of status 5: its addresses are not shown
};

class AssignmentView : public AddressView {
public:
    // The name is kept as a plain pointer, so the caller's string has to outlive the view. Null
    // means no -m was given.
    AssignmentView(uint32_t type, const char *name) : type_(type), name_(name) {}

    // The type is checked before the base class starts its run, so a rejected request prints no
    // rows. kAll needs its own test because filterWord returns null for it too.
    VelmarStatus run(uint32_t moduleMask) {
        if (type_ != kAll && filterWord(type_) == nullptr) {
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_REQUEST_FAILED;
        }
        return AddressView::run(fieldConsoleTableAll, moduleMask);
    }

private:
    // With a module name only the group the name belongs to.
    bool wanted(uint8_t moduleBit, uint32_t moduleMask) const override {
        // This is an equality, not a bit test: when a name is given, the mask must hold exactly
        // the one bit of the group it belongs to.
        return name_ == nullptr || moduleBit == moduleMask;
    }

    bool factoryRowsShown() const { return type_ == kAll || type_ == kFactoryType; }

    void chassis(const std::string &mac) override {
        if (!factoryRowsShown()) return;
        Row r;
        r.cell("ZHC", kName).cell(kNotApplicable, kType).cell(kPresent, kPresence).cell(mac, kAddress);
        r.cell(kNotApplicable, kPartition).cell(kFactory, kAssignment).print();
    }

    void servers() override {
        if (!readServerLists(bladeInfo_)) return;
        walkSlots(name_, true, bladeInfo_, [this](const BladeLoc &loc, const BladeSlotInfo &info) {
            location(loc, info);
            return true;
        });
    }

    // Rows are built in stages: a storage array and an empty slot get one fixed row and return
    // early, before the record is read. Other locations read their record, settle the flags in sv,
    // and then produce rows fabric by fabric.
    void location(const BladeLoc &loc, const BladeSlotInfo &info) {
        const PlatInfo *p = _gPlatInfo();
        Server sv;
        sv.loc = loc;
        sv.info = info;
        const std::string id = locText(loc);
        // Slots count from 1 and mask bits from 0, so slot 3 tests bit 2. The row carries the
        // Factory word, hence the same filter as the chassis row.
        if ((p->storageArraySlotMask >> (loc.slot - 1) & 1u) != 0 && MMSIsBrumbold(loc.slot) != 0) {
            if (!factoryRowsShown()) return;
            Row r;
            r.cell(serverName(loc) + "-A", kName).cell(kController, kType);
            r.cell("Extension(" + std::to_string(info.masterSlot) + ")", kPresence).cell(kNotApplicable, kAddress);
            r.cell(kNotApplicable, kPartition).cell(kFactory, kAssignment).print();
            return;
        }
        // The call's status is discarded, so the zero set here is what makes a location count as
        // absent if the call writes nothing.
        uint8_t present = 0;
        (void)bm_is_blade_present(&loc, &present);
        // Zero means the slot is no extension. An extension goes on to the port rows even when no
        // server is detected in the slot itself.
        const int master = VelmarExtensionMasterSlot(loc.slot, &info);
        const bool extension = master != 0;
        if (present == 0 && !extension) {
            if (type_ != kAll) return;
            Row r;
            r.cell(serverName(loc), kName).cell(kNotInstalled, kType).cell(kNotPresent, kPresence);
            r.cell(kNotInstalled, kAddress).cell(kNotInstalled, kPartition).cell(kNotInstalled, kAssignment).print();
            return;
        }
        status_ = readRecord(loc, sv.record);
        sv.presence = extension ? extensionText(loc.slot) : std::string(kPresent);
        sv.bmc = controllerMac(loc, sv.record, &sv.kyvraActive);
        // An extension is looked up under its master's number: slot 9 belonging to slot 1 reads
        // masterSlotSelected1, while a normal slot 9 reads pwwnSlotSelected9.
        const std::string key =
            extension ? "masterSlotSelected" + std::to_string(master) : "pwwnSlotSelected" + std::to_string(loc.slot);
        const bool selected = sv.record.isOne(key);
        sv.allNotApplicable = selected && extension && info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS;
        // Chassis-assigned addresses are considered only for a selected slot with neither
        // down-revision flag set; choose falls back to the console or factory address otherwise.
        sv.qualifies = selected && !sv.record.isOne("bladeBIOSDownRev") && !sv.record.isOne("bladeFwVerDownRev");
        const std::vector<std::string> ftCodes = velmar::reports::fabricTypeCodes(loc.slot);
        for (uint32_t f = 1; f <= fabricCount(); ++f) {
            const Fabric fab = readFabric(f, sv.record, sv.qualifies, ftCodes);
            const std::string name = serverName(loc) + "-" + fab.letter;
            Row r;
            r.cell(name, kName);
            if (fab.reserved()) {
                r.cell(fab.reservedType(loc.slot), kType).cell(kPresent, kPresence);
                r.cell("", kAddress).cell("", kPartition).cell("", kAssignment).print();
            } else if (fab.notInstalled()) {
                // If fabric A is not installed, the controller's MAC appears here, since portRows
                // prints the controller row only for fabric number 1.
                r.cell(fab.typeText, kType).cell(kNotInstalled, kPresence).cell(sv.bmc, kAddress);
                r.cell(kNotInstalled, kPartition).cell(kNotInstalled, kAssignment).print();
            } else {
                portRows(sv, fab);
                sv.bmc.clear();
            }
        }
    }

    struct Choice {
        std::string value;
        const char *assignment;
        bool chassisAssigned;
    };

    // idx is function, dash, port, so "2-1" is function 2 of port 1, and the same suffix selects
    // the flag, the type and the address keys. Without a qualifying server and a selected fabric
    // the pool address is not considered.
    Choice choose(const Server &sv, const Fabric &fab, long k, const std::string &idx) const {
        const PropList &rec = sv.record;
        const bool console = rec.isOne("isVMAC" + idx);
        if (!sv.qualifies || !fab.selected) {
            if (console) return {std::string(rec.get("vMAC" + idx)), kConsole, false};
            return {std::string(rec.get("fMAC" + idx)), kFactory, false};
        }
        const long type = k == 1 ? fab.t1 : rec.number("macType" + idx);
        if (isQorfEligible(&sv.loc, static_cast<uint32_t>(type)) == 0)
            return {std::string(rec.get("fMAC" + idx)), kFactory, false};
        if (console) return {std::string(rec.get("vMAC" + idx)), kConsole, false};
        std::string value(rec.get("pMAC" + idx));
        // With more than three partitions, a further function whose pool address reads as not
        // installed shows its factory address; the assignment column still says kQorf.
        if (k >= 2 && fab.pc > 3 && value == kNotInstalled) value = rec.get("fMAC" + idx);
        return {value, kQorf, true};
    }

    // Rows go function by function and, within a function, port by port. printed counts the rows
    // that got past the filter, so the fabric name lands on the first row really shown, even if
    // earlier ones were dropped.
    void portRows(const Server &sv, const Fabric &fab) {
        const PropList &rec = sv.record;
        const bool sled = sv.info.slotStatus == SLOT_STATUS_MULTINODE_SLED;
        int printed = 0;
        // The lower bound of 1 keeps function 1 in the report when the partition count is 0.
        for (long k = 1; k <= std::max(1L, fab.pc); ++k) {
            for (const uint32_t p : {fab.p1, fab.p2}) {
                // On a multi-node sled one port of the pair may not belong to this location:
                // configType2 of 2 drops the first port, configType1 of 1 or 3 drops the second.
                if (sled && p == fab.p1 && rec.number("configType2") == 2) continue;
                if (sled && p == fab.p2 && (rec.number("configType1") == 1 || rec.number("configType1") == 3)) continue;
                const std::string idx = std::to_string(k) + "-" + std::to_string(p);
                const bool first = k == 1 && p == fab.p1;
                const std::string name = first || printed == 0 ? serverName(sv.loc) + "-" + fab.letter : "";
                const std::string type =
                    k == 1 ? fab.typeText : decodeType(rec.get("macType" + idx), fab.ftText.c_str());
                const Choice c = choose(sv, fab, k, idx);
                const std::string shown = sv.allNotApplicable ? std::string(kNotApplicable) : c.value;
                const char *partition = decodePartitonStatus(std::string(rec.get("PARTSTAT" + idx)).c_str());
                // For this row the name moves up to the controller row printed above it, and the
                // port row's own name cell stays blank.
                const bool controller = first && fab.number == 1 && printed == 0;
                Row row;
                row.cell(controller ? "" : name, kName).cell(type, kType).cell(sv.presence, kPresence);
                row.cell(shown, kAddress).cell(partition, kPartition).cell(c.assignment, kAssignment);
                const char *word = filterWord(type_);
                // The filter looks at the whole formatted row. Leaving here also skips the
                // controller row, so a filtered view shows the controller just when the first port
                // of fabric A is kept. For kAll, word is null and the short-circuit keeps it out
                // of find.
                if (type_ != kAll && row.text().find(word) == std::string::npos) continue;
                if (controller) {
                    // The server's management controller, above the first port of fabric A: its address is the
                    // one the controller uses, and so is its assignment.
                    Row ctl;
                    ctl.cell(name, kName).cell(kController, kType).cell(sv.presence, kPresence);
                    ctl.cell(sv.bmc, kAddress).cell(kNotApplicable, kPartition);
                    ctl.raw(sv.kyvraActive ? kQorf : kFactory).print();
                }
                row.print();
                ++printed;
            }
        }
    }

    void switches(const PropList &io) override {
        if (!factoryRowsShown()) return;
        for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
            const bool secure = switchSecure(n, status_);
            const std::string id = std::to_string(n);
            if (name_ != nullptr && std::strstr(name_, id.c_str()) == nullptr) continue;
            const std::string type =
                io.number("iomPresent" + id) == 0 ? kNotInstalled : decodeType(io.get("iomFabricType" + id), nullptr);
            const std::string presence = switchPresence(io, id);
            // Whatever text differs from the not-present one counts as fitted, which affects both
            // the address lookup and the assignment word.
            const bool present = presence != kNotPresent;
            Row r;
            r.cell("Switch-" + id, kName).cell(type, kType).cell(presence, kPresence);
            r.cell(switchAddress(io, id, present, secure), kAddress).cell(kNotApplicable, kPartition);
            r.cell(present ? kFactory : kNotApplicable, kAssignment).print();
            if (name_ != nullptr) return;
        }
    }

    uint32_t type_;
    const char *name_;
    PropList bladeInfo_;
};

} // namespace

extern "C" VelmarStatus VelmarShowConsoleMacAddresses(uint32_t assignmentType, char *moduleName, uint32_t moduleMask) {
    // The view lives on this frame and borrows moduleName, which may be null, for the length of
    // the run.
    return guarded([&] {
        AssignmentView view(assignmentType, moduleName);
        return view.run(moduleMask);
    });
}
