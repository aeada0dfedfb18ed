/* CIFS credential helper. */
#ifndef PLATFORM_SMB_CREDENTIALS_H
#define PLATFORM_SMB_CREDENTIALS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Turns the base CIFS option text into the final options for the SMB version, written into out
 * (400 bytes). firstAttempt is 1 on the first try and 0 on the retry. Returns 0 on success. */
int szCredentialsSmbNtlm(const char *base, char *out, int smbVersion, int firstAttempt);

#ifdef __cplusplus
}
#endif

#endif
