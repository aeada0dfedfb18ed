// The configuration value reader: entry points, the lookup of the group's reader, the list reads and their memo,
// the helpers the groups' readers share, and the two index lookups.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "cert_mgr.h"
#include "cfgreader_internal.h"
#include "groups/groups.h"
#include "net_settings.h"
#include "plat_info.h"
#include "serial_settings.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_config.h"
#include "velmar_modnames.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfg {

namespace {

// Produces the current text of one key in a configuration group. VelmarGetConfigGetPropertyValue
// works out a server slot and hands over to the Clt form, which screens out write-only objects,
// lets the group's entry in the behaviour table (or a plain configuration read) produce the text,
// and copies it, bounded, into the caller's buffer. List reads pass through a memo that holds
// answers only while a ReadMemoScope is open. The two index lookups at the end go through the same
// entry point, one value read per index.
constexpr const char *kSource = "cfgreader";
constexpr const char *kMsgNetwork = "Failed to get information from network.";

// Cleared at the start of every VelmarGetConfigGetPropertyValueClt call, so a mark from an earlier
// read cannot be taken for one of the current read.
uint32_t gServerInfoNaMark = 0;
// Unlike the server info mark, this one is not reset by the value entry points; it stays until it
// is set again or VelmarConfigClearNaMarks runs.
uint32_t gCapabilityNaMark = 0;

// The value of a key of a group, as its entry in the behaviour table reads it.
uint32_t readGroupValue(std::string_view group, const std::string &key, int32_t index, int32_t listing,
                        std::string &out, const BladeLoc *loc) {
    const cfggroup::GroupBehaviour &b = cfggroup::behaviourOf(group);
    // A group without a reader of its own is read by key alone; index, listing and loc have no
    // effect on it.
    if (b.read == nullptr) return cfgRead(key, out);
    return b.read(cfggroup::ReadArgs{cfggroup::mainRowOf(group), key, index, listing, loc}, out);
}

} // namespace

void message(Channel ch, const char *text) {
    if (ch == Channel::Print) VelmarPrint("%s", text);
    else VelmarError("%s", text);
}

uint32_t readNetworkList(uint32_t listStatus, const std::string &list, bool complain, Channel ch,
                         const std::string &key, std::string &out) {
    if (list.empty()) {
        if (complain) message(ch, kMsgNetwork);
        return listStatus;
    }
    // The lookup's result is dropped: a key missing from the list still returns the list's own
    // status.
    lookup(list, key, out);
    return listStatus;
}

uint32_t nicServiceList(uint32_t (*svc)(uint32_t, char *, uint32_t, const char *), const char *name,
                        const std::string &key, std::string &list) {
    // The prefixes "N|" and "P|" keep service lists and property lists apart in the one memo map.
    // The requested key is not part of the memo key, so within a scope the list fetched for the
    // first key also answers the later ones.
    const std::string memoKey = std::string("N|") + name;
    uint32_t s = 0;
    if (recalled(memoKey, s, list)) return s;
    textkit::ReadBuffer buf(kScratchSize);
    s = svc(VelmarGetSidValue(), buf.data(), buf.size(), key.c_str());
    list.assign(buf.text());
    remember(memoKey, s, list);
    return s;
}

void flagQuery(U32Query q, bool (*pred)(uint32_t), std::string &out) {
    uint32_t v = 0;
    // The failure travels as the value's text, not as a status, so callers go on and report
    // success with this text shown.
    if (q(&v) != 0) out = kReadError;
    else out = pred(v) ? "1" : "0";
}

uint32_t cfgRead(const std::string &key, std::string &out, size_t size) {
    textkit::ReadBuffer buf(size);
    uint32_t s = GetCfgmgrProperty(key.c_str(), buf.data(), buf.size());
    out.assign(buf.text());
    return s;
}

namespace {
struct ReadMemo {
    // Number of scopes now open; zero switches the memo off for both recalled and remember.
    int depth = 0;
    std::map<std::string, std::pair<uint32_t, std::string>> lists;
};
ReadMemo &readMemo() {
    static ReadMemo m;
    return m;
}
} // namespace

