// fcp: the forced-password-change feature: enable (reset to defaults and restart), status, and the service
// forms of the local shells that switch the flag without a reset.
#include <argtable2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cfg_mgr.h"
#include "cmd_runner.h"
#include "os_svc.h"
#include "config_common.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_service.h"

using velmar::cfgcmd::privilegeError;
using velmar::cfgcmd::syntaxError;

// Switches and reports a feature flag kept in the configuration store, with a full configuration
// reset and restart on the plain path and without either on the service path. VelmarFcp parses the
// line and lets the presence of -p choose between the two, then passes the action word to one
// handler, whose status goes straight back to the caller. The handlers share the flag key and
// treat a non-zero result from any helper as the end of the work. In the plain path the order
// matters: checks come first, then the reset, then the values that must outlive it, then the
// restart.
#define FCP_OPTIONS(OPT)                                                                                               \
    OPT(arg_str, fcp_option_p, arg_str0("p", nullptr, "password", nullptr))                                            \
    OPT(arg_str, fcp_option_action, arg_strn(nullptr, nullptr, nullptr, 0, 2, "get or enable or disable"))
// Both options are optional to the parser and up to two action words pass it, so the exact form of
// the line is settled by the argc and count checks in VelmarFcp.
VELMAR_OPTION_TABLE(fcp, FCP_OPTIONS, 20)

extern "C" {

void **VelmarFcpInit(void);
void VelmarFcpUninit(void **table);

} // extern "C"

