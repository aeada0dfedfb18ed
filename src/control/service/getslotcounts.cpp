// getslotcounts: how often a module has been inserted into each server slot, with the midplane version.
#include <cstdio>
#include <string>

#include "cfg_mgr.h"
#include "chassis_svc.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

namespace {

constexpr const char kCounterKey[] = "CHASSIS_STATS_SLOT_PRESENCE_insertions";
constexpr size_t kTextSize = 4064;
constexpr uint32_t kSlotPrivilege = 2;
// The indexed qualifier carries at most 12 bits of an instance: a larger slot count cannot be read back.
constexpr uint32_t kMaxSlots = 0xFFF;

// The counter key's value: the slot count (n = 0) or slot n's insertions.
bool readCount(uint32_t n, uint32_t &value) {
    char text[64] = "";
    const CfgKeyQualifier q = n == 0 ? velmar::cfgq::plain() : velmar::cfgq::indexedRead(n);
    return cfgGetByName(CFG_WAIT_DEFAULT, q, kCounterKey, text, sizeof text) == 0 &&
           textkit::parseDecimal<uint32_t>(text, 0, UINT32_MAX, value);
}

std::string midplaneVersion() {
    int revision = -1;
    // Revisions count from 1 ("1.0"); 0 means the revision is not known.
    if (ZHCReadMidPlaneRevision(&revision) == 0 && revision >= 1) return "1." + std::to_string(revision - 1);
    return "[UNDEFINED]";
}

VelmarStatus failed(VelmarStatus status) {
    velmar::logFailed("getslotcounts", VELMAR_ERR_FAILED);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

} // namespace

extern "C" {

VelmarStatus VelmarGetslotcounts(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("getslotcounts", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (ssn_zhc_priv_query(VelmarGetSidValue(), kSlotPrivilege) != 0) {
        VelmarError("insufficient privileges");
        return failed(VELMAR_ERR_PRIVILEGE);
    }
    if (argc > 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return failed(VELMAR_ERR_SYNTAX);
    }
    const std::string version = midplaneVersion();
    uint32_t slots = 0;
    if (!readCount(0, slots) || slots > kMaxSlots) {
        VelmarError("unable to access chassis configuration");
        return failed(VELMAR_ERR_FAILED);
    }
    char text[kTextSize];
    int used = std::snprintf(text, sizeof text, "Midplane Version: %s\n\n%s%s", version.c_str(), "Slot\t#Insertions\n",
                             "----\t-----------\n");
    VelmarStatus status = VELMAR_OK;
    for (uint32_t n = 1; n <= slots; ++n) {
        uint32_t count = 0;
        if (!readCount(n, count)) {
            status = VELMAR_ERR_FAILED;
            continue;
        }
        const int more = std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%4d\t%11u\n",
                                       static_cast<int>(n), count);
        if (more < 0 || static_cast<size_t>(used + more) >= sizeof text) {
            text[used] = '\0';
            VelmarError(VELMAR_MSG_NO_MEMORY);
            status = VELMAR_ERR_NO_MEMORY;
            break;
        }
        used += more;
    }
    VelmarPrint("%s", text);
    if (status != VELMAR_OK) return failed(status);
    return VELMAR_OK;
}

} // extern "C"
