// getled: whether the identification LED of the chassis, a server, the active controller or an I/O module is
// blinking.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

/* A module group of the LED report: the property class and set that hold its LED state. */
typedef struct ModuleGroupRow {
    const char *propClass;
    const char *propSet;
    // One bit per group, tested against the caller's mask. The values must match kChassis,
    // kServer, kZhc and kSwitch, since VelmarShowledInfo switches on this field.
    uint8_t moduleBit;
} ModuleGroupRow;

// A const object at namespace scope has internal linkage in C++, even inside an extern "C" block;
// this prior extern declaration gives the table external linkage.
extern const ModuleGroupRow ledTable[];
// The server's set is not read: its LED value comes from the blade manager's LED record.
const ModuleGroupRow ledTable[] = {
    {"SYSTEM", "ChassisLEDState", 1},
    {"SERVER", "ServerLEDState", 2},
    {"ZHC", "ZHCLedState", 4},
    {"IOM", "IOInfo", 8},
    {nullptr, nullptr, 0},
};

void **VelmarGetledInit(void);
void VelmarGetledUninit(void **table);
VelmarStatus VelmarShowledInfo(uint8_t mask, const char *moduleName);
void LED_MapIPMIValueToStatus(char *out, uint32_t value);
void LED_MapZHCStateToStatus(char *out, const char *text);

} // extern "C"

