// getversion: the firmware versions of the chassis modules: the servers' controllers (or their BIOS and CPLD
// versions), the I/O modules, the ZHCs and the update-package components (main board, storage controllers,
// enclosures and disks); -m narrows the listing to named modules, -l lists the servers' Kestrow Controller
// inventories instead (getversion_vq.cpp).
#include <argtable2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "blade_mgr.h"
#include "chassis_family.h"
#include "chassis_svc.h"
#include "fwupd_svc.h"
#include "iom_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "smil.h"
#include "smil_storage.h"
#include "str_helpers.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

/* Kinds of PrintVersionHeader; the server kinds are also the server column kinds. */
#define VERSION_HEADER_SERVER 0u
#define VERSION_HEADER_ZHC 1u
#define VERSION_HEADER_BIOS 2u
#define VERSION_HEADER_CPLD 3u
#define VERSION_HEADER_SWITCH 4u

void PrintVersionHeader(uint32_t kind);
// The kind must be the server, BIOS or CPLD one; for a server that is ready, another kind prints
// an error line instead of a row.
void PrintServerVersionRow(const BladeLoc *loc, uint32_t kind);
// Prints rows without a header, so the caller prints the header of the same kind first.
VelmarStatus PrintServerVersions(BladeLocCollection *servers, uint32_t kind);
// A zero n means all switches. The result is nonzero when at least one row was printed.
int PrintSwitchVersions(uint32_t n);
int PrintControllerVersions(uint32_t n);
uint32_t PrintStorageVersionTable(HxpComponentRecord **list, uint32_t count, int spaced, uint32_t tableKind,
                                  uint32_t type, int all, uint32_t rowsSoFar);
VelmarStatus ListStorageComponents(char **values, int count, const char *word, uint32_t tableKind, uint32_t type,
                                   int fqddAllowed);

} // extern "C"

namespace {

// The upper limit for how often -m may occur, taken from the platform because the number of slots
// differs between chassis.
int serverSlots() { return static_cast<int>(_gPlatInfo()->numServerSlots); }

} // namespace

// -m and -f may repeat, so their values are passed on as arrays with a count; the other options
// are plain flags.
#define GETVERSION_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, getversion_option_m, arg_strn("m", nullptr, "module", 0, serverSlots(), nullptr))                     \
    OPT(arg_lit, getversion_option_b, arg_lit0("b", nullptr, "bios"))                                                  \
    OPT(arg_lit, getversion_option_c, arg_lit0("c", nullptr, "cpld"))                                                  \
    OPT(arg_lit, getversion_option_v, arg_lit0("v", nullptr, "verbose"))                                               \
    OPT(arg_lit, getversion_option_l, arg_lit0("l", nullptr, "vq"))                                                    \
    OPT(arg_str, getversion_option_f, arg_strn("f", nullptr, "filter", 0, 8, nullptr))
VELMAR_OPTION_TABLE(getversion, GETVERSION_OPTIONS, 30)

namespace {

constexpr const char *kSource = "getversion";

// Option flags.
constexpr uint32_t kOptModule = 0x1, kOptBios = 0x2, kOptCpld = 0x4, kOptVq = 0x8, kOptFilter = 0x10,
                   kOptVerbose = 0x20;

// Per-command state: the ZHC header is printed once, and the controller column narrows for long versions.
bool g_zhcHeaderPending = true;
// Width of the blade type column in the server header and of the blank fill in ZHC rows.
// PrintControllerVersions sets it to 0 once a version is too long, which then holds for the rest
// of the command.
uint8_t g_controllerWidth = 18;

// The value that VelmarGetVersion restores at the start of each run.
constexpr uint8_t kControllerWidth = 18;
// These kinds only choose the title of a table; the HXP_TYPE values choose its rows. kTableChassis
// has no case of its own in storageTitle and takes the default title.
constexpr uint32_t kTableChassis = 5, kTableSarx = 6, kTableExpander = 7, kTableDisk = 8;

bool bladeEnclosure() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE; }
bool sharedStorage() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_SHARED_STORAGE; }

void syntaxMessage() { VelmarError(VELMAR_MSG_SYNTAX); }

// A null location, or one without a text, gives an empty string, so the result can be joined to a
// name without a check.
std::string locText(const BladeLoc *loc) {
    const char *t = loc ? mms_blade_clt_to_str(loc) : nullptr;
    return t ? t : "";
}

// A text field of a record, up to its NUL or its end.
template <size_t N>
std::string field(const char (&text)[N]) {
    // A field may fill its array without a NUL, so the length is bounded by the array size.
    return std::string(text, strnlen(text, N));
}

// Codes above 48 share one name, so 49 gives "Kyvra9". 48 itself and the codes without a case give
// plain "Kyvra".
const char *generationName(uint32_t code) {
    if (code > 48) return "Kyvra9";
    switch (code) {
    case 33: return "Kyvra8";
    case 17: return "Kyvra7";
    case 11: return "Kyvra6";
    default: return "Kyvra";
    }
}

