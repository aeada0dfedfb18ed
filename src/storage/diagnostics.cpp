// diagnostics: the hidden service command of the shared storage. It starts a timed diagnostics run on a storage
// controller or one of the four functional tests of the chassis-integrated controller, and shows (and removes)
// the result that the controller leaves in its result directory. Every form needs the session's full
// privileges first and then the service access code.
#include <argtable2.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os_svc.h"
#include "raid_set.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {
// The run, export and help tables share these pointers, so one form's table can be in use at a
// time. Outside a form they are null, and an option that the current table lacks stays null too,
// so a form may read only its own options.
VELMAR_API struct arg_str *diagnostics_x = nullptr;
VELMAR_API struct arg_str *diagnostics_y = nullptr;
VELMAR_API struct arg_str *diagnostics_c = nullptr;
VELMAR_API struct arg_str *diagnostics_p = nullptr;
VELMAR_API struct arg_str *diagnostics_d = nullptr;
VELMAR_API struct arg_str *diagnostics_f1 = nullptr;
VELMAR_API struct arg_str *diagnostics_i = nullptr;
VELMAR_API struct arg_end *diagnostics_end = nullptr;
// The entry count that VelmarDiagnosticsUninit hands to freeTable. It is shared because one
// function releases three tables of different lengths.
VELMAR_API int diagnostics_numopt = 0;

/* The object a diagnostics request addresses: an object index and its FQDD. */
typedef struct RaidDiagnosticsObject {
    // controllerObject sets this to RAID_OBJ_CONTROLLERS. The request functions below look the
    // object up by fqdd and pass the controller index themselves, so they do not read this field.
    uint32_t objectIndex;
    char fqdd[RAID_FQDD_SIZE];
} RaidDiagnosticsObject;

void **VelmarDiagnosticsRunInit(void);
void **VelmarDiagnosticsExportInit(void);
void **VelmarDiagnosticsHelpInit(void);
void VelmarDiagnosticsUninit(void **table);
VelmarStatus VelmarDiagnosticsRunHelp(void);
VelmarStatus VelmarDiagnosticsExportHelp(void);
uint32_t RaidDiagnostics(uint32_t sid, const RaidDiagnosticsObject *object, uint32_t seconds);
uint32_t RaidDiagnosticsRun(uint32_t sid, const char *fqdd, uint32_t seconds);
uint32_t RaidDiagnosticsFTest(uint32_t sid, const RaidDiagnosticsObject *object, uint32_t test, char *jobid);
uint32_t RaidDiagnosticsRunFtest(uint32_t sid, uint32_t test, char *jobid);
int RaidDiagnosticsPrintOnScreen(uint32_t sid, const char *path);
}

