// feature: the extended storage on the SD media of the controllers: its state (-s), deactivation (-d), the
// repair of the local media (-r) and the hidden validation of the active or standby controller's media (-V).
// Activation and the change between standalone and redundant use are exported operations of the module.
#include <argtable2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "cfg_mgr.h"
#include "cmd_runner.h"
#include "fwupd_svc.h"
#include "nvext_svc.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

extern "C" {

// Runs the feature command for the extended storage: it parses and checks the options, then leads
// to a status report, a media validation, a deactivation or a repair. VelmarFeature is the entry;
// -V and -s branch off early, while -d and -r must first pass the privilege, name and EEPROM
// checks. The operations combine configuration keys, read through readKey, with the service's
// status record, read through readStatus, and finish turns their statuses into the command's
// result. VelmarActivateFeature and VelmarPromoteDemoteNVX are not called from VelmarFeature but
// write the same enable key. Media texts live in static buffers, one for each side.
void **VelmarFeatureInit(void);
void VelmarFeatureUninit(void **table);
const char *FormatLocalMediaError(const NvextStatusRecord *status);
const char *GetLocalMediaStatusText(void);
int GetCfgErrorText(uint32_t status, char *buffer);

} // extern "C"

// Each row gives the argtable type, the variable and the constructor call of one option. The list
// is expanded twice, for the option table and for fl_cnt, so an option added here reaches both.
#define FEATURE_OPTIONS(OPT)                                                                                           \
    OPT(arg_lit, fl_d, arg_lit0("d", nullptr, "deactivate"))                                                           \
    OPT(arg_lit, fl_s, arg_lit0("s", nullptr, "status"))                                                               \
    OPT(arg_str, fl_c, arg_str0("c", nullptr, "card", nullptr))                                                        \
    OPT(arg_lit, fl_r, arg_lit0("r", nullptr, "repair"))                                                               \
    OPT(arg_str, fl_V, arg_str0("V", nullptr, "Validate", nullptr))
VELMAR_OPTION_TABLE(fl, FEATURE_OPTIONS, 20)

extern "C" {
/* The entry count of the option table under the name the module has always exported. */
VELMAR_API int fl_cnt = (0 FEATURE_OPTIONS(VELMAR_KIT_COUNT_)) + 1;
}

