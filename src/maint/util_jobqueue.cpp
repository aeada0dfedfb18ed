// Job queue helpers: the job view, deletion, and the storage configuration job (create, commit, schedule).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "job_store.h"
#include "smil.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_jobqueue.h"

namespace {

constexpr const char *kSource = "util_jobqueue";
// Joined with an FQDD to form the key of the object that holds the commit's object id: RAID.1-1
// gives 301|P|RAID.1-1.
constexpr const char *kPendingKeyPrefix = "301|P|";
constexpr const char *kRule58 = "----------------------------------------------------------";
// Stands for a time that is not known and prints as NA. It differs from 0, which prints as NOW.
constexpr uint32_t kTimeNA = 0xFFFFFFFFu;
// Longest job id, without its terminator, that is copied into a commit request; a longer one is
// refused before the copy.
constexpr uint32_t kMaxCommitJobId = 16;

// The trace text of a failed job-store call.
std::string failedText(const char *call, uint32_t status) {
    return std::string(call) + " failed, status = " + std::to_string(status) + "\n";
}

// Releases what the object store returned.
struct SmilPtr {
    // A null pointer is skipped, so a holder can take a call's result before that result is
    // checked. Copying a holder would free the same object twice.
    void *p = nullptr;
    ~SmilPtr() {
        if (p) SMILFreeGeneric(p);
    }
};

// The text at an offset inside an object, or null when the offset is 0 or the text does not end inside it.
const char *objectText(const void *object, uint32_t offset) {
    const auto *base = static_cast<const uint8_t *>(object);
    uint32_t size = 0;
    // The object's total size is its first four bytes. memcpy reads them without relying on the
    // object's alignment.
    std::memcpy(&size, base, sizeof size);
    // Texts lie behind the fixed record, so an offset that points into the record itself is
    // refused, as is one at or past the end.
    if (offset == 0 || offset < sizeof(JobObject) || offset >= size) return nullptr;
    if (std::memchr(base + offset, '\0', size - offset) == nullptr) return nullptr;
    return reinterpret_cast<const char *>(base + offset);
}

// True for an object of the store that holds a whole job record.
bool isJobObject(const void *object) {
    uint32_t size = 0;
    uint16_t type = 0;
    std::memcpy(&size, object, sizeof size);
    std::memcpy(&type, static_cast<const uint8_t *>(object) + offsetof(JobObject, objType), sizeof type);
    // The size test is what allows printJobBlock to copy a whole JobObject out of the object.
    return size >= sizeof(JobObject) && type == SMIL_TYPE_JOB;
}

// The caller must have passed the object through isJobObject first, because a full record is
// copied here without another size check.
void printJobBlock(const char *key, const void *object) {
    JobObject job;
    std::memcpy(&job, object, sizeof job);
    auto text = [&](uint32_t offset) {
        const char *t = objectText(object, offset);
        return t ? t : "";
    };
    uint32_t start = job.startTime, expiration = job.expirationTime;
    // Without the flag the stored times mean nothing, so both are replaced and print as NA.
    if ((job.flags & SMIL_JOB_TIMES_VALID) == 0) start = expiration = kTimeNA;
    char startText[JQ_TIME_TEXT_SIZE], endText[JQ_TIME_TEXT_SIZE];
    ConvertDMTimetoUserReadableFormat(start, startText);
    ConvertDMTimetoUserReadableFormat(expiration, endText);
    VelmarPrint("[Job ID=%s]", key);
    VelmarPrint("Job Name=%s", text(job.nameOffset));
    VelmarPrint("Status=%s", text(job.statusOffset));
    VelmarPrint("Start Time=[%s]", startText);
    VelmarPrint("Expiration Time=[%s]", endText);
    // The message and percent lines both depend on a readable message id. A missing message text
    // drops just the message line.
    if (const char *messageId = objectText(object, job.messageIdOffset)) {
        if (const char *message = objectText(object, job.messageOffset)) {
            char line[256];
            std::snprintf(line, sizeof line, "%s: %s", messageId, message);
            VelmarPrint("Message=[%s]", line);
        }
        // Values from 0 to 100 print as a number and the NA marker prints as NA; any other value
        // prints no percent line.
        if (job.percentComplete <= 100) VelmarPrint("Percent Complete=[%u]", job.percentComplete);
        else if (job.percentComplete == SMIL_JOB_PERCENT_NA) VelmarPrint("Percent Complete=[NA]");
    }
    VelmarPrint("%s", kRule58);
}

// Used to clean up after a failed step. Its own failure is traced and not returned, so the caller
// can still report the error that led to the deletion.
void deleteJob(const char *jobid) {
    JobStoreAnswer answer{};
    const char *ids[] = {jobid};
    const uint32_t s = DeleteJobsInStore(ids, 1, 0, &answer);
    if (s != 0) velmar::traceError(kSource, __LINE__, failedText("DeleteJobsInStore", s));
}

// Turns a validation code into the result for the caller. An expiry that is too soon keeps its own
// result here, while statusOfSchedule reports the same store code as a bad time.
uint32_t verdictOfValidation(uint32_t v) {
    switch (v) {
    case 0: return 0;
    case JOB_STORE_EXPIRY_TOO_SOON: return ZUL_CFG_JOB_EXPIRY_TOO_SOON;
    case JOB_STORE_BAD_START:
    case JOB_STORE_BAD_EXPIRY:
    case JOB_STORE_EXPIRY_PASSED: return ZUL_CFG_JOB_BAD_TIME;
    default: return ZUL_CFG_JOB_COMMIT_FAILED;
    }
}

uint32_t statusOfSchedule(uint32_t s) {
    // The range test includes both ends and relies on the numeric order of the store's codes;
    // renumbering them would change which ones count as a bad time.
    if (s >= JOB_STORE_EXPIRY_TOO_SOON && s <= JOB_STORE_EXPIRY_PASSED) return ZUL_CFG_JOB_BAD_TIME;
    if (s == JOB_STORE_BACKUP_RUNNING) return ZUL_CFG_JOB_BACKUP_RUNNING;
    if (s == JOB_STORE_RESTORE_RUNNING) return ZUL_CFG_JOB_RESTORE_RUNNING;
    return ZUL_CFG_JOB_COMMIT_FAILED;
}

bool validRebootType(const char *reboot) {
    return reboot != nullptr && (textkit::equalNoCase(reboot, "pwrup") || textkit::equalNoCase(reboot, "none"));
}

} // namespace

