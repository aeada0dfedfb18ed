// Blade manager, continued: the servers' remote media (action 0x15 and the virtual-media state) and the
// storage-array blades (their configuration record, the fabric and configuration actions).
//
// Remote media: the vmedia facts of a server location hold the settled state (connected or disconnected), the
// end of the operation under way on the simulated clock (opUntil; "In Progress" until then), the image, the
// share user and a salted hash of the password (never the password). A server whose vmedia capable fact is 0
// has no virtual media. An image on a share whose host does not answer (host <name> reachable 0) or whose
// mount fails (share <location> mountStatus) ends disconnected, with the reason in lastError.
//
// Storage arrays: the storagearray facts of a blade's slot hold its data fabric, member and group settings
// and the outcome of its configuration run, which shows "in progress" until opUntil; the arraygroup facts
// hold each group's address, salted hashes of its passwords and its members.
#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "media_state.h"
#include "plat_info.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace {

constexpr const char *kMedia = "vmedia", *kArray = "storagearray", *kGroup = "arraygroup";
// How long the operations take, in milliseconds of the simulated clock.
constexpr int64_t kAttachMs = 15000, kDetachMs = 5000, kArrayConfigMs = 180000;

// A copy of a request that holds passwords, wiped when it goes away.
template <typename T>
struct Wiped {
    T block{};
    ~Wiped() { OPENSSL_cleanse(&block, sizeof block); }
};

std::string bounded(const char *text, size_t cap) { return std::string(text, strnlen(text, cap)); }

std::string dotted(const uint8_t a[4]) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

bool setUntil(const char *kind, const std::string &id, int64_t ms) {
    return sim::setFact(kind, id, "opUntil", std::to_string(sim::clockMs() + ms));
}

bool underWay(const char *kind, const std::string &id) { return sim::clockMs() < sim::factInt(kind, id, "opUntil", 0); }

bool keepSecret(const char *kind, const std::string &id, const char *field, const std::string &secret) {
    std::string salt, hash;
    if (!sim::hashSecret(secret, salt, hash)) return false;
    return sim::setFact(kind, id, (std::string(field) + "Salt").c_str(), sim::hexOf(salt)) &&
           sim::setFact(kind, id, (std::string(field) + "Hash").c_str(), sim::hexOf(hash));
}

bool secretKept(const char *kind, const std::string &id, const char *field, const std::string &secret) {
    return sim::secretMatches(secret, sim::bytesOfHex(sim::factOr(kind, id, std::string(field) + "Salt", "")),
                              sim::bytesOfHex(sim::factOr(kind, id, std::string(field) + "Hash", "")));
}

// Why an image path cannot be attached, from the share's host and mount facts; empty when it can.
std::string attachProblem(const std::string &path) {
    std::string host, share;
    if (path.rfind("//", 0) == 0) {
        const size_t hostEnd = path.find('/', 2);
        if (hostEnd == std::string::npos) return "The image path names no share.";
        host = path.substr(2, hostEnd - 2);
        share = path.substr(0, path.find('/', hostEnd + 1));
    } else if (const size_t colon = path.rfind(":/"); colon != std::string::npos && colon > 0) {
        host = path.substr(0, colon);
        share = path.substr(0, path.rfind('/'));
    } else {
        return "The image path names no share.";
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (sim::factInt("host", host, "reachable", 1) == 0) return "The share host " + host + " is not reachable.";
    if (sim::factInt("share", share, "mountStatus", 0) != 0) return "The share " + share + " could not be mounted.";
    return "";
}

} // namespace

namespace sim {

std::string hexOf(std::string_view bytes) { return textkit::hex(bytes); }

std::string bytesOfHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16));
    return out;
}

