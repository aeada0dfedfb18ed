/* Chassis log service: event submission. */
#ifndef PLATFORM_CHASSIS_LOG_H
#define PLATFORM_CHASSIS_LOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Submits the event of a message id with two numeric arguments. */
uint32_t XJVQLWRAPSubmitEvent(const char *msgId, uint32_t arg1, uint32_t arg2);
/* The same with message arguments formatted from fmt and the values. */
uint32_t XJVQLWRAPSubmitEventPrintfStyle(const char *msgId, uint32_t arg1, uint32_t arg2, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

#ifdef __cplusplus
}
#endif

#endif
