// Certificate manager: the FIPS mode, kept as the configuration key ZHC_fips.
#include "cert_mgr.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <string>

#include "session_rights.h"
#include "store.h"
#include "text_kit.h"

extern "C" {

// A null mode pointer is refused before the fault hook is asked. A key that was never written
// reads as 0, and so does text without a leading number, because strtoul then yields 0. Base 0
// accepts both "1" and "0x1".
uint32_t GetFIPSMode(uint32_t, uint32_t *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("GetFIPSMode")) return f;
    auto v = sim::cfgGet("ZHC_fips");
    *mode = v ? static_cast<uint32_t>(std::strtoul(v->c_str(), nullptr, 0)) : 0;
    return 0;
}

} // extern "C"

extern "C" {

// The mode can be switched on but not off through this call: a value other than 1 is an invalid
// value. The session's rights are tested first, so a session without them gets the rights error
// whatever mode it passes.
uint32_t UpdateFIPSMode(uint32_t sid, uint32_t mode) {
    if (uint32_t f = sim::fault("UpdateFIPSMode")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (mode != 1) return PLAT_ERR_INVALID_VALUE;
    // The switch restarts the controller in its default configuration; the simulation records the restart.
    sim::Tx tx;
    if (!sim::cfgSet("ZHC_fips", "1")) return sim::kStoreFailure;
    sim::journal("event", "fips mode on", "");
    sim::journal("event", "controller restart", "fips mode; default configuration");
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t updateTLSConfig(uint32_t sid, int level) {
    if (uint32_t f = sim::fault("updateTLSConfig")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (level < 0 || level > 2) return PLAT_ERR_INVALID_VALUE;
    sim::Tx tx;
    // The watch has to exist before cfgSet, since changed() is asked about the write that comes
    // after it.
    const sim::ChangeWatch watch;
    if (!sim::cfgSet("WEBSERVER_tls_version", std::to_string(level))) return sim::kStoreFailure;
    // the level it has already: no change, and the web server keeps running
    if (watch.changed()) {
        // The last argument is the instance index of the key, in the same form as writeKey in
        // sim/cfg_mgr.cpp journals its changes; this key is written at instance 0.
        sim::journal("cfgchange", "WEBSERVER_tls_version", "0");
        sim::journal("event", "web server restart", "tls level " + std::to_string(level));
    }
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // extern "C"

namespace sim {

// A const at namespace scope is local to its file in C++, so extern is what lets other files link
// to it. The primary key on type allows one row per certificate type, and the CHECK allows a
// single signing request; the INSERT OR REPLACE statements below rely on both to overwrite.
extern const char kCertStoreSchema[] =
    "CREATE TABLE IF NOT EXISTS certs(type INTEGER PRIMARY KEY, data BLOB NOT NULL, pubkey BLOB, info TEXT);"
    "CREATE TABLE IF NOT EXISTS csr(id INTEGER PRIMARY KEY CHECK(id = 1), pem TEXT NOT NULL, "
    "ready_ms INTEGER NOT NULL);";

// Nothing is seeded from the profile: loadCert makes the server certificate when it is first asked
// for.
bool seedCertStoreHook(const nlohmann::json &) { return true; }

} // namespace sim

namespace {

constexpr int64_t kCsrGenerationMs = 1000; // simulated time a signing request takes

// These deleters free the OpenSSL objects on every return path. unique_ptr does not call its
// deleter for a null pointer, so the result of a failed OpenSSL call can be wrapped at once and
// tested afterwards.
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct ReqFree {
    void operator()(X509_REQ *r) const { X509_REQ_free(r); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ReqPtr = std::unique_ptr<X509_REQ, ReqFree>;

std::string bioText(BIO *b) {
    char *p = nullptr;
    // The pointer leads into the BIO's own buffer, which has no terminating null and goes away
    // with the BIO; hence the copy by length.
    const long n = BIO_get_mem_data(b, &p);
    return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

std::string pemOf(X509 *x) {
    BioPtr b(BIO_new(BIO_s_mem()));
    if (!b || PEM_write_bio_X509(b.get(), x) != 1) return {};
    return bioText(b.get());
}

std::string publicKeyDer(EVP_PKEY *k) {
    unsigned char *der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and the caller must release it
    // with OPENSSL_free. Certificates, requests and private keys all pass through this one
    // encoding, so their public keys can be compared as plain strings.
    const int n = i2d_PUBKEY(k, &der);
    if (n <= 0) return {};
    std::string out(reinterpret_cast<char *>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

// No pass phrase is ever offered: an encrypted key cannot be read.
int noPassphrase(char *, int, int, void *) { return 0; }

// A certificate in PEM or DER form.
X509Ptr parseCertificate(const char *data, uint32_t length) {
    if (data == nullptr || length == 0) return nullptr;
    BioPtr b(BIO_new_mem_buf(data, static_cast<int>(length)));
    // PEM is tried first; if that gives nothing, the same bytes are tried as DER.
    X509Ptr x(b ? PEM_read_bio_X509(b.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (x) return x;
    // d2i_X509 advances the pointer it is handed, so it gets a copy and data stays as it was.
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(length)));
}

KeyPtr parsePrivateKey(const char *data, uint32_t length) {
    if (data == nullptr || length == 0) return nullptr;
    BioPtr b(BIO_new_mem_buf(data, static_cast<int>(length)));
    KeyPtr k(b ? PEM_read_bio_PrivateKey(b.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (k) return k;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    return KeyPtr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(length)));
}

// Replaces the whole row of the type, so data, public key and info always belong to the same
// upload. The row and its journal line are written before the one commit.
bool storeCert(int64_t type, const std::string &data, const std::string &pubkey, const std::string &info) {
    sim::Tx tx;
    sim::Stmt s("INSERT OR REPLACE INTO certs(type, data, pubkey, info) VALUES(?1, ?2, ?3, ?4)");
    s.bind(1, type).bind(2, data).bind(3, pubkey).bind(4, info);
    if (!s.run()) return false;
    sim::journal("event", "certificate stored", std::to_string(type));
    return tx.commit();
}

// The public key (DER) of the web server's certificate, none while the chassis has not made one.
std::string serverPublicKey() {
    // Reads the row directly and not through loadCert, so asking for the key does not create a
    // certificate as a side effect.
    sim::Stmt s("SELECT pubkey FROM certs WHERE type=?1");
    s.bind(1, static_cast<int64_t>(SERVER_CERT));
    return s.step() ? s.text(0) : std::string();
}

// The public key (DER) of the pending signing request, none without one.
std::string requestPublicKey() {
    sim::Stmt s("SELECT pem FROM csr WHERE id=1");
    if (!s.step()) return {};
    const std::string pem = s.text(0);
    BioPtr b(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    ReqPtr req(b ? PEM_read_bio_X509_REQ(b.get(), nullptr, noPassphrase, nullptr) : nullptr);
    if (!req) return {};
    // X509_REQ_get_pubkey hands out a reference of its own, which KeyPtr releases. The key is
    // worked out from the stored PEM on each call, as the csr table has no column for it.
    KeyPtr key(X509_REQ_get_pubkey(req.get()));
    return key ? publicKeyDer(key.get()) : std::string();
}

std::string defaultSubject(const char *field, const char *def) { return sim::factOr("cert", "default", field, def); }

KeyPtr newKey(int bits) { return KeyPtr(EVP_RSA_gen(static_cast<unsigned>(bits))); }

// An empty value is left out of the name and counts as success, so optional fields need no test by
// the caller. OpenSSL enforces the limits of each field: a country must have two letters, so "US"
// is added and "USA" fails. The two -1 arguments mean a null-terminated value and appending at the
// end.
bool addName(X509_NAME *name, const char *field, const std::string &value) {
    if (value.empty()) return true;
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>(value.c_str()), -1, -1, 0) == 1;
}

bool randomSerial(X509 *x) {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    // Clearing the top bit keeps the DER form of the serial within eight bytes, since a leading
    // byte of 0x80 or more would need a zero byte in front. A first byte of 0xC3, for instance,
    // becomes 0x43.
    bytes[0] &= 0x7F;
    BIGNUM *bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (bn == nullptr) return false;
    // X509_get_serialNumber returns the certificate's own integer, so the number is written in
    // place and the result must not be freed.
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x)) != nullptr;
    BN_free(bn);
    return ok;
}

// Makes the self-signed web-server certificate from the profile's default subject.
bool generateServerCert() {
    KeyPtr key = newKey(static_cast<int>(sim::factInt("cert", "default", "keyBits", 2048)));
    X509Ptr x(X509_new());
    if (!key || !x) return false;
    // This is the certificate's own subject, not a copy: addName edits the certificate directly,
    // and the pointer must not be freed.
    X509_NAME *name = X509_get_subject_name(x.get());
    const bool named = addName(name, "C", defaultSubject("C", "US")) && addName(name, "ST", defaultSubject("ST", "")) &&
                       addName(name, "L", defaultSubject("L", "")) && addName(name, "O", defaultSubject("O", "")) &&
                       addName(name, "OU", defaultSubject("OU", "")) &&
                       addName(name, "CN", defaultSubject("CN", "ZHC Default certificate"));
    const long days = static_cast<long>(sim::factInt("cert", "default", "validDays", 3650));
    // Version 2 is the encoding of X.509 v3, and the issuer is set to the subject because the
    // certificate signs itself. X509_sign must come last, as its signature covers the fields set
    // before it; it returns the signature's size, so failure is 0 or less. With the default 3650
    // days the end lies 315,360,000 seconds ahead.
    if (!named || X509_set_version(x.get(), 2) != 1 || !randomSerial(x.get()) ||
        X509_set_issuer_name(x.get(), name) != 1 || X509_gmtime_adj(X509_getm_notBefore(x.get()), 0) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(x.get()), days * 24 * 3600) == nullptr ||
        X509_set_pubkey(x.get(), key.get()) != 1 || X509_sign(x.get(), key.get(), EVP_sha256()) <= 0)
        return false;
    // The private key is not kept: the simulated web server never serves it.
    return storeCert(SERVER_CERT, pemOf(x.get()), publicKeyDer(key.get()), "self-signed");
}

// The stored certificate of a type (the server certificate is made on first use).
bool loadCert(uint8_t type, std::string &pem) {
    // The first pass finds the row or, for the server certificate, makes and stores one; the
    // second pass then reads it back. Other types fail on the first miss. The limit of two keeps a
    // row that still cannot be found from looping forever.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sim::Stmt s("SELECT data FROM certs WHERE type=?1");
        s.bind(1, static_cast<int64_t>(type));
        if (s.step()) {
            pem = s.text(0);
            return true;
        }
        if (type != SERVER_CERT || !generateServerCert()) return false;
    }
    return false;
}

std::string asn1Time(const ASN1_TIME *t) {
    BioPtr b(BIO_new(BIO_s_mem()));
    if (!b || ASN1_TIME_print(b.get(), t) != 1) return {};
    return bioText(b.get());
}

// One item per name entry, "C=US" and so on, with its short name.
std::string nameItems(const X509_NAME *name) {
    std::string out;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY *e = X509_NAME_get_entry(name, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
        unsigned char *utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
        // An entry that cannot be converted to UTF-8 is left out, and the rest of the name is
        // still shown.
        if (n < 0) continue;
        std::string value(reinterpret_cast<char *>(utf8), static_cast<size_t>(n));
        OPENSSL_free(utf8);
        // The description separates items by "/" and new lines; neither may appear inside a value.
        for (char &c : value)
            if (c == '/' || c == '\n' || c == '\r') c = ' ';
        // A name with C "US" and O "A/B" comes out as "/C=US/O=A B". An object identifier OpenSSL
        // does not know is shown as UNDEF.
        out += "/";
        out += nid == NID_undef ? "UNDEF" : OBJ_nid2sn(nid);
        out += "=" + value;
    }
    return out;
}

// Kerberos keytab (format 0x0502 or 0x0501): the principals of its entries, or false when it is none.
bool parseKeytab(const unsigned char *p, uint32_t n, std::string &principals) {
    if (n < 2 || p[0] != 0x05 || (p[1] != 0x01 && p[1] != 0x02)) return false;
    uint32_t pos = 2;
    int entries = 0;
    auto u16 = [&](uint32_t at) { return static_cast<uint32_t>(p[at] << 8 | p[at + 1]); };
    // Each entry begins with a signed big-endian length of four bytes. The loop condition
    // guarantees pos <= n after the header is consumed, so n - pos below cannot wrap around.
    while (pos + 4 <= n) {
        const int32_t size = static_cast<int32_t>(uint32_t{p[pos]} << 24 | uint32_t{p[pos + 1]} << 16 |
                                                  uint32_t{p[pos + 2]} << 8 | p[pos + 3]);
        pos += 4;
        if (size < 0) { // a hole left by a removed entry
            // The length is widened to 64 bits before it is negated, because the smallest 32-bit
            // value has no positive counterpart. A length of 0xFFFFFFF6 is -10 and skips ten
            // bytes.
            if (static_cast<uint32_t>(-static_cast<int64_t>(size)) > n - pos) return false;
            pos += static_cast<uint32_t>(-static_cast<int64_t>(size));
            continue;
        }
        if (size == 0 || static_cast<uint32_t>(size) > n - pos) return false;
        const uint32_t end = pos + static_cast<uint32_t>(size);
        if (pos + 2 > end) return false;
        uint32_t components = u16(pos);
        // Format 0x0501 counts the realm as a component, so one is taken off. A count of 0 wraps
        // to a huge number, which the limit of 16 below then rejects.
        if (p[1] == 0x01) --components;
        pos += 2;
        // Reads a 16-bit length and that many bytes, and moves pos past them. Bounds are tested
        // against the end of this entry, not of the file, so a bad length cannot reach into the
        // next entry.
        auto counted = [&](std::string &out) {
            if (pos + 2 > end) return false;
            const uint32_t len = u16(pos);
            pos += 2;
            if (len > end - pos) return false;
            out.assign(reinterpret_cast<const char *>(p + pos), len);
            pos += len;
            return true;
        };
        std::string realm, principal, part;
        if (!counted(realm) || components > 16) return false;
        for (uint32_t c = 0; c < components; ++c) {
            if (!counted(part)) return false;
            // Components "host" and "web" in realm "EXAMPLE" give "host/web@EXAMPLE"; several
            // entries are joined by commas.
            principal += (c ? "/" : "") + part;
        }
        if (!principals.empty()) principals += ",";
        principals += principal + "@" + realm;
        ++entries;
        // Jumps over whatever follows the principal in the entry, the key included, without
        // reading it.
        pos = end;
    }
    // A file of holes alone is no keytab, and one to three stray bytes after the last entry fail
    // it too. On false, principals may already hold some names, so callers must ignore it.
    return entries > 0 && pos == n;
}

std::string sha256Hex(const char *data, uint32_t n) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data, n, md, &len, EVP_sha256(), nullptr) != 1) return {};
    return textkit::hex(md, len);
}

} // namespace

extern "C" {

// Gives the length that SSL_certdownloadWithPrivCheck will write for the same certificate, without
// a terminating null. Asking for the server certificate may create and store it.
uint32_t SSL_certsize(int *size, uint8_t type) {
    if (uint32_t f = sim::fault("SSL_certsize")) return f;
    if (size == nullptr || (type != SERVER_CERT && type != CA_CERT)) return PLAT_ERR_INVALID_VALUE;
    std::string pem;
    if (!loadCert(type, pem)) return sim::kNotFound;
    *size = static_cast<int>(pem.size());
    return 0;
}

uint32_t SSL_certdownloadWithPrivCheck(uint32_t sid, char *buf, uint32_t size, int *written, uint8_t type) {
    if (uint32_t f = sim::fault("SSL_certdownloadWithPrivCheck")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN)) return r;
    if (buf == nullptr || written == nullptr) return PLAT_ERR_INVALID_VALUE;
    std::string pem;
    if (!loadCert(type, pem)) return sim::kNotFound;
    // No terminating null is added, so a buffer of exactly the PEM's length is enough; the caller
    // must go by *written.
    if (pem.size() > size) return PLAT_ERR_INVALID_VALUE;
    std::memcpy(buf, pem.data(), pem.size());
    *written = static_cast<int>(pem.size());
    return 0;
}

uint32_t SSL_certuploadWithPrivCheck(uint32_t sid, const char *data, uint32_t length, uint8_t type) {
    if (uint32_t f = sim::fault("SSL_certuploadWithPrivCheck")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN)) return r;
    // The keytab is handled before the certificate types because its data is binary and would not
    // parse as a certificate. What is stored as its data is the fingerprint in hexadecimal.
    if (type == KRB_KEYTAB) {
        std::string principals;
        if (data == nullptr || !parseKeytab(reinterpret_cast<const unsigned char *>(data), length, principals))
            return PLAT_ERR_CERT_REJECTED;
        // The keys of a keytab are secrets: only its principals and fingerprint are kept.
        return storeCert(KRB_KEYTAB, sha256Hex(data, length), "", principals) ? 0 : sim::kStoreFailure;
    }
    if (type != SERVER_CERT && type != CA_CERT) return PLAT_ERR_INVALID_VALUE;
    X509Ptr x = parseCertificate(data, length);
    if (!x) return PLAT_ERR_CERT_REJECTED;
    KeyPtr pub(X509_get_pubkey(x.get()));
    const std::string key = pub ? publicKeyDer(pub.get()) : std::string();
    // The web server can serve only a certificate of a key it holds: the pending signing request's or the
    // current certificate's (a certificate with a key of its own comes with that key, type 6).
    if (type == SERVER_CERT && (key.empty() || (key != requestPublicKey() && key != serverPublicKey())))
        return PLAT_ERR_CERT_REJECTED;
    // The certificate is written out again from its parsed form, so a DER upload is stored as PEM
    // and the readers meet one format.
    return storeCert(type, pemOf(x.get()), key, "uploaded") ? 0 : sim::kStoreFailure;
}

uint32_t SSL_keycertuploadWithPrivCheck(uint32_t sid, const char *key, uint32_t keyLength, const char *cert,
                                        uint32_t certLength, uint8_t type) {
    if (uint32_t f = sim::fault("SSL_keycertuploadWithPrivCheck")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN)) return r;
    if (type != SERVER_KEY_CERT) return PLAT_ERR_INVALID_VALUE;
    X509Ptr x = parseCertificate(cert, certLength);
    KeyPtr k = parsePrivateKey(key, keyLength);
    // The null tests must precede X509_check_private_key, which needs both objects.
    if (!x || !k || X509_check_private_key(x.get(), k.get()) != 1) return PLAT_ERR_CERT_REJECTED;
    // The key was checked against the certificate; the store keeps only its public half.
    return storeCert(SERVER_CERT, pemOf(x.get()), publicKeyDer(k.get()), "uploaded with key") ? 0 : sim::kStoreFailure;
}

uint32_t SSL_certview(char *buf, uint32_t size, int type) {
    if (uint32_t f = sim::fault("SSL_certview")) return f;
    if (buf == nullptr || size == 0 || (type != 1 && type != 2)) return PLAT_ERR_INVALID_VALUE;
    std::string pem;
    if (!loadCert(static_cast<uint8_t>(type), pem)) return sim::kNotFound;
    X509Ptr x = parseCertificate(pem.data(), static_cast<uint32_t>(pem.size()));
    // The text comes from the store and not from the caller, so a certificate that does not parse
    // here is a store failure and not an invalid value.
    if (!x) return sim::kStoreFailure;
    std::string serial;
    // Both the number and its hexadecimal text are allocated by OpenSSL and freed here. If either
    // conversion fails the serial stays blank and the rest is still shown.
    if (BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x.get()), nullptr)) {
        if (char *hex = BN_bn2hex(bn)) {
            serial = hex;
            OPENSSL_free(hex);
        }
        BN_free(bn);
    }
    const std::string text = "serial=" + serial + "\nsubject= " + nameItems(X509_get_subject_name(x.get())) +
                             "\nissuer= " + nameItems(X509_get_issuer_name(x.get())) +
                             "\nnotBefore=" + asn1Time(X509_get0_notBefore(x.get())) +
                             "\nnotAfter=" + asn1Time(X509_get0_notAfter(x.get())) + "\n";
    return sim::copyOut(text, buf, size);
}

