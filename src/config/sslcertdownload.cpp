// sslcertdownload: writes the server or CA certificate to the transfer file the remote-access host collects.
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cert_mgr.h"
#include "config_common.h"
#include "private_file.h"
#include "velmar_handlers.h"

using velmar::cfgcmd::controllerFile;

// Both options use argtable's zero-or-one forms, so parsing succeeds when either is absent. The
// handler has to check their counts before it uses a value.
#define CERTDOWNLOAD_OPTIONS(OPT)                                                                                      \
    OPT(arg_str, certdownload_f, arg_str0("f", nullptr, "file", "file to download certificate to"))                    \
    OPT(arg_int, certdownload_t, arg_int0("t", nullptr, "type", "certificate type [1=Server, 2=CA/Active Directory]"))
VELMAR_OPTION_TABLE(certdownload, CERTDOWNLOAD_OPTIONS, 20)

extern "C" {

void **VelmarSslcertdownloadInit(void);
void VelmarSslcertdownloadUninit(void **table);

} // extern "C"

namespace {

constexpr const char kDownloadFile[] = "/fwupd/sslcertdownload.tmp";
// Inclusive bound on the size that SSL_certsize reports: 65536 bytes pass, 65537 are refused
// before a buffer is allocated.
constexpr int kCertLimit = 65536;

void trace(const char *text) { velmar::traceDebug("sslcertdownload", __LINE__, text); }

} // namespace

extern "C" {

void **VelmarSslcertdownloadInit(void) { return certdownload_options.build(); }

void VelmarSslcertdownloadUninit(void **table) { certdownload_options.release(table); }

// Asks for the certificate's size, allocates a buffer to fit, fetches the certificate through the
// privilege-checked call and then opens the target. Because the file comes last, a refused or
// failed fetch never touches it.
VelmarStatus VelmarSslcertdownload(int argc, char **argv) {
    velmar::OptionTable table(VelmarSslcertdownloadInit, VelmarSslcertdownloadUninit);
    if (argv == nullptr) {
        velmar::traceAssert("sslcertdownload", __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (argc <= 1) return velmar::cfgcmd::syntaxError();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool hasFile = certdownload_f->count > 0;
    const uint8_t type = certdownload_t->count > 0 ? static_cast<uint8_t>(certdownload_t->ival[0] & 0xFF) : 0;
    if (!hasFile || certdownload_t->count == 0) VelmarError("Invalid syntax. Both -f and -t must be specified.");
    if (type != SERVER_CERT && type != CA_CERT) {
        VelmarError("Invalid Cert Type specified, expected 0 or 1\n");
        return VELMAR_ERR_SYNTAX;
    }
    // Reached with an accepted type but no -f. The message was already printed above, so just the
    // status is returned; past this line sval[0] holds a given name.
    if (!hasFile) return VELMAR_ERR_FAILED;

    int size = 0;
    if (uint32_t rc = SSL_certsize(&size, type); rc != 0) {
        VelmarError("SSL_certsize failed, status = %d", static_cast<int>(rc));
        velmar::logFailed(argv[0], rc);
        return rc;
    }
    // A negative size is refused here as well, because the cast to size_t below would turn it into
    // a huge length.
    if (size > kCertLimit || size < 0) {
        VelmarError("SSL Certificate too large: %d bytes, max is 32K", size);
        velmar::logFailed(argv[0], 0);
        return VELMAR_ERR_FAILED;
    }
    // The extra byte keeps the vector non-empty when the size is 0, so data() still points at real
    // storage. The fetch is told the plain size, without that byte.
    std::vector<char> cert(static_cast<size_t>(size) + 1);
    int written = 0;
    const uint32_t rc =
        SSL_certdownloadWithPrivCheck(VelmarGetSidValue(), cert.data(), static_cast<uint32_t>(size), &written, type);
    // Privilege refusals are reported separately, before the general failure branch, and so are
    // not passed to logFailed here.
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) return velmar::cfgcmd::privilegeError();
    if (rc != 0) {
        VelmarError("SSL_certdownload failed, status = %d", static_cast<int>(rc));
        velmar::logFailed(argv[0], rc);
        return VELMAR_ERR_FAILED;
    }
    const char *name = certdownload_f->sval[0];
    // On the remote interface the given name plays no part in the path and the fixed transfer file
    // is used. Elsewhere "sslcertfile" selects that same file, while a name such as cert.txt goes
    // through transferFile.
    const std::string target = VelmarGetOutputContext() == VELMAR_IF_REMOTE || std::strcmp(name, "sslcertfile") == 0
                                   ? controllerFile(kDownloadFile)
                                   : velmar::cfgcmd::transferFile(name);
    privfile::Writer out(target);
    // An empty target counts as a failed open, so both cases end with the same message, which
    // shows the name as the user gave it.
    if (target.empty() || !out.ok()) {
        trace("opening the download file failed");
        VelmarError("Unable to open file for writing: %s", name);
        return VELMAR_ERR_FAILED;
    }
    // Clamps the reported count to the buffer: with size 1500, a written value of 1400 gives 1400,
    // 1600 gives 1500, and a negative one gives 0.
    const size_t count = written > 0 ? static_cast<size_t>(std::min(written, size)) : 0;
    // commit() runs only if the write succeeded, and success is reported only after both.
    if (!out.write(std::string_view(cert.data(), count)) || !out.commit()) {
        trace("writing the download file failed");
        VelmarError("Unable to write to file");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Certificate successfully downloaded from the ZHC");
    return VELMAR_OK;
}

VelmarStatus VelmarSslcertdownloadHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("sslcertdownload -- %s", VelmarCommandDescription("sslcertdownload"));
    VelmarPrint("NOTE: This subcommand is only supported on the %s interface(s).", "remote");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar sslcertdownload -f <filename> -t <type>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-f : target filename on local filesystem to download to");
    VelmarPrint("-t : <type> : type of certificate");
    VelmarPrint("           1 : server");
    VelmarPrint("           2 : Active Directory or LDAP");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("%s", "");
    VelmarPrint("- Download server certificate");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> sslcertdownload -t 1 -f cert.txt");
    VelmarPrint("%s", "");
    VelmarPrint("- Download Active Directory certificate");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> sslcertdownload -t 2 -f ad_cert.txt");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
