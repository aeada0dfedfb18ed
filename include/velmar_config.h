/* The legacy configuration object model (groups and objects over configuration keys), its lookups and the
 * configuration value reader. Shared by getconfig, config and the host programs. */
#ifndef VELMAR_CONFIG_H
#define VELMAR_CONFIG_H

#include <stddef.h>
#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "blade_loc.h"

/* Access codes of a mapping row. */
#define VELMAR_CFG_ACCESS_RO 0u
#define VELMAR_CFG_ACCESS_RW 1u
#define VELMAR_CFG_ACCESS_WO 2u
#define VELMAR_CFG_ACCESS_RW4 4u
#define VELMAR_CFG_ACCESS_RW_COOLING 8u

/* The value buffer every caller of the reader used to provide; reads are bounded to it and to the caller's
 * own capacity, whichever is smaller. */
#define VELMAR_CFG_VALUE_SIZE 5052u
/* Group names are shorter than this. */
#define VELMAR_CFG_GROUP_NAME_SIZE 64u

/* Family bits of a boot device row. */
#define VELMAR_BOOTDEV_BLADE_ENCLOSURE 4u
#define VELMAR_BOOTDEV_SHARED_STORAGE 2u
#define VELMAR_BOOTDEV_SLED_CHASSIS 1u

VELMAR_EXTERN_C_BEGIN

/* One row of a group table; a table ends with a row whose groupName is null. */
typedef struct ConfigGroupEntry {
    const char *groupName;
    const char *className;
    const char *propertySetName;
    const char *indexObjectName;
    const char *keyProperty;
    const char *emptyValue;
    uint16_t maxIndex;
    uint16_t reserved;
} ConfigGroupEntry;

/* One row of a mapping table; a table ends with a row whose groupName is null. */
typedef struct ConfigObjectEntry {
    const char *groupName;
    const char *objectName;
    const char *cfgKey;
    uint32_t access;
} ConfigObjectEntry;

/* A server controller capability query: 1 when the server at the location supports the setting. */
typedef int (*ServerCapabilityQuery)(const BladeLoc *loc);

/* One row of velmarConfigServerInfoTable; ends with a row whose groupName is null. */
typedef struct ServerCapabilityEntry {
    const char *groupName;
    const char *objectName;
    const char *serverPropertySet;
    ServerCapabilityQuery capable;
} ServerCapabilityEntry;

/* One row of boot_dev_list (no terminator; boot_dev_max_num rows). */
typedef struct BootDeviceEntry {
    const char *name;
    uint32_t code;
    uint32_t familyMask;
} BootDeviceEntry;

extern const ConfigGroupEntry velmarConfigGroupTable[];
extern const ConfigObjectEntry velmarConfigMappingTable[];
extern const ConfigGroupEntry velmarConfigServerExtendedInfoGroupTable[];
extern const ConfigObjectEntry velmarConfigServerExtendedInfoMappingTable[];
extern const ServerCapabilityEntry velmarConfigServerInfoTable[];
extern const BootDeviceEntry boot_dev_list[];
extern const uint32_t boot_dev_max_num;

/* Lookups over a given table pair; names compared without regard to case; results are table constants or
 * null. */
const char *VelmarGetConfigGetClassName(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                        const char *group, const char *object);
const char *VelmarGetConfigGetPropertyName(const ConfigObjectEntry *objects, const char *group, const char *object);
const char *VelmarGetConfigGetKeyName(const ConfigGroupEntry *groups, const char *group);
const char *VelmarGetConfigGetIndexName(const ConfigGroupEntry *groups, const char *group);
const char *VelmarGetConfigGetEmptyValue(const ConfigGroupEntry *groups, const char *group);
uint32_t VelmarGetConfigGetAttribute(const ConfigObjectEntry *objects, const char *object);

/* Lookups over the main tables, names compared exactly. */
VELMAR_API const char *VelmarObjTableGetObjectNameFromPropertyName(const char *group, const char *key);
uint16_t VelmarObjTableGetMaxGroupIndex(const char *group);
const char *VelmarObjTableGetClassNameFromGroupName(const char *group);
uint32_t VelmarGetSerialCfgmgrIndexFromName(const char *key, uint32_t *id);
VELMAR_API uint32_t dumpGroups(void);

/* Group visibility on this chassis. withStorage adds the storage-sled test (the fifth) to the four that
 * the lookups above apply. */
