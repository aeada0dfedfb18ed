// getchassisname: the name of the chassis.
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {
// Prints the chassis name read from one configuration property, after refusing a null argument
// vector and then any options that refuseOptions rejects.
constexpr const char *kSource = "getchassisname";
}

extern "C" {

VelmarStatus VelmarGetchassisname(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    char name[65] = "";
    const VelmarStatus s = GetCfgmgrProperty("CHASSIS_name", name, sizeof name);
    // The name is printed after a good read and nowhere else; an empty name gives an empty line
    // and still succeeds.
    if (s != VELMAR_OK) return failureTail(argv[0], kSource, __LINE__, s);
    VelmarPrint("%s", name);
    return VELMAR_OK;
}

VelmarStatus VelmarGetchassisnameHelp(void) {
    velmar::printHelpHead("getchassisname");
    VelmarPrint("velmar getchassisname\n");
    return VELMAR_OK;
}

} // extern "C"
