/* Network settings service: the controller's LAN and tuning settings as property lists. */
#ifndef PLATFORM_NET_SETTINGS_H
#define PLATFORM_NET_SETTINGS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The LAN settings list (the keys of the NicCfgInfo set); key names the setting asked for. */
uint32_t NicGetIndividualInfo(uint32_t sid, char *buf, uint32_t size, const char *key);
/* The controller tuning list (remote access, web server, ports, address range and blocking). */
uint32_t NicGetZulTuningIndividualInfo(uint32_t sid, char *buf, uint32_t size, const char *key);

#ifdef __cplusplus
}
#endif

#endif
