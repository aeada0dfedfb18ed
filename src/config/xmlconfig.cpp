// The file forms of get and set: whole-chassis XML export and import jobs, and the server-profile forms.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "os_svc.h"
#include "plat_info.h"
#include "profile_clone.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_getset.h"
#include "velmar_modnames.h"
#include "xml_config.h"

extern "C" {
VELMAR_API struct arg_str *getxml_f, *getxml_l, *getxml_u, *getxml_p, *getxml_t, *getxml_m, *getxml_d;
VELMAR_API struct arg_str *getxml_list, *getxml_profiles;
VELMAR_API struct arg_lit *getxml_export, *getxml_s, *getxml_assign, *getxml_clone, *getxml_replace, *getxml_includeph;
VELMAR_API struct arg_end *getxml_end;
VELMAR_API int getxml_numopt = 16;

VELMAR_API struct arg_str *setxml_f, *setxml_l, *setxml_u, *setxml_p, *setxml_t, *setxml_m;
VELMAR_API struct arg_lit *setxml_s, *setxml_import, *setxml_assign;
VELMAR_API struct arg_str *setxml_delete, *setxml_profiles;
VELMAR_API struct arg_end *setxml_end;
VELMAR_API int setxml_numopt = 12;
}

namespace {

constexpr const char kExtendedStorageMessage[] =
    "Server Profiles are available only when Flash Media is present and the Extended Storage feature is enabled "
    "and healthy.";
constexpr const char kUnreachable[] =
    "The remote file location is not accessible or reachable.\n\tConfirm that the path and credentials to remote "
    "file are correct,\n\tand check that the ZHC can connect to the network address.";
constexpr const char kLocationTooLong[] =
    "The location parameter is too long.\n Try the same command with a shorter path\n (specified with the -l "
    "parameter) which is less than\n 256 characters in length.";

// An option table built at the start of a form and freed on every way out.
template <size_t N>
class OptionTable {
public:
    void **entries() { return table_; }
    bool complete() { return arg_nullcheck(table_) == 0; }
    ~OptionTable() { arg_freetable(table_, N); }

protected:
    void *table_[N] = {};
};

class GetXmlTable : public OptionTable<16> {
public:
    GetXmlTable() {
        getxml_f = arg_str0("f", nullptr, "file", "save ZUL configuration to file");
        getxml_l = arg_str0("l", nullptr, "location", "Remote share");
        getxml_u = arg_str0("u", nullptr, "username", "Username for remote share");
        getxml_p = arg_str0("p", nullptr, "password", "Password for remote share");
        getxml_t = arg_str0("t", nullptr, "FileType", "filetype must be xml");
        getxml_m = arg_str0("m", nullptr, "module", "module can be chassis or server-n");
        getxml_d = arg_str0("d", nullptr, "Description", "Description of server profile");
        getxml_list = arg_str0(nullptr, nullptr, "list", "list");
        getxml_profiles = arg_str0(nullptr, nullptr, "serverprofiles", "serverprofiles");
        getxml_export = arg_lit0(nullptr, "export", "export option");
        getxml_s = arg_lit0("s", nullptr, nullptr);
        getxml_assign = arg_lit0(nullptr, "assign", "To list assigned profiles");
        getxml_clone = arg_lit0(nullptr, "clone", "clone option");
        getxml_replace = arg_lit0(nullptr, "replace", "replace option");
        getxml_includeph = arg_lit0(nullptr, "includeph", nullptr);
        getxml_end = arg_end(20);
        void *e[] = {getxml_f,     getxml_l,       getxml_u,         getxml_p,      getxml_t, getxml_m,
                     getxml_d,     getxml_list,    getxml_profiles,  getxml_export, getxml_s, getxml_assign,
                     getxml_clone, getxml_replace, getxml_includeph, getxml_end};
        std::memcpy(table_, e, sizeof e);
    }
};

class SetXmlTable : public OptionTable<12> {
public:
    SetXmlTable() {
        setxml_f = arg_str0("f", nullptr, "file", "save ZUL configuration to file");
        setxml_l = arg_str0("l", nullptr, "location", "Remote share");
        setxml_u = arg_str0("u", nullptr, "username", "Username for remote share");
        setxml_p = arg_str0("p", nullptr, "password", "Password for remote share");
        setxml_t = arg_str0("t", nullptr, "type", "Type of file");
        setxml_m = arg_str0("m", nullptr, "module", "module can be chassis or server-n");
        setxml_s = arg_lit0("s", nullptr, nullptr);
        setxml_import = arg_lit0(nullptr, "import", "import option");
        setxml_assign = arg_lit0(nullptr, "assign", "import option");
        setxml_delete = arg_str0(nullptr, nullptr, "delete", "Delete server profile");
        setxml_profiles = arg_str0(nullptr, nullptr, "serverprofiles", "delete server profile");
        setxml_end = arg_end(20);
        void *e[] = {setxml_f, setxml_l,      setxml_u,      setxml_p,      setxml_t,        setxml_m,
                     setxml_s, setxml_import, setxml_assign, setxml_delete, setxml_profiles, setxml_end};
        std::memcpy(table_, e, sizeof e);
    }
};

uint32_t interfaceCode(const CallerContext *c) {
    if (c->interfaceKind == VELMAR_IF_REMOTE) return 2;
    if (c->interfaceKind == VELMAR_IF_FIRMWARE) return 1;
    return 0;
}

bool hasWord(int argc, char **argv, const char *word) {
    for (int i = 0; i < argc; ++i)
        if (StrEqualNoCase(argv[i], word)) return true;
    return false;
}

const char *valueOf(struct arg_str *o) { return o->count > 0 ? o->sval[0] : nullptr; }

// The -m value of a file form: "chassis" is the chassis form; "all" (exactly) while the assignment mark is set
// moves that mark to the all mark and is a profile form; a server name is a profile form. False (after the
// message) for any other value.
bool moduleForm(const char *m, int &assignMark, int &allMark, BladeLoc &server, bool &profileForm) {
    if (m == nullptr) return true;
    if (StrEqualNoCase(m, "chassis")) {
        profileForm = false;
    } else if (std::strcmp(m, "all") == 0 && assignMark) {
        assignMark = 0;
        allMark = 1;
        profileForm = true;
    } else if (strncasecmp(m, "server", 6) == 0 && VelmarGetServer(m, &server) == VELMAR_OK) {
        profileForm = true;
    } else {
        VelmarError("Invalid module specified: %s.", m);
        return false;
    }
    return true;
}

VelmarStatus syntax(VelmarStatus s) {
    VelmarError(VELMAR_ZUL917);
    return s;
}

// The file-name rules common to both commands; 0 with the base name, or the refusal's status.
VelmarStatus checkFileName(const char *name, bool acceptUnchangedForExport, std::string &baseName) {
    if (std::strlen(name) > 68) {
        VelmarError(
            "The file path is too long.\n Try the same command with a shorter file path\n (specified with the -f "
            "parameter) which is less than\n %d characters in length.",
            64);
        return VELMAR_ERR_SYNTAX;
    }
    const VelmarStatus type = VelmarIsFileXmlType(name);
    if (type == VELMAR_OK) {
        baseName.assign(name, std::strlen(name) - 4);
        if (!chassiscfg_regex_validate(baseName.c_str())) {
            VelmarError("Invalid filename specified.\n       Example filename: myfile.xml");
            return VELMAR_ERR_FILE_WRITE;
        }
        return VELMAR_OK;
    }
    if (acceptUnchangedForExport) {
        baseName = name;
        return VELMAR_OK;
    }
    if (type == VELMAR_ERR_SYNTAX) {
        VelmarError("Filename missing. Specify filename with .xml extension.");
        return VELMAR_ERR_SYNTAX;
    }
    VelmarError("Incorrect file type specified. Make sure to specify xml as extension of the filename.");
    return type;
}

} // namespace

