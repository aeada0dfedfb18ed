// Serial-settings service: the numbered serial, telnet and SSH settings, kept as configuration keys.
#include "serial_settings.h"

#include "store.h"

namespace {

const char *keyOf(uint32_t id) {
    static constexpr struct {
        uint32_t id;
        const char *key;
    } ids[] = {{569, "SERIAL_baudrate"},      {314, "SERIAL_enable"},          {378, "SERIAL_quit_key"},
               {468, "SERIAL_timeout"},       {755, "SERIAL_console_no_auth"}, {452, "SERIAL_login_command"},
               {246, "SERIAL_history_buf_size"}, {67, "SERIAL_columns"},       {294, "TELNET_enable"},
               {27, "SSH_enable"}};
    for (const auto &e : ids)
        if (e.id == id) return e.key;
    return nullptr;
}

} // namespace

extern "C" {

uint32_t get_srl_prop(uint32_t, uint32_t id, char *out, uint32_t size) {
    if (out == nullptr || size == 0) return sim::kNotFound;
    out[0] = '\0';
    if (uint32_t f = sim::fault("get_srl_prop")) return f;
    const char *key = keyOf(id);
    if (key == nullptr) return sim::kNotFound;
    auto v = sim::cfgGet(key);
    if (!v) return sim::kNotFound;
    return sim::copyOut(*v, out, size);
}

} // extern "C"
