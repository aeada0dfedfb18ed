// Event filter service: filters kept as "eventFilter" facts (id = event id; fields category, severity,
// subcat, notify, permitted), seeded from the profiles' alerts.json. Test alerts are recorded as events of the
// journal and sent nowhere; their destinations are the alerting configuration keys.
#include "event_filter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store.h"
#include "text_kit.h"

namespace {

struct Filter {
    std::string id;
    uint32_t eventId = 0;
    uint16_t category = 0;
    uint16_t severity = 0;
    std::string subcat;
    uint32_t notify = 0;
    uint32_t permitted = 0;
};

uint32_t num(const std::string &v) { return static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 0)); }

// The filters of a category (EVTFLTR_ANY: all) in event-id order, pivoted from their facts in one statement.
std::vector<Filter> filters(uint16_t category) {
    sim::Stmt s(
        "SELECT id, MAX(CASE field WHEN 'category' THEN value END), MAX(CASE field WHEN 'severity' THEN value END), "
        "MAX(CASE field WHEN 'subcat' THEN value END), MAX(CASE field WHEN 'notify' THEN value END), "
        "MAX(CASE field WHEN 'permitted' THEN value END) FROM facts WHERE kind='eventFilter' GROUP BY id "
        "HAVING ?1 = 65535 OR CAST(MAX(CASE field WHEN 'category' THEN value END) AS INTEGER) = ?1 "
        "ORDER BY CAST(id AS INTEGER), id");
    s.bind(1, static_cast<int64_t>(category));
    std::vector<Filter> out;
    while (s.step()) {
        Filter f;
        f.id = s.text(0);
        f.eventId = num(f.id);
        f.category = static_cast<uint16_t>(num(s.text(1)));
        f.severity = static_cast<uint16_t>(num(s.text(2)));
        f.subcat = s.text(3);
        f.notify = num(s.text(4));
        f.permitted = num(s.text(5));
        out.push_back(std::move(f));
    }
    return out;
}

// A filter's code matches a sub-category when the letters before its first digit are that sub-category
// (PSU2 is one of the PSU filters).
bool subcatMatches(const std::string &code, const char *wanted) {
    if (wanted == nullptr || *wanted == '\0') return true;
    size_t n = 0;
    while (n < code.size() && !std::isdigit(static_cast<unsigned char>(code[n]))) ++n;
    return textkit::equalNoCase(std::string_view(code).substr(0, n), wanted);
}

bool matches(const Filter &f, uint16_t category, uint16_t severity, const char *subcat) {
    if (category != EVTFLTR_ANY && f.category != category) return false;
    if (severity != EVTFLTR_ANY && severity != 0 && f.severity != severity) return false;
    return subcatMatches(f.subcat, subcat);
}

uint32_t checkKey(uint16_t category, uint16_t severity, const char *subcat, bool severityZeroIsAny) {
    if (category != EVTFLTR_ANY && (category < EVTFLTR_CAT_SYSTEM || category > EVTFLTR_CAT_WORKNOTES))
        return EVTFLTR_ERR_INVALID_CATEGORY;
    if (severity != EVTFLTR_ANY && !(severityZeroIsAny && severity == 0) &&
        (severity < EVTFLTR_SEV_CRITICAL || severity > EVTFLTR_SEV_INFO))
        return EVTFLTR_ERR_INVALID_SEVERITY;
    if (subcat != nullptr && std::strlen(subcat) > 9) return EVTFLTR_ERR_SUBCAT_TOO_BIG;
    return 0;
}

std::string hexText(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", v);
    return t;
}

// Alert destination: its switch bit in the mask key and its address key.
bool destinationEnabled(const char *maskKey, uint32_t destination) {
    const std::string mask = sim::cfgGet(maskKey).value_or("0");
    return ((std::strtoul(mask.c_str(), nullptr, 16) >> destination) & 1u) != 0;
}

std::string indexedKey(const char *base, uint32_t destination) {
    char key[64];
    std::snprintf(key, sizeof key, "%s_%02u", base, destination);
    return key;
}

bool reachable(const std::string &host) { return sim::factInt("host", host, "reachable", 1) != 0; }

// An address that is not set: none, or the unspecified address a settings page leaves in place of one.
bool unsetAddress(const std::string &address) { return address.empty() || address == "0.0.0.0" || address == "::"; }

} // namespace

