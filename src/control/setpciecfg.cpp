// setpciecfg: assigns a PCIe slot or a virtual adapter of the shared storage controller (named by its FQDD) to
// a server slot, unassigns it, and sets the ride-through mode and time-out of the PCIe subsystem.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "pcie_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {
void printSetpciecfgCommonHelp(uint32_t sections);
}

namespace {

// Each value is its own bit, so sections can be combined; all three together make 0x7, the full
// help page.
constexpr uint32_t kAssignHelp = 0x1, kUnassignHelp = 0x2, kRideThruHelp = 0x4;
// The FQDD is held in 64 bytes.
constexpr size_t kFqddMax = 63;
constexpr const char *kInvalidValue = "The specified value is invalid.";
constexpr const char *kDataManagerError = "Data Manager Error: 0x%04X\n";

VelmarStatus syntax() {
    VelmarPrint(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus invalidValue() {
    VelmarPrint("%s", kInvalidValue);
    return VELMAR_ERR_SYNTAX;
}

bool is(const char *word, std::string_view keyword) { return textkit::equalNoCase(word, keyword); }

// The outcome of an assignment request. Only an accepted request answers 0.
VelmarStatus assignmentResult(uint32_t status, const PcieAssignResult &r) {
    // This code has a message of its own, so it must be picked out before the general non-zero
    // test, which would print it as a bare hexadecimal number.
    if (status == PLAT_ERR_PCIE_INVALID_FQDD) {
        VelmarPrint("SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).");
        return PLAT_ERR_PCIE_INVALID_FQDD;
    }
    if (status != 0) {
        VelmarPrint(kDataManagerError, status);
        return status;
    }
    // Status 0 says just that the call itself worked; the fate of the request is in resultCode. An
    // error list counts as a failure even when it holds no entries.
    if (r.resultCode == PLAT_PCIE_RESULT_ERROR_LIST) {
        // The reported count is capped so that the loop cannot index beyond
        // PCIE_ASSIGN_MAX_ENTRIES, whatever number came back.
        const uint32_t count = r.count > PCIE_ASSIGN_MAX_ENTRIES ? PCIE_ASSIGN_MAX_ENTRIES : r.count;
        for (uint32_t i = 0; i < count; ++i) {
            printMsgRegError(static_cast<int>(r.entries[i].message));
            VelmarPrint("%s", "");
        }
        return VELMAR_ERR_FAILED;
    }
    printMsgRegError(static_cast<int>(r.resultCode));
    return r.resultCode == PLAT_PCIE_RESULT_OK ? VELMAR_OK : VELMAR_ERR_FAILED;
}

// Shared by both directions: assign is 1 with a real slot, or 0 with slot 0 to release the device.
// The length test comes first, so 63 characters go through and 64 are refused before the platform
// is called.
VelmarStatus assignment(const char *fqdd, uint32_t serverSlot, uint32_t assign) {
    if (std::string_view(fqdd).size() > kFqddMax) return invalidValue();
    PcieAssignResult r{};
    const uint32_t status = PCIeAssignSlot(VelmarGetSidValue(), fqdd, serverSlot, assign, &r);
    return assignmentResult(status, r);
}

// words leaves out argv[0], so w[words] is the last word. In "assign -c X -i 2" words is 5, the
// FQDD is w[3] and the slot is w[5]. The count is tested first, which keeps the later indexes in
// range, and the options are accepted in this order only.
VelmarStatus assign(int words, char **w) {
    if (words != 5 || !is(w[2], "-c") || !is(w[4], "-i")) return syntax();
    uint32_t slot = 0;
    if (!textkit::parseDecimal<uint32_t>(w[5], 1, _gPlatInfo()->numSlots, slot)) return invalidValue();
    return assignment(w[3], slot, 1);
}

VelmarStatus unassign(int words, char **w) {
    if (words != 3 || !is(w[2], "-c")) return syntax();
    return assignment(w[3], 0, 0);
}

// A time-out in seconds: a whole decimal number that fits; "0" is a number too.
bool timeoutValue(const char *text, int &out) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look too large.
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Four ways to fail: no digits at all, text left over as in "60s", overflow of long, and a
    // value that fits long but not int where long is wider.
    if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// The word count tells the two forms apart: two words switch the mode, three set the time-out.
// Each form passes -1 for the parameter it leaves alone.
VelmarStatus rideThrough(int words, char **w) {
    int result = 0;
    if (words == 2) {
        const int enable = is(w[2], "-e") ? 1 : is(w[2], "-d") ? 0 : -1;
        if (enable < 0) return syntax();
        // The returned number reports a failed call, while result holds the platform's answer as a
        // message number and is looked at once the call has worked.
        if (const int s = setRideThruParam(enable, -1, &result); s != 0) {
            VelmarPrint(kDataManagerError, static_cast<unsigned>(s));
            return VELMAR_ERR_SYNTAX;
        }
        printMsgRegError(result);
        return result == PLAT_PCIE_MSG_OK ? VELMAR_OK : VELMAR_ERR_FAILED;
    }
    if (words != 3 || !is(w[2], "-t")) return syntax();
    int seconds = 0;
    if (!timeoutValue(w[3], seconds)) return invalidValue();
    if (const int s = setRideThruParam(-1, seconds, &result); s != 0) {
        VelmarPrint(kDataManagerError, static_cast<unsigned>(s));
        return VELMAR_ERR_SYNTAX;
    }
    // Unlike the mode form, a refusal here is shown as an invalid value and not by its message
    // number, so it reads like a time-out that failed to parse.
    if (result != PLAT_PCIE_MSG_OK) return invalidValue();
    printMsgRegError(PLAT_PCIE_MSG_OK);
    return VELMAR_OK;
}

// w[1] is "help" itself and the topic is w[2], so "help" alone is a syntax error. Words after the
// topic are ignored.
VelmarStatus help(int words, char **w) {
    if (words < 2) return syntax();
    if (is(w[2], "assign")) printSetpciecfgCommonHelp(kAssignHelp);
    else if (is(w[2], "unassign")) printSetpciecfgCommonHelp(kUnassignHelp);
    else if (is(w[2], "ridethru")) printSetpciecfgCommonHelp(kRideThruHelp);
    else return syntax();
    return VELMAR_OK;
}

} // namespace

extern "C" {

VelmarStatus VelmarSetpciecfg(int argc, char **argv) {
    constexpr uint32_t kNeeded = VELMAR_PRIV_BASIC | VELMAR_PRIV_CONFIG_ADMIN;
    // Both bits must be present; a plain non-zero test would accept either one. This runs before
    // the words are read, so "setpciecfg help assign" needs the rights too.
    if ((VelmarGetPrivMask() & kNeeded) != kNeeded) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    // A null argv gives 0 words and ends as a syntax error before argv[1] is touched.
    const int words = argv == nullptr ? 0 : argc - 1;
    if (words < 1) return syntax();
    const char *first = argv[1];
    if (is(first, "help")) return help(words, argv);
    if (is(first, "assign")) return assign(words, argv);
    if (is(first, "unassign")) return unassign(words, argv);
    if (is(first, "ridethru")) return rideThrough(words, argv);
    return syntax();
}

void printSetpciecfgCommonHelp(uint32_t m) {
    VelmarPrint("%s", "");
    VelmarPrint("setpciecfg -- Configuration of PCIe slots and Virtual Adapters");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    if (m & kAssignHelp) VelmarPrint("velmar setpciecfg assign -c <FQDD> -i <server slot>");
    if (m & kUnassignHelp) VelmarPrint("velmar setpciecfg unassign -c <FQDD>");
    if (m & kRideThruHelp) {
        VelmarPrint("velmar setpciecfg ridethru -e");
        VelmarPrint("velmar setpciecfg ridethru -d");
        VelmarPrint("velmar setpciecfg ridethru -t <time out (0, 60-1800)>");
    }
    VelmarPrint("%s", "--------------------------------------------------------------------------------");
    VelmarPrint("Valid Options:");
    // -c and FQDD serve both subcommands, so they print once when either bit is set, with -i
    // placed between them for assign.
    if (m & (kAssignHelp | kUnassignHelp)) {
        VelmarPrint("-c                 : Option to select a particular PCIe adapter or \n"
                    "                     Virtual Adapter");
        if (m & kAssignHelp) VelmarPrint("-i                 : Server slot number");
        VelmarPrint("FQDD               : FQDD Key of selected PCIe slot or Virtual Adapter");
    }
    if (m & kRideThruHelp) {
        VelmarPrint("-e                 : enable ride-through mode");
        VelmarPrint("-d                 : disable ride-through mode");
        VelmarPrint("-t                 : ride-through time out");
    }
    VelmarPrint("%s", velmar::kHelpRule);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    if (m & kAssignHelp) {
        VelmarPrint("- Assign a PCIe slot to a server");
        VelmarPrint("  velmar setpciecfg assign -c pcie.chassisslot.5 -i 2");
        VelmarPrint("%s", "");
        VelmarPrint("- Assign a Virtual Adapter to a server");
        VelmarPrint("  velmar setpciecfg assign -c RAID.ChassisIntegrated.1-1-2  -i 3");
        VelmarPrint("%s", "");
    }
    if (m & kUnassignHelp) {
        VelmarPrint("- Unassign a PCIe slot");
        VelmarPrint("  velmar setpciecfg unassign -c pcie.chassisslot.3");
        VelmarPrint("%s", "");
        VelmarPrint("- Unassign a Virtual Adapter");
        VelmarPrint("  velmar setpciecfg unassign -c RAID.ChassisIntegrated.1-1-3");
        VelmarPrint("%s", "");
    }
    if (m & kRideThruHelp) {
        VelmarPrint("- Enable ride-through mode");
        VelmarPrint("  velmar setpciecfg ridethru -e");
        VelmarPrint("%s", "");
        VelmarPrint("- Disable ride-through mode");
        VelmarPrint("  velmar setpciecfg ridethru -d");
        VelmarPrint("%s", "");
        VelmarPrint("- Set ride-through time out in seconds (0, 60 - 1800; 0 = infinite)");
        VelmarPrint("  velmar setpciecfg ridethru -t <time out value>");
    }
    VelmarPrint("%s", "");
}

// Unlike the help word handled by VelmarSetpciecfg, this entry does not look at the privilege
// mask.
VelmarStatus VelmarSetpciecfgHelp(void) {
    printSetpciecfgCommonHelp(kAssignHelp | kUnassignHelp | kRideThruHelp);
    return VELMAR_OK;
}

} // extern "C"
