// Control operations of the simulation, for the velmar-sim program and the tests. The library never
// calls these.
#ifndef SIM_SIM_H
#define SIM_SIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Use (and when missing create) the store at path with the family ("blade", "storage", "sled"). */
int sim_open(const char *path, const char *family);
void sim_close(void);
/* Meets the store again as a new process does: closes the connection (what it kept of its reads goes with it,
 * and so does what the services remember of the store per connection) and forgets the platform record. */
void sim_forget(void);
const char *sim_store_path(void);
const char *sim_root_dir(void);
/* Forgets the cached platform record so the next read sees the store. */
void sim_reload_platinfo(void);
/* Makes a module (server-<loc>, storage-<n>, switch-<n>, zhc-<n>, ps-<n>, fan-<n>, blower-<n>, chassis,
 * kvm) healthy ("ok"), degraded ("warning") or failed ("critical") in the words of its facts, and records the
 * change in the chassis log (sim/module_health.h); 0, -2 for another level, or -1 for a module the chassis does
 * not have (beyond its platform record, or no such kind here) or a failed write. */
int sim_set_module_health(const char *module, const char *level);

#ifdef __cplusplus
}
#endif

#endif
