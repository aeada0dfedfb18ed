// The chassis power group (cfgChassisPower): power readings, caps, redundancy, the power manager's modes and
// the power buttons.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "../cfgreader_internal.h"
#include "cfg_mgr.h"
#include "groups.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::flagQuery;
using cfg::kReadError;
using cfgwrite::Effect;
using cfgwrite::PlainWrite;
using cfgwrite::SetByNameChecked;
using cfgwrite::Switch01;
using cfgwrite::Tail;
using cfgwrite::WritePair;
using textkit::equalNoCase;

// Shared by the display and by the cap rules in PowerCapValue; changing it shifts both the figures
// shown and the BTU limits accepted.
constexpr double kBtuPerWatt = 3.4121411564884;
// The setting behind cfgChassisSledPowerButtonEnable: the power buttons of the servers of a sled chassis.
constexpr const char *kSledButtonKey = "DEPLOY_BLADE_POWER_button_disable";

// ---------------------------------------------------------------- reads

std::string watts(long long v) { return std::to_string(v) + " W"; }
std::string btu(long long v) { return std::to_string(v) + " BTU/h"; }

// Watts to BTU per hour the way the controller converts them: single precision, truncated.
long long toBtu(uint32_t w) {
    // The detour through float is deliberate and has to stay for the figures to match: above 2^24
    // it rounds the watts before the multiplication. For ordinary values only the truncation
    // shows: 1000 W gives 3412.14 and so 3412.
    float f = static_cast<float>(w);
    return static_cast<long long>(static_cast<double>(f) * kBtuPerWatt);
}

// Formats seconds since the epoch in the process's local time zone, time first and then
// month/day/year. The longest text is far below the 64 bytes of the buffer.
std::string timestamp(uint32_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    localtime_r(&tt, &tmv);
    char buf[64];
    std::strftime(buf, sizeof buf, "%T %m/%d/%Y", &tmv);
    return buf;
}

// A failed query yields the read-error text instead of a status, so the caller carries on as after
// a good read. A time of 0 means no event was recorded and shows the caller's own text, "N/A" or
// "0".
void timeQuery(cfg::U32Query q, const char *zeroText, std::string &out) {
    uint32_t t = 0;
    if (q(&t) != 0) out = kReadError;
    else if (t == 0) out = zeroText;
    else out = timestamp(t);
}

// Changes the first match only and does nothing when the character is absent; later occurrences of
// the same letter stay in the text.
void replaceFirst(std::string &s, char from, char to) {
    if (auto p = s.find(from); p != std::string::npos) s[p] = to;
}

// The six budget keys: watts, BTU per hour or percent of the reference figure.
struct BudgetKey {
    const char *key;
    int kind; // 0 watts, 1 BTU, 2 percent
};
// Each unit has a plain and a "_force" key. Both read the same budget, so the kind alone decides
// how readBudget formats it.
constexpr BudgetKey kBudgetKeys[] = {
    {"CHASSIS_POWER_budget_watts_ac", 0},   {"CHASSIS_POWER_budget_watts_ac_force", 0},
    {"CHASSIS_POWER_budget_btuhr_ac", 1},   {"CHASSIS_POWER_budget_btuhr_ac_force", 1},
    {"CHASSIS_POWER_budget_percent_ac", 2}, {"CHASSIS_POWER_budget_percent_ac_force", 2},
};

// The watts that stand for 100 percent: both figures taken as single-precision numbers, the product, quotient
// and sum in double precision (the reader shows a percentage of it, the write refuses one below its bound).
long long HundredPercentWatts() {
    const PlatInfo *p = _gPlatInfo();
    // The + 0.5 rounds to the nearest watt: figures of 8000 and 9000 give 8888.89, then 8889.39,
    // cut to 8889. A zero divisor yields 0, which the callers have to test before they divide by
    // the result.
    const double a = static_cast<float>(p->powerFigureA);
    const double b = static_cast<float>(p->powerFigureB);
    return b != 0.0 ? static_cast<long long>(a * 10000.0 / b + 0.5) : 0;
}

