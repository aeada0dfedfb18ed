// LED service: the identification LEDs of the chassis, the active controller and the servers, kept as facts
// so that every reader sees the state just set.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cfg_sets.h"
#include "session_rights.h"
#include "store.h"

namespace {

// Shared by the chassis and ZHC setters: op is the name under which a fault can be injected, and
// id selects the fact to write. The order of checks decides the answer, so a session without the
// right is refused before its value is looked at.
uint32_t setModuleLed(const char *op, uint32_t sid, const char *state, const char *id) {
    if (state == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    const std::string_view s(state);
    if (s != "0" && s != "1") return PLAT_ERR_INVALID_VALUE;
    if (!sim::setFact("led", id, "state", s)) return sim::kStoreFailure;
    sim::journal("event", "led", std::string(id) + " " + state);
    return 0;
}

} // namespace

namespace sim {

uint32_t chassisLedSet(uint32_t sid, const char *state) {
    return setModuleLed("SYSTEM.ChassisLEDState.set", sid, state, "chassis");
}

uint32_t zhcLedSet(uint32_t sid, const char *state) { return setModuleLed("ZHC.ZHCLedState.set", sid, state, "zhc"); }

uint32_t serverLedSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("SERVER.ServerLEDState.set")) return f;
    const std::optional<uint32_t> priv = sessionPrivileges(sid);
    // Either right is enough, and a session with no known privileges gets the same answer as one
    // lacking both.
    if (!priv || (*priv & (VELMAR_PRIV_SERVER_ADMIN | VELMAR_PRIV_DEBUG_ADMIN)) == 0) return PLAT_ERR_PRIVILEGE;
    // bladeNum=<location>,bladeLEDState=<0x10|0x20>
    const std::string_view text(list);
    constexpr std::string_view kNum = "bladeNum=", kState = ",bladeLEDState=";
    const size_t comma = text.find(kState);
    // For bladeNum=3,bladeLEDState=0x20 the comma is at 10, giving id 3 and code 0x20. The prefix
    // is tested first and contains no comma, so comma is at least 9 and the subtraction below
    // cannot wrap.
    if (text.substr(0, kNum.size()) != kNum || comma == std::string_view::npos) return PLAT_ERR_INVALID_VALUE;
    const std::string id(text.substr(kNum.size(), comma - kNum.size()));
    const std::string_view code = text.substr(comma + kState.size());
    // The code runs to the end of the text and must match exactly, so anything after it is
    // refused.
    if (code != "0x10" && code != "0x20") return PLAT_ERR_INVALID_VALUE;
    if (factInt("server", id, "present", 0) != 1) return PLAT_ERR_SERVER_NOT_PRESENT;
    // The fact holds 1 for 0x20 and 0 for 0x10, not the code itself.
    if (!setFact("server", id, "bladeLEDState", code == "0x20" ? "1" : "0")) return kStoreFailure;
    journal("event", "led", "server-" + id + " " + (code == "0x20" ? "1" : "0"));
    return 0;
}

} // namespace sim
