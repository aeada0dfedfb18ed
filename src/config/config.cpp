// config: writes one configuration object (on the controller, one server, every server or a storage
// sled) or applies a configuration group file section by section.
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "config_common.h"
#include "groups/groups.h"
#include "inifile.h"
#include "os_svc.h"
#include "plat_info.h"
#include "private_file.h"
#include "str_helpers.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_cfgwrite.h"
#include "velmar_config.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_output.h"

#define CONFIG_OPTIONS(OPT)                                                                                            \
    OPT(arg_str, config_f, arg_str0("f", nullptr, "file", nullptr))                                                    \
    OPT(arg_str, config_g, arg_str0("g", nullptr, "group", nullptr))                                                   \
    OPT(arg_str, config_o, arg_str0("o", nullptr, "object", nullptr))                                                  \
    OPT(arg_str, config_i, arg_str0("i", nullptr, "index", nullptr))                                                   \
    OPT(arg_lit, config_p, arg_lit0("p", nullptr, nullptr))                                                            \
    OPT(arg_lit, config_c, arg_lit0("c", nullptr, nullptr))                                                            \
    OPT(arg_str, config_value, arg_str0(nullptr, nullptr, "value", nullptr))                                           \
    OPT(arg_str, config_m, arg_str0("m", nullptr, "server", nullptr))
VELMAR_OPTION_TABLE(config, CONFIG_OPTIONS, 20)

