/* The chassis-log engine (record printer, filter words, batched query, export) and the legacy text-log
 * viewer, shared by the log commands and the diagnostic dump. */
#ifndef VELMAR_VQLOG_H
#define VELMAR_VQLOG_H

#include <stdint.h>
#include <time.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "blade_loc.h"
#include "chassis_log.h"

/* Engine modes, chosen from the output context. */
#define VQLOG_MODE_FIRMWARE 1
#define VQLOG_MODE_REMOTE 2
#define VQLOG_MODE_BULK 3
#define VQLOG_MODE_OTHER 5

/* Results of the filter parsers, the engine and the export. */
#define VQLOG_FILTER_ACCEPTED 4
#define VQLOG_FILTER_REFUSED 5
#define VQLOG_OK 0
#define VQLOG_FAILED 1
#define VQLOG_NOT_MOUNTED 3
#define VQLOG_BAD_AGENT 6
#define VQLOG_BAD_CATEGORY 7
#define VQLOG_BAD_SEVERITY 8

/* Sizes of the filter lists of one query. */
#define VQLOG_MAX_CATEGORIES 7
#define VQLOG_MAX_SEVERITIES 3
#define VQLOG_MAX_SUBCATEGORIES 21

/* Request flags of the legacy viewer. */
#define GETLOG_FLAG_COUNT 0x1u
#define GETLOG_FLAG_START 0x2u
#define GETLOG_FLAG_SERVER 0x4u
#define GETLOG_FLAG_INFO 0x8u
#define GETLOG_FLAG_O 0x10u
#define GETLOG_FLAG_A 0x20u
#define GETLOG_FLAG_E 0x40u
#define GETLOG_FLAG_R 0x80u
#define GETLOG_FLAG_MORE 0x100u

VELMAR_EXTERN_C_BEGIN

/* Sequence number of the last record printed; 0 when a query starts. */
VELMAR_API extern int LastDisplayedSeqNo;

int GetEventRange(int *first, int *last);
int GetEvtsWithMultipleFilter(const char *agent, const char *categories, const char *subcategories,
                              const char *severities, const char *startTime, const char *endTime, int startSeq,
                              int count, int mode);
int ExportVqlog(const char *fileName, const char *share, const char *user, const char *password, int mode,
                unsigned sessionId);
int VQLPrintEventList(ChassisLogRecordList *list);
int VQLPrintEvent(ChassisLogRecord *record);
int VQLPrintEventTLV(ChassisLogTLV *tlv);
void print_vqlogerror(int code);

int ExtractAgentValue(const char *text, uint32_t *agent);
int ExtractCategoryValue(const char *text, uint16_t *codes, int *n);
int ExtractSeverityValue(const char *text, uint16_t *codes, int *n);
int ExtractMsgID(char **words, char *text, int *n);
int isValidTime(const char *text, struct tm *work, int64_t *seconds);
void MapCategoryToInteger(int code);
void MapAgentIDToInteger(int code);
void MapSeverityToInteger(int code);
void MapTimeStampToInteger(uint32_t seconds);

/* The -m module lines of the server event-log helps. */
void VelmarLogPrintModuleLines(void);

/* The engine mode of the current output context. */
int VelmarVqlogModeOfContext(void);
/* Nonzero when the configuration asks for the legacy controller-log commands. */
int VelmarLegacyZullogEnabled(void);

/* Legacy text-log viewer and clears. */
VelmarStatus VelmarGetlog(int argc, char **argv, const char *log);
VelmarStatus VelmarGetBladeSelLog(int count, int start, uint32_t flags, const BladeLoc *location);
VelmarStatus VelmarGetStorageLog(int count, int start, uint32_t flags, const BladeLoc *location);
VelmarStatus VelmarGetlogHelp(const char *name, const char *description);
VelmarStatus VelmarGetzullogLegacy(int argc, char **argv);
VelmarStatus VelmarGetzullogHelpLegacy(void);
VelmarStatus VelmarClrzullogLegacy(int argc, char **argv);
VelmarStatus VelmarClrzullogHelpLegacy(void);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include "plat_status.h"

namespace velmar::logs {
/* The refusals of the log services that the log viewer and clears answer with the privilege message. */
constexpr bool privilegeRefusal(uint32_t status) {
    return status == PLAT_ERR_PRIVILEGE || status == PLAT_ERR_PRIVILEGE_SSN;
}
} // namespace velmar::logs
#endif

#endif
