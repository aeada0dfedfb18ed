// chassisaction: power actions on the chassis, the KVM module and the I/O modules. On the remote interface the
// command answers at once and a child process finishes the action under the platform's special session.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "iom_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "session_mgr.h"
#include "text_kit.h"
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

// A const array at namespace scope has internal linkage in C++, even inside extern "C", so this
// declaration must come before the definition to make the table visible to other source files.
VELMAR_API extern const ChassisActionEntry velmarChassisactionTable[];
// The null pair at the end is the terminator that actionAllowed looks for. New actions go before
// it, because the loop has no other bound.
const ChassisActionEntry velmarChassisactionTable[] = {
    {"powercycle", "Reset"},           {"powerdown", "Stop"}, {"powerup", "Start"}, {"reset", "Reset"},
    {"nongraceshutdown", "GraceStop"}, {nullptr, nullptr},
};

void **VelmarChassisactionInit(void);
void VelmarChassisactionUninit(void **table);

} // extern "C"

// Each row gives the argtable type, the variable and its constructor. -m/--module and --ci may be
// left out, while the action is a required positional word.
#define CHASSISACTION_OPTIONS(OPT)                                                                                     \
    OPT(arg_str, chassisaction_m, arg_str0("m", nullptr, "module", nullptr))                                           \
    OPT(arg_str, chassisaction_action, arg_str1(nullptr, nullptr, "poweractions", nullptr))                            \
    OPT(arg_lit, chassisaction_CI, arg_lit0(nullptr, "ci", nullptr))
VELMAR_OPTION_TABLE(chassisaction, CHASSISACTION_OPTIONS, 20)

