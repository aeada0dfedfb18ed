/* Storage and RAID services used by other subsystems. */
#ifndef VELMAR_STORAGE_H
#define VELMAR_STORAGE_H

#include "velmar_api.h"

VELMAR_EXTERN_C_BEGIN

/* Room the health text needs. */
#define VELMAR_STORAGE_HEALTH_SIZE 64

/* 0 when the chassis has no shared storage, else 1; writes "OK", "Warning", "Critical" or "Unknown" into
 * health (at least 64 bytes) while the storage side is powered on, else leaves it untouched. */
int GetStorageGlobalHealthStatus(char *health);

VELMAR_EXTERN_C_END

#endif