uint32_t SSL_auth_check(uint32_t sid) {
    if (uint32_t f = sim::fault("SSL_auth_check")) return f;
    return sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN);
}

// Makes a new key pair as well as a new certificate, so a certificate issued for the old server
// key no longer matches it. The CA certificate, the keytab and the signing request stay as they
// are.
uint32_t SSLResetToDefault(void) {
    if (uint32_t f = sim::fault("SSLResetToDefault")) return f;
    return generateServerCert() ? 0 : sim::kStoreFailure;
}

uint32_t SSL_csrgenWithPrivCheck(uint32_t sid, const CsrSubjectFields *fields) {
    if (uint32_t f = sim::fault("SSL_csrgenWithPrivCheck")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN)) return r;
    if (fields == nullptr) return PLAT_ERR_INVALID_VALUE;
    // A null field becomes an empty string, which addName then leaves out of the subject.
    auto text = [](const char *p) { return std::string(p ? p : ""); };
    int bits = std::atoi(sim::cfgGet("CSR_keysize").value_or("2048").c_str());
    // atoi gives 0 for text that is no number, and any size off this list falls back to 2048;
    // "2000" therefore makes a 2048-bit key.
    if (bits != 1024 && bits != 2048 && bits != 3072 && bits != 4096) bits = 2048;
    KeyPtr key = newKey(bits);
    ReqPtr req(X509_REQ_new());
    if (!key || !req) return sim::kStoreFailure;
    X509_NAME *name = X509_REQ_get_subject_name(req.get());
    if (!addName(name, "C", text(fields->countryCode)) || !addName(name, "ST", text(fields->state)) ||
        !addName(name, "L", text(fields->locality)) || !addName(name, "O", text(fields->organisation)) ||
        !addName(name, "OU", text(fields->organisationalUnit)) || !addName(name, "CN", text(fields->commonName)) ||
        !addName(name, "emailAddress", text(fields->email)))
        return PLAT_ERR_INVALID_VALUE;
    // Version 0 stands for v1 of the request format. The public key has to be set before signing,
    // because the signature covers it.
    if (X509_REQ_set_version(req.get(), 0) != 1 || X509_REQ_set_pubkey(req.get(), key.get()) != 1 ||
        X509_REQ_sign(req.get(), key.get(), EVP_sha256()) <= 0)
        return sim::kStoreFailure;
    BioPtr b(BIO_new(BIO_s_mem()));
    if (!b || PEM_write_bio_X509_REQ(b.get(), req.get()) != 1) return sim::kStoreFailure;
    sim::Tx tx;
    sim::Stmt s("INSERT OR REPLACE INTO csr(id, pem, ready_ms) VALUES(1, ?1, ?2)");
    // The request is complete already; only its release is delayed. Made at clock 5000, it is
    // ready from 6000 on. A new request replaces the old row, so the wait starts again and
    // requestPublicKey no longer returns the earlier key.
    s.bind(1, bioText(b.get())).bind(2, sim::clockMs() + kCsrGenerationMs);
    if (!s.run()) return sim::kStoreFailure;
    sim::journal("event", "csr generated", text(fields->commonName));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

