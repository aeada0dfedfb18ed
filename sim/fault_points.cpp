// The operations a failure can be injected into, as the build found them in the services' sources.
#include "fault_points.h"

#include <algorithm>

namespace sim {
namespace {

constexpr FaultPoint kFaultPoints[] = {
#include "fault_points.inc"
};

// Whether name matches a listed name whose <word> parts each stand for some text (at least one character).
bool matches(std::string_view pattern, std::string_view name) {
    const size_t open = pattern.find('<');
    if (open == std::string_view::npos) return pattern == name;
    if (name.substr(0, open) != pattern.substr(0, open)) return false;
    const size_t close = pattern.find('>', open);
    if (close == std::string_view::npos) return false;
    const std::string_view rest = pattern.substr(close + 1);
    for (size_t taken = open + 1; taken <= name.size(); ++taken)
        if (matches(rest, name.substr(taken))) return true;
    return false;
}

std::vector<std::string> &unlisted() {
    static std::vector<std::string> names;
    return names;
}

} // namespace

std::span<const FaultPoint> faultPoints() { return kFaultPoints; }

bool isFaultPoint(std::string_view op) {
    return std::any_of(std::begin(kFaultPoints), std::end(kFaultPoints),
                       [&](const FaultPoint &p) { return matches(p.name, op); });
}

void checkFaultPoints(bool on) {
    faultPointChecking = on;
    unlisted().clear();
}

std::vector<std::string> unlistedFaultPoints() { return unlisted(); }

void noteFaultPointAsked(std::string_view op) {
    std::vector<std::string> &names = unlisted();
    if (isFaultPoint(op) || std::find(names.begin(), names.end(), op) != names.end()) return;
    names.emplace_back(op);
}

} // namespace sim
