// Helpers of the security command tests: controller files, configuration keys, journal events, and real
// keys and certificates made with OpenSSL.
#ifndef TESTS_CONFIG_SECURITY_HELPERS_H
#define TESTS_CONFIG_SECURITY_HELPERS_H

#include <string>
#include <vector>

namespace vtest {

// A file of the simulated controller ("/fwupd/x"): written, read, present.
void putControllerFile(const std::string &controllerPath, const std::string &content);
std::string controllerFileText(const std::string &controllerPath);
bool controllerFileExists(const std::string &controllerPath);

std::string cfg(const std::string &key);
void setCfg(const std::string &key, const std::string &value);
// Gives the chassis a service access code (kept as its salted hash, as velmar-sim keeps it).
void setServiceCode(const std::string &code);

// Message ids (and their argument text) of the chassis-log events submitted so far.
std::vector<std::pair<std::string, std::string>> events();

// A self-signed certificate (PEM) and its private key (PEM) for the subject "/C=..../CN=cn".
struct CertAndKey {
    std::string cert, key;
};
CertAndKey makeCertificate(const std::string &cn, const std::string &org = "Test Org");
// A certificate for the same subject over the public key of pem (a certificate or a signing request), as a
// certificate authority issues one (signed with a key of its own); empty when pem holds neither.
std::string certificateOverKeyOf(const std::string &pem, const std::string &cn, const std::string &org = "Test Org");

// An OpenSSH public key text "ssh-rsa <blob> <comment>" of a new RSA key.
std::string makeSshRsaKey(const std::string &comment);
std::string base64(const std::string &bytes);
std::string unbase64(const std::string &text);

} // namespace vtest

#endif
