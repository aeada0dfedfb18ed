// The character test of the values that name, tag or locate the chassis and its slots.
#include <cstring>

#include "velmar.h"
#include "velmar_prop.h"

extern "C" {

VelmarStatus checkValidValueSet(const char *value, const char *forbidden) {
    if (value == nullptr || forbidden == nullptr) return VELMAR_ERR_FAILED;
    return std::strpbrk(value, forbidden) != nullptr ? VELMAR_ERR_FAILED : VELMAR_OK;
}

} // extern "C"
