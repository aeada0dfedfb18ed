// Small pieces shared by the security commands (sessions, certificates, keys, directory tests).
#ifndef VELMAR_CONFIG_SEC_COMMON_H
#define VELMAR_CONFIG_SEC_COMMON_H

#include <argtable2.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "os_svc.h"
#include "trace_log.h"
#include "velmar.h"

namespace velmar::sec {

// The rule line of the help texts.
inline constexpr const char kRule[] = "-------------------------------------------------------------------------------";
static_assert(sizeof kRule == 80);

// Where a controller file lives ("/fwupd/x" and other absolute controller paths); other names unchanged.
inline std::string controllerFile(const char *path) {
    if (path == nullptr) return {};
    if (path[0] != '/') return path;
    char out[4096];
    return plat_path(path, out, sizeof out) ? std::string(out) : std::string();
}

// The system-log line of a failed command.
inline void logFailed(const char *command, uint32_t status) {
    os_log(1, 4, "velmar %s failed, STATUS = 0x%X", command ? command : "", status);
}

inline void traceError(const char *source, int line, const char *text) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: %s", source, line, text);
}

inline void traceDebug(const char *source, int line, const char *text) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s", source, line, text);
}

// Owns the option array a command's Init returned and hands it to the command's Uninit on every way out.
template <void (*Uninit)(void **)>
class OptionTable {
public:
    explicit OptionTable(void **table) : table_(table) {}
    ~OptionTable() { Uninit(table_); }
    OptionTable(const OptionTable &) = delete;
    OptionTable &operator=(const OptionTable &) = delete;
    void **get() const { return table_; }
    explicit operator bool() const { return table_ != nullptr; }

private:
    void **table_;
};

// Copies the entries (end entry last) into a new option array; none when it cannot be allocated (the entries
// are freed then). Entries that could not be made stay empty for arg_nullcheck to find.
inline void **newOptionArray(void *const *entries, int count) {
    auto **array = static_cast<void **>(std::calloc(static_cast<size_t>(count), sizeof(void *)));
    if (array == nullptr) {
        arg_freetable(const_cast<void **>(entries), static_cast<size_t>(count));
        return nullptr;
    }
    for (int i = 0; i < count; ++i) array[i] = entries[i];
    return array;
}

// The Init of an argtable command: stores the entry count and returns the new option array, or none after
// the memory message.
template <size_t N>
inline void **optionArray(void *const (&entries)[N], int &numopt) {
    numopt = static_cast<int>(N);
    void **table = newOptionArray(entries, numopt);
    if (table == nullptr) VelmarError(VELMAR_MSG_NO_MEMORY);
    return table;
}

// Frees the entries of an option array and the array itself.
inline void freeOptionArray(void **array, int count) {
    if (array == nullptr) return;
    arg_freetable(array, static_cast<size_t>(count));
    std::free(array);
}

} // namespace velmar::sec

#endif
