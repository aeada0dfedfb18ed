// Active error service: the messages active on the modules, derived from the same health facts the module,
// sensor and I/O reports show (sim/module_health.h), so that a module made faulty shows in all of them alike
// and with one severity: a warning is a non-critical message, a critical level a critical one. The texts are the
// registry's messages of the levels, the same as the chassis-log records of the changes. Besides the levels:
// a supply's lost AC input (`psuHealth` 0x5532) is its critical message and its standby state (`psuState` 4)
// an informational one; the DVD's `DVD_Health` other than 3 is critical. The chassis's messages are those of its
// own health fact (what it holds has messages of its own).
#include "active_err.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blade_loc.h"
#include "chassis_svc.h"
#include "module_health.h"
#include "plat_info.h"
#include "store.h"
#include "text_kit.h"

namespace {

enum Severity { kCritical = 1, kWarning = 2, kInfo = 3 };

struct Message {
    Severity severity;
    std::string text;
};

// The message of a present module whose level is not ok.
void levelMessage(std::vector<Message> &out, const sim::Module &m) {
    if (!sim::modulePresent(m)) return;
    const sim::Health level = sim::moduleHealth(m);
    if (level == sim::Health::kOk) return;
    out.push_back({level == sim::Health::kWarning ? kWarning : kCritical, sim::healthMessage(m, level)});
}

void psuMessages(std::vector<Message> &out, uint32_t n) {
    const std::string id = std::to_string(n);
    if (n == 0 || n > _gPlatInfo()->numPsus) return;
    const sim::Module m{sim::ModuleKind::kPsu, id};
    if (!sim::modulePresent(m)) return;
    if (sim::factInt("psu", id, "psuHealth", PLAT_PSU_HEALTH_OK) == PLAT_PSU_HEALTH_NO_AC)
        out.push_back({kCritical, "Power supply " + id + " has lost its AC input."});
    else levelMessage(out, m);
    if (sim::factInt("psu", id, "psuState", 0) == PLAT_PSU_STATE_STANDBY)
        out.push_back({kInfo, "Power supply " + id + " is in standby."});
}

// Fan numbers as the thermal service numbers them (blowers also from ACTIVE_ERR_BLOWER_BASE + 1).
void fanMessages(std::vector<Message> &out, uint32_t n) {
    const PlatInfo *p = _gPlatInfo();
    uint32_t fact = n;
    if (n > p->numFans + p->numBlowers && n > ACTIVE_ERR_BLOWER_BASE) fact = p->numFans + n - ACTIVE_ERR_BLOWER_BASE;
    if (fact == 0 || fact > p->numFans + p->numBlowers) return;
    levelMessage(out, sim::Module{sim::ModuleKind::kFan, std::to_string(fact)});
}

void dvdMessages(std::vector<Message> &out) {
    if (sim::factInt("dvd", "1", "DVD_Present", 0) != 1) return;
    if (sim::factInt("dvd", "1", "DVD_Health", PLAT_HEALTH_OK) != PLAT_HEALTH_OK)
        out.push_back({kCritical, "The DVD drive has failed."});
}

std::vector<Message> messagesOf(uint32_t type, uint32_t number, uint32_t subSlot) {
    std::vector<Message> out;
    const std::string id = std::to_string(number);
    switch (type) {
    case ACTIVE_ERR_SERVER: {
        const BladeLoc loc{static_cast<uint8_t>(number), static_cast<uint8_t>(subSlot)};
        if (const char *t = mms_blade_clt_to_str(&loc)) levelMessage(out, sim::Module{sim::ModuleKind::kServer, t});
        break;
    }
    case ACTIVE_ERR_STORAGE_SLED:
        if (number >= 1 && number <= _gPlatInfo()->numServerSlots &&
            sim::factInt("slot", id, "status", 0) == SLOT_STATUS_STORAGE_SLED)
            levelMessage(out, sim::Module{sim::ModuleKind::kStorageSled, id});
        break;
    case ACTIVE_ERR_PSU: psuMessages(out, number); break;
    case ACTIVE_ERR_FAN: fanMessages(out, number); break;
    case ACTIVE_ERR_IOM: levelMessage(out, sim::Module{sim::ModuleKind::kIom, id}); break;
    case ACTIVE_ERR_ZHC: levelMessage(out, sim::Module{sim::ModuleKind::kZhc, id}); break;
    case ACTIVE_ERR_CHASSIS: levelMessage(out, sim::Module{sim::ModuleKind::kChassis, ""}); break;
    case ACTIVE_ERR_KVM: levelMessage(out, sim::Module{sim::ModuleKind::kKvm, ""}); break;
    case ACTIVE_ERR_DVD: dvdMessages(out); break;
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
