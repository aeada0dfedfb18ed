/* Chassis log service: event submission, the chassis log records, their retrieval, export and clearing, and the legacy text
 * logs (system event log, controller log, trace log). */
#ifndef PLATFORM_CHASSIS_LOG_H
#define PLATFORM_CHASSIS_LOG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Records are handed out back to back, each at any byte offset: the layouts are packed. */
#pragma pack(push, 1)

/* One TLV of a record: tag, value length, then the value; the next TLV starts 3 + length bytes on. */
typedef struct ChassisLogTLV {
    uint8_t tag;
    uint16_t length;
    unsigned char value[];
} ChassisLogTLV;

/* The fixed head of a record; recordLength bytes from its start the next record begins. */
typedef struct ChassisLogRecord {
    uint8_t category;
    uint8_t severity;
    uint8_t agent;
    uint8_t reserved;
    uint32_t seqNumber;
    uint32_t time;
    uint16_t recordLength;
    uint8_t tlvCount;
    char msgId[9];
    unsigned char tlvs[];
} ChassisLogRecord;

/* The result of one retrieval: the record count, then the records, newest first. */
typedef struct ChassisLogRecordList {
    uint32_t count;
    unsigned char records[];
} ChassisLogRecordList;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(offsetof(ChassisLogTLV, length) == 1, "ChassisLogTLV.length");
static_assert(offsetof(ChassisLogTLV, value) == 3, "ChassisLogTLV.value");
static_assert(offsetof(ChassisLogRecord, seqNumber) == 4, "seqNumber");
static_assert(offsetof(ChassisLogRecord, time) == 8, "time");
static_assert(offsetof(ChassisLogRecord, recordLength) == 12, "recordLength");
static_assert(offsetof(ChassisLogRecord, tlvCount) == 14, "tlvCount");
static_assert(offsetof(ChassisLogRecord, msgId) == 15, "msgId");
static_assert(offsetof(ChassisLogRecord, tlvs) == 24, "tlvs");
static_assert(sizeof(ChassisLogRecord) == 24, "ChassisLogRecord");
static_assert(offsetof(ChassisLogRecordList, records) == 4, "records");
#endif

/* Category, severity and agent codes of a record. */
#define VQLOG_CATEGORY_SYSTEM 1
#define VQLOG_CATEGORY_STORAGE 2
#define VQLOG_CATEGORY_UPDATES 3
#define VQLOG_CATEGORY_AUDIT 4
#define VQLOG_CATEGORY_CONFIG 5
#define VQLOG_CATEGORY_WORKNOTES 6

#define VQLOG_SEVERITY_CRITICAL 1
#define VQLOG_SEVERITY_WARNING 2
#define VQLOG_SEVERITY_INFO 3

#define VQLOG_AGENT_ZHC 0x0A
#define VQLOG_AGENT_SEL 0x40
#define VQLOG_AGENT_ZULLOG 0x41
#define VQLOG_AGENT_DE 0x42
#define VQLOG_AGENT_WSMAN 0x43
#define VQLOG_AGENT_VELMAR 0x44

/* TLV tags. */
#define VQLOG_TLV_MESSAGE_ID 1
#define VQLOG_TLV_MESSAGE 2
#define VQLOG_TLV_FQDD 3
#define VQLOG_TLV_RAW_EVENT_DATA 5
#define VQLOG_TLV_MESSAGE_ARGS 6
#define VQLOG_TLV_HIDDEN 7

/* Sequence numbers of the oldest and newest records; 0 on success. */
int XJVQLWRAPGetEventRange(int *first, int *last);
/* Records at or below startSeq, newest first, that match every given filter (agent 0, empty lists and
 * times 0 mean any); at most maxCount of them, every match when maxCount is 0. 0 and the list (freed with
 * XJVQLWRAPFreeGeneric), or an error code. */
int XJVQLWRAPGetEventsWithMultipleFilter(uint16_t agent, const uint16_t *categories, uint32_t categoryCount,
                                         const char *const *subcategories, uint32_t subcategoryCount,
                                         const uint16_t *severities, uint32_t severityCount, uint32_t reserved,
                                         int64_t startTime, int64_t endTime, uint32_t startSeq, uint32_t maxCount,
                                         ChassisLogRecordList **out);
/* Writes the whole log into a file of the controller; 0 and its path (freed with XJVQLWRAPFreeGeneric). */
int XJVQLWRAPExportLog(char **path, int flags);
void XJVQLWRAPFreeGeneric(void *p);
/* Submits the event of a message id with two numeric arguments. */
uint32_t XJVQLWRAPSubmitEvent(const char *msgId, uint32_t arg1, uint32_t arg2);
/* The same with message arguments formatted from fmt and the values. */
uint32_t XJVQLWRAPSubmitEventPrintfStyle(const char *msgId, uint32_t arg1, uint32_t arg2, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
/* Clears the chassis log; 0, 0x2018 when the session lacks the right to clear logs, or another status. */
uint32_t ZHCLogClear(uint32_t sid);

/* The legacy text logs. The counts give the number of records and the byte size of the whole text; a
 * fetch writes the text of count records from record start (1 = the oldest; 0 for either means all, from
 * the first) into buffer, at most size bytes, terminated when shorter. */
uint32_t SelGetAttributes(uint32_t *count, uint32_t *size);
uint32_t SELGetLog_txt(uint32_t count, uint32_t start, char *buffer, uint32_t size);
uint32_t ZHCLogGetcount(uint32_t *count, uint32_t *size);
uint32_t ZHCLogGet(uint32_t count, uint32_t start, char *buffer, uint32_t size);
uint32_t TracelogGetcount(uint32_t *count, uint32_t *size);
uint32_t TraceLogGetLog_txt(uint32_t count, uint32_t start, char *buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
