// traceroute and traceroute6: the route of packets from the management interface to a destination.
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

constexpr const char *kSource = "traceroute";
constexpr uint32_t kRawSize = 4096;
constexpr uint32_t kTextSize = 8192;

// What one family of the command runs, and how it answers a wrong word count or a refused address.
struct TraceKind {
    velmar::netdiag::Tool tool;
    VelmarStatus wrongCount;
    VelmarStatus refused;
};

constexpr TraceKind kTrace4{
    {"traceroute", "/usr/bin/traceroute", "traceroute", "BusyBox", false}, VELMAR_ERR_FAILED, VELMAR_ERR_FAILED};
constexpr TraceKind kTrace6{
    {"traceroute6", "/bin/traceroute6", "traceroute6", "Usage:", true}, VELMAR_ERR_SYNTAX, VELMAR_ERR_SYNTAX};

VelmarStatus failure(const char *name, int value) {
    velmar::traceFailure(name, kSource, __LINE__, static_cast<VelmarStatus>(value));
    VelmarError(VELMAR_MSG_FAILED);
    return VELMAR_ERR_FAILED;
}

VelmarStatus refusedAddress(const TraceKind &k) {
    VelmarError("The specified IP address is not valid.");
    return k.refused;
}

// The IPv4 destination check: 0 when the destination may be traced.
VelmarStatus checkIpv4(const TraceKind &k, const char *name, const char *destination) {
    switch (const uint32_t v = validate_ipv4dst(destination)) {
    case 0: return VELMAR_OK;
    case PLAT_ERR_NET_MALFORMED_ADDRESS:
    case PLAT_ERR_NET_RESERVED_ADDRESS:
    case PLAT_ERR_NET_BROADCAST_ADDRESS: return refusedAddress(k);
    case PLAT_ERR_NET_IPV4_DISABLED:
        errno = 97;
        std::perror("socket");
        // Standard error does not reach a remote client: say it on the output too.
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    default: return failure(name, static_cast<int>(v));
    }
}

// Runs the program and prints its output; raw and text are the capture and the printed text.
VelmarStatus runTrace(const TraceKind &k, const char *name, const char *destination, char *raw, char *text) {
    if (k.tool.ipv6) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %s", k.tool.program, destination);
        velmar::traceDebug(k.tool.source, __LINE__, std::string("Executing command: ") + line + "\n");
    }
    velmar::traceDebug(k.tool.source, __LINE__, std::string("execv_rpc() with szIpAddress: ") + destination + "\n");
    const char *args[] = {k.tool.word, destination, nullptr};
    FILE *stream = nullptr;
    const int rc = execv_rpc(k.tool.program, const_cast<char *const *>(args), &stream);
    const velmar::File owned(stream);
    velmar::traceDebug(k.tool.source, __LINE__, "execv_rpc() returned rc = " + std::to_string(rc) + "\n");
    if (owned) {
        size_t held = 0;
        while (held < kRawSize - 1 && std::fgets(raw + held, static_cast<int>(kRawSize - held), owned.get()))
            held += std::strlen(raw + held);
        if (held == 0) return failure(name, -1);
    }
    if (k.tool.ipv6 && rc != 0) return failure(name, rc);
    velmar::netdiag::replacePercent(raw, text, kTextSize);
    if (std::strstr(text, k.tool.refusal) != nullptr) return refusedAddress(k);
    VelmarPrint("%s", text);
    return VELMAR_OK;
}

VelmarStatus trace(const TraceKind &k, int argc, char **argv) {
    char address4[16] = {}, mask[16] = {}, gateway[16] = {};
    NetIPv6Record v6{};
    if (k.tool.ipv6) net_CurrIPv6Prop(&v6);
    else get_curr_nic_prop(address4, sizeof address4, mask, sizeof mask, gateway, sizeof gateway);
    if (argc != 2) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return k.wrongCount;
    }
    const char *destination = argv[1];
    if (!k.tool.ipv6)
        if (VelmarStatus s = checkIpv4(k, argv[0], destination); s != VELMAR_OK) return s;
    auto raw = velmar::netdiag::outputBuffer(kRawSize);
    if (!raw) return VELMAR_ERR_NO_MEMORY;
    auto text = velmar::netdiag::outputBuffer(kTextSize);
    if (!text) return VELMAR_ERR_NO_MEMORY;
    // The caller's right comes before anything about the controller's network is told.
    if (const uint32_t q = ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_DEBUG_ADMIN); q != 0) {
        if (q == PLAT_ERR_PRIVILEGE) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            return VELMAR_ERR_PRIVILEGE;
        }
        return failure(argv[0], static_cast<int>(q));
    }
    if ((k.tool.ipv6 ? v6.address[0] : address4[0]) == '\0') {
        // Nothing can be traced without an address: a failure, not a success.
        VelmarPrint("sendto: Network is unreachable");
        return VELMAR_ERR_FAILED;
    }
    if (k.tool.ipv6 && validate_ipv6dst(destination) != 0) return refusedAddress(k);
    return runTrace(k, argv[0], destination, raw.get(), text.get());
}

} // namespace

extern "C" {

VelmarStatus VelmarTraceroute(int argc, char **argv) { return trace(kTrace4, argc, argv); }
VelmarStatus VelmarTraceroute6(int argc, char **argv) { return trace(kTrace6, argc, argv); }

VelmarStatus VelmarTracerouteHelp(void) {
    velmar::netdiag::addressHelp("traceroute", "<ipaddress> : the IP address of the remote endpoint");
    return VELMAR_OK;
}

VelmarStatus VelmarTraceroute6Help(void) {
    velmar::netdiag::addressHelp("traceroute6", "<ipaddress> : the IPv6 address of the remote endpoint");
    return VELMAR_OK;
}

} // extern "C"
