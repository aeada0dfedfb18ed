// Command runner: no program ever runs here. Each call is recorded in the journal with its argument vector
// and answered as the controller's program would answer, from the chassis facts.
#include "cmd_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "media_state.h"
#include "nvext_svc.h"
#include "plat_info.h"
#include "prop_table.h"
#include "session_rights.h"
#include "private_file.h"
#include "store.h"
#include "jobs_sim.h"
#include "plat_status.h"
#include "text_kit.h"
#include "tftp_sim.h"

namespace fs = std::filesystem;

namespace {

struct Answer {
    int status = 0;
    std::string output;
};

std::vector<std::string> words(char *const argv[]) {
    std::vector<std::string> out;
    if (argv != nullptr)
        for (int i = 0; argv[i] != nullptr; ++i) out.emplace_back(argv[i]);
    return out;
}

// The files of a network share live under the controller root in .shares/<location> while it is not mounted;
// unmounting moves what was written into the mount point there, so the mount point is left empty.
std::string shareStore(const std::string &location) {
    std::string name;
    for (char c : location) name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    return sim::rootDir() + "/.shares/" + name;
}

void unmount(const std::string &dir) {
    auto location = sim::fact("mount", dir, "location");
    if (!location) return;
    const std::string host = sim::hostPath(dir);
    std::error_code ec;
    if (!host.empty() && fs::is_directory(host, ec)) {
        const std::string store = shareStore(*location);
        fs::create_directories(store, ec);
        for (const auto &e : fs::directory_iterator(host, ec))
            fs::rename(e.path(), fs::path(store) / e.path().filename(), ec);
    }
    sim::Stmt s("DELETE FROM facts WHERE kind='mount' AND id=?1");
    s.bind(1, dir);
    s.run();
}

// cp SOURCE DESTINATION under the controller root; a destination on a read-only share is refused.
Answer copyFile(const std::vector<std::string> &args) {
    Answer a;
    if (args.size() < 3) return {1, "cp: missing file operand\n"};
    const std::string &src = args[args.size() - 2], &dst = args.back();
    const std::string from = sim::hostPath(src), to = sim::hostPath(dst);
    if (from.empty() || to.empty()) return {1, "cp: cannot stat '" + src + "'\n"};
    const std::string dir = fs::path(dst).parent_path().string();
    if (auto location = sim::fact("mount", dir, "location");
        location && sim::factInt("share", *location, "readOnly", 0) != 0)
        return {1, "cp: cannot create regular file '" + dst + "': Read-only file system\n"};
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return {1, "cp: cannot copy '" + src + "' to '" + dst + "'\n"};
    return a;
}

std::string nic(const char *set, const char *key) {
    const std::string list = sim::propList("NIC", set);
    char value[128];
    return parseValueFromList(list.c_str(), key, value, sizeof value) == 0 ? value : "";
}

// What the controller's network tools print, from the management interface's settings.
std::string networkToolOutput(const std::string &path, const std::vector<std::string> &args) {
    const std::string ifname = sim::factOr("nic", "current", "interface", "eth0");
    const std::string ip = nic("NicCfgInfo", "NETWORK_NIC_ipaddr"), mask = nic("NicCfgInfo", "NETWORK_NIC_netmask"),
                      gw = nic("NicCfgInfo", "NETWORK_NIC_gateway"), mac = nic("NicCfgInfo", "MACAddress");
    const std::string dest = args.empty() ? std::string() : args.back();
    if (path == "/sbin/arp")
        return "Address                  HWtype  HWaddress           Flags Mask            Iface\n" + gw +
               "              ether   00:1b:21:3a:4c:5d   C                     " + ifname + "\n";
    if (path == "/sbin/ifconfig")
        return ifname + "      Link encap:Ethernet  HWaddr " + mac + "\n          inet addr:" + ip + "  Mask:" + mask +
               "\n          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
    if (path == "/bin/netstat") {
        if (args.size() > 2 && args[1] == "-A")
            return "Kernel IPv6 routing table\nDestination                    Next Hop                   Flags Metric "
                   "Ref    Use Iface\nfe80::/64                      ::                         U     256    0      "
                   "0 " +
                   ifname + "\n";
        return "Kernel IP routing table\nDestination     Gateway         Genmask         Flags   MSS Window  irtt "
               "Iface\n0.0.0.0         " +
               gw + "     0.0.0.0         UG        0 0          0 " + ifname + "\n";
    }
    if (path == "/usr/bin/traceroute" || path == "/bin/traceroute6")
        return "traceroute to " + dest + " (" + dest + "), 30 hops max, 38 byte packets\n 1  " + gw +
               "  0.412 ms  0.301 ms  0.287 ms\n 2  " + dest + "  1.020 ms  0.988 ms  0.975 ms\n";
    return "";
}

// date MMDDhhmmYYYY.ss sets the controller's clock: the simulation keeps its offset from this machine's clock,
// which it never touches.
Answer setDate(const std::string &text) {
    std::tm t{};
    int mon = 0;
    if (std::sscanf(text.c_str(), "%2d%2d%2d%2d%4d.%2d", &mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_year,
                    &t.tm_sec) != 6)
        return {1, "date: invalid date '" + text + "'\n"};
    t.tm_mon = mon - 1;
    t.tm_year -= 1900;
    t.tm_isdst = -1;
    const std::time_t target = std::mktime(&t);
    if (target == static_cast<std::time_t>(-1)) return {1, ""};
    const int64_t kept = sim::factInt("clock", "zhc", "offsetSeconds", 0);
    sim::setFact("clock", "zhc", "offsetSeconds",
                 std::to_string(static_cast<int64_t>(target) - (sim::controllerTime() - kept)));
    return {};
}

// The controller's clock (with the offset that setting it left), in the format of "+FORMAT".
Answer showDate(const std::string &format) {
    const time_t now = static_cast<time_t>(sim::controllerTime());
    struct tm when {};
    gmtime_r(&now, &when);
    char text[128] = "";
    std::strftime(text, sizeof text, format.c_str() + 1, &when);
    return {0, std::string(text) + "\n"};
}

// The programs answered from what they do to the controller root and the facts; each gets its path and argv.
using Program = Answer (*)(const std::string &path, const std::vector<std::string> &args);

std::string lastWord(const std::vector<std::string> &args) { return args.empty() ? std::string() : args.back(); }

Answer makeDir(const std::string &, const std::vector<std::string> &args) {
    const std::string host = sim::hostPath(lastWord(args));
    std::error_code ec;
    return {host.empty() || (!fs::create_directories(host, ec) && !fs::is_directory(host)) ? 1 : 0, ""};
}

Answer removeDir(const std::string &, const std::vector<std::string> &args) {
    const std::string last = lastWord(args);
    const std::string host = sim::hostPath(last);
    std::error_code ec;
    if (!host.empty() && fs::remove(host, ec)) return {};
    return {1, "rmdir: failed to remove '" + last + "'\n"};
}

// argv ends with location, directory (cifs) or location, directory, -o, options (nfs)
Answer mountShare(const std::string &path, const std::vector<std::string> &args) {
    const bool nfs = path == "/bin/mount";
    if (args.size() < (nfs ? 5u : 3u)) return {1, "mount: bad usage\n"};
    const std::string location = nfs ? args.at(3) : args.at(args.size() - 2);
    const std::string dir = nfs ? args.at(4) : args.at(args.size() - 1);
    Answer a;
    a.status = static_cast<int>(sim::factInt("share", location, "mountStatus", 0));
    if (a.status == 0) sim::setFact("mount", dir, "location", location);
    else a.output = "mount error(" + std::to_string(a.status) + "): could not mount " + location + "\n";
    return a;
}

Answer unmountDir(const std::string &, const std::vector<std::string> &args) {
    unmount(lastWord(args));
    return {};
}

Answer copyTo(const std::string &, const std::vector<std::string> &args) { return copyFile(args); }

Answer ping(const std::string &, const std::vector<std::string> &args) {
    const std::string last = lastWord(args);
    const bool up = sim::factInt("host", last, "reachable", 1) != 0;
    const std::string count = args.size() > 2 ? args[2] : "1";
    return {up ? 0 : 1, "PING " + last + " (" + last + "): 56 data bytes\n--- " + last + " ping statistics ---\n" +
                            count + " packets transmitted, " + (up ? count : "0") + " packets received, " +
                            (up ? "0" : "100") + "% packet loss\n"};
}

// The controller is never restarted here: the restart is an event, and what it clears.
Answer reboot(const std::string &, const std::vector<std::string> &args) {
    sim::journal("event", "controller restart", sim::dumpText(nlohmann::json(args)));
    sim::setFact("zhc", "chassis", "resetCfgPending", "0");
    return {};
}

Answer restartStandby(const std::string &, const std::vector<std::string> &args) {
    const std::string active = std::to_string(sim::factInt("chassis", "chassis", "activeZhc", 1));
    const bool standby =
        _gPlatInfo()->numControllers > 1 && sim::factInt("zhcunit", active == "1" ? "2" : "1", "present", 0) != 0;
    if (standby) sim::journal("event", "standby controller restart", sim::dumpText(nlohmann::json(args)));
    return {standby ? 0 : 1, ""};
}

constexpr struct {
    std::string_view path;
    Program run;
} kPrograms[] = {
    {"/bin/mkdir", makeDir},     {"/bin/rmdir", removeDir},
    {"/bin/mount", mountShare},  {"/sbin/mount.cifs", mountShare},
    {"/bin/umount", unmountDir}, {"/bin/cp", copyTo},
    {"/bin/ping", ping},         {"/bin/ping6", ping},
    {"/sbin/reboot", reboot},    {"/usr/bin/peerdtest", restartStandby},
};

// ------------------------------------------------------------------------------ service tools and files
// The controller's service tools answer from the chassis facts: the TFTP client fetches from the simulated
// TFTP servers into the controller root, ls lists a directory of the controller root (a mounted partition's
// files live in its store, .shares/<device>), slamd -nC clears the slot insertion counters, the erase script
// restores the store to its profile (nothing on this machine is erased), iom_test switches the I/O modules'
// FCC test mode. Other tools answer from their "runner <path>" facts.

bool climbsUp(std::string_view path) { return textkit::hasParentComponent(path); }

// Single slashes, no trailing slash.
std::string tidy(std::string_view path) {
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Where a controller directory's files are: inside a mounted partition, its store; else under the root.
std::string filesOf(const std::string &controllerPath) {
    const std::string path = tidy(controllerPath);
    for (const std::string &dir : sim::factIds("mount")) {
        const std::string point = tidy(dir);
        if (path != point && path.compare(0, point.size() + 1, point + "/") != 0) continue;
        auto location = sim::fact("mount", dir, "location");
        if (location) return shareStore(*location) + path.substr(point.size());
    }
    return sim::hostPath(path);
}

Answer listing(const std::string &controllerPath) {
    if (climbsUp(controllerPath)) return {2, "ls: " + controllerPath + ": Permission denied\n"};
    const std::string dir = filesOf(controllerPath);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(fs::symlink_status(dir, ec)))
        return {1, "ls: " + controllerPath + ": No such file or directory\n"};
    struct Entry {
        std::string name;
        struct stat st;
    };
    std::vector<Entry> entries;
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        Entry en{e.path().filename().string(), {}};
        if (::lstat(e.path().c_str(), &en.st) == 0) entries.push_back(en);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.st.st_mtime < b.st.st_mtime; });
    long long blocks = 0;
    for (const Entry &e : entries) blocks += (e.st.st_size + 1023) / 1024;
    std::string out = "total " + std::to_string(blocks) + "\n";
    for (const Entry &e : entries) {
        char when[32] = "";
        struct tm t {};
        gmtime_r(&e.st.st_mtime, &t);
        std::strftime(when, sizeof when, "%b %e %H:%M", &t);
        char line[512];
        std::snprintf(line, sizeof line, "%s 1 root root %8lld %s %s\n",
                      S_ISDIR(e.st.st_mode) ? "drwx------" : "-rw-------", static_cast<long long>(e.st.st_size), when,
                      e.name.c_str());
        out += line;
    }
    return {0, out};
}

