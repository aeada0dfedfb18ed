#include "host_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os_svc.h"
#include "velmar_command.h"

namespace host {

void reportStatus(uint32_t status) {
    const char *file = std::getenv("VELMAR_STATUS_FILE");
    if (file == nullptr || *file == '\0') return;
    if (const velmar::File f(std::fopen(file, "w")); f) std::fprintf(f.get(), "0x%08X\n", status);
}

int exitCode(uint32_t status) { return status == 0 ? 0 : 1; }

void writeWhole(const char *text) {
    std::fflush(stdout);
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fileno(stdout), text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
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
    // Transferred files may hold keys: the copy is readable by its owner only.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const velmar::File out(fdopen(fd, "wb"));
    if (!out) {
        ::close(fd);
        return false;
    }
    if (fchmod(fd, 0600) != 0) return false;
    return copyStream(in.get(), out.get()) && std::fflush(out.get()) == 0;
}

std::string controllerPath(const std::string &path) {
    char buf[4096];
    return plat_path(path.c_str(), buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace host
