// mfgtestpowersupplies: the manufacturing test of the power supplies, in a short or a verbose report.
#include <argtable2.h>

#include <cstdlib>
#include <memory>

#include "power_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

// Runs the power manager's test once and prints its verdict. VelmarTestpower passes the shared
// checks, hands the manager a buffer for the report and a counter for the issues, and then picks
// the short or the long form. The test is the same in both forms; only the printing differs.
#define TESTPOWER_OPTIONS(OPT)                                                                                         \
    OPT(arg_int, testpower_option_v, arg_int0("v", nullptr, "<verbose>", nullptr))                                     \
    OPT(arg_str, testpower_option_p, arg_str0("p", nullptr, "<password>", nullptr))
VELMAR_OPTION_TABLE(testpower, TESTPOWER_OPTIONS, 20)

namespace {
constexpr uint32_t kReportSize = 32768;
}

extern "C" {

void **VelmarTestpowerInit(void);
void VelmarTestpowerUninit(void **table);

void **VelmarTestpowerInit(void) { return testpower_options.build(); }
void VelmarTestpowerUninit(void **table) { testpower_options.release(table); }

VelmarStatus VelmarTestpower(int argc, char **argv) {
    velmar::OptionTable table(VelmarTestpowerInit, VelmarTestpowerUninit);
    if (VelmarStatus s = velmar::service::parseThenPrivilege(table, argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::checkSwitchAndCode(testpower_option_v, testpower_option_p); s != VELMAR_OK)
        return s;
    // Verbose is the default: no -v and "-v 1" print the report, while another number, such as 0,
    // prints the verdict line alone.
    const bool verbose = testpower_option_v->count == 0 || testpower_option_v->ival[0] == 1;
    // The buffer comes from calloc, so its owner must release it with free and not with delete. It
    // starts zeroed and is released on every return below.
    std::unique_ptr<char, decltype(&std::free)> report(static_cast<char *>(std::calloc(1, kReportSize)), &std::free);
    if (!report) return VELMAR_ERR_NO_MEMORY;
    uint32_t issues = 0;
    // A nonzero return means the test could not be carried out. Faults that the test finds are
    // counted in issues instead.
    if (uint32_t rc = mms_power_manufacturing_test(report.get(), kReportSize, &issues); rc != 0) {
        VelmarError("ERROR - Unable to test, return code = %d", static_cast<int>(rc));
        return VELMAR_ERR_FAILED;
    }
    if (!verbose) {
        VelmarPrint(issues == 0 ? "PASS - manufacturing power test passed" : "FAIL - manufacturing power test failed");
    } else if (issues == 0) {
        VelmarPrint("PASS - manufacturing power test passed\n%s\n", report.get());
    } else {
        VelmarPrint("FAIL - manufacturing power test failed\n%s\n%d issues Detected!", report.get(),
                    static_cast<int>(issues));
    }
    // A test that found issues also ends with this status, so a caller has to read PASS or FAIL
    // from the text.
    return VELMAR_OK;
}

} // extern "C"
