// Write rules of the power, remote host, cooling, media, KVM, PCIe, storage module, SNMP, location,
// certificate-request and panel groups.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "kvm_svc.h"
#include "pcie_svc.h"
#include "periph_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "thermal_svc.h"
#include "velmar.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfgwrite {
namespace {

// Routes a configuration write to the rules of its settings group and reports the outcome as a
// status. WriteChassisGroup picks one handler by the group name; the handler checks the key and
// value, then hands the request to PlainWrite or WritePair, or makes a service call through
// Effect. Several handlers replace r.value with its stored form first, so that step has to come
// before the write. Tail receives the request and the status on most of the ways out, while a few
// paths return their status directly. The Request is the only state the handlers pass along.
constexpr const char *kInvalidValue = "The specified object value is not valid.";
constexpr double kBtuPerWatt = 3.4121411564884;

// 0 or 1 from a switch value ("0"/"1" without regard to case), -1 otherwise.
int Switch01(std::string_view v) { return v == "0" ? 0 : v == "1" ? 1 : -1; }

// The watts that stand for 100 percent: both figures taken as single-precision numbers, the product, quotient
// and sum in double precision (as the reader shows the percentage).
uint32_t HundredPercentWatts() {
    // A zero divisor gives 0 watts, which callers must treat as "no figure". Otherwise adding 0.5
    // before the cast rounds to the nearest watt: figures 300 and 2000 give 3000000 / 2000 = 1500.
    const PlatInfo *p = _gPlatInfo();
    if (p->powerFigureB == 0) return 0;
    const double a = static_cast<float>(p->powerFigureA);
    const double b = static_cast<float>(p->powerFigureB);
    return static_cast<uint32_t>(a * 10000.0 / b + 0.5);
}

// The power cap rules; the value written may be rewritten (BTU per hour).
uint32_t PowerCapValue(const Request &r, std::string &value) {
    // Only the text before the first white space counts, so "500 W" is taken as "500", and a value
    // that starts with a space leaves an empty word and is refused.
    const size_t end = value.find_first_of(" \t\r\n\v\f");
    std::string word = value.substr(0, end);
    if (word.empty() || IsNumber(word.c_str()) == 0) return VELMAR_ERR_SYNTAX;
    // The unit comes from the key, not from the value. A key with neither marker skips the limit
    // checks below and its number is passed on as typed.
    const bool percent = r.key.find("_percent_") != std::string_view::npos;
    const bool btu = r.key.find("_btuhr_") != std::string_view::npos;
    if (percent || btu) {
        uint32_t lower = 0;
        if (uint32_t s = mms_power_ac_cap_lbound_get(&lower); s != 0) return s;
        const uint32_t w = HundredPercentWatts();
        if (percent) {
            // The lower bound is turned into a whole percentage, with w == 0 kept out of the
            // division. With a bound of 500 W and 1500 W for 100 percent, 33.3 rounds to 33, so 33
            // is accepted and 32 is refused.
            const float minPct =
                w == 0 ? 0.0f : std::roundf(static_cast<float>(lower) / static_cast<float>(w) * 100.0f);
            if (std::strtol(word.c_str(), nullptr, 10) < static_cast<long>(minPct)) return VELMAR_ERR_SYNTAX;
        } else {
            // Both limits are cut down to whole BTU per hour. With 1000 W for 100 percent and a
            // bound of 500 W, the permitted range is 1706 to 3412.
            const uint32_t upper = static_cast<uint32_t>(w * kBtuPerWatt);
            const uint32_t low = static_cast<uint32_t>(static_cast<float>(lower) * kBtuPerWatt);
            const uint32_t v = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
            if (v > upper) return VELMAR_ERR_SYNTAX;
            // A value under the bound has its own status, so a caller can tell it from a malformed
            // or too large one.
            if (v < low) return 0x5518;
            // The limits apply to the number as typed, and the number passed on is one higher:
            // 2000 is checked as 2000 and written as "2001".
            word = std::to_string(v + 1);
        }
    }
    value = word;
    return 0;
}

// Checks the privilege once for every key, then runs the key's own step. Modes that act on the
// power manager do so before the pair is written, so a failed call leaves the stored setting
// untouched. Keys without a branch go to WritePair with their value unchanged. The status is
// returned bare because WriteChassisPower wraps it in Tail.
uint32_t PowerManagerWrite(Request &r) {
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return p;
    uint32_t s = 0;
    if (r.key.find("CHASSIS_POWER_budget_") == 0) {
        s = PowerCapValue(r, r.value);
    } else if (equalNoCase(r.key, "CHASSIS_POWER_button_disable")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        // The stored flag has the opposite sense of the key: writing "1" to the disable key stores
        // "0". The switch test has to come first, since any value other than "0" would otherwise
        // turn into "0".
        r.value = v == 0 ? "1" : "0";
    } else if (equalNoCase(r.key, "CHASSIS_POWER_max_conservation_mode")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        s = Effect([&] { return mms_pwrmgmt_max_conservation_mode_set(v, 600, r.sid); });
    } else if (equalNoCase(r.key, "CHASSIS_POWER_external_management_mode")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        s = Effect([&] { return mms_pwrmgmt_external_management_mode_set(v, 600, r.sid); });
    } else if (equalNoCase(r.key, "CHASSIS_POWER_ac_recovery_mode")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        s = Effect([&] { return mms_pwrmgmt_acpowerrecovery_set(v, r.sid); });
    }
    if (s != 0) return s;
    return WritePair(r, "SYSTEM", "PowerMgmtInfo");
}

// Tests the exact keys before the CHASSIS_POWER_ prefix, and what matches neither falls through to
// PlainWrite.
uint32_t WriteChassisPower(Request &r) {
    if (equalNoCase(r.key, "ClearWaterMark") || equalNoCase(r.key, "acEnergyClear")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        // These two keys are commands rather than settings: "1" triggers the clearing, other
        // values are refused, and nothing is written to the configuration.
        if (r.value != "1") return Tail(r, VELMAR_ERR_SYNTAX);
        const bool marks = equalNoCase(r.key, "ClearWaterMark");
        return Tail(
            r, Effect([&] { return marks ? mms_power_ac_watermarks_clear(r.sid) : mms_power_ac_kwh_clear(r.sid); }));
    }
    if (equalNoCase(r.key, "psuRedundancy")) {
        long n = 0;
        if (validateLI(r.value.c_str(), &n, 1) != 0) {
            VelmarError("%s", kInvalidValue);
            return Tail(r, VELMAR_ERR_REFUSED_STATE);
        }
        // Zero is a legal number but not accepted on a shared storage chassis, so this test needs
        // the parsed value and must follow validateLI.
        if (n == 0 && IsSharedStorageChassis()) return Tail(r, VELMAR_ERR_SYNTAX);
        // Stores the parsed number in plain decimal form, whatever spelling was typed.
        r.value = std::to_string(n);
        return Tail(r, WritePair(r, "SYSTEM", "PSUInfo"));
    }
    if (equalNoCase(r.key, "psuDynEng")) return Tail(r, WritePair(r, "SYSTEM", "PSUInfo"));
    if (r.key.find("CHASSIS_POWER_") == 0) return Tail(r, PowerManagerWrite(r));
    return PlainWrite(r);
}

// Each special key has its own route: the syslog port goes to a different pair, the two power
// logging keys call the power manager without a configuration write here, and the mail server is
// set by name. Other keys take PlainWrite.
uint32_t WriteRemoteHosts(Request &r) {
    if (equalNoCase(r.key, "CHASSIS_LOGGING_remote_syslog_port")) return Tail(r, WritePair(r, "NIC", "ZulTuneInfo"));
    if (equalNoCase(r.key, "CHASSIS_POWER_remote_logging")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        const int v = Switch01(r.value);
        if (v < 0) return Tail(r, VELMAR_ERR_SYNTAX);
        return Tail(r, Effect([&] { return mms_pwrmgmt_remote_logging_enable_set(v, 600, r.sid); }));
    }
    if (equalNoCase(r.key, "CHASSIS_POWER_remote_logging_interval")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        // Signs, spaces and other non-digits are refused here because atoi would quietly accept or
        // cut them.
        for (char c : r.value)
            if (c < '0' || c > '9') return Tail(r, VELMAR_ERR_SYNTAX);
        const int n = std::atoi(r.value.c_str());
        // Any failure of the call is reported as a syntax error, so the original status does not
        // reach the caller.
        if (Effect([&] { return mms_pwrmgmt_remote_logging_interval_set(n, 600, r.sid); }) != 0)
            return Tail(r, VELMAR_ERR_SYNTAX);
        return 0;
    }
    if (equalNoCase(r.key, "ALERT_EMAIL_smtp_hostname_or_ipaddr")) {
        // This key asks for the test-alert privilege, unlike the two power logging keys, which ask
        // for the configuration one.
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS); p != 0) return Tail(r, p);
        return Tail(r, Effect([&] {
                        // The key is copied into a string to get a terminated C string. The
                        // temporary lives until the call returns, so the pointer must not be kept
                        // longer.
                        return cfgSetByName(CFG_WAIT_DEFAULT, CfgKeyQualifier{0, 0}, std::string(r.key).c_str(),
                                            r.value.c_str());
                    }));
    }
    return PlainWrite(r);
}

