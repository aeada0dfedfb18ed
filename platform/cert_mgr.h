/* Certificate manager. */
#ifndef PLATFORM_CERT_MGR_H
#define PLATFORM_CERT_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The FIPS mode of the controller (0 off, 1 on). */
uint32_t GetFIPSMode(uint32_t sid, uint32_t *mode);

#ifdef __cplusplus
}
#endif

#endif
