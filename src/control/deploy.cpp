// deploy: sets up servers and switches in one call: the root password and the management network of a
// server's controller, its first boot device and boot-once flag, the root password or SNMP community string of
// a switch, for one module (-m) or every server or switch (-a); and shows, changes and pushes the chassis-wide
// quick-deploy parameters (-q). Every option, combination and value is checked before anything is written.
// Passwords and community strings are handed to the platform only: never printed, traced or logged.
#include <argtable2.h>

#include <algorithm>
#include <cstdint>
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
#include "session_mgr.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_mgmtnet.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

// Turns one command line into a checked Request and carries out one form of it: one server, all
// servers, one switch, all switches, or the quick-deploy parameters. The parsed words sit in
// file-wide deploy_ variables; readOptions, checkCredentials and checkValues move them into
// Request, which the module forms work from. The checks run in a fixed order, because later ones
// rely on combinations that earlier ones refused. Server writes come back as a WriteResult, whose
// status picks the message and return code. The quick-deploy push instead builds its settings from
// the stored record and gives each server an address by its position.
#define DEPLOY_OPTIONS(OPT)                                                                                            \
    OPT(arg_str, deploy_extra_args, arg_strn(nullptr, nullptr, nullptr, 0, 3, "misc extra args"))                      \
    OPT(arg_str, deploy_m, arg_str0("m", nullptr, "module", nullptr))                                                  \
    OPT(arg_str, deploy_u, arg_str0("u", nullptr, "username", nullptr))                                                \
    OPT(arg_str, deploy_p, arg_str0("p", nullptr, "password", nullptr))                                                \
    OPT(arg_lit, deploy_s, arg_lit0("s", "static address", "set static IP address"))                                   \
    OPT(arg_lit, deploy_d, arg_lit0("d", nullptr, "enable DHCP"))                                                      \
    OPT(arg_str, deploy_a, arg_str0("a", nullptr, nullptr, nullptr))                                                   \
    OPT(arg_str, deploy_b, arg_str0("b", nullptr, "set first boot device", nullptr))                                   \
    OPT(arg_str, deploy_o, arg_str0("o", nullptr, "disable/enable boot once", nullptr))                                \
    OPT(arg_lit, deploy_6, arg_lit0("6", nullptr, "static IPv6 addresses"))                                            \
    OPT(arg_lit, deploy_v, arg_lit0("v", "protocol version", "set parameters for specific protocol"))                  \
    OPT(arg_lit, deploy_f, arg_lit0("f", "Force deploy", "deploy for stack master"))                                   \
    OPT(arg_lit, deploy_q, arg_lit0("q", nullptr, "Quick deploy"))                                                     \
    OPT(arg_int, deploy_n, arg_int0("n", nullptr, "set number of blades", nullptr))                                    \
    OPT(arg_int, deploy_e, arg_int0("e", nullptr, "enable/disable Use ZHC DNS Settings", nullptr))                     \
    OPT(arg_lit, deplo_qd, arg_lit0(nullptr, "qd", "quickdeploy"))
// Supplies deploy_options, which VelmarDeployInit and VelmarDeployUninit wrap, from the list
// above: variable type, variable name, argtable constructor. A new option also needs a flag in
// readOptions and a place in the rule functions. The quick-deploy rule compares the whole flag
// word, so a new flag is refused together with -q until it is added there.
VELMAR_OPTION_TABLE(deploy, DEPLOY_OPTIONS, 20)

extern "C" {

/* One row of the boot device table: the name (compared ignoring case) and the code written as the first boot
 * device. */
typedef struct DeployBootDevice {
    const char *name;
    uint32_t code;
} DeployBootDevice;

// A const object at namespace scope has internal linkage in C++. This extern declaration ahead of
// the definition is what makes the table visible to other source files, so it must stay before it.
extern const DeployBootDevice DeployBootDeviceTable[];
const DeployBootDevice DeployBootDeviceTable[] = {
    {"Default", 0x0},  {"PXE", 0x4},    {"HDD", 0x8}, {"CD-DVD", 0x14}, {"BIOS", 0x18}, {"vFDD", 0x1C},
    {"vCD-DVD", 0x20}, {"iSCSI", 0x24}, {"SD", 0x28}, {"F11", 0x30},    {"F10", 0x34},  {"UEFIDevicePath", 0x38},
    {"FDD", 0x3C},
};

/* The largest reserved-address count that the help listed (0 until a help listed one). */
VELMAR_API uint32_t max_config_example = 0;

void **VelmarDeployInit(void);
void VelmarDeployUninit(void **table);
int DeployIsAllFlag(const char *token);
int DeployAllArgKind(const char *token);
// Returns the number of servers whose settings were not fully written, or -1 when a DNS setting
// could not be read. An unreadable quick-deploy record gives 0 with both counts set to 0, so a
// caller must look at succeeded as well as at the result.
int DeployQuickDeployToServers(uint32_t sid, int *succeeded, int *attempted);

} // extern "C"

namespace {

// Doubles as the source name in traces and as the command name when argv[0] is null.
constexpr const char *kSource = "deploy";

// DeployFlags.
constexpr uint32_t DEPLOY_F_MODULE = 0x1, DEPLOY_F_USER = 0x2, DEPLOY_F_PASSWORD = 0x4, DEPLOY_F_STATIC = 0x8,
                   DEPLOY_F_DHCP = 0x10, DEPLOY_F_STATIC_VALUES = 0x20, DEPLOY_F_ALL = 0x40,
                   DEPLOY_F_BOOT_DEVICE = 0x80, DEPLOY_F_BOOT_ONCE = 0x100, DEPLOY_F_IPV6 = 0x200,
                   DEPLOY_F_SNMP = 0x400, DEPLOY_F_FORCE = 0x800, DEPLOY_F_QUICK = 0x1000,
                   DEPLOY_F_RESERVED_COUNT = 0x2000, DEPLOY_F_USE_ZHC_DNS = 0x4000, DEPLOY_F_QUICK_PUSH = 0x8000;

constexpr const char *kDeployed = "The blade was deployed successfully.";
constexpr const char *kSwitchDeployed = "The switch was deployed successfully.";
constexpr const char *kNotSupported = "The specified operation is not supported.";
constexpr const char *kStacked = "The specified operation is not supported by stacked switches.";
constexpr const char *kSecureMode =
    "The specified operation is not supported when IO Module is functioning in Secure mode.";
constexpr const char *kBusy = "A previous operation is in progress, please try again later.";
// This text is itself the format and takes the slot text as its argument, unlike the constants
// above, which are passed through "%s".
constexpr const char *kLockdown = "Lockdown Mode enabled. Unable to apply any changes to slot %s.";
constexpr const char *kDnsKeys[] = {"DNS_dhcp_enable",      "DNS_server1",      "DNS_server2",
                                    "DNS_IPV6_dhcp_enable", "DNS_IPV6_server1", "DNS_IPV6_server2"};
// Size of the buffer that each DNS setting is read into; the text is cut at its first NUL before
// it goes into a settings list.
constexpr uint32_t kDnsValueSize = 5053;
// The push and addressStride walk this fixed number of slots, while the -a server form walks the
// slot count that the platform reports.
constexpr uint32_t kQuickDeploySlots = 16;
constexpr size_t kListBudget = 30;

enum class Kind { None, Server, Switch };

// What the checks accepted, handed to the deployment forms.
struct Request {
    // The pointers in this struct are borrowed, not copied: they lead to option values, to words
    // of the replicated command line or to argv[0]. A Request must therefore not outlive the
    // option table and the word list held in VelmarDeploy.
    const char *cmd = kSource;
    uint32_t flags = 0;
    Kind target = Kind::None;
    BladeLoc loc{};
    uint32_t iom = 0;
    uint32_t sid = 0;
    const char *user = nullptr;
    const char *password = nullptr;
    // With -6 the mask field holds the prefix length, because the three words after -s keep their
    // positions in both protocols: address, mask or prefix length, gateway.
    const char *address = nullptr, *mask = nullptr, *gateway = nullptr;
    uint32_t bootCode = 0;
    int bootOnce = 0;
    const char *community = nullptr;
    // True only when all the given bits are set, where any() needs just one. With -u but no -p the
    // flag word holds 0x2: has(DEPLOY_F_USER | DEPLOY_F_PASSWORD) tests 0x6 and is false, any() of
    // the same bits is true. Pairs that must come together are tested with has().
    bool has(uint32_t bits) const { return (flags & bits) == bits; }
    bool any(uint32_t bits) const { return (flags & bits) != 0; }
};

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// The three free words are shared by -s and -v. The null test covers a call made while the option
// variables are not built, and extra() answers an empty string for a word that was not typed, so
// callers can compare without a count check.
int extraCount() { return deploy_extra_args ? deploy_extra_args->count : 0; }
const char *extra(int i) { return i < extraCount() ? deploy_extra_args->sval[i] : ""; }

// The length is counted in bytes and both limits are included. The casts to unsigned char matter
// where char is signed: a byte of 0x80 or more would otherwise compare as negative. With highest
// 0x7D the tilde (0x7E) is refused, with 0x7E it is accepted.
bool charsWithin(std::string_view text, size_t minLen, size_t maxLen, char highest) {
    if (text.size() < minLen || text.size() > maxLen) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > static_cast<unsigned char>(highest))
            return false;
    return true;
}

