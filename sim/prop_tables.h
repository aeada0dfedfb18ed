// Building blocks of the simulated property sets.
#ifndef SIM_PROP_TABLES_H
#define SIM_PROP_TABLES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "blade_loc.h"

namespace sim {

// Answers a get with a stored property set (props table), after the fault check of "<class>.<set>.get".
uint32_t storedGet(const char *cls, const char *set, std::string_view loc, char *buf, uint32_t size);
// Applies a property list to a stored set: every key must exist; the session needs configuration rights.
uint32_t storedSet(const char *cls, const char *set, uint32_t sid, const char *list);
// "field<id>=value" for every id of a fact kind and every field of it, ids in natural order.
std::string factsList(std::string_view kind);
// The value of the first item "key=value" of a list, or nullptr (valid until the next call).
const std::string_view *listValue(std::string_view list, std::string_view key);
// Splits "k=v,k2=v2" into pairs; false when an item has no "=".
bool splitList(std::string_view list, std::vector<std::pair<std::string, std::string>> &out);
std::string locText(const BladeLoc *loc);
// Set entries of class LOG (sim/chassis_log.cpp): clear the system event log, clear the controller log.
uint32_t logClearSelAction(uint32_t sid, const char *text);
uint32_t logClearZulAction(uint32_t sid, const char *text);
// Servers' event logs (sim/chassis_log.cpp), reached through the blade manager's action 0x17 and kind 0x20.
uint32_t serverLogToFile(const BladeLoc *loc, uint32_t sid, const char *path, uint32_t size);
uint32_t storageArrayInfo(uint32_t slot, void *buffer, uint32_t size);
// 0 when a server is present at the location; 0x5202 absent, 0x5216 an extension slot, 0xD4 (when
// lockdownMatters) in lockdown mode.
uint32_t serverState(const BladeLoc *loc, bool lockdownMatters);
// Presence word of a server location as the SERVER lists carry it (0, 1, 3, 4, 6 or 8).
std::string presenceWord(const BladeLoc &loc, const BladeSlotInfo &slot);

} // namespace sim

// Defines the get/set/getServer functions of a stored property set.
#define SIM_STORED_SET(fn, cls, set)                                                                                   \
    static uint32_t fn##_get(uint32_t, char *buf, uint32_t size) { return sim::storedGet(cls, set, "", buf, size); }   \
    static uint32_t fn##_set(uint32_t sid, const char *list) { return sim::storedSet(cls, set, sid, list); }           \
    static uint32_t fn##_server(char *buf, uint32_t size, const BladeLoc *loc, uint32_t) {                             \
        return sim::storedGet(cls, set, sim::locText(loc), buf, size);                                                 \
    }

#define SIM_STORED_ROW(fn, set)                                                                                        \
    { set, fn##_get, fn##_set, fn##_server }

#endif
