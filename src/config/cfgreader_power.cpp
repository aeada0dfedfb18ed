// The configuration value reader, continued: power, cooling, power logging, DVD, KVM, front panel, build
// date, quick deployment and SNMP agent values.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "cfgreader_internal.h"
#include "kvm_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "thermal_svc.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfg {

namespace {

// Turns power, cooling and related chassis settings into display text. readPowerEnvGroup picks a
// reader by group name and reports through handled whether the request was one of its own. The
// readers take their values from power manager queries, property lists, the blade manager's record
// or the stored configuration, then add units, invert switches or swap codes for names. Failures
// surface in two ways: some as a returned status, others as the text "read error" with a status
// that may still be 0, so a caller has to look at both. Lists and the quick deployment record
// share the read memo while a scope is open.
constexpr const char *kReadError = "read error";
constexpr const char *kMsgCfgMgr = "Failed to get information from Config Manager";

std::string watts(long long v) { return std::to_string(v) + " W"; }
std::string btu(long long v) { return std::to_string(v) + " BTU/h"; }

// Watts to BTU per hour the way the controller converts them: single precision, truncated.
long long toBtu(uint32_t w) {
    // The float step matters for large figures: above 16777216 not every whole number survives it,
    // so 16777217 becomes 16777216 before multiplying. The final cast drops the fraction: 1000 W
    // is 3412.14 and gives 3412.
    float f = static_cast<float>(w);
    return static_cast<long long>(static_cast<double>(f) * 3.4121411564884);
}

// Formats seconds since the epoch in the local time zone, time of day first, then month, day and
// year.
std::string timestamp(uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    localtime_r(&tt, &tmv);
    char buf[64];
    std::strftime(buf, sizeof buf, "%T %m/%d/%Y", &tmv);
    return buf;
}

using U32Query = uint32_t (*)(uint32_t *);

// A power-manager query of a flag: failure "read error", else "1" when pred holds.
void flagQuery(U32Query q, bool (*pred)(uint32_t), std::string &out) {
    uint32_t v = 0;
    if (q(&v) != 0) out = kReadError;
    else out = pred(v) ? "1" : "0";
}

// A stored time of 0 is shown as zeroText instead of being formatted as the start of the epoch;
// each caller chooses the text its key uses.
void timeQuery(U32Query q, const char *zeroText, std::string &out) {
    uint32_t t = 0;
    if (q(&t) != 0) out = kReadError;
    else if (t == 0) out = zeroText;
    else out = timestamp(t);
}

// Changes one occurrence at most; a string without the character stays as it is.
void replaceFirst(std::string &s, char from, char to) {
    if (auto p = s.find(from); p != std::string::npos) s[p] = to;
}

// The six budget keys: watts, BTU per hour or percent of the reference figure.
struct BudgetKey {
    const char *key;
    // Selects the unit in readBudget; a value other than 0 or 1 is treated as percent.
    int kind; // 0 watts, 1 BTU, 2 percent
};
// Each "_force" key carries the same kind as its plain partner, and readBudget looks only at the
// kind, so both read alike.
constexpr BudgetKey kBudgetKeys[] = {
    {"CHASSIS_POWER_budget_watts_ac", 0},   {"CHASSIS_POWER_budget_watts_ac_force", 0},
    {"CHASSIS_POWER_budget_btuhr_ac", 1},   {"CHASSIS_POWER_budget_btuhr_ac_force", 1},
    {"CHASSIS_POWER_budget_percent_ac", 2}, {"CHASSIS_POWER_budget_percent_ac_force", 2},
};

uint32_t readBudget(const BudgetKey &b, std::string &out) {
    uint32_t budget = 0;
    if (mms_power_ac_budget_get(&budget) != 0) {
        // The status stays 0 here; only the text shows that the query failed.
        out = kReadError;
        return 0;
    }
    if (b.kind == 0) {
        out = watts(budget);
    } else if (b.kind == 1) {
        out = btu(toBtu(budget));
    } else {
        const PlatInfo *pi = _gPlatInfo();
        double a = static_cast<float>(pi->powerFigureA);
        double bb = static_cast<float>(pi->powerFigureB);
        // The reference is A times 10000 divided by B, rounded to the nearest whole number: A = 5
        // and B = 10 give 5000. A zero B gives reference 0, which the next test turns into "0 %"
        // instead of a division by zero.
        long long reference = bb != 0.0 ? static_cast<long long>(a * 10000.0 / bb + 0.5) : 0;
        long long pct = 0;
        if (reference != 0) {
            float prod = static_cast<float>(budget) * 100.0f;
            float quot = prod / static_cast<float>(reference);
            // Adding 0.49 before truncating rounds to the nearest percent but sends an exact half
            // down. Against a reference of 5000, a budget of 2500 gives 50, while 2525 is 50.5 and
            // still gives 50, and 2530 is 50.6 and gives 51.
            pct = static_cast<long long>(static_cast<double>(quot) + 0.49);
        }
        out = std::to_string(pct) + " %";
    }
    return 0;
}

// The default upper bound (from the stored budget) and lower bound (from the power manager), in watts or BTU.
uint32_t readDefaultBound(const std::string &key, std::string &out) {
    if (equalNoCase(key, "acDefaultChassisPowerCapUpperBound") ||
        equalNoCase(key, "acDefaultChassisPowerCapUpperBoundBTU")) {
        char buf[512] = {};
        // The upper bound is the stored configuration value, not the live budget that readBudget
        // asks the power manager for.
        uint32_t s = cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::specialRead(), "CHASSIS_POWER_budget_watts_ac", buf,
                                  sizeof buf);
        if (s != 0) {
            VelmarError("%s", kMsgCfgMgr);
            return s;
        }
        // Conversion stops at the first character that is not part of a number, and text without
        // leading digits counts as 0, so an empty stored value shows as "0 W".
        long v = std::strtol(buf, nullptr, 10);
        if (equalNoCase(key, "acDefaultChassisPowerCapUpperBound")) out = watts(v);
        else out = btu(static_cast<long long>(static_cast<uint32_t>(toBtu(static_cast<uint32_t>(v)))));
        return 0;
    }
    uint32_t v = 0;
    uint32_t s = mms_chassis_default_lowerbound_powercap_value_get(&v);
    if (s != 0) {
        VelmarError("Failed to get object value.");
        // Unlike the budget keys, a failed bound returns its status and leaves out untouched.
        return s;
    }
    // Only the exact watt key selects watts; the remaining key that readChassisPower sends here is
    // the BTU one.
    out = equalNoCase(key, "acDefaultChassisPowerCapLowerBound") ? watts(v) : btu(toBtu(v));
    return 0;
}

