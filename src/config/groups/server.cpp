// The server group (cfgServerInfo): its values (with the per-server list cache), its writes, its index and
// export rules; the settings on a server's own controller, the address-assignment predicates, the server
// presence check and the multi-node sled test.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addr_inventory.h"
#include "blade_mgr.h"
#include "../cfgreader_internal.h"
#include "chassis_svc.h"
#include "groups.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfg {

namespace {

// Both lists of a server are read with this size. It is also part of the memo key in
// serverSetRead, so a change here makes new memo entries.
constexpr size_t kServerListSize = 10240;
constexpr size_t kInventorySize = 10240;

// Bits of ServerValueCache::held. The first covers both property sets joined in lists, the second
// the inventory behind NIC 1, NIC 2 and bladeMacAddress, the third the one behind NIC 3 and NIC 4.
constexpr uint8_t kHeldLists = 0x2;
constexpr uint8_t kHeldInvA = 0x4;
constexpr uint8_t kHeldInvB = 0x8;

// The lists of the last server read. Dropped at the start of every command line, so that neither a
// failed read nor a server changed in between carries into the next command.
struct ServerValueCache {
    // The server that all the other fields belong to. It must change together with them, which is
    // why prefetch clears everything before it stores a new location.
    BladeLoc loc{0, 0};
    // Kept apart from the strings because an inventory may be empty after a read. The inventory
    // bits are set after one attempt whatever its status, so the next key of the same server does
    // not ask the hardware again.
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

// One cache for the whole process, built at first use. The static functions below reach it through
// this call, so a value is read from whichever server prefetch selected last.
ServerValueCache &cache() {
    static ServerValueCache c;
    return c;
}

// Set from the general record of a server by the presence check and the refresh function, or
// directly by the setter. At 0 the display drops the rows of NIC 3 and NIC 4, and only at 2 does
// readServerInfo look their addresses up.
uint32_t gServerNicMarker = 0;

// Reads one property set of a server, or repeats the remembered answer. Status and text are
// remembered together, so a failed read is repeated from the memo too until the command line state
// is reset.
uint32_t serverSetRead(const BladeLoc *loc, const char *set, size_t size, std::string &list) {
    // The size belongs in the key because a list read into a small buffer need not hold all that a
    // larger one would. A location, the set BladeConfigIPInfo and 10240 give
    // "S|<location>|BladeConfigIPInfo|10240".
    const std::string memoKey = "S|" + locText(loc) + "|" + set + "|" + std::to_string(size);
    uint32_t s = 0;
    if (recalled(memoKey, s, list)) return s;
    textkit::ReadBuffer buf(size);
    s = GetServerPropertyClt(loc, "SERVER", set, buf.size(), buf.data());
    list.assign(buf.text());
    remember(memoKey, s, list);
    return s;
}

// Unlike serverSetRead this is not memoised: the callers keep the text in invA or invB and guard
// it with the held bits. The text is assigned even when the status is not 0.
uint32_t inventoryByClt(const BladeLoc *loc, std::string &list) {
    textkit::ReadBuffer buf(kInventorySize);
    uint32_t s = PWWNGetInfoByClt(VelmarGetSidValue(), loc, buf.data(), buf.size());
    list.assign(buf.text());
    return s;
}

// The same inventory asked for by plain slot number, used for the second slot of a double-size
// server. Its result lives only in the Prefetch of one read, so each such read fetches it again.
uint32_t inventoryByIndex(uint32_t slot, std::string &list) {
    textkit::ReadBuffer buf(kInventorySize);
    uint32_t s = PWWNGetInfoByIndex(VelmarGetSidValue(), slot, buf.data(), buf.size());
    list.assign(buf.text());
    return s;
}

// The record itself is thrown away; a status of 0 alone says that the slot holds a multi-node
// sled. Any failure of the query therefore counts as no sled.
bool isMultinodeSled(uint32_t slot) {
    BladeMultinodeSledInfo rec{};
    return bm_get_multinode_sled_info(slot, &rec) == 0;
}

// A missing key and text that is not a number both give 0, so a caller cannot tell them from a
// real 0. prefetch relies on this and takes a bladeWidth of 0 as a failed read.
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
    // Cleared before any return, so a caller that ignores the status, as prefetch does, still
    // finds a defined "not active".
    if (active) *active = 0;
    std::string activated;
    // This is the one key whose absence is reported as an error. A missing selection or
    // down-revision key further on just counts as "not 1" and the status stays 0.
    if (int r = lookup(list, "WWN_Activated", activated); r != 0) return static_cast<uint32_t>(r);
    if (!equalNoCase(activated, "1")) return 0;
    // The fabric and slot numbers are appended to the key names. Fabric 4 and slot 3 ask for
    // fabricType4, fabricSelected4 and pwwnSlotSelected3.
    const std::string f = std::to_string(fabric);
    unsigned long type = listNumber(list, "fabricType" + f);
    bool fabricSel = listIsOne(list, "fabricSelected" + f);
    bool slotSel = listIsOne(list, "pwwnSlotSelected" + std::to_string(slot));
    bool biosDown = listIsOne(list, "bladeBIOSDownRev");
    bool fwDown = listIsOne(list, "bladeFwVerDownRev");
    // A null suffix means that the caller does not need this condition, as for the MAC predicate
    // on fabric 1; the two Kyvra predicates pass the location or slot text.
    bool qorf = !qorfSuffix || listIsOne(list, "bladeQorfSupported" + *qorfSuffix);
    // All conditions must hold at once: a type of at most 6, fabric and slot both selected, and
    // neither the BIOS nor the firmware marked as down-revision.
    if (type <= 6 && fabricSel && slotSel && qorf && !biosDown && !fwDown && active) *active = 1;
    return 0;
}

// What prefetch found out for one key. A status other than 0 in s does not end the read by itself:
// each key's branch decides whether to return it, and bladePriority ignores it for the status of
// its own query.
struct Prefetch {
    uint32_t s = 0;
    // Not 0 when the assigned MAC addresses are active; the address is then looked up under a pMAC
    // name instead of an fMAC name.
    uint32_t nicFlag = 0;
    unsigned long portCount = 0;
    // Points either to invB in the cache or to otherSlotList in this same object, so a Prefetch
    // must not be copied or moved once it is filled.
    const std::string *nic34List = nullptr;
    std::string otherSlotList; // inventory of the second slot of a double-size server
    bool stop = false;         // the read ends here with s
};

// Reads the server's lists into the cache as far as the key needs them.
void prefetch(const std::string &key, int32_t n, const BladeLoc *loc, Prefetch &p) {
    // A null location means "the same server as the last read": the cached location stays and its
    // lists are used again. Another slot or sub-slot drops all lists first, as they describe one
    // server only.
    ServerValueCache &c = cache();
    if (loc && (loc->slot != c.loc.slot || loc->subSlot != c.loc.subSlot)) {
        c.clear();
        c.loc = *loc;
    }
    const bool wereHeld = (c.held & kHeldLists) != 0;
    if (!wereHeld) {
        // Needed because a failure of the second read leaves the first list here with the held bit
        // still clear. Without this the retry would append the first list twice.
        c.lists.clear();
        std::string first;
        uint32_t s = serverSetRead(&c.loc, "BladeConfigInfoClt", kServerListSize, first);
        if (s != 0) {
            p.s = s;
            return;
        }
        c.lists += first;
    }
    // An empty list prints a message but is no error: the status stays 0, the held bit stays clear
    // and the value lookups that follow find nothing.
    if (c.lists.empty()) {
        VelmarPrint("Failed to get information from Servers.");
        p.s = 0;
        return;
    }
    // The second set is appended to the first so that one lookup serves keys of both. The held bit
    // is set only when both reads succeeded.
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
    // The location text ends the names of the per-server keys, for example "bladeWidth" followed
    // by it.
    const std::string t = locText(&c.loc);
    if (equalNoCase(key, "bladeNic1MacAddress") || equalNoCase(key, "bladeNic2MacAddress")) {
        if (!(c.held & kHeldInvA)) {
            uint32_t s = inventoryByClt(&c.loc, c.invA);
            // A server that is not present is no failure here: s stays 0, and the address lookup
            // in the then possibly empty inventory decides the result.
            if (s != PLAT_ERR_SERVER_NOT_PRESENT) p.s = s;
            c.held |= kHeldInvA;
        }
        VelmarGetMacActiveClt(&c.loc, c.invA.c_str(), &p.nicFlag);
        p.portCount = listNumber(c.invA, "portCount1");
    } else if (equalNoCase(key, "bladeNic3MacAddress") || equalNoCase(key, "bladeNic4MacAddress")) {
        if (!(c.held & kHeldInvB)) {
            // For NIC 3 and NIC 4 every status is kept, "not present" too, and the test below
            // turns any of them into a stop with VELMAR_ERR_FAILED.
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
            // A double-size server without form factor bit 0x80 has its third and fourth NIC in
            // the inventory of its second slot, 8 further on: for index 3 that is slot 11. With
            // the bit set, the server's own inventory stays in use.
            if ((ff & 0x80u) == 0) {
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
    // If the master slot cannot be found out, the failure is only logged and the value stays as
    // the caller passed it.
    uint32_t ms = BladeGetMasterSlot(static_cast<uint32_t>(n), &master);
    if (ms != 0) {
        velmar::logFailed("cfgserverinfo", ms);
        return p.s;
    }
    if (master != 0 && master != n) {
        out = "N/A";
        setServerInfoNaMark(1);
        return p.s;
    }
    if (equalNoCase(key, "bladeNic1MacAddress") || equalNoCase(key, "bladeNic2MacAddress")) {
        if (p.s != 0) return p.s;
        int k = equalNoCase(key, "bladeNic1MacAddress") ? 1 : 2;
        std::string name;
        // Picks the inventory name of the address. With the flag, NIC 2 is pMAC1-2; without it,
        // NIC 2 is fMAC1-2, except on a multi-node sled with more than one port, where it is
        // fMAC2-1. NIC 1 is pMAC1-1 or fMAC1-1.
        if (p.nicFlag) name = "pMAC1-" + std::to_string(k);
        else if (k == 2 && p.portCount > 1 && isMultinodeSled(c.loc.slot)) name = "fMAC2-1";
        else name = "fMAC1-" + std::to_string(k);
        if (int r = lookup(c.invA, name, out); r != 0) {
            out.clear();
            return static_cast<uint32_t>(r);
        }
        // In a listing the line is printed here, and serverPrintedByReader tells the display so.
        // The two must change together, or the line would appear twice or not at all.
        if (listing) VelmarPrint("# cfgServerNic%iMacAddress=%s", k, out.c_str());
        return 0;
    }
    if (equalNoCase(key, "bladeMacAddress")) {
        uint32_t s = p.s;
        // prefetch loads no inventory for this key, so it is loaded here into the same place and
        // under the same bit as for NIC 1 and NIC 2; whichever key comes first pays for the read.
        if (!(c.held & kHeldInvA)) {
            uint32_t is2 = inventoryByClt(&c.loc, c.invA);
            s = is2 == PLAT_ERR_SERVER_NOT_PRESENT ? 0 : is2;
            c.held |= kHeldInvA;
        }
        uint32_t active = 0;
        VelmarGetKyvraActiveClt(&c.loc, c.invA.c_str(), &active);
        // Both addresses come from the server's lists; the inventory only decides which of the two
        // keys is asked.
        listValue(active ? "bladePerMacAddress" : "bladeMacAddress", out);
        return s;
    }
    listValue(key, out);
    return p.s;
}

// The boot device code of the list as the name of its row of boot_dev_list for this family.
void showBootDevice(std::string &out) {
    // An absent value stays empty instead of being taken as code 0.
    if (out.empty()) return;
    const uint32_t bit = VelmarBootDevFamilyBit();
    const unsigned long code = std::strtoul(out.c_str(), nullptr, 10);
    for (uint32_t i = 0; i < boot_dev_max_num; ++i) {
        // The family bit is part of the match, so a row of another family with the same code is
        // passed over. A code without a matching row is left as its number.
        if (boot_dev_list[i].code == code && (boot_dev_list[i].familyMask & bit)) {
            out = boot_dev_list[i].name;
            return;
        }
    }
}

} // namespace

// The text used both in messages and as the ending of list keys. A null location, or one without a
// text, gives an empty string, so the bare key is looked up.
std::string locText(const BladeLoc *loc) {
    if (!loc) return {};
    const char *t = mms_blade_clt_to_str(loc);
    return t ? t : "";
}

uint32_t readServerInfo(const std::string &key, int32_t n, int32_t listing, std::string &out, const BladeLoc *loc) {
    Prefetch p;
    // The list buffers are allocated inside prefetch, so a lack of memory there becomes a status
    // with its own message instead of an exception.
    try {
        prefetch(key, n, loc, p);
    } catch (const std::bad_alloc &) {
        VelmarError("Insufficient resources to perform operation.");
        return VELMAR_ERR_RESOURCES;
    }
    if (p.stop) return p.s;
    ServerValueCache &c = cache();
    // Taken from the cache and not from the parameter, which may be null; after prefetch the cache
    // always names the server being read.
    const uint32_t slot = c.loc.slot;
    auto is = [&](const char *k) { return equalNoCase(key, k); };

    if (is("bladePriority")) {
        // The same feature bit guards the read, the write and the display of the priority, so a
        // change of the condition has to be made in all three.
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
        // Refused only for a single read. In a listing the value is read without a message, and
        // the display rules serverLeftOut and serverNotHere deal with the row.
        if (isMultinodeSled(slot) && !listing) {
            VelmarError("Invalid object specified.");
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        listValue(key, out);
        return p.s;
    }
    if (is("bladeNic3MacAddress") || is("bladeNic4MacAddress")) {
        // Without marker 2 the value stays untouched and the status of the prefetch is returned,
        // so the missing ports alone are not an error.
        if (gServerNicMarker != 2 || p.s != 0) return p.s;
        // NIC 3 and NIC 4 are ports 1 and 2 of their own inventory: NIC 4 without assigned
        // addresses is fMAC1-2 in nic34List.
        int k = is("bladeNic3MacAddress") ? 1 : 2;
        std::string name = (p.nicFlag ? "pMAC1-" : "fMAC1-") + std::to_string(k);
        if (p.nic34List) lookup(*p.nic34List, name, out);
        return p.s;
    }
    // These keys depend on whether the slot is a master or an extension, so they go through the
    // master slot check first.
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

} // namespace velmar::cfg

namespace velmar::cfggroup {
namespace {

using cfg::isMultinodeSled;
using cfgwrite::Effect;
using cfgwrite::ListSafe;
using cfgwrite::Tail;
using cfgwrite::WriteList;
using textkit::equalNoCase;

uint32_t readServer(const ReadArgs &a, std::string &out) {
    return cfg::readServerInfo(a.key, a.index, a.listing, out, a.loc);
}

// ---------------------------------------------------------------- writes

// The boot device rule: a name becomes its code; a code must exist on this family.
bool NormaliseBootDevice(std::string &value) {
    // Names are tried before codes. A match rewrites the caller's value to the decimal code,
    // because the code is what the property list carries to the server.
    const uint32_t bit = VelmarBootDevFamilyBit();
    for (uint32_t i = 0; i < boot_dev_max_num; ++i) {
        if (!equalNoCase(boot_dev_list[i].name, value)) continue;
        if ((boot_dev_list[i].familyMask & bit) == 0) return false;
        value = std::to_string(boot_dev_list[i].code);
        return true;
    }
    if (value == "0") return true;
    int code = std::atoi(value.c_str());
    if (code == 0) code = 1;
    for (uint32_t i = 0; i < boot_dev_max_num; ++i)
        if (boot_dev_list[i].code == static_cast<uint32_t>(code)) return (boot_dev_list[i].familyMask & bit) != 0;
    return false;
}

bool DnsLabelOk(std::string_view v, size_t maxLen) {
    if (v.empty() || v.size() > maxLen || v[0] == '-') return false;
    // The cast is needed because isalnum is undefined for a negative char, which bytes above 0x7F
    // can be.
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

uint32_t writeServer(Request &r) {
    // The privilege comes first, so a user without it learns nothing about the value checks and
    // nothing is sent.
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    const std::string where = cfg::locText(&r.loc);
    if (equalNoCase(r.key, "bladeNicEnable") || equalNoCase(r.key, "bladeIPMIEnable") ||
        equalNoCase(r.key, "bladeRegDNS")) {
        if (r.value != "0" && r.value != "1") {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            return Tail(r, VELMAR_ERR_SYNTAX);
        }
    } else if (equalNoCase(r.object, "cfgServerName")) {
        if (r.value.size() > 24) return Tail(r, VELMAR_ERR_SYNTAX);
    } else if (equalNoCase(r.key, "bladeFirstBootDevice")) {
        // Changes r.value in place; the general list write at the end then sends the code and not
        // the name.
        if (!NormaliseBootDevice(r.value)) return Tail(r, VELMAR_ERR_SYNTAX);
    } else if (equalNoCase(r.key, "bladeBootOnce")) {
        if (r.value != "0" && r.value != "1") return Tail(r, VELMAR_ERR_SYNTAX);
    }
    const char *cls = r.groupRow->className, *set = r.groupRow->propertySetName;
    // Builds the property text of one server. With a location of "3", bladeNicEnable and 1 it is
    // "bladeNum=3,bladeNicEnable=1". Commas and equals signs are its structure, so a value has to
    // be checked before it comes here.
    auto serverList = [&](std::string_view key, std::string_view value) {
        return "bladeNum=" + where + "," + std::string(key) + "=" + std::string(value);
    };
    uint32_t s = 0;
    if (equalNoCase(r.key, "imcRootPassword")) {
        // From 1 to 20 characters of printable ASCII. The password goes through its own call and
        // not through a property list, so ListSafe is not applied to it.
        bool ok = !r.value.empty() && r.value.size() <= 20;
        for (unsigned char c : r.value) ok = ok && c >= 0x20 && c <= 0x7E;
        if (!ok) return Tail(r, VELMAR_ERR_SYNTAX);
        s = Effect([&] { return BladeSetPasswordClt(r.sid, &r.loc, r.value.c_str()); });
    } else if (equalNoCase(r.key, "bladeSlotName")) {
        BladeSlotInfo info{};
        s = bm_get_blade_slot_info(r.loc.slot, &info);
        if (s == 0) {
            // In states 4 to 7 the slot name is fixed. serverSettle tests the same range to show
            // the name as read-only, so both must stay equal.
            if (info.slotStatus >= 4 && info.slotStatus <= 7) {
                VelmarError("The specified object is READ ONLY and cannot be modified.");
                return Tail(r, VELMAR_ERR_REFUSED_STATE);
            }
            s = Effect([&] {
                return bm_blade_actions_clt(&r.loc, 0, r.sid, r.value.c_str(), static_cast<uint32_t>(r.value.size()));
            });
        }
    } else if (equalNoCase(r.key, "bladePriority")) {
        if ((_gPlatInfo()->powerFeatures & 0x8u) == 0) return Tail(r, VELMAR_ERR_NOT_SUPPORTED);
        s = Effect([&] { return mms_blade_priority_set(r.index, std::atoi(r.value.c_str()), r.sid); });
    } else if (equalNoCase(r.key, "bladeDNSName")) {
        if (!DnsLabelOk(r.value, 63)) return Tail(r, VELMAR_ERR_SYNTAX);
        // Two writes in this order: the use of the DNS name is enabled first, and the name follows
        // only if that succeeded. If the second fails, the first stays in effect.
        s = WriteList(cls, set, serverList("bladeEnableDNSName", "1"));
        if (s == 0) s = WriteList(cls, set, serverList("bladeDNSName", r.value));
    } else {
        // The value becomes part of the comma-separated text, so it is checked just before the
        // write.
        if (!ListSafe(r.value)) return Tail(r, VELMAR_ERR_SYNTAX);
        s = WriteList(cls, set, serverList(r.key, r.value));
    }
    // Lockdown gets a message that names the slot and returns directly, without passing through
    // Tail.
    if (s == PLAT_ERR_LOCKDOWN) {
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", where.c_str());
        return PLAT_ERR_LOCKDOWN;
    }
    return Tail(r, s);
}

// ---------------------------------------------------------------- the group display

bool keyIs(const ConfigObjectEntry &row, std::string_view key) { return equalNoCase(row.cfgKey, key); }
// Compares the object name, while keyIs compares the property key. One row has both, and they
// differ, as with cfgServerName and its key.
bool objectIs(const ConfigObjectEntry &row, std::string_view object) { return equalNoCase(row.objectName, object); }

// Applies only to the read-only form. The budget row needs bit 0x1 of powerBudgetRows, and the
// power consumption row is dropped for a multi-node sled.
bool serverLeftOut(const ConfigObjectEntry &row, Form form, const BladeLoc &loc) {
    if (form != Form::ReadOnly) return false;
    if (keyIs(row, "bladeBudgetAlloc")) return (_gPlatInfo()->powerBudgetRows & 0x1u) == 0;
    if (keyIs(row, "actualPwrConsump")) return isMultinodeSled(loc.slot);
    return false;
}

// Mirrors the cases that readServerInfo answers with VELMAR_ERR_NOT_SUPPORTED. A new refusal there
// needs its counterpart here.
bool serverNotHere(const ConfigObjectEntry &row, const BladeLoc &loc) {
    if (keyIs(row, "bladePriority")) return (_gPlatInfo()->powerFeatures & 0x8u) == 0;
    if (keyIs(row, "bladeNodeID")) return !isMultinodeSled(loc.slot);
    if (keyIs(row, "actualPwrConsump")) return isMultinodeSled(loc.slot);
    return false;
}

// The reader prints the first two NIC addresses itself, unless the slot is an extension slot.
bool serverPrintedByReader(const ConfigObjectEntry &row) {
    // The N/A mark is set by readOfMasterSlot for an extension slot, which returns before it
    // prints; then the display has to print the line. The mark must therefore be tested after the
    // read.
    return (keyIs(row, "bladeNic1MacAddress") || keyIs(row, "bladeNic2MacAddress")) &&
           VelmarConfigServerInfoNaMark() == 0;
}

// The name of a slot whose status fixes it is read-only; the third and fourth NIC only with those ports.
bool serverSettle(const ConfigObjectEntry &row, const char *, const BladeLoc &loc, bool &readOnly, DisplayStatus &st) {
    // The slot is queried only for a row that would otherwise be shown as writable. A failed query
    // is recorded in the display status but does not drop the row.
    if (!readOnly && row.access == VELMAR_CFG_ACCESS_RW && keyIs(row, "bladeSlotName")) {
        BladeSlotInfo info{};
        uint32_t qs = bm_get_blade_slot_info(loc.slot, &info);
        if (qs != 0) {
            VelmarError("%s", VELMAR_MSG_FAILED);
            st.fail(qs);
        } else if (info.slotStatus >= 4 && info.slotStatus <= 7) {
            readOnly = true;
        }
    }
    // False drops the row. The marker has to belong to the server being shown, so it is refreshed
    // before the display starts.
    return !((objectIs(row, "cfgServerNic3MacAddress") || objectIs(row, "cfgServerNic4MacAddress")) &&
             VelmarConfigServerNicMarker() == 0);
}

constexpr HiddenObject kServerHidden[] = {
    {HiddenWhere::OnSled, "cfgServerPriority", 0x8u},
    {HiddenWhere::OnSled, "cfgServerPowerBudgetAllocation", 0},
};

// ---------------------------------------------------------------- getconfig

// getconfig -i: a slot of this chassis holding a server, with its sub-slot letter where the slot holds several.
VelmarStatus getconfigIndex(const char *text, BladeLoc &loc) {
    const uint32_t maxSlots = _gPlatInfo()->numServerSlots;
    // atol stops at the first character that is no digit, so an index with a sub-slot letter such
    // as "3b" passes the range check as 3; the letter is dealt with by the parser below.
    long v = std::atol(text);
    if (v < 1 || static_cast<uint32_t>(v) > maxSlots) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(maxSlots));
        return VELMAR_ERR_SYNTAX;
    }
    const BladeLoc *parsed = mms_blade_str_to_clt(text);
    if (!parsed) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    loc = *parsed;
    BladeSlotInfo info{};
    // If the slot cannot be queried, the checks inside are skipped and the index is accepted as
    // parsed.
    if (bm_get_blade_slot_info(loc.slot, &info) == 0) {
        if (info.slotStatus == SLOT_STATUS_STORAGE_SLED) {
            VelmarError("Server %s %s", text, "is not present.");
            return VELMAR_ERR_SYNTAX;
        }
        // a record that names its own slot as the master is no extension
        if (const int master = VelmarListedExtensionMaster(loc.slot, info.masterSlot);
            info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS && master != 0) {
            VelmarError("Server in slot %s is an extension of the server in slot %d.", text, master);
            return VELMAR_ERR_SYNTAX;
        }
        BladeMultinodeSledInfo sled{};
        BladeSleeveInfo sleeve{};
        // The sleeve is asked for only when the slot is no multi-node sled. Both hold several
        // servers, so an index without a sub-slot letter would be ambiguous and is refused with a
        // hint.
        bool multinode = bm_get_multinode_sled_info(loc.slot, &sled) == 0;
        bool hasSleeve = !multinode && bm_get_blade_sleeve_info(loc.slot, &sleeve) == 0;
        if ((multinode || hasSleeve) && loc.subSlot == 0) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            if (multinode)
                VelmarPrint("       Index-%d is multinode sled, please specify '-i nx' for correct operation.",
                            loc.slot);
            else
                VelmarPrint("       Index-%d is multi server sleeve, please specify '-i nx' for correct operation.",
                            loc.slot);
            return VELMAR_ERR_SYNTAX;
        }
    }
    return 0;
}

// A server of a sub-slot must be present; for a whole slot the NIC marker is refreshed.
VelmarStatus getconfigGroup(const BladeLoc &loc) {
    // The presence check also stores the NIC marker, so either path updates it for the display
    // that follows. An absent server in a whole slot is not refused here.
    if (loc.subSlot != 0) return CheckforServerPresent(&loc);
    VelmarConfigRefreshServerNicMarker(&loc);
    return 0;
}

void getconfigObject(const char *, const BladeLoc &loc, VelmarStatus &status) { status = getconfigGroup(loc); }

// Locations of server slot `slot` in the export: its sub-slots, or the slot alone.
int serverSubSlots(uint32_t slot) {
    const uint32_t servers = _gPlatInfo()->numServerSlots;
    const ChassisFamily fam = ChassisFamilyOf(_gPlatInfo()->platformType);
    // In the enclosure and shared storage families only the first half of the slots can have
    // sub-slots: with 16 slots these are 1 to 8. In the sled family every server slot can. A
    // result of 0 means that the slot is exported as a whole.
    bool bySlot =
        ((fam == CHASSIS_FAMILY_BLADE_ENCLOSURE || fam == CHASSIS_FAMILY_SHARED_STORAGE) && slot <= servers / 2) ||
        (fam == CHASSIS_FAMILY_SLED && slot <= servers);
    if (!bySlot) return 0;
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(slot, &info) != 0) return 0;
    return static_cast<int>(mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus & 0xFFu)));
}

// One section per present server of the slot (sub-slots one by one); a server found absent clears the status.
void exportIndex(const ExportStep &step, VelmarStatus &status) {
    // Slots beyond this chassis's server slots hold no server (the group allows 16 everywhere).
    if (step.index > _gPlatInfo()->numServerSlots) return;
    int subs = serverSubSlots(step.index);
    // With no sub-slots the loop runs once with sub-slot 0, the whole slot; with 4 it runs from 1
    // to 4 and never asks for 0.
    for (int sub = subs == 0 ? 0 : 1; sub <= subs; ++sub) {
        BladeLoc loc{static_cast<uint8_t>(step.index), static_cast<uint8_t>(sub)};
        uint8_t present = 0;
        uint32_t ps = bm_is_blade_present(&loc, &present);
        if (ps == 0 && present == 0) {
            status = 0;
            continue;
        }
        // The marker must be that of this server before its section is written, since both the row
        // rules and the reader use it. If the presence query itself failed, the section is still
        // tried with the marker as it was.
        if (ps == 0) VelmarConfigRefreshServerNicMarker(&loc);
        status = exportSection(step, static_cast<uint16_t>(step.index), loc);
    }
}

// The XML export carries a slot that holds a server, by its slot (an index names no sub-slot).
bool serverInXmlExport(uint32_t index) {
    if (index > _gPlatInfo()->numServerSlots) return false;
    const BladeLoc loc{static_cast<uint8_t>(index), 0};
    uint8_t present = 0;
    // A failed query counts as absent, so the slot is left out of the export.
    return bm_is_blade_present(&loc, &present) == 0 && present != 0;
}

// ---------------------------------------------------------------- config

// config -i: a slot of this chassis, with its sub-slot letter where the slot holds several servers. A refusal
// that ends the command is returned; one reported after the other checks is kept in pending.
VelmarStatus configIndex(const char *text, uint16_t &number, BladeLoc &serverLoc, VelmarStatus &pending) {
    const long n = std::strtol(text, nullptr, 10);
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    if (n < 1 || n > static_cast<long>(slots)) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(slots));
        return VELMAR_ERR_SYNTAX;
    }
    number = static_cast<uint16_t>(n);
    // A text that cannot be parsed does not end the checks: the status waits in pending, so that a
    // refusal because of an extension slot can still be reported and returned.
    if (const BladeLoc *pl = mms_blade_str_to_clt(text); pl != nullptr) {
        serverLoc = *pl;
    } else {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        pending = VELMAR_ERR_SYNTAX;
    }
    BladeSlotInfo info{};
    // Without slot information no further check is possible; an error already in pending stays
    // there for the caller.
    if (bm_get_blade_slot_info(static_cast<uint32_t>(n), &info) != 0) return 0;
    if (const int master = VelmarListedExtensionMaster(static_cast<uint32_t>(n), info.masterSlot);
        info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS && master != 0) {
        VelmarError("Server in slot %s is an extension of the server in slot %d.", text, master);
        return VELMAR_ERR_SYNTAX;
    }
    // A letter at the end means that a sub-slot was named, so the ambiguity test is not needed.
    // The text cannot be empty here, because a number of at least 1 was read from it.
    if (std::isalpha(static_cast<unsigned char>(std::string_view(text).back())) != 0) return 0;
    BladeMultinodeSledInfo sled{};
    BladeSleeveInfo sleeve{};
    const char *kind = nullptr;
    if (bm_get_multinode_sled_info(static_cast<uint32_t>(n), &sled) == 0) kind = "multinode sled";
    else if (bm_get_blade_sleeve_info(static_cast<uint32_t>(n), &sleeve) == 0) kind = "multi server sleeve";
    if (kind != nullptr) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        VelmarPrint("       Index-%d is %s, please specify '-i nx' for correct operation.", static_cast<int>(n), kind);
        pending = VELMAR_ERR_SYNTAX;
    }
    return 0;
}

} // namespace

