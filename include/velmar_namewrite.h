/* The end of a name, tag or location write that failed for a reason the command does not name. */
#ifndef VELMAR_NAMEWRITE_H
#define VELMAR_NAMEWRITE_H

#ifdef __cplusplus
#include <cstddef>
#include <string>
#include <string_view>

#include "velmar.h"
#include "velmar_command.h"

namespace velmar {

/* The chassis's own texts, with the rules of the commands that write them (setchassisname and setsysinfo -c
 * chassisname, setsysinfo -c chassislocation, setassettag): the characters refused, the longest text (0: the
 * configuration manager judges) and whether the platform's name rule applies. The XML import takes them back
 * with the same rules. */
struct ChassisText {
    const char *key;
    const char *forbidden;
    size_t maxLength;
    bool nameRule;
};
inline constexpr ChassisText kChassisTexts[] = {
    {"CHASSIS_name", "\"'&<>\\", 64, true},
    {"CHASSIS_location", "\"'&\\", 0, false},
    {"CHASSIS_asset_tag", "\"'&\\", 0, false},
};
/* The entry of a key, or null. */
constexpr const ChassisText *chassisText(std::string_view key) {
    for (const ChassisText &t : kChassisTexts)
        if (key == t.key) return &t;
    return nullptr;
}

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
