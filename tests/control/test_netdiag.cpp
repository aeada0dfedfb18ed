// Network diagnostics: argument and privilege order, the runner's argument vectors, output capture.
#include <nlohmann/json.hpp>

#include "fixture.h"
#include "store.h"
#include "velmar_netdiag.h"

using vtest::Chassis;

namespace {

// The tests judge a command by three things: its status, its printed text and the argument vectors
// the runner journalled. An empty calls() shows that a refusal came before any program was
// started.
class NetDiag : public Chassis {
protected:
    // The base set-up runs first, so the values written here are the last ones and each test
    // starts from an interface with both families enabled. Tests then switch one family off or
    // blank an address.
    void SetUp() override {
        Chassis::SetUp();
        // The management interface: IPv4 192.168.0.120 on eth0, IPv6 with a current address.
        for (auto [k, v] : {std::pair{"NETWORK_NIC_enable", "1"},
                            {"NETWORK_NIC_ipv4_enable", "1"},
                            {"NETWORK_NIC_ipaddr", "192.168.0.120"},
                            {"NETWORK_NIC_netmask", "255.255.255.0"},
                            {"NETWORK_NIC_gateway", "192.168.0.1"},
                            {"MACAddress", "00:1E:C9:5A:1B:2C"}})
            sim::propSet("NIC", "NicCfgInfo", "", k, v);
        sim::propSet("NIC", "NicCfgIPV6Info", "", "NETWORK_NIC_IPV6_enable", "1");
        sim::propSet("NIC", "NicCfgIPV6Info", "", "StaticIPv6Address", "fd00::120");
    }
    // Every runner entry holds its argument vector as a JSON array of strings, which is parsed
    // back here. Journal order is kept, so calls().back() is the latest program run. An entry that
    // is no such array throws and fails the test.
    std::vector<std::vector<std::string>> calls() {
        std::vector<std::vector<std::string>> out;
        for (const auto &e : sim::journalEntries("runner"))
            out.push_back(nlohmann::json::parse(e.detail).get<std::vector<std::string>>());
        return out;
    }
};

} // namespace