// Clears a secret copy before its memory is given back.
void wipe(void *p, size_t n) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores, which it may
    // do with a plain memset on memory that is not read again.
    volatile unsigned char *b = static_cast<volatile unsigned char *>(p);
    while (n-- > 0) *b++ = 0;
}

// ------------------------------------------------------------------ options, rules and values

// Reads the options into the flag word; false (the messages printed) when one of them is refused.
bool readOptions(Request &r) {
    // A refused option clears ok but does not end the reading, so one call can print a message for
    // several wrong options.
    bool ok = true;
    Kind moduleKind = Kind::None, allKind = Kind::None;
    if (deploy_m->count > 0) {
        const char *m = deploy_m->sval[0];
        int n = 0;
        // The prefix picks the lookup, and the lookup then decides whether the name is valid. A
        // server fills r.loc and a switch fills r.iom. DEPLOY_F_MODULE is set only on success, so
        // r.loc or r.iom is meaningful whenever that flag is present.
        if (textkit::startsWithNoCase(m, "server") && VelmarGetServer(m, &r.loc) == VELMAR_OK) {
            moduleKind = Kind::Server;
        } else if (textkit::startsWithNoCase(m, "switch") && VelmarGetValidSwitchIndex(m, &n) == VELMAR_OK) {
            moduleKind = Kind::Switch;
            r.iom = static_cast<uint32_t>(n);
        } else {
            VelmarError(VELMAR_MSG_SYNTAX);
            ok = false;
        }
        if (moduleKind != Kind::None) r.flags |= DEPLOY_F_MODULE;
    }
    if (deploy_u->count > 0) r.flags |= DEPLOY_F_USER;
    if (deploy_p->count > 0) r.flags |= DEPLOY_F_PASSWORD;
    // Exactly three free words are needed for DEPLOY_F_STATIC_VALUES. With two words only
    // DEPLOY_F_STATIC is set, and firstRules refuses the command. The contents of the words are
    // left to checkValues.
    if (deploy_s->count > 0) r.flags |= extraCount() == 3 ? DEPLOY_F_STATIC | DEPLOY_F_STATIC_VALUES : DEPLOY_F_STATIC;
    if (deploy_d->count > 0) r.flags |= DEPLOY_F_DHCP;
    if (deploy_a->count > 0) {
        const char *a = deploy_a->sval[0];
        if (textkit::equalNoCase(a, "server")) allKind = Kind::Server;
        else if (textkit::equalNoCase(a, "switch")) allKind = Kind::Switch;
        if (allKind != Kind::None) {
            r.flags |= DEPLOY_F_ALL;
        } else {
            VelmarError(VELMAR_MSG_SYNTAX);
            ok = false;
        }
    }
    if (deploy_b->count > 0) r.flags |= DEPLOY_F_BOOT_DEVICE;
    if (deploy_o->count > 0) r.flags |= DEPLOY_F_BOOT_ONCE;
    if (deploy_6->count > 0) r.flags |= DEPLOY_F_IPV6;
    if (deploy_f->count > 0) {
        // The word typed after -m or -a is tested here because r.target is not settled until the
        // end of the function. Without either option the flag is accepted at this point, and
        // firstRules refuses the command for lack of a target.
        const char *target = deploy_m->count > 0   ? deploy_m->sval[0]
                             : deploy_a->count > 0 ? deploy_a->sval[0]
                                                   : nullptr;
        if (target != nullptr && !textkit::startsWithNoCase(target, "switch")) {
            VelmarError("The specified operation is not supported on server modules");
            ok = false;
        } else {
            r.flags |= DEPLOY_F_FORCE;
        }
    }
    if (deploy_v->count > 0) {
        // The free words must read: SNMPv2, the community string, ro. The string itself may have 1
        // to 20 characters from space to 0x7D. r.community is set only when the flag is, so users
        // of it must test DEPLOY_F_SNMP first.
        if (extraCount() != 3 || !textkit::equalNoCase(extra(0), "SNMPv2") || !textkit::equalNoCase(extra(2), "ro")) {
            VelmarError(VELMAR_MSG_SYNTAX);
            ok = false;
        } else if (!charsWithin(extra(1), 1, 20, 0x7D)) {
            VelmarError("Invalid community string specified for switch");
            ok = false;
        } else {
            r.flags |= DEPLOY_F_SNMP;
            r.community = extra(1);
        }
    }
    if (deploy_q->count > 0) r.flags |= DEPLOY_F_QUICK;
    if (deploy_n->count > 0) r.flags |= DEPLOY_F_RESERVED_COUNT;
    if (deploy_e->count > 0) r.flags |= DEPLOY_F_USE_ZHC_DNS;
    if (deplo_qd->count > 0) r.flags |= DEPLOY_F_QUICK_PUSH;
    // When both -m and -a were accepted, the module's kind is taken here, but firstRules refuses
    // that pair before the target is used.
    r.target = r.any(DEPLOY_F_MODULE) ? moduleKind : r.any(DEPLOY_F_ALL) ? allKind : Kind::None;
    return ok;
}

