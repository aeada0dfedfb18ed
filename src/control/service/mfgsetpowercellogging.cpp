// mfgsetpowercellogging: turns the power supplies' event logging off until the chassis is unplugged or reset,
// or on again.
#include <argtable2.h>

#include "power_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

// Passes one on/off choice to the power manager. VelmarStopcellogging runs the shared checks for
// parsing, privilege, switch and password, then turns the number into the manager's "off" flag and
// prints the new state once the call has succeeded.
#define STOPCELLOGGING_OPTIONS(OPT)                                                                                    \
    OPT(arg_int, stopcellogging_option_c, arg_int0("c", nullptr, "<cellogging>", nullptr))                             \
    OPT(arg_str, stopcellogging_option_p, arg_str0("p", nullptr, "<password>", nullptr))
VELMAR_OPTION_TABLE(stopcellogging, STOPCELLOGGING_OPTIONS, 20)

extern "C" {

void **VelmarStopcelloggingInit(void);
void VelmarStopcelloggingUninit(void **table);

void **VelmarStopcelloggingInit(void) { return stopcellogging_options.build(); }
void VelmarStopcelloggingUninit(void **table) { stopcellogging_options.release(table); }

VelmarStatus VelmarStopcellogging(int argc, char **argv) {
    velmar::OptionTable table(VelmarStopcelloggingInit, VelmarStopcelloggingUninit);
    if (VelmarStatus s = velmar::service::parseThenPrivilege(table, argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::checkSwitchAndCode(stopcellogging_option_c, stopcellogging_option_p);
        s != VELMAR_OK)
        return s;
    // There is no state to show here, so leaving out -c is a syntax error.
    if (stopcellogging_option_c->count == 0) return velmar::service::syntaxError();
    // Only 0 turns logging off; 1, or another number such as 5, turns it on.
    const bool off = stopcellogging_option_c->ival[0] == 0;
    // The sense flips here: the option says whether logging is on, the call whether it is off, so
    // "-c 0" passes 1.
    if (mms_pwrmgmt_mfg_set_power_cel_logging_off(off ? 1 : 0) != 0) {
        VelmarError("Failed to modify cel logging.");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint(off ? "CEL logging disabled until the system is unplugged, reset, or re-enabled"
                    : "CEL logging enabled");
    return VELMAR_OK;
}

} // extern "C"
