/* Handler and help entry points of the subcommands (exported). */
#ifndef VELMAR_HANDLERS_H
#define VELMAR_HANDLERS_H

#include "velmar.h"
#include "blade_loc.h"

/* Declares the entry points through which subcommands run and print their help. Each handler takes
   an argument count and vector, each help function takes nothing, and both return a VelmarStatus,
   so a table can hold them as two plain function pointer types. The remaining functions have
   parameters of their own: a server power probe and the extended storage operations. With C
   linkage a symbol carries no parameter types, so a changed signature can still link against a
   caller built with the old one; both sides have to be rebuilt together. */
VELMAR_EXTERN_C_BEGIN

VELMAR_API VelmarStatus VelmarArp(int argc, char **argv);
VELMAR_API VelmarStatus VelmarChassisaction(int argc, char **argv);
/* The help of this handler is VelmarChassislogHelp, without the "Main". Help names therefore
   cannot be formed blindly by appending "Help" to the handler name; the redundancy mode and RAID
   handlers are the other two exceptions. */
VELMAR_API VelmarStatus VelmarChassislogMain(int argc, char **argv);
VELMAR_API VelmarStatus VelmarClosessn(int argc, char **argv);
VELMAR_API VelmarStatus VelmarClrzullog(int argc, char **argv);
VELMAR_API VelmarStatus VelmarClrsel(int argc, char **argv);
VELMAR_API VelmarStatus VelmarZhcchangeover(int argc, char **argv);
/* The config subcommand has a special role at first login: VelmarConfigIsUserOnePasswordLine
   recognises the form that sets the password of user 1, the one line admitted while the default
   password must still be changed. A change to that syntax has to be matched in that check. */
VELMAR_API VelmarStatus VelmarConfig(int argc, char **argv);
VELMAR_API VelmarStatus VelmarConnect(int argc, char **argv);
VELMAR_API VelmarStatus VelmarDeploy(int argc, char **argv);
VELMAR_API VelmarStatus VelmarAlert(int argc, char **argv);
VELMAR_API VelmarStatus VelmarFactoryreset(int argc, char **argv);
VELMAR_API VelmarStatus VelmarFanOffset(int argc, char **argv);
VELMAR_API VelmarStatus VelmarFcp(int argc, char **argv);
/* The extended storage operations at the end of the header belong to this subcommand. They are
   exported separately, so a host program can call them without building an argument vector. */
VELMAR_API VelmarStatus VelmarFeature(int argc, char **argv);
/* The option globals, the option word and the target runners of this subcommand are declared in
   velmar_fwupdate.h. The runners receive the word and not the raw arguments, so a new option needs
   a free bit there as well as its own option object. */
VELMAR_API VelmarStatus VelmarFwupdate(int argc, char **argv);
/* This handler and VelmarSetNew pass a CallerContext to their forms, which is how the interface
   kind and session id reach code that has no access to the argument vector. */