// The combination rules before the privilege test; false when one refuses the command.
bool firstRules(const Request &r) {
    const bool target = r.any(DEPLOY_F_MODULE | DEPLOY_F_ALL);
    const bool credentials = r.has(DEPLOY_F_USER | DEPLOY_F_PASSWORD);
    const bool boot = r.has(DEPLOY_F_BOOT_DEVICE | DEPLOY_F_BOOT_ONCE);
    // A target needs at least one complete thing to write. "-m server-1 -s" with fewer than three
    // words is not complete, nor is -b without -o; the half-given pairs are refused again below
    // for commands that are complete in another way.
    const bool complete = credentials || r.any(DEPLOY_F_STATIC_VALUES | DEPLOY_F_SNMP | DEPLOY_F_DHCP) || boot;
    // With a target the command must be complete; without one only the -q forms remain. A command
    // mixing a target with -q passes this line and is caught by the flag comparison at the end.
    if (target ? !complete : !r.any(DEPLOY_F_QUICK)) return false;
    if (r.any(DEPLOY_F_MODULE) && r.any(DEPLOY_F_STATIC) && r.any(DEPLOY_F_DHCP)) return false;
    if (r.has(DEPLOY_F_MODULE | DEPLOY_F_ALL)) return false;
    if (r.any(DEPLOY_F_ALL)) {
        // One fixed address cannot serve a whole chassis, so -s is refused with -a. A community
        // string alone does not satisfy this test either: "-a switch -v SNMPv2 name ro" is
        // refused, while the same words with -u and -p pass.
        if (r.any(DEPLOY_F_STATIC) || !(r.any(DEPLOY_F_DHCP) || credentials || boot)) return false;
    } else if (r.any(DEPLOY_F_STATIC) && !r.any(DEPLOY_F_STATIC_VALUES)) {
        return false;
    }
    if (r.any(DEPLOY_F_USER) != r.any(DEPLOY_F_PASSWORD)) return false;
    if (r.any(DEPLOY_F_BOOT_DEVICE) != r.any(DEPLOY_F_BOOT_ONCE)) return false;
    // The flag -6 only selects the protocol for an address setting, so it needs -d or a full set
    // of static values to act on.
    if (r.any(DEPLOY_F_IPV6) && !r.any(DEPLOY_F_DHCP | DEPLOY_F_STATIC_VALUES)) return false;
    // The quick-deploy forms stand alone; --qd works only with -q.
    if (r.any(DEPLOY_F_QUICK | DEPLOY_F_RESERVED_COUNT | DEPLOY_F_USE_ZHC_DNS | DEPLOY_F_QUICK_PUSH)) {
        // Comparing the whole word, not single bits, makes each other option illegal here. "-q -n
        // 32" gives 0x1000 | 0x2000 = 0x3000 and passes; adding "-e 1" gives 0x7000 and is
        // refused.
        const uint32_t f = r.flags;
        if (f != DEPLOY_F_QUICK && f != (DEPLOY_F_QUICK | DEPLOY_F_RESERVED_COUNT) &&
            f != (DEPLOY_F_QUICK | DEPLOY_F_USE_ZHC_DNS) && f != (DEPLOY_F_QUICK | DEPLOY_F_QUICK_PUSH))
            return false;
    }
    return true;
}

// The combination rules after the privilege test.
bool laterRules(const Request &r) {
    // Both options claim the same three free words: "-s -v SNMPv2 name ro" sets both flags, and
    // the words would then serve as an address and as a community string.
    if (r.has(DEPLOY_F_SNMP | DEPLOY_F_STATIC_VALUES)) return false;
    // A switch takes only credentials, a community string and -f. deploySwitch has no code for
    // addresses or boot settings, so these must be stopped here rather than be silently ignored
    // there.
    if (r.target == Kind::Switch &&
        r.any(DEPLOY_F_IPV6 | DEPLOY_F_BOOT_ONCE | DEPLOY_F_BOOT_DEVICE | DEPLOY_F_STATIC_VALUES | DEPLOY_F_DHCP))
        return false;
    if (r.target == Kind::Server && r.has(DEPLOY_F_FORCE | DEPLOY_F_SNMP)) return false;
    // Free words that no option uses are refused, as in "-m server-1 -d extra", instead of being
    // dropped without a message.
    if (extraCount() > 0 && !r.any(DEPLOY_F_SNMP | DEPLOY_F_STATIC_VALUES)) return false;
    // A community string is a switch setting: a server target with nothing else would write nothing.
    if (r.target == Kind::Server && r.any(DEPLOY_F_SNMP) &&
        !(r.has(DEPLOY_F_USER | DEPLOY_F_PASSWORD) || r.any(DEPLOY_F_STATIC_VALUES | DEPLOY_F_DHCP) ||
          r.has(DEPLOY_F_BOOT_DEVICE | DEPLOY_F_BOOT_ONCE)))
        return false;
    return true;
}

VelmarStatus checkCredentials(Request &r) {
    // firstRules has already refused a user name without a password, so the absence of -p means
    // that there are no credentials to check.
    if (!r.any(DEPLOY_F_PASSWORD)) return VELMAR_OK;
    const char *user = deploy_u->count > 0 ? deploy_u->sval[0] : "";
    const char *password = deploy_p->sval[0];
    const bool toSwitch = r.target == Kind::Switch;
    // The comparison is exact, unlike those of device names and yes/no: "Root" is refused. The
    // user name is tested before the password, so only the first of two errors is reported.
    if (std::strcmp(user, "root") != 0) {
        VelmarError(toSwitch ? "Invalid username specified for switch" : "Invalid username specified for server");
        return VELMAR_ERR_SYNTAX;
    }
    // The limits depend on the target: 6 to 32 characters up to 0x7D for a switch, 1 to 20 up to
    // 0x7E for a server. "abc" is thus accepted for a server and refused for a switch.
    if (toSwitch ? !charsWithin(password, 6, 32, 0x7D) : !charsWithin(password, 1, 20, 0x7E)) {
        VelmarError(toSwitch ? "Invalid password specified for switch" : "Invalid root password specified for server");
        return VELMAR_ERR_SYNTAX;
    }
    r.user = user;
    r.password = password;
    return VELMAR_OK;
}

VelmarStatus checkValues(Request &r) {
    if (r.any(DEPLOY_F_STATIC_VALUES)) {
        r.address = extra(0);
        r.mask = extra(1);
        r.gateway = extra(2);
        // The words are checked as a set, with -6 choosing which kind of address they must be.
        // r.mask carries the prefix length in that case.
        if (!velmar::mgmtnet::addressesValid(r.any(DEPLOY_F_IPV6), r.address, r.mask, r.gateway))
            return VELMAR_ERR_REFUSED_STATE;
    }
    if (r.any(DEPLOY_F_BOOT_DEVICE)) {
        const char *name = deploy_b->sval[0];
        const DeployBootDevice *row = nullptr;
        for (const DeployBootDevice &d : DeployBootDeviceTable)
            if (textkit::equalNoCase(name, d.name)) row = &d;
        // The null row marks an unknown name. It cannot be replaced by a test of the code, since 0
        // is a valid code, that of "Default".
        if (row == nullptr) return syntax();
        r.bootCode = row->code;
    }
    if (r.any(DEPLOY_F_BOOT_ONCE)) {
        const char *once = deploy_o->sval[0];
        if (textkit::equalNoCase(once, "No")) r.bootOnce = 0;
        else if (textkit::equalNoCase(once, "Yes")) r.bootOnce = 1;
        else return syntax();
    }
    return VELMAR_OK;
}

// ------------------------------------------------------------------ servers

// One write of a server deployment: what was written and its status.
struct WriteResult {
    // Names the property set or the call for the trace. It holds only a pointer, so it must be
    // given a string that outlives the result; the callers here pass literals.
    const char *what = nullptr;
    VelmarStatus status = VELMAR_OK;
};

WriteResult setServer(const char *set, const std::string &list) {
    return {set, SetProperty("SERVER", set, list.c_str())};
}

// Both boot properties go out in one list, so the device and the boot-once flag are not split over
// two writes. firstRules guarantees that bootCode and bootOnce were both given.
WriteResult bootSettings(const Request &r, const std::string &loc) {
    return setServer("BladeInfo",
                     velmar::mgmtnet::serverList(loc, {{"bladeFirstBootDevice", std::to_string(r.bootCode)},
                                                       {"bladeBootOnce", r.bootOnce ? "1" : "0"}}));
}

