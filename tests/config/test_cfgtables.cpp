// The configuration object model: table contents, group visibility, per-family object hiding and lookups.
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_config.h"

namespace {

// Parameterised fixture: a TEST_P on it runs once for each chassis family that VTEST_ALL_FAMILIES
// at the end of the file supplies. The tests read the current family from family_ to choose what
// they expect.
class ObjectModel : public vtest::EachFamily {};

// Fixed to the sled profile for tests that start from its restricted feature set and then change
// platform facts. It takes no parameter, so its tests use TEST_F and run once.
class SledObjectModel : public vtest::Chassis {
protected:
    // The profile is opened before each test body, so a fact changed through setPlat in one test
    // is not the starting point of the next.
    void SetUp() override { open("sled"); }
};

// Changes one field of the simulated chassis platform facts and makes the library read them again.
// ASSERT_TRUE needs a void function and returns only from this helper: if the write fails, the
// reload is skipped, the failure is recorded and the calling test carries on.
void setPlat(const char *field, const std::string &value) {
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", field, value));
    // The reload has to follow the write, so that lookups made after this call see the new value.
    sim_reload_platinfo();
}

// Counts the rows before the terminator, which is the first row with a null groupName. The
// terminator is not counted, so a table holding nothing else gives 0. The table pointer itself
// must not be null.
size_t rows(const ConfigObjectEntry *t) {
    size_t n = 0;
    while (t[n].groupName) ++n;
    return n;
}
// Same count for group tables, which have a different row type but end in the same way.
size_t rows(const ConfigGroupEntry *t) {
    size_t n = 0;
    while (t[n].groupName) ++n;
    return n;
}

// Looks up the property name of an object with the visibility rules of the current platform
// applied. A null result means either that the object is hidden or that it does not exist; the
// tests below rely on both cases.
const char *key(const char *group, const char *object) {
    return VelmarGetConfigGetPropertyName(velmarConfigMappingTable, group, object);
}

} // namespace

// Pins the table sizes, so adding or removing a row means updating several numbers together: the
// row total, one access count and one group count. The access counts add up to the row total, 68 +
// 223 + 6 + 1 = 298, and so do the group counts.
TEST(ConfigTables, CountsAndAccessTotals) {
    EXPECT_EQ(rows(velmarConfigGroupTable), 30u);
    // the mapping rows include the one of the sled chassis's server power buttons
    EXPECT_EQ(rows(velmarConfigMappingTable), 298u);
    // The extended mapping table has 23 rows, as does velmarConfigServerInfoTable below. The two
    // are compared row by row in the next test, so their sizes must stay equal.
    EXPECT_EQ(rows(velmarConfigServerExtendedInfoGroupTable), 6u);
    EXPECT_EQ(rows(velmarConfigServerExtendedInfoMappingTable), 23u);
    size_t caps = 0;
    while (velmarConfigServerInfoTable[caps].groupName) ++caps;
    EXPECT_EQ(caps, 23u);
    EXPECT_EQ(boot_dev_max_num, 13u);

    // Both tallies start at zero for a new key, because operator[] on a map creates missing
    // entries. A row with an access value other than 0, 1, 2 or 8 would not be named here, but it
    // would leave the four counts short of 298.
    std::map<uint32_t, int> access;
    std::map<std::string, int> perGroup;
    for (const ConfigObjectEntry *o = velmarConfigMappingTable; o->groupName; ++o) {
        ++access[o->access];
        ++perGroup[o->groupName];
    }
    EXPECT_EQ(access[0], 68);
    EXPECT_EQ(access[1], 223);
    EXPECT_EQ(access[2], 6);
    EXPECT_EQ(access[8], 1);
    // One less than the 30 rows of the group table: cfgStorageModule is a group without any row in
    // the mapping table, as the next check confirms.
    EXPECT_EQ(perGroup.size(), 29u);
    EXPECT_EQ(perGroup.count("cfgStorageModule"), 0u);
    // The whole maps are compared, so a missing, extra or misspelt group fails as well as a wrong
    // count. Moving an object from one group to another keeps the total at 298 but changes two
    // entries here.
    const std::map<std::string, int> expected = {
        {"kyvraInfo", 6},
        {"cfgLanNetworking", 21},
        {"cfgIPv6LanNetworking", 8},
        {"cfgCurrentLanNetworking", 11},
        {"cfgCurrentIPv6LanNetworking", 8},
        {"cfgRemoteHosts", 16},
        {"cfgUserAdmin", 8},
        {"cfgEmailAlert", 4},
        {"cfgSessionManagement", 4},
        {"cfgSerial", 10},
        {"cfgNetTuning", 5},
        {"cfgOobSnmp", 6},
        {"cfgTraps", 6},
        {"cfgZulTuning", 26},
        {"cfgZulSecurity", 8},
        {"cfgActiveDirectory", 21},
        {"cfgStandardSchema", 4},
        {"cfgLDAP", 16},
        {"cfgLDAPRoleGroup", 3},
        {"cfgChassisPower", 38},
        {"cfgServerInfo", 22},
        {"cfgKVMInfo", 9},
        {"cfgDvdInfo", 5},
        {"cfgAlerting", 3},
        {"cfgLcdInfo", 3},
        {"cfgLocation", 6},
        {"cfgThermal", 2},
        {"cfgPCIe", 1},
        {"cfgQuickDeploy", 18},
    };
    EXPECT_EQ(perGroup, expected);
}

