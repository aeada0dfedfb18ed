// sslcertview: the subject, issuer, serial number and validity of the server or CA certificate.
#include <argtable2.h>
#include <string.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cert_mgr.h"
#include "config_common.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

// Neither option is mandatory to argtable, so -A alone parses and is then turned away by the
// handler's check for -t.
#define CERTVIEW_OPTIONS(OPT)                                                                                          \
    OPT(arg_int, certview_t, arg_int0("t", nullptr, nullptr, nullptr))                                                 \
    OPT(arg_lit, certview_A, arg_lit0("A", nullptr, nullptr))
VELMAR_OPTION_TABLE(certview, CERTVIEW_OPTIONS, 20)

extern "C" {

void **VelmarSslcertviewInit(void);
void VelmarSslcertviewUninit(void **table);
VelmarStatus VelmarShowCert(char *description, int labelled);

} // extern "C"

namespace {

constexpr uint32_t kDescriptionSize = 65536;
// Size of the whole output text including its terminator, so at most 1023 characters are printed
// for one certificate.
constexpr size_t kTextSize = 1024;
constexpr size_t kValueSize = 132;

// One recognised field: the key looked up in an item and the format its value is printed with. A
// format must hold exactly one %s, because append passes exactly one argument.
struct Label {
    const char *key;
    const char *label;
};

// Tried in this order: "OU" before "O" and "CN" before "C".
constexpr Label kLabels[] = {
    {"ST", "State (S)                : %s\n"},          {"L", "Locality (L)             : %s\n"},
    {"OU", "Organizational Unit (OU) : %s\n"},          {"O", "Organization (O)         : %s\n"},
    {"CN", "Common Name (CN)         : %s\n"},          {"C", "Country Code (CC)        : %s\n"},
    {"notBefore", "\nValid From               : %s\n"}, {"notAfter", "Valid To                 : %s\n"},
};

// Appends to the output text, cutting what does not fit.
void append(char (&text)[kTextSize], const char *format, const char *value) {
    const size_t used = std::strlen(text);
    // Stops when just the terminator's byte is left. With 1023 characters used nothing more is
    // added; with 1000 used, snprintf gets 24 bytes and adds at most 23 characters.
    if (used + 1 >= kTextSize) return;
    std::snprintf(text + used, kTextSize - used, format, value);
}

} // namespace

extern "C" {

// Splits the description at slashes and newlines and turns each recognised item into one output
// line. For "subject= /C=US/CN=host" the items are "subject= ", "C=US" and "CN=host": the first
// gives a heading, the others go to the label table. The caller's text is cut up by strtok_r, so
// it must be writable and cannot be reused afterwards. A null description prints an empty text.
VelmarStatus VelmarShowCert(char *description, int labelled) {
    char text[kTextSize] = "";
    char *save = nullptr;
    for (char *item = description ? strtok_r(description, "/\n", &save) : nullptr; item != nullptr;
         item = strtok_r(nullptr, "/\n", &save)) {
        char value[kValueSize] = "";
        if (parseValueFromList(item, "serial", value, sizeof value) == 0) {
            append(text, labelled ? "Serial Number            : %s\n" : "%s\n", value);
        } else if (std::strstr(item, "subject=") != nullptr) {
            // Headings appear only in labelled output; without labels the item is consumed and
            // adds nothing. The heading is passed as the value because append needs a format with
            // one argument.
            if (labelled) append(text, "%s", "\nSubject Information:\n");
        } else if (std::strstr(item, "issuer=") != nullptr) {
            if (labelled) append(text, "%s", "\nIssuer Information:\n");
        } else {
            // The first key that matches wins and ends the search, which is why the table's order
            // matters. An item that matches no key is dropped silently.
            for (const Label &l : kLabels) {
                if (parseValueFromList(item, l.key, value, sizeof value) != 0) continue;
                append(text, labelled ? l.label : "%s\n", value);
                break;
            }
        }
    }
    // The text goes through "%s" so that a percent sign inside a certificate field is not taken as
    // a format directive.
    VelmarPrint("%s", text);
    return VELMAR_OK;
}

void **VelmarSslcertviewInit(void) { return certview_options.build(); }

void VelmarSslcertviewUninit(void **table) { certview_options.release(table); }

VelmarStatus VelmarSslcertview(int argc, char **argv) {
    velmar::OptionTable table(VelmarSslcertviewInit, VelmarSslcertviewUninit);
    if (argv == nullptr) {
        velmar::traceAssert("sslcertview", __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (argc <= 1) return velmar::cfgcmd::syntaxError();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // ival[0] has a meaning only when -t was given, so a missing -t ends here as a syntax error.
    if (certview_t->count == 0) return velmar::cfgcmd::syntaxError();
    const int type = certview_t->ival[0];
    if (type != 1 && type != 2) {
        VelmarError("Invalid certificate type specified with -t option.");
        return VELMAR_ERR_SYNTAX;
    }
    std::vector<char> description(kDescriptionSize, '\0');
    const uint32_t rc = SSL_certview(description.data(), kDescriptionSize, type);
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) return velmar::cfgcmd::privilegeError();
    if (rc != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        velmar::traceDebug("sslcertview", __LINE__, "SSL_certview failed");
        velmar::logFailed(argv[0], rc);
        return rc;
    }
    // Guarantees a terminator inside the buffer even if the call filled all 65536 bytes;
    // VelmarShowCert searches for it with string functions.
    description.back() = '\0';
    // -A turns labels off, hence the inverted value.
    return VelmarShowCert(description.data(), certview_A->count > 0 ? 0 : 1);
}

VelmarStatus VelmarSslcertviewHelp(void) {
    velmar::printHelpHead("sslcertview");
    VelmarPrint("velmar sslcertview -t <type> [-A]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-t : type of certificate to view [1=server,2=Active Directory or LDAP]");
    VelmarPrint("-A : do not display headers/labels\n");
    return VELMAR_OK;
}

} // extern "C"
