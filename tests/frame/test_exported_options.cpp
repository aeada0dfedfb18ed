// The option globals of every command-table row are exported by the shared library: each option entry, the end
// entry and the entry count of every table a row's command builds, as a caller outside the process finds them
// in build/lib/libvelmar.so. Every row with a handler is listed here, either with its tables or as a command
// that reads its arguments by hand, so a command whose globals are hidden (or a new row left out) fails.
#include <dlfcn.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "velmar.h"

namespace {

// One option table: the prefix of its globals, the entry count the library image holds (the options and the
// end entry; 0 where the command sets the count when it builds one of several tables) and the option globals
// the library exports for it (without the end entry).
struct Table {
    const char *prefix;
    int numopt;
    std::vector<const char *> entries;
};

struct RowTables {
    const char *row;
    std::vector<Table> tables;
};

const std::vector<RowTables> &rowTables() {
    static const std::vector<RowTables> rows = {
        {"chassisaction", {{"chassisaction", 4, {"chassisaction_m", "chassisaction_action", "chassisaction_CI"}}}},
        // Two tables (export and view) share the globals; the count is set by the Init that builds one.
        {"chassislog",
         {{"vqlog",
           0,
           {"vqlog_f", "vqlog_p", "vqlog_u", "vqlog_l", "vqlog_v", "vqlog_type", "vqlog_b", "vqlog_c", "vqlog_e",
            "vqlog_i", "vqlog_n", "vqlog_q", "vqlog_r", "vqlog_s"}}}},
        {"closessn", {{"closessn", 4, {"closessn_a", "closessn_i", "closessn_u"}}}},
        {"clrsel", {{"clrsel", 2, {"clrsel_m"}}}},
        {"zhcchangeover", {{"changeover", 3, {"changeover_state", "changeover_changeState"}}}},
        {"config",
         {{"config",
           9,
           {"config_f", "config_g", "config_o", "config_i", "config_p", "config_c", "config_value", "config_m"}}}},
        {"deploy",
         {{"deploy",
           17,
           {"deploy_m", "deploy_u", "deploy_p", "deploy_s", "deploy_d", "deploy_e", "deploy_a", "deploy_b", "deploy_n",
            "deploy_o", "deploy_q", "deploy_v", "deploy_f", "deploy_6", "deploy_extra_args"}}}},
        {"eventfilters", {{"alerts", 4, {"alerts_c", "alerts_i", "alerts_f", "alerts_n"}}}},
        {"factoryreset", {{"factoryreset", 3, {"factoryreset_f", "factoryreset_p"}}}},
        {"fcp", {{"fcp", 3, {"fcp_option_p", "fcp_option_action"}}}},
        {"fwupdate",
         {{"fwupdate",
           14,
           {"fwupdate_option_m", "fwupdate_option_u", "fwupdate_option_g", "fwupdate_option_a", "fwupdate_option_d",
            "fwupdate_option_s", "fwupdate_option_c", "fwupdate_option_f", "fwupdate_option_v", "fwupdate_option_p",
            "fwupdate_option_o", "fwupdate_option_r", "fwupdate_option_x"}}}},
        {"get",
         {{"getxml",
           16,
           {"getxml_f", "getxml_l", "getxml_u", "getxml_p", "getxml_t", "getxml_m", "getxml_d", "getxml_list",
            "getxml_profiles", "getxml_export", "getxml_s", "getxml_assign", "getxml_clone", "getxml_replace",
            "getxml_includeph"}}}},
        {"getassettag", {{"getassettag", 2, {"getassettag_m"}}}},
        {"getconfig",
         {{"getconfig",
           9,
           {"getconfig_f", "getconfig_g", "getconfig_o", "getconfig_i", "getconfig_u", "getconfig_h", "getconfig_v",
            "getconfig_m"}}}},
        {"getdcinfo", {{"getdcinfo", 2, {"getdcinfo_n"}}}},
        {"getioinfo", {{"getioinfo", 4, {"getioinfo_m", "getioinfo_s", "getioinfo_o"}}}},
        {"getled", {{"getled", 2, {"getled_m"}}}},
        {"getmodinfo", {{"getmodinfo", 3, {"getmodinfo_m", "getmodinfo_A"}}}},
        {"getniccfg", {{"getniccfg", 2, {"getniccfg_m"}}}},
        {"getzullog", {{"getzullog", 5, {"getzullog_s", "getzullog_c", "getzullog_i", "getzullog_more"}}}},
        {"getzultime", {{"getzultime", 5, {"getzultime_u", "getzultime_d", "getzultime_z", "getzultime_n"}}}},
        // The viewer keeps its -s and -m entries to itself.
        {"getsel",
         {{"getlog", 10, {"getlog_i", "getlog_c", "getlog_o", "getlog_A", "getlog_E", "getlog_R", "getlog_more"}}}},
        {"getslotname", {{"getslotname", 4, {"getslotname_i", "getslotname_h", "getslotname_d"}}}},
        {"getssninfo", {{"getssninfo", 3, {"getssninfo_u", "getssninfo_A"}}}},
        {"getstoragemoduleinfo", {{"getsledinfo", 2, {"getsledinfo_c"}}}},
        {"getsvctag", {{"getsvctag", 2, {"getsvctag_m"}}}},
        {"getsysinfo",
         {{"getsysinfo", 6, {"getsysinfo_d", "getsysinfo_c", "getsysinfo_A", "getsysinfo_4", "getsysinfo_6"}}}},
        {"gettracelog",
         {{"getlog", 10, {"getlog_i", "getlog_c", "getlog_o", "getlog_A", "getlog_E", "getlog_R", "getlog_more"}}}},
        // View, delete and create tables; the count is set by the Init that builds one.
        {"jobqueue",
         {{"jobqueue", 0, {"jobqueue_x", "jobqueue_y", "jobqueue_i", "jobqueue_all"}},
          {"jobcreate", -1, {"jobcreate_fqdd", "jobcreate_r", "jobcreate_s", "jobcreate_e"}}}},
        {"zulreset", {{"zulreset", 5, {"zulreset_m", "zulreset_f", "zulreset_p", "zulreset_type"}}}},
        {"zulresetcfg", {{"zulresetcfg", 3, {"zulresetcfg_m", "zulresetcfg_c"}}}},
        {"serveraction",
         {{"serveraction", 5, {"serveraction_m", "serveraction_a", "serveraction_f", "serveraction_action"}}}},
        {"set",
         {{"setnew", 6, {"setnew_c", "setnew_f", "setnew_fqdd", "setnew_value", "setnew_continue"}},
          {"setxml",
           12,
           {"setxml_f", "setxml_l", "setxml_u", "setxml_p", "setxml_t", "setxml_m", "setxml_s", "setxml_import",
            "setxml_assign", "setxml_delete", "setxml_profiles"}}}},
        {"setassettag", {{"setassettag", 3, {"setassettag_m", "setassettag_value"}}}},
        {"setled", {{"setled", 3, {"setled_m", "setled_l"}}}},
        {"setniccfg",
         {{"setniccfg",
           13,
           {"setniccfg_m", "setniccfg_c", "setniccfg_d", "setniccfg_s", "setniccfg_o", "setniccfg_i", "setniccfg_k",
            "setniccfg_p", "setniccfg_r", "setniccfg_v", "setniccfg_f", "setniccfg_6"}}}},
        {"setzultime",
         {{"setzultime", 6, {"setzultime_d", "setzultime_l", "setzultime_o", "setzultime_u", "setzultime_z"}}}},
        {"setslotname", {{"setslotname", 4, {"setslotname_i", "setslotname_h", "setslotname_value"}}}},
        {"setsysinfo", {{"setsysinfo", 3, {"setsysinfo_c", "setsysinfo_string"}}}},
        {"sshpkauth",
         {{"sshpkauth",
           8,
           {"sshpkauth_v", "sshpkauth_d", "sshpkauth_i", "sshpkauth_k", "sshpkauth_p", "sshpkauth_t", "sshpkauth_f"}}}},
        {"sslcertdownload", {{"certdownload", 3, {"certdownload_f", "certdownload_t"}}}},
        {"sslcertupload", {{"certupload", 4, {"certupload_f", "certupload_k", "certupload_t"}}}},
        {"sslcertview", {{"certview", 3, {"certview_t", "certview_A"}}}},
        {"sslcsrgen", {{"sslcsrgen", 4, {"sslcsrgen_g", "sslcsrgen_f", "sslcsrgen_s"}}}},
        {"testcifsshare", {{"test_cifs", 4, {"test_cifs_u", "test_cifs_p", "test_cifs_l"}}}},
        // The directory tests: -f of the command, the LDAP test's table (the AD tests keep theirs private).
        {"testfeature",
         {{"tf", 2, {"tf_arg1", "tf_argtable"}},
          {"tldap", 4, {"tldap_userName", "tldap_passWd", "tldap_debugLvl", "tldap_argtable"}}}},
        {"setchassisfru",
         {{"setchassisfru",
           8,
           {"setchassisfru_m", "setchassisfru_t", "setchassisfru_f", "setchassisfru_b", "setchassisfru_e",
            "setchassisfru_s", "setchassisfru_p"}}}},
        {"dumpfru", {{"dumpfru", 3, {"dumpfru_m", "dumpfru_o"}}}},
        {"getfaninfo",
         {{"getfaninfo", 6, {"getfaninfo_a", "getfaninfo_d", "getfaninfo_p", "getfaninfo_t", "getfaninfo_w"}}}},
        {"goldenmode",
         {{"goldenmode", 6, {"goldenmode_c", "goldenmode_e", "goldenmode_i", "goldenmode_p", "goldenmode_s"}}}},
        {"kyvraaction", {{"kyvraaction", 4, {"kyvraaction_action", "kyvraaction_i", "kyvraaction_p"}}}},
        {"psocupdate",
         {{"psocupdate",
           7,
           {"psocupdate_option_a", "psocupdate_option_d", "psocupdate_option_i", "psocupdate_option_p",
            "psocupdate_option_t", "psocupdate_option_v"}}}},
        {"panelinfo", {{"panelinfo", 3, {"panelinfo_option_p", "panelinfo_option_s"}}}},
        {"mfgsetpowercellogging", {{"stopcellogging", 3, {"stopcellogging_option_c", "stopcellogging_option_p"}}}},
        {"mfgtestpowersupplies", {{"testpower", 3, {"testpower_option_p", "testpower_option_v"}}}},
        {"mfgsetnebs", {{"setnebs", 3, {"setnebs_option_p", "setnebs_option_s"}}}},
        {"iomfcc", {{"iomfcc", 3, {"iomfcc_option_action", "iomfcc_option_p"}}}},
        {"bladepowercheck", {{"bladepowercheck", 3, {"bladepowercheck_option_p", "bladepowercheck_option_s"}}}},
        {"getfile", {{"getfile", 4, {"getfile_option_f", "getfile_option_l", "getfile_option_p"}}}},
        // Three tables of one command share the globals; each Init sets the count.
        {"diagnostics",
         {{"diagnostics",
           0,
           {"diagnostics_x", "diagnostics_y", "diagnostics_c", "diagnostics_p", "diagnostics_d", "diagnostics_f1",
            "diagnostics_i"}}}},
        {"connect", {{"connect", 4, {"connect_m", "connect_b", "connect_module"}}}},
        {"feature", {{"fl", 6, {"fl_d", "fl_s", "fl_c", "fl_r", "fl_V"}}}},
        {"getactiveerrors", {{"getactiveerrors", 3, {"getactiveerrors_s", "getactiveerrors_m"}}}},
        {"getqorfaddr", {{"getqorfaddr", 2, {"getqorfaddr_i"}}}},
        {"getmacaddress",
         {{"getmacaddr", 6, {"getmacaddr_a", "getmacaddr_c", "getmacaddr_m", "getmacaddr_t", "getmacaddr_x"}}}},
        {"getversion",
         {{"getversion",
           7,
           {"getversion_option_m", "getversion_option_b", "getversion_option_c", "getversion_option_v",
            "getversion_option_l", "getversion_option_f"}}}},
        {"getarraycfg", {{"getarrayconfig", 3, {"getarrayconfig_m", "getarrayconfig_s"}}}},
        {"setqorfaddr", {{"setqorfaddr", 4, {"setqorfaddr_f", "setqorfaddr_i", "setqorfaddr_val"}}}},
        {"setarraycfg",
         {{"setarrayconfig",
           8,
           {"setarrayconfig_e", "setarrayconfig_f", "setarrayconfig_g", "setarrayconfig_m", "setarrayconfig_n",
            "setarrayconfig_p", "setarrayconfig_q"}}}},
    };
    return rows;
}

// Rows whose command reads its arguments by hand and builds no option table.
constexpr std::string_view kByHand[] = {
    "help",
    "?",
    "arp",
    "clrzullog",
    "getchassisname",
    "getkvminfo",
    "getpbinfo",
    "getredundancymode",
    "getsensorinfo",
    "getsleduplinkstatus",
    "ifconfig",
    "krbkeytabupload",
    "netstat",
    "ping",
    "ping6",
    "zulresetpcie",
    "raid",
    "setchassisname",
    "sslresetcfg",
    "sslsshresetcfg",
    "testemail",
    "testtrap",
    "traceroute",
    "traceroute6",
    "util",
    "mfgsetfreshair",
    "getslotcounts",
    "getchassislayout",
    "clrslotcounts",
    "service",
    "shifty_register_read",
    "uutil",
    "fru_test",
    "getlist",
    "fanoffset",
    "getfanreqinfo",
    "getpciecfg",
    "getpminfo",
    "setpciecfg",
    "zuldump",
    "remoteimage",
};

// The shared library as a caller outside the process loads it; closed at the end of the test.
struct Library {
    void *handle = dlopen((std::string(VELMAR_BIN_DIR) + "/../lib/libvelmar.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
    ~Library() {
        if (handle != nullptr) dlclose(handle);
    }
    void *symbol(const std::string &name) const { return dlsym(handle, name.c_str()); }
};

void expectTableExported(const Library &lib, const std::string &row, const Table &t) {
    SCOPED_TRACE(row + ": " + t.prefix);
    for (const char *e : t.entries) EXPECT_NE(lib.symbol(e), nullptr) << e << " is not exported";
    EXPECT_NE(lib.symbol(std::string(t.prefix) + "_end"), nullptr) << t.prefix << "_end is not exported";
    if (t.numopt < 0) return; // the count is shared with another table of the row
    const auto *count = static_cast<const int *>(lib.symbol(std::string(t.prefix) + "_numopt"));
    ASSERT_NE(count, nullptr) << t.prefix << "_numopt is not exported";
    if (t.numopt > 0) {
        EXPECT_EQ(*count, t.numopt) << t.prefix << "_numopt";
    }
}

} // namespace

TEST(ExportedOptions, EveryRowWithAHandlerExportsTheGlobalsOfEachOfItsTables) {
    const Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    std::set<std::string_view> seen;
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e) {
        if (e->handler == nullptr) continue;
        const std::string_view name = e->name;
        seen.insert(name);
        const bool byHand = std::find(std::begin(kByHand), std::end(kByHand), name) != std::end(kByHand);
        const RowTables *listed = nullptr;
        for (const RowTables &r : rowTables())
            if (name == r.row) listed = &r;
        EXPECT_NE(byHand, listed != nullptr) << name << ": list the row's option tables or mark it as read by hand";
        if (listed == nullptr) continue;
        for (const Table &t : listed->tables) expectTableExported(lib, listed->row, t);
    }
    // Nothing is listed that the table does not carry with a handler.
    for (const RowTables &r : rowTables()) EXPECT_EQ(seen.count(r.row), 1u) << r.row;
    for (std::string_view n : kByHand) EXPECT_EQ(seen.count(n), 1u) << n;
}

namespace {

// Every other name the library exports for host programs: entry points without a row, operations no command
// calls, process-wide globals and the tables that drive the reports.
constexpr const char *kExportedNames[] = {
    // host entry points
    "VelmarMain", "VelmarSetOutputContext", "VelmarGetOutputContext", "VelmarSetOutputBuffer",
    "VelmarFlushOutputBuffer", "VelmarSetCapability", "VelmarSetRemoteVelmarCmd", "VelmarSetRemoteChassislogFile",
    "VelmarDumpOutputToVqlogFile", "VelmarSetSidValue", "VelmarSetPrivMask", "VelmarWsman", "VelmarWsmanHelp",
    // property access
    "GetServerProperty",
    // configuration object model, value reader and write path
    "VelmarObjTableGetObjectNameFromPropertyName", "dumpGroups", "VelmarGetConfigGetPropertyValueClt",
    "VelmarGetConfigGetPropertyValue", "VelmarConfigGetIndex", "VelmarConfigSetObjectValueClt",
    "VelmarConfigSetObjectValue", "VelmarConfigCheckStatus", "VelmarCheckPropLength", "VelmarCheckValidChars",
    "ZulCheckIfValidChars", "ZulCheckArray", "validateLI", "isnumeric", "VelmarGetConfigGetServerPropertyValue",
    "VelmarGetKyvraActiveClt", "VelmarGetKyvraActive", "VelmarGetMacActiveClt", "CheckforServerPresent",
    "isSuloPresentInTheChassis", "VELMARPRINTFN", "pVelmarGlobNICArray", "ProfileDesc", "blclcli_profile_cntxt",
    "blclcli_profile_cntxt_ptr", "blclcli_macdb_pool_context",
    // the attribute model: its group tables, its import mark and its displays
    "Kyvra_MetaDataTable", "System_MetaDataTable", "VQ_MetaDataTable", "BIOS_MetaDataTable", "NIC_MetaDataTable",
    "file_flag", "VelmarGetDisplayGroup", "VelmarDisplayGroupInstances", "VelmarGetToFile", "VelmarGetDisplayObject",
    "VelmarGetDisplayGroupObjects", "VelmarGetDisplayGroupList", "VelmarGetDisplayAllGroups",
    "VelmarGetDisplayAllDevices", "VelmarGetDisplaySyntaxError",
    // report tables and their field tables
    "modinfoTable", "ChassisTable", "MainBoardTable", "StorageTable", "FanTable", "PSTable", "ZHCTable", "SwitchTable",
    "ServerTable", "DVDTable", "KVMTable", "IoCableTable", "FpcCableTable", "sensorinfoTable", "sensorFanTable",
    "sensorTempTable", "sensorPSTable", "sensorCableTable", "sensorChassisIntrusionTable", "pbinfoTable",
    "powerBudgetTable", "powersupplystatusTable", "serverpowerconsumptionTable", "pminfoTable",
    "realTimePowerStatsTable", "realTimeEnergyStatsTable", "systemPowerStatusTable", "systemPowerPolicyConfigTable",
    "powerBudgetingTable", "StorageSledInfoTable", "SledInfoTable", "ServerConnectionsTable", "sysinfoZHCTable",
    "sysinfoNICTable", "sysinfoIPv4Table", "sysinfoIPv6Table", "sysinfoSystemTable", "ZHCCfgTable", "krimpZHCCfgTable",
    "ServerNicTable", "SwitchNicTable", "VlanCfgTable",
    // actions and settings
    "velmarChassisactionTable", "velmarKyvraactionTable", "velmarServeractionTable", "setledTable", "panelinfoTable",
    "PanelTable", "fanInfo", "numberOfOptions", "max_config_example", "CheckFreeSpace", "VelmarActivateFeature",
    "VelmarPromoteDemoteNVX", "VelmarServeractionIsBladePoweredOnClt",
    // logs
    "LastDisplayedSeqNo",
    // the storage value-text tables
    "StatusString", "SecurityStatus", "availableProtocolsString", "batLearnModeString", "batteryStateString",
    "boolString", "capableSpeedString", "ccModeString", "copyBackModeString", "ctrlHAString", "diskCachePolicyString",
    "enableString", "encryptString", "fanSpeedString", "lbModeString", "mediaTypeString", "pdiskEncryptionSupported",
    "pdiskFormfactorString", "pdiskHotspareString", "pdiskPowerStatusString", "pdiskRaidStateString",
    "pdiskSecurityStateString", "prModeString", "prStateString", "presentString", "raidLevelString", "readPolicyString",
    "slotlengthString", "stripeSizeString", "vaAccessPolicyString", "vdiskStateString", "writePolicyString"};

} // namespace

TEST(ExportedOptions, EveryNamedEntryPointAndTableIsInTheDynamicSymbols) {
    const Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char *name : kExportedNames) EXPECT_NE(lib.symbol(name), nullptr) << name << " is not exported";
}
