// dumpfru: the raw FRU data of one chassis part as a hex dump.
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "blade_loc.h"
#include "chassis_family.h"
#include "iom_svc.h"
#include "os_svc.h"
#include "periph_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_service.h"

// Maps a module name to one of eight sources, reads that part's raw bytes into one buffer and
// prints them as hex with a text column. VelmarDumpfru parses the line, tests the privilege and
// lets sourceOf pick the branch. Each branch checks the name where it carries a number, then
// leaves a status and, for servers and storage sleds, a longer length. The code after the switch
// is shared by all the readers and decides between a failure message and a dump.
#define DUMPFRU_OPTIONS(OPT)                                                                                           \
    OPT(arg_str, dumpfru_m, arg_str0("m", nullptr, "module", nullptr))                                                 \
    OPT(arg_str, dumpfru_o, arg_str0("o", nullptr, "filename", nullptr))
VELMAR_OPTION_TABLE(dumpfru, DUMPFRU_OPTIONS, 20)

extern "C" {
void **VelmarDumpFruInit(void);
void VelmarDumpFruUninit(void **table);
VELMAR_API void DumpBuffer(const uint8_t *data, uint32_t length);
}

namespace {

// The command word counts too, so "dumpfru -m chassis" is exactly three words.
constexpr int kMaxWords = 3;
constexpr uint32_t kStorageSleds = 0x10; // capabilities bit: storage sleds supported
constexpr size_t kLineWidth = 78;
// Sixteen cells of three columns fill columns 0 to 47. The text column then runs from 54 to 69,
// and blanks pad the line to its full width.
constexpr size_t kCharColumn = 54;

enum class Source { None, Switch, Chassis, Zhc, Kvm, Psu, MainBoard, Server, Storage };

struct Prefix {
    std::string_view text;
    Source source;
};
// Only the beginning of the name is compared here. The switch, ps, server and storage branches
// have the whole name checked before they read.
constexpr Prefix kSources[] = {
    {"switch", Source::Switch},  {"chassis", Source::Chassis},  {"zhc-1", Source::Zhc},
    {"kvm", Source::Kvm},        {"ps", Source::Psu},           {"main-board", Source::MainBoard},
    {"server-", Source::Server}, {"storage-", Source::Storage},
};

bool bladeEnclosure() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE; }

// The part a module text names: the first prefix it begins with (any case) that this chassis has.
Source sourceOf(const char *name) {
    for (const Prefix &p : kSources) {
        if (!textkit::startsWithNoCase(name, p.text)) continue;
        // A part this chassis lacks is skipped, so its name ends as Source::None and gets the same
        // syntax error as an unknown word.
        if (p.source == Source::MainBoard && bladeEnclosure()) continue;
        if (p.source == Source::Storage && (_gPlatInfo()->capabilities & kStorageSleds) == 0) continue;
        return p.source;
    }
    return Source::None;
}

uint32_t numberAfterDash(const char *name) {
    const char *dash = std::strchr(name, '-');
    // "switch-3" gives 3. A name with no dash, or with no digits after it, gives 0.
    return dash ? static_cast<uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : 0;
}

// A server's 512 bytes in four chunks through its controller; a failed chunk ends the reading (read holds the
// bytes read before it).
uint32_t readServer(const BladeLoc &loc, uint8_t *buffer, uint32_t &read) {
    FruReadDescriptor chunk{buffer, FRU_SERVER_CHUNK};
    // The caller's counter is the loop variable itself, so an early return leaves it at the count
    // of good bytes: when the third 128-byte chunk fails, it is 256.
    for (read = 0; read < FRU_SERVER_BLOCK_SIZE; read += FRU_SERVER_CHUNK) {
        if (uint32_t s = ipmi_location_read_fru(&loc, 0, read, FRU_SERVER_CHUNK, FRU_SERVER_CHUNK, &chunk); s != 0)
            return s;
        // The destination has to move along with the offset, or each chunk would overwrite the one
        // before.
        chunk.destination += FRU_SERVER_CHUNK;
    }
    return 0;
}

void writeLine(const char *line) {
    // The line is written as plain data, because a dumped byte may be a % that a printf-style call
    // would take as a conversion.
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
}

VelmarStatus readFailed(uint32_t status) {
    VelmarPrint("Cannot get the FRU info");
    // The reader's own status survives only in this log entry; the caller gets the general failure
    // code.
    os_log(1, 4, "velmar %s failed, STATUS = %X", "dumpfru", status);
    return VELMAR_ERR_FAILED;
}

} // namespace

