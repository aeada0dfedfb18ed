// Certificate manager: the FIPS mode, kept as the configuration key ZHC_fips.
#include "cert_mgr.h"

#include <cstdlib>
#include <string>

#include "session_rights.h"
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

extern "C" {

uint32_t UpdateFIPSMode(uint32_t sid, uint32_t mode) {
    if (uint32_t f = sim::fault("UpdateFIPSMode")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, 0x2u); r != 0) return r;
    if (mode != 1) return 0x2E20;
    // The switch restarts the controller in its default configuration; the simulation records the restart.
    sim::Tx tx;
    if (!sim::cfgSet("ZHC_fips", "1")) return sim::kStoreFailure;
    sim::journal("event", "fips mode on", "");
    sim::journal("event", "controller restart", "fips mode; default configuration");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t updateTLSConfig(uint32_t sid, int level) {
    if (uint32_t f = sim::fault("updateTLSConfig")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, 0x2u); r != 0) return r;
    if (level < 0 || level > 2) return 0x2E20;
    sim::Tx tx;
    if (!sim::cfgSet("WEBSERVER_tls_version", std::to_string(level))) return sim::kStoreFailure;
    sim::journal("cfgchange", "WEBSERVER_tls_version", "0");
    sim::journal("event", "web server restart", "tls level " + std::to_string(level));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"
