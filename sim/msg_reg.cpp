// Message registry: message texts from the registry facts of the profile.
#include "msg_reg.h"

#include <cstring>

#include "store.h"

extern "C" {

int MsgRegGetContentByMsgID(const char *msgId, const char *language, int, char *record) {
    if (msgId == nullptr || record == nullptr) return -1;
    if (uint32_t f = sim::fault("MsgRegGetContentByMsgID")) return static_cast<int>(f);
    auto text = sim::fact("message", msgId, language && *language ? language : "en");
    if (!text) return 1;
    std::memset(record, 0, MSGREG_RECORD_SIZE);
    std::snprintf(record + MSGREG_OFF_ID, 32, "%s", msgId);
    std::snprintf(record + MSGREG_OFF_TEXT, 512, "%s", text->c_str());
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

} // extern "C"
