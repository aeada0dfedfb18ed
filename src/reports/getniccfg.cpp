// getniccfg: the management network settings of the chassis controller, of a server's controller or of an
// I/O module, one labelled line per setting.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

struct arg_str *getniccfg_m = nullptr;
struct arg_end *getniccfg_end = nullptr;
int getniccfg_numopt = 2;

extern const PropertyFieldRow ZHCCfgTable[];
extern const PropertyFieldRow krimpZHCCfgTable[];
extern const PropertyFieldRow ServerNicTable[];
extern const PropertyFieldRow SwitchNicTable[];
extern const PropertyFieldRow VlanCfgTable[];

#define VELMAR_ZHC_NIC_ROWS                                                                                            \
    {"NIC Enabled", "NIC", "NETWORK_NIC_enable"}, {"IPv4 Enabled", "NIC", "NETWORK_NIC_ipv4_enable"},                  \
        {"DHCP Enabled", "NIC", "NETWORK_NIC_dhcp_enable"}, {"Static IP Address ", "NIC", "NETWORK_NIC_ipaddr"},       \
        {"Static Subnet Mask", "NIC", "NETWORK_NIC_netmask"}, {"Static Gateway", "NIC", "NETWORK_NIC_gateway"},        \
        {"Current IP Address", "NIC", "CurrentIPAddress"}, {"Current Subnet Mask", "NIC", "CurrentSubnet"},            \
        {"Current Gateway", "NIC", "CurrentGateway"}, {"IPv6 Enabled", "NIC", "NETWORK_NIC_IPV6_enable"},              \
        {"Autoconfiguration Enabled", "NIC", "NETWORK_NIC_IPV6_autoconfig_enable"},                                    \
        {"Static IPv6 Address", "NIC", "StaticIPv6AddrwPrefix"}, {"Static IPv6 Gateway", "NIC", "StaticIPv6Gateway"},  \
        {"Link Local Address", "NIC", "LinkLocalIPv6Address"},                                                         \
        {"Current IPv6 Address", "NIC", "CurrentIPv6Address%i"},                                                       \
        {"Current IPv6 Gateway", "NIC", "CurrentIPv6Gateway"}, {"Auto", "NIC", "NetTuningNicAutoneg"},                 \
        {"Speed", "NIC", "NetTuningNicSpeed"}, {                                                                       \
        "Duplex", "NIC", "NetTuningNicFullDuplex"                                                                      \
    }

const PropertyFieldRow ZHCCfgTable[] = {VELMAR_ZHC_NIC_ROWS, {nullptr, nullptr, nullptr}};
const PropertyFieldRow krimpZHCCfgTable[] = {
    VELMAR_ZHC_NIC_ROWS, {"Redundant mode", "NIC", "NetTuningNicRedundant"}, {nullptr, nullptr, nullptr}};
#undef VELMAR_ZHC_NIC_ROWS

const PropertyFieldRow ServerNicTable[] = {
    {"IPv4 Enabled", "SERVER", "bladeIPv4Enable"},
    {"DHCP Enabled ", "SERVER", "bladeDhcpEnabled"},
    {"IP Address ", "SERVER", "bladeIpAddress"},
    {"Subnet Mask", "SERVER", "bladeSubnetMask"},
    {"Gateway", "SERVER", "bladeGateway"},
    {"IPv6 Enabled", "SERVER", "bladeIPv6Enable"},
    {"Autoconfiguration Enabled", "SERVER", "bladeAutoConfigEnable"},
    {"Link local Address", "SERVER", "bladeLinkLocalAddress"},
    {"IPv6 Address", "SERVER", "bladeIPv6Addresses%i"},
    {"IPv6 Gateway", "SERVER", "bladeIPv6Gateway"},
    {nullptr, nullptr, nullptr},
};

const PropertyFieldRow SwitchNicTable[] = {
    {"DHCP Enabled ", "IOM", "iomDhcpEnabled"},
    {"IP Address ", "IOM", "iomIpAddress"},
    {"Subnet Mask", "IOM", "iomSubnetMask"},
    {"Gateway", "IOM", "iomGateway"},
    {nullptr, nullptr, nullptr},
};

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

