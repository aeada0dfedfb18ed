// KVM service: the KVM map of the kvm facts.
#include "kvm_svc.h"

#include <string>

#include "store.h"

extern "C" {

uint32_t KVMGetMapInfo(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("KVMGetMapInfo")) return f;
    std::string list;
    for (const auto &[k, v] : sim::factFields("kvm", "chassis")) {
        if (!list.empty()) list += ',';
        list += k + "=" + v;
    }
    return sim::copyOut(list, buf, size);
}

} // extern "C"
