// The configuration manager's knowledge of its keys' values: a number key holds a whole decimal number within
// its range. One table (sim/cfg_mgr.cpp) holds every typed key; a key it does not name holds any text without
// a control character.
#ifndef SIM_CFG_KEYS_H
#define SIM_CFG_KEYS_H

#include <string_view>

namespace sim {

// True when the value is one the key can hold.
bool cfgValueFits(std::string_view key, std::string_view value);

} // namespace sim

#endif