// The management network of a server's controller: its NIC on, the protocol switch of an IPv6-capable
// controller (naming the server itself), then the address settings. A controller that cannot use IPv6 is
// refused before anything is written.
WriteResult addressSettings(const Request &r, const BladeLoc &loc, const std::string &text, bool allServers) {
    const bool ipv6 = r.any(DEPLOY_F_IPV6);
    const bool capable = MMSIsIPv6CapableClt(&loc) != 0;
    // deployServer makes the same test earlier, before its boot write. This one serves the
    // all-servers form, which comes here without asking first.
    if (ipv6 && !capable) return {"BladeIPv6Info", PLAT_ERR_OPERATION_UNSUPPORTED};
    using velmar::mgmtnet::serverList;
    // The steps are separate writes, and the first failure returns at once. Settings already
    // written stay in place: if the protocol switch fails, the NIC has still been turned on.
    if (WriteResult w = setServer("BladeInfo", serverList(text, {{"bladeNicEnable", "1"}})); w.status != VELMAR_OK)
        return w;
    if (capable) {
        const WriteResult w =
            setServer("BladeIPv6Info", serverList(text, {{ipv6 ? "bladeIPv6Enable" : "bladeIPv4Enable", "1"}}));
        if (w.status != VELMAR_OK) return w;
    }
    if (r.any(DEPLOY_F_STATIC_VALUES)) {
        if (ipv6)
            return setServer("BladeIPv6Info", serverList(text, {{"bladeIPv6Address1-", r.address},
                                                                {"bladeIPv6PrefixLength1-", r.mask},
                                                                {"bladeIPv6Gateway", r.gateway},
                                                                {"bladeAutoConfigEnable", "0"}}));
        // bladeDhcpEnabled goes out as "1" with a fixed address and as "0" for DHCP at the end of
        // this function. quickDeployList uses the same sense, filling this property from
        // staticAddressing, so the two places must be changed together.
        return setServer("BladeInfo", serverList(text, {{"bladeIpAddress", r.address},
                                                        {"bladeGateway", r.gateway},
                                                        {"bladeSubnetMask", r.mask},
                                                        {"bladeDhcpEnabled", "1"},
                                                        {"bladeNicEnable", "1"}}));
    }
    if (ipv6)
        return setServer("BladeIPv6Info",
                         allServers ? serverList(text, {{"bladeAutoConfigEnable", "1"}, {"bladeIPv6Enable", "1"}})
                                    : serverList(text, {{"bladeAutoConfigEnable", "1"}}));
    // Reached with -d and without -6, since the callers come here only with static values or DHCP
    // and the static case has already returned.
    return setServer("BladeInfo", serverList(text, {{"bladeDhcpEnabled", "0"}, {"bladeNicEnable", "1"}}));
}

WriteResult rootPassword(const Request &r, const BladeLoc &loc) {
    return {"BladeSetPasswordClt", BladeSetPasswordClt(r.sid, &loc, r.password)};
}

VelmarStatus deployServer(const Request &r) {
    const std::string text = velmar::mgmtnet::locationText(r.loc);
    // Presence and the storage-array refusal come first, so that neither kind of target receives
    // any write. Both helpers give a status that is passed on unchanged.
    if (VelmarStatus s = velmar::mgmtnet::checkServerThere(r.loc); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::mgmtnet::refuseStorageArray(r.loc); s != VELMAR_OK) return s;
    WriteResult w;
    // A controller that cannot use IPv6 refuses the IPv6 settings before anything is written.
    if (r.any(DEPLOY_F_IPV6) && MMSIsIPv6CapableClt(&r.loc) == 0) w = {"BladeIPv6Info", PLAT_ERR_OPERATION_UNSUPPORTED};
    // Each step runs only while the status is still good: boot settings, then addresses, then the
    // password. A failure therefore leaves the later steps undone, unlike deployAllServers, which
    // tries each requested write.
    if (w.status == VELMAR_OK && r.has(DEPLOY_F_BOOT_DEVICE | DEPLOY_F_BOOT_ONCE)) w = bootSettings(r, text);
    if (w.status == VELMAR_OK && r.any(DEPLOY_F_STATIC_VALUES | DEPLOY_F_DHCP))
        w = addressSettings(r, r.loc, text, false);
    if (w.status == VELMAR_OK && r.any(DEPLOY_F_PASSWORD)) w = rootPassword(r, r.loc);
    if (w.status == VELMAR_OK) {
        VelmarPrint("%s", kDeployed);
        return VELMAR_OK;
    }
    velmar::logFailed(r.cmd, w.status);
    // The status is logged first, then turned into a message. A privilege status is replaced by
    // the command's own code, while lockdown and other failures return the platform's status as it
    // came.
    if (VelmarIsPrivilegeStatus(w.status)) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (w.status == PLAT_ERR_LOCKDOWN) {
        VelmarError(kLockdown, text.c_str());
        return w.status;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: GetProperty FAILED - %s->%s, STATUS = %d\n", kSource, __LINE__,
                    "SERVER", w.what, static_cast<int>(w.status));
    VelmarError(VELMAR_MSG_FAILED);
    return w.status;
}

// The outcome of the all-servers walk.
struct AllServers {
    // The fields keep different outcomes apart because they rank differently at the end: privilege
    // wins, then failed, then last. Refusals that concern one server, such as lockdown or an
    // unsupported setting, only set last.
    bool failed = false;    // a write failed for another reason than the server's own refusal
    bool privilege = false; // a write was refused for the session's rights
    VelmarStatus last = VELMAR_OK;
};

// Reports one write of one server of the all-servers form; true when it succeeded.
bool reportServerWrite(const Request &r, AllServers &all, const std::string &t, const WriteResult &w,
                       bool addressWrite) {
    if (w.status == VELMAR_OK) return true;
    if (VelmarIsPrivilegeStatus(w.status)) {
        VelmarError("Server-%s: %s", t.c_str(), VELMAR_MSG_PRIVILEGE);
        all.privilege = true;
    } else if (w.status == PLAT_ERR_OPERATION_UNSUPPORTED) {
        VelmarError("Server-%s: %s", t.c_str(), VELMAR_MSG_FAILED);
        all.last = w.status;
    } else if (w.status == PLAT_ERR_LOCKDOWN) {
        VelmarError(kLockdown, t.c_str());
        all.last = w.status;
    } else {
        // After a first such failure, a failing DHCP write is only logged.
        if (!(addressWrite && all.failed)) VelmarError("Server-%s: %s", t.c_str(), VELMAR_MSG_FAILED);
        os_log(1, 4, "velmar %s failed on server %s, STATUS = 0x%X", r.cmd, t.c_str(), w.status);
        all.failed = true;
    }
    return false;
}

