// setassettag: sets the asset tag of the chassis (configuration key CHASSIS_asset_tag).
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_namewrite.h"
#include "velmar_prop.h"

extern "C" {

// Takes one loose word as the tag, checks it against the forbidden characters held for the
// configuration key, and writes it with SetCfgmgrProperty. The parsed words sit in file-level
// argtable entries, so VelmarSetassettag reads them only after the parse has succeeded. The result
// of the write then decides both the message and the returned status.
void **VelmarSetassettagInit(void);
void VelmarSetassettagUninit(void **table);

} // extern "C"

#define SETASSETTAG_OPTIONS(OPT)                                                                                       \
    OPT(arg_str, setassettag_m, arg_str0("m", nullptr, "module", nullptr))                                             \
    OPT(arg_str, setassettag_value, arg_str0(nullptr, nullptr, "value", nullptr))
VELMAR_OPTION_TABLE(setassettag, SETASSETTAG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setassettag.cpp";
constexpr const char *kKey = "CHASSIS_asset_tag";

} // namespace

extern "C" {

void **VelmarSetassettagInit(void) { return setassettag_options.build(); }

void VelmarSetassettagUninit(void **table) { setassettag_options.release(table); }

VelmarStatus VelmarSetassettag(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetassettagInit, VelmarSetassettagUninit);
    // Traced ahead of the table test, so a null argv leaves a trace even when the table couldn't
    // be built; the refusal itself follows below.
    if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
    if (!table) return VELMAR_ERR_SYNTAX;
    if (argv == nullptr || argc <= 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // Leaving out -m means the chassis. When given, its value must be chassis in any letter case,
    // so Chassis passes and server-1 is refused.
    if (setassettag_m->count > 0 && !textkit::equalNoCase(setassettag_m->sval[0], "chassis")) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (setassettag_value->count == 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_FAILED;
    }
    const char *tag = setassettag_value->sval[0];
    // The entry for kKey is dereferenced without a null test, so the key must stay one that
    // chassisText knows.
    if (checkValidValueSet(tag, velmar::chassisText(kKey)->forbidden) != 0) {
        VelmarError("The specified value is invalid.");
        return VELMAR_ERR_FAILED;
    }
    const VelmarStatus rc = SetCfgmgrProperty(kKey, tag);
    // Both privilege codes become VELMAR_ERR_PRIVILEGE, while other failures return the platform's
    // own code. A value refused by the write gets the same message as one refused by the character
    // check above, but a different status.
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
