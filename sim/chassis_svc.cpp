// Chassis services: server location texts and slot geometry.
#include "chassis_svc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_info.h"
#include "store.h"

#include <string>

extern "C" {

const BladeLoc *mms_blade_str_to_clt(const char *text) {
    static BladeLoc loc;
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0]))) return nullptr;
    char *end = nullptr;
    const long slot = std::strtol(text, &end, 10);
    uint8_t sub = 0;
    if (*end >= 'a' && *end <= 'd') {
        sub = static_cast<uint8_t>(*end - 'a' + 1);
        ++end;
    } else if (*end >= 'A' && *end <= 'D') {
        sub = static_cast<uint8_t>(*end - 'A' + 1);
        ++end;
    }
    if (*end != '\0' || slot < 1 || slot > static_cast<long>(_gPlatInfo()->numServerSlots)) return nullptr;
    loc.slot = static_cast<uint8_t>(slot);
    loc.subSlot = sub;
    return &loc;
}

const char *mms_blade_clt_to_str(const BladeLoc *loc) {
    static char text[8];
    if (loc == nullptr || loc->slot == 0 || loc->subSlot > 4) return nullptr;
    if (loc->subSlot == 0)
        std::snprintf(text, sizeof text, "%u", loc->slot);
    else
        std::snprintf(text, sizeof text, "%u%c", loc->slot, 'a' + loc->subSlot - 1);
    return text;
}

uint32_t mms_slot_status_to_max_sub_slot(uint8_t status) {
    switch (status) {
    case 4: case 5: return 4;
    case 6: case 7: return 2;
    default: return 0;
    }
}

} // extern "C"

namespace {
// A capability of the server's controller, from its server facts (supported unless the fact says 0).
int serverCapable(const BladeLoc *loc, const char *field) {
    if (loc == nullptr || loc->slot == 0) return 0;
    if (sim::fault(std::string("server.") + field) != 0) return 0;
    const char *id = mms_blade_clt_to_str(loc);
    return id && sim::factInt("server", id, field, 1) == 1 ? 1 : 0;
}
} // namespace

extern "C" {

int MMSIsServicesCapableClt(const BladeLoc *loc) { return serverCapable(loc, "servicesCapable"); }
int MMSIsSyslogCapableClt(const BladeLoc *loc) { return serverCapable(loc, "syslogCapable"); }
int MMSIsIPv6CapableClt(const BladeLoc *loc) { return serverCapable(loc, "ipv6Capable"); }

} // extern "C"

extern "C" {

// A present server's controller takes settings unless its facts say it is not ready.
int MMSIsKYVRAReadyClt(const BladeLoc *loc) {
    if (loc == nullptr || loc->slot == 0) return 0;
    if (sim::fault("MMSIsKYVRAReadyClt") != 0) return 0;
    const char *t = mms_blade_clt_to_str(loc);
    if (t == nullptr || sim::factInt("server", t, "present", 0) != 1) return 0;
    return sim::factInt("server", t, "kyvraReady", 1) == 1 ? 1 : 0;
}

} // extern "C"
