/* Extended storage service. */
#ifndef PLATFORM_NVEXT_SVC_H
#define PLATFORM_NVEXT_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the chassis-assigned address files before a controller restart. */
uint32_t nvext_restore_qorfaddress_files(void);

#ifdef __cplusplus
}
#endif

#endif
