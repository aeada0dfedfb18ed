/* The job queue: jobs of the job store viewed, deleted and created (storage configuration jobs). */
#ifndef VELMAR_JOBQUEUE_H
#define VELMAR_JOBQUEUE_H

#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"

/* Internal statuses of the create path. */
#define ZUL_CFG_JOB_FAILURE 0x101u
#define ZUL_CFG_JOB_COMMIT_FAILED 0x102u
#define ZUL_CFG_JOB_BAD_OPTION 0x104u
#define ZUL_CFG_JOB_BAD_VALUE 0x105u
#define ZUL_CFG_JOB_BAD_FQDD 0x106u
#define ZUL_CFG_JOB_BAD_REBOOT 0x107u
#define ZUL_CFG_JOB_BAD_TIME 0x108u
#define ZUL_CFG_JOB_STORE_FULL 0x109u
#define ZUL_CFG_JOB_BACKUP_RUNNING 0x10Au
#define ZUL_CFG_JOB_RESTORE_RUNNING 0x10Bu
#define ZUL_CFG_JOB_EXPIRY_TOO_SOON 0x10Cu
/* The controller's answer when it has no pending configuration to commit. */
#define ZUL_CFG_JOB_NO_PENDING_DATA 0x18u

#define JQ_JOB_ID_SIZE 64u
#define JQ_TIME_TEXT_SIZE 32u

VELMAR_EXTERN_C_BEGIN

void **VelmarJobqueueViewInit(void);
void **VelmarJobqueueDeleteInit(void);
void **VelmarJobqueueCreateInit(void);
void VelmarJobqueueUninit(void **table);
VelmarStatus VelmarJobqueueViewHelp(void);
VelmarStatus VelmarJobqueueDeleteHelp(void);
VelmarStatus VelmarJobqueueCreateHelp(void);

/* Prints one job (an id) or the whole queue ("ALL"); 0, 1 (no such job) or 3 (store error). */
uint32_t FetchandDisplayJobqueueView(const char *jobid);
/* Deletes one job or ("ALL") every job that can be deleted; the job store's status. */
uint32_t DeleteJobsinJobqueue(const char *jobid);
/* Creates the configuration job of a RAID controller and commits its pending configuration; 0 or an internal
 * status. jobid and rebootjobid are 64-byte buffers. */
uint32_t VelmarUtilCreateJobinJobqueue(const char *fqdd, const char *reboot, const char *start, const char *end,
                                       char *jobid, char *rebootjobid);
uint32_t VelmarGetObjIDFromFQDD(uint16_t type, const char *fqdd, uint32_t *oid);
/* The job name of a job type and FQDD (allocated, released with free) and its job type; null for another type. */
char *VelmarCreateJobNameAndJobType(uint16_t type, const char *fqdd, uint16_t *jobtype);
uint32_t VelmarCommitPassThruHandler(uint32_t oid, const char *jobid);
uint32_t VelmarInvokeTargetedCommit(const char *reboot, char *jobid, char *rebootjobid, uint32_t oid, const char *start,
                                    const char *end, const char *name, uint16_t type);
/* Time texts: "NOW" for 0, "NA" for 0xFFFFFFFF, else the local time ("Tue, 01 May 2012 10:00:00"). text holds
 * 32 bytes. */
void GetJQTimeStampFromTicks(uint32_t seconds, char *text);
void ConvertDMTimetoUserReadableFormat(uint32_t seconds, char *text);

VELMAR_EXTERN_C_END

#endif
