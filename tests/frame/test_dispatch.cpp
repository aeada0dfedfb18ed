// Entry point and dispatch: bare calls, help, family and interface rules, the default-password gate.
#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar.h"

using vtest::Chassis;
using vtest::EachFamily;

namespace {

// An existing row is replaced, so a test can switch the gate on again after a command has ended
// it. A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
void setForcedPassword(bool on) {
    sim::Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', ?1)");
    s.bind(1, on ? "1" : "0");
    ASSERT_TRUE(s.run());
}

// The code is stored as decimal text, so 0x42 is written as 66. The reload has to follow the
// write, so that the library takes up the new code.
void setFamilyCode(uint32_t code) {
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "platformType", std::to_string(code)));
    sim_reload_platinfo();
}

} // namespace

TEST_F(Chassis, BareCallPrintsBannerAndUsage) {
    // An empty word list leaves only the program name in argv, and that counts as success, not as
    // a syntax error.
    auto r = run({});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string rule79eq(79, '='), rule79dash(79, '-');
    const std::string expected = "\n" + rule79eq + "\n" + rule79eq + "\n\n" +
                                 "VELMAR usage syntax:\n\n"
                                 " velmar <subcommand> <options>\n\n"
                                 "Examples:\n\n"
                                 " velmar getsysinfo\n"
                                 " velmar getsysinfo -d\n"
                                 " velmar getniccfg\n"
                                 " velmar setniccfg -d\n"
                                 " velmar setniccfg -s 192.168.0.120 255.255.255.0 192.168.0.1\n"
                                 " velmar getconfig -g cfgLanNetworking\n"
                                 "\n"
                                 "Display a list of available subcommands for the ZUL:\n"
                                 "\n"
                                 " velmar help\n"
                                 "\n"
                                 "Display more detailed help for a specific subcommand:\n"
                                 "\n"
                                 " velmar help <subcommand>\n"
                                 "\n" +
                                 rule79dash + "\n\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(Chassis, HelpListIsFramedByBlankLinesAndFollowsTheFamily) {
    for (const char *word : {"help", "?"}) {
        auto r = run({word});
        EXPECT_EQ(r.status, VELMAR_OK);
        // The frame needs 4 characters, a space and a line feed at each end. The check also
        // protects the substr calls below, which would throw on empty output.
        ASSERT_GE(r.out.size(), 4u);
        EXPECT_EQ(r.out.substr(0, 2), " \n");
        EXPECT_EQ(r.out.substr(r.out.size() - 2), " \n");
        EXPECT_NE(r.out.find(" help            -- list velmar subcommand description\n"), std::string::npos);
        EXPECT_NE(r.out.find(" help <subcommand> -- display usage summary for a subcommand\n"), std::string::npos);
        EXPECT_NE(r.out.find(" fwupdate        -- update the firmware on a ZHC, server, IOM inf or KVM\n"),
                  std::string::npos);
        // The blade enclosure tests bit 0x01 for unsupported and 0x02 for hidden. raid has flags
        // 0x41 and getpciecfg 0x01, so both have the first bit; factoryreset has 0x92, which
        // contains the second.
        EXPECT_EQ(r.out.find(" raid "), std::string::npos);         // not on the blade enclosure
        EXPECT_EQ(r.out.find(" factoryreset "), std::string::npos); // hidden
        EXPECT_EQ(r.out.find(" getpciecfg "), std::string::npos);   // unsupported here
    }
}

