// config: option rules, single writes and their refusals, server routes, privileges, the forced password
// change, the group-file import, the password-line removal and the round trip with getconfig -f.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <functional>

#include "cfg_mgr.h"
#include "os_svc.h"
#include "config_help.h"
#include "fixture.h"
#include "session_mgr.h"
#include "sim.h"
#include "store.h"
#include "velmar.h"
#include "velmar_cfgwrite.h"

using vtest::Chassis;
using vtest::EachFamily;

namespace {

std::string cfg(const char *key, int64_t idx = 0) { return sim::cfgGet(key, idx).value_or("<none>"); }

// A key as the configuration manager answers it (user keys come from the session manager's users).
std::string managerKey(const char *key) {
    // The zeroed buffer makes an answer that writes no text read as an empty string. The chosen
    // pointer becomes a std::string in the return itself, so the text is copied out before the
    // local buffer goes.
    char buf[256] = {0};
    return cfgGetByName(CFG_WAIT_DEFAULT, CfgKeyQualifier{0, 0x402}, key, buf, sizeof buf) == 0 ? buf : "<none>";
}

std::string userName(int slot) {
    sim::Stmt s("SELECT name FROM users WHERE idx=?1");
    s.bind(1, int64_t{slot});
    return s.step() ? s.text(0) : "<none>";
}

// Writes a controller file (a path under the simulated root) and returns its controller path.
std::string putFile(const std::string &controllerPath, const std::string &text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned and a command opens it. Opening truncates, so a path used
    // again holds just the new text. Binary mode keeps line endings as given.
    std::ofstream(sim::hostPath(controllerPath), std::ios::binary) << text;
    return controllerPath;
}

// Reads in binary mode so that the text compares byte for byte with what a command left. A file
// that cannot be opened reads as an empty string.
std::string readFile(const std::string &controllerPath) {
    std::ifstream in(sim::hostPath(controllerPath), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every row of the tables that hold the chassis configuration, to tell whether anything changed.
std::string storeDump() {
    // Each query has a fixed order, so two dumps are equal exactly when their rows are, whatever
    // order the rows were written in. The journal and the chassis log are left out on purpose: a
    // refused write may still leave a trace there, so tests that care about those count them
    // separately.
    std::string out;
    for (const char *q :
         {"SELECT key || '[' || idx || ']=' || value FROM cfg ORDER BY key, idx",
          "SELECT kind || '/' || id || '/' || field || '=' || value FROM facts ORDER BY 1",
          "SELECT class || '/' || pset || '/' || loc || '/' || key || '=' || value FROM props ORDER BY 1",
          "SELECT idx || ':' || name || ':' || priv || ':' || enabled || ':' || hex(hash) FROM users ORDER BY idx"}) {
        // A fresh statement for each query; its rows are appended one per line, with enough of the
        // key in front of each value to show in a failed comparison which row differs.
        sim::Stmt s(q);
        while (s.step()) out += s.text(0) + "\n";
    }
    return out;
}

// The whole output of a plain successful write. Tests compare it for equality where nothing else
// may be printed, and search for it where a notice or a "Server-n: " prefix can stand beside it.
const std::string kSuccess = "Object value modified successfully\n";

// Puts the subcommand in front, so the case tables list options alone. For a plain group args[3]
// is the object and args[4] the value; with -i the object moves back by two, which is why some
// tests name it by size() - 2 instead.
std::vector<std::string> configLine(const std::vector<std::string> &args) {
    std::vector<std::string> words = {"config"};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

} // namespace

// ------------------------------------------------------------------ option rules

TEST_F(Chassis, ConfigOptionRulesRefuseBadCombinations) {
    // One row for each refusal: the full command words, the interface it runs on, and the exact
    // text and status. The interface matters because -f is refused outright on the firmware
    // interface with 0x620c; the row that combines -f with -g therefore runs as remote to reach
    // the combination rule.
    struct Case {
        std::vector<std::string> words;
        uint32_t iface;
        std::string out;
        uint32_t status;
    };
    // The rows go from missing parts to wrong combinations to bad values of the options
    // themselves. Index 17 fails the range check, while 11 is within 1 - 16 and fails because of
    // the slot's state. "1x" shows that an index must be a number to its end, and "server-every"
    // that a module name must match in full.
    const Case cases[] = {
        {{"config"}, VELMAR_IF_FIRMWARE, "ERROR: The syntax of the command specified is not correct.\n", 0x6202},
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid syntax. An object value must be specified.\n",
         0x6202},
        {{"config", "-g", "cfgSerial", "115200"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid syntax. The -g option requires -o to also be specified.\n",
         0x6202},
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-p", "1"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid syntax. The -g option is only valid with -o, -i, and -c.\n",
         0x6202},
        {{"config", "-o", "cfgSerialBaudRate", "115200"},
         VELMAR_IF_FIRMWARE,
         "ERROR: The syntax of the command specified is not correct.\n",
         0x6202},
        {{"config", "-m", "server-1", "5"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid syntax. The -i option is only valid with -g and -o.\n",
         0x6202},
        {{"config", "-c"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid syntax. The -c option is only valid with -f or -g.\n",
         0x6202},
        {{"config", "-p"}, VELMAR_IF_FIRMWARE, "ERROR: Invalid syntax. The -p option is only valid with -f.\n", 0x6202},
        {{"config", "-f", "cfg.txt", "-g", "cfgSerial"},
         VELMAR_IF_REMOTE,
         "ERROR: Invalid syntax. The -f option is only valid with -p and -c.\n",
         0x6202},
        {{"config", "-f", "cfg.txt"},
         VELMAR_IF_FIRMWARE,
         "The specified option is not supported with the interface being used. It is only supported on the remote "
         "interface(s).\n",
         0x620c},
        {{"config", "-g", "cfgUserAdmin", "-i", "1x", "-o", "cfgUserAdminEnable", "1"},
         VELMAR_IF_FIRMWARE,
         "ERROR: The syntax of the command specified is not correct.\n",
         0x6202},
        {{"config", "-g", "cfgServerInfo", "-i", "17", "-o", "cfgServerName", "x"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n",
         0x6202},
        {{"config", "-g", "cfgServerInfo", "-i", "11", "-o", "cfgServerName", "x"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Server in slot 11 is an extension of the server in slot 3.\n",
         0x6202},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgDNSZulName", ""},
         VELMAR_IF_FIRMWARE,
         "ERROR: Unable to perform requested operation.\n",
         0x620d},
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "1", "-m", "switch-1"},
         VELMAR_IF_FIRMWARE,
         "ERROR: The syntax of the command specified is not correct.\n",
         0x6202},
        {{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "1", "-m", "server-every"},
         VELMAR_IF_FIRMWARE,
         "ERROR: Invalid module specified: server-every.\n",
         0x6202},
    };
    ASSERT_TRUE(sim::setFact("slot", "11", "status", "5")); // an extension of the server in slot 3
    for (const Case &c : cases) {
        auto r = run(c.words, c.iface);
        EXPECT_EQ(r.out, c.out) << c.words[1] << " " << (c.words.size() > 2 ? c.words[2] : "");
        EXPECT_EQ(r.status, c.status) << c.words[1];
    }
    // Rows that come closest to a complete baud-rate write carry the value 1, so one that slipped
    // through would show here as a changed rate.
    EXPECT_EQ(cfg("SERIAL_baudrate"), "115200"); // nothing was written
}

TEST_F(Chassis, ConfigCommonChecksOfTheWritePath) {
    // These checks apply before any rule of a particular object: group name, object name, write
    // access, index, and then the value.
    struct Case {
        std::vector<std::string> args;
        std::string out;
        uint32_t status;
    };
    // The statuses tell the stages apart: 0x6204 for the group, 0x6205 for the object, 0x6201 for
    // a read-only object and 0x6202 for the index. The last row passes all of these and is refused
    // by the value check with 0x2E20. An indexed group without -i gets the same answer as one with
    // index 17.
    const Case cases[] = {
        {{"-g", "cfgNoSuchGroup", "-o", "x", "1"}, "ERROR: Invalid group name specified.\n", 0x6204},
        {{"-g", "cfgLanNetworking", "-o", "cfgNoSuchObject", "1"}, "ERROR: Invalid object name specified.\n", 0x6205},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicMacAddress", "00:11:22:33:44:55"},
         "ERROR: The specified object is READ ONLY and cannot be modified.\n",
         0x6201},
        {{"-g", "cfgLanNetworking", "-i", "3", "-o", "cfgNicIpAddress", "192.168.0.9"},
         "ERROR: The specified group is not indexed and does not support -i.\n",
         0x6202},
        {{"-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "1"},
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n",
         0x6202},
        {{"-g", "cfgUserAdmin", "-i", "17", "-o", "cfgUserAdminEnable", "1"},
         "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n",
         0x6202},
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "12345"},
         "ERROR: The specified object value is not valid.\n",
         0x2E20},
    };
    for (const Case &c : cases) {
        auto r = run(configLine(c.args));
        EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[3];
        EXPECT_EQ(r.status, c.status) << c.args[1] << " " << c.args[3];
    }
    // The row with -i 3 carries an otherwise valid address, so finding it here would mean that the
    // index error was reported but the write still happened.
    EXPECT_EQ(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_ipaddr=192.168.0.9"), std::string::npos);
    // names match without regard to case; index 0xFFFF of the exported write means "none" for a plain group
    auto r = run({"config", "-g", "CFGLANNETWORKING", "-o", "CFGNICIPADDRESS", "192.168.0.9"});
    // The same address that was refused with -i is now accepted without it, and with both names in
    // capitals.
    EXPECT_EQ(r.out, kSuccess);
    EXPECT_NE(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_ipaddr=192.168.0.9"), std::string::npos);
    // For an indexed group 0xFFFF is no usable index, so the exported function answers 0x6202, as
    // the command does when -i is left out.
    EXPECT_EQ(VelmarConfigSetObjectValue(velmarConfigGroupTable, velmarConfigMappingTable, "cfgUserAdmin",
                                         "cfgUserAdminEnable", 0xFFFF, "1", 0),
              0x6202u);
}

// ------------------------------------------------------------------ representative writes per rule family

// One object write and the stored form it leaves where the fact lives.
struct WriteCase {
    // The object is the last word but one and the value the last, with or without -i;
    // expectWritten relies on this order.
    std::vector<std::string> args;
    // A function rather than a string, because the value must be read after the write has run and
    // not while the table is being built. It also lets each row read from wherever its fact lives:
    // a key, a fact, a property list or the users table.
    std::function<std::string()> read;
    // The form the store holds, which can differ from what was typed: numbers lose leading zeros,
    // words become codes and some switches are inverted.
    std::string stored;
};

class ConfigWrites : public Chassis {
protected:
    // Runs the rows in order against one store, so a later row starts from what earlier ones
    // wrote, and some tables depend on that. A mismatch is recorded without stopping, so the
    // remaining rows still run.
    void expectWritten(const std::vector<WriteCase> &cases) {
        for (const WriteCase &c : cases) {
            const std::string &object = c.args[c.args.size() - 2];
            auto r = run(configLine(c.args));
            EXPECT_EQ(r.status, VELMAR_OK) << object << ": " << r.out;
            // Searches for the success line instead of comparing the whole output, which leaves
            // room for a notice printed before it.
            EXPECT_NE(r.out.find(kSuccess), std::string::npos) << object;
            EXPECT_EQ(c.read(), c.stored) << object;
        }
    }
};

// Covers how an index becomes part of a key, a bit of a mask, a user slot or a server number. The
// numbering differs by group, so a change to one group's rule must not be copied to another
// without checking its row here.
TEST_F(ConfigWrites, IndexedGroupRules) {
    // The trap switches share one mask: setting index 3 adds 1 << 2 to a mask that already holds
    // 1, giving 0x5, and clearing index 1 then leaves 0x4, so these two rows must keep their
    // order. Trap address 2 lands in key 01 and mail name 4 in key 03, counted from 0, while the
    // LDAP and standard-schema keys keep the typed index. The user root is stored as 0, and
    // 0x000001ff is shortened to 0x1ff.
    expectWritten({
        {{"-g", "cfgTraps", "-i", "3", "-o", "cfgTrapsEnable", "1"},
         [] { return cfg("ALERT_SNMP_dest_enable"); },
         "0x5"},
        {{"-g", "cfgTraps", "-i", "1", "-o", "cfgTrapsEnable", "0"},
         [] { return cfg("ALERT_SNMP_dest_enable"); },
         "0x4"},
        {{"-g", "cfgTraps", "-i", "2", "-o", "cfgTrapsAlertDestIPAddr", "10.0.0.7"},
         [] { return cfg("ALERT_SNMP_HOSTIP_01"); },
         "10.0.0.7"},
        {{"-g", "cfgTraps", "-i", "2", "-o", "cfgTrapsSNMPv3UserName", "root"},
         [] { return cfg("ALERT_SNMPv3_USER_ID_1"); },
         "0"},
        {{"-g", "cfgEmailAlert", "-i", "4", "-o", "cfgEmailAlertEmailName", "Ops"},
         [] { return cfg("ALERT_EMAIL_NAME_03"); },
         "Ops"},
        {{"-g", "cfgLDAPRoleGroup", "-i", "3", "-o", "cfgLDAPRoleGroupDN", "cn=ops"},
         [] { return cfg("GENLDAP_ROLE_dn_3"); },
         "cn=ops"},
        {{"-g", "cfgStandardSchema", "-i", "2", "-o", "cfgSSADRoleGroupPrivilege", "0x000001ff"},
         [] { return cfg("AD_SSAD_privilege2"); },
         "0x1ff"},
        {{"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "audit"}, [] { return userName(3); }, "audit"},
        {{"-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerFirstBootDevice", "hdd"},
         [] { return sim::factOr("server", "1", "bladeFirstBootDevice", ""); },
         "8"},
        {{"-g", "cfgServerInfo", "-i", "2", "-o", "cfgServerName", "web-02"},
         [] { return sim::factOr("server", "2", "bladeSlotName", ""); },
         "web-02"},
    });
}

// Several of these objects are stored in another form than they are typed, and not all of them as
// keys: the IPv6 gateway and the HTTP port live in property lists of the network settings.
TEST_F(ConfigWrites, AlertingNetworkDirectoryTuningAndSerialRules) {
    // Writing 1 to the enhanced log stores 0, since the stored setting is inverted. The word
    // tlsv1.1+ is stored as the code 1, the alerting switch 0 as 0x0, and the baud rate 057600 as
    // 57600, so the leading zero does not survive.
    expectWritten({
        {{"-g", "cfgAlerting", "-o", "cfgAlertingEnable", "0"}, [] { return cfg("ALERT_glob_enable"); }, "0x0"},
        {{"-g", "cfgIPv6LanNetworking", "-o", "cfgIPv6Gateway", "fe80::1"},
         [] {
             // The property list comes back as one text, so the check looks for the name=value
             // pair inside it and turns the result into a word that can be compared like any other
             // stored value.
             return sim::propList("NIC", "NicCfgIPV6Info").find("StaticIPv6Gateway=fe80::1") != std::string::npos
                        ? "yes"
                        : "no";
         },
         "yes"},
        {{"-g", "cfgActiveDirectory", "-o", "cfgADAuthTimeout", "120"}, [] { return cfg("AD_timeout"); }, "120"},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneEnhancedLog", "1"},
         [] { return cfg("CHASSIS_LOGGING_zullog_enable"); },
         "0"},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneTLSProtocolVersionEnable", "tlsv1.1+"},
         [] { return cfg("WEBSERVER_tls_version"); },
         "1"},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneHttpPort", "8080"},
         [] {
             // Same approach as for the gateway: the pair is searched for in the list, and yes or
             // no stands in for the stored value.
             return sim::propList("NIC", "ZulTuneInfo").find("ZulTuneHttpPort=8080") != std::string::npos ? "yes"
                                                                                                          : "no";
         },
         "yes"},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneKyvraDNSLaunchEnable", "1"},
         [] { return cfg("BLADESLOT_NAME_use_dns_domain_name"); },
         "1"},
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "057600"}, [] { return cfg("SERIAL_baudrate"); }, "57600"},
    });
}

