// getactiveerrors: the messages active on the modules of the chassis (critical errors, warnings and
// informational messages), for every module or one (-m) and every severity or one (-s).
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "active_err.h"
#include "blade_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "panel_status.h"
#include "pcie_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "text_kit.h"
#include "thermal_svc.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_reports.h"

using namespace velmar::reports;

// Both options are arg_str0, so each may be left out and is taken at most once; a missing one
// leaves its count at 0, which VelmarGetActiveErrors tests before it reads sval.
#define GETACTIVEERRORS_OPTIONS(OPT)                                                                                   \
    OPT(arg_str, getactiveerrors_s, arg_str0("s", "severity", "<severity>", nullptr))                                  \
    OPT(arg_str, getactiveerrors_m, arg_str0("m", "module", "<module>", nullptr))
VELMAR_OPTION_TABLE(getactiveerrors, GETACTIVEERRORS_OPTIONS, 20)

extern "C" {
void **VelmarGetActiveErrorsInit(void);
void VelmarGetActiveErrorsUninit(void **table);
VelmarStatus VelmarCLParseOptions(uint32_t flags);
uint32_t VelmarDumpAllLog(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name,
                          uint32_t severity);
uint32_t VelmarGetError(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name,
                        uint32_t severity);
uint32_t VelmarCriticalError(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name);
uint32_t VelmarGetwarning(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name);
uint32_t VelmarGetInformation(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name);
int GetServerSlotData(const BladeLoc *loc);
int IsSwitchPresent(const char *name);
int IsFanPresent(uint32_t n);
int IsZHC_Present(uint32_t n);
int GetStorageSledData(uint32_t n);
}

namespace {

constexpr const char *kSource = "getactiveerrors";
constexpr const char *kNotPresent = "is not present.";
// Module names are held in 50-character copies: a longer one is no module name.
constexpr size_t kNameMax = 49;
// The number behind a prefix is read from at most this many digits; more make it out of every range.
constexpr size_t kNumberDigits = 4;
// The largest uint32_t, so a number with too many digits fails an upper bound test as long as the
// bound stays below this value.
constexpr uint32_t kOutOfRange = 0xFFFFFFFFu;
// Marks "no module selected" in both the type and the number. VelmarDumpAllLog treats either one
// holding it as a request for the whole listing, so a single module must not carry 0xFF in either.
constexpr uint32_t kAllModules = 0xFF;
// The highest number accepted after each prefix. hdd counts from 0, so 24 admits 25 names, hdd-0
// to hdd-24; sarx counts from 1.
constexpr uint32_t kHddMax = 24, kSarxMax = 2;
constexpr uint32_t kSeverityCritical = 1, kSeverityWarning = 2, kSeverityInfo = 3;

// Bits telling VelmarCLParseOptions which option values it may read; a clear bit means the
// matching sval must not be used.
enum : uint32_t { kSeverityGiven = 0x1, kModuleGiven = 0x2 };

// The one list fetch of a printer and the severity it shows.
struct Printer {
    // Takes type and number, and serves every type but servers, which go through byLocation with
    // slot and subSlot.
    uint32_t (*byNumber)(uint32_t, uint32_t, ActiveMessageList *);
    uint32_t (*byLocation)(uint32_t, uint32_t, uint32_t, ActiveMessageList *);
    const char *severityLine;
};
// The two fetch functions of a printer must belong to the same severity as its line, since
// printModule prints that line without checking what was fetched.
constexpr Printer kCritical{GetActiveCriticalErrors, GetActiveCriticalErrorsEx, "Severity      = Critical"};
constexpr Printer kWarning{GetActiveNonCriticalErrors, GetActiveNonCriticalErrorsEx, "Severity      = NonCritical"};
constexpr Printer kInfo{GetActiveInfoMsgs, GetActiveInfoMsgsEx, "Severity      = Information"};

// The first failed list fetch of the command line (a failure is never taken for "no messages").
FirstFailure g_fetch;

// The module a -m name selects: its type, the number the service is given and, for a server, its location.
struct Module {
    uint32_t type = 0, number = 0;
    BladeLoc loc{};
};

// The number that follows a prefix of skip characters: leading decimal digits, 0 when there are none.
uint32_t numberAfter(std::string_view name, size_t skip) {
    // A bare name such as "fan" with skip 4 ends before any number could start, so it counts as 0;
    // this test also keeps substr from throwing on a start beyond the end.
    if (skip >= name.size()) return 0;
    std::string_view rest = name.substr(skip);
    size_t digits = 0;
    uint32_t n = 0;
    for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
        // Reached only when a fifth digit follows: "fan-9999" gives 9999, "fan-10000" gives
        // kOutOfRange. The limit also keeps n from overflowing.
        if (digits == kNumberDigits) return kOutOfRange;
        n = n * 10 + static_cast<uint32_t>(rest[digits] - '0');
    }
    return n;
}