ReadMemoScope::ReadMemoScope() { ++readMemo().depth; }
ReadMemoScope::~ReadMemoScope() {
    // Scopes may nest: going from 2 to 1 keeps the lists for the outer scope, and only the step
    // from 1 to 0 drops them.
    if (--readMemo().depth == 0) readMemo().lists.clear();
}

bool recalled(const std::string &key, uint32_t &status, std::string &list) {
    ReadMemo &m = readMemo();
    // Without an open scope this is a miss, and status and list keep what the caller put in them.
    if (m.depth == 0) return false;
    auto it = m.lists.find(key);
    if (it == m.lists.end()) return false;
    status = it->second.first;
    list = it->second.second;
    return true;
}

void remember(const std::string &key, uint32_t status, const std::string &list) {
    ReadMemo &m = readMemo();
    // A failed read is never kept: the next reader asks the platform again.
    if (m.depth > 0 && status == 0) m.lists[key] = {status, list};
}

void forgetReadMemo() {
    readMemo().depth = 0;
    readMemo().lists.clear();
}

uint32_t listRead(const char *cls, const char *set, std::string &list) {
    const std::string memoKey = std::string("P|") + cls + "|" + set;
    uint32_t s = 0;
    if (recalled(memoKey, s, list)) return s;
    textkit::ReadBuffer buf(kScratchSize);
    s = GetProperty(cls, set, buf.size(), buf.data());
    list.assign(buf.text());
    remember(memoKey, s, list);
    return s;
}

int lookup(const std::string &list, const std::string &key, std::string &out) {
    char buf[kValueSize];
    // Starts as an empty string so that out gets valid text even if the parser writes nothing.
    buf[0] = '\0';
    int r = parseValueFromList(list.c_str(), key.c_str(), buf, sizeof buf);
    out.assign(buf);
    return r;
}

void setServerInfoNaMark(uint32_t v) { gServerInfoNaMark = v; }
void setCapabilityNaMark(uint32_t v) { gCapabilityNaMark = v; }

} // namespace velmar::cfg

using namespace velmar::cfg;

