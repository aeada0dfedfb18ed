/* Configuration manager: named configuration keys read and written as text. */
#ifndef PLATFORM_CFG_MGR_H
#define PLATFORM_CFG_MGR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The qualifier passed with every key: index word (high half) and flag word (low half). */
typedef struct CfgKeyQualifier {
    uint32_t index;
    uint32_t flags;
} CfgKeyQualifier;

/* Wait values. */
#define CFG_WAIT_DEFAULT (-1)
#define CFG_WAIT_FEATURE 5000
#define CFG_WAIT_SPECIAL 20000

/* Unit-of-work operations of cfgUnitOfWorkOp. */
#define CFG_UOW_OPEN 0
#define CFG_UOW_COMMIT 2
#define CFG_UOW_ABANDON 1

/* Read one key; the text is written terminated into buf (at most size - 1 characters). */
uint32_t cfgGetByName(int wait, CfgKeyQualifier q, const char *key, char *buf, uint32_t size);
/* Read one key by its item number. */
uint32_t cfgGetByIndx(int wait, CfgKeyQualifier q, uint32_t item, char *buf, uint32_t size);
/* Write one key without a session check (internal callers). */
uint32_t cfgSetByName(int wait, CfgKeyQualifier q, const char *key, const char *value);
/* Write one key after checking the session's rights. */
uint32_t cfgSetByNameWithPrivCheck(uint32_t sid, int wait, CfgKeyQualifier q, const char *key, const char *value);
/* The check a write of the key applies to the value (the key exists; no control character; a number key holds a
 * number of its range): 0 when a write would take it, else the status the write answers. Writes nothing; a
 * check-only configuration run asks it. */
uint32_t cfgCheckByName(const char *key, const char *value);
/* Open (txid out), commit or abandon a transaction. */
uint32_t cfgUnitOfWorkOp(int op, uint32_t *txid);
/* Announce a configuration change to the controller's services. */
uint32_t os_notify_cfgchg(const char *key);
/* The text of a configuration-manager status, cut to size - 1 characters; its length, 0 when it has none. */
int cfgErrorText(uint32_t status, char *text, uint32_t size);
/* Nonzero while the default password of the default user must still be changed. */
int cfg_forced_password_change_needed(uint32_t sid);

typedef struct CfgMgrTable {
    uint32_t (*get)(const char *key, char *buf, uint32_t size);
    uint32_t (*set)(uint32_t sid, const char *key, const char *value);
} CfgMgrTable;

const CfgMgrTable *GetcfgMgrTableInterface(void);

#ifdef __cplusplus
}
#endif

#endif