// These groups write to different owners, so each row reads from the place its rule uses:
// configuration keys, or facts of the power manager.
TEST_F(ConfigWrites, PowerHostsSnmpLocationAndSecurityRules) {
    // The cap "9000 W" is stored as 9000 because a trailing unit is accepted. Enabling the power
    // button stores 0 in a disable flag. Policy 002 becomes 2 and rack slot 0042 becomes 42. The
    // logging interval is first set to 15 and then written empty, so the resulting 0 is seen to be
    // a change; the two rows must stay in this order.
    expectWritten({
        {{"-g", "cfgChassisPower", "-o", "cfgChassisPowerCap", "9000 W"},
         [] { return cfg("CHASSIS_POWER_budget_watts_ac"); },
         "9000"},
        {{"-g", "cfgChassisPower", "-o", "cfgChassisPowerButtonEnable", "1"},
         [] { return sim::factOr("powermgmt", "chassis", "CHASSIS_POWER_button_disable", ""); },
         "0"},
        {{"-g", "cfgChassisPower", "-o", "cfgChassisRedundancyPolicy", "002"},
         [] { return sim::factOr("powermgmt", "chassis", "psuRedundancy", ""); },
         "2"},
        {{"-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", "1514"},
         [] { return cfg("CHASSIS_LOGGING_remote_syslog_port"); },
         "1514"},
        {{"-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPowerLoggingInterval", "15"},
         [] { return sim::factOr("power", "chassis", "remoteLoggingInterval", ""); },
         "15"},
        {{"-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPowerLoggingInterval", ""},
         [] { return sim::factOr("power", "chassis", "remoteLoggingInterval", ""); },
         "0"},
        {{"-g", "cfgOobSnmp", "-o", "cfgOobSnmpTrapFormat", "SNMPv2"}, [] { return cfg("SNMP_TRAP_Format"); }, "1"},
        {{"-g", "cfgLocation", "-o", "cfgLocationRackslot", "0042"},
         [] { return cfg("CHASSIS_LOCATION_rackslot"); },
         "42"},
        {{"-g", "cfgZulSecurity", "-o", "cfgZulSecCsrOrganizationName", "Example Corp."},
         [] { return cfg("CSR_o"); },
         "Example Corp."},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "600"},
         [] { return cfg("SSH_timeout"); },
         "600"},
    });
}

// One insertion action drives two stored settings, so its row reads both together.
TEST_F(ConfigWrites, QuickDeployRules) {
    expectWritten({
        {{"-g", "cfgQuickDeploy", "-o", "cfgActionOnServerInsertion", "2"},
         [] {
             // Joins the two settings into one string. For action 2 the network configuration on
             // insertion is 0 and the profile switch is 1, which reads as "01"; checking one of
             // them alone would miss a rule that updates just half of the pair.
             return sim::factOr("quickdeploy", "chassis", "networkCfgOnInsert", "") +
                    cfg("DEPLOY_BLADE_PROFILE_enable");
         },
         "01"},
        {{"-g", "cfgQuickDeploy", "-o", "cfgServerDNSIMCNamePrefix", "web-1"},
         [] { return sim::factOr("quickdeploy", "chassis", "dnsNamePrefix", ""); },
         "web-1"},
    });
}

// Each row fails in the rule of its object, and one comparison of the whole store at the end
// proves that none of them wrote first and refused afterwards.
TEST_F(Chassis, ConfigRefusesValuesBeforeWriting) {
    // The same message can come with different statuses, 0x6202, 0x6205, 0x620d or 0x2E20,
    // depending on the rule that refuses. Both are part of the contract, so each row pins the
    // pair.
    struct Case {
        std::vector<std::string> args;
        std::string out;
        uint32_t status;
    };
    // Some rows mark the edge of a form accepted elsewhere: "W5000" fails although "9000 W" is
    // taken, "ROOT" finds no user although "root" does, and action "02" fails although policy
    // "002" is accepted. The domain name with a comma and a key=value tail is refused whole.
    // Sixteen reserved addresses fail on the range: after .240 there is room up to .255, and 240 +
    // 16 is 256. Three is refused earlier, as an unsupported count.
    const Case cases[] = {
        {{"-g", "cfgTraps", "-i", "1", "-o", "cfgTrapsEnable", "yes"},
         "ERROR: The specified object value is not valid.\n",
         0x6205},
        {{"-g", "cfgTraps", "-i", "1", "-o", "cfgTrapsSNMPv3UserName", "ROOT"},
         "ERROR: The specified value is not allowed to be configured if the user name\nor password is blank.\n",
         0x620d},
        {{"-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminUserName", "root"},
         "ERROR: The specified user already exists. Duplicate user names are not allowed.\n",
         0x620f},
        {{"-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminPassword", "a b"},
         "ERROR: The password contains invalid characters.\n",
         0x620d},
        {{"-g", "cfgUserAdmin", "-i", "5", "-o", "cfgUserAdminPassword", "secret"},
         "ERROR: The specified value is not allowed to be configured if the user name\nor password is blank.\n",
         0x620d},
        {{"-g", "cfgUserAdmin", "-i", "1", "-o", "cfgUserAdminEnable", "enabled"},
         "ERROR: The specified object value is not valid.\n",
         0x620d},
        {{"-g", "cfgUserAdmin", "-i", "1", "-o", "cfgUserAdminPrivilege", "admin"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgUserAdmin", "-i", "1", "-o", "cfgUserAdminSNMPv3AuthenticationType", "3"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgEmailAlert", "-i", "1", "-o", "cfgEmailAlertAddress", std::string(65, 'a')},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerNicEnable", "2"},
         "ERROR: The syntax of the command specified is not correct.\nERROR: The specified object value is not "
         "valid.\n",
         0x6202},
        {{"-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerDNSIMCName", "web_1"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerRootPassword", "tab\there"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgAlerting", "-o", "cfgAlertingEnable", "yes"},
         "ERROR: The specified object value is not valid.\n",
         0x6205},
        {{"-g", "cfgActiveDirectory", "-o", "cfgADSSOEnable", "1"},
         "ERROR: The object value can be enabled only when AD is Enabled.\n",
         0x620d},
        {{"-g", "cfgActiveDirectory", "-o", "cfgADEnable", "2"},
         "ERROR: The specified object value is not valid.\n",
         0x6205},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneEnhancedLog", "x1"},
         "ERROR: The specified object value is not valid.\n",
         0x620d},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneEnhancedLog", "2"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneKyvraDNSLaunchEnable", "yes"},
         "ERROR: The specified object value is not valid.\n",
         0x6205},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneFipsModeEnable", "0"},
         "ERROR: The FIPS mode cannot be disabled via \"velmar config\" command. Use \"velmar zulresetcfg\" to set to "
         "defaults.\n",
         0x620d},
        {{"-g", "cfgZulTuning", "-o", "cfgZulTuneChassisMgmtAtServer", "1"},
         "ERROR: Invalid object name specified.\n",
         0x620c},
        {{"-g", "cfgLanNetworking", "-o", "cfgDNSDomainName", "a.com,NETWORK_NIC_enable=0"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.168.0"},
         "ERROR: The specified object value is not valid.\n",
         0x2E20},
        {{"-g", "cfgLanNetworking", "-o", "cfgNicVLanID", "5000"},
         "ERROR: The specified object value is not valid.\n",
         0x2E20},
        {{"-g", "cfgChassisPower", "-o", "cfgChassisPowerCap", "W5000"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgChassisPower", "-o", "cfgChassisPowerButtonEnable", "yes"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgChassisPower", "-o", "cfgChassisRedundancyPolicy", "1x"},
         "ERROR: The specified object value is not valid.\n",
         0x620d},
        {{"-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentCommunity", std::string(32, 'c')},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgZulSecurity", "-o", "cfgZulSecCsrCommonName", std::string(65, 'c')},
         "ERROR: The length of the value is invalid. Permitted length is less than 64.\n",
         0x620d},
        {{"-g", "cfgZulSecurity", "-o", "cfgZulSecCsrCommonName", "a b"},
         "ERROR: The specified object value is not valid.\n",
         0x620d},
        {{"-g", "cfgLcdInfo", "-o", "cfgLcdOrientation", "1"}, "ERROR: Invalid object name specified.\n", 0x6205},
        {{"-g", "cfgQuickDeploy", "-o", "cfgReservedIPAddressNumbers", "3"},
         "ERROR: The object value is invalid as it is unsupported parameter value.\n",
         0x620d},
        {{"-g", "cfgQuickDeploy", "-o", "cfgReservedIPAddressNumbers", "16"},
         "ERROR: The object value is invalid as IP addresses not fully within QuickDeploy Subnet.\n",
         0x620d},
        {{"-g", "cfgQuickDeploy", "-o", "cfgActionOnServerInsertion", "02"},
         "ERROR: The specified object value is not valid.\n",
         0x6202},
        {{"-g", "cfgQuickDeploy", "-o", "cfgKyvraRootPassword", std::string(21, 'p')},
         "ERROR: The password length is more than expected 20 characters.\n",
         0x620d},
    };
    // with the quick-deploy range starting at .240 of a /24 only 15 addresses follow it
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "startAddress", "192.168.0.240"));
    // Taken after the start address is set, because facts are part of the dump and the setup
    // itself would otherwise count as a change.
    const std::string before = storeDump();
    for (const Case &c : cases) {
        auto r = run(configLine(c.args));
        EXPECT_EQ(r.out, c.out) << c.args[c.args.size() - 2];
        EXPECT_EQ(r.status, c.status) << c.args[c.args.size() - 2];
    }
    // A single comparison covers the whole table; a write made by one row and not undone would
    // show here even if that row's text and status were right.
    EXPECT_EQ(storeDump(), before);
}

