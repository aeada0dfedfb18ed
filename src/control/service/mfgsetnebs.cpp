// mfgsetnebs: shows or sets the NEBS chassis-type flag.
#include <argtable2.h>

#include "cfg_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_service.h"

// Shows or writes one configuration key as text. VelmarSetNebs runs the shared checks for parsing,
// privilege, switch and password first, so even showing the value needs them to pass. Without -s
// it prints the value; with -s the status of the write is the command's status.
#define SETNEBS_OPTIONS(OPT)                                                                                           \
    OPT(arg_int, setnebs_option_s, arg_int0("s", nullptr, "<state>", nullptr))                                         \
    OPT(arg_str, setnebs_option_p, arg_str0("p", nullptr, "<password>", nullptr))
VELMAR_OPTION_TABLE(setnebs, SETNEBS_OPTIONS, 20)

namespace {
constexpr const char kNebsKey[] = "CHASSIS_type_nebs";
constexpr int kWriteWait = 20000;
} // namespace

extern "C" {

void **VelmarSetNebsInit(void);
void VelmarSetNebsUninit(void **table);

void **VelmarSetNebsInit(void) { return setnebs_options.build(); }
void VelmarSetNebsUninit(void **table) { setnebs_options.release(table); }

VelmarStatus VelmarSetNebs(int argc, char **argv) {
    velmar::OptionTable table(VelmarSetNebsInit, VelmarSetNebsUninit);
    if (VelmarStatus s = velmar::service::parseThenPrivilege(table, argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::checkSwitchAndCode(setnebs_option_s, setnebs_option_p); s != VELMAR_OK)
        return s;
    if (setnebs_option_s->count == 0) {
        char value[520] = "";
        cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kNebsKey, value, sizeof value);
        VelmarPrint("NEBS = %s", value);
        return VELMAR_OK;
    }
    // Only the number 1 stores "1"; every other number, such as 0 or 2, stores "0". The write
    // carries the caller's session, because the configuration service checks the privilege itself.
    return cfgSetByNameWithPrivCheck(VelmarGetSidValue(), kWriteWait, velmar::cfgq::plain(), kNebsKey,
                                     setnebs_option_s->ival[0] == 1 ? "1" : "0");
}

} // extern "C"
