// CIFS credential helper: final mount options for the configured SMB version.
#include "smb_credentials.h"

#include <cstdio>

extern "C" {

int szCredentialsSmbNtlm(const char *base, char *out, int smbVersion, int firstAttempt) {
    if (base == nullptr || out == nullptr) return -1;
    const char *vers = smbVersion == 1 ? "1.0" : smbVersion == 3 ? "3.0" : "2.0";
    const int n = firstAttempt ? std::snprintf(out, 400, "%s,vers=%s", base, vers)
                               : std::snprintf(out, 400, "%s,vers=%s,sec=ntlmssp", base, vers);
    return n < 0 || n >= 400 ? -1 : 0;
}

} // extern "C"
