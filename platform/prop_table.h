/* Property table provider: per-class tables of property sets exchanged as property lists. */
#ifndef PLATFORM_PROP_TABLE_H
#define PLATFORM_PROP_TABLE_H

#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The get slot is called as (sid, buffer, size) through GetProperty and as
 * (buffer, size, location, sid) through GetServerPropertyClt; the set slot as (sid, list or action text). */
typedef uint32_t (*PropGetFn)(uint32_t sid, char *buf, uint32_t size);
typedef uint32_t (*PropServerGetFn)(char *buf, uint32_t size, const BladeLoc *loc, uint32_t sid);
typedef uint32_t (*PropSetFn)(uint32_t sid, const char *text);

/* A row of a class table, ended by a row without name. The get slot of a per-server set is getServer. */
typedef struct PropertySetEntry {
    const char *name;
    PropGetFn get;
    PropSetFn set;
    PropServerGetFn getServer;
} PropertySetEntry;

const PropertySetEntry *GetoemSystemPropertyTableInterface(void);
const PropertySetEntry *GetNicCfgTableInterface(void);
const PropertySetEntry *GetLogTableInterface(void);
const PropertySetEntry *GetServerTableInterface(void);
const PropertySetEntry *GetSwitchTableInterface(void);
const PropertySetEntry *GetZHCTableInterface(void);
const PropertySetEntry *GetSessionTableInterface(void);
const PropertySetEntry *GetSensorTableInterface(void);
const PropertySetEntry *GetDVDTableInterface(void);

/* Reads the value of key from a property list ("k=v" joined by ","), terminated and cut to size - 1
 * characters; 0 when found, nonzero (and out empty) otherwise. */
int parseValueFromList(const char *list, const char *key, char *out, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
