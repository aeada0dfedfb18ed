// The user groups: the controller's user slots (cfgUserAdmin) and the fields of the certificate signing
// request (cfgZulSecurity) with the length and character rules of its fields.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "cfg_mgr.h"
#include "groups.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::cfgRead;
using cfgwrite::CheckOnly;
using cfgwrite::Effect;
using cfgwrite::PlainWrite;
using cfgwrite::Tail;
using cfgwrite::WriteList;
using textkit::equalNoCase;

constexpr const char *kBlankEntry =
    "The specified value is not allowed to be configured if the user name\nor password is blank.";

// ---------------------------------------------------------------- cfgUserAdmin

std::string dec(long long v) { return std::to_string(v); }

// The slot number n is used in three ways: as the ID itself, less one for the session calls, and
// as a suffix of the stored keys. For slot 3 the session index is 2 and the name is read from
// "ZHC_USER_NAME_3".
uint32_t readUserAdmin(const ReadArgs &a, std::string &out) {
    const std::string &key = a.key;
    const int32_t n = a.index;
    uint32_t sid = VelmarGetSidValue();
    if (equalNoCase(key, "ZHC_USER_ID")) {
        out = dec(n);
        return 0;
    }
    using SsnGet = uint32_t (*)(uint32_t, uint32_t, char *, uint32_t);
    // A null pointer means that the key is not one of the three SNMPv3 settings, which are read
    // from the session service instead of the stored keys.
    SsnGet snmp = nullptr;
    if (equalNoCase(key, "ZHC_USER_SNMPv3_ENABLED")) snmp = ssn_get_snmpv3enable;
    else if (equalNoCase(key, "ZHC_USER_SNMPv3_AUTH_TYPE")) snmp = ssn_get_snmpv3authtype;
    else if (equalNoCase(key, "ZHC_USER_SNMPv3_PRIV_TYPE")) snmp = ssn_get_snmpv3privtype;
    if (snmp) {
        char buf[cfg::kValueSize] = {};
        uint32_t s = snmp(sid, static_cast<uint32_t>(n - 1), buf, sizeof buf);
        out = buf;
        return s;
    }
    if (equalNoCase(key, "Enabled")) {
        std::string stored;
        uint32_t s = cfgRead("ZHC_USER_PRIVILEGE_" + dec(n), stored);
        // The switch is the lowest bit of the stored privilege mask, read as hexadecimal: "0x1ff"
        // gives "1" and "0x1fe" gives "0". An empty text counts as 0 and so reads as off.
        out = (std::strtoul(stored.c_str(), nullptr, 16) & 1u) ? "1" : "0";
        return s;
    }
    return cfgRead(key + "_" + dec(n), out);
}

// The entry checks of the user settings that need a named user with a password.
uint32_t NeedNamedUser(const Request &r) {
    std::string name;
    // A failed name read is returned as it is, without the blank-entry message, because nothing is
    // then known about the slot.
    if (uint32_t s = userName(r.index, name); s != 0) return s;
    if (name.empty() || ssn_password_exists(r.sid, r.zindex) != 1) {
        VelmarError("%s", kBlankEntry);
        return VELMAR_ERR_REFUSED_STATE;
    }
    return 0;
}