int VelmarConfigIsGroupVisible(const ConfigGroupEntry *row, int withStorage);
/* The first row of a group table visible under all five tests whose name equals group (case ignored). */
const ConfigGroupEntry *VelmarConfigFindVisibleGroup(const ConfigGroupEntry *groups, const char *group);
/* The first row of a group table whose name equals group (case ignored), visible or not. */
const ConfigGroupEntry *VelmarConfigFindGroupRow(const ConfigGroupEntry *groups, const char *group);
/* The first mapping row of a group and object (case ignored), without the per-family hiding. */
const ConfigObjectEntry *VelmarConfigFindObjectRow(const ConfigObjectEntry *objects, const char *group,
                                                   const char *object);
/* Nonzero when the group table is one of the server-extended tables' kind (class SERVER, not a chassis
 * level server group). */
int VelmarConfigIsServerExtendedGroup(const ConfigGroupEntry *row);

/* Family bit of boot_dev_list for this chassis, 0 for an unknown family code. */
uint32_t VelmarBootDevFamilyBit(void);

/* The configuration value reader. output receives the value, cut to fit outputSize (and 5,052 bytes);
 * callers clear it before the call. Returns 0, a VelmarStatus or a platform status; 0x620c means the
 * object does not exist on this chassis. */
VELMAR_API uint32_t VelmarGetConfigGetPropertyValueClt(const char *group, const char *key, int32_t index,
                                                       int32_t listing, char *output, size_t outputSize,
                                                       const BladeLoc *loc);
VELMAR_API uint32_t VelmarGetConfigGetPropertyValue(const char *group, const char *key, int32_t index, int32_t listing,
                                                    char *output, size_t outputSize);
/* Reads a setting that lives on a server's own controller (server-extended groups). */
VELMAR_API uint32_t VelmarGetConfigGetServerPropertyValue(const char *group, const char *key, const char *object,
                                                          const BladeLoc *loc, char *output, size_t outputSize);

/* Index lookups of the object model. */
VELMAR_API int VelmarGetConfigIsEmptyGroup(const char *group, uint32_t index);
VELMAR_API uint16_t VelmarConfigGetIndex(const char *group, const char *object, const char *value);

/* Address-assignment predicates over an address inventory list of PWWNGetInfoByClt / PWWNGetInfoByIndex. */
VELMAR_API uint32_t VelmarGetKyvraActiveClt(const BladeLoc *loc, const char *list, uint32_t *active);
VELMAR_API uint32_t VelmarGetKyvraActive(uint32_t slot, const char *list, uint32_t *active);
VELMAR_API uint32_t VelmarGetMacActiveClt(const BladeLoc *loc, const char *list, uint32_t *active);

/* Server presence check (refreshes the server NIC marker) and the multi-node sled test. */
VELMAR_API uint32_t CheckforServerPresent(const BladeLoc *loc);
VELMAR_API int isSuloPresentInTheChassis(void);

/* Process-wide marks read by the displays. */
uint32_t VelmarConfigServerInfoNaMark(void);
uint32_t VelmarConfigCapabilityNaMark(void);
void VelmarConfigClearNaMarks(void);
uint32_t VelmarConfigServerNicMarker(void);
void VelmarConfigSetServerNicMarker(uint32_t value);
/* Refreshes the server NIC marker from the server's general record when it can be read. */
void VelmarConfigRefreshServerNicMarker(const BladeLoc *loc);

/* Displays of getconfig: one group of a table pair for one index, one object, a user's slot, the group list,
 * and the configuration group file (on the remote interface through the output channel). */
VelmarStatus VelmarGetConfigDisplayGroup(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                         const char *group, uint16_t index, int verbose, const BladeLoc *location);
VelmarStatus VelmarGetConfigDisplayObject(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                          const char *group, const char *object, uint16_t index,
                                          const BladeLoc *location);
VelmarStatus VelmarGetConfigDisplayUserInfo(const ConfigGroupEntry *groups, const char *user, int verbose);
VelmarStatus VelmarGetConfigDisplayGroupList(const ConfigObjectEntry *objects);
VelmarStatus VelmarGetconfigToFile(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                   const char *fileName, const char *groupFilter);
void **VelmarGetconfigInit(void);
void VelmarGetconfigUninit(void **table);

/* Set while getconfig writes a configuration group file; the output context cached by the export and help. */
extern uint32_t gVelmarConfigExportMark;
extern uint32_t gVelmarConfigCachedContext;

/* Decimal-digit check: 1 when text is non-empty and all decimal digits, else 0. */
VELMAR_API int isnumeric(const char *text);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
/* Drops the server value cache; called at the start of each command line. */
void VelmarConfigResetCommandLineState();
/* The one command line admitted while the default password must still be changed: config setting the
 * password of user 1. */
bool VelmarConfigIsUserOnePasswordLine(int argc, char **argv);
#endif

#endif