VelmarStatus deployAllServers(const Request &r) {
    AllServers all;
    bool anyNotDeployed = false;
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    for (uint32_t slot = 1; slot <= slots; ++slot) {
        BladeSlotInfo info{};
        if (uint32_t s = bm_get_blade_slot_info(slot, &info); s != 0) {
            // A slot that cannot be read does not stop the walk. Its status is kept in last, and
            // the command fails at the end even when the other servers were deployed.
            all.last = s;
            anyNotDeployed = true;
            continue;
        }
        const uint32_t subSlots = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus));
        // A slot without sub-slots gets a single pass with sub-slot 0, which stands for the whole
        // slot. With 4 sub-slots the loop runs from 1 to 4 and leaves 0 out.
        for (uint32_t sub = subSlots == 0 ? 0 : 1; sub <= subSlots; ++sub) {
            const BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)};
            uint8_t present = 0;
            if (uint32_t s = bm_is_blade_present(&loc, &present); s != 0) {
                os_log(1, 4, "velmar %s failed, STATUS = 0x%X, %s:%d", r.cmd, s, kSource, __LINE__);
                all.failed = true;
                // Setting the counter to its limit ends the outer loop too, since break leaves
                // only the inner one. A failed presence query thus ends the walk, where an
                // unreadable slot is merely skipped.
                slot = slots;
                break;
            }
            // An empty position is no failure: it is passed over without a message and does not
            // affect the return code.
            if (present == 0) continue;
            const std::string t = velmar::mgmtnet::locationText(loc);
            bool deployed = true;
            // The write stands to the left of && on purpose. With deployed first, a failed boot
            // write would short-circuit the address and password writes that follow, and they
            // would neither be tried nor reported.
            if (r.has(DEPLOY_F_BOOT_DEVICE | DEPLOY_F_BOOT_ONCE))
                deployed = reportServerWrite(r, all, t, bootSettings(r, t), false) && deployed;
            if (r.any(DEPLOY_F_DHCP))
                deployed = reportServerWrite(r, all, t, addressSettings(r, loc, t, true), true) && deployed;
            if (r.any(DEPLOY_F_PASSWORD))
                deployed = reportServerWrite(r, all, t, rootPassword(r, loc), false) && deployed;
            if (deployed) VelmarPrint("Server-%s: %s", t.c_str(), kDeployed);
            else anyNotDeployed = true;
        }
    }
    // The ranking decides the return code for mixed results. One server refused for privilege and
    // another with a general failure give the privilege code.
    if (all.privilege) return VELMAR_ERR_PRIVILEGE;
    if (all.failed) return VELMAR_ERR_FAILED;
    // The command fails when any server was not deployed.
    if (anyNotDeployed) return all.last != VELMAR_OK ? all.last : static_cast<VelmarStatus>(VELMAR_ERR_FAILED);
    return VELMAR_OK;
}

// ------------------------------------------------------------------ switches

