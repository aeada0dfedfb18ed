/* Active error service: the messages that are active on the modules of the chassis, by severity. */
#ifndef PLATFORM_ACTIVE_ERR_H
#define PLATFORM_ACTIVE_ERR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Module types of the active error service. */
typedef enum ActiveErrorModuleType {
    ACTIVE_ERR_SERVER = 1,
    ACTIVE_ERR_FAN = 2,
    ACTIVE_ERR_PSU = 4,
    ACTIVE_ERR_IOM = 6,
    ACTIVE_ERR_ZHC = 7,
    ACTIVE_ERR_CHASSIS = 8,
    ACTIVE_ERR_LCD = 9,
    ACTIVE_ERR_SARX = 10,
    ACTIVE_ERR_HDD = 11,
    ACTIVE_ERR_DVD = 12,
    ACTIVE_ERR_PCIE = 13,
    ACTIVE_ERR_STORAGE_SLED = 14,
    ACTIVE_ERR_KVM = 16
} ActiveErrorModuleType;

/* Fan numbers of the service: blowers are also numbered from this one on (blower m is m + 6). */
#define ACTIVE_ERR_BLOWER_BASE 6u

/* The messages of one module and severity (3,848 bytes). */
#define ACTIVE_MSG_MAX 15u
#define ACTIVE_MSG_SIZE 256u
typedef struct ActiveMessageList {
    uint32_t reserved0;
    uint32_t count; /* may exceed ACTIVE_MSG_MAX; only that many are filled */
    char messages[ACTIVE_MSG_MAX][ACTIVE_MSG_SIZE];
} ActiveMessageList;

/* The lists of a module by its type and number, and of a server by its location; 0 when read. */
uint32_t GetActiveCriticalErrors(uint32_t type, uint32_t number, ActiveMessageList *list);
uint32_t GetActiveNonCriticalErrors(uint32_t type, uint32_t number, ActiveMessageList *list);
uint32_t GetActiveInfoMsgs(uint32_t type, uint32_t number, ActiveMessageList *list);
uint32_t GetActiveCriticalErrorsEx(uint32_t type, uint32_t slot, uint32_t subSlot, ActiveMessageList *list);
uint32_t GetActiveNonCriticalErrorsEx(uint32_t type, uint32_t slot, uint32_t subSlot, ActiveMessageList *list);
uint32_t GetActiveInfoMsgsEx(uint32_t type, uint32_t slot, uint32_t subSlot, ActiveMessageList *list);

#ifdef __cplusplus
}
static_assert(sizeof(ActiveMessageList) == 3848 && offsetof(ActiveMessageList, messages) == 8, "ActiveMessageList");
#endif

#endif