namespace {

constexpr const char *kSource = "getniccfg";
constexpr int kChassis = 1, kServer = 2, kSwitch = 4;
constexpr uint32_t kListSize = 65535;
constexpr uint32_t kValueCap = 128;
constexpr size_t kLineMax = 511;
constexpr const char *kNoNetwork = "Failed to get information from network.";
constexpr uint32_t kSwitchInstanceBase = 32;
constexpr VelmarStatus kExtensionSlot = PLAT_ERR_EXTENSION_SLOT;

void printField(const char *label, const std::string &value, size_t maxLine = kLineMax) {
    char line[kLineMax + 1];
    std::snprintf(line, maxLine + 1, "%-*s = %s", 25, label, value.c_str());
    VelmarPrint("%s", line);
}

// Reads one set into a cleared buffer of its size and appends its text to the list; the read's status.
uint32_t readSet(const char *cls, const char *set, uint32_t size, std::string &list) {
    std::string buf(size, '\0');
    const uint32_t s = GetProperty(cls, set, size, buf.data());
    buf.back() = '\0';
    if (s == 0) {
        const char *text = buf.c_str();
        if (*text != '\0') {
            if (!list.empty() && list.back() != ',') list += ',';
            list += text;
        }
    }
    return s;
}

struct Target {
    int kind = kChassis;
    BladeLoc loc{};
    std::string locText;
    uint32_t iom = 0;
    uint8_t masterSlot = 0;
};

// The rows of a field table, printed from the settings list (and the IPv6 list of a server).
VelmarStatus printRows(const PropertyFieldRow *table, const Target &t, const std::string &list,
                       const std::string &ipv6) {
    VelmarStatus status = VELMAR_OK;
    bool autoneg = false;
    const std::string suffix = t.kind == kSwitch ? std::to_string(t.iom) : t.kind == kServer ? t.locText : "";
    bool ipv6Capable = true;
    if (t.kind == kServer) {
        std::string capable;
        if (lookup(ipv6.c_str(), ("bladeIPv6Capable" + t.locText).c_str(), capable) && capable == "0")
            ipv6Capable = false;
    }
    for (const PropertyFieldRow *row = table; row->label != nullptr; ++row) {
        const std::string_view key(row->key);
        const std::string_view label(row->label);
        if (t.kind == kServer && !ipv6Capable &&
            (label == "IPv6 Enabled" || label == "Autoconfiguration Enabled" || label == "Link local Address" ||
             label == "IPv6 Address" || label == "IPv6 Gateway"))
            continue;
        const std::string full = std::string(key) + suffix;
        std::string value;
        if (key == "CurrentIPv6Address%i" && t.kind == kChassis) {
            std::string count;
            status = lookup(list.c_str(), "CurrentIPv6AddrCount", count, kValueCap) ? VELMAR_OK : VELMAR_ERR_FAILED;
            const long n = codeValue(count.c_str());
            if (n <= 0) {
                printField((std::string(row->label) + " 1").c_str(), "");
                continue;
            }
            for (long i = 0; i < n; ++i) {
                if (lookup(list.c_str(), ("CurrentIPv6Address" + std::to_string(i)).c_str(), value, kValueCap)) {
                    printField((std::string(row->label) + " " + std::to_string(i + 1)).c_str(), value);
                    status = VELMAR_OK;
                } else {
                    status = VELMAR_ERR_FAILED;
                }
            }
            continue;
        }
        if (key == "bladeIPv6Addresses%i" && t.kind == kServer) {
            std::string count;
            lookup(ipv6.c_str(), ("bladeIPv6Addresscount" + t.locText).c_str(), count, kValueCap);
            const long n = codeValue(count.c_str());
            for (long i = 1; i <= n; ++i) {
                const std::string k = "bladeIPv6Addresses" + t.locText + "-" + std::to_string(i);
                if (lookup(ipv6.c_str(), k.c_str(), value, kValueCap))
                    printField(("IPv6 Address " + std::to_string(i)).c_str(), value);
            }
        }
        const bool found = lookup(list.c_str(), full.c_str(), value, kValueCap);
        if (key == "NetTuningNicAutoneg") {
            autoneg = found && !value.empty() && value[0] == '1';
            status = found ? VELMAR_OK : VELMAR_ERR_FAILED;
            continue;
        }
        if (!found) {
            status = VELMAR_ERR_FAILED;
            continue;
        }
        if (key == "bladeDhcpEnabled") {
            value = value == "1" ? "0" : "1";
        } else if (key == "NetTuningNicSpeed") {
            if (autoneg) value = "Autonegotiate";
        } else if (key == "NetTuningNicFullDuplex") {
            if (autoneg) {
                value = "Autonegotiate";
            } else if (value == "1" || value == "0") {
                value = value == "1" ? "Full" : "Half";
            } else {
                status = VELMAR_ERR_FAILED;
                continue;
            }
        }
        printField(row->label, value);
        status = VELMAR_OK;
    }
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
    std::string vlan(kListSize, '\0');
    std::snprintf(vlan.data(), vlan.size(), "%s", list.c_str());
    s = AppendVlanSettings(kChassis, 0, vlan.data());
    list.assign(vlan.c_str());
    return s;
}

VelmarStatus readServer(Target &t, std::string &list, std::string &ipv6) {
    BladeSlotInfo slot{};
    if (bm_get_blade_slot_info(t.loc.slot, &slot) != 0) slot = BladeSlotInfo{};
    uint8_t present = 0;
    if (bm_is_blade_present(&t.loc, &present) != 0) present = 0;
    t.masterSlot = slot.masterSlot;
    const bool extension =
        slot.slotStatus == SLOT_STATUS_EXTENSION || slot.slotStatus == SLOT_STATUS_EXTENSION_SUBSLOTS;
    if (present == 0 && extension) return kExtensionSlot;
    if (MMSIsBrumbold(t.loc.slot) != 0) return VELMAR_ERR_NOT_SUPPORTED;
    if (!(present != 0 && slot.masterSlot == t.loc.slot)) {
        if (extension) return kExtensionSlot;
        if (present == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
        return VELMAR_ERR_FAILED;
    }
    BladeOnboardNicRecord record{};
    const bool haveRecord = bm_get_blade_info_clt(&t.loc, BLADE_INFO_ONBOARD_NIC, &record, sizeof record) == 0;
    char model[32] = "";
    if (haveRecord) std::snprintf(model, sizeof model, "%.31s", record.modelName);
    printField("LOM Model Name", model, 70);
    char fabric[32] = "Unknown";
    if (haveRecord) {
        std::snprintf(fabric, sizeof fabric, "%u", record.fabricType);
        decodeMtFtNumStrs(fabric, nullptr);
    }
    printField("LOM Fabric Type", fabric, 120);
    std::string buf(kListSize, '\0');
    GetServerPropertyClt(&t.loc, "SERVER", "BladeConfigIPInfo", kListSize, buf.data());
    buf.back() = '\0';
    list.assign(buf.c_str());
    std::string second(kListSize, '\0');
    uint32_t s = GetServerPropertyClt(&t.loc, "SERVER", "BladeConfigIPv6Info", kListSize, second.data());
    second.back() = '\0';
    ipv6.assign(second.c_str());
    if (!list.empty() && list.back() != ',' && !ipv6.empty()) list += ',';
    list += ipv6;
    std::string vlan(kListSize, '\0');
    std::snprintf(vlan.data(), vlan.size(), "%s", list.c_str());
    s |= AppendVlanSettings(kServer, t.loc.slot, vlan.data());
    list.assign(vlan.c_str());
    return s;
}

VelmarStatus readSwitch(const Target &t, std::string &list) {
    readSet("IOM", "IOInfo", kListSize, list);
    int mode = 0;
    if (uint32_t s = iom_get_bypass_mode(t.iom, &mode); s != 0) return s;
    if (mode == 1) return VELMAR_ERR_IOM_SECURE_MODE;
    std::string vlan(kListSize, '\0');
    return AppendVlanSettings(kSwitch, t.iom, vlan.data());
}

VelmarStatus tail(const char *cmd, const Target &t, VelmarStatus status) {
    switch (status) {
    case VELMAR_OK: return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    case PLAT_ERR_SERVER_NOT_PRESENT: VelmarError("Server %s is not present.", t.locText.c_str()); return status;
    case kExtensionSlot:
        VelmarError("Server in slot %s is an extension of the server in slot %d.", t.locText.c_str(), t.masterSlot);
        return status;
    case 0x620D: return status;
    case VELMAR_ERR_IOM_SECURE_MODE:
        VelmarError("The specified operation is not supported when IO Module is functioning in Secure mode.");
        return status;
    default:
        traceFailure(cmd, kSource, __LINE__, status);
        VelmarError(VELMAR_MSG_FAILED);
        return status;
    }
}

} // namespace

extern "C" {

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
    char values[3][40] = {};
    uint32_t status = 0;
    for (int i = 0; i < 3; ++i) status |= cfgGetByName(CFG_WAIT_DEFAULT, q, keys[i], values[i], sizeof values[i]);
    const size_t used = std::strlen(list);
    if (used < kListSize - 1)
        std::snprintf(list + used, kListSize - used, ",%s=%s,%s=%s,%s=%s", kChassisKeys[0], values[0], kChassisKeys[1],
                      values[1], kChassisKeys[2], values[2]);
    return status;
}

void **VelmarGetniccfgInit(void) {
    getniccfg_m = arg_str0("m", nullptr, "module", nullptr);
    getniccfg_end = arg_end(20);
    void **table = optionTable({getniccfg_m, getniccfg_end});
    if (table == nullptr) {
        getniccfg_m = nullptr;
        getniccfg_end = nullptr;
    }
    return table;
}

void VelmarGetniccfgUninit(void **table) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(getniccfg_numopt));
    std::free(table);
    getniccfg_m = nullptr;
    getniccfg_end = nullptr;
}

