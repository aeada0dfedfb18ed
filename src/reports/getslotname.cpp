// getslotname: the name of each server slot under the chassis's display mode (slot, host or Kyvra DNS name).
#include <argtable2.h>

#include <cstdio>
#include <string>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

// Prints slot names either as a table of the server slots, as one bare name for -i, or as the
// active display mode for -h. The handler reads the mode from configuration first, then parses the
// options and passes slot, layout and mode to PrintSlotNameRow. That function fetches the slot's
// own key/value text, gathers slot, host and DNS name from it and lets the mode choose which one
// leads.
#define GETSLOTNAME_OPTIONS(OPT)                                                                                       \
    OPT(arg_int, getslotname_i, arg_int0("i", nullptr, "index", "slot number"))                                        \
    OPT(arg_lit, getslotname_h, arg_lit0("h", nullptr, "get hostname"))                                                \
    OPT(arg_lit, getslotname_d, arg_lit0("d", nullptr, "get kyvra-dns"))
VELMAR_OPTION_TABLE(getslotname, GETSLOTNAME_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getslotname";
constexpr uint32_t kSlotListSize = 65535;
constexpr const char *kNoInformation = "No information available from the modules.";

// Row starts with the slot number and cuts names to column width; Single prints the chosen name
// bare and at full length.
enum class Layout { Row, Single };

// The slot name of a slot, or of the server that owns it when it is an extension slot.
std::string slotName(const char *list, uint32_t slot, const std::string &loc) {
    std::string master, name;
    lookup(list, ("bladeMasterSlot" + loc).c_str(), master);
    const long owner = codeValue(master.c_str());
    // An empty or zero master, or one equal to the slot itself, marks an ordinary slot whose name
    // is in the list. Another slot's number leads to the configuration store instead, and a failed
    // read there leaves the name empty.
    if (!master.empty() && owner != 0 && owner != static_cast<long>(slot)) {
        char buf[64] = "";
        const std::string key = "BLADESLOT_NAME_" + std::to_string(slot);
        if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key.c_str(), buf, sizeof buf) == 0) name = buf;
        return name;
    }
    lookup(list, ("bladeSlotName" + std::to_string(slot)).c_str(), name, 64);
    return name;
}

// The mode is passed by value, so a change made for one slot does not reach the next row.
void PrintSlotNameRow(uint32_t slot, Layout layout, long mode) {
    std::string line;
    if (layout == Layout::Row) {
        char head[32];
        std::snprintf(head, sizeof head, "   %2d     ", static_cast<int>(slot));
        line = head;
    }
    std::string list(kSlotListSize, '\0');
    const BladeLoc loc{static_cast<uint8_t>(slot), 0};
    // A failed read prints the message in place of the whole row, without its slot number. Nothing
    // is returned, so the caller's loop goes on with the next slot.
    if (MMSGetBladeInfoByClt(list.data(), kSlotListSize, &loc, VelmarGetSidValue()) != 0) {
        VelmarPrint("%s", kNoInformation);
        return;
    }
    const char *values = list.c_str();
    // Two key forms are in use: bladePresent and bladeMasterSlot take this location text, while
    // the name keys take the plain slot number.
    const std::string text = mms_blade_clt_to_str(&loc);
    std::string present, host, dns;
    lookup(values, ("bladePresent" + text).c_str(), present);
    const std::string name = slotName(values, slot, text);
    // Host and DNS name are not looked up for such a sled, so those two columns stay blank.
    if (present == "8") {
        mode = 0; // a storage sled has only its slot name
    } else {
        lookup(values, ("bladeSystemName" + std::to_string(slot)).c_str(), host, 64);
        lookup(values, ("bladeDNSName" + std::to_string(slot)).c_str(), dns, 64);
    }
    // The slot name stands in for a missing host or DNS name just where the mode selects it. The
    // second and third columns print the values as read, so a missing one shows as blank there.
    const std::string &shownHost = host.empty() ? name : host;
    const std::string &shownDns = dns.empty() ? name : dns;
    if (layout == Layout::Row) {
        const std::string *first = mode == 0 ? &name : mode == 1 ? &shownHost : mode == 2 ? &shownDns : nullptr;
        if (first != nullptr) {
            char cells[128];
            // Each cell is padded and cut to 25 characters, so a 30-character name loses its last
            // 5. Three cells and two gaps make 79 characters, which fit the buffer.
            std::snprintf(cells, sizeof cells, "%-25.25s  %-25.25s  %-25.25s", first->c_str(), host.c_str(),
                          dns.c_str());
            line += cells;
        }
    } else {
        line = mode == 0 ? name : mode == 1 ? shownHost : mode == 2 ? shownDns : std::string();
    }
    // A table row already holds its slot number, so this message serves the single layout, when
    // the chosen name is empty or the mode is not 0 to 2.
    if (line.empty()) VelmarPrint("%s", kNoInformation);
    else VelmarPrint("%s", line.c_str());
}

} // namespace

