// setled: makes the identification LED of the chassis, a server, a switch or the active chassis controller
// blink or stop blinking.
#include <cstdio>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

extern "C" {

// Turns a module name and a state of "0" or "1" into one LED write. VelmarSetled parses the
// options, moduleBitOf reduces the module name to a single bit, and VelmarSetledInfo looks that
// bit up in setledTable. A chassis or zhc row is written directly as a property, while servers and
// switches go through helpers that first confirm the module is present. The helpers print their
// own specific errors, and VelmarSetled uses the returned status to decide whether a general
// message is still needed.
struct LedTargetEntry {
    const char *group;
    const char *object;
    // One bit for each row, tested against a mask; the values must agree with kChassis, kServer,
    // kZhc and kSwitch.
    uint8_t moduleBit;
};

// A const object at namespace scope has internal linkage by default in C++; this earlier extern
// declaration is what lets other files link to the table.
VELMAR_API extern const LedTargetEntry setledTable[];
// Which property set receives the LED state of a module; the switch row names the I/O module service.
const LedTargetEntry setledTable[] = {
    {"SYSTEM", "ChassisLEDState", 1}, {"SERVER", "ServerLEDState", 2}, {"ZHC", "ZHCLedState", 4},
    {"SWITCH", "IOInfo", 8},          {nullptr, nullptr, 0},
};

void **VelmarSetledInit(void);
void VelmarSetledUninit(void **table);
VelmarStatus VelmarSetledInfo(uint8_t moduleBits, const char *moduleName, const char *state);
const char *LED_MapUserInputToIPMI(const char *state);

} // extern "C"

#define SETLED_OPTIONS(OPT)                                                                                            \
    OPT(arg_str, setled_m, arg_str0("m", nullptr, "module", nullptr))                                                  \
    OPT(arg_str, setled_l, arg_str0("l", nullptr, "ledstate", nullptr))
