// getredundancymode: whether the chassis controllers are redundant.
#include <string_view>

#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {
constexpr const char *kSource = "getredundancymode";
}

extern "C" {

// The answer is chosen by the exact text: "1" is redundant, "2" and "3" both are not, an empty
// value means no information, and any other text is printed as it came.
VelmarStatus VelmarGetredundancymode(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    // Options are refused before the read, so a wrong call costs no query.
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    // The set answers a bare value, not a key list.
    char value[32] = "";
    // The buffer starts as an empty string, so a successful read that leaves it untouched ends in
    // the no-information branch.
    const VelmarStatus s = GetProperty("ZHC", "zhcRedundancy", sizeof value, value);
    if (s != VELMAR_OK) return failureTail(argv[0], kSource, __LINE__, s);
    const std::string_view v = value;
    if (v.empty()) VelmarPrint("No information available from the modules.");
    else if (v == "1") VelmarPrint("Redundant");
    else if (v == "2" || v == "3") VelmarPrint(" Non-Redundant");
    else VelmarPrint("%s", value);
    return VELMAR_OK;
}

VelmarStatus VelmarGetredundmodeHelp(void) {
    velmar::printHelpHead("getredundancymode");
    VelmarPrint("velmar getredundancymode\n");
    return VELMAR_OK;
}

} // extern "C"
