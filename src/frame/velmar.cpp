// Entry point, dispatch by the command table, help, session id and privilege mask.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "cfg_mgr.h"
#include "chassis_family.h"
#include "os_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"

namespace {

// Takes a velmar command line from entry to handler. VelmarMain sets the output context, refuses
// most lines while a forced password change is pending, answers the bare and help forms itself,
// then walks velmarCommandTable by name and calls the matching row's handler. The same table,
// filtered by chassis family through each row's flag bits, decides what the listing and the help
// show. The session id and privilege mask are process-wide values without locking; the session id
// has to be set before VelmarMain, whose password check reads it. The argument-vector helpers at
// the end pad options that lack a value.
uint32_t g_sid = 0;
// Starts at 0, so a handler that tests a privilege bit, as alertsSet does, refuses until a caller
// has set the mask.
uint32_t g_privMask = 0;

// The platform information is fetched and dereferenced on each call, so it must be available
// before a support, listing or dispatch question is asked.
ChassisFamily currentFamily() { return ChassisFamilyOf(_gPlatInfo()->platformType); }

// Refused by name on this family, on top of the family flags.
bool blockedByFamilyName(const VelmarCommandEntry &e) {
    // Only two families have name blocks. A sled chassis falls to the default and depends on
    // IsCmdSupported alone.
    switch (currentFamily()) {
    case CHASSIS_FAMILY_SHARED_STORAGE: return (e.rowFacts & VELMAR_ROW_BLOCKED_SHARED_STORAGE) != 0;
    case CHASSIS_FAMILY_BLADE_ENCLOSURE: return (e.rowFacts & VELMAR_ROW_BLOCKED_BLADE_ENCLOSURE) != 0;
    default: return false;
    }
}

// Left out of the subcommand list and the help on this family.
bool skippedInListing(const VelmarCommandEntry &e) {
    // This affects the listing and the help only: VelmarMain does not ask it, so a row left out
    // here can still be run by name.
    switch (currentFamily()) {
    case CHASSIS_FAMILY_SHARED_STORAGE: return (e.rowFacts & VELMAR_ROW_UNLISTED_SHARED_STORAGE) != 0;
    case CHASSIS_FAMILY_BLADE_ENCLOSURE: return (e.rowFacts & VELMAR_ROW_UNLISTED_BLADE_ENCLOSURE) != 0;
    default: return false;
    }
}

// Service words without a row of their own that still count as service subcommands.
constexpr std::string_view kRowlessServiceWords[] = {"cpld"};

constexpr const char kSec0705[] =
    "SEC0705:Unable to complete the operation because the default password is still in use\n"
    "\tand must be changed. Update the default password of the default user by using one of the\n"
    "\tZenhub (ZHC) interfaces.\n"
    "\tFor more information about updating default password on ZHC, refer ZHC VELMAR User Guide or\n"
    "\tZHC WSMAN User Guide or ZHC GUI User Guide available on the support site.";

// The double rule above the usage text; the help rule of the kit closes it.
constexpr char kUsageRule[] = "===============================================================================";
// Both sizes include the terminating null, so equal sizes mean equally wide rules above and below
// the usage text.
static_assert(sizeof kUsageRule == sizeof velmar::kHelpRule);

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

// The row is used as a table index without a range check; callers pass indexes below the entry
// whose name is null. A family outside the three cases supports every row.
int IsCmdSupported(uint16_t row) {
    uint32_t flags = velmarCommandTable[row].familyFlags;
    switch (currentFamily()) {
    case CHASSIS_FAMILY_BLADE_ENCLOSURE: return (flags & VELMAR_CMD_UNSUPPORTED_BLADE_ENCLOSURE) ? 0 : 1;
    case CHASSIS_FAMILY_SHARED_STORAGE: return (flags & VELMAR_CMD_UNSUPPORTED_SHARED_STORAGE) ? 0 : 1;
    case CHASSIS_FAMILY_SLED: return (flags & VELMAR_CMD_UNSUPPORTED_SLED_CHASSIS) ? 0 : 1;
    default: return 1;
    }
}

// Hidden is weaker than unsupported: VelmarMain still dispatches a hidden row, while the listing
// and VelmarHelp pass over it.
int IsCmdHidden(uint16_t row) {
    uint32_t flags = velmarCommandTable[row].familyFlags;
    switch (currentFamily()) {
    case CHASSIS_FAMILY_BLADE_ENCLOSURE: return (flags & VELMAR_CMD_HIDDEN_BLADE_ENCLOSURE) ? 1 : 0;
    case CHASSIS_FAMILY_SHARED_STORAGE: return (flags & VELMAR_CMD_HIDDEN_SHARED_STORAGE) ? 1 : 0;
    case CHASSIS_FAMILY_SLED: return (flags & VELMAR_CMD_HIDDEN_SLED_CHASSIS) ? 1 : 0;
    default: return 0;
    }
}

// The list ends at a null pointer and the comparison is case-sensitive, so the name must be
// spelled exactly as in the list.
int IsChunkTransferableCmd(const char *name) {
    if (name == nullptr) return 0;
    for (const char *const *c = ChunkTransferCmds; *c != nullptr; ++c)
        if (std::strcmp(*c, name) == 0) return 1;
    return 0;
}

int VelmarIsaHiddenSubcommand(const char *name) {
    if (name == nullptr) return 0;
    // The table answers first; a name without a service row can still match a rowless word below.
    // Family flags play no part here.
    if (const VelmarCommandEntry *row = VelmarCommandRow(name); row && (row->rowFacts & VELMAR_ROW_SERVICE)) return 1;
    for (auto n : kRowlessServiceWords)
        if (n == name) return 1;
    return 0;
}

void VelmarUsage(void) {
    static constexpr const char *kLines[] = {"VELMAR usage syntax:\n",
                                             " velmar <subcommand> <options>\n",
                                             "Examples:\n",
                                             " velmar getsysinfo",
                                             " velmar getsysinfo -d",
                                             " velmar getniccfg",
                                             " velmar setniccfg -d",
                                             " velmar setniccfg -s 192.168.0.120 255.255.255.0 192.168.0.1",
                                             " velmar getconfig -g cfgLanNetworking",
                                             "",
                                             "Display a list of available subcommands for the ZUL:",
                                             "",
                                             " velmar help",
                                             "",
                                             "Display more detailed help for a specific subcommand:",
                                             "",
                                             " velmar help <subcommand>"};
    for (const char *line : kLines) VelmarPrint("%s", line);
}

VelmarStatus VelmarShowSubcommands(uint32_t) {
    // The family is read once for the loop's own test, though the helpers called for each row look
    // it up again.
    const ChassisFamily family = currentFamily();
    for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
        const VelmarCommandEntry &e = velmarCommandTable[row];
        if (!IsCmdSupported(row) || IsCmdHidden(row) || skippedInListing(e)) continue;
        // A family-chosen description has no text off the three families: the row is left out there.
        if ((e.rowFacts & VELMAR_ROW_FAMILY_DESCRIPTION) != 0 && family == CHASSIS_FAMILY_OTHER) continue;
        // Rows without a description exist only off the three families; they are listed with an empty one.
        VelmarPrint(" %-15s -- %s", e.name, VelmarRowDescription(&e));
    }
    return VELMAR_OK;
}