// The configuration manager knows which keys hold numbers and their ranges: a plain key write of text, or of
// a number out of range, is its value error, and nothing is written.
TEST_F(Chassis, TheConfigurationManagerHoldsNumberKeysToTheirRanges) {
    // Refused rows are expected to print this and nothing else, whether the value was not a number
    // or was out of range.
    const std::string invalid = "ERROR: The specified object value is not valid.\n";
    struct Case {
        std::vector<std::string> args;
        bool written;
    };
    // The web server time-out is probed on both sides of its limits: 59 and 10801 are refused, 60
    // and 10800 taken. Zero is refused there, but the velmar time-out takes 0 and 900 while
    // refusing 30. Signs, units, fractions and hexadecimal are refused even when the number would
    // fit: 0x258 is 600. The twenty nines exceed 64 bits, so an overflow must be refused and not
    // wrapped.
    const Case cases[] = {
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "abc"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", ""}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "59"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "10801"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "+600"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "600s"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "0x258"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "0"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtTelnetIdleTimeout", "1.5"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "99999999999999999999"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtVelmarTimeout", "30"}, false},
        {{"-g", "cfgRemoteHosts", "-o", "cfgRhostsNtpEnable", "2"}, false},
        {{"-g", "cfgRemoteHosts", "-o", "cfgRhostsNtpMaxDist", "0"}, false},
        {{"-g", "cfgOobSnmp", "-o", "cfgOobSnmpDiscoveryPort", "65536"}, false},
        {{"-g", "cfgOobSnmp", "-o", "cfgOobSnmpAgentEnable", "yes"}, false},
        {{"-g", "cfgLDAP", "-o", "cfgLDAPPort", "ldaps"}, false},
        {{"-g", "cfgLDAP", "-o", "cfgLDAPSearchTimeout", "0"}, false},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "60"}, true},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtWebserverTimeout", "10800"}, true},
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtVelmarTimeout", "0"}, true}, // no time-out
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtVelmarTimeout", "900"}, true},
        {{"-g", "cfgOobSnmp", "-o", "cfgOobSnmpDiscoveryPort", "65535"}, true},
        {{"-g", "cfgLDAP", "-o", "cfgLDAPPort", "389"}, true},
        {{"-g", "cfgLocation", "-o", "cfgLocationRoom", "abc"}, true}, // a text key takes text
    };
    for (const Case &c : cases) {
        // Taken anew for each row, since the accepted rows further down do change the store.
        const std::string before = storeDump();
        auto r = run(configLine(c.args));
        const std::string what = c.args[3] + "=" + c.args[4];
        EXPECT_EQ(r.out, c.written ? "Object value modified successfully\n" : invalid) << what;
        // The manager's own status passes through to the command unchanged, so it is compared with
        // the platform constant and not with one of the command's 0x62xx codes.
        EXPECT_EQ(r.status, c.written ? 0u : static_cast<uint32_t>(PLAT_ERR_CFG_INVALID_VALUE)) << what;
        if (!c.written) {
            EXPECT_EQ(storeDump(), before) << what;
        }
    }
    // The last accepted write to this time-out is 10800, after 60; the refused values must have
    // left no mark on it.
    EXPECT_EQ(cfg("WEBSERVER_timeout"), "10800");
    // The same manager answers every write channel, and an import line.
    EXPECT_EQ(cfgSetByName(-1, CfgKeyQualifier{0, 0}, "SSH_timeout", "abc"), PLAT_ERR_CFG_INVALID_VALUE);
    // A check of the value answers what the write would, and writes nothing.
    EXPECT_EQ(cfgCheckByName("SSH_timeout", "abc"), PLAT_ERR_CFG_INVALID_VALUE);
    // A valid value is answered with 0 but is not stored: the last line of this test still finds
    // the earlier time-out.
    EXPECT_EQ(cfgCheckByName("SSH_timeout", "600"), 0u);
    // An unknown key gets its own answer, so a caller can tell a wrong name from a wrong value.
    EXPECT_EQ(cfgCheckByName("NoSuchKey", "600"), static_cast<uint32_t>(PLAT_ERR_NOT_FOUND));
    // The same bad value sent as a line of a group file. The section and object are valid, so the
    // failure can only come from the value.
    const std::string file = putFile("/fwupd/cfg.txt", "[cfgSessionManagement]\ncfgSsnMgtSshIdleTimeout=abc\n");
    EXPECT_NE(run({"config", "-f", file}, VELMAR_IF_REMOTE).status, VELMAR_OK);
    // Still the starting value, after a refused direct write, two checks (one of them with the
    // valid 600) and a failed import.
    EXPECT_EQ(cfg("SSH_timeout"), "1800");
}

// A key that the configuration manager keeps but the network settings service writes (the remote syslog port,
// sent in the tuning list) holds only what the manager lets it hold, and a check of the value answers as the write
// does.
TEST_F(Chassis, AManagerKeyWrittenThroughTheTuningListKeepsItsRange) {
    const std::string invalid = "ERROR: The specified object value is not valid.\n";
    struct Case {
        const char *value;
        bool written;
    };
    // Text, a value below the range, one above it and a number with a trailing letter, then one
    // that is accepted. The good value comes last, so the final read of the port shows it.
    static constexpr Case kCases[] = {{"abc", false}, {"0", false}, {"70000", false}, {"51x", false}, {"600", true}};
    for (const Case &c : kCases) {
        const std::vector<std::string> args = {"-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogPort", c.value};
        // The same arguments with -c in front, so the check and the write are judged on identical
        // input.
        std::vector<std::string> check = {"config", "-c"};
        check.insert(check.end(), args.begin(), args.end());
        const std::string before = storeDump();
        const auto checked = run(check);
        EXPECT_EQ(checked.out, c.written ? "The specified object value is valid.\n" : invalid) << c.value;
        // Compared before the real write runs, because for 600 that write changes the store and
        // would hide a check that had stored the value itself.
        EXPECT_EQ(storeDump(), before) << c.value;
        const auto r = run(configLine(args));
        EXPECT_EQ(r.out, c.written ? "Object value modified successfully\n" : invalid) << c.value;
        // The status here is PLAT_ERR_INVALID_VALUE, while a key written directly through the
        // configuration manager gives PLAT_ERR_CFG_INVALID_VALUE. The printed text is the same for
        // both.
        EXPECT_EQ(r.status, c.written ? 0u : static_cast<uint32_t>(PLAT_ERR_INVALID_VALUE)) << c.value;
        // A script that runs the check first must be able to rely on its status, so the two are
        // compared with each other as well as with the expected value.
        EXPECT_EQ(checked.status, r.status) << c.value;
        if (!c.written) {
            EXPECT_EQ(storeDump(), before) << c.value;
        }
    }
    EXPECT_EQ(cfg("CHASSIS_LOGGING_remote_syslog_port"), "600");
}

namespace {

// Returns the single integer a COUNT query yields. If no row comes back the result is -1, which no
// real count can equal.
int64_t count(const char *sql) {
    sim::Stmt s(sql);
    return s.step() ? s.integer(0) : -1;
}

} // namespace

// A write that waits behind another process's long write and gives up is refused whole: the value, its journal
// entry and its chassis-log record are one transaction that never began, the status says so, and the store's
// cause names the busy store. Once the store is free again the same write is applied.
TEST_F(Chassis, AWriteBehindABusyStoreIsAppliedWholeOrNotAtAll) {
    // The value and both counts are read before the other writer starts, so that each of the three
    // parts of the transaction can be shown to be untouched.
    const std::string room = cfg("CHASSIS_LOCATION_room");
    const int64_t changes = count("SELECT COUNT(*) FROM journal WHERE kind='cfgchange'");
    const int64_t records = count("SELECT COUNT(*) FROM chassis_log WHERE msgid='CFG0001'");
    const std::vector<std::string> write = {"config", "-g", "cfgLocation", "-o", "cfgLocationRoom", "R-77"};
    {
        // The other writer lives in this inner scope and is gone when the scope ends, so the
        // second attempt further down meets a free store.
        vtest::WriterAhead other;
        other.start();
        const auto r = run(write);
        // Stops the test if the intended contention did not come about; the status and text
        // checked next would then say nothing about a busy store.
        ASSERT_TRUE(other.gaveUp());
        EXPECT_EQ(r.status, static_cast<VelmarStatus>(PLAT_ERR_STORE_FAILURE));
        EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    }
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), room);
    EXPECT_EQ(cfg("CHASSIS_LOCATION_aisle"), "held-by-the-other"); // the other process's write went through
    // No change entry may remain for a write that did not happen. Together with the unchanged
    // value and log count this shows that the three parts were refused as one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM journal WHERE kind='cfgchange'"), changes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log WHERE msgid='CFG0001'"), records);
    char cause[512] = "";
    // The state check keeps the reason after the failed command has ended, so it can be asked for
    // separately.
    EXPECT_EQ(plat_state_check(cause, sizeof cause), static_cast<uint32_t>(PLAT_ERR_STORE_FAILURE));
    // rfind with position 0 tests just the start of the text, so this asks for a prefix and leaves
    // the rest of the cause open.
    EXPECT_EQ(std::string(cause).rfind("the store is busy", 0), 0u) << cause;

    const auto again = run(write);
    EXPECT_EQ(again.status, VELMAR_OK);
    EXPECT_EQ(again.out, kSuccess);
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), "R-77");
    // Exactly one more record: the refused attempt was not applied late in addition to the
    // repeated one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log WHERE msgid='CFG0001'"), records + 1);
    // A write that goes through clears the failure kept by the state check.
    EXPECT_EQ(plat_state_check(cause, sizeof cause), 0u) << cause;
}

// An import whose unit of work cannot begin behind another process's long write applies none of its lines (not
// one by one in transactions of their own once the store is free): it ends as a failed import, the store's cause
// names the busy store, and the same import goes through once the store is free.
TEST_F(Chassis, AnImportBehindABusyStoreWritesNothing) {
    // The aisle gets the other writer's value in advance. That writer then stores what is already
    // there, so comparing dumps taken before and after it shows nothing but changes made by the
    // import.
    ASSERT_TRUE(sim::cfgSet("CHASSIS_LOCATION_aisle", "held-by-the-other")); // what the other process writes
    // Produces the XML file that the second case imports. It must be exported before the setting
    // below is altered, as it has to hold the original value.
    ASSERT_EQ(run({"get", "-f", "chassis.xml", "-t", "xml", "-l", "10.0.0.9:/share"}).status, VELMAR_OK);
    putFile("/fwupd/cfg.txt", "[cfgLocation]\ncfgLocationRoom=R-77\n\n[cfgSessionManagement]\n"
                              "cfgSsnMgtSshIdleTimeout=700\n");
    // Two sections, so that a refusal of the first can be seen to end the import; the expected
    // message names alert 1 and nothing is printed for alert 2.
    putFile("/fwupd/filters.ini", "[zhc.alert.1]\ncategory=system\nseverity=critical\nsubcategory=PSU\n"
                                  "action=none\n[zhc.alert.2]\ncategory=system\nseverity=warning\nsubcategory=PSU\n"
                                  "action=none\n");
    // The value held by the exported XML file, and so the one a successful XML import must bring
    // back.
    const std::string smb = cfg("REPOSITORY_smb_version");
    // Each row pairs the status and text expected behind the busy store with a test of the result,
    // which runs after the repeated import. The three commands word the failure differently, and
    // the XML import ends with 5 instead of the general failure status.
    struct Case {
        std::vector<std::string> words;
        uint32_t iface;
        VelmarStatus failed;
        std::string out;
        std::function<bool()> applied;
    };
    // The first row looks at settings from two sections of one file, so an import that applied
    // only part of it would not pass as applied.
    const Case cases[] = {
        {{"config", "-f", "/fwupd/cfg.txt"},
         VELMAR_IF_REMOTE,
         VELMAR_ERR_FAILED,
         "ERROR: Unable to perform requested operation.\n",
         [] { return cfg("CHASSIS_LOCATION_room") == "R-77" && cfg("SSH_timeout") == "700"; }},
        {{"set", "-f", "chassis.xml", "-t", "xml", "-l", "10.0.0.9:/share"},
         VELMAR_IF_FIRMWARE,
         5,
         "ERROR: Unable to perform the operation.\n       Wait for some time before retrying the operation. If the "
         "issue \n       persists, contact your service provider.\n",
         [&] { return cfg("REPOSITORY_smb_version") == smb; }},
        // the event-filter import has no unit of work: each section is one write, and the first one refused ends it
        {{"set", "-f", "/fwupd/filters.ini"},
         VELMAR_IF_REMOTE,
         VELMAR_ERR_FAILED,
         "ERROR: Failed to configure for Group zhc.alert.1\n",
         [] { return sim::factOr("eventFilter", "2101", "notify", "") == "0x0"; }},
    };
    for (const Case &c : cases) {
        // Picks a value that differs from the exported one: "2" when that was "1", otherwise "1".
        // Without this the XML case would count as applied even if the import did nothing. It must
        // come before the snapshot, since it changes the store itself.
        ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", smb == "1" ? "2" : "1")); // for the XML file to restore
        const std::string before = storeDump();
        const int64_t changes = count("SELECT COUNT(*) FROM journal WHERE kind='cfgchange'");
        // Counts all records and not a single message id, because the three imports may log under
        // different ids.
        const int64_t records = count("SELECT COUNT(*) FROM chassis_log");
        {
            vtest::WriterAhead other;
            other.start();
            const auto r = run(c.words, c.iface);
            ASSERT_TRUE(other.gaveUp()) << c.words[0];
            EXPECT_EQ(r.status, c.failed) << c.words[0];
            EXPECT_EQ(r.out, c.out) << c.words[0];
        }
        // The aisle written by the other process does not disturb this comparison, as it already
        // held that value.
        EXPECT_EQ(storeDump(), before) << c.words[0];
        EXPECT_EQ(count("SELECT COUNT(*) FROM journal WHERE kind='cfgchange'"), changes) << c.words[0];
        EXPECT_EQ(count("SELECT COUNT(*) FROM chassis_log"), records) << c.words[0];
        char cause[512] = "";
        EXPECT_EQ(plat_state_check(cause, sizeof cause), static_cast<uint32_t>(PLAT_ERR_STORE_FAILURE)) << c.words[0];
        EXPECT_EQ(std::string(cause).rfind("the store is busy", 0), 0u) << cause;

        // The same words on the same interface, with no setup repeated, so nothing of the failed
        // attempt may stand in the way.
        const auto again = run(c.words, c.iface);
        EXPECT_EQ(again.status, VELMAR_OK) << c.words[0] << again.out;
        EXPECT_TRUE(c.applied()) << c.words[0];
    }
}

