// The file forms of get and set: whole-chassis XML export and import jobs, and the server-profile forms.
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cfg_mgr.h"
#include "config_common.h"
#include "os_svc.h"
#include "plat_info.h"
#include "profile_clone.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_getset.h"
#include "velmar_modnames.h"
#include "velmar_namewrite.h"
#include "velmar_prop.h"
#include "str_helpers.h"
#include "groups/groups.h"
#include "xml_config.h"

#define GETXML_OPTIONS(OPT)                                                                                            \
    OPT(arg_str, getxml_f, arg_str0("f", nullptr, "file", "save ZUL configuration to file"))                           \
    OPT(arg_str, getxml_l, arg_str0("l", nullptr, "location", "Remote share"))                                         \
    OPT(arg_str, getxml_u, arg_str0("u", nullptr, "username", "Username for remote share"))                            \
    OPT(arg_str, getxml_p, arg_str0("p", nullptr, "password", "Password for remote share"))                            \
    OPT(arg_str, getxml_t, arg_str0("t", nullptr, "FileType", "filetype must be xml"))                                 \
    OPT(arg_str, getxml_m, arg_str0("m", nullptr, "module", "module can be chassis or server-n"))                      \
    OPT(arg_str, getxml_d, arg_str0("d", nullptr, "Description", "Description of server profile"))                     \
    OPT(arg_str, getxml_list, arg_str0(nullptr, nullptr, "list", "list"))                                              \
    OPT(arg_str, getxml_profiles, arg_str0(nullptr, nullptr, "serverprofiles", "serverprofiles"))                      \
    OPT(arg_lit, getxml_export, arg_lit0(nullptr, "export", "export option"))                                          \
    OPT(arg_lit, getxml_s, arg_lit0("s", nullptr, nullptr))                                                            \
    OPT(arg_lit, getxml_assign, arg_lit0(nullptr, "assign", "To list assigned profiles"))                              \
    OPT(arg_lit, getxml_clone, arg_lit0(nullptr, "clone", "clone option"))                                             \
    OPT(arg_lit, getxml_replace, arg_lit0(nullptr, "replace", "replace option"))                                       \
    OPT(arg_lit, getxml_includeph, arg_lit0(nullptr, "includeph", nullptr))
VELMAR_OPTION_TABLE(getxml, GETXML_OPTIONS, 20)

#define SETXML_OPTIONS(OPT)                                                                                            \
    OPT(arg_str, setxml_f, arg_str0("f", nullptr, "file", "save ZUL configuration to file"))                           \
    OPT(arg_str, setxml_l, arg_str0("l", nullptr, "location", "Remote share"))                                         \
    OPT(arg_str, setxml_u, arg_str0("u", nullptr, "username", "Username for remote share"))                            \
    OPT(arg_str, setxml_p, arg_str0("p", nullptr, "password", "Password for remote share"))                            \
    OPT(arg_str, setxml_t, arg_str0("t", nullptr, "type", "Type of file"))                                             \
    OPT(arg_str, setxml_m, arg_str0("m", nullptr, "module", "module can be chassis or server-n"))                      \
    OPT(arg_lit, setxml_s, arg_lit0("s", nullptr, nullptr))                                                            \
    OPT(arg_lit, setxml_import, arg_lit0(nullptr, "import", "import option"))                                          \
    OPT(arg_lit, setxml_assign, arg_lit0(nullptr, "assign", "import option"))                                          \
    OPT(arg_str, setxml_delete, arg_str0(nullptr, nullptr, "delete", "Delete server profile"))                         \
    OPT(arg_str, setxml_profiles, arg_str0(nullptr, nullptr, "serverprofiles", "delete server profile"))
VELMAR_OPTION_TABLE(setxml, SETXML_OPTIONS, 20)

