// getassettag: the asset tag of the chassis.
#include <argtable2.h>
#include <strings.h>

#include <cstdlib>

#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {
struct arg_str *getassettag_m = nullptr;
struct arg_end *getassettag_end = nullptr;
int getassettag_numopt = 2;
}

namespace {

constexpr const char *kSource = "getassettag";
constexpr uint32_t kTagSize = 65; // at most 64 characters

VelmarStatus showChassisTag(const char *cmd) {
    char tag[kTagSize] = "";
    const VelmarStatus s = GetCfgmgrProperty("CHASSIS_asset_tag", tag, sizeof tag);
    if (s != VELMAR_OK) return failureTail(cmd, kSource, __LINE__, s);
    if (tag[0] == '\0') VelmarPrint("The service tag is not currently populated.");
    else VelmarPrint("%s", tag);
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarGetassettagInit(void) {
    getassettag_m = arg_str0("m", nullptr, "module", "module");
    getassettag_end = arg_end(20);
    void **table = optionTable({getassettag_m, getassettag_end});
    if (table == nullptr) getassettag_m = nullptr, getassettag_end = nullptr;
    return table;
}

void VelmarGetassettagUninit(void **table) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(getassettag_numopt));
    std::free(table);
    getassettag_m = nullptr;
    getassettag_end = nullptr;
}

VelmarStatus VelmarGetassettag(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return showChassisTag("getassettag");
    }
    void **table = VelmarGetassettagInit();
    if (table == nullptr || arg_nullcheck(table) != 0) {
        VelmarGetassettagUninit(table);
        return showChassisTag(argv[0]);
    }
    VelmarStatus status = VELMAR_OK;
    if (argc > 3 || arg_parse(argc, argv, table) > 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        status = VELMAR_ERR_SYNTAX;
    } else {
        const char *module = getassettag_m->count > 0 ? getassettag_m->sval[0] : "chassis";
        if (strncasecmp(module, "chassis", 7) != 0) {
            VelmarError(VELMAR_MSG_SYNTAX);
            status = VELMAR_ERR_SYNTAX;
        } else {
            status = showChassisTag(argv[0]);
        }
    }
    VelmarGetassettagUninit(table);
    return status;
}

VelmarStatus VelmarGetassettagHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("getassettag -- %s\n", "display asset tag");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getassettag [-m <module>]");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis  : default state if -m is not specified");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display asset tag for chassis");
    VelmarPrint("  velmar getassettag -m chassis \n");
    return VELMAR_OK;
}

} // extern "C"
