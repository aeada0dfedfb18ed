// Extended storage service: the flash media of the controller (status from the extendedStorage facts).
#include "nvext_svc.h"

#include <cstring>

#include "store.h"

extern "C" {

uint32_t nvext_restore_qorfaddress_files(void) {
    if (uint32_t f = sim::fault("nvext_restore_qorfaddress_files")) return f;
    sim::journal("event", "address files restored");
    return 0;
}

uint32_t nvext_system_getstatus(char record[584], char status[48]) {
    if (record == nullptr || status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("nvext_system_getstatus")) return f;
    std::memset(record, 0, 584);
    std::memset(status, 0, 48);
    // Word 0: state bits (0x2000 in bits 11 to 14: healthy and enabled; bit 27: media missing); word 1: errors.
    const uint32_t word0 = static_cast<uint32_t>(sim::factInt("extendedStorage", "chassis", "status", 0));
    const uint32_t word1 = static_cast<uint32_t>(sim::factInt("extendedStorage", "chassis", "errors", 0));
    std::memcpy(status, &word0, 4);
    std::memcpy(status + 4, &word1, 4);
    return 0;
}

} // extern "C"