// Only the digits 0 to 9 pass, so a sign, a space or an empty value is rejected.
bool IsDecimal(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}
bool IsHexValue(std::string_view v) {
    // The length test asks for at least one digit after the prefix: "0x" is rejected and "0x1"
    // accepted.
    if (v.size() < 3 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X')) return false;
    for (char c : v.substr(2))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Builds the text that WriteList takes: slot 3 with sessionEnabled and "1" gives
// "slotLocation=3,sessionEnabled=1".
std::string UserList(uint16_t n, const char *field, const std::string &value) {
    return "slotLocation=" + std::to_string(n) + "," + field + "=" + value;
}

uint32_t WriteUser(Request &r) {
    // The branches leave their result in s and meet at the end, where duplicates and the common
    // ending are handled once. Session calls take r.zindex, while userName and UserList take
    // r.index; the two must not be swapped.
    uint32_t s = 0;
    if (equalNoCase(r.key, "ZHC_USER_NAME")) {
        // Writing an empty name deletes the user of the slot.
        if (r.value.empty()) {
            s = Effect([&] { return ssn_del_user(r.sid, r.zindex, 1, r.value.c_str()); });
        } else {
            uint32_t other = 0;
            // a user keeps its own name: only another slot holding the name is a duplicate
            if (ssn_find_user(r.value.c_str(), &other) != 0 && other != r.zindex) s = PLAT_ERR_SSN_USER_EXISTS;
            else s = Effect([&] { return ssn_set_username(r.sid, r.zindex, r.value.c_str()); });
        }
    } else if (equalNoCase(r.key, "ZHC_USER_PASSWORD")) {
        std::string name;
        if (userName(r.index, name) == 0 && name.empty()) {
            VelmarError("%s", kBlankEntry);
            s = VELMAR_ERR_REFUSED_STATE;
        } else if (r.value.find(' ') != std::string::npos) {
            VelmarError("The password contains invalid characters.");
            s = VELMAR_ERR_REFUSED_STATE;
        } else {
            // the platform ends the pending forced change with this write, so ask before it
            const bool forced = cfg_forced_password_change_needed(r.sid) != 0;
            s = Effect([&] { return ssn_set_password(r.sid, r.zindex, r.value.c_str()); });
            // DHCP is switched on only after a real, successful write that ended a forced password
            // change, and not on a sled chassis. If that step fails a message is printed but s
            // stays 0, because the password itself has been changed.
            if (s == 0 && forced && !CheckOnly() && !IsSledChassis()) {
                if (SetProperty("NIC", "NicCfgInfo", "NETWORK_NIC_dhcp_enable=1") != 0)
                    VelmarError("%s", VELMAR_MSG_FAILED);
            }
        }
    } else if (equalNoCase(r.key, "Enabled") || equalNoCase(r.key, "ZHC_USER_SNMPv3_ENABLED")) {
        const bool snmp = equalNoCase(r.key, "ZHC_USER_SNMPv3_ENABLED");
        // Switching on with 1 needs a user with a name and a password; 0 does not, so a blank slot
        // can still be switched off.
        if (equalNoCase(r.value, "1")) s = NeedNamedUser(r);
        else if (equalNoCase(r.value, "0") ||
                 (snmp && (equalNoCase(r.value, "enabled") || equalNoCase(r.value, "disabled"))))
            s = 0;
        else {
            VelmarError("%s", cfgwrite::kInvalidValue);
            s = VELMAR_ERR_REFUSED_STATE;
        }
        if (s == 0) {
            if (snmp) s = Effect([&] { return ssn_set_snmpv3enable(r.sid, r.zindex, r.value.c_str()); });
            else s = WriteList("SESSION", "UserInfo", UserList(r.index, "sessionEnabled", r.value));
        }
    } else if (equalNoCase(r.key, "ZHC_USER_PRIVILEGE")) {
        s = NeedNamedUser(r);
        // The blank-entry check has gone first, so the form of the number matters only for a
        // complete user. Both "511" and "0x1ff" pass and are handed on as typed.
        if (s == 0 && !IsDecimal(r.value) && !IsHexValue(r.value)) s = VELMAR_ERR_SYNTAX;
        if (s == 0) s = WriteList("SESSION", "PrivilegeInfo", UserList(r.index, "zhc_priv", r.value));
    } else if (equalNoCase(r.key, "ZHC_USER_SNMPv3_AUTH_TYPE") || equalNoCase(r.key, "ZHC_USER_SNMPv3_PRIV_TYPE")) {
        s = NeedNamedUser(r);
        if (s == 0) {
            // One list serves both the authentication and the privacy key, so this test alone does
            // not tell which word suits which of them.
            static constexpr std::string_view kWords[] = {"aes", "des", "md5", "sha", "none"};
            bool ok = r.value == "0" || r.value == "1" || r.value == "2";
            for (std::string_view w : kWords) ok = ok || equalNoCase(r.value, w);
            if (!ok) s = VELMAR_ERR_SYNTAX;
        }
        if (s == 0) {
            const bool auth = equalNoCase(r.key, "ZHC_USER_SNMPv3_AUTH_TYPE");
            s = Effect([&] {
                return auth ? ssn_set_snmpv3authtype(r.sid, r.zindex, r.value.c_str())
                            : ssn_set_snmpv3privtype(r.sid, r.zindex, r.value.c_str());
            });
        }
    } else {
        // A key without a rule here writes nothing and returns 0 without passing through Tail.
        return 0;
    }
    // This catches the duplicate found by the search above as well as the same status from a
    // session call, and returns its own code directly instead of going through Tail.
    if (s == PLAT_ERR_SSN_USER_EXISTS) {
        VelmarError("The specified user already exists. Duplicate user names are not allowed.");
        return VELMAR_ERR_DUPLICATE_USER;
    }
    return Tail(r, s);
}

// ---------------------------------------------------------------- cfgZulSecurity

uint32_t WriteZulSecurity(Request &r) {
    const std::string group(r.group), key(r.key);
    uint32_t minLen = 0, maxLen = 0;
    // Length is checked first, then characters, then the form of the address. Only a refusal stops
    // the write, so a field without a row in the tables passes on to PlainWrite.
    if (VelmarCheckPropLength(group.c_str(), key.c_str(), r.value.c_str(), &minLen, &maxLen) ==
        VELMAR_ERR_REFUSED_STATE) {
        VelmarError("The length of the value is invalid. Permitted length is less than %d.", static_cast<int>(maxLen));
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    if (VelmarCheckValidChars(group.c_str(), key.c_str(), r.value.c_str()) == VELMAR_ERR_REFUSED_STATE) {
        VelmarError("%s", cfgwrite::kInvalidValue);
        return Tail(r, VELMAR_ERR_REFUSED_STATE);
    }
    // CSR_email has no row in the character table and is judged here instead. An empty address
    // skips the test, so the field can be cleared.
    if (equalNoCase(r.key, "CSR_email") && !r.value.empty() && IsValidEmailAddr(r.value.c_str()) == 0)
        return Tail(r, VELMAR_ERR_SYNTAX);
    return PlainWrite(r);
}

} // namespace

uint32_t userName(uint16_t n, std::string &name) {
    // The buffer starts zeroed and is copied to name even when the read fails, so callers must
    // look at the status before they take an empty name for a free slot.
    char buf[VELMAR_CFG_VALUE_SIZE] = {0};
    const uint32_t s = VelmarGetConfigGetPropertyValue("cfgUserAdmin", "ZHC_USER_NAME", n, 0, buf, sizeof buf);
    name = buf;
    return s;
}

constinit const GroupBehaviour kUserAdmin{.read = readUserAdmin, .write = WriteUser};

constinit const GroupBehaviour kZulSecurity{.write = WriteZulSecurity};

} // namespace velmar::cfggroup

bool VelmarConfigIsUserOnePasswordLine(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "config") != 0) return false;
    bool group = false, object = false, index = false;
    // Each word is looked at together with the one after it, so the three options may come in any
    // order. The bound i + 1 < argc keeps next inside the arguments. The index must be exactly
    // "1"; "01" does not count.
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view word = argv[i], next = argv[i + 1];
        if (word == "-g" && textkit::equalNoCase(next, "cfgUserAdmin")) group = true;
        if (word == "-o" && textkit::equalNoCase(next, "cfgUserAdminPassword")) object = true;
        if (word == "-i" && next == "1") index = true;
    }
    return group && object && index;
}

