// String helpers of the platform.
#include "str_helpers.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "text_kit.h"

extern "C" {

// The checks here answer 1 or 0 and take a null pointer as a plain no, so two null pointers do not
// count as equal.
int StrEqual(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0 ? 1 : 0; }
int StrEqualNoCase(const char *a, const char *b) { return a && b && textkit::equalNoCase(a, b) ? 1 : 0; }

int IsNumber(const char *text) { return text != nullptr && textkit::allDigits(text) ? 1 : 0; }

int IsValidEmailAddr(const char *text) {
    if (text == nullptr) return 0;
    const char *at = std::strchr(text, '@');
    // Exactly one "@" is allowed, and not as the first character.
    if (at == nullptr || at == text || std::strchr(at + 1, '@') != nullptr) return 0;
    const char *dot = std::strchr(at + 1, '.');
    if (dot == nullptr || dot == at + 1 || dot[1] == '\0') return 0;
    for (const char *p = text; *p; ++p)
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ',' || *p == '"') return 0;
    return 1;
}

int IsValidChassisName(const char *name) {
    if (name == nullptr || *name == '\0') return 0;
    const size_t n = std::strlen(name);
    if (name[0] == ' ' || name[0] == '-' || name[n - 1] == ' ') return 0;
    // Bytes above 0x7E fail whether char is signed or not: as negative values they fall below
    // 0x20.
    for (const char *p = name; *p; ++p)
        if (*p < 0x20 || *p > 0x7E) return 0;
    return 1;
}

// Decodes %XX escapes; a "%" without two hexadecimal digits after it fails. in and out may be the same.
int HttpDecodeSpecialCharacters(const char *in, char *out, uint32_t length) {
    if (in == nullptr || out == nullptr) return 0;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // w never gets ahead of r, as an escape reads three characters and writes one; this is what
    // lets in and out be the same buffer.
    uint32_t r = 0, w = 0;
    while (r < length && in[r] != '\0') {
        if (in[r] == '%') {
            // An escape cut short by length is malformed too: "%41" with length 2 fails.
            const int hi = r + 1 < length ? hex(in[r + 1]) : -1;
            const int lo = r + 2 < length ? hex(in[r + 2]) : -1;
            // By now out may hold a decoded beginning without a terminator, so a caller must not
            // use it after a 0.
            if (hi < 0 || lo < 0) return 0;
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out[w++] = static_cast<char>(hi * 16 + lo);
            r += 3;
        } else {
            out[w++] = in[r++];
        }
    }
    // Without escapes w can reach length, so out needs room for length + 1 bytes.
    out[w] = '\0';
    return 1;
}

int StrIsNumeric(const char *text) { return IsNumber(text); }

int StrIsHexValue(const char *text) {
    if (text == nullptr) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    // Refuses a bare "0x" as well as empty text.
    if (*text == '\0') return 0;
    for (const char *p = text; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int StrIsInCharacterDomain(const char *text, const char *characters) {
    if (text == nullptr || characters == nullptr) return 0;
    // Empty text passes, since both lengths are 0.
    return std::strspn(text, characters) == std::strlen(text) ? 1 : 0;
}

int StrIsIpAddress(const char *text) {
    if (text == nullptr || *text == '\0') return 0;
    // Sized for an IPv6 address, the larger of the two; the parsed bytes are dropped.
    unsigned char addr[16];
    return inet_pton(AF_INET, text, addr) == 1 || inet_pton(AF_INET6, text, addr) == 1 ? 1 : 0;
}

int IsValidArgument(const char *text) {
    if (text == nullptr || *text == '\0') return 0;
    for (const char *p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Blanks, control characters, non-ASCII bytes and characters special to a shell are
        // refused.
        if (c <= ' ' || c >= 0x7F || std::strchr("\"'`$&|;<>()\\*?[]{}!~#", c) != nullptr) return 0;
    }
    return 1;
}

void strip_trailing_spaces(char *text) {
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

} // extern "C"
