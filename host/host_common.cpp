/*
 * Turns the outcome of a host program's run into messages, a status and an exit code, and moves
 * files between the client and the controller. A run's status passes through outputStatus, which
 * can replace a success when standard output failed, and then through finish, which records it and
 * derives the exit code; fail joins a message to that last step. File helpers answer error numbers
 * instead of printing, so the caller words the message and picks the host status. Controller paths
 * go through plat_path before use, and an empty string means refusal.
 */
#include "host_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "os_svc.h"
#include "private_file.h"
#include "velmar_command.h"

namespace host {

namespace {

// A file descriptor closed when it goes out of scope (the library's own holder is not exported to hosts).
struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor twice, the second time perhaps after the number had
    // been reused.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    explicit operator bool() const { return fd >= 0; }
    int get() const { return fd; }
};

} // namespace

int finish(const char *program, uint32_t status) {
    // For example, 0x6F03 lies in the host range and gives 2, while VELMAR_ERR_FILE_WRITE gives 1.
    int code = status == 0 ? 0 : isHostStatus(status) ? 2 : 1;
    const char *file = std::getenv("VELMAR_STATUS_FILE");
    if (file == nullptr || *file == '\0') return code;
    errno = 0;
    bool written = false;
    if (std::FILE *f = std::fopen(file, "w"); f != nullptr) {
        written = std::fprintf(f, "0x%08X\n", status) > 0;
        // fclose comes first in the condition so that the file is closed even after a failed
        // print; buffered text may meet a full disk only here.
        written = std::fclose(f) == 0 && written;
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the status file %s: %s\n", program, file,
                     std::strerror(errno != 0 ? errno : EIO));
        code = 2;
    }
    return code;
}

int fail(const char *program, HostStatus status, const char *format, ...) {
    std::fprintf(stderr, "%s: ", program);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return finish(program, status);
}

uint32_t outputStatus(uint32_t status, const char *program) {
    // A command that failed keeps its own message and status; the store's trouble, when it has one, is said after
    // what the command printed.
    if (status != 0) {
        // Flushing first keeps the command's own output ahead of the cause when both streams go to
        // the same place.
        std::fflush(stdout);
        stateBroken(program);
    }
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (written) return status;
    // The failed write may have happened inside the library, whose error number is gone by now.
    if (errno != 0) std::fprintf(stderr, "%s: the output could not be written: %s\n", program, std::strerror(errno));
    else std::fprintf(stderr, "%s: the output could not be written\n", program);
    return status == 0 ? static_cast<uint32_t>(VELMAR_ERR_FILE_WRITE) : status;
}

void writeWhole(const char *text) {
    // The write below bypasses stdio, so text already buffered has to leave first or it would
    // appear after this text.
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
    // fread also answers 0 on an error, so the error flag tells a failed read from the end of the
    // file.
    return std::ferror(in) == 0;
}

CopyResult copyFile(const std::string &from, const std::string &to, bool controllerSource) {
    const int flags = O_RDONLY | O_CLOEXEC | (controllerSource ? O_NOFOLLOW : 0);
    const Descriptor in(::open(from.c_str(), flags));
    if (!in) return {errno, true};
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return {errno, true};
    if (S_ISDIR(st.st_mode)) return {EISDIR, true};
    if (controllerSource && !S_ISREG(st.st_mode)) return {EINVAL, true};
    if (const int e = to.empty() || to.back() == '/' ? EISDIR : 0; e != 0) return {e, false};
    privfile::Writer out(to);
    if (!out.ok()) return {errno != 0 ? errno : EIO, false};
    char block[8192];
    for (;;) {
        const ssize_t n = ::read(in.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, true};
        if (n == 0) break;
        if (!out.write(std::string_view(block, static_cast<size_t>(n)))) return {errno != 0 ? errno : EIO, false};
    }
    // Cleared so that an older error is not blamed on the commit. The EIO fallback matters because
    // an error of 0 would read as success.
    errno = 0;
    if (!out.commit()) return {errno != 0 ? errno : EIO, false};
    return {};
}

int clientWritable(const std::string &path) {
    if (path.empty()) return ENOENT;
    struct stat st {};
    if (path.back() == '/' || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return EISDIR;
    const size_t slash = path.rfind('/');
    // "out.txt" gives ".", "/out.txt" gives "/" and "a/out.txt" gives "a".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return ::access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int clientReadable(const std::string &path) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
    const Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in) return errno;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

bool stateBroken(const char *program) {
    char cause[512] = "";
    const uint32_t status = plat_state_check(cause, sizeof cause);
    if (status == 0) return false;
    std::fprintf(stderr, "%s: %s\n", program, cause[0] ? cause : "the controller's state cannot be used");
    return true;
}

std::string controllerPath(const std::string &path) {
    char buf[4096];
    return plat_path(path.c_str(), buf, sizeof buf) ? std::string(buf) : std::string();
}

bool plainName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string transferPath(const std::string &path) {
    constexpr std::string_view kDir = "/fwupd/";
    // "/fwupd/a.bin" passes; "/fwupd/", "/fwupd/.." and "/fwupd/a/b" do not. The prefix test must
    // come first, since substr throws on a path shorter than the prefix.
    if (path.compare(0, kDir.size(), kDir) != 0 || !plainName(path.substr(kDir.size()))) return {};
    return controllerPath(path);
}

} // namespace host
