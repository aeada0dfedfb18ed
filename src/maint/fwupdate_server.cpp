// fwupdate target runner of the servers' controllers (blade enclosure): servers by slot (server-<n>[a-d]) or
// every server of a controller generation (server-kyvra, server-kyvra6).
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "fwupd_svc.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_fwupdate.h"

using velmar::fwupdate::Inventory;
using velmar::fwupdate::readInventory;
using velmar::fwupdate::RunState;
using velmar::fwupdate::startUpdate;
using velmar::fwupdate::targetStep;

namespace {

constexpr const char *kSrc = "fwupdate_server";
constexpr uint32_t kImageSources = FWUPDATE_OPT_PUT | FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP;
constexpr const char *kLogText = "velmar fwupdate started on one or more server modules using image = %s, sid = %d";

const char *afterDash(const char *value) {
    const char *dash = std::strchr(value, '-');
    return dash ? dash + 1 : value;
}

bool isKyvra7Code(int code) { return code == 17 || code == 33 || code == 49; }

// The product name's text after its second '.' begins with the generation word (any case).
bool generationMatches(const char *product, const char *word) {
    const char *first = std::strchr(product, '.');
    const char *second = first ? std::strchr(first + 1, '.') : nullptr;
    return second != nullptr && strncasecmp(second + 1, word, std::strlen(word)) == 0;
}

} // namespace

extern "C" {

VelmarStatus VelmarFwupdateServer(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                                  const FwupdateUrlBuffer *location) {
    if (word & FWUPDATE_OPT_FORCESERVERSOFF) {
        VelmarError("The -o option is not supported with the module.");
        return VELMAR_ERR_SYNTAX;
    }
    (void)VelmarGetSidValue();

    const char *generationWord = nullptr, *generationName = nullptr;
    std::string uploadLocation;
    std::vector<bool> accepted(count, false);
    VelmarStatus refused = VELMAR_OK;
    for (uint32_t i = 0; i < count; ++i) {
        const char *v = values[i];
        if (strncasecmp(v, "server-kyvra6", 13) == 0) {
            if (count > 1) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_MODULE_LIST;
            }
            generationWord = "Kyvra6.";
            generationName = "Kyvra6";
            accepted[i] = true;
        } else if (strncasecmp(v, "server-kyvra7", 13) == 0) {
            VelmarError("%s: %s", v, FWUPDATE_KYVRA7_TEXT);
            return VELMAR_ERR_NOT_SUPPORTED;
        } else if (strcasecmp(v, "server-kyvra") == 0) {
            if (count > 1) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_MODULE_LIST;
            }
            generationWord = "Kyvra.";
            generationName = "Kyvra";
            accepted[i] = true;
        } else {
            const int code = BladeGetGeneration_ModuleName(v);
            if (isKyvra7Code(code)) {
                VelmarError("%s: %s", v, FWUPDATE_KYVRA7_TEXT);
                refused = VELMAR_ERR_NOT_SUPPORTED;
                continue;
            }
            if (code == 8 || code == 11) {
                uploadLocation = afterDash(v);
                accepted[i] = true;
            } else {
                const BladeLoc *parsed = mms_blade_str_to_clt(afterDash(v));
                BladeControllerInfo info;
                std::memset(&info, 0, sizeof info);
                if (parsed != nullptr && bm_get_blade_info_clt(parsed, BM_INFO_CONTROLLER, &info, sizeof info) == 0 &&
                    info.readiness == BM_CONTROLLER_NOT_READY) {
                    VelmarError("Kyvra in server %s is not ready.", v);
                    refused = VELMAR_ERR_BUSY;
                } else {
                    VelmarError("Invalid module specified: %s.", v);
                    refused = VELMAR_ERR_SYNTAX;
                }
                continue;
            }
        }
        for (uint32_t j = 0; j < count; ++j) {
            if (j != i && strcasecmp(v, values[j]) == 0) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return refused != 0 ? refused : static_cast<VelmarStatus>(VELMAR_ERR_MODULE_LIST);
            }
        }
    }
    if (refused != 0) return refused;

    Inventory inv;
    const FwupdateInventoryQuery query{{1, 0, 1, 0}};
    if (const VelmarStatus rc = readInventory(inv, query, 1); rc != 0) return rc;
    RunState rs;
    rs.word = word;
    rs.mask = privilegeMask;
    rs.location = location;
    VelmarStatus result = VELMAR_OK;
    bool acted = false;

    if (generationWord != nullptr) {
        bool matched = false;
        for (uint32_t k = 0; k < inv.count; ++k) {
            const FwupdateInventoryEntry &e = inv.entries[k];
            if (!FwupdateIsServerTarget(e.entityType) || !(e.attributes & 1u)) continue;
            char product[128] = "";
            if (const uint32_t rc = fup_productname(&e, product, sizeof product); rc != 0) {
                VelmarError("Failed to get firmware update product name");
                TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: fup_productname() failed, status = 0x%X\n", kSrc,
                                __LINE__, rc);
                result = rc;
                continue;
            }
            product[sizeof product - 1] = '\0';
            if (!generationMatches(product, generationWord)) continue;
            matched = true;
            result = targetStep(rs, e, 1, values[0], FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP, true, &acted);
            if (result != 0 && (word & FWUPDATE_OPT_PUT) && !rs.imagePrepared) return result;
        }
        if (!matched) {
            VelmarPrint("No %s servers found.", generationName);
            return VELMAR_ERR_NOTHING_AVAILABLE;
        }
    } else {
        if (word & FWUPDATE_OPT_PUT) {
            const FwupdateInventoryEntry *target = nullptr;
            for (uint32_t k = 0; k < inv.count && target == nullptr; ++k)
                if (strcasecmp(fup_map_entity_to_loc_str(&inv.entries[k]), uploadLocation.c_str()) == 0)
                    target = &inv.entries[k];
            if (target == nullptr) {
                VelmarError("Kyvra in server %s is not ready.", uploadLocation.c_str());
                return VELMAR_ERR_NOT_FOUND;
            }
            if (const VelmarStatus rc = VelmarFwupdatePrepareUploadedImage(privilegeMask, target, &rs.prepared);
                rc != 0)
                return rc;
            rs.imagePrepared = true;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const BladeLoc *parsed = mms_blade_str_to_clt(afterDash(values[i]));
            const BladeLoc loc = parsed ? *parsed : BladeLoc{0, 0};
            int master = 0;
            if (const uint32_t rc = BladeGetMasterSlot(loc.slot, &master); rc != 0) {
                result = rc;
                continue;
            }
            if (master != loc.slot) {
                VelmarError("Server in slot %d is an extension of the server in slot %d.", loc.slot, master);
                result = VELMAR_ERR_NOT_SUPPORTED;
                continue;
            }
            const FwupdateInventoryEntry *entry = nullptr;
            for (uint32_t k = 0; k < inv.count && entry == nullptr; ++k) {
                const FwupdateInventoryEntry &e = inv.entries[k];
                BladeLoc el{0, 0};
                if (FwupdateIsServerTarget(e.entityType) && fup_map_entity_to_clt(&el, &e) == 0 &&
                    is_clt_match(&el, &loc))
                    entry = &e;
            }
            if (entry == nullptr) {
                VelmarError("'%s' not listed in inventory", values[i]);
                result = VELMAR_ERR_NOT_FOUND;
                continue;
            }
            result = targetStep(rs, *entry, 0, values[i], FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP, true, &acted);
        }
    }
    if (result == 0 && (word & kImageSources)) result = startUpdate(rs, kImageSources, kLogText);
    return result;
}

} // extern "C"
