// Network settings service: the LAN and tuning settings lists, from the NIC stored sets.
#include "net_settings.h"

#include "store.h"

extern "C" {

uint32_t NicGetIndividualInfo(uint32_t, char *buf, uint32_t size, const char *) {
    if (uint32_t f = sim::fault("NicGetIndividualInfo")) return f;
    return sim::copyOut(sim::propList("NIC", "NicCfgInfo"), buf, size);
}

uint32_t NicGetZulTuningIndividualInfo(uint32_t, char *buf, uint32_t size, const char *) {
    if (uint32_t f = sim::fault("NicGetZulTuningIndividualInfo")) return f;
    return sim::copyOut(sim::propList("NIC", "ZulTuneInfo"), buf, size);
}

} // extern "C"