// The update-package components as the firmware update service hands them out; released with free.
struct ComponentList {
    uint32_t count = 0;
    HxpComponentRecord **records = nullptr;
    ComponentList() = default;
    // Copies are forbidden because two owners would free the same records twice.
    ComponentList(const ComponentList &) = delete;
    ComponentList &operator=(const ComponentList &) = delete;
    ~ComponentList() {
        // Each record is freed before the array that points to it. Sorting only reorders the
        // pointers, so all records are still reached.
        for (uint32_t i = 0; records != nullptr && i < count; ++i) std::free(records[i]);
        std::free(records);
    }
    // Call it once per object: nothing frees the records of an earlier read before the members are
    // filled again.
    uint32_t read() { return getAllHxpFWUpComponents(&count, &records); }
};

// The texts lie inside the record, at byte offsets from its start, and are valid only as long as
// the record is. Offset 0 means that the text is absent.
const char *textAt(const HxpComponentRecord *r, uint32_t offset) {
    return offset == 0 ? "" : reinterpret_cast<const char *>(r) + offset;
}

// By display name, in byte order.
void sortByName(ComponentList &list) {
    if (list.records == nullptr) return;
    // Moves the pointers, not the records. Records with the same name keep the order in which the
    // service gave them, and upper case sorts before lower case.
    std::stable_sort(list.records, list.records + list.count,
                     [](const HxpComponentRecord *a, const HxpComponentRecord *b) {
                         return std::strcmp(textAt(a, a->nameOffset), textAt(b, b->nameOffset)) < 0;
                     });
}

void traceComponentsFailed(int line, uint32_t rc) {
    char text[96];
    std::snprintf(text, sizeof text, "getAllHxpFWUpComponents failed:  rc: %d\n\n", static_cast<int>(rc));
    velmar::traceError(kSource, line, text);
}

// Unlisted kinds, kTableChassis among them, get the infrastructure title.
const char *storageTitle(uint32_t tableKind) {
    switch (tableKind) {
    case kTableSarx: return "<Storage Controller>";
    case kTableExpander: return "<Storage Enclosure>";
    case kTableDisk: return "<Physical Disk>";
    default: return "<Chassis Infrastructure>";
    }
}

// Blanks needed to fill a column: width 32 and length 10 give 22. A text of 40 gives 0, where the
// plain unsigned subtraction would wrap around.
int padTo(size_t width, size_t length) { return length >= width ? 0 : static_cast<int>(width - length); }

// The storage driver table of -v: the storage driver objects under the root object.
void printStorageDrivers() {
    // Lists the driver objects by their identifiers, then fetches, prints and frees them one at a
    // time. The title is printed only when there is at least one identifier.
    const ObjID root{SMIL_ROOT_OID};
    ObjList *ids = SMILListChildOIDByType(&root, SMIL_TYPE_DRIVER);
    if (ids != nullptr && ids->count >= 1) {
        VelmarPrint("%s", "");
        VelmarPrint("%-*s %-*s %s", 32, "<Storage Driver>", 24, "<Driver Version>", "<FQDD>");
        for (uint32_t i = 0; i < ids->count; ++i) {
            DataObjHeader *obj = SMILGetObjByOID(&ids->oid[i]);
            if (obj == nullptr) continue;
            // The size is checked before the cast, since a shorter object would be read beyond its
            // end. Such an object is skipped but still freed below.
            if (obj->objSize >= sizeof(SmilDriverObj)) {
                const auto *d = reinterpret_cast<const SmilDriverObj *>(obj);
                const std::string version = field(d->driverVersion), fqdd = field(d->fqdd);
                const int p2 = padTo(24, version.size());
                // The fixed name has 14 characters and gets 18 blanks, which fills the 32 columns
                // of the title.
                VelmarPrint("%s%*.*s %s%*.*s %s", "SARX PF Driver", 18, 18, "", version.c_str(), p2, p2, "",
                            fqdd.c_str());
            }
            SMILFreeGeneric(obj);
        }
    }
    SMILFreeGeneric(ids);
}

// The control panel's version of -v, from the file the platform writes: the title line, then the file's
// lines as they are, 99 characters at a time.
void printControlPanelVersion() {
    VelmarPrint("%s", "");
    VelmarPrint("<Control Panel> ");
    char path[512];
    // The file is opened only when its path could be built. Without a file the title stands alone.
    const velmar::File f(plat_path("/tmp/cpversion.txt", path, sizeof path) ? std::fopen(path, "r") : nullptr);
    char chunk[100];
    while (f && std::fgets(chunk, sizeof chunk, f.get()) != nullptr) {
        // Line ends of both kinds are stripped because VelmarPrint adds its own. A line longer
        // than 99 characters comes out as several lines.
        size_t n = std::strlen(chunk);
        while (n > 0 && (chunk[n - 1] == '\n' || chunk[n - 1] == '\r')) chunk[--n] = '\0';
        VelmarPrint("%s", chunk);
    }
}

