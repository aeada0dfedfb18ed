// The health of the chassis's modules (sim/module_health.h). Each kind of module keeps its health in one fact,
// in the words its reports decode:
//   servers, storage sleds  `server <loc> bladeHealth`      3 ok, 4 warning, any other word critical
//   power supplies          `psu <n> psuHealth`             0 ok (10 no supply), 2 warning, any other critical
//   fans and blowers        `fan <n> FanOperationalStatus`  2 ok on the blade enclosure, 1 (or 0, unknown)
//                                                           elsewhere; 4 warning, any other critical
//   I/O modules             `iom <n> iomHealth`             3 ok (1 unknown), 4 warning, any other critical
//   controller units        `zhcunit <n> health`            3 ok, 4 warning, 5 and 6 critical, others unknown
//   the chassis             `chassis chassis health`        as the controller units
//   the KVM                 `kvm 1 lkvmHealth`              3 ok, 4 warning, any other critical
// A change of level of a present module is a chassis-log record: the message of its new level, or of its
// recovery, from the registry (the same texts the active error service shows).
#include "module_health.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "blade_loc.h"
#include "chassis_family.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "plat_status.h"
#include "sim.h"
#include "store.h"
#include "text_kit.h"

namespace sim {
namespace {

bool bladeFamily() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE; }
bool storageFamily() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_SHARED_STORAGE; }

// Where a kind keeps its health, and the words of its levels.
struct HealthFact {
    const char *kind, *field;
};

HealthFact healthFact(const Module &m) {
    switch (m.kind) {
    case ModuleKind::kServer:
    case ModuleKind::kStorageSled: return {"server", "bladeHealth"};
    case ModuleKind::kPsu: return {"psu", "psuHealth"};
    case ModuleKind::kFan: return {"fan", "FanOperationalStatus"};
    case ModuleKind::kIom: return {"iom", "iomHealth"};
    case ModuleKind::kZhc: return {"zhcunit", "health"};
    case ModuleKind::kChassis: return {"chassis", "health"};
    case ModuleKind::kKvm: return {"kvm", "lkvmHealth"};
    }
    return {"", ""};
}

std::string factId(const Module &m) {
    if (m.kind == ModuleKind::kChassis) return "chassis";
    if (m.kind == ModuleKind::kKvm) return "1";
    return m.id;
}

int64_t fanOkWord() { return bladeFamily() ? PLAT_FAN_STATUS_BLADE_OK : PLAT_FAN_STATUS_OK; }

int64_t wordOf(const Module &m, Health level) {
    struct Words {
        int64_t ok, warning, critical;
    };
    Words w{PLAT_HEALTH_OK, PLAT_HEALTH_NON_CRITICAL, PLAT_HEALTH_CRITICAL};
    if (m.kind == ModuleKind::kPsu) w = {PLAT_PSU_HEALTH_OK, PLAT_PSU_HEALTH_DEGRADED, PLAT_PSU_HEALTH_FAILED};
    if (m.kind == ModuleKind::kFan) w = {fanOkWord(), PLAT_FAN_STATUS_DEGRADED, PLAT_FAN_STATUS_FAILED};
    return level == Health::kOk ? w.ok : level == Health::kWarning ? w.warning : w.critical;
}

Health levelOfWord(const Module &m, int64_t word) {
    switch (m.kind) {
    case ModuleKind::kPsu:
        if (word == PLAT_PSU_HEALTH_OK || word == PLAT_PSU_HEALTH_ABSENT) return Health::kOk;
        return word == PLAT_PSU_HEALTH_DEGRADED ? Health::kWarning : Health::kCritical;
    case ModuleKind::kFan:
        if (word == fanOkWord() || (!bladeFamily() && word == PLAT_FAN_STATUS_UNKNOWN)) return Health::kOk;
        return word == PLAT_FAN_STATUS_DEGRADED ? Health::kWarning : Health::kCritical;
    case ModuleKind::kZhc:
    case ModuleKind::kChassis:
        if (word == PLAT_HEALTH_NON_CRITICAL) return Health::kWarning;
        return word == PLAT_HEALTH_CRITICAL || word == PLAT_HEALTH_NON_RECOVERABLE ? Health::kCritical : Health::kOk;
    case ModuleKind::kIom:
        if (word == PLAT_HEALTH_OK || word == PLAT_HEALTH_OTHER) return Health::kOk;
        return word == PLAT_HEALTH_NON_CRITICAL ? Health::kWarning : Health::kCritical;
    default:
        if (word == PLAT_HEALTH_OK) return Health::kOk;
        return word == PLAT_HEALTH_NON_CRITICAL ? Health::kWarning : Health::kCritical;
    }
}

