// Thermal service: the enhanced cooling mode, kept as the configuration key THERMAL_ecm.
#include "thermal_svc.h"

#include <cstdlib>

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
