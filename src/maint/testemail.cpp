// testemail: sends an immediate test e-mail to one configured e-mail alert destination. The algorithm it
// shares with testtrap lives here too.
#include <string_view>

#include "event_filter.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_alerts.h"
#include "velmar_command.h"
#include "velmar_handlers.h"

namespace {

// The test alert goes to one destination: "first" -1 and the destination's index from 0.
constexpr uint32_t kOneDestination = 0xFFFFFFFFu;
constexpr int kFirstIndex = 1;
constexpr int kLastIndex = 4;

constexpr VelmarTestAlertKind kEmail{ALERT_KIND_EMAIL, "testemail", "Test email sent successfully",
                                     "Unable to send test email. Please make sure that your email alerts\n"
                                     "have been configured correctly and connectivity to \n"
                                     "the SMTP server exists."};

} // namespace

extern "C" {

VelmarStatus VelmarRunTestAlert(const VelmarTestAlertKind *kind, int argc, char **argv) {
    const uint32_t sid = VelmarGetSidValue();
    if (argc != 3 || argv == nullptr || argv[1] == nullptr || std::string_view(argv[1]) != "-i") {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    // A decimal number read in full: a value too large for an int is out of range, not wrapped into it.
    int index = 0;
    if (argv[2] == nullptr || !textkit::parseDecimal(std::string_view(argv[2]), kFirstIndex, kLastIndex, index)) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", kFirstIndex, kLastIndex);
        return VELMAR_ERR_SYNTAX;
    }
    if (ssn_zhc_priv_query(sid, VELMAR_PRIV_TEST_ALERTS) != 0) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    const uint32_t status =
        zhc_ibt_alert_immediate(kOneDestination, static_cast<uint32_t>(index - kFirstIndex), kind->kind);
    if (status == PLAT_ERR_PRIVILEGE || status == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (status == 0) {
        VelmarPrint("%s", kind->successText);
        return VELMAR_OK;
    }
    velmar::traceFailure(argv[0], kind->source, __LINE__, status);
    VelmarError("%s", kind->failureText);
    return status;
}

VelmarStatus VelmarTestemail(int argc, char **argv) { return VelmarRunTestAlert(&kEmail, argc, argv); }

VelmarStatus VelmarTestemailHelp(void) {
    // The head line and the empty line after it are two lines (on the remote interface each ends in CR LF).
    VelmarPrint("%s", "");
    VelmarPrint("testemail -- %s", VelmarCommandDescription("testemail"));
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar testemail -i <index>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-i : <index> : index of email alert to test\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Send a test email to the destination email address configured for index 1");
    VelmarPrint("  velmar testemail -i 1");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
