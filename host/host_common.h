// Shared pieces of the host programs.
#ifndef HOST_COMMON_H
#define HOST_COMMON_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// Writes the full status ("0x%08X\n") to the file named by VELMAR_STATUS_FILE, when that is set.
void reportStatus(uint32_t status);
// The status of a command line once its output has been handed to standard output: the command's own status,
// or VELMAR_ERR_FILE_WRITE (with a line on standard error) when the command succeeded but what it printed did
// not all reach standard output (a full disk, a closed pipe).
uint32_t outputStatus(uint32_t status, const char *program);
// The process exit code of a status: 0 for success, 1 otherwise.
int exitCode(uint32_t status);
// Writes a whole text to standard output in one write (more only when a pipe takes part of it).
void writeWhole(const char *text);
// Copies the rest of a stream into another; false when a read or a write failed.
bool copyStream(std::FILE *in, std::FILE *out);
// Copies a file; false when either side cannot be opened.
bool copyFile(const std::string &from, const std::string &to);
// When the controller's state cannot be used, or failed since it was last checked (a write on a full file system),
// prints the cause on standard error (as "<program>: <cause>") and answers the state's status; else 0. A command
// that failed keeps its own message and status: this only adds why.
uint32_t printStateCause(const char *program);
// When the controller's state cannot be used, prints the cause, reports the status and answers true.
bool stateBroken(const char *program);
// Maps a controller path to where it lives on this machine (empty for a path the controller refuses).
std::string controllerPath(const std::string &path);
// The same for a file of the transfer directory ("/fwupd/<name>"); empty for any other path.
std::string transferPath(const std::string &path);

} // namespace host

#endif