// One switch: its settability, its management record and the changed record sent back. prefix is true in
// the all-switches form. 0, or the status of the failure (already printed).
VelmarStatus deploySwitch(const Request &r, uint32_t n, bool prefix) {
    // Adds the switch number in the all-switches form, prints, and hands the status back so that a
    // caller can print and return in one statement. Messages that already contain the number
    // bypass it.
    auto fail = [&](const char *text, VelmarStatus status) {
        if (prefix) VelmarError("Switch-%u: %s", n, text);
        else VelmarError("%s", text);
        return status;
    };
    // This gate applies to a community string as well as to a password. The -f flag is passed
    // along as 1 or 0, and anything but IOM_SETTABLE ends the work on this switch before its
    // record is read.
    switch (IsIomUserPwdSettable(n, r.any(DEPLOY_F_FORCE) ? 1 : 0)) {
    case IOM_SETTABLE: break;
    case IOM_SETTABLE_NOT_PRESENT: VelmarError("Switch %u is not present.", n); return VELMAR_ERR_NOT_SUPPORTED;
    case IOM_SETTABLE_STACKED: return fail(kStacked, VELMAR_ERR_NOT_SUPPORTED);
    case IOM_SETTABLE_POWERED_OFF: VelmarError("Switch %u is powered OFF.", n); return VELMAR_ERR_NOT_SUPPORTED;
    case IOM_SETTABLE_SECURE_MODE: return fail(kSecureMode, VELMAR_ERR_IOM_SECURE_MODE);
    default: return fail(kNotSupported, VELMAR_ERR_NOT_SUPPORTED);
    }
    IomMgmtInfo info{};
    // The record is read, changed and sent back whole. Without this read, a command that sets only
    // the community string would send zeros for the user name, the password and the other fields.
    if (iom_get_mgmt_info(n, &info) != 0) {
        VelmarError("Switch-%u: %s", n, VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (r.any(DEPLOY_F_PASSWORD)) {
        // User name and password are replaced together; firstRules has made sure that neither
        // comes alone.
        textkit::copyBounded(info.userName, sizeof info.userName, r.user);
        textkit::copyBounded(info.password, sizeof info.password, r.password);
    }
    if (r.any(DEPLOY_F_SNMP)) textkit::copyBounded(info.community, sizeof info.community, r.community);
    const uint32_t s = iom_set_mgmt_info(n, &info, r.sid);
    // The record may hold the new password, so it is cleared right after the write and before the
    // status is looked at. That way the success path and each failure path below are covered by
    // one call.
    wipe(&info, sizeof info);
    if (s == 0) {
        if (prefix) VelmarPrint("Switch-%u: %s", n, kSwitchDeployed);
        else VelmarPrint("%s", kSwitchDeployed);
        return VELMAR_OK;
    }
    // A busy switch gets a message of its own, without a prefix or log entry, but the same return
    // code as a general failure.
    if (s == PLAT_ERR_BUSY) {
        VelmarError("%s", kBusy);
        return VELMAR_ERR_FAILED;
    }
    if (VelmarIsPrivilegeStatus(s)) return fail(VELMAR_MSG_PRIVILEGE, VELMAR_ERR_PRIVILEGE);
    fail(VELMAR_MSG_FAILED, VELMAR_ERR_FAILED);
    velmar::logFailed(r.cmd, s);
    return VELMAR_ERR_FAILED;
}

// Every switch in turn; the command fails when any switch was not deployed (0x6209 when the session's rights
// refused one).
VelmarStatus deployAllSwitches(const Request &r) {
    bool failed = false, privilege = false;
    const uint32_t count = _gPlatInfo()->numIoms;
    for (uint32_t n = 1; n <= count; ++n) {
        const VelmarStatus s = deploySwitch(r, n, true);
        privilege = privilege || s == VELMAR_ERR_PRIVILEGE;
        // deploySwitch also reports a module that is absent or powered off as not deployed, so one
        // empty bay makes the all-switches form fail. The loop still goes on to the remaining
        // switches.
        failed = failed || s != VELMAR_OK;
    }
    if (privilege) return VELMAR_ERR_PRIVILEGE;
    return failed ? VELMAR_ERR_FAILED : VELMAR_OK;
}

// ------------------------------------------------------------------ quick deployment

uint32_t addressOf(const uint8_t b[4]) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

std::string dotted(uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return text;
}

bool isPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

VelmarStatus failQuickRead(const Request &r, uint32_t status) {
    VelmarError(VELMAR_MSG_FAILED);
    os_log(1, 4, "velmar %s get failed, STATUS = 0x%X", r.cmd, status);
    return VELMAR_ERR_FAILED;
}

VelmarStatus quickDeploy(const Request &r) {
    QuickDeployRecord record{};
    if (uint32_t s = bm_get_blade_info(0, BM_INFO_QUICK_DEPLOY, &record, sizeof record); s != 0)
        return failQuickRead(r, s);
    // Nothing in this function needs the password, so the copy is cleared at once. The push reads
    // the record again for itself.
    wipe(record.rootPassword, sizeof record.rootPassword);
    // Plain -q only displays, which is why it returns ahead of the privilege test. VelmarDeploy
    // skips its own test for the same flag word.
    if (r.flags == DEPLOY_F_QUICK) {
        VelmarPrint("Number of reserved IP addresses=%d", record.reservedAddrCount);
        char use[8] = "";
        if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), "DEPLOY_BLADE_NETWORK_AUTOFILL_IPV6_zhcdns_enable",
                         use, sizeof use) != 0)
            use[0] = '\0';
        // An unreadable DNS setting does not fail the command, unlike an unreadable record: the
        // buffer is emptied above and value starts at 0.
        int value = 0;
        textkit::parseDecimal<int>(use, 0, 0x7FFFFFFF, value);
        VelmarPrint("Use ZHC DNS Settings = %d\n", value);
        return VELMAR_OK;
    }
    if (ssn_zhc_priv_query(r.sid, VELMAR_PRIV_SERVER_ADMIN) != 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    std::string list;
    if (r.any(DEPLOY_F_RESERVED_COUNT)) {
        const int requested = deploy_n->ival[0];
        // A negative count becomes 0 here, and isPowerOfTwo refuses 0. Without this step the cast
        // would turn it into a large unsigned number.
        const uint32_t n = requested > 0 ? static_cast<uint32_t>(requested) : 0;
        const uint32_t allowed = _gPlatInfo()->quickDeployReserveMask & 0xFFu;
        // Each bit of the mask stands for the count equal to its own value. A mask of 0x70 allows
        // 16, 32 and 64; 8 is a power of two but has no bit there, and 48 is not a single bit, so
        // both are refused.
        if (!isPowerOfTwo(n) || n > 0x80u || (allowed & n) == 0) {
            VelmarError("Unsupported parameter value.");
            return VELMAR_ERR_FAILED;
        }
        if (n < record.minReservedAddrCount) {
            VelmarError("Value not supported with current configuration.");
            return VELMAR_ERR_FAILED;
        }
        const uint32_t start = addressOf(record.startAddress), mask = addressOf(record.netmask);
        if (~(start | mask) < n) {
            VelmarError("IP addresses not fully within QuickDeploy Subnet.");
            return VELMAR_ERR_FAILED;
        }
        const PlatInfo *p = _gPlatInfo();
        const uint32_t half = p->numServerSlots / 2;
        // With 16 slots and 4 nodes per slot this is the larger of 4 * 8 = 32 and 16 * 4 = 64. A
        // count of 32 is then below 64 and prints the notice, which does not stop the update. The
        // shared-storage chassis halves the figure.
        uint32_t covered = std::max(4 * half, p->numServerSlots * p->maxNodesPerSlot);
        if (IsSharedStorageChassis()) covered /= 2;
        if (n < covered)
            VelmarPrint("If servers are installed in slots not covered by %d, those servers will not be assigned quick "
                        "deployed IP addresses.",
                        n);
        list = "KyvraBaseIPNumRsvdAddresses=" + std::to_string(n) + ",";
    }
    if (r.any(DEPLOY_F_USE_ZHC_DNS)) {
        // The cast turns a negative number into a large one, so a single comparison refuses all
        // values but 0 and 1.
        const auto v = static_cast<uint32_t>(deploy_e->ival[0]);
        if (v > 1) {
            VelmarError("The specified value is invalid.");
            return VELMAR_ERR_SYNTAX;
        }
        list = "KyvraBaseUseZHCDNS=" + std::to_string(v) + ",";
    }
    // The -n, -e and --qd forms all pass through this call. A failure ends the command before a
    // push begins.
    if (uint32_t s = BladeSetQuickDeployInfo(r.sid, list.c_str(), nullptr); s != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        os_log(1, 4, "velmar Quick deploy failed, STATUS = 0x%X", s);
        return VELMAR_ERR_FAILED;
    }
    if (!r.any(DEPLOY_F_QUICK_PUSH)) {
        VelmarPrint("Successfully updated the Quick Deploy Parameters");
        return VELMAR_OK;
    }
    // Both counts start at 0 because the push leaves them untouched when it returns -1.
    int succeeded = 0, attempted = 0;
    const int failed = DeployQuickDeployToServers(r.sid, &succeeded, &attempted);
    if (failed != 0) {
        VelmarPrint("Quick deploy initiated. Please wait for some time for the operation to complete.");
        os_log(1, 4, "velmar deploy of quick deploy parameters initiated, STATUS = 0x%X",
               static_cast<unsigned>(failed));
        return VELMAR_ERR_FAILED;
    }
    if (succeeded == 0) {
        // A push that reached no server has deployed nothing.
        VelmarError("Failed to deploy the Quick Deploy Parameters to servers");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Successfully deployed the Quick Deploy Parameters");
    return VELMAR_OK;
}

// The address stride of the sub-slots, from the slot records (the last slot that sets it wins).
int32_t addressStride() {
    // Stays 0 when no slot reports sub-slots. Otherwise it is 8 in a blade enclosure and 2 or 4 in
    // a sled chassis. It is one value for the whole chassis, worked out before the push assigns
    // its first address.
    int32_t stride = 0;
    for (uint32_t slot = 1; slot <= kQuickDeploySlots; ++slot) {
        BladeSlotInfo info{};
        if (bm_get_blade_slot_info(slot, &info) != 0) continue;
        if (info.slotStatus == SLOT_STATUS_SUBSLOTS || info.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS) {
            if (IsBladeEnclosure()) stride = 8;
            else if (IsSledChassis()) stride = 2;
        } else if (info.slotStatus == SLOT_STATUS_MULTINODE_SLED && IsSledChassis()) {
            stride = 4;
        }
    }
    return stride;
}

// The offset of the next sub-slot's address after the given sub-slot of a slot.
int32_t advance(int32_t stride, uint32_t slotStatus, uint32_t sub) {
    // Outside a sled chassis the sub-slots lie a constant stride apart. For slot 1 in a blade
    // enclosure with stride 8, sub-slots 1 to 4 get offsets 0, 8, 16 and 24.
    if (!IsSledChassis()) return stride;
    if (slotStatus == SLOT_STATUS_MULTINODE_SLED) return stride;
    // In the other sled layouts the step alternates. For slot 1 with stride 2, sub-slot 1 has
    // offset 0, a step of 4 leads sub-slot 2 to 4, a step of -3 leads sub-slot 3 to 1, and a step
    // of 4 leads sub-slot 4 to 5.
    switch (sub) {
    case 1:
    case 3: return 2 * stride;
    case 2: return -(2 * stride - 1);
    default: return 0;
    }
}

// The DNS settings of the controller that the servers take with their addresses.
struct DnsSettings {
    bool use = false;
    // Filled in the order of kDnsKeys: 0 to 2 are the IPv4 enable value and its two servers, 3 to
    // 5 the same for IPv6. group() in quickDeployList depends on this order.
    std::string values[6];
};

// Builds a single key=value list that the push hands to both BladeSetInfo and BladeSetIPv6Info, so
// it mixes IPv4, IPv6 and DNS properties. Each entry ends in a comma, which lets the later parts
// be appended directly.
std::string quickDeployList(const QuickDeployRecord &q, const std::string &loc, uint32_t address,
                            const DnsSettings &dns) {
    char head[1024];
    std::snprintf(head, sizeof head,
                  "%s=%s,%s=%d,%s=%d,%s=%d,%s=%d,%s=%s,%s=%d.%d.%d.%d,%s=%d.%d.%d.%d,%s=%d,%s=%d,%s=%d,%s=%s,%s=%d,",
                  "bladeNum", loc.c_str(), "bladeNicEnable", static_cast<int>(q.lanEnable), "bladeIPv4Enable",
                  q.ipv4Enable, "bladeDhcpEnabled", static_cast<int>(q.staticAddressing), "bladeIPMIEnable",
                  static_cast<int>(q.ipmiEnable), "bladeIpAddress", dotted(address).c_str(), "bladeGateway",
                  q.gateway[0], q.gateway[1], q.gateway[2], q.gateway[3], "bladeSubnetMask", q.netmask[0], q.netmask[1],
                  q.netmask[2], q.netmask[3], "bladeIPv6Enable", q.ipv6Enable, "bladeAutoConfigEnable",
                  q.ipv6AutoConfig, "bladeIPv6PrefixLength1-", q.ipv6PrefixLength, "bladeIPv6Gateway",
                  std::string(q.ipv6Gateway, strnlen(q.ipv6Gateway, sizeof q.ipv6Gateway)).c_str(),
                  "bladeEnableDNSName", static_cast<int>(q.dnsNameEnable));
    std::string list = head;
    // The DNS name is the stored prefix, a hyphen and the location text, which keeps the names of
    // different servers apart. strnlen bounds the copy, as the record's field may be filled
    // without an ending NUL.
    list += "bladeDNSName=" + std::string(q.dnsNamePrefix, strnlen(q.dnsNamePrefix, sizeof q.dnsNamePrefix)) + "-" +
            loc + ",";
    if (!dns.use) return list;
    auto group = [&](const char *enableKey, const char *server1Key, const char *server2Key, const std::string &enable,
                     int first) {
        // first is the index of the group's enable value, and its two servers follow at first + 1
        // and first + 2. The enable value comes as a parameter because fixed addressing writes "0"
        // in place of the controller's setting.
        list += std::string(enableKey) + "=" + enable + "," + server1Key + "=" + dns.values[first + 1] + "," +
                server2Key + "=" + dns.values[first + 2] + ",";
    };
    // With DHCP the controller's own enable value is passed on; with fixed addresses it is forced
    // to "0". Any other staticAddressing value adds no IPv4 DNS entries. The IPv6 pair below
    // follows the same pattern with ipv6AutoConfig.
    if (q.staticAddressing == 0) group("bladeDNSDHCPEnable", "bladeDNSServer1", "bladeDNSServer2", dns.values[0], 0);
    else if (q.staticAddressing == 1) group("bladeDNSDHCPEnable", "bladeDNSServer1", "bladeDNSServer2", "0", 0);
    if (q.ipv6AutoConfig == 1)
        group("bladeIPv6DNSDHCPEnable", "bladeIPv6DNSServer1", "bladeIPv6DNSServer2", dns.values[3], 3);
    else if (q.ipv6AutoConfig == 0)
        group("bladeIPv6DNSDHCPEnable", "bladeIPv6DNSServer1", "bladeIPv6DNSServer2", "0", 3);
    return list;
}

// ------------------------------------------------------------------ help

// The reserved-address counts that -n accepts, as the help lists them; the largest one listed.
std::string reservedCounts(uint32_t &largest) {
    largest = 0;
    const uint32_t mask = _gPlatInfo()->quickDeployReserveMask & 0xFFu;
    std::string text;
    uint32_t listed[8];
    size_t count = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        listed[count] = 1u << k;
        // The text is rebuilt for each count because the place of " and " moves: "16 and 32"
        // becomes "16, 32 and 64". It replaces the accepted text only if it fits.
        std::string candidate;
        for (size_t i = 0; i <= count; ++i) {
            if (i > 0) candidate += i == count ? " and " : ", ";
            candidate += std::to_string(listed[i]);
        }
        // All eight counts together, "1, 2, 4, 8, 16, 32, 64 and 128", are exactly 30 characters
        // long and still fit. On a break, text and largest both keep the last list that fitted, so
        // they agree.
        if (candidate.size() > kListBudget) break;
        text = candidate;
        largest = listed[count++];
    }
    return text;
}

} // namespace

