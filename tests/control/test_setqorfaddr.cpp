// setqorfaddr: the option rules, the refusals while an affected server is powered on, externally managed
// addresses and Infiniband fabrics, the platform's refusals, and a change as the reports show it afterwards.
#include <cctype>
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

namespace {

// Unlike the texts of setpciecfg, these carry the "ERROR: " prefix. kFailed is printed alone for a
// platform failure and also as a second line after the Infiniband message.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";
const std::string kPoweredOn = "ERROR: Unable to perform the set operation because it affects a powered ON server\n";
// The command puts the changed target in front of this text, for example "Slot 1 " or "Fabric A ",
// so the tests build the full answer by joining the two.
const std::string kSuccess = "QorfAddress state set successfully.\nThis will force a reset on hardware affected by the "
                             "Qorf Address change.\nPlease wait for up to a few minutes before performing additional "
                             "power\nrelated actions (eg. reset, powerdown) on the affected hardware.\n";

// The location is a string because a node of a shared sled has a letter, as in "2a". A failed
// ASSERT here leaves only this helper; the calling test is marked as failed but runs on.
void powerOff(const std::string &loc) { ASSERT_TRUE(sim::setFact("power", loc, "state", "off")); }

// The ids are read from the simulation, so the same call fits a chassis of any size and needs no
// list per family.
void allServersOff() {
    for (const std::string &id : sim::factIds("server")) powerOff(id);
}

// The list the command sent to the set (a list that changes nothing is sent all the same, and journalled as no
// change).
bool wrote(const std::string &list) {
    // The whole list must match, but any earlier entry in the journal will do. A test that looks
    // for the same list twice would not notice that the second was not sent.
    for (const auto &e : sim::journalEntries("sent"))
        if (e.text == "SYSTEM.WWNSlotEnable" && e.detail == list) return true;
    return false;
}

// A missing field gives an empty string, which fails the comparisons with "1" instead of passing
// unnoticed.
std::string setting(const std::string &field) { return sim::factOr("addrinv", "chassis", field, ""); }

} // namespace

class Setqorfaddr : public EachFamily {};
VTEST_ALL_FAMILIES(Setqorfaddr);

