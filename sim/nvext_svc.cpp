// Extended storage service.
#include "nvext_svc.h"

#include "store.h"

extern "C" {

uint32_t nvext_restore_qorfaddress_files(void) {
    if (uint32_t f = sim::fault("nvext_restore_qorfaddress_files")) return f;
    sim::journal("event", "address files restored");
    return 0;
}

} // extern "C"
