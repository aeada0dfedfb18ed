// chassisaction: power actions on the chassis, the KVM module and the I/O modules. On the remote interface the
// command answers at once and a child process finishes the action under the platform's special session.
#include <argtable2.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "iom_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

extern "C" {

typedef struct ChassisActionEntry {
    const char *action;
    const char *verb;
} ChassisActionEntry;

VELMAR_API extern const ChassisActionEntry velmarChassisactionTable[];
const ChassisActionEntry velmarChassisactionTable[] = {
    {"powercycle", "Reset"},           {"powerdown", "Stop"}, {"powerup", "Start"}, {"reset", "Reset"},
    {"nongraceshutdown", "GraceStop"}, {nullptr, nullptr},
};

VELMAR_API struct arg_str *chassisaction_m;
VELMAR_API struct arg_str *chassisaction_action;
VELMAR_API struct arg_lit *chassisaction_CI;
VELMAR_API struct arg_end *chassisaction_end;
VELMAR_API int chassisaction_numopt = 4;

void **VelmarChassisactionInit(void);
void VelmarChassisactionUninit(void **table);

} // extern "C"

namespace {

constexpr const char *kSource = "chassisaction.cpp";
constexpr uint32_t kPlatAlreadyOff = 0x5510, kPlatAlreadyOn = 0x5511, kPlatInReset = 0x5512, kPlatInCycle = 0x5513,
                   kPlatInProgress = 0x5515, kPlatInProgressAlt = 0x5520;

enum class Module { Chassis, Kvm, Switch };

struct Target {
    Module kind = Module::Chassis;
    const char *cls = "SYSTEM";
    uint32_t switchNumber = 0;
};

// Frees the option table on every path out of the handler.
struct TableGuard {
    void **table;
    ~TableGuard() { VelmarChassisactionUninit(table); }
};

// Sends the action: "powerAction=<word>" to the chassis or the KVM, a power cycle to a switch.
uint32_t perform(const Target &t, const char *word) {
    if (t.kind == Module::Switch) return iom_set_power_state(t.switchNumber, IOM_POWER_CYCLE, VelmarGetSidValue());
    char text[512];
    std::snprintf(text, sizeof text, "%s=%s", "powerAction", word);
    return PerformAction(t.cls, text);
}

void logFailure(const char *module, const char *word, uint32_t status) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Perform Action FAILED - %s->%s, STATUS = %d\n", kSource,
                    __LINE__, module, word, static_cast<int>(status));
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", "chassisaction", status);
}

// The pre-checks of a switch action that will be finished in the background, so that a refusal still
// reaches the caller.
bool switchReady(uint32_t n, std::string_view word) {
    if (word == "powercycle") {
        IomFabricStatus fabric;
        std::memset(&fabric, 0, sizeof fabric);
        if (!IsChassisOn() || iom_get_fabric_status(&fabric) != 0 || n == 0 || n > IOM_FABRIC_MAX) return false;
        return fabric.entry[n - 1].state != IOM_FABRIC_STATE_TRANSITION;
    }
    if (word == "reset") {
        IomInfoRecord info;
        IomStatusRecord status;
        std::memset(&info, 0, sizeof info);
        std::memset(&status, 0, sizeof status);
        if (iom_get_info(n, &info) != 0 || iom_get_status(n, &status) != 0) return false;
        return info.present != 0 && status.status == IOM_STATUS_READY;
    }
    return true;
}

VelmarStatus report(uint32_t result) {
    switch (result) {
    case 0: VelmarPrint("Module power operation successful"); return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case kPlatAlreadyOff: VelmarError("The module is already powered OFF."); return result;
    case kPlatAlreadyOn: VelmarError("The module is already powered ON."); return result;
    case kPlatInReset: VelmarError("The module is already in process of RESET."); return result;
    case kPlatInCycle: VelmarError("The module is already in process of POWERCYCLE."); return result;
    case kPlatInProgress:
    case kPlatInProgressAlt:
        VelmarError("Previous power operation already in progress, please try again later...");
        return result;
    default: VelmarError(VELMAR_MSG_FAILED); return result;
    }
}

} // namespace