uint32_t readBudget(const BudgetKey &b, std::string &out) {
    uint32_t budget = 0;
    // A failed query still returns 0: the error is carried in the displayed text, not in the
    // status.
    if (mms_power_ac_budget_get(&budget) != 0) {
        out = kReadError;
        return 0;
    }
    if (b.kind == 0) {
        out = watts(budget);
    } else if (b.kind == 1) {
        out = btu(toBtu(budget));
    } else {
        const long long reference = HundredPercentWatts();
        long long pct = 0;
        // A reference of 0 shows "0 %" instead of dividing by it.
        if (reference != 0) {
            float prod = static_cast<float>(budget) * 100.0f;
            float quot = prod / static_cast<float>(reference);
            // Adding 0.49 rounds up only from a fraction of about .51. A budget of 5000 against a
            // reference of 8889 is 56.25, which becomes 56.74 and shows as "56 %".
            pct = static_cast<long long>(static_cast<double>(quot) + 0.49);
        }
        out = std::to_string(pct) + " %";
    }
    return 0;
}

// The default upper bound (from the stored budget) and lower bound (from the power manager), in watts or BTU.
uint32_t readDefaultBound(const std::string &key, std::string &out) {
    // The upper bound is the stored AC budget setting, kept as text in watts. The BTU variant
    // converts the same number, so the two keys cannot disagree.
    if (equalNoCase(key, "acDefaultChassisPowerCapUpperBound") ||
        equalNoCase(key, "acDefaultChassisPowerCapUpperBoundBTU")) {
        char buf[512] = {};
        uint32_t s = cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::specialRead(), "CHASSIS_POWER_budget_watts_ac", buf,
                                  sizeof buf);
        if (s != 0) {
            VelmarError("%s", cfgwrite::kCfgMgrFailed);
            return s;
        }
        // Text that does not start with a number converts to 0 and is shown as 0.
        long v = std::strtol(buf, nullptr, 10);
        if (equalNoCase(key, "acDefaultChassisPowerCapUpperBound")) out = watts(v);
        else out = btu(static_cast<long long>(static_cast<uint32_t>(toBtu(static_cast<uint32_t>(v)))));
        return 0;
    }
    // What remains are the two lower-bound keys, since readChassisPower passes just the four names
    // it lists. Here a failed query is returned as a status with a message, unlike in readBudget.
    uint32_t v = 0;
    uint32_t s = mms_chassis_default_lowerbound_powercap_value_get(&v);
    if (s != 0) {
        VelmarError("Failed to get object value.");
        return s;
    }
    out = equalNoCase(key, "acDefaultChassisPowerCapLowerBound") ? watts(v) : btu(toBtu(v));
    return 0;
}

// Keys answered by a power-manager query of their own.
struct QueryKey {
    const char *key;
    void (*read)(std::string &out);
};
// These keys are answered before the PowerMgmtInfo list is fetched, so an empty list does not
// affect them. The lambdas capture nothing, which lets them convert to the plain function pointers
// of a constexpr table.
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
    // Bit 0x2 stands for the upper bound and 0x1 for the lower one. When the bit is clear no query
    // is made, and the value already looked up in the list stays in out.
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
    // Off the sled chassis the value looked up in the list is left as it is. On it, the stored
    // setting replaces the list value.
    if (!IsSledChassis()) return listStatus;
    std::string v;
    if (uint32_t st = cfg::cfgRead(key, v, cfg::kScratchSize); st != 0) return st;
    if (v.empty()) {
        VelmarError("%s", cfgwrite::kCfgMgrFailed);
        return 0;
    }
    // The stored key says "disabled" while the object says "enabled", so the sense is flipped. A
    // stored value other than "0" or "1" leaves out with the text it already had.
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
    uint32_t (*show)(const std::string &key, std::string &out, uint32_t listStatus);
};
// The show functions get out already filled from the list and may keep, reshape or replace it. A
// row whose function just returns the status is there for its feature or family test alone. Return
// the status that was passed in unless the function has an error of its own.
constexpr ListKey kListKeys[] = {
    {"acPower", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // The list carries letters in place of punctuation, and these four steps put it back:
         // "L341 O 12PR" becomes "(341 | 12%)". Each letter is replaced once, at its first
         // occurrence.
         replaceFirst(out, 'L', '(');
         replaceFirst(out, 'O', '|');
         replaceFirst(out, 'P', '%');
         replaceFirst(out, 'R', ')');
         return s;
     }},
    {"acPowerHi", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // Cuts off whatever follows the first W, so "500 W 10:15" shows as "500 W". Text without
         // a W is kept whole.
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
         // States 2 and 3 are both shown as 0; other states pass through unchanged.
         if (out == "2" || out == "3") out = "0";
         return s;
     }},
    {"psuDynEng", 0x4u, false, [](const std::string &, std::string &, uint32_t s) { return s; }},
    {"CHASSIS_POWER_button_disable", 0, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // Same inversion as in PowerManagerWrite: the key disables the button and the object
         // enables it. Both sides must change together, or a value read back would differ from the
         // one written.
         if (out == "1") out = "0";
         else if (out == "0") out = "1";
         return s;
     }},
    {"CHASSIS_POWER_epp_enable", 0, true, [](const std::string &, std::string &, uint32_t s) { return s; }},
    {"CHASSIS_POWER_performance_over_redundancy", 0x2u, false,
     [](const std::string &, std::string &out, uint32_t s) {
         // The live answer of the power manager replaces the list value. Just 1 counts as on here,
         // whereas the other flag queries treat any nonzero answer as on.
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
         // This key shows a time rather than a switch, with "0" when the time is zero, although
         // the write of the same key takes "0" or "1".
         timeQuery(mms_pwrmgmt_get_external_management_mode_timestamp, "0", out);
         return s;
     }},
    {"ChassisUpperBoundPowerCap", 0, false, readCapBound},
    {"ChassisLowerBoundPowerCap", 0, false, readCapBound},
    {kSledButtonKey, 0, false, readServerButtons},
};

