// The services that add tables or seed steps to the store.
#include "hooks.h"

namespace sim {

bool seedUsersHook(const nlohmann::json &profile);
bool seedSessionsHook(const nlohmann::json &profile);
bool seedCertStoreHook(const nlohmann::json &profile);
bool seedDirectoryHook(const nlohmann::json &profile);
bool seedJobsHook(const nlohmann::json &profile);
bool seedControlPanelVersionHook(const nlohmann::json &profile);
extern const char kCertStoreSchema[];
extern const char kDirectorySchema[];
extern const char kSmilSchema[];

// The job store's jobs, in creation order.
constexpr const char *kJobStoreSchema = R"SQL(
CREATE TABLE IF NOT EXISTS jobs(id TEXT PRIMARY KEY, seq INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,
                                state INTEGER NOT NULL, status TEXT NOT NULL, msgid TEXT NOT NULL, message TEXT NOT NULL,
                                percent INTEGER NOT NULL, start INTEGER NOT NULL, expire INTEGER NOT NULL,
                                times_valid INTEGER NOT NULL, controller INTEGER NOT NULL, changes INTEGER NOT NULL)
    WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS jobs_seq ON jobs(seq);
)SQL";

bool chassisLogSeed(const nlohmann::json &profile);

// Chassis log records with an index per filter dimension (categories and severities share one), their TLVs,
// and the servers' own event logs.
constexpr const char *kChassisLogSchema = R"SQL(
CREATE TABLE IF NOT EXISTS chassis_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, category INTEGER NOT NULL,
                                       severity INTEGER NOT NULL, agent INTEGER NOT NULL, time INTEGER NOT NULL,
                                       msgid TEXT NOT NULL, subcat TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS chassis_log_catsev ON chassis_log(category, severity, seq);
CREATE INDEX IF NOT EXISTS chassis_log_agent ON chassis_log(agent, seq);
CREATE INDEX IF NOT EXISTS chassis_log_subcat ON chassis_log(subcat, seq);
CREATE TABLE IF NOT EXISTS chassis_log_tlv(seq INTEGER NOT NULL, ord INTEGER NOT NULL, tag INTEGER NOT NULL,
                                           value BLOB NOT NULL, PRIMARY KEY(seq, ord)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS server_log(id INTEGER PRIMARY KEY AUTOINCREMENT, loc TEXT NOT NULL, time INTEGER NOT NULL,
                                      severity INTEGER NOT NULL, text TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS server_log_loc ON server_log(loc, id);
)SQL";

// The FRU blocks written since the store was made (sim/fru_images.h): the whole image of each.
constexpr const char *kFruSchema = R"SQL(
CREATE TABLE IF NOT EXISTS fru_blocks(block TEXT PRIMARY KEY, image BLOB NOT NULL) WITHOUT ROWID;
)SQL";

const ServiceHooks kServiceHooks[] = {
    {"session_mgr", nullptr, seedUsersHook},
    {"session_mgr.sessions", nullptr, seedSessionsHook},
    {"cert_mgr", kCertStoreSchema, seedCertStoreHook},
    {"dir_auth", kDirectorySchema, seedDirectoryHook},
    {"job_store", kJobStoreSchema, seedJobsHook},
    {"chassis_log", kChassisLogSchema, chassisLogSeed},
    {"fru", kFruSchema, nullptr},
    {"smil", kSmilSchema, nullptr},
    {"panel_status", nullptr, seedControlPanelVersionHook},
    {nullptr, nullptr, nullptr},
};

} // namespace sim