int64_t defaultWord(const Module &m) {
    if (m.kind == ModuleKind::kPsu) return PLAT_PSU_HEALTH_OK;
    if (m.kind == ModuleKind::kFan) return PLAT_FAN_STATUS_UNKNOWN;
    return PLAT_HEALTH_OK;
}

int64_t healthWord(const Module &m) {
    const HealthFact f = healthFact(m);
    return factInt(f.kind, factId(m), f.field, defaultWord(m));
}

// A blower of the shared-storage chassis: its number among the blowers, 0 for a fan.
uint32_t blowerNumber(const Module &m) {
    const PlatInfo *p = _gPlatInfo();
    const uint32_t n = static_cast<uint32_t>(std::strtoul(m.id.c_str(), nullptr, 10));
    return m.kind == ModuleKind::kFan && storageFamily() && n > p->numFans ? n - p->numFans : 0;
}

// The registry messages of a kind's levels (warning, critical, back to ok), the message's argument and the
// component's FQDD.
struct HealthMessages {
    const char *warning, *critical, *recovered;
};

HealthMessages messagesOf(const Module &m) {
    switch (m.kind) {
    case ModuleKind::kServer: return {"SRV0005", "SRV0006", "SRV0007"};
    case ModuleKind::kStorageSled: return {"SRV0015", "SRV0016", "SRV0017"};
    case ModuleKind::kPsu: return {"PSU0005", "PSU0006", "PSU0007"};
    case ModuleKind::kFan:
        return blowerNumber(m) != 0 ? HealthMessages{"FAN0015", "FAN0016", "FAN0017"}
                                    : HealthMessages{"FAN0005", "FAN0006", "FAN0007"};
    case ModuleKind::kIom: return {"IOM0005", "IOM0006", "IOM0007"};
    case ModuleKind::kZhc: return {"ZHC8505", "ZHC8506", "ZHC8507"};
    case ModuleKind::kChassis: return {"ZHC8615", "ZHC8616", "ZHC8617"};
    case ModuleKind::kKvm: return {"KVM0005", "KVM0006", "KVM0007"};
    }
    return {"", "", ""};
}

const char *messageId(const Module &m, Health level) {
    const HealthMessages ids = messagesOf(m);
    return level == Health::kOk ? ids.recovered : level == Health::kWarning ? ids.warning : ids.critical;
}

std::vector<std::string> messageArgs(const Module &m) {
    if (m.kind == ModuleKind::kChassis || m.kind == ModuleKind::kKvm) return {};
    if (const uint32_t blower = blowerNumber(m)) return {std::to_string(blower)};
    return {m.id};
}

std::string fqddOf(const Module &m) {
    switch (m.kind) {
    case ModuleKind::kServer: return "System.Modular." + m.id;
    case ModuleKind::kStorageSled: return factOr("storagesled", m.id, "fqdd", "System.Modular." + m.id);
    case ModuleKind::kPsu: return "PSU.Slot." + m.id;
    case ModuleKind::kFan:
        if (const uint32_t blower = blowerNumber(m)) return "Blower.Slot." + std::to_string(blower);
        return "Fan.Slot." + m.id;
    case ModuleKind::kIom: {
        // The blade enclosure names its I/O slots by fabric: A1, A2, B1, ...
        const unsigned long n = std::strtoul(m.id.c_str(), nullptr, 10);
        if (bladeFamily() && n >= 1 && n <= 6)
            return "IOM.Slot." + std::string(1, static_cast<char>('A' + (n - 1) / 2)) + std::to_string((n - 1) % 2 + 1);
        return "IOM.Slot." + m.id;
    }
    case ModuleKind::kZhc: return "ZHC.Integrated." + m.id;
    case ModuleKind::kChassis: return "System.Chassis.1";
    case ModuleKind::kKvm: return "KVM.Embedded.1";
    }
    return {};
}

