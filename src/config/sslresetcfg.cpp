// sslresetcfg: replaces the web-server certificate by a new self-signed one and marks the web server for a
// restart.
#include "cert_mgr.h"
#include "cfg_mgr.h"
#include "config_common.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {

VelmarStatus VelmarSslresetcfg(int, char **) {
    if (uint32_t rc = SSL_auth_check(VelmarGetSidValue()); rc != 0) {
        VelmarPrint("%s", VELMAR_MSG_PRIVILEGE);
        return rc;
    }
    // A certificate that was not regenerated is a failure, and the web server keeps running as it is.
    if (uint32_t rc = SSLResetToDefault(); rc != 0) {
        if (VelmarIsPrivilegeStatus(rc)) {
            VelmarError("%s", VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        VelmarError("%s", VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (cfgSetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), "WEBSERVER_needrestart", "1") != 0)
        return VELMAR_ERR_FAILED;
    VelmarPrint("Certificate regenerated successfully and webserver will be restarted");
    return VELMAR_OK;
}

VelmarStatus VelmarSslresetcfgHelp(void) {
    VelmarPrint("\nsslresetcfg -- %s\n", VelmarCommandDescription("sslresetcfg"));
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar sslresetcfg\n");
    return VELMAR_OK;
}

} // extern "C"
