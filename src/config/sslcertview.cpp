// sslcertview: the subject, issuer, serial number and validity of the server or CA certificate.
#include <argtable2.h>
#include <string.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cert_mgr.h"
#include "sec_common.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using velmar::sec::kRule;

extern "C" {

VELMAR_API struct arg_int *certview_t;
VELMAR_API struct arg_lit *certview_A;
VELMAR_API struct arg_end *certview_end;
VELMAR_API int certview_numopt;

void **VelmarSslcertviewInit(void);
void VelmarSslcertviewUninit(void **table);
VelmarStatus VelmarShowCert(char *description, int labelled);

} // extern "C"

namespace {

constexpr uint32_t kDescriptionSize = 65536;
constexpr size_t kTextSize = 1024;
constexpr size_t kValueSize = 132;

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
    if (used + 1 >= kTextSize) return;
    std::snprintf(text + used, kTextSize - used, format, value);
}

} // namespace

extern "C" {

VelmarStatus VelmarShowCert(char *description, int labelled) {
    char text[kTextSize] = "";
    char *save = nullptr;
    for (char *item = description ? strtok_r(description, "/\n", &save) : nullptr; item != nullptr;
         item = strtok_r(nullptr, "/\n", &save)) {
        char value[kValueSize] = "";
        if (parseValueFromList(item, "serial", value, sizeof value) == 0) {
            append(text, labelled ? "Serial Number            : %s\n" : "%s\n", value);
        } else if (std::strstr(item, "subject=") != nullptr) {
            if (labelled) append(text, "%s", "\nSubject Information:\n");
        } else if (std::strstr(item, "issuer=") != nullptr) {
            if (labelled) append(text, "%s", "\nIssuer Information:\n");
        } else {
            for (const Label &l : kLabels) {
                if (parseValueFromList(item, l.key, value, sizeof value) != 0) continue;
                append(text, labelled ? l.label : "%s\n", value);
                break;
            }
        }
    }
    VelmarPrint("%s", text);
    return VELMAR_OK;
}

void **VelmarSslcertviewInit(void) {
    certview_t = arg_int0("t", nullptr, nullptr, nullptr);
    certview_A = arg_lit0("A", nullptr, nullptr);
    certview_end = arg_end(20);
    void *const entries[] = {certview_t, certview_A, certview_end};
    return velmar::sec::optionArray(entries, certview_numopt);
}

void VelmarSslcertviewUninit(void **table) { velmar::sec::freeOptionArray(table, certview_numopt); }

VelmarStatus VelmarSslcertview(int argc, char **argv) {
    velmar::sec::OptionTable<VelmarSslcertviewUninit> table(VelmarSslcertviewInit());
    if (argv == nullptr) {
        velmar::sec::traceError("sslcertview", __LINE__, "** ASSERT FAILED");
        return VELMAR_ERR_FAILED;
    }
    if (argc <= 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (!table || arg_nullcheck(table.get()) != 0) return VELMAR_ERR_SYNTAX;
    if (arg_parse(argc, argv, table.get()) > 0 || certview_t->count == 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const int type = certview_t->ival[0];
    if (type != 1 && type != 2) {
        VelmarError("Invalid certificate type specified with -t option.");
        return VELMAR_ERR_SYNTAX;
    }
    std::vector<char> description(kDescriptionSize, '\0');
    const uint32_t rc = SSL_certview(description.data(), kDescriptionSize, type);
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rc != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        velmar::sec::traceDebug("sslcertview", __LINE__, "SSL_certview failed");
        velmar::sec::logFailed(argv[0], rc);
        return rc;
    }
    description.back() = '\0';
    return VelmarShowCert(description.data(), certview_A->count > 0 ? 0 : 1);
}

VelmarStatus VelmarSslcertviewHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("sslcertview -- %s\n", "display a CA/server certificate in the ZHC");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar sslcertview -t <type> [-A]");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-t : type of certificate to view [1=server,2=Active Directory or LDAP]");
    VelmarPrint("-A : do not display headers/labels\n");
    return VELMAR_OK;
}

} // extern "C"