Health worse(Health a, Health b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

// The worst level of the present modules of a kind numbered 1 to count.
Health worstOf(ModuleKind kind, uint32_t count) {
    Health worst = Health::kOk;
    for (uint32_t n = 1; n <= count; ++n) {
        const Module m{kind, std::to_string(n)};
        if (modulePresent(m)) worst = worse(worst, moduleHealth(m));
    }
    return worst;
}

// The number behind a prefix of a module name, when the chassis has that module (1 to count, the platform
// record's number of them).
bool moduleNumber(std::string_view name, std::string_view prefix, uint32_t count, std::string &id) {
    if (!textkit::startsWithNoCase(name, prefix)) return false;
    uint32_t n = 0;
    if (!textkit::parseDecimal(name.substr(prefix.size()), 1u, count, n)) return false;
    id = std::to_string(n);
    return true;
}

int64_t slotStatus(const std::string &slot) { return factInt("slot", slot, "status", 0); }

} // namespace

std::string moduleFqdd(const Module &m) { return fqddOf(m); }

bool modulePresent(const Module &m) {
    switch (m.kind) {
    case ModuleKind::kServer:
    case ModuleKind::kStorageSled: return factInt("server", m.id, "present", 0) != 0;
    case ModuleKind::kPsu: return factInt("psu", m.id, "psuPresent", 0) != 0;
    case ModuleKind::kFan: return factInt("fan", m.id, "FanPresence", 0) != 0;
    case ModuleKind::kIom: return factInt("iom", m.id, "iomPresent", 0) == 1;
    case ModuleKind::kZhc: return factInt("zhcunit", m.id, "present", 0) != 0;
    case ModuleKind::kChassis: return true;
    case ModuleKind::kKvm: return factInt("kvm", "1", "lkvmPresent", 0) == 1;
    }
    return false;
}

Health moduleHealth(const Module &m) { return levelOfWord(m, healthWord(m)); }

std::string healthMessage(const Module &m, Health level) {
    return level == Health::kOk ? std::string() : registryMessage(messageId(m, level), messageArgs(m));
}

int64_t chassisHealthWord() {
    const PlatInfo *p = _gPlatInfo();
    Health held = worstOf(ModuleKind::kPsu, p->numPsus);
    held = worse(held, worstOf(ModuleKind::kFan, p->numFans + p->numBlowers));
    held = worse(held, worstOf(ModuleKind::kIom, p->numIoms));
    held = worse(held, worstOf(ModuleKind::kZhc, p->numControllers));
    if (const Module kvm{ModuleKind::kKvm, ""}; modulePresent(kvm)) held = worse(held, moduleHealth(kvm));
    const Module chassis{ModuleKind::kChassis, ""};
    const int64_t own = factInt("chassis", "chassis", "health", PLAT_HEALTH_OTHER);
    // The chassis's own word stands unless what it holds is worse.
    if (static_cast<int>(held) <= static_cast<int>(levelOfWord(chassis, own))) return own;
    return wordOf(chassis, held);
}

bool zhcRedundant() {
    const std::string peer = factInt("chassis", "chassis", "activeZhc", 1) == 1 ? "2" : "1";
    const Module unit{ModuleKind::kZhc, peer};
    return modulePresent(unit) && moduleHealth(unit) == Health::kOk;
}

int64_t powerHealthWord() {
    return wordOf(Module{ModuleKind::kChassis, ""}, worstOf(ModuleKind::kPsu, _gPlatInfo()->numPsus));
}

namespace {

// The watts a text of the power manager begins with ("3000 W", "2100 W L7165 BTU/hR").
int64_t watts(const std::string &text) { return std::strtoll(text.c_str(), nullptr, 10); }

} // namespace

int64_t psuRedundancyWord() {
    const uint32_t bays = _gPlatInfo()->numPsus;
    const int64_t load = watts(factOr("powermgmt", "chassis", "acPower", ""));
    std::vector<int64_t> delivering(bays, 0); // the capacity of each bay's supply while it delivers power
    for (uint32_t n = 1; n <= bays; ++n) {
        const std::string id = std::to_string(n);
        const int64_t state = factInt("psu", id, "psuState", 0);
        if (modulePresent(Module{ModuleKind::kPsu, id}) &&
            (state == PLAT_PSU_STATE_ONLINE || state == PLAT_PSU_STATE_STANDBY))
            delivering[n - 1] = watts(factOr("psu", id, "psuCapacity", ""));
    }
    auto carries = [load](int64_t capacity) { return capacity > 0 && capacity >= load; };
    const std::string policy = factOr("powermgmt", "chassis", "psuRedundancy", "0");
    int64_t total = 0, largest = 0, first = 0;
    for (uint32_t n = 0; n < bays; ++n) {
        total += delivering[n];
        largest = std::max(largest, delivering[n]);
        if (n < bays / 2) first += delivering[n];
    }
    if (policy == "1") return carries(first) && carries(total - first) ? 1 : 0;
    if (policy == "2" || policy == "3" || policy == "4") return carries(total - largest) ? 1 : 0;
    return 0;
}

