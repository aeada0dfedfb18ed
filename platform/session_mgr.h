/* Session manager: sessions, users and privileges. */
#ifndef PLATFORM_SESSION_MGR_H
#define PLATFORM_SESSION_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Session kinds. */
#define SSN_TYPE_LOCAL_SHELL 1u
#define SSN_TYPE_REMOTE 2u
/* Sessions of the controller's other services. */
#define SSN_TYPE_GUI 4u
#define SSN_TYPE_KVM 6u
#define SSN_TYPE_WSMAN 7u

#define SSN_NAME_MAX 64

/* The record of one session; the system reads the privilege mask. */
typedef struct SsnRecord {
    uint32_t sid;
    uint32_t privMask;
    uint32_t type;
    uint32_t userIndex;
    uint32_t startTime;
    char userName[SSN_NAME_MAX];
    char clientAddr[64];
} SsnRecord;

/* The platform's special internal session. */
uint32_t ssn_special_sid(void);
/* Fills the record of a session; 0 when the session exists. */
uint32_t ssn_entry_getinfop(uint32_t sid, SsnRecord *rec);
/* 0 when the session holds every bit of mask, 0x2018 when it does not. */
uint32_t ssn_zhc_priv_query(uint32_t sid, uint32_t mask);

/* Host operations. A local shell runs as an already logged-in user; a remote login checks the password. */
uint32_t ssn_open_local(const char *user, uint32_t *sid, uint32_t *privMask);
/* The session of one local shell command line: the shell's user is already logged in, so this is no login.
 * The session is held by the calling process alone (the store keeps no trace of it); the session list of that
 * process shows it, and ssn_close ends it. */
uint32_t ssn_open_local_line(const char *user, uint32_t *sid, uint32_t *privMask);
uint32_t ssn_login(const char *user, const char *password, const char *clientAddr, uint32_t *sid, uint32_t *privMask);
uint32_t ssn_close(uint32_t sid);
/* SNMPv3 settings of user u (counted from 0): enabled, authentication type and privacy type texts. */
uint32_t ssn_get_snmpv3enable(uint32_t sid, uint32_t user, char *out, uint32_t size);
uint32_t ssn_get_snmpv3authtype(uint32_t sid, uint32_t user, char *out, uint32_t size);
uint32_t ssn_get_snmpv3privtype(uint32_t sid, uint32_t user, char *out, uint32_t size);

/* Name of the profile's default administrator, written into name. */
uint32_t ssn_default_user(char *name, uint32_t size);
/* The displayed id of a session: the hash text of its number text, written into out. */
uint32_t ssn_hashsidstr(char *out, uint32_t size, const char *sidText);

/* User administration; user numbers count from 0 (user 1 of the configuration is user 0 here).
 * Names and passwords are checked and stored by the session manager; passwords are kept only as salted
 * hashes. The writes need configuration administration rights of the session (else 0x2018). */
#define SSN_MAX_USERS 16u
#define SSN_ERR_USER_EXISTS 0x2019u
#define SSN_ERR_NAME_LENGTH 0x2003u
#define SSN_ERR_PASSWORD_LENGTH 0x2004u
uint32_t ssn_set_username(uint32_t sid, uint32_t user, const char *name);
/* Deletes user u; flag 1 also clears its settings. name is the (empty) name the caller wrote. */
uint32_t ssn_del_user(uint32_t sid, uint32_t user, uint32_t flag, const char *name);
/* Nonzero when a user of that name exists (exact compare); its number is written to user. */
int ssn_find_user(const char *name, uint32_t *user);
uint32_t ssn_set_password(uint32_t sid, uint32_t user, const char *password);
/* 1 when user u has a password. */
int ssn_password_exists(uint32_t sid, uint32_t user);
uint32_t ssn_set_snmpv3enable(uint32_t sid, uint32_t user, const char *value);
uint32_t ssn_set_snmpv3authtype(uint32_t sid, uint32_t user, const char *value);
uint32_t ssn_set_snmpv3privtype(uint32_t sid, uint32_t user, const char *value);
/* 1 when user u can receive SNMPv3 traps (the user is enabled). */
int ssn_is_valid_snmpv3_trapuser(uint32_t sid, uint32_t user);

#ifdef __cplusplus
}
#endif

#endif
