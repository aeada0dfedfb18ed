// getkvminfo: presence, model, firmware version and update status of the blade enclosure's KVM module.
#include <string>

#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {
// How the report reads a column of kvminfoZHCTable (kind 0: the value under the key, "N/A" when absent).
enum KvmColumn : uint32_t { kKvmValue, kKvmModule, kKvmPresence, kKvmUpdateStatus };
} // namespace

extern "C" {

// The header loop and the value loop both walk this table, so a column's label and its value come
// from the same row. Order matters: the presence row must come before model, version and status,
// since their cells depend on the flag it sets. Rows with no fourth value get kind 0. The row with
// a null label ends both loops.
const PropertyFieldRow kvminfoZHCTable[] = {
    {"<module>", "IOM", nullptr, kKvmModule},
    {"<presence>", "IOM", "lkvmPresent", kKvmPresence},
    {"<model>", "IOM", "lkvmName"},
    {"<FW Version>", "IOM", "lkvmFwVer"},
    {"<status>", "IOM", "lkvmFwStatus", kKvmUpdateStatus},
    {nullptr, nullptr, nullptr},
};

} // extern "C"

namespace {

constexpr const char *kSource = "getkvminfo";
constexpr uint32_t kListSize = 4096;
constexpr uint32_t kValueSize = 128;
constexpr int kWidth = 22;
constexpr size_t kCellMax = 127;
constexpr size_t kLineMax = 511;

void cell(std::string &line, const std::string &text) { appendCell(line, kWidth, text, kCellMax, kLineMax); }

// Several codes share a word: 4, 100 and 101 read "Updating". A code not listed here, such as 7,
// reads "Not Ready".
const char *updateStatus(long v) {
    switch (v) {
    case 4:
    case 100:
    case 101: return "Updating";
    case 5: return "Update Completed";
    case 6:
    case 103:
    case 104:
    case 105: return "Update Failed";
    case 11: return "Ready";
    case 102: return "Update Cancelled";
    default: return "Not Ready";
    }
}

} // namespace

extern "C" {

VelmarStatus VelmarGetkvminfo(int argc, char **argv) {
    if (!IsBladeEnclosure()) {
        VelmarError("Invalid subcommand specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (VelmarStatus s = refuseOptions(argc); s != VELMAR_OK) return s;

    std::string buf(kListSize, '\0');
    const VelmarStatus rs = GetProperty("IOM", "KVMInfo", kListSize, buf.data());
    if (rs == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rs != VELMAR_OK) return failureTail(argv[0], kSource, __LINE__, rs);
    const char *list = buf.c_str();
    // An empty list counts as a failure even though the read succeeded; without this check the
    // header would be printed before the presence test failed.
    if (list[0] == '\0') {
        VelmarPrint("Failed to get information from KVM.");
        return failureTail(argv[0], kSource, __LINE__, VELMAR_ERR_FAILED);
    }

    std::string header;
    for (const PropertyFieldRow *c = kvminfoZHCTable; c->label != nullptr; ++c) cell(header, c->label);
    VelmarPrint("%s", header.c_str());

    std::string line;
    bool present = false;
    for (const PropertyFieldRow *c = kvminfoZHCTable; c->label != nullptr; ++c) {
        // The module cell is a fixed word and its row has a null key, so it must be handled before
        // the lookup.
        if (c->kind == kKvmModule) {
            cell(line, "KVM");
            continue;
        }
        std::string v;
        (void)lookup(list, c->key, v, kValueSize);
        switch (c->kind) {
        case kKvmPresence:
            // Presence must be exactly "0" or "1". Otherwise the row built so far, just the "KVM"
            // cell, is printed under the full header and the report fails.
            if (v != "1" && v != "0") {
                VelmarPrint("%s", line.c_str());
                return failureTail(argv[0], kSource, __LINE__, VELMAR_ERR_FAILED);
            }
            present = v == "1";
            cell(line, present ? "Present" : "Not Present");
            break;
        // With the module absent the status code is ignored: code 5 gives "Update Completed" when
        // the module is present but "N/A" when it is not.
        case kKvmUpdateStatus: cell(line, present ? updateStatus(codeValue(v.c_str())) : "N/A"); break;
        default: cell(line, present ? v : "N/A"); break;
        }
    }
    VelmarPrint("%s", line.c_str());
    return VELMAR_OK;
}

VelmarStatus VelmarGetkvminfoHelp(void) {
    if (!IsBladeEnclosure()) {
        VelmarError("Invalid subcommand specified.");
        return VELMAR_ERR_SYNTAX;
    }
    velmar::printHelpHead("getkvminfo");
    VelmarPrint("velmar getkvminfo\n");
    return VELMAR_OK;
}

} // extern "C"
