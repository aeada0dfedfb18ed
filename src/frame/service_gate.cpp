// The gate of the hidden service commands: the session's full privileges and the service access code.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "session_mgr.h"
#include "velmar.h"
#include "velmar_prop.h"
#include "velmar_service.h"

namespace {

constexpr const char kCodeSetting[] = "ServiceAccessCode";
constexpr size_t kCodeMax = 1024;

// SHA-256 of a text; false when the digest cannot be made.
bool digest(const char *text, size_t length, unsigned char (&out)[EVP_MAX_MD_SIZE]) {
    unsigned int n = 0;
    return EVP_Digest(text, length, out, &n, EVP_sha256(), nullptr) == 1 && n == 32;
}

} // namespace

extern "C" {

int VelmarIsServiceAccessCode(const char *text) {
    if (text == nullptr) return 0;
    char code[kCodeMax] = "";
    const bool got = GetCfgmgrProperty(kCodeSetting, code, sizeof code) == VELMAR_OK;
    const size_t codeLength = strnlen(code, sizeof code);
    // A code that fills the buffer may have been cut: it matches nothing rather than its beginning.
    const bool read = got && codeLength < sizeof code - 1;
    // Both texts are reduced to digests of one size, so the comparison takes the same time whatever they hold.
    unsigned char want[EVP_MAX_MD_SIZE] = {}, given[EVP_MAX_MD_SIZE] = {};
    const bool made = digest(code, codeLength, want) && digest(text, std::strlen(text), given);
    OPENSSL_cleanse(code, sizeof code);
    const bool equal = CRYPTO_memcmp(want, given, 32) == 0;
    OPENSSL_cleanse(want, sizeof want);
    OPENSSL_cleanse(given, sizeof given);
    return read && made && codeLength > 0 && equal ? 1 : 0;
}

int VelmarHasFullPrivilege(void) { return ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_ALL) == 0 ? 1 : 0; }

} // extern "C"

namespace velmar::service {

VelmarStatus requireFullPrivilege() {
    if (fullPrivilege()) return VELMAR_OK;
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

} // namespace velmar::service