namespace {

constexpr uint32_t kSyslogChannel = 1, kSyslogNotice = 2;
// Written after an accepted timed run and read by the export, which prints the name above the
// result. The functional tests do not change it.
constexpr const char *kFqddFile = "/tmp/diagnosticsfqdd";
// The functional tests address this controller, which is why -f is refused together with -c.
constexpr const char *kTestController = "RAID.ChassisIntegrated.1-1";
constexpr const char *kRule78 = "------------------------------------------------------------------------------";
constexpr const char *kWrongCode = "The entered Password is wrong.";
constexpr const char *kBadValue = "The specified value is not valid.";
constexpr uint32_t kJobIdSize = 128;
// The limit is inclusive: 180 is accepted and 181 refused.
constexpr uint32_t kMaxSeconds = 180;
// Counts the terminator, so a result path may have at most 127 characters, the directory included.
constexpr size_t kPathMax = 128;
// The functional tests by their -f value, in command order.
constexpr std::string_view kTests[SMIL_RAID_FUNCTIONAL_TESTS] = {"1", "2", "3", "8"};

// Called after a table is freed, so that no pointer is left to a released entry. It leaves
// diagnostics_numopt alone.
void clearOptions() {
    diagnostics_x = diagnostics_y = diagnostics_c = diagnostics_p = diagnostics_d = diagnostics_f1 = nullptr;
    diagnostics_i = nullptr;
    diagnostics_end = nullptr;
}

// Returns the status it was given, so a caller can report and leave in one statement. The message
// goes through "%s", so a percent sign in it is printed as it stands.
VelmarStatus fail(const char *message, VelmarStatus status) {
    VelmarError("%s", message);
    return status;
}

VelmarStatus syntax() { return fail(VELMAR_MSG_SYNTAX, VELMAR_ERR_SYNTAX); }

// The table of a form; 0x6207 when it (or an entry) could not be made (the kit printed why).
bool built(const velmar::OptionTable &table) { return table && arg_nullcheck(table.get()) == 0; }

// A controller's run or test failed: the failure and "FAIL"; a controller that stayed busy is a time-out.
VelmarStatus runFailed(uint32_t status) {
    // Any status but the time-out ends as VELMAR_ERR_REFUSED_STATE, including that of an FQDD that
    // could not be resolved.
    VelmarError("%s", VELMAR_MSG_FAILED);
    VelmarPrint("FAIL");
    return status == VELMAR_ERR_TIMEOUT ? VELMAR_ERR_TIMEOUT : VELMAR_ERR_REFUSED_STATE;
}

// The FQDD of the last run, kept privately (written under a temporary name, then renamed).
void keepFqdd(const char *fqdd) {
    char host[1024];
    if (plat_path(kFqddFile, host, sizeof host) == nullptr) return;
    // The temporary name lies in the same directory, so the rename replaces the old file in one
    // step and a reader sees either the old name or the whole new one. mkstemp fills in the X
    // characters, so it needs this writable copy.
    std::string temp = std::string(host) + ".XXXXXX";
    const velmar::Fd fd(::mkstemp(temp.data()));
    if (!fd) return;
    const size_t length = std::strlen(fqdd);
    // The mode is set before the name is written. A short write counts as a failure, and the
    // earlier file then stays in place.
    const bool ok = ::fchmod(fd.get(), 0600) == 0 && ::write(fd.get(), fqdd, length) == static_cast<ssize_t>(length);
    if (!ok || ::rename(temp.c_str(), host) != 0) ::unlink(temp.c_str());
}

// The first blank-free word of the kept FQDD file: none when the file does not open, empty when it holds none.
std::optional<std::string> keptFqdd() {
    char host[1024];
    if (plat_path(kFqddFile, host, sizeof host) == nullptr) return std::nullopt;
    // O_NOFOLLOW makes a symbolic link at this path fail to open, which counts as no file.
    const velmar::Fd fd(::open(host, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char text[256] = "";
    const ssize_t n = ::read(fd.get(), text, sizeof text - 1);
    // One byte of the buffer was held back for this terminator; a read error or an empty file
    // gives empty text.
    text[n > 0 ? n : 0] = '\0';
    char word[256] = "";
    // The width of 255 leaves room for the terminator in word. Leading blanks are skipped and the
    // word ends at the next one, so a final newline is dropped.
    if (std::sscanf(text, "%255s", word) != 1) return std::string();
    return std::string(word);
}

// Expects at least four arguments, which VelmarDiagnostics has checked, because argv[2] is read as
// the topic.
VelmarStatus helpForm(int argc, char **argv) {
    const velmar::OptionTable table(VelmarDiagnosticsHelpInit, VelmarDiagnosticsUninit);
    if (!built(table)) return VELMAR_ERR_NO_MEMORY;
    if (table.errors(argc, argv) != 0 || diagnostics_p->count == 0) return syntax();
    // The code is tested before the topic, so a wrong code gives the same answer whether or not
    // the topic exists.
    if (!VelmarIsServiceAccessCode(diagnostics_p->sval[0])) return fail(kWrongCode, VELMAR_ERR_SYNTAX);
    if (textkit::equalNoCase(argv[2], "run")) return VelmarDiagnosticsRunHelp();
    if (textkit::equalNoCase(argv[2], "export")) return VelmarDiagnosticsExportHelp();
    return syntax();
}

// Accepts two shapes: -c with -d, or -f alone, both with -p. Values are checked before the access
// code, and the code before anything is sent to a controller.
VelmarStatus runForm(int argc, char **argv, uint32_t sid) {
    const velmar::OptionTable table(VelmarDiagnosticsRunInit, VelmarDiagnosticsUninit);
    if (!built(table)) return VELMAR_ERR_NO_MEMORY;
    if (table.errors(argc, argv) != 0) return syntax();
    const bool c = diagnostics_c->count > 0, d = diagnostics_d->count > 0, f = diagnostics_f1->count > 0;
    if (diagnostics_p->count == 0) return syntax();
    if (c && d && !f) {
        const char *text = diagnostics_d->sval[0];
        char *end = nullptr;
        // strtol does not clear errno, so an old ERANGE would make a good number look out of
        // range.
        errno = 0;
        const long seconds = std::strtol(text, &end, 10);
        // The whole text must be a number from 1 to 180: "60" passes, "60s" stops at the s, an
        // empty text leaves end at its start, and 0 is below the range.
        if (end == text || *end != '\0' || errno == ERANGE || seconds < 1 || seconds > kMaxSeconds)
            return fail(kBadValue, VELMAR_ERR_SYNTAX);
        if (!VelmarIsServiceAccessCode(diagnostics_p->sval[0])) return fail(kWrongCode, VELMAR_ERR_SYNTAX);
        const char *fqdd = diagnostics_c->sval[0];
        if (const uint32_t s = RaidDiagnosticsRun(sid, fqdd, static_cast<uint32_t>(seconds)); s != 0)
            return runFailed(s);
        // The name is kept only after the run was accepted, so a refused run does not replace the
        // name of the earlier one.
        keepFqdd(fqdd);
        VelmarPrint("Performing Diagnostic on %s.", fqdd);
        VelmarPrint("Please try \"diagnostics export\" command to view results after %d sec is complete.",
                    static_cast<int>(seconds));
        VelmarPrint("Command Accepted.");
        return VELMAR_OK;
    }
    // Whatever is not the timed form comes here, so -c without -d, or -f beside either of them, is
    // a syntax error.
    if (!f || c || d) return syntax();
    // The table size is one past the last index and stands for no match. The match is on the exact
    // text: "8" gives index 3, while "4" and "08" leave the start value and are refused. The index
    // is what goes on to the controller, not the number typed.
    uint32_t test = SMIL_RAID_FUNCTIONAL_TESTS;
    for (uint32_t i = 0; i < SMIL_RAID_FUNCTIONAL_TESTS; ++i)
        if (kTests[i] == diagnostics_f1->sval[0]) test = i;
    if (test == SMIL_RAID_FUNCTIONAL_TESTS) return syntax();
    if (!VelmarIsServiceAccessCode(diagnostics_p->sval[0])) return fail(kWrongCode, VELMAR_ERR_SYNTAX);
    // The buffer must start zeroed, because RaidDiagnosticsFTest copies the id without a
    // terminator.
    char jobid[kJobIdSize] = {};
    if (const uint32_t s = RaidDiagnosticsRunFtest(sid, test, jobid); s != 0) return runFailed(s);
    VelmarPrint("Command Accepted.JOBID = %s", jobid);
    return VELMAR_OK;
}

// A job id names a result file of the result directory only: a plain file name.
bool plainName(std::string_view id) {
    // With the slash and the two dot names refused, the id cannot lead out of the result
    // directory: "../x" fails on its slash and ".." by name. Control characters are refused as
    // well.
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos && !textkit::hasControl(id);
}

VelmarStatus exportForm(int argc, char **argv, uint32_t sid) {
    const velmar::OptionTable table(VelmarDiagnosticsExportInit, VelmarDiagnosticsUninit);
    if (!built(table)) return VELMAR_ERR_NO_MEMORY;
    if (table.errors(argc, argv) != 0) {
        // The parser's own messages come first and are flushed, so they appear ahead of the
        // general syntax message. The run and help forms print just the latter.
        arg_print_errors(stdout, diagnostics_end, "");
        std::fflush(stdout);
        return syntax();
    }
    if (diagnostics_p->count == 0) return syntax();
    if (!VelmarIsServiceAccessCode(diagnostics_p->sval[0])) return fail(kWrongCode, VELMAR_ERR_SYNTAX);
    // Without -i the result of the timed run is shown; a functional test's result needs the job id
    // that the run form printed.
    std::string path = SMIL_DIAG_RUN_RESULT;
    if (diagnostics_i->count > 0) {
        const std::string_view id = diagnostics_i->sval[0];
        path = std::string(SMIL_DIAG_RESULT_DIR) + "/" + std::string(id);
        // The path is already put together here but not used until both tests pass. Its length is
        // tested with the directory included.
        if (!plainName(id) || path.size() >= kPathMax) return fail(kBadValue, VELMAR_ERR_SYNTAX);
    }
    if (RaidDiagnosticsPrintOnScreen(sid, path.c_str()) != 0)
        return fail("Unable to perform Operation. Please execute \"diagnostics run\" command and try again.",
                    VELMAR_ERR_REFUSED_STATE);
    return VELMAR_OK;
}

// Sends a diagnostics request and waits out busy answers; an answer with an error is 0x6201.
uint32_t send(uint32_t sid, const std::vector<uint8_t> &request, PassThruAnswer &answer, const char *caller) {
    // A transport failure, such as a time-out, is returned unchanged, because runFailed tells the
    // time-out apart from the rest.
    const uint32_t s = RaidPassThruBusyWait(sid, request.data(), static_cast<uint32_t>(request.size()), &answer,
                                            sizeof answer, caller);
    if (s != 0) return s;
    // A delivered request can still be refused by the controller, so both error fields must be 0.
    // Otherwise both are logged under the caller's name, since the returned status does not carry
    // them.
    if (answer.primaryError == 0 && answer.secondaryError == 0) return 0;
    os_log(kSyslogChannel, kSyslogNotice, "2. %s() primary = %d", caller, static_cast<int>(answer.primaryError));
    os_log(kSyslogChannel, kSyslogNotice, "2. %s() secondary = %d", caller, static_cast<int>(answer.secondaryError));
    return VELMAR_ERR_FAILED;
}

RaidDiagnosticsObject controllerObject(const char *fqdd) {
    // Zeroing first leaves no stray bytes behind a short name in the fixed-size field.
    RaidDiagnosticsObject object{};
    object.objectIndex = RAID_OBJ_CONTROLLERS;
    textkit::copyBounded(object.fqdd, sizeof object.fqdd, fqdd);
    return object;
}

} // namespace

// The run, export and help tables over the shared globals.
#define DIAGNOSTICS_RUN_OPTIONS(OPT)                                                                                   \
    OPT(arg_str, diagnostics_x, arg_str0(nullptr, nullptr, "<run>", nullptr))                                          \
    OPT(arg_str, diagnostics_c, arg_str0("c", nullptr, "<fqdd>", nullptr))                                             \
    OPT(arg_str, diagnostics_p, arg_str0("p", nullptr, "<Password>", nullptr))                                         \
    OPT(arg_str, diagnostics_d, arg_str0("d", nullptr, "<duration>", nullptr))                                         \
    OPT(arg_str, diagnostics_f1, arg_str0("f", nullptr, "<test1>", nullptr))
// This table has no -c, -d or -f, so those pointers stay null during an export and exportForm must
// not read them.
#define DIAGNOSTICS_EXPORT_OPTIONS(OPT)                                                                                \
    OPT(arg_str, diagnostics_y, arg_str0(nullptr, nullptr, "<export>", nullptr))                                       \
    OPT(arg_str, diagnostics_p, arg_str0("p", nullptr, "<Password>", nullptr))                                         \
    OPT(arg_str, diagnostics_i, arg_str0("i", nullptr, "<JobID>", nullptr))
// The two positional entries take the words "help" and the topic. helpForm reads the topic from
// argv[2] rather than from them, so their order does not matter.
#define DIAGNOSTICS_HELP_OPTIONS(OPT)                                                                                  \
    OPT(arg_str, diagnostics_y, arg_str0(nullptr, nullptr, "<exportorrun>", nullptr))                                  \
    OPT(arg_str, diagnostics_x, arg_str0(nullptr, nullptr, "<exportorrun>", nullptr))                                  \
    OPT(arg_str, diagnostics_p, arg_str0("p", nullptr, "<Password>", nullptr))
VELMAR_SHARED_OPTION_TABLE(diagnostics_run, DIAGNOSTICS_RUN_OPTIONS, diagnostics_end, 20, diagnostics_numopt,
                           clearOptions)
VELMAR_SHARED_OPTION_TABLE(diagnostics_export, DIAGNOSTICS_EXPORT_OPTIONS, diagnostics_end, 20, diagnostics_numopt,
                           clearOptions)
VELMAR_SHARED_OPTION_TABLE(diagnostics_help, DIAGNOSTICS_HELP_OPTIONS, diagnostics_end, 20, diagnostics_numopt,
                           clearOptions)

extern "C" {

void **VelmarDiagnosticsRunInit(void) { return diagnostics_run_options.build(); }

void **VelmarDiagnosticsExportInit(void) { return diagnostics_export_options.build(); }

void **VelmarDiagnosticsHelpInit(void) { return diagnostics_help_options.build(); }

void VelmarDiagnosticsUninit(void **table) {
    // The table is freed before the pointers are cleared, as they refer to its entries.
    velmar::kit::freeTable(table, diagnostics_numopt);
    clearOptions();
}

// Checks run from the general to the particular: the argument count, the session's full
// privileges, the form, that form's own privilege bit, and last the options and access code inside
// the form.
VelmarStatus VelmarDiagnostics(int argc, char **argv) {
    const uint32_t mask = VelmarGetPrivMask();
    const uint32_t sid = VelmarGetSidValue();
    // Must come before argv[1] is read; a call without a subcommand is a syntax error even for a
    // session without privileges.
    if (argc < 2 || argv == nullptr) return syntax();
    if (ssn_zhc_priv_query(sid, VELMAR_PRIV_ALL) != 0) return fail(VELMAR_MSG_PRIVILEGE, VELMAR_ERR_PRIVILEGE);
    // Help needs a topic and at least one more argument for the code. "diagnostics help run" has
    // three arguments, so it passes by here and ends as a syntax error below.
    if (argc > 3 && textkit::equalNoCase(argv[1], "help")) return helpForm(argc, argv);
    if (textkit::equalNoCase(argv[1], "run")) {
        if ((mask & VELMAR_PRIV_BASIC) == 0) return fail(VELMAR_MSG_PRIVILEGE, VELMAR_ERR_PRIVILEGE);
        return runForm(argc, argv, sid);
    }
    // An export without any option is refused here, as it cannot carry the access code.
    if (argc == 2 || !textkit::equalNoCase(argv[1], "export")) return syntax();
    // The export asks for another privilege bit than the run, which needs VELMAR_PRIV_BASIC.
    if ((mask & VELMAR_PRIV_CONFIG_ADMIN) == 0) return fail(VELMAR_MSG_PRIVILEGE, VELMAR_ERR_PRIVILEGE);
    return exportForm(argc, argv, sid);
}

VelmarStatus VelmarDiagnosticsRunHelp(void) {
    // The "-f1" of the text is the option -f with the value 1 attached, so it reaches kTests as
    // "1", the same as "-f 1".
    for (const char *line : {"velmar diagnostics run", "- Run diagnostics on provided storage FQDD:", "Usage:", kRule78,
                             "Valid options: ", "-c : Specifies a FQDD,where diagnostics has to be run.\n",
                             "-p : Specifies a Password for running diagnostic command.\n",
                             "-d : Specifies a duration to run diagnostics in seconds.\n",
                             "-f1: Specifies a duration to run diagnostics f1 test.\n",
                             "-f2: Specifies a duration to run diagnostics f2 test.\n",
                             "-f3: Specifies a duration to run diagnostics f3 test.\n",
                             "-f8: Specifies a duration to run diagnostics f8 test.\n",
                             "Usage examples:", "  velmar diagnostics run -c <FQDD> -p <xxxxx> -d <N>",
                             "  velmar diagnostics run -p <xxxxx> -f1 "})
        VelmarPrint("%s", line);
    VelmarPrint("%s\n", kRule78);
    return VELMAR_OK;
}

VelmarStatus VelmarDiagnosticsExportHelp(void) {
    for (const char *line : {"To export the diagnostics result to console", "velmar diagnostics export",
                             "- Export the diagnostics result to console", "Usage:"})
        VelmarPrint("%s", line);
    VelmarPrint("%s\n", kRule78);
    for (const char *line :
         {"Valid options: ", "-p : Specifies a Password for running diagnostic command.\n", "-i : Followed by jobid.\n",
          "Usage examples:", "  velmar diagnostics export -p <factorypassword>"})
        VelmarPrint("%s", line);
    VelmarPrint("%s\n", kRule78);
    return VELMAR_OK;
}

// Joins the two texts that helpForm shows singly, so a change to either one appears here too.
VelmarStatus VelmarDiagnosticsHelp(void) {
    VelmarPrint("diagnostics -- To run diagnostics on storage and export the diagnostics result");
    VelmarPrint("%s", kRule78);
    VelmarDiagnosticsRunHelp();
    VelmarDiagnosticsExportHelp();
    return VELMAR_OK;
}

// Resolves the FQDD to an object id, then sends a header followed by the duration. A failed lookup
// returns its own status and nothing is sent.
uint32_t RaidDiagnostics(uint32_t sid, const RaidDiagnosticsObject *object, uint32_t seconds) {
    if (object == nullptr) return VELMAR_ERR_FAILED;
    uint32_t oid = 0;
    if (const uint32_t s = GetObjIDByFQDD(object->fqdd, 1, RAID_OBJ_CONTROLLERS, &oid); s != 0) return s;
    // The buffer starts zeroed, so bytes behind the header and the duration go out as 0. Its size
    // must cover the header and four more bytes.
    std::vector<uint8_t> request(SMIL_DIAG_RUN_REQUEST, 0);
    // The last member gives the length of the data behind the header, here the 4 bytes of seconds;
    // it has to change with the payload.
    const SmilPassThruHeader header{oid, SMIL_RAID_DIAGNOSTICS_RUN, SMIL_TYPE_CONTROLLER, sizeof seconds};
    std::memcpy(request.data(), &header, sizeof header);
    std::memcpy(request.data() + SMIL_PASSTHRU_HEADER_SIZE, &seconds, sizeof seconds);
    PassThruAnswer answer{};
    return send(sid, request, answer, "RaidDiagnostics");
}

uint32_t RaidDiagnosticsRun(uint32_t sid, const char *fqdd, uint32_t seconds) {
    if (fqdd == nullptr) return VELMAR_ERR_FAILED;
    const RaidDiagnosticsObject object = controllerObject(fqdd);
    return RaidDiagnostics(sid, &object, seconds);
}

// Works like RaidDiagnostics but sends no duration and brings back a job id. test is an index into
// kTests, not the -f number, and is checked because it is added to the command code: index 3,
// typed as 8, sends the base code plus 3.
uint32_t RaidDiagnosticsFTest(uint32_t sid, const RaidDiagnosticsObject *object, uint32_t test, char *jobid) {
    if (object == nullptr || jobid == nullptr || test >= SMIL_RAID_FUNCTIONAL_TESTS) return VELMAR_ERR_FAILED;
    uint32_t oid = 0;
    if (const uint32_t s = GetObjIDByFQDD(object->fqdd, 1, RAID_OBJ_CONTROLLERS, &oid); s != 0) return s;
    std::vector<uint8_t> request(SMIL_DIAG_TEST_REQUEST, 0);
    const uint32_t command = SMIL_RAID_FUNCTIONAL_TEST + test;
    // This request has its own layout: the object id in the first four bytes and the command in
    // the next four, the rest left 0.
    std::memcpy(request.data(), &oid, sizeof oid);
    std::memcpy(request.data() + sizeof oid, &command, sizeof command);
    PassThruAnswer answer{};
    if (const uint32_t s = send(sid, request, answer, "RaidDiagnosticsFTest"); s != 0) return s;
    const auto *id = reinterpret_cast<const char *>(&answer) + SMIL_DIAG_JOB_ID_OFFSET;
    // Limits the search for the end of the id to the answer itself, in case the id has no zero
    // byte.
    const size_t room = sizeof answer - SMIL_DIAG_JOB_ID_OFFSET;
    // The terminator is not copied, so the caller must pass a zeroed buffer.
    std::memcpy(jobid, id, strnlen(id, room));
    return 0;
}

uint32_t RaidDiagnosticsRunFtest(uint32_t sid, uint32_t test, char *jobid) {
    const RaidDiagnosticsObject object = controllerObject(kTestController);
    return RaidDiagnosticsFTest(sid, &object, test, jobid);
}

// Shows a result once: the file is removed after printing, so a second export of the same path
// fails until a new result is there. It is read whole before anything is printed, so on -1 nothing
// has been shown and the file is still in place.
int RaidDiagnosticsPrintOnScreen(uint32_t, const char *path) {
    char host[1024];
    std::vector<uint8_t> bytes;
    if (path == nullptr || plat_path(path, host, sizeof host) == nullptr ||
        !velmar::storage::readControllerFile(path, bytes, "RaidDiagnosticsPrintOnScreen"))
        return -1;
    // The lines below go straight to stdout, so text still held in the output buffer has to leave
    // first to keep the order.
    VelmarFlushOutputBuffer();
    // No kept file means neither line is printed; an empty one still gives "Command completed."
    // without a name above it.
    if (const std::optional<std::string> fqdd = keptFqdd()) {
        if (!fqdd->empty()) std::printf("%s\n", fqdd->c_str());
        std::fputs("Command completed.\n", stdout);
    }
    // Written by length, so zero bytes in the result do not end the output early.
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    ::unlink(host);
    return 0;
}

} // extern "C"
