/* Data-manager object store: value conversion. */
#ifndef PLATFORM_DATA_MGR_H
#define PLATFORM_DATA_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Value type of a chassis-log record's raw event data. */
#define SMXLT_TYPE_RAW_EVENT_DATA 0x40Cu

/* Converts a typed value to UTF-8 text; *outSize holds the room on entry and the text length on return.
 * 0 on success. */
uint32_t SMXLTTypeValueToUTF8(const void *value, uint32_t length, char *out, uint32_t *outSize, uint32_t type);

#ifdef __cplusplus
}
#endif

#endif
