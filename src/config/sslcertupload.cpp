// sslcertupload: stores a server certificate, a CA certificate, a Kerberos keytab, or a server certificate
// with its private key, from the transfer files the remote-access host put in /fwupd.
#include <argtable2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cert_mgr.h"
#include "cfg_mgr.h"
#include "chassis_log.h"
#include "config_common.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using velmar::cfgcmd::controllerFile;

#define CERTUPLOAD_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, certupload_f, arg_str0("f", nullptr, "file", nullptr))                                                \
    OPT(arg_str, certupload_k, arg_str0("k", nullptr, "keyfile", nullptr))                                             \
    OPT(arg_int, certupload_t, arg_int0("t", nullptr, "type", nullptr))
VELMAR_OPTION_TABLE(certupload, CERTUPLOAD_OPTIONS, 20)

extern "C" {

void **VelmarSslcertuploadInit(void);
void VelmarSslcertuploadUninit(void **table);

} // extern "C"

namespace {

constexpr const char kCertFile[] = "/fwupd/sslcertupload.tmp";
constexpr const char kKeyFile[] = "/fwupd/sslkeycertupload.tmp";
constexpr size_t kCertLimit = 65536;
constexpr size_t kKeyLimit = 4096;
// An upload file with nothing in it ends the command with this status (not one of the command statuses).
constexpr VelmarStatus kEmptyUpload = 1;

// Each type with its event, its system-log line, the configuration key its upload sets and whether the web
// server restarts for it.
struct TypeRow {
    uint8_t type;
    const char *event;
    const char *logLine;
    const char *cfgKey;
    const char *cfgValue;
    bool restarts;
};

constexpr TypeRow kTypes[] = {
    {SERVER_CERT, "ZHC8575", "ZUL SSL Certificate has been changed", "WEBSERVER_needrestart", "1", true},
    {CA_CERT, "ZHC8576", "ZUL CA Certificate has been changed", "CERTS_SSL_zulsslcacert", "/tmp/zulsslcacert", false},
    {KRB_KEYTAB, "ZHC8577", "ZUL Kerberos Keytab has been changed", "CERTS_KRB5_keytab", "/tmp/krb5.keytab", false},
    {SERVER_KEY_CERT, "ZHC8578", "ZUL SSL Certificate and key have been changed", "WEBSERVER_needrestart", "1", true},
};

const TypeRow *typeRow(uint8_t type) {
    for (const TypeRow &r : kTypes)
        if (r.type == type) return &r;
    return nullptr;
}

void trace(const char *text) { velmar::traceDebug("sslcertupload", __LINE__, text); }

void removeFile(const char *controllerPath) { unlink(controllerFile(controllerPath).c_str()); }

enum class Read { Ok, Open, Empty, TooLarge };

// Reads a whole upload file of at most limit bytes; a longer file is refused rather than cut.
Read readUpload(const std::string &path, size_t limit, std::vector<char> &data) {
    velmar::File f(std::fopen(path.c_str(), "rb"));
    if (!f) return Read::Open;
    data.assign(limit + 1, '\0');
    const size_t n = std::fread(data.data(), 1, data.size(), f.get());
    if (n == 0) return Read::Empty;
    if (n > limit) return Read::TooLarge;
    data.resize(n);
    return Read::Ok;
}

// The upload file named on the command line: the fixed transfer file on the remote interface and for the
// fixed name, else the named file of the transfer directory.
std::string uploadPath(const char *given, const char *fixedName, const char *fixedFile) {
    if (VelmarGetOutputContext() == VELMAR_IF_REMOTE || std::strcmp(given, fixedName) == 0)
        return controllerFile(fixedFile);
    return velmar::cfgcmd::transferFile(given);
}

// Reads an upload file; on failure traces it and gives the status of the failure report.
VelmarStatus loadUpload(const std::string &path, size_t limit, std::vector<char> &data) {
    switch (readUpload(path, limit, data)) {
    case Read::Ok: return VELMAR_OK;
    case Read::Open: {
        char text[600];
        std::snprintf(text, sizeof text, "Unable to open file for reading: %s", path.c_str());
        trace(text);
        return VELMAR_ERR_FAILED;
    }
    case Read::Empty: trace("File empty"); return kEmptyUpload;
    case Read::TooLarge: trace("File too large"); return VELMAR_ERR_FAILED;
    }
    return VELMAR_ERR_FAILED;
}

VelmarStatus failureReport(const char *command, VelmarStatus status) {
    VelmarError(VELMAR_MSG_FAILED);
    velmar::logFailed(command, status);
    char text[64];
    std::snprintf(text, sizeof text, "SSL_certupload failed, status = 0x%X", status);
    trace(text);
    return status;
}

VelmarStatus upload(int argc, char **argv) {
    velmar::OptionTable table(VelmarSslcertuploadInit, VelmarSslcertuploadUninit);
    if (argc <= 1) return velmar::cfgcmd::syntaxError();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool hasFile = certupload_f->count > 0, hasKey = certupload_k->count > 0, hasType = certupload_t->count > 0;
    const uint8_t type = hasType ? static_cast<uint8_t>(certupload_t->ival[0] & 0xFF) : 0;
    if (!hasFile || !hasType) {
        VelmarError("Invalid syntax. Both -f and -t must be specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (hasKey != (type == SERVER_KEY_CERT)) {
        VelmarError("Invalid syntax. Need -f, -k, and -t when using type 6.");
        return VELMAR_ERR_SYNTAX;
    }
    const TypeRow *row = typeRow(type);
    if (row == nullptr) {
        VelmarError("Invalid Cert Type specified, expected 1, 2, 5, or 6");
        return VELMAR_ERR_SYNTAX;
    }

    std::vector<char> key, cert;
    if (type == SERVER_KEY_CERT) {
        const std::string keyPath = uploadPath(certupload_k->sval[0], "sslkeycertupload", kKeyFile);
        if (VelmarStatus rc = loadUpload(keyPath, kKeyLimit, key)) return failureReport(argv[0], rc);
    }
    const std::string certPath = uploadPath(certupload_f->sval[0], "sslcertfile", kCertFile);
    if (VelmarStatus rc = loadUpload(certPath, kCertLimit, cert)) return failureReport(argv[0], rc);

    const uint32_t sid = VelmarGetSidValue();
    const uint32_t rc = type == SERVER_KEY_CERT
                            ? SSL_keycertuploadWithPrivCheck(sid, key.data(), static_cast<uint32_t>(key.size()),
                                                             cert.data(), static_cast<uint32_t>(cert.size()), type)
                            : SSL_certuploadWithPrivCheck(sid, cert.data(), static_cast<uint32_t>(cert.size()), type);
    // The private key is a secret: its copy is wiped as soon as the certificate manager has it.
    if (!key.empty()) explicit_bzero(key.data(), key.size());
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) return velmar::cfgcmd::privilegeError();
    if (rc == VELMAR_ERR_SYNTAX) return VELMAR_ERR_SYNTAX;
    if (rc != 0) return failureReport(argv[0], rc);

    os_log(2, 2, "%s", row->logLine);
    XJVQLWRAPSubmitEvent(row->event, 0, 0);
    if (type == SERVER_KEY_CERT) removeFile(kKeyFile);
    removeFile(kCertFile);

    if (cfgSetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), row->cfgKey, row->cfgValue) != 0)
        return failureReport(argv[0], VELMAR_ERR_FAILED);
    if (!row->restarts) VelmarPrint("Certificate successfully uploaded to the ZHC.");
    else
        VelmarPrint("Certificate successfully uploaded to the ZHC. The ZHC will now reset\nto enable the new "
                    "certificate and may be offline temporarily.");
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarSslcertuploadInit(void) { return certupload_options.build(); }

