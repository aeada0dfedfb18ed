/* Network value checks of the controller. */
#ifndef PLATFORM_NET_VALIDATE_H
#define PLATFORM_NET_VALIDATE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of validate_ip and validate_ipv6_prop. */
#define VALIDATE_IPV4_ADDRESS 2
#define VALIDATE_IPV4_NETMASK 3
#define VALIDATE_IPV4_GATEWAY 4
#define VALIDATE_IPV6_PREFIX 0x14
#define VALIDATE_IPV6_GATEWAY 0x15

/* 0 when text is a valid value of the kind. */
int validate_ip(int kind, const char *text);
int validate_ipv6_prop(int kind, const char *text);

#ifdef __cplusplus
}
#endif

#endif
