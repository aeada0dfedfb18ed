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
uint32_t ssn_login(const char *user, const char *password, const char *clientAddr, uint32_t *sid, uint32_t *privMask);
uint32_t ssn_close(uint32_t sid);
/* Name of the profile's default administrator, written into name. */
uint32_t ssn_default_user(char *name, uint32_t size);
/* The displayed id of a session: the hash text of its number text, written into out. */
uint32_t ssn_hashsidstr(char *out, uint32_t size, const char *sidText);

#ifdef __cplusplus
}
#endif

#endif
