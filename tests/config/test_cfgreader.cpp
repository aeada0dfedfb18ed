// The configuration value reader: key naming of indexed groups, value transformations, unit conversions,
// objects that do not exist on a family, the server lists and the address-assignment predicates.
#include <cstring>
#include <string>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_config.h"

namespace {

// The tests place values in the simulated stores (configuration keys, facts, properties, user
// rows), ask the reader for one value by group and key, and compare the status, the returned value
// and anything printed. Reader::read() gathers these three results in a Read. The base fixture
// opens a blade chassis, and the two derived ones change only the family, so the same helpers
// serve all three. The reader keeps server lists and marks between calls for the length of one
// command line. A test that changes a server's facts after reading them must therefore reset that
// state before it can expect the new value.
struct Read {
    uint32_t status;
    std::string value;
    std::string printed;
};

// Each helper writes to a different simulated store, so a test has to pick the one its value comes
// from: cfg() for configuration keys, factSet() and plat() for facts, addUser() for the user
// table.
class Reader : public vtest::Chassis {
protected:
    // The virtual family() decides which chassis is opened; the call reaches the derived version
    // because SetUp runs on a complete object. The reset drops lists and marks that an earlier
    // test in the same process may have left in the library.
    void SetUp() override {
        open(family());
        VelmarConfigResetCommandLineState();
    }
    virtual std::string family() const { return "blade"; }