VelmarStatus VelmarShowHelp(void) {
    // Row 0 must stay the help row, because its description is printed here without a name check.
    VelmarPrint("help -- %s\n", velmarCommandTable[0].description);
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar help [<subcommand>]\n");
    VelmarPrint("velmar ? [<subcommand>]\n");
    return VELMAR_OK;
}

// Finds the help of one subcommand. A word that is unknown, unsupported, hidden or a service word
// gets the same invalid-subcommand message, and the status is VELMAR_OK in that case too.
VelmarStatus VelmarHelp(int argc, char **argv) {
    const char *word = argc >= 2 ? argv[1] : nullptr;
    // Accepts the program name before the subcommand: for "help velmar getsysinfo" argc is 3 and
    // the word becomes argv[2]. Without this step "velmar" itself would be looked up.
    if (argc == 3 && std::strcmp(argv[1], "velmar") == 0) word = argv[2];
    if (word != nullptr) {
        for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
            const VelmarCommandEntry &e = velmarCommandTable[row];
            // A row that fails a test is passed over and the search goes on, so a later row of the
            // same name can still answer for this family.
            if (!IsCmdSupported(row) || IsCmdHidden(row) || std::strcmp(e.name, word) != 0 ||
                VelmarIsaHiddenSubcommand(e.name) || skippedInListing(e))
                continue;
            if (e.help != nullptr) {
                e.help();
                return VELMAR_OK;
            }
            // A matching row without a help function ends the search and leads to the
            // invalid-subcommand message.
            break;
        }
    }
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_OK;
}

