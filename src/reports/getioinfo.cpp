// getioinfo: the I/O module table, the stacking table (-s) and the optional plug-in modules (-o).
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

namespace {
// How a column of the module table is read: each column has its own rule.
enum IoColumn : uint32_t {
    kIoModule,
    kIoName,
    kIoType,
    kIoPresence,
    kIoPost,
    kIoPower,
    kIoRole,
    kIoSecureMode,
    kIoMode
};
// How a column of the stacking table is read.
enum StackColumn : uint32_t {
    kStackChassis,
    kStackModule,
    kStackSlot,
    kStackPresence,
    kStackRole,
    kStackUnit,
    kStackId
};
} // namespace

extern "C" {

/* A column of the module and stacking tables: header, key, width and how the column is read. */
typedef struct PropertyColumnRow {
    const char *header;
    const char *key;
    int width;
    uint32_t kind;
} PropertyColumnRow;

// The kind decides how ioCell reads a column. The end row carries kind 0, the same value as
// kIoModule, so loops must stop on the null header and not on the kind.
const PropertyColumnRow ioinfoZHCTable[] = {
    {"<IO>", "Switch", 10, kIoModule},        {"<Name>", "iomName", 31, kIoName},
    {"<Type>", "iomFabricType", 19, kIoType}, {"<Presence>", "iomPresent", 13, kIoPresence},
    {"<POST>", "iomBootStatus", 13, kIoPost}, {"<Power>", "iomPoweredOn", 12, kIoPower},
    {"<Role>", "iomStackRole", 15, kIoRole},  {"<SecureMode>", "iomBypassModeIsEnabled", 15, kIoSecureMode},
    {"<Mode>", "iomMode", 15, kIoMode},       {nullptr, nullptr, 0, 0},
};

// The IO and Slot columns share the key iomLocation: in the table of one stack a location of 3 is
// shown both as Switch-3 and as B1.
const PropertyColumnRow iostackinfoZHCTable[] = {
    {"<Chassis>", "iomChassis", 11, kStackChassis}, {"<IO>", "iomLocation", 10, kStackModule},
    {"<Slot>", "iomLocation", 8, kStackSlot},       {"<Presence>", "iomPresent", 13, kStackPresence},
    {"<Role>", "iomStackRole", 12, kStackRole},     {"<Unit>", "iomUnit", 8, kStackUnit},
    {"<Stack ID>", "iomStackID", 19, kStackId},     {nullptr, nullptr, 0, 0},
};

// Indexed by the module type code; the last entry also serves each code above 5.
const char *const qorfModuleTypeNames[6] = {
    "4x10G Base-T QorfIO Module", "4x10G SFP+ QorfIO Module", "2x40G QSFP+ QorfIO Module",
    "4xFC QorfIO Module",         "QorfIO Module Absent",     "N/A",
};

} // extern "C"

#define GETIOINFO_OPTIONS(OPT)                                                                                         \
    OPT(arg_str, getioinfo_m, arg_str0("m", nullptr, "module", ""))                                                    \
    OPT(arg_lit, getioinfo_s, arg_lit0("s", nullptr, ""))                                                              \
    OPT(arg_lit, getioinfo_o, arg_lit0("o", nullptr, "get Qorf / Fixed Module Info"))
