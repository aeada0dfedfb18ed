// getdcinfo: the fabric groups, the I/O module table and the daughter cards of every server location.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "blade_mgr.h"
#include "chassis_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

// Reports which fabrics, I/O modules and daughter cards the enclosure holds, or with -n the model
// names of the cards. The handler parses the options, fetches the DCInfo list once into a DcReport
// and passes that report through the module table and the server table. Rows are built cell by
// cell with widths taken from the column tables by fixed index, so a column cannot move in a table
// without the row code moving too. Failures met on the way are noted in the report and become the
// final status after the rows are out.
typedef struct SizedColumnRow {
    const char *header;
    const char *table;
    const char *key;
    uint16_t width;
} SizedColumnRow;

// headerLine walks to the row with the null header, so that row must stay last here and in the two
// tables below.
const SizedColumnRow dcinfoZHCTable[] = {
    {"<IO#>", "IOM", "switch-", 11},
    {"<Type>", "IOM", "iomFabricType", 24},
    {"<State>", "IOM", "iomFabricStatus", 12},
    {"<Role>", "IOM", "iomSlaveStatus", 12},
    {nullptr, nullptr, nullptr, 0},
};

const SizedColumnRow serverinfoZHCTable[] = {
    {"<Server#>", "IOM", "server-", 11},
    {"<Presence>", "IOM", "bladeMasterSlot", 14},
    {"<DC1 Type>", "IOM", "dc1FabricType", 20},
    {"<DC1 State>", "IOM", "dc1FabricStatus", 14},
    {"<DC2 Type>", "IOM", "dc2FabricType", 20},
    {"<DC2 State>", "IOM", "dc2FabricStatus", 14},
    {nullptr, nullptr, nullptr, 0},
};

// The first two columns match those of serverinfoZHCTable, because printServerRow fills them
// before it splits on -n.
const SizedColumnRow serverModelNameZHCTable[] = {
    {"<Server#>", "IOM", "server-", 11},
    {"<Presence>", "IOM", "bladeMasterSlot", 14},
    {"<DC1 Model Name>", "IOM", "dc1FabricType", 32},
    {"<DC2 Model Name>", "IOM", "dc2FabricType", 32},
    {nullptr, nullptr, nullptr, 0},
};

} // extern "C"

#define GETDCINFO_OPTIONS(OPT) OPT(arg_lit, getdcinfo_n, arg_lit0("n", nullptr, "Names"))
VELMAR_OPTION_TABLE(getdcinfo, GETDCINFO_OPTIONS, 20)

