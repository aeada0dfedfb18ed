/* Thermal service. */
#ifndef PLATFORM_THERMAL_SVC_H
#define PLATFORM_THERMAL_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The enhanced cooling mode: 1 on, 0 off. */
uint32_t Get_Enhanced_Cooling_Mode(uint32_t *mode);

/* Switch the enhanced cooling mode; 0x5525 while maximum power conservation is on. */
uint32_t Enhanced_Cooling_Mode_Enable(uint32_t sid);
uint32_t Enhanced_Cooling_Mode_Disable(uint32_t sid);

#ifdef __cplusplus
}
#endif

#endif