// Most of the rules hold on every family. The number of slots and the existence of fabrics B and C
// depend on family_, so the expectations are worked out from it.
TEST_P(Setqorfaddr, OptionRules) {
    const std::string slots = family_ == "blade" ? "16" : "4";
    // The upper limit is part of the message, so it must follow the family: 1 - 16 on the blade
    // enclosure and 1 - 4 elsewhere.
    const std::string index = "ERROR: Invalid index value. Only index values 1 - " + slots + " are permitted.\n";
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // Text that is no number is a syntax error, while a number out of range gets the index
    // message. "x" is thus answered differently from "-1" or "0". The first number past the end is
    // 17 on the blade enclosure and 5 elsewhere.
    const std::vector<Case> cases = {
        {{}, kSyntax},
        {{"-i", "3"}, kSyntax},
        {{"-f", "A"}, kSyntax},
        {{"1"}, kSyntax},
        {{"-i", "3", "-f", "A", "1"}, kSyntax},
        {{"-i", "3", "2"}, kSyntax},
        {{"-i", "3", "-1"}, kSyntax},
        {{"-f", "D", "1"}, kSyntax},
        {{"-f", "kyvra", "7"}, kSyntax},
        {{"-i", "x", "1"}, kSyntax},
        {{"-i", "0", "1"}, index},
        {{"-i", std::to_string(std::stoi(slots) + 1), "1"}, index},
        {{"-i", "-1", "1"}, index},
        // A number beyond the slots never names another slot (65537 is slot 1 in its low 16 bits).
        {{"-i", "65537", "1"}, index},
    };
    for (const Case &c : cases) {
        // The cases hold only what follows the command name. The first has no words at all, so the
        // labels below test for an empty list before they use front() and back().
        std::vector<std::string> words = {"setqorfaddr"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << (c.words.empty() ? "" : c.words.front() + " " + c.words.back());
        EXPECT_EQ(r.out, c.out) << (c.words.empty() ? "" : c.words.front() + " " + c.words.back());
    }
    // Fabrics B and C exist on the blade enclosure only.
    allServersOff();
    for (const char *fabric : {"b", "C"}) {
        auto r = run({"setqorfaddr", "-f", fabric, "1"});
        // One letter is lower case and one upper case, and both are taken on the blade enclosure.
        // The answer shows the capital, so "b" gives "Fabric B ".
        EXPECT_EQ(r.status, family_ == "blade" ? VELMAR_OK : VELMAR_ERR_SYNTAX) << fabric;
        EXPECT_EQ(r.out, family_ == "blade"
                             ? std::string("Fabric ") + static_cast<char>(std::toupper(fabric[0])) + " " + kSuccess
                             : kSyntax)
            << fabric;
    }
    size_t sent = 0;
    // The journal also covers the cases run earlier in this test. A total of exactly two on the
    // blade enclosure therefore means that none of the refused requests was sent.
    for (const auto &e : sim::journalEntries("sent")) sent += e.text == "SYSTEM.WWNSlotEnable" ? 1 : 0;
    EXPECT_EQ(sent, family_ == "blade" ? 2u : 0u);
    // fabric B takes chassis-assigned addresses already: only fabric C changed
    EXPECT_EQ(sim::journalEntries("propchange").size(), family_ == "blade" ? 1u : 0u);
}

// The check depends on the target: a slot change looks at that slot's server, while a fabric
// change looks at the servers of the whole chassis.
TEST_P(Setqorfaddr, NothingChangesWhileAnAffectedServerIsOn) {
    // Server 1 is on when the test starts, so nothing has to be prepared for this refusal.
    auto slot = run({"setqorfaddr", "-i", "1", "0"});
    EXPECT_EQ(slot.status, VELMAR_ERR_BUSY);
    EXPECT_EQ(slot.out, kPoweredOn);
    // One server on anywhere keeps every fabric as it is.
    allServersOff();
    // The others are switched off first, so server 3 is the one cause of the refusal that follows.
    ASSERT_TRUE(sim::setFact("power", "3", "state", "on"));
    auto fabric = run({"setqorfaddr", "-f", "A", "0"});
    EXPECT_EQ(fabric.status, VELMAR_ERR_BUSY);
    EXPECT_EQ(fabric.out, kPoweredOn);
    EXPECT_EQ(setting("pwwnSlotSelected1"), "1");
    EXPECT_EQ(setting("fabricSelected1"), "1");
    // This must come before the slot change below, which succeeds and would leave an entry of its
    // own.
    EXPECT_TRUE(sim::journalEntries("propchange").empty());
    // Slot 1 alone can change now.
    auto one = run({"setqorfaddr", "-i", "1", "0"});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, "Slot 1 " + kSuccess);
    // The index and the state given on the command line arrive unchanged in the list.
    EXPECT_TRUE(wrote("SlotNum=1,SlotState=0"));
}

