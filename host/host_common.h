// Shared pieces of the host programs.
#ifndef HOST_COMMON_H
#define HOST_COMMON_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// The statuses of the host's own failures, apart from every status a command answers (0x62xx and the platform's),
// so that a script tells them apart; such a run exits with 2.
enum HostStatus : uint32_t {
    kHostUsage = 0x6F01,       // the host's own options are malformed, or no subcommand is given
    kHostNoPassword = 0x6F02,  // velmar-remote: VELMAR_PASSWORD is unset or empty
    kHostLoginFailed = 0x6F03, // the user is unknown or disabled, or the password is wrong
    kHostStateBroken = 0x6F04, // the controller's state (the chassis store) cannot be used
    kHostUpload = 0x6F05,      // a client file could not be read or placed on the controller
    kHostDownload = 0x6F06,    // a controller file to bring to the client is missing or cannot be read
    kHostClientWrite = 0x6F07, // a client file (a download, the chunked output) cannot be written
};
constexpr bool isHostStatus(uint32_t status) { return status >= kHostUsage && status <= kHostClientWrite; }

// Ends a run: writes the full status ("0x%08X\n") to the file named by VELMAR_STATUS_FILE, when that is set, and
// answers the process exit code: 0 for success, 2 for a host status, 1 for any other. A status file that cannot
// be written is reported on standard error and makes the exit code 2 (the file may hold an older status).
int finish(const char *program, uint32_t status);
// Prints "<program>: <message>" on standard error and ends the run with a host status.
[[gnu::format(printf, 3, 4)]] int fail(const char *program, HostStatus status, const char *format, ...);
// The status of a command line once its output has been handed to standard output: the command's own status,
// or VELMAR_ERR_FILE_WRITE (with a line on standard error) when the command succeeded but what it printed did
// not all reach standard output (a full disk, a closed pipe). A command that failed is followed by the store's cause
// on standard error ("<program>: <cause>": busy with another process's write, full, read-only, ...), when the store
// names one.
uint32_t outputStatus(uint32_t status, const char *program);
// Writes a whole text to standard output in one write (more only when a pipe takes part of it).
void writeWhole(const char *text);
// Copies the rest of a stream into another; false when a read or a write failed.
bool copyStream(std::FILE *in, std::FILE *out);

// Where a copy between the client and the controller failed: 0 and nothing, or the error number and the side.
struct CopyResult {
    int error = 0;
    bool atSource = false;
    explicit operator bool() const { return error == 0; }
};
// Copies a file to a private file (made under a temporary name beside the target and renamed when complete, so
// that a symbolic link planted at the target is replaced, never followed). A controller source is opened without
// following a link and must be a plain file.
CopyResult copyFile(const std::string &from, const std::string &to, bool controllerSource);
// 0 when a client file can be written at path (its directory exists and is writable, and the path is no
// directory), else the error number.
int clientWritable(const std::string &path);
// 0 when a client file can be read, else the error number.
int clientReadable(const std::string &path);

// When the controller's state cannot be used, or failed since it was last checked (a write on a full file system),
// prints the cause (as "<program>: <cause>") and answers true.
bool stateBroken(const char *program);
// Maps a controller path to where it lives on this machine (empty for a path the controller refuses).
std::string controllerPath(const std::string &path);
// The same for a file of the transfer directory ("/fwupd/<name>"); empty for any other path.
std::string transferPath(const std::string &path);
// True for a plain file name: not empty, no "/", not "." or "..".
bool plainName(const std::string &name);

} // namespace host

#endif
