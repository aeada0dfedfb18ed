// velmar-sim drives the simulation onto the paths the commands must handle: removed keys and facts, sessions
// of a chosen type, user and address, the platform's own power status text, a server SEL file that is not
// ready, and the journal of what each command sent to the platform.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "store.h"

using vtest::Chassis;

namespace {

class SimControl : public Chassis {
protected:
    vtest::Result sim(const std::vector<std::string> &args) { return runProgram("velmar-sim", args); }

    // The journal lines of a kind as velmar-sim prints them, without their sequence number and clock.
    std::vector<std::string> journal(const std::string &kind) {
        std::vector<std::string> out;
        const std::string text = sim({"journal", kind}).out;
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find('\n', pos);
            const std::string line = text.substr(pos, end - pos);
            size_t tab = line.find('\t');
            tab = line.find('\t', tab + 1);
            out.push_back(line.substr(tab + 1));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
};

} // namespace

TEST_F(SimControl, UnsetRemovesKeysFactsAndStoredKeysAndAnEmptyValueStaysAValue) {
    // A configuration key removed: the missing-key path of the reader.
    EXPECT_NE(run({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"}).out, "");
    sim({"unset", "cfg", "SERIAL_baudrate"});
    EXPECT_FALSE(sim::cfgGet("SERIAL_baudrate"));
    const vtest::Result missing = run({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"});
    EXPECT_NE(missing.status, VELMAR_OK) << missing.out;
    EXPECT_EQ(missing.out.rfind("ERROR: ", 0), 0u) << missing.out;

    // A fact: empty is shown as empty, removed is derived again (the standby controller is present).
    sim({"set", "fact", "chassis", "chassis", "zhcRedundancy", ""});
    EXPECT_EQ(sim::fact("chassis", "chassis", "zhcRedundancy").value_or("none"), "");
    EXPECT_EQ(run({"getredundancymode"}).out, "No information available from the modules.\n");
    sim({"unset", "fact", "chassis", "chassis", "zhcRedundancy"});
    EXPECT_FALSE(sim::fact("chassis", "chassis", "zhcRedundancy"));
    EXPECT_EQ(run({"getredundancymode"}).out, "Redundant\n");

    // A key of a stored property set.
    ASSERT_NE(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_vlanid="), std::string::npos);
    sim({"unset", "prop", "NIC", "NicCfgInfo", "NETWORK_NIC_vlanid"});
    EXPECT_EQ(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_vlanid="), std::string::npos);
    // Nothing to remove prints nothing on standard output.
    EXPECT_EQ(sim({"unset", "cfg", "NO_SUCH_KEY"}).out, "");
}

TEST_F(SimControl, SessionsOfAChosenTypeUserAndAddressShowTheirDisplayedId) {
    const vtest::Result added = sim({"session", "add", "operator", "gui", "10.1.2.3"});
    ASSERT_FALSE(added.out.empty());
    const std::string shown = added.out.substr(added.out.find('\t') + 1, added.out.size() - added.out.find('\t') - 2);
    ASSERT_EQ(shown.size(), 5u) << added.out;
    EXPECT_NE(sim({"session", "add", "root", "wsman", "10.4.4.4"}).out, "");
    EXPECT_EQ(sim({"session", "add", "nobody", "gui"}).out, "");
    EXPECT_EQ(sim({"session", "add", "root", "fax"}).out, "");

    const vtest::Result list = run({"getssninfo"});
    EXPECT_NE(list.out.find(shown + " GUI "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("operator"), std::string::npos);
    EXPECT_NE(list.out.find("10.1.2.3"), std::string::npos);
    EXPECT_NE(list.out.find("WSMAN"), std::string::npos);
    const std::string rows = sim({"sessions"}).out;
    EXPECT_NE(rows.find("\t" + shown + "\t4\toperator\t10.1.2.3\n"), std::string::npos) << rows;

    // closessn closes the session by the id it displays.
    const vtest::Result closed = run({"closessn", "-i", shown});
    EXPECT_EQ(closed.status, VELMAR_OK) << closed.out;
    EXPECT_EQ(sim({"sessions"}).out.find("\t" + shown + "\t"), std::string::npos);
}

TEST_F(SimControl, ThePowerStatusTextIsSentAsThePlatformGivesIt) {
    // The platform's text, hexadecimal or decimal, reaches the lists unchanged.
    sim({"set", "fact", "power", "1", "statusText", "0x208"});
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "Powering ON\n");
    sim({"set", "fact", "power", "1", "statusText", "9"});
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "Powering OFF\n");
    sim({"unset", "fact", "power", "1", "statusText"});
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "ON\n");
}

TEST_F(SimControl, AServerSelFileThatIsNotReady) {
    sim({"set", "fact", "server", "1", "selFileState", "1"});
    const vtest::Result r = run({"getsel", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "ERROR: SEL entries not available yet.\n");
    sim({"unset", "fact", "server", "1", "selFileState"});
    EXPECT_EQ(run({"getsel", "-m", "server-1"}).out.find("not available"), std::string::npos);
}

TEST_F(SimControl, TheJournalShowsTheListsAndActionsAsSent) {
    ASSERT_EQ(run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.168.0.150"}).status, VELMAR_OK);
    ASSERT_EQ(run({"serveraction", "-m", "server-2", "powerdown"}).status, VELMAR_OK);
    // A list the platform refuses is journalled too.
    EXPECT_NE(run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "300.1.1.1"}).status, VELMAR_OK);
    const std::vector<std::string> sent = journal("sent");
    EXPECT_EQ(sent, (std::vector<std::string>{"sent\tNIC.NicCfgInfo\tNETWORK_NIC_ipaddr=192.168.0.150",
                                              "sent\tSERVER.powerAction\tbladeNum=2,powerAction=powerdown",
                                              "sent\tNIC.NicCfgInfo\tNETWORK_NIC_ipaddr=300.1.1.1"}));
}

TEST_F(SimControl, ProfileOverlaysAreMergedOverTheBuiltInProfile) {
    const std::string overlay = dir_ + "/overlay";
    std::filesystem::create_directories(overlay + "/blade");
    std::ofstream(overlay + "/blade/lab.json")
        << R"({"facts": {"server": {"4": {"present": 1, "bladeSlotName": "LAB-04"}}, "slot": {"4": {"status": 1}}},
              "cfg": {"RO_chassis_service_tag": "LAB0001"}})";
    const std::string store = dir_ + "/overlaid.db";
    runProgram("velmar-sim", {"--store", store, "create", "--family", "blade"}, {"VELMAR_SIM_PROFILES=" + overlay});
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "cfg", "RO_chassis_service_tag"}).out, "LAB0001\n");
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "fact", "server", "4", "bladeSlotName"}).out,
              "LAB-04\n");
    // Everything the overlay does not name comes from the built-in profile.
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "fact", "server", "1", "bladeSvcTag"}).out,
              "BLSV001\n");
}
