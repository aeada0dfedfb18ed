/* The end of a name, tag or location write that failed for a reason the command does not name. */
#ifndef VELMAR_NAMEWRITE_H
#define VELMAR_NAMEWRITE_H

#ifdef __cplusplus
#include <string>

#include "velmar.h"
#include "velmar_command.h"

namespace velmar {

/* The trace naming the set or key, the system-log line and "Unable to perform requested operation.". */
inline void reportWriteFailure(const char *source, int line, const char *subcommand, const char *target, uint32_t rc) {
    traceError(source, line,
               std::string("SetProperty FAILED - ") + target + ", STATUS = " + std::to_string(static_cast<int>(rc)) +
                   "\n");
    logFailed(subcommand, rc);
    VelmarError(VELMAR_MSG_FAILED);
}

} // namespace velmar
#endif

#endif
