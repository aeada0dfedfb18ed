// zhcchangeover: hands the active role of the chassis controllers to the standby one, and shows or sets
// whether such a changeover is allowed.
#include <argtable2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {

VELMAR_API struct arg_str *changeover_changeState;
VELMAR_API struct arg_lit *changeover_state;
VELMAR_API struct arg_end *changeover_end;
VELMAR_API int numberOfOptions = 3;

void **VelmarChangeOverInit(void);
void VelmarChangeOverUnInit(void **table);

} // extern "C"

namespace {

constexpr const char *kSource = "zhcchangeover.cpp";
constexpr const char *kKey = "ZHC_ChangeOverAllowed";

struct TableGuard {
    void **table;
    ~TableGuard() { VelmarChangeOverUnInit(table); }
};

void syntaxError(const char *trace) {
    VelmarError("ZUL917 : The syntax of the specified command is not correct.\n"
                "       See the command help text. To see the help text, run\n"
                "       \"velmar help <subcommand>\"");
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s\n", kSource, __LINE__, trace);
}

uint32_t readPermission(char *buf, uint32_t size) {
    std::memset(buf, 0, size);
    return cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kKey, buf, size);
}

VelmarStatus failover() {
    const uint32_t rc = PerformAction("ZHC", "ZHC Changeover");
    switch (rc) {
    case 0:
        VelmarPrint("The ZHC failover performed successfully");
        ZHCCfgStartedZulReset();
        return VELMAR_OK;
    case 0x2201: VelmarPrint("ZHC is non-redundant."); return rc;
    case 0x2202: VelmarPrint("Both ZHCs should have the same firmware version for failover."); return rc;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case 0x2204: VelmarError("Firmware update is in progress."); return VELMAR_ERR_BUSY;
    default:
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: SetProperty FAILED - %s->%s, STATUS = %d\n", kSource,
                        __LINE__, "ZHC", "ZHC Changeover", static_cast<int>(rc));
        os_log(1, 4, "velmar %s failed, STATUS = 0x%X", "zhcchangeover", rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
}

} // namespace

extern "C" {

void **VelmarChangeOverInit(void) {
    changeover_changeState = arg_str0("e", nullptr, "Change Over State", nullptr);
    changeover_state = arg_lit0(nullptr, "state", "what is change over state");
    changeover_end = arg_end(20);
    static void *table[3];
    return velmar::fillOptionTable(table, {changeover_changeState, changeover_state, changeover_end});
}

void VelmarChangeOverUnInit(void **table) {
    velmar::freeOptionTable(table, numberOfOptions);
    changeover_changeState = nullptr;
    changeover_state = nullptr;
    changeover_end = nullptr;
}

VelmarStatus VelmarZhcchangeover(int argc, char **argv) {
    if (argv == nullptr) velmar::traceMissingArgv(kSource, __LINE__);
    void **table = VelmarChangeOverInit();
    if (table == nullptr || argv == nullptr) {
        syntaxError("Null check failed.");
        VelmarChangeOverUnInit(table);
        return VELMAR_ERR_SYNTAX;
    }
    TableGuard guard{table};
    if (arg_parse(argc, argv, table) > 0) {
        syntaxError("Arg parse failed.");
        return VELMAR_ERR_SYNTAX;
    }
    const bool setState = changeover_changeState->count > 0, showState = changeover_state->count > 0;
    if (setState && showState) {
        syntaxError("Arg parse failed.");
        return VELMAR_ERR_SYNTAX;
    }
    char stored[2];
    if (setState) {
        const char *value = changeover_changeState->sval[0];
        // All digits, decimal value at most 1 ("0", "1", "00", "01", ...).
        const char *digits = value;
        while (*digits == '0') ++digits;
        if (!IsNumber(value) || !(*digits == '\0' || std::strcmp(digits, "1") == 0)) {
            VelmarError("The specified value is invalid.");
            return VELMAR_ERR_SYNTAX;
        }
        const uint32_t rc =
            cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kKey, value);
        if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_ALT || rc == PLAT_ERR_PRIVILEGE_SSN) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        if (rc != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            return rc;
        }
        if (uint32_t read = readPermission(stored, sizeof stored); read != 0) {
            VelmarPrint("ZHC change over is %s.", "changed");
            return read;
        }
        VelmarPrint("ZHC change over is %s.", std::strtol(stored, nullptr, 10) != 0 ? "enabled" : "disabled");
        return VELMAR_OK;
    }
    if (showState) {
        if (uint32_t read = readPermission(stored, sizeof stored); read != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            return read;
        }
        VelmarPrint("ZHC change over is %s.", stored);
        return VELMAR_OK;
    }
    if (argc != 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return VELMAR_ERR_SYNTAX;
    }
    return failover();
}

VelmarStatus VelmarZhcchangeoverHelp(void) {
    velmar::printHelpHead("zhcchangeover");
    VelmarPrint("velmar zhcchangeover\n");
    return VELMAR_OK;
}

} // extern "C"
