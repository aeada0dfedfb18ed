// The controller service groups: the controller tuning (web and remote-access services, address filters, FIPS
// mode, TLS and SMB versions, sled options) and the serial console.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "cert_mgr.h"
#include "cfg_mgr.h"
#include "groups.h"
#include "net_settings.h"
#include "os_svc.h"
#include "plat_info.h"
#include "serial_settings.h"
#include "share_svc.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::Channel;
using cfg::message;
using cfgwrite::CheckOnly;
using cfgwrite::Effect;
using cfgwrite::PlainWrite;
using cfgwrite::SetByNameChecked;
using cfgwrite::Tail;
using cfgwrite::WriteKey;
using cfgwrite::WritePair;
using textkit::equalNoCase;

constexpr const char *kMsgCfgMgr = cfgwrite::kCfgMgrFailed;

// ---------------------------------------------------------------- cfgZulTuning: reads

// Scratch read for the tuning keys: the read's status; the value in `value`.
uint32_t scratchRead(const std::string &key, std::string &value) { return cfg::cfgRead(key, value, cfg::kScratchSize); }

// The tuning keys of one family: the controller log switch of the blade enclosure, the rack-style management
// mode and the switch configuration of the sled chassis; `handled` tells whether key is one of them.
uint32_t readFamilyTuning(const std::string &key, std::string &out, bool &handled) {
    // handled is set before any key is tested, so that each early return below, errors included,
    // counts as an answer for the key. It goes back to false only when no key matched.
    std::string v;
    handled = true;
    if (equalNoCase(key, "CHASSIS_LOGGING_zullog_enable")) {
        if (!IsBladeEnclosure()) return VELMAR_ERR_NOT_SUPPORTED;
        if (uint32_t s = scratchRead(key, v); s != 0) return s;
        // An empty stored value prints the message but returns 0 and leaves out alone, so the
        // caller sees a successful read without a value.
        if (v.empty()) {
            message(Channel::Error, kMsgCfgMgr);
            return 0;
        }
        // The stored number has the opposite sense of the shown one: a stored 0 reads as "1", and
        // a stored 1 reads as "0". TuningFirstPass makes the same inversion on writing, so the two
        // must change together.
        out = std::strtol(v.c_str(), nullptr, 0) == 0 ? "1" : "0";
        return 0;
    }
    if (equalNoCase(key, "ZHC_RackStyleManagementMode")) {
        if (!IsSledChassis()) return VELMAR_ERR_NOT_SUPPORTED;
        // Here a failed read prints the message and comes back as VELMAR_ERR_FAILED whatever its
        // own status was, while the other two keys hand on the status in silence.
        if (scratchRead(key, v) != 0) {
            message(Channel::Error, kMsgCfgMgr);
            return VELMAR_ERR_FAILED;
        }
        // A stored value other than 0, 1 or 2 is not shown: out stays as it was and the status is
        // still 0.
        if (v.empty()) message(Channel::Error, kMsgCfgMgr);
        else if (v == "0" || v == "1" || v == "2") out = v;
        return 0;
    }
    if (equalNoCase(key, "SLED_SWITCH_config_id")) {
        if (!IsSledChassis()) return VELMAR_ERR_NOT_SUPPORTED;
        if (uint32_t s = scratchRead(key, v); s != 0) return s;
        // Exactly one character from 1 to 6 is accepted, so "3" is shown while "0", "7" and "12"
        // leave out unchanged.
        if (v.empty()) message(Channel::Error, kMsgCfgMgr);
        else if (v.size() == 1 && v[0] >= '1' && v[0] <= '6') out = v;
        return 0;
    }
    handled = false;
    return 0;
}

// The names of a tuning value stored as a number; the first name is that of the number `first`.
struct ValueNames {
    // The name at position i belongs to the number first + i. With first = 1, as for SMB, the
    // stored "2" is found at i = 1 and gives "SMBv2".
    int first;
    const char *names[3];
};
constexpr ValueNames kTlsNames{0, {"TLSv1.0+", "TLSv1.1+", "TLSv1.2+"}};
constexpr ValueNames kSmbNames{1, {"SMBv1", "SMBv2", "SMBv3"}};

