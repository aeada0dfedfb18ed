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

#ifdef __cplusplus
}
#endif

#endif
