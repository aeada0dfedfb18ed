/* get and set: caller context, form marks, attribute model, INI import, XML and server-profile forms. */
#ifndef VELMAR_GETSET_H
#define VELMAR_GETSET_H

#include <stdint.h>

#include "blade_loc.h"
#include "inifile.h"
#include "velmar_alerts.h"
#include "velmar.h"

/* Serves the get and set commands in two ways. One is a table model: a device class selects an
   array of groups, each group holds its attribute rows, and each row carries the functions that
   read or write it. An INI import uses the same model, going from file to section to single
   object. The other is a family of XML and server-profile operations chosen by a numeric code. The
   caller's context travels as a parameter, while the marks of the pre-scans are process-wide
   globals. */
VELMAR_EXTERN_C_BEGIN

/* The context the get and set handlers hand to their forms. */
typedef struct CallerContext {
    uint32_t interfaceKind;
    uint32_t sessionId;
} CallerContext;

/* Marks of get's pre-scan. */
typedef struct GetMarks {
    int list, exportForm, assign, server, all;
} GetMarks;
/* Marks of set's pre-scan. */
typedef struct SetMarks {
    int deleteForm, importForm, assign, server, deleteAssign, all;
} SetMarks;

/* Process-wide, so marks written for one command line stay until something overwrites them. A
   process that runs several lines depends on them being set afresh for each one. */
extern GetMarks gGetMarks;
extern SetMarks gSetMarks;

/* The option tables of the forms: each Init builds its table (none after the memory message), each Uninit
 * frees it (nothing for none). */
void **VelmarXMLGetconfigInit(void);
void VelmarXMLGetUninit(void **table);
void **VelmarXMLSetconfigInit(void);
void VelmarXMLSetUninit(void **table);
void **VelmarSetNewInit(void);
void VelmarSetNewUninit(void **table);

/* The sub-slot server line of the get and set helps, by family. */
void VelmarGetSetPrintSubSlotLine(void);

/* ------------------------------------------------------------------ attribute model and INI import */
typedef VelmarStatus (*AttributeGetFn)(const char *deviceClass, int group, int attribute, uint32_t instance,
                                       int displayMode, int valueOnly);
/* Differs from the read type in its last two arguments: the new value as text, then quiet.
   VelmarGroupGetCommonFunction and VelmarGroupSetCommonFunction match the two types exactly, so a
   table row can point straight at them; VelmarGroupGetWriteOnlyObject, with three parameters, does
   not fit. */
typedef VelmarStatus (*AttributeSetFn)(const char *deviceClass, int group, int attribute, uint32_t instance,
                                       const char *value, int quiet);

typedef struct AttributeInfo {
    const char *name;
    const char *key;
    uint32_t privileges;
    uint32_t access;
    uint8_t platformMask;
    uint8_t dataType;
    AttributeGetFn get;
    AttributeSetFn set;
} AttributeInfo;

/* Each group reserves all 64 rows inline, used or not. With 8-byte pointers and natural alignment
   a row takes 48 bytes, so a group takes 24 + 64 * 48 = 3096 bytes and the 41-group table 126,936. */
#define VELMAR_MAX_GROUP_ATTRIBUTES 64
typedef struct AttributeGroupInfo {
    const char *name;
    const char *key;
    uint8_t platformMask;
    uint8_t instanceCount;
    /* Number of rows in use. The array length is fixed, so loops and searches have to stop here:
       in a statically initialised table the slots behind the given rows are zero, with null names
       and null functions. */
    uint8_t attributeCount;
    AttributeInfo attributes[VELMAR_MAX_GROUP_ATTRIBUTES];
} AttributeGroupInfo;

/* The bounds are part of the declarations, so adding a group means changing the number here and in
   the definition. A group row only has meaning with its device class: row 4 is the last of the
   System table but lies outside the one-row VQ table. */
VELMAR_API extern AttributeGroupInfo Kyvra_MetaDataTable[41];
VELMAR_API extern AttributeGroupInfo System_MetaDataTable[5];
VELMAR_API extern AttributeGroupInfo VQ_MetaDataTable[1];
VELMAR_API extern AttributeGroupInfo BIOS_MetaDataTable[11];
VELMAR_API extern AttributeGroupInfo NIC_MetaDataTable[15];
VELMAR_API extern char *pVelmarGlobNICArray[256];
VELMAR_API extern uint32_t file_flag;

AttributeGroupInfo *VelmarGetGroupInfoArr(const char *deviceClass, int *count);
/* A binary search needs rows sorted by what it compares, so a new table row belongs in its sorted
   place, not simply at the end. */
int VelmarBinarySearchGroup(const AttributeGroupInfo *table, int count, const char *name);
int VelmarBinarySearchAttr(const AttributeInfo *rows, int count, const char *name);
/* The row stored through groupRow is what VelmarIsValidAttribute takes as input, so the group has
   to be resolved first, and for the same device class. */
