// getconfig: displays configuration objects, groups, users and the group list, and writes the
// configuration group file.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "blade_mgr.h"
#include "cfgreader_internal.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "os_svc.h"
#include "velmar_prop.h"

using velmar::cfg::eqNoCase;
using velmar::cfg::family;
using velmar::cfg::Family;

extern "C" {

VELMAR_API struct arg_str *getconfig_f = nullptr;
VELMAR_API struct arg_str *getconfig_g = nullptr;
VELMAR_API struct arg_str *getconfig_o = nullptr;
VELMAR_API struct arg_str *getconfig_i = nullptr;
VELMAR_API struct arg_str *getconfig_u = nullptr;
VELMAR_API struct arg_lit *getconfig_h = nullptr;
VELMAR_API struct arg_lit *getconfig_v = nullptr;
VELMAR_API struct arg_str *getconfig_m = nullptr;
VELMAR_API struct arg_end *getconfig_end = nullptr;
VELMAR_API int getconfig_numopt = 9;
}

namespace {

constexpr const char *kInvalidGroup = "Invalid group name specified.";
constexpr const char *kInvalidObject = "Invalid object name specified.";

bool storageSledsSupported() { return (_gPlatInfo()->capabilities & 0x10u) != 0; }

// Refreshes the server NIC marker from the server's general record when it can be read.
void refreshNicMarker(const BladeLoc &loc) { VelmarConfigRefreshServerNicMarker(&loc); }

// The index text read as a signed decimal number (leading blanks and a sign allowed).
uint16_t indexValue(const char *text) { return static_cast<uint16_t>(std::atoi(text)); }

struct OptionTable {
    void **argtable = nullptr;
    ~OptionTable() { VelmarGetconfigUninit(argtable); }
};

// "The object is refused" in the -o rules: the message, 0x6205, and the next rule still runs.
void refuse(VelmarStatus &status, const char *msg, bool viaPrint = false) {
    if (viaPrint) VelmarPrint("%s", msg);
    else VelmarError("%s", msg);
    status = VELMAR_ERR_INVALID_OBJECT;
}

VelmarStatus storageLocation(const char *module, BladeLoc &loc) {
    VelmarStatus s = VelmarGetStorage(module, &loc);
    if (s != 0) {
        if (!module) VelmarError("%s", VELMAR_MSG_SYNTAX);
        else VelmarError("Invalid module specified: %s.", module);
        return s;
    }
    BladeSlotInfo info{};
    s = bm_get_blade_slot_info(loc.slot, &info);
    if (s != 0) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        os_log(1, 4, "velmar getconfig for %s failed, STATUS = 0x%X", module, s);
        return s;
    }
    if (info.slotStatus != SLOT_STATUS_STORAGE_SLED) {
        VelmarError("%s module(s) not present in the chassis.", module);
        return VELMAR_ERR_SYNTAX;
    }
    return 0;
}

VelmarStatus serverLocation(const char *module, BladeLoc &loc, bool ownStatus) {
    VelmarStatus s = VelmarGetServer(module, &loc);
    if (s != 0) {
        if (!module) VelmarError("%s", VELMAR_MSG_SYNTAX);
        else VelmarError("Invalid module specified: %s.", module);
        return ownStatus ? s : static_cast<VelmarStatus>(VELMAR_ERR_FAILED);
    }
    return CheckforServerPresent(&loc);
}

VelmarStatus showGroup(const char *group, uint16_t index, bool verbose, int mode, const char *module, BladeLoc &loc) {
    if (mode == 1) {
        if (VelmarStatus s = serverLocation(module, loc, false); s != 0) return s;
        return VelmarGetConfigDisplayGroup(velmarConfigServerExtendedInfoGroupTable,
                                           velmarConfigServerExtendedInfoMappingTable, group, loc.slot, verbose, &loc);
    }
    if (mode == 2) {
        if (VelmarStatus s = storageLocation(module, loc); s != 0) return s;
        return VelmarGetConfigDisplayGroup(velmarConfigGroupTable, velmarConfigMappingTable, group, index, verbose,
                                           &loc);
    }
    if (eqNoCase(group, "cfgServerInfo")) {
        if (loc.subSlot != 0) {
            if (VelmarStatus s = CheckforServerPresent(&loc); s != 0) return s;
        } else {
            refreshNicMarker(loc);
        }
    }
    return VelmarGetConfigDisplayGroup(velmarConfigGroupTable, velmarConfigMappingTable, group, index, verbose, &loc);
}

