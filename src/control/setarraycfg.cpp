// setarraycfg: makes a storage-array blade usable: selects the fabric it uses for data (A, the on-board port,
// needs 10 Gb Ethernet I/O modules and a new enough midplane; B, the mezzanine port, is the default) and starts
// the first configuration of the array, which gives it a member name and address and makes it create or join
// an array group. The configuration runs on the blade for minutes; getarraycfg shows its progress.
#include <argtable2.h>
#include <openssl/crypto.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "chassis_svc.h"
#include "iom_svc.h"
#include "net_validate.h"
#include "plat_info.h"
#include "storage_array.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"

extern "C" {

// Parses the option words into file-level argtable entries, which the checking helpers then read
// directly, so parsing must come before any of them. VelmarSetArrayConfig resolves the blade,
// checks the combination of words and the caller's rights, and reads the blade's current record.
// An -f then goes through selectFabric, which either ends the command or passes on to configure.
// configure validates the member and group words, fills one request block and sends it to the
// blade. Both steps change the blade through bm_blade_actions and share refused for lockdown and
// privilege answers.
void **VelmarSetArrayConfigInit(void);
void VelmarSetArrayConfigUninit(void **table);
int IsValidFirstLetter(const char *text);
int IsValidName(const char *text);
int IsValidPassWord(const char *text);
int GetIPv4FromString(uint8_t *out, const char *text);
int IsKRType(uint32_t type);
int IsValidFabric(const char *letter);

} // extern "C"

// The -n and -g options are bare flags; their values are loose words. Argtable fills untagged
// entries in table order, so setarrayconfig_p takes the first four loose words and
// setarrayconfig_q the next four, wherever the flags stand. Swapping these two entries would
// exchange member and group values.
#define SETARRAYCONFIG_OPTIONS(OPT)                                                                                    \
    OPT(arg_str, setarrayconfig_m, arg_str0("m", nullptr, "module", nullptr))                                          \
    OPT(arg_lit, setarrayconfig_n, arg_lit0("n", nullptr, "Member name"))                                              \
    OPT(arg_str, setarrayconfig_p, arg_strn(nullptr, nullptr, nullptr, 0, 4, "Member Parameters"))                     \
    OPT(arg_int, setarrayconfig_e, arg_int0("e", nullptr, "new/existing group", nullptr))                              \
    OPT(arg_lit, setarrayconfig_g, arg_lit0("g", nullptr, "configure group info"))                                     \
    OPT(arg_str, setarrayconfig_q, arg_strn(nullptr, nullptr, nullptr, 0, 4, "Group Parameters"))                      \
    OPT(arg_str, setarrayconfig_f, arg_str0("f", nullptr, "select fabric type", nullptr))
