/* raid set: the request that carries one configuration command from the set form to the storage engine, the
 * property maps that validate named properties into it, and the engine routines. */
#ifndef SRC_STORAGE_RAID_SET_H
#define SRC_STORAGE_RAID_SET_H

#include <stdint.h>

#include "raid_model.h"

VELMAR_EXTERN_C_BEGIN

#define RAID_TEXT_SIZE 128
#define RAID_KEY_ID_SIZE 256
#define RAID_PASSPHRASE_SIZE 33
/* Rates and thresholds not given. */
#define RAID_RATE_NOT_GIVEN 0xFFu
#define RAID_THRESHOLD_NOT_GIVEN (-127)
#define RAID_ECC_NOT_GIVEN 0x100u

/* Output modes of the log export. */
#define RAID_OUTPUT_SHARE 0u
#define RAID_OUTPUT_SCREEN 1u
#define RAID_OUTPUT_DECODED 2u

/* Flags of the request. */
#define RAID_FLAG_EVENTLOG_I 0x01u
#define RAID_FLAG_RESET_NVRAM 0x02u
#define RAID_FLAG_RESET_DEFAULTS 0x04u
#define RAID_FLAG_ECC 0x08u

/* The request of one raid set command line, cleared and given its defaults by RaidSetRequestInit. The
 * passphrases and the share password are wiped when the request goes. */
typedef struct RaidSetRequest {
    uint32_t raid_obj_type; /* object index of the objects acted on */
    uint32_t raid_set_op;   /* operation number */
    char fqdd[RAID_LIST_MAX][RAID_FQDD_SIZE];
    uint32_t nofqdd;
    uint32_t currentFlag;
    uint32_t pendingFlag; /* -pending: nothing is committed */
    uint32_t noref;
    char refKey[RAID_LIST_MAX][RAID_FQDD_SIZE];
    uint32_t hotSpareAssign;
    uint32_t PatrolReadMode;
    uint32_t PatrolReadState;
    uint32_t initSpeed;   /* 0 fast, 1 full */
    int32_t accessPolicy; /* -1, 1 na, 6 rw */
    int32_t assignPolicy; /* -1, 0 single, 1 multiple */
    int32_t raidLevel;    /* -1 or a layout bit */
    uint32_t WritePolicy;
    uint32_t ReadPolicy;
    uint32_t stripeSize;
    char Name[RAID_TEXT_SIZE];
    uint32_t DiskCachePolicy;
    uint32_t vdFlags;
    uint64_t size;
    uint32_t spanCount;
    uint8_t RebuildRate;
    uint8_t BgiRate;
    uint8_t ReconstructRate;
    uint8_t CheckConsistencyRate;
    uint8_t service_pr_rate;
    uint8_t CheckConsistencyMode;
    uint8_t CopybackMode;
    uint8_t LoadBalanceSetting;
    uint8_t prUnconfigured;
    uint8_t outputMode;
    uint16_t eccValue;
    char fileName[RAID_TEXT_SIZE];
    char shareUser[RAID_TEXT_SIZE];
    char sharePassword[RAID_TEXT_SIZE];
    char shareLocation[RAID_TEXT_SIZE];
    char AssetTag[RAID_TEXT_SIZE];
    char AssetName[RAID_TEXT_SIZE];
    char service_service_tag[RAID_TEXT_SIZE];
    int32_t MinimumWarningThreshold;
    int32_t MaximumWarningThreshold;
    uint32_t HighAvailabilityMode; /* 0, 1 none, 2 fault tolerant */
    char keyId[RAID_KEY_ID_SIZE];
    char passphrase[RAID_PASSPHRASE_SIZE];
    char modifyKeyId[RAID_KEY_ID_SIZE];
    char newPassphrase[RAID_PASSPHRASE_SIZE];
    char oldPassphrase[RAID_PASSPHRASE_SIZE];
    uint32_t initialise;
    uint8_t flags; /* RAID_FLAG_* */
} RaidSetRequest;

/* Clears a request and gives it its defaults. */
void RaidSetRequestInit(RaidSetRequest *request);

/* Operation numbers the engine and the front end tell apart. */
enum {
    RAID_OP_RESET_CONFIG = 1,
    RAID_OP_PATROL_READ = 2,
    RAID_OP_FORCE_ONLINE = 3,
    RAID_OP_DELETE_VD = 4,
    RAID_OP_BLINK = 5,
    RAID_OP_UNBLINK = 6,
    RAID_OP_CCHECK = 7,
    RAID_OP_CANCEL_CHECK = 8,
    RAID_OP_CLEAR_CONFIG = 9,
    RAID_OP_IMPORT_CONFIG = 10,
    RAID_OP_GLOBAL_HOTSPARE = 11,
    RAID_OP_DEDICATED_HOTSPARE = 12,
    RAID_OP_INIT = 13,
    RAID_OP_ASSIGN_VA = 14,
    RAID_OP_CREATE_VD = 15,
    RAID_OP_EXPORT_LOG = 16,
    RAID_OP_DISCARD_CACHE = 17,
    RAID_OP_CHANGE_POLICY = 18,
    RAID_OP_RENAME = 19,
    RAID_OP_CTRL_PROPERTIES = 20,
    RAID_OP_CANCEL_INIT = 21,
    RAID_OP_REBUILD = 22,
    RAID_OP_CANCEL_REBUILD = 23,
    RAID_OP_FAILOVER = 24,
    RAID_OP_REVERT_NON_FT = 25,
    RAID_OP_DISABLE_SARX = 26,
    RAID_OP_ENABLE_SARX = 27,
    RAID_OP_ENCLOSURE = 28,
    RAID_OP_TEMPPROBE = 29,
    RAID_OP_DISABLE_SLOT_WARNING = 30,
    RAID_OP_ENABLE_SLOT_WARNING = 31,
    RAID_OP_CREATE_KEY = 32,
    RAID_OP_MODIFY_KEY = 33,
    RAID_OP_DELETE_KEY = 34,
    RAID_OP_ENCRYPT_VD = 35,
    RAID_OP_CRYPTO_ERASE = 36,
    RAID_OP_EVENT_LOG = 37,
    RAID_OP_EVENT_CLEAR = 38,
    RAID_OP_RESET_FACTORY = 39,
    RAID_OP_UNLOCK = 40,
    RAID_OP_CCHECK_ALL = 41,
    RAID_OP_CANCEL_CHECK_ALL = 42,
    RAID_OP_LAST = 42
};