namespace {

// Holds "0" or "1" as text; the handlers compare it as a string, never as a number.
constexpr const char kFlagKey[] = "ZHC_FCP_feature_enable";
constexpr const char kFactoryKey[] = "ZHC_FCP_factory_default";
// Read before the configuration reset and written back after it, so that the reset does not change
// the mode.
constexpr const char kFipsKey[] = "ZHC_fips";
constexpr const char kDhcpKey[] = "NETWORK_NIC_dhcp_enable";

// __LINE__ is the line of this helper for every caller, so the text alone has to tell which step
// is being traced.
void trace(const char *text) { velmar::traceDebug("fcp", __LINE__, text); }

// The step text goes to the debug trace only, while the user gets the general failure line.
// Returning the status lets a caller leave with "return failed(...)".
VelmarStatus failed(const char *step) {
    trace(step);
    VelmarError(VELMAR_MSG_FAILED);
    return VELMAR_ERR_FAILED;
}

bool wordIs(const char *word, const char *name) { return textkit::equalNoCase(word, name); }

// The flag's text; false when it cannot be read.
bool readFlag(char (&flag)[4]) { return GetCfgmgrProperty(kFlagKey, flag, sizeof flag) == 0; }

// Builds a property list of one entry, for example "NETWORK_NIC_dhcp_enable=1" for on = 1. That is
// 25 characters, well within the buffer. A non-zero result means the write failed.
VelmarStatus writeDhcp(int on) {
    char list[64];
    std::snprintf(list, sizeof list, on ? "%s=1" : "%s=0", kDhcpKey);
    return SetProperty("NIC", "NicCfgInfo", list);
}

// Prints the stored text as it is, so the "0" and "1" explained in the help are the raw values of
// the flag.
VelmarStatus getStatus() {
    char flag[4] = "";
    if (!readFlag(flag)) return failed("reading the feature flag failed");
    VelmarPrint("ForcePasswordChange = %s", flag);
    return VELMAR_OK;
}

// VELMAR_OK means that enabling may go on. A flag of "0" gives OK and "1" is refused; a flag that
// cannot be read is refused too, so plainEnable does not reach its reset with an unknown state.
VelmarStatus alreadyEnabled() {
    char flag[4] = "";
    if (readFlag(flag) && std::strcmp(flag, "1") != 0) return VELMAR_OK;
    VelmarError("FCP feature is already enabled.");
    return VELMAR_ERR_FAILED;
}

// The prompt of the local shells, written straight to the terminal; 0 to go on.
VelmarStatus confirmEnable() {
    std::fputs("You are about to enable FCP feature on ZHC.\nFCP enable operation cause ZHC to restart in default "
               "configuration settings.\nPlease Press y to continue.Please press n to cancel. \n",
               stdout);
    // getch blocks until a key arrives, so the question has to leave the stdio buffer first.
    std::fflush(stdout);
    const int key = getch();
    if (key == 'y' || key == 'Y') {
        std::fputs("Enabling FCP Feature ...\n", stdout);
        std::fflush(stdout);
        return VELMAR_OK;
    }
    // A cancel and a wrong key end the command alike but return different statuses, so a caller
    // can tell a deliberate refusal from a mistyped answer.
    if (key == 'n' || key == 'N') {
        VelmarError("The FCP enable operation is cancelled.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    VelmarError("The option shall be y or n. Please execute the command once again and enter the proper option.");
    return VELMAR_ERR_FAILED;
}

// Everything that can refuse without a change (flag, privilege, confirmation, disk space, FIPS
// read) runs before ResetCfg. A new check belongs in that group, because after the reset the old
// configuration is gone.
VelmarStatus plainEnable() {
    trace("fcp enable requested");
    if (VelmarStatus rc = alreadyEnabled()) return rc;
    if (ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_ALL) != 0) {
        return privilegeError();
    }
    // The question is read from a local terminal key, so a remote caller goes on without it.
    if (VelmarGetOutputContext() != VELMAR_IF_REMOTE) {
        if (VelmarStatus rc = confirmEnable()) return rc;
    }
    // Only the result 5 stops the command here; any other result lets it continue.
    if (CheckFreeSpaceonMountFS("/var/cfgmtd/cfgdeltas.txt", nullptr, 0, 20) == 5) {
        VelmarError(VELMAR_MSG_FAILED);
        VelmarPrint(IsBladeEnclosure() ? "Clear the logs (SEL, zullog/chassis log) and retry"
                                       : "Insufficient Disk space. Please remove the Certificates && retry");
        return VELMAR_ERR_FAILED;
    }
    char fips[64] = "";
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kFipsKey, fips, sizeof fips) != 0)
        return failed("reading the FIPS mode failed");
    StartedZulResetCfg();
    // The status of the reset is returned unchanged, and this function adds only a trace line, no
    // error line.
    if (VelmarStatus rc = PerformAction("ZHC", "ResetCfg"); rc != 0) {
        trace("configuration reset failed");
        return rc;
    }
    // Must follow the reset, which would otherwise undo both values. The || stops at the first
    // failure, so the flag is not set when the FIPS mode could not be restored, and no restart is
    // started in either case.
    if (cfgSetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kFipsKey, fips) != 0 ||
        SetCfgmgrProperty(kFlagKey, "1") != 0)
        return failed("restoring the FIPS mode or setting the feature flag failed");

    // A fixed line of the controller: sync, then reboot in the background after ten seconds.
    static char kShell[] = "sh", kDashC[] = "-c",
                kLine[] = "( /bin/sync && /bin/sleep 10 && /sbin/reboot & ) && ( /bin/sleep 1 )";
    // The argument list takes pointers to writable char, which string literals cannot supply in
    // C++, hence the static arrays. The null entry ends the list.
    char *const rebootArgv[] = {kShell, kDashC, kLine, nullptr};
    errno = 0;
    FILE *stream = popen_rpc(VelmarGetSidValue(), "/bin/sh", rebootArgv, "r");
    // errno was cleared just before the call, so a value found here does not stem from an earlier
    // step. If the stream is null and errno is still 0, EIO stands in, which keeps a failed start
    // from looking like status 0.
    const uint32_t status = stream != nullptr ? 0u : static_cast<uint32_t>(errno != 0 ? errno : EIO);
    if (stream != nullptr) std::fclose(stream);
    // Only a restart that could not be started is logged as a failure.
    if (status != 0) os_log(1, 4, "zulresetcfg: reboot failed, STATUS = 0x%X", status);
    // A privilege refusal arrives through errno as well and gets its own message instead of the
    // general failure.
    if (status == PLAT_ERR_PRIVILEGE_SSN) {
        return privilegeError();
    }
    if (status != 0) return failed("starting the restart failed");
    VelmarPrint("The FCP feature is enabled.The ZHC is about to restart in default configuration settings. Please "
                "wait...");
    return VELMAR_OK;
}

// Needs no privilege check of its own, because VelmarFcp has tested the interface, the privilege
// and the code before calling it.
VelmarStatus serviceEnable() {
    trace("fcp service enable requested");
    if (VelmarStatus rc = alreadyEnabled()) return rc;
    if (SetCfgmgrProperty(kFlagKey, "1") != 0) return failed("setting the feature flag failed");
    if (IsSledChassis()) {
        if (SetCfgmgrProperty(kFactoryKey, "1") != 0) return failed("setting the factory-default mark failed");
        VelmarPrint("The FCP feature is enabled.");
        return VELMAR_OK;
    }
    // DHCP is written only on chassis that are not of the sled kind. The mark is written only if
    // the DHCP write succeeded.
    if (writeDhcp(0) != 0 || SetCfgmgrProperty(kFactoryKey, "1") != 0)
        return failed("switching DHCP off or setting the factory-default mark failed");
    VelmarPrint("The FCP feature is enabled and DHCP will be disabled.");
    return VELMAR_OK;
}