// Tuning keys shown as stored (or by the name of the stored number).
struct CopyRule {
    // A row with sledOnly answers "not supported" off the sled chassis, before anything is read.
    // reportFailure governs the message for a failed read only; an empty value prints it in any
    // case. Both messages go to ch.
    const char *key;
    bool sledOnly;
    bool reportFailure;
    Channel ch;
    const ValueNames *names;
};
constexpr CopyRule kCopyRules[] = {
    {"BLADESLOT_NAME_use_dns_domain_name", false, true, Channel::Print, nullptr},
    {"SSH_chassis_name_prompt_enable", false, true, Channel::Error, nullptr},
    {"ZHC_customization", true, false, Channel::Print, nullptr},
    {"WEBSERVER_tls_version", false, true, Channel::Print, &kTlsNames},
    {"REPOSITORY_smb_version", false, false, Channel::Print, &kSmbNames},
};

uint32_t readCopyRule(const CopyRule &r, const std::string &key, std::string &out) {
    if (r.sledOnly && !IsSledChassis()) return VELMAR_ERR_NOT_SUPPORTED;
    std::string v;
    if (uint32_t s = scratchRead(key, v); s != 0) {
        if (r.reportFailure) message(r.ch, kMsgCfgMgr);
        return s;
    }
    if (v.empty()) {
        message(r.ch, kMsgCfgMgr);
        return 0;
    }
    // The raw value is stored first and replaced only if a name fits, so a number outside the
    // table is shown as it is. The comparison is on text: with the TLS names "1" becomes
    // "TLSv1.1+", but "01" stays "01".
    out = v;
    if (r.names != nullptr)
        for (int i = 0; i < 3; ++i)
            if (v == std::to_string(r.names->first + i)) out = r.names->names[i];
    return 0;
}

// The keys are tried in turn: the four plain ones, the family keys, the copy rules, FIPS mode, and
// last the network service for whatever is left. A new key with its own handling must be caught
// before that last step.
uint32_t readZulTuning(const ReadArgs &a, std::string &out) {
    const std::string &key = a.key;
    auto is = [&](const char *k) { return equalNoCase(key, k); };
    if (is("ZHC_TIME_timezone_offset") || is("ZHC_TIME_daylight_offset") || is("ZHC_FIRMWARE_default_cred_warning") ||
        is("ENFORCED_USERBLOCK_enable")) {
        std::string v;
        if (uint32_t s = scratchRead(key, v); s != 0) return s;
        if (v.empty()) message(Channel::Error, kMsgCfgMgr);
        else out = v;
        return 0;
    }
    bool handled = false;
    // The test is on handled, not on the status, because a family key may end with 0 or with an
    // error and both are final.
    if (uint32_t s = readFamilyTuning(key, out, handled); handled) return s;
    for (const CopyRule &r : kCopyRules)
        if (is(r.key)) return readCopyRule(r, key, out);
    // The mode is asked from GetFIPSMode instead of being read from the stored keys, and the
    // number is cut to three characters.
    if (is("ZHC_fips")) {
        uint32_t mode = 0;
        uint32_t s = GetFIPSMode(0, &mode);
        if (s != 0) {
            message(Channel::Print, kMsgCfgMgr);
            return s;
        }
        out = std::to_string(mode).substr(0, 3);
        return 0;
    }
    // The status and the list are handed on together, so readNetworkList decides what a failed
    // query means and picks the value for key out of the list.
    std::string list;
    uint32_t s = cfg::nicServiceList(NicGetZulTuningIndividualInfo, "tuning", key, list);
    return cfg::readNetworkList(s, list, true, Channel::Error, key, out);
}

// ---------------------------------------------------------------- cfgZulTuning: writes

