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

extern "C" {

// A wait of ms on the simulated clock. With a scale s > 0 (VELMAR_SIM_TIMESCALE) the clock follows this machine's
// clock times s, so the wait lasts ms / s here (at most a minute; the clock is then moved on by what is left);
// with 0 the clock is moved on at once.
void OSSleep(uint32_t ms) {
    // A line that waits sees the state move on: its read snapshot is not held across the wait.
    sim::releaseSnapshot();
    const double scale = sim::clockScale();
    if (scale <= 0) {
        sim::advanceClock(ms);
        return;
    }
    const int64_t until = sim::clockMs() + ms;
    const double real = std::min(ms / scale, 60000.0);
    if (real >= 1.0) usleep(static_cast<useconds_t>(real * 1000.0));
    if (const int64_t now = sim::clockMs(); now < until) sim::advanceClock(until - now);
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
