/* Directory authentication service. */
#ifndef PLATFORM_DIR_AUTH_H
#define PLATFORM_DIR_AUTH_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when text is an acceptable Active Directory authentication time-out. */
int verifyAdTimeoutString(const char *text);

#ifdef __cplusplus
}
#endif

#endif
