// Pieces shared by the configuration value reader, the readers of the groups (groups/), the group display and
// getconfig.
#ifndef VELMAR_SRC_CONFIG_CFGREADER_INTERNAL_H
#define VELMAR_SRC_CONFIG_CFGREADER_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "blade_loc.h"
#include "chassis_family.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar_modnames.h"
#include "velmar_config.h"

namespace velmar::cfg {

// Sizes that bound what one read can hold.
constexpr size_t kValueSize = VELMAR_CFG_VALUE_SIZE;
constexpr size_t kScratchSize = 20480;
constexpr size_t kNameSize = 128;

using textkit::equalNoCase;

// Configuration read of a key into out (bounded to the value size); the read's status.
uint32_t cfgRead(const std::string &key, std::string &out, size_t size = kValueSize);
// List read of set `set` of class `cls` (bounded to the scratch size); the status of GetProperty.
uint32_t listRead(const char *cls, const char *set, std::string &list);
// parseValueFromList into out (bounded to the value size); 0 when found.
int lookup(const std::string &list, const std::string &key, std::string &out);

// While a scope is open (one getconfig command line, which changes nothing), each property list is read
// from the platform once and later reads of the same list are answered from memory. Outside a scope every
// read goes to the platform, so that a write path reading around its writes never sees stale lists.
class ReadMemoScope {
public:
    ReadMemoScope();
    ~ReadMemoScope();
    ReadMemoScope(const ReadMemoScope &) = delete;
    ReadMemoScope &operator=(const ReadMemoScope &) = delete;
};
// The memo's answer for a list key, or false; remember() stores one (only while a scope is open, and only a
// read that succeeded).
bool recalled(const std::string &key, uint32_t &status, std::string &list);
void remember(const std::string &key, uint32_t status, const std::string &list);
void forgetReadMemo();

// Where a reader's complaint goes: normal or error output.
enum class Channel { Print, Error };
void message(Channel ch, const char *text);

// One network list, then the key looked up in it; an empty list is complained about when complain is set.
uint32_t readNetworkList(uint32_t listStatus, const std::string &list, bool complain, Channel ch,
                         const std::string &key, std::string &out);
// The network settings service answers one list for every key of a group (kept in the memo under name).
uint32_t nicServiceList(uint32_t (*svc)(uint32_t, char *, uint32_t, const char *), const char *name,
                        const std::string &key, std::string &list);

// The text of a value that a platform query could not give.
inline constexpr const char *kReadError = "read error";
// A platform query of a flag: failure "read error", else "1" when pred holds.
using U32Query = uint32_t (*)(uint32_t *);
void flagQuery(U32Query q, bool (*pred)(uint32_t), std::string &out);

// The values of cfgServerInfo (with the server prefetch).
uint32_t readServerInfo(const std::string &key, int32_t index, int32_t listing, std::string &out, const BladeLoc *loc);

// Marks shared by the readers and the displays.
void setServerInfoNaMark(uint32_t v);
void setCapabilityNaMark(uint32_t v);

// Location text of the platform (slot number with an optional sub-slot letter).
std::string locText(const BladeLoc *loc);

} // namespace velmar::cfg

#endif
