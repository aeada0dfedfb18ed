// wsman: the WS-Management pass-through. The Kestrow Controllers of the chosen servers enumerate one class;
// the answers gather in the session's chunk-transfer file, which the remote host collects, or which is
// written to standard output and removed on the firmware interface. No command-table row reaches it: a host
// calls VelmarWsman and VelmarWsmanHelp directly.
#include <argtable2.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "blade_mgr.h"
#include "chassis_family.h"
#include "os_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_reports.h"
#include "vq_inventory.h"

extern "C" {
void **VelmarWsmanInit(void);
void VelmarWsmanUninit(void **table);
}

namespace {

int serverSlots() { return static_cast<int>(_gPlatInfo()->numServerSlots); }

} // namespace

// Both options have a minimum count of 0, so the parser accepts a line without them. chooseServers
// refuses a missing -m, and the server loop of VelmarWsman a missing -p.
#define WSMAN_OPTIONS(OPT)                                                                                             \
    OPT(arg_str, wsman_m, arg_strn("m", nullptr, "module", 0, serverSlots(), nullptr))                                 \
    OPT(arg_str, wsman_p, arg_str0("p", nullptr, "passthru", nullptr))
VELMAR_OPTION_TABLE(wsman, WSMAN_OPTIONS, 20)

namespace {

constexpr const char *kSource = "wsman";

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// The servers of -m: "server-all" alone (every present server) or server names.
VelmarStatus chooseServers(BladeLocCollection &servers) {
    const int count = wsman_m->count;
    if (count == 0) return syntax();
    char **names = const_cast<char **>(wsman_m->sval);
    if (count == 1 && textkit::equalNoCase(names[0], "server-all")) return bm_get_present_blade_locations(&servers);
    // "server-all" may not be mixed with other names or repeated: with two or more -m values, one
    // match in any letter case refuses the line before a name is looked up.
    for (int i = 0; i < count; ++i)
        if (textkit::equalNoCase(names[i], "server-all")) return syntax();
    return VelmarVerifyMultipleServers(count, names, &servers);
}

// Copies the gathered answers to standard output and empties the file; a failure is printed and returned.
VelmarStatus copyToStdout(std::FILE *f) {
    // The answers may still sit in the stream's buffer; the flush brings them into the file before
    // its size is taken and before ftruncate works on the descriptor.
    if (std::fflush(f) != 0 || std::fseek(f, 0, SEEK_END) != 0) {
        VelmarError("Unable to read file.");
        return VELMAR_ERR_FAILED;
    }
    const long size = std::ftell(f);
    if (size < 0) {
        VelmarError("Unable to read file.");
        return VELMAR_ERR_FAILED;
    }
    // The extra byte keeps the request above zero. For an empty file malloc(0) may return null,
    // which would be reported as lack of memory.
    const std::unique_ptr<char, decltype(&std::free)> text(static_cast<char *>(std::malloc(size + 1)), &std::free);
    if (!text) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    std::rewind(f);
    // The whole text is read before output starts, so a short read prints no partial answer.
    if (std::fread(text.get(), 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
        VelmarError("Unable to read file.");
        return VELMAR_ERR_FAILED;
    }
    std::fwrite(text.get(), 1, static_cast<size_t>(size), stdout);
    std::fflush(stdout);
    // Emptying the file keeps the next server's copy from repeating this one. The stream position
    // stays at the old end, but the file is open with O_APPEND, so after a 300-byte answer the
    // next write still lands at offset 0.
    if (::ftruncate(fileno(f), 0) != 0) {
        VelmarError("Unable to read file.");
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarWsmanInit(void) { return wsman_options.build(); }

void VelmarWsmanUninit(void **table) { wsman_options.release(table); }

// Parses the options, chooses the servers, opens the session file and then asks the servers in
// turn with one shared request. Failures before the loop return at once; those inside it are noted
// and the loop goes on.
VelmarStatus VelmarWsman(int argc, char **argv) {
    velmar::OptionTable table(VelmarWsmanInit, VelmarWsmanUninit);
    if (argv == nullptr || !table) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    BladeLocCollection servers;
    if (VelmarStatus s = chooseServers(servers); s != VELMAR_OK) return s;

    // path has to last to the end of the function, where the firmware interface removes the file
    // by it.
    char name[64], path[512];
    std::snprintf(name, sizeof name, VELMAR_CHUNK_TRANSFER_FMT, VelmarGetSidValue());
    // The session's own file, never one that a link puts elsewhere.
    velmar::Fd fd(plat_path(name, path, sizeof path)
                      ? ::open(path, O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR)
                      : -1);
    // fdopen takes over the descriptor only when it succeeds. Until then fd owns it and closes it
    // on the error return, which also covers a path that could not be made and a failed open.
    velmar::File file(fd ? ::fdopen(fd.get(), "a+") : nullptr);
    if (!file) {
        VelmarError("Unable to open file.");
        return VELMAR_ERR_FILE_OPEN;
    }
    // The stream owns the descriptor from here; without the release it would be closed twice.
    fd.release();

    // The nothrow form returns null instead of throwing, which the test below relies on.
    std::unique_ptr<char[]> response(new (std::nothrow) char[VQ_LIST_BUFFER_SIZE]);
    if (!response) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
    uint32_t resultWord = 0;
    VqInventoryRequest request{};
    // The request keeps pointers to resultWord and response, so both must outlive the loop that
    // sends it.
    request.result = &resultWord;
    request.list = response.get();
    // The field is 16 bits wide, so the buffer size must not exceed 65535 to be stated in full.
    request.listSize = static_cast<uint16_t>(VQ_LIST_BUFFER_SIZE);
    request.requestKind = VQ_REQUEST_KIND_INVENTORY;

    const uint32_t context = VelmarGetOutputContext();
    const bool firmware = (context & VELMAR_IF_FIRMWARE) != 0;
    // The first server that fails decides the status; the others are still asked. Each server's answer is
    // handed on as soon as it is in the file.
    velmar::reports::FirstFailure failure;
    for (const BladeLoc *loc = blade_loc_coll_iter_start(&servers); loc != nullptr;
         loc = blade_loc_coll_iter_next(&servers)) {
        // A missing -p is found here, so the syntax message is printed once for each chosen
        // server.
        if (wsman_p->count == 0) {
            failure.note(syntax());
        } else {
            request.location = *loc;
            // The request is reused, so the word is cleared to keep one server's result from
            // showing up in the next.
            resultWord = 0;
            failure.note(VQEnumPassThru(&request, wsman_p->sval[0], file.get()));
        }
        if (firmware) {
            // This runs after a failed enumeration too, so whatever that server did write is
            // printed and does not mix with the next answer. On the remote interface the answers
            // stay in the file.
            failure.note(copyToStdout(file.get()));
        } else if (context != VELMAR_IF_REMOTE) {
            velmar::traceDebug(kSource, __LINE__, "accessType argument for wsman command is not correct.\n");
        }
    }
    // Closing writes out what is still buffered, so the remote host finds complete answers, and it
    // comes before the file is removed below.
    file.reset();
    if (firmware && ::unlink(path) != 0) {
        VelmarError("Unable to delete file.");
        failure.note(VELMAR_ERR_FAILED);
    }
    return failure.status;
}

VelmarStatus VelmarWsmanHelp(void) {
    velmar::printHelpHead("wsman", "perform wsman client functions for servers.");
    VelmarPrint("velmar wsman -m <module> -p <class_name>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", serverSlots());
    // The names with a letter depend on the chassis family; other families get just the numbered
    // form and server-all.
    switch (ChassisFamilyOf(_gPlatInfo()->platformType)) {
    case CHASSIS_FAMILY_BLADE_ENCLOSURE:
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
        break;
    case CHASSIS_FAMILY_SLED:
        VelmarPrint(
            "     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n                  NOTE: n = 2 and 4 are "
            "valid for multi node sleds only");
        break;
    default: break;
    }
    VelmarPrint("     server-all: all servers present");
    VelmarPrint("-p : <class_name> : perform a wsman enumeration of class name");
    VelmarPrint("     NOTE : only works for enumeration of Qarn schemas. Class name is case-sensitive");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Perform a wsman enumeration of the KTRX_SystemView class for server-1");
    VelmarPrint("  velmar wsman -m server-1 -p KTRX_SystemView\n");
    VelmarPrint("- Perform a wsman enumeration of the KTRX_SoftwareIdentity class for server-1b");
    VelmarPrint("  velmar wsman -m server-1b -p KTRX_SoftwareIdentity\n");
    return VELMAR_OK;
}

} // extern "C"
