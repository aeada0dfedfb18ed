// The health of the chassis's modules: one reading of each module's health fact, the one severity that a
// level has in every report, the roll-ups that the chassis, power and controller reports show, and the change
// that `velmar-sim health` makes (written in the module's own words and recorded in the chassis log).
#ifndef SIM_MODULE_HEALTH_H
#define SIM_MODULE_HEALTH_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// A level of health: ok (no message), warning (non-critical) or critical.
enum class Health { kOk, kWarning, kCritical };

enum class ModuleKind { kServer, kStorageSled, kPsu, kFan, kIom, kZhc, kChassis, kKvm };

// A module: its kind and id (a server's location text, the number of a storage sled's slot, a supply, an I/O
// module or a controller unit, the fan fact's number of a fan or blower; none for the chassis and the KVM).
struct Module {
    ModuleKind kind;
    std::string id;
};

// The module's FQDD, as its chassis-log records name it ("PSU.Slot.3", "ZHC.Integrated.1", "KVM.Embedded.1").
std::string moduleFqdd(const Module &m);
// Whether the module is there (a present server, supply, fan, I/O module, controller unit or KVM).
bool modulePresent(const Module &m);
// The module's level as its health fact reads. A word the reports show as unknown or other reads as ok; the
// chassis's level is its own fact's, without the modules it holds (see chassisHealthWord).
Health moduleHealth(const Module &m);
// The text of the module's message at a level other than ok, from the message registry (the same text as the
// chassis-log record of the change).
std::string healthMessage(const Module &m, Health level);

// Roll-ups. The chassis health word (SYSTEM/SystemHealth chassisHealth): its own fact, made worse by a present
// power supply, fan or blower, I/O module, controller unit or KVM that is not ok (4 warning, 5 critical).
int64_t chassisHealthWord();
// The controllers are redundant while the peer of the active unit is present and ok.
bool zhcRedundant();
// The overall power health word (zhcPowerHealth): 3, 4 or 5 by the worst present power supply.
int64_t powerHealthWord();
// The supply redundancy word (psuRedundancyState): 1 while the redundancy policy (psuRedundancy) holds with the
// supplies that deliver power (present, online or in standby, not failed), 0 otherwise. Grid redundancy (1): the
// first half of the supply bays and the second are the two grids, and either grid alone carries the chassis's
// input power (acPower); power supply redundancy (2), redundancy alerting (3) and fault tolerance (4): the supplies
// less the largest one carry it; no redundancy (0): 0.
int64_t psuRedundancyWord();

// A module name of velmar-sim (server-<loc>, storage-<n>, switch-<n>, zhc-<n>, ps-<n>, fan-<n>, blower-<n>,
// chassis, kvm) of a module the chassis has (numbered within its platform record), and a level name (ok, warning,
// critical).
std::optional<Module> moduleNamed(std::string_view name);
std::optional<Health> levelNamed(std::string_view name);
// Writes the level in the module's words (a failed supply is also in the Failed state, and back Online when it
// recovers) and, when the level of a present module changes, adds the chassis-log record of the change or of the
// recovery, in one unit of work. False when the store refused it.
bool setModuleHealth(const Module &m, Health level);

} // namespace sim

#endif
