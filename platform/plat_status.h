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

/* Statuses every simulated service shares with its store. */
enum {
    PLAT_ERR_NOT_FOUND = 0x2E01,     /* the key, record or object does not exist */
    PLAT_ERR_STORE_FAILURE = 0x2E05, /* the service's store could not be read or written */
    PLAT_ERR_CHASSIS_POWERED_OFF = 0x5215
};

/* Address inventory (PWWN*, SYSTEM/WWNInfo and WWNSlotEnable). */
enum {
    PLAT_ERR_ADDR_FABRIC_UNSUPPORTED = 0x2F0E, /* the fabric's type takes no chassis-assigned addresses */
    PLAT_ERR_ADDR_EXTERNALLY_MANAGED = 0x2F0F  /* the slot's addresses are managed outside the chassis */
};

/* Blade manager (bm_*, mms_*, Blade*). */
enum {
    PLAT_ERR_BM_INVALID_VALUE = 0x5206,    /* the value (a slot name) is not valid for the slot */
    PLAT_ERR_BM_SLOT_NAME_IN_USE = 0x5214, /* another slot already has that name */
    PLAT_ERR_BM_COLLECTION_FULL = 0x5301   /* a location collection holds no more locations */
};

/* Certificate manager. */
enum {
    PLAT_ERR_CERT_CSR_IN_PROGRESS = 0x2E13, /* a signing request is still being generated */
    PLAT_ERR_CERT_REJECTED = 0x6202         /* the content is not what the type says */
};

/* Configuration manager (cfg*). */
enum {
    PLAT_ERR_CFG_RESET_PENDING = 0x2E06,    /* a reset of the configuration to its defaults is still pending */
    PLAT_ERR_CFG_UNIT_OF_WORK_OPEN = 0x2E10 /* one unit of work at a time */
};

/* Chassis log (XJVQLWRAP*) and message registry. */
enum {
    PLAT_ERR_CLOG_BAD_SEQUENCE = 0x2C00, /* invalid sequence number */
    PLAT_ERR_CLOG_NO_SPACE = 0x2C01,     /* space not sufficient */
    PLAT_ERR_CLOG_EXPORT_FAILED = 0x2C0E
};

/* Chassis service: the failover of the chassis controllers. */
enum {
    PLAT_ERR_ZHC_NOT_REDUNDANT = 0x2201,          /* no standby controller */
    PLAT_ERR_ZHC_FW_MISMATCH = 0x2202,            /* the controllers run different firmware versions */
    PLAT_ERR_ZHC_CHANGEOVER_NOT_ALLOWED = 0x2203, /* ZHC_ChangeOverAllowed is 0 */
    PLAT_ERR_ZHC_FW_UPDATE_IN_PROGRESS = 0x2204
};

/* Data manager. */
enum {
    PLAT_ERR_DM_BUFFER_TOO_SMALL = 0x2E21 /* the answer does not fit the caller's buffer */
};

/* Data-manager object store (SMIL*): its own statuses and the error words of a pass-through answer. */
enum {
    PLAT_ERR_SMIL_NO_RESOURCES = 0x10, /* the pass-through has no resources for the request */
    PLAT_ERR_SMIL_BAD_REQUEST = 0x10F, /* the pass-through refuses the request as malformed */
    PLAT_ERR_SMIL_LOW_MEMORY = 0x110,
    PLAT_SMIL_ANSWER_COMMIT_REFUSED = 0x1, /* primary error word */
    PLAT_SMIL_ANSWER_UNKNOWN_OBJECT = 0x2, /* secondary error words */
    PLAT_SMIL_ANSWER_NO_PENDING_DATA = 0x18
};

/* Directory services: Active Directory checks (verifyAdConfig) and generic LDAP (ldapclient_*). */
enum {
    PLAT_ERR_AD_NOT_ENABLED = 0x2E60,
    PLAT_ERR_AD_NO_DOMAIN_CONTROLLER = 0x2E61,
    PLAT_ERR_AD_NO_CA_CERTIFICATE = 0x2E62, /* certificate validation on, no CA certificate */
    PLAT_ERR_AD_NO_KEYTAB = 0x2E63,
    PLAT_ERR_AD_TICKET_REFUSED = 0x2E64,
    PLAT_ERR_AD_BAD_CREDENTIALS = 0x2E65,
    PLAT_ERR_LDAP_NOT_ENABLED = 0x2E70,
    PLAT_ERR_LDAP_NO_SERVER = 0x2E71,
    PLAT_ERR_LDAP_UNREACHABLE = 0x2E72,
    PLAT_ERR_LDAP_NO_SUCH_USER = 0x2E73,
    PLAT_ERR_LDAP_BAD_CREDENTIALS = 0x2E74
};