TEST_F(Chassis, QuickDeployDependenciesComeBeforeTheValueAndSetTheFlag) {
    // With static addressing off, the starting address cannot be configured, whatever its value.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "staticAddressing", "0")); // DHCP in force
    // The flag is a global that a dependency refusal sets to 1, so it is cleared first to show
    // that the next command is what sets it.
    velmarQuickDeployDependencyFlag = 0;
    // The value is invalid as well. That the DHCP message appears, and not the value error, shows
    // which check comes first.
    auto r = run({"config", "-g", "cfgQuickDeploy", "-o", "cfgStartingKyvraIPv4Address", "not-an-address"});
    EXPECT_EQ(r.out, "ERROR: The object value cannot be modifed as dhcp enable object (cfgEnableKyvraIPv4DHCP) is set. "
                     "Please clear the dhcp object to perform configuration.\n");
    EXPECT_EQ(r.status, 0x620du);
    EXPECT_EQ(velmarQuickDeployDependencyFlag, 1);
    velmarQuickDeployDependencyFlag = 0;
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "lanEnable", "0"));
    // Again a bad value behind an unmet dependency: with the LAN switch off, the message is about
    // that switch.
    r = run({"config", "-g", "cfgQuickDeploy", "-o", "cfgEnableKyvraIPv4", "5"});
    EXPECT_EQ(r.out, "ERROR: The object value cannot be modified, as lan enable object (cfgEnableKyvraLAN) is required "
                     "to be set.\n");
    // Once the dependency is met, the same value 5 reaches the value check and is refused there
    // with 0x6202.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "lanEnable", "1"));
    r = run({"config", "-g", "cfgQuickDeploy", "-o", "cfgEnableKyvraIPv4", "5"});
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n");
    EXPECT_EQ(r.status, 0x6202u);
}

// ------------------------------------------------------------------ privileges

TEST_F(Chassis, PlatformPrivilegeRefusalsPassThroughUnchanged) {
    loginAs("operator"); // login privilege only
    struct Case {
        std::vector<std::string> args;
        uint32_t status;
    };
    // Each row reaches a different place that tests the right, named at its end, yet the caller
    // sees one status and one message. The last row must stay last, because the log check below
    // expects its object name.
    const Case cases[] = {
        {{"-g", "cfgSerial", "-o", "cfgSerialBaudRate", "9600"}, 0x2018},                      // serial service
        {{"-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", "60"}, 0x2018},       // configuration manager
        {{"-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.168.0.9"}, 0x2018},          // property set
        {{"-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminUserName", "x"}, 0x2018},        // session manager
        {{"-g", "cfgAlerting", "-o", "cfgAlertingEnable", "1"}, 0x2018},                       // the rule's own test
        {{"-g", "cfgEmailAlert", "-i", "1", "-o", "cfgEmailAlertAddress", "a@b.com"}, 0x2018}, // TEST_ALERTS
        {{"-g", "cfgQuickDeploy", "-o", "cfgEnableKyvraLAN", "1"}, 0x2018},                    // SERVER_ADMIN
    };
    const std::string before = storeDump();
    for (const Case &c : cases) {
        auto r = run(configLine(c.args));
        EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n") << c.args[3];
        EXPECT_EQ(r.status, c.status) << c.args[3];
    }
    EXPECT_EQ(storeDump(), before);
    // the system log reads the privilege status
    auto logs = sim::journalEntries("syslog");
    // The entry is taken with back(), which needs a non-empty list, so the test stops here if
    // nothing was logged.
    ASSERT_FALSE(logs.empty());
    // The command returned 0x2018, but the log line carries 0x6209: a platform privilege status is
    // translated for the system log and left alone in the result. The object is that of the last
    // row.
    EXPECT_EQ(logs.back().text, "velmar cfgEnableKyvraLAN failed, STATUS = 0x6209");
}

TEST_F(Chassis, ImportWithoutTheConfigurationRightEndsAsAWriteDoes) {
    // The right is tested before the file is opened; the refusal is the platform's status, logged as 0x6209.
    const std::string file = putFile("/fwupd/priv.txt", "[cfgSerial]\ncfgSerialBaudRate=19200\n");
    // Logs in after the file is in place. The file exists and its line is valid, so nothing but
    // the missing right can refuse the import.
    loginAs("operator");
    const std::string before = storeDump();
    auto r = run({"config", "-f", file}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(r.status, 0x2018u);
    EXPECT_EQ(storeDump(), before);
    auto logs = sim::journalEntries("syslog");
    ASSERT_FALSE(logs.empty());
    // Names the subcommand and not an object, as the refusal comes before a line of the file has
    // been read.
    EXPECT_EQ(logs.back().text, "velmar config failed, STATUS = 0x6209");
}

TEST_F(Chassis, SessionPrivilegeTestOfTheRules) {
    // The session the fixture starts with holds both of these rights; the mask asks for the two
    // together.
    EXPECT_EQ(VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS | VELMAR_PRIV_CONFIG_ADMIN), 0u);
    loginAs("operator");
    EXPECT_EQ(VelmarConfigCheckPrivilege(VELMAR_PRIV_BASIC), 0u);
    // The operator passes with the basic right and fails on this one, so the answer depends on the
    // rights asked for and not just on who is logged in.
    EXPECT_EQ(VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS), 0x2018u);
    loginAs("root");
    // Makes reading the session record fail while root is logged in. The next call asks for no
    // right at all, so its refusal can only come from the unreadable record.
    ASSERT_TRUE(sim::setFault("ssn_entry_getinfop", 0x2E01, 1));
    EXPECT_EQ(VelmarConfigCheckPrivilege(0), 0x2018u); // an unreadable session record holds nothing
}

TEST_F(Chassis, SledUplinkNeedsTheSwitchPrivilegeOfTheMask) {
    open("sled");
    // Takes a single right out of the command's own mask. The user's session is not changed, which
    // separates this test from the platform's.
    VelmarSetPrivMask(VELMAR_PRIV_ALL & ~VELMAR_PRIV_SWITCH_CONFIG);
    auto r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneSledNetworkUplink", "2"});
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // The command itself refuses and returns its own 0x6209; a refusal by the platform would have
    // come back as 0x2018.
    EXPECT_EQ(r.status, 0x6209u);
    // Puts the full mask back before the repeat, so the two runs differ in this right alone.
    VelmarSetPrivMask(VELMAR_PRIV_ALL);
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneSledNetworkUplink", "2"});
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    EXPECT_EQ(cfg("SLED_SWITCH_config_id"), "2");
}

// ------------------------------------------------------------------ users and the forced password change

TEST_F(Chassis, UserPasswordsAreStoredOnlyAsSaltedHashes) {
    auto r = run({"config", "-g", "cfgUserAdmin", "-i", "2", "-o", "cfgUserAdminPassword", "N3wSecret!"});
    EXPECT_EQ(r.out, kSuccess);
    // Looks for the typed text in the keys, facts, properties and user rows together, since a copy
    // in some other table would be as bad as one in the user's row.
    EXPECT_EQ(storeDump().find("N3wSecret!"), std::string::npos);
    // Goes through the journal entries without naming a kind, and looks at text and detail joined,
    // so neither a trace nor a change entry may quote the password.
    for (const auto &e : sim::journalEntries(""))
        EXPECT_EQ((e.text + e.detail).find("N3wSecret!"), std::string::npos) << e.kind;
    uint32_t sid = 0, priv = 0;
    // Slot 2 belongs to operator. The new password opens a session and the old one no longer does,
    // so the stored hash was replaced and not merely added to.
    EXPECT_EQ(ssn_login("operator", "N3wSecret!", "192.0.2.1", &sid, &priv), 0u);
    EXPECT_NE(ssn_login("operator", "zhc-operator", "192.0.2.1", &sid, &priv), 0u);
}

