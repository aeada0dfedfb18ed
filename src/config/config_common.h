// Small pieces shared by the commands of the configuration subsystem (configuration, sessions,
// certificates, keys, directory tests) on top of the command kit.
#ifndef VELMAR_CONFIG_CONFIG_COMMON_H
#define VELMAR_CONFIG_CONFIG_COMMON_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "os_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"

namespace velmar::cfgcmd {

// Where a controller file lives ("/fwupd/x" and other absolute controller paths); other names unchanged.
inline std::string controllerFile(const char *path) {
    if (path == nullptr) return {};
    if (path[0] != '/') return path;
    char out[4096];
    return plat_path(path, out, sizeof out) ? std::string(out) : std::string();
}

// An index read from its text as a leading decimal number, range-checked before it is narrowed: a number
// beyond 16 bits (or below 0) becomes 0xFFFE, which every group refuses, never another instance.
inline uint16_t indexNumber(long long number) {
    return number < 0 || number > 0xFFFF ? uint16_t{0xFFFE} : static_cast<uint16_t>(number);
}
inline uint16_t indexNumber(const char *text) {
    return text == nullptr ? uint16_t{0} : indexNumber(std::strtoll(text, nullptr, 10));
}

// The capability bit of the platform record for a chassis that takes storage sleds.
inline constexpr uint32_t kStorageSledCapability = 0x10u;
inline bool storageSledsSupported() { return (_gPlatInfo()->capabilities & kStorageSledCapability) != 0; }

// The refusal of cfgStorageModule without -m storage-<n> (config and getconfig).
inline VelmarStatus storageModuleRequired() {
    VelmarError("Invalid syntax. This group requires -m storage-n option to be specified.");
    return VELMAR_ERR_SYNTAX;
}

// The description of a command's row, for the helps whose head is not the kit's printHelpHead.
inline const char *rowDescription(const char *name) { return VelmarRowDescription(VelmarCommandRow(name)); }

// The error line "The syntax of the command specified is not correct." and its status.
inline VelmarStatus syntaxError() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// The privilege error line and its status.
inline VelmarStatus privilegeError() {
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

// The examples of a help: each a description line and its command line.
template <size_t N>
void printExamples(const char *const (&examples)[N][2]) {
    for (const auto &e : examples) {
        VelmarPrint("%s", e[0]);
        VelmarPrint("%s", e[1]);
    }
}

// The -m lines of the config and getconfig helps: the server names of this chassis, the storage sleds where
// it takes them, and the groups the option serves.
void printModuleOptionLines();

} // namespace velmar::cfgcmd

#endif
