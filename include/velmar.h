/* The command frame: entry point, command table, session and privilege accessors. */
#ifndef VELMAR_H
#define VELMAR_H

#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "velmar_output.h"

/* Interface kinds. */
#define VELMAR_IF_REMOTE 0x2u
#define VELMAR_IF_FIRMWARE 0x38u
#define VELMAR_IF_ANY 0xFFFFFFFFu

/* Family flags of a command row: an unsupported and a hidden bit per chassis family. */
#define VELMAR_CMD_UNSUPPORTED_BLADE_ENCLOSURE 0x01u
#define VELMAR_CMD_HIDDEN_BLADE_ENCLOSURE 0x02u
#define VELMAR_CMD_UNSUPPORTED_SHARED_STORAGE 0x08u
#define VELMAR_CMD_HIDDEN_SHARED_STORAGE 0x10u
#define VELMAR_CMD_UNSUPPORTED_SLED_CHASSIS 0x40u
#define VELMAR_CMD_HIDDEN_SLED_CHASSIS 0x80u

/* The combinations the command table uses. */
#define VELMAR_CMD_ALL_FAMILIES 0x00u
#define VELMAR_CMD_NOT_BLADE_ENCLOSURE VELMAR_CMD_UNSUPPORTED_BLADE_ENCLOSURE
#define VELMAR_CMD_NOT_SLED_CHASSIS VELMAR_CMD_UNSUPPORTED_SLED_CHASSIS
#define VELMAR_CMD_SHARED_STORAGE_ONLY (VELMAR_CMD_UNSUPPORTED_BLADE_ENCLOSURE | VELMAR_CMD_UNSUPPORTED_SLED_CHASSIS)
#define VELMAR_CMD_BLADE_ENCLOSURE_ONLY (VELMAR_CMD_UNSUPPORTED_SHARED_STORAGE | VELMAR_CMD_UNSUPPORTED_SLED_CHASSIS)
#define VELMAR_CMD_SLED_CHASSIS_ONLY (VELMAR_CMD_UNSUPPORTED_BLADE_ENCLOSURE | VELMAR_CMD_UNSUPPORTED_SHARED_STORAGE)
#define VELMAR_CMD_HIDDEN_EVERYWHERE                                                                                   \
    (VELMAR_CMD_HIDDEN_BLADE_ENCLOSURE | VELMAR_CMD_HIDDEN_SHARED_STORAGE | VELMAR_CMD_HIDDEN_SLED_CHASSIS)
#define VELMAR_CMD_SLED_CHASSIS_ONLY_HIDDEN (VELMAR_CMD_SLED_CHASSIS_ONLY | VELMAR_CMD_HIDDEN_EVERYWHERE)

/* Further facts of a row, applied by the dispatcher and the help alone. */
#define VELMAR_ROW_SERVICE 0x01u                  /* a service subcommand: runs when named, never helped */
#define VELMAR_ROW_BLOCKED_SHARED_STORAGE 0x02u   /* refused by name on the shared-storage chassis */
#define VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE 0x04u  /* refused by name on the blade enclosure */
#define VELMAR_ROW_UNLISTED_SHARED_STORAGE 0x08u  /* neither listed nor helped on the shared-storage chassis */
#define VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE 0x10u /* neither listed nor helped on the blade enclosure */
#define VELMAR_ROW_CHUNK_TRANSFER 0x20u           /* remote output may go to the chunk-transfer file */
#define VELMAR_ROW_FAMILY_DESCRIPTION 0x40u       /* the listed description depends on the family */

/* The privilege bits VELMAR_PRIV_* of the caller's mask are the session manager's (plat_status.h). */

VELMAR_EXTERN_C_BEGIN

typedef VelmarStatus (*VelmarHandler)(int argc, char **argv);
typedef VelmarStatus (*VelmarHelpFn)(void);

typedef struct VelmarCommandEntry {
    const char *name;
    VelmarHandler handler;
    const char *description;
    VelmarHelpFn help;
    uint32_t interfaceMask;
    uint32_t familyFlags;
    uint32_t rowFacts; /* VELMAR_ROW_* bits */
} VelmarCommandEntry;

extern const VelmarCommandEntry velmarCommandTable[];
extern const char *const ChunkTransferCmds[];

/* Exported to hosts. */
VELMAR_API VelmarStatus VelmarMain(int argc, char **argv, uint32_t interfaceKind);
VELMAR_API uint32_t VelmarSetSidValue(uint32_t sid);
VELMAR_API uint32_t VelmarSetPrivMask(uint32_t mask);

/* Used by the commands. */
uint32_t VelmarGetSidValue(void);
uint32_t VelmarGetPrivMask(void);
int IsCmdSupported(uint16_t row);
int IsCmdHidden(uint16_t row);
int IsChunkTransferableCmd(const char *name);
int VelmarIsaHiddenSubcommand(const char *name);
VelmarStatus VelmarArgvReplicate(int argc, char **argv, const char *fill, int (*takesValue)(const char *),
                                 int (*valueKind)(const char *), int *newArgc, char ***newArgv);
VelmarStatus VelmarArgvFree(char **argv);

/* The first row that carries the name (whatever the family), or none. */
const VelmarCommandEntry *VelmarCommandRow(const char *name);
/* The description a row shows on the current family ("" when it has none). */
const char *VelmarRowDescription(const VelmarCommandEntry *row);
/* The description the row of a subcommand shows on the current family ("" when there is none): the one lookup of
 * the helps that print their row's description themselves. */
const char *VelmarCommandDescription(const char *name);

VelmarStatus VelmarHelp(int argc, char **argv);
VelmarStatus VelmarShowHelp(void);
void VelmarUsage(void);
VelmarStatus VelmarShowSubcommands(uint32_t interfaceKind);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <string_view>
/* Resets the per-command-line state of every subsystem; VelmarMain calls it at the start of each line. */
void VelmarResetCommandLineState();
#endif

#endif
