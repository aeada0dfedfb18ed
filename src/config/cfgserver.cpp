// The configuration value reader, continued: server information values (with the per-server list cache),
// storage sled values, settings on a server's own controller, the address-assignment predicates, the
// server presence check and the multi-node sled test.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addr_inventory.h"
#include "blade_mgr.h"
#include "cfgreader_internal.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfg {

namespace {

// Bytes for one property set. prefetch joins two of them, so the cached text can grow to almost
// twice this size.
constexpr size_t kServerListSize = 10240;
constexpr size_t kInventorySize = 10240;

// Bits of ServerValueCache::held. The bit decides, not whether the text is empty: an inventory
// that failed or came back empty is not asked for again while the same server stays in the cache.
constexpr uint8_t kHeldLists = 0x2;
constexpr uint8_t kHeldInvA = 0x4;
constexpr uint8_t kHeldInvB = 0x8;

// The lists of the last server read. Dropped at the start of every command line, so that neither a
// failed read nor a server changed in between carries into the next command.
struct ServerValueCache {
    // The server that all texts below belong to. Slot and sub-slot both count, so two nodes in one
    // slot do not share texts. A read with a null location works on this one.
    BladeLoc loc{0, 0};
    uint8_t held = 0;
    std::string lists;
    std::string invA;
    std::string invB;
    void clear() {
        loc = {0, 0};
        held = 0;
        lists.clear();
        invA.clear();
        invB.clear();
    }
};

ServerValueCache &cache() {
    static ServerValueCache c;
    return c;
}

// Set by the presence check, the refresh or the setter. readServerInfo gives the third and fourth
// NIC address only while it is 2. It is not part of the cache, so a reset of the command line
// state leaves it alone.
uint32_t gServerNicMarker = 0;

uint32_t serverSetRead(const BladeLoc *loc, const char *set, size_t size, std::string &list) {
    // The buffer size belongs to the key because the property value read uses kScratchSize and
    // prefetch kServerListSize, and a smaller buffer may hold a cut list. The status is stored
    // beside the list, so a failed read is remembered too.
    const std::string memoKey = "S|" + locText(loc) + "|" + set + "|" + std::to_string(size);
    uint32_t s = 0;
    if (recalled(memoKey, s, list)) return s;
    std::string buf(size, '\0');
    s = GetServerPropertyClt(loc, "SERVER", set, static_cast<uint32_t>(buf.size()), buf.data());
    // The text ends at its first zero byte. Forcing the last byte to zero means that a full buffer
    // of 10240 yields 10239 characters.
    buf.back() = '\0';
    list.assign(buf.c_str());
    remember(memoKey, s, list);
    return s;
}

uint32_t inventoryByClt(const BladeLoc *loc, std::string &list) {
    std::string buf(kInventorySize, '\0');
    uint32_t s = PWWNGetInfoByClt(VelmarGetSidValue(), loc, buf.data(), static_cast<uint32_t>(buf.size()));
    buf.back() = '\0';
    list.assign(buf.c_str());
    return s;
}

uint32_t inventoryByIndex(uint32_t slot, std::string &list) {
    std::string buf(kInventorySize, '\0');
    uint32_t s = PWWNGetInfoByIndex(VelmarGetSidValue(), slot, buf.data(), static_cast<uint32_t>(buf.size()));
    buf.back() = '\0';
    list.assign(buf.c_str());
    return s;
}

// A failed call counts as no multinode sled; the callers cannot tell the two apart.
bool isMultinodeSled(uint32_t slot) {
    BladeMultinodeSledInfo rec{};
    return bm_get_multinode_sled_info(slot, &rec) == 0;
}

// An absent key and a text without leading digits both give 0, which is why prefetch treats a
// width of 0 as a failed read.
unsigned long listNumber(const std::string &list, const std::string &key, int base = 10) {
    std::string v;
    if (lookup(list, key, v) != 0) return 0;
    return std::strtoul(v.c_str(), nullptr, base);
}

bool listIsOne(const std::string &list, const std::string &key) {
    std::string v;
    return lookup(list, key, v) == 0 && equalNoCase(v, "1");
}

// The common decision of the three address-assignment predicates.
uint32_t addressActive(const std::string &list, unsigned fabric, uint32_t slot, const std::string *qorfSuffix,
                       uint32_t *active) {
    if (active) *active = 0;
    std::string activated;
    if (int r = lookup(list, "WWN_Activated", activated); r != 0) return static_cast<uint32_t>(r);
    if (!equalNoCase(activated, "1")) return 0;
    const std::string f = std::to_string(fabric);
    // For fabric 4 and slot 3 the keys are fabricType4, fabricSelected4 and pwwnSlotSelected3. An
    // absent type reads as 0 and so passes the test against 6; the two selection marks must be
    // present with the value 1.
    unsigned long type = listNumber(list, "fabricType" + f);
    bool fabricSel = listIsOne(list, "fabricSelected" + f);
    bool slotSel = listIsOne(list, "pwwnSlotSelected" + std::to_string(slot));
    bool biosDown = listIsOne(list, "bladeBIOSDownRev");
    bool fwDown = listIsOne(list, "bladeFwVerDownRev");
    // A null suffix skips this condition: the MAC predicate passes null, the two Kyvra predicates
    // pass the location or slot text.
    bool qorf = !qorfSuffix || listIsOne(list, "bladeQorfSupported" + *qorfSuffix);
    if (type <= 6 && fabricSel && slotSel && qorf && !biosDown && !fwDown && active) *active = 1;
    return 0;
}

// What prefetch hands to the branches of readServerInfo. nic34List can point at otherSlotList of
// the same object, so pass it by reference: the pointer in a copy would still refer to the
// original.
struct Prefetch {
    uint32_t s = 0;
    uint32_t nicFlag = 0;
    unsigned long portCount = 0;
    const std::string *nic34List = nullptr;
    std::string otherSlotList; // inventory of the second slot of a double-size server
    bool stop = false;         // the read ends here with s
};

// Reads the server's lists into the cache as far as the key needs them.
void prefetch(const std::string &key, int32_t n, const BladeLoc *loc, Prefetch &p) {
    ServerValueCache &c = cache();
    if (loc && (loc->slot != c.loc.slot || loc->subSlot != c.loc.subSlot)) {
        c.clear();
        c.loc = *loc;
    }
    const bool wereHeld = (c.held & kHeldLists) != 0;
    if (!wereHeld) {
        // Text without the held bit is left from a read whose second set failed. It is dropped
        // here, or the first set would stand in the list twice.
        c.lists.clear();
        std::string first;
        uint32_t s = serverSetRead(&c.loc, "BladeConfigInfoClt", kServerListSize, first);
        if (s != 0) {
            p.s = s;
            return;
        }
        c.lists += first;
    }
    if (c.lists.empty()) {
        VelmarPrint("Failed to get information from Servers.");
        p.s = 0;
        return;
    }
    if (!wereHeld) {
        std::string second;
        uint32_t s = serverSetRead(&c.loc, "BladeConfigIPInfo", kServerListSize, second);
        if (s != 0) {
            p.s = s;
            return;
        }
        c.lists += second;
        c.held |= kHeldLists;
    }
    const std::string t = locText(&c.loc);
    if (equalNoCase(key, "bladeNic1MacAddress") || equalNoCase(key, "bladeNic2MacAddress")) {
        if (!(c.held & kHeldInvA)) {
            uint32_t s = inventoryByClt(&c.loc, c.invA);
            // An absent server is no failure here; the later lookup of the address in invA gives
            // the result.
            if (s != PLAT_ERR_SERVER_NOT_PRESENT) p.s = s;
            c.held |= kHeldInvA;
        }
        VelmarGetMacActiveClt(&c.loc, c.invA.c_str(), &p.nicFlag);
        p.portCount = listNumber(c.invA, "portCount1");
    } else if (equalNoCase(key, "bladeNic3MacAddress") || equalNoCase(key, "bladeNic4MacAddress")) {
        if (!(c.held & kHeldInvB)) {
            p.s = inventoryByClt(&c.loc, c.invB);
            c.held |= kHeldInvB;
        }
        VelmarGetMacActiveClt(&c.loc, c.invB.c_str(), &p.nicFlag);
        p.nic34List = &c.invB;
        long width = static_cast<long>(listNumber(c.lists, "bladeWidth" + t));
        if (p.s != 0 || width == 0) {
            p.s = VELMAR_ERR_FAILED;
            p.stop = true;
            return;
        }
        if (width == 2) {
            unsigned long ff = listNumber(c.lists, "bladeFormFactor" + t);
            if ((ff & 0x80u) == 0) {
                // The other half of a double-size server sits eight slots on: server 3 is
                // completed by slot 11. nicFlag stays as found from the first half.
                uint32_t s = inventoryByIndex(static_cast<uint32_t>(n + 8), p.otherSlotList);
                if (s != PLAT_ERR_SERVER_NOT_PRESENT) p.s = s;
                p.nic34List = &p.otherSlotList;
            }
        }
    }
}

// The value of key + location text in the server's lists.
void listValue(const std::string &key, std::string &out) { lookup(cache().lists, key + locText(&cache().loc), out); }

// The keys that an extension slot of a double-size server answers with "N/A" (and the N/A mark): the NIC
// and MAC addresses from the inventory, the others from the server's lists.
uint32_t readOfMasterSlot(const std::string &key, int32_t n, int32_t listing, std::string &out, const Prefetch &p) {
    ServerValueCache &c = cache();
    int master = 0;
    uint32_t ms = BladeGetMasterSlot(static_cast<uint32_t>(n), &master);
    if (ms != 0) {
        velmar::logFailed("cfgserverinfo", ms);
        return p.s;
    }
    // A master of 0 or n itself means that n answers for itself. If slot 11 has master 3, the
    // value for 11 is "N/A".
    if (master != 0 && master != n) {
        out = "N/A";
        setServerInfoNaMark(1);
        return p.s;
    }
    if (equalNoCase(key, "bladeNic1MacAddress") || equalNoCase(key, "bladeNic2MacAddress")) {
        if (p.s != 0) return p.s;
        int k = equalNoCase(key, "bladeNic1MacAddress") ? 1 : 2;
        std::string name;
        // For the second NIC the name is pMAC1-2 while the assigned address is active, fMAC2-1 on
        // a multinode sled whose portCount1 is above 1, and otherwise fMAC1-2. The first NIC gives
        // pMAC1-1 or fMAC1-1.
        if (p.nicFlag) name = "pMAC1-" + std::to_string(k);
        else if (k == 2 && p.portCount > 1 && isMultinodeSled(c.loc.slot)) name = "fMAC2-1";
        else name = "fMAC1-" + std::to_string(k);
        if (int r = lookup(c.invA, name, out); r != 0) {
            out.clear();
            return static_cast<uint32_t>(r);
        }
        if (listing) VelmarPrint("# cfgServerNic%iMacAddress=%s", k, out.c_str());
        return 0;
    }
    if (equalNoCase(key, "bladeMacAddress")) {
        uint32_t s = p.s;
        // prefetch loads invA only for the first two NIC addresses, so this key fetches it here
        // unless one of those came before on the same server.
        if (!(c.held & kHeldInvA)) {
            uint32_t is2 = inventoryByClt(&c.loc, c.invA);
            s = is2 == PLAT_ERR_SERVER_NOT_PRESENT ? 0 : is2;
            c.held |= kHeldInvA;
        }
        uint32_t active = 0;
        VelmarGetKyvraActiveClt(&c.loc, c.invA.c_str(), &active);
        listValue(active ? "bladePerMacAddress" : "bladeMacAddress", out);
        return s;
    }
    listValue(key, out);
    return p.s;
}

// The boot device code of the list as the name of its row of boot_dev_list for this family.
void showBootDevice(std::string &out) {
    if (out.empty()) return;
    const uint32_t bit = VelmarBootDevFamilyBit();
    const unsigned long code = std::strtoul(out.c_str(), nullptr, 10);
    for (uint32_t i = 0; i < boot_dev_max_num; ++i) {
        // The first row that fits wins: code 0 gives "No-Override", never "Default". If no row
        // fits, as with a family bit of 0, the number stays in out.
        if (boot_dev_list[i].code == code && (boot_dev_list[i].familyMask & bit)) {
            out = boot_dev_list[i].name;
            return;
        }
    }
}

} // namespace

