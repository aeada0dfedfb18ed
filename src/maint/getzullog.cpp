// getzullog: the audit category of the chassis log (the diagnostic dump calls it too); the legacy controller
// log when the configuration asks for it.
#include <argtable2.h>

#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_vqlog.h"

extern "C" {
void **VelmargetzullogInit(void);
void VelmargetzullogUninit(void **table);
}

// Each row gives the argtable type, the global pointer and the constructor call. Keeping them in
// one list means that a new option is added in one place. The arg_int0 and arg_lit0 forms make
// every option optional.
#define GETZULLOG_OPTIONS(OPT)                                                                                         \
    OPT(arg_int, getzullog_s, arg_int0("s", nullptr, nullptr, "Starting record number"))                               \
    OPT(arg_int, getzullog_c, arg_int0("c", nullptr, nullptr, "Number of records"))                                    \
    OPT(arg_lit, getzullog_i, arg_lit0("i", nullptr, "Display number of records in log"))                              \
    OPT(arg_lit, getzullog_more, arg_lit0(nullptr, "more", "Paginate Records in log"))
VELMAR_OPTION_TABLE(getzullog, GETZULLOG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getzullog";

VelmarStatus syntaxError() {
    VelmarError("%s", VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

} // namespace

extern "C" {

void **VelmargetzullogInit(void) { return getzullog_options.build(); }

void VelmargetzullogUninit(void **table) { getzullog_options.release(table); }

// The legacy switch is tested before anything else, so the legacy handler gets the untouched
// arguments and does its own parsing. Otherwise -i answers with the record count alone, and all
// other calls print records through the event filter.
VelmarStatus VelmarGetzullog(int argc, char **argv) {
    if (VelmarLegacyZullogEnabled()) return VelmarGetzullogLegacy(argc, argv);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_OK;
    }
    // The getzullog_ pointers refer to entries of this table, so they may be read only once it has
    // been built and the parse has succeeded.
    const velmar::OptionTable table(VelmargetzullogInit, VelmargetzullogUninit);
    if (!table) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_NO_MEMORY;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (getzullog_i->count > 0) {
        // -i must stand alone: "getzullog -i" has argc 2, while "getzullog -i -s 5" has 4 and is
        // refused.
        if (argc != 2) return syntaxError();
        int first = 0, last = 0;
        if (GetEventRange(&first, &last) != 0) {
            VelmarError("Failed to get the requested value");
            return VELMAR_ERR_FAILED;
        }
        // Both ends of the range are included, so a log from record 5 to record 9 gives 9 + 1 - 5
        // = 5.
        VelmarPrint("Total Records: %d", last + 1 - first);
        return VELMAR_OK;
    }
    // A typed 0 has to be refused here, because the filter call below uses 0 for an option that
    // was not given. The count is tested first, as ival holds a user's value only when the option
    // was present.
    if (getzullog_s->count > 0 && getzullog_s->ival[0] <= 0) {
        VelmarError("Sequence Number has to be greater than 0");
        return VELMAR_ERR_SYNTAX;
    }
    if (getzullog_c->count > 0 && getzullog_c->ival[0] <= 0) {
        VelmarError("Number of records requested has to be greater than 0");
        return VELMAR_ERR_SYNTAX;
    }
    // "AUDIT" is the only filter set; the null arguments leave the others out. For "-s 5 -c 3" the
    // two numbers passed are 5 and 3, and without options both are 0.
    const int rc = GetEvtsWithMultipleFilter(
        nullptr, "AUDIT", nullptr, nullptr, nullptr, nullptr, getzullog_s->count > 0 ? getzullog_s->ival[0] : 0,
        getzullog_c->count > 0 ? getzullog_c->ival[0] : 0, VelmarVqlogModeOfContext());
    // Callers see only success or failure; the individual codes of the filter call end here.
    return rc == VQLOG_OK ? VELMAR_OK : VELMAR_ERR_FAILED;
}

VelmarStatus VelmarGetzullogHelp(void) {
    if (VelmarLegacyZullogEnabled()) return VelmarGetzullogHelpLegacy();
    VelmarPrint("getzullog -- display the ZUL log");
    VelmarPrint("Zullog now contains those entries from chassis log which are under the audit category\n");
    VelmarPrint("Usage:");
    VelmarPrint("velmar getzullog [-s <start>] [-c <count>]\n");
    VelmarPrint("%s\n", velmar::kHelpRule);
    VelmarPrint("Valid Options:");
    VelmarPrint("-s : starting record number");
    VelmarPrint("-c : number of records to display\n");
    // This line appears only for the remote interface, so the help text differs by output context.
    if (VelmarGetOutputContext() == VELMAR_IF_REMOTE) VelmarPrint("--more: display a screen at a time");
    VelmarPrint("%s", velmar::kHelpRule);
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display entire log:");
    VelmarPrint("  velmar getzullog\n");
    VelmarPrint("- Display 3 records from record number 5:");
    VelmarPrint("  velmar getzullog -s 5 -c 3\n");
    return VELMAR_OK;
}

} // extern "C"