namespace {

constexpr const char *kSource = "feature.cpp";
constexpr const char *kFeatureName = "ExtendedStorage";
// The first character of this key carries the state: '0' means not active and anything else
// active. VelmarPromoteDemoteNVX words a '1' as redundant use and other values as standalone use.
constexpr const char *kEnableKey = "SDCARD_extcfg_enabled";
// Also serves as a marker: deactivation and repair take the value "[UNDEFINED]" to mean that the
// feature is not active.
constexpr const char *kDateKey = "SDCARD_activated_datetime";
constexpr const char *kNameKey = "SDCARD_displayname";
constexpr const char *kIdentityKey = "SDCARD_activated_identity";
constexpr const char *kUndefined = "[UNDEFINED]";
constexpr const char *kNotActive = "The feature is not active on the chassis";
constexpr const char *kInProgress = "A previous operation is in progress, please try again later.";
constexpr const char *kUploadMount = "/mnt/nvx/upload";
// The multiplexer's EEPROM query and its answer while the controller's EEPROM cannot be read.
constexpr uint32_t kMuxEeprom = 14, kMuxEepromQuery = 13, kEepromUnavailable = 0x40;
// Configuration writes of the enable key: waits and qualifiers of deactivation, activation and change of use.
constexpr int kDeactivateWait = 20000, kActivateWait = 80000, kUseChangeWait = 40000;
constexpr CfgKeyQualifier kDeactivateQualifier{0, 0x4402u};
// The media texts are kept until the next call; their buffer holds the longest of them whole.
constexpr size_t kStatusBufferSize = 512, kMediaTextSize = 128, kCfgErrorSize = 64;

// Indexed by the state field of the status flags, so the order of the words must follow the values
// of that field.
constexpr const char *kStateWords[] = {"initial",  "running",      "idle",      "standby", "active",
                                       "degraded", "initializing", "promoting", "error"};
// Entries 1 to 11 are indexed directly by the error code, and mediaWord also picks entries 9, 10
// and 11 for three larger codes. Moving a word therefore changes the message of a code.
constexpr const char *kMediaWords[] = {
    "media ok",
    "media write protected",
    "media missing",
    "media bad partition table - deactivation followed by repair may be required",
    "media no chassis service tag",
    "media size less than 2GB",
    "media version mismatch",
    "media invalid",
    "media bound to another chassis - deactivation followed by repair may be required",
    "media data error",
    "media state query failed",
    "media has error",
};
// mediaWord uses fixed positions up to 11, so a word added or dropped must stop the build until
// that mapping has been adapted.
static_assert(std::size(kMediaWords) == 12);
// The error code a failed status read stands for: "media state query failed".
constexpr uint32_t kStateQueryFailed = 0x20;

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// One configuration key as text, or the preset when it cannot be read.
std::string readKey(const char *key, size_t size, const char *preset, uint32_t *status = nullptr) {
    // The buffer is filled at its full size and then cut at the first zero byte. Without the cut
    // the padding would remain in the string and comparisons such as the one with kUndefined would
    // fail.
    std::string buf(size, '\0');
    const uint32_t rc =
        cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, buf.data(), static_cast<uint32_t>(size));
    // The status is handed out on success as well as on failure, so a caller can tell a preset
    // from a value that was really stored.
    if (status != nullptr) *status = rc;
    if (rc != 0) return preset;
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// The status of the extended storage service; a read that fails stands for a media state query that failed.
NvextStatusRecord readStatus(bool *ok = nullptr) {
    char detail[NVEXT_DETAIL_SIZE] = {}, raw[sizeof(NvextStatusRecord)] = {};
    // The record starts zeroed, so after a failed read the flags stay 0 and only the two error
    // fields are set. Callers that test flags alone cannot tell this from a quiet system and need
    // the ok argument for that.
    NvextStatusRecord r{};
    const bool read = nvext_system_getstatus(detail, raw) == 0;
    // The service fills a plain byte buffer; copying the bytes avoids reading that buffer through
    // a pointer of another type.
    if (read) std::memcpy(&r, raw, sizeof r);
    else r.localError = r.peerError = kStateQueryFailed;
    if (ok != nullptr) *ok = read;
    return r;
}

// Gives nullptr for a code without a word, which includes 0. For example, 2 selects "media
// missing", 0x10 selects "media data error" just as 9 does, and 12 selects nothing.
const char *mediaWord(uint32_t code) {
    switch (code) {
    case 0x10: return kMediaWords[9];
    case 0x20: return kMediaWords[10];
    case 0x40: return kMediaWords[11];
    default: return code >= 1 && code <= 11 ? kMediaWords[code] : nullptr;
    }
}

// "<side> media bound to foreign service tag <tag>", "<side> <media word>" or "<side> media error unknown"
// into the side's static buffer; none when the media has no error.
template <size_t N>
const char *formatMediaError(char (&out)[kMediaTextSize], const char *side, bool foreign, const char (&tag)[N],
                             uint32_t error) {
    // A foreign tag wins over the error code, so it is reported even when the error is 0.
    if (foreign) {
        // The tag field may fill its array without a terminating zero, so the length is bounded by
        // the array size N.
        std::snprintf(out, sizeof out, "%s media bound to foreign service tag %.*s", side,
                      static_cast<int>(strnlen(tag, N)), tag);
        return out;
    }
    if (error == 0) return nullptr;
    // With side "local", error 2 gives "local media missing" and error 12 gives "local media error
    // unknown".
    if (const char *word = mediaWord(error)) std::snprintf(out, sizeof out, "%s %s", side, word);
    else std::snprintf(out, sizeof out, "%s media error unknown", side);
    return out;
}

const char *formatPeerMediaError(const NvextStatusRecord &status) {
    static char text[kMediaTextSize];
    return formatMediaError(text, "peer", (status.flags & NVEXT_FLAG_PEER_FOREIGN) != 0, status.peerForeignTag,
                            status.peerError);
}

// The caller must hold configuration administration.
VelmarStatus checkRight() {
    // The query answers 0 when the session holds the right; any other answer counts as a refusal.
    if (ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_CONFIG_ADMIN) == 0) return VELMAR_OK;
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

// -V active|standby: "pass", or the media's problem and "fail", for service tools.
VelmarStatus validate() {
    // The caller has seen -V, so the first value exists. It is compared with its exact case,
    // unlike the feature name given with -c.
    const std::string_view which = fl_V->sval[0];
    if (fl_c->count == 0 || !textkit::equalNoCase(fl_c->sval[0], kFeatureName) ||
        (which != "active" && which != "standby"))
        return syntax();
    if (VelmarStatus s = checkRight(); s != VELMAR_OK) return s;
    // The record is read before the tool below is run, so the verdict describes the state from
    // before that run.
    const NvextStatusRecord status = readStatus();
    system_rpc("nvxcli -s");
    const char *problem = nullptr;
    // The active side is judged by the local fields of the record and the standby side by the peer
    // fields. A missing peer has to be caught first, because its error field may be 0 and would
    // then read as a pass.
    if (which == "active") problem = FormatLocalMediaError(&status);
    else if ((status.flags & NVEXT_FLAG_PEER) == 0) problem = "standby ZHC absent";
    else problem = formatPeerMediaError(status);
    // The verdict is carried by the printed text; the status is VELMAR_OK for "pass" and for
    // "fail".
    if (problem == nullptr) VelmarPrint("\npass");
    else VelmarPrint("\nERROR: %s\n\nfail", problem);
    return VELMAR_OK;
}

// The option rules without -V; true when the combination is allowed.
bool optionsAllowed() {
    const bool d = fl_d->count > 0, r = fl_r->count > 0, s = fl_s->count > 0, c = fl_c->count > 0;
    // Without -s, a request needs -c and at least one of -d and -r. VelmarFeature relies on this
    // when it reads the first value of -c without looking at its count.
    if (!s && (!c || (!d && !r))) return false;
    // Without -s this rejects -d together with -r: d != r is then false and equals s. With -s it
    // rejects a single -d or -r, since both sides are true.
    if (s == (d != r)) return false;
    return !(s && c);
}

// The statuses of the operations as the command reports them.
VelmarStatus finish(const char *cmd, VelmarStatus rc) {
    // Statuses named here get their own message or are turned into a command status; the rest go
    // to the shared failure tail together with the command name.
    switch (rc) {
    case VELMAR_OK: return VELMAR_OK;
    case PLAT_ERR_NVEXT_BUSY: VelmarError("%s", kInProgress); return rc;
    case VELMAR_ERR_SYNTAX: return syntax();
    case PLAT_ERR_NVEXT_NO_MEDIA: VelmarError("No feature card inserted"); return rc;
    case PLAT_ERR_PRIVILEGE_SSN:
        // 0x2018 and 0x2E43 are the privilege error here; 0x1909 takes the failure tail.
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    default: return velmar::failureTail(cmd, kSource, __LINE__, rc);
    }
}

// Runs the service script's reprovision check, which reformats the local media; its result line (0: done).
unsigned long reprovisionMedia() {
    const char *argv[] = {NVEXT_SERVICE_SCRIPT, "check", "reprovision", NVEXT_REPROVISION_CONFIRMATION, nullptr};
    // Cleared first so that a value left by an earlier call is not taken for the cause when the
    // stream cannot be opened; if errno is still 0 then, EIO stands in, so the result is never 0.
    errno = 0;
    const velmar::File stream(
        popen_rpc(VelmarGetSidValue(), NVEXT_SERVICE_SCRIPT, const_cast<char *const *>(argv), "r"));
    if (!stream) return static_cast<unsigned long>(errno != 0 ? errno : EIO);
    // Preset to a failure, and set to it again when no line arrives, so a script that prints
    // nothing does not count as done.
    char line[128] = "1";
    if (std::fgets(line, sizeof line, stream.get()) == nullptr) {
        velmar::traceError(kSource, __LINE__, "NULL value encountered.\n");
        std::strcpy(line, "1");
    }
    return std::strtoul(line, nullptr, 10);
}

// The activation time as the status shows it: local time, or the stored text when it is no time.
std::string activationTime(const std::string &value) {
    // Base 0 accepts decimal as well as 0x notation. Text without a leading number, such as "?" or
    // "[UNDEFINED]", gives 0 and is shown as stored; 86400 gives "02 Jan 1970 - 00:00:00" when
    // local time is UTC.
    const unsigned long seconds = std::strtoul(value.c_str(), nullptr, 0);
    if (seconds == 0) return value;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[64];
    if (localtime_r(&t, &local) == nullptr || std::strftime(text, sizeof text, "%d %b %Y - %H:%M:%S", &local) == 0)
        return value;
    return text;
}

// Appends a formatted line to the status block; false when it does not fit the block.
template <typename... Values>
bool appendLine(std::string &block, const char *fmt, Values... values) {
    char line[kStatusBufferSize];
    const int n = std::snprintf(line, sizeof line, fmt, values...);
    // snprintf returns the length the line would have had, so a line cut at the buffer end is
    // refused too. With 500 characters in the block, a line of 11 still fits and one of 12 does
    // not. A refused line leaves the block as it was.
    if (n < 0 || block.size() + static_cast<size_t>(n) >= kStatusBufferSize) return false;
    block += line;
    return true;
}

} // namespace

