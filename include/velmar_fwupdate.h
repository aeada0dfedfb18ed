/* fwupdate: the option word, the image location buffer, the update-package request and the operations the
 * front end, the target runners and the update-package runner share. */
#ifndef VELMAR_FWUPDATE_H
#define VELMAR_FWUPDATE_H

#include <stddef.h>
#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "fwupd_svc.h"

/* Option word: one bit per option of the command line. */
typedef uint32_t FwupdateOptionWord;
#define FWUPDATE_OPT_PUT 0x0001u
#define FWUPDATE_OPT_UPDATE 0x0002u
#define FWUPDATE_OPT_PATH 0x0004u
#define FWUPDATE_OPT_GET 0x0008u
#define FWUPDATE_OPT_ADDRESS 0x0010u
#define FWUPDATE_OPT_STATUS 0x0020u
#define FWUPDATE_OPT_MODULE 0x0040u
#define FWUPDATE_OPT_CANCEL 0x0080u
#define FWUPDATE_OPT_FTP 0x0100u
#define FWUPDATE_OPT_FTPARGS 0x0200u
#define FWUPDATE_OPT_FORCESERVERSOFF 0x0400u
#define FWUPDATE_OPT_READY 0x0800u
#define FWUPDATE_OPT_FACTORY 0x1000u

/* Image location buffer: one byte 0, the URL and its NUL. The length handed with it counts the URL only. */
typedef char FwupdateUrlBuffer;

/* The uploaded image the remote host leaves in the transfer directory. */
#define FWUPDATE_UPLOAD_FILE "/fwupd/fwimg.tmp"

/* Update-package request (260 bytes), zeroed and filled by the front end. */
typedef struct HxpUpdateRequest {
    uint32_t componentType;
    char user[32];
    char password[32];
    char path[128];
    char server[64];
} HxpUpdateRequest;

/* The operation multiplexer's busy query (operation 8, nonzero while the object is busy) and the objects the
 * update commands ask: the provisioning controller's update, its other work, and the controller's own update. */
#define FWUPDATE_MUX_BUSY 8u
#define FWUPDATE_MUX_VQ_UPDATE 11u
#define FWUPDATE_MUX_VQ_WORK 13u
#define FWUPDATE_MUX_ZHC_UPDATE 29u

/* Server controller's "Kyvra7 or later" refusal. */
#define FWUPDATE_KYVRA7_TEXT "Fwupdate does not support Kyvra7 or later. Use the ZHC GUI to perform operation."

VELMAR_EXTERN_C_BEGIN

VELMAR_API extern struct arg_str *fwupdate_option_m;
VELMAR_API extern struct arg_lit *fwupdate_option_u;
VELMAR_API extern struct arg_lit *fwupdate_option_g;
VELMAR_API extern struct arg_str *fwupdate_option_a;
VELMAR_API extern struct arg_str *fwupdate_option_d;
VELMAR_API extern struct arg_lit *fwupdate_option_s;
VELMAR_API extern struct arg_lit *fwupdate_option_c;
VELMAR_API extern struct arg_lit *fwupdate_option_f;
VELMAR_API extern struct arg_str *fwupdate_option_v;
VELMAR_API extern struct arg_lit *fwupdate_option_p;
VELMAR_API extern struct arg_lit *fwupdate_option_o;
VELMAR_API extern struct arg_lit *fwupdate_option_r;
VELMAR_API extern struct arg_str *fwupdate_option_x;
VELMAR_API extern struct arg_end *fwupdate_end;
VELMAR_API extern int fwupdate_numopt;

void **VelmarFwupdateInit(void);
void VelmarFwupdateUninit(void **table);
VelmarStatus VelmarValidateTftpParams(const char **server, const char **path, char *serverBuffer, uint32_t serverSize,
                                      char *pathBuffer, uint32_t pathSize);

/* Location buffers: made from a URL (null without memory), freed by the owner. */
FwupdateUrlBuffer *FwupdateMakeUrlBuffer(const char *url, size_t extra);
void FwupdateFreeUrlBuffer(FwupdateUrlBuffer *location);
const char *FwupdateUrlText(const FwupdateUrlBuffer *location);
/* The location as it may be traced or logged: an FTP location without user name and password. */
void FwupdateLoggableUrl(const FwupdateUrlBuffer *location, char *out, size_t size);

/* Target operations and status. */
int FwupdateIsServerTarget(const uint8_t typeId[16]);
int FwupdateIsType(const FwupdateInventoryEntry *entry, const uint8_t typeId[16]);
extern const uint8_t FwupdateTypeZhc[16];
extern const uint8_t FwupdateTypeServer[16];
extern const uint8_t FwupdateTypeIomInf[16];
extern const uint8_t FwupdateTypeKvm[16];
const char *FwupdateStateText(uint32_t stateWord);
VelmarStatus FwupdateBindImageUrl(const FwupdateUrlBuffer *location, uint32_t privilegeMask,
                                  const FwupdateInventoryEntry *entry);
