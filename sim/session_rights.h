// Rights of sessions as the simulated services check them.
#ifndef SIM_SESSION_RIGHTS_H
#define SIM_SESSION_RIGHTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

// The privilege mask of a live session; the special session holds every privilege.
std::optional<uint32_t> sessionPrivileges(uint32_t sid);
// 0 when the session holds every bit of mask, else PLAT_ERR_PRIVILEGE.
uint32_t requirePrivileges(uint32_t sid, uint32_t mask);
// 0 when the session may write the configuration key, else PLAT_ERR_PRIVILEGE.
uint32_t checkConfigWrite(uint32_t sid, const char *key);
// The session list of the property set SESSION/SessionInfo, as the session's user sees it.
uint32_t sessionInfoList(uint32_t sid, char *buf, uint32_t size);
// Salted hash of a secret (PBKDF2-SHA256) and its check; the secret itself is never kept.
bool hashSecret(const std::string &secret, std::string &salt, std::string &hash);
bool secretMatches(const std::string &secret, const std::string &salt, const std::string &hash);
// A secret of a module kept as facts: its salted hash in the fields <field>Salt and <field>Hash (hexadecimal),
// never the secret. secretFactMatches is true when a secret is kept and the text is it.
bool storeSecretFact(const std::string &kind, const std::string &id, const std::string &field,
                     const std::string &secret);
bool secretFactMatches(const std::string &kind, const std::string &id, const std::string &field,
                       const std::string &secret);

// Sessions as velmar-sim rehearses them: a session of a user (enabled, with its privileges) of a type
// (SSN_TYPE_*) from an address, opened as a login opens one; and every live session with the id that the
// session list and closessn display for it.
uint32_t addSession(const std::string &user, uint32_t type, const std::string &addr, uint32_t &sid);
struct SessionRow {
    uint32_t sid;
    std::string shownId;
    uint32_t type;
    std::string user, addr;
};
std::vector<SessionRow> sessionRows();
// The password of a profile entry as salt and hash bytes: its precomputed "passwordSalt" and "passwordHash"
// (hexadecimal, PBKDF2-SHA256 at the login work factor), else its "password" hashed now. 0: the entry has no
// password; -1: a malformed salt or hash, or the hashing failed.
int profilePassword(const nlohmann::json &entry, std::string &salt, std::string &hash);
// The "passwordSalt" and "passwordHash" texts (hexadecimal) of a new salted hash of a password, for a profile.
bool profilePasswordFields(const std::string &password, std::string &saltHex, std::string &hashHex);

// Applies a SESSION user list (slotLocation=<n>,<field>=<value>) for the session.
uint32_t applyUserList(uint32_t sid, const char *list, const char *field);

} // namespace sim

#endif
