// Firmware update service: the update targets (fwtarget facts and the present servers), their updates moving
// through their states over the simulated clock, the update-package components (hxp facts), the operation
// multiplexer's busy objects (muxobject facts). A target's version lives where sim/fw_versions.h says; a
// finished update writes its image's version there. A bind or start records the location (without credentials)
// in the journal. An update's chassis-log records are written at the steps they report: "started" (SUP0516, with
// the image's version) when it starts, "completed successfully" (SUP0518) or "failed" (SUP0519) when its timeline
// ends; a cancelled update has no record of an end. An image carries its version in its first line,
// "VFW <version>"; the start reads it from the upload the remote host left under the controller root's /fwupd, or
// from the simulated network's file servers (sim/tftp_sim.h) for a TFTP or FTP location. An image without that line is not recognized; one the servers do
// not have fails its transfer. Facts "fwimage <file name>" (version, failState, failCode) describe an image by
// its name in place of its bytes.
#include "fwupd_svc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "fw_versions.h"
#include "module_health.h"
#include "plat_info.h"
#include "power_state.h"
#include "store.h"
#include "text_kit.h"
#include "tftp_sim.h"

namespace {

constexpr uint8_t kZhcType[16] = FWUP_TYPE_ZHC_BYTES;
constexpr uint8_t kServerType[16] = FWUP_TYPE_SERVER_BYTES;
constexpr uint8_t kIomInfType[16] = FWUP_TYPE_IOMINF_BYTES;
constexpr uint8_t kKvmType[16] = FWUP_TYPE_KVM_BYTES;

// The fields of every id of one fact kind, read at once.
using Fields = std::map<std::string, std::string>;
using KindFacts = std::map<std::string, Fields>;

KindFacts loadKind(std::string_view kind) {
    KindFacts out;
    for (auto &[id, fields] : sim::factsOfKind(kind)) out[id] = Fields(fields.begin(), fields.end());
    return out;
}

std::string field(const Fields &f, const char *name, const char *def = "") {
    auto it = f.find(name);
    return it == f.end() ? def : it->second;
}

int64_t fieldInt(const Fields &f, const char *name, int64_t def) {
    auto it = f.find(name);
    return it == f.end() || it->second.empty() ? def : std::strtoll(it->second.c_str(), nullptr, 0);
}

// One target of the inventory: its fact id ("zhc-active", "server-3", "iominf-1", "kvm") and its kind. A ZHC's
// module number is its unit (slot) number; a server's is its slot and its location code its sub-slot.
struct Target {
    std::string id;
    std::string kind;
    uint8_t module = 0;
    uint8_t attributes = 1;
    uint8_t locationCode = 0;
    uint8_t standby = 0;
};

struct Timing {
    int64_t transfer, verify, flash, reset;
};

// Where an update of a target or component stands now.
struct Phase {
    bool running = false;
    uint32_t state = FWUP_STATE_READY; // target state word
    uint32_t code = HXP_STATUS_READY;  // component status code
};

std::string baseName(const std::string &url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// The owner of the chassis-log record still to come of an update (sim::chassisLogAt).
std::string updateLogOwner(std::string_view kind, const std::string &id) {
    return "fwupdate:" + std::string(kind) + ":" + id;
}

// What an update learns from its image when it starts: the version the image carries, or the state (and the
// component status code) it ends in because the image cannot be taken.
struct ImageVerdict {
    std::string version;
    uint32_t failState = 0, failCode = 0;
};

// The version of an image's first line "VFW <version>" (letters, digits, '.', '-', '_'; at most 32), else "".
std::string imageVersion(const std::string &bytes) {
    static constexpr std::string_view kHead = "VFW ";
    if (bytes.compare(0, kHead.size(), kHead) != 0) return {};
    const size_t end = bytes.find_first_of("\r\n", kHead.size());
    const std::string version = bytes.substr(kHead.size(), end == std::string::npos ? end : end - kHead.size());
    const bool valid = !version.empty() && version.size() <= 32 &&
                       version.find_first_not_of("0123456789.-_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
                           std::string::npos;
    return valid ? version : std::string();
}

// The controller carries its own IOM infrastructure image: the file "iominf" of its own TFTP server, which the
// update of an IOM infrastructure device names as tftp://127.0.0.1/iominf. Its version is the one the controller
// keeps every such device at ("" when it holds none, or one without a version line: then none needs an update).
std::string carriedIomInfVersion() {
    const std::optional<std::string> image = sim::tftpFile("127.0.0.1", "iominf");
    return image ? imageVersion(*image) : std::string();
}

// The image of a location: the upload of a file:// location, the file a simulated server holds for a tftp:// or
// ftp:// one (an FTP location's user name and password are not part of the file's name).
ImageVerdict examineImage(const std::string &url) {
    std::string bytes;
    bool fetched = false;
    if (url.rfind("file://", 0) == 0) {
        fetched = sim::readControllerFile(url.substr(7), bytes);
    } else {
        std::string rest = url.substr(url.find("://") + 3);
        if (url.rfind("ftp://", 0) == 0)
            if (const size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
        const size_t slash = rest.find('/');
        fetched =
            slash != std::string::npos && sim::tftpFetch(rest.substr(0, slash), rest.substr(slash + 1), bytes) == 0;
    }
    if (!fetched) return {"", FWUP_STATE_TRANSFER_FAILED, HXP_STATUS_TRANSFER_FAILED};
    const std::string version = imageVersion(bytes);
    if (version.empty()) return {"", FWUP_STATE_IMAGE_NOT_RECOGNIZED, HXP_STATUS_IMAGE_NOT_RECOGNIZED};
    return {version, 0, 0};
}

// What an update of an image ends in: an image described by its name (facts "fwimage <file name>") stands in for
// what its bytes said when the update started.
ImageVerdict verdictOf(const std::string &url, const ImageVerdict &read) {
    auto df = sim::factFields("fwimage", baseName(url));
    if (df.empty()) return read;
    const Fields described(df.begin(), df.end());
    return {field(described, "version"), static_cast<uint32_t>(fieldInt(described, "failState", 0)),
            static_cast<uint32_t>(fieldInt(described, "failCode", 0))};
}

// The timeline of an update, in milliseconds after its start: the ends of its transfer (none for an upload), its
// verification, the writing of the image and, for a ZHC, the reset (the end of the update). An image that fails its
// transfer ends after it, one that cannot be taken after its verification.
struct Steps {
    int64_t transfer, verify, flash, end;
};

Steps stepsOf(const Timing &timing, const std::string &url, uint32_t failState, bool zhc) {
    Steps s{};
    s.transfer = url.rfind("file://", 0) == 0 ? 0 : timing.transfer;
    s.verify = s.transfer + (failState != FWUP_STATE_TRANSFER_FAILED ? timing.verify : 0);
    s.flash = s.verify + (failState == 0 ? timing.flash : 0);
    s.end = s.flash + (failState == 0 && zhc ? timing.reset : 0);
    return s;
}

// What an update is: the fact that holds it (kind, id), a ZHC's or not, and the module as the chassis log names it.
struct Update {
    const char *kind;
    std::string id;
    bool zhc;
    std::string name, fqdd;
};

// Records an update's start and what its image holds (inside the caller's transaction), with its chassis-log
// records: its start now (when the image names a version), its completion or failure when its timeline ends.
bool startUpdate(const Update &u, const Timing &timing, int64_t now, const std::string &image,
                 const ImageVerdict &read) {
    const ImageVerdict v = verdictOf(image, read);
    const int64_t end = now + stepsOf(timing, image, v.failState, u.zhc).end;
    return sim::setFact(u.kind, u.id, "updateStart", std::to_string(now)) &&
           sim::setFact(u.kind, u.id, "updateImage", image) &&
           sim::setFact(u.kind, u.id, "updateVersion", read.version) &&
           sim::setFact(u.kind, u.id, "updateFailState", std::to_string(read.failState)) &&
           sim::setFact(u.kind, u.id, "updateFailCode", std::to_string(read.failCode)) &&
           (v.version.empty() || sim::chassisLogAdd("SUP0516", {u.name, v.version}, u.fqdd) != 0) &&
           sim::chassisLogAt(end, updateLogOwner(u.kind, u.id), "end", v.failState == 0 ? "SUP0518" : "SUP0519",
                             {u.name}, u.fqdd);
}

// The controller's own text of a time, as the last firmware update keeps it ("Mon Dec 14 10:32:05 2026").
std::string updateTimeText(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tmv {};
    char text[64] = "";
    if (localtime_r(&t, &tmv) == nullptr || std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &tmv) == 0)
        return "NA";
    return text;
}

// Where the version of a target lives (sim/fw_versions.h).
struct VersionPlace {
    std::string kind, id, field;
};

std::string peerUnit(int active) { return active == 1 ? "2" : "1"; }

VersionPlace versionPlace(const std::string &target) {
    const int active = GetActiveZHCSlotId();
    if (target == "zhc-active") return {"zhcunit", std::to_string(active), "fwVersion"};
    if (target == "zhc-standby") return {"zhcunit", peerUnit(active), "fwVersion"};
    if (target.rfind("server-", 0) == 0) return {"server", target.substr(7), "bladeFwVer"};
    return {"fwtarget", target, "version"};
}

std::string targetVersion(const std::string &target, const char *def = "") {
    const VersionPlace p = versionPlace(target);
    return sim::factOr(p.kind, p.id, p.field, def);
}

// The four version texts of an inventory entry: the version cut at its first three dots.
void splitVersion(const std::string &version, char (&texts)[4][33]) {
    size_t from = 0;
    for (int k = 0; k < 4 && from <= version.size(); ++k) {
        size_t dot = k < 3 ? version.find('.', from) : std::string::npos;
        if (dot == std::string::npos) dot = version.size();
        textkit::copyBounded(texts[k], sizeof texts[k], version.substr(from, dot - from));
        from = dot + 1;
    }
}

// What the service knows in one call: the targets in inventory order with their fact fields, the package
// components and the timing of an update.
struct Snapshot {
    std::vector<Target> targets;
    KindFacts fw, hxp;
    Timing timing{};

    explicit Snapshot(bool withTargets = true) {
        auto tf = sim::factFields("fwupdate", "timing");
        const Fields t(tf.begin(), tf.end());
        timing = {fieldInt(t, "transferMs", 20000), fieldInt(t, "verifyMs", 10000), fieldInt(t, "flashMs", 60000),
                  fieldInt(t, "resetMs", 30000)};
        if (!withTargets) return;
        fw = loadKind("fwtarget");
        // The active ZHC, the standby ZHC, IOM infrastructure devices, the KVM, then one target per present
        // server (the servers come from the server facts, so every command agrees).
        const auto active = static_cast<uint8_t>(GetActiveZHCSlotId());
        targets.push_back({"zhc-active", "zhc", active, 1, 0, 0});
        if (!ZHC_Cap_IsSingleZHC() && fieldInt(fw["zhc-standby"], "present", 1) != 0)
            targets.push_back({"zhc-standby", "zhc", static_cast<uint8_t>(active == 1 ? 2 : 1), 2, 0, 2});
        const uint32_t ioms = _gPlatInfo()->numIoms;
        const std::string carried = ioms > 0 ? carriedIomInfVersion() : std::string();
        for (uint32_t n = 1; n <= ioms; ++n) {
            const std::string id = "iominf-" + std::to_string(n);
            auto it = fw.find(id);
            if (it == fw.end() || !it->second.count("version")) continue;
            // A device needs an update (attribute bit 0) while its version is not the one the controller carries.
            const uint8_t attr = !carried.empty() && field(it->second, "version") != carried ? 1 : 0;
            targets.push_back({id, "iominf", static_cast<uint8_t>(n), attr, static_cast<uint8_t>(0x33 + n), 0});
        }
        if (fw.count("kvm") && fw["kvm"].count("version")) targets.push_back({"kvm", "kvm", 1, 1, 0, 0});
        for (const std::string &loc : sim::factIds("server")) {
            if (sim::factInt("server", loc, "present", 0) == 0) continue;
            const BladeLoc *l = mms_blade_str_to_clt(loc.c_str());
            if (l != nullptr) targets.push_back({"server-" + loc, "server", l->slot, 1, l->subSlot, 0});
        }
        if (targets.size() > FWUP_INVENTORY_MAX) targets.resize(FWUP_INVENTORY_MAX);
    }

    void loadComponents() { hxp = loadKind("hxp"); }

    const Target *target(const std::string &id) const {
        for (const Target &t : targets)
            if (t.id == id) return &t;
        return nullptr;
    }

    // Where an update started at updateStart stands on its timeline (stepsOf). A finished one is settled into the
    // store: the new version and, for a ZHC, the time of the last update (the time the update ended); the final
    // state.
    Phase phase(const char *kind, const std::string &id, bool zhc) {
        Fields &f = (std::string_view(kind) == "hxp" ? hxp : fw)[id];
        Phase p;
        const int64_t start = fieldInt(f, "updateStart", -1);
        if (start < 0) {
            const int64_t last = fieldInt(f, "lastResult", -1);
            if (last >= 0) {
                p.state = static_cast<uint32_t>(last);
                p.code = static_cast<uint32_t>(fieldInt(f, "lastCode", HXP_STATUS_READY));
            }
            return p;
        }
        const std::string url = field(f, "updateImage");
        const ImageVerdict v =
            verdictOf(url, {field(f, "updateVersion"), static_cast<uint32_t>(fieldInt(f, "updateFailState", 0)),
                            static_cast<uint32_t>(fieldInt(f, "updateFailCode", 0))});
        const Steps steps = stepsOf(timing, url, v.failState, zhc);
        const int64_t t = sim::clockMs() - start;
        p.running = true;
        if (t < steps.transfer) {
            p.state = FWUP_STATE_TRANSFER;
            p.code = HXP_STATUS_TRANSFER;
            return p;
        }
        if (t < steps.verify) {
            p.state = FWUP_STATE_VERIFYING;
            p.code = HXP_STATUS_VERIFYING;
            return p;
        }
        if (t < steps.flash) {
            p.state = FWUP_STATE_IN_PROGRESS;
            p.code = HXP_STATUS_IN_PROGRESS;
            return p;
        }
        if (t < steps.end) {
            p.state = FWUP_STATE_RESETTING;
            p.code = HXP_STATUS_IN_PROGRESS;
            return p;
        }
        p.running = false;
        p.state = v.failState != 0 ? v.failState : FWUP_STATE_COMPLETED;
        p.code = v.failState == 0 ? HXP_STATUS_COMPLETED : v.failCode;
        if (p.code == 0) p.code = HXP_STATUS_FAILED;
        sim::Tx tx;
        if (v.failState == 0) {
            const VersionPlace place =
                std::string_view(kind) == "hxp" ? VersionPlace{"hxp", id, "version"} : versionPlace(id);
            if (!v.version.empty()) sim::setFact(place.kind, place.id, place.field, v.version);
            if (zhc) sim::cfgSet("ZHC_FIRMWARE_last_update", updateTimeText(sim::controllerTimeAt(start + steps.end)));
        }
        sim::setFact(kind, id, "lastResult", std::to_string(p.state));
        sim::setFact(kind, id, "lastCode", std::to_string(p.code));
        sim::setFact(kind, id, "updateStart", "-1");
        if (tx.commit()) {
            f["updateStart"] = "-1";
            f["lastResult"] = std::to_string(p.state);
            f["lastCode"] = std::to_string(p.code);
        }
        sim::journal("fwupdate", "finished " + id, std::to_string(p.state));
        return p;
    }

    Phase targetPhase(const Target &t) { return phase("fwtarget", t.id, t.kind == "zhc"); }

    bool anyTargetRunning(const std::string &except = "") {
        for (const Target &t : targets)
            if (t.id != except && targetPhase(t).running) return true;
        return false;
    }

    bool anyComponentRunning() {
        if (hxp.empty()) loadComponents();
        for (auto &[id, f] : hxp)
            if (phase("hxp", id, false).running) return true;
        return false;
    }
};

// An update of a target, named as the chassis log names the module: a ZHC by its unit, a server by its location,
// with its controller's FQDD.
Update updateOf(const Target &t) {
    if (t.kind == "zhc") {
        const std::string unit = std::to_string(t.module);
        return {"fwtarget", t.id, true, "zhc-" + unit, sim::moduleFqdd({sim::ModuleKind::kZhc, unit})};
    }
    if (t.kind == "server") return {"fwtarget", t.id, false, t.id, "Kyvra.Embedded.1-1#Slot." + t.id.substr(7)};
    if (t.kind == "kvm") return {"fwtarget", t.id, false, t.id, sim::moduleFqdd({sim::ModuleKind::kKvm, ""})};
    return {"fwtarget", t.id, false, t.id, ""};
}

void fill(FwupdateInventoryEntry &e, const Target &t) {
    std::memset(&e, 0, sizeof e);
    splitVersion(targetVersion(t.id), e.versionText);
    e.moduleNumber = t.module;
    e.attributes = t.attributes;
    e.locationCode = t.locationCode;
    e.standbyMark = t.standby;
    const uint8_t *type = t.kind == "zhc"      ? kZhcType
                          : t.kind == "server" ? kServerType
                          : t.kind == "iominf" ? kIomInfType
                                               : kKvmType;
    std::memcpy(e.entityType, type, 16);
}

// The fact id of the target an entry stands for, from the entry's first 20 bytes (what callers hand back).
std::string idOf(const FwupdateInventoryEntry *e) {
    if (e == nullptr) return {};
    if (std::memcmp(e->entityType, kZhcType, 16) == 0) return e->attributes == 1 ? "zhc-active" : "zhc-standby";
    if (std::memcmp(e->entityType, kIomInfType, 16) == 0) return "iominf-" + std::to_string(e->moduleNumber);
    if (std::memcmp(e->entityType, kKvmType, 16) == 0) return "kvm";
    if (std::memcmp(e->entityType, kServerType, 16) == 0) {
        const BladeLoc loc{e->moduleNumber, e->locationCode};
        const char *text = mms_blade_clt_to_str(&loc);
        return text ? std::string("server-") + text : std::string();
    }
    return {};
}

// The URL of a location buffer (a leading 0 byte, then the URL).
std::string urlOf(const char *location, uint16_t length) {
    if (location == nullptr) return {};
    const char *url = location[0] == '\0' ? location + 1 : location;
    return std::string(url, strnlen(url, length));
}

// The location as it may be recorded: an FTP location loses its user name and password.
std::string redacted(const std::string &url) {
    if (url.rfind("ftp://", 0) != 0) return url;
    const size_t at = url.rfind('@');
    if (at == std::string::npos) return url;
    return "ftp://" + url.substr(at + 1);
}

bool validScheme(const std::string &url) {
    for (const char *s : {"tftp://", "ftp://", "file://"})
        if (url.rfind(s, 0) == 0 && url.size() > std::strlen(s)) return true;
    return false;
}

// The file of a file:// URL under the controller root.
std::string uploadFile(const std::string &url) {
    if (url.rfind("file://", 0) != 0) return {};
    return sim::hostPath(url.substr(7));
}

// An object is busy while its busy fact is set or until the clock reaches its busyUntil fact.
bool muxBusy(uint32_t object) {
    auto ff = sim::factFields("muxobject", std::to_string(object));
    if (ff.empty()) return false;
    const Fields f(ff.begin(), ff.end());
    return fieldInt(f, "busy", 0) != 0 || (f.count("busyUntil") && fieldInt(f, "busyUntil", 0) > sim::clockMs());
}

bool mayUpdate(uint32_t mask) { return (mask & VELMAR_PRIV_CONFIG_ADMIN) != 0; }

// The refusal of a target busy with an update, or 0.
uint32_t busyStatus(Snapshot &snap, const std::string &id) {
    if (const Target *t = snap.target(id); t && snap.targetPhase(*t).running) return FWUP_ERR_TARGET_BUSY;
    if (snap.anyTargetRunning(id)) return FWUP_ERR_OTHER_TARGET_BUSY;
    if (snap.anyComponentRunning()) return FWUP_ERR_PACKAGE_BUSY;
    if (id.rfind("zhc", 0) == 0 && muxBusy(29)) return FWUP_ERR_MUX_BUSY;
    return 0;
}

const char *generationName(int64_t code) {
    switch (code) {
    case 8: return "Kyvra";
    case 11: return "Kyvra6";
    case 17: return "Kyvra7";
    case 33: return "Kyvra8";
    case 49: return "Kyvra9";
    default: return "Kyvra";
    }
}

} // namespace

extern "C" {

uint32_t fup_inventorycount(uint32_t *count, const FwupdateInventoryQuery *query) {
    if (count == nullptr || query == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_inventorycount")) return f;
    *count = static_cast<uint32_t>(Snapshot().targets.size());
    return 0;
}

uint32_t fup_inventory(FwupdateInventoryEntry *entries, uint32_t max, const FwupdateInventoryQuery *query) {
    if (entries == nullptr || query == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_inventory")) return f;
    sim::settleFirmwareUpdates();
    const std::vector<Target> all = Snapshot().targets;
    for (uint32_t i = 0; i < max && i < all.size(); ++i) fill(entries[i], all[i]);
    return 0;
}

uint32_t fup_status(const FwupdateInventoryEntry *entry, uint32_t record[3]) {
    if (entry == nullptr || record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_status")) return f;
    const std::string id = idOf(entry);
    Snapshot snap;
    if (const Target *t = snap.target(id)) {
        const Phase p = snap.targetPhase(*t);
        record[0] = p.state;
        record[1] = 0;
        record[2] = 0;
        return 0;
    }
    return PLAT_ERR_FWUP_UNKNOWN_TARGET;
}

uint32_t fup_bind(uint32_t mask, const FwupdateInventoryEntry *entry, const char *location, uint16_t length) {
    if (entry == nullptr || location == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_bind")) return f;
    const std::string id = idOf(entry);
    Snapshot snap;
    if (snap.target(id) == nullptr) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    if (!mayUpdate(mask)) return FWUP_ERR_PRIVILEGE;
    if (uint32_t b = busyStatus(snap, id)) return b;
    const std::string url = urlOf(location, length);
    if (!validScheme(url) || url.rfind("file://", 0) == 0) return PLAT_ERR_FWUP_BAD_LOCATION;
    if (!sim::setFact("fwtarget", id, "pending", redacted(url))) return sim::kStoreFailure;
    sim::journal("fwupdate", "bind " + id, redacted(url));
    return 0;
}

uint32_t fup_reserve(uint32_t mask, const FwupdateInventoryEntry *entry, uint32_t, uint32_t size, char *text,
                     uint32_t textSize) {
    if (entry == nullptr || text == nullptr || textSize == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_reserve")) return f;
    const std::string id = idOf(entry);
    Snapshot snap;
    if (snap.target(id) == nullptr) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    if (!mayUpdate(mask)) return FWUP_ERR_PRIVILEGE;
    if (uint32_t b = busyStatus(snap, id)) return b;
    if (size == 0 || size > sim::factInt("fwupdate", "limits", "maxImageBytes", 128ll << 20))
        return PLAT_ERR_FWUP_NO_ROOM;
    const std::string url = sim::factOr("fwupdate", "limits", "reserveUrl", "file:///fwupd/fwupd_image.bin");
    if (url.size() >= textSize) return PLAT_ERR_FWUP_NO_ROOM;
    if (!sim::setFact("fwupdate", "service", "reserved", url)) return sim::kStoreFailure;
    std::memcpy(text, url.c_str(), url.size() + 1);
    sim::journal("fwupdate", "reserve " + id, url + " " + std::to_string(size));
    return 0;
}

uint32_t fup_is_update_in_progress(uint32_t *flag) {
    if (flag == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_is_update_in_progress")) return f;
    *flag = Snapshot().anyTargetRunning() ? 1u : 0u;
    return 0;
}

uint32_t fup_map_entity_to_clt(BladeLoc *location, const FwupdateInventoryEntry *entry) {
    if (location == nullptr || entry == nullptr) return sim::kNotFound;
    const std::string id = idOf(entry);
    if (id.rfind("server-", 0) != 0) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    const BladeLoc *l = mms_blade_str_to_clt(id.c_str() + 7);
    if (l == nullptr) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    *location = *l;
    return 0;
}

const char *fup_map_entity_to_loc_str(const FwupdateInventoryEntry *entry) {
    static char text[16];
    const std::string id = idOf(entry);
    textkit::copyBounded(text, sizeof text, id.rfind("server-", 0) == 0 ? id.c_str() + 7 : "");
    return text;
}

uint32_t fup_cancel(uint32_t mask, const FwupdateInventoryEntry *entry) {
    if (entry == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_cancel")) return f;
    const std::string id = idOf(entry);
    Snapshot snap;
    if (snap.target(id) == nullptr) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    if (!mayUpdate(mask)) return FWUP_ERR_PRIVILEGE;
    if (const Target *t = snap.target(id)) {
        const Phase p = snap.targetPhase(*t);
        // Once the image is being written the update can no longer be stopped.
        if (p.running && (p.state == FWUP_STATE_IN_PROGRESS || p.state == FWUP_STATE_RESETTING))
            return PLAT_ERR_FWUP_CANNOT_CANCEL;
        sim::Tx tx;
        sim::setFact("fwtarget", id, "pending", "");
        if (p.running) {
            sim::setFact("fwtarget", id, "updateStart", "-1");
            sim::setFact("fwtarget", id, "lastResult", std::to_string(FWUP_STATE_NOT_IN_PROGRESS));
            sim::chassisLogDrop(updateLogOwner("fwtarget", id)); // a stopped update neither completes nor fails
        }
        if (!tx.commit()) return sim::kStoreFailure;
        sim::journal("fwupdate", "cancel " + id, p.running ? "stopped" : "idle");
    }
    return 0;
}

uint32_t fup_connect(uint32_t mask, const FwupdateInventoryEntry *entry) {
    if (entry == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_connect")) return f;
    const std::string id = idOf(entry);
    Snapshot snap;
    if (snap.target(id) == nullptr) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    if (!mayUpdate(mask)) return FWUP_ERR_PRIVILEGE;
    if (uint32_t b = busyStatus(snap, id)) return b;
    const std::string url = sim::factOr("fwupdate", "service", "reserved", "");
    struct stat st {};
    if (url.empty() || ::stat(uploadFile(url).c_str(), &st) != 0) return PLAT_ERR_FWUP_NO_RESERVATION;
    if (!sim::setFact("fwtarget", id, "pending", url)) return sim::kStoreFailure;
    sim::journal("fwupdate", "connect " + id, url);
    return 0;
}

uint32_t fup_initialize(uint32_t mask, const char *location, uint16_t length) {
    if (location == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_initialize")) return f;
    if (!mayUpdate(mask)) return FWUP_ERR_PRIVILEGE;
    const std::string url = urlOf(location, length);
    if (!validScheme(url)) return PLAT_ERR_FWUP_BAD_LOCATION;
    struct stat st {};
    if (url.rfind("file://", 0) == 0 && ::stat(uploadFile(url).c_str(), &st) != 0) return PLAT_ERR_FWUP_IMAGE_MISSING;
    std::vector<std::string> started;
    sim::Tx tx;
    const int64_t now = sim::clockMs();
    Snapshot snap;
    std::map<std::string, ImageVerdict> images; // each image bound is read once
    bool ok = true;
    for (const Target &t : snap.targets) {
        const std::string pending = field(snap.fw[t.id], "pending");
        if (pending.empty()) continue;
        auto image = images.find(pending);
        if (image == images.end()) image = images.emplace(pending, examineImage(pending)).first;
        ok = startUpdate(updateOf(t), snap.timing, now, pending, image->second) &&
             sim::setFact("fwtarget", t.id, "pending", "") && ok;
        started.push_back(t.id);
    }
    if (started.empty()) return PLAT_ERR_FWUP_NOTHING_BOUND;
    if (!ok) return sim::kStoreFailure;
    if (!tx.commit()) return sim::kStoreFailure;
    std::string list;
    for (const std::string &s : started) list += (list.empty() ? "" : " ") + s;
    sim::journal("fwupdate", "initialize " + list, redacted(url));
    return 0;
}

uint32_t fup_productname(const FwupdateInventoryEntry *entry, char *name, uint32_t size) {
    if (entry == nullptr || name == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("fup_productname")) return f;
    const std::string id = idOf(entry);
    if (Snapshot().target(id) == nullptr) return PLAT_ERR_FWUP_UNKNOWN_TARGET;
    std::string text;
    if (id.rfind("server-", 0) == 0) {
        const std::string loc = id.substr(7);
        text = "Zenhub." + sim::factOr("server", loc, "bladeModel", "Server") + "." +
               generationName(sim::factInt("server", loc, "kyvraGeneration", 0)) + "." + targetVersion(id, "1.00");
    } else {
        text = "Zenhub." + id + "." + targetVersion(id, "1.00");
    }
    return sim::copyOut(text, name, size);
}

uint32_t muxObjectOp(uint32_t object, uint32_t op, uint32_t, uint32_t) {
    if (uint32_t f = sim::fault("muxObjectOp")) return f;
    if (op != 8) return 0;
    return muxBusy(object) ? 1u : 0u;
}

// ---------------------------------------------------------------- update-package components

uint32_t getUpdateStatus(uint32_t *index, uint32_t *status) {
    if (index == nullptr || status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("getUpdateStatus")) return f;
    const std::string last = sim::factOr("hxpservice", "chassis", "lastIndex", "");
    *index = last.empty() ? 0 : static_cast<uint32_t>(std::strtoul(last.c_str(), nullptr, 10));
    *status = 0;
    if (!last.empty()) {
        Snapshot snap(false);
        snap.loadComponents();
        *status = snap.phase("hxp", last, false).code;
    }
    return 0;
}

} // extern "C"

namespace {

// A component record with its FQDD, version and display name texts behind it (a text that is not set has
// offset 0).
HxpComponentRecord *makeRecord(const std::string &id, const Fields &f) {
    const std::string fqdd = field(f, "fqdd"), version = field(f, "version"), name = field(f, "name");
    const size_t size = sizeof(HxpComponentRecord) + fqdd.size() + version.size() + name.size() + 3;
    auto *r = static_cast<HxpComponentRecord *>(std::calloc(1, size));
    if (r == nullptr) return nullptr;
    r->index = static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10));
    r->present = fieldInt(f, "present", 1) != 0 ? 1 : 0;
    r->type = static_cast<uint8_t>(fieldInt(f, "type", 0));
    uint32_t at = sizeof(HxpComponentRecord);
    auto place = [&](const std::string &text, bool set, uint32_t &offset) {
        if (!set) return;
        offset = at;
        std::memcpy(reinterpret_cast<char *>(r) + at, text.c_str(), text.size() + 1);
        at += static_cast<uint32_t>(text.size() + 1);
    };
    place(fqdd, !fqdd.empty(), r->fqddOffset);
    place(version, f.count("version") != 0, r->versionOffset);
    place(name, !name.empty(), r->nameOffset);
    return r;
}

std::string componentByFqdd(const KindFacts &components, const char *fqdd) {
    for (const auto &[id, f] : components)
        if (field(f, "fqdd") == fqdd) return id;
    return {};
}

} // namespace

extern "C" {

uint32_t getAllHxpFWUpComponents(uint32_t *count, HxpComponentRecord ***records) {
    if (count == nullptr || records == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("getAllHxpFWUpComponents")) return f;
    *count = 0;
    *records = nullptr;
    sim::settleFirmwareUpdates();
    const auto components = sim::factsOfKind("hxp");
    if (components.empty()) return 0;
    auto **array = static_cast<HxpComponentRecord **>(std::calloc(components.size(), sizeof(HxpComponentRecord *)));
    if (array == nullptr) return sim::kStoreFailure;
    for (size_t i = 0; i < components.size(); ++i) {
        const auto &[id, fields] = components[i];
        array[i] = makeRecord(id, Fields(fields.begin(), fields.end()));
        if (array[i] == nullptr) {
            for (size_t j = 0; j < i; ++j) std::free(array[j]);
            std::free(array);
            return sim::kStoreFailure;
        }
    }
    *count = static_cast<uint32_t>(components.size());
    *records = array;
    return 0;
}

uint32_t getHxpFWUpComponentByFQDD(const char *fqdd, HxpComponentRecord **record) {
    if (fqdd == nullptr || record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("getHxpFWUpComponentByFQDD")) return f;
    *record = nullptr;
    sim::settleFirmwareUpdates();
    const KindFacts components = loadKind("hxp");
    const std::string id = componentByFqdd(components, fqdd);
    if (id.empty()) return PLAT_ERR_FWUP_UNKNOWN_COMPONENT;
    *record = makeRecord(id, components.at(id));
    return *record ? 0 : sim::kStoreFailure;
}

uint32_t getLastStatusByFQDD(const char *fqdd, uint32_t *code) {
    if (fqdd == nullptr || code == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("getLastStatusByFQDD")) return f;
    Snapshot snap(false);
    snap.loadComponents();
    const std::string id = componentByFqdd(snap.hxp, fqdd);
    if (id.empty()) return PLAT_ERR_FWUP_UNKNOWN_COMPONENT;
    *code = snap.phase("hxp", id, false).code;
    return 0;
}

uint32_t updateComponentsByIndex(uint32_t count, const uint32_t *indexes, const char *location, const char *user,
                                 const char *password, uint32_t mode, uint32_t option) {
    if (indexes == nullptr || location == nullptr || count == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("updateComponentsByIndex")) return f;
    const std::string url = location;
    if (url.empty() || !validScheme(url)) return PLAT_ERR_FWUP_NO_IMAGE;
    struct stat st {};
    if (url.rfind("file://", 0) == 0 && ::stat(uploadFile(url).c_str(), &st) != 0) return PLAT_ERR_FWUP_IMAGE_MISSING;
    Snapshot snap;
    if (snap.anyComponentRunning() || snap.anyTargetRunning()) return FWUP_ERR_PACKAGE_BUSY;
    std::vector<std::string> ids;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(indexes[i]);
        auto it = snap.hxp.find(id);
        if (it == snap.hxp.end() || fieldInt(it->second, "present", 0) == 0 || !it->second.count("type"))
            return PLAT_ERR_FWUP_UNKNOWN_COMPONENT;
        ids.push_back(id);
    }
    sim::Tx tx;
    const int64_t now = sim::clockMs();
    const ImageVerdict image = examineImage(url);
    std::string list;
    bool ok = true;
    for (const std::string &id : ids) {
        const Fields &c = snap.hxp[id];
        const Update u{"hxp", id, false, field(c, "name", field(c, "fqdd").c_str()), field(c, "fqdd")};
        ok = startUpdate(u, snap.timing, now, redacted(url), image) && ok;
        list += (list.empty() ? "" : " ") + id;
    }
    ok = sim::setFact("hxpservice", "chassis", "lastIndex", ids.front()) && ok;
    if (option == HXP_OPTION_FORCE_SERVERS_OFF) ok = sim::serversForcedOff() && ok;
    if (!ok || !tx.commit()) return sim::kStoreFailure;
    // The credentials travel to the image server only; the record says whether there were any.
    const bool credentials = (user && *user) || (password && *password);
    sim::journal("fwupdate", "package update " + list,
                 redacted(url) + " mode=" + std::to_string(mode) + " option=" + std::to_string(option) +
                     (credentials ? " credentials=given" : ""));
    if (option == HXP_OPTION_FORCE_SERVERS_OFF) sim::journal("fwupdate", "servers forced off for the update");
    // The service takes the uploaded image over (its own process removes the transfer file).
    if (url.rfind("file://", 0) == 0) ::unlink(uploadFile(url).c_str());
    return 0;
}

} // extern "C"

namespace sim {

void settleFirmwareUpdates() {
    bool due = false;
    for (const char *kind : {"fwtarget", "hxp"})
        forEachFact(kind, [&](std::string_view, std::string_view field, std::string_view value) {
            if (field == "updateStart" && !value.empty() && value != "-1") due = true;
        });
    if (!due) return;
    Snapshot snap;
    for (const Target &t : snap.targets) snap.targetPhase(t);
    snap.anyComponentRunning();
}

bool firmwareUpdateRunning(std::string_view target) {
    Snapshot snap;
    const Target *t = snap.target(std::string(target));
    return t != nullptr && snap.targetPhase(*t).running;
}

bool zhcFirmwareUpdateRunning() {
    if (factInt("zhc", "chassis", "fwUpdateInProgress", 0) != 0) return true;
    Snapshot snap;
    for (const Target &t : snap.targets)
        if (t.kind == "zhc" && snap.targetPhase(t).running) return true;
    return false;
}

std::string zhcShortVersion(std::string_view full) {
    const size_t first = full.find('.');
    const size_t second = first == std::string_view::npos ? first : full.find('.', first + 1);
    return std::string(full.substr(0, second));
}

std::string zhcUnitVersion(std::string_view unit) {
    settleFirmwareUpdates();
    return factOr("zhcunit", unit, "fwVersion", "");
}

} // namespace sim
