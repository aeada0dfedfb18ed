// getssninfo: the active sessions as a table (displayed id, type, user, address, login time).
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "config_common.h"
#include "session_mgr.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

// Both options may be left out (arg_str0, arg_lit0), so each count must be tested before its value
// is used.
#define GETSSNINFO_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, getssninfo_u, arg_str0("u", nullptr, nullptr, "display session info associated with a user"))         \
    OPT(arg_lit, getssninfo_A, arg_lit0("A", nullptr, "do not display headers/labels"))
VELMAR_OPTION_TABLE(getssninfo, GETSSNINFO_OPTIONS, 20)

extern "C" {

// One column of the listing. keyPrefix followed by the session number forms the key in the list
// text, and width is a minimum, not a limit.
typedef struct SessionColumn {
    const char *header;
    const char *keyPrefix;
    uint32_t width;
} SessionColumn;

// The columns; the widths follow the last listing that found sessions, for the life of the process.
SessionColumn sessionTable[] = {
    {"SSNID", "sid", 6},
    {"Type", "ssntype", 6},
    {"User", "username", 6},
    {"IP Address", "ipaddr", 11},
    {"Login Date/Time", "time_auth", 19},
    {nullptr, nullptr, 0},
};

void **VelmarGetssninfoInit(void);
void VelmarGetssninfoUninit(void **table);

} // extern "C"

namespace {

constexpr uint32_t kListSize = 4096;
// Highest session count accepted: a reported count of 33 is treated as no sessions.
constexpr int kMaxSessions = 32;
constexpr size_t kValueSize = 128;
// Indexes into sessionTable, so the order here must match its rows. updateWidths and printSession
// both depend on that.
enum Column { kSid, kType, kUser, kAddr, kTime };

// Indexed by the type digit. The empty first entry only shifts the names so that '1' finds
// "Serial".
constexpr std::string_view kTypeNames[] = {"", "Serial", "Telnet", "SSH", "GUI", "Remote Velmar", "KVM", "WSMAN"};

// Code "5" becomes "Remote Velmar", while "8", "12" or an empty code comes back unchanged. The
// digit test also keeps the index inside kTypeNames, so a new name needs the upper bound raised
// too.
std::string typeName(const std::string &code) {
    if (code.size() == 1 && code[0] >= '1' && code[0] <= '7') return std::string(kTypeNames[code[0] - '0']);
    return code;
}

// The key is the prefix and the session number joined, so "ipaddr" and 2 look up "ipaddr2".
// Sessions are numbered from 1.
std::string valueOf(const char *list, const char *prefix, int n) {
    char key[64], value[kValueSize];
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    parseValueFromList(list, key, value, sizeof value);
    return value;
}

// The count is the number from 0 to 32 whose decimal text equals the list's text exactly.
int sessionCount(const char *list) {
    char text[kValueSize];
    if (parseValueFromList(list, "numberOfSessions", text, sizeof text) != 0) return 0;
    // Comparing text instead of converting it means "04" or "4x" matches nothing and counts as 0.
    // The result bounds each loop over sessions.
    for (int n = 0; n <= kMaxSessions; ++n)
        if (std::to_string(n) == text) return n;
    return 0;
}

// Measures all sessions in the list, including those a user filter will hide, so the layout is the
// same with and without -u.
void updateWidths(const char *list, int count) {
    size_t user = 0, addr = 0;
    bool remote = false;
    for (int n = 1; n <= count; ++n) {
        remote = remote || valueOf(list, "ssntype", n) == "5";
        user = std::max(user, valueOf(list, "username", n).size());
        addr = std::max(addr, valueOf(list, "ipaddr", n).size());
    }
    // "Remote Velmar" has 13 characters and needs 14 with a separating space. The other known
    // names have at most 6, hence 7.
    sessionTable[kType].width = remote ? 14 : 7;
    // One more than the longest name, but at least 7: "root" gives 7, a name of 12 characters
    // gives 13.
    sessionTable[kUser].width = static_cast<uint32_t>(std::max<size_t>(user + 1, 7));
    sessionTable[kAddr].width = static_cast<uint32_t>(std::max<size_t>(addr + 1, 12));
}

// Pads on the right to the width, and a longer value still prints beyond it. In bare mode a
// backslash precedes the cell, so "root" at width 7 becomes "\root" plus three spaces.
void appendCell(std::string &line, const std::string &value, uint32_t width, bool bare) {
    char cell[512];
    std::snprintf(cell, sizeof cell, bare ? "\\%-*s" : "%-*s", static_cast<int>(width), value.c_str());
    line += cell;
}

void printSession(const char *list, int n, bool bare) {
    std::string line;
    for (int c = 0; sessionTable[c].header != nullptr; ++c) {
        std::string value = valueOf(list, sessionTable[c].keyPrefix, n);
        if (c == kSid) {
            char id[kValueSize];
            if (ssn_hashsidstr(id, sizeof id, value.c_str()) == 0) value = id;
        } else if (c == kType) {
            value = typeName(value);
        }
        appendCell(line, value, sessionTable[c].width, bare);
    }
    // The line goes in as an argument, because a percent sign in a user name would otherwise be
    // read as a format.
    VelmarPrint("%s", line.c_str());
}

// Shared by the exits for a failed read, an empty reply and a filter without a match, so they give
// the same message and status.
VelmarStatus noSessionOfUser() {
    VelmarError("No active sessions currently exist for the specified user.");
    return VELMAR_ERR_FAILED;
}

} // namespace

