// setniccfg: changes the management network settings of the chassis controller, of a server's management
// controller or of an I/O module: DHCP or IPv6 autoconfiguration, a static IPv4 or IPv6 address, the VLAN tag,
// speed and duplex, redundant mode, disabling the management port or one IP protocol. The front checks the
// options and their combinations; ModuleSetNicCfg carries out the one operation they ask for on the module.
// Every value is checked before the first write, and a failing write ends the operation with its status.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "net_validate.h"
#include "plat_info.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_mgmtnet.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

// Reads the options into a Request, whose flag word has one bit for each option that matters
// later. readRequest checks what depends on the module, and combinationRules then judges the flag
// word alone. ModuleSetNicCfg builds a NicCfgContext for the module and hands it to the DHCP,
// static, VLAN or tuning step, or makes the short chassis writes itself. The steps rely on
// combinations refused earlier, so a rule loosened in the front needs a matching look at the
// writer. The status travels back through reportResult, which picks the closing message.
#define SETNICCFG_OPTIONS(OPT)                                                                                         \
    OPT(arg_str, setniccfg_m, arg_str0("m", nullptr, "module", nullptr))                                               \
    OPT(arg_str, setniccfg_i, arg_str0("i", nullptr, "slot", nullptr))                                                 \
    OPT(arg_lit, setniccfg_d, arg_lit0("d", nullptr, "enable DHCP"))                                                   \
    OPT(arg_lit, setniccfg_o, arg_lit0("o", nullptr, "enable or disable NIC"))                                         \
    OPT(arg_lit, setniccfg_s, arg_lit0("s", "static address", "set static IP address"))                                \
    OPT(arg_str, setniccfg_p, arg_strn(nullptr, nullptr, "test", 0, 3, nullptr))                                       \
    OPT(arg_lit, setniccfg_k, arg_lit0("k", "nettuning", "set speed and duplex"))                                      \
    OPT(arg_lit, setniccfg_r, arg_lit0("r", nullptr, "set redundancy"))                                                \
    OPT(arg_lit, setniccfg_v, arg_lit0("v", "vlan", "set VLAN ID and VLAN priority"))                                  \
    OPT(arg_lit, setniccfg_6, arg_lit0("6", nullptr, "static IPv6 addresses"))                                         \
    OPT(arg_lit, setniccfg_c, arg_lit0("p", nullptr, "disable IPv4/IPv6 protocol"))                                    \
    OPT(arg_lit, setniccfg_f, arg_lit0("f", nullptr, "force IPv4/IPv6 setting on QGM master"))
VELMAR_OPTION_TABLE(setniccfg, SETNICCFG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setniccfg";

// Module kinds.
constexpr int kChassis = 1, kServer = 2, kSwitch = 4, kSlot = 8;

// The option flag word.
constexpr uint32_t kFlagDhcp = 0x1, kFlagDisable = 0x2, kFlagStatic = 0x4, kFlagValues = 0x8, kFlagTuning = 0x10,
                   kFlagModule = 0x20, kFlagVlan = 0x40, kFlagIpv6 = 0x80, kFlagProtocol = 0x100, kFlagSlot = 0x200,
                   kFlagForce = 0x400, kFlagRedundant = 0x800;

// The stacking role of an I/O module that is in no stack, and that of a stack master.
constexpr uint32_t kNotStacked = 2, kStackMaster = 0;
// Room for the whole I/O module property list, which is read in one call before the model name is
// picked out of it.
constexpr uint32_t kIomListSize = 16384;

// Switch models whose management port cannot take DHCP (their model texts are compared over 25 characters).
constexpr std::string_view kNoDhcpModels[] = {"Varnix Switch Q4K-4001D-X", "Varnix Switch Q4K-4005D-X"};
// Both model texts are exactly 25 characters long, so the comparison is a prefix test: a longer
// reported name that begins with one of them is refused as well. A new entry of another length
// would need this constant changed.
constexpr size_t kModelCompare = 25;

} // namespace

extern "C" {

/* The request of one setniccfg call, cleared at the start of every call. */
typedef struct NicCfgContext {
    // The property class and set that write() sends a list to; both must be filled before write()
    // is called.
    const char *className;
    const char *setName;
    // These pointers borrow text from the parsed options and own nothing, so the context must not
    // outlive the option table.
    const char *address;
    const char *gateway;
    const char *mask;
    // Filled instead of mask for an IPv6 request; the one that does not apply stays null and must
    // not be appended to a string.
    const char *prefix;
    // Holds the speed as validate_net_prop writes it, which is the text that is sent, not the
    // user's own.
    char speed[VALIDATE_NET_VALUE_SIZE];
    const char *duplex;
    const char *redundant;
    // Being a std::string, this member rules out clearing the struct with memset; value
    // initialisation is used instead.
    std::string list;
    uint32_t iom;
    // A copy of loc.slot, taken once the location has been parsed; it stays 0 for the chassis and
    // for I/O modules.
    uint32_t slot;
    BladeLoc loc;
    // Set for kServer requests only, and asked before any IPv6 change to a server.
    int ipv6Capable;
} NicCfgContext;

void **VelmarSetniccfgInit(void);
void VelmarSetniccfgUninit(void **table);
VelmarStatus ModuleSetNicCfg(int kind, const char *name, uint32_t flags);
VelmarStatus ModuleSetNicDhcp(NicCfgContext *ctx, int kind, const char *name, uint32_t flags);
VelmarStatus EnableServerControllerNic(uint32_t sid, const BladeLoc *loc);
VelmarStatus EnableIPv4ProtocolOnIPv6Blade(uint32_t sid, const BladeLoc *loc);
VelmarStatus IsIomStacked(uint32_t iom, int *stacked);
VelmarStatus IsIomMacNull(uint32_t iom, uint32_t *isNull);

} // extern "C"

