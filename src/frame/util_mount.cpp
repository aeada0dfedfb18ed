// Network-share mount helper: mounts a CIFS or NFS location at a local controller directory.
//
// Every program runs through the command runner with an argument vector. The CIFS secret never travels on an
// argument vector: the user name, password and domain go into a private credentials file (mode 0600, created
// exclusively) that the mount options name, and the file is removed once the mount attempts are over.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cfg_mgr.h"
#include "cmd_runner.h"
#include "os_svc.h"
#include "smb_credentials.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_mount.h"
#include "velmar_prop.h"

namespace {

constexpr const char *kTag = "util_mount";

// The debug trace of a formatted text of at most 511 characters.
void trace(int line, const char *fmt, const char *a, const char *b = "") {
    char text[512];
    std::snprintf(text, sizeof text, fmt, a, b);
    velmar::traceDebug(kTag, line, std::string(text) + "\n");
}

// Runs a program and copies its output lines into the trace log; returns the exit status.
int runTraced(const char *path, const char *const *argv) {
    FILE *stream = nullptr;
    const int status = execv_rpc(path, const_cast<char *const *>(argv), &stream);
    if (const velmar::File out(stream); out) {
        char line[256];
        while (std::fgets(line, sizeof line, out.get()) != nullptr) trace(__LINE__, "%s%s", line);
    }
    char st[16];
    std::snprintf(st, sizeof st, "%d", status);
    trace(__LINE__, "%s exit status %s", path, st);
    return status;
}

bool hostStartChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '['; }

void removeDirectory(const char *dir) {
    const char *argv[] = {"rmdir", dir, nullptr};
    runTraced("/bin/rmdir", argv);
}

int readSmbVersion() {
    char buf[2] = {};
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), "REPOSITORY_smb_version", buf, sizeof buf) != 0) return 2;
    return static_cast<int>(std::strtol(buf, nullptr, 0));
}

// A private credentials file under the controller's /tmp; removed by its destructor.
class CredentialsFile {
public:
    bool create(const char *user, const char *password, const char *domain) {
        static unsigned counter = 0;
        char name[128];
        std::snprintf(name, sizeof name, "/tmp/.velmar_cifs_%d_%u", static_cast<int>(getpid()), ++counter);
        char path[512];
        if (plat_path(name, path, sizeof path) == nullptr) return false;
        const velmar::Fd fd(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) return false;
        std::string body = std::string("username=") + user + "\npassword=" + password + "\n";
        if (domain != nullptr) body += std::string("domain=") + domain + "\n";
        const bool ok = ::write(fd.get(), body.data(), body.size()) == static_cast<ssize_t>(body.size());
        controllerName_ = name;
        hostPath_ = path;
        if (!ok) release();
        return ok;
    }
    const std::string &name() const { return controllerName_; }
    void release() {
        if (!hostPath_.empty()) ::unlink(hostPath_.c_str());
        hostPath_.clear();
    }
    ~CredentialsFile() { release(); }

private:
    std::string controllerName_;
    std::string hostPath_;
};

} // namespace

