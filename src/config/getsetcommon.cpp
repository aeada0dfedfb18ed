// Helpers shared by the configuration commands and by the reports.
#include "config_common.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar_config.h"
#include "velmar_getset.h"

extern "C" {

// The null test runs first, so a null pointer gives 0 and never reaches allDigits. C callers get
// exactly 1 or 0.
int isnumeric(const char *text) { return text != nullptr && textkit::allDigits(text) ? 1 : 0; }

} // extern "C"

namespace velmar::cfgcmd {

void printModuleOptionLines() {
    VelmarPrint("-m : <module> : must be one of the following values:");
    // The cast makes the argument match %d, which a printf-style call does not convert itself.
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    VelmarGetSetPrintSubSlotLine();
    // Printed only where storage sleds are supported.
    if (storageSledsSupported()) VelmarPrint("     storage-<n> : where n = 1 to %d", ZHC_Cap_MaxBladeSlots());
    VelmarPrint("     NOTE : only available for cfgRemoteHosts, cfgZulTuning, cfgSerial,");
    VelmarPrint("     cfgSessionManagement, cfgLanNetworking, or cfgIPv6LanNetworking");
}

} // namespace velmar::cfgcmd
