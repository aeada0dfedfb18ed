// Control operations of the simulation (velmar-sim and the tests).
#include "sim.h"

#include "store.h"

extern "C" {

int sim_open(const char *path, const char *family) {
    sim::useStore(path ? path : "", family ? family : "");
    sim_reload_platinfo();
    return sim::db() != nullptr ? 0 : -1;
}

void sim_close(void) { sim::close(); }

void sim_forget(void) {
    sim::close();
    sim_reload_platinfo();
}
const char *sim_store_path(void) { return sim::storePath().c_str(); }
const char *sim_root_dir(void) { return sim::rootDir().c_str(); }

} // extern "C"