extern "C" {

void **VelmarGetssninfoInit(void) { return getssninfo_options.build(); }

void VelmarGetssninfoUninit(void **table) { getssninfo_options.release(table); }

VelmarStatus VelmarGetssninfo(int argc, char **argv) {
    velmar::OptionTable table(VelmarGetssninfoInit, VelmarGetssninfoUninit);
    if (argv == nullptr || !table) {
        velmar::traceAssert("getssninfo", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    const bool byUser = getssninfo_u->count > 0;
    const std::string user = byUser ? getssninfo_u->sval[0] : "";
    // "*" accepts every session but still counts as a user filter, so an empty listing is an error
    // with it and a success without -u.
    const bool everyUser = byUser && user == "*";
    const bool bare = getssninfo_A->count > 0;
    // A name of 255 characters passes, 256 is refused.
    if (user.size() > 255) {
        VelmarError("Specified user name is too long.");
        return VELMAR_ERR_REFUSED_STATE;
    }

    char list[kListSize] = "";
    const VelmarStatus rc = GetProperty("SESSION", "SessionInfo", sizeof list, list);
    // Must come before the general failure test, which with -u would report a missing privilege as
    // "no sessions".
    if (rc == PLAT_ERR_PRIVILEGE) return velmar::cfgcmd::privilegeError();
    if (rc != 0) {
        if (byUser) return noSessionOfUser();
        velmar::traceFailure(argv[0], "getssninfo", __LINE__, rc);
        VelmarError(VELMAR_MSG_FAILED);
        return rc;
    }
    if (list[0] == '\0') {
        VelmarPrint("No information available from the modules.");
        return byUser ? noSessionOfUser() : VelmarStatus{VELMAR_OK};
    }

    const int count = sessionCount(list);
    // User names are compared exactly, including case.
    auto listed = [&](int n) { return !byUser || everyUser || valueOf(list, "username", n) == user; };
    // Looks for a match before anything is printed, so a failing filter leaves no lone header
    // behind.
    if (byUser) {
        bool any = false;
        for (int n = 1; n <= count && !any; ++n) any = listed(n);
        if (!any) return noSessionOfUser();
    }
    // With no sessions the previous widths stay, and the header alone is printed with them.
    if (count > 0) updateWidths(list, count);
    if (!bare) {
        std::string header;
        for (int c = 0; sessionTable[c].header != nullptr; ++c)
            appendCell(header, sessionTable[c].header, sessionTable[c].width, false);
        VelmarPrint("%s", header.c_str());
    }
    for (int n = 1; n <= count; ++n)
        if (listed(n)) printSession(list, n, bare);
    return VELMAR_OK;
}

VelmarStatus VelmarGetssninfoHelp(void) {
    velmar::printHelpHead("getssninfo");
    VelmarPrint("velmar getssninfo [-u <username> | -u *] [-A]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-u : show only sessions associated with a specific user");
    VelmarPrint("-A : do not show headers or labels\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display all currently active sessions");
    VelmarPrint("  velmar getssninfo");
    VelmarPrint("%s", "");
    VelmarPrint("- Display all currently active sessions for a specific user");
    VelmarPrint("  velmar getssninfo -u root");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
