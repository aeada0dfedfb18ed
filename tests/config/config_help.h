// Texts that the config and getconfig helps share, as the tests expect them byte for byte.
#ifndef TESTS_CONFIG_CONFIG_HELP_H
#define TESTS_CONFIG_CONFIG_HELP_H

#include <string>

namespace vtest {

// The rule that opens a section of a help: an empty line, 79 dashes, an empty line.
inline std::string helpRule() { return "\n" + std::string(79, '-') + "\n\n"; }

// The -m lines of a sled chassis of four server slots that takes storage sleds.
inline std::string sledModuleHelpLines() {
    return "-m : <module> : must be one of the following values:\n"
           "     server-<n> : where n = 1 to 4\n"
           "     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
           "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"
           "     storage-<n> : where n = 1 to 4\n"
           "     NOTE : only available for cfgRemoteHosts, cfgZulTuning, cfgSerial,\n"
           "     cfgSessionManagement, cfgLanNetworking, or cfgIPv6LanNetworking\n";
}

} // namespace vtest

#endif
