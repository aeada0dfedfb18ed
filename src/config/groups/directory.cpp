// The directory groups: Active Directory, its standard-schema role groups, generic LDAP and its role groups.
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "cfg_mgr.h"
#include "dir_auth.h"
#include "groups.h"
#include "velmar.h"
#include "velmar_output.h"
#include "velmar_prop.h"

namespace velmar::cfggroup {
namespace {

using cfg::cfgRead;
using cfgwrite::Effect;
using cfgwrite::PlainWrite;
using cfgwrite::SetByNameChecked;
using cfgwrite::Suffixed;
using cfgwrite::Tail;
using cfgwrite::WriteKey;
using textkit::equalNoCase;

// ---------------------------------------------------------------- cfgActiveDirectory

uint32_t readActiveDirectory(const ReadArgs &a, std::string &out) {
    // Both switches live in one bitmask property, and the instance number selects which is read.
    // writeActiveDirectory uses the same numbers, 1 for AD_SCL_enable and 2 for AD_SSO_enable, so
    // they must stay in step.
    uint32_t instance = 0;
    if (equalNoCase(a.key, "AD_SCL_enable")) instance = 1;
    else if (equalNoCase(a.key, "AD_SSO_enable")) instance = 2;
    else return cfgRead(a.key, out);
    char buf[cfg::kValueSize] = {};
    uint32_t s = GetCfgmgrOptionProperty(instance, "AD_tfa_sso_enable_bitmask", buf, sizeof buf);
    out = buf;
    return s;
}

// Prints its own message, and callers return the status directly without going through Tail.
uint32_t refuseValue() {
    VelmarError("%s", cfgwrite::kInvalidValue);
    return VELMAR_ERR_INVALID_OBJECT;
}

uint32_t writeActiveDirectory(Request &r) {
    // Zero-filled, so if the call stores nothing the text is neither "1" nor "0", and an attempt
    // to switch an option on ends in refuseValue.
    char adEnable[512] = {0};
    GetCfgmgrProperty("AD_enable", adEnable, sizeof adEnable);
    const bool scl = equalNoCase(r.key, "AD_SCL_enable");
    if (scl || equalNoCase(r.key, "AD_SSO_enable")) {
        if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
        const uint32_t option = scl ? 1 : 2;
        if (r.value == "1") {
            // Switching on needs AD_enable to be "1". AD_SCL_enable then writes "0x1" to option 1
            // and AD_SSO_enable "0x2" to option 2.
            if (std::strcmp(adEnable, "1") == 0)
                return Tail(r, Effect([&] {
                                return SetCfgmgrOptionProperty(option, "AD_tfa_sso_enable_bitmask",
                                                               scl ? "0x1" : "0x2");
                            }));
            if (std::strcmp(adEnable, "0") == 0) {
                VelmarError("The object value can be enabled only when AD is Enabled.");
                return VELMAR_ERR_REFUSED_STATE;
            }
            return refuseValue();
        }
        // Switching off does not depend on adEnable, so an option can still be cleared while
        // Active Directory is disabled.
        if (r.value == "0")
            return Tail(r, Effect([&] { return SetCfgmgrOptionProperty(option, "AD_tfa_sso_enable_bitmask", "0"); }));
        return refuseValue();
    }
    if (equalNoCase(r.key, "AD_enable")) {
        if (r.value != "1" && r.value != "0") return refuseValue();
        return PlainWrite(r);
    }
    // Only the timeout is judged before the write; a value that passes is written like the
    // remaining keys.
    if (equalNoCase(r.key, "AD_timeout") && verifyAdTimeoutString(r.value.c_str()) != 0) return refuseValue();
    return PlainWrite(r);
}

// ---------------------------------------------------------------- cfgStandardSchema

uint32_t readStandardSchema(const ReadArgs &a, std::string &out) {
    // The index is appended without a separator, so index 3 of key K is read as K3. The writer's
    // "%i" suffix has to build the same name.
    return cfgRead(a.key + std::to_string(a.index), out);
}

uint32_t writeStandardSchema(Request &r) {
    const std::string key = Suffixed(r.key, "%i", r.index);
    // Leading zeros of a hexadecimal mask are dropped: "0x001f" becomes "0x1f" and "0x000" becomes
    // "0x0". Values of three characters or fewer, such as "0x0", are already short enough and stay
    // as they are.
    if (r.value.size() > 3 && r.value.compare(0, 2, "0x") == 0) {
        size_t p = 2;
        while (p < r.value.size() && r.value[p] == '0') ++p;
        r.value = p == r.value.size() ? std::string("0x0") : "0x" + r.value.substr(p);
    }
    return PlainWrite(r, key);
}

// ---------------------------------------------------------------- cfgLDAP

uint32_t writeLdap(Request &r) {
    // The bind password takes the protected write instead of the plain one used for the other
    // keys.
    if (equalNoCase(r.key, "GENLDAP_bind_passwd"))
        return Tail(r, SetByNameChecked(r.sid, CFG_WAIT_DEFAULT, velmar::cfgq::protectedWrite(), r.key, r.value));
    return PlainWrite(r);
}

// ---------------------------------------------------------------- cfgLDAPRoleGroup

bool isRoleKey(std::string_view key) {
    return equalNoCase(key, "GENLDAP_ROLE_dn") || equalNoCase(key, "GENLDAP_ROLE_privilege");
}

uint32_t readLdapRoleGroup(const ReadArgs &a, std::string &out) {
    // The index is answered from the request itself and nothing is read from the configuration.
    if (equalNoCase(a.key, "LDAP_Role_index")) {
        out = std::to_string(a.index);
        return 0;
    }
    // Role keys are stored per index with an underscore: GENLDAP_ROLE_dn at index 2 is
    // GENLDAP_ROLE_dn_2. Any other key reads as empty text with status 0.
    if (isRoleKey(a.key)) return cfgRead(a.key + "_" + std::to_string(a.index), out);
    out.clear();
    return 0;
}

uint32_t writeLdapRoleGroup(Request &r) {
    // The suffix must match the one in readLdapRoleGroup, or a written role would not be read
    // back.
    if (isRoleKey(r.key)) return Tail(r, WriteKey(Suffixed(r.key, "_%d", r.index), r.value));
    return PlainWrite(r);
}

} // namespace

constinit const GroupBehaviour kActiveDirectory{.read = readActiveDirectory, .write = writeActiveDirectory};

constinit const GroupBehaviour kStandardSchema{.read = readStandardSchema, .write = writeStandardSchema};

// Without a reader, values come straight from the configuration manager.
constinit const GroupBehaviour kLdap{.write = writeLdap};

constinit const GroupBehaviour kLdapRoleGroup{.read = readLdapRoleGroup, .write = writeLdapRoleGroup};

} // namespace velmar::cfggroup
