// Panel and status service: the presence words of the I/O control panel and of the front LCD panel.
#include "panel_status.h"

#include "store.h"

namespace {

// The stored word of a panel ("panel" facts, field "status"); unreadable when the fact is missing.
uint32_t panelWord(const char *op, const char *id, uint32_t unreadable) {
    if (uint32_t f = sim::fault(op)) return f;
    auto v = sim::fact("panel", id, "status");
    if (!v) return unreadable;
    return static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
}

} // namespace

extern "C" {

uint32_t GetIoControlPanelStatus(void) {
    return panelWord("GetIoControlPanelStatus", "io", PANEL_IO_STATUS_UNREADABLE);
}

uint32_t GetLcdFrontPanelStatus(void) {
    return panelWord("GetLcdFrontPanelStatus", "lcd", PANEL_LCD_STATUS_UNREADABLE);
}

// The LCD panel is there when its word reads and is not 0.
int ZHCIsLCDPresent(void) {
    const uint32_t word = panelWord("ZHCIsLCDPresent", "lcd", PANEL_LCD_STATUS_UNREADABLE);
    return word != 0 && word != PANEL_LCD_STATUS_UNREADABLE ? 1 : 0;
}

} // extern "C"
