/* Platform capability service: the platform record and the capability queries. */
#ifndef PLATFORM_PLAT_INFO_H
#define PLATFORM_PLAT_INFO_H

#include <stddef.h>
#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The read-only platform record; every field is a 32-bit word at the byte offset the controller uses.
 * Words named reservedN are not read by the system. */
typedef struct PlatInfo {
    uint32_t platformType;
    uint32_t reserved4;
    uint32_t numIoms;
    uint32_t numServerFabrics;
    uint32_t reserved16;
    uint32_t reserved20;
    uint32_t numAddrFabrics;
    uint32_t numPsus;
    uint32_t numSlots;
    uint32_t numServerSlots;
    uint32_t maxNodesPerSlot;
    uint32_t quickDeployReserveMask;
    uint32_t reserved48;
    uint32_t numBlowers;
    uint32_t numFans;
    uint32_t reserved60;
    uint32_t reserved64;
    uint32_t reserved68;
    uint32_t reserved72;
    uint32_t powerFigureA;
    uint32_t reserved80;
    uint32_t powerFigureB;
    uint32_t numLcds;
    uint32_t reserved92;
    uint32_t numDvds;
    uint32_t reserved100;
    uint32_t pcieMapMode;
    uint32_t reserved108;
    uint32_t reserved112;
    uint32_t numControllers;
    uint32_t multinodeSledSupport;
    uint32_t subSlotServerSupport;
    uint32_t reserved128;
    uint32_t reserved132;
    uint32_t doubleSlotStride;
    uint32_t pcieSlotsPerRow;
    uint32_t reserved144;
    uint32_t storageArraySlotMask;
    uint32_t reserved152;
    uint32_t reserved156;
    uint32_t powerFeatures;
    uint32_t powerBudgetRows;
    uint32_t powerCapBounds;
    uint32_t redundancyPolicies;
    uint32_t reserved176;
    uint32_t reserved180;
    uint32_t capabilities;
    uint32_t reserved188;
} PlatInfo;

#ifdef __cplusplus
#define PLATINFO_ASSERT(f, o) static_assert(offsetof(PlatInfo, f) == (o), #f)
#else
#define PLATINFO_ASSERT(f, o) _Static_assert(offsetof(PlatInfo, f) == (o), #f)
#endif
PLATINFO_ASSERT(platformType, 0);
PLATINFO_ASSERT(numIoms, 8);
PLATINFO_ASSERT(numServerFabrics, 12);
PLATINFO_ASSERT(numAddrFabrics, 24);
PLATINFO_ASSERT(numPsus, 28);
PLATINFO_ASSERT(numSlots, 32);
PLATINFO_ASSERT(numServerSlots, 36);
PLATINFO_ASSERT(maxNodesPerSlot, 40);
PLATINFO_ASSERT(quickDeployReserveMask, 44);
PLATINFO_ASSERT(numBlowers, 52);
PLATINFO_ASSERT(numFans, 56);
PLATINFO_ASSERT(powerFigureA, 76);
PLATINFO_ASSERT(powerFigureB, 84);
PLATINFO_ASSERT(numLcds, 88);
PLATINFO_ASSERT(numDvds, 96);
PLATINFO_ASSERT(pcieMapMode, 104);
PLATINFO_ASSERT(numControllers, 116);
PLATINFO_ASSERT(multinodeSledSupport, 120);
PLATINFO_ASSERT(subSlotServerSupport, 124);
PLATINFO_ASSERT(doubleSlotStride, 136);
PLATINFO_ASSERT(pcieSlotsPerRow, 140);
PLATINFO_ASSERT(storageArraySlotMask, 148);
PLATINFO_ASSERT(powerFeatures, 160);
PLATINFO_ASSERT(powerBudgetRows, 164);
PLATINFO_ASSERT(powerCapBounds, 168);
PLATINFO_ASSERT(redundancyPolicies, 172);
PLATINFO_ASSERT(capabilities, 184);
#undef PLATINFO_ASSERT

/* Family codes of platformType. */
#define PLAT_BLADE_ENCLOSURE_A 0x00u
#define PLAT_BLADE_ENCLOSURE_B 0x04u
#define PLAT_SHARED_STORAGE_A 0x01u
#define PLAT_SHARED_STORAGE_B 0x02u
#define PLAT_SHARED_STORAGE_C 0x03u

/* Returns the platform record; never null. */
const PlatInfo *_gPlatInfo(void);

int ZHC_Cap_IsSingleZHC(void);
int ZHC_Cap_IsPellowSupported(void);
int ZHC_Cap_IsInternalSharedStorage(void);
int ZHC_Cap_IsDVDPresent(void);
int ZHC_Cap_IsLCDPresent(void);
int ZHC_Cap_IsEnhanceCoolingMode(void);
int ZHC_Cap_IsPSBPresent(void);
int ZHC_Cap_IsSecureMode(void);
int ZHC_Cap_PCIeMgmt(void);
int ZHC_Cap_KVMMgmt(void);
int ZHC_Cap_MaxBladeSlots(void);
int ZHC_Cap_MaxIOMs(void);
/* Nonzero when the server at the location is a storage-array blade. */
int is_brumbold(const BladeLoc *loc);
int MMSIsBrumbold(int slot);
/* The chassis height text (rack units). */
const char *get_chassis_height(void);
/* The controller firmware's build date, terminated and cut to size - 1 characters. */
uint32_t GetBuildDate(char *out, uint32_t size);
/* Slot (1 or 2) of the active controller. */
int GetActiveZHCSlotId(void);
/* Sets *present nonzero when the peer controller is present; the result is not meaningful. */
uint32_t ZHCIsForeignZHCPresent(int *present);

#ifdef __cplusplus
}
#endif

#endif
