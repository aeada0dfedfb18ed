// The network groups: the controller's IPv4 and IPv6 settings, their current values and the interface tuning.
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "groups.h"
#include "net_settings.h"
#include "net_validate.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::Channel;
using cfg::listRead;
using cfg::lookup;
using cfg::readNetworkList;
using cfgwrite::Tail;
using cfgwrite::WritePair;
using textkit::equalNoCase;

// The property set of the group row.
uint32_t readRowList(const ReadArgs &a, Channel ch, std::string &out) {
    std::string list;
    // The class and property set come from the row, so the groups that read through here share
    // this code. The status goes on to readNetworkList together with the list; it is not tested
    // here.
    uint32_t s = listRead(a.row->className, a.row->propertySetName, list);
    return readNetworkList(s, list, true, ch, a.key, out);
}

// A write of "<key>=<value>" to the property set of the group row.
uint32_t writeRowPair(Request &r) { return Tail(r, WritePair(r, r.groupRow->className, r.groupRow->propertySetName)); }

// ---------------------------------------------------------------- cfgLanNetworking

bool isStackingKey(std::string_view key) {
    return equalNoCase(key, "NETWORK_STACKING_enable") || equalNoCase(key, "NETWORK_STACKING_master") ||
           equalNoCase(key, "NETWORK_STACKING_name");
}

uint32_t readLan(const ReadArgs &a, std::string &out) {
    // Refused before the NIC service is asked, so a stacking key never costs a query and leaves
    // out untouched.
    if (isStackingKey(a.key)) return VELMAR_ERR_NOT_SUPPORTED;
    std::string list;
    uint32_t s = cfg::nicServiceList(NicGetIndividualInfo, "lan", a.key, list);
    return readNetworkList(s, list, true, Channel::Print, a.key, out);
}

// 1 while the last value read for NETWORK_STACKING_enable was "1".
uint32_t gStackingFlag = 0;

// The stacking rows are shown only while stacking is on.
bool lanSkipRead(const ConfigObjectEntry &row, const char *value) {
    // The flag is updated before it is tested, so the enable row is judged by its own value: "1"
    // shows it and the stacking rows after it, while "0" hides it too. The flag outlives the call,
    // so the enable row has to be visited before the other stacking rows.
    if (equalNoCase(row.cfgKey, "NETWORK_STACKING_enable")) gStackingFlag = equalNoCase(value, "1") ? 1 : 0;
    return gStackingFlag == 0 && isStackingKey(row.cfgKey);
}

// ---------------------------------------------------------------- cfgIPv6LanNetworking, current settings

uint32_t readIPv6(const ReadArgs &a, std::string &out) { return readRowList(a, Channel::Print, out); }
uint32_t readCurrentLan(const ReadArgs &a, std::string &out) { return readRowList(a, Channel::Print, out); }

// Handles two kinds of key. An ordinary key is looked up and returned in out; the address template
// prints its own lines here, one for each address, which is why the group also sets
// printedByReader.
uint32_t readCurrentIPv6(const ReadArgs &a, std::string &out) {
    std::string list;
    uint32_t s = listRead(a.row->className, a.row->propertySetName, list);
    if (list.empty()) return s;
    if (!equalNoCase(a.key, "CurrentIPv6Address%i")) {
        lookup(list, a.key, out);
        return s;
    }
    std::string countText;
    s = static_cast<uint32_t>(lookup(list, "CurrentIPv6AddrCount", countText));
    // A missing or non-numeric count converts to 0 and takes the no-address path below.
    unsigned long count = std::strtoul(countText.c_str(), nullptr, 10);
    auto show = [&](const std::string &addr) {
        if (a.listing) VelmarPrint("# %s=%s", "cfgCurrentIPv6Address", addr.c_str());
        else VelmarPrint("%s", addr.c_str());
    };
    // With no address a single line with an empty value is still printed, so a listing keeps its
    // "# cfgCurrentIPv6Address=" line.
    if (count == 0) {
        out.clear();
        show(out);
        return s;
    }
    // The list numbers its addresses from 0: a count of 2 looks up CurrentIPv6Address0 and
    // CurrentIPv6Address1. out is cleared on each pass so that an earlier address cannot be shown
    // again, and an entry that is not found prints nothing.
    for (unsigned long i = 0; i < count; ++i) {
        out.clear();
        int found = lookup(list, "CurrentIPv6Address" + std::to_string(i), out);
        s = static_cast<uint32_t>(found);
        if (found == 0) show(out);
    }
    return s;
}

// The reader prints one line per current address.
bool currentIPv6PrintedByReader(const ConfigObjectEntry &row) {
    return std::strcmp(row.cfgKey, "CurrentIPv6Address%i") == 0;
}

// ---------------------------------------------------------------- cfgNetTuning

uint32_t readNetTuning(const ReadArgs &a, std::string &out) { return readRowList(a, Channel::Error, out); }

uint32_t writeNetTuning(Request &r) {
    // Only this key has its value tested here, by exact text: "01" is refused as well as "2".
    // Other tuning keys go straight to the write.
    if (equalNoCase(r.key, "NetTuningNicRedundant") && r.value != "0" && r.value != "1")
        return Tail(r, VELMAR_ERR_SYNTAX);
    return writeRowPair(r);
}

constexpr const char *kSledRedundant = "cfgNetTuningNicRedundant";
constexpr HiddenObject kNetTuningHidden[] = {{HiddenWhere::OffSled, kSledRedundant, 0}};

// Off the sled chassis the redundancy object is dropped from the settable form only; other forms
// keep it.
bool netTuningLeftOut(const ConfigObjectEntry &row, Form form, const BladeLoc &) {
    return form == Form::Settable && !IsSledChassis() && equalNoCase(row.objectName, kSledRedundant);
}

uint32_t netTuningRefuseLocal(const char *object) {
    // 0 means the object is accepted. The name is the one used in kNetTuningHidden and
    // netTuningLeftOut, so the three places agree on which object is tied to the sled chassis.
    if (IsSledChassis() || !equalNoCase(object, kSledRedundant)) return 0;
    VelmarError("%s", cfgwrite::kInvalidObjectName);
    return VELMAR_ERR_INVALID_OBJECT;
}

} // namespace

// The key is copied into a string because the check takes a C string and a view does not promise a
// terminating zero.
uint32_t nicSettingRule(const Request &r) { return nic_setting_check(std::string(r.key).c_str(), r.value.c_str()); }

constinit const GroupBehaviour kLanNetworking{
    .read = readLan, .write = writeRowPair, .valueRule = nicSettingRule, .display = {.skipRead = lanSkipRead}};

constinit const GroupBehaviour kIPv6LanNetworking{.read = readIPv6, .write = writeRowPair, .valueRule = nicSettingRule};

constinit const GroupBehaviour kCurrentLanNetworking{.read = readCurrentLan};

constinit const GroupBehaviour kCurrentIPv6LanNetworking{.read = readCurrentIPv6,
                                                         .display = {.printedByReader = currentIPv6PrintedByReader}};

constinit const GroupBehaviour kNetTuning{.hidden = kNetTuningHidden,
                                          .read = readNetTuning,
                                          .write = writeNetTuning,
                                          .valueRule = nicSettingRule,
                                          .display = {.leftOut = netTuningLeftOut},
                                          .config = {.refuseLocal = netTuningRefuseLocal}};

} // namespace velmar::cfggroup
