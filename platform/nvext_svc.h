/* Extended storage service. */
#ifndef PLATFORM_NVEXT_SVC_H
#define PLATFORM_NVEXT_SVC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Restores the chassis-assigned address files before a controller restart. */
uint32_t nvext_restore_qorfaddress_files(void);
/* Fills the extended storage record (584 bytes) and status (48 bytes, an NvextStatusRecord). */
uint32_t nvext_system_getstatus(char record[584], char status[48]);

#define NVEXT_DETAIL_SIZE 584u
/* The status record of nvext_system_getstatus. */
typedef struct NvextStatusRecord {
    uint32_t flags;           /* NVEXT_FLAG_* and the service state index (NVEXT_STATE_SHIFT, NVEXT_STATE_MASK) */
    uint32_t localError;      /* error code of the local media, 0 none */
    uint32_t peerError;       /* error code of the standby controller's media, 0 none */
    char localForeignTag[16]; /* service tag the local media is bound to */
    char peerForeignTag[20];  /* service tag the peer media is bound to */
} NvextStatusRecord;

#define NVEXT_FLAG_LOCAL_MEDIA 0x80000000u    /* media present in the local card slot */
#define NVEXT_FLAG_LOCAL_FOREIGN 0x08000000u  /* local media bound to a foreign service tag */
#define NVEXT_FLAG_PEER 0x02000000u           /* a peer (standby controller) takes part */
#define NVEXT_FLAG_PEER_FOREIGN 0x00100000u   /* peer media bound to a foreign service tag */
#define NVEXT_FLAG_OPERATION_MASK 0x00078000u /* non-zero while an operation is in progress */
#define NVEXT_FLAG_OPERATION 0x00008000u
#define NVEXT_STATE_SHIFT 11u
#define NVEXT_STATE_MASK 0x00007800u
/* Service state indexes. */
#define NVEXT_STATE_IDLE 2u
#define NVEXT_STATE_ACTIVE 4u
#define NVEXT_STATE_INITIALIZING 6u
#define NVEXT_STATE_PROMOTING 7u
/* Media error codes (1 to 11; the bit codes 0x10, 0x20 and 0x40 stand for 9, 10 and 11). */
#define NVEXT_MEDIA_WRITE_PROTECTED 1u
#define NVEXT_MEDIA_BAD_PARTITION 3u
#define NVEXT_MEDIA_OTHER_CHASSIS 8u

/* The service script and its reprovision check: "<script> check reprovision <confirmation>" reformats the
 * local media and prints its result (0: formatted) on one line; the confirmation number guards against an
 * accidental reformat. */
#define NVEXT_SERVICE_SCRIPT "/etc/init.d/nvextd"
#define NVEXT_REPROVISION_CONFIRMATION "48213"

#ifdef __cplusplus
}
static_assert(sizeof(NvextStatusRecord) == 48, "NvextStatusRecord");
static_assert(offsetof(NvextStatusRecord, localError) == 4 && offsetof(NvextStatusRecord, peerError) == 8 &&
                  offsetof(NvextStatusRecord, localForeignTag) == 12 &&
                  offsetof(NvextStatusRecord, peerForeignTag) == 28,
              "NvextStatusRecord fields");
#endif

#endif
