// Extended storage service: the SD media of the controllers. The settled state is the flags word of the fact
// extendedStorage chassis status with the media's error codes and foreign service tags beside it; an operation
// under way (activation, change of use, reformat) is its end on the simulated clock (opUntil) and the service
// state it shows meanwhile (opState). Activation, deactivation and the change of use follow the configuration
// manager's writes of SDCARD_extcfg_enabled; the reformat is the service script's reprovision check.
#include "nvext_svc.h"

#include <cstring>
#include <string>

#include "media_state.h"
#include "plat_info.h"
#include "store.h"
#include "text_kit.h"

namespace {

constexpr const char *kKind = "extendedStorage", *kId = "chassis";
constexpr const char *kEnableKey = "SDCARD_extcfg_enabled";
constexpr const char *kDateKey = "SDCARD_activated_datetime";
constexpr const char *kIdentityKey = "SDCARD_activated_identity";
constexpr const char *kUndefined = "[UNDEFINED]";
// How long the service takes, in milliseconds of the simulated clock.
constexpr int64_t kActivationMs = 60000, kUseChangeMs = 10000, kReformatMs = 20000;

uint32_t settledFlags() { return static_cast<uint32_t>(sim::factInt(kKind, kId, "status", 0)); }
uint32_t localError() { return static_cast<uint32_t>(sim::factInt(kKind, kId, "errors", 0)); }
uint32_t peerError() { return static_cast<uint32_t>(sim::factInt(kKind, kId, "peerErrors", 0)); }
bool operationUnderWay() { return sim::clockMs() < sim::factInt(kKind, kId, "opUntil", 0); }

bool setFlags(uint32_t flags) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", flags);
    return sim::setFact(kKind, kId, "status", text);
}

bool setState(uint32_t state) { return setFlags((settledFlags() & ~NVEXT_STATE_MASK) | (state << NVEXT_STATE_SHIFT)); }

// An operation that shows the state until its end on the simulated clock.
bool startOperation(uint32_t state, int64_t ms) {
    return sim::setFact(kKind, kId, "opUntil", std::to_string(sim::clockMs() + ms)) &&
           sim::setFact(kKind, kId, "opState", std::to_string(state));
}

bool localMediaUsable(uint32_t flags) {
    return (flags & NVEXT_FLAG_LOCAL_MEDIA) != 0 && (flags & NVEXT_FLAG_LOCAL_FOREIGN) == 0 && localError() == 0;
}

// The standby controller's media can take part: the standby controller is there and its media is usable.
bool peerMediaUsable(uint32_t flags) {
    const std::string active = std::to_string(sim::factInt("chassis", "chassis", "activeZhc", 1));
    const bool standby =
        _gPlatInfo()->numControllers > 1 && sim::factInt("zhcunit", active == "1" ? "2" : "1", "present", 0) != 0;
    return standby && (flags & NVEXT_FLAG_PEER_FOREIGN) == 0 && peerError() == 0;
}

// Redundant use ("1") lets the peer take part; standalone use leaves it out.
bool setUse(std::string_view value) {
    const uint32_t flags = settledFlags();
    return setFlags(value[0] == '1' ? flags | NVEXT_FLAG_PEER : flags & ~NVEXT_FLAG_PEER);
}

} // namespace

extern "C" {

uint32_t nvext_restore_qorfaddress_files(void) {
    if (uint32_t f = sim::fault("nvext_restore_qorfaddress_files")) return f;
    sim::journal("event", "address files restored");
    return 0;
}

uint32_t nvext_system_getstatus(char record[584], char status[48]) {
    if (record == nullptr || status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("nvext_system_getstatus")) return f;
    std::memset(record, 0, NVEXT_DETAIL_SIZE);
    NvextStatusRecord r{};
    r.flags = settledFlags();
    if (operationUnderWay()) {
        const auto state = static_cast<uint32_t>(sim::factInt(kKind, kId, "opState", NVEXT_STATE_INITIALIZING));
        r.flags = (r.flags & ~(NVEXT_STATE_MASK | NVEXT_FLAG_OPERATION_MASK)) | (state << NVEXT_STATE_SHIFT) |
                  NVEXT_FLAG_OPERATION;
    }
    r.localError = localError();
    r.peerError = peerError();
    textkit::copyBounded(r.localForeignTag, sizeof r.localForeignTag, sim::factOr(kKind, kId, "localForeignTag", ""));
    textkit::copyBounded(r.peerForeignTag, sizeof r.peerForeignTag, sim::factOr(kKind, kId, "peerForeignTag", ""));
    std::memcpy(status, &r, sizeof r);
    return 0;
}

} // extern "C"

