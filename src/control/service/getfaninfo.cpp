// getfaninfo: the fans and their type codes, the thermal algorithm switched on, and the fixed-speed fan test
// that switches it off.
#include <argtable2.h>

#include <memory>
#include <string>

#include "chassis_family.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "thermal_svc.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {

/* A GPIO register of a blower's type code and the low 3 bits last read from it. */
typedef struct FanInfoRow {
    // Register offset, read together with kGpioBase. A 0 ends the table, so a real row cannot use
    // it.
    uint32_t reg;
    uint16_t value;
} FanInfoRow;

VELMAR_API extern FanInfoRow fanInfo[];
// Four blowers and the closing row, which must stay last because both loops in listBlowers stop on
// it. The values stay in this global after the command ends.
FanInfoRow fanInfo[] = {{0x480, 0}, {0x482, 0}, {0x484, 0}, {0x486, 0}, {0, 0}};

} // extern "C"

#define GETFANINFO_OPTIONS(OPT)                                                                                        \
    OPT(arg_lit, getfaninfo_t, arg_lit0("t", nullptr, "type"))                                                         \
    OPT(arg_str, getfaninfo_p, arg_str0("p", nullptr, "password", nullptr))                                            \
    OPT(arg_int, getfaninfo_w, arg_int0("w", nullptr, "pwm", nullptr))                                                 \
    OPT(arg_lit, getfaninfo_d, arg_lit0("d", nullptr, "test"))                                                         \
    OPT(arg_lit, getfaninfo_a, arg_lit0("a", nullptr, "alg_on"))
VELMAR_OPTION_TABLE(getfaninfo, GETFANINFO_OPTIONS, 20)

namespace {

// Two words are the command and a single option such as -t; six are the longest form, "getfaninfo
// -d -p <password> -w 50".
constexpr int kMinWords = 2, kMaxWords = 6;
constexpr uint32_t kGpioBase = 0xA0000000u;
constexpr uint32_t kMaxPwm = 100;
// ThermalSetFanSpeed numbers both kinds in one run: 1 to 6 are storage fans, 7 to 10 are blowers.
constexpr uint32_t kStorageFans = 6, kBlowers = 4;

bool bladeEnclosure() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE; }

VelmarStatus listBladeFans() {
    // The buffer is zeroed, so a record that the call does not fill in reads as not present.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[FAN_INFO_BUFFER_SIZE]());
    uint32_t count = 0;
    if (uint32_t rc = get_fan_info(0, 0, &count, buffer.get(), FAN_INFO_BUFFER_SIZE); rc != 0) {
        VelmarError("Request to retrieve fan type information failed., rc = 0x%x\n", rc);
        return rc;
    }
    const auto *records = reinterpret_cast<const FanInfoRecord *>(buffer.get());
    VelmarPrint("%5s  %5s", "Fan", "Type");
    // The loop covers every fan position and not just the returned count, so an empty position
    // still gets its line. Fans are numbered from 1, records from 0.
    for (uint32_t n = 1; n <= FAN_INFO_FANS; ++n) {
        const FanInfoRecord &r = records[n - 1];
        if (r.present == 1) VelmarPrint("%5s-%d %d", "Fan", static_cast<int>(n), static_cast<int>(r.typeCode));
        else VelmarPrint("%5s-%d %s", "Fan", static_cast<int>(n), "Not Present");
    }
    return VELMAR_OK;
}

VelmarStatus listBlowers() {
    // All registers are read before anything is printed, so a failed read gives an error without
    // half a table. Rows read before the failure keep their new values.
    for (FanInfoRow *row = fanInfo; row->reg != 0; ++row) {
        uint32_t value = 0;
        if (uint32_t rc = ZHCReadGpioData(kGpioBase, row->reg, &value); rc != 0) {
            VelmarError("ZHCReadGpioData request to retrieve fan type failed, rc = 0x%x\n", rc);
            return rc;
        }
        // Only the low three bits carry the code: a reading of 0x1D becomes 5, which is listed as
        // not present.
        row->value = static_cast<uint16_t>(value & 7u);
    }
    VelmarPrint("%5s  %5s", "Blower", "Type");
    int n = 1;
    for (const FanInfoRow *row = fanInfo; row->reg != 0; ++row, ++n) {
        // Of the eight possible codes, 0 to 4 are printed as types, 5 means an empty position, and
        // 6 and 7 mean a failure.
        if (row->value == 5) VelmarPrint("%5s-%d %s", "Blower", n, "Not Present");
        else if (row->value >= 6) VelmarPrint("%5s-%d %s", "Blower", n, "Failure");
        else VelmarPrint("%5s-%d %d", "Blower", n, static_cast<int>(row->value));
    }
    return VELMAR_OK;
}

