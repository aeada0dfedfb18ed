// arp: the controller's ARP table entries of eth0.
#include <cstdlib>
#include <memory>

#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_netdiag.h"

extern "C" {

VelmarStatus VelmarArp(int argc, char **argv) {
    if (VelmarStatus s = velmar::netdiag::noOptionsAndDebugRight(argc, false); s != VELMAR_OK) return s;
    constexpr uint32_t kOut = 8192;
    auto out = velmar::netdiag::outputBuffer(kOut);
    if (!out) return VELMAR_ERR_NO_MEMORY;
    // The table's header line and the entries of eth0.
    const char *args[] = {"arp", "-n", nullptr};
    const char *const filters[] = {"Address", "eth0", nullptr};
    return static_cast<VelmarStatus>(
        run_cmd(argv[0], "/sbin/arp", const_cast<char *const *>(args), filters, out.get(), kOut));
}

VelmarStatus VelmarArpHelp(void) {
    velmar::netdiag::plainHelp("arp");
    return VELMAR_OK;
}

} // extern "C"
