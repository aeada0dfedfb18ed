// The chassis groups: the controller's identity (kyvraInfo), the remote hosts, the KVM, the DVD drive, the
// front panel, the location, the cooling and the PCIe switch board.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "groups.h"
#include "kvm_svc.h"
#include "pcie_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "thermal_svc.h"
#include "velmar.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::cfgRead;
using cfg::listRead;
using cfg::lookup;
using cfgwrite::Effect;
using cfgwrite::PlainWrite;
using cfgwrite::Switch01;
using cfgwrite::Tail;
using cfgwrite::WritePair;
using textkit::equalNoCase;

// ---------------------------------------------------------------- kyvraInfo

uint32_t readKyvraInfo(const ReadArgs &a, std::string &out) {
    // One key is answered from GetBuildDate instead of the stored configuration. Every other key
    // of the group is read as the configuration manager holds it.
    if (!equalNoCase(a.key, "RO_zhc_fw_build_number")) return cfgRead(a.key, out);
    char buf[cfg::kValueSize] = {};
    GetBuildDate(buf, sizeof buf);
    // The last byte is forced to zero so that the assignment below stops inside the buffer,
    // however much text the call put there.
    buf[sizeof buf - 1] = '\0';
    out = buf;
    return 0;
}

// ---------------------------------------------------------------- cfgRemoteHosts

uint32_t readRemoteHosts(const ReadArgs &a, std::string &out) {
    if (equalNoCase(a.key, "CHASSIS_POWER_remote_logging")) {
        // Only a raw value of 1 counts as on. The status returned for this key is 0 whatever the
        // query gave, so a caller can't detect a failed query from the status.
        cfg::flagQuery(
            mms_pwrmgmt_remote_logging_enable_get, [](uint32_t v) { return v == 1; }, out);
        return 0;
    }
    if (equalNoCase(a.key, "CHASSIS_POWER_remote_logging_interval")) {
        uint32_t v = 0;
        // A failed query is reported through the text: out receives kReadError while the status
        // stays 0. A caller that looks at the status alone takes the error text for a value.
        out = mms_pwrmgmt_remote_logging_interval_get(&v) != 0 ? cfg::kReadError : std::to_string(v);
        return 0;
    }
    return cfgRead(a.key, out);
}

// The writer and the value rule both select on these two names, so a check-only run and a real
// write treat the same keys specially.
constexpr const char *kPowerLogging = "CHASSIS_POWER_remote_logging";
constexpr const char *kPowerLoggingInterval = "CHASSIS_POWER_remote_logging_interval";

// The power manager's refusal of a logging interval is an invalid value of the object.
uint32_t intervalStatus(uint32_t s) { return s != 0 ? uint32_t{VELMAR_ERR_SYNTAX} : 0u; }

// Each special key checks its own privilege before its value is looked at: the power-logging keys
// need the configuration privilege, the mail host the test-alert privilege. Results leave through
// Tail, and keys without a rule here go to PlainWrite.
uint32_t writeRemoteHosts(Request &r) {
    if (equalNoCase(r.key, "CHASSIS_LOGGING_remote_syslog_port")) return Tail(r, WritePair(r, "NIC", "ZulTuneInfo"));
    if (equalNoCase(r.key, kPowerLogging)) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        const int v = Switch01(r.value);
        // A negative result marks text that is no valid switch value. It has to be caught here
        // because v is handed straight to the setter below.
        if (v < 0) return Tail(r, VELMAR_ERR_SYNTAX);
        return Tail(r, Effect([&] { return mms_pwrmgmt_remote_logging_enable_set(v, 600, r.sid); }));
    }
    if (equalNoCase(r.key, kPowerLoggingInterval)) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        // digits only (none reads as 0), and a number the call can carry: never one wrapped into its range
        int n = 0;
        // The character test runs first, so "-5" and "+5" fail on their sign. "2147483648" passes
        // it but exceeds INT_MAX and fails in parseDecimal. Empty text skips the parse and leaves
        // n at 0, so the request goes on with the value "0".
        if (r.value.find_first_not_of("0123456789") != std::string::npos ||
            (!r.value.empty() && !textkit::parseDecimal<int>(r.value, 0, INT_MAX, n)))
            return Tail(r, VELMAR_ERR_SYNTAX);
        r.value = std::to_string(n); // what the call receives, which a check-only run judges
        // The refusal is translated inside Tail's argument, so Tail already sees the syntax status
        // and never the power manager's own code.
        return Tail(r, intervalStatus(Effect([&] { return mms_pwrmgmt_remote_logging_interval_set(n, 600, r.sid); })));
    }
    if (equalNoCase(r.key, "ALERT_EMAIL_smtp_hostname_or_ipaddr")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_TEST_ALERTS); p != 0) return Tail(r, p);
        return Tail(r, Effect([&] {
                        // The temporary string gives the C call a terminated key and lives until
                        // the call has returned.
                        return cfgSetByName(CFG_WAIT_DEFAULT, CfgKeyQualifier{0, 0}, std::string(r.key).c_str(),
                                            r.value.c_str());
                    }));
    }
    return PlainWrite(r);
}