    // An index of 0 stands for a group without indexes. A listing value of 1 asks for the form of
    // a group listing, in which some keys print "# name=value" lines themselves. Passing a
    // location selects the entry point that takes one.
    Read read(const char *group, const char *key, int32_t index = 0, int32_t listing = 0,
              const BladeLoc *loc = nullptr) {
        // Zero-filled, so a key for which the reader writes nothing comes back as an empty value
        // and not as leftover bytes.
        char buf[VELMAR_CFG_VALUE_SIZE] = {};
        vtest::StdoutCapture cap;
        cap.start();
        uint32_t s = loc ? VelmarGetConfigGetPropertyValueClt(group, key, index, listing, buf, sizeof buf, loc)
                         : VelmarGetConfigGetPropertyValue(group, key, index, listing, buf, sizeof buf);
        // Braced initialisers are evaluated from left to right: the buffer is copied first, then
        // the capture ends and yields what the call printed.
        return {s, buf, cap.stop()};
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The test runs on with
    // the failure recorded, which is also why these helpers return void.
    static void cfg(const char *key, const char *value) { ASSERT_TRUE(sim::cfgSet(key, value)); }
    static void factSet(const char *kind, const char *id, const char *field, const std::string &v) {
        ASSERT_TRUE(sim::setFact(kind, id, field, v));
    }
    // Platform facts are loaded into the library, so writing one is not enough. The reload makes a
    // change in the middle of a test count for the reads after it.
    static void plat(const char *field, const std::string &v) {
        factSet("platinfo", "chassis", field, v);
        sim_reload_platinfo();
    }
    // Replaces the row of an index that is already taken, so a test can call it twice for the same
    // user, for instance to disable the account.
    static void addUser(int idx, const char *name, int64_t priv = 0xfff, int enabled = 1) {
        sim::Stmt s("INSERT OR REPLACE INTO users(idx, name, priv, enabled) VALUES(?1, ?2, ?3, ?4)");
        s.bind(1, idx).bind(2, name).bind(3, priv).bind(4, enabled);
        ASSERT_TRUE(s.run());
    }
};

// Covers objects that only sleds have and values that read differently there than on a blade
// chassis.
class SledReader : public Reader {
protected:
    std::string family() const override { return "sled"; }
};

class StorageReader : public Reader {
protected:
    std::string family() const override { return "storage"; }
};

} // namespace

TEST_F(Reader, IndexedGroupsBuildTheirKeyNames) {
    // The key names follow three patterns. Trap hosts count from 0 with two digits, so index 3
    // reads the suffix 02. Schema groups append the index directly, and LDAP roles put an
    // underscore before it; both of these count from 1.
    cfg("ALERT_SNMP_HOSTIP_02", "10.0.0.3");
    cfg("AD_SSAD_name2", "Operators");
    cfg("GENLDAP_ROLE_dn_2", "cn=ops,dc=example,dc=com");
    addUser(3, "alice");
    EXPECT_EQ(read("cfgTraps", "ALERT_SNMP_HOSTIP", 3).value, "10.0.0.3");
    EXPECT_EQ(read("cfgStandardSchema", "AD_SSAD_name", 2).value, "Operators");
    // Index objects answer with the index asked for and need nothing stored; user 7 below has no
    // row of its own.
    EXPECT_EQ(read("cfgStandardSchema", "AD_SSAD_index", 2).value, "2");
    EXPECT_EQ(read("cfgLDAPRoleGroup", "GENLDAP_ROLE_dn", 2).value, "cn=ops,dc=example,dc=com");
    EXPECT_EQ(read("cfgLDAPRoleGroup", "LDAP_Role_index", 4).value, "4");
    EXPECT_EQ(read("cfgUserAdmin", "ZHC_USER_NAME", 3).value, "alice");
    EXPECT_EQ(read("cfgUserAdmin", "ZHC_USER_ID", 7).value, "7");
    EXPECT_EQ(read("cfgTraps", "Trap_index", 2).value, "2");
    EXPECT_EQ(read("cfgEmailAlert", "ALERT_EMAIL_ADDR", 1).value, "admin@example.com");
    // An unknown key inside a known indexed group is not an error: the status is 0 and the value
    // empty.
    auto other = read("cfgEmailAlert", "NoSuchKey", 1);
    EXPECT_EQ(other.status, 0u);
    EXPECT_EQ(other.value, "");
}

TEST_F(Reader, DestinationMasksAndUserEnable) {
    // One mask serves four destinations, with destination n at bit n-1. 0x5 is binary 0101, so
    // destinations 1 and 3 are on and 2 and 4 are off.
    cfg("ALERT_SNMP_dest_enable", "0x5");
    const char *want[] = {"1", "0", "1", "0"};
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(read("cfgTraps", "ALERT_SNMP_dest_enable", n).value, want[n - 1]) << n;
    addUser(3, "alice", 0x1ff, 1);
    EXPECT_EQ(read("cfgUserAdmin", "Enabled", 3).value, "1");
    EXPECT_EQ(read("cfgUserAdmin", "ZHC_USER_PRIVILEGE", 3).value, "0x1ff");
    // Disabling the user clears the lowest bit of the privilege shown: 0x1ff becomes 0x1fe,
    // although the stored privilege is unchanged.
    addUser(3, "alice", 0x1ff, 0);
    EXPECT_EQ(read("cfgUserAdmin", "ZHC_USER_PRIVILEGE", 3).value, "0x1fe");
    EXPECT_EQ(read("cfgUserAdmin", "Enabled", 3).value, "0");
}

TEST_F(Reader, TrapUserIsShownCountedFromOne) {
    addUser(5, "snmpuser");
    // Two offsets meet here. Trap index 2 reads the key with suffix 1, and the stored 4 is shown
    // as 5, which is also the row of the user whose name is returned below.
    cfg("ALERT_SNMPv3_USER_ID_1", "4");
    auto id = read("cfgTraps", "ALERT_SNMPv3_USER_ID_", 2);
    EXPECT_EQ(id.status, 0u);
    EXPECT_EQ(id.value, "5");
    EXPECT_EQ(read("cfgTraps", "ALERT_SNMPv3_USER_ID", 2).value, "snmpuser");
    // With nothing stored, both forms must stay empty. Adding one to an empty value as if it were
    // 0 would wrongly show user 1.
    cfg("ALERT_SNMPv3_USER_ID_1", "");
    for (const char *key : {"ALERT_SNMPv3_USER_ID_", "ALERT_SNMPv3_USER_ID"}) {
        auto r = read("cfgTraps", key, 2);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.value, "");
    }
}

TEST_F(Reader, StoredCodesBecomeWords) {
    struct Case {
        const char *group, *key, *stored, *shown;
    };
    // Only known codes are translated, and others are shown as stored, such as "3" for the TLS
    // version. Hex prefixes may be in either case. The zullog switch is inverted: a stored zero
    // reads "1" and a stored 1 reads "0".
    const Case cases[] = {
        {"cfgAlerting", "ALERT_glob_enable", "0X70", "1"},
        {"cfgAlerting", "ALERT_glob_enable", "0x07", "0"},
        {"cfgAlerting", "ALERT_glob_enable", "0x77", "0x77"},
        {"cfgZulTuning", "WEBSERVER_tls_version", "2", "TLSv1.2+"},
        {"cfgZulTuning", "WEBSERVER_tls_version", "3", "3"},
        {"cfgZulTuning", "REPOSITORY_smb_version", "1", "SMBv1"},
        {"cfgZulTuning", "CHASSIS_LOGGING_zullog_enable", "0x0", "1"},
        {"cfgZulTuning", "CHASSIS_LOGGING_zullog_enable", "1", "0"},
        {"cfgOobSnmp", "SNMP_Protocol", "1", "SNMPv3"},
        {"cfgOobSnmp", "SNMP_Protocol", "2", "2"},
        {"cfgOobSnmp", "SNMP_TRAP_Format", "2", "SNMPv3"},
    };
    for (const Case &c : cases) {
        cfg(c.key, c.stored);
        auto r = read(c.group, c.key);
        EXPECT_EQ(r.status, 0u) << c.key << " " << c.stored;
        EXPECT_EQ(r.value, c.shown) << c.key << " " << c.stored;
    }
    // An empty tuning value is reported, not shown.
    cfg("SSH_chassis_name_prompt_enable", "");
    auto empty = read("cfgZulTuning", "SSH_chassis_name_prompt_enable");
    // The status stays 0, so a caller learns of the missing value only from the printed line.
    EXPECT_EQ(empty.status, 0u);
    EXPECT_EQ(empty.printed, "ERROR: Failed to get information from Config Manager\n");
}

