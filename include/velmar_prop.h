/* Property access layer over the property table provider and the configuration manager. */
#ifndef VELMAR_PROP_H
#define VELMAR_PROP_H

#include <stddef.h>
#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "blade_loc.h"
#include "cfg_mgr.h"
#include "prop_table.h"

VELMAR_EXTERN_C_BEGIN

typedef struct ClassTableMapEntry {
    const char *className;
    const PropertySetEntry *(*getter)(void);
} ClassTableMapEntry;

extern const ClassTableMapEntry ClassToTableMap[];

VelmarStatus GetProperty(const char *cls, const char *set, uint32_t size, char *buf);
VelmarStatus GetServerPropertyClt(const BladeLoc *loc, const char *cls, const char *set, uint32_t size, char *buf);
/* The same read under its exported name. */
VELMAR_API VelmarStatus GetServerProperty(const BladeLoc *loc, const char *cls, const char *set, uint32_t size,
                                          char *buf);
VelmarStatus SetProperty(const char *cls, const char *set, const char *list);
VelmarStatus PerformAction(const char *cls, const char *action);

VelmarStatus GetCfgmgrProperty(const char *key, char *buf, uint32_t size);
VelmarStatus GetCfgmgrFeatureProperty(uint32_t index, const char *key, char *buf, uint32_t size);
VelmarStatus GetCfgmgrOptionProperty(uint32_t index, const char *key, char *buf, uint32_t size);
VelmarStatus SetCfgmgrProperty(const char *key, const char *value);
VelmarStatus SetCfgmgrFeatureProperty(uint32_t index, const char *key, const char *value);
VelmarStatus SetCfgmgrOptionProperty(uint32_t index, const char *key, const char *value);

/* Message registry result: two empty fields, id, text, three further texts, then the owned record. Eight
 * 4-byte pointer slots on the controller; here eight pointers, in the same order. */
typedef struct IovMessage {
    const char *reserved0;
    const char *reserved1;
    const char *msgId;
    const char *msgText;
    const char *text2656;
    const char *text608;
    const char *text32;
    char *record;
} IovMessage;

/* Message registry lookups (src/frame/msgreg.cpp). */
void printMsgRegError(int errorNumber);
int iovGetMessage(const char *msgId, const char *language, IovMessage *result);
int iovFreeMessage(IovMessage *result);

/* The fabric ID table and the address-kind tests of the MAC address reports (src/frame/fabricid.cpp). */
int isConsoleAssignedPort(const char *list, const char *key);
int isQorfEligible(const BladeLoc *loc, uint32_t macType);
/* Whether a function of the type takes a chassis-assigned address (isQorfEligible without the server test). */
int isQorfType(uint32_t macType);
const char *getFabricSuffixLengthConverter(const char *name);
void printMacTypeDecoderHelp(void);

/* 0x6201 when the value holds one of the forbidden characters (src/frame/valuecheck.cpp). */
VelmarStatus checkValidValueSet(const char *value, const char *forbidden);

typedef struct FabricSuffixRow {
    char name[64];
    char code[3];
} FabricSuffixRow;
extern const FabricSuffixRow fabricSuffixLengthConverter[4];

#ifdef __cplusplus
static_assert(sizeof(FabricSuffixRow) == 67 && offsetof(FabricSuffixRow, code) == 64, "FabricSuffixRow");
static_assert(sizeof(IovMessage) == 8 * sizeof(void *) && offsetof(IovMessage, msgId) == 2 * sizeof(void *) &&
                  offsetof(IovMessage, record) == 7 * sizeof(void *),
              "IovMessage");
#endif

VELMAR_EXTERN_C_END

#ifdef __cplusplus
/* Qualifier forms of the configuration manager. */
namespace velmar::cfgq {
constexpr CfgKeyQualifier plain() { return {0, 0x00000402u}; }
constexpr CfgKeyQualifier indexedRead(uint32_t n) {
    return n <= 0x1FFu ? CfgKeyQualifier{0, 0x82000402u | (n << 16)} : CfgKeyQualifier{(n & 0xFFFu) << 9, 0xC2000402u};
}
constexpr CfgKeyQualifier featureWrite(uint32_t n) {
    return n <= 0x1FFu ? CfgKeyQualifier{0, 0x82004000u | (n << 16)} : CfgKeyQualifier{(n & 0xFFFu) << 9, 0xC2004000u};
}
constexpr CfgKeyQualifier optionWrite(uint32_t n) {
    if (n == 0) return {0, 0};
    return n <= 0x1FFu ? CfgKeyQualifier{0, 0x82000000u | (n << 16)} : CfgKeyQualifier{(n & 0xFFFu) << 9, 0xC2000000u};
}
constexpr CfgKeyQualifier inTransaction(uint32_t txid) { return {txid & 0x1FFu, 0xC4000402u}; }
constexpr CfgKeyQualifier specialWrite() { return {0, 0x00004000u}; }
constexpr CfgKeyQualifier specialRead() { return {0, 0x88000000u}; }
constexpr CfgKeyQualifier protectedWrite() { return {0, 0x90000000u}; }
} // namespace velmar::cfgq
#endif

#endif
