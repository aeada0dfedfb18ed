// KVM service: the KVM map of the kvm facts.
#include "kvm_svc.h"

#include <cstdlib>
#include <string>

#include "chassis_svc.h"
#include "session_rights.h"
#include "store.h"

extern "C" {

uint32_t KVMGetMapInfo(uint32_t, char *buf, uint32_t size) {
    if (uint32_t f = sim::fault("KVMGetMapInfo")) return f;
    std::string list;
    // Joins the fields as key=value pairs with commas between them and none at the end, for
    // example KVM_Enable=1,KVM_Map=0.
    for (const auto &[k, v] : sim::factFields("kvm", "chassis")) {
        if (!list.empty()) list += ',';
        list += k + "=" + v;
    }
    return sim::copyOut(list, buf, size);
}

} // extern "C"

extern "C" {

uint32_t akvm_get_config(AkvmConfig *cfg) {
    if (cfg == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("akvm_get_config")) return f;
    *cfg = AkvmConfig{};
    // A fact that was never set reads as 0, so KVM is reported as disabled.
    cfg->enabled = static_cast<uint32_t>(sim::factInt("kvm", "chassis", "KVM_Enable", 0));
    return 0;
}

uint32_t akvm_set_config(const AkvmConfig *cfg, uint32_t sid) {
    if (cfg == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("akvm_set_config")) return f;
    // Rights are checked before the value, so a session lacking them gets that result even when
    // enabled is out of range.
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (cfg->enabled > 1) return PLAT_ERR_KVM_REFUSED;
    sim::Tx tx;
    if (!sim::setFact("kvm", "chassis", "KVM_Enable", cfg->enabled ? "1" : "0")) return sim::kStoreFailure;
    // Journalled before the commit, so the entry is written while the transaction is still open.
    sim::journal("event", "kvm enable", cfg->enabled ? "1" : "0");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t akvm_change_mapping(const BladeLoc *loc, uint32_t sid) {
    if (loc == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("akvm_change_mapping")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    // Slot 0 skips the server lookup and stores "0" as the map; any other slot must name a server
    // that is present.
    std::string target = "0";
    if (loc->slot != 0) {
        const char *t = mms_blade_clt_to_str(loc);
        if (t == nullptr || sim::factInt("server", t, "present", 0) != 1) return PLAT_ERR_KVM_REFUSED;
        // Copies the text, so the map value no longer depends on the returned pointer.
        target = t;
    }
    sim::Tx tx;
    if (!sim::setFact("kvm", "chassis", "KVM_Map", target)) return sim::kStoreFailure;
    sim::journal("event", "kvm mapped", target);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"
