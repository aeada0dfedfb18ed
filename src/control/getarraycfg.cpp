// getarraycfg: what the controller knows of a storage-array blade: its member and group settings, the fabric
// it uses for data and the state of its last configuration run (or only that state, with -s).
#include <argtable2.h>

#include <cstring>
#include <string>

#include "plat_info.h"
#include "storage_array.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"

extern "C" {

// Both functions are handed to velmar::OptionTable in VelmarGetArrayConfig, the first to build the
// argtable entries and the second to release them, so they must stay a matching pair.
void **VelmarGetArrayConfigInit(void);
void VelmarGetArrayConfigUninit(void **table);

} // extern "C"

// Each OPT entry gives the argtable type, the variable the handler reads and the call that creates
// it. Since -m is an arg_str0, the parser accepts a command line without it; VelmarGetArrayConfig
// has to check its count itself.
#define GETARRAYCONFIG_OPTIONS(OPT)                                                                                    \
    OPT(arg_str, getarrayconfig_m, arg_str0("m", nullptr, "module", nullptr))                                          \
    OPT(arg_lit, getarrayconfig_s, arg_lit0("s", nullptr, "Display Array Config Status"))
VELMAR_OPTION_TABLE(getarrayconfig, GETARRAYCONFIG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getarrayconfig.cpp";
// The counts include the command word: "getarraycfg -m server-3" is 3 words, and adding -s makes
// 4. The joined form "-mserver-3" on its own counts only 2 and is refused.
constexpr int kWordsWithoutState = 3, kWordsWithState = 4;
constexpr size_t kErrorTextShown = 255;

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// The configuration line; a failed run shows its error text as an error line.
void printState(uint32_t slot, const StorageArrayConfig &config, bool stateOnly) {
    // A failed run returns from this branch, so GetConfigStatus is asked only about the other
    // states.
    if (config.state == BM_ARRAY_STATE_FAILED) {
        VelmarPrint("%s", "");
        VelmarError("Storage Server-%d configuration %s", static_cast<int>(slot), "failed.");
        VelmarPrint("%s", "");
        // The copy ends at the first NUL or after 255 characters, so an error text that lacks a
        // terminator is still bounded.
        const std::string text(config.errorText, strnlen(config.errorText, kErrorTextShown));
        VelmarError("%s", text.c_str());
        return;
    }
    char state[32];
    GetConfigStatus(config.state, state);
    // With -s this is the first thing printed and starts with its own newline; in the full listing
    // it directly follows the properties.
    VelmarPrint(stateOnly ? "\nStorage Server-%d configuration %s" : "Storage Server-%d configuration %s",
                static_cast<int>(slot), state);
    VelmarPrint("%s", "");
}

// A text field of the record, bounded by its size.
template <size_t N>
std::string field(const char (&text)[N]) {
    // N comes from the array type, so a plain pointer does not compile here. A field filled to its
    // last byte without a terminator yields exactly N characters.
    return std::string(text, strnlen(text, N));
}

} // namespace

extern "C" {

void **VelmarGetArrayConfigInit(void) { return getarrayconfig_options.build(); }

void VelmarGetArrayConfigUninit(void **table) { getarrayconfig_options.release(table); }

VelmarStatus VelmarGetArrayConfig(int argc, char **argv) {
    const velmar::OptionTable table(VelmarGetArrayConfigInit, VelmarGetArrayConfigUninit);
    if (!table) return VELMAR_ERR_NO_MEMORY;
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // The count is checked before parsing, so too few or too many words give the general syntax
    // message rather than one from the parser.
    if (argc != kWordsWithoutState && argc != kWordsWithState) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // This must come before sval[0] is read below, because that entry holds a module name only
    // when -m was given.
    if (getarrayconfig_m->count == 0) return syntax();
    velmar::storagearray::Blade blade;
    // select turns the module name into the blade whose slot the rest of the handler uses. Its
    // status is returned unchanged, with no further message from here.
    if (VelmarStatus s =
            velmar::storagearray::select(getarrayconfig_m->sval[0], velmar::storagearray::Rules::kReport, blade);
        s != VELMAR_OK)
        return s;
    const velmar::storagearray::Record record = velmar::storagearray::readRecord(blade.slot);
    if (!record) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    // config refers into record, so record has to live until the last printState call.
    const StorageArrayConfig &config = record->config;
    // The query itself succeeded, so VELMAR_OK is returned even when the state shown is a failed
    // configuration run.
    if (getarrayconfig_s->count > 0) {
        printState(blade.slot, config, true);
        return VELMAR_OK;
    }
    VelmarPrint("\nServer-%d: Array Configured Properties:\n", static_cast<int>(blade.slot));
    PrintProperties("Member Name", field(config.memberName).c_str());
    PrintProperties("Member IP", field(config.memberIp).c_str());
    PrintProperties("Group Name", field(config.groupName).c_str());
    PrintProperties("Group IP", field(config.groupIp).c_str());
    // For a value other than A or B the fabric line is left out altogether.
    if (config.fabric == BM_ARRAY_FABRIC_A) VelmarPrint("Fabric Selection\t\t = A");
    else if (config.fabric == BM_ARRAY_FABRIC_B) VelmarPrint("Fabric Selection\t\t = B");
    printState(blade.slot, config, false);
    return VELMAR_OK;
}

VelmarStatus VelmarGetArrayConfigHelp(void) {
    velmar::printHelpHead("getarraycfg");
    VelmarPrint("velmar getarraycfg -m <module> [-s]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    // On a chassis that is neither type, no range of server numbers is printed.
    if (IsBladeEnclosure()) VelmarPrint("     server-<n> : where n = 1 to 7 and 9 to 15");
    else if (IsSledChassis()) VelmarPrint("     server-<n> : where n = 1, 3");
    VelmarPrint("-s : query for current storage configuration process status");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display the configured array properties of server-3");
    VelmarPrint("  velmar getarraycfg -m server-3\n");
    VelmarPrint("- Query the storage configuration process status of server-3");
    VelmarPrint("  velmar getarraycfg -m server-3 -s\n");
    VelmarPrint("%s", velmar::kHelpRule);
    return VELMAR_OK;
}

} // extern "C"
