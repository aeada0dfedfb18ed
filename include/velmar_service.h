/* The gate of the hidden service and manufacturing commands: the caller's full privileges first, then the
 * service access code (the setting ServiceAccessCode). The code has no built-in value: unset or unreadable,
 * nothing matches. It is compared in constant time and never printed, traced or logged. */
#ifndef VELMAR_SERVICE_H
#define VELMAR_SERVICE_H

#include "velmar_api.h"
#include "velmar_status.h"

VELMAR_EXTERN_C_BEGIN

/* 1 when text equals the service access code exactly (whole text, case counting), else 0. */
int VelmarIsServiceAccessCode(const char *text);
/* 1 when the caller's session holds every privilege (the session manager's query with 0xFFF), else 0. */
int VelmarHasFullPrivilege(void);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
namespace velmar::service {

inline bool codeMatches(const char *text) { return VelmarIsServiceAccessCode(text) != 0; }
inline bool fullPrivilege() { return VelmarHasFullPrivilege() != 0; }
/* The privilege step of the gate: 0 when the session holds every privilege, else the privilege message and
 * 0x6209. */
VelmarStatus requireFullPrivilege();

} // namespace velmar::service
#endif

#endif
