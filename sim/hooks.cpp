// The services that add tables or seed steps to the store.
#include "hooks.h"

namespace sim {

bool seedUsersHook(const nlohmann::json &profile);
bool seedSessionsHook(const nlohmann::json &profile);
bool seedCertStoreHook(const nlohmann::json &profile);
bool seedDirectoryHook(const nlohmann::json &profile);
bool seedJobsHook(const nlohmann::json &profile);
extern const char kCertStoreSchema[];
extern const char kDirectorySchema[];

// The job store's jobs, in creation order.
constexpr const char *kJobStoreSchema = R"SQL(
CREATE TABLE IF NOT EXISTS jobs(id TEXT PRIMARY KEY, seq INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,
                                state INTEGER NOT NULL, status TEXT NOT NULL, msgid TEXT NOT NULL, message TEXT NOT NULL,
                                percent INTEGER NOT NULL, start INTEGER NOT NULL, expire INTEGER NOT NULL,
                                times_valid INTEGER NOT NULL, controller INTEGER NOT NULL, changes INTEGER NOT NULL)
    WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS jobs_seq ON jobs(seq);
)SQL";

const ServiceHooks kServiceHooks[] = {
    {"session_mgr", nullptr, seedUsersHook},
    {"session_mgr.sessions", nullptr, seedSessionsHook},
    {"cert_mgr", kCertStoreSchema, seedCertStoreHook},
    {"dir_auth", kDirectorySchema, seedDirectoryHook},
    {"job_store", kJobStoreSchema, seedJobsHook},
    {nullptr, nullptr, nullptr},
};

} // namespace sim