// Keys answered by a power-manager query of their own.
struct QueryKey {
    const char *key;
    void (*read)(std::string &out);
};
// These keys are settled before the PowerMgmtInfo list is read, so they work even when that list
// is empty. The lambdas capture nothing, which lets them be stored as plain function pointers in a
// constant table.
constexpr QueryKey kQueryKeys[] = {
    {"CHASSIS_POWER_max_conservation_mode_timestamp",
     [](std::string &out) { timeQuery(mms_pwrmgmt_get_max_conservation_mode_timestamp, "N/A", out); }},
    {"CHASSIS_POWER_max_conservation_mode",
     [](std::string &out) {
         flagQuery(
             mms_pwrmgmt_get_max_conservation_mode, [](uint32_t v) { return v != 0; }, out);
     }},
    {"CHASSIS_POWER_ac_recovery_mode",
     [](std::string &out) {
         flagQuery(
             mms_pwrmgmt_acpowerrecovery_get, [](uint32_t v) { return v != 0; }, out);
     }},
};

// The power cap bound the platform record says the chassis has.
uint32_t readCapBound(const std::string &key, std::string &out, uint32_t listStatus) {
    const bool upper = equalNoCase(key, "ChassisUpperBoundPowerCap");
    // Bit 0x2 announces the upper bound and bit 0x1 the lower. Without the bit the query is
    // skipped, and out keeps what the list lookup put there.
    if ((_gPlatInfo()->powerCapBounds & (upper ? 0x2u : 0x1u)) == 0) return listStatus;
    uint32_t v = 0;
    if ((upper ? mms_power_ac_cap_ubound_get(&v) : mms_power_ac_cap_lbound_get(&v)) != 0) {
        VelmarError("Unable to perform requested operation.");
        return VELMAR_ERR_FAILED;
    }
    out = watts(v);
    return listStatus;
}

// The server power buttons of a sled chassis: the stored switch, inverted.
uint32_t readServerButtons(const std::string &key, std::string &out, uint32_t listStatus) {
    // On other chassis the value found in the list stands unchanged.
    if (!IsSledChassis()) return listStatus;
    std::string v;
    // Reads into a separate string, so a failed or empty read does not overwrite the list's value
    // in out.
    if (uint32_t st = cfgRead(key, v, kScratchSize); st != 0) return st;
    if (v.empty()) {
        VelmarError("%s", kMsgCfgMgr);
        return 0;
    }
    // The stored switch says "disabled" while the displayed one says "enabled", so "0" shows as
    // "1" and the reverse. Other stored text leaves out as it was.
    if (v == "0") out = "1";
    else if (v == "1") out = "0";
    return 0;
}

