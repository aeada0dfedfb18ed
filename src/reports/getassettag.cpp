// getassettag: the asset tag of the chassis.
#include <argtable2.h>

#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

// Prints the asset tag of the chassis, or a fixed notice when the stored tag is empty. The command
// builds its option table, checks the word count, parses, and accepts a module name that passes
// the chassis test. Each path that gets past these checks ends in showChassisTag, which reads the
// property and turns a failed read into the status of failureTail.
#define GETASSETTAG_OPTIONS(OPT) OPT(arg_str, getassettag_m, arg_str0("m", nullptr, "module", "module"))
VELMAR_OPTION_TABLE(getassettag, GETASSETTAG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getassettag";
constexpr uint32_t kTagSize = 65; // at most 64 characters

VelmarStatus showChassisTag(const char *cmd) {
    char tag[kTagSize] = "";
    const VelmarStatus s = GetCfgmgrProperty("CHASSIS_asset_tag", tag, sizeof tag);
    if (s != VELMAR_OK) return failureTail(cmd, kSource, __LINE__, s);
    if (tag[0] == '\0') VelmarPrint("The service tag is not currently populated.");
    else VelmarPrint("%s", tag);
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarGetassettagInit(void) { return getassettag_options.build(); }

void VelmarGetassettagUninit(void **table) { getassettag_options.release(table); }

VelmarStatus VelmarGetassettag(int argc, char **argv) {
    if (argv == nullptr) {
        // Without arguments there is no command name to report, so the fixed name stands in and
        // the tag is still shown.
        traceAssert(kSource, __LINE__);
        return showChassisTag("getassettag");
    }
    const velmar::OptionTable table(VelmarGetassettagInit, VelmarGetassettagUninit);
    // A table that could not be built does not stop the command: the options are skipped and the
    // chassis, the default module, is shown.
    if (!table) return showChassisTag(argv[0]);
    // The count includes the command word, so "getassettag -m chassis" makes exactly 3.
    if (argc > 3) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const char *module = getassettag_m->count > 0 ? getassettag_m->sval[0] : "chassis";
    if (!textkit::startsWithNoCase(module, "chassis")) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    return showChassisTag(argv[0]);
}

VelmarStatus VelmarGetassettagHelp(void) {
    velmar::printHelpHead("getassettag");
    VelmarPrint("velmar getassettag [-m <module>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis  : default state if -m is not specified");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display asset tag for chassis");
    VelmarPrint("  velmar getassettag -m chassis \n");
    return VELMAR_OK;
}

} // extern "C"
