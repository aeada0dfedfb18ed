// Chassis services: server location texts, slot geometry and the controller and chassis identity queries.
#include "chassis_svc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "fw_versions.h"
#include "plat_info.h"
#include "power_state.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace sim {

// The failover of the chassis controllers: the standby controller becomes the active one.
uint32_t zhcFailover(uint32_t sid, const char *) {
    if (uint32_t f = fault("ZHC.ZHC Changeover")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    // The active controller's slot is a chassis fact; the peer is the standby while it is present.
    const std::string active = std::to_string(factInt("chassis", "chassis", "activeZhc", 1));
    const std::string standby = active == "1" ? "2" : "1";
    if (ZHC_Cap_IsSingleZHC() || factInt("zhcunit", standby, "present", 0) == 0) return PLAT_ERR_ZHC_NOT_REDUNDANT;
    if (zhcUnitVersion(active) != zhcUnitVersion(standby)) return PLAT_ERR_ZHC_FW_MISMATCH;
    if (zhcFirmwareUpdateRunning()) return PLAT_ERR_ZHC_FW_UPDATE_IN_PROGRESS;
    auto allowed = cfgGet("ZHC_ChangeOverAllowed");
    if (allowed && std::atoi(allowed->c_str()) == 0) return PLAT_ERR_ZHC_CHANGEOVER_NOT_ALLOWED;
    Tx tx;
    if (!setFact("chassis", "chassis", "activeZhc", standby)) return kStoreFailure;
    journal("event", "zhc failover", "zhc-" + active + " -> zhc-" + standby);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim

extern "C" {

const BladeLoc *mms_blade_str_to_clt(const char *text) {
    static BladeLoc loc;
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) return nullptr;
    char *end = nullptr;
    const long slot = std::strtol(text, &end, 10);
    uint8_t sub = 0;
    if (const char letter = textkit::lowerAscii(*end); letter >= 'a' && letter <= 'd') {
        sub = static_cast<uint8_t>(letter - 'a' + 1);
        ++end;
    }
    if (*end != '\0' || slot < 1 || slot > static_cast<long>(_gPlatInfo()->numServerSlots)) return nullptr;
    loc.slot = static_cast<uint8_t>(slot);
    loc.subSlot = sub;
    return &loc;
}

uint32_t MMSGetBladeSlotNameClt(uint32_t, const BladeLoc *loc, char *name, uint32_t size) {
    if (name == nullptr || size == 0) return sim::kNotFound;
    name[0] = '\0';
    if (uint32_t f = sim::fault("MMSGetBladeSlotNameClt")) return f;
    const char *id = mms_blade_clt_to_str(loc);
    if (id == nullptr || loc->slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    return sim::copyOut(sim::factOr("server", id, "bladeSlotName", ""), name, size);
}

const char *mms_blade_clt_to_str(const BladeLoc *loc) {
    static char text[8];
    if (loc == nullptr || loc->slot == 0 || loc->subSlot > 4) return nullptr;
    if (loc->subSlot == 0) std::snprintf(text, sizeof text, "%u", loc->slot);
    else std::snprintf(text, sizeof text, "%u%c", loc->slot, 'a' + loc->subSlot - 1);
    return text;
}

uint32_t mms_slot_status_to_max_sub_slot(uint8_t status) {
    switch (status) {
    case 4:
    case 5: return 4;
    case 6:
    case 7: return 2;
    default: return 0;
    }
}

uint32_t resetKyvraClt(uint32_t sid, const BladeLoc *loc, uint32_t mode) {
    if (loc == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("resetKyvraClt")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    const char *t = mms_blade_clt_to_str(loc);
    if (t == nullptr) return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = t;
    BladeSlotInfo slot{};
    if (bm_get_blade_slot_info(loc->slot, &slot) != 0 || slot.slotStatus == SLOT_STATUS_EMPTY)
        return PLAT_ERR_SERVER_NOT_PRESENT;
    // A forced reset names a multi-node sled itself; otherwise the location must hold a server.
    const bool wholeSled =
        loc->subSlot == 0 && mode == 0 &&
        (slot.slotStatus == SLOT_STATUS_MULTINODE_SLED || slot.slotStatus == SLOT_STATUS_MULTINODE_SLED_NO_IDS);
    if (!wholeSled && sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (sim::chassisPowerCode() != 6u) return PLAT_ERR_CHASSIS_POWERED_OFF;
    const int64_t now = sim::clockMs();
    // A forced reset does not wait for the controller to answer.
    if (mode != 0 &&
        (sim::factInt("server", id, "kyvraNotReady", 0) != 0 || sim::factInt("power", id, "kyvraReadyAt", 0) > now))
        return PLAT_ERR_SERVER_NOT_READY;
    sim::Tx tx;
    // The controller answers again once it has restarted.
    if (!sim::setFact("power", id, "kyvraReadyAt",
                      std::to_string(now + sim::factInt("powertiming", "chassis", "kyvraResetMs", 60000))))
        return sim::kStoreFailure;
    sim::journal("event", "kyvra reset " + id, mode == 0 ? "forced" : "normal");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t ZHCCfgStartedZulReset(void) {
    sim::journal("event", "controller restart started");
    return 0;
}

} // extern "C"

namespace {
// A capability of the server's controller, from its server facts (supported unless the fact says 0).
int serverCapable(const BladeLoc *loc, const char *field) {
    if (loc == nullptr || loc->slot == 0) return 0;
    if (sim::fault(std::string("server.") + field) != 0) return 0;
    const char *id = mms_blade_clt_to_str(loc);
    return id && sim::factInt("server", id, field, 1) == 1 ? 1 : 0;
}
} // namespace

extern "C" {

int MMSIsServicesCapableClt(const BladeLoc *loc) { return serverCapable(loc, "servicesCapable"); }
int MMSIsSyslogCapableClt(const BladeLoc *loc) { return serverCapable(loc, "syslogCapable"); }
// The capability that the server lists show as bladeIPv6Capable.
int MMSIsIPv6CapableClt(const BladeLoc *loc) { return serverCapable(loc, "bladeIPv6Capable"); }

} // extern "C"

extern "C" {

// A present server's controller takes settings unless its facts say it is not ready.
int MMSIsKYVRAReadyClt(const BladeLoc *loc) {
    if (loc == nullptr || loc->slot == 0) return 0;
    if (sim::fault("MMSIsKYVRAReadyClt") != 0) return 0;
    const char *t = mms_blade_clt_to_str(loc);
    if (t == nullptr || sim::factInt("server", t, "present", 0) != 1) return 0;
    return sim::factInt("server", t, "kyvraReady", 1) == 1 ? 1 : 0;
}

} // extern "C"

// Controller and chassis identity queries, from the chassis and controller facts and configuration keys.
namespace {

uint32_t copyText(const char *op, const std::string &text, char *buf, uint32_t size) {
    if (buf == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    return sim::copyOut(text, buf, size);
}

} // namespace

extern "C" {

uint32_t ZHCGetStandbyInfo(char *list, uint32_t size) {
    if (list == nullptr || size == 0) return sim::kNotFound;
    list[0] = '\0';
    if (uint32_t f = sim::fault("ZHCGetStandbyInfo")) return f;
    const int64_t active = sim::factInt("chassis", "chassis", "activeZhc", 1);
    const std::string standby = active == 1 ? "2" : "1";
    // An absent standby has no version to report.
    std::string text = "ZHC_Standby_Slot=" + standby;
    if (sim::factInt("zhcunit", standby, "present", 0) != 0)
        if (const std::string v = sim::zhcUnitVersion(standby); !v.empty())
            text += ",ZHC_Standby_Version=" + sim::zhcShortVersion(v);
    return sim::copyOut(text, list, size);
}

uint32_t ZHCReadMidPlaneRevision(int *revision) {
    if (revision == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ZHCReadMidPlaneRevision")) return f;
    *revision = static_cast<int>(sim::factInt("chassis", "chassis", "midplaneRevision", 0));
    return 0;
}

uint32_t ZHCReadGpioData(uint32_t base, uint32_t reg, uint32_t *value) {
    if (value == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ZHCReadGpioData")) return f;
    char field[32];
    std::snprintf(field, sizeof field, "gpio%X_%X", base, reg);
    auto v = sim::fact("chassis", "chassis", field);
    if (!v) return sim::kNotFound;
    *value = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

uint32_t get_qarn_system_id(uint32_t *id) {
    if (id == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("get_qarn_system_id")) return f;
    auto v = sim::fact("chassis", "chassis", "systemId");
    if (!v) return sim::kNotFound;
    *id = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

uint32_t getVantroCode(char *code, uint32_t size) {
    return copyText("getVantroCode", sim::factOr("chassis", "chassis", "vantroCode", ""), code, size);
}

uint32_t GetChassisModelName(char *name, uint32_t size) {
    // The model is the configured product name without its trailing blanks.
    if (name == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("GetChassisModelName")) return f;
    auto v = sim::cfgGet("RO_chassis_productname");
    if (!v) return sim::kNotFound;
    std::string model = *v;
    while (!model.empty() && model.back() == ' ') model.pop_back();
    return sim::copyOut(model, name, size);
}

// The supply of a slot's server controllers: switched off, every server location of the slot has a controller
// that is not ready (server <loc> kyvraNotReady, which the controller record and the power actions read); on
// again, it is ready. Bits of slots that hold no server change nothing.
uint32_t ZHCTurnBladePSOnOff(uint16_t slotMask, uint32_t on) {
    if (uint32_t f = sim::fault("ZHCTurnBladePSOnOff")) return f;
    sim::Tx tx;
    bool ok = tx.ok();
    std::string slots;
    for (uint32_t slot = 1; slot <= 16; ++slot) {
        if ((slotMask & (1u << (slot - 1))) == 0) continue;
        const std::string s = std::to_string(slot);
        for (const std::string &id : sim::factIds("server")) {
            if (id.compare(0, s.size(), s) != 0 ||
                (id.size() > s.size() && !std::isalpha(static_cast<unsigned char>(id[s.size()]))))
                continue;
            if (sim::factInt("server", id, "present", 0) == 0) continue;
            ok = sim::setFact("server", id, "kyvraNotReady", on ? "0" : "1") && ok;
        }
        slots += (slots.empty() ? "" : " ") + s;
    }
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", on ? "server controller power on" : "server controller power off", slots);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"
