// fwupdate target runners of the chassis controllers (zhc-active, zhc-standby), the IOM infrastructure
// devices (iominf-<n>), the KVM module and the default target (no -m: the active ZHC).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fwupd_svc.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_fwupdate.h"
#include "velmar_modnames.h"

using velmar::fwupdate::Inventory;
using velmar::fwupdate::newInventoryBuffer;
using velmar::fwupdate::readInventory;
using velmar::fwupdate::RunState;
using velmar::fwupdate::startUpdate;
using velmar::fwupdate::targetStep;

namespace {

constexpr const char *kSrc = "fwupdate_runners";
// Any one of these bits sends the KVM, default and ZHC runners on to startUpdate once their target
// step has succeeded. The IOM infrastructure runner tests FWUPDATE_OPT_UPDATE instead.
constexpr uint32_t kImageSources = FWUPDATE_OPT_PUT | FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP;
// IOM infrastructure device n has the location code 0x33 + n in the inventory.
constexpr uint32_t kIomInfLocationBase = 0x33;

// "<what> 0x<word>" as a debugging trace.
void traceWord(int line, const char *what, uint32_t word) {
    // snprintf cuts a text that does not fit, so a long what shortens the trace instead of
    // overrunning the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%s 0x%X\n", what, word);
    velmar::traceDebug(kSrc, line, text);
}

// Prints the refusal itself, so a caller just returns VELMAR_ERR_SYNTAX. The runners call it
// first, before any inventory is read or target touched.
bool refuseForceServersOff(FwupdateOptionWord word) {
    if (!(word & FWUPDATE_OPT_FORCESERVERSOFF)) return false;
    VelmarError("The -o option is not supported with the module.");
    return true;
}

// The number after the first '-' of a module name.
uint32_t numberAfterDash(const char *value) {
    const char *dash = std::strchr(value, '-');
    // strtoul stops at the first character that is not a digit, so "iominf-2" gives 2. A name
    // without a dash, or with no digits after it, gives 0.
    return dash ? static_cast<uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : 0;
}

// The single-target runners (KVM and default): any failure ends the runner at once.
VelmarStatus runSingle(RunState &rs, const FwupdateInventoryEntry &entry, const char *name) {
    bool acted = false;
    const VelmarStatus rc = targetStep(rs, entry, 0, name, FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP, true, &acted);
    // acted is tested before rc: when the option word asked for nothing the step handles, its
    // status is dropped and the command fails.
    if (!acted) {
        traceWord(__LINE__, "no action requested, option word", rs.word);
        return VELMAR_ERR_FAILED;
    }
    if (rc != 0) return rc;
    // A status or cancel request without an image source ends here with the step's success and
    // starts no update.
    if (rs.word & kImageSources)
        return startUpdate(rs, kImageSources, "velmar fwupdate started using image = %s, sid = %d");
    return VELMAR_OK;
}

// Picks the first entry of the type whose attribute bit 0 is set; null when there is none. The
// result points into inv, so it must not outlive that inventory.
const FwupdateInventoryEntry *firstOfType(const Inventory &inv, const uint8_t type[16]) {
    for (uint32_t i = 0; i < inv.count; ++i)
        if (FwupdateIsType(&inv.entries[i], type) && (inv.entries[i].attributes & 1u)) return &inv.entries[i];
    return nullptr;
}

// The KVM and default runners: the first target of one type (count tried tries times), one action.
VelmarStatus runSingleTarget(FwupdateOptionWord word, uint32_t mask, const FwupdateUrlBuffer *location, int tries,
                             const uint8_t type[16], const char *name) {
    if (refuseForceServersOff(word)) return VELMAR_ERR_SYNTAX;
    (void)VelmarGetSidValue();
    Inventory inv;
    const FwupdateInventoryQuery query{{1, 0, 0, 0}};
    if (const VelmarStatus rc = readInventory(inv, query, tries); rc != 0) return rc;
    const FwupdateInventoryEntry *entry = firstOfType(inv, type);
    // An inventory that was read but holds no such target is reported under the caller's name,
    // which need not be a name the user typed.
    if (entry == nullptr) {
        VelmarError("'%s' not listed in inventory", name);
        return VELMAR_ERR_NOT_FOUND;
    }
    traceWord(__LINE__, "target found, option word", word);
    RunState rs(word, mask, location);
    return runSingle(rs, *entry, name);
}

} // namespace

