// testemail: sends an immediate test e-mail to one configured e-mail alert destination. The algorithm it
// shares with testtrap lives here too.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "event_filter.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_alerts.h"
#include "velmar_handlers.h"

namespace {

constexpr const char *kRule79 = "-------------------------------------------------------------------------------";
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
    if (argc != 3 || argv == nullptr || !StrEqual(argv[1], "-i")) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    // A decimal number read in full: a value too large for an int is out of range, not wrapped into it.
    int index = 0;
    if (StrIsNumeric(argv[2])) {
        errno = 0;
        const unsigned long long v = std::strtoull(argv[2], nullptr, 10);
        if (errno == 0 && v <= static_cast<unsigned long long>(kLastIndex)) index = static_cast<int>(v);
    }
    if (static_cast<unsigned>(index - kFirstIndex) > kLastIndex - kFirstIndex) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", kFirstIndex, kLastIndex);
        return VELMAR_ERR_SYNTAX;
    }
    if (ssn_zhc_priv_query(sid, VELMAR_PRIV_TEST_ALERTS) != 0) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    const uint32_t status =
        zhc_ibt_alert_immediate(0xFFFFFFFFu, static_cast<uint32_t>(index - kFirstIndex), kind->kind);
    if (status == PLAT_ERR_PRIVILEGE || status == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (status == 0) {
        VelmarPrint("%s", kind->successText);
        return VELMAR_OK;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", kind->source, __LINE__,
                    static_cast<int>(status));
    VelmarError("%s", kind->failureText);
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", argv[0], status);
    return status;
}

VelmarStatus VelmarTestemail(int argc, char **argv) { return VelmarRunTestAlert(&kEmail, argc, argv); }

VelmarStatus VelmarTestemailHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("testemail -- %s", VelmarCommandDescription("testemail"));
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar testemail -i <index>");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule79);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-i : <index> : index of email alert to test\n");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule79);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Send a test email to the destination email address configured for index 1");
    VelmarPrint("  velmar testemail -i 1");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
