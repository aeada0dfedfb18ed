// mfgsetfreshair: the fresh-air setting, which this controller does not offer.
#include "velmar.h"
#include "velmar_handlers.h"

extern "C" {

VelmarStatus VelmarFreshair(int, char **) {
    VelmarError("The specified operation is not supported.");
    return VELMAR_ERR_FAILED;
}

} // extern "C"
