// Time-zone helpers: the controller's zone table and its listings.
#include "timezone.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace {

// Zones are known by their position in one fixed table: the lookups turn a name into an index and
// back, and the listings walk the table in order and hand each line to the caller's print
// function. The table is constant, so the calls share no state that changes.
constexpr const char *kZones[] = {
#include "timezones.inc"
};
static_assert(sizeof kZones / sizeof kZones[0] == TZ_ZONE_COUNT, "zone table");

bool hasPrefix(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

} // namespace

extern "C" {

int findzone(const char *name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < TZ_ZONE_COUNT; ++i)
        if (std::strcmp(kZones[i], name) == 0) return i;
    return -1;
}

const char *zonename(int index) { return index >= 0 && index < TZ_ZONE_COUNT ? kZones[index] : nullptr; }

int zonerange(const char *text, int length, int *second) {
    if (second) *second = -1;
    if (text == nullptr || length < 0 || static_cast<size_t>(length) > std::strlen(text)) return 0;
    const std::string_view prefix(text, static_cast<size_t>(length));
    int count = 0;
    for (int i = 0; i < TZ_ZONE_COUNT; ++i) {
        // The scan covers the whole table, so matches need not be adjacent; second receives the
        // index of the first match and stays -1 when there is none.
        if (!hasPrefix(kZones[i], prefix)) continue;
        if (count++ == 0 && second) *second = i;
    }
    return count;
}

void printzones(TzPrintFn print, int, const char *text) {
    if (print == nullptr || text == nullptr) return;
    std::string_view prefix(text);
    if (!prefix.empty() && prefix.back() == '*') prefix.remove_suffix(1);
    for (int i = 0; i < TZ_ZONE_COUNT; ++i)
        if (hasPrefix(kZones[i], prefix)) print("%3d %s\n", i, kZones[i]);
}

void printmajorz(TzPrintFn print, int) {
    if (print == nullptr) return;
    std::set<std::string> shown;
    for (const char *zone : kZones) {
        const char *slash = std::strchr(zone, '/');
        const std::string major = slash ? std::string(zone, static_cast<size_t>(slash - zone)) + "/*" : zone;
        if (shown.insert(major).second) print("%s\n", major.c_str());
    }
}

} // extern "C"
