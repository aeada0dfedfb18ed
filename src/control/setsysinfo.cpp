// setsysinfo: sets the chassis name (CHASSIS_name) or the chassis location (CHASSIS_location).
#include <cstring>
#include <string>
#include <string_view>

#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_namewrite.h"
#include "velmar_prop.h"

extern "C" {

// Writes one of two chassis texts into the configuration, chosen by the -c selector. The init and
// uninit functions are handed to an option table object in the handler, and parsing fills the
// setsysinfo_c and setsysinfo_string globals that the handler then reads. The selector picks an
// entry of kTargets, whose key decides both which characters are refused and which property is
// written. The text is checked before the write, so a refused one leaves the configuration
// untouched.
void **VelmarSetsysinfoInit(void);
void VelmarSetsysinfoUninit(void **table);

} // extern "C"

#define SETSYSINFO_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, setsysinfo_c, arg_str0("c", nullptr, "string", nullptr))                                              \
    OPT(arg_str, setsysinfo_string, arg_strn(nullptr, nullptr, nullptr, 0, 1, "test"))
VELMAR_OPTION_TABLE(setsysinfo, SETSYSINFO_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setsysinfo.cpp";

// What a selector of -c writes and its success line; the characters it refuses are the key's
// (velmar::kChassisTexts).
struct Target {
    std::string_view selector;
    const char *key;
    const char *done;
};
// Selectors must stay distinct: the lookup loop runs to the end without a break and would keep the
// last match.
constexpr Target kTargets[] = {
    {"chassisname", "CHASSIS_name", "The chassis name was set successfully"},
    {"chassislocation", "CHASSIS_location", "The chassis location was set successfully"},
};

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

} // namespace

extern "C" {

void **VelmarSetsysinfoInit(void) { return setsysinfo_options.build(); }

void VelmarSetsysinfoUninit(void **table) { setsysinfo_options.release(table); }

// Usage errors come first, then the character check, then the write, whose status is mapped to a
// message and a return code.
VelmarStatus VelmarSetsysinfo(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetsysinfoInit, VelmarSetsysinfoUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    // The count includes the command word: setsysinfo, -c, the selector and the text make 4, so a
    // text with spaces has to arrive as one argument.
    if (argc != 4 || !table) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // sval[0] is read below only after both counts are known to be non-zero.
    if (setsysinfo_c->count == 0 || setsysinfo_string->count == 0) return syntax();
    const Target *target = nullptr;
    // The comparison is exact and case-sensitive, so "ChassisName" matches nothing and ends as a
    // syntax error.
    for (const Target &t : kTargets)
        if (t.selector == setsysinfo_c->sval[0]) target = &t;
    if (target == nullptr) return syntax();
    const char *text = setsysinfo_string->sval[0];
    if (checkValidValueSet(text, velmar::chassisText(target->key)->forbidden) != 0) {
        VelmarError("The specified value is invalid.");
        return VELMAR_ERR_FAILED;
    }
    const VelmarStatus rc = SetCfgmgrProperty(target->key, text);
    switch (rc) {
    case 0: VelmarPrint("%s", target->done); return VELMAR_OK;
    case PLAT_ERR_INVALID_VALUE: VelmarPrint(VELMAR_MSG_SYNTAX); return VELMAR_ERR_FAILED;
    case PLAT_ERR_PRIVILEGE:
    case PLAT_ERR_PRIVILEGE_SSN: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    default:
        // The key and the numeric status go to the trace only; the user gets the general failure
        // message, while the caller receives the status unchanged.
        velmar::traceError(kSource, __LINE__,
                           std::string("SetProperty FAILED - ->") + target->key +
                               ", STATUS = " + std::to_string(static_cast<int>(rc)) + "\n");
        velmar::logFailed(argv[0], rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
}

// The selectors are spelled out by hand here, so a new entry in kTargets needs its help lines
// added as well.
VelmarStatus VelmarSetsysinfoHelp(void) {
    velmar::printHelpHead("setsysinfo");
    VelmarPrint("velmar setsysinfo -c chassisname|chassislocation <string>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-c : must be chassisname or chassislocation.");
    VelmarPrint("<string> : Specifies the N-byte ASCII chassis name or location.\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Set the chassis name");
    VelmarPrint("  velmar setsysinfo -c chassisname chassis01");
    VelmarPrint("%s", "");
    VelmarPrint("- Set the chassis location");
    VelmarPrint("  velmar setsysinfo -c chassislocation chassislocation2");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