// Prints the message and hands back the status together, so a check can refuse a name with a
// single return.
VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// 0 for a module that is there, else the absence message and 0x620d.
VelmarStatus presence(bool present, const char *name) {
    if (present) return VELMAR_OK;
    VelmarError("%s %s", name, kNotPresent);
    return VELMAR_ERR_REFUSED_STATE;
}

bool storageFamily() { return IsSharedStorageChassis() != 0; }

// Refuses a malformed name as a syntax error, then separates two reasons for an absent server: the
// slot is covered by a server in another slot, or nothing is there. The location stored in m is
// what the later fetch uses; m.number is not used to find a server's messages.
VelmarStatus checkServer(const char *name, Module &m) {
    if (VelmarGetValidServer(name) != VELMAR_OK || VelmarGetServer(name, &m.loc) != VELMAR_OK) return syntax();
    m.type = ACTIVE_ERR_SERVER;
    m.number = m.loc.slot;
    if (GetServerSlotData(&m.loc)) return VELMAR_OK;
    BladeSlotInfo slot{};
    // A failed slot query leaves master at 0, which leads to the plain absence message instead of
    // an error about the query.
    if (const int master =
            bm_get_blade_slot_info(m.loc.slot, &slot) == 0 ? VelmarExtensionMasterSlot(m.loc.slot, &slot) : 0;
        master != 0) {
        VelmarError("Server in slot %d is an extension of the server in slot %d.", m.loc.slot, master);
        return VELMAR_ERR_REFUSED_STATE;
    }
    return presence(false, name);
}

// A module of a numbered kind: the validator, the presence test and the number the service is given.
VelmarStatus checkNumbered(const char *name, Module &m, uint32_t type, size_t skip, VelmarStatus (*valid)(const char *),
                           int (*present)(const char *, uint32_t), uint32_t offset = 0) {
    if (valid(name) != VELMAR_OK) return syntax();
    m.type = type;
    m.number = numberAfter(name, skip) + offset;
    return presence(present(name, m.number) != 0, name);
}

// These small wrappers give the presence tests one signature for checkNumbered. A switch is looked
// up by its name, the others by the number.
int switchPresent(const char *name, uint32_t) { return IsSwitchPresent(name); }
int psPresent(const char *, uint32_t n) {
    uint8_t present = 0;
    // A failed query counts as not present.
    return ZHCPSIsPresent(n, &present) == 0 && present != 0;
}
int fanPresent(const char *, uint32_t n) { return IsFanPresent(n); }
int zhcPresent(const char *, uint32_t n) { return IsZHC_Present(n); }

// An unnumbered module or a numbered one without presence test, given its number when it is in range.
VelmarStatus checkRange(const char *name, Module &m, uint32_t type, size_t skip, uint32_t lo, uint32_t hi) {
    // No presence test follows here: a number outside lo to hi is a syntax error, and one inside
    // is accepted whether or not the module is fitted.
    const uint32_t n = numberAfter(name, skip);
    if (n < lo || n > hi) return syntax();
    m.type = type;
    m.number = n;
    return VELMAR_OK;
}