uint32_t WriteThermal(Request &r) {
    // The special rules hold only for a shared storage chassis; elsewhere the group is written
    // like an ordinary one. The capability test follows and refuses the whole group when enhanced
    // cooling is not offered.
    if (!IsSharedStorageChassis()) return PlainWrite(r);
    if (ZHC_Cap_IsEnhanceCoolingMode() == 0) {
        VelmarError("Invalid object specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    if (!equalNoCase(r.key, "THERMAL_ecm")) return 0;
    const int v = Switch01(r.value);
    if (v < 0) return Tail(r, VELMAR_ERR_SYNTAX);
    return Tail(
        r, Effect([&] { return v == 0 ? Enhanced_Cooling_Mode_Disable(r.sid) : Enhanced_Cooling_Mode_Enable(r.sid); }));
}

// Takes the larger of two slot counts. With 16 slots and one node per slot, 32 beats 16; with four
// nodes per slot, 64 beats 32. The halving is an integer division, so an odd slot is dropped
// before multiplying by 4.
uint32_t MediaLimit() {
    const PlatInfo *p = _gPlatInfo();
    const uint32_t a = (p->numServerSlots / 2) * 4;
    const uint32_t b = p->numServerSlots * p->maxNodesPerSlot;
    return a > b ? a : b;
}

uint32_t WriteDvd(Request &r) {
    const long n = std::strtol(r.value.c_str(), nullptr, 10);
    // The limit depends on the chassis, so it is worked out for each write instead of being a
    // constant.
    if (n > static_cast<long>(MediaLimit())) return Tail(r, VELMAR_ERR_SYNTAX);
    uint32_t s = WritePair(r, "DVD", "DVD_Map");
    // Status 13 from the write is shown to the user as a bad value; other statuses pass unchanged.
    if (s == 13) s = VELMAR_ERR_SYNTAX;
    return Tail(r, s);
}

// The capability code decides which keys exist: each of codes 1, 2 and 3 has its own set, and a
// key from another set is refused as an invalid name. A new key must therefore be added under the
// right code.
uint32_t WriteKvm(Request &r) {
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    const int code = ZHC_Cap_KVMMgmt();
    if (code == 2 && (equalNoCase(r.key, "KVM_Map") || equalNoCase(r.key, "KVM_Enable_Slot1") ||
                      equalNoCase(r.key, "KVM_Enable_Slot2") || equalNoCase(r.key, "KVM_Enable_Slot3") ||
                      equalNoCase(r.key, "KVM_Enable_Slot4"))) {
        // The map and the four slot switches share one target pair; r.key still tells them apart.
        uint32_t s = WritePair(r, "IOM", "KVM_Map");
        if (s == 9 || s == 13) s = VELMAR_ERR_SYNTAX;
        return Tail(r, s);
    }
    if (code == 3 && (equalNoCase(r.key, "LKVM_enable") || equalNoCase(r.key, "AKVM_kvm_mapping"))) {
        AkvmConfig cfg{};
        // The current configuration is read first so that the enable path changes one field and
        // sends the others back as they were. A failed read stops the mapping path too.
        if (akvm_get_config(&cfg) != 0) return Tail(r, VELMAR_ERR_FAILED);
        if (equalNoCase(r.key, "LKVM_enable")) {
            const int v = r.value == "0" ? 0 : r.value == "1" ? 1 : -1;
            if (v < 0) return Tail(r, VELMAR_ERR_SYNTAX);
            cfg.enabled = static_cast<uint32_t>(v);
            uint32_t s = Effect([&] { return akvm_set_config(&cfg, r.sid); });
            if (s == 0x530d) s = VELMAR_ERR_SYNTAX;
            return Tail(r, s);
        }
        // The value "0" skips the lookup and sends the zero location. Other text must name a
        // server that mms_blade_str_to_clt can resolve, and the result is copied so that the call
        // works on a local value.
        BladeLoc loc{0, 0};
        if (r.value != "0") {
            const BladeLoc *p = mms_blade_str_to_clt(r.value.c_str());
            if (p == nullptr) return Tail(r, VELMAR_ERR_SYNTAX);
            loc = *p;
        }
        const uint32_t s = Effect([&] { return akvm_change_mapping(&loc, r.sid); });
        // The same status means a bad value on the enable path, but here it means an absent
        // server, so it gets a message and is returned without Tail.
        if (s == 0x530d) {
            VelmarError("Server %s is not present.", r.value.c_str());
            return 0x530d;
        }
        return Tail(r, s);
    }
    if (code == 1 && (equalNoCase(r.key, "LKVM_enable_zhc_telnet") || equalNoCase(r.key, "LKVM_enable_front_panel")))
        return PlainWrite(r);
    VelmarError("Invalid object name specified.");
    return Tail(r, VELMAR_ERR_REFUSED_STATE);
}

uint32_t WritePcie(Request &r) {
    // The privilege is asked of the session in r.sid, not through VelmarConfigCheckPrivilege as in
    // the other handlers.
    if (uint32_t p = ssn_zhc_priv_query(r.sid, VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    long n = 0;
    if (validateLI(r.value.c_str(), &n, 1) != 0) {
        VelmarError("%s", kInvalidValue);
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    // Text that is no number is refused with a message above, while a number over 1 gets a plain
    // syntax error. The test also keeps large values from being cut by the 16-bit cast.
    if (n > 1) return Tail(r, VELMAR_ERR_SYNTAX);
    return Tail(r, Effect([&] { return SetPCIeSlotReassignment(static_cast<uint16_t>(n)); }));
}

uint32_t WriteStorageModule(Request &r) {
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    uint32_t s = 0;
    if (equalNoCase(r.key, "bladeSvcTag")) {
        char cur[VELMAR_CFG_VALUE_SIZE] = {0};
        const uint32_t rs =
            VelmarGetConfigGetPropertyValueClt("cfgStorageModule", "bladeSvcTag", 0, 0, cur, sizeof cur, &r.loc);
        // The service tag can be written only while it is empty. A failed read counts as read-only
        // too, so an unknown tag is not overwritten.
        if (rs != 0 || cur[0] != 0) {
            VelmarError("The specified object is READ ONLY and cannot be modified.");
            return Tail(r, VELMAR_ERR_REFUSED_STATE);
        }
        s = Effect([&] { return PeriphSetServiceTag(&r.loc, r.value.c_str()); });
    } else if (equalNoCase(r.key, "StorageAssetTag")) {
        s = Effect([&] { return PeriphSetAssetTag(&r.loc, r.value.c_str()); });
    } else if (equalNoCase(r.key, "StorageMode")) {
        s = Effect([&] { return PeriphSetOpMode(&r.loc, static_cast<uint32_t>(std::atoi(r.value.c_str()))); });
    } else {
        return PlainWrite(r);
    }
    // Service statuses 9 and 13 both become a syntax error. This covers the three branches above,
    // since the plain write has already returned.
    if (s == 9 || s == 13) s = VELMAR_ERR_SYNTAX;
    return Tail(r, s);
}

uint32_t WriteOobSnmp(Request &r) {
    if (equalNoCase(r.key, "SNMP_COMMUNITYNAME_get")) {
        // A community name may have up to 31 characters; 32 is refused before the write.
        if (r.value.size() > 31) return Tail(r, VELMAR_ERR_SYNTAX);
        return PlainWrite(r);
    }
    if (equalNoCase(r.key, "SNMP_TRAP_Format")) {
        // Numbers pass as they are and names are turned into the number that is stored. The
        // numbering belongs to this key: "snmpv3" is "2" here but "1" for SNMP_Protocol, so the
        // two tables can't be merged.
        if (r.value != "0" && r.value != "1" && r.value != "2") {
            if (equalNoCase(r.value, "snmpv1")) r.value = "0";
            else if (equalNoCase(r.value, "snmpv2")) r.value = "1";
            else if (equalNoCase(r.value, "snmpv3")) r.value = "2";
            else return Tail(r, VELMAR_ERR_SYNTAX);
        }
        return PlainWrite(r);
    }
    if (equalNoCase(r.key, "SNMP_Protocol")) {
        if (r.value != "0" && r.value != "1") {
            if (equalNoCase(r.value, "all")) r.value = "0";
            else if (equalNoCase(r.value, "snmpv3")) r.value = "1";
            else return Tail(r, VELMAR_ERR_SYNTAX);
        }
        return PlainWrite(r);
    }
    return PlainWrite(r);
}

uint32_t WriteLocation(Request &r) {
    if (equalNoCase(r.key, "CHASSIS_LOCATION_rackslot") && isnumeric(r.value.c_str())) {
        // Leading zeros go first, then the first three digits are kept: "0012" becomes "12" and
        // "12345" becomes "123". Values that are not numeric are written unchanged.
        std::string n = std::to_string(std::strtoul(r.value.c_str(), nullptr, 10));
        r.value = n.substr(0, 3);
    }
    return PlainWrite(r);
}

uint32_t WriteZulSecurity(Request &r) {
    // The helpers take C strings, so the group and key are copied once for both checks.
    const std::string group(r.group), key(r.key);
    uint32_t minLen = 0, maxLen = 0;
    // Only the refused status stops the write; another result lets it go on to the character
    // check. The length comes first so that an overlong value gets the message with its limit.
    if (VelmarCheckPropLength(group.c_str(), key.c_str(), r.value.c_str(), &minLen, &maxLen) ==
        VELMAR_ERR_REFUSED_STATE) {
        VelmarError("The length of the value is invalid. Permitted length is less than %d.", static_cast<int>(maxLen));
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    if (VelmarCheckValidChars(group.c_str(), key.c_str(), r.value.c_str()) == VELMAR_ERR_REFUSED_STATE) {
        VelmarError("%s", kInvalidValue);
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    // An empty address is accepted, which lets the field be cleared; the format test applies only
    // to text.
    if (equalNoCase(r.key, "CSR_email") && !r.value.empty() && IsValidEmailAddr(r.value.c_str()) == 0)
        return Tail(r, VELMAR_ERR_SYNTAX);
    return PlainWrite(r);
}

uint32_t WriteLcd(Request &r) {
    // The test uses the object name, not the key, and refuses two panel objects on a blade
    // enclosure before anything is written.
    if (IsBladeEnclosure() &&
        (equalNoCase(r.object, "cfgLcdOrientation") || equalNoCase(r.object, "cfgLcdButtonsEnable"))) {
        VelmarError("Invalid object name specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    return PlainWrite(r);
}

} // namespace

// Returns true when the group belongs here, even if the write failed, so the result must be read
// from status. On false, status is left untouched and the caller can try other groups.
bool WriteChassisGroup(Request &r, uint32_t &status) {
    if (equalNoCase(r.group, "cfgChassisPower")) status = WriteChassisPower(r);
    else if (equalNoCase(r.group, "cfgRemoteHosts")) status = WriteRemoteHosts(r);
    else if (equalNoCase(r.group, "cfgThermal")) status = WriteThermal(r);
    else if (equalNoCase(r.group, "cfgDvdInfo")) status = WriteDvd(r);
    else if (equalNoCase(r.group, "cfgKVMInfo")) status = WriteKvm(r);
    else if (equalNoCase(r.group, "cfgPCIe")) status = WritePcie(r);
    else if (equalNoCase(r.group, "cfgStorageModule")) status = WriteStorageModule(r);
    else if (equalNoCase(r.group, "cfgOobSnmp")) status = WriteOobSnmp(r);
    else if (equalNoCase(r.group, "cfgLocation")) status = WriteLocation(r);
    else if (equalNoCase(r.group, "cfgZulSecurity")) status = WriteZulSecurity(r);
    else if (equalNoCase(r.group, "cfgQuickDeploy")) status = WriteQuickDeploy(r);
    else if (equalNoCase(r.group, "cfgLcdInfo")) status = WriteLcd(r);
    else return false;
    return true;
}

} // namespace velmar::cfgwrite
