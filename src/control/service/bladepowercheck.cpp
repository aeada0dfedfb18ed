// bladepowercheck: shows or changes the bypass of the servers' power check, where the chassis offers it.
#include <argtable2.h>

#include <cstring>
#include <ctime>

#include "cfg_mgr.h"
#include "plat_info.h"
#include "power_mgr.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_service.h"

// Prints or sets the power service's disable flag, and prints the time that comes back with it.
// The service counts in terms of "disabled" while the command line counts in terms of "checked",
// so the value is turned round both when it is shown and when it is set. VelmarBladePowerCheck
// first tests the platform's feature bit, then has the line parsed with the privilege test, then
// has the switch and code checked. Only after these does it read or change anything, and whether
// -s was given decides which.
#define BLADEPOWERCHECK_OPTIONS(OPT)                                                                                   \
    OPT(arg_int, bladepowercheck_option_s, arg_int0("s", nullptr, "<set>", nullptr))                                   \
    OPT(arg_str, bladepowercheck_option_p, arg_str0("p", nullptr, "<password>", nullptr))
VELMAR_OPTION_TABLE(bladepowercheck, BLADEPOWERCHECK_OPTIONS, 20)

namespace {

constexpr uint32_t kBypassFeature = 0x20;
constexpr uint32_t kTimeZoneItem = 478;
constexpr int kChangeWait = 600;

// The state shown: 1 while the check is made, 0 while it is bypassed.
int shownState(uint32_t disabled) {
    if (disabled == 0) return 1;
    if (disabled == 1) return 0;
    // Any other reading goes out unchanged, so a 2 prints as 2 and is not forced into on or off.
    return static_cast<int>(disabled);
}

VelmarStatus showBypass() {
    uint32_t disabled = 0, when = 0;
    if (uint32_t s = mms_pwrmgmt_get_blade_power_checking_disable(&disabled, &when); s != 0) return s;
    char zone[128] = "";
    // The listing is shown with the default format when the time zone cannot be read; the command then
    // answers with the status of that read.
    const uint32_t zoneStatus = cfgGetByIndx(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), kTimeZoneItem, zone, sizeof zone);
    const std::time_t t = when;
    struct tm local {};
    localtime_r(&t, &local);
    char text[128] = "";
    // The zone text only picks the layout; the conversion above follows the process's own time
    // zone. With the CST6CDT prefix, 15:04:05 is written as 03:04:05 PM after the date, otherwise
    // as 15:04:05 before it.
    std::strftime(text, sizeof text, std::strncmp(zone, "CST6CDT", 7) == 0 ? "%a, %d %b %Y %r" : "%T %m/%d/%Y", &local);
    VelmarPrint("%d", shownState(disabled));
    VelmarPrint("Last Blade Power Check Bypass: %s", text);
    return zoneStatus;
}

VelmarStatus changeBypass(int set) {
    // The inverse of shownState: set 1 asks for disable 0, and set 0 asks for disable 1.
    const uint32_t s = mms_pwrmgmt_set_blade_power_checking_disable(set == 1 ? 0 : 1, kChangeWait, VelmarGetSidValue());
    if (s == 0) {
        VelmarPrint("Settings Modified Successfully.");
        return VELMAR_OK;
    }
    // Only a privilege refusal gets a message here; other failures reach the caller as the bare
    // status.
    if (s == PLAT_ERR_PRIVILEGE) VelmarError(VELMAR_MSG_PRIVILEGE);
    return s;
}

} // namespace

extern "C" {

void **VelmarBladePowerCheckInit(void);
void VelmarBladePowerCheckUninit(void **table);

void **VelmarBladePowerCheckInit(void) { return bladepowercheck_options.build(); }
void VelmarBladePowerCheckUninit(void **table) { bladepowercheck_options.release(table); }

VelmarStatus VelmarBladePowerCheck(int argc, char **argv) {
    // Tested before the line is parsed, so a chassis without the feature gives this answer
    // whatever the arguments are.
    if ((_gPlatInfo()->powerFeatures & kBypassFeature) == 0) {
        char product[1024] = "";
        GetCfgmgrProperty("RO_chassis_productname", product, sizeof product);
        VelmarError("This command is not supported in %s", product);
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    velmar::OptionTable table(VelmarBladePowerCheckInit, VelmarBladePowerCheckUninit);
    if (VelmarStatus s = velmar::service::parseThenPrivilege(table, argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::checkSwitchAndCode(bladepowercheck_option_s, bladepowercheck_option_p);
        s != VELMAR_OK)
        return s;
    // The -s option may be absent, and ival[0] holds the user's number only when count is above 0.
    if (bladepowercheck_option_s->count == 0) return showBypass();
    return changeBypass(bladepowercheck_option_s->ival[0]);
}

} // extern "C"
