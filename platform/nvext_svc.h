/* Extended storage service. */
#ifndef PLATFORM_NVEXT_SVC_H
#define PLATFORM_NVEXT_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the chassis-assigned address files before a controller restart. */
uint32_t nvext_restore_qorfaddress_files(void);
/* Fills the extended storage record (584 bytes) and status (48 bytes; the first two 32-bit words are read). */
uint32_t nvext_system_getstatus(char record[584], char status[48]);

#ifdef __cplusplus
}
#endif

#endif
