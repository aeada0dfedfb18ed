// Helpers shared by the configuration commands and by the reports.
#include <cctype>

#include "velmar_config.h"

extern "C" {

int isnumeric(const char *text) {
    if (text == nullptr || *text == '\0') return 0;
    for (const char *p = text; *p != '\0'; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

} // extern "C"
