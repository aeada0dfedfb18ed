// clrzullog: clears the chassis log; the legacy controller-log clear when the configuration asks for it.
#include "chassis_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_vqlog.h"

namespace {

// One name serves as the trace source, the help heading and the fallback command name in the
// failure log line.
constexpr const char *kSource = "clrzullog";

// Both forms take no option.
bool refuseOptions(int argc) {
    // argc counts the command name too, so 1 means that no option was given and 2 is already
    // refused.
    if (argc <= 1) return false;
    VelmarError("Invalid syntax. The specified subcommand does not require any options.");
    return true;
}

// Both forms have the same help.
VelmarStatus help() {
    velmar::printHelpHead(kSource);
    VelmarPrint("velmar clrzullog\n");
    return VELMAR_OK;
}

} // namespace

extern "C" {

VelmarStatus VelmarClrzullog(int argc, char **argv) {
    // The configuration is asked first, so the legacy form gets its arguments unchecked and does
    // its own option check.
    if (VelmarLegacyZullogEnabled()) return VelmarClrzullogLegacy(argc, argv);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_OK;
    }
    if (refuseOptions(argc)) return VELMAR_ERR_SYNTAX;
    // Any nonzero code gives the same message and is returned unchanged; unlike in the legacy
    // form, a privilege refusal is not told apart here.
    const uint32_t rc = ZHCLogClear(VelmarGetSidValue());
    if (rc != 0) {
        VelmarError("Unable to clear the Chassis log");
        return rc;
    }
    VelmarPrint("The ZHC log was cleared successfully");
    return VELMAR_OK;
}

VelmarStatus VelmarClrzullogHelp(void) {
    if (VelmarLegacyZullogEnabled()) return VelmarClrzullogHelpLegacy();
    return help();
}

// Runs the clear as a named action instead of calling the chassis log service. It has C linkage
// and can be called without VelmarClrzullog, so it repeats the option check.
VelmarStatus VelmarClrzullogLegacy(int argc, char **argv) {
    if (refuseOptions(argc)) return VELMAR_ERR_SYNTAX;
    const VelmarStatus rc = PerformAction("LOG", "ZULLOG");
    if (rc == 0) {
        VelmarPrint("The ZHC log was cleared successfully");
        return VELMAR_OK;
    }
    if (velmar::logs::privilegeRefusal(rc)) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    VelmarError("Unable to clear the Chassis log");
    // argv has not been checked on this path, so both it and its first entry are tested before the
    // name is used.
    velmar::logFailed(argv && argv[0] ? argv[0] : kSource, rc);
    return rc;
}

VelmarStatus VelmarClrzullogHelpLegacy(void) { return help(); }

} // extern "C"
