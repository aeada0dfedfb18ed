/* Command runner: programs run on the controller with the controller's rights. */
#ifndef PLATFORM_CMD_RUNNER_H
#define PLATFORM_CMD_RUNNER_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs path with the argument vector (ended by a null entry); returns its exit status and, when out is
 * given, a stream of its output that the caller reads to the end and closes (fclose). */
int execv_rpc(const char *path, char *const argv[], FILE **out);
/* The same under a session, with the output returned as a stream (mode "r"). */
FILE *popen_rpc(uint32_t sid, const char *path, char *const argv[], const char *mode);
/* Hands the calling process over to path with the argument vector (ended by a null entry), standard error
 * joined to standard output: the program owns the terminal from then on. On the controller a hand-over that
 * succeeds does not return; the simulation records it and returns 0. -1 (errno set) when the program cannot
 * be started. */
int execv_handover(const char *path, char *const argv[]);
/* Runs a fixed command line of the controller (no outside text) and returns its exit status. */
int zul_sys_cmd(const char *line);
int system_rpc(const char *line);

#ifdef __cplusplus
}
#endif

#endif
