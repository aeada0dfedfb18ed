// set: imports configuration (XML forms, server profiles, attribute INI files) and writes single attributes.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_common.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_getset.h"
#include "velmar_handlers.h"

extern "C" {
// Holds the words recognised by the latest VelmarSetNew call. It is cleared and refilled at the
// start of each call, so its values are good for one command at a time.
SetMarks gSetMarks;
}

// The attribute and INI options. The parse result is not looked at: the forms read what they need.
#define SETNEW_OPTIONS(OPT)                                                                                            \
    OPT(arg_lit, setnew_c, arg_lit0("c", nullptr, nullptr))                                                            \
    OPT(arg_str, setnew_f, arg_str0("f", nullptr, "file", nullptr))                                                    \
    OPT(arg_str, setnew_fqdd, arg_str0(nullptr, nullptr, nullptr, "fqdd"))                                             \
    OPT(arg_str, setnew_value, arg_str0(nullptr, nullptr, "value", nullptr))                                           \
    OPT(arg_lit, setnew_continue, arg_lit0(nullptr, "continue", nullptr))
// The setnew_ pointers are read further down only after the table has tested as built and has been
// parsed. The XML route returns before this table is made, so they must not be touched there.
VELMAR_OPTION_TABLE(setnew, SETNEW_OPTIONS, 20)

namespace {

using textkit::equalNoCase;

// The test ignores case and looks at the prefix alone: "server-3" and "SERVER-12" match, and so
// does "serverprofiles", so the noun of the delete form sets the server mark too.
bool beginsWithServer(const char *w) { return textkit::startsWithNoCase(w, "server"); }

// The failure line of a form whose option table could not be made.
VelmarStatus noTable() {
    VelmarError(VELMAR_MSG_FAILED);
    return VELMAR_ERR_FAILED;
}

// The descriptor <Class>.<Group>[.<index>].<Object> of the attribute form, empty parts skipped.
struct Descriptor {
    // readDescriptor holds group and object to 64 characters. An empty object means that no object
    // part was given.
    std::string deviceClass, group, object;
    // 0 stands for "no index given"; an index typed as 0 is refused, so the two cannot be
    // confused.
    uint32_t index = 0;
    // Rises by one for each index and once for the object, however many parts the object name has.
    int counted = 2; // the class and group, the index and the object when given
};

// Reads the descriptor of argv[1]; 0, or the refusal after its message.
VelmarStatus readDescriptor(const char *text, Descriptor &d) {
    // "ZHC.Net.1.Enable" ends as class ZHC, group Net, index 1, object Enable and counted 4;
    // "ZHC.Net.Enable" keeps index 0 and ends with counted 3.
    const std::vector<std::string> parts = VelmarSplitDescriptor(text);
    if (parts.empty()) {
        VelmarError("ZUL0910 : Invalid subcommand syntax: Specify group and object name.");
        return VELMAR_ERR_SYNTAX;
    }
    d.deviceClass = parts[0];
    if (parts.size() < 2) {
        VelmarError("ZUL0909 : Invalid subcommand syntax. Specify the object name.");
        return VELMAR_ERR_SYNTAX;
    }
    // Applied again after each join below, so a group or object put together from several parts
    // also stays within 64 characters.
    auto cut64 = [](std::string s) { return s.size() > 64 ? s.substr(0, 64) : s; };
    d.group = cut64(parts[1]);
    bool objectSeen = false;
    // From the third part on, the form of a part decides its role: a number is the index, one of
    // three fixed words extends the group, and the rest make up the object name.
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string &part = parts[i];
        if (isnumeric(part.c_str())) {
            unsigned long v = std::strtoul(part.c_str(), nullptr, 10);
            // The number is narrowed to 16 bits before the zero test, so 65536 becomes 0 and is
            // refused like a typed 0.
            d.index = static_cast<uint16_t>(v);
            ++d.counted;
            if (d.index == 0) {
                VelmarError("Invalid index value");
                return VELMAR_ERR_SYNTAX;
            }
        } else if (equalNoCase(part, "Supply") || equalNoCase(part, "Alert") || equalNoCase(part, "VQAttributes")) {
            // These words are a second level of the group: "A.B.Alert.1.C" gives group "B.Alert",
            // index 1 and object C. counted is left alone, so this descriptor still counts 4.
            d.group = cut64(d.group + "." + part);
        } else if (!objectSeen) {
            d.object = cut64(part);
            objectSeen = true;
            ++d.counted;
        } else {
            // Further parts are rejoined with the dot that the split took away and are not
            // counted: "A.B.C.D" gives object "C.D" and counted 3.
            d.object = cut64(d.object + "." + part);
        }
    }
    return VELMAR_OK;
}