TEST_F(Reader, ObjectsThatDoNotExistHereAnswerNotSupported) {
    // These objects belong to other families. They answer with a status of their own, not with an
    // empty value, so a caller can tell "not here" from "not set".
    for (const char *key : {"NETWORK_STACKING_enable", "NETWORK_STACKING_master", "NETWORK_STACKING_name"})
        EXPECT_EQ(read("cfgLanNetworking", key).status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED)) << key;
    for (const char *key : {"SLED_SWITCH_config_id", "ZHC_RackStyleManagementMode", "ZHC_customization"})
        EXPECT_EQ(read("cfgZulTuning", key).status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED)) << key;
    EXPECT_EQ(read("cfgLcdInfo", "LCD_orientation").status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(read("cfgDvdInfo", "DVD_Map").status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    // KVM management code 1 has only the two local KVM switches.
    EXPECT_EQ(read("cfgKVMInfo", "LKVM_enable").status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(read("cfgKVMInfo", "KVM_Map").status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(read("cfgKVMInfo", "LKVM_enable_zhc_telnet").value, "1");
    // Clears the chassis's power features first, since the two power objects below depend on them.
    plat("powerFeatures", "0x0");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_110V_acknowledge").status,
              static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(read("cfgChassisPower", "psuDynEng").status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(read("cfgServerInfo", "bladePriority", 1).status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
}

TEST_F(SledReader, SledOnlyTuningValues) {
    // A stored 0 is shown as empty, while 6 below is shown unchanged.
    cfg("SLED_SWITCH_config_id", "0");
    auto r = read("cfgZulTuning", "SLED_SWITCH_config_id");
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.value, "");
    cfg("SLED_SWITCH_config_id", "6");
    EXPECT_EQ(read("cfgZulTuning", "SLED_SWITCH_config_id").value, "6");
    cfg("ZHC_RackStyleManagementMode", "3");
    EXPECT_EQ(read("cfgZulTuning", "ZHC_RackStyleManagementMode").value, "");
    // The same object is readable on a blade chassis, where StoredCodesBecomeWords reads it, so
    // the answer depends on the family alone.
    EXPECT_EQ(read("cfgZulTuning", "CHASSIS_LOGGING_zullog_enable").status,
              static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_epp_enable").status,
              static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
}

TEST_F(Reader, CurrentIPv6AddressesArePrintedByTheReader) {
    // Adds a static address to the one the chassis already has. The static one is listed first.
    ASSERT_TRUE(sim::propSet("NIC", "NicCfgIPV6Info", "", "StaticIPv6Address", "2001:db8::5"));
    auto two = read("cfgCurrentIPv6LanNetworking", "CurrentIPv6Address%i", 0, 1);
    EXPECT_EQ(two.printed, "# cfgCurrentIPv6Address=2001:db8::5/64\n"
                           "# cfgCurrentIPv6Address=2001:db8::21e:c9ff:fe5a:1b2c/64\n");
    // Each address is printed as it is found, but the buffer holds one value, so it ends with the
    // last address.
    EXPECT_EQ(two.value, "2001:db8::21e:c9ff:fe5a:1b2c/64");
    // With IPv6 switched off, a listing still prints the object's name with nothing after it, and
    // a single read prints just a line break.
    ASSERT_TRUE(sim::propSet("NIC", "NicCfgIPV6Info", "", "NETWORK_NIC_IPV6_enable", "0"));
    EXPECT_EQ(read("cfgCurrentIPv6LanNetworking", "CurrentIPv6Address%i", 0, 1).printed, "# cfgCurrentIPv6Address=\n");
    EXPECT_EQ(read("cfgCurrentIPv6LanNetworking", "CurrentIPv6Address%i", 0, 0).printed, "\n");
}

TEST_F(Reader, PowerUnitsAndReadingForms) {
    // Watts are the stored form, and BTU/h are worked out with the factor 3.412: 2000 x 3.412 =
    // 6824. The _force keys read the same values as the plain ones.
    cfg("CHASSIS_POWER_budget_watts_ac", "2000");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_budget_watts_ac").value, "2000 W");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_budget_watts_ac_force").value, "2000 W");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_budget_btuhr_ac").value, "6824 BTU/h");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_budget_btuhr_ac_force").value, "6824 BTU/h");
    // With both figures at 10000, a budget of 5000 W reads as 50 %.
    plat("powerFigureA", "10000");
    plat("powerFigureB", "10000");
    cfg("CHASSIS_POWER_budget_watts_ac", "5000");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_budget_percent_ac").value, "50 %");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_budget_percent_ac_force").value, "50 %");
    EXPECT_EQ(read("cfgChassisPower", "acDefaultChassisPowerCapUpperBound").value, "16685 W");
    // The same factor again: 17060 / 3.412 = 5000.
    EXPECT_EQ(read("cfgChassisPower", "acDefaultChassisPowerCapLowerBoundBTU").value, "17060 BTU/h");

    // The letters are placeholders for punctuation: L becomes "(", O becomes "|", P becomes "%"
    // and R becomes ")". So "L12O34PR" is shown as "(12|34%)".
    factSet("powermgmt", "chassis", "acPower", "L12O34PR");
    // The fact holds the reading in both units, and only the part in watts is returned.
    factSet("powermgmt", "chassis", "acPowerHi", "1500 W 5118 BTU/h");
    factSet("powermgmt", "chassis", "psuRedundancyState", "3");
    factSet("powermgmt", "chassis", "CHASSIS_POWER_button_disable", "1");
    EXPECT_EQ(read("cfgChassisPower", "acPower").value, "(12|34%)");
    EXPECT_EQ(read("cfgChassisPower", "acPowerHi").value, "1500 W");
    // Neither value is passed through as stored: the state 3 reads "0" here, and the button
    // setting 1 reads "0" below.
    EXPECT_EQ(read("cfgChassisPower", "psuRedundancyState").value, "0");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_button_disable").value, "0");

    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_max_conservation_mode_timestamp").value, "N/A");
    EXPECT_EQ(read("cfgChassisPower", "CHASSIS_POWER_external_management_mode").value, "0");
    // A failing power-manager query reads "read error" with status 0.
    ASSERT_TRUE(sim::setFault("mms_pwrmgmt_acpowerrecovery_get", 0x5416, 1));
    auto err = read("cfgChassisPower", "CHASSIS_POWER_ac_recovery_mode");
    // The caller gets the failure as text in the value, so a listing can go on with the next
    // object.
    EXPECT_EQ(err.status, 0u);
    EXPECT_EQ(err.value, "read error");
    // An empty power list is reported before any feature test.
    ASSERT_TRUE(sim::setFault("SYSTEM.PowerMgmtInfo.get", 0x2E01, 1));
    auto none = read("cfgChassisPower", "CHASSIS_POWER_110V_acknowledge");
    // Here the status of the failed query is passed on, unlike the recovery mode above.
    EXPECT_EQ(none.status, 0x2E01u);
    EXPECT_EQ(none.printed, "ERROR: Unable to get the current server power status.\n");
}

