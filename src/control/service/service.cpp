// service: a hidden row that refuses whatever follows it.
#include "velmar.h"
#include "velmar_handlers.h"

extern "C" {

VelmarStatus VelmarService(int, char **) {
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_FAILED;
}

} // extern "C"
