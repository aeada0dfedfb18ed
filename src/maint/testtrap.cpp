// testtrap: sends an immediate test SNMP trap to one configured trap destination.
#include "event_filter.h"
#include "velmar.h"
#include "velmar_alerts.h"
#include "velmar_command.h"
#include "velmar_handlers.h"

namespace {

// Holds what sets a trap test apart from an e-mail test: the alert kind handed to the platform
// call, the source name written to traces and the two result texts.
constexpr VelmarTestAlertKind kTrap{ALERT_KIND_SNMP_TRAP, "testtrap", "Test trap sent successfully",
                                    "Unable to send test trap. Please make sure that your trap\n"
                                    "has been configured correctly and connectivity to \n"
                                    "the destination endpoint exists."};

} // namespace

extern "C" {

// The shared routine checks the arguments first and the privilege second, then sends. An index of
// 1 on the command line reaches the platform call as 0.
VelmarStatus VelmarTesttrap(int argc, char **argv) { return VelmarRunTestAlert(&kTrap, argc, argv); }

VelmarStatus VelmarTesttrapHelp(void) {
    velmar::printHelpHead("testtrap");
    VelmarPrint("velmar testtrap -i <index>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-i : <index> : index of the trap to test\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Send a test trap to the destination configured for index 1");
    VelmarPrint("  velmar testtrap -i 1");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