static VelmarStatus runGetniccfg(int argc, char **argv);

VelmarStatus VelmarGetniccfg(int argc, char **argv) {
    try {
        return runGetniccfg(argc, argv);
    } catch (const std::bad_alloc &) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return failureTail(argv && argv[0] ? argv[0] : kSource, kSource, __LINE__, VELMAR_ERR_NO_MEMORY);
    }
}

static VelmarStatus runGetniccfg(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        VelmarPrint("%s", kNoNetwork);
        return VELMAR_OK;
    }
    void **table = VelmarGetniccfgInit();
    if (table == nullptr) return VELMAR_ERR_SYNTAX;
    struct Guard {
        void **t;
        ~Guard() { VelmarGetniccfgUninit(t); }
    } guard{table};
    const char *cmd = argv[0] ? argv[0] : kSource;
    if (argc > 3 || arg_nullcheck(table) != 0 || arg_parse(argc, argv, table) > 0 ||
        (getniccfg_m->count == 0 && argc != 1)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    Target t;
    if (getniccfg_m->count > 0) {
        const char *name = getniccfg_m->sval[0];
        if (strcasecmp(name, "chassis") == 0) {
            t.kind = kChassis;
        } else if (strncasecmp(name, "server-", 7) == 0 && VelmarGetServer(name, &t.loc) == 0) {
            t.kind = kServer;
            const char *text = mms_blade_clt_to_str(&t.loc);
            t.locText = text ? text : std::to_string(t.loc.slot);
        } else if (strncasecmp(name, "switch", 6) == 0 && VelmarGetValidSwitch(name) == 0) {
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
            t.iom = static_cast<uint32_t>(codeValue(dash ? dash + 1 : ""));
        } else {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
    }
    std::string list, ipv6;
    VelmarStatus status = VELMAR_OK;
    const PropertyFieldRow *fields = ZHCCfgTable;
    if (t.kind == kChassis) {
        status = readChassis(list);
        if (IsSledChassis()) fields = krimpZHCCfgTable;
    } else if (t.kind == kServer) {
        status = readServer(t, list, ipv6);
        fields = ServerNicTable;
        if (status == VELMAR_ERR_NOT_SUPPORTED) {
            VelmarError("Group or object not supported by this server.");
            return status;
        }
    } else {
        status = readSwitch(t, list);
        fields = SwitchNicTable;
    }
    if (status == VELMAR_OK) {
        if (list.empty()) {
            VelmarPrint("%s", kNoNetwork);
            return VELMAR_OK;
        }
        status = printRows(fields, t, list, ipv6);
    }
    return tail(cmd, t, status);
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
    VelmarPrint("%s", "");
    VelmarPrint("- Display Kyvra network settings in server slot 1");
    VelmarPrint("  velmar getniccfg -m server-1");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