VelmarStatus showObject(const char *group, const char *object, uint16_t index, int mode, const char *module,
                        BladeLoc &loc) {
    if (mode == 1) {
        if (VelmarStatus s = serverLocation(module, loc, true); s != 0) return s;
        return VelmarGetConfigDisplayObject(velmarConfigServerExtendedInfoGroupTable,
                                            velmarConfigServerExtendedInfoMappingTable, group, object, loc.slot, &loc);
    }
    if (mode == 2) {
        if (VelmarStatus s = storageLocation(module, loc); s != 0) return s;
        if (VelmarGetConfigGetAttribute(velmarConfigMappingTable, object) == VELMAR_CFG_ACCESS_WO) {
            VelmarPrint("The specified object is WRITE ONLY and cannot be read.");
            return 0;
        }
        return VelmarGetConfigDisplayObject(velmarConfigGroupTable, velmarConfigMappingTable, group, object, index,
                                            &loc);
    }
    if (VelmarGetConfigGetAttribute(velmarConfigMappingTable, object) == VELMAR_CFG_ACCESS_WO) {
        VelmarPrint("The specified object is WRITE ONLY and cannot be read.");
        return 0;
    }
    VelmarStatus status = 0;
    if (eqNoCase(group, "cfgServerInfo")) {
        if (loc.subSlot != 0) status = CheckforServerPresent(&loc);
        else refreshNicMarker(loc);
    }
    if (_gPlatInfo()->multinodeSledSupport != 0 && eqNoCase(group, "cfgChassisPower") &&
        eqNoCase(object, "cfgChassisSledPowerButtonEnable") && !isSuloPresentInTheChassis()) {
        velmar_debug_print("Sulo not present in the chassis");
        refuse(status, "The specified object is only supported for chassis with a multinode sled present.");
    }
    const bool kvm = eqNoCase(group, "cfgKVMInfo");
    if (family() == Family::SharedStorage) {
        if (kvm && !eqNoCase(object, "cfgKvmMapping") && !eqNoCase(object, "cfgKvmSlot1Enable") &&
            !eqNoCase(object, "cfgKvmSlot2Enable") && !eqNoCase(object, "cfgKvmSlot3Enable") &&
            !eqNoCase(object, "cfgKvmSlot4Enable"))
            refuse(status, kInvalidObject);
        if (eqNoCase(group, "cfgChassisPower") && (eqNoCase(object, "cfgChassisAllow110VACOperation") ||
                                                   eqNoCase(object, "cfgChassisAllow110VACOperationTimestamp") ||
                                                   eqNoCase(object, "cfgChassisPerformanceOverRedundancy")))
            refuse(status, "Invalid object specified.");
        if (eqNoCase(group, "cfgAlerting") && eqNoCase(object, "cfgAlertingFilterMask"))
            refuse(status, "Invalid object specified.", true);
    } else if (kvm) {
        int m = ZHC_Cap_KVMMgmt();
        if (m == 3 && !eqNoCase(object, "cfgKvmEnable") && !eqNoCase(object, "cfgKvmMapping"))
            refuse(status, kInvalidObject);
        else if (m == 1 && !eqNoCase(object, "cfgKVMAccessToZHCEnable") && !eqNoCase(object, "cfgKVMFrontPanelEnable"))
            refuse(status, kInvalidObject);
    }
    if ((family() != Family::BladeEnclosure && eqNoCase(object, "cfgChassisEPPEnable")) ||
        (family() == Family::BladeEnclosure &&
         (eqNoCase(object, "cfgLcdOrientation") || eqNoCase(object, "cfgLcdButtonsEnable")))) {
        VelmarError("%s", kInvalidObject);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    if (status != 0) return status;
    return VelmarGetConfigDisplayObject(velmarConfigGroupTable, velmarConfigMappingTable, group, object, index, &loc);
}

// Parses and checks -i of cfgServerInfo into the location.
VelmarStatus serverIndex(const char *text, BladeLoc &loc) {
    const uint32_t maxSlots = _gPlatInfo()->numServerSlots;
    long v = std::atol(text);
    if (v < 1 || static_cast<uint32_t>(v) > maxSlots) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(maxSlots));
        return VELMAR_ERR_SYNTAX;
    }
    const BladeLoc *parsed = mms_blade_str_to_clt(text);
    if (!parsed) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    loc = *parsed;
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(loc.slot, &info) == 0) {
        if (info.slotStatus == SLOT_STATUS_STORAGE_SLED) {
            VelmarError("Server %s %s", text, "is not present.");
            return VELMAR_ERR_SYNTAX;
        }
        if (info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS) {
            VelmarError("Server in slot %s is an extension of the server in slot %d.", text, info.masterSlot);
            return VELMAR_ERR_SYNTAX;
        }
        BladeMultinodeSledInfo sled{};
        BladeSleeveInfo sleeve{};
        bool multinode = bm_get_multinode_sled_info(loc.slot, &sled) == 0;
        bool hasSleeve = !multinode && bm_get_blade_sleeve_info(loc.slot, &sleeve) == 0;
        if ((multinode || hasSleeve) && loc.subSlot == 0) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            if (multinode)
                VelmarPrint("       Index-%d is multinode sled, please specify '-i nx' for correct operation.",
                            loc.slot);
            else
                VelmarPrint("       Index-%d is multi server sleeve, please specify '-i nx' for correct operation.",
                            loc.slot);
            return VELMAR_ERR_SYNTAX;
        }
    }
    return 0;
}

} // namespace

