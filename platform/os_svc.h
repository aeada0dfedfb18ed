/* Operating-system helpers of the controller. */
#ifndef PLATFORM_OS_SVC_H
#define PLATFORM_OS_SVC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Waits ms milliseconds of the controller's clock; what other processes changed meanwhile is seen after it. */
void OSSleep(uint32_t ms);
uint32_t OSGetTickCount(void);
uint32_t OSGetTimeDiff(uint32_t from, uint32_t to);
/* One key from the controlling terminal (standard input when there is none). */
int getch(void);

/* Maps a controller path ("/fwupd/x", "/tmp/x") to where the file lives; on the controller itself the
 * mapping is the identity. The one path function: a path that is not absolute or that would leave the
 * controller root (a ".." component, a symbolic link below the root) is refused. Writes at most size - 1
 * characters; returns out, or null when the path is refused or does not fit. */
char *plat_path(const char *controllerPath, char *out, uint32_t size);
/* 0 when the controller's state can be read and written; else a status, with the cause (a full file system, a
 * read-only or unreadable store) written into text (at most size - 1 characters). */
uint32_t plat_state_check(char *text, uint32_t size);
/* A command line begins and ends (pairs nest): what the line reads of the controller's state is one consistent
 * view, taken at its first read and renewed after each write and wait of the line. */
void plat_line_begin(void);
void plat_line_end(void);
/* Checks the free space of the file system holding path; 5 when there is no room for what needs to be
 * written there. */
int CheckFreeSpaceonMountFS(const char *path, const char *mountPoint, int flags, int minKiB);
/* Announces that a reset of the configuration to its defaults begins. */
void StartedZulResetCfg(void);

#ifdef __cplusplus
}

/* One command line of the platform for as long as it lives. */
struct PlatformLine {
    PlatformLine() { plat_line_begin(); }
    ~PlatformLine() { plat_line_end(); }
    PlatformLine(const PlatformLine &) = delete;
    PlatformLine &operator=(const PlatformLine &) = delete;
};
#endif

#endif