// Keys of the PowerMgmtInfo list with a rule of their own: the power feature bit or the family they need
// (the value is refused as not supported without it), then how the list value is shown or replaced.
struct ListKey {
    const char *key;
    uint32_t powerFeature; // 0: none needed
    bool bladeOnly;
    // Called after the list lookup, with out already holding the list's value, which it may edit,
    // replace or leave. It receives the list's status and decides what is returned.
    uint32_t (*show)(const std::string &key, std::string &out, uint32_t listStatus);
};
// Only keys that need a check or a change appear here; others go out just as the list has them. An
// entry whose function merely returns the status, such as psuDynEng, is present for its feature
// bit or family test alone.
constexpr ListKey kListKeys[] = {
    {"acPower", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // The list carries letters in place of punctuation. For example "250L10PR" becomes
         // "250(10PR", then "250(10%R", then "250(10%)". Only the first of each letter changes.
         replaceFirst(out, 'L', '(');
         replaceFirst(out, 'O', '|');
         replaceFirst(out, 'P', '%');
         replaceFirst(out, 'R', ')');
         return s;
     }},
    {"acPowerHi", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // Drops what follows the unit: "310 W at noon" becomes "310 W". Text without a W is left
         // whole.
         if (auto p = out.find('W'); p != std::string::npos) out.resize(p + 1);
         return s;
     }},
    {"acPowerLo", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         if (auto p = out.find('W'); p != std::string::npos) out.resize(p + 1);
         return s;
     }},
    {"psuRedundancyState", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // Codes 2 and 3 are folded into "0"; other codes pass through.
         if (out == "2" || out == "3") out = "0";
         return s;
     }},
    {"psuDynEng", 0x4u, false, [](const std::string &, std::string &, uint32_t s) { return s; }},
    {"CHASSIS_POWER_button_disable", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // The list holds a disable flag and the display shows its opposite. The else matters: two
         // separate tests would turn "1" into "0" and straight back.
         if (out == "1") out = "0";
         else if (out == "0") out = "1";
         return s;
     }},
    {"CHASSIS_POWER_epp_enable", 0, true, [](const std::string &, std::string &, uint32_t s) { return s; }},
    {"CHASSIS_POWER_performance_over_redundancy", 0x2u, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // The live query overrides the list's value. Only exactly 1 counts as on, whereas the
         // 110V acknowledgement below accepts any nonzero value.
         flagQuery(
             mms_pwrmgmt_server_performance_over_redundancy_get, [](uint32_t v) { return v == 1; }, out);
         return s;
     }},
    {"CHASSIS_POWER_110V_acknowledge", 0x10u, false,
     [](const std::string &, std::string &out, uint32_t s) {
         flagQuery(
             mms_pwrmgmt_get_110V_ack, [](uint32_t v) { return v != 0; }, out);
         return s;
     }},
    {"CHASSIS_POWER_110V_acknowledge_timestamp", 0x10u, false,
     [](const std::string &, std::string &out, uint32_t s) {
         timeQuery(mms_pwrmgmt_get_110V_ack_timestamp, "N/A", out);
         return s;
     }},
    {"CHASSIS_POWER_external_management_mode", 0x1u, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // The value shown is "0" or a formatted timestamp, not "1", since the query returns a
         // time.
         timeQuery(mms_pwrmgmt_get_external_management_mode_timestamp, "0", out);
         return s;
     }},
    {"ChassisUpperBoundPowerCap", 0, false, readCapBound},
    {"ChassisLowerBoundPowerCap", 0, false, readCapBound},
    {"DEPLOY_BLADE_POWER_button_disable", 0, false, readServerButtons},
};

