/* Result codes of every handler and of VelmarMain, and the platform status words the commands test. */
#ifndef VELMAR_STATUS_H
#define VELMAR_STATUS_H

#include <stdint.h>
#include "plat_status.h"

/* Gives handlers one 32-bit result type, the codes they return in it and the shared message texts.
   Zero is success and the failure codes listed here run from 0x6201 to 0x6221. The type is a plain
   uint32_t, the same width as a platform status word, so the compiler won't notice if one is
   returned in place of the other. */
typedef uint32_t VelmarStatus;

enum {
    VELMAR_OK = 0,
    VELMAR_ERR_FAILED = 0x6201,
    VELMAR_ERR_SYNTAX = 0x6202,
    VELMAR_ERR_RESOURCES = 0x6203,
    VELMAR_ERR_INVALID_GROUP = 0x6204,
    VELMAR_ERR_INVALID_OBJECT = 0x6205,
    VELMAR_ERR_INDEX = 0x6206,
    VELMAR_ERR_NO_MEMORY = 0x6207,
    VELMAR_ERR_NOT_FOUND = 0x6208,
    VELMAR_ERR_PRIVILEGE = 0x6209,
    /* The numbering has gaps, here from 0x6209 to 0x620c, so each code spells out its value. An
       entry added without one takes its predecessor plus one: after VELMAR_ERR_NO_MEMORY it would
       silently equal VELMAR_ERR_NOT_FOUND, 0x6208. */
    VELMAR_ERR_NOT_SUPPORTED = 0x620c,
    VELMAR_ERR_REFUSED_STATE = 0x620d,
    VELMAR_ERR_NOTHING_AVAILABLE = 0x620e,
    VELMAR_ERR_DUPLICATE_USER = 0x620f,
    VELMAR_ERR_TIMEOUT = 0x6210,
    VELMAR_ERR_FTP_SOURCE = 0x6211,
    VELMAR_ERR_FILE_WRITE = 0x6212,
    VELMAR_ERR_BUSY = 0x6213,
    VELMAR_ERR_REQUEST_FAILED = 0x6215,
    VELMAR_ERR_FILE_OPEN = 0x6217,
    VELMAR_ERR_MODULE_LIST = 0x6218,
    VELMAR_ERR_UPDATE_FAILED = 0x6219,
    VELMAR_ERR_SERVER_UNSUPPORTED = 0x621a,
    VELMAR_ERR_ADDR_EXTERNAL = 0x621b,
    VELMAR_ERR_STORAGE = 0x621e,
    VELMAR_ERR_STACKED_SWITCHES = 0x621f,
    VELMAR_ERR_IOM_SECURE_MODE = 0x6220,
    VELMAR_ERR_CONFIG_READ = 0x6221
};

/* Standard messages with their fixed statuses. */
#define VELMAR_MSG_NO_MEMORY "Unable to allocate memory needed to perform operation."
/* The macro carries only the text, so the caller must return the matching status itself, 0x6209
   for this one. */
#define VELMAR_MSG_PRIVILEGE "Insufficient user privileges to perform operation."
#define VELMAR_MSG_SYNTAX "The syntax of the command specified is not correct."
#define VELMAR_MSG_FAILED "Unable to perform requested operation."
#define VELMAR_MSG_INVALID_SUBCOMMAND "Invalid subcommand specified."

#ifdef __cplusplus
/* True for the platform statuses that mean insufficient privileges. */
constexpr bool VelmarIsPrivilegeStatus(uint32_t s) { return PlatIsPrivilegeStatus(s); }
#endif

#endif