// The power manager judges the power-logging settings, the network settings service the others.
uint32_t remoteHostsRule(const Request &r) {
    // The branches mirror writeRemoteHosts for the power-logging keys. The interval's refusal
    // passes through intervalStatus in both places, so a check-only run reports the same status as
    // the write would.
    const std::string key(r.key);
    if (equalNoCase(key, kPowerLogging)) return mms_pwrmgmt_setting_check(key.c_str(), r.value.c_str());
    if (equalNoCase(key, kPowerLoggingInterval))
        return intervalStatus(mms_pwrmgmt_setting_check(key.c_str(), r.value.c_str()));
    return nicSettingRule(r);
}

// ---------------------------------------------------------------- cfgKVMInfo

bool isMapKey(std::string_view key) {
    // The three key tests form disjoint sets, each tied to one result of ZHC_Cap_KVMMgmt: these
    // map keys to 2, the isAkvmKey pair to 3 and the isLkvmKey pair to 1. A key added to a set is
    // thereby readable and writable only under that result.
    for (const char *k : {"KVM_Map", "KVM_Enable_Slot1", "KVM_Enable_Slot2", "KVM_Enable_Slot3", "KVM_Enable_Slot4"})
        if (equalNoCase(key, k)) return true;
    return false;
}
bool isAkvmKey(std::string_view key) { return equalNoCase(key, "LKVM_enable") || equalNoCase(key, "AKVM_kvm_mapping"); }
bool isLkvmKey(std::string_view key) {
    return equalNoCase(key, "LKVM_enable_zhc_telnet") || equalNoCase(key, "LKVM_enable_front_panel");
}

// Keys served from a live list are handled first, then keys that belong to another KVM capability
// are refused, and what remains is read from the configuration. The refusals rely on this order,
// since the served combinations have already returned.
uint32_t readKvm(const ReadArgs &a, std::string &out) {
    const std::string &key = a.key;
    const bool mapKey = isMapKey(key), akvmKey = isAkvmKey(key);
    // The slot enables are not fetched one by one: the whole list is read under KVM_Map and the
    // requested key is picked out of it.
    if (ZHC_Cap_KVMMgmt() == 2 && mapKey) {
        std::string list;
        uint32_t s = listRead("IOM", "KVM_Map", list);
        if (list.empty()) {
            VelmarError("Failed to get KVM map information");
            return s;
        }
        lookup(list, key, out);
        return s;
    }
    if (ZHC_Cap_KVMMgmt() == 3 && akvmKey) {
        char buf[cfg::kValueSize] = {};
        if (KVMGetMapInfo(VelmarGetSidValue(), buf, sizeof buf) != 0) return VELMAR_ERR_FAILED;
        buf[sizeof buf - 1] = '\0';
        std::string list = buf;
        std::string v;
        if (equalNoCase(key, "LKVM_enable")) {
            // The list uses its own names, so the configuration key is translated before the
            // lookup: LKVM_enable is found as KVM_Enable, and AKVM_kvm_mapping as KVM_Map.
            lookup(list, "KVM_Enable", v);
            out = v;
        } else {
            lookup(list, "KVM_Map", v);
            // A mapping longer than two characters is shown as "0". "12" is kept as it is, a
            // three-character text becomes "0", and an empty result stays empty.
            out = v.size() > 2 ? "0" : v;
        }
        return 0;
    }
    // For example, KVM_Map under capability 3 passes this line and is refused by the next. The
    // group display turns this status into a silently omitted row through kvmNotHere.
    if (isLkvmKey(key) && ZHC_Cap_KVMMgmt() != 1) return VELMAR_ERR_NOT_SUPPORTED;
    if (mapKey && ZHC_Cap_KVMMgmt() != 2) return VELMAR_ERR_NOT_SUPPORTED;
    if (akvmKey && ZHC_Cap_KVMMgmt() != 3) return VELMAR_ERR_NOT_SUPPORTED;
    return cfgRead(key, out);
}

