// Active error service: the messages active on the modules, derived from the same facts the module, sensor and
// I/O reports show, so that a module made faulty shows in all of them alike:
//   servers and storage sleds  `server <loc> bladeHealth` of a present location (4 warning, other than 3 critical)
//   power supplies             `psu <n> psuHealth` of a present supply (not 0 and not 10: critical, 0x5532 the
//                              lost AC input), `psuState` 4 (standby): informational
//   fans and blowers           `fan <n> FanOperationalStatus` of a present fan (not OK in the family's words:
//                              critical)
//   I/O modules                `iom <n> iomHealth` of a present module (4 warning, other than 1 and 3 critical)
//   controllers                `zhcunit <n> health` of a present unit (4 warning, 5 and 6 critical)
//   chassis                    `chassis chassis health` (4 warning, 5 and 6 critical)
//   KVM, DVD                   `kvm 1 lkvmHealth`, `dvd 1 DVD_Health` of a present module (not 3: critical)
// `velmar-sim health MODULE ok|warning|critical` writes these facts in each family's words.
#include "active_err.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blade_loc.h"
#include "chassis_family.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "sim.h"
#include "store.h"
#include "text_kit.h"

namespace {

enum Severity { kCritical = 1, kWarning = 2, kInfo = 3 };

struct Message {
    Severity severity;
    std::string text;
};

bool bladeFamily() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE; }
bool storageFamily() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_SHARED_STORAGE; }

int64_t health(std::string_view kind, std::string_view id, std::string_view field) {
    return sim::factInt(kind, id, field, PLAT_HEALTH_OK);
}

// The messages of a module whose health is one of the five-step words (silent: a word its reports show as
// unknown rather than not OK).
void healthMessages(std::vector<Message> &out, int64_t word, const std::string &what, int64_t silent = PLAT_HEALTH_OK) {
    if (word == PLAT_HEALTH_OK || word == silent) return;
    if (word == PLAT_HEALTH_NON_CRITICAL) out.push_back({kWarning, what + " health is degraded."});
    else out.push_back({kCritical, what + " health is critical."});
}

void serverMessages(std::vector<Message> &out, const BladeLoc &loc, const char *noun) {
    const char *t = mms_blade_clt_to_str(&loc);
    if (t == nullptr || sim::factInt("server", t, "present", 0) == 0) return;
    healthMessages(out, health("server", t, "bladeHealth"), std::string(noun) + " " + t);
}

void psuMessages(std::vector<Message> &out, uint32_t n) {
    const std::string id = std::to_string(n);
    if (n == 0 || sim::factInt("psu", id, "psuPresent", 0) == 0) return;
    const int64_t word = sim::factInt("psu", id, "psuHealth", PLAT_PSU_HEALTH_OK);
    if (word == PLAT_PSU_HEALTH_NO_AC) out.push_back({kCritical, "Power supply " + id + " has lost its AC input."});
    else if (word != PLAT_PSU_HEALTH_OK && word != PLAT_PSU_HEALTH_ABSENT)
        out.push_back({kCritical, "Power supply " + id + " has failed."});
    if (sim::factInt("psu", id, "psuState", 0) == PLAT_PSU_STATE_STANDBY)
        out.push_back({kInfo, "Power supply " + id + " is in standby."});
}

// Fan numbers as the thermal service numbers them (blowers also from ACTIVE_ERR_BLOWER_BASE + 1).
void fanMessages(std::vector<Message> &out, uint32_t n) {
    const PlatInfo *p = _gPlatInfo();
    uint32_t fact = n;
    if (n > p->numFans + p->numBlowers && n > ACTIVE_ERR_BLOWER_BASE) fact = p->numFans + n - ACTIVE_ERR_BLOWER_BASE;
    if (fact == 0 || fact > p->numFans + p->numBlowers) return;
    const std::string id = std::to_string(fact);
    if (sim::factInt("fan", id, "FanPresence", 0) == 0) return;
    const int64_t status = sim::factInt("fan", id, "FanOperationalStatus", PLAT_FAN_STATUS_UNKNOWN);
    const bool ok = bladeFamily() ? status == PLAT_FAN_STATUS_BLADE_OK
                                  : status == PLAT_FAN_STATUS_OK || status == PLAT_FAN_STATUS_UNKNOWN;
    if (ok) return;
    const bool blower = storageFamily() && fact > p->numFans;
    const std::string name = blower ? "Blower " + std::to_string(fact - p->numFans) : "Fan " + id;
    out.push_back({kCritical, name + " is not functioning."});
}

