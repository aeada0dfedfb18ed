// Message registry: message texts from the registry facts of the profile.
#include "msg_reg.h"

#include <cstdlib>
#include <cstring>

#include "store.h"
#include "text_kit.h"

extern "C" {

// Answers C callers' registry lookups from the fact store: a message's text, a sub-category's
// name, or the whole sub-category list. Each function checks its pointers first, then returns a
// nonzero sim::fault value for its own name before any lookup. The two text lookups return 1 when
// the fact is absent. The list and its strings are separate heap blocks that pass to the caller.
int MsgRegGetContentByMsgID(const char *msgId, const char *language, int, char *record) {
    if (msgId == nullptr || record == nullptr) return -1;
    if (uint32_t f = sim::fault("MsgRegGetContentByMsgID")) return static_cast<int>(f);
    auto text = sim::fact("message", msgId, language && *language ? language : "en");
    if (!text) return 1;
    // Clearing waits until the text is found, so a miss leaves the caller's record as it was.
    std::memset(record, 0, MSGREG_RECORD_SIZE);
    textkit::copyBounded(record + MSGREG_OFF_ID, 32, msgId);
    textkit::copyBounded(record + MSGREG_OFF_TEXT, 512, *text);
    return 0;
}

// The description of a sub-category from the registry facts (kind msgSubCategory: code -> name).
int MsgRegGetSubCategoryStr(const char *code, const char *, char *out, uint32_t size) {
    if (code == nullptr || *code == '\0' || out == nullptr || size == 0) return -1;
    if (uint32_t f = sim::fault("MsgRegGetSubCategoryStr")) return static_cast<int>(f);
    auto name = sim::fact("msgSubCategory", code, "name");
    if (!name) return 1;
    sim::copyOut(*name, out, size);
    return 0;
}

// The sub-categories of the registry facts (kind msgSubCategory: code -> name).
uint32_t MsgRegGetSubCatValues(int, MsgRegSubCat **list, uint32_t *count) {
    if (list == nullptr || count == nullptr) return sim::kNotFound;
    *list = nullptr;
    *count = 0;
    if (uint32_t f = sim::fault("MsgRegGetSubCatValues")) return f;
    const auto ids = sim::factIds("msgSubCategory");
    // No sub-categories is a success: the caller keeps the null list and zero count set above.
    if (ids.empty()) return 0;
    auto *out = static_cast<MsgRegSubCat *>(std::calloc(ids.size(), sizeof(MsgRegSubCat)));
    if (out == nullptr) return PLAT_ERR_CLOG_NO_SPACE;
    for (size_t i = 0; i < ids.size(); ++i) {
        out[i].code = strdup(ids[i].c_str());
        // A code without a name fact shows the code itself as its name.
        out[i].name = strdup(sim::factOr("msgSubCategory", ids[i], "name", ids[i]).c_str());
    }
    *list = out;
    *count = static_cast<uint32_t>(ids.size());
    return 0;
}

} // extern "C"