// Walks the mapping table as a series of runs of equal group names. A group goes into closed when
// its run ends, so meeting it again means its rows are split: for A, A, B, A the last row finds A
// already closed and fails.
TEST(ConfigTables, RowsOfAGroupStandTogetherAndIndexObjectsComeFirst) {
    std::set<std::string> closed;
    std::string current;
    for (const ConfigObjectEntry *o = velmarConfigMappingTable; o->groupName; ++o) {
        if (current != o->groupName) {
            EXPECT_EQ(closed.count(o->groupName), 0u) << o->groupName;
            // current is empty only before the first row, when there is no finished group to
            // record.
            if (!current.empty()) closed.insert(current);
            current = o->groupName;
            const ConfigGroupEntry *g = VelmarConfigFindGroupRow(velmarConfigGroupTable, o->groupName);
            // Each group named in the mapping table must have a group row. This is an assertion
            // that stops the test because g is dereferenced next.
            ASSERT_NE(g, nullptr);
            // Reached only on the first row of a run, so this checks that the index object leads
            // its group. Groups without an index object have null here and may start with any
            // object.
            if (g->indexObjectName) {
                EXPECT_STREQ(o->objectName, g->indexObjectName);
            }
        }
    }
    // The server-extended tables list the same pairs in the same order.
    for (size_t i = 0; i < 23; ++i) {
        // The loop bound is the fixed 23 that the count test verifies for both tables; if rows are
        // added, both places must change.
        EXPECT_STREQ(velmarConfigServerExtendedInfoMappingTable[i].groupName, velmarConfigServerInfoTable[i].groupName);
        EXPECT_STREQ(velmarConfigServerExtendedInfoMappingTable[i].objectName,
                     velmarConfigServerInfoTable[i].objectName);
        EXPECT_NE(velmarConfigServerInfoTable[i].capable, nullptr);
    }
}