void iomMessages(std::vector<Message> &out, uint32_t n) {
    const std::string id = std::to_string(n);
    if (sim::factInt("iom", id, "iomPresent", 0) != 1) return;
    healthMessages(out, health("iom", id, "iomHealth"), "I/O module " + id, PLAT_HEALTH_OTHER);
}

void zhcMessages(std::vector<Message> &out, uint32_t n) {
    const std::string id = std::to_string(n);
    if (sim::factInt("zhcunit", id, "present", 0) == 0) return;
    const int64_t word = health("zhcunit", id, "health");
    if (word >= PLAT_HEALTH_NON_CRITICAL && word <= PLAT_HEALTH_NON_RECOVERABLE)
        healthMessages(out, word, "Chassis controller " + id);
}

void singleMessages(std::vector<Message> &out, const char *kind, const char *present, const char *field,
                    const char *what) {
    if (sim::factInt(kind, "1", present, 0) != 1) return;
    if (health(kind, "1", field) != PLAT_HEALTH_OK) out.push_back({kCritical, std::string(what) + " has failed."});
}

std::vector<Message> messagesOf(uint32_t type, uint32_t number, uint32_t subSlot) {
    std::vector<Message> out;
    switch (type) {
    case ACTIVE_ERR_SERVER:
        serverMessages(out, BladeLoc{static_cast<uint8_t>(number), static_cast<uint8_t>(subSlot)}, "Server");
        break;
    case ACTIVE_ERR_STORAGE_SLED:
        if (number >= 1 && number <= _gPlatInfo()->numServerSlots &&
            sim::factInt("slot", std::to_string(number), "status", 0) == SLOT_STATUS_STORAGE_SLED)
            serverMessages(out, BladeLoc{static_cast<uint8_t>(number), 0}, "Storage sled");
        break;
    case ACTIVE_ERR_PSU: psuMessages(out, number); break;
    case ACTIVE_ERR_FAN: fanMessages(out, number); break;
    case ACTIVE_ERR_IOM: iomMessages(out, number); break;
    case ACTIVE_ERR_ZHC: zhcMessages(out, number); break;
    case ACTIVE_ERR_CHASSIS: {
        const int64_t word = health("chassis", "chassis", "health");
        if (word >= PLAT_HEALTH_NON_CRITICAL && word <= PLAT_HEALTH_NON_RECOVERABLE)
            healthMessages(out, word, "The chassis");
        break;
    }
    case ACTIVE_ERR_KVM: singleMessages(out, "kvm", "lkvmPresent", "lkvmHealth", "The KVM module"); break;
    case ACTIVE_ERR_DVD: singleMessages(out, "dvd", "DVD_Present", "DVD_Health", "The DVD drive"); break;
    default: break;
    }
    return out;
}

uint32_t answer(const char *op, uint32_t type, uint32_t number, uint32_t subSlot, Severity severity,
                ActiveMessageList *list) {
    if (list == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    std::memset(list, 0, sizeof *list);
    for (const Message &m : messagesOf(type, number, subSlot)) {
        if (m.severity != severity) continue;
        if (list->count < ACTIVE_MSG_MAX) textkit::copyBounded(list->messages[list->count], ACTIVE_MSG_SIZE, m.text);
        ++list->count;
    }
    return 0;
}

} // namespace