uint32_t writeKvm(Request &r) {
    // The privilege is checked before capability and key, so a caller without it gets the
    // privilege status even for an object that this chassis lacks.
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    const int code = ZHC_Cap_KVMMgmt();
    if (code == 2 && isMapKey(r.key)) {
        uint32_t s = WritePair(r, "IOM", "KVM_Map");
        // These two results of the pair write are reported as a bad value. Any other status goes
        // to Tail unchanged.
        if (s == 9 || s == 13) s = VELMAR_ERR_SYNTAX;
        return Tail(r, s);
    }
    if (code == 3 && isAkvmKey(r.key)) {
        AkvmConfig cfg{};
        // The current settings are fetched first so that the enable write changes one field and
        // sends the others back as they were. The fetch also gates the mapping write, which ends
        // here if it fails.
        if (akvm_get_config(&cfg) != 0) return Tail(r, VELMAR_ERR_FAILED);
        if (equalNoCase(r.key, "LKVM_enable")) {
            const int v = r.value == "0" ? 0 : r.value == "1" ? 1 : -1;
            if (v < 0) return Tail(r, VELMAR_ERR_SYNTAX);
            cfg.enabled = static_cast<uint32_t>(v);
            uint32_t s = Effect([&] { return akvm_set_config(&cfg, r.sid); });
            // The same refusal code has two meanings in this branch: for the enable it is a bad
            // value, for the mapping below it means that the named server is absent.
            if (s == PLAT_ERR_KVM_REFUSED) s = VELMAR_ERR_SYNTAX;
            return Tail(r, s);
        }
        // "0" is taken as location {0, 0} without being parsed. Any other text must name a server,
        // and one that can't be converted is a syntax error before anything is changed.
        BladeLoc loc{0, 0};
        if (r.value != "0") {
            const BladeLoc *p = mms_blade_str_to_clt(r.value.c_str());
            if (p == nullptr) return Tail(r, VELMAR_ERR_SYNTAX);
            loc = *p;
        }
        const uint32_t s = Effect([&] { return akvm_change_mapping(&loc, r.sid); });
        if (s == PLAT_ERR_KVM_REFUSED) {
            VelmarError("Server %s is not present.", r.value.c_str());
            // The specific message has been printed, so the platform code is returned directly and
            // does not pass through Tail.
            return PLAT_ERR_KVM_REFUSED;
        }
        return Tail(r, s);
    }
    if (code == 1 && isLkvmKey(r.key)) return PlainWrite(r);
    // Reached when the key does not belong to the capability found, for instance LKVM_enable under
    // capability 1.
    VelmarError("%s", cfgwrite::kInvalidObjectName);
    return Tail(r, VELMAR_ERR_REFUSED_STATE);
}

// On the shared-storage chassis the KVM is mapped through KVM_Map: the lookup passes the other mapping row over.
bool kvmRowAbsent(const ConfigObjectEntry &row) {
    return IsSharedStorageChassis() && std::string_view(row.cfgKey) == "AKVM_kvm_mapping";
}

