/* Directory authentication: Active Directory and LDAP checks with a levelled diagnostic log buffer. */
#ifndef PLATFORM_DIR_AUTH_H
#define PLATFORM_DIR_AUTH_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Diagnostic levels of the log buffer. */
#define LOGTX_VERBOSE 0x01u
#define LOGTX_DEBUG 0x02u
#define LOGTX_INFO 0x04u
#define LOGTX_WARNING 0x08u
#define LOGTX_ERROR 0x10u
#define LOGTX_FATAL 0x20u
#define LOGTX_CHECK 0x40u
#define LOGTX_RESULT 0x80u

typedef struct LogTx LogTx;

/* A buffer of at most size bytes of lines, admitting the levels of mask; null when none can be made. */
LogTx *logtx_create(uint32_t size, uint32_t mask);
void logtx_put(LogTx *log, uint32_t level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
/* Writes the lines whose level the selection admits to the stream, one a line. */
int logtx_tofile(LogTx *log, uint32_t selection, int flags, FILE *stream);
void logtx_destroy(LogTx **log);

/* Checks the Active Directory settings and authenticates the user (with the password, or by Kerberos when
 * password is null); its check lines go into the log. 0 when everything passed. */
uint32_t verifyAdConfig(const char *user, const char *password, LogTx *log);

/* The error record of the LDAP client: its third word is the message. */
typedef struct LdapError {
    uint32_t code;
    uint32_t reserved;
    char *message;
} LdapError;

/* Binds to the configured LDAP server as the user. Null on success, with the user's permission word;
 * otherwise an error record released with ldapclient_error_free. Diagnostic lines go to diag when given. */
LdapError *ldapclient_authenticate(int mode, uint32_t debug, FILE *diag, const char *user, const char *password,
                                   uint32_t *permissions);
void ldapclient_error_free(LdapError *error);

/* 0 when text is an acceptable Active Directory authentication time-out. */
int verifyAdTimeoutString(const char *text);

#ifdef __cplusplus
}
#endif

#endif