namespace {

constexpr const char *kSource = "getdcinfo";
constexpr uint32_t kDcListSize = 8192;
constexpr uint32_t kIoListSize = 16384;
constexpr uint32_t kValueSize = 32;
constexpr uint32_t kMasterSize = 128;
constexpr size_t kCellMax = 63;
// Each row and header is built through cell, which hands this limit and kCellMax to appendCell.
constexpr size_t kLineMax = 511;
constexpr uint32_t kCardRecordSize = BM_DAUGHTER_CARD_RECORD_SIZE;
constexpr uint32_t kCardsSize = BM_DAUGHTER_CARDS_SIZE;
constexpr uint32_t kCardModelOffset = BM_DAUGHTER_CARD_MODEL_OFFSET;
constexpr size_t kCardModelMax = 30;

// The result of the lookup is dropped: v starts out empty, and callers treat a value that matches
// none of their codes as absent or unknown.
std::string val(const PropList &list, const std::string &key, uint32_t cap = kValueSize) {
    std::string v;
    (void)list.lookup(key, v, cap);
    return v;
}

void cell(std::string &line, int width, const std::string &text) { appendCell(line, width, text, kCellMax, kLineMax); }

std::string headerLine(const SizedColumnRow *table) {
    std::string line;
    for (const SizedColumnRow *c = table; c->header != nullptr; ++c) cell(line, c->width, c->header);
    return line;
}

// The name of a fabric, module or card type code; the decoder's status is the caller's to keep.
std::string typeName(const std::string &code, FirstFailure &failure) {
    // The decoder replaces the code with its name in place, so it needs a writable array; a code
    // longer than 63 characters is cut.
    char text[64];
    std::snprintf(text, sizeof text, "%s", code.c_str());
    failure.note(decodeMtFtNumStrs(text, nullptr));
    return text;
}

const char *okOrInvalid(bool ok) { return ok ? "OK" : "Invalid"; }

struct DcReport {
    PropList list; // DCInfo
    bool names = false;
    FirstFailure failure; // a later success does not hide an earlier failure
    // Indexed by slot number from 1 to 8, so entry 0 stays unused. printServerTable sets the marks
    // in ascending slot order, and presenceText reads entry s - 8 for the later slots.
    bool marked[9] = {};
};

// Joins two lists: type and state come from DCInfo in the report, presence and role from IOInfo,
// which is fetched again for every module.
void printModuleTable(DcReport &r) {
    VelmarPrint("\n%s", headerLine(dcinfoZHCTable).c_str());
    textkit::ReadBuffer io(kIoListSize);
    const uint32_t numIoms = _gPlatInfo()->numIoms;
    for (uint32_t n = 1; n <= numIoms; ++n) {
        const std::string idx = std::to_string(n);
        std::string line;
        cell(line, dcinfoZHCTable[0].width, "switch-" + idx);

        io.data()[0] = '\0';
        const VelmarStatus rs = GetProperty("IOM", "IOInfo", kIoListSize, io.data());
        r.failure.note(rs);
        // A failed fetch gives an empty list. The row is still printed, and the noted status
        // reaches the user at the end of the command.
        const PropList ioList(rs == VELMAR_OK ? io.text() : "");
        bool fitted = false;
        std::string type;
        if (val(ioList, "iomPresent" + idx) == "3") {
            // An extension keeps fitted false, so its state and role become N/A. For example
            // iomPresent3 = 3 with iomMasterSlot3 = 1 gives the type Extension(1).
            const std::string master = val(ioList, "iomMasterSlot" + idx, kMasterSize);
            type = master == "0" ? "Unknown" : "Extension(" + master + ")";
        } else {
            // The decoder's status goes to a throwaway object, so a type code it cannot name here
            // does not fail the command.
            FirstFailure ignored;
            type = typeName(val(r.list, "iomFabricType" + idx), ignored);
            fitted = type != "None";
        }
        cell(line, dcinfoZHCTable[1].width, type);
        cell(line, dcinfoZHCTable[2].width, !fitted ? "N/A" : okOrInvalid(val(r.list, "iomFabricStatus" + idx) == "0"));

        const char *role = "N/A";
        if (fitted) {
            const std::string slave = val(ioList, "iomSlaveStatus" + idx);
            // Modules up to command revision 1 tell their role through the slave status; later
            // ones through the stack role, which has two more values.
            if (codeValue(val(ioList, "iomCmdRevision" + idx).c_str()) <= 1) {
                role = slave == "0" ? "Master" : slave == "1" ? "Member" : nullptr;
            } else {
                const std::string v = val(ioList, "iomStackRole" + idx);
                role = v == "0"   ? "Master"
                       : v == "1" ? "Member"
                       : v == "2" ? "Standalone"
                       : v == "3" ? "Standby"
                                  : nullptr;
            }
        }
        // A role without a name leaves the cell out and records a failure, but the cells before it
        // are still printed.
        if (role != nullptr) cell(line, dcinfoZHCTable[3].width, role);
        else r.failure.note(VELMAR_ERR_FAILED);
        VelmarPrint("%s", line.c_str());
    }
}

// The model name of card K (1 or 2) of a location, "None" when the blade manager has none.
std::string cardModel(const BladeLoc &loc, int k) {
    std::string rec(kCardsSize, '\0');
    if (bm_get_blade_info_clt(&loc, BM_INFO_DAUGHTER_CARDS, rec.data(), kCardsSize) != 0) return "None";
    // The records of the two cards lie one after the other, so card 2 starts one record size into
    // the buffer.
    const char *card = rec.data() + (k == 1 ? 0 : kCardRecordSize);
    uint32_t present = 0;
    // The first four bytes of a record hold the presence value. Copying them out avoids reading an
    // integer at an address that may not be aligned for it.
    std::memcpy(&present, card, sizeof present);
    if (present != 1) return "None";
    char model[kCardModelMax + 1] = "";
    // The array is one byte longer than the copy and starts zeroed, so the model is terminated
    // even when it fills all 30 bytes. A model made of spaces comes back empty, not as None.
    std::memcpy(model, card + kCardModelOffset, kCardModelMax);
    std::string name(model);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The presence cell of location T of slot s; extension is set for the lower slot of a full-height server
// marked by the slot eight above.
std::string presenceText(const DcReport &r, uint32_t s, const std::string &T, bool &extension) {
    // The value names the slot that holds the server. In slot 3 a 3 means Present and a 1 gives
    // Extension(1); 0 falls through to the mark test.
    const long v = codeValue(val(r.list, "bladeMasterSlot" + T).c_str());
    extension = false;
    if (v == static_cast<long>(s)) return "Present";
    if (v != 0) return "Extension(" + std::to_string(v) + ")";
    // Slot 11 with value 0 looks at marked[3]; if that is set the cell reads Extension(3) and the
    // caller skips both card lookups.
    if (s > 8 && r.marked[s - 8]) {
        extension = true;
        return "Extension(" + std::to_string(s - 8) + ")";
    }
    return "Not Present";
}

// The type of card k of a location, and whether a card is fitted there.
std::string cardType(DcReport &r, uint32_t s, const std::string &T, int k, long width, bool &fitted) {
    const std::string p = "dc" + std::to_string(k);
    const std::string code = val(r.list, p + "FabricType" + T);
    const long n = codeValue(code.c_str());
    fitted = true;
    if (n == 253) {
        char version[kValueSize];
        std::snprintf(version, sizeof version, "%s", val(r.list, p + "FabricMajorVersion" + std::to_string(s)).c_str());
        if (codeValue(version) == 1) return code;
        r.failure.note(decode_dc_major_version(version));
        return version;
    }
    std::string type = typeName(code, r.failure);
    // With 16 server slots this name applies to slots 1 to 8 and to the first card alone.
    if (k == 1 && n == 240 && s <= _gPlatInfo()->numServerSlots / 2) type = "PCIe Expansion";
    // A non-zero width of the first card means it also takes the place of the second, whose own
    // code is then 0. This text counts as fitted, so the second card gets a state too.
    if (k == 2 && n == 0 && width != 0) type = "Extension of DC1";
    fitted = type != "None" && type != "Reserved";
    return type;
}

void printServerRow(DcReport &r, uint32_t s, const BladeLoc &loc) {
    const char *t = mms_blade_clt_to_str(&loc);
    const std::string T = t ? t : "";
    const SizedColumnRow *table = r.names ? serverModelNameZHCTable : serverinfoZHCTable;
    // The remainder keeps the low byte of a non-negative value: 256 counts as 0, that is, no
    // width.
    const long width = codeValue(val(r.list, "dc1FabricWidth" + T).c_str()) % 256;
    const long dc1Status = width != 0 ? codeValue(val(r.list, "dc1FabricStatus" + T).c_str()) % 256 : 0;

    std::string line;
    cell(line, table[0].width, "server-" + T);
    bool extension = false;
    cell(line, table[1].width, presenceText(r, s, T, extension));

    // The model view takes the type code just to learn whether a card is there; the name itself
    // comes from the blade manager through cardModel.
    if (r.names) {
        for (int k = 1; k <= 2; ++k) {
            std::string text = typeName(val(r.list, "dc" + std::to_string(k) + "FabricType" + T), r.failure);
            if (text == "None") text = (k == 2 && width != 0) ? "Extension of DC1" : "None";
            else text = cardModel(loc, k);
            // Cards 1 and 2 land in columns 2 and 3, after the server and presence columns.
            cell(line, table[1 + k].width, text);
        }
        VelmarPrint("%s", line.c_str());
        return;
    }

    // Indexed by card number, so entry 0 is unused. The defaults stand for a slot marked as an
    // extension, which shows None and N/A for both cards.
    bool fitted[3] = {};
    std::string types[3] = {"", "None", "None"};
    if (!extension)
        for (int k = 1; k <= 2; ++k) types[k] = cardType(r, s, T, k, width, fitted[k]);
    cell(line, table[2].width, types[1]);
    cell(line, table[3].width, !fitted[1] ? "N/A" : okOrInvalid(val(r.list, "dc1FabricStatus" + T) == "0"));
    cell(line, table[4].width, types[2]);
    // When the first card has a width, the state of the second is taken from the first card's
    // status instead of its own.
    const char *dc2 = "N/A";
    if (fitted[2])
        dc2 = width != 0 ? okOrInvalid(dc1Status == 0) : okOrInvalid(val(r.list, "dc2FabricStatus" + T) == "0");
    cell(line, table[5].width, dc2);
    VelmarPrint("%s", line.c_str());
}

void printServerTable(DcReport &r) {
    VelmarPrint("\n%s", headerLine(r.names ? serverModelNameZHCTable : serverinfoZHCTable).c_str());
    for (bool &m : r.marked) m = false;
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    for (uint32_t s = 1; s <= slots; ++s) {
        BladeLoc loc{static_cast<uint8_t>(s), 0};
        const char *t = mms_blade_clt_to_str(&loc);
        const std::string T = t ? t : "";
        std::string ignored;
        // A key ending in "a" shows that the list describes the slot by sub-slots. Such a slot
        // gets four rows, one for each sub-slot, and none for itself. The limit of 8 keeps the
        // mark inside the array.
        if (s <= 8 && r.list.lookup("bladeMasterSlot" + T + "a", ignored, kValueSize)) {
            r.marked[s] = true;
            for (uint8_t sub = 1; sub <= 4; ++sub) printServerRow(r, s, BladeLoc{static_cast<uint8_t>(s), sub});
            continue;
        }
        printServerRow(r, s, loc);
    }
}

} // namespace

extern "C" {

void **VelmarGetdcinfoInit(void) { return getdcinfo_options.build(); }

void VelmarGetdcinfoUninit(void **table) { getdcinfo_options.release(table); }

VelmarStatus VelmarGetdcinfo(int argc, char **argv) {
    velmar::OptionTable table(VelmarGetdcinfoInit, VelmarGetdcinfoUninit);
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        VelmarError(VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (!table) {
        traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    DcReport r;
    r.names = getdcinfo_n->count > 0;
    // The count of -n has to be read before this, since the option entries belong to the table
    // being released.
    table.release();

    textkit::ReadBuffer dc(kDcListSize);
    const VelmarStatus rs = GetProperty("IOM", "DCInfo", kDcListSize, dc.data());
    // A missing privilege gets its own message and status instead of going through failureTail.
    if (rs == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rs != VELMAR_OK) return failureTail(argv[0], kSource, __LINE__, rs);
    r.list.assign(dc.text());
    if (r.list.text()[0] == '\0') {
        VelmarPrint("No information available from the modules.");
        return VELMAR_OK;
    }
    // The fabric groups and the module table belong to the plain view; -n goes straight to the
    // servers.
    if (!r.names) {
        const uint32_t groups = _gPlatInfo()->numServerFabrics;
        for (uint32_t g = 1; g <= groups; ++g) {
            // Group 1 prints as A and group 3 as C.
            VelmarPrintNoNewline("Group %c I/O Type : ", static_cast<char>('A' + g - 1));
            FirstFailure ignored;
            VelmarPrint("%s", typeName(val(r.list, "chassisFabric" + std::to_string(g)), ignored).c_str());
        }
        printModuleTable(r);
    }
    printServerTable(r);
    // The tables are already printed here; the status is the first failure noted while building
    // them, or success.
    return failureTail(argv[0], kSource, __LINE__, r.failure.status);
}

VelmarStatus VelmarGetdcinfoHelp(void) {
    velmar::printHelpHead("getdcinfo");
    VelmarPrint("velmar getdcinfo [-n]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-n : displays the model names for daughter cards in servers.\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display I/O Module and Daughter card presence");
    VelmarPrint("  velmar getdcinfo");
    VelmarPrint("%s", "");
    VelmarPrint("- Display Model names of the Daughter Cards in servers");
    VelmarPrint("  velmar getdcinfo -n");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
