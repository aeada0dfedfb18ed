// Operating-system helpers: the simulated clock, sleeping, terminal keys and controller paths.
#include "os_svc.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store.h"
#include "text_kit.h"

namespace {

// VELMAR_SIM_TIMESCALE scales real waits (0: none); the simulated clock always advances in full.
double timeScale() {
    static double scale = -1;
    if (scale < 0) {
        const char *s = std::getenv("VELMAR_SIM_TIMESCALE");
        scale = s && *s ? std::max(0.0, std::atof(s)) : 1.0;
    }
    return scale;
}

} // namespace

extern "C" {

void OSSleep(uint32_t ms) {
    // A line that waits sees the state move on: its read snapshot is not held across the wait.
    sim::releaseSnapshot();
    sim::advanceClock(ms);
    const double real = ms * timeScale();
    if (real >= 1.0) usleep(static_cast<useconds_t>(std::min(real, 60000.0) * 1000.0));
}

uint32_t OSGetTickCount(void) { return static_cast<uint32_t>(sim::clockMs()); }

uint32_t OSGetTimeDiff(uint32_t from, uint32_t to) { return to - from; }

int getch(void) { return std::getchar(); }

char *plat_path(const char *controllerPath, char *out, uint32_t size) {
    if (controllerPath == nullptr || out == nullptr || size == 0) return nullptr;
    const std::string mapped = sim::hostPath(controllerPath);
    if (mapped.empty() || mapped.size() >= size) return nullptr;
    std::memcpy(out, mapped.c_str(), mapped.size() + 1);
    return out;
}

void plat_line_begin(void) { sim::beginLine(); }

void plat_line_end(void) { sim::endLine(); }

uint32_t plat_state_check(char *text, uint32_t size) {
    std::string cause;
    const uint32_t status = sim::storeState(cause);
    if (text != nullptr && size > 0) textkit::copyBounded(text, size, cause);
    return status;
}

// The simulated flash holds what the chassis facts say: "flash <path> full 1" leaves no room, and the store
// of the configuration changes has "cfgstore chassis freeKB" free.
int CheckFreeSpaceonMountFS(const char *path, const char *, int, int minKiB) {
    if (uint32_t f = sim::fault("CheckFreeSpaceonMountFS")) return static_cast<int>(f);
    if (path == nullptr) return PLAT_ERR_OS_NO_ROOM;
    if (sim::factInt("flash", path, "full", 0) != 0) return PLAT_ERR_OS_NO_ROOM;
    return sim::factInt("cfgstore", "chassis", "freeKB", 4096) < minKiB ? PLAT_ERR_OS_NO_ROOM : 0;
}

void StartedZulResetCfg(void) { sim::journal("event", "configuration reset started"); }

} // extern "C"
