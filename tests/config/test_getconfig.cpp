// getconfig: option rules and their messages, object, group, user and group-list displays, the read-only,
// write-only and not-available forms, failures inside a group, and the help.
#include <string>
#include <vector>

#include "config_help.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_config.h"

using vtest::Chassis;

namespace {

// Checks getconfig as text: each test runs the command on a simulated blade, sled or storage
// chassis and compares status and output, often to the last byte. The fixtures choose the chassis
// when they are set up, and a shared helper puts the command word before the options. Tests then
// alter simulated facts or inject faults that last for one call, to show which lines vanish, turn
// into N/A or are commented out. State lives in the opened chassis, so within a test a changed
// fact also affects the commands that follow it.
class Getconfig : public Chassis {
protected:
    // The words are taken by value, so the command name can be inserted without changing the
    // caller's list, such as a row of a test table. The firmware interface is the default; tests
    // of remote behaviour must name theirs.
    vtest::Result gc(std::vector<std::string> words, uint32_t iface = VELMAR_IF_FIRMWARE) {
        words.insert(words.begin(), "getconfig");
        return run(words, iface);
    }
};

class SledGetconfig : public Getconfig {
protected:
    // Replaces the base set-up instead of extending it, so the test starts with the sled chassis
    // alone.
    void SetUp() override { open("sled"); }
};

class StorageGetconfig : public Getconfig {
protected:
    // Works like the sled fixture, with the storage chassis opened in place of the default one.
    void SetUp() override { open("storage"); }
};

// This is a std::string and not a character array so that a test can append a hint to it with +,
// as SledRules does.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

} // namespace

