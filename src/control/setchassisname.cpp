// setchassisname: sets the name of the chassis (configuration key CHASSIS_name).
#include <cstring>

#include "str_helpers.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_namewrite.h"
#include "velmar_prop.h"

namespace {
// Takes one name from the command line and stores it under the chassis name key. The name must
// pass the validity check and then the length check before the write is tried, so a refused name
// never reaches the configuration.
constexpr const char *kSource = "setchassisname.cpp";
// The limit is read at compile time, so a lookup that gives no usable entry stops the build.
constexpr size_t kMaxName = velmar::chassisText("CHASSIS_name")->maxLength;
} // namespace

extern "C" {

VelmarStatus VelmarSetchassisname(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (argc != 2) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *name = argv[1];
    if (IsValidChassisName(name) == 0) {
        VelmarError("The specified value is invalid.");
        return VELMAR_ERR_FAILED;
    }
    // With a limit of 10, a name of 10 characters passes and one of 11 is refused as not "less
    // than 11".
    if (std::strlen(name) > kMaxName) {
        VelmarPrint("The length of the value is invalid. Permitted length is less than %d.",
                    static_cast<int>(kMaxName + 1));
        return VELMAR_ERR_REFUSED_STATE;
    }
    const VelmarStatus rc = SetCfgmgrProperty("CHASSIS_name", name);
    // Both privilege codes become one command status, while other failures are returned unchanged.
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rc != 0) {
        velmar::traceFailure(argv[0], kSource, __LINE__, rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
    VelmarPrint("The chassis name was set successfully");
    return VELMAR_OK;
}

VelmarStatus VelmarSetchassisnameHelp(void) {
    velmar::printHelpHead("setchassisname");
    VelmarPrint("velmar setchassisname <name>\n");
    return VELMAR_OK;
}

} // extern "C"
