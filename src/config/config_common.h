// Small pieces shared by the commands of the configuration subsystem (configuration, sessions,
// certificates, keys, directory tests) on top of the command kit.
#ifndef VELMAR_CONFIG_CONFIG_COMMON_H
#define VELMAR_CONFIG_CONFIG_COMMON_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"

namespace velmar::cfgcmd {

// The transfer directory, through which files travel between a remote client and the controller.
inline constexpr std::string_view kTransferDir = "/fwupd/";

// Where a controller file lives ("/fwupd/x" and other absolute controller paths, through the one path
// function); a name without a directory is a file of the transfer directory. Empty for a refused path.
inline std::string controllerFile(const char *path) {
    if (path == nullptr || *path == '\0') return {};
    const std::string controller = path[0] == '/' ? std::string(path) : std::string(kTransferDir) + path;
    char out[4096];
    return plat_path(controller.c_str(), out, sizeof out) ? std::string(out) : std::string();
}

// The file a file option names: a plain name (no "/", not "." or "..", no control character) or the same name
// in the transfer directory ("/fwupd/<name>") is that file of the transfer directory; any other name is
// refused (empty).
inline std::string transferFile(const char *name) {
    if (name == nullptr || textkit::hasControl(name)) return {};
    std::string_view n = name;
    if (n.substr(0, kTransferDir.size()) == kTransferDir) n.remove_prefix(kTransferDir.size());
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string_view::npos) return {};
    return controllerFile(std::string(n).c_str());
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
