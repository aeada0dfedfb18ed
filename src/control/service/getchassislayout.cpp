// getchassislayout: the layout code of a sled chassis, from the slot records of slots 1 and 3.
#include "blade_mgr.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"

namespace {

// Layout codes by whether slot 1 and slot 3 hold servers in sub-slots.
constexpr int kLayout[2][2] = {{2, 0}, {3, 1}}; // [slot 1 in sub-slots][slot 3 in sub-slots]

} // namespace

extern "C" {

VelmarStatus VelmarGetChassisLayout(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("getchassislayout", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (argc > 1) {
        VelmarError("Invalid syntax. The specified subcommand does not require any options.");
        return VELMAR_ERR_SYNTAX;
    }
    bool subSlots[2] = {};
    constexpr uint32_t kSlots[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        BladeSlotInfo info{};
        if (uint32_t s = bm_get_blade_slot_info(kSlots[i], &info); s != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            os_log(1, 4, "velmar getchassislayout for slot %d failed, STATUS = 0x%X", static_cast<int>(kSlots[i]), s);
            return s;
        }
        subSlots[i] = info.slotStatus == SLOT_STATUS_SUBSLOTS;
    }
    VelmarPrint("Chassis layout = %d", kLayout[subSlots[0]][subSlots[1]]);
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
