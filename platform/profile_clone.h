/* Profile cloning service: server profiles on the extended storage or on network shares. */
#ifndef PLATFORM_PROFILE_CLONE_H
#define PLATFORM_PROFILE_CLONE_H

#include <stdint.h>

#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The cloning context the system owns and hands to every call. The address at byte 784 of the controller's
 * record is a pointer-typed field here (the only place the layout differs). */
typedef struct BlclMacdbPoolContext {
    uint8_t zero0[8];
    const char *pool;
    uint8_t zero12[4];
    uint32_t one;
    uint8_t zero20[12];
} BlclMacdbPoolContext;

typedef struct BlclProfileContext {
    uint8_t zero[12];
    uint32_t maxShareProfiles;
    char scope[256];
    char workDir[256];
    char folderKey[256];
    BlclMacdbPoolContext *macdbPool;
} BlclProfileContext;

/* One entry of the stored profile list (172 bytes). */
typedef struct BlclProfileEntry {
    char name[33];
    char description[139];
} BlclProfileEntry;

/* The status record of a server's last profile operation (8 bytes). */
typedef struct BlclStatusRecord {
    uint8_t state;
    uint8_t reserved[3];
    uint32_t result;
} BlclStatusRecord;

#ifdef __cplusplus
static_assert(sizeof(BlclProfileEntry) == 172, "profile entry");
static_assert(sizeof(BlclStatusRecord) == 8, "status record");
static_assert(__builtin_offsetof(BlclProfileContext, workDir) == 272, "work directory");
static_assert(__builtin_offsetof(BlclProfileContext, macdbPool) == 784, "pool context address");
#endif

/* Service statuses the system tells apart. */
#define BLCL_ERR_IN_PROGRESS 0x7302u
#define BLCL_ERR_SHARE_FULL_CAPTURE 0x7304u
#define BLCL_ERR_FILE_EXISTS 0x7305u
#define BLCL_ERR_SHARE_FULL_COPY 0x7309u
#define BLCL_ERR_INVALID_NAME 0x7310u

uint32_t blcl_get_profiles_info(uint16_t *count, BlclProfileEntry *entries, uint32_t max, BlclProfileContext *ctx);
uint32_t blcl_delete_profile_location(const char *name, uint32_t fromShare, BlclProfileContext *ctx);
uint32_t blcl_get_status(const BladeLoc *server, BlclStatusRecord *record, BlclProfileContext *ctx);
int blcl_is_rvinq_enabled(const BladeLoc *server);
uint32_t blcl_add_profile_location(const BladeLoc *server, const char *baseName, const char *description,
                                   uint32_t toShare, BlclProfileContext *ctx);
uint32_t blcl_apply_profile_location(const char *baseName, const BladeLoc *server, uint32_t flags, uint32_t fromShare,
                                     BlclProfileContext *ctx);
/* Reads a stored profile into *out (released by the caller with free). */
uint32_t blcl_conf_get_config_data_location(const char *baseName, char **out, uint32_t fromShare,
                                            BlclProfileContext *ctx);
int blcl_get_stored_profile_version(const char *data);
uint32_t blcl_export_with_name_desc(char **out, const char *data, const char *baseName, BlclProfileContext *ctx);
uint32_t blcl_conf_add_profile_location(const char *baseName, const char *description, const char *data,
                                        uint32_t toShare, BlclProfileContext *ctx);
uint32_t blcl_free_muxobj(void);
/* Replaces a share or service status by a message code, in place. */
uint32_t MapStatusToErrorMessage(uint32_t *status);
/* 0 when a chassis export may proceed, else a message code; may leave a file name and location to use. */
uint32_t IsProfileCountAllowed(uint32_t sid, const char *file, char fileOut[74], const char *user, const char *password,
                               char *locationOut, uint32_t locationSize, const char *location);

/* Share functions. shareType starts as 3 and becomes 1 (CIFS) or 2 (NFS). */
uint32_t ParseAndGetIpAndCompletePath(const char *name, const char *location, char *path, uint32_t pathSize,
                                      char *address, uint32_t addressSize, uint32_t *shareType, char baseName[74]);
int is_share_mounted(const BlclProfileContext *ctx);
uint32_t ValidateNFSShareFormat(const char *location);

#ifdef __cplusplus
}
#endif

#endif
