/* Serial-settings service: the serial, telnet and SSH settings addressed by numeric identifiers. */
#ifndef PLATFORM_SERIAL_SETTINGS_H
#define PLATFORM_SERIAL_SETTINGS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the setting's value, terminated and cut to size - 1 characters. */
uint32_t get_srl_prop(uint32_t sid, uint32_t id, char *out, uint32_t size);

/* Writes the setting; the session's rights are checked (0x2018). */
uint32_t set_srl_prop(uint32_t sid, uint32_t id, const char *value);

/* The check set_srl_prop applies to the value of a setting: 0 when it takes it, else the status the write
 * answers. A check-only configuration run asks it without writing. */
uint32_t check_srl_prop(uint32_t id, const char *value);

#ifdef __cplusplus
}
#endif

#endif
