// getsysinfo: the controller's own information, its management network settings and the chassis identity.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "chassis_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

#define GETSYSINFO_OPTIONS(OPT)                                                                                        \
    OPT(arg_lit, getsysinfo_d, arg_lit0("d", nullptr, "show ZHC information"))                                         \
    OPT(arg_lit, getsysinfo_c, arg_lit0("c", nullptr, "show chassis information"))                                     \
    OPT(arg_lit, getsysinfo_A, arg_lit0("A", nullptr, "do not show headers or labels"))                                \
    OPT(arg_lit, getsysinfo_4, arg_lit0("4", nullptr, "show ZHC IPv4 information"))                                    \
    OPT(arg_lit, getsysinfo_6, arg_lit0("6", nullptr, "show ZHC IPv6 information"))
VELMAR_OPTION_TABLE(getsysinfo, GETSYSINFO_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getsysinfo";
constexpr int kLabelWidth = 25;
// The longest line without its NUL; the row buffers are one byte larger.
constexpr size_t kLineMax = 1023;
constexpr uint32_t kNetworkListSize = 8192;
constexpr uint32_t kCfgSize = 1024;

// These bits are not the option bits below, though some values coincide: 0x04 is the network
// section here but the bare output there. sectionMask translates between the two.
enum : uint8_t {
    kSecZhc = 0x01,
    kSecChassis = 0x02,
    kSecNetwork = 0x04,
    kSecIPv4 = 0x08,
    kSecIPv6 = 0x10,
};

// The option bits of the command line.
enum : uint32_t { kOptZhc = 0x01, kOptChassis = 0x02, kOptBare = 0x04, kOptIPv4 = 0x08, kOptIPv6 = 0x10 };

// How a row is read. Kind 0: in the ZHC and chassis sections the configuration value under the key, in the
// network sections the value under the key in the joined network list.
enum SysinfoField : uint32_t {
    // Must stay zero, because the table rows that give no kind are zero-initialised to it.
    kSysValue,
    kSysClock,          // the controller's clock
    kSysActiveLocation, // the slot of the active controller
    kSysStandbyVersion, // the standby controller's firmware version; no row on a single controller
    kSysLastUpdate,     // the configuration value, its date in the report's format
    kSysModel,          // the product name, with " Fresh Air" on a fresh-air chassis
    kSysVantroCode,     // no row on the blade enclosure
    kSysMidplane,       // the midplane revision as "1.<n>"
    kSysPowerStatus,    // the chassis power state from the power list
    kSysSystemId,
    kSysSwitchBoard, // the PCIe switch board's generation; only on a sled chassis with the board
    kSysAddresses,   // the current IPv6 addresses, "<label> <n>" each
};

} // namespace

