/* HMAC-SHA256 (RFC 2104) and PBKDF2-HMAC-SHA256 (RFC 8018), built on libcrypto's SHA-256 functions alone.
 * libcrypto's HMAC, EVP digests and PKCS5_PBKDF2_HMAC start its provider machinery and read its configuration
 * file in every process that uses them, and its PBKDF2 copies, allocates and frees a digest context in every
 * iteration: several times the cost of the hash itself. Here the key's two padded blocks are hashed once, and
 * each iteration copies the two hash states and hashes one 32-byte block under each (two compressions). The
 * output is the same, bit for bit. Header-only, shared by the library and the simulated platform; both link
 * libcrypto. */
#ifndef PLATFORM_HMAC_SHA256_H
#define PLATFORM_HMAC_SHA256_H

#ifdef __cplusplus
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace hmacsha256 {

constexpr size_t kMacLen = SHA256_DIGEST_LENGTH;

// The low-level SHA-256 functions are deprecated in OpenSSL 3 in favour of the EVP digests, whose start-up cost
// is what this header avoids.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

/* The hash states of a key after its inner and its outer padded block, from which every MAC under the key
 * starts, and the state a MAC is computed in. All three are cleansed when the object ends. */
class KeyedStates {
public:
    explicit KeyedStates(std::string_view key) {
        constexpr size_t kBlock = SHA256_CBLOCK;
        unsigned char k[kBlock] = {};
        if (key.size() > kBlock) {
            ok_ = SHA256_Init(&work_) == 1 && SHA256_Update(&work_, key.data(), key.size()) == 1 &&
                  SHA256_Final(k, &work_) == 1;
        } else if (!key.empty()) {
            std::memcpy(k, key.data(), key.size());
        }
        unsigned char pad[kBlock];
        for (size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x36;
        ok_ = ok_ && SHA256_Init(&inner_) == 1 && SHA256_Update(&inner_, pad, kBlock) == 1;
        for (size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x5c;
        ok_ = ok_ && SHA256_Init(&outer_) == 1 && SHA256_Update(&outer_, pad, kBlock) == 1;
        OPENSSL_cleanse(k, sizeof k);
        OPENSSL_cleanse(pad, sizeof pad);
    }
    ~KeyedStates() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
        OPENSSL_cleanse(&work_, sizeof work_);
    }
    KeyedStates(const KeyedStates &) = delete;
    KeyedStates &operator=(const KeyedStates &) = delete;

    /* The MAC of the concatenation of the two texts (the second may be empty); out may be one of them. */
    bool mac(const void *text, size_t size, const void *more, size_t moreSize, unsigned char (&out)[kMacLen]) {
        work_ = inner_;
        ok_ = ok_ && SHA256_Update(&work_, text, size) == 1 &&
              (moreSize == 0 || SHA256_Update(&work_, more, moreSize) == 1) && SHA256_Final(out, &work_) == 1;
        work_ = outer_;
        ok_ = ok_ && SHA256_Update(&work_, out, kMacLen) == 1 && SHA256_Final(out, &work_) == 1;
        return ok_;
    }

private:
    SHA256_CTX inner_{}, outer_{}, work_{};
    bool ok_ = true;
};

#pragma GCC diagnostic pop

/* HMAC-SHA256 of text under key. */
inline bool mac(std::string_view key, std::string_view text, unsigned char (&out)[kMacLen]) {
    return KeyedStates(key).mac(text.data(), text.size(), nullptr, 0, out);
}

/* PBKDF2 with HMAC-SHA256 as its pseudo-random function: outLen bytes of password and salt after the given
 * count of iterations (at least one). */
inline bool pbkdf2(std::string_view password, const unsigned char *salt, size_t saltLen, unsigned iterations,
                   unsigned char *out, size_t outLen) {
    if (iterations == 0) return false;
    KeyedStates keyed(password);
    unsigned char u[kMacLen], t[kMacLen];
    bool ok = true;
    for (uint32_t block = 1; ok && outLen > 0; ++block) {
        const unsigned char index[4] = {static_cast<unsigned char>(block >> 24),
                                        static_cast<unsigned char>(block >> 16), static_cast<unsigned char>(block >> 8),
                                        static_cast<unsigned char>(block)};
        ok = keyed.mac(salt, saltLen, index, sizeof index, u);
        std::memcpy(t, u, kMacLen);
        for (unsigned i = 1; ok && i < iterations; ++i) {
            ok = keyed.mac(u, kMacLen, nullptr, 0, u);
            for (size_t j = 0; j < kMacLen; ++j) t[j] ^= u[j];
        }
        const size_t n = outLen < kMacLen ? outLen : kMacLen;
        std::memcpy(out, t, n);
        out += n;
        outLen -= n;
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    return ok;
}

} // namespace hmacsha256
#endif

#endif
