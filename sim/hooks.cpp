// The services that add tables or seed steps to the store.
#include "hooks.h"

namespace sim {

bool seedUsersHook(const nlohmann::json &profile);

const ServiceHooks kServiceHooks[] = {
    {"session_mgr", nullptr, seedUsersHook},
    {nullptr, nullptr, nullptr},
};

} // namespace sim