namespace {

using textkit::equalNoCase;

constexpr const char *kSource = "xmlconfig";

constexpr const char kExtendedStorageMessage[] =
    "Server Profiles are available only when Flash Media is present and the Extended Storage feature is enabled "
    "and healthy.";
constexpr const char kUnreachable[] =
    "The remote file location is not accessible or reachable.\n\tConfirm that the path and credentials to remote "
    "file are correct,\n\tand check that the ZHC can connect to the network address.";
constexpr const char kLocationTooLong[] =
    "The location parameter is too long.\n Try the same command with a shorter path\n (specified with the -l "
    "parameter) which is less than\n 256 characters in length.";

// How an attribute of a configuration file comes back: through the configuration object that shows its key on
// this chassis (writable, not write-only, an index exactly where its group is indexed, not one that a file cannot
// set), or as one of the chassis's own texts with the rules of the commands that write them. Neither: it cannot
// come back, and the export leaves it out.
struct Importable {
    const ConfigObjectEntry *row = nullptr;
    const velmar::ChassisText *text = nullptr;
    explicit operator bool() const { return row != nullptr || text != nullptr; }
};

Importable importableAttribute(const char *key, uint32_t index) {
    Importable found;
    if (index == 0 && (found.text = velmar::chassisText(key)) != nullptr) return found;
    if (index > 0x1FF) return found;
    for (const ConfigObjectEntry *m = velmarConfigMappingTable; m->groupName != nullptr; ++m) {
        if (m->cfgKey == nullptr || std::strcmp(m->cfgKey, key) != 0 ||
            VelmarConfigFindVisibleGroup(velmarConfigGroupTable, m->groupName) == nullptr)
            continue;
        // the key as this family's lookups name the object: a hidden object or an absent row names none
        const char *shown = VelmarGetConfigGetPropertyName(velmarConfigMappingTable, m->groupName, m->objectName);
        if (shown == nullptr || std::strcmp(shown, key) != 0) continue;
        const char *notFromFile = velmar::cfggroup::behaviourOf(m->groupName).notFromXmlFile;
        const bool writable = (m->access != VELMAR_CFG_ACCESS_RO && m->access != VELMAR_CFG_ACCESS_WO) ||
                              velmar::cfggroup::alwaysWritable(m->objectName);
        const bool indexed = VelmarGetConfigGetIndexName(velmarConfigGroupTable, m->groupName) != nullptr;
        if (!writable || indexed != (index != 0) || (notFromFile != nullptr && equalNoCase(notFromFile, m->objectName)))
            continue;
        found.row = m;
        return found;
    }
    return found;
}

// The object's value at the index as the group display shows it (a setting, not a comment); false when it shows
// none here.
bool objectValue(const ConfigObjectEntry &row, uint32_t index, char (&value)[VELMAR_CFG_VALUE_SIZE]) {
    const bool byObject = (velmar::cfggroup::behaviourOf(row.groupName).traits & velmar::cfggroup::kReadByObject) != 0;
    const BladeLoc loc{static_cast<uint8_t>(index), 0};
    std::memset(value, 0, sizeof value);
    VelmarConfigClearNaMarks();
    const uint32_t s = VelmarGetConfigGetPropertyValueClt(row.groupName, byObject ? row.objectName : row.cfgKey,
                                                          static_cast<int32_t>(index), 1, value, sizeof value, &loc);
    const bool marked = VelmarConfigServerInfoNaMark() != 0 || VelmarConfigCapabilityNaMark() != 0;
    VelmarConfigClearNaMarks();
    return s == 0 && !marked;
}

// The indexes of a group that an export carries: 0 for a group that has no index, else those of its indexes that
// its behaviour entry names (none: those whose key property is set, as the group file carries them).
bool inExport(const ConfigGroupEntry &group, uint32_t index) {
    if (index == 0) return true;
    const auto carried = velmar::cfggroup::behaviourOf(group.groupName).inXmlExport;
    return carried != nullptr ? carried(index) : VelmarGetConfigIsEmptyGroup(group.groupName, index) != 1;
}

// The export: every attribute that the import takes back, in the order of the groups and their objects (the
// order the group-file export writes them, so that an object written after the one it depends on comes after it
// in the file): the chassis's own texts as stored, then each object of each group visible here at each index of
// the group that it carries, with its key and its value as the object shows it (the form its write takes: an inverted switch, a
// named choice, one switch of a mask, a user's name by slot). An object that shows no value here is left out.
uint32_t listImportable(XmlConfigAttributeFn emit, void *to, void *) {
    try {
        char value[VELMAR_CFG_VALUE_SIZE];
        for (const velmar::ChassisText &t : velmar::kChassisTexts) {
            std::memset(value, 0, sizeof value);
            if (cfgGetByName(CFG_WAIT_DEFAULT, CfgKeyQualifier{}, t.key, value, sizeof value) != 0) continue;
            if (uint32_t s = emit(t.key, 0, value, to); s != 0) return s;
        }
        for (const ConfigGroupEntry *g = velmarConfigGroupTable; g->groupName != nullptr; ++g) {
            if (VelmarConfigFindVisibleGroup(velmarConfigGroupTable, g->groupName) == nullptr) continue;
            const uint32_t last =
                VelmarGetConfigGetIndexName(velmarConfigGroupTable, g->groupName) != nullptr ? g->maxIndex : 0;
            for (uint32_t index = last == 0 ? 0 : 1; index <= last; ++index) {
                if (!inExport(*g, index)) continue;
                for (const ConfigObjectEntry *m = velmarConfigMappingTable; m->groupName != nullptr; ++m) {
                    if (std::strcmp(m->groupName, g->groupName) != 0 || m->cfgKey == nullptr) continue;
                    // the import's own test: the key comes back to this very object (its first row of the key)
                    const Importable target = importableAttribute(m->cfgKey, index);
                    if (target.row != m) continue;
                    if (!objectValue(*m, index, value)) continue;
                    if (uint32_t s = emit(m->cfgKey, index, value, to); s != 0) return s;
                }
            }
        }
        return 0;
    } catch (...) {
        return PLAT_XML_FAILED;
    }
}

// The refusals of an XML job, by the status of the job service.
constexpr velmar::CodeText kJobMessages[] = {
    {3, kUnreachable},
    {4, "Required feature disabled."},
    {6, "An import or export operation is currently in progress.\n       Wait until the current import or export "
        "operation is complete \n       before starting another operation. Use the \"velmar jobqueue view\" \n       "
        "command to check the status of the current import or export operation."},
    {7, "Invalid file used for configuration XML file import operation.\n       Correct the modifications to the "
        "configuration XML file to be \n       imported or specify the correct file, and retry the operation."},
    {8, "Unable to find the specified configuration XML file for import.\n       Make sure the specified file name is "
        "correct and is located in \n       the specified repository, and retry the operation. For more information "
        "\n       about the syntax,run \"velmar help set\" to view VELMAR help."},
    {9, "The imported configuration XML file matches the current system \n       configuration.\n       Make any "
        "desired system configuration changes to the \n       configuration XML file and retry the operation."},
    {18, "Incorrect file type specified. Make sure to specify xml as extension of the filename."},
    {19, "Invalid share type specified.\n       See the subcommand help text for supported share types."},
    {20, "Job creation failed. No space available.\n Use the command \"velmar jobqueue delete --all\" to delete all "
         "the jobs."},
};

uint32_t interfaceCode(const CallerContext *c) {
    if (c->interfaceKind == VELMAR_IF_REMOTE) return 2;
    if (c->interfaceKind == VELMAR_IF_FIRMWARE) return 1;
    return 0;
}

bool hasWord(int argc, char **argv, const char *word) {
    for (int i = 0; i < argc; ++i)
        if (equalNoCase(argv[i], word)) return true;
    return false;
}

const char *valueOf(struct arg_str *o) { return o->count > 0 ? o->sval[0] : nullptr; }

// The -m value of a file form: "chassis" is the chassis form; "all" (exactly) while the assignment mark is set
// moves that mark to the all mark and is a profile form; a server name is a profile form. False (after the
// message) for any other value.
bool moduleForm(const char *m, int &assignMark, int &allMark, BladeLoc &server, bool &profileForm) {
    if (m == nullptr) return true;
    if (equalNoCase(m, "chassis")) {
        profileForm = false;
    } else if (std::strcmp(m, "all") == 0 && assignMark) {
        assignMark = 0;
        allMark = 1;
        profileForm = true;
    } else if (textkit::startsWithNoCase(m, "server") && VelmarGetServer(m, &server) == VELMAR_OK) {
        profileForm = true;
    } else {
        VelmarError("Invalid module specified: %s.", m);
        return false;
    }
    return true;
}

VelmarStatus syntax(VelmarStatus s) {
    VelmarError("%s", velmar::kZul917Message);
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

void **VelmarXMLGetconfigInit(void) { return getxml_options.build(); }
void VelmarXMLGetUninit(void **table) { getxml_options.release(table); }
void **VelmarXMLSetconfigInit(void) { return setxml_options.build(); }
void VelmarXMLSetUninit(void **table) { setxml_options.release(table); }

VelmarStatus VelmarIsFileXmlType(const char *name) {
    if (name == nullptr) return VELMAR_ERR_FAILED;
    if (std::strcmp(name, ".xml") == 0) return VELMAR_ERR_SYNTAX;
    const size_t n = std::strlen(name);
    if (n <= 4) return VELMAR_ERR_FILE_WRITE;
    return equalNoCase(std::string_view(name + n - 4), ".xml") ? VELMAR_OK : VELMAR_ERR_FAILED;
}

void MapReturnCodeToMessage(uint32_t code, const char *jobId, uint32_t localTransfer, const char *operation) {
    if (code == 0) {
        if (localTransfer) VelmarPrint("%s", jobId);
        else
            VelmarPrint("%s configuration XML file operation initiated.\n       Use the \"velmar jobqueue view -i %s\" "
                        "command to view the status of the operation.",
                        operation, jobId);
        return;
    }
    if (const char *text = velmar::textOf(kJobMessages, code); text != nullptr) {
        VelmarError("%s", text);
        return;
    }
    VelmarError("Unable to perform the operation.\n       Wait for some time before retrying the operation. If "
                "the issue \n       persists, contact your service provider.");
}

} // extern "C"

namespace {

// The words and option counts of get's file form: "--" and the long options that argtable took from another
// spelling are refused, -s stands alone, -t is xml; mode 2 for --replace, else 1.
VelmarStatus getFormWords(int argc, char **argv, bool status, uint32_t &mode) {
    if (hasWord(argc, argv, "--")) return syntax(VELMAR_ERR_FAILED);
    if ((getxml_clone->count > 0 && !hasWord(argc, argv, "--clone")) ||
        (getxml_replace->count > 0 && !hasWord(argc, argv, "--replace")) ||
        (getxml_includeph->count > 0 && !hasWord(argc, argv, "--includeph")))
        return syntax(VELMAR_ERR_FAILED);
    mode = 1;
    if (status) {
        if (getxml_m->count == 0 || getxml_clone->count || getxml_replace->count || getxml_t->count ||
            getxml_f->count || getxml_l->count || getxml_u->count || getxml_p->count)
            return syntax(VELMAR_ERR_SYNTAX);
        return VELMAR_OK;
    }
    if (getxml_clone->count && getxml_replace->count) {
        VelmarError("Specify only one option, Clone/Replace.");
        return VELMAR_ERR_SYNTAX;
    }
    if ((getxml_t->count == 0 && !gGetMarks.list) || (getxml_t->count > 0 && !equalNoCase(getxml_t->sval[0], "xml"))) {
        VelmarError("Invalid syntax. File type (-t) must be specified as xml.");
        return VELMAR_ERR_SYNTAX;
    }
    if (getxml_replace->count) mode = 2;
    return VELMAR_OK;
}

// The file, share and description options of get's file form.
VelmarStatus getFormShare(bool status) {
    const bool haveLocation = getxml_l->count > 0, haveUser = getxml_u->count > 0, havePassword = getxml_p->count > 0;
    if (getxml_f->count == 0) {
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
        // a copy of the line's own: the description never points into the words of another line
        static char description[129];
        textkit::copyBounded(description, sizeof description, getxml_d->sval[0]);
        ProfileDesc = description;
    }
    return VELMAR_OK;
}

// The user and location lengths of a share, and the word counts of the list and assignment forms.
VelmarStatus getFormLimits(int argc, char **argv) {
    if (getxml_u->count > 0 && std::strlen(getxml_u->sval[0]) > 256) {
        VelmarError("%s", kUnreachable);
        return VELMAR_ERR_SYNTAX;
    }
    const char *location = valueOf(getxml_l);
    if (location != nullptr && std::strlen(location) > 256) {
        VelmarError("%s", kLocationTooLong);
        return VELMAR_ERR_SYNTAX;
    }
    const bool profileWord = hasWord(argc, argv, "serverprofiles") || hasWord(argc, argv, "--export");
    if (gGetMarks.list && !gGetMarks.assign && !gGetMarks.all) {
        if (location == nullptr || !equalNoCase(location, "extended") || argc != 5 || !profileWord)
            return syntax(VELMAR_ERR_FAILED);
    } else if (gGetMarks.assign || gGetMarks.all) {
        if (argc != 6 || getxml_m->count == 0) return syntax(VELMAR_ERR_FAILED);
    }
    return VELMAR_OK;
}

// The server-profile forms of get: status, capture, list, assignments, copy to a share.
VelmarStatus getProfile(bool status, BladeLoc &server) {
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
    return exportImportServerProfile(valueOf(getxml_f), valueOf(getxml_l), valueOf(getxml_u), valueOf(getxml_p),
                                     &server, ssn_special_sid(), op);
}

// The chassis export job.
VelmarStatus exportChassis(const CallerContext *context, uint32_t mode) {
    const uint32_t code = interfaceCode(context);
    const char *location = valueOf(getxml_l);
    const std::string fileName = getxml_f->count > 0 ? getxml_f->sval[0] : "";
    char fileOut[74] = {}, locationOut[321] = {};
    if (const uint32_t allowed = IsProfileCountAllowed(context->sessionId, fileName.c_str(), fileOut, valueOf(getxml_u),
                                                       valueOf(getxml_p), locationOut, sizeof locationOut, location);
        allowed != 0) {
        MapReturnCodeForProfileCount(allowed);
        return allowed;
    }
    const char *exportLocation = locationOut[0] ? locationOut : location;
    const char *exportFile = fileOut[0] ? fileOut : fileName.c_str();
    const uint32_t includeHashes = getxml_includeph->count > 0 ? 1 : 0;
    char jobId[XML_JOB_ID_SIZE] = {};
    // the export writes what the import takes back
    const uint32_t result =
        ExportXMLConfigurationOf(exportLocation, valueOf(getxml_u), valueOf(getxml_p), exportFile, mode, code,
                                 includeHashes, context->sessionId, jobId, listImportable, nullptr);
    if (VelmarIsPrivilegeStatus(result)) return velmar::cfgcmd::privilegeError();
    const bool localTransfer = location == nullptr && code == 2;
    MapReturnCodeToMessage(result, jobId, localTransfer ? 1 : 0, "Export");
    return result;
}

} // namespace

extern "C" {

VelmarStatus VelmarXmlEnumerateFileOperationType(int argc, char **argv, CallerContext *context) {
    velmar::OptionTable table(VelmarXMLGetconfigInit, VelmarXMLGetUninit);
    ProfileDesc = nullptr;
    BladeLoc server{0, 0};
    if (!table) return syntax(VELMAR_ERR_SYNTAX);
    if (VelmarStatus s = table.parse(argc, argv, velmar::kZul917Rule); s != VELMAR_OK) return s;
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0 && !gGetMarks.server)
        return velmar::cfgcmd::privilegeError();
    const bool status = getxml_s->count > 0;
    uint32_t mode = 1;
    if (VelmarStatus s = getFormWords(argc, argv, status, mode); s != VELMAR_OK) return s;
    if (VelmarStatus s = getFormShare(status); s != VELMAR_OK) return s;
    bool profileForm = false;
    if (!moduleForm(valueOf(getxml_m), gGetMarks.assign, gGetMarks.all, server, profileForm)) return VELMAR_ERR_SYNTAX;
    if (getxml_m->count == 0)
        profileForm = (gGetMarks.list || gGetMarks.exportForm) &&
                      (hasWord(argc, argv, "serverprofiles") || hasWord(argc, argv, "--export"));
    if (const char *file = valueOf(getxml_f); file != nullptr) {
        std::string base;
        if (VelmarStatus s = checkFileName(file, gGetMarks.exportForm != 0, base); s != VELMAR_OK) return s;
    }
    if (VelmarStatus s = getFormLimits(argc, argv); s != VELMAR_OK) return s;
    if (profileForm) return getProfile(status, server);
    // A word beginning with "server" lets a server-profile form through to its own test; the chassis export
    // itself needs configuration administration.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) return velmar::cfgcmd::privilegeError();
    return exportChassis(context, mode);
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

} // extern "C"

namespace {

// The file and share options of set's file form; 0 with the base name of the file when one is given.
VelmarStatus setFormFile(bool status, std::string &baseName) {
    const bool haveLocation = setxml_l->count > 0, haveUser = setxml_u->count > 0, havePassword = setxml_p->count > 0;
    if (status) {
        if (setxml_m->count == 0 || setxml_f->count || setxml_l->count || setxml_u->count || setxml_p->count ||
            setxml_t->count)
            return syntax(VELMAR_ERR_SYNTAX);
    } else if ((setxml_t->count == 0 && !gSetMarks.deleteAssign && !gSetMarks.all) ||
               (setxml_t->count > 0 && !equalNoCase(setxml_t->sval[0], "xml"))) {
        VelmarError("Invalid syntax. File type (-t) must be specified as xml.");
        return VELMAR_ERR_SYNTAX;
    }
    if (const char *file = valueOf(setxml_f); file != nullptr) {
        if ((!haveLocation && (haveUser || havePassword)) || (haveLocation && haveUser != havePassword)) {
            VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
            return VELMAR_ERR_SYNTAX;
        }
        return checkFileName(file, false, baseName);
    }
    if (status ? (setxml_m->count == 0 || haveLocation || haveUser || havePassword)
               : (!gSetMarks.deleteAssign && !gSetMarks.all)) {
        VelmarError(VELMAR_MSG_INVALID_SUBCOMMAND);
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

// The instance qualifier of a configuration key (index 0: the plain key).
CfgKeyQualifier qualifierOf(uint32_t index) {
    CfgKeyQualifier q{};
    if (index != 0) q.flags = 0x80000000u | ((index & 0x1FFu) << 16);
    return q;
}

// One of the chassis's own texts, with its rules; 0 or the refusal.
uint32_t writeChassisText(const velmar::ChassisText &t, const char *value) {
    if (checkValidValueSet(value, t.forbidden) != 0 || (t.nameRule && IsValidChassisName(value) == 0) ||
        (t.maxLength != 0 && std::strlen(value) > t.maxLength))
        return PLAT_XML_INVALID_FILE;
    // the configuration manager's refusal of the value (a tag longer than it holds) is the file's, as a rule's is
    const uint32_t s = SetCfgmgrProperty(t.key, value);
    return s == PLAT_ERR_INVALID_VALUE || s == PLAT_ERR_CFG_INVALID_VALUE ? uint32_t{PLAT_XML_INVALID_FILE} : s;
}

// The attributes of an imported file that differ from the configuration are written as config writes them: an
// attribute that cannot come back, or that the write path refuses (values it does not take, rights the session
// lacks, control characters), stops the import, and the trace names it. 0 or the status that stopped it.
struct XmlImport {
    int changed = 0;
    uint32_t refusal = 0; // the write path's own status, its message printed
    // the attribute that stopped the import, traced once the unit of work is over (its writes are undone)
    std::string refusedKey;
    uint32_t refusedIndex = 0, refusedStatus = 0;

    uint32_t refuse(const char *key, uint32_t index, uint32_t status) {
        refusedKey = key;
        refusedIndex = index;
        refusedStatus = status;
        return status;
    }
    void trace() const {
        if (refusedStatus == 0) return;
        velmar::traceError(kSource, __LINE__,
                           "Attribute " + textkit::asData(refusedKey) + " (index " + std::to_string(refusedIndex) +
                               ") not imported, status = " + std::to_string(refusedStatus) + "\n");
    }
};

uint32_t applyXmlAttribute(const char *key, uint32_t index, const char *value, void *context) {
    auto &import = *static_cast<XmlImport *>(context);
    try {
        // an attribute that holds what the controller holds already changes nothing: its object shows its value,
        // or (a chassis text, or what no object takes back) its key holds it
        const Importable target = importableAttribute(key, index);
        char current[VELMAR_CFG_VALUE_SIZE] = {};
        if (target.row != nullptr && objectValue(*target.row, index, current) && std::strcmp(current, value) == 0)
            return 0;
        if (target.row == nullptr && index <= 0x1FF &&
            cfgGetByName(CFG_WAIT_DEFAULT, qualifierOf(index), key, current, sizeof current) == 0 &&
            std::strcmp(current, value) == 0)
            return 0;
        if (!target) return import.refuse(key, index, PLAT_XML_INVALID_FILE);
        uint32_t s;
        if (target.text != nullptr) {
            s = writeChassisText(*target.text, value);
            if (s != 0) return import.refuse(key, index, s);
        } else {
            const BladeLoc loc{static_cast<uint8_t>(index), 0};
            s = VelmarConfigSetObjectValueClt(velmarConfigGroupTable, velmarConfigMappingTable, target.row->groupName,
                                              target.row->objectName, static_cast<uint16_t>(index), value, 0, loc);
            if (s != 0) {
                import.refusal = s;
                return import.refuse(key, index, s);
            }
        }
        ++import.changed;
        return 0;
    } catch (...) {
        return PLAT_XML_FAILED;
    }
}

// The chassis import: the file read by the XML configuration service, its attributes applied through the
// configuration write path in one unit of work (all or nothing), the outcome recorded as an import job.
VelmarStatus applyXmlFile(const char *location, const char *user, const char *password, const char *file,
                          uint32_t sid) {
    VELMARPRINTFN = &VelmarError;
    uint32_t work = 0;
    // A unit of work that cannot be opened (another process holds the store past the wait) applies nothing: the
    // attributes would otherwise land one by one.
    const bool open = cfgUnitOfWorkOp(CFG_UOW_OPEN, &work) == 0;
    XmlImport import;
    uint32_t result =
        open ? ReadConfigurationXMLAttributes(location, user, password, file, sid, applyXmlAttribute, &import)
             : static_cast<uint32_t>(PLAT_XML_WRITE_FAILED);
    if (result == 0 && import.changed == 0) result = PLAT_XML_NO_CHANGE;
    if (open) {
        if (result == 0 && cfgUnitOfWorkOp(CFG_UOW_COMMIT, &work) != 0) result = PLAT_XML_WRITE_FAILED;
        else if (result != 0) cfgUnitOfWorkOp(CFG_UOW_ABANDON, &work);
    }
    VELMARPRINTFN = nullptr;
    import.trace();
    char jobId[XML_JOB_ID_SIZE] = {};
    // A file that could not be read at all starts no job.
    if (result == 0 || result == PLAT_XML_NO_CHANGE || import.refusal != 0 || result == PLAT_XML_INVALID_FILE)
        RecordConfigurationXMLImport(sid, result, jobId);
    if (import.refusal != 0) return import.refusal; // the write path printed its refusal
    if (VelmarIsPrivilegeStatus(result)) return velmar::cfgcmd::privilegeError();
    MapReturnCodeToMessage(result, jobId, 0, "Import");
    return result;
}

// The chassis import; a file of the local transfer comes from the remote host's upload.
VelmarStatus importChassis(const CallerContext *context) {
    const uint32_t code = interfaceCode(context);
    const uint32_t sid = context->sessionId;
    const char *file = valueOf(setxml_f);
    const char *location = valueOf(setxml_l);
    char userCopy[257] = {};
    if (setxml_u->count > 0) std::snprintf(userCopy, sizeof userCopy, "%s", setxml_u->sval[0]);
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
    if (CheckForSetCommand(location) == PLAT_ERR_XML_MALFORMED_LOCATION) return syntax(PLAT_ERR_XML_MALFORMED_LOCATION);
    return applyXmlFile(location, userCopy, valueOf(setxml_p), file ? file : "", sid);
}

} // namespace

extern "C" {

VelmarStatus VelmarEnumerateSetFileOperationType(CallerContext *context, int argc, char **argv) {
    velmar::OptionTable table(VelmarXMLSetconfigInit, VelmarXMLSetUninit);
    BladeLoc server{0, 0};
    if (!table) return syntax(VELMAR_ERR_SYNTAX);
    if (VelmarStatus s = table.parse(argc, argv, velmar::kZul917Rule); s != VELMAR_OK) return s;
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0 && !gSetMarks.server)
        return velmar::cfgcmd::privilegeError();
    const bool status = setxml_s->count > 0;
    std::string baseName;
    if (VelmarStatus s = setFormFile(status, baseName); s != VELMAR_OK) return s;
    bool profileForm = false;
    if (!moduleForm(valueOf(setxml_m), gSetMarks.deleteAssign, gSetMarks.all, server, profileForm))
        return VELMAR_ERR_SYNTAX;
    if (setxml_m->count == 0) profileForm = gSetMarks.deleteForm || gSetMarks.importForm;
    const char *file = valueOf(setxml_f);
    const char *location = valueOf(setxml_l);
    if (location != nullptr && std::strlen(location) > 256) {
        VelmarError("%s", kLocationTooLong);
        return VELMAR_ERR_SYNTAX;
    }
    if (gSetMarks.deleteForm && !gSetMarks.deleteAssign && !gSetMarks.all) {
        if (argc != 9 || location == nullptr || file == nullptr || !equalNoCase(location, "extended"))
            return syntax(VELMAR_ERR_SYNTAX);
    }
    if (!profileForm) {
        // as for get: the chassis import needs configuration administration, whatever words the line holds
        if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) return velmar::cfgcmd::privilegeError();
        return importChassis(context);
    }
    if (isExtendedStorageOK() != VELMAR_OK) {
        VelmarError("%s", kExtendedStorageMessage);
        return VELMAR_ERR_FAILED;
    }
    if (status) return checkStatusForServerProfile(&server);
    return importServerProfile(&server, file ? baseName.c_str() : nullptr, location, valueOf(setxml_u),
                               valueOf(setxml_p), context->sessionId);
}

} // extern "C"
