/* PCIe switch board service. */
#ifndef PLATFORM_PCIE_SVC_H
#define PLATFORM_PCIE_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Switches PCIe slot reassignment on (1) or off (0). */
uint32_t SetPCIeSlotReassignment(uint16_t mode);

#ifdef __cplusplus
}
#endif

#endif
