// getversion -l: the firmware inventory that the servers' Kestrow Controllers report, one row per component
// (its name, version and install date, or whether an older or equal version can be rolled back to or
// reinstalled), for every present server or the servers named with -m, narrowed by up to eight filter words.
// Four or more servers are asked at once through a bulk request, whose request file is a private, unique
// file of the controller's /tmp.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "os_svc.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"
#include "vq_inventory.h"

using namespace velmar::reports;

extern "C" {

/* Listing modes of VelmarPrintVqInventory. */
#define VQ_MODE_ALL_SERVERS 0u
#define VQ_MODE_ONE_SERVER 1u
#define VQ_MODE_NAMED_SERVERS 2u

uint32_t VelmarPrintVqInventory(VqInventoryRequest *request, VqBulkBuffer *bulk, const BladeLoc *loc, char **filters,
                                int filterCount, uint32_t mode, int serverCount);

} // extern "C"

namespace {

constexpr const char *kRequestPrefix = "/tmp/zhc_vq_req_";
constexpr size_t kRowMax = 255;
constexpr int kBulkThreshold = 3; // more named servers than this are asked at once

// Per-command state: the table header is printed once.
bool g_headerPrinted = false;
// The result word the service sets for a request.
uint32_t g_resultWord = 0;

void printHeader() {
    g_headerPrinted = true;
    VelmarPrint("%-9.9s  %-60.60s  %-25.25s  %s", "<Server>", "<Component>", "<Version>", "<Install Date>");
}

// The request file of a bulk request: "/tmp/zhc_vq_req_0_<sid>_XXXXXX" made private (0600) and unique under
// the controller root, removed when the listing ends.
class RequestFile {
public:
    RequestFile() = default;
    RequestFile(const RequestFile &) = delete;
    RequestFile &operator=(const RequestFile &) = delete;
    ~RequestFile() { remove(); }

    bool make() {
        char name[96];
        std::snprintf(name, sizeof name, "%s%d_%d_XXXXXX", kRequestPrefix, 0, static_cast<int>(VelmarGetSidValue()));
        char host[512];
        if (plat_path(name, host, sizeof host) == nullptr) return false;
        const velmar::Fd fd(::mkstemp(host));
        if (!fd) return false;
        host_ = host;
        controller_ = name;
        controller_.replace(controller_.size() - 6, 6, host_.substr(host_.size() - 6));
        return true;
    }
    const char *controllerPath() const { return controller_.c_str(); }
    void remove() {
        if (!host_.empty()) ::unlink(host_.c_str());
        host_.clear();
    }

private:
    std::string host_, controller_;
};

struct BulkRelease {
    void operator()(VqBulkBuffer *b) const { VQReleaseRequestBuffer(b); }
};
using Bulk = std::unique_ptr<VqBulkBuffer, BulkRelease>;

// A bulk buffer whose request lives in a new request file; none (after the memory message) when either
// cannot be had.
Bulk setupBulk(RequestFile &file) {
    Bulk bulk(file.make() ? VQSetupRequestBuffer(0, file.controllerPath(), 0) : nullptr);
    if (!bulk) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        file.remove();
    }
    return bulk;
}

// The request record of the listing, with its list buffer.
struct Request {
    std::vector<char> list = std::vector<char>(VQ_LIST_BUFFER_SIZE);
    VqInventoryRequest record{};
    Request() {
        record.result = &g_resultWord;
        record.list = list.data();
        record.listSize = static_cast<uint16_t>(VQ_LIST_BUFFER_SIZE);
        record.zero16 = 0;
        record.requestKind = VQ_REQUEST_KIND_INVENTORY;
    }
};

std::string valueOf(const char *list, const char *key, int i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", key, i);
    std::string value;
    lookup(list, name, value);
    return value;
}

bool filterAdmits(const char *word, const std::string &name) {
    if (textkit::startsWithNoCase(word, "nic")) return name.find("NIC") != std::string::npos;
    if (textkit::equalNoCase(word, "raid")) return name.find("RAID") != std::string::npos;
    if (textkit::equalNoCase(word, "diag")) return textkit::equalNoCase(name, "Diagnostics");
    if (textkit::equalNoCase(word, "drivers")) return textkit::equalNoCase(name, "OS Drivers");
    return textkit::equalNoCase(name, word);
}