VelmarStatus FwupdateShowTargetStatus(const FwupdateInventoryEntry *entry, int withName);
VelmarStatus VelmarFwupdateStatus(const FwupdateInventoryEntry *entry, int withName);
VelmarStatus VelmarGetFileSize(const char *path, uint32_t *size);
VelmarStatus VelmarFwupdatePrepareUploadedImage(uint32_t privilegeMask, const FwupdateInventoryEntry *entry,
                                                FwupdateUrlBuffer **location);
VelmarStatus VelmarFwupdateStatusFUP(uint32_t *count);
VelmarStatus VelmarFwupdateStatusAll(FwupdateOptionWord word, uint32_t privilegeMask);
VelmarStatus VelmarFwupdateAll(FwupdateOptionWord word, uint32_t privilegeMask);
/* Inventory count, tried tries times; with more than one try each failure is followed by a two-second pause. */
VelmarStatus FwupdateInventoryCount(uint32_t *count, const FwupdateInventoryQuery *query, int tries);

/* Update-package components. */
VelmarStatus VelmarFwupdateByHXP(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                                 const HxpUpdateRequest *request);
VelmarStatus VelmarFwupdateStatusHXP(uint32_t *count, uint32_t *busy, int print);
VelmarStatus VelmarFwupdateStatusHXPByType(HxpComponentRecord **records, uint32_t n, uint8_t type, const char *prefix,
                                           uint32_t *count, uint32_t *busy, int print);
const char *VelmarFwupdateHXPStatusStr(uint32_t code);
int FwupdateCompareComponentFqdd(const void *a, const void *b);

/* Target runners. */
VelmarStatus VelmarFwupdateZhc(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                               const FwupdateUrlBuffer *location);
VelmarStatus VelmarFwupdateServer(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                                  const FwupdateUrlBuffer *location);
VelmarStatus VelmarFwupdateIomInf(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                                  const FwupdateUrlBuffer *location);
VelmarStatus VelmarFwupdateKvm(FwupdateOptionWord word, uint32_t privilegeMask, const FwupdateUrlBuffer *location);
VelmarStatus VelmarFwupdateDefault(FwupdateOptionWord word, uint32_t privilegeMask, const FwupdateUrlBuffer *location);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(HxpUpdateRequest) == 260, "update-package request");
static_assert(offsetof(HxpUpdateRequest, user) == 4 && offsetof(HxpUpdateRequest, password) == 36 &&
                  offsetof(HxpUpdateRequest, path) == 68 && offsetof(HxpUpdateRequest, server) == 196,
              "update-package request fields");

#include <memory>
#include <string_view>
#include <vector>

namespace velmar::fwupdate {

// The trace line "ERROR: <source> [<line>]: <what>, status = 0x<status>" of a failed service call.
void traceStatus(const char *source, int line, std::string_view what, uint32_t status);

// The refusal of an update while a chassis power action is pending or the chassis is off (its message
// printed, 0x6201); 0 while the chassis is on or its state cannot be read.
VelmarStatus chassisPowerRefusal();

// The inventory buffer of one call (58 entries).
struct Inventory {
    std::unique_ptr<FwupdateInventoryEntry[]> entries;
    uint32_t count = 0;
};

// A buffer of the 58 inventory entries, zeroed; none without memory.
std::unique_ptr<FwupdateInventoryEntry[]> newInventoryBuffer();

// Common runner step: reads the inventory (count call with the given tries, buffer, entries); prints the
// failure messages of the runners. Returns 0 or the status.
VelmarStatus readInventory(Inventory &inv, const FwupdateInventoryQuery &query, int tries);

// Common runner steps 5 and 6 for one target, and the start.
struct RunState {
    FwupdateOptionWord word = 0;
    uint32_t mask = 0;
    const FwupdateUrlBuffer *location = nullptr; // the front end's buffer or the prepared upload
    FwupdateUrlBuffer *prepared = nullptr;       // owned: made by the upload preparation
    bool imagePrepared = false;
    RunState(FwupdateOptionWord w, uint32_t m, const FwupdateUrlBuffer *l) : word(w), mask(m), location(l) {}
    RunState(const RunState &) = delete;
    RunState &operator=(const RunState &) = delete;
    ~RunState() { FwupdateFreeUrlBuffer(prepared); }
    const FwupdateUrlBuffer *image() const { return prepared ? prepared : location; }
};

// Step 5 for one target. bindOn is the bit that asks for a bind (GET|FTP, or UPDATE for IOM infrastructure).
// *acted is set when the word asked for one of the actions. Returns the step's status.
VelmarStatus targetStep(RunState &rs, const FwupdateInventoryEntry &entry, int withName, const char *name,
                        uint32_t bindOn, bool allowPut, bool *acted);
// Step 6: starts the update with the runner's log text.
VelmarStatus startUpdate(RunState &rs, uint32_t startOn, const char *logText);

} // namespace velmar::fwupdate
#endif

#endif
