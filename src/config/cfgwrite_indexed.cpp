// Write rules of the indexed groups: users, standard-schema and LDAP role groups, trap and e-mail
// destinations, and servers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_output.h"
#include "velmar_prop.h"
#include "velmar_modnames.h"

namespace velmar::cfgwrite {
namespace {

// Applies one setting of an indexed group: the group name selects a rule, and the key or object
// name selects the step inside it. A rule checks the value, may rewrite r.value into the form that
// gets stored, and then writes through a config key, a property list or a session or blade call.
// The request carries two numbers for the same entry: for users, r.index is the 1-based number
// used for name reads and property lists, while r.zindex is the zero-based slot the session calls
// take. Refusals that print their own message often return their status directly, while other
// results end in Tail.
constexpr const char *kBlankEntry =
    "The specified value is not allowed to be configured if the user name\nor password is blank.";
constexpr const char *kInvalidValue = "The specified object value is not valid.";

// Builds the per-entry config key by formatting n and appending it, so ALERT_EMAIL_ADDR with
// "_%02d" and 2 gives ALERT_EMAIL_ADDR_02. The format must consume exactly one integer. The result
// is cut to 127 characters, which would drop the end of the suffix for an overlong key.
std::string Suffixed(std::string_view key, const char *fmt, unsigned n) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, n);
    std::string out(key);
    out += buf;
    if (out.size() > 127) out.resize(127);
    return out;
}

// Reads the name of user n (1-based) into name; the reader's status.
uint32_t UserName(uint16_t n, std::string &name) {
    char buf[VELMAR_CFG_VALUE_SIZE] = {0};
    const uint32_t s = VelmarGetConfigGetPropertyValue("cfgUserAdmin", "ZHC_USER_NAME", n, 0, buf, sizeof buf);
    name = buf;
    return s;
}