extern "C" {

// The field tables are exported for host programs.
VELMAR_API extern const PropertyFieldRow sysinfoZHCTable[], sysinfoNICTable[], sysinfoIPv4Table[], sysinfoIPv6Table[],
    sysinfoSystemTable[];

// Rows are printed in this order up to the row with a null label. Rows without a key are computed
// by ownValue from their kind.
const PropertyFieldRow sysinfoZHCTable[] = {
    {"ZHC Date/Time", "", nullptr, kSysClock},
    {"Primary ZHC Location", "", nullptr, kSysActiveLocation},
    {"Primary ZHC Version", "", "RO_zhc_fw_version_string"},
    {"Standby ZHC Version", "", nullptr, kSysStandbyVersion},
    {"Last Firmware Update", "", "ZHC_FIRMWARE_last_update", kSysLastUpdate},
    {"Hardware Version", "", "RO_zhc_hw_version"},
    {nullptr, nullptr, nullptr},
};
// The keys of the three network tables are looked up in the list that readNetwork joins, so they
// must be spelled as they appear in it.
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
// The key of the address row is a format: showNetworkSection fills %i with the index of each
// address, starting from 0.
const PropertyFieldRow sysinfoIPv6Table[] = {
    {"IPv6 Enabled", "NIC", "NETWORK_NIC_IPV6_enable"},
    {"Autoconfiguration Enabled", "NIC", "NETWORK_NIC_IPV6_autoconfig_enable"},
    {"Link Local Address", "NIC", "LinkLocalIPv6Address"},
    {"Current IPv6 Address", "NIC", "CurrentIPv6Address%i", kSysAddresses},
    {"Current IPv6 Gateway", "NIC", "CurrentIPv6Gateway"},
    {"Current IPv6 DNS Server 1", "NIC", "DNSCurrentIPv6Server1"},
    {"Current IPv6 DNS Server 2", "NIC", "DNSCurrentIPv6Server2"},
    {"DNS Servers from DHCPv6", "NIC", "DNS_dhcp_IPv6_enable"},
    {nullptr, nullptr, nullptr},
};
// Which of these rows appear depends on the chassis: rowShown leaves out the Vantro code and the
// switch board row where they do not apply.
const PropertyFieldRow sysinfoSystemTable[] = {
    {"System Model", "", "RO_chassis_productname", kSysModel},
    {"System AssetTag", "", "CHASSIS_asset_tag"},
    {"Service Tag", "", "RO_chassis_service_tag"},
    {"Vantro Code", "", nullptr, kSysVantroCode},
    {"Chassis Name", "", "CHASSIS_name"},
    {"Chassis Location", "", "CHASSIS_location"},
    {"Chassis Midplane Version", "", nullptr, kSysMidplane},
    {"Power Status", "", "chassisPowerState", kSysPowerStatus},
    {"System ID", "", nullptr, kSysSystemId},
    {"PCIe Switch Board Type", "", nullptr, kSysSwitchBoard},
    {nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

// A section: its title, rows and bit; the rows of a network section are read from the network list, the
// others each from its own source.
struct SysinfoSectionRow {
    const char *title;
    const PropertyFieldRow *fields;
    // Tested against the section mask of VelmarShowSysinfo.
    uint8_t bit;
    // Chooses between showNetworkSection, which uses the shared list, and showOwnRows, which reads
    // each value separately.
    bool network;
};

// Sections come out in this order, whatever the order of the options on the command line.
constexpr SysinfoSectionRow sysinfoTable[] = {
    {"ZHC Information", sysinfoZHCTable, kSecZhc, false},
    {"ZHC Network Information", sysinfoNICTable, kSecNetwork, true},
    {"ZHC IPv4 Information", sysinfoIPv4Table, kSecIPv4, true},
    {"ZHC IPv6 Information", sysinfoIPv6Table, kSecIPv6, true},
    {"Chassis Information", sysinfoSystemTable, kSecChassis, false},
};

// Formats titles and rows in the labelled or the bare form. Own rows bring their newline and go
// out through VelmarPrintNoNewline, while network rows rely on VelmarPrint for it; mixing the two
// would lose or double line ends.
class Printer {
public:
    explicit Printer(bool bare) : bare_(bare) {}

    // In bare form the title stays on the line of what follows. In labelled form a leading newline
    // separates a section from the one before it.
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
        // snprintf cuts from the end, so a value that is too long would lose the newline, which
        // the next call does not add.
        endLine(line);
        VelmarPrintNoNewline("%s", line);
    }
    // The same row as ownRow except in bare form, where no blank stands between the closing quote
    // and the newline.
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
        // A line of 1023 characters that does not end in a newline was cut, and its last character
        // is given up for one. A line that just fits keeps its own newline and is left alone.
        if (len == kLineMax && line[len - 1] != '\n') line[len - 1] = '\n';
    }
    bool bare_;
};

// A failed read is recorded in st and gives an empty text, so the row is still printed, with
// nothing after its label.
std::string cfgValue(const char *key, ReportStatus &st) {
    char buf[kCfgSize] = "";
    const VelmarStatus s = GetCfgmgrProperty(key, buf, sizeof buf);
    st.step(s);
    return s == VELMAR_OK ? std::string(buf) : std::string();
}

// Turns the numeric state into its name. The text must be a number to its end: "6" gives "ON",
// while "6x", an empty text and an unlisted number give an empty name.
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

// Local time of the controller, without seconds. localtime_r fills the struct given here instead
// of a shared static one.
std::string clockText() {
    char when[64] = "";
    const time_t now = time(nullptr);
    struct tm tmNow {};
    localtime_r(&now, &tmNow);
    strftime(when, sizeof when, "%a %b %d %Y %H:%M", &tmNow);
    return when;
}

// Records the status of the read, then parses the list in any case; it starts out empty. When the
// version is not found, the message is printed before the row, because the row is printed only
// after this returns.
std::string standbyVersion(ReportStatus &st) {
    char list[1024] = "";
    st.step(ZHCGetStandbyInfo(list, sizeof list));
    char version[20] = "";
    if (parseValueFromList(list, "ZHC_Standby_Version", version, sizeof version) != 0)
        VelmarPrint("Unable to get Standby ZHC version");
    return version;
}

// The date of the last update in the report's format; "NA" becomes "N/A", a text that is no date stays.
std::string lastUpdate(const char *key, ReportStatus &st) {
    char buf[kCfgSize] = "";
    const VelmarStatus s = GetCfgmgrProperty(key, buf, sizeof buf);
    // Every failure is recorded as the general one, unlike in cfgValue, which records the status
    // as it came.
    st.step(s == VELMAR_OK ? VELMAR_OK : VELMAR_ERR_FAILED);
    if (s != VELMAR_OK) return "";
    struct tm when {};
    // The stored text has the year last, after a time with seconds. The shown text puts the year
    // before the time and drops the seconds.
    const char *end = strptime(buf, "%a %b %d %H:%M:%S %Y", &when);
    if (std::strcmp(buf, "NA") == 0) return "N/A";
    // A null result means that the text did not match the format, so it is shown unchanged.
    if (end == nullptr) return buf;
    char shown[64];
    strftime(shown, sizeof shown, "%a %b %d %Y %H:%M", &when);
    return shown;
}

// Builds the model from two configuration values. Each way out records exactly one status in st,
// although up to two reads are made.
std::string modelText(ReportStatus &st) {
    char model[kCfgSize] = "";
    if (GetCfgmgrProperty("RO_chassis_productname", model, sizeof model) != VELMAR_OK) {
        st.step(VELMAR_ERR_FAILED);
        return "";
    }
    // Trailing blanks are removed so that the suffix follows the name after a single blank.
    std::string text = model;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    char fresh[kCfgSize] = "";
    // If the fresh-air setting cannot be read, the failure is recorded but the model name is still
    // shown, without the suffix.
    if (GetCfgmgrProperty("CHASSIS_fresh_air", fresh, sizeof fresh) != VELMAR_OK) {
        st.step(VELMAR_ERR_FAILED);
        return text;
    }
    st.step(VELMAR_OK);
    if (std::strcmp(fresh, "1") == 0) {
        constexpr std::string_view kFreshAir = " Fresh Air";
        // The result has to stay below 1024 characters. The suffix has 10, so a name of up to 1013
        // characters gets it; a longer one is shown without it and logged.
        if (text.size() + kFreshAir.size() < kCfgSize) text += kFreshAir;
        else os_log(1, 4, "getsysinfo : Model name buffer size insufficient\n");
    }
    return text;
}

// The revision counts from 1 while the shown minor number counts from 0: revision 1 gives "1.0"
// and revision 3 gives "1.2". A failed read or a revision below 1 leaves "Unknown".
std::string midplaneVersion(ReportStatus &st) {
    int rev = 0;
    const uint32_t s = ZHCReadMidPlaneRevision(&rev);
    st.step(s);
    char text[32] = "Unknown";
    if (s == 0 && rev >= 1) std::snprintf(text, sizeof text, "1.%d", rev - 1);
    return text;
}

// The state is one entry of the power list. After a failed read the value stays empty, which
// powerStateName turns into an empty name.
std::string powerStatus(const char *key, ReportStatus &st) {
    char list[4096] = "";
    const VelmarStatus s = GetProperty("SYSTEM", "PowerMgmtInfo", sizeof list, list);
    st.step(s);
    std::string value;
    if (s == VELMAR_OK) lookup(list, key, value);
    return powerStateName(value);
}

// The generation of the PCIe switch board, read from its GPIO word.
constexpr uint32_t kSwitchBoardGpioBase = 0xA0000000u, kSwitchBoardGpioOffset = 0xD20u, kSwitchBoardGen3 = 0x20u;

// One bit of the word decides: 0x21 has bit 0x20 set and gives "Gen 3", 0x01 gives "Gen 2". A
// failed read shows a blank and is not recorded as a status.
std::string switchBoardType() {
    uint32_t value = 0;
    if (ZHCReadGpioData(kSwitchBoardGpioBase, kSwitchBoardGpioOffset, &value) != 0) return " ";
    return (value & kSwitchBoardGen3) ? "Gen 3" : "Gen 2";
}

// Whether this chassis shows the row at all.
bool rowShown(const PropertyFieldRow &r) {
    // Asked before the value is read, so a hidden row costs no read and leaves no status.
    switch (r.kind) {
    case kSysStandbyVersion: return ZHC_Cap_IsSingleZHC() == 0;
    case kSysVantroCode: return !IsBladeEnclosure();
    case kSysSwitchBoard: return IsSledChassis() && ZHC_Cap_IsPSBPresent() != 0;
    default: return true;
    }
}

// The value of a row of the ZHC and chassis sections.
std::string ownValue(const PropertyFieldRow &r, ReportStatus &st) {
    // Dispatches on the kind of the row. The clock, the active location, the Vantro code, the
    // system ID and the switch board do not touch st, so a failure there shows in the row but not
    // in the command's status.
    switch (r.kind) {
    case kSysClock: return clockText();
    case kSysActiveLocation:
        return ZHC_Cap_IsSingleZHC() != 0 ? std::string("ZHC") : "ZHC-" + std::to_string(GetActiveZHCSlotId());
    case kSysStandbyVersion: return standbyVersion(st);
    case kSysLastUpdate: return lastUpdate(r.key, st);
    case kSysModel: return modelText(st);
    case kSysVantroCode: {
        char code[64] = "";
        (void)getVantroCode(code, sizeof code);
        return code;
    }
    case kSysMidplane: return midplaneVersion(st);
    case kSysPowerStatus: return powerStatus(r.key, st);
    case kSysSystemId: {
        uint32_t id = 0;
        // The number is shown as signed, so 0xFFFFFFFF appears as -1. A failed read shows a blank.
        return get_qarn_system_id(&id) == 0 ? std::to_string(static_cast<int>(id)) : " ";
    }
    case kSysSwitchBoard: return switchBoardType();
    default: return cfgValue(r.key, st);
    }
}

// The rows of the ZHC and chassis sections, each carrying its own newline.
void showOwnRows(const Printer &out, const PropertyFieldRow *fields, ReportStatus &st) {
    for (const PropertyFieldRow *r = fields; r->label != nullptr; ++r) {
        if (!rowShown(*r)) continue;
        const std::string value = ownValue(*r, st);
        // The location has its own method because its bare form differs by one blank.
        if (r->kind == kSysActiveLocation) out.location(r->label, value);
        else out.ownRow(r->label, value);
    }
}

// The result of one read, shared by the three network sections. The joined text is used only when
// ok is true.
struct NetworkLists {
    std::string joined;
    bool ok = false;
    // The status of the first read that failed.
    VelmarStatus failure = VELMAR_OK;
};

// Reads three NIC lists and joins them with commas, so that a row can be looked up without knowing
// which list holds its key.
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
        // Zeroes the whole buffer for each read, so that nothing of a longer earlier list remains
        // behind a shorter one.
        buf.assign(r.size, '\0');
        const VelmarStatus s = GetProperty("NIC", r.set, r.size, buf.data());
        if (s != VELMAR_OK) {
            n.ok = false;
            // The first failure is kept. The remaining reads still run, but ok stays false and no
            // network row is shown.
            if (n.failure == VELMAR_OK) n.failure = s;
            continue;
        }
        // Built from the C string, which drops the zero padding; otherwise the joined text would
        // end at the first NUL for lookup.
        const std::string list(buf.c_str());
        // Skipping an empty list avoids a stray comma in the joined text.
        if (list.empty()) continue;
        if (!n.joined.empty()) n.joined += ',';
        n.joined += list;
    }
    // Three lists that fill their buffers could join to 8191 + 1 + 1023 + 1 + 1023 = 10239
    // characters; the end is cut off at 8191.
    if (n.joined.size() > kNetworkListSize - 1) n.joined.resize(kNetworkListSize - 1);
    return n;
}

