// getsleduplinkstatus: the uplink ports that the nodes of each multi-node sled use on I/O modules A1 and A2.
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {

// Prints two port blocks for each multi-node sled, with the link state of that port on A1 and on
// A2. The handler walks the slots from 1 to numSlots, sorts them by slot status and hands the
// multi-node ones to showSled. That function fetches one key/value text per sled and picks
// numbered keys out of it, where entries 1 and 2 belong to A1 and entries 3 and 4 to A2.
constexpr uint32_t kUplinkListSize = 1024;
constexpr uint32_t kValueSize = 12; // 11 characters

// The codes are compared as text, so an empty value ends up as N/A like an unknown code.
const char *VelmarLinkStatusString(const std::string &code) {
    if (code == "2") return "Up";
    if (code == "1") return "Down";
    if (code == "4") return "Disabled";
    return "N/A";
}

std::string uplinkValue(const char *list, const char *key, int n) {
    std::string value;
    lookup(list, (std::string(key) + std::to_string(n)).c_str(), value, kValueSize);
    return value;
}

void showSled(uint32_t slot) {
    VelmarPrint("\nSled No : %d", static_cast<int>(slot));
    char list[kUplinkListSize] = "";
    const BladeLoc *loc = mms_blade_str_to_clt(std::to_string(slot).c_str());
    // The null test stands first so that the query is not made without a location. On failure the
    // list is emptied, so text left by a failed call is not read, yet the sled keeps its heading
    // and blocks.
    if (loc == nullptr || AbsGetSledLinkStatus(loc, 1, list) != 0) list[0] = '\0';
    for (int n = 1; n <= 2; ++n) {
        const std::string port = uplinkValue(list, "PortNum", n);
        // The port line appears when both modules report the same number: for n = 2, PortNum2 must
        // equal PortNum4. Otherwise it is left out and the two status lines still follow.
        if (port == uplinkValue(list, "PortNum", n + 2)) VelmarPrint("  Port No   \t\t = %s", port.c_str());
        VelmarPrint("  A1 Link Status \t = %s", VelmarLinkStatusString(uplinkValue(list, "LinkStatus", n)));
        VelmarPrint("  A2 Link Status \t = %s", VelmarLinkStatusString(uplinkValue(list, "LinkStatus", n + 2)));
        VelmarPrint("%s", "");
    }
}

} // namespace

extern "C" {

VelmarStatus VelmarGetSledUplinkStatus(int argc, char ** /*argv*/) {
    if (argc > 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    bool multinode = false, other = false;
    const uint32_t slots = _gPlatInfo()->numSlots;
    for (uint32_t slot = 1; slot <= slots; ++slot) {
        BladeSlotInfo info{};
        // A slot that cannot be read counts as neither kind, so it cannot bring up the message
        // below.
        if (bm_get_blade_slot_info(slot, &info) != 0) continue;
        if (info.slotStatus != SLOT_STATUS_MULTINODE_SLED && info.slotStatus != SLOT_STATUS_MULTINODE_SLED_NO_IDS) {
            other = true;
            continue;
        }
        multinode = true;
        showSled(slot);
    }
    if (other && !multinode) {
        VelmarError("No multi-node server installed in this chassis configuration.");
        VelmarPrint("       This command supported only with multi-node server configuration.");
    }
    return VELMAR_OK;
}

VelmarStatus VelmarGetSledUplinkStatusHelp(void) {
    VelmarPrint("%s", "");
    // This help's head is indented and its rule follows the usage line directly.
    VelmarPrint("  getsleduplinkstatus -- %s", VelmarCommandDescription("getsleduplinkstatus"));
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("  velmar getsleduplinkstatus ");
    VelmarPrint("%s", velmar::kHelpRule);
    VelmarPrint("  NOTE: This command is supported only on multi-node sleds.");
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- To display all multi-node sleds uplink status.");
    VelmarPrint("  velmar getsleduplinkstatus \n");
    return VELMAR_OK;
}

} // extern "C"
