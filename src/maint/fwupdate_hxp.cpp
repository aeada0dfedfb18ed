// fwupdate update-package (HXP) components: the main board and, on the shared-storage chassis, the storage
// adapters (SARX), expanders and hard disks. Update by component index, single status, and the listing of all
// components sorted by FQDD with the busy flag the readiness query uses.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "fwupd_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_fwupdate.h"
#include "velmar_modnames.h"

using velmar::fwupdate::traceStatus;

namespace {

constexpr const char *kSrc = "fwupdate_hxp";
constexpr size_t kMaxFqdd = 209;
constexpr uint32_t kMaxIndexes = 32;
// The last of the chassis power states that mean a power action is pending (from powering on).
constexpr uint32_t kLastPendingPowerState = 5;

constexpr velmar::CodeText kStatusTexts[] = {
    {0, "Ready for firmware update"},
    {1, "File transfer in progress"},
    {2, "Verifying firmware image"},
    {3, "Firmware update in progress. Please wait..."},
    {4, "Firmware update completed."},
    {0x80000001u, "File transfer failed"},
    {0x80000002u, "Checksum Failed"},
    {0x80000003u, "Firmware update operation failed."},
    {0x8000000Cu, "Unable to perform firmware update because a pending power action has not completed."},
    {0x8000000Du, "Firmware update operation failed."},
    {0x8000000Eu, "Image not recognized."},
    {0x8000000Fu, "Unable to allocate memory needed to perform operation."},
    {0x80000010u, "Unable to perform firmware update because servers are powered on."},
    {0x80000011u, "Unable to perform firmware update because the chassis is powered off."},
};

// A component kind: its type, the module prefix that names it and, in the status listing, its place.
struct ComponentName {
    uint8_t type;
    const char *prefix;
};

// In the order of the status listing.
constexpr ComponentName kNames[] = {
    {HXP_TYPE_MAIN_BOARD, "main-board"},
    {HXP_TYPE_SARX, "sarx"},
    {HXP_TYPE_EXPANDER, "expander"},
    {HXP_TYPE_HDD, "hdd"},
};

const char *fqddOf(const HxpComponentRecord *r) {
    return r != nullptr && r->fqddOffset != 0 ? reinterpret_cast<const char *>(r) + r->fqddOffset : nullptr;
}

// Frees the records of the service and the array, on every path.
struct RecordList {
    HxpComponentRecord **records = nullptr;
    uint32_t n = 0;
    ~RecordList() {
        if (records == nullptr) return;
        for (uint32_t i = 0; i < n; ++i) std::free(records[i]);
        std::free(records);
    }
};

struct OneRecord {
    HxpComponentRecord *r = nullptr;
    ~OneRecord() { std::free(r); }
};

// The last status of a component; 0 (ready) when it cannot be read.
uint32_t lastStatus(const std::string &fqdd) {
    uint32_t code = 0;
    if (getLastStatusByFQDD(fqdd.c_str(), &code) != 0) code = 0;
    return code;
}

// The components one request updates: their indexes and the FQDD whose status answers for them.
struct Components {
    std::vector<uint32_t> indexes;
    std::string statusFqdd;
};

// The main board: the one present main-board component; 0 or the status after the message.
VelmarStatus mainBoardComponent(const char *value, uint32_t count, Components &out) {
    if (count > 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_MODULE_LIST;
    }
    RecordList list;
    if (getAllHxpFWUpComponents(&list.n, &list.records) != 0) {
        VelmarPrint(VELMAR_MSG_FAILED);
        return VELMAR_ERR_RESOURCES;
    }
    if (list.n == 0) {
        VelmarPrint("No information available from the modules.");
        return VELMAR_ERR_NOTHING_AVAILABLE;
    }
    for (uint32_t i = 0; i < list.n; ++i) {
        const HxpComponentRecord *r = list.records[i];
        if (r == nullptr || r->present == 0 || r->type != HXP_TYPE_MAIN_BOARD) continue;
        out.indexes.push_back(r->index);
        out.statusFqdd = fqddOf(r) ? fqddOf(r) : "";
        break;
    }
    if (out.indexes.empty()) {
        VelmarPrint("Invalid module specified: %s.", value);
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

// The storage components named by FQDD (every value of the one kind); 0 or the status after the message.
VelmarStatus namedComponents(const ComponentName &name, char **values, uint32_t count, Components &out) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!textkit::startsWithNoCase(values[i], name.prefix)) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_MODULE_LIST;
        }
    }
    if (count > kMaxIndexes) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_MODULE_LIST;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // The FQDD follows the prefix and the character after it.
        const size_t skip = std::strlen(name.prefix) + 1;
        const char *fqdd = std::strlen(values[i]) >= skip ? values[i] + skip : "";
        OneRecord rec;
        if (std::strlen(fqdd) > kMaxFqdd || getHxpFWUpComponentByFQDD(fqdd, &rec.r) != 0 || rec.r == nullptr ||
            rec.r->type != name.type) {
            VelmarPrint("Invalid module specified: %s.", values[i]);
            return VELMAR_ERR_SYNTAX;
        }
        out.indexes.push_back(rec.r->index);
        if (i == 0) out.statusFqdd = fqdd;
    }
    return VELMAR_OK;
}