extern "C" {

VelmarStatus VelmarIsFileXmlType(const char *name) {
    if (name == nullptr) return VELMAR_ERR_FAILED;
    if (std::strcmp(name, ".xml") == 0) return VELMAR_ERR_SYNTAX;
    const size_t n = std::strlen(name);
    if (n <= 4) return VELMAR_ERR_FILE_WRITE;
    return strcasecmp(name + n - 4, ".xml") == 0 ? VELMAR_OK : VELMAR_ERR_FAILED;
}

void MapReturnCodeToMessage(uint32_t code, const char *jobId, uint32_t localTransfer, const char *operation) {
    switch (code) {
    case 0:
        if (localTransfer) VelmarPrint("%s", jobId);
        else
            VelmarPrint("%s configuration XML file operation initiated.\n       Use the \"velmar jobqueue view -i %s\" "
                        "command to view the status of the operation.",
                        operation, jobId);
        return;
    case 3: VelmarError("%s", kUnreachable); return;
    case 4: VelmarError("Required feature disabled."); return;
    case 6:
        VelmarError(
            "An import or export operation is currently in progress.\n       Wait until the current import or "
            "export operation is complete \n       before starting another operation. Use the \"velmar jobqueue "
            "view\" \n       command to check the status of the current import or export operation.");
        return;
    case 7:
        VelmarError("Invalid file used for configuration XML file import operation.\n       Correct the modifications "
                    "to the configuration XML file to be \n       imported or specify the correct file, and retry the "
                    "operation.");
        return;
    case 8:
        VelmarError("Unable to find the specified configuration XML file for import.\n       Make sure the specified "
                    "file name is correct and is located in \n       the specified repository, and retry the "
                    "operation. For more information \n       about the syntax,run \"velmar help set\" to view VELMAR "
                    "help.");
        return;
    case 9:
        VelmarError("The imported configuration XML file matches the current system \n       configuration.\n       "
                    "Make any desired system configuration changes to the \n       configuration XML file and retry "
                    "the operation.");
        return;
    case 18:
        VelmarError("Incorrect file type specified. Make sure to specify xml as extension of the filename.");
        return;
    case 19:
        VelmarError("Invalid share type specified.\n       See the subcommand help text for supported share types.");
        return;
    case 20:
        VelmarError("Job creation failed. No space available.\n Use the command \"velmar jobqueue delete --all\" to "
                    "delete all the jobs.");
        return;
    default:
        VelmarError("Unable to perform the operation.\n       Wait for some time before retrying the operation. If "
                    "the issue \n       persists, contact your service provider.");
        return;
    }
}

VelmarStatus VelmarXmlEnumerateFileOperationType(int argc, char **argv, CallerContext *context) {
    GetXmlTable table;
    ProfileDesc = nullptr;
    BladeLoc server{0, 0};
    const uint32_t code = interfaceCode(context);
    if (!table.complete()) return syntax(VELMAR_ERR_SYNTAX);
    if (arg_parse(argc, argv, table.entries()) > 0) return syntax(VELMAR_ERR_SYNTAX);
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0 && !gGetMarks.server) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    const bool cloneWord = hasWord(argc, argv, "--clone"), replaceWord = hasWord(argc, argv, "--replace"),
               includeWord = hasWord(argc, argv, "--includeph"), dashDash = hasWord(argc, argv, "--"),
               profileWord = hasWord(argc, argv, "serverprofiles") || hasWord(argc, argv, "--export");
    if (dashDash) return syntax(VELMAR_ERR_FAILED);
    if ((getxml_clone->count > 0 && !cloneWord) || (getxml_replace->count > 0 && !replaceWord) ||
        (getxml_includeph->count > 0 && !includeWord))
        return syntax(VELMAR_ERR_FAILED);
    uint32_t mode = 1;
    const bool status = getxml_s->count > 0;
    if (status) {
        if (getxml_m->count == 0 || getxml_clone->count || getxml_replace->count || getxml_t->count ||
            getxml_f->count || getxml_l->count || getxml_u->count || getxml_p->count)
            return syntax(VELMAR_ERR_SYNTAX);
    } else {
        if (getxml_clone->count && getxml_replace->count) {
            VelmarError("Specify only one option, Clone/Replace.");
            return VELMAR_ERR_SYNTAX;
        }
        if ((getxml_t->count == 0 && !gGetMarks.list) ||
            (getxml_t->count > 0 && !StrEqualNoCase(getxml_t->sval[0], "xml"))) {
            VelmarError("Invalid syntax. File type (-t) must be specified as xml.");
            return VELMAR_ERR_SYNTAX;
        }
        if (getxml_replace->count) mode = 2;
    }
    const uint32_t includeHashes = getxml_includeph->count > 0 ? 1 : 0;
    const char *file = valueOf(getxml_f);
    const bool haveLocation = getxml_l->count > 0, haveUser = getxml_u->count > 0, havePassword = getxml_p->count > 0;
    if (file == nullptr) {
        if (!status && !gGetMarks.list) {
            VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
            return VELMAR_ERR_SYNTAX;
        }
    } else if ((!haveLocation && (haveUser || havePassword)) || (haveLocation && haveUser != havePassword)) {
        VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
        return VELMAR_ERR_SYNTAX;
    }
    if (getxml_d->count > 0) {
        if (std::strlen(getxml_d->sval[0]) > 128) {
            VelmarError("Profile Description provided is Too long. Maximum length allowed is only 128 characters");
            return VELMAR_ERR_SYNTAX;
        }
        ProfileDesc = const_cast<char *>(getxml_d->sval[0]);
    }
    bool profileForm = false;
    if (!moduleForm(valueOf(getxml_m), gGetMarks.assign, gGetMarks.all, server, profileForm)) return VELMAR_ERR_SYNTAX;
    if (getxml_m->count == 0) profileForm = (gGetMarks.list || gGetMarks.exportForm) && profileWord;
    std::string fileName = file ? file : "";
    if (file != nullptr) {
        std::string base;
        if (VelmarStatus s = checkFileName(file, gGetMarks.exportForm != 0, base); s != VELMAR_OK) return s;
    }
    if (haveUser && std::strlen(getxml_u->sval[0]) > 256) {
        VelmarError("%s", kUnreachable);
        return VELMAR_ERR_SYNTAX;
    }
    const char *location = valueOf(getxml_l);
    if (location != nullptr && std::strlen(location) > 256) {
        VelmarError("%s", kLocationTooLong);
        return VELMAR_ERR_SYNTAX;
    }
    const bool localTransfer = location == nullptr && code == 2;
    if (gGetMarks.list && !gGetMarks.assign && !gGetMarks.all) {
        if (location == nullptr || !StrEqualNoCase(location, "extended") || argc != 5 || !profileWord)
            return syntax(VELMAR_ERR_FAILED);
    } else if (gGetMarks.assign || gGetMarks.all) {
        if (argc != 6 || getxml_m->count == 0) return syntax(VELMAR_ERR_FAILED);
    }
    if (profileForm) {
        if (isExtendedStorageOK() != VELMAR_OK) {
            VelmarError("%s", kExtendedStorageMessage);
            return VELMAR_ERR_FAILED;
        }
        if (status) return checkStatusForServerProfile(&server);
        const uint32_t op = gGetMarks.all          ? PROFILE_OP_SHOW_ALL_ASSIGNED
                            : gGetMarks.assign     ? PROFILE_OP_SHOW_ASSIGNED
                            : gGetMarks.list       ? PROFILE_OP_LIST_STORED
                            : gGetMarks.exportForm ? PROFILE_OP_COPY_TO_SHARE
                                                   : PROFILE_OP_CAPTURE;
        return exportImportServerProfile(file, location, valueOf(getxml_u), valueOf(getxml_p), &server,
                                         ssn_special_sid(), op);
    }
    char fileOut[74] = {}, locationOut[321] = {};
    if (const uint32_t allowed = IsProfileCountAllowed(context->sessionId, fileName.c_str(), fileOut, valueOf(getxml_u),
                                                       valueOf(getxml_p), locationOut, sizeof locationOut, location);
        allowed != 0) {
        MapReturnCodeForProfileCount(allowed);
        return allowed;
    }
    const char *exportLocation = locationOut[0] ? locationOut : location;
    const char *exportFile = fileOut[0] ? fileOut : fileName.c_str();
    char jobId[XML_JOB_ID_SIZE] = {};
    const uint32_t result = ExportXMLConfiguration(exportLocation, valueOf(getxml_u), valueOf(getxml_p), exportFile,
                                                   mode, code, includeHashes, context->sessionId, jobId);
    MapReturnCodeToMessage(result, jobId, localTransfer ? 1 : 0, "Export");
    return result;
}

