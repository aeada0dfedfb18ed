// Schema fragments and seed steps of the simulated services. Each service that needs tables of its own or
// seeds more than the generic profile sections appends one entry here.
#ifndef SIM_HOOKS_H
#define SIM_HOOKS_H

#include <nlohmann/json.hpp>

namespace sim {

struct ServiceHooks {
    const char *name;
    const char *schema;                          // CREATE TABLE IF NOT EXISTS ...; may be null
    bool (*seed)(const nlohmann::json &profile); // runs inside the seeding transaction; may be null
};

// The hooks of every service, ended by an entry without name.
extern const ServiceHooks kServiceHooks[];

} // namespace sim

#endif
