// getmodinfo: module selection, per-family cells and the section rules.
#include <string>
#include <vector>

#include "fixture.h"
#include "store.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

// One row of 16-character cells.
std::string cells(const std::vector<std::string> &c) {
    // Each cell is filled with spaces to 16 characters, so "ON" gets 14 and an empty string
    // becomes 16 spaces. The size test comes first because 16 - s.size() is unsigned and would
    // wrap for longer text; such a cell is kept whole.
    std::string line;
    for (const std::string &s : c) line += s + std::string(s.size() < 16 ? 16 - s.size() : 0, ' ');
    return line + "\n";
}

} // namespace

// -A drops the header row, and the module word is matched without regard to case: "fan-2" is
// answered as "Fan-2". An empty supply bay still gets its row, with N/A in each column after
// presence.
TEST_F(Chassis, ModinfoOneModuleWithoutHeader) {
    auto r = run({"getmodinfo", "-A", "-m", "fan-2"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, cells({"Fan-2", "Present", "ON", "OK", "N/A"}));
    r = run({"getmodinfo", "-m", "PS-6"});
    EXPECT_EQ(r.out, cells({"<module>", "<presence>", "<pwrState>", "<health>", "<svcTag>"}) +
                         cells({"PS-6", "Not Present", "N/A", "N/A", "N/A"}));
}

TEST_F(Chassis, ModinfoRefusesNamesThisChassisDoesNotHave) {
    // server-17 and switch-7 lie one past the ranges 1 to 16 and 1 to 6 that the getniccfg help
    // prints. "dvd" is a good name on the storage chassis, so the valid set depends on the family.
    // "zhc" fails for lack of a slot number.
    for (const char *name : {"fan-10", "switch-7", "server-17", "dvd", "main-board", "cable-io", "bogus", "zhc"}) {
        auto r = run({"getmodinfo", "-m", name});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << name;
        // The exact match also shows that the name is checked before printing starts: without -A a
        // header would otherwise stand above the error.
        EXPECT_EQ(r.out, std::string("ERROR: Invalid module specified: ") + name + ".\n");
    }
    // Clearing the capability has two effects: the name is refused like an unknown one, and the
    // full listing loses its KVM row.
    vtest::fact("capability", "chassis", "kvmMgmt", "0");
    auto r = run({"getmodinfo", "-m", "kvm"});
    EXPECT_EQ(r.out, "ERROR: Invalid module specified: kvm.\n");
    r = run({"getmodinfo"});
    EXPECT_EQ(r.out.find("KVM "), std::string::npos);
    for (std::vector<std::string> words :
         {std::vector<std::string>{"getmodinfo", "-x"}, {"getmodinfo", "-m", "fan-1", "-A", "more"}}) {
        r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
    }
}

// The active slot decides the third cell: the unit in it reads Primary and a present peer reads
// Standby. An absent peer has N/A there.
TEST_F(Chassis, ModinfoControllersFollowTheActiveSlotAndThePeer) {
    vtest::fact("chassis", "chassis", "activeZhc", "2");
    vtest::fact("zhcunit", "1", "present", "0");
    vtest::fact("zhcunit", "2", "health", "5");
    auto r = run({"getmodinfo", "-A", "-m", "zhc-1"});
    EXPECT_EQ(r.out, cells({"ZHC-1", "Not Present", "N/A", "N/A", "N/A"}));
    r = run({"getmodinfo", "-A", "-m", "zhc-2"});
    EXPECT_EQ(r.out, cells({"ZHC-2", "Present", "Primary", "Not OK", "N/A"}));
    // Health 3 is OK, 5 and 6 are Not OK, and a number without a meaning (7) or a word that is no
    // number (x) reads Unknown. The first pair names its type so that the braced list can be
    // deduced.
    for (auto [word, text] : {std::pair{"7", "Unknown"}, {"x", "Unknown"}, {"3", "OK"}, {"6", "Not OK"}}) {
        vtest::fact("zhcunit", "2", "health", word);
        r = run({"getmodinfo", "-A", "-m", "zhc-2"});
        EXPECT_EQ(r.out, cells({"ZHC-2", "Present", "Primary", text, "N/A"})) << word;
    }
    // With the peer back but not redundant, the standby reads Not OK.
    vtest::fact("zhcunit", "1", "present", "1");
    vtest::fact("chassis", "chassis", "zhcRedundancy", "2");
    r = run({"getmodinfo", "-A", "-m", "zhc-1"});
    EXPECT_EQ(r.out, cells({"ZHC-1", "Present", "Standby", "Not OK", "N/A"}));
}

// The pair is described from both sides: server 1 has width 2, while slot 9 names slot 1 as its
// master and holds no server of its own. Asking for server-1 alone then returns two rows.
TEST_F(Chassis, ModinfoDoubleWidthServerShowsBothSlots) {
    vtest::fact("server", "1", "bladeWidth", "2");
    vtest::fact("slot", "9", "status", "3");
    vtest::fact("slot", "9", "masterSlot", "1");
    vtest::fact("server", "9", "present", "0");
    auto r = run({"getmodinfo", "-A", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The number in Extension(1) is the masterSlot fact of slot 9, not its own slot number.
    EXPECT_EQ(r.out, cells({"Server-1", "Present", "ON", "OK", "BLSV001"}) +
                         cells({"Server-9", "Extension(1)", "N/A", "N/A", "N/A"}));
}

// Rows on this family have a sixth cell, the node id, and so does the header.
TEST_F(SledChassis, ModinfoSledRowsCarryNodeIdsAndStorageSleds) {
    auto r = run({"getmodinfo", "-A", "-m", "server-2a"});
    EXPECT_EQ(r.out, cells({"Server-2a", "Present", "ON", "OK", "SLSV002", "NODE-2A"}));
    // A storage sled in slot 4: not a server, a storage module.
    vtest::fact("slot", "4", "status", "8");
    // The storage sled's presence, tag and health are kept under "server" 4, though the report
    // shows them as Storage-4. The slot status decides which name gets the row, so server-4 reads
    // Not Present in spite of present = 1.
    vtest::fact("server", "4", "present", "1");
    vtest::fact("server", "4", "bladeSvcTag", "STG9L04");
    vtest::fact("server", "4", "bladeHealth", "3");
    vtest::poweringOn("4");
    r = run({"getmodinfo", "-A", "-m", "server-4"});
    EXPECT_EQ(r.out, cells({"Server-4", "Not Present", "N/A", "N/A", "N/A", "N/A"}));
    r = run({"getmodinfo", "-A", "-m", "storage-4"});
    EXPECT_EQ(r.out, cells({"Storage-4", "Present", "Powering ON", "OK", "STG9L04", "N/A"}));
    r = run({"getmodinfo", "-A"});
    EXPECT_NE(r.out.find(cells({"Storage-4", "Present", "Powering ON", "OK", "STG9L04", "N/A"})), std::string::npos);
    // This name gets past the check that stops unknown modules, so the header is already out when
    // the request fails. The status is still the syntax one, although the text is the general
    // failure.
    r = run({"getmodinfo", "-m", "storage-1a"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, cells({"<module>", "<presence>", "<pwrState>", "<health>", "<svcTag>", "<nodeId>"}) +
                         "ERROR: Unable to perform requested operation.\n");
}

TEST_F(StorageChassis, ModinfoSharedStorageRowAndDvd) {
    auto r = run({"getmodinfo", "-A", "-m", "storage"});
    // The last cell is blank here, not N/A as in the DVD and blower rows.
    EXPECT_EQ(r.out, cells({"Storage", "Present", "ON", "OK", "4K2M8V2", ""}));
    vtest::fact("smilobj", "2", "health", "4");
    r = run({"getmodinfo", "-A", "-m", "storage"});
    EXPECT_EQ(r.out, cells({"Storage", "Present", "ON", "Critical", "4K2M8V2", ""}));
    // Health is still 4 from the step before, yet the cell turns from Critical to Unknown: a
    // storageStatus of 0 overrides the health.
    vtest::fact("smilobj", "2", "storageStatus", "0");
    r = run({"getmodinfo", "-A", "-m", "storage"});
    EXPECT_EQ(r.out, cells({"Storage", "Present", "ON", "Unknown", "4K2M8V2", ""}));
    // With the chassis off the DVD reads OFF while the blower stays ON.
    vtest::fact("power", "chassis", "state", "off");
    r = run({"getmodinfo", "-A", "-m", "dvd"});
    EXPECT_EQ(r.out, cells({"DVD", "Present", "OFF", "OK", "N/A", "N/A"}));
    r = run({"getmodinfo", "-A", "-m", "blower-2"});
    EXPECT_EQ(r.out, cells({"Blower-2", "Present", "ON", "OK", "N/A", "N/A"}));
}

// The storage row follows the storage root wherever it hangs: from the root itself, below another object of the
// root, from nothing at all, beside a second storage root (the first by object id answers).
TEST_F(StorageChassis, ModinfoStorageRowFollowsTheStorageRoot) {
    struct Case {
        const char *what;
        std::vector<std::vector<std::string>> facts; // id, field, value ("" removes the fact)
        std::vector<std::string> row;
    };
    // The cases share one store and run in order, so facts pile up. The third has to put object 2
    // back under parent 1 after the second detached it, and the last needs object 3 from the
    // third. Health 2 against 4 tells which root answered: OK for object 2, Critical for object 3.
    const std::vector<Case> cases = {
        {"below another object",
         {{"9000", "type", "5"}, {"9000", "parent", "1"}, {"2", "parent", "9000"}},
         {"Storage", "Present", "ON", "OK", "4K2M8V2", ""}},
        {"from nothing", {{"2", "parent", "0"}}, {"Storage", "Not Present", "N/A", "N/A", "4K2M8V2", ""}},
        {"beside a second root",
         {{"2", "parent", "1"},
          {"3", "type", "0x300"},
          {"3", "parent", "1"},
          {"3", "storageStatus", "32"},
          {"2", "health", "2"},
          {"3", "health", "4"}},
         {"Storage", "Present", "ON", "OK", "4K2M8V2", ""}},
        {"the second root alone", {{"2", "type", ""}}, {"Storage", "Present", "ON", "Critical", "4K2M8V2", ""}},
    };
    for (const Case &c : cases) {
        for (const auto &f : c.facts) {
            if (f[2].empty()) ASSERT_TRUE(sim::unsetFact("smilobj", f[0], f[1])) << c.what;
            else vtest::fact("smilobj", f[0].c_str(), f[1].c_str(), f[2].c_str());
        }
        EXPECT_EQ(run({"getmodinfo", "-A", "-m", "storage"}).out, cells(c.row)) << c.what;
    }
}

TEST_F(Chassis, ModinfoIoPanelFailureIsReportedAndKept) {
    // The injected 0x2404 does not reach the log, which shows 0x6201. The listing goes on after
    // the error line, and the general error closes it.
    vtest::fail("GetIoControlPanelStatus", 0x2404);
    auto r = run({"getmodinfo", "-A"});
    EXPECT_NE(r.out.find("ERROR: Failed to get IO-Cable presence info.\n" +
                         cells({"FPC-Cable", "Present", "ON", "OK", "7QX2H42"}) +
                         "ERROR: Unable to perform requested operation.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED); // the later cable row does not hide the failure
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getmodinfo failed, STATUS = 0x6201"));
}

TEST_F(Chassis, ModinfoPlatformFailures) {
    vtest::fail("SENSOR.Fan.get", 0x2018);
    // 0x2018 is turned into the privilege status with its own sentence, whereas 0x2E05 below
    // passes through unchanged with the general one.
    auto r = run({"getmodinfo", "-m", "fan-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, cells({"<module>", "<presence>", "<pwrState>", "<health>", "<svcTag>"}) +
                         "ERROR: Insufficient user privileges to perform operation.\n");
    // A server list that cannot be read leaves the server rows out; the failure is the status.
    vtest::fail("SENSOR.Fan.get", 0, 0);
    vtest::fail("SERVER.BladeInfo.get", 0x2E05);
    r = run({"getmodinfo", "-A"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out.find("Server-1 "), std::string::npos);
    EXPECT_NE(r.out.find("FPC-Cable "), std::string::npos);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getmodinfo failed, STATUS = 0x2E05"));
    // 46 is the length of the general error line, 45 characters and the newline, so this compares
    // the very end of the report.
    EXPECT_EQ(r.out.substr(r.out.size() - 46), "ERROR: Unable to perform requested operation.\n");
}
