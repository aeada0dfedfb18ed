// Chassis log service: submitted events are recorded in the journal (kind "event", detail the message id).
#include "chassis_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "store.h"

extern "C" {

uint32_t XJVQLWRAPSubmitEvent(const char *msgId, uint32_t arg1, uint32_t arg2) {
    if (msgId == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("XJVQLWRAPSubmitEvent")) return f;
    sim::journal("event", msgId, std::to_string(arg1) + "," + std::to_string(arg2));
    return 0;
}

uint32_t XJVQLWRAPSubmitEventPrintfStyle(const char *msgId, uint32_t, uint32_t, const char *fmt, ...) {
    if (msgId == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("XJVQLWRAPSubmitEvent")) return f;
    char args[1024] = "";
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(args, sizeof args, fmt, ap);
        va_end(ap);
    }
    sim::journal("event", msgId, args);
    return 0;
}

} // extern "C"
