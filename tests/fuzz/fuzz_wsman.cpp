// Fuzz target: the exported wsman entry point, which no command-table row reaches and a host calls directly,
// with the argument words after "wsman" (the input form is vfuzz::CommandInput; each line is one call).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "velmar_handlers.h"
#include "velmar_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vfuzz::CommandInput in;
    if (!vfuzz::beginCommandInput(data, size, in)) return 0;
    static char buffer[256 * 1024];
    for (std::vector<std::string> &words : in.lines) {
        words.insert(words.begin(), "wsman");
        std::vector<char *> argv = vfuzz::argvOf(words);
        // As a host does: the output context and the host's buffer, then the entry point.
        VelmarSetOutputContext(in.interfaceKind);
        VelmarSetRemoteVelmarCmd("wsman");
        buffer[0] = '\0';
        VelmarSetOutputBuffer(buffer, sizeof buffer);
        VelmarWsman(static_cast<int>(argv.size()) - 1, argv.data());
        VelmarSetOutputBuffer(nullptr, 0);
    }
    vfuzz::finishInput();
    return 0;
}
