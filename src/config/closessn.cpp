// closessn: closes other users' sessions (one by its displayed id, all of a user, or all), never the caller's.
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config_common.h"
#include "session_mgr.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using velmar::cfgcmd::privilegeError;
using velmar::cfgcmd::syntaxError;

extern "C" {

// Carries one closessn command from its options to the closed sessions. The handler accepts
// exactly one of the three selectors, checks the configuration privilege, then fetches the session
// list as a single text and walks its numbered entries. The selectors are read from the option
// variables, so parsing has to come first. An id is matched in its hashed, displayed form, while
// closing uses the numeric sid from the same entry.
void **VelmarClosessnInit(void);
void VelmarClosessnUninit(void **table);

} // extern "C"

// Each option may be absent as far as the parser is concerned; the handler itself enforces that
// exactly one is given.
#define CLOSESSN_OPTIONS(OPT)                                                                                          \
    OPT(arg_lit, closessn_a, arg_lit0("a", nullptr, nullptr))                                                          \
    OPT(arg_str, closessn_i, arg_str0("i", nullptr, nullptr, "ssn id"))                                                \
    OPT(arg_str, closessn_u, arg_str0("u", nullptr, nullptr, "username"))
VELMAR_OPTION_TABLE(closessn, CLOSESSN_OPTIONS, 20)

namespace {

constexpr uint32_t kListSize = 4096;
constexpr int kMaxSessions = 32;

// Entry fields are keyed by name plus number: prefix "sid" with n = 3 looks up "sid3". The result
// is returned as a string, so it outlives the local buffer.
std::string valueOf(const char *list, const char *prefix, int n) {
    char key[64], value[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    parseValueFromList(list, key, value, sizeof value);
    return value;
}

} // namespace

extern "C" {

void **VelmarClosessnInit(void) { return closessn_options.build(); }

void VelmarClosessnUninit(void **table) { closessn_options.release(table); }

VelmarStatus VelmarClosessn(int argc, char **argv) {
    velmar::OptionTable table(VelmarClosessnInit, VelmarClosessnUninit);
    if (argv == nullptr || !table) {
        velmar::traceAssert("closessn", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool all = closessn_a->count > 0, byId = closessn_i->count > 0, byUser = closessn_u->count > 0;
    // The flags are summed: no option gives 0 and -a with -u gives 2, both refused. A user name of
    // "*" is refused too, leaving -a as the one way to select everybody.
    if (int(all) + int(byId) + int(byUser) != 1 || (byUser && std::strcmp(closessn_u->sval[0], "*") == 0))
        return syntaxError();
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) return privilegeError();

    // Starts empty, so a successful read that fills in nothing skips the walk and ends in a "not
    // found" message.
    char list[kListSize] = "";
    if (VelmarStatus rc = GetProperty("SESSION", "SessionInfo", sizeof list, list); rc != 0) return rc;

    int closed = 0;
    if (list[0] != '\0') {
        char text[32];
        parseValueFromList(list, "numberOfSessions", text, sizeof text);
        // Bounds the walk whatever the list reports: "40" becomes 32, and "0" means no pass at
        // all.
        const int count = std::min<int>(static_cast<uint16_t>(std::atoi(text)), kMaxSessions);
        const uint32_t own = VelmarGetSidValue();
        for (int n = 1; n <= count; ++n) {
            const std::string number = valueOf(list, "sid", n);
            const uint32_t sid = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10));
            if (byId) {
                char shown[32];
                // An entry whose id cannot be hashed is skipped, not treated as an error.
                if (ssn_hashsidstr(shown, sizeof shown, number.c_str()) != 0 ||
                    std::strcmp(shown, closessn_i->sval[0]) != 0)
                    continue;
                // Tested only after the id matched, so naming one's own session gets this specific
                // refusal.
                if (sid == own) {
                    VelmarError("Closing the executing session is not permitted.");
                    return VELMAR_ERR_FAILED;
                }
                ssn_close(sid);
                VelmarPrint("Session(s) successfully closed");
                return VELMAR_OK;
            }
            // With -a or -u the caller's session is passed over silently and not counted.
            if (sid == own) continue;
            if (byUser && valueOf(list, "username", n) != closessn_u->sval[0]) continue;
            ssn_close(sid);
            ++closed;
        }
    }
    // Only -a and -u get here with a count; -i returns from inside the loop.
    if (closed > 0) {
        VelmarPrint("Session(s) successfully closed");
        return VELMAR_OK;
    }
    // Also reached when the sole match was the caller's own session under -a or -u.
    if (byUser) VelmarError("Unable to find session for user %s from current session list.", closessn_u->sval[0]);
    else if (byId) VelmarError("Unable to find session ID %s from current session list.", closessn_i->sval[0]);
    else VelmarError("Unable to find any session to close.");
    return VELMAR_ERR_FAILED;
}

VelmarStatus VelmarClosessnHelp(void) {
    velmar::printHelpHead("closessn");
    VelmarPrint("velmar closessn -a");
    VelmarPrint("velmar closessn -i <session_ID>");
    VelmarPrint("velmar closessn -u <username>\n");
    VelmarPrint("NOTE: Session executing this command can not be closed.");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-a : all sessions are closed");
    VelmarPrint("-i : <session_ID> : ID of session to close");
    VelmarPrint("-u : <username> : username of session(s) to close");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Close session 1234.");
    VelmarPrint("  velmar closessn -i 1234\n");
    VelmarPrint("- Close all sessions for user root.");
    VelmarPrint("  velmar closessn -u root\n");
    VelmarPrint("- Close all sessions.");
    VelmarPrint("  velmar closessn -a\n");
    return VELMAR_OK;
}

} // extern "C"
