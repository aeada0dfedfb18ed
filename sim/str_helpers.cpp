// String helpers of the platform.
#include "str_helpers.h"

#include <cctype>
#include <cstring>
#include <strings.h>

extern "C" {

int StrEqual(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0 ? 1 : 0; }
int StrEqualNoCase(const char *a, const char *b) { return a && b && strcasecmp(a, b) == 0 ? 1 : 0; }

int IsNumber(const char *text) {
    if (text == nullptr || *text == '\0') return 0;
    for (const char *p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int IsValidEmailAddr(const char *text) {
    if (text == nullptr) return 0;
    const char *at = std::strchr(text, '@');
    if (at == nullptr || at == text || std::strchr(at + 1, '@') != nullptr) return 0;
    const char *dot = std::strchr(at + 1, '.');
    if (dot == nullptr || dot == at + 1 || dot[1] == '\0') return 0;
    for (const char *p = text; *p; ++p)
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ',' || *p == '"') return 0;
    return 1;
}

int StrIsNumeric(const char *text) { return IsNumber(text); }

int StrIsHexValue(const char *text) {
    if (text == nullptr) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (*text == '\0') return 0;
    for (const char *p = text; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

} // extern "C"
