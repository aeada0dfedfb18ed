#include "fuzz_common.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "plat_status.h"
#include "session_mgr.h"
#include "sim.h"
#include "store.h"
#include "velmar_output.h"

namespace fs = std::filesystem;

namespace vfuzz {
namespace {

std::string gDir;

// The harness cannot go on: says why (a crash of the target, not of the harness, has no such line).
[[noreturn]] void fail(const std::string &what, int64_t status) {
    std::fprintf(stderr, "fuzz harness: %s (status 0x%llX)\n", what.c_str(), static_cast<unsigned long long>(status));
    std::abort();
}

std::string templateOf(const std::string &family) { return gDir + "/template-" + family + ".db"; }

constexpr int kOperatorIndex = 3; // the profiles hold users 1 and 2
constexpr const char *kOperatorName = "poweruser";
constexpr uint32_t kOperatorPrivileges = VELMAR_PRIV_BASIC | VELMAR_PRIV_CLEAR_LOGS | VELMAR_PRIV_CHASSIS_CONTROL |
                                         VELMAR_PRIV_SERVER_ADMIN | VELMAR_PRIV_TEST_ALERTS;
const std::string kLineBreak(1, '\0');

// The processes this thread has started and not yet waited for.
std::set<pid_t> childProcesses() {
    std::set<pid_t> out;
    std::ifstream in("/proc/self/task/" + std::to_string(gettid()) + "/children");
    for (pid_t pid; in >> pid;) out.insert(pid);
    return out;
}

// Those that were there when the store of the current input was restored (the fuzzer's own, such as its
// symbolizer).
std::set<pid_t> gChildrenBefore;

} // namespace

void initialize() {
    if (!gDir.empty()) return;
    // Stores and roots on a memory file system where there is one: every input rewrites the store, and a
    // disk's syncs would take most of the time.
    std::string tmpl = fs::is_directory("/dev/shm") ? "/dev/shm/velmar-fuzz-XXXXXX" : "/tmp/velmar-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) fail("no directory " + tmpl, 0);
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
        if (int rc = sim_open(templateOf(family).c_str(), family); rc != 0) fail("no template store", rc);
        sim::Stmt add("INSERT INTO users(idx, name, priv, enabled) VALUES(?1, ?2, ?3, 1)");
        add.bind(1, kOperatorIndex).bind(2, kOperatorName).bind(3, int64_t{kOperatorPrivileges});
        if (!add.run()) fail("no operator-level user", 0);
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
    sim_close();
    const std::string work = gDir + "/work.db";
    std::error_code ec;
    for (const char *suffix : {"", "-wal", "-shm"}) fs::remove(work + suffix, ec);
    // libFuzzer's timer signal (its handler does not restart system calls) now and then interrupts the copy, which
    // leaves the file empty: the copy is made again. (An empty store would be seeded anew when opened, without the
    // operator-level user.)
    do {
        fs::copy_file(templateOf(family), work, fs::copy_options::overwrite_existing, ec);
    } while (ec == std::errc::interrupted);
    if (ec) fail("the template store cannot be copied: " + ec.message(), ec.value());
    if (fs::remove_all(gDir + "/root", ec); ec)
        fail("the controller root cannot be emptied: " + ec.message(), ec.value());
    if (int rc = sim_open(work.c_str(), family.c_str()); rc != 0) fail("the store cannot be opened", rc);
    uint32_t sid = 0, priv = 0;
    const char *name = user == User::kRoot ? "root" : user == User::kBasic ? "operator" : kOperatorName;
    if (uint32_t rc = ssn_open_local(name, &sid, &priv); rc != 0) fail(std::string("no session of ") + name, rc);
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);
    VelmarSetCapability(0);
    VelmarSetRemoteVelmarCmd("");
    gChildrenBefore = childProcesses();
}

void finishInput() {
    for (pid_t pid : childProcesses()) {
        if (gChildrenBefore.count(pid) > 0) continue;
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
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
