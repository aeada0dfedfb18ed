// remoteimage: attaches a media image of a network share (an SMB or an NFS path) to one server or to all
// servers as virtual media, detaches or deploys it, and shows the virtual-media state of the servers. The
// controller does not mount the image itself: it hands a request block to the blade manager for each server.
//
// The image path is checked against the share forms the help promises, and the user name and password against
// what a share login can hold, before anything is sent; the block with the credentials goes only to servers
// that are present and can take the action, and it is wiped once sent. No message, trace or log shows the
// password.
#include <arpa/inet.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"

extern "C" {

// Turns the remoteimage options into either a status table or one request block that goes to the
// blade manager location by location. VelmarRemoteImg collects the action, the target and the
// share data for ImgProcessCmd, which sends a missing action or kStatus to RmShowStatus. For the
// other actions it checks syntax, then the right, then the share data, and fills the block last.
// RmVMediaActions hands that block to actOn, once for a named server or through forEachLocation
// for the whole chassis; the status table uses the same walk.
int RmCheckCmd(uint8_t *slot, uint8_t value);
VelmarStatus ImgProcessCmd(uint8_t action, const BladeLoc *loc, uint8_t count, const char *path, const char *user,
                           const char *password);
VelmarStatus RmShowStatus(const BladeLoc *loc, uint8_t count);
int RmGetVMediaData(const BladeLoc *loc, int *headerPrinted);
VelmarStatus RmVMediaActions(const BladeLoc *loc, uint8_t count, const RemoteImageRequest *request);

} // extern "C"

namespace {

// Marks the action and the count as not given. RmCheckCmd stores a value only over this mark, and
// ImgProcessCmd reads a missing action as a status request and a missing count as all slots of
// that request, so a real action or count must not have this value.
constexpr uint8_t kUnset = 0xFF;
// kStatus stays inside this command: ImgProcessCmd branches off to RmShowStatus on it before a
// request block exists. The other three values are written into the action field of the block.
constexpr uint8_t kConnect = REMOTE_IMAGE_CONNECT, kDisconnect = REMOTE_IMAGE_DISCONNECT, kDeploy = REMOTE_IMAGE_DEPLOY,
                  kStatus = 3;
constexpr uint32_t kSlotNameSize = 1024;
// RmGetVMediaData cuts the model name to this length and pads it with %-18s, so this number and
// the width in that format have to change together or the columns shift.
constexpr size_t kModelShown = 18;
// kNotPresent and kLockdown are formats that need the location text as their argument;
// kNotSupported takes none and is printed through %s.
constexpr const char *kNotPresent = "Server %s is not present.";
constexpr const char *kNotSupported = "The specified operation is not supported by the server.";
constexpr const char *kLockdown = "Lockdown Mode enabled. Unable to apply any changes to slot %s.";

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// A text that is wiped from memory when it goes away (the password).
class SecretText {
public:
    SecretText() = default;
    // A copy would put the password into a second buffer. With copying off, text_ is the one place
    // this class has to wipe.
    SecretText(const SecretText &) = delete;
    SecretText &operator=(const SecretText &) = delete;
    ~SecretText() { clear(); }
    // Wipes the old text first, because a longer new text can make the string move to another
    // buffer and give the old one back with its characters still in it. This matters when -p is
    // given twice.
    void assign(const char *text) {
        clear();
        text_.assign(text);
    }
    void clear() {
        // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
        // read again. It has to run before text_.clear(), which sets the size to 0 and would leave
        // nothing to overwrite.
        if (!text_.empty()) OPENSSL_cleanse(text_.data(), text_.size());
        text_.clear();
    }
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

// The request block, wiped when it goes away.
struct WipedRequest {
    // The braces zero the whole block, so a disconnect, which fills in only the action, carries
    // empty user, password and path fields.
    RemoteImageRequest block{};
    // Runs on each return of ImgProcessCmd after the block is declared, so a new early return
    // there needs no wipe of its own.
    ~WipedRequest() { OPENSSL_cleanse(&block, sizeof block); }
};

// ------------------------------------------------------------------ share forms

bool allowedNameChar(char c) {
    // The cast is needed because isalnum is undefined for negative values other than EOF, and a
    // char above 0x7F can be negative. Neither ":" nor "$" is in the list: validImagePath relies
    // on the first when it splits at the last ":/", and validShareName takes off the second
    // itself.
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-_.~ +()").find(c) != std::string_view::npos;
}

// One directory or file name of a path: no empty name, no "." or "..", only letters, digits and -_.~ +().
bool validName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!allowedNameChar(c)) return false;
    return true;
}