extern "C" {

void **VelmarFeatureInit(void) { return fl_options.build(); }

void VelmarFeatureUninit(void **table) { fl_options.release(table); }

// Returns nullptr both for a null record and for media without an error. The text belongs to this
// function: callers must not free it, and must use it before the next call, which
// GetLocalMediaStatusText also makes.
const char *FormatLocalMediaError(const NvextStatusRecord *status) {
    static char text[kMediaTextSize];
    if (status == nullptr) return nullptr;
    return formatMediaError(text, "local", (status->flags & NVEXT_FLAG_LOCAL_FOREIGN) != 0, status->localForeignTag,
                            status->localError);
}

const char *GetLocalMediaStatusText(void) {
    const NvextStatusRecord status = readStatus();
    return FormatLocalMediaError(&status);
}

// Returns 0 when the buffer holds a text and 1 when it does not. The buffer must have room for
// kCfgErrorSize bytes, since that size is passed on without knowing the real one.
int GetCfgErrorText(uint32_t status, char *buffer) {
    if (buffer == nullptr || cfgErrorText(status, buffer, kCfgErrorSize) <= 0) return 1;
    // A text containing "()" is replaced by the one for PLAT_ERR_NVEXT_MEDIA, so the user sees the
    // general media error instead.
    if (std::strstr(buffer, "()") != nullptr && cfgErrorText(PLAT_ERR_NVEXT_MEDIA, buffer, kCfgErrorSize) <= 0)
        return 1;
    return 0;
}

VelmarStatus VelmarShowActiveFeatures(void) {
    const NvextStatusRecord status = readStatus();
    // The preset "0" makes an unreadable key look like an inactive feature, so the report ends
    // here without an error.
    if (readKey(kEnableKey, 520, "0").c_str()[0] == '0') {
        VelmarPrint("\t%s : %s\n", kFeatureName, kNotActive);
        return VELMAR_OK;
    }
    std::string state, use;
    if ((status.flags & NVEXT_FLAG_LOCAL_FOREIGN) == 0 && status.localError == 0) {
        // The state field is masked and shifted down to an index: 4 gives "active", and 9 or more
        // lies beyond the words and gives "unknown".
        const uint32_t index = (status.flags & NVEXT_STATE_MASK) >> NVEXT_STATE_SHIFT;
        state = index < std::size(kStateWords) ? kStateWords[index] : "unknown";
        const bool peer = (status.flags & NVEXT_FLAG_PEER) != 0;
        // A peer on its own is not enough for redundant use: its media must be neither foreign nor
        // in error, otherwise the use is "degraded". Without a peer it is "standalone".
        if (peer && (status.flags & NVEXT_FLAG_PEER_FOREIGN) == 0 && status.peerError == 0) use = "redundant";
        else use = peer ? "degraded" : "standalone";
    } else {
        // This reads the status anew, so the error seen above may be gone by now; the null check
        // covers that case.
        const char *text = GetLocalMediaStatusText();
        state = text != nullptr ? text : "";
        use = "error";
    }
    const std::string name = readKey(kNameKey, 64, "?");
    const std::string when = activationTime(readKey(kDateKey, 64, "?"));
    const std::string identity = readKey(kIdentityKey, 64, "0");
    std::string block;
    if (!appendLine(block, "\t%s = %s\n\tCurrent Status = %s, %s\n", "Feature Name", name.c_str(), use.c_str(),
                    state.c_str()) ||
        !appendLine(block, "\t%s = %s\n", "Date/time Activated", when.c_str()) ||
        !appendLine(block, "\t%s = %s\n", "Feature installed from SD-card serial number", identity.c_str())) {
        // The report is printed whole or not at all: when one line does not fit, the lines
        // gathered so far give way to a single failure line.
        block.clear();
        appendLine(block, "\t%s : %s\n", kFeatureName, "velmar command failed");
    }
    VelmarPrint("%s", block.c_str());
    return VELMAR_OK;
}

VelmarStatus VelmarDeactivateNVX(const char *name) {
    uint32_t rc = 0;
    const std::string when = readKey(kDateKey, 64, "", &rc);
    // The preset would pass for an active feature, so a failed read must leave before the
    // comparison.
    if (rc != 0) return rc;
    // Nothing to deactivate: refused, not reported as done.
    if (when == kUndefined) {
        VelmarError("%s: %s", name, kNotActive);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The session id goes along with the write, so the configuration layer checks the caller's
    // right itself, also when this exported function is called directly.
    rc = cfgSetByNameWithPrivCheck(VelmarGetSidValue(), kDeactivateWait, kDeactivateQualifier, kEnableKey, "0");
    if (rc == 0) VelmarPrint("The feature %s is deactivated on the chassis successfully", name);
    return rc;
}

VelmarStatus VelmarReprovisionFeature(const char *name) {
    // Holds the status of reading the date key. A failed read does not stop the repair, but its
    // status is what the function returns at the end.
    uint32_t final = 0;
    const std::string when = readKey(kDateKey, 128, "", &final);
    // The repair reformats the media, so it is refused as long as an activation date shows the
    // feature in use.
    if (final == 0 && when != kUndefined) {
        VelmarPrint("The %s feature must be disabled first. Please disable using:\n\tvelmar feature -d -c %s", name,
                    name);
        return VELMAR_ERR_REFUSED_STATE;
    }
    if ((readStatus().flags & NVEXT_FLAG_OPERATION_MASK) != 0) {
        VelmarError("%s", kInProgress);
        return VELMAR_ERR_BUSY;
    }
    // A failed read leaves all flags at 0, which would look like missing media; the read flag
    // keeps that from being reported as no card.
    bool read = false;
    if (const NvextStatusRecord fresh = readStatus(&read); read && (fresh.flags & NVEXT_FLAG_LOCAL_MEDIA) == 0)
        return PLAT_ERR_NVEXT_NO_MEDIA;
    if (reprovisionMedia() != 0) {
        // The media was not formatted: a failure, after its line.
        VelmarPrint("Failed to format the local SD media.");
        return VELMAR_ERR_REQUEST_FAILED;
    }
    VelmarPrint("The local SD media has been updated.");
    return final;
}

VelmarStatus VelmarActivateFeature(const char *name) {
    uint32_t rc = 0;
    const std::string enabled = readKey(kEnableKey, 64, "", &rc);
    if (rc != 0) return rc;
    if (enabled.c_str()[0] != '0') {
        VelmarError("%s: %s", name, "Feature already active");
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The media is checked before the key is written, so a foreign card or a media error refuses
    // the activation with its own text and leaves the configuration unchanged.
    if (const char *problem = GetLocalMediaStatusText()) {
        VelmarError("%s: %s", name, problem);
        return VELMAR_ERR_REFUSED_STATE;
    }
    rc = cfgSetByNameWithPrivCheck(VelmarGetSidValue(), kActivateWait, velmar::cfgq::specialWrite(), kEnableKey, "1");
    char text[kCfgErrorSize] = {};
    if (rc == 0) {
        VelmarPrint("The feature %s is activated on the chassis successfully", name);
    } else if (rc == PLAT_NVEXT_ACTIVATION_PROCEEDING) {
        VelmarPrint("The feature activation request is proceeding..\r\nUse the 'feature -s' command to verify "
                    "completion status, in a few minutes.");
        // The request was accepted and finishes later, so the caller gets success; the final
        // outcome shows only in the status report.
        rc = 0;
    } else if (GetCfgErrorText(rc, text) == 0) {
        VelmarError("%s: %s", "A feature activation error occurred", text);
    }
    return rc;
}

VelmarStatus VelmarPromoteDemoteNVX(const char *name, const char *use) {
    // Returns without a message, so the caller has to report the syntax error.
    if (use == nullptr) return VELMAR_ERR_SYNTAX;
    uint32_t rc = 0;
    const std::string enabled = readKey(kEnableKey, 64, "", &rc);
    if (rc != 0) return rc;
    if (enabled.c_str()[0] == '0') {
        VelmarError("%s: %s", name, kNotActive);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // Only the first characters are compared: with "1" stored, a request for "1" is refused as
    // already configured for redundant use.
    if (use[0] == enabled.c_str()[0]) {
        VelmarError("%s: Feature already configured for %s use", name, use[0] == '1' ? "redundant" : "standalone");
        return VELMAR_ERR_REFUSED_STATE;
    }
    rc = cfgSetByNameWithPrivCheck(VelmarGetSidValue(), kUseChangeWait, velmar::cfgq::specialWrite(), kEnableKey, use);
    char text[kCfgErrorSize] = {};
    // The error status is returned in either case; the message is added only when a text for it
    // can be found.
    if (rc == 0) VelmarPrint("%s: Feature reconfiguration successful", name);
    else if (GetCfgErrorText(rc, text) == 0) VelmarError("%s: %s", "A feature activation error occurred", text);
    return rc;
}

VelmarStatus VelmarFeature(int argc, char **argv) {
    // The fl_ options read below, and in validate and optionsAllowed, come from this table, so it
    // is set up first and stays in scope for the whole command.
    const velmar::OptionTable table(VelmarFeatureInit, VelmarFeatureUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (argc <= 1) return syntax();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // -V is handled ahead of the option rules because it brings its own, including its own
    // privilege check.
    if (fl_V->count > 0) return validate();
    if (!optionsAllowed()) return syntax();
    // The status report needs no configuration right, so it is served before checkRight.
    if (fl_s->count > 0) return finish(argv[0], VelmarShowActiveFeatures());
    if (VelmarStatus s = checkRight(); s != VELMAR_OK) return s;
    if (!textkit::equalNoCase(fl_c->sval[0], kFeatureName)) return syntax();
    // Asked before either operation changes anything: with the EEPROM unavailable, neither
    // deactivation nor repair is started.
    if (muxObjectOp(kMuxEeprom, kMuxEepromQuery, 0, 0) == kEepromUnavailable) {
        VelmarError("The EEPROM is unavailable. Contact Service.");
        return VELMAR_ERR_RESOURCES;
    }
    if (fl_d->count > 0) {
        // The upload mount is released before the storage is deactivated. The result is not looked
        // at, so deactivation goes on even when nothing was mounted there.
        const char *umount[] = {"umount", kUploadMount, nullptr};
        execv_rpc("/bin/umount", const_cast<char *const *>(umount), nullptr);
        return finish(argv[0], VelmarDeactivateNVX(kFeatureName));
    }
    // Only -r can arrive here: optionsAllowed demands exactly one of -d and -r when -s is absent,
    // and -s and -d have already returned.
    return finish(argv[0], VelmarReprovisionFeature(kFeatureName));
}

VelmarStatus VelmarFeatureHelp(void) {
    velmar::printHelpHead("feature", "feature card status and list the available features");
    VelmarPrint("velmar feature -s");
    VelmarPrint("velmar feature -d -c <featurename>");
    VelmarPrint("velmar feature -r -c ExtendedStorage");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-s : displays status of active features.");
    VelmarPrint("-d : deactivates specified feature.");
    VelmarPrint("-r : repair damaged/unformatted ExtendedStorage media.");
    VelmarPrint("     Note: repairs the SD media in the active ZHC cardslot");
    VelmarPrint("-c : <featurename> : must be one of the following values:");
    VelmarPrint("      ExtendedStorage (with -d, or -r)");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display the current status of all chassis features");
    VelmarPrint("  velmar feature -s\n");
    return VELMAR_OK;
}

} // extern "C"