extern "C" {

void **VelmarGetconfigInit(void) {
    getconfig_f = arg_str0("f", nullptr, "file", nullptr);
    getconfig_g = arg_str0("g", nullptr, "group", nullptr);
    getconfig_o = arg_str0("o", nullptr, "object", nullptr);
    getconfig_m = arg_str0("m", nullptr, "server", nullptr);
    getconfig_i = arg_str0("i", nullptr, "index", nullptr);
    getconfig_u = arg_str0("u", nullptr, "user", nullptr);
    getconfig_h = arg_lit0("h", nullptr, nullptr);
    getconfig_v = arg_lit0("v", nullptr, nullptr);
    getconfig_end = arg_end(20);
    void **table = static_cast<void **>(std::calloc(9, sizeof(void *)));
    if (!table) {
        VelmarError("%s", VELMAR_MSG_NO_MEMORY);
        void *parts[] = {getconfig_f, getconfig_g, getconfig_o, getconfig_m,  getconfig_i,
                         getconfig_u, getconfig_h, getconfig_v, getconfig_end};
        arg_freetable(parts, 9);
        return nullptr;
    }
    void *order[] = {getconfig_f, getconfig_g, getconfig_o, getconfig_i,  getconfig_u,
                     getconfig_h, getconfig_v, getconfig_m, getconfig_end};
    std::memcpy(table, order, sizeof order);
    return table;
}

void VelmarGetconfigUninit(void **table) {
    if (!table) return;
    arg_freetable(table, 9);
    std::free(table);
}

VelmarStatus VelmarGetConfigDisplayObject(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                          const char *group, const char *object, uint16_t index,
                                          const BladeLoc *location) {
    if (!group || !object) {
        velmar::cfg::assertTrace(__FILE__, __LINE__);
        return 0;
    }
    const ConfigGroupEntry *grow = VelmarConfigFindVisibleGroup(groups, group);
    if (!grow) {
        VelmarError("%s", kInvalidGroup);
        return VELMAR_ERR_INVALID_GROUP;
    }
    const char *cls = VelmarGetConfigGetClassName(groups, objects, group, object);
    const char *key = VelmarGetConfigGetPropertyName(objects, group, object);
    if (!cls || !key) {
        VelmarError("%s", kInvalidObject);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    const bool indexed = VelmarGetConfigGetIndexName(groups, group) != nullptr;
    if (!indexed && index != 0) {
        VelmarError("The specified group is not indexed and does not support -i.");
        return VELMAR_ERR_INDEX;
    }
    if (indexed && index == 0) {
        VelmarError("The indexed group specified requires -i <index>.");
        return VELMAR_ERR_INDEX;
    }
    if (indexed) {
        const ConfigGroupEntry *row = VelmarConfigFindGroupRow(groups, group);
        if (row && row->maxIndex != 0 && index > row->maxIndex) {
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, row->maxIndex);
            return VELMAR_ERR_SYNTAX;
        }
    }
    const BladeLoc loc = location ? *location : BladeLoc{0, 0};
    char value[VELMAR_CFG_VALUE_SIZE] = {};
    uint32_t s;
    if (std::strcmp(cls, "SERVER") == 0 && !eqNoCase(group, "cfgServerInfo") && !eqNoCase(group, "cfgStorageModule")) {
        s = VelmarGetConfigGetServerPropertyValue(group, key, object, &loc, value, sizeof value);
    } else {
        const char *readKey = eqNoCase(group, "cfgQuickDeploy") ? object : key;
        s = VelmarGetConfigGetPropertyValueClt(group, readKey, index, 0, value, sizeof value, &loc);
    }
    if (s == VELMAR_ERR_NOT_SUPPORTED) return VELMAR_ERR_NOT_SUPPORTED;
    if (s != 0) {
        VelmarError("Failed to get object value.");
        return VELMAR_ERR_FAILED;
    }
    if (std::strcmp(key, "CurrentIPv6Address%i") != 0) VelmarPrint("%s", value);
    return 0;
}

VelmarStatus VelmarGetConfigDisplayUserInfo(const ConfigGroupEntry *groups, const char *user, int verbose) {
    if (!user || !*user) return VELMAR_ERR_SYNTAX;
    for (int n = 1; n <= 16; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "ZHC_USER_NAME_%d", n);
        char name[VELMAR_CFG_VALUE_SIZE] = {};
        if (GetCfgmgrProperty(key, name, sizeof name) != 0) {
            VelmarError("Failed to get object value.");
            continue;
        }
        velmar_debug_print("UserName = %s", name);
        if (std::strcmp(name, user) == 0) {
            velmar_debug_print("Found a match!");
            BladeLoc loc{0, 0};
            return VelmarGetConfigDisplayGroup(groups, velmarConfigMappingTable, "cfgUserAdmin",
                                               static_cast<uint16_t>(n), verbose, &loc);
        }
    }
    VelmarError("The specified user does not exist.");
    return VELMAR_ERR_NOT_FOUND;
}