// The names of a path to an image, "/"-separated; the last one ends in .iso or .img after a name.
bool validImageNames(std::string_view path) {
    // Each round checks the text up to the next "/". Since an empty name is refused, a leading,
    // trailing or doubled "/" fails here, as "iso//a.iso" does on its second name. After the loop,
    // last holds the file name.
    size_t start = 0;
    std::string_view last;
    while (true) {
        const size_t slash = path.find('/', start);
        last = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!validName(last)) return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // The extension takes 4 characters, so ".iso" is refused for having no name in front, while
    // "a.iso" with 5 passes. The test also keeps the unsigned size() - 4 below from wrapping
    // around.
    if (last.size() <= 4) return false;
    const std::string_view ext = last.substr(last.size() - 4);
    return textkit::equalNoCase(ext, ".iso") || textkit::equalNoCase(ext, ".img");
}

// Takes an IPv6 address only in square brackets and an IPv4 address only without them. The
// std::string copies are needed because inet_pton reads up to a terminating zero, which a view
// into the middle of the path does not have. raw has room for the 16 bytes of an IPv6 address;
// only the result code is used.
bool validAddress(std::string_view host) {
    unsigned char raw[16];
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), raw) == 1;
    return inet_pton(AF_INET, std::string(host).c_str(), raw) == 1;
}

// A domain name: labels of letters, digits and "-" (not at either end) joined by ".".
bool validDomainName(std::string_view host) {
    // The limits of 253 characters for the whole name and 63 for one label are those of DNS.
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    // The <= catches a dot at the end: for "nas." start becomes 4, equal to the size, and the
    // empty label found there is refused. When no further dot exists, min turns npos into the
    // size, so start moves to size + 1 and the loop ends.
    while (start <= host.size()) {
        const size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        start = dot + 1;
    }
    return true;
}

// A share name: a name as above, optionally ending in "$" (a hidden share).
bool validShareName(std::string_view share) {
    // One "$" at most is taken off: "media$" is checked as "media", "$" alone becomes empty and is
    // refused, and "a$$" fails on the "$" that is left.
    if (!share.empty() && share.back() == '$') share.remove_suffix(1);
    return validName(share);
}

// "//<address or domain name>/<share>/<path to image>" or "<address>:/<path to image>".
bool validImagePath(std::string_view path) {
    if (path.substr(0, 2) == "//") {
        const size_t hostEnd = path.find('/', 2);
        if (hostEnd == std::string_view::npos) return false;
        const std::string_view host = path.substr(2, hostEnd - 2);
        if (!validAddress(host) && !validDomainName(host)) return false;
        const size_t shareEnd = path.find('/', hostEnd + 1);
        if (shareEnd == std::string_view::npos) return false;
        return validShareName(path.substr(hostEnd + 1, shareEnd - hostEnd - 1)) &&
               validImageNames(path.substr(shareEnd + 1));
    }
    const size_t colon = path.rfind(":/");
    if (colon == std::string_view::npos || colon == 0) return false;
    return validAddress(path.substr(0, colon)) && validImageNames(path.substr(colon + 2));
}

