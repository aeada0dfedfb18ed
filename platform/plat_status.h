/* The platform's status words and the session manager's privilege bits: named once, for the services and
 * for the library that calls them. */
#ifndef PLATFORM_PLAT_STATUS_H
#define PLATFORM_PLAT_STATUS_H

#include <stdint.h>

/* Status words of the platform services (0 is success everywhere). */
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

/* Statuses of the data-manager object store (its storage listings and fetches). */
enum {
    PLAT_SMIL_ERR_EXECUTE = -1,
    PLAT_SMIL_ERR_BAD_COMMAND = 0x2,
    PLAT_SMIL_ERR_NO_DEVICE = 0x7,
    PLAT_SMIL_ERR_UNDERRUN = 0x0F,
    PLAT_SMIL_ERR_NOT_READY = 0x11,
    PLAT_SMIL_ERR_NO_OBJECT = 0x100,
    PLAT_SMIL_ERR_PRIVILEGE = 0x10E,
    PLAT_SMIL_ERR_NO_MEMORY = 0x110,
    PLAT_SMIL_ERR_DISCONNECTED = 0x112,
    PLAT_SMIL_ERR_KEY_NOT_FOUND = 0x127
};

/* Privilege bits of a session (the mask the host hands to the library is made of the same bits). */
#define VELMAR_PRIV_BASIC 0x1u
#define VELMAR_PRIV_CONFIG_ADMIN 0x2u
#define VELMAR_PRIV_CHASSIS_CONTROL 0x10u
#define VELMAR_PRIV_SERVER_ADMIN 0x40u
#define VELMAR_PRIV_TEST_ALERTS 0x80u
#define VELMAR_PRIV_DEBUG_ADMIN 0x100u
#define VELMAR_PRIV_SWITCH_CONFIG 0x200u
#define VELMAR_PRIV_ALL 0xFFFu

#ifdef __cplusplus
/* True for the platform statuses that mean insufficient privileges. */
constexpr bool PlatIsPrivilegeStatus(uint32_t s) {
    return s == PLAT_ERR_PRIVILEGE || s == PLAT_ERR_PRIVILEGE_ALT || s == PLAT_ERR_PRIVILEGE_SSN;
}
#endif

#endif