uint32_t remoteImageAction(const BladeLoc *loc, uint32_t sid, const char *data, uint32_t length) {
    if (uint32_t f = fault("bm_blade_actions_clt.21")) return f;
    if (uint32_t st = serverState(loc, true); st != 0) return st;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (data == nullptr || length != sizeof(RemoteImageRequest)) return PLAT_ERR_INVALID_VALUE;
    const std::string id = locText(loc);
    Wiped<RemoteImageRequest> held;
    RemoteImageRequest &request = held.block;
    std::memcpy(&request, data, sizeof request);
    // What the server received, the password only as given or not.
    journal("event", "remote image request",
            nlohmann::json{{"location", id},
                           {"action", request.action},
                           {"user", bounded(request.user, sizeof request.user)},
                           {"image", bounded(request.imagePath, sizeof request.imagePath)},
                           {"password", request.password[0] != '\0'}}
                .dump());
    if (factInt(kMedia, id, "capable", 1) == 0) return PLAT_ERR_OPERATION_UNSUPPORTED;
    if (underWay(kMedia, id)) return PLAT_ERR_BM_VMEDIA_IN_PROGRESS;
    if (request.action > REMOTE_IMAGE_DEPLOY) return PLAT_ERR_INVALID_VALUE;
    Tx tx;
    bool ok = true;
    if (request.action == REMOTE_IMAGE_DISCONNECT) {
        ok = setFact(kMedia, id, "state", "disconnected") && setFact(kMedia, id, "image", "") &&
             setFact(kMedia, id, "user", "") && setFact(kMedia, id, "passwordSalt", "") &&
             setFact(kMedia, id, "passwordHash", "") && setFact(kMedia, id, "lastError", "") &&
             setUntil(kMedia, id, kDetachMs);
        journal("event", "remote image disconnect", id);
    } else {
        const std::string path = bounded(request.imagePath, sizeof request.imagePath);
        const std::string problem = attachProblem(path);
        ok = setFact(kMedia, id, "state", problem.empty() ? "connected" : "disconnected") &&
             setFact(kMedia, id, "image", path) &&
             setFact(kMedia, id, "user", bounded(request.user, sizeof request.user)) &&
             keepSecret(kMedia, id, "password", bounded(request.password, sizeof request.password)) &&
             setFact(kMedia, id, "lastError", problem) && setUntil(kMedia, id, kAttachMs);
        journal("event", request.action == REMOTE_IMAGE_DEPLOY ? "remote image deploy" : "remote image connect",
                id + " " + path);
    }
    if (!ok) return kStoreFailure;
    return tx.commit() ? 0 : kStoreFailure;
}

void storageArrayConfigInfo(uint32_t slot, StorageArrayConfig &config) {
    const std::string id = std::to_string(slot);
    config.fabric = static_cast<uint32_t>(factInt(kArray, id, "fabric", BM_ARRAY_FABRIC_B));
    textkit::copyBounded(config.memberName, sizeof config.memberName, factOr(kArray, id, "memberName", ""));
    textkit::copyBounded(config.memberIp, sizeof config.memberIp, factOr(kArray, id, "memberIp", ""));
    textkit::copyBounded(config.groupName, sizeof config.groupName, factOr(kArray, id, "groupName", ""));
    textkit::copyBounded(config.groupIp, sizeof config.groupIp, factOr(kArray, id, "groupIp", ""));
    config.state =
        underWay(kArray, id) ? BM_ARRAY_STATE_IN_PROGRESS : static_cast<uint32_t>(factInt(kArray, id, "state", 0));
    textkit::copyBounded(config.errorText, sizeof config.errorText,
                         config.state == BM_ARRAY_STATE_FAILED ? factOr(kArray, id, "errorText", "") : "");
}

} // namespace sim

