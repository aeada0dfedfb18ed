// fwupdate: firmware update of the chassis controllers, servers' controllers, IOM infrastructure devices, the
// KVM module and the update-package components. The option table, the option rules, the readiness query,
// the image location of TFTP, FTP and upload, the provisioning controller's busy check, the dispatch to the
// target runners and the help.
//
// A command line runs through named phases, each of which ends the command with a status or lets it go on:
// the option word, the readiness query, the remaining options and the server address, -x factory, the FTP
// values, the option rules (tables of rules, in groups whose messages are all printed before their status
// counts), the image location and the busy check; then the first -m value picks the target runner from the
// table of targets.
#include <arpa/inet.h>

#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "fwupd_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_fwupdate.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "vq_inventory.h"

namespace {

// The -m option takes up to 25 modules on the shared-storage chassis (hard disks), else one per server slot.
int moduleCount() { return IsSharedStorageChassis() ? 25 : static_cast<int>(_gPlatInfo()->numServerSlots); }

} // namespace

#define FWUPDATE_OPTIONS(OPT)                                                                                          \
    OPT(arg_str, fwupdate_option_m, arg_strn("m", nullptr, "module", 0, moduleCount(), nullptr))                       \
    OPT(arg_lit, fwupdate_option_u, arg_lit0("u", nullptr, "update"))                                                  \
    OPT(arg_lit, fwupdate_option_g, arg_lit0("g", nullptr, "get"))                                                     \
    OPT(arg_str, fwupdate_option_a, arg_str0("a", nullptr, "address", nullptr))                                        \
    OPT(arg_str, fwupdate_option_d, arg_str0("d", nullptr, "path", nullptr))                                           \
    OPT(arg_lit, fwupdate_option_s, arg_lit0("s", nullptr, "status"))                                                  \
    OPT(arg_lit, fwupdate_option_c, arg_lit0("c", nullptr, "cancel"))                                                  \
    OPT(arg_lit, fwupdate_option_f, arg_lit0("f", nullptr, "ftp"))                                                     \
    OPT(arg_str, fwupdate_option_v, arg_strn(nullptr, nullptr, nullptr, 0, 3, nullptr))                                \
    OPT(arg_lit, fwupdate_option_p, arg_lit0("p", nullptr, "put"))                                                     \
    OPT(arg_lit, fwupdate_option_o, arg_lit0("o", nullptr, "forceserversoff"))                                         \
    OPT(arg_lit, fwupdate_option_r, arg_lit0("r", nullptr, "ready"))                                                   \
    OPT(arg_str, fwupdate_option_x, arg_str0("x", nullptr, "xtra", nullptr))
VELMAR_OPTION_TABLE(fwupdate, FWUPDATE_OPTIONS, 20)