uint32_t SSL_csrgen_status(void) {
    if (uint32_t f = sim::fault("SSL_csrgen_status")) return f;
    sim::Stmt s("SELECT ready_ms FROM csr WHERE id=1");
    if (!s.step()) return sim::kNotFound;
    // No row is "not found", a row whose time has not come is "in progress", and 0 means
    // SSL_csrdownloadWithPrivCheck will no longer refuse it for being early.
    return sim::clockMs() >= s.integer(0) ? 0 : PLAT_ERR_CERT_CSR_IN_PROGRESS;
}

uint32_t SSL_csrdownloadWithPrivCheck(uint32_t sid, char *buf, uint32_t size, int *length) {
    if (uint32_t f = sim::fault("SSL_csrdownloadWithPrivCheck")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN)) return r;
    if (buf == nullptr || size == 0 || length == nullptr) return PLAT_ERR_INVALID_VALUE;
    sim::Stmt s("SELECT pem, ready_ms FROM csr WHERE id=1");
    if (!s.step()) return sim::kNotFound;
    if (sim::clockMs() < s.integer(1)) return PLAT_ERR_CERT_CSR_IN_PROGRESS;
    const std::string pem = s.text(0);
    // Unlike the certificate download, this one copies the terminating null, so the buffer needs
    // one byte more than the text: 1000 characters need a size of 1001. The length reported leaves
    // the null out.
    if (pem.size() >= size) return PLAT_ERR_INVALID_VALUE;
    std::memcpy(buf, pem.c_str(), pem.size() + 1);
    *length = static_cast<int>(pem.size());
    return 0;
}

} // extern "C"
