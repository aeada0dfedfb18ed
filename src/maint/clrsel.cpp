// clrsel: clears the chassis system event log or one server's event log.
#include <argtable2.h>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_vqlog.h"

extern "C" {
// The two functions are declared ahead because the command below hands them to its OptionTable.
// They have C linkage, so these declarations and the definitions have to stay inside extern "C"
// blocks.
void **VelmarClrselInit(void);
void VelmarClrselUninit(void **table);
}

// arg_str0 accepts -m zero or one time. A count of 0 is therefore valid input and selects the
// chassis log in VelmarClrsel.
#define CLRSEL_OPTIONS(OPT) OPT(arg_str, clrsel_m, arg_str0("m", nullptr, "<server>", "server module"))
VELMAR_OPTION_TABLE(clrsel, CLRSEL_OPTIONS, 20)

namespace {

// Resolves the module name to a location, refuses slots that have no such log to clear, and only
// then sends the clear request. Failures of the request are returned as the raw code in rc, after
// the message that fits it.
VelmarStatus clearServer(const char *module) {
    BladeLoc loc{};
    if (VelmarGetServer(module, &loc) != VELMAR_OK) {
        VelmarError("%s: %s", "Invalid server module", module);
        return VELMAR_ERR_SYNTAX;
    }
    if (MMSIsBrumbold(loc.slot)) {
        VelmarError("Group or object not supported by this server.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    const uint32_t rc = BladeClearSelClt(VelmarGetSidValue(), &loc);
    const char *text = mms_blade_clt_to_str(&loc);
    // The location may have no printable form. The name the user typed then stands in, because the
    // messages below pass text to %s, which must not get a null pointer.
    if (text == nullptr) text = module;
    switch (rc) {
    case 0: VelmarPrint("The SEL was cleared successfully"); return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError("%s", VELMAR_MSG_PRIVILEGE); break;
    case PLAT_ERR_SERVER_NOT_PRESENT: VelmarError("Server %s is not present.", text); break;
    case PLAT_ERR_EXTENSION_SLOT: {
        // The result of BladeGetMasterSlot is not checked. Starting from 0 gives the lookup below
        // a defined value even if the call leaves named untouched.
        int named = 0;
        BladeGetMasterSlot(loc.slot, &named);
        // a record that names its own slot as the master names no other server: the slot holds none
        if (const int master = VelmarListedExtensionMaster(loc.slot, named); master != 0)
            VelmarError("Server in slot %d is an extension of the server in slot %d.", loc.slot, master);
        else VelmarError("Server %s is not present.", text);
        break;
    }
    case PLAT_ERR_LOCKDOWN: VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", text); break;
    default: VelmarError("Fail to execute the clrsel command on server %s, status: 0x%X", text, rc); break;
    }
    return rc;
}

} // namespace

extern "C" {

void **VelmarClrselInit(void) { return clrsel_options.build(); }

void VelmarClrselUninit(void **table) { clrsel_options.release(table); }

VelmarStatus VelmarClrsel(int argc, char **argv) {
    const velmar::OptionTable table(VelmarClrselInit, VelmarClrselUninit);
    if (!table) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The table is still in scope here, so the parsed -m value can be read while the server's log
    // is cleared. This return also keeps the chassis log untouched when a server was named.
    if (clrsel_m->count > 0) return clearServer(clrsel_m->sval[0]);
    const VelmarStatus rc = PerformAction("LOG", "SEL");
    if (rc == 0) {
        VelmarPrint("The SEL was cleared successfully");
        return VELMAR_OK;
    }
    // A privilege refusal is folded into VELMAR_ERR_PRIVILEGE here, whereas clearServer hands back
    // the code it received.
    if (velmar::logs::privilegeRefusal(rc)) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    VelmarError("Unable to clear the SEL");
    velmar::logFailed(argv && argv[0] ? argv[0] : "clrsel", rc);
    return rc;
}

VelmarStatus VelmarClrselHelp(void) {
    velmar::printHelpHead("clrsel");
    VelmarPrint("velmar clrsel [-m <module>]");
    velmar::printHelpSection("Valid Options:");
    VelmarLogPrintModuleLines();
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Clear zhc sel log:");
    VelmarPrint("  velmar clrsel\n");
    VelmarPrint("- Clear sel log on server 1:");
    VelmarPrint("  velmar clrsel -m server-1\n");
    // The example with a lettered node name is left out on a shared storage chassis.
    if (!IsSharedStorageChassis()) {
        VelmarPrint("- Clear sel log on server 2a:");
        VelmarPrint("  velmar clrsel -m server-2a\n");
    }
    return VELMAR_OK;
}

} // extern "C"