/* ------------------------------------------------------------------ property maps */

/* Kinds of a map row. */
enum {
    RAID_PROP_INTEGER = 0, /* a number from minimum to maximum; allowed: characters that may follow it */
    RAID_PROP_ENUM = 1,    /* a text of the enumeration */
    RAID_PROP_TEXT = 2,    /* a text without the forbidden characters (in chars) */
    RAID_PROP_CLASSES = 3  /* a text of the allowed character classes and the further characters (in chars) */
};

typedef struct RaidEnumMap {
    const char *text;
    uint32_t value;
} RaidEnumMap;

/* One settable property: its name, kind and limits, the request field (an offset) and its width in bytes. */
typedef struct RaidPropertyMap {
    const char *name;
    uint32_t kind;
    int32_t minimum;
    int32_t maximum;
    const char *chars;        /* kind 0: allowed after the number; 2: forbidden; 3: further allowed */
    const RaidEnumMap *enums; /* kind 1 */
    uint8_t upper, lower, digits;
    uint32_t field; /* offset in RaidSetRequest */
    uint32_t width;
} RaidPropertyMap;

extern const RaidPropertyMap RaidControllerPropertyMap[];
extern const RaidPropertyMap RaidVdiskPropertyMap[];
extern const RaidPropertyMap RaidEnclosurePropertyMap[];
extern const RaidPropertyMap RaidTempprobePropertyMap[];

/* The property (its name at words[*position]) and its value: 0 with *position on the last word of the value,
 * 0x621E after a printed refusal. */
VelmarStatus processPropertiesMap(int argc, int *position, char **argv, RaidSetRequest *request,
                                  const RaidOperationRow *row);
/* The position of the value's last word, -1 (unknown name or refused value, nothing printed) or -2 (a range
 * or size message printed). */
int processProperties(int argc, int position, char **argv, RaidSetRequest *request, const RaidPropertyMap *map);
/* 0x6202 after a printed refusal; any other status for a stored value. */
VelmarStatus processPropertiesWrapper(const char *name, const char *value, RaidSetRequest *request,
                                      const RaidPropertyMap *map);
uint32_t arePreConditionsOK(int position, char **argv, const RaidPropertyMap *map);
/* Collects a value (words from position, a double-quoted value over several words) into text of 128 bytes;
 * the position after the value, or -1 for a quoted value that is not closed or does not fit. */
int RaidCollectValue(int argc, int position, char **argv, char *text);

/* ------------------------------------------------------------------ the engine */

/* Every routine answers 0x621E when it has printed its own message. */
VelmarStatus RaidSet(uint32_t sid, RaidSetRequest *request);
VelmarStatus RaidSetAction(uint32_t sid, RaidSetRequest *request, uint32_t oid, const char *fqdd);
/* Commits the pending configuration of the controller that owns fqdd and waits for its job. */
VelmarStatus RaidCommitController(uint32_t sid, const char *fqdd);
VelmarStatus CommitJob(uint32_t sid, RaidSetRequest *request);
VelmarStatus RaidCauseFailover(uint32_t sid, RaidSetRequest *request);
VelmarStatus RaidSetCreateVD(uint32_t sid, RaidSetRequest *request);
VelmarStatus RaidExportLog(uint32_t sid, RaidSetRequest *request, uint32_t context);
/* A controller's answer (the call's status and the answer's error pair) as a status, its STOR or CTL message
 * printed (fqdd follows STOR013 when given). */
VelmarStatus getStatusFromPopulator(uint32_t status, const PassThruAnswer *answer, const char *fqdd);
int make_pd_key_from_str(const char *text, const char *controller, uint32_t pending, char *key, uint32_t size);
void VelmarDumpLog(const uint8_t *buffer, uint32_t length);

/* Sends a storage request and sends it again while the controller answers busy, at most RAID_BUSY_ROUNDS
 * rounds 10 seconds apart (then VELMAR_ERR_TIMEOUT); 0 with the answer, or the call's status. */
#define RAID_BUSY_ROUNDS 30u
#define RAID_BUSY_WAIT_MS 10000u
uint32_t RaidPassThruBusyWait(uint32_t sid, const void *request, uint32_t size, void *answer, uint32_t answerSize,
                              const char *caller);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <memory>
#include <string>
#include <vector>

namespace velmar::storage {

/* A request of its own (large: two lists of 256 texts), its secrets wiped when it goes. */
struct SetRequestWipe {
    void operator()(RaidSetRequest *r) const;
};
using SetRequestPtr = std::unique_ptr<RaidSetRequest, SetRequestWipe>;
SetRequestPtr newSetRequest();

/* The whole of a regular controller file (a link is not followed); false when it cannot be opened. A short read
 * is logged (with the caller's name) and what was read is kept. */
bool readControllerFile(const std::string &path, std::vector<uint8_t> &bytes, const char *caller);

} // namespace velmar::storage
#endif

#endif