TEST_F(Chassis, UserSlotsAreCreatedCheckedAndDeleted) {
    // Walks one slot through its life, so the order of the steps matters: the name creates the
    // user, and what is allowed next depends on whether a password exists yet.
    EXPECT_EQ(run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", "audit"})).out, kSuccess);
    // a user without a password cannot be switched on
    auto r = run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable", "1"}));
    EXPECT_EQ(r.out,
              "ERROR: The specified value is not allowed to be configured if the user name\nor password is blank.\n");
    EXPECT_EQ(r.status, 0x620du);
    // Switching the user off is accepted without a password; the refusal above concerns switching
    // on.
    EXPECT_EQ(run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminEnable", "0"})).out, kSuccess);
    EXPECT_EQ(run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPassword", "Aud1t"})).out, kSuccess);
    EXPECT_EQ(run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminPrivilege", "0x1ff"})).out, kSuccess);
    // Read through the manager and not from a key row, since the privilege is held with the user.
    // The key ends in 3, the slot as typed.
    EXPECT_EQ(managerKey("ZHC_USER_PRIVILEGE_3"), "0x1ff");
    // The word "enabled" is accepted here and stored as 1, although cfgUserAdminEnable refuses the
    // same word.
    EXPECT_EQ(run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminSNMPv3Enable", "enabled"})).out,
              kSuccess);
    EXPECT_EQ(sim::factOr("snmpv3", "3", "enabled", ""), "1");
    EXPECT_EQ(
        run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminSNMPv3AuthenticationType", "SHA"})).out,
        kSuccess);
    // a trap destination takes a user with SNMPv3 on, counted from 0
    EXPECT_EQ(run(configLine({"-g", "cfgTraps", "-i", "4", "-o", "cfgTrapsSNMPv3UserName", "audit"})).out, kSuccess);
    // Two shifts by one are at work: trap index 4 uses the key ending in 3, and the user in slot 3
    // is stored as 2.
    EXPECT_EQ(cfg("ALERT_SNMPv3_USER_ID_3"), "2");
    r = run(configLine({"-g", "cfgTraps", "-i", "4", "-o", "cfgTrapsSNMPv3UserName", "operator"}));
    // Tests just the beginning of the message, which goes on after the quoted part.
    EXPECT_EQ(
        r.out.rfind("ERROR: Unable to set the SNMPv3 username because SNMPv3 is not enabled for specified user", 0),
        0u);
    EXPECT_EQ(r.status, 0x620du);
    // An empty user name clears the link between trap and user and is not looked up as a name. The
    // key stays, with an empty value.
    EXPECT_EQ(run(configLine({"-g", "cfgTraps", "-i", "4", "-o", "cfgTrapsSNMPv3UserName", ""})).out, kSuccess);
    EXPECT_EQ(cfg("ALERT_SNMPv3_USER_ID_3"), "");
    // an empty name deletes the user
    EXPECT_EQ(run(configLine({"-g", "cfgUserAdmin", "-i", "3", "-o", "cfgUserAdminUserName", ""})).out, kSuccess);
    // The row itself is gone from the table. The manager still answers the slot's name key, with
    // an empty string, so the two ways of reading differ after a deletion.
    EXPECT_EQ(userName(3), "<none>");
    EXPECT_EQ(managerKey("ZHC_USER_NAME_3"), "");
}

TEST_F(Chassis, ForcedPasswordChangeEndsWithTheNewPasswordOfUserOne) {
    // Puts the chassis into the state in which a new password is demanded, by setting the mark
    // directly in the store.
    sim::Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', '1')");
    ASSERT_TRUE(s.run());
    // An ordinary, valid write is refused while the mark stands. The same command is repeated at
    // the end and then succeeds, so the mark is what made the difference.
    auto refused = run({"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "9600"});
    EXPECT_EQ(refused.status, VELMAR_ERR_FAILED);
    EXPECT_NE(refused.out.find("SEC0705"), std::string::npos);
    // The index stands between the object name and the value here. The command still takes the
    // last word as the value, so -i may come before or after -o.
    auto r = run({"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "1", "Chang3d"});
    EXPECT_EQ(r.out, kSuccess);
    EXPECT_EQ(r.status, VELMAR_OK);
    // the controller's network switched to DHCP with the change
    EXPECT_NE(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_dhcp_enable=1"), std::string::npos);
    // The two events are collected in one pass and in either order; the test asks that both were
    // recorded and not which came first.
    bool dhcpEvent = false, forcedEnded = false;
    for (const auto &e : sim::journalEntries("event")) {
        dhcpEvent = dhcpEvent || e.text == "controller network switched to DHCP";
        forcedEnded = forcedEnded || e.text == "forced password change completed";
    }
    EXPECT_TRUE(dhcpEvent);
    EXPECT_TRUE(forcedEnded);
    // The state itself has ended. The event text alone would not show that later commands are let
    // through.
    EXPECT_EQ(cfg_forced_password_change_needed(0), 0);
    r = run({"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "9600"});
    EXPECT_EQ(r.out, kSuccess);
    uint32_t sid = 0, priv = 0;
    EXPECT_EQ(ssn_login("root", "Chang3d", "192.0.2.1", &sid, &priv), 0u);
}

// ------------------------------------------------------------------ servers

TEST_F(Chassis, ServerAndServerAllRoutes) {
    // With -m the value goes to the named server: the port is read back from that server's own
    // fact and not from the chassis settings.
    auto r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneHttpPort", "8080", "-m", "server-1"});
    EXPECT_EQ(r.out, kSuccess);
    EXPECT_EQ(sim::factOr("server", "1", "bladeWebServerHTTPPortNumber", ""), "8080");
    r = run({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogEnable", "2", "-m", "server-1"});
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n");
    EXPECT_EQ(r.status, 0x6202u);
    // This object cannot be written on a server, so the value is never considered.
    r = run({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSSHMaxSessions", "2", "-m", "server-1"});
    EXPECT_EQ(r.out, "ERROR: The specified object is READ ONLY and cannot be modified.\n");
    r = run({"config", "-g", "cfgSerial", "-o", "cfgSerialSshEnable", "1", "-m", "server-4"});
    EXPECT_EQ(r.out, "ERROR: Server 4 is not present.\n");
    EXPECT_EQ(r.status, 0x6202u);
    // Each refusal below is brought about by one fact of one server, and each has its own text and
    // status. The order of these steps matters, because the run over all servers later starts from
    // the facts they leave.
    ASSERT_TRUE(sim::setFact("server", "2", "kyvraReady", "0"));
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneHttpPort", "8080", "-m", "server-2"});
    EXPECT_EQ(r.out, "ERROR: Kyvra in server 2 is not ready.\n");
    EXPECT_EQ(r.status, 0x620du);
    // Server 2 is made ready again before the run over all servers, so that the lockdown of server
    // 5 is what decides the final status.
    ASSERT_TRUE(sim::setFact("server", "2", "kyvraReady", "1"));
    ASSERT_TRUE(sim::setFact("server", "3", "syslogCapable", "0"));
    r = run({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSyslogServer1", "10.0.0.1", "-m", "server-3"});
    EXPECT_EQ(r.out, "ERROR: The specified operation is not supported by the server.\n");
    EXPECT_EQ(r.status, 0x621au);
    // The lockdown is left on deliberately: the run over all servers needs one server that fails
    // between others that succeed.
    ASSERT_TRUE(sim::setFact("server", "5", "lockdown", "1"));
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneSshPort", "2222", "-m", "server-5"});
    EXPECT_EQ(r.out, "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 5.\n");
    EXPECT_EQ(r.status, 0x620du);

    // every present server is visited; the failure of one is not hidden by the success of a later one
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneSshPort", "2200", "-m", "server-all"});
    EXPECT_NE(r.out.find("Server-1: " + kSuccess), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Server-5: ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 5.\n"),
              std::string::npos);
    // Server 9 comes after the failing server 5 and is still written, so a failure does not end
    // the loop.
    EXPECT_NE(r.out.find("Server-9: " + kSuccess), std::string::npos);
    // The result is the status of server 5, although server 9 succeeded after it; keeping just the
    // last status would report 0 here.
    EXPECT_EQ(r.status, 0x620du);
    EXPECT_EQ(sim::factOr("server", "9", "bladeSSHPortNumber", ""), "2200");
    EXPECT_EQ(sim::factOr("server", "5", "bladeSSHPortNumber", ""), "22");

    // A server whose presence cannot be told is not written.
    ASSERT_TRUE(sim::setFault("bm_is_blade_present", 0x2E05, -1));
    // Uses a new port, 2300, so that the 2200 still found on server 9 proves that nothing was
    // written in this run.
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneSshPort", "2300", "-m", "server-all"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out.find(kSuccess), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR: The syntax of the command specified is not correct.\n"), std::string::npos) << r.out;
    EXPECT_EQ(sim::factOr("server", "9", "bladeSSHPortNumber", ""), "2200");
}

TEST_F(Chassis, ServerInfoWritesAddressTheIndexedServer) {
    auto r = run({"config", "-g", "cfgServerInfo", "-i", "2", "-o", "cfgServerDNSIMCName", "web-2"});
    EXPECT_EQ(r.out, kSuccess);
    auto events = sim::journalEntries("event");
    // Guards the back() on the next line, which needs at least one event.
    ASSERT_GE(events.size(), 1u);
    // Text and detail are joined into one comparison: server 2, switched to 1. Writing the DNS
    // name thus also switches the use of that name on.
    EXPECT_EQ(events.back().text + " " + events.back().detail, "server dns name enable 2 1");
    EXPECT_EQ(sim::factOr("server", "2", "bladeDNSName", ""), "web-2");
    r = run({"config", "-g", "cfgServerInfo", "-i", "3", "-o", "cfgServerRootPassword", "Srv-Pa55"});
    EXPECT_EQ(r.out, kSuccess);
    // A server's password is covered by the same rule as a user's: its text must not turn up in
    // the tables of the store.
    EXPECT_EQ(storeDump().find("Srv-Pa55"), std::string::npos);
    // the exported form addresses the server by the low byte of the index
    EXPECT_EQ(VelmarConfigSetObjectValue(velmarConfigGroupTable, velmarConfigMappingTable, "cfgServerInfo",
                                         "cfgServerPriority", 5, "3", 0),
              0u);
    // Index 5 of the exported call reached server 5, without a separate argument for the server.
    EXPECT_EQ(sim::factOr("server", "5", "bladePriority", ""), "3");
}

// ------------------------------------------------------------------ group-file import

TEST_F(Chassis, ImportStopsAtTheBadLineAndReportsFailure) {
    const std::string file = putFile("/fwupd/cfg.txt", "[cfgSerial]\n"
                                                       "cfgSerialBaudRate=19200\n"
                                                       "\n"
                                                       "[cfgLocation]\n"
                                                       "cfgLocationAisle=A7\n"
                                                       "cfgLocationRackslot=0042\n"
                                                       "cfgSerialConsoleColumns=abc\n"
                                                       "cfgLocationRoom=R2\n"
                                                       "\n"
                                                       "[cfgSessionManagement]\n"
                                                       "cfgSsnMgtSshIdleTimeout=700\n");
    auto r = run({"config", "-f", file}, VELMAR_IF_REMOTE);
    // A carriage return, 77 blanks and another carriage return: on a terminal this wipes the
    // current line and puts the cursor back at its start before the message is written.
    const std::string clear = "\r" + std::string(77, ' ') + "\r";
    EXPECT_EQ(r.out, clear + "ERROR: Invalid object name specified.\n" + clear +
                         "ERROR: Invalid value in config file. \nGroup: cfgLocation, Object: cfgSerialConsoleColumns, "
                         "Value: \"abc\", Line [7]\n");
    // The status of the failing line becomes the status of the import, so the caller sees the
    // unknown object and not a general failure.
    EXPECT_EQ(r.status, 0x6205u);
    // what came before stays written; nothing after the bad line is applied
    EXPECT_EQ(cfg("SERIAL_baudrate"), "19200");
    EXPECT_EQ(cfg("CHASSIS_LOCATION_aisle"), "A7");
    EXPECT_EQ(cfg("CHASSIS_LOCATION_rackslot"), "42");
    EXPECT_NE(cfg("CHASSIS_LOCATION_room"), "R2");
    EXPECT_NE(cfg("SSH_timeout"), "700");

    // a refused value of a section's own object
    putFile("/fwupd/cfg.txt", "[cfgSerial]\ncfgSerialBaudRate=1234\n");
    // Same path, new content. Here the object belongs to the section and its value is refused,
    // which is worded differently and ends with 0x6201 and not 0x6205.
    r = run({"config", "-f", file}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n" + clear +
                         "ERROR: Failed to configure object. Group: cfgSerial, Object = cfgSerialBaudRate\n");
    EXPECT_EQ(r.status, 0x6201u);
}

TEST_F(Chassis, ImportIndexedSectionsNeedTheirIndexObject) {
    const std::string clear = "\r" + std::string(77, ' ') + "\r";
    // Without an index line the section cannot be tied to a user. The message gives the line of
    // the section header, 1, and not that of the first object.
    putFile("/fwupd/u.txt", "[cfgUserAdmin]\ncfgUserAdminUserName=x\n");
    auto r = run({"config", "-f", "/fwupd/u.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, clear + "Object cfgUserAdminIndex in cfgUserAdmin group must be specified. Line: [1]\n");
    EXPECT_EQ(r.status, 0x6201u);
    // Index 0 is below the range. The import ends with a failure status but prints nothing, which
    // is why the output is compared with an empty string.
    putFile("/fwupd/u.txt", "[cfgUserAdmin]\ncfgUserAdminIndex=0\ncfgUserAdminUserName=x\n");
    r = run({"config", "-f", "/fwupd/u.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0x6201u);
    // the read-only index line of an export names the index; write-only lines are never applied
    putFile("/fwupd/u.txt", "[cfgUserAdmin]\n# cfgUserAdminIndex=4\ncfgUserAdminUserName=backup\n"
                            "# cfgUserAdminPassword=******** (Write-Only)\n");
    r = run({"config", "-f", "/fwupd/u.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, clear + "ZHC configuration from file completed successfully\n");
    // The index came from the line that starts with #, so such lines cannot simply be skipped as
    // comments: the index is taken from them.
    EXPECT_EQ(userName(4), "backup");
    // This call counts users from 0, so index 4 of the file is 3 here. No password exists: the
    // line of asterisks was not taken as one.
    EXPECT_EQ(ssn_password_exists(0, 3), 0);
    // a duplicate name is reported and passed over, and the import does not end as a success
    putFile("/fwupd/u.txt", "[cfgUserAdmin]\n# cfgUserAdminIndex=5\ncfgUserAdminUserName=root\n"
                            "[cfgSerial]\ncfgSerialBaudRate=19200\n");
    r = run({"config", "-f", "/fwupd/u.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out,
              "ERROR: The specified user already exists. Duplicate user names are not allowed.\n" + clear + clear);
    // The import goes on after the duplicate name, as the baud rate below shows, but the error is
    // kept and returned at the end. No completion message is printed either.
    EXPECT_EQ(r.status, 0x620fu);
    EXPECT_EQ(cfg("SERIAL_baudrate"), "19200");
    // A file that cannot be opened gives the same status with and without -c.
    EXPECT_EQ(run({"config", "-f", "/fwupd/missing.txt"}, VELMAR_IF_REMOTE).status, 0x6201u);
    EXPECT_EQ(run({"config", "-f", "/fwupd/missing.txt", "-c"}, VELMAR_IF_REMOTE).status, 0x6201u);
    putFile("/fwupd/empty.txt", "");
    r = run({"config", "-f", "/fwupd/empty.txt"}, VELMAR_IF_REMOTE);
    // With no section to process, an empty file counts as a complete import, and the message comes
    // without the wipe sequence in front.
    EXPECT_EQ(r.out, "ZHC configuration from file completed successfully\n");
}

TEST_F(Chassis, CheckOnlyRunsValidateEveryLineAndWriteNothing) {
    const std::string before = storeDump();
    // Both values are valid and the check-only run reports success, so the comparison of the store
    // at the end can tell a check from a real import.
    putFile("/fwupd/c.txt", "[cfgSerial]\ncfgSerialBaudRate=19200\n[cfgLocation]\ncfgLocationAisle=B1\n");
    auto r = run({"config", "-f", "/fwupd/c.txt", "-c"}, VELMAR_IF_REMOTE);
    EXPECT_NE(r.out.find("ZHC configuration file is valid\n"), std::string::npos);
    EXPECT_EQ(r.status, VELMAR_OK);
    putFile("/fwupd/c.txt",
            "[cfgSerial]\ncfgSerialBaudRate=19200\n[cfgTraps]\n# cfgTrapsIndex=1\ncfgTrapsEnable=maybe\n");
    r = run({"config", "-f", "/fwupd/c.txt", "-c"}, VELMAR_IF_REMOTE);
    // The first section is good and the fault is in the second, so the check has to go on past a
    // valid section to find it.
    EXPECT_NE(r.out.find("Invalid value in config file. \nGroup: cfgTraps, Object: cfgTrapsEnable"), std::string::npos);
    EXPECT_EQ(r.status, 0x6205u);
    // The single-object form of the check. The value is accepted and differs from the stored rate,
    // so a write made by mistake would show in the next comparison.
    r = run({"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "19200", "-c"});
    EXPECT_EQ(r.out, "The specified object value is valid.\n");
    EXPECT_EQ(storeDump(), before);
}

// A check-only run judges a value by the same rule as the write, also where that rule is the platform's own
// check behind the write channel (the network and serial settings services, the configuration manager), and
// writes nothing.
TEST_F(Chassis, CheckOnlyJudgesAValueAsTheWriteWould) {
    struct Case {
        const char *group, *object, *value;
        bool valid;
    };
    const Case cases[] = {
        {"cfgLanNetworking", "cfgNicIpAddress", "notanip", false},
        {"cfgLanNetworking", "cfgNicNetmask", "255.0.255.0", false},
        {"cfgLanNetworking", "cfgNicVLanID", "5000", false},
        {"cfgLanNetworking", "cfgNicIpAddress", "192.168.0.120", true},
        {"cfgNetTuning", "cfgNetTuningNicMtu", "1500", true},
        {"cfgSerial", "cfgSerialBaudRate", "12345", false},
        {"cfgSerial", "cfgSerialConsoleEnable", "2", false},
        {"cfgSerial", "cfgSerialBaudRate", "019200", true},
        {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", "abc", false}, // the configuration manager's check
        {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", "1800", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.object) + "=" + c.value);
        const std::string before = storeDump();
        const auto check = run({"config", "-c", "-g", c.group, "-o", c.object, c.value});
        // Must stand between the check and the write, since a valid value changes the store in the
        // next step.
        EXPECT_EQ(storeDump(), before);
        const auto write = run({"config", "-g", c.group, "-o", c.object, c.value});
        if (c.valid) {
            EXPECT_EQ(check.out, "The specified object value is valid.\n");
            EXPECT_EQ(check.status, VELMAR_OK);
            EXPECT_EQ(write.out, kSuccess);
        } else {
            EXPECT_EQ(check.out, "ERROR: The specified object value is not valid.\n");
            // The outputs and statuses of the two runs are compared with each other, so the rule
            // may change its wording or code as long as both sides change together.
            EXPECT_EQ(check.out, write.out);
            EXPECT_EQ(check.status, write.status);
            EXPECT_NE(check.status, VELMAR_OK);
            EXPECT_EQ(storeDump(), before);
        }
    }
    // the import's check-only run meets the same rule
    const std::string before = storeDump();
    putFile("/fwupd/c.txt", "[cfgLanNetworking]\ncfgNicIpAddress=notanip\n");
    auto r = run({"config", "-f", "/fwupd/c.txt", "-c"}, VELMAR_IF_REMOTE);
    // An import reports the object that failed, so a search for that part is enough; the message
    // of the value check itself is not looked at here.
    EXPECT_NE(r.out.find("Failed to configure object. Group: cfgLanNetworking, Object = cfgNicIpAddress"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 0x6201u);
    EXPECT_EQ(storeDump(), before);
}

// Where the power manager judges a value behind the write channel (the power settings lists, its remote-logging
// calls), a check-only run asks the manager's own rule: on every family it answers as the write does, for a value
// the manager refuses and for one it takes (the object's present value), and writes nothing (no journal entry but
// the failure's trace).
TEST_P(EachFamily, CheckOnlyMeetsThePowerManagersRuleAsTheWriteDoes) {
    // The bad values alone are listed; the good one for each object is read from the running
    // chassis, since limits can differ between families.
    struct Case {
        const char *group, *object, *bad;
    };
    // The list mixes caps that are too low, caps and percentages that are too high, switches given
    // as 2 and intervals out of range. The last interval is 4294967296 + 5, so a conversion to 32
    // bits would turn it into an ordinary 5.
    static constexpr Case kCases[] = {
        {"cfgChassisPower", "cfgChassisPowerCap", "1"},
        {"cfgChassisPower", "cfgChassisPowerCapF", "1"},
        {"cfgChassisPower", "cfgChassisPowerCap", "99999"},
        {"cfgChassisPower", "cfgChassisPowerCapPercent", "200"},
        {"cfgChassisPower", "cfgChassisPowerCapFPercent", "200"},
        {"cfgChassisPower", "cfgChassisDynamicPSUEngagementEnable", "2"},
        {"cfgChassisPower", "cfgChassisAllow110VACOperation", "2"},
        {"cfgChassisPower", "cfgChassisEPPEnable", "2"},
        {"cfgChassisPower", "cfgChassisPerformanceOverRedundancy", "2"},
        {"cfgRemoteHosts", "cfgRhostsSyslogPowerLoggingInterval", "99999999"},
        {"cfgRemoteHosts", "cfgRhostsSyslogPowerLoggingInterval", "4294967301"}, // never wrapped into the range
    };
    // Counts the entries that would mean a change. Traces and system log lines are excluded,
    // because a refused check is allowed to leave those.
    const auto changeEntries = [] {
        sim::Stmt s("SELECT COUNT(*) FROM journal WHERE kind NOT IN ('trace', 'syslog')"); // failures are traced
        return s.step() ? s.integer(0) : -1;
    };
    for (const Case &c : kCases) {
        // Asks for the value in force, which the manager should accept when it is written back.
        const auto shown = run({"getconfig", "-g", c.group, "-o", c.object});
        // Keeps the output up to the first blank or newline, so that a value shown with a unit,
        // such as "9000 W", becomes "9000". If the family does not have the object, 1 is used
        // instead; the check and the write must then agree on refusing it.
        const std::string good = shown.status == VELMAR_OK ? shown.out.substr(0, shown.out.find_first_of(" \n")) : "1";
        for (const std::string &value : {std::string(c.bad), good}) {
            SCOPED_TRACE(std::string(c.object) + "=" + value);
            const std::string before = storeDump();
            const int64_t journal = changeEntries();
            const auto check = run({"config", "-c", "-g", c.group, "-o", c.object, value});
            // The store and the count of change entries are both looked at before the write below,
            // which is allowed to change them.
            EXPECT_EQ(storeDump(), before);
            EXPECT_EQ(changeEntries(), journal);
            const auto write = run({"config", "-g", c.group, "-o", c.object, value});
            // Holds for both values and on each family, whether they are accepted or not: the test
            // asks for agreement first and then looks at the outcome.
            EXPECT_EQ(check.status, write.status);
            if (write.status == VELMAR_OK) {
                EXPECT_EQ(check.out, "The specified object value is valid.\n");
                EXPECT_EQ(write.out, kSuccess);
            } else {
                EXPECT_EQ(check.out, write.out);
                EXPECT_EQ(storeDump(), before);
            }
            // The bad value has to be refused on each family. Nothing of the kind is asked for the
            // good one, because an object can be missing from a family.
            if (value == c.bad) {
                EXPECT_NE(write.status, VELMAR_OK);
            }
        }
    }
}

TEST_F(Chassis, PasswordRemovalDropsEverySecretLine) {
    // The lines cover the forms a secret can take: a plain password, the name in capitals, a
    // commented-out line and a note behind a semicolon that mentions a password object. The
    // community string counts as a secret too. The placeholder line with asterisks holds no secret
    // and has to stay.
    const std::string text = "[cfgUserAdmin]\n"
                             "# cfgUserAdminIndex=2\n"
                             "cfgUserAdminUserName=operator\n"
                             "cfgUserAdminPassword=S3cret\n"
                             "CFGUSERADMINPASSWORD=Other\n"
                             "#cfgUserAdminPassword=Commented\n"
                             "; note cfgLDAPBindPassword=x\n"
                             "# cfgUserAdminPassword=******** (Write-Only)\n"
                             "[cfgOobSnmp]\n"
                             "cfgOobSnmpAgentCommunity=private\n"
                             "cfgOobSnmpAgentEnable=1\n";
    putFile("/fwupd/p.txt", text);
    auto r = run({"config", "-f", "/fwupd/p.txt", "-p"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    // The file is rewritten under its own name, and the lines kept stay in their order and
    // unchanged, headers and index line included.
    EXPECT_EQ(readFile("/fwupd/p.txt"), "[cfgUserAdmin]\n"
                                        "# cfgUserAdminIndex=2\n"
                                        "cfgUserAdminUserName=operator\n"
                                        "# cfgUserAdminPassword=******** (Write-Only)\n"
                                        "[cfgOobSnmp]\n"
                                        "cfgOobSnmpAgentEnable=1\n");
    // The trace must not quote a line that was removed.
    for (const auto &e : sim::journalEntries("trace")) EXPECT_EQ(e.text.find("S3cret"), std::string::npos);
    // The working copy beside the original must be gone after the command, as it could hold the
    // text that is being edited.
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath("/fwupd/p.txt_velmar.tmp")));
}

// ------------------------------------------------------------------ round trip with getconfig -f

class ConfigRoundTrip : public EachFamily {};

TEST_P(ConfigRoundTrip, AnUnchangedExportImportsWithoutChangingAnything) {
    // The exported text is taken from the command's output and stored under the controller path in
    // the next step; the file name in this command is not where the test looks for it.
    auto exported = run({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE);
    ASSERT_EQ(exported.status, VELMAR_OK) << exported.out;
    putFile("/fwupd/cfg.txt", exported.out);
    const std::string before = storeDump();
    auto r = run({"config", "-f", "/fwupd/cfg.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    EXPECT_NE(r.out.find("ZHC configuration from file completed successfully\n"), std::string::npos);
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    // Writing each value back must give the very form it had in the store. An object whose export
    // and import disagree, on a leading zero or an inverted switch for example, would show here.
    EXPECT_EQ(storeDump(), before);
    // A second export must equal the first, which also covers values that are exported but not
    // held in the dumped tables.
    EXPECT_EQ(run({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE).out, exported.out);
}

TEST_P(ConfigRoundTrip, AnEditedExportLandsInOneUnitOfWork) {
    auto exported = run({"getconfig", "-f", "cfg.txt", "-g", "cfgSerial"}, VELMAR_IF_REMOTE).out;
    // Finds the line by its name and equals sign, so the current rate does not need to be known.
    const size_t at = exported.find("cfgSerialBaudRate=");
    ASSERT_NE(at, std::string::npos);
    // Replaces from the start of the name up to the next newline, which itself stays. If there
    // were no newline the length would be larger than the rest of the text, and replace would stop
    // at its end.
    exported.replace(at, exported.find('\n', at) - at, "cfgSerialBaudRate=38400");
    putFile("/fwupd/cfg.txt", exported);
    auto r = run({"config", "-f", "/fwupd/cfg.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    EXPECT_EQ(cfg("SERIAL_baudrate"), "38400");
    // the configuration manager was asked for one unit of work: no transaction is left open
    EXPECT_NE(sqlite3_get_autocommit(sim::db()), 0);
}

// Tests written with TEST_P run only for a suite that is instantiated, so a new suite of this kind
// needs a line like this one.
VTEST_ALL_FAMILIES(ConfigRoundTrip);

// ------------------------------------------------------------------ help

TEST_F(Chassis, RemoteHelpOfAChassisWithStorageSledsByteForByte) {
    open("sled");
    // The separator line comes from a shared helper, so a change of its form is made in one place
    // and not in each help test.
    const std::string rule = vtest::helpRule();
    // Neighbouring literals are joined before + is applied, so each + has a std::string on one
    // side. The trailing blank after "(used with -g and -o)" is part of the expected bytes and
    // must not be trimmed.
    const std::string expected =
        "\nconfig -- modify ZHC configuration properties\n\n\nUsage:\n\n"
        "velmar config -g <group> -o <object> <value> [-m <module>]\n"
        "velmar config -g <group> -i <index> -o <object> <value>\n"
        "velmar config -f <filename> [-c] [-p]\n" +
        rule + "Valid Options:\n\n" + vtest::sledModuleHelpLines() +
        "-g : <group>  : configuration group the object belongs to\n"
        "-o : <object> : configuration object to configure\n"
        "-i : <index>  : index of indexed group (used with -g and -o) \n"
        "                 'nx' is allowed for servers\n"
        "<value> : value to set to configuration object\n"
        "-c : perform validation but do not configure\n"
        "-p : remove passwords from configuration file\n"
        "-f : filename to use as configuration source\n" +
        rule +
        "Usage Examples:\n\n"
        "- Configure a single property of a group:\n"
        "  velmar config -g cfgSerial -o cfgSerialBaudRate 115200\n\n"
        "- Modify a user password:\n"
        "  velmar config -g cfgUserAdmin -i 1 -o cfgUserAdminPassword <password>\n\n"
        "- Configure a single property of a group for a particular server:\n"
        "  velmar config -g cfgSessionManagement -o cfgSsnMgtWebServerTimeout newvalue -m server-1\n\n"
        "- Configure the remote Syslog property for a particular server:\n"
        "  velmar config -g cfgRemoteHosts -o cfgRhostsSyslogEnable 1 -m server-1\n\n"
        "- Configure the remote Syslog property for all servers:\n"
        "  velmar config -g cfgRemoteHosts -o cfgRhostsSyslogEnable 1 -m server-all\n\n"
        "- Configure the quick deploy parameters:\n"
        "  velmar config -g cfgQuickDeploy -o cfgActionOnServerInsertion 3\n\n"
        "- Configure the storage mode of the storage module:\n"
        "  velmar config -g cfgStorageModule -m storage-<2 to 4> -o cfgStorageModuleStorageMode <0/1/2>\n\n"
        "- Configure the service tag of the storage module:\n"
        "  velmar config -g cfgStorageModule -m storage-<2 to 4> -o cfgStorageModuleServiceTag <service tag>\n\n"
        "- Configure the asset tag of the storage module:\n"
        "  velmar config -g cfgStorageModule -m storage-<2 to 4> -o cfgStorageModuleAssetTag <asset tag>\n\n"
        "- Configure a ZUL from a configuration file:\n"
        "  velmar config -f config.txt\n\n";
    auto r = run({"help", "config"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, expected);
}

TEST_F(Chassis, ConfigHelpFollowsTheInterface) {
    auto local = run({"help", "config"});
    EXPECT_EQ(local.status, VELMAR_OK);
    // The title line with the newlines around it: 45 characters and two newlines make 47. A change
    // of the title means changing the number as well.
    EXPECT_EQ(local.out.substr(0, 47), "\nconfig -- modify ZHC configuration properties\n");
    // Matches the option rule that -f works on the remote interface alone: local help does not
    // offer it, while the remote help below does.
    EXPECT_EQ(local.out.find("-f : filename"), std::string::npos);
    EXPECT_NE(local.out.find("  velmar config -g cfgUserAdmin -i 1 -o cfgUserAdminPassword <password>\n\n"),
              std::string::npos);
    auto remote = run({"help", "config"}, VELMAR_IF_REMOTE);
    EXPECT_NE(remote.out.find("velmar config -f <filename> [-c] [-p]\n"), std::string::npos);
    EXPECT_NE(remote.out.find("  velmar config -f config.txt\n\n"), std::string::npos);
}

// ------------------------------------------------------------------ status map and validators

TEST_F(Chassis, CheckStatusPrintsTracesAndLogsByStatus) {
    struct Case {
        uint32_t status;
        const char *object;
        std::string out;
        // Null stands for a status that leaves no log line and no trace; the empty output of other
        // rows does not mean that.
        const char *logged; // the system log line, none when nothing is logged
    };
    // Printing and logging are separate decisions: 0x620D prints nothing but is logged. Privilege
    // status 0x2E43 is logged as 0x6209. For 0x5517 the text depends on the object: the BTU cap,
    // matched without regard to case, points to its forced form, while an object that is already
    // the forced form prints nothing. 0x5210 and 0x52100 are two different statuses, so the map
    // must compare the whole number.
    const Case cases[] = {
        {0, "x", "", nullptr},
        {0x620D, "cfgA", "", "velmar cfgA failed, STATUS = 0x620D"},
        {0x2E43, "cfgB", "ERROR: Insufficient user privileges to perform operation.\n",
         "velmar cfgB failed, STATUS = 0x6209"},
        {0x5517, "cfgchassispowercapbtu",
         "ERROR: The specified budget is insufficient and will impact server performance.\nUse cfgChassisPowerCapFBTU "
         "to "
         "force the power cap\n",
         "velmar cfgchassispowercapbtu failed, STATUS = 0x5517"},
        {0x5517, "cfgChassisPowerCapF", "", "velmar cfgChassisPowerCapF failed, STATUS = 0x5517"},
        {0x5210, "cfgC", "ERROR: Unable to perform requested operation.\n", "velmar cfgC failed, STATUS = 0x5210"},
        {0x52100, "cfgD",
         "ERROR: Another object exists with the specified value. Duplicate values are\nnot allowed for the requested "
         "object.\n",
         "velmar cfgD failed, STATUS = 0x52100"},
        {0x5332, "cfgE", "ERROR: 0x5332 : Given slot is disabled. It cannot be mapped.\n",
         "velmar cfgE failed, STATUS = 0x5332"},
        {0x2E20, "cfgF", "ERROR: The specified object value is not valid.\n", "velmar cfgF failed, STATUS = 0x2E20"},
    };
    for (const Case &c : cases) {
        // The journal keeps growing over the rows, so each row is measured against the counts just
        // before it.
        const size_t logs = sim::journalEntries("syslog").size();
        const size_t traces = sim::journalEntries("trace").size();
        vtest::StdoutCapture cap;
        cap.start();
        VelmarConfigCheckStatus(c.status, c.object);
        // The message goes through the command's output buffer. It has to be flushed before the
        // capture stops, or the text could be missing from what is compared.
        VelmarFlushOutputBuffer();
        EXPECT_EQ(cap.stop(), c.out) << std::hex << c.status;
        auto after = sim::journalEntries("syslog");
        if (c.logged == nullptr) {
            EXPECT_EQ(after.size(), logs);
            EXPECT_EQ(sim::journalEntries("trace").size(), traces);
        } else {
            // Exactly one new line, checked with an assertion that stops the test, so that back()
            // on the next line is surely the entry of this row.
            ASSERT_EQ(after.size(), logs + 1) << std::hex << c.status;
            EXPECT_EQ(after.back().text, c.logged);
            EXPECT_EQ(sim::journalEntries("trace").size(), traces + 1);
        }
    }
}

TEST(ConfigValidators, DecimalsLengthsAndCharacters) {
    // Starts at a value the function never returns for the inputs accepted here, so the comparison
    // with 12 shows that it was written.
    long n = -1;
    EXPECT_EQ(validateLI("12", &n, 1), 0u);
    EXPECT_EQ(n, 12);
    // A leading blank is accepted in front of digits, although a blank alone is refused below.
    EXPECT_EQ(validateLI(" 7", &n, 1), 0u);
    EXPECT_EQ(n, 7);
    // Covers a sign, a trailing letter, empty text, an overflowing number, and a sign or blank
    // with no digits. An empty text must not be read as 0.
    for (const char *bad : {"-1", "12a", "", "99999999999999999999999", "+", " "})
        EXPECT_EQ(validateLI(bad, &n, 1), 0x620Du) << bad;
    // A missing argument is a caller's error and gets 0x6201, apart from the 0x620D of a bad
    // value; the output pointer is checked as well as the text.
    EXPECT_EQ(validateLI(nullptr, &n, 1), 0x6201u);
    EXPECT_EQ(validateLI("1", nullptr, 1), 0x6201u);

    // Both start at 1, so that the 0 and 64 checked below can only come from the call.
    uint32_t lo = 1, hi = 1;
    // The limit is inclusive: 64 characters pass and 65 fail. The second call also shows that
    // group and key match without regard to case.
    EXPECT_EQ(VelmarCheckPropLength("cfgZulSecurity", "CSR_cn", std::string(64, 'a').c_str(), &lo, &hi), 0u);
    EXPECT_EQ(VelmarCheckPropLength("CFGZULSECURITY", "csr_cn", std::string(65, 'a').c_str(), &lo, &hi), 0x620Du);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 64u);
    // The caller may pass null for the bounds when just the verdict is wanted.
    EXPECT_EQ(VelmarCheckPropLength("cfgZulSecurity", "CSR_l", std::string(128, 'a').c_str(), nullptr, nullptr), 0u);
    // A key with no length rule is accepted at any length tried here; having no rule is not
    // treated as an error.
    EXPECT_EQ(VelmarCheckPropLength("cfgZulSecurity", "CSR_keysize", std::string(500, 'a').c_str(), nullptr, nullptr),
              0u);
    EXPECT_EQ(VelmarCheckPropLength(nullptr, "CSR_cn", "x", nullptr, nullptr), 0x6201u);

    // The organisation takes letters, digits, blanks, hyphens, underscores and dots, but no comma.
    // The common name refuses a blank, the e-mail key takes even commas, and an empty value
    // passes, because the check looks at the characters present.
    EXPECT_EQ(VelmarCheckValidChars("cfgZulSecurity", "CSR_o", "Acme Corp-1_x."), 0u);
    EXPECT_EQ(VelmarCheckValidChars("cfgZulSecurity", "CSR_o", "Acme, Inc"), 0x620Du);
    EXPECT_EQ(VelmarCheckValidChars("cfgZulSecurity", "CSR_cn", "a b"), 0x620Du);
    EXPECT_EQ(VelmarCheckValidChars("cfgZulSecurity", "CSR_email", "any thing, at all"), 0u);
    EXPECT_EQ(VelmarCheckValidChars("cfgZulSecurity", "CSR_cn", ""), 0u);
    EXPECT_EQ(ZulCheckArray('x', nullptr), 0x6201u);
    // A byte above 0x7F has to match itself, also where char is signed and the byte is a negative
    // number.
    EXPECT_EQ(ZulCheckArray('\xE9', "\xE9"), 0u);
}

// ------------------------------------------------------------------ family rules

TEST_F(Chassis, FamilyRulesOfTheLocalWrite) {
    // blade enclosure: written
    EXPECT_EQ(run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisPowerClear", "1"}).out, kSuccess);
    EXPECT_EQ(run({"config", "-g", "cfgKVMInfo", "-o", "cfgKvmMapping", "2"}).status, 0x620du); // code 1 has no mapping
    // Starts a new chassis of another family, so nothing written to the blade enclosure above
    // carries over.
    open("sled");
    auto r = run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisPowerClear", "1"});
    EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
    EXPECT_EQ(r.status, 0x6205u);
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneEnhancedLog", "1"});
    EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
    // On the sled chassis the object is written and 007 is stored as 7; on the blade enclosure the
    // same object is refused as an invalid name.
    r = run({"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneChassisMgmtAtServer", "007"});
    EXPECT_EQ(r.out, kSuccess);
    EXPECT_EQ(cfg("ZHC_RackStyleManagementMode"), "7");
    open("storage");
    r = run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisEPPEnable", "1"});
    // On the storage chassis the refusal has a wording of its own, without the ERROR prefix,
    // though the status is the same 0x6205.
    EXPECT_EQ(r.out, "Invalid object specified.\n");
    EXPECT_EQ(r.status, 0x6205u);
    r = run({"config", "-g", "cfgAlerting", "-o", "cfgAlertingFilterMask", "0x1"});
    EXPECT_EQ(r.out, "Invalid object specified.\n");
    // Here the object exists and the value is what is refused: policy 0 is not valid for the
    // storage chassis, hence the value error with 0x6202.
    r = run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisRedundancyPolicy", "0"});
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n");
    EXPECT_EQ(r.status, 0x6202u);
}

// The servers' power buttons of a sled chassis (cfgChassisSledPowerButtonEnable, the inverted setting
// DEPLOY_BLADE_POWER_button_disable): written through the configuration manager and then the power manager while a
// multi-node sled is present; the other families have no such object.
TEST_F(Chassis, SledPowerButtonsAreASettingOfTheSledChassis) {
    const std::vector<std::string> get = {"getconfig", "-g", "cfgChassisPower", "-o",
                                          "cfgChassisSledPowerButtonEnable"};
    // Captures by reference but builds the whole command at each call, so it can be used again
    // after the chassis or the login has changed.
    auto set = [&](const char *value) {
        return run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisSledPowerButtonEnable", value});
    };
    open("sled"); // slot 2 holds a multi-node sled
    // The order leaves the object at 1, and so the stored flag at 0; the checks after the loop
    // count on that state.
    for (const char *value : {"0", "1"}) {
        SCOPED_TRACE(value);
        // Remembers the sequence number of the last message sent, or 0 if there is none, so that
        // the query below returns just what this write sends.
        const int64_t seq = sim::journalEntries("sent").empty() ? 0 : sim::journalEntries("sent").back().seq;
        EXPECT_EQ(set(value).out, kSuccess);
        // The object says enable and the stored setting says disable, so 0 is stored as 1 and 1 as
        // 0.
        const std::string stored = std::string(value) == "0" ? "1" : "0";
        EXPECT_EQ(cfg("DEPLOY_BLADE_POWER_button_disable"), stored);
        const auto sent = sim::journalEntries("sent", seq);
        // One message for each write. The assertion also protects the access to sent[0].
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].text, "SYSTEM.PowerMgmtInfo");
        EXPECT_EQ(sent[0].detail, "DEPLOY_BLADE_POWER_button_disable=" + stored);
        // Reading the object turns the flag round once more, so the user sees the value that was
        // written.
        EXPECT_EQ(run(get).out, std::string(value) + "\n");
    }
    EXPECT_NE(run({"getconfig", "-g", "cfgChassisPower"}).out.find("\ncfgChassisSledPowerButtonEnable=1\n"),
              std::string::npos);
    // another value is the configuration manager's to refuse; nothing changes
    auto r = set("yes");
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n");
    EXPECT_EQ(r.status, static_cast<VelmarStatus>(PLAT_ERR_CFG_INVALID_VALUE));
    EXPECT_EQ(run({"config", "-c", "-g", "cfgChassisPower", "-o", "cfgChassisSledPowerButtonEnable", "yes"}).status,
              r.status);
    // Neither the refused write nor the check may have touched the flag, which still has the value
    // from the end of the loop.
    EXPECT_EQ(cfg("DEPLOY_BLADE_POWER_button_disable"), "0");
    // the power-manager write needs configuration administration
    loginAs("operator");
    r = set("0");
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(r.status, static_cast<VelmarStatus>(PLAT_ERR_PRIVILEGE));
    // The refused value 0 would have stored 1. Since the key is written before the power manager
    // is told, an unchanged key shows that the right was tested before either step.
    EXPECT_EQ(cfg("DEPLOY_BLADE_POWER_button_disable"), "0");
    // without a multi-node sled the command refuses the object
    open("sled");
    // Slot 2 no longer counts as a multi-node sled, and the object is refused for that reason on a
    // chassis family that does have it.
    ASSERT_TRUE(sim::setFact("slot", "2", "status", "1"));
    r = set("0");
    EXPECT_EQ(r.out, "ERROR: The specified object is only supported for chassis with a multinode sled present.\n");
    // The status is the same as for an unknown object, but the text names the missing sled, so the
    // two cases can be told apart.
    EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
    // the other families have no such object
    for (const char *family : {"blade", "storage"}) {
        SCOPED_TRACE(family);
        open(family);
        r = set("0");
        EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
        EXPECT_EQ(r.status, VELMAR_ERR_INVALID_OBJECT);
        // The object must also be absent from the listing of its group, and not just refused when
        // it is named.
        EXPECT_EQ(run({"getconfig", "-g", "cfgChassisPower"}).out.find("cfgChassisSledPowerButtonEnable"),
                  std::string::npos);
    }
    EXPECT_EQ(run(get).out, "ERROR: Invalid object name specified.\n"); // storage: no multi-node sleds at all
}

TEST_F(Chassis, PowerCapBoundsFollowTheReferenceWatts) {
    // The reference of 100 percent is 1021 x 10000 / 573 + 0.5 in double precision, 17818 W, so the BTU bound
    // is 17818 x 3.4121411564884 = 60797 (single precision would give 17819 W and 60800 BTU/h).
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "powerFigureA", "1021"));
    // With 1021 above, the quotient is 17818.499, and adding 0.5 gives 17818.999, just short of
    // 17819. The pair was picked so close to the step that lower precision rounds it up, which is
    // what makes the test sensitive.
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "powerFigureB", "573"));
    // The figures were changed in the store behind the platform's back; this reload brings them
    // into use before the command runs.
    sim_reload_platinfo();
    // Lifts the other upper limit to 20000 W, above the 17818 W of the reference, so that the
    // reference is the bound being tested.
    ASSERT_TRUE(sim::setFact("power", "chassis", "capUpperBound", "20000"));
    const std::string before = storeDump();
    // One BTU/h above the bound, while the next write is exactly on it; the pair fixes the limit
    // to a single step.
    auto r = run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisPowerCapBTU", "60798"});
    EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n");
    EXPECT_EQ(r.status, 0x6202u);
    EXPECT_EQ(storeDump(), before);
    r = run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisPowerCapBTU", "60797"});
    EXPECT_EQ(r.out, kSuccess);
    // The cap is stored in watts: 60797 / 3.4121411564884 is 17817.8, which is stored as 17818.
    EXPECT_EQ(cfg("CHASSIS_POWER_budget_watts_ac"), "17818"); // 60798 BTU/h is written
}

TEST_F(Chassis, EnhancedCoolingNoticeBeforeMaxConservation) {
    // The notice depends on enhanced cooling being on, so it is switched on before the command.
    ASSERT_TRUE(sim::cfgSet("THERMAL_ecm", "1"));
    auto r = run({"config", "-g", "cfgChassisPower", "-o", "cfgChassisMaxPowerConservationMode", "1"});
    // The notice comes before the success line, and the whole output is compared, so neither the
    // order nor an extra line would go unnoticed.
    EXPECT_EQ(r.out, "Max Power Conservation Mode will deactivate Enhanced Cooling Mode.\n" + kSuccess);
    EXPECT_EQ(sim::factOr("power", "chassis", "maxConservationMode", ""), "1");
    EXPECT_EQ(cfg("THERMAL_ecm"), "0"); // the power manager switched enhanced cooling off
    r = run({"config", "-g", "cfgThermal", "-o", "cfgThermalEnhancedCoolingMode", "1"});
    EXPECT_EQ(r.status, VELMAR_OK); // a plain key write on the blade enclosure
}

TEST_F(Chassis, StorageSledRouteChecksTheSlot) {
    // The storage-sled route depends on a capability of the chassis. With 0x50 the route is known;
    // with the 0x40 set further down, the same -m storage-3 is a syntax error.
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "capabilities", "0x50"));
    sim_reload_platinfo();
    // Without -m the group has no target, and the answer says which option is missing.
    auto r = run({"config", "-g", "cfgStorageModule", "-o", "cfgStorageModuleAssetTag", "A1"});
    EXPECT_EQ(r.out, "ERROR: Invalid syntax. This group requires -m storage-n option to be specified.\n");
    // The module name is valid but slot 3 holds no storage sled, so the refusal comes from the
    // slot and not from the syntax.
    r = run({"config", "-g", "cfgStorageModule", "-m", "storage-3", "-o", "cfgStorageModuleAssetTag", "A1"});
    EXPECT_EQ(r.out, "ERROR: storage-3 module(s) not present in the chassis.\n");
    EXPECT_EQ(r.status, 0x6202u);
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "capabilities", "0x40"));
    // The reload is needed again after each change of the capabilities, as the command works from
    // the loaded platform information.
    sim_reload_platinfo();
    r = run({"config", "-g", "cfgSerial", "-m", "storage-3", "-o", "cfgSerialBaudRate", "9600"});
    EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
}

TEST_F(Chassis, FipsSwitchAsksOnTheLocalShellsAndRecordsTheRestart) {
    struct Case {
        // The key press handed to the program as its input.
        const char *key;
        std::string out;
    };
    const std::string prompt =
        "You are about to configure ZHC to operate on FIPS mode.\nFIPS mode operation cause ZHC to "
        "restart in default configuration settings.\nPlease Press y to continue.Please press n to "
        "cancel. \n";
    // The prompt is answered once with n and once with a key that is neither y nor n. Both end
    // without a change and with the same status, but with different texts.
    for (const Case &c :
         {Case{"n", prompt + "ERROR: The configuration of FIPS Mode is cancelled.\n"},
          Case{"q", prompt + "ERROR: The option shall be y or n. Please execute the command once again and "
                             "enter the proper option.\n"}}) {
        auto r =
            runProgram("velmar", {"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneFipsModeEnable", "1"}, {}, c.key);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0x620du);
    }
    // Taken after the two cancelled runs, whose failures may have been logged, so that the search
    // below starts with the entries of the successful run.
    const size_t logged = sim::journalEntries("syslog").size();
    auto r = runProgram("velmar", {"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneFipsModeEnable", "1"}, {}, "y");
    EXPECT_EQ(r.out, prompt +
                         "Updating the FIPS Mode...\nThe FIPS Mode is enabled. The ZHC is about to restart in default "
                         "configuration settings. Please wait...\n");
    EXPECT_EQ(r.status, VELMAR_OK);
    // The mode is stored, and the restart is recorded as an event, which is looked for next.
    EXPECT_EQ(cfg("ZHC_fips"), "1");
    bool restart = false;
    for (const auto &e : sim::journalEntries("event")) restart = restart || e.text == "controller restart";
    EXPECT_TRUE(restart);
    // A switch that succeeded is logged as no failure.
    const auto syslog = sim::journalEntries("syslog");
    // Starts at the remembered count, so log lines from the cancelled runs are passed over.
    for (size_t i = logged; i < syslog.size(); ++i)
        EXPECT_EQ(syslog[i].text.find("cfgZulTuneFipsModeEnable"), std::string::npos) << syslog[i].text;
    // No key is supplied this time: the refusal comes before the prompt, and the output holds the
    // error alone.
    r = runProgram("velmar", {"config", "-g", "cfgZulTuning", "-o", "cfgZulTuneFipsModeEnable", "1"});
    EXPECT_EQ(r.out, "ERROR: FIPS mode is already enabled.\n");
}

TEST_F(Chassis, RemoteHostUploadsTheFileAndImportsIt) {
    // The file is on the client's side, in the test's own directory, and not under the simulated
    // root where putFile writes.
    const std::string local = dir_ + "/client-cfg.txt";
    // Written with CRLF line ends, as a client's file may have; the values read back at the end
    // must not contain the carriage return.
    std::ofstream(local) << "[cfgSerial]\r\ncfgSerialBaudRate=38400\r\n\r\n[cfgLocation]\r\ncfgLocationRoom=Lab 2\r\n";
    // The upload argument pairs the local path with the controller path, and the import in the
    // same call then reads the uploaded copy. The password is passed through the environment and
    // does not appear among the arguments.
    auto r = runProgram("velmar-remote", {"--upload", local + "=/fwupd/cfg.txt", "config", "-f", "/fwupd/cfg.txt"},
                        {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    // Output that arrives through the remote program ends its lines with CR and LF, unlike the
    // direct runs in the other tests.
    EXPECT_NE(r.out.find("ZHC configuration from file completed successfully\r\n"), std::string::npos);
    // The program ran on its own against the database file, so the test opens that file again
    // before reading what the import left.
    sim_open((dir_ + "/chassis.db").c_str(), family_.c_str());
    EXPECT_EQ(cfg("SERIAL_baudrate"), "38400");
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), "Lab 2");
}

TEST_F(Chassis, StorageModuleRulesOfTheWritePath) {
    // The mapping table has no storage-module rows; the rules are reached with a table that has them.
    static const ConfigObjectEntry kStorageRows[] = {
        {"cfgStorageModule", "cfgStorageModuleServiceTag", "bladeSvcTag", 0},
        {"cfgStorageModule", "cfgStorageModuleAssetTag", "StorageAssetTag", 1},
        {"cfgStorageModule", "cfgStorageModuleStorageMode", "StorageMode", 1},
        {nullptr, nullptr, nullptr, 0},
    };
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "capabilities", "0x50"));
    sim_reload_platinfo();
    // Marks slot 3 as holding a storage sled; the facts after it give that sled its starting
    // values.
    ASSERT_TRUE(sim::setFact("slot", "3", "status", "8"));
    // The service tag starts out empty, which is the one state in which its read-only object
    // accepts a value.
    ASSERT_TRUE(sim::setFact("storagesled", "3", "serviceTag", ""));
    ASSERT_TRUE(sim::setFact("storagesled", "3", "assetTag", "A0"));
    ASSERT_TRUE(sim::setFact("storagesled", "3", "mode", "0"));
    // Addresses the sled in slot 3, and is passed to the write function in place of the -m option.
    const BladeLoc sled{3, 0};
    // Calls the write function with the table above, so the rules run without the command's own
    // lookup. Index 0 and flags 0 are the same for each object; the location picks the sled.
    auto write = [&](const char *object, const char *value) {
        return VelmarConfigSetObjectValueClt(velmarConfigGroupTable, kStorageRows, "cfgStorageModule", object, 0, value,
                                             0, sled);
    };
    EXPECT_EQ(write("cfgStorageModuleServiceTag", "STS0003"), 0u); // read-only, but settable while empty
    EXPECT_EQ(sim::factOr("storagesled", "3", "serviceTag", ""), "STS0003");
    vtest::StdoutCapture cap;
    cap.start();
    // The tag now has a value, so the second write is refused and the first tag stays for good as
    // far as this path is concerned.
    EXPECT_EQ(write("cfgStorageModuleServiceTag", "STS0004"), 0x620du);
    // The text is checked by capturing standard output, because the function was called directly
    // and there is no command result to read it from.
    EXPECT_EQ(cap.stop(), "ERROR: The specified object is READ ONLY and cannot be modified.\n");
    EXPECT_EQ(write("cfgStorageModuleAssetTag", "Rack 7"), 0u);
    EXPECT_EQ(sim::factOr("storagesled", "3", "assetTag", ""), "Rack 7");
    EXPECT_EQ(write("cfgStorageModuleStorageMode", "2"), 0u);
    EXPECT_EQ(sim::factOr("storagesled", "3", "mode", ""), "2");
    cap.start();
    // Mode 2 is accepted above and 7 is not. The sled's own error code is not passed on; the
    // caller gets the ordinary value error.
    EXPECT_EQ(write("cfgStorageModuleStorageMode", "7"), 0x6202u); // the peripheral's 13
    EXPECT_EQ(cap.stop(), "ERROR: The specified object value is not valid.\n");
    // through the command the group's objects are unknown to the mapping table
    auto r = run({"config", "-g", "cfgStorageModule", "-m", "storage-3", "-o", "cfgStorageModuleAssetTag", "x"});
    // The module passes the slot check, since the sled is present now, and the refusal comes from
    // the lookup of the object name.
    EXPECT_EQ(r.out, "ERROR: Invalid object name specified.\n");
    EXPECT_EQ(r.status, 0x6205u);
}