VelmarStatus VelmarMain(int argc, char **argv, uint32_t interfaceKind) {
    // A command line is one line of the platform: its reads see one consistent state of the controller.
    const PlatformLine line;
    // The output context comes first because the refusals and messages below already print.
    VelmarSetOutputContext(interfaceKind);
    VelmarResetCommandLineState();

    bool internalCaller = false;
    if (const char *addr = std::getenv("REMOTE_ADDR")) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: HOSt IP = %s\n", "velmar", 399, addr);
        // The 11 characters include the dot after the third octet, so that octet has to match in
        // full.
        internalCaller = std::strncmp(addr, "169.254.31.", 11) == 0;
    }

    // The check stands before the usage and help branches, so a pending change refuses those forms
    // too. Three lines get past it: the fcp subcommand, a call from the internal address range,
    // and the config line that sets the password of user one.
    if (cfg_forced_password_change_needed(g_sid) != 0) {
        const bool isFcp = argc >= 2 && std::strcmp(argv[1], "fcp") == 0;
        if (!isFcp && !internalCaller && !VelmarConfigIsUserOnePasswordLine(argc, argv)) {
            VelmarPrint("%s", kSec0705);
            VelmarPrint("%s", "\n\tTo change the password using velmar, run the following command:");
            VelmarPrint("%s", "\t\"velmar config -g cfgUserAdmin -o cfgUserAdminPassword -i 1 <newpassword>\".");
            return VELMAR_ERR_FAILED;
        }
    }

    if (argc <= 1) {
        VelmarPrint("%s", "");
        VelmarPrint("%s", kUsageRule);
        VelmarPrint("%s", kUsageRule);
        VelmarPrint("%s", "");
        VelmarUsage();
        velmar::printHelpRule();
        return VELMAR_OK;
    }

    // Only the bare word is answered here. With a further argument, as in "velmar help getconfig",
    // argc is 3 and the line goes on to the command table.
    if (argc == 2 && (std::string_view(argv[1]) == "help" || std::string_view(argv[1]) == "?")) {
        VelmarPrint(" ");
        VelmarShowSubcommands(interfaceKind);
        VelmarPrint(" ");
        return VELMAR_OK;
    }

    for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
        const VelmarCommandEntry &e = velmarCommandTable[row];
        // An unsupported row does not end the search, so two rows may share a name and serve
        // different families.
        if (std::strcmp(e.name, argv[1]) != 0 || !IsCmdSupported(row)) continue;
        if ((interfaceKind & e.interfaceMask) == 0) {
            if (interfaceKind == VELMAR_IF_REMOTE || interfaceKind == VELMAR_IF_FIRMWARE) {
                // The message names the opposite interface: a remote caller is told "firmware" and
                // a firmware caller "remote".
                VelmarError("The specified subcommand is not supported with the interface being used. It is only "
                            "supported on the %s interface(s).",
                            interfaceKind == VELMAR_IF_REMOTE ? "firmware" : "remote");
                return VELMAR_ERR_NOT_SUPPORTED;
            }
        }
        // Leaving the loop gives a blocked command the same answer as an unknown word. The
        // interface test ran earlier, so its message wins when both apply.
        if (blockedByFamilyName(e)) break;
        if (e.handler == nullptr) break;
        // No exception leaves the entry point: a command that throws fails with a status (its private files
        // are removed by their owners as the exception passes).
        try {
            // The handler's argv[0] is the subcommand itself: "velmar eventfilters get -c x"
            // arrives with argc 4 and argv[1] "get".
            return e.handler(argc - 1, argv + 1);
        } catch (const std::bad_alloc &) {
            VelmarError(VELMAR_MSG_NO_MEMORY);
            return VELMAR_ERR_NO_MEMORY;
        } catch (...) {
            velmar::traceError("velmar", __LINE__, std::string("command ") + e.name + " ended by an exception\n");
            VelmarError("%s", VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
    }
    VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_NOT_SUPPORTED;
}

// Copies an argument vector and inserts fill after each option that needs a value but has none. On
// failure newArgc and newArgv stay untouched. On success the caller owns the new array, to be
// released with VelmarArgvFree; the strings still belong to argv and fill.
VelmarStatus VelmarArgvReplicate(int argc, char **argv, const char *fill, int (*takesValue)(const char *),
                                 int (*valueKind)(const char *), int *newArgc, char ***newArgv) {
    if (argc <= 0 || argv == nullptr) {
        VelmarError("No options were specified. The subcommand requires options to be used.");
        return VELMAR_ERR_SYNTAX;
    }
    // Each argument can add at most one fill, plus the closing null. With two options that both
    // lack values, argc 2 gives 4 entries and a null, exactly 2 * 2 + 1.
    auto **out = static_cast<char **>(std::calloc(static_cast<size_t>(argc) * 2 + 1, sizeof(char *)));
    if (out == nullptr) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    int n = 0;
    for (int k = 0; k < argc; ++k) {
        out[n++] = argv[k];
        // Every element is asked, including a value that follows an option, so takesValue must
        // answer something other than 1 or -1 for plain values.
        const int takes = takesValue(argv[k]);
        if (takes == 1) {
            if (k + 1 < argc) {
                // The next element is only inspected here. If it is a value, the next round of the
                // loop copies it.
                const int kind = valueKind(argv[k + 1]);
                if (kind == 0) {
                    out[n++] = const_cast<char *>(fill);
                } else if (kind == -1) {
                    std::free(out);
                    VelmarError("Invalid Syntax - Unknown parameter");
                    return VELMAR_ERR_SYNTAX;
                }
            } else {
                // An option at the very end has no next element to inspect and always gets the
                // fill.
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
    // Frees the pointer array alone, since VelmarArgvReplicate never copied the strings.
    std::free(argv);
    return VELMAR_OK;
}

} // extern "C"
