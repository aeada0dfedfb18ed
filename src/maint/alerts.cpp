// eventfilters: lists and sets the notifications of chassis event filters and writes them as INI alert
// sections; ConfigureAlertSet reads such a section back (configuration import).
#include <argtable2.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "event_filter.h"
#include "msg_reg.h"
#include "plat_info.h"
#include "smil.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_alerts.h"
#include "velmar_command.h"
#include "velmar_handlers.h"

extern "C" {
// Lists, sets, exports and imports the notifications of chassis event filters. VelmarAlert picks
// get or set, argtable options deliver a dotted filter name, and parseSelection turns it into
// category, severity and sub-category for the filter service. The export prints INI sections whose
// words ConfigureAlertSet can read back, sending a set only when the filters differ from the
// section. Both option tables share the global option pointers, so one table must be released
// before the other is built. The word tables tie command words, INI words and service bits
// together, and the storage capability is remembered for the length of one command line.
VELMAR_API struct arg_str *alerts_c = nullptr;
VELMAR_API struct arg_str *alerts_i = nullptr;
VELMAR_API struct arg_lit *alerts_f = nullptr;
VELMAR_API struct arg_str *alerts_n = nullptr;
VELMAR_API struct arg_end *alerts_end = nullptr;
// Each table has three options and the end entry. VelmarAlertsUninit passes this count to
// freeTable, so it must follow a change in the number of options.
VELMAR_API int alerts_numopt = 4;
// ConfigureAlertSet writes 100 here for a critical section and 99 for a warning one. An info
// section leaves the earlier value in place.
VELMAR_API uint8_t WhatIsSeverity = 0;
}

namespace {

constexpr const char *kBadFqdd = "SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).";
constexpr const char *kRule78 = "------------------------------------------------------------------------------";
constexpr uint32_t kAny = EVTFLTR_ANY;

// One row of a word table: findWord goes from word to value, wordOf from value to word.
struct Word {
    const char *word;
    uint32_t value;
    bool needsStorage = false; // a category only on a chassis with internal shared storage
};

// The same words serve FQDD parsing, the listing and the INI export and import, so renaming one
// also changes which exported files can be read back. The storage flag is honoured by
// isValidCategory and not by findWord itself.
constexpr Word kCategories[] = {{"system", EVTFLTR_CAT_SYSTEM},   {"storage", EVTFLTR_CAT_STORAGE, true},
                                {"updates", EVTFLTR_CAT_UPDATES}, {"audit", EVTFLTR_CAT_AUDIT},
                                {"config", EVTFLTR_CAT_CONFIG},   {"worknotes", EVTFLTR_CAT_WORKNOTES}};
constexpr Word kSeverities[] = {
    {"critical", EVTFLTR_SEV_CRITICAL}, {"warning", EVTFLTR_SEV_WARNING}, {"info", EVTFLTR_SEV_INFO}};
// The notifications eventfilters set -n accepts, and those the INI action key accepts.
constexpr Word kNotifyWords[] = {{"ipmi", EVTFLTR_NOTIFY_IPMI},
                                 {"snmp", EVTFLTR_NOTIFY_SNMP},
                                 {"email", EVTFLTR_NOTIFY_EMAIL},
                                 {"lcd", EVTFLTR_NOTIFY_LCD},
                                 {"syslog", EVTFLTR_NOTIFY_SYSLOG}};
// Unlike the -n option, an INI action does not take ipmi. The words that the export writes, snmp,
// email and syslog, are all in this table, so an exported action line can be imported.
constexpr Word kFileActionWords[] = {{"snmp", EVTFLTR_NOTIFY_SNMP},
                                     {"email", EVTFLTR_NOTIFY_EMAIL},
                                     {"lcd", EVTFLTR_NOTIFY_LCD},
                                     {"syslog", EVTFLTR_NOTIFY_SYSLOG}};
// The notifications shown and exported, in their order.
constexpr Word kShownWords[] = {
    {"snmp", EVTFLTR_NOTIFY_SNMP}, {"email", EVTFLTR_NOTIFY_EMAIL}, {"syslog", EVTFLTR_NOTIFY_SYSLOG}};
// SetEvtFilterCfg can take these through its action word, but alertsSet always passes "none", so
// the command line sets notifications only.
constexpr Word kPowerActions[] = {{"poweroff", EVTFLTR_ACTION_POWEROFF},
                                  {"powercycle", EVTFLTR_ACTION_POWERCYCLE},
                                  {"systemreset", EVTFLTR_ACTION_RESET}};

// Looked up by print_alerterror; a code without a row is reported as "Unknown error". The refused
// sub-category code is handled before the lookup because its text depends on the severity.
constexpr velmar::CodeText kServiceErrors[] = {
    {EVTFLTR_ERR_FAILED, "Cannot complete the requested event filter action"},
    {EVTFLTR_ERR_BAD_OBJECT, "API returned bad object"},
    {EVTFLTR_ERR_LOW_MEMORY, "System is low on memory"},
    {0x2822, "Few alert settings have failed"},
    {0x2823, "All alert settings have failed"},
    {0x2824, "Requested action not set"},
    {0x2825, "Send to lcd is not permitted"},
    {0x2826, "IPMI alert not set"},
    {0x2827, "SNMP trap not set"},
    {0x2828, "Email alert not set"},
    {0x2829, "Syslog not set"},
    {0x282A, "Power off not set"},
    {0x282B, "Power cycle not set"},
    {0x282C, "Reset not set"},
    {0x282D, "More than one power action set"},
    {0x282E, "Invalid filter setting"},
    {0x2C11, "Invalid category"},
    {0x2C12, "Invalid severity"},
    {0x2C13, "Subcategory too big"},
};

// Compares without regard to case and answers null for an unknown word. The match must be whole:
// "sys" does not find "system".
const Word *findWord(const Word *begin, const Word *end, std::string_view w) {
    for (const Word *p = begin; p != end; ++p)
        if (textkit::equalNoCase(w, p->word)) return p;
    return nullptr;
}

template <size_t N>
const Word *findWord(const Word (&table)[N], std::string_view w) {
    return findWord(table, table + N, w);
}

// Compares the whole value and not single bits, so a combined mask finds no word. Callers must
// handle the null answer.
template <size_t N>
const char *wordOf(const Word (&table)[N], uint32_t value) {
    for (const Word &w : table)
        if (w.value == value) return w.word;
    return nullptr;
}

// The internal shared storage capability, asked of the platform once per eventfilters command line.
std::optional<bool> *g_storageMemo = nullptr;

// Lends its memo to internalStorage for its own lifetime. The outermost scope installs the
// pointer; an inner one finds it set and changes nothing, and the destructor clears it only for
// the scope that installed it. Copying is forbidden because the global holds the address of the
// member.
struct CapabilityScope {
    std::optional<bool> memo;
    CapabilityScope() {
        if (g_storageMemo == nullptr) g_storageMemo = &memo;
    }
    ~CapabilityScope() {
        if (g_storageMemo == &memo) g_storageMemo = nullptr;
    }
    CapabilityScope(const CapabilityScope &) = delete;
    CapabilityScope &operator=(const CapabilityScope &) = delete;
};

bool internalStorage() {
    // Without an active scope the platform is asked on every call, as when ConfigureAlertSet or a
    // help function is called from outside VelmarAlert.
    if (g_storageMemo == nullptr) return ZHC_Cap_IsInternalSharedStorage() != 0;
    if (!*g_storageMemo) *g_storageMemo = ZHC_Cap_IsInternalSharedStorage() != 0;
    return **g_storageMemo;
}

// The words of the shown notifications in a mask, joined by sep; empty when none.
std::string maskWords(uint32_t mask, const char *sep) {
    // Bits outside the shown words are dropped silently. A mask with only the lcd bit gives an
    // empty text, which the listing and the export then turn into "none".
    std::string out;
    for (const Word &w : kShownWords) {
        if ((mask & w.value) == 0) continue;
        if (!out.empty()) out += sep;
        out += w.word;
    }
    return out;
}

// Splits a text at ",", calling f for each word; stops when f answers nonzero and returns that.
template <typename F>
int eachWord(std::string_view text, F f) {
    // Empty words are passed on too: "a,,b" calls f with "a", "" and "b", and an empty text calls
    // it once with "". Refusing them is left to f.
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        const std::string_view w = text.substr(from, comma == std::string_view::npos ? comma : comma - from);
        if (int r = f(w)) return r;
        if (comma == std::string_view::npos) return 0;
        from = comma + 1;
    }
}