// Every KVM object that the chassis's KVM does not have is left out of the display.
bool kvmNotHere(const ConfigObjectEntry &, const BladeLoc &) { return true; }

// The family is decided before the capability: on the shared-storage chassis only the mapping and
// the four slot enables pass, whatever ZHC_Cap_KVMMgmt says. Elsewhere capabilities 3 and 1 each
// admit two objects, and other results refuse nothing here. An accepted object leaves status
// untouched.
void kvmObject(const char *object, const BladeLoc &, VelmarStatus &status) {
    auto is = [&](const char *o) { return equalNoCase(object, o); };
    if (IsSharedStorageChassis()) {
        if (!is("cfgKvmMapping") && !is("cfgKvmSlot1Enable") && !is("cfgKvmSlot2Enable") && !is("cfgKvmSlot3Enable") &&
            !is("cfgKvmSlot4Enable"))
            refuse(status, cfgwrite::kInvalidObjectName);
        return;
    }
    const int m = ZHC_Cap_KVMMgmt();
    if (m == 3 && !is("cfgKvmEnable") && !is("cfgKvmMapping")) refuse(status, cfgwrite::kInvalidObjectName);
    else if (m == 1 && !is("cfgKVMAccessToZHCEnable") && !is("cfgKVMFrontPanelEnable"))
        refuse(status, cfgwrite::kInvalidObjectName);
}

uint32_t refuseName() {
    VelmarError("%s", cfgwrite::kInvalidObjectName);
    return VELMAR_ERR_INVALID_OBJECT;
}

// The two objects are the ones kvmObject admits under capability 1. Zero lets the local write
// continue to writeKvm, which still applies its own capability test.
uint32_t kvmRefuseLocal(const char *object) {
    if (equalNoCase(object, "cfgKVMAccessToZHCEnable") || equalNoCase(object, "cfgKVMFrontPanelEnable"))
        return refuseName();
    return 0;
}

// ---------------------------------------------------------------- cfgDvdInfo

uint32_t readDvd(const ReadArgs &a, std::string &out) {
    // A present drive is served from the live map on any family. The blade enclosure is refused
    // only when there is no drive, and other families then fall back to the stored value.
    if (ZHC_Cap_IsDVDPresent() != 0) {
        std::string list;
        uint32_t s = listRead("DVD", "DVD_Map", list);
        if (list.empty()) {
            VelmarError("Failed to get DVD map information");
            return s;
        }
        lookup(list, a.key, out);
        return s;
    }
    if (IsBladeEnclosure()) return VELMAR_ERR_NOT_SUPPORTED;
    return cfgRead(a.key, out);
}

uint32_t mediaLimit() {
    const PlatInfo *p = _gPlatInfo();
    // The larger of two counts is the limit. With 10 slots of 1 node, a is 20 and b is 10, giving
    // 20; with 16 slots of 4 nodes, a is 32 and b is 64, giving 64. The division drops an odd
    // slot: 5 slots give a = 8.
    const uint32_t a = (p->numServerSlots / 2) * 4;
    const uint32_t b = p->numServerSlots * p->maxNodesPerSlot;
    return a > b ? a : b;
}

uint32_t writeDvd(Request &r) {
    const long n = std::strtol(r.value.c_str(), nullptr, 10);
    // The upper limit is tested before the pair write. With a limit of 20, "21" ends here as a
    // syntax error and "20" goes on.
    if (n > static_cast<long>(mediaLimit())) return Tail(r, VELMAR_ERR_SYNTAX);
    uint32_t s = WritePair(r, "DVD", "DVD_Map");
    if (s == 13) s = VELMAR_ERR_SYNTAX;
    return Tail(r, s);
}

// ---------------------------------------------------------------- cfgLcdInfo

bool lcdBladeOnlyKey(std::string_view key) {
    return equalNoCase(key, "LCD_orientation") || equalNoCase(key, "LCD_buttons_enable");
}