TEST_F(Chassis, HelpInCapitalsIsNoSubcommand) {
    // Subcommand names are compared with case. A first word that matches no row gives a failing
    // status, while an unknown name after help prints the same error and still returns VELMAR_OK.
    auto r = run({"HELP"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(Chassis, HelpOfUnknownHiddenOrHelplessNameIsAnErrorWithStatusZero) {
    // The four lines reach the same error on different grounds: service and goldenmode are hidden
    // and have no help, nosuchcommand has no row, and factoryreset has a help but is hidden. The
    // third line also puts the program word in between, and the fourth uses the ? form.
    for (std::vector<std::string> words : {std::vector<std::string>{"help", "service"},
                                           {"help", "nosuchcommand"},
                                           {"help", "velmar", "factoryreset"},
                                           {"?", "goldenmode"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK) << words[1];
        EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n") << words[1];
    }
}

TEST_F(Chassis, HelpOfHelpPrintsItsOwnHelp) {
    // help is looked up here like another subcommand: its name and table description form the
    // heading, and the usage lines of its own help follow. The program word in between changes
    // nothing.
    for (std::vector<std::string> words : {std::vector<std::string>{"help", "help"}, {"help", "velmar", "help"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, "help -- list velmar subcommand description\n\nUsage:\n\n"
                         "velmar help [<subcommand>]\n\nvelmar ? [<subcommand>]\n\n");
    }
}

TEST_F(Chassis, InterfaceRulesNameTheOtherInterface) {
    // sslcertupload has the remote mask and connect the firmware mask, and each is called from the
    // interface it lacks. The message names the interface on which the row does work.
    auto local = run({"sslcertupload"}, VELMAR_IF_FIRMWARE);
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(local.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                         "supported on the remote interface(s).\n");
    auto remote = run({"connect"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(remote.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(remote.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                          "supported on the firmware interface(s).\n");
}

TEST_F(Chassis, FamilyBlocksAndUnsupportedRows) {
    EXPECT_EQ(run({"raid"}).status, VELMAR_ERR_NOT_SUPPORTED);
    setFamilyCode(1); // shared-storage chassis
    // getslotcounts has flags 0x92. Code 1 tests 0x08 for unsupported, and 0x92 & 0x08 is 0, so
    // this refusal cannot come from the row's unsupported bit.
    auto local = run({"getslotcounts"}, VELMAR_IF_FIRMWARE);
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(local.out, "ERROR: Invalid subcommand specified.\n");
    // The same call from the remote interface gets the interface message instead, so the row's
    // mask is tested before the refusal above.
    auto remote = run({"getslotcounts"}, VELMAR_IF_REMOTE);
    EXPECT_NE(remote.out.find("only supported on the firmware interface(s)."), std::string::npos);
}

TEST_F(Chassis, FamilyOutsideTheThreeListsEveryRowButFwupdate) {
    // 0x42 belongs to none of the three families, so no flag bit blocks or hides a row, and even
    // rows with 0x92 must be listed. fwupdate has a different description in each family and is
    // expected to be missing here.
    setFamilyCode(0x42);
    auto r = run({"help"});
    size_t rows = 0;
    // The table carries no length; it ends at the row with a null name. The search below covers
    // just the rows that exist, so the count after the loop is what catches a row added or
    // dropped.
    for (uint16_t i = 0; velmarCommandTable[i].name; ++i) {
        ++rows;
        const std::string line = std::string(" ") + velmarCommandTable[i].name;
        if (std::strcmp(velmarCommandTable[i].name, "fwupdate") == 0)
            EXPECT_EQ(r.out.find(line + " "), std::string::npos);
        else EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(rows, 112u);
}

TEST(CommandTable, RowsAreOrderedAndFlagged) {
    struct Row {
        uint16_t index;
        const char *name;
        uint32_t mask;
        uint32_t flags;
    };
    // A sample that ties rows to their positions, because IsCmdSupported and IsCmdHidden take a
    // row's index. The flags are sums of bits: 0x48 is 0x40 + 0x08, unsupported on the sled and
    // shared-storage families, and 0x41 is 0x40 + 0x01, unsupported on sled and blade.
    const Row rows[] = {{0, "help", VELMAR_IF_ANY, 0},
                        {4, "arp", VELMAR_IF_ANY, 0},
                        {8, "clrzullog", VELMAR_IF_ANY, 0x48},
                        {10, "zhcchangeover", VELMAR_IF_ANY, 0x40},
                        {12, "connect", VELMAR_IF_FIRMWARE, 0},
                        {53, "krbkeytabupload", VELMAR_IF_REMOTE, 0},
                        {61, "raid", VELMAR_IF_ANY, 0x41},
                        {101, "getchassislayout", VELMAR_IF_FIRMWARE, 0x9B},
                        {111, "getlist", VELMAR_IF_FIRMWARE, 0x92}};
    for (const Row &r : rows) {
        EXPECT_STREQ(velmarCommandTable[r.index].name, r.name);
        EXPECT_EQ(velmarCommandTable[r.index].interfaceMask, r.mask) << r.name;
        EXPECT_EQ(velmarCommandTable[r.index].familyFlags, r.flags) << r.name;
    }
    // Rows 0 to 111 are in use, so row 112 is the end mark. Loops over the table stop at its null
    // name, which is why it must stay last.
    EXPECT_EQ(velmarCommandTable[112].name, nullptr);
    EXPECT_EQ(velmarCommandTable[112].handler, nullptr);
}

// Every row in table order: name, whether it has a handler, description, whether it has a help, interface
// mask (A any, R remote, F firmware) and family flags.
TEST(CommandTable, EveryRowInOrder) {
    constexpr uint32_t A = VELMAR_IF_ANY, R = VELMAR_IF_REMOTE, F = VELMAR_IF_FIRMWARE;
    struct Row {
        const char *name;
        bool handler;
        const char *description;
        bool help;
        uint32_t mask;
        uint32_t flags;
    };
    // The flags hold an unsupported and a hidden bit for each family: 0x01 and 0x02 for blade,
    // 0x08 and 0x10 for shared storage, 0x40 and 0x80 for the sled. So 0x92 (0x80 + 0x10 + 0x02)
    // hides a row on all three, and 0x9B adds 0x08 + 0x01, which makes it unsupported on the first
    // two as well. A nullptr description means that the row has none, which differs from an empty
    // text.
    static constexpr Row kRows[] = {
        {"help", true, "list velmar subcommand description", true, A, 0x00},
        {"help <subcommand>", false, "display usage summary for a subcommand", false, A, 0x00},
        {"?", true, "list velmar subcommand description", true, A, 0x00},
        {"? <subcommand>", false, "display usage summary for a subcommand", false, A, 0x00},
        {"arp", true, "display the networking arp table", true, A, 0x00},
        {"chassisaction", true, "execute power-up/down/cycle or reset operation", true, A, 0x00},
        {"chassislog", true, "display the chassislog", true, A, 0x00},
        {"closessn", true, "close a session", true, A, 0x00},
        {"clrzullog", true, "clear the ZHC log", true, A, 0x48},
        {"clrsel", true, "clear the System Event Log (SEL)", true, A, 0x00},
        {"zhcchangeover", true, "changes the redundant state of the ZHC from active to standby and vice versa", true, A,
         0x40},
        {"config", true, "modify ZHC configuration properties", true, A, 0x00},
        {"connect", true, "connect to switch or blade serial console", true, F, 0x00},
        {"deploy", true, "deploy blade or IOM by specifying required properties", true, A, 0x00},
        {"eventfilters", true, "configure alerts for chassis events", true, A, 0x00},
        {"factoryreset", true, "erase persistent memory", true, A, 0x92},
        {"fanoffset", true, "override the fan speed", true, A, 0x01},
        {"fcp", true, "Force change password commands", true, A, 0x00},
        {"feature", true, "display features active on the chassis / feature deactivation", true, A, 0x00},
        {"fwupdate", true, "update the firmware on a ZHC, server, IOM inf or KVM", true, A, 0x00},
        {"get", true, "save ZHC/server configuration properties or ZHC event filter configuration properties to a file",
         true, A, 0x00},
        {"getactiveerrors", true, "display ZHC active errors", true, A, 0x00},
        {"getassettag", true, "display asset tag", true, A, 0x00},
        {"getchassisname", true, "get the chassisname", true, A, 0x00},
        {"getconfig", true, "display ZHC configuration properties", true, A, 0x00},
        {"getdcinfo", true, "display general I/O module and DC configuration information", true, A, 0x00},
        {"getfanreqinfo", true, "display fan request information for Servers and Switches", true, A, 0x48},
        {"getqorfaddr", true, "display Qorfaddress enablement status for all slots and fabrics.", true, A, 0x00},
        {"getioinfo", true, "display general IO information and stack information", true, A, 0x00},
        {"getkvminfo", true, "display the KVM module information", true, A, 0x48},
        {"getled", true, "display the LED settings on a module", true, A, 0x00},
        {"getmacaddress", true, "get MAC/WWN addresses", true, A, 0x00},
        {"getmodinfo", true, "get module configuration and status information", true, A, 0x00},
        {"getniccfg", true, "display network settings for modules", true, A, 0x00},
        {"getpbinfo", true, "get power budget status information", true, A, 0x00},
        {"getpciecfg", true, "display pcie slot/adapter information", true, A, 0x01},
        {"getpminfo", true, "get power management status information", true, A, 0x00},
        {"getzullog", true, "display the ZHC log", true, A, 0x00},
        {"getzultime", true, "display the current ZHC time", true, A, 0x00},
        {"getredundancymode", true, "gets the redundancy mode of the ZHC", true, A, 0x40},
        {"getsel", true, "display records from the System Event Log (SEL)", true, A, 0x00},
        {"getsensorinfo", true, "display system sensors", true, A, 0x00},
        {"getsleduplinkstatus", true, "Display sled network switch uplink status", true, A, 0x09},
        {"getslotname", true, "gets the name of the slot in the chassis", true, A, 0x00},
        {"getssninfo", true, "display session information", true, A, 0x00},
        {"getstoragemoduleinfo", true, "get storage module configuration and status information", true, A, 0x09},
        {"getsvctag", true, "display service tag information", true, A, 0x00},
        {"getsysinfo", true, "display general ZHC and system information", true, A, 0x00},
        {"gettracelog", true, "display the ZHC diagnostic trace log", true, A, 0x00},
        {"getversion", true, "display version information for modules", true, A, 0x00},
        {"getarraycfg", true, "display's storage array properties", true, A, 0x48},
        {"ifconfig", true, "display network interface information", true, A, 0x00},
        {"jobqueue", true, "Jobqueue of the jobs currently scheduled", true, A, 0x00},
        {"krbkeytabupload", true, "upload an Kerberos Keytab to the ZHC", true, R, 0x00},
        {"netstat", true, "display routing table and network statistics", true, A, 0x00},
        {"ping", true, "send ICMP echo packets on the network", true, A, 0x00},
        {"ping6", true, "send ICMP echo packets on the network", true, A, 0x00},
        {"zuldump", true, "display ZHC diagnostic information", true, A, 0x00},
        {"zulreset", true, "perform a ZHC or ZUL reset operation", true, A, 0x00},
        {"zulresetcfg", true, "restore the ZHC configuration to factory defaults", true, A, 0x00},
        {"zulresetpcie", true, "restore the ZHC PCIE to factory defaults", true, A, 0x41},
        {"raid", true, "display and configure hardware RAID subsystem", true, A, 0x41},
        {"remoteimage", true, "connect, disconnect or deploy a media file on a remote server", true, A, 0x00},
        {"serveraction", true, "perform system power management operations", true, A, 0x00},
        {"set", true, "import saved ZHC/server configuration or ZHC event filter configuration from a file", true, A,
         0x00},
        {"setassettag", true, "set the asset tag for the specified module", true, A, 0x00},
        {"setchassisname", true, "sets the name of the chassis", true, A, 0x00},
        {"setqorfaddr", true, "enable/disable the Qorfaddress feature on a per fabric, per slot basis.", true, A, 0x00},
        {"setled", true, "set state of the LEDs on a module", true, A, 0x00},
        {"setniccfg", true, "modify network configuration properties", true, A, 0x00},
        {"setpciecfg", true, "configure pcie slot/adapter assignment state", true, A, 0x41},
        {"setzultime", true, "set the time on the ZHC", true, A, 0x00},
        {"setslotname", true, "sets the name of the slot in the chassis", true, A, 0x00},
        {"setsysinfo", true, "set the chassis name and chassis location", true, A, 0x00},
        {"setarraycfg", true, "configure's storage array properties", true, A, 0x48},
        {"sshpkauth", true, "manage PK Authentication keys and accounts", true, A, 0x00},
        {"sslcertdownload", true, "download an SSL certificate from the ZHC", true, R, 0x00},
        {"sslcertupload", true, "upload an SSL certificate to the ZHC", true, R, 0x00},
        {"sslcertview", true, "display a CA/server certificate in the ZHC", true, A, 0x00},
        {"sslcsrgen", true, "generate a certificate CSR from the ZHC", true, A, 0x00},
        {"sslresetcfg", true, "generate a new self-signed certificate", true, A, 0x00},
        {"sslsshresetcfg", true, "generate a new self-signed certificate for ssh.", true, A, 0x00},
        {"testcifsshare", true, "Test cifs share with current SMB version", true, A, 0x00},
        {"testemail", true, "test ZHC e-mail notifications", true, A, 0x00},
        {"testfeature", true, "test ZHC feature x", true, A, 0x00},
        {"testtrap", true, "test ZHC SNMP trap notifications", true, A, 0x00},
        {"traceroute", true, "determine the route of a packet", true, A, 0x00},
        {"traceroute6", true, "determine the route of a packet", true, A, 0x00},
        {"setchassisfru", true, "set fru info for devices", true, F, 0x92},
        {"dumpfru", true, "dump the fru", true, F, 0x92},
        {"util", true, "control vendor and recover modes", true, F, 0x92},
        {"getfaninfo", true, "get fan information", true, F, 0x92},
        {"goldenmode", true, nullptr, false, F, 0x92},
        {"kyvraaction", true, "perform Kyvra powerup/powerdown operations", true, F, 0x92},
        {"psocupdate", true, nullptr, false, F, 0x92},
        {"panelinfo", true, nullptr, false, F, 0x92},
        {"mfgsetpowercellogging", true, nullptr, false, F, 0x92},
        {"mfgtestpowersupplies", true, nullptr, false, F, 0x92},
        {"mfgsetfreshair", true, nullptr, false, F, 0x92},
        {"mfgsetnebs", true, nullptr, false, F, 0x92},
        {"getslotcounts", true, nullptr, false, F, 0x92},
        {"getchassislayout", true, nullptr, false, F, 0x9B},
        {"iomfcc", true, nullptr, false, F, 0x92},
        {"clrslotcounts", true, nullptr, false, F, 0x92},
        {"service", true, nullptr, false, F, 0x92},
        {"bladepowercheck", true, nullptr, false, F, 0x92},
        {"diagnostics", true, nullptr, true, F, 0x92},
        {"shifty_register_read", true, nullptr, false, F, 0x92},
        {"uutil", true, nullptr, false, F, 0x92},
        {"fru_test", true, nullptr, false, F, 0x92},
        {"getfile", true, nullptr, false, F, 0x92},
        {"getlist", true, nullptr, false, F, 0x92},
    };
    // index moves with the expected rows, so a row inserted in the middle of the table shows as a
    // run of mismatches that starts at the insertion.
    uint16_t index = 0;
    for (const Row &r : kRows) {
        const VelmarCommandEntry &e = velmarCommandTable[index++];
        // This has to be an ASSERT: a null name means the table ended before the expected list,
        // and going on would read past its end.
        ASSERT_NE(e.name, nullptr) << r.name;
        EXPECT_STREQ(e.name, r.name);
        // Handler and help are compared for presence only, so a row that points to the wrong
        // function still passes here.
        EXPECT_EQ(e.handler != nullptr, r.handler) << r.name;
        if (r.description == nullptr) EXPECT_EQ(e.description, nullptr) << r.name;
        else EXPECT_STREQ(e.description, r.description) << r.name;
        EXPECT_EQ(e.help != nullptr, r.help) << r.name;
        EXPECT_EQ(e.interfaceMask, r.mask) << r.name;
        EXPECT_EQ(e.familyFlags, r.flags) << r.name;
    }
    // index now equals the number of expected rows, so this is the entry after the last one. A
    // table with extra rows fails here, because the entry still has a name.
    const VelmarCommandEntry &end = velmarCommandTable[index];
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.handler, nullptr);
    EXPECT_EQ(end.description, nullptr);
    EXPECT_EQ(end.help, nullptr);
    EXPECT_EQ(end.interfaceMask, 0u);
    EXPECT_EQ(end.familyFlags, 0u);
}

TEST(ChunkTransfer, ListedNamesOnly) {
    // wsman is on the list though the command table has no such row, so the answer cannot be taken
    // from the table. Names are compared with case, and null counts as not listed.
    EXPECT_EQ(IsChunkTransferableCmd("zuldump"), 1);
    EXPECT_EQ(IsChunkTransferableCmd("wsman"), 1);
    EXPECT_EQ(IsChunkTransferableCmd("ZULDUMP"), 0);
    EXPECT_EQ(IsChunkTransferableCmd("getsysinfo"), 0);
    EXPECT_EQ(IsChunkTransferableCmd(nullptr), 0);
}

TEST_F(Chassis, ForcedPasswordGateAdmitsOnlyTheUserOnePasswordLine) {
    setForcedPassword(true);
    const std::string refusal =
        "SEC0705:Unable to complete the operation because the default password is still in use\n"
        "\tand must be changed. Update the default password of the default user by using one of the\n"
        "\tZenhub (ZHC) interfaces.\n"
        "\tFor more information about updating default password on ZHC, refer ZHC VELMAR User Guide or\n"
        "\tZHC WSMAN User Guide or ZHC GUI User Guide available on the support site.\n"
        "\n\tTo change the password using velmar, run the following command:\n"
        "\t\"velmar config -g cfgUserAdmin -o cfgUserAdminPassword -i 1 <newpassword>\".\n";
    auto refused = run({"getsysinfo"});
    EXPECT_EQ(refused.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(refused.out, refusal);
    // The gate comes before the usage text too: the bare call, otherwise a success, is refused
    // while the change is pending.
    EXPECT_EQ(run({}).status, VELMAR_ERR_FAILED);
    // The user index 2 is what gets this line refused. The lower-case group name is not the cause,
    // since the admitted line below uses it as well.
    EXPECT_EQ(run({"config", "-g", "cfguseradmin", "-o", "cfgUserAdminPassword", "-i", "2", "x"}).out, refusal);
    // Admitted lines reach the table; the new password of user 1 ends the pending change.
    auto admitted = run({"config", "-i", "1", "-g", "cfguseradmin", "-o", "CFGUSERADMINPASSWORD", "newpass"});
    EXPECT_EQ(admitted.out.find("SEC0705"), std::string::npos);
    // The password line above ended the pending change, so it is set again; otherwise fcp would
    // pass without having been tested against the gate.
    setForcedPassword(true);
    EXPECT_EQ(run({"fcp"}).out.find("SEC0705"), std::string::npos);
    // The caller's address can also open the gate. The two addresses differ only in their third
    // number, 31 against 3, so having the first two numbers in common is not enough. help itself
    // is no exception, as the second call shows.
    setenv("REMOTE_ADDR", "169.254.31.7", 1);
    EXPECT_EQ(run({"help"}).status, VELMAR_OK);
    setenv("REMOTE_ADDR", "169.254.3.7", 1);
    EXPECT_EQ(run({"help"}).status, VELMAR_ERR_FAILED);
    unsetenv("REMOTE_ADDR");
}

namespace {
// Tells VelmarArgvReplicate whether a word is an option that wants a value: 1 for -a in either
// case, 0 for other words and -1 for null.
int deployTakesValue(const char *w) {
    if (w == nullptr) return -1;
    return strcasecmp(w, "-a") == 0 ? 1 : 0;
}
// Classifies the word after such an option. 0 means that no value stands there, because the word
// is empty or is the next option; 1 is an accepted value; -1 is a word that makes the line a
// syntax error. w must not be null, since w[0] is read at once.
int deployValueKind(const char *w) {
    if (w[0] == '\0' || w[0] == '-') return 0;
    if (strcasecmp(w, "server") == 0 || strcasecmp(w, "switch") == 0) return 1;
    return -1;
}
// words is taken by value, so argv points to writable strings that live as long as the call. The
// returned array has to be released with VelmarArgvFree, so its strings are copied into result
// first. On failure out is neither read nor freed, and the result is empty.
std::vector<std::string> replicate(std::vector<std::string> words, VelmarStatus *status) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int n = 0;
    char **out = nullptr;
    *status = VelmarArgvReplicate(static_cast<int>(words.size()), argv.data(), "server", deployTakesValue,
                                  deployValueKind, &n, &out);
    std::vector<std::string> result;
    if (*status == VELMAR_OK) {
        for (int i = 0; i < n; ++i) result.emplace_back(out[i]);
        // Like argv, the returned array ends with a null pointer that n does not count.
        EXPECT_EQ(out[n], nullptr);
        VelmarArgvFree(out);
    }
    return result;
}
} // namespace

TEST_F(Chassis, ArgvReplicateFillsMissingValues) {
    VelmarStatus s;
    // When -a is the last word, the default server is appended and 2 words become 3. When another
    // option follows, the default goes in between, and a value already given stays as it is.
    EXPECT_EQ(replicate({"deploy", "-a"}, &s), (std::vector<std::string>{"deploy", "-a", "server"}));
    EXPECT_EQ(s, VELMAR_OK);
    EXPECT_EQ(replicate({"deploy", "-a", "-x"}, &s), (std::vector<std::string>{"deploy", "-a", "server", "-x"}));
    EXPECT_EQ(replicate({"deploy", "-a", "switch", "-x"}, &s),
              (std::vector<std::string>{"deploy", "-a", "switch", "-x"}));
    auto r = run({});
    (void)r;
    vtest::StdoutCapture cap;
    cap.start();
    // blade is not one of the two values deployValueKind accepts, so it returns -1 and the whole
    // line is refused with a message on standard output.
    replicate({"deploy", "-a", "blade"}, &s);
    EXPECT_EQ(cap.stop(), "ERROR: Invalid Syntax - Unknown parameter\n");
    EXPECT_EQ(s, VELMAR_ERR_SYNTAX);
    cap.start();
    // A null array is reported as an error, unlike with the C library's free, so code should
    // release only what a successful replicate gave it.
    EXPECT_EQ(VelmarArgvFree(nullptr), VELMAR_ERR_UPDATE_FAILED);
    EXPECT_EQ(cap.stop(), "ERROR: velmar command failed\n");
}

// The subcommand list of each family: the description fwupdate shows there, and the rows it leaves out by
// family flags or by name.
TEST_P(EachFamily, SubcommandListFollowsTheFamily) {
    struct Expect {
        const char *family;
        const char *fwupdate;
        std::vector<const char *> absent, present;
        size_t lines;
    };
    // The line counts follow from the flags. Of the 112 rows, 25 have the hidden bits of all three
    // families, which leaves 87. From these blade loses 7 rows with 0x01 and storage 7 with 0x08,
    // so both list 80; the sled loses 10 with 0x40 and lists 77. New rows or changed flags change
    // these numbers.
    const Expect kFamilies[] = {
        {"blade",
         " fwupdate        -- update the firmware on a ZHC, server, IOM inf or KVM\n",
         {"fanoffset", "getpciecfg", "zulresetpcie", "raid", "setpciecfg", "getsleduplinkstatus",
          "getstoragemoduleinfo", "factoryreset", "getchassislayout"},
         {"clrzullog", "getfanreqinfo", "getkvminfo", "getarraycfg", "setarraycfg", "zhcchangeover"},
         80},
        {"storage",
         " fwupdate        -- update the firmware on a ZHC, IOM inf, SARX or HDD\n",
         {"clrzullog", "getfanreqinfo", "getkvminfo", "getarraycfg", "setarraycfg", "getsleduplinkstatus",
          "getstoragemoduleinfo", "getslotcounts", "getchassislayout"},
         {"fanoffset", "getpciecfg", "zulresetpcie", "raid", "setpciecfg", "zhcchangeover"},
         80},
        {"sled",
         " fwupdate        -- update the firmware on a ZHC, main-board, IOM inf\n",
         {"zhcchangeover", "getredundancymode", "clrzullog", "zulresetpcie", "raid", "getchassislayout", "util"},
         {"getsleduplinkstatus", "getstoragemoduleinfo", "fanoffset", "getpciecfg"},
         77},
    };
    for (const Expect &x : kFamilies) {
        // The suite runs once per family, and each run checks just the entry of the family it
        // opened.
        if (family_ != x.family) continue;
        const auto r = run({"help"});
        EXPECT_NE(r.out.find(x.fwupdate), std::string::npos) << x.family;
        // The line feed before the name and the blank after it tie the search to the start of a
        // list line and to the whole name, so a longer name or a word in a description does not
        // count.
        for (const char *name : x.absent)
            EXPECT_EQ(r.out.find(std::string("\n ") + name + " "), std::string::npos) << x.family << " " << name;
        for (const char *name : x.present)
            EXPECT_NE(r.out.find(std::string("\n ") + name + " "), std::string::npos) << x.family << " " << name;
        // The list lines between the two " " lines.
        EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), x.lines + 2) << x.family;
    }
}

TEST_F(Chassis, HelpOfASubcommandWithOrWithoutTheProgramWord) {
    const auto plain = run({"help", "getconfig"});
    EXPECT_EQ(plain.status, VELMAR_OK);
    // rfind with start 0 can match only at the very beginning, so this tests a prefix: an empty
    // line, then the name and description from the table.
    EXPECT_EQ(plain.out.rfind("\ngetconfig -- display ZHC configuration properties\n", 0), 0u) << plain.out;
    EXPECT_EQ(run({"help", "velmar", "getconfig"}).out, plain.out);
    EXPECT_EQ(run({"?", "getconfig"}).out, plain.out);
    // With a further word the first word after help is the subcommand.
    EXPECT_EQ(run({"help", "getconfig", "velmar"}).out, plain.out);
}

// The service words have no help on any family; a row that is only hidden by its flags has one where the
// family code hides nothing.
TEST_F(Chassis, ServiceWordsAreNeverHelped) {
    // The function goes by exact names and not by the table: cpld counts as hidden though it has
    // no row, and Service with a capital does not. diagnostics, iomfcc and getchassislayout have
    // hidden bits in their flags, yet are not among these names.
    for (const char *name : {"clrslotcounts", "cpld", "dumpfru", "factoryreset", "getfaninfo", "getslotcounts",
                             "goldenmode", "kyvraaction", "mfgsetfreshair", "mfgsetnebs", "mfgsetpowercellogging",
                             "mfgtestpowersupplies", "panelinfo", "psocupdate", "service", "setchassisfru", "util"})
        EXPECT_EQ(VelmarIsaHiddenSubcommand(name), 1) << name;
    for (const char *name : {"diagnostics", "iomfcc", "getchassislayout", "help", "Service", "setslotcounts", ""})
        EXPECT_EQ(VelmarIsaHiddenSubcommand(name), 0) << name;
    EXPECT_EQ(VelmarIsaHiddenSubcommand(nullptr), 0);

    // Code 0x42 turns off hiding by flags, which separates the two rules. The three names below
    // have a help and are refused because of their names alone, while diagnostics, with the same
    // flags 0x92, gets its help.
    setFamilyCode(0x42);
    for (const char *name : {"factoryreset", "dumpfru", "kyvraaction"}) {
        const auto r = run({"help", name});
        EXPECT_EQ(r.status, VELMAR_OK) << name;
        EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n") << name;
    }
    const auto diag = run({"help", "diagnostics"});
    EXPECT_EQ(diag.status, VELMAR_OK);
    EXPECT_EQ(diag.out.find("Invalid subcommand specified."), std::string::npos) << diag.out;
    EXPECT_FALSE(diag.out.empty());
}

// Each family code tests its own pair of bits; any other code supports every row and hides none.
TEST_F(Chassis, FamilyBitsOfEveryFamilyCode) {
    // Each entry pairs a code with the bit that makes a row unsupported and the bit that hides it.
    // Take clrzullog with 0x48: code 0x00 tests 0x01 and supports it, code 0x01 tests 0x08 and
    // code 0x10 tests 0x40, and both of these refuse it. 0x05, 0x14 and 0x22 lie just past listed
    // codes and have no bits.
    struct Case {
        uint32_t code;
        uint32_t unsupported, hidden;
    } cases[] = {{0x00, 0x01, 0x02}, {0x04, 0x01, 0x02}, {0x01, 0x08, 0x10}, {0x02, 0x08, 0x10}, {0x03, 0x08, 0x10},
                 {0x10, 0x40, 0x80}, {0x11, 0x40, 0x80}, {0x12, 0x40, 0x80}, {0x13, 0x40, 0x80}, {0x20, 0x40, 0x80},
                 {0x21, 0x40, 0x80}, {0x05, 0, 0},       {0x14, 0, 0},       {0x22, 0, 0},       {0xFFFFFFFF, 0, 0}};
    for (const Case &c : cases) {
        setFamilyCode(c.code);
        for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
            const uint32_t flags = velmarCommandTable[row].familyFlags;
            // The two answers are independent of each other: under code 0x01, getchassislayout
            // with 0x9B is both unsupported (0x08) and hidden (0x10).
            EXPECT_EQ(IsCmdSupported(row), (flags & c.unsupported) ? 0 : 1) << c.code << " " << row;
            EXPECT_EQ(IsCmdHidden(row), (flags & c.hidden) ? 1 : 0) << c.code << " " << row;
        }
    }
}

// Only the two host interfaces are refused by a row's mask; any other interface value reaches the handler.
TEST_F(Chassis, OtherInterfaceValuesPassTheInterfaceTest) {
    for (uint32_t iface : {0x0u, 0x1u, 0x40u}) {
        for (const char *name : {"connect", "sslcertupload"}) {
            // The unknown option makes the handler answer with a message of its own. Output that
            // is not empty and holds neither refusal therefore shows that the call got past the
            // interface and family tests.
            const auto r = run({name, "--no-such-option-xyz"}, iface);
            EXPECT_EQ(r.out.find("not supported with the interface being used"), std::string::npos) << iface << name;
            EXPECT_EQ(r.out.find("Invalid subcommand specified."), std::string::npos) << iface << name;
            EXPECT_FALSE(r.out.empty()) << iface << name;
        }
    }
}