// The FQDD parsed as the listing and the setting need it: status 0, or the helper code.
struct Selection {
    // Zero is only the starting value: after a successful parse, a part that the FQDD leaves open
    // holds EVTFLTR_ANY in severity.
    uint32_t category = 0;
    uint32_t severity = 0;
    char subcategory[EVTF_SUBCAT_SIZE] = {};
    bool hasSubcategory = false; // the FQDD names a sub-category (possibly an empty word)
};

// Reads the FQDD twice: extractfqdd checks it and fills the fields, then a second scan tells an
// absent sub-category from an empty one, which the subcategory buffer alone cannot show.
int parseSelection(const char *fqdd, Selection &sel) {
    // The trailing dot is refused first. Otherwise "zhc.alert.system.psu." would reach extractfqdd
    // with an empty fifth part and be reported as a bad severity.
    if (fqdd == nullptr || *fqdd == '\0' || fqdd[std::strlen(fqdd) - 1] == '.') return EVTF_BAD_FQDD;
    if (int r = extractfqdd(fqdd, &sel.category, &sel.severity, sel.subcategory)) return r;
    // zhc.alert.<category>.<fourth>...: the fourth part is a sub-category unless it is a severity word.
    const std::string_view text(fqdd);
    size_t at = 0;
    // Steps past three dots to the fourth part. In "zhc.alert.system.psu.critical" the position
    // goes 4, 10, 17, and the next dot at 20 gives the word "psu". With only three parts the
    // search ends at npos and no sub-category is noted.
    for (int dots = 0; dots < 3 && at != std::string_view::npos; ++dots) {
        at = text.find('.', at);
        if (at != std::string_view::npos) ++at;
    }
    if (at != std::string_view::npos) {
        const std::string fourth(text.substr(at, text.find('.', at) - at));
        uint32_t unused = 0;
        // An empty fourth part is no severity word either, so "zhc.alert.system..critical" counts
        // as naming a sub-category, with an empty word.
        sel.hasSubcategory = isSeverity(fourth.c_str(), &unused) != EVTF_SEVERITY_OK;
    }
    return EVTF_DONE;
}

