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

/* Privilege bits of the caller's mask. */
#define VELMAR_PRIV_BASIC 0x1u
#define VELMAR_PRIV_CONFIG_ADMIN 0x2u
#define VELMAR_PRIV_CHASSIS_CONTROL 0x10u
#define VELMAR_PRIV_SERVER_ADMIN 0x40u
#define VELMAR_PRIV_TEST_ALERTS 0x80u
#define VELMAR_PRIV_DEBUG_ADMIN 0x100u
#define VELMAR_PRIV_SWITCH_CONFIG 0x200u
#define VELMAR_PRIV_ALL 0xFFFu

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

/* The description of the command-table row of a subcommand ("" when there is none). */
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
