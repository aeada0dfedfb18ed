// What the chassis reports share: list lookup, bounded table cells, the option-less refusal and code values.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "prop_table.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_reports.h"

namespace velmar::reports {

void PropList::assign(const char *text) {
    text_.assign(text != nullptr ? text : "");
    items_.clear();
    textkit::forEachListItem(text_, [this](std::string_view key, std::string_view value) {
        if (!key.empty()) items_.emplace_back(key, value);
    });
    // One allocation for the whole list, searched by halving; the first item of a key stays first.
    std::stable_sort(items_.begin(), items_.end(), [](const Item &a, const Item &b) { return a.first < b.first; });
}

const PropList::Item *PropList::find(std::string_view key) const {
    const auto it = std::lower_bound(items_.begin(), items_.end(), key,
                                     [](const Item &item, std::string_view k) { return item.first < k; });
    return it != items_.end() && it->first == key ? &*it : nullptr;
}

std::string_view PropList::get(std::string_view key) const {
    const Item *item = find(key);
    return item == nullptr ? std::string_view() : item->second;
}

bool PropList::lookup(std::string_view key, std::string &value, uint32_t cap) const {
    const Item *item = find(key);
    value.assign(item == nullptr ? std::string_view() : item->second.substr(0, cap == 0 ? 0 : cap - 1));
    return item != nullptr;
}

long PropList::number(std::string_view key) const { return codeValue(std::string(get(key)).c_str()); }

bool lookup(const char *list, const char *key, std::string &value, uint32_t cap) {
    std::vector<char> buf(cap == 0 ? 1 : cap);
    const bool found = parseValueFromList(list, key, buf.data(), static_cast<uint32_t>(buf.size())) == 0;
    value.assign(found ? buf.data() : "");
    return found;
}

void appendCell(std::string &line, int width, std::string_view text, size_t maxCell, size_t maxLine) {
    std::string cell(text.substr(0, maxCell));
    if (width > 0 && cell.size() < static_cast<size_t>(width))
        cell.append(static_cast<size_t>(width) - cell.size(), ' ');
    if (cell.size() > maxCell) cell.resize(maxCell);
    if (line.size() >= maxLine) return;
    line.append(cell, 0, maxLine - line.size());
}

VelmarStatus refuseOptions(int argc) {
    if (argc <= 1) return VELMAR_OK;
    VelmarError("Invalid syntax. The specified subcommand does not require any options.");
    return VELMAR_ERR_SYNTAX;
}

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

std::string redundancyPolicyText(const std::string &v, uint32_t policies) {
    if (v == "0") return "None";
    if (v == "1") return "Grid Redundancy";
    if (v == "2") return "Power Supply Redundancy";
    if (v == "3" && (policies & 0x8) != 0) return "Redundancy Alerting Only";
    if (v == "4" && (policies & 0x10) != 0) return "Fault Tolerant Redundancy";
    return v;
}

} // namespace velmar::reports