// The code, after the privilege step, of the two forms that change the fans.
VelmarStatus gate() {
    // The privilege test comes first, so a session without rights never learns whether its
    // password was right. Callers must already have seen that -p was given, because sval[0] is
    // read without a test of the count.
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (!velmar::service::codeMatches(getfaninfo_p->sval[0])) {
        VelmarError("Invalid password specified for command");
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

uint32_t algorithm(bool on) {
    // The two chassis kinds have separate thermal interfaces: a pair of calls for a blade
    // enclosure, one call with a 1 or 0 for the others.
    if (bladeEnclosure()) return on ? set_fan_alg_on() : set_fan_alg_off();
    return ThermalSetAlgorithmState(on ? 1 : 0);
}

// Every fan at the duty. A fan that cannot take it leaves the fans to the algorithm again, and the test fails.
VelmarStatus fanTest(uint32_t pwm) {
    // The algorithm goes off before any speed is set. If that fails, the fans have not been
    // touched and there is nothing to undo.
    if (uint32_t rc = algorithm(false); rc != 0) {
        VelmarError("Failed to turn fan algorithm off. rc = 0x%x", rc);
        return rc;
    }
    uint32_t failed = 0;
    if (bladeEnclosure()) {
        // One call with fan number 0 serves the whole enclosure, where the other chassis need a
        // call for each fan.
        if (uint32_t rc = set_fan_speed(0, pwm); rc != 0) {
            VelmarError("Failed to set fan speed. rc = 0x%x", rc);
            failed = rc;
        } else {
            VelmarPrint("Fan test started successfully...");
        }
    } else {
        for (uint32_t n = 1; n <= kStorageFans + kBlowers; ++n) {
            const uint32_t rc = ThermalSetFanSpeed(n, pwm);
            // Blowers are shown with their own numbering: n = 8 is reported as blower 2.
            const int shown = static_cast<int>(n <= kStorageFans ? n : n - kStorageFans);
            if (rc == 0) {
                VelmarPrint(n <= kStorageFans ? "Storage Fan-%d speed set." : "Blower  Fan-%d speed set.", shown);
                continue;
            }
            VelmarError(n <= kStorageFans ? "Failed to set storage fan-%d speed, rc = 0x%x"
                                          : "Failed to set Blower fan-%d speed, rc = 0x%x",
                        shown, rc);
            // The first error is kept as the result, while the loop goes on so that each fan is
            // tried and reported.
            if (failed == 0) failed = rc;
        }
    }
    // After a successful start the algorithm stays off; the -a form turns it on again.
    if (failed == 0) return VELMAR_OK;
    // A failure to restore the algorithm is only printed. The caller still gets the fan error that
    // led here.
    if (uint32_t rc = algorithm(true); rc != 0) VelmarError("Failed to turn fan algorithm ON. rc = 0x%x", rc);
    return failed;
}

} // namespace

extern "C" {

void **VelmarGetFanInfoInit(void);
void VelmarGetFanInfoUninit(void **table);

void **VelmarGetFanInfoInit(void) { return getfaninfo_options.build(); }
void VelmarGetFanInfoUninit(void **table) { getfaninfo_options.release(table); }

VelmarStatus VelmarGetfaninfo(int argc, char **argv) {
    if (argv == nullptr || argc < kMinWords || argc > kMaxWords) {
        VelmarGetfaninfoHelp();
        return VELMAR_ERR_SYNTAX;
    }
    velmar::OptionTable table(VelmarGetFanInfoInit, VelmarGetFanInfoUninit);
    if (!table) return velmar::service::syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;

    // The options are tried in a fixed order, so -t wins when it is given together with -d or -a.
    // Listing does not pass through gate().
    if (getfaninfo_t->count > 0) return bladeEnclosure() ? listBladeFans() : listBlowers();
    if (getfaninfo_d->count > 0) {
        if (getfaninfo_p->count == 0 || getfaninfo_w->count == 0) {
            VelmarError("The -d option is not allowed without -p <password> and -w <0-100>");
            return VELMAR_ERR_SYNTAX;
        }
        if (VelmarStatus s = gate(); s != VELMAR_OK) return s;
        const int pwm = getfaninfo_w->ival[0];
        // The cast lets one comparison cover both ends of the range: -1 turns into 4294967295 and
        // is refused just like 101.
        if (static_cast<unsigned>(pwm) > kMaxPwm) {
            VelmarError("Invalid fan speed of '%d, valid entry is 0-100", pwm);
            return VELMAR_ERR_SYNTAX;
        }
        return fanTest(static_cast<uint32_t>(pwm));
    }
    if (getfaninfo_a->count > 0) {
        if (getfaninfo_p->count == 0) {
            VelmarError("The -a option is not allowed without -p <password>");
            return VELMAR_ERR_SYNTAX;
        }
        if (VelmarStatus s = gate(); s != VELMAR_OK) return s;
        if (uint32_t rc = algorithm(true); rc != 0) {
            VelmarError("Failed to turn fan algorithm ON. rc = 0x%x", rc);
            return rc;
        }
        VelmarPrint("Fan algorithm turned on");
        return VELMAR_OK;
    }
    // Reached when the line parsed but held none of -t, -d and -a, for example -p alone. No option
    // may be read once the table is released.
    table.release();
    VelmarGetfaninfoHelp();
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetfaninfoHelp(void) {
    velmar::printHelpHead("getfaninfo");
    VelmarPrint("velmar getfaninfo -t");
    VelmarPrint("velmar getfaninfo -a -p <password>");
    VelmarPrint("velmar getfaninfo -d -p <password> -w <pwm>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-t : List fans in the system ");
    VelmarPrint("-a : Turns on thermal algorithm, requires -p ");
    VelmarPrint("%s", "");
    VelmarPrint("NOTE : All three following options must be used together:");
    VelmarPrint("     -d : runs thermal mdiags test. Turns off thermal algorithm");
    VelmarPrint("     -p : password needed to run mdiags test. ");
    VelmarPrint("     -w : pwm value fans are set to during test ");
    return VELMAR_OK;
}

} // extern "C"
