// ping and ping6: one ICMP echo request to an address, from the controller.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cmd_runner.h"
#include "net_settings.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_netdiag.h"

namespace {

// The fourth text is what runPing looks for in the output: finding "BusyBox" for ping or "Usage:"
// for ping6 is taken as the tool refusing the address.
constexpr velmar::netdiag::Tool kPing{"ping", "/bin/ping", "ping", "BusyBox", false};
constexpr velmar::netdiag::Tool kPing6{"ping6", "/bin/ping6", "ping6", "Usage:", true};

VelmarStatus invalidAddress() {
    VelmarError("The specified IP address is not valid.");
    return VELMAR_ERR_SYNTAX;
}

// The checks run in a fixed order: word count, address, output buffer, then privilege. A session
// without the debug right therefore still hears about a wrong address first.
VelmarStatus runPing(const velmar::netdiag::Tool &k, int argc, char **argv) {
    if (argc != 2) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const char *address = argv[1];
    if (!k.ipv6) {
        switch (const uint32_t v = validate_ipv4dst(address)) {
        case 0: break;
        case PLAT_ERR_NET_MALFORMED_ADDRESS:
        case PLAT_ERR_NET_RESERVED_ADDRESS:
        case PLAT_ERR_NET_BROADCAST_ADDRESS: return invalidAddress();
        // No tool is started when IPv4 is disabled. errno is set by hand so that perror prints the
        // system's own text for it, followed by the general failure message.
        case PLAT_ERR_NET_IPV4_DISABLED:
            errno = 97; // address family not supported
            std::perror("socket");
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        default:
            (void)v;
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
    } else if (validate_ipv6dst(address) != 0) {
        // IPv6 makes no distinction between causes: each non-zero result is reported as an invalid
        // address.
        return invalidAddress();
    }
    constexpr uint32_t kOut = 8192;
    auto out = velmar::netdiag::outputBuffer(kOut);
    if (!out) return VELMAR_ERR_NO_MEMORY;
    // Zero means the session holds the debug right; other results are refused before the tool is
    // started.
    if (ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_DEBUG_ADMIN) != 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (k.ipv6) {
        char ifname[32] = {};
        currifname(ifname, sizeof ifname); // read as the controller does; not used
    }
    velmar::traceDebug(k.source, __LINE__, std::string("execv_rpc() with szIpAddress: ") + address + "\n");
    // The first entry becomes the tool's own argv[0]. "-c 1" limits it to one request, so it ends
    // by itself instead of pinging on.
    const char *args[] = {k.word, "-c", "1", address, nullptr};
    FILE *stream = nullptr;
    const int rc = execv_rpc(k.program, const_cast<char *const *>(args), &stream);
    velmar::traceDebug(k.source, __LINE__, "execv_rpc() returned rc = " + std::to_string(rc) + "\n");
    // This fills out and closes the stream, so it has to precede the search below. Percent signs
    // are already spelled out here: "0% packet loss" arrives as "0 percent packet loss".
    const int status = scanclosefp(argv[0], 0, stream, out.get(), kOut);
    if (status != 0) return static_cast<VelmarStatus>(status);
    // Searching before printing keeps the tool's usage text from the user, who sees the address
    // message instead.
    if (std::strstr(out.get(), k.refusal) != nullptr) return invalidAddress();
    VelmarPrint("%s", out.get());
    return VELMAR_OK;
}

} // namespace

extern "C" {

VelmarStatus VelmarPing(int argc, char **argv) { return runPing(kPing, argc, argv); }
VelmarStatus VelmarPing6(int argc, char **argv) { return runPing(kPing6, argc, argv); }

VelmarStatus VelmarPingHelp(void) {
    velmar::netdiag::addressHelp("ping", "<ipaddress> : the IP address of the remote endpoint to ping");
    return VELMAR_OK;
}

VelmarStatus VelmarPing6Help(void) {
    velmar::netdiag::addressHelp("ping6", "<ipaddress> : the IPv6 address of the remote endpoint to ping");
    return VELMAR_OK;
}

} // extern "C"