// Writes one attribute: argv[1] is the descriptor and argv[2] the value. The word count, the
// descriptor, the option table, -c and the value are checked in that order, and
// VelmarSetObjectValue is reached only when all of them have passed.
VelmarStatus attributeRoute(CallerContext &context, int argc, char **argv, bool validateOnly,
                            const velmar::OptionTable &table) {
    if (argc <= 2) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_SYNTAX;
    }
    Descriptor d;
    if (VelmarStatus s = readDescriptor(argv[1], d); s != VELMAR_OK) return s;
    if (!table) return noTable();
    // A value word that begins with "-" is handed to the parser without its dash, so that it is taken as the
    // value and not as an option.
    std::vector<char *> words(argv, argv + argc);
    // Must live until the value has been copied: words[2] points into it, and argtable2 keeps
    // pointers to the words it parsed, not copies.
    std::string undashed;
    // For "-5" the parser sees "5" and the dash is put back afterwards. The change is made in the
    // words copy, so the caller's argv stays as it was.
    const bool dashRemoved = argv[2][0] == '-';
    if (dashRemoved) {
        undashed = argv[2] + 1;
        words[2] = undashed.data();
    }
    (void)table.errors(argc, words.data());
    // -c belongs to the file import; together with a single attribute it is refused before
    // anything is written.
    if (validateOnly) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_SYNTAX;
    }
    std::string value;
    bool haveValue = setnew_value->count > 0;
    if (haveValue) value = setnew_value->sval[0];
    bool dashPutBack = false;
    // The test of the first character keeps a value that already starts with a dash from getting a
    // second one.
    if (dashRemoved && haveValue && value[0] != '-') {
        value = "-" + value;
        dashPutBack = true;
        // Measured after the dash is back, so the limit of 2046 characters includes it. This
        // refusal prints no message.
        if (value.size() > 2046) return VELMAR_ERR_SYNTAX;
    }
    // With three counted parts the subcommand, the descriptor and the value fill argc exactly, so
    // a fourth word is refused. A value whose dash was put back skips this test.
    if (!dashPutBack && d.counted == 3 && argc > 3) {
        VelmarError("Invalid syntax. Too many options specified.");
        return VELMAR_ERR_SYNTAX;
    }
    // 2 is class and group, 3 adds an index or an object, 4 has both. Two indexes and an object
    // count 5 and fall through to the syntax refusal at the end.
    if (d.counted >= 2 && d.counted <= 4) {
        if (!haveValue) {
            VelmarError("Invalid syntax. An object value must be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        return VelmarSetObjectValue(&context, d.deviceClass.c_str(), d.group.c_str(), d.object.c_str(), value.c_str(),
                                    d.index, 0, 0);
    }
    return VELMAR_ERR_SYNTAX;
}

} // namespace