// A share user name: letters, digits, "-", "_", ".", "@", blanks and one domain separator ("\" or "/");
// not beginning with "-".
bool validShareUser(std::string_view user) {
    if (user.empty() || user.front() == '-') return false;
    int separators = 0;
    for (char c : user) {
        if (c == '\\' || c == '/') ++separators;
        else if (!std::isalnum(static_cast<unsigned char>(c)) &&
                 std::string_view("-_.@ ").find(c) == std::string_view::npos)
            return false;
    }
    // Both kinds of separator share one counter: "corp\admin" has one and passes, "a/b\c" has two
    // and is refused.
    return separators <= 1;
}

// The checks of connect and deploy: lengths that fit the block, the share forms and the credentials.
VelmarStatus checkShareRequest(const char *path, const char *user, const char *password) {
    VelmarStatus s = VELMAR_OK;
    // Prints the message and notes the failure but does not return, so one run can report the
    // path, the user name and the password together.
    auto refuse = [&s](const char *message) {
        VelmarError("%s", message);
        s = VELMAR_ERR_SYNTAX;
    };
    // A text as long as the field is already too long, because the terminating zero needs a place.
    // The length test comes first in each else-if chain, so one value gets at most one message.
    if (std::strlen(path) >= sizeof(RemoteImageRequest::imagePath))
        refuse("The image path is too long. It can hold at most 511 characters.");
    else if (!validImagePath(path))
        refuse("Invalid image path. Specify //<ipaddress_or_domain_name>/<share_name>/<path_to_image> or "
               "<ipaddress>:/<path_to_image>, with the extension .iso or .img.");
    if (std::strlen(user) >= sizeof(RemoteImageRequest::user))
        refuse("The user name is too long. It can hold at most 255 characters.");
    else if (!validShareUser(user))
        refuse("Invalid user name. A user name can hold letters, digits, blanks, the characters - _ . @ and one "
               "domain separator \\ or /.");
    if (std::strlen(password) >= sizeof(RemoteImageRequest::password))
        refuse("The password is too long. It can hold at most 255 characters.");
    else if (textkit::hasControl(password)) refuse("Invalid password. A password cannot hold control characters.");
    return s;
}