extern "C" {

// Writes local time. The buffer must hold JQ_TIME_TEXT_SIZE bytes; if the conversion fails or the
// text does not fit, it is left as an empty string.
void GetJQTimeStampFromTicks(uint32_t seconds, char *text) {
    const time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr || std::strftime(text, JQ_TIME_TEXT_SIZE, "%a, %d %b %Y %H:%M:%S", &tm) == 0)
        text[0] = '\0';
}

// The two special values must be caught before the conversion, or 0 would print as a date at the
// start of the Unix epoch.
void ConvertDMTimetoUserReadableFormat(uint32_t seconds, char *text) {
    if (seconds == 0) std::snprintf(text, JQ_TIME_TEXT_SIZE, "NOW");
    else if (seconds == kTimeNA) std::snprintf(text, JQ_TIME_TEXT_SIZE, "NA");
    else GetJQTimeStampFromTicks(seconds, text);
}

uint32_t FetchandDisplayJobqueueView(const char *jobid) {
    if (jobid == nullptr) return JOB_STORE_INVALID_ID;
    // The comparison is exact, so a lower-case "all" is looked up as a job id.
    if (std::strcmp(jobid, "ALL") == 0) {
        VelmarPrint("-------------------------JOB QUEUE------------------------");
        SmilKeyList *list = nullptr;
        const uint32_t s = SMILListChildKeysByKeyAndType(nullptr, SMIL_TYPE_JOB, &list);
        // The holder takes the list before the status is checked, so every return below releases
        // it.
        SmilPtr hold{list};
        if (s != 0 || list == nullptr) return JOB_STORE_BUSY;
        const char *key = list->keys;
        // The keys lie back to back, each ended by a zero byte; length plus one leads to the next.
        // The step is in the loop header so that a skipped job still advances the key.
        for (uint32_t i = 0; i < list->count; ++i, key += std::strlen(key) + 1) {
            void *object = nullptr;
            const uint32_t g = SMILGetObjByKeyEx(key, &object);
            SmilPtr obj{object};
            // A listed job can be gone by the time it is fetched; that is no error and the view
            // goes on. Any other failure ends the view, with the jobs printed so far left on the
            // output.
            if (g == SMIL_NO_SUCH_OBJECT) continue;
            if (g != 0 || object == nullptr) return JOB_STORE_BUSY;
            if (isJobObject(object)) printJobBlock(key, object);
        }
        return 0;
    }
    SmilPtr obj{SMILGetObjByKey(jobid)};
    // An id that names an object of another type gets the same answer as an unknown id.
    if (obj.p == nullptr || !isJobObject(obj.p)) return JOB_STORE_INVALID_ID;
    VelmarPrint("---------------------------- JOB -------------------------");
    printJobBlock(jobid, obj.p);
    return 0;
}

