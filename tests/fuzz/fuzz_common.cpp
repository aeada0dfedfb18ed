#include "fuzz_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "session_mgr.h"
#include "sim.h"
#include "store.h"
#include "velmar_output.h"

namespace fs = std::filesystem;

namespace vfuzz {
namespace {

std::string gDir;

std::string templateOf(const std::string &family) { return gDir + "/template-" + family + ".db"; }

} // namespace

void initialize() {
    if (!gDir.empty()) return;
    char tmpl[] = "/tmp/velmar-fuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    gDir = tmpl;
    setenv("VELMAR_SIM_TIMESCALE", "0", 1);
    setenv("VELMAR_SIM_ROOT", (gDir + "/root").c_str(), 1);
    unsetenv("REMOTE_ADDR");
    // Prompts read an empty standard input; what the commands print goes nowhere.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        ::close(null);
    }
    for (const char *family : {"blade", "storage", "sled"}) {
        if (sim_open(templateOf(family).c_str(), family) != 0) std::abort();
        sim_close(); // the last close folds the WAL into the store file
    }
    // Registered after the store's own state was made, so it runs before that state is destroyed.
    std::atexit([] {
        sim_close();
        std::error_code ec;
        fs::remove_all(gDir, ec); // the stores and root of this run
    });
}

void restore(const std::string &family, bool operatorUser) {
    sim_close();
    const std::string work = gDir + "/work.db";
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm"}) fs::remove(work + suffix, ec);
    fs::copy_file(templateOf(family), work, fs::copy_options::overwrite_existing, ec);
    fs::remove_all(gDir + "/root", ec);
    if (sim_open(work.c_str(), family.c_str()) != 0) std::abort();
    uint32_t sid = 0, priv = 0;
    if (ssn_open_local(operatorUser ? "operator" : "root", &sid, &priv) != 0) std::abort();
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);
    VelmarSetCapability(0);
    VelmarSetRemoteVelmarCmd("");
}

VelmarStatus runLine(const std::vector<std::string> &words, uint32_t interfaceKind) {
    std::vector<std::string> copy = {"velmar"};
    copy.insert(copy.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    static char buffer[256 * 1024];
    buffer[0] = '\0';
    VelmarSetOutputBuffer(buffer, sizeof buffer);
    if (!words.empty()) VelmarSetRemoteVelmarCmd(words[0].c_str());
    const VelmarStatus status = VelmarMain(static_cast<int>(copy.size()), argv.data(), interfaceKind);
    VelmarSetOutputBuffer(nullptr, 0);
    return status;
}

std::string controllerFile(const std::string &controllerPath) { return sim::hostPath(controllerPath); }

std::vector<std::string> splitWords(const uint8_t *data, size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() || size == 0 || data[size - 1] == '\n') words.push_back(word);
    return words;
}

} // namespace vfuzz