VELMAR_OPTION_TABLE(setarrayconfig, SETARRAYCONFIG_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setarrayconfig.cpp";
// Compared with argc, which counts argv[0] too, so at least three words must follow the command
// name.
constexpr int kFewestWords = 4;
constexpr int kMemberWords = 4, kNewGroupWords = 4, kExistingGroupWords = 3;
constexpr size_t kMemberNameMax = 63, kGroupNameMax = 54;
// Fabric information of IsValidFabric: usable, no module installed, none of a 10 Gb KR type, no letter, the
// I/O module service could not be asked.
constexpr int kFabricUsable = 0, kFabricEmpty = 1, kFabricNotKR = -2, kFabricNoLetter = -3, kFabricUnreadable = -4;
constexpr int kOldMidplane = 1;

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// The request with the passwords, wiped when it goes away.
struct WipedRequest {
    // The zeroed start matters for an existing group: newGroup stays 0 and adminPassword stays
    // empty because configure doesn't write them.
    StorageArrayConfigRequest block{};
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on an object that is
    // about to die. As a destructor it covers the early returns of configure as well.
    ~WipedRequest() { OPENSSL_cleanse(&block, sizeof block); }
};

// A missing word reads as an empty string, so the validators get a real pointer and refuse it by
// their own rules.
const char *word(const struct arg_str *entry, int i) { return i < entry->count ? entry->sval[i] : ""; }

// The combination rules of the option words.
VelmarStatus checkCombination() {
    // Too few member words would pull group words into the member entry. With -e 1, three member
    // words and three group words, setarrayconfig_p takes four and setarrayconfig_q is left with
    // two, which the -g test below refuses.
    if (setarrayconfig_n->count > 0 && setarrayconfig_p->count != kMemberWords) return syntax();
    bool newGroup = true;
    if (setarrayconfig_e->count > 0) {
        const int e = setarrayconfig_e->ival[0];
        if (e != 0 && e != 1) {
            VelmarError("Invalid group selected. Supported group selection is: -e 0 :for new group, -e 1 :for "
                        "existing group");
            return VELMAR_ERR_SYNTAX;
        }
        newGroup = e == 0;
    }
    // A new group needs name, address, group password and admin password; an existing one needs
    // only the first three. Leaving out -e counts as a new group.
    if (setarrayconfig_g->count > 0 && setarrayconfig_q->count != (newGroup ? kNewGroupWords : kExistingGroupWords))
        return syntax();
    return VELMAR_OK;
}

// Relies on checkCombination having limited -e to 0 or 1; the default without -e must match the
// one there.
bool newGroupWanted() { return setarrayconfig_e->count == 0 || setarrayconfig_e->ival[0] == 0; }

// Prints the message of a check that failed; true when it failed.
bool refusedWord(bool valid, const char *message) {
    if (!valid) VelmarError("%s", message);
    return !valid;
}

// The limit is inclusive: a member name of 63 characters passes and one of 64 fails. An empty name
// passes the length part but is refused by IsValidName.
bool validName(const char *name, size_t longest) {
    return (name[0] == '\0' || std::strlen(name) <= longest) && IsValidName(name) != 0;
}

// The member words; every message of a bad word is printed before the command ends.
VelmarStatus checkMember() {
    bool bad = refusedWord(validName(word(setarrayconfig_p, 0), kMemberNameMax),
                           "Invalid member name, name should(63 or fewer letters, numbers, or hyphens). First "
                           "character must be a letter or number.");
    // The |= operator still evaluates its right side when bad is already true. With || the later
    // checks, and their messages, would be skipped after the first bad word.
    bad |= refusedWord(validate_ip(VALIDATE_IPV4_ADDRESS, word(setarrayconfig_p, 1)) == 0,
                       "Invalid IP address specified.");
    bad |= refusedWord(validate_ip(VALIDATE_IPV4_NETMASK, word(setarrayconfig_p, 2)) == 0,
                       "Invalid Subnetmask specified.");
    bad |= refusedWord(validate_ip(VALIDATE_IPV4_GATEWAY, word(setarrayconfig_p, 3)) == 0,
                       "Invalid Gateway IP specified.");
    return bad ? VELMAR_ERR_SYNTAX : VELMAR_OK;
}

VelmarStatus checkGroup() {
    bool bad = refusedWord(validName(word(setarrayconfig_q, 0), kGroupNameMax),
                           "Invalid group name, name should(54 or fewer letters, numbers, or hyphens). First "
                           "character must be a letter or number.");
    bad |= refusedWord(validate_ip(VALIDATE_IPV4_ADDRESS, word(setarrayconfig_q, 1)) == 0,
                       "Invalid IP address specified.");
    bad |= refusedWord(IsValidPassWord(word(setarrayconfig_q, 2)) != 0,
                       "Invalid Password, password must have 3 to 16 letters or numbers and is case-sensitive.");
    // With an existing group there is no fourth word, so word would give an empty string and the
    // password check would wrongly refuse the command.
    if (newGroupWanted())
        bad |= refusedWord(IsValidPassWord(word(setarrayconfig_q, 3)) != 0,
                           "Invalid Admin Password, admin password must have 3 to 16 letters or numbers and is "
                           "case-sensitive.(required when -e 0");
    return bad ? VELMAR_ERR_SYNTAX : VELMAR_OK;
}

// How a refused blade action is reported; the answer is the command's status.
VelmarStatus refused(uint32_t rc, const velmar::storagearray::Blade &blade) {
    if (rc == PLAT_ERR_LOCKDOWN) {
        const char *where = mms_blade_clt_to_str(&blade.loc);
        VelmarError("Lockdown Mode enabled. Unable to apply any changes to slot %s.", where != nullptr ? where : "");
        return rc;
    }
    if (VelmarIsPrivilegeStatus(rc)) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    // Zero means that nothing was printed, so the caller still has to report the failure and
    // return its own status.
    return 0;
}

// Kept apart from the status because VELMAR_OK alone can't tell a finished command from one that
// still has to configure the member.
enum class FabricStep { kDone, kGoOn };

// The fabric step: selects the data fabric; kGoOn when the member and group step follows.
VelmarStatus selectFabric(const velmar::storagearray::Blade &blade, velmar::storagearray::Record &record,
                          FabricStep &next) {
    // Needs at least one -f value; the caller tests the count before it calls.
    const char *letter = setarrayconfig_f->sval[0];
    const bool withMember = setarrayconfig_n->count > 0;
    uint32_t fabric = 0;
    if (textkit::equalNoCase(letter, "A")) fabric = BM_ARRAY_FABRIC_A;
    else if (textkit::equalNoCase(letter, "B")) fabric = BM_ARRAY_FABRIC_B;
    else return syntax();
    next = FabricStep::kGoOn;
    // The blade isn't asked to select a fabric it already uses. With -n the command moves straight
    // on to the member step; without it there is nothing left to do, and the caller gets a status
    // other than VELMAR_OK.
    if (record->config.fabric == fabric) {
        if (withMember) return VELMAR_OK;
        VelmarPrint("%s", "");
        VelmarPrint("Fabric-%s is already configured.", letter);
        VelmarPrint("No modifications detected and no changes have been applied.");
        VelmarPrint("%s", "");
        return VELMAR_ERR_SYNTAX;
    }
    if (fabric == BM_ARRAY_FABRIC_A) {
        int revision = 0;
        // A revision of 0 counts as unread, just like a failed call. Either one only prints a
        // warning and lets the selection continue; revision 1 is what stops it.
        if (ZHCReadMidPlaneRevision(&revision) != 0 || revision == 0) {
            VelmarPrint("\n**WARNING: unable to read Midplane Version\n\n");
        } else if (revision == kOldMidplane) {
            VelmarError("P9100t Midplane must be upgraded to support 10Gb on Fabric-A");
            return VELMAR_ERR_SYNTAX;
        }
    }
    // Runs before the blade action, so a fabric with no suitable I/O module leaves the blade's
    // setting unchanged.
    switch (IsValidFabric(letter)) {
    case kFabricUsable: break;
    case kFabricEmpty: VelmarError("IOMs not installed on selected fabric-%s", letter); return VELMAR_ERR_SYNTAX;
    case kFabricNotKR:
        VelmarError("The IOMs installed on Fabric-%s do not support 10Gb Ethernet", letter);
        return VELMAR_ERR_SYNTAX;
    default:
        // The fabric's I/O modules could not be read: nothing is changed.
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    const uint32_t rc =
        bm_blade_actions(blade.slot, BM_ACTION_ARRAY_FABRIC, VelmarGetSidValue(), &fabric, sizeof fabric);
    if (rc != 0) {
        // A lockdown or privilege answer has its message printed by refused; only other codes
        // reach the trace and the general failure message.
        if (VelmarStatus s = refused(rc, blade); s != 0) return s;
        velmar::traceFailure("setarraycfg", kSource, __LINE__, rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
    if (!withMember) {
        VelmarPrint("%s", "");
        VelmarPrint("Fabric-%s configured successfully", letter);
        VelmarPrint("%s", "");
        next = FabricStep::kDone;
        return VELMAR_OK;
    }
    // The fabric change may have altered what the blade reports, so the record is read again. It
    // is passed by reference, so the caller's configure call judges the fresh state and not the
    // one from before the change.
    record = velmar::storagearray::readRecord(blade.slot);
    if (!record) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    return VELMAR_OK;
}

// The member and group step: checks the words and starts the array's first configuration.
VelmarStatus configure(const velmar::storagearray::Blade &blade, const StorageArrayConfig &current) {
    // An -f without -n has already ended in selectFabric, so this catches a command that gives
    // neither option.
    if (setarrayconfig_n->count == 0) return syntax();
    if (VelmarStatus s = checkMember(); s != VELMAR_OK) return s;
    if (setarrayconfig_g->count == 0) return syntax();
    if (VelmarStatus s = checkGroup(); s != VELMAR_OK) return s;
    // A first configuration is allowed while the array has no member name, or when its state shows
    // that an earlier one never started or failed. Otherwise the existing settings stay untouched.
    const bool mayConfigure = current.memberName[0] == '\0' || current.state == BM_ARRAY_STATE_NOT_STARTED ||
                              current.state == BM_ARRAY_STATE_FAILED;
    if (!mayConfigure || word(setarrayconfig_p, 0)[0] == '\0') {
        VelmarError("This storage array is already configured. See the Array's User Guide to change these settings.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    WipedRequest request;
    StorageArrayConfigRequest &r = request.block;
    // Fills the address bytes from words that checkMember and checkGroup have already validated. A
    // failure here returns before anything is sent.
    if (GetIPv4FromString(r.memberIp, word(setarrayconfig_p, 1)) != 0 ||
        GetIPv4FromString(r.memberMask, word(setarrayconfig_p, 2)) != 0 ||
        GetIPv4FromString(r.memberGateway, word(setarrayconfig_p, 3)) != 0 ||
        GetIPv4FromString(r.groupIp, word(setarrayconfig_q, 1)) != 0) {
        VelmarError("One of the IP value is not valid");
        return VELMAR_ERR_SYNTAX;
    }
    textkit::copyBounded(r.memberName, sizeof r.memberName, word(setarrayconfig_p, 0));
    textkit::copyBounded(r.groupName, sizeof r.groupName, word(setarrayconfig_q, 0));
    textkit::copyBounded(r.groupPassword, sizeof r.groupPassword, word(setarrayconfig_q, 2));
    // The admin password and the flag go together: for an existing group neither is set, and the
    // blade receives the zeroed values.
    if (newGroupWanted()) {
        textkit::copyBounded(r.adminPassword, sizeof r.adminPassword, word(setarrayconfig_q, 3));
        r.newGroup = 1;
    }
    const uint32_t rc = bm_blade_actions(blade.slot, BM_ACTION_ARRAY_CONFIG, VelmarGetSidValue(), &r, sizeof r);
    if (rc == 0) {
        VelmarPrint("Storage array-%d configuration was initiated successfully. It may take several minutes to "
                    "complete.",
                    static_cast<int>(blade.slot));
        return VELMAR_OK;
    }
    if (VelmarStatus s = refused(rc, blade); s != 0) return s;
    // The blade refused the request: a failure, with the platform's answer.
    velmar::traceFailure("setarraycfg", kSource, __LINE__, rc);
    VelmarPrint("!!!!! FAILED TO UPDATE CONFIGURATION !!!!!");
    return rc;
}

} // namespace

extern "C" {

void **VelmarSetArrayConfigInit(void) { return setarrayconfig_options.build(); }

void VelmarSetArrayConfigUninit(void **table) { setarrayconfig_options.release(table); }

// Returns 0 for a digit, 1 for a lower-case letter, 2 for an upper-case letter and 4 for
// everything else, including null and an empty string. Since 0 is a good answer here, callers must
// compare with 4 instead of testing for zero.
int IsValidFirstLetter(const char *text) {
    if (text == nullptr) return 4;
    const char c = text[0];
    if (c >= '0' && c <= '9') return 0;
    if (c >= 'A' && c <= 'Z') return 2;
    if (c >= 'a' && c <= 'z') return 1;
    return 4;
}

// The first-letter test also rejects null and empty text, so the loop can read the pointer freely.
// Thus a-1 gives 1, while -a and a_b give 0.
int IsValidName(const char *text) {
    if (IsValidFirstLetter(text) == 4) return 0;
    for (const char *p = text; *p != '\0'; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-') return 0;
    return 1;
}

// Both ends of the range are allowed: 3 and 16 characters pass, 2 and 17 fail. Unlike a name, a
// password can't contain a hyphen.
int IsValidPassWord(const char *text) {
    if (text == nullptr) return 0;
    const size_t n = std::strlen(text);
    if (n < 3 || n > 16) return 0;
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) return 0;
    return 1;
}

int GetIPv4FromString(uint8_t *out, const char *text) {
    int a = 0, b = 0, c = 0, d = 0;
    if (out == nullptr || text == nullptr || std::sscanf(text, "%i.%i.%i.%i", &a, &b, &c, &d) < 4) return -1;
    out[0] = static_cast<uint8_t>(a);
    out[1] = static_cast<uint8_t>(b);
    out[2] = static_cast<uint8_t>(c);
    out[3] = static_cast<uint8_t>(d);
    return 0;
}

int IsKRType(uint32_t type) { return type == 2 || type == 3 || type == 4 || type == 15 || type == 16 ? 1 : 0; }

// Fabric A uses entries 0 and 1 of the record, fabric B entries 2 and 3. One suitable module is
// enough: types 0 and 2 give usable, 0 and 5 give not KR, and 0 and 0 give empty. Other letters
// aren't refused here, so the caller checks the letter first, as selectFabric does.
int IsValidFabric(const char *letter) {
    if (letter == nullptr || letter[0] == '\0') return kFabricNoLetter;
    IomFabricInfoRecord record{};
    if (iom_get_fabric_info(&record) != 0) return kFabricUnreadable;
    size_t first = 0;
    if (textkit::equalNoCase(letter, "A")) first = 0;
    else if (textkit::equalNoCase(letter, "B")) first = 2;
    else return kFabricUsable;
    const uint32_t one = record.slot[first].type, two = record.slot[first + 1].type;
    if (one == 0 && two == 0) return kFabricEmpty;
    return IsKRType(one) != 0 || IsKRType(two) != 0 ? kFabricUsable : kFabricNotKR;
}

VelmarStatus VelmarSetArrayConfig(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetArrayConfigInit, VelmarSetArrayConfigUninit);
    if (!table) return VELMAR_ERR_NO_MEMORY;
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (argc < kFewestWords) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The table declares -m as optional, so the parser accepts a command without it and the
    // requirement is enforced here.
    if (setarrayconfig_m->count == 0) return syntax();
    velmar::storagearray::Blade blade;
    if (VelmarStatus s =
            velmar::storagearray::select(setarrayconfig_m->sval[0], velmar::storagearray::Rules::kChange, blade);
        s != VELMAR_OK)
        return s;
    if (VelmarStatus s = checkCombination(); s != VELMAR_OK) return s;
    // Stands before the record is read and before either blade action, so a caller without the
    // server right changes nothing.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_SERVER_ADMIN) == 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    velmar::storagearray::Record record = velmar::storagearray::readRecord(blade.slot);
    if (!record) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    if (setarrayconfig_f->count > 0) {
        FabricStep next = FabricStep::kGoOn;
        // Returning s covers both endings: an error from the fabric step, or VELMAR_OK when -f was
        // given alone and has been carried out.
        if (VelmarStatus s = selectFabric(blade, record, next); s != VELMAR_OK || next == FabricStep::kDone) return s;
    }
    // The record is dereferenced only now because selectFabric may have replaced it; a reference
    // to its config taken earlier could be left dangling.
    return configure(blade, record->config);
}

VelmarStatus VelmarSetArrayConfigHelp(void) {
    velmar::printHelpHead("setarraycfg");
    VelmarPrint("    velmar setarraycfg -m <module> -n <member_name> <member_ip> <member_mask> \\");
    VelmarPrint("        <member_gateway> -e 0|1 -g <group_name> <group_ip> <group_password> \\");
    VelmarPrint("        [<admin_password>] [-f A|B]");
    VelmarPrint("%s", "");
    VelmarPrint("    velmar setarraycfg -f A|B");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    // The slot numbers depend on the chassis type; on a chassis that is neither kind, no list of
    // values is printed.
    if (IsBladeEnclosure()) VelmarPrint("     server-<n>: where n = 1 to 8 and 9 to 16");
    else if (IsSledChassis()) VelmarPrint("     server-<n> : where n = 1, 3");
    VelmarPrint("-n : <member_name> <member_ip> <member_mask> <member_gateway>");
    VelmarPrint("     Member name of the storage array, then its IP address, subnet mask and gateway");
    VelmarPrint("     as dotted decimal strings");
    VelmarPrint("-e : 0|1, 0 creates a new group, 1 uses an existing group");
    VelmarPrint("-g : <group_name> <group_ip> <group_password> [<admin_password>]");
    VelmarPrint("     Group name, group IP address, group password and the administrator password");
    VelmarPrint("     (administrator password required when '-e 0')");
    VelmarPrint("-f : A|B, Select Fabric to be used for data I/O.");
    VelmarPrint("     Options are Fabric A (LOM port) or Fabric B (Mezz port). Fabric B is default.");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Configure the member settings of server-1 with a new group and fabric A");
    VelmarPrint("   velmar setarraycfg -m server-1 -n member1 192.168.0.10 255.255.255.0 192.168.0.1 -e 0 \\");
    VelmarPrint("       -g group1 192.168.0.20 <group_password> <admin_password> -f A\n");
    VelmarPrint("- Configure the member settings of server-1 with an existing group and fabric B");
    VelmarPrint("   velmar setarraycfg -m server-1 -n member1 192.168.0.10 255.255.255.0 192.168.0.1 -e 1 \\");
    VelmarPrint("       -g group1 192.168.0.20 <group_password> -f B\n");
    VelmarPrint("- Select fabric A for the data I/O of server-3");
    VelmarPrint("   velmar setarraycfg -m server-3 -f A\n");
    return VELMAR_OK;
}

} // extern "C"
