// Power states of the simulated chassis as the simulated services share them. A power state lives in the
// "power" facts (kind "power", id "chassis", "kvm", "iom<n>" or a server location): a settled state ("on",
// "off") and at most one operation under way, described by its times on the simulated clock: powering off
// from opStart to opOffAt, off until opOnAt, powering on until opEnd, then opFinal. Every report derives the
// current state from these facts and the clock, so all commands agree on it.
#ifndef SIM_POWER_STATE_H
#define SIM_POWER_STATE_H

#include <cstdint>
#include <string>

#include "blade_loc.h"

namespace sim {

// Whether a server occupies the location: it is present and its slot is no storage sled (a storage sled is in the
// server list, present, but holds no server). What counts as a server wherever a service asks whether there is one
// or whether any is on (the servers forced off for an update, AnyBladesPowered, the present blade locations).
bool serverAt(const std::string &loc);

// The chassis power state code (1 off, 2 powering off, 3 to 5 powering on, 6 on).
uint32_t chassisPowerCode();
// The power state code of a server location (1 on, 8 off, 0x201 powering off, 0x208 powering on, 0 where no
// server is present) and its power command status (0 none, 1 power-on, 2 power-off in progress).
uint32_t serverPowerCode(const std::string &loc);
uint32_t serverPowerCommand(const std::string &loc);
// True while an operation on the target has not ended.
bool powerBusy(const std::string &target);

// The platform actions behind the property sets: "powerAction=<word>" of class SYSTEM (chassis) and IOM
// (KVM), "bladeNum=<loc>,powerAction=<word>" of class SERVER.
uint32_t chassisPowerAction(uint32_t sid, const char *text);
uint32_t kvmPowerAction(uint32_t sid, const char *text);
uint32_t serverPowerAction(uint32_t sid, const char *text);
// The servers forced off for an update (the main board's, with -o), inside the caller's transaction: every server
// that is on goes down at once without a graceful shutdown, with its record when it is off; one on its way up stays
// off. They stay off once the update has ended.
bool serversForcedOff();
// The I/O module power cycle.
uint32_t iomPowerCycle(uint32_t n, uint32_t sid);
// Fabric state and status word of an I/O module as its power state shows them.
uint32_t iomFabricState(uint32_t n);
uint32_t iomStatusWord(uint32_t n);

// Controller actions behind the ZHC, IOM and SERVER property sets: the failover ("ZHC Changeover") and the
// configuration resets ("ResetCfg", "<Feature>ResetToDefault", "KVMReset", "iomNumber=<n>,IOMReset").
uint32_t zhcFailover(uint32_t sid, const char *text);
uint32_t zhcConfigReset(uint32_t sid, const char *text);
uint32_t iomConfigReset(uint32_t sid, const char *text);

// Restores the configuration keys of the profile: all of them (prefixes empty) or those that begin with one
// of the comma-separated prefixes; keys the profile does not hold are removed.
bool restoreProfileConfig(const std::string &prefixes);

} // namespace sim

#endif