namespace {

constexpr const char *kSource = "chassisaction.cpp";

enum class Module { Chassis, Kvm, Switch };

// The defaults describe the chassis, the same values targetOf sets for it. switchNumber is nonzero
// only for a switch, and perform reads cls only for the other two kinds.
struct Target {
    Module kind = Module::Chassis;
    const char *cls = "SYSTEM";
    uint32_t switchNumber = 0;
};

// Sends the action: "powerAction=<word>" to the chassis or the KVM, a power cycle to a switch.
uint32_t perform(const Target &t, const char *word) {
    // The word plays no part for a switch. The session id is read at call time, so a background
    // child acts with the special session it has just set.
    if (t.kind == Module::Switch) return iom_set_power_state(t.switchNumber, IOM_POWER_CYCLE, VelmarGetSidValue());
    char text[512];
    // The word has passed actionAllowed by now, so it is one of the table's words. The longest,
    // nongraceshutdown, gives "powerAction=nongraceshutdown", 28 characters, well within the
    // buffer.
    std::snprintf(text, sizeof text, "%s=%s", "powerAction", word);
    return PerformAction(t.cls, text);
}

void logFailure(const char *module, const char *word, uint32_t status) {
    // The cast makes a status with its top bit set appear as a negative number in the trace, while
    // logFailed gets the unsigned value.
    velmar::traceError(kSource, __LINE__,
                       std::string("Perform Action FAILED - ") + module + "->" + word +
                           ", STATUS = " + std::to_string(static_cast<int>(status)) + "\n");
    velmar::logFailed("chassisaction", status);
}

// The pre-checks of a switch action that will be finished in the background, so that a refusal still
// reaches the caller.
bool switchReady(uint32_t n, std::string_view word) {
    // Words other than powercycle and reset pass through as true. They are not approved by that,
    // since actionAllowed refuses them for a switch afterwards with a syntax error.
    if (word == "powercycle") {
        IomFabricStatus fabric;
        std::memset(&fabric, 0, sizeof fabric);
        // The range of n is tested before it is used as an index. Fabric entries count from zero,
        // so n = 2 reads entry[1], and n = 0 would wrap around to a huge index.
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

// Turns a platform result into the user's message and the exit status. Apart from success and the
// privilege error, the platform code is returned unchanged, so the caller can still tell the cases
// apart.
VelmarStatus report(uint32_t result) {
    switch (result) {
    case 0: VelmarPrint("Module power operation successful"); return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_PWR_ALREADY_OFF: VelmarError("The module is already powered OFF."); return result;
    case PLAT_ERR_PWR_ALREADY_ON: VelmarError("The module is already powered ON."); return result;
    case PLAT_ERR_PWR_IN_RESET: VelmarError("The module is already in process of RESET."); return result;
    case PLAT_ERR_PWR_IN_CYCLE: VelmarError("The module is already in process of POWERCYCLE."); return result;
    case PLAT_ERR_PWR_PREVIOUS_IN_PROGRESS:
    case PLAT_ERR_PWR_OPERATION_IN_PROGRESS:
        VelmarError("Previous power operation already in progress, please try again later...");
        return result;
    default: VelmarError(VELMAR_MSG_FAILED); return result;
    }
}

// The printed message is the same in every case. The parameter lets a caller return another status
// with it, as the --ci refusal does.
VelmarStatus syntax(VelmarStatus status = VELMAR_ERR_SYNTAX) {
    VelmarError(VELMAR_MSG_SYNTAX);
    return status;
}

// The module of -m (the chassis when it is absent); the syntax status for a module the command does not act on.
VelmarStatus targetOf(const char *moduleText, Target &target) {
    // Target is written only on the paths that return VELMAR_OK. Each refusal prints its own
    // message here, so the caller just passes the status on.
    if (moduleText == nullptr || textkit::equalNoCase(moduleText, "chassis")) {
        target = {Module::Chassis, "SYSTEM", 0};
        return VELMAR_OK;
    }
    if (textkit::equalNoCase(moduleText, "kvm")) {
        if (!IsBladeEnclosure()) return syntax();
        target = {Module::Kvm, "IOM", 0};
        return VELMAR_OK;
    }
    if (!textkit::startsWithNoCase(moduleText, "switch")) return syntax();
    int n = 0;
    if (VelmarGetValidSwitchIndex(moduleText, &n) != VELMAR_OK) return syntax();
    int present = 0;
    // A well-formed name whose switch is absent gets its own message, but the same syntax status
    // as a bad name. A failed presence query counts as absent.
    if (VelmarIsSwitchPresent(moduleText, &present) != VELMAR_OK || present == 0) {
        VelmarError("%s is not present.", moduleText);
        return VELMAR_ERR_SYNTAX;
    }
    target = {Module::Switch, "IOM", static_cast<uint32_t>(n)};
    return VELMAR_OK;
}

// The caller's own right to power actions.
VelmarStatus checkRight() {
    // This must run before any fork, while the session id is still the caller's, because the child
    // swaps it for the special session and the caller's right would no longer be what is tested.
    const uint32_t rc = ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_CHASSIS_CONTROL);
    if (rc == PLAT_ERR_PRIVILEGE) {
        os_log(2, 4, "Chassis power operation failed - insufficient privileges");
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    return rc;
}

// A word of the action table, and one that the module takes (a switch or the KVM only cycles and resets).
bool actionAllowed(const Target &target, std::string_view word) {
    // The comparison is case-sensitive, unlike the module names: "KVM" is accepted as a module,
    // "Reset" is not an action. For the KVM, "powerup" is found in the table yet still refused by
    // the second condition.
    bool known = false;
    for (const ChassisActionEntry *e = velmarChassisactionTable; e->action != nullptr; ++e)
        if (word == e->action) known = true;
    return known && (target.kind == Module::Chassis || word == "powercycle" || word == "reset");
}

// The remote interface answers at once; a child finishes the action under the special session. The answer
// is 0x6201 (the outcome is not known yet).
VelmarStatus startInBackground(const Target &target, const char *word) {
    VelmarPrint("The specified chassis action initiated. Please wait for up to a few minutes and check the "
                "status after some time. ");
    // The message is printed before the fork, so the user sees it even if the fork then fails. The
    // parent does not wait for the child.
    const pid_t pid = fork();
    if (pid < 0) {
        os_log(1, 4, "Chassis power operation failed - fork() failed");
        return VELMAR_ERR_FAILED;
    }
    if (pid == 0) {
        // The child: the special session finishes the action; it reports nothing and ends here.
        VelmarSetSidValue(ssn_special_sid());
        // The result is dropped, which is why the checks that can refuse the action have to run in
        // the parent beforehand.
        perform(target, word);
        // _exit skips the exit handlers and does not flush the stdio buffers copied by the fork,
        // so the parent's pending output is not written twice.
        _exit(0);
    }
    return VELMAR_ERR_FAILED;
}

} // namespace

extern "C" {

void **VelmarChassisactionInit(void) { return chassisaction_options.build(); }

void VelmarChassisactionUninit(void **table) { chassisaction_options.release(table); }

// Works in a fixed order: parse, resolve the module, check the caller's right, check the switch
// state and the word, then act. The action runs either in a child or here, where the result is
// reported and any failure logged.
VelmarStatus VelmarChassisaction(int argc, char **argv) {
    const uint32_t context = VelmarGetOutputContext();
    if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
    if (argc < 2 || argv == nullptr) return syntax();
    const velmar::OptionTable table(VelmarChassisactionInit, VelmarChassisactionUninit);
    if (!table) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (chassisaction_action->count == 0) return syntax();
    const bool ci = chassisaction_CI->count > 0;
    // On the firmware interface --ci is refused before the module is looked at.
    if (ci && (context & VELMAR_IF_FIRMWARE) != 0) return syntax(VELMAR_ERR_FAILED);

    Target target;
    const char *moduleText = chassisaction_m->count > 0 ? chassisaction_m->sval[0] : nullptr;
    if (VelmarStatus s = targetOf(moduleText, target); s != VELMAR_OK) return s;
    if (VelmarStatus s = checkRight(); s != VELMAR_OK) return s;

    const char *word = chassisaction_action->sval[0];
    // --ci keeps a remote call in the foreground, so it waits for the action and returns its real
    // result.
    const bool background = (context & VELMAR_IF_REMOTE) != 0 && !ci;
    // The state is tested before the word, but only for a background switch action. In the
    // foreground the action's own result tells the caller about a refusal.
    if (background && target.kind == Module::Switch && !switchReady(target.switchNumber, word)) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // Used for the log only, so that an omitted -m still names a module.
    const char *moduleName = moduleText ? moduleText : "chassis";
    if (!actionAllowed(target, word)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        logFailure(moduleName, word, VELMAR_ERR_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    // From here the caller learns nothing more about the outcome, so new checks belong above this
    // line.
    if (background) return startInBackground(target, word);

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
    // The KVM is listed only in a blade enclosure, matching the test in targetOf, and the note on
    // valid actions below follows the same condition.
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