VelmarStatus VelmarGetConfigDisplayGroupList(const ConfigObjectEntry *objects) {
    char last[VELMAR_CFG_GROUP_NAME_SIZE] = {};
    for (const ConfigObjectEntry *o = objects; o && o->groupName; ++o) {
        if (std::strcmp(o->groupName, last) == 0) continue;
        const ConfigGroupEntry *g = VelmarConfigFindGroupRow(velmarConfigGroupTable, o->groupName);
        if (g && !VelmarConfigIsGroupVisible(g, 0)) continue;
        if (family() == Family::BladeEnclosure && std::strcmp(o->groupName, "cfgDvdInfo") == 0) continue;
        if (std::strlen(o->groupName) >= sizeof last) {
            velmar::cfg::assertTrace(__FILE__, __LINE__);
            return VELMAR_ERR_FAILED;
        }
        std::snprintf(last, sizeof last, "%s", o->groupName);
        VelmarPrint("%s", last);
    }
    return 0;
}

} // extern "C"

namespace {

// Writes one section: header, the group display, an empty line.
VelmarStatus writeSection(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects, const char *group,
                          uint16_t index, const BladeLoc &loc) {
    VelmarPrint("[%s]", group);
    VelmarStatus s = VelmarGetConfigDisplayGroup(groups, objects, group, index, 0, &loc);
    VelmarPrint("%s", "");
    return s;
}

// Locations of server slot `slot` in the export: its sub-slots, or the slot alone.
int serverSubSlots(uint32_t slot) {
    const uint32_t servers = _gPlatInfo()->numServerSlots;
    const Family fam = family();
    bool bySlot = ((fam == Family::BladeEnclosure || fam == Family::SharedStorage) && slot <= servers / 2) ||
                  (fam == Family::Sled && slot <= servers);
    if (!bySlot) return 0;
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(slot, &info) != 0) return 0;
    return static_cast<int>(mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus & 0xFFu)));
}

