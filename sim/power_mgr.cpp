// Power manager: the chassis budget and bounds, power-management modes, and the power state of the chassis,
// servers, I/O modules and KVM over simulated time (states are facts of the store, moved by the simulated clock
// that OSSleep advances; nothing here touches this machine), with the server power priorities.
#include "power_mgr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"
#include "cfg_sets.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "module_health.h"
#include "plat_info.h"
#include "plat_status.h"
#include "power_state.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace {

uint32_t powerFact(const char *op, const char *field, uint32_t *out) {
    if (out == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    auto v = sim::fact("power", "chassis", field);
    if (!v) return sim::kNotFound;
    *out = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

} // namespace

extern "C" {

uint32_t mms_power_ac_budget_get(uint32_t *watts) {
    if (watts == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("mms_power_ac_budget_get")) return f;
    auto v = sim::cfgGet("CHASSIS_POWER_budget_watts_ac");
    if (!v) return sim::kNotFound;
    *watts = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 10));
    return 0;
}

uint32_t mms_chassis_default_lowerbound_powercap_value_get(uint32_t *w) {
    return powerFact("mms_chassis_default_lowerbound_powercap_value_get", "defaultLowerBound", w);
}
uint32_t mms_power_ac_cap_ubound_get(uint32_t *w) {
    return powerFact("mms_power_ac_cap_ubound_get", "capUpperBound", w);
}
uint32_t mms_power_ac_cap_lbound_get(uint32_t *w) {
    return powerFact("mms_power_ac_cap_lbound_get", "capLowerBound", w);
}
uint32_t mms_pwrmgmt_get_max_conservation_mode(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_max_conservation_mode", "maxConservationMode", v);
}
uint32_t mms_pwrmgmt_get_max_conservation_mode_timestamp(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_max_conservation_mode_timestamp", "maxConservationModeTime", v);
}
uint32_t mms_pwrmgmt_acpowerrecovery_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_acpowerrecovery_get", "acPowerRecovery", v);
}
uint32_t mms_pwrmgmt_server_performance_over_redundancy_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_server_performance_over_redundancy_get", "performanceOverRedundancy", v);
}
uint32_t mms_pwrmgmt_get_110V_ack(uint32_t *v) { return powerFact("mms_pwrmgmt_get_110V_ack", "ack110V", v); }
uint32_t mms_pwrmgmt_get_110V_ack_timestamp(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_110V_ack_timestamp", "ack110VTime", v);
}
uint32_t mms_pwrmgmt_get_external_management_mode_timestamp(uint32_t *v) {
    return powerFact("mms_pwrmgmt_get_external_management_mode_timestamp", "externalManagementTime", v);
}
uint32_t mms_pwrmgmt_remote_logging_enable_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_remote_logging_enable_get", "remoteLogging", v);
}
uint32_t mms_pwrmgmt_remote_logging_interval_get(uint32_t *v) {
    return powerFact("mms_pwrmgmt_remote_logging_interval_get", "remoteLoggingInterval", v);
}

} // extern "C"

namespace {

// A change of the power manager: the session's rights, then one field of the power facts.
uint32_t setPower(const char *op, uint32_t sid, const char *field, const std::string &value, const char *event) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    sim::Tx tx;
    if (!sim::setFact("power", "chassis", field, value)) return sim::kStoreFailure;
    sim::journal("event", event, value);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

std::string now() { return std::to_string(static_cast<int64_t>(time(nullptr))); }

} // namespace