VELMAR_OPTION_TABLE(setled, SETLED_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setled.cpp";
constexpr uint8_t kChassis = 1, kServer = 2, kZhc = 4, kSwitch = 8;

void traceSetFailure(int line, uint32_t rc) {
    velmar::traceError(kSource, line, "SetProperty FAILED STATUS = " + std::to_string(static_cast<int>(rc)) + "\n");
}

// Gives the text behind the first dash, so "server-3a" yields "3a". A name without a dash yields
// an empty text rather than null, which callers can compare or copy without a check.
const char *textAfterDash(const char *name) {
    const char *dash = std::strchr(name, '-');
    return dash ? dash + 1 : "";
}

// Finds the switch number by comparing texts, so "switch-2" matches n = 2 but "switch-02" matches
// nothing. The loop stops at the platform's I/O module count, and a name that matches no number is
// reported as not present.
VelmarStatus setSwitchLed(const char *name, const char *state) {
    int present = 0;
    if (VelmarIsSwitchPresent(name, &present) != 0 || present == 0) {
        VelmarError("%s is not present.", name);
        return VELMAR_ERR_SYNTAX;
    }
    const char *number = textAfterDash(name);
    const uint32_t count = _gPlatInfo()->numIoms;
    for (uint32_t n = 1; n <= count; ++n) {
        if (std::to_string(n) != number) continue;
        return iom_identify(n, std::strcmp(state, "1") == 0 ? 1u : 0u, VelmarGetSidValue());
    }
    VelmarError("%s is not present.", name);
    return VELMAR_ERR_SYNTAX;
}

// Resolves the name to a slot, follows an extension to its master, and checks presence before any
// write. Both loc and locText must be changed together, since loc drives the presence check and
// locText goes into the property list.
VelmarStatus setServerLed(const char *name, const char *state) {
    std::string locText = textAfterDash(name);
    BladeLoc loc{};
    BladeSlotInfo slot{};
    if (VelmarGetServer(name, &loc) != 0 || bm_get_blade_slot_info(loc.slot, &slot) != 0) {
        VelmarError("Server %s is not present.", locText.c_str());
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    // a record that names its own slot as the master is no extension
    const int owner = VelmarExtensionMasterSlot(loc.slot, &slot);
    // If slot 11 is an extension owned by slot 3, loc becomes slot 3 with subslot 0 and the LED of
    // slot 3 is set. An owner reported for a slot in another state is refused in the next branch.
    if (owner != 0 && slot.slotStatus == SLOT_STATUS_EXTENSION) {
        VelmarPrint("Server in slot %d is an extension of the server in slot %d.", loc.slot, owner);
        loc = BladeLoc{static_cast<uint8_t>(owner), 0};
        const char *master = mms_blade_clt_to_str(&loc);
        locText = master ? master : std::to_string(owner);
    } else if (owner != 0) {
        VelmarError("Server in slot %d is an extension of the server in slot %d.", loc.slot, owner);
        return VELMAR_ERR_SYNTAX;
    }
    uint8_t present = 0;
    if (slot.slotStatus == SLOT_STATUS_EMPTY || bm_is_blade_present(&loc, &present) != 0 || present == 0) {
        VelmarError("Server %s is not present.", locText.c_str());
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    const char *code = LED_MapUserInputToIPMI(state);
    if (code == nullptr) {
        VelmarError("Invalid LED state.");
        return VELMAR_ERR_SYNTAX;
    }
    // Returns without a message because VelmarSetled prints the privilege text for this status.
    if ((VelmarGetPrivMask() & (VELMAR_PRIV_SERVER_ADMIN | VELMAR_PRIV_DEBUG_ADMIN)) == 0) return PLAT_ERR_PRIVILEGE;
    char list[32];
    // Server "3" with state "1" gives "bladeNum=3,bladeLEDState=0x20". The fixed parts take 28
    // characters, so the buffer has room for a location text of up to three.
    std::snprintf(list, sizeof list, "%s=%s,%s=%s", "bladeNum", locText.c_str(), "bladeLEDState", code);
    const VelmarStatus rc = SetProperty("SERVER", "ServerLEDState", list);
    if (rc != 0) traceSetFailure(__LINE__, rc);
    return rc;
}

// The module bit of a -m value; false for a module without an LED the command sets.
bool moduleBitOf(const char *module, uint8_t &bit) {
    if (textkit::equalNoCase(module, "chassis")) {
        bit = kChassis;
        return true;
    }
    if (textkit::startsWithNoCase(module, "server")) {
        bit = kServer;
        return VelmarGetValidServer(module) == 0;
    }
    if (textkit::startsWithNoCase(module, "switch")) {
        bit = kSwitch;
        return VelmarGetValidSwitch(module) == 0;
    }
    // The bit is stored even when the name is then refused, so a caller may use it only after a
    // true result.
    bit = kZhc;
    return textkit::startsWithNoCase(module, "zhc-active");
}

} // namespace

extern "C" {

// Maps "1" to "0x20" and "0" to "0x10"; other texts and null give null. The result lives in one
// static buffer that the next call overwrites, so it must be used or copied at once.
const char *LED_MapUserInputToIPMI(const char *state) {
    static char text[8];
    if (state == nullptr || (std::strcmp(state, "0") != 0 && std::strcmp(state, "1") != 0)) return nullptr;
    std::snprintf(text, sizeof text, "0x%x", state[0] == '1' ? 0x20u : 0x10u);
    return text;
}

// The command passes exactly one bit, so one row runs and its status is returned. A mask that
// matches no row writes nothing and returns 0.
VelmarStatus VelmarSetledInfo(uint8_t moduleBits, const char *moduleName, const char *state) {
    VelmarStatus rc = 0;
    for (const LedTargetEntry *row = setledTable; row->group != nullptr; ++row) {
        if ((row->moduleBit & moduleBits) == 0) continue;
        if (row->moduleBit == kSwitch) {
            rc = setSwitchLed(moduleName, state);
        } else if (row->moduleBit == kServer) {
            rc = setServerLed(moduleName, state);
        } else {
            char value[32];
            std::snprintf(value, sizeof value, "%s", state);
            rc = SetProperty(row->group, row->object, value);
            if (rc != 0) traceSetFailure(__LINE__, rc);
        }
    }
    return rc;
}

void **VelmarSetledInit(void) { return setled_options.build(); }

void VelmarSetledUninit(void **table) { setled_options.release(table); }

VelmarStatus VelmarSetled(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetledInit, VelmarSetledUninit);
    if (argv == nullptr || argc < 3) {
        if (argv == nullptr) velmar::traceAssert(kSource, __LINE__);
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (setled_m->count == 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *module = setled_m->sval[0];
    uint8_t bit = 0;
    // The module is checked before the -l option, so a bad module name is reported even when the
    // state is missing too.
    if (!moduleBitOf(module, bit)) {
        VelmarError("Invalid module specified: %s.", module);
        return VELMAR_ERR_SYNTAX;
    }
    if (setled_l->count == 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *state = setled_l->sval[0];
    if (std::strcmp(state, "1") != 0 && std::strcmp(state, "0") != 0) {
        VelmarError("The specified value is invalid.");
        return VELMAR_ERR_SYNTAX;
    }
    const VelmarStatus rc = VelmarSetledInfo(bit, module, state);
    if (rc == 0) {
        VelmarPrint("LED state was set successfully");
        return VELMAR_OK;
    }
    velmar::logFailed(argv[0], rc);
    // A missing server and a syntax status have already been explained where they arose, so they
    // get no second message here.
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) VelmarError(VELMAR_MSG_PRIVILEGE);
    else if (rc != PLAT_ERR_SERVER_NOT_PRESENT && rc != VELMAR_ERR_SYNTAX) VelmarError(VELMAR_MSG_FAILED);
    return rc;
}

VelmarStatus VelmarSetledHelp(void) {
    velmar::printHelpHead("setled");
    VelmarPrint("velmar setled -m <module> -l <ledState>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrintServerAndSwitchNames();
    VelmarPrint("     zhc-active");
    VelmarPrint("<ledState> : 0 = No blinking, 1 = Blinking \n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Set LED state on Chassis to Blink");
    VelmarPrint("  velmar setled -m chassis -l 1");
    VelmarPrint("%s", "");
    VelmarPrint("- Set LED state on Server slot 1 to unblink");
    VelmarPrint("  velmar setled -m server-1 -l 0");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
