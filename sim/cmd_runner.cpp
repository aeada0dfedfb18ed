// Command runner: no program ever runs here. Each call is recorded in the journal with its argument vector
// and answered as the controller's program would answer, from the chassis facts.
#include "cmd_runner.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "media_state.h"
#include "nvext_svc.h"
#include "plat_info.h"
#include "prop_table.h"
#include "session_rights.h"
#include "store.h"
#include "jobs_sim.h"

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
    sim::journal("event", "controller restart", nlohmann::json(args).dump());
    sim::setFact("zhc", "chassis", "resetCfgPending", "0");
    return {};
}

Answer restartStandby(const std::string &, const std::vector<std::string> &args) {
    const std::string active = std::to_string(sim::factInt("chassis", "chassis", "activeZhc", 1));
    const bool standby =
        _gPlatInfo()->numControllers > 1 && sim::factInt("zhcunit", active == "1" ? "2" : "1", "present", 0) != 0;
    if (standby) sim::journal("event", "standby controller restart", nlohmann::json(args).dump());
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

Answer answer(const std::string &path, const std::vector<std::string> &args) {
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
    sim::journal("runner", path ? path : "", nlohmann::json(args).dump());
    if (path == nullptr) return {127, ""};
    if (uint32_t f = sim::fault(std::string("exec:") + path)) return {static_cast<int>(f), ""};
    (void)api;
    return answer(path, args);
}

} // namespace

extern "C" {

int execv_rpc(const char *path, char *const argv[], FILE **out) {
    Answer a = run("execv_rpc", path, argv);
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
    Answer a = run("popen_rpc", path, argv);
    if (a.status != 0 && a.output.empty()) {
        errno = a.status; // the reason the program could not be started
        return nullptr;
    }
    return streamOf(a.output);
}

// The console program is never started here: the hand-over is recorded, and a program that cannot start
// (a runner status or an injected fault) answers -1 with the reason in errno.
int execv_handover(const char *path, char *const argv[]) {
    const Answer a = run("execv_handover", path, argv);
    if (a.status == 0) return 0;
    errno = a.status > 0 ? a.status : ENOEXEC;
    return -1;
}

int zul_sys_cmd(const char *line) {
    sim::journal("runner", line ? line : "", "line");
    // The controller's fixed unmount line: "umount <directory> ...".
    if (line != nullptr && std::strncmp(line, "umount ", 7) == 0) {
        const char *dir = line + 7;
        unmount(std::string(dir, std::strcspn(dir, " ")));
    }
    return 0;
}

int system_rpc(const char *line) {
    sim::journal("runner", line ? line : "", "line");
    return 0;
}

} // extern "C"
