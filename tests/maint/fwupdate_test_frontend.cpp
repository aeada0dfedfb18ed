// fwupdate front end: option rules and their messages, the TFTP settings, the network check, the readiness
// query, the provisioning controller's busy check, and the help of each family.
#include "fwupdate_fixture.h"
#include "velmar_fwupdate.h"

using namespace vtest;

namespace {

// One command line and the complete answer expected for it. The output is compared for equality,
// so an out of "" demands that nothing at all is printed, as for the kvm and server-1 pair.
struct RuleCase {
    std::vector<std::string> args;
    // The interface the call comes from. It takes part in the rules: "-u -d x" gets a message
    // about -g or -f on the firmware interface and one about -p or -g on the remote one.
    uint32_t iface;
    VelmarStatus status;
    std::string out;
};

// A path of 65 characters for the "too long" row. It shows that this length is refused, not where
// the limit lies.
const std::string k65(65, 'p');

} // namespace

// The fixture has already enabled TFTP and both IP families, so the refusals here come from the
// options themselves and not from a disabled setting. The rows share one chassis; that works
// because a refused command leaves nothing behind in the service for the next row to meet.
TEST_F(Fw, OptionRulesRefuseWithTheirMessageAndStatusBeforeAnyServiceCall) {
    // Several broken rules add up in one answer: "-s -c -u" prints the -s message and then the -c
    // message. The status is a separate check: "all" combined with another module gives
    // VELMAR_ERR_MODULE_LIST, while "all" without -s gives VELMAR_ERR_SYNTAX, although both
    // outputs begin with the general syntax text.
    const std::vector<RuleCase> cases = {
        {{"fwupdate"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-q"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-r"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -r option is valid with only -m option.\n"},
        {{"fwupdate", "-r", "-m", "zhc-active", "-m", "zhc-standby"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -r option allows only one -m option.\n"},
        {{"fwupdate", "-s", "-u", "-m", "zhc-active"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option is valid with only -m option.\n"},
        {{"fwupdate", "-s", "-c", "-u"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option is valid with only -m option.\nERROR: The -c option is valid with only -m option.\n"},
        {{"fwupdate", "-s", "-g", "-u"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option is valid with only -m option.\n"
         "ERROR: The -g option requires -u, -a, and -d to also be specified.\n"},
        {{"fwupdate", "-p", "-u", "-d", "x"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -p option is not supported with the interface being used.\n"},
        {{"fwupdate", "-p", "-d", "x"},
         VELMAR_IF_REMOTE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -p option requires -u to also be specified.\n"},
        {{"fwupdate", "-p", "-u", "-s"},
         VELMAR_IF_REMOTE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option is valid with only -m option.\n" + kSyntax},
        {{"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", k65},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Specified path is too long.\n"},
        {{"fwupdate", "-f", "192.168.0.10", "u", "p"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-f", "-d", "x"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_FTP_SOURCE,
         "ERROR: The -f option must specify an FTP server IP address, username, and password.\n"},
        {{"fwupdate", "-f", "192.168.0.10", "u", "p", "-d", "x", "-u"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -f option is valid with only -d and -m options.\n"},
        {{"fwupdate", "192.168.0.10", "u", "p", "-d", "x"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-f", "192.168.0.10", "u", "-d", "x"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-s", "-m", "all", "-m", "zhc-active"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_MODULE_LIST,
         kSyntax + "ERROR: the \"all\" module can not be combined with any other module\n"},
        {{"fwupdate", "-m", "all"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         kSyntax + "ERROR: the \"all\" module is only allowed with the status (-s) options\n"},
        {{"fwupdate", "-s", "-m", "server-kyvra", "-m", "server-1"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_MODULE_LIST,
         kSyntax + "ERROR: the \"kyvra\" module can not be combined with any other module\n"},
        {{"fwupdate", "-a", "192.168.0.10", "-u", "-d", "x"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -a option requires -g, -u, and -d to also be specified.\n"},
        {{"fwupdate", "-u", "-d", "x"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -d option requires -g or -f to also be specified.\n"},
        {{"fwupdate", "-u", "-d", "x"},
         VELMAR_IF_REMOTE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -d option requires -p or -g to also be specified.\n"},
        {{"fwupdate", "-u", "-g", "-a", "192.168.0.10", "-d", "x", "-m", "iominf-1"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         kSyntax},
        {{"fwupdate", "-s", "-c", "-m", "zhc-active", "-m", "zhc-standby"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         "ERROR: The -s option allows only one -m option.\nERROR: The -c option allows only one -m option.\n"},
        {{"fwupdate", "-m", "kvm", "-m", "server-1"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_MODULE_LIST, ""},
        {{"fwupdate", "-s", "-m", "main-board"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-s", "-m", "switch-1"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
        {{"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "x", "-m", "sarx-1", "-x", "Factory"},
         VELMAR_IF_FIRMWARE,
         VELMAR_ERR_SYNTAX,
         kSyntax},
        {{"fwupdate", "-s", "-x", "factory"}, VELMAR_IF_FIRMWARE, VELMAR_ERR_SYNTAX, kSyntax},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const RuleCase &c : cases) {
        auto r = run(c.args, c.iface);
        // The words joined by blanks, for example "fwupdate -q ", to name the failing row. The
        // local name hides the fixture's line() function inside this loop.
        std::string line;
        for (const auto &a : c.args) line += a + " ";
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_EQ(r.out, c.out) << line;
    }
    // The journal collects over all the rows, so one look after the loop covers them, though a
    // failure here does not tell which row reached the service. fwJournal() leaves out "vq
    // cleanup" records, so those would not fail the check.
    EXPECT_TRUE(fwJournal().empty());
}

// The steps build on each other: each one supplies what the step before was refused for, until the
// settings alone are enough to start an update.
TEST_F(Fw, TftpSettingsFillTheLocationAndRefuseWhatIsMissing) {
    // With TFTP disabled, even a command that names both server and path is refused, so the
    // options do not override this setting.
    sim::cfgSet("NETWORK_TFTP_enable", "0");
    auto off = run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "firmimg.zhc"});
    EXPECT_EQ(off.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(off.out, "ERROR: TFTP firmware update is currently disabled.\n");
    sim::cfgSet("NETWORK_TFTP_enable", "1");
    auto noServer = run({"fwupdate", "-g", "-u", "-d", "firmimg.zhc"});
    EXPECT_EQ(noServer.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(noServer.out, "ERROR: A TFTP IP address has not been specified but is required.\n");
    sim::cfgSet("NETWORK_TFTP_ipaddr", "10.0.0.5");
    auto noPath = run({"fwupdate", "-g", "-u"});
    EXPECT_EQ(noPath.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(noPath.out, "ERROR: Firmware image path is empty. Specify the path using the -d option or configure the "
                          "object cfgRhostsFwUpdatePath.\n");
    // Has to come before the successful run below, whose records would stay in the journal.
    EXPECT_TRUE(fwJournal().empty());
    sim::cfgSet("NETWORK_TFTP_path", "images/firmimg.zhc");
    auto ok = run({"fwupdate", "-g", "-u"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, kInitiated);
    EXPECT_EQ(fwJournal(), (std::vector<std::string>{"bind zhc-active|tftp://10.0.0.5/images/firmimg.zhc",
                                                     "initialize zhc-active|tftp://10.0.0.5/images/firmimg.zhc"}));
}

// The switches are turned off one after the other and stay off, so the host name at the end is
// tried with both IP families disabled. The IPv4 address goes through TFTP and the IPv6 one
// through FTP, which shows the check on both kinds of source.
TEST_F(Fw, AnAddressNeedsItsNetworkingEnabledButAHostNameDoesNot) {
    sim::propSet("NIC", "NicCfgInfo", "", "NETWORK_NIC_ipv4_enable", "0");
    auto v4 = run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "firmimg.zhc"});
    EXPECT_EQ(v4.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(v4.out, "ERROR: Unable to perform requested operation. IPv4 networking is disabled.\n");
    // IPv4 is still off at this point; that the answer names IPv6 shows that the family of the
    // given address decides.
    sim::propSet("NIC", "NicCfgIPV6Info", "", "NETWORK_NIC_IPV6_enable", "0");
    auto v6 = run({"fwupdate", "-f", "fd00::10", "ftpuser", "ftppass", "-d", "firmimg.zhc"});
    EXPECT_EQ(v6.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(v6.out, "ERROR: Unable to perform requested operation. IPv6 networking is disabled.\n");
    EXPECT_TRUE(fwJournal().empty());
    auto host = run({"fwupdate", "-g", "-u", "-a", "tftp.example.com", "-d", "firmimg.zhc"});
    EXPECT_EQ(host.status, VELMAR_OK);
    // The last record is enough here, because initialize is recorded after bind.
    EXPECT_EQ(fwJournal().back(), "initialize zhc-active|tftp://tftp.example.com/firmimg.zhc");
}

// The controllers are asked before, during and after an update of server-1. Being busy is
// therefore not tied to the module asked about: another module's update makes the standby
// controller not ready.
TEST_F(Fw, ReadinessOfAControllerFollowsTheUpdatesOfTheService) {
    auto idle = run({"fwupdate", "-r", "-m", "zhc-active", "-d", "ignored"});
    EXPECT_EQ(idle.status, VELMAR_OK);
    EXPECT_EQ(idle.out, "Ready for firmware update\n");
    // ASSERT, because the busy answer below means nothing unless this update has started.
    ASSERT_EQ(run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "kyvra.bin", "-m", "server-1"}).status,
              VELMAR_OK);
    // The odd capitals are deliberate: the module name is accepted in any mix of case, here
    // "ZHC-standby".
    auto busy = run({"fwupdate", "-r", "-m", "ZHC-standby"});
    EXPECT_EQ(busy.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(busy.out, "Firmware update in progress. Please wait...\n");
    // 90000 ms is 20000 + 10000 + 60000, the same span the image tests wait for a server update.
    // The further 30000 ms for a reset belong to updates of the chassis controller.
    sim::advanceClock(90000); // transfer, verification and flash of the server's controller are over
    EXPECT_EQ(run({"fwupdate", "-r", "-m", "zhc-active"}).out, "Ready for firmware update\n");
    // A server has no readiness answer: the runner gets READY and does nothing.
    auto server = run({"fwupdate", "-r", "-m", "server-1"});
    EXPECT_EQ(server.status, VELMAR_OK);
    EXPECT_EQ(server.out, "");
}

// The chassis goes through its states in turn: off, power-up pending, on with a server running, on
// with the servers off. The fixture has switched the servers off beforehand, so the first two
// answers are about the chassis alone.
TEST_F(FwStorage, ReadinessOfChassisPartsChecksPowerFirst) {
    sim::setFact("power", "chassis", "state", "off");
    auto off = run({"fwupdate", "-r", "-m", "main-board"});
    EXPECT_EQ(off.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(off.out, "ERROR: Unable to perform firmware update because the chassis is powered off.\n");
    // This leaves the chassis state at "off" and adds a power-up whose end lies far ahead on the
    // simulated clock. The answer changes all the same, so a pending action takes precedence over
    // the plain off state.
    chassisPowerPending();
    EXPECT_EQ(run({"fwupdate", "-r", "-m", "expander-x"}).out,
              "ERROR: Unable to perform firmware update because a pending power action has not completed.\n");
    // The pending power-up is ended by hand, since the clock never gets near its end time. Both
    // facts are needed: the state alone would leave the operation pending.
    sim::setFact("power", "chassis", "state", "on");
    sim::setFact("power", "chassis", "op", "");
    // A single running server is enough for the refusal.
    sim::setFact("power", "2", "state", "on");
    auto serversOn = run({"fwupdate", "-r", "-m", "Main-Board"});
    EXPECT_EQ(serversOn.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(serversOn.out, "ERROR: Unable to perform firmware update because servers are powered on.\n");
    // The factory update of a SARX does not need the servers off.
    auto factory = run({"fwupdate", "-r", "-m", "sarx-RAID.ChassisIntegrated.1-1", "-x", "factory"});
    EXPECT_EQ(factory.status, VELMAR_OK);
    EXPECT_EQ(factory.out, "Ready for firmware update\n");
    sim::setFact("power", "2", "state", "off");
    EXPECT_EQ(run({"fwupdate", "-r", "-m", "main-board"}).out, "Ready for firmware update\n");
}

// The module asked about is not the one being updated: a shared component in slot 5 is busy, and
// the controller answers for it. The image comes from the fixture's server, and the servers are
// already off, as packages need.
TEST_F(FwStorage, ABusyPackageComponentMakesTheControllerNotReady) {
    ASSERT_EQ(
        run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "sarx.hxp", "-m", "sarx-RAID.ChassisSlot.5-1"}).status,
        VELMAR_OK);
    sim::advanceClock(35000); // the component is being written (status 3)
    auto r = run({"fwupdate", "-r", "-m", "zhc-active"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Firmware update in progress. Please wait...\n");
}

// Two separate facts can mark the provisioning controller as busy, and each is tried alone.
// Updating and cancelling fail with an error, while -s succeeds and gives the same sentence
// without the "ERROR: " prefix.
TEST_F(Fw, ABusyProvisioningControllerStopsUpdatesButNotStatus) {
    sim::setFact("muxobject", "11", "busy", "1");
    auto upd = run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "firmimg.zhc"});
    EXPECT_EQ(upd.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(upd.out, "ERROR: VQ firmware update in progress. Please wait...\n");
    auto st = run({"fwupdate", "-s"});
    EXPECT_EQ(st.status, VELMAR_OK);
    EXPECT_EQ(st.out, "VQ firmware update in progress. Please wait...\n");
    // Cleared first, so that the pending update alone must stop the -c below.
    sim::setFact("muxobject", "11", "busy", "0");
    sim::setFact("vq", "chassis", "pendingUpdate", "1");
    EXPECT_EQ(run({"fwupdate", "-c"}).status, VELMAR_ERR_FAILED);
    EXPECT_TRUE(fwJournal().empty());
    // Reads the unfiltered journal, because fwJournal() drops "vq cleanup" records and could not
    // show that none was made.
    EXPECT_TRUE(sim::journalEntries("fwupdate").empty()); // no cleanup while busy
}

// The pending update is set once and stays for all three commands, so their different answers come
// from the module and the action alone.
TEST_F(FwSled, TheMainBoardOfASledChassisGoesOnWhileTheProvisioningControllerIsBusy) {
    sim::setFact("vq", "chassis", "pendingUpdate", "1");
    auto mb = run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "mb.hxp", "-m", "main-board"});
    EXPECT_EQ(mb.status, VELMAR_OK);
    // For the main board the usual text is followed by an extra empty line.
    EXPECT_EQ(mb.out, kInitiated + "\n");
    // The status is the syntax error and not VELMAR_ERR_FAILED: location options with an iominf
    // module are refused by the option rules before the busy check has a say.
    EXPECT_EQ(run({"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "x", "-m", "iominf-1"}).status,
              VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run({"fwupdate", "-c", "-m", "zhc-active"}).out,
              "ERROR: VQ firmware update in progress. Please wait...\n");
}

TEST_P(FwEachFamily, HelpNamesTheFamilysModulesAndImages) {
    auto r = run({"help", "fwupdate"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Texts that one family's help must contain and must not contain. Indentation and line ends
    // are part of a text where they matter: "     kvm\n" matches the line of the module list, not
    // a mention of kvm within a sentence.
    struct Expect {
        const char *family;
        std::vector<std::string> present, absent;
    };
    const std::vector<Expect> table = {
        {"blade",
         {"\nfwupdate -- update the firmware on a ZHC, server, IOM inf or KVM\n\n",
          "     server-<n> : where n = 1 to 16\n", "     server-<g>: where g = generation (Kyvra, Kyvra6)\n",
          "     kvm\n", "     zhc-standby\n",
          "     Fwupdate does not support Kyvra7 or later. Use the ZHC GUI to perform operation.\n",
          "-d firmimg.zhc -m zhc-active\n", "-m server-kyvra6\n"},
         {"main-board", "sarx-<fqdd>", "upto a max of 25 HDDs"}},
        {"storage",
         {"\nfwupdate -- update the firmware on a ZHC, IOM inf, SARX or HDD\n\n", "     iominf-<n> : where n = 1\n",
          "     hdd-<fqdd>      : where fqdd is FQDD of the HDD\n",
          "     NOTE : When updating hdd-<fqdd> module, upto a max of 25 HDDs can be specified.\n", "-d bryx_zhc.bin",
          "  velmar fwupdate -r -m main-board\n", "-m sarx-RAID.ChassisIntegrated.1-1\n"},
         {"server-<n>", "     kvm\n", "Kyvra7"}},
        {"sled",
         {"\nfwupdate -- update the firmware on a ZHC, main-board, IOM inf\n\n", "     iominf-<n> : where n = 1 to 2\n",
          "     main-board\n", "-d ql5_zhc.bin"},
         {"zhc-standby", "server-<n>", "sarx-", "-m zhc-active -m zhc-standby"}},
    };
    for (const Expect &e : table) {
        // A family without a row in the table is skipped silently and gets just the shared layout
        // checks below, so a new family needs its own row.
        if (family_ != e.family) continue;
        for (const std::string &p : e.present) EXPECT_NE(r.out.find(p), std::string::npos) << p;
        for (const std::string &a : e.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << a;
    }
    // The layout every help shares.
    EXPECT_EQ(r.out.rfind("\nfwupdate -- ", 0), 0u);
    EXPECT_NE(r.out.find("Usage:\n\nvelmar fwupdate -p -u -d <path> [-m <module>]\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n\n" + std::string(79, '-') + "\n\nValid Options:\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("     NOTE: This option is only supported on the remote interface(s).\n"), std::string::npos);
    EXPECT_NE(r.out.find("Usage Examples:\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("  velmar fwupdate -f 192.168.0.10 <username> <password> -d "), std::string::npos);
    // 22 is the length of the expected ending, its two line ends included. The two must change
    // together, and an output shorter than that makes substr throw.
    EXPECT_EQ(r.out.substr(r.out.size() - 22), "  velmar fwupdate -c\n\n");
}
VTEST_ALL_FAMILIES(FwEachFamily);

// Needs no chassis, as the functions are called directly with a status word. In 0x0020BEEF the
// state is 0x0020, and the low half 0xBEEF must not influence the text.
TEST(FwupdateStateText, OnlyTheHighHalfOfTheWordCounts) {
    EXPECT_STREQ(FwupdateStateText(0x0020BEEFu), "Firmware update in progress");
    // The state is the whole high half: 0x0021 is no state of the table.
    EXPECT_STREQ(FwupdateStateText(0x00210000u), "Current firmware update status is unknown");
    EXPECT_STREQ(FwupdateStateText(0x0001FFFFu), "Firmware update completed.");
    EXPECT_STREQ(FwupdateStateText(0), "Current firmware update status is unknown");
    // The top bit belongs to the state: 0x0001 means completed, but 0x8001 is not that state with
    // a flag added.
    EXPECT_STREQ(FwupdateStateText(0x80010000u), "Current firmware update status is unknown");
    EXPECT_STREQ(FwupdateStateText(0x90000000u), "Image not recognized.");
    // The package status is passed as a plain code and not shifted into the high half: 0x80000011
    // is looked up with its low digits, and a code without a text, such as 5, gets the same
    // "unknown" answer as above.
    EXPECT_STREQ(VelmarFwupdateHXPStatusStr(5), "Current firmware update status is unknown");
    EXPECT_STREQ(VelmarFwupdateHXPStatusStr(0x80000011u),
                 "Unable to perform firmware update because the chassis is powered off.");
}
