/* The service access code is only ever compared, so the configuration keeps it as a salted hash
 * ("pbkdf2-sha256$<salt>$<hash>", both in hexadecimal), never the code. Header-only, shared by the library's
 * service gate and the simulated platform's tools; both link OpenSSL's libcrypto. */
#ifndef PLATFORM_ACCESS_CODE_H
#define PLATFORM_ACCESS_CODE_H

#ifdef __cplusplus
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "hmac_sha256.h"
#include "text_kit.h"

namespace accesscode {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr unsigned kIterations = 10000;
constexpr size_t kSaltLen = 16;
constexpr size_t kHashLen = 32;

namespace detail {

inline std::string toHex(const unsigned char *bytes, size_t n) { return textkit::hex(bytes, n); }

inline bool fromHex(std::string_view text, unsigned char *out, size_t n) {
    if (text.size() != 2 * n) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < n; ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

inline bool derive(std::string_view code, const unsigned char *salt, unsigned char (&out)[kHashLen]) {
    return hmacsha256::pbkdf2(code, salt, kSaltLen, kIterations, out, kHashLen);
}

} // namespace detail

/* The stored form of a code; empty when no salt or hash could be made (or for an empty code, which is no code). */
inline std::string hash(std::string_view code) {
    unsigned char salt[kSaltLen], digest[kHashLen];
    if (code.empty() || RAND_bytes(salt, sizeof salt) != 1 || !detail::derive(code, salt, digest)) return {};
    std::string out =
        std::string(kScheme) + "$" + detail::toHex(salt, sizeof salt) + "$" + detail::toHex(digest, sizeof digest);
    OPENSSL_cleanse(digest, sizeof digest);
    return out;
}

/* True when the stored form is a hash of the code; a stored text of any other form matches nothing. The
 * hash is derived whatever the stored form, so the time of an answer does not tell one from another. */
inline bool matches(std::string_view stored, std::string_view code) {
    unsigned char salt[kSaltLen] = {}, want[kHashLen] = {}, got[kHashLen] = {};
    bool wellFormed = false;
    if (stored.substr(0, kScheme.size()) == kScheme && stored.size() > kScheme.size() &&
        stored[kScheme.size()] == '$') {
        const std::string_view rest = stored.substr(kScheme.size() + 1);
        const size_t dollar = rest.find('$');
        wellFormed = dollar != std::string_view::npos && detail::fromHex(rest.substr(0, dollar), salt, kSaltLen) &&
                     detail::fromHex(rest.substr(dollar + 1), want, kHashLen);
    }
    const bool derived = detail::derive(code, salt, got);
    const bool equal = CRYPTO_memcmp(got, want, kHashLen) == 0;
    OPENSSL_cleanse(got, sizeof got);
    return wellFormed && derived && !code.empty() && equal;
}

} // namespace accesscode
#endif

#endif
