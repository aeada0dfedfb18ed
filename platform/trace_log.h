/* Trace log and system log. */
#ifndef PLATFORM_TRACE_LOG_H
#define PLATFORM_TRACE_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRACE_LEVEL_ERROR 0x8u
#define TRACE_LEVEL_DEBUG 0x10u

/* fmt is applied to (source tag, line, the values...). */
void TraceLogMessage(uint32_t level, const char *fmt, const char *source, int line, ...);
void os_log(uint32_t channel, uint32_t severity, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