uint32_t DeleteJobsinJobqueue(const char *jobid) {
    // The word ALL is replaced by the store's own clear-all id. The null test protects strcmp; a
    // null id itself is passed on as it is.
    const char *ids[] = {jobid && std::strcmp(jobid, "ALL") == 0 ? JOB_ID_CLEAR_ALL : jobid};
    JobStoreAnswer answer{};
    return DeleteJobsInStore(ids, 1, 0, &answer);
}

uint32_t VelmarGetObjIDFromFQDD(uint16_t type, const char *fqdd, uint32_t *oid) {
    if (type != JC_JOBTYPE_RAID_CONFIGURATION || fqdd == nullptr || oid == nullptr) return 1;
    const std::string key = std::string(kPendingKeyPrefix) + fqdd;
    SmilPtr obj{SMILGetObjByKey(key.c_str())};
    if (obj.p == nullptr) return 1;
    uint32_t size = 0;
    std::memcpy(&size, obj.p, sizeof size);
    // The id occupies bytes 4 to 7, so the object must be at least 8 bytes long. On failure the
    // caller's oid is not written.
    if (size < 8) return 1;
    std::memcpy(oid, static_cast<const uint8_t *>(obj.p) + 4, sizeof *oid);
    return 0;
}

// The returned name comes from malloc and the caller must release it with free. The job type is
// written only on success.
char *VelmarCreateJobNameAndJobType(uint16_t type, const char *fqdd, uint16_t *jobtype) {
    if (type != JC_JOBTYPE_RAID_CONFIGURATION || fqdd == nullptr || jobtype == nullptr) return nullptr;
    // Prefix, colon, FQDD and terminator: for RAID.1-1 that is 10 + 1 + 8 + 1 = 20 bytes.
    const size_t size = std::strlen("ConfigRAID") + 1 + std::strlen(fqdd) + 1;
    char *name = static_cast<char *>(std::malloc(size));
    if (name == nullptr) return nullptr;
    std::snprintf(name, size, "%s:%s", "ConfigRAID", fqdd);
    *jobtype = JC_JOBTYPE_RAID_CONFIGURATION;
    return name;
}

uint32_t VelmarCommitPassThruHandler(uint32_t oid, const char *jobid) {
    if (jobid == nullptr || std::strlen(jobid) > kMaxCommitJobId) return 1;
    JobCommitRequest request{};
    request.oid = oid;
    request.command = SMIL_CMD_JOB_COMMIT;
    // The terminator is not copied; the zeroed request supplies the zero bytes after a shorter id.
    std::memcpy(request.jobId, jobid, std::strlen(jobid));
    PassThruAnswer answer{};
    uint32_t length = SMIL_PASSTHRU_ANSWER_SIZE;
    const uint32_t s = SMILPassThruObjByReq(&request, sizeof request, &answer, SMIL_PASSTHRU_ANSWER_SIZE, &length);
    // The call status and both error fields must be zero. Even then the commit counts as failed
    // with 1 if the job's status text cannot be updated in the store.
    if (s == 0 && answer.primaryError == 0 && answer.secondaryError == 0)
        return UpdateJobInStore(jobid, 0, 0, "Ready For Execution", 0, 0, 0) == 0 ? 0 : 1;
    char text[96];
    std::snprintf(text, sizeof text, "commit failed, status = %u, errors = 0x%X/0x%X\n", s, answer.primaryError,
                  answer.secondaryError);
    velmar::traceError(kSource, __LINE__, text);
    // The low 16 bits of the secondary error win over those of the primary. A secondary error of
    // 0x10005 returns 5; with 0x10000 the primary is looked at next. If neither has low bits set,
    // the result is 3.
    if (answer.secondaryError & 0xFFFFu) return answer.secondaryError & 0xFFFFu;
    if (answer.primaryError & 0xFFFFu) return answer.primaryError & 0xFFFFu;
    return 3;
}

