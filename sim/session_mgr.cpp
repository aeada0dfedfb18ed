// Session manager: users (passwords kept as salted PBKDF2 hashes), sessions and privileges.
#include "session_mgr.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <string>

#include "hooks.h"
#include "session_rights.h"
#include "store.h"

namespace sim {
namespace {

constexpr int kIterations = 10000;
constexpr size_t kSaltLen = 16;
constexpr size_t kHashLen = 32;

bool derive(const std::string &password, const unsigned char *salt, size_t saltLen, unsigned char *out) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLen),
                             kIterations, EVP_sha256(), static_cast<int>(kHashLen), out) == 1;
}

} // namespace

bool storeUserPassword(int64_t idx, const std::string &password) {
    unsigned char salt[kSaltLen], hash[kHashLen];
    if (RAND_bytes(salt, sizeof salt) != 1 || !derive(password, salt, sizeof salt, hash)) return false;
    Stmt s("UPDATE users SET salt=?2, hash=?3 WHERE idx=?1");
    s.bind(1, idx)
        .bind(2, std::string_view(reinterpret_cast<char *>(salt), sizeof salt))
        .bind(3, std::string_view(reinterpret_cast<char *>(hash), sizeof hash));
    return s.run();
}

bool verifyUserPassword(int64_t idx, const std::string &password) {
    Stmt s("SELECT salt, hash FROM users WHERE idx=?1 AND enabled=1");
    s.bind(1, idx);
    if (!s.step()) return false;
    const std::string salt = s.text(0), hash = s.text(1);
    if (hash.size() != kHashLen) return false;
    unsigned char got[kHashLen];
    if (!derive(password, reinterpret_cast<const unsigned char *>(salt.data()), salt.size(), got)) return false;
    return CRYPTO_memcmp(got, hash.data(), kHashLen) == 0;
}

namespace {

bool seedUsers(const nlohmann::json &profile) {
    auto it = profile.find("users");
    if (it == profile.end()) return true;
    bool ok = true;
    for (const auto &u : *it) {
        const int64_t idx = u.value("index", 0);
        Stmt s("INSERT OR REPLACE INTO users(idx, name, priv, enabled) VALUES(?1, ?2, ?3, ?4)");
        s.bind(1, idx).bind(2, u.value("name", std::string())).bind(3, u.value("privileges", int64_t{0}))
            .bind(4, u.value("enabled", int64_t{1}));
        ok = s.run() && ok;
        if (u.contains("password")) ok = storeUserPassword(idx, u["password"].get<std::string>()) && ok;
    }
    if (auto d = profile.find("defaultUser"); d != profile.end()) {
        Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('default_user', ?1)");
        s.bind(1, d->get<std::string>());
        ok = s.run() && ok;
    }
    return ok;
}

uint32_t openSession(int64_t userIdx, const std::string &name, uint32_t priv, uint32_t type, const char *addr,
                     uint32_t *sid, uint32_t *privMask) {
    Tx tx;
    Stmt s("INSERT INTO sessions(user, userIndex, type, priv, addr, started) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, name).bind(2, userIdx).bind(3, static_cast<int64_t>(type)).bind(4, static_cast<int64_t>(priv))
        .bind(5, addr ? addr : "").bind(6, static_cast<int64_t>(time(nullptr)));
    if (!s.run()) return kStoreFailure;
    const auto id = static_cast<uint32_t>(sqlite3_last_insert_rowid(db()));
    journal("event", "session opened", name + " " + std::to_string(id));
    chassisLogAdd("USR0030", {name, addr && *addr ? addr : "the local shell",
                              type == SSN_TYPE_REMOTE ? "the remote interface" : "the firmware interface"});
    if (!tx.commit()) return kStoreFailure;
    if (sid) *sid = id;
    if (privMask) *privMask = priv;
    return 0;
}

struct UserRow {
    int64_t idx;
    std::string name;
    uint32_t priv;
};

std::optional<UserRow> findUser(const char *name) {
    if (name == nullptr) return std::nullopt;
    Stmt s("SELECT idx, name, priv FROM users WHERE name=?1 AND enabled=1 ORDER BY idx LIMIT 1");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return UserRow{s.integer(0), s.text(1), static_cast<uint32_t>(s.integer(2))};
}

} // namespace

bool seedUsersHook(const nlohmann::json &profile) { return seedUsers(profile); }

std::optional<uint32_t> sessionPrivileges(uint32_t sid) {
    if (sid == kSpecialSid) return 0xFFFu;
    Stmt s("SELECT priv FROM sessions WHERE sid=?1");
    s.bind(1, static_cast<int64_t>(sid));
    if (!s.step()) return std::nullopt;
    return static_cast<uint32_t>(s.integer(0));
}

uint32_t requirePrivileges(uint32_t sid, uint32_t mask) {
    auto priv = sessionPrivileges(sid);
    return priv && (*priv & mask) == mask ? 0 : kNoPrivilege;
}

uint32_t checkConfigWrite(uint32_t sid, const char *) {
    // Configuration writes need configuration administration.
    return requirePrivileges(sid, 0x2u);
}

} // namespace sim

