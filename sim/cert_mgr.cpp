// Certificate manager: the FIPS mode, kept as the configuration key ZHC_fips.
#include "cert_mgr.h"

#include <cstdlib>

#include "store.h"

extern "C" {

uint32_t GetFIPSMode(uint32_t, uint32_t *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("GetFIPSMode")) return f;
    auto v = sim::cfgGet("ZHC_fips");
    *mode = v ? static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0)) : 0;
    return 0;
}

} // extern "C"
