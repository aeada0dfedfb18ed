/* KVM service. */
#ifndef PLATFORM_KVM_SVC_H
#define PLATFORM_KVM_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The KVM map as a property list (KVM_Enable, KVM_Map). */
uint32_t KVMGetMapInfo(uint32_t sid, char *buf, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
