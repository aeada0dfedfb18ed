// The gate of the hidden service commands: the session's full privileges and the service access code.
#include <openssl/crypto.h>

#include <cstring>
#include <string_view>

#include "access_code.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_prop.h"
#include "velmar_service.h"

namespace {

constexpr const char kCodeSetting[] = "ServiceAccessCode";
constexpr size_t kCodeMax = 1024;

} // namespace

extern "C" {

// The setting holds the code's salted hash (never the code): the text matches when it hashes to it.
int VelmarIsServiceAccessCode(const char *text) {
    if (text == nullptr) return 0;
    char stored[kCodeMax] = "";
    const bool got = GetCfgmgrProperty(kCodeSetting, stored, sizeof stored) == VELMAR_OK;
    const size_t length = strnlen(stored, sizeof stored);
    // A setting that fills the buffer may have been cut: it matches nothing.
    const bool read = got && length < sizeof stored - 1;
    const bool equal = accesscode::matches(std::string_view(stored, length), text);
    OPENSSL_cleanse(stored, sizeof stored);
    return read && equal ? 1 : 0;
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