extern "C" {

uint32_t GetActiveCriticalErrors(uint32_t type, uint32_t number, ActiveMessageList *list) {
    return answer("GetActiveCriticalErrors", type, number, 0, kCritical, list);
}
uint32_t GetActiveNonCriticalErrors(uint32_t type, uint32_t number, ActiveMessageList *list) {
    return answer("GetActiveNonCriticalErrors", type, number, 0, kWarning, list);
}
uint32_t GetActiveInfoMsgs(uint32_t type, uint32_t number, ActiveMessageList *list) {
    return answer("GetActiveInfoMsgs", type, number, 0, kInfo, list);
}
uint32_t GetActiveCriticalErrorsEx(uint32_t type, uint32_t slot, uint32_t subSlot, ActiveMessageList *list) {
    return answer("GetActiveCriticalErrorsEx", type, slot, subSlot, kCritical, list);
}
uint32_t GetActiveNonCriticalErrorsEx(uint32_t type, uint32_t slot, uint32_t subSlot, ActiveMessageList *list) {
    return answer("GetActiveNonCriticalErrorsEx", type, slot, subSlot, kWarning, list);
}
uint32_t GetActiveInfoMsgsEx(uint32_t type, uint32_t slot, uint32_t subSlot, ActiveMessageList *list) {
    return answer("GetActiveInfoMsgsEx", type, slot, subSlot, kInfo, list);
}

} // extern "C"

namespace {

// The health words of a level: ok, warning, critical.
struct HealthWords {
    const char *ok, *warning, *critical;
};

bool writeHealth(std::string_view kind, const std::string &id, const char *field, const HealthWords &w,
                 std::string_view level) {
    const char *value = level == "ok"         ? w.ok
                        : level == "warning"  ? w.warning
                        : level == "critical" ? w.critical
                                              : nullptr;
    return value != nullptr && sim::setFact(kind, id, field, value);
}

// The number behind a prefix of a module name, when the chassis has that module (1 to count).
bool moduleNumber(std::string_view name, std::string_view prefix, uint32_t count, std::string &id) {
    if (!textkit::startsWithNoCase(name, prefix)) return false;
    id = std::string(name.substr(prefix.size()));
    uint32_t n = 0;
    return textkit::parseDecimal(id, 1u, count, n);
}

} // namespace

extern "C" {

int sim_set_module_health(const char *module, const char *level) {
    if (module == nullptr || level == nullptr) return -1;
    const std::string_view name = module, lvl = level;
    if (lvl != "ok" && lvl != "warning" && lvl != "critical") return -2;
    static constexpr HealthWords kFive{"3", "4", "5"};
    const PlatInfo *p = _gPlatInfo();
    std::string id;
    if (textkit::startsWithNoCase(name, "server-")) {
        const BladeLoc *loc = mms_blade_str_to_clt(std::string(name.substr(7)).c_str());
        return loc != nullptr && writeHealth("server", mms_blade_clt_to_str(loc), "bladeHealth", kFive, lvl) ? 0 : -1;
    }
    // A storage sled is a server slot that holds one.
    if (moduleNumber(name, "storage-", p->numServerSlots, id))
        return sim::factInt("slot", id, "status", 0) == SLOT_STATUS_STORAGE_SLED &&
                       writeHealth("server", id, "bladeHealth", kFive, lvl)
                   ? 0
                   : -1;
    if (moduleNumber(name, "switch-", p->numIoms, id)) return writeHealth("iom", id, "iomHealth", kFive, lvl) ? 0 : -1;
    if (moduleNumber(name, "zhc-", p->numControllers, id))
        return writeHealth("zhcunit", id, "health", kFive, lvl) ? 0 : -1;
    if (moduleNumber(name, "ps-", p->numPsus, id))
        return writeHealth("psu", id, "psuHealth", {"0", "1", "1"}, lvl) ? 0 : -1;
    // The shared-storage chassis names its fans and its blowers apart; the others number them all as fans.
    if (storageFamily() && moduleNumber(name, "blower-", p->numBlowers, id))
        id = std::to_string(p->numFans + std::strtoul(id.c_str(), nullptr, 10));
    else if (!moduleNumber(name, "fan-", storageFamily() ? p->numFans : p->numFans + p->numBlowers, id)) id.clear();
    if (!id.empty()) {
        const HealthWords fan = bladeFamily() ? HealthWords{"2", "3", "3"} : HealthWords{"1", "2", "2"};
        return writeHealth("fan", id, "FanOperationalStatus", fan, lvl) ? 0 : -1;
    }
    if (textkit::equalNoCase(name, "chassis")) return writeHealth("chassis", "chassis", "health", kFive, lvl) ? 0 : -1;
    if (textkit::equalNoCase(name, "kvm") && sim::factInt("kvm", "1", "lkvmPresent", 0) == 1)
        return writeHealth("kvm", "1", "lkvmHealth", kFive, lvl) ? 0 : -1;
    return -1;
}

} // extern "C"
