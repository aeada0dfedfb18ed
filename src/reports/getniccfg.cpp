// getniccfg: the management network settings of the chassis controller, of a server's controller or of an
// I/O module, one labelled line per setting.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {
// How getniccfg reads a row, in the low byte (kind 0: the value under the key followed by the target's
// suffix, a missing one failing the row), and the flag of the server rows that need IPv6.
enum NicField : uint32_t {
    kNicValue,
    kNicAddresses,       // the chassis's current IPv6 addresses, one "<label> <n>" line each
    kNicServerAddresses, // a server's IPv6 addresses, one "IPv6 Address <n>" line each, then the row itself
    kNicAutoneg,         // read, never shown: with it on, Speed and Duplex show "Autonegotiate"
    kNicInverted,        // "1" shown as "0", any other value as "1"
    kNicSpeed,
    kNicDuplex, // "1" Full, "0" Half, another value fails the row
    kNicReader = 0xFF,
    kNicIPv6 = 0x100, // left out for a server whose controller has no IPv6
};
} // namespace

extern "C" {

// The field tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow ZHCCfgTable[], krimpZHCCfgTable[], ServerNicTable[], SwitchNicTable[],
    VlanCfgTable[];

// Both chassis tables share these rows. "Auto" has to stay ahead of "Speed" and "Duplex":
// printRows goes through a table once and carries the autonegotiation flag forward, so a row
// placed earlier would be shown as if the flag were off.
#define VELMAR_ZHC_NIC_ROWS                                                                                            \
    {"NIC Enabled", "NIC", "NETWORK_NIC_enable"}, {"IPv4 Enabled", "NIC", "NETWORK_NIC_ipv4_enable"},                  \
        {"DHCP Enabled", "NIC", "NETWORK_NIC_dhcp_enable"}, {"Static IP Address ", "NIC", "NETWORK_NIC_ipaddr"},       \
        {"Static Subnet Mask", "NIC", "NETWORK_NIC_netmask"}, {"Static Gateway", "NIC", "NETWORK_NIC_gateway"},        \
        {"Current IP Address", "NIC", "CurrentIPAddress"}, {"Current Subnet Mask", "NIC", "CurrentSubnet"},            \
        {"Current Gateway", "NIC", "CurrentGateway"}, {"IPv6 Enabled", "NIC", "NETWORK_NIC_IPV6_enable"},              \
        {"Autoconfiguration Enabled", "NIC", "NETWORK_NIC_IPV6_autoconfig_enable"},                                    \
        {"Static IPv6 Address", "NIC", "StaticIPv6AddrwPrefix"}, {"Static IPv6 Gateway", "NIC", "StaticIPv6Gateway"},  \
        {"Link Local Address", "NIC", "LinkLocalIPv6Address"},                                                         \
        {"Current IPv6 Address", "NIC", "CurrentIPv6Address%i", kNicAddresses},                                        \
        {"Current IPv6 Gateway", "NIC", "CurrentIPv6Gateway"}, {"Auto", "NIC", "NetTuningNicAutoneg", kNicAutoneg},    \
        {"Speed", "NIC", "NetTuningNicSpeed", kNicSpeed}, {                                                            \
        "Duplex", "NIC", "NetTuningNicFullDuplex", kNicDuplex                                                          \
    }

// The row with a null label ends each table; printRows has no other stop condition, so a table
// without it would be read past its end.
const PropertyFieldRow ZHCCfgTable[] = {VELMAR_ZHC_NIC_ROWS, {nullptr, nullptr, nullptr}};
const PropertyFieldRow krimpZHCCfgTable[] = {
    VELMAR_ZHC_NIC_ROWS, {"Redundant mode", "NIC", "NetTuningNicRedundant"}, {nullptr, nullptr, nullptr}};
#undef VELMAR_ZHC_NIC_ROWS

// printRows adds the server's location text to each key here, so "bladeGateway" is looked up as
// "bladeGateway3" when that text is "3". Rows marked kNicIPv6 are dropped as a group when
// serverHasIPv6 says no.
const PropertyFieldRow ServerNicTable[] = {
    {"IPv4 Enabled", "SERVER", "bladeIPv4Enable"},
    {"DHCP Enabled ", "SERVER", "bladeDhcpEnabled", kNicInverted},
    {"IP Address ", "SERVER", "bladeIpAddress"},
    {"Subnet Mask", "SERVER", "bladeSubnetMask"},
    {"Gateway", "SERVER", "bladeGateway"},
    {"IPv6 Enabled", "SERVER", "bladeIPv6Enable", kNicIPv6},
    {"Autoconfiguration Enabled", "SERVER", "bladeAutoConfigEnable", kNicIPv6},
    {"Link local Address", "SERVER", "bladeLinkLocalAddress", kNicIPv6},
    {"IPv6 Address", "SERVER", "bladeIPv6Addresses%i", kNicServerAddresses | kNicIPv6},
    {"IPv6 Gateway", "SERVER", "bladeIPv6Gateway", kNicIPv6},
    {nullptr, nullptr, nullptr},
};

// The number of the I/O module is added to each key, for example "iomGateway2" for module 2.
const PropertyFieldRow SwitchNicTable[] = {
    {"DHCP Enabled ", "IOM", "iomDhcpEnabled"},
    {"IP Address ", "IOM", "iomIpAddress"},
    {"Subnet Mask", "IOM", "iomSubnetMask"},
    {"Gateway", "IOM", "iomGateway"},
    {nullptr, nullptr, nullptr},
};

// These keys carry no suffix for any target. They must match the names AppendVlanSettings writes,
// which are the chassis names even when the values come from a slot's configuration.
const PropertyFieldRow VlanCfgTable[] = {
    {"VLAN Enable", "NIC", "NETWORK_NIC_vlanenable"},
    {"VLAN ID", "NIC", "NETWORK_NIC_vlanid"},
    {"VLAN priority", "NIC", "NETWORK_NIC_vlanprio"},
    {nullptr, nullptr, nullptr},
};

void **VelmarGetniccfgInit(void);
void VelmarGetniccfgUninit(void **table);
uint32_t AppendVlanSettings(int kind, uint32_t index, char *list);

} // extern "C"

