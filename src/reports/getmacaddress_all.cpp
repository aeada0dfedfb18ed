// getmacaddress -a: the all-address view. For the chassis controller, every server fabric and every I/O module
// the type of what is fitted and its addresses: one row per server fabric with the server controller's MAC and
// the addresses of the fabric's two ports, and a row for each further function of a multi-function port.
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "macaddr_common.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::macaddr;

namespace {

constexpr size_t kName = 15, kType = 20, kPresence = 14, kAddress = 26;

class AllView : public AddressView {
public:
    VelmarStatus run(uint32_t moduleMask) { return AddressView::run(fieldAllMACTable, moduleMask); }

private:
    void chassis(const std::string &mac) override {
        Row r;
        r.cell("ZHC", kName).cell(kNotApplicable, kType).cell(kPresent, kPresence).cell(kNotApplicable, kAddress);
        r.cell(mac, kAddress).cell(kNotApplicable, kAddress).print();
    }

    void servers() override {
        if (!readServerLists(bladeInfo_)) return;
        walkSlots(nullptr, false, bladeInfo_, [this](const BladeLoc &loc, const BladeSlotInfo &info) {
            location(loc, info);
            return true;
        });
    }

    void location(const BladeLoc &loc, const BladeSlotInfo &info) {
        uint8_t present = 0;
        (void)bm_is_blade_present(&loc, &present);
        if (present == 0 && !isExtensionStatus(info.slotStatus)) {
            Row r;
            r.cell(serverName(loc), kName).cell(kNotInstalled, kType).cell(kNotPresent, kPresence);
            r.cell(kNotInstalled, kAddress).cell(kNotInstalled, kAddress).cell(kNotInstalled, kAddress).print();
            return;
        }
        const std::string id = locText(loc);
        storageArray_ = is_brumbold(&loc) != 0;
        PropList record;
        status_ = readRecord(loc, record);
        const bool extension = bladeInfo_.get("bladePresent" + id) == "3";
        const std::string presence = extension ? extensionText(loc.slot) : std::string(kPresent);
        std::string bmc = controllerMac(loc, record);
        const std::string slot = std::to_string(loc.slot);
        const bool qualifies = record.isOne((extension ? "masterSlotSelected" : "pwwnSlotSelected") + slot) &&
                               !record.isOne("bladeBIOSDownRev") && !record.isOne("bladeFwVerDownRev");
        const std::vector<std::string> ftCodes = velmar::reports::fabricTypeCodes(loc.slot);
        for (uint32_t f = 1; f <= fabricCount(); ++f)
            fabricRows(loc, info, record, readFabric(f, record, qualifies, ftCodes), presence, extension, bmc);
    }

    void fabricRows(const BladeLoc &loc, const BladeSlotInfo &info, const PropList &record, const Fabric &fab,
                    const std::string &presence, bool extension, std::string &bmc) {
        const std::string name = serverName(loc) + "-" + fab.letter;
        Row r;
        r.cell(name, kName);
        if (fab.reserved()) {
            r.cell(fab.reservedType(loc.slot), kType).cell(kPresent, kPresence);
            r.cell("", kAddress).cell("", kAddress).cell("", kAddress).print();
            return;
        }
        if (fab.notInstalled()) {
            r.cell(fab.typeText, kType).cell(kNotInstalled, kPresence).cell(bmc, kAddress);
            r.cell(kNotInstalled, kAddress).cell(kNotInstalled, kAddress).print();
            return;
        }
        r.cell(fab.typeText, kType).cell(presence, kPresence).cell(extension ? kNotInstalled : bmc.c_str(), kAddress);
        // Node of a multi-node sled: its ports' addresses are keyed by port and node.
        long node = 0;
        if (info.slotStatus == SLOT_STATUS_MULTINODE_SLED) {
            const long c1 = record.number("configType1");
            node = c1 == 1 || c1 == 3 ? 1 : record.number("configType2") == 2 ? 2 : 0;
        }
        const std::string p1 = std::to_string(fab.p1), p2 = std::to_string(fab.p2);
        const std::string n = std::to_string(node);
        r.cell(firstAddress(record, fab, node == 0 ? "1-" + p1 : p1 + "-" + n, "isVMAC1-" + p1, fab.t1), kAddress);
        r.cell(firstAddress(record, fab, node == 0 ? "1-" + p2 : p2 + "-" + n,
                            node == 0 ? "isVMAC1-" + p2 : "isVMAC" + p2 + "-" + n, record.number("macType1-" + p2)),
               kAddress);
        r.print();
        if (fab.pc >= 2 && node == 0) {
            for (long k = 2; k <= fab.pc; ++k) {
                const std::string kp1 = std::to_string(k) + "-" + p1, kp2 = std::to_string(k) + "-" + p2;
                Row f;
                f.raw("\t       ").cell(decodeType(record.get("macType" + kp1), fab.ftText.c_str()), kType);
                f.cell(presence, kPresence).cell(extension ? kNotInstalled : "", kAddress);
                f.cell(functionAddress(record, fab, kp1), kAddress);
                f.cell(functionAddress(record, fab, kp2), kAddress).print();
            }
        }
        if (node == 0 || fab.pc < 2) bmc.clear();
    }

    // isQorfEligible for the location being shown (whether it is a storage array is read once per location).
    bool qorfEligible(long type) const { return !storageArray_ && isQorfType(static_cast<uint32_t>(type)) != 0; }

    // The address of function 1 of a port: console-assigned, chassis-assigned (in effect and the type takes
    // it) or factory.
    std::string firstAddress(const PropList &record, const Fabric &fab, const std::string &idx,
                             const std::string &consoleKey, long type) const {
        if (record.isOne(consoleKey)) return std::string(record.get("vMAC" + idx));
        if (fab.inEffect && qorfEligible(type)) return std::string(record.get("pMAC" + idx));
        return std::string(record.get("fMAC" + idx));
    }

    // The address of a further function; a partition that the chassis pool left without an address shows
    // its factory one.
    std::string functionAddress(const PropList &record, const Fabric &fab, const std::string &idx) const {
        const long type = record.number("macType" + idx);
        const bool chosenInEffect = fab.inEffect && qorfEligible(type);
        std::string value = firstAddress(record, fab, idx, "isVMAC" + idx, type);
        if (chosenInEffect && fab.pc > 3 && value == kNotInstalled) value = record.get("fMAC" + idx);
        return value;
    }

    void switches(const PropList &io) override {
        for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
            const bool secure = switchSecure(n, status_);
            const std::string id = std::to_string(n);
            const bool present = io.number("iomPresent" + id) != 0;
            const std::string type = present ? decodeType(io.get("iomFabricType" + id), nullptr) : kNotInstalled;
            Row r;
            r.cell("Switch-" + id, kName).cell(type, kType).cell(present ? kPresent : kNotPresent, kPresence);
            r.cell(kNotInstalled, kAddress).cell(switchAddress(io, id, present, secure), kAddress);
            r.cell(kNotInstalled, kAddress).print();
        }
    }

    PropList bladeInfo_;
    bool storageArray_ = false; // the location being shown is a storage array
};

} // namespace

extern "C" VelmarStatus VelmarShowAllMacAddresses(uint32_t moduleMask) {
    return guarded([&] {
        AllView view;
        return view.run(moduleMask);
    });
}
