// Entry point, dispatch by the command table, help, session id and privilege mask.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cfg_mgr.h"
#include "plat_info.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"

namespace {

uint32_t g_sid = 0;
uint32_t g_privMask = 0;

enum class Family { Blade, SharedStorage, Sled, Other };

Family currentFamily() {
    switch (_gPlatInfo()->platformType) {
    case 0x00: case 0x04: return Family::Blade;
    case 0x01: case 0x02: case 0x03: return Family::SharedStorage;
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x20: case 0x21: return Family::Sled;
    default: return Family::Other;
    }
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

constexpr std::string_view kSharedStorageBlocked[] = {"getfanreqinfo", "getkvminfo", "getarraycfg", "setarraycfg",
                                                      "getslotcounts", "setslotcounts", "mfgsetfreshair"};
constexpr std::string_view kBladeBlocked[] = {"fanoffset", "getpciecfg", "zulresetpcie", "raid", "setpciecfg"};

// Names that VelmarMain refuses by family, on top of the row flags.
bool blockedByFamilyName(std::string_view name) {
    switch (currentFamily()) {
    case Family::SharedStorage:
        for (auto n : kSharedStorageBlocked) if (n == name) return true;
        return false;
    case Family::Blade:
        for (auto n : kBladeBlocked) if (n == name) return true;
        return false;
    default: return false;
    }
}

constexpr std::string_view kListSkipSharedStorage[] = {"getfanreqinfo", "getkvminfo", "getarraycfg", "setarraycfg",
                                                       "clrzullog"};

// Rows that the subcommand list and the help leave out by family.
bool skippedInListing(std::string_view name) {
    switch (currentFamily()) {
    case Family::SharedStorage:
        for (auto n : kListSkipSharedStorage) if (n == name) return true;
        return false;
    case Family::Blade:
        for (auto n : kBladeBlocked) if (n == name) return true;
        return false;
    default: return false;
    }
}

constexpr std::string_view kHiddenSubcommands[] = {
    "clrslotcounts", "cpld", "dumpfru", "factoryreset", "getfaninfo", "getslotcounts",
    "goldenmode", "kyvraaction", "mfgsetfreshair", "mfgsetnebs", "mfgsetpowercellogging",
    "mfgtestpowersupplies", "panelinfo", "psocupdate", "service", "setchassisfru", "util"};

constexpr const char kSec0705[] =
    "SEC0705:Unable to complete the operation because the default password is still in use\n"
    "\tand must be changed. Update the default password of the default user by using one of the\n"
    "\tZenhub (ZHC) interfaces.\n"
    "\tFor more information about updating default password on ZHC, refer ZHC VELMAR User Guide or\n"
    "\tZHC WSMAN User Guide or ZHC GUI User Guide available on the support site.";

// The one line admitted while the default password must still be changed: config setting user 1's password.
bool admittedWhilePasswordPending(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "config") != 0) return false;
    bool group = false, object = false, index = false;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view word = argv[i], next = argv[i + 1];
        if (word == "-g" && equalNoCase(next, "cfgUserAdmin")) group = true;
        if (word == "-o" && equalNoCase(next, "cfgUserAdminPassword")) object = true;
        if (word == "-i" && next == "1") index = true;
    }
    return group && object && index;
}

void printRule(char c) {
    char rule[80];
    std::memset(rule, c, 79);
    rule[79] = '\0';
    VelmarPrint("%s", rule);
}

} // namespace