VELMAR_API VelmarStatus VelmarGetNew(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetActiveErrors(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetassettag(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetchassisname(int argc, char **argv);
/* The older counterpart of get: it works on the group and object tables of velmar_config.h, not on
   the attribute tables of velmar_getset.h. A setting added to one model does not appear in the
   other by itself. */
VELMAR_API VelmarStatus VelmarGetconfig(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetdcinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetFanReqInfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetqorfaddr(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetioinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetkvminfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetled(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetmacaddress(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetmodinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetniccfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetpbinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetpciecfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetpminfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetzullog(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetzultime(int argc, char **argv);
/* Its help is declared under a shorter name, VelmarGetredundmodeHelp, so a search for the full
   handler name does not find it. */
VELMAR_API VelmarStatus VelmarGetredundancymode(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetsel(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetsensorinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetSledUplinkStatus(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetslotname(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetssninfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetStorageSledInfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetsvctag(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetsysinfo(int argc, char **argv);
/* Repeats the declaration that stands after VelmarGetniccfg. C and C++ accept a repeated
   declaration as long as both agree, so a signature change has to be made in both places; the help
   function is declared twice in the same way. */
VELMAR_API VelmarStatus VelmarGetpbinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGettracelog(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetVersion(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetArrayConfig(int argc, char **argv);
VELMAR_API VelmarStatus VelmarIfconfig(int argc, char **argv);
VELMAR_API VelmarStatus VelmarJobqueue(int argc, char **argv);
VELMAR_API VelmarStatus VelmarKrbkeytabupload(int argc, char **argv);
VELMAR_API VelmarStatus VelmarNetstat(int argc, char **argv);
VELMAR_API VelmarStatus VelmarPing(int argc, char **argv);
VELMAR_API VelmarStatus VelmarPing6(int argc, char **argv);
VELMAR_API VelmarStatus VelmarZuldump(int argc, char **argv);
VELMAR_API VelmarStatus VelmarZulreset(int argc, char **argv);
VELMAR_API VelmarStatus VelmarZulresetcfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarZulresetpcie(int argc, char **argv);
/* Pairs with VelmarRaidHelp, not with a name ending in "InfoHelp". */
VELMAR_API VelmarStatus VelmarRaidInfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarRemoteImg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarServeraction(int argc, char **argv);
/* The option table of this handler comes from VelmarSetNewInit, which gives none after a memory
   failure it has already reported. VelmarSetNewUninit accepts that result, so one clean-up path
   can serve both outcomes. */
VELMAR_API VelmarStatus VelmarSetNew(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetassettag(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetchassisname(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetqorfaddr(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetled(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetniccfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetpciecfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetzultime(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetslotname(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetsysinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetArrayConfig(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSshpkauth(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSslcertdownload(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSslcertupload(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSslcertview(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSslcsrgen(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSslresetcfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSslSshresetcfg(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTestCifsShare(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTestemail(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTestfeature(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTesttrap(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTraceroute(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTraceroute6(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetchassisfru(int argc, char **argv);
VELMAR_API VelmarStatus VelmarDumpfru(int argc, char **argv);
VELMAR_API VelmarStatus VelmarUtil(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetfaninfo(int argc, char **argv);
/* From here to the end of the handler list only VelmarKyvraaction and VelmarDiagnostics have a
   help function in this header. A table row for any of the others needs some other value in its
   help column. */
VELMAR_API VelmarStatus VelmarGoldenMode(int argc, char **argv);
VELMAR_API VelmarStatus VelmarKyvraaction(int argc, char **argv);
VELMAR_API VelmarStatus VelmarPsocupdate(int argc, char **argv);
VELMAR_API VelmarStatus VelmarPanelinfo(int argc, char **argv);
VELMAR_API VelmarStatus VelmarStopcellogging(int argc, char **argv);
VELMAR_API VelmarStatus VelmarTestpower(int argc, char **argv);
VELMAR_API VelmarStatus VelmarFreshair(int argc, char **argv);
VELMAR_API VelmarStatus VelmarSetNebs(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetslotcounts(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetChassisLayout(int argc, char **argv);
VELMAR_API VelmarStatus VelmarIomFcc(int argc, char **argv);
VELMAR_API VelmarStatus VelmarClrslotcounts(int argc, char **argv);
VELMAR_API VelmarStatus VelmarService(int argc, char **argv);
VELMAR_API VelmarStatus VelmarBladePowerCheck(int argc, char **argv);
VELMAR_API VelmarStatus VelmarDiagnostics(int argc, char **argv);
VELMAR_API VelmarStatus VelmarShiftyrgtrRead(int argc, char **argv);
/* Differs from VelmarUtil by a single letter and has the same signature, so the compiler does not
   notice when one is used in place of the other. */
VELMAR_API VelmarStatus VelmarUutil(int argc, char **argv);
VELMAR_API VelmarStatus VelmarFruTest(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetFile(int argc, char **argv);
VELMAR_API VelmarStatus VelmarGetList(int argc, char **argv);

/* Help functions take no arguments, so the text cannot depend on what the user typed; anything
   that varies has to come from state the function can reach itself. They return a status like the
   handlers, so a caller can pass either result on unchanged. */
VELMAR_API VelmarStatus VelmarArpHelp(void);
VELMAR_API VelmarStatus VelmarChassisactionHelp(void);
VELMAR_API VelmarStatus VelmarChassislogHelp(void);
VELMAR_API VelmarStatus VelmarClosessnHelp(void);
VELMAR_API VelmarStatus VelmarClrzullogHelp(void);
VELMAR_API VelmarStatus VelmarClrselHelp(void);
VELMAR_API VelmarStatus VelmarZhcchangeoverHelp(void);
VELMAR_API VelmarStatus VelmarConfigHelp(void);
VELMAR_API VelmarStatus VelmarConnectHelp(void);
VELMAR_API VelmarStatus VelmarDeployHelp(void);
VELMAR_API VelmarStatus VelmarAlertHelp(void);
VELMAR_API VelmarStatus VelmarFactoryresetHelp(void);
VELMAR_API VelmarStatus VelmarFanOffsetHelp(void);
VELMAR_API VelmarStatus VelmarFcpHelp(void);
VELMAR_API VelmarStatus VelmarFeatureHelp(void);
VELMAR_API VelmarStatus VelmarFwupdateHelp(void);
VELMAR_API VelmarStatus VelmarGetNewHelp(void);
VELMAR_API VelmarStatus VelmarGetActiveErrorsHelp(void);
VELMAR_API VelmarStatus VelmarGetassettagHelp(void);
VELMAR_API VelmarStatus VelmarGetchassisnameHelp(void);
VELMAR_API VelmarStatus VelmarGetconfigHelp(void);
VELMAR_API VelmarStatus VelmarGetdcinfoHelp(void);
VELMAR_API VelmarStatus VelmarGetFanReqInfoHelp(void);
VELMAR_API VelmarStatus VelmarGetqorfaddrHelp(void);
VELMAR_API VelmarStatus VelmarGetioinfoHelp(void);
VELMAR_API VelmarStatus VelmarGetkvminfoHelp(void);
VELMAR_API VelmarStatus VelmarGetledHelp(void);
VELMAR_API VelmarStatus VelmarGetmacaddressHelp(void);
VELMAR_API VelmarStatus VelmarGetmodinfoHelp(void);
VELMAR_API VelmarStatus VelmarGetniccfgHelp(void);
VELMAR_API VelmarStatus VelmarGetpbinfoHelp(void);
VELMAR_API VelmarStatus VelmarGetpciecfgHelp(void);
VELMAR_API VelmarStatus VelmarGetpminfoHelp(void);
VELMAR_API VelmarStatus VelmarGetzullogHelp(void);
VELMAR_API VelmarStatus VelmarGetzultimeHelp(void);
VELMAR_API VelmarStatus VelmarGetredundmodeHelp(void);
VELMAR_API VelmarStatus VelmarGetselHelp(void);
VELMAR_API VelmarStatus VelmarGetsensorinfoHelp(void);
VELMAR_API VelmarStatus VelmarGetSledUplinkStatusHelp(void);
VELMAR_API VelmarStatus VelmarGetslotnameHelp(void);
VELMAR_API VelmarStatus VelmarGetssninfoHelp(void);
VELMAR_API VelmarStatus VelmarGetStorageSledInfoHelp(void);
VELMAR_API VelmarStatus VelmarGetsvctagHelp(void);
VELMAR_API VelmarStatus VelmarGetsysinfoHelp(void);
VELMAR_API VelmarStatus VelmarGetpbinfoHelp(void);
VELMAR_API VelmarStatus VelmarGettracelogHelp(void);
VELMAR_API VelmarStatus VelmarGetVersionHelp(void);
VELMAR_API VelmarStatus VelmarGetArrayConfigHelp(void);
VELMAR_API VelmarStatus VelmarIfconfigHelp(void);
VELMAR_API VelmarStatus VelmarJobqueueHelp(void);
VELMAR_API VelmarStatus VelmarKrbkeytabuploadHelp(void);
VELMAR_API VelmarStatus VelmarNetstatHelp(void);
VELMAR_API VelmarStatus VelmarPingHelp(void);
VELMAR_API VelmarStatus VelmarPing6Help(void);
VELMAR_API VelmarStatus VelmarZuldumpHelp(void);
VELMAR_API VelmarStatus VelmarZulresetHelp(void);
VELMAR_API VelmarStatus VelmarZulresetcfgHelp(void);
VELMAR_API VelmarStatus VelmarZulresetpcieHelp(void);
VELMAR_API VelmarStatus VelmarRaidHelp(void);
VELMAR_API VelmarStatus VelmarRemoteImgHelp(void);
VELMAR_API VelmarStatus VelmarServeractionHelp(void);
VELMAR_API VelmarStatus VelmarSetNewHelp(void);
VELMAR_API VelmarStatus VelmarSetassettagHelp(void);
VELMAR_API VelmarStatus VelmarSetchassisnameHelp(void);
VELMAR_API VelmarStatus VelmarSetqorfaddrHelp(void);
VELMAR_API VelmarStatus VelmarSetledHelp(void);
VELMAR_API VelmarStatus VelmarSetniccfgHelp(void);
VELMAR_API VelmarStatus VelmarSetpciecfgHelp(void);
VELMAR_API VelmarStatus VelmarSetzultimeHelp(void);
VELMAR_API VelmarStatus VelmarSetslotnameHelp(void);
VELMAR_API VelmarStatus VelmarSetsysinfoHelp(void);
VELMAR_API VelmarStatus VelmarSetArrayConfigHelp(void);
VELMAR_API VelmarStatus VelmarSshpkauthHelp(void);
VELMAR_API VelmarStatus VelmarSslcertdownloadHelp(void);
VELMAR_API VelmarStatus VelmarSslcertuploadHelp(void);
VELMAR_API VelmarStatus VelmarSslcertviewHelp(void);
VELMAR_API VelmarStatus VelmarSslcsrgenHelp(void);
VELMAR_API VelmarStatus VelmarSslresetcfgHelp(void);
VELMAR_API VelmarStatus VelmarSslSshresetcfgHelp(void);
VELMAR_API VelmarStatus VelmarTestCifsShareHelp(void);
VELMAR_API VelmarStatus VelmarTestemailHelp(void);
VELMAR_API VelmarStatus VelmarTestfeatureHelp(void);
VELMAR_API VelmarStatus VelmarTesttrapHelp(void);
VELMAR_API VelmarStatus VelmarTracerouteHelp(void);
VELMAR_API VelmarStatus VelmarTraceroute6Help(void);
VELMAR_API VelmarStatus VelmarSetchassisfruHelp(void);
VELMAR_API VelmarStatus VelmarDumpfruHelp(void);
VELMAR_API VelmarStatus VelmarUtilHelp(void);
VELMAR_API VelmarStatus VelmarGetfaninfoHelp(void);
VELMAR_API VelmarStatus VelmarKyvraactionHelp(void);
VELMAR_API VelmarStatus VelmarDiagnosticsHelp(void);

/* The power probe of a server location: 1 powered on (or a power-on under way; *pwrCmdStatus then holds the
 * power command status), 0 powered off, BLADE_POWER_PROBE_FAILED when a power record cannot be read. */
#define BLADE_POWER_PROBE_FAILED 0x5501
/* The result has three values and must not be tested as a plain truth value: 0x5501 is nonzero, so
   "if (result)" would take an unreadable power record for a running server. Compare with 1 and
   with BLADE_POWER_PROBE_FAILED. A result of 1 also covers a server still powering on, and
   *pwrCmdStatus is only described for that case, so give the variable a known value before the
   call to tell the two apart. */
VELMAR_API int VelmarServeractionIsBladePoweredOnClt(const BladeLoc *loc, int *pwrCmdStatus);

/* Exported entry points without a command-table row. */
VELMAR_API VelmarStatus VelmarWsman(int argc, char **argv);
/* Follows the same shape as the other help functions, so this pair could be entered in a command
   table without an adapter. Until then a lookup by subcommand name does not reach it, and callers
   have to use the symbol directly. */
VELMAR_API VelmarStatus VelmarWsmanHelp(void);

/* Extended storage operations of feature; the name is the feature name of the messages, use "1" for redundant
 * and another value for standalone use. */
VELMAR_API VelmarStatus VelmarShowActiveFeatures(void);
/* This function, VelmarReprovisionFeature and VelmarActivateFeature share one signature, so
   swapping them compiles without a warning although they ask for different operations. */
VELMAR_API VelmarStatus VelmarDeactivateNVX(const char *name);
VELMAR_API VelmarStatus VelmarReprovisionFeature(const char *name);
VELMAR_API VelmarStatus VelmarActivateFeature(const char *name);
/* The use argument is text, not a number: pass the string "1" for redundant. Since another value
   means standalone, a mistyped use is not told apart from a deliberate one. Both parameters have
   the same type, so a call with them reversed still compiles, and the feature name in the place of
   use would then ask for standalone. */
VELMAR_API VelmarStatus VelmarPromoteDemoteNVX(const char *name, const char *use);

VELMAR_EXTERN_C_END

#endif
