// Trace log and system log: lines kept as journal records of the store.
#include "trace_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "store.h"
#include "text_kit.h"

extern "C" {

// The trace formats begin with the source tag and the line ("%s [%d]: ..."); those two are formatted first,
// the rest of the format takes the caller's values.
void TraceLogMessage(uint32_t level, const char *fmt, const char *source, int line, ...) {
    const std::string f = fmt ? fmt : "";
    const size_t first = f.find("%s");
    const size_t second = first == std::string::npos ? std::string::npos : f.find("%d", first);
    char text[4096];
    va_list ap;
    va_start(ap, line);
    if (second != std::string::npos) {
        char head[512];
        std::snprintf(head, sizeof head, f.substr(0, second + 2).c_str(), source ? source : "", line);
        char tail[3584];
        std::vsnprintf(tail, sizeof tail, f.substr(second + 2).c_str(), ap);
        std::snprintf(text, sizeof text, "%s%s", head, tail);
    } else {
        std::vsnprintf(text, sizeof text, f.c_str(), ap);
    }
    va_end(ap);
    // The caller's values are data: a line break inside one cannot forge another trace line.
    sim::journal("trace", textkit::asDataLine(text), std::to_string(level));
}

void os_log(uint32_t channel, uint32_t severity, const char *fmt, ...) {
    char text[4096];
    va_list ap;
    va_start(ap, fmt);
    if (fmt) std::vsnprintf(text, sizeof text, fmt, ap);
    else text[0] = '\0';
    va_end(ap);
    sim::journal("syslog", textkit::asDataLine(text), std::to_string(channel) + "," + std::to_string(severity));
}

} // extern "C"
