// get: exports configuration (XML forms and server profiles) and reports the state of XML jobs.
#include <argtable2.h>

#include <cstdio>
#include <cstring>

#include "config_common.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_getset.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "xml_config.h"

extern "C" {
// Sorts a get command line into a refusal, a job status query or an XML export. One pass over the
// words fills local flags and this global record, which is cleared at the start of each run and
// keeps its marks after the call. The flags decide which forms the chassis and the interface
// allow, and a line that passes goes on unchanged, together with the caller's context, to
// VelmarXmlEnumerateFileOperationType. The help functions print the usage, partly adapted to the
// chassis.
GetMarks gGetMarks;
}

using textkit::equalNoCase;

extern "C" {

// Prints nothing on a chassis that is neither a blade enclosure nor a sled chassis, so callers
// need no check of their own.
void VelmarGetSetPrintSubSlotLine(void) {
    if (IsBladeEnclosure()) VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    else if (IsSledChassis())
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
}

// The checks are ordered: chassis and interface limits first, then the xmlstatus query, then the
// test for an XML form. Each one relies on the earlier ones having returned.
VelmarStatus VelmarGetNew(int argc, char **argv) {
    // Taken once, so that the checks here and the export called at the end work with the same
    // interface and session.
    CallerContext context{VelmarGetOutputContext(), VelmarGetSidValue()};
    // The record is global, so without this reset the marks of an earlier run in the same process
    // would still count.
    gGetMarks = GetMarks{};
    int fileCount = 0;
    bool typeSeen = false, shareSeen = false, statusSeen = false;
    // Words are matched wherever they stand, so the order of the options does not matter. The else
    // chain gives each word at most one mark, and the command name at index 0 matches none of
    // them.
    for (int i = 0; i < argc; ++i) {
        const char *w = argv[i];
        // Option letters are compared without regard to case, so "-F" counts as "-f".
        if (equalNoCase(w, "-f")) ++fileCount;
        else if (equalNoCase(w, "-t")) typeSeen = true;
        else if (equalNoCase(w, "-l") || equalNoCase(w, "-u") || equalNoCase(w, "-p")) shareSeen = true;
        else if (equalNoCase(w, "-s")) statusSeen = true;
        else if (equalNoCase(w, "list")) gGetMarks.list = 1;
        else if (equalNoCase(w, "--export")) gGetMarks.exportForm = 1;
        else if (equalNoCase(w, "--assign")) gGetMarks.assign = 1;
        else if (textkit::startsWithNoCase(w, "server")) gGetMarks.server = 1;
    }
    // A file without any share option is local to the caller. "get -f a.xml -t xml" sets this;
    // adding "-l <share>" clears it, as would -u or -p.
    const bool localFile = fileCount > 0 && !shareSeen;
    // A file alone is not an XML form: "get -f a.txt" gives false and adding "-t xml" gives true.
    // A share option, -s or --assign is enough without -f, as in "get -m server-1 -s".
    const bool xmlForm = (fileCount > 0 && typeSeen) || shareSeen || statusSeen || gGetMarks.assign;
    // On a blade enclosure a bare -f gets this message of its own; elsewhere the same line falls
    // through to the general refusal further down, with the same status.
    if (IsBladeEnclosure() && fileCount > 0 && !xmlForm) {
        VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
        return VELMAR_ERR_FAILED;
    }
    // Local files are refused on the firmware interface even in XML form, so "get -f a.xml -t xml"
    // needs a share option there.
    if (context.interfaceKind == VELMAR_IF_FIRMWARE && localFile) {
        VelmarError("The specified subcommand is not supported with the interface being used. It is only supported "
                    "on the %s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    // Has to come before the xmlForm test, because "get xmlstatus <job>" sets none of the flags
    // behind it and would be refused there.
    if (argc > 1 && equalNoCase(argv[1], "xmlstatus")) {
        // argv[2] must hold the job and a fourth word must be exactly "-v", here compared with
        // case. The argc tests come first in each condition, so no word beyond the end of the line
        // is read.
        if (context.interfaceKind == VELMAR_IF_FIRMWARE || argc < 3 || (argc > 3 && std::strcmp(argv[3], "-v") != 0)) {
            VelmarError("%s", velmar::kZul917Message);
            return VELMAR_ERR_SYNTAX;
        }
        char status[256] = {};
        const uint32_t code = context.interfaceKind == VELMAR_IF_REMOTE ? 2u : 0u;
        // Only a result of 1 counts as failure; with any other result the buffer is printed. It
        // starts zeroed, so it prints as an empty line if nothing was written to it.
        if (GetJobStatusviaJobID(argv[2], code, argc > 3 ? 1u : 0u, status, sizeof status) == 1) {
            VelmarError("Failed to get the job status.");
            return VELMAR_ERR_SYNTAX;
        }
        VelmarPrint("%s", status);
        return VELMAR_OK;
    }
    // Catches what no earlier branch took, such as "get -f a.txt" outside a blade enclosure or a
    // get without options.
    if (!xmlForm) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_FAILED;
    }
    velmar_debug_print("Processing XML operation\n");
    // The full argument vector is passed on because the scan above kept only marks and no option
    // values.
    return VelmarXmlEnumerateFileOperationType(argc, argv, &context);
}

// Mixes fixed text with lines that depend on the chassis: the highest server number and the
// sub-slot line are looked up at run time.
VelmarStatus VelmarGetNewHelp(void) {
    const PlatInfo *p = _gPlatInfo();
    // The parentheses around one entry show that its two adjacent literals form a single line and
    // that no comma is missing between them. The entries are printed through "%s", so a percent
    // sign in one would stay plain text.
    static constexpr const char *kUsage[] = {
        "velmar -r <zhc ip> -u <zhc username> -p <zhc password> get -f <filename>",
        "velmar -r <zhc ip> -u <zhc username> -p <zhc password> get -f <filename> -t xml",
        "velmar get -f <filename> -t xml -u <username> -p <password> -l <CIFS share>",
        "velmar get -f <filename> -t xml -l <NFS share>",
        "velmar get -f <filename> -t xml -u <username> -p <password> -l <CIFS share> -m server-<n>",
        "velmar get -f <filename> -t xml -l <NFS share> -m server-<n> [-d <Profile_description>]",
        "velmar get -f <filename> -t xml -l extended -m server-<n> [-d <Profile_Description>]",
        "velmar get -m server-<n> -s",
        "velmar get list serverprofiles -l extended",
        "velmar get list serverprofiles -m server-<n> --assign",
        ("velmar get -f <profile_file_name> -u <network_share_username> -p <network_share_passwd> -l <CIFS Share> "
         "--export -t xml"),
        "velmar get -f <profile_file_name> -l <NFS Share> --export -t xml"};
    VelmarPrint("%s", "");
    VelmarPrint("get -- %s", VelmarCommandDescription("get"));
    VelmarPrint("NOTE: Exporting ZHC event filter configuration properties is only supported on remote interface(s).");
    VelmarPrint("\nUsage:\n");
    for (const char *line : kUsage) VelmarPrint("%s", line);
    velmar::printHelpRule();
    VelmarPrint("Valid Options:");
    VelmarPrint(
        "NOTE: options --clone, --replace and --includeph are applicable only for chassis configuration file.\n");
    VelmarPrint("list : Option to list stored or assigned profiles.");
    VelmarPrint("--assign : Option to specify profile requested is a server profile assigned to a blade");
    VelmarPrint("--export : Option to copy profiles from Extended storage to network share.");
    VelmarPrint("-f : Save ZHC/server configuration or ZHC event filter configuration to a file.");
    VelmarPrint("-u : Username of the remote share to where the file must be exported.");
    VelmarPrint("-p : Password for the remote share to where the file must be exported.");
    VelmarPrint("-l : Network share location to where the file must be exported.\n"
                "     For more information on NFS or CIFS share, see section on Usage examples.");
    VelmarPrint("     extended : for saving server profile to extended storage.");
    VelmarPrint(
        "-t : Specifies the file type to be exported. Valid value is \"xml\" .\n     This is case-insensitive. ");
    VelmarPrint("-m : <module> : must be one of the following values:");
    // The cast makes the argument match %d whatever integer type the field has.
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(p->numServerSlots));
    VelmarPrint("     all : for listing profiles assigned to all blades.");
    VelmarGetSetPrintSubSlotLine();
    VelmarPrint("-s : Check the status of the last successfully initiated server profile operation.");
    VelmarPrint("--clone   : Export Cloned configuration file. Supports xml file format only. \n"
                "     Configuration file can be exported to remote or local share.");
    VelmarPrint("--replace : Export Replaced configuration file. Supports xml file format only. \n"
                "     Configuration file can be exported to remote or local share.");
    VelmarPrint("--includeph : Include password hash attributes in the configuration XML file.");
    VelmarPrint("NOTE : Clone configuration file is default if --clone or --replace is not specified.");
    velmar::printHelpSection("Usage Examples:");
    // Descriptions and commands alternate as separate entries. Each command but the last ends in a
    // newline, which leaves an empty line before the next example.
    static constexpr const char *kExamples[] = {
        "- Export event filter configurations to a file using remote velmar:",
        "  velmar -r 192.168.0.120 -u <username> -p <password> get -f file.txt\n",
        "- Export the ZHC XML configuration to a local share using remote velmar:",
        "  velmar -r 192.168.0.120 -u <username> -p <password> get -f file.xml -t xml\n",
        "- Export the ZHC XML configuration to a CIFS share:",
        "  velmar get -f file.xml -t xml -u <username> -p <password> -l //192.168.0.0/share\n",
        "- Export the ZHC XML configuration to an NFS share:",
        "  velmar get -f file.xml -t xml -l 192.168.0.0:/myshare\n",
        "- Save the Server profile for server-1 to a CIFS share:",
        "  velmar get -f file.xml -t xml -u <username> -p <password> -l //192.168.0.0/share -m server-1\n",
        "- Save the Server profile for server-1 to extended storage:",
        "  velmar get -f file.xml -l extended -m server-1 -t xml\n",
        "- List the server profiles saved in extended storage:",
        "  velmar get list serverprofiles -l extended\n",
        "- Display profile assigned to server-1:",
        "  velmar get list serverprofiles -m server-1 --assign\n",
        "- Display profiles assigned to all blades:",
        "  velmar get list serverprofiles -m all --assign\n",
        "- Copy server profile test_profile.xml from extended storage to network share(CIFS):",
        "  velmar get -f profile_file_name.xml -u <username> -p <password> -l //192.168.0.0/share --export -t xml"};
    for (const char *line : kExamples) VelmarPrint("%s", line);
    velmar::printHelpRule();
    return VELMAR_OK;
}

} // extern "C"