TEST_F(NetDiag, OptionTestComesBeforeThePrivilegeTest) {
    loginAs("operator");
    for (const char *cmd : {"arp", "ifconfig", "netstat"}) {
        // The operator lacks the right, yet the extra word is what gets reported. This pins the
        // option test as the first one; the same command without the word then reaches the
        // privilege test.
        auto extra = run({cmd, "x"});
        EXPECT_EQ(extra.status, VELMAR_ERR_SYNTAX) << cmd;
        EXPECT_EQ(extra.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
        auto noRight = run({cmd});
        EXPECT_EQ(noRight.status, VELMAR_ERR_PRIVILEGE) << cmd;
        EXPECT_EQ(noRight.out, "ERROR: Insufficient user privileges to perform operation.\n");
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(run({"ping", "192.168.0.1"}).status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(run({"traceroute", "192.168.0.1"}).status, VELMAR_ERR_PRIVILEGE);
    // Without a current address the right is still tested first.
    sim::propSet("NIC", "NicCfgInfo", "", "NETWORK_NIC_enable", "0");
    // The address :: is the unspecified IPv6 address and stands for having no current one. With
    // IPv4 disabled as well, both traceroute commands would have a network error to report, but
    // the privilege error must win.
    sim::propSet("NIC", "NicCfgIPV6Info", "", "StaticIPv6Address", "::");
    for (const char *cmd : {"traceroute", "traceroute6"}) {
        // One side is made a std::string so that the text is compared; two plain char pointers
        // would compare addresses.
        auto noNetwork = run({cmd, cmd == std::string("traceroute") ? "192.168.0.1" : "fe80::1"});
        EXPECT_EQ(noNetwork.status, VELMAR_ERR_PRIVILEGE) << cmd;
        EXPECT_EQ(noNetwork.out, "ERROR: Insufficient user privileges to perform operation.\n") << cmd;
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(NetDiag, ArpAndNetstatFilterTheToolOutput) {
    auto arp = run({"arp"});
    EXPECT_EQ(arp.status, VELMAR_OK);
    EXPECT_EQ(arp.out, "Address                  HWtype  HWaddress           Flags Mask            Iface\n"
                       "192.168.0.1              ether   00:1b:21:3a:4c:5d   C                     eth0\n\n");
    // The option -n keeps arp from resolving names, so the table shows numeric addresses.
    EXPECT_EQ(calls().back(), (std::vector<std::string>{"arp", "-n"}));
    auto netstat = run({"netstat"});
    EXPECT_EQ(netstat.status, VELMAR_OK);
    EXPECT_NE(netstat.out.find("Kernel IP routing table\n"), std::string::npos);
    EXPECT_NE(netstat.out.find("Kernel IPv6 routing table\n"), std::string::npos);
    // Both headings were looked for just above. That matters because npos is the largest size_t,
    // so a missing IPv6 heading alone would let this comparison pass.
    EXPECT_LT(netstat.out.find("Kernel IP routing"), netstat.out.find("Kernel IPv6"));
    // Each family's table depends on its own enable property: with IPv4 off only the IPv6 table is
    // left, and with both off the command reports an error rather than printing nothing.
    sim::propSet("NIC", "NicCfgInfo", "", "NETWORK_NIC_ipv4_enable", "0");
    auto v6only = run({"netstat"});
    EXPECT_EQ(v6only.out.find("Kernel IP routing table"), std::string::npos);
    EXPECT_NE(v6only.out.find("Kernel IPv6 routing table"), std::string::npos);
    sim::propSet("NIC", "NicCfgIPV6Info", "", "NETWORK_NIC_IPV6_enable", "0");
    auto none = run({"netstat"});
    EXPECT_EQ(none.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(none.out, "ERROR: The request is not supported with the current configuration.\n");
}

TEST_F(NetDiag, IfconfigNamesTheCurrentInterfaceCutToItsLine) {
    auto r = run({"ifconfig"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(calls().back(), (std::vector<std::string>{"ifconfig", "eth0"}));
    // rfind with position 0 can match only at the start, so this checks the first line of the
    // output and leaves the rest open.
    EXPECT_EQ(r.out.rfind("eth0      Link encap:Ethernet  HWaddr 00:1E:C9:5A:1B:2C\n", 0), 0u);
    // The name fills what a 64-byte line leaves after " (/sbin/ifconfig ": 46 characters.
    const std::string name = std::string(40, 'n') + "0123456789";
    ASSERT_TRUE(sim::setFact("nic", "current", "interface", name));
    ASSERT_EQ(run({"ifconfig"}).status, VELMAR_OK);
    EXPECT_EQ(calls().back(), (std::vector<std::string>{"ifconfig", name.substr(0, 46)}));
}

TEST_F(NetDiag, PingValidatesBeforeRunningAndPassesTheAddressAsOneWord) {
    EXPECT_EQ(run({"ping"}).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run({"ping", "1.2.3.4", "5.6.7.8"}).status, VELMAR_ERR_SYNTAX);
    // The bad words are the broadcast address, an address with three parts, loopback, and a valid
    // address with more text behind it. The last one shows that the whole word must be an address,
    // not just its beginning.
    for (const char *bad : {"255.255.255.255", "1.2.3", "127.0.0.1", "1.2.3.4; reboot"}) {
        auto r = run({"ping", bad});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << bad;
        EXPECT_EQ(r.out, "ERROR: The specified IP address is not valid.\n");
    }
    EXPECT_TRUE(calls().empty());
    auto ok = run({"ping", "192.168.0.1"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    // The address is an element of its own in the vector, after "-c", "1", which limits ping to
    // one request.
    EXPECT_EQ(calls().back(), (std::vector<std::string>{"ping", "-c", "1", "192.168.0.1"}));
    EXPECT_NE(ok.out.find("0 percent packet loss"), std::string::npos);
    auto v6 = run({"ping6", "fd00::1"});
    EXPECT_EQ(v6.status, VELMAR_OK);
    EXPECT_EQ(calls().back(), (std::vector<std::string>{"ping6", "-c", "1", "fd00::1"}));
    EXPECT_EQ(run({"ping6", "not-an-address"}).status, VELMAR_ERR_SYNTAX);
    // An unreachable address prints the tool's own report and succeeds.
    sim::setFact("host", "192.168.0.99", "reachable", "0");
    auto down = run({"ping", "192.168.0.99"});
    EXPECT_EQ(down.status, VELMAR_OK);
    EXPECT_NE(down.out.find("100 percent packet loss"), std::string::npos);
}

TEST_F(NetDiag, TracerouteStatusesDifferByFamily) {
    // A missing address gives VELMAR_ERR_FAILED with the syntax text, while two words for
    // traceroute6 give VELMAR_ERR_SYNTAX. Callers that look at the status see the difference.
    auto none4 = run({"traceroute"});
    EXPECT_EQ(none4.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(none4.out, "ERROR: The syntax of the command specified is not correct.\n");
    EXPECT_EQ(run({"traceroute6", "a", "b"}).status, VELMAR_ERR_SYNTAX);
    auto r = run({"traceroute", "10.0.0.5"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(calls().back(), (std::vector<std::string>{"traceroute", "10.0.0.5"}));
    EXPECT_NE(r.out.find("traceroute to 10.0.0.5 (10.0.0.5)"), std::string::npos);
    // Without a current IPv6 address nothing is traced, whatever the word.
    sim::propSet("NIC", "NicCfgIPV6Info", "", "StaticIPv6Address", "::");
    auto unreachable = run({"traceroute6", "garbage"});
    EXPECT_EQ(unreachable.out, "sendto: Network is unreachable\n");
    EXPECT_EQ(unreachable.status, VELMAR_ERR_FAILED);
    // A program that writes nothing is a failure.
    sim::setFact("runner", "/usr/bin/traceroute", "output", "");
    // The output override is keyed by the program's full path, although the recorded vector starts
    // with the bare name traceroute.
    auto empty = run({"traceroute", "10.0.0.5"});
    EXPECT_EQ(empty.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(empty.out, "ERROR: Unable to perform requested operation.\n");
}

TEST_F(NetDiag, CaptureReplacesPercentAndCutsLongOutput) {
    // The first % turns into " percent". The expected text has 21 characters; the second "percent"
    // would make it 28, more than the 25 that fit beside the terminator. So that word is dropped
    // whole and only its blank stays.
    char out[26];
    FILE *f = fmemopen(nullptr, 64, "w+");
    std::fputs("50% done, 100%", f);
    // Writing leaves the stream position behind the text, so without the rewind the capture would
    // start reading at the end.
    std::rewind(f);
    ASSERT_EQ(scanclosefp("t", 0, f, out, sizeof out), 0);
    EXPECT_STREQ(out, "50 percent done, 100 ");
    std::string big(5000, 'x');
    // The extra byte leaves room for the null byte that fmemopen adds behind the written text.
    f = fmemopen(nullptr, big.size() + 1, "w+");
    std::fputs(big.c_str(), f);
    std::rewind(f);
    char large[8192];
    ASSERT_EQ(scanclosefp("t", 0, f, large, sizeof large), 0);
    // The caller's array could hold all 5000 characters, so the limit is the capture's own: 4095
    // characters and a terminator.
    EXPECT_EQ(std::strlen(large), 4095u);
    f = fmemopen(nullptr, 4, "w+");
    // Nothing was written to this stream, and an empty capture returns -1 instead of 0 with an
    // empty string.
    EXPECT_EQ(scanclosefp("t", 0, f, out, sizeof out), -1);
    vtest::StdoutCapture cap;
    cap.start();
    // A nonzero second argument is an error code that is handled without a stream. It is printed
    // as a message and returned as a command status: 0x2018 becomes the privilege error, 5 the
    // general failure.
    EXPECT_EQ(scanclosefp("t", 0x2018, nullptr, out, sizeof out), static_cast<int>(VELMAR_ERR_PRIVILEGE));
    EXPECT_EQ(scanclosefp("t", 5, nullptr, out, sizeof out), static_cast<int>(VELMAR_ERR_FAILED));
    EXPECT_EQ(cap.stop(), "ERROR: Insufficient user privileges to perform operation.\n"
                          "ERROR: Unable to perform requested operation.\n");
}