extern "C" {

// Forms a pair with VelmarSetNewUninit; VelmarSetNew gives both to OptionTable, so what is built
// here is released by its counterpart.
void **VelmarSetNewInit(void) { return setnew_options.build(); }
void VelmarSetNewUninit(void **table) { setnew_options.release(table); }

// Sorts the command by its words before any option is parsed. The XML forms leave first with the
// untouched argv, a command without -f goes to attributeRoute, and what remains is an INI import.
VelmarStatus VelmarSetNew(int argc, char **argv) {
    CallerContext context{VelmarGetOutputContext(), VelmarGetSidValue()};
    // Without this reset a mark such as deleteForm from an earlier call in the same process would
    // steer the present one.
    gSetMarks = SetMarks{};
    int fileCount = 0;
    bool typeSeen = false, shareSeen = false, dashDash = false, statusSeen = false;
    // Words are matched one at a time, without pairing an option with its value, and the first
    // matching branch takes the word. Case is ignored except for "--", which has none.
    for (int i = 0; i < argc; ++i) {
        const char *w = argv[i];
        if (equalNoCase(w, "-f")) ++fileCount;
        else if (equalNoCase(w, "-t")) typeSeen = true;
        else if (equalNoCase(w, "-l") || equalNoCase(w, "-u") || equalNoCase(w, "-p")) shareSeen = true;
        else if (std::strcmp(w, "--") == 0) dashDash = true;
        else if (equalNoCase(w, "-s")) statusSeen = true;
        else if (equalNoCase(w, "delete")) gSetMarks.deleteForm = 1;
        else if (equalNoCase(w, "--import")) gSetMarks.importForm = 1;
        else if (equalNoCase(w, "--assign")) gSetMarks.assign = 1;
        else if (beginsWithServer(w)) gSetMarks.server = 1;
    }
    // Deleting an assigned profile names no file or type, so the two words together must be enough
    // to select the XML route.
    gSetMarks.deleteAssign = gSetMarks.deleteForm && gSetMarks.assign;
    // getopt, on which argtable2 is built, ends its options at a bare "--"; such a command is
    // refused here, before any route is chosen.
    if (dashDash) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_FAILED;
    }
    // A file counts as local when none of -l, -u and -p is present, since those describe a network
    // share.
    const bool localFile = fileCount > 0 && !shareSeen;
    // "-f a.xml -t xml" is an XML form and "-f a.ini" is not. A share option or -s is enough
    // without -t, and -s needs no file either.
    const bool xmlForm = (fileCount > 0 && typeSeen) || shareSeen || statusSeen || gSetMarks.deleteAssign;
    if (context.interfaceKind == VELMAR_IF_FIRMWARE && localFile) {
        VelmarError("The specified subcommand is not supported with the interface being used. It is only supported "
                    "on the %s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    if (xmlForm) {
        velmar_debug_print("Processing XML operation\n");
        velmar_debug_print("Calling EnumerateSetFileOperationType.\n");
        return VelmarEnumerateSetFileOperationType(&context, argc, argv);
    }
    // Made after the XML route has left. The object stays in scope to the end, so the option
    // pointers remain usable in attributeRoute and in the import.
    velmar::OptionTable table(VelmarSetNewInit, VelmarSetNewUninit);
    bool validateOnly = false, continueOnError = false;
    for (int i = 0; i < argc; ++i) {
        if (equalNoCase(argv[i], "-c")) validateOnly = true;
        if (equalNoCase(argv[i], "--continue")) continueOnError = true;
    }
    // validateOnly goes along only to be refused there; --continue has no effect on a single
    // attribute.
    if (fileCount == 0) return attributeRoute(context, argc, argv, validateOnly, table);

    // The INI import.
    if (context.interfaceKind & VELMAR_IF_FIRMWARE) {
        // Reaching this point means a local file, and an interface equal to VELMAR_IF_FIRMWARE has
        // already been turned away above. The bit test also catches values that carry that bit
        // among others.
        VelmarPrint("The specified option is not supported with the interface being used. It is only supported on "
                    "the %s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    if (!table) return noTable();
    (void)table.errors(argc, argv);
    // Copied out of the option table; it is empty when the parser stored no -f value.
    const std::string path = setnew_f->count > 0 ? setnew_f->sval[0] : "";
    // Bit 0 is set for every import and -c adds 0x20, so the word is 1 for a normal import and
    // 0x21 for a validating one.
    const uint32_t options = 1u | (validateOnly ? 0x20u : 0u);
    // The right is tested before the import is called, and a validating run needs it as well.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) return velmar::cfgcmd::privilegeError();
    return VelmarSetFromFile(&context, path.c_str(), options, continueOnError ? 1u : 0u);
}

VelmarStatus VelmarSetNewHelp(void) {
    const PlatInfo *p = _gPlatInfo();
    // Adjacent string literals join, so a forgotten comma would silently merge two usage lines.
    // The parentheses mark the one entry that is split on purpose.
    static constexpr const char *kUsage[] = {
        "velmar -r <zhc ip> -u <zhc username> -p <zhc password> set -f <filename>",
        "velmar -r <zhc ip> -u <zhc username> -p <zhc password> set -f <filename> -t xml",
        "velmar set -f <filename> -t xml -u <username> -p <password> -l <CIFS share>",
        "velmar set -f <filename> -t xml -l <NFS share>",
        "velmar set -f <filename> -t xml -u <username> -p <password> -l <CIFS share> -m server-<n>",
        "velmar set -f <filename> -t xml -l <NFS share> -m server-<n>",
        "velmar set -f <filename> -t xml -l extended -m server-<n>",
        "velmar set delete serverprofiles -f <filename> -l extended -t xml",
        "velmar set delete serverprofiles -m server-<n> --assign",
        "velmar set -f <filename> -t xml -l <CIFS share> -u <username> -p <password> -m server-<n> --assign",
        "velmar set -f <filename> -t xml -l <NFS share> -m server-<n> --assign",
        "velmar set -f <filename> -t xml -l extended -m server-<n> --assign",
        ("velmar set -f <profile_file_name> -u <network_share_username> -p <network_share_passwd> -l <CIFS Share> "
         "--import -t xml"),
        "velmar set -f <profile_file_name> -l <NFS Share> --import -t xml",
        "velmar set -m server-<n> -s"};
    VelmarPrint("%s", "");
    VelmarPrint("set -- %s", VelmarCommandDescription("set"));
    VelmarPrint("NOTE: Importing ZHC event filter configuration properties is only supported on remote interface(s).");
    VelmarPrint("\nUsage:\n");
    // The lines go through "%s" so that a percent sign added to the text is never read as a
    // format.
    for (const char *line : kUsage) VelmarPrint("%s", line);
    velmar::printHelpRule();
    VelmarPrint("Valid Options:");
    VelmarPrint("NOTE: options -u, -p, -l and -t are applicable only for chassis or server configuration file.\n");
    VelmarPrint("delete   : Option to remove stored or assigned profiles.");
    VelmarPrint("--import : Option to copy profiles from network share to Extended storage.");
    VelmarPrint("--assign : Option to specify profile requested is a server profile assigned to a blade");
    VelmarPrint("-f : Import ZHC configuration or ZHC event filter from a file.");
    VelmarPrint("-u : Username of the remote share from where the file must be imported.");
    VelmarPrint("-p : Password for the remote share from where the file must be imported.");
    VelmarPrint("-l : Network share location from where the file must be imported.\n"
                "     For more information on NFS or CIFS share, see section on Usage examples.");
    VelmarPrint("     extended : for saving server profile to extended storage.");
    VelmarPrint("-t : Specifies the file type to be imported. Valid value is \"xml\".\n     This is case-insensitive.");
    VelmarPrint("-m : <module> : must be one of the following values:");
    // The upper slot number comes from the platform data, so the help follows the chassis it runs
    // on.
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(p->numServerSlots));
    VelmarPrint("     all : for listing profiles assigned to all blades.");
    VelmarGetSetPrintSubSlotLine();
    VelmarPrint("-s : Check the status of the last successfully initiated server profile operation.");
    velmar::printHelpSection("Usage Examples:");
    // Entries come in pairs, a title and its command. The "\n" closing each command but the last
    // sets the pairs apart with a blank line.
    static constexpr const char *kExamples[] = {
        "- Configure event filter configurations from a configuration file using remote velmar:",
        "  velmar -r 192.168.0.120 -u <username> -p <password> set -f file.txt\n",
        "- Configure a ZHC from an XML configuration file located on a local share using remote velmar:",
        "  velmar -r 192.168.0.120 -u <username> -p <password> set -f myfile.xml -t xml\n",
        "- Configure a ZHC from an XML configuration file located on a remote CIFS share:",
        "  velmar set -f myfile.xml -t xml -u <username> -p <password> -l //192.168.0.0/myshare\n",
        "- Configure a ZHC from an XML configuration file located on a remote NFS share:",
        "  velmar set -f myfile.xml -t xml -l 192.168.0.0:/myshare\n",
        "- Apply server profile located on a remote NFS share to server-1:",
        "  velmar set -f myfile.xml -t xml -l 192.168.0.0:/myshare -m server-1\n",
        "- Apply server profile from extended storage to server-1",
        "  velmar set -f myfile.xml -t xml -l extended -m server-1\n",
        "- Delete server profile Test_Profile from extended storage:",
        "  velmar set delete serverprofiles -f Test_Profile.xml -l extended -t xml\n",
        "- Assign server profile from server_profile.xml stored in extended storage to server-3:",
        "  velmar set -m server-3 -l extended -f server_profile.xml -t xml --assign\n",
        "- Assign server profile from server_profile.xml stored in network share (CIFS)to server-3::",
        ("  velmar set -m server-3 -l //192.168.0.0/cifsshare -u <username> -p <password> -f server_profile.xml -t xml "
         "--assign\n"),
        "- Delete server profile assigned to server-3:",
        "  velmar set delete serverprofiles -m server-3 --assign\n",
        "- Delete server profiles assigned to all blades:",
        "  velmar set delete serverprofiles -m all --assign\n",
        "- Copy server profile test_profile.xml from network share(NFS) to extended storage:",
        "  velmar set -f test_profile.xml -l 192.168.0.0:/nfsshare --import -t xml"};
    for (const char *line : kExamples) VelmarPrint("%s", line);
    velmar::printHelpRule();
    return VELMAR_OK;
}

} // extern "C"
