/* Network value checks of the controller. */
#ifndef PLATFORM_NET_VALIDATE_H
#define PLATFORM_NET_VALIDATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of validate_ip and validate_ipv6_prop. */
#define VALIDATE_IPV4_ADDRESS 2
#define VALIDATE_IPV4_NETMASK 3
#define VALIDATE_IPV4_GATEWAY 4
#define VALIDATE_IPV6_ADDRESS 0x13
#define VALIDATE_IPV6_PREFIX 0x14
#define VALIDATE_IPV6_GATEWAY 0x15

/* 0 when text is a valid value of the kind. */
int validate_ip(int kind, const char *text);
int validate_ipv6_prop(int kind, const char *text);

/* Kinds of validate_net_prop: the VLAN id, the VLAN priority and the speed of the management port. */
#define VALIDATE_NET_VLAN_ID 5
#define VALIDATE_NET_VLAN_PRIORITY 6
#define VALIDATE_NET_NIC_SPEED 9
/* Size of the buffer that receives the normalised value. */
#define VALIDATE_NET_VALUE_SIZE 256
/* 0 when text is a valid value of the kind; the value as the network settings keep it is then written into
 * normalised (VALIDATE_NET_VALUE_SIZE bytes). */
int validate_net_prop(int kind, const char *text, char *normalised);

/* The check that the network settings service applies to each setting written to the controller's network
 * sets (NicCfgInfo, NicCfgIPV6Info, NicTuneInfo): 0 when it takes value for key, else the status the write
 * answers. A check-only configuration run asks it without writing. */
uint32_t nic_setting_check(const char *key, const char *value);

#ifdef __cplusplus
}
#endif

#endif