// The main board is updated only with the chassis on and, unless -o powers them off, the servers off.
VelmarStatus mainBoardPower(FwupdateOptionWord word) {
    if (!(word & FWUPDATE_OPT_STATUS)) {
        if (const VelmarStatus rc = velmar::fwupdate::chassisPowerRefusal(); rc != 0) return rc;
    }
    if (!(word & (FWUPDATE_OPT_STATUS | FWUPDATE_OPT_FORCESERVERSOFF)) && AnyBladesPowered() != 0) {
        VelmarError("Unable to perform firmware update because servers are powered on.");
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

// The image location handed to the service: the upload, the TFTP or the FTP location (without credentials);
// empty for none. A cancel is answered here: false, with the message printed.
bool imageLocation(FwupdateOptionWord word, const HxpUpdateRequest &request, char (&location)[210]) {
    location[0] = '\0';
    if (word & FWUPDATE_OPT_PUT) {
        std::snprintf(location, sizeof location, "file://%s", FWUPDATE_UPLOAD_FILE);
        VelmarPrint("%s", location);
    } else if (word & FWUPDATE_OPT_UPDATE) {
        std::snprintf(location, sizeof location, "tftp://%s/%s", request.server, request.path);
    } else if (word & FWUPDATE_OPT_FTP) {
        std::snprintf(location, sizeof location, "ftp://%s/%s", request.server, request.path);
    } else if (word & FWUPDATE_OPT_CANCEL) {
        VelmarPrint("The specified operation is not supported.");
        return false;
    }
    return true;
}

// The update option of the request: -o for the main board only, factory for a SARX only; 0 or the refusal.
VelmarStatus updateOption(FwupdateOptionWord word, const ComponentName &name, const char *value, uint32_t &option) {
    option = HXP_OPTION_NORMAL;
    if (word & FWUPDATE_OPT_FORCESERVERSOFF) {
        if (name.type != HXP_TYPE_MAIN_BOARD) {
            VelmarError("The -o option is not supported with the module.");
            return VELMAR_ERR_SYNTAX;
        }
        option = HXP_OPTION_FORCE_SERVERS_OFF;
    }
    if (word & FWUPDATE_OPT_FACTORY) {
        if (name.type != HXP_TYPE_SARX) {
            VelmarError("Invalid module specified: %s.", value);
            return VELMAR_ERR_SYNTAX;
        }
        option = HXP_OPTION_FACTORY;
    }
    return VELMAR_OK;
}

// Hands the components to the service and reports its answer.
VelmarStatus update(FwupdateOptionWord word, const Components &components, const char *location, uint32_t option,
                    const HxpUpdateRequest &request) {
    const pid_t caller = getpid();
    char text[128];
    std::snprintf(text, sizeof text, "updateComponentsByIndex() with %u components, option %u\n",
                  static_cast<unsigned>(components.indexes.size()), option);
    velmar::traceDebug(kSrc, __LINE__, text);
    const uint32_t rc =
        updateComponentsByIndex(static_cast<uint32_t>(components.indexes.size()), components.indexes.data(), location,
                                request.user, request.password, 2, option);
    if (getpid() != caller) {
        // The update-package service's own process: it only drops the uploaded image.
        if (word & FWUPDATE_OPT_PUT) {
            char file[4096];
            if (plat_path(FWUPDATE_UPLOAD_FILE, file, sizeof file) != nullptr) ::unlink(file);
        }
        return VELMAR_OK;
    }
    VelmarStatus result = VELMAR_OK;
    if (rc == 0) {
        VelmarPrint("Firmware update has been initiated.  This update process may take\nseveral minutes to complete.");
    } else {
        traceStatus(kSrc, __LINE__, "updateComponentsByIndex() failed", rc);
        VelmarPrint(VELMAR_MSG_FAILED);
        result = VELMAR_ERR_FAILED;
    }
    VelmarPrint("%s", "");
    return result;
}

} // namespace

extern "C" {

const char *VelmarFwupdateHXPStatusStr(uint32_t code) {
    const char *text = velmar::textOf(kStatusTexts, code);
    return text != nullptr ? text : "Current firmware update status is unknown";
}

int FwupdateCompareComponentFqdd(const void *a, const void *b) {
    const auto *ra = *static_cast<HxpComponentRecord *const *>(a);
    const auto *rb = *static_cast<HxpComponentRecord *const *>(b);
    const char *fa = fqddOf(ra), *fb = fqddOf(rb);
    return std::strcmp(fa ? fa : "", fb ? fb : "");
}

VelmarStatus VelmarFwupdateStatusHXPByType(HxpComponentRecord **records, uint32_t n, uint8_t type, const char *prefix,
                                           uint32_t *count, uint32_t *busy, int print) {
    for (uint32_t i = 0; i < n; ++i) {
        const HxpComponentRecord *r = records[i];
        const char *fqdd = fqddOf(r);
        if (r == nullptr || r->type != type || r->present == 0 || fqdd == nullptr) continue;
        uint32_t code = 0;
        if (const uint32_t rc = getLastStatusByFQDD(fqdd, &code); rc != 0) {
            traceStatus(kSrc, __LINE__, "getLastStatusByFQDD() failed", rc);
            code = 0;
        }
        const bool mainBoard = type == HXP_TYPE_MAIN_BOARD;
        const size_t length = mainBoard ? std::strlen(prefix) + 1 : std::strlen(prefix) + 1 + std::strlen(fqdd);
        const int fill = length <= 67 ? static_cast<int>(68 - length) : 0;
        if (print) {
            if (mainBoard) VelmarPrint("%s%*.*s %s", prefix, fill + 1, fill, "", VelmarFwupdateHXPStatusStr(code));
            else VelmarPrint("%s-%s%*.*s %s", prefix, fqdd, fill, fill, "", VelmarFwupdateHXPStatusStr(code));
        }
        if (busy != nullptr && (code == HXP_STATUS_TRANSFER || code == HXP_STATUS_IN_PROGRESS)) *busy = 1;
        ++*count;
    }
    return VELMAR_OK;
}

VelmarStatus VelmarFwupdateStatusHXP(uint32_t *count, uint32_t *busy, int print) {
    *count = 0;
    *busy = 0;
    uint32_t index = 0, status = 0;
    if (const uint32_t rc = getUpdateStatus(&index, &status); rc != 0) {
        traceStatus(kSrc, __LINE__, "getUpdateStatus() failed", rc);
        VelmarError("Unable to get firmware update status.");
        return VELMAR_ERR_FAILED;
    }
    char text[96];
    std::snprintf(text, sizeof text, "update status index %u status 0x%X\n", index, status);
    velmar::traceDebug(kSrc, __LINE__, text);
    if (IsBladeEnclosure()) return VELMAR_OK;
    RecordList list;
    if (const uint32_t rc = getAllHxpFWUpComponents(&list.n, &list.records); rc != 0) {
        traceStatus(kSrc, __LINE__, "getAllHxpFWUpComponents() failed", rc);
        VelmarError("Unable to retrieve firmware inventory");
        return VELMAR_ERR_FAILED;
    }
    if (list.n > 0 && list.records != nullptr) {
        std::qsort(list.records, list.n, sizeof *list.records, FwupdateCompareComponentFqdd);
        for (const ComponentName &c : kNames)
            VelmarFwupdateStatusHXPByType(list.records, list.n, c.type, c.prefix, count, busy, print);
    }
    return VELMAR_OK;
}

VelmarStatus VelmarFwupdateByHXP(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                                 const HxpUpdateRequest *request) {
    if ((privilegeMask & (VELMAR_PRIV_BASIC | VELMAR_PRIV_CONFIG_ADMIN)) !=
        (VELMAR_PRIV_BASIC | VELMAR_PRIV_CONFIG_ADMIN)) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    const ComponentName *name = nullptr;
    for (const ComponentName &c : kNames)
        if (c.type == request->componentType) name = &c;
    if (name == nullptr) {
        VelmarPrint(VELMAR_MSG_FAILED);
        return VELMAR_ERR_SYNTAX;
    }
    const bool mainBoard = name->type == HXP_TYPE_MAIN_BOARD;
    if (mainBoard) {
        if (const VelmarStatus rc = mainBoardPower(word); rc != 0) return rc;
    }
    char location[210];
    // A package update cannot be cancelled: the refusal is a failure of the command.
    if (!imageLocation(word, *request, location)) return VELMAR_ERR_NOT_SUPPORTED;
    Components components;
    if (const VelmarStatus rc = mainBoard ? mainBoardComponent(values[0], count, components)
                                          : namedComponents(*name, values, count, components);
        rc != 0)
        return rc;
    if (word & FWUPDATE_OPT_STATUS) {
        VelmarPrint("%s", VelmarFwupdateHXPStatusStr(lastStatus(components.statusFqdd)));
        return VELMAR_OK;
    }
    // Readiness without an image source: answered from the component's last status.
    if ((word & FWUPDATE_OPT_READY) && location[0] == '\0') {
        const uint32_t code = lastStatus(components.statusFqdd);
        if (code == HXP_STATUS_TRANSFER || code == HXP_STATUS_VERIFYING || code == HXP_STATUS_IN_PROGRESS) {
            VelmarPrint("Firmware update in progress. Please wait...");
            return VELMAR_ERR_FAILED;
        }
        VelmarPrint("Ready for firmware update");
        return VELMAR_OK;
    }
    // No image source at all (GET without UPDATE): nothing to hand to the service.
    if (location[0] == '\0') {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    uint32_t option = HXP_OPTION_NORMAL;
    if (const VelmarStatus rc = updateOption(word, *name, values[0], option); rc != 0) return rc;
    return update(word, components, location, option, *request);
}

} // extern "C"

namespace velmar::fwupdate {

VelmarStatus chassisPowerRefusal() {
    uint32_t state = 0;
    if (mms_pwrmgmt_chassis_power_state_get(&state) != 0 || state == CHASSIS_POWER_STATE_ON) return VELMAR_OK;
    if (state >= CHASSIS_POWER_STATE_POWERING_ON && state <= kLastPendingPowerState)
        VelmarError("Unable to perform firmware update because a pending power action has not completed.");
    else VelmarError("Unable to perform firmware update because the chassis is powered off.");
    return VELMAR_ERR_FAILED;
}

} // namespace velmar::fwupdate
