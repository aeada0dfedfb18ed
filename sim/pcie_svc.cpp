// PCIe switch board service: the slot reassignment switch, kept as the configuration key the reader shows.
#include "pcie_svc.h"

#include "store.h"

extern "C" {

uint32_t SetPCIeSlotReassignment(uint16_t mode) {
    if (uint32_t f = sim::fault("SetPCIeSlotReassignment")) return f;
    if (mode > 1) return 0x2E20;
    sim::Tx tx;
    if (!sim::cfgSet("PCIE_slot_reassignment", mode ? "1" : "0")) return sim::kStoreFailure;
    sim::journal("cfgchange", "PCIE_slot_reassignment", "0");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"