namespace {

constexpr const char *kSource = "fwupdate";
constexpr const char *kAllCombined = "ERROR: the \"all\" module can not be combined with any other module";
constexpr const char *kKyvraCombined = "ERROR: the \"kyvra\" module can not be combined with any other module";

// Masks of the option rules.
constexpr uint32_t kImageOptions = 0x051Fu;  // PUT UPDATE PATH GET ADDRESS FTP FORCESERVERSOFF
constexpr uint32_t kNotWithPut = 0x09B8u;    // GET ADDRESS STATUS CANCEL FTP READY
constexpr uint32_t kNotWithFtp = 0x08BBu;    // PUT UPDATE GET ADDRESS STATUS CANCEL READY
constexpr uint32_t kNotWithIomInf = 0x0BBDu; // PUT PATH GET ADDRESS STATUS CANCEL FTP FTPARGS READY
constexpr uint32_t kImageSource = 0x0109u;   // PUT GET FTP
constexpr uint32_t kFactoryTftp = 0x005Eu;   // UPDATE PATH GET ADDRESS MODULE
constexpr uint32_t kFactoryFtp = 0x0144u;    // PATH MODULE FTP
constexpr uint32_t kTftpForm = FWUPDATE_OPT_GET | FWUPDATE_OPT_UPDATE | FWUPDATE_OPT_PATH;
constexpr uint32_t kTftpAddressForm = FWUPDATE_OPT_UPDATE | FWUPDATE_OPT_PATH | FWUPDATE_OPT_ADDRESS;

// The longest -d path (a longer one is refused with 0x620D).
constexpr size_t kMaxPath = 64;
// The longest path a TFTP update takes.
constexpr size_t kMaxTftpPath = 128;

// Module prefixes allowed with -x factory.
constexpr std::string_view kFactoryPrefixes[] = {"sarx"};

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Clears a text that held a password, in a way the compiler keeps.
void wipe(char *text, size_t size) {
    volatile char *p = text;
    for (size_t i = 0; i < size; ++i) p[i] = '\0';
}

// What one command line asks for, as the phases read and complete it.
struct Line {
    uint32_t mask = 0;    // privilege mask
    uint32_t context = 0; // output context
    FwupdateOptionWord word = 0;
    VelmarStatus pending = VELMAR_OK; // a refusal of the option word, counted once the readiness query has run
    int count = 0;                    // the -m values
    const char **values = nullptr;
    const char *server = nullptr, *path = nullptr, *user = nullptr, *password = nullptr;
    char serverBuffer[64] = ""; // a server read from the configuration
    char pathBuffer[256] = "";  // a path read from the configuration
    FwupdateUrlBuffer *location = nullptr;

    Line() = default;
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    ~Line() { FwupdateFreeUrlBuffer(location); }