extern "C" {

// Callback for VelmarArgvReplicate: 1 for the word -a in either case, 0 for another word, -1 for
// null.
int DeployIsAllFlag(const char *token) {
    if (token == nullptr) return -1;
    return textkit::equalNoCase(token, "-a") ? 1 : 0;
}

// Judges the word after -a: 0 when it is empty or begins with a hyphen, so that no kind was typed;
// 1 for server or switch; -1 for null or any other word.
int DeployAllArgKind(const char *token) {
    if (token == nullptr) return -1;
    if (*token == '\0' || *token == '-') return 0;
    return textkit::equalNoCase(token, "server") || textkit::equalNoCase(token, "switch") ? 1 : -1;
}

int DeployQuickDeployToServers(uint32_t sid, int *succeeded, int *attempted) {
    QuickDeployRecord q{};
    if (bm_get_blade_info(0, BM_INFO_QUICK_DEPLOY, &q, sizeof q) != 0) {
        if (succeeded) *succeeded = 0;
        if (attempted) *attempted = 0;
        return 0;
    }
    // The record's root password is handed to the blade manager only, and cleared when the push is done.
    char password[sizeof q.rootPassword + 1] = {};
    // The extra, zeroed byte ends the copy even when the password fills the record's whole field,
    // so that it can be passed as a C string.
    std::memcpy(password, q.rootPassword, sizeof q.rootPassword);
    struct Wipe {
        QuickDeployRecord &r;
        char *copy;
        // Running this in a destructor also covers the early return when a DNS setting cannot be
        // read. The object is declared after q and password, so it is destroyed first, while both
        // still exist.
        ~Wipe() {
            wipe(r.rootPassword, sizeof r.rootPassword);
            wipe(copy, sizeof r.rootPassword + 1);
        }
    } wiper{q, password};
    DnsSettings dns;
    dns.use = q.useZhcDns == 1;
    if (dns.use) {
        for (size_t i = 0; i < 6; ++i) {
            std::string value(kDnsValueSize, '\0');
            if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kDnsKeys[i], value.data(), kDnsValueSize) != 0)
                return -1;
            // Going through c_str() keeps only the text up to the first NUL. Assigning value
            // itself would carry all 5053 bytes into the settings list.
            dns.values[i] = value.c_str();
        }
    }
    // The reserved range: addresses from the starting address on, as many as are reserved and inside its
    // subnet (never its broadcast address). A server beyond the range is not given an address.
    const uint32_t start = addressOf(q.startAddress), mask = addressOf(q.netmask);
    const uint32_t reserved = q.reservedAddrCount;
    auto inRange = [&](int64_t offset) {
        if (offset < 0 || offset >= static_cast<int64_t>(reserved)) return false;
        const uint64_t a = uint64_t{start} + static_cast<uint64_t>(offset);
        if (a > 0xFFFFFFFFu) return false;
        const auto address = static_cast<uint32_t>(a);
        return (address & mask) == (start & mask) && (address | mask) != 0xFFFFFFFFu;
    };
    const int32_t stride = addressStride();
    int ok = 0, tried = 0, failed = 0;
    for (uint32_t slot = 1; slot <= kQuickDeploySlots; ++slot) {
        BladeSlotInfo info{};
        if (bm_get_blade_slot_info(slot, &info) != 0) continue;
        const uint32_t subSlots = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus));
        int64_t offset = slot - 1;
        for (uint32_t sub = 0; sub <= subSlots; ++sub) {
            const BladeLoc loc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)};
            uint8_t present = 0;
            const bool there = bm_is_blade_present(&loc, &present) == 0 && present != 0 && MMSIsBrumbold(slot) == 0;
            if (!there) {
                // An absent sub-slot still moves the offset on, so an address depends on position
                // and not on which neighbours are installed. Sub-slot 0 is the exception: when
                // nothing answers there, sub-slot 1 must begin at the slot's own offset.
                if (sub != 0) offset += advance(stride, info.slotStatus, sub);
                continue;
            }
            const int64_t mine = offset;
            // The offset is advanced before the range test, because the continue below would
            // otherwise skip it and shift the sub-slots that follow.
            offset += advance(stride, info.slotStatus, sub);
            if (!inRange(mine)) continue;
            const std::string text = velmar::mgmtnet::locationText(loc);
            // The result of the password write is not counted; ok and failed reflect only the two
            // settings writes below.
            if (q.setRootPassword == 1 && password[0] != '\0') BladeSetPasswordClt(sid, &loc, password);
            const std::string list = quickDeployList(q, text, start + static_cast<uint32_t>(mine), dns);
            ++tried;
            // Both writes are made even if the first one fails, and the server counts as deployed
            // only when both return 0.
            const uint32_t a = BladeSetInfo(sid, list.c_str());
            const uint32_t b = BladeSetIPv6Info(sid, list.c_str());
            if (a == 0 && b == 0) ++ok;
            else ++failed;
        }
    }
    if (succeeded) *succeeded = ok;
    if (attempted) *attempted = tried;
    return failed;
}