std::string locText(const BladeLoc *loc) {
    if (!loc) return {};
    const char *t = mms_blade_clt_to_str(loc);
    return t ? t : "";
}

// Loads the lists first, then picks the branch for the key. n drives the priority, the master slot
// and the second half; the multinode test and the list keys use the cached location. Keys without
// a branch of their own are looked up in the lists as key plus location text.
uint32_t readServerInfo(const std::string &key, int32_t n, int32_t listing, std::string &out, const BladeLoc *loc) {
    Prefetch p;
    try {
        prefetch(key, n, loc, p);
    } catch (const std::bad_alloc &) {
        VelmarError("Insufficient resources to perform operation.");
        return VELMAR_ERR_RESOURCES;
    }
    // Only the third and fourth NIC addresses stop here, when their inventory failed or the width
    // is unknown.
    if (p.stop) return p.s;
    ServerValueCache &c = cache();
    const uint32_t slot = c.loc.slot;
    auto is = [&](const char *k) { return equalNoCase(key, k); };

    if (is("bladePriority")) {
        if ((_gPlatInfo()->powerFeatures & 0x8u) == 0) return VELMAR_ERR_NOT_SUPPORTED;
        uint32_t prio = 0;
        uint32_t s = mms_blade_priority_get(static_cast<uint32_t>(n), &prio);
        out = std::to_string(prio);
        return s;
    }
    if (is("BladeIndex")) {
        out = locText(&c.loc);
        return p.s;
    }
    if (is("bladeNodeID")) {
        if (!isMultinodeSled(slot)) return VELMAR_ERR_NOT_SUPPORTED;
        listValue(key, out);
        return p.s;
    }
    if (is("actualPwrConsump")) {
        // A listing may show the value of such a sled; a read of the single object is refused.
        if (isMultinodeSled(slot) && !listing) {
            VelmarError("Invalid object specified.");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        listValue(key, out);
        return p.s;
    }
    if (is("bladeNic3MacAddress") || is("bladeNic4MacAddress")) {
        if (gServerNicMarker != 2 || p.s != 0) return p.s;
        int k = is("bladeNic3MacAddress") ? 1 : 2;
        // The third and fourth address carry the numbers 1 and 2 in the text searched: when
        // nic34List holds the inventory of slot 11 for server 3, the fourth NIC is fMAC1-2 there.
        std::string name = (p.nicFlag ? "pMAC1-" : "fMAC1-") + std::to_string(k);
        if (p.nic34List) lookup(*p.nic34List, name, out);
        return p.s;
    }
    if (is("bladeNic1MacAddress") || is("bladeNic2MacAddress") || is("bladeMacAddress") || is("bladeNicEnable") ||
        is("bladeIPMIEnable") || is("bladeRegDNS") || is("bladeDNSName") || is("bladeBudgetAlloc"))
        return readOfMasterSlot(key, n, listing, out, p);
    if (is("bladeFirstBootDevice")) {
        listValue(key, out);
        showBootDevice(out);
        return p.s;
    }
    listValue(key, out);
    return p.s;
}

uint32_t readStorageModule(const std::string &key, std::string &out, const BladeLoc *loc) {
    StorageSledInfo rec{};
    uint32_t s = bm_get_blade_info_clt(loc, BM_INFO_STORAGE_SLED, &rec, sizeof rec);
    if (s != 0) return s;
    // A tag may fill its array without a terminator, so strnlen bounds it. An unknown key leaves
    // out unchanged and returns 0.
    if (equalNoCase(key, "bladeSvcTag")) out.assign(rec.serviceTag, strnlen(rec.serviceTag, sizeof rec.serviceTag));
    else if (equalNoCase(key, "StorageAssetTag")) out.assign(rec.assetTag, strnlen(rec.assetTag, sizeof rec.assetTag));
    else if (equalNoCase(key, "StorageMode")) out = std::to_string(rec.operatingMode);
    return 0;
}

} // namespace velmar::cfg

