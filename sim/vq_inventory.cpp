// Provisioning-controller inventory: what the servers' Kestrow Controllers answer. A server's firmware
// inventory is the component set its vq fact names (vq <loc> set, default "standard"): the vqcomp facts
// "<set>/<i>" in index order. An installed component whose versionOf field names a version of the server takes
// it from where that version lives (bios: bladeBIOSver, kyvra: bladeFwVer; sim/fw_versions.h), so an update
// of the server controller shows in the inventory too. Component names are vqname facts, by component id or
// by "<vendor>:<device>:<sub-vendor>". A server answers as its facts say: absent, an extension slot, its
// controller not ready, vq <loc> status (the provisioning controller not enabled, not supported), vq <loc>
// commandFailed. WS-Management enumerations: KTRX_SoftwareIdentity (the same components) and KTRX_SystemView
// (the server's facts). No server is contacted; bulk and single requests are journalled (kind "vq").
#include "vq_inventory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "fw_versions.h"
#include "plat_info.h"
#include "store.h"
#include "text_kit.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string fieldOf(const Fields &f, std::string_view name) {
    for (const auto &[k, v] : f)
        if (k == name) return v;
    return {};
}

// The components of a set in index order, each with its fields.
std::vector<Fields> componentsOf(const std::string &set) {
    std::vector<std::pair<long, Fields>> found;
    const std::string prefix = set + "/";
    for (auto &[id, fields] : sim::factsOfKind("vqcomp")) {
        if (id.rfind(prefix, 0) != 0) continue;
        found.emplace_back(std::strtol(id.c_str() + prefix.size(), nullptr, 10), std::move(fields));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Fields> out;
    for (auto &[index, fields] : found) out.push_back(std::move(fields));
    return out;
}

// The version a component shows: the server's own version it names, or its version field.
std::string componentVersion(const std::string &loc, const Fields &c) {
    const std::string of = fieldOf(c, "versionOf");
    if (of == "bios") return sim::factOr("server", loc, "bladeBIOSver", "");
    if (of == "kyvra") {
        sim::settleFirmwareUpdates();
        return sim::factOr("server", loc, "bladeFwVer", "");
    }
    return fieldOf(c, "version");
}

// What one server answers: the status, the result word and its inventory as a property list.
struct Answer {
    uint32_t status = 0;
    uint32_t result = 0;
    std::string list;
    std::vector<Fields> components;
};

// The outcome of asking the server at the location, before its inventory is read.
uint32_t serverStatus(const BladeLoc &loc, std::string &id) {
    const char *text = mms_blade_clt_to_str(&loc);
    if (text == nullptr || loc.slot > _gPlatInfo()->numServerSlots) return sim::kNotFound;
    id = text;
    BladeSlotInfo slot{};
    if (loc.subSlot == 0 && bm_get_blade_slot_info(loc.slot, &slot) == 0 &&
        (slot.slotStatus == SLOT_STATUS_EXTENSION || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS))
        return PLAT_ERR_EXTENSION_SLOT;
    if (sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (sim::factInt("server", id, "kyvraNotReady", 0) != 0) return PLAT_ERR_SERVER_NOT_READY;
    return static_cast<uint32_t>(sim::factInt("vq", id, "status", 0));
}

void add(std::string &list, const std::string &key, const std::string &value) {
    if (!list.empty()) list += ',';
    list += key + "=" + value;
}

Answer ask(const BladeLoc &loc) {
    Answer a;
    std::string id;
    a.status = serverStatus(loc, id);
    if (a.status != 0) return a;
    if (sim::factInt("vq", id, "commandFailed", 0) != 0) {
        a.status = PLAT_ERR_VQ_COMMAND_FAILED;
        a.result = 1;
        return a;
    }
    a.components = componentsOf(sim::factOr("vq", id, "set", "standard"));
    add(a.list, "ComponentCount", std::to_string(a.components.size()));
    for (size_t i = 0; i < a.components.size(); ++i) {
        Fields &c = a.components[i];
        c.emplace_back("VersionString", componentVersion(id, c));
        const std::string n = std::to_string(i);
        static constexpr std::pair<const char *, const char *> kKeys[] = {
            {"ComponentID", "componentId"},
            {"DeviceID", "deviceId"},
            {"VendorID", "vendorId"},
            {"SubVendorID", "subVendorId"},
            {"ElementName", "elementName"},
            {"VersionString", "VersionString"},
            {"Status", "status"},
            {"InstallationDate", "installDate"},
            {"IdentityInfoValue", "identity"},
        };
        for (const auto &[key, field] : kKeys) add(a.list, key + n, fieldOf(c, field));
    }
    return a;
}

std::string locName(const BladeLoc &loc) {
    const char *text = mms_blade_clt_to_str(&loc);
    return std::string("server-") + (text ? text : "?");
}

// Hands an answer to the request: its list (cut to the buffer) and its result word.
uint32_t deliver(VqInventoryRequest *request, const Answer &a) {
    if (request->result != nullptr) *request->result = a.result;
    if (request->list != nullptr && request->listSize > 0) sim::copyOut(a.list, request->list, request->listSize);
    return a.status;
}

// The text of one enumerated instance: the class name, then "    key = value" lines and an empty line.
void instance(std::string &out, const char *cls, const std::vector<std::pair<std::string, std::string>> &props) {
    out += cls;
    out += '\n';
    for (const auto &[k, v] : props) out += "    " + k + " = " + v + "\n";
    out += '\n';
}

} // namespace

struct VqBulkBuffer {
    std::string requestFile;
    std::map<std::pair<uint8_t, uint8_t>, Answer> answers;
};

extern "C" {

int VQCheckForUpdates(void) { return sim::factInt("vq", "chassis", "pendingUpdate", 0) != 0 ? 1 : 0; }

void VQCleanup(void) { sim::journal("fwupdate", "vq cleanup"); }

uint32_t VQValidateComponentString(char **filters, int count) {
    if (uint32_t f = sim::fault("VQValidateComponentString")) return f;
    if (count < 0 || (count > 0 && filters == nullptr)) return PLAT_ERR_VQ_BAD_FILTER;
    static constexpr std::string_view kWords[] = {"bios", "kyvra", "grl", "diag", "drivers", "raid"};
    for (int i = 0; i < count; ++i) {
        const char *w = filters[i];
        if (w == nullptr) return PLAT_ERR_VQ_BAD_FILTER;
        const bool known = textkit::startsWithNoCase(w, "nic") ||
                           std::any_of(std::begin(kWords), std::end(kWords),
                                       [&](std::string_view k) { return textkit::equalNoCase(w, k); });
        if (!known) return PLAT_ERR_VQ_BAD_FILTER;
    }
    return 0;
}

VqBulkBuffer *VQSetupRequestBuffer(uint32_t, const char *requestFile, uint32_t) {
    if (requestFile == nullptr || sim::fault("VQSetupRequestBuffer") != 0) return nullptr;
    const std::string path = sim::hostPath(requestFile);
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    ::close(fd);
    try {
        return new VqBulkBuffer{requestFile, {}};
    } catch (...) {
        return nullptr;
    }
}

void VQReleaseRequestBuffer(VqBulkBuffer *buffer) { delete buffer; }

uint32_t VQRequestAllServers_clt(VqInventoryRequest *request, uint32_t, BladeLocCollection *servers,
                                 VqBulkBuffer *buffer) {
    if (request == nullptr || servers == nullptr || buffer == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("VQRequestAllServers_clt")) return f;
    try {
        std::string names;
        for (uint32_t i = 0; i < servers->count && i < BLADE_LOC_COLL_MAX; ++i) {
            const BladeLoc &loc = servers->locs[i];
            buffer->answers[{loc.slot, loc.subSlot}] = ask(loc);
            names += (names.empty() ? "" : " ") + locName(loc);
        }
        // The bulk request the service keeps in its request file: one server a line.
        const std::string path = sim::hostPath(buffer->requestFile);
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return sim::kStoreFailure;
        std::string text = names;
        std::replace(text.begin(), text.end(), ' ', '\n');
        text += '\n';
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written) return sim::kStoreFailure;
        sim::journal("vq", "bulk request", names);
        return 0;
    } catch (...) {
        return sim::kStoreFailure;
    }
}

uint32_t VQParseEnumBuffer(VqInventoryRequest *request, VqBulkBuffer *buffer) {
    if (request == nullptr || buffer == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("VQParseEnumBuffer")) return f;
    auto it = buffer->answers.find({request->location.slot, request->location.subSlot});
    if (it == buffer->answers.end()) return PLAT_ERR_VQ_NO_ANSWER;
    return deliver(request, it->second);
}

uint32_t VQGetInventory(VqInventoryRequest *request) {
    if (request == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("VQGetInventory")) return f;
    try {
        sim::journal("vq", "request", locName(request->location));
        return deliver(request, ask(request->location));
    } catch (...) {
        return sim::kStoreFailure;
    }
}

const char *VQGetComponentString(const char *componentId, const char *deviceId, const char *vendorId,
                                 const char *subVendorId) {
    static char name[128];
    std::string id;
    if (componentId != nullptr) {
        id = componentId;
    } else {
        if (deviceId == nullptr || vendorId == nullptr || subVendorId == nullptr) return nullptr;
        id = std::string(vendorId) + ":" + deviceId + ":" + subVendorId;
    }
    const auto v = sim::fact("vqname", id, "name");
    if (!v) return nullptr;
    textkit::copyBounded(name, sizeof name, *v);
    return name;
}

uint32_t VQEnumPassThru(VqInventoryRequest *request, const char *className, FILE *out) {
    if (request == nullptr || className == nullptr || out == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("VQEnumPassThru")) return f;
    try {
        const Answer a = ask(request->location);
        if (request->result != nullptr) *request->result = a.result;
        if (a.status != 0) return a.status;
        const std::string cls = className;
        const std::string loc = mms_blade_clt_to_str(&request->location);
        std::string text;
        if (cls == "KTRX_SoftwareIdentity") {
            for (const Fields &c : a.components) {
                instance(text, className,
                         {{"ComponentID", fieldOf(c, "componentId")},
                          {"ElementName", fieldOf(c, "elementName")},
                          {"VersionString", fieldOf(c, "VersionString")},
                          {"Status", fieldOf(c, "status")},
                          {"InstallationDate", fieldOf(c, "installDate")},
                          {"IdentityInfoValue", fieldOf(c, "identity")}});
            }
        } else if (cls == "KTRX_SystemView") {
            sim::settleFirmwareUpdates();
            instance(text, className,
                     {{"FQDD", "System.Embedded.1"},
                      {"Model", sim::factOr("server", loc, "bladeModel", "")},
                      {"ServiceTag", sim::factOr("server", loc, "bladeSvcTag", "")},
                      {"HostName", sim::factOr("server", loc, "bladeSystemName", "")},
                      {"BIOSVersionString", sim::factOr("server", loc, "bladeBIOSver", "")},
                      {"KyvraVersionString", sim::factOr("server", loc, "bladeFwVer", "")}});
        } else {
            return PLAT_ERR_VQ_UNKNOWN_CLASS;
        }
        if (request->list != nullptr && request->listSize > 0) sim::copyOut(text, request->list, request->listSize);
        sim::journal("vq", "enumerate " + cls, locName(request->location));
        return std::fputs(text.c_str(), out) < 0 ? sim::kStoreFailure : 0;
    } catch (...) {
        return sim::kStoreFailure;
    }
}

} // extern "C"
