// Session manager: users (passwords kept as salted PBKDF2 hashes), sessions and privileges.
#include "session_mgr.h"

#include <openssl/crypto.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfg_mgr.h"
#include "hmac_sha256.h"
#include "hooks.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

namespace sim {
namespace {

// Keeps users, their password hashes and their sessions in the store, and answers which privileges
// a session id carries. A login finds the enabled user, derives the hash again, compares it and
// opens a session that takes a copy of the user's privileges; later checks read that copy through
// sessionPrivileges. One session per process can live in memory instead, so lookups try the
// special id, then the held session, then the sessions table. Changes to users check rights and
// arguments first, then write and journal inside one transaction. User numbers in the C functions
// are 0-based, the stored slots 1-based.
constexpr unsigned kIterations = 10000;
constexpr size_t kSaltLen = 16;
constexpr size_t kHashLen = 32;

// Random bytes from the kernel (salts and keys); no random generator of libcrypto needs to start for them.
bool randomBytes(unsigned char *out, size_t size) {
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // moves on by what arrived and retries on EINTR.
        const ssize_t n = getrandom(out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The one place that fixes iteration count and output length. Stored hashes hold neither, so
// changing kIterations makes existing passwords fail to match.
bool derive(const std::string &password, const unsigned char *salt, size_t saltLen, unsigned char *out) {
    return hmacsha256::pbkdf2(password, salt, saltLen, kIterations, out, kHashLen);
}

} // namespace

// Draws a fresh salt on each call, so the same secret gives a different hash every time. The
// outputs are raw bytes, assigned only once both steps have succeeded; on failure the caller's
// strings stay as they were.
bool hashSecret(const std::string &secret, std::string &salt, std::string &hash) {
    unsigned char sbuf[kSaltLen], hbuf[kHashLen];
    if (!randomBytes(sbuf, sizeof sbuf) || !derive(secret, sbuf, sizeof sbuf, hbuf)) return false;
    // The length is passed because a random byte may be zero, which would end a C string early.
    salt.assign(reinterpret_cast<char *>(sbuf), sizeof sbuf);
    hash.assign(reinterpret_cast<char *>(hbuf), sizeof hbuf);
    return true;
}

bool secretMatches(const std::string &secret, const std::string &salt, const std::string &hash) {
    // The comparison below reads kHashLen bytes from hash, so a shorter one must be turned away
    // here.
    if (hash.size() != kHashLen) return false;
    unsigned char got[kHashLen];
    if (!derive(secret, reinterpret_cast<const unsigned char *>(salt.data()), salt.size(), got)) return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies; memcmp may stop early.
    return CRYPTO_memcmp(got, hash.data(), kHashLen) == 0;
}

namespace {

std::string toHex(const std::string &bytes) { return textkit::hex(bytes); }

// Takes lower-case digits only: "3f" gives 3 << 4 | 15 = 63, while "3F" is refused, as is text of
// odd length. After a bad digit, bytes holds what was decoded so far, so use it only when the
// result is true.
bool fromHex(const std::string &text, std::string &bytes) {
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

} // namespace

// Keeps a secret as two hex facts, named after the field with Salt and Hash appended. The hash is
// written only if the salt was; the secret itself is not stored.
bool storeSecretFact(const std::string &kind, const std::string &id, const std::string &field,
                     const std::string &secret) {
    std::string salt, hash;
    return hashSecret(secret, salt, hash) && setFact(kind, id, field + "Salt", toHex(salt)) &&
           setFact(kind, id, field + "Hash", toHex(hash));
}

// Counterpart of storeSecretFact. Text that is not valid hex counts as a mismatch, as does a hash
// of the wrong length.
bool secretFactMatches(const std::string &kind, const std::string &id, const std::string &field,
                       const std::string &secret) {
    std::string salt, hash;
    return fromHex(factOr(kind, id, field + "Salt", ""), salt) && fromHex(factOr(kind, id, field + "Hash", ""), hash) &&
           secretMatches(secret, salt, hash);
}

// Returns 1 when salt and hash are filled, 0 when the entry brings no password, and -1 when it
// brings one that can't be used. Only after 1 may the caller store the outputs.
int profilePassword(const nlohmann::json &entry, std::string &salt, std::string &hash) {
    const auto s = entry.find("passwordSalt"), h = entry.find("passwordHash");
    // A ready salt and hash pair wins over a plain password. With just one of the two present, the
    // entry is treated as if neither were.
    if (s != entry.end() && h != entry.end()) {
        if (!s->is_string() || !h->is_string() || !fromHex(s->get<std::string>(), salt) ||
            !fromHex(h->get<std::string>(), hash) || salt.empty() || hash.size() != kHashLen)
            return -1;
        return 1;
    }
    // A password that isn't a JSON string counts as no password and not as an error.
    const auto p = entry.find("password");
    if (p == entry.end() || !p->is_string()) return 0;
    return hashSecret(p->get<std::string>(), salt, hash) ? 1 : -1;
}

// Produces the hex form that profilePassword reads back from passwordSalt and passwordHash. Both
// outputs stay untouched on failure.
bool profilePasswordFields(const std::string &password, std::string &saltHex, std::string &hashHex) {
    std::string salt, hash;
    if (!hashSecret(password, salt, hash)) return false;
    saltHex = toHex(salt);
    hashHex = toHex(hash);
    return true;
}

namespace {

// Salt and hash are bytes: stored as blobs, never as text.
bool storeUserHash(int64_t idx, std::string_view salt, std::string_view hash) {
    // An UPDATE that matches no row is no error in SQLite, so the user's row has to exist before
    // this is called; seedUsers inserts it first.
    Stmt s("UPDATE users SET salt=?2, hash=?3 WHERE idx=?1");
    s.bind(1, idx).bindBlob(2, salt).bindBlob(3, hash);
    return s.run();
}

} // namespace

bool storeUserPassword(int64_t idx, const std::string &password) {
    std::string salt, hash;
    return hashSecret(password, salt, hash) && storeUserHash(idx, salt, hash);
}

// Selects the salt, derives the hash in every case and only then decides. secretMatches is not
// used here because it returns before deriving when the stored hash has the wrong length.
bool verifyUserPassword(int64_t idx, const std::string &password) {
    Stmt s("SELECT salt, hash FROM users WHERE idx=?1 AND enabled=1");
    s.bind(1, idx);
    // An unknown or disabled user costs the same hash as a wrong password, so that the time of a refusal does
    // not tell which users exist.
    static const unsigned char kNoSalt[kSaltLen] = {};
    // False for an unknown user and for a disabled one alike, since the query filters on enabled.
    const bool known = s.step();
    const std::string salt = known ? s.text(0) : std::string(reinterpret_cast<const char *>(kNoSalt), kSaltLen);
    const std::string hash = known ? s.text(1) : std::string();
    unsigned char got[kHashLen];
    // Has to stay ahead of the test of known: returning early for a missing user would bring the
    // time difference back.
    if (!derive(password, reinterpret_cast<const unsigned char *>(salt.data()), salt.size(), got)) return false;
    // The length test guards the comparison, which reads kHashLen bytes from the stored hash.
    return known && hash.size() == kHashLen && CRYPTO_memcmp(got, hash.data(), kHashLen) == 0;
}

namespace {

// Goes on after a failed row, so one bad entry does not keep the others out; the result is false
// if any step failed. A profile without users is accepted.
bool seedUsers(const nlohmann::json &profile) {
    auto it = profile.find("users");
    if (it == profile.end()) return true;
    bool ok = true;
    for (const auto &u : *it) {
        const int64_t idx = u.value("index", 0);
        // REPLACE removes an existing row with that idx, and with it the old salt and hash, which
        // this statement doesn't list. The password therefore has to be stored after it.
        Stmt s("INSERT OR REPLACE INTO users(idx, name, priv, enabled) VALUES(?1, ?2, ?3, ?4)");
        s.bind(1, idx)
            .bind(2, u.value("name", std::string()))
            .bind(3, u.value("privileges", int64_t{0}))
            .bind(4, u.value("enabled", int64_t{1}));
        // run() stands on the left so that the statement still executes when ok is already false.
        ok = s.run() && ok;
        std::string salt, hash;
        // 0 leaves the new row without a password and is no failure. -1 marks the seeding as
        // failed and skips the store.
        if (const int p = profilePassword(u, salt, hash); p != 0) ok = p > 0 && storeUserHash(idx, salt, hash) && ok;
    }
    if (auto d = profile.find("defaultUser"); d != profile.end()) {
        Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('default_user', ?1)");
        s.bind(1, d->get<std::string>());
        ok = s.run() && ok;
    }
    return ok;
}

// Writes the session row, the journal entry and the chassis log entry in one transaction. The
// caller must already have decided that the user may log in: no password is looked at here. Both
// output pointers may be null.
uint32_t openSession(int64_t userIdx, const std::string &name, uint32_t priv, uint32_t type, const char *addr,
                     uint32_t *sid, uint32_t *privMask) {
    Tx tx;
    Stmt s("INSERT INTO sessions(user, userIndex, type, priv, addr, started) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, name)
        .bind(2, userIdx)
        .bind(3, static_cast<int64_t>(type))
        .bind(4, static_cast<int64_t>(priv))
        .bind(5, addr ? addr : "")
        .bind(6, static_cast<int64_t>(time(nullptr)));
    if (!s.run()) return kStoreFailure;
    // Read straight after the insert, because any later insert on this connection would replace
    // the value.
    const auto id = static_cast<uint32_t>(sqlite3_last_insert_rowid(db()));
    journal("event", "session opened", name + " " + std::to_string(id));
    chassisLogAdd("USR0030", {name, addr && *addr ? addr : "the local shell",
                              type == SSN_TYPE_REMOTE ? "the remote interface" : "the firmware interface"});
    if (!tx.commit()) return kStoreFailure;
    // Handed out only after the commit, so a caller never gets the id of a session that was not
    // kept.
    if (sid) *sid = id;
    if (privMask) *privMask = priv;
    return 0;
}

// A copy of an enabled user's row as it was at lookup time; later changes to the user don't reach
// it.
struct UserRow {
    int64_t idx;
    std::string name;
    uint32_t priv;
};

// Disabled users are not found, so none of the ways to open a session can use them. If several
// slots share a name, the lowest one is taken.
std::optional<UserRow> findUser(const char *name) {
    if (name == nullptr) return std::nullopt;
    Stmt s("SELECT idx, name, priv FROM users WHERE name=?1 AND enabled=1 ORDER BY idx LIMIT 1");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return UserRow{s.integer(0), s.text(1), static_cast<uint32_t>(s.integer(2))};
}

// The session of the local command line this process runs: held here, never stored. Its id lies above the
// ids the store hands out and differs between processes that run at the same time.
struct HeldSession {
    // Tells a held session from an empty slot; without it, sid 0 would match the cleared state.
    bool live = false;
    uint32_t sid = 0;
    int64_t userIdx = 0;
    std::string user;
    uint32_t priv = 0;
    int64_t started = 0;
};

// ssn_open_local_line adds the process id to this base.
constexpr uint32_t kHeldSidBase = 0x40000000u;

// A single slot per process, built on first use. Opening another held session overwrites the
// previous one.
HeldSession &held() {
    static HeldSession h;
    return h;
}

// The pointer refers to the shared slot and is no copy, so read what you need before ssn_close
// clears it.
const HeldSession *heldSession(uint32_t sid) {
    const HeldSession &h = held();
    return h.live && h.sid == sid ? &h : nullptr;
}

} // namespace

bool seedUsersHook(const nlohmann::json &profile) { return seedUsers(profile); }

// Sessions that the controller's other services (web interface, KVM, WS-Management) hold when the chassis is
// created: profile section "sessions", rows {user, type, addr}.
namespace {
std::string readHashKey();
} // namespace

// Needs the users to be seeded already, since each row is matched to a user by name; rows that
// name no enabled user are skipped without an error.
bool seedSessionsHook(const nlohmann::json &profile) {
    // The home of the service account, whose SSH key file the controller's SSH service reads.
    std::error_code ec;
    // With an error code the call doesn't throw, and the outcome has no effect on the returned
    // result.
    std::filesystem::create_directories(hostPath("/var/home/zuluser/.ssh"), ec);
    // The key of the displayed session ids is made with the chassis, so that listing sessions writes nothing.
    bool ok = !readHashKey().empty();
    auto it = profile.find("sessions");
    if (it == profile.end()) return ok;
    for (const auto &row : *it) {
        auto u = findUser(row.value("user", std::string()).c_str());
        if (!u) continue;
        Stmt s("INSERT INTO sessions(user, userIndex, type, priv, addr, started) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        // Name, slot and privileges come from the user's row, not from the profile's session
        // entry.
        s.bind(1, u->name)
            .bind(2, u->idx)
            .bind(3, row.value("type", int64_t{SSN_TYPE_GUI}))
            .bind(4, static_cast<int64_t>(u->priv))
            .bind(5, row.value("addr", std::string()))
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
    if (std::optional<std::string> k = metaGet("ssn_hash_key")) return *k;
    unsigned char key[32];
    if (!randomBytes(key, sizeof key)) return {};
    const std::string k(reinterpret_cast<char *>(key), sizeof key);
    // Two processes may both find no key and each make one. IGNORE keeps the row that came first,
    // and reading it back below gives both the same key; returning k directly would let them show
    // different ids.
    Stmt w("INSERT OR IGNORE INTO meta(key, value) VALUES('ssn_hash_key', ?1)");
    w.bind(1, k);
    w.run();
    return metaGet("ssn_hash_key").value_or(std::string());
}

// Formats in UTC whatever the host's time zone: 86399 gives 01/01/1970 23:59:59.
std::string loginTime(int64_t started) {
    const time_t t = static_cast<time_t>(started);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &tm);
    return text;
}

// The key of the displayed session ids, made once per chassis (and read once per connection to the store).
std::string hashKey() {
    // The cached key counts only for the store connection it was read from. After a reconnect the
    // generation differs and the key is read again.
    static uint64_t cachedConnection = 0;
    static std::string cachedKey;
    if (!cachedKey.empty() && cachedConnection == storeGeneration()) return cachedKey;
    cachedKey = readHashKey();
    // An empty key means the read failed. It is not served from the cache, so the next call tries
    // again.
    cachedConnection = cachedKey.empty() ? 0 : storeGeneration();
    return cachedKey;
}

} // namespace

// The sessions as the session lists show them: a user's session carries the user's name as it is now (a user
// renamed while logged in is listed by the new name), a session of no listed user the name it was opened with.
constexpr const char *kListedSessions =
    "SELECT s.sid, s.type, COALESCE(u.name, s.user), s.addr, s.started FROM sessions s "
    "LEFT JOIN users u ON u.idx = s.userIndex ORDER BY s.sid LIMIT ?1";

// Builds one comma-separated line with numbered fields per session, stored sessions first and the
// held one last. The count stands in front although it is known only at the end, which is why the
// items are collected separately.
uint32_t sessionInfoList(uint32_t sid, char *buf, uint32_t size) {
    if (uint32_t f = fault("SESSION.SessionInfo.get")) return f;
    // Tests only that the session exists: one with a privilege mask of 0 may still list.
    if (!sessionPrivileges(sid)) return PLAT_ERR_PRIVILEGE;
    // The list holds 32 sessions; the session this process holds is always among them (its id is the highest).
    const HeldSession &h = held();
    Stmt s(kListedSessions);
    // With a held session the query gives up one place: 31 stored plus 1 held makes 32.
    s.bind(1, int64_t{h.live ? 31 : 32});
    std::string items;
    int n = 0;
    // Raises n and uses it as the suffix, so numbering starts at 1 and has no gaps. A first remote
    // session with id 7 begins ",sid1=7,ssntype1=5".
    auto add = [&](int64_t id, int64_t type, const std::string &user, const std::string &addr, int64_t started) {
        const std::string k = std::to_string(++n);
        items += ",sid" + k + "=" + std::to_string(id) + ",ssntype" + k + "=" + std::to_string(listedType(type)) +
                 ",username" + k + "=" + user + ",ipaddr" + k + "=" + (addr.empty() ? "N/A" : addr) + ",time_auth" + k +
                 "=" + loginTime(started);
    };
    while (s.step()) add(s.integer(0), s.integer(1), s.text(2), s.text(3), s.integer(4));
    // step() returning false ends the loop both at the last row and on an error; this tells them
    // apart before a cut-off list goes out as complete.
    if (!s.ok()) return kStoreFailure;
    if (h.live) add(h.sid, SSN_TYPE_LOCAL_SHELL, h.user, "", h.started);
    return copyOut("numberOfSessions=" + std::to_string(n) + items, buf, size);
}

// Opens a session by user name alone, without a password, so the caller has to have settled who is
// asking. The name must belong to an enabled user.
uint32_t addSession(const std::string &user, uint32_t type, const std::string &addr, uint32_t &sid) {
    const std::optional<UserRow> u = findUser(user.c_str());
    if (!u) return PLAT_ERR_INVALID_VALUE;
    return openSession(u->idx, u->name, u->priv, type, addr.c_str(), &sid, nullptr);
}

// Covers stored sessions only; the held session is not among them. The type is the stored code,
// without the mapping that sessionInfoList applies.
std::vector<SessionRow> sessionRows() {
    std::vector<SessionRow> rows;
    Stmt s(kListedSessions);
    // SQLite takes a negative LIMIT as no limit.
    s.bind(1, int64_t{-1}); // every session
    while (s.step()) {
        SessionRow r{static_cast<uint32_t>(s.integer(0)), "", static_cast<uint32_t>(s.integer(1)), s.text(2),
                     s.text(3)};
        char shown[16] = "";
        // If the displayed id can't be made, the row is still listed, with shownId left empty.
        if (ssn_hashsidstr(shown, sizeof shown, std::to_string(r.sid).c_str()) == 0) r.shownId = shown;
        rows.push_back(std::move(r));
    }
    return rows;
}

// An empty result means that no such session exists, which differs from a session with mask 0.
// Stored sessions answer with the mask copied at login, so changing a user's privileges doesn't
// alter sessions already open.
std::optional<uint32_t> sessionPrivileges(uint32_t sid) {
    if (sid == kSpecialSid) return VELMAR_PRIV_ALL;
    if (const HeldSession *h = heldSession(sid)) return h->priv;
    Stmt s("SELECT priv FROM sessions WHERE sid=?1");
    s.bind(1, static_cast<int64_t>(sid));
    if (!s.step()) return std::nullopt;
    return static_cast<uint32_t>(s.integer(0));
}

// Every bit of mask has to be held: with mask 0x5 and privileges 0x4 the AND gives 0x4, and the
// call is refused. An unknown session is refused with the same code, even for mask 0.
uint32_t requirePrivileges(uint32_t sid, uint32_t mask) {
    auto priv = sessionPrivileges(sid);
    return priv && (*priv & mask) == mask ? 0 : PLAT_ERR_PRIVILEGE;
}

// The key name is ignored, so all configuration keys need the same right.
uint32_t checkConfigWrite(uint32_t sid, const char *) {
    // Configuration writes need configuration administration.
    return requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN);
}

} // namespace sim

extern "C" {

uint32_t ssn_special_sid(void) { return sim::kSpecialSid; }

// Fills the record from the same three sources, in the same order, as sessionPrivileges.
uint32_t ssn_entry_getinfop(uint32_t sid, SsnRecord *rec) {
    if (rec == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("ssn_entry_getinfop")) return f;
    // Cleared after the fault check: a simulated fault leaves the caller's record alone, an
    // unknown session leaves it zeroed. The branches below rely on this for fields they don't set,
    // such as clientAddr of a held session.
    std::memset(rec, 0, sizeof *rec);
    // The special session belongs to no user, so name, index, type and start time stay zero.
    if (sid == sim::kSpecialSid) {
        rec->sid = sid;
        rec->privMask = VELMAR_PRIV_ALL;
        return 0;
    }
    if (const sim::HeldSession *h = sim::heldSession(sid)) {
        rec->sid = sid;
        textkit::copyBounded(rec->userName, sizeof rec->userName, h->user);
        rec->userIndex = static_cast<uint32_t>(h->userIdx);
        rec->type = SSN_TYPE_LOCAL_SHELL;
        rec->privMask = h->priv;
        rec->startTime = static_cast<uint32_t>(h->started);
        return 0;
    }
    // Uses the user's current name, as the session lists do, and falls back to the name at login
    // once the user's row is gone.
    sim::Stmt s("SELECT COALESCE(u.name, s.user), s.userIndex, s.type, s.priv, s.addr, s.started FROM sessions s "
                "LEFT JOIN users u ON u.idx = s.userIndex WHERE s.sid=?1");
    s.bind(1, static_cast<int64_t>(sid));
    if (!s.step()) return sim::kNotFound;
    rec->sid = sid;
    textkit::copyBounded(rec->userName, sizeof rec->userName, s.text(0));
    rec->userIndex = static_cast<uint32_t>(s.integer(1));
    rec->type = static_cast<uint32_t>(s.integer(2));
    rec->privMask = static_cast<uint32_t>(s.integer(3));
    textkit::copyBounded(rec->clientAddr, sizeof rec->clientAddr, s.text(4));
    rec->startTime = static_cast<uint32_t>(s.integer(5));
    return 0;
}

uint32_t ssn_zhc_priv_query(uint32_t sid, uint32_t mask) {
    if (uint32_t f = sim::fault("ssn_zhc_priv_query")) return f;
    return sim::requirePrivileges(sid, mask);
}

// Opens a stored and journalled session without asking for a password; it lasts until ssn_close
// deletes its row.
uint32_t ssn_open_local(const char *user, uint32_t *sid, uint32_t *privMask) {
    auto u = sim::findUser(user);
    if (!u) return sim::kNotFound;
    return sim::openSession(u->idx, u->name, u->priv, SSN_TYPE_LOCAL_SHELL, "", sid, privMask);
}

// Unlike ssn_open_local, this touches the store only to look up the user: no row, no journal
// entry, no log entry. The session ends with the process at the latest.
uint32_t ssn_open_local_line(const char *user, uint32_t *sid, uint32_t *privMask) {
    auto u = sim::findUser(user);
    if (!u) return sim::kNotFound;
    sim::HeldSession &h = sim::held();
    // Process 4242 gets 0x40000000 + 4242 = 1073746066.
    h = {true,    sim::kHeldSidBase + static_cast<uint32_t>(getpid()),
         u->idx,  u->name,
         u->priv, static_cast<int64_t>(time(nullptr))};
    if (sid) *sid = h.sid;
    if (privMask) *privMask = h.priv;
    return 0;
}

// An unknown user, a disabled one and a wrong password all end in the same error code, so the
// reply does not tell them apart.
uint32_t ssn_login(const char *user, const char *password, const char *clientAddr, uint32_t *sid, uint32_t *privMask) {
    auto u = user != nullptr ? sim::findUser(user) : std::nullopt;
    // verifyUserPassword hashes for an unknown user (no index -1) as for a known one
    if (!sim::verifyUserPassword(u ? u->idx : -1, password ? password : "") || !u || password == nullptr) {
        sim::journal("event", "login refused", user ? user : "");
        sim::chassisLogAdd("USR0031",
                           {user && *user ? user : "(none)", clientAddr && *clientAddr ? clientAddr : "unknown"});
        return PLAT_ERR_SSN_AUTH_FAILED;
    }
    return sim::openSession(u->idx, u->name, u->priv, SSN_TYPE_REMOTE, clientAddr, sid, privMask);
}

// A held session is closed by clearing the slot, without a write to the store.
uint32_t ssn_close(uint32_t sid) {
    if (sim::heldSession(sid) != nullptr) {
        sim::held() = {};
        return 0;
    }
    sim::Stmt s("DELETE FROM sessions WHERE sid=?1");
    s.bind(1, static_cast<int64_t>(sid));
    if (!s.run()) return sim::kStoreFailure;
    // The DELETE also succeeds when nothing matches, so the number of changed rows decides whether
    // the session existed. It must be read before another statement runs on this connection.
    return sqlite3_changes(sim::db()) > 0 ? 0 : sim::kNotFound;
}

// Derives the number from a keyed MAC of the id text, so the same id always shows the same number
// while the chassis keeps its key.
uint32_t ssn_hashsidstr(char *out, uint32_t size, const char *sidText) {
    if (out == nullptr || size == 0 || sidText == nullptr) return sim::kNotFound;
    const std::string key = sim::hashKey();
    if (key.empty()) return sim::kStoreFailure;
    unsigned char mac[hmacsha256::kMacLen];
    if (!hmacsha256::mac(key, sidText, mac)) return sim::kStoreFailure;
    // The first four MAC bytes form a big-endian number that is folded into 10000 to 99999, five
    // digits each time. Bytes 00 01 86 A0 give 100000, then 100000 % 90000 + 10000 = 20000.
    // Different ids can share a number, so it can't serve as a lookup key.
    const uint32_t v =
        (uint32_t{mac[0]} << 24 | uint32_t{mac[1]} << 16 | uint32_t{mac[2]} << 8 | mac[3]) % 90000u + 10000u;
    return sim::copyOut(std::to_string(v), out, size);
}

// Returns the name that seedUsers stored from the profile, or kNotFound when the profile named
// none.
uint32_t ssn_default_user(char *name, uint32_t size) {
    const std::optional<std::string> user = sim::metaGet("default_user");
    if (!user) return sim::kNotFound;
    return sim::copyOut(*user, name, size);
}

} // extern "C"

namespace {

// SNMPv3 settings of user u (0-based), from the snmpv3 facts of user u + 1.
uint32_t snmpv3Field(const char *op, uint32_t user, const char *field, const char *def, char *out, uint32_t size) {
    if (out == nullptr || size == 0) return sim::kNotFound;
    // Cleared before any other check, so a refused read leaves an empty string.
    out[0] = '\0';
    if (uint32_t f = sim::fault(op)) return f;
    if (user >= 16) return sim::kNotFound;
    // User 0 reads the facts with id 1; def is the answer for a field that was never set.
    return sim::copyOut(sim::factOr("snmpv3", std::to_string(user + 1), field, def), out, size);
}

} // namespace

extern "C" {

// The session argument is unnamed in these three getters: no privilege is checked for reading.
uint32_t ssn_get_snmpv3enable(uint32_t, uint32_t user, char *out, uint32_t size) {
    return snmpv3Field("ssn_get_snmpv3enable", user, "enabled", "0", out, size);
}
uint32_t ssn_get_snmpv3authtype(uint32_t, uint32_t user, char *out, uint32_t size) {
    return snmpv3Field("ssn_get_snmpv3authtype", user, "authType", "SHA", out, size);
}
uint32_t ssn_get_snmpv3privtype(uint32_t, uint32_t user, char *out, uint32_t size) {
    return snmpv3Field("ssn_get_snmpv3privtype", user, "privType", "AES", out, size);
}

} // extern "C"

// ------------------------------------------------------------------ user administration
// User numbers of the operations count from 0; the store keeps the 1-based slot of the configuration.
namespace sim {
namespace {

constexpr uint32_t kInvalidValue = PLAT_ERR_INVALID_VALUE;
// Counted in bytes by strlen, without the terminator: 16 pass, 17 are refused.
constexpr uint32_t kMaxNameLen = 16;
constexpr uint32_t kMaxPasswordLen = 20;

// Unlike UserRow, this also describes disabled users, and it says whether a password is stored
// without carrying the hash.
struct UserSlot {
    std::string name;
    bool hasPassword = false;
    uint32_t priv = 0;
    bool enabled = false;
};

std::optional<UserSlot> userSlot(uint32_t user) {
    // The cast makes length count bytes; on text SQLite stops at the first zero byte, which a hash
    // may contain. A NULL hash makes the comparison NULL, which reads as 0.
    Stmt s("SELECT name, length(CAST(hash AS BLOB)) > 0, priv, enabled FROM users WHERE idx=?1");
    s.bind(1, static_cast<int64_t>(user) + 1);
    if (!s.step()) return std::nullopt;
    return UserSlot{s.text(0), s.integer(1) != 0, static_cast<uint32_t>(s.integer(2)), s.integer(3) != 0};
}

// The snmpv3 facts of the user (fields enabled, authType, privType) live beside the user's slot.
uint32_t setSnmpv3(const char *op, uint32_t sid, uint32_t user, const char *field, const char *value) {
    // The order fixes which error a caller sees: simulated fault, missing rights, then bad
    // arguments. The value is stored as given, so any check of its content belongs in the callers.
    if (uint32_t f = fault(op)) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (user >= SSN_MAX_USERS || value == nullptr) return kInvalidValue;
    Tx tx;
    if (!setFact("snmpv3", std::to_string(user + 1), field, value)) return kStoreFailure;
    journal("event", std::string("user snmpv3 ") + field, std::to_string(user + 1));
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace

// Applies the SESSION property lists: slotLocation=<n>,sessionEnabled=<0|1> and slotLocation=<n>,zhc_priv=<mask>.
uint32_t applyUserList(uint32_t sid, const char *list, const char *field) {
    // Parses the whole list before it reads or writes any user, so a malformed list changes
    // nothing.
    if (list == nullptr) return kNotFound;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    std::string slotText, value;
    size_t pos = 0;
    const std::string_view l(list);
    // <= lets a trailing comma produce one more, empty item. "slotLocation=2," has 15 characters,
    // pos reaches 15, and the empty item has no "=", so the list is refused.
    while (pos <= l.size()) {
        size_t end = l.find(',', pos);
        if (end == std::string_view::npos) end = l.size();
        const std::string_view item = l.substr(pos, end - pos);
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) return kInvalidValue;
        // The pairs may come in either order, and a repeated key keeps its last value.
        if (item.substr(0, eq) == "slotLocation") slotText = item.substr(eq + 1);
        else if (item.substr(0, eq) == field) value = item.substr(eq + 1);
        else return kInvalidValue;
        pos = end + 1;
    }
    char *endp = nullptr;
    const unsigned long slot = std::strtoul(slotText.c_str(), &endp, 10);
    // The list counts slots from 1, hence the range test here and the subtraction in the call of
    // userSlot.
    if (slotText.empty() || *endp != '\0' || slot < 1 || slot > SSN_MAX_USERS || value.empty()) return kInvalidValue;
    auto u = userSlot(static_cast<uint32_t>(slot - 1));
    if (!u || u->name.empty()) return kNotFound;
    uint32_t priv = u->priv;
    if (std::string_view(field) == "sessionEnabled") {
        if (value != "0" && value != "1") return kInvalidValue;
        // a user may log in while the login privilege is held
        priv = value == "1" ? (priv | VELMAR_PRIV_BASIC) : (priv & ~VELMAR_PRIV_BASIC);
    } else {
        // Base 0 accepts several notations: 0x1F is 31, 017 is octal 15. The limit matters where
        // unsigned long has 64 bits, as the cast would silently drop the upper half.
        const unsigned long p = std::strtoul(value.c_str(), &endp, 0);
        if (*endp != '\0' || p > 0xFFFFFFFFul) return kInvalidValue;
        priv = static_cast<uint32_t>(p);
    }
    Tx tx;
    const ChangeWatch watch;
    // privileges set again unchanged are no change: nothing is written or journalled
    Stmt s("UPDATE users SET priv=?2, enabled=?3 WHERE idx=?1 AND (priv IS NOT ?2 OR enabled IS NOT ?3)");
    // enabled always follows the login bit, also when a zhc_priv mask is written: a mask without
    // that bit disables the user.
    s.bind(1, static_cast<int64_t>(slot))
        .bind(2, static_cast<int64_t>(priv))
        .bind(3, int64_t{(priv & VELMAR_PRIV_BASIC) ? 1 : 0});
    if (!s.run()) return kStoreFailure;
    if (watch.changed()) journal("event", std::string("user ") + field, slotText);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim

extern "C" {

// Returns 1 when found and 0 otherwise, not an error code. Disabled users count too, which
// ssn_set_username needs to keep names unique. user is written only on success and may be null.
int ssn_find_user(const char *name, uint32_t *user) {
    if (name == nullptr || name[0] == '\0') return 0;
    sim::Stmt s("SELECT idx FROM users WHERE name=?1 ORDER BY idx LIMIT 1");
    s.bind(1, name);
    if (!s.step()) return 0;
    if (user != nullptr) *user = static_cast<uint32_t>(s.integer(0) - 1);
    return 1;
}

// Names an empty slot or renames a used one. A new slot starts disabled with no privileges; a
// rename leaves privileges, state and password as they are.
uint32_t ssn_set_username(uint32_t sid, uint32_t user, const char *name) {
    if (uint32_t f = sim::fault("ssn_set_username")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (user >= SSN_MAX_USERS || name == nullptr || name[0] == '\0') return sim::kInvalidValue;
    if (std::strlen(name) > sim::kMaxNameLen) return SSN_ERR_NAME_LENGTH;
    // Comma and equals sign would break the key=value lists that carry user names. The cast keeps
    // bytes from 0x80 up from turning negative where char is signed, which would count them as
    // control characters.
    for (const char *p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) <= 0x20 || *p == ',' || *p == '=' || *p == 0x7F) return sim::kInvalidValue;
    uint32_t other = 0;
    // A match in the user's own slot is allowed, so setting the same name again succeeds.
    if (ssn_find_user(name, &other) != 0 && other != user) return SSN_ERR_USER_EXISTS;
    sim::Tx tx;
    const sim::ChangeWatch watch;
    // the name the user has already is no change: nothing is written or journalled
    sim::Stmt s("INSERT INTO users(idx, name, priv, enabled) VALUES(?1, ?2, 0, 0) "
                "ON CONFLICT(idx) DO UPDATE SET name=excluded.name WHERE users.name IS NOT excluded.name");
    s.bind(1, static_cast<int64_t>(user) + 1).bind(2, name);
    if (!s.run()) return sim::kStoreFailure;
    if (watch.changed()) sim::journal("event", "user name set", std::to_string(user + 1));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// Removes the slot's row and its SNMPv3 facts together. Sessions already open keep their row and
// their privileges. Deleting an empty slot also succeeds.
uint32_t ssn_del_user(uint32_t sid, uint32_t user, uint32_t, const char *) {
    if (uint32_t f = sim::fault("ssn_del_user")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (user >= SSN_MAX_USERS) return sim::kInvalidValue;
    sim::Tx tx;
    sim::Stmt s("DELETE FROM users WHERE idx=?1");
    s.bind(1, static_cast<int64_t>(user) + 1);
    if (!s.run()) return sim::kStoreFailure;
    // Without this, the next user in the same slot would inherit the old SNMPv3 settings.
    sim::Stmt f("DELETE FROM facts WHERE kind='snmpv3' AND id=?1");
    f.bind(1, std::to_string(user + 1));
    if (!f.run()) return sim::kStoreFailure;
    sim::journal("event", "user deleted", std::to_string(user + 1));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// Replaces salt and hash of a named slot; open sessions are not closed by it.
uint32_t ssn_set_password(uint32_t sid, uint32_t user, const char *password) {
    if (uint32_t f = sim::fault("ssn_set_password")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (user >= SSN_MAX_USERS || password == nullptr || password[0] == '\0') return sim::kInvalidValue;
    if (std::strlen(password) > sim::kMaxPasswordLen) return SSN_ERR_PASSWORD_LENGTH;
    auto u = sim::userSlot(user);
    // Needed because storeUserPassword runs an UPDATE, which would report success for a slot that
    // has no row.
    if (!u || u->name.empty()) return sim::kNotFound;
    sim::Tx tx;
    if (!sim::storeUserPassword(static_cast<int64_t>(user) + 1, password)) return sim::kStoreFailure;
    sim::journal("event", "user password set", std::to_string(user + 1));
    // The default user's new password ends a pending forced change of the default password.
    if (user == 0 && cfg_forced_password_change_needed(sid) != 0) {
        sim::Stmt m("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', '0')");
        if (!m.run()) return sim::kStoreFailure;
        sim::journal("event", "forced password change completed", "1");
    }
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// An out-of-range user, an empty slot and a user without a stored hash all give 0.
int ssn_password_exists(uint32_t, uint32_t user) {
    if (user >= SSN_MAX_USERS) return 0;
    auto u = sim::userSlot(user);
    return u && u->hasPassword ? 1 : 0;
}

// Translates the two words to the stored 1 and 0. Anything else goes on unchanged, and setSnmpv3
// refuses null.
uint32_t ssn_set_snmpv3enable(uint32_t sid, uint32_t user, const char *value) {
    const char *v = value;
    if (value != nullptr && textkit::equalNoCase(value, "enabled")) v = "1";
    else if (value != nullptr && textkit::equalNoCase(value, "disabled")) v = "0";
    return sim::setSnmpv3("ssn_set_snmpv3enable", sid, user, "enabled", v);
}

uint32_t ssn_set_snmpv3authtype(uint32_t sid, uint32_t user, const char *value) {
    return sim::setSnmpv3("ssn_set_snmpv3authtype", sid, user, "authType", value);
}

uint32_t ssn_set_snmpv3privtype(uint32_t sid, uint32_t user, const char *value) {
    return sim::setSnmpv3("ssn_set_snmpv3privtype", sid, user, "privType", value);
}

// Requires a name, the enabled flag and the login privilege together. The user's SNMPv3 facts play
// no part in the answer.
int ssn_is_valid_snmpv3_trapuser(uint32_t, uint32_t user) {
    if (user >= SSN_MAX_USERS) return 0;
    auto u = sim::userSlot(user);
    return u && !u->name.empty() && u->enabled && (u->priv & VELMAR_PRIV_BASIC) != 0 ? 1 : 0;
}

} // extern "C"
