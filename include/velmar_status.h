/* Result codes of every handler and of VelmarMain, and the platform status words the commands test. */
#ifndef VELMAR_STATUS_H
#define VELMAR_STATUS_H

#include <stdint.h>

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

/* Platform status words tested throughout. */
enum {
    PLAT_OK = 0,
    PLAT_ERR_PRIVILEGE = 0x2018,
    PLAT_ERR_PRIVILEGE_ALT = 0x1909,
    PLAT_ERR_PRIVILEGE_SSN = 0x2E43,
    PLAT_ERR_INVALID_VALUE = 0x2E20,
    PLAT_ERR_SERVER_NOT_PRESENT = 0x5202,
    PLAT_ERR_SERVER_NOT_READY = 0x5203,
    PLAT_ERR_ALREADY_ON = 0x5204,
    PLAT_ERR_ACTION_IN_PROGRESS = 0x5210,
    PLAT_ERR_ALREADY_OFF = 0x5211,
    PLAT_ERR_EXTENSION_SLOT = 0x5216,
    PLAT_ERR_BUSY = 0x5416,
    PLAT_ERR_LOCKDOWN = 0xD4,
    PLAT_ERR_SERVER_POWERED_ON = 0x2F0D
};

/* Standard messages with their fixed statuses. */
#define VELMAR_MSG_NO_MEMORY "Unable to allocate memory needed to perform operation."
#define VELMAR_MSG_PRIVILEGE "Insufficient user privileges to perform operation."
#define VELMAR_MSG_SYNTAX "The syntax of the command specified is not correct."
#define VELMAR_MSG_FAILED "Unable to perform requested operation."
#define VELMAR_MSG_INVALID_SUBCOMMAND "Invalid subcommand specified."

#ifdef __cplusplus
/* True for the platform statuses that mean insufficient privileges. */
constexpr bool VelmarIsPrivilegeStatus(uint32_t s) {
    return s == PLAT_ERR_PRIVILEGE || s == PLAT_ERR_PRIVILEGE_ALT || s == PLAT_ERR_PRIVILEGE_SSN;
}
#endif

#endif