extern "C" {

VelmarStatus VelmarFwupdateZhc(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                               const FwupdateUrlBuffer *location) {
    if (refuseForceServersOff(word)) return VELMAR_ERR_SYNTAX;
    (void)VelmarGetSidValue();
    bool active = false, standby = false;
    for (uint32_t i = 0; i < count; ++i) {
        // Pointing at the flag of the matching name lets one lookup catch both errors: null is an
        // unknown name, and a flag already set is a repeat. With "zhc-active ZHC-Active" the
        // second value finds active set and gets VELMAR_ERR_MODULE_LIST.
        bool *seen = textkit::equalNoCase(values[i], "zhc-active")    ? &active
                     : textkit::equalNoCase(values[i], "zhc-standby") ? &standby
                                                                      : nullptr;
        if (seen == nullptr) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        if (*seen) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_MODULE_LIST;
        }
        *seen = true;
    }
    Inventory inv;
    inv.entries = newInventoryBuffer();
    if (!inv.entries) return VELMAR_ERR_NO_MEMORY;
    FwupdateInventoryQuery query{{1, 0, 0, 0}};
    // The controllers are taken by position below, entry 0 as the active one and entry 1 as the
    // standby, not searched for by type as the default runner does.
    if (const uint32_t rc = fup_inventory(inv.entries.get(), FWUP_INVENTORY_MAX, &query); rc != 0) {
        traceWord(__LINE__, "fup_inventory() failed", rc);
        return rc;
    }
    // Checked before either controller is handled, so a request for both does nothing when the
    // standby is not there.
    if (standby && inv.entries[1].standbyMark != 2) {
        VelmarError("'%s' not listed in inventory", "zhc-standby");
        return VELMAR_ERR_NOT_FOUND;
    }
    // Both controllers share this state, so an image prepared in the standby's step is still
    // marked as prepared when the active one is handled.
    RunState rs(word, privilegeMask, location);
    VelmarStatus result = VELMAR_OK;
    // The standby first, then the active controller, whatever the order of the values.
    const struct {
        bool wanted;
        const FwupdateInventoryEntry *entry;
        const char *name;
    } order[] = {{standby, &inv.entries[1], "zhc-standby"}, {active, &inv.entries[0], "zhc-active"}};
    // Binding an image to a controller needs configuration rights (status and cancel come first).
    const bool binds =
        !(word & (FWUPDATE_OPT_STATUS | FWUPDATE_OPT_CANCEL)) && (word & (FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP));
    for (const auto &t : order) {
        if (!t.wanted) continue;
        // Neither binds nor the mask changes in the loop, so a missing right is refused at the
        // first wanted controller, before any step runs.
        if (binds && !(privilegeMask & VELMAR_PRIV_CONFIG_ADMIN)) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        bool acted = false;
        result = targetStep(rs, *t.entry, 0, t.name, FWUPDATE_OPT_GET | FWUPDATE_OPT_FTP, true, &acted);
        // Unlike in runSingle, a step with nothing to do counts as success here.
        if (!acted) result = VELMAR_OK;
        // A failed upload preparation ends the runner.
        if (result != 0 && (word & FWUPDATE_OPT_PUT) && !rs.imagePrepared) return result;
    }
    // Started once after the loop, not per controller, since one start covers the modules bound
    // above.
    if (result == 0 && (word & kImageSources))
        result = startUpdate(rs, kImageSources,
                             "velmar fwupdate started on one or more zhc modules using image = %s, sid = %d");
    return result;
}

VelmarStatus VelmarFwupdateIomInf(FwupdateOptionWord word, char **values, uint32_t count, uint32_t privilegeMask,
                                  const FwupdateUrlBuffer *location) {
    if (refuseForceServersOff(word)) return VELMAR_ERR_SYNTAX;
    (void)VelmarGetSidValue();
    // All values are checked before the inventory is read, so a bad or repeated name late in the
    // list stops the command before any device is touched.
    for (uint32_t i = 0; i < count; ++i) {
        if (const VelmarStatus rc = VelmarGetValidIomInf(values[i]); rc != 0) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return rc;
        }
        // Comparing with the earlier values is enough to find each repeated pair, and letter case
        // is ignored.
        for (uint32_t j = 0; j < i; ++j) {
            if (textkit::equalNoCase(values[i], values[j])) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_MODULE_LIST;
            }
        }
    }
    Inventory inv;
    const FwupdateInventoryQuery query{{1, 0, 0, 0}};
    if (const VelmarStatus rc = readInventory(inv, query, 1); rc != 0) return rc;
    RunState rs(word, privilegeMask, location);
    VelmarStatus result = VELMAR_OK;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = numberAfterDash(values[i]);
        const FwupdateInventoryEntry *entry = nullptr;
        // Stops at the first match. For "iominf-2" the entry must have location code 0x33 + 2 =
        // 0x35, the IOM infrastructure type and attribute bit 0 set.
        for (uint32_t k = 0; k < inv.count && entry == nullptr; ++k) {
            const FwupdateInventoryEntry &e = inv.entries[k];
            if (FwupdateIsType(&e, FwupdateTypeIomInf) && (e.attributes & 1u) &&
                e.locationCode == kIomInfLocationBase + n)
                entry = &e;
        }
        // A missing device does not end the run; the remaining values are still handled.
        if (entry == nullptr) {
            VelmarError("'%s' not listed in inventory (slot is empty or FW update is not required)", values[i]);
            result = VELMAR_ERR_NOT_FOUND;
            continue;
        }
        // Declared afresh for each value, so an action on one device is not taken for an action on
        // the next.
        bool acted = false;
        const VelmarStatus rc = targetStep(rs, *entry, 0, values[i], FWUPDATE_OPT_UPDATE, false, &acted);
        // Leaves result as it was, so a "not listed" status from an earlier value is kept.
        if (!acted) {
            traceWord(__LINE__, "no action requested, option word", word);
            continue;
        }
        result = rc;
    }
    if (result == 0 && (word & FWUPDATE_OPT_UPDATE))
        result = startUpdate(rs, FWUPDATE_OPT_UPDATE,
                             "velmar fwupdate started on one or more iom inf modules using image = %s, sid = %d");
    return result;
}

VelmarStatus VelmarFwupdateKvm(FwupdateOptionWord word, uint32_t privilegeMask, const FwupdateUrlBuffer *location) {
    return runSingleTarget(word, privilegeMask, location, 1, FwupdateTypeKvm, "kvm");
}

// Finds its target by type, so "zhc-active" here is the name used in messages, not a lookup key.
// The inventory read gets 5 tries, against 1 for the KVM.
VelmarStatus VelmarFwupdateDefault(FwupdateOptionWord word, uint32_t privilegeMask, const FwupdateUrlBuffer *location) {
    return runSingleTarget(word, privilegeMask, location, 5, FwupdateTypeZhc, "zhc-active");
}

} // extern "C"
