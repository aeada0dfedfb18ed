/* The end of a name, tag or location write that failed for a reason the command does not name. */
#ifndef VELMAR_NAMEWRITE_H
#define VELMAR_NAMEWRITE_H

#ifdef __cplusplus
#include "trace_log.h"
#include "velmar.h"

namespace velmar {

/* The trace naming the set or key, the system-log line and "Unable to perform requested operation.". */
inline void reportWriteFailure(const char *source, int line, const char *subcommand, const char *target, uint32_t rc) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SetProperty FAILED - %s, STATUS = %d\n", source, line, target,
                    static_cast<int>(rc));
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", subcommand, rc);
    VelmarError(VELMAR_MSG_FAILED);
}

} // namespace velmar
#endif

#endif
