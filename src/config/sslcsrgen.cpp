// sslcsrgen: generates a certificate signing request from the cfgZulSecurity subject fields, reports whether
// one has been generated, and fetches it into the transfer file the remote-access host collects.
#include <argtable2.h>

#include <array>
#include <new>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cert_mgr.h"
#include "cfg_mgr.h"
#include "os_svc.h"
#include "config_common.h"
#include "private_file.h"
#include "velmar_config.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using velmar::cfgcmd::privilegeError;

#define SSLCSRGEN_OPTIONS(OPT)                                                                                         \
    OPT(arg_lit, sslcsrgen_g, arg_lit0("g", nullptr, nullptr))                                                         \
    OPT(arg_str, sslcsrgen_f, arg_str0("f", nullptr, "file", nullptr))                                                 \
    OPT(arg_lit, sslcsrgen_s, arg_lit0("s", nullptr, nullptr))
VELMAR_OPTION_TABLE(sslcsrgen, SSLCSRGEN_OPTIONS, 20)

extern "C" {

void **VelmarSslcsrgenInit(void);
void VelmarSslcsrgenUninit(void **table);

} // extern "C"

namespace {

constexpr const char kCsrFile[] = "/fwupd/sslcsrgen.tmp";
// Four times what the download call is offered. As the buffer starts zeroed, a request that fills
// all 16384 offered bytes is still followed by a terminator, which download relies on.
constexpr size_t kRequestBuffer = 65536;
constexpr uint32_t kOffered = 16384;
constexpr size_t kFieldSize = 1024;
constexpr int kPolls = 60;

// A subject field that must be set before a request is generated. The bit serves to pick the
// display name in fieldName.
struct RequiredField {
    const char *key;
    uint32_t bit;
};

// The order decides which missing field is reported first, and the null key ends the loop. CSR_cc
// is absent, so generate accepts an empty country code.
constexpr RequiredField CsrRequiredFieldTable[] = {
    {"CSR_cn", 0x1}, {"CSR_o", 0x2},      {"CSR_ou", 0x4}, {"CSR_l", 0x8},
    {"CSR_s", 0x10}, {"CSR_email", 0x20}, {nullptr, 0},
};

// 0x20 falls to the default, as would any unknown bit, so a new table row needs its own case here
// or it is reported as the email address.
const char *fieldName(uint32_t bit) {
    switch (bit) {
    case 0x1: return "Common Name (CN)";
    case 0x2: return "Organization Name";
    case 0x4: return "Organization Unit";
    case 0x8: return "Locality Name";
    case 0x10: return "State Name";
    default: return "Email Address";
    }
}

void trace(const char *text) { velmar::traceDebug("sslcsrgen", __LINE__, text); }

bool isPrivilege(uint32_t rc) { return rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN; }

// One subject field of the cfgZulSecurity group, as the configuration reader gives it.
uint32_t readSecurityField(const char *key, char (&value)[512]) {
    // Cleared first so that a read which fails without writing leaves an empty string, which the
    // caller checks for.
    value[0] = '\0';
    return VelmarGetConfigGetPropertyValue("cfgZulSecurity", key, 0, 0, value, sizeof value);
}

// Reads the required fields in table order and stops at the first empty one. If CSR_cn is set and
// CSR_o is empty, the loop ends at bit 0x2 and the message names "Organization Name".
VelmarStatus checkRequiredFields(const char *command) {
    uint32_t rc = 0;
    const RequiredField *empty = nullptr;
    for (const RequiredField *f = CsrRequiredFieldTable; f->key != nullptr; ++f) {
        char value[512];
        rc = readSecurityField(f->key, value);
        if (value[0] == '\0') {
            empty = f;
            break;
        }
    }
    // rc belongs to the last field read. It is judged before the empty field, since a failed read
    // also leaves an empty value and would otherwise be reported as a field that was not
    // configured.
    if (isPrivilege(rc)) return privilegeError();
    if (rc != 0) {
        trace("Unable to query Common Name field of CSR");
        VelmarError(VELMAR_MSG_FAILED);
        velmar::logFailed(command, rc);
        return rc;
    }
    if (empty != nullptr) {
        VelmarError("The %s field of the CSR Security group must\nbe configured before a CSR can be generated.",
                    fieldName(empty->bit));
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

// Checks the required fields, collects the subject texts, starts the generation and polls until it
// reports success. announce is false when a download follows, so that the user sees one success
// message, the one from download.
VelmarStatus generate(const char *command, bool announce) {
    if (VelmarStatus rc = checkRequiredFields(command)) return rc;
    trace("Generating CSR...");
    // The seven subject texts, in the order of the request record, filled in the order of the reads.
    std::vector<std::array<char, kFieldSize>> texts(7);
    for (auto &t : texts) t.fill('\0');
    // Slot numbers follow the member order of the initializer for CsrSubjectFields below, while
    // kReads has its own order; the slot in each pair connects the two.
    enum { kCc, kS, kL, kO, kOu, kCn, kEmail };
    constexpr std::pair<const char *, int> kReads[] = {{"CSR_cn", kCn},      {"CSR_o", kO}, {"CSR_ou", kOu},
                                                       {"CSR_l", kL},        {"CSR_s", kS}, {"CSR_cc", kCc},
                                                       {"CSR_email", kEmail}};
    for (const auto &[key, slot] : kReads)
        if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), key, texts[slot].data(), kFieldSize) != 0) {
            // The first failed read clears its slot and ends the reading, so later fields stay
            // empty. If CSR_l fails, CN, O and OU are kept while L, S, CC and email are empty, and
            // the request is still made with those.
            texts[slot].fill('\0');
            break;
        }
    // The record holds pointers into texts, which therefore must stay alive and unresized until
    // the call returns.
    const CsrSubjectFields fields = {texts[kCc].data(), texts[kS].data(),  texts[kL].data(),    texts[kO].data(),
                                     texts[kOu].data(), texts[kCn].data(), texts[kEmail].data()};
    const uint32_t rc = SSL_csrgenWithPrivCheck(VelmarGetSidValue(), &fields);
    if (isPrivilege(rc)) return privilegeError();
    if (rc != 0) {
        trace("SSL_csrgen failed");
        VelmarError("Unable to generate CSR.");
        velmar::logFailed(command, rc);
        return rc;
    }
    // Sleeps before each check, so even a quick generation waits one interval. A nonzero status of
    // any kind leads to the next poll; after 60 of them the result is a timeout.
    for (int poll = 0; poll < kPolls; ++poll) {
        OSSleep(1000);
        if (SSL_csrgen_status() == 0) {
            if (announce) VelmarPrint("A CSR was generated successfully");
            return VELMAR_OK;
        }
        VelmarError(VELMAR_MSG_FAILED);
    }
    return VELMAR_ERR_TIMEOUT;
}

