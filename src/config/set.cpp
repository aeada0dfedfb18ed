// set: imports configuration (XML forms, server profiles, attribute INI files) and writes single attributes.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat_info.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_getset.h"
#include "velmar_handlers.h"

extern "C" {
VELMAR_API struct arg_lit *setnew_c;
VELMAR_API struct arg_str *setnew_f;
VELMAR_API struct arg_str *setnew_fqdd;
VELMAR_API struct arg_str *setnew_value;
VELMAR_API struct arg_lit *setnew_continue;
VELMAR_API struct arg_end *setnew_end;
VELMAR_API int setnew_numopt = 6;
SetMarks gSetMarks;
}

namespace {

constexpr const char kRule[] = "-------------------------------------------------------------------------------";

// The attribute and INI option table; freed on every path by its owner.
class SetNewTable {
public:
    SetNewTable() {
        setnew_c = arg_lit0("c", nullptr, nullptr);
        setnew_f = arg_str0("f", nullptr, "file", nullptr);
        setnew_fqdd = arg_str0(nullptr, nullptr, nullptr, "fqdd");
        setnew_value = arg_str0(nullptr, nullptr, "value", nullptr);
        setnew_continue = arg_lit0(nullptr, "continue", nullptr);
        setnew_end = arg_end(20);
        table_[0] = setnew_c;
        table_[1] = setnew_f;
        table_[2] = setnew_fqdd;
        table_[3] = setnew_value;
        table_[4] = setnew_continue;
        table_[5] = setnew_end;
        if (arg_nullcheck(table_) != 0) {
            VelmarError(VELMAR_MSG_NO_MEMORY);
            ok_ = false;
        }
    }
    ~SetNewTable() {
        arg_freetable(table_, 6);
        setnew_c = nullptr;
        setnew_f = nullptr;
        setnew_fqdd = nullptr;
        setnew_value = nullptr;
        setnew_continue = nullptr;
        setnew_end = nullptr;
    }
    bool ok() const { return ok_; }
    void parse(int argc, char **argv) { arg_parse(argc, argv, table_); }

private:
    void *table_[6] = {};
    bool ok_ = true;
};

bool beginsWithServer(const char *w) { return strncasecmp(w, "server", 6) == 0; }

VelmarStatus attributeRoute(CallerContext &context, int argc, char **argv, bool validateOnly, SetNewTable &table) {
    if (argc <= 2) {
        VelmarError(VELMAR_ZUL917);
        return VELMAR_ERR_SYNTAX;
    }
    // Descriptor <Class>.<Group>[.<index>].<Object>, empty parts skipped.
    const std::vector<std::string> parts = VelmarSplitDescriptor(argv[1]);
    if (parts.empty()) {
        VelmarError("ZUL0910 : Invalid subcommand syntax: Specify group and object name.");
        return VELMAR_ERR_SYNTAX;
    }
    const std::string deviceClass = parts[0];
    if (parts.size() < 2) {
        VelmarError("ZUL0909 : Invalid subcommand syntax. Specify the object name.");
        return VELMAR_ERR_SYNTAX;
    }
    auto cut64 = [](std::string s) { return s.size() > 64 ? s.substr(0, 64) : s; };
    std::string group = cut64(parts[1]), object;
    int counted = 2;
    uint32_t index = 0;
    bool objectSeen = false;
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string &part = parts[i];
        if (isnumeric(part.c_str())) {
            unsigned long v = std::strtoul(part.c_str(), nullptr, 10);
            index = static_cast<uint16_t>(v);
            ++counted;
            if (index == 0) {
                VelmarError("Invalid index value");
                return VELMAR_ERR_SYNTAX;
            }
        } else if (StrEqualNoCase(part.c_str(), "Supply") || StrEqualNoCase(part.c_str(), "Alert") ||
                   StrEqualNoCase(part.c_str(), "VQAttributes")) {
            group = cut64(group + "." + part);
        } else if (!objectSeen) {
            object = cut64(part);
            objectSeen = true;
            ++counted;
        } else {
            object = cut64(object + "." + part);
        }
    }
    if (!table.ok()) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    // A value word that begins with "-" is handed to the parser without its dash, so that it is taken as the
    // value and not as an option.
    std::vector<char *> words(argv, argv + argc);
    std::string undashed;
    const bool dashRemoved = argv[2][0] == '-';
    if (dashRemoved) {
        undashed = argv[2] + 1;
        words[2] = undashed.data();
    }
    table.parse(argc, words.data());
    if (validateOnly) {
        VelmarError(VELMAR_ZUL917);
        return VELMAR_ERR_SYNTAX;
    }
    std::string value;
    bool haveValue = setnew_value->count > 0;
    if (haveValue) value = setnew_value->sval[0];
    bool dashPutBack = false;
    if (dashRemoved && haveValue && value[0] != '-') {
        value = "-" + value;
        dashPutBack = true;
        if (value.size() > 2046) return VELMAR_ERR_SYNTAX;
    }
    if (!dashPutBack && counted == 3 && argc > 3) {
        VelmarError("Invalid syntax. Too many options specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (counted >= 2 && counted <= 4) {
        if (!haveValue) {
            VelmarError("Invalid syntax. An object value must be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        return VelmarSetObjectValue(&context, deviceClass.c_str(), group.c_str(), object.c_str(), value.c_str(), index,
                                    0, 0);
    }
    return VELMAR_ERR_SYNTAX;
}

} // namespace

extern "C" {

VelmarStatus VelmarSetNew(int argc, char **argv) {
    CallerContext context{VelmarGetOutputContext(), VelmarGetSidValue()};
    gSetMarks = SetMarks{};
    int fileCount = 0;
    bool typeSeen = false, shareSeen = false, dashDash = false, statusSeen = false;
    for (int i = 0; i < argc; ++i) {
        const char *w = argv[i];
        if (StrEqualNoCase(w, "-f")) ++fileCount;
        else if (StrEqualNoCase(w, "-t")) typeSeen = true;
        else if (StrEqualNoCase(w, "-l") || StrEqualNoCase(w, "-u") || StrEqualNoCase(w, "-p")) shareSeen = true;
        else if (std::strcmp(w, "--") == 0) dashDash = true;
        else if (StrEqualNoCase(w, "-s")) statusSeen = true;
        else if (StrEqualNoCase(w, "delete")) gSetMarks.deleteForm = 1;
        else if (StrEqualNoCase(w, "--import")) gSetMarks.importForm = 1;
        else if (StrEqualNoCase(w, "--assign")) gSetMarks.assign = 1;
        else if (beginsWithServer(w)) gSetMarks.server = 1;
    }
    gSetMarks.deleteAssign = gSetMarks.deleteForm && gSetMarks.assign;
    if (dashDash) {
        VelmarError(VELMAR_ZUL917);
        return VELMAR_ERR_FAILED;
    }
    const bool localFile = fileCount > 0 && !shareSeen;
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
    SetNewTable table;
    bool validateOnly = false, continueOnError = false;
    for (int i = 0; i < argc; ++i) {
        if (StrEqualNoCase(argv[i], "-c")) validateOnly = true;
        if (StrEqualNoCase(argv[i], "--continue")) continueOnError = true;
    }
    if (fileCount == 0) return attributeRoute(context, argc, argv, validateOnly, table);

    // The INI import.
    if (context.interfaceKind & VELMAR_IF_FIRMWARE) {
        VelmarPrint("The specified option is not supported with the interface being used. It is only supported on "
                    "the %s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    if (!table.ok()) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    table.parse(argc, argv);
    const std::string path = setnew_f->count > 0 ? setnew_f->sval[0] : "";
    const uint32_t options = 1u | (validateOnly ? 0x20u : 0u);
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    return VelmarSetFromFile(&context, path.c_str(), options, continueOnError ? 1u : 0u);
}

VelmarStatus VelmarSetNewHelp(void) {
    const PlatInfo *p = _gPlatInfo();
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
        "velmar set -f <profile_file_name> -u <network_share_username> -p <network_share_passwd> -l <CIFS Share> "
        "--import -t xml",
        "velmar set -f <profile_file_name> -l <NFS Share> --import -t xml",
        "velmar set -m server-<n> -s"};
    VelmarPrint("%s", "");
    VelmarPrint("set -- %s", "import saved ZHC/server configuration or ZHC event filter configuration from a file");
    VelmarPrint("NOTE: Importing ZHC event filter configuration properties is only supported on remote interface(s).");
    VelmarPrint("\nUsage:\n");
    for (const char *line : kUsage) VelmarPrint("%s", line);
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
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
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(p->numServerSlots));
    VelmarPrint("     all : for listing profiles assigned to all blades.");
    VelmarGetSetPrintSubSlotLine();
    VelmarPrint("-s : Check the status of the last successfully initiated server profile operation.");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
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
        "  velmar set -m server-3 -l //192.168.0.0/cifsshare -u <username> -p <password> -f server_profile.xml -t xml "
        "--assign\n",
        "- Delete server profile assigned to server-3:",
        "  velmar set delete serverprofiles -m server-3 --assign\n",
        "- Delete server profiles assigned to all blades:",
        "  velmar set delete serverprofiles -m all --assign\n",
        "- Copy server profile test_profile.xml from network share(NFS) to extended storage:",
        "  velmar set -f test_profile.xml -l 192.168.0.0:/nfsshare --import -t xml"};
    for (const char *line : kExamples) VelmarPrint("%s", line);
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