namespace sim {

std::optional<uint32_t> nvextEnableWrite(std::string_view key, std::string_view value) {
    if (key != kEnableKey) return std::nullopt;
    if (operationUnderWay()) return PLAT_ERR_NVEXT_BUSY;
    const std::string current = cfgGet(kEnableKey).value_or("0");
    // the use it has already: nothing to start, stop or record
    if (value == current) return 0;
    const bool active = !current.empty() && current[0] != '0';
    const bool wanted = !value.empty() && value[0] != '0';
    const uint32_t flags = settledFlags();
    uint32_t answer = 0;
    Tx tx;
    bool ok = true;
    if (!wanted) {
        ok = cfgSet(kDateKey, kUndefined) && setState(NVEXT_STATE_IDLE);
        journal("event", "extended storage deactivated");
    } else if (!active) {
        // The local media must be present, bound to this chassis and without error.
        if (!localMediaUsable(flags)) return PLAT_ERR_NVEXT_MEDIA;
        if (value[0] == '1' && !peerMediaUsable(flags)) return PLAT_ERR_NVEXT_MEDIA;
        ok = cfgSet(kDateKey, std::to_string(controllerTime())) &&
             cfgSet(kIdentityKey, factOr(kKind, kId, "cardSerial", "0")) && setState(NVEXT_STATE_ACTIVE) &&
             setUse(value) && startOperation(NVEXT_STATE_INITIALIZING, kActivationMs);
        journal("event", "extended storage activation started");
        answer = PLAT_NVEXT_ACTIVATION_PROCEEDING;
    } else if (value[0] != current[0]) {
        // Redundant use needs the standby controller's media.
        if (value[0] == '1' && !peerMediaUsable(flags)) return PLAT_ERR_NVEXT_MEDIA;
        ok = setUse(value) && startOperation(NVEXT_STATE_PROMOTING, kUseChangeMs);
        journal("event", value[0] == '1' ? "extended storage promoted to redundant use"
                                         : "extended storage demoted to standalone use");
    }
    if (!ok || !cfgSet(kEnableKey, value)) return kStoreFailure;
    journal("cfgchange", kEnableKey, "0");
    return tx.commit() ? answer : kStoreFailure;
}

std::string nvextServiceScript(const std::vector<std::string> &args) {
    // "check reprovision <confirmation>": reformat the local media of the inactive feature.
    if (args.size() != 4 || args[1] != "check" || args[2] != "reprovision")
        return "usage: nvextd check reprovision N\n";
    const std::string enabled = cfgGet(kEnableKey).value_or("0");
    const uint32_t flags = settledFlags();
    if (args[3] != NVEXT_REPROVISION_CONFIRMATION || (!enabled.empty() && enabled[0] != '0') || operationUnderWay() ||
        (flags & NVEXT_FLAG_LOCAL_MEDIA) == 0 || localError() == NVEXT_MEDIA_WRITE_PROTECTED)
        return "1\n";
    Tx tx;
    const bool ok = setFlags(flags & ~NVEXT_FLAG_LOCAL_FOREIGN) && setFact(kKind, kId, "errors", "0") &&
                    setFact(kKind, kId, "localForeignTag", "") && startOperation(NVEXT_STATE_INITIALIZING, kReformatMs);
    journal("event", "local extended storage media formatted");
    return ok && tx.commit() ? "0\n" : "1\n";
}

} // namespace sim
