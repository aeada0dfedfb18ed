// PCIe services: the switch board's slot reassignment switch (a configuration key), the PCIe slots and the
// virtual adapters of the shared storage controllers with their server assignments, and the ride-through
// settings.
//
// Facts: `pcieslot <i>` (i = 1 to 10; slots 9 and 10 hold the storage controllers) with fqdd, present,
// poweredOn, form (high, low, integrated), shared, fabric, deviceId, vendorId, name, power, cardModule,
// storage (a storage adapter slot), adapters (its number of virtual adapters) and the assignment assigned,
// server (server index), pending (what the change still waits for); `pcieva <v>` (v = 1 to 4) the assignment
// of virtual adapter v, the same on every storage adapter slot (assigned, server, pending); `pcie chassis`
// showsPower, rideThru, rideThruTimeout and rideThruError. Every object the service answers is built from them.
#include "pcie_svc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "power_state.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

extern "C" {

// Nonzero and zero are the two accepted modes, stored as "1" and "0". The watch has to exist
// before cfgSet, since it is asked afterwards whether the write changed anything; setting the mode
// the key already holds still succeeds but adds no cfgchange entry.
uint32_t SetPCIeSlotReassignment(uint16_t mode) {
    if (uint32_t f = sim::fault("SetPCIeSlotReassignment")) return f;
    if (mode > 1) return PLAT_ERR_INVALID_VALUE;
    sim::Tx tx;
    const sim::ChangeWatch watch;
    if (!sim::cfgSet("PCIE_slot_reassignment", mode ? "1" : "0")) return sim::kStoreFailure;
    if (watch.changed()) sim::journal("cfgchange", "PCIE_slot_reassignment", "0");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"

namespace {

// An object id packs two numbers: the low 16 bits hold PCIE_OBJ_ROOT plus the slot, the bits from
// 16 up the virtual adapter, with 0 there meaning the slot itself.
constexpr uint32_t kSlotMask = 0xFFFFu;
constexpr uint32_t kAdapterShift = 16;

std::string slotId(uint32_t i) { return std::to_string(i); }
int64_t slotInt(uint32_t i, const char *field, int64_t def = 0) {
    return sim::factInt("pcieslot", slotId(i), field, def);
}
std::string slotText(uint32_t i, const char *field) { return sim::factOr("pcieslot", slotId(i), field, ""); }

// Clamps the stored count to 0 through PCIE_ROOT_ADAPTERS, so a fact of -1 reads as 0. The loops
// over adapters and the range check in PcieGetObjectByOID rely on this bound.
uint32_t adapterCount(uint32_t i) {
    const int64_t c = slotInt(i, "adapters");
    return c < 0 ? 0u : c > PCIE_ROOT_ADAPTERS ? PCIE_ROOT_ADAPTERS : static_cast<uint32_t>(c);
}

// The server location of a server index: the slot, or with map mode 2 a slot and, for a slot of sub-slots,
// the sub-slot.
bool indexLocation(int64_t index, BladeLoc &loc) {
    const PlatInfo *p = _gPlatInfo();
    // Index 0 is how the facts say that no server is assigned, so it has no location.
    if (index <= 0) return false;
    loc = BladeLoc{static_cast<uint8_t>(index), 0};
    if (p->pcieMapMode == 2 && p->pcieSlotsPerRow != 0) {
        const auto perRow = static_cast<int64_t>(p->pcieSlotsPerRow);
        // In map mode 2 the indexes run row by row. With 8 slots per row, index 11 gives slot (11
        // - 1) % 8 + 1 = 3 and, if that slot is divided, sub-slot (11 - 1) / 8 + 1 = 2.
        loc.slot = static_cast<uint8_t>((index - 1) % perRow + 1);
        BladeSlotInfo slot{};
        // A slot that is not divided, or whose information cannot be read, keeps sub-slot 0. With
        // 8 slots per row, indexes 3 and 11 then both mean slot 3.
        if (bm_get_blade_slot_info(loc.slot, &slot) == 0 &&
            (slot.slotStatus == SLOT_STATUS_SUBSLOTS || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS))
            loc.subSlot = static_cast<uint8_t>((index - 1) / perRow + 1);
    }
    // The range is checked on the computed location, not on the index, because in map mode 2 a
    // valid index may be larger than the number of slots.
    return loc.slot >= 1 && loc.slot <= p->numServerSlots && loc.subSlot <= 4;
}

// An index without a location counts as off. That lets assignFlags drop a power-off wait whose
// server index is 0.
bool serverOn(int64_t index) {
    BladeLoc loc{};
    return indexLocation(index, loc) && (sim::serverPowerCode(sim::locText(&loc)) & BLADE_POWER_CODE_ON) != 0;
}

// The assignment flags of a slot or an adapter: a change that waited for the server to power off is done once
// it is off, one that waited for the adapter once it is there.
uint32_t assignFlags(std::string_view kind, const std::string &id, bool adapterPresent) {
    // The flags are worked out on every read; the stored pending fact is left as it was written.
    // Code that needs the effective state must come through here and not read the fact directly.
    const bool assigned = sim::factInt(kind, id, "assigned", 0) != 0;
    uint32_t pending = static_cast<uint32_t>(sim::factInt(kind, id, "pending", 0));
    if ((pending & PCIE_PENDING_SERVER_POWER_OFF) != 0 && !serverOn(sim::factInt(kind, id, "server", 0)))
        pending &= ~PCIE_PENDING_SERVER_POWER_OFF;
    if ((pending & PCIE_PENDING_ADAPTER_INSERTION) != 0 && adapterPresent) pending &= ~PCIE_PENDING_ADAPTER_INSERTION;
    return (assigned ? PCIE_ASSIGNED : 0u) | pending;
}

// An empty slot does not count as shared, whatever its shared fact says.
bool shared(uint32_t i) { return slotInt(i, "present") != 0 && slotInt(i, "shared") != 0; }

void fillSlot(uint32_t i, PcieSlotObject &o) {
    // Everything starts at zero because the flags below are only ever added with |=, and facts
    // that are missing should read as 0 or as empty text.
    std::memset(&o, 0, sizeof o);
    textkit::copyBounded(o.fqdd, sizeof o.fqdd, slotText(i, "fqdd"));
    o.slotNumber = i;
    textkit::copyBounded(o.fabric, sizeof o.fabric, slotText(i, "fabric"));
    const bool present = slotInt(i, "present") != 0;
    if (present) o.flags |= PCIE_SLOT_ADAPTER_PRESENT;
    // Power is reported only for an adapter that is present, so a leftover poweredOn fact of an
    // empty slot does not show.
    if (present && slotInt(i, "poweredOn") != 0) o.flags |= PCIE_SLOT_POWERED_ON;
    const std::string form = slotText(i, "form");
    // The three forms exclude each other; any other text, or none, leaves all three form bits
    // clear.
    if (form == "high") o.flags |= PCIE_SLOT_HIGH_PROFILE;
    else if (form == "low") o.flags |= PCIE_SLOT_LOW_PROFILE;
    else if (form == "integrated") o.flags |= PCIE_SLOT_INTEGRATED;
    if (slotInt(i, "shared") != 0) o.flags |= PCIE_SLOT_SHARED;
    o.serverIndex = static_cast<int16_t>(slotInt(i, "server"));
    // The slot's presence is passed on so that a wait for the adapter's insertion ends as soon as
    // the slot reads as occupied.
    o.assignFlags = assignFlags("pcieslot", slotId(i), present);
    o.deviceId = static_cast<uint16_t>(slotInt(i, "deviceId"));
    o.vendorId = static_cast<uint16_t>(slotInt(i, "vendorId"));
    textkit::copyBounded(o.adapterName, sizeof o.adapterName, slotText(i, "name"));
    o.requiredPower = static_cast<uint32_t>(slotInt(i, "power"));
    o.cardModuleType = static_cast<uint32_t>(slotInt(i, "cardModule"));
}

// A virtual adapter's name is derived, not stored: the slot's FQDD, "-1-" and the adapter number.
// A slot named X has X-1-2 as its second adapter. findFqdd compares against the same text, so
// lookup and report stay in step.
std::string adapterFqdd(uint32_t i, uint32_t v) { return slotText(i, "fqdd") + "-1-" + std::to_string(v); }

// Only the FQDD depends on the slot. Server and flags come from the pcieva fact of v alone, so the
// same adapter number reports the same assignment on each slot. Passing true for presence keeps
// the insertion wait from showing on an adapter.
void fillAdapter(uint32_t i, uint32_t v, PcieVirtualAdapterObject &o) {
    std::memset(&o, 0, sizeof o);
    textkit::copyBounded(o.fqdd, sizeof o.fqdd, adapterFqdd(i, v));
    o.adapterNumber = v;
    const std::string id = std::to_string(v);
    o.serverIndex = static_cast<uint32_t>(sim::factInt("pcieva", id, "server", 0));
    o.assignFlags = assignFlags("pcieva", id, true);
}

void fillRoot(PcieRootRecord &r) {
    std::memset(&r, 0, sizeof r);
    bool adapters = false;
    for (uint32_t i = 1; i <= PCIE_ROOT_SLOTS; ++i) {
        r.slotId[i - 1] = PCIE_OBJ_ROOT + i;
        const uint32_t count = adapterCount(i);
        // Each slot owns two cells and the count goes into the first: slot 1 into cell 0, slot 2
        // into cell 2, slot 10 into cell 18. The odd cells stay 0 from the memset.
        r.adapterCountCells[2 * (i - 1)] = static_cast<int16_t>(count);
        adapters = adapters || count > 0;
        // Bit i - 1 stands for slot i, so a storage adapter in slot 9 sets 0x100.
        if (slotInt(i, "storage") != 0) r.storageSlotMask = static_cast<uint16_t>(r.storageSlotMask | 1u << (i - 1));
    }
    if (adapters) r.adapterFlags = PCIE_ROOT_HAS_ADAPTERS;
    if (sim::factInt("pcie", "chassis", "showsPower", 0) != 0) r.propertyFlags = PCIE_ROOT_SHOWS_POWER;
    for (uint32_t v = 1; v <= PCIE_ROOT_ADAPTERS; ++v) {
        const std::string id = std::to_string(v);
        // The server is filled in only while the adapter is assigned. After an unassignment that
        // still waits for the power-off, the root shows 0 although the fact keeps the server's
        // index.
        if ((assignFlags("pcieva", id, true) & PCIE_ASSIGNED) != 0)
            r.adapterServer[v - 1] = static_cast<int16_t>(sim::factInt("pcieva", id, "server", 0));
    }
}

// The slot or the adapter of an FQDD: kind "pcieslot" with the slot, or "pcieva" with the slot and adapter.
struct Target {
    std::string kind;
    uint32_t slot = 0, adapter = 0;
    // The number under which the facts keep the assignment. For an adapter the slot is left out,
    // because one pcieva fact serves all storage slots; resetMRP therefore builds adapter targets
    // with slot 0.
    std::string id() const { return std::to_string(kind == "pcieva" ? adapter : slot); }
};

// Walks the slots in order and takes the first match, ignoring case, trying a slot's own name
// before those of its adapters. Slots without an FQDD are passed over; otherwise an empty name
// would match an empty request, and "-1-1" would match an adapter of a nameless slot.
bool findFqdd(std::string_view fqdd, Target &t) {
    for (uint32_t i = 1; i <= PCIE_ROOT_SLOTS; ++i) {
        const std::string own = slotText(i, "fqdd");
        if (!own.empty() && textkit::equalNoCase(own, fqdd)) {
            t = Target{"pcieslot", i, 0};
            return true;
        }
        for (uint32_t v = 1; v <= adapterCount(i); ++v)
            if (!own.empty() && textkit::equalNoCase(adapterFqdd(i, v), fqdd)) {
                t = Target{"pcieva", i, v};
                return true;
            }
    }
    return false;
}

// Three facts make up one assignment and the writes stop at the first that fails. Call it inside a
// Tx and commit only on true, so that no half-written assignment is kept.
bool setAssignment(const Target &t, bool assigned, int64_t server, uint32_t pending) {
    const std::string id = t.id();
    return sim::setFact(t.kind, id, "assigned", assigned ? "1" : "0") &&
           sim::setFact(t.kind, id, "server", std::to_string(server)) &&
           sim::setFact(t.kind, id, "pending", std::to_string(pending));
}

// The count goes on rising when the entries are full, while nothing is stored beyond the array;
// assign cuts it back to the capacity before answering.
void addMessage(PcieAssignResult &r, uint32_t message) {
    if (r.count < PCIE_ASSIGN_MAX_ENTRIES) r.entries[r.count].message = message;
    ++r.count;
}

// The checks do not stop at the first problem: each one adds its message, so the caller gets the
// full list. A refusal is reported in resultCode with a return of 0; a nonzero return means that
// the store failed. r must arrive zeroed, since r.count decides whether anything was refused.
uint32_t assign(const Target &t, uint32_t serverSlot, PcieAssignResult &r) {
    const auto index = static_cast<int64_t>(serverSlot);
    BladeLoc loc{};
    uint8_t present = 0;
    // Presence is asked for only when the index has a location; a failed query counts as an absent
    // server.
    if (!indexLocation(index, loc) || bm_is_blade_present(&loc, &present) != 0 || present == 0)
        addMessage(r, PLAT_PCIE_MSG_SERVER_ABSENT);
    const bool slot = t.kind == "pcieslot";
    if (slot && slotInt(t.slot, "cardModule") == PCIE_CARD_EXTENSION) addMessage(r, PLAT_PCIE_MSG_EXTENSION_SLOT);
    if (slot && shared(t.slot)) addMessage(r, PLAT_PCIE_MSG_SHARED_ADAPTER);
    if (r.count > 0) {
        if (r.count > PCIE_ASSIGN_MAX_ENTRIES) r.count = PCIE_ASSIGN_MAX_ENTRIES;
        r.resultCode = PLAT_PCIE_RESULT_ERROR_LIST;
        return 0;
    }
    const std::string id = t.id();
    // Only the same server counts as already assigned. A target held by another server goes on and
    // is simply overwritten with the new one.
    if ((assignFlags(t.kind, id, true) & PCIE_ASSIGNED) != 0 && sim::factInt(t.kind, id, "server", 0) == index) {
        r.resultCode = PLAT_PCIE_MSG_ALREADY_ASSIGNED;
        return 0;
    }
    // Both waits can apply at once: an empty slot assigned to a running server stores both bits,
    // and assignFlags drops each one when its own condition is met.
    uint32_t pending = 0;
    if (slot && slotInt(t.slot, "present") == 0) pending |= PCIE_PENDING_ADAPTER_INSERTION;
    if (serverOn(index)) pending |= PCIE_PENDING_SERVER_POWER_OFF;
    sim::Tx tx;
    if (!setAssignment(t, true, index, pending)) return sim::kStoreFailure;
    sim::journal("event", "pcie assignment", id + " " + t.kind + " server " + std::to_string(index));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t unassign(const Target &t, PcieAssignResult &r) {
    const std::string id = t.id();
    if ((assignFlags(t.kind, id, true) & PCIE_ASSIGNED) == 0) {
        r.resultCode = PLAT_PCIE_MSG_NOT_ASSIGNED;
        return 0;
    }
    // The server keeps the device until it powers off.
    const int64_t server = sim::factInt(t.kind, id, "server", 0);
    // For a running server 3 this stores assigned 0, server 3 and the power-off wait. The index
    // must stay, as assignFlags needs it to see when the server goes off. For a server that is
    // off, server and pending both become 0 at once.
    const bool on = serverOn(server);
    sim::Tx tx;
    if (!setAssignment(t, false, on ? server : 0, on ? PCIE_PENDING_SERVER_POWER_OFF : 0)) return sim::kStoreFailure;
    sim::journal("event", "pcie unassignment", id + " " + t.kind);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

// Bit i - 1 of the mask selects slot i, so 0x300 resets slots 9 and 10. Resetting a slot that has
// virtual adapters also resets the adapters' assignments, which are common to all storage slots.
// Unlike unassign it clears server and pending at once, even for a running server. All of it is
// one transaction.
int resetMRP(uint32_t mask) {
    if (uint32_t f = sim::fault("resetMRP")) return static_cast<int>(f);
    sim::Tx tx;
    bool storage = false;
    for (uint32_t i = 1; i <= PCIE_ROOT_SLOTS; ++i) {
        // A slot without an fqdd fact is skipped, so the reset does not create facts for slots the
        // chassis does not describe.
        if ((mask & (1u << (i - 1))) == 0 || !sim::fact("pcieslot", slotId(i), "fqdd")) continue;
        if (!setAssignment(Target{"pcieslot", i, 0}, false, 0, 0)) return static_cast<int>(sim::kStoreFailure);
        storage = storage || adapterCount(i) > 0;
    }
    for (uint32_t v = 1; storage && v <= PCIE_ROOT_ADAPTERS; ++v)
        if (sim::fact("pcieva", std::to_string(v), "assigned") && !setAssignment(Target{"pcieva", 0, v}, false, 0, 0))
            return static_cast<int>(sim::kStoreFailure);
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", mask);
    sim::journal("event", "pcie assignments reset", text);
    return tx.commit() ? 0 : static_cast<int>(sim::kStoreFailure);
}

uint32_t PcieGetOIDFromRoot(uint32_t number, uint32_t, uint32_t *id) {
    if (id == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("PcieGetOIDFromRoot")) return f;
    // PCIE_OBJ_ROOT itself is accepted and names the root record; the numbers after it name the
    // slots. On a refusal *id is left untouched.
    if (number < PCIE_OBJ_ROOT || number > PCIE_OBJ_ROOT + PCIE_ROOT_SLOTS) return sim::kNotFound;
    *id = number;
    return 0;
}

// Success is 0 for the root but PCIE_OID_SLOT_READ for a slot or an adapter, so a caller cannot
// take each nonzero answer for an error. The answer does not tell slot and adapter apart; the
// adapter bits of the id do.
uint32_t PcieGetObjectByOID(uint32_t *id, PcieObject *object) {
    if (id == nullptr || object == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("PcieGetObjectByOID")) return f;
    const uint32_t number = *id & kSlotMask;
    // Only bits 16 to 23 are taken as the adapter number; anything above them is ignored.
    const uint32_t adapter = (*id >> kAdapterShift) & 0xFFu;
    if (number == PCIE_OBJ_ROOT && adapter == 0) {
        fillRoot(object->root);
        return 0;
    }
    // This also turns away the root number combined with an adapter, which the test above let
    // through.
    if (number <= PCIE_OBJ_ROOT || number > PCIE_OBJ_ROOT + PCIE_ROOT_SLOTS) return sim::kNotFound;
    const uint32_t slot = number - PCIE_OBJ_ROOT;
    if (adapter == 0) {
        if (uint32_t f = sim::fault("PcieGetObjectByOID.slot")) return f;
        fillSlot(slot, object->slot);
        return PCIE_OID_SLOT_READ;
    }
    if (adapter > adapterCount(slot)) return sim::kNotFound;
    fillAdapter(slot, adapter, object->adapter);
    return PCIE_OID_SLOT_READ;
}

// The answer tells which member of the object was filled. 0 means that no slot or adapter has this
// name, and the object is then unchanged.
uint32_t PcieGetObjectByFQDD(const char *fqdd, PcieObject *object) {
    if (fqdd == nullptr || object == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("PcieGetObjectByFQDD")) return f;
    Target t;
    if (!findFqdd(fqdd, t)) return 0;
    if (t.kind == "pcieva") {
        fillAdapter(t.slot, t.adapter, object->adapter);
        return PCIE_FQDD_ADAPTER;
    }
    fillSlot(t.slot, object->slot);
    return shared(t.slot) ? PCIE_FQDD_SLOT_SHARED : PCIE_FQDD_SLOT;
}

// Either output may be left out with a null pointer or size 0. A server without a stored name
// still succeeds, with an empty name. The parameter slotText hides the helper of the same name
// here.
uint32_t GetServerNameFromBLIndex(uint32_t, uint16_t index, char *name, uint32_t nameSize, char *slotText,
                                  uint32_t slotSize) {
    if (uint32_t f = sim::fault("GetServerNameFromBLIndex")) return f;
    BladeLoc loc{};
    if (!indexLocation(index, loc)) return sim::kNotFound;
    const std::string text = sim::locText(&loc);
    if (name != nullptr && nameSize > 0) sim::copyOut(sim::factOr("server", text, "bladeSlotName", ""), name, nameSize);
    if (slotText != nullptr && slotSize > 0) sim::copyOut(text, slotText, slotSize);
    return 0;
}

int getRideThruParam(int *mode, int *timeout, int *error) {
    if (mode == nullptr || timeout == nullptr || error == nullptr) return static_cast<int>(sim::kNotFound);
    if (uint32_t f = sim::fault("getRideThruParam")) return static_cast<int>(f);
    *mode = static_cast<int>(sim::factInt("pcie", "chassis", "rideThru", 0));
    *timeout = static_cast<int>(sim::factInt("pcie", "chassis", "rideThruTimeout", 0));
    *error = static_cast<int>(sim::factInt("pcie", "chassis", "rideThruError", 0));
    return 0;
}

// One setting is changed per call, with -1 marking the one to leave alone: (1, -1) switches
// ride-through on, (-1, t) sets the timeout. Naming both, as in (1, t), returns
// PLAT_ERR_INVALID_VALUE. A refused value comes back in *result with a return of 0.
int setRideThruParam(int enable, int timeout, int *result) {
    if (result == nullptr) return static_cast<int>(sim::kNotFound);
    if (uint32_t f = sim::fault("setRideThruParam")) return static_cast<int>(f);
    *result = PLAT_PCIE_MSG_OK;
    const char *field = nullptr;
    std::string value;
    if ((enable == 0 || enable == 1) && timeout == -1) {
        if (sim::factInt("pcie", "chassis", "rideThru", 0) == enable) {
            *result = PLAT_PCIE_MSG_RIDE_THRU_UNCHANGED;
            return 0;
        }
        field = "rideThru";
        value = std::to_string(enable);
    } else if (enable == -1) {
        // A timeout of 0 is accepted although it is outside the minimum and maximum.
        if (timeout != 0 && (timeout < PLAT_PCIE_RIDE_THRU_TIMEOUT_MIN || timeout > PLAT_PCIE_RIDE_THRU_TIMEOUT_MAX)) {
            *result = PLAT_PCIE_MSG_RIDE_THRU_TIMEOUT_INVALID;
            return 0;
        }
        field = "rideThruTimeout";
        value = std::to_string(timeout);
    } else {
        return PLAT_ERR_INVALID_VALUE;
    }
    sim::Tx tx;
    if (!sim::setFact("pcie", "chassis", field, value)) return static_cast<int>(sim::kStoreFailure);
    sim::journal("event", "pcie ride-through", std::string(field) + " " + value);
    return tx.commit() ? 0 : static_cast<int>(sim::kStoreFailure);
}

uint32_t PCIeAssignSlot(uint32_t sid, const char *fqdd, uint32_t serverSlot, uint32_t assignIt,
                        PcieAssignResult *result) {
    if (fqdd == nullptr || result == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("PCIeAssignSlot")) return f;
    // Cleared before the privilege check, so a refused caller reads an empty result and assign
    // starts with a count of 0.
    std::memset(result, 0, sizeof *result);
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    Target t;
    if (!findFqdd(fqdd, t)) return PLAT_ERR_PCIE_INVALID_FQDD;
    if (assignIt == 1) return assign(t, serverSlot, *result);
    // Taking an assignment away requires serverSlot 0; the server concerned is read from the
    // stored facts.
    if (assignIt == 0 && serverSlot == 0) return unassign(t, *result);
    return PLAT_ERR_INVALID_VALUE;
}

} // extern "C"
