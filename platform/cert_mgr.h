/* Certificate manager: the controller's certificate store, signing requests and host-key regeneration. */
#ifndef PLATFORM_CERT_MGR_H
#define PLATFORM_CERT_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Certificate types. */
#define SERVER_CERT 1u
#define CA_CERT 2u
#define KRB_KEYTAB 5u
#define SERVER_KEY_CERT 6u

/* The subject of a signing request: seven texts owned by the caller for the duration of the request. */
typedef struct CsrSubjectFields {
    char *countryCode;
    char *state;
    char *locality;
    char *organisation;
    char *organisationalUnit;
    char *commonName;
    char *email;
} CsrSubjectFields;

/* Size in bytes of the stored certificate of a type. */
uint32_t SSL_certsize(int *size, uint8_t type);
/* Copies the stored certificate (PEM) into buf; written receives the count. */
uint32_t SSL_certdownloadWithPrivCheck(uint32_t sid, char *buf, uint32_t size, int *written, uint8_t type);
/* Stores a certificate (types 1, 2) or a keytab (type 5); 0x6202 when the content is not one. */
uint32_t SSL_certuploadWithPrivCheck(uint32_t sid, const char *data, uint32_t length, uint8_t type);
/* Stores a server certificate with its private key (type 6); 0x6202 when either is unusable or they differ. */
uint32_t SSL_keycertuploadWithPrivCheck(uint32_t sid, const char *key, uint32_t keyLength, const char *cert,
                                        uint32_t certLength, uint8_t type);
/* Writes the description of the certificate of a type: items separated by "/" or new lines. */
uint32_t SSL_certview(char *buf, uint32_t size, int type);
/* 0 when the session may regenerate certificates and keys. */
uint32_t SSL_auth_check(uint32_t sid);
/* Replaces the web-server certificate by a newly generated self-signed one. */
uint32_t SSLResetToDefault(void);
/* Starts the generation of a signing request from the subject. */
uint32_t SSL_csrgenWithPrivCheck(uint32_t sid, const CsrSubjectFields *fields);
/* 0 once a signing request has been generated. */
uint32_t SSL_csrgen_status(void);
/* Copies the current signing request (PEM text) into buf; length receives its size. */
uint32_t SSL_csrdownloadWithPrivCheck(uint32_t sid, char *buf, uint32_t size, int *length);

/* The FIPS mode of the controller (0 off, 1 on). */
uint32_t GetFIPSMode(uint32_t sid, uint32_t *mode);

/* Switches FIPS mode on (1): the controller restarts in its default configuration. 5 when the logs must be
 * cleared first. */
uint32_t UpdateFIPSMode(uint32_t sid, uint32_t mode);
/* Sets the web server's lowest TLS level (0 TLSv1.0+, 1 TLSv1.1+, 2 TLSv1.2+). */
uint32_t updateTLSConfig(uint32_t sid, int level);

#ifdef __cplusplus
}
#endif

#endif