// The first matching prefix decides, ignoring case, and its result is final; a name refused there
// is not tried against later kinds. Kinds that depend on the chassis are skipped when it lacks
// them, so their names end in the syntax error at the bottom.
VelmarStatus checkModule(const char *name, Module &m) {
    const std::string_view text = name;
    auto starts = [&](std::string_view p) { return textkit::startsWithNoCase(text, p); };
    auto exactly = [&](uint32_t type, std::string_view word) -> VelmarStatus {
        // The prefix alone is not enough for a module without a number: "kvm-1" starts with "kvm"
        // but is refused here.
        if (!textkit::equalNoCase(text, word)) return syntax();
        m.type = type;
        m.number = 1;
        return VELMAR_OK;
    };
    if (text.size() > kNameMax) return syntax();
    if (starts("server")) return checkServer(name, m);
    // The skip value is the prefix length plus one for the separator: in "switch-2" the digits
    // start at index 7. A new prefix needs its own matching value.
    if (starts("switch")) return checkNumbered(name, m, ACTIVE_ERR_IOM, 7, VelmarGetValidSwitch, switchPresent);
    if (starts("ps")) return checkNumbered(name, m, ACTIVE_ERR_PSU, 3, VelmarGetValidPS, psPresent);
    if (starts("fan")) return checkNumbered(name, m, ACTIVE_ERR_FAN, 4, VelmarGetValidFan, fanPresent);
    if (storageFamily() && starts("blower"))
        return checkNumbered(name, m, ACTIVE_ERR_FAN, 7, VelmarGetValidFan, fanPresent, ACTIVE_ERR_BLOWER_BASE);
    if (starts("kvm")) return exactly(ACTIVE_ERR_KVM, "kvm");
    if (starts("chassis")) return exactly(ACTIVE_ERR_CHASSIS, "chassis");
    // Compared as a whole word, so "lcd-1" does not match here and falls through to the syntax
    // error.
    if (ZHC_Cap_IsLCDPresent() && textkit::equalNoCase(text, "lcd")) {
        m.type = ACTIVE_ERR_LCD;
        m.number = 1;
        return presence(ZHCIsLCDPresent() == 1, name);
    }
    if (starts("zhc")) {
        // The bare name of a single-controller chassis is its one controller, the active one.
        const uint32_t offset = text.size() <= 3 ? static_cast<uint32_t>(GetActiveZHCSlotId()) : 0;
        // For "zhc" numberAfter yields 0 and the active slot id is added; for "zhc-2" the offset
        // is 0 and the number stays 2.
        return checkNumbered(name, m, ACTIVE_ERR_ZHC, 4, VelmarGetValidZHC, zhcPresent, offset);
    }
    if (ZHC_Cap_IsInternalSharedStorage() && starts("sarx"))
        return checkRange(name, m, ACTIVE_ERR_SARX, 5, 1, kSarxMax);
    // The lower bound 0 makes hdd-0 valid, and a bare "hdd" reads as 0 too. The shift to the
    // number used in the fetch happens in printModule.
    if (storageFamily() && starts("hdd")) return checkRange(name, m, ACTIVE_ERR_HDD, 4, 0, kHddMax);
    // Accepts the bare name, which reads as 0, and any number of up to four digits; the bound of
    // kOutOfRange - 1 still refuses a longer one.
    if (ZHC_Cap_IsDVDPresent() && starts("dvd")) return checkRange(name, m, ACTIVE_ERR_DVD, 4, 0, kOutOfRange - 1);
    if (ZHC_Cap_PCIeMgmt() && starts("pcie")) return checkRange(name, m, ACTIVE_ERR_PCIE, 5, 1, PCIE_SLOT_COUNT);
    if (ZHC_Cap_IsPellowSupported() && starts("storage")) {
        // The slot count comes from the platform data, so the accepted range follows the chassis.
        // Only a number in range goes on to the presence query.
        if (VelmarStatus s = checkRange(name, m, ACTIVE_ERR_STORAGE_SLED, 8, 1, _gPlatInfo()->numServerSlots); s != 0)
            return s;
        return presence(GetStorageSledData(m.number) != 0, name);
    }
    return syntax();
}

