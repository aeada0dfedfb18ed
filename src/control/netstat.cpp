// netstat: the IPv4 and IPv6 routing tables of the management interface, and the tool runner shared by the
// network diagnostics.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cmd_runner.h"
#include "net_settings.h"
#include "session_mgr.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_netdiag.h"

namespace {

constexpr const char *kSource = "netstat";
// Room for 4095 characters of tool output and a terminator; scanclosefp reads no further, however
// large the caller's buffer is.
constexpr uint32_t kCaptureSize = 4096;

} // namespace

namespace velmar::netdiag {

// "0% loss" becomes "0 percent loss". The terminator is written unconditionally, so size must be
// at least 1; output that does not fit is cut.
void replacePercent(const char *capture, char *out, uint32_t size) {
    uint32_t n = 0;
    for (const char *p = capture; *p != '\0' && n + 1 < size; ++p) {
        if (*p != '%') {
            // The word needs more than eight free characters ahead of the terminator. With size 11
            // and n = 1 nine are free and " percent" goes in; with size 10 only eight are, and a
            // single space replaces the sign.
            out[n++] = *p;
        } else if (size - 1 - n > 8) {
            std::memcpy(out + n, " percent", 8);
            n += 8;
        } else {
            out[n++] = ' ';
        }
    }
    out[n] = '\0';
}

// Stray options are reported before the privilege is looked at. traceAbsent only adds a debug
// trace; the refusal is the same either way.
VelmarStatus noOptionsAndDebugRight(int argc, bool traceAbsent) {
    if (argc > 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return VELMAR_ERR_SYNTAX;
    }
    if ((VelmarGetPrivMask() & VELMAR_PRIV_DEBUG_ADMIN) == 0) {
        if (traceAbsent) velmar_debug_print("Debug Admin privilege is absent.");
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    return VELMAR_OK;
}

// The memory is zeroed and goes back through std::free, matching calloc. The failure message is
// printed here, so callers only return their status.
Buffer outputBuffer(uint32_t size) {
    Buffer b(static_cast<char *>(std::calloc(1, size)), &std::free);
    if (!b) VelmarError(VELMAR_MSG_NO_MEMORY);
    return b;
}

void plainHelp(const char *name) {
    printHelpHead(name);
    VelmarPrint("velmar %s\n", name);
}

void addressHelp(const char *name, const char *addressLine) {
    printHelpHead(name);
    VelmarPrint("velmar %s <ipaddress>", name);
    printHelpSection("Valid Options:");
    VelmarPrint("%s\n", addressLine);
}

} // namespace velmar::netdiag

extern "C" {

// Takes over the stream: owned closes it on every return path, so a caller must not use or close
// it afterwards.
int scanclosefp(const char *name, int startStatus, FILE *stream, char *out, uint32_t size) {
    const velmar::File owned(stream);
    if (size > 0) out[0] = '\0';
    // The two privilege codes are picked out first so that the user gets the privilege message
    // instead of the general failure.
    if (startStatus == PLAT_ERR_PRIVILEGE || startStatus == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (startStatus != 0) {
        velmar::traceFailure(name, kSource, __LINE__, static_cast<VelmarStatus>(startStatus));
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    char capture[kCaptureSize] = {};
    if (stream != nullptr) {
        size_t held = 0;
        // Lines are appended one after another. held stays below 4095 inside the loop, so fgets
        // has room for at least one character and its terminator.
        while (held < kCaptureSize - 1 &&
               std::fgets(capture + held, static_cast<int>(kCaptureSize - held), stream) != nullptr)
            held += std::strlen(capture + held);
        // A stream that delivered nothing gives -1 without a message. A null stream does not come
        // here: it leaves an empty result and status 0.
        if (held == 0) {
            if (size > 0) out[size - 1] = '\0';
            return -1;
        }
    }
    if (size > 0) {
        velmar::netdiag::replacePercent(capture, out, size);
        out[size - 1] = '\0';
    }
    return 0;
}

// argv and filters both end with a null pointer, and a null filters keeps the whole output. The
// text is printed only when scanclosefp reports 0.
int run_cmd(const char *name, const char *path, char *const argv[], const char *const *filters, char *out,
            uint32_t size) {
    std::string line = path;
    for (int i = 1; argv[i] != nullptr; ++i) line += std::string(" ") + argv[i];
    velmar::traceDebug(kSource, __LINE__, "Executing command : " + line + "\n");
    // Clearing errno keeps a leftover value from an earlier call from being taken for the cause.
    // If popen_rpc fails without setting it, VELMAR_ERR_FAILED keeps start non-zero.
    errno = 0;
    velmar::File stream(popen_rpc(ssn_special_sid(), path, argv, "r"));
    int start = stream ? 0 : (errno != 0 ? errno : static_cast<int>(VELMAR_ERR_FAILED));
    if (stream && filters != nullptr) {
        // Keep the lines the filters select, as the controller's sed filter does.
        std::string kept;
        char buf[1024];
        while (std::fgets(buf, sizeof buf, stream.get()) != nullptr)
            for (const char *const *f = filters; *f != nullptr; ++f)
                if (std::strstr(buf, *f) != nullptr) kept += buf;
        // The kept lines go into a memory stream so that scanclosefp can read them like direct
        // tool output. The extra byte keeps the size above zero when no line matched.
        stream.reset(fmemopen(nullptr, kept.size() + 1, "w+"));
        if (!stream) {
            start = static_cast<int>(VELMAR_ERR_FAILED);
        } else {
            std::fwrite(kept.data(), 1, kept.size(), stream.get());
            // Writing left the position at the end; without the rewind scanclosefp would not read
            // the text from its start.
            std::rewind(stream.get());
        }
    }
    // release gives up ownership because scanclosefp closes the stream; keeping it here would
    // close it twice.
    const int status = scanclosefp(name, start, stream.release(), out, size);
    if (status == 0) VelmarPrint("%s", out);
    return status;
}

VelmarStatus VelmarNetstat(int argc, char **argv) {
    if (VelmarStatus s = velmar::netdiag::noOptionsAndDebugRight(argc, true); s != VELMAR_OK) return s;
    constexpr uint32_t kOut = 16384;
    auto out = velmar::netdiag::outputBuffer(kOut);
    if (!out) return VELMAR_ERR_NO_MEMORY;
    const bool v4 = is_protocol_enabled("NETWORK_NIC_ipv4_enable") != 0;
    const bool v6 = is_protocol_enabled("NETWORK_NIC_IPV6_enable") != 0;
    if (!v4 && !v6) {
        // A printed refusal is never reported as success.
        VelmarError("The request is not supported with the current configuration.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    char ifname[32] = {};
    currifname(ifname, sizeof ifname);
    // These select the table headings and the rows that mention the current interface, for both
    // protocol runs.
    const char *const filters[] = {"Kernel", "Destination", ifname, nullptr};
    int status = 0;
    if (v4) {
        const char *args[] = {"netstat", "-r", "-n", nullptr};
        status = run_cmd(argv[0], "/bin/netstat", const_cast<char *const *>(args), filters, out.get(), kOut);
        // A failed IPv4 run ends the command, so the IPv6 table is not attempted.
        if (status != 0) return static_cast<VelmarStatus>(status);
    }
    if (v6) {
        // The buffer is shared by both runs, so the IPv4 text is cleared first.
        std::memset(out.get(), 0, kOut);
        const char *args[] = {"netstat", "-A", "inet6", "-r", "-n", nullptr};
        status = run_cmd(argv[0], "/bin/netstat", const_cast<char *const *>(args), filters, out.get(), kOut);
    }
    return static_cast<VelmarStatus>(status);
}

VelmarStatus VelmarNetstatHelp(void) {
    velmar::netdiag::plainHelp("netstat");
    return VELMAR_OK;
}

} // extern "C"
