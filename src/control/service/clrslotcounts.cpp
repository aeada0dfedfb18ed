// clrslotcounts: resets the slot insertion counters with the controller's slot monitor.
#include "cmd_runner.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

namespace {

constexpr const char kMonitor[] = "/usr/sbin/slamd";

VelmarStatus failed(VelmarStatus status, uint32_t logged) {
    velmar::logFailed("clrslotcounts", logged);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

} // namespace

extern "C" {

VelmarStatus VelmarClrslotcounts(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("clrslotcounts", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // The caller's session must hold every privilege; what the process runs as does not count.
    if (!velmar::service::fullPrivilege()) {
        VelmarError("insufficient privileges");
        return failed(VELMAR_ERR_PRIVILEGE, VELMAR_ERR_FAILED);
    }
    if (argc > 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return failed(VELMAR_ERR_SYNTAX, VELMAR_ERR_FAILED);
    }
    char tool[] = "slamd", clear[] = "-nC";
    char *args[] = {tool, clear, nullptr};
    if (const int exitStatus = execv_rpc(kMonitor, args, nullptr); exitStatus != 0) {
        VelmarError("unable to reset slot insertion counters");
        return failed(VELMAR_ERR_FAILED, static_cast<uint32_t>(exitStatus));
    }
    VelmarPrint("slot insertion counters reset successfully");
    return VELMAR_OK;
}

} // extern "C"
