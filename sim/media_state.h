// States of the extended storage media, the servers' remote media and the storage-array blades, shared by
// the simulated services that change them (sim/nvext_svc.cpp, sim/blade_media.cpp) and by the configuration
// manager and the command runner that reach them.
#ifndef SIM_MEDIA_STATE_H
#define SIM_MEDIA_STATE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"

namespace sim {

// A write of the extended storage's enable key (SDCARD_extcfg_enabled): activation, deactivation and the
// change between standalone and redundant use, as the extended storage service carries them out. None for
// every other key (the configuration manager writes it itself).
std::optional<uint32_t> nvextEnableWrite(std::string_view key, std::string_view value);
// The output of the extended storage service script for its arguments (argv[0] the script).
std::string nvextServiceScript(const std::vector<std::string> &args);

// Action 0x15 of bm_blade_actions_clt: a remote image request for the server at the location.
uint32_t remoteImageAction(const BladeLoc *loc, uint32_t sid, const char *data, uint32_t length);
// The configuration fields of the kind 0x20 record of a storage-array blade's slot.
void storageArrayConfigInfo(uint32_t slot, StorageArrayConfig &config);

// Hexadecimal text of bytes and back (salts and hashes kept in facts).
std::string hexOf(std::string_view bytes);
std::string bytesOfHex(std::string_view hex);

} // namespace sim

#endif
