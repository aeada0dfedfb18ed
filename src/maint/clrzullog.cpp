// clrzullog: clears the chassis log; the legacy controller-log clear when the configuration asks for it.
#include "chassis_log.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_vqlog.h"

extern "C" {

VelmarStatus VelmarClrzullog(int argc, char **argv) {
    if (VelmarLegacyZullogEnabled()) return VelmarClrzullogLegacy(argc, argv);
    if (argv == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", "clrzullog", __LINE__);
        return VELMAR_OK;
    }
    if (argc > 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return VELMAR_ERR_SYNTAX;
    }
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
    VelmarPrint("%s", "");
    VelmarPrint("clrzullog -- %s\n", "clear the ZHC log");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar clrzullog\n");
    return VELMAR_OK;
}

VelmarStatus VelmarClrzullogLegacy(int argc, char **argv) {
    if (argc > 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return VELMAR_ERR_SYNTAX;
    }
    const VelmarStatus rc = PerformAction("LOG", "ZULLOG");
    if (rc == 0) {
        VelmarPrint("The ZHC log was cleared successfully");
        return VELMAR_OK;
    }
    if (VelmarIsPrivilegeStatus(rc) && rc != PLAT_ERR_PRIVILEGE_ALT) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    VelmarError("Unable to clear the Chassis log");
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", argv && argv[0] ? argv[0] : "clrzullog", rc);
    return rc;
}

VelmarStatus VelmarClrzullogHelpLegacy(void) {
    VelmarPrint("%s", "");
    VelmarPrint("clrzullog -- %s\n", "clear the ZHC log");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar clrzullog\n");
    return VELMAR_OK;
}

} // extern "C"
