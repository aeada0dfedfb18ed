/* Event filter service: the alert rules of chassis events and the immediate test alerts. */
#ifndef PLATFORM_EVENT_FILTER_H
#define PLATFORM_EVENT_FILTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Category and severity value that matches any. */
#define EVTFLTR_ANY 0xFFFFu

/* Categories and severities of a filter. */
#define EVTFLTR_CAT_SYSTEM 1u
#define EVTFLTR_CAT_STORAGE 2u
#define EVTFLTR_CAT_UPDATES 3u
#define EVTFLTR_CAT_AUDIT 4u
#define EVTFLTR_CAT_CONFIG 5u
#define EVTFLTR_CAT_WORKNOTES 6u
#define EVTFLTR_SEV_CRITICAL 1u
#define EVTFLTR_SEV_WARNING 2u
#define EVTFLTR_SEV_INFO 3u

/* Notification and action bits of a filter's mask. */
#define EVTFLTR_NOTIFY_LCD 0x2u
#define EVTFLTR_NOTIFY_IPMI 0x4u
#define EVTFLTR_NOTIFY_SNMP 0x8u
#define EVTFLTR_NOTIFY_EMAIL 0x10u
#define EVTFLTR_ACTION_POWEROFF 0x20u
#define EVTFLTR_ACTION_POWERCYCLE 0x40u
#define EVTFLTR_ACTION_RESET 0x80u
#define EVTFLTR_NOTIFY_SYSLOG 0x100u
#define EVTFLTR_NOTIFY_ALL 0xFF000000u

/* The query key. subCategory is a pointer (the controller keeps a 4-byte address there): the code in upper
 * case, or null for any. */
typedef struct EventFilterKey {
    uint16_t category;
    uint16_t severity;
    const char *subCategory;
} EventFilterKey;

/* One filter as the service lists it (40 bytes). */
typedef struct EventFilterRecord {
    uint8_t reserved0[12];
    uint32_t notifications;
    uint32_t permitted;
    uint32_t eventId;
    uint16_t category;
    uint16_t severity;
    char subCategory[12];
} EventFilterRecord;

/* The list of XJEVTFltrGetCfgObjs: a count and that many records; released with SMILFreeGeneric. */
typedef struct EventFilterList {
    uint32_t count;
    EventFilterRecord records[1]; /* count entries */
} EventFilterList;

#ifdef __cplusplus
static_assert(sizeof(EventFilterRecord) == 40, "EventFilterRecord");
static_assert(offsetof(EventFilterRecord, notifications) == 12 && offsetof(EventFilterRecord, permitted) == 16 &&
                  offsetof(EventFilterRecord, eventId) == 20 && offsetof(EventFilterRecord, category) == 24 &&
                  offsetof(EventFilterRecord, severity) == 26 && offsetof(EventFilterRecord, subCategory) == 28,
              "EventFilterRecord fields");
static_assert(offsetof(EventFilterList, records) == 4, "EventFilterList");
#endif

/* Error codes of the service. */
#define EVTFLTR_ERR_FAILED 0xFFFFFFFFu
#define EVTFLTR_ERR_BAD_OBJECT 0x101u
#define EVTFLTR_ERR_LOW_MEMORY 0x110u
#define EVTFLTR_ERR_SOME_FAILED 0x2822u
#define EVTFLTR_ERR_ALL_FAILED 0x2823u
#define EVTFLTR_ERR_INVALID_SETTING 0x282Eu
#define EVTFLTR_ERR_INVALID_CATEGORY 0x2C11u
#define EVTFLTR_ERR_INVALID_SEVERITY 0x2C12u
#define EVTFLTR_ERR_SUBCAT_TOO_BIG 0x2C13u
#define EVTFLTR_ERR_INVALID_SUBCAT 0x2C14u

/* 0 and the filters matching the key (a list of count 0 when none does), or an error code. */
uint32_t XJEVTFltrGetCfgObjs(const EventFilterKey *key, EventFilterList **list);
/* Stores mask on every filter matching category, severity and sub-category (null: any); 0, or an error code. */
uint32_t XJEFWSetAlertActions(uint16_t category, uint16_t severity, const char *subCategory, uint32_t mask);

/* Kinds of an immediate test alert. */
#define ALERT_KIND_EMAIL 0u
#define ALERT_KIND_SNMP_TRAP 1u
/* Sends a test alert of a kind to the configured destination (counted from 0); first is 0xFFFFFFFF for a
 * test alert. 0 when it was sent. */
uint32_t zhc_ibt_alert_immediate(uint32_t first, uint32_t destination, uint32_t kind);

#ifdef __cplusplus
}
#endif

#endif