VelmarStatus checkRight() {
    // An answer of 0 grants the right; any other value refuses the command. Connect, disconnect
    // and deploy pass through here, while the status display does not.
    if (ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_CONFIG_ADMIN) == 0) return VELMAR_OK;
    VelmarError(VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

// Picks the slots that can get a status row or a request. actOn sorts the remaining ones into
// empty slots and extension slots.
bool takesRow(uint32_t slotStatus) {
    return slotStatus == SLOT_STATUS_PRESENT || slotStatus == SLOT_STATUS_SUBSLOTS ||
           slotStatus == SLOT_STATUS_MULTINODE_SLED;
}

std::string locationText(const BladeLoc &loc) {
    // A std::string must not be built from a null pointer, so a null answer becomes an empty text
    // that the callers can pass to %s.
    const char *t = mms_blade_clt_to_str(&loc);
    return t != nullptr ? t : "";
}

// A failed query counts as absent, so no request goes to a server whose presence could not be
// established.
bool isPresent(const BladeLoc &loc) {
    uint8_t present = 0;
    return bm_is_blade_present(&loc, &present) == 0 && present != 0;
}

// Calls visit for every server location of slots 1 to count (sub-slots 1 to their maximum, or the slot
// alone); storage sleds are skipped. A slot record that cannot be read ends the walk with its status.
template <typename Visit>
uint32_t forEachLocation(uint8_t count, Visit visit) {
    // The counter is wider than count: a uint8_t could never exceed a count of 255, and the loop
    // would not end.
    for (uint32_t slot = 1; slot <= count; ++slot) {
        BladeSlotInfo info{};
        // A failed read stops the walk in the middle. The slots before it have been visited by
        // then, so requests already sent for them stay in effect.
        if (const uint32_t rc = bm_get_blade_slot_info(slot, &info); rc != 0) {
            VelmarPrint("%s", VELMAR_MSG_FAILED);
            return rc;
        }
        if (info.slotStatus == SLOT_STATUS_STORAGE_SLED) continue;
        const uint32_t subSlots = mms_slot_status_to_max_sub_slot(static_cast<uint8_t>(info.slotStatus));
        // With 0 sub-slots the loop runs once with sub = 0, the slot alone. With 4 it runs for 1
        // to 4 and leaves sub-slot 0 out.
        for (uint32_t sub = subSlots == 0 ? 0 : 1; sub <= subSlots; ++sub)
            visit(BladeLoc{static_cast<uint8_t>(slot), static_cast<uint8_t>(sub)});
    }
    return 0;
}

// The state bit decides first and the pending command then refines it: on with a pending off
// command reads "Powering Off". The return codes are not looked at; the records start zeroed, and
// with neither bit set the column stays blank.
const char *powerText(const BladeLoc &loc) {
    BladePowerStateRecord power{};
    BladePowerCommandRecord command{};
    bm_get_blade_info_clt(&loc, BLADE_INFO_POWER_STATE, &power, sizeof power);
    bm_get_blade_info_clt(&loc, BLADE_INFO_POWER_COMMAND, &command, sizeof command);
    if ((power.powerState & BLADE_POWER_CODE_ON) != 0)
        return command.commandStatus == BLADE_POWER_COMMAND_OFF ? "Powering Off" : "    On";
    if ((power.powerState & BLADE_POWER_CODE_OFF) != 0)
        return command.commandStatus == BLADE_POWER_COMMAND_ON ? "Powering On" : "    Off";
    return "";
}

const char *connectionText(uint32_t state) {
    if (state <= 2) return "Disconnected";
    if (state == VMEDIA_STATE_CONNECTED) return "Connected";
    if (state == VMEDIA_STATE_IN_PROGRESS) return "In Progress";
    return "UnSupported";
}

// Sends the request to one location and reports the answer; the first failure is kept in gathered.
void actOn(const BladeLoc &loc, bool named, const RemoteImageRequest &request, VelmarStatus &gathered) {
    // Later results, good or bad, leave a failure already noted as it is, so a walk over all
    // servers ends with the status of the first one.
    auto keep = [&gathered](VelmarStatus s) {
        if (gathered == VELMAR_OK) gathered = s;
    };
    const std::string text = locationText(loc);
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(loc.slot, &info) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return;
    }
    if (!takesRow(info.slotStatus)) {
        // named is true for a server given with -m. A walk over all servers passes silently over
        // slots without a server of their own, whereas a named one gets a message and a failure
        // status.
        if (!named) return;
        if (info.slotStatus == SLOT_STATUS_EMPTY) {
            VelmarError(kNotPresent, text.c_str());
            keep(PLAT_ERR_SERVER_NOT_PRESENT);
            return;
        }
        VelmarPrint("Server-%s: Extension(%d).Cannot connect to slave slot", text.c_str(), info.masterSlot);
        keep(PLAT_ERR_EXTENSION_SLOT);
        return;
    }
    // The credentials go to a server that is there, and to no empty location.
    if (!isPresent(loc)) {
        if (named) {
            VelmarError(kNotPresent, text.c_str());
            keep(PLAT_ERR_SERVER_NOT_PRESENT);
        }
        return;
    }
    // The block travels as raw bytes with its size, so a change to the layout of
    // RemoteImageRequest has to be made on the receiving side too.
    const uint32_t rc = bm_blade_actions_clt(&loc, BM_ACTION_REMOTE_IMAGE, VelmarGetSidValue(),
                                             reinterpret_cast<const char *>(&request), sizeof request);
    switch (rc) {
    case 0:
        VelmarPrint("Server-%s: Remote image operation initiated successfully. Check connection status with "
                    "remoteimage -s.",
                    text.c_str());
        return;
    case PLAT_ERR_OPERATION_UNSUPPORTED:
        // Unlike an absent server, one that cannot take the action is reported and counted as a
        // failure even in a walk over all servers.
        if (named) VelmarError("%s", kNotSupported);
        else VelmarPrint("Server-%s: %s", text.c_str(), kNotSupported);
        keep(rc);
        return;
    // The server can disappear between the presence test above and the request, so absence is
    // handled a second time here.
    case PLAT_ERR_SERVER_NOT_PRESENT:
        if (!named) return;
        VelmarError(kNotPresent, text.c_str());
        keep(rc);
        return;
    case PLAT_ERR_EXTENSION_SLOT: {
        if (!named) return;
        // Reads the slot again, because info was taken before the request and described a slot
        // that takes requests, which this answer contradicts.
        BladeSlotInfo fresh{};
        if (bm_get_blade_slot_info(loc.slot, &fresh) != 0) VelmarError(VELMAR_MSG_FAILED);
        // a record that names its own slot as the master names no other server
        else if (const int master = VelmarListedExtensionMaster(loc.slot, fresh.masterSlot); master != 0)
            VelmarError("Server in slot %s is an extension of the server in slot %d.", text.c_str(), master);
        else VelmarError(kNotPresent, text.c_str());
        keep(rc);
        return;
    }
    case PLAT_ERR_LOCKDOWN:
        VelmarError(kLockdown, text.c_str());
        keep(rc);
        return;
    default:
        // Status values that VelmarIsPrivilegeStatus accepts are folded into VELMAR_ERR_PRIVILEGE,
        // so the caller sees one code for a missing right.
        if (VelmarIsPrivilegeStatus(rc)) {
            VelmarError(VELMAR_MSG_PRIVILEGE);
            keep(VELMAR_ERR_PRIVILEGE);
            return;
        }
        if (named) VelmarError(VELMAR_MSG_FAILED);
        else VelmarPrint("Server-%s: %s", text.c_str(), VELMAR_MSG_FAILED);
        keep(rc);
        return;
    }
}

} // namespace

