// The legacy text-log viewer: the system event log (getsel, also one server's or a storage sled's log), the
// trace log (gettracelog) and the controller log (getzullog in its legacy form).
#include <argtable2.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "chassis_log.h"
#include "chassis_svc.h"
#include "os_svc.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_vqlog.h"

extern "C" {
// These pointers are filled when VelmarGetlogInit builds the option table and set back to null by
// VelmarGetlogUninit. Read them only between the two calls.
VELMAR_API struct arg_lit *getlog_i = nullptr;
VELMAR_API struct arg_int *getlog_c = nullptr;
VELMAR_API struct arg_lit *getlog_o = nullptr;
VELMAR_API struct arg_lit *getlog_A = nullptr;
VELMAR_API struct arg_lit *getlog_E = nullptr;
VELMAR_API struct arg_lit *getlog_R = nullptr;
VELMAR_API struct arg_lit *getlog_more = nullptr;
VELMAR_API struct arg_end *getlog_end = nullptr;
// Nine options in GETLOG_OPTIONS plus the end entry make 10. VelmarGetlogUninit passes this number
// to freeTable, so it has to keep step when an option is added or removed.
VELMAR_API int getlog_numopt = 10;

void **VelmarGetlogInit(void);
void VelmarGetlogUninit(void **table);
}

