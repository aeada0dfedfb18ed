// Network share service: the share the controller has mounted for its file operations.
#include "share_svc.h"

#include "store.h"

extern "C" {

int UmountCurrentMount(void) {
    if (sim::fault("UmountCurrentMount") != 0) return 1;
    auto mounted = sim::fact("share", "current", "mountPoint");
    if (!mounted || mounted->empty()) return 0;
    sim::Tx tx;
    if (!sim::setFact("share", "current", "mountPoint", "")) return 1;
    sim::journal("event", "share unmounted", *mounted);
    return tx.commit() ? 0 : 1;
}

} // extern "C"
