// What the chassis reports share: list lookup, bounded table cells, the option-less refusal and code values.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "prop_table.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_reports.h"

namespace velmar::reports {

// The items hold places and lengths within text_, so text_ is filled before it is parsed and the
// old items go with the old text. Null text gives an empty list.
void PropList::assign(const char *text) {
    text_.assign(text != nullptr ? text : "");
    items_.clear();
    textkit::forEachListItem(text_, [this](std::string_view key, std::string_view value) {
        if (!key.empty())
            items_.push_back(
                {placeOf(key), static_cast<uint32_t>(key.size()), placeOf(value), static_cast<uint32_t>(value.size())});
    });
    // An open-addressed table of the first item of each key (its place plus one; 0 is a free slot), at most half
    // full: the list is read once and searched many times, mostly for keys it holds.
    size_t slots = 16;
    while (slots < 2 * items_.size()) slots *= 2;
    // The slot count stays a power of two so that slots - 1 works as the probe mask: 8 items fit
    // in 16 slots, 9 need 32.
    index_.assign(slots, 0);
    for (uint32_t i = 0; i < items_.size(); ++i) {
        const std::string_view k = key(items_[i]);
        size_t at = std::hash<std::string_view>{}(k) & (slots - 1);
        while (index_[at] != 0 && key(items_[index_[at] - 1]) != k) at = (at + 1) & (slots - 1);
        // A repeated key ends the probe at the slot it already has, and that slot is kept, so the
        // first item wins.
        if (index_[at] == 0) index_[at] = i + 1;
    }
}

const PropList::Item *PropList::find(std::string_view k) const {
    if (index_.empty()) return nullptr;
    const size_t mask = index_.size() - 1;
    // At least half the slots are free, so the probe for a missing key reaches a 0 and ends.
    for (size_t at = std::hash<std::string_view>{}(k)&mask; index_[at] != 0; at = (at + 1) & mask)
        if (key(items_[index_[at] - 1]) == k) return &items_[index_[at] - 1];
    return nullptr;
}

std::string_view PropList::get(std::string_view key) const {
    const Item *item = find(key);
    return item == nullptr ? std::string_view() : value(*item);
}

// cap counts a terminator as a C buffer would: 8 keeps up to 7 characters, while 0 and 1 give an
// empty value. The result still tells whether the key exists, which get cannot.
bool PropList::lookup(std::string_view key, std::string &value, uint32_t cap) const {
    const Item *item = find(key);
    value.assign(item == nullptr ? std::string_view() : this->value(*item).substr(0, cap == 0 ? 0 : cap - 1));
    return item != nullptr;
}

// A missing key reads as 0, the same as a stored "0".
long PropList::number(std::string_view key) const { return codeValue(std::string(get(key)).c_str()); }

bool lookup(const char *list, const char *key, std::string &value, uint32_t cap) {
    std::vector<char> buf(cap == 0 ? 1 : cap);
    const bool found = parseValueFromList(list, key, buf.data(), static_cast<uint32_t>(buf.size())) == 0;
    value.assign(found ? buf.data() : "");
    return found;
}

// Padding comes before the second cut, so maxCell beats width: "abc" with width 10 and maxCell 8
// becomes 8 characters.
void appendCell(std::string &line, int width, std::string_view text, size_t maxCell, size_t maxLine) {
    std::string cell(text.substr(0, maxCell));
    if (width > 0 && cell.size() < static_cast<size_t>(width))
        cell.append(static_cast<size_t>(width) - cell.size(), ' ');
    if (cell.size() > maxCell) cell.resize(maxCell);
    // Without this test the unsigned subtraction below would wrap for an overlong line.
    if (line.size() >= maxLine) return;
    line.append(cell, 0, maxLine - line.size());
}

VelmarStatus refuseOptions(int argc) {
    if (argc <= 1) return VELMAR_OK;
    VelmarError("Invalid syntax. The specified subcommand does not require any options.");
    return VELMAR_ERR_SYNTAX;
}

// Reads the leading decimal digits: "12abc" gives 12, while "abc" and null give 0. errno is
// cleared first because strtol does not reset it.
long codeValue(const char *text) {
    if (text == nullptr) return 0;
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    if (errno == ERANGE) return v < 0 ? LONG_MIN : LONG_MAX;
    return v;
}

std::string powerHealthText(const std::string &v) {
    if (v == "1") return "Other";
    if (v == "2") return "Unknown";
    if (v == "3") return "OK";
    if (v == "4" || v == "5" || v == "6") return "Not OK";
    return v;
}

// Values 3 and 4 get a name when their own bit is set in policies; with policies 0x8, "3" is named
// and "4" is returned as it came.
std::string redundancyPolicyText(const std::string &v, uint32_t policies) {
    if (v == "0") return "None";
    if (v == "1") return "Grid Redundancy";
    if (v == "2") return "Power Supply Redundancy";
    if (v == "3" && (policies & 0x8) != 0) return "Redundancy Alerting Only";
    if (v == "4" && (policies & 0x10) != 0) return "Fault Tolerant Redundancy";
    return v;
}

} // namespace velmar::reports