// A long name of a device that carries an address written with colons loses the dash and the address: from
// the fourth character before the first colon through the second after the fifth.
void dropAddress(std::string &name) {
    if (name.size() <= 59) return;
    std::vector<size_t> colons;
    for (size_t p = name.find(':'); p != std::string::npos; p = name.find(':', p + 1)) colons.push_back(p);
    if (colons.size() != 5 || colons[0] < 4) return;
    const size_t from = colons[0] - 4, to = std::min(colons[4] + 3, name.size());
    name = name.substr(0, from) + name.substr(to, 59);
}

std::string componentName(const char *list, int i) {
    const std::string id = valueOf(list, "ComponentID", i), element = valueOf(list, "ElementName", i);
    if (codeValue(id.c_str()) != 0) {
        const char *known = VQGetComponentString(id.c_str(), nullptr, nullptr, nullptr);
        return known ? known : element;
    }
    const std::string device = valueOf(list, "DeviceID", i), vendor = valueOf(list, "VendorID", i),
                      subVendor = valueOf(list, "SubVendorID", i);
    const char *known = VQGetComponentString(nullptr, device.c_str(), vendor.c_str(), subVendor.c_str());
    std::string name = known ? std::string(known) + "-" + element : element;
    dropAddress(name);
    return name;
}

// The last cell of an "Available" component without filters: whether its installed counterpart (the first
// other component not available whose identity starts its own) has the same version; none: not listed.
bool availableCell(const char *list, int i, int count, std::string &cell) {
    if (i == 0) {
        cell = valueOf(list, "InstallationDate", 0);
        return true;
    }
    const std::string identity = valueOf(list, "IdentityInfoValue", i);
    for (int j = 0; j < count; ++j) {
        if (j == i || valueOf(list, "Status", j) == "Available") continue;
        const std::string other = valueOf(list, "IdentityInfoValue", j);
        if (!textkit::startsWithNoCase(identity, other)) continue;
        cell = valueOf(list, "VersionString", j) == valueOf(list, "VersionString", i) ? "Reinstall" : "Rollback";
        return true;
    }
    return false;
}

// The line of a server that cannot answer (a single named server gets an error instead); nothing more for
// an absent server or an extension slot outside the named listing.
void reportServerFailure(uint32_t s, const BladeLoc *loc, const std::string &t, uint32_t mode) {
    const std::string label = "server-" + t;
    const bool one = mode == VQ_MODE_ONE_SERVER;
    switch (s) {
    case PLAT_ERR_SERVER_NOT_PRESENT:
        if (mode == VQ_MODE_NAMED_SERVERS) VelmarPrint("%-9.9s  Not present", label.c_str());
        return;
    case PLAT_ERR_EXTENSION_SLOT:
        if (mode == VQ_MODE_NAMED_SERVERS) {
            BladeSlotInfo slot{};
            const uint32_t rc = bm_get_blade_slot_info(loc->slot, &slot);
            VelmarPrint("%-9.9s  Slot status failed", label.c_str());
            os_log(1, 4, "Server slot status failed, STATUS = 0x%X", rc);
        }
        return;
    case PLAT_ERR_VQ_NOT_ENABLED:
        if (one) VelmarError("VQ support not enabled for server %s", t.c_str());
        else VelmarPrint("%-9.9s  VQ not enabled", label.c_str());
        return;
    case PLAT_ERR_VQ_NOT_SUPPORTED:
    case PLAT_ERR_VQ_NOT_SUPPORTED_SLOT:
        if (one) VelmarError("VQ is not supported for server %s", t.c_str());
        else VelmarPrint("%-9.9s  VQ not supported", label.c_str());
        return;
    default:
        if (g_resultWord == 1) {
            if (one) VelmarError("%s for server %s", "VQ command failed", t.c_str());
            else VelmarPrint("%-9.9s  %s", label.c_str(), "VQ command failed");
        } else if (one) {
            VelmarError("Kyvra in server %s is not ready.", t.c_str());
        } else {
            VelmarPrint("%-9.9s  Kyvra not ready", label.c_str());
        }
        return;
    }
}

