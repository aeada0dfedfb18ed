/* Chassis services: server location texts and slot geometry. */
#ifndef PLATFORM_CHASSIS_SVC_H
#define PLATFORM_CHASSIS_SVC_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Parses "<slot>" or "<slot><a-d>"; returns a pointer to a static location, or null. */
const BladeLoc *mms_blade_str_to_clt(const char *text);
/* Text of a location in a static buffer, or null. */
const char *mms_blade_clt_to_str(const BladeLoc *loc);
/* Sub-slots of a slot of that status, 0 when none. */
uint32_t mms_slot_status_to_max_sub_slot(uint8_t status);
/* Capability queries of a server's own controller: 1 when it supports the web server, session, serial and
 * port settings; the remote syslog settings; the IPv4/IPv6 enables. */
int MMSIsServicesCapableClt(const BladeLoc *loc);
int MMSIsSyslogCapableClt(const BladeLoc *loc);
int MMSIsIPv6CapableClt(const BladeLoc *loc);

/* The slot name of a server location, cut to size - 1 characters; 0 or a status. */
uint32_t MMSGetBladeSlotNameClt(uint32_t sid, const BladeLoc *loc, char *name, uint32_t size);

/* 1 when the server's controller is ready to take settings. */
int MMSIsKYVRAReadyClt(const BladeLoc *loc);

/* Resets the management controller of the server at a location (mode 0 forced, 1 normal) under the session. */
uint32_t resetKyvraClt(uint32_t sid, const BladeLoc *loc, uint32_t mode);
/* Records that a restart of the active controller has been started. */
uint32_t ZHCCfgStartedZulReset(void);

/* The standby controller's property list (key ZHC_Standby_Version), cut to size - 1 characters. */
uint32_t ZHCGetStandbyInfo(char *list, uint32_t size);
/* Switches the power supply of the servers' management controllers in the slots of the mask (bit 0 slot 1)
 * on (1) or off (0). */
uint32_t ZHCTurnBladePSOnOff(uint16_t slotMask, uint32_t on);
/* Midplane revision number (1 and up; 0 when unknown). */
uint32_t ZHCReadMidPlaneRevision(int *revision);
/* Reads a GPIO register of the controller's I/O space. */
uint32_t ZHCReadGpioData(uint32_t base, uint32_t reg, uint32_t *value);
/* The chassis system id. */
uint32_t get_qarn_system_id(uint32_t *id);
/* The chassis's Vantro code text, cut to size - 1 characters. */
uint32_t getVantroCode(char *code, uint32_t size);
/* The chassis model name, cut to size - 1 characters. */
uint32_t GetChassisModelName(char *name, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
