// Fuzz target: the argument vector of any command-table row, on each family, interface and user.
//
// Input: one selector byte (family = b % 3, interface = b / 3 % 2: firmware or remote, user = b / 6 % 2: root or
// the operator), then the words of the command line, each ended by a line end. A first word "#<n>" names row n
// of the command table (modulo its length), so that every row is reached whatever its name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "velmar.h"

namespace {

size_t rowCount() {
    size_t n = 0;
    while (velmarCommandTable[n].name != nullptr) ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vfuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8_t selector = data[0];
    static const char *const kFamilies[] = {"blade", "storage", "sled"};
    std::vector<std::string> words = vfuzz::splitWords(data + 1, size - 1);
    if (!words.empty() && words[0].size() > 1 && words[0][0] == '#') {
        static const size_t rows = rowCount();
        words[0] = velmarCommandTable[std::strtoul(words[0].c_str() + 1, nullptr, 10) % rows].name;
    }
    vfuzz::restore(kFamilies[selector % 3], (selector / 6) % 2 == 1);
    vfuzz::runLine(words, (selector / 3) % 2 == 0 ? VELMAR_IF_FIRMWARE : VELMAR_IF_REMOTE);
    return 0;
}
