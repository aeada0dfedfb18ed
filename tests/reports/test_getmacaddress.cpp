// getmacaddress: every view on every family against its golden text, the option grammar and its errors, the
// module selection, the fabric rules of the all-address view, the assignment types, failures and their
// statuses, and the chunk-transfer route of a remote client.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "os_svc.h"
#include "report_helpers.h"
#include "sim.h"
#include "store.h"

extern "C" {
VelmarStatus VelmarShowConsoleMacAddresses(uint32_t assignmentType, char *moduleName, uint32_t moduleMask);
const char *decodePartitonStatus(const char *text);
}

using vtest::Chassis;
using vtest::EachFamily;
using vtest::fact;
using vtest::fail;

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";

// The golden cases of the address reports ("bso": blade, storage, sled).
const vtest::GoldenCase kCases[] = {
    {"getmacaddress", {"getmacaddress"}, "bso"},
    {"getmacaddress_t", {"getmacaddress", "-t", "iscsi"}, "bso"},
    {"getmacaddress_a", {"getmacaddress", "-a"}, "bso"},
    {"getmacaddress_c_all", {"getmacaddress", "-c", "all"}, "bso"},
    {"getmacaddress_c_qorf", {"getmacaddress", "-c", "QorfAddress"}, "bo"},
    {"getmacaddress_c_ioid", {"getmacaddress", "-c", "IO-Identity"}, "bs"},
    {"getmacaddress_m5_x", {"getmacaddress", "-m", "server-5", "-x"}, "b"},
    {"getmacaddress_m5_x_t", {"getmacaddress", "-m", "server-5", "-x", "-t", "iscsi"}, "b"},
    {"getmacaddress_m2b_t", {"getmacaddress", "-m", "server-2b", "-t", "iscsi"}, "o"},
    {"getqorfaddr", {"getqorfaddr"}, "bso"},
    {"getqorfaddr_i1", {"getqorfaddr", "-i", "1"}, "b"},
    {"getqorfaddr_i2", {"getqorfaddr", "-i", "2"}, "so"},
    {"getqorfaddr_i11", {"getqorfaddr", "-i", "11"}, "b"},
    {"help_getmacaddress", {"help", "getmacaddress"}, "bso"},
    {"help_getqorfaddr", {"help", "getqorfaddr"}, "b"},
    {"help_setqorfaddr", {"help", "setqorfaddr"}, "bs"},
};

size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

// The row of a name (the line that begins with it), or empty.
std::string rowOf(const std::string &out, const std::string &name) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return line;
    return {};
}

std::string padded(const std::string &text, size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

} // namespace

class MacAddressGolden : public EachFamily {};

TEST_P(MacAddressGolden, ViewsOfTheDefaultChassisMatchTheirGoldenText) {
    vtest::expectGoldenCases(family_, kCases, [this](const std::vector<std::string> &words) { return run(words); });
}

VTEST_ALL_FAMILIES(MacAddressGolden);

class MacAddress : public EachFamily {};
VTEST_ALL_FAMILIES(MacAddress);

