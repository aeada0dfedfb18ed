// fwupdate: firmware update of the chassis controllers, servers' controllers, IOM infrastructure devices, the
// KVM module and the update-package components. The option table, the option rules, the readiness query,
// the image location of TFTP, FTP and upload, the provisioning controller's busy check, the dispatch to the
// target runners and the help.
#include <arpa/inet.h>
#include <strings.h>

#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "iom_svc.h"
#include "power_mgr.h"
#include "vq_inventory.h"
#include "fwupd_svc.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_fwupdate.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

extern "C" {
VELMAR_API struct arg_str *fwupdate_option_m = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_u = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_g = nullptr;
VELMAR_API struct arg_str *fwupdate_option_a = nullptr;
VELMAR_API struct arg_str *fwupdate_option_d = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_s = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_c = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_f = nullptr;
VELMAR_API struct arg_str *fwupdate_option_v = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_p = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_o = nullptr;
VELMAR_API struct arg_lit *fwupdate_option_r = nullptr;
VELMAR_API struct arg_str *fwupdate_option_x = nullptr;
VELMAR_API struct arg_end *fwupdate_end = nullptr;
VELMAR_API int fwupdate_numopt = 14;
}

namespace {

constexpr const char *kSrc = "fwupdate";
constexpr const char *kBladeDescription = "update the firmware on a ZHC, server, IOM inf or KVM";
constexpr const char *kAllCombined = "ERROR: the \"all\" module can not be combined with any other module";

// Masks of the option rules.
constexpr uint32_t kImageOptions = 0x051Fu;  // PUT UPDATE PATH GET ADDRESS FTP FORCESERVERSOFF
constexpr uint32_t kNotWithPut = 0x09B8u;    // GET ADDRESS STATUS CANCEL FTP READY
constexpr uint32_t kNotWithFtp = 0x08BBu;    // PUT UPDATE GET ADDRESS STATUS CANCEL READY
constexpr uint32_t kNotWithIomInf = 0x0BBDu; // PUT PATH GET ADDRESS STATUS CANCEL FTP FTPARGS READY
constexpr uint32_t kImageSource = 0x0109u;   // PUT GET FTP
constexpr uint32_t kFactoryTftp = 0x005Eu;   // UPDATE PATH GET ADDRESS MODULE
constexpr uint32_t kFactoryFtp = 0x0144u;    // PATH MODULE FTP

// Module prefixes allowed with -x factory.
constexpr std::string_view kFactoryPrefixes[] = {"sarx"};

bool startsNoCase(const char *value, std::string_view prefix) {
    return value != nullptr && strncasecmp(value, prefix.data(), prefix.size()) == 0;
}

bool equalsNoCase(const char *value, const char *word) { return value != nullptr && strcasecmp(value, word) == 0; }

void traceDebug(int line, const char *what) {
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s\n", kSrc, line, what);
}

void traceAssert(int line) { TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", kSrc, line); }

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

const char *familyDescription() {
    if (IsSharedStorageChassis()) return "update the firmware on a ZHC, IOM inf, SARX or HDD";
    if (IsSledChassis()) return "update the firmware on a ZHC, main-board, IOM inf";
    return kBladeDescription;
}

// A server text that is an IPv4 or IPv6 address needs that networking enabled; host names pass.
VelmarStatus networkCheck(const char *server) {
    unsigned char addr[16];
    const char *key = nullptr, *family = nullptr;
    if (inet_pton(AF_INET, server, addr) == 1) {
        key = "NETWORK_NIC_ipv4_enable";
        family = "IPv4";
    } else if (inet_pton(AF_INET6, server, addr) == 1) {
        key = "NETWORK_NIC_IPV6_enable";
        family = "IPv6";
    } else {
        return VELMAR_OK;
    }
    char value[64] = "";
    if (GetCfgmgrProperty(key, value, sizeof value) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (std::strcmp(value, "1") != 0) {
        VelmarError("%s %s %s", VELMAR_MSG_FAILED, family, "networking is disabled.");
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

// Frees the option table and the location buffer on every exit.
struct Resources {
    void **table = nullptr;
    FwupdateUrlBuffer *location = nullptr;
    ~Resources() {
        VelmarFwupdateUninit(table);
        FwupdateFreeUrlBuffer(location);
    }
};

// Copies a text into a request field; false when it does not fit.
bool copyField(char *field, size_t size, const char *text) {
    if (text == nullptr) return true;
    if (std::strlen(text) >= size) return false;
    std::memcpy(field, text, std::strlen(text) + 1);
    return true;
}

} // namespace

extern "C" {

void **VelmarFwupdateInit(void) {
    const PlatInfo *pi = _gPlatInfo();
    const int modules = IsSharedStorageChassis() ? 25 : static_cast<int>(pi->numServerSlots);
    fwupdate_option_m = arg_strn("m", nullptr, "module", 0, modules, nullptr);
    fwupdate_option_u = arg_lit0("u", nullptr, "update");
    fwupdate_option_g = arg_lit0("g", nullptr, "get");
    fwupdate_option_a = arg_str0("a", nullptr, "address", nullptr);
    fwupdate_option_d = arg_str0("d", nullptr, "path", nullptr);
    fwupdate_option_s = arg_lit0("s", nullptr, "status");
    fwupdate_option_c = arg_lit0("c", nullptr, "cancel");
    fwupdate_option_f = arg_lit0("f", nullptr, "ftp");
    fwupdate_option_v = arg_strn(nullptr, nullptr, nullptr, 0, 3, nullptr);
    fwupdate_option_p = arg_lit0("p", nullptr, "put");
    fwupdate_option_o = arg_lit0("o", nullptr, "forceserversoff");
    fwupdate_option_r = arg_lit0("r", nullptr, "ready");
    fwupdate_option_x = arg_str0("x", nullptr, "xtra", nullptr);
    fwupdate_end = arg_end(20);
    void *entries[] = {fwupdate_option_m, fwupdate_option_u, fwupdate_option_g, fwupdate_option_a, fwupdate_option_d,
                       fwupdate_option_s, fwupdate_option_c, fwupdate_option_f, fwupdate_option_v, fwupdate_option_p,
                       fwupdate_option_o, fwupdate_option_r, fwupdate_option_x, fwupdate_end};
    auto **table = static_cast<void **>(std::calloc(static_cast<size_t>(fwupdate_numopt), sizeof(void *)));
    if (table == nullptr) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        arg_freetable(entries, static_cast<size_t>(fwupdate_numopt));
        return nullptr;
    }
    std::memcpy(table, entries, sizeof entries);
    return table;
}

void VelmarFwupdateUninit(void **table) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(fwupdate_numopt));
    std::free(table);
}

VelmarStatus VelmarValidateTftpParams(const char **server, const char **path, char *serverBuffer, uint32_t serverSize,
                                      char *pathBuffer, uint32_t pathSize) {
    char enable[8] = "";
    if (GetCfgmgrProperty("NETWORK_TFTP_enable", enable, sizeof enable) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (std::strcmp(enable, "0") == 0) {
        VelmarError("TFTP firmware update is currently disabled.");
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (*path != nullptr && std::strlen(*path) > 128) {
        VelmarError("TFTP Source path too long.");
        return VELMAR_ERR_SYNTAX;
    }
    VelmarStatus status = VELMAR_OK;
    if (*server == nullptr) {
        std::memset(serverBuffer, 0, serverSize);
        if (GetCfgmgrProperty("NETWORK_TFTP_ipaddr", serverBuffer, serverSize) != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            status = VELMAR_ERR_FAILED;
        }
        if (serverBuffer[0] == '\0' || std::strcmp(serverBuffer, "0.0.0.0") == 0) {
            VelmarError("A TFTP IP address has not been specified but is required.");
            status = VELMAR_ERR_SYNTAX;
        } else {
            *server = serverBuffer;
        }
        if (status != 0) return status;
    }
    if (*path != nullptr) return VELMAR_OK;
    std::memset(pathBuffer, 0, pathSize);
    if (GetCfgmgrProperty("NETWORK_TFTP_path", pathBuffer, pathSize) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (pathBuffer[0] == '\0') {
        VelmarError("Firmware image path is empty. Specify the path using the -d option or configure the object %s.",
                    "cfgRhostsFwUpdatePath");
        return VELMAR_ERR_SYNTAX;
    }
    *path = pathBuffer;
    return VELMAR_OK;
}

VelmarStatus VelmarFwupdate(int argc, char **argv) {
    Resources res;
    res.table = VelmarFwupdateInit();
    const uint32_t mask = VelmarGetPrivMask();
    char serverBuffer[64] = "";
    char pathBuffer[256] = "";
    if (res.table == nullptr) return VELMAR_ERR_NO_MEMORY;
    if (argc == 1) return syntax();
    if (arg_nullcheck(res.table) != 0) return VELMAR_ERR_SYNTAX;
    if (arg_parse(argc, argv, res.table) > 0) return syntax();

    // Step 2: the options that shape the word.
    const uint32_t context = VelmarGetOutputContext();
    FwupdateOptionWord word = 0;
    VelmarStatus status = VELMAR_OK;
    const char *server = nullptr, *path = nullptr, *user = nullptr, *password = nullptr;
    const int count = fwupdate_option_m->count;
    const char **values = fwupdate_option_m->sval;
    if (fwupdate_option_p->count > 0) word |= FWUPDATE_OPT_PUT;
    if (count > 0) word |= FWUPDATE_OPT_MODULE;
    if (fwupdate_option_u->count > 0) word |= FWUPDATE_OPT_UPDATE;
    if (fwupdate_option_d->count > 0) {
        if (std::strlen(fwupdate_option_d->sval[0]) > 64) {
            VelmarError("Specified path is too long.");
            status = VELMAR_ERR_REFUSED_STATE;
        } else {
            word |= FWUPDATE_OPT_PATH;
            path = fwupdate_option_d->sval[0];
        }
    }
    if (fwupdate_option_g->count > 0) word |= FWUPDATE_OPT_GET;
    if (fwupdate_option_s->count > 0) word |= FWUPDATE_OPT_STATUS;

    // Step 3: the readiness query.
    if (fwupdate_option_r->count > 0) {
        word |= FWUPDATE_OPT_READY;
        if (count == 0) {
            VelmarError("The -r option is valid with only -m option.");
            return VELMAR_ERR_SYNTAX;
        }
        if (count > 1) {
            VelmarError("The -r option allows only one -m option.");
            return VELMAR_ERR_SYNTAX;
        }
        uint32_t packages = 0, busy = 0;
        if (const VelmarStatus rc = VelmarFwupdateStatusHXP(&packages, &busy, 0); rc != 0) return rc;
        const char *v = values[0];
        bool answer = startsNoCase(v, "zhc");
        if (!answer && ZHC_Cap_IsInternalSharedStorage() &&
            (equalsNoCase(v, "main-board") || startsNoCase(v, "sarx") || startsNoCase(v, "expander"))) {
            uint32_t state = 0;
            if (mms_pwrmgmt_chassis_power_state_get(&state) == 0 && state != 6) {
                if (state >= 3 && state <= 5)
                    VelmarError("Unable to perform firmware update because a pending power action has not completed.");
                else VelmarError("Unable to perform firmware update because the chassis is powered off.");
                return VELMAR_ERR_FAILED;
            }
            if (!(startsNoCase(v, "sarx") && fwupdate_option_x->count > 0) && AnyBladesPowered() != 0) {
                VelmarError("Unable to perform firmware update because servers are powered on.");
                return VELMAR_ERR_FAILED;
            }
            answer = true;
        }
        if (answer) {
            uint32_t flag = 0;
            (void)fup_is_update_in_progress(&flag);
            if (flag != 0 || busy != 0) {
                VelmarPrint("Firmware update in progress. Please wait...");
                return VELMAR_ERR_FAILED;
            }
            VelmarPrint("Ready for firmware update");
            return VELMAR_OK;
        }
    }

    // Step 4.
    if (fwupdate_option_c->count > 0) word |= FWUPDATE_OPT_CANCEL;
    if (fwupdate_option_f->count > 0) word |= FWUPDATE_OPT_FTP;
    if (fwupdate_option_v->count > 0) word |= FWUPDATE_OPT_FTPARGS;
    if (fwupdate_option_o->count > 0) word |= FWUPDATE_OPT_FORCESERVERSOFF;
    if (fwupdate_option_a->count > 0 && status == 0) {
        word |= FWUPDATE_OPT_ADDRESS;
        server = fwupdate_option_a->sval[0];
        status = networkCheck(server);
    }
    if (status != 0) return status;

    // Step 5: -x factory.
    if (fwupdate_option_x->count > 0) {
        const bool form = (word & kFactoryTftp) == kFactoryTftp || (word & kFactoryFtp) == kFactoryFtp;
        if (std::strcmp(fwupdate_option_x->sval[0], "factory") != 0 || !form) return syntax();
        bool allowed = false;
        for (std::string_view p : kFactoryPrefixes) allowed = allowed || startsNoCase(values[0], p);
        if (!allowed) {
            VelmarError("Invalid module specified: %s.", values[0]);
            return VELMAR_ERR_SYNTAX;
        }
        word |= FWUPDATE_OPT_FACTORY;
    }

    // Step 6: the FTP server, user name and password.
    if (fwupdate_option_v->count > 0) {
        if (fwupdate_option_f->count == 0 || fwupdate_option_v->count != 3) return syntax();
        server = fwupdate_option_v->sval[0];
        if (const VelmarStatus rc = networkCheck(server); rc != 0) return rc;
        user = fwupdate_option_v->sval[1];
        password = fwupdate_option_v->sval[2];
    }

    // Step 7: combinations; every message is printed before the status counts.
    if ((word & FWUPDATE_OPT_STATUS) && (word & kImageOptions)) {
        VelmarError("The -s option is valid with only -m option.");
        status = VELMAR_ERR_SYNTAX;
        if (word & FWUPDATE_OPT_CANCEL) {
            VelmarError("The -c option is valid with only -m option.");
        } else if ((word & FWUPDATE_OPT_GET) &&
                   (word & (FWUPDATE_OPT_UPDATE | FWUPDATE_OPT_PATH | FWUPDATE_OPT_ADDRESS)) !=
                       (FWUPDATE_OPT_UPDATE | FWUPDATE_OPT_PATH | FWUPDATE_OPT_ADDRESS)) {
            VelmarError("The -g option requires -u, -a, and -d to also be specified.");
        }
    } else if ((word & FWUPDATE_OPT_READY) && (word & kImageOptions)) {
        VelmarError("The -r option is valid with only -m option.");
        status = VELMAR_ERR_SYNTAX;
    }
    if (word & FWUPDATE_OPT_PUT) {
        if (context == VELMAR_IF_FIRMWARE) {
            VelmarError("The -p option is not supported with the interface being used.");
            return VELMAR_ERR_SYNTAX;
        }
        if (!(word & FWUPDATE_OPT_UPDATE)) {
            VelmarError("The -p option requires -u to also be specified.");
            return VELMAR_ERR_SYNTAX;
        }
        if (word & kNotWithPut) return syntax();
    }
    if (status != 0) return status;

    // Step 8: "all" and "kyvra" stand alone.
    if (count > 1) {
        bool all = false, kyvra = false;
        for (int i = 0; i < count; ++i) {
            all = all || startsNoCase(values[i], "all");
            kyvra = kyvra || startsNoCase(values[i], "server-kyvra");
        }
        if (all) {
            VelmarError(VELMAR_MSG_SYNTAX);
            VelmarPrint("%s", kAllCombined);
            status = VELMAR_ERR_MODULE_LIST;
        }
        if (kyvra) {
            VelmarError(VELMAR_MSG_SYNTAX);
            VelmarPrint("ERROR: the \"kyvra\" module can not be combined with any other module");
            return VELMAR_ERR_MODULE_LIST;
        }
        if (status != 0) return status;
    }

    // Steps 9 to 13.
    constexpr uint32_t kTftpForm = FWUPDATE_OPT_GET | FWUPDATE_OPT_UPDATE | FWUPDATE_OPT_PATH;
    if ((word & FWUPDATE_OPT_ADDRESS) && (word & kTftpForm) != kTftpForm) {
        VelmarError("The -a option requires -g, -u, and -d to also be specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if ((word & FWUPDATE_OPT_PATH) && !(word & kImageSource)) {
        if (context == VELMAR_IF_REMOTE) VelmarError("The -d option requires -p or -g to also be specified.");
        else VelmarError("The -d option requires -g or -f to also be specified.");
        return VELMAR_ERR_SYNTAX;
    }
    if (word & FWUPDATE_OPT_FTP) {
        if (word & kNotWithFtp) {
            VelmarError("The -f option is valid with only -d and -m options.");
            return VELMAR_ERR_SYNTAX;
        }
        if (!(word & FWUPDATE_OPT_FTPARGS)) {
            VelmarError("The -f option must specify an FTP server IP address, username, and password.");
            return VELMAR_ERR_FTP_SOURCE;
        }
        if (!(word & FWUPDATE_OPT_PATH)) return syntax();
    }
    if ((word & FWUPDATE_OPT_UPDATE) && (word & FWUPDATE_OPT_MODULE) && startsNoCase(values[0], "iominf") &&
        (word & kNotWithIomInf))
        return syntax();
    if (count > 1 && (word & (FWUPDATE_OPT_STATUS | FWUPDATE_OPT_CANCEL))) {
        if (word & FWUPDATE_OPT_STATUS) VelmarError("The -s option allows only one -m option.");
        if (word & FWUPDATE_OPT_CANCEL) VelmarError("The -c option allows only one -m option.");
        return VELMAR_ERR_SYNTAX;
    }

    // Step 14: the image location. The FTP location carries the credentials in memory only; traces and
    // logs show it without them.
    if (word & FWUPDATE_OPT_GET) {
        if (const VelmarStatus rc = VelmarValidateTftpParams(&server, &path, serverBuffer, sizeof serverBuffer,
                                                             pathBuffer, sizeof pathBuffer);
            rc != 0)
            return rc;
        if (server == nullptr || path == nullptr) {
            traceAssert(__LINE__);
            return VELMAR_ERR_UPDATE_FAILED;
        }
        const std::string url = std::string("tftp://") + server + "/" + path;
        res.location = FwupdateMakeUrlBuffer(url.c_str(), 0);
        if (res.location == nullptr) {
            traceAssert(__LINE__);
            return VELMAR_ERR_NO_MEMORY;
        }
        traceDebug(__LINE__, "TFTP firmware update begins");
    } else if (word & FWUPDATE_OPT_FTP) {
        if (server == nullptr || path == nullptr || user == nullptr || password == nullptr) {
            traceAssert(__LINE__);
            return VELMAR_ERR_UPDATE_FAILED;
        }
        std::string url = std::string("ftp://\"") + user + ":" + password + "\"@" + server + "/" + path;
        res.location = FwupdateMakeUrlBuffer(url.c_str(), 0);
        // The credentials do not outlive their use in the location buffer.
        volatile char *wipe = url.data();
        for (size_t i = 0; i < url.size(); ++i) wipe[i] = '\0';
        if (res.location == nullptr) {
            traceAssert(__LINE__);
            return VELMAR_ERR_NO_MEMORY;
        }
        traceDebug(__LINE__, "FTP firmware update begins");
    }

    // Step 15: the provisioning controller's busy check.
    if (!(word & FWUPDATE_OPT_STATUS)) {
        const bool busy = muxObjectOp(11, 8, 0, 0) != 0 || VQCheckForUpdates() != 0;
        if (!busy) {
            VQCleanup();
        } else if (!(count > 0 && equalsNoCase(values[0], "main-board") && IsSledChassis())) {
            VelmarError("VQ firmware update in progress. Please wait...");
            return VELMAR_ERR_FAILED;
        }
    }

    // Step 16: dispatch on the first -m value.
    char **mods = const_cast<char **>(values);
    const uint32_t n = static_cast<uint32_t>(count);
    if (count == 0) return VelmarFwupdateDefault(word, mask, res.location);
    const char *first = values[0];
    if (startsNoCase(first, "zhc")) return VelmarFwupdateZhc(word, mods, n, mask, res.location);
    if (startsNoCase(first, "server") && IsBladeEnclosure())
        return VelmarFwupdateServer(word, mods, n, mask, res.location);
    if (startsNoCase(first, "iominf") && count == 1) {
        if (const VelmarStatus rc = VelmarGetValidIomInf(first); rc != 0) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return rc;
        }
        const char *dash = std::strchr(first, '-');
        const uint32_t module = dash ? static_cast<uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : 0;
        int mode = 0;
        if (const uint32_t rc = iom_get_bypass_mode(module, &mode); rc != 0) return rc;
        if (mode == 1) {
            VelmarError("The specified operation is not supported when IO Module is functioning in Secure mode.");
            return VELMAR_ERR_IOM_SECURE_MODE;
        }
        if (mode != 0) return VELMAR_OK;
        if (word & FWUPDATE_OPT_UPDATE) {
            char url[26];
            std::snprintf(url, sizeof url - 1, "tftp://%s/%s", "127.0.0.1", "iominf");
            FwupdateFreeUrlBuffer(res.location);
            res.location = FwupdateMakeUrlBuffer(url, 0);
            if (res.location == nullptr) return VELMAR_ERR_NO_MEMORY;
            server = "127.0.0.1";
            path = "iominf";
        }
        return VelmarFwupdateIomInf(word, mods, 1, mask, res.location);
    }
    if (equalsNoCase(first, "kvm") && IsBladeEnclosure()) {
        if (count > 1) return VELMAR_ERR_MODULE_LIST;
        return VelmarFwupdateKvm(word, mask, res.location);
    }
    const bool mainBoard = equalsNoCase(first, "main-board");
    if (!IsBladeEnclosure() &&
        (mainBoard || startsNoCase(first, "sarx") || startsNoCase(first, "expander") || startsNoCase(first, "hdd"))) {
        HxpUpdateRequest request;
        std::memset(&request, 0, sizeof request);
        if (mainBoard) request.componentType = HXP_TYPE_MAIN_BOARD;
        else if (IsSharedStorageChassis())
            request.componentType = startsNoCase(first, "sarx")       ? HXP_TYPE_SARX
                                    : startsNoCase(first, "expander") ? HXP_TYPE_EXPANDER
                                                                      : HXP_TYPE_HDD;
        // A text that does not fit its field would reach the service cut: refuse it.
        if (!copyField(request.user, sizeof request.user, user) ||
            !copyField(request.password, sizeof request.password, password) ||
            !copyField(request.path, sizeof request.path, path) ||
            !copyField(request.server, sizeof request.server, server)) {
            std::memset(&request, 0, sizeof request);
            return syntax();
        }
        const VelmarStatus rc = VelmarFwupdateByHXP(word, mods, n, mask, &request);
        volatile char *wipe = request.password;
        for (size_t i = 0; i < sizeof request.password; ++i) wipe[i] = '\0';
        return rc;
    }
    if (startsNoCase(first, "all")) {
        if (count > 1) {
            VelmarError(VELMAR_MSG_SYNTAX);
            VelmarPrint("%s", kAllCombined);
            return VELMAR_ERR_MODULE_LIST;
        }
        if (!(word & (FWUPDATE_OPT_STATUS | FWUPDATE_OPT_READY))) {
            VelmarError(VELMAR_MSG_SYNTAX);
            VelmarPrint("ERROR: the \"all\" module is only allowed with the status (-s) options");
            return VELMAR_ERR_SYNTAX;
        }
        return IsBladeEnclosure() ? VelmarFwupdateAll(word, mask) : VelmarFwupdateStatusAll(word, mask);
    }
    return syntax();
}

VelmarStatus VelmarFwupdateHelp(void) {
    static constexpr char rule[] = "-------------------------------------------------------------------------------";
    const bool single = ZHC_Cap_IsSingleZHC() != 0;
    const bool blade = IsBladeEnclosure() != 0, storage = IsSharedStorageChassis() != 0, sled = IsSledChassis() != 0;
    const char *image = storage ? "bryx_zhc.bin" : sled ? "ql5_zhc.bin" : "firmimg.zhc";
    const int slots = static_cast<int>(_gPlatInfo()->numServerSlots);

    VelmarPrint("%s", "");
    VelmarPrint("fwupdate -- %s\n", familyDescription());
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar fwupdate -p -u -d <path> [-m <module>]");
    VelmarPrint("velmar fwupdate -g -u -a <tftp_server_ip_address_or_FQDN> -d <path> [-m <module>]");
    VelmarPrint("velmar fwupdate -f <ftp_server_ip_address_or_FQDN> <username> <password> -d <path> [-m <module>]");
    VelmarPrint("velmar fwupdate -u -m iominf-<n>");
    VelmarPrint("velmar fwupdate -s [-m <module>]");
    VelmarPrint("velmar fwupdate -r [-m <module>]");
    VelmarPrint("velmar fwupdate -c [-m <module>]");
    VelmarPrint("%s", "");
    VelmarPrint("%s", rule);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-p : upload firmware image from the client");
    VelmarPrint("     NOTE: This option is only supported on the %s interface(s).", "remote");
    VelmarPrint("-f : use FTP download process for firmware update");
    VelmarPrint("-g : use TFTP download process for firmware update");
    VelmarPrint("-u : perform firmware update operation (used with -p and -g)");
    VelmarPrint("-a : specifies TFTP server IP address or FQDN used for firmware image (used with -g)");
    VelmarPrint("-f : specifies FTP server IP address or FQDN, username, and password used for firmware image");
    VelmarPrint("-d : specifies source path where firmware image exists (path include image name also)");
    VelmarPrint("-o : force servers to be powered off to perform update (only valid for Chassis Infrastructure)");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     zhc-active : default state if -m is not specified");
    if (!single) VelmarPrint("     zhc-standby");
    auto bladeModules = [&] {
        VelmarPrint("     server-<n> : where n = 1 to %d", slots);
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
        VelmarPrint("     server-<g>: where g = generation (Kyvra, Kyvra6)");
        VelmarPrint("     iominf-<n> : where n = 1 to 6");
        VelmarPrint("     kvm");
    };
    if (blade) {
        bladeModules();
    } else if (storage) {
        VelmarPrint("     iominf-<n> : where n = 1");
        VelmarPrint("     main-board");
        VelmarPrint("     sarx-<fqdd>     : where fqdd is FQDD of the SARX");
        VelmarPrint("     expander-<fqdd> : where fqdd is FQDD of the Storage Expander");
        VelmarPrint("     hdd-<fqdd>      : where fqdd is FQDD of the HDD");
    } else if (sled) {
        VelmarPrint("     iominf-<n> : where n = 1 to 2");
        VelmarPrint("     main-board");
    }
    VelmarPrint("     NOTE : Multiple modules may be specified except iominf-<n>, i.e. -m <module1> -m <module2> etc.");
    if (storage) VelmarPrint("     NOTE : When updating hdd-<fqdd> module, upto a max of 25 HDDs can be specified.");
    if (blade) VelmarPrint("     %s", FWUPDATE_KYVRA7_TEXT);
    VelmarPrint("-s : query for current firmware update process status");
    VelmarPrint("     NOTE : Use -m to query module update status. Omit -m to query active ZHC update status.");
    VelmarPrint("     NOTE : \"%s\" can only be used to get the status of all updateable targets", "all");
    VelmarPrint("-r : query for ready status for firmware update");
    VelmarPrint("     NOTE : Use -m to query module update ready status. To see if the module is ready for an update.");
    VelmarPrint("     NOTE : Omit -m to query active ZHC update ready status.");
    VelmarPrint("-c : cancel a firmware update in progress");
    VelmarPrint("     NOTE : Cancel operation is supported for the following modules:");
    VelmarPrint("     zhc-active : default if -m is not specified");
    if (!single) VelmarPrint("     zhc-standby");
    if (blade) bladeModules();
    else if (storage) VelmarPrint("     iominf-<n> : where n = 1");
    else if (sled) VelmarPrint("     iominf-<n> : where n = 1 to 2");
    VelmarPrint("     NOTE : Omit -m to cancel active ZHC update.");
    VelmarPrint("%s", "");
    VelmarPrint("%s", rule);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    auto example = [](const char *what, const std::string &line) {
        VelmarPrint("%s", what);
        VelmarPrint("  %s\n", line.c_str());
    };
    const std::string img = image;
    example("- Upload a firmware image from the client (remote interface) and update the active ZHC:",
            "velmar fwupdate -p -u -d " + img);
    example("- Update the firmware of zhc-active from a TFTP server:",
            "velmar fwupdate -g -u -a 192.168.0.10 -d " + img + " -m zhc-active");
    example("- Update the firmware of zhc-active from an FTP server with a user name and password:",
            "velmar fwupdate -f 192.168.0.10 <username> <password> -d " + img + " -m zhc-active");
    example("- Update the firmware of an IOM infrastructure device:", "velmar fwupdate -u -m iominf-1");
    if (!blade)
        example("- Query whether the main board is ready for a firmware update:", "velmar fwupdate -r -m main-board");
    if (!single)
        example("- Update the firmware of both ZHCs:",
                "velmar fwupdate -g -u -a 192.168.0.10 -d " + img + " -m zhc-active -m zhc-standby");
    if (blade) {
        example("- Update the Kyvra firmware of several servers:",
                "velmar fwupdate -g -u -a 192.168.0.10 -d kyvra.bin -m server-1 -m server-2");
        example("- Update the Kyvra firmware of every server of generation Kyvra6:",
                "velmar fwupdate -g -u -a 192.168.0.10 -d kyvra.bin -m server-kyvra6");
    }
    if (storage) {
        example("- Update a SARX from an update package on a TFTP server:",
                "velmar fwupdate -g -u -a 192.168.0.10 -d sarx.hxp -m sarx-RAID.ChassisIntegrated.1-1");
        example("- Update a SARX from an update package on an FTP server:",
                "velmar fwupdate -f 192.168.0.10 <username> <password> -d sarx.hxp -m sarx-RAID.ChassisIntegrated.1-1");
    }
    if (!blade)
        example("- Update the main board from an update package on a TFTP server:",
                "velmar fwupdate -g -u -a 192.168.0.10 -d mainboard.hxp -m main-board");
    example("- Display the firmware update status of all updateable targets:", "velmar fwupdate -s -m all");
    example("- Display the firmware update status of the active ZHC:", "velmar fwupdate -s -m zhc-active");
    example("- Cancel a firmware update of the active ZHC:", "velmar fwupdate -c");
    return VELMAR_OK;
}

} // extern "C"