// Tries the sources from the most specific to the most general: budget, default bounds, single
// queries, then the PowerMgmtInfo list. The first three return early, so a key matched there never
// causes the list to be read.
uint32_t readChassisPower(const std::string &key, std::string &out) {
    for (const BudgetKey &b : kBudgetKeys)
        if (equalNoCase(key, b.key)) return readBudget(b, out);
    for (const char *bound : {"acDefaultChassisPowerCapUpperBound", "acDefaultChassisPowerCapUpperBoundBTU",
                              "acDefaultChassisPowerCapLowerBound", "acDefaultChassisPowerCapLowerBoundBTU"})
        if (equalNoCase(key, bound)) return readDefaultBound(key, out);
    for (const QueryKey &q : kQueryKeys) {
        if (!equalNoCase(key, q.key)) continue;
        q.read(out);
        return 0;
    }
    std::string list;
    uint32_t s = listRead("SYSTEM", "PowerMgmtInfo", list);
    // Emptiness, not the status, decides whether the list is usable; the status is passed on as it
    // came and may be 0 even here.
    if (list.empty()) {
        VelmarError("Unable to get the current server power status.");
        return s;
    }
    // Not finding the key is no error at this point, because some entries below replace the value
    // with a query of their own.
    lookup(list, key, out);
    for (const ListKey &k : kListKeys) {
        if (!equalNoCase(key, k.key)) continue;
        // The feature bits are per key, so psuDynEng needs 0x4 set in powerFeatures; with
        // powerFeatures at 0x3 it is refused.
        const bool missing = (k.powerFeature != 0 && (_gPlatInfo()->powerFeatures & k.powerFeature) == 0) ||
                             (k.bladeOnly && !IsBladeEnclosure());
        if (missing) {
            // Removes the value already looked up, so a refusal is not accompanied by text from
            // the list.
            out.clear();
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        return k.show(key, out, s);
    }
    return s;
}

uint32_t readThermal(const std::string &key, std::string &out) {
    switch (ChassisFamilyOf(_gPlatInfo()->platformType)) {
    case CHASSIS_FAMILY_SHARED_STORAGE:
        // Without the enhanced cooling capability the whole group is refused, whatever the key.
        if (ZHC_Cap_IsEnhanceCoolingMode() == 0) return VELMAR_ERR_INVALID_OBJECT;
        if (equalNoCase(key, "THERMAL_ecm")) {
            uint32_t mode = 0;
            if (Get_Enhanced_Cooling_Mode(&mode) != 0) out = kReadError;
            else out = mode == 1 ? "1" : "0";
        }
        // Keys other than THERMAL_ecm succeed here without setting out.
        return 0;
    case CHASSIS_FAMILY_BLADE_ENCLOSURE:
        // Only these two keys are read on a blade enclosure; others return success and leave out
        // alone.
        if (equalNoCase(key, "THERMAL_mfs") || equalNoCase(key, "THERMAL_ecm")) return cfgRead(key, out);
        return 0;
    default: return cfgRead(key, out);
    }
}

uint32_t readRemoteHosts(const std::string &key, std::string &out) {
    if (equalNoCase(key, "CHASSIS_POWER_remote_logging")) {
        // Both logging keys come from the power manager, and a failure there shows as "read error"
        // with status 0. The group's other keys are stored configuration, whose status is
        // returned.
        flagQuery(
            mms_pwrmgmt_remote_logging_enable_get, [](uint32_t v) { return v == 1; }, out);
        return 0;
    }
    if (equalNoCase(key, "CHASSIS_POWER_remote_logging_interval")) {
        uint32_t v = 0;
        out = mms_pwrmgmt_remote_logging_interval_get(&v) != 0 ? kReadError : std::to_string(v);
        return 0;
    }
    return cfgRead(key, out);
}

uint32_t readDvd(const std::string &key, std::string &out) {
    // The capability is tested before the family, so a blade enclosure that reports a DVD still
    // gets its map; only one without it is refused. Other chassis without the capability fall back
    // to the stored configuration.
    if (ZHC_Cap_IsDVDPresent() != 0) {
        std::string list;
        uint32_t s = listRead("DVD", "DVD_Map", list);
        if (list.empty()) {
            VelmarError("Failed to get DVD map information");
            return s;
        }
        lookup(list, key, out);
        return s;
    }
    if (IsBladeEnclosure()) return VELMAR_ERR_NOT_SUPPORTED;
    return cfgRead(key, out);
}

// The capability number decides which keys exist: the map keys need 2, the two keys in akvmKey
// need 3, and the telnet and front panel keys need 1. Keys outside these sets are read from the
// stored configuration at any number.
uint32_t readKvm(const std::string &key, std::string &out) {
    auto is = [&](const char *k) { return equalNoCase(key, k); };
    bool mapKey = is("KVM_Map") || is("KVM_Enable_Slot1") || is("KVM_Enable_Slot2") || is("KVM_Enable_Slot3") ||
                  is("KVM_Enable_Slot4");
    bool akvmKey = is("LKVM_enable") || is("AKVM_kvm_mapping");
    if (ZHC_Cap_KVMMgmt() == 2 && mapKey) {
        std::string list;
        uint32_t s = listRead("IOM", "KVM_Map", list);
        if (list.empty()) {
            VelmarError("Failed to get KVM map information");
            return s;
        }
        lookup(list, key, out);
        return s;
    }
    if (ZHC_Cap_KVMMgmt() == 3 && akvmKey) {
        char buf[kValueSize] = {};
        if (KVMGetMapInfo(VelmarGetSidValue(), buf, sizeof buf) != 0) return VELMAR_ERR_FAILED;
        buf[sizeof buf - 1] = '\0';
        std::string list = buf;
        std::string v;
        // The list uses other names than the configuration does, so each key is translated before
        // the lookup: LKVM_enable is found as KVM_Enable and AKVM_kvm_mapping as KVM_Map.
        if (is("LKVM_enable")) {
            lookup(list, "KVM_Enable", v);
            out = v;
        } else {
            lookup(list, "KVM_Map", v);
            // A mapping is expected to be at most two characters: "12" is shown as it is, while
            // "123" is replaced by "0".
            out = v.size() > 2 ? "0" : v;
        }
        return 0;
    }
    if ((is("LKVM_enable_zhc_telnet") || is("LKVM_enable_front_panel")) && ZHC_Cap_KVMMgmt() != 1)
        return VELMAR_ERR_NOT_SUPPORTED;
    // A map key at capability 2 has already returned above, so one that reaches this line belongs
    // to a chassis without the map. The next line does the same for capability 3.
    if (mapKey && ZHC_Cap_KVMMgmt() != 2) return VELMAR_ERR_NOT_SUPPORTED;
    if (akvmKey && ZHC_Cap_KVMMgmt() != 3) return VELMAR_ERR_NOT_SUPPORTED;
    return cfgRead(key, out);
}

// Prints four bytes in memory order, the first one leftmost. The longest result has 15 characters,
// well within the buffer.
std::string dotted(const uint8_t *b) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return buf;
}

