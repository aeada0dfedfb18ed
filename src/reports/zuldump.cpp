// zuldump: the controller's diagnostic picture in one output: a fixed series of reports, each under a banner,
// ending with the trace, controller and system event logs. Each report is the handler of its command-table
// row, called with the dump's own argument vector (so its failure lines name zuldump); a row whose command is
// not built yet is left out. On the remote interface the text goes to the session's chunk-transfer file.
#include <cstdio>
#include <cstring>
#include <string>

#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {
void VelmarZuldumpDisplayHeader(const char *title);
}

namespace {

constexpr const char *kSource = "zuldump";

// When a section is shown, and where the remote output gathered in the host buffer moves to the chunk
// transfer file.
enum SectionFlags : unsigned {
    kBladeEnclosureOnly = 0x1, // KVM
    kRedundantOnly = 0x2,      // left out on a single-controller chassis
    kDumpBefore = 0x4,         // before the banner
    kDumpAfterBanner = 0x8,    // between the banner and the report
    kDumpAfter = 0x10,         // after the report
};

struct Section {
    const char *title;
    const char *command;
    unsigned flags;
};

constexpr Section kSections[] = {
    {"General System/ZUL Information", "getsysinfo", 0},
    {"Session Information", "getssninfo", 0},
    {"Sensor Information", "getsensorinfo", 0},
    {"Switches Information", "getioinfo", 0},
    {"Daughter Card Information", "getdcinfo", 0},
    {"All Modules Information", "getmodinfo", 0},
    {"Power Budget Information", "getpbinfo", 0},
    {"KVM Information", "getkvminfo", kBladeEnclosureOnly},
    {"Nic Information", "getniccfg", 0},
    {"Redundancy Information", "getredundancymode", kRedundantOnly},
    {"Tracelog Information", "gettracelog", kDumpBefore},
    {"Zullog Information", "getzullog", kDumpBefore | kDumpAfterBanner | kDumpAfter},
    {"sel Information", "getsel", kDumpAfter},
};

bool shown(const Section &s) {
    if ((s.flags & kBladeEnclosureOnly) && !IsBladeEnclosure()) return false;
    if ((s.flags & kRedundantOnly) && ZHC_Cap_IsSingleZHC()) return false;
    return true;
}

// Restores the host's chassis-log file when the dump ends.
class ChassislogFile {
public:
    explicit ChassislogFile(const char *path) : saved_(VelmarGetRemoteChassislogFile()) {
        VelmarSetRemoteChassislogFile(path);
    }
    ~ChassislogFile() { VelmarSetRemoteChassislogFile(saved_.c_str()); }
    ChassislogFile(const ChassislogFile &) = delete;
    ChassislogFile &operator=(const ChassislogFile &) = delete;

private:
    std::string saved_;
};

} // namespace

extern "C" {

void VelmarZuldumpDisplayHeader(const char *title) {
    if (title == nullptr) return;
    static constexpr char kRule[] = "===============================================================================";
    static_assert(sizeof kRule == 80);
    VelmarPrint("%s", kRule);
    VelmarPrint(" %s", title);
    VelmarPrint("%s", kRule);
}

VelmarStatus VelmarZuldump(int argc, char **argv) {
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;
    const bool remote = VelmarGetOutputContext() == VELMAR_IF_REMOTE;
    char chunk[64];
    std::snprintf(chunk, sizeof chunk, VELMAR_CHUNK_TRANSFER_FMT, VelmarGetSidValue());
    const ChassislogFile chassislog(remote ? chunk : VelmarGetRemoteChassislogFile());
    auto dump = [&](unsigned flags, unsigned point) {
        if (remote && (flags & point)) VelmarDumpOutputToVqlogFile();
    };
    // The first failure of a section is the dump's status; every section runs whatever an earlier one
    // reported.
    FirstFailure failure;
    for (const Section &s : kSections) {
        if (!shown(s)) continue;
        const VelmarCommandEntry *row = VelmarCommandRow(s.command);
        if (row == nullptr || row->handler == nullptr) {
            velmar::traceDebug(kSource, __LINE__, std::string(s.command) + " is not available, section left out\n");
            continue;
        }
        dump(s.flags, kDumpBefore);
        VelmarZuldumpDisplayHeader(s.title);
        dump(s.flags, kDumpAfterBanner);
        failure.note(row->handler(1, argv));
        VelmarPrint("%s", "");
        dump(s.flags, kDumpAfter);
    }
    // A dump with a failed section does not end in the remote client's success line.
    if (remote && failure.status == VELMAR_OK) VelmarPrint("Success");
    return failure.status;
}

VelmarStatus VelmarZuldumpHelp(void) {
    velmar::printHelpHead("zuldump");
    VelmarPrint("velmar zuldump\n");
    return VELMAR_OK;
}

} // extern "C"
