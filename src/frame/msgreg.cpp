// Message registry lookups: the registry record of a message id, and the printed form of an I/O
// virtualisation error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg_reg.h"
#include "velmar.h"
#include "velmar_prop.h"

extern "C" {

// Looks up a message in the registry and prints I/O virtualisation errors from it. A successful
// lookup allocates one record and returns pointers into it, so the texts last only until
// iovFreeMessage is called.
int iovGetMessage(const char *msgId, const char *language, IovMessage *result) {
    if (result == nullptr) return -1;
    // Clearing first leaves record null on failure, so freeing the result then does nothing.
    std::memset(result, 0, sizeof *result);
    char *record = static_cast<char *>(std::calloc(1, MSGREG_RECORD_SIZE));
    if (record == nullptr) return -1;
    const char *lang = (language == nullptr || *language == '\0') ? "en" : language;
    if (MsgRegGetContentByMsgID(msgId, lang, 0, record) != 0) {
        std::free(record);
        return 1;
    }
    result->msgId = record + MSGREG_OFF_ID;
    result->msgText = record + MSGREG_OFF_TEXT;
    result->text2656 = record + 2656;
    result->text608 = record + 608;
    result->text32 = record + 32;
    result->record = record;
    return 0;
}

int iovFreeMessage(IovMessage *result) {
    if (result == nullptr) return -1;
    std::free(result->record);
    // Resetting the pointer makes a second call harmless; the text pointers still refer to freed
    // memory.
    result->record = nullptr;
    return 0;
}

void printMsgRegError(int errorNumber) {
    char id[32];
    // Error 7 becomes "IOV007".
    std::snprintf(id, sizeof id, "IOV%03d", errorNumber);
    IovMessage msg;
    if (iovGetMessage(id, "en", &msg) == 0) {
        VelmarPrint(" %s : %s", msg.msgId, msg.msgText);
        iovFreeMessage(&msg);
    } else {
        VelmarPrint(" Unknown Error code %d\n", errorNumber);
    }
}

} // extern "C"
