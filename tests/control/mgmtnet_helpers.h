// What the tests of setniccfg and deploy share: the whole network state of the simulated chassis (to show
// that a refused command changed nothing) and the reports' lines.
#ifndef TESTS_CONTROL_MGMTNET_HELPERS_H
#define TESTS_CONTROL_MGMTNET_HELPERS_H

#include <string>

#include "store.h"

namespace mgmtnet_test {

inline const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
inline const std::string kFailed = "ERROR: Unable to perform requested operation.\n";
inline const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";

// The controller's network sets, every server, I/O module and quick-deploy fact, the per-slot VLAN keys and
// the boot and password facts: everything the two commands may change.
inline std::string networkState() {
    std::string state;
    for (const char *set : {"NicCfgInfo", "NicCfgIPV6Info", "NicTuneInfo"}) state += sim::propList("NIC", set) + "\n";
    for (const char *kind : {"server", "iom", "iomsecret", "quickdeploy"})
        for (const sim::FactRow &r : sim::factRows(kind)) state += r.id + " " + r.field + "=" + r.value + "\n";
    for (const char *key : {"NETWORK_VLANSLOT_enable", "NETWORK_VLANSLOT_id", "NETWORK_VLANSLOT_prio"})
        for (int i = 1; i <= 40; ++i) state += sim::cfgGet(key, i).value_or("-") + ",";
    state += sim::cfgGet("DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable").value_or("-");
    return state;
}

// The "<label> = <value>" line of a report (the label padded to 25 characters).
inline std::string field(const std::string &label, const std::string &value) {
    std::string text = label;
    if (text.size() < 25) text.append(25 - text.size(), ' ');
    return text + " = " + value + "\n";
}

inline bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The slot-VLAN key of a server slot (instance = slot) or an I/O module (instance = 32 + module).
inline std::string vlanKey(const char *key, int instance) { return sim::cfgGet(key, instance).value_or("unset"); }

} // namespace mgmtnet_test

#endif