// tftp -4 HOST -c get REMOTE LOCAL
Answer tftpGet(const std::vector<std::string> &args) {
    if (args.size() != 7 || args[1] != "-4" || args[3] != "-c" || args[4] != "get")
        return {1, "usage: tftp [-4] host [-c get remote local]\n"};
    std::string bytes;
    if (sim::tftpFetch(args[2], args[5], bytes) != 0)
        return {1, "tftp: " + args[5] + ": transfer from " + args[2] + " failed\n"};
    if (!sim::writeControllerFile(args[6], bytes)) return {1, "tftp: can't open '" + args[6] + "'\n"};
    return {};
}

// Restores every table of the store but the live sessions, the journal and the injected faults to the profile
// of the store's family; the simulated clock goes on.
bool eraseToProfile() {
    const std::string family = sim::metaGet("family").value_or(sim::defaultFamily());
    const nlohmann::json profile = sim::loadProfile(family);
    if (profile.is_null()) return false; // nothing is erased when the profile cannot be read
    std::vector<std::string> tables;
    {
        sim::Stmt s("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'");
        while (s.step()) tables.push_back(s.text(0));
    }
    static constexpr std::string_view kKept[] = {"meta", "sessions", "journal", "faults"};
    sim::Tx tx;
    if (!tx.ok()) return false;
    for (const std::string &t : tables) {
        if (std::find(std::begin(kKept), std::end(kKept), t) != std::end(kKept)) continue;
        // The names are the store's own tables (letters, digits and underscores), never outside text.
        if (t.empty() ||
            t.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            return false;
        if (!sim::exec(("DELETE FROM \"" + t + "\"").c_str())) return false;
    }
    // The store's meta data (its family and its clock among them) is kept: the seed leaves the clock going.
    if (!sim::seed(profile)) return false;
    sim::journal("event", "persistent storage erased", family);
    return tx.commit();
}

std::optional<Answer> serviceToolAnswer(const std::string &path, const std::vector<std::string> &args) {
    if (path == "/usr/bin/tftp") return tftpGet(args);
    if (path == "/bin/ls") return listing(args.empty() ? std::string() : args.back());
    if (path == "/usr/sbin/slamd") {
        if (args.size() != 2 || args[1] != "-nC") return Answer{1, "usage: slamd -nC\n"};
        const int64_t slots = std::atoll(sim::cfgGet("CHASSIS_STATS_SLOT_PRESENCE_insertions").value_or("0").c_str());
        sim::Tx tx;
        for (int64_t n = 1; n <= slots; ++n)
            if (!sim::cfgSet("CHASSIS_STATS_SLOT_PRESENCE_insertions", "0", n)) return Answer{1, ""};
        sim::journal("event", "slot insertion counters reset", std::to_string(slots));
        return tx.commit() ? Answer{} : Answer{1, ""};
    }
    if (path == "/usr/sbin/clear_ps.sh") return eraseToProfile() ? Answer{} : Answer{1, "clear_ps.sh: failed\n"};
    if (path == "/usr/bin/iom_test") {
        const std::string word = args.size() == 2 ? args[1] : "";
        if (word != "enable_fcc" && word != "disable_fcc") return Answer{1, "usage: iom_test enable_fcc|disable_fcc\n"};
        const bool on = word == "enable_fcc";
        if (!sim::setFact("iomfcc", "chassis", "mode", on ? "1" : "0")) return Answer{1, ""};
        sim::journal("event", on ? "I/O module FCC test mode on" : "I/O module FCC test mode off", "");
        return Answer{0, std::string("FCC test mode ") + (on ? "enabled" : "disabled") + " on the I/O modules\n"};
    }
    return std::nullopt;
}

// The fixed service lines of zul_sys_cmd: "mkdir -p [-m 700] DIR", "rm -rf DIR/*" (empties a directory of the controller
// root), "mount -t vfat DEVICE DIR" (a partition: its files are its store). 0 or the exit status.
int serviceLine(const std::vector<std::string> &w) {
    std::error_code ec;
    const bool privateDir = w.size() == 5 && w[2] == "-m" && w[3] == "700";
    if ((w.size() == 3 || privateDir) && w[0] == "mkdir" && w[1] == "-p") {
        const std::string &dir = w.back();
        const std::string host = sim::hostPath(tidy(dir));
        if (host.empty() || climbsUp(dir)) return 1;
        fs::create_directories(host, ec);
        if (!fs::is_directory(fs::symlink_status(host, ec))) return 1;
        if (privateDir) fs::permissions(host, fs::perms::owner_all, ec);
        return ec ? 1 : 0;
    }
    if (w.size() == 3 && w[0] == "rm" && w[1] == "-rf" && w[2].size() > 2 &&
        w[2].compare(w[2].size() - 2, 2, "/*") == 0) {
        const std::string dir = w[2].substr(0, w[2].size() - 2);
        const std::string host = sim::hostPath(tidy(dir));
        if (host.empty() || climbsUp(dir) || !fs::is_directory(fs::symlink_status(host, ec))) return 1;
        for (const auto &e : fs::directory_iterator(host, ec)) fs::remove_all(e.path(), ec);
        return ec ? 1 : 0;
    }
    if (w.size() == 5 && w[0] == "mount" && w[1] == "-t" && w[2] == "vfat") {
        if (const int64_t status = sim::factInt("share", w[3], "mountStatus", 0); status != 0)
            return static_cast<int>(status);
        std::filesystem::create_directories(shareStore(w[3]), ec);
        return sim::setFact("mount", w[4], "location", w[3]) ? 0 : 1;
    }
    return -1;
}

Answer answer(const std::string &path, const std::vector<std::string> &args) {
    if (auto tool = serviceToolAnswer(path, args)) return *tool;
    const std::string last = lastWord(args);
    if (path == "/bin/date" && args.size() == 2 && last.rfind('+', 0) != 0) return setDate(last);
    if (path == "/etc/init.d/localtime.sh" && args.size() == 3 && args[1] == "reload") {
        sim::setFact("clock", "zhc", "timezone", last);
        return {};
    }
    // The extended storage service script answers its checks on its output.
    if (path == NVEXT_SERVICE_SCRIPT) return {0, sim::nvextServiceScript(args)};
    for (const auto &p : kPrograms)
        if (path == p.path) return p.run(path, args);
    if (path == "/bin/date" && !args.empty() && last.rfind('+', 0) == 0 &&
        sim::factInt("runner", path, "status", 0) == 0)
        return showDate(last);
    const int status = static_cast<int>(sim::factInt("runner", path, "status", 0));
    if (auto canned = sim::fact("runner", path, "output")) return {status, *canned};
    return {status, networkToolOutput(path, args)};
}

FILE *streamOf(const std::string &text) {
    FILE *f = fmemopen(nullptr, text.size() + 1, "w+");
    if (f == nullptr) return nullptr;
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

Answer run(const char *api, const char *path, char *const argv[]) {
    const std::vector<std::string> args = words(argv);
    sim::journal("runner", path ? path : "", sim::dumpText(nlohmann::json(args)));
    if (path == nullptr) return {127, ""};
    if (uint32_t f = sim::fault(std::string("exec:") + path)) return {static_cast<int>(f), ""};
    (void)api;
    return answer(path, args);
}

} // namespace

// A runner call answers a status whatever happens inside it: no exception leaves a platform operation.
Answer guardedRun(const char *op, const char *path, char *const argv[]) {
    try {
        return run(op, path, argv);
    } catch (const std::exception &) {
        return {1, ""};
    }
}

extern "C" {

int execv_rpc(const char *path, char *const argv[], FILE **out) {
    Answer a = guardedRun("execv_rpc", path, argv);
    if (out != nullptr) *out = streamOf(a.output);
    return a.status;
}

FILE *popen_rpc(uint32_t sid, const char *path, char *const argv[], const char *) {
    // Restarting a controller needs chassis control or configuration administration; a session without
    // either is refused before anything runs.
    if (path != nullptr &&
        (std::string_view(path) == "/sbin/reboot" || std::string_view(path) == "/usr/bin/peerdtest") &&
        (sim::sessionPrivileges(sid).value_or(0) & (VELMAR_PRIV_CHASSIS_CONTROL | VELMAR_PRIV_CONFIG_ADMIN)) == 0) {
        errno = PLAT_ERR_PRIVILEGE_SSN;
        return nullptr;
    }
    // Setting the clock or the time zone needs configuration administration.
    if (path != nullptr &&
        (std::string_view(path) == "/bin/date" || std::string_view(path) == "/etc/init.d/hwclock.sh" ||
         std::string_view(path) == "/etc/init.d/localtime.sh") &&
        (sim::sessionPrivileges(sid).value_or(0) & VELMAR_PRIV_CONFIG_ADMIN) == 0) {
        errno = PLAT_ERR_PRIVILEGE;
        return nullptr;
    }
    Answer a = guardedRun("popen_rpc", path, argv);
    if (a.status != 0 && a.output.empty()) {
        errno = a.status; // the reason the program could not be started
        return nullptr;
    }
    return streamOf(a.output);
}

// The console program is never started here: the hand-over is recorded, and a program that cannot start
// (a runner status or an injected fault) answers -1 with the reason in errno.
int execv_handover(const char *path, char *const argv[]) {
    const Answer a = guardedRun("execv_handover", path, argv);
    if (a.status == 0) return 0;
    errno = a.status > 0 ? a.status : ENOEXEC;
    return -1;
}

int zul_sys_cmd(const char *line) try {
    sim::journal("runner", line ? line : "", "line");
    if (line != nullptr) {
        std::vector<std::string> w;
        for (const char *p = line; *p != '\0';) {
            while (*p == ' ') ++p;
            const char *e = p;
            while (*e != '\0' && *e != ' ') ++e;
            if (e > p) w.emplace_back(p, e);
            p = e;
        }
        if (const int status = serviceLine(w); status >= 0) return status;
    }
    // The controller's fixed unmount line: "umount <directory> ...".
    if (line != nullptr && std::strncmp(line, "umount ", 7) == 0) {
        const char *dir = line + 7;
        unmount(std::string(dir, std::strcspn(dir, " ")));
    }
    return 0;
} catch (const std::exception &) {
    return 1;
}

int system_rpc(const char *line) {
    sim::journal("runner", line ? line : "", "line");
    return 0;
}

} // extern "C"

namespace sim {

std::optional<std::string> tftpFile(const std::string &host, const std::string &path) {
    return fact("tftp", host + "|" + path, "content");
}

uint32_t tftpFetch(const std::string &host, const std::string &path, std::string &bytes) {
    if (uint32_t f = fault("tftp:" + host)) return f;
    if (host.empty() || factInt("host", host, "reachable", 1) == 0) return PLAT_ERR_TRANSFER_FAILED;
    auto content = tftpFile(host, path);
    if (!content) return PLAT_ERR_TRANSFER_FAILED;
    bytes = *content;
    journal("event", "tftp transfer", host + " " + path + " " + std::to_string(bytes.size()));
    return 0;
}

bool readControllerFile(const std::string &controllerPath, std::string &bytes) {
    const std::string host = hostPath(controllerPath);
    if (host.empty()) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[4096];
    ssize_t n = 0;
    while (ok && (n = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return ok && n == 0;
}

bool writeControllerFile(const std::string &controllerPath, const std::string &bytes) {
    if (controllerPath.empty() || controllerPath.back() == '/') return false;
    const std::string target = hostPath(controllerPath);
    if (target.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(fs::path(target).parent_path(), ec))) return false;
    return privfile::writeWhole(target, bytes);
}

} // namespace sim