void VelmarSslcertuploadUninit(void **table) { certupload_options.release(table); }

VelmarStatus VelmarSslcertupload(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("sslcertupload", __LINE__);
        removeFile(kKeyFile);
        removeFile(kCertFile);
        return VELMAR_ERR_FAILED;
    }
    const VelmarStatus status = upload(argc, argv);
    // The transfer files never outlive the command, whatever its outcome; an uploaded private key is removed
    // even when the command line never got as far as reading it.
    removeFile(kKeyFile);
    removeFile(kCertFile);
    return status;
}

VelmarStatus VelmarSslcertuploadHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("sslcertupload -- %s", VelmarCommandDescription("sslcertupload"));
    VelmarPrint("NOTE: This subcommand is only supported on the %s interface(s).", "remote");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar sslcertupload -f <filename> -t <type>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-f : source filename on local filesystem to upload from");
    VelmarPrint("-k : optional source filename for private key when using type 6");
    VelmarPrint("-t : <type> : type of certificate");
    VelmarPrint("          1 : server");
    VelmarPrint("          2 : Active Directory or LDAP");
    VelmarPrint("          5 : Kerberos Keytab");
    VelmarPrint("          6 : Server certificate and key");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("%s", "");
    VelmarPrint("- Upload server certificate");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> sslcertupload -t 1 -f cert.txt");
    VelmarPrint("%s", "");
    VelmarPrint("- Upload webserver certificate and key");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> sslcertupload -t 6 -f cert.txt -k key.txt");
    VelmarPrint("%s", "");
    VelmarPrint("- Upload Active Directory Certificate");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> sslcertupload -t 2 -f ad_cert.txt");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