uint32_t WriteFips(Request &r) {
    // Everything that can refuse the request comes before the prompt and the switch: the value 0,
    // any value other than 1, a mode that cannot be read, and a mode that is already on.
    if (r.value == "0") {
        VelmarError("The FIPS mode cannot be disabled via \"velmar config\" command. Use \"velmar zulresetcfg\" to "
                    "set to defaults.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (r.value != "1") return VELMAR_ERR_SYNTAX;
    uint32_t mode = 0;
    if (GetFIPSMode(r.sid, &mode) != 0) {
        VelmarError("%s", kMsgCfgMgr);
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (mode != 0) {
        VelmarError("FIPS mode is already enabled.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    // A check-only run ends here. It has passed the tests above but must neither wait for a key
    // nor restart the controller.
    if (CheckOnly()) return 0;
    // The remote interface gets no prompt: its request goes straight on to UpdateFIPSMode.
    const bool remote = VelmarGetOutputContext() == VELMAR_IF_REMOTE;
    if (!remote) {
        std::fputs("You are about to configure ZHC to operate on FIPS mode.\nFIPS mode operation cause ZHC to restart "
                   "in default configuration settings.\nPlease Press y to continue.Please press n to cancel. \n",
                   stdout);
        std::fflush(stdout);
        // A single key decides. Only y or Y goes on; n or N cancels, and any other key is refused
        // with a request to run the command again.
        const int key = getch();
        if (key == 'n' || key == 'N') {
            VelmarError("The configuration of FIPS Mode is cancelled.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        if (key != 'y' && key != 'Y') {
            VelmarError("The option shall be y or n. Please execute the command once again and enter the proper "
                        "option.");
            return VELMAR_ERR_REFUSED_STATE;
        }
        std::fputs("Updating the FIPS Mode...\n", stdout);
        std::fflush(stdout);
    }
    const uint32_t s = UpdateFIPSMode(r.sid, 1);
    if (s == 0) {
        // The switch succeeded: the controller restarts, and the command ends with success without its own line.
        VelmarPrint("The FIPS Mode is enabled. The ZHC is about to restart in default configuration settings. Please "
                    "wait...");
        // The text printed above already tells of the success, so this flag keeps the usual
        // success line from following it.
        cfgwrite::SetSuccessAnnounced(true);
        return 0;
    }
    // Status 5 gets its own advice about the logs and is returned as a refusal; other failures go
    // back to the caller with their own number.
    if (s == 5) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        VelmarPrint("Clear the logs (SEL, zullog/chassis log) and retry");
        return VELMAR_ERR_REFUSED_STATE;
    }
    return s;
}

// The first pass of the tuning rules; carried is set for the refusals that printed their own message.
uint32_t TuningFirstPass(Request &r, bool &carried) {
    // A branch that prints its own refusal and wants no status report after it must set this to
    // true before returning, since writeZulTuning reports each status for which it is false.
    carried = false;
    const bool sled = IsSledChassis();
    if (equalNoCase(r.key, "ZHC_RackStyleManagementMode")) {
        if (!sled) {
            VelmarError("%s", cfgwrite::kInvalidObjectName);
            carried = true;
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        // Leading zeros are dropped but the last character is always kept: "002" becomes "2" and
        // "000" becomes "0". An empty value passes through the loop unchanged and is made "0"
        // below.
        size_t p = 0;
        while (p + 1 < r.value.size() && r.value[p] == '0') ++p;
        r.value = r.value.substr(p);
        if (r.value.empty()) r.value = "0";
        return SetByNameChecked(r.sid, CFG_WAIT_SPECIAL, velmar::cfgq::specialWrite(), r.key, r.value);
    }
    // The chassis test is part of the match, so elsewhere this key is not refused here but goes on
    // to the general WritePair at the end.
    if (equalNoCase(r.key, "SLED_SWITCH_config_id") && sled) {
        // Changing the switch configuration asks for a privilege bit of its own in the caller's
        // mask.
        if ((VelmarGetPrivMask() & VELMAR_PRIV_SWITCH_CONFIG) == 0) {
            VelmarError("%s", VELMAR_MSG_PRIVILEGE);
            carried = true;
            return VELMAR_ERR_PRIVILEGE;
        }
        return SetByNameChecked(r.sid, CFG_WAIT_SPECIAL, velmar::cfgq::specialWrite(), r.key, r.value);
    }
    if (equalNoCase(r.key, "ZHC_FIRMWARE_default_cred_warning") || equalNoCase(r.key, "ENFORCED_USERBLOCK_enable"))
        return WriteKey(r.key, r.value);
    if (equalNoCase(r.key, "CHASSIS_LOGGING_zullog_enable")) {
        long n = 0;
        if (uint32_t s = validateLI(r.value.c_str(), &n, 1); s != 0) {
            VelmarError("%s", cfgwrite::kInvalidValue);
            carried = true;
            return s;
        }
        if (n > 1) return VELMAR_ERR_SYNTAX;
        // The sense is turned round for storage: a request for 1 stores "0", which
        // readFamilyTuning shows as "1" again.
        r.value = n == 0 ? "1" : "0";
        return WriteKey(r.key, r.value);
    }
    if (equalNoCase(r.key, "ZHC_fips")) return WriteFips(r);
    if (equalNoCase(r.key, "WEBSERVER_tls_version")) {
        static constexpr std::string_view kLevels[] = {"TLSv1.0+", "TLSv1.1+", "TLSv1.2+"};
        // The start value is -1 because 0 is a valid level. A level may be given as its number or
        // as its name in any letter case: "1" and "tlsv1.1+" both give 1.
        int level = -1;
        for (int i = 0; i < 3; ++i)
            if (r.value == std::to_string(i) || equalNoCase(r.value, kLevels[i])) level = i;
        if (level < 0) return VELMAR_ERR_SYNTAX;
        // From here on the request carries the number, whichever spelling was typed.
        r.value = std::to_string(level);
        return Effect([&] { return updateTLSConfig(r.sid, level); });
    }
    if (equalNoCase(r.key, "REPOSITORY_smb_version")) {
        static constexpr std::string_view kVersions[] = {"SMBv1", "SMBv2", "SMBv3"};
        // Versions count from 1, so 0 can mark "no match". "SMBv2" is found at i = 1 and gives
        // version 2, in step with kSmbNames on the reading side.
        int version = 0;
        for (int i = 0; i < 3; ++i)
            if (r.value == std::to_string(i + 1) || equalNoCase(r.value, kVersions[i])) version = i + 1;
        if (version == 0) return VELMAR_ERR_SYNTAX;
        r.value = std::to_string(version);
        char cur[10] = {0};
        // The stored version is compared first, so that asking for the one already in force
        // succeeds without disturbing the mounted share.
        if (GetCfgmgrProperty(r.row->cfgKey, cur, sizeof cur) != 0) return VELMAR_ERR_CONFIG_READ;
        if (r.value == cur) return 0;
        // The share is unmounted before the new version is stored. If that fails, its status is
        // returned and the key keeps its old value.
        if (uint32_t u = Effect([] { return UmountCurrentMount(); }); u != 0) return u;
        return WriteKey(r.key, r.value);
    }
    if (equalNoCase(r.key, "ZHC_customization")) {
        if (!sled) {
            VelmarError("%s", cfgwrite::kInvalidObjectName);
            carried = true;
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        if (r.value != "1" && r.value != "0") return VELMAR_ERR_SYNTAX;
        return WriteKey(r.key, r.value);
    }
    // Keys without a rule of their own are written through the class and property set named in the
    // group's row.
    return WritePair(r, r.groupRow->className, r.groupRow->propertySetName);
}

uint32_t writeZulTuning(Request &r) {
    // the two switches the second pass writes are checked before anything is written, and written once
    if (equalNoCase(r.key, "BLADESLOT_NAME_use_dns_domain_name")) {
        // The message is printed here, so this refusal returns directly and skips the status
        // report that follows the write.
        if (r.value != "1" && r.value != "0") {
            VelmarError("%s", cfgwrite::kInvalidValue);
            return VELMAR_ERR_INVALID_OBJECT;
        }
        const uint32_t s = SetByNameChecked(r.sid, CFG_WAIT_DEFAULT, velmar::cfgq::plain(), r.key, r.value);
        VelmarConfigCheckStatus(s, r.row->objectName);
        return s;
    }
    if (equalNoCase(r.key, "SSH_chassis_name_prompt_enable")) {
        // The privilege is tested before the value, so a caller without it gets the privilege
        // status even for a malformed value.
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        if (r.value != "1" && r.value != "0") return Tail(r, VELMAR_ERR_SYNTAX);
        return PlainWrite(r);
    }
    bool carried = false;
    const uint32_t s = TuningFirstPass(r, carried);
    if (!carried) VelmarConfigCheckStatus(s, r.row->objectName);
    return s;
}

// ---------------------------------------------------------------- cfgZulTuning: objects of one family

constexpr const char *kEnhancedLog = "cfgZulTuneEnhancedLog";
// tuningLeftOut loops over this list, but kTuningHidden names its entries one by one, so a new
// object needs a row there as well.
constexpr const char *kSledOnly[] = {"cfgZulTuneChassisMgmtAtServer", "cfgZulTuneSledNetworkUplink",
                                     "cfgZulTuneCustomizationEnable"};

constexpr HiddenObject kTuningHidden[] = {
    {HiddenWhere::OffSled, kSledOnly[0], 0},
    {HiddenWhere::OffSled, kSledOnly[1], 0},
    {HiddenWhere::OffSled, kSledOnly[2], 0},
    {HiddenWhere::OffBlade, kEnhancedLog, 0},
};

// The controller log switch exists on the blade enclosure only: elsewhere the write path does not find it.
bool tuningRowAbsent(const ConfigObjectEntry &row) {
    return std::string_view(row.objectName) == kEnhancedLog && !IsBladeEnclosure();
}

// The match is on the configuration key, not the object name, and depends neither on the chassis
// type nor on the location.
bool tuningNotHere(const ConfigObjectEntry &row, const BladeLoc &) {
    for (const char *k :
         {"ZHC_RackStyleManagementMode", "SLED_SWITCH_config_id", "ZHC_customization", "CHASSIS_LOGGING_zullog_enable"})
        if (equalNoCase(row.cfgKey, k)) return true;
    return false;
}

// The export of the remote interface leaves FIPS mode out.
bool tuningSkipUnread(const ConfigObjectEntry &row) {
    // Both conditions must hold: an export through another interface and an ordinary read through
    // the remote one are not affected.
    if (gVelmarConfigExportMark && gVelmarConfigCachedContext == VELMAR_IF_REMOTE &&
        equalNoCase(row.cfgKey, "ZHC_fips")) {
        velmar_debug_print("Skipping Fips mode for remote file operation.");
        return true;
    }
    return false;
}

bool tuningLeftOut(const ConfigObjectEntry &row, Form form, const BladeLoc &) {
    // Objects are left out of the settable form only. There, a chassis that is neither a sled
    // chassis nor a blade enclosure loses all four family objects.
    if (form != Form::Settable) return false;
    if (!IsSledChassis())
        for (const char *o : kSledOnly)
            if (equalNoCase(row.objectName, o)) return true;
    return !IsBladeEnclosure() && equalNoCase(row.objectName, kEnhancedLog);
}

// ---------------------------------------------------------------- cfgSerial

uint32_t readSerial(const ReadArgs &a, std::string &out) {
    uint32_t id = 0;
    VelmarGetSerialCfgmgrIndexFromName(a.key.c_str(), &id);
    char buf[129] = {};
    uint32_t s = get_srl_prop(VelmarGetSidValue(), id, buf, sizeof buf);
    // The last byte is forced to zero, so the assignment below ends inside the buffer even if all
    // 129 bytes were filled. The text is handed over together with the status, whether or not the
    // read succeeded.
    buf[sizeof buf - 1] = '\0';
    out = buf;
    return s;
}

uint32_t serialId(std::string_view key) {
    uint32_t id = 0;
    // The view need not end in a zero byte, so it is copied into a string before its characters go
    // to a C function.
    VelmarGetSerialCfgmgrIndexFromName(std::string(key).c_str(), &id);
    return id;
}

uint32_t writeSerial(Request &r) {
    uint32_t id = 0;
    // The property number must be known before anything is set, so a failed lookup ends the write
    // with its own status.
    if (uint32_t s = VelmarGetSerialCfgmgrIndexFromName(std::string(r.key).c_str(), &id); s != 0) return Tail(r, s);
    // A numeric baud rate is rewritten in plain decimal form: "0115200" becomes "115200". Text
    // that is not numeric is left as typed for the serial service to judge.
    if (equalNoCase(r.key, "SERIAL_baudrate") && isnumeric(r.value.c_str())) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", std::atoi(r.value.c_str()));
        r.value = buf;
    }
    return Tail(r, Effect([&] { return set_srl_prop(r.sid, id, r.value.c_str()); }));
}

// The serial-settings service checks the value it is given (after the rule above has normalised it).
uint32_t serialRule(const Request &r) { return check_srl_prop(serialId(r.key), r.value.c_str()); }

} // namespace

constinit const GroupBehaviour kZulTuning{
    .hidden = kTuningHidden,
    .rowAbsent = tuningRowAbsent,
    .read = readZulTuning,
    .write = writeZulTuning,
    .valueRule = nicSettingRule,
    .display = {.leftOut = tuningLeftOut, .skipUnread = tuningSkipUnread, .notHere = tuningNotHere},
    // the FIPS mode is turned on only after a confirmation on the terminal, and off only by a reset
    .notFromXmlFile = "cfgZulTuneFipsModeEnable"};

constinit const GroupBehaviour kSerial{.read = readSerial, .write = writeSerial, .valueRule = serialRule};

} // namespace velmar::cfggroup