VelmarStatus checkFilters(char **filters, int filterCount) {
    if (filterCount > 0 && VQValidateComponentString(filters, filterCount) != 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

} // namespace

extern "C" {

uint32_t VelmarPrintVqInventory(VqInventoryRequest *request, VqBulkBuffer *bulk, const BladeLoc *loc, char **filters,
                                int filterCount, uint32_t mode, int serverCount) {
    request->location = *loc;
    const char *text = mms_blade_clt_to_str(loc);
    const std::string t = text ? text : "";
    if (!g_headerPrinted && serverCount > 1) printHeader();
    g_resultWord = 0;
    request->result = &g_resultWord;
    const uint32_t s = bulk != nullptr ? VQParseEnumBuffer(request, bulk) : VQGetInventory(request);
    if (mode == VQ_MODE_ONE_SERVER) VelmarDisplayBasicServerErrors(s, loc);
    if (s != 0) {
        reportServerFailure(s, loc, t, mode);
        return s;
    }
    const char *list = request->list;
    std::string countText;
    lookup(list, "ComponentCount", countText);
    const long count = codeValue(countText.c_str());
    if (count <= 0) return 0;
    if (!g_headerPrinted) printHeader();
    bool labelled = false;
    for (int i = 0; i < count; ++i) {
        const std::string name = componentName(list, i);
        if (filterCount > 0) {
            bool admitted = false;
            for (int k = 0; k < filterCount && !admitted; ++k) admitted = filterAdmits(filters[k], name);
            if (!admitted) continue;
        }
        const std::string status = valueOf(list, "Status", i);
        std::string cell;
        if (status == "Installed") {
            cell = valueOf(list, "InstallationDate", i);
        } else if (status == "Available") {
            if (filterCount > 0 || !availableCell(list, i, static_cast<int>(count), cell)) continue;
        }
        const std::string label = labelled ? " " : "server-" + t;
        char row[kRowMax + 1];
        std::snprintf(row, sizeof row, "%-9.9s  %-60.60s  %-25.25s  %-10.10s", label.c_str(), name.c_str(),
                      valueOf(list, "VersionString", i).c_str(), cell.c_str());
        VelmarPrint("%s", row);
        labelled = true;
    }
    return 0;
}

VelmarStatus VelmarListVqInventory(char **names, int nameCount, char **filters, int filterCount) {
    g_headerPrinted = false;
    if (VelmarStatus s = checkFilters(filters, filterCount); s != VELMAR_OK) return s;
    BladeLocCollection servers;
    uint32_t mode = VQ_MODE_ALL_SERVERS;
    if (nameCount > 0) {
        if (VelmarStatus s = VelmarVerifyMultipleServers(nameCount, names, &servers); s != VELMAR_OK) return s;
        mode = nameCount == 1 ? VQ_MODE_ONE_SERVER : VQ_MODE_NAMED_SERVERS;
    } else if (bm_get_present_blade_locations(&servers) != 0) {
        VelmarError("VQ command failed");
        return VELMAR_ERR_FAILED;
    }
    Request request;
    RequestFile file;
    Bulk bulk;
    if (mode == VQ_MODE_ALL_SERVERS || nameCount > kBulkThreshold) {
        bulk = setupBulk(file);
        // Without a bulk buffer the named servers are still asked one by one; the listing of every server
        // has nothing to show and reports the memory failure.
        if (!bulk && mode == VQ_MODE_ALL_SERVERS) return VELMAR_ERR_NO_MEMORY;
        if (bulk) VQRequestAllServers_clt(&request.record, 0, &servers, bulk.get());
    }
    const int serverCount = nameCount > 0 ? nameCount : static_cast<int>(servers.count);
    uint32_t last = 0;
    for (const BladeLoc *loc = blade_loc_coll_iter_start(&servers); loc != nullptr;
         loc = blade_loc_coll_iter_next(&servers))
        last = VelmarPrintVqInventory(&request.record, bulk.get(), loc, filters, filterCount, mode, serverCount);
    // A single named server that could not be listed is the command's failure.
    return mode == VQ_MODE_ONE_SERVER ? last : static_cast<uint32_t>(VELMAR_OK);
}

} // extern "C"
