// Directory authentication service: checks of the Active Directory settings.
#include "dir_auth.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cfg_keys.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

extern "C" {

// Returns 0 for an acceptable timeout and 1 for a refused one. The null test comes first, so
// neither helper is handed a null pointer.
int verifyAdTimeoutString(const char *text) {
    // Whole seconds within the range the configuration manager keeps for the key.
    return text != nullptr && sim::cfgValueFits("AD_timeout", text) && textkit::allDigits(text) ? 0 : 1;
}

} // extern "C"

namespace sim {

// The extern gives this constant external linkage, which a const at namespace scope lacks by
// default. The key pairs name with kind, so one name can have both an "ad" row and an "ldap" row.
extern const char kDirectorySchema[] =
    "CREATE TABLE IF NOT EXISTS dir_users(name TEXT NOT NULL, kind TEXT NOT NULL, salt BLOB, hash BLOB, "
    "perm INTEGER NOT NULL, kerberos INTEGER NOT NULL, PRIMARY KEY(name, kind));";

// Profile: "directory": {"adDomain": ..., "users": [{name, kind ("ad" or "ldap"), passwordSalt and
// passwordHash (or a password hashed at creation), privileges, kerberos}]}.
bool seedDirectoryHook(const nlohmann::json &profile) {
    auto it = profile.find("directory");
    // A profile without a directory section counts as success and writes nothing.
    if (it == profile.end()) return true;
    bool ok = true;
    if (it->contains("adDomain")) ok = setFact("directory", "ad", "domain", (*it)["adDomain"].get<std::string>());
    for (const auto &u : it->value("users", nlohmann::json::array())) {
        std::string salt, hash;
        // A negative result ends the seeding at once, before this user and the later ones are
        // written. A failed insert, by contrast, only clears ok and the loop goes on.
        if (profilePassword(u, salt, hash) < 0) return false;
        const auto &p = u.value("privileges", nlohmann::json(0));
        // Base 0 lets the text carry its own prefix: "0x1ff" gives 511 and "511" gives the same.
        // Text that is no number gives 0, so no privileges.
        const int64_t perm = p.is_string() ? std::strtoll(p.get<std::string>().c_str(), nullptr, 0) : p.get<int64_t>();
        Stmt s("INSERT OR REPLACE INTO dir_users(name, kind, salt, hash, perm, kerberos) VALUES(?1,?2,?3,?4,?5,?6)");
        s.bind(1, u.value("name", std::string()))
            .bind(2, u.value("kind", std::string("ad")))
            .bindBlob(3, salt)
            .bindBlob(4, hash)
            .bind(5, perm)
            .bind(6, u.value("kerberos", int64_t{0}));
        // run() stands before ok, because the reverse order would skip the insert of each user
        // after the first failure.
        ok = s.run() && ok;
    }
    return ok;
}

} // namespace sim

// Lines are filtered twice: mask decides what is stored, and the selection given to logtx_tofile
// decides what is printed. used counts the bytes of the stored texts with their terminators and
// stays at or below capacity.
struct LogTx {
    uint32_t capacity;
    uint32_t mask;
    uint32_t used;
    std::vector<std::pair<uint32_t, std::string>> lines;
};

namespace {

struct DirUser {
    std::string salt, hash;
    uint32_t perm;
    bool kerberos;
};

// NOCASE folds ASCII letters only, so "Ann" finds "ann". Just the low 32 bits of the stored
// privileges are kept.
std::optional<DirUser> findUser(const char *kind, const std::string &name) {
    sim::Stmt s("SELECT salt, hash, perm, kerberos FROM dir_users WHERE kind=?1 AND name=?2 COLLATE NOCASE");
    s.bind(1, kind).bind(2, name);
    if (!s.step()) return std::nullopt;
    return DirUser{s.text(0), s.text(1), static_cast<uint32_t>(s.integer(2)), s.integer(3) != 0};
}

// Only the exact text "1" is on; a missing key is off, and so would be "true" or "01".
bool cfgOn(const char *key) { return sim::cfgGet(key).value_or("0") == "1"; }

bool certStored(int type) {
    sim::Stmt s("SELECT 1 FROM certs WHERE type=?1");
    s.bind(1, static_cast<int64_t>(type));
    return s.step();
}

void check(LogTx *log, const std::string &what, bool passed) {
    logtx_put(log, LOGTX_CHECK, "[check]: %s %s", what.c_str(), passed ? "PASSED" : "FAILED");
}

// Diagnostic lines of the LDAP client, written to its stream when its selection admits their level.
struct Diag {
    FILE *stream;
    uint32_t selection;
    void line(uint32_t level, const std::string &text) const {
        if (stream != nullptr && (selection & level) != 0) std::fprintf(stream, "%s\n", text.c_str());
    }
};

// The object and its message come from the C allocator, so they must be released with
// ldapclient_error_free, not with delete.
LdapError *ldapError(uint32_t code, const std::string &message) {
    auto *e = static_cast<LdapError *>(std::calloc(1, sizeof(LdapError)));
    if (e == nullptr) return nullptr;
    e->code = code;
    e->message = strdup(message.c_str());
    return e;
}

} // namespace

