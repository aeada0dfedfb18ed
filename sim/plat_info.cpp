// Platform capability service: the platform record and capability queries, from the chassis facts.
#include "plat_info.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <cstring>

#include "sim.h"
#include "store.h"
#include "text_kit.h"

namespace {

// Fills one process-wide PlatInfo from the "platinfo" facts on the first call of _gPlatInfo and
// hands out a pointer to it; sim_reload_platinfo makes the next call fill it again. The capability
// queries take two paths: some read this cached record, the others go through cap() to the store
// on each call. A changed "platinfo" fact therefore shows only after a reload, while a changed
// "capability" fact needs none. The slot, build date and controller queries read their facts
// directly too.
struct Cached {
    PlatInfo info;
    bool loaded = false;
};

Cached &cache() {
    static Cached c;
    return c;
}

struct FieldOffset {
    std::string_view name;
    size_t offset;
};

// Maps fact names to places in the record. Each field listed must be exactly four bytes wide,
// because the loader copies one 32-bit word to its offset. A PlatInfo field left out of this table
// stays 0 whatever the facts say.
constexpr FieldOffset kFields[] = {
    {"platformType", offsetof(PlatInfo, platformType)},
    {"numIoms", offsetof(PlatInfo, numIoms)},
    {"numServerFabrics", offsetof(PlatInfo, numServerFabrics)},
    {"numAddrFabrics", offsetof(PlatInfo, numAddrFabrics)},
    {"numPsus", offsetof(PlatInfo, numPsus)},
    {"numSlots", offsetof(PlatInfo, numSlots)},
    {"numServerSlots", offsetof(PlatInfo, numServerSlots)},
    {"maxNodesPerSlot", offsetof(PlatInfo, maxNodesPerSlot)},
    {"quickDeployReserveMask", offsetof(PlatInfo, quickDeployReserveMask)},
    {"numBlowers", offsetof(PlatInfo, numBlowers)},
    {"numFans", offsetof(PlatInfo, numFans)},
    {"powerFigureA", offsetof(PlatInfo, powerFigureA)},
    {"powerFigureB", offsetof(PlatInfo, powerFigureB)},
    {"numLcds", offsetof(PlatInfo, numLcds)},
    {"numDvds", offsetof(PlatInfo, numDvds)},
    {"pcieMapMode", offsetof(PlatInfo, pcieMapMode)},
    {"numControllers", offsetof(PlatInfo, numControllers)},
    {"multinodeSledSupport", offsetof(PlatInfo, multinodeSledSupport)},
    {"subSlotServerSupport", offsetof(PlatInfo, subSlotServerSupport)},
    {"doubleSlotStride", offsetof(PlatInfo, doubleSlotStride)},
    {"pcieSlotsPerRow", offsetof(PlatInfo, pcieSlotsPerRow)},
    {"storageArraySlotMask", offsetof(PlatInfo, storageArraySlotMask)},
    {"powerFeatures", offsetof(PlatInfo, powerFeatures)},
    {"powerBudgetRows", offsetof(PlatInfo, powerBudgetRows)},
    {"powerCapBounds", offsetof(PlatInfo, powerCapBounds)},
    {"redundancyPolicies", offsetof(PlatInfo, redundancyPolicies)},
    {"capabilities", offsetof(PlatInfo, capabilities)},
};

// The fact's number is passed on as it stands, so the queries built on this can return values
// other than 0 and 1.
int cap(const char *name, int def = 0) { return static_cast<int>(sim::factInt("capability", "chassis", name, def)); }

} // namespace

