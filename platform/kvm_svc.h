/* KVM service. */
#ifndef PLATFORM_KVM_SVC_H
#define PLATFORM_KVM_SVC_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The KVM map as a property list (KVM_Enable, KVM_Map). */
uint32_t KVMGetMapInfo(uint32_t sid, char *buf, uint32_t size);

/* The KVM module settings record; only its first word (KVM enabled) is read by the system. */
typedef struct AkvmConfig {
    uint32_t enabled;
    uint8_t reserved4[60];
} AkvmConfig;
uint32_t akvm_get_config(AkvmConfig *cfg);
/* 0x530d for a refused value. */
uint32_t akvm_set_config(const AkvmConfig *cfg, uint32_t sid);
/* Maps the KVM to the server at the location; {0, 0} unmaps; 0x530d when that server is absent. */
uint32_t akvm_change_mapping(const BladeLoc *loc, uint32_t sid);

#ifdef __cplusplus
}
#endif

#endif