extern "C" {

uint32_t ssn_special_sid(void) { return sim::kSpecialSid; }

uint32_t ssn_entry_getinfop(uint32_t sid, SsnRecord *rec) {
    if (rec == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ssn_entry_getinfop")) return f;
    std::memset(rec, 0, sizeof *rec);
    if (sid == sim::kSpecialSid) {
        rec->sid = sid;
        rec->privMask = 0xFFFu;
        return 0;
    }
    sim::Stmt s("SELECT user, userIndex, type, priv, addr, started FROM sessions WHERE sid=?1");
    s.bind(1, static_cast<int64_t>(sid));
    if (!s.step()) return sim::kNotFound;
    rec->sid = sid;
    std::snprintf(rec->userName, sizeof rec->userName, "%s", s.text(0).c_str());
    rec->userIndex = static_cast<uint32_t>(s.integer(1));
    rec->type = static_cast<uint32_t>(s.integer(2));
    rec->privMask = static_cast<uint32_t>(s.integer(3));
    std::snprintf(rec->clientAddr, sizeof rec->clientAddr, "%s", s.text(4).c_str());
    rec->startTime = static_cast<uint32_t>(s.integer(5));
    return 0;
}

uint32_t ssn_zhc_priv_query(uint32_t sid, uint32_t mask) {
    if (uint32_t f = sim::fault("ssn_zhc_priv_query")) return f;
    return sim::requirePrivileges(sid, mask);
}

uint32_t ssn_open_local(const char *user, uint32_t *sid, uint32_t *privMask) {
    auto u = sim::findUser(user);
    if (!u) return sim::kNotFound;
    return sim::openSession(u->idx, u->name, u->priv, SSN_TYPE_LOCAL_SHELL, "", sid, privMask);
}

uint32_t ssn_login(const char *user, const char *password, const char *clientAddr, uint32_t *sid, uint32_t *privMask) {
    auto u = sim::findUser(user);
    if (!u || password == nullptr || !sim::verifyUserPassword(u->idx, password)) {
        sim::journal("event", "login refused", user ? user : "");
        sim::chassisLogAdd("USR0031", {user && *user ? user : "(none)", clientAddr && *clientAddr ? clientAddr : "unknown"});
        return 0x2E41; // authentication failed
    }
    return sim::openSession(u->idx, u->name, u->priv, SSN_TYPE_REMOTE, clientAddr, sid, privMask);
}

uint32_t ssn_close(uint32_t sid) {
    sim::Stmt s("DELETE FROM sessions WHERE sid=?1");
    s.bind(1, static_cast<int64_t>(sid));
    if (!s.run()) return sim::kStoreFailure;
    return sqlite3_changes(sim::db()) > 0 ? 0 : sim::kNotFound;
}

uint32_t ssn_default_user(char *name, uint32_t size) {
    sim::Stmt s("SELECT value FROM meta WHERE key='default_user'");
    if (!s.step()) return sim::kNotFound;
    return sim::copyOut(s.text(0), name, size);
}

} // extern "C"
