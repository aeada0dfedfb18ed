// The password hash (PBKDF2-HMAC-SHA256): the published vectors, libcrypto's own PBKDF2 for every shape of password
// and salt, and hashes that libcrypto's PBKDF2 made (as every hash stored so far was made) still verifying: module
// secrets, user logins and the service access code.
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "access_code.h"
#include "fixture.h"
#include "hmac_sha256.h"
#include "session_mgr.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"
#include "velmar_service.h"

using vtest::Chassis;

namespace {

// Bytes of every value, zero and 0xff among them, different for each seed.
std::string patterned(size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 37 + seed * 101 + i / 7) & 0xff);
    return out;
}

const unsigned char *bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

std::string ours(const std::string &password, const std::string &salt, unsigned iterations, size_t outLen) {
    std::string out(outLen, '\0');
    EXPECT_TRUE(hmacsha256::pbkdf2(password, bytes(salt), salt.size(), iterations,
                                   reinterpret_cast<unsigned char *>(out.data()), outLen));
    return out;
}

std::string libcrypto(const std::string &password, const std::string &salt, unsigned iterations, size_t outLen) {
    std::string out(outLen, '\0');
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytes(salt),
                                static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                                static_cast<int>(outLen), reinterpret_cast<unsigned char *>(out.data())),
              1);
    return out;
}

// A login hash as the stored forms had it: 16 bytes of salt, 32 of hash at 10000 iterations, by libcrypto.
constexpr unsigned kWorkFactor = 10000;
struct OldHash {
    std::string salt, hash;
};
OldHash oldHash(const std::string &secret, unsigned seed) {
    OldHash h{patterned(16, seed), {}};
    h.hash = libcrypto(secret, h.salt, kWorkFactor, 32);
    return h;
}

} // namespace

TEST(PasswordHash, PublishedVectors) {
    struct Vector {
        std::string password, salt;
        unsigned iterations;
        const char *hex;
    };
    const Vector vectors[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
    };
    for (const Vector &v : vectors) {
        const std::string got = ours(v.password, v.salt, v.iterations, std::string_view(v.hex).size() / 2);
        EXPECT_EQ(textkit::hex(got), v.hex) << v.password.size() << "-byte password, " << v.iterations << " iterations";
    }
}

// Passwords shorter than the hash's block, as long as it and longer (hashed first), the empty one; salts that fill
// the first block or spill into a second; outputs of part of a block and of several; the login's work factor.
TEST(PasswordHash, SameAsLibcryptosPbkdf2) {
    struct Case {
        size_t passwordLen, saltLen;
        unsigned iterations;
        size_t outLen;
    };
    const Case cases[] = {
        {0, 16, kWorkFactor, 32},
        {1, 16, kWorkFactor, 32},
        {20, 16, kWorkFactor, 32},
        {64, 16, kWorkFactor, 32},
        {65, 16, kWorkFactor, 32},
        {200, 16, kWorkFactor, 32},
        {0, 0, 1, 32},
        {63, 1, 2, 32},
        {64, 55, 3, 32},
        {65, 56, 3, 64},
        {128, 64, 5, 33},
        {1000, 119, 7, 100},
        {32, 16, 1, 1},
        {7, 300, 2, 31},
    };
    unsigned seed = 0;
    for (const Case &c : cases) {
        const std::string password = patterned(c.passwordLen, ++seed), salt = patterned(c.saltLen, ++seed);
        EXPECT_EQ(textkit::hex(ours(password, salt, c.iterations, c.outLen)),
                  textkit::hex(libcrypto(password, salt, c.iterations, c.outLen)))
            << c.passwordLen << "-byte password, " << c.saltLen << "-byte salt, " << c.iterations << " iterations, "
            << c.outLen << " bytes";
    }
    unsigned char out[32];
    EXPECT_FALSE(hmacsha256::pbkdf2("password", bytes(std::string("salt")), 4, 0, out, sizeof out));
}

TEST_F(Chassis, HashesStoredByLibcryptosPbkdf2StillVerify) {
    // A module secret (directory users, media passwords and the like).
    const OldHash secret = oldHash("s3cret-word", 1);
    EXPECT_TRUE(sim::secretMatches("s3cret-word", secret.salt, secret.hash));
    EXPECT_FALSE(sim::secretMatches("s3cret-wore", secret.salt, secret.hash));

    // A user's password, at login.
    const OldHash user = oldHash("Op3rator!pass", 2);
    ASSERT_TRUE(sim::Stmt("UPDATE users SET salt=?2, hash=?3 WHERE name=?1")
                    .bind(1, "operator")
                    .bindBlob(2, user.salt)
                    .bindBlob(3, user.hash)
                    .run());
    uint32_t sid = 0, priv = 0;
    EXPECT_EQ(ssn_login("operator", "Op3rator!pass", "192.0.2.7", &sid, &priv), 0u);
    EXPECT_NE(ssn_login("operator", "Op3rator!pasS", "192.0.2.7", &sid, &priv), 0u);

    // The service access code, in its stored form.
    const OldHash code = oldHash("svc-7Hq2", 3);
    const std::string stored = "pbkdf2-sha256$" + textkit::hex(code.salt) + "$" + textkit::hex(code.hash);
    EXPECT_TRUE(accesscode::matches(stored, "svc-7Hq2"));
    EXPECT_FALSE(accesscode::matches(stored, "svc-7Hq3"));
    ASSERT_TRUE(sim::cfgSet("ServiceAccessCode", stored));
    EXPECT_EQ(VelmarIsServiceAccessCode("svc-7Hq2"), 1);
    EXPECT_EQ(VelmarIsServiceAccessCode("svc-7Hq"), 0);
}
