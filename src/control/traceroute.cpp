// traceroute and traceroute6: the route of packets from the management interface to a destination.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cmd_runner.h"
#include "net_settings.h"
#include "session_mgr.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_netdiag.h"

namespace {

constexpr uint32_t kRawSize = 4096;
constexpr uint32_t kTextSize = 8192;

VelmarStatus failure(const char *name, int value) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", "traceroute", __LINE__, value);
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", name, static_cast<unsigned>(value));
    VelmarError(VELMAR_MSG_FAILED);
    return VELMAR_ERR_FAILED;
}

// Builds the printed text: every "%" becomes " percent" while more than eight places remain, else a blank.
void replacePercent(const char *raw, char *text) {
    uint32_t n = 0;
    for (const char *p = raw; *p != '\0' && n + 1 < kTextSize; ++p) {
        if (*p != '%') {
            text[n++] = *p;
        } else if (kTextSize - 1 - n > 8) {
            std::memcpy(text + n, " percent", 8);
            n += 8;
        } else {
            text[n++] = ' ';
        }
    }
    text[n] = '\0';
}

VelmarStatus trace(bool ipv6, int argc, char **argv) {
    const VelmarStatus wrongCount = ipv6 ? VELMAR_ERR_SYNTAX : VELMAR_ERR_FAILED;
    const VelmarStatus refused = ipv6 ? VELMAR_ERR_SYNTAX : VELMAR_ERR_FAILED;
    char address4[16] = {}, mask[16] = {}, gateway[16] = {};
    NetIPv6Record v6{};
    if (ipv6) net_CurrIPv6Prop(&v6);
    else get_curr_nic_prop(address4, sizeof address4, mask, sizeof mask, gateway, sizeof gateway);
    if (argc != 2) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return wrongCount;
    }
    const char *destination = argv[1];
    if (!ipv6) {
        switch (const uint32_t v = validate_ipv4dst(destination)) {
        case 0: break;
        case 0x1803:
        case 0x1804:
        case 0x1808: VelmarError("The specified IP address is not valid."); return refused;
        case 0x180F:
            errno = 97;
            std::perror("socket");
            // Standard error does not reach a remote client: say it on the output too.
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        default: return failure(argv[0], static_cast<int>(v));
        }
    }
    auto raw = velmar::netdiag::outputBuffer(kRawSize);
    if (!raw) return VELMAR_ERR_NO_MEMORY;
    auto text = velmar::netdiag::outputBuffer(kTextSize);
    if (!text) return VELMAR_ERR_NO_MEMORY;
    if ((ipv6 ? v6.address[0] : address4[0]) == '\0') {
        // Nothing can be traced without an address: a failure, not a success.
        VelmarPrint("sendto: Network is unreachable");
        return VELMAR_ERR_FAILED;
    }
    if (ipv6 && validate_ipv6dst(destination) != 0) {
        VelmarError("The specified IP address is not valid.");
        return refused;
    }
    if (const uint32_t q = ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_DEBUG_ADMIN); q != 0) {
        if (q == 0x2018) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        return failure(argv[0], static_cast<int>(q));
    }
    const char *program = ipv6 ? "/bin/traceroute6" : "/usr/bin/traceroute";
    const char *source = ipv6 ? "traceroute6" : "traceroute";
    if (ipv6) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %s", program, destination);
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Executing command: %s\n", source, __LINE__, line);
    }
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: execv_rpc() with szIpAddress: %s\n", source, __LINE__,
                    destination);
    const char *args[] = {ipv6 ? "traceroute6" : "traceroute", destination, nullptr};
    FILE *stream = nullptr;
    const int rc = execv_rpc(program, const_cast<char *const *>(args), &stream);
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: execv_rpc() returned rc = %d\n", source, __LINE__, rc);
    if (stream != nullptr) {
        size_t held = 0;
        while (held < kRawSize - 1 && std::fgets(raw.get() + held, static_cast<int>(kRawSize - held), stream))
            held += std::strlen(raw.get() + held);
        std::fclose(stream);
        if (held == 0) return failure(argv[0], -1);
        if (ipv6 && rc != 0) return failure(argv[0], rc);
    } else if (ipv6 && rc != 0) {
        return failure(argv[0], rc);
    }
    replacePercent(raw.get(), text.get());
    if (std::strstr(text.get(), ipv6 ? "Usage:" : "BusyBox") != nullptr) {
        VelmarError("The specified IP address is not valid.");
        return refused;
    }
    VelmarPrint("%s", text.get());
    return VELMAR_OK;
}

} // namespace

extern "C" {

VelmarStatus VelmarTraceroute(int argc, char **argv) { return trace(false, argc, argv); }
VelmarStatus VelmarTraceroute6(int argc, char **argv) { return trace(true, argc, argv); }

VelmarStatus VelmarTracerouteHelp(void) {
    velmar::netdiag::addressHelp("traceroute", "determine the route of a packet",
                                 "<ipaddress> : the IP address of the remote endpoint");
    return VELMAR_OK;
}

VelmarStatus VelmarTraceroute6Help(void) {
    velmar::netdiag::addressHelp("traceroute6", "determine the route of a packet",
                                 "<ipaddress> : the IPv6 address of the remote endpoint");
    return VELMAR_OK;
}

} // extern "C"