namespace {

// The start and module entries of the viewer's table are the file's own.
struct arg_int *getlog_s = nullptr;
struct arg_str *getlog_m = nullptr;

// The page length is shared by printPaged, showSelFile and storageLog, so text and record output
// stop at the same interval.
constexpr int kPageLines = 20;
// One byte goes to the terminator, which leaves 1023 characters of text for each printed piece.
constexpr size_t kLineBuffer = 1024;
// Pieces of a long text stay below the output layer's format buffer.
constexpr size_t kPrintPiece = 65536;

// Drops the pointers to the table's entries so that none is left pointing at freed memory. An
// option added to GETLOG_OPTIONS needs its reset here as well.
void clearOptions() {
    getlog_i = getlog_o = getlog_A = getlog_E = getlog_R = getlog_more = nullptr;
    getlog_c = getlog_s = nullptr;
    getlog_m = nullptr;
    getlog_end = nullptr;
}

// Declared here because the exported functions call them before their definitions, which follow in
// a second unnamed namespace block.
VelmarStatus storageLog(int count, int start, uint32_t flags, const BladeLoc *location);
uint32_t requestSelFile(const BladeLoc *location, const char *path);
VelmarStatus showSelFile(std::FILE *f, int count, int start, uint32_t flags);

VelmarStatus privilegeError() {
    VelmarError("%s", VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_PRIVILEGE;
}

// The paging prompt: "[more]" straight to the terminal, one key, the line cleared. False when q stops it.
bool morePrompt() {
    // The prompt goes to stdout and not through the output layer, so callers flush that layer
    // first to keep the page above the prompt. It has no newline, hence the explicit fflush before
    // waiting for the key. Afterwards a carriage return, blanks and another carriage return wipe
    // it, and the next line starts at the left edge.
    std::fputs("[more]", stdout);
    std::fflush(stdout);
    const int key = getch();
    std::fputs("\r                                                                             \r", stdout);
    std::fflush(stdout);
    return key != 'q' && key != 'Q';
}

void flushUnlessRemote() {
    if (VelmarGetOutputContext() != VELMAR_IF_REMOTE) VelmarFlushOutputBuffer();
}

// Prints a whole text without paging, in pieces that the output layer never cuts.
void printWhole(const char *text) {
    // A text above 65536 bytes is cut after the last newline within the first 65536. With that
    // newline at index 65000 the piece is 65001 bytes long. Without any newline there, the cut
    // falls at exactly 65536 bytes, so each pass makes progress. The pieces are not terminated,
    // which is why the length goes along through %.*s.
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t n = rest.size();
        if (n > kPrintPiece) {
            const size_t nl = rest.rfind('\n', kPrintPiece - 1);
            n = nl == std::string_view::npos ? kPrintPiece : nl + 1;
        }
        VelmarPrintNoNewline("%.*s", static_cast<int>(n), rest.data());
        rest.remove_prefix(n);
    }
}

// Prints the text line by line (a line ends at every "\n" and every "\r"), 20 lines a page. A line longer
// than the line buffer is printed in pieces that each count as a line.
void printPaged(const char *text) {
    int lines = 0;
    const char *p = text;
    while (*p != '\0') {
        const size_t len = std::strcspn(p, "\r\n");
        const bool terminated = p[len] != '\0';
        size_t done = 0;
        // The do-while runs once even for an empty line, so blank lines are printed and counted. A
        // line of 2500 characters takes three passes, of 1023, 1023 and 454 characters, and adds 3
        // to the page count.
        do {
            const size_t piece = std::min(len - done, kLineBuffer - 1);
            char line[kLineBuffer];
            std::memcpy(line, p + done, piece);
            line[piece] = '\0';
            VelmarPrint("%s", line);
            flushUnlessRemote();
            done += piece;
            ++lines;
            // More output follows if this line has pieces left or if text stands after its
            // terminator. Without this test, a text of exactly 20 lines would end in a needless
            // prompt.
            const bool more = done < len || (terminated && p[len + 1] != '\0');
            if (lines % kPageLines == 0 && more && !morePrompt()) return;
        } while (done < len);
        // Steps over a single terminator character. At the end of the text there is none, and
        // stepping further would pass the closing null.
        p += len + (terminated ? 1 : 0);
    }
}

// Reports how many records a log has and how many bytes showLog must allocate for its text. Names
// other than SEL and TRACELOG fall through to the controller log.
uint32_t countRecords(const char *log, uint32_t *count, uint32_t *size) {
    if (std::strcmp(log, "SEL") == 0) return SelGetAttributes(count, size);
    if (std::strcmp(log, "TRACELOG") == 0) return TracelogGetcount(count, size);
    // An empty answer is not believed at once: up to five more requests follow, each after a
    // sleep, and the loop ends early on an error or a nonzero count. A controller log that really
    // is empty therefore takes noticeably longer to report.
    uint32_t rc = ZHCLogGetcount(count, size);
    // The controller log reads empty while it rotates: ask again a few times.
    for (int retry = 0; rc == 0 && *count == 0 && retry < 5; ++retry) {
        os_log(2, 2, "Log rotation, retry #%d\n", retry);
        OSSleep(2000);
        rc = ZHCLogGetcount(count, size);
    }
    if (rc == 0 && *count == 0) os_log(2, 2, "numRecords=0!");
    return rc;
}

// Chooses the source by the same names as countRecords. The two must stay in step, because the
// size reported there is the size of the buffer filled here.
uint32_t fetchRecords(const char *log, uint32_t count, uint32_t start, char *buffer, uint32_t size) {
    if (std::strcmp(log, "SEL") == 0) return SELGetLog_txt(count, start, buffer, size);
    if (std::strcmp(log, "TRACELOG") == 0) return TraceLogGetLog_txt(count, start, buffer, size);
    return ZHCLogGet(count, start, buffer, size);
}

// With -A the bare number is printed, as in "42" instead of "Total Records: 42".
void printTotal(uint32_t flags, uint32_t total) {
    if (flags & GETLOG_FLAG_A) VelmarPrint("%u", total);
    else VelmarPrint("Total Records: %d", static_cast<int>(total));
}

// Removes the per-server event-log file on every path once it was named.
struct FileGuard {
    // An empty string means that there is no file to remove. VelmarGetBladeSelLog empties it again
    // when the path cannot be translated.
    char host[1024] = "";
    ~FileGuard() {
        if (host[0] != '\0') ::unlink(host);
    }
};

// What the viewer's command line asks for.
struct ViewRequest {
    const char *log;  // "SEL", "TRACELOG" or "ZULLOG"
    const char *name; // the command, for the failure log line
    uint32_t flags = 0;
    // For both count and start, 0 means that the option was not given. readFlags refuses explicit
    // values below 1, so the two cases cannot be confused.
    int count = 0;
    int start = 0;
    // Filled by readServer, and meaningful only once GETLOG_FLAG_SERVER is set.
    BladeLoc location{};
};

// The request flags of the options and the options' own limits; 0 or the refusal's status.
VelmarStatus readFlags(ViewRequest &rq) {
    // The rows hold the addresses of the option pointers, not their values. The pointers are set
    // only when the table is built at run time, so they have to be read through the address on
    // each call.
    constexpr struct {
        struct arg_lit **option;
        uint32_t flag;
    } kLiterals[] = {{&getlog_i, GETLOG_FLAG_INFO}, {&getlog_o, GETLOG_FLAG_O}, {&getlog_A, GETLOG_FLAG_A},
                     {&getlog_E, GETLOG_FLAG_E},    {&getlog_R, GETLOG_FLAG_R}, {&getlog_more, GETLOG_FLAG_MORE}};
    const bool sel = std::strcmp(rq.log, "SEL") == 0;
    if (getlog_c->count > 0) rq.flags |= GETLOG_FLAG_COUNT;
    if (getlog_s->count > 0) rq.flags |= GETLOG_FLAG_START;
    for (const auto &l : kLiterals)
        if ((*l.option)->count > 0) rq.flags |= l.flag;
    if ((rq.flags & GETLOG_FLAG_E) && !sel) {
        VelmarError("The -E option is not valid for the specified log.");
        return VELMAR_ERR_FAILED;
    }
    if ((rq.flags & GETLOG_FLAG_R) && !sel) {
        VelmarError("The -R option is not valid for the specified log.");
        return VELMAR_ERR_FAILED;
    }
    // The limits below test the flag together with the value. "-c 0" sets the flag with a count of
    // 0 and is refused, while leaving -c out gives the same 0 without the flag and passes.
    rq.count = getlog_c->count > 0 ? getlog_c->ival[0] : 0;
    rq.start = getlog_s->count > 0 ? getlog_s->ival[0] : 0;
    if ((rq.flags & GETLOG_FLAG_COUNT) && rq.count < 1) {
        VelmarError("The number of records to display must be greater than zero.");
        return VELMAR_ERR_FAILED;
    }
    if ((rq.flags & GETLOG_FLAG_START) && rq.start < 1) {
        VelmarError("The starting record must be greater than zero.");
        return VELMAR_ERR_FAILED;
    }
    return VELMAR_OK;
}

// -m: the server whose own event log is shown (the SEL only); 0 or the refusal's status.
VelmarStatus readServer(ViewRequest &rq) {
    // Without -m the request keeps an empty location and no server flag, which sends VelmarGetlog
    // to showLog.
    if (getlog_m->count == 0) return VELMAR_OK;
    if (std::strcmp(rq.log, "SEL") != 0) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_FAILED;
    }
    const char *module = getlog_m->sval[0];
    if (VelmarGetServer(module, &rq.location) != VELMAR_OK) {
        VelmarError("%s: %s", "Invalid server module", module);
        return VELMAR_ERR_SYNTAX;
    }
    char message[1024] = "";
    // The status call also writes the text that explains a refusal, so the branch below prints
    // message as it stands.
    const int state = VelmarGetServerStatus(module, &rq.location, message, sizeof message);
    if (state != VELMAR_SERVER_STATUS_PRESENT) {
        // Absent, an extension slot, a bad name, or a state that cannot be read: never the chassis log instead.
        VelmarError("%s", message);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // Set only after the name and the state have been accepted. VelmarGetlog relies on this flag
    // when it passes the location on.
    rq.flags |= GETLOG_FLAG_SERVER;
    return VELMAR_OK;
}

// The controller's own log: counted, fetched whole and printed, paged with --more.
VelmarStatus showLog(const ViewRequest &rq) {
    // Asking for the count first serves three purposes: it gives the answer for -i, the upper
    // limit for the start record, and the buffer size for the fetch.
    uint32_t total = 0, size = 0;
    if (const uint32_t rc = countRecords(rq.log, &total, &size); rc != 0) {
        if (velmar::logs::privilegeRefusal(rc)) return privilegeError();
        VelmarError("Unable to get number of records");
        velmar::logFailed(rq.name, rc);
        return rc;
    }
    // This comes before the -i branch, so an empty log gives this sentence and not a total of 0.
    // storageLog tests in the other order and prints the 0.
    if (total == 0) {
        VelmarPrint("There are no records available to display.");
        return VELMAR_OK;
    }
    if (rq.flags & GETLOG_FLAG_INFO) {
        printTotal(rq.flags, total);
        return VELMAR_OK;
    }
    // Record numbers start at 1, so with 50 records a start of 50 is accepted and 51 is refused.
    // Testing for a positive start first keeps the cast from turning a negative number into a huge
    // one.
    if (rq.start > 0 && static_cast<uint32_t>(rq.start) > total) {
        VelmarError("Starting record specified exceeds number of records available.");
        return VELMAR_ERR_FAILED;
    }
    // The extra byte holds the terminator written after the fetch. Widening size before the
    // addition keeps the largest 32-bit value from wrapping to 0 where size_t is wider. The memory
    // comes from calloc, so the deleter has to be free.
    std::unique_ptr<char, decltype(&std::free)> text(static_cast<char *>(std::calloc(size_t{size} + 1, 1)), std::free);
    if (text == nullptr) {
        VelmarError("%s", VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_RESOURCES;
    }
    const uint32_t rc =
        fetchRecords(rq.log, static_cast<uint32_t>(rq.count), static_cast<uint32_t>(rq.start), text.get(), size);
    // Both printing functions run until they meet a null byte. Setting it here bounds them even
    // when the fetch fills the whole buffer.
    text.get()[size] = '\0';
    if (rc != 0) {
        if (velmar::logs::privilegeRefusal(rc)) return privilegeError();
        VelmarError("%s", VELMAR_MSG_FAILED);
        velmar::logFailed(rq.name, rc);
        return rc;
    }
    if (rq.flags & GETLOG_FLAG_MORE) printPaged(text.get());
    else printWhole(text.get());
    return VELMAR_OK;
}

} // namespace

// Prints the -m section for the help of both clrsel and getsel. The slot count comes from the
// platform data; a chassis that is neither a blade enclosure nor a sled chassis gets no line for
// lettered nodes.
void VelmarLogPrintModuleLines(void) {
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    if (IsBladeEnclosure()) {
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
    } else if (IsSledChassis()) {
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)");
        VelmarPrint("                  NOTE: n = 2 and 4 are valid for multi node sleds only");
    }
}

