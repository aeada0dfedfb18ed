#include "fuzz_common.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "plat_status.h"
#include "session_mgr.h"
#include "sim.h"
#include "store.h"
#include "velmar_output.h"

namespace fs = std::filesystem;

namespace vfuzz {
namespace {

std::string gDir;

std::string templateOf(const std::string &family) { return gDir + "/template-" + family + ".db"; }

constexpr int kOperatorIndex = 3; // the profiles hold users 1 and 2
constexpr const char *kOperatorName = "poweruser";
constexpr uint32_t kOperatorPrivileges = VELMAR_PRIV_BASIC | VELMAR_PRIV_CLEAR_LOGS | VELMAR_PRIV_CHASSIS_CONTROL |
                                         VELMAR_PRIV_SERVER_ADMIN | VELMAR_PRIV_TEST_ALERTS;
const std::string kLineBreak(1, '\0');

} // namespace

void initialize() {
    if (!gDir.empty()) return;
    // Stores and roots on a memory file system where there is one: every input rewrites the store, and a
    // disk's syncs would take most of the time.
    std::string tmpl = fs::is_directory("/dev/shm") ? "/dev/shm/velmar-fuzz-XXXXXX" : "/tmp/velmar-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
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
    for (const char *family : kFamilies) {
        if (sim_open(templateOf(family).c_str(), family) != 0) std::abort();
        sim::Stmt add("INSERT INTO users(idx, name, priv, enabled) VALUES(?1, ?2, ?3, 1)");
        add.bind(1, kOperatorIndex).bind(2, kOperatorName).bind(3, int64_t{kOperatorPrivileges});
        if (!add.run()) std::abort();
        sim_close(); // the last close folds the WAL into the store file
    }
    // Registered after the store's own state was made, so it runs before that state is destroyed.
    std::atexit([] {
        sim_close();
        std::error_code ec;
        fs::remove_all(gDir, ec); // the stores and root of this run
    });
}

void restore(const std::string &family, User user) {
    // A command may leave a child to finish its action (chassisaction on the remote interface): it ends
    // before the store it works on is replaced.
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {}
    sim_close();
    const std::string work = gDir + "/work.db";
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm"}) fs::remove(work + suffix, ec);
    fs::copy_file(templateOf(family), work, fs::copy_options::overwrite_existing, ec);
    fs::remove_all(gDir + "/root", ec);
    if (sim_open(work.c_str(), family.c_str()) != 0) std::abort();
    uint32_t sid = 0, priv = 0;
    const char *name = user == User::kRoot ? "root" : user == User::kBasic ? "operator" : kOperatorName;
    if (ssn_open_local(name, &sid, &priv) != 0) std::abort();
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);
    VelmarSetCapability(0);
    VelmarSetRemoteVelmarCmd("");
}

VelmarStatus runLine(const std::vector<std::string> &words, uint32_t interfaceKind) {
    std::vector<std::string> copy = {"velmar"};
    copy.insert(copy.end(), words.begin(), words.end());
    std::vector<char *> argv = argvOf(copy);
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
    if (!word.empty()) words.push_back(word); // a last word without its line end
    return words;
}

CommandInput decodeCommandInput(const uint8_t *data, size_t size) {
    const uint8_t selector = size > 0 ? data[0] : 0;
    CommandInput in{kFamilies[selector % kFamilyCount],
                    (selector / 3) % 2 == 0 ? VELMAR_IF_FIRMWARE : VELMAR_IF_REMOTE,
                    static_cast<User>(selector / 6 % kUserCount),
                    {{}}};
    for (std::string &w : splitWords(data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0)) {
        if (w == kLineBreak) {
            if (in.lines.size() == kMaxLines) break;
            in.lines.emplace_back();
        } else {
            in.lines.back().push_back(std::move(w));
        }
    }
    return in;
}

std::string encodeCommandInput(int selector, const std::vector<std::vector<std::string>> &lines) {
    std::string out(1, static_cast<char>(selector));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += kLineBreak + "\n";
        for (const std::string &w : lines[i]) out += w + "\n";
    }
    return out;
}

bool beginCommandInput(const uint8_t *data, size_t size, CommandInput &in) {
    if (size < 1 || size > 4096) return false;
    in = decodeCommandInput(data, size);
    restore(in.family, in.user);
    return true;
}

std::vector<char *> argvOf(std::vector<std::string> &words) {
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace vfuzz

// Every target's start: libFuzzer calls it once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vfuzz::initialize();
    return 0;
}
