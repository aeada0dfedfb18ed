// Property sets of the configuration groups that are built from the facts and keys where the chassis keeps
// them (network, power, server and address lists), shared by the service files.
#ifndef SIM_CFG_SETS_H
#define SIM_CFG_SETS_H

#include <cstdint>
#include <string>

#include "blade_loc.h"

namespace sim {

// The controller's LAN settings (stored set NIC/NicCfgInfo) and the current values derived from them.
std::string nicCurrentList();
std::string nicCurrentIPv6List();
// The chassis power readings and settings list (SYSTEM/PowerMgmtInfo).
std::string powerMgmtList();
// The power manager's derived readings of that list: when the power and energy statistics started (the last
// clear of the watermarks and of the energy counter).
std::string powerStatisticsList();
// The fan sensor list (SENSOR/Fan) with the fan offset the thermal service applies.
std::string fanSensorList();
// A server's lists, keys suffixed with the location text.
std::string serverConfigList(const BladeLoc *loc);
std::string serverIPList(const BladeLoc *loc);
std::string serverServicesList(const BladeLoc *loc);
std::string serverRhostsList(const BladeLoc *loc);
std::string serverIPv6List(const BladeLoc *loc);
// The address inventory (sim/addr_inventory.cpp): the chassis settings of chassis-assigned addresses
// (SYSTEM/WWNInfo) and their change (SYSTEM/WWNSlotEnable), the servers' controller addresses
// (SERVER/BladeIPInfo).
uint32_t wwnInfoGet(uint32_t sid, char *buf, uint32_t size);
uint32_t wwnSlotEnableSet(uint32_t sid, const char *list);
uint32_t bladeIPInfoGet(uint32_t sid, char *buf, uint32_t size);

} // namespace sim

#endif

namespace sim {

// Writes of the built sets: the power settings (SYSTEM/PowerMgmtInfo and PSUInfo), a server's settings
// (SERVER/BladeInfo and BladeIPv6Info, "bladeNum=<location>,<key>=<value>") and the controller tuning
// (NIC/ZulTuneInfo, whose remote-host keys are configuration keys). Each goes where the fact lives.
uint32_t powerMgmtSet(uint32_t sid, const char *list);
uint32_t psuInfoSet(uint32_t sid, const char *list);
uint32_t serverInfoSet(uint32_t sid, const char *list);
uint32_t zulTuneSet(uint32_t sid, const char *list);

} // namespace sim

namespace sim {

// The identification LEDs: SYSTEM/ChassisLEDState and ZHC/ZHCLedState take a bare "0" or "1",
// SERVER/ServerLEDState "bladeNum=<location>,bladeLEDState=0x10|0x20". The states are `led` facts
// (chassis, zhc) and the servers' bladeLEDState facts ("0" steady, "1" blinking).
uint32_t chassisLedSet(uint32_t sid, const char *state);
uint32_t zhcLedSet(uint32_t sid, const char *state);
uint32_t serverLedSet(uint32_t sid, const char *list);

} // namespace sim

namespace sim {

// The management network writes. The controller's network sets (NIC NicCfgInfo, NicCfgIPV6Info, NicTuneInfo)
// take one list: each key is stored in the set that holds it, the addressed set first. The I/O modules'
// network settings (IOM/IOInfo "iomNumber=<n>,<key><n>=<value>,...") are iom facts.
uint32_t nicSettingsSet(uint32_t sid, const char *set, const char *list);
uint32_t iomInfoSet(uint32_t sid, const char *list);
// One key of a server settings list that the blade manager applies to the server's network, boot and DNS
// facts; *applied false when the key is none of them (the caller decides). 0 or a status.
uint32_t serverNetworkItem(const std::string &id, const std::string &key, const std::string &value, bool &applied);
// The server controller's NIC record (kind 0) and network record (kind 14), and the actions that send them
// back (2: the NIC switch, 0x13: the protocol switches), built from and applied to the server's facts.
uint32_t serverNetworkRecord(const std::string &id, uint32_t kind, void *record, uint32_t size);
uint32_t serverNetworkAction(const BladeLoc *loc, uint32_t action, uint32_t sid, const char *value, uint32_t length);

} // namespace sim
