// ifconfig: the current management interface.
#include <cstdlib>
#include <memory>

#include "net_settings.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_netdiag.h"

extern "C" {

VelmarStatus VelmarIfconfig(int argc, char **argv) {
    if (VelmarStatus s = velmar::netdiag::noOptionsAndDebugRight(argc, true); s != VELMAR_OK) return s;
    constexpr uint32_t kOut = 8192;
    auto out = velmar::netdiag::outputBuffer(kOut);
    if (!out) return VELMAR_ERR_NO_MEMORY;
    // The interface name fills the rest of a 64-byte line after " (/sbin/ifconfig " (17 characters), so it is
    // cut at 46 characters.
    char ifname[64 - 17] = {};
    currifname(ifname, sizeof ifname);
    const char *args[] = {"ifconfig", ifname, nullptr};
    return static_cast<VelmarStatus>(
        run_cmd(argv[0], "/sbin/ifconfig", const_cast<char *const *>(args), nullptr, out.get(), kOut));
}

VelmarStatus VelmarIfconfigHelp(void) {
    velmar::netdiag::plainHelp("ifconfig");
    return VELMAR_OK;
}

} // extern "C"
