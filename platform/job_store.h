/* Job store: the controller's queue of configuration, reboot and maintenance jobs. */
#ifndef PLATFORM_JOB_STORE_H
#define PLATFORM_JOB_STORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Job type of a storage configuration job. */
#define JC_JOBTYPE_RAID_CONFIGURATION 0x3Cu

/* The job id that DeleteJobsInStore reads as "every job that can be deleted". */
#define JOB_ID_CLEAR_ALL "JID_CLEARALL"

/* The 36-byte answer of the job store: a code, then the id of the job it concerns. */
typedef struct JobStoreAnswer {
    uint32_t code;
    char jobId[32];
} JobStoreAnswer;

#ifdef __cplusplus
static_assert(sizeof(JobStoreAnswer) == 36 && offsetof(JobStoreAnswer, jobId) == 4, "JobStoreAnswer");
#endif

/* Statuses of the job store (0 = done). */
#define JOB_STORE_INVALID_ID 1u
#define JOB_STORE_BUSY 3u
#define JOB_STORE_FULL 6u
#define JOB_STORE_EXPIRY_TOO_SOON 7u  /* expiration less than 60 minutes after the start */
#define JOB_STORE_BAD_START 8u        /* start time not TIME_NOW and not yyyymmddhhmmss */
#define JOB_STORE_BAD_EXPIRY 9u       /* expiration time not TIME_NA and not yyyymmddhhmmss */
#define JOB_STORE_EXPIRY_PASSED 10u   /* expiration not after the start, or already passed */
#define JOB_STORE_NOT_SCHEDULABLE 11u /* the job is not in a state that can be scheduled */
#define JOB_STORE_RUNNING 0x12u
#define JOB_STORE_BACKUP_RUNNING 0x16u
#define JOB_STORE_RESTORE_RUNNING 0x17u
#define JOB_STORE_SOME_NOT_DELETED 0x33u

/* Creates a job of that name and type; 0 and the new job's id in answer->jobId. */
uint32_t CreateJobInStore(const char *name, uint16_t type, JobStoreAnswer *answer);
/* Sets a job's state, percent complete and (when given) status text. */
uint32_t UpdateJobInStore(const char *jobId, uint32_t state, uint32_t percent, const char *statusText,
                          uint32_t reserved1, uint32_t reserved2, uint32_t reserved3);
/* Schedules count jobs for a start ("TIME_NOW" or yyyymmddhhmmss) and an expiration ("TIME_NA" or
 * yyyymmddhhmmss). */
uint32_t ScheduleJobsInStore(const char *const *jobIds, uint32_t count, const char *start, const char *end,
                             JobStoreAnswer *answer);
/* Deletes count jobs (JOB_ID_CLEAR_ALL: every job that is neither scheduled nor running). */
uint32_t DeleteJobsInStore(const char *const *jobIds, uint32_t count, uint32_t flags, JobStoreAnswer *answer);
/* 0 when the start and expiration texts can be scheduled, else one of the time statuses above. */
uint32_t ValidateSchedulingParameters(const char *start, const char *end);

#ifdef __cplusplus
}
#endif

#endif