extern "C" {

uint32_t XJEVTFltrGetCfgObjs(const EventFilterKey *key, EventFilterList **list) {
    if (key == nullptr || list == nullptr) return EVTFLTR_ERR_BAD_OBJECT;
    *list = nullptr;
    if (uint32_t f = sim::fault("XJEVTFltrGetCfgObjs")) return f;
    if (uint32_t bad = checkKey(key->category, key->severity, key->subCategory, false)) return bad;
    std::vector<Filter> found;
    for (Filter &f : filters(key->category))
        if (matches(f, key->category, key->severity, key->subCategory)) found.push_back(std::move(f));
    const size_t size = sizeof(EventFilterList) + (found.empty() ? 0 : found.size() - 1) * sizeof(EventFilterRecord);
    auto *out = static_cast<EventFilterList *>(std::calloc(1, size));
    if (out == nullptr) return EVTFLTR_ERR_LOW_MEMORY;
    out->count = static_cast<uint32_t>(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EventFilterRecord &r = out->records[i];
        r.notifications = found[i].notify;
        r.permitted = found[i].permitted;
        r.eventId = found[i].eventId;
        r.category = found[i].category;
        r.severity = found[i].severity;
        textkit::copyBounded(r.subCategory, sizeof r.subCategory, found[i].subcat);
    }
    *list = out;
    return 0;
}

// "all" (any of the top bits) gives every notification the filter permits; any other mask must be permitted by
// the filter as a whole, else that filter keeps its setting.
uint32_t XJEFWSetAlertActions(uint16_t category, uint16_t severity, const char *subCategory, uint32_t mask) {
    if (uint32_t f = sim::fault("XJEFWSetAlertActions")) return f;
    sim::journal("event", "event filter actions",
                 sim::dumpText(nlohmann::json{{"category", category},
                                              {"severity", severity},
                                              {"subcategory", subCategory ? subCategory : ""},
                                              {"mask", mask}}));
    if (uint32_t bad = checkKey(category, severity, subCategory, true)) return bad;
    sim::Tx tx;
    if (!tx.ok()) return EVTFLTR_ERR_FAILED;
    size_t matched = 0, failed = 0;
    for (const Filter &f : filters(category)) {
        if (!matches(f, category, severity, subCategory)) continue;
        ++matched;
        uint32_t value = mask;
        if (mask & EVTFLTR_NOTIFY_ALL) value = f.permitted;
        else if (mask & ~f.permitted) {
            ++failed;
            continue;
        }
        if (!sim::setFact("eventFilter", f.id, "notify", hexText(value))) return EVTFLTR_ERR_FAILED;
    }
    if (matched == 0) return EVTFLTR_ERR_INVALID_SETTING;
    if (failed == matched) return EVTFLTR_ERR_ALL_FAILED;
    if (!tx.commit()) return EVTFLTR_ERR_FAILED;
    return failed ? EVTFLTR_ERR_SOME_FAILED : 0;
}

uint32_t zhc_ibt_alert_immediate(uint32_t first, uint32_t destination, uint32_t kind) {
    if (uint32_t f = sim::fault("zhc_ibt_alert_immediate")) return f;
    if (first != 0xFFFFFFFFu || destination > 3 || (kind != ALERT_KIND_EMAIL && kind != ALERT_KIND_SNMP_TRAP))
        return PLAT_ERR_INVALID_VALUE;
    const bool email = kind == ALERT_KIND_EMAIL;
    const std::string address =
        sim::cfgGet(indexedKey(email ? "ALERT_EMAIL_ADDR" : "ALERT_SNMP_HOSTIP", destination)).value_or("");
    const std::string relay = email ? sim::cfgGet("ALERT_EMAIL_smtp_hostname_or_ipaddr").value_or("") : address;
    nlohmann::json detail{{"destination", destination + 1}, {"address", address}};
    if (email) detail["smtp"] = relay;
    uint32_t status = 0;
    if (!destinationEnabled(email ? "ALERT_EMAIL_dest_enable" : "ALERT_SNMP_dest_enable", destination) ||
        address.empty() || unsetAddress(relay))
        status = PLAT_ERR_ALERT_DEST_NOT_CONFIGURED;
    else if (!reachable(relay)) status = PLAT_ERR_ALERT_DEST_UNREACHABLE;
    detail["status"] = status;
    sim::journal("event",
                 status == 0 ? (email ? "test email sent" : "test trap sent")
                             : (email ? "test email failed" : "test trap failed"),
                 sim::dumpText(detail));
    return status;
}

} // extern "C"