#define GETNICCFG_OPTIONS(OPT) OPT(arg_str, getniccfg_m, arg_str0("m", nullptr, "module", nullptr))
VELMAR_OPTION_TABLE(getniccfg, GETNICCFG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getniccfg";
constexpr int kChassis = 1, kServer = 2, kSwitch = 4;
// Size of the large read buffers and also the room AppendVlanSettings takes for granted in its
// caller's buffer, so the two cannot be changed apart.
constexpr uint32_t kListSize = 65535;
constexpr uint32_t kValueCap = 128;
// Longest printed line without its terminator; printField's buffer is one byte larger.
constexpr size_t kLineMax = 511;
constexpr const char *kNoNetwork = "Failed to get information from network.";
constexpr uint32_t kSwitchInstanceBase = 32;
constexpr VelmarStatus kExtensionSlot = PLAT_ERR_EXTENSION_SLOT;

// maxLine may be lowered by the caller but must not exceed kLineMax, the size the local buffer is
// built for. Longer text is cut.
void printField(const char *label, const std::string &value, size_t maxLine = kLineMax) {
    char line[kLineMax + 1];
    // The label is padded to 25 columns, so "Gateway" gets 18 blanks before " = ". A longer label
    // is not cut and pushes the value to the right.
    std::snprintf(line, maxLine + 1, "%-*s = %s", 25, label, value.c_str());
    VelmarPrint("%s", line);
}

// Reads one set into a buffer of its size and appends its text to the list; the read's status.
uint32_t readSet(const char *cls, const char *set, uint32_t size, std::string &list) {
    textkit::ReadBuffer buf(size);
    const uint32_t s = GetProperty(cls, set, size, buf.data());
    // A failed read leaves the list as it was, and an empty set adds nothing, not even a comma.
    if (s == 0) {
        const char *text = buf.text();
        if (*text != '\0') {
            if (!list.empty() && list.back() != ',') list += ',';
            list += text;
        }
    }
    return s;
}

// The defaults describe the chassis, which is what a command without -m reports. parseTarget fills
// in the other kinds: loc and locText for a server, iom for an I/O module. masterSlot is set
// later, by readServer, and is used only in the extension message of tail.
struct Target {
    int kind = kChassis;
    BladeLoc loc{};
    std::string locText;
    uint32_t iom = 0;
    uint8_t masterSlot = 0;
};

// Whether the controller of a server has IPv6 (only a "0" under its capability key says it has none).
bool serverHasIPv6(const Target &t, const std::string &ipv6) {
    std::string capable;
    return !(lookup(ipv6.c_str(), ("bladeIPv6Capable" + t.locText).c_str(), capable) && capable == "0");
}

// The chassis's current IPv6 addresses, "<label> <n>" for each one counted ("<label> 1" and no value
// without any); the status of the last lookup.
VelmarStatus printChassisAddresses(const PropertyFieldRow &row, const std::string &list) {
    std::string count, value;
    // A missing count is a failure, but the empty line below may still be printed for it; the
    // failure then travels back as the status.
    VelmarStatus status =
        lookup(list.c_str(), "CurrentIPv6AddrCount", count, kValueCap) ? VELMAR_OK : VELMAR_ERR_FAILED;
    const long n = codeValue(count.c_str());
    if (n <= 0) {
        printField((std::string(row.label) + " 1").c_str(), "");
        return status;
    }
    // Keys count from 0 and labels from 1: with a count of 2, CurrentIPv6Address0 and
    // CurrentIPv6Address1 are printed as "Current IPv6 Address 1" and "Current IPv6 Address 2". A
    // missing address leaves a gap in the numbering and the loop goes on.
    for (long i = 0; i < n; ++i) {
        if (lookup(list.c_str(), ("CurrentIPv6Address" + std::to_string(i)).c_str(), value, kValueCap)) {
            printField((std::string(row.label) + " " + std::to_string(i + 1)).c_str(), value);
            status = VELMAR_OK;
        } else {
            status = VELMAR_ERR_FAILED;
        }
    }
    return status;
}

// A server's IPv6 addresses, "IPv6 Address <n>" for each one found.
void printServerAddresses(const Target &t, const std::string &ipv6) {
    std::string count, value;
    lookup(ipv6.c_str(), ("bladeIPv6Addresscount" + t.locText).c_str(), count, kValueCap);
    const long n = codeValue(count.c_str());
    // Unlike the chassis keys, these count from 1 and join location and number with a dash: for
    // location "3" the second address is "bladeIPv6Addresses3-2". One that is not found is skipped
    // without touching any status.
    for (long i = 1; i <= n; ++i) {
        const std::string k = "bladeIPv6Addresses" + t.locText + "-" + std::to_string(i);
        if (lookup(ipv6.c_str(), k.c_str(), value, kValueCap))
            printField(("IPv6 Address " + std::to_string(i)).c_str(), value);
    }
}

// The shown text of a value by its row's reader; false when the value cannot be shown.
bool shownValue(uint32_t reader, bool autoneg, std::string &value) {
    // The value is rewritten in place. With autonegotiation on, the stored speed or duplex is
    // replaced whatever it holds, so a duplex other than "0" or "1" is refused only when the flag
    // is off.
    switch (reader) {
    case kNicInverted: value = value == "1" ? "0" : "1"; return true;
    case kNicSpeed:
        if (autoneg) value = "Autonegotiate";
        return true;
    case kNicDuplex:
        if (autoneg) value = "Autonegotiate";
        else if (value == "1" || value == "0") value = value == "1" ? "Full" : "Half";
        else return false;
        return true;
    default: return true;
    }
}

// The rows of a field table, printed from the settings list (and the IPv6 list of a server); the status of
// the last row read.
VelmarStatus printRows(const PropertyFieldRow *table, const Target &t, const std::string &list,
                       const std::string &ipv6) {
    // Each row read overwrites this status, so a failed row prints no line but does not stop the
    // rows after it.
    VelmarStatus status = VELMAR_OK;
    bool autoneg = false;
    // Chassis keys are used as they stand, so their suffix is empty.
    const std::string suffix = t.kind == kSwitch ? std::to_string(t.iom) : t.kind == kServer ? t.locText : "";
    const bool withIPv6 = t.kind != kServer || serverHasIPv6(t, ipv6);
    for (const PropertyFieldRow *row = table; row->label != nullptr; ++row) {
        const uint32_t reader = row->kind & kNicReader;
        if (!withIPv6 && (row->kind & kNicIPv6) != 0) continue;
        // This reader prints its own lines and skips the plain lookup below, so the "%i" in its
        // key is never searched for.
        if (reader == kNicAddresses) {
            status = printChassisAddresses(*row, list);
            continue;
        }
        if (reader == kNicServerAddresses) printServerAddresses(t, ipv6);
        std::string value;
        const bool found = lookup(list.c_str(), (row->key + suffix).c_str(), value, kValueCap);
        // Only the first character decides the flag, and the row itself prints nothing. The flag
        // holds for the rest of the table.
        if (reader == kNicAutoneg) {
            autoneg = found && !value.empty() && value[0] == '1';
            status = found ? VELMAR_OK : VELMAR_ERR_FAILED;
            continue;
        }
        // The lookup is tested first, so a speed or duplex missing from the list fails its row
        // even with autonegotiation on.
        if (!found || !shownValue(reader, autoneg, value)) {
            status = VELMAR_ERR_FAILED;
            continue;
        }
        printField(row->label, value);
        status = VELMAR_OK;
    }
    // VLAN lines follow the table for the chassis and servers, not for I/O modules. The lookup
    // result is ignored here: a missing key prints its label with an empty value and leaves the
    // status alone.
    if (t.kind == kChassis || t.kind == kServer) {
        for (const PropertyFieldRow *row = VlanCfgTable; row->label != nullptr; ++row) {
            std::string value;
            lookup(list.c_str(), row->key, value, kValueCap);
            printField(row->label, value);
        }
    }
    return status;
}

VelmarStatus readChassis(std::string &list) {
    std::string current, tune, currentV6, cfgV6;
    // All five sets are read before the status is checked. The codes are ORed, so one failure is
    // enough to give up, and after several failures the result may equal none of the single codes.
    uint32_t s = readSet("NIC", "NicCfgInfo", kListSize, list);
    s |= readSet("NIC", "NicCurrentInfo", 1024, current);
    s |= readSet("NIC", "NicTuneInfo", 1024, tune);
    s |= readSet("NIC", "NicCurrentIPv6Info", 4096, currentV6);
    s |= readSet("NIC", "NicCfgIPV6Info", 1024, cfgV6);
    if (s != 0) return s;
    for (const std::string *part : {&current, &tune, &currentV6, &cfgV6}) {
        if (part->empty()) continue;
        if (!list.empty() && list.back() != ',') list += ',';
        list += *part;
    }
    // AppendVlanSettings writes at the end of a character buffer of kListSize bytes, so the joined
    // list is copied into one and taken back afterwards. Text that does not fit is cut by
    // snprintf.
    textkit::ReadBuffer vlan(kListSize);
    std::snprintf(vlan.data(), vlan.size(), "%s", list.c_str());
    s = AppendVlanSettings(kChassis, 0, vlan.data());
    list.assign(vlan.text());
    return s;
}

VelmarStatus readServer(Target &t, std::string &list, std::string &ipv6) {
    BladeSlotInfo slot{};
    // A failed slot or presence query is treated as an empty record or an absent server, so the
    // checks below still run on defined values.
    if (bm_get_blade_slot_info(t.loc.slot, &slot) != 0) slot = BladeSlotInfo{};
    uint8_t present = 0;
    if (bm_is_blade_present(&t.loc, &present) != 0) present = 0;
    // A nonzero result names the slot of the server that this slot extends. It is kept in the
    // target because tail prints it.
    const int master = VelmarExtensionMasterSlot(t.loc.slot, &slot);
    t.masterSlot = static_cast<uint8_t>(master);
    const bool extension = master != 0;
    // The order of these checks decides which refusal is reported: an absent extension slot is
    // answered before the support check, and a plain absent server only after it.
    if (present == 0 && extension) return kExtensionSlot;
    if (MMSIsBrumbold(t.loc.slot) != 0) return VELMAR_ERR_NOT_SUPPORTED;
    // Only a present server whose record names its own slot as master goes on. For example, slot 3
    // with a recorded master of 1 is refused here, as an extension if VelmarExtensionMasterSlot
    // also found one.
    if (!(present != 0 && slot.masterSlot == t.loc.slot)) {
        if (extension) return kExtensionSlot;
        if (present == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        return VELMAR_ERR_FAILED;
    }
    BladeOnboardNicRecord record{};
    const bool haveRecord = bm_get_blade_info_clt(&t.loc, BLADE_INFO_ONBOARD_NIC, &record, sizeof record) == 0;
    char model[32] = "";
    // The precision limits the copy to 31 characters, which fit the buffer with the terminator and
    // also bound the read of the record's field.
    if (haveRecord) std::snprintf(model, sizeof model, "%.31s", record.modelName);
    // The two LOM lines are printed before the settings are read, so they appear even when a later
    // read fails. Without a record the model is blank and the fabric type is "Unknown".
    printField("LOM Model Name", model, 70);
    char fabric[32] = "Unknown";
    if (haveRecord) {
        std::snprintf(fabric, sizeof fabric, "%u", record.fabricType);
        decodeMtFtNumStrs(fabric, nullptr);
    }
    printField("LOM Fabric Type", fabric, 120);
    textkit::ReadBuffer buf(kListSize);
    GetServerPropertyClt(&t.loc, "SERVER", "BladeConfigIPInfo", kListSize, buf.data());
    list.assign(buf.text());
    // The buffer is emptied before reuse, so a second read that writes nothing cannot pass off the
    // IPv4 text as IPv6 settings.
    buf.data()[0] = '\0';
    uint32_t s = GetServerPropertyClt(&t.loc, "SERVER", "BladeConfigIPv6Info", kListSize, buf.data());
    ipv6.assign(buf.text());
    // The IPv6 text is kept twice: on its own for serverHasIPv6 and printServerAddresses, and
    // joined to the list, where printRows looks up the ordinary rows.
    if (!list.empty() && list.back() != ',' && !ipv6.empty()) list += ',';
    list += ipv6;
    buf.data()[0] = '\0';
    std::snprintf(buf.data(), buf.size(), "%s", list.c_str());
    s |= AppendVlanSettings(kServer, t.loc.slot, buf.data());
    list.assign(buf.text());
    return s;
}

VelmarStatus readSwitch(const Target &t, std::string &list) {
    // The status of this read is not used. If it yields no text, the list stays empty and
    // runGetniccfg prints the network message instead of rows.
    readSet("IOM", "IOInfo", kListSize, list);
    int mode = 0;
    if (uint32_t s = iom_get_bypass_mode(t.iom, &mode); s != 0) return s;
    if (mode == 1) return VELMAR_ERR_IOM_SECURE_MODE;
    // The VLAN text goes into a scratch buffer and is dropped, since no VLAN lines are printed for
    // I/O modules; only the status of those reads counts.
    textkit::ReadBuffer vlan(kListSize);
    return AppendVlanSettings(kSwitch, t.iom, vlan.data());
}

// Turns the final status into its message and the command's return code. The platform's privilege
// code is replaced by the command's own, VELMAR_ERR_REFUSED_STATE passes without a message, and a
// status with no case of its own is traced and reported as a general failure.
VelmarStatus tail(const char *cmd, const Target &t, VelmarStatus status) {
    switch (status) {
    case VELMAR_OK: return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_SERVER_NOT_PRESENT: VelmarError("Server %s is not present.", t.locText.c_str()); return status;
    case kExtensionSlot:
        VelmarError("Server in slot %s is an extension of the server in slot %d.", t.locText.c_str(), t.masterSlot);
        return status;
    case VELMAR_ERR_REFUSED_STATE: return status;
    case VELMAR_ERR_IOM_SECURE_MODE:
        VelmarError("The specified operation is not supported when IO Module is functioning in Secure mode.");
        return status;
    default:
        traceFailure(cmd, kSource, __LINE__, status);
        VelmarError(VELMAR_MSG_FAILED);
        return status;
    }
}

// The target named by -m; prints the refusal and returns its status when the name names none.
VelmarStatus parseTarget(const char *name, Target &t) {
    if (textkit::equalNoCase(name, "chassis")) {
        t.kind = kChassis;
        return VELMAR_OK;
    }
    // A name with this prefix that VelmarGetServer rejects falls through the remaining test and
    // ends as a syntax error.
    if (textkit::startsWithNoCase(name, "server-") && VelmarGetServer(name, &t.loc) == 0) {
        t.kind = kServer;
        const char *text = mms_blade_clt_to_str(&t.loc);
        // The location text becomes part of every server key, so the bare slot number stands in
        // when no text is returned.
        t.locText = text ? text : std::to_string(t.loc.slot);
        return VELMAR_OK;
    }
    if (textkit::startsWithNoCase(name, "switch") && VelmarGetValidSwitch(name) == 0) {
        uint8_t present = 0;
        if (IOMPresence(VelmarGetSidValue(), name, &present) != 0) {
            VelmarError("velmar command failed");
            return VELMAR_ERR_FAILED;
        }
        if (present == 0) {
            VelmarError("%s is not present.", name);
            return VELMAR_ERR_SYNTAX;
        }
        t.kind = kSwitch;
        const char *dash = std::strchr(name, '-');
        // The module number is what follows the first dash: "switch-2" gives 2. It serves as key
        // suffix, as the argument of the bypass query and as the VLAN index.
        t.iom = static_cast<uint32_t>(codeValue(dash ? dash + 1 : ""));
        return VELMAR_OK;
    }
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus runGetniccfg(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        VelmarPrint("%s", kNoNetwork);
        return VELMAR_OK;
    }
    const velmar::OptionTable table(VelmarGetniccfgInit, VelmarGetniccfgUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    // The longest valid form is three arguments: the command name, -m and the module.
    if (argc > 3) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // Without -m only the bare command is accepted, so a stray argument is refused here if parsing
    // let it through.
    if (getniccfg_m->count == 0 && argc != 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *cmd = argv[0] ? argv[0] : kSource;
    Target t;
    if (getniccfg_m->count > 0) {
        if (VelmarStatus s = parseTarget(getniccfg_m->sval[0], t); s != VELMAR_OK) return s;
    }
    std::string list, ipv6;
    VelmarStatus status = VELMAR_OK;
    // The I/O module table is the starting choice; the chassis and server branches replace it.
    const PropertyFieldRow *fields = SwitchNicTable;
    if (t.kind == kChassis) {
        status = readChassis(list);
        fields = IsSledChassis() ? krimpZHCCfgTable : ZHCCfgTable;
    } else if (t.kind == kServer) {
        status = readServer(t, list, ipv6);
        fields = ServerNicTable;
        // Answered here because tail has no case for this status and would trace it and print the
        // general failure message.
        if (status == VELMAR_ERR_NOT_SUPPORTED) {
            VelmarError("Group or object not supported by this server.");
            return status;
        }
    } else {
        status = readSwitch(t, list);
    }
    if (status == VELMAR_OK) {
        // In practice this concerns I/O modules: for the chassis and servers the VLAN text has
        // already been appended, so their list is not empty. The command still succeeds.
        if (list.empty()) {
            VelmarPrint("%s", kNoNetwork);
            return VELMAR_OK;
        }
        status = printRows(fields, t, list, ipv6);
    }
    return tail(cmd, t, status);
}

} // namespace

extern "C" {

// The list must be terminated and lie in a buffer of at least kListSize bytes. The text is
// appended even when a read failed, and the ORed status tells the caller.
uint32_t AppendVlanSettings(int kind, uint32_t index, char *list) {
    if (list == nullptr) return VELMAR_ERR_FAILED;
    static constexpr const char *kChassisKeys[] = {"NETWORK_NIC_vlanenable", "NETWORK_NIC_vlanid",
                                                   "NETWORK_NIC_vlanprio"};
    static constexpr const char *kSlotKeys[] = {"NETWORK_VLANSLOT_enable", "NETWORK_VLANSLOT_id",
                                                "NETWORK_VLANSLOT_prio"};
    // The configuration instance of a server slot is its slot number, that of I/O module n is 32 + n.
    const uint32_t n = kind == kServer ? index : kind == kSwitch ? kSwitchInstanceBase + index : 1;
    const CfgKeyQualifier q = kind == kChassis ? velmar::cfgq::plain() : velmar::cfgq::indexedRead(n);
    const char *const *keys = kind == kChassis ? kChassisKeys : kSlotKeys;
    // Zeroed so that a read that stores nothing gives an empty value, as in "NETWORK_NIC_vlanid=",
    // rather than stray bytes.
    char values[3][40] = {};
    uint32_t status = 0;
    for (int i = 0; i < 3; ++i) status |= cfgGetByName(CFG_WAIT_DEFAULT, q, keys[i], values[i], sizeof values[i]);
    const size_t used = std::strlen(list);
    // The test keeps the remaining size from wrapping around when the list already fills the
    // buffer. With less room than needed, snprintf cuts the text and still terminates it.
    if (used < kListSize - 1)
        std::snprintf(list + used, kListSize - used, ",%s=%s,%s=%s,%s=%s", kChassisKeys[0], values[0], kChassisKeys[1],
                      values[1], kChassisKeys[2], values[2]);
    return status;
}

void **VelmarGetniccfgInit(void) { return getniccfg_options.build(); }

void VelmarGetniccfgUninit(void **table) { getniccfg_options.release(table); }

// Running out of memory is turned into a status here so that this exception does not leave a
// function with C linkage.
VelmarStatus VelmarGetniccfg(int argc, char **argv) {
    try {
        return runGetniccfg(argc, argv);
    } catch (const std::bad_alloc &) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        // argv is tested again because the exception can arrive before or after runGetniccfg has
        // looked at it, and argv[0] may be null too.
        return failureTail(argv && argv[0] ? argv[0] : kSource, kSource, __LINE__, VELMAR_ERR_NO_MEMORY);
    }
}

VelmarStatus VelmarGetniccfgHelp(void) {
    velmar::printHelpHead("getniccfg");
    VelmarPrint("velmar getniccfg [-m <module>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis  : default state if -m is not specified");
    VelmarPrintServerAndSwitchNames();
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display ZHC network settings");
    VelmarPrint("  velmar getniccfg -m chassis");
    VelmarPrint("- Display Kyvra network settings in server slot 1");
    VelmarPrint("  velmar getniccfg -m server-1");
    return VELMAR_OK;
}

} // extern "C"