VelmarStatus importServerProfile(BladeLoc *server, const char *name, const char *location, const char *user,
                                 const char *password, uint32_t sessionId) {
    uint32_t op;
    if (gSetMarks.deleteAssign) op = PROFILE_OP_UNASSIGN;
    else if (gSetMarks.all) op = PROFILE_OP_UNASSIGN_ALL;
    else if (gSetMarks.assign) op = PROFILE_OP_ASSIGN;
    else if (gSetMarks.deleteForm) op = PROFILE_OP_DELETE_STORED;
    else if (gSetMarks.importForm) op = PROFILE_OP_COPY_TO_STORAGE;
    else {
        if (server == nullptr || server->slot == 0 || name == nullptr || location == nullptr) return VELMAR_ERR_FAILED;
        op = PROFILE_OP_APPLY;
    }
    return exportImportServerProfile(name, location, user, password, server, sessionId, op);
}

VelmarStatus VelmarEnumerateSetFileOperationType(CallerContext *context, int argc, char **argv) {
    SetXmlTable table;
    const uint32_t code = interfaceCode(context);
    const uint32_t sid = context->sessionId;
    BladeLoc server{0, 0};
    if (!table.complete()) return syntax(VELMAR_ERR_SYNTAX);
    if (arg_parse(argc, argv, table.entries()) > 0) return syntax(VELMAR_ERR_SYNTAX);
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0 && !gSetMarks.server) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    const bool status = setxml_s->count > 0;
    if (status) {
        if (setxml_m->count == 0 || setxml_f->count || setxml_l->count || setxml_u->count || setxml_p->count ||
            setxml_t->count)
            return syntax(VELMAR_ERR_SYNTAX);
    } else if ((setxml_t->count == 0 && !gSetMarks.deleteAssign && !gSetMarks.all) ||
               (setxml_t->count > 0 && !StrEqualNoCase(setxml_t->sval[0], "xml"))) {
        VelmarError("Invalid syntax. File type (-t) must be specified as xml.");
        return VELMAR_ERR_SYNTAX;
    }
    const bool haveLocation = setxml_l->count > 0, haveUser = setxml_u->count > 0, havePassword = setxml_p->count > 0;
    std::string baseName;
    const char *file = valueOf(setxml_f);
    if (file != nullptr) {
        if ((!haveLocation && (haveUser || havePassword)) || (haveLocation && haveUser != havePassword)) {
            VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
            return VELMAR_ERR_SYNTAX;
        }
        if (VelmarStatus s = checkFileName(file, false, baseName); s != VELMAR_OK) return s;
    } else if (status ? (setxml_m->count == 0 || haveLocation || haveUser || havePassword)
                      : (!gSetMarks.deleteAssign && !gSetMarks.all)) {
        VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
        return VELMAR_ERR_SYNTAX;
    }
    bool profileForm = false;
    if (!moduleForm(valueOf(setxml_m), gSetMarks.deleteAssign, gSetMarks.all, server, profileForm))
        return VELMAR_ERR_SYNTAX;
    if (setxml_m->count == 0) profileForm = gSetMarks.deleteForm || gSetMarks.importForm;
    char userCopy[257] = {};
    if (haveUser) std::snprintf(userCopy, sizeof userCopy, "%s", setxml_u->sval[0]);
    const char *location = valueOf(setxml_l);
    if (location != nullptr && std::strlen(location) > 256) {
        VelmarError("%s", kLocationTooLong);
        return VELMAR_ERR_SYNTAX;
    }
    if (gSetMarks.deleteForm && !gSetMarks.deleteAssign && !gSetMarks.all) {
        if (argc != 9 || location == nullptr || file == nullptr || !StrEqualNoCase(location, "extended"))
            return syntax(VELMAR_ERR_SYNTAX);
    }
    if (profileForm) {
        if (isExtendedStorageOK() != VELMAR_OK) {
            VelmarError("%s", kExtendedStorageMessage);
            return VELMAR_ERR_FAILED;
        }
        if (status) return checkStatusForServerProfile(&server);
        return importServerProfile(&server, file ? baseName.c_str() : nullptr, location, valueOf(setxml_u),
                                   valueOf(setxml_p), sid);
    }
    // The chassis import.
    if (file != nullptr && location == nullptr && code == 2) {
        char from[88], to[88], hostFrom[512], hostTo[512];
        std::snprintf(from, sizeof from, "/tmp/%u%s", sid, "_xmlconfig");
        std::snprintf(to, sizeof to, "/tmp/%u_%s", sid, file);
        if (plat_path(from, hostFrom, sizeof hostFrom) == nullptr || plat_path(to, hostTo, sizeof hostTo) == nullptr ||
            std::rename(hostFrom, hostTo) != 0) {
            VelmarError("velmar command failed");
            return VELMAR_ERR_FAILED;
        }
    }
    if (CheckForSetCommand(location) == 0x19) return syntax(0x19);
    char jobId[XML_JOB_ID_SIZE] = {};
    const uint32_t result =
        ImportConfigurationXMLtoZHC(location, userCopy, valueOf(setxml_p), file ? file : "", code, sid, jobId);
    MapReturnCodeToMessage(result, jobId, 0, "Import");
    return result;
}

} // extern "C"
