// The alerting groups: the alert switches, the trap and e-mail destinations and the SNMP agent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "cfg_mgr.h"
#include "groups.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::cfgRead;
using cfgwrite::PlainWrite;
using cfgwrite::SetByName;
using cfgwrite::Suffixed;
using cfgwrite::Tail;
using cfgwrite::WriteKey;
using textkit::equalNoCase;

// writeTraps uses this both when no user has the given name and when the password check on that
// user does not return 1.
constexpr const char *kBlankEntry =
    "The specified value is not allowed to be configured if the user name\nor password is blank.";

// ---------------------------------------------------------------- cfgAlerting

uint32_t readAlerting(const ReadArgs &a, std::string &out) {
    const std::string &key = a.key;
    if (equalNoCase(key, "ALERT_glob_enable")) {
        uint32_t s = cfgRead(key, out);
        // Turns the stored mask into a plain switch: "0x0" and "0x07" read as 0, "0x70" as 1.
        // Other text is passed on as stored.
        if (equalNoCase(out, "0x0") || equalNoCase(out, "0x07")) out = "0";
        else if (equalNoCase(out, "0x70")) out = "1";
        return s;
    }
    if (equalNoCase(key, "ALERT_cond_enable")) {
        if (!IsBladeEnclosure()) return VELMAR_ERR_NOT_SUPPORTED;
        return cfgRead(key, out);
    }
    return cfgRead(key, out);
}

uint32_t writeAlerting(Request &r) {
    uint32_t p = 0;
    if (equalNoCase(r.key, "ALERT_EMAIL_chassis_emailname")) {
        p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN);
        // Either privilege is enough, as the second is asked for only when the first is refused.
        if (p != 0) p = VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS);
    } else if (equalNoCase(r.key, "ALERT_glob_enable") || equalNoCase(r.key, "ALERT_cond_enable")) {
        p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN);
    }
    if (p != 0) return Tail(r, p);
    if (equalNoCase(r.key, "ALERT_glob_enable")) {
        // Stores the forms that readAlerting translates back, so a written 1 reads as 1 again.
        // Values other than 0 and 1 are refused before anything is written.
        if (equalNoCase(r.value, "1")) r.value = "0x70";
        else if (equalNoCase(r.value, "0")) r.value = "0x0";
        else {
            VelmarError("%s", cfgwrite::kInvalidValue);
            return VELMAR_ERR_INVALID_OBJECT;
        }
    }
    return Tail(r, SetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), r.key, r.value));
}

// The filter mask exists on the blade enclosure only.
bool alertingNotHere(const ConfigObjectEntry &row, const BladeLoc &) {
    return equalNoCase(row.cfgKey, "ALERT_cond_enable");
}

// Shared by the two hooks below so that they refuse the same object.
constexpr const char *kFilterMask = "cfgAlertingFilterMask";

// Refuses the filter mask on a shared storage chassis only. In all other cases status is left
// untouched.
void alertingObject(const char *object, const BladeLoc &, VelmarStatus &status) {
    if (IsSharedStorageChassis() && equalNoCase(object, kFilterMask)) refuse(status, "Invalid object specified.", true);
}

// Unlike alertingObject, this refuses the filter mask whatever the chassis. A return of 0 lets the
// object through.
uint32_t alertingRefuseLocal(const char *object) {
    if (!equalNoCase(object, kFilterMask)) return 0;
    VelmarPrint("Invalid object specified.");
    return VELMAR_ERR_INVALID_OBJECT;
}

// ---------------------------------------------------------------- cfgTraps and cfgEmailAlert

