/*
 * Thin wrappers over the simulator's journal and facts: the readers query the journal afresh on
 * each call and copy out one field of the entries they want, while the writers change the
 * simulated chassis through shared helpers.
 */
#include "control/service/service_helpers.h"

#include <nlohmann/json.hpp>

#include "config/security_helpers.h"
#include "sim.h"
#include "store.h"

namespace vtest::service {

void setCode() { vtest::setServiceCode(kCode); }

std::vector<std::string> runnerCalls(const std::string &path) {
    std::vector<std::string> out;
    // A runner entry keeps the program's path in text and its arguments in detail; only an exact
    // path matches.
    for (const auto &e : sim::journalEntries("runner"))
        if (e.text == path) out.push_back(e.detail);
    return out;
}

std::vector<std::string> journalTexts(const std::string &kind) {
    std::vector<std::string> out;
    for (const auto &e : sim::journalEntries(kind)) out.push_back(e.text);
    return out;
}

bool journalMentions(const std::string &text) {
    for (const auto &e : sim::journalEntries(""))
        if (e.text.find(text) != std::string::npos || e.detail.find(text) != std::string::npos) return true;
    return false;
}

void setPlatInfo(const std::string &field, const std::string &value) {
    sim::setFact("platinfo", "chassis", field, value);
    sim_reload_platinfo();
}

} // namespace vtest::service
