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

/* Refusals of a configuration write, by the service that answers them. */
enum {
    /* configuration manager and session manager */
    PLAT_ERR_CFG_INVALID_VALUE = 0x1800,
    PLAT_ERR_USER_NAME_LENGTH = 0x2003,
    PLAT_ERR_PASSWORD_LENGTH = 0x2004,
    PLAT_ERR_SSN_INVALID_VALUE = 0x2015,
    PLAT_ERR_DUPLICATE_VALUE = 0x52100,
    /* blade manager and chassis service */
    PLAT_ERR_SERVERS_NOT_OFF = 0x23,
    PLAT_ERR_SERVER_INVALID_VALUE = 0x5206,
    PLAT_ERR_CHASSIS_POWERED_OFF = 0x5215,
    PLAT_ERR_SERVER_NOT_SUPPORTED = 0x521A,
    PLAT_ERR_STORAGE_POWERED_ON = 0x522D,
    PLAT_ERR_STORAGE_SINGLE_CONTROLLER = 0x522E,
    PLAT_ERR_STORAGE_TAG_SET = 0x522F,
    PLAT_ERR_PERIPHERAL_NOT_SUPPORTED = 0x5230,
    PLAT_ERR_PERIPHERAL_NOT_FOUND = 0x5231,
    /* KVM service */
    PLAT_ERR_KVM_SLOT_DISABLED = 0x5332,
    /* power manager and thermal service */
    PLAT_ERR_POWER_IN_PROGRESS = 0x5515,
    PLAT_ERR_POWER_BUDGET_LOW = 0x5517,
    PLAT_ERR_POWER_BUDGET_OFF = 0x5518,
    PLAT_ERR_POWER_EXTERNAL_MGMT = 0x551F,
    PLAT_ERR_POWER_AC_REDUNDANCY = 0x5522,
    PLAT_ERR_POWER_CAP_BELOW_BOUND = 0x5523,
    PLAT_ERR_POWER_CONSERVATION_MODE = 0x5525,
    /* share service: the SMB version could not be changed while a share is mounted */
    PLAT_ERR_SHARE_UNMOUNT = 1
};

/* Share statuses of a profile transfer (the profile service maps them to its message codes). */
enum {
    PLAT_ERR_SHARE_MOUNT = 0x3105,
    PLAT_ERR_SHARE_TYPE = 0x3115,
    PLAT_ERR_SHARE_PATH = 0x314b,
    PLAT_ERR_SHARE_NFS_CREDENTIALS = 0x314e,
    PLAT_ERR_SHARE_CIFS_CREDENTIALS = 0x314f,
    PLAT_ERR_SHARE_NFS_FORMAT = 0x3152,
    /* the XML configuration service: the import location makes the command line malformed */
    PLAT_ERR_XML_LOCATION = 0x19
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
