// chassislog: view the chassis log with filters, export it to a share or to the remote client, clear it, and
// the help of each command type.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "chassis_log.h"
#include "msg_reg.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_vqlog.h"

extern "C" {
// The option entries of both chassislog tables (one table exists at a time; -v, the command type word and the
// end entry are in both).
VELMAR_API struct arg_str *vqlog_f = nullptr;
VELMAR_API struct arg_str *vqlog_p = nullptr;
VELMAR_API struct arg_str *vqlog_u = nullptr;
VELMAR_API struct arg_str *vqlog_l = nullptr;
VELMAR_API struct arg_str *vqlog_type = nullptr;
VELMAR_API struct arg_str *vqlog_b = nullptr;
VELMAR_API struct arg_str *vqlog_c = nullptr;
VELMAR_API struct arg_str *vqlog_e = nullptr;
VELMAR_API struct arg_str *vqlog_n = nullptr;
VELMAR_API struct arg_str *vqlog_r = nullptr;
VELMAR_API struct arg_str *vqlog_s = nullptr;
VELMAR_API struct arg_lit *vqlog_v = nullptr;
VELMAR_API struct arg_lit *vqlog_i = nullptr;
// Declared as an integer entry, so argtable converts the -q value itself; -n is a string entry
// because it also takes the word "all", and viewLog converts it by hand.
VELMAR_API struct arg_int *vqlog_q = nullptr;
VELMAR_API struct arg_end *vqlog_end = nullptr;
// Entry count shared by both tables. VelmarVqlogUninit passes it to freeTable, so it has to match
// the table that is being freed.
VELMAR_API int vqlog_numopt = 0;

// Declared ahead of their definitions because exportLog and viewLog hand these functions to
// OptionTable as init and uninit pairs, and typeHelp calls the help functions.
void **VelmarVqlogExportInit(void);
void **VelmarVqlogViewInit(void);
void VelmarVqlogUninit(void **table);
VelmarStatus VelmarVqlogExportHelp(void);
VelmarStatus VelmarVqlogViewHelp(int outputContext);
VelmarStatus VelmarVqlogClearHelp(void);
}