void **VelmarDeployInit(void) { return deploy_options.build(); }

void VelmarDeployUninit(void **table) { deploy_options.release(table); }

VelmarStatus VelmarDeploy(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // The option variables used by the checks exist from here until this object is destroyed, so
    // everything that reads them has to be called within this function.
    velmar::OptionTable table(VelmarDeployInit, VelmarDeployUninit);
    if (!table) return VELMAR_ERR_NO_MEMORY;
    int count = 0;
    char **words = nullptr;
    // The help allows -a without a word and names server as its default. That is why a replicated
    // word list, made with that default and the two callbacks, is parsed instead of argv.
    if (VelmarStatus s = VelmarArgvReplicate(argc, argv, "server", DeployIsAllFlag, DeployAllArgKind, &count, &words);
        s != VELMAR_OK)
        return s;
    // Frees the replicated words on each return below. The Request points into them, so they must
    // last until the chosen form has finished.
    struct Words {
        char **v;
        ~Words() { VelmarArgvFree(v); }
    } held{words};
    if (count < 2) return syntax();
    if (VelmarStatus s = table.parse(count, words); s != VELMAR_OK) return s;
    Request r;
    r.cmd = argv[0] ? argv[0] : kSource;
    r.sid = VelmarGetSidValue();
    if (!readOptions(r)) return VELMAR_ERR_SYNTAX;
    // These rules come before the privilege test, so a malformed command is answered with a syntax
    // error whatever the session's rights are.
    if (r.flags == 0 || !firstRules(r)) return syntax();
    // Plain -q changes nothing and is open to sessions without server administration; each other
    // form needs that right, even for a switch. laterRules and the value checks come afterwards,
    // so a session without it gets no answer about its values.
    if (r.flags != DEPLOY_F_QUICK && ssn_zhc_priv_query(r.sid, VELMAR_PRIV_SERVER_ADMIN) != 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (!laterRules(r)) return syntax();
    if (VelmarStatus s = checkCredentials(r); s != VELMAR_OK) return s;
    if (VelmarStatus s = checkValues(r); s != VELMAR_OK) return s;
    // firstRules lets through either one target or a quick-deploy form. The last line is therefore
    // reached only with -q, and the target kind is known in the two before it.
    if (r.any(DEPLOY_F_MODULE)) return r.target == Kind::Switch ? deploySwitch(r, r.iom, false) : deployServer(r);
    if (r.any(DEPLOY_F_ALL)) return r.target == Kind::Switch ? deployAllSwitches(r) : deployAllServers(r);
    return quickDeploy(r);
}

VelmarStatus VelmarDeployHelp(void) {
    velmar::printHelpHead("deploy");
    VelmarPrint("velmar deploy -m server-<n> -u root -p <password> -s <ipaddress> <subnet> <gateway> -b <device> -o "
                "no|yes");
    VelmarPrint("velmar deploy -m server-<n> -u root -p <password> -s -6 <ipv6Address> <prefixlen> <gateway> -b "
                "<device> -o no|yes");
    VelmarPrint("velmar deploy -m server-<n> -u root -p <password> -d [-6]");
    VelmarPrint("velmar deploy -m switch-<n> -u root -p <password>");
    VelmarPrint("velmar deploy -m switch-<n> -v SNMPv2 <snmpCommunityString> ro");
    VelmarPrint("velmar deploy -a [server|switch] -u root -p <password>");
    VelmarPrint("velmar deploy -q [-n <numofblades>]");
    VelmarPrint("velmar deploy -q [-e <enable/disable>]");
    VelmarPrint("velmar deploy -q --qd");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrintServerAndSwitchNames();
    VelmarPrint("%s", "");
    VelmarPrint("-a : server|switch : deploys every server or every switch (default: server);");
    VelmarPrint("     switches must support Ethernet Management");
    VelmarPrint("-u : username, must be 'root' for servers and switches");
    VelmarPrint("-p : password of the user:");
    VelmarPrint("     for a server must be 1-20 chars with ASCII value 32-126");
    VelmarPrint("     for a switch must be 6-32 chars with ASCII value 32-125");
    VelmarPrint("-s : static IP address, subnet mask and gateway of the server's Kyvra,");
    VelmarPrint("     typed as dotted decimal strings");
    VelmarPrint("-s -6 : static IPv6 address, prefix length and gateway of the server's Kyvra");
    VelmarPrint("-d : enables DHCP on the server's Kyvra; with -6 enables IPv6 autoconfiguration");
    VelmarPrint("-b : first boot device, one of:");
    VelmarPrint("     Default|PXE|HDD|CD-DVD|BIOS|vFDD|vCD-DVD|iSCSI|SD|F10|F11|FDD|UEFIDevicePath");
    VelmarPrint("-o : no|yes : disables or enables booting once from the first boot device");
    VelmarPrint("-v : SNMPv2 <snmpCommunityString> ro : sets the SNMP community string of a switch,");
    VelmarPrint("     1-20 chars with ASCII value 32-125");
    VelmarPrint("-q : displays the quick deploy parameters");
    uint32_t largest = 0;
    const std::string counts = reservedCounts(largest);
    // An empty list leaves the earlier value in place, so the example further down can still show
    // a count that a previous help call listed. Without any such count it prints a placeholder.
    if (largest != 0) max_config_example = largest;
    VelmarPrint("-n : <numofblades> : number of IP addresses reserved for quick deploy");
    VelmarPrint("     Works only with '-q' option. Acceptable values are %s.", counts.c_str());
    VelmarPrint("-e : <1 = enable, 0 = disable> Use ZHC DNS Settings for quick deploy.");
    VelmarPrint("--qd : Update Quick Deploy Parameters to the servers");
    VelmarPrint("     Works only with '-q' option.");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Deploy server-1 with a static IP address, first boot device HDD and boot once");
    VelmarPrint("  velmar deploy -m server-1 -u root -p <password> -s 192.0.2.120 255.255.255.0 192.0.2.1 -b HDD -o "
                "yes\n");
    VelmarPrint("- Deploy server-1 with a static IPv6 address");
    VelmarPrint("  velmar deploy -m server-1 -u root -p <password> -s -6 2001:DB8::2 64 2001:DB8::1 -b HDD -o yes\n");
    VelmarPrint("- Deploy server-3 with DHCP");
    VelmarPrint("  velmar deploy -m server-3 -u root -p <password> -d\n");
    VelmarPrint("- Set the root password of switch-1");
    VelmarPrint("  velmar deploy -m switch-1 -u root -p <password>\n");
    VelmarPrint("- Set the SNMP community string of switch-1");
    VelmarPrint("  velmar deploy -m switch-1 -v SNMPv2 <snmpCommunityString> ro\n");
    VelmarPrint("- Set the root password of every server");
    VelmarPrint("  velmar deploy -a server -u root -p <password>\n");
    VelmarPrint("- Set the root password of every switch");
    VelmarPrint("  velmar deploy -a switch -u root -p <password>\n");
    VelmarPrint("- View quick deploy parameteris");
    VelmarPrint("  velmar deploy -q\n");
    VelmarPrint("- Change the number of reserved IP addresses");
    if (max_config_example != 0) VelmarPrint("  velmar deploy -q -n %d\n", static_cast<int>(max_config_example));
    else VelmarPrint(" velmar deploy -q -n <some number>\n");
    VelmarPrint("- Use the ZHC DNS settings for quick deploy");
    VelmarPrint("  velmar deploy -q -e 1 ");
    VelmarPrint("%s", "");
    VelmarPrint("- Update the quick deploy parameters to the servers");
    VelmarPrint("  velmar deploy -q --qd\n");
    return VELMAR_OK;
}

} // extern "C"