// The sub-category word of an FQDD as a registry code: "null" means none (true, empty code); otherwise every
// character must be a letter (turned to capitals) and the registry must know the code.
bool subcategoryCode(const Selection &sel, std::string &code) {
    // On a false answer the code may hold part of the word, so callers use it only after true.
    code.clear();
    const char *word = sel.subcategory;
    // An absent sub-category and the word "null" both leave the code empty. GetEvtFilterCfg and
    // SetEvtFilterCfg then pass a null pointer to the service.
    if (!sel.hasSubcategory || textkit::equalNoCase(word, "null")) return true;
    for (const char *p = word; *p; ++p) {
        if (!std::isalpha(static_cast<unsigned char>(*p))) return false;
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    // The registry call needs a buffer for its text, but only its status counts here: 0 means the
    // code is known.
    char description[50];
    return MsgRegGetSubCategoryStr(code.c_str(), "en", description, sizeof description) == 0;
}

void DisplayCategory(uint32_t category) {
    if (const char *w = wordOf(kCategories, category)) VelmarPrint("%-28s = %s", "category", w);
    else VelmarPrint("%-28s = %s", "Category", "Unknown");
}

void DisplaySeverity(uint32_t severity) {
    const char *w = wordOf(kSeverities, severity);
    VelmarPrint("%-28s = %s", "severity", w ? w : "Unknown");
}

void DisplayFilterNotifications(uint32_t mask, int current) {
    // "none" in the output means that no shown notification is set; the mask may still hold ipmi,
    // lcd or power action bits.
    const std::string words = maskWords(mask, ", ");
    VelmarPrint("%-28s = %s", current ? "Notifications" : "Permitted Notifications",
                words.empty() ? "none" : words.c_str());
}

// Storage filters are listed only where the chassis has internal shared storage.
bool shown(const EventFilterRecord &r, bool storage) { return r.category != EVTFLTR_CAT_STORAGE || storage; }

// Prints the filters this chassis may show, numbered without gaps: n grows only after the storage
// test, so the third filter printed is 3 even if others were skipped. The caller keeps ownership
// of the list.
int EvtFilterCfgListPrint(const EventFilterList *list) {
    const bool storage = internalStorage();
    // Filters share sub-categories: each code is looked up in the registry once.
    std::map<std::string, std::optional<std::string>> descriptions;
    auto description = [&](const char *code) -> const std::optional<std::string> & {
        // A failed lookup is remembered as well: the entry exists with no text, the registry is
        // not asked again, and the description line is left out. The returned reference stays
        // valid because a map does not move its entries on insertion.
        auto [it, added] = descriptions.try_emplace(code);
        if (added) {
            char text[50];
            if (MsgRegGetSubCategoryStr(code, "en", text, sizeof text) == 0) it->second = text;
        }
        return it->second;
    };
    int n = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        const EventFilterRecord &r = list->records[i];
        if (!shown(r, storage)) continue;
        // The extra zeroed byte ends the text even when the record's field is filled to its last
        // character.
        char code[sizeof r.subCategory + 1] = {};
        std::memcpy(code, r.subCategory, sizeof r.subCategory);
        VelmarPrint("\nzhc.alert.%d\n", ++n);
        VelmarPrint("%-28s = %d", "Event ID", static_cast<int>(r.eventId));
        DisplayCategory(r.category);
        DisplaySeverity(r.severity);
        if (const auto &d = description(code)) VelmarPrint("%-28s = %s", "Sub-Cat Desc", d->c_str());
        VelmarPrint("%-28s = %s", "Sub-Category", code);
        DisplayFilterNotifications(r.notifications, 1);
        DisplayFilterNotifications(r.permitted, 0);
    }
    return EVTF_DONE;
}

// An unknown category prints no line at all, in contrast to the listing, which prints "Unknown".
void ExportCategoryToFile(uint32_t category) {
    if (const char *w = wordOf(kCategories, category)) VelmarPrint("category=%s", w);
}

void ExportSeverityToFile(uint32_t severity) {
    if (const char *w = wordOf(kSeverities, severity)) VelmarPrint("severity=%s", w);
}

void ExportSubCatToFile(const char *code) {
    std::string cut;
    // The code is cut at its first digit, so "PSU1" is written as "PSU". A code that begins with a
    // digit leaves the value empty.
    for (const char *p = code; *p && !std::isdigit(static_cast<unsigned char>(*p)); ++p) cut += *p;
    VelmarPrint("subcategory=%s", cut.c_str());
}

void ExportActionToFile(uint32_t mask) {
    const std::string words = maskWords(mask, ",");
    // "none" keeps the key present for the import, where GetActionValueFile accepts it as an empty
    // mask.
    if (words.empty()) VelmarPrint("action=none\n");
    else VelmarPrint("action=%s\n", words.c_str());
}

// The HTTP warning filter of the system category is the controller's own and is not exported.
bool exported(const EventFilterRecord &r, bool storage) {
    // The storage rule of the listing applies first, so an export never holds more filters than
    // the listing shows.
    if (!shown(r, storage)) return false;
    char code[sizeof r.subCategory + 1] = {};
    std::memcpy(code, r.subCategory, sizeof r.subCategory);
    return !(r.category == EVTFLTR_CAT_SYSTEM && r.severity == EVTFLTR_SEV_WARNING &&
             textkit::equalNoCase(code, "http"));
}

// The get and set tables share the -c entry, the command-type word and the end entry.
void clearOptions() {
    // Clearing the pointers keeps them from being used after their table has been freed.
    alerts_c = alerts_i = alerts_n = nullptr;
    alerts_f = nullptr;
    alerts_end = nullptr;
}

} // namespace

// The get and set tables over the shared globals.
#define ALERTS_GET_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, alerts_c, arg_str1("c", nullptr, "fqdd", nullptr))                                                    \
    OPT(arg_str, alerts_i, arg_str1(nullptr, nullptr, "get", nullptr))                                                 \
    OPT(arg_lit, alerts_f, arg_lit0("f", nullptr, nullptr))
