// Fuzz targets of the file imports: the configuration group file (config -f), the INI file of set -f and the
// XML configuration file of set -f -t xml. Built once per kind (VELMAR_FUZZ_IMPORT: 0 group file, 1 INI,
// 2 XML). Input: one selector byte (family = b % 3, check-only run when b / 3 % 2 is 1), then the file.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "store.h"
#include "velmar.h"

#ifndef VELMAR_FUZZ_IMPORT
#error "VELMAR_FUZZ_IMPORT names the kind of file"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 64 * 1024) return 0;
    const uint8_t selector = data[0];
    [[maybe_unused]] const bool checkOnly = (selector / 3) % 2 == 1;
    vfuzz::restore(vfuzz::kFamilies[selector % vfuzz::kFamilyCount], vfuzz::User::kRoot);
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<std::string> words;
#if VELMAR_FUZZ_IMPORT == 2
    sim::setFact("sharefile", "10.0.0.9:/share|in.xml", "data", file);
    words = {"set", "-f", "in.xml", "-t", "xml", "-l", "10.0.0.9:/share"};
#else
    std::ofstream(vfuzz::controllerFile("/fwupd/in.txt"), std::ios::binary) << file;
    words = {VELMAR_FUZZ_IMPORT == 0 ? "config" : "set", "-f", "in.txt"};
    if (checkOnly) words.push_back("-c");
    if (VELMAR_FUZZ_IMPORT == 0 && selector / 6 % 2 == 1) words.push_back("-p");
#endif
    vfuzz::runLine(words, VELMAR_IF_REMOTE);
    vfuzz::finishInput();
    return 0;
}