// The viewer's table: the exported globals and the file's own start and module entries.
#define GETLOG_OPTIONS(OPT)                                                                                            \
    OPT(arg_lit, getlog_i, arg_lit0("i", nullptr, "display number of total records available"))                        \
    OPT(arg_int, getlog_c, arg_int0("c", "count", nullptr, "number of records to display"))                            \
    OPT(arg_int, getlog_s, arg_int0("s", "start", nullptr, "starting record number"))                                  \
    OPT(arg_str, getlog_m, arg_str0("m", nullptr, "<server>", "server module"))                                        \
    OPT(arg_lit, getlog_o, arg_lit0("o", nullptr, ""))                                                                 \
    OPT(arg_lit, getlog_A, arg_lit0("A", nullptr, ""))                                                                 \
    OPT(arg_lit, getlog_E, arg_lit0("E", nullptr, ""))                                                                 \
    OPT(arg_lit, getlog_R, arg_lit0("R", nullptr, ""))                                                                 \
    OPT(arg_lit, getlog_more, arg_lit0(nullptr, "more", "Show 20 entries at a time"))
VELMAR_SHARED_OPTION_TABLE(getlog, GETLOG_OPTIONS, getlog_end, 20, getlog_numopt, clearOptions)

extern "C" {

void **VelmarGetlogInit(void) { return getlog_options.build(); }

void VelmarGetlogUninit(void **table) {
    // The entries are freed through the table first, and the pointers to them are cleared
    // afterwards.
    velmar::kit::freeTable(table, getlog_numopt);
    clearOptions();
}

// Common entry of the three log commands: it parses the line, checks the privilege, collects the
// request in rq, and then shows either one server's log or a log of the controller. The table
// lives until the function returns, so readFlags and readServer can use the option pointers.
VelmarStatus VelmarGetlog(int argc, char **argv, const char *log) {
    const velmar::OptionTable table(VelmarGetlogInit, VelmarGetlogUninit);
    ViewRequest rq{log, argv && argv[0] ? argv[0] : log};
    if (!table) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The privilege is tested after parsing, so a malformed command line is reported as such even
    // to a user without the privilege.
    if ((VelmarGetPrivMask() & VELMAR_PRIV_DEBUG_ADMIN) == 0) {
        velmar_debug_print("Debug Admin privilege is absent.");
        return privilegeError();
    }
    if (VelmarStatus s = readFlags(rq); s != VELMAR_OK) return s;
    if (VelmarStatus s = readServer(rq); s != VELMAR_OK) return s;
    if (rq.flags & GETLOG_FLAG_INFO) {
        // Once its own bit is removed, -i may stand alone, with -A or with -m, but not with both.
        // "-i -m server-1" passes, while "-i -c 5" leaves the count bit and is refused.
        const uint32_t rest = rq.flags & ~GETLOG_FLAG_INFO;
        if (rest != 0 && rest != GETLOG_FLAG_A && rest != GETLOG_FLAG_SERVER) {
            VelmarError("%s", VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_FAILED;
        }
    }
    if (rq.flags & GETLOG_FLAG_SERVER) return VelmarGetBladeSelLog(rq.count, rq.start, rq.flags, &rq.location);
    return showLog(rq);
}

// Has the blade manager write the server's log to a temporary file, then reads and prints that
// file. Slots for which MMSIsBrumbold holds take their log from the storage record and need no
// file.
VelmarStatus VelmarGetBladeSelLog(int count, int start, uint32_t flags, const BladeLoc *location) {
    if (MMSIsBrumbold(location->slot)) return storageLog(count, start, flags, location);
    char path[40];
    std::snprintf(path, sizeof path, "/tmp/bmdsel%lu%u", static_cast<unsigned long>(pthread_self()), OSGetTickCount());
    FileGuard file;
    // The blade manager is given path, while this process opens and removes the translated name in
    // file.host. A failed translation empties host, so nothing is opened or unlinked under a
    // half-written name.
    if (plat_path(path, file.host, sizeof file.host) == nullptr) file.host[0] = '\0';
    // The guard already knows the name at this point, so a file left by a failed request is
    // removed on this return too.
    if (const uint32_t rc = requestSelFile(location, path); rc != 0) return rc;
    // f is declared after the guard and so is destroyed before it: the stream is finished with by
    // the time the file is unlinked.
    const velmar::File f(file.host[0] ? std::fopen(file.host, "rb") : nullptr);
    if (f == nullptr) {
        VelmarError("Failed to open file containing sel entries.");
        return VELMAR_ERR_FAILED;
    }
    return showSelFile(f.get(), count, start, flags);
}

VelmarStatus VelmarGetStorageLog(int count, int start, uint32_t flags, const BladeLoc *location) {
    // Other slots are refused by status alone, without a message, so the caller has to report it.
    if (!MMSIsBrumbold(location->slot)) return VELMAR_ERR_NOT_SUPPORTED;
    return storageLog(count, start, flags, location);
}

} // extern "C"

namespace {

// Asks the blade manager to write the server's SEL into the file; 0, or its status after the message.
uint32_t requestSelFile(const BladeLoc *location, const char *path) {
    const uint32_t rc = bm_blade_actions_clt(location, BM_ACTION_WRITE_SEL_FILE, VelmarGetSidValue(), path,
                                             static_cast<uint32_t>(std::strlen(path)));
    if (rc == 0) return 0;
    const char *locText = mms_blade_clt_to_str(location);
    if (rc != PLAT_ERR_SERVER_NOT_PRESENT) {
        VelmarError("Fail to execute the getsel command on server %s", locText ? locText : "");
        return rc;
    }
    BladeSlotInfo info{};
    if (bm_get_blade_slot_info(location->slot, &info) == 0) {
        // A master slot that is set and differs from the slot itself marks an extension. For slot
        // 10, a master of 2 gives the extension message, while 0 or 10 gives "not present".
        if (info.masterSlot != 0 && info.masterSlot != location->slot)
            VelmarError("Server in slot %d is an extension of the server in slot %d.", location->slot, info.masterSlot);
        else VelmarError("Server %s is not present.", locText ? locText : "");
    }
    return rc;
}

// The records of a server's SEL file, from the start record on, at most count of them (0: all).
VelmarStatus showSelFile(std::FILE *f, int count, int start, uint32_t flags) {
    // The header comes before the records and decides whether they may be read. A short read and a
    // state other than ready are treated alike.
    BmSelFileHeader head{};
    if (std::fread(&head, sizeof head, 1, f) != 1 || head.state != BM_SEL_FILE_READY) {
        VelmarError("SEL entries not available yet.");
        return VELMAR_OK;
    }
    // Leaving here for an empty file also avoids a calloc of zero elements, which may return null
    // and would then be reported as a lack of memory.
    if (head.recordCount == 0) {
        VelmarPrint("There are no records available to display.");
        return VELMAR_OK;
    }
    if (flags & GETLOG_FLAG_INFO) {
        printTotal(flags, head.recordCount);
        return VELMAR_OK;
    }
    if (start > 0 && static_cast<uint32_t>(start) > head.recordCount) {
        VelmarError("Starting record specified exceeds number of records available.");
        return VELMAR_ERR_FAILED;
    }
    std::unique_ptr<BmSelFileRecord, decltype(&std::free)> records(
        static_cast<BmSelFileRecord *>(std::calloc(head.recordCount, sizeof(BmSelFileRecord))), std::free);
    if (records == nullptr) {
        VelmarError("%s", VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_RESOURCES;
    }
    // The records are read in one go, and a short read is a failure, so a truncated file prints no
    // records at all.
    if (std::fread(records.get(), sizeof(BmSelFileRecord), head.recordCount, f) != head.recordCount) {
        VelmarError("Failed to retrieve SEL entries from file.");
        return VELMAR_ERR_FAILED;
    }
    // Turns the record number, which starts at 1, into an index; 0 and 1 both mean the first
    // record. With 10 records, a start of 5 and a count of 3, from is 4, indexes 4 to 6 are
    // printed, and the loop stops at index 7. The range check above keeps from below recordCount.
    const uint32_t from = start > 1 ? static_cast<uint32_t>(start - 1) : 0;
    uint32_t shown = 0;
    for (uint32_t i = from; i < head.recordCount; ++i) {
        if (count > 0 && shown >= static_cast<uint32_t>(count)) break;
        BmSelFileRecord &r = records.get()[i];
        // The fields are fixed arrays read from a file and may lack a terminator. Overwriting the
        // last byte of each keeps %s inside its field.
        r.time[sizeof r.time - 1] = r.severity[sizeof r.severity - 1] = r.text[sizeof r.text - 1] = '\0';
        VelmarPrint("%s %s %s", r.time, r.severity, r.text);
        ++shown;
        if (flags & GETLOG_FLAG_MORE) {
            flushUnlessRemote();
            // The prompt needs both another record in the file and room under the count. With "-c
            // 20 --more" the twentieth record ends the output without a prompt.
            const bool more = i + 1 < head.recordCount && (count == 0 || shown < static_cast<uint32_t>(count));
            if (shown % kPageLines == 0 && more && !morePrompt()) break;
        }
    }
    return VELMAR_OK;
}

// The storage sled's event log from the blade manager's storage-array record, newest first.
VelmarStatus storageLog(int count, int start, uint32_t flags, const BladeLoc *location) {
    // The whole storage-array record is fetched in one block on the heap, and the log entries are
    // then read from within it.
    const std::unique_ptr<BmStorageArrayInfo, decltype(&std::free)> block(
        static_cast<BmStorageArrayInfo *>(std::calloc(1, sizeof(BmStorageArrayInfo))), std::free);
    if (block == nullptr) {
        VelmarError("%s", VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_RESOURCES;
    }
    if (const uint32_t rc = bm_get_blade_info(location->slot, BM_INFO_STORAGE_ARRAY, block.get(), sizeof *block);
        rc != 0) {
        if (velmar::logs::privilegeRefusal(rc)) return privilegeError();
        VelmarError("%s", VELMAR_MSG_FAILED);
        return rc;
    }
    // Records beyond the block's whole records are not read.
    const uint32_t total = std::min<uint32_t>(block->logCount, BM_STORAGE_LOG_MAX);
    // Answered before the empty check, so -i on an empty storage log prints a total of 0.
    if (flags & GETLOG_FLAG_INFO) {
        printTotal(flags, total);
        return VELMAR_OK;
    }
    if (total == 0) {
        VelmarPrint("There are no records available to display.");
        return VELMAR_OK;
    }
    if (start > 0 && static_cast<uint32_t>(start) > total) {
        VelmarError("Starting record specified exceeds number of records available.");
        return VELMAR_ERR_FAILED;
    }
    static const char *const kSeverity[] = {"Unknown",         "Info",   "Normal", "Warning", "Critical",
                                            "Non-Recoverable", "Unknown"};
    int printed = 0;
    // number is the position as the user sees it, with the newest record as 1, while k is the
    // index in the block. With 10 records, a start of 3 and a count of 2, the loop skips k = 9 and
    // 8, prints k = 7 and 6, and stops.
    uint32_t number = 0;
    // k has to be signed: the loop ends when it drops below 0, which an unsigned index would never
    // do.
    for (int k = static_cast<int>(total) - 1; k >= 0; --k) {
        ++number;
        if (start > 0 && number < static_cast<uint32_t>(start)) continue;
        BmStorageLogRecord &r = block->log[k];
        r.text[sizeof r.text - 1] = '\0';
        const time_t t = static_cast<time_t>(r.time);
        struct tm tmv {};
        char when[64] = "";
        // The time is shown in the local zone. If it cannot be converted, when stays empty and the
        // record is still printed.
        if (localtime_r(&t, &tmv) != nullptr) std::strftime(when, sizeof when, "%a %b %e %G %T", &tmv);
        // The table has seven entries, so a severity of 7 or more falls back to entry 0,
        // "Unknown", and does not read past its end.
        VelmarPrint("%s %s %s", when, kSeverity[r.severity < 7 ? r.severity : 0], r.text);
        ++printed;
        // The count is tested before the paging, so no prompt follows the last record asked for.
        // In the same way, k > 0 below prevents a prompt after the oldest record.
        if (count > 0 && printed >= count) break;
        if (flags & GETLOG_FLAG_MORE) {
            flushUnlessRemote();
            if (printed % kPageLines == 0 && k > 0 && !morePrompt()) break;
        }
    }
    return VELMAR_OK;
}

} // namespace

extern "C" {

VelmarStatus VelmarGetlogHelp(const char *name, const char *description) {
    // The -m option is mentioned only for getsel, in line with readServer, which refuses it for
    // the other logs.
    const bool getsel = std::strcmp(name, "getsel") == 0;
    const char *module = getsel ? " [-m <module>]" : "";
    if (description == nullptr) velmar::printHelpHead(name);
    else velmar::printHelpHead(name, description);
    VelmarPrint("velmar %s [-s <start>] [-c <count>]%s [--more]", name, module);
    VelmarPrint("velmar %s [-i]%s", name, module);
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-s : starting record number");
    VelmarPrint("-c : number of records to display");
    VelmarPrint("-i : display number of total records available");
    if (getsel) VelmarLogPrintModuleLines();
    VelmarPrint("--more : display a screen at a time");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Display entire log:");
    VelmarPrint("  velmar %s\n", name);
    VelmarPrint("- Display number of records in log:");
    VelmarPrint("  velmar %s -i\n", name);
    return VELMAR_OK;
}

// The third argument is the key that countRecords, fetchRecords and the option checks compare by
// content. A misspelled key would not fail but would silently select the controller log.
VelmarStatus VelmarGetsel(int argc, char **argv) { return VelmarGetlog(argc, argv, "SEL"); }
VelmarStatus VelmarGettracelog(int argc, char **argv) { return VelmarGetlog(argc, argv, "TRACELOG"); }
VelmarStatus VelmarGetzullogLegacy(int argc, char **argv) { return VelmarGetlog(argc, argv, "ZULLOG"); }

// The heads come from the rows ("getzullog" of the legacy form reads "display the ZHC log", as its row does).
VelmarStatus VelmarGetselHelp(void) { return VelmarGetlogHelp("getsel", nullptr); }
VelmarStatus VelmarGettracelogHelp(void) { return VelmarGetlogHelp("gettracelog", nullptr); }
VelmarStatus VelmarGetzullogHelpLegacy(void) { return VelmarGetlogHelp("getzullog", nullptr); }

} // extern "C"