// Connects the functions above to the shared group code, which reaches this group through the
// table. constinit has it initialised at compile time, so it is ready even for code that runs
// during static initialisation. Members that are not named keep their defaults.
constinit const GroupBehaviour kServerInfo{.traits = kIndexIsSlot | kServerRowsOnChassis | kSectionSlot,
                                           .hidden = kServerHidden,
                                           .read = readServer,
                                           .write = writeServer,
                                           .display = {.leftOut = serverLeftOut,
                                                       .notHere = serverNotHere,
                                                       .printedByReader = serverPrintedByReader,
                                                       .settle = serverSettle},
                                           .getconfig = {.index = getconfigIndex,
                                                         .group = getconfigGroup,
                                                         .object = getconfigObject,
                                                         .exportIndex = exportIndex},
                                           .config = {.index = configIndex},
                                           .inXmlExport = serverInXmlExport};

} // namespace velmar::cfggroup

using namespace velmar::cfg;

// Both have to go: the server lists are read through the memo, so clearing the cache alone would
// bring the old lists back at the next read. The NIC marker is not reset here.
void VelmarConfigResetCommandLineState() {
    cache().clear();
    forgetReadMemo();
}

extern "C" {

uint32_t VelmarConfigServerNicMarker(void) { return gServerNicMarker; }
void VelmarConfigSetServerNicMarker(uint32_t value) { gServerNicMarker = value; }

void VelmarConfigRefreshServerNicMarker(const BladeLoc *loc) {
    // If the query fails, the marker keeps its former value; no message is printed and the caller
    // is not told.
    BladeGeneralInfo rec{};
    if (bm_get_blade_info_clt(loc, BM_INFO_GENERAL, &rec, sizeof rec) == 0) gServerNicMarker = rec.nicMarker;
}

// Reads one object from the server's own controller. The row found by object name supplies the
// property set and the capability test, and the key with the location text names the entry in that
// set.
uint32_t VelmarGetConfigGetServerPropertyValue(const char *group, const char *key, const char *object,
                                               const BladeLoc *loc, char *output, size_t outputSize) {
    (void)group;
    // Both marks are cleared before the arguments are checked, so an N/A from an earlier read
    // cannot stick to this one even if it fails at once.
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
        // The value is cut to the smaller of the two sizes, less one for the terminator: an output
        // of 8 bytes gets at most 7 characters. The check for an output size of 0 above keeps cap
        // - 1 from wrapping around.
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
    for (const ServerCapabilityEntry *e = velmarConfigServerInfoTable; e->groupName; ++e)
        if (equalNoCase(e->objectName, object)) {
            row = e;
            break;
        }
    // An object without a row returns 0 and leaves the output buffer as it was.
    if (!row) return 0;
    // Only an answer of exactly 1 counts as capable. Otherwise the value is "N/A" with status 0,
    // and the capability mark tells the caller that this is not a value read from the server.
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
    // Written even when the lookup failed, so the caller's buffer is terminated in either case;
    // the status is the lookup's own.
    put(value);
    return static_cast<uint32_t>(r);
}

// Uses fabric 4 and the location text as the ending of the bladeQorfSupported key. A null list is
// read as an empty one, and a null location as slot 0 with no ending.
uint32_t VelmarGetKyvraActiveClt(const BladeLoc *loc, const char *list, uint32_t *active) {
    std::string text = locText(loc);
    return addressActive(list ? list : "", 4, loc ? loc->slot : 0, &text, active);
}

// The same decision for a plain slot number, whose digits also end the bladeQorfSupported key.
uint32_t VelmarGetKyvraActive(uint32_t slot, const char *list, uint32_t *active) {
    std::string text = std::to_string(slot);
    return addressActive(list ? list : "", 4, slot, &text, active);
}

// Uses fabric 1 and leaves out the bladeQorfSupported condition. The slot alone selects the entry;
// the sub-slot plays no part.
uint32_t VelmarGetMacActiveClt(const BladeLoc *loc, const char *list, uint32_t *active) {
    return addressActive(list ? list : "", 1, loc ? loc->slot : 0, nullptr, active);
}

// A failed presence query returns its status without a message, while an absent server and a
// failed read of its record both print one. Success also stores the server's NIC marker, which the
// display and the reader use afterwards.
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
    // On a platform without such sleds no slot is queried at all. Below, a slot whose query fails
    // is passed over and does not affect the answer.
    if (_gPlatInfo()->multinodeSledSupport == 0) return 0;
    int found = 0;
    for (uint32_t slot = 1; slot <= _gPlatInfo()->numServerSlots; ++slot) {
        BladeSlotInfo info{};
        if (bm_get_blade_slot_info(slot, &info) == 0 && info.slotStatus == SLOT_STATUS_MULTINODE_SLED) found = 1;
    }
    return found;
}

} // extern "C"
