// util: a hidden row that refuses whatever follows it, and its help, which refuses too.
#include "velmar.h"
#include "velmar_handlers.h"

extern "C" {

VelmarStatus VelmarUtil(int, char **) {
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_FAILED;
}

VelmarStatus VelmarUtilHelp(void) {
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_FAILED;
}

} // extern "C"
