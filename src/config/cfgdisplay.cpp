// The configuration group display: every object of one group and index as object lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "cfgreader_internal.h"
#include "plat_info.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_output.h"

using textkit::equalNoCase;

namespace {

// 1 while the last value read for NETWORK_STACKING_enable was "1".
uint32_t gStackingFlag = 0;

bool keyIs(const ConfigObjectEntry &row, std::string_view key) { return equalNoCase(row.cfgKey, key); }
bool objectIs(const ConfigObjectEntry &row, std::string_view object) { return equalNoCase(row.objectName, object); }

bool isMultinodeSled(uint8_t slot) {
    BladeMultinodeSledInfo rec{};
    return bm_get_multinode_sled_info(slot, &rec) == 0;
}

// Rows whose 0x620c answer means "not on this chassis": left out silently.
bool skippableNotSupported(const ConfigObjectEntry &row, const BladeLoc &loc) {
    static constexpr const char *keys[] = {
        "LKVM_enable_zhc_telnet",
        "LKVM_enable_front_panel",
        "KVM_Map",
        "KVM_Enable_Slot1",
        "KVM_Enable_Slot2",
        "KVM_Enable_Slot3",
        "KVM_Enable_Slot4",
        "LKVM_enable",
        "AKVM_kvm_mapping",
        "CHASSIS_POWER_110V_acknowledge",
        "CHASSIS_POWER_110V_acknowledge_timestamp",
        "CHASSIS_POWER_performance_over_redundancy",
        "ALERT_cond_enable",
        "CHASSIS_POWER_epp_enable",
        "LCD_orientation",
        "LCD_buttons_enable",
        "ZHC_RackStyleManagementMode",
        "SLED_SWITCH_config_id",
        "ZHC_customization",
        "CHASSIS_LOGGING_zullog_enable",
    };
    for (const char *k : keys)
        if (keyIs(row, k)) return true;
    const uint32_t pf = _gPlatInfo()->powerFeatures;
    if (keyIs(row, "bladePriority")) return (pf & 0x8u) == 0;
    if (keyIs(row, "psuDynEng")) return (pf & 0x4u) == 0;
    if (keyIs(row, "CHASSIS_POWER_external_management_mode")) return (pf & 0x1u) == 0;
    if (keyIs(row, "bladeNodeID")) return !isMultinodeSled(loc.slot);
    if (keyIs(row, "actualPwrConsump")) return isMultinodeSled(loc.slot);
    return false;
}

// Rows left out of the read-only form.
bool hiddenReadOnly(const ConfigObjectEntry &row, const BladeLoc &loc) {
    const uint32_t rows = _gPlatInfo()->powerBudgetRows;
    if (keyIs(row, "ServerAllocation")) return (rows & 0x8u) == 0;
    if (keyIs(row, "BaseConsumption")) return (rows & 0x10u) == 0;
    if (keyIs(row, "AvailablePower")) return (rows & 0x20u) == 0;
    if (keyIs(row, "RemainingPower")) return (rows & 0x40u) == 0;
    if (keyIs(row, "bladeBudgetAlloc")) return (rows & 0x1u) == 0;
    if (keyIs(row, "actualPwrConsump")) return isMultinodeSled(loc.slot);
    return false;
}

// Rows left out of the settable form.
bool hiddenSettable(const ConfigObjectEntry &row) {
    const ChassisFamily fam = ChassisFamilyOf(_gPlatInfo()->platformType);
    if (fam != CHASSIS_FAMILY_SLED) {
        for (const char *o : {"cfgZulTuneChassisMgmtAtServer", "cfgZulTuneSledNetworkUplink",
                              "cfgZulTuneCustomizationEnable", "cfgNetTuningNicRedundant"})
            if (objectIs(row, o)) return true;
    } else if (keyIs(row, "ClearWaterMark")) {
        return true;
    }
    if (fam != CHASSIS_FAMILY_BLADE_ENCLOSURE &&
        (objectIs(row, "cfgZulTuneEnhancedLog") || objectIs(row, "cfgThermalMFSPercent")))
        return true;
    return false;
}

// A value that holds a control character (which no write stores, but the platform may hold) is shown as a
// comment with the character as \xNN: a line of the display, or of an exported group file, is always one
// line, never a section or an object of its own, and a commented line is never imported.
void printLine(bool readOnly, const char *object, const char *value) {
    const bool control = textkit::hasControl(value);
    char line[VELMAR_CFG_VALUE_SIZE];
    std::snprintf(line, sizeof line, readOnly || control ? "# %s=%s" : "%s=%s", object, textkit::asData(value).c_str());
    VelmarPrint("%s", line);
}

// The group row and the first mapping row of a group display, after the checks of the group and the index;
// 0, or the refusal after its message.
VelmarStatus findGroup(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects, const char *group,
                       uint16_t index, const ConfigObjectEntry *&first, const ConfigGroupEntry *&grow) {
    if (!group) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (!VelmarConfigFindVisibleGroup(groups, group)) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    first = nullptr;
    for (const ConfigObjectEntry *o = objects; o && o->groupName && first == nullptr; ++o)
        if (equalNoCase(o->groupName, group)) first = o;
    if (!first) {
        VelmarError("Invalid object name specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    grow = VelmarConfigFindGroupRow(groups, first->groupName);
    if (!grow) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    if (grow->keyProperty) {
        if (index == 0) {
            VelmarError("The indexed group specified requires -i <index>.");
            return VELMAR_ERR_SYNTAX;
        }
        if (grow->maxIndex != 0 && index > grow->maxIndex) {
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, grow->maxIndex);
            return VELMAR_ERR_SYNTAX;
        }
    } else if (index != 0 && !equalNoCase(group, "cfgRemoteHosts") && !equalNoCase(group, "cfgStorageModule")) {
        VelmarError("The specified group is not indexed and does not support -i.");
        return VELMAR_ERR_SYNTAX;
    }
    return 0;
}

// One group display in progress. The first failure stays the display's result: a later object that reads
// fine must not turn a printed failure into success.
struct GroupDisplay {
    const char *group;
    uint16_t index;
    BladeLoc loc;
    bool serverExtended;
    uint32_t status = 0;
    uint32_t failure = 0;
    uint32_t result() const { return failure ? failure : status; }
};

enum class Step { Show, Skip, End };

// Reads the value of a row: Skip for a row that is not shown, End when the display stops (with its result
// in end), Show to go on.
Step readRow(GroupDisplay &d, const ConfigObjectEntry &row, char (&value)[VELMAR_CFG_VALUE_SIZE], uint32_t &end) {
    std::memset(value, 0, sizeof value);
    if (row.access == VELMAR_CFG_ACCESS_WO) {
        if (!(IsSledChassis() && keyIs(row, "ClearWaterMark")))
            VelmarPrint("# %s=******** (Write-Only)", row.objectName);
        return Step::Skip;
    }
    const char *readKey = equalNoCase(d.group, "cfgQuickDeploy") ? row.objectName : row.cfgKey;
    if (row.access == VELMAR_CFG_ACCESS_RW4)
        (void)VelmarGetConfigGetPropertyValueClt(d.group, readKey, d.index, 1, value, sizeof value, &d.loc);
    if (gVelmarConfigExportMark && gVelmarConfigCachedContext == VELMAR_IF_REMOTE && keyIs(row, "ZHC_fips")) {
        velmar_debug_print("Skipping Fips mode for remote file operation.");
        d.status = 0;
        return Step::Skip;
    }
    VelmarConfigClearNaMarks();
    if (d.serverExtended) {
        d.status =
            VelmarGetConfigGetServerPropertyValue(d.group, row.cfgKey, row.objectName, &d.loc, value, sizeof value);
        if (d.status != 0) {
            end = d.result();
            return Step::End;
        }
    } else {
        d.status = VelmarGetConfigGetPropertyValueClt(d.group, readKey, d.index, 1, value, sizeof value, &d.loc);
        if (d.status == VELMAR_ERR_NOT_SUPPORTED) {
            if (skippableNotSupported(row, d.loc)) {
                d.status = 0;
                return Step::Skip;
            }
            if (equalNoCase(d.group, "cfgDvdInfo")) {
                VelmarError("Invalid group name specified.");
                end = VELMAR_ERR_INVALID_GROUP;
                return Step::End;
            }
        }
    }
    if (keyIs(row, "NETWORK_STACKING_enable")) gStackingFlag = equalNoCase(value, "1") ? 1 : 0;
    if (gStackingFlag == 0 && (keyIs(row, "NETWORK_STACKING_enable") || keyIs(row, "NETWORK_STACKING_master") ||
                               keyIs(row, "NETWORK_STACKING_name"))) {
        d.status = 0;
        return Step::Skip;
    }
    return Step::Show;
}

// Reports a failed read of a row; true when it failed.
bool noteFailure(GroupDisplay &d, const ConfigObjectEntry &row) {
    if (d.status == 0) return false;
    if (d.status == PLAT_ERR_PRIVILEGE) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        d.status = VELMAR_ERR_PRIVILEGE;
    } else {
        velmar::traceFailure(row.objectName, "getconfig", __LINE__, d.status);
        d.status = VELMAR_ERR_NOT_FOUND;
        if (d.index == 0) VelmarError("The specified object does not exist.");
    }
    if (d.failure == 0) d.failure = d.status;
    return true;
}

// Prints a row that was read, as a setting or as a comment (read-only, or not read).
void showRow(GroupDisplay &d, const ConfigObjectEntry &row, const char *value, bool failed) {
    bool readOnly = row.access == VELMAR_CFG_ACCESS_RO || VelmarConfigServerInfoNaMark() != 0 ||
                    VelmarConfigCapabilityNaMark() != 0;
    if (readOnly) {
        if (hiddenReadOnly(row, d.loc)) return;
        if (objectIs(row, "cfgStorageModuleServiceTag") && value[0] == '\0') readOnly = false;
    } else if (row.access == VELMAR_CFG_ACCESS_RW) {
        if (hiddenSettable(row)) return;
        if (keyIs(row, "bladeSlotName")) {
            BladeSlotInfo info{};
            uint32_t qs = bm_get_blade_slot_info(d.loc.slot, &info);
            if (qs != 0) {
                VelmarError("%s", VELMAR_MSG_FAILED);
                d.status = qs;
                if (d.failure == 0) d.failure = qs;
            } else if (info.slotStatus >= 4 && info.slotStatus <= 7) {
                readOnly = true;
            }
        }
    }
    // A value that could not be read is shown as a comment, so that a file import never writes it back.
    if (failed) readOnly = true;
    if ((objectIs(row, "cfgServerNic3MacAddress") || objectIs(row, "cfgServerNic4MacAddress")) &&
        VelmarConfigServerNicMarker() == 0)
        return;
    printLine(readOnly, row.objectName, value);
}

} // namespace

