// PCIe assignment service: resets of the slot assignments are recorded as events.
#include "pcie_svc.h"

#include <cstdio>
#include <string>

#include "store.h"

extern "C" {

int resetMRP(uint32_t mask) {
    if (uint32_t f = sim::fault("resetMRP")) return static_cast<int>(f);
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", mask);
    sim::journal("event", "pcie assignments reset", text);
    return 0;
}

} // extern "C"