extern "C" {

uint32_t mms_power_ac_watermarks_clear(uint32_t sid) {
    return setPower("mms_power_ac_watermarks_clear", sid, "waterMarkClearedTime", now(), "power watermarks cleared");
}

uint32_t mms_power_ac_kwh_clear(uint32_t sid) {
    return setPower("mms_power_ac_kwh_clear", sid, "energyClearedTime", now(), "energy counter cleared");
}

uint32_t ZHCPSIsPresent(uint32_t n, uint8_t *present) {
    if (present == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ZHCPSIsPresent")) return f;
    if (n == 0 || n > _gPlatInfo()->numPsus) return sim::kNotFound;
    *present = sim::factInt("psu", std::to_string(n), "psuPresent", 0) != 0 ? 1 : 0;
    return 0;
}

uint32_t mms_pwrmgmt_max_conservation_mode_set(int mode, int, uint32_t sid) {
    if (mode != 0 && mode != 1) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("mms_pwrmgmt_max_conservation_mode_set")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (sim::factInt("power", "chassis", "externalManagementTime", 0) != 0) return PLAT_ERR_PWR_EXTERNAL_MANAGEMENT;
    sim::Tx tx;
    bool ok = sim::setFact("power", "chassis", "maxConservationMode", std::to_string(mode)) &&
              sim::setFact("power", "chassis", "maxConservationModeTime", mode ? now() : "0");
    // maximum conservation switches enhanced cooling off
    if (ok && mode == 1 && sim::cfgGet("THERMAL_ecm").value_or("0") == "1") {
        ok = sim::cfgSet("THERMAL_ecm", "0");
        sim::journal("event", "enhanced cooling off", "max power conservation");
    }
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", "max power conservation", std::to_string(mode));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t mms_pwrmgmt_external_management_mode_set(int mode, int, uint32_t sid) {
    if (mode != 0 && mode != 1) return PLAT_ERR_INVALID_VALUE;
    return setPower("mms_pwrmgmt_external_management_mode_set", sid, "externalManagementTime", mode ? now() : "0",
                    "server based power management");
}

uint32_t mms_pwrmgmt_acpowerrecovery_set(int mode, uint32_t sid) {
    if (mode != 0 && mode != 1) return PLAT_ERR_INVALID_VALUE;
    return setPower("mms_pwrmgmt_acpowerrecovery_set", sid, "acPowerRecovery", std::to_string(mode),
                    "ac power recovery");
}

uint32_t mms_pwrmgmt_remote_logging_enable_set(int enable, int, uint32_t sid) {
    if (uint32_t c = mms_pwrmgmt_setting_check("CHASSIS_POWER_remote_logging", std::to_string(enable).c_str()))
        return c;
    return setPower("mms_pwrmgmt_remote_logging_enable_set", sid, "remoteLogging", std::to_string(enable),
                    "power remote logging");
}

uint32_t mms_pwrmgmt_remote_logging_interval_set(int interval, int, uint32_t sid) {
    if (uint32_t c =
            mms_pwrmgmt_setting_check("CHASSIS_POWER_remote_logging_interval", std::to_string(interval).c_str()))
        return c;
    return setPower("mms_pwrmgmt_remote_logging_interval_set", sid, "remoteLoggingInterval", std::to_string(interval),
                    "power remote logging interval");
}

} // extern "C"

// ------------------------------------------------------------------ power settings lists
namespace sim {
namespace {

constexpr double kBtuPerWatt = 3.4121411564884;

// The watts that stand for 100 percent of the budget (the platform record's power figures).
double referenceWatts() {
    const double a = static_cast<float>(factInt("platinfo", "chassis", "powerFigureA", 0));
    const double b = static_cast<float>(factInt("platinfo", "chassis", "powerFigureB", 1));
    return b == 0 ? 0 : static_cast<double>(static_cast<uint32_t>(a * 10000.0 / b + 0.5));
}

// The budget in watts from one of the six budget keys; PLAT_ERR_INVALID_VALUE for a value that is no number.
uint32_t budgetWatts(const std::string &key, const std::string &value, uint32_t &watts) {
    char *end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || v < 0) return PLAT_ERR_INVALID_VALUE;
    if (key.find("_btuhr_") != std::string::npos) watts = static_cast<uint32_t>(v / kBtuPerWatt);
    else if (key.find("_percent_") != std::string::npos) {
        // a percentage that the present budget already reads as keeps the budget's exact watts
        const double ref = referenceWatts();
        const uint32_t now = static_cast<uint32_t>(
            std::strtoul(cfgGet("CHASSIS_POWER_budget_watts_ac").value_or("0").c_str(), nullptr, 10));
        const float shown = ref == 0 ? 0.0f : static_cast<float>(now) * 100.0f / static_cast<float>(ref) + 0.49f;
        watts = ref != 0 && static_cast<uint32_t>(shown) == static_cast<uint32_t>(v)
                    ? now
                    : static_cast<uint32_t>(v * ref / 100.0 + 0.5);
    } else watts = static_cast<uint32_t>(v);
    return 0;
}

// The power manager's answer to a new budget.
uint32_t checkBudget(uint32_t watts, bool force) {
    if (factInt("power", "chassis", "externalManagementTime", 0) != 0) return PLAT_ERR_PWR_EXTERNAL_MANAGEMENT;
    if (watts < static_cast<uint32_t>(factInt("power", "chassis", "capLowerBound", 0)))
        return PLAT_ERR_PWR_CAP_BELOW_LOWER_BOUND;
    if (watts > static_cast<uint32_t>(factInt("power", "chassis", "capUpperBound", 0xFFFFFFFF)))
        return PLAT_ERR_INVALID_VALUE;
    // below what the present servers need the budget throttles them unless it is forced
    if (!force && watts < static_cast<uint32_t>(factInt("power", "chassis", "serverDemand", 0)))
        return PLAT_ERR_PWR_BUDGET_BELOW_DEMAND;
    return 0;
}

bool isSwitch(const std::string &v) { return v == "0" || v == "1"; }

bool isBudgetKey(const std::string &key) { return key.rfind("CHASSIS_POWER_budget_", 0) == 0; }

// The settings that are power facts of their own (switches).
struct Mapped {
    const char *key, *field;
};
constexpr Mapped kPowerFacts[] = {
    {"CHASSIS_POWER_110V_acknowledge", "ack110V"},
    {"CHASSIS_POWER_performance_over_redundancy", "performanceOverRedundancy"},
    {"CHASSIS_POWER_max_conservation_mode", "maxConservationMode"},
    {"CHASSIS_POWER_ac_recovery_mode", "acPowerRecovery"},
};
const Mapped *powerFactOf(const std::string &key) {
    for (const Mapped &m : kPowerFacts)
        if (key == m.key) return &m;
    return nullptr;
}

constexpr const char *kSledButtonKey = "DEPLOY_BLADE_POWER_button_disable";

// The power manager's rule for one setting, the one place where it is written: every write of a setting (a
// settings list, a remote-logging call) and a check-only run apply it. For a budget key, watts receives the budget
// it comes to.
uint32_t checkPowerSetting(const std::string &key, const std::string &value, uint32_t &watts) {
    if (isBudgetKey(key)) {
        if (uint32_t s = budgetWatts(key, value, watts); s != 0) return s;
        const bool force = key.size() > 6 && key.compare(key.size() - 6, 6, "_force") == 0;
        return checkBudget(watts, force);
    }
    if (key == "CHASSIS_POWER_remote_logging_interval") {
        unsigned minutes = 0;
        return textkit::parseDecimal<unsigned>(value, 0, 1440, minutes) ? 0 : PLAT_ERR_INVALID_VALUE;
    }
    bool switchKey = powerFactOf(key) != nullptr || key == "CHASSIS_POWER_external_management_mode" ||
                     key == "CHASSIS_POWER_remote_logging";
    // the servers' power buttons of a sled chassis: a configuration key, which the power manager takes on
    if (key == kSledButtonKey) {
        if (!cfgExists(key)) return PLAT_ERR_INVALID_VALUE;
        switchKey = true;
    } else if (!switchKey) {
        if (!fact("powermgmt", "chassis", key)) return PLAT_ERR_INVALID_VALUE;
        switchKey = key == "CHASSIS_POWER_button_disable" || key == "CHASSIS_POWER_epp_enable" || key == "psuDynEng";
    }
    if (switchKey) return isSwitch(value) ? 0 : PLAT_ERR_INVALID_VALUE;
    if (key == "psuRedundancy" && (value.empty() || value.find_first_not_of("0123456789") != std::string::npos))
        return PLAT_ERR_INVALID_VALUE;
    return 0;
}

// One pair of a power list into the place its fact lives, once the power manager's rule has taken it.
uint32_t applyPowerPair(const std::string &key, const std::string &value) {
    uint32_t watts = 0;
    if (uint32_t s = checkPowerSetting(key, value, watts); s != 0) return s;
    if (isBudgetKey(key)) {
        const ChangeWatch watch;
        if (!cfgSet("CHASSIS_POWER_budget_watts_ac", std::to_string(watts))) return kStoreFailure;
        if (watch.changed()) journal("event", "power budget", std::to_string(watts));
        return 0;
    }
    if (const Mapped *m = powerFactOf(key)) {
        if (std::string(m->field) == "ack110V" &&
            !setFact("power", "chassis", "ack110VTime", value == "1" ? std::to_string(time(nullptr)) : "0"))
            return kStoreFailure;
        return setFact("power", "chassis", m->field, value) ? 0 : kStoreFailure;
    }
    if (key == kSledButtonKey) return cfgSet(key, value) ? 0 : kStoreFailure;
    // the mode call has recorded when the external management mode was switched on
    if (key == "CHASSIS_POWER_external_management_mode") return 0;
    return setFact("powermgmt", "chassis", key, value) ? 0 : kStoreFailure;
}

uint32_t applyPowerList(const char *op, uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault(op)) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    if (!splitList(list, items) || items.empty()) return PLAT_ERR_INVALID_VALUE;
    Tx tx;
    const ChangeWatch watch;
    for (const auto &[k, v] : items)
        if (uint32_t s = applyPowerPair(k, v); s != 0) return s;
    if (watch.changed()) journal("propchange", op, list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace

uint32_t powerMgmtSet(uint32_t sid, const char *list) { return applyPowerList("SYSTEM.PowerMgmtInfo.set", sid, list); }
uint32_t psuInfoSet(uint32_t sid, const char *list) { return applyPowerList("SYSTEM.PSUInfo.set", sid, list); }

} // namespace sim

extern "C" uint32_t mms_pwrmgmt_setting_check(const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return PLAT_ERR_INVALID_VALUE;
    uint32_t watts = 0;
    return sim::checkPowerSetting(key, value, watts);
}

namespace sim {
namespace {

// Durations of the power operations (profile facts "powertiming"/"chassis", milliseconds).
int64_t timing(const char *name, int64_t def) { return factInt("powertiming", "chassis", name, def); }

struct PowerOp {
    std::string state; // settled state before the operation: "on" or "off"
    std::string op;    // operation word, empty when none
    int64_t start = 0, offAt = 0, onAt = 0, end = 0;
    std::string final; // state once the operation has ended
};

PowerOp readOp(const std::string &id, const char *defState = "on") {
    PowerOp p;
    p.state = defState;
    bool hasFinal = false;
    // The power states are a few facts per target: the kind is read whole once and shared by every target's read.
    forEachFactId("power", [&](std::string_view target, const FactViews &facts) {
        if (target != id) return;
        const auto number = [](std::string_view v) {
            return v.empty() ? 0 : std::strtoll(std::string(v).c_str(), nullptr, 0);
        };
        for (const auto &[field, value] : facts) {
            if (field == "state") p.state = value;
            else if (field == "op") p.op = value;
            else if (field == "opStart") p.start = number(value);
            else if (field == "opOffAt") p.offAt = number(value);
            else if (field == "opOnAt") p.onAt = number(value);
            else if (field == "opEnd") p.end = number(value);
            else if (field == "opFinal") {
                p.final = value;
                hasFinal = true;
            }
        }
    });
    if (!hasFinal) p.final = p.state;
    return p;
}

enum class Phase { Steady, PoweringOff, Off, PoweringOn, Held };

// Where the target stands now: the settled state it shows and the phase of its operation.
struct Now {
    bool on = false;
    bool busy = false;
    Phase phase = Phase::Steady;
    double progress = 0; // of the powering-on phase
};

Now current(const PowerOp &p, int64_t now) {
    Now n;
    if (p.op.empty() || now >= p.end) {
        n.on = (p.op.empty() ? p.state : p.final) == "on";
        return n;
    }
    n.busy = true;
    n.on = p.state == "on";
    if (now < p.start) return n; // scheduled, not begun
    if (p.op == "hardreset" || p.op == "reset") {
        n.phase = Phase::Held;
        n.on = true;
    } else if (now < p.offAt) {
        n.phase = Phase::PoweringOff;
        n.on = true;
    } else if (now < p.onAt) {
        n.phase = Phase::Off;
        n.on = false;
    } else {
        n.phase = Phase::PoweringOn;
        n.on = false;
        n.progress = p.end > p.onAt ? static_cast<double>(now - p.onAt) / static_cast<double>(p.end - p.onAt) : 1;
    }
    return n;
}

Now currentOf(const std::string &id, const char *defState = "on") { return current(readOp(id, defState), clockMs()); }

// Settles an ended operation into the state (inside the caller's transaction).
bool settle(const std::string &id, int64_t now, const char *defState = "on") {
    PowerOp p = readOp(id, defState);
    if (p.op.empty() || now < p.end) return true;
    return setFact("power", id, "state", p.final) && setFact("power", id, "op", "");
}

// The chassis-log records of a target's power actions are written when their step happens (sim::chassisLogAt):
// "off" when the target goes off, "end" when the operation has ended.
std::string logOwner(const std::string &id) { return "power:" + id; }

bool logAtStep(const std::string &id, const char *step, int64_t at, const char *msgId,
               const std::vector<std::string> &args, const std::string &fqdd) {
    return chassisLogAt(at, logOwner(id), step, msgId, args, fqdd);
}

bool schedule(const std::string &id, const std::string &op, int64_t start, int64_t offAt, int64_t onAt, int64_t end,
              const std::string &final) {
    // The operation it replaces leaves the state it has reached.
    const PowerOp before = readOp(id);
    if (!before.op.empty() && !setFact("power", id, "state", current(before, clockMs()).on ? "on" : "off"))
        return false;
    // The record that the replaced operation left for a step still to come follows that step into this one (a
    // server going down when the chassis goes down), or goes when this operation no longer reaches it (a server
    // coming up when the chassis goes down).
    bool logged = true;
    const std::string step = chassisLogPendingStep(logOwner(id));
    if (step == "off")
        logged = op != "powerup" && op != "reset" && op != "hardreset" ? chassisLogRetime(logOwner(id), offAt)
                                                                       : chassisLogDrop(logOwner(id));
    else if (step == "end") logged = final == "on" ? chassisLogRetime(logOwner(id), end) : chassisLogDrop(logOwner(id));
    return logged && setFact("power", id, "op", op) && setFact("power", id, "opStart", std::to_string(start)) &&
           setFact("power", id, "opOffAt", std::to_string(offAt)) &&
           setFact("power", id, "opOnAt", std::to_string(onAt)) && setFact("power", id, "opEnd", std::to_string(end)) &&
           setFact("power", id, "opFinal", final);
}

std::string wordOf(const char *text, const char *key) {
    std::vector<std::pair<std::string, std::string>> items;
    if (text == nullptr || !splitList(text, items)) return {};
    for (const auto &[k, v] : items)
        if (k == key) return v;
    return {};
}

uint32_t priorityOf(const std::string &loc) {
    const BladeLoc *l = mms_blade_str_to_clt(loc.c_str());
    uint32_t prio = 0;
    if (l == nullptr || mms_blade_priority_get(l->slot, &prio) != 0) return 0;
    return prio;
}

// Present server locations (every node of the chassis), ordered by power priority, then location.
std::vector<std::string> serversByPriority(bool descending) {
    std::vector<std::string> locs;
    for (const std::string &id : factIds("server"))
        if (factInt("server", id, "present", 0) != 0) locs.push_back(id);
    std::stable_sort(locs.begin(), locs.end(), [&](const std::string &a, const std::string &b) {
        const uint32_t pa = priorityOf(a), pb = priorityOf(b);
        return descending ? pa > pb : pa < pb;
    });
    return locs;
}

uint32_t busyStatus(const std::string &pending, const std::string &word) {
    if (pending == word && word == "reset") return PLAT_ERR_PWR_IN_RESET;
    if (pending == word && word == "powercycle") return PLAT_ERR_PWR_IN_CYCLE;
    return PLAT_ERR_PWR_PREVIOUS_IN_PROGRESS;
}

// Powers the servers that are on or powering on down one after the other (lowest priority first), from start;
// returns when the last one is off. A server still off on its way up (within a power cycle, or waiting for its
// turn) stays off from then on. Servers that went down are marked to come back with the chassis.
int64_t serversDown(int64_t start, bool graceful, bool &ok) {
    const int64_t stagger = graceful ? timing("serverStaggerMs", 2000) : 0;
    const int64_t down = graceful ? timing("serverDownMs", 10000) : timing("serverHardOffMs", 1000);
    int64_t t = start, last = start;
    for (const std::string &loc : serversByPriority(true)) {
        ok = settle(loc, start) && ok;
        const PowerOp p = readOp(loc);
        const Now n = current(p, clockMs());
        const bool powered = n.on || n.phase == Phase::PoweringOn;
        if (!powered && !(n.busy && p.final == "on")) continue;
        const int64_t off = powered ? t + down : t;
        ok = schedule(loc, "powerdown", t, off, off, off, "off") && ok;
        ok = setFact("power", loc, "resume", "1") && ok;
        if (!powered) continue;
        last = std::max(last, off);
        t += stagger;
    }
    return last;
}

// Powers the servers marked to come back up one after the other (highest priority first), from start.
void serversUp(int64_t start, bool &ok) {
    const int64_t stagger = timing("serverStaggerMs", 2000), up = timing("serverUpMs", 20000);
    int64_t t = start;
    for (const std::string &loc : serversByPriority(false)) {
        if (factOr("power", loc, "resume", "0") != "1") continue;
        // A server still on its way down (a chassis power cycle) comes back up from there.
        const PowerOp p = readOp(loc);
        if (!p.op.empty() && p.end > clockMs())
            ok = schedule(loc, "powercycle", p.start, p.offAt, t, t + up, "on") && ok;
        else ok = schedule(loc, "powerup", t, t, t, t + up, "on") && ok;
        ok = setFact("power", loc, "resume", "0") && ok;
        t += stagger;
    }
}

uint32_t finish(Tx &tx, bool ok, const std::string &event, const std::string &detail) {
    if (!ok) return kStoreFailure;
    journal("event", event, detail);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace

uint32_t chassisPowerCode() {
    const Now n = currentOf("chassis");
    switch (n.phase) {
    case Phase::PoweringOff: return CHASSIS_POWER_STATE_POWERING_OFF;
    case Phase::Off: return CHASSIS_POWER_STATE_OFF;
    case Phase::PoweringOn:
        return CHASSIS_POWER_STATE_POWERING_ON + std::min(2u, static_cast<uint32_t>(n.progress * 3));
    case Phase::Held: return CHASSIS_POWER_STATE_ON;
    case Phase::Steady: break;
    }
    return n.on ? CHASSIS_POWER_STATE_ON : CHASSIS_POWER_STATE_OFF;
}

uint32_t serverPowerCode(const std::string &loc) {
    // A location that holds no server has no power state.
    if (factInt("server", loc, "present", 0) == 0) return BLADE_POWER_CODE_NONE;
    const Now n = currentOf(loc);
    switch (n.phase) {
    case Phase::PoweringOff: return BLADE_POWER_CODE_POWERING_OFF;
    case Phase::Off: return BLADE_POWER_CODE_OFF;
    case Phase::PoweringOn: return BLADE_POWER_CODE_POWERING_ON;
    case Phase::Held: return BLADE_POWER_CODE_ON;
    case Phase::Steady: break;
    }
    return n.on ? BLADE_POWER_CODE_ON : BLADE_POWER_CODE_OFF;
}

uint32_t serverPowerCommand(const std::string &loc) {
    switch (currentOf(loc).phase) {
    case Phase::PoweringOff: return BLADE_POWER_COMMAND_OFF;
    case Phase::PoweringOn: return BLADE_POWER_COMMAND_ON;
    default: return BLADE_POWER_COMMAND_NONE;
    }
}

bool powerBusy(const std::string &target) { return currentOf(target).busy; }

uint32_t chassisPowerAction(uint32_t sid, const char *text) {
    if (uint32_t f = fault("SYSTEM.powerAction")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    const std::string word = wordOf(text, "powerAction");
    if (word != "powerup" && word != "powerdown" && word != "powercycle" && word != "reset" &&
        word != "nongraceshutdown")
        return PLAT_ERR_INVALID_VALUE;
    Tx tx;
    const int64_t now = clockMs();
    bool ok = settle("chassis", now);
    const PowerOp p = readOp("chassis");
    const Now n = current(p, now);
    if (n.busy) return busyStatus(p.op, word);
    constexpr const char *kChassis = "System.Chassis.1";
    if (word == "powerup") {
        if (n.on) return PLAT_ERR_PWR_ALREADY_ON;
        const int64_t up = now + timing("chassisUpMs", 20000);
        ok = schedule("chassis", "powerup", now, now, now, up, "on") && ok;
        ok = logAtStep("chassis", "end", up, "ZHC8601", {}, kChassis) && ok;
        serversUp(up, ok);
    } else if (!n.on) {
        return PLAT_ERR_PWR_ALREADY_OFF;
    } else if (word == "reset") {
        const int64_t end = now + timing("chassisResetMs", 15000);
        ok = schedule("chassis", "reset", now, end, end, end, "on") && ok;
        ok = logAtStep("chassis", "end", end, "ZHC8604", {}, kChassis) && ok;
    } else {
        const bool graceful = word != "nongraceshutdown";
        // A non-graceful shutdown begins once the power manager has sequenced it (chassisHardOffDelayMs, 0 unless
        // the facts say otherwise); until then the chassis is still on.
        const int64_t begin = graceful ? now : now + timing("chassisHardOffDelayMs", 0);
        const int64_t serversOff = serversDown(begin, graceful, ok);
        const int64_t off =
            serversOff + timing(graceful ? "chassisDownMs" : "chassisHardOffMs", graceful ? 10000 : 2000);
        if (word == "powercycle") {
            const int64_t on = off + timing("chassisOffMs", 5000), up = on + timing("chassisUpMs", 20000);
            ok = schedule("chassis", "powercycle", now, off, on, up, "on") && ok;
            ok = logAtStep("chassis", "end", up, "ZHC8603", {}, kChassis) && ok;
            serversUp(up, ok);
        } else {
            ok = schedule("chassis", word, begin, off, off, off, "off") && ok;
            ok = logAtStep("chassis", "off", off, "ZHC8602", {}, kChassis) && ok;
        }
    }
    return finish(tx, ok, "chassis " + word, "sid " + std::to_string(sid));
}

uint32_t kvmPowerAction(uint32_t sid, const char *text) {
    if (uint32_t f = fault("IOM.powerAction")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    const std::string word = wordOf(text, "powerAction");
    if (word != "powercycle" && word != "reset") return PLAT_ERR_INVALID_VALUE;
    Tx tx;
    const int64_t now = clockMs();
    bool ok = settle("kvm", now);
    const PowerOp p = readOp("kvm");
    const Now n = current(p, now);
    if (n.busy) return busyStatus(p.op, word);
    if (!n.on || chassisPowerCode() != CHASSIS_POWER_STATE_ON) return PLAT_ERR_PWR_ALREADY_OFF;
    const int64_t off = now + timing("kvmDownMs", 2000), end = off + timing("kvmUpMs", 15000);
    ok = (word == "reset" ? schedule("kvm", "reset", now, end, end, end, "on")
                          : schedule("kvm", "powercycle", now, off, off, end, "on")) &&
         ok;
    return finish(tx, ok, "kvm " + word, "sid " + std::to_string(sid));
}

namespace {

// The targets of a server power action: the location itself, or every present node of a sleeve or sled named
// without a letter; 0, or the status that refuses the location.
uint32_t serverTargets(const std::string &num, const std::string &word, std::vector<std::string> &targets) {
    const BladeLoc *parsed = mms_blade_str_to_clt(num.c_str());
    if (parsed == nullptr) return PLAT_ERR_SERVER_NOT_PRESENT;
    const BladeLoc loc = *parsed;
    BladeSlotInfo slot{};
    if (uint32_t rc = bm_get_blade_slot_info(loc.slot, &slot); rc != 0) return rc;
    const std::string slotText = std::to_string(loc.slot);
    if (slot.slotStatus == SLOT_STATUS_EMPTY) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (loc.subSlot == 0 &&
        (slot.slotStatus == SLOT_STATUS_EXTENSION || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS))
        return PLAT_ERR_EXTENSION_SLOT;
    if (slot.slotStatus == SLOT_STATUS_STORAGE_SLED) {
        if (word != "reseat") return PLAT_ERR_INVALID_VALUE;
        targets.push_back(slotText);
    } else if (loc.subSlot == 0 && mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(slot.slotStatus)) > 0) {
        for (const std::string &id : factIds("server"))
            if (id.size() > slotText.size() && id.compare(0, slotText.size(), slotText) == 0 &&
                std::isalpha(static_cast<unsigned char>(id[slotText.size()])) && factInt("server", id, "present", 0))
                targets.push_back(id);
    } else if (factInt("server", num, "present", 0) != 0) {
        targets.push_back(num);
    }
    return targets.empty() ? PLAT_ERR_SERVER_NOT_PRESENT : 0;
}

// The record of a server's power step ("Server <loc> was powered off.").
bool logServerStep(const std::string &t, const char *step, int64_t at, const char *msgId) {
    return logAtStep(t, step, at, msgId, {t}, "System.Modular." + t);
}

// Schedules the action on one target from now, with its record; false when the target is already where the
// action leads.

bool scheduleServerAction(const std::string &t, const std::string &word, int64_t now, bool &ok) {
    const int64_t up = timing("serverUpMs", 20000), down = timing("serverDownMs", 10000);
    const bool on = currentOf(t).on;
    const auto log = [&](const char *step, int64_t at, const char *msgId) {
        ok = logServerStep(t, step, at, msgId) && ok;
    };
    if (word == "powerup") {
        if (on) return false;
        ok = schedule(t, "powerup", now, now, now, now + up, "on") && ok;
        log("end", now + up, "SRV0101");
    } else if (word == "reseat") {
        const int64_t off = now + timing("reseatMs", 15000);
        ok = schedule(t, "reseat", now, off, off, off, "off") && ok;
    } else if (!on) {
        return false;
    } else if (word == "powerdown" || word == "graceshutdown") {
        const int64_t off = now + (word == "graceshutdown" ? timing("serverGraceMs", 30000) : down);
        ok = schedule(t, word, now, off, off, off, "off") && ok;
        log("off", off, "SRV0102");
    } else if (word == "powercycle") {
        ok = schedule(t, "powercycle", now, now + down, now + down, now + down + up, "on") && ok;
        log("end", now + down + up, "SRV0103");
    } else {
        const int64_t end = now + timing("serverResetMs", 5000);
        ok = schedule(t, "hardreset", now, end, end, end, "on") && ok;
        log("end", end, "SRV0104");
    }
    return true;
}

} // namespace

uint32_t serverPowerAction(uint32_t sid, const char *text) {
    if (uint32_t f = fault("SERVER.powerAction")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_SERVER_ADMIN); r != 0) return r;
    const std::string word = wordOf(text, "powerAction");
    const std::string num = wordOf(text, "bladeNum");
    std::vector<std::string> targets;
    if (uint32_t rc = serverTargets(num, word, targets); rc != 0) return rc;

    static constexpr const char *kWords[] = {"powerup",   "powerdown", "graceshutdown", "powercycle",
                                             "hardreset", "reseat",    "ServerResetCfg"};
    if (std::find_if(std::begin(kWords), std::end(kWords), [&](const char *w) { return word == w; }) ==
        std::end(kWords))
        return PLAT_ERR_INVALID_VALUE;
    if (word == "ServerResetCfg") {
        // Resetting a server controller's configuration needs configuration rights and a server that is off.
        if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
        for (const std::string &t : targets)
            if (currentOf(t).on) return PLAT_ERR_SERVER_POWERED_ON;
        Tx tx;
        return finish(tx, true, "server " + num + " configuration reset", "sid " + std::to_string(sid));
    }
    if (word != "reseat" && chassisPowerCode() != CHASSIS_POWER_STATE_ON) return PLAT_ERR_CHASSIS_POWERED_OFF;

    Tx tx;
    const int64_t now = clockMs();
    bool ok = true;
    for (const std::string &t : targets) {
        ok = settle(t, now) && ok;
        // A forced power-down overrides a graceful shutdown that is under way.
        if (currentOf(t).busy && !(word == "powerdown" && readOp(t).op == "graceshutdown"))
            return PLAT_ERR_ACTION_IN_PROGRESS;
        if (factInt("server", t, "kyvraNotReady", 0) != 0 || factInt("power", t, "kyvraReadyAt", 0) > now)
            return PLAT_ERR_SERVER_NOT_READY;
    }
    bool acted = false;
    for (const std::string &t : targets) acted = scheduleServerAction(t, word, now, ok) || acted;
    if (!acted) return word == "powerup" ? PLAT_ERR_ALREADY_ON : PLAT_ERR_ALREADY_OFF;
    return finish(tx, ok, "server " + num + " " + word, "sid " + std::to_string(sid));
}

bool serversForcedOff() {
    const int64_t now = clockMs(), hardOff = timing("serverHardOffMs", 1000);
    bool ok = true;
    for (const std::string &loc : serversByPriority(true)) {
        if (!serverAt(loc)) continue; // a storage sled holds no server
        ok = settle(loc, now) && ok;
        const PowerOp p = readOp(loc);
        const Now n = current(p, now);
        // A server that is on goes down; one on its way up stays off from here (its record of coming up goes).
        if (!n.on && !(n.busy && p.final == "on")) continue;
        // One already going down is off by the end of its own power-down at the latest.
        const int64_t off = !n.on                           ? now
                            : n.phase == Phase::PoweringOff ? std::min(p.offAt, now + hardOff)
                                                            : now + hardOff;
        ok = schedule(loc, "powerdown", now, off, off, off, "off") && ok;
        if (n.on) ok = logServerStep(loc, "off", off, "SRV0102") && ok;
    }
    return ok;
}

uint32_t iomPowerCycle(uint32_t n, uint32_t sid) {
    if (uint32_t f = fault("iom_set_power_state")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    if (n == 0 || n > _gPlatInfo()->numIoms || factInt("iom", std::to_string(n), "iomPresent", 0) != 1)
        return PLAT_ERR_SERVER_NOT_PRESENT;
    if (chassisPowerCode() != CHASSIS_POWER_STATE_ON) return PLAT_ERR_CHASSIS_POWERED_OFF;
    const std::string id = "iom" + std::to_string(n);
    Tx tx;
    const int64_t now = clockMs();
    bool ok = settle(id, now);
    if (currentOf(id).busy) return PLAT_ERR_PWR_IN_CYCLE;
    const int64_t off = now + timing("iomDownMs", 5000), end = off + timing("iomUpMs", 60000);
    ok = schedule(id, "powercycle", now, off, off, end, "on") && ok;
    ok = logAtStep(id, "end", end, "IOM0101", {"switch-" + std::to_string(n)}, "") && ok;
    return finish(tx, ok, "switch-" + std::to_string(n) + " powercycle", "sid " + std::to_string(sid));
}

uint32_t iomFabricState(uint32_t n) {
    const Now s = currentOf("iom" + std::to_string(n));
    if (s.busy) return IOM_FABRIC_STATE_TRANSITION;
    return s.on ? 1u : 0u;
}

uint32_t iomStatusWord(uint32_t n) {
    const Now s = currentOf("iom" + std::to_string(n));
    return !s.busy && s.on && chassisPowerCode() == CHASSIS_POWER_STATE_ON ? IOM_STATUS_READY : 2u;
}

} // namespace sim

extern "C" {

uint32_t getChassisPowerStatus(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("getChassisPowerStatus")) return f;
    return sim::copyOut(std::to_string(sim::chassisPowerCode()), buf, size);
}

uint32_t mms_pwrmgmt_chassis_power_state_get(uint32_t *state) {
    if (state == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("mms_pwrmgmt_chassis_power_state_get")) return f;
    *state = sim::chassisPowerCode();
    return 0;
}

int IsChassisOn(void) { return sim::chassisPowerCode() == CHASSIS_POWER_STATE_ON ? 1 : 0; }

uint32_t mms_blade_priority_min_get(uint32_t *min) {
    if (min == nullptr) return sim::kNotFound;
    *min = static_cast<uint32_t>(sim::factInt("powertiming", "chassis", "priorityMin", 1));
    return 0;
}

uint32_t mms_blade_priority_max_get(uint32_t *max) {
    if (max == nullptr) return sim::kNotFound;
    *max = static_cast<uint32_t>(sim::factInt("powertiming", "chassis", "priorityMax", 9));
    return 0;
}

uint32_t mms_blade_priority_get(uint32_t slot, uint32_t *priority) {
    if (priority == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("mms_blade_priority_get")) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    *priority = static_cast<uint32_t>(sim::factInt("server", std::to_string(slot), "bladePriority", 1));
    return 0;
}

uint32_t mms_delay_autothrottle_blades(void) {
    sim::journal("event", "server auto-throttle delayed");
    return 0;
}

// ------------------------------------------------------------------ service and manufacturing operations
// The power-supply event logging switch is "power chassis celLoggingOff"; the power check bypass is
// "power chassis bladePowerCheckDisabled" with the controller time of its last change in
// "bladePowerCheckChanged". The manufacturing test reads the power supplies' facts: a present supply passes
// unless its health word is above 2 (or "psu <n> mfgIssue" names a fault); an absent one is reported, not
// counted.

uint32_t mms_pwrmgmt_chassis_shutdown_nongraceful(uint32_t sid) {
    if (uint32_t f = sim::fault("mms_pwrmgmt_chassis_shutdown_nongraceful")) return f;
    const uint32_t s = sim::chassisPowerAction(sid, "powerAction=nongraceshutdown");
    // Any operation still running on the chassis refuses a second one.
    if (s == PLAT_ERR_PWR_IN_RESET || s == PLAT_ERR_PWR_IN_CYCLE || s == PLAT_ERR_PWR_PREVIOUS_IN_PROGRESS)
        return PLAT_ERR_PWR_OPERATION_IN_PROGRESS;
    return s;
}

uint32_t mms_pwrmgmt_mfg_set_power_cel_logging_off(uint32_t off) {
    if (uint32_t f = sim::fault("mms_pwrmgmt_mfg_set_power_cel_logging_off")) return f;
    sim::Tx tx;
    if (!tx.ok() || !sim::setFact("power", "chassis", "celLoggingOff", off ? "1" : "0")) return sim::kStoreFailure;
    sim::journal("event", off ? "power supply event logging off" : "power supply event logging on", "");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t mms_power_manufacturing_test(char *report, uint32_t size, uint32_t *issues) {
    if (report == nullptr || size == 0 || issues == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("mms_power_manufacturing_test")) return f;
    std::string text;
    uint32_t found = 0;
    for (uint32_t n = 1; n <= _gPlatInfo()->numPsus; ++n) {
        const std::string id = std::to_string(n);
        std::string line = "PS-" + id + ": ";
        if (sim::factInt("psu", id, "psuPresent", 0) == 0) {
            line += "not present";
        } else if (auto issue = sim::fact("psu", id, "mfgIssue"); issue && !issue->empty()) {
            line += "FAIL (" + *issue + ")";
            ++found;
        } else if (sim::moduleHealth(sim::Module{sim::ModuleKind::kPsu, id}) != sim::Health::kOk) {
            line += "FAIL (health " + sim::factOr("psu", id, "psuHealth", "") + ")";
            ++found;
        } else {
            line += "PASS";
        }
        if (!text.empty()) text += "\n";
        text += line;
    }
    *issues = found;
    sim::journal("event", "power supply manufacturing test", std::to_string(found));
    return sim::copyOut(text, report, size) == 0 ? 0 : PLAT_ERR_INVALID_VALUE;
}

uint32_t mms_pwrmgmt_get_blade_power_checking_disable(uint32_t *disabled, uint32_t *time) {
    if (disabled == nullptr || time == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("mms_pwrmgmt_get_blade_power_checking_disable")) return f;
    *disabled = static_cast<uint32_t>(sim::factInt("power", "chassis", "bladePowerCheckDisabled", 0));
    *time = static_cast<uint32_t>(sim::factInt("power", "chassis", "bladePowerCheckChanged", 0));
    return 0;
}

uint32_t mms_pwrmgmt_set_blade_power_checking_disable(uint32_t disabled, int, uint32_t sid) {
    if (uint32_t f = sim::fault("mms_pwrmgmt_set_blade_power_checking_disable")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    if (disabled > 1) return PLAT_ERR_INVALID_VALUE;
    sim::Tx tx;
    if (!tx.ok() || !sim::setFact("power", "chassis", "bladePowerCheckDisabled", std::to_string(disabled)) ||
        !sim::setFact("power", "chassis", "bladePowerCheckChanged", std::to_string(sim::controllerTime())))
        return sim::kStoreFailure;
    sim::journal("event", disabled ? "server power check bypassed" : "server power check restored", "");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"

namespace sim {

// The statistics start where the watermarks and the energy counter were last cleared (seconds since the epoch,
// shown in the controller's UTC time text).
std::string powerStatisticsList() {
    auto stamp = [](const char *field) {
        const time_t t = static_cast<time_t>(factInt("power", "chassis", field, 0));
        struct tm tmv {};
        char text[32] = "";
        if (t > 0 && gmtime_r(&t, &tmv) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S %m/%d/%Y", &tmv);
        return std::string(text);
    };
    const std::string powerStart = stamp("waterMarkClearedTime"), energyStart = stamp("energyClearedTime");
    return "acPowerHiStartTime=" + powerStart + ",acPowerLoStartTime=" + powerStart +
           ",acEnergyStartTime=" + energyStart;
}

} // namespace sim