TEST_F(Reader, QuickDeployValues) {
    struct Case {
        const char *net, *profile, *shown;
    };
    // Two settings combine into one number: the network setting adds 1 and the profile setting
    // adds 2, so both together give 3. A network setting of "2" counts as off, which makes the
    // last case 0.
    for (const Case &c : {Case{"1", "1", "3"}, Case{"0", "1", "2"}, Case{"1", "0", "1"}, Case{"2", "0", "0"}}) {
        factSet("quickdeploy", "chassis", "networkCfgOnInsert", c.net);
        cfg("DEPLOY_BLADE_PROFILE_enable", c.profile);
        EXPECT_EQ(read("cfgQuickDeploy", "cfgActionOnServerInsertion").value, c.shown) << c.net << c.profile;
    }
    // Stored and shown value are opposites: static addressing off means that DHCP is on.
    factSet("quickdeploy", "chassis", "staticAddressing", "0");
    EXPECT_EQ(read("cfgQuickDeploy", "cfgEnableKyvraIPv4DHCP").value, "1");
    factSet("quickdeploy", "chassis", "startAddress", "192.168.0.120");
    EXPECT_EQ(read("cfgQuickDeploy", "cfgStartingKyvraIPv4Address").value, "192.168.0.120");
    auto pw = read("cfgQuickDeploy", "cfgKyvraRootPassword");
    EXPECT_EQ(pw.status, 0u);
    EXPECT_EQ(pw.value, "");
}