// Prints the rows of one section from the joined list. A key that is not in the list gives no row,
// except for the numbered addresses.
void showNetworkSection(const Printer &out, const PropertyFieldRow *fields, const NetworkLists &net, ReportStatus &st) {
    if (!net.ok) {
        // Reached once for each network section shown, so a failed network read does not count
        // when only the chassis section is asked for.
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
        // This one table row becomes one output row for each address, as counted by
        // CurrentIPv6AddrCount.
        if (r->kind == kSysAddresses) {
            if (!lookup(list, "CurrentIPv6AddrCount", value)) {
                st.last = VELMAR_ERR_FAILED;
                continue;
            }
            st.last = VELMAR_OK;
            // A count that is not a number becomes 0 and is treated as no address.
            const long count = std::strtol(value.c_str(), nullptr, 10);
            char label[64];
            // Without addresses a single row numbered 1 with an empty value keeps the place of the
            // address in the output.
            if (count <= 0) {
                std::snprintf(label, sizeof label, "%s %d", r->label, 1);
                out.netRow(label, "");
                continue;
            }
            // Labels count from 1 and keys from 0: k = 1 shows CurrentIPv6Address0 as "Current
            // IPv6 Address 1". At most 64 rows are printed, whatever count the list gives.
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
        // Assigned directly, so a key that is found replaces the mark of one missed before it.
        st.last = VELMAR_OK;
        out.netRow(r->label, value);
    }
}

// The option bits of the command line; without -d, -c, -4 and -6 the ZHC and chassis sections.
uint32_t optionBits() {
    uint32_t bits = 0;
    if (getsysinfo_d->count > 0) bits |= kOptZhc;
    if (getsysinfo_c->count > 0) bits |= kOptChassis;
    if (getsysinfo_A->count > 0) bits |= kOptBare;
    if (getsysinfo_4->count > 0) bits |= kOptIPv4;
    if (getsysinfo_6->count > 0) bits |= kOptIPv6;
    // -A chooses a form and not a section, so alone it also gets the default: 0x04 becomes 0x07.
    if ((bits & ~kOptBare) == 0) bits |= kOptZhc | kOptChassis;
    return bits;
}

// The sections of the option bits: -d shows the ZHC section and the three network sections.
uint8_t sectionMask(uint32_t bits) {
    // Sections add up and repeats do no harm: -d gives 0x1D, -d with -4 is still 0x1D, and the
    // default of -d and -c gives 0x1F, which is all five sections.
    uint8_t mask = 0;
    if (bits & kOptZhc) mask |= kSecZhc | kSecNetwork | kSecIPv4 | kSecIPv6;
    if (bits & kOptChassis) mask |= kSecChassis;
    if (bits & kOptIPv4) mask |= kSecIPv4;
    if (bits & kOptIPv6) mask |= kSecIPv6;
    return mask;
}

} // namespace

