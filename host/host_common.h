// Shared pieces of the host programs.
#ifndef HOST_COMMON_H
#define HOST_COMMON_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// Writes the full status ("0x%08X\n") to the file named by VELMAR_STATUS_FILE, when that is set.
void reportStatus(uint32_t status);
// The process exit code of a status: 0 for success, 1 otherwise.
int exitCode(uint32_t status);
// Writes a whole text to standard output in one write (more only when a pipe takes part of it).
void writeWhole(const char *text);
// Copies the rest of a stream into another; false when a read or a write failed.
bool copyStream(std::FILE *in, std::FILE *out);
// Copies a file; false when either side cannot be opened.
bool copyFile(const std::string &from, const std::string &to);
// Maps a controller path to where it lives on this machine.
std::string controllerPath(const std::string &path);

} // namespace host

#endif