extern "C" {

// Stores value only while *slot is still unset, so -c after -d, or -a given twice, ends with the
// syntax message. It returns 1 for success and 0 for failure, the reverse of the VelmarStatus
// functions.
int RmCheckCmd(uint8_t *slot, uint8_t value) {
    if (slot == nullptr || *slot != kUnset) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return 0;
    }
    *slot = value;
    return 1;
}

// Returns 1 when a row was printed and 0 otherwise; RmShowStatus turns a 0 for a single server
// into "not present". The caller owns *headerPrinted and keeps it across calls, so a table gets
// one heading.
int RmGetVMediaData(const BladeLoc *loc, int *headerPrinted) {
    if (loc == nullptr) return 0;
    char name[kSlotNameSize] = {};
    MMSGetBladeSlotNameClt(VelmarGetSidValue(), loc, name, sizeof name);
    const std::string text = locationText(*loc);
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(loc->slot, &info) != 0) return 0;
    if (headerPrinted != nullptr && *headerPrinted == 0) {
        VelmarPrint("<Slot>  <Name>           <Model>         <Power State>  <Connected>");
        *headerPrinted = 1;
    }
    if (!takesRow(info.slotStatus)) return 0;
    BladeGeneralInfo general{};
    bm_get_blade_info_clt(loc, BM_INFO_GENERAL, &general, sizeof general);
    // strnlen looks at no more than 18 characters, so the name need not have a terminating zero
    // within them.
    const std::string model(general.modelName, strnlen(general.modelName, kModelShown));
    VelmarPrint("%3s     %-16.16s %-18s%-12s  %-15s", text.c_str(), name, model.c_str(), powerText(*loc),
                connectionText(AbsGetVMediaStatus(loc)));
    return 1;
}

VelmarStatus RmShowStatus(const BladeLoc *loc, uint8_t count) {
    int header = 0;
    if (count == 1) {
        if (loc != nullptr && isPresent(*loc) && RmGetVMediaData(loc, &header) != 0) return VELMAR_OK;
        VelmarError(kNotPresent, loc != nullptr ? locationText(*loc).c_str() : "");
        return PLAT_ERR_SERVER_NOT_PRESENT;
    }
    // header is captured by reference: it lives as long as the walk, and the first row sets it for
    // the ones that follow.
    return forEachLocation(count, [&header](const BladeLoc &l) {
        if (isPresent(l)) RmGetVMediaData(&l, &header);
    });
}