namespace {

// The length and character rules of the signing-request fields, one block per group.
struct CsrLengthRow {
    // Both limits are inclusive, and 0xFFFFFFFF in either switches that limit off. A row with a
    // null key ends the list.
    const char *key;
    uint32_t minLen;
    uint32_t maxLen;
};
struct CsrLengthBlock {
    const char *group;
    const CsrLengthRow *rows;
};
struct CsrCharRow {
    const char *key;
    // These three numbers and the text in further go unchanged to ZulCheckIfValidChars.
    uint32_t upper;
    uint32_t lower;
    uint32_t digits;
    char further[100];
};
struct CsrCharBlock {
    const char *group;
    const CsrCharRow *rows;
};

constexpr CsrLengthRow kCsrLengthRows[] = {
    {"CSR_cn", 0, 64}, {"CSR_o", 0, 64},     {"CSR_ou", 0, 64}, {"CSR_l", 0, 128},
    {"CSR_s", 0, 128}, {"CSR_email", 0, 64}, {nullptr, 0, 0},
};
constexpr CsrLengthBlock CsrLengthTable[] = {{"cfgZulSecurity", kCsrLengthRows}, {nullptr, nullptr}};

constexpr CsrCharRow kCsrCharRows[] = {
    {"CSR_cn", 1, 1, 1, "-_."}, {"CSR_o", 1, 1, 1, "-_. "}, {"CSR_ou", 1, 1, 1, "-_. "},
    {"CSR_l", 1, 1, 1, " "},    {"CSR_s", 1, 1, 1, " "},    {nullptr, 0, 0, 0, ""},
};
constexpr CsrCharBlock CsrCharRuleTable[] = {{"cfgZulSecurity", kCsrCharRows}, {nullptr, nullptr}};

} // namespace