extern "C" {

void DumpBuffer(const uint8_t *data, uint32_t length) {
    if (data == nullptr) return;
    for (uint32_t at = 0; at < length; at += 16) {
        char line[kLineWidth + 1];
        // The row starts as blanks so that a short last row keeps its columns: with 20 bytes, the
        // second row has 4 cells filled and its text still starts at column 54.
        std::memset(line, ' ', kLineWidth);
        line[kLineWidth] = '\0';
        for (uint32_t i = 0; i < 16 && at + i < length; ++i) {
            const uint8_t b = data[at + i];
            line[3 * i] = textkit::hexDigit(b >> 4, true);
            line[3 * i + 1] = textkit::hexDigit(b & 0xF, true);
            // The colon replaces the blank before bytes 4, 8 and 12, at columns 11, 23 and 35,
            // which splits the row into groups of four.
            if (i == 4 || i == 8 || i == 12) line[3 * i - 1] = ':';
            // Space up to 'z' is shown as it is; everything else, braces and '~' included, becomes
            // a dot.
            line[kCharColumn + i] = b >= 0x20 && b <= 0x7A ? static_cast<char>(b) : '.';
        }
        writeLine(line);
    }
    std::fflush(stdout);
}

void **VelmarDumpFruInit(void) { return dumpfru_options.build(); }
void VelmarDumpFruUninit(void **table) { dumpfru_options.release(table); }

VelmarStatus VelmarDumpfru(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert("dumpfru", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    velmar::OptionTable table(VelmarDumpFruInit, VelmarDumpFruUninit);
    if (argc > kMaxWords) return velmar::service::syntaxError();
    if (!table) {
        VelmarError("Error while allocating the argtable\n");
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The FRU data are read for the caller's session, whatever the process runs as.
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    // Without -m there is nothing to read, and the command ends successfully with no output.
    if (dumpfru_m->count == 0) return VELMAR_OK;

    const char *name = dumpfru_m->sval[0];
    const Source source = sourceOf(name);
    uint8_t buffer[FRU_SERVER_BLOCK_SIZE] = {};
    // This length holds for every source except servers and storage sleds, whose branches replace
    // it.
    uint32_t length = FRU_BLOCK_SIZE;
    uint32_t status = 0, serverRead = 0;
    BladeLoc loc{};
    switch (source) {
    case Source::None:
        VelmarError(VELMAR_MSG_SYNTAX);
        velmar::logFailed("dumpfru", VELMAR_ERR_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    case Source::Switch:
        // The name is checked before its number is used, since numberAfterDash cannot tell a
        // malformed name from number 0.
        if (VelmarGetValidSwitch(name) != 0) return velmar::service::syntaxError();
        status = iom_get_fru(numberAfterDash(name), buffer, FRU_BLOCK_SIZE);
        break;
    case Source::Chassis: status = ZHCReadCPFRU(0, FRU_BLOCK_SIZE, buffer); break;
    case Source::Zhc: status = ZHCReadZHCFRU(0, FRU_BLOCK_SIZE, buffer); break;
    case Source::Kvm: status = ZHCReadKVMFRU(0, FRU_BLOCK_SIZE, buffer); break;
    case Source::Psu:
        if (VelmarGetValidPS(name) != 0) return velmar::service::syntaxError();
        // A blade enclosure reads the supply through the ZHC call, with an offset and a size;
        // other chassis use the PMBus call, which takes just the unit number and the buffer.
        status = bladeEnclosure()
                     ? ZHCConfigPowerSupplyReadBuf(PSU_READ_KIND_FRU, numberAfterDash(name), 0, FRU_BLOCK_SIZE, buffer)
                     : pmbus_psu_fru_data_read(numberAfterDash(name), buffer);
        break;
    case Source::MainBoard: status = ZHCReadMBFRU(0, FRU_BLOCK_SIZE, buffer); break;
    case Source::Server:
        if (VelmarGetServer(name, &loc) != 0) return velmar::service::syntaxError();
        length = FRU_SERVER_BLOCK_SIZE;
        // Only this branch sets serverRead. It stays 0 for the other sources, so any failure of
        // theirs skips the dump in the test after the switch.
        status = readServer(loc, buffer, serverRead);
        break;
    case Source::Storage:
        if (VelmarGetStorage(name, &loc) != 0) return velmar::service::syntaxError();
        length = FRU_SERVER_BLOCK_SIZE;
        // A sled is read in one call, so unlike a server it has no partial result to show.
        status = periph_raw_fru_get(loc.slot, buffer, FRU_SERVER_BLOCK_SIZE);
        break;
    }
    // A server whose reading stopped part way shows what was read (the rest zero), and the command fails.
    if (status != 0 && (source != Source::Server || serverRead == 0)) return readFailed(status);
    const std::string blank(kLineWidth, ' ');
    writeLine(blank.c_str());
    DumpBuffer(buffer, length);
    if (status != 0) return readFailed(status);
    return VELMAR_OK;
}

VelmarStatus VelmarDumpfruHelp(void) {
    velmar::printHelpHead("dumpfru");
    VelmarPrint("velmar dumpfru [-m <module>] [-o <outfile>]");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrint(ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_SHARED_STORAGE
                    ? "     switch-<n> : where n = 1"
                    : "     switch-<n> : where n = 1 to 6");
    VelmarPrint("-o : <outfile> : file to store fru contents.\n");
    return VELMAR_OK;
}

} // extern "C"