// Trap and e-mail destinations (n = 1 to 4).
uint32_t readAlertDest(bool traps, const std::string &key, int32_t n, std::string &out) {
    // The index is answered from n itself, without reading the configuration.
    if (equalNoCase(key, "Trap_index") || equalNoCase(key, "Alert_index")) {
        out = std::to_string(n);
        return 0;
    }
    for (const char *k : {"ALERT_SNMP_HOSTIP", "ALERT_SNMP_COMMUNITY", "ALERT_EMAIL_ADDR", "ALERT_EMAIL_NAME"}) {
        if (!equalNoCase(key, k)) continue;
        char suffix[16];
        // Stored keys count from 0 with two digits, so destination 1 reads ALERT_SNMP_HOSTIP_00
        // and destination 4 reads _03.
        std::snprintf(suffix, sizeof suffix, "_%02d", n - 1);
        return cfgRead(key + suffix, out);
    }
    if (equalNoCase(key, "ALERT_SNMP_dest_enable") || equalNoCase(key, "ALERT_EMAIL_dest_enable")) {
        std::string mask;
        uint32_t s = cfgRead(key, mask);
        // One hexadecimal mask holds the switches of all destinations, with destination n in bit n
        // - 1: "0x5" means 1 and 3 are on. The range test comes first because n = 0 would shift by
        // a negative amount, which is undefined.
        bool on = n >= 1 && n <= 32 && ((std::strtoul(mask.c_str(), nullptr, 16) >> (n - 1)) & 1u);
        out = on ? "1" : "0";
        return s;
    }
    // The two spellings ask for different things: with the trailing underscore the caller gets the
    // user number, without it the user name. Both read the same stored value, a user number
    // counted from 0.
    if (traps && (equalNoCase(key, "ALERT_SNMPv3_USER_ID_") || equalNoCase(key, "ALERT_SNMPv3_USER_ID"))) {
        bool numberForm = equalNoCase(key, "ALERT_SNMPv3_USER_ID_");
        std::string stored;
        uint32_t s = cfgRead("ALERT_SNMPv3_USER_ID_" + std::to_string(n - 1), stored);
        // No stored user reads as empty text with success, whatever status the read gave.
        if (stored.empty()) {
            out.clear();
            return 0;
        }
        if (numberForm) {
            // Converts to the number counted from 1, so a stored "2" is shown as "3". The text is
            // cut to three characters.
            out = std::to_string(static_cast<long long>(std::strtoul(stored.c_str(), nullptr, 10)) + 1).substr(0, 3);
            return s;
        }
        if (s != 0) {
            out = stored;
            return s;
        }
        unsigned long user = std::strtoul(stored.c_str(), nullptr, 10);
        // userName is called with numbers counted from 1, here as in writeTraps, so a stored "2"
        // asks for user 3.
        return userName(static_cast<uint16_t>(user + 1), out);
    }
    // Remaining trap keys are read under their own name, while remaining e-mail keys give empty
    // text and success.
    if (traps) return cfgRead(key, out);
    out.clear();
    return 0;
}

uint32_t readTraps(const ReadArgs &a, std::string &out) { return readAlertDest(true, a.key, a.index, out); }
uint32_t readEmailAlert(const ReadArgs &a, std::string &out) { return readAlertDest(false, a.key, a.index, out); }

