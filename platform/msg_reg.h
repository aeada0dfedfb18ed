/* Message registry: message texts by id. */
#ifndef PLATFORM_MSG_REG_H
#define PLATFORM_MSG_REG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MSGREG_RECORD_SIZE 4832u
#define MSGREG_OFF_ID 0u
#define MSGREG_OFF_TEXT 96u

/* Fills the 4,832-byte record of a message id; 0 when found. */
int MsgRegGetContentByMsgID(const char *msgId, const char *language, int flags, char *record);

/* The description of a sub-category code (upper case) in a language, terminated and cut to size - 1
 * characters; 0 when the registry knows the code. */
int MsgRegGetSubCategoryStr(const char *code, const char *language, char *out, uint32_t size);
/* One sub-category of the message registry: its code (the message id prefix) and its name. */
typedef struct MsgRegSubCat {
    char *code;
    char *name;
} MsgRegSubCat;

/* The sub-categories of the registry; the caller frees both texts of every entry and then the list (free). */
uint32_t MsgRegGetSubCatValues(int flags, MsgRegSubCat **list, uint32_t *count);

#ifdef __cplusplus
}
#endif

#endif
