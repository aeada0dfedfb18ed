// Directory authentication service: checks of the Active Directory settings.
#include "dir_auth.h"

#include <cstdlib>

extern "C" {

int verifyAdTimeoutString(const char *text) {
    if (text == nullptr || *text == '\0') return 1;
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // whole seconds from 15 to 300
    return *end == '\0' && text[0] >= '0' && text[0] <= '9' && n >= 15 && n <= 300 ? 0 : 1;
}

} // extern "C"
