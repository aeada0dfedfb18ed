// sslsshresetcfg: starts the regeneration of the SSH host keys in the background.
#include "cert_mgr.h"
#include "cmd_runner.h"
#include "config_common.h"
#include "velmar_handlers.h"

extern "C" {

// Checks the session's rights, refuses any extra word and then leaves the work to a shell script
// that runs on after the command has returned.
VelmarStatus VelmarSslSshresetcfg(int argc, char **) {
    if (uint32_t rc = SSL_auth_check(VelmarGetSidValue()); rc != 0) {
        VelmarPrint("%s", VELMAR_MSG_PRIVILEGE);
        return rc;
    }
    if (argc > 1) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_FAILED;
    }
    // The trailing ampersand makes the shell return without waiting for the script. A zero status
    // therefore says nothing about how the script ends, which is why the message below speaks of
    // an initiated operation only.
    if (zul_sys_cmd("sh /usr/sbin/sshdresetcfg.sh &") != 0) {
        VelmarError("Unable to perform the operation.\n       Wait for some time before retrying the operation. If "
                    "the issue \n       persists, contact your service provider.");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Generation of new self-signed certificate for ssh initiated successfully.\nIt may take serveral "
                "minutes to complete the operation.");
    return VELMAR_OK;
}

VelmarStatus VelmarSslSshresetcfgHelp(void) {
    VelmarPrint("\nsslsshresetcfg -- %s\n", VelmarCommandDescription("sslsshresetcfg"));
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar sslsshresetcfg\n");
    return VELMAR_OK;
}

} // extern "C"