// Prints the messages of one module with one printer; the number printed.
uint32_t printModule(const Printer &p, uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot,
                     const char *name) {
    ActiveMessageList list;
    std::memset(&list, 0, sizeof list);
    // Servers are fetched by slot and subslot. Drive names count from 0 but the fetch counts from
    // 1, so hdd-0 is asked for as 1 and hdd-24 as 25, while the printed name keeps the user's
    // number.
    const uint32_t status = type == ACTIVE_ERR_SERVER
                                ? p.byLocation(type, slot, subSlot, &list)
                                : p.byNumber(type, type == ACTIVE_ERR_HDD ? number + 1 : number, &list);
    if (status != 0) {
        // The failure is noted and 0 returned, so a listing carries on with the next module;
        // VelmarCLParseOptions reports the failure at the end.
        g_fetch.note(status);
        return 0;
    }
    // The reported count is capped at the array size so the loop cannot run past messages.
    const uint32_t count = list.count > ACTIVE_MSG_MAX ? ACTIVE_MSG_MAX : list.count;
    for (uint32_t i = 0; i < count; ++i) {
        // Forces an end on each message, as the text is printed with %s and may fill its whole
        // buffer.
        list.messages[i][ACTIVE_MSG_SIZE - 1] = '\0';
        VelmarPrint("Module ID     = %s", name);
        VelmarPrint("%s", p.severityLine);
        VelmarPrint("Message       = %s", list.messages[i]);
        VelmarPrint("%s", velmar::kHelpRule);
    }
    return count;
}

// Calls fn(type, number, slot, subSlot, name) for every module of the all-module listing, in its order.
template <typename Fn>
void eachModule(Fn fn) {
    const PlatInfo *p = _gPlatInfo();
    BladeLocCollection servers{};
    if (VelmarStatus s = bm_get_present_blade_locations(&servers); s != 0) {
        // A failed server list does not stop the walk: the remaining modules are still listed, and
        // the noted status makes the command fail afterwards.
        g_fetch.note(s);
    } else {
        for (const BladeLoc *loc = blade_loc_coll_iter_start(&servers); loc != nullptr;
             loc = blade_loc_coll_iter_next(&servers)) {
            const char *t = mms_blade_clt_to_str(loc);
            // The number is 0 because a server is found through its slot and subslot.
            fn(ACTIVE_ERR_SERVER, 0, loc->slot, loc->subSlot, "server-" + std::string(t ? t : ""));
        }
    }
    // Both ends are included, so a count of 0 with from at 1 lists nothing.
    auto numbered = [&](uint32_t type, const char *prefix, uint32_t from, uint32_t to) {
        for (uint32_t n = from; n <= to; ++n) fn(type, n, 0, 0, prefix + std::to_string(n));
    };
    fn(ACTIVE_ERR_CHASSIS, 1, 0, 0, "chassis");
    numbered(ACTIVE_ERR_IOM, "switch-", 1, p->numIoms);
    numbered(ACTIVE_ERR_PSU, "ps-", 1, p->numPsus);
    numbered(ACTIVE_ERR_ZHC, "zhc-", 1, p->numControllers);
    // Fans and blowers share one type and one run of numbers here: with 6 fans and 3 blowers the
    // names go from fan-1 to fan-9.
    numbered(ACTIVE_ERR_FAN, "fan-", 1, p->numFans + p->numBlowers);
    fn(ACTIVE_ERR_KVM, 1, 0, 0, "kvm");
    if (!IsSledChassis()) fn(ACTIVE_ERR_LCD, 1, 0, 0, "lcd");
    if (storageFamily()) {
        numbered(ACTIVE_ERR_SARX, "sarx-", 1, kSarxMax);
        numbered(ACTIVE_ERR_HDD, "hdd-", 0, kHddMax);
        fn(ACTIVE_ERR_DVD, 1, 0, 0, "dvd");
    }
    if (!IsBladeEnclosure())
        for (uint32_t n = 1; n <= PCIE_SLOT_COUNT; ++n) fn(ACTIVE_ERR_PCIE, n, 0, 0, "pcie");
    if (ZHC_Cap_IsPellowSupported()) numbered(ACTIVE_ERR_STORAGE_SLED, "storage-", 1, p->numServerSlots);
}