TEST_F(Reader, ReaderNeverWritesPastTheCallersBuffer) {
    char small[8];
    // Filled with non-zero bytes so that a missing terminator would show up in the string
    // comparison.
    std::memset(small, 'x', sizeof small);
    char guard[8];
    std::memset(guard, 'g', sizeof guard);
    EXPECT_EQ(VelmarGetConfigGetPropertyValue("cfgStandardSchema", "AD_SSAD_name", 1, 0, small, 8), 0u);
    // A buffer of 8 bytes takes 7 characters and the terminator. The value is cut without an error
    // status.
    EXPECT_STREQ(small, "Adminis");
    EXPECT_EQ(std::string(guard, 8), std::string(8, 'g'));
    // A size of 0 leaves no room even for the terminator, so the call is refused.
    EXPECT_EQ(VelmarGetConfigGetPropertyValue("cfgSerial", "SERIAL_baudrate", 0, 0, small, 0),
              static_cast<uint32_t>(VELMAR_ERR_SYNTAX));
}

TEST_F(Reader, WriteOnlyValuesNeverLeaveTheReader) {
    cfg("GENLDAP_bind_passwd", "bind-s3cret");
    // The second pair spells group and key in lower case, so the protection of the secret must not
    // depend on exact case.
    for (const auto &[group, key] :
         {std::pair{"cfgLDAP", "GENLDAP_bind_passwd"}, std::pair{"cfgldap", "genldap_bind_passwd"},
          std::pair{"cfgQuickDeploy", "cfgKyvraRootPassword"}}) {
        auto r = read(group, key);
        EXPECT_EQ(r.status, 0u) << key;
        EXPECT_EQ(r.value, "") << key;
    }
    // Asked for by name, the object gets an explanation. The group listing below must not contain
    // the stored text either.
    EXPECT_EQ(run({"getconfig", "-g", "cfgLDAP", "-o", "cfgLDAPBindPassword"}).out,
              "The specified object is WRITE ONLY and cannot be read.\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgLDAP"}).out.find("s3cret"), std::string::npos);
}

TEST_F(Reader, IndexLookups) {
    // Users 1 (root) and 2 (operator) are set, 3 is free, 4 holds the name asked for.
    addUser(4, "alice");
    // A name that is already present gives its own index, so a second configuration run finds the
    // same user again.
    EXPECT_EQ(VelmarConfigGetIndex("cfgUserAdmin", "cfgUserAdminUserName", "alice"), 4);
    // An unknown name gives the first free index, 3, so that it can be added there.
    EXPECT_EQ(VelmarConfigGetIndex("cfgUserAdmin", "cfgUserAdminUserName", "bob"), 3);
    // Fills the remaining indexes up to 16 and overwrites the user at 4. With no free row left,
    // the answer is 0xFFFF.
    for (int i = 3; i <= 16; ++i) addUser(i, ("user" + std::to_string(i)).c_str());
    EXPECT_EQ(VelmarConfigGetIndex("cfgUserAdmin", "cfgUserAdminUserName", "bob"), 0xFFFF);
    // The group name is compared in exact case here. A group it does not recognise, like one
    // without a name lookup on the next line, gives 0.
    EXPECT_EQ(VelmarConfigGetIndex("cfguseradmin", "cfgUserAdminUserName", "bob"), 0);
    EXPECT_EQ(VelmarConfigGetIndex("cfgSerial", "cfgSerialBaudRate", "1"), 0);
    EXPECT_EQ(VelmarGetConfigIsEmptyGroup("cfgUserAdmin", 0), 0);
    EXPECT_EQ(VelmarGetConfigIsEmptyGroup("cfgTraps", 1), 0);
    // Trap 2 has no destination set while trap 1 has. For a group without indexes the answer is 0
    // whatever the index.
    EXPECT_EQ(VelmarGetConfigIsEmptyGroup("cfgTraps", 2), 1);
    EXPECT_EQ(VelmarGetConfigIsEmptyGroup("cfgSerial", 1), 0);
}

