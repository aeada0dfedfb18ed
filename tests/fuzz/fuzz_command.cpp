// Fuzz target: the argument vectors of any command-table rows, on each family, interface and user, one line
// or a few lines run one after another in one process (the input form is vfuzz::CommandInput). A first word
// "#<n>" names row n of the command table (modulo its length), so that every row is reached whatever its name.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vfuzz::CommandInput in;
    if (!vfuzz::beginCommandInput(data, size, in)) return 0;
    for (std::vector<std::string> &words : in.lines) {
        if (!words.empty() && words[0].size() > 1 && words[0][0] == '#') {
            static const size_t rows = rowCount();
            words[0] = velmarCommandTable[std::strtoul(words[0].c_str() + 1, nullptr, 10) % rows].name;
        }
        vfuzz::runLine(words, in.interfaceKind);
    }
    vfuzz::finishInput();
    return 0;
}