// The order matters: computed budget and bound keys first, then keys with their own query, and the
// shared list last. The first three groups return early, so they neither fetch the list nor depend
// on it.
uint32_t readChassisPower(const ReadArgs &a, std::string &out) {
    const std::string &key = a.key;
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
    uint32_t s = cfg::listRead("SYSTEM", "PowerMgmtInfo", list);
    // The emptiness of the list decides, not the status; a list that came with a nonzero status is
    // still searched, and that status is returned with the value.
    if (list.empty()) {
        VelmarError("Unable to get the current server power status.");
        return s;
    }
    // The lookup result is not tested: a key that the list lacks may still be answered by its row
    // in kListKeys.
    cfg::lookup(list, key, out);
    for (const ListKey &k : kListKeys) {
        if (!equalNoCase(key, k.key)) continue;
        const bool missing = (k.powerFeature != 0 && (_gPlatInfo()->powerFeatures & k.powerFeature) == 0) ||
                             (k.bladeOnly && !IsBladeEnclosure());
        if (missing) {
            // The lookup above may already have filled out, so it is cleared; otherwise a value
            // would accompany the not-supported status.
            out.clear();
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        return k.show(key, out, s);
    }
    return s;
}

// ---------------------------------------------------------------- writes

// The power cap rules; the value written may be rewritten (BTU per hour).
uint32_t PowerCapValue(const Request &r, std::string &value) {
    // Only the text up to the first white space counts, and it replaces the whole value: "5000 W"
    // is sent as "5000". A value that begins with white space gives an empty word and is refused.
    const size_t end = value.find_first_of(" \t\r\n\v\f");
    std::string word = value.substr(0, end);
    if (word.empty() || IsNumber(word.c_str()) == 0) return VELMAR_ERR_SYNTAX;
    const bool percent = r.key.find("_percent_") != std::string_view::npos;
    const bool btuKey = r.key.find("_btuhr_") != std::string_view::npos;
    // Percent and BTU keys are compared with bounds here; a key in watts gets just the number test
    // from this function.
    if (percent || btuKey) {
        uint32_t lower = 0;
        if (uint32_t s = mms_power_ac_cap_lbound_get(&lower); s != 0) return s;
        const uint32_t w = static_cast<uint32_t>(HundredPercentWatts());
        if (percent) {
            // The lowest percentage is the lower bound against the reference, rounded to a whole
            // number. With 2500 W against 8889 W it is 28.12, so 28 is accepted and 27 refused. A
            // reference of 0 sets the minimum to 0 and avoids the division.
            const float minPct =
                w == 0 ? 0.0f : std::roundf(static_cast<float>(lower) / static_cast<float>(w) * 100.0f);
            if (std::strtol(word.c_str(), nullptr, 10) < static_cast<long>(minPct)) return VELMAR_ERR_SYNTAX;
        } else {
            // With 8889 W and a lower bound of 2500 W the accepted range is 8530 to 30330 BTU/h,
            // both ends included. Too high is a syntax error, while too low has a platform error
            // code of its own.
            const uint32_t upper = static_cast<uint32_t>(w * kBtuPerWatt);
            const uint32_t low = static_cast<uint32_t>(static_cast<float>(lower) * kBtuPerWatt);
            const uint32_t v = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
            if (v > upper) return VELMAR_ERR_SYNTAX;
            if (v < low) return PLAT_ERR_PWR_BUDGET_OFF;
            // One more than the typed number is sent, so 3412 goes out as 3413. The BTU figures
            // shown are truncated: 1000 W reads as 3412, which divides back to 999.96, while 3413
            // gives 1000.25. The range tests above apply to the number as typed.
            word = std::to_string(v + 1);
        }
    }
    value = word;
    return 0;
}

// Runs in three stages: privilege, then the rule or action of the key, then the write to
// PowerMgmtInfo. An error in the first two returns before the write. Keys without a branch, such
// as the 110V acknowledgement, go directly to the write.
uint32_t PowerManagerWrite(Request &r) {
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return p;
    uint32_t s = 0;
    if (r.key.find("CHASSIS_POWER_budget_") == 0) {
        s = PowerCapValue(r, r.value);
    } else if (equalNoCase(r.key, "CHASSIS_POWER_button_disable")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        // The object enables the button and the key disables it, so the opposite digit is written.
        // readChassisPower flips it back through kListKeys.
        r.value = v == 0 ? "1" : "0";
    } else if (equalNoCase(r.key, "CHASSIS_POWER_max_conservation_mode")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        // The action on the power manager comes first, and the setting is written only if it
        // succeeds. A refused action therefore leaves the property set unwritten.
        s = Effect([&] { return mms_pwrmgmt_max_conservation_mode_set(v, 600, r.sid); });
    } else if (equalNoCase(r.key, "CHASSIS_POWER_external_management_mode")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        s = Effect([&] { return mms_pwrmgmt_external_management_mode_set(v, 600, r.sid); });
    } else if (equalNoCase(r.key, "CHASSIS_POWER_ac_recovery_mode")) {
        const int v = Switch01(r.value);
        if (v < 0) return VELMAR_ERR_SYNTAX;
        s = Effect([&] { return mms_pwrmgmt_acpowerrecovery_set(v, r.sid); });
    } else if (equalNoCase(r.key, kSledButtonKey) && IsSledChassis()) {
        // the servers' power buttons: the key holds the opposite sense; the configuration manager takes the
        // setting first (and judges other values)
        if (r.value == "0") r.value = "1";
        else if (r.value == "1") r.value = "0";
        s = SetByNameChecked(r.sid, CFG_WAIT_SPECIAL, velmar::cfgq::specialWrite(), r.key, r.value);
    }
    // Covers the cap rules, the mode actions and the sled button setting alike: whichever of them
    // failed, its code is returned and nothing is written to the property set.
    if (s != 0) return s;
    return WritePair(r, "SYSTEM", "PowerMgmtInfo");
}

// The watermark and energy-counter resets: actions of the power manager, not settings it keeps.
bool isClearKey(std::string_view key) {
    return equalNoCase(key, "ClearWaterMark") || equalNoCase(key, "acEnergyClear");
}

uint32_t writeChassisPower(Request &r) {
    if (isClearKey(r.key)) {
        // These keys return before reaching PowerManagerWrite, so the privilege has to be tested
        // here as well, and before the value is looked at.
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        // A reset has no off state: "1" triggers it and other text is a syntax error.
        if (r.value != "1") return Tail(r, VELMAR_ERR_SYNTAX);
        const bool marks = equalNoCase(r.key, "ClearWaterMark");
        return Tail(
            r, Effect([&] { return marks ? mms_power_ac_watermarks_clear(r.sid) : mms_power_ac_kwh_clear(r.sid); }));
    }
    if (equalNoCase(r.key, "psuRedundancy")) {
        long n = 0;
        if (validateLI(r.value.c_str(), &n, 1) != 0) {
            VelmarError("%s", cfgwrite::kInvalidValue);
            return Tail(r, VELMAR_ERR_REFUSED_STATE);
        }
        // The shared-storage chassis does not take redundancy 0; the other families pass it on.
        if (n == 0 && IsSharedStorageChassis()) return Tail(r, VELMAR_ERR_SYNTAX);
        // The parsed number replaces the typed text, so the property set receives its plain
        // decimal form.
        r.value = std::to_string(n);
        return Tail(r, WritePair(r, "SYSTEM", "PSUInfo"));
    }
    // Written to PSUInfo, although readChassisPower finds this key in PowerMgmtInfo.
    if (equalNoCase(r.key, "psuDynEng")) return Tail(r, WritePair(r, "SYSTEM", "PSUInfo"));
    // The prefix test sends the budget, mode and button keys to the power manager's rules. The
    // sled button key starts differently and needs its own test. Keys that match nothing here get
    // the plain write.
    if (r.key.find("CHASSIS_POWER_") == 0 || equalNoCase(r.key, kSledButtonKey)) return Tail(r, PowerManagerWrite(r));
    return PlainWrite(r);
}

// Every setting of the group is one the power manager keeps and judges (the value as the write sends it); the
// resets are judged by the write's own rule.
uint32_t powerSettingRule(const Request &r) {
    return isClearKey(r.key) ? 0u : mms_pwrmgmt_setting_check(std::string(r.key).c_str(), r.value.c_str());
}

// ---------------------------------------------------------------- objects of one family

constexpr const char *kSledPowerButton = "cfgChassisSledPowerButtonEnable";
constexpr const char *k110V = "cfgChassisAllow110VACOperation";
constexpr const char *k110VTime = "cfgChassisAllow110VACOperationTimestamp";
constexpr const char *kPerformance = "cfgChassisPerformanceOverRedundancy";
constexpr const char *kExternalMode = "cfgChassisServerBasedPowerMgmtMode";
constexpr const char *kDynamicEngagement = "cfgChassisDynamicPSUEngagementEnable";
// The allocation and capacity figures and the watermark reset, which the sled chassis does not have.
constexpr const char *kSledHidden[] = {"cfgChassisInPowerServerAllocation", "cfgChassisInfrastructureInPowerAllocation",
                                       "cfgChassisTotalInPowerAvailable", "cfgChassisStandbyInPowerCapacity",
                                       "cfgChassisPowerClear"};

// The bit next to an object is the one powerRefuseLocal tests for the same name, and 0 marks an
// object refused there on the sled chassis without a bit test. Keep both in step when adding an
// object.
constexpr HiddenObject kPowerHidden[] = {
    {HiddenWhere::OnSled, kDynamicEngagement, 0x4u}, {HiddenWhere::OnSled, kPerformance, 0x2u},
    {HiddenWhere::OnSled, kExternalMode, 0x1u},      {HiddenWhere::OnSled, k110V, 0x10u},
    {HiddenWhere::OnSled, k110VTime, 0x10u},         {HiddenWhere::OnSled, kSledHidden[0], 0},
    {HiddenWhere::OnSled, kSledHidden[1], 0},        {HiddenWhere::OnSled, kSledHidden[2], 0},
    {HiddenWhere::OnSled, kSledHidden[3], 0},        {HiddenWhere::OnSled, kSledHidden[4], 0},
};

bool keyIs(const ConfigObjectEntry &row, std::string_view key) { return equalNoCase(row.cfgKey, key); }

// The servers' power buttons are a setting of the sled chassis: on the other families the lookups find no such
// object, as if the mapping table had no row for it.
bool powerRowAbsent(const ConfigObjectEntry &row) { return keyIs(row, kSledButtonKey) && !IsSledChassis(); }

bool powerLeftOut(const ConfigObjectEntry &row, Form form, const BladeLoc &) {
    // The watermark reset is the one write-only row dropped, and on the sled chassis alone,
    // matching cfgChassisPowerClear in kSledHidden.
    if (form == Form::WriteOnly) return IsSledChassis() && keyIs(row, "ClearWaterMark");
    if (form != Form::ReadOnly) return false;
    // Each of the four figures has its own bit in the platform record. With powerBudgetRows at
    // 0x18, ServerAllocation and BaseConsumption are kept, while AvailablePower and RemainingPower
    // are left out.
    const uint32_t rows = _gPlatInfo()->powerBudgetRows;
    if (keyIs(row, "ServerAllocation")) return (rows & 0x8u) == 0;
    if (keyIs(row, "BaseConsumption")) return (rows & 0x10u) == 0;
    if (keyIs(row, "AvailablePower")) return (rows & 0x20u) == 0;
    if (keyIs(row, "RemainingPower")) return (rows & 0x40u) == 0;
    return false;
}

bool powerNotHere(const ConfigObjectEntry &row, const BladeLoc &) {
    // These four keys answer true without a look at the platform record; for the two keys below a
    // clear feature bit decides.
    for (const char *k : {"CHASSIS_POWER_110V_acknowledge", "CHASSIS_POWER_110V_acknowledge_timestamp",
                          "CHASSIS_POWER_performance_over_redundancy", "CHASSIS_POWER_epp_enable"})
        if (keyIs(row, k)) return true;
    const uint32_t pf = _gPlatInfo()->powerFeatures;
    if (keyIs(row, "psuDynEng")) return (pf & 0x4u) == 0;
    if (keyIs(row, "CHASSIS_POWER_external_management_mode")) return (pf & 0x1u) == 0;
    return false;
}

void powerObject(const char *object, const BladeLoc &, VelmarStatus &status) {
    // The presence test runs only where the platform supports multinode sleds and the object is
    // the sled button, so other requests skip the chassis query.
    if (_gPlatInfo()->multinodeSledSupport != 0 && equalNoCase(object, kSledPowerButton) &&
        !isSuloPresentInTheChassis()) {
        velmar_debug_print("Sulo not present in the chassis");
        refuse(status, "The specified object is only supported for chassis with a multinode sled present.");
    }
    if (IsSharedStorageChassis() &&
        (equalNoCase(object, k110V) || equalNoCase(object, k110VTime) || equalNoCase(object, kPerformance)))
        refuse(status, "Invalid object specified.");
}

// Returns 0 when the object may be used, otherwise prints the message itself and returns the
// error. Two families have rules: shared storage tests the 110V and performance objects, and the
// sled chassis tests these and more.
uint32_t powerRefuseLocal(const char *object) {
    const PlatInfo *p = _gPlatInfo();
    auto is = [&](const char *o) { return equalNoCase(object, o); };
    auto refused = [] {
        VelmarError("%s", cfgwrite::kInvalidObjectName);
        return uint32_t{VELMAR_ERR_INVALID_OBJECT};
    };
    const bool v110 = is(k110V) || is(k110VTime);
    if (IsSharedStorageChassis()) {
        // A set feature bit lifts the refusal. With powerFeatures at 0x2 the performance object
        // passes, while both 110V objects are refused because 0x10 is clear.
        if ((p->powerFeatures & 0x10u) == 0 && v110) return refused();
        if ((p->powerFeatures & 0x2u) == 0 && is(kPerformance)) return refused();
    }
    // Families other than the sled chassis are finished at this point; the rules below apply to
    // the sled chassis only.
    if (!IsSledChassis()) return 0;
    if ((p->powerFeatures & 0x10u) == 0 && v110) return refused();
    if ((p->powerFeatures & 0x2u) == 0 && is(kPerformance)) return refused();
    if ((p->powerFeatures & 0x1u) == 0 && is(kExternalMode)) return refused();
    if ((p->powerFeatures & 0x4u) == 0 && is(kDynamicEngagement)) return refused();
    for (const char *h : kSledHidden)
        if (is(h)) return refused();
    // Tested last because it depends on the hardware present and not on the platform record, and
    // it has a message that says so.
    if (is(kSledPowerButton) && isSuloPresentInTheChassis() == 0) {
        velmar_debug_print("Sulo not present in the chassis for prop : cfgchassissledpowerbuttonenable");
        VelmarError("The specified object is only supported for chassis with a multinode sled present.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    return 0;
}

// The energy-proportional power setting exists on the blade enclosure only, whatever group names it.
constexpr AnyGroupObject kPowerAnyGroup[] = {{"cfgChassisEPPEnable", false}};

} // namespace

// Reads and writes go by key, while the getconfig and config hooks compare object names. A new
// object with a restriction may therefore need an entry in both kinds of function.
constinit const GroupBehaviour kChassisPower{.hidden = kPowerHidden,
                                             .rowAbsent = powerRowAbsent,
                                             .read = readChassisPower,
                                             .write = writeChassisPower,
                                             .valueRule = powerSettingRule,
                                             .display = {.leftOut = powerLeftOut, .notHere = powerNotHere},
                                             .getconfig = {.object = powerObject},
                                             .config = {.refuseLocal = powerRefuseLocal},
                                             .anyGroup = kPowerAnyGroup};

} // namespace velmar::cfggroup
