// Check of the fuzz harness (run by CI before the fuzz targets): every store and session a target's input begins
// with is restored whole while a timer signal arrives often. libFuzzer's own timer signal has a handler that does
// not restart interrupted system calls; a restore that lost its template copy to one opened a store seeded anew,
// in which the operator-level user does not exist, and stopped the run ("no session of poweruser"). A failed
// restore ends this program through the harness's own failure.
#include <signal.h>
#include <sys/time.h>

#include <cstdio>

#include "fuzz_common.h"

namespace {

void onTimer(int) {}

} // namespace

int main() {
    vfuzz::initialize();
    struct sigaction action {};
    action.sa_handler = onTimer; // no SA_RESTART, as libFuzzer's
    sigaction(SIGALRM, &action, nullptr);
    const itimerval every{{0, 50}, {0, 50}}; // 50 microseconds
    setitimer(ITIMER_REAL, &every, nullptr);
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round)
        for (const char *family : vfuzz::kFamilies)
            for (int user = 0; user < vfuzz::kUserCount; ++user) vfuzz::restore(family, static_cast<vfuzz::User>(user));
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    std::fprintf(stderr, "fuzz_restore_check: %d restores whole\n", kRounds * vfuzz::kFamilyCount * vfuzz::kUserCount);
    return 0;
}
