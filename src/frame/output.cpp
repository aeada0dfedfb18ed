// The output channel: every printed line goes to exactly one of the chunk-transfer file, the host buffer or
// standard output.
#include <sys/uio.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "os_svc.h"
#include "private_file.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"

namespace {

uint32_t g_context = VELMAR_IF_REMOTE;
char *g_hostBuffer = nullptr;
uint32_t g_hostSize = 0;
uint32_t g_used = 0;
uint16_t g_capability = 0;
char g_remoteCmd[100] = "";
char g_remoteChassislogFile[100] = "";
char g_format[VELMAR_FORMAT_BUFFER_SIZE];

bool chunkTransferActive() {
    return g_context == VELMAR_IF_REMOTE && IsChunkTransferableCmd(g_remoteCmd) &&
           (g_capability & VELMAR_CAP_CHUNK_TRANSFER) != 0;
}

void writeStdout(const char *text, bool lineEnd) {
    std::fputs(text, stdout);
    if (lineEnd) std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Writes a text (and a tail after it) to standard output in one write, however many lines it holds; only a
// pipe that takes part of it gets the rest in further writes.
void writeWhole(const char *text, size_t len, const char *tail = "") {
    std::fflush(stdout); // what stdio still holds comes first
    iovec parts[2] = {{const_cast<char *>(text), len}, {const_cast<char *>(tail), std::strlen(tail)}};
    iovec *next = parts;
    int count = parts[1].iov_len > 0 ? 2 : 1;
    while (count > 0) {
        const ssize_t n = ::writev(fileno(stdout), next, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // What the write refused goes through stdio, which meets the same failure and keeps it in the
            // stream's error flag, where the host looks for it.
            for (; count > 0; ++next, --count) std::fwrite(next->iov_base, 1, next->iov_len, stdout);
            std::fflush(stdout);
            return;
        }
        size_t done = static_cast<size_t>(n);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

// Moves the host buffer's text to standard output (with "\n") when the next piece would not fit.
void makeRoom(size_t needed) {
    if (static_cast<size_t>(g_used) + needed + 1 >= g_hostSize) {
        writeWhole(g_hostBuffer, g_used, "\n");
        ResetVelmarOutBuffer();
    }
}

FILE *g_captureFile = nullptr;

// Formats into the line buffer; a lone "%s" (most of a listing's lines) is copied as vsnprintf would, cut to the
// buffer, without the formatter.
void formatLine(const char *fmt, va_list ap) {
    if (std::strcmp(fmt, "%s") == 0) {
        va_list copy;
        va_copy(copy, ap);
        const char *text = va_arg(copy, const char *);
        va_end(copy);
        if (text != nullptr) {
            const size_t len = strnlen(text, sizeof g_format - 1);
            std::memmove(g_format, text, len);
            g_format[len] = '\0';
            return;
        }
    }
    std::vsnprintf(g_format, sizeof g_format, fmt, ap);
}

void emit(const char *text, bool lineEnd) {
    if (g_captureFile != nullptr) {
        std::fputs(text, g_captureFile);
        if (lineEnd) std::fputc('\n', g_captureFile);
        return;
    }
    if (chunkTransferActive()) {
        DumpToAFile(text, lineEnd ? 1 : 0);
        return;
    }
    if (g_hostBuffer == nullptr) {
        writeStdout(text, lineEnd);
        return;
    }
    const size_t len = std::strlen(text);
    if (lineEnd) {
        const char *end = g_context == VELMAR_IF_REMOTE ? "\r\n" : "\n";
        makeRoom(len + std::strlen(end));
        AppendTopVelmarOutBuffer(text);
        AppendTopVelmarOutBuffer(end);
    } else {
        makeRoom(len);
        AppendTopVelmarOutBuffer(text);
        VelmarFlushOutputBuffer();
    }
}

// A transfer file the output is appended to: private, and a symbolic link planted at its name is not followed.
std::FILE *openPrivateAppend(const char *path) {
    const int fd = privfile::openAppend(path);
    if (fd < 0) return nullptr;
    std::FILE *f = ::fdopen(fd, "a");
    if (f == nullptr) ::close(fd);
    return f;
}

} // namespace

extern "C" {

void VelmarSetOutputContext(uint32_t context) { g_context = context; }
void VelmarSetOutputCaptureFile(FILE *file) { g_captureFile = file; }
uint32_t VelmarGetOutputContext(void) { return g_context; }

void VelmarSetOutputBuffer(char *area, uint32_t size) {
    if (area == nullptr || size == 0) {
        g_hostBuffer = nullptr;
        g_hostSize = 0;
    } else {
        g_hostBuffer = area;
        g_hostSize = size;
        area[0] = '\0';
    }
    g_used = 0;
}

void ResetVelmarOutBuffer(void) {
    if (g_hostBuffer != nullptr) g_hostBuffer[0] = '\0';
    g_used = 0;
}

void VelmarFlushOutputBuffer(void) {
    if (g_hostBuffer == nullptr || g_used == 0 || g_context == VELMAR_IF_REMOTE) return;
    writeWhole(g_hostBuffer, g_used);
    ResetVelmarOutBuffer();
}

void VelmarSetCapability(uint16_t bits) { g_capability = bits; }
uint16_t VelmarGetCapability(void) { return g_capability; }

void VelmarSetRemoteVelmarCmd(const char *name) {
    textkit::copyBounded(g_remoteCmd, sizeof g_remoteCmd, name ? name : "");
}
const char *VelmarGetRemoteVelmarCmd(void) { return g_remoteCmd; }

void VelmarSetRemoteChassislogFile(const char *path) {
    if (path != nullptr) textkit::copyBounded(g_remoteChassislogFile, sizeof g_remoteChassislogFile, path);
}
const char *VelmarGetRemoteChassislogFile(void) { return g_remoteChassislogFile; }

void VelmarDumpOutputToVqlogFile(void) {
    if (g_hostBuffer == nullptr || g_used == 0 || g_context != VELMAR_IF_REMOTE) return;
    char path[512];
    if (plat_path(g_remoteChassislogFile, path, sizeof path) == nullptr) return;
    const velmar::File f(openPrivateAppend(path));
    if (!f) return;
    std::fputs(g_hostBuffer, f.get());
    ResetVelmarOutBuffer();
}

uint32_t AppendTopVelmarOutBuffer(const char *text) {
    const size_t len = std::strlen(text);
    if (g_hostBuffer == nullptr || static_cast<size_t>(g_used) + len + 1 >= g_hostSize) {
        velmar::traceError("output", 67,
                           "AppendTopVelmarOutBuffer: Not enough space for VELMAR output buffer to append\n");
        return 0;
    }
    std::memcpy(g_hostBuffer + g_used, text, len + 1);
    g_used += static_cast<uint32_t>(len);
    return static_cast<uint32_t>(len);
}

void DumpToAFile(const char *text, int lineEnd) {
    if (text == nullptr) {
        os_log(1, 4, "remote velmar %s failed in DumpToAFile function(buffer = NULL)", g_remoteCmd);
        return;
    }
    char name[100];
    std::snprintf(name, sizeof name, VELMAR_CHUNK_TRANSFER_FMT, VelmarGetSidValue());
    char path[512];
    const velmar::File f(plat_path(name, path, sizeof path) ? openPrivateAppend(path) : nullptr);
    if (!f) {
        os_log(1, 4, "remote velmar %s failed in DumpToAFile function. %s open error", g_remoteCmd, name);
        return;
    }
    std::fputs(text, f.get());
    if (lineEnd) std::fputs("\r\n", f.get());
}

VelmarStatus VelmarPrint(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    formatLine(fmt, ap);
    va_end(ap);
    emit(g_format, true);
    return VELMAR_ERR_FAILED;
}

VelmarStatus VelmarPrintNoNewline(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    formatLine(fmt, ap);
    va_end(ap);
    emit(g_format, false);
    return VELMAR_ERR_FAILED;
}

VelmarStatus VelmarError(const char *fmt, ...) {
    static constexpr char kPrefix[] = "ERROR: ";
    std::memcpy(g_format, kPrefix, sizeof kPrefix);
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(g_format + sizeof kPrefix - 1, sizeof g_format - (sizeof kPrefix - 1), fmt, ap);
    va_end(ap);
    emit(g_format, true);
    return VELMAR_ERR_FAILED;
}

void velmar_debug_print(const char *fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    velmar::traceDebug("getsetcommon", 301, std::string(text) + "\n");
}

} // extern "C"
