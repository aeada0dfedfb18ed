#include "host_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "os_svc.h"
#include "private_file.h"
#include "velmar_command.h"

namespace host {

void reportStatus(uint32_t status) {
    const char *file = std::getenv("VELMAR_STATUS_FILE");
    if (file == nullptr || *file == '\0') return;
    if (const velmar::File f(std::fopen(file, "w")); f) std::fprintf(f.get(), "0x%08X\n", status);
}

uint32_t outputStatus(uint32_t status, const char *program) {
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (written) return status;
    // The failed write may have happened inside the library, whose error number is gone by now.
    if (errno != 0) std::fprintf(stderr, "%s: the output could not be written: %s\n", program, std::strerror(errno));
    else std::fprintf(stderr, "%s: the output could not be written\n", program);
    return status == 0 ? static_cast<uint32_t>(VELMAR_ERR_FILE_WRITE) : status;
}

int exitCode(uint32_t status) { return status == 0 ? 0 : 1; }

void writeWhole(const char *text) {
    std::fflush(stdout);
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fileno(stdout), text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // stdio meets the same failure and keeps it in the stream's error flag, which outputStatus reads.
            std::fwrite(text, 1, left, stdout);
            std::fflush(stdout);
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}

bool copyStream(std::FILE *in, std::FILE *out) {
    char block[8192];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0)
        if (std::fwrite(block, 1, n, out) != n) return false;
    return std::ferror(in) == 0;
}

bool copyFile(const std::string &from, const std::string &to) {
    const velmar::File in(std::fopen(from.c_str(), "rb"));
    if (!in) return false;
    // Transferred files may hold keys: the copy is readable by its owner only, made under a temporary name (a
    // symbolic link planted at the target is replaced, never followed) and renamed when complete.
    privfile::Writer out(to);
    if (!out.ok() || out.stream() == nullptr) return false;
    return copyStream(in.get(), out.stream()) && out.commit();
}

uint32_t printStateCause(const char *program) {
    char cause[512] = "";
    const uint32_t status = plat_state_check(cause, sizeof cause);
    if (status != 0)
        std::fprintf(stderr, "%s: %s\n", program, cause[0] ? cause : "the controller's state cannot be used");
    return status;
}

bool stateBroken(const char *program) {
    const uint32_t status = printStateCause(program);
    if (status != 0) reportStatus(status);
    return status != 0;
}

std::string controllerPath(const std::string &path) {
    char buf[4096];
    return plat_path(path.c_str(), buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string transferPath(const std::string &path) {
    constexpr std::string_view kDir = "/fwupd/";
    if (path.compare(0, kDir.size(), kDir) != 0) return {};
    const std::string name = path.substr(kDir.size());
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    return controllerPath(path);
}

} // namespace host
