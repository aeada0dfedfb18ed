// fanoffset: shows or sets the user fan offset, the level by which the fans run above what the thermal control
// would choose (the configuration key THERMAL_user_fan_offset).
#include <array>
#include <string_view>

#include "plat_status.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {
// Keeps the fan offset as a single digit in one configuration property. VelmarFanOffset picks the
// path from its arguments: the command name alone leads to ShowCurrentFanOffset, and -s with a
// word leads to SetFanOffset. Both search the same level table, by digit when showing and by word
// when setting, so the text and the stored value stay in step. Failures end in small helpers that
// print a message and hand back the status to return.
VelmarStatus ShowCurrentFanOffset(void);
VelmarStatus SetFanOffset(const char *word);
}

namespace {

constexpr const char *kKey = "THERMAL_user_fan_offset";

// The levels: the word, the digit stored and the line shown.
struct Level {
    std::string_view word;
    char digit;
    const char *shown;
};
// Both lookups scan the whole table and keep the last match, so a new row needs a word and a digit
// that no other row has.
constexpr std::array<Level, 4> kLevels = {{
    {"off", '0', "Fan offset - off"},
    {"low", '1', "Fan offset - low"},
    {"medium", '2', "Fan offset - medium"},
    {"high", '3', "Fan offset - high"},
}};

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus refused(const char *step, VelmarStatus status) {
    velmar::logFailed(step, status);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

VelmarStatus privilege() {
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

} // namespace

extern "C" {

VelmarStatus ShowCurrentFanOffset(void) {
    char value[10] = "";
    const VelmarStatus status = GetCfgmgrProperty(kKey, value, sizeof value);
    if (status == PLAT_ERR_PRIVILEGE) return privilege();
    if (status != VELMAR_OK) return refused("ShowCurrentFanOffset", status);
    // Only the first character decides: a stored 2 shows "Fan offset - medium", while a 7 matches
    // no row and keeps this text.
    const char *shown = "Fan offset - unknown";
    for (const Level &l : kLevels)
        if (value[0] == l.digit) shown = l.shown;
    VelmarPrint("%s", shown);
    return VELMAR_OK;
}

VelmarStatus SetFanOffset(const char *word) {
    const Level *level = nullptr;
    // A null word matches no row, so it ends as a syntax error like an unknown word, before
    // anything is written.
    for (const Level &l : kLevels)
        if (word != nullptr && textkit::equalNoCase(word, l.word)) level = &l;
    if (level == nullptr) return syntax();
    const char digit[2] = {level->digit, '\0'};
    const VelmarStatus status = SetCfgmgrProperty(kKey, digit);
    // A refused configuration write is reported as a missing privilege too, so both statuses reach
    // the caller as VELMAR_ERR_PRIVILEGE.
    if (status == PLAT_ERR_PRIVILEGE || status == PLAT_ERR_CFG_WRITE_REFUSED) return privilege();
    if (status != VELMAR_OK) return refused("SetFanOffset", status);
    VelmarPrint("Fan offset was set successfully");
    return VELMAR_OK;
}

VelmarStatus VelmarFanOffset(int argc, char **argv) {
    if (argc <= 0 || argv == nullptr) return syntax();
    if (argc == 1) return ShowCurrentFanOffset();
    // Words after the level are ignored.
    if (argc < 3 || !textkit::equalNoCase(argv[1], "-s")) return syntax();
    return SetFanOffset(argv[2]);
}

VelmarStatus VelmarFanOffsetHelp(void) {
    velmar::printHelpHead("fanoffset");
    VelmarPrint("velmar fanoffset [-s off|low|medium|high]");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Disable the fanoffset feature");
    VelmarPrint("  velmar fanoffset -s off\n");
    // The text is itself a format string, so a percent sign has to be doubled to print once.
    VelmarPrint("- Increases fan speed by 20%% of fan's maximum speed. Minimum speed for fan would be 35%%");
    VelmarPrint("  velmar fanoffset -s low\n");
    VelmarPrint("- Increases fan speed by 50%% of fan's maximum speed. Minimum speed for fan would be 65%%");
    VelmarPrint("  velmar fanoffset -s medium\n");
    VelmarPrint("- Sets fans to run at 100%% of fan's maximum speed");
    VelmarPrint("  velmar fanoffset -s high\n");
    return VELMAR_OK;
}

} // extern "C"
