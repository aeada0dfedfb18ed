// closessn: closes other users' sessions (one by its displayed id, all of a user, or all), never the caller's.
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sec_common.h"
#include "session_mgr.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using velmar::sec::kRule;

extern "C" {

VELMAR_API struct arg_lit *closessn_a;
VELMAR_API struct arg_str *closessn_i;
VELMAR_API struct arg_str *closessn_u;
VELMAR_API struct arg_end *closessn_end;
VELMAR_API int closessn_numopt;

void **VelmarClosessnInit(void);
void VelmarClosessnUninit(void **table);

} // extern "C"

namespace {

constexpr uint32_t kListSize = 4096;
constexpr int kMaxSessions = 32;

std::string valueOf(const char *list, const char *prefix, int n) {
    char key[64], value[32];
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    parseValueFromList(list, key, value, sizeof value);
    return value;
}

} // namespace

extern "C" {

void **VelmarClosessnInit(void) {
    closessn_a = arg_lit0("a", nullptr, nullptr);
    closessn_i = arg_str0("i", nullptr, nullptr, "ssn id");
    closessn_u = arg_str0("u", nullptr, nullptr, "username");
    closessn_end = arg_end(20);
    void *const entries[] = {closessn_a, closessn_i, closessn_u, closessn_end};
    return velmar::sec::optionArray(entries, closessn_numopt);
}

void VelmarClosessnUninit(void **table) { velmar::sec::freeOptionArray(table, closessn_numopt); }

VelmarStatus VelmarClosessn(int argc, char **argv) {
    velmar::sec::OptionTable<VelmarClosessnUninit> table(VelmarClosessnInit());
    if (argv == nullptr || !table || arg_nullcheck(table.get()) != 0) {
        velmar::sec::traceError("closessn", __LINE__, "** ASSERT FAILED");
        return VELMAR_ERR_SYNTAX;
    }
    if (arg_parse(argc, argv, table.get()) > 0) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    const bool all = closessn_a->count > 0, byId = closessn_i->count > 0, byUser = closessn_u->count > 0;
    if (int(all) + int(byId) + int(byUser) != 1 || (byUser && std::strcmp(closessn_u->sval[0], "*") == 0)) {
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if ((VelmarGetPrivMask() & VELMAR_PRIV_CONFIG_ADMIN) == 0) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }

    char list[kListSize] = "";
    if (VelmarStatus rc = GetProperty("SESSION", "SessionInfo", sizeof list, list); rc != 0) return rc;

    int closed = 0;
    if (list[0] != '\0') {
        char text[32];
        parseValueFromList(list, "numberOfSessions", text, sizeof text);
        const int count = std::min<int>(static_cast<uint16_t>(std::atoi(text)), kMaxSessions);
        const uint32_t own = VelmarGetSidValue();
        for (int n = 1; n <= count; ++n) {
            const std::string number = valueOf(list, "sid", n);
            const uint32_t sid = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10));
            if (byId) {
                char shown[32];
                if (ssn_hashsidstr(shown, sizeof shown, number.c_str()) != 0 ||
                    std::strcmp(shown, closessn_i->sval[0]) != 0)
                    continue;
                if (sid == own) {
                    VelmarError("Closing the executing session is not permitted.");
                    return VELMAR_ERR_FAILED;
                }
                ssn_close(sid);
                VelmarPrint("Session(s) successfully closed");
                return VELMAR_OK;
            }
            if (sid == own) continue;
            if (byUser && valueOf(list, "username", n) != closessn_u->sval[0]) continue;
            ssn_close(sid);
            ++closed;
        }
    }
    if (closed > 0) {
        VelmarPrint("Session(s) successfully closed");
        return VELMAR_OK;
    }
    if (byUser) VelmarError("Unable to find session for user %s from current session list.", closessn_u->sval[0]);
    else if (byId) VelmarError("Unable to find session ID %s from current session list.", closessn_i->sval[0]);
    else VelmarError("Unable to find any session to close.");
    return VELMAR_ERR_FAILED;
}

VelmarStatus VelmarClosessnHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("closessn -- %s\n", "close a session");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar closessn -a");
    VelmarPrint("velmar closessn -i <session_ID>");
    VelmarPrint("velmar closessn -u <username>\n");
    VelmarPrint("NOTE: Session executing this command can not be closed.");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-a : all sessions are closed");
    VelmarPrint("-i : <session_ID> : ID of session to close");
    VelmarPrint("-u : <username> : username of session(s) to close");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Usage Examples:\n");
    VelmarPrint("- Close session 1234.");
    VelmarPrint("  velmar closessn -i 1234\n");
    VelmarPrint("- Close all sessions for user root.");
    VelmarPrint("  velmar closessn -u root\n");
    VelmarPrint("- Close all sessions.");
    VelmarPrint("  velmar closessn -a\n");
    return VELMAR_OK;
}

} // extern "C"
