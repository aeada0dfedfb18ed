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
// A server's lists, keys suffixed with the location text.
std::string serverConfigList(const BladeLoc *loc);
std::string serverIPList(const BladeLoc *loc);
std::string serverServicesList(const BladeLoc *loc);
std::string serverRhostsList(const BladeLoc *loc);
std::string serverIPv6List(const BladeLoc *loc);
// The address inventory of a server location.
std::string addressInventoryList(const std::string &locText);

} // namespace sim

#endif