extern "C" {

char *cifsLocationNoIpv6Brackets(const char *location, char *out) {
    if (location == nullptr || out == nullptr || std::strncmp(location, "//[", 3) != 0)
        return const_cast<char *>(location);
    const char *close = std::strchr(location + 3, ']');
    if (close == nullptr) return const_cast<char *>(location);
    std::string text = "//";
    text.append(location + 3, close);
    text += close + 1;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int isIPup(const char *location, int nfs) {
    // The host is found by the share grammar: a CIFS location is "//" host "/" share, an NFS location host ":/"
    // path. The host is an IPv6 address when it holds a ":" itself (the NFS host then ends at the ":/"); a short
    // host name such as nas1 in nas1:/exp is no IPv6 address.
    char work[400] = {};
    std::snprintf(work, sizeof work, "%s", location ? location : "");
    const std::string_view text(work);
    std::string host;
    if (!nfs) {
        const std::string_view start = text.substr(0, 2) == "//" ? text.substr(2) : text;
        host = std::string(start.substr(0, start.find('/')));
    } else if (const size_t sep = text.find(":/"); sep != std::string_view::npos) {
        host = std::string(text.substr(0, sep));
    } else {
        const size_t colon = text.find(':');
        if (colon != std::string_view::npos) host = std::string(text.substr(0, colon));
    }
    const bool ipv6 = host.find(':') != std::string::npos;
    if (ipv6 && nfs && host.size() > 54) host.resize(54);
    if (host.empty()) return 13;
    trace(__LINE__, "ping host %s%s", host.c_str());
    const char *prog = ipv6 ? "ping6" : "ping";
    const char *argv[] = {prog, "-c", "2", host.c_str(), nullptr};
    return runTraced(ipv6 ? "/bin/ping6" : "/bin/ping", argv) == 0 ? 0 : 13;
}

int mount_execute(char *user, const char *password, const char *location, const char *localDir, int nfs) {
    int status = -1;
    if (nfs) {
        const char *argv[] = {"mount", "-t", "nfs", location, localDir, "-o", "nolock,soft,tcp", nullptr};
        status = runTraced("/bin/mount", argv);
        return status == 0 ? 1 : 0;
    }
    if (user == nullptr || password == nullptr) return 0;
    const char *name = user;
    const char *domain = nullptr;
    std::string domainText, nameText;
    if (const char *slash = std::strchr(user, '/')) {
        domainText.assign(user, static_cast<size_t>(slash - user));
        const char *rest = slash + 1;
        const char *second = std::strchr(rest, '/');
        nameText.assign(rest, second ? second : rest + std::strlen(rest));
        if (nameText.empty()) return 0;
        domain = domainText.c_str();
        name = nameText.c_str();
    }
    if (std::strchr(name, ',') || std::strchr(password, ',') || (domain && std::strchr(domain, ','))) return 0;

    CredentialsFile credentials;
    if (!credentials.create(name, password, domain)) return 0;
    char base[400];
    std::snprintf(base, sizeof base, "credentials=%s,noperm", credentials.name().c_str());
    const int version = readSmbVersion();
    for (int attempt = 1; attempt >= 0; --attempt) {
        char options[400] = {};
        if (szCredentialsSmbNtlm(base, options, version, attempt) != 0) break;
        const char *argv[] = {"mount", "-o", options, location, localDir, nullptr};
        status = runTraced("/sbin/mount.cifs", argv);
        if (status == 0) break;
    }
    return status == 0 ? 1 : 0;
}

int mount_utility(const char *location, char *user, const char *password, const char *localDir) {
    if (location == nullptr || localDir == nullptr) return 0;
    {
        const char *argv[] = {"mkdir", "-p", localDir, nullptr};
        runTraced("/bin/mkdir", argv);
    }
    trace(__LINE__, "mount %s at %s", location, localDir);
    const size_t len = std::strlen(location);
    if (len >= 3 && location[0] == '/' && location[1] == '/' && hostStartChar(location[2])) {
        if (user == nullptr || password == nullptr) return 0;
        const bool bracketed = location[2] == '[';
        std::string plain(len + 1, '\0');
        const char *noBrackets = nullptr;
        auto stripBrackets = [&]() {
            if (noBrackets == nullptr) noBrackets = cifsLocationNoIpv6Brackets(location, plain.data());
            return noBrackets != location;
        };
        int mounted = 0;
        bool tried = false;
        if (isIPup(location, 0) == 0) {
            mounted = mount_execute(user, password, location, localDir, 0);
            tried = true;
        } else if (bracketed && stripBrackets() && isIPup(noBrackets, 0) == 0) {
            mounted = mount_execute(user, password, location, localDir, 0);
            tried = true;
        }
        if (mounted) return 1;
        if (tried && bracketed && stripBrackets() && mount_execute(user, password, noBrackets, localDir, 0)) return 1;
        removeDirectory(localDir);
        return 0;
    }
    if (len >= 1 && hostStartChar(location[0])) {
        if (isIPup(location, 1) == 0 && mount_execute(user, password, location, localDir, 1)) return 1;
        removeDirectory(localDir);
        return 0;
    }
    trace(__LINE__, "invalid location %s%s", location);
    removeDirectory(localDir);
    return 0;
}

} // extern "C"