extern "C" {

uint32_t VelmarSetSidValue(uint32_t sid) {
    g_sid = sid;
    return 0;
}
uint32_t VelmarGetSidValue(void) { return g_sid; }
uint32_t VelmarSetPrivMask(uint32_t mask) {
    g_privMask = mask;
    return 0;
}
uint32_t VelmarGetPrivMask(void) { return g_privMask; }

int IsCmdSupported(uint16_t row) {
    uint32_t flags = velmarCommandTable[row].familyFlags;
    switch (currentFamily()) {
    case Family::Blade: return (flags & VELMAR_CMD_UNSUPPORTED_BLADE_ENCLOSURE) ? 0 : 1;
    case Family::SharedStorage: return (flags & VELMAR_CMD_UNSUPPORTED_SHARED_STORAGE) ? 0 : 1;
    case Family::Sled: return (flags & VELMAR_CMD_UNSUPPORTED_SLED_CHASSIS) ? 0 : 1;
    default: return 1;
    }
}

int IsCmdHidden(uint16_t row) {
    uint32_t flags = velmarCommandTable[row].familyFlags;
    switch (currentFamily()) {
    case Family::Blade: return (flags & VELMAR_CMD_HIDDEN_BLADE_ENCLOSURE) ? 1 : 0;
    case Family::SharedStorage: return (flags & VELMAR_CMD_HIDDEN_SHARED_STORAGE) ? 1 : 0;
    case Family::Sled: return (flags & VELMAR_CMD_HIDDEN_SLED_CHASSIS) ? 1 : 0;
    default: return 0;
    }
}

int IsChunkTransferableCmd(const char *name) {
    if (name == nullptr) return 0;
    for (const char *const *c = ChunkTransferCmds; *c != nullptr; ++c)
        if (std::strcmp(*c, name) == 0) return 1;
    return 0;
}

int VelmarIsaHiddenSubcommand(const char *name) {
    if (name == nullptr) return 0;
    for (auto n : kHiddenSubcommands)
        if (n == name) return 1;
    return 0;
}

void VelmarUsage(void) {
    static constexpr const char *kLines[] = {
        "VELMAR usage syntax:\n", " velmar <subcommand> <options>\n", "Examples:\n", " velmar getsysinfo",
        " velmar getsysinfo -d", " velmar getniccfg", " velmar setniccfg -d",
        " velmar setniccfg -s 192.168.0.120 255.255.255.0 192.168.0.1", " velmar getconfig -g cfgLanNetworking", "",
        "Display a list of available subcommands for the ZUL:", "", " velmar help", "",
        "Display more detailed help for a specific subcommand:", "", " velmar help <subcommand>"};
    for (const char *line : kLines) VelmarPrint("%s", line);
}

VelmarStatus VelmarShowSubcommands(uint32_t) {
    const Family family = currentFamily();
    for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
        const VelmarCommandEntry &e = velmarCommandTable[row];
        if (!IsCmdSupported(row) || IsCmdHidden(row) || skippedInListing(e.name)) continue;
        const char *description = e.description;
        if (std::strcmp(e.name, "fwupdate") == 0) {
            switch (family) {
            case Family::Blade: description = "update the firmware on a ZHC, server, IOM inf or KVM"; break;
            case Family::Sled: description = "update the firmware on a ZHC, main-board, IOM inf"; break;
            case Family::SharedStorage: description = "update the firmware on a ZHC, IOM inf, SARX or HDD"; break;
            case Family::Other: continue;
            }
        }
        // Rows without a description exist only off the three families; they are listed with an empty one.
        VelmarPrint(" %-15s -- %s", e.name, description ? description : "");
    }
    return VELMAR_OK;
}

VelmarStatus VelmarShowHelp(void) {
    VelmarPrint("help -- %s\n", velmarCommandTable[0].description);
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar help [<subcommand>]\n");
    VelmarPrint("velmar ? [<subcommand>]\n");
    return VELMAR_OK;
}

VelmarStatus VelmarHelp(int argc, char **argv) {
    const char *word = argc >= 2 ? argv[1] : nullptr;
    if (argc == 3 && std::strcmp(argv[1], "velmar") == 0) word = argv[2];
    if (word != nullptr) {
        for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
            const VelmarCommandEntry &e = velmarCommandTable[row];
            if (!IsCmdSupported(row) || IsCmdHidden(row) || std::strcmp(e.name, word) != 0 ||
                VelmarIsaHiddenSubcommand(e.name) || skippedInListing(e.name))
                continue;
            if (e.help != nullptr) {
                e.help();
                return VELMAR_OK;
            }
            break;
        }
    }
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_OK;
}

