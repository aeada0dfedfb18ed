// getfanreqinfo: the fan speed each part of the blade enclosure asks the cooling system for: the request the
// ambient temperature drives, one line per server location and one line per I/O module.
#include <cstdlib>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "thermal_svc.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

/* A column of a fan request table: header, key and width. */
typedef struct SizedFieldRow {
    const char *header;
    const char *key;
    uint8_t width;
} SizedFieldRow;

/* Walked by their fixed counts; they have no end row. */
const SizedFieldRow bladeFanReqTable[6] = {
    {"<Slot#>", "bladeSlot", 10},       {"<Server Name>", "bladeSlotName", 16},
    {"<Blade Type>", "bladeModel", 19}, {"<Power State>", "bladePowerStatus", 15},
    {"<Presence>", "bladePresent", 13}, {"<Fan Request%>", "bladeSlot", 17},
};
const SizedFieldRow ioFanReqInfoTable[5] = {
    {"<IO>", "Switch", 10},           {"<Name>", "iomName", 33},           {"<Type>", "iomFabricType", 19},
    {"<Presence>", "iomPresent", 13}, {"<Fan Request%>", "iomFanReq", 17},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getfanreqinfo";
// Also the size given to GetProperty and GetCfgmgrProperty, so a buffer passed with it must hold
// this many bytes.
constexpr uint32_t kListSize = 65535;
constexpr uint32_t kValueSize = 256;
constexpr size_t kCellMax = kValueSize - 1;
constexpr size_t kLineMax = 511;
constexpr size_t kServerNameMax = 16;
constexpr const char *kServersFailed = "Failed to get information from Servers.";
constexpr const char *kModulesFailed = "Failed to get information from IO modules.";

// Positions in both bladeFanReqTable and the cell array of serverLine; the order must follow the
// table.
enum Column { kSlot, kName, kType, kPower, kPresence, kRequest };

std::string value(const PropList &list, const std::string &key) {
    std::string v;
    list.lookup(key, v, kValueSize);
    return v;
}

// A number as the platform writes it: decimal, hexadecimal with "0x" or octal with a leading 0.
long number(const std::string &v) { return std::strtol(v.c_str(), nullptr, 0); }

// Strips trailing spaces and no other white space; a text of spaces becomes empty.
std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// N is deduced from the column table and from the cells, so a row with the wrong number of cells
// does not compile.
template <size_t N>
void printLine(const SizedFieldRow (&table)[N], const std::string (&cells)[N]) {
    std::string line;
    for (size_t i = 0; i < N; ++i) appendCell(line, table[i].width, cells[i], kCellMax, kLineMax);
    VelmarPrint("%s", line.c_str());
}

template <size_t N>
void printHeader(const SizedFieldRow (&table)[N]) {
    std::string cells[N];
    for (size_t i = 0; i < N; ++i) cells[i] = table[i].header;
    printLine(table, cells);
}

// Builds one server row from two sources: names, presence and power come from the BladeInfo list,
// the fan request from the thermal record the caller has just read.
void serverLine(const PropList &list, const BladeLoc &loc, const BladeFanRequestRecord &r) {
    const char *text = mms_blade_clt_to_str(&loc);
    const std::string t = text ? text : "";
    const std::string presence = value(list, "bladePresent" + t);
    // Status 1 is a present server; 3 and 5 are looked up as possible extensions. A missing key
    // reads as 0, because strtol finds no digits.
    const long status = number(presence) % 256;
    // A slot listed as an extension of itself names no other server: no extension.
    const int master = status == 3 || status == 5
                           ? VelmarListedExtensionMaster(loc.slot, number(value(list, "bladeMasterSlot" + t)))
                           : 0;
    const bool extension = master != 0;
    std::string c[6];
    c[kSlot] = t;
    c[kName] = value(list, "bladeSlotName" + t).substr(0, kServerNameMax);
    c[kType] = status == 1 ? trimRight(value(list, "bladeModel" + t)) : "N/A";
    if (extension) {
        c[kPower] = "Extension(" + std::to_string(master) + ")";
    } else {
        const long power = number(value(list, "bladePowerStatus" + t));
        // The low bit wins: 9 has both bits set and reads ON, 8 reads OFF, and 2 has neither and
        // reads N/A.
        c[kPower] = (power & 0x1) ? "ON" : (power & 0x8) ? "OFF" : "N/A";
    }
    // Searching backwards from position 0 tests the first character alone, so this asks whether
    // the text starts with 1.
    c[kPresence] = extension ? "N/A" : presence.rfind('1', 0) == 0 ? "Present" : "Not Present";
    if (extension || status != 1) {
        c[kRequest] = "N/A";
    } else {
        c[kRequest] = std::to_string(r.request) + " ";
        // An update in progress hides the initializing note, so at most one note follows the
        // number.
        if (r.firmwareUpdating != 0) c[kRequest] += "(fw update)";
        else if ((r.state & BLADE_FAN_FW_INITIALIZING) != 0) c[kRequest] += "(fw initializing)";
    }
    printLine(bladeFanReqTable, c);
}

// The list of a table: a failed fetch answers its status, an empty list the failure line and 0x6201.
VelmarStatus fetchTable(const char *cls, const char *set, const char *failed, std::string &list) {
    // The string keeps its full size after the fetch. Callers therefore build their PropList from
    // c_str(), which ends at the first zero byte.
    list.assign(kListSize, '\0');
    if (VelmarStatus s = GetProperty(cls, set, kListSize, list.data()); s != VELMAR_OK) return s;
    if (list[0] != '\0') return VELMAR_OK;
    VelmarPrint("%s", failed);
    return VELMAR_ERR_FAILED;
}

// The server table; 0, or the status the command ends with.
VelmarStatus serverTable() {
    // An early return here leaves the table unprinted. Once the header is out, failures are kept
    // in status so that the closing blank line still appears.
    std::string list;
    if (VelmarStatus s = fetchTable("SERVER", "BladeInfo", kServersFailed, list); s != VELMAR_OK) return s;
    const PropList items(list.c_str());
    VelmarPrint("[Server Module Fan Request Table]");
    printHeader(bladeFanReqTable);
    VelmarStatus status = VELMAR_OK;
    BladeFanRequestRecord record{};
    for (uint32_t n = 1; n <= _gPlatInfo()->numServerSlots; ++n) {
        BladeSlotInfo slot{};
        if (bm_get_blade_slot_info(n, &slot) != 0) {
            VelmarPrint("%s", kServersFailed);
            status = VELMAR_ERR_FAILED;
            break;
        }
        const uint32_t subs = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(slot.slotStatus));
        // A slot without sub-slots runs once with sub 0; a slot with 4 runs from 1 to 4, leaving
        // out 0.
        for (uint32_t sub = subs > 0 ? 1 : 0; sub <= subs; ++sub) {
            if (get_blade_therm_info(n, sub, &record) != 0) {
                VelmarPrint("%s", kServersFailed);
                status = VELMAR_ERR_FAILED;
                // This leaves the sub-slot loop alone: the following slots are still tried, and
                // status keeps the failure whatever they return.
                break;
            }
            serverLine(items, BladeLoc{static_cast<uint8_t>(n), static_cast<uint8_t>(sub)}, record);
        }
    }
    VelmarPrint("%s", "");
    return status;
}

