// The service access code: the setting ServiceAccessCode that the service commands compare their -p value with.
#include <strings.h>

#include <cstring>

#include "velmar_prop.h"

extern "C" {

// An unset or unreadable code matches nothing; the comparison takes the same time whatever the value, and the
// code never leaves this function.
int VelmarIsServiceAccessCode(const char *value) {
    if (value == nullptr) return 0;
    char code[256] = "";
    const bool read = GetCfgmgrProperty("ServiceAccessCode", code, sizeof code) == 0;
    const size_t n = std::strlen(code), m = std::strlen(value);
    unsigned diff = n == m ? 0u : 1u;
    for (size_t i = 0; i < n && i < m; ++i) diff |= static_cast<unsigned char>(code[i] ^ value[i]);
    explicit_bzero(code, sizeof code);
    return read && n > 0 && diff == 0;
}

} // extern "C"