VelmarStatus VelmarMain(int argc, char **argv, uint32_t interfaceKind) {
    VelmarSetOutputContext(interfaceKind);
    VelmarResetCommandLineState();

    bool internalCaller = false;
    if (const char *addr = std::getenv("REMOTE_ADDR")) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: HOSt IP = %s\n", "velmar", 399, addr);
        internalCaller = std::strncmp(addr, "169.254.31.", 11) == 0;
    }

    if (cfg_forced_password_change_needed(g_sid) != 0) {
        const bool isFcp = argc >= 2 && std::strcmp(argv[1], "fcp") == 0;
        if (!isFcp && !internalCaller && !admittedWhilePasswordPending(argc, argv)) {
            VelmarPrint("%s", kSec0705);
            VelmarPrint("%s", "\n\tTo change the password using velmar, run the following command:");
            VelmarPrint("%s", "\t\"velmar config -g cfgUserAdmin -o cfgUserAdminPassword -i 1 <newpassword>\".");
            return VELMAR_ERR_FAILED;
        }
    }

    if (argc <= 1) {
        VelmarPrint("%s", "");
        printRule('=');
        printRule('=');
        VelmarPrint("%s", "");
        VelmarUsage();
        VelmarPrint("%s", "");
        printRule('-');
        VelmarPrint("%s", "");
        return VELMAR_OK;
    }

    if (argc == 2 && (StrEqual(argv[1], "help") || StrEqual(argv[1], "?"))) {
        VelmarPrint(" ");
        VelmarShowSubcommands(interfaceKind);
        VelmarPrint(" ");
        return VELMAR_OK;
    }

    for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
        const VelmarCommandEntry &e = velmarCommandTable[row];
        if (!IsCmdSupported(row) || std::strcmp(e.name, argv[1]) != 0) continue;
        if ((interfaceKind & e.interfaceMask) == 0) {
            if (interfaceKind == VELMAR_IF_REMOTE || interfaceKind == VELMAR_IF_FIRMWARE) {
                VelmarError("The specified subcommand is not supported with the interface being used. It is only "
                            "supported on the %s interface(s).",
                            interfaceKind == VELMAR_IF_REMOTE ? "firmware" : "remote");
                return VELMAR_ERR_NOT_SUPPORTED;
            }
        }
        if (blockedByFamilyName(e.name)) break;
        if (e.handler == nullptr) break;
        return e.handler(argc - 1, argv + 1);
    }
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_NOT_SUPPORTED;
}

VelmarStatus VelmarArgvReplicate(int argc, char **argv, const char *fill, int (*takesValue)(const char *),
                                 int (*valueKind)(const char *), int *newArgc, char ***newArgv) {
    if (argc <= 0 || argv == nullptr) {
        VelmarError("No options were specified. The subcommand requires options to be used.");
        return VELMAR_ERR_SYNTAX;
    }
    auto **out = static_cast<char **>(std::calloc(static_cast<size_t>(argc) * 2 + 1, sizeof(char *)));
    if (out == nullptr) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    int n = 0;
    for (int k = 0; k < argc; ++k) {
        out[n++] = argv[k];
        const int takes = takesValue(argv[k]);
        if (takes == 1) {
            if (k + 1 < argc) {
                const int kind = valueKind(argv[k + 1]);
                if (kind == 0) {
                    out[n++] = const_cast<char *>(fill);
                } else if (kind == -1) {
                    std::free(out);
                    VelmarError("Invalid Syntax - Unknown parameter");
                    return VELMAR_ERR_SYNTAX;
                }
            } else {
                out[n++] = const_cast<char *>(fill);
            }
        } else if (takes == -1) {
            std::free(out);
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
    }
    out[n] = nullptr;
    *newArgc = n;
    *newArgv = out;
    return VELMAR_OK;
}

VelmarStatus VelmarArgvFree(char **argv) {
    if (argv == nullptr) {
        VelmarError("velmar command failed");
        return VELMAR_ERR_UPDATE_FAILED;
    }
    std::free(argv);
    return VELMAR_OK;
}

} // extern "C"
