/* Module names, server locations and server status. */
#ifndef VELMAR_MODNAMES_H
#define VELMAR_MODNAMES_H

#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "blade_loc.h"

/* Server status classes of VelmarGetServerStatus. */
#define VELMAR_SERVER_STATUS_UNDETERMINED 0
#define VELMAR_SERVER_STATUS_EXTENSION 1
#define VELMAR_SERVER_STATUS_NOT_PRESENT 2
#define VELMAR_SERVER_STATUS_PRESENT 3
#define VELMAR_SERVER_STATUS_BAD_NAME 4

/* Bits of the module-help mask. */
#define MODULE_HELP_SERVER 0x0001u
#define MODULE_HELP_SUBSLOT_SERVER 0x0002u
#define MODULE_HELP_SWITCH 0x0004u
#define MODULE_HELP_ZHC 0x0008u
#define MODULE_HELP_FAN 0x0010u
#define MODULE_HELP_PS 0x0020u
#define MODULE_HELP_CHASSIS 0x0040u
#define MODULE_HELP_KVM 0x0080u
#define MODULE_HELP_DVD 0x0100u
#define MODULE_HELP_STORAGE_SLED 0x0200u
#define MODULE_HELP_LCD 0x0400u
#define MODULE_HELP_HDD 0x0800u
#define MODULE_HELP_SARX 0x1000u
#define MODULE_HELP_MAIN_BOARD 0x2000u
#define MODULE_HELP_CABLES 0x4000u
#define MODULE_HELP_INTERNAL_STORAGE 0x8000u

VELMAR_EXTERN_C_BEGIN

VelmarStatus VelmarGetServer(const char *name, BladeLoc *loc);
VelmarStatus VelmarGetValidServer(const char *name);
VelmarStatus VelmarGetStorage(const char *name, BladeLoc *loc);
VelmarStatus VelmarGetValidSwitch(const char *name);
VelmarStatus VelmarGetValidSwitchIndex(const char *name, int *index);
VelmarStatus VelmarGetValidIomInf(const char *name);
VelmarStatus VelmarGetValidPS(const char *name);
VelmarStatus VelmarGetValidZHC(const char *name);
VelmarStatus VelmarGetValidFan(const char *name);
VelmarStatus VelmarGetValidFabric(const char *name);
VelmarStatus VelmarVerifyMultipleServers(int count, char **names, BladeLocCollection *coll);
VelmarStatus VelmarIsSwitchPresent(const char *name, int *present);
void VelmarDisplayBasicServerErrors(uint32_t status, const BladeLoc *loc);
/* The secure-mode (bypass) state of I/O module n into *mode; the query's status, or 0x6220 with its message
 * when the module runs in secure mode. */
VelmarStatus VelmarCheckIomSecureMode(uint32_t n, int *mode);
int VelmarGetServerStatus(const char *name, BladeLoc *loc, char *msg, uint32_t size);
/* The slot of the server that an extension slot (slot status 3 or 5 in its record) belongs to: the record's
 * master slot or, when the record names none, the chassis geometry's. 0 when the slot is no extension or the
 * master would be no other slot of the chassis (a record that names its own slot). */
int VelmarExtensionMasterSlot(uint32_t slot, const BladeSlotInfo *info);
/* The same decision for a slot that a server list marks as an extension (bladePresent 3 or 5), with the master
 * slot the list names (0 when it names none). */
int VelmarListedExtensionMaster(uint32_t slot, long master);
VELMAR_API int VelmarIsBladePresent(int slot);
VelmarStatus VelmarDisplayModuleHelp(uint32_t mask);
/* The server and switch name lines of the module helps that list them by family (server-<n>, server-<nx>,
 * switch-<n>). */
void VelmarPrintServerAndSwitchNames(void);
uint32_t GetVelmarRangeMask(uint32_t n);
void GetVelmarNumberingString(uint32_t mask, char *out);

/* Family predicates on the current platform record. */
int IsBladeEnclosure(void);
int IsSharedStorageChassis(void);
int IsSledChassis(void);

VELMAR_EXTERN_C_END

#endif