// The positional entry takes the word "set" itself, since argtable skips only argv[0], the
// subcommand name. Without it that word would be an unexpected argument. Its text is not compared
// here; VelmarAlert has already done that.
#define ALERTS_SET_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, alerts_c, arg_str1("c", nullptr, "fqdd", nullptr))                                                    \
    OPT(arg_str, alerts_i, arg_str1(nullptr, nullptr, "set", nullptr))                                                 \
    OPT(arg_str, alerts_n, arg_str1("n", nullptr, "notifications", nullptr))
// Both tables write the same alerts_c, alerts_i and alerts_end, so the two must not be in use at
// the same time.
VELMAR_SHARED_OPTION_TABLE(alerts_get, ALERTS_GET_OPTIONS, alerts_end, 20, alerts_numopt, clearOptions)
VELMAR_SHARED_OPTION_TABLE(alerts_set, ALERTS_SET_OPTIONS, alerts_end, 20, alerts_numopt, clearOptions)

namespace {

// A refused command line is a failure: the syntax message goes with 0x6202.
int syntaxMessage() {
    // Prints and returns together so that a refused line cannot leave VelmarAlert with a success
    // status.
    VelmarError("%s", VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Parses the get options, then either exports every filter or lists the selected ones. The option
// table is released when it goes out of scope, on the early returns as well.
VelmarStatus alertsGet(int argc, char **argv) {
    const velmar::OptionTable table(VelmarGetAlertsInit, VelmarAlertsUninit);
    if (!table) return VELMAR_ERR_FAILED;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The export ignores the FQDD, although -c is still mandatory for the parse. It runs only when
    // the output context is the remote interface; elsewhere a message is printed and the status is
    // VELMAR_OK.
    if (alerts_f->count > 0) {
        if (VelmarGetOutputContext() != VELMAR_IF_REMOTE) {
            VelmarPrint("Requested operation not supported for the platform");
            return VELMAR_OK;
        }
        return GetEvtFilterstoFile() == EVTF_EXPORT_DONE ? VELMAR_OK : VELMAR_ERR_FAILED;
    }
    const int r = GetEvtFilterCfg(alerts_c->sval[0]);
    switch (r) {
    case EVTF_BAD_FQDD: VelmarError("%s", kBadFqdd); break;
    case EVTF_BAD_SEVERITY: VelmarError("Invalid severity value."); break;
    case EVTF_BAD_CATEGORY: VelmarError("Invalid category value."); break;
    case EVTF_NO_MEMORY: VelmarError("Could not allocate memory."); break;
    case EVTF_NOTHING_FOUND: VelmarPrint("No configuration found for the entered parameters."); break;
    // The remaining codes need no text here: a service error was already printed by
    // print_alerterror.
    default: break;
    }
    return static_cast<VelmarStatus>(r);
}

VelmarStatus alertsSet(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetAlertsInit, VelmarAlertsUninit);
    if (!table) return VELMAR_ERR_FAILED;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The privilege is tested after the parse, so a malformed line gets its syntax message even
    // from a caller without the right, and before SetEvtFilterCfg, so nothing is sent to the
    // service.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) {
        VelmarError("%s", VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    // The fixed "none" leaves the power action bits clear, so the mask holds only what -n names.
    const int r = SetEvtFilterCfg(alerts_c->sval[0], "none", alerts_n->sval[0]);
    switch (r) {
    case EVTF_BAD_FQDD: VelmarError("%s", kBadFqdd); break;
    case EVTF_BAD_CATEGORY: VelmarError("Invalid category value."); break;
    case EVTF_BAD_SEVERITY: VelmarError("Invalid severity value."); break;
    case EVTF_BAD_NOTIFY: VelmarError("Invalid notification value."); break;
    case EVTF_NOTIFY_NOT_ALONE: VelmarError("Notification all/none should come alone."); break;
    default: break;
    }
    return static_cast<VelmarStatus>(r);
}

// The FQDD part of the get and set helps; the sentence on the optional parts differs between them.
void fqddHelp(const char *sentence, bool storage) {
    VelmarPrint("FQDD Structure : ");
    VelmarPrint("The general format of an FQDD");
    VelmarPrint("zhc.alert.category.[subcategory].[severity]");
    VelmarPrint("%s", sentence);
    VelmarPrint("Valid Category Values:");
    // The counter closes the gap when storage is left out: Updates is number 4 with storage and
    // number 3 without, and Config ends the list as 6 or 5.
    int n = 0;
    VelmarPrint("%d. All", ++n);
    VelmarPrint("%d. System", ++n);
    if (storage) VelmarPrint("%d. Storage", ++n);
    VelmarPrint("%d. Updates", ++n);
    VelmarPrint("%d. Audit", ++n);
    VelmarPrint("%d. Config", ++n);
    VelmarPrint("Valid Severity Values:");
    VelmarPrint("1. Critical");
    VelmarPrint("2. Warning");
    VelmarPrint("3. Info");
    VelmarPrint("Valid FQDD examples :");
    VelmarPrint("zhc.alert.all");
    VelmarPrint("zhc.alert.system");
    VelmarPrint("zhc.alert.system.psu");
    VelmarPrint("zhc.alert.system.critical");
    VelmarPrint("zhc.alert.system.psu.critical");
    VelmarPrint("Invalid FQDD example:");
    VelmarPrint("zhc.alert.system.critical.psu");
}

// True when every filter the section names holds its actions already, so that the set would succeed and change
// nothing: an unchanged import sends no set.
bool filtersHold(uint16_t category, uint16_t severity, const char *subcategory, uint32_t mask) {
    const EventFilterKey key{category, severity, subcategory};
    EventFilterList *list = nullptr;
    const uint32_t s = XJEVTFltrGetCfgObjs(&key, &list);
    bool hold = s == 0 && list != nullptr && list->count > 0;
    for (uint32_t i = 0; hold && i < list->count; ++i) {
        const EventFilterRecord &r = list->records[i];
        const bool all = (mask & EVTFLTR_NOTIFY_ALL) != 0;
        // With permitted snmp, email and syslog and notifications snmp and email, a mask of snmp
        // and email holds, while snmp alone does not. A bit that is not permitted also gives
        // false, which leaves the refusal to the service. For "all" the current notifications must
        // equal the permitted ones.
        hold = (all || (mask & ~r.permitted) == 0) && r.notifications == (all ? r.permitted : mask);
    }
    // The list is released even when the query failed but still delivered one.
    if (list != nullptr) SMILFreeGeneric(list);
    return hold;
}

} // namespace

extern "C" {

// Writes the category, and for "all" the severity too, which is why extractfqdd passes both. A
// refused word leaves both outputs as they were.
int isValidCategory(const char *word, uint32_t *category, uint32_t *severity) {
    if (word == nullptr) return EVTF_BAD_CATEGORY;
    if (textkit::equalNoCase(word, "all")) {
        *category = kAny;
        *severity = kAny;
        return EVTF_CATEGORY_ALL;
    }
    const Word *w = findWord(kCategories, word);
    // Storage on a chassis without internal shared storage is refused just like an unknown word.
    // The capability is asked only for that word.
    if (w == nullptr || (w->needsStorage && !internalStorage())) return EVTF_BAD_CATEGORY;
    *category = w->value;
    return EVTF_CATEGORY_OK;
}

int isSeverity(const char *word, uint32_t *severity) {
    // A missing word is told apart from a wrong one. In both cases the severity output is left
    // alone, and extractfqdd depends on this to keep its "any" value.
    if (word == nullptr || *word == '\0') return EVTF_NO_SEVERITY;
    const Word *w = findWord(kSeverities, word);
    if (w == nullptr) return EVTF_BAD_SEVERITY;
    *severity = w->value;
    return EVTF_SEVERITY_OK;
}

// Splits "zhc.alert.<category>[.<subcategory>][.<severity>]" and fills the three outputs. The
// subcategory buffer must hold EVTF_SUBCAT_SIZE bytes. It is emptied at once, but category and
// severity may already be written when a later part is refused.
int extractfqdd(const char *fqdd, uint32_t *category, uint32_t *severity, char *subcategory) {
    if (fqdd == nullptr || category == nullptr || severity == nullptr || subcategory == nullptr) return EVTF_BAD_FQDD;
    subcategory[0] = '\0';
    const std::string_view text(fqdd);
    std::string_view parts[5];
    size_t count = 0, from = 0;
    for (;;) {
        const size_t dot = text.find('.', from);
        // The test comes before the store, so a sixth part is refused instead of written past the
        // array.
        if (count == 5) return EVTF_BAD_FQDD;
        parts[count++] = text.substr(from, dot == std::string_view::npos ? dot : dot - from);
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    if (count < 3) return EVTF_BAD_FQDD;
    if (!textkit::equalNoCase(parts[0], "zhc") || !textkit::equalNoCase(parts[1], "alert")) return EVTF_BAD_FQDD;
    const std::string categoryWord(parts[2]);
    const int c = isValidCategory(categoryWord.c_str(), category, severity);
    // "all" covers every category and severity, so a further part would have no meaning and makes
    // the FQDD invalid.
    if (c == EVTF_CATEGORY_ALL) return count == 3 ? EVTF_DONE : EVTF_BAD_FQDD;
    if (c != EVTF_CATEGORY_OK) return c;
    *severity = kAny;
    if (count == 3) return EVTF_DONE;
    const std::string fourth(parts[3]);
    // A severity in fourth place must be the last part: "zhc.alert.system.critical" passes,
    // "zhc.alert.system.critical.psu" is refused. Any other word in this place is taken as a
    // sub-category.
    if (isSeverity(fourth.c_str(), severity) == EVTF_SEVERITY_OK) return count == 4 ? EVTF_DONE : EVTF_BAD_FQDD;
    // At most nine characters are kept. The word is not checked here; subcategoryCode does that
    // later.
    std::snprintf(subcategory, EVTF_SUBCAT_SIZE, "%.9s", fourth.c_str());
    if (count == 4) return EVTF_DONE;
    const std::string fifth(parts[4]);
    // A fifth part can only be a severity, so an unknown word here is reported as one and not as a
    // bad FQDD.
    return isSeverity(fifth.c_str(), severity) == EVTF_SEVERITY_OK ? EVTF_DONE : EVTF_BAD_SEVERITY;
}

// Adds bits to the caller's mask, which must be initialised. The bits are collected apart and
// merged at the end, so a list with one bad word changes nothing.
int GetNotificationValue(const char *text, uint32_t *mask) {
    if (text == nullptr || *text == '\0' || text[std::strlen(text) - 1] == ',') return EVTF_BAD_NOTIFY;
    // "none" succeeds without touching the mask, so bits already set by the caller remain.
    if (textkit::equalNoCase(text, "none")) return EVTF_NOTIFY_OK;
    if (textkit::equalNoCase(text, "all")) {
        *mask |= EVTFLTR_NOTIFY_ALL;
        return EVTF_NOTIFY_OK;
    }
    uint32_t added = 0;
    const int r = eachWord(text, [&](std::string_view w) {
        // Alone, these two words were handled above, so here they stand in a list: "snmp,all" is
        // refused as not alone. The first bad word decides the answer: "foo,all" gives
        // EVTF_BAD_NOTIFY.
        if (textkit::equalNoCase(w, "none") || textkit::equalNoCase(w, "all"))
            return static_cast<int>(EVTF_NOTIFY_NOT_ALONE);
        const Word *n = findWord(kNotifyWords, w);
        if (n == nullptr) return static_cast<int>(EVTF_BAD_NOTIFY);
        added |= n->value;
        return 0;
    });
    if (r != 0) return r;
    *mask |= added;
    return EVTF_NOTIFY_OK;
}

// Takes exactly one power action or "none"; a comma list is not split and is refused as an unknown
// word.
int GetActionValue(const char *word, uint32_t *mask) {
    if (word == nullptr) return EVTF_BAD_ACTION;
    if (textkit::equalNoCase(word, "none")) return EVTF_ACTION_OK;
    const Word *w = findWord(kPowerActions, word);
    if (w == nullptr) return EVTF_BAD_ACTION;
    *mask |= w->value;
    return EVTF_ACTION_OK;
}

// Reads the action key of an INI section. "none" counts only by itself; inside a list it is in no
// table and is refused, as are "all" and an empty word after a trailing comma.
int GetActionValueFile(const char *text, uint32_t *mask) {
    if (text == nullptr) return EVTF_BAD_ACTION;
    if (textkit::equalNoCase(text, "none")) return EVTF_ACTION_OK;
    // The list is split on a copy of the text.
    char *copy = strdup(text);
    if (copy == nullptr) {
        VelmarError("Malloc failed for copy");
        return EVTF_BAD_ACTION;
    }
    uint32_t added = 0;
    const int r = eachWord(copy, [&](std::string_view w) {
        const Word *n = findWord(kFileActionWords, w);
        if (n == nullptr) return static_cast<int>(EVTF_BAD_ACTION);
        added |= n->value;
        return 0;
    });
    // The views handed to the callback point into the copy, so it is freed only after the split,
    // and before the error return so that both paths release it.
    std::free(copy);
    if (r != 0) return r;
    *mask |= added;
    return EVTF_ACTION_OK;
}

int GetCategoryValue(const char *word, uint32_t *category) {
    // Unlike isValidCategory, this takes no "all" and does not ask for the storage capability: an
    // INI section names one category.
    const Word *w = word ? findWord(kCategories, word) : nullptr;
    if (w == nullptr) return EVTF_BAD_CATEGORY;
    *category = w->value;
    return EVTF_CATEGORY_OK;
}

// The status of a refused sub-category (get and set).
constexpr int kSubcategoryRefused = EVTF_NOTIFY_OK;

void print_alerterror(uint32_t code, uint32_t severity) {
    if (code == EVTFLTR_ERR_INVALID_SUBCAT) {
        // Without a recognised severity, the refused word may have been a misspelt one: in
        // "zhc.alert.system.critcal" the last part is read as a sub-category. The message
        // therefore names both possibilities.
        VelmarError("%s", severity == kAny ? "Invalid severity/subcategory" : "Invalid subcategory");
        return;
    }
    const char *text = velmar::textOf(kServiceErrors, code);
    VelmarError("%s", text != nullptr ? text : "Unknown error");
}

// Turns the FQDD into a service key, fetches the matching filters and prints them. Parse errors
// are returned silently for alertsGet to put into words, while sub-category and service errors are
// printed here.
int GetEvtFilterCfg(const char *fqdd) {
    Selection sel;
    if (int r = parseSelection(fqdd, sel)) return r;
    std::string code;
    if (!subcategoryCode(sel, code)) {
        // A refused sub-category is a failure of the listing too, with the status that set gives it.
        VelmarError("%s", sel.severity == kAny ? "Invalid severity/subcategory" : "Invalid subcategory");
        return kSubcategoryRefused;
    }
    // The key borrows the text of code, so code has to live until the query is done.
    const EventFilterKey key{static_cast<uint16_t>(sel.category), static_cast<uint16_t>(sel.severity),
                             code.empty() ? nullptr : code.c_str()};
    EventFilterList *list = nullptr;
    if (const uint32_t s = XJEVTFltrGetCfgObjs(&key, &list); s != 0) {
        if (list) SMILFreeGeneric(list);
        print_alerterror(s, sel.severity);
        return EVTF_SERVICE_ERROR;
    }
    // An absent list and an empty one count the same, but an empty one still has to be released.
    if (list == nullptr || list->count == 0) {
        if (list) SMILFreeGeneric(list);
        return EVTF_NOTHING_FOUND;
    }
    const int r = EvtFilterCfgListPrint(list);
    SMILFreeGeneric(list);
    return r;
}

// Checks everything before the one service call: FQDD, action, notifications, then sub-category.
// The first fault in that order is the one reported, and a refused line changes no filter.
int SetEvtFilterCfg(const char *fqdd, const char *actionWord, const char *notifications) {
    Selection sel;
    if (int r = parseSelection(fqdd, sel)) return r;
    uint32_t mask = 0;
    if (GetActionValue(actionWord, &mask) != EVTF_ACTION_OK) return EVTF_BAD_ACTION;
    if (int r = GetNotificationValue(notifications, &mask); r != EVTF_NOTIFY_OK) return r;
    std::string code;
    if (!subcategoryCode(sel, code)) {
        VelmarError("Invalid subcategory");
        return kSubcategoryRefused;
    }
    const uint32_t s = XJEFWSetAlertActions(static_cast<uint16_t>(sel.category), static_cast<uint16_t>(sel.severity),
                                            code.empty() ? nullptr : code.c_str(), mask);
    if (s != 0) {
        print_alerterror(s, sel.severity);
        return EVTF_SERVICE_ERROR;
    }
    VelmarPrint("Set success");
    return EVTF_DONE;
}

// Queries one category at a time and prints each exported filter as a section. The number runs on
// across categories. If a query fails, the sections printed before it remain in the output.
int GetEvtFilterstoFile(void) {
    const bool storage = internalStorage();
    int n = 0;
    // The loop takes each value from the system to the worknotes constant, so a new category has
    // to lie within that range to be exported.
    for (uint16_t category = EVTFLTR_CAT_SYSTEM; category <= EVTFLTR_CAT_WORKNOTES; ++category) {
        const EventFilterKey key{category, EVTFLTR_ANY, nullptr};
        EventFilterList *list = nullptr;
        const uint32_t s = XJEVTFltrGetCfgObjs(&key, &list);
        if (s != 0) {
            if (list) SMILFreeGeneric(list);
            return EVTF_EXPORT_FAILED;
        }
        if (list == nullptr) continue;
        for (uint32_t i = 0; i < list->count; ++i) {
            const EventFilterRecord &r = list->records[i];
            if (!exported(r, storage)) continue;
            char code[sizeof r.subCategory + 1] = {};
            std::memcpy(code, r.subCategory, sizeof r.subCategory);
            VelmarPrint("[zhc.alert.%d]", ++n);
            ExportCategoryToFile(r.category);
            ExportSeverityToFile(r.severity);
            ExportSubCatToFile(code);
            ExportActionToFile(r.notifications);
        }
        SMILFreeGeneric(list);
    }
    return EVTF_EXPORT_DONE;
}

int SetEvtFiltersFromFile(uint16_t category, uint16_t severity, const char *subcategory, uint32_t mask) {
    return XJEFWSetAlertActions(category, severity, subcategory, mask) == 0 ? EVTF_IMPORT_APPLIED : EVTF_SERVICE_ERROR;
}

// Reads one alert section, compares it with the current filters and sets it if they differ. The
// first unacceptable key ends the work before anything is sent.
VelmarStatus ConfigureAlertSet(IniKey *firstKey, int keyIndex, IniSection *section, const char *groupName) {
    (void)firstKey;
    const char *group = groupName ? groupName : "";
    uint32_t category = 0, severity = 0, mask = 0;
    const char *subcategory = nullptr;
    bool recurrence = false;
    // Five positions cover category, severity, subcategory, recurrence and action in whatever
    // order they stand. A missing key is skipped; the export writes four keys, so one position may
    // be empty.
    for (int pos = keyIndex; pos < keyIndex + 5; ++pos) {
        IniKey *key = inifileGetKey(section, pos);
        if (key == nullptr) continue;
        const char *name = inifileGetKeyName(key);
        const char *value = inifileGetKeyValue(key);
        if (name == nullptr) continue;
        if (value == nullptr) value = "";
        // A key with an unknown name matches no branch, stays unaccepted and fails the section
        // just like a bad value.
        bool accepted = false;
        if (textkit::equalNoCase(name, "category")) {
            accepted = GetCategoryValue(value, &category) == EVTF_CATEGORY_OK;
        } else if (textkit::equalNoCase(name, "severity")) {
            accepted = isSeverity(value, &severity) == EVTF_SEVERITY_OK;
            if (accepted && severity == EVTFLTR_SEV_CRITICAL) WhatIsSeverity = 100;
            else if (accepted && severity == EVTFLTR_SEV_WARNING) WhatIsSeverity = 99;
        } else if (textkit::equalNoCase(name, "subcategory")) {
            // Only the pointer is kept, so the section must stay loaded until the set is done. The
            // word is not checked here, and a section without this key passes null.
            subcategory = value;
            accepted = true;
        } else if (textkit::equalNoCase(name, "recurrence")) {
            accepted = textkit::allDigits(value);
            recurrence = recurrence || accepted;
        } else if (textkit::equalNoCase(name, "action")) {
            accepted = GetActionValueFile(value, &mask) == EVTF_ACTION_OK;
        }
        if (!accepted) {
            VelmarError("File Corrupt for Group %s", group);
            VelmarError("Object %s=%s", name, value);
            return VELMAR_ERR_FAILED;
        }
    }
    // A well-formed recurrence gets past the key loop but makes the whole group fail here, so that
    // the message names the group and not the key.
    if (recurrence) {
        VelmarError("Could not configure Group %s", group);
        return VELMAR_ERR_FAILED;
    }
    velmar::traceDebug("config", __LINE__,
                       "Category = " + std::to_string(static_cast<int>(category)) +
                           ", Severity = " + std::to_string(static_cast<int>(severity)) +
                           ", Subcategory = " + (subcategory ? subcategory : "(none)") +
                           ", action = " + std::to_string(static_cast<int>(mask)) + "\n\n");
    // An unchanged section succeeds without a set. Any doubt in the comparison falls through to
    // the set below.
    if (filtersHold(static_cast<uint16_t>(category), static_cast<uint16_t>(severity), subcategory, mask))
        return VELMAR_OK;
    if (SetEvtFiltersFromFile(static_cast<uint16_t>(category), static_cast<uint16_t>(severity), subcategory, mask) !=
        EVTF_IMPORT_APPLIED) {
        VelmarError("Failed to configure for Group %s", group);
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

void **VelmarGetAlertsInit(void) { return alerts_get_options.build(); }

void **VelmarSetAlertsInit(void) { return alerts_set_options.build(); }

void VelmarAlertsUninit(void **table) {
    // The table is freed through the count in alerts_numopt, and only then are the shared pointers
    // cleared.
    velmar::kit::freeTable(table, alerts_numopt);
    clearOptions();
}

// Entry point of the eventfilters subcommand: argv[0] is the subcommand and argv[1] the word get,
// set, help or "?". The whole vector goes on to alertsGet or alertsSet, whose tables expect that
// word.
VelmarStatus VelmarAlert(int argc, char **argv) {
    (void)VelmarGetOutputContext();
    // Declared before the branches so that parsing, listing and help share one answer about
    // storage; it ends with the function.
    const CapabilityScope capability;
    if (argv == nullptr) {
        velmar::traceAssert("alerts", __LINE__);
        return VELMAR_OK;
    }
    if (argc <= 1) return syntaxMessage();
    const char *word = argv[1];
    if (textkit::equalNoCase(word, "help") || std::string_view(word) == "?") {
        // Help needs exactly one topic: "eventfilters help get" arrives with argc 3, while a bare
        // "eventfilters help" is a syntax error.
        if (argc != 3) return syntaxMessage();
        if (textkit::equalNoCase(argv[2], "get")) VelmarGetAlertsHelp();
        else if (textkit::equalNoCase(argv[2], "set")) VelmarSetAlertsHelp();
        else return syntaxMessage();
        return VELMAR_OK;
    }
    if (textkit::equalNoCase(word, "get")) return alertsGet(argc, argv);
    if (textkit::equalNoCase(word, "set")) return alertsSet(argc, argv);
    return syntaxMessage();
}

VelmarStatus VelmarAlertHelp(void) {
    VelmarPrint("\nEventfilters . Eventfilter management command");
    VelmarPrint("\nEventfilters has multiple subcommands, view the help as shown below.\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar eventfilters help get");
    VelmarPrint("velmar eventfilters help set");
    return VELMAR_OK;
}

VelmarStatus VelmarGetAlertsHelp(void) {
    VelmarPrint("velmar eventfilters get -- Displays the list of eventfilter settings\n");
    VelmarPrint("Usage: \n");
    VelmarPrint("velmar eventfilters get -c <fqdd>\n");
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-c : <fqdd> : FQDD of the specific event filter\n");
    VelmarPrint("%s\n", kRule78);
    fqddHelp("Where, category is mandatory, subcategory and severity are optional.\n"
             "A severity cannot precede a subcategory.\n",
             internalStorage());
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Display all event filters");
    VelmarPrint("  velmar eventfilters get -c zhc.alert.all\n");
    VelmarPrint("- Display the event filters of the system category");
    VelmarPrint("  velmar eventfilters get -c zhc.alert.system\n");
    VelmarPrint("- Display the power supply event filters of the system category");
    VelmarPrint("  velmar eventfilters get -c zhc.alert.system.psu\n");
    VelmarPrint("- Display the critical event filters of the system category");
    VelmarPrint("  velmar eventfilters get -c zhc.alert.system.critical\n");
    VelmarPrint("- Display the critical power supply event filters of the system category");
    VelmarPrint("  velmar eventfilters get -c zhc.alert.system.psu.critical\n");
    return VELMAR_OK;
}

VelmarStatus VelmarSetAlertsHelp(void) {
    // Read once here for both the category list and the storage example, so the two agree even
    // when the help is called outside VelmarAlert.
    const bool storage = internalStorage();
    VelmarPrint("velmar eventfilters set -- Configures the actions and notifications\n"
                "for a given eventfilter configuration\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar eventfilters set -c <fqdd> -n <notifications>\n");
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-c : <fqdd> : FQDD of specific filter");
    VelmarPrint("-n : <notifications> : The notification to be sent when the event occurs.");
    VelmarPrint("      all : all notifications");
    VelmarPrint("      snmp: snmp notifications");
    VelmarPrint("      email:email notifications");
    VelmarPrint("      syslog: log to syslog");
    VelmarPrint("      none: no notifications");
    VelmarPrint("NOTE: Multiple notifications can be appended separated by a comma.");
    VelmarPrint("      The values all or none cannot be entered with other notifications.");
    VelmarPrint("%s\n", kRule78);
    fqddHelp("Category is mandatory, subcategory and severity are optional.\n"
             "A Severity cannot precede a subcategory.\n",
             storage);
    VelmarPrint("%s\n", kRule78);
    VelmarPrint("Usage Examples :\n");
    VelmarPrint("- Disable the notifications of every event filter");
    VelmarPrint("  velmar eventfilters set -c zhc.alert.all -n none\n");
    if (storage) {
        VelmarPrint("- Send e-mail and SNMP notifications for the critical events of the storage category");
        VelmarPrint("  velmar eventfilters set -c zhc.alert.storage.critical -n email,snmp\n");
    }
    VelmarPrint("- Send every notification for the power supply events of the system category");
    VelmarPrint("  velmar eventfilters set -c zhc.alert.system.psu -n all\n");
    VelmarPrint("- Send no notifications for the power supply warnings of the system category");
    VelmarPrint("  velmar eventfilters set -c zhc.alert.system.psu.warning -n none\n");
    return VELMAR_OK;
}

} // extern "C"
