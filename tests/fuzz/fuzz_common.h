// Shared pieces of the fuzz targets: a store per family made once and restored before every input, a session,
// the command line run through the library with its output kept off the terminal, and the input form of the
// command-line targets (which the seed generator writes with the same functions).
#ifndef TESTS_FUZZ_FUZZ_COMMON_H
#define TESTS_FUZZ_FUZZ_COMMON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "velmar.h"

namespace vfuzz {

// The users an input runs as: the default administrator (every privilege), the profiles' basic user (login
// only) and an operator-level user (login, clearing logs, chassis and server control, test alerts), whom the
// template stores hold in addition.
enum class User : int { kRoot, kBasic, kOperator };
constexpr int kUserCount = 3;
constexpr const char *kFamilies[] = {"blade", "storage", "sled"};
constexpr int kFamilyCount = 3;
constexpr int kInterfaceCount = 2;
// Every combination of family, interface and user is one selector value below this.
constexpr int kSelectorCount = kFamilyCount * kInterfaceCount * kUserCount;

// Makes the template stores (once per process) and keeps standard input and output off the terminal; every
// target's LLVMFuzzerInitialize (defined with these functions) calls it.
void initialize();
// Restores the store of a family ("blade", "storage", "sled") and an empty controller root, and opens a
// session of the user.
void restore(const std::string &family, User user);
// Ends an input: waits for the processes its commands started (a child that finishes an action in the
// background, as chassisaction's on the remote interface) before anything replaces the store they work on.
void finishInput();
// Runs one command line (the subcommand and its words) on an interface.
VelmarStatus runLine(const std::vector<std::string> &words, uint32_t interfaceKind);
// The host path of a controller file of the restored chassis.
std::string controllerFile(const std::string &controllerPath);
// Splits the bytes into words at every line end.
std::vector<std::string> splitWords(const uint8_t *data, size_t size);

// A command-line input: one selector byte (family = b % 3, interface = b / 3 % 2: firmware or remote,
// user = b / 6 % 3: root, the basic user or the operator-level user), then the words of the command lines,
// each word ended by a line end. A word that is a single NUL byte (no argument can hold one) ends a command
// line and begins the next, run in the same process and session on the store the earlier lines left.
struct CommandInput {
    const char *family;
    uint32_t interfaceKind;
    User user;
    std::vector<std::vector<std::string>> lines;
};
constexpr size_t kMaxLines = 4; // lines after the fourth are not run
CommandInput decodeCommandInput(const uint8_t *data, size_t size);
// Decodes a command-line input and restores the store and session it runs with; false (nothing done) for an
// empty input or one over 4096 bytes.
bool beginCommandInput(const uint8_t *data, size_t size, CommandInput &in);
// The argument vector of the words (pointers into them, ended by a null pointer).
std::vector<char *> argvOf(std::vector<std::string> &words);
// The input of a selector value and command lines, as decodeCommandInput reads it.
std::string encodeCommandInput(int selector, const std::vector<std::vector<std::string>> &lines);

} // namespace vfuzz

#endif
