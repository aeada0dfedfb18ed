/* Thermal service. */
#ifndef PLATFORM_THERMAL_SVC_H
#define PLATFORM_THERMAL_SVC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The enhanced cooling mode: 1 on, 0 off. */
uint32_t Get_Enhanced_Cooling_Mode(uint32_t *mode);

/* Switch the enhanced cooling mode; 0x5525 while maximum power conservation is on. */
uint32_t Enhanced_Cooling_Mode_Enable(uint32_t sid);
uint32_t Enhanced_Cooling_Mode_Disable(uint32_t sid);

/* The fan speed, in per cent, that the ambient temperature asks the cooling system for; 0 when read. */
uint32_t get_amb_temp_therm_info(uint8_t *request);

/* What one server location asks the cooling system for (8 bytes). */
typedef struct BladeFanRequestRecord {
    uint8_t request;          /* per cent */
    uint8_t firmwareUpdating; /* non-zero while the server's firmware is being updated */
    uint8_t reserved2[2];
    uint32_t state; /* BLADE_FAN_FW_INITIALIZING bits */
} BladeFanRequestRecord;
#define BLADE_FAN_FW_INITIALIZING 0x3u
/* The request of the server at (slot, sub-slot); 0 when read. */
uint32_t get_blade_therm_info(uint32_t slot, uint32_t subSlot, BladeFanRequestRecord *record);

/* Fans and the thermal algorithm. */

/* The fan list of the blade enclosure's get_fan_info: records of 132 bytes, one per fan, in a buffer of
 * FAN_INFO_BUFFER_SIZE bytes; FAN_INFO_FANS records are filled. */
#define FAN_INFO_BUFFER_SIZE 10692u
#define FAN_INFO_FANS 9u
/* The fan list as the active errors read it: ten records (fan n in the n-th). */
#define FAN_INFO_ENTRIES 10u
typedef struct FanInfoRecord {
    uint8_t reserved0[72];
    uint8_t present; /* 1 when the fan is present */
    uint8_t reserved73[23];
    uint32_t typeCode;
    uint8_t reserved100[32];
} FanInfoRecord;

/* Fills the fan list (as many records as the buffer holds, at most FAN_INFO_ENTRIES) from the first fan on
 * (flags 0) and the count of records filled. */
uint32_t get_fan_info(uint32_t first, uint32_t flags, uint32_t *count, void *buffer, uint32_t size);
/* Blade enclosure: the thermal algorithm on or off, and every fan (fan 0) or one fan at a PWM duty 0 to 100. */
uint32_t set_fan_alg_on(void);
uint32_t set_fan_alg_off(void);
uint32_t set_fan_speed(uint32_t fan, uint32_t pwm);
/* Other families: the algorithm state (1 on, 0 off) and the PWM duty of one fan (fans 1 to 6, blowers 7 to 10). */
uint32_t ThermalSetAlgorithmState(uint32_t on);
uint32_t ThermalSetFanSpeed(uint32_t fan, uint32_t pwm);

/* One fan (or blower) off the blade enclosure: fans from 1, blowers after the fans and also from 7. */
typedef struct ThermalFanData {
    uint8_t reserved0[36];
    uint32_t present; /* 1 when the fan is there */
    uint8_t reserved40[24];
} ThermalFanData;
uint32_t ThermalGetFanData(uint32_t n, ThermalFanData *data);

#ifdef __cplusplus
static_assert(sizeof(FanInfoRecord) == 132, "FanInfoRecord");
static_assert(offsetof(FanInfoRecord, present) == 72, "present");
static_assert(offsetof(FanInfoRecord, typeCode) == 96, "typeCode");
#endif

#ifdef __cplusplus
}
static_assert(sizeof(BladeFanRequestRecord) == 8 && offsetof(BladeFanRequestRecord, state) == 4, "fan request");
static_assert(offsetof(ThermalFanData, present) == 36, "fan data");
#endif

#endif
