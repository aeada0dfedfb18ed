// Shared pieces of the fuzz targets: a store per family made once and restored before every input, a session,
// and the command line run through the library with its output kept off the terminal.
#ifndef TESTS_FUZZ_FUZZ_COMMON_H
#define TESTS_FUZZ_FUZZ_COMMON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "velmar.h"

namespace vfuzz {

// Makes the template stores (once per process) and keeps standard input and output off the terminal.
void initialize();
// Restores the store of a family ("blade", "storage", "sled") and an empty controller root, and opens a
// session of root (or of the operator, who has basic rights only).
void restore(const std::string &family, bool operatorUser);
// Runs one command line (the subcommand and its words) on an interface.
VelmarStatus runLine(const std::vector<std::string> &words, uint32_t interfaceKind);
// The host path of a controller file of the restored chassis.
std::string controllerFile(const std::string &controllerPath);
// Splits the bytes into words at every line end.
std::vector<std::string> splitWords(const uint8_t *data, size_t size);

} // namespace vfuzz

#endif
