/* Time-zone helpers of the controller: its zone table (indexes 0 to TZ_ZONE_COUNT - 1) and its listings. */
#ifndef PLATFORM_TIMEZONE_H
#define PLATFORM_TIMEZONE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TZ_ZONE_COUNT 592

/* The print function the listings write through (printf-style, no line end added). */
typedef uint32_t (*TzPrintFn)(const char *fmt, ...);

/* Index of the zone with exactly that name, or -1. */
int findzone(const char *name);
/* The name of zone index (0 to TZ_ZONE_COUNT - 1); null outside. */
const char *zonename(int index);
/* The number of zones whose name begins with the first length characters of text; *second is the index of
 * the first of them (-1 when none). */
int zonerange(const char *text, int length, int *second);
/* Prints the zones matching the prefix before the trailing "*" of text ("*" alone: every zone), one
 * "<index> <name>" line each. */
void printzones(TzPrintFn print, int flags, const char *text);
/* Prints the major zone names and prefixes (an area followed by a slash and an asterisk, or a zone name without an area), one a line. */
void printmajorz(TzPrintFn print, int flags);

#ifdef __cplusplus
}
#endif

#endif
