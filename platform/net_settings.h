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

/* Name of the current management interface ("eth0"), written into buf. */
uint32_t currifname(char *buf, uint32_t size);
/* Nonzero when the protocol switch named by key (NETWORK_NIC_ipv4_enable, NETWORK_NIC_IPV6_enable) is on. */
int is_protocol_enabled(const char *key);
/* 0 when text is a valid IPv4 or IPv6 destination; otherwise the reason (0x1803 malformed, 0x1804 reserved,
 * 0x1808 broadcast, 0x180F IPv4 not enabled). */
uint32_t validate_ipv4dst(const char *text);
uint32_t validate_ipv6dst(const char *text);
/* The current IPv4 address, netmask and gateway (empty texts when the controller has no address). */
uint32_t get_curr_nic_prop(char *addr, uint32_t addrSize, char *mask, uint32_t maskSize, char *gw, uint32_t gwSize);

/* The current IPv6 settings; the current address is the text at byte 68 (empty without one). */
typedef struct NetIPv6Record {
    uint32_t enabled;
    uint32_t autoconfig;
    uint32_t prefixLength;
    char gateway[56];
    char address[64];
    char linkLocal[64];
} NetIPv6Record;
#ifdef __cplusplus
static_assert(__builtin_offsetof(NetIPv6Record, address) == 68, "current IPv6 address at byte 68");
#endif
uint32_t net_CurrIPv6Prop(NetIPv6Record *record);

#ifdef __cplusplus
}
#endif

#endif
