// Panel and status service: the presence words of the I/O control panel and of the front LCD panel, and the
// control panel's version file, which the platform writes when the controller starts (profile section
// controlPanel: {"version": ...}).
#include "panel_status.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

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

namespace sim {

// Writes /tmp/cpversion.txt of the controller root: the control panel's version, one line.
bool seedControlPanelVersionHook(const nlohmann::json &profile) {
    auto it = profile.find("controlPanel");
    if (it == profile.end() || !it->contains("version")) return true;
    const std::string path = hostPath("/tmp/cpversion.txt");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << (*it)["version"].get<std::string>() << "\n";
    return true; // a panel file that cannot be written leaves the report without the panel's version
}

} // namespace sim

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
