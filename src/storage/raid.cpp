// raid: the front end of the storage command: the word grammar of the whole command line, the help forms and
// the get form, which turns a command line into a query of the storage model, merges the disabled controllers
// and the driver versions into the controller list and prints the result. The set form is raid_set.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "raid_model.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_service.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using namespace velmar::storage;

extern "C" {

/* An object type word of raid get and raid help. */
typedef struct RaidObjectTypeName {
    // The RAID_OBJ_ value that getForm stores in the request. It also selects the no-objects
    // message and the type help.
    uint16_t objectIndex;
    const char *name;
} RaidObjectTypeName;

// A const object at namespace scope has internal linkage in C++ even inside extern "C". This
// extern declaration, placed before the definition, gives the table external linkage.
extern const RaidObjectTypeName RaidObjectTypeNames[];
// findType walks the table until it meets a null name, so the {0, nullptr} row has to stay last.
// With prefix matching the first hit wins; no name here begins with another one, and a new name
// should keep it that way or the order starts to matter.
const RaidObjectTypeName RaidObjectTypeNames[] = {
    {RAID_OBJ_CONTROLLERS, "controllers"},
    {RAID_OBJ_BATTERIES, "batteries"},
    {RAID_OBJ_VDISKS, "vdisks"},
    {RAID_OBJ_PDISKS, "pdisks"},
    {RAID_OBJ_STATUS, "status"},
    {RAID_OBJ_ENCLOSURES, "enclosures"},
    {RAID_OBJ_FANS, "fans"},
    {RAID_OBJ_EMMS, "emms"},
    {RAID_OBJ_TEMPPROBES, "tempprobes"},
    {RAID_OBJ_PSUS, "psus"},
    {0, nullptr},
};

int RaidSplitList(const char *text, RaidGetRequest *request, uint32_t kind, char *message);

} // extern "C"

