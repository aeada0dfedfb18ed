// PCIe services: the switch board's slot reassignment switch (a configuration key) and resets of the slot
// assignments, recorded as events.
#include "pcie_svc.h"

#include <cstdio>
#include <string>

#include "store.h"

extern "C" {

uint32_t SetPCIeSlotReassignment(uint16_t mode) {
    if (uint32_t f = sim::fault("SetPCIeSlotReassignment")) return f;
    if (mode > 1) return PLAT_ERR_INVALID_VALUE;
    sim::Tx tx;
    if (!sim::cfgSet("PCIE_slot_reassignment", mode ? "1" : "0")) return sim::kStoreFailure;
    sim::journal("cfgchange", "PCIE_slot_reassignment", "0");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"

extern "C" {

int resetMRP(uint32_t mask) {
    if (uint32_t f = sim::fault("resetMRP")) return static_cast<int>(f);
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", mask);
    sim::journal("event", "pcie assignments reset", text);
    return 0;
}

} // extern "C"