extern "C" {

void **VelmarGetsysinfoInit(void) { return getsysinfo_options.build(); }

void VelmarGetsysinfoUninit(void **table) { getsysinfo_options.release(table); }

// Takes section bits, not option bits; a nonzero bare drops headers and labels. Statuses of all
// sections gather in one ReportStatus, whose result is returned.
VelmarStatus VelmarShowSysinfo(uint8_t sectionMask, int bare) {
    const Printer out(bare != 0);
    ReportStatus st;
    // Read once for all sections, before anything is printed and whatever the mask. A failure
    // reaches the status only through showNetworkSection.
    const NetworkLists net = readNetwork();
    bool firstRow = true;
    for (const SysinfoSectionRow &sec : sysinfoTable) {
        // True for the first row of the table, shown or not. With the chassis section alone, its
        // title therefore still starts with an empty line.
        const bool first = firstRow;
        firstRow = false;
        if ((sectionMask & sec.bit) == 0) continue;
        out.header(sec.title, first);
        if (sec.network) showNetworkSection(out, sec.fields, net, st);
        else showOwnRows(out, sec.fields, st);
    }
    return st.result();
}

VelmarStatus VelmarGetsysinfo(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_OK;
    }
    const velmar::OptionTable table(VelmarGetsysinfoInit, VelmarGetsysinfoUninit);
    if (!table) return VELMAR_OK;
    if (table.parse(argc, argv) != VELMAR_OK) {
        traceFailure(argv[0], kSource, __LINE__, VELMAR_ERR_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const uint32_t bits = optionBits();
    VelmarStatus status = VelmarShowSysinfo(sectionMask(bits), (bits & kOptBare) ? 1 : 0);
    // The platform's privilege code gets a message and is replaced by the command's own code.
    // Other failures are only traced and returned as they are.
    if (status == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        status = VELMAR_ERR_PRIVILEGE;
    } else if (status != VELMAR_OK) {
        traceFailure(argv[0], kSource, __LINE__, status);
    }
    return status;
}

VelmarStatus VelmarGetsysinfoHelp(void) {
    velmar::printHelpHead("getsysinfo");
    VelmarPrint("velmar getsysinfo [-d] [-c] [-A] [-4] [-6]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-d : show ZHC information");
    VelmarPrint("-c : show chassis information");
    VelmarPrint("-A : do not show headers or labels");
    VelmarPrint("-4 : show ZHC IPv4 information");
    VelmarPrint("-6 : show ZHC IPv6 information");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display Chassis Information");
    // The newline in the text adds to the one from VelmarPrint and leaves an empty line between
    // the examples.
    VelmarPrint("  velmar getsysinfo -c\n");
    VelmarPrint("- Display ZHC Information");
    VelmarPrint("  velmar getsysinfo -d\n");
    return VELMAR_OK;
}

} // extern "C"