// A count of 1 means the server at loc; any other count walks slots 1 to count and does not use
// loc. When the walk breaks off, the status of the unreadable slot is returned in place of the
// failure gathered from the servers.
VelmarStatus RmVMediaActions(const BladeLoc *loc, uint8_t count, const RemoteImageRequest *request) {
    if (request == nullptr) return VELMAR_ERR_FAILED;
    VelmarStatus gathered = VELMAR_OK;
    if (count != 1) {
        const uint32_t rc = forEachLocation(count, [&](const BladeLoc &l) { actOn(l, false, *request, gathered); });
        return rc != 0 ? rc : gathered;
    }
    BladeSlotInfo info{};
    if (loc == nullptr) return VELMAR_ERR_FAILED;
    if (const uint32_t rc = bm_get_blade_slot_info(loc->slot, &info); rc != 0) {
        VelmarPrint("%s", VELMAR_MSG_FAILED);
        return rc;
    }
    if (info.slotStatus == SLOT_STATUS_STORAGE_SLED) return VELMAR_OK;
    actOn(*loc, true, *request, gathered);
    return gathered;
}

VelmarStatus ImgProcessCmd(uint8_t action, const BladeLoc *loc, uint8_t count, const char *path, const char *user,
                           const char *password) {
    if (action == kUnset || action == kStatus)
        return RmShowStatus(loc, count == kUnset ? static_cast<uint8_t>(_gPlatInfo()->numServerSlots) : count);
    // Without a target a status request shows all slots, but an action is refused, so a change to
    // every server has to be asked for with -a.
    if (count == kUnset) return syntax();
    const bool attach = action == kConnect || action == kDeploy;
    if (attach && (path == nullptr || user == nullptr || password == nullptr || *path == '\0' || *user == '\0' ||
                   *password == '\0'))
        return syntax();
    if (VelmarStatus s = checkRight(); s != VELMAR_OK) return s;
    WipedRequest request;
    request.block.action = action;
    if (attach) {
        // Runs before the copies below, so an overlong text is refused with a message and never
        // reaches them.
        if (VelmarStatus s = checkShareRequest(path, user, password); s != VELMAR_OK) return s;
        textkit::copyBounded(request.block.user, sizeof request.block.user, user);
        textkit::copyBounded(request.block.password, sizeof request.block.password, password);
        textkit::copyBounded(request.block.imagePath, sizeof request.block.imagePath, path);
    }
    return RmVMediaActions(loc, count, &request.block);
}

VelmarStatus VelmarRemoteImg(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("remoteimage.cpp", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    static constexpr struct {
        const char *word;
        uint8_t action;
    } kActions[] = {{"-s", kStatus}, {"-c", kConnect}, {"-d", kDisconnect}, {"-e", kDeploy}};
    uint8_t action = kUnset, count = kUnset;
    BladeLoc loc{};
    std::string path, user;
    SecretText password;
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i] != nullptr ? argv[i] : "";
        const bool hasValue = i + 1 < argc && argv[i + 1] != nullptr;
        bool known = false;
        for (const auto &a : kActions) {
            if (!textkit::equalNoCase(word, a.word)) continue;
            // RmCheckCmd has already printed the syntax message, so nothing more is printed here.
            if (RmCheckCmd(&action, a.action) == 0) return VELMAR_ERR_SYNTAX;
            known = true;
        }
        if (known) continue;
        if (textkit::equalNoCase(word, "-a")) {
            if (RmCheckCmd(&count, static_cast<uint8_t>(_gPlatInfo()->numServerSlots & 0xFFu)) == 0)
                return VELMAR_ERR_SYNTAX;
        } else if (textkit::equalNoCase(word, "-m")) {
            if (!hasValue) {
                VelmarError("%s", "The -m option requires module name to be specified.");
                return VELMAR_ERR_SYNTAX;
            }
            if (VelmarGetServer(argv[i + 1], &loc) != VELMAR_OK) {
                VelmarError("%s: %s", "Invalid server module", argv[i + 1]);
                return VELMAR_ERR_SYNTAX;
            }
            count = 1;
            ++i;
        } else if (textkit::equalNoCase(word, "-l") || textkit::equalNoCase(word, "-u") ||
                   textkit::equalNoCase(word, "-p")) {
            // An option without a value leaves its text empty. ImgProcessCmd then refuses a
            // connect or deploy for the empty text, while the other actions do not need it.
            if (!hasValue) continue;
            // word has matched one of three two-letter options here, so word[1] exists. It is
            // lowered because the match ignores case and -L must work like -l.
            const char letter = textkit::lowerAscii(word[1]);
            if (letter == 'l') path = argv[i + 1];
            else if (letter == 'u') user = argv[i + 1];
            else password.assign(argv[i + 1]);
            ++i;
        } else {
            VelmarError("%s - %s", "Invalid Syntax - Unknown parameter", word);
            return VELMAR_ERR_SYNTAX;
        }
    }
    // The pointers refer to local strings and are valid for this call, in which ImgProcessCmd
    // copies what it needs into its block. The password is wiped when this function returns.
    return ImgProcessCmd(action, count == 1 ? &loc : nullptr, count, path.c_str(), user.c_str(),
                         password.text().c_str());
}