// The I/O module table; 0, or the status the command ends with.
VelmarStatus moduleTable() {
    std::string list;
    if (VelmarStatus s = fetchTable("IOM", "IOInfo", kModulesFailed, list); s != VELMAR_OK) return s;
    const PropList items(list.c_str());
    VelmarPrint("[Switch Module Fan Request Table]");
    printHeader(ioFanReqInfoTable);
    for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
        const std::string idx = std::to_string(n);
        // A missing or empty presence reads as 0, which is Not Present.
        const long code = number(value(items, "iomPresent" + idx)) % 256;
        const bool present = code == 1, extension = code == 3, shown = present || extension;
        std::string c[5];
        c[0] = std::string(ioFanReqInfoTable[0].key) + "-" + idx;
        const std::string master = value(items, "iomMasterSlot" + idx);
        // An extension whose master is 0 has no slot to point to, so it shows its own name, as a
        // present module does.
        if (!shown) c[1] = "N/A";
        else if (extension && master != "0") c[1] = "Extension(" + master + ")";
        else c[1] = value(items, "iomName" + idx);
        if (extension) {
            c[2] = "N/A";
        } else {
            // decodeIOMString rewrites the code in place, so it gets a bounded writable copy.
            char type[kValueSize] = "";
            textkit::copyBounded(type, sizeof type, value(items, "iomFabricType" + idx));
            decodeIOMString(type);
            c[2] = type;
        }
        if (code == 1) c[3] = "Present";
        else if (code == 0) c[3] = "Not Present";
        else if (code == 3) c[3] = "N/A";
        else return VELMAR_ERR_FAILED;
        c[4] = present ? value(items, "iomFanReq" + idx) : "N/A";
        printLine(ioFanReqInfoTable, c);
    }
    return VELMAR_OK;
}

} // namespace

extern "C" {

VelmarStatus VelmarGetFanReqInfo(int argc, char **argv) {
    // The platform test comes before the option check, so other chassis types get the notice and a
    // success status whatever options were given.
    if (!IsBladeEnclosure()) {
        // The zero fill keeps the text terminated and makes it empty if the read writes nothing.
        std::string name(kListSize, '\0');
        GetCfgmgrProperty("RO_chassis_productname", name.data(), kListSize);
        VelmarPrint("This command is not supported in %s", name.c_str());
        return VELMAR_OK;
    }
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    const char *cmd = argv != nullptr && argv[0] != nullptr ? argv[0] : kSource;
    uint8_t ambient = 0;
    if (get_amb_temp_therm_info(&ambient) != 0) {
        VelmarPrint("Failed to get Ambient Temperature information\n");
        return failureTail(cmd, kSource, __LINE__, VELMAR_ERR_FAILED);
    }
    // The text holds a percent sign, so it is passed as an argument; as the format itself the sign
    // would start a conversion.
    VelmarPrint("%s", "[Ambient Temperature Fan Request %]");
    VelmarPrint("%d", ambient);
    VelmarPrint("%s", "");
    // A failure in the server table ends the command, and the module table is then not attempted.
    if (VelmarStatus s = serverTable(); s != VELMAR_OK) return failureTail(cmd, kSource, __LINE__, s);
    return failureTail(cmd, kSource, __LINE__, moduleTable());
}

VelmarStatus VelmarGetFanReqInfoHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("getfanreqinfo -- %s", VelmarCommandDescription("getfanreqinfo"));
    VelmarPrint("NOTE: Lengthy Server Name is truncated in Server Module Fan Request Table");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:");
    VelmarPrint("%s", "");
    VelmarPrint("velmar getfanreqinfo");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
