// The controller side of the shared storage in the simulated data-manager store: storage requests applied to
// the pending view, the commit of a controller's pending configuration into a job, and the jobs that make the
// committed changes current when they complete on the simulated clock.
#ifndef SIM_SMIL_RAID_H
#define SIM_SMIL_RAID_H

#include <cstdint>
#include <string>

#include "smil_storage.h"

namespace sim::smil {

// Writes a pass-through answer of the error pair (at most size bytes) and its length.
void passThruAnswer(void *out, uint32_t size, uint32_t *length, uint32_t primary, uint32_t secondary);

// A storage request of a session (SMILPassThruObjByReqWithPrivCheck): 0 with the answer, or a call status.
uint32_t storageRequest(uint32_t sid, const uint8_t *request, uint32_t size, void *answer, uint32_t answerSize,
                        uint32_t *answerLength);

// Commits the pending configuration of the controller of that FQDD into a new job (RAIDAPI_commitConfiguration).
uint32_t commitController(uint32_t sid, const char *fqdd, RaidCommitAnswer *answer);

// Records the pending changes of a controller (and of every object below it) as the changes of a job; the job
// begins when it is scheduled (began: at once).
bool snapshotChanges(const std::string &jobId, uint32_t controllerOid, bool began);

// A job of jobqueue create has been scheduled: it begins at its start time (seconds since the epoch, 0 now).
bool jobScheduled(const std::string &jobId, uint32_t start);

// Moves the storage configuration jobs on by the simulated clock: a job runs, then completes (its changes
// become current) or fails (its changes are dropped).
void settleJobs();

// Forgets the changes and the run of a job that is removed (its changes stay pending).
bool forgetJob(const std::string &jobId);

// A commit of the controller of that FQDD failed: the session's changes that no job has taken are withdrawn.
bool withdrawChanges(uint32_t sid, const char *fqdd);

// A job is removed from the job store: the sessions' changes it took are pending again (given back) or forgotten.
bool jobRemoved(const std::string &jobId, bool givenBack);

} // namespace sim::smil

#endif