// The destination switch mask rule of traps and e-mail destinations.
uint32_t WriteDestinationSwitch(Request &r, const char *maskKey) {
    // All destinations share one hexadecimal mask, so switching one of them is a read, a change of
    // bit r.zindex and a write of the whole mask. With a stored 0x5, "1" at zindex 1 gives 0x7,
    // and "0" at zindex 2 gives 0x1. The zindex must stay below the bit width of unsigned long.
    char cur[512] = {0};
    const uint32_t rs = GetCfgmgrProperty(maskKey, cur, sizeof cur);
    unsigned long mask = std::strtoul(cur, nullptr, 16);
    if (r.value == "1") mask |= (1ul << r.zindex);
    else if (r.value == "0") mask &= ~(1ul << r.zindex);
    else {
        VelmarError("%s", kInvalidValue);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    // A failed read ends here, after the value check but before the write: a mask built on a
    // failed read could switch off the other destinations.
    if (rs != 0) return rs;
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", mask);
    // The request now holds the full mask text instead of the "0" or "1" that was given, and this
    // is the form that is stored.
    r.value = text;
    return Tail(r, WriteKey(maskKey, r.value));
}

uint32_t WriteStandardSchema(Request &r) {
    const std::string key = Suffixed(r.key, "%i", r.index);
    // Leading zeros after a lowercase "0x" are dropped before storing: "0x000001ff" becomes
    // "0x1ff", and "0x0000", where no digit is left, becomes "0x0". Three characters or fewer have
    // nothing to strip, and values without the prefix pass unchanged.
    if (r.value.size() > 3 && r.value.compare(0, 2, "0x") == 0) {
        size_t p = 2;
        while (p < r.value.size() && r.value[p] == '0') ++p;
        r.value = p == r.value.size() ? std::string("0x0") : "0x" + r.value.substr(p);
    }
    return PlainWrite(r, key);
}

uint32_t WriteTraps(Request &r) {
    // Address and community are separate keys for each destination, numbered from the zero-based
    // index with two digits, whereas the enable switch below is one bit in a shared mask.
    if (equalNoCase(r.key, "ALERT_SNMP_HOSTIP") || equalNoCase(r.key, "ALERT_SNMP_COMMUNITY"))
        return Tail(r, WriteKey(Suffixed(r.key, "_%02d", r.zindex), r.value));
    if (equalNoCase(r.key, "ALERT_SNMP_dest_enable")) return WriteDestinationSwitch(r, "ALERT_SNMP_dest_enable");
    if (equalNoCase(r.object, "cfgTrapsSNMPv3UserName")) {
        const std::string key = Suffixed(r.key, "_%d", r.zindex);
        // An empty name clears the destination's user, so it skips the lookup and the account
        // checks.
        if (r.value.empty()) return Tail(r, WriteKey(key, r.value));
        // The given name is resolved to a slot by reading the 16 user names in turn, and the first
        // exact, case-sensitive match wins. k stays -1 when no slot matches, which the next check
        // must catch before k is cast to unsigned for the session calls.
        int k = -1;
        for (uint16_t n = 1; n <= 16; ++n) {
            std::string name;
            UserName(n, name);
            if (name == r.value) {
                k = n - 1;
                break;
            }
        }
        if (k < 0 || ssn_password_exists(r.sid, static_cast<uint32_t>(k)) != 1) {
            VelmarError("%s", kBlankEntry);
            return VELMAR_ERR_REFUSED_STATE;
        }
        char enabled[40] = {0};
        // A failed query is returned as it is, so it isn't mistaken for a user whose SNMPv3 is
        // switched off.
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
        // The destination stores the zero-based slot and not the name, so a user found as number 3
        // is written as "2". A later rename of that slot therefore needs no change here.
        r.value = std::to_string(k);
        return Tail(r, WriteKey(key, r.value));
    }
    return 0;
}

// The entry checks of the user settings that need a named user with a password.
uint32_t NeedNamedUser(const Request &r) {
    // The name is looked up by the 1-based r.index and the password by the zero-based r.zindex;
    // both must refer to the same user. A failed name read returns its own status without printing
    // the blank-entry message.
    std::string name;
    if (uint32_t s = UserName(r.index, name); s != 0) return s;
    if (name.empty() || ssn_password_exists(r.sid, r.zindex) != 1) {
        VelmarError("%s", kBlankEntry);
        return VELMAR_ERR_REFUSED_STATE;
    }
    return 0;
}

// Accepts digits only, so a sign, a space or an empty string is refused.
bool IsDecimal(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}
// Needs at least one digit after the prefix, so "0x" alone is refused. The cast to unsigned char
// keeps isxdigit defined for bytes above 0x7F.
bool IsHexValue(std::string_view v) {
    if (v.size() < 3 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X')) return false;
    for (char c : v.substr(2))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Formats the list that WriteList takes for a user; user 3 with zhc_priv and 0x1ff gives
// "slotLocation=3,zhc_priv=0x1ff". The number is the 1-based one.
std::string UserList(uint16_t n, const char *field, const std::string &value) {
    return "slotLocation=" + std::to_string(n) + "," + field + "=" + value;
}

// Each recognised key leaves its outcome in s, so the duplicate-name message and the Tail call at
// the end are shared. A key that matches no branch returns 0 at once and writes nothing.
uint32_t WriteUser(Request &r) {
    uint32_t s = 0;
    if (equalNoCase(r.key, "ZHC_USER_NAME")) {
        if (r.value.empty()) {
            // Writing an empty name deletes the user in this slot instead of storing a blank name.
            s = Effect([&] { return ssn_del_user(r.sid, r.zindex, 1, r.value.c_str()); });
        } else {
            uint32_t other = 0;
            // a user keeps its own name: only another slot holding the name is a duplicate
            if (ssn_find_user(r.value.c_str(), &other) != 0 && other != r.zindex) s = 0x2019;
            else s = Effect([&] { return ssn_set_username(r.sid, r.zindex, r.value.c_str()); });
        }
    } else if (equalNoCase(r.key, "ZHC_USER_PASSWORD")) {
        std::string name;
        if (UserName(r.index, name) == 0 && name.empty()) {
            VelmarError("%s", kBlankEntry);
            s = VELMAR_ERR_REFUSED_STATE;
        } else if (r.value.find(' ') != std::string::npos) {
            VelmarError("The password contains invalid characters.");
            s = VELMAR_ERR_REFUSED_STATE;
        } else {
            // the platform ends the pending forced change with this write, so ask before it
            const bool forced = cfg_forced_password_change_needed(r.sid) != 0;
            s = Effect([&] { return ssn_set_password(r.sid, r.zindex, r.value.c_str()); });
            // When the password change was a forced one and succeeded, DHCP is switched on as a
            // follow-up, except in a check-only run or on a sled chassis. A failure there is
            // printed but leaves s at 0, because the password itself has been changed.
            if (s == 0 && forced && !CheckOnly() && !IsSledChassis()) {
                if (SetProperty("NIC", "NicCfgInfo", "NETWORK_NIC_dhcp_enable=1") != 0)
                    VelmarError("%s", VELMAR_MSG_FAILED);
            }
        }
    } else if (equalNoCase(r.key, "Enabled") || equalNoCase(r.key, "ZHC_USER_SNMPv3_ENABLED")) {
        const bool snmp = equalNoCase(r.key, "ZHC_USER_SNMPv3_ENABLED");
        // Only switching on with "1" requires a named user with a password; switching off with "0"
        // works for a blank slot too. The words "enabled" and "disabled" are accepted for the
        // SNMPv3 key alone.
        if (equalNoCase(r.value, "1")) s = NeedNamedUser(r);
        else if (equalNoCase(r.value, "0") ||
                 (snmp && (equalNoCase(r.value, "enabled") || equalNoCase(r.value, "disabled"))))
            s = 0;
        else {
            VelmarError("%s", kInvalidValue);
            s = VELMAR_ERR_REFUSED_STATE;
        }
        if (s == 0) {
            if (snmp) s = Effect([&] { return ssn_set_snmpv3enable(r.sid, r.zindex, r.value.c_str()); });
            else s = WriteList("SESSION", "UserInfo", UserList(r.index, "sessionEnabled", r.value));
        }
    } else if (equalNoCase(r.key, "ZHC_USER_PRIVILEGE")) {
        s = NeedNamedUser(r);
        // The privilege may be decimal or hexadecimal, such as "511" or "0x1ff", and is passed on
        // in the notation given.
        if (s == 0 && !IsDecimal(r.value) && !IsHexValue(r.value)) s = VELMAR_ERR_SYNTAX;
        if (s == 0) s = WriteList("SESSION", "PrivilegeInfo", UserList(r.index, "zhc_priv", r.value));
    } else if (equalNoCase(r.key, "ZHC_USER_SNMPv3_AUTH_TYPE") || equalNoCase(r.key, "ZHC_USER_SNMPv3_PRIV_TYPE")) {
        s = NeedNamedUser(r);
        if (s == 0) {
            static constexpr std::string_view kWords[] = {"aes", "des", "md5", "sha", "none"};
            // Both type keys accept the digits 0 to 2 or one of the listed words in either case.
            // The text is not converted here, so the session call receives it as typed.
            bool ok = r.value == "0" || r.value == "1" || r.value == "2";
            for (std::string_view w : kWords) ok = ok || equalNoCase(r.value, w);
            if (!ok) s = VELMAR_ERR_SYNTAX;
        }
        if (s == 0) {
            const bool auth = equalNoCase(r.key, "ZHC_USER_SNMPv3_AUTH_TYPE");
            s = Effect([&] {
                return auth ? ssn_set_snmpv3authtype(r.sid, r.zindex, r.value.c_str())
                            : ssn_set_snmpv3privtype(r.sid, r.zindex, r.value.c_str());
            });
        }
    } else {
        return 0;
    }
    // The duplicate status can come from the lookup above or from the platform call itself; both
    // end in the same message and return code.
    if (s == 0x2019) {
        VelmarError("The specified user already exists. Duplicate user names are not allowed.");
        return VELMAR_ERR_DUPLICATE_USER;
    }
    return Tail(r, s);
}

// Only the DN and privilege keys carry a suffix, taken from r.index and without padding, as in
// GENLDAP_ROLE_dn_1. This differs from the traps and e-mail keys, which number from r.zindex.
uint32_t WriteLdapRoleGroup(Request &r) {
    if (equalNoCase(r.key, "GENLDAP_ROLE_dn") || equalNoCase(r.key, "GENLDAP_ROLE_privilege"))
        return Tail(r, WriteKey(Suffixed(r.key, "_%d", r.index), r.value));
    return PlainWrite(r);
}

uint32_t WriteEmailAlert(Request &r) {
    if (equalNoCase(r.key, "ALERT_EMAIL_ADDR")) {
        if (r.value.size() > 64) return Tail(r, VELMAR_ERR_SYNTAX);
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS); p != 0) return Tail(r, p);
        // An empty address skips the format check so that a destination can be cleared. Length and
        // privilege have been tested by now, so an overlong address is reported as a syntax error
        // even without the privilege.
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

// Gives the bit that a boot device's familyMask is tested against. On a chassis of none of the
// three families it is 0, so no entry of the table can match.
uint32_t FamilyBootBit() {
    if (IsBladeEnclosure()) return 4;
    if (IsSharedStorageChassis()) return 2;
    if (IsSledChassis()) return 1;
    return 0;
}

// The boot device rule: a name becomes its code; a code must exist on this family.
bool NormaliseBootDevice(std::string &value) {
    const uint32_t bit = FamilyBootBit();
    for (uint32_t i = 0; i < boot_dev_max_num; ++i) {
        if (!equalNoCase(boot_dev_list[i].name, value)) continue;
        // A known name settles the matter: if the device doesn't exist on this family the value is
        // refused, and the search doesn't go on to read it as a code.
        if ((boot_dev_list[i].familyMask & bit) == 0) return false;
        value = std::to_string(boot_dev_list[i].code);
        return true;
    }
    // Code 0 is accepted on every family without consulting the table.
    if (value == "0") return true;
    int code = std::atoi(value.c_str());
    if (code == 0) code = 1;
    for (uint32_t i = 0; i < boot_dev_max_num; ++i)
        if (boot_dev_list[i].code == static_cast<uint32_t>(code)) return (boot_dev_list[i].familyMask & bit) != 0;
    return false;
}

// Accepts 1 to maxLen letters, digits and hyphens with no leading hyphen. A dot is refused, so
// this takes a single label and not a full domain name.
bool DnsLabelOk(std::string_view v, size_t maxLen) {
    if (v.empty() || v.size() > maxLen || v[0] == '-') return false;
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

uint32_t WriteServer(Request &r) {
    // The work runs in two stages: the first chain checks or normalises the value, and the second
    // picks the call that writes it. A key handled only in the first stage, such as
    // bladeFirstBootDevice, reaches the final branch below with its value already converted.
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    const char *lt = mms_blade_clt_to_str(&r.loc);
    const std::string where = lt != nullptr ? lt : "";
    if (equalNoCase(r.key, "bladeNicEnable") || equalNoCase(r.key, "bladeIPMIEnable") ||
        equalNoCase(r.key, "bladeRegDNS")) {
        if (r.value != "0" && r.value != "1") {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            return Tail(r, VELMAR_ERR_SYNTAX);
        }
    } else if (equalNoCase(r.object, "cfgServerName")) {
        if (r.value.size() > 24) return Tail(r, VELMAR_ERR_SYNTAX);
    } else if (equalNoCase(r.key, "bladeFirstBootDevice")) {
        if (!NormaliseBootDevice(r.value)) return Tail(r, VELMAR_ERR_SYNTAX);
    } else if (equalNoCase(r.key, "bladeBootOnce")) {
        if (r.value != "0" && r.value != "1") return Tail(r, VELMAR_ERR_SYNTAX);
    }
    // Builds the property list for this server: with where equal to "3", bladeBootOnce and "1"
    // give "bladeNum=3,bladeBootOnce=1".
    auto serverList = [&](std::string_view key, std::string_view value) {
        return "bladeNum=" + where + "," + std::string(key) + "=" + std::string(value);
    };
    uint32_t s = 0;
    if (equalNoCase(r.key, "imcRootPassword")) {
        // The password must have 1 to 20 characters, all printable ASCII from space to tilde. The
        // loop uses unsigned char so that bytes above 0x7F fail the range test instead of turning
        // negative.
        bool ok = !r.value.empty() && r.value.size() <= 20;
        for (unsigned char c : r.value) ok = ok && c >= 0x20 && c <= 0x7E;
        if (!ok) return Tail(r, VELMAR_ERR_SYNTAX);
        s = Effect([&] { return BladeSetPasswordClt(r.sid, &r.loc, r.value.c_str()); });
    } else if (equalNoCase(r.key, "bladeSlotName")) {
        BladeSlotInfo info{};
        s = bm_get_blade_slot_info(r.loc.slot, &info);
        if (s == 0) {
            // The slot is read first because a status from 4 to 7 makes its name read-only; a
            // failed read skips the write and is reported at the end.
            if (info.slotStatus >= 4 && info.slotStatus <= 7) {
                VelmarError("The specified object is READ ONLY and cannot be modified.");
                return Tail(r, VELMAR_ERR_REFUSED_STATE);
            }
            s = Effect([&] {
                return bm_blade_actions_clt(&r.loc, 0, r.sid, r.value.c_str(), static_cast<uint32_t>(r.value.size()));
            });
        }
    } else if (equalNoCase(r.key, "bladePriority")) {
        // Priority exists only on platforms whose powerFeatures has bit 0x8 set; elsewhere the
        // request ends as unsupported before the value is looked at.
        if ((_gPlatInfo()->powerFeatures & 0x8u) == 0) return Tail(r, VELMAR_ERR_NOT_SUPPORTED);
        s = Effect([&] { return mms_blade_priority_set(r.index, std::atoi(r.value.c_str()), r.sid); });
    } else if (equalNoCase(r.key, "bladeDNSName")) {
        if (!DnsLabelOk(r.value, 63)) return Tail(r, VELMAR_ERR_SYNTAX);
        // The use of a DNS name is switched on first, and the name follows only if that worked. If
        // the second write fails, the switch stays on.
        s = WriteList("SERVER", "BladeInfo", serverList("bladeEnableDNSName", "1"));
        if (s == 0) s = WriteList("SERVER", "BladeInfo", serverList("bladeDNSName", r.value));
    } else {
        // The value is pasted into a comma-separated key=value list, so it must pass ListSafe
        // before the list is built.
        if (!ListSafe(r.value)) return Tail(r, VELMAR_ERR_SYNTAX);
        s = WriteList("SERVER", "BladeInfo", serverList(r.key, r.value));
    }
    // Lockdown gets a message naming the slot and returns directly, bypassing Tail.
    if (s == PLAT_ERR_LOCKDOWN) {
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", where.c_str());
        return PLAT_ERR_LOCKDOWN;
    }
    return Tail(r, s);
}

} // namespace

// A group that matches none of these names returns 0, the same as a successful write, so the
// caller has to choose the group before calling.
uint32_t WriteIndexedGroup(Request &r) {
    if (equalNoCase(r.group, "cfgStandardSchema")) return WriteStandardSchema(r);
    if (equalNoCase(r.group, "cfgTraps")) return WriteTraps(r);
    if (equalNoCase(r.group, "cfgUserAdmin")) return WriteUser(r);
    if (equalNoCase(r.group, "cfgLDAPRoleGroup")) return WriteLdapRoleGroup(r);
    if (equalNoCase(r.group, "cfgEmailAlert")) return WriteEmailAlert(r);
    if (equalNoCase(r.group, "cfgServerInfo")) return WriteServer(r);
    return 0;
}

} // namespace velmar::cfgwrite
