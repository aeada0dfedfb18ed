// getsysinfo: the controller's own information, its management network settings and the chassis identity.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "chassis_svc.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {
struct arg_lit *getsysinfo_d = nullptr;
struct arg_lit *getsysinfo_c = nullptr;
struct arg_lit *getsysinfo_A = nullptr;
struct arg_lit *getsysinfo_4 = nullptr;
struct arg_lit *getsysinfo_6 = nullptr;
struct arg_end *getsysinfo_end = nullptr;
int getsysinfo_numopt = 6;
}

namespace {

constexpr const char *kSource = "getsysinfo";
constexpr int kLabelWidth = 25;
constexpr size_t kLineMax = 1023;
constexpr uint32_t kNetworkListSize = 8192;
constexpr uint32_t kCfgSize = 1024;

enum : uint8_t {
    kSecZhc = 0x01,
    kSecChassis = 0x02,
    kSecNetwork = 0x04,
    kSecIPv4 = 0x08,
    kSecIPv6 = 0x10,
};

const PropertyFieldRow sysinfoZHCTable[] = {
    {"ZHC Date/Time", "", nullptr},
    {"Primary ZHC Location", "", nullptr},
    {"Primary ZHC Version", "", "RO_zhc_fw_version_string"},
    {"Standby ZHC Version", "", nullptr},
    {"Last Firmware Update", "", "ZHC_FIRMWARE_last_update"},
    {"Hardware Version", "", "RO_zhc_hw_version"},
    {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sysinfoNICTable[] = {
    {"NIC Enabled", "NIC", "NETWORK_NIC_enable"},
    {"MAC Address", "NIC", "MACAddress"},
    {"Register DNS ZHC Name", "NIC", "DNS_register_zhc"},
    {"DNS ZHC Name", "NIC", "DNS_zhc_name"},
    {"Current DNS Domain", "NIC", "DNSCurrentDomainName"},
    {"VLAN ID", "NIC", "NETWORK_NIC_vlanid"},
    {"VLAN Priority", "NIC", "NETWORK_NIC_vlanprio"},
    {"VLAN Enabled", "NIC", "NETWORK_NIC_vlanenable"},
    {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sysinfoIPv4Table[] = {
    {"IPv4 Enabled", "NIC", "NETWORK_NIC_ipv4_enable"},
    {"Current IP Address", "NIC", "CurrentIPAddress"},
    {"Current IP Gateway", "NIC", "CurrentGateway"},
    {"Current IP Netmask", "NIC", "CurrentSubnet"},
    {"DHCP Enabled", "NIC", "NETWORK_NIC_dhcp_enable"},
    {"Current DNS Server 1", "NIC", "DNSCurrentServer1"},
    {"Current DNS Server 2", "NIC", "DNSCurrentServer2"},
    {"DNS Servers from DHCP", "NIC", "DNS_dhcp_enable"},
    {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sysinfoIPv6Table[] = {
    {"IPv6 Enabled", "NIC", "NETWORK_NIC_IPV6_enable"},
    {"Autoconfiguration Enabled", "NIC", "NETWORK_NIC_IPV6_autoconfig_enable"},
    {"Link Local Address", "NIC", "LinkLocalIPv6Address"},
    {"Current IPv6 Address", "NIC", "CurrentIPv6Address%i"},
    {"Current IPv6 Gateway", "NIC", "CurrentIPv6Gateway"},
    {"Current IPv6 DNS Server 1", "NIC", "DNSCurrentIPv6Server1"},
    {"Current IPv6 DNS Server 2", "NIC", "DNSCurrentIPv6Server2"},
    {"DNS Servers from DHCPv6", "NIC", "DNS_dhcp_IPv6_enable"},
    {nullptr, nullptr, nullptr},
};
const PropertyFieldRow sysinfoSystemTable[] = {
    {"System Model", "", "RO_chassis_productname"},
    {"System AssetTag", "", "CHASSIS_asset_tag"},
    {"Service Tag", "", "RO_chassis_service_tag"},
    {"Vantro Code", "", nullptr},
    {"Chassis Name", "", "CHASSIS_name"},
    {"Chassis Location", "", "CHASSIS_location"},
    {"Chassis Midplane Version", "", nullptr},
    {"Power Status", "", "chassisPowerState"},
    {"System ID", "", nullptr},
    {"PCIe Switch Board Type", "", nullptr},
    {nullptr, nullptr, nullptr},
};

struct SysinfoSectionRow {
    const char *title;
    const PropertyFieldRow *fields;
    uint8_t bit;
};

constexpr SysinfoSectionRow sysinfoTable[] = {
    {"ZHC Information", sysinfoZHCTable, kSecZhc},
    {"ZHC Network Information", sysinfoNICTable, kSecNetwork},
    {"ZHC IPv4 Information", sysinfoIPv4Table, kSecIPv4},
    {"ZHC IPv6 Information", sysinfoIPv6Table, kSecIPv6},
    {"Chassis Information", sysinfoSystemTable, kSecChassis},
};

// The report's status: the outcome of the last value read, except that the first failed platform read is
// kept so a later success does not hide it.
struct ReportStatus {
    VelmarStatus last = VELMAR_ERR_FAILED;
    FirstFailure failure;
    void read(VelmarStatus s) {
        last = s;
        failure.note(s);
    }
    VelmarStatus result() const { return failure.status != VELMAR_OK ? failure.status : last; }
};

class Printer {
public:
    explicit Printer(bool bare) : bare_(bare) {}

    void header(const char *title, bool first) const {
        if (bare_) VelmarPrint("\"%s:\" ", title);
        else if (first) VelmarPrint("%s:", title);
        else VelmarPrint("\n%s:", title);
    }
    // A row of the ZHC and Chassis sections: carries its own newline.
    void ownRow(const char *label, const std::string &value) const {
        char line[kLineMax + 1];
        if (bare_) std::snprintf(line, sizeof line, "\"%s\" \n", value.c_str());
        else std::snprintf(line, sizeof line, "%-*s = %s\n", kLabelWidth, label, value.c_str());
        endLine(line);
        VelmarPrintNoNewline("%s", line);
    }
    void location(const char *label, const std::string &value) const {
        if (!bare_) return ownRow(label, value);
        char line[kLineMax + 1];
        std::snprintf(line, sizeof line, "\"%s\"\n", value.c_str());
        endLine(line);
        VelmarPrintNoNewline("%s", line);
    }
    // A row of the network sections: the output adds the line end.
    void netRow(const char *label, const std::string &value) const {
        char line[kLineMax + 1];
        if (bare_) std::snprintf(line, sizeof line, "\"%s\" ", value.c_str());
        else std::snprintf(line, sizeof line, "%-*s = %s", kLabelWidth, label, value.c_str());
        VelmarPrint("%s", line);
    }

private:
    // A cut line still ends with its newline.
    static void endLine(char *line) {
        const size_t len = std::strlen(line);
        if (len == kLineMax && line[len - 1] != '\n') line[len - 1] = '\n';
    }
    bool bare_;
};

std::string cfgValue(const char *key, ReportStatus &st) {
    char buf[kCfgSize] = "";
    const VelmarStatus s = GetCfgmgrProperty(key, buf, sizeof buf);
    st.read(s);
    return s == VELMAR_OK ? std::string(buf) : std::string();
}

std::string powerStateName(const std::string &v) {
    if (v.empty()) return "";
    char *end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (*end != '\0') return "";
    switch (n) {
    case 0: return "Unknown";
    case 1:
    case 2: return "OFF";
    case 3:
    case 4:
    case 5: return "Powering ON";
    case 6: return "ON";
    default: return "";
    }
}

void showZhcSection(const Printer &out, ReportStatus &st) {
    const bool single = ZHC_Cap_IsSingleZHC() != 0;
    for (const PropertyFieldRow *r = sysinfoZHCTable; r->label != nullptr; ++r) {
        const std::string_view label = r->label;
        if (label == "ZHC Date/Time") {
            char when[64] = "";
            const time_t now = time(nullptr);
            struct tm tmNow {};
            localtime_r(&now, &tmNow);
            strftime(when, sizeof when, "%a %b %d %Y %H:%M", &tmNow);
            out.ownRow(r->label, when);
        } else if (label == "Primary ZHC Location") {
            out.location(r->label, single ? std::string("ZHC") : "ZHC-" + std::to_string(GetActiveZHCSlotId()));
        } else if (label == "Standby ZHC Version") {
            if (single) continue;
            char list[1024] = "";
            const uint32_t s = ZHCGetStandbyInfo(list, sizeof list);
            st.read(s);
            char version[20] = "";
            if (parseValueFromList(list, "ZHC_Standby_Version", version, sizeof version) != 0)
                VelmarPrint("Unable to get Standby ZHC version");
            out.ownRow(r->label, version);
        } else if (label == "Last Firmware Update") {
            char buf[kCfgSize] = "";
            const VelmarStatus s = GetCfgmgrProperty(r->key, buf, sizeof buf);
            st.read(s == VELMAR_OK ? VELMAR_OK : VELMAR_ERR_FAILED);
            std::string value;
            if (s == VELMAR_OK) {
                value = buf;
                struct tm when {};
                const char *end = strptime(buf, "%a %b %d %H:%M:%S %Y", &when);
                if (std::strcmp(buf, "NA") == 0) {
                    value = "N/A";
                } else if (end != nullptr) {
                    char shown[64];
                    strftime(shown, sizeof shown, "%a %b %d %Y %H:%M", &when);
                    value = shown;
                }
            }
            out.ownRow(r->label, value);
        } else {
            out.ownRow(r->label, cfgValue(r->key, st));
        }
    }
}

std::string modelText(ReportStatus &st) {
    char model[kCfgSize] = "";
    if (GetCfgmgrProperty("RO_chassis_productname", model, sizeof model) != VELMAR_OK) {
        st.read(VELMAR_ERR_FAILED);
        return "";
    }
    std::string text = model;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    char fresh[kCfgSize] = "";
    if (GetCfgmgrProperty("CHASSIS_fresh_air", fresh, sizeof fresh) != VELMAR_OK) {
        st.read(VELMAR_ERR_FAILED);
        return text;
    }
    st.read(VELMAR_OK);
    if (std::strcmp(fresh, "1") == 0) {
        constexpr std::string_view kFreshAir = " Fresh Air";
        if (text.size() + kFreshAir.size() < kCfgSize) text += kFreshAir;
        else os_log(1, 4, "getsysinfo : Model name buffer size insufficient\n");
    }
    return text;
}

void showChassisSection(const Printer &out, ReportStatus &st) {
    for (const PropertyFieldRow *r = sysinfoSystemTable; r->label != nullptr; ++r) {
        const std::string_view label = r->label;
        if (label == "System Model") {
            out.ownRow(r->label, modelText(st));
        } else if (label == "Vantro Code") {
            if (IsBladeEnclosure()) continue;
            char code[64] = "";
            (void)getVantroCode(code, sizeof code);
            out.ownRow(r->label, code);
        } else if (label == "Chassis Midplane Version") {
            int rev = 0;
            const uint32_t s = ZHCReadMidPlaneRevision(&rev);
            st.read(s);
            char text[32] = "Unknown";
            if (s == 0 && rev >= 1) std::snprintf(text, sizeof text, "1.%d", rev - 1);
            out.ownRow(r->label, text);
        } else if (label == "Power Status") {
            char list[4096] = "";
            const VelmarStatus s = GetProperty("SYSTEM", "PowerMgmtInfo", sizeof list, list);
            st.read(s);
            std::string value;
            if (s == VELMAR_OK) lookup(list, r->key, value);
            out.ownRow(r->label, powerStateName(value));
        } else if (label == "System ID") {
            uint32_t id = 0;
            out.ownRow(r->label, get_qarn_system_id(&id) == 0 ? std::to_string(static_cast<int>(id)) : " ");
        } else if (label == "PCIe Switch Board Type") {
            if (!IsSledChassis() || ZHC_Cap_IsPSBPresent() == 0) continue;
            uint32_t value = 0;
            const char *text = " ";
            if (ZHCReadGpioData(0xA0000000u, 0xD20u, &value) == 0) text = (value & 0x20u) ? "Gen 3" : "Gen 2";
            out.ownRow(r->label, text);
        } else {
            out.ownRow(r->label, cfgValue(r->key, st));
        }
    }
}

struct NetworkLists {
    std::string joined;
    bool ok = false;
    VelmarStatus failure = VELMAR_OK;
};

NetworkLists readNetwork() {
    NetworkLists n;
    struct Read {
        const char *set;
        uint32_t size;
    };
    constexpr Read kReads[] = {
        {"NicCfgInfo", kNetworkListSize}, {"NicCurrentInfo", 1024}, {"NicCurrentIPv6Info", 1024}};
    n.ok = true;
    std::string buf;
    for (const Read &r : kReads) {
        buf.assign(r.size, '\0');
        const VelmarStatus s = GetProperty("NIC", r.set, r.size, buf.data());
        if (s != VELMAR_OK) {
            n.ok = false;
            if (n.failure == VELMAR_OK) n.failure = s;
            continue;
        }
        const std::string list(buf.c_str());
        if (list.empty()) continue;
        if (!n.joined.empty()) n.joined += ',';
        n.joined += list;
    }
    if (n.joined.size() > kNetworkListSize - 1) n.joined.resize(kNetworkListSize - 1);
    return n;
}

void showNetworkSection(const Printer &out, const PropertyFieldRow *fields, const NetworkLists &net, ReportStatus &st) {
    if (!net.ok) {
        st.failure.note(net.failure);
        return;
    }
    if (net.joined.empty()) {
        VelmarPrint("Failed to get information from network.");
        return;
    }
    const char *list = net.joined.c_str();
    std::string value;
    for (const PropertyFieldRow *r = fields; r->label != nullptr; ++r) {
        if (std::strcmp(r->key, "CurrentIPv6Address%i") == 0) {
            if (!lookup(list, "CurrentIPv6AddrCount", value)) {
                st.last = VELMAR_ERR_FAILED;
                continue;
            }
            st.last = VELMAR_OK;
            const long count = std::strtol(value.c_str(), nullptr, 10);
            char label[64];
            if (count <= 0) {
                std::snprintf(label, sizeof label, "%s %d", r->label, 1);
                out.netRow(label, "");
                continue;
            }
            for (long k = 1; k <= count && k <= 64; ++k) {
                char key[64];
                std::snprintf(key, sizeof key, r->key, static_cast<int>(k - 1));
                st.last = lookup(list, key, value) ? VELMAR_OK : VELMAR_ERR_FAILED;
                std::snprintf(label, sizeof label, "%s %d", r->label, static_cast<int>(k));
                out.netRow(label, value);
            }
            continue;
        }
        if (!lookup(list, r->key, value, kLineMax)) {
            st.last = VELMAR_ERR_FAILED;
            continue;
        }
        st.last = VELMAR_OK;
        out.netRow(r->label, value);
    }
}

} // namespace

extern "C" {

void **VelmarGetsysinfoInit(void) {
    getsysinfo_d = arg_lit0("d", nullptr, "show ZHC information");
    getsysinfo_c = arg_lit0("c", nullptr, "show chassis information");
    getsysinfo_A = arg_lit0("A", nullptr, "do not show headers or labels");
    getsysinfo_4 = arg_lit0("4", nullptr, "show ZHC IPv4 information");
    getsysinfo_6 = arg_lit0("6", nullptr, "show ZHC IPv6 information");
    getsysinfo_end = arg_end(20);
    void **table = optionTable({getsysinfo_d, getsysinfo_c, getsysinfo_A, getsysinfo_4, getsysinfo_6, getsysinfo_end});
    if (table == nullptr) {
        getsysinfo_d = nullptr;
        getsysinfo_c = nullptr;
        getsysinfo_A = nullptr;
        getsysinfo_4 = nullptr;
        getsysinfo_6 = nullptr;
        getsysinfo_end = nullptr;
    }
    return table;
}

void VelmarGetsysinfoUninit(void **table) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(getsysinfo_numopt));
    std::free(table);
    getsysinfo_d = getsysinfo_c = getsysinfo_A = getsysinfo_4 = getsysinfo_6 = nullptr;
    getsysinfo_end = nullptr;
}

VelmarStatus VelmarShowSysinfo(uint8_t sectionMask, int bare) {
    const Printer out(bare != 0);
    ReportStatus st;
    const NetworkLists net = readNetwork();
    bool firstRow = true;
    for (const SysinfoSectionRow &sec : sysinfoTable) {
        const bool first = firstRow;
        firstRow = false;
        if ((sectionMask & sec.bit) == 0) continue;
        out.header(sec.title, first);
        switch (sec.bit) {
        case kSecZhc: showZhcSection(out, st); break;
        case kSecChassis: showChassisSection(out, st); break;
        default: showNetworkSection(out, sec.fields, net, st); break;
        }
    }
    return st.result();
}

VelmarStatus VelmarGetsysinfo(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_OK;
    }
    void **table = VelmarGetsysinfoInit();
    if (table == nullptr) return VELMAR_OK;
    VelmarStatus status = VELMAR_OK;
    if (arg_nullcheck(table) != 0) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
    } else if (arg_parse(argc, argv, table) > 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        status = VELMAR_ERR_SYNTAX;
        traceFailure(argv[0], kSource, __LINE__, status);
    } else {
        uint32_t bits = 0;
        if (getsysinfo_d->count > 0) bits |= 0x01;
        if (getsysinfo_c->count > 0) bits |= 0x02;
        if (getsysinfo_A->count > 0) bits |= 0x04;
        if (getsysinfo_4->count > 0) bits |= 0x08;
        if (getsysinfo_6->count > 0) bits |= 0x10;
        if ((bits & 0x10) == 0 && (bits & ~0x04u) == 0) bits |= 0x03;
        uint8_t mask = 0;
        if (bits & 0x01) mask |= kSecZhc | kSecNetwork | kSecIPv4 | kSecIPv6;
        if (bits & 0x02) mask |= kSecChassis;
        if (bits & 0x08) mask |= kSecIPv4;
        if (bits & 0x10) mask |= kSecIPv6;
        status = VelmarShowSysinfo(mask, (bits & 0x04) ? 1 : 0);
        if (VelmarIsPrivilegeStatus(status)) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            status = VELMAR_ERR_PRIVILEGE;
        } else if (status != VELMAR_OK) {
            traceFailure(argv[0], kSource, __LINE__, status);
        }
    }
    VelmarGetsysinfoUninit(table);
    return status;
}

VelmarStatus VelmarGetsysinfoHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("getsysinfo -- %s\n", "display general ZHC and system information");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getsysinfo [-d] [-c] [-A] [-4] [-6]");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-d : show ZHC information");
    VelmarPrint("-c : show chassis information");
    VelmarPrint("-A : do not show headers or labels");
    VelmarPrint("-4 : show ZHC IPv4 information");
    VelmarPrint("-6 : show ZHC IPv6 information");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display Chassis Information");
    VelmarPrint("  velmar getsysinfo -c\n");
    VelmarPrint("- Display ZHC Information");
    VelmarPrint("  velmar getsysinfo -d\n");
    return VELMAR_OK;
}

} // extern "C"