// The refusals follow two accepted changes, and all servers are off throughout, so power cannot be
// the reason for any of them.
TEST_P(Setqorfaddr, ControllerFabricAndRefusals) {
    allServersOff();
    auto kyvra = run({"setqorfaddr", "-f", "KYVRA", "0"});
    EXPECT_EQ(kyvra.status, VELMAR_OK);
    // The name is shown in lower case however it was typed, while the letter of a fabric is shown
    // as a capital. In the lists sent, kyvra is number 4 and A is number 1.
    EXPECT_EQ(kyvra.out, "Fabric kyvra " + kSuccess);
    EXPECT_TRUE(wrote("FabricNum=4,FabricState=0"));
    auto a = run({"setqorfaddr", "-f", "a", "1"});
    EXPECT_EQ(a.out, "Fabric A " + kSuccess);
    EXPECT_TRUE(wrote("FabricNum=1,FabricState=1"));
    // An Infiniband fabric takes no chassis-assigned addresses.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomFabricType", "11"));
    auto ib = run({"setqorfaddr", "-f", "A", "0"});
    EXPECT_EQ(ib.status, VELMAR_ERR_REFUSED_STATE);
    // Two lines are expected, the reason first and the general failure after it. The two refusals
    // below print their reason alone.
    EXPECT_EQ(ib.out, "ERROR: Feature not supported with infiniband fabric type\n" + kFailed);
    // Addresses managed outside the chassis, and modules that do not answer.
    ASSERT_TRUE(sim::setFact("addrinv", "chassis", "externallyManaged2", "1"));
    // The flag set above ends in 2, so the request names slot 2 to meet it.
    auto external = run({"setqorfaddr", "-i", "2", "0"});
    EXPECT_EQ(external.status, VELMAR_ERR_ADDR_EXTERNAL);
    EXPECT_EQ(external.out, "ERROR: Unable to modify Qorf Addresses while MACs are externally managed.\n");
    ASSERT_TRUE(sim::setFault("isQuintaraEnabled", 1, 1));
    // Slot 1 is not marked as externally managed, so this request gets past that refusal and
    // reaches the fault.
    auto unknown = run({"setqorfaddr", "-i", "1", "0"});
    EXPECT_EQ(unknown.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(unknown.out, "ERROR: No information available from the modules.\n");
    // Both slots asked for a 0 that was refused, so both must still hold their 1.
    EXPECT_EQ(setting("pwwnSlotSelected1"), "1");
    EXPECT_EQ(setting("pwwnSlotSelected2"), "1");
}

// Separates refusals found before the set from those returned by the set itself, which are
// produced by faults on the property.
TEST_P(Setqorfaddr, PlatformRefusals) {
    allServersOff();
    // Every refusal of the caller's rights is the privilege error.
    loginAs("operator");
    auto denied = run({"setqorfaddr", "-i", "1", "0"});
    EXPECT_EQ(denied.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(denied.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(setting("pwwnSlotSelected1"), "1");
    // The rights are restored so that the next privilege error can come only from the platform's
    // answer, not from the user's own role.
    loginAs("root");
    ASSERT_TRUE(sim::setFault("SYSTEM.WWNSlotEnable.set", PLAT_ERR_PRIVILEGE_SSN, 1));
    EXPECT_EQ(run({"setqorfaddr", "-f", "kyvra", "1"}).status, VELMAR_ERR_PRIVILEGE);
    // The platform's own powered-on refusal, and any other failure, are returned as they are.
    ASSERT_TRUE(sim::setFault("SYSTEM.WWNSlotEnable.set", PLAT_ERR_SERVER_POWERED_ON, 1));
    // All servers are off, so the command's own power check passes and the refusal comes from the
    // set. The text is the same as for that check, but the status is the platform's code.
    auto on = run({"setqorfaddr", "-i", "1", "1"});
    EXPECT_EQ(on.status, static_cast<VelmarStatus>(PLAT_ERR_SERVER_POWERED_ON));
    EXPECT_EQ(on.out, kPoweredOn);
    ASSERT_TRUE(sim::setFault("SYSTEM.WWNSlotEnable.set", 0x2E05, 1));
    auto other = run({"setqorfaddr", "-f", "A", "1"});
    EXPECT_EQ(other.status, 0x2E05u);
    EXPECT_EQ(other.out, kFailed);
    bool logged = false;
    // The user sees only the general failure, so the code must reach the system log as well. The
    // scan accepts the line anywhere in the journal.
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar setqorfaddr failed, STATUS = 0x2E05";
    EXPECT_TRUE(logged);
}

// Follows one slot from chassis-assigned addresses to factory ones and back, and reads several
// commands after the change so that none keeps an old view.
TEST_P(Setqorfaddr, AChangeShowsInEveryReport) {
    // A slot change needs only its own server off, so the others are left as they are.
    powerOff("1");
    // Before: chassis-assigned addresses are in use in slot 1.
    auto nic1 = [&] {
        // The command is run again at every call, so the same helper gives the address before the
        // change, after it and after the return.
        return run({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerNic1MacAddress", "-i", "1"}).out;
    };
    // The F8:B1:56 address is the chassis-assigned one. After the change the reports show 00:1E:C9
    // addresses, which getmacaddress lists as Factory.
    EXPECT_EQ(nic1(), "F8:B1:56:10:01:01\n");
    ASSERT_EQ(run({"setqorfaddr", "-i", "1", "0"}).status, VELMAR_OK);
    // The overview, the slot view, the assignment types and the addresses in use all show the change.
    EXPECT_NE(run({"getqorfaddr"}).out.find("\n1 \t\tDisabled\t\tPresent \n"), std::string::npos);
    auto slot = run({"getqorfaddr", "-i", "1"});
    EXPECT_NE(slot.out.find("Slot-1 qorfaddress enabled = 0\n"), std::string::npos);
    EXPECT_NE(slot.out.find("00:1E:C9:10:01:01(active)"), std::string::npos) << slot.out;
    EXPECT_NE(slot.out.find("00:1E:C9:20:01:01(active)"), std::string::npos) << slot.out;
    auto assigned = run({"getmacaddress", "-c", "all", "-m", "server-1"});
    EXPECT_EQ(assigned.out.find("QorfAddress"), std::string::npos) << assigned.out;
    EXPECT_NE(assigned.out.find("00:1E:C9:20:01:01         Enabled             Factory"), std::string::npos);
    // With no assigned address left, the filter by type must drop the server's row altogether, not
    // show it empty.
    EXPECT_EQ(run({"getmacaddress", "-c", "QorfAddress", "-m", "server-1"}).out.find("Server-1"), std::string::npos);
    auto row = run({"getmacaddress", "-m", "server-1"}).out;
    EXPECT_NE(row.find("Server-1    Present       00:1E:C9:10:01:01         00:1E:C9:20:01:01         "
                       "00:1E:C9:20:01:02"),
              std::string::npos)
        << row;
    EXPECT_EQ(nic1(), "00:1E:C9:20:01:01\n");
    // And back.
    ASSERT_EQ(run({"setqorfaddr", "-i", "1", "1"}).status, VELMAR_OK);
    // The very same address returns, so disabling the slot did not discard or renumber what the
    // chassis had assigned.
    EXPECT_EQ(nic1(), "F8:B1:56:10:01:01\n");
    EXPECT_NE(run({"getmacaddress", "-c", "QorfAddress", "-m", "server-1"}).out.find("Server-1-A"), std::string::npos);
}

class SledSetqorfaddr : public Chassis {
protected:
    // This replaces Chassis::SetUp and does not call it, so the sled chassis is the one that is
    // opened.
    void SetUp() override { open("sled"); }
};

// The command takes a slot number and cannot name a single node, so a change of slot 2 touches
// both 2a and 2b.
TEST_F(SledSetqorfaddr, ANodeOfAMultiNodeSledKeepsItsSledAsItIs) {
    powerOff("2a");
    auto r = run({"setqorfaddr", "-i", "2", "0"});
    // 2a is already off, so the refusal is due to 2b. Checking only the first node of the slot
    // would let this change through.
    EXPECT_EQ(r.status, VELMAR_ERR_BUSY);
    powerOff("2b");
    EXPECT_EQ(run({"setqorfaddr", "-i", "2", "0"}).status, VELMAR_OK);
    // One request for slot 2 must show in the rows of both nodes.
    EXPECT_NE(run({"getqorfaddr"}).out.find("\n2a \t\tDisabled\t\tPresent \n2b \t\tDisabled\t\tPresent \n"),
              std::string::npos);
}

TEST_F(Chassis, SetqorfaddrRefusesAnExtensionSlot) {
    // Slot 11 is refused because the server in slot 3 extends into it, and the message names that
    // slot so the user knows which index to use.
    auto r = run({"setqorfaddr", "-i", "11", "1"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: Server in slot 11 is an extension of the server in slot 3.\n");
}
