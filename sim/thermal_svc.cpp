// Thermal service: the enhanced cooling mode, kept as the configuration key THERMAL_ecm.
#include "thermal_svc.h"

#include <cstdlib>

#include "session_rights.h"
#include "store.h"

extern "C" {

uint32_t Get_Enhanced_Cooling_Mode(uint32_t *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("Get_Enhanced_Cooling_Mode")) return f;
    auto v = sim::cfgGet("THERMAL_ecm");
    if (!v) return sim::kNotFound;
    *mode = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

} // extern "C"

namespace {

uint32_t setCooling(const char *op, uint32_t sid, bool on) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (on && sim::factInt("power", "chassis", "maxConservationMode", 0) != 0) return PLAT_ERR_PWR_MAX_CONSERVATION;
    sim::Tx tx;
    if (!sim::cfgSet("THERMAL_ecm", on ? "1" : "0")) return sim::kStoreFailure;
    sim::journal("event", on ? "enhanced cooling on" : "enhanced cooling off", "");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

uint32_t Enhanced_Cooling_Mode_Enable(uint32_t sid) { return setCooling("Enhanced_Cooling_Mode_Enable", sid, true); }
uint32_t Enhanced_Cooling_Mode_Disable(uint32_t sid) { return setCooling("Enhanced_Cooling_Mode_Disable", sid, false); }

} // extern "C"