uint32_t VelmarCheckValidChars(const char *group, const char *key, const char *value) {
    // A missing argument gives VELMAR_ERR_FAILED, not a refusal, so callers can tell the two
    // apart.
    if (group == nullptr || key == nullptr || value == nullptr) return VELMAR_ERR_FAILED;
    for (const CsrCharBlock *b = CsrCharRuleTable; b->group != nullptr; ++b) {
        if (!textkit::equalNoCase(b->group, group)) continue;
        for (const CsrCharRow *r = b->rows; r->key != nullptr; ++r)
            if (textkit::equalNoCase(r->key, key))
                return ZulCheckIfValidChars(value, r->upper, r->lower, r->digits, r->further);
        // A group that is listed but has no row for the key is accepted, just like a group that is
        // not listed at all.
        return 0;
    }
    return 0;
}

uint32_t VelmarCheckPropLength(const char *group, const char *key, const char *value, uint32_t *minLen,
                               uint32_t *maxLen) {
    if (group == nullptr || key == nullptr || value == nullptr) return VELMAR_ERR_FAILED;
    // The length is counted in bytes, so a character outside ASCII in UTF-8 takes up more than
    // one. A CSR_ou of 64 bytes passes and one of 65 is refused.
    const size_t len = std::strlen(value);
    for (const CsrLengthBlock *b = CsrLengthTable; b->group != nullptr; ++b) {
        if (!textkit::equalNoCase(b->group, group)) continue;
        for (const CsrLengthRow *r = b->rows; r->key != nullptr; ++r) {
            if (!textkit::equalNoCase(r->key, key)) continue;
            const bool low = r->minLen != 0xFFFFFFFFu && len < r->minLen;
            const bool high = r->maxLen != 0xFFFFFFFFu && len > r->maxLen;
            if (low || high) {
                // The limits are handed back only with a refusal, and either pointer may be null.
                // On any other result the caller's variables keep their values.
                if (minLen != nullptr) *minLen = r->minLen;
                if (maxLen != nullptr) *maxLen = r->maxLen;
                return VELMAR_ERR_REFUSED_STATE;
            }
        }
    }
    return 0;
}