uint32_t readLcd(const ReadArgs &a, std::string &out) {
    // This status is what makes the group display consult lcdNotHere, which then drops the row
    // without a message.
    if (IsBladeEnclosure() && lcdBladeOnlyKey(a.key)) return VELMAR_ERR_NOT_SUPPORTED;
    return cfgRead(a.key, out);
}

uint32_t writeLcd(Request &r) {
    // The writer tests object names where the reader tests keys. The two lists describe the same
    // pair of settings and have to change together, along with kLcdBladeRefused.
    if (IsBladeEnclosure() &&
        (equalNoCase(r.object, "cfgLcdOrientation") || equalNoCase(r.object, "cfgLcdButtonsEnable"))) {
        VelmarError("%s", cfgwrite::kInvalidObjectName);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    return PlainWrite(r);
}

bool lcdNotHere(const ConfigObjectEntry &row, const BladeLoc &) { return lcdBladeOnlyKey(row.cfgKey); }

// The true flag limits the refusal to the blade enclosure. It applies in getconfig and config even
// when the object is named under another group.
constexpr AnyGroupObject kLcdBladeRefused[] = {{"cfgLcdOrientation", true}, {"cfgLcdButtonsEnable", true}};

// ---------------------------------------------------------------- cfgLocation

uint32_t readLocation(const ReadArgs &a, std::string &out) {
    if (equalNoCase(a.key, "CHASSIS_LOCATION_devsize")) {
        const char *h = get_chassis_height();
        // A null height becomes empty text, because a std::string must not be assigned from a null
        // pointer.
        out = h ? h : "";
        return 0;
    }
    return cfgRead(a.key, out);
}

uint32_t writeLocation(Request &r) {
    if (equalNoCase(r.key, "CHASSIS_LOCATION_rackslot") && isnumeric(r.value.c_str())) {
        // Leading zeros go before the cut to three characters: "00042" becomes "42", not "000",
        // and "1234" becomes "123". Text that isnumeric rejects is written as given.
        std::string n = std::to_string(std::strtoul(r.value.c_str(), nullptr, 10));
        r.value = n.substr(0, 3);
    }
    return PlainWrite(r);
}

// ---------------------------------------------------------------- cfgThermal

uint32_t readThermal(const ReadArgs &a, std::string &out) {
    // What a key answers depends on the family. Where a family does not carry a key, the status is
    // 0 and out is left untouched, so success does not imply that a value was set.
    switch (ChassisFamilyOf(_gPlatInfo()->platformType)) {
    case CHASSIS_FAMILY_SHARED_STORAGE:
        // Without enhanced cooling the whole group is refused on this family, whichever key was
        // asked for.
        if (ZHC_Cap_IsEnhanceCoolingMode() == 0) return VELMAR_ERR_INVALID_OBJECT;
        if (equalNoCase(a.key, "THERMAL_ecm")) {
            uint32_t mode = 0;
            if (Get_Enhanced_Cooling_Mode(&mode) != 0) out = cfg::kReadError;
            else out = mode == 1 ? "1" : "0";
        }
        return 0;
    case CHASSIS_FAMILY_BLADE_ENCLOSURE:
        if (equalNoCase(a.key, "THERMAL_mfs") || equalNoCase(a.key, "THERMAL_ecm")) return cfgRead(a.key, out);
        return 0;
    default: return cfgRead(a.key, out);
    }
}

uint32_t writeThermal(Request &r) {
    if (!IsSharedStorageChassis()) return PlainWrite(r);
    if (ZHC_Cap_IsEnhanceCoolingMode() == 0) {
        VelmarError("Invalid object specified.");
        return VELMAR_ERR_INVALID_OBJECT;
    }
    // Other keys of the group are accepted on this family without writing anything, matching the
    // reader, which returns 0 for them without a value.
    if (!equalNoCase(r.key, "THERMAL_ecm")) return 0;
    const int v = Switch01(r.value);
    if (v < 0) return Tail(r, VELMAR_ERR_SYNTAX);
    // Switching on and off are separate platform calls, so the choice is made inside the one
    // lambda given to Effect.
    return Tail(
        r, Effect([&] { return v == 0 ? Enhanced_Cooling_Mode_Disable(r.sid) : Enhanced_Cooling_Mode_Enable(r.sid); }));
}

// The object is kept off other families in three places: this entry for the lookups,
// thermalLeftOut for the display and thermalRefuseLocal for local writes.
constexpr HiddenObject kThermalHidden[] = {{HiddenWhere::OffBlade, "cfgThermalMFSPercent", 0}};

bool thermalLeftOut(const ConfigObjectEntry &row, Form form, const BladeLoc &) {
    // Only the settable form is suppressed. The same row is not left out by this hook in the
    // read-only or write-only form.
    return form == Form::Settable && !IsBladeEnclosure() && equalNoCase(row.objectName, "cfgThermalMFSPercent");
}

uint32_t thermalRefuseLocal(const char *object) {
    return equalNoCase(object, "cfgThermalMFSPercent") ? refuseName() : 0u;
}

// ---------------------------------------------------------------- cfgPCIe

uint32_t writePcie(Request &r) {
    // The privilege is asked of the request's own session, unlike the other writers here, which
    // use VelmarConfigCheckPrivilege.
    if (uint32_t p = ssn_zhc_priv_query(r.sid, VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    long n = 0;
    if (validateLI(r.value.c_str(), &n, 1) != 0) {
        VelmarError("%s", cfgwrite::kInvalidValue);
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    // Text that validateLI rejects prints a message and ends as a refused state, while a number
    // such as 2 gets the syntax status.
    if (n > 1) return Tail(r, VELMAR_ERR_SYNTAX);
    return Tail(r, Effect([&] { return SetPCIeSlotReassignment(static_cast<uint16_t>(n)); }));
}

} // namespace

// No writer is given, so writes take the common plain key write.
constinit const GroupBehaviour kKyvraInfo{.read = readKyvraInfo};

// The value rule is needed because the platform judges these values only at the write, which a
// check-only run never reaches.
constinit const GroupBehaviour kRemoteHosts{
    .traits = kIndexWithoutKey, .read = readRemoteHosts, .write = writeRemoteHosts, .valueRule = remoteHostsRule};

// The initializers have to follow the member order of GroupBehaviour, as the language requires for
// designated initializers.
constinit const GroupBehaviour kKvmInfo{.rowAbsent = kvmRowAbsent,
                                        .read = readKvm,
                                        .write = writeKvm,
                                        .display = {.notHere = kvmNotHere},
                                        .getconfig = {.object = kvmObject},
                                        .config = {.refuseLocal = kvmRefuseLocal}};

// The first trait makes readDvd's "not supported" answer end the display as an invalid group, so
// no notHere hook is needed.
constinit const GroupBehaviour kDvdInfo{.traits = kUnsupportedIsInvalidGroup | kUnlistedOnBlade,
                                        .visible = [](bool) { return ZHC_Cap_IsDVDPresent() != 0; },
                                        .read = readDvd,
                                        .write = writeDvd};

// The platform information is read when the hook is called, not when the table is initialized, so
// the entry can remain a constant.
constinit const GroupBehaviour kLcdInfo{.visible = [](bool) { return _gPlatInfo()->numLcds != 0; },
                                        .read = readLcd,
                                        .write = writeLcd,
                                        .display = {.notHere = lcdNotHere},
                                        .anyGroup = kLcdBladeRefused};

constinit const GroupBehaviour kLocation{.read = readLocation, .write = writeLocation};

constinit const GroupBehaviour kThermal{.visible = [](bool) { return ZHC_Cap_IsEnhanceCoolingMode() != 0; },
                                        .hidden = kThermalHidden,
                                        .read = readThermal,
                                        .write = writeThermal,
                                        .display = {.leftOut = thermalLeftOut},
                                        .config = {.refuseLocal = thermalRefuseLocal}};

// There is no reader, so values come from the configuration manager. The group is visible only
// when the board query answers exactly 1.
constinit const GroupBehaviour kPcie{.visible = [](bool) { return ZHC_Cap_IsPSBPresent() == 1; }, .write = writePcie};

} // namespace velmar::cfggroup