/* Event filters and test alerts. */
enum { PLAT_ERR_ALERT_DEST_NOT_CONFIGURED = 0x2C30, PLAT_ERR_ALERT_DEST_UNREACHABLE = 0x2C31 };

/* Firmware update service (FWUP*); its privilege and busy statuses stand in fwupd_svc.h. */
enum {
    PLAT_ERR_FWUP_BAD_LOCATION = 0x1401,   /* the image location has no usable scheme */
    PLAT_ERR_FWUP_NO_RESERVATION = 0x1411, /* no uploaded image is reserved for the target */
    PLAT_ERR_FWUP_NOTHING_BOUND = 0x1412,  /* no update was started */
    PLAT_ERR_FWUP_IMAGE_MISSING = 0x1413,  /* the named image file does not exist */
    PLAT_ERR_FWUP_CANNOT_CANCEL = 0x1421,  /* the update is past the point where it can stop */
    PLAT_ERR_FWUP_NO_ROOM = 0x1430,
    PLAT_ERR_FWUP_UNKNOWN_TARGET = 0x1440,
    PLAT_ERR_FWUP_UNKNOWN_COMPONENT = 0x1465,
    PLAT_ERR_FWUP_NO_IMAGE = 0x1466
};

/* KVM service. */
enum {
    PLAT_ERR_KVM_REFUSED = 0x530d /* a refused value, or a mapping to a server that is absent */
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

/* Peripheral service: storage sleds. */
enum {
    PLAT_ERR_PERIPH_INVALID_VALUE = 13, /* the peripheral refuses the value */
    PLAT_ERR_PERIPH_NOT_FOUND = 0x5231  /* no such peripheral (no storage sled there) */
};

/* Power manager (mms_power*, mms_pwrmgmt*, power actions) and the thermal settings it governs. */
enum {
    PLAT_ERR_PWR_ALREADY_OFF = 0x5510,
    PLAT_ERR_PWR_ALREADY_ON = 0x5511,
    PLAT_ERR_PWR_IN_RESET = 0x5512,
    PLAT_ERR_PWR_IN_CYCLE = 0x5513,
    PLAT_ERR_PWR_PREVIOUS_IN_PROGRESS = 0x5515,
    PLAT_ERR_PWR_BUDGET_BELOW_DEMAND = 0x5517,   /* the budget would throttle the present servers */
    PLAT_ERR_PWR_EXTERNAL_MANAGEMENT = 0x551F,   /* server based power management is on */
    PLAT_ERR_PWR_OPERATION_IN_PROGRESS = 0x5520, /* another power operation is still running */
    PLAT_ERR_PWR_CAP_BELOW_LOWER_BOUND = 0x5523,
    PLAT_ERR_PWR_MAX_CONSERVATION = 0x5525 /* refused while maximum power conservation is on */
};

/* Profile cloning service: the share statuses that MapStatusToErrorMessage turns into message codes. */
enum {
    PLAT_ERR_BLCL_MOUNT_FAILED = 0x3105,     /* the share could not be mounted */
    PLAT_ERR_BLCL_SHARE_TYPE = 0x3115,       /* the location is neither a CIFS nor an NFS share */
    PLAT_ERR_BLCL_SHARE_UNRESOLVED = 0x314b, /* the name or the share was not resolved */
    PLAT_ERR_BLCL_NFS_CREDENTIALS = 0x314e,  /* an NFS share given a user name or password */
    PLAT_ERR_BLCL_CIFS_CREDENTIALS = 0x314f, /* a CIFS share without user name or password */
    PLAT_ERR_BLCL_NFS_FORMAT = 0x3152        /* a malformed NFS location */
};

/* Provisioning-controller inventory (VQ*): what the servers' Kestrow Controllers answer. */
enum {
    PLAT_ERR_VQ_NOT_ENABLED = 0x12,          /* the server's Kestrow Controller is not enabled */
    PLAT_ERR_VQ_NOT_SUPPORTED = 0x521A,      /* the server has no Kestrow Controller */
    PLAT_ERR_VQ_NOT_SUPPORTED_SLOT = 0x5223, /* the slot's server kind has no Kestrow Controller */
    PLAT_ERR_VQ_BAD_FILTER = 0x2E30,         /* a component filter word the service does not know */
    PLAT_ERR_VQ_COMMAND_FAILED = 0x2E31,     /* the server's inventory command failed (its result word is 1) */
    PLAT_ERR_VQ_UNKNOWN_CLASS = 0x2E32,      /* the server has no WS-Management class of that name */
    PLAT_ERR_VQ_NO_ANSWER = 0x2E33           /* the bulk request holds no answer of the server */
};

/* Session manager (ssn_*). */
enum {
    PLAT_ERR_SSN_AUTH_FAILED = 0x2E41 /* unknown user or wrong password */
};

/* XML configuration service: the outcome codes of an export or import (0 started). */
enum {
    PLAT_XML_FAILED = 1,
    PLAT_XML_SHARE_UNREACHABLE = 3,
    PLAT_XML_WRITE_FAILED = 5,
    PLAT_XML_INVALID_FILE = 7, /* not a configuration file, or an attribute this controller does not have */
    PLAT_XML_FILE_NOT_FOUND = 8,
    PLAT_XML_NO_CHANGE = 9, /* the file matches the current configuration */
    PLAT_ERR_XML_MALFORMED_LOCATION = 0x19
};

/* Management network settings and deployment. */
enum {
    PLAT_ERR_OPERATION_UNSUPPORTED = 0x521A /* the server's controller does not support the operation */
};

/* Refusals of a configuration write, by the service that answers them (the others stand above). */
enum {
    /* configuration manager and session manager */
    PLAT_ERR_CFG_INVALID_VALUE = 0x1800,
    PLAT_ERR_USER_NAME_LENGTH = 0x2003,
    PLAT_ERR_PASSWORD_LENGTH = 0x2004,
    PLAT_ERR_SSN_INVALID_VALUE = 0x2015,
    PLAT_ERR_SSN_USER_EXISTS = 0x2019, /* another user slot holds the name */
    PLAT_ERR_DUPLICATE_VALUE = 0x52100,
    /* blade manager and chassis service */
    PLAT_ERR_SERVERS_NOT_OFF = 0x23,
    PLAT_ERR_STORAGE_POWERED_ON = 0x522D,
    PLAT_ERR_STORAGE_SINGLE_CONTROLLER = 0x522E,
    PLAT_ERR_STORAGE_TAG_SET = 0x522F,
    PLAT_ERR_PERIPHERAL_NOT_SUPPORTED = 0x5230,
    /* KVM service */
    PLAT_ERR_KVM_SLOT_DISABLED = 0x5332,
    /* power manager and thermal service */
    PLAT_ERR_PWR_BUDGET_OFF = 0x5518,
    PLAT_ERR_PWR_AC_REDUNDANCY = 0x5522,
    /* share service: the SMB version could not be changed while a share is mounted */
    PLAT_ERR_SHARE_UNMOUNT = 1
};

/* Statuses of the service, FRU and microcontroller operations. */
enum {
    PLAT_ERR_FRU_ABSENT = 0x2E0A,      /* the module of a FRU block is not in the chassis */
    PLAT_ERR_IOM_ABSENT = 0x5406,      /* no I/O module in the slot */
    PLAT_ERR_IOM_OFF = 0x5407,         /* the I/O module is powered off */
    PLAT_ERR_IMAGE_EMPTY = 0x5413,     /* a firmware image is empty or missing */
    PLAT_ERR_IMAGE_INVALID = 0x5414,   /* a firmware image is not meant for that microcontroller */
    PLAT_ERR_TRANSFER_FAILED = 0x5415, /* a file transfer from a TFTP server failed */
    PLAT_ERR_THERMAL_NO_FAN = 0x5601   /* no such fan */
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
    PLAT_SMIL_ERR_DISCONNECTED = 0x112,
    PLAT_SMIL_ERR_KEY_NOT_FOUND = 0x127
};

/* Serial consoles, extended storage media, remote media and storage-array blades. */
enum {
    PLAT_NVEXT_ACTIVATION_PROCEEDING = 0x2E06, /* the feature activation goes on in the background */
    PLAT_ERR_NVEXT_BUSY = 0x2E2C,              /* a previous extended storage operation is still running */
    PLAT_ERR_NVEXT_MEDIA = 0x2E34,             /* the media cannot be used in its present state */
    PLAT_ERR_NVEXT_NO_MEDIA = 0x2F08,          /* no media in the controller's card slot */
    PLAT_ERR_BM_VMEDIA_IN_PROGRESS = 0x521B,   /* a remote image operation of the server is still running */
    PLAT_ERR_BM_ARRAY_CONFIGURED = 0x521C      /* the storage array already has a configuration */
};

/* PCIe assignment service: its statuses and the outcome words of an assignment or ride-through request. */
enum {
    PLAT_ERR_PCIE_INVALID_FQDD = 0x100,          /* no PCIe slot or virtual adapter has that FQDD */
    PLAT_PCIE_RESULT_OK = 0,                     /* the request was accepted */
    PLAT_PCIE_RESULT_ERROR_LIST = 0x10000,       /* a list of message numbers follows */
    PLAT_PCIE_MSG_OK = 0,                        /* registry message IOV000: the request was accepted */
    PLAT_PCIE_MSG_ALREADY_ASSIGNED = 2,          /* IOV002 */
    PLAT_PCIE_MSG_NOT_ASSIGNED = 3,              /* IOV003 */
    PLAT_PCIE_MSG_SERVER_ABSENT = 4,             /* IOV004 */
    PLAT_PCIE_MSG_EXTENSION_SLOT = 5,            /* IOV005 */
    PLAT_PCIE_MSG_SHARED_ADAPTER = 6,            /* IOV006 */
    PLAT_PCIE_MSG_RIDE_THRU_UNCHANGED = 7,       /* IOV007: the ride-through mode already is what was asked */
    PLAT_PCIE_MSG_RIDE_THRU_TIMEOUT_INVALID = 8, /* IOV008 */
    PLAT_PCIE_RIDE_THRU_TIMEOUT_MIN = 60,        /* the accepted time-outs: 0 (no limit) or 60 to 1800 s */
    PLAT_PCIE_RIDE_THRU_TIMEOUT_MAX = 1800
};

/* Configuration manager: the refusal of a write that the session may not make, as the thermal settings answer it. */
enum { PLAT_ERR_CFG_WRITE_REFUSED = 0x2E42 };

/* Health words of the modules as the property lists carry them (servers, I/O modules, controllers, the chassis,
 * KVM, DVD), of the power supplies and of the fans. */
enum {
    PLAT_HEALTH_OTHER = 1,
    PLAT_HEALTH_UNKNOWN = 2,
    PLAT_HEALTH_OK = 3,
    PLAT_HEALTH_NON_CRITICAL = 4,
    PLAT_HEALTH_CRITICAL = 5,
    PLAT_HEALTH_NON_RECOVERABLE = 6,
    PLAT_PSU_HEALTH_OK = 0,
    PLAT_PSU_HEALTH_FAILED = 1,
    PLAT_PSU_HEALTH_DEGRADED = 2,
    PLAT_PSU_HEALTH_ABSENT = 10,
    PLAT_PSU_HEALTH_NO_AC = 0x5532,
    PLAT_PSU_STATE_ONLINE = 3,
    PLAT_PSU_STATE_STANDBY = 4,
    PLAT_PSU_STATE_FAILED = 6,
    PLAT_FAN_STATUS_UNKNOWN = 0,  /* off the blade enclosure */
    PLAT_FAN_STATUS_OK = 1,       /* off the blade enclosure */
    PLAT_FAN_STATUS_BLADE_OK = 2, /* on the blade enclosure; off it, 2 is a failed fan */
    PLAT_FAN_STATUS_FAILED = 3,
    PLAT_FAN_STATUS_DEGRADED = 4
};

/* Privilege bits of a session (the mask the host hands to the library is made of the same bits). */
#define VELMAR_PRIV_BASIC 0x1u
#define VELMAR_PRIV_CONFIG_ADMIN 0x2u
#define VELMAR_PRIV_CLEAR_LOGS 0x8u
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