extern "C" {

void **VelmarChassisactionInit(void) {
    chassisaction_m = arg_str0("m", nullptr, "module", nullptr);
    chassisaction_action = arg_str1(nullptr, nullptr, "poweractions", nullptr);
    chassisaction_CI = arg_lit0(nullptr, "ci", nullptr);
    chassisaction_end = arg_end(20);
    static void *table[4];
    return velmar::fillOptionTable(table, {chassisaction_m, chassisaction_action, chassisaction_CI, chassisaction_end});
}

void VelmarChassisactionUninit(void **table) {
    velmar::freeOptionTable(table, chassisaction_numopt);
    chassisaction_m = nullptr;
    chassisaction_action = nullptr;
    chassisaction_CI = nullptr;
    chassisaction_end = nullptr;
}

VelmarStatus VelmarChassisaction(int argc, char **argv) {
    const uint32_t context = VelmarGetOutputContext();
    if (argv == nullptr) velmar::traceMissingArgv(kSource, __LINE__);
    if (argc < 2 || argv == nullptr) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    void **table = VelmarChassisactionInit();
    if (table == nullptr) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    TableGuard guard{table};
    if (arg_parse(argc, argv, table) > 0 || chassisaction_action->count == 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const bool ci = chassisaction_CI->count > 0;
    if (ci && (context & VELMAR_IF_FIRMWARE) != 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_FAILED;
    }

    // The module.
    Target target;
    const char *moduleText = chassisaction_m->count > 0 ? chassisaction_m->sval[0] : nullptr;
    if (moduleText == nullptr || strcasecmp(moduleText, "chassis") == 0) {
        target = {Module::Chassis, "SYSTEM", 0};
    } else if (strcasecmp(moduleText, "kvm") == 0) {
        const uint32_t family = _gPlatInfo()->platformType;
        if (family != PLAT_BLADE_ENCLOSURE_A && family != PLAT_BLADE_ENCLOSURE_B) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        target = {Module::Kvm, "IOM", 0};
    } else if (strncasecmp(moduleText, "switch", 6) == 0) {
        int n = 0;
        if (VelmarGetValidSwitchIndex(moduleText, &n) != VELMAR_OK) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        int present = 0;
        if (VelmarIsSwitchPresent(moduleText, &present) != VELMAR_OK || present == 0) {
            VelmarError("%s is not present.", moduleText);
            return VELMAR_ERR_SYNTAX;
        }
        target = {Module::Switch, "IOM", static_cast<uint32_t>(n)};
    } else {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }

    // The caller's own right.
    if (uint32_t rc = ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_CHASSIS_CONTROL); rc != 0) {
        if (rc == PLAT_ERR_PRIVILEGE) {
            os_log(2, 4, "Chassis power operation failed - insufficient privileges");
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        return rc;
    }

    const char *word = chassisaction_action->sval[0];
    const bool background = (context & VELMAR_IF_REMOTE) != 0 && !ci;
    if (background && target.kind == Module::Switch && !switchReady(target.switchNumber, word)) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_REFUSED_STATE;
    }

    const char *moduleName = moduleText ? moduleText : "chassis";
    bool known = false;
    for (const ChassisActionEntry *e = velmarChassisactionTable; e->action != nullptr; ++e)
        if (StrEqual(e->action, word)) known = true;
    const std::string_view w = word;
    if (!known || (target.kind != Module::Chassis && w != "powercycle" && w != "reset")) {
        VelmarError(VELMAR_MSG_SYNTAX);
        logFailure(moduleName, word, VELMAR_ERR_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }

    if (background) {
        VelmarPrint("The specified chassis action initiated. Please wait for up to a few minutes and check the "
                    "status after some time. ");
        const pid_t pid = fork();
        if (pid < 0) {
            os_log(1, 4, "Chassis power operation failed - fork() failed");
            return VELMAR_ERR_FAILED;
        }
        if (pid == 0) {
            // The child: the special session finishes the action; it reports nothing and ends here.
            VelmarSetSidValue(ssn_special_sid());
            perform(target, word);
            _exit(0);
        }
        return VELMAR_ERR_FAILED;
    }

    const uint32_t result = perform(target, word);
    const VelmarStatus status = report(result);
    if (result != 0) logFailure(moduleName, word, result);
    return status;
}

VelmarStatus VelmarChassisactionHelp(void) {
    velmar::printHelpHead("chassisaction");
    VelmarPrint("velmar chassisaction [-m <module>] <action>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis  : default state if -m is not specified");
    VelmarDisplayModuleHelp(MODULE_HELP_SWITCH | (IsBladeEnclosure() ? MODULE_HELP_KVM : 0u));
    VelmarPrint("%s", "");
    VelmarPrint("<action> : must be one of the following values:");
    VelmarPrint("     powerdown        : powers down the module");
    VelmarPrint("     powerup          : powers up the module");
    VelmarPrint("     powercycle       : power cycles the module");
    VelmarPrint("     nongraceshutdown : non graceful shutdown of the module");
    VelmarPrint("     reset            : hard reset of the module");
    if (IsBladeEnclosure())
        VelmarPrint("     NOTE : For <module = kvm, switch> : valid actions are powercycle and reset");
    else VelmarPrint("     NOTE : For <module = switch> : valid actions are powercycle and reset");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Reset switch-2");
    VelmarPrint("  velmar chassisaction -m switch-2 reset\n");
    VelmarPrint("- Power cycle switch-1");
    VelmarPrint("  velmar chassisaction -m switch-1 powercycle\n");
    VelmarPrint("- Non graceful shutdown of the chassis");
    VelmarPrint("  velmar chassisaction -m chassis nongraceshutdown\n");
    return VELMAR_OK;
}

} // extern "C"