// Makes a single check without waiting, using the same status call that generate polls. Here a
// nonzero code is final: it is reported and returned to the caller.
VelmarStatus status(const char *command) {
    const uint32_t rc = SSL_csrgen_status();
    if (rc == 0) {
        VelmarPrint("A CSR was generated successfully");
        return VELMAR_OK;
    }
    if (isPrivilege(rc)) return privilegeError();
    trace("SSL_csrgen_status failed");
    VelmarError(VELMAR_MSG_FAILED);
    velmar::logFailed(command, rc);
    return rc;
}

// Fetches the request into the caller's buffer and writes it to the target file. The buffer must
// be zeroed and longer than kOffered, because the text is used up to its first null byte rather
// than by length. generated affects just the wording of the success message.
VelmarStatus download(const char *command, char *buffer, const char *name, bool generated) {
    int length = 0;
    const uint32_t rc = SSL_csrdownloadWithPrivCheck(VelmarGetSidValue(), buffer, kOffered, &length);
    if (isPrivilege(rc)) return privilegeError();
    if (rc != 0) {
        trace("SSL_csrdownload failed");
        VelmarError("Unable to download CSR file.");
        velmar::logFailed(command, rc);
        return rc;
    }
    // The remote interface uses the fixed transfer file and ignores the given name; other
    // interfaces resolve the name through transferFile.
    const std::string target = VelmarGetOutputContext() == VELMAR_IF_REMOTE ? velmar::cfgcmd::controllerFile(kCsrFile)
                                                                            : velmar::cfgcmd::transferFile(name);
    trace(buffer);
    privfile::Writer out(target);
    // An empty target is handled like a failed open.
    if (target.empty() || !out.ok()) {
        VelmarError("Unable to open file for writing.");
        return VELMAR_ERR_FAILED;
    }
    if (!out.write(buffer) || !out.commit()) {
        VelmarError("Unable to open file for writing.");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint(generated ? "CSR generated and downloaded from ZHC successfully"
                          : "CSR file downloaded from ZHC successfully");
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarSslcsrgenInit(void) { return sslcsrgen_options.build(); }

void VelmarSslcsrgenUninit(void **table) { sslcsrgen_options.release(table); }

// Works out which of the three actions was asked for, rejects bad combinations, then generates,
// reports or downloads. With -g and -f together the download follows a successful generation; -f
// alone fetches the request without generating one first.
VelmarStatus VelmarSslcsrgen(int argc, char **argv) {
    velmar::OptionTable table(VelmarSslcsrgenInit, VelmarSslcsrgenUninit);
    if (argv == nullptr) {
        velmar::traceAssert("sslcsrgen", __LINE__);
        return VELMAR_ERR_FAILED;
    }
    bool gen = false, stat = false, file = false;
    const char *name = nullptr;
    // Without options the parse is skipped and generation is the default, so this path works even
    // if the option table could not be built.
    if (argc <= 1) {
        trace("No options specified, using -g by default");
        gen = true;
    } else {
        if (!table) return VELMAR_ERR_SYNTAX;
        if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
        gen = sslcsrgen_g->count > 0;
        stat = sslcsrgen_s->count > 0;
        file = sslcsrgen_f->count > 0;
        if (file) name = sslcsrgen_f->sval[0];
    }
    if (stat && (gen || file)) {
        VelmarError("The -s option is not valid with any other options.");
        return VELMAR_ERR_SYNTAX;
    }
    // Tested before any work starts, so a refused -f with -g does not generate a new request
    // first. The interface is tested as a bit mask here.
    if (file && (VelmarGetOutputContext() & VELMAR_IF_FIRMWARE) != 0) {
        VelmarPrint("The specified option is not supported with the interface being used. It is only supported on the "
                    "%s interface(s).",
                    "remote");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    // The trailing parentheses zero the buffer, which download needs for its terminator.
    // Allocating before generate means that a memory shortage ends the command before a request is
    // started.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kRequestBuffer]());
    if (!buffer) {
        velmar::traceAssert("sslcsrgen", __LINE__);
        // A status query does not use the buffer, so it is still answered when the allocation
        // fails.
        return stat ? status(argv[0]) : VelmarStatus{VELMAR_ERR_NO_MEMORY};
    }
    if (gen) {
        if (VelmarStatus rc = generate(argv[0], !file)) return rc;
    }
    if (stat) return status(argv[0]);
    if (file) return download(argv[0], buffer.get(), name, gen);
    return VELMAR_OK;
}

VelmarStatus VelmarSslcsrgenHelp(void) {
    velmar::printHelpHead("sslcsrgen");
    VelmarPrint("velmar sslcsrgen -g");
    VelmarPrint("velmar sslcsrgen -s");
    VelmarPrint("velmar sslcsrgen -g -f <filename>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-g : generate new certificate signing request (CSR)");
    VelmarPrint("-s : display current status of CSR operation");
    VelmarPrint("-f : download generated CSR file to local filesystem");
    VelmarPrint("     NOTE: This option is only supported on the %s interface(s).", "remote");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- generate a new certificate signing request (CSR)");
    VelmarPrint("  velmar sslcsrgen -g");
    VelmarPrint("%s", "");
    VelmarPrint("- display current status of CSR operation");
    VelmarPrint("  velmar sslcsrgen -s");
    VelmarPrint("%s", "");
    VelmarPrint("- Generate and download a CSR to local filesystem");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> sslcsrgen -g -f csrtest.txt");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
