// The simulated job store's own operations, for the object store, the tests and velmar-sim.
#ifndef SIM_JOBS_SIM_H
#define SIM_JOBS_SIM_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// States of a job in the simulated store.
enum JobState : int64_t { kJobNew = 0, kJobScheduled = 1, kJobRunning = 2, kJobCompleted = 3, kJobFailed = 4 };
// Job types the store knows besides the storage configuration job: a configuration backup and a restore
// block the creation of new jobs while they run.
constexpr uint16_t kJobTypeBackup = 0x0B;
constexpr uint16_t kJobTypeRestore = 0x0C;
// Jobs the store holds at most.
constexpr int64_t kJobCapacity = 64;

struct Job {
    std::string id;
    std::string name;
    uint16_t type = 0;
    int64_t state = kJobNew;
    std::string status;    // status text
    std::string messageId; // empty: none
    std::string message;
    uint32_t percent = 0; // 0 to 100, 0xFE not applicable
    uint32_t start = 0;   // seconds since the epoch, 0 now
    uint32_t expire = 0xFFFFFFFFu;
    bool timesValid = false;
    int64_t controller = 0; // object id of the controller whose changes the job holds
    int64_t changes = 0;    // pending changes committed into the job, while it holds them
    int64_t seq = 0;        // place in creation order (set by the store)
};

// Adds a job as given (the id is chosen when empty); returns its id.
std::string jobAdd(Job job);
std::optional<Job> jobGet(std::string_view id);
// Every job in creation order, and only their ids.
std::vector<Job> jobList();
std::vector<std::string> jobIds();
// Moves the pending changes of a controller's pending view into a job (commit); false when the job does not
// exist.
bool jobAttachChanges(std::string_view id, int64_t controller, int64_t changes);
// The job's run ended: its changes became current or were dropped, so it holds none any more.
bool jobChangesEnded(std::string_view id);
// Sets a job's state, status text, percent complete and message; false when the job does not exist.
bool jobSetProgress(std::string_view id, int64_t state, std::string_view status, uint32_t percent,
                    std::string_view messageId, std::string_view message);
// The chassis-log record of a job that completes at dueMs on the simulated clock ("The job <id> completed
// successfully.", JCP027), written when that time comes (sim::chassisLogAt); a job removed before then has none.
bool jobLogCompletion(const std::string &id, int64_t dueMs);
// The wall clock of the simulated controller (the host's clock plus the simulated clock's advance).
int64_t wallClock();

} // namespace sim

#endif
