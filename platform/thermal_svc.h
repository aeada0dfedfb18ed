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

/* The fan entries of the blade enclosure: ten entries of 132 bytes, fan n in the n-th; 0 when read. */
#define FAN_INFO_ENTRIES 10u
typedef struct FanInfoEntry {
    uint8_t reserved0[72];
    uint8_t present; /* 1 when the fan is there */
    uint8_t reserved73[59];
} FanInfoEntry;
uint32_t get_fan_info(uint32_t group, uint32_t flags, uint32_t *word, void *entries, uint32_t size);

/* One fan (or blower) off the blade enclosure: fans from 1, blowers after the fans and also from 7. */
typedef struct ThermalFanData {
    uint8_t reserved0[36];
    uint32_t present; /* 1 when the fan is there */
    uint8_t reserved40[24];
} ThermalFanData;
uint32_t ThermalGetFanData(uint32_t n, ThermalFanData *data);

#ifdef __cplusplus
}
static_assert(sizeof(BladeFanRequestRecord) == 8 && offsetof(BladeFanRequestRecord, state) == 4, "fan request");
static_assert(sizeof(FanInfoEntry) == 132 && offsetof(FanInfoEntry, present) == 72, "fan entry");
static_assert(offsetof(ThermalFanData, present) == 36, "fan data");
#endif

#endif