VelmarStatus VelmarRemoteImgHelp(void) {
    const PlatInfo *plat = _gPlatInfo();
    VelmarPrint("%s", "");
    VelmarPrint("remoteimage -- %s", VelmarCommandDescription("remoteimage"));
    VelmarPrint("NOTE: Lengthy Slot Name is truncated when displaying status for servers in the chassis\n");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar remoteimage [-m <module> | -a]");
    VelmarPrint("velmar remoteimage -d -m <module>");
    VelmarPrint("velmar remoteimage -d -a");
    VelmarPrint("velmar remoteimage -s [-m <module> | -a]");
    VelmarPrint("velmar remoteimage -c -m <module> -u <username> -p <password> -l <image_path>");
    VelmarPrint("velmar remoteimage -c -a -u <username> -p <password> -l <image_path>");
    VelmarPrint("velmar remoteimage -e -m <module> -u <username> -p <password> -l <image_path>");
    VelmarPrint("velmar remoteimage -e -a -u <username> -p <password> -l <image_path>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-c : connects a remote image");
    VelmarPrint("-d : disconnects a remote image");
    VelmarPrint("-e : deploys a remote image");
    VelmarPrint("-s : displays connection status");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(plat->numServerSlots));
    // The sub-slot forms depend on the chassis type; a chassis of neither type is shown the plain
    // server-<n> form alone.
    if (IsBladeEnclosure()) {
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    } else if (IsSledChassis()) {
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)");
        VelmarPrint("                  NOTE: n = 2 and 4 are valid for multi node sleds only");
    }
    VelmarPrint("-a : for slots of all present servers");
    VelmarPrint("NOTE : The following options only apply to connect and deploy actions");
    VelmarPrint("-u : User name");
    VelmarPrint("-p : Password");
    VelmarPrint("-l : Image path, use single quotes around the string");
    VelmarPrint("     The image path can be on a Windows SMB mounted drive or a Linux/Unix NFS mounted drive");
    VelmarPrint("     SMB mounted path: //<ipaddress_or_domain_name>/<share_name>/<path_to_image>");
    VelmarPrint("     NFS mounted path: <ipaddress>:/<path_to_image>");
    VelmarPrint("     The extension of <path_to_image> must be either .iso or .img");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- SMB example");
    VelmarPrint("  velmar remoteimage -c -a -u <username> -p <password> -l %c//192.168.0.180/dev/floppy.img%c\n", '\'',
                '\'');
    VelmarPrint("- NFS example");
    VelmarPrint("  velmar remoteimage -c -a -u <username> -p <password> -l %c192.168.0.180:/dev/floppy.img%c\n", '\'',
                '\'');
    return VELMAR_OK;
}

} // extern "C"
