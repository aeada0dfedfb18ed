/* Certificate manager. */
#ifndef PLATFORM_CERT_MGR_H
#define PLATFORM_CERT_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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
