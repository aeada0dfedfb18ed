// The configuration group display: every object of one group and index as object lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "cfgreader_internal.h"
#include "plat_info.h"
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

void printLine(bool readOnly, const char *object, const char *value) {
    char line[VELMAR_CFG_VALUE_SIZE];
    std::snprintf(line, sizeof line, readOnly ? "# %s=%s" : "%s=%s", object, value);
    VelmarPrint("%s", line);
}

} // namespace

extern "C" {

// Set while getconfig writes a configuration group file; the output context cached at its start.
uint32_t gVelmarConfigExportMark = 0;
uint32_t gVelmarConfigCachedContext = 0;

VelmarStatus VelmarGetConfigDisplayGroup(const ConfigGroupEntry *groups, const ConfigObjectEntry *objects,
                                         const char *group, uint16_t index, int verbose, const BladeLoc *location) {
    (void)verbose;
    if (!group) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (!VelmarConfigFindVisibleGroup(groups, group)) {
        VelmarError("Invalid group name specified.");
        return VELMAR_ERR_INVALID_GROUP;
    }
    const ConfigObjectEntry *first = nullptr;
    for (const ConfigObjectEntry *o = objects; o && o->groupName; ++o)
        if (equalNoCase(o->groupName, group)) {
            first = o;
            break;
        }
    if (!first) {
        VelmarError("Invalid object name specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    const ConfigGroupEntry *grow = VelmarConfigFindGroupRow(groups, first->groupName);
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

    const BladeLoc loc = location ? *location : BladeLoc{0, 0};
    const bool serverExtended = VelmarConfigIsServerExtendedGroup(grow);
    const ChassisFamily fam = ChassisFamilyOf(_gPlatInfo()->platformType);
    uint32_t status = 0;
    // The first failure stays the display's result: a later object that reads fine must not turn a printed
    // failure into success.
    uint32_t failure = 0;
    char value[VELMAR_CFG_VALUE_SIZE];

    for (const ConfigObjectEntry *row = first; row->groupName && equalNoCase(row->groupName, group); ++row) {
        std::memset(value, 0, sizeof value);
        if (row->access == VELMAR_CFG_ACCESS_WO) {
            if (!(fam == CHASSIS_FAMILY_SLED && keyIs(*row, "ClearWaterMark")))
                VelmarPrint("# %s=******** (Write-Only)", row->objectName);
            continue;
        }
        const bool quickDeploy = equalNoCase(group, "cfgQuickDeploy");
        const char *readKey = quickDeploy ? row->objectName : row->cfgKey;
        if (row->access == VELMAR_CFG_ACCESS_RW4)
            (void)VelmarGetConfigGetPropertyValueClt(group, readKey, index, 1, value, sizeof value, &loc);
        if (gVelmarConfigExportMark && gVelmarConfigCachedContext == VELMAR_IF_REMOTE && keyIs(*row, "ZHC_fips")) {
            velmar_debug_print("Skipping Fips mode for remote file operation.");
            status = 0;
            continue;
        }
        VelmarConfigClearNaMarks();
        if (serverExtended) {
            status =
                VelmarGetConfigGetServerPropertyValue(group, row->cfgKey, row->objectName, &loc, value, sizeof value);
            if (status != 0) return failure ? failure : status;
        } else {
            status = VelmarGetConfigGetPropertyValueClt(group, readKey, index, 1, value, sizeof value, &loc);
            if (status == VELMAR_ERR_NOT_SUPPORTED) {
                if (skippableNotSupported(*row, loc)) {
                    status = 0;
                    continue;
                }
                if (equalNoCase(group, "cfgDvdInfo")) {
                    VelmarError("Invalid group name specified.");
                    return VELMAR_ERR_INVALID_GROUP;
                }
            }
        }
        if (keyIs(*row, "NETWORK_STACKING_enable")) gStackingFlag = equalNoCase(value, "1") ? 1 : 0;
        if (gStackingFlag == 0 && (keyIs(*row, "NETWORK_STACKING_enable") || keyIs(*row, "NETWORK_STACKING_master") ||
                                   keyIs(*row, "NETWORK_STACKING_name"))) {
            status = 0;
            continue;
        }
        const bool multiValue = std::strcmp(row->cfgKey, "CurrentIPv6Address%i") == 0 ||
                                ((keyIs(*row, "bladeNic1MacAddress") || keyIs(*row, "bladeNic2MacAddress")) &&
                                 VelmarConfigServerInfoNaMark() == 0);
        bool failed = false;
        if (status == PLAT_ERR_PRIVILEGE) {
            VelmarError("%s", VELMAR_MSG_PRIVILEGE);
            status = VELMAR_ERR_PRIVILEGE;
            failed = true;
        } else if (status != 0) {
            velmar::traceFailure(row->objectName, "getconfig", __LINE__, status);
            status = VELMAR_ERR_NOT_FOUND;
            if (index == 0) VelmarError("The specified object does not exist.");
            failed = true;
        }
        if (failed && failure == 0) failure = status;
        if (multiValue) continue;

        bool readOnly = row->access == VELMAR_CFG_ACCESS_RO || VelmarConfigServerInfoNaMark() != 0 ||
                        VelmarConfigCapabilityNaMark() != 0;
        if (readOnly) {
            if (hiddenReadOnly(*row, loc)) continue;
            if (objectIs(*row, "cfgStorageModuleServiceTag") && value[0] == '\0') readOnly = false;
        } else if (row->access == VELMAR_CFG_ACCESS_RW) {
            if (hiddenSettable(*row)) continue;
            if (keyIs(*row, "bladeSlotName")) {
                BladeSlotInfo info{};
                uint32_t qs = bm_get_blade_slot_info(loc.slot, &info);
                if (qs != 0) {
                    VelmarError("%s", VELMAR_MSG_FAILED);
                    status = qs;
                    if (failure == 0) failure = qs;
                } else if (info.slotStatus >= 4 && info.slotStatus <= 7) {
                    readOnly = true;
                }
            }
        }
        // A value that could not be read is shown as a comment, so that a file import never writes it back.
        if (failed) readOnly = true;
        if ((objectIs(*row, "cfgServerNic3MacAddress") || objectIs(*row, "cfgServerNic4MacAddress")) &&
            VelmarConfigServerNicMarker() == 0)
            continue;
        printLine(readOnly, row->objectName, value);
    }
    return failure ? failure : status;
}

} // extern "C"
