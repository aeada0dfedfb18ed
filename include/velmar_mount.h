/* Network-share mount helper. */
#ifndef VELMAR_MOUNT_H
#define VELMAR_MOUNT_H

#include "velmar_api.h"

VELMAR_EXTERN_C_BEGIN

/* Mounts a CIFS or NFS location at the local controller directory; 1 when mounted, else 0. */
int mount_utility(const char *location, char *user, const char *password, const char *localDir);
int mount_execute(char *user, const char *password, const char *location, const char *localDir, int nfs);
int isIPup(const char *location, int nfs);
char *cifsLocationNoIpv6Brackets(const char *location, char *out);

VELMAR_EXTERN_C_END

#endif