TEST_F(Getconfig, OptionErrors) {
    // Status and text are both kept, since neither implies the other: the "not indexed" message
    // comes with VELMAR_ERR_SYNTAX for a whole group but with VELMAR_ERR_INDEX when -o is given.
    struct Case {
        std::vector<std::string> args;
        VelmarStatus status;
        std::string out;
    };
    // An index must be a number throughout, so "1x" is a syntax error while 17 gets the range
    // message for 1 to 16. The write-only notice comes before the check that the object belongs to
    // the group: cfgUserAdminPassword asked of cfgLanNetworking ends with VELMAR_OK. Two rows
    // print nothing: -v alone succeeds, and an empty user name is a syntax error without a
    // message.
    const Case cases[] = {
        {{}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-v"}, VELMAR_OK, ""},
        {{"-x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-o", "cfgNicEnable"}, VELMAR_ERR_SYNTAX, "ERROR: The -o option requires that -g also be specified.\n"},
        {{"-i", "1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-m", "server-1", "-h"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-g", "cfgSerial", "-m", "switch-1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-g", "cfgUserAdmin", "-i", "1x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-g", "cfgUserAdmin", "-i", "17"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"-g", "cfgServerInfo", "-i", "17"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n"},
        {{"-g", "cfgUserAdmin"}, VELMAR_ERR_SYNTAX, "ERROR: The indexed group specified requires -i <index>.\n"},
        {{"-g", "cfgSerial", "-i", "1"},
         VELMAR_ERR_SYNTAX,
         "ERROR: The specified group is not indexed and does not support -i.\n"},
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-i", "1"},
         VELMAR_ERR_INDEX,
         "ERROR: The specified group is not indexed and does not support -i.\n"},
        {{"-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName"},
         VELMAR_ERR_INDEX,
         "ERROR: The indexed group specified requires -i <index>.\n"},
        {{"-g", "nosuchgroup", "-o", "cfgNicEnable"},
         VELMAR_ERR_INVALID_GROUP,
         "ERROR: Invalid group name specified.\n"},
        {{"-g", "nosuchgroup"}, VELMAR_ERR_INVALID_GROUP, "ERROR: Invalid group name specified.\n"},
        {{"-g", "cfgDvdInfo"}, VELMAR_ERR_INVALID_GROUP, "ERROR: Invalid group name specified.\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgSerialBaudRate"},
         VELMAR_ERR_INVALID_OBJECT,
         "ERROR: Invalid object name specified.\n"},
        {{"-g", "cfgLcdInfo", "-o", "cfgLcdOrientation"},
         VELMAR_ERR_INVALID_OBJECT,
         "ERROR: Invalid object name specified.\n"},
        {{"-g", "cfgKVMInfo", "-o", "cfgKvmEnable"},
         VELMAR_ERR_INVALID_OBJECT,
         "ERROR: Invalid object name specified.\n"},
        {{"-g", "cfgLanNetworking", "-o", "cfgUserAdminPassword"},
         VELMAR_OK,
         "The specified object is WRITE ONLY and cannot be read.\n"},
        {{"-g", "cfgSerial", "-h"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid syntax. The -g option is only valid with -i.\n"},
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-u", "root"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-u", ""}, VELMAR_ERR_SYNTAX, ""},
        {{"-u", "root", "-v"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid syntax. The -u option is not valid with any other options.\n"},
        {{"-u", "nobody"}, VELMAR_ERR_NOT_FOUND, "ERROR: The specified user does not exist.\n"},
        {{"-h", "-v"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid syntax. The -h option is not valid with any other options.\n"},
        {{"-f", "x.txt", "-h"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid syntax. The -f is not valid with the option specified.\n"},
        {{"-f", "x.txt"},
         VELMAR_ERR_NOT_SUPPORTED,
         "The specified option is not supported with the interface being used. It is only supported on the remote "
         "interface(s).\n"},
        {{"-g", "cfgZulTuning", "-m", "server-4"}, VELMAR_ERR_FAILED, "ERROR: Server 4 is not present.\n"},
        {{"-g", "cfgZulTuning", "-m", "server-99"}, VELMAR_ERR_FAILED, "ERROR: Invalid module specified: server-99.\n"},
        {{"-g", "cfgServerInfo", "-i", "9x"}, VELMAR_ERR_SYNTAX, kSyntax},
    };
    for (const Case &c : cases) {
        // The joined arguments label a failing row; without them a mismatch in this loop would not
        // tell which command caused it.
        std::string line;
        for (const auto &a : c.args) line += a + " ";
        auto r = gc(c.args);
        EXPECT_EQ(r.status, c.status) << line;
        EXPECT_EQ(r.out, c.out) << line;
    }
}

TEST_F(Getconfig, SingleObjects) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // A single object prints its bare value and a newline, without its name. Group and object
    // names ignore case, as the second row shows. Server 3 answers N/A and still ends with
    // VELMAR_OK, because a missing capability is not an error.
    const Case cases[] = {
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate"}, "115200\n"},
        {{"-g", "CFGSERIAL", "-o", "cfgserialbaudrate"}, "115200\n"},
        {{"-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "2"}, "operator\n"},
        {{"-g", "cfgChassisPower", "-o", "cfgChassisEPPEnable"}, "0\n"},
        {{"-g", "cfgServerInfo", "-o", "cfgServerFirstBootDevice", "-i", "1"}, "PXE\n"},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneHttpsPort", "-m", "server-1"}, "443\n"},
        {{"-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", "-m", "server-3"}, "N/A\n"},
        {{"-g", "cfgCurrentIPv6LanNetworking", "-o", "cfgCurrentIPv6Address"}, "2001:db8::21e:c9ff:fe5a:1b2c/64\n"},
        {{"-g", "cfgQuickDeploy", "-o", "cfgActionOnServerInsertion"}, "0\n"},
    };
    // The labels use words 1 and 3 as group and object, so a new row must start with -g, group,
    // -o, object; a shorter one would be read out of bounds.
    for (const Case &c : cases) {
        auto r = gc(c.args);
        EXPECT_EQ(r.status, VELMAR_OK) << c.args[1] << " " << c.args[3];
        EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[3];
    }
    // An object that does not exist on this chassis ends silently.
    auto r = gc({"-g", "cfgLanNetworking", "-o", "cfgStackingEnable"});
    // Only the text is silent; the status still tells a caller that the object is not supported.
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "");
    // A failed read is reported.
    ASSERT_TRUE(sim::setFault("get_srl_prop", 0x2E05, 1));
    // For a single object the code 0x2E05 becomes the general VELMAR_ERR_FAILED. A group display
    // turns the same code into VELMAR_ERR_NOT_FOUND, as a later test shows.
    r = gc({"-g", "cfgSerial", "-o", "cfgSerialBaudRate"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Failed to get object value.\n");
}

TEST_F(Getconfig, GroupWithReadOnlyWriteOnlyAndSettableLines) {
    auto r = gc({"-g", "cfgUserAdmin", "-i", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Three line forms appear here. A settable object is "name=value", a read-only one has "# "
    // before it, and a write-only one is commented too and shows a fixed mask in place of the
    // value.
    EXPECT_EQ(r.out, "# cfgUserAdminIndex=1\n"
                     "cfgUserAdminUserName=root\n"
                     "# cfgUserAdminPassword=******** (Write-Only)\n"
                     "cfgUserAdminEnable=1\n"
                     "cfgUserAdminPrivilege=0xfff\n"
                     "cfgUserAdminSNMPv3Enable=1\n"
                     "cfgUserAdminSNMPv3AuthenticationType=SHA\n"
                     "cfgUserAdminSNMPv3PrivacyType=AES\n");
    // Searching by user name finds index 1 and prints the same lines as asking for that index.
    EXPECT_EQ(gc({"-u", "root"}).out, r.out);
    r = gc({"-g", "cfgLocation"});
    // An empty value keeps its line up to the equals sign. It is still a settable line, unlike the
    // commented device size.
    EXPECT_EQ(r.out, "cfgLocationDataCenter=\n"
                     "cfgLocationAisle=\n"
                     "cfgLocationRack=\n"
                     "cfgLocationRackslot=0\n"
                     "cfgLocationRoom=\n"
                     "# cfgLocationDeviceSize=10\n");
    // cfgRemoteHosts accepts an index.
    EXPECT_EQ(gc({"-g", "cfgRemoteHosts", "-i", "1"}).status, VELMAR_OK);
    // The enhanced log and the power clear exist here; the stacking objects do not show.
    EXPECT_NE(gc({"-g", "cfgZulTuning"}).out.find("\ncfgZulTuneEnhancedLog=1\n"), std::string::npos);
    // The newline at the start of the search text ties the match to the beginning of a line, so
    // the comment mark is checked as well as the name.
    EXPECT_NE(gc({"-g", "cfgChassisPower"}).out.find("\n# cfgChassisPowerClear=******** (Write-Only)\n"),
              std::string::npos);
    // The search uses the common prefix, so one check covers every object whose name starts with
    // cfgStacking. Asking for cfgStackingEnable by itself is refused, whereas the group leaves it
    // out.
    EXPECT_EQ(gc({"-g", "cfgLanNetworking"}).out.find("cfgStacking"), std::string::npos);
}

TEST_F(Getconfig, ServerSettingsWithoutTheCapabilityAreNotAvailable) {
    auto r = gc({"-g", "cfgRemoteHosts", "-m", "server-3"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Each object keeps its line, but commented, and the status stays VELMAR_OK.
    EXPECT_EQ(r.out, "# cfgRhostsSyslogEnable=N/A\n"
                     "# cfgRhostsSyslogPort=N/A\n"
                     "# cfgRhostsSyslogServer1=N/A\n"
                     "# cfgRhostsSyslogServer2=N/A\n"
                     "# cfgRhostsSyslogServer3=N/A\n");
    // With -m the group shows the server's own objects, such as session limits and active counts.
    // The chassis form of this group, used in a later test, has other lines.
    r = gc({"-g", "cfgSessionManagement", "-m", "server-1"});
    EXPECT_EQ(r.out, "# cfgSsnMgtWebServerMaxSessions=4\n"
                     "# cfgSsnMgtWebServerActiveSessions=0\n"
                     "cfgSsnMgtWebserverTimeout=1800\n"
                     "# cfgSsnMgtSSHMaxSessions=4\n"
                     "# cfgSsnMgtSSHActiveSessions=0\n"
                     "cfgSsnMgtSshIdleTimeout=1800\n"
                     "# cfgSsnMgtTelnetMaxSessions=4\n"
                     "# cfgSsnMgtTelnetActiveSessions=0\n"
                     "cfgSsnMgtTelnetIdleTimeout=1800\n");
    ASSERT_TRUE(sim::setFact("server", "1", "servicesCapable", "0"));
    // Server 1 normally answers this group, for example with 443 as its HTTPS port. Taking the
    // capability away turns all its values into N/A.
    r = gc({"-g", "cfgZulTuning", "-m", "server-1"});
    EXPECT_EQ(r.out, "# cfgZulTuneWebserverEnable=N/A\n"
                     "# cfgZulTuneHttpPort=N/A\n"
                     "# cfgZulTuneHttpsPort=N/A\n"
                     "# cfgZulTuneSshPort=N/A\n"
                     "# cfgZulTuneTelnetPort=N/A\n");
}

TEST_F(Getconfig, ServerInformationGroup) {
    auto r = gc({"-g", "cfgServerInfo", "-i", "1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Settable and read-only lines are mixed in a fixed order, so the comparison checks the order
    // as well as the marks. The power consumption includes its unit, while the budget allocation
    // is a bare number.
    EXPECT_EQ(r.out, "# cfgServerInfoIndex=1\n"
                     "# cfgServerSlotNumber=1\n"
                     "# cfgServerServiceTag=BLSV001\n"
                     "cfgServerName=SLOT-01\n"
                     "# cfgServerFW=2.30.30.30\n"
                     "# cfgServerBIOS=2.4.3\n"
                     "# cfgServerBmcMacAddress=F8:B1:56:00:01:01\n"
                     "# cfgServerNic1MacAddress=F8:B1:56:10:01:01\n"
                     "# cfgServerNic2MacAddress=F8:B1:56:10:01:02\n"
                     "# cfgServerNic3MacAddress=F8:B1:56:10:01:01\n"
                     "# cfgServerNic4MacAddress=F8:B1:56:10:01:02\n"
                     "cfgServerPriority=1\n"
                     "cfgServerNicEnable=1\n"
                     "cfgServerIPMIOverLANEnable=0\n"
                     "# cfgServerPowerBudgetAllocation=350\n"
                     "cfgServerDNSRegisterIMC=0\n"
                     "cfgServerDNSIMCName=kyvra-blsv001\n"
                     "# cfgServerRootPassword=******** (Write-Only)\n"
                     "cfgServerFirstBootDevice=PXE\n"
                     "cfgServerBootOnce=1\n"
                     "# cfgServerPowerConsumption=190 W\n");
    // A server without third and fourth ports has no lines for them.
    r = gc({"-g", "cfgServerInfo", "-i", "2"});
    EXPECT_EQ(r.out.find("cfgServerNic3MacAddress"), std::string::npos);
    // Finding the second port shows that the group really was printed; otherwise an error message
    // would satisfy the check above.
    EXPECT_NE(r.out.find("# cfgServerNic2MacAddress="), std::string::npos);
}

TEST_F(Getconfig, FailedObjectsAreCommentedAndTheFailureIsKept) {
    // The first read of the group is refused for privileges, the others succeed.
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2018, 1));
    // The fault lasts for one read, so just the web server timeout fails. Its error comes first,
    // then its line, commented and empty, and the remaining objects print as usual.
    auto r = gc({"-g", "cfgSessionManagement"});
    // The status keeps the failure although the reads after it succeed. A caller must not take a
    // nearly complete listing for a full success.
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n"
                     "# cfgSsnMgtWebserverTimeout=\n"
                     "cfgSsnMgtTelnetIdleTimeout=1800\n"
                     "cfgSsnMgtSshIdleTimeout=1800\n"
                     "cfgSsnMgtVelmarTimeout=0\n");
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2E05, 1));
    r = gc({"-g", "cfgSessionManagement"});
    // Another code, 0x2E05, is reported as "not found" here, so the status depends on the kind of
    // failure.
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_FOUND);
    // The first 73 characters are exactly these two lines: 44 for the error with its newline and
    // 29 for the commented object with its newline.
    EXPECT_EQ(r.out.substr(0, 73), "ERROR: The specified object does not exist.\n# cfgSsnMgtWebserverTimeout=\n");
    // The syslog keeps the raw code next to the object's name, which the mapped status and the
    // general message no longer show.
    bool logged = false;
    for (const auto &e : sim::journalEntries("syslog"))
        if (e.text.find("velmar cfgSsnMgtWebserverTimeout failed, STATUS = 0x2E05") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(Getconfig, AFailedListReadIsTriedAgainByTheNextObject) {
    // One transient failure of the network list fails the first object only.
    ASSERT_TRUE(sim::setFault("NicGetIndividualInfo", 0x5202, 1));
    // The objects of this group draw on one network list. A failed read must not be remembered as
    // the list's content, or every later line would be empty too; the second object reads again
    // and gets its value.
    auto r = gc({"-g", "cfgLanNetworking"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_FOUND);
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves the rest of the listing open.
    EXPECT_EQ(r.out.rfind("Failed to get information from network.\n"
                          "ERROR: The specified object does not exist.\n"
                          "# cfgNicEnable=\n"
                          "cfgNicIPv4Enable=1\n"
                          "cfgNicIpAddress=192.168.0.120\n",
                          0),
              0u)
        << r.out;
    // The message stands at position 0, so a search from 1 finds only a repetition. None may
    // exist, since the second read succeeds.
    EXPECT_EQ(r.out.find("Failed to get information from network.", 1), std::string::npos) << r.out;
}

TEST_F(Getconfig, GroupListFollowsVisibility) {
    auto r = gc({"-h"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The list is compared whole, so its order counts. cfgDvdInfo and cfgStorageModule are missing
    // because this enclosure does not show them, and asking for cfgDvdInfo by name gives the
    // invalid group error.
    EXPECT_EQ(r.out, "kyvraInfo\ncfgLanNetworking\ncfgIPv6LanNetworking\ncfgCurrentLanNetworking\n"
                     "cfgCurrentIPv6LanNetworking\ncfgRemoteHosts\ncfgUserAdmin\ncfgEmailAlert\n"
                     "cfgSessionManagement\ncfgSerial\ncfgNetTuning\ncfgOobSnmp\ncfgTraps\ncfgZulTuning\n"
                     "cfgZulSecurity\ncfgActiveDirectory\ncfgStandardSchema\ncfgLDAP\ncfgLDAPRoleGroup\n"
                     "cfgChassisPower\ncfgServerInfo\ncfgKVMInfo\ncfgAlerting\ncfgLcdInfo\ncfgLocation\n"
                     "cfgThermal\ncfgQuickDeploy\n");
    // The blade enclosure never lists the DVD group, even with a drive.
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "numDvds", "1"));
    // The fact is changed after the chassis was opened, so the platform information is loaded
    // again before the list is asked for.
    sim_reload_platinfo();
    EXPECT_EQ(gc({"-h"}).out.find("cfgDvdInfo"), std::string::npos);
}

TEST_F(SledGetconfig, SledRules) {
    // Slot 2 holds several nodes, so the plain index is ambiguous. The hint is indented by seven
    // spaces, the width of "ERROR: ", and lines up with the text above it.
    auto r = gc({"-g", "cfgServerInfo", "-i", "2"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, kSyntax + "       Index-2 is multinode sled, please specify '-i nx' for correct operation.\n");
    // The letter selects one node, so "2a" is accepted here, while "9x" was a syntax error on the
    // blade enclosure.
    r = gc({"-g", "cfgServerInfo", "-i", "2a"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // For a node the server name is read-only and takes the node letter, SLOT-02a. On a blade the
    // same object is a settable line.
    EXPECT_NE(r.out.find("# cfgServerNodeId=NODE-2A\n# cfgServerName=SLOT-02a\n"), std::string::npos);
    EXPECT_EQ(r.out.find("cfgServerPowerConsumption"), std::string::npos);
    // The blade enclosure answers 0 for this object; on the sled chassis the name is refused as
    // invalid.
    EXPECT_EQ(gc({"-g", "cfgChassisPower", "-o", "cfgChassisEPPEnable"}).status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(gc({"-g", "cfgChassisPower"}).out.find("cfgChassisPowerClear="), std::string::npos);
    // The storage group has no meaning without a module, so it asks for -m before anything is
    // displayed.
    EXPECT_EQ(gc({"-g", "cfgStorageModule"}).out,
              "ERROR: Invalid syntax. This group requires -m storage-n option to be specified.\n");
    ASSERT_TRUE(sim::setFact("slot", "4", "status", "0")); // the profile's storage sled taken out
    // A well-formed module name is not enough. The sled must be present, and its absence counts as
    // a syntax error with its own message.
    r = gc({"-g", "cfgStorageModule", "-m", "storage-4"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: storage-4 module(s) not present in the chassis.\n");
    r = gc({"-g", "cfgZulTuning"});
    // The tuning group swaps lines between the families: the sled chassis shows the network uplink
    // and lacks the enhanced log that the blade enclosure prints.
    EXPECT_NE(r.out.find("\ncfgZulTuneSledNetworkUplink=1\n"), std::string::npos);
    EXPECT_EQ(r.out.find("cfgZulTuneEnhancedLog"), std::string::npos);
    EXPECT_EQ(gc({"-h"}).out.find("cfgLcdInfo"), std::string::npos);
}

TEST_F(Getconfig, HelpDependsOnTheInterface) {
    // Both texts are fetched on the same chassis, so a difference between them can come only from
    // the interface.
    auto local = run({"help", "getconfig"});
    auto remote = run({"help", "getconfig"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(local.status, VELMAR_OK);
    EXPECT_NE(local.out.find("\ngetconfig -- display ZHC configuration properties\n\n"), std::string::npos);
    EXPECT_NE(local.out.find("\n     server-<n> : where n = 1 to 16\n     server-<nx>: where n = 1 to 8; x = a to d "
                             "(lower case)\n"),
              std::string::npos);
    // The -f form is left out of the local help because the option is refused on that interface,
    // as the table of option errors shows.
    EXPECT_EQ(local.out.find("getconfig -f"), std::string::npos);
    EXPECT_NE(remote.out.find("\nvelmar getconfig -f <filename>\n"), std::string::npos);
    EXPECT_NE(remote.out.find("\n-f : save ZUL configuration to a file\n"), std::string::npos);
    EXPECT_NE(remote.out.find("\n- Save ZHC configuration to a file:\n  velmar getconfig -f config.txt\n\n"),
              std::string::npos);
    EXPECT_EQ(local.out.find("storage-<n>"), std::string::npos);
}

TEST_F(SledGetconfig, RemoteHelpOfAChassisWithStorageSledsByteForByte) {
    const std::string rule = vtest::helpRule();
    // Adjacent literals are joined by the compiler before any + is applied, so each + has a
    // std::string on one side. When adding a line, keep the rule or the helper's text between two
    // plus signs.
    const std::string expected =
        "\ngetconfig -- display ZHC configuration properties\n\nUsage:\n\n"
        "velmar getconfig -g <group> [-m <module>]\n"
        "velmar getconfig -g <group> -o <object> [-m <module>]\n"
        "velmar getconfig -g <group> -i <index>\n"
        "velmar getconfig -g <group> -o <object> -i <index>\n"
        "velmar getconfig -u <username>\n"
        "velmar getconfig -h\n"
        "velmar getconfig -f <filename>\n" +
        rule +
        "Valid Options:\n\n"
        "-g : specifies the configuration group to display\n"
        "-o : specifies the configuration object to display (used with -g)\n"
        "-i : index of indexed group (used with -g) 'nx' is allowed for servers.\n"
        "-u : display group associated with a specific user\n" +
        vtest::sledModuleHelpLines() +
        "-h : display all available configuration groups\n"
        "-f : save ZUL configuration to a file\n" +
        rule +
        "Usage Examples:\n\n"
        "- Display an entire group, in this case the serial configuration:\n"
        "  velmar getconfig -g cfgSerial\n\n"
        "- Display a single object from a particular group:\n"
        "  velmar getconfig -g cfgSerial -o cfgSerialBaudRate\n\n"
        "- Display an indexed group:\n"
        "  velmar getconfig -g cfgUserAdmin -o cfgUserAdminUserName -i 2\n\n"
        "- Display information about a particular user configuration:\n"
        "  velmar getconfig -u user55\n\n"
        "- Display information about the session information for a particular server:\n"
        "  velmar getconfig -g cfgSessionManagement -m server-1\n\n"
        "- Display information about the WEB/SSH/Telnet information for a particular server:\n"
        "  velmar getconfig -g cfgZulTuning -m server-1\n\n"
        "- Display information about the remote Syslog for a particular server:\n"
        "  velmar getconfig -g cfgRemoteHosts -m server-1\n\n"
        "- Display information about the quick deploy parameters\n"
        "  velmar getconfig -g cfgQuickDeploy -o cfgActionOnServerInsertion\n\n"
        "- Display information about the storage mode of the storage module:\n"
        "  velmar getconfig -g cfgStorageModule -m storage-<2 to 4> -o cfgStorageModuleStorageMode\n\n"
        "- Display information about the service tag of the storage module:\n"
        "  velmar getconfig -g cfgStorageModule -m storage-<2 to 4> -o cfgStorageModuleServiceTag\n\n"
        "- Display information about the asset tag of the storage module:\n"
        "  velmar getconfig -g cfgStorageModule -m storage-<2 to 4> -o cfgStorageModuleAssetTag\n\n"
        "- Save ZHC configuration to a file:\n"
        "  velmar getconfig -f config.txt\n\n";
    auto r = run({"help", "getconfig"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    // The whole text is compared, so a changed space or a moved line in the help fails here and
    // must be repeated in the expected text.
    EXPECT_EQ(r.out, expected);
}

TEST_F(SledGetconfig, StorageSledsAreAddressedByModuleAndHaveNoObjects) {
    ASSERT_TRUE(sim::setFact("slot", "4", "status", "8"));
    ASSERT_TRUE(sim::setFact("storagesled", "4", "serviceTag", "STOR004"));
    ASSERT_TRUE(sim::setFact("storagesled", "4", "assetTag", "A-4"));
    ASSERT_TRUE(sim::setFact("storagesled", "4", "mode", "1"));
    // The table has no objects for the group: the display and the object display refuse them.
    auto r = gc({"-g", "cfgStorageModule", "-m", "storage-4"});
    // The module itself is accepted now: the error is about the object, not about an absent
    // storage-4 as in SledRules.
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
    r = gc({"-g", "cfgStorageModule", "-m", "storage-4", "-o", "cfgStorageModuleServiceTag"});
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    // The slot is occupied, but a storage sled is not a server, so the server group reports it as
    // not present.
    EXPECT_EQ(gc({"-g", "cfgServerInfo", "-i", "4"}).out, "ERROR: Server 4 is not present.\n");
    // The reader's own rule serves direct callers.
    BladeLoc four{4, 0};
    // One buffer serves the three reads below, so each comparison must directly follow its own
    // call.
    char buf[VELMAR_CFG_VALUE_SIZE] = {};
    // Direct callers use the reader's own property names, such as bladeSvcTag, and pick the sled
    // through the location, with both index arguments at 0. A result of 0 means success, and the
    // value must equal the fact set above.
    EXPECT_EQ(VelmarGetConfigGetPropertyValueClt("cfgStorageModule", "bladeSvcTag", 0, 0, buf, sizeof buf, &four), 0u);
    EXPECT_STREQ(buf, "STOR004");
    EXPECT_EQ(VelmarGetConfigGetPropertyValueClt("cfgStorageModule", "StorageMode", 0, 0, buf, sizeof buf, &four), 0u);
    EXPECT_STREQ(buf, "1");
    EXPECT_EQ(VelmarGetConfigGetPropertyValueClt("cfgStorageModule", "StorageAssetTag", 0, 0, buf, sizeof buf, &four),
              0u);
    EXPECT_STREQ(buf, "A-4");
}

TEST_F(Getconfig, UserSearchGoesOnAfterAFailedSlot) {
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2E05, 1));
    // The search goes through the user slots in order and its first read fails. That prints one
    // error, the slot is passed over, and operator is found in the next one.
    auto r = gc({"-u", "operator"});
    // Unlike a group display, the search does not keep the earlier failure once the user has been
    // found.
    EXPECT_EQ(r.status, VELMAR_OK);
    // These 57 characters are the error line, 35 with its newline, and the index line, 22 with its
    // newline. Index 2 shows that slot 1 was skipped.
    EXPECT_EQ(r.out.substr(0, 57), "ERROR: Failed to get object value.\n# cfgUserAdminIndex=2\n");
}

TEST_F(Getconfig, FamilyRefusalsOfSingleObjects) {
    // The sled power button needs a multi-node sled in the chassis (this blade enclosure allows them, holds none).
    auto r = gc({"-g", "cfgChassisPower", "-o", "cfgChassisSledPowerButtonEnable"});
    // The status is the same as for an unknown name; only the message tells that the chassis lacks
    // the hardware.
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(r.out, "ERROR: The specified object is only supported for chassis with a multinode sled present.\n");
    // KVM management code 3 leaves only the enable and the mapping.
    ASSERT_TRUE(sim::setFact("capability", "chassis", "kvmMgmt", "3"));
    r = gc({"-g", "cfgKVMInfo", "-o", "cfgKVMFrontPanelEnable"});
    // The refusal uses the plain unknown-name text, so a caller cannot tell from it that the
    // management code is the cause.
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
}

TEST_F(StorageGetconfig, SharedStorageRefusalsOfSingleObjects) {
    // The three refusals share one status but differ in wording: the first has no "ERROR: " in
    // front, the second has it, and the third says "object name". The texts are compared exactly,
    // so they must not be unified.
    auto r = gc({"-g", "cfgAlerting", "-o", "cfgAlertingFilterMask"});
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(r.out, "Invalid object specified.\n");
    r = gc({"-g", "cfgChassisPower", "-o", "cfgChassisPerformanceOverRedundancy"});
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(r.out, "ERROR: Invalid object specified.\n");
    r = gc({"-g", "cfgKVMInfo", "-o", "cfgKvmEnable"});
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
    // The mapping can still be read, so the refusal before it concerns the single object and not
    // the whole group.
    r = gc({"-g", "cfgKVMInfo", "-o", "cfgKvmMapping"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "1\n");
}