extern "C" {

// Returns null when the size is 0 or memory runs out. The caller owns the log and gives it back
// through logtx_destroy.
LogTx *logtx_create(uint32_t size, uint32_t mask) {
    if (sim::fault("logtx_create") != 0 || size == 0) return nullptr;
    return new (std::nothrow) LogTx{size, mask, 0, {}};
}

void logtx_put(LogTx *log, uint32_t level, const char *fmt, ...) {
    // A null log is accepted, so the checks can run without one.
    if (log == nullptr || fmt == nullptr || (log->mask & level) == 0) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // The terminator counts too: with capacity 10 and used 6, a four-letter line needs 5 and is
    // dropped, while a later three-letter line needs 4 and still fits.
    const uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
    if (log->used + n > log->capacity) return; // a full buffer drops further lines
    log->used += n;
    log->lines.emplace_back(level, text);
}

// The stored lines are left in place, so the same log can be written again with another selection.
// The unnamed parameter has no effect.
int logtx_tofile(LogTx *log, uint32_t selection, int, FILE *stream) {
    if (log == nullptr || stream == nullptr) return -1;
    for (const auto &[level, text] : log->lines)
        if ((level & selection) != 0) std::fprintf(stream, "%s\n", text.c_str());
    return std::fflush(stream) == 0 ? 0 : -1;
}

// Takes the address of the caller's pointer to reset it to null, which makes a second call do
// nothing.
void logtx_destroy(LogTx **log) {
    if (log == nullptr) return;
    delete *log;
    *log = nullptr;
}

// Runs the checks in order and stops at the first failure, whose code it returns, so later checks
// leave no lines in the log. A null password selects the Kerberos path instead of the password
// bind.
uint32_t verifyAdConfig(const char *user, const char *password, LogTx *log) {
    if (uint32_t f = sim::fault("verifyAdConfig")) return f;
    if (user == nullptr) return PLAT_ERR_INVALID_VALUE;
    const bool kerberos = password == nullptr;
    const bool enabled = cfgOn("AD_enable");
    check(log, "(config) Active Directory enabled:", enabled);
    if (!enabled) {
        logtx_put(log, LOGTX_ERROR, "ERROR - (config) Active Directory is not enabled");
        return PLAT_ERR_AD_NOT_ENABLED;
    }
    const std::string name = user;
    const std::string domain = name.substr(name.find('@') + 1);
    const std::string served = sim::factOr("directory", "ad", "domain", "");
    logtx_put(log, LOGTX_INFO, "[info]: (dns) looking up domain controllers of %s", domain.c_str());
    // The empty test matters for a name such as "ann@": its empty domain would otherwise equal a
    // served domain that was never set.
    const bool found = !served.empty() && textkit::equalNoCase(domain, served);
    check(log, "(dns) Locate domain controller:", found);
    if (!found) {
        logtx_put(log, LOGTX_ERROR, "ERROR - (dns) No domain controller found for domain %s", domain.c_str());
        return PLAT_ERR_AD_NO_DOMAIN_CONTROLLER;
    }
    if (cfgOn("AD_cert_validate_enable")) {
        const bool ca = certStored(2);
        check(log, "(ssl) CA certificate for certificate validation:", ca);
        if (!ca) {
            logtx_put(log, LOGTX_ERROR,
                      "ERROR - (ssl) Certificate validation is enabled but no CA certificate is installed");
            return PLAT_ERR_AD_NO_CA_CERTIFICATE;
        }
    }
    // An unknown user is not reported here. It fails below with the same code as a refused ticket
    // or a wrong password.
    const auto u = findUser("ad", name);
    if (kerberos) {
        const bool keytab = certStored(5);
        check(log, "(krb5) Kerberos keytab installed:", keytab);
        if (!keytab) {
            logtx_put(log, LOGTX_ERROR, "ERROR - (krb5) No Kerberos keytab has been uploaded");
            return PLAT_ERR_AD_NO_KEYTAB;
        }
        const bool ticket = u && u->kerberos;
        check(log, "(krb5) Obtain Kerberos ticket for user:", ticket);
        if (!ticket) {
            logtx_put(log, LOGTX_ERROR, "ERROR - (krb5) The KDC refused a ticket for %s", name.c_str());
            return PLAT_ERR_AD_TICKET_REFUSED;
        }
    } else {
        const bool bound = u && sim::secretMatches(password, u->salt, u->hash);
        check(log, "(ldap) Bind to domain controller as user:", bound);
        if (!bound) {
            logtx_put(log, LOGTX_ERROR, "ERROR - (ldap) Invalid credentials for %s", name.c_str());
            return PLAT_ERR_AD_BAD_CREDENTIALS;
        }
    }
    // Both branches above return when no user was found, so u holds a value here.
    logtx_put(log, LOGTX_INFO, "[info]: (authz) privileges of %s: 0x%08x", name.c_str(), u->perm);
    logtx_put(log, LOGTX_RESULT, "User %s authenticated with privileges 0x%08x", name.c_str(), u->perm);
    return 0;
}

// Returns null on success, otherwise an error object that the caller must free. The permissions
// are written on success only.
LdapError *ldapclient_authenticate(int mode, uint32_t debug, FILE *diag, const char *user, const char *password,
                                   uint32_t *permissions) {
    if (uint32_t f = sim::fault("ldapclient_authenticate")) return ldapError(f, "simulated failure");
    // Mode 0 drops the stream, which silences each diagnostic line whatever the debug mask says.
    const Diag d{mode != 0 ? diag : nullptr, debug};
    if (!cfgOn("GENLDAP_enable")) {
        d.line(LOGTX_CHECK, "[check]: (config) Generic LDAP enabled: FAILED");
        return ldapError(PLAT_ERR_LDAP_NOT_ENABLED, "Generic LDAP is not enabled");
    }
    d.line(LOGTX_CHECK, "[check]: (config) Generic LDAP enabled: PASSED");
    const std::string server = sim::cfgGet("GENLDAP_server_addr").value_or("");
    const std::string port = sim::cfgGet("GENLDAP_server_port").value_or("636");
    if (server.empty()) {
        d.line(LOGTX_ERROR, "[error]: (config) no LDAP server address is configured");
        return ldapError(PLAT_ERR_LDAP_NO_SERVER, "No LDAP server configured");
    }
    d.line(LOGTX_INFO, "[info]: connecting to ldaps://" + server + ":" + port);
    // No connection is opened: the answer comes from a stored fact, with 1 (reachable) as the
    // default.
    if (sim::factInt("host", server, "reachable", 1) == 0) {
        d.line(LOGTX_ERROR, "[error]: (network) " + server + " does not answer");
        return ldapError(PLAT_ERR_LDAP_UNREACHABLE, "Can't contact LDAP server");
    }
    d.line(LOGTX_DEBUG, "[debug]: base DN " + sim::cfgGet("GENLDAP_base_dn").value_or(""));
    const std::string name = user ? user : "";
    const auto u = findUser("ldap", name);
    if (!u) {
        d.line(LOGTX_ERROR, "[error]: (search) user " + name + " not found");
        return ldapError(PLAT_ERR_LDAP_NO_SUCH_USER, "User not found");
    }
    // A null password is refused before the comparison; there is no Kerberos path here.
    if (password == nullptr || !sim::secretMatches(password, u->salt, u->hash)) {
        d.line(LOGTX_ERROR, "[error]: (bind) invalid credentials for " + name);
        return ldapError(PLAT_ERR_LDAP_BAD_CREDENTIALS, "Invalid credentials");
    }
    d.line(LOGTX_CHECK, "[check]: (bind) Bind as user: PASSED");
    if (permissions != nullptr) *permissions = u->perm;
    return nullptr;
}

// Accepts null, so the result of a successful authentication can be passed without a test. The
// message goes first because it is reached through the object.
void ldapclient_error_free(LdapError *error) {
    if (error == nullptr) return;
    std::free(error->message);
    std::free(error);
}

} // extern "C"