extern "C" {

uint32_t VelmarConfigServerInfoNaMark(void) { return gServerInfoNaMark; }
uint32_t VelmarConfigCapabilityNaMark(void) { return gCapabilityNaMark; }
void VelmarConfigClearNaMarks(void) {
    gServerInfoNaMark = 0;
    gCapabilityNaMark = 0;
}

uint32_t VelmarGetConfigGetPropertyValueClt(const char *group, const char *key, int32_t index, int32_t listing,
                                            char *output, size_t outputSize, const BladeLoc *loc) {
    gServerInfoNaMark = 0;
    if (!group || !key || !output || outputSize == 0) return VELMAR_ERR_SYNTAX;
    std::string value;
    uint32_t s = 0;
    // A write-only object's value (a password) never leaves the reader, whoever asks for it.
    for (const ConfigObjectEntry *o = velmarConfigMappingTable; o->groupName; ++o) {
        // The object can be asked for by its configuration key or by its object name, in any
        // letter case, so both are compared before any reader runs.
        if (o->access == VELMAR_CFG_ACCESS_WO && equalNoCase(o->groupName, group) &&
            (equalNoCase(o->cfgKey, key) || equalNoCase(o->objectName, key))) {
            // The caller sees success with an empty text, the same as for a value that is really
            // empty.
            output[0] = '\0';
            return 0;
        }
    }
    try {
        s = readGroupValue(group, key, index, listing, value, loc);
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes a status here instead of an exception crossing the C
        // interface.
        s = VELMAR_ERR_NO_MEMORY;
    }
    // The cap is at least 1 because a zero outputSize was refused above, so cap - 1 cannot wrap.
    // With outputSize 4 the value "12345" is cut to "123" plus the terminator, and the status does
    // not tell of the cut.
    size_t cap = std::min(outputSize, static_cast<size_t>(kValueSize));
    size_t n = std::min(value.size(), cap - 1);
    std::memcpy(output, value.data(), n);
    output[n] = '\0';
    return s;
}

uint32_t VelmarGetConfigGetPropertyValue(const char *group, const char *key, int32_t index, int32_t listing,
                                         char *output, size_t outputSize) {
    // For other groups the location stays 0, 0, and the index reaches the reader only as the index
    // argument. With the slot trait, the low byte counts: index 3 gives slot 3.
    BladeLoc loc{0, 0};
    // the index of a group of servers (named exactly as its row) names the server's slot
    const ConfigGroupEntry *row = group != nullptr ? velmar::cfggroup::mainRowOf(group) : nullptr;
    if (row != nullptr && std::strcmp(row->groupName, group) == 0 &&
        (velmar::cfggroup::behaviourOf(group).traits & velmar::cfggroup::kIndexIsSlot) != 0)
        loc.slot = static_cast<uint8_t>(index & 0xFF);
    return VelmarGetConfigGetPropertyValueClt(group, key, index, listing, output, outputSize, &loc);
}

// Returns 1 only when the group's key property at this index equals the group's empty value. A 0
// means either that the entry is in use or that the question could not be answered, so it is no
// proof of use.
int VelmarGetConfigIsEmptyGroup(const char *group, uint32_t index) {
    if (!group || index == 0 || !VelmarObjTableGetClassNameFromGroupName(group)) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    const char *keyProp = VelmarGetConfigGetKeyName(velmarConfigGroupTable, group);
    const char *indexObj = VelmarGetConfigGetIndexName(velmarConfigGroupTable, group);
    const char *empty = VelmarGetConfigGetEmptyValue(velmarConfigGroupTable, group);
    if (!keyProp || !indexObj || !empty) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    char value[kValueSize] = {};
    if (VelmarGetConfigGetPropertyValue(group, keyProp, static_cast<int32_t>(index), 0, value, sizeof value) != 0) {
        velmar_debug_print("Cannot get property value");
        return 0;
    }
    return std::strcmp(value, empty) == 0 ? 1 : 0;
}

// Finds the index holding value, or else the first free one. With the entries "a", empty, "b",
// empty, looking for "b" gives 3 and "c" gives 2. Bad arguments or an unknown group give 0, which
// is no valid index since they start at 1; a full group without a match gives 0xFFFF.
uint16_t VelmarConfigGetIndex(const char *group, const char *object, const char *value) {
    if (!group || !value) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    if (!VelmarGetConfigGetClassName(velmarConfigGroupTable, velmarConfigMappingTable, group, object) ||
        !VelmarGetConfigGetIndexName(velmarConfigGroupTable, group))
        return 0;
    const char *key = VelmarGetConfigGetPropertyName(velmarConfigMappingTable, group, object);
    if (!key) return 0;
    const char *empty = VelmarGetConfigGetEmptyValue(velmarConfigGroupTable, group);
    if (!VelmarGetConfigGetKeyName(velmarConfigGroupTable, group) || !empty) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    uint16_t maxIndex = VelmarObjTableGetMaxGroupIndex(group);
    velmar_debug_print("MaxIndex for group %s: %d", group, maxIndex);
    if (maxIndex == 0) {
        velmar::traceAssert(kSource, __LINE__);
        return 0;
    }
    // Keeps values of write-only objects out of the debug trace below.
    bool writeOnly = VelmarGetConfigGetAttribute(velmarConfigMappingTable, object) == VELMAR_CFG_ACCESS_WO;
    uint16_t freeIndex = 0;
    for (uint16_t i = 1; i <= maxIndex; ++i) {
        char current[256] = {};
        // An index that cannot be read counts neither as free nor as a match.
        if (VelmarGetConfigGetPropertyValue(group, key, i, 0, current, sizeof current) != 0) continue;
        if (!writeOnly) velmar_debug_print("Value at index :%d = %s", i, current);
        if (std::strcmp(current, empty) == 0) {
            // The first free index is only noted and the loop goes on, because a later index may
            // already hold the value and a match must win over a free place.
            if (freeIndex == 0) {
                freeIndex = i;
                velmar_debug_print("Found available index: %d", i);
            }
        } else if (std::strcmp(current, value) == 0) {
            velmar_debug_print("Found a match on an existing index: %d", i);
            return i;
        }
    }
    if (freeIndex != 0) {
        velmar_debug_print("Available index for config object: %d", freeIndex);
        return freeIndex;
    }
    velmar_debug_print("No more available index slots");
    return 0xFFFF;
}

} // extern "C"