extern "C" {

// Set while getconfig writes a configuration group file; the output context cached at its start.
uint32_t gVelmarConfigExportMark = 0;
uint32_t gVelmarConfigCachedContext = 0;

VelmarStatus VelmarGetConfigDisplayGroup(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                         const char *group, uint16_t index, int verbose, const BladeLoc *location) {
    (void)verbose;
    const ConfigObjectEntry *first = nullptr;
    const ConfigGroupEntry *grow = nullptr;
    if (VelmarStatus s = findGroup(groups, objects, group, index, first, grow); s != 0) return s;
    GroupDisplay d{group, index, location ? *location : BladeLoc{0, 0}, VelmarConfigIsServerExtendedGroup(grow) != 0};
    char value[VELMAR_CFG_VALUE_SIZE];
    for (const ConfigObjectEntry *row = first; row->groupName && equalNoCase(row->groupName, group); ++row) {
        uint32_t end = 0;
        const Step step = readRow(d, *row, value, end);
        if (step == Step::End) return end;
        if (step == Step::Skip) continue;
        const bool multiValue = std::strcmp(row->cfgKey, "CurrentIPv6Address%i") == 0 ||
                                ((keyIs(*row, "bladeNic1MacAddress") || keyIs(*row, "bladeNic2MacAddress")) &&
                                 VelmarConfigServerInfoNaMark() == 0);
        const bool failed = noteFailure(d, *row);
        if (!multiValue) showRow(d, *row, value, failed);
    }
    return d.result();
}

} // extern "C"
