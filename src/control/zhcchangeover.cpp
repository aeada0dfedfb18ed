// zhcchangeover: hands the active role of the chassis controllers to the standby one, and shows or sets
// whether such a changeover is allowed.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {

// Runs one of three paths chosen by the parsed options: -e stores the permission under the key and
// reads it back for its message, --state prints what is stored, and the bare command asks the
// platform for the failover. The two permission paths share the same read helper and stop before
// the failover is reached. The failover itself does not look at the stored permission here. Option
// values are read only after a successful parse.
void **VelmarChangeOverInit(void);
void VelmarChangeOverUnInit(void **table);

} // extern "C"

#define CHANGEOVER_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, changeover_changeState, arg_str0("e", nullptr, "Change Over State", nullptr))                         \
    OPT(arg_lit, changeover_state, arg_lit0(nullptr, "state", "what is change over state"))
VELMAR_OPTION_TABLE(changeover, CHANGEOVER_OPTIONS, 20)

extern "C" {
// The entry count of the table under the name this command has always exported it by.
VELMAR_API int numberOfOptions = (0 CHANGEOVER_OPTIONS(VELMAR_KIT_COUNT_)) + 1;
}

namespace {

constexpr const char *kSource = "zhcchangeover.cpp";
constexpr const char *kKey = "ZHC_ChangeOverAllowed";

// The ZUL917 message has been printed: the trace of the reason, and the syntax status.
VelmarStatus syntaxTrace(const char *reason) {
    // The line number is that of this helper whichever caller failed, so the reason text is what
    // tells the cases apart in the trace.
    velmar::traceDebug(kSource, __LINE__, std::string(reason) + "\n");
    return VELMAR_ERR_SYNTAX;
}

// For refusals that have printed nothing yet; a failed parse goes straight to syntaxTrace, so that
// the message does not appear twice.
VelmarStatus syntaxError(const char *reason) {
    VelmarError("%s", velmar::kZul917Message);
    return syntaxTrace(reason);
}

uint32_t readPermission(char *buf, uint32_t size) {
    // Cleared first so that a read that writes nothing leaves an empty string instead of stack
    // contents.
    std::memset(buf, 0, size);
    return cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kKey, buf, size);
}

// Privilege and firmware-update refusals become command statuses; the other failures return the
// platform's own code, even where the text is printed as ordinary output.
VelmarStatus failover() {
    const uint32_t rc = PerformAction("ZHC", "ZHC Changeover");
    switch (rc) {
    case 0:
        VelmarPrint("The ZHC failover performed successfully");
        ZHCCfgStartedZulReset();
        return VELMAR_OK;
    case PLAT_ERR_ZHC_NOT_REDUNDANT: VelmarPrint("ZHC is non-redundant."); return rc;
    case PLAT_ERR_ZHC_FW_MISMATCH:
        VelmarPrint("Both ZHCs should have the same firmware version for failover.");
        return rc;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_ZHC_FW_UPDATE_IN_PROGRESS: VelmarError("Firmware update is in progress."); return VELMAR_ERR_BUSY;
    default:
        velmar::traceError(
            kSource, __LINE__,
            "SetProperty FAILED - ZHC->ZHC Changeover, STATUS = " + std::to_string(static_cast<int>(rc)) + "\n");
        velmar::logFailed("zhcchangeover", rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
}

} // namespace

extern "C" {

void **VelmarChangeOverInit(void) { return changeover_options.build(); }

void VelmarChangeOverUnInit(void **table) { changeover_options.release(table); }

VelmarStatus VelmarZhcchangeover(int argc, char **argv) {
    if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
    const velmar::OptionTable table(VelmarChangeOverInit, VelmarChangeOverUnInit);
    if (!table || argv == nullptr) return syntaxError("Null check failed.");
    if (table.parse(argc, argv, velmar::kZul917Rule) != VELMAR_OK) return syntaxTrace("Arg parse failed.");
    const bool setState = changeover_changeState->count > 0, showState = changeover_state->count > 0;
    // Each option is optional by itself, so the clash between them has to be caught here.
    if (setState && showState) return syntaxError("Arg parse failed.");
    char stored[2];
    if (setState) {
        const char *value = changeover_changeState->sval[0];
        // All digits, decimal value at most 1 ("0", "1", "00", "01", ...).
        const char *digits = value;
        while (*digits == '0') ++digits;
        // Compares text instead of converting, so a long run of digits cannot overflow: "001" is
        // reduced to "1" and accepted, "10" keeps both digits and is refused.
        if (!textkit::allDigits(value) || !(*digits == '\0' || std::strcmp(digits, "1") == 0)) {
            VelmarError("The specified value is invalid.");
            return VELMAR_ERR_SYNTAX;
        }
        const uint32_t rc =
            cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kKey, value);
        // Three platform codes stand for a privilege refusal and are folded into one status.
        if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_ALT || rc == PLAT_ERR_PRIVILEGE_SSN) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        if (rc != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            return rc;
        }
        // The value is already stored at this point, so a failed read-back prints the neutral
        // "changed" but still returns the read's status.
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
        // Prints the stored text itself, so a stored "1" shows as "1" and not as "enabled".
        VelmarPrint("ZHC change over is %s.", stored);
        return VELMAR_OK;
    }
    // With neither option given, only the command name may remain; a stray word must not start a
    // failover.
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
