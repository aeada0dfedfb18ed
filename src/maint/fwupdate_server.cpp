// fwupdate target runner of the servers' controllers (blade enclosure): servers by slot (server-<n>[a-d]) or
// every server of a controller generation (server-kyvra, server-kyvra6).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "fwupd_svc.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_fwupdate.h"

using velmar::fwupdate::Inventory;
using velmar::fwupdate::readInventory;
using velmar::fwupdate::RunState;
using velmar::fwupdate::startUpdate;
using velmar::fwupdate::targetStep;

namespace {

constexpr const char *kSrc = "fwupdate_server";
constexpr uint32_t kImageSources = FWUPDATE_OPT_PUT | FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP;
constexpr uint32_t kBinds = FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP;
constexpr const char *kLogText = "velmar fwupdate started on one or more server modules using image = %s, sid = %d";

const char *afterDash(const char *value) {
    const char *dash = std::strchr(value, '-');
    return dash ? dash + 1 : value;
}

bool isKyvra7Code(int code) { return code == 17 || code == 33 || code == 49; }
bool isSlotCode(int code) { return code == 8 || code == 11; }

// The product name's text after its second '.' begins with the generation word (any case).
bool generationMatches(const char *product, const char *word) {
    const char *first = std::strchr(product, '.');
    const char *second = first ? std::strchr(first + 1, '.') : nullptr;
    return second != nullptr && textkit::startsWithNoCase(second + 1, word);
}

// The generations that a value names as a whole (server-kyvra6 by its prefix, server-kyvra as the whole value).
struct Generation {
    const char *value;
    bool prefix;
    const char *word; // the generation word of the product names
    const char *name; // the generation as the messages name it
};
constexpr Generation kGenerations[] = {
    {"server-kyvra6", true, "Kyvra6.", "Kyvra6"},
    {"server-kyvra", false, "Kyvra.", "Kyvra"},
};

// What the -m values select: every server of a generation, or servers by slot.
struct Selection {
    const Generation *generation = nullptr;
    std::string uploadLocation; // slot mode: the location whose controller takes the uploaded image
};

// A value that names no generation: a server slot of a supported controller generation (true), or a refusal
// printed with its status in refused (false).
bool acceptSlot(const char *v, Selection &sel, VelmarStatus &refused) {
    const int code = BladeGetGeneration_ModuleName(v);
    if (isKyvra7Code(code)) {
        VelmarError("%s: %s", v, FWUPDATE_KYVRA7_TEXT);
        refused = VELMAR_ERR_NOT_SUPPORTED;
        return false;
    }
    if (isSlotCode(code)) {
        sel.uploadLocation = afterDash(v);
        return true;
    }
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
    return false;
}

// Checks every value once, in order; 0 with the selection, or the status that ends the runner.
VelmarStatus selectServers(char **values, uint32_t count, Selection &sel) {
    VelmarStatus refused = VELMAR_OK;
    for (uint32_t i = 0; i < count; ++i) {
        const char *v = values[i];
        if (textkit::startsWithNoCase(v, "server-kyvra7")) {
            VelmarError("%s: %s", v, FWUPDATE_KYVRA7_TEXT);
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        const Generation *generation = nullptr;
        for (const Generation &g : kGenerations)
            if (g.prefix ? textkit::startsWithNoCase(v, g.value) : textkit::equalNoCase(v, g.value)) {
                generation = &g;
                break;
            }
        if (generation != nullptr) {
            if (count > 1) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_MODULE_LIST;
            }
            sel.generation = generation;
        } else if (!acceptSlot(v, sel, refused)) {
            continue;
        }
        for (uint32_t j = 0; j < count; ++j) {
            if (j != i && textkit::equalNoCase(v, values[j])) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return refused != 0 ? refused : static_cast<VelmarStatus>(VELMAR_ERR_MODULE_LIST);
            }
        }
    }
    return refused;
}

