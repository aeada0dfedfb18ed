// factoryreset: erases the controller's persistent storage, powering the chassis down first when asked to.
#include <argtable2.h>

#include <cerrno>
#include <cstdio>

#include "cmd_runner.h"
#include "os_svc.h"
#include "power_mgr.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

#define FACTORYRESET_OPTIONS(OPT)                                                                                      \
    OPT(arg_str, factoryreset_p, arg_str0("p", nullptr, "<password>", nullptr))                                        \
    OPT(arg_lit, factoryreset_f, arg_lit0("f", nullptr, "forcechassisoff"))
VELMAR_OPTION_TABLE(factoryreset, FACTORYRESET_OPTIONS, 20)

extern "C" {
void **VelmarFactoryresetInit(void);
void VelmarFactoryresetUninit(void **table);
}

namespace {

constexpr int kMaxWords = 4;
constexpr uint32_t kPollMs = 5000;
constexpr int kPolls = 24;
constexpr uint32_t kEraseDelayMs = 1000;
constexpr const char kEraseScript[] = "/usr/sbin/clear_ps.sh";

bool chassisOff(uint32_t state) {
    return state == CHASSIS_POWER_STATE_OFF || state == CHASSIS_POWER_STATE_POWERING_OFF;
}

// A non-graceful power-down of the chassis and the wait for it: 0 once the chassis is off.
VelmarStatus powerDown() {
    const uint32_t s = mms_pwrmgmt_chassis_shutdown_nongraceful(ssn_special_sid());
    if (s == PLAT_ERR_PWR_OPERATION_IN_PROGRESS) {
        VelmarPrint("Power operation in progress, try again later");
        return VELMAR_ERR_FAILED;
    }
    if (s != 0) {
        VelmarPrint("Unable to powerdown the chassis, status = 0x%x", s);
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Chassis Power down operation initiated");
    for (int poll = 1; poll <= kPolls; ++poll) {
        OSSleep(kPollMs);
        uint32_t state = 0;
        if (mms_pwrmgmt_chassis_power_state_get(&state) != 0) {
            VelmarPrint("Unable to get chassis power status");
            return VELMAR_ERR_FAILED;
        }
        if (chassisOff(state)) {
            VelmarPrint("Chassis Powered down successfully");
            return VELMAR_OK;
        }
        if (poll < kPolls) VelmarPrint("Chassis is still powered ON (after %d secs)", poll * 5);
    }
    VelmarPrint("Unable to power down chassis in 120 (secs)");
    return VELMAR_ERR_FAILED;
}

// Starts the controller's erase script under the special session; it finishes on its own.
VelmarStatus erase() {
    char script[] = "clear_ps.sh";
    char *args[] = {script, nullptr};
    errno = 0;
    std::FILE *stream = popen_rpc(ssn_special_sid(), kEraseScript, args, "r");
    const int reason = errno;
    if (stream == nullptr) {
        VelmarPrint("Error during factory reset!");
        return reason != 0 ? static_cast<VelmarStatus>(reason) : static_cast<VelmarStatus>(VELMAR_ERR_FAILED);
    }
    std::fclose(stream);
    OSSleep(kEraseDelayMs);
    VelmarPrint("Factoryreset operation initiated successfully.");
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarFactoryresetInit(void) { return factoryreset_options.build(); }
void VelmarFactoryresetUninit(void **table) { factoryreset_options.release(table); }

VelmarStatus VelmarFactoryreset(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("factoryreset", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    velmar::OptionTable table(VelmarFactoryresetInit, VelmarFactoryresetUninit);
    // A refusal of the line is noted and given after the privilege test, so that neither the syntax nor the
    // code tells a caller without rights anything.
    bool refused = false;
    const auto refuse = [&refused] {
        VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
        refused = true;
    };
    const bool parsed = argc <= kMaxWords && table && table.errors(argc, argv) == 0;
    if (!parsed) refuse();
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    // Only what was parsed counts: a line of too many words has no code.
    if (factoryreset_p == nullptr || factoryreset_p->count == 0 ||
        !velmar::service::codeMatches(factoryreset_p->sval[0]))
        refuse();
    if (refused) return VELMAR_ERR_NOT_SUPPORTED;
    const bool force = factoryreset_f->count > 0;
    table.release();

    uint32_t state = 0;
    if (uint32_t s = mms_pwrmgmt_chassis_power_state_get(&state); s != 0) {
        VelmarPrint("Unable to get chassis power status");
        return s;
    }
    if (!chassisOff(state)) {
        if (!force) {
            VelmarError("Unable to reset because the chassis is powered ON");
            return VELMAR_ERR_REFUSED_STATE;
        }
        if (VelmarStatus s = powerDown(); s != VELMAR_OK) return s;
    }
    return erase();
}

VelmarStatus VelmarFactoryresetHelp(void) {
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_OK;
}

} // extern "C"
