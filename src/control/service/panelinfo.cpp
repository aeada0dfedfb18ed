// panelinfo: presence and health of the I/O control panel and of the front LCD panel.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "panel_status.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {

// Prints a small table whose rows and columns are both driven by null-terminated arrays.
// VelmarPanelinfo checks the options, builds the heading from the column array, then reads one
// status for each panel row and derives both the presence and the health cell from it. Each output
// line is put together by addCell, which keeps the columns aligned.
typedef struct PanelColumn {
    const char *header;
} PanelColumn;

// One panel row: the bit selects which status reader is called, and the columns say which cells
// are printed. A null name ends the array.
typedef struct PanelInfoEntry {
    const char *name;
    uint8_t panelBit;
    const PanelColumn *columns;
} PanelInfoEntry;

VELMAR_API extern const PanelColumn PanelTable[];
VELMAR_API extern const PanelInfoEntry panelinfoTable[];

// The heading texts are also the keys by which the row loop picks a cell's content. A heading
// changed here alone would still be printed, but its cell would drop out of every row and later
// cells would move left.
const PanelColumn PanelTable[] = {{"<module>"}, {"<presence>"}, {"<health>"}, {nullptr}};
const PanelInfoEntry panelinfoTable[] = {
    {"IO-Panel", 0x01, PanelTable},
    {"LCD-Panel", 0x02, PanelTable},
    {nullptr, 0, nullptr},
};

} // extern "C"

#define PANELINFO_OPTIONS(OPT)                                                                                         \
    OPT(arg_lit, panelinfo_option_s, arg_lit0("s", nullptr, "status"))                                                 \
    OPT(arg_str, panelinfo_option_p, arg_str0("p", nullptr, "password", nullptr))
VELMAR_OPTION_TABLE(panelinfo, PANELINFO_OPTIONS, 20)

namespace {

constexpr int kCellWidth = 16;
constexpr size_t kLineSize = 512;
constexpr uint8_t kIoPanel = 0x01, kLcdPanel = 0x02;

// Appends one cell, left-aligned in 16 characters, to a line of at most 511 characters.
void addCell(std::string &line, const char *text) {
    char cell[kLineSize];
    // The width is a minimum: "OK" is padded with 14 spaces, while a text longer than 16
    // characters is kept and pushes the following cells to the right.
    std::snprintf(cell, sizeof cell, "%-*s", kCellWidth, text);
    line += cell;
    if (line.size() >= kLineSize) line.resize(kLineSize - 1);
}

// Names the same status that the presence cell uses, so status 0 gives "Not Present" together with
// "N/A".
const char *health(uint32_t status) {
    switch (status) {
    case 0: return "N/A";
    case 1: return "OK";
    case 2: return "NOT OK";
    default: return "Unknown";
    }
}

} // namespace

extern "C" {

void **VelmarPanelinfoInit(void);
void VelmarPanelinfoUninit(void **table);

void **VelmarPanelinfoInit(void) { return panelinfo_options.build(); }
void VelmarPanelinfoUninit(void **table) { panelinfo_options.release(table); }

VelmarStatus VelmarPanelinfo(int argc, char **argv) {
    if (argv == nullptr || argc <= 1) return velmar::service::syntaxError();
    velmar::OptionTable table(VelmarPanelinfoInit, VelmarPanelinfoUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    // The -s flag selects nothing further, but it is required. A missing password, a wrong one and
    // a missing -s all give the same syntax error.
    if (panelinfo_option_p->count == 0 || !velmar::service::codeMatches(panelinfo_option_p->sval[0]) ||
        panelinfo_option_s->count == 0)
        return velmar::service::syntaxError();

    std::string header;
    // The heading comes from PanelTable and the cells from each row's own column pointer; they
    // line up because both rows point to that same table.
    for (const PanelColumn *c = PanelTable; c->header != nullptr; ++c) addCell(header, c->header);
    VelmarPrint("%s", header.c_str());
    for (const PanelInfoEntry *row = panelinfoTable; row->name != nullptr; ++row) {
        // A row whose bit belongs to neither panel has no status reader and is skipped.
        if ((row->panelBit & (kIoPanel | kLcdPanel)) == 0) continue;
        const uint32_t status = (row->panelBit & kIoPanel) ? GetIoControlPanelStatus() : GetLcdFrontPanelStatus();
        // One variable holds the status of either reader, so it is compared with the unreadable
        // code of both. Rows printed before this point stay on the output.
        if (status == PANEL_LCD_STATUS_UNREADABLE || status == PANEL_IO_STATUS_UNREADABLE) {
            // The listing stops here; a panel that cannot be read fails the command.
            VelmarError("Failed to get IO panel and LCD panel presence info.");
            return VELMAR_ERR_FAILED;
        }
        std::string line;
        for (const PanelColumn *c = row->columns; c->header != nullptr; ++c) {
            const std::string_view h = c->header;
            if (h == "<module>") addCell(line, row->name);
            else if (h == "<presence>") addCell(line, status == 0 ? "Not Present" : "Present");
            else if (h == "<health>") addCell(line, health(status));
        }
        VelmarPrint("%s", line.c_str());
    }
    return VELMAR_OK;
}

} // extern "C"
