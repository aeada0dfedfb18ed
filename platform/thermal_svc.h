/* Thermal service. */
#ifndef PLATFORM_THERMAL_SVC_H
#define PLATFORM_THERMAL_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The enhanced cooling mode: 1 on, 0 off. */
uint32_t Get_Enhanced_Cooling_Mode(uint32_t *mode);

#ifdef __cplusplus
}
#endif

#endif
