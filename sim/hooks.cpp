// The services that add tables or seed steps to the store.
#include "hooks.h"

namespace sim {

bool seedUsersHook(const nlohmann::json &profile);
bool seedSessionsHook(const nlohmann::json &profile);
bool seedCertStoreHook(const nlohmann::json &profile);
bool seedDirectoryHook(const nlohmann::json &profile);
extern const char kCertStoreSchema[];
extern const char kDirectorySchema[];

const ServiceHooks kServiceHooks[] = {
    {"session_mgr", nullptr, seedUsersHook},
    {"session_mgr.sessions", nullptr, seedSessionsHook},
    {"cert_mgr", kCertStoreSchema, seedCertStoreHook},
    {"dir_auth", kDirectorySchema, seedDirectoryHook},
    {nullptr, nullptr, nullptr},
};

} // namespace sim