TEST_P(MacAddress, OptionGrammarRefusesWithOneMessagePerBrokenRule) {
    struct Case {
        std::vector<std::string> words;
        size_t messages;
    };
    const std::vector<Case> cases = {
        {{"-x"}, 1},
        {{"-x", "-m", "chassis"}, 1},
        {{"-x", "-m", "switch-1"}, 1},
        {{"-t", "iscsi", "-x"}, 1},
        {{"-a", "-t", "iscsi", "-x"}, 3},
        {{"-t", "iscsi", "-m", "chassis"}, 1},
        {{"-t", "iscsi", "-a"}, 2},
        {{"-a", "-m", "server-1"}, 1},
        {{"-t", "fcoe"}, 1},
        {{"-c", "al"}, 1},
        {{"-c", "all", "-a"}, 1},
        {{"-c", "all", "-x"}, 1},
        {{"-m", "server-99"}, 1},
        {{"-m", "switch-9"}, 1},
        {{"-m", "fan-1"}, 1},
        {{"-m"}, 1},
        {{"-q"}, 1},
        {{"-m", "server-1", "-m", "server-2"}, 1},
        {{"-m", "server-1", "-x", "-t", "iscsi", "extra"}, 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {"getmacaddress"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        std::string expected;
        for (size_t i = 0; i < c.messages; ++i) expected += kSyntax;
        EXPECT_EQ(r.out, expected) << c.words.front() << " " << c.words.back();
    }
}

TEST_P(MacAddress, AcceptedSpellingsAndCombinations) {
    // Any case of iscsi; an assignment type may be any word that begins with one of the four.
    EXPECT_EQ(run({"getmacaddress", "-t", "ISCSI"}).out, run({"getmacaddress", "-t", "iscsi"}).out);
    EXPECT_EQ(run({"getmacaddress", "-c", "FACTORY"}).out, run({"getmacaddress", "-c", "Factory"}).out);
    EXPECT_EQ(run({"getmacaddress", "-c", "factory-x"}).out, run({"getmacaddress", "-c", "Factory"}).out);
    EXPECT_EQ(run({"getmacaddress", "-c", "allmacs"}).out, run({"getmacaddress", "-c", "all"}).out);
    // -c with a module: that module alone.
    auto one = run({"getmacaddress", "-c", "all", "-m", "server-1"});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_NE(one.out.find("Server-1-A"), std::string::npos);
    EXPECT_EQ(one.out.find("ZHC"), std::string::npos);
    EXPECT_EQ(one.out.find("Switch-"), std::string::npos);
    auto sw = run({"getmacaddress", "-c", "All", "-m", "switch-1"});
    EXPECT_EQ(count(sw.out, "\n"), 2u) << sw.out;
    EXPECT_EQ(rowOf(sw.out, "Switch-1").substr(0, 15), padded("Switch-1", 15));
    auto chassis = run({"getmacaddress", "-m", "CHASSIS"});
    EXPECT_EQ(chassis.status, VELMAR_OK);
    EXPECT_EQ(count(chassis.out, "\n"), 2u);
    EXPECT_NE(rowOf(chassis.out, "ZHC").find("Present"), std::string::npos);
}

TEST_P(MacAddress, TheControllerAndModuleAddressesAreThoseTheOtherReportsShow) {
    // The controller's MAC is the one getsysinfo shows.
    auto sys = run({"getsysinfo"});
    const std::string mac = rowOf(run({"getmacaddress", "-m", "chassis"}).out, "ZHC").substr(52, 17);
    EXPECT_NE(sys.out.find("MAC Address               = " + mac), std::string::npos) << mac << sys.out;
    // A server's addresses are those of its configuration.
    auto nic1 = run({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerNic1MacAddress", "-i", "1"});
    auto bmc = run({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerBmcMacAddress", "-i", "1"});
    const std::string row = rowOf(run({"getmacaddress", "-m", "server-1"}).out, "Server-1 ");
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.substr(26, 17) + "\n", bmc.out);
    EXPECT_EQ(row.substr(52, 17) + "\n", nic1.out);
}

TEST_P(MacAddress, SecureModeModulesShowNoAddressAndAreLogged) {
    fact("iom", "1", "iomBypassModeIsEnabled", "1");
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"getmacaddress", "-m", "switch-1"}, {"getmacaddress", "-a"}, {"getmacaddress", "-c", "all"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK) << words.back();
        const std::string row = rowOf(r.out, "Switch-1 ");
        EXPECT_NE(row.find(" N/A "), std::string::npos) << row;
        EXPECT_EQ(row.find("00:1E:C9"), std::string::npos) << row;
    }
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getmacaddress: IOM 1 is in bypass mode"));
}

TEST_P(MacAddress, FailuresEndInTheStatusOfTheLastCall) {
    // A server whose address record cannot be read has no row; the failure is the answer of the view.
    fail("PWWNGetInfoByClt", 0x2E05);
    auto r = run({"getmacaddress", "-m", "server-1"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(rowOf(r.out, "Server-1"), "");
    EXPECT_EQ(r.out.substr(r.out.size() - kFailed.size()), kFailed);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getmacaddress failed, STATUS = 0x2E05"));
    // The switch rows come later: their calls succeed, and so does the command.
    r = run({"getmacaddress"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(rowOf(r.out, "Server-1 "), "");
    ASSERT_TRUE(sim::setFault("PWWNGetInfoByClt", 0, 0));
    // A refused read is the privilege error.
    fail("SERVER.BladeIPInfo.get", PLAT_ERR_PRIVILEGE, 1);
    r = run({"getmacaddress", "-t", "iscsi"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "ERROR: Insufficient user privileges to perform operation.\n");
    // Only 0x2018 is the privilege error; the other refusal words are failures returned as they are.
    for (const uint32_t refusal : {uint32_t{PLAT_ERR_PRIVILEGE_ALT}, uint32_t{PLAT_ERR_PRIVILEGE_SSN}}) {
        fail("SERVER.BladeIPInfo.get", refusal, 1);
        r = run({"getmacaddress", "-t", "iscsi"});
        EXPECT_EQ(r.status, refusal);
        EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), kFailed);
    }
    // A slot record that cannot be read ends the server rows with a plain line.
    fail("bm_get_blade_slot_info", 0x2E05);
    r = run({"getmacaddress", "-a"});
    EXPECT_NE(r.out.find("\nUnable to perform requested operation.\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Server-"), std::string::npos);
    EXPECT_NE(r.out.find("Switch-1"), std::string::npos);
}

TEST_P(MacAddress, ChunkedOutputOfARemoteClientGoesToTheTransferFile) {
    const std::string file = dir_ + "/chunk.txt";
    auto chunked = runProgram("velmar-remote", {"-u", "root", "--cap", "1", "--chunk-out", file, "getmacaddress"},
                              {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(chunked.status, VELMAR_OK);
    EXPECT_EQ(chunked.out, "");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto plain = runProgram("velmar-remote", {"-u", "root", "getmacaddress"}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(plain.status, VELMAR_OK);
    EXPECT_EQ(text.str(), plain.out);
    // The remote lines end in CR LF; the text is the report's.
    std::string local = run({"getmacaddress"}).out, crlf;
    for (char c : local) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(text.str(), crlf);
    // The host took the transfer file away.
    const std::filesystem::path transfer = std::string(sim_root_dir()) + "/fwupd";
    if (std::filesystem::exists(transfer)) {
        for (const auto &e : std::filesystem::directory_iterator(transfer)) {
            EXPECT_EQ(e.path().filename().string().find("_chunk_transfer"), std::string::npos) << e.path();
        }
    }
}

class BladeMacAddress : public Chassis {};

TEST_F(BladeMacAddress, ModuleNamesSelectSlotsSubSlotsAndDoubleServers) {
    // Slot 3 holds a sleeve of four servers.
    fact("slot", "3", "status", "4");
    for (const char *n : {"3a", "3b", "3c", "3d"}) {
        fact("server", n, "present", "1");
        fact("server", n, "bladeMacAddress", std::string("00:1E:C9:10:3") + n[1] + ":01");
        fact("server", n, "bladePerMacAddress", std::string("F8:B1:56:00:3") + n[1] + ":01");
        fact("server", n, "fabricAType", "1");
    }
    auto all = run({"getmacaddress", "-m", "server-3"});
    EXPECT_EQ(all.status, VELMAR_OK);
    for (const char *n : {"Server-3a", "Server-3b", "Server-3c", "Server-3d"}) EXPECT_NE(rowOf(all.out, n), "") << n;
    auto one = run({"getmacaddress", "-m", "server-3b"});
    EXPECT_EQ(count(one.out, "Server-"), 1u) << one.out;
    EXPECT_NE(rowOf(one.out, "Server-3b").find("F8:B1:56:00:3b:01"), std::string::npos) << one.out;
    // In the assignment view a letter selects nothing in a slot without sub-slots.
    auto none = run({"getmacaddress", "-c", "all", "-m", "server-1a"});
    EXPECT_EQ(none.status, VELMAR_OK);
    EXPECT_EQ(count(none.out, "\n"), 1u) << none.out;
    // A double server named by its slot also shows the slot it holds one stride higher.
    fact("server", "1", "bladeWidth", "2");
    auto wide = run({"getmacaddress", "-m", "server-1"});
    EXPECT_NE(rowOf(wide.out, "Server-1 "), "");
    EXPECT_NE(rowOf(wide.out, "Server-9 "), "");
    EXPECT_EQ(count(wide.out, "Server-"), 2u);
    auto wideC = run({"getmacaddress", "-c", "all", "-m", "server-1"});
    EXPECT_NE(rowOf(wideC.out, "Server-9-A"), "");
    // A name beyond the servers present prints the header only.
    fact("slot", "16", "status", "0");
    EXPECT_EQ(count(run({"getmacaddress", "-m", "server-16", "-t", "iscsi"}).out, "Server-16"), 1u);
}

TEST_F(BladeMacAddress, SkippedIscsiPortsKeepTheirColumn) {
    // Server 5's first port carries four partitions: the Ethernet partition has no iSCSI address.
    auto r = run({"getmacaddress", "-m", "server-5", "-x", "-t", "iscsi"});
    EXPECT_EQ(r.status, VELMAR_OK);
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[1].size(), 12u + 14u + 26u + 26u);
    EXPECT_EQ(lines[2], std::string(26 + 26 + 26, ' '));
    // An iSCSI partition's address sits under the first iSCSI column (the chassis pool gives partitions beyond the
    // second none).
    fact("addrinv", "5", "macType4-1", "224");
    auto shown = run({"getmacaddress", "-m", "server-5", "-x", "-t", "iscsi"});
    std::istringstream again(shown.out);
    std::string header, first, second;
    std::getline(again, header);
    std::getline(again, first);
    std::getline(again, second);
    EXPECT_EQ(second.substr(0, 26), std::string(26, ' '));
    EXPECT_EQ(second.substr(26, 26), padded("Not Installed", 26));
    EXPECT_EQ(second.substr(52), std::string(26, ' '));
}

TEST_F(BladeMacAddress, AllAddressFabricRules) {
    // A reserved fabric B reads PCIe Expansion in the lower half of the slots and Reserved above it.
    fact("server", "1", "fabricBType", "253");
    fact("server", "9", "fabricBType", "253");
    // A server whose first card is in fabric B shows its controller on the A and B rows only.
    fact("server", "2", "fabricAType", "0");
    auto r = run({"getmacaddress", "-a"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(rowOf(r.out, "Server-1-B"),
              padded("Server-1-B", 15) + padded("PCIe Expansion", 20) + padded("Present", 14) + std::string(78, ' '));
    EXPECT_EQ(rowOf(r.out, "Server-9-B").substr(15, 20), padded("Reserved", 20));
    const std::string bmc = "F8:B1:56:00:02:01";
    EXPECT_EQ(rowOf(r.out, "Server-2-A"), padded("Server-2-A", 15) + padded("None", 20) + padded("Not Installed", 14) +
                                              padded(bmc, 26) + padded("Not Installed", 26) +
                                              padded("Not Installed", 26));
    EXPECT_EQ(rowOf(r.out, "Server-2-B").substr(49, 26), padded(bmc, 26));
    EXPECT_EQ(rowOf(r.out, "Server-2-C").substr(49, 26), std::string(26, ' '));
    // Partitions that the chassis pool leaves without an address show their factory address.
    const std::string b1 = rowOf(r.out, "Server-3-B");
    EXPECT_EQ(b1.substr(75, 17), "02:A0:3C:00:03:01"); // console-assigned
}

TEST_F(BladeMacAddress, AStorageArrayBladeShowsItsFactoryAddressesWhereTheChassisWouldAssignOnes) {
    const auto nic1 = [&] { return rowOf(run({"getmacaddress", "-a"}).out, "Server-1-A").substr(75, 17); };
    // One line throughout: what it writes between two views is seen by the next.
    plat_line_begin();
    EXPECT_EQ(nic1(), "F8:B1:56:10:01:01"); // chassis-assigned
    fact("server", "1", "bladePerMacAddress", "02:00:00:AA:01:01");
    EXPECT_EQ(nic1(), "02:00:00:BA:01:01");
    fact("server", "1", "storageArray", "1");
    EXPECT_EQ(nic1(), "00:1E:C9:20:01:01"); // a storage array takes none: its factory address
    plat_line_end();
}

TEST_F(BladeMacAddress, AssignmentTypesFilterThePortRows) {
    auto qorf = run({"getmacaddress", "-c", "QorfAddress"});
    EXPECT_EQ(qorf.status, VELMAR_OK);
    EXPECT_EQ(qorf.out.find("ZHC"), std::string::npos);
    EXPECT_EQ(qorf.out.find("Switch-"), std::string::npos);
    EXPECT_EQ(qorf.out.find("Not Present"), std::string::npos);
    EXPECT_EQ(qorf.out.find("IO-Identity"), std::string::npos);
    // The controller row stands right above the first port row of fabric A.
    const size_t ctl = qorf.out.find("Server-1-A     KYVRA-Controller");
    ASSERT_NE(ctl, std::string::npos);
    EXPECT_EQ(qorf.out.substr(qorf.out.find('\n', ctl) + 1, 35), std::string(15, ' ') + padded("Gigabit Ethernet", 20));
    // Slots without chassis-assigned addresses (7 disabled, 9 down-revision firmware) have no such rows.
    EXPECT_EQ(qorf.out.find("Server-7"), std::string::npos);
    EXPECT_EQ(qorf.out.find("Server-9"), std::string::npos);
    auto console = run({"getmacaddress", "-c", "io-identity"});
    EXPECT_EQ(count(console.out, "IO-Identity"), 2u);
    EXPECT_EQ(console.out.find("KYVRA-Controller"), std::string::npos);
    // A storage-array blade counts as not present: one factory row for All and Factory.
    fact("server", "5", "storageArray", "1");
    const std::string array = rowOf(run({"getmacaddress", "-c", "all"}).out, "Server-5-A");
    EXPECT_EQ(array, padded("Server-5-A", 15) + padded("KYVRA-Controller", 20) + padded("Extension(5)", 14) +
                         padded("N/A", 26) + padded("N/A", 20) + padded("Factory", 20));
    EXPECT_EQ(run({"getmacaddress", "-c", "QorfAddress"}).out.find("Server-5"), std::string::npos);
    // An unknown type answers 0x6215 before the header.
    EXPECT_EQ(VelmarShowConsoleMacAddresses(3, nullptr, 0), static_cast<VelmarStatus>(VELMAR_ERR_REQUEST_FAILED));
}

TEST_F(BladeMacAddress, TheControllerRowSaysHowTheControllerAddressWasAssigned) {
    // With the controllers' chassis-assigned addresses off, the controller row shows its own address as
    // factory-assigned, while fabric A keeps its chassis-assigned ones.
    fact("addrinv", "chassis", "fabricSelected4", "0");
    auto r = run({"getmacaddress", "-c", "all", "-m", "server-1"});
    EXPECT_EQ(rowOf(r.out, "Server-1-A"), padded("Server-1-A", 15) + padded("KYVRA-Controller", 20) +
                                              padded("Present", 14) + padded("00:1E:C9:10:01:01", 26) +
                                              padded("N/A", 20) + "Factory");
    EXPECT_NE(r.out.find("F8:B1:56:10:01:01         Enabled             QorfAddress"), std::string::npos);
}

TEST(MacAddressWords, PartitionStatus) {
    EXPECT_STREQ(decodePartitonStatus("2"), "Enabled");
    EXPECT_STREQ(decodePartitonStatus("21"), "Enabled");
    EXPECT_STREQ(decodePartitonStatus("3"), "Disabled");
    EXPECT_STREQ(decodePartitonStatus("1"), "Unknown");
    EXPECT_STREQ(decodePartitonStatus(""), "Unknown");
    EXPECT_STREQ(decodePartitonStatus(nullptr), "Unknown");
}