extern "C" {

const PlatInfo *_gPlatInfo(void) {
    Cached &c = cache();
    if (!c.loaded) {
        // Zeroing first makes a field without a fact read 0, and keeps a reload from leaving the
        // old value of a fact that is gone.
        std::memset(&c.info, 0, sizeof c.info);
        // The kind holds the platform record alone: read whole, with the one statement that reads every kind whole.
        sim::forEachFactId("platinfo", [&](std::string_view id, const sim::FactViews &facts) {
            if (id != "chassis") return;
            for (const auto &[name, value] : facts) {
                const std::string_view field = name; // a copy: clang before 16 cannot capture a structured binding
                const auto f = std::find_if(std::begin(kFields), std::end(kFields),
                                            [field](const FieldOffset &o) { return o.name == field; });
                if (f == std::end(kFields)) continue;
                // Base 0 takes the radix from the text: "0x10" and "16" both give 16, "010" gives
                // 8, and text that is no number gives 0. The cast keeps the low 32 bits. The
                // string copy supplies the terminator that strtoull needs.
                const uint32_t word = static_cast<uint32_t>(std::strtoull(std::string(value).c_str(), nullptr, 0));
                std::memcpy(reinterpret_cast<char *>(&c.info) + f->offset, &word, sizeof word);
            }
        });
        // Set even when no chassis facts were found, so an all-zero record also stays until a
        // reload.
        c.loaded = true;
    }
    return &c.info;
}

// Clears the flag only. Pointers handed out earlier stay valid and show the old values until the
// next _gPlatInfo call rewrites the record in place.
void sim_reload_platinfo(void) { cache().loaded = false; }

int ZHC_Cap_IsSingleZHC(void) { return _gPlatInfo()->numControllers <= 1 ? 1 : 0; }
int ZHC_Cap_IsPellowSupported(void) { return (_gPlatInfo()->capabilities & 0x10u) ? 1 : 0; }
int ZHC_Cap_IsInternalSharedStorage(void) { return cap("internalSharedStorage"); }
int ZHC_Cap_IsDVDPresent(void) { return _gPlatInfo()->numDvds != 0 ? 1 : 0; }
int ZHC_Cap_IsLCDPresent(void) { return _gPlatInfo()->numLcds != 0 ? 1 : 0; }
int ZHC_Cap_IsEnhanceCoolingMode(void) { return cap("enhancedCooling"); }
int ZHC_Cap_IsPSBPresent(void) { return cap("pcieSwitchBoard"); }
int ZHC_Cap_IsSecureMode(void) { return cap("iomSecureMode"); }
int ZHC_Cap_PCIeMgmt(void) { return cap("pcieMgmt"); }
int ZHC_Cap_KVMMgmt(void) { return cap("kvmMgmt"); }
int ZHC_Cap_MaxBladeSlots(void) { return static_cast<int>(_gPlatInfo()->numServerSlots); }
int ZHC_Cap_MaxIOMs(void) { return static_cast<int>(_gPlatInfo()->numIoms); }

int is_brumbold(const BladeLoc *loc) {
    if (loc == nullptr) return 0;
    return MMSIsBrumbold(loc->slot);
}

// A storage-array blade is the storageArray fact of its slot; the extension slot of a double-height blade
// answers as the blade it belongs to.
int MMSIsBrumbold(int slot) {
    const std::string id = std::to_string(slot);
    const int64_t status = sim::factInt("slot", id, "status", 0);
    // If slot 9 is an extension whose masterSlot is 1, server 1 is asked. Without a masterSlot
    // fact the slot answers for itself.
    const std::string owner = status == SLOT_STATUS_EXTENSION || status == SLOT_STATUS_EXTENSION_SUBSLOTS
                                  ? sim::factOr("slot", id, "masterSlot", id)
                                  : id;
    return sim::factInt("server", owner, "storageArray", 0) != 0 ? 1 : 0;
}

} // extern "C"

extern "C" {

// The result points to a static buffer that the next call overwrites; callers must not free it.
const char *get_chassis_height(void) {
    static char text[32];
    textkit::copyBounded(text, sizeof text, sim::factOr("chassis", "chassis", "height", ""));
    return text;
}

uint32_t GetBuildDate(char *out, uint32_t size) {
    if (uint32_t f = sim::fault("GetBuildDate")) return f;
    return sim::copyOut(sim::factOr("zhc", "firmware", "buildDate", ""), out, size);
}

// The slot of the active controller (a failover moves it to the peer).
int GetActiveZHCSlotId(void) { return static_cast<int>(sim::factInt("chassis", "chassis", "activeZhc", 1)); }

uint32_t ZHCIsForeignZHCPresent(int *present) {
    if (present == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ZHCIsForeignZHCPresent")) return f;
    // Active slot 1 makes the peer "2"; any other value makes it "1". The controller count is
    // tested first, so a single-controller chassis reports 0 even if a fact marks the peer
    // present.
    const std::string peer = GetActiveZHCSlotId() == 1 ? "2" : "1";
    *present = _gPlatInfo()->numControllers > 1 && sim::factInt("zhcunit", peer, "present", 0) != 0 ? 1 : 0;
    return 0;
}

} // extern "C"
