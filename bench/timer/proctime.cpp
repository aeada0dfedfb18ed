// velmar-proctime: runs one program and prints the microseconds of wall-clock time from just before it is
// started to just after it has been reaped, so that a benchmark script times the process itself and not the
// shell's own fork around it. The program inherits the environment; its standard output and error go to
// /dev/null. The exit status is the program's (125 when it could not be started or did not exit).
//
//   velmar-proctime [--] PROGRAM [ARG...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char **environ;

int main(int argc, char **argv) {
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: velmar-proctime [--] PROGRAM [ARG...]\n");
        return 125;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[first], &actions, nullptr, argv + first, environ);
    int status = 0;
    const bool reaped = rc == 0 && waitpid(pid, &status, 0) == pid;
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    if (!reaped) {
        std::fprintf(stderr, "velmar-proctime: %s could not be started: %s\n", argv[first], std::strerror(rc));
        return 125;
    }
    const long long us = (end.tv_sec - start.tv_sec) * 1000000LL + (end.tv_nsec - start.tv_nsec) / 1000;
    std::printf("%lld\n", us);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