namespace {

using textkit::equalNoCase;
using textkit::startsWithNoCase;
using velmar::cfgcmd::storageSledsSupported;
using velmar::cfgcmd::syntaxError;

constexpr const char *kSource = "config";
constexpr const char *kSuccess = "Object value modified successfully";

// Clears the import's progress line.
void ClearProgress() { VelmarPrintNoNewline("\r%77s\r", ""); }

// What the command line asked for.
struct Options {
    const char *file = nullptr;
    const char *group = nullptr;
    const char *object = nullptr;
    const char *index = nullptr;
    const char *value = nullptr;
    const char *module = nullptr;
    bool p = false, c = false;
    bool serverModule = false, storageModule = false;
    bool any = false;
    uint16_t indexNumber = 0; // the number of -i
    BladeLoc serverLoc{0, 0}; // the server an -i of cfgServerInfo names
};

// The check-only mode of the write path lasts exactly as long as this object.
struct CheckOnlyScope {
    explicit CheckOnlyScope(bool on) { velmar::cfgwrite::SetCheckOnly(on); }
    ~CheckOnlyScope() { velmar::cfgwrite::SetCheckOnly(false); }
};

// Objects the command refuses on this chassis before a local write (the group's own and those refused whatever
// group names them); 0 when the write may go on.
uint32_t RefuseLocalObject(const char *group, const char *object) {
    if (IsBladeEnclosure()) return 0;
    if (auto hook = velmar::cfggroup::behaviourOf(group).config.refuseLocal; hook != nullptr)
        if (uint32_t s = hook(object); s != 0) return s;
    if (velmar::cfggroup::refusedWhateverGroup(object, false)) {
        VelmarPrint("Invalid object specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    return 0;
}

// The success line of a single write, or of a check-only run.
void ReportWritten(bool checkOnly) {
    if (velmar::cfgwrite::SuccessAnnounced()) return;
    VelmarPrint("%s", checkOnly ? "The specified object value is valid." : kSuccess);
}

VelmarStatus LocalWrite(const Options &o, uint16_t index, BladeLoc loc) {
    if (uint32_t s = RefuseLocalObject(o.group, o.object); s != 0) return s;
    CheckOnlyScope scope(o.c);
    const uint32_t s = VelmarConfigSetObjectValueClt(velmarConfigGroupTable, velmarConfigMappingTable, o.group,
                                                     o.object, index, o.value, 0, loc);
    if (s == 0) ReportWritten(o.c);
    return s;
}

VelmarStatus ServerWrite(const Options &o) {
    CheckOnlyScope scope(o.c);
    BladeLoc loc{0, 0};
    char message[256];
    if (VelmarGetServer(o.module, &loc) == 0) {
        message[0] = 0;
        if (VelmarGetServerStatus(nullptr, &loc, message, sizeof message) != 3) {
            VelmarError("%s", message);
            return VELMAR_ERR_SYNTAX;
        }
        const uint32_t s = VelmarConfigSetServerObjectValue(o.group, o.object, loc, o.value);
        if (s == 0) ReportWritten(o.c);
        return s;
    }
    if (!equalNoCase(o.module, "server-all")) {
        VelmarError("Invalid module specified: %s.", o.module);
        return VELMAR_ERR_SYNTAX;
    }
    BladeLocCollection coll{};
    blade_loc_coll_init(&coll);
    if (bm_get_present_blade_locations(&coll) != 0) return VELMAR_ERR_SYNTAX;
    // every server is visited; the result is the first failure, so a later success cannot hide it
    uint32_t result = VELMAR_ERR_SYNTAX;
    bool visited = false;
    for (const BladeLoc *l = blade_loc_coll_iter_start(&coll); l != nullptr; l = blade_loc_coll_iter_next(&coll)) {
        BladeLoc here = *l;
        std::memset(message, 0, sizeof message);
        const int cls = VelmarGetServerStatus(nullptr, &here, message, sizeof message);
        uint32_t s;
        // Only a server known to be present is written: a presence query that failed refuses the server, as the
        // single-server form does.
        if (cls == VELMAR_SERVER_STATUS_PRESENT) {
            const char *text = mms_blade_clt_to_str(&here);
            VelmarPrintNoNewline("Server-%s: ", text != nullptr ? text : "");
            s = VelmarConfigSetServerObjectValue(o.group, o.object, here, o.value);
            if (s == 0) ReportWritten(o.c);
        } else {
            VelmarError("%s", message);
            s = VELMAR_ERR_SYNTAX;
        }
        if (!visited || (result == 0 && s != 0)) result = s;
        visited = true;
    }
    return result;
}

VelmarStatus StorageWrite(const Options &o, uint16_t index) {
    BladeLoc loc{0, 0};
    if (uint32_t s = VelmarGetStorage(o.module, &loc); s != 0) {
        VelmarError("Invalid module specified: %s.", o.module);
        return s;
    }
    BladeSlotInfo info{};
    if (uint32_t s = bm_get_blade_slot_info(loc.slot, &info); s != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        velmar::logFailed((std::string("config for ") + o.module).c_str(), s);
        return s;
    }
    if (info.slotStatus != SLOT_STATUS_STORAGE_SLED) {
        VelmarError("%s module(s) not present in the chassis.", o.module);
        return VELMAR_ERR_SYNTAX;
    }
    CheckOnlyScope scope(o.c);
    const uint32_t s = VelmarConfigSetObjectValueClt(velmarConfigGroupTable, velmarConfigMappingTable, o.group,
                                                     o.object, index, o.value, 0, loc);
    if (s == 0) ReportWritten(o.c);
    return s;
}

// The index object of a section's group, none for a group without index.
const char *SectionIndexObject(const char *group) {
    if (const char *own = velmar::cfggroup::behaviourOf(group).sectionIndexObject; own != nullptr) return own;
    if (VelmarGetConfigGetKeyName(velmarConfigGroupTable, group) == nullptr) return nullptr;
    return VelmarGetConfigGetIndexName(velmarConfigGroupTable, group);
}

constexpr const char *kInvalidInFile =
    "Invalid value in config file. \nGroup: %s, Object: %s, Value: \"%s\", Line [%d]";

// The index of an indexed section (and the server or storage sled it names); 0, or the refusal that ends the
// import.
VelmarStatus SectionIndex(IniSection *sec, const char *group, uint16_t &index, BladeLoc &loc) {
    index = 0;
    loc = BladeLoc{0, 0};
    const char *indexObject = SectionIndexObject(group);
    if (indexObject == nullptr) return 0;
    IniKey *ik = inifileGetKeyByName(sec, indexObject);
    const char *iv = ik != nullptr ? inifileGetKeyValue(ik) : nullptr;
    if (iv == nullptr) {
        ClearProgress();
        VelmarPrint("Object %s in %s group must be specified. Line: [%d]", indexObject, group,
                    inifileGetSectionLineNumber(sec));
        return VELMAR_ERR_FAILED;
    }
    const long long number = std::strtoll(iv, nullptr, 10);
    const uint32_t traits = velmar::cfggroup::behaviourOf(group).traits;
    if ((traits & velmar::cfggroup::kSectionSlot) != 0) {
        const BladeLoc *pl = mms_blade_str_to_clt(iv);
        if (number < 1 || number > static_cast<long long>(_gPlatInfo()->numServerSlots) || pl == nullptr) {
            ClearProgress();
            VelmarError(kInvalidInFile, group, indexObject, iv, inifileGetSectionLineNumber(sec));
            return VELMAR_ERR_FAILED;
        }
        loc = *pl;
    } else if (const BladeLoc *pl = mms_blade_str_to_clt("1"); pl != nullptr) {
        loc = *pl;
    }
    index = velmar::cfgcmd::indexNumber(number);
    if (index == 0xFFFF) {
        ClearProgress();
        VelmarError("No indexes are available to configure additional groups.");
        return VELMAR_ERR_NOTHING_AVAILABLE;
    }
    if (index == 0) {
        velmar::traceError(kSource, __LINE__, std::string("index 0 in group ") + group + "\n");
        return VELMAR_ERR_FAILED;
    }
    // a storage sled's section writes with index 0: the sled travels in the location
    if ((traits & velmar::cfggroup::kSectionSlot) != 0 && (traits & velmar::cfggroup::kIndexIsSlot) == 0) index = 0;
    return 0;
}

// A refused write of a section that the group's dependency rules refused (the section named exactly as the
// group).
bool DependencyRefusal(const char *group) {
    const velmar::cfggroup::GroupBehaviour &b = velmar::cfggroup::behaviourOf(group);
    const ConfigGroupEntry *row = velmar::cfggroup::mainRowOf(group);
    return (b.traits & velmar::cfggroup::kDependencyRefusals) != 0 && row != nullptr &&
           std::strcmp(group, row->groupName) == 0 && velmarQuickDeployDependencyFlag == 1;
}

// True when the object shows the file's value already, as the group display reads it: writing it again would
// change nothing, so the import leaves it as it is (an unchanged import sends no set, records no change).
bool Unchanged(const char *group, const char *object, uint16_t index, const BladeLoc &loc, const char *value) {
    const velmar::cfggroup::GroupBehaviour &b = velmar::cfggroup::behaviourOf(group);
    const ConfigObjectEntry *row = nullptr;
    for (const ConfigObjectEntry *m = velmarConfigMappingTable; m->groupName != nullptr && row == nullptr; ++m)
        if (equalNoCase(m->groupName, group) && equalNoCase(m->objectName, object) &&
            (b.rowAbsent == nullptr || !b.rowAbsent(*m)))
            row = m;
    if (row == nullptr || row->cfgKey == nullptr || row->access == VELMAR_CFG_ACCESS_WO) return false;
    const bool byObject = (b.traits & velmar::cfggroup::kReadByObject) != 0;
    char current[VELMAR_CFG_VALUE_SIZE] = {};
    VelmarConfigClearNaMarks();
    const uint32_t s = VelmarGetConfigGetPropertyValueClt(group, byObject ? row->objectName : row->cfgKey, index, 1,
                                                          current, sizeof current, &loc);
    // a value the display shows as a comment (not applicable here) is for the write path to judge
    const bool shownAsSetting = VelmarConfigServerInfoNaMark() == 0 && VelmarConfigCapabilityNaMark() == 0;
    VelmarConfigClearNaMarks();
    return s == 0 && shownAsSetting && std::strcmp(current, value) == 0;
}

// Writes the objects of one section; 0, or the refusal that ends the import. A refusal that the import
// passes over is kept in passedOver.
VelmarStatus ImportSection(IniSection *sec, const char *group, uint16_t index, BladeLoc loc, uint32_t &passedOver) {
    for (int k = 0;; ++k) {
        IniKey *key = inifileGetKey(sec, k);
        if (key == nullptr) break;
        const char *name = inifileGetKeyName(key);
        const char *value = inifileGetKeyValue(key);
        if (name == nullptr) continue;
        if (value == nullptr) value = "";
        if (VelmarGetConfigGetAttribute(velmarConfigMappingTable, name) == 0 && !velmar::cfggroup::alwaysWritable(name))
            continue;
        if (Unchanged(group, name, index, loc, value)) continue;
        const uint32_t s = VelmarConfigSetObjectValueClt(velmarConfigGroupTable, velmarConfigMappingTable, group, name,
                                                         index, value, 0, loc);
        if (s == 0) continue;
        if (s == VELMAR_ERR_DUPLICATE_USER || s == VELMAR_ERR_PRIVILEGE) {
            if (passedOver == 0) passedOver = s;
            continue;
        }
        ClearProgress();
        if (s == VELMAR_ERR_INVALID_OBJECT) {
            VelmarError(kInvalidInFile, group, name, value, inifileGetKeyLineNumber(key));
            return VELMAR_ERR_INVALID_OBJECT;
        }
        if (DependencyRefusal(group)) {
            VelmarPrint("Failed to configure object. Group: %s, Object = %s", group, name);
            return s;
        }
        VelmarError("Failed to configure object. Group: %s, Object = %s", group, name);
        return VELMAR_ERR_FAILED;
    }
    ClearProgress();
    return 0;
}

// Applies the sections of an open group file; the status of the import. A refusal that the import passes
// over (a duplicate user name, missing rights) is kept, so that a later success cannot hide it.
VelmarStatus ImportSections(IniFile *ini) {
    uint32_t passedOver = 0;
    velmar::traceError(kSource, __LINE__, "Perform configuration\n");
    for (int n = 0;; ++n) {
        IniSection *sec = inifileGetSection(ini, n);
        if (sec == nullptr) break;
        const char *group = inifileGetSectionName(sec);
        if (group == nullptr || group[0] == 0) {
            velmar::traceAssert(kSource, __LINE__);
            return VELMAR_ERR_SYNTAX;
        }
        uint16_t index = 0;
        BladeLoc loc{0, 0};
        if (VelmarStatus s = SectionIndex(sec, group, index, loc); s != 0) return s;
        if (VelmarStatus s = ImportSection(sec, group, index, loc, passedOver); s != 0) return s;
    }
    return passedOver;
}

// The parsed file, closed on every path.
struct IniCloser {
    void operator()(IniFile *ini) const { inifileClose(ini); }
};

// One unit of work of the configuration manager: committed by commit(), abandoned when the import is cut
// short by a failure of its own.
class UnitOfWork {
public:
    explicit UnitOfWork(bool wanted) : failed_(wanted && cfgUnitOfWorkOp(CFG_UOW_OPEN, &tx_) != 0) {
        open_ = wanted && !failed_;
    }
    ~UnitOfWork() {
        if (open_) cfgUnitOfWorkOp(CFG_UOW_ABANDON, &tx_);
    }
    UnitOfWork(const UnitOfWork &) = delete;
    UnitOfWork &operator=(const UnitOfWork &) = delete;
    bool commit() {
        if (!open_) return true;
        open_ = false;
        return cfgUnitOfWorkOp(CFG_UOW_COMMIT, &tx_) == 0;
    }
    // Wanted, but the manager could not open it (another process holds the store past the wait).
    bool failed() const { return failed_; }

private:
    uint32_t tx_ = 0;
    bool failed_;
    bool open_ = false;
};

VelmarStatus RemovePasswords(const std::string &path);

VelmarStatus ImportFile(const Options &o) {
    // The rights of a configuration write are tested before the file is opened (or, with -p, rewritten); a
    // refusal ends as every write of the configuration does: the platform's status, logged as 0x6209.
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) {
        VelmarConfigCheckStatus(p, kSource);
        return p;
    }
    VELMARPRINTFN = &VelmarPrint;
    const std::string path = velmar::cfgcmd::transferFile(o.file);
    IniFile *raw = nullptr;
    if (path.empty() || inifileOpen(path.c_str(), &raw) != 0) {
        velmar::traceError(kSource, __LINE__, std::string("Unable to open specified file: ") + o.file + "\n");
        VELMARPRINTFN = nullptr;
        return VELMAR_ERR_FAILED;
    }
    uint32_t status;
    {
        std::unique_ptr<IniFile, IniCloser> ini(raw);
        // the whole file is one unit of work of the configuration manager, so its writes land together; what
        // the import applied before a refused line stays applied. A check-only run writes nothing. A unit of work
        // that cannot be opened ends the import before its first line: its lines would otherwise land one by one.
        CheckOnlyScope scope(o.c);
        UnitOfWork work(!o.c);
        status = work.failed() ? 0 : ImportSections(ini.get());
        if (work.failed() || (!work.commit() && status == 0)) {
            VelmarError("%s", VELMAR_MSG_FAILED);
            status = VELMAR_ERR_FAILED;
        }
    }
    if (status == 0)
        VelmarPrint("%s",
                    o.c ? "ZHC configuration file is valid" : "ZHC configuration from file completed successfully");
    if (o.p) RemovePasswords(path); // the file this import opened, nothing else
    VELMARPRINTFN = nullptr;
    velmarQuickDeployDependencyFlag = 0;
    return status;
}

} // namespace

void **VelmarConfigInit(void) { return config_options.build(); }

void VelmarConfigUninit(void **table) { config_options.release(table); }

namespace {

// The -m value: a server or, where the chassis takes them, a storage sled. Another module is refused after
// its message, but the command reports the refusal only after the other checks (pending).
void ReadModule(Options &o, VelmarStatus &pending) {
    o.module = config_m->sval[0];
    o.any = true;
    if (startsWithNoCase(o.module, "server-")) o.serverModule = true;
    else if (storageSledsSupported() && startsWithNoCase(o.module, "storage-")) o.storageModule = true;
    else {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        pending = VELMAR_ERR_SYNTAX;
    }
}

// The -i value of the group named with -g (without -g it is not looked at); a refusal that ends the command.
VelmarStatus ReadIndex(Options &o, VelmarStatus &pending) {
    if (config_i->count == 0 || o.group == nullptr) return 0;
    o.index = config_i->sval[0];
    o.any = true;
    if (auto hook = velmar::cfggroup::behaviourOf(o.group).config.index; hook != nullptr)
        return hook(o.index, o.indexNumber, o.serverLoc, pending);
    const std::string_view it = o.index;
    if (it.size() >= 2 && !std::isdigit(static_cast<unsigned char>(it[1]))) return syntaxError();
    o.indexNumber = velmar::cfgcmd::indexNumber(o.index);
    return 0;
}

// The options of the command line; a refusal that ends the command.
VelmarStatus ReadOptions(Options &o) {
    VelmarStatus pending = 0;
    if (config_f->count > 0) o.file = config_f->sval[0], o.any = true;
    if (config_g->count > 0) o.group = config_g->sval[0], o.any = true;
    if (config_o->count > 0) o.object = config_o->sval[0], o.any = true;
    if (config_p->count > 0) o.p = true, o.any = true;
    if (config_c->count > 0) o.c = true, o.any = true;
    if (config_value->count > 0) o.value = config_value->sval[0], o.any = true;
    if (config_m->count > 0) ReadModule(o, pending);
    if (VelmarStatus s = ReadIndex(o, pending); s != 0) return s;
    if (o.object != nullptr && equalNoCase(o.object, "cfgDNSZulName") && o.value != nullptr && o.value[0] == 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (pending != 0) return pending;
    if (!o.any) return syntaxError();
    return 0;
}

// -f: the group file import, on the remote interface only.
VelmarStatus FileForm(const Options &o) {
    if (o.group != nullptr || o.object != nullptr) {
        VelmarError("Invalid syntax. The -f option is only valid with -p and -c.");
        return VELMAR_ERR_SYNTAX;
    }
    if ((VelmarGetOutputContext() & VELMAR_IF_FIRMWARE) != 0) {
        VelmarPrint("The specified option is not supported with the interface being used. It is only supported on "
                    "the %s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    return ImportFile(o);
}

// -g: one object write, on the controller, a server, every server or a storage sled.
VelmarStatus GroupForm(const Options &o) {
    uint32_t s = 0;
    if (o.p) {
        VelmarError("Invalid syntax. The -g option is only valid with -o, -i, and -c.");
        s = VELMAR_ERR_SYNTAX;
    } else if (o.object == nullptr) {
        VelmarError("Invalid syntax. The -g option requires -o to also be specified.");
        s = VELMAR_ERR_SYNTAX;
    }
    const uint32_t traits = velmar::cfggroup::behaviourOf(o.group).traits;
    if (storageSledsSupported() && (traits & velmar::cfggroup::kNeedsStorageModule) != 0 && !o.storageModule)
        return velmar::cfgcmd::storageModuleRequired();
    if (s != 0) return s;
    if (o.value == nullptr) {
        VelmarError("Invalid syntax. An object value must be specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (o.serverModule) return ServerWrite(o);
    if (o.storageModule) return StorageWrite(o, o.indexNumber);
    const bool serverIndexed = (traits & velmar::cfggroup::kIndexIsSlot) != 0 && o.index != nullptr;
    return LocalWrite(o, o.indexNumber, serverIndexed ? o.serverLoc : BladeLoc{0, 0});
}

VelmarStatus ConfigCommand(int argc, char **argv) {
    VELMARPRINTFN = &VelmarError;
    velmar::OptionTable table(VelmarConfigInit, VelmarConfigUninit);
    if (!table) return syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    Options o;
    if (VelmarStatus s = ReadOptions(o); s != 0) return s;
    if (o.file != nullptr) return FileForm(o);
    if (o.group != nullptr) return GroupForm(o);
    if (o.c) VelmarError("Invalid syntax. The -c option is only valid with -f or -g.");
    else if (o.p) VelmarError("Invalid syntax. The -p option is only valid with -f.");
    else if (o.object != nullptr) VelmarError("%s", VELMAR_MSG_SYNTAX);
    else VelmarError("Invalid syntax. The -i option is only valid with -g and -o.");
    return VELMAR_ERR_SYNTAX;
}

} // namespace

VelmarStatus VelmarConfig(int argc, char **argv) {
    try {
        return ConfigCommand(argc, argv);
    } catch (const std::bad_alloc &) {
        velmar::cfgwrite::SetCheckOnly(false);
        VELMARPRINTFN = nullptr;
        VelmarError("%s", VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
}

namespace {

// A line carries a secret when it names a password or a community string in any spelling; the masked
// form that an export writes for write-only objects carries none and stays.
bool CarriesSecret(std::string_view line) {
    const std::string lower = textkit::toLower(line);
    const bool named = lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos ||
                       lower.find("community") != std::string::npos;
    if (!named) return false;
    const size_t eq = lower.find('=');
    if (eq != std::string::npos) {
        std::string_view v = std::string_view(line).substr(eq + 1);
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.remove_suffix(1);
        if (v == "******** (Write-Only)") return false;
    }
    return true;
}

} // namespace

namespace {

VelmarStatus CannotWrite() {
    VelmarError("Unable to open config file for writing.");
    return VELMAR_ERR_FILE_WRITE;
}

// Rewrites the file without its secret lines: privately under a temporary name that replaces the file in one
// step, so the file is never missing or half written.
VelmarStatus RemovePasswords(const std::string &path) {
    if (path.empty()) return CannotWrite();
    int dropped = 0;
    {
        velmar::File in(std::fopen(path.c_str(), "r"));
        if (!in) return CannotWrite();
        privfile::Writer out(path);
        if (!out.ok()) return CannotWrite();
        // a line is judged whole, however long it is and whatever bytes it holds, so a secret cannot slip
        // through in a second piece
        std::string text;
        char block[8192];
        for (size_t n; (n = std::fread(block, 1, sizeof block, in.get())) > 0;) text.append(block, n);
        int number = 0;
        for (size_t pos = 0; pos < text.size();) {
            const size_t end = std::min(text.find('\n', pos), text.size() - 1) + 1;
            const std::string_view line(text.data() + pos, end - pos);
            pos = end;
            ++number;
            if (CarriesSecret(line)) {
                ++dropped;
                velmar::traceDebug(kSource, __LINE__, "Removed password line " + std::to_string(number) + "\n");
            } else {
                out.write(line);
            }
        }
        if (dropped == 0)
            velmar::traceDebug(kSource, __LINE__, "No password lines were found that need to be removed\n");
        if (std::ferror(in.get()) != 0 || !out.commit()) return CannotWrite();
    }
    velmar::traceDebug(kSource, __LINE__, "All password lines removed successfully\n");
    return 0;
}

} // namespace

VelmarStatus VelmarConfigRemovePasswordsFromFile(const char *file) {
    return RemovePasswords(velmar::cfgcmd::transferFile(file));
}

VelmarStatus VelmarConfigHelp(void) {
    const bool remote = VelmarGetOutputContext() == VELMAR_IF_REMOTE;
    const bool storage = storageSledsSupported();
    VelmarPrint("%s", "");
    VelmarPrint("config -- %s\n", VelmarCommandDescription("config"));
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar config -g <group> -o <object> <value> [-m <module>]");
    VelmarPrint("velmar config -g <group> -i <index> -o <object> <value>");
    if (remote) VelmarPrint("velmar config -f <filename> [-c] [-p]");
    velmar::printHelpSection("Valid Options:");
    velmar::cfgcmd::printModuleOptionLines();
    VelmarPrint("-g : <group>  : configuration group the object belongs to");
    VelmarPrint("-o : <object> : configuration object to configure");
    VelmarPrint("-i : <index>  : index of indexed group (used with -g and -o) \n                 'nx' is allowed for "
                "servers");
    VelmarPrint("<value> : value to set to configuration object");
    if (remote) {
        VelmarPrint("-c : perform validation but do not configure");
        VelmarPrint("-p : remove passwords from configuration file");
        VelmarPrint("-f : filename to use as configuration source");
    }
    velmar::printHelpSection("Usage Examples:");
    static constexpr const char *kExamples[][2] = {
        {"- Configure a single property of a group:", "  velmar config -g cfgSerial -o cfgSerialBaudRate 115200\n"},
        {"- Modify a user password:", "  velmar config -g cfgUserAdmin -i 1 -o cfgUserAdminPassword <password>\n"},
        {"- Configure a single property of a group for a particular server:",
         "  velmar config -g cfgSessionManagement -o cfgSsnMgtWebServerTimeout newvalue -m server-1\n"},
        {"- Configure the remote Syslog property for a particular server:",
         "  velmar config -g cfgRemoteHosts -o cfgRhostsSyslogEnable 1 -m server-1\n"},
        {"- Configure the remote Syslog property for all servers:",
         "  velmar config -g cfgRemoteHosts -o cfgRhostsSyslogEnable 1 -m server-all\n"},
        {"- Configure the quick deploy parameters:",
         "  velmar config -g cfgQuickDeploy -o cfgActionOnServerInsertion 3\n"},
    };
    velmar::cfgcmd::printExamples(kExamples);
    if (storage) {
        const int max = ZHC_Cap_MaxBladeSlots();
        VelmarPrint("- Configure the storage mode of the storage module:");
        VelmarPrint("  velmar config -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleStorageMode <0/1/2>\n",
                    max);
        VelmarPrint("- Configure the service tag of the storage module:");
        VelmarPrint("  velmar config -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleServiceTag <service "
                    "tag>\n",
                    max);
        VelmarPrint("- Configure the asset tag of the storage module:");
        VelmarPrint(
            "  velmar config -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleAssetTag <asset tag>\n", max);
    }
    if (remote) {
        VelmarPrint("- Configure a ZUL from a configuration file:");
        VelmarPrint("  velmar config -f config.txt\n");
    }
    return 0;
}
