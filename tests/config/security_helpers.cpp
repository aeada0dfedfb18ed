/*
 * Gives the tests their fixtures: files and settings of the simulated controller, a filtered view
 * of its event journal, and freshly generated certificates and SSH keys. File helpers map a
 * controller path to a host path through sim::hostPath, so tests and simulated code meet in the
 * same file. Certificates are built by one internal routine that takes the certified key and the
 * signing key separately, and they leave as PEM text. SSH keys are assembled as length-prefixed
 * fields and then base64 encoded. The OpenSSL objects are created and freed within each call, so
 * callers hold only strings.
 */
#include "security_helpers.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "access_code.h"
#include "store.h"

namespace vtest {

void putControllerFile(const std::string &controllerPath, const std::string &content) {
    const std::string host = sim::hostPath(controllerPath);
    // The parent directories have to exist first, as opening an ofstream does not create them.
    // Existing content is replaced.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as an empty string, just like an empty file;
// controllerFileExists tells the two apart.
std::string controllerFileText(const std::string &controllerPath) {
    std::ifstream in(sim::hostPath(controllerPath), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool controllerFileExists(const std::string &controllerPath) {
    return std::filesystem::exists(sim::hostPath(controllerPath));
}

// The marker separates a key that is not set from one set to an empty value.
std::string cfg(const std::string &key) { return sim::cfgGet(key).value_or("<missing>"); }
// ASSERT_TRUE needs a void function and returns only from this one, so a test goes on after a
// failed write, though it is marked as failed.
void setCfg(const std::string &key, const std::string &value) { ASSERT_TRUE(sim::cfgSet(key, value)); }
// The setting receives the hash, not the code itself.
void setServiceCode(const std::string &code) { setCfg("ServiceAccessCode", accesscode::hash(code)); }

// Keeps entries whose text is exactly seven characters and starts with ZHC or SWC, as pairs of
// text and detail in journal order. Longer messages that merely begin with such a prefix are
// dropped.
std::vector<std::pair<std::string, std::string>> events() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &e : sim::journalEntries("event"))
        if (e.text.size() == 7 && (e.text.rfind("ZHC", 0) == 0 || e.text.rfind("SWC", 0) == 0))
            out.emplace_back(e.text, e.detail);
    return out;
}

namespace {
std::string bioText(BIO *b) {
    char *p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    // The memory belongs to the BIO and has no closing NUL, so it is copied by length, and this
    // has to happen before BIO_free.
    return std::string(p, static_cast<size_t>(n));
}
} // namespace

namespace {

// A certificate for the subject "/C=DE/O=org/CN=cn" (also its issuer name) over the public key of subject,
// signed with signer.
std::string issue(EVP_PKEY *subject, EVP_PKEY *signer, const std::string &cn, const std::string &org) {
    X509 *x = X509_new();
    // This pointer refers to the name inside x: the entries change the certificate directly, and
    // it must not be freed on its own.
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("DE"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(org.c_str()), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.c_str()), -1, -1,
                               0);
    // The issuer is a copy of the name, so it is set after all entries have been added.
    X509_set_issuer_name(x, name);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 0x1234);
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    // Valid from now for 86400 seconds, which is one day.
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, subject);
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it.
    X509_sign(x, signer, EVP_sha256());
    BIO *c = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(c, x);
    std::string pem = bioText(c);
    BIO_free(c);
    X509_free(x);
    return pem;
}

} // namespace

// The same key is subject and signer, so the certificate is self-signed. The private key is
// written as PEM without a passphrase, since no cipher is given.
CertAndKey makeCertificate(const std::string &cn, const std::string &org) {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    BIO *k = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    CertAndKey out{issue(key, key, cn, org), bioText(k)};
    BIO_free(k);
    EVP_PKEY_free(key);
    return out;
}

// Accepts a certificate or a certificate request in PEM and returns a new certificate over the
// same public key, or an empty string when neither can be read. The signing key is generated here
// and thrown away, so the result matches the original key pair but is not signed by it.
std::string certificateOverKeyOf(const std::string &pem, const std::string &cn, const std::string &org) {
    BIO *in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY *subject = nullptr;
    if (X509 *x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
        subject = X509_get_pubkey(x);
        X509_free(x);
    } else {
        // The failed attempt has consumed the BIO, so the request is read from a new one over the
        // same text.
        BIO_free(in);
        in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        if (X509_REQ *req = PEM_read_bio_X509_REQ(in, nullptr, nullptr, nullptr)) {
            subject = X509_REQ_get_pubkey(req);
            X509_REQ_free(req);
        }
    }
    BIO_free(in);
    if (subject == nullptr) return {};
    EVP_PKEY *ca = EVP_EC_gen("P-256");
    std::string out = issue(subject, ca, cn, org);
    EVP_PKEY_free(ca);
    EVP_PKEY_free(subject);
    return out;
}

std::string base64(const std::string &bytes) {
    // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock writes. Four
    // bytes need 4 * 2 + 1 = 9; the call returns 8, and the resize drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                        reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string unbase64(const std::string &text) {
    std::string out(text.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                            reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts padding as zero bytes. "QQ==" returns 3, and the two '=' signs bring
    // it down to the one real byte.
    if (text.size() >= 1 && text.back() == '=') --n;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --n;
    out.resize(static_cast<size_t>(n));
    return out;
}

namespace {
// Writes an SSH string: the length as four bytes, highest first, then the bytes. "ssh-rsa" is
// preceded by 0, 0, 0, 7.
void putString(std::string &out, const std::string &s) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    out += static_cast<char>(n >> 24);
    out += static_cast<char>(n >> 16);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n);
    out += s;
}
std::string mpint(const BIGNUM *bn) {
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char *>(bytes.data()));
    // An SSH mpint is signed, so a set top bit would read as negative without a leading zero byte.
    // 65537 is 01 00 01 and needs none; a 1024-bit modulus grows from 128 to 129 bytes.
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80)) bytes.insert(bytes.begin(), '\0');
    return bytes;
}
} // namespace

std::string makeSshRsaKey(const std::string &comment) {
    EVP_PKEY *key = EVP_RSA_gen(1024);
    BIGNUM *n = nullptr, *e = nullptr;
    // With a null pointer passed in, the call allocates the number, which is why n and e are freed
    // below separately from the key.
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e);
    std::string blob;
    putString(blob, "ssh-rsa");
    // The ssh-rsa format puts the exponent before the modulus; swapping them would still encode
    // but describe another key.
    putString(blob, mpint(e));
    putString(blob, mpint(n));
    BN_free(n);
    BN_free(e);
    EVP_PKEY_free(key);
    return "ssh-rsa " + base64(blob) + " " + comment;
}

} // namespace vtest