int VelmarIsValidGroup(const char *deviceClass, const char *group, int *groupRow);
int VelmarIsValidAttribute(const char *deviceClass, const char *attribute, int groupRow, int *attributeRow);
int VelmarIsValidPlatform(uint8_t mask);
/* No sizes are passed for deviceClass and group, so the caller must provide buffers large enough
   for the parts of the header it hands in. */
int VelmarParseGroupHeader(const char *header, char *deviceClass, char *group, uint32_t *instance);
VelmarStatus VelmarSetObjectValue(CallerContext *context, const char *deviceClass, const char *group,
                                  const char *object, const char *value, uint32_t instance, int quiet,
                                  int validateOnly);
VelmarStatus VelmarSetConfigSection(CallerContext *context, IniSection *section, int validateOnly, int continueOnError);
IniSection *VelmarSetinifileGetSection(IniFile *file, int n);
VelmarStatus VelmarSetFromFile(CallerContext *context, const char *path, uint32_t options, uint32_t continueOnError);
VelmarStatus VelmarGroupSetCommonFunction(const char *deviceClass, int group, int attribute, uint32_t instance,
                                          const char *value, int quiet);
VelmarStatus VelmarGroupGetCommonFunction(const char *deviceClass, int group, int attribute, uint32_t instance,
                                          int displayMode, int valueOnly);
VelmarStatus VelmarGroupGetWriteOnlyObject(const char *deviceClass, int group, int attribute);

/* Displays over the attribute tables, exported for host programs (no subcommand calls them). */
VELMAR_API VelmarStatus VelmarGetDisplayGroup(const char *deviceClass, int group, uint32_t instance, int displayMode);
VELMAR_API VelmarStatus VelmarDisplayGroupInstances(const char *deviceClass, int group);
VELMAR_API VelmarStatus VelmarGetToFile(const char *deviceClass, const char *group);
VELMAR_API VelmarStatus VelmarGetDisplayObject(const char *deviceClass, const char *group, const char *attribute,
                                               uint32_t instance);
VELMAR_API VelmarStatus VelmarGetDisplayGroupObjects(const char *deviceClass, const char *group, const char *attribute);
VELMAR_API VelmarStatus VelmarGetDisplayGroupList(const char *deviceClass);
VELMAR_API VelmarStatus VelmarGetDisplayAllGroups(const char *deviceClass);
VELMAR_API VelmarStatus VelmarGetDisplayAllDevices(void);
VELMAR_API VelmarStatus VelmarGetDisplaySyntaxError(void);

/* ------------------------------------------------------------------ XML and server-profile forms */
#define PROFILE_OP_CAPTURE 0u
/* Values for the operation parameter of exportImportServerProfile. Capture is 0, so a zeroed code
   means a capture and not "no operation". */
#define PROFILE_OP_APPLY 1u
#define PROFILE_OP_LIST_STORED 2u
#define PROFILE_OP_ASSIGN 3u
#define PROFILE_OP_SHOW_ASSIGNED 4u
#define PROFILE_OP_SHOW_ALL_ASSIGNED 5u
#define PROFILE_OP_DELETE_STORED 6u
#define PROFILE_OP_UNASSIGN 7u
#define PROFILE_OP_UNASSIGN_ALL 8u
#define PROFILE_OP_COPY_TO_SHARE 9u
#define PROFILE_OP_COPY_TO_STORAGE 10u

VELMAR_API extern char *ProfileDesc;

VelmarStatus VelmarXmlEnumerateFileOperationType(int argc, char **argv, CallerContext *context);
VelmarStatus VelmarEnumerateSetFileOperationType(CallerContext *context, int argc, char **argv);
/* The server comes first here but fifth in exportImportServerProfile, and there is no operation
   code, so argument lists cannot be copied from one call to the other. */
VelmarStatus importServerProfile(BladeLoc *server, const char *name, const char *location, const char *user,
                                 const char *password, uint32_t sessionId);
VelmarStatus VelmarIsFileXmlType(const char *name);
void MapReturnCodeToMessage(uint32_t code, const char *jobId, uint32_t localTransfer, const char *operation);

VelmarStatus exportImportServerProfile(const char *name, const char *location, const char *user, const char *password,
                                       BladeLoc *server, uint32_t sessionId, uint32_t operation);
VelmarStatus exportImportServerProfile_internal(const char *name, const char *location, const char *user,
                                                const char *password, BladeLoc *server, uint32_t sessionId,
                                                uint32_t operation);
VelmarStatus checkStatusForServerProfile(BladeLoc *server);
VelmarStatus isExtendedStorageOK(void);
void MapReturnCodeForProfileCount(uint32_t code);
void MapReturnCodeForServerProfiles(uint32_t code);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <string>
#include <vector>
/* The parts of a descriptor or section header between its dots, empty parts skipped. */
std::vector<std::string> VelmarSplitDescriptor(const char *text);
#endif

#endif