// Generation mode: every server target whose product name carries the generation word.
VelmarStatus runGeneration(RunState &rs, const Inventory &inv, const Generation &generation, const char *value) {
    VelmarStatus result = VELMAR_OK;
    bool matched = false, acted = false;
    for (uint32_t k = 0; k < inv.count; ++k) {
        const FwupdateInventoryEntry &e = inv.entries[k];
        if (!FwupdateIsServerTarget(e.entityType) || !(e.attributes & 1u)) continue;
        char product[128] = "";
        if (const uint32_t rc = fup_productname(&e, product, sizeof product); rc != 0) {
            VelmarError("Failed to get firmware update product name");
            velmar::fwupdate::traceStatus(kSrc, __LINE__, "fup_productname() failed", rc);
            result = rc;
            continue;
        }
        product[sizeof product - 1] = '\0';
        if (!generationMatches(product, generation.word)) continue;
        matched = true;
        result = targetStep(rs, e, 1, value, kBinds, true, &acted);
        if (result != 0 && (rs.word & FWUPDATE_OPT_PUT) && !rs.imagePrepared) return result;
    }
    if (!matched) {
        VelmarPrint("No %s servers found.", generation.name);
        return VELMAR_ERR_NOTHING_AVAILABLE;
    }
    return result;
}

// The inventory target of a server location, or none.
const FwupdateInventoryEntry *serverTarget(const Inventory &inv, const BladeLoc &loc) {
    for (uint32_t k = 0; k < inv.count; ++k) {
        const FwupdateInventoryEntry &e = inv.entries[k];
        BladeLoc el{0, 0};
        if (FwupdateIsServerTarget(e.entityType) && fup_map_entity_to_clt(&el, &e) == 0 && is_clt_match(&el, &loc))
            return &e;
    }
    return nullptr;
}

// Slot mode: an upload is prepared first (on the remembered location's controller), then every value's server.
VelmarStatus runSlots(RunState &rs, const Inventory &inv, char **values, uint32_t count, const std::string &upload) {
    if (rs.word & FWUPDATE_OPT_PUT) {
        const FwupdateInventoryEntry *target = nullptr;
        for (uint32_t k = 0; k < inv.count && target == nullptr; ++k)
            if (textkit::equalNoCase(fup_map_entity_to_loc_str(&inv.entries[k]), upload.c_str()))
                target = &inv.entries[k];
        if (target == nullptr) {
            VelmarError("Kyvra in server %s is not ready.", upload.c_str());
            return VELMAR_ERR_NOT_FOUND;
        }
        if (const VelmarStatus rc = VelmarFwupdatePrepareUploadedImage(rs.mask, target, &rs.prepared); rc != 0)
            return rc;
        rs.imagePrepared = true;
    }
    VelmarStatus result = VELMAR_OK;
    bool acted = false;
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
        const FwupdateInventoryEntry *entry = serverTarget(inv, loc);
        if (entry == nullptr) {
            VelmarError("'%s' not listed in inventory", values[i]);
            result = VELMAR_ERR_NOT_FOUND;
            continue;
        }
        result = targetStep(rs, *entry, 0, values[i], kBinds, true, &acted);
    }
    return result;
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
    Selection sel;
    if (const VelmarStatus rc = selectServers(values, count, sel); rc != 0) return rc;
    Inventory inv;
    const FwupdateInventoryQuery query{{1, 0, 1, 0}};
    if (const VelmarStatus rc = readInventory(inv, query, 1); rc != 0) return rc;
    RunState rs(word, privilegeMask, location);
    const VelmarStatus result = sel.generation != nullptr ? runGeneration(rs, inv, *sel.generation, values[0])
                                                          : runSlots(rs, inv, values, count, sel.uploadLocation);
    if (result == 0 && (word & kImageSources)) return startUpdate(rs, kImageSources, kLogText);
    return result;
}

} // extern "C"