extern "C" {

void **VelmarGetslotnameInit(void) { return getslotname_options.build(); }

void VelmarGetslotnameUninit(void **table) { getslotname_options.release(table); }

VelmarStatus VelmarGetslotname(int argc, char **argv) {
    static char name[] = "getslotname";
    static char *own[] = {name, nullptr};
    // A null argv is traced and then handled as the bare command, which prints the whole table.
    // The name sits in a writable array because argv elements are not const.
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        argc = 1;
        argv = own;
    }
    char modeText[64] = "";
    // The mode is needed by every form of the command, so a failed read ends it before the options
    // are parsed.
    if (VelmarStatus s = GetCfgmgrProperty("BLADESLOT_NAME_usehostname", modeText, sizeof modeText); s != VELMAR_OK) {
        VelmarError("velmar command failed");
        return s;
    }
    const long mode = codeValue(modeText);
    const velmar::OptionTable table(VelmarGetslotnameInit, VelmarGetslotnameUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (getslotname_h->count > 0) {
        // The mode indexes kModeLines, so it must be 0 to 2 here; mode 1 prints "Display Host
        // Name: 1".
        if (mode < 0 || mode > 2) {
            VelmarError("velmar command failed");
            return VELMAR_ERR_FAILED;
        }
        static constexpr const char *kModeLines[] = {"Display Slot Name: %d", "Display Host Name: %d",
                                                     "Display Kyvra DNS Name: %d"};
        VelmarPrint(kModeLines[mode], static_cast<int>(mode));
    }
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    // -i and -h can be combined, giving the mode line and then the name. With -h alone the command
    // stops after the mode line.
    if (getslotname_i->count > 0) {
        const int index = getslotname_i->ival[0];
        // Slots count from 1. Zero and negative numbers are refused before the cast to unsigned,
        // and the highest valid index is the slot count itself.
        if (index <= 0 || static_cast<uint32_t>(index) > slots) {
            VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, static_cast<int>(slots));
            return VELMAR_ERR_SYNTAX;
        }
        PrintSlotNameRow(static_cast<uint32_t>(index), Layout::Single, mode);
    } else if (getslotname_h->count == 0) {
        // The widths must match those in PrintSlotNameRow: "<Slot #>" and two blanks take 10
        // characters, as does the row's number field, and the name columns are 25 wide with two
        // blanks between.
        VelmarPrint("<Slot #>  %-25s  %-25s  %-25s", "<Slot Name>", "<Host Name>", "<Kyvra DNS Name>");
        for (uint32_t slot = 1; slot <= slots; ++slot) PrintSlotNameRow(slot, Layout::Row, mode);
    }
    return VELMAR_OK;
}

VelmarStatus VelmarGetslotnameHelp(void) {
    const int slots = static_cast<int>(_gPlatInfo()->numServerSlots);
    // The note stands between the head line and the usage.
    VelmarPrint("%s", "");
    VelmarPrint("getslotname -- %s", VelmarCommandDescription("getslotname"));
    VelmarPrint("NOTE: Lengthy Slot Name, Host Name and Kyvra DNS Name is truncated when displaying name for all the "
                "slots in the chassis\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getslotname [ -i <slotNum> | -h ]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-i : <slotNum> : where slotNum = 1 to %d", slots);
    VelmarPrint("-h : 0 = display slot name");
    VelmarPrint("-h : 1 = display host name instead of slot name");
    VelmarPrint("-h : 2 = display Kyvra DNS name instead of slot name");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display slot 3's name.");
    VelmarPrint("  velmar getslotname -i 3 \n");
    VelmarPrint("- Display all slots names.");
    VelmarPrint("  velmar getslotname\n");
    VelmarPrint(
        "- Check if Display Slot Name, Host Name or Kyvra DNS name is active (0 = Slot Name, 1 = Host Name, 2 = "
        "Kyvra DNS name).");
    VelmarPrint("  velmar getslotname -h\n");
    return VELMAR_OK;
}

} // extern "C"