std::optional<Module> moduleNamed(std::string_view name) {
    const PlatInfo *p = _gPlatInfo();
    std::string id;
    if (textkit::startsWithNoCase(name, "server-")) {
        const BladeLoc *loc = mms_blade_str_to_clt(std::string(name.substr(7)).c_str());
        // A storage sled's slot holds no server.
        if (loc == nullptr || slotStatus(std::to_string(loc->slot)) == SLOT_STATUS_STORAGE_SLED) return std::nullopt;
        return Module{ModuleKind::kServer, mms_blade_clt_to_str(loc)};
    }
    // A storage sled is one of a slot whose status says so (none on a chassis without storage sleds).
    if (moduleNumber(name, "storage-", p->numServerSlots, id)) {
        if (slotStatus(id) != SLOT_STATUS_STORAGE_SLED) return std::nullopt;
        return Module{ModuleKind::kStorageSled, id};
    }
    if (moduleNumber(name, "switch-", p->numIoms, id)) return Module{ModuleKind::kIom, id};
    if (moduleNumber(name, "zhc-", p->numControllers, id)) return Module{ModuleKind::kZhc, id};
    if (moduleNumber(name, "ps-", p->numPsus, id)) return Module{ModuleKind::kPsu, id};
    // The shared-storage chassis names its fans and its blowers apart; the others number them all as fans.
    if (storageFamily() && moduleNumber(name, "blower-", p->numBlowers, id))
        return Module{ModuleKind::kFan, std::to_string(p->numFans + std::strtoul(id.c_str(), nullptr, 10))};
    if (moduleNumber(name, "fan-", storageFamily() ? p->numFans : p->numFans + p->numBlowers, id))
        return Module{ModuleKind::kFan, id};
    if (textkit::equalNoCase(name, "chassis")) return Module{ModuleKind::kChassis, ""};
    // A chassis without a KVM module has no facts of one.
    if (textkit::equalNoCase(name, "kvm") && !factIds("kvm").empty()) return Module{ModuleKind::kKvm, ""};
    return std::nullopt;
}

std::optional<Health> levelNamed(std::string_view name) {
    if (name == "ok") return Health::kOk;
    if (name == "warning") return Health::kWarning;
    if (name == "critical") return Health::kCritical;
    return std::nullopt;
}

bool setModuleHealth(const Module &m, Health level) {
    Tx tx;
    if (!tx.ok()) return false;
    const bool present = modulePresent(m);
    const Health before = moduleHealth(m);
    const HealthFact f = healthFact(m);
    if (!setFact(f.kind, factId(m), f.field, std::to_string(wordOf(m, level)))) return false;
    // A failed supply delivers no power: Failed until it recovers, then Online again.
    if (m.kind == ModuleKind::kPsu) {
        const int64_t state = factInt("psu", m.id, "psuState", 0);
        if (level == Health::kCritical && state != PLAT_PSU_STATE_FAILED &&
            !setFact("psu", m.id, "psuState", std::to_string(PLAT_PSU_STATE_FAILED)))
            return false;
        if (level != Health::kCritical && state == PLAT_PSU_STATE_FAILED &&
            !setFact("psu", m.id, "psuState", std::to_string(PLAT_PSU_STATE_ONLINE)))
            return false;
    }
    if (present && before != level && chassisLogAdd(messageId(m, level), messageArgs(m), fqddOf(m)) == 0) return false;
    return tx.commit();
}

} // namespace sim

extern "C" int sim_set_module_health(const char *module, const char *level) {
    if (module == nullptr || level == nullptr) return -1;
    const std::optional<sim::Health> l = sim::levelNamed(level);
    if (!l) return -2;
    const std::optional<sim::Module> m = sim::moduleNamed(module);
    return m && sim::setModuleHealth(*m, *l) ? 0 : -1;
}