namespace {

// The first configuration of an array: it joins or creates its group, and the run shows in progress for the
// minutes it takes. A refused group (already there, unknown, another address, a wrong password) ends the run
// failed with the reason.
uint32_t configureArray(const std::string &id, const StorageArrayConfigRequest &request) {
    StorageArrayConfig current{};
    sim::storageArrayConfigInfo(static_cast<uint32_t>(std::stoul(id)), current);
    if ((current.state == BM_ARRAY_STATE_IN_PROGRESS || current.state == BM_ARRAY_STATE_COMPLETED) &&
        current.memberName[0] != '\0')
        return PLAT_ERR_BM_ARRAY_CONFIGURED;
    const std::string member = bounded(request.memberName, sizeof request.memberName);
    const std::string group = bounded(request.groupName, sizeof request.groupName);
    const std::string password = bounded(request.groupPassword, sizeof request.groupPassword);
    if (member.empty() || group.empty() || password.empty()) return PLAT_ERR_INVALID_VALUE;
    const std::string groupIp = dotted(request.groupIp);
    sim::Tx tx;
    std::string problem;
    bool ok = true;
    if (request.newGroup != 0) {
        if (sim::fact(kGroup, group, "ip")) problem = "Group " + group + " already exists.";
        else
            ok = sim::setFact(kGroup, group, "ip", groupIp) && keepSecret(kGroup, group, "password", password) &&
                 keepSecret(kGroup, group, "adminPassword",
                            bounded(request.adminPassword, sizeof request.adminPassword)) &&
                 sim::setFact(kGroup, group, "members", member);
    } else if (!sim::fact(kGroup, group, "ip")) {
        problem = "Group " + group + " does not exist.";
    } else if (sim::factOr(kGroup, group, "ip", "") != groupIp) {
        problem = "Group " + group + " has another group IP address.";
    } else if (!secretKept(kGroup, group, "password", password)) {
        problem = "The group password of group " + group + " is not correct.";
    } else {
        ok = sim::setFact(kGroup, group, "members", sim::factOr(kGroup, group, "members", "") + "," + member);
    }
    ok = ok && sim::setFact(kArray, id, "memberName", member) &&
         sim::setFact(kArray, id, "memberIp", dotted(request.memberIp)) &&
         sim::setFact(kArray, id, "memberMask", dotted(request.memberMask)) &&
         sim::setFact(kArray, id, "memberGateway", dotted(request.memberGateway)) &&
         sim::setFact(kArray, id, "groupName", group) && sim::setFact(kArray, id, "groupIp", groupIp) &&
         sim::setFact(kArray, id, "state",
                      std::to_string(problem.empty() ? BM_ARRAY_STATE_COMPLETED : BM_ARRAY_STATE_FAILED)) &&
         sim::setFact(kArray, id, "errorText", problem) && setUntil(kArray, id, kArrayConfigMs);
    sim::journal("event", "storage array configuration started",
                 nlohmann::json{{"slot", id},
                                {"member", member},
                                {"group", group},
                                {"newGroup", request.newGroup},
                                {"adminPassword", request.adminPassword[0] != '\0'}}
                     .dump());
    if (!ok) return sim::kStoreFailure;
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

uint32_t AbsGetVMediaStatus(const BladeLoc *loc) {
    if (uint32_t f = sim::fault("AbsGetVMediaStatus")) return f;
    const std::string id = sim::locText(loc);
    if (id.empty() || sim::factInt(kMedia, id, "capable", 1) == 0) return VMEDIA_STATE_UNSUPPORTED;
    if (underWay(kMedia, id)) return VMEDIA_STATE_IN_PROGRESS;
    return sim::factOr(kMedia, id, "state", "disconnected") == "connected" ? VMEDIA_STATE_CONNECTED
                                                                           : VMEDIA_STATE_DISCONNECTED;
}

uint32_t bm_blade_actions(uint32_t slot, uint32_t action, uint32_t sid, const void *data, uint32_t size) {
    if (uint32_t f = sim::fault("bm_blade_actions")) return f;
    if (uint32_t f = sim::fault("bm_blade_actions." + std::to_string(action))) return f;
    if (slot == 0 || slot > _gPlatInfo()->numServerSlots || MMSIsBrumbold(static_cast<int>(slot)) == 0)
        return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = std::to_string(slot);
    const int64_t status = sim::factInt("slot", id, "status", 0);
    if (status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS) return PLAT_ERR_EXTENSION_SLOT;
    if (sim::factInt("server", id, "lockdown", 0) != 0) return PLAT_ERR_LOCKDOWN;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_SERVER_ADMIN); r != 0) return r;
    if (data == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (action == BM_ACTION_ARRAY_FABRIC && size == sizeof(uint32_t)) {
        uint32_t fabric = 0;
        std::memcpy(&fabric, data, sizeof fabric);
        if (fabric != BM_ARRAY_FABRIC_A && fabric != BM_ARRAY_FABRIC_B) return PLAT_ERR_INVALID_VALUE;
        if (!sim::setFact(kArray, id, "fabric", std::to_string(fabric))) return sim::kStoreFailure;
        sim::journal("event", "storage array fabric selected", id + " " + (fabric == 0 ? "A" : "B"));
        return 0;
    }
    if (action == BM_ACTION_ARRAY_CONFIG && size == sizeof(StorageArrayConfigRequest)) {
        Wiped<StorageArrayConfigRequest> held;
        std::memcpy(&held.block, data, sizeof held.block);
        return configureArray(id, held.block);
    }
    return PLAT_ERR_INVALID_VALUE;
}

} // extern "C"