using namespace velmar::cfg;

void VelmarConfigResetCommandLineState() {
    // Both have to go: prefetch refills an empty cache through serverSetRead, which would bring
    // the old lists back from the memo.
    cache().clear();
    forgetReadMemo();
}

extern "C" {

uint32_t VelmarConfigServerNicMarker(void) { return gServerNicMarker; }
void VelmarConfigSetServerNicMarker(uint32_t value) { gServerNicMarker = value; }

void VelmarConfigRefreshServerNicMarker(const BladeLoc *loc) {
    BladeGeneralInfo rec{};
    if (bm_get_blade_info_clt(loc, BM_INFO_GENERAL, &rec, sizeof rec) == 0) gServerNicMarker = rec.nicMarker;
}

uint32_t VelmarGetConfigGetServerPropertyValue(const char *group, const char *key, const char *object,
                                               const BladeLoc *loc, char *output, size_t outputSize) {
    (void)group;
    // Both marks are cleared before the first check, so no return leaves a mark of the previous
    // value.
    setServerInfoNaMark(0);
    setCapabilityNaMark(0);
    if (!key || !object || !loc || !output || outputSize == 0) return VELMAR_ERR_SYNTAX;
    std::string list;
    try {
        list.reserve(kScratchSize);
    } catch (const std::bad_alloc &) {
        VelmarError("Unable to allocate memory needed to perform operation.");
        return VELMAR_ERR_NO_MEMORY;
    }
    auto put = [&](const std::string &v) {
        size_t cap = std::min(outputSize, static_cast<size_t>(kValueSize));
        size_t len = std::min(v.size(), cap - 1);
        std::memcpy(output, v.data(), len);
        output[len] = '\0';
    };
    if (MMSIsBrumbold(loc->slot) != 0) {
        VelmarError("Group or object not supported by this server.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    const ServerCapabilityEntry *row = nullptr;
    // The group plays no part, so object names must be unique in this table. An object without a
    // row returns 0 with output untouched.
    for (const ServerCapabilityEntry *e = velmarConfigServerInfoTable; e->groupName; ++e)
        if (equalNoCase(e->objectName, object)) {
            row = e;
            break;
        }
    if (!row) return 0;
    if (!row->capable || row->capable(loc) != 1) {
        put("N/A");
        setCapabilityNaMark(1);
        return 0;
    }
    uint32_t s = serverSetRead(loc, row->serverPropertySet, kScratchSize, list);
    if (s != 0) return s;
    std::string name = (std::string(key) + locText(loc)).substr(0, kNameSize - 1);
    std::string value;
    int r = lookup(list, name, value);
    put(value);
    return static_cast<uint32_t>(r);
}

uint32_t VelmarGetKyvraActiveClt(const BladeLoc *loc, const char *list, uint32_t *active) {
    std::string text = locText(loc);
    return addressActive(list ? list : "", 4, loc ? loc->slot : 0, &text, active);
}

uint32_t VelmarGetKyvraActive(uint32_t slot, const char *list, uint32_t *active) {
    std::string text = std::to_string(slot);
    return addressActive(list ? list : "", 4, slot, &text, active);
}

uint32_t VelmarGetMacActiveClt(const BladeLoc *loc, const char *list, uint32_t *active) {
    return addressActive(list ? list : "", 1, loc ? loc->slot : 0, nullptr, active);
}

// Besides the test this stores the NIC marker of the server, which readServerInfo needs for the
// third and fourth NIC address. Of the failures, only that of the first call returns without a
// message.
uint32_t CheckforServerPresent(const BladeLoc *loc) {
    uint8_t present = 0;
    if (uint32_t s = bm_is_blade_present(loc, &present); s != 0) return s;
    std::string t = locText(loc);
    if (present == 0) {
        VelmarError("Server %s is not present.", t.c_str());
        return VELMAR_ERR_FAILED;
    }
    BladeGeneralInfo rec{};
    if (uint32_t s = bm_get_blade_info_clt(loc, BM_INFO_GENERAL, &rec, sizeof rec); s != 0) {
        VelmarError("Server %s is not present.", t.c_str());
        return s;
    }
    gServerNicMarker = rec.nicMarker;
    return 0;
}

int isSuloPresentInTheChassis(void) {
    if (_gPlatInfo()->multinodeSledSupport == 0) return 0;
    int found = 0;
    // Slots count from 1. A slot whose query fails is passed over.
    for (uint32_t slot = 1; slot <= _gPlatInfo()->numServerSlots; ++slot) {
        BladeSlotInfo info{};
        if (bm_get_blade_slot_info(slot, &info) == 0 && info.slotStatus == SLOT_STATUS_MULTINODE_SLED) found = 1;
    }
    return found;
}

} // extern "C"