TEST(ConfigTables, GroupRows) {
    // The expected columns follow the fields of a group row. A null pointer and an empty string
    // are different values here: cfgAlerting has an empty emptyValue, while kyvraInfo has none at
    // all.
    struct Row {
        const char *group, *cls, *set, *indexObj, *keyProp, *empty;
        uint16_t max;
    };
    const Row cases[] = {
        {"kyvraInfo", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0},
        {"cfgLanNetworking", "NIC", "NicCfgInfo", nullptr, nullptr, nullptr, 0},
        {"cfgUserAdmin", "SESSION", nullptr, "cfgUserAdminIndex", "ZHC_USER_NAME", "", 16},
        {"cfgStandardSchema", "SECURITY", nullptr, "cfgSSADRoleGroupIndex", "AD_SSAD_name", "", 5},
        {"cfgLDAPRoleGroup", "SECURITY", nullptr, "cfgLDAPRoleGroupIndex", "GENLDAP_ROLE_dn", "", 5},
        {"cfgServerInfo", "SERVER", "BladeInfo", "cfgServerInfoIndex", "bladeMacAddress", "", 16},
        {"cfgTraps", "SYSTEM", nullptr, "cfgTrapsIndex", "ALERT_SNMP_HOSTIP", "", 4},
        {"cfgEmailAlert", "SYSTEM", nullptr, "cfgEmailAlertIndex", "ALERT_EMAIL_ADDR", "", 4},
        {"cfgAlerting", "SYSTEM", nullptr, nullptr, nullptr, "", 0},
        {"cfgStorageModule", "SERVER", "BladeInfo", nullptr, nullptr, nullptr, 4},
        {"cfgQuickDeploy", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0},
    };
    // Compares two strings that may be null: two nulls are equal, one null is a mismatch,
    // otherwise the text decides. Null against "" is therefore a failure, and strcmp never
    // receives a null.
    auto same = [](const char *a, const char *b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); };
    for (const Row &c : cases) {
        const ConfigGroupEntry *g = VelmarConfigFindGroupRow(velmarConfigGroupTable, c.group);
        ASSERT_NE(g, nullptr) << c.group;
        EXPECT_STREQ(g->className, c.cls) << c.group;
        EXPECT_TRUE(same(g->propertySetName, c.set)) << c.group;
        EXPECT_TRUE(same(g->indexObjectName, c.indexObj)) << c.group;
        EXPECT_TRUE(same(g->keyProperty, c.keyProp)) << c.group;
        EXPECT_TRUE(same(g->emptyValue, c.empty)) << c.group;
        EXPECT_EQ(g->maxIndex, c.max) << c.group;
        EXPECT_EQ(g->reserved, 0u);
    }
    // These helpers match the group name with exact case. The same name in lower case is unknown,
    // giving 0 for the maximum index and null for the class name. The lookups with visibility
    // rules, tested further down, ignore case.
    EXPECT_EQ(VelmarObjTableGetMaxGroupIndex("cfgUserAdmin"), 16);
    EXPECT_EQ(VelmarObjTableGetMaxGroupIndex("cfguseradmin"), 0);
    EXPECT_STREQ(VelmarObjTableGetClassNameFromGroupName("cfgKVMInfo"), "IOM");
    EXPECT_EQ(VelmarObjTableGetClassNameFromGroupName("cfgkvminfo"), nullptr);
    // The reverse direction: from a group and a property name back to the object name.
    EXPECT_STREQ(VelmarObjTableGetObjectNameFromPropertyName("cfgLanNetworking", "NETWORK_NIC_ipaddr"),
                 "cfgNicIpAddress");
    EXPECT_EQ(dumpGroups(), static_cast<uint32_t>(VELMAR_ERR_SYNTAX));
}

