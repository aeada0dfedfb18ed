// Chassis services: server location texts, slot geometry and the controller and chassis identity queries.
#include "chassis_svc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat_info.h"
#include "store.h"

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

// Controller and chassis identity queries, from the chassis and controller facts and configuration keys.
namespace {

uint32_t copyText(const char *op, const std::string &text, char *buf, uint32_t size) {
    if (buf == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    return sim::copyOut(text, buf, size);
}

} // namespace

extern "C" {

uint32_t ZHCGetStandbyInfo(char *list, uint32_t size) {
    if (list == nullptr || size == 0) return sim::kNotFound;
    list[0] = '\0';
    if (uint32_t f = sim::fault("ZHCGetStandbyInfo")) return f;
    const int64_t active = sim::factInt("chassis", "chassis", "activeZhc", 1);
    const std::string standby = active == 1 ? "2" : "1";
    // An absent standby has no version to report.
    std::string text = "ZHC_Standby_Slot=" + standby;
    if (sim::factInt("zhcunit", standby, "present", 0) != 0)
        if (auto v = sim::fact("zhcunit", standby, "fwVersion")) text += ",ZHC_Standby_Version=" + *v;
    return sim::copyOut(text, list, size);
}

uint32_t ZHCReadMidPlaneRevision(int *revision) {
    if (revision == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ZHCReadMidPlaneRevision")) return f;
    *revision = static_cast<int>(sim::factInt("chassis", "chassis", "midplaneRevision", 0));
    return 0;
}

uint32_t ZHCReadGpioData(uint32_t base, uint32_t reg, uint32_t *value) {
    if (value == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ZHCReadGpioData")) return f;
    char field[32];
    std::snprintf(field, sizeof field, "gpio%X_%X", base, reg);
    auto v = sim::fact("chassis", "chassis", field);
    if (!v) return sim::kNotFound;
    *value = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

uint32_t get_qarn_system_id(uint32_t *id) {
    if (id == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("get_qarn_system_id")) return f;
    auto v = sim::fact("chassis", "chassis", "systemId");
    if (!v) return sim::kNotFound;
    *id = static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0));
    return 0;
}

uint32_t getVantroCode(char *code, uint32_t size) {
    return copyText("getVantroCode", sim::factOr("chassis", "chassis", "vantroCode", ""), code, size);
}

uint32_t GetChassisModelName(char *name, uint32_t size) {
    // The model is the configured product name without its trailing blanks.
    if (name == nullptr || size == 0) return sim::kNotFound;
    if (uint32_t f = sim::fault("GetChassisModelName")) return f;
    auto v = sim::cfgGet("RO_chassis_productname");
    if (!v) return sim::kNotFound;
    std::string model = *v;
    while (!model.empty() && model.back() == ' ') model.pop_back();
    return sim::copyOut(model, name, size);
}

} // extern "C"
