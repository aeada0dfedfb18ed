// Power manager: chassis, server, I/O module and KVM power over simulated time, power priorities and the
// chassis power queries. Nothing here touches this machine: states are facts of the store, moved by the
// simulated clock that OSSleep advances.
#include "power_mgr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "power_state.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"

namespace sim {
namespace {

constexpr uint32_t kPrivChassisControl = 0x10;
constexpr uint32_t kPrivServerAdmin = 0x40;

// Statuses of the power manager.
constexpr uint32_t kAlreadyOff = 0x5510;
constexpr uint32_t kAlreadyOn = 0x5511;
constexpr uint32_t kInReset = 0x5512;
constexpr uint32_t kInCycle = 0x5513;
constexpr uint32_t kPreviousInProgress = 0x5515;
constexpr uint32_t kServerNotPresent = 0x5202;
constexpr uint32_t kServerNotReady = 0x5203;
constexpr uint32_t kServerAlreadyOn = 0x5204;
constexpr uint32_t kServerBusy = 0x5210;
constexpr uint32_t kServerAlreadyOff = 0x5211;
constexpr uint32_t kChassisOff = 0x5215;
constexpr uint32_t kExtensionSlot = 0x5216;
constexpr uint32_t kInvalidValue = 0x2E20;

// Durations of the power operations (profile facts "powertiming"/"chassis", milliseconds).
int64_t timing(const char *name, int64_t def) { return factInt("powertiming", "chassis", name, def); }

struct PowerOp {
    std::string state;  // settled state before the operation: "on" or "off"
    std::string op;     // operation word, empty when none
    int64_t start = 0, offAt = 0, onAt = 0, end = 0;
    std::string final;  // state once the operation has ended
};

PowerOp readOp(const std::string &id, const char *defState = "on") {
    PowerOp p;
    p.state = factOr("power", id, "state", defState);
    p.op = factOr("power", id, "op", "");
    p.start = factInt("power", id, "opStart", 0);
    p.offAt = factInt("power", id, "opOffAt", 0);
    p.onAt = factInt("power", id, "opOnAt", 0);
    p.end = factInt("power", id, "opEnd", 0);
    p.final = factOr("power", id, "opFinal", p.state);
    return p;
}

enum class Phase { Steady, PoweringOff, Off, PoweringOn, Held };

// Where the target stands now: the settled state it shows and the phase of its operation.
struct Now {
    bool on = false;
    bool busy = false;
    Phase phase = Phase::Steady;
    double progress = 0;  // of the powering-on phase
};

Now current(const PowerOp &p, int64_t now) {
    Now n;
    if (p.op.empty() || now >= p.end) {
        n.on = (p.op.empty() ? p.state : p.final) == "on";
        return n;
    }
    n.busy = true;
    n.on = p.state == "on";
    if (now < p.start) return n;  // scheduled, not begun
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

bool schedule(const std::string &id, const std::string &op, int64_t start, int64_t offAt, int64_t onAt, int64_t end,
              const std::string &final) {
    // The operation it replaces leaves the state it has reached.
    const PowerOp before = readOp(id);
    if (!before.op.empty() && !setFact("power", id, "state", current(before, clockMs()).on ? "on" : "off")) return false;
    return setFact("power", id, "op", op) && setFact("power", id, "opStart", std::to_string(start)) &&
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
    if (pending == word && word == "reset") return kInReset;
    if (pending == word && word == "powercycle") return kInCycle;
    return kPreviousInProgress;
}

// Powers the servers that are on down one after the other (lowest priority first), from start; returns when
// the last one is off. Servers that went down are marked to come back with the chassis.
int64_t serversDown(int64_t start, bool graceful, bool &ok) {
    const int64_t stagger = graceful ? timing("serverStaggerMs", 2000) : 0;
    const int64_t down = graceful ? timing("serverDownMs", 10000) : timing("serverHardOffMs", 1000);
    int64_t t = start, last = start;
    for (const std::string &loc : serversByPriority(true)) {
        ok = settle(loc, start) && ok;
        if (!currentOf(loc).on) continue;
        ok = schedule(loc, "powerdown", t, t + down, t + down, t + down, "off") && ok;
        ok = setFact("power", loc, "resume", "1") && ok;
        last = std::max(last, t + down);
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
        else
            ok = schedule(loc, "powerup", t, t, t, t + up, "on") && ok;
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
    case Phase::PoweringOn: return CHASSIS_POWER_STATE_POWERING_ON + std::min(2u, static_cast<uint32_t>(n.progress * 3));
    case Phase::Held: return CHASSIS_POWER_STATE_ON;
    case Phase::Steady: break;
    }
    return n.on ? CHASSIS_POWER_STATE_ON : CHASSIS_POWER_STATE_OFF;
}

uint32_t serverPowerCode(const std::string &loc) {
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
    if (uint32_t r = requirePrivileges(sid, kPrivChassisControl); r != 0) return r;
    const std::string word = wordOf(text, "powerAction");
    if (word != "powerup" && word != "powerdown" && word != "powercycle" && word != "reset" &&
        word != "nongraceshutdown")
        return kInvalidValue;
    Tx tx;
    const int64_t now = clockMs();
    bool ok = settle("chassis", now);
    const PowerOp p = readOp("chassis");
    const Now n = current(p, now);
    if (n.busy) return busyStatus(p.op, word);
    if (word == "powerup") {
        if (n.on) return kAlreadyOn;
        const int64_t up = now + timing("chassisUpMs", 20000);
        ok = schedule("chassis", "powerup", now, now, now, up, "on") && ok;
        serversUp(up, ok);
    } else if (!n.on) {
        return kAlreadyOff;
    } else if (word == "reset") {
        const int64_t end = now + timing("chassisResetMs", 15000);
        ok = schedule("chassis", "reset", now, end, end, end, "on") && ok;
    } else {
        const bool graceful = word != "nongraceshutdown";
        const int64_t serversOff = serversDown(now, graceful, ok);
        const int64_t off = serversOff + timing(graceful ? "chassisDownMs" : "chassisHardOffMs", graceful ? 10000 : 2000);
        if (word == "powercycle") {
            const int64_t on = off + timing("chassisOffMs", 5000), up = on + timing("chassisUpMs", 20000);
            ok = schedule("chassis", "powercycle", now, off, on, up, "on") && ok;
            serversUp(up, ok);
        } else {
            ok = schedule("chassis", word, now, off, off, off, "off") && ok;
        }
    }
    return finish(tx, ok, "chassis " + word, "sid " + std::to_string(sid));
}

uint32_t kvmPowerAction(uint32_t sid, const char *text) {
    if (uint32_t f = fault("IOM.powerAction")) return f;
    if (uint32_t r = requirePrivileges(sid, kPrivChassisControl); r != 0) return r;
    const std::string word = wordOf(text, "powerAction");
    if (word != "powercycle" && word != "reset") return kInvalidValue;
    Tx tx;
    const int64_t now = clockMs();
    bool ok = settle("kvm", now);
    const PowerOp p = readOp("kvm");
    const Now n = current(p, now);
    if (n.busy) return busyStatus(p.op, word);
    if (!n.on || chassisPowerCode() != CHASSIS_POWER_STATE_ON) return kAlreadyOff;
    const int64_t off = now + timing("kvmDownMs", 2000), end = off + timing("kvmUpMs", 15000);
    ok = (word == "reset" ? schedule("kvm", "reset", now, end, end, end, "on")
                          : schedule("kvm", "powercycle", now, off, off, end, "on")) && ok;
    return finish(tx, ok, "kvm " + word, "sid " + std::to_string(sid));
}

uint32_t serverPowerAction(uint32_t sid, const char *text) {
    if (uint32_t f = fault("SERVER.powerAction")) return f;
    if (uint32_t r = requirePrivileges(sid, kPrivServerAdmin); r != 0) return r;
    const std::string word = wordOf(text, "powerAction");
    const std::string num = wordOf(text, "bladeNum");
    const BladeLoc *parsed = mms_blade_str_to_clt(num.c_str());
    if (parsed == nullptr) return kServerNotPresent;
    const BladeLoc loc = *parsed;
    BladeSlotInfo slot{};
    if (uint32_t rc = bm_get_blade_slot_info(loc.slot, &slot); rc != 0) return rc;
    const std::string slotText = std::to_string(loc.slot);

    // The targets: the location itself, or every present node of a sleeve or sled named without a letter.
    std::vector<std::string> targets;
    if (slot.slotStatus == SLOT_STATUS_EMPTY) return kServerNotPresent;
    if (loc.subSlot == 0 && (slot.slotStatus == SLOT_STATUS_EXTENSION || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS))
        return kExtensionSlot;
    if (slot.slotStatus == SLOT_STATUS_STORAGE_SLED) {
        if (word != "reseat") return kInvalidValue;
        targets.push_back(slotText);
    } else if (loc.subSlot == 0 && mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(slot.slotStatus)) > 0) {
        for (const std::string &id : factIds("server"))
            if (id.size() > slotText.size() && id.compare(0, slotText.size(), slotText) == 0 &&
                std::isalpha(static_cast<unsigned char>(id[slotText.size()])) && factInt("server", id, "present", 0))
                targets.push_back(id);
    } else if (factInt("server", num, "present", 0) != 0) {
        targets.push_back(num);
    }
    if (targets.empty()) return kServerNotPresent;

    static constexpr const char *kWords[] = {"powerup", "powerdown", "graceshutdown", "powercycle", "hardreset",
                                             "reseat", "ServerResetCfg"};
    if (std::find_if(std::begin(kWords), std::end(kWords), [&](const char *w) { return word == w; }) == std::end(kWords))
        return kInvalidValue;
    if (word == "ServerResetCfg") {
        // Resetting a server controller's configuration needs configuration rights and a server that is off.
        if (uint32_t r = requirePrivileges(sid, 0x2u); r != 0) return r;
        for (const std::string &t : targets)
            if (currentOf(t).on) return 0x2F0Du;
        Tx tx;
        return finish(tx, true, "server " + num + " configuration reset", "sid " + std::to_string(sid));
    }
    if (word != "reseat" && chassisPowerCode() != CHASSIS_POWER_STATE_ON) return kChassisOff;

    Tx tx;
    const int64_t now = clockMs();
    bool ok = true;
    for (const std::string &t : targets) {
        ok = settle(t, now) && ok;
        if (currentOf(t).busy) return kServerBusy;
        if (factInt("server", t, "kyvraNotReady", 0) != 0 || factInt("power", t, "kyvraReadyAt", 0) > now)
            return kServerNotReady;
    }
    const int64_t up = timing("serverUpMs", 20000), down = timing("serverDownMs", 10000);
    bool acted = false;
    for (const std::string &t : targets) {
        const bool on = currentOf(t).on;
        if (word == "powerup") {
            if (on) continue;
            ok = schedule(t, "powerup", now, now, now, now + up, "on") && ok;
        } else if (word == "reseat") {
            const int64_t off = now + timing("reseatMs", 15000);
            ok = schedule(t, "reseat", now, off, off, off, "off") && ok;
        } else {
            if (!on) continue;
            if (word == "powerdown" || word == "graceshutdown") {
                const int64_t off = now + (word == "graceshutdown" ? timing("serverGraceMs", 30000) : down);
                ok = schedule(t, word, now, off, off, off, "off") && ok;
            } else if (word == "powercycle") {
                ok = schedule(t, "powercycle", now, now + down, now + down, now + down + up, "on") && ok;
            } else {
                const int64_t end = now + timing("serverResetMs", 5000);
                ok = schedule(t, "hardreset", now, end, end, end, "on") && ok;
            }
        }
        acted = true;
    }
    if (!acted) return word == "powerup" ? kServerAlreadyOn : kServerAlreadyOff;
    return finish(tx, ok, "server " + num + " " + word, "sid " + std::to_string(sid));
}

uint32_t iomPowerCycle(uint32_t n, uint32_t sid) {
    if (uint32_t f = fault("iom_set_power_state")) return f;
    if (uint32_t r = requirePrivileges(sid, kPrivChassisControl); r != 0) return r;
    if (n == 0 || n > _gPlatInfo()->numIoms || factInt("iom", std::to_string(n), "iomPresent", 0) != 1)
        return kServerNotPresent;
    if (chassisPowerCode() != CHASSIS_POWER_STATE_ON) return kChassisOff;
    const std::string id = "iom" + std::to_string(n);
    Tx tx;
    const int64_t now = clockMs();
    bool ok = settle(id, now);
    if (currentOf(id).busy) return kInCycle;
    const int64_t off = now + timing("iomDownMs", 5000), end = off + timing("iomUpMs", 60000);
    ok = schedule(id, "powercycle", now, off, off, end, "on") && ok;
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
    *priority = static_cast<uint32_t>(sim::factInt("power", std::to_string(slot), "priority", 1));
    return 0;
}

uint32_t mms_delay_autothrottle_blades(void) {
    sim::journal("event", "server auto-throttle delayed");
    return 0;
}

} // extern "C"
