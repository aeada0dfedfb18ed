// Write rules of the alerting, network, directory, controller tuning, interface tuning and serial groups.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cert_mgr.h"
#include "cfg_mgr.h"
#include "dir_auth.h"
#include "os_svc.h"
#include "plat_info.h"
#include "serial_settings.h"
#include "share_svc.h"
#include "velmar.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfgwrite {
namespace {

// Applies one setting of the alerting, LAN, directory, tuning or serial groups, chosen by group
// name and then by key. A rule checks privilege and value where the key needs it, may replace
// r.value with its stored form, and writes through a config key, a property pair or a platform
// call. The caller learns from the boolean result whether the group belongs here, and from status
// how the write went. The tuning group has a two-part path, in which a flag tells the outer
// function that a refusal has already been explained to the user.
constexpr const char *kInvalidValue = "The specified object value is not valid.";
constexpr const char *kCfgMgrFailed = "Failed to get information from Config Manager";

// The key is copied into a std::string because a string_view need not end in a null character,
// which the C interface requires.
uint32_t SetByName(int wait, CfgKeyQualifier q, std::string_view key, const std::string &value) {
    return Effect([&] { return cfgSetByName(wait, q, std::string(key).c_str(), value.c_str()); });
}
// Same as above, but the session id goes along so that the config manager checks the privilege of
// that session as part of the write.
uint32_t SetByNameChecked(uint32_t sid, int wait, CfgKeyQualifier q, std::string_view key, const std::string &value) {
    return Effect([&] { return cfgSetByNameWithPrivCheck(sid, wait, q, std::string(key).c_str(), value.c_str()); });
}

uint32_t WriteAlerting(Request &r) {
    uint32_t p = 0;
    if (equalNoCase(r.key, "ALERT_EMAIL_chassis_emailname")) {
        p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN);
        // The second privilege is tried only when the first is missing, so holding either one is
        // enough to set the chassis e-mail name.
        if (p != 0) p = VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS);
    } else if (equalNoCase(r.key, "ALERT_glob_enable") || equalNoCase(r.key, "ALERT_cond_enable")) {
        p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN);
    }
    if (p != 0) return Tail(r, p);
    if (equalNoCase(r.key, "ALERT_glob_enable")) {
        // The global switch is stored as a mask, not as the digit given: "1" becomes "0x70" and
        // "0" becomes "0x0". Any other value is refused before the write.
        if (equalNoCase(r.value, "1")) r.value = "0x70";
        else if (equalNoCase(r.value, "0")) r.value = "0x0";
        else {
            VelmarError("%s", kInvalidValue);
            return VELMAR_ERR_INVALID_OBJECT;
        }
    }
    return Tail(r, SetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), r.key, r.value));
}

