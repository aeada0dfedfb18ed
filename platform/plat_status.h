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

/* Blade manager (bm_*, mms_*, Blade*). */
enum {
    PLAT_ERR_BM_INVALID_VALUE = 0x5206,   /* the value (a slot name) is not valid for the slot */
    PLAT_ERR_BM_SLOT_NAME_IN_USE = 0x5214 /* another slot already has that name */
};

/* Chassis service: the failover of the chassis controllers. */
enum {
    PLAT_ERR_ZHC_NOT_REDUNDANT = 0x2201, /* no standby controller */
    PLAT_ERR_ZHC_FW_MISMATCH = 0x2202,   /* the controllers run different firmware versions */
    PLAT_ERR_ZHC_FW_UPDATE_IN_PROGRESS = 0x2204
};

/* Configuration manager (cfg*). */
enum {
    PLAT_ERR_CFG_RESET_PENDING = 0x2E06 /* a reset of the configuration to its defaults is still pending */
};

/* Network settings: the answers of the destination checks. */
enum {
    PLAT_ERR_NET_MALFORMED_ADDRESS = 0x1803,
    PLAT_ERR_NET_RESERVED_ADDRESS = 0x1804,
    PLAT_ERR_NET_BROADCAST_ADDRESS = 0x1808,
    PLAT_ERR_NET_IPV4_DISABLED = 0x180F
};

/* Operating-system helpers. */
enum {
    PLAT_ERR_OS_NO_ROOM = 5 /* the file system has no room for what needs to be written */
};

/* Power manager (mms_power*, mms_pwrmgmt*, power actions). */
enum {
    PLAT_ERR_CHASSIS_POWERED_OFF = 0x5215,
    PLAT_ERR_PWR_ALREADY_OFF = 0x5510,
    PLAT_ERR_PWR_ALREADY_ON = 0x5511,
    PLAT_ERR_PWR_IN_RESET = 0x5512,
    PLAT_ERR_PWR_IN_CYCLE = 0x5513,
    PLAT_ERR_PWR_PREVIOUS_IN_PROGRESS = 0x5515,
    PLAT_ERR_PWR_OPERATION_IN_PROGRESS = 0x5520 /* another power operation is still running */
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
