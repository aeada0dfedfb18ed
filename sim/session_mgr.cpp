// Session manager: users (passwords kept as salted PBKDF2 hashes), sessions and privileges.
#include "session_mgr.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <ctime>
#include <filesystem>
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

bool hashSecret(const std::string &secret, std::string &salt, std::string &hash) {
    unsigned char sbuf[kSaltLen], hbuf[kHashLen];
    if (RAND_bytes(sbuf, sizeof sbuf) != 1 || !derive(secret, sbuf, sizeof sbuf, hbuf)) return false;
    salt.assign(reinterpret_cast<char *>(sbuf), sizeof sbuf);
    hash.assign(reinterpret_cast<char *>(hbuf), sizeof hbuf);
    return true;
}

bool secretMatches(const std::string &secret, const std::string &salt, const std::string &hash) {
    if (hash.size() != kHashLen) return false;
    unsigned char got[kHashLen];
    if (!derive(secret, reinterpret_cast<const unsigned char *>(salt.data()), salt.size(), got)) return false;
    return CRYPTO_memcmp(got, hash.data(), kHashLen) == 0;
}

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

// Sessions that the controller's other services (web interface, KVM, WS-Management) hold when the chassis is
// created: profile section "sessions", rows {user, type, addr}.
bool seedSessionsHook(const nlohmann::json &profile) {
    // The home of the service account, whose SSH key file the controller's SSH service reads.
    std::error_code ec;
    std::filesystem::create_directories(hostPath("/var/home/zuluser/.ssh"), ec);
    auto it = profile.find("sessions");
    if (it == profile.end()) return true;
    bool ok = true;
    for (const auto &row : *it) {
        auto u = findUser(row.value("user", std::string()).c_str());
        if (!u) continue;
        Stmt s("INSERT INTO sessions(user, userIndex, type, priv, addr, started) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        s.bind(1, u->name).bind(2, u->idx).bind(3, row.value("type", int64_t{SSN_TYPE_GUI}))
            .bind(4, static_cast<int64_t>(u->priv)).bind(5, row.value("addr", std::string()))
            .bind(6, static_cast<int64_t>(time(nullptr)));
        ok = s.run() && ok;
    }
    return ok;
}

namespace {

// The type code the session list shows: the local shells are SSH logins, the remote-access host's sessions
// are remote velmar sessions; the other services' codes are shown as they are.
int64_t listedType(int64_t kind) {
    switch (kind) {
    case SSN_TYPE_LOCAL_SHELL: return 3;
    case SSN_TYPE_REMOTE: return 5;
    default: return kind;
    }
}

std::string readHashKey() {
    Stmt s("SELECT value FROM meta WHERE key='ssn_hash_key'");
    if (s.step()) return s.text(0);
    unsigned char key[32];
    if (RAND_bytes(key, sizeof key) != 1) return {};
    const std::string k(reinterpret_cast<char *>(key), sizeof key);
    Stmt w("INSERT OR IGNORE INTO meta(key, value) VALUES('ssn_hash_key', ?1)");
    w.bind(1, k);
    w.run();
    Stmt again("SELECT value FROM meta WHERE key='ssn_hash_key'");
    return again.step() ? again.text(0) : std::string();
}

std::string loginTime(int64_t started) {
    const time_t t = static_cast<time_t>(started);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &tm);
    return text;
}

// The key of the displayed session ids, made once per chassis (and read once per process and store).
std::string hashKey() {
    static std::string cachedStore, cachedKey;
    if (!cachedKey.empty() && cachedStore == storePath()) return cachedKey;
    cachedKey = readHashKey();
    cachedStore = cachedKey.empty() ? std::string() : storePath();
    return cachedKey;
}

} // namespace

uint32_t sessionInfoList(uint32_t sid, char *buf, uint32_t size) {
    if (uint32_t f = fault("SESSION.SessionInfo.get")) return f;
    if (!sessionPrivileges(sid)) return kNoPrivilege;
    Stmt s("SELECT sid, type, user, addr, started FROM sessions ORDER BY sid LIMIT 32");
    std::string items;
    int n = 0;
    while (s.step()) {
        ++n;
        const std::string k = std::to_string(n);
        const std::string addr = s.text(3).empty() ? "N/A" : s.text(3);
        items += ",sid" + k + "=" + std::to_string(s.integer(0)) + ",ssntype" + k + "=" +
                 std::to_string(listedType(s.integer(1))) + ",username" + k + "=" + s.text(2) + ",ipaddr" + k + "=" +
                 addr + ",time_auth" + k + "=" + loginTime(s.integer(4));
    }
    if (!s.ok()) return kStoreFailure;
    return copyOut("numberOfSessions=" + std::to_string(n) + items, buf, size);
}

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

uint32_t ssn_hashsidstr(char *out, uint32_t size, const char *sidText) {
    if (out == nullptr || size == 0 || sidText == nullptr) return sim::kNotFound;
    const std::string key = sim::hashKey();
    if (key.empty()) return sim::kStoreFailure;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(sidText),
             std::strlen(sidText), mac, &len) == nullptr || len < 4)
        return sim::kStoreFailure;
    const uint32_t v = (uint32_t{mac[0]} << 24 | uint32_t{mac[1]} << 16 | uint32_t{mac[2]} << 8 | mac[3]) % 90000u + 10000u;
    return sim::copyOut(std::to_string(v), out, size);
}

uint32_t ssn_default_user(char *name, uint32_t size) {
    sim::Stmt s("SELECT value FROM meta WHERE key='default_user'");
    if (!s.step()) return sim::kNotFound;
    return sim::copyOut(s.text(0), name, size);
}

} // extern "C"