namespace {

constexpr const char *kSource = "chassislog";
constexpr const char kRule78[] = "------------------------------------------------------------------------------";

// Sets each option pointer to null so that none is left pointing at a freed entry. vqlog_numopt is
// not touched here. textOf relies on the nulls: an option that is not in the current table reads
// as not given.
void clearOptions() {
    vqlog_f = vqlog_p = vqlog_u = vqlog_l = vqlog_type = nullptr;
    vqlog_b = vqlog_c = vqlog_e = vqlog_n = vqlog_r = vqlog_s = nullptr;
    vqlog_v = vqlog_i = nullptr;
    vqlog_q = nullptr;
    vqlog_end = nullptr;
}

// First value of a string option, or null if the entry is not in the current table or was not on
// the command line. The null test has to come first, since count is read through the pointer. With
// -l left out, for example, count is 0 and the result is null.
const char *textOf(struct arg_str *opt) { return opt != nullptr && opt->count > 0 ? opt->sval[0] : nullptr; }

// Prints the message and yields the status together, so a handler can refuse a bad argument count
// in a single return statement.
VelmarStatus syntaxError() {
    VelmarError("%s", VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Parses the command line over one table; VELMAR_OK, or the status of a refusal already printed.
VelmarStatus parse(const velmar::OptionTable &table, int argc, char **argv) {
    // A table that tests false cannot be parsed, so this check comes before table.parse. The
    // message is the same as for a syntax error; the returned status is what tells the two cases
    // apart.
    if (!table) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_NO_MEMORY;
    }
    return table.parse(argc, argv);
}

VelmarStatus exportLog(int argc, char **argv) {
    // The vqlog_ globals point into the table behind this object, so it has to stay in scope until
    // the last option has been read, including those passed to ExportVqlog.
    const velmar::OptionTable table(VelmarVqlogExportInit, VelmarVqlogUninit);
    if (VelmarStatus st = parse(table, argc, argv); st != VELMAR_OK) return st;
    const uint32_t context = VelmarGetOutputContext();
    const char *share = textOf(vqlog_l);
    int mode;
    // Without -l there is no share to write to, so the calling context decides: the firmware
    // context is refused, the remote context uses the remote mode, and other contexts use
    // VQLOG_MODE_OTHER. With -l the mode comes from VelmarVqlogModeOfContext, and the firmware
    // context is not refused here.
    if (share == nullptr) {
        if (context == VELMAR_IF_FIRMWARE) {
            VelmarError("The specified option is not supported with the interface being used. It is only supported "
                        "on the %s interface(s).",
                        "remote");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        mode = context == VELMAR_IF_REMOTE ? VQLOG_MODE_REMOTE : VQLOG_MODE_OTHER;
    } else {
        mode = VelmarVqlogModeOfContext();
    }
    const char *user = textOf(vqlog_u);
    const char *password = textOf(vqlog_p);
    // A missing user or password is passed as an empty string, but a missing share stays null. The
    // file name needs no such fallback because -f is a mandatory entry, so a successful parse has
    // filled it.
    const int rc =
        ExportVqlog(textOf(vqlog_f), share, user ? user : "", password ? password : "", mode, VelmarGetSidValue());
    // A failed mount prints its own line ahead of the general one and keeps its own status. Other
    // failures are reduced to VQLOG_FAILED, so callers do not see the raw code of ExportVqlog.
    if (rc == VQLOG_NOT_MOUNTED) {
        VelmarError("Mount failed for the requested operation");
        VelmarError("Chassis log export failed");
        return VQLOG_NOT_MOUNTED;
    }
    if (rc != VQLOG_OK) {
        VelmarError("Chassis log export failed");
        return VQLOG_FAILED;
    }
    VelmarPrint("Chassis log exported successfully");
    return VELMAR_OK;
}

// Works in a fixed order: parse, choose the mode from the context, answer -i on its own, check -q
// and -n, then pass the filters on in one call. The entries are read without null checks because a
// successful parse means the view table exists.
VelmarStatus viewLog(int argc, char **argv) {
    const velmar::OptionTable table(VelmarVqlogViewInit, VelmarVqlogUninit);
    if (VelmarStatus st = parse(table, argc, argv); st != VELMAR_OK) return st;
    int mode = VQLOG_MODE_OTHER;
    const uint32_t context = VelmarGetOutputContext();
    if (context == VELMAR_IF_FIRMWARE) {
        mode = VQLOG_MODE_FIRMWARE;
    } else if (context == VELMAR_IF_REMOTE) {
        // The name is built from the VelmarGetSidValue result and set before the options are
        // examined, so this also happens for -i and for a command that is later refused. snprintf
        // limits it to 63 characters and the terminator.
        char file[64];
        std::snprintf(file, sizeof file, VELMAR_CHUNK_TRANSFER_FMT, VelmarGetSidValue());
        VelmarSetRemoteChassislogFile(file);
        mode = VQLOG_MODE_REMOTE;
    }
    if (vqlog_i->count > 0) {
        // "view -i" makes argc 3, counting argv[0] and the type word. "view -i -n 5" makes it 5
        // and is refused, which keeps -i from being mixed with filters that would be ignored on
        // this path.
        if (argc != 3) return syntaxError();
        int first = 0, last = 0;
        if (GetEventRange(&first, &last) != 0) {
            VelmarError("Failed to get the requested value");
            return VQLOG_FAILED;
        }
        VelmarPrint("Start = %d, End = %d", first, last);
        return VELMAR_OK;
    }
    // 0 stands for "no -q given". Because a typed value of 0 or less is refused below, a user
    // cannot enter this marker by accident.
    int start = 0;
    if (vqlog_q->count > 0) {
        start = vqlog_q->ival[0];
        if (start <= 0) {
            VelmarError("Sequence Number has to be greater than 0");
            return VELMAR_ERR_SYNTAX;
        }
    }
    // 25 applies when -n is absent, and 0 is how "all" is passed on. A typed 0 therefore has to be
    // refused, or "-n 0" would ask for every record.
    int count = 25;
    if (vqlog_n->count > 0) {
        const char *n = vqlog_n->sval[0];
        if (std::strcmp(n, "all") == 0) {
            count = 0;
        } else {
            // strtol returns 0 for text that does not start with a number, so "-n abc" fails the
            // check below. So does "-n ALL", since the comparison with "all" is case-sensitive.
            count = static_cast<int>(std::strtol(n, nullptr, 10));
            if (count <= 0) {
                VelmarError("Number of records requested has to be greater than 0");
                return VELMAR_ERR_SYNTAX;
            }
        }
    }
    // Filters that were not given go in as null. Category, subcategory, severity, start time and
    // end time are all plain strings in this order, so the compiler would not notice two of them
    // being swapped.
    const int rc = GetEvtsWithMultipleFilter(nullptr, textOf(vqlog_c), textOf(vqlog_b), textOf(vqlog_s),
                                             textOf(vqlog_r), textOf(vqlog_e), start, count, mode);
    // Just these two results get a message here. Whatever the call returned, success included,
    // then goes back to the caller unchanged.
    if (rc == VQLOG_BAD_CATEGORY) VelmarError("Category entered is invalid");
    if (rc == VQLOG_BAD_SEVERITY) VelmarError("Severity entered is invalid");
    return static_cast<VelmarStatus>(rc);
}

// Builds no option table because clear takes no options; the argument count is the whole check.
// "clear" gives argc 2, and one further word is refused before the log is touched.
VelmarStatus clearLog(int argc) {
    if (argc != 2) return syntaxError();
    const uint32_t rc = ZHCLogClear(VelmarGetSidValue());
    // Missing privilege is translated to the program's own status and message. Other nonzero
    // results are returned as they came, unlike in exportLog, which folds them into one code.
    if (rc == PLAT_ERR_PRIVILEGE) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rc != 0) {
        VelmarError("Unable to clear the Chassis log");
        return rc;
    }
    VelmarPrint("The Chassis log was cleared successfully");
    return VELMAR_OK;
}

// Needs exactly one word after help, so a bare "chassislog help" is a syntax error here. The view
// help also receives the output context, because part of its text depends on it.
VelmarStatus typeHelp(int argc, char **argv) {
    if (argc != 3) return syntaxError();
    if (textkit::equalNoCase(argv[2], "export")) return VelmarVqlogExportHelp();
    if (textkit::equalNoCase(argv[2], "view")) return VelmarVqlogViewHelp(static_cast<int>(VelmarGetOutputContext()));
    if (textkit::equalNoCase(argv[2], "clear")) return VelmarVqlogClearHelp();
    VelmarError("%s", VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_NOT_SUPPORTED;
}

} // namespace

// The export and view tables over the shared globals.
#define VQLOG_EXPORT_OPTIONS(OPT)                                                                                      \
    OPT(arg_str, vqlog_f, arg_str1("f", nullptr, "Filename", "name of the exported file on the share"))                \
    OPT(arg_str, vqlog_p, arg_str0("p", nullptr, "Password", "password of the share"))                                 \
    OPT(arg_str, vqlog_u, arg_str0("u", nullptr, "Username", "user of the share (domain/username in a domain)"))       \
    OPT(arg_str, vqlog_l, arg_str0("l", nullptr, "Location", "CIFS //host/share or NFS host:/path"))                   \
    OPT(arg_lit, vqlog_v, arg_lit0("v", nullptr, "verbose"))                                                           \
    OPT(arg_str, vqlog_type, arg_str1(nullptr, nullptr, "export", "the command type"))
// Each row gives the entry type, the global it fills and the argtable constructor. The type word
// is the one mandatory entry; it has no flag, so argtable accepts any word there, and
// VelmarChassislogMain has already compared it. A new option needs its global declared above and
// reset in clearOptions.
#define VQLOG_VIEW_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, vqlog_b, arg_str0("b", nullptr, "Subcategory", "sub-categories joined by ','"))                       \
    OPT(arg_str, vqlog_c, arg_str0("c", nullptr, "Category", "categories joined by ','"))                              \
    OPT(arg_str, vqlog_e, arg_str0("e", nullptr, "End timestamp", "yyyy-mm-dd HH:MM:SS"))                              \
    OPT(arg_lit, vqlog_i, arg_lit0("i", nullptr, "sequence-number range"))                                             \
    OPT(arg_lit, vqlog_v, arg_lit0("v", nullptr, "verbose"))                                                           \
    OPT(arg_str, vqlog_n, arg_str0("n", nullptr, "Number of entries", "record count or all"))                          \
    OPT(arg_int, vqlog_q, arg_int0("q", nullptr, "Sequence Number", "start sequence number"))                          \
    OPT(arg_str, vqlog_r, arg_str0("r", nullptr, "Start timestamp", "yyyy-mm-dd HH:MM:SS"))                            \
    OPT(arg_str, vqlog_s, arg_str0("s", nullptr, "Severity", "severities joined by ','"))                              \
    OPT(arg_str, vqlog_type, arg_str1(nullptr, nullptr, "view", "the command type"))
// Both tables are given the same end entry, count and reset function. Building one while the other
// is in use would mix up their shared state, so each handler creates a single table.
VELMAR_SHARED_OPTION_TABLE(vqlog_export, VQLOG_EXPORT_OPTIONS, vqlog_end, 20, vqlog_numopt, clearOptions)
VELMAR_SHARED_OPTION_TABLE(vqlog_view, VQLOG_VIEW_OPTIONS, vqlog_end, 20, vqlog_numopt, clearOptions)

extern "C" {

void **VelmarVqlogExportInit(void) { return vqlog_export_options.build(); }

void **VelmarVqlogViewInit(void) { return vqlog_view_options.build(); }

// Serves both tables. The entries are freed first, while the table and its count still describe
// them, and then the globals are reset so that later reads find null.
void VelmarVqlogUninit(void **table) {
    velmar::kit::freeTable(table, vqlog_numopt);
    clearOptions();
}

// Picks the handler from argv[1], ignoring case, so "View" and "view" are the same. The handlers
// get the whole argv because their tables parse the type word again; clear needs just the count.
// The argc check has to come before argv[1] is read.
VelmarStatus VelmarChassislogMain(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_OK;
    }
    if (argc < 2) return syntaxError();
    const char *type = argv[1];
    if (textkit::equalNoCase(type, "help") || textkit::equalNoCase(type, "?")) return typeHelp(argc, argv);
    if (textkit::equalNoCase(type, "export")) return exportLog(argc, argv);
    if (textkit::equalNoCase(type, "view")) return viewLog(argc, argv);
    if (textkit::equalNoCase(type, "clear")) return clearLog(argc);
    VelmarError("%s", VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_NOT_SUPPORTED;
}

VelmarStatus VelmarChassislogHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("Chassislog -- Chassis Log management operations.\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar chassislog <chassislog command type>\n");
    VelmarPrint("chassislog command types:");
    VelmarPrint("view");
    VelmarPrint("export");
    VelmarPrint("clear\n");
    VelmarPrint("For help on a specific chassislog command type:");
    VelmarPrint("velmar chassislog help <chassislog command type>");
    VelmarPrint("For best results, run the command using firmware velmar.\n");
    return VELMAR_OK;
}

// The text is partly built at run time: the storage capability, the registered subcategories and
// the output context each change what is printed.
VelmarStatus VelmarVqlogViewHelp(int outputContext) {
    // Read once and used twice, so the category list and the storage example further down always
    // agree on whether Storage is offered.
    const bool storage = ZHC_Cap_IsInternalSharedStorage() != 0;
    VelmarPrint("velmar chassislog view. Displays the records in the active Chassis Log.\n The most recent 25(max) "
                "items are displayed by default unless you add the -n all\n");
    VelmarPrint("Usage:");
    VelmarPrint("velmar chassislog view [-i]");
    VelmarPrint("velmar chassislog view [-c <category>] [-s <severity>] [-b <subcategory>]\n [-q <sequence no.>] [-n "
                "<number of records>] [-r <start timestamp>]\n [-e <end timestamp>]");
    VelmarPrint("%s", kRule78);
    VelmarPrint("Valid Options:");
    VelmarPrint("-i : Displays the number of records present in the active log.\n    No other option is allowed "
                "with -i.\n");
    VelmarPrint("-c : Displays the records of the given categories. Multiple categories can be given\n    "
                "separated by ','. The values are case-insensitive.");
    VelmarPrint("    Valid Category values:");
    VelmarPrint("%s", storage ? "    System|Storage|Config|Updates|Audit" : "    System|Config|Updates|Audit");
    VelmarPrint("%s", "");
    VelmarPrint("-s : Displays the records of the given severities. Multiple severities can be given\n    "
                "separated by ','. The values are case-insensitive.");
    VelmarPrint("    Valid Severity values:");
    VelmarPrint("    1. Critical");
    VelmarPrint("    2. Warning");
    VelmarPrint("    3. Info");
    VelmarPrint("%s", "");
    VelmarPrint("-b : Displays the records of the given subcategories. Multiple subcategories can be\n    given "
                "separated by ','.");
    VelmarPrint("    Valid Subcategory values:");
    MsgRegSubCat *list = nullptr;
    uint32_t count = 0;
    // If the lookup fails, the list is left out and the rest of the help still prints. On success
    // this function owns the array and the two strings in each element, and has to free them.
    if (MsgRegGetSubCatValues(0, &list, &count) == 0 && list != nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            const char *name = list[i].name ? list[i].name : "";
            // Compares the first 9 characters, the length of "Work Note", so "Work Notes" is
            // hidden as well. The condition covers the print alone; the frees after it run for
            // hidden entries too, which would otherwise leak.
            if (std::strncmp(name, "Work Note", 9) != 0)
                VelmarPrint("    %4s : %s", list[i].code ? list[i].code : "", name);
            // Either string may be null, which free accepts. Both have to go before the array
            // itself is freed after the loop, because the pointers to them are stored in it.
            std::free(list[i].code);
            std::free(list[i].name);
        }
        std::free(list);
    }
    VelmarPrint("%s", "");
    VelmarPrint("-q : Displays the records older than the given sequence number, starting with it.");
    VelmarPrint("-n : Displays the given number of records. By default 25 records are displayed;\n    \"all\" "
                "displays every record.");
    VelmarPrint("-r : Displays the records logged after the given start time stamp.\n    Format: yyyy-mm-dd "
                "HH:MM:SS. Give the time stamp in double quotes.");
    VelmarPrint("-e : Displays the records logged before the given end time stamp.\n    Format: yyyy-mm-dd "
                "HH:MM:SS. Give the time stamp in double quotes.");
    // The parameter is a plain int, hence the cast of the constant. The line is printed for the
    // remote context alone.
    if (outputContext == static_cast<int>(VELMAR_IF_REMOTE)) VelmarPrint("--more: display a screen at a time");
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Usage Examples:");
    VelmarPrint("- Display the latest 25 records:");
    VelmarPrint("  velmar chassislog view\n");
    VelmarPrint("- Display the number of records in the Chassis Log:");
    VelmarPrint("  velmar chassislog view -i\n");
    // The example filters on the storage category, so it is shown under the same condition as that
    // category in the list above.
    if (storage) {
        VelmarPrint("- Display the storage records of physical disks with severity warning:");
        VelmarPrint("  velmar chassislog view -c storage -b pdr -s warning\n");
    }
    VelmarPrint("- Display the records of categories Audit and System with severity warning or critical:");
    VelmarPrint("  velmar chassislog view -c Audit,system -s warning,critical\n");
    VelmarPrint("- Display the records with severity warning or critical from sequence number 4:");
    VelmarPrint("  velmar chassislog view -s warning,critical -q 4\n");
    VelmarPrint("- Display 5 records from sequence number 20:");
    VelmarPrint("  velmar chassislog view -q 20 -n 5\n");
    VelmarPrint("- Display the records between two time stamps:");
    VelmarPrint("  velmar chassislog view -r \"2011-01-02 23:33:40\" -e \"2011-01-03 23:33:40\"\n");
    return VELMAR_OK;
}

// The examples follow the branches of exportLog: two name a share with -l, and the last leaves it
// out, which sends the file to the remote client.
VelmarStatus VelmarVqlogExportHelp(void) {
    VelmarPrint("velmar chassislog export - Exports the Chassis log to a remote share\nor a local system.\n");
    VelmarPrint("Usage :");
    VelmarPrint("velmar chassislog export -f <filename> -u <username> -p <password> -l <CIFS or NFS share>");
    VelmarPrint("velmar -r <zhcip> -u <zhc username> -p <zhc password> chassislog export -f <filename>\n-u "
                "<username> -p <password> -l <CIFS or NFS share>\n");
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Valid Options: ");
    VelmarPrint("-f : Filename of the exported Chassis Log.");
    VelmarPrint("-u : Username for the remote share to where the file must be exported.\n    Username in a "
                "domain can be given as domain/username");
    VelmarPrint("-p : Password for the remote share to where the file must be exported.");
    VelmarPrint("-l : Network share location (see Usage Examples section for NFS or CIFS share) \n    to where the "
                "Chassis Log must be exported.\n");
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Usage Examples:");
    VelmarPrint("- Export the Chassis Log to a CIFS share:");
    VelmarPrint("  velmar chassislog export -f Mylog.xml -u <username> -p <password> -l //192.168.0.180/share\n");
    VelmarPrint("- Export the Chassis Log to an NFS share:");
    // Shows that -u and -p may be left out; exportLog then passes empty strings for both.
    VelmarPrint("  velmar chassislog export -f Mylog.xml -l 192.168.0.180:/nfsshare\n");
    VelmarPrint("- Export the Chassis Log from a remote client to the client system:");
    VelmarPrint("  velmar -r <zhcip> -u <zhc username> -p <zhc password> chassislog export -f Mylog.xml\n");
    return VELMAR_OK;
}

// The usage line has nothing after clear, in keeping with the exact argument count that clearLog
// demands.
VelmarStatus VelmarVqlogClearHelp(void) {
    VelmarPrint("velmar chassislog clear - Clears the Chassis log.\n");
    VelmarPrint("Usage :");
    VelmarPrint("velmar chassislog clear");
    VelmarPrint("velmar -r <zhcip> -u <zhc username> -p <zhc password> chassislog clear\n");
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Usage Examples:");
    VelmarPrint("- Clear the Chassis Log:");
    VelmarPrint("  velmar chassislog clear\n");
    VelmarPrint("- Clear the Chassis Log from a remote client:");
    VelmarPrint("  velmar -r <zhcip> -u <zhc username> -p <zhc password> chassislog clear\n");
    return VELMAR_OK;
}

} // extern "C"
