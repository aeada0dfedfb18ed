// The TFTP servers of the simulated network, shared by the runner's TFTP client and the I/O module service.
// No traffic leaves this machine: a server's files are facts "tftp <host>|<path>" (field content: the file's
// bytes); a host that does not answer is "host <host> reachable 0".
#ifndef SIM_TFTP_SIM_H
#define SIM_TFTP_SIM_H

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// The bytes of a file a server holds, whether or not the host answers now (no transfer, nothing recorded).
std::optional<std::string> tftpFile(const std::string &host, const std::string &path);
// 0 and the file's bytes, or PLAT_ERR_TRANSFER_FAILED when the host does not answer or has no such file.
uint32_t tftpFetch(const std::string &host, const std::string &path, std::string &bytes);
// Writes a file of the controller (a controller path) privately (0600) under a temporary name that is renamed
// at the end; false when the path is not a plain file path inside the controller root or the write fails.
bool writeControllerFile(const std::string &controllerPath, const std::string &bytes);
// Reads a plain file of the controller (a controller path inside the root, never through a symbolic link); false
// when there is none or it cannot be read.
bool readControllerFile(const std::string &controllerPath, std::string &bytes);

} // namespace sim

#endif