// The mirror of alreadyEnabled: a flag of "0" or one that cannot be read is answered as already
// disabled, and nothing is written.
VelmarStatus serviceDisable() {
    trace("fcp service disable requested");
    char flag[4] = "";
    if (!readFlag(flag) || std::strcmp(flag, "0") == 0) {
        VelmarError("FCP feature is already disabled.");
        return VELMAR_ERR_FAILED;
    }
    if (SetCfgmgrProperty(kFlagKey, "0") != 0) return failed("clearing the feature flag failed");
    if (IsSledChassis()) {
        VelmarPrint("The FCP feature is disabled.");
        return VELMAR_OK;
    }
    if (writeDhcp(1) != 0) return failed("switching DHCP on failed");
    VelmarPrint("The FCP feature is disabled and DHCP will be enabled.");
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarFcpInit(void) { return fcp_options.build(); }

void VelmarFcpUninit(void **table) { fcp_options.release(table); }

VelmarStatus VelmarFcp(int argc, char **argv) {
    velmar::OptionTable table(VelmarFcpInit, VelmarFcpUninit);
    if (argv == nullptr) {
        velmar::traceAssert("fcp", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (!table || argc <= 1) return syntaxError();
    // The option counts and values below are meaningful only after this parse has succeeded.
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;

    if (fcp_option_p->count == 0) {
        // The command name counts in argc, so "fcp enable" has 2 and "fcp enable now" has 3 and is
        // refused. The word disable is not accepted without -p.
        if (argc != 2 || fcp_option_action->count != 1) return syntaxError();
        const char *word = fcp_option_action->sval[0];
        if (wordIs(word, "enable")) return plainEnable();
        if (wordIs(word, "getstatus")) return getStatus();
        return syntaxError();
    }

    if (VelmarGetOutputContext() != VELMAR_IF_FIRMWARE) {
        VelmarError("The specified subcommand is not supported with the interface being used. It is only supported "
                    "on the %s interface(s).",
                    "firmware");
        return VELMAR_ERR_FAILED;
    }
    // The service forms are for configuration administrators; the code is compared only for them, so that it
    // cannot be guessed by anyone else.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) {
        return privilegeError();
    }
    // A wrong code gets the same answer as a malformed line.
    if (!velmar::service::codeMatches(fcp_option_p->sval[0])) return syntaxError();
    // "fcp -p <code> enable" gives argc 4. With the code joined to the option, as in "-p<code>",
    // argc is 3 and the line is refused.
    if (argc != 4 || fcp_option_action->count != 1) return syntaxError();
    const char *word = fcp_option_action->sval[0];
    if (wordIs(word, "enable")) return serviceEnable();
    if (wordIs(word, "disable")) return serviceDisable();
    if (wordIs(word, "getstatus")) return getStatus();
    return syntaxError();
}

// Lists only the two plain words; the forms with -p are left out.
VelmarStatus VelmarFcpHelp(void) {
    const std::string rule78(78, '-');
    velmar::printHelpHead("fcp");
    VelmarPrint("velmar fcp <enable/getstatus>\n");
    velmar::printHelpRule();
    VelmarPrint("Valid Options:");
    VelmarPrint("enable            : To enable force password change feature.");
    VelmarPrint("getstatus         : To view the current status of force change password feature.");
    velmar::printHelpRule();
    VelmarPrint("- To enable force change password feature:");
    VelmarPrint("  velmar fcp enable");
    VelmarPrint("- To view the current status of force change password feature:");
    VelmarPrint("  velmar fcp getstatus");
    VelmarPrint("%s\n", rule78.c_str());
    VelmarPrint("NOTE: For fcp getstatus, the returned values and their meaning is as follows:");
    VelmarPrint("      0                 : FCP Feature has been disabled on ZHC.");
    VelmarPrint("      1                 : FCP Feature has been enabled on ZHC.");
    VelmarPrint("%s\n", rule78.c_str());
    return VELMAR_OK;
}

} // extern "C"
