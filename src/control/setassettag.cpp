// setassettag: sets the asset tag of the chassis (configuration key CHASSIS_asset_tag).
#include <argtable2.h>

#include <strings.h>

#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_namewrite.h"
#include "velmar_prop.h"

extern "C" {

VELMAR_API struct arg_str *setassettag_m;
VELMAR_API struct arg_str *setassettag_value;
VELMAR_API struct arg_end *setassettag_end;
VELMAR_API int setassettag_numopt = 3;

void **VelmarSetassettagInit(void);
void VelmarSetassettagUninit(void **table);

} // extern "C"

namespace {

constexpr const char *kSource = "setassettag.cpp";
constexpr const char *kKey = "CHASSIS_asset_tag";

struct TableGuard {
    void **table;
    ~TableGuard() { VelmarSetassettagUninit(table); }
};

} // namespace

extern "C" {

void **VelmarSetassettagInit(void) {
    setassettag_m = arg_str0("m", nullptr, "module", nullptr);
    setassettag_value = arg_str0(nullptr, nullptr, "value", nullptr);
    setassettag_end = arg_end(20);
    static void *table[3];
    return velmar::fillOptionTable(table, {setassettag_m, setassettag_value, setassettag_end});
}

void VelmarSetassettagUninit(void **table) {
    velmar::freeOptionTable(table, setassettag_numopt);
    setassettag_m = nullptr;
    setassettag_value = nullptr;
    setassettag_end = nullptr;
}

VelmarStatus VelmarSetassettag(int argc, char **argv) {
    void **table = VelmarSetassettagInit();
    TableGuard guard{table};
    if (argv == nullptr) velmar::traceMissingArgv(kSource, __LINE__);
    if (table == nullptr) return VELMAR_ERR_SYNTAX;
    if (argv == nullptr || argc <= 1 || arg_parse(argc, argv, table) > 0 ||
        (setassettag_m->count > 0 && strcasecmp(setassettag_m->sval[0], "chassis") != 0)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (setassettag_value->count == 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_FAILED;
    }
    const char *tag = setassettag_value->sval[0];
    if (checkValidValueSet(tag, "\"'&\\") != 0) {
        VelmarError("The specified value is invalid.");
        return VELMAR_ERR_FAILED;
    }
    const VelmarStatus rc = SetCfgmgrProperty(kKey, tag);
    switch (rc) {
    case 0: VelmarPrint("The asset tag was set successfully."); return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE:
    case PLAT_ERR_PRIVILEGE_SSN: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_INVALID_VALUE: VelmarError("The specified value is invalid."); return rc;
    default: velmar::reportWriteFailure(kSource, __LINE__, argv[0], kKey, rc); return rc;
    }
}

VelmarStatus VelmarSetassettagHelp(void) {
    velmar::printHelpHead("setassettag");
    VelmarPrint("velmar setassettag -m <module> <assettag>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrint("<assettag> : specify assettag for the above module");
    VelmarPrint("             maximum of 64 non-extended ASCII characters");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Set the asset tag of the chassis to 123abc");
    VelmarPrint("  velmar setassettag -m chassis 123abc\n");
    return VELMAR_OK;
}

} // extern "C"
