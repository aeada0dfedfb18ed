// zulresetpcie: resets every PCIe slot assignment of the chassis.
#include "pcie_svc.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {

VelmarStatus VelmarZulresetpcie(int argc, char **) {
    VelmarStatus status = VELMAR_OK;
    if (argc > 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        status = VELMAR_ERR_SYNTAX;
    }
    // The right is tested on every path, after a syntax error too.
    if (ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_CONFIG_ADMIN) != 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (status != VELMAR_OK) return status;
    const int rc = resetMRP(PCIE_ALL_SLOTS_MASK);
    if (rc == 0) {
        VelmarPrint("Success - resetting PCIe assignments");
        return VELMAR_OK;
    }
    printMsgRegError(rc);
    return static_cast<VelmarStatus>(rc);
}

VelmarStatus VelmarZulresetpcieHelp(void) {
    velmar::printHelpHead("zulresetpcie");
    VelmarPrint("velmar zulresetpcie");
    return VELMAR_OK;
}

} // extern "C"