TEST_F(Reader, ServerInformation) {
    BladeLoc loc{1, 0};
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 1, 0, &loc).value, "BLSV001");
    EXPECT_EQ(read("cfgServerInfo", "BladeIndex", 1, 0, &loc).value, "1");
    // Chassis-assigned addresses are in force: the controller shows its chassis-assigned address.
    EXPECT_EQ(read("cfgServerInfo", "bladeMacAddress", 1, 0, &loc).value, "F8:B1:56:00:01:01");
    // With the listing flag the address is both printed under its object name and returned in the
    // buffer.
    auto nic1 = read("cfgServerInfo", "bladeNic1MacAddress", 1, 1, &loc);
    EXPECT_EQ(nic1.value, "F8:B1:56:10:01:01");
    EXPECT_EQ(nic1.printed, "# cfgServerNic1MacAddress=F8:B1:56:10:01:01\n");
    // Boot device codes become names of this family.
    const std::pair<const char *, const char *> boot[] = {
        {"4", "PXE"}, {"0", "No-Override"}, {"44", "RFS"}, {"99", "99"}};
    for (const auto &[code, name] : boot) {
        // The list of server 1 is held since the reads above, so without the reset the loop would
        // go on seeing the first boot device.
        VelmarConfigResetCommandLineState();
        factSet("server", "1", "bladeFirstBootDevice", code);
        EXPECT_EQ(read("cfgServerInfo", "bladeFirstBootDevice", 1, 0, &loc).value, name) << code;
    }
    // Without chassis-assigned addresses the factory addresses show.
    VelmarConfigResetCommandLineState();
    factSet("addrinv", "chassis", "WWN_Activated", "0");
    EXPECT_EQ(read("cfgServerInfo", "bladeMacAddress", 1, 0, &loc).value, "00:1E:C9:10:01:01");
    EXPECT_EQ(read("cfgServerInfo", "bladeNic2MacAddress", 1, 0, &loc).value, "00:1E:C9:20:01:02");
    // An extension slot answers N/A for its addresses and sets the mark; its service tag reads normally.
    factSet("slot", "9", "masterSlot", "1");
    BladeLoc nine{9, 0};
    auto mac = read("cfgServerInfo", "bladeMacAddress", 9, 0, &nine);
    EXPECT_EQ(mac.value, "N/A");
    // The mark belongs to the latest read. The service tag read below, which has a real value,
    // sets it back to 0.
    EXPECT_EQ(VelmarConfigServerInfoNaMark(), 1u);
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 9, 0, &nine).value, "BLSV006");
    EXPECT_EQ(VelmarConfigServerInfoNaMark(), 0u);
    // The exact-case compare of the location-less entry point keeps slot 0.
    EXPECT_NE(read("cfgserverinfo", "bladeSvcTag", 1).value, "BLSV001");
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 1).value, "BLSV001");
}

TEST_F(Reader, ServerListsAreHeldForOneServerUntilTheLineEnds) {
    BladeLoc three{3, 0}, five{5, 0};
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 3, 0, &three).value, "BLSV003");
    factSet("server", "3", "bladeSvcTag", "CHANGED");
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 3, 0, &three).value, "BLSV003"); // held
    // Slot 4 is empty, so the service tag numbers fall behind the slot numbers from here on.
    // Reading slot 5 also replaces the held list of slot 3, as one server is held at a time.
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 5, 0, &five).value, "BLSV004");
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 3, 0, &three).value, "CHANGED"); // fetched again
    factSet("server", "3", "bladeSvcTag", "AGAIN");
    VelmarConfigResetCommandLineState();
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 3, 0, &three).value, "AGAIN");
    // A failed fetch is not carried into the next command line.
    ASSERT_TRUE(sim::setFault("SERVER.BladeConfigInfoClt.get", 0x2E05, 1));
    // The reset drops the held list, which forces the next read to fetch and so to meet the
    // injected failure.
    VelmarConfigResetCommandLineState();
    EXPECT_EQ(read("cfgServerInfo", "bladeSvcTag", 3, 0, &three).status, 0x2E05u);
    // A new command line fetches again and succeeds, because the injected failure was used up by
    // the read before.
    auto r = run({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerServiceTag", "-i", "3"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "AGAIN\n");
}

TEST_F(Reader, ThirdAndFourthPorts) {
    BladeLoc one{1, 0};
    // The marker tells the reader whether the server has ports 3 and 4. With 0 they read as empty
    // without an error, and with 2 below they have addresses.
    VelmarConfigSetServerNicMarker(0);
    auto r = read("cfgServerInfo", "bladeNic3MacAddress", 1, 0, &one);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.value, "");
    VelmarConfigSetServerNicMarker(2);
    EXPECT_EQ(read("cfgServerInfo", "bladeNic4MacAddress", 1, 0, &one).value, "F8:B1:56:10:01:02");
    VelmarConfigResetCommandLineState();
    // With this width the third port cannot be worked out, which is a failure and not an empty
    // value. The reset comes first so that the changed fact is fetched.
    factSet("server", "1", "bladeWidth", "0");
    EXPECT_EQ(read("cfgServerInfo", "bladeNic3MacAddress", 1, 0, &one).status,
              static_cast<uint32_t>(VELMAR_ERR_FAILED));
}