// The record's text fields may fill their array with no terminator, so the scan stops at n instead
// of relying on one.
std::string boundedText(const char *p, size_t n) { return std::string(p, strnlen(p, n)); }

// A short configuration key read with the plain qualifier; its status is not looked at.
std::string shortKey(const char *key) {
    // Room for seven characters and the terminator, enough for flags. It is zeroed because the
    // status is ignored: if nothing is written, the caller gets an empty string.
    char buf[8] = {};
    (void)cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, buf, sizeof buf);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

uint32_t readQuickDeploy(const std::string &object, std::string &out) {
    QuickDeployRecord rec{};
    uint32_t rs = 0;
    std::string saved;
    // The memo stores strings, so the record is kept as its raw bytes. The size test guards the
    // copy: a saved text of another length is ignored and the record is fetched again.
    if (recalled("Q|record", rs, saved) && saved.size() == sizeof rec) {
        std::memcpy(&rec, saved.data(), sizeof rec);
    } else {
        rs = bm_get_blade_info(0, BM_INFO_QUICK_DEPLOY, &rec, sizeof rec);
        // The length is given explicitly because the bytes may contain zeros, which would end an
        // ordinary text early. A failed fetch is passed too, but remember drops it.
        remember("Q|record", rs, std::string(reinterpret_cast<const char *>(&rec), sizeof rec));
    }
    if (rs != 0) {
        VelmarError("Unable to perform requested operation.");
        return VELMAR_ERR_FAILED;
    }
    auto is = [&](const char *k) { return equalNoCase(object, k); };
    auto num = [](unsigned long v) { return std::to_string(v); };
    // Placed after the fetch, so even a request without an object name reports an unreadable
    // record as a failure.
    if (object.empty()) return 0;
    // Most objects copy a field of the record, with two exceptions further down: the root password
    // is always answered with empty text, and the DHCP flag is the inverse of staticAddressing. An
    // unknown object returns success and leaves out unchanged.
    if (is("cfgReservedIPAddressNumbers")) out = num(rec.reservedAddrCount);
    else if (is("cfgActionOnServerInsertion")) {
        // Half of this answer is not in the record but in a stored flag. An empty flag converts to
        // 0 and so counts as profile off.
        unsigned long profile = std::strtoul(shortKey("DEPLOY_BLADE_PROFILE_enable").c_str(), nullptr, 10);
        uint32_t net = rec.networkCfgOnInsert;
        int v = 0;
        // Combines two switches into one code: network only is 1, profile only is 2, both are 3.
        // Neither, or a value other than 0 and 1 in either switch, leaves 0.
        if (net == 1 && profile == 0) v = 1;
        else if (net == 0 && profile == 1) v = 2;
        else if (net == 1 && profile == 1) v = 3;
        out = num(v);
    } else if (is("cfgSetKyvraRootPasswordOnServerInsertion")) out = num(rec.setRootPassword);
    else if (is("cfgKyvraRootPassword")) out.clear();
    else if (is("cfgEnableKyvraLAN")) out = num(rec.lanEnable);
    else if (is("cfgEnableKyvraIPv4")) out = num(rec.ipv4Enable);
    else if (is("cfgEnableKyvraIPMIOverLAN")) out = num(rec.ipmiEnable);
    else if (is("cfgEnableKyvraIPv4DHCP")) out = rec.staticAddressing == 0 ? "1" : "0";
    else if (is("cfgStartingKyvraIPv4Address")) out = dotted(rec.startAddress);
    else if (is("cfgKyvraIPv4Netmask")) out = dotted(rec.netmask);
    else if (is("cfgKyvraIPv4Gateway")) out = dotted(rec.gateway);
    else if (is("cfgEnableKyvraIPv6")) out = num(rec.ipv6Enable);
    else if (is("cfgEnableKyvraIPv6AutoConfig")) out = num(rec.ipv6AutoConfig);
    else if (is("cfgKyvraIPv6PrefixLength")) out = num(rec.ipv6PrefixLength);
    else if (is("cfgKyvraIPv6Gateway")) out = boundedText(rec.ipv6Gateway, sizeof rec.ipv6Gateway);
    else if (is("cfgServerDNSIMCNameEnable")) out = num(rec.dnsNameEnable);
    else if (is("cfgServerDNSIMCNamePrefix")) out = boundedText(rec.dnsNamePrefix, sizeof rec.dnsNamePrefix);
    else if (is("cfgUseZHCDNSSettings")) out = shortKey("DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable");
    return 0;
}

