// The server checks, address checks and settings lists that setniccfg and deploy share.
#include "velmar_mgmtnet.h"

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "net_validate.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_modnames.h"

namespace velmar::mgmtnet {

// The slot number stands in when no text comes back, since a std::string must not be built from a
// null pointer.
std::string locationText(const BladeLoc &loc) {
    const char *text = mms_blade_clt_to_str(&loc);
    return text ? text : std::to_string(loc.slot);
}

// Only an absent server leads to a refusal about presence, and then the slot is looked at again to
// tell an empty one from one covered by a neighbouring server's extension.
VelmarStatus checkServerThere(const BladeLoc &loc) {
    BladeSlotInfo slot{};
    uint8_t present = 0;
    // When the slot query fails, presence is not asked for. The slot data it fills is needed again
    // below for the extension lookup.
    if (bm_get_blade_slot_info(loc.slot, &slot) != 0 || bm_is_blade_present(&loc, &present) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (present != 0) return VELMAR_OK;
    const std::string text = locationText(loc);
    if (const int master = VelmarExtensionMasterSlot(loc.slot, &slot); master != 0) {
        VelmarError("Server in slot %s is an extension of the server in slot %d.", text.c_str(), master);
        return PLAT_ERR_EXTENSION_SLOT;
    }
    VelmarError("Server %s is not present.", text.c_str());
    return PLAT_ERR_SERVER_NOT_PRESENT;
}

// A zero from MMSIsBrumbold lets the server through; other values refuse the request.
VelmarStatus refuseStorageArray(const BladeLoc &loc) {
    if (MMSIsBrumbold(loc.slot) == 0) return VELMAR_OK;
    VelmarError("Group or object not supported by this server.");
    return VELMAR_ERR_NOT_SUPPORTED;
}

// All three checks run even after one fails, so the user sees each wrong value in a single
// attempt. With ipv6 set, mask carries a prefix length instead of a netmask.
bool addressesValid(bool ipv6, const char *address, const char *mask, const char *gateway) {
    bool valid = true;
    if ((ipv6 ? validate_ipv6_prop(VALIDATE_IPV6_ADDRESS, address) : validate_ip(VALIDATE_IPV4_ADDRESS, address)) !=
        0) {
        VelmarError("Invalid IP address specified.");
        valid = false;
    }
    if (ipv6 ? validate_ipv6_prop(VALIDATE_IPV6_PREFIX, mask) != 0 : validate_ip(VALIDATE_IPV4_NETMASK, mask) != 0) {
        VelmarError(ipv6 ? "Invalid prefix length specified." : "Invalid subnet mask specified.");
        valid = false;
    }
    if ((ipv6 ? validate_ipv6_prop(VALIDATE_IPV6_GATEWAY, gateway) : validate_ip(VALIDATE_IPV4_GATEWAY, gateway)) !=
        0) {
        VelmarError("Invalid gateway address specified.");
        valid = false;
    }
    return valid;
}

// For loc "3" and the items {"a", "1"} and {"b", "2"} the result is "bladeNum=3,a=1,b=2". Values
// are inserted as given, without quoting, so the comma and equals sign keep their meaning as
// separators only if the caller's texts do not contain them.
std::string serverList(std::string_view loc,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
    std::string list = "bladeNum=";
    list += loc;
    for (const auto &[key, value] : items) {
        list += ',';
        list += key;
        list += '=';
        list += value;
    }
    return list;
}

} // namespace velmar::mgmtnet
