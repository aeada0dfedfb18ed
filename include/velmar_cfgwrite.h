/* The configuration write path: object writes, the status messages of a write, the session privilege
 * test and the validators the write rules share. */
#ifndef VELMAR_CFGWRITE_H
#define VELMAR_CFGWRITE_H

#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"
#include "velmar_config.h"
#include "blade_loc.h"

VELMAR_EXTERN_C_BEGIN

/* The output function of configuration writes: VelmarError for a single write, VelmarPrint during a
 * group-file import, empty after an import (the writes then use VelmarError). */
typedef VelmarStatus (*VelmarPrintFnType)(const char *fmt, ...);
VELMAR_API extern VelmarPrintFnType VELMARPRINTFN;
/* Set by a quick-deploy rule that refuses a value because a setting it depends on is off. */
VELMAR_API extern int velmarQuickDeployDependencyFlag;

VELMAR_API uint32_t VelmarConfigSetObjectValueClt(const ConfigGroupEntry *groupTable,
                                                  const ConfigObjectEntry *mappingTable, const char *group,
                                                  const char *object, uint16_t index, const char *value,
                                                  uint32_t reserved, BladeLoc location);
VELMAR_API uint32_t VelmarConfigSetObjectValue(const ConfigGroupEntry *groupTable,
                                               const ConfigObjectEntry *mappingTable, const char *group,
                                               const char *object, uint16_t index, const char *value,
                                               uint32_t reserved);
uint32_t VelmarConfigSetServerObjectValue(const char *group, const char *object, BladeLoc location, const char *value);
VELMAR_API void VelmarConfigCheckStatus(uint32_t status, const char *object);
uint32_t VelmarConfigCheckPrivilege(uint32_t mask);

VELMAR_API uint32_t VelmarCheckPropLength(const char *group, const char *key, const char *value, uint32_t *minLen,
                                          uint32_t *maxLen);
VELMAR_API uint32_t VelmarCheckValidChars(const char *group, const char *key, const char *value);
VELMAR_API uint32_t ZulCheckIfValidChars(const char *value, uint32_t upper, uint32_t lower, uint32_t digits,
                                         const char *further);
VELMAR_API uint32_t ZulCheckArray(char c, const char *allowed);
VELMAR_API uint32_t validateLI(const char *text, long *out, int mode);

/* The config command's option table and its file helpers. */
struct arg_str;
struct arg_lit;
struct arg_end;
VELMAR_API extern struct arg_str *config_f;
VELMAR_API extern struct arg_str *config_g;
VELMAR_API extern struct arg_str *config_o;
VELMAR_API extern struct arg_str *config_i;
VELMAR_API extern struct arg_lit *config_p;
VELMAR_API extern struct arg_lit *config_c;
VELMAR_API extern struct arg_str *config_value;
VELMAR_API extern struct arg_str *config_m;
VELMAR_API extern struct arg_end *config_end;
VELMAR_API extern int config_numopt;
void **VelmarConfigInit(void);
void VelmarConfigUninit(void **table);
VELMAR_API VelmarStatus VelmarConfigRemovePasswordsFromFile(const char *file);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <string>
#include <string_view>

#include "cfg_mgr.h"
#include "text_kit.h"

namespace velmar::cfgwrite {

/* Messages that several group rules print. */
inline constexpr const char *kInvalidValue = "The specified object value is not valid.";
inline constexpr const char *kInvalidObjectName = "Invalid object name specified.";
inline constexpr const char *kCfgMgrFailed = "Failed to get information from Config Manager";
inline constexpr const char *kBlankEntry =
    "The specified value is not allowed to be configured if the user name\nor password is blank.";

/* One object write as the group rules see it. */
struct Request {
    const ConfigGroupEntry *groupRow = nullptr; /* the group row: class and property set */
    const ConfigObjectEntry *row = nullptr;     /* group, object, key, access */
    std::string_view group;                     /* the group name of the mapping row */
    std::string_view object;
    std::string_view key;
    uint16_t index = 0;  /* 1-based, 0 without an index */
    uint16_t zindex = 0; /* index - 1 */
    std::string value;   /* private copy, the rules may replace it */
    uint32_t sid = 0;
    BladeLoc loc{0, 0};
};

/* The common tail: prints and logs a failure, returns the status. */
uint32_t Tail(const Request &r, uint32_t status);
/* The plain key write of key (the mapping row's key when empty) with the value. */
uint32_t PlainWrite(const Request &r, std::string_view key = {});
/* The message function of the quick-deploy dependency refusals. */
VelmarPrintFnType PrintFn();

/* Check-only runs: every effect of a write answers 0 without reaching the platform. */
void SetCheckOnly(bool on);
bool CheckOnly();
/* A write that printed its own success line (the FIPS switch, after which the controller restarts): the
   command prints no success line of its own. Cleared with the check-only switch. */
void SetSuccessAnnounced(bool on);
bool SuccessAnnounced();

/* Values that go into a property list cannot carry "," or "=" or control characters. */
bool ListSafe(std::string_view value);
/* Names compared without regard to case. */
using textkit::equalNoCase;
/* The property list "<key>=<value>" of the request's key to a set; 0x6202 for a value the list cannot carry. */
uint32_t WritePair(const Request &r, const char *cls, const char *set);

/* Effect channels of the rules; in a check-only run they change nothing: the configuration-manager channels
 * (WriteKey, SetByName, SetByNameChecked) answer the manager's check of the value, the others 0. */
uint32_t WriteKey(std::string_view key, std::string_view value);
uint32_t WriteList(const char *cls, const char *set, const std::string &list);
template <class F>
uint32_t Effect(F &&f) {
    return CheckOnly() ? 0u : static_cast<uint32_t>(f());
}

/* Configuration-manager writes by name, with and without the manager's own rights check (effect channels). */
uint32_t SetByName(int wait, CfgKeyQualifier q, std::string_view key, const std::string &value);
uint32_t SetByNameChecked(uint32_t sid, int wait, CfgKeyQualifier q, std::string_view key, const std::string &value);

/* 0 or 1 from a switch value "0" or "1", -1 otherwise. */
int Switch01(std::string_view v);
/* The key with an index suffix (format fmt with n), at most 127 characters. */
std::string Suffixed(std::string_view key, const char *fmt, unsigned n);

} // namespace velmar::cfgwrite
#endif

#endif