// The components of the default listing, four tables by type.
void printStorageTables(uint32_t flags) {
    // One read and one sort serve all four tables. A failure is traced and nothing is shown; the
    // status of the listing does not change.
    ComponentList list;
    if (const uint32_t rc = list.read(); rc != 0) {
        traceComponentsFailed(__LINE__, rc);
        return;
    }
    if (list.count == 0) return;
    sortByName(list);
    const bool verbose = (flags & kOptVerbose) != 0;
    struct Table {
        uint32_t kind, type;
        bool all;
    };
    // The last member lets absent components through. Verbose sets it for all tables, and a
    // shared-storage chassis sets it for the disks in any case.
    const Table tables[] = {{kTableChassis, HXP_TYPE_MAIN_BOARD, verbose},
                            {kTableSarx, HXP_TYPE_SARX, verbose},
                            {kTableExpander, HXP_TYPE_EXPANDER, verbose},
                            {kTableDisk, HXP_TYPE_HDD, sharedStorage() || verbose}};
    // Set once a table has printed rows, so the empty line comes between tables and not before the
    // first or for an empty one.
    bool spaced = false;
    for (const Table &t : tables)
        if (PrintStorageVersionTable(list.records, list.count, spaced, t.kind, t.type, t.all, 0) > 0) spaced = true;
}

// Neither -m nor -l: every module.
VelmarStatus listAll(uint32_t flags, uint32_t kind) {
    // The order is servers, switches, ZHCs, storage tables and then the extra parts of -v.
    // PrintVersionHeader and the row printers are called in pairs, with the same kind.
    VelmarStatus status = VELMAR_OK;
    BladeLocCollection servers;
    if (const uint32_t rc = bm_get_present_blade_locations(&servers); rc != 0) {
        os_log(1, 4, "%s Error getting present blades: 0x%08X\n", "VelmarGetAllVersions", rc);
        // A failure to read the servers becomes the result, but the other modules are still
        // listed.
        status = rc;
    } else if (servers.count > 0) {
        PrintVersionHeader(kind);
        PrintServerVersions(&servers, kind);
        VelmarPrint("%s", "");
    }
    const bool biosOrCpld = (flags & (kOptBios | kOptCpld)) != 0;
    // With -b or -c the switches are listed only on a blade enclosure, and the ZHCs and storage
    // tables not at all. Without these options everything follows.
    if (!(biosOrCpld && !bladeEnclosure())) {
        const bool switchRows = PrintSwitchVersions(0) != 0;
        if (!biosOrCpld) {
            if (switchRows) VelmarPrint("%s", "");
            bool controllers = false;
            // The ZHC header is not printed here: PrintControllerVersions asks for it with each
            // row found, and the pending flag lets it through once.
            for (uint32_t z = 1; z <= _gPlatInfo()->numControllers; ++z)
                if (PrintControllerVersions(z) != 0) controllers = true;
            if (controllers) VelmarPrint("%s", "");
            printStorageTables(flags);
        }
    }
    if (flags & kOptVerbose) {
        printStorageDrivers();
        printControlPanelVersion();
    }
    return status;
}

// Lists the one named server through a collection of one, which makes PrintServerVersions answer
// an absent server with an error instead of a row.
VelmarStatus listServer(const char *value, uint32_t kind) {
    BladeLoc loc{};
    if (const VelmarStatus s = VelmarGetServer(value, &loc); s != VELMAR_OK) {
        // Only the syntax status gets a message here; other failures go back to the caller as they
        // are.
        if (s == VELMAR_ERR_SYNTAX) VelmarError("Invalid module specified: %s.", value);
        return s;
    }
    PrintVersionHeader(kind);
    BladeLocCollection one;
    blade_loc_coll_init(&one);
    blade_loc_coll_add(&one, &loc);
    return PrintServerVersions(&one, kind);
}

// Reads the number behind the first dash: "zhc-2" gives 2. A name without a dash, or without
// digits behind it, gives 0.
uint32_t numberAfterDash(const char *value) {
    const char *dash = std::strchr(value, '-');
    return dash ? static_cast<uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : 0;
}

// An invalid name ends the command at once, but rows already printed for earlier names remain.
VelmarStatus listControllers(char **values, int count) {
    for (int i = 0; i < count; ++i) {
        if (VelmarGetValidZHC(values[i]) != VELMAR_OK) {
            syntaxMessage();
            return VELMAR_ERR_SYNTAX;
        }
        // On a chassis with one ZHC the number in the name does not matter, so that plain "zhc"
        // works as well.
        const uint32_t n = ZHC_Cap_IsSingleZHC() ? 1 : numberAfterDash(values[i]);
        if (PrintControllerVersions(n) != 0) continue;
        // An absent ZHC is an error when it is the only one asked for. Among several names it
        // becomes a row and the others still follow.
        if (count == 1) {
            VelmarError("'zhc-%d' is not present.", static_cast<int>(n));
            return VELMAR_ERR_NOT_SUPPORTED;
        }
        VelmarPrint("%-9s   Not present", values[i]);
    }
    return VELMAR_OK;
}

