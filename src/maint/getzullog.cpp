// getzullog: the audit category of the chassis log (the diagnostic dump calls it too); the legacy controller
// log when the configuration asks for it.
#include <argtable2.h>

#include <cstdlib>

#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_vqlog.h"

extern "C" {
struct arg_int *getzullog_s, *getzullog_c;
struct arg_lit *getzullog_i, *getzullog_more;
struct arg_end *getzullog_end;
int getzullog_numopt;

void **VelmargetzullogInit(void);
void VelmargetzullogUninit(void **table);
}

namespace {

struct TableGuard {
    void **table;
    ~TableGuard() { VelmargetzullogUninit(table); }
};

VelmarStatus syntaxError() {
    VelmarError("%s", VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

} // namespace

extern "C" {

void **VelmargetzullogInit(void) {
    getzullog_numopt = 5;
    void **table = VelmarLogAllocTable(getzullog_numopt);
    if (table == nullptr) return nullptr;
    table[0] = getzullog_s = arg_int0("s", nullptr, nullptr, "Starting record number");
    table[1] = getzullog_c = arg_int0("c", nullptr, nullptr, "Number of records");
    table[2] = getzullog_i = arg_lit0("i", nullptr, "Display number of records in log");
    table[3] = getzullog_more = arg_lit0(nullptr, "more", "Paginate Records in log");
    table[4] = getzullog_end = arg_end(20);
    return table;
}

void VelmargetzullogUninit(void **table) { VelmarLogFreeTable(table, getzullog_numopt); }

VelmarStatus VelmarGetzullog(int argc, char **argv) {
    if (VelmarLegacyZullogEnabled()) return VelmarGetzullogLegacy(argc, argv);
    if (argv == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", "getzullog", __LINE__);
        return VELMAR_OK;
    }
    TableGuard guard{VelmargetzullogInit()};
    if (guard.table == nullptr) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_NO_MEMORY;
    }
    if (arg_nullcheck(guard.table) != 0 || arg_parse(argc, argv, guard.table) != 0) return syntaxError();
    if (getzullog_i->count > 0) {
        if (argc != 2) return syntaxError();
        int first = 0, last = 0;
        if (GetEventRange(&first, &last) != 0) {
            VelmarError("Failed to get the requested value");
            return VELMAR_ERR_FAILED;
        }
        VelmarPrint("Total Records: %d", last + 1 - first);
        return VELMAR_OK;
    }
    if (getzullog_s->count > 0 && getzullog_s->ival[0] <= 0) {
        VelmarError("Sequence Number has to be greater than 0");
        return VELMAR_ERR_SYNTAX;
    }
    if (getzullog_c->count > 0 && getzullog_c->ival[0] <= 0) {
        VelmarError("Number of records requested has to be greater than 0");
        return VELMAR_ERR_SYNTAX;
    }
    const int rc = GetEvtsWithMultipleFilter(
        nullptr, "AUDIT", nullptr, nullptr, nullptr, nullptr, getzullog_s->count > 0 ? getzullog_s->ival[0] : 0,
        getzullog_c->count > 0 ? getzullog_c->ival[0] : 0, VelmarVqlogModeOfContext());
    return rc == VQLOG_OK ? VELMAR_OK : VELMAR_ERR_FAILED;
}

VelmarStatus VelmarGetzullogHelp(void) {
    if (VelmarLegacyZullogEnabled()) return VelmarGetzullogHelpLegacy();
    static constexpr char kRule79[] = "-------------------------------------------------------------------------------";
    VelmarPrint("getzullog -- display the ZUL log");
    VelmarPrint("Zullog now contains those entries from chassis log which are under the audit category\n");
    VelmarPrint("Usage:");
    VelmarPrint("velmar getzullog [-s <start>] [-c <count>]\n");
    VelmarPrint("%s\n", kRule79);
    VelmarPrint("Valid Options:");
    VelmarPrint("-s : starting record number");
    VelmarPrint("-c : number of records to display\n");
    if (VelmarGetOutputContext() == VELMAR_IF_REMOTE) VelmarPrint("--more: display a screen at a time");
    VelmarPrint("%s", kRule79);
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display entire log:");
    VelmarPrint("  velmar getzullog\n");
    VelmarPrint("- Display 3 records from record number 5:");
    VelmarPrint("  velmar getzullog -s 5 -c 3\n");
    return VELMAR_OK;
}

} // extern "C"