// Returns 0 for an unknown word, which is no severity; VelmarGetActiveErrors relies on that to
// refuse it.
uint32_t severityOf(const char *word) {
    if (textkit::equalNoCase(word, "critical")) return kSeverityCritical;
    if (textkit::equalNoCase(word, "warning")) return kSeverityWarning;
    if (textkit::equalNoCase(word, "info")) return kSeverityInfo;
    return 0;
}

} // namespace

extern "C" {

// A null location and a failed query both give 0, so the caller sees them as an absent server.
int GetServerSlotData(const BladeLoc *loc) {
    uint8_t present = 0;
    return loc != nullptr && bm_is_blade_present(loc, &present) == 0 && present != 0 ? 1 : 0;
}

int IsSwitchPresent(const char *name) {
    uint8_t present = 0;
    if (IOMPresence(VelmarGetSidValue(), name, &present) != 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return 0;
    }
    return present == 1 ? 1 : 0;
}

int IsFanPresent(uint32_t n) {
    // Numbers start at 1 and index the table as n - 1, so 0 and anything above the table size must
    // be turned away before the lookup. The same limit applies to blowers, whose number arrives
    // with its offset added.
    if (n == 0 || n > FAN_INFO_ENTRIES) return 0;
    if (IsBladeEnclosure()) {
        FanInfoRecord entries[FAN_INFO_ENTRIES];
        uint32_t word = 0;
        // An enclosure delivers the whole fan table in one call; other chassis are asked for the
        // single fan below.
        if (get_fan_info(0, 0, &word, entries, sizeof entries) != 0) return 0;
        return entries[n - 1].present == 1 ? 1 : 0;
    }
    ThermalFanData data{};
    return ThermalGetFanData(n, &data) == 0 && data.present == 1 ? 1 : 0;
}

int IsZHC_Present(uint32_t n) {
    // The active controller needs no query. Any other number is answered by whether the peer is
    // there, so this function does not check the range itself: the name must have passed
    // VelmarGetValidZHC first.
    if (n == static_cast<uint32_t>(GetActiveZHCSlotId())) return 1;
    int peer = 0;
    (void)ZHCIsForeignZHCPresent(&peer);
    return peer != 0 ? 1 : 0;
}

int GetStorageSledData(uint32_t n) {
    const BladeLoc loc{static_cast<uint8_t>(n), 0};
    uint8_t present = 0;
    // The number is narrowed to 8 bits in loc, so the range test comes first in the chain: 257
    // would otherwise be asked about as slot 1.
    return n <= 0xFF && bm_is_periph_sled_present(&loc, &present) == 0 && present != 0 ? 1 : 0;
}

uint32_t VelmarCriticalError(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name) {
    return printModule(kCritical, type, number, slot, subSlot, name);
}
uint32_t VelmarGetwarning(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name) {
    return printModule(kWarning, type, number, slot, subSlot, name);
}
uint32_t VelmarGetInformation(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name) {
    return printModule(kInfo, type, number, slot, subSlot, name);
}

uint32_t VelmarGetError(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name,
                        uint32_t severity) {
    // An unknown severity, including the 0 from severityOf, prints nothing and counts as no
    // messages.
    switch (severity) {
    case kSeverityCritical: return VelmarCriticalError(type, number, slot, subSlot, name);
    case kSeverityWarning: return VelmarGetwarning(type, number, slot, subSlot, name);
    case kSeverityInfo: return VelmarGetInformation(type, number, slot, subSlot, name);
    default: return 0;
    }
}

uint32_t VelmarDumpAllLog(uint32_t type, uint32_t number, uint32_t slot, uint32_t subSlot, const char *name,
                          uint32_t severity) {
    // For the whole listing the slot, subSlot and name arguments are ignored, since eachModule
    // supplies them for each module. The result is the number of messages printed, summed over the
    // modules.
    if (type != kAllModules && number != kAllModules)
        return VelmarGetError(type, number, slot, subSlot, name, severity);
    uint32_t total = 0;
    eachModule([&](uint32_t t, uint32_t n, uint32_t s, uint32_t sub, const std::string &moduleName) {
        total += VelmarGetError(t, n, s, sub, moduleName.c_str(), severity);
    });
    return total;
}

// Needs the option table to be built and parsed already, because it reads the option values
// through the argtable pointers. A refused module name ends the command before any message is
// fetched.
VelmarStatus VelmarCLParseOptions(uint32_t flags) {
    // Starts from a clean state so a failure noted by an earlier call cannot fail this one.
    g_fetch = FirstFailure{};
    // Without -m these markers stay in place and select the whole listing; checkModule overwrites
    // both when it accepts a name.
    Module m{kAllModules, kAllModules, {}};
    const char *name = "";
    if ((flags & kModuleGiven) != 0) {
        name = getactiveerrors_m->sval[0];
        if (VelmarStatus s = checkModule(name, m); s != VELMAR_OK) return s;
    }
    uint32_t total = 0;
    if ((flags & kSeverityGiven) != 0) {
        total =
            VelmarDumpAllLog(m.type, m.number, m.loc.slot, m.loc.subSlot, name, severityOf(getactiveerrors_s->sval[0]));
    } else {
        // Without -s the modules are walked once per severity, so all critical messages come
        // before the warnings, and those before the informational ones.
        for (uint32_t severity : {kSeverityCritical, kSeverityWarning, kSeverityInfo})
            total += VelmarDumpAllLog(m.type, m.number, m.loc.slot, m.loc.subSlot, name, severity);
    }
    // Checked before the total: messages that could be fetched are already printed, but the
    // command still fails, and "There are no messages." is not claimed when a fetch went wrong.
    if (g_fetch.status != VELMAR_OK) return failureTail(kSource, kSource, __LINE__, g_fetch.status);
    if (total == 0) VelmarPrint("There are no messages.");
    return VELMAR_OK;
}

void **VelmarGetActiveErrorsInit(void) { return getactiveerrors_options.build(); }

void VelmarGetActiveErrorsUninit(void **table) { getactiveerrors_options.release(table); }

VelmarStatus VelmarGetActiveErrors(int argc, char **argv) {
    // The table has to stay alive until VelmarCLParseOptions returns, as the option strings are
    // read there.
    const velmar::OptionTable table(VelmarGetActiveErrorsInit, VelmarGetActiveErrorsUninit);
    if (!table) return VELMAR_ERR_NO_MEMORY;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    uint32_t flags = 0;
    if (getactiveerrors_s->count > 0) {
        // An unknown severity is refused before the module is looked at, so the later severityOf
        // call on the same word cannot yield 0.
        if (severityOf(getactiveerrors_s->sval[0]) == 0) return syntax();
        flags |= kSeverityGiven;
    }
    if (getactiveerrors_m->count > 0) flags |= kModuleGiven;
    return VelmarCLParseOptions(flags);
}

VelmarStatus VelmarGetActiveErrorsHelp(void) {
    velmar::printHelpHead("getactiveerrors");
    VelmarPrint("velmar getactiveerrors [-s <severity>] [-m <module>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-s: <severity> : must be one of the following values:");
    VelmarPrint("    critical: errors categorized as critical");
    VelmarPrint("    warning : errors categorized as warning");
    VelmarPrint("    info    : errors categorized as info");
    VelmarPrint("%s", "");
    VelmarPrint("-m : <module> : must be one of the following values:");
    uint32_t mask = 0xFC;
    // The module list in the help depends on the chassis: the storage family gets 0xFC | 0x1801 =
    // 0x18FD, the others 0xFC | 0x3 = 0xFF, before the LCD bit is added.
    mask |= storageFamily() ? 0x1801u : 0x3u;
    if (ZHC_Cap_IsLCDPresent()) mask |= MODULE_HELP_LCD;
    VelmarDisplayModuleHelp(mask);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display entire log:");
    VelmarPrint("  velmar getactiveerrors\n");
    VelmarPrint("- Display log of a specific module:");
    VelmarPrint("  velmar getactiveerrors -m server-1\n");
    VelmarPrint("- Display specific log:");
    VelmarPrint("  velmar getactiveerrors -m server-1 -s critical");
    VelmarPrint("  velmar getactiveerrors -m ps-2 -s warning\n");
    VelmarPrint("- Display all informational messages:");
    VelmarPrint("  velmar getactiveerrors -s info\n");
    return VELMAR_OK;
}

} // extern "C"