// Works through all the names: an invalid one gets its message and the next one is still tried.
VelmarStatus listSwitches(char **values, int count) {
    VelmarStatus status = VELMAR_OK;
    for (int i = 0; i < count; ++i) {
        if (VelmarGetValidSwitch(values[i]) != VELMAR_OK) {
            syntaxMessage();
            status = VELMAR_ERR_SYNTAX;
            continue;
        }
        const char *dash = std::strchr(values[i], '-');
        const std::string digits = dash ? dash + 1 : "";
        const uint32_t n = numberAfterDash(values[i]);
        // The length test refuses text that strtoul would accept: "switch-01" and "switch-1a" both
        // read as 1, but have two characters behind the dash.
        if (n > _gPlatInfo()->numIoms || digits.size() > 1) {
            VelmarError("Invalid module specified: %s.", values[i]);
            status = VELMAR_ERR_SYNTAX;
            continue;
        }
        status = VELMAR_OK;
        // Each named switch gets a header of its own, because PrintSwitchVersions prints one on
        // every call, even when no row follows.
        if (PrintSwitchVersions(n) == 0) VelmarPrint("Switch-%d    %s", static_cast<int>(n), "is not present.");
    }
    return status;
}

// The disks of -m hdd: every disk component, present or not.
VelmarStatus listDisks() {
    // Shows absent disks too, as the table is printed with its flag for all records set. A failed
    // read is traced and does not fail the command.
    ComponentList list;
    if (const uint32_t rc = list.read(); rc != 0) {
        traceComponentsFailed(__LINE__, rc);
        return VELMAR_OK;
    }
    if (list.count == 0) return VELMAR_OK;
    sortByName(list);
    PrintStorageVersionTable(list.records, list.count, 0, kTableDisk, HXP_TYPE_HDD, 1, 0);
    return VELMAR_OK;
}

// -m: the first value decides which modules are listed.
VelmarStatus listModules(char **values, int count, uint32_t kind) {
    // Later values are not compared here; the functions for ZHCs, switches and storage check them,
    // while for a server only the first value is used.
    const char *first = values[0];
    auto starts = [&](const char *word) { return textkit::startsWithNoCase(first, word); };
    if (starts("server")) return listServer(first, kind);
    if (starts("zhc")) return listControllers(values, count);
    if (starts("switch")) return listSwitches(values, count);
    // On a blade enclosure this name matches nothing further down and ends in the syntax message.
    if (starts("main-board") && !bladeEnclosure())
        return ListStorageComponents(values, count, "main-board", kTableChassis, HXP_TYPE_MAIN_BOARD, 0);
    // The other storage names exist only on a shared-storage chassis; elsewhere they are refused
    // like an unknown name.
    if (sharedStorage()) {
        if (starts("sarx")) return ListStorageComponents(values, count, "sarx", kTableSarx, HXP_TYPE_SARX, 1);
        if (starts("expander"))
            return ListStorageComponents(values, count, "expander", kTableExpander, HXP_TYPE_EXPANDER, 1);
        if (starts("hdd")) return listDisks();
    }
    syntaxMessage();
    return VELMAR_ERR_SYNTAX;
}

// The option checks; every failing check prints the syntax message.
VelmarStatus checkOptions(uint32_t flags, const char *firstModule) {
    // A refusal does not stop the checks, so a line that fails both the first and the last group
    // prints the message twice.
    VelmarStatus status = VELMAR_OK;
    auto refuse = [&]() {
        syntaxMessage();
        status = VELMAR_ERR_SYNTAX;
    };
    const bool b = flags & kOptBios, c = flags & kOptCpld, l = flags & kOptVq;
    // At most one of -b, -c and -l may be given, since each chooses a different listing.
    if ((b && c) || (b && l) || (c && l)) refuse();
    // -f narrows the output of -l and means nothing without it.
    if ((flags & kOptFilter) && !l) {
        refuse();
    } else if ((b || c || l) && (flags & kOptModule)) {
        // None of the three listings covers these kinds of modules. The loop stops at the first
        // match, so this check prints its message once.
        for (const char *word : {"zhc", "main-board", "sarx", "expander", "hdd"})
            if (textkit::startsWithNoCase(firstModule, word)) {
                refuse();
                break;
            }
    }
    // firstModule is an empty text without -m and so matches no prefix. On a blade enclosure -b
    // and -c may name a switch.
    if ((b || c) && textkit::startsWithNoCase(firstModule, "switch") && !bladeEnclosure()) refuse();
    return status;
}

} // namespace