    bool has(uint32_t bits) const { return (word & bits) == bits; }
    bool hasAny(uint32_t bits) const { return (word & bits) != 0; }
    const char *first() const { return count > 0 ? values[0] : ""; }
    char **modules() const { return const_cast<char **>(values); }
    bool anyModuleStartsWith(std::string_view prefix) const {
        for (int i = 0; i < count; ++i)
            if (textkit::startsWithNoCase(values[i], prefix)) return true;
        return false;
    }
};

// A phase ends the command with a status, or gives none and the command goes on.
using Outcome = std::optional<VelmarStatus>;
constexpr Outcome kGoOn = std::nullopt;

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

// ------------------------------------------------------------------ the phases before the rules

// The options that shape the word first. A -d path that is too long is refused once the readiness query has
// had its turn.
Outcome optionWord(Line &line) {
    line.context = VelmarGetOutputContext();
    line.count = fwupdate_option_m->count;
    line.values = fwupdate_option_m->sval;
    if (fwupdate_option_p->count > 0) line.word |= FWUPDATE_OPT_PUT;
    if (line.count > 0) line.word |= FWUPDATE_OPT_MODULE;
    if (fwupdate_option_u->count > 0) line.word |= FWUPDATE_OPT_UPDATE;
    if (fwupdate_option_d->count > 0) {
        if (std::strlen(fwupdate_option_d->sval[0]) > kMaxPath) {
            VelmarError("Specified path is too long.");
            line.pending = VELMAR_ERR_REFUSED_STATE;
        } else {
            line.word |= FWUPDATE_OPT_PATH;
            line.path = fwupdate_option_d->sval[0];
        }
    }
    if (fwupdate_option_g->count > 0) line.word |= FWUPDATE_OPT_GET;
    if (fwupdate_option_s->count > 0) line.word |= FWUPDATE_OPT_STATUS;
    return kGoOn;
}

// Whether the readiness query answers for this module itself: the controllers always, the update-package
// targets of a chassis with internal shared storage once its power allows an update (else the refusal).
Outcome answersReadiness(const Line &line) {
    const char *v = line.first();
    if (textkit::startsWithNoCase(v, "zhc")) return VELMAR_OK;
    if (!ZHC_Cap_IsInternalSharedStorage() ||
        !(textkit::equalNoCase(v, "main-board") || textkit::startsWithNoCase(v, "sarx") ||
          textkit::startsWithNoCase(v, "expander")))
        return kGoOn;
    if (const VelmarStatus refused = velmar::fwupdate::chassisPowerRefusal(); refused != VELMAR_OK) return refused;
    if (!(textkit::startsWithNoCase(v, "sarx") && fwupdate_option_x->count > 0) && AnyBladesPowered() != 0) {
        VelmarError("Unable to perform firmware update because servers are powered on.");
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

// -r: the readiness query. It answers for the controllers and the storage update packages and ends the
// command; for any other module the request goes on, READY set, to the module's runner.
Outcome readiness(Line &line) {
    if (fwupdate_option_r->count == 0) return kGoOn;
    line.word |= FWUPDATE_OPT_READY;
    if (line.count == 0) {
        VelmarError("The -r option is valid with only -m option.");
        return VELMAR_ERR_SYNTAX;
    }
    if (line.count > 1) {
        VelmarError("The -r option allows only one -m option.");
        return VELMAR_ERR_SYNTAX;
    }
    uint32_t packages = 0, busy = 0;
    if (const VelmarStatus rc = VelmarFwupdateStatusHXP(&packages, &busy, 0); rc != 0) return rc;
    const Outcome answers = answersReadiness(line);
    if (!answers) return kGoOn;
    if (*answers != VELMAR_OK) return answers;
    uint32_t flag = 0;
    (void)fup_is_update_in_progress(&flag);
    if (flag != 0 || busy != 0) {
        VelmarPrint("Firmware update in progress. Please wait...");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("Ready for firmware update");
    return VELMAR_OK;
}

// The rest of the word, and the -a server while nothing has been refused; a refusal ends the command now.
Outcome moreOptions(Line &line) {
    if (fwupdate_option_c->count > 0) line.word |= FWUPDATE_OPT_CANCEL;
    if (fwupdate_option_f->count > 0) line.word |= FWUPDATE_OPT_FTP;
    if (fwupdate_option_v->count > 0) line.word |= FWUPDATE_OPT_FTPARGS;
    if (fwupdate_option_o->count > 0) line.word |= FWUPDATE_OPT_FORCESERVERSOFF;
    if (fwupdate_option_a->count > 0 && line.pending == VELMAR_OK) {
        line.word |= FWUPDATE_OPT_ADDRESS;
        line.server = fwupdate_option_a->sval[0];
        line.pending = networkCheck(line.server);
    }
    if (line.pending != VELMAR_OK) return line.pending;
    return kGoOn;
}

// -x factory: only in the full TFTP or FTP form, only for the modules of the factory table.
Outcome factoryImage(Line &line) {
    if (fwupdate_option_x->count == 0) return kGoOn;
    if (std::strcmp(fwupdate_option_x->sval[0], "factory") != 0 || !(line.has(kFactoryTftp) || line.has(kFactoryFtp)))
        return syntax();
    bool allowed = false;
    for (std::string_view prefix : kFactoryPrefixes)
        allowed = allowed || textkit::startsWithNoCase(line.first(), prefix);
    if (!allowed) {
        VelmarError("Invalid module specified: %s.", line.first());
        return VELMAR_ERR_SYNTAX;
    }
    line.word |= FWUPDATE_OPT_FACTORY;
    return kGoOn;
}

// The positional values: the FTP server (in place of -a), user name and password, with -f only.
Outcome ftpValues(Line &line) {
    if (fwupdate_option_v->count == 0) return kGoOn;
    if (fwupdate_option_f->count == 0 || fwupdate_option_v->count != 3) return syntax();
    line.server = fwupdate_option_v->sval[0];
    if (const VelmarStatus rc = networkCheck(line.server); rc != 0) return rc;
    line.user = fwupdate_option_v->sval[1];
    line.password = fwupdate_option_v->sval[2];
    return kGoOn;
}

// ------------------------------------------------------------------ the option rules

// What a rule looks at besides the word.
using LineTest = bool (*)(const Line &);
bool firmwareInterface(const Line &line) { return line.context == VELMAR_IF_FIRMWARE; }
bool remoteInterface(const Line &line) { return line.context == VELMAR_IF_REMOTE; }
bool notRemoteInterface(const Line &line) { return line.context != VELMAR_IF_REMOTE; }
bool severalModules(const Line &line) { return line.count > 1; }
bool severalWithAll(const Line &line) { return line.count > 1 && line.anyModuleStartsWith("all"); }
bool severalWithKyvra(const Line &line) { return line.count > 1 && line.anyModuleStartsWith("server-kyvra"); }
bool firstIsIomInf(const Line &line) { return textkit::startsWithNoCase(line.first(), "iominf"); }

// A rule ends the command at once, or marks its status and lets the next rules of its group print theirs.
enum class Effect { end, mark };

// A refusal of an option combination: it applies when the word holds every bit of `with`, none of `without`,
// one of `anyOf` (when given) and not every bit of `notAllOf` (when given), and `also` holds of the line.
struct OptionRule {
    FwupdateOptionWord with;
    FwupdateOptionWord without;
    FwupdateOptionWord anyOf;
    FwupdateOptionWord notAllOf;
    LineTest also;
    const char *message; // VelmarError; none: the syntax message
    const char *printed; // a VelmarPrint line after it; none: nothing
    VelmarStatus status;
    Effect effect;
};

using enum Effect;

// The combinations of the options.
constexpr OptionRule kCombinations[] = {
    {FWUPDATE_OPT_STATUS, 0, kImageOptions, 0, nullptr, "The -s option is valid with only -m option.", nullptr,
     VELMAR_ERR_SYNTAX, mark},
    {FWUPDATE_OPT_STATUS | FWUPDATE_OPT_CANCEL, 0, kImageOptions, 0, nullptr,
     "The -c option is valid with only -m option.", nullptr, VELMAR_ERR_SYNTAX, mark},
    {FWUPDATE_OPT_STATUS | FWUPDATE_OPT_GET, FWUPDATE_OPT_CANCEL, kImageOptions, kTftpAddressForm, nullptr,
     "The -g option requires -u, -a, and -d to also be specified.", nullptr, VELMAR_ERR_SYNTAX, mark},
    {FWUPDATE_OPT_READY, FWUPDATE_OPT_STATUS, kImageOptions, 0, nullptr, "The -r option is valid with only -m option.",
     nullptr, VELMAR_ERR_SYNTAX, mark},
    {FWUPDATE_OPT_PUT, 0, 0, 0, firmwareInterface, "The -p option is not supported with the interface being used.",
     nullptr, VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_PUT, FWUPDATE_OPT_UPDATE, 0, 0, nullptr, "The -p option requires -u to also be specified.", nullptr,
     VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_PUT, 0, kNotWithPut, 0, nullptr, nullptr, nullptr, VELMAR_ERR_SYNTAX, end},
};

// "all" and "server-kyvra" stand alone.
constexpr OptionRule kModuleList[] = {
    {0, 0, 0, 0, severalWithAll, nullptr, kAllCombined, VELMAR_ERR_MODULE_LIST, mark},
    {0, 0, 0, 0, severalWithKyvra, nullptr, kKyvraCombined, VELMAR_ERR_MODULE_LIST, end},
};

// What an option needs beside it.
constexpr OptionRule kRequirements[] = {
    {FWUPDATE_OPT_ADDRESS, 0, 0, kTftpForm, nullptr, "The -a option requires -g, -u, and -d to also be specified.",
     nullptr, VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_PATH, kImageSource, 0, 0, remoteInterface, "The -d option requires -p or -g to also be specified.",
     nullptr, VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_PATH, kImageSource, 0, 0, notRemoteInterface, "The -d option requires -g or -f to also be specified.",
     nullptr, VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_FTP, 0, kNotWithFtp, 0, nullptr, "The -f option is valid with only -d and -m options.", nullptr,
     VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_FTP, FWUPDATE_OPT_FTPARGS, 0, 0, nullptr,
     "The -f option must specify an FTP server IP address, username, and password.", nullptr, VELMAR_ERR_FTP_SOURCE,
     end},
    {FWUPDATE_OPT_FTP, FWUPDATE_OPT_PATH, 0, 0, nullptr, nullptr, nullptr, VELMAR_ERR_SYNTAX, end},
    {FWUPDATE_OPT_UPDATE | FWUPDATE_OPT_MODULE, 0, kNotWithIomInf, 0, firstIsIomInf, nullptr, nullptr,
     VELMAR_ERR_SYNTAX, end},
};

// Status and cancel take one module.
constexpr OptionRule kOneModule[] = {
    {FWUPDATE_OPT_STATUS, 0, 0, 0, severalModules, "The -s option allows only one -m option.", nullptr,
     VELMAR_ERR_SYNTAX, mark},
    {FWUPDATE_OPT_CANCEL, 0, 0, 0, severalModules, "The -c option allows only one -m option.", nullptr,
     VELMAR_ERR_SYNTAX, mark},
};

// The groups in the order they are applied.
constexpr std::span<const OptionRule> kRuleGroups[] = {kCombinations, kModuleList, kRequirements, kOneModule};

bool applies(const OptionRule &rule, const Line &line) {
    return line.has(rule.with) && !line.hasAny(rule.without) && (rule.anyOf == 0 || line.hasAny(rule.anyOf)) &&
           (rule.notAllOf == 0 || !line.has(rule.notAllOf)) && (rule.also == nullptr || rule.also(line));
}

// A group: the first rule that ends the command ends it; the rules that mark print their messages and the
// last marked status ends the command after the group.
Outcome applyGroup(std::span<const OptionRule> rules, const Line &line) {
    VelmarStatus marked = VELMAR_OK;
    for (const OptionRule &rule : rules) {
        if (!applies(rule, line)) continue;
        VelmarError("%s", rule.message ? rule.message : VELMAR_MSG_SYNTAX);
        if (rule.printed != nullptr) VelmarPrint("%s", rule.printed);
        if (rule.effect == end) return rule.status;
        marked = rule.status;
    }
    if (marked != VELMAR_OK) return marked;
    return kGoOn;
}

Outcome optionRules(Line &line) {
    for (std::span<const OptionRule> group : kRuleGroups)
        if (Outcome ended = applyGroup(group, line)) return ended;
    return kGoOn;
}

// ------------------------------------------------------------------ the phases after the rules

// The image location of a TFTP or FTP update. The FTP location carries the credentials in memory only;
// traces and logs show it without them. An upload's location is made by the runners.
Outcome imageLocation(Line &line) {
    if (line.hasAny(FWUPDATE_OPT_GET)) {
        if (const VelmarStatus rc =
                VelmarValidateTftpParams(&line.server, &line.path, line.serverBuffer, sizeof line.serverBuffer,
                                         line.pathBuffer, sizeof line.pathBuffer);
            rc != 0)
            return rc;
        if (line.server == nullptr || line.path == nullptr) {
            velmar::traceAssert(kSource, __LINE__);
            return VELMAR_ERR_UPDATE_FAILED;
        }
        const std::string url = std::string("tftp://") + line.server + "/" + line.path;
        line.location = FwupdateMakeUrlBuffer(url.c_str(), 0);
        if (line.location == nullptr) {
            velmar::traceAssert(kSource, __LINE__);
            return VELMAR_ERR_NO_MEMORY;
        }
        velmar::traceDebug(kSource, __LINE__, "TFTP firmware update begins\n");
    } else if (line.hasAny(FWUPDATE_OPT_FTP)) {
        if (line.server == nullptr || line.path == nullptr || line.user == nullptr || line.password == nullptr) {
            velmar::traceAssert(kSource, __LINE__);
            return VELMAR_ERR_UPDATE_FAILED;
        }
        std::string url =
            std::string("ftp://\"") + line.user + ":" + line.password + "\"@" + line.server + "/" + line.path;
        line.location = FwupdateMakeUrlBuffer(url.c_str(), 0);
        // The credentials do not outlive their use in the location buffer.
        wipe(url.data(), url.size());
        if (line.location == nullptr) {
            velmar::traceAssert(kSource, __LINE__);
            return VELMAR_ERR_NO_MEMORY;
        }
        velmar::traceDebug(kSource, __LINE__, "FTP firmware update begins\n");
    }
    return kGoOn;
}

// The provisioning controller's busy check (not for a status request). Only the main board of a sled chassis
// is updated while it is busy.
Outcome busyCheck(Line &line) {
    if (line.hasAny(FWUPDATE_OPT_STATUS)) return kGoOn;
    const bool busy = muxObjectOp(FWUPDATE_MUX_VQ_UPDATE, FWUPDATE_MUX_BUSY, 0, 0) != 0 || VQCheckForUpdates() != 0;
    if (!busy) {
        VQCleanup();
    } else if (!(line.count > 0 && textkit::equalNoCase(line.first(), "main-board") && IsSledChassis())) {
        VelmarError("VQ firmware update in progress. Please wait...");
        return VELMAR_ERR_FAILED;
    }
    return kGoOn;
}

// The phases in their order.
using Phase = Outcome (*)(Line &);
constexpr Phase kPhases[] = {optionWord, readiness,   moreOptions,   factoryImage,
                             ftpValues,  optionRules, imageLocation, busyCheck};

// ------------------------------------------------------------------ the targets

struct Target;
using Runner = VelmarStatus (*)(Line &, const Target &);

// A target of the first -m value: its name, whole (any case) or as a prefix, the families that have it, its
// runner and, for an update package, its component type.
struct Target {
    std::string_view name;
    bool whole;
    int (*onFamily)(); // none: every family
    bool single;       // only as the one -m value
    Runner run;
    uint32_t component;

    bool matches(const Line &line) const {
        const char *v = line.first();
        return (whole ? textkit::equalNoCase(std::string_view(v), name) : textkit::startsWithNoCase(v, name)) &&
               (!single || line.count == 1) && (onFamily == nullptr || onFamily() != 0);
    }
};

int notBladeEnclosure() { return IsBladeEnclosure() ? 0 : 1; }

VelmarStatus runZhc(Line &line, const Target &) {
    return VelmarFwupdateZhc(line.word, line.modules(), static_cast<uint32_t>(line.count), line.mask, line.location);
}

VelmarStatus runServer(Line &line, const Target &) {
    return VelmarFwupdateServer(line.word, line.modules(), static_cast<uint32_t>(line.count), line.mask, line.location);
}

// An IOM infrastructure device: not in secure mode; its update image comes from the controller itself.
VelmarStatus runIomInf(Line &line, const Target &) {
    const char *module = line.first();
    if (const VelmarStatus rc = VelmarGetValidIomInf(module); rc != 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return rc;
    }
    const char *dash = std::strchr(module, '-');
    const uint32_t number = dash ? static_cast<uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : 0;
    int mode = 0;
    if (const VelmarStatus rc = VelmarCheckIomSecureMode(number, &mode); rc != 0) return rc;
    if (mode != 0) return VELMAR_OK;
    if (line.hasAny(FWUPDATE_OPT_UPDATE)) {
        char url[26];
        std::snprintf(url, sizeof url - 1, "tftp://%s/%s", "127.0.0.1", "iominf");
        FwupdateFreeUrlBuffer(line.location);
        line.location = FwupdateMakeUrlBuffer(url, 0);
        if (line.location == nullptr) return VELMAR_ERR_NO_MEMORY;
    }
    return VelmarFwupdateIomInf(line.word, line.modules(), 1, line.mask, line.location);
}

VelmarStatus runKvm(Line &line, const Target &) {
    if (line.count > 1) return VELMAR_ERR_MODULE_LIST;
    return VelmarFwupdateKvm(line.word, line.mask, line.location);
}

// Copies a text into a request field; false when it does not fit.
bool copyField(char *field, size_t size, const char *text) {
    if (text == nullptr) return true;
    if (std::strlen(text) >= size) return false;
    std::memcpy(field, text, std::strlen(text) + 1);
    return true;
}

// An update package: the request carries the component type (on the sled chassis only the main board has
// one), the FTP credentials, the path and the server.
VelmarStatus runPackage(Line &line, const Target &target) {
    HxpUpdateRequest request{};
    if (target.component == HXP_TYPE_MAIN_BOARD || IsSharedStorageChassis()) request.componentType = target.component;
    // A text that does not fit its field would reach the service cut: refuse it.
    if (!copyField(request.user, sizeof request.user, line.user) ||
        !copyField(request.password, sizeof request.password, line.password) ||
        !copyField(request.path, sizeof request.path, line.path) ||
        !copyField(request.server, sizeof request.server, line.server)) {
        wipe(reinterpret_cast<char *>(&request), sizeof request);
        return syntax();
    }
    const VelmarStatus rc =
        VelmarFwupdateByHXP(line.word, line.modules(), static_cast<uint32_t>(line.count), line.mask, &request);
    wipe(request.password, sizeof request.password);
    return rc;
}

// "all" stands alone and only asks for status.
VelmarStatus runAll(Line &line, const Target &) {
    if (line.count > 1) {
        VelmarError(VELMAR_MSG_SYNTAX);
        VelmarPrint("%s", kAllCombined);
        return VELMAR_ERR_MODULE_LIST;
    }
    if (!line.hasAny(FWUPDATE_OPT_STATUS | FWUPDATE_OPT_READY)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        VelmarPrint("ERROR: the \"all\" module is only allowed with the status (-s) options");
        return VELMAR_ERR_SYNTAX;
    }
    return IsBladeEnclosure() ? VelmarFwupdateAll(line.word, line.mask) : VelmarFwupdateStatusAll(line.word, line.mask);
}

// Tried top-down: a value that names a target of another family goes on to the next rows.
constexpr Target kTargets[] = {
    {"zhc", false, nullptr, false, runZhc, 0},
    {"server", false, IsBladeEnclosure, false, runServer, 0},
    {"iominf", false, nullptr, true, runIomInf, 0},
    {"kvm", true, IsBladeEnclosure, false, runKvm, 0},
    {"main-board", true, notBladeEnclosure, false, runPackage, HXP_TYPE_MAIN_BOARD},
    {"sarx", false, notBladeEnclosure, false, runPackage, HXP_TYPE_SARX},
    {"expander", false, notBladeEnclosure, false, runPackage, HXP_TYPE_EXPANDER},
    {"hdd", false, notBladeEnclosure, false, runPackage, HXP_TYPE_HDD},
    {"all", false, nullptr, false, runAll, 0},
};

// The first -m value picks the runner; without -m the active controller's.
VelmarStatus dispatch(Line &line) {
    if (line.count == 0) return VelmarFwupdateDefault(line.word, line.mask, line.location);
    for (const Target &target : kTargets)
        if (target.matches(line)) return target.run(line, target);
    return syntax();
}

// ------------------------------------------------------------------ help

void moduleHelp(bool single) {
    VelmarPrint("     zhc-active : default state if -m is not specified");
    if (!single) VelmarPrint("     zhc-standby");
}

void bladeModuleHelp() {
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    VelmarPrint("     server-<g>: where g = generation (Kyvra, Kyvra6)");
    VelmarPrint("     iominf-<n> : where n = 1 to 6");
    VelmarPrint("     kvm");
}

// The -m option and its modules on this family.
void modulesHelp(bool single, bool blade, bool storage, bool sled) {
    VelmarPrint("-m : <module> : must be one of the following values:");
    moduleHelp(single);
    if (blade) {
        bladeModuleHelp();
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
}

// -s, -r and -c, and the modules a cancel is supported for.
void queryHelp(bool single, bool blade, bool storage, bool sled) {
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
    if (blade) bladeModuleHelp();
    else if (storage) VelmarPrint("     iominf-<n> : where n = 1");
    else if (sled) VelmarPrint("     iominf-<n> : where n = 1 to 2");
    VelmarPrint("     NOTE : Omit -m to cancel active ZHC update.");
}

void example(const char *what, const std::string &line) {
    VelmarPrint("%s", what);
    VelmarPrint("  %s\n", line.c_str());
}

void examplesHelp(bool single, bool blade, bool storage, bool sled) {
    const std::string img = storage ? "bryx_zhc.bin" : sled ? "ql5_zhc.bin" : "firmimg.zhc";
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
}

} // namespace

extern "C" {

void **VelmarFwupdateInit(void) { return fwupdate_options.build(); }

void VelmarFwupdateUninit(void **table) { fwupdate_options.release(table); }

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
    if (*path != nullptr && std::strlen(*path) > kMaxTftpPath) {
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
    const velmar::OptionTable table(VelmarFwupdateInit, VelmarFwupdateUninit);
    Line line;
    line.mask = VelmarGetPrivMask();
    if (!table) return VELMAR_ERR_NO_MEMORY;
    if (argc == 1) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    for (Phase phase : kPhases)
        if (Outcome ended = phase(line)) return *ended;
    return dispatch(line);
}

VelmarStatus VelmarFwupdateHelp(void) {
    const bool single = ZHC_Cap_IsSingleZHC() != 0;
    const bool blade = IsBladeEnclosure() != 0, storage = IsSharedStorageChassis() != 0, sled = IsSledChassis() != 0;
    velmar::printHelpHead("fwupdate");
    VelmarPrint("velmar fwupdate -p -u -d <path> [-m <module>]");
    VelmarPrint("velmar fwupdate -g -u -a <tftp_server_ip_address_or_FQDN> -d <path> [-m <module>]");
    VelmarPrint("velmar fwupdate -f <ftp_server_ip_address_or_FQDN> <username> <password> -d <path> [-m <module>]");
    VelmarPrint("velmar fwupdate -u -m iominf-<n>");
    VelmarPrint("velmar fwupdate -s [-m <module>]");
    VelmarPrint("velmar fwupdate -r [-m <module>]");
    VelmarPrint("velmar fwupdate -c [-m <module>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-p : upload firmware image from the client");
    VelmarPrint("     NOTE: This option is only supported on the %s interface(s).", "remote");
    VelmarPrint("-f : use FTP download process for firmware update");
    VelmarPrint("-g : use TFTP download process for firmware update");
    VelmarPrint("-u : perform firmware update operation (used with -p and -g)");
    VelmarPrint("-a : specifies TFTP server IP address or FQDN used for firmware image (used with -g)");
    VelmarPrint("-f : specifies FTP server IP address or FQDN, username, and password used for firmware image");
    VelmarPrint("-d : specifies source path where firmware image exists (path include image name also)");
    VelmarPrint("-o : force servers to be powered off to perform update (only valid for Chassis Infrastructure)");
    modulesHelp(single, blade, storage, sled);
    queryHelp(single, blade, storage, sled);
    velmar::printHelpSection("Usage Examples:");
    examplesHelp(single, blade, storage, sled);
    return VELMAR_OK;
}

} // extern "C"