uint32_t readOobSnmp(const std::string &key, std::string &out) {
    // Codes are translated only after a good read; on failure the status goes back with out as the
    // read left it.
    if (uint32_t s = cfgRead(key, out); s != 0) return s;
    if (equalNoCase(key, "SNMP_TRAP_Format")) {
        // A code outside the known ones is shown as the number itself.
        if (out == "0") out = "SNMPv1";
        else if (out == "1") out = "SNMPv2";
        else if (out == "2") out = "SNMPv3";
    } else if (equalNoCase(key, "SNMP_Protocol")) {
        if (out == "0") out = "ALL";
        else if (out == "1") out = "SNMPv3";
    }
    return 0;
}

} // namespace

uint32_t readPowerEnvGroup(std::string_view group, const std::string &key, std::string &out, bool &handled) {
    // Set first so that each early return below counts as handled, including those that return an
    // error.
    handled = true;
    auto is = [&](const char *g) { return equalNoCase(group, g); };
    if (is("cfgChassisPower")) return readChassisPower(key, out);
    if (is("cfgThermal")) return readThermal(key, out);
    if (is("cfgRemoteHosts")) return readRemoteHosts(key, out);
    if (is("cfgDvdInfo")) return readDvd(key, out);
    if (is("cfgKVMInfo")) return readKvm(key, out);
    if (is("cfgLcdInfo")) {
        // These two keys are refused on a blade enclosure before the stored configuration is
        // touched; the other panel keys are read there as usual.
        if (IsBladeEnclosure() && (equalNoCase(key, "LCD_orientation") || equalNoCase(key, "LCD_buttons_enable")))
            return VELMAR_ERR_NOT_SUPPORTED;
        return cfgRead(key, out);
    }
    // Only this one key of kyvraInfo is answered here. Its other keys fall through to the end and
    // are reported as not handled.
    if (is("kyvraInfo") && equalNoCase(key, "RO_zhc_fw_build_number")) {
        char buf[kValueSize] = {};
        GetBuildDate(buf, sizeof buf);
        buf[sizeof buf - 1] = '\0';
        out = buf;
        return 0;
    }
    if (is("cfgQuickDeploy")) return readQuickDeploy(key, out);
    if (is("cfgOobSnmp")) return readOobSnmp(key, out);
    // The 0 returned with this is no result; the caller must test handled before using the status
    // or out.
    handled = false;
    return 0;
}

} // namespace velmar::cfg