#define GETLED_OPTIONS(OPT) OPT(arg_str, getled_m, arg_str0("m", nullptr, "module", nullptr))
VELMAR_OPTION_TABLE(getled, GETLED_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getled";
constexpr uint8_t kChassis = 1, kServer = 2, kZhc = 4, kSwitch = 8;
constexpr uint32_t kPropertySize = 49152;
// Longest text printLed may write, without the terminating NUL. Its maxLine argument must not
// exceed kLineMax, which sizes the buffer.
constexpr size_t kLineMax = 511, kShortLineMax = 87;
constexpr const char *kNotPresent = "is not present.";

// The header and the module line: the name as typed in 24 characters, then the state word.
void printLed(const char *name, const char *state, size_t maxLine) {
    VelmarPrint("%s", "<Module>\t\t<LED State>");
    char line[kLineMax + 1];
    // The width pads but does not cut: "chassis" gets 17 spaces, so that the state starts in the
    // 25th character. The size passed includes the NUL.
    std::snprintf(line, maxLine + 1, "%-*s%s", 24, name, state);
    VelmarPrint("%s", line);
}

// The set's whole text is taken as the state, with no key lookup, so it has to be exactly "0" or
// "1" to give a word other than "N/A". After a failed read the line is still printed and the
// failure is returned.
VelmarStatus showModuleSet(const ModuleGroupRow &row, const char *name) {
    std::string buf(kPropertySize, '\0');
    const VelmarStatus status = GetProperty(row.propClass, row.propSet, kPropertySize, buf.data());
    if (status != VELMAR_OK) buf.assign(kPropertySize, '\0');
    char state[16];
    LED_MapZHCStateToStatus(state, buf.c_str());
    printLed(name, state, kShortLineMax);
    return status;
}

VelmarStatus showServer(const char *name) {
    BladeLoc loc{};
    BladeSlotInfo slot{};
    if (VelmarGetServer(name, &loc) != 0) return VELMAR_ERR_SYNTAX;
    if (bm_get_blade_slot_info(loc.slot, &slot) != 0) return VELMAR_ERR_SYNTAX;
    uint8_t present = 0;
    if (bm_is_blade_present(&loc, &present) != 0) present = 0;
    // An extension slot gets a notice and skips the empty and presence checks, so its own LED
    // record is still read. Other slots must be both occupied and present.
    if (const int master = VelmarExtensionMasterSlot(loc.slot, &slot); master != 0) {
        VelmarPrint("Server in slot %d is an extension of the server in slot %d.", loc.slot, master);
    } else if (slot.slotStatus == SLOT_STATUS_EMPTY || present == 0) {
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    BladeLedRecord record{};
    // A record that cannot be read is a failure of the report, not a silent success.
    if (VelmarStatus s = bm_get_blade_info_clt(&loc, BLADE_INFO_LED, &record, sizeof record); s != 0) return s;
    char state[16];
    LED_MapIPMIValueToStatus(state, record.ledValue);
    printLed(name, state, kLineMax);
    return VELMAR_OK;
}

VelmarStatus showSwitch(const ModuleGroupRow &row, const char *name) {
    std::string buf(kPropertySize, '\0');
    const VelmarStatus status = GetProperty(row.propClass, row.propSet, kPropertySize, buf.data());
    // A failed read leaves the cleared list: the line still shows, with "N/A", and the status tells.
    if (status != VELMAR_OK) buf.assign(kPropertySize, '\0');
    const char *dash = std::strchr(name, '-');
    const std::string number = dash ? dash + 1 : "";
    const uint32_t count = _gPlatInfo()->numIoms;
    for (uint32_t n = 1; n <= count; ++n) {
        const std::string id = std::to_string(n);
        // The text after the first dash is compared as a string, so "switch-3" matches only n = 3.
        // When no number matches, no line is printed and the status of the read is returned.
        if (id != number) continue;
        std::string value;
        // Only a presence value that is found and equals "0" counts as absent; a missing key, as
        // after a failed read, goes on to the LED line.
        if (lookup(buf.c_str(), ("iomPresent" + id).c_str(), value) && value == "0") return PLAT_ERR_SERVER_NOT_PRESENT;
        lookup(buf.c_str(), ("iomLedState" + id).c_str(), value);
        printLed(name, value == "0" ? "Not Blinking" : value == "1" ? "Blinking" : "N/A", kLineMax);
        return status;
    }
    return status;
}

} // namespace

extern "C" {

// The value is compared whole, not bit by bit: 0x30 gives "N/A". The caller's buffer needs at
// least 13 bytes, for "Not Blinking" and its NUL; a null buffer is left alone.
void LED_MapIPMIValueToStatus(char *out, uint32_t value) {
    if (out == nullptr) return;
    std::strcpy(out, value == 0x10u ? "Not Blinking" : value == 0x20u ? "Blinking" : "N/A");
}

// Null text and longer text such as "10" both give "N/A". The buffer needs the same 13 bytes as in
// LED_MapIPMIValueToStatus.
void LED_MapZHCStateToStatus(char *out, const char *text) {
    if (out == nullptr) return;
    const bool known = text != nullptr && (std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0);
    std::strcpy(out, !known ? "N/A" : text[0] == '0' ? "Not Blinking" : "Blinking");
}

VelmarStatus VelmarShowledInfo(uint8_t mask, const char *moduleName) {
    const char *name = moduleName ? moduleName : "";
    // Only the first row whose bit is in the mask is reported, because each case returns. A mask
    // of 6 would show the server and not reach the "ZHC" row.
    for (const ModuleGroupRow *row = ledTable; row->propClass != nullptr; ++row) {
        if ((row->moduleBit & mask) == 0) continue;
        switch (row->moduleBit) {
        case kServer: return showServer(name);
        case kSwitch: return showSwitch(*row, name);
        default: return showModuleSet(*row, name);
        }
    }
    return VELMAR_ERR_FAILED;
}

void **VelmarGetledInit(void) { return getled_options.build(); }

void VelmarGetledUninit(void **table) { getled_options.release(table); }

VelmarStatus VelmarGetled(int argc, char **argv) {
    velmar::OptionTable table(VelmarGetledInit, VelmarGetledUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    uint8_t mask = 0;
    const char *name = "";
    const char *cmd = kSource;
    if (argv == nullptr) {
        // The mask stays 0 here and matches no table row, so VelmarShowledInfo returns
        // VELMAR_ERR_FAILED and the end of this function reports it.
        traceAssert(kSource, __LINE__);
    } else {
        cmd = argv[0] ? argv[0] : kSource;
        // Exactly the command word, "-m" and the module. The option table itself treats -m as
        // optional, so this count is what demands an argument.
        if (argc != 3) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
        if (getled_m->count > 0) {
            name = getled_m->sval[0];
            bool valid = true;
            if (textkit::equalNoCase(name, "chassis")) {
                mask = kChassis;
            } else if (textkit::startsWithNoCase(name, "server")) {
                BladeLoc loc{};
                mask = kServer;
                // The location only serves to check the name here; showServer resolves it again.
                valid = VelmarGetServer(name, &loc) == 0;
            } else if (textkit::startsWithNoCase(name, "switch")) {
                mask = kSwitch;
                valid = VelmarGetValidSwitch(name) == 0;
            } else if (textkit::startsWithNoCase(name, "zhc-active")) {
                mask = kZhc;
            } else {
                VelmarError(VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_SYNTAX;
            }
            if (!valid) {
                VelmarError("Invalid module specified: %s.", name);
                return VELMAR_ERR_SYNTAX;
            }
        }
    }
    const VelmarStatus status = VelmarShowledInfo(mask, name);
    if (status == VELMAR_OK) return VELMAR_OK;
    // A refused chassis or controller read has already printed its "N/A" line before this message.
    if (status == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (status == PLAT_ERR_SERVER_NOT_PRESENT) {
        VelmarError("%s %s", name, kNotPresent);
        return status;
    }
    traceFailure(cmd, kSource, __LINE__, status);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

VelmarStatus VelmarGetledHelp(void) {
    velmar::printHelpHead("getled");
    VelmarPrint("velmar getled -m <module>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrintServerAndSwitchNames();
    VelmarPrint("     zhc-active\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display Chassis LED state");
    VelmarPrint("  velmar getled -m chassis");
    return VELMAR_OK;
}

} // extern "C"