namespace {

using velmar::mgmtnet::locationText;

bool given(const struct arg_lit *lit) { return lit != nullptr && lit->count > 0; }
// Here setniccfg_p holds the free values, at most three, while the -p option itself is
// setniccfg_c.
int valueCount() { return setniccfg_p ? setniccfg_p->count : 0; }
// A missing value reads as an empty text and never as null, so callers can compare it or build a
// string from it without counting first.
const char *value(int i) { return i < valueCount() ? setniccfg_p->sval[i] : ""; }

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// The number after the first dash of a module name (0 when there is none).
uint32_t numberAfterDash(const char *name) {
    const char *dash = name ? std::strchr(name, '-') : nullptr;
    uint32_t n = 0;
    return dash && textkit::parseDecimal<uint32_t>(dash + 1, 1, 0xFFFF, n) ? n : 0;
}

// A location text of the chassis services ("3", "3a").
bool parseLocation(const char *text, BladeLoc &loc) {
    const BladeLoc *parsed = text ? mms_blade_str_to_clt(text) : nullptr;
    if (parsed == nullptr) return false;
    // The result is copied out at once, so the caller does not depend on the storage behind the
    // service's pointer.
    loc = *parsed;
    return true;
}

// ------------------------------------------------------------------ the front: module and option rules

struct Request {
    // With neither -m nor -i the request goes to the chassis, and kFlagModule stays clear, which
    // the combination rules tell apart from an explicit "-m chassis".
    int kind = kChassis;
    const char *name = nullptr;
    BladeLoc loc{};
    uint32_t flags = 0;
};

// Chooses the module and completes the flag word; false when the options or the name are refused.
bool readRequest(Request &r) {
    bool ok = true;
    // When both are given, -m wins and -i is not looked at, so at most one of kFlagModule and
    // kFlagSlot is set.
    if (setniccfg_m->count > 0) {
        const char *m = setniccfg_m->sval[0];
        r.name = m;
        r.flags |= kFlagModule;
        // Options -o, -k and -r act on the chassis port only, so any of them makes a server or
        // switch name invalid.
        const bool restricted = given(setniccfg_o) || given(setniccfg_k) || given(setniccfg_r);
        if (textkit::equalNoCase(m, "chassis")) {
            r.kind = kChassis;
        } else if (textkit::startsWithNoCase(m, "server")) {
            r.kind = kServer;
            // A VLAN tag is kept per whole slot, so -v is refused for a subslot: "server-3" may
            // take it, "server-3a" may not.
            ok = VelmarGetServer(m, &r.loc) == VELMAR_OK && !restricted && !(given(setniccfg_v) && r.loc.subSlot != 0);
        } else if (textkit::startsWithNoCase(m, "switch")) {
            r.kind = kSwitch;
            // Refusing -6 here matters later: the switch branch of staticAddress appends ctx.mask,
            // which an IPv6 request would leave null.
            ok = VelmarGetValidSwitch(m) == VELMAR_OK && !restricted && !given(setniccfg_6);
        } else {
            ok = false;
        }
    } else if (setniccfg_i->count > 0) {
        // The slot must be a whole slot number: the slot that is checked is the slot that is written.
        const std::string server = std::string("server-") + setniccfg_i->sval[0];
        r.kind = kSlot;
        r.name = setniccfg_i->sval[0];
        r.flags |= kFlagSlot;
        ok = VelmarGetServer(server.c_str(), &r.loc) == VELMAR_OK && r.loc.subSlot == 0;
    }
    if (given(setniccfg_d)) r.flags |= kFlagDhcp;
    if (given(setniccfg_o)) r.flags |= kFlagDisable;
    if (given(setniccfg_s)) r.flags |= kFlagStatic;
    if (valueCount() > 0) r.flags |= kFlagValues;
    if (given(setniccfg_k)) r.flags |= kFlagTuning;
    if (given(setniccfg_v)) r.flags |= kFlagVlan;
    if (given(setniccfg_6)) r.flags |= kFlagIpv6;
    if (given(setniccfg_c)) r.flags |= kFlagProtocol;
    if (given(setniccfg_r)) {
        r.flags |= kFlagRedundant;
        // With -r the first value must be the mode. "-r 1" passes, while "-r" alone reads as an
        // empty text and is refused, as is any use outside a sled chassis.
        const std::string_view mode = value(0);
        if (IsSledChassis() == 0 || (mode != "0" && mode != "1")) ok = false;
    }
    // Force has a meaning only for a stacked switch, so it needs -m with a switch name; with -i or
    // without a module it is refused.
    if (given(setniccfg_f)) {
        if (r.name != nullptr && setniccfg_m->count > 0 && textkit::startsWithNoCase(r.name, "switch"))
            r.flags |= kFlagForce;
        else ok = false;
    }
    return ok;
}

// The combination rules, in their order; 0 when the flag word passes them all.
VelmarStatus combinationRules(uint32_t f) {
    // Passing the text as an argument to "%s" keeps it from being read as a format.
    auto refuse = [](const char *message) {
        VelmarError("%s", message);
        return VELMAR_ERR_SYNTAX;
    };
    auto any = [&](uint32_t bits) { return (f & bits) != 0; };
    // The settings an option combines with: -r, -v, -k, values, -s, and -o or -d.
    constexpr uint32_t kSettings = kFlagRedundant | kFlagVlan | kFlagTuning | kFlagValues | kFlagStatic;
    // Options that by themselves ask for a change. -p is left out on purpose of the rule below, so
    // it is accepted without -m only.
    constexpr uint32_t kOperations = kFlagRedundant | kFlagVlan | kFlagTuning | kFlagStatic | kFlagDisable | kFlagDhcp;
    // A module without an operation is refused: "-m server-1" leaves only the module bit 0x20
    // under this mask. Extra values or -6 do not count as operations.
    if ((f & (kOperations | kFlagModule)) == kFlagModule) return refuse(VELMAR_MSG_SYNTAX);
    // A bare slot number is accepted for VLAN changes only, which is why the writer needs no DHCP
    // or static branch for kSlot.
    if ((f & (kFlagSlot | kFlagVlan)) == kFlagSlot) return refuse(VELMAR_MSG_SYNTAX);
    // Values are part of kSettings, so "-d" followed by an address is refused here rather than
    // silently ignoring the address.
    if (any(kFlagDhcp) && any(kSettings | kFlagDisable))
        return refuse("The -d option cannot be used with any other options.");
    if (any(kFlagDisable) && any(kSettings | kFlagDhcp))
        return refuse("The -o option cannot be used with any other options.");
    if (any(kFlagStatic) && any(kFlagVlan | kFlagDisable | kFlagDhcp))
        return refuse("The -s option cannot be used with any other options.");
    // Values need an option that consumes them; otherwise a call such as "setniccfg 100 full"
    // would pass with nothing to do.
    if (any(kFlagValues) && !any(kFlagRedundant | kFlagVlan | kFlagTuning | kFlagStatic))
        return refuse(VELMAR_MSG_SYNTAX);
    // -6 only modifies -p, -s or -d. For "-v -6" the mask leaves 0x80 alone, so the call is
    // refused.
    if ((f & (kFlagProtocol | kFlagIpv6 | kFlagStatic | kFlagDhcp)) == kFlagIpv6) return refuse(VELMAR_MSG_SYNTAX);
    if (any(kFlagProtocol) && any(kSettings | kFlagDhcp)) return refuse(VELMAR_MSG_SYNTAX);
    // Force needs exactly one of -d and -s. Both together were refused above, so equality here
    // means that neither was given, as in "-m switch-1 -f -v".
    if ((f & (kFlagForce | kFlagModule)) == (kFlagForce | kFlagModule) && any(kFlagDhcp) == any(kFlagStatic))
        return refuse(VELMAR_MSG_SYNTAX);
    return VELMAR_OK;
}

// The writer's result as the command reports it.
VelmarStatus reportResult(const char *cmd, const Request &r, VelmarStatus status) {
    // Cases that break are logged as plain failures at the end, while those that return have
    // traced the failure themselves. A new case must take one of the two paths, or the failure
    // leaves no record.
    switch (status) {
    case VELMAR_OK: return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE:
    case PLAT_ERR_PRIVILEGE_SSN: VelmarError(VELMAR_MSG_PRIVILEGE); break;
    // No text is printed for these statuses. The syntax and stacking cases, for example, were
    // already explained by syntax() and checkSwitch.
    case PLAT_ERR_SERVER_NOT_PRESENT:
    case PLAT_ERR_EXTENSION_SLOT:
    case VELMAR_ERR_SYNTAX:
    case VELMAR_ERR_STACKED_SWITCHES: break;
    case PLAT_ERR_LOCKDOWN:
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", locationText(r.loc).c_str());
        break;
    case PLAT_ERR_OPERATION_UNSUPPORTED:
    case VELMAR_ERR_SERVER_UNSUPPORTED:
        velmar::traceFailure(cmd, kSource, __LINE__, status);
        VelmarError("%s %s", VELMAR_MSG_FAILED, "The specified operation is not supported by the server.");
        return status;
    // Traced but not printed, since tuning has already named the value that was refused.
    case VELMAR_ERR_REFUSED_STATE: velmar::traceFailure(cmd, kSource, __LINE__, status); return status;
    case VELMAR_ERR_IOM_SECURE_MODE:
        velmar::traceFailure(cmd, kSource, __LINE__, status);
        VelmarError("The specified operation is not supported when IO Module is functioning in Secure mode.");
        return status;
    default:
        velmar::traceFailure(cmd, kSource, __LINE__, status);
        VelmarError(VELMAR_MSG_FAILED);
        return status;
    }
    velmar::logFailed(cmd, status);
    return status;
}

// ------------------------------------------------------------------ the writer

VelmarStatus write(const NicCfgContext &ctx, const std::string &list) {
    return SetProperty(ctx.className, ctx.setName, list.c_str());
}

VelmarStatus done(const char *message) {
    VelmarPrint("%s", message);
    return VELMAR_OK;
}

// The checks of an I/O module before a change: secure mode, presence, Ethernet management and stacking.
VelmarStatus checkSwitch(uint32_t iom, const char *name, uint32_t flags) {
    int mode = 0;
    // The status is kept and not tested at once: a failed presence query is reported first, and
    // only then a failed mode query.
    const uint32_t modeStatus = iom_get_bypass_mode(iom, &mode);
    // A VLAN change goes to configuration keys and not to the module, so presence, secure mode and
    // stacking are not asked about; only a failed mode query stops it.
    if ((flags & kFlagVlan) != 0) return modeStatus;
    uint8_t present = 0;
    if (IOMPresence(VelmarGetSidValue(), name, &present) != 0) return syntax();
    if (modeStatus != 0) return modeStatus;
    if (mode == 1) return VELMAR_ERR_IOM_SECURE_MODE;
    if (present == 0) {
        VelmarError("%s is not present.", name);
        return VELMAR_ERR_SYNTAX;
    }
    // Mode 1 was refused above. Any other mode but 0 ends the checks here, so the MAC and stacking
    // tests apply to mode 0 only.
    if (mode != 0) return VELMAR_OK;
    uint32_t isNull = 0;
    if (VelmarStatus s = IsIomMacNull(iom, &isNull); s != VELMAR_OK) {
        VelmarError("This device does not support Ethernet management.");
        return s;
    }
    // An all-zero MAC address means there is no management port to address, so DHCP and static
    // settings are refused before anything is written.
    if (isNull != 0 && (flags & (kFlagDhcp | kFlagStatic)) != 0) {
        VelmarError("This device does not support Ethernet management.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    IomInfoRecord info{};
    if (uint32_t s = iom_get_info(iom, &info); s != 0) return s;
    // Must start at 0, because IsIomStacked sets it to 1 for a stacked module and otherwise leaves
    // it alone.
    int stacked = 0;
    if (IsIomStacked(iom, &stacked) != VELMAR_OK) {
        VelmarError("The specified operation is not supported.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    // A stack member is refused even with -f; the master is accepted when -f was given. A module
    // outside a stack never needs -f.
    if (stacked == 0 || (info.stackRole == kStackMaster && (flags & kFlagForce) != 0)) return VELMAR_OK;
    VelmarError("The specified operation is not supported by stacked switches.");
    return VELMAR_ERR_STACKED_SWITCHES;
}

// Checks the three values, builds the list for the module kind and sends it with one write at the
// end. The server branch also makes preparing writes first, so its capability check has to stay
// ahead of them.
VelmarStatus staticAddress(NicCfgContext &ctx, int kind, uint32_t flags) {
    const bool ipv6 = (flags & kFlagIpv6) != 0;
    const int count = valueCount();
    if (kind == kChassis && ipv6 && count == 0) {
        // Static mode with the address the controller already keeps.
        if (VelmarStatus s = write(ctx, "NETWORK_NIC_enable=1,NETWORK_NIC_IPV6_autoconfig_enable=0,"
                                        "NETWORK_NIC_IPV6_enable=1");
            s != VELMAR_OK)
            return s;
        return done("Static IP address modified successfully");
    }
    // Apart from the chassis case above, exactly three values are needed: address, then mask or
    // prefix length, then gateway.
    if (count != 3) {
        VelmarError(ipv6 ? "The -s option requires IPv6 address, Prefix length, and gateway."
                         : "The -s option requires IP address, subnet mask, and gateway.");
        return VELMAR_ERR_SYNTAX;
    }
    ctx.address = value(0);
    (ipv6 ? ctx.prefix : ctx.mask) = value(1);
    ctx.gateway = value(2);
    // Runs before the switch so that a bad address cannot leave a server's network port enabled
    // with no address written.
    if (!velmar::mgmtnet::addressesValid(ipv6, ctx.address, value(1), ctx.gateway)) return VELMAR_ERR_REFUSED_STATE;
    const uint32_t sid = VelmarGetSidValue();
    const std::string loc = locationText(ctx.loc);
    const std::string n = std::to_string(ctx.iom);
    switch (kind) {
    case kChassis:
        if (ipv6)
            ctx.list = "NETWORK_NIC_enable=1,NETWORK_NIC_IPV6_autoconfig_enable=0,NETWORK_NIC_IPV6_enable=1,"
                       "StaticIPv6Address=" +
                       std::string(ctx.address) + ",StaticIPv6Prefix=" + ctx.prefix +
                       ",StaticIPv6Gateway=" + ctx.gateway;
        else
            ctx.list = "NETWORK_NIC_enable=1,NETWORK_NIC_dhcp_enable=0,NETWORK_NIC_ipv4_enable=1,NETWORK_NIC_ipaddr=" +
                       std::string(ctx.address) + ",NETWORK_NIC_netmask=" + ctx.mask +
                       ",NETWORK_NIC_gateway=" + ctx.gateway;
        break;
    case kSwitch:
        // For module 1 the list begins "iomNumber=1,iomDhcpEnabled1=0,iomIpAddress1="; the number
        // is repeated in each key after the first.
        ctx.list = "iomNumber=" + n + ",iomDhcpEnabled" + n + "=0,iomIpAddress" + n + "=" + ctx.address +
                   ",iomSubnetMask" + n + "=" + ctx.mask + ",iomGateway" + n + "=" + ctx.gateway;
        break;
    case kServer:
        // Asked before the port is enabled, so an IPv6 request to a server that cannot take it
        // changes nothing.
        if (ipv6 && ctx.ipv6Capable == 0) return PLAT_ERR_OPERATION_UNSUPPORTED;
        // The port is switched on first, and a failure here ends the request before the address is
        // sent.
        if (VelmarStatus s = EnableServerControllerNic(sid, &ctx.loc); s != VELMAR_OK) return s;
        if (ipv6) {
            ctx.list = velmar::mgmtnet::serverList(loc, {{"bladeIPv6Enable", "1"},
                                                         {"bladeAutoConfigEnable", "0"},
                                                         {"bladeIPv6Address1-", ctx.address},
                                                         {"bladeIPv6PrefixLength1-", ctx.prefix},
                                                         {"bladeIPv6Gateway", ctx.gateway}});
            break;
        }
        // A server with both protocols may have IPv4 turned off, so it is enabled first; a server
        // without IPv6 support has no such step.
        if (ctx.ipv6Capable != 0) {
            if (VelmarStatus s = EnableIPv4ProtocolOnIPv6Blade(sid, &ctx.loc); s != VELMAR_OK) return s;
        }
        ctx.list = velmar::mgmtnet::serverList(loc, {{"bladeIPv4Enable", "1"},
                                                     {"bladeDhcpEnabled", "1"},
                                                     {"bladeIpAddress", ctx.address},
                                                     {"bladeSubnetMask", ctx.mask},
                                                     {"bladeGateway", ctx.gateway}});
        break;
    // Not reached from the command for kSlot, since -i requires -v and -v excludes -s.
    default: return VELMAR_OK;
    }
    if (VelmarStatus s = write(ctx, ctx.list); s != VELMAR_OK) return s;
    return done("Static IP address modified successfully");
}

// Either tags the port with an id and a priority or, with no values, removes the tag. The chassis
// takes all of it in one property list, while slots use separate configuration keys.
VelmarStatus vlan(NicCfgContext &ctx, int kind) {
    const int count = valueCount();
    if (count != 0 && count != 2) {
        VelmarError("The -v option requires a VLAN id and VLAN priority.");
        return VELMAR_ERR_SYNTAX;
    }
    const bool removal = count == 0;
    char id[VALIDATE_NET_VALUE_SIZE] = "", priority[VALIDATE_NET_VALUE_SIZE] = "";
    // A removal validates the fixed texts "1" and "0" instead of user input, so both paths share
    // the checks and fill the same buffers.
    if (validate_net_prop(VALIDATE_NET_VLAN_ID, removal ? "1" : value(0), id) != 0) {
        VelmarError("Invalid VLAN ID.");
        return VELMAR_ERR_SYNTAX;
    }
    if (validate_net_prop(VALIDATE_NET_VLAN_PRIORITY, removal ? "0" : value(1), priority) != 0) {
        VelmarError("Invalid VLAN priority.");
        return VELMAR_ERR_SYNTAX;
    }
    if (kind == kChassis) {
        const std::string list = removal ? std::string("NETWORK_NIC_vlanenable=0")
                                         : "NETWORK_NIC_vlanenable=1,NETWORK_NIC_vlanid=" + std::string(id) +
                                               ",NETWORK_NIC_vlanprio=" + priority;
        if (VelmarStatus s = SetProperty("NIC", "NicCfgInfo", list.c_str()); s != VELMAR_OK) return s;
        return done("Object value modified successfully");
    }
    // The per-slot keys of a server slot or an I/O module; the first failing write ends the change.
    const uint32_t index = kind == kSwitch ? iom2slot(ctx.iom) : blade2slot(ctx.slot);
    const CfgKeyQualifier q = velmar::cfgq::optionWrite(index + 1);
    const uint32_t sid = VelmarGetSidValue();
    // The enable key comes first because a removal writes that one alone. The writes are separate:
    // if the id fails, the enable key has already been written.
    const std::pair<const char *, const char *> keys[] = {{"NETWORK_VLANSLOT_enable", removal ? "0" : "1"},
                                                          {"NETWORK_VLANSLOT_id", id},
                                                          {"NETWORK_VLANSLOT_prio", priority}};
    for (const auto &[key, text] : keys) {
        if (uint32_t s = cfgSetByNameWithPrivCheck(sid, CFG_WAIT_DEFAULT, q, key, text); s != 0) return s;
        // Only the enable flag is cleared; the stored id and priority are left as they were.
        if (removal) break;
    }
    return done("Object value modified successfully");
}

// Handles -k, -r or both in one list. Without values -k asks for autonegotiation; with a speed and
// a duplex it turns autonegotiation off and fixes both.
VelmarStatus tuning(NicCfgContext &ctx, uint32_t flags) {
    ctx.setName = "NicTuneInfo";
    ctx.list.clear();
    int first = 0;
    if ((flags & kFlagRedundant) != 0) {
        // The first value is the redundant mode; the speed and duplex, when given, follow it.
        ctx.redundant = value(0);
        ctx.list = "NetTuningNicRedundant=" + std::string(ctx.redundant) + ",";
        first = 1;
    }
    if ((flags & kFlagTuning) != 0) {
        // For "-r -k 1 100 full" there are three values and first is 1, so count is 2 and the
        // speed is value 1. For "-r -k 1" count is 0, which means autonegotiation.
        const int count = valueCount() - first;
        if (count == 0) {
            ctx.list += "NETWORK_NIC_enable=1,NetTuningNicAutoneg=1";
        } else if (count == 2) {
            const char *speed = value(first), *duplex = value(first + 1);
            // Duplex and speed are both examined before returning, so a call with two bad values
            // gets both messages.
            bool valid = true;
            if (textkit::equalNoCase(duplex, "half")) ctx.duplex = "0";
            else if (textkit::equalNoCase(duplex, "full")) ctx.duplex = "1";
            else {
                VelmarError("Invalid duplex specified.");
                valid = false;
            }
            if (validate_net_prop(VALIDATE_NET_NIC_SPEED, speed, ctx.speed) != 0) {
                VelmarError("Invalid NIC speed specified.");
                valid = false;
            }
            if (!valid) return VELMAR_ERR_REFUSED_STATE;
            ctx.list += "NETWORK_NIC_enable=1,NetTuningNicAutoneg=0,NetTuningNicSpeed=" + std::string(ctx.speed) +
                        ",NetTuningNicFullDuplex=" + ctx.duplex;
        } else {
            VelmarError("The -k option requires either no arguments or both <speed> and <duplex>.");
            return VELMAR_ERR_SYNTAX;
        }
    }
    // The same list goes to both sets in this order, and the second write is tried only if the
    // first succeeded. The success messages wait until both are done.
    for (const char *set : {"NicCfgInfo", "NicTuneInfo"})
        if (VelmarStatus s = SetProperty("NIC", set, ctx.list.c_str()); s != VELMAR_OK) return s;
    if ((flags & kFlagTuning) != 0) VelmarPrint("Speed and Duplex settings modified successfully");
    if ((flags & kFlagRedundant) != 0) VelmarPrint("Redundant mode setting modified successfully");
    return VELMAR_OK;
}

} // namespace

extern "C" {

// Reads the current record, changes the enable field and sends the whole record back, so the other
// settings in it keep their values. Nothing is sent when the read fails.
VelmarStatus EnableServerControllerNic(uint32_t sid, const BladeLoc *loc) {
    BladeControllerNicRecord record{};
    if (uint32_t s = bm_get_blade_info_clt(loc, BM_INFO_CONTROLLER_NIC, &record, sizeof record); s != 0) return s;
    record.nicEnable = 1;
    return bm_blade_actions_clt(loc, BM_ACTION_CONTROLLER_NIC, sid, reinterpret_cast<const char *>(&record),
                                sizeof record);
}

// Turns IPv4 on without disturbing IPv6. The action takes a complete protocol record, so the IPv6
// flags, address, prefix length and gateway are first read and carried over; a field left out
// would be sent as zero.
VelmarStatus EnableIPv4ProtocolOnIPv6Blade(uint32_t sid, const BladeLoc *loc) {
    const std::string text = loc ? locationText(*loc) : std::string();
    BladeNetworkRecord network{};
    if (uint32_t s = bm_get_blade_info_clt(loc, BM_INFO_NETWORK, &network, sizeof network); s != 0) {
        os_log(1, 2, "bm_blade_actions could not set IPv6 information for blade %s (rv=%08x)", text.c_str(), s);
        return s;
    }
    BladeProtocolRecord record{};
    // The read record packs these settings as bits, while the record that is sent has one field
    // for each, hence the conversion to 1 or 0.
    record.ipv6Enable = (network.protocolBits & BM_NETWORK_IPV6_ENABLE) != 0 ? 1 : 0;
    record.ipv6Autoconfig = (network.protocolBits & BM_NETWORK_IPV6_AUTOCONFIG) != 0 ? 1 : 0;
    record.ipv6DnsFromDhcp = (network.protocolBits & BM_NETWORK_IPV6_DNS_FROM_DHCP) != 0 ? 1 : 0;
    record.ipv4Enable = 1;
    std::memcpy(record.ipv6Address, network.ipv6Address, sizeof record.ipv6Address);
    record.ipv6PrefixLength = network.ipv6PrefixLength;
    std::memcpy(record.ipv6Gateway, network.ipv6Gateway, sizeof record.ipv6Gateway);
    if (uint32_t s =
            bm_blade_actions_clt(loc, BM_ACTION_PROTOCOLS, sid, reinterpret_cast<const char *>(&record), sizeof record);
        s != 0) {
        os_log(1, 2, "could not set IPv6 information for blade %s (rv=%08x)", text.c_str(), s);
        return s;
    }
    return VELMAR_OK;
}

// Reports through *stacked only when the module is in a stack: role 2 leaves it unchanged, and
// role 0, the master, sets it to 1. An absent module gives VELMAR_ERR_NOT_FOUND, not "unstacked".
VelmarStatus IsIomStacked(uint32_t iom, int *stacked) {
    IomInfoRecord info{};
    if (uint32_t s = iom_get_info(iom, &info); s != 0) return s;
    if (info.present == 0) return VELMAR_ERR_NOT_FOUND;
    if (info.stackRole != kNotStacked && stacked != nullptr) *stacked = 1;
    return VELMAR_OK;
}

// Writes 1 when every byte of the MAC address is zero, otherwise 0. On a failure *isNull is not
// touched, so the status must be checked first.
VelmarStatus IsIomMacNull(uint32_t iom, uint32_t *isNull) {
    IomInfoRecord info{};
    if (uint32_t s = iom_get_info(iom, &info); s != 0) return s;
    if (info.present == 0) return VELMAR_ERR_NOT_FOUND;
    IomNicRecord nic{};
    if (uint32_t s = iom_get_nic_info(iom, &nic); s != 0) return s;
    bool zero = true;
    for (uint8_t b : nic.mac) zero = zero && b == 0;
    if (isNull != nullptr) *isNull = zero ? 1u : 0u;
    return VELMAR_OK;
}

// Enables DHCP, or autoconfiguration when the IPv6 flag is set, and prints one success message
// after the last write. The context must already hold the class, the set and the module's number
// or location.
VelmarStatus ModuleSetNicDhcp(NicCfgContext *ctx, int kind, const char *name, uint32_t flags) {
    if (ctx == nullptr) return VELMAR_ERR_FAILED;
    const bool ipv6 = (flags & kFlagIpv6) != 0;
    switch (kind) {
    case kChassis:
        if (VelmarStatus s = write(*ctx, ipv6 ? "NETWORK_NIC_enable=1,NETWORK_NIC_IPV6_autoconfig_enable=1,"
                                                "NETWORK_NIC_IPV6_enable=1"
                                              : "NETWORK_NIC_enable=1,NETWORK_NIC_dhcp_enable=1,"
                                                "NETWORK_NIC_ipv4_enable=1");
            s != VELMAR_OK)
            return s;
        break;
    case kSwitch: {
        std::string list(kIomListSize, '\0');
        const std::string n = std::to_string(ctx->iom);
        // The model check needs this list, but a failed read does not block the change; the check
        // is then skipped and the write is tried.
        if (GetProperty("IOM", "IOInfo", kIomListSize, list.data()) == 0) {
            // Forces a terminator, so a reply that fills the buffer can still be parsed as a C
            // string.
            list.back() = '\0';
            char model[128] = "";
            // The key carries the module number, such as "iomName1" for module 1. The model starts
            // empty, so a key that yields nothing matches no refused model.
            parseValueFromList(list.c_str(), ("iomName" + n).c_str(), model, sizeof model);
            for (std::string_view refused : kNoDhcpModels)
                if (std::strncmp(model, refused.data(), kModelCompare) == 0) return VELMAR_ERR_SERVER_UNSUPPORTED;
        }
        if (VelmarStatus s = write(*ctx, "iomNumber=" + n + ",iomDhcpEnabled" + n + "=1"); s != VELMAR_OK) return s;
        break;
    }
    case kServer: {
        // Comes before the port is enabled so that an unsupported request leaves the server
        // untouched.
        if (ipv6 && ctx->ipv6Capable == 0) return PLAT_ERR_OPERATION_UNSUPPORTED;
        const uint32_t sid = VelmarGetSidValue();
        if (VelmarStatus s = EnableServerControllerNic(sid, &ctx->loc); s != VELMAR_OK) return s;
        const std::string loc = locationText(ctx->loc);
        // On a server with both protocols, the one being configured is switched on before its mode
        // is written. A server without IPv6 support skips this and gets the mode alone.
        if (ctx->ipv6Capable != 0) {
            const std::string protocol =
                velmar::mgmtnet::serverList(loc, {{ipv6 ? "bladeIPv6Enable" : "bladeIPv4Enable", "1"}});
            if (VelmarStatus s = SetProperty("SERVER", "BladeIPv6Info", protocol.c_str()); s != VELMAR_OK) return s;
        }
        const std::string list = ipv6 ? velmar::mgmtnet::serverList(loc, {{"bladeAutoConfigEnable", "1"}})
                                      : velmar::mgmtnet::serverList(loc, {{"bladeDhcpEnabled", "0"}});
        if (VelmarStatus s = SetProperty("SERVER", ipv6 ? "BladeIPv6Info" : "BladeIPInfo", list.c_str());
            s != VELMAR_OK)
            return s;
        break;
    }
    default: (void)name; return VELMAR_OK;
    }
    return done(ipv6 ? "Autoconfiguration is now ENABLED" : "DHCP is now ENABLED");
}

// Prepares the context for the module kind, checks that the target can be changed, then runs one
// operation. The order of the tests below decides which one when several bits are set, and the
// combination rules have already removed most clashes.
VelmarStatus ModuleSetNicCfg(int kind, const char *name, uint32_t flags) {
    NicCfgContext ctx{};
    const bool ipv6 = (flags & kFlagIpv6) != 0;
    switch (kind) {
    case kChassis:
        ctx.className = "NIC";
        ctx.setName = ipv6 ? "NicCfgIPV6Info" : "NicCfgInfo";
        break;
    case kServer: {
        ctx.className = "SERVER";
        ctx.setName = ipv6 ? "BladeIPv6Info" : "BladeIPInfo";
        const char *dash = name ? std::strchr(name, '-') : nullptr;
        // The location is parsed again from the name because this function receives only the name,
        // not the front's Request. "server-3a" passes "3a" on; a name without a dash is a syntax
        // error.
        if (dash == nullptr || !parseLocation(dash + 1, ctx.loc)) return syntax();
        if (VelmarStatus s = velmar::mgmtnet::refuseStorageArray(ctx.loc); s != VELMAR_OK) return s;
        // Asked once here and reused by the DHCP and static steps.
        ctx.ipv6Capable = MMSIsIPv6CapableClt(&ctx.loc);
        break;
    }
    case kSwitch:
        ctx.className = "IOM";
        ctx.setName = "IOInfo";
        // The name has passed VelmarGetValidSwitch in the front; from another caller an unusable
        // number arrives as 0.
        ctx.iom = numberAfterDash(name);
        if (VelmarStatus s = checkSwitch(ctx.iom, name, flags); s != VELMAR_OK) return s;
        break;
    case kSlot:
        ctx.className = "SERVER";
        if (!parseLocation(name, ctx.loc)) return syntax();
        break;
    default: return VELMAR_ERR_FAILED;
    }
    ctx.slot = ctx.loc.slot;
    // A VLAN tag belongs to the slot and can be set while the slot is empty, so only the other
    // operations require a server to be there.
    if ((kind == kServer || kind == kSlot) && (flags & kFlagVlan) == 0) {
        if (VelmarStatus s = velmar::mgmtnet::checkServerThere(ctx.loc); s != VELMAR_OK) return s;
    }
    if ((flags & kFlagDhcp) != 0) return ModuleSetNicDhcp(&ctx, kind, name, flags);
    if ((flags & kFlagStatic) != 0) return staticAddress(ctx, kind, flags);
    if ((flags & kFlagVlan) != 0) return vlan(ctx, kind);
    // What remains is for the chassis only. Other kinds end here with success and no write, a case
    // the front refuses before it gets this far.
    if (kind != kChassis) return VELMAR_OK;
    // Tested ahead of the disable flag, and -r and -k share one call so that they end up in one
    // list.
    if ((flags & (kFlagTuning | kFlagRedundant)) != 0) return tuning(ctx, flags);
    if ((flags & kFlagDisable) != 0) {
        if (VelmarStatus s = write(ctx, "NETWORK_NIC_enable=0"); s != VELMAR_OK) return s;
        return done("NIC is now DISABLED");
    }
    // The last chassis operation: IPv4 is switched off unless -6 was given, and the rest of the
    // port's settings are left out of the write.
    if ((flags & kFlagProtocol) != 0) {
        if (VelmarStatus s = write(ctx, ipv6 ? "NETWORK_NIC_IPV6_enable=0" : "NETWORK_NIC_ipv4_enable=0");
            s != VELMAR_OK)
            return s;
        return done(ipv6 ? "IPv6 is now DISABLED" : "IPv4 is now DISABLED");
    }
    return VELMAR_OK;
}

void **VelmarSetniccfgInit(void) { return setniccfg_options.build(); }

void VelmarSetniccfgUninit(void **table) { setniccfg_options.release(table); }

VelmarStatus VelmarSetniccfg(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // Declared before the parse and alive until the return, because the request and the context
    // point into its option values.
    velmar::OptionTable table(VelmarSetniccfgInit, VelmarSetniccfgUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    // An absent program name falls back to the source name, so the trace and log calls receive a
    // text.
    const char *cmd = argv[0] ? argv[0] : kSource;
    if (argc < 2) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    Request r;
    if (!readRequest(r)) return syntax();
    // Needs the finished flag word, so it can only follow readRequest. Its message is already
    // printed, and the status is returned directly without reportResult.
    if (VelmarStatus s = combinationRules(r.flags); s != VELMAR_OK) return s;
    return reportResult(cmd, r, ModuleSetNicCfg(r.kind, r.name, r.flags));
}

VelmarStatus VelmarSetniccfgHelp(void) {
    velmar::printHelpHead("setniccfg");
    VelmarPrint("velmar setniccfg [-m <module>] -d [-6]");
    VelmarPrint("velmar setniccfg [-m <module>] -s <ipAddress> <netmask> <gateway>");
    VelmarPrint("velmar setniccfg [-m <module>] -s -6 <ipv6Address> <prefixlen> <gateway>");
    VelmarPrint("velmar setniccfg [-m <module>] -v [<vlan_id> <vlan_priority>]");
    VelmarPrint("velmar setniccfg [-m chassis] -o");
    VelmarPrint("velmar setniccfg -p [-6]");
    VelmarPrint("velmar setniccfg [-m <module>] -k [<speed> <duplex>]");
    VelmarPrint("velmar setniccfg [-i <slot>] -v [<vlan_id> <vlan_priority>]");
    velmar::printHelpSection("Valid Options:");
    // The slot range and the -r lines come from the running platform, so the text shows only what
    // this chassis accepts.
    const int slots = static_cast<int>(_gPlatInfo()->numServerSlots);
    const bool sled = IsSledChassis() != 0;
    VelmarPrint("-i : <slot>   : must be number n, where n = 1 to %d", slots);
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis  : default state if -m is not specified");
    VelmarPrintServerAndSwitchNames();
    VelmarPrint("%s", "");
    VelmarPrint("-d : enables DHCP for the Ethernet management port");
    VelmarPrint("%s", "");
    VelmarPrint("-s : enables static IP address, netmask and gateway settings.");
    VelmarPrint("     ipAddress, netmask, and gateway must be typed as dotted decimal strings");
    VelmarPrint("%s", "");
    VelmarPrint("-v : vlan settings has following legal values:");
    VelmarPrint("     no arguments removes the VLAN tag (not with server-<nx> names)");
    VelmarPrint("     <vlan_id> : 1 to 4000, 4021 to 4094, inclusive");
    VelmarPrint("     <vlan_priority> : 0 to 7, inclusive");
    VelmarPrint("%s", "");
    VelmarPrint("-o : disables the Ethernet management port completely");
    VelmarPrint("%s", "");
    VelmarPrint("-p : disables IPv4(default)/IPv6 protocol");
    VelmarPrint("%s", "");
    VelmarPrint("-k : option has following legal values:");
    VelmarPrint("     no arguments implies autonegotiate");
    VelmarPrint("     <speed> = 10, 100");
    VelmarPrint("     <duplex> = half, full");
    if (sled) {
        VelmarPrint("%s", "");
        VelmarPrint("-r : enable(1) or disable(0) redundant mode");
    }
    VelmarPrint("\nNOTES :");
    VelmarPrint(sled ? "     -o, -k, -p, -r: can be specified for chassis only\n"
                     : "     -o, -k, -p: can be specified for chassis only\n");
    VelmarPrint("     -6 : with -s sets a static IPv6 address, with -d enables IPv6 autoconfiguration and with");
    VelmarPrint("          -p disables IPv6; it can be specified for the chassis or servers only");
    VelmarPrint("     -v : for a switch, release and renew any DHCP lease on that port for the change to take");
    VelmarPrint("          effect");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Configuration of ZHC NIC to 100 Mbit/s and full duplex:");
    VelmarPrint("  velmar setniccfg -k 100 full\n");
    VelmarPrint("- Configuration of ZHC NIC to autonegotiate speed and duplex:");
    VelmarPrint("  velmar setniccfg -k\n");
    if (sled) {
        VelmarPrint("- Enabling redundant mode of the ZHC NIC:");
        VelmarPrint("  velmar setniccfg -r 1\n");
    }
    VelmarPrint("- VLAN settings of the server in a slot, or of all blades in a sleeve:");
    VelmarPrint("  velmar setniccfg -i 5 -v 1000 7\n");
    VelmarPrint("- Configuration of ZHC to a static IPv6 address:");
    VelmarPrint("  velmar setniccfg -m chassis -s -6 2001:DB8::2 64 2001:DB8::1\n");
    VelmarPrint("- Enabling stateless autoconfiguration of the Kyvra in server slot 1:");
    VelmarPrint("  velmar setniccfg -m server-1 -d -6\n");
    VelmarPrint("- VLAN settings of a switch:");
    VelmarPrint("  velmar setniccfg -m switch-1 -v 1000 7\n");
    VelmarPrint("- Removal of the VLAN tag of a switch:");
    VelmarPrint("  velmar setniccfg -m switch-1 -v\n");
    return VELMAR_OK;
}

} // extern "C"