extern "C" {

void PrintVersionHeader(uint32_t kind) {
    // Read at the time of the call, so a header printed after the width was set to 0 has no
    // filler.
    const int w = g_controllerWidth;
    switch (kind) {
    case VERSION_HEADER_ZHC:
        // PrintControllerVersions asks for this header before each row. The flag lets it through
        // once per command, until VelmarGetVersion sets it again.
        if (!g_zhcHeaderPending) return;
        g_zhcHeaderPending = false;
        VelmarPrint("<ZHC>       <ZHC Version>          %-*.*s             <Updatable> ", w, w, "");
        return;
    case VERSION_HEADER_BIOS: VelmarPrint("<Server>    <BIOS Version>         <Blade Type>"); return;
    case VERSION_HEADER_CPLD: VelmarPrint("<Server>    <CPLD Version>         <Blade Type>"); return;
    case VERSION_HEADER_SWITCH:
        VelmarPrint("<Switch>   %-32.32s   %-15.15s  %-15.15s", "<Model Name>", "<HW Version>", "<FW Version>");
        return;
    default:
        VelmarPrint("<Server>    <Kyvra Version>        %-*.*s     <Gen>   <Updatable> ", w, w, "<Blade Type>");
        return;
    }
}

// Prints one row for a present server. The controller's state decides first whether there is a row
// at all, then the general record gives the model, and kind chooses the version column.
void PrintServerVersionRow(const BladeLoc *loc, uint32_t kind) {
    BladeControllerInfo controller;
    // Zeroed beforehand because the result of the call is not looked at; the fields then hold
    // zeros if nothing was written.
    std::memset(&controller, 0, sizeof controller);
    bm_get_blade_info_clt(loc, BM_INFO_CONTROLLER, &controller, sizeof controller);
    const std::string name = "server-" + locText(loc);
    // This state gives no line at all, whereas any other state except ready gives a line saying
    // so.
    if (controller.readiness == BM_CONTROLLER_NOTHING_TO_SHOW) return;
    if (controller.readiness != BM_CONTROLLER_READY) {
        VelmarPrint("%-9.9s   Kyvra not ready", name.c_str());
        return;
    }
    BladeGeneralInfo general;
    std::memset(&general, 0, sizeof general);
    bm_get_blade_info_clt(loc, BM_INFO_GENERAL, &general, sizeof general);
    // The name may fill its field, so the last byte is made a NUL before the string functions and
    // the print read it.
    general.modelName[sizeof general.modelName - 1] = '\0';
    strip_trailing_spaces(general.modelName);
    switch (kind) {
    case VERSION_HEADER_SERVER:
        VelmarPrint("%-9.9s   %-20.20s   %-21.21s  %-6.6s       %s", name.c_str(), field(controller.fwVersion).c_str(),
                    general.modelName, generationName(controller.generation), controller.updatable ? "Y" : "N");
        return;
    // The BIOS version lies in a separate record, which is read only for this kind. The CPLD
    // version comes with the controller record already at hand.
    case VERSION_HEADER_BIOS: {
        BladeBiosInfo bios;
        std::memset(&bios, 0, sizeof bios);
        bm_get_blade_info_clt(loc, BM_INFO_BIOS, &bios, sizeof bios);
        // The name takes 10 + 2 columns here and 9 + 3 in the server listing, so in both the
        // version starts under its title at column 12.
        VelmarPrint("%-10.10s  %-20.20s   %-15.15s", name.c_str(), field(bios.biosVersion).c_str(), general.modelName);
        return;
    }
    case VERSION_HEADER_CPLD:
        VelmarPrint("%-10.10s  %-20.20s   %-15.15s", name.c_str(), field(controller.cpldVersion).c_str(),
                    general.modelName);
        return;
    default: VelmarPrint("Invalid Module Specified!\n"); return;
    }
}

// Prints a row for each server of the collection. With exactly one server, an absent or extension
// slot is an error with a status; with several it becomes a row and the status stays good.
VelmarStatus PrintServerVersions(BladeLocCollection *servers, uint32_t kind) {
    VelmarStatus status = VELMAR_OK;
    const bool single = servers->count == 1;
    // The position of the walk is kept in the collection itself, so it must not be walked a second
    // time inside this loop.
    for (const BladeLoc *loc = blade_loc_coll_iter_start(servers); loc != nullptr;
         loc = blade_loc_coll_iter_next(servers)) {
        const std::string text = locText(loc);
        uint8_t present = 0;
        if (const uint32_t rc = bm_is_blade_present(loc, &present); rc != 0) {
            os_log(1, 4, "%s Error getting presence on %s: 0x%08X\n", "VelmarGetVersionServers", text.c_str(), rc);
            // A server whose presence cannot be read is logged and then handled as absent.
            present = 0;
        }
        status = VELMAR_OK;
        if (present != 0) {
            PrintServerVersionRow(loc, kind);
            continue;
        }
        BladeSlotInfo slot;
        std::memset(&slot, 0, sizeof slot);
        // An absent server may be the covered part of a larger one in another slot, which is worth
        // naming. If the slot state cannot be read, master is 0 and the slot is reported as not
        // present.
        if (const int master =
                bm_get_blade_slot_info(loc->slot, &slot) == 0 ? VelmarExtensionMasterSlot(loc->slot, &slot) : 0;
            master != 0) {
            if (single) {
                VelmarError("Server in slot %d is an extension of the server in slot %d.", loc->slot, master);
                status = VELMAR_ERR_NOT_SUPPORTED;
            } else {
                VelmarPrint("%-9s   Extension of slot %d", text.c_str(), master);
            }
            continue;
        }
        if (single) {
            VelmarError("Server %s is not present.", text.c_str());
            status = VELMAR_ERR_NOT_SUPPORTED;
        } else {
            VelmarPrint("%-9s   Not present", text.c_str());
        }
    }
    return status;
}

// Prints the header first, even if no row follows, and returns whether a row was printed. Callers
// use that for the spacing or for a message about an absent switch.
int PrintSwitchVersions(uint32_t n) {
    PrintVersionHeader(VERSION_HEADER_SWITCH);
    // A given n makes the range a single number, for example 3 to 3; zero makes it 1 to the number
    // of I/O modules.
    const uint32_t from = n != 0 ? n : 1, to = n != 0 ? n : _gPlatInfo()->numIoms;
    auto orNA = [](const std::string &s) { return s.empty() ? std::string("N/A") : s; };
    int printed = 0;
    for (uint32_t i = from; i <= to; ++i) {
        IomInfoRecord info;
        std::memset(&info, 0, sizeof info);
        // A switch whose data cannot be read is left out in the same way as an absent one;
        // listSwitches then reports it as not present.
        if (iom_get_info(i, &info) != 0 || commIomPresent(info.present, info.presence) != 1) continue;
        VelmarPrint("switch-%d    %-32.32s   %-15.15s  %-15.15s", static_cast<int>(i),
                    orNA(field(info.modelName)).c_str(), orNA(field(info.hwVersion)).c_str(),
                    orNA(field(info.fwVersion)).c_str());
        printed = 1;
    }
    return printed;
}

// Prints the row of ZHC n and returns 1, or returns 0 when the ZHC is absent or has no usable
// entry in the inventory. The caller decides what an absent ZHC means.
int PrintControllerVersions(uint32_t n) {
    bool reachable = false;
    // Other numbers, such as the 0 that a name without a number gives, are never reachable.
    if (n == 1 || n == 2) {
        // The active ZHC needs no test. For the other number the presence of the second ZHC is
        // asked for.
        if (static_cast<int>(n) == GetActiveZHCSlotId()) {
            reachable = true;
        } else {
            int present = 0;
            ZHCIsForeignZHCPresent(&present);
            reachable = present == 1;
        }
    }
    if (!reachable) {
        // Only a chassis with one ZHC gets a message here, because there the missing ZHC is the
        // one the command needs.
        if (ZHC_Cap_IsSingleZHC()) VelmarPrint("ZHC%d Inventory access failed\n", static_cast<int>(n));
        return 0;
    }
    std::vector<FwupdateInventoryEntry> entries(FWUP_INVENTORY_MAX);
    const FwupdateInventoryQuery query{{1, 0, 0, 0}};
    if (fup_inventory(entries.data(), FWUP_INVENTORY_MAX, &query) != 0) return 0;
    // The smaller of the two counts keeps the loop inside the entries, whatever number the
    // platform gives.
    const uint32_t controllers = std::min<uint32_t>(_gPlatInfo()->numControllers, FWUP_INVENTORY_MAX);
    for (uint32_t k = 0; k < controllers; ++k) {
        const FwupdateInventoryEntry &e = entries[k];
        if (e.moduleNumber != n) continue;
        PrintVersionHeader(VERSION_HEADER_ZHC);
        char version[64];
        // The version is stored in four parts, each of which may fill its field; field() bounds
        // them before they are joined with dots.
        std::snprintf(version, sizeof version, "%s.%s.%s.%s", field(e.versionText[0]).c_str(),
                      field(e.versionText[1]).c_str(), field(e.versionText[2]).c_str(),
                      field(e.versionText[3]).c_str());
        const int length = static_cast<int>(std::strlen(version));
        // An entry counts only when its ninth character is a dot, as with a first part of eight
        // characters. Others are passed over and the search goes on.
        if (length < 9 || version[8] != '.') continue;
        int fill = g_controllerWidth;
        // A version longer than 20 characters takes its surplus from the filler behind it: 26
        // characters leave 18 - 6 = 12, so the next column stays in place.
        if (length > 20) {
            if (g_controllerWidth >= length - 20) {
                fill = g_controllerWidth - (length - 20);
            } else {
                // At 40 characters the surplus of 20 exceeds the width of 18. The filler is
                // dropped for this row and, as the width is shared, for the later ones.
                g_controllerWidth = 0;
                fill = 0;
            }
        }
        // Both forms give the name 12 columns: "zhc" with 9 blanks, or "zhc-" with a number padded
        // to 2 and 6 blanks.
        if (ZHC_Cap_IsSingleZHC())
            VelmarPrint("zhc         %-*.*s   %-*.*s  %-6.6s          %s", length, length, version, fill, fill, "", "",
                        "Y");
        else
            VelmarPrint("zhc-%-2.1d      %-*.*s   %-*.*s  %-6.6s          %s", static_cast<int>(n), length, length,
                        version, fill, fill, "", "", "Y");
        return 1;
    }
    return 0;
}

// Prints the records of one type and returns rowsSoFar plus the rows added. Passing the result
// into the next call continues the same table without a second title.
uint32_t PrintStorageVersionTable(HxpComponentRecord **list, uint32_t count, int spaced, uint32_t tableKind,
                                  uint32_t type, int all, uint32_t rowsSoFar) {
    uint32_t rows = rowsSoFar;
    for (uint32_t i = 0; list != nullptr && i < count; ++i) {
        const HxpComponentRecord *r = list[i];
        // A record needs both a name and a version to make a row. An absent component is passed
        // over unless all is set.
        if (r == nullptr || r->type != type || (r->present == 0 && !all) || r->nameOffset == 0 || r->versionOffset == 0)
            continue;
        // The title waits for the first row, so a type without rows prints nothing at all.
        if (rows == 0) {
            if (spaced) VelmarPrint("%s", "");
            VelmarPrint("%-*s %-*s %s", 32, storageTitle(tableKind), 24, "<FW Version>", "<FQDD>");
        }
        const char *name = textAt(r, r->nameOffset), *version = textAt(r, r->versionOffset);
        const int p1 = padTo(32, std::strlen(name)), p2 = padTo(24, std::strlen(version));
        // Without an FQDD the row ends right after the version, with no filler behind it.
        if (r->fqddOffset != 0)
            VelmarPrint("%s%*.*s %s%*.*s %s", name, p1, p1, "", version, p2, p2, "", textAt(r, r->fqddOffset));
        else VelmarPrint("%s%*.*s %s", name, p1, p1, "", version);
        ++rows;
    }
    return rows;
}

// Handles two forms: the bare word, which lists all components of the type, and word-<fqdd>, which
// may repeat and names single components. The first value decides the form.
VelmarStatus ListStorageComponents(char **values, int count, const char *word, uint32_t tableKind, uint32_t type,
                                   int fqddAllowed) {
    const size_t wordLength = std::strlen(word);
    if (textkit::equalNoCase(values[0], word)) {
        // The bare word already covers all components, so further values beside it are refused.
        if (count > 1) {
            syntaxMessage();
            return VELMAR_ERR_SYNTAX;
        }
        ComponentList list;
        if (list.read() != 0) {
            VelmarError(VELMAR_MSG_FAILED);
            return VELMAR_ERR_FAILED;
        }
        if (list.count == 0) {
            VelmarError("No information available from the modules.");
            return VELMAR_ERR_FAILED;
        }
        sortByName(list);
        if (PrintStorageVersionTable(list.records, list.count, 0, tableKind, type, 0, 0) == 0) {
            VelmarError("No '%s' modules found.", word);
            return VELMAR_ERR_NOT_FOUND;
        }
        return VELMAR_OK;
    }
    // All the values are checked before anything is printed. The length test refuses a bare word
    // that follows a name with an FQDD.
    for (int i = 0; i < count; ++i) {
        if (!textkit::startsWithNoCase(values[i], word) || std::strlen(values[i]) <= wordLength) {
            syntaxMessage();
            return VELMAR_ERR_SYNTAX;
        }
    }
    // Reached for a main-board name with something behind the word, as that kind is listed only as
    // a whole.
    if (!fqddAllowed) {
        VelmarError("Invalid module specified: %s.", values[0]);
        return VELMAR_ERR_SYNTAX;
    }
    uint32_t rows = 0;
    for (int i = 0; i < count; ++i) {
        HxpComponentRecord *record = nullptr;
        // The dash must follow the word directly, so "sarxABC" is refused, while "sarx-ABC" passes
        // "ABC" on to the lookup.
        const bool dashed = values[i][wordLength] == '-';
        // Without a dash the lookup is not made. The type is compared as well, so the FQDD of a
        // disk is not accepted behind "sarx-".
        const bool found = dashed && getHxpFWUpComponentByFQDD(values[i] + wordLength + 1, &record) == 0 &&
                           record != nullptr && record->type == type;
        if (!found) {
            // The lookup may have given a record of another type, which has to be released here
            // too; free accepts a null pointer.
            std::free(record);
            VelmarError("Invalid module specified: %s.", values[i]);
            return VELMAR_ERR_SYNTAX;
        }
        // The record is passed as a list of one. Carrying rows along prints the title once, and an
        // absent component adds no row.
        rows = PrintStorageVersionTable(&record, 1, 0, tableKind, type, 0, rows);
        std::free(record);
    }
    return VELMAR_OK;
}

VelmarStatus VelmarGetVersion(int argc, char **argv) {
    // Both values are global and survive the command, so they are reset here. Otherwise a second
    // run in the same process would lack the ZHC header or keep a width of 0.
    g_zhcHeaderPending = true;
    g_controllerWidth = kControllerWidth;
    velmar::OptionTable table(getversion_options);
    // A table that cannot be built is a memory failure (its message is printed by the kit).
    if (!table) return VELMAR_ERR_NO_MEMORY;
    uint32_t flags = 0;
    // Without arguments no flag is set, and the command lists everything after the trace line.
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
    } else {
        if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
        if (getversion_option_m->count > 0) flags |= kOptModule;
        if (getversion_option_b->count > 0) flags |= kOptBios;
        if (getversion_option_c->count > 0) flags |= kOptCpld;
        if (getversion_option_l->count > 0) flags |= kOptVq;
        if (getversion_option_f->count > 0) flags |= kOptFilter;
        if (getversion_option_v->count > 0) flags |= kOptVerbose;
    }
    // The pointers belong to the option table, which lives until this function returns. The cast
    // only fits the parameter type of the listing functions.
    char **modules = (flags & kOptModule) ? const_cast<char **>(getversion_option_m->sval) : nullptr;
    const int moduleCount = (flags & kOptModule) ? getversion_option_m->count : 0;
    // Must come before the kind is chosen, because it refuses -b together with -c; after it at
    // most one of the two is set.
    if (VelmarStatus s = checkOptions(flags, modules ? modules[0] : ""); s != VELMAR_OK) return s;

    const uint32_t kind = (flags & kOptBios)   ? VERSION_HEADER_BIOS
                          : (flags & kOptCpld) ? VERSION_HEADER_CPLD
                                               : VERSION_HEADER_SERVER;
    VelmarStatus status;
    // -l is tested before -m, because there the modules only narrow the inventory listing instead
    // of choosing a listing of their own.
    if (flags & kOptVq) {
        char **filters = (flags & kOptFilter) ? const_cast<char **>(getversion_option_f->sval) : nullptr;
        status =
            VelmarListVqInventory(modules, moduleCount, filters, (flags & kOptFilter) ? getversion_option_f->count : 0);
    } else if (flags & kOptModule) {
        status = listModules(modules, moduleCount, kind);
    } else {
        status = listAll(flags, kind);
    }
    // Two platform codes mean a missing privilege; both give the same message and the same
    // returned code.
    if (status == PLAT_ERR_PRIVILEGE || status == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    return status;
}

VelmarStatus VelmarGetVersionHelp(void) {
    velmar::printHelpHead("getversion");
    VelmarPrint("velmar getversion [-b | -c] [-m <module>]");
    VelmarPrint("velmar getversion -l [-m <module>] [-f <filter>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-b : display BIOS versions (default is Kyvra versions)");
    VelmarPrint("-c : display CPLD versions (default is Kyvra versions)");
    VelmarPrint("-l : display Kestrow Controller component versions");
    VelmarPrint("-f : <filter>: for -l, must be one of the following values:");
    static constexpr const char *kFilterLines[] = {
        "     bios    : BIOS",
        "     kyvra   : Kyvra",
        "     grl     : Grellin",
        "     diag    : 32-bit Diagnostics",
        "     drivers : OS Driver Package",
        "     nic     : Network Interface Card, see -l output for possible values",
        "     raid    : Raid Controller, see -l output for possible values",
    };
    for (const char *line : kFilterLines) VelmarPrint("%s", line);
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrintServerAndSwitchNames();
    // The family shapes the help: a sled chassis shows plain "zhc" without a number, and the
    // storage names are offered only on shared storage, where listModules accepts them.
    const ChassisFamily family = ChassisFamilyOf(_gPlatInfo()->platformType);
    VelmarPrint(family == CHASSIS_FAMILY_SLED ? "     zhc" : "     zhc-<n>    : where n = 1, 2");
    if (family == CHASSIS_FAMILY_SHARED_STORAGE) {
        static constexpr const char *kStorageLines[] = {
            "     main-board",
            "     sarx",
            "     expander",
            "     hdd",
            "     sarx-<fqdd>     : where fqdd is FQDD of the SARX",
            "     expander-<fqdd> : where fqdd is FQDD of the Storage Expander",
            "     hdd-<fqdd>      : where fqdd is FQDD of the HDD",
        };
        for (const char *line : kStorageLines) VelmarPrint("%s", line);
    }
    VelmarPrint("NOTE : -b, -c, and -l are not available for ZHC modules");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Retrieve the version for a server 4:");
    VelmarPrint("  velmar getversion -m server-4\n");
    VelmarPrint("- Retrieve the Kestrow Controller component versions for servers 1 and 3:");
    VelmarPrint("  velmar getversion -l -m server-1 -m server-3\n");
    VelmarPrint("- Retrieve the Kestrow Controller BIOS versions for servers 1 and 3:");
    VelmarPrint("  velmar getversion -l -m server-1 -m server-3 -f bios\n");
    VelmarPrint("- Retrieve the version for all modules:");
    VelmarPrint("  velmar getversion\n");
    return VELMAR_OK;
}

} // extern "C"