TEST_F(Reader, AddressAssignmentPredicates) {
    BladeLoc two{2, 0};
    // Starts at a value the predicate would not give, so the checks show that the result is
    // written even when the call fails.
    uint32_t active = 7;
    EXPECT_NE(VelmarGetKyvraActiveClt(&two, "fabricType4=2", &active), 0u);
    EXPECT_EQ(active, 0u);
    // The facts arrive as comma-separated "name=value" text. Names ending in 2 belong to slot 2,
    // the slot asked about. The trailing comma lets each case append its own fabric type.
    const std::string all = "WWN_Activated=1,fabricSelected4=1,pwwnSlotSelected2=1,bladeQorfSupported2=1,"
                            "bladeBIOSDownRev=0,fabricSelected1=1,fabricType1=2,";
    // A type other than 2 is a valid answer, so the status is 0 and only the result says inactive.
    // Missing facts, as above, are an error.
    EXPECT_EQ(VelmarGetKyvraActiveClt(&two, (all + "fabricType4=7").c_str(), &active), 0u);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(VelmarGetKyvraActiveClt(&two, (all + "fabricType4=2").c_str(), &active), 0u);
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(VelmarGetKyvraActive(2, (all + "fabricType4=2").c_str(), &active), 0u);
    EXPECT_EQ(active, 1u);
    // Every condition that made the address active is still there, and the outdated firmware alone
    // turns it off.
    EXPECT_EQ(VelmarGetKyvraActiveClt(&two, (all + "fabricType4=2,bladeFwVerDownRev=1").c_str(), &active), 0u);
    EXPECT_EQ(active, 0u);
    // The NIC predicate does not ask for Qorf support.
    const std::string noQorf = "WWN_Activated=1,fabricSelected1=1,fabricType1=2,pwwnSlotSelected2=1";
    EXPECT_EQ(VelmarGetMacActiveClt(&two, noQorf.c_str(), &active), 0u);
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(VelmarGetKyvraActiveClt(&two, (noQorf + ",fabricType4=2,fabricSelected4=1").c_str(), &active), 0u);
    EXPECT_EQ(active, 0u);
}

