// The command table: one row per subcommand in listing order, ended by an all-empty row. A row carries every
// fact of its subcommand: handler, description, help, interfaces, family flags and the row facts
// (VELMAR_ROW_*) that the dispatcher and the help apply.
// A row whose subcommand is not built yet carries no handler and no help (its intended entry points are
// named beside it) and answers like a row without a handler.
#include <cstring>
#include <string_view>

#include "chassis_family.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_handlers.h"

extern "C" {

// The lookup and the compile-time checks below walk this array from the top and stop at the first
// null name, so the all-empty row must stay last: a row put after it would never be found. The
// order is not strictly alphabetical (zhcchangeover follows clrsel), which rules out a binary
// search. The array is constexpr because the static assertions read names and facts while
// compiling. The family value and the row facts are set separately: clrzullog is unlisted but not
// blocked on shared storage, while mfgsetfreshair is blocked there without the unlisted fact.
constexpr VelmarCommandEntry velmarCommandTable[] = {
    {"help", VelmarHelp, "list velmar subcommand description", VelmarShowHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES,
     0},
    {"help <subcommand>", nullptr, "display usage summary for a subcommand", nullptr, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"?", VelmarHelp, "list velmar subcommand description", VelmarShowHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"? <subcommand>", nullptr, "display usage summary for a subcommand", nullptr, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"arp", VelmarArp, "display the networking arp table", VelmarArpHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"chassisaction", VelmarChassisaction, "execute power-up/down/cycle or reset operation", VelmarChassisactionHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"chassislog", VelmarChassislogMain, "display the chassislog", VelmarChassislogHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, VELMAR_ROW_CHUNK_TRANSFER},
    {"closessn", VelmarClosessn, "close a session", VelmarClosessnHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"clrzullog", VelmarClrzullog, "clear the ZHC log", VelmarClrzullogHelp, VELMAR_IF_ANY,
     VELMAR_CMD_BLADE_ENCLOSURE_ONLY, VELMAR_ROW_UNLISTED_SHARED_STORAGE},
    {"clrsel", VelmarClrsel, "clear the System Event Log (SEL)", VelmarClrselHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"zhcchangeover", VelmarZhcchangeover,
     "changes the redundant state of the ZHC from active to standby and vice versa", VelmarZhcchangeoverHelp,
     VELMAR_IF_ANY, VELMAR_CMD_NOT_SLED_CHASSIS, 0},
    {"config", VelmarConfig, "modify ZHC configuration properties", VelmarConfigHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"connect", VelmarConnect, "connect to switch or blade serial console", VelmarConnectHelp, VELMAR_IF_FIRMWARE,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"deploy", VelmarDeploy, "deploy blade or IOM by specifying required properties", VelmarDeployHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"eventfilters", VelmarAlert, "configure alerts for chassis events", VelmarAlertHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"factoryreset", VelmarFactoryreset, "erase persistent memory", VelmarFactoryresetHelp, VELMAR_IF_ANY,
     VELMAR_CMD_HIDDEN_EVERYWHERE, VELMAR_ROW_SERVICE},
    {"fanoffset", VelmarFanOffset, "override the fan speed", VelmarFanOffsetHelp, VELMAR_IF_ANY,
     VELMAR_CMD_NOT_BLADE_ENCLOSURE, VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE | VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE},
    {"fcp", VelmarFcp, "Force change password commands", VelmarFcpHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"feature", VelmarFeature, "display features active on the chassis / feature deactivation", VelmarFeatureHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"fwupdate", VelmarFwupdate, "update the firmware on a ZHC, server, IOM inf or KVM", VelmarFwupdateHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, VELMAR_ROW_FAMILY_DESCRIPTION},
    {"get", VelmarGetNew,
     "save ZHC/server configuration properties or ZHC event filter configuration properties to a file",
     VelmarGetNewHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"getactiveerrors", VelmarGetActiveErrors, "display ZHC active errors", VelmarGetActiveErrorsHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getassettag", VelmarGetassettag, "display asset tag", VelmarGetassettagHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getchassisname", VelmarGetchassisname, "get the chassisname", VelmarGetchassisnameHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getconfig", VelmarGetconfig, "display ZHC configuration properties", VelmarGetconfigHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getdcinfo", VelmarGetdcinfo, "display general I/O module and DC configuration information", VelmarGetdcinfoHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"getfanreqinfo", VelmarGetFanReqInfo, "display fan request information for Servers and Switches",
     VelmarGetFanReqInfoHelp, VELMAR_IF_ANY, VELMAR_CMD_BLADE_ENCLOSURE_ONLY,
     VELMAR_ROW_BLOCKED_SHARED_STORAGE | VELMAR_ROW_UNLISTED_SHARED_STORAGE},
    {"getqorfaddr", VelmarGetqorfaddr, "display Qorfaddress enablement status for all slots and fabrics.",
     VelmarGetqorfaddrHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"getioinfo", VelmarGetioinfo, "display general IO information and stack information", VelmarGetioinfoHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"getkvminfo", VelmarGetkvminfo, "display the KVM module information", VelmarGetkvminfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_BLADE_ENCLOSURE_ONLY, VELMAR_ROW_BLOCKED_SHARED_STORAGE | VELMAR_ROW_UNLISTED_SHARED_STORAGE},
    {"getled", VelmarGetled, "display the LED settings on a module", VelmarGetledHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getmacaddress", VelmarGetmacaddress, "get MAC/WWN addresses", VelmarGetmacaddressHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, VELMAR_ROW_CHUNK_TRANSFER},
    {"getmodinfo", VelmarGetmodinfo, "get module configuration and status information", VelmarGetmodinfoHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"getniccfg", VelmarGetniccfg, "display network settings for modules", VelmarGetniccfgHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getpbinfo", VelmarGetpbinfo, "get power budget status information", VelmarGetpbinfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getpciecfg", VelmarGetpciecfg, "display pcie slot/adapter information", VelmarGetpciecfgHelp, VELMAR_IF_ANY,
     VELMAR_CMD_NOT_BLADE_ENCLOSURE, VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE | VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE},
    {"getpminfo", VelmarGetpminfo, "get power management status information", VelmarGetpminfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getzullog", VelmarGetzullog, "display the ZHC log", VelmarGetzullogHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES,
     VELMAR_ROW_CHUNK_TRANSFER},
    {"getzultime", VelmarGetzultime, "display the current ZHC time", VelmarGetzultimeHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getredundancymode", VelmarGetredundancymode, "gets the redundancy mode of the ZHC", VelmarGetredundmodeHelp,
     VELMAR_IF_ANY, VELMAR_CMD_NOT_SLED_CHASSIS, 0},
    {"getsel", VelmarGetsel, "display records from the System Event Log (SEL)", VelmarGetselHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getsensorinfo", VelmarGetsensorinfo, "display system sensors", VelmarGetsensorinfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getsleduplinkstatus", VelmarGetSledUplinkStatus, "Display sled network switch uplink status",
     VelmarGetSledUplinkStatusHelp, VELMAR_IF_ANY, VELMAR_CMD_SLED_CHASSIS_ONLY, 0},
    {"getslotname", VelmarGetslotname, "gets the name of the slot in the chassis", VelmarGetslotnameHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getssninfo", VelmarGetssninfo, "display session information", VelmarGetssninfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getstoragemoduleinfo", VelmarGetStorageSledInfo, "get storage module configuration and status information",
     VelmarGetStorageSledInfoHelp, VELMAR_IF_ANY, VELMAR_CMD_SLED_CHASSIS_ONLY, 0},
    {"getsvctag", VelmarGetsvctag, "display service tag information", VelmarGetsvctagHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getsysinfo", VelmarGetsysinfo, "display general ZHC and system information", VelmarGetsysinfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"gettracelog", VelmarGettracelog, "display the ZHC diagnostic trace log", VelmarGettracelogHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getversion", VelmarGetVersion, "display version information for modules", VelmarGetVersionHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"getarraycfg", VelmarGetArrayConfig, "display's storage array properties", VelmarGetArrayConfigHelp, VELMAR_IF_ANY,
     VELMAR_CMD_BLADE_ENCLOSURE_ONLY, VELMAR_ROW_BLOCKED_SHARED_STORAGE | VELMAR_ROW_UNLISTED_SHARED_STORAGE},
    {"ifconfig", VelmarIfconfig, "display network interface information", VelmarIfconfigHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"jobqueue", VelmarJobqueue, "Jobqueue of the jobs currently scheduled", VelmarJobqueueHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"krbkeytabupload", VelmarKrbkeytabupload, "upload an Kerberos Keytab to the ZHC", VelmarKrbkeytabuploadHelp,
     VELMAR_IF_REMOTE, VELMAR_CMD_ALL_FAMILIES, 0},
    {"netstat", VelmarNetstat, "display routing table and network statistics", VelmarNetstatHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"ping", VelmarPing, "send ICMP echo packets on the network", VelmarPingHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"ping6", VelmarPing6, "send ICMP echo packets on the network", VelmarPing6Help, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"zuldump", VelmarZuldump, "display ZHC diagnostic information", VelmarZuldumpHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, VELMAR_ROW_CHUNK_TRANSFER},
    {"zulreset", VelmarZulreset, "perform a ZHC or ZUL reset operation", VelmarZulresetHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"zulresetcfg", VelmarZulresetcfg, "restore the ZHC configuration to factory defaults", VelmarZulresetcfgHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"zulresetpcie", VelmarZulresetpcie, "restore the ZHC PCIE to factory defaults", VelmarZulresetpcieHelp,
     VELMAR_IF_ANY, VELMAR_CMD_SHARED_STORAGE_ONLY,
     VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE | VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE},
    {"raid", VelmarRaidInfo, "display and configure hardware RAID subsystem", VelmarRaidHelp, VELMAR_IF_ANY,
     VELMAR_CMD_SHARED_STORAGE_ONLY, VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE | VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE},
    {"remoteimage", VelmarRemoteImg, "connect, disconnect or deploy a media file on a remote server",
     VelmarRemoteImgHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"serveraction", VelmarServeraction, "perform system power management operations", VelmarServeractionHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"set", VelmarSetNew, "import saved ZHC/server configuration or ZHC event filter configuration from a file",
     VelmarSetNewHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"setassettag", VelmarSetassettag, "set the asset tag for the specified module", VelmarSetassettagHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"setchassisname", VelmarSetchassisname, "sets the name of the chassis", VelmarSetchassisnameHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setqorfaddr", VelmarSetqorfaddr, "enable/disable the Qorfaddress feature on a per fabric, per slot basis.",
     VelmarSetqorfaddrHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"setled", VelmarSetled, "set state of the LEDs on a module", VelmarSetledHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setniccfg", VelmarSetniccfg, "modify network configuration properties", VelmarSetniccfgHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setpciecfg", VelmarSetpciecfg, "configure pcie slot/adapter assignment state", VelmarSetpciecfgHelp,
     VELMAR_IF_ANY, VELMAR_CMD_SHARED_STORAGE_ONLY,
     VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE | VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE},
    {"setzultime", VelmarSetzultime, "set the time on the ZHC", VelmarSetzultimeHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setslotname", VelmarSetslotname, "sets the name of the slot in the chassis", VelmarSetslotnameHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setsysinfo", VelmarSetsysinfo, "set the chassis name and chassis location", VelmarSetsysinfoHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setarraycfg", VelmarSetArrayConfig, "configure's storage array properties", VelmarSetArrayConfigHelp,
     VELMAR_IF_ANY, VELMAR_CMD_BLADE_ENCLOSURE_ONLY,
     VELMAR_ROW_BLOCKED_SHARED_STORAGE | VELMAR_ROW_UNLISTED_SHARED_STORAGE},
    {"sshpkauth", VelmarSshpkauth, "manage PK Authentication keys and accounts", VelmarSshpkauthHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"sslcertdownload", VelmarSslcertdownload, "download an SSL certificate from the ZHC", VelmarSslcertdownloadHelp,
     VELMAR_IF_REMOTE, VELMAR_CMD_ALL_FAMILIES, 0},
    {"sslcertupload", VelmarSslcertupload, "upload an SSL certificate to the ZHC", VelmarSslcertuploadHelp,
     VELMAR_IF_REMOTE, VELMAR_CMD_ALL_FAMILIES, 0},
    {"sslcertview", VelmarSslcertview, "display a CA/server certificate in the ZHC", VelmarSslcertviewHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"sslcsrgen", VelmarSslcsrgen, "generate a certificate CSR from the ZHC", VelmarSslcsrgenHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"sslresetcfg", VelmarSslresetcfg, "generate a new self-signed certificate", VelmarSslresetcfgHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"sslsshresetcfg", VelmarSslSshresetcfg, "generate a new self-signed certificate for ssh.",
     VelmarSslSshresetcfgHelp, VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"testcifsshare", VelmarTestCifsShare, "Test cifs share with current SMB version", VelmarTestCifsShareHelp,
     VELMAR_IF_ANY, VELMAR_CMD_ALL_FAMILIES, 0},
    {"testemail", VelmarTestemail, "test ZHC e-mail notifications", VelmarTestemailHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"testfeature", VelmarTestfeature, "test ZHC feature x", VelmarTestfeatureHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"testtrap", VelmarTesttrap, "test ZHC SNMP trap notifications", VelmarTesttrapHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"traceroute", VelmarTraceroute, "determine the route of a packet", VelmarTracerouteHelp, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"traceroute6", VelmarTraceroute6, "determine the route of a packet", VelmarTraceroute6Help, VELMAR_IF_ANY,
     VELMAR_CMD_ALL_FAMILIES, 0},
    {"setchassisfru", VelmarSetchassisfru, "set fru info for devices", VelmarSetchassisfruHelp, VELMAR_IF_FIRMWARE,
     VELMAR_CMD_HIDDEN_EVERYWHERE, VELMAR_ROW_SERVICE},
    {"dumpfru", VelmarDumpfru, "dump the fru", VelmarDumpfruHelp, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"util", VelmarUtil, "control vendor and recover modes", VelmarUtilHelp, VELMAR_IF_FIRMWARE,
     VELMAR_CMD_HIDDEN_EVERYWHERE, VELMAR_ROW_SERVICE},
    {"getfaninfo", VelmarGetfaninfo, "get fan information", VelmarGetfaninfoHelp, VELMAR_IF_FIRMWARE,
     VELMAR_CMD_HIDDEN_EVERYWHERE, VELMAR_ROW_SERVICE},
    {"goldenmode", VelmarGoldenMode, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"kyvraaction", VelmarKyvraaction, "perform Kyvra powerup/powerdown operations", VelmarKyvraactionHelp,
     VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, VELMAR_ROW_SERVICE},
    {"psocupdate", VelmarPsocupdate, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"panelinfo", VelmarPanelinfo, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"mfgsetpowercellogging", VelmarStopcellogging, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"mfgtestpowersupplies", VelmarTestpower, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"mfgsetfreshair", VelmarFreshair, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE | VELMAR_ROW_BLOCKED_SHARED_STORAGE},
    {"mfgsetnebs", VelmarSetNebs, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"getslotcounts", VelmarGetslotcounts, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE | VELMAR_ROW_BLOCKED_SHARED_STORAGE},
    {"getchassislayout", VelmarGetChassisLayout, nullptr, nullptr, VELMAR_IF_FIRMWARE,
     VELMAR_CMD_SLED_CHASSIS_ONLY_HIDDEN, 0},
    {"iomfcc", VelmarIomFcc, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, 0},
    {"clrslotcounts", VelmarClrslotcounts, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     VELMAR_ROW_SERVICE},
    {"service", VelmarService, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, VELMAR_ROW_SERVICE},
    {"bladepowercheck", VelmarBladePowerCheck, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, 0},
    {"diagnostics", VelmarDiagnostics, nullptr, VelmarDiagnosticsHelp, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     0},
    {"shifty_register_read", VelmarShiftyrgtrRead, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE,
     0},
    {"uutil", VelmarUutil, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, 0},
    {"fru_test", VelmarFruTest, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, 0},
    {"getfile", VelmarGetFile, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, 0},
    {"getlist", VelmarGetList, nullptr, nullptr, VELMAR_IF_FIRMWARE, VELMAR_CMD_HIDDEN_EVERYWHERE, 0},
    {nullptr, nullptr, nullptr, nullptr, 0, 0, 0},
};

// The null pointer at the end is the stop for both loops that read this list below. The names
// repeat those of flagged rows in another order, so the two could drift apart; the static
// assertion stops the build when they do. To make a further subcommand a chunk transfer, set
// VELMAR_ROW_CHUNK_TRANSFER in its row and add its name here before the null.
constexpr const char *const ChunkTransferCmds[] = {"zuldump",   "chassislog", "getmacaddress",
                                                   "getzullog", "wsman",      nullptr};

// Finds a row by its exact, case-sensitive name and returns a pointer into the static table, which
// the caller must not free. The result is null for a null or unknown name. A row that is found may
// still lack parts: "help <subcommand>" has no handler and no help, and goldenmode has a handler
// but no description, so those fields need their own test before use.
const VelmarCommandEntry *VelmarCommandRow(const char *name) {
    if (name == nullptr) return nullptr;
    // The whole name has to match: "get" finds the row of get and not getactiveerrors, and "help"
    // does not find "help <subcommand>", whose placeholder is part of the name. If two rows had
    // the same name, the first would win and the second would be out of reach. The loop tests the
    // name for null before strcmp sees it.
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

// Never returns null, so the result can go straight to a %s, as printHelpHead does with the text
// it gets through VelmarCommandDescription. For the rows of this table the result is a string
// literal: it stays valid for the whole run and must not be freed.
const char *VelmarRowDescription(const VelmarCommandEntry *row) {
    // Covers a failed lookup as well as the end row, so the result of VelmarCommandRow can be
    // passed in untested.
    if (row == nullptr || row->name == nullptr) return "";
    // The row facts are bits that can be combined, so this one is masked out instead of compared.
    // Testing it first also means that the platform is asked only for a flagged row; the other
    // descriptions do not depend on platform information.
    if ((row->rowFacts & VELMAR_ROW_FAMILY_DESCRIPTION) != 0) {
        // Only fwupdate carries this fact: what it updates depends on the family.
        switch (ChassisFamilyOf(_gPlatInfo()->platformType)) {
        // This is the same text as the one stored in the fwupdate row, which serves as the
        // fallback. A change of wording has to be made in both places, or a blade enclosure and
        // CHASSIS_FAMILY_OTHER will show different descriptions.
        case CHASSIS_FAMILY_BLADE_ENCLOSURE: return "update the firmware on a ZHC, server, IOM inf or KVM";
        case CHASSIS_FAMILY_SLED: return "update the firmware on a ZHC, main-board, IOM inf";
        case CHASSIS_FAMILY_SHARED_STORAGE: return "update the firmware on a ZHC, IOM inf, SARX or HDD";
        // Leaving the switch leads to the row's stored text, so fwupdate has a description for
        // this family too. There is no default label: a value without a case takes the same way
        // out, and a compiler that checks enum switches can point out a family that was added
        // without one.
        case CHASSIS_FAMILY_OTHER: break;
        }
    }
    // Rows such as psocupdate and diagnostics store a null description. The empty string stands in
    // for it, because a null argument for %s is undefined behaviour.
    return row->description ? row->description : "";
}

// An unknown name gives the same empty string as a known row without a description, so this call
// cannot show whether a subcommand exists. A caller that has to tell the two apart must use
// VelmarCommandRow.
const char *VelmarCommandDescription(const char *name) { return VelmarRowDescription(VelmarCommandRow(name)); }

} // extern "C"

namespace {

// ChunkTransferCmds is the fixed list that the output channel reads, in its own order; it names exactly the
// rows that carry VELMAR_ROW_CHUNK_TRANSFER, and "wsman", which has no row.
constexpr bool chunkListed(std::string_view name) {
    // The comparison goes through string_view because its == works in a constant expression, while
    // strcmp does not. The loop condition stops at the null entry before a string_view could be
    // built from it.
    for (const char *const *c = ChunkTransferCmds; *c != nullptr; ++c)
        if (name == *c) return true;
    return false;
}
// Compares the list and the flagged rows by membership and by count. Every flagged row must be in
// the list; then the list must hold "wsman" and exactly one entry more than there are flagged
// rows, which leaves no room for a stray or repeated name. The flagged rows are chassislog,
// getmacaddress, getzullog and zuldump, so flagged ends at 4 and listed at 5, and 5 == 4 + 1
// holds. Order is not compared.
constexpr bool chunkListMatchesRows() {
    size_t flagged = 0, listed = 0;
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e) {
        // A listed name whose row has lost its flag is skipped here and shows up only in the final
        // count: without the flag on zuldump, flagged would be 3, and 5 == 3 + 1 fails.
        if ((e->rowFacts & VELMAR_ROW_CHUNK_TRANSFER) == 0) continue;
        // Catches the opposite mistake, a flag without a list entry. If getsel were flagged but
        // not listed, the check would end here.
        if (!chunkListed(e->name)) return false;
        ++flagged;
    }
    while (ChunkTransferCmds[listed] != nullptr) ++listed;
    // Both halves are needed. The count alone would accept a list in which another name had
    // replaced wsman, since that is still five entries for four flagged rows. Membership alone
    // would accept an extra name: with getsel added to the list only, listed is 6, and 6 == 4 + 1
    // fails. The added one stands for wsman, so giving wsman a flagged row of its own would mean
    // changing this line as well.
    return chunkListed("wsman") && listed == flagged + 1;
}
// Evaluated while compiling, so a mismatch stops the build and the check costs nothing at run
// time.
static_assert(chunkListMatchesRows(), "ChunkTransferCmds and the chunk-transfer rows disagree");

// Counts the rows before the end row, including the help and ? rows and the hidden ones. It looks
// for the null name and does not use the array size, so a row with a null name in the middle gives
// a short count and fails the assertion below, although the array would still have its full size.
constexpr size_t rowCount() {
    size_t n = 0;
    while (velmarCommandTable[n].name != nullptr) ++n;
    return n;
}
// Adding or removing a row means changing the number here and in the message. Only the count is
// checked: replacing one row by another passes, and so does a wrong handler or flag.
static_assert(rowCount() == 112, "the command table has 112 rows and the end row");

} // namespace