struct CaptureFile {
    FILE *f = nullptr;
    ~CaptureFile() { close(); }
    void close() {
        if (f) {
            VelmarSetOutputCaptureFile(nullptr);
            std::fclose(f);
            f = nullptr;
        }
    }
};

} // namespace

extern "C" {

VelmarStatus VelmarGetconfigToFile(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                   const char *fileName, const char *groupFilter) {
    const uint32_t ctx = VelmarGetOutputContext();
    gVelmarConfigCachedContext = ctx;
    CaptureFile file;
    if (fileName && ctx != VELMAR_IF_REMOTE) {
        char path[512];
        FILE *f = plat_path(fileName, path, sizeof path) ? std::fopen(path, "wb") : nullptr;
        if (!f) {
            VelmarError("Unable to open file %s for writing", fileName);
            return VELMAR_ERR_FAILED;
        }
        file.f = f;
        VelmarSetOutputCaptureFile(f);
    }
    char last[VELMAR_CFG_GROUP_NAME_SIZE] = {};
    for (const ConfigObjectEntry *row = objects; row && row->groupName; ++row) {
        if (std::strcmp(row->groupName, last) == 0) continue;
        std::snprintf(last, sizeof last, "%s", row->groupName);
        const char *group = row->groupName;
        if (!VelmarConfigFindVisibleGroup(groups, group)) continue;
        if (groupFilter && !eqNoCase(group, groupFilter)) continue;
        const ConfigGroupEntry *grow = VelmarConfigFindGroupRow(groups, group);
        const uint16_t maxIndex = grow ? grow->maxIndex : 0;
        VelmarStatus status = 0;
        for (uint32_t idx = maxIndex == 0 ? 0 : 1; idx <= maxIndex; ++idx) {
            if (std::strcmp(group, "cfgServerInfo") == 0) {
                // Slots beyond this chassis's server slots hold no server (the group allows 16 everywhere).
                if (idx > _gPlatInfo()->numServerSlots) continue;
                int subs = serverSubSlots(idx);
                for (int sub = subs == 0 ? 0 : 1; sub <= subs; ++sub) {
                    BladeLoc loc{static_cast<uint8_t>(idx), static_cast<uint8_t>(sub)};
                    uint8_t present = 0;
                    uint32_t ps = bm_is_blade_present(&loc, &present);
                    if (ps == 0 && present == 0) {
                        status = 0;
                        continue;
                    }
                    if (ps == 0) VelmarConfigRefreshServerNicMarker(&loc);
                    status = writeSection(groups, objects, group, static_cast<uint16_t>(idx), loc);
                }
                continue;
            }
            if (VelmarGetConfigIsEmptyGroup(group, idx) == 1) {
                velmar_debug_print("Group is empty: %s [%u]", group, idx);
                continue;
            }
            BladeLoc loc{static_cast<uint8_t>(idx), 0};
            status = writeSection(groups, objects, group, static_cast<uint16_t>(idx), loc);
        }
        if (status != 0) return status;
    }
    file.close();
    if (ctx != VELMAR_IF_REMOTE) {
        VelmarPrintNoNewline("\r%77s\r", "");
        VelmarPrint("ZHC configuration saved to file successfully");
    }
    return 0;
}

VelmarStatus VelmarGetconfig(int argc, char **argv) {
    // getconfig changes nothing: within its line each property list is read from the platform once.
    velmar::cfg::ReadMemoScope memo;
    OptionTable opts;
    opts.argtable = VelmarGetconfigInit();
    BladeLoc loc{0, 0};
    if (!argv) {
        velmar::cfg::assertTrace(__FILE__, __LINE__);
        return 0;
    }
    if (argc < 2 || !opts.argtable || arg_nullcheck(opts.argtable) != 0 || arg_parse(argc, argv, opts.argtable) > 0) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *file = getconfig_f->count > 0 ? getconfig_f->sval[0] : nullptr;
    const char *group = getconfig_g->count > 0 ? getconfig_g->sval[0] : nullptr;
    const char *object = getconfig_o->count > 0 ? getconfig_o->sval[0] : nullptr;
    const char *module = getconfig_m->count > 0 ? getconfig_m->sval[0] : nullptr;
    VelmarStatus pending = 0;
    int mode = 0; // 1 server, 2 storage
    if (getconfig_m->count > 0) {
        if (!group) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            pending = VELMAR_ERR_SYNTAX;
        } else if (strncasecmp(module, "server-", 7) == 0) {
            mode = 1;
        } else if (storageSledsSupported() && strncasecmp(module, "storage-", 8) == 0) {
            mode = 2;
        } else {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            pending = VELMAR_ERR_SYNTAX;
        }
    }
    uint16_t index = 0;
    if (getconfig_i->count > 0) {
        const char *text = getconfig_i->sval[0];
        if (!group) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        if (!eqNoCase(group, "cfgServerInfo")) {
            if (std::strlen(text) >= 2 && !(text[1] >= '0' && text[1] <= '9')) {
                VelmarError("%s", VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_SYNTAX;
            }
            index = indexValue(text);
        } else {
            if (VelmarStatus s = serverIndex(text, loc); s != 0) return s;
            index = indexValue(text);
        }
    }
    if (pending != 0) return pending;
    const bool user = getconfig_u->count > 0;
    const bool list = getconfig_h->count > 0;
    const bool verbose = getconfig_v->count > 0;
    const bool hasIndex = getconfig_i->count > 0;

    if (getconfig_f->count > 0) {
        if (hasIndex || user || list) {
            VelmarError("Invalid syntax. The -f is not valid with the option specified.");
            return VELMAR_ERR_SYNTAX;
        }
        if (VelmarGetOutputContext() & VELMAR_IF_FIRMWARE) {
            VelmarPrint("The specified option is not supported with the interface being used. It is only supported "
                        "on the %s interface(s).",
                        "remote");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        gVelmarConfigExportMark = 1;
        VelmarStatus s = VelmarGetconfigToFile(velmarConfigGroupTable, velmarConfigMappingTable, file, group);
        gVelmarConfigExportMark = 0;
        return s;
    }
    const bool storageGroupNeedsModule =
        group && eqNoCase(group, "cfgStorageModule") && storageSledsSupported() && mode != 2;
    if (group && !object) {
        if (user || list) {
            VelmarError("Invalid syntax. The -g option is only valid with -i.");
            return VELMAR_ERR_SYNTAX;
        }
        if (storageGroupNeedsModule) {
            VelmarError("Invalid syntax. This group requires -m storage-n option to be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        return showGroup(group, index, verbose, mode, module, loc);
    }
    if (object) {
        if (user || list) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        if (!group) {
            VelmarError("The -o option requires that -g also be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        if (storageGroupNeedsModule) {
            VelmarError("Invalid syntax. This group requires -m storage-n option to be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        return showObject(group, object, index, mode, module, loc);
    }
    if (user) {
        if (list || verbose || hasIndex || getconfig_m->count > 0) {
            VelmarError("Invalid syntax. The -u option is not valid with any other options.");
            return VELMAR_ERR_SYNTAX;
        }
        return VelmarGetConfigDisplayUserInfo(velmarConfigGroupTable, getconfig_u->sval[0], 0);
    }
    if (list) {
        if (verbose || hasIndex || getconfig_m->count > 0) {
            VelmarError("Invalid syntax. The -h option is not valid with any other options.");
            return VELMAR_ERR_SYNTAX;
        }
        return VelmarGetConfigDisplayGroupList(velmarConfigMappingTable);
    }
    return 0;
}

VelmarStatus VelmarGetconfigHelp(void) {
    const uint32_t ctx = VelmarGetOutputContext();
    gVelmarConfigCachedContext = ctx;
    const bool remote = (ctx & VELMAR_IF_REMOTE) != 0;
    const PlatInfo *pi = _gPlatInfo();
    static constexpr char rule[] = "-------------------------------------------------------------------------------";
    VelmarPrint("%s", "");
    VelmarPrint("getconfig -- %s\n", "display ZHC configuration properties");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getconfig -g <group> [-m <module>]");
    VelmarPrint("velmar getconfig -g <group> -o <object> [-m <module>]");
    VelmarPrint("velmar getconfig -g <group> -i <index>");
    VelmarPrint("velmar getconfig -g <group> -o <object> -i <index>");
    VelmarPrint("velmar getconfig -u <username>");
    VelmarPrint("velmar getconfig -h");
    if (remote) VelmarPrint("velmar getconfig -f <filename>");
    VelmarPrint("%s", "");
    VelmarPrint("%s", rule);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-g : specifies the configuration group to display");
    VelmarPrint("-o : specifies the configuration object to display (used with -g)");
    VelmarPrint("-i : index of indexed group (used with -g) 'nx' is allowed for servers.");
    VelmarPrint("-u : display group associated with a specific user");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(pi->numServerSlots));
    switch (family()) {
    case Family::BladeEnclosure: VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)"); break;
    case Family::Sled:
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
        break;
    default: break;
    }
    const bool storage = storageSledsSupported();
    if (storage) VelmarPrint("     storage-<n> : where n = 1 to %d", ZHC_Cap_MaxBladeSlots());
    VelmarPrint("     NOTE : only available for cfgRemoteHosts, cfgZulTuning, cfgSerial,");
    VelmarPrint("     cfgSessionManagement, cfgLanNetworking, or cfgIPv6LanNetworking");
    VelmarPrint("-h : display all available configuration groups");
    if (remote) VelmarPrint("-f : save ZUL configuration to a file");
    VelmarPrint("%s", "");
    VelmarPrint("%s", rule);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    static constexpr const char *examples[][2] = {
        {"- Display an entire group, in this case the serial configuration:", "  velmar getconfig -g cfgSerial\n"},
        {"- Display a single object from a particular group:",
         "  velmar getconfig -g cfgSerial -o cfgSerialBaudRate\n"},
        {"- Display an indexed group:", "  velmar getconfig -g cfgUserAdmin -o cfgUserAdminUserName -i 2\n"},
        {"- Display information about a particular user configuration:", "  velmar getconfig -u user55\n"},
        {"- Display information about the session information for a particular server:",
         "  velmar getconfig -g cfgSessionManagement -m server-1\n"},
        {"- Display information about the WEB/SSH/Telnet information for a particular server:",
         "  velmar getconfig -g cfgZulTuning -m server-1\n"},
        {"- Display information about the remote Syslog for a particular server:",
         "  velmar getconfig -g cfgRemoteHosts -m server-1\n"},
        {"- Display information about the quick deploy parameters",
         "  velmar getconfig -g cfgQuickDeploy -o cfgActionOnServerInsertion\n"},
    };
    for (const auto &e : examples) {
        VelmarPrint("%s", e[0]);
        VelmarPrint("%s", e[1]);
    }
    if (storage) {
        const int max = ZHC_Cap_MaxBladeSlots();
        VelmarPrint("- Display information about the storage mode of the storage module:");
        VelmarPrint("  velmar getconfig -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleStorageMode\n",
                    max);
        VelmarPrint("- Display information about the service tag of the storage module:");
        VelmarPrint("  velmar getconfig -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleServiceTag\n", max);
        VelmarPrint("- Display information about the asset tag of the storage module:");
        VelmarPrint("  velmar getconfig -g cfgStorageModule -m storage-<2 to %d> -o cfgStorageModuleAssetTag\n", max);
    }
    if (remote) {
        VelmarPrint("- Save ZHC configuration to a file:");
        VelmarPrint("  velmar getconfig -f config.txt\n");
    }
    return 0;
}

} // extern "C"
