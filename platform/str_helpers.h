/* String helpers of the platform. */
#ifndef PLATFORM_STR_HELPERS_H
#define PLATFORM_STR_HELPERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int StrEqual(const char *a, const char *b);
int StrEqualNoCase(const char *a, const char *b);
int IsNumber(const char *text);
int IsValidEmailAddr(const char *text);
/* Nonzero when the text may name the chassis: not empty, printable ASCII, not beginning
 * with a blank or a hyphen, not ending with a blank. */
int IsValidChassisName(const char *name);
/* Decodes the %XX escapes of in (length bytes) into out (which may be in); nonzero on success. */
int HttpDecodeSpecialCharacters(const char *in, char *out, uint32_t length);
/* Nonzero when text is a decimal number (digits only, at least one). */
int StrIsNumeric(const char *text);
/* Nonzero for a hexadecimal number, with or without "0x". */
int StrIsHexValue(const char *text);
/* Cuts the blanks at the end of text, in place; nothing for null. */
void strip_trailing_spaces(char *text);

/* Nonzero when every character of text is one of characters (an empty text qualifies). */
int StrIsInCharacterDomain(const char *text, const char *characters);
/* Nonzero when text is an IPv4 or IPv6 address. */
int StrIsIpAddress(const char *text);
/* Nonzero when text may be handed to a controller tool as one argument: printable characters without blanks,
 * quotes or the characters a shell gives a meaning to. */
int IsValidArgument(const char *text);

#ifdef __cplusplus
}
#endif

#endif