// The destination switch mask rule of traps and e-mail destinations.
uint32_t WriteDestinationSwitch(Request &r, const char *maskKey) {
    char cur[512] = {0};
    const uint32_t rs = GetCfgmgrProperty(maskKey, cur, sizeof cur);
    unsigned long mask = std::strtoul(cur, nullptr, 16);
    if (r.value == "1") mask |= (1ul << r.zindex);
    else if (r.value == "0") mask &= ~(1ul << r.zindex);
    else {
        VelmarError("%s", cfgwrite::kInvalidValue);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    // A mask that could not be read must not be written back, since that would switch off the
    // other destinations. The value is checked earlier, so a bad value is reported even when the
    // read failed too.
    if (rs != 0) return rs;
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", mask);
    r.value = text;
    return Tail(r, WriteKey(maskKey, r.value));
}

uint32_t writeTraps(Request &r) {
    // The two-digit suffix must stay the same as in readAlertDest, or written destinations could
    // not be read back.
    if (equalNoCase(r.key, "ALERT_SNMP_HOSTIP") || equalNoCase(r.key, "ALERT_SNMP_COMMUNITY"))
        return Tail(r, WriteKey(Suffixed(r.key, "_%02d", r.zindex), r.value));
    if (equalNoCase(r.key, "ALERT_SNMP_dest_enable")) return WriteDestinationSwitch(r, "ALERT_SNMP_dest_enable");
    // Selected by object name, unlike the branches above. The user name is resolved to a slot,
    // which must then pass the password, SNMPv3 and trap user checks in that order before its
    // number is stored.
    if (equalNoCase(r.object, "cfgTrapsSNMPv3UserName")) {
        const std::string key = Suffixed(r.key, "_%d", r.zindex);
        // An empty name clears the destination's user, so none of the user checks apply.
        if (r.value.empty()) return Tail(r, WriteKey(key, r.value));
        int k = -1;
        // The first of the 16 users with exactly this name wins. The name starts empty on each
        // pass, and an empty one cannot match because r.value is not empty here.
        for (uint16_t n = 1; n <= 16; ++n) {
            std::string name;
            userName(n, name);
            if (name == r.value) {
                k = n - 1;
                break;
            }
        }
        // k < 0 has to be tested first, otherwise -1 would be converted to a huge unsigned user
        // number for the password check.
        if (k < 0 || ssn_password_exists(r.sid, static_cast<uint32_t>(k)) != 1) {
            VelmarError("%s", kBlankEntry);
            return VELMAR_ERR_REFUSED_STATE;
        }
        char enabled[40] = {0};
        if (uint32_t s = ssn_get_snmpv3enable(r.sid, static_cast<uint32_t>(k), enabled, sizeof enabled); s != 0)
            return s;
        if (std::strcmp(enabled, "1") != 0) {
            VelmarError("Unable to set the SNMPv3 username because SNMPv3 is not enabled for specified user on "
                        "ZHC.Enable SNMPv3 for the specified user by running the command \"velmar config -g "
                        "cfgUserAdmin -i <userindex> -o cfgUserAdminSNMPv3Enable 1\" and then retry the operation.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        if (ssn_is_valid_snmpv3_trapuser(r.sid, static_cast<uint32_t>(k)) == 0) {
            VelmarError("Unable to set the SNMPv3 username because specified user is not enabled on ZHC.Enable "
                        "SNMPv3 for the specified user by running the command \"velmar config -g cfgUserAdmin -i "
                        "<userindex> -o cfgUserAdminEnable 1\" and then retry the operation.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        // Stores the number counted from 0 rather than the name: user 3 is written as "2", and
        // readAlertDest adds the 1 back.
        r.value = std::to_string(k);
        return Tail(r, WriteKey(key, r.value));
    }
    return 0;
}

uint32_t writeEmailAlert(Request &r) {
    if (equalNoCase(r.key, "ALERT_EMAIL_ADDR")) {
        // 64 characters are accepted, 65 are not. Length is checked before privilege, and the
        // address form last.
        if (r.value.size() > 64) return Tail(r, VELMAR_ERR_SYNTAX);
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS); p != 0) return Tail(r, p);
        // Empty text skips the address check so that a destination can be cleared.
        if (!r.value.empty() && IsValidEmailAddr(r.value.c_str()) == 0) return Tail(r, VELMAR_ERR_SYNTAX);
        return Tail(r, WriteKey(Suffixed(r.key, "_%02d", r.zindex), r.value));
    }
    if (equalNoCase(r.key, "ALERT_EMAIL_NAME")) {
        if (r.value.size() > 32) return Tail(r, VELMAR_ERR_SYNTAX);
        return Tail(r, WriteKey(Suffixed(r.key, "_%02d", r.zindex), r.value));
    }
    if (equalNoCase(r.key, "ALERT_EMAIL_dest_enable")) return WriteDestinationSwitch(r, "ALERT_EMAIL_dest_enable");
    return 0;
}

// ---------------------------------------------------------------- cfgOobSnmp

uint32_t readOobSnmp(const ReadArgs &a, std::string &out) {
    // A failed read returns at once, so only values that were really read are translated to names.
    // Numbers without a name stay as they are.
    if (uint32_t s = cfgRead(a.key, out); s != 0) return s;
    if (equalNoCase(a.key, "SNMP_TRAP_Format")) {
        if (out == "0") out = "SNMPv1";
        else if (out == "1") out = "SNMPv2";
        else if (out == "2") out = "SNMPv3";
    } else if (equalNoCase(a.key, "SNMP_Protocol")) {
        if (out == "0") out = "ALL";
        else if (out == "1") out = "SNMPv3";
    }
    return 0;
}

uint32_t writeOobSnmp(Request &r) {
    if (equalNoCase(r.key, "SNMP_COMMUNITYNAME_get")) {
        if (r.value.size() > 31) return Tail(r, VELMAR_ERR_SYNTAX);
        return PlainWrite(r);
    }
    if (equalNoCase(r.key, "SNMP_TRAP_Format")) {
        // Accepts the stored digit or the name in any case, so "SNMPv2" and "1" both store "1".
        // That lets text produced by readOobSnmp be written back.
        if (r.value != "0" && r.value != "1" && r.value != "2") {
            if (equalNoCase(r.value, "snmpv1")) r.value = "0";
            else if (equalNoCase(r.value, "snmpv2")) r.value = "1";
            else if (equalNoCase(r.value, "snmpv3")) r.value = "2";
            else return Tail(r, VELMAR_ERR_SYNTAX);
        }
        return PlainWrite(r);
    }
    if (equalNoCase(r.key, "SNMP_Protocol")) {
        // The numbering differs from the trap format: "snmpv3" is 1 here but 2 there, so the two
        // translations cannot be merged.
        if (r.value != "0" && r.value != "1") {
            if (equalNoCase(r.value, "all")) r.value = "0";
            else if (equalNoCase(r.value, "snmpv3")) r.value = "1";
            else return Tail(r, VELMAR_ERR_SYNTAX);
        }
        return PlainWrite(r);
    }
    return PlainWrite(r);
}

} // namespace

// constinit makes the compiler reject an initializer that needs run-time code, so the table is
// ready before any dynamic initialization runs.
constinit const GroupBehaviour kAlerting{.read = readAlerting,
                                         .write = writeAlerting,
                                         .display = {.notHere = alertingNotHere},
                                         .getconfig = {.object = alertingObject},
                                         .config = {.refuseLocal = alertingRefuseLocal}};

// Supplies only the read and write hooks, so the filter mask rules of kAlerting do not apply to
// this group.
constinit const GroupBehaviour kTraps{.read = readTraps, .write = writeTraps};

constinit const GroupBehaviour kEmailAlert{.read = readEmailAlert, .write = writeEmailAlert};

constinit const GroupBehaviour kOobSnmp{.read = readOobSnmp, .write = writeOobSnmp};

} // namespace velmar::cfggroup
