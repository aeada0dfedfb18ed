/* PCIe assignment service. */
#ifndef PLATFORM_PCIE_SVC_H
#define PLATFORM_PCIE_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Switches PCIe slot reassignment on (1) or off (0). */
uint32_t SetPCIeSlotReassignment(uint16_t mode);
/* Every PCIe slot of the mask. */
#define PCIE_ALL_SLOTS_MASK 0x3FFu

/* Resets the PCIe slot assignments of the mask under the session; 0 or an I/O-virtualisation error number. */
int resetMRP(uint32_t mask);

#ifdef __cplusplus
}
#endif

#endif
