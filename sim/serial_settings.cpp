// Serial-settings service: the numbered serial, telnet and SSH settings, kept as configuration keys.
#include "serial_settings.h"

#include <string>

#include "session_rights.h"
#include "store.h"

namespace {

// Reads, checks and writes a fixed set of numbered settings, each held as text under a
// configuration key. keyOf turns the number into the key, and a number outside its table is
// answered with kNotFound. A write passes the rights check and then the value check before a
// transaction opens around the new value and its journal entry. A read copies the stored text out
// as it stands.
const char *keyOf(uint32_t id) {
    static constexpr struct {
        uint32_t id;
        const char *key;
    } ids[] = {{569, "SERIAL_baudrate"},         {314, "SERIAL_enable"},
               {378, "SERIAL_quit_key"},         {468, "SERIAL_timeout"},
               {755, "SERIAL_console_no_auth"},  {452, "SERIAL_login_command"},
               {246, "SERIAL_history_buf_size"}, {67, "SERIAL_columns"},
               {294, "TELNET_enable"},           {27, "SSH_enable"}};
    for (const auto &e : ids)
        if (e.id == id) return e.key;
    return nullptr;
}

} // namespace

extern "C" {

uint32_t get_srl_prop(uint32_t, uint32_t id, char *out, uint32_t size) {
    if (out == nullptr || size == 0) return sim::kNotFound;
    // Emptied before the fault check, so a refused read leaves an empty string and not the
    // caller's old bytes.
    out[0] = '\0';
    if (uint32_t f = sim::fault("get_srl_prop")) return f;
    const char *key = keyOf(id);
    if (key == nullptr) return sim::kNotFound;
    auto v = sim::cfgGet(key);
    if (!v) return sim::kNotFound;
    return sim::copyOut(*v, out, size);
}

} // extern "C"

extern "C" {

// Changes nothing and needs no session, so a value can be tried on its own. Keys with no rule
// below, such as SERIAL_quit_key, take any string.
uint32_t check_srl_prop(uint32_t id, const char *value) {
    const char *key = keyOf(id);
    if (key == nullptr || value == nullptr) return sim::kNotFound;
    const std::string v = value;
    const std::string k = key;
    // the switches take 0 or 1, the numbers decimal digits
    const bool sw = k == "SERIAL_enable" || k == "SERIAL_console_no_auth" || k == "TELNET_enable" || k == "SSH_enable";
    if (sw && v != "0" && v != "1") return PLAT_ERR_INVALID_VALUE;
    if ((k == "SERIAL_baudrate" || k == "SERIAL_timeout" || k == "SERIAL_columns" || k == "SERIAL_history_buf_size") &&
        (v.empty() || v.find_first_not_of("0123456789") != std::string::npos))
        return PLAT_ERR_INVALID_VALUE;
    // Compared as text after the digits test: 09600 is all digits and still refused.
    if (k == "SERIAL_baudrate" && v != "9600" && v != "19200" && v != "28800" && v != "38400" && v != "57600" &&
        v != "115200")
        return PLAT_ERR_INVALID_VALUE;
    return 0;
}

uint32_t set_srl_prop(uint32_t sid, uint32_t id, const char *value) {
    if (value == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("set_srl_prop")) return f;
    const char *key = keyOf(id);
    if (key == nullptr) return sim::kNotFound;
    // Rights come first, so a session without them gets that error even for a bad value.
    if (uint32_t r = sim::checkConfigWrite(sid, key); r != 0) return r;
    if (uint32_t c = check_srl_prop(id, value); c != 0) return c;
    sim::Tx tx;
    // Has to exist before cfgSet runs, or the write would fall outside what it watches.
    const sim::ChangeWatch watch;
    if (!sim::cfgSet(key, value)) return sim::kStoreFailure;
    // a value written again unchanged is no change: nothing is journalled (nor logged)
    if (watch.changed()) sim::journal("cfgchange", key, "0");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"