namespace {

constexpr const char *kHandler = "VelmarRaidInfo";
constexpr uint32_t kSyslogChannel = 1, kSyslogNotice = 2;
constexpr const char kNoResources[] = "Insufficient resources to perform operation.";
constexpr const char kInvalidFqdd[] = "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).";

// Kinds of RaidSplitList.
constexpr uint32_t kSplitFqdds = 4, kSplitFilter = 2, kSplitRefKeys = 3;

// States of the get options.
enum class OptionState { Idle = 0, AfterO = 1, FilterList = 2, RefKeyList = 3 };

using RequestPtr = std::unique_ptr<RaidGetRequest>;

// Returns null when the allocation fails, and the callers then print kNoResources. The zero fill
// matters to the parser: mode 0 means a plain listing, and zero in optimize, noref and
// propFilterCount means the option has not been seen yet.
RequestPtr newRequest() {
    RequestPtr r(new (std::nothrow) RaidGetRequest);
    if (r) std::memset(r.get(), 0, sizeof *r);
    return r;
}

// The result list of one query, emptied when it goes.
struct Result {
    // RaidGet fills this list and mergeDisabled may reallocate or exchange its items. Because the
    // destructor releases whatever the list holds at the end, getForm can return from any point
    // after the query without freeing by hand.
    RaidObjectList list{0, nullptr};
    ~Result() { FreeVelmarRaidStruct(&list); }
};

// The buffer size is not passed in, so the buffer given here must hold at least RAID_MESSAGE_SIZE
// bytes.
void setMessage(char *message, const char *text) { textkit::copyBounded(message, RAID_MESSAGE_SIZE, text); }

// Prints the general syntax text and hands back the matching status, so a caller can end with
// "return syntax()". Callers with a more precise reason print it as a second message after this
// one.
VelmarStatus syntax() {
    VelmarPrint("%s", VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// With exact set the whole word has to equal the name, as the help form needs. Otherwise the name
// may be followed by more text, so "vdisks:A,B" finds vdisks, but so does "vdisksX"; getForm has
// to look at the character after the name itself.
const RaidObjectTypeName *findType(const char *word, bool exact) {
    for (const RaidObjectTypeName *t = RaidObjectTypeNames; t->name != nullptr; ++t)
        if (exact ? textkit::equalNoCase(word, t->name) : textkit::startsWithNoCase(word, t->name)) return t;
    return nullptr;
}

// The no-objects message of a type.
const char *noObjectsMessage(uint32_t index) {
    // Types without a text of their own, such as status, get an empty string rather than null, so
    // the result can go straight to a %s.
    switch (index) {
    case RAID_OBJ_CONTROLLERS: return "STOR0101 : No RAID controller is displayed.";
    case RAID_OBJ_BATTERIES: return "STOR0102 : No batteries are displayed.";
    case RAID_OBJ_VDISKS: return "STOR0104 : No virtual disks are displayed.";
    case RAID_OBJ_PDISKS: return "STOR0103 : No physical disks are displayed.";
    case RAID_OBJ_ENCLOSURES: return "STOR0105 : No enclosures are displayed.";
    case RAID_OBJ_FANS:
        return "STOR0106 : Fans are not connected to enclosures or data about\n       fans is unavailable.";
    case RAID_OBJ_EMMS:
        return "STOR0107 : EMMs are not connected to enclosures or data about\n       EMMs is unavailable.";
    case RAID_OBJ_TEMPPROBES:
        return "STOR0108 : Temperature probes are not connected to enclosures\n       or data about temperature is "
               "unavailable.";
    case RAID_OBJ_PSUS:
        return "STOR0109 : Power supply unit is not connected to the enclosure\n      or data about power supply unit "
               "is unavailable.";
    default: return "";
    }
}

// ------------------------------------------------------------------------------------------ get options
struct GetParse {
    // The options are written straight into the caller's request, so after a failed parse it holds
    // a partly filled query. Check status before using it.
    RaidGetRequest &request;
    OptionState state = OptionState::Idle;
    VelmarStatus status = VELMAR_OK;
    char message[RAID_MESSAGE_SIZE] = "";

    // A later failure replaces the text of an earlier one, so the user sees the last message set.
    // The status stays at the error, since no option puts it back to VELMAR_OK.
    void fail(const char *text) {
        setMessage(message, text);
        status = VELMAR_ERR_SYNTAX;
    }
};

// -pdkey: (of vdisks) and -vdkey: (of pdisks): the checks do not end the loop.
void takeDiskKey(GetParse &p, const char *word, const char *option, uint32_t kind) {
    // takeOption has already found the option text in the word, so strstr cannot return null here.
    // The key is everything behind it: "-pdkey:D1" gives "D1".
    const char *list = std::strstr(word, option) + std::strlen(option);
    if (*list == '\0') {
        p.status = VELMAR_ERR_SYNTAX;
        return;
    }
    // The two options are mirror images: -pdkey narrows a vdisks query by a physical disk, -vdkey
    // a pdisks query by a virtual disk. One flag picks the required type and the texts.
    const bool pdkey = kind == RAID_KEY_PDKEY;
    RaidGetRequest &r = p.request;
    if (r.raid_obj_type != (pdkey ? RAID_OBJ_VDISKS : RAID_OBJ_PDISKS))
        p.fail(pdkey ? "Invalid Object type mentioned. -pdkey is valid only with vdisks"
                     : "Invalid Object type mentioned. -vdkey is valid only with pdisks");
    if (r.mode == 1)
        p.fail(pdkey ? "-pdkey cannot be used with FQDD which is already mentioned!!"
                     : "-vdkey cannot be used with FQDD which is already mentioned!!");
    if (r.noref != 0) p.fail(pdkey ? "-pdkey cannot be used with --refkey!!" : "-vdkey cannot be used with --refkey!!");
    // The key is stored even when a check above has failed. The error status already set keeps
    // getForm from running the query with it.
    RaidSplitList(list, &r, kind, p.message);
}

// Reads one option word; false ends the loop.
bool takeOption(GetParse &p, const char *word) {
    RaidGetRequest &r = p.request;
    const std::string_view w(word);
    // While a list is awaited, "-o" is not accepted as an option. It falls through to the "Invalid
    // syntax!!" branch below instead of being stored as a property name or key.
    const bool inList = p.state == OptionState::FilterList || p.state == OptionState::RefKeyList;
    if (w == "-o" && !inList) {
        if (r.mode == 1) p.fail("-o is not supported if FQDD filter is supplied!!");
        else if (r.optimize == 1) p.fail("-o is repeated");
        else {
            // Mode 2 marks an -o listing. Mode 1, set for FQDDs after the type word, excludes it,
            // which is why that is tested first. The mode also decides later whether driver
            // versions are merged.
            r.optimize = 1;
            r.mode = 2;
            p.state = OptionState::AfterO;
        }
        return p.status == VELMAR_OK;
    }
    if (w == "-p" && p.state != OptionState::RefKeyList) {
        if (r.propFilterCount != 0) p.fail("-p is repeated");
        else {
            // The 1 is a mark that -p was seen, so a second -p is caught. RaidSplitList sets the
            // count back to 0 before it stores names, so "-p Name,State" ends with 2 and not 3.
            // The same holds for noref and --refkey.
            r.propFilterCount = 1;
            p.state = OptionState::FilterList;
        }
        return p.status == VELMAR_OK;
    }
    if (w == "--refkey" && p.state != OptionState::FilterList) {
        if (r.mode == 1) p.fail("--refkey is not requeried as FQDD is already mentioned!!");
        else if (r.noref != 0) p.fail("--refkey is repeated");
        else {
            r.noref = 1;
            p.state = OptionState::RefKeyList;
        }
        return p.status == VELMAR_OK;
    }
    if (w == "-current" || w == "-pending") {
        const bool current = w == "-current";
        // The test looks at the opposite flag: -current fails if pendingFlag is set, -pending if
        // currentFlag is. This works because getForm fills in the default currentFlag after all
        // words are read; doing it earlier would make every -pending fail.
        if (current ? r.pendingFlag : r.currentFlag) p.fail("-pending and -current cannot be combined!!");
        else (current ? r.currentFlag : r.pendingFlag) = 1;
        // Reading goes on even after a conflict, and the state is left alone, so these flags may
        // stand between -p and its list. The error is picked up from the status after the loop.
        return true;
    }
    if (w.find("-pdkey:") != std::string_view::npos) {
        takeDiskKey(p, word, "-pdkey:", RAID_KEY_PDKEY);
        return true;
    }
    if (w.find("-vdkey:") != std::string_view::npos) {
        takeDiskKey(p, word, "-vdkey:", RAID_KEY_VDKEY);
        return true;
    }
    // From here the word is no recognised option, or is one in the wrong place. Only a pending
    // list takes it as a value; once split it returns the state to Idle, so a second bare word is
    // refused with "need -o -p or --refkey!!".
    if (w == "-o" || w == "-p" || w == "--refkey") p.fail("Invalid syntax!!");
    else if (p.state == OptionState::AfterO) p.fail("-o flag does not require any value!!");
    else if (p.state == OptionState::Idle) p.fail("need -o -p or --refkey!!");
    else if (p.state == OptionState::RefKeyList && r.mode == 1)
        p.fail("--refkey is not required as FQDD is already mentioned!!");
    else if (RaidSplitList(word, &r, p.state == OptionState::FilterList ? kSplitFilter : kSplitRefKeys, p.message) != 0)
        p.status = VELMAR_ERR_SYNTAX;
    else p.state = OptionState::Idle;
    return p.status == VELMAR_OK;
}

// ------------------------------------------------------------------------------------------ controllers
// The disabled controllers: one that matches an invalid item of the list (an FQDD asked for that names no
// enabled controller) takes its place; the others are added at the end. A disabled item matches an item whose
// key it is followed by " (Disabled)", never an item whose key is only the beginning of its FQDD.
VelmarStatus mergeDisabled(const RaidGetRequest &main, RaidGetRequest &second, RaidObjectList &list) {
    // The same selection is asked of the disabled controllers, while optimize and the property
    // filter are cleared. The caller passes the same second request to mergeDrivers afterwards,
    // which overwrites some fields and keeps others, such as the reference keys.
    second.mode = main.mode;
    second.currentFlag = main.currentFlag;
    second.pendingFlag = main.pendingFlag;
    std::memcpy(second.fqdd, main.fqdd, sizeof second.fqdd);
    second.nofqdd = main.nofqdd;
    second.noref = main.noref;
    std::memcpy(second.refKey, main.refKey, sizeof second.refKey);
    second.key = main.key;
    std::memcpy(second.keyFqdd, main.keyFqdd, sizeof second.keyFqdd);
    second.raid_obj_type = RAID_OBJ_DISABLED_CONTROLLERS;
    second.optimize = 0;
    second.propFilterCount = 0;
    char error[RAID_ERROR_TEXT_SIZE] = "";
    Result disabled;
    // A failed query, including one that finds no disabled controllers, leaves the list as it is
    // and is not an error for the command.
    if (RaidGet(&second, &disabled.list, error) != RAID_GET_OK) return VELMAR_OK;
    for (int32_t d = 0; d < disabled.list.count; ++d) {
        RaidObjectItem *item = disabled.list.items[d];
        const std::string_view key(item->key);
        bool matched = false;
        // list.count grows as items are appended, so a later disabled item is also compared with
        // those added before it. Two with the same key thus end up as one entry.
        for (int32_t m = 0; m < list.count && !matched; ++m) {
            RaidObjectItem *mine = list.items[m];
            const std::string_view own(mine->key);
            if (!key.starts_with(own)) continue;
            // With own "RAID.Slot.1-1", the key "RAID.Slot.1-1 (Disabled)" leaves " (Disabled)"
            // and matches. The key "RAID.Slot.1-10" leaves "0" and is passed over.
            const std::string_view rest = key.substr(own.size());
            if (!rest.empty() && rest != " (Disabled)") continue;
            matched = true;
            // The valid disabled item takes the invalid item's place (its key and rows with it).
            if (item->flag == 0 && mine->flag == 1) std::swap(list.items[m], disabled.list.items[d]);
        }
        if (matched) continue;
        // The array is grown by one pointer with realloc, so it must come from the malloc family.
        // On failure realloc leaves the old block intact, and the caller's Result still owns it.
        auto **grown = static_cast<RaidObjectItem **>(
            std::realloc(list.items, (static_cast<size_t>(list.count) + 1) * sizeof(RaidObjectItem *)));
        if (grown == nullptr) {
            VelmarPrint("%s", kNoResources);
            return VELMAR_ERR_NO_MEMORY;
        }
        list.items = grown;
        list.items[list.count++] = item;
        // The item now belongs to the main list. Without clearing this slot both Result
        // destructors would release it. A swapped item needs no such step, because the replaced
        // one goes back into the disabled list and is released there.
        disabled.list.items[d] = nullptr;
    }
    return VELMAR_OK;
}

// The driver version of each controller: after its FirmwareVersion row, or at the end under a -p list.
void mergeDrivers(RaidGetRequest &main, RaidGetRequest &second, RaidObjectList &list) {
    // Asks for the DriverVersion of all drivers rather than of the FQDDs named by the user; the
    // pairing with controllers is done below. Resetting propFilterUsed gives the new filter a
    // fresh start.
    second.nofqdd = 0;
    second.mode = 2;
    second.raid_obj_type = RAID_OBJ_DRIVERS;
    second.optimize = 1;
    second.currentFlag = main.currentFlag;
    second.pendingFlag = main.pendingFlag;
    second.propFilterCount = 1;
    std::memset(second.propFilterUsed, 0, sizeof second.propFilterUsed);
    textkit::copyBounded(second.propFilter[0], sizeof second.propFilter[0], "DriverVersion");
    char error[RAID_ERROR_TEXT_SIZE] = "";
    Result drivers;
    // Driver versions are an extra. If they can't be read, the controllers are printed without
    // them and no error is reported.
    if (RaidGet(&second, &drivers.list, error) != RAID_GET_OK) return;
    // With a -p list the version is added only if the user named DriverVersion in it.
    if (main.propFilterCount != 0 && !FIND_PROP_FILTER(&main, "DriverVersion")) return;
    const int append = main.propFilterCount != 0;
    // Without named FQDDs the two lists are paired by position, up to the shorter one.
    // mergeDisabled exchanges items in place or adds them at the end, so the enabled controllers
    // have not moved.
    if (main.nofqdd == 0) {
        for (int32_t i = 0; i < list.count && i < drivers.list.count; ++i)
            InsertKeyAttrObj(list.items[i]->props, drivers.list.items[i]->props, append, "FirmwareVersion");
        return;
    }
    // One flag per controller, all starting at false. It stops two drivers from being put on one
    // controller, and when a controller is listed twice the second driver goes to the second
    // entry.
    std::unique_ptr<bool[]> paired(new (std::nothrow) bool[static_cast<size_t>(list.count) + 1]());
    if (!paired) return;
    for (int32_t d = 0; d < drivers.list.count; ++d) {
        // A driver's key carries the controller's key after its first colon, so "x:RAID.Slot.1-1"
        // belongs to "RAID.Slot.1-1". A driver key without a colon can't be paired and is skipped.
        const char *colon = std::strchr(drivers.list.items[d]->key, ':');
        if (colon == nullptr) continue;
        for (int32_t c = 0; c < list.count; ++c) {
            if (paired[c] || std::strcmp(colon + 1, list.items[c]->key) != 0) continue;
            paired[c] = true;
            InsertKeyAttrObj(list.items[c]->props, drivers.list.items[d]->props, append, "FirmwareVersion");
            break;
        }
    }
}

// ------------------------------------------------------------------------------------------ printing
void printItems(const RaidObjectList &list) {
    VelmarSetOutputContext(VelmarGetOutputContext());
    for (int32_t i = 0; i < list.count; ++i) {
        const RaidObjectItem *item = list.items[i];
        // Items with a non-zero flag are invalid and are held back for the second pass, so that
        // they appear together under one heading after the good ones.
        if (item->flag != 0) continue;
        VelmarPrint("%s", item->key);
        // "   %-32s = %-41s", put together without the formatter's padding (a listing has hundreds of rows)
        std::string line;
        for (const RaidProperty *p = item->props; p != nullptr; p = p->next) {
            if (p->name[0] == '\0') continue;
            // strnlen keeps the read inside the field even if the text fills it without a
            // terminator.
            const std::string_view name(p->name, strnlen(p->name, sizeof p->name));
            const std::string_view value(p->value, strnlen(p->value, sizeof p->value));
            line.assign("   ").append(name);
            // Short texts are padded and long ones are not cut. "Status" has 6 characters and gets
            // 26 spaces; with the value "Ok" and its 39 spaces the line is 3 + 32 + 3 + 41 = 79
            // characters long.
            if (name.size() < 32) line.append(32 - name.size(), ' ');
            line.append(" = ").append(value);
            if (value.size() < 41) line.append(41 - value.size(), ' ');
            VelmarPrint("%s", line.c_str());
        }
    }
    bool first = true;
    for (int32_t i = 0; i < list.count; ++i) {
        const RaidObjectItem *item = list.items[i];
        if (item->flag == 0) continue;
        if (first) VelmarPrint("%s", "\nInvalid Keys/objects: ");
        first = false;
        VelmarPrint("%s", item->key);
        // For an invalid item the value of its first property is the error text. An item without
        // properties prints an empty reason.
        VelmarPrint("ERROR : %s ", item->props ? item->props->value : "");
    }
}

VelmarStatus getForm(int argc, char **argv, int typeAt) {
    if (typeAt >= argc) return syntax();
    const char *typeWord = argv[typeAt];
    const RaidObjectTypeName *type = findType(typeWord, false);
    if (type == nullptr) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() Unknown raid get operation %s", kHandler, typeWord);
        VelmarPrint("%s", VELMAR_MSG_INVALID_SUBCOMMAND);
        return VELMAR_ERR_SYNTAX;
    }
    RequestPtr request = newRequest();
    if (!request) {
        VelmarPrint("%s", kNoResources);
        return VELMAR_ERR_NO_MEMORY;
    }
    RaidGetRequest &r = *request;
    r.raid_obj_type = type->objectIndex;
    GetParse p{r};
    const size_t nameLength = std::strlen(type->name);
    // The match was by prefix, so what follows the name decides. The end of the word means all
    // objects, a colon starts an FQDD list and anything else is a syntax error.
    if (typeWord[nameLength] != '\0') {
        if (typeWord[nameLength] != ':') return syntax();
        r.mode = 1;
        if (RaidSplitList(typeWord + nameLength + 1, &r, kSplitFqdds, p.message) != 0) {
            syntax();
            VelmarPrint("%s", p.message);
            return VELMAR_ERR_SYNTAX;
        }
        // "vdisks:" with nothing behind the colon splits without error into zero entries, so the
        // empty list has to be caught here. Otherwise mode 1 would go on with no FQDD.
        if (r.nofqdd == 0) {
            syntax();
            VelmarPrint("%s", "No FQDD's mentioned!!");
            return VELMAR_ERR_SYNTAX;
        }
    }
    for (int i = typeAt + 1; i < argc; ++i)
        if (!takeOption(p, argv[i])) break;
    if (r.pendingFlag == 0) r.currentFlag = 1;
    // A state still waiting for a list means that the command line ended right after -p or
    // --refkey.
    if (p.status == VELMAR_OK && (p.state == OptionState::FilterList || p.state == OptionState::RefKeyList))
        p.fail("-p and --refkey requires value!!");
    if (p.status != VELMAR_OK) {
        syntax();
        VelmarPrint("%s", p.message);
        return VELMAR_ERR_SYNTAX;
    }
    // The status type is answered by its own printer, without a query of the model. It comes after
    // the option checks, so wrong options are still refused.
    if (type->objectIndex == RAID_OBJ_STATUS) {
        printGlobalHealthStatus(0);
        return VELMAR_OK;
    }

    Result result;
    char error[RAID_ERROR_TEXT_SIZE] = "";
    const uint32_t status = RaidGet(&r, &result.list, error);
    if (status != RAID_GET_OK) {
        // Finding nothing and naming an unknown device both end with VELMAR_OK after their
        // message. Lack of memory and other failures are returned as errors.
        switch (status) {
        case RAID_GET_NO_OBJECTS:
            VelmarSetOutputContext(VelmarGetOutputContext());
            VelmarPrint("%s", noObjectsMessage(type->objectIndex));
            return VELMAR_OK;
        case RAID_GET_NO_SUCH_DISK:
            VelmarSetOutputContext(VelmarGetOutputContext());
            VelmarPrint("%s", kInvalidFqdd);
            return VELMAR_OK;
        case RAID_GET_NO_MEMORY: VelmarPrint("%s", kNoResources); return VELMAR_ERR_REQUEST_FAILED;
        default: VelmarPrint("%s", error); return VELMAR_ERR_REQUEST_FAILED;
        }
    }
    if (type->objectIndex == RAID_OBJ_CONTROLLERS) {
        RequestPtr second = newRequest();
        if (!second) {
            VelmarPrint("%s", kNoResources);
            return VELMAR_ERR_NO_MEMORY;
        }
        if (const VelmarStatus s = mergeDisabled(r, *second, result.list); s != VELMAR_OK) return s;
        // A plain listing has mode 0 and shows no driver rows. The disabled controllers have to be
        // merged first, since this call reads fields they left in the second request.
        if (r.mode != 0) mergeDrivers(r, *second, result.list);
    }
    if (result.list.count > 0) printItems(result.list);
    // Names whose used mark is still zero after the queries are reported here, after the listing,
    // and do not change the returned status.
    for (int32_t i = 0; i < r.propFilterCount && i < RAID_FILTER_MAX; ++i)
        if (r.propFilterUsed[i] == 0) VelmarPrint("Error : Invalid Property Name      = %s", r.propFilter[i]);
    return VELMAR_OK;
}

// ------------------------------------------------------------------------------------------ help form
VelmarStatus helpForm(int argc, char **argv) {
    if (argc < 3) return syntax();
    const char *word = argv[2];
    bool typeHelp = false;
    // An exact type word prints its help at once, but the search goes on because the same word may
    // also name an operation. typeHelp remembers that something was printed, so the end is not
    // reported as a syntax error.
    if (const RaidObjectTypeName *type = findType(word, true); type && type->objectIndex != RAID_OBJ_STATUS) {
        RaidPrintTypeHelp(type->objectIndex);
        typeHelp = true;
    }
    const RaidOperationRow *row = RaidFindOperationExact(word);
    int at = 2;
    bool mayShow = true, codeGiven = false;
    // Help for the service operations is hidden unless "-p <code>" follows and the gate accepts
    // it. For "help <op> -p X" the index moves from 2 to 4; with the code left out it reaches
    // argc, hence the bounds test further down.
    if (row != nullptr && row->op >= RAID_OP_SERVICE_FIRST && row->op <= RAID_OP_SERVICE_LAST) {
        mayShow = false;
        if (at + 1 < argc) {
            ++at;
            if (std::strcmp(argv[at], "-p") == 0) {
                ++at;
                codeGiven = at < argc;
                mayShow = codeGiven && RaidServiceGateOpen(argv[at]);
            }
        }
    }
    if (row != nullptr && row->help != nullptr && mayShow) {
        row->help();
        return VELMAR_OK;
    }
    if (at < argc && textkit::equalNoCase(argv[at], "set")) {
        printRAIDSetHelp();
        return VELMAR_OK;
    }
    if (typeHelp) return VELMAR_OK;
    // A code was given but did not open the gate, which gets its own message. A service operation
    // without a code ends in the plain syntax error, as an unknown word does.
    if (codeGiven) {
        VelmarError("The entered Password is wrong.");
        return VELMAR_ERR_SYNTAX;
    }
    return syntax();
}

} // namespace

extern "C" {

// Returns 0 on success, 1 with a message when the list is refused, and -1 for a null argument or
// unknown kind. Entries before a refused one stay stored and counted, so callers must drop the
// request on a non-zero result.
int RaidSplitList(const char *text, RaidGetRequest *request, uint32_t kind, char *message) {
    if (text == nullptr || request == nullptr || message == nullptr) return -1;
    // A disk key is taken whole, commas included. These kinds share one argument with the kSplit
    // values and are tested first, so the two sets of numbers must not overlap.
    if (kind == RAID_KEY_VDKEY || kind == RAID_KEY_PDKEY) {
        request->key = kind;
        textkit::copyBounded(request->keyFqdd, sizeof request->keyFqdd, text);
        return 0;
    }
    char(*slots)[RAID_FQDD_SIZE] = nullptr;
    char(*names)[RAID_FILTER_NAME_SIZE] = nullptr;
    int32_t *count = nullptr;
    int32_t maxEntries = RAID_LIST_MAX;
    size_t maxLength = RAID_FQDD_SIZE;
    switch (kind) {
    case kSplitFqdds:
        slots = request->fqdd;
        count = &request->nofqdd;
        break;
    case kSplitRefKeys:
        slots = request->refKey;
        count = &request->noref;
        break;
    case kSplitFilter:
        names = request->propFilter;
        count = &request->propFilterCount;
        maxEntries = RAID_FILTER_MAX;
        maxLength = RAID_FILTER_NAME_SIZE;
        break;
    default: return -1;
    }
    *count = 0;
    const std::string_view all(text);
    const bool hasComma = all.find(',') != std::string_view::npos;
    size_t at = 0;
    for (int32_t index = 0;; ++index) {
        const size_t comma = all.find(',', at);
        const bool last = comma == std::string_view::npos;
        const std::string_view piece = all.substr(at, last ? std::string_view::npos : comma - at);
        char text64[RAID_MESSAGE_SIZE];
        // An empty piece is judged by its place. "a,,b" fails with index 1, "a," fails with
        // "attribute name expected!!", and an entirely empty text is accepted as a list of no
        // entries.
        if (piece.empty()) {
            if (!last) {
                std::snprintf(text64, sizeof text64, "Blank attribute at index %d is not supported", index);
                setMessage(message, text64);
                return 1;
            }
            if (!hasComma) return 0;
            setMessage(message, "attribute name expected!!");
            return 1;
        }
        if (piece.size() > maxLength) {
            std::snprintf(text64, sizeof text64, "Exceeded Max(%zu) String length of attribute's allowed", maxLength);
            setMessage(message, text64);
            return 1;
        }
        if (names != nullptr) textkit::copyBounded(names[*count], RAID_FILTER_NAME_SIZE, piece);
        else textkit::copyBounded(slots[*count], RAID_FQDD_SIZE, piece);
        ++*count;
        if (last) return 0;
        // Tested after the last piece has returned, so a list of exactly the maximum is accepted.
        // One more piece is refused before anything is written past the array.
        if (*count >= maxEntries) {
            std::snprintf(text64, sizeof text64, "Exceeded max(%d) no. of attributes allowed", maxEntries);
            setMessage(message, text64);
            return 1;
        }
        at = comma + 1;
    }
}

// Returns non-zero when the service operations may be shown or used. A null code is refused before
// the session is asked, and a non-zero answer of the rights query counts as a refusal.
int RaidServiceGateOpen(const char *code) {
    // The rights first, so that the code is never tried for a session without them.
    if (code == nullptr || ssn_zhc_priv_query(VelmarGetSidValue(), VELMAR_PRIV_ALL) != 0) return 0;
    return VelmarIsServiceAccessCode(code);
}

VelmarStatus VelmarRaidInfo(int argc, char **argv) {
    VelmarSetOutputContext(VelmarGetOutputContext());
    if (argv == nullptr) {
        velmar::traceAssert("raid", __LINE__);
        return VELMAR_OK;
    }
    if (argc < 2) return syntax();
    const char *first = argv[1];
    if (textkit::equalNoCase(first, "help") || std::strcmp(first, "?") == 0) return helpForm(argc, argv);
    int at = 1;
    // The word "set" is optional: "raid set <op>" and "raid <op>" reach the same row. The index of
    // the operation word is passed on, so the forms below know where their arguments begin.
    if (textkit::equalNoCase(first, "set")) {
        at = 2;
        if (argc <= at) return syntax();
    }
    const RaidOperationRow *row = RaidFindOperation(argv[at]);
    if (row == nullptr) {
        std::printf("%s() Unknown raid operation %s\n", kHandler, argv[at]);
        std::fflush(stdout);
        os_log(kSyslogChannel, kSyslogNotice, "%s() Unknown raid operation %s", kHandler, argv[at]);
        VelmarPrint("%s", VELMAR_MSG_INVALID_SUBCOMMAND);
        return VELMAR_ERR_SYNTAX;
    }
    // The type word is expected behind the operation. It may be absent, and getForm checks that
    // index against argc itself.
    if (row->op == RAID_OP_GET) return getForm(argc, argv, at + 1);
    return RaidSetForm(argc, argv, row, at);
}

} // extern "C"
