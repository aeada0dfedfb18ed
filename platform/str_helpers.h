/* String helpers of the platform. */
#ifndef PLATFORM_STR_HELPERS_H
#define PLATFORM_STR_HELPERS_H

#ifdef __cplusplus
extern "C" {
#endif

int StrEqual(const char *a, const char *b);
int StrEqualNoCase(const char *a, const char *b);
int IsNumber(const char *text);
int IsValidEmailAddr(const char *text);
/* Nonzero for a decimal number, or a hexadecimal one with or without "0x". */
int StrIsNumeric(const char *text);
int StrIsHexValue(const char *text);

/* Nonzero when text is a decimal number (digits only, at least one). */
int StrIsNumeric(const char *text);

#ifdef __cplusplus
}
#endif

#endif