VELMAR_OPTION_TABLE(getioinfo, GETIOINFO_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getioinfo";
constexpr const char *kCmd = "getioinfo";
constexpr uint32_t kListSize = 16384;
constexpr uint32_t kStackListSize = 4096;
constexpr uint32_t kValueSize = 256;
constexpr size_t kCellMax = 286;
constexpr size_t kLineMax = 511;
// One less than the width of the Stack ID column, so the cut takes the last character of a header
// cell padded to 19.
constexpr size_t kStackIdHeaderMax = 18;

// Separate bits, so one word tells the views which options were given. Without kFlagModule the
// module number passed along is 0 and names no module.
constexpr uint32_t kFlagModule = 1;
constexpr uint32_t kFlagStack = 2;
constexpr uint32_t kFlagOptional = 4;

// found lets a caller tell a missing key from an empty value, which printModuleStack needs to see
// where the members end.
std::string val(const PropList &list, const std::string &key, bool *found = nullptr) {
    std::string v;
    const bool f = list.lookup(key, v, kValueSize);
    if (found) *found = f;
    return v;
}

void cell(std::string &line, int width, const std::string &text) { appendCell(line, width, text, kCellMax, kLineMax); }

// The name of a code text; none for a code the table does not name.
struct CodeName {
    std::string_view code;
    const char *name;
};
// Codes are compared as text, so a value must match exactly: "1" has a name, "01" has none.
constexpr CodeName kPresenceNames[] = {{"3", "N/A"}, {"1", "Present"}, {"0", "Not Present"}};
constexpr CodeName kPostNames[] = {{"1", "OK"}, {"0", "Unknown"}, {"2", "In Progress"}, {"3", "Failed"}};
constexpr CodeName kRoleNames[] = {{"0", "Master"}, {"1", "Member"}, {"2", "Standalone"}, {"3", "Standby"}};
constexpr CodeName kModeNames[] = {{"1", "Full Switch"}, {"2", "Standalone"}, {"3", "PMUX"}, {"4", "Stacking"}};

// Returns null for an unnamed code. Most callers pass that to known, which turns it into a stopped
// row.
template <size_t N>
const char *nameOf(std::string_view code, const CodeName (&names)[N]) {
    for (const CodeName &c : names)
        if (c.code == code) return c.name;
    return nullptr;
}

const char *roleName(const std::string &v) { return nameOf(v, kRoleNames); }

// The role of a module with an older stacking revision, from its slave status.
const char *slaveRole(unsigned slave) { return slave == 0 ? "Master" : slave == 1 ? "Member" : nullptr; }

// Needs a terminated id; both stack views write the final zero byte before they call it.
bool noStackId(const char *id) { return id[0] == '\0' || std::strcmp(id, "00:00:00:00:00:00") == 0; }

void printSyntax() { VelmarError(VELMAR_MSG_SYNTAX); }

// ------------------------------------------------------------------------------------------- module table

// The walk over the modules: the presence marks, which a module of an unknown presence inherits from the one
// before, and the bypass mode, which keeps what the last call wrote.
struct IoWalk {
    // Null until the fetch has succeeded; VelmarPrintIOInfo sets it before the first row is read.
    const PropList *list;
    bool secure;
    bool shown = false;
    bool extension = false;
    int bypassMode = 0;
};

// One module's row of the module table.
struct IoModule {
    uint32_t n;
    std::string idx;
    // Filled for an extension and left empty for other modules.
    std::string master;
    uint16_t revision;
    uint16_t slave;
};

// Reads the fields several columns share and updates the walk's marks. Modules must be read in
// ascending order, since an unknown presence keeps the marks of the module before.
IoModule readModule(IoWalk &w, uint32_t n) {
    IoModule m{n, std::to_string(n), "", 0, 0};
    m.revision = static_cast<uint16_t>(codeValue(val(*w.list, "iomCmdRevision" + m.idx).c_str()));
    m.slave = static_cast<uint16_t>(codeValue(val(*w.list, "iomSlaveStatus" + m.idx).c_str()));
    const std::string presence = val(*w.list, "iomPresent" + m.idx);
    if (presence == "3") {
        // An extension counts as shown, but the columns that need a live module exclude it again.
        w.extension = w.shown = true;
        m.master = val(*w.list, "iomMasterSlot" + m.idx);
    } else if (presence == "1") {
        w.shown = true;
        w.extension = false;
    } else if (presence == "0") {
        w.shown = w.extension = false;
    }
    return m;
}

// A cell of a named value: false, and no text, for a value that has no name.
bool known(const char *name, std::string &text) {
    if (name == nullptr) return false;
    text = name;
    return true;
}

// The cell of a column of the module table; false when the value stops the row.
bool ioCell(const PropertyColumnRow &c, IoWalk &w, const IoModule &m, std::string &text) {
    if (c.kind == kIoModule) {
        text = std::string(c.key) + "-" + m.idx;
        // The cell holds at most eight characters, the length of Switch-1. The minimum keeps
        // resize from padding a shorter text with zero bytes.
        text.resize(std::min<size_t>(text.size(), 8));
        return true;
    }
    const std::string v = val(*w.list, c.key + m.idx);
    // Power, POST, role, secure mode and mode are meaningful for a module that is present in its
    // own right; the others get N/A.
    const bool live = w.shown && !w.extension;
    switch (c.kind) {
    case kIoName: text = !w.shown ? "N/A" : (w.extension && m.master != "0") ? "Extension(" + m.master + ")" : v; break;
    case kIoType: {
        // This tests the extension mark alone, so the type of an absent module is still decoded.
        if (w.extension) {
            text = "N/A";
            break;
        }
        char code[kValueSize];
        std::snprintf(code, sizeof code, "%s", v.c_str());
        decodeIOMString(code);
        text = code;
        break;
    }
    case kIoPresence: return known(nameOf(v, kPresenceNames), text);
    // An unexpected power value becomes Unknown and the row goes on, unlike the presence, POST and
    // role columns, which stop it.
    case kIoPower: text = !live ? "N/A" : v == "1" ? "ON" : v == "0" ? "OFF" : "Unknown"; break;
    case kIoPost: return known(!live ? "N/A" : nameOf(v, kPostNames), text);
    // Revisions 0 and 1 take the role from the slave status, and later ones from the value of this
    // column. A live module whose code has no name stops the row here.
    case kIoRole: return known(!live ? "N/A" : m.revision < 2 ? slaveRole(m.slave) : roleName(v), text);
    case kIoSecureMode:
        // The call's status is dropped. If it writes nothing, the mode from an earlier module, or
        // the initial 0, decides the cell.
        if (live) (void)iom_get_bypass_mode(m.n, &w.bypassMode);
        text = !live ? "N/A" : w.bypassMode == 1 ? "Yes" : "No";
        break;
    case kIoMode: {
        // A mode without a name is shown as N/A and does not stop the row.
        const char *mode = live ? nameOf(v, kModeNames) : nullptr;
        text = mode ? mode : "N/A";
        break;
    }
    default: break;
    }
    return true;
}

// The secure-mode column exists only with the secure-mode capability.
bool ioColumnShown(const PropertyColumnRow &c, bool secure) { return c.kind != kIoSecureMode || secure; }

// The row of one module; false when a value stopped it (the cells before stay).
bool ioRow(IoWalk &w, uint32_t n, std::string &line) {
    const IoModule m = readModule(w, n);
    for (const PropertyColumnRow *c = ioinfoZHCTable; c->header != nullptr; ++c) {
        // The header loop in VelmarPrintIOInfo uses the same test, which keeps headings and cells
        // aligned.
        if (!ioColumnShown(*c, w.secure)) continue;
        std::string text;
        if (!ioCell(*c, w, m, text)) return false;
        cell(line, c->width, text);
    }
    return true;
}

// ------------------------------------------------------------------------------------------- stacking table

std::string stackHeader() {
    std::string header;
    for (const PropertyColumnRow *c = iostackinfoZHCTable; c->header != nullptr; ++c) {
        // The cell is built in its own string so that the cut below shortens this heading and not
        // the ones before it.
        std::string h;
        cell(h, c->width, c->header);
        if (c->kind == kStackId) h.resize(kStackIdHeaderMax);
        header += h;
    }
    return header;
}

// A module's own records, as the stacking table of every module shows them.
struct StackRecords {
    uint32_t n;
    const char *chassis;
    IomInfoRecord info;
    IomStatusRecord status;
    // One byte longer than the label in the record, and zeroed at the start, so a label that fills
    // its field still ends in a zero byte.
    char label[sizeof(IomInfoRecord::slotLabel) + 1];
};

// The cell of a column from a module's records; false when the role stops the row.
bool recordCell(const PropertyColumnRow &c, const StackRecords &r, std::string &text) {
    const bool present = r.info.present != 0;
    // Unit and stack id are shown from stacking revision 2 on; below that both read N/A, and the
    // role comes from the slave status.
    const bool stacked = present && r.info.stackingRevision >= 2;
    switch (c.kind) {
    case kStackChassis: text = r.chassis; break;
    case kStackModule: text = "Switch-" + std::to_string(r.n); break;
    case kStackSlot: text = r.label; break;
    case kStackPresence: text = present ? "Present" : "Not Present"; break;
    case kStackRole:
        return known(!present                      ? "N/A"
                     : r.info.stackingRevision < 2 ? slaveRole(r.status.slaveStatus)
                                                   : roleName(std::to_string(r.info.stackRole)),
                     text);
    case kStackUnit: text = stacked ? std::to_string(r.info.unit) : "N/A"; break;
    case kStackId: text = !stacked || noStackId(r.info.stackId) ? "N/A" : r.info.stackId; break;
    default: break;
    }
    return true;
}

// The stacking table of every module, from the modules' own records.
VelmarStatus printAllStacks(const std::string &header) {
    VelmarPrint("%s", header.c_str());
    char chassis[64] = "";
    // A failed read of the service tag blanks the chassis column and does not stop the table.
    if (GetCfgmgrProperty("RO_chassis_service_tag", chassis, sizeof chassis) != VELMAR_OK) chassis[0] = '\0';
    for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
        StackRecords r{n, chassis, {}, {}, ""};
        // A module whose records cannot be read ends the table with a failure; the rows already
        // printed remain.
        if (iom_get_info(n, &r.info) != 0 || iom_get_status(n, &r.status) != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
        std::memcpy(r.label, r.info.slotLabel, sizeof r.info.slotLabel);
        // Forces an end on the id, because noStackId and the conversion to a string both read up
        // to a zero byte.
        r.info.stackId[sizeof r.info.stackId - 1] = '\0';
        std::string line, text;
        for (const PropertyColumnRow *c = iostackinfoZHCTable; c->header != nullptr; ++c) {
            // A role without a name ends the row early; the cells before it are still printed and
            // the status stays successful.
            if (!recordCell(*c, r, text)) break;
            cell(line, c->width, text);
        }
        VelmarPrint("%s", line.c_str());
    }
    return VELMAR_OK;
}

// The cell of a column of a stack member's row; false when the value stops the row.
bool memberCell(const PropertyColumnRow &c, const std::string &v, const IomInfoRecord &own, std::string &text) {
    static constexpr const char *kSlots[] = {"A1", "A2", "B1", "B2", "C1", "C2"};
    // The chassis and unit columns show the value as it stands; the other columns replace it or
    // refuse it below.
    text = v;
    switch (c.kind) {
    case kStackModule: text = "Switch-" + std::to_string(codeValue(v.c_str())); break;
    case kStackSlot: {
        // Takes a single character from 1 to 6: "3" gives index 2 and so B1, while "12" becomes 0
        // and stops the row.
        const long s = v.size() == 1 ? codeValue(v.c_str()) : 0;
        if (s < 1 || s > 6) return false;
        text = kSlots[s - 1];
        break;
    }
    case kStackPresence: text = "Present"; break;
    case kStackRole: return known(roleName(v), text);
    // The test looks at the id in the module's own record, not at v, so a module without an id
    // gives N/A for all members.
    case kStackId: text = noStackId(own.stackId) ? "N/A" : v; break;
    default: break;
    }
    return true;
}

// The members of one module's stack, from the stack list.
VelmarStatus printModuleStack(uint32_t module, const std::string &header) {
    IomInfoRecord own{};
    if (iom_get_info(module, &own) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    // Listing the members needs stacking revision 3 or higher; this is tested before the stack
    // list is fetched.
    if (own.stackingRevision <= 2) {
        VelmarError("The specified operation is not supported.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    own.stackId[sizeof own.stackId - 1] = '\0';
    textkit::ReadBuffer buf(kStackListSize);
    (void)GetProperty("IOM", "IOStackInfo", kStackListSize, buf.data());
    const PropList list(buf.text());
    // The result of the fetch is not kept. The outcome is read from the list itself under
    // iom_status_ and the module number, before the test for an empty list.
    const long busy = codeValue(val(list, "iom_status_" + std::to_string(module)).c_str());
    if (busy == PLAT_ERR_BUSY) {
        VelmarError("A previous operation is in progress, please try again later.");
        return VELMAR_ERR_FAILED;
    }
    if (busy != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (list.text()[0] == '\0') {
        VelmarPrint("Failed to get information from IO modules.");
        return VELMAR_OK;
    }
    VelmarPrint("%s", header.c_str());
    // Shows up to six members. Keys join the column key, the module and the member: the first
    // member of module 2 is looked up as iomChassis2-1.
    for (int k = 1; k <= 6; ++k) {
        std::string line, text;
        for (const PropertyColumnRow *c = iostackinfoZHCTable; c->header != nullptr; ++c) {
            bool found = false;
            const std::string v =
                val(list, std::string(c->key) + std::to_string(module) + "-" + std::to_string(k), &found);
            // A missing key marks the end of the members: the table ends with success and the
            // unfinished row is dropped. A value memberCell refuses is different, as it shortens
            // the row and the loop continues.
            if (!found) return VELMAR_OK;
            if (!memberCell(*c, v, own, text)) break;
            cell(line, c->width, text);
        }
        VelmarPrint("%s", line.c_str());
    }
    return VELMAR_OK;
}

// ------------------------------------------------------------------------------------------- handler

// The checks of the options before a view runs; module gets the number of -m. Prints the refusal.
VelmarStatus checkOptions(uint32_t flags, const char *text, int &module) {
    // The two views exclude each other; the handler can therefore test for the stack view first
    // without hiding the other.
    if ((flags & kFlagStack) && (flags & kFlagOptional)) {
        printSyntax();
        return VELMAR_ERR_SYNTAX;
    }
    if ((flags & kFlagOptional) && !IsBladeEnclosure()) {
        char model[256] = "";
        // The model name is wanted for the refusal text alone; if it cannot be read, the status of
        // that read is returned instead.
        if (const uint32_t s = GetChassisModelName(model, sizeof model); s != 0) {
            VelmarError("velmar command failed");
            return s;
        }
        VelmarError("The specified option (-o) is not supported for %s.", model);
        return VELMAR_ERR_FAILED;
    }
    if (text == nullptr) return VELMAR_OK;
    uint8_t present = 0;
    // The order matters: the presence query runs after the text has been accepted as a switch
    // name, and module holds the number used in the message below.
    if (VelmarGetValidSwitchIndex(text, &module) != VELMAR_OK ||
        IOMPresence(VelmarGetSidValue(), text, &present) != 0) {
        printSyntax();
        return VELMAR_ERR_SYNTAX;
    }
    if (present == 0) {
        VelmarError("Switch %u is not present.", static_cast<unsigned>(module));
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

} // namespace

extern "C" {

// Fetches the IOInfo list once, prints the header and walks the modules in order. An empty list is
// a failure here, while the table of a single stack answers it with success.
VelmarStatus VelmarPrintIOInfo(uint32_t flags, uint32_t module) {
    IoWalk w{nullptr, ZHC_Cap_IsSecureMode() != 0};
    textkit::ReadBuffer buf(kListSize);
    const VelmarStatus rs = GetProperty("IOM", "IOInfo", kListSize, buf.data());
    if (rs == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rs != VELMAR_OK) return failureTail(kCmd, kSource, __LINE__, rs);
    const PropList modules(buf.text());
    // Must come before the first ioRow, which reads through this pointer. The list lives to the
    // end of the function, longer than the walk uses it.
    w.list = &modules;
    if (modules.text()[0] == '\0') {
        VelmarPrint("Failed to get information from IO modules.");
        return failureTail(kCmd, kSource, __LINE__, VELMAR_ERR_FAILED);
    }
    std::string header;
    for (const PropertyColumnRow *c = ioinfoZHCTable; c->header != nullptr; ++c)
        if (ioColumnShown(*c, w.secure)) cell(header, c->width, c->header);
    VelmarPrint("%s", header.c_str());

    VelmarStatus status = VELMAR_OK;
    for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
        std::string line;
        if (!ioRow(w, n, line)) {
            status = VELMAR_ERR_FAILED;
            // After a stopped row the marks are set to present and not an extension. That is what
            // the next module inherits if its own presence is unknown too.
            w.extension = false;
            w.shown = true;
        }
        // With -m the other rows are still built, because they carry the walk's state forward. A
        // stopped row among them also makes the command fail, though it is not printed.
        if ((flags & kFlagModule) == 0 || n == module) VelmarPrint("%s", line.c_str());
    }
    return failureTail(kCmd, kSource, __LINE__, status);
}

// Without -m the table comes from each module's own records; with -m it lists the members of that
// module's stack.
VelmarStatus VelmarPrintStackInfo(uint32_t flags, uint32_t module) {
    const std::string header = stackHeader();
    return (flags & kFlagModule) == 0 ? printAllStacks(header) : printModuleStack(module, header);
}

VelmarStatus VelmarPrintQorfFixedInformation(uint32_t flags, uint32_t module) {
    const uint32_t numIoms = _gPlatInfo()->numIoms;
    // Without -m the module is 0 and passes this test.
    if (module > numIoms) {
        VelmarError("%s", velmar::kZul917Message);
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("%-*s  %-*s  %-*s", 15, "<IO>", 20, "<Module>", 25, "<Module Type>");
    const bool blade = IsBladeEnclosure() != 0;
    textkit::ReadBuffer buf(kListSize);
    // With -m both bounds are the module, which gives one pass; otherwise the loop runs from 1 to
    // the number of modules.
    for (uint32_t n = (flags & kFlagModule) ? module : 1; n <= ((flags & kFlagModule) ? module : numIoms); ++n) {
        // The buffer is shared by the passes and the call's result is dropped, so emptying it
        // keeps a call that writes nothing from showing the previous module's data.
        buf.data()[0] = '\0';
        (void)IOMGetInfoByIndex(buf.data(), kListSize, n);
        const PropList list(buf.text());
        const std::string idx = std::to_string(n);
        bool found = false;
        const std::string st = val(list, "iomQorfIOModStatus" + idx, &found);
        // A missing status key counts as 1, and any status other than 0 shows N/A for both
        // optional modules.
        const long status = found ? codeValue(st.c_str()) : 1;
        if (!blade) continue;
        for (int m = 1; m <= 2; ++m) {
            const auto type =
                static_cast<uint16_t>(codeValue(val(list, "iomQorfIOMod" + std::to_string(m) + "Type" + idx).c_str()));
            // A type of 2 picks the third name; a type of 9 is capped at 5 and gives N/A.
            const char *name = status == 0 ? qorfModuleTypeNames[type > 5 ? 5 : type] : "N/A";
            char label[32];
            std::snprintf(label, sizeof label, "%s %d", "Optional Module", m);
            // The switch name stands on the first of the two lines and is blank on the second.
            VelmarPrint("%-*s  %-*s  %-*s", 15, m == 1 ? ("Switch-" + idx).c_str() : "", 20, label, 25, name);
        }
    }
    return VELMAR_OK;
}

void **VelmarGetioinfoInit(void) { return getioinfo_options.build(); }

void VelmarGetioinfoUninit(void **table) { getioinfo_options.release(table); }

// Checks the arguments, parses them, gathers the options into flags and lets checkOptions refuse
// bad combinations before one of the three views runs. The view's status is returned unchanged.
VelmarStatus VelmarGetioinfo(int argc, char **argv) {
    const velmar::OptionTable table(VelmarGetioinfoInit, VelmarGetioinfoUninit);
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        printSyntax();
        return VELMAR_ERR_SYNTAX;
    }
    // The command word counts too: "getioinfo -m switch-1 -s" makes exactly 4.
    if (argc > 4) {
        printSyntax();
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    uint32_t flags = 0;
    if (getioinfo_m->count > 0) flags |= kFlagModule;
    if (getioinfo_s->count > 0) flags |= kFlagStack;
    if (getioinfo_o->count > 0) flags |= kFlagOptional;
    int module = 0;
    // The argument of -m is read when the option was given; otherwise null tells checkOptions to
    // skip the switch tests, and module stays 0.
    if (VelmarStatus s = checkOptions(flags, (flags & kFlagModule) ? getioinfo_m->sval[0] : nullptr, module);
        s != VELMAR_OK)
        return s;
    const auto n = static_cast<uint32_t>(module);
    if (flags & kFlagStack) return VelmarPrintStackInfo(flags, n);
    if (flags & kFlagOptional) return VelmarPrintQorfFixedInformation(flags, n);
    return VelmarPrintIOInfo(flags, n);
}

VelmarStatus VelmarGetioinfoHelp(void) {
    const bool blade = IsBladeEnclosure() != 0;
    velmar::printHelpHead("getioinfo");
    VelmarPrint("velmar getioinfo [-m <module>] [-s]");
    // The -o lines appear for a blade enclosure alone, in step with checkOptions, which refuses
    // the option elsewhere.
    if (blade) VelmarPrint("velmar getioinfo -o");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarDisplayModuleHelp(MODULE_HELP_SWITCH);
    VelmarPrint("-s : displays stack information.\n");
    if (blade) VelmarPrint("-o : displays QGM Qorf modules information.\n");
    return VELMAR_OK;
}

} // extern "C"