uint32_t VelmarInvokeTargetedCommit(const char *reboot, char *jobid, char *rebootjobid, uint32_t oid, const char *start,
                                    const char *end, const char *name, uint16_t type) {
    if (!validRebootType(reboot)) return ZUL_CFG_JOB_BAD_REBOOT;
    // The verdict is just kept for now: the job is still created and committed, and bad times are
    // reported after that. A store or commit error therefore takes precedence over a bad time.
    const uint32_t verdict = verdictOfValidation(ValidateSchedulingParameters(start, end));

    JobStoreAnswer created{};
    if (const uint32_t c = CreateJobInStore(name, type, &created); c != 0) {
        velmar::traceError(kSource, __LINE__, failedText("CreateJobInStore", c));
        switch (c) {
        case JOB_STORE_FULL: return ZUL_CFG_JOB_STORE_FULL;
        case JOB_STORE_BACKUP_RUNNING: return ZUL_CFG_JOB_BACKUP_RUNNING;
        case JOB_STORE_RESTORE_RUNNING: return ZUL_CFG_JOB_RESTORE_RUNNING;
        default: return ZUL_CFG_JOB_COMMIT_FAILED;
        }
    }
    // The precision stops the read at the end of the store's id field, which need not be
    // terminated. jobid must have room for JQ_JOB_ID_SIZE bytes.
    std::snprintf(jobid, JQ_JOB_ID_SIZE, "%.*s", static_cast<int>(sizeof created.jobId), created.jobId);

    if (const uint32_t commit = VelmarCommitPassThruHandler(oid, jobid); commit != 0) {
        // The result of this update is ignored, so the caller gets the commit's error whatever
        // happens during the clean-up.
        UpdateJobInStore(jobid, 4, 0xFF, nullptr, 0, 0, 0);
        deleteJob(jobid);
        return commit;
    }
    // Reached after a successful commit; earlier returns leave this buffer as it was. On the
    // failures below, jobid still holds the id of the job that was deleted.
    rebootjobid[0] = '\0';
    if (verdict != 0) {
        deleteJob(jobid);
        return verdict;
    }
    JobStoreAnswer scheduled{};
    const char *ids[] = {jobid};
    const uint32_t s = ScheduleJobsInStore(ids, 1, start, end, &scheduled);
    if (s == 0) return 0;
    velmar::traceError(kSource, __LINE__, failedText("ScheduleJobsInStore", s));
    deleteJob(jobid);
    return statusOfSchedule(s);
}

uint32_t VelmarUtilCreateJobinJobqueue(const char *fqdd, const char *reboot, const char *start, const char *end,
                                       char *jobid, char *rebootjobid) {
    // RAID may stand anywhere in the name and in any case. The FQDD is resolved before the reboot
    // word is checked, so a bad FQDD is reported first.
    if (fqdd == nullptr || strcasestr(fqdd, "RAID") == nullptr) return ZUL_CFG_JOB_BAD_FQDD;
    uint32_t oid = 0;
    if (VelmarGetObjIDFromFQDD(JC_JOBTYPE_RAID_CONFIGURATION, fqdd, &oid) != 0) return ZUL_CFG_JOB_BAD_FQDD;
    uint16_t jobtype = 0;
    char *name = VelmarCreateJobNameAndJobType(JC_JOBTYPE_RAID_CONFIGURATION, fqdd, &jobtype);
    if (name == nullptr) return ZUL_CFG_JOB_FAILURE;
    const uint32_t s = VelmarInvokeTargetedCommit(reboot, jobid, rebootjobid, oid, start, end, name, jobtype);
    // The name is needed until the job has been created, so it is released after the commit
    // returns, on success and failure alike.
    std::free(name);
    return s;
}

} // extern "C"