TEST(ConfigTables, SampleRowsOfEveryGroup) {
    struct Row {
        const char *group, *object, *key;
        uint32_t access;
    };
    const Row cases[] = {
        {"kyvraInfo", "kyvraBuildInfo", "RO_zhc_fw_build_number", 0},
        {"cfgLanNetworking", "cfgDNSRegisterInterval", "DNS_register_interval", 1},
        {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength", "StaticIPv6Prefix", 1},
        {"cfgCurrentLanNetworking", "cfgNicCurrentVlanID", "NETWORK_NIC_vlanid", 0},
        {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6Address", "CurrentIPv6Address%i", 0},
        {"cfgRemoteHosts", "cfgRhostsSyslogPowerLoggingInterval", "CHASSIS_POWER_remote_logging_interval", 1},
        {"cfgUserAdmin", "cfgUserAdminPassword", "ZHC_USER_PASSWORD", 2},
        {"cfgUserAdmin", "cfgUserAdminEnable", "Enabled", 1},
        {"cfgEmailAlert", "cfgEmailAlertIndex", "Alert_index", 0},
        {"cfgSessionManagement", "cfgSsnMgtVelmarTimeout", "VELMAR_timeout", 1},
        {"cfgSerial", "cfgSerialHistorySize", "SERIAL_history_buf_size", 1},
        {"cfgNetTuning", "cfgNetTuningNicAutoneg", "NetTuningNicAutoneg", 1},
        {"cfgOobSnmp", "cfgOobSnmpAlertPort", "SNMP_AlertPort_set", 1},
        {"cfgTraps", "cfgTrapsSNMPv3UserId", "ALERT_SNMPv3_USER_ID_", 0},
        {"cfgTraps", "cfgTrapsSNMPv3UserName", "ALERT_SNMPv3_USER_ID", 1},
        {"cfgZulTuning", "cfgZulTuneChassisNameInPromptEnable", "SSH_chassis_name_prompt_enable", 1},
        {"cfgZulTuning", "cfgZulTuneTimezoneOffset", "ZHC_TIME_timezone_offset", 0},
        {"cfgZulSecurity", "cfgZulSecCsrEmailAddr", "CSR_email", 1},
        {"cfgActiveDirectory", "cfgADGcRootDomain", "AD_gc_root_domain", 1},
        {"cfgStandardSchema", "cfgSSADRoleGroupPrivilege", "AD_SSAD_privilege", 1},
        {"cfgLDAP", "cfgLDAPBindPassword", "GENLDAP_bind_passwd", 2},
        {"cfgLDAPRoleGroup", "cfgLDAPRoleGroupDN", "GENLDAP_ROLE_dn", 1},
        {"cfgChassisPower", "cfgChassisMaxPowerConservationMode", "CHASSIS_POWER_max_conservation_mode", 8},
        {"cfgChassisPower", "cfgChassisPowerButtonEnable", "CHASSIS_POWER_button_disable", 1},
        {"cfgChassisPower", "cfgSystemEnergyConsumptionClear", "acEnergyClear", 2},
        {"cfgServerInfo", "cfgServerRootPassword", "imcRootPassword", 2},
        {"cfgServerInfo", "cfgServerPowerConsumption", "actualPwrConsump", 0},
        {"cfgKVMInfo", "cfgKvmSlot4Enable", "KVM_Enable_Slot4", 1},
        {"cfgDvdInfo", "cfgDvdMapping", "DVD_Map", 1},
        {"cfgAlerting", "cfgAlertingSourceEmailName", "ALERT_EMAIL_chassis_emailname", 1},
        {"cfgLcdInfo", "cfgLcdButtonsEnable", "LCD_buttons_enable", 1},
        {"cfgLocation", "cfgLocationDeviceSize", "CHASSIS_LOCATION_devsize", 0},
        {"cfgThermal", "cfgThermalEnhancedCoolingMode", "THERMAL_ecm", 1},
        {"cfgPCIe", "cfgPCIeReassignmentEnable", "PCIE_slot_reassignment", 1},
        {"cfgQuickDeploy", "cfgKyvraRootPassword", "DEPLOY_BLADE_NETWORK_AUTOFILL_passwd", 2},
        {"cfgQuickDeploy", "cfgEnableKyvraIPv6AutoConfig", "CHASSIS_LOCATION_devsize", 1},
    };
    // The raw row search does not apply the hiding rules, so objects of family-dependent groups
    // such as cfgThermal and cfgPCIe are found although no chassis profile is opened here. A key
    // with a placeholder, such as CurrentIPv6Address%i, is compared as stored, not expanded.
    for (const Row &c : cases) {
        const ConfigObjectEntry *o = VelmarConfigFindObjectRow(velmarConfigMappingTable, c.group, c.object);
        ASSERT_NE(o, nullptr) << c.object;
        EXPECT_STREQ(o->cfgKey, c.key) << c.object;
        EXPECT_EQ(o->access, c.access) << c.object;
    }
    // This lookup takes only the object name. An unknown object yields 0, the same value as an
    // existing row with access 0, so 0 alone does not prove that the object exists.
    EXPECT_EQ(VelmarGetConfigGetAttribute(velmarConfigMappingTable, "cfgUserAdminPassword"), 2u);
    EXPECT_EQ(VelmarGetConfigGetAttribute(velmarConfigMappingTable, "noSuchObject"), 0u);
    // The server-extended rows.
    const ConfigObjectEntry *s = VelmarConfigFindObjectRow(velmarConfigServerExtendedInfoMappingTable,
                                                           "cfgSessionManagement", "cfgSsnMgtTelnetActiveSessions");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->cfgKey, "bladeServerTelnetActiveSessions");
    EXPECT_EQ(s->access, 0u);
    EXPECT_STREQ(
        VelmarConfigFindGroupRow(velmarConfigServerExtendedInfoGroupTable, "cfgIPv6LanNetworking")->keyProperty,
        "bladeIPv4Enable");
}

TEST(ConfigTables, SerialIdentifiersAndBootDevices) {
    // 12345 is a marker that shows whether the call wrote to id.
    uint32_t id = 12345;
    EXPECT_EQ(VelmarGetSerialCfgmgrIndexFromName("SSH_enable", &id), 0u);
    EXPECT_EQ(id, 27u);
    // The marker is restored because the first call left 27 in id. The name in the wrong case also
    // returns 0 but leaves id alone, so the return value does not tell a caller whether the name
    // was found.
    id = 12345;
    EXPECT_EQ(VelmarGetSerialCfgmgrIndexFromName("ssh_enable", &id), 0u);
    EXPECT_EQ(id, 12345u);
    VelmarGetSerialCfgmgrIndexFromName("SERIAL_console_no_auth", &id);
    EXPECT_EQ(id, 755u);
    EXPECT_STREQ(boot_dev_list[0].name, "No-Override");
    // Index 12 is the last entry, since boot_dev_max_num is 13.
    EXPECT_STREQ(boot_dev_list[12].name, "RFS");
    EXPECT_EQ(boot_dev_list[12].code, 44u);
    // 6 is 0x2 | 0x4, so two family bits are set for this device.
    EXPECT_EQ(boot_dev_list[12].familyMask, 6u);
    // Digits only, with leading zeros accepted; an empty string, a null pointer and any letter
    // give 0.
    EXPECT_EQ(isnumeric("0123"), 1);
    EXPECT_EQ(isnumeric(""), 0);
    EXPECT_EQ(isnumeric("12a"), 0);
    EXPECT_EQ(isnumeric(nullptr), 0);
}

// Per-family hiding of objects: (object, group, blade, storage, sled) -> key or null.
TEST_P(ObjectModel, ObjectHidingFollowsTheFamily) {
    struct Row {
        const char *group, *object;
        const char *blade, *storage, *sled;
    };
    // The first row spells group and object in the wrong case on purpose, to show that this lookup
    // ignores case, and its key differs by family. The last row is an unknown object, which gives
    // null in each family just as a hidden one does.
    const Row cases[] = {
        {"cfgkvminfo", "CFGKVMMAPPING", "AKVM_kvm_mapping", "KVM_Map", "AKVM_kvm_mapping"},
        {"cfgZulTuning", "cfgZulTuneEnhancedLog", "CHASSIS_LOGGING_zullog_enable", nullptr, nullptr},
        {"cfgThermal", "cfgThermalMFSPercent", "THERMAL_mfs", nullptr, nullptr},
        {"cfgZulTuning", "cfgZulTuneSledNetworkUplink", nullptr, nullptr, "SLED_SWITCH_config_id"},
        {"cfgNetTuning", "cfgNetTuningNicRedundant", nullptr, nullptr, "NetTuningNicRedundant"},
        {"cfgChassisPower", "cfgChassisPowerClear", "ClearWaterMark", "ClearWaterMark", nullptr},
        {"cfgChassisPower", "cfgChassisTotalInPowerAvailable", "AvailablePower", "AvailablePower", nullptr},
        {"cfgServerInfo", "cfgServerPowerBudgetAllocation", "bladeBudgetAlloc", "bladeBudgetAlloc", nullptr},
        // The sled profile lacks powerFeatures bits 0x2, 0x4, 0x8 and 0x10 but has 0x1.
        {"cfgServerInfo", "cfgServerPriority", "bladePriority", "bladePriority", nullptr},
        {"cfgChassisPower", "cfgChassisServerBasedPowerMgmtMode", "CHASSIS_POWER_external_management_mode",
         "CHASSIS_POWER_external_management_mode", "CHASSIS_POWER_external_management_mode"},
        {"cfgChassisPower", "cfgChassisAllow110VACOperation", "CHASSIS_POWER_110V_acknowledge",
         "CHASSIS_POWER_110V_acknowledge", nullptr},
        {"cfgSerial", "cfgSerialBaudRate", "SERIAL_baudrate", "SERIAL_baudrate", "SERIAL_baudrate"},
        {"cfgSerial", "noSuchObject", nullptr, nullptr, nullptr},
    };
    for (const Row &c : cases) {
        // Any family other than blade and storage uses the sled column, so a new family would need
        // its own column and a branch here.
        const char *want = family_ == "blade" ? c.blade : family_ == "storage" ? c.storage : c.sled;
        const char *got = key(c.group, c.object);
        // A null expectation means the object must be hidden or unknown. The unbraced if and else
        // work because the gtest macros are written to act as a single statement.
        if (want == nullptr) EXPECT_EQ(got, nullptr) << c.object;
        else EXPECT_STREQ(got, want) << c.object;
    }
}

TEST_P(ObjectModel, GroupVisibilityFollowsThePlatform) {
    // Profiles: blade has a front panel, enhanced cooling, no DVD, no PCIe board; storage has DVD and PCIe
    // board, no enhanced cooling; sled has none of them but storage sleds.
    auto visible = [](const char *group) {
        // True if at least one of the three lookups accepts the group. An expected false is
        // therefore the stronger check: the index name, the class name and the direct visibility
        // search must all refuse it.
        return VelmarGetConfigGetIndexName(velmarConfigGroupTable, group) != nullptr ||
               VelmarGetConfigGetClassName(velmarConfigGroupTable, velmarConfigMappingTable, group,
                                           velmarConfigMappingTable[0].objectName) != nullptr ||
               VelmarConfigFindVisibleGroup(velmarConfigGroupTable, group) != nullptr;
    };
    const bool blade = family_ == "blade", storage = family_ == "storage", sled = family_ == "sled";
    EXPECT_EQ(visible("cfgLcdInfo"), !sled);
    EXPECT_EQ(visible("cfgDvdInfo"), storage);
    EXPECT_EQ(visible("cfgThermal"), blade);
    EXPECT_EQ(visible("cfgPCIe"), storage);
    // The direct search does include the storage test, so only the sled profile shows this group.
    EXPECT_EQ(VelmarConfigFindVisibleGroup(velmarConfigGroupTable, "cfgStorageModule") != nullptr, sled);
    // The lookups leave the storage test out.
    EXPECT_EQ(VelmarGetConfigGetKeyName(velmarConfigGroupTable, "cfgStorageModule"), nullptr);
    // With 0 as the second argument the storage test is skipped and the row counts as visible in
    // each family, although the search above hides it on blade and storage.
    EXPECT_TRUE(VelmarConfigIsGroupVisible(VelmarConfigFindGroupRow(velmarConfigGroupTable, "cfgStorageModule"), 0));
    // An existing object of an invisible group has no class.
    setPlat("numLcds", "0");
    // Blade and storage showed this group earlier in the test. Setting numLcds to 0 hides it there
    // too, so one expectation holds for each family; the change must come after the checks of the
    // unmodified profile.
    EXPECT_EQ(
        VelmarGetConfigGetClassName(velmarConfigGroupTable, velmarConfigMappingTable, "cfgLcdInfo", "cfgLcdLocale"),
        nullptr);
    // Group and object are both in the wrong case and are still found.
    EXPECT_STREQ(
        VelmarGetConfigGetClassName(velmarConfigGroupTable, velmarConfigMappingTable, "CFGSERIAL", "cfgserialbaudrate"),
        "SERIAL");
    // Null even on the sled, where the group is visible, because the mapping table has no rows for
    // cfgStorageModule.
    EXPECT_EQ(VelmarGetConfigGetClassName(velmarConfigGroupTable, velmarConfigMappingTable, "cfgStorageModule",
                                          "cfgStorageModuleServiceTag"),
              nullptr);
}

// Shows that the hiding follows the platform facts rather than the family name: the chassis stays
// a sled and only powerFeatures changes.
TEST_F(SledObjectModel, PowerFeatureBitsUnhideTheirObjects) {
    EXPECT_EQ(key("cfgServerInfo", "cfgServerPriority"), nullptr);
    // 0x1F is 0x1 + 0x2 + 0x4 + 0x8 + 0x10, so the four bits missing from the sled profile are
    // added to the one it has.
    setPlat("powerFeatures", "0x1F");
    EXPECT_STREQ(key("cfgServerInfo", "cfgServerPriority"), "bladePriority");
    EXPECT_STREQ(key("cfgChassisPower", "cfgChassisDynamicPSUEngagementEnable"), "psuDynEng");
    EXPECT_STREQ(key("cfgChassisPower", "cfgChassisAllow110VACOperationTimestamp"),
                 "CHASSIS_POWER_110V_acknowledge_timestamp");
    // These two stay hidden with all five bits set, so their visibility depends on something other
    // than those bits.
    EXPECT_EQ(key("cfgServerInfo", "cfgServerPowerBudgetAllocation"), nullptr);
    EXPECT_EQ(key("cfgChassisPower", "cfgChassisStandbyInPowerCapacity"), nullptr);
}

// Instantiates the TEST_P cases for the families; the TEST and TEST_F cases do not depend on it.
VTEST_ALL_FAMILIES(ObjectModel);
