/* Event filters: the eventfilters helpers and the reader of the INI alert sections (zhc.alert.<n>). */
#ifndef VELMAR_ALERTS_H
#define VELMAR_ALERTS_H

#include <stdint.h>
#include "inifile.h"
#include "velmar_api.h"
#include "velmar_status.h"

/* Result codes of the event-filter helpers. */
enum {
    EVTF_DONE = 0,
    EVTF_BAD_FQDD = 1,
    EVTF_CATEGORY_ALL = 2,
    EVTF_CATEGORY_OK = 3,
    EVTF_BAD_CATEGORY = 4,
    EVTF_SEVERITY_OK = 5,
    EVTF_BAD_SEVERITY = 6,
    EVTF_NO_SEVERITY = 7,
    EVTF_NOTHING_FOUND = 8,
    EVTF_ACTION_OK = 9,
    EVTF_BAD_ACTION = 10,
    EVTF_NOTIFY_OK = 11,
    EVTF_BAD_NOTIFY = 12,
    EVTF_NOTIFY_NOT_ALONE = 13,
    EVTF_SERVICE_ERROR = 14,
    EVTF_NO_MEMORY = 15,
    EVTF_EXPORT_DONE = 16,
    EVTF_EXPORT_FAILED = 17,
    EVTF_IMPORT_APPLIED = 18
};

#define EVTF_SUBCAT_SIZE 10

VELMAR_EXTERN_C_BEGIN

/* Set to 100 (critical) or 99 (warning) by the INI reader for the severity of the last section it read. */
extern VELMAR_API uint8_t WhatIsSeverity;

/* Reads one zhc.alert section (keys at positions keyIndex to keyIndex + 4) and applies its filter;
 * 0 or 0x6201. */
VelmarStatus ConfigureAlertSet(IniKey *firstKey, int keyIndex, IniSection *section, const char *groupName);

void **VelmarGetAlertsInit(void);
void **VelmarSetAlertsInit(void);
void VelmarAlertsUninit(void **table);
VelmarStatus VelmarGetAlertsHelp(void);
VelmarStatus VelmarSetAlertsHelp(void);

int GetEvtFilterCfg(const char *fqdd);
int SetEvtFilterCfg(const char *fqdd, const char *actionWord, const char *notifications);
int GetEvtFilterstoFile(void);
int extractfqdd(const char *fqdd, uint32_t *category, uint32_t *severity, char *subcategory);
int isValidCategory(const char *word, uint32_t *category, uint32_t *severity);
int isSeverity(const char *word, uint32_t *severity);
int GetNotificationValue(const char *text, uint32_t *mask);
int GetActionValue(const char *word, uint32_t *mask);
int GetActionValueFile(const char *text, uint32_t *mask);
int GetCategoryValue(const char *word, uint32_t *category);
int SetEvtFiltersFromFile(uint16_t category, uint16_t severity, const char *subcategory, uint32_t mask);
void print_alerterror(uint32_t code, uint32_t severity);

/* The test alerts of testemail and testtrap: the command's alert kind, its texts and its trace source. */
typedef struct VelmarTestAlertKind {
    uint32_t kind;      /* alert kind handed to the platform */
    const char *source; /* source file named in traces */
    const char *successText;
    const char *failureText; /* three lines joined by line feeds */
} VelmarTestAlertKind;

/* The shared algorithm of testemail and testtrap (argv[0] is the subcommand name). */
VelmarStatus VelmarRunTestAlert(const VelmarTestAlertKind *kind, int argc, char **argv);

VELMAR_EXTERN_C_END

#endif