uint32_t WriteActiveDirectory(Request &r) {
    char adEnable[512] = {0};
    // The state of Active Directory is needed only when SCL or SSO is switched on. The read status
    // isn't tested: if the buffer stays empty, enabling matches neither "1" nor "0" below and is
    // refused as an invalid value.
    GetCfgmgrProperty("AD_enable", adEnable, sizeof adEnable);
    const bool scl = equalNoCase(r.key, "AD_SCL_enable");
    if (scl || equalNoCase(r.key, "AD_SSO_enable")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        // SCL and SSO share one stored bitmask, and the option number says which part is meant: 1
        // with "0x1" for SCL, 2 with "0x2" for SSO.
        const uint32_t option = scl ? 1 : 2;
        if (r.value == "1") {
            if (std::strcmp(adEnable, "1") == 0)
                return Tail(r, Effect([&] {
                                return SetCfgmgrOptionProperty(option, "AD_tfa_sso_enable_bitmask",
                                                               scl ? "0x1" : "0x2");
                            }));
            if (std::strcmp(adEnable, "0") == 0) {
                VelmarError("The object value can be enabled only when AD is Enabled.");
                return VELMAR_ERR_REFUSED_STATE;
            }
            VelmarError("%s", kInvalidValue);
            return VELMAR_ERR_INVALID_OBJECT;
        }
        // Switching off doesn't depend on AD_enable, so either option can be cleared while Active
        // Directory is disabled.
        if (r.value == "0")
            return Tail(r, Effect([&] { return SetCfgmgrOptionProperty(option, "AD_tfa_sso_enable_bitmask", "0"); }));
        VelmarError("%s", kInvalidValue);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    if (equalNoCase(r.key, "AD_enable")) {
        if (r.value != "1" && r.value != "0") {
            VelmarError("%s", kInvalidValue);
            return VELMAR_ERR_INVALID_OBJECT;
        }
        return PlainWrite(r);
    }
    // verifyAdTimeoutString returns 0 for an acceptable timeout, so a nonzero result is the
    // refusal.
    if (equalNoCase(r.key, "AD_timeout") && verifyAdTimeoutString(r.value.c_str()) != 0) {
        VelmarError("%s", kInvalidValue);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    return PlainWrite(r);
}

uint32_t WriteLdap(Request &r) {
    // The bind password is the one LDAP key written with the protected qualifier and a privilege
    // check for the session; the others take the plain path.
    if (equalNoCase(r.key, "GENLDAP_bind_passwd"))
        return Tail(r, SetByNameChecked(r.sid, CFG_WAIT_DEFAULT, velmar::cfgq::protectedWrite(), r.key, r.value));
    return PlainWrite(r);
}

// The switch works in one direction: "0" is refused with a pointer to the reset command, and "1"
// is accepted only while the mode is still off.
uint32_t WriteFips(Request &r) {
    if (r.value == "0") {
        VelmarError("The FIPS mode cannot be disabled via \"velmar config\" command. Use \"velmar zulresetcfg\" to "
                    "set to defaults.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (r.value != "1") return VELMAR_ERR_SYNTAX;
    uint32_t mode = 0;
    if (GetFIPSMode(r.sid, &mode) != 0) {
        VelmarError("%s", kCfgMgrFailed);
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (mode != 0) {
        VelmarError("FIPS mode is already enabled.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    // A check-only run ends here, with the value and current mode tested but before the prompt and
    // the restart.
    if (CheckOnly()) return 0;
    const bool remote = VelmarGetOutputContext() == VELMAR_IF_REMOTE;
    // Confirmation reads a key from the console, so it is asked only outside the remote context; a
    // remote call goes straight to the switch.
    if (!remote) {
        std::fputs("You are about to configure ZHC to operate on FIPS mode.\nFIPS mode operation cause ZHC to restart "
                   "in default configuration settings.\nPlease Press y to continue.Please press n to cancel. \n",
                   stdout);
        std::fflush(stdout);
        const int key = getch();
        if (key == 'n' || key == 'N') {
            VelmarError("The configuration of FIPS Mode is cancelled.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        // Only y or Y goes on. Any other key ends the command without changing the mode, and n
        // gets its own cancellation message.
        if (key != 'y' && key != 'Y') {
            VelmarError("The option shall be y or n. Please execute the command once again and enter the proper "
                        "option.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        std::fputs("Updating the FIPS Mode...\n", stdout);
        std::fflush(stdout);
    }
    const uint32_t s = UpdateFIPSMode(r.sid, 1);
    if (s == 0) {
        // The switch succeeded: the controller restarts, and the command ends with success without its own line.
        VelmarPrint("The FIPS Mode is enabled. The ZHC is about to restart in default configuration settings. Please "
                    "wait...");
        SetSuccessAnnounced(true);
        return 0;
    }
    // Status 5 is the one failure with specific advice, namely to clear the logs and retry; other
    // failures are returned unchanged for the caller to report.
    if (s == 5) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        VelmarPrint("Clear the logs (SEL, zullog/chassis log) and retry");
        return VELMAR_ERR_REFUSED_STATE;
    }
    return s;
}

// The first pass of the tuning rules; carried is set for the refusals that printed their own message.
uint32_t TuningFirstPass(Request &r, bool &carried) {
    carried = false;
    const bool sled = IsSledChassis();
    if (equalNoCase(r.key, "ZHC_RackStyleManagementMode")) {
        if (!sled) {
            VelmarError("Invalid object name specified.");
            carried = true;
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        // Leading zeros are removed, but the loop stops one short of the end so that a digit
        // always remains: "007" becomes "7" and "000" becomes "0". An empty value never enters the
        // loop and is turned into "0" below.
        size_t p = 0;
        while (p + 1 < r.value.size() && r.value[p] == '0') ++p;
        r.value = r.value.substr(p);
        if (r.value.empty()) r.value = "0";
        return SetByNameChecked(r.sid, CFG_WAIT_SPECIAL, velmar::cfgq::specialWrite(), r.key, r.value);
    }
    // This key is special only on a sled chassis; elsewhere it falls through to the general pair
    // write at the end.
    if (equalNoCase(r.key, "SLED_SWITCH_config_id") && sled) {
        if ((VelmarGetPrivMask() & VELMAR_PRIV_SWITCH_CONFIG) == 0) {
            VelmarError("%s", VELMAR_MSG_PRIVILEGE);
            carried = true;
            return VELMAR_ERR_PRIVILEGE;
        }
        return SetByNameChecked(r.sid, CFG_WAIT_SPECIAL, velmar::cfgq::specialWrite(), r.key, r.value);
    }
    if (equalNoCase(r.key, "ZHC_FIRMWARE_default_cred_warning") || equalNoCase(r.key, "ENFORCED_USERBLOCK_enable"))
        return WriteKey(r.key, r.value);
    if (equalNoCase(r.key, "CHASSIS_LOGGING_zullog_enable")) {
        long n = 0;
        if (uint32_t s = validateLI(r.value.c_str(), &n, 1); s != 0) {
            VelmarError("%s", kInvalidValue);
            carried = true;
            return s;
        }
        if (n > 1) return VELMAR_ERR_SYNTAX;
        // The stored flag has the opposite sense of the object, so a given "1" is written as "0"
        // and a given "0" as "1".
        r.value = n == 0 ? "1" : "0";
        return WriteKey(r.key, r.value);
    }
    if (equalNoCase(r.key, "ZHC_fips")) return WriteFips(r);
    if (equalNoCase(r.key, "WEBSERVER_tls_version")) {
        static constexpr std::string_view kLevels[] = {"TLSv1.0+", "TLSv1.1+", "TLSv1.2+"};
        int level = -1;
        // A level can be given by number or by name in either case, so "1" and "tlsv1.1+" both
        // give level 1. Since 0 is a valid level, -1 marks the absence of a match.
        for (int i = 0; i < 3; ++i)
            if (r.value == std::to_string(i) || equalNoCase(r.value, kLevels[i])) level = i;
        if (level < 0) return VELMAR_ERR_SYNTAX;
        r.value = std::to_string(level);
        return Effect([&] { return updateTLSConfig(r.sid, level); });
    }
    if (equalNoCase(r.key, "REPOSITORY_smb_version")) {
        static constexpr std::string_view kVersions[] = {"SMBv1", "SMBv2", "SMBv3"};
        // Versions count from 1, which leaves 0 free to mean no match; "2" and "SMBv2" both become
        // "2".
        int version = 0;
        for (int i = 0; i < 3; ++i)
            if (r.value == std::to_string(i + 1) || equalNoCase(r.value, kVersions[i])) version = i + 1;
        if (version == 0) return VELMAR_ERR_SYNTAX;
        r.value = std::to_string(version);
        char cur[10] = {0};
        if (GetCfgmgrProperty(r.row->cfgKey, cur, sizeof cur) != 0) return VELMAR_ERR_CONFIG_READ;
        // An unchanged version returns early so that the current share isn't unmounted for
        // nothing. Otherwise the unmount must succeed before the new version is written, and a
        // failed unmount leaves the stored version as it was.
        if (r.value == cur) return 0;
        if (uint32_t u = Effect([] { return UmountCurrentMount(); }); u != 0) return u;
        return WriteKey(r.key, r.value);
    }
    if (equalNoCase(r.key, "ZHC_customization")) {
        if (!sled) {
            VelmarError("Invalid object name specified.");
            carried = true;
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        if (r.value != "1" && r.value != "0") return VELMAR_ERR_SYNTAX;
        return WriteKey(r.key, r.value);
    }
    // Tuning keys without a rule of their own are written as a property pair.
    return WritePair(r, "NIC", "ZulTuneInfo");
}

uint32_t WriteTuning(Request &r) {
    // the two switches the second pass writes are checked before anything is written, and written once
    if (equalNoCase(r.key, "BLADESLOT_NAME_use_dns_domain_name")) {
        if (r.value != "1" && r.value != "0") {
            VelmarError("%s", kInvalidValue);
            return VELMAR_ERR_INVALID_OBJECT;
        }
        const uint32_t s = SetByNameChecked(r.sid, CFG_WAIT_DEFAULT, velmar::cfgq::plain(), r.key, r.value);
        // The status is reported here and returned directly; this path doesn't use Tail.
        VelmarConfigCheckStatus(s, r.row->objectName);
        return s;
    }
    if (equalNoCase(r.key, "SSH_chassis_name_prompt_enable")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        if (r.value != "1" && r.value != "0") return Tail(r, VELMAR_ERR_SYNTAX);
        return PlainWrite(r);
    }
    bool carried = false;
    const uint32_t s = TuningFirstPass(r, carried);
    // A refusal that printed its own message is not passed to the status check, which keeps the
    // user from getting a second report for the same failure. The status is returned either way.
    if (!carried) VelmarConfigCheckStatus(s, r.row->objectName);
    return s;
}

uint32_t WriteNetTuning(Request &r) {
    // Only the redundancy switch has its value checked here; other keys go to the pair write as
    // given.
    if (equalNoCase(r.key, "NetTuningNicRedundant") && r.value != "0" && r.value != "1")
        return Tail(r, VELMAR_ERR_SYNTAX);
    return Tail(r, WritePair(r, "NIC", "NicTuneInfo"));
}

uint32_t WriteSerial(Request &r) {
    uint32_t id = 0;
    // The serial call takes a numeric id, so the key name is resolved first, and a name without an
    // id ends the request before anything is written.
    if (uint32_t s = VelmarGetSerialCfgmgrIndexFromName(std::string(r.key).c_str(), &id); s != 0) return Tail(r, s);
    // A numeric baud rate is rewritten as a plain integer, so "0057600" becomes "57600". Text that
    // isn't numeric is passed on unchanged, leaving set_srl_prop to judge it.
    if (equalNoCase(r.key, "SERIAL_baudrate") && isnumeric(r.value.c_str())) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", std::atoi(r.value.c_str()));
        r.value = buf;
    }
    return Tail(r, Effect([&] { return set_srl_prop(r.sid, id, r.value.c_str()); }));
}

} // namespace

// A false result means that the group is not handled here and status was left untouched, so the
// caller must not read it. True means only that a rule ran; whether it succeeded is in status.
bool WriteNetworkGroup(Request &r, uint32_t &status) {
    if (equalNoCase(r.group, "cfgAlerting")) status = WriteAlerting(r);
    else if (equalNoCase(r.group, "cfgLanNetworking")) status = Tail(r, WritePair(r, "NIC", "NicCfgInfo"));
    else if (equalNoCase(r.group, "cfgIPv6LanNetworking")) status = Tail(r, WritePair(r, "NIC", "NicCfgIPV6Info"));
    else if (equalNoCase(r.group, "cfgActiveDirectory")) status = WriteActiveDirectory(r);
    else if (equalNoCase(r.group, "cfgLDAP")) status = WriteLdap(r);
    else if (equalNoCase(r.group, "cfgZulTuning")) status = WriteTuning(r);
    else if (equalNoCase(r.group, "cfgNetTuning")) status = WriteNetTuning(r);
    else if (equalNoCase(r.group, "cfgSerial")) status = WriteSerial(r);
    else return false;
    return true;
}

} // namespace velmar::cfgwrite
