/* The configuration object model: the group table with the behaviour table beside it, the mapping,
 * server-extended and boot-device tables, and the lookups over them. */
#include "velmar_config.h"

#include <iterator>
#include <string_view>

#include "chassis_svc.h"
#include "plat_info.h"
#include "str_helpers.h"
#include "groups/groups.h"
#include "text_kit.h"
#include "velmar_modnames.h"

extern "C" {

// constexpr, so that the behaviour table below is checked against it at compile time
constexpr ConfigGroupEntry velmarConfigGroupTable[] = {
    {"kyvraInfo", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgLanNetworking", "NIC", "NicCfgInfo", nullptr, nullptr, nullptr, 0, 0},
    {"cfgIPv6LanNetworking", "NIC", "NicCfgIPV6Info", nullptr, nullptr, nullptr, 0, 0},
    {"cfgCurrentLanNetworking", "NIC", "NicCurrentInfo", nullptr, nullptr, nullptr, 0, 0},
    {"cfgCurrentIPv6LanNetworking", "NIC", "NicCurrentIPv6Info", nullptr, nullptr, nullptr, 0, 0},
    {"cfgRemoteHosts", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgUserAdmin", "SESSION", nullptr, "cfgUserAdminIndex", "ZHC_USER_NAME", "", 16, 0},
    {"cfgSessionManagement", "SESSION", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgSerial", "SERIAL", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgNetTuning", "NIC", "NicTuneInfo", nullptr, nullptr, nullptr, 0, 0},
    {"cfgOobSnmp", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgZulTuning", "NIC", "ZulTuneInfo", nullptr, nullptr, nullptr, 0, 0},
    {"cfgActiveDirectory", "SECURITY", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgStandardSchema", "SECURITY", nullptr, "cfgSSADRoleGroupIndex", "AD_SSAD_name", "", 5, 0},
    {"cfgLDAP", "SECURITY", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgLDAPRoleGroup", "SECURITY", nullptr, "cfgLDAPRoleGroupIndex", "GENLDAP_ROLE_dn", "", 5, 0},
    {"cfgKVMInfo", "IOM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgDvdInfo", "DVD", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgChassisPower", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgServerInfo", "SERVER", "BladeInfo", "cfgServerInfoIndex", "bladeMacAddress", "", 16, 0},
    {"cfgTraps", "SYSTEM", nullptr, "cfgTrapsIndex", "ALERT_SNMP_HOSTIP", "", 4, 0},
    {"cfgEmailAlert", "SYSTEM", nullptr, "cfgEmailAlertIndex", "ALERT_EMAIL_ADDR", "", 4, 0},
    {"cfgZulSecurity", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgAlerting", "SYSTEM", nullptr, nullptr, nullptr, "", 0, 0},
    {"cfgLcdInfo", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgLocation", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgThermal", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgPCIe", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {"cfgStorageModule", "SERVER", "BladeInfo", nullptr, nullptr, nullptr, 4, 0},
    {"cfgQuickDeploy", "SYSTEM", nullptr, nullptr, nullptr, nullptr, 0, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

} // extern "C"

namespace velmar::cfggroup {

// The behaviour of a group without special rules. cfgSessionManagement names it outright, and
// behaviourOf falls back to it for a name that has no row, so its callers get a reference and need
// no null check. The readers below take a null visible, rowAbsent or alwaysWritable as "no rule".
// constinit makes the compiler refuse a value that would need code at start-up, so the object is
// ready before dynamic initialisers run.
constinit const GroupBehaviour kPlainGroup{};

// The behaviour of each group row, in the order of the rows (src/config/groups/: one file per family of groups).
constexpr BehaviourRow kGroupBehaviour[] = {
    {"kyvraInfo", &kKyvraInfo},
    {"cfgLanNetworking", &kLanNetworking},
    {"cfgIPv6LanNetworking", &kIPv6LanNetworking},
    {"cfgCurrentLanNetworking", &kCurrentLanNetworking},
    {"cfgCurrentIPv6LanNetworking", &kCurrentIPv6LanNetworking},
    {"cfgRemoteHosts", &kRemoteHosts},
    {"cfgUserAdmin", &kUserAdmin},
    {"cfgSessionManagement", &kPlainGroup},
    {"cfgSerial", &kSerial},
    {"cfgNetTuning", &kNetTuning},
    {"cfgOobSnmp", &kOobSnmp},
    {"cfgZulTuning", &kZulTuning},
    {"cfgActiveDirectory", &kActiveDirectory},
    {"cfgStandardSchema", &kStandardSchema},
    {"cfgLDAP", &kLdap},
    {"cfgLDAPRoleGroup", &kLdapRoleGroup},
    {"cfgKVMInfo", &kKvmInfo},
    {"cfgDvdInfo", &kDvdInfo},
    {"cfgChassisPower", &kChassisPower},
    {"cfgServerInfo", &kServerInfo},
    {"cfgTraps", &kTraps},
    {"cfgEmailAlert", &kEmailAlert},
    {"cfgZulSecurity", &kZulSecurity},
    {"cfgAlerting", &kAlerting},
    {"cfgLcdInfo", &kLcdInfo},
    {"cfgLocation", &kLocation},
    {"cfgThermal", &kThermal},
    {"cfgPCIe", &kPcie},
    {"cfgStorageModule", &kStorageModule},
    {"cfgQuickDeploy", &kQuickDeploy},
};
constexpr size_t kGroupBehaviourCount = std::size(kGroupBehaviour);

// Every group row has its behaviour, at the row's position, and every behaviour has its row.
constexpr bool behaviourMatchesRows() {
    // Compares at compile time, position by position. With the thirty rows of each table the loop
    // stops on the null row with rows at 30, and the last line compares 30 with 30.
    size_t rows = 0;
    for (; velmarConfigGroupTable[rows].groupName != nullptr; ++rows) {
        // Stands before the comparison because a group row without a partner would index
        // kGroupBehaviour past its end. A constant expression may not do that, and the build would
        // stop without the message of the static_assert.
        if (rows >= kGroupBehaviourCount) return false;
        // string_view compares the characters, and exactly: a name that differs only in case fails
        // the build, although behaviourOf and mainRowOf ignore case at run time. Comparing the two
        // pointers would compare addresses instead.
        if (std::string_view(velmarConfigGroupTable[rows].groupName) != kGroupBehaviour[rows].group) return false;
    }
    // Catches the opposite case, a behaviour without a group row: 30 rows against 31 behaviours
    // leave the loop without a mismatch and fail only here.
    return rows == kGroupBehaviourCount;
}
// To add a group, put its row before the null row and its behaviour at the same position in the
// other table. With either one missing, or the two in a different order, this stops the build.
// mainRowOf relies on it when it uses one index for both tables.
static_assert(behaviourMatchesRows(), "velmarConfigGroupTable and kGroupBehaviour disagree");

// The way from a group name to its rules, for the chassis rows and the server-extended rows alike:
// both cfgSerial rows get the one behaviour kSerial. The name must not come from a null pointer,
// since building a string_view from one is undefined; the callers below pass names of real rows,
// never of the null row. The reference is to an object of static lifetime and may be kept.
const GroupBehaviour &behaviourOf(std::string_view group) {
    for (const BehaviourRow &b : kGroupBehaviour)
        if (textkit::equalNoCase(b.group, group)) return *b.behaviour;
    return kPlainGroup;
}

// Finds the position in kGroupBehaviour and returns the row at that position of the group table,
// which holds only because the build checks that both have one order. "CFGTRAPS" matches position
// 20, counted from 0, and gives the cfgTraps row with maxIndex 4. Visibility is not asked, and the
// result is a chassis row, not one of the server-extended table. An unknown name gives null.
const ConfigGroupEntry *mainRowOf(std::string_view group) {
    for (size_t i = 0; i < kGroupBehaviourCount; ++i)
        if (textkit::equalNoCase(kGroupBehaviour[i].group, group)) return &velmarConfigGroupTable[i];
    return nullptr;
}

// Answers for an object name alone, so the anyGroup lists of all groups are searched, whichever
// group the object was given with. An entry counts only if its onBlade equals the flag passed in:
// an entry with onBlade set does not refuse the object when blade is false, so an object refused
// in both cases needs two entries.
bool refusedWhateverGroup(std::string_view object, bool blade) {
    for (const BehaviourRow &b : kGroupBehaviour)
        for (const AnyGroupObject &o : b.behaviour->anyGroup)
            if (o.onBlade == blade && textkit::equalNoCase(o.object, object)) return true;
    return false;
}

// Each behaviour names one such object or null for none, and the null test has to come before the
// comparison. The group is not part of the question: a name entered in one behaviour counts for
// that object name in whatever group it is used.
bool alwaysWritable(std::string_view object) {
    for (const BehaviourRow &b : kGroupBehaviour)
        if (b.behaviour->alwaysWritable != nullptr && textkit::equalNoCase(b.behaviour->alwaysWritable, object))
            return true;
    return false;
}

} // namespace velmar::cfggroup

extern "C" {

// Group, object, the property name behind it and the access value. Order matters, as the lookups
// take the first row that fits: cfgKvmMapping stands twice in cfgKVMInfo, and the second row is
// reached only if rowAbsent drops the first. A property name can serve several groups, as
// NETWORK_NIC_vlanid does for cfgLanNetworking and cfgCurrentLanNetworking, so the way back needs
// the group. The %i in CurrentIPv6Address%i is handed out as it stands; no lookup here fills it
// in. The null row ends each walk.
const ConfigObjectEntry velmarConfigMappingTable[] = {
    {"kyvraInfo", "kyvraType", "ZHC_type", 0},
    {"kyvraInfo", "kyvraProductInfo", "ZHC_productinfo", 0},
    {"kyvraInfo", "kyvraDescriptionInfo", "ZHC_description", 0},
    {"kyvraInfo", "kyvraVersionInfo", "RO_zhc_fw_version_string", 0},
    {"kyvraInfo", "kyvraBuildInfo", "RO_zhc_fw_build_number", 0},
    {"kyvraInfo", "kyvraName", "ZHC_name", 0},
    {"cfgLanNetworking", "cfgNicEnable", "NETWORK_NIC_enable", 1},
    {"cfgLanNetworking", "cfgNicIPv4Enable", "NETWORK_NIC_ipv4_enable", 1},
    {"cfgLanNetworking", "cfgNicIpAddress", "NETWORK_NIC_ipaddr", 1},
    {"cfgLanNetworking", "cfgNicNetmask", "NETWORK_NIC_netmask", 1},
    {"cfgLanNetworking", "cfgNicGateway", "NETWORK_NIC_gateway", 1},
    {"cfgLanNetworking", "cfgNicUseDhcp", "NETWORK_NIC_dhcp_enable", 1},
    {"cfgLanNetworking", "cfgNicMacAddress", "MACAddress", 0},
    {"cfgLanNetworking", "cfgNicVLanEnable", "NETWORK_NIC_vlanenable", 1},
    {"cfgLanNetworking", "cfgNicVLanID", "NETWORK_NIC_vlanid", 1},
    {"cfgLanNetworking", "cfgNicVLanPriority", "NETWORK_NIC_vlanprio", 1},
    {"cfgLanNetworking", "cfgDNSServersFromDHCP", "DNS_dhcp_enable", 1},
    {"cfgLanNetworking", "cfgDNSServer1", "DNS_server1", 1},
    {"cfgLanNetworking", "cfgDNSServer2", "DNS_server2", 1},
    {"cfgLanNetworking", "cfgDNSZulName", "DNS_zhc_name", 1},
    {"cfgLanNetworking", "cfgDNSDomainName", "DNS_domain_name", 1},
    {"cfgLanNetworking", "cfgDNSDomainNameFromDHCP", "DNS_use_dhcp_domain", 1},
    {"cfgLanNetworking", "cfgDNSRegisterZul", "DNS_register_zhc", 1},
    {"cfgLanNetworking", "cfgStackingEnable", "NETWORK_STACKING_enable", 1},
    {"cfgLanNetworking", "cfgStackingMaster", "NETWORK_STACKING_master", 1},
    {"cfgLanNetworking", "cfgStackingName", "NETWORK_STACKING_name", 1},
    {"cfgLanNetworking", "cfgDNSRegisterInterval", "DNS_register_interval", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6Enable", "NETWORK_NIC_IPV6_enable", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6AutoConfig", "NETWORK_NIC_IPV6_autoconfig_enable", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6Address", "StaticIPv6Address", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6PrefixLength", "StaticIPv6Prefix", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6Gateway", "StaticIPv6Gateway", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServersFromDHCP6", "DNS_IPV6_dhcp_enable", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServer1", "DNSIPv6Server1", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6DNSServer2", "DNSIPv6Server2", 1},
    {"cfgCurrentLanNetworking", "cfgNicCurrentIPv4Enabled", "NETWORK_NIC_ipv4_enable", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentIpAddress", "CurrentIPAddress", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentNetmask", "CurrentSubnet", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentGateway", "CurrentGateway", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentDhcpWasUsed", "DhcpWasUsed", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentVlanEnable", "NETWORK_NIC_vlanenable", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentVlanID", "NETWORK_NIC_vlanid", 0},
    {"cfgCurrentLanNetworking", "cfgNicCurrentVlanPriority", "NETWORK_NIC_vlanprio", 0},
    {"cfgCurrentLanNetworking", "cfgDNSCurrentServer1", "DNSCurrentServer1", 0},
    {"cfgCurrentLanNetworking", "cfgDNSCurrentServer2", "DNSCurrentServer2", 0},
    {"cfgCurrentLanNetworking", "cfgDNSCurrentDomainName", "DNSCurrentDomainName", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6Enabled", "NETWORK_NIC_IPV6_enable", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6AutoConfigWasUsed", "NETWORK_NIC_IPV6_autoconfig_enable", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentLinklocalAddress", "LinkLocalIPv6Address", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6Address", "CurrentIPv6Address%i", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6Gateway", "CurrentIPv6Gateway", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6DNSServersFromDHCP6", "DNS_dhcp_IPv6_enable", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6DNSServer1", "DNSCurrentIPv6Server1", 0},
    {"cfgCurrentIPv6LanNetworking", "cfgCurrentIPv6DNSServer2", "DNSCurrentIPv6Server2", 0},
    {"cfgRemoteHosts", "cfgRhostsFwUpdateTftpEnable", "NETWORK_TFTP_enable", 1},
    {"cfgRemoteHosts", "cfgRhostsFwUpdateIpAddr", "NETWORK_TFTP_ipaddr", 1},
    {"cfgRemoteHosts", "cfgRhostsFwUpdatePath", "NETWORK_TFTP_path", 1},
    {"cfgRemoteHosts", "cfgRhostsSmtpServerIpAddr", "ALERT_EMAIL_smtp_hostname_or_ipaddr", 1},
    {"cfgRemoteHosts", "cfgRhostsNtpEnable", "NTP_enable", 1},
    {"cfgRemoteHosts", "cfgRhostsNtpServer1", "NTP_server1", 1},
    {"cfgRemoteHosts", "cfgRhostsNtpServer2", "NTP_server2", 1},
    {"cfgRemoteHosts", "cfgRhostsNtpServer3", "NTP_server3", 1},
    {"cfgRemoteHosts", "cfgRhostsNtpMaxDist", "NTP_max_dist", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogEnable", "CHASSIS_LOGGING_remote_syslog_enable", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogPort", "CHASSIS_LOGGING_remote_syslog_port", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer1", "CHASSIS_LOGGING_remote_syslog_host_1", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer2", "CHASSIS_LOGGING_remote_syslog_host_2", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer3", "CHASSIS_LOGGING_remote_syslog_host_3", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogPowerLoggingEnabled", "CHASSIS_POWER_remote_logging", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogPowerLoggingInterval", "CHASSIS_POWER_remote_logging_interval", 1},
    {"cfgUserAdmin", "cfgUserAdminIndex", "ZHC_USER_ID", 0},
    {"cfgUserAdmin", "cfgUserAdminUserName", "ZHC_USER_NAME", 1},
    {"cfgUserAdmin", "cfgUserAdminPassword", "ZHC_USER_PASSWORD", 2},
    {"cfgUserAdmin", "cfgUserAdminEnable", "Enabled", 1},
    {"cfgUserAdmin", "cfgUserAdminPrivilege", "ZHC_USER_PRIVILEGE", 1},
    {"cfgUserAdmin", "cfgUserAdminSNMPv3Enable", "ZHC_USER_SNMPv3_ENABLED", 1},
    {"cfgUserAdmin", "cfgUserAdminSNMPv3AuthenticationType", "ZHC_USER_SNMPv3_AUTH_TYPE", 1},
    {"cfgUserAdmin", "cfgUserAdminSNMPv3PrivacyType", "ZHC_USER_SNMPv3_PRIV_TYPE", 1},
    {"cfgEmailAlert", "cfgEmailAlertIndex", "Alert_index", 0},
    {"cfgEmailAlert", "cfgEmailAlertEnable", "ALERT_EMAIL_dest_enable", 1},
    {"cfgEmailAlert", "cfgEmailAlertAddress", "ALERT_EMAIL_ADDR", 1},
    {"cfgEmailAlert", "cfgEmailAlertEmailName", "ALERT_EMAIL_NAME", 1},
    {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", "WEBSERVER_timeout", 1},
    {"cfgSessionManagement", "cfgSsnMgtTelnetIdleTimeout", "TELNET_timeout", 1},
    {"cfgSessionManagement", "cfgSsnMgtSshIdleTimeout", "SSH_timeout", 1},
    {"cfgSessionManagement", "cfgSsnMgtVelmarTimeout", "VELMAR_timeout", 1},
    {"cfgSerial", "cfgSerialBaudRate", "SERIAL_baudrate", 1},
    {"cfgSerial", "cfgSerialConsoleEnable", "SERIAL_enable", 1},
    {"cfgSerial", "cfgSerialConsoleQuitKey", "SERIAL_quit_key", 1},
    {"cfgSerial", "cfgSerialConsoleIdleTimeout", "SERIAL_timeout", 1},
    {"cfgSerial", "cfgSerialConsoleNoAuth", "SERIAL_console_no_auth", 1},
    {"cfgSerial", "cfgSerialConsoleCommand", "SERIAL_login_command", 1},
    {"cfgSerial", "cfgSerialConsoleColumns", "SERIAL_columns", 1},
    {"cfgSerial", "cfgSerialHistorySize", "SERIAL_history_buf_size", 1},
    {"cfgSerial", "cfgSerialTelnetEnable", "TELNET_enable", 1},
    {"cfgSerial", "cfgSerialSshEnable", "SSH_enable", 1},
    {"cfgNetTuning", "cfgNetTuningNicSpeed", "NetTuningNicSpeed", 1},
    {"cfgNetTuning", "cfgNetTuningNicFullDuplex", "NetTuningNicFullDuplex", 1},
    {"cfgNetTuning", "cfgNetTuningNicMtu", "NetTuningNicMtu", 1},
    {"cfgNetTuning", "cfgNetTuningNicAutoneg", "NetTuningNicAutoneg", 1},
    {"cfgNetTuning", "cfgNetTuningNicRedundant", "NetTuningNicRedundant", 1},
    {"cfgOobSnmp", "cfgOobSnmpAgentEnable", "SNMP_enable", 1},
    {"cfgOobSnmp", "cfgOobSnmpAgentCommunity", "SNMP_COMMUNITYNAME_get", 1},
    {"cfgOobSnmp", "cfgOobSnmpProtocol", "SNMP_Protocol", 1},
    {"cfgOobSnmp", "cfgOobSnmpTrapFormat", "SNMP_TRAP_Format", 1},
    {"cfgOobSnmp", "cfgOobSnmpDiscoveryPort", "SNMP_DiscoveryPort_set", 1},
    {"cfgOobSnmp", "cfgOobSnmpAlertPort", "SNMP_AlertPort_set", 1},
    {"cfgTraps", "cfgTrapsIndex", "Trap_index", 0},
    {"cfgTraps", "cfgTrapsEnable", "ALERT_SNMP_dest_enable", 1},
    {"cfgTraps", "cfgTrapsAlertDestIPAddr", "ALERT_SNMP_HOSTIP", 1},
    {"cfgTraps", "cfgTrapsCommunityName", "ALERT_SNMP_COMMUNITY", 1},
    {"cfgTraps", "cfgTrapsSNMPv3UserId", "ALERT_SNMPv3_USER_ID_", 0},
    {"cfgTraps", "cfgTrapsSNMPv3UserName", "ALERT_SNMPv3_USER_ID", 1},
    {"cfgZulTuning", "cfgZulTuneRemoteVelmarEnable", "ZulTuneRemoteVelmarEnable", 1},
    {"cfgZulTuning", "cfgZulTuneKyvraDNSLaunchEnable", "BLADESLOT_NAME_use_dns_domain_name", 1},
    {"cfgZulTuning", "cfgZulTuneWebserverEnable", "ZulTuneWebserverEnable", 1},
    {"cfgZulTuning", "cfgZulTuneHttpPort", "ZulTuneHttpPort", 1},
    {"cfgZulTuning", "cfgZulTuneHttpsPort", "ZulTuneHttpsPort", 1},
    {"cfgZulTuning", "cfgZulTuneTelnetPort", "ZulTuneTelnetPort", 1},
    {"cfgZulTuning", "cfgZulTuneSshPort", "ZulTuneSshPort", 1},
    {"cfgZulTuning", "cfgZulTuneIpRangeEnable", "ZulTuneIpRangeEnable", 1},
    {"cfgZulTuning", "cfgZulTuneIpRangeAddr", "ZulTuneIpRangeAddr", 1},
    {"cfgZulTuning", "cfgZulTuneIpRangeMask", "ZulTuneIpRangeMask", 1},
    {"cfgZulTuning", "cfgZulTuneIpBlkEnable", "ZulTuneIpBlkEnable", 1},
    {"cfgZulTuning", "cfgZulTuneIpBlkFailCount", "ZulTuneIpBlkFailCount", 1},
    {"cfgZulTuning", "cfgZulTuneIpBlkFailWindow", "ZulTuneIpBlkFailWindow", 1},
    {"cfgZulTuning", "cfgZulTuneIpBlkPenaltyTime", "ZulTuneIpBlkPenaltyTime", 1},
    {"cfgZulTuning", "cfgZulTuneChassisMgmtAtServer", "ZHC_RackStyleManagementMode", 1},
    {"cfgZulTuning", "cfgZulTuneTimezoneOffset", "ZHC_TIME_timezone_offset", 0},
    {"cfgZulTuning", "cfgZulTuneDaylightOffset", "ZHC_TIME_daylight_offset", 0},
    {"cfgZulTuning", "cfgZulTuneDefCredentialWarningEnable", "ZHC_FIRMWARE_default_cred_warning", 1},
    {"cfgZulTuning", "cfgZulTuneSledNetworkUplink", "SLED_SWITCH_config_id", 1},
    {"cfgZulTuning", "cfgZulTuneUserBlkEnable", "ENFORCED_USERBLOCK_enable", 1},
    {"cfgZulTuning", "cfgZulTuneEnhancedLog", "CHASSIS_LOGGING_zullog_enable", 1},
    {"cfgZulTuning", "cfgZulTuneFipsModeEnable", "ZHC_fips", 1},
    {"cfgZulTuning", "cfgZulTuneTLSProtocolVersionEnable", "WEBSERVER_tls_version", 1},
    {"cfgZulTuning", "cfgZulTuneSMBVersionEnable", "REPOSITORY_smb_version", 1},
    {"cfgZulTuning", "cfgZulTuneCustomizationEnable", "ZHC_customization", 1},
    {"cfgZulTuning", "cfgZulTuneChassisNameInPromptEnable", "SSH_chassis_name_prompt_enable", 1},
    {"cfgZulSecurity", "cfgZulSecCsrKeySize", "CSR_keysize", 1},
    {"cfgZulSecurity", "cfgZulSecCsrCommonName", "CSR_cn", 1},
    {"cfgZulSecurity", "cfgZulSecCsrOrganizationName", "CSR_o", 1},
    {"cfgZulSecurity", "cfgZulSecCsrOrganizationUnit", "CSR_ou", 1},
    {"cfgZulSecurity", "cfgZulSecCsrLocalityName", "CSR_l", 1},
    {"cfgZulSecurity", "cfgZulSecCsrStateName", "CSR_s", 1},
    {"cfgZulSecurity", "cfgZulSecCsrCountryCode", "CSR_cc", 1},
    {"cfgZulSecurity", "cfgZulSecCsrEmailAddr", "CSR_email", 1},
    {"cfgActiveDirectory", "cfgADEnable", "AD_enable", 1},
    {"cfgActiveDirectory", "cfgADSCLEnable", "AD_SCL_enable", 1},
    {"cfgActiveDirectory", "cfgADSSOEnable", "AD_SSO_enable", 1},
    {"cfgActiveDirectory", "cfgADZulDomain", "AD_zhc_domain", 1},
    {"cfgActiveDirectory", "cfgADRootDomain", "AD_root_domain", 1},
    {"cfgActiveDirectory", "cfgADZulName", "AD_zhc_name", 1},
    {"cfgActiveDirectory", "cfgADCertValidationEnable", "AD_cert_validate_enable", 1},
    {"cfgActiveDirectory", "cfgADAuthTimeout", "AD_timeout", 1},
    {"cfgActiveDirectory", "cfgADType", "AD_schema_ext", 1},
    {"cfgActiveDirectory", "cfgADSpecifyServerEnable", "AD_filter_enable", 1},
    {"cfgActiveDirectory", "cfgADDomainController1", "AD_dc_filter", 1},
    {"cfgActiveDirectory", "cfgADDomainController2", "AD_dc_filter2", 1},
    {"cfgActiveDirectory", "cfgADDomainController3", "AD_dc_filter3", 1},
    {"cfgActiveDirectory", "cfgADGlobalCatalog1", "AD_gc_filter", 1},
    {"cfgActiveDirectory", "cfgADGlobalCatalog2", "AD_gc_filter2", 1},
    {"cfgActiveDirectory", "cfgADGlobalCatalog3", "AD_gc_filter3", 1},
    {"cfgActiveDirectory", "cfgADDcSRVLookupEnable", "AD_dc_srvlookup_enable", 1},
    {"cfgActiveDirectory", "cfgADDcSRVLookupbyUserdomain", "AD_dc_srvlookup_user_domain", 1},
    {"cfgActiveDirectory", "cfgADDcSRVLookupDomainName", "AD_dc_srvlookup_domain_name", 1},
    {"cfgActiveDirectory", "cfgADGcSRVLookupEnable", "AD_gc_srvlookup_enable", 1},
    {"cfgActiveDirectory", "cfgADGcRootDomain", "AD_gc_root_domain", 1},
    {"cfgStandardSchema", "cfgSSADRoleGroupIndex", "AD_SSAD_index", 0},
    {"cfgStandardSchema", "cfgSSADRoleGroupName", "AD_SSAD_name", 1},
    {"cfgStandardSchema", "cfgSSADRoleGroupDomain", "AD_SSAD_domain", 1},
    {"cfgStandardSchema", "cfgSSADRoleGroupPrivilege", "AD_SSAD_privilege", 1},
    {"cfgLDAP", "cfgLDAPEnable", "GENLDAP_enable", 1},
    {"cfgLDAP", "cfgLDAPServer", "GENLDAP_server_addr", 1},
    {"cfgLDAP", "cfgLDAPPort", "GENLDAP_server_port", 1},
    {"cfgLDAP", "cfgLDAPBaseDN", "GENLDAP_base_dn", 1},
    {"cfgLDAP", "cfgLDAPUserAttribute", "GENLDAP_user_attribute", 1},
    {"cfgLDAP", "cfgLDAPGroupAttribute", "GENLDAP_group_attribute", 1},
    {"cfgLDAP", "cfgLDAPGroupAttributeIsDN", "GENLDAP_group_attribute_is_dn", 1},
    {"cfgLDAP", "cfgLDAPBindDN", "GENLDAP_bind_dn", 1},
    {"cfgLDAP", "cfgLDAPBindPassword", "GENLDAP_bind_passwd", 2},
    {"cfgLDAP", "cfgLDAPSearchFilter", "GENLDAP_search_filter", 1},
    {"cfgLDAP", "cfgLDAPCertValidationEnable", "GENLDAP_cert_validate_enable", 1},
    {"cfgLDAP", "cfgLDAPNetworkTimeout", "GENLDAP_connect_timeout_seconds", 1},
    {"cfgLDAP", "cfgLDAPSearchTimeout", "GENLDAP_search_timeout_seconds", 1},
    {"cfgLDAP", "cfgLDAPSRVLookupEnable", "GENLDAP_srvlookup_enable", 1},
    {"cfgLDAP", "cfgLDAPSRVLookupDomainName", "GENLDAP_srvlookup_domain_name", 1},
    {"cfgLDAP", "cfgLDAPSRVLookupServiceName", "GENLDAP_srvlookup_service_name", 1},
    {"cfgLDAPRoleGroup", "cfgLDAPRoleGroupIndex", "LDAP_Role_index", 0},
    {"cfgLDAPRoleGroup", "cfgLDAPRoleGroupDN", "GENLDAP_ROLE_dn", 1},
    {"cfgLDAPRoleGroup", "cfgLDAPRoleGroupPrivilege", "GENLDAP_ROLE_privilege", 1},
    {"cfgChassisPower", "cfgChassisInPower", "acPower", 0},
    {"cfgChassisPower", "cfgChassisPeakPower", "acPowerHi", 0},
    {"cfgChassisPower", "cfgChassisPeakPowerTimestamp", "acPowerHiTime", 0},
    {"cfgChassisPower", "cfgChassisMinPower", "acPowerLo", 0},
    {"cfgChassisPower", "cfgChassisMinPowerTimestamp", "acPowerLoTime", 0},
    {"cfgChassisPower", "cfgChassisPowerStatus", "zhcPowerHealth", 0},
    {"cfgChassisPower", "cfgChassisRedundantState", "psuRedundancyState", 0},
    {"cfgChassisPower", "cfgChassisDefaultPowerCapUpperBound", "acDefaultChassisPowerCapUpperBound", 0},
    {"cfgChassisPower", "cfgChassisDefaultPowerCapUpperBoundBTU", "acDefaultChassisPowerCapUpperBoundBTU", 0},
    {"cfgChassisPower", "cfgChassisDefaultPowerCapLowerBound", "acDefaultChassisPowerCapLowerBound", 0},
    {"cfgChassisPower", "cfgChassisDefaultPowerCapLowerBoundBTU", "acDefaultChassisPowerCapLowerBoundBTU", 0},
    {"cfgChassisPower", "cfgChassisPowerCap", "CHASSIS_POWER_budget_watts_ac", 1},
    {"cfgChassisPower", "cfgChassisPowerCapF", "CHASSIS_POWER_budget_watts_ac_force", 1},
    {"cfgChassisPower", "cfgChassisPowerCapBTU", "CHASSIS_POWER_budget_btuhr_ac", 1},
    {"cfgChassisPower", "cfgChassisPowerCapFBTU", "CHASSIS_POWER_budget_btuhr_ac_force", 1},
    {"cfgChassisPower", "cfgChassisPowerCapPercent", "CHASSIS_POWER_budget_percent_ac", 1},
    {"cfgChassisPower", "cfgChassisPowerCapFPercent", "CHASSIS_POWER_budget_percent_ac_force", 1},
    {"cfgChassisPower", "cfgChassisRedundancyPolicy", "psuRedundancy", 1},
    {"cfgChassisPower", "cfgChassisDynamicPSUEngagementEnable", "psuDynEng", 1},
    {"cfgChassisPower", "cfgChassisInMaxPowerCapacity", "acPowerCapacity", 0},
    {"cfgChassisPower", "cfgChassisInRedundancyReserve", "RedundancyReserve", 0},
    {"cfgChassisPower", "cfgChassisInPowerServerAllocation", "ServerAllocation", 0},
    {"cfgChassisPower", "cfgChassisInfrastructureInPowerAllocation", "BaseConsumption", 0},
    {"cfgChassisPower", "cfgChassisTotalInPowerAvailable", "AvailablePower", 0},
    {"cfgChassisPower", "cfgChassisStandbyInPowerCapacity", "RemainingPower", 0},
    {"cfgChassisPower", "cfgChassisPowerClear", "ClearWaterMark", 2},
    {"cfgChassisPower", "cfgChassisPowerClearTimestamp", "WaterMarkClearedTime", 0},
    {"cfgChassisPower", "cfgChassisPowerButtonEnable", "CHASSIS_POWER_button_disable", 1},
    {"cfgChassisPower", "cfgChassisSledPowerButtonEnable", "DEPLOY_BLADE_POWER_button_disable", 1},
    {"cfgChassisPower", "cfgChassisAllow110VACOperation", "CHASSIS_POWER_110V_acknowledge", 1},
    {"cfgChassisPower", "cfgChassisAllow110VACOperationTimestamp", "CHASSIS_POWER_110V_acknowledge_timestamp", 0},
    {"cfgChassisPower", "cfgChassisMaxPowerConservationMode", "CHASSIS_POWER_max_conservation_mode", 8},
    {"cfgChassisPower", "cfgChassisMaxPowerConservationModeTimestamp", "CHASSIS_POWER_max_conservation_mode_timestamp",
     0},
    {"cfgChassisPower", "cfgChassisEPPEnable", "CHASSIS_POWER_epp_enable", 1},
    {"cfgChassisPower", "cfgChassisACPowerRecoveryDisable", "CHASSIS_POWER_ac_recovery_mode", 1},
    {"cfgChassisPower", "cfgChassisPerformanceOverRedundancy", "CHASSIS_POWER_performance_over_redundancy", 1},
    {"cfgChassisPower", "cfgSystemEnergyConsumptionClear", "acEnergyClear", 2},
    {"cfgChassisPower", "cfgChassisServerBasedPowerMgmtMode", "CHASSIS_POWER_external_management_mode", 1},
    {"cfgServerInfo", "cfgServerInfoIndex", "BladeIndex", 0},
    {"cfgServerInfo", "cfgServerSlotNumber", "bladeSlot", 0},
    {"cfgServerInfo", "cfgServerServiceTag", "bladeSvcTag", 0},
    {"cfgServerInfo", "cfgServerNodeId", "bladeNodeID", 0},
    {"cfgServerInfo", "cfgServerName", "bladeSlotName", 1},
    {"cfgServerInfo", "cfgServerFW", "bladeFwVer", 0},
    {"cfgServerInfo", "cfgServerBIOS", "bladeBIOSver", 0},
    {"cfgServerInfo", "cfgServerBmcMacAddress", "bladeMacAddress", 0},
    {"cfgServerInfo", "cfgServerNic1MacAddress", "bladeNic1MacAddress", 0},
    {"cfgServerInfo", "cfgServerNic2MacAddress", "bladeNic2MacAddress", 0},
    {"cfgServerInfo", "cfgServerNic3MacAddress", "bladeNic3MacAddress", 0},
    {"cfgServerInfo", "cfgServerNic4MacAddress", "bladeNic4MacAddress", 0},
    {"cfgServerInfo", "cfgServerPriority", "bladePriority", 1},
    {"cfgServerInfo", "cfgServerNicEnable", "bladeNicEnable", 1},
    {"cfgServerInfo", "cfgServerIPMIOverLANEnable", "bladeIPMIEnable", 1},
    {"cfgServerInfo", "cfgServerPowerBudgetAllocation", "bladeBudgetAlloc", 0},
    {"cfgServerInfo", "cfgServerDNSRegisterIMC", "bladeRegDNS", 1},
    {"cfgServerInfo", "cfgServerDNSIMCName", "bladeDNSName", 1},
    {"cfgServerInfo", "cfgServerRootPassword", "imcRootPassword", 2},
    {"cfgServerInfo", "cfgServerFirstBootDevice", "bladeFirstBootDevice", 1},
    {"cfgServerInfo", "cfgServerBootOnce", "bladeBootOnce", 1},
    {"cfgServerInfo", "cfgServerPowerConsumption", "actualPwrConsump", 0},
    {"cfgKVMInfo", "cfgKVMAccessToZHCEnable", "LKVM_enable_zhc_telnet", 1},
    {"cfgKVMInfo", "cfgKVMFrontPanelEnable", "LKVM_enable_front_panel", 1},
    {"cfgKVMInfo", "cfgKvmEnable", "LKVM_enable", 1},
    {"cfgKVMInfo", "cfgKvmMapping", "AKVM_kvm_mapping", 1},
    {"cfgKVMInfo", "cfgKvmMapping", "KVM_Map", 1},
    {"cfgKVMInfo", "cfgKvmSlot1Enable", "KVM_Enable_Slot1", 1},
    {"cfgKVMInfo", "cfgKvmSlot2Enable", "KVM_Enable_Slot2", 1},
    {"cfgKVMInfo", "cfgKvmSlot3Enable", "KVM_Enable_Slot3", 1},
    {"cfgKVMInfo", "cfgKvmSlot4Enable", "KVM_Enable_Slot4", 1},
    {"cfgDvdInfo", "cfgDvdMapping", "DVD_Map", 1},
    {"cfgDvdInfo", "cfgDvdSlot1Enable", "DVD_Enable_Slot1", 1},
    {"cfgDvdInfo", "cfgDvdSlot2Enable", "DVD_Enable_Slot2", 1},
    {"cfgDvdInfo", "cfgDvdSlot3Enable", "DVD_Enable_Slot3", 1},
    {"cfgDvdInfo", "cfgDvdSlot4Enable", "DVD_Enable_Slot4", 1},
    {"cfgAlerting", "cfgAlertingEnable", "ALERT_glob_enable", 1},
    {"cfgAlerting", "cfgAlertingFilterMask", "ALERT_cond_enable", 1},
    {"cfgAlerting", "cfgAlertingSourceEmailName", "ALERT_EMAIL_chassis_emailname", 1},
    {"cfgLcdInfo", "cfgLcdLocale", "LCD_locale", 1},
    {"cfgLcdInfo", "cfgLcdOrientation", "LCD_orientation", 1},
    {"cfgLcdInfo", "cfgLcdButtonsEnable", "LCD_buttons_enable", 1},
    {"cfgLocation", "cfgLocationDataCenter", "CHASSIS_LOCATION_datacenter", 1},
    {"cfgLocation", "cfgLocationAisle", "CHASSIS_LOCATION_aisle", 1},
    {"cfgLocation", "cfgLocationRack", "CHASSIS_LOCATION_rack", 1},
    {"cfgLocation", "cfgLocationRackslot", "CHASSIS_LOCATION_rackslot", 1},
    {"cfgLocation", "cfgLocationRoom", "CHASSIS_LOCATION_room", 1},
    {"cfgLocation", "cfgLocationDeviceSize", "CHASSIS_LOCATION_devsize", 0},
    {"cfgThermal", "cfgThermalMFSPercent", "THERMAL_mfs", 1},
    {"cfgThermal", "cfgThermalEnhancedCoolingMode", "THERMAL_ecm", 1},
    {"cfgPCIe", "cfgPCIeReassignmentEnable", "PCIE_slot_reassignment", 1},
    {"cfgQuickDeploy", "cfgActionOnServerInsertion", "ActionOnInsert", 1},
    {"cfgQuickDeploy", "cfgSetKyvraRootPasswordOnServerInsertion", "DEPLOY_BLADE_NETWORK_AUTOFILL_passwd_enable", 1},
    {"cfgQuickDeploy", "cfgKyvraRootPassword", "DEPLOY_BLADE_NETWORK_AUTOFILL_passwd", 2},
    {"cfgQuickDeploy", "cfgEnableKyvraLAN", "DEPLOY_BLADE_NETWORK_AUTOFILL_lan_enable", 1},
    {"cfgQuickDeploy", "cfgEnableKyvraIPv4", "DEPLOY_BLADE_NETWORK_AUTOFILL_ipv4_enable", 1},
    {"cfgQuickDeploy", "cfgEnableKyvraIPMIOverLAN", "DEPLOY_BLADE_NETWORK_AUTOFILL_ipmi_enable", 1},
    {"cfgQuickDeploy", "cfgEnableKyvraIPv4DHCP", "DEPLOY_BLADE_NETWORK_AUTOFILL_dhcp_enable", 1},
    {"cfgQuickDeploy", "cfgReservedIPAddressNumbers", "DEPLOY_BLADE_NETWORK_AUTOFILL_max_numof_blades", 1},
    {"cfgQuickDeploy", "cfgStartingKyvraIPv4Address", "DEPLOY_BLADE_NETWORK_AUTOFILL_address", 1},
    {"cfgQuickDeploy", "cfgKyvraIPv4Netmask", "DEPLOY_BLADE_NETWORK_AUTOFILL_netmask", 1},
    {"cfgQuickDeploy", "cfgKyvraIPv4Gateway", "DEPLOY_BLADE_NETWORK_AUTOFILL_gateway", 1},
    {"cfgQuickDeploy", "cfgEnableKyvraIPv6", "DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_enable", 1},
    {"cfgQuickDeploy", "cfgEnableKyvraIPv6AutoConfig", "CHASSIS_LOCATION_devsize", 1},
    {"cfgQuickDeploy", "cfgKyvraIPv6Gateway", "DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_gateway", 1},
    {"cfgQuickDeploy", "cfgKyvraIPv6PrefixLength", "DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_prefix", 1},
    {"cfgQuickDeploy", "cfgUseZHCDNSSettings", "DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable", 1},
    {"cfgQuickDeploy", "cfgServerDNSIMCNameEnable", "DEPLOY_BLADE_NETWORK_AUTOFILL_dns_name_enable", 1},
    {"cfgQuickDeploy", "cfgServerDNSIMCNamePrefix", "DEPLOY_BLADE_NETWORK_AUTOFILL_dns_name_prefix", 1},
    {nullptr, nullptr, nullptr, 0},
};

// Rows for settings on a server's own controller. The names repeat groups of the main table, so
// the table passed to a lookup decides the answer: cfgSerial has class SERIAL and no index there,
// but class SERVER, index object ServerInfoIndex and maxIndex 16 here. behaviourMatchesRows does
// not look at this table; a new group name here without a row in kGroupBehaviour would get
// kPlainGroup with no word from the build.
const ConfigGroupEntry velmarConfigServerExtendedInfoGroupTable[] = {
    {"cfgZulTuning", "SERVER", "BladeInfo", "ServerInfoIndex", "bladeMacAddress", "", 16, 0},
    {"cfgSessionManagement", "SERVER", "BladeInfo", "ServerInfoIndex", "bladeMacAddress", "", 16, 0},
    {"cfgSerial", "SERVER", "BladeInfo", "ServerInfoIndex", "bladeMacAddress", "", 16, 0},
    {"cfgRemoteHosts", "SERVER", "BladeInfo", "ServerInfoIndex", "bladeMacAddress", "", 16, 0},
    {"cfgIPv6LanNetworking", "SERVER", "BladeIPv6Info", "ServerInfoIndex", "bladeIPv4Enable", "", 16, 0},
    {"cfgLanNetworking", "SERVER", "BladeInfo", "ServerInfoIndex", "bladeIPv6Enable", "", 16, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// Gives the property name on the server where the main table gives the one of the chassis:
// cfgSerialSshEnable is SSH_enable there and bladeSSHEnabled here. Objects not listed, such as
// cfgSerialBaudRate, give null with this table. Each row has a partner for the same object in
// velmarConfigServerInfoTable. Add both together, as without the partner
// VelmarGetConfigGetServerPropertyValue returns 0 and writes no value.
const ConfigObjectEntry velmarConfigServerExtendedInfoMappingTable[] = {
    {"cfgZulTuning", "cfgZulTuneWebserverEnable", "bladeWebServerEnabled", 1},
    {"cfgZulTuning", "cfgZulTuneHttpPort", "bladeWebServerHTTPPortNumber", 1},
    {"cfgZulTuning", "cfgZulTuneHttpsPort", "bladeWebServerHTTPSPortNumber", 1},
    {"cfgZulTuning", "cfgZulTuneSshPort", "bladeSSHPortNumber", 1},
    {"cfgZulTuning", "cfgZulTuneTelnetPort", "bladeTelnetPortNumber", 1},
    {"cfgSessionManagement", "cfgSsnMgtWebServerMaxSessions", "bladeWebServerMaxSessions", 0},
    {"cfgSessionManagement", "cfgSsnMgtWebServerActiveSessions", "bladeWebServerActiveSessions", 0},
    {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", "bladeWebServerTimeout", 1},
    {"cfgSessionManagement", "cfgSsnMgtSSHMaxSessions", "bladeSSHMaxSessions", 0},
    {"cfgSessionManagement", "cfgSsnMgtSSHActiveSessions", "bladeSSHActiveSessions", 0},
    {"cfgSessionManagement", "cfgSsnMgtSshIdleTimeout", "bladeSSHTimeout", 1},
    {"cfgSessionManagement", "cfgSsnMgtTelnetMaxSessions", "bladeServerTelnetMaxSessions", 0},
    {"cfgSessionManagement", "cfgSsnMgtTelnetActiveSessions", "bladeServerTelnetActiveSessions", 0},
    {"cfgSessionManagement", "cfgSsnMgtTelnetIdleTimeout", "bladeTelnetTimeout", 1},
    {"cfgSerial", "cfgSerialTelnetEnable", "bladeServerTelnetEnabled", 1},
    {"cfgSerial", "cfgSerialSshEnable", "bladeSSHEnabled", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogEnable", "bladeRemotehostsChassisLogEnable", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogPort", "bladeRemotehostsChassisLogPort", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer1", "bladeRemotehostsChassisLogServer1", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer2", "bladeRemotehostsChassisLogServer2", 1},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer3", "bladeRemotehostsChassisLogServer3", 1},
    {"cfgLanNetworking", "cfgNicIPv4Enable", "bladeIPv4Enable", 1},
    {"cfgIPv6LanNetworking", "cfgIPv6Enable", "bladeIPv6Enable", 1},
    {nullptr, nullptr, nullptr, 0},
};

// For each object the property set that holds its value and the test whether the server can give
// it. VelmarGetConfigGetServerPropertyValue asks the test first and answers "N/A" for a null test
// or a result other than 1, without reading the set. It searches by object name only, so a name
// may not stand here under two groups. cfgNicIPv4Enable and cfgIPv6Enable share one set and one
// test, so a server offers both or neither.
const ServerCapabilityEntry velmarConfigServerInfoTable[] = {
    {"cfgZulTuning", "cfgZulTuneWebserverEnable", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgZulTuning", "cfgZulTuneHttpPort", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgZulTuning", "cfgZulTuneHttpsPort", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgZulTuning", "cfgZulTuneSshPort", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgZulTuning", "cfgZulTuneTelnetPort", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtWebServerMaxSessions", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtWebServerActiveSessions", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtWebserverTimeout", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtSSHMaxSessions", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtSSHActiveSessions", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtSshIdleTimeout", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtTelnetMaxSessions", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtTelnetActiveSessions", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSessionManagement", "cfgSsnMgtTelnetIdleTimeout", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSerial", "cfgSerialTelnetEnable", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgSerial", "cfgSerialSshEnable", "BladeConfigServicesInfo", MMSIsServicesCapableClt},
    {"cfgRemoteHosts", "cfgRhostsSyslogEnable", "BladeConfigRhostsInfo", MMSIsSyslogCapableClt},
    {"cfgRemoteHosts", "cfgRhostsSyslogPort", "BladeConfigRhostsInfo", MMSIsSyslogCapableClt},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer1", "BladeConfigRhostsInfo", MMSIsSyslogCapableClt},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer2", "BladeConfigRhostsInfo", MMSIsSyslogCapableClt},
    {"cfgRemoteHosts", "cfgRhostsSyslogServer3", "BladeConfigRhostsInfo", MMSIsSyslogCapableClt},
    {"cfgLanNetworking", "cfgNicIPv4Enable", "BladeConfigIPv6Info", MMSIsIPv6CapableClt},
    {"cfgIPv6LanNetworking", "cfgIPv6Enable", "BladeConfigIPv6Info", MMSIsIPv6CapableClt},
    {nullptr, nullptr, nullptr, nullptr},
};

// Name, code and family mask. A row holds for a family if its mask shares a bit with
// VelmarBootDevFamilyBit: mask 7 covers the bits 1, 2 and 4, while the 6 of RFS leaves out bit 1.
// Codes repeat and are not sorted: 0 stands for two names, of which showBootDevice takes the
// first, and 44 comes after 60, so a search may not stop at a larger code.
const BootDeviceEntry boot_dev_list[] = {
    {"No-Override", 0, 7}, {"Default", 0, 7}, {"PXE", 4, 7},      {"HDD", 8, 7}, {"CD-DVD", 20, 7},
    {"BIOS", 24, 7},       {"vFDD", 28, 7},   {"vCD-DVD", 32, 7}, {"SD", 40, 7}, {"F11", 48, 7},
    {"F10", 52, 7},        {"FDD", 60, 7},    {"RFS", 44, 6},
};
// The list has no closing null row, so this count, 13 with the rows above, is the bound for a
// walk. It follows the array by itself; a new row needs no change here.
const uint32_t boot_dev_max_num = sizeof(boot_dev_list) / sizeof(boot_dev_list[0]);

} // extern "C"

namespace {

using textkit::equalNoCase;

// Null on either side is no match, which lets callers pass columns that can be null, such as the
// class name of a table's closing row, without a test of their own.
bool eqExact(const char *a, const char *b) { return a && b && StrEqual(a, b) != 0; }

// Per-family object hiding of a found mapping row.
bool objectHidden(const ConfigObjectEntry &row) {
    const bool sled = IsSledChassis() != 0, blade = IsBladeEnclosure() != 0;
    using velmar::cfggroup::HiddenWhere;
    // Walks the hidden list of the row's group. The first entry that both applies to this chassis
    // and names the object decides; entries after it are not looked at. The row must be a real
    // one, since its group name goes into behaviourOf.
    for (const velmar::cfggroup::HiddenObject &h : velmar::cfggroup::behaviourOf(row.groupName).hidden) {
        // Turns the entry's place into yes or no for this chassis: OnSled applies on a sled
        // chassis, OffSled elsewhere, and the remaining value wherever there is no blade
        // enclosure. On a chassis that is neither of the two, the last two places both apply.
        const bool here = h.where == HiddenWhere::OnSled ? sled : h.where == HiddenWhere::OffSled ? !sled : !blade;
        // An entry for another kind of chassis is passed over and does not end the search, so one
        // object can have several entries with different places.
        if (!here || !equalNoCase(row.objectName, h.object)) continue;
        // Without a power feature the object is hidden outright. With one, a single shared bit is
        // enough to show it: for unlessPowerFeature 0x8, powerFeatures 0xC gives 0x8 and the
        // object is shown, while 0x4 gives 0 and it is hidden.
        return h.unlessPowerFeature == 0 || (_gPlatInfo()->powerFeatures & h.unlessPowerFeature) == 0;
    }
    return false;
}

// The lookup behind VelmarConfigFindVisibleGroup and the class, key, index and empty value
// getters. They differ in withStorage, 1 for the first and 0 for the getters, so a group whose
// visible rule turns on that flag can be found by the one and give null from the others. A hidden
// row is treated as not there, and the caller cannot tell hidden from unknown.
const ConfigGroupEntry *findVisible(const ConfigGroupEntry *groups, const char *group, int withStorage) {
    if (!groups || !group) return nullptr;
    // The visible rule runs before the name is compared, so it is called for rows the caller did
    // not ask for, up to the match. A rule must not rely on being called for the wanted group
    // only.
    for (const ConfigGroupEntry *g = groups; g->groupName; ++g)
        if (VelmarConfigIsGroupVisible(g, withStorage) && equalNoCase(g->groupName, group)) return g;
    return nullptr;
}

} // namespace

extern "C" {

// No rule means visible. The test goes by group name, so a chassis row and a server-extended row
// of the same group get the same answer. Rules that depend on the storage groups being wanted see
// that through withStorage, where any value but 0 counts as yes.
int VelmarConfigIsGroupVisible(const ConfigGroupEntry *row, int withStorage) {
    // A null pointer and the closing null row count as hidden. The group name is tested here
    // because behaviourOf must not get a null.
    if (!row || !row->groupName) return 0;
    const velmar::cfggroup::GroupBehaviour &b = velmar::cfggroup::behaviourOf(row->groupName);
    return b.visible == nullptr || b.visible(withStorage != 0) ? 1 : 0;
}

const ConfigGroupEntry *VelmarConfigFindVisibleGroup(const ConfigGroupEntry *groups, const char *group) {
    return findVisible(groups, group, 1);
}

// Finds a row whether or not the group is visible here. That lets a caller tell a hidden group
// from an unknown one: a row from this function and null from VelmarConfigFindVisibleGroup means
// hidden. The result points into the table passed in and is valid as long as that table.
const ConfigGroupEntry *VelmarConfigFindGroupRow(const ConfigGroupEntry *groups, const char *group) {
    if (!groups || !group) return nullptr;
    for (const ConfigGroupEntry *g = groups; g->groupName; ++g)
        if (equalNoCase(g->groupName, group)) return g;
    return nullptr;
}

// Takes the first row with both names and asks no rule: neither hidden objects nor rowAbsent
// matter. For cfgKvmMapping in the main table it therefore gives the AKVM_kvm_mapping row,
// whatever VelmarGetConfigGetPropertyName answers. It tells that an object exists, not which
// property it has on this chassis.
const ConfigObjectEntry *VelmarConfigFindObjectRow(const ConfigObjectEntry *objects, const char *group,
                                                   const char *object) {
    if (!objects || !group || !object) return nullptr;
    for (const ConfigObjectEntry *o = objects; o->groupName; ++o)
        if (equalNoCase(o->groupName, group) && equalNoCase(o->objectName, object)) return o;
    return nullptr;
}

// Class SERVER alone is not enough, because cfgServerInfo and cfgStorageModule have it in the main
// table as well. The trait kServerRowsOnChassis is the way for a group to be left out.
int VelmarConfigIsServerExtendedGroup(const ConfigGroupEntry *row) {
    // The class is tested first, and the closing row of a table has none, so the group name handed
    // to behaviourOf is not null.
    return row && eqExact(row->className, "SERVER") &&
           (velmar::cfggroup::behaviourOf(row->groupName).traits & velmar::cfggroup::kServerRowsOnChassis) == 0;
}

// Both names must stand in objects before the group is looked up, so a known group with an unknown
// object gives null. groups and objects have to be of one pair: if the group is visible, cfgSerial
// with cfgSerialSshEnable gives SERIAL from the main tables and SERVER from the server-extended
// ones. Only the visibility of the group counts here; an object that objectHidden would hide still
// gets a class.
const char *VelmarGetConfigGetClassName(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                        const char *group, const char *object) {
    if (!VelmarConfigFindObjectRow(objects, group, object)) return nullptr;
    const ConfigGroupEntry *g = findVisible(groups, group, 0);
    return g ? g->className : nullptr;
}

// Unlike VelmarConfigFindObjectRow this applies the rules of the group to each matching row, first
// rowAbsent and then the hidden list. Null stands for a null argument, an unknown object, an
// object whose rows are all absent and a hidden one. Whether the group itself is visible is not
// asked; VelmarGetConfigGetClassName covers that.
const char *VelmarGetConfigGetPropertyName(const ConfigObjectEntry *objects, const char *group, const char *object) {
    if (!objects || !group || !object) return nullptr;
    for (const ConfigObjectEntry *o = objects; o->groupName; ++o) {
        if (!equalNoCase(o->groupName, group) || !equalNoCase(o->objectName, object)) continue;
        const velmar::cfggroup::GroupBehaviour &b = velmar::cfggroup::behaviourOf(o->groupName);
        // An absent row is skipped and the walk goes on, which is what makes two rows for one
        // object work: if the rule drops the AKVM_kvm_mapping row of cfgKvmMapping, the next one
        // gives KVM_Map.
        if (b.rowAbsent != nullptr && b.rowAbsent(*o)) continue;
        // A hidden object, in contrast, ends the walk with null. Hiding goes by group and object
        // name, so a later row of the same name would be hidden as well. The pointer returned is
        // the table's own text: it must not be freed or changed.
        return objectHidden(*o) ? nullptr : o->cfgKey;
    }
    return nullptr;
}

// Gives ALERT_SNMP_HOSTIP for a visible cfgTraps. Null has two meanings: the group is not found as
// visible without storage, or its row has no key property, as with cfgSerial in the main table.
// With the server-extended table the same cfgSerial gives bladeMacAddress.
const char *VelmarGetConfigGetKeyName(const ConfigGroupEntry *groups, const char *group) {
    const ConfigGroupEntry *g = findVisible(groups, group, 0);
    return g ? g->keyProperty : nullptr;
}

// Gives cfgTrapsIndex for a visible cfgTraps and ServerInfoIndex for the groups of the
// server-extended table. A null does not prove that maxIndex is 0: cfgStorageModule has no index
// object but a maxIndex of 4.
const char *VelmarGetConfigGetIndexName(const ConfigGroupEntry *groups, const char *group) {
    const ConfigGroupEntry *g = findVisible(groups, group, 0);
    return g ? g->indexObjectName : nullptr;
}

// Rows such as cfgLDAP have null in this column, so the pointer must be tested before a value is
// compared with the text.
const char *VelmarGetConfigGetEmptyValue(const ConfigGroupEntry *groups, const char *group) {
    const ConfigGroupEntry *g = findVisible(groups, group, 0);
    return g ? g->emptyValue : nullptr;
}

// Searches by object name in all groups, so an object name used in a second group with another
// access value would get that of the first. The result is 1 for cfgNicEnable, 2 for
// cfgLDAPBindPassword and 8 for cfgChassisMaxPowerConservationMode. 0 is the value of rows such as
// cfgNicMacAddress and also the answer for an unknown object or a null argument, so whether an
// object exists has to be asked with VelmarConfigFindObjectRow.
uint32_t VelmarGetConfigGetAttribute(const ConfigObjectEntry *objects, const char *object) {
    if (!objects || !object) return 0;
    // Ends on a null object name, where the other walks test the group name; the closing row has
    // both null.
    for (const ConfigObjectEntry *o = objects; o->objectName; ++o)
        if (equalNoCase(o->objectName, object)) return o->access;
    return 0;
}

// The way back from property to object, in the main table only. The group is needed because a
// property can serve two: NETWORK_NIC_vlanid gives cfgNicVLanID for cfgLanNetworking and
// cfgNicCurrentVlanID for cfgCurrentLanNetworking. The key must be given as stored, so
// CurrentIPv6Address%i is found and CurrentIPv6Address1 is not. Hidden objects and absent rows are
// not left out.
const char *VelmarObjTableGetObjectNameFromPropertyName(const char *group, const char *key) {
    if (!group || !key) return nullptr;
    for (const ConfigObjectEntry *o = velmarConfigMappingTable; o->groupName; ++o)
        if (eqExact(o->groupName, group) && eqExact(o->cfgKey, key)) return o->objectName;
    return nullptr;
}

// Reads the main table without asking visibility: 16 for cfgUserAdmin, 5 for cfgStandardSchema, 4
// for cfgTraps. A row with maxIndex 0, an unknown group and a null argument all give 0. The
// server-extended table is not consulted, so cfgSerial gives 0 although its row there has 16.
uint16_t VelmarObjTableGetMaxGroupIndex(const char *group) {
    if (!group) return 0;
    for (const ConfigGroupEntry *g = velmarConfigGroupTable; g->groupName; ++g)
        if (eqExact(g->groupName, group)) return g->maxIndex;
    return 0;
}

// Unlike VelmarGetConfigGetClassName this needs no object, asks no visibility and knows only the
// main table: cfgSerial gives SERIAL even if the caller works on a server's own controller. Such a
// caller has to use the other function with the server-extended tables.
const char *VelmarObjTableGetClassNameFromGroupName(const char *group) {
    if (!group) return nullptr;
    for (const ConfigGroupEntry *g = velmarConfigGroupTable; g->groupName; ++g)
        if (eqExact(g->groupName, group)) return g->className;
    return nullptr;
}

// The result is 0 for a key that is found, an unknown key and a null key alike, and *id is written
// only on a match. A caller that must know whether the key was found has to preset *id with a
// value outside the table, such as 0. SERIAL_baudrate gives 569.
uint32_t VelmarGetSerialCfgmgrIndexFromName(const char *key, uint32_t *id) {
    // Covers the ten property names of the cfgSerial rows in the main mapping table, TELNET_enable
    // and SSH_enable among them. A new cfgSerial property needs a row here as well to get an id;
    // no check at build time reports a missing one.
    static constexpr struct {
        const char *key;
        uint32_t id;
    } serialIds[] = {
        {"SERIAL_baudrate", 569},         {"SERIAL_enable", 314},
        {"SERIAL_quit_key", 378},         {"SERIAL_timeout", 468},
        {"SERIAL_console_no_auth", 755},  {"SERIAL_login_command", 452},
        {"SERIAL_history_buf_size", 246}, {"SERIAL_columns", 67},
        {"TELNET_enable", 294},           {"SSH_enable", 27},
    };
    if (!key) return 0;
    for (const auto &row : serialIds)
        if (eqExact(key, row.key)) {
            if (id) *id = row.id;
            break;
        }
    return 0;
}

uint32_t dumpGroups(void) { return VELMAR_ERR_SYNTAX; }

// Gives one bit, not a set: the tests run in order and the first that holds wins, so the order
// matters on a chassis for which two hold. The bit is compared with familyMask in boot_dev_list. 0
// means that none holds; it matches no row, so showBootDevice then leaves the number from the
// server as it is.
uint32_t VelmarBootDevFamilyBit(void) {
    if (IsBladeEnclosure()) return VELMAR_BOOTDEV_BLADE_ENCLOSURE;
    if (IsSharedStorageChassis()) return VELMAR_BOOTDEV_SHARED_STORAGE;
    if (IsSledChassis()) return VELMAR_BOOTDEV_SLED_CHASSIS;
    return 0;
}

} // extern "C"
