// getqorfaddr: the index values, the slots and fabrics of the overview, the slot view of double servers and
// extension slots, the address in use, and the failures with the status they return.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;
using vtest::fact;
using vtest::fail;

namespace {

const std::string kFailed = "ERROR: Unable to perform requested operation.\n";

std::string lineWith(const std::string &out, const std::string &start) {
    for (size_t pos = 0; pos < out.size();) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) end = out.size();
        if (out.compare(pos, start.size(), start) == 0) return out.substr(pos, end - pos);
        pos = end + 1;
    }
    return {};
}

} // namespace

class Getqorfaddr : public EachFamily {};
VTEST_ALL_FAMILIES(Getqorfaddr);

TEST_P(Getqorfaddr, IndexValuesAreSlotsOfTheChassis) {
    const std::string slots = family_ == "blade" ? "16" : "4";
    const std::string message = "ERROR: Invalid index value. Only index values 1 - " + slots + " are permitted.\n";
    for (const std::string &index : {std::string("0"), std::to_string(std::stoi(slots) + 1), std::string("x"),
                                     std::string("-3"), std::string("")}) {
        auto r = run({"getqorfaddr", "-i", index});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << index;
        EXPECT_EQ(r.out, message) << index;
    }
    auto bad = run({"getqorfaddr", "-x"});
    EXPECT_EQ(bad.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(bad.out, "ERROR: The syntax of the command specified is not correct.\n");
    // A sub-slot letter is ignored; only the first index counts.
    EXPECT_EQ(run({"getqorfaddr", "-i", "3a"}).out, run({"getqorfaddr", "-i", "3"}).out);
    EXPECT_EQ(run({"getqorfaddr", "-i", "3", "-i", "1"}).out, run({"getqorfaddr", "-i", "3"}).out);
}

TEST_P(Getqorfaddr, FailuresReturnTheirStatus) {
    // The settings cannot be read: the raw status, a platform refusal included.
    for (const uint32_t status : {0x2E05u, static_cast<uint32_t>(PLAT_ERR_PRIVILEGE)}) {
        fail("SYSTEM.WWNInfo.get", status, 1);
        auto r = run({"getqorfaddr"});
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.out, kFailed);
    }
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getqorfaddr failed, STATUS = 0x2018"));
    // Status 15 is returned without a message.
    fail("SYSTEM.WWNInfo.get", 15, 1);
    auto quiet = run({"getqorfaddr", "-i", "1"});
    EXPECT_EQ(quiet.status, 15u);
    EXPECT_EQ(quiet.out, "");
    // The slot view of a slot whose record cannot be read answers the failed read.
    fail("bm_get_blade_slot_info", 0x2E05);
    auto slot = run({"getqorfaddr", "-i", "1"});
    EXPECT_EQ(slot.status, 0x2E05u);
    EXPECT_EQ(slot.out, " \nUnable to perform requested operation.\n" + kFailed);
    // The overview still shows the fabrics, then ends with the failure.
    auto all = run({"getqorfaddr"});
    EXPECT_EQ(all.status, 0x2E05u);
    EXPECT_EQ(all.out.rfind("\n<Slot>\t\t<Status>\t\t<Server Presence>\nUnable to perform requested operation.\n"
                            "\n<Fabric>\t<Type>\t\t\t<Status>\nA \t\t",
                            0),
              0u)
        << all.out;
    EXPECT_EQ(all.out.substr(all.out.size() - kFailed.size()), kFailed);
}

TEST_P(Getqorfaddr, InfinibandFabricsAreDisallowed) {
    fact("iom", "1", "iomFabricType", "10");
    auto r = run({"getqorfaddr"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("\nA \t\tInfiniband      \t\tdisallowed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nkyvra \t\tManagement Controller\tEnabled\n"), std::string::npos) << r.out;
}

TEST_P(Getqorfaddr, TheAddressInUseIsMarked) {
    auto on = run({"getqorfaddr", "-i", "1"});
    EXPECT_NE(lineWith(on.out, "slot1-kyvra").find("(active)"), std::string::npos);
    EXPECT_EQ(lineWith(on.out, "slot1-kyvra").find("(active)"), lineWith(on.out, "slot1-kyvra").rfind("(active)"));
    EXPECT_EQ(lineWith(on.out, "slot1-kyvra").substr(25),
              "00:1E:C9:10:01:01                  F8:B1:56:00:01:01(active)");
    // A port without a factory address has no address in use.
    fact("addrinv", "1", "fMAC1-1", "Not Installed");
    auto none = run({"getqorfaddr", "-i", "1"});
    const std::string port = lineWith(none.out, family_ == "storage" ? "slot1-A " : "slot1-A1");
    EXPECT_EQ(port.find("(active)"), std::string::npos) << port;
    EXPECT_NE(port.find("Not Installed                      F8:B1:56:10:01:01  "), std::string::npos) << port;
}

class BladeGetqorfaddr : public Chassis {};

TEST_F(BladeGetqorfaddr, DoubleServersAndExtensionSlots) {
    // A double server in slot 1 also holds slot 9: both views follow, a one-space line between them.
    fact("server", "1", "bladeWidth", "2");
    auto wide = run({"getqorfaddr", "-i", "1"});
    EXPECT_EQ(wide.status, VELMAR_OK);
    EXPECT_NE(wide.out.find("\n \nSlot-9 server presence = Present\n"), std::string::npos) << wide.out;
    // A slot of status 5 shows its presence and enablement only.
    fact("slot", "12", "status", "5");
    fact("slot", "12", "masterSlot", "10");
    auto five = run({"getqorfaddr", "-i", "12"});
    EXPECT_EQ(five.status, VELMAR_OK);
    EXPECT_EQ(five.out, " \nSlot-12a server presence = Extension(10)\nSlot-12b server presence = Extension(10)\n"
                        "Slot-12c server presence = Extension(10)\nSlot-12d server presence = Extension(10)\n"
                        "Slot-12 qorfaddress enabled = 1\n\n");
    // An empty slot is shown as such, without a failure.
    auto empty = run({"getqorfaddr", "-i", "4"});
    EXPECT_EQ(empty.status, VELMAR_OK);
    EXPECT_NE(empty.out.find("Slot-4 server presence = Not Present\nSlot-4 qorfaddress enabled = 1\n"),
              std::string::npos);
    EXPECT_EQ(empty.out.find("(active)"), std::string::npos);
}

TEST_F(BladeGetqorfaddr, SlotsWithoutChassisAssignedAddressesUseTheirOwn) {
    // Slot 7 is disabled, slot 9's controller firmware is down-revision: the server-assigned addresses are in use.
    for (const char *slot : {"7", "9"}) {
        auto r = run({"getqorfaddr", "-i", slot});
        const std::string kyvra = lineWith(r.out, std::string("slot") + slot + "-kyvra");
        EXPECT_NE(kyvra.find("01(active)   "), std::string::npos) << kyvra;
        EXPECT_EQ(kyvra.rfind("(active)"), kyvra.find("(active)")) << kyvra;
        const std::string a1 = lineWith(r.out, std::string("slot") + slot + "-A1");
        EXPECT_NE(a1.find("01(active)  "), std::string::npos) << a1;
    }
    EXPECT_NE(run({"getqorfaddr", "-i", "7"}).out.find("Slot-7 qorfaddress enabled = 0"), std::string::npos);
    EXPECT_NE(run({"getqorfaddr"}).out.find("\n7 \t\tDisabled\t\tPresent \n"), std::string::npos);
}