TEST_F(Reader, SettingsOnAServersOwnController) {
    BladeLoc one{1, 0}, three{3, 0};
    char buf[VELMAR_CFG_VALUE_SIZE] = {};
    // Takes the internal key and the object name separately. The slot comes only from the
    // location, as this call has no index.
    EXPECT_EQ(VelmarGetConfigGetServerPropertyValue("cfgZulTuning", "bladeSSHPortNumber", "cfgZulTuneSshPort", &one,
                                                    buf, sizeof buf),
              0u);
    EXPECT_STREQ(buf, "22");
    EXPECT_EQ(VelmarConfigCapabilityNaMark(), 0u);
    // Cleared between the calls, so that a value left by the previous one cannot pass for a new
    // answer.
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(VelmarGetConfigGetServerPropertyValue("cfgRemoteHosts", "bladeRemotehostsChassisLogPort",
                                                    "cfgRhostsSyslogPort", &three, buf, sizeof buf),
              0u);
    EXPECT_STREQ(buf, "N/A");
    // A server that cannot provide the setting gives "N/A" with status 0, and this mark tells that
    // apart from a stored text.
    EXPECT_EQ(VelmarConfigCapabilityNaMark(), 1u);
    std::memset(buf, 0, sizeof buf);
    // A group this call does not serve writes nothing, still returns 0, and clears the mark set by
    // the call before.
    EXPECT_EQ(VelmarGetConfigGetServerPropertyValue("cfgSerial", "x", "cfgSerialBaudRate", &one, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(VelmarConfigCapabilityNaMark(), 0u);
}

TEST_F(Reader, PresenceAndMultiNodeSleds) {
    BladeLoc four{4, 0};
    vtest::StdoutCapture cap;
    cap.start();
    EXPECT_EQ(CheckforServerPresent(&four), static_cast<uint32_t>(VELMAR_ERR_FAILED));
    EXPECT_EQ(cap.stop(), "ERROR: Server 4 is not present.\n");
    BladeLoc one{1, 0};
    // Cleared first, so that the 2 checked below must come from the presence check. That check
    // thus prepares the reads of ports 3 and 4.
    VelmarConfigSetServerNicMarker(0);
    EXPECT_EQ(CheckforServerPresent(&one), 0u);
    EXPECT_EQ(VelmarConfigServerNicMarker(), 2u);
    EXPECT_EQ(isSuloPresentInTheChassis(), 0);
    // One slot with this status is enough for the answer to be yes.
    factSet("slot", "4", "status", "6");
    EXPECT_EQ(isSuloPresentInTheChassis(), 1);
    // The slot keeps its status, but a platform without support for such sleds overrides it.
    plat("multinodeSledSupport", "0");
    EXPECT_EQ(isSuloPresentInTheChassis(), 0);
}

TEST_F(SledReader, MultiNodeSledValues) {
    // The second number picks the node within the sled: slot 2 with 1 gives the node "NODE-2A".
    BladeLoc a{2, 1};
    auto node = read("cfgServerInfo", "bladeNodeID", 2, 0, &a);
    EXPECT_EQ(node.value, "NODE-2A");
    auto power = read("cfgServerInfo", "actualPwrConsump", 2, 0, &a);
    // The same object is refused when asked for alone but shown in a listing, as the next read
    // proves. The listing flag therefore changes the result and not just the format.
    EXPECT_EQ(power.status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    EXPECT_EQ(power.printed, "ERROR: Invalid object specified.\n");
    EXPECT_EQ(read("cfgServerInfo", "actualPwrConsump", 2, 1, &a).value, "200 W");
    // The second port of a multi-node sled with two ports per fabric is the factory address of port 2-1.
    factSet("addrinv", "chassis", "WWN_Activated", "0");
    EXPECT_EQ(read("cfgServerInfo", "bladeNic2MacAddress", 2, 0, &a).value, "00:1E:C9:20:02:03");
    BladeLoc one{1, 0};
    // A server that is not part of a multi-node sled has no node name, so the object does not
    // exist for it.
    EXPECT_EQ(read("cfgServerInfo", "bladeNodeID", 1, 0, &one).status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
    factSet("server", "1", "bladeFirstBootDevice", "44");
    VelmarConfigResetCommandLineState();
    // This code has the name "RFS" on a blade chassis; on a sled chassis it stays a number.
    EXPECT_EQ(read("cfgServerInfo", "bladeFirstBootDevice", 1, 0, &one).value, "44");
    EXPECT_EQ(isSuloPresentInTheChassis(), 1);
}

TEST_F(StorageReader, CoolingKvmAndDvdOfTheSharedStorageChassis) {
    // The chassis does not have enhanced cooling yet, and the answer is "invalid object" rather
    // than "not supported". Setting the capability makes the object readable.
    EXPECT_EQ(read("cfgThermal", "THERMAL_ecm").status, static_cast<uint32_t>(VELMAR_ERR_INVALID_OBJECT));
    factSet("capability", "chassis", "enhancedCooling", "1");
    cfg("THERMAL_ecm", "1");
    EXPECT_EQ(read("cfgThermal", "THERMAL_ecm").value, "1");
    auto mfs = read("cfgThermal", "THERMAL_mfs");
    EXPECT_EQ(mfs.status, 0u);
    EXPECT_EQ(mfs.value, "");
    EXPECT_EQ(read("cfgKVMInfo", "KVM_Map").value, "1");
    EXPECT_EQ(read("cfgKVMInfo", "KVM_Enable_Slot4").value, "0");
    EXPECT_EQ(read("cfgDvdInfo", "DVD_Enable_Slot2").value, "1");
    // Changing the KVM management code makes other objects available: the LKVM setting, which code
    // 1 refuses on a blade chassis, can now be read.
    factSet("capability", "chassis", "kvmMgmt", "3");
    factSet("kvm", "chassis", "KVM_Enable", "1");
    factSet("kvm", "chassis", "KVM_Map", "123");
    EXPECT_EQ(read("cfgKVMInfo", "LKVM_enable").value, "1");
    // The stored map is 123, but the mapping is shown as "0".
    EXPECT_EQ(read("cfgKVMInfo", "AKVM_kvm_mapping").value, "0");
    EXPECT_EQ(read("cfgAlerting", "ALERT_cond_enable").status, static_cast<uint32_t>(VELMAR_ERR_NOT_SUPPORTED));
}
