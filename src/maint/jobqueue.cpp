// jobqueue: views and deletes the jobs of the job store and creates storage configuration jobs.
#include <argtable2.h>

#include <string_view>

#include "job_store.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_jobqueue.h"
#include "velmar_modnames.h"

extern "C" {
VELMAR_API struct arg_str *jobqueue_x = nullptr;
VELMAR_API struct arg_str *jobqueue_y = nullptr;
VELMAR_API struct arg_str *jobqueue_i = nullptr;
VELMAR_API struct arg_lit *jobqueue_all = nullptr;
VELMAR_API struct arg_end *jobqueue_end = nullptr;
VELMAR_API struct arg_str *jobcreate_fqdd = nullptr;
VELMAR_API struct arg_str *jobcreate_r = nullptr;
VELMAR_API struct arg_str *jobcreate_s = nullptr;
VELMAR_API struct arg_str *jobcreate_e = nullptr;
VELMAR_API struct arg_end *jobcreate_end = nullptr;
// Holds the entry count of the table built last. VelmarJobqueueUninit has no other way to know how
// many entries to free, since the three tables differ in length.
VELMAR_API int jobqueue_numopt = 0;
}

namespace {

// A refused command line of jobqueue is a failure: the ZUL917 message with 0x6201 (delete and create print
// argtable's own error lines first).
constexpr velmar::ParseRule kRefused{velmar::kZul917Message, false, VELMAR_ERR_FAILED};
constexpr velmar::ParseRule kRefusedWithErrors{velmar::kZul917Message, true, VELMAR_ERR_FAILED};

// This text is itself the format string and takes the job ID, so it is passed as the first
// argument, unlike the fixed messages below, which go through "%s".
constexpr const char *kInvalidJob = "Job: %s, is Invalid, \n\tJob ID Entered is Invalid or may be deleted.\n"
                                    "\tUse the velmar jobqueue view command to view the current set of jobs.";
constexpr const char *kStoreBusy =
    "ZUL939:Job Queue Command failed,\n\tJob information could not be retrieved, an operation such as Update\n"
    "\tBack-Up or Restore\n\tXML Profiling\n\t may be inprogress.\n\tRetry after all such operations are complete.";
constexpr const char *kDeleteAllRefused =
    "ZUL941:Jobqueue Delete ALL Operation failed,\n\tJobs which are Scheduled or Running cannot be deleted.\n"
    "\tView the job status using\n\tvelmar jobqueue view -i <Job_ID> and\n\tDelete the job individually using\n"
    "\tvelmar jobqueue delete -i <Job_ID>";
constexpr const char *kBadReboot =
    "ZUL994: The specified reboot type is invalid. Please check the help of jobqueue create for valid options.";
constexpr const char *kRule78 = "------------------------------------------------------------------------------";
constexpr const char *kRule81 = "---------------------------------------------------------------------------------";
constexpr const char *kRule82 = "----------------------------------------------------------------------------------";

// Prints the one syntax message and hands back the status it was given, because view, delete and
// the dispatcher fail with VELMAR_ERR_FAILED while create uses VELMAR_ERR_SYNTAX.
VelmarStatus syntax(VelmarStatus status) {
    VelmarError("%s", velmar::kZul917Message);
    return status;
}

// The message is the common privilege text, but the status is the general failure code, not
// VELMAR_ERR_PRIVILEGE.
VelmarStatus refusePrivilege() {
    VelmarError("%s", VELMAR_MSG_PRIVILEGE);
    return VELMAR_ERR_FAILED;
}

// The view and delete tables share the -i entry and the end entry; one table of the three exists at a time.
void clearOptions() {
    // The pointers of all three tables are reset, whichever one was in use. After a table is freed
    // they would otherwise still point at released entries.
    jobqueue_x = jobqueue_y = jobqueue_i = nullptr;
    jobqueue_all = nullptr;
    jobqueue_end = nullptr;
    jobcreate_fqdd = jobcreate_r = jobcreate_s = jobcreate_e = nullptr;
    jobcreate_end = nullptr;
}

// Needs only the basic privilege, whereas delete and create need the configuration privilege. The
// check comes before parsing, so a user without the right gets the privilege message even for a
// malformed command line.
VelmarStatus view(int argc, char **argv, uint32_t priv) {
    if ((priv & VELMAR_PRIV_BASIC) == 0) return refusePrivilege();
    const velmar::OptionTable table(VelmarJobqueueViewInit, VelmarJobqueueUninit);
    if (!table) return VELMAR_ERR_FAILED;
    if (VelmarStatus s = table.parse(argc, argv, kRefused); s != VELMAR_OK) return s;
    // Without -i the word "ALL" takes the place of a job ID and asks the store for the whole
    // queue.
    const char *jobid = jobqueue_i->count > 0 ? jobqueue_i->sval[0] : "ALL";
    switch (const uint32_t s = FetchandDisplayJobqueueView(jobid)) {
    case 0: return VELMAR_OK;
    case JOB_STORE_INVALID_ID: VelmarPrint(kInvalidJob, jobid); return JOB_STORE_INVALID_ID;
    case JOB_STORE_BUSY: VelmarError("%s", kStoreBusy); return JOB_STORE_BUSY;
    // Other codes of the store are passed on without a message from here.
    default: return s;
    }
}

// Deletes one job or all of them. The caller must guarantee argc > 2, because argv[2] is read
// below; VelmarJobqueue does so before it calls.
VelmarStatus remove(int argc, char **argv, uint32_t priv) {
    if ((priv & VELMAR_PRIV_CONFIG_ADMIN) == 0) return refusePrivilege();
    const velmar::OptionTable table(VelmarJobqueueDeleteInit, VelmarJobqueueUninit);
    if (!table) return VELMAR_ERR_FAILED;
    if (VelmarStatus s = table.parse(argc, argv, kRefusedWithErrors); s != VELMAR_OK) return s;
    const char *jobid = nullptr;
    if (jobqueue_all->count > 0) {
        // The parser alone is not strict enough for a command that empties the queue: getopt-style
        // parsing accepts a shortened "--al" and options in any position. The exact word must
        // stand directly after "delete", so "delete -i 5 --all" is refused, as argv[2] is "-i"
        // there.
        if (std::string_view(argv[2]) != "--all") return syntax(VELMAR_ERR_FAILED);
        jobid = "ALL";
    } else if (jobqueue_i->count > 0) {
        jobid = jobqueue_i->sval[0];
    } else {
        return syntax(VELMAR_ERR_FAILED);
    }
    const uint32_t s = DeleteJobsinJobqueue(jobid);
    // Each outcome only chooses a message; the store's status is returned unchanged below, so a
    // caller can still tell the cases apart.
    switch (s) {
    case 0: VelmarPrint("%s Job(s), cancelled by the user.", jobid); break;
    case JOB_STORE_INVALID_ID: VelmarPrint(kInvalidJob, jobid); break;
    case JOB_STORE_BUSY: VelmarError("%s", kStoreBusy); break;
    case JOB_STORE_RUNNING: VelmarPrint("Job: %s, is Currently Running, it cannot be deleted.", jobid); break;
    // This outcome belongs to --all: the text tells the user to delete the remaining jobs one at a
    // time.
    case JOB_STORE_SOME_NOT_DELETED: VelmarPrint("%s", kDeleteAllRefused); break;
    default: VelmarPrint("Jobqueue Operation failed"); break;
    }
    return s;
}

// Checks what can be judged from the command line, fills in defaults and leaves the rest, such as
// the FQDD and the time format, to VelmarUtilCreateJobinJobqueue, whose codes are turned into
// messages at the end.
VelmarStatus create(int argc, char **argv, uint32_t priv) {
    if ((priv & VELMAR_PRIV_CONFIG_ADMIN) == 0) return refusePrivilege();
    // The word "create" stands in the place of the program name for the parser.
    argc -= 1;
    // For "jobqueue create X -r pwrup" argc goes from 5 to 4 and argv[0] becomes "create". The
    // create table has no entry for that word, so without the shift it would be taken as the FQDD.
    argv += 1;
    const velmar::OptionTable table(VelmarJobqueueCreateInit, VelmarJobqueueUninit);
    if (!table) return VELMAR_ERR_FAILED;
    if (VelmarStatus s = table.parse(argc, argv, kRefusedWithErrors); s != VELMAR_OK) return s;
    // The table declares the FQDD as optional, so a missing one passes the parser and is caught
    // here, with VELMAR_ERR_SYNTAX instead of the parser's VELMAR_ERR_FAILED.
    if (jobcreate_fqdd->count == 0) return syntax(VELMAR_ERR_SYNTAX);
    const char *fqdd = jobcreate_fqdd->sval[0];
    const char *reboot = "none";
    if (jobcreate_r->count > 0) {
        reboot = jobcreate_r->sval[0];
        // The comparison ignores case, but the value is passed on as typed: "PWRUP" is accepted
        // and reaches the job call in capitals.
        if (!textkit::equalNoCase(reboot, "none") && !textkit::equalNoCase(reboot, "pwrup")) {
            VelmarError("%s", kBadReboot);
            return VELMAR_ERR_SYNTAX;
        }
    }
    // These words stand for times that were not given: start at once and no expiry. They are also
    // what the help offers the user to type.
    const char *start = "TIME_NOW";
    const char *end = "TIME_NA";
    if (jobcreate_s->count > 0) {
        start = jobcreate_s->sval[0];
        // An expiry counts only together with a start time. With -s alone end stays "TIME_NA";
        // with -e alone the branch below refuses the command before any job is created.
        if (jobcreate_e->count > 0) end = jobcreate_e->sval[0];
    } else if (jobcreate_e->count > 0) {
        VelmarError("ZUL993: Expiration time cannot be specified without a valid start time.");
        return VELMAR_ERR_SYNTAX;
    }
    // The job call writes both IDs, so each array must keep the full JQ_JOB_ID_SIZE.
    char jobid[JQ_JOB_ID_SIZE] = {};
    char rebootjobid[JQ_JOB_ID_SIZE] = {};
    const uint32_t s = VelmarUtilCreateJobinJobqueue(fqdd, reboot, start, end, jobid, rebootjobid);
    // Two kinds of outcome meet here. Cases with their own return translate the code into a VELMAR
    // status, mostly VELMAR_ERR_SYNTAX for bad input; cases that break print their message and
    // return the job code itself. A new case has to pick one of the two.
    switch (s) {
    case 0: VelmarPrint("Commit job operation successful."); return VELMAR_OK;
    case ZUL_CFG_JOB_BAD_REBOOT: VelmarError("%s", kBadReboot); return VELMAR_ERR_SYNTAX;
    case ZUL_CFG_JOB_BAD_OPTION:
    case ZUL_CFG_JOB_BAD_VALUE: return syntax(VELMAR_ERR_SYNTAX);
    case ZUL_CFG_JOB_BAD_FQDD:
        VelmarError("SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).");
        return VELMAR_ERR_SYNTAX;
    // The command was well formed but there is nothing to commit, so the status speaks of a
    // refused state and not of syntax.
    case ZUL_CFG_JOB_NO_PENDING_DATA:
        VelmarError("ZUL990: Commit job operation failed. No pending data present to create a Configuration job.");
        return VELMAR_ERR_REFUSED_STATE;
    case ZUL_CFG_JOB_BAD_TIME:
        VelmarError("ZUL995: The specified start / end time is invalid. Please enter a valid time in yyyymmddhhmmss "
                    "format.");
        break;
    case ZUL_CFG_JOB_BACKUP_RUNNING:
        VelmarError("JCP018: Backup job is running, cannot create new jobs until the existing Backup job is "
                    "completed or is canceled");
        break;
    case ZUL_CFG_JOB_RESTORE_RUNNING:
        VelmarError("JCP019: Restore job is running, cannot create new jobs until the existing Restore job is "
                    "completed or is canceled");
        break;
    case ZUL_CFG_JOB_EXPIRY_TOO_SOON:
        VelmarError("ZUL996: Job creation failed. Expiration time must be at least 60 minutes greater than start "
                    "time.");
        break;
    default: VelmarError("ZUL991: Commit job operation failed."); break;
    }
    return s;
}

} // namespace

// The three tables of jobqueue over its shared globals.
#define JOBQUEUE_VIEW_OPTIONS(OPT)                                                                                     \
    OPT(arg_str, jobqueue_x, arg_str0(nullptr, nullptr, nullptr, "view"))                                              \
    OPT(arg_str, jobqueue_i, arg_str0("i", nullptr, "<jobidnum>", nullptr))
// Here argv[0] is the command name, so the word "delete" is still among the arguments and
// jobqueue_y exists to take it up. The view table does the same with jobqueue_x. Without such an
// entry the parser would reject the word as unexpected.
#define JOBQUEUE_DELETE_OPTIONS(OPT)                                                                                   \
    OPT(arg_str, jobqueue_y, arg_str0(nullptr, nullptr, nullptr, "delete"))                                            \
    OPT(arg_str, jobqueue_i, arg_str0("i", nullptr, "<jobidnum>", nullptr))                                            \
    OPT(arg_lit, jobqueue_all, arg_lit0(nullptr, "all", nullptr))
// The only positional entry is the FQDD, because create() has already moved its own word into the
// place of the program name.
#define JOBQUEUE_CREATE_OPTIONS(OPT)                                                                                   \
    OPT(arg_str, jobcreate_fqdd, arg_str0(nullptr, nullptr, nullptr, "fqdd"))                                          \
    OPT(arg_str, jobcreate_r, arg_str0("r", nullptr, "<reboot>", nullptr))                                             \
    OPT(arg_str, jobcreate_s, arg_str0("s", nullptr, "<start>", nullptr))                                              \
    OPT(arg_str, jobcreate_e, arg_str0("e", nullptr, "<end>", nullptr))
// All three tables record their length in jobqueue_numopt and share clearOptions, so building a
// second table while one is still in use would overwrite the state that the first one needs. View
// and delete also share jobqueue_end, while create has its own end entry.
VELMAR_SHARED_OPTION_TABLE(jobqueue_view, JOBQUEUE_VIEW_OPTIONS, jobqueue_end, 20, jobqueue_numopt, clearOptions)
VELMAR_SHARED_OPTION_TABLE(jobqueue_delete, JOBQUEUE_DELETE_OPTIONS, jobqueue_end, 20, jobqueue_numopt, clearOptions)
VELMAR_SHARED_OPTION_TABLE(jobqueue_create, JOBQUEUE_CREATE_OPTIONS, jobcreate_end, 20, jobqueue_numopt, clearOptions)

extern "C" {

void **VelmarJobqueueViewInit(void) { return jobqueue_view_options.build(); }

void **VelmarJobqueueDeleteInit(void) { return jobqueue_delete_options.build(); }

void **VelmarJobqueueCreateInit(void) { return jobqueue_create_options.build(); }

// Serves all three tables and must therefore run before another one is built, while
// jobqueue_numopt still fits this table. The entries are freed through the table first, and then
// the globals that pointed at them are cleared.
void VelmarJobqueueUninit(void **table) {
    velmar::kit::freeTable(table, jobqueue_numopt);
    clearOptions();
}

// Picks the subcommand from argv[1], ignoring case, and passes on the privilege mask read once
// here. Each subcommand checks its own privilege, so help and syntax errors need none.
VelmarStatus VelmarJobqueue(int argc, char **argv) {
    const uint32_t priv = VelmarGetPrivMask();
    if (argc < 2 || argv == nullptr) return syntax(VELMAR_ERR_FAILED);
    // Help is recognised only with exactly one topic after it. "jobqueue help" alone or with two
    // topics matches no subcommand further down and ends as a syntax error.
    if (argc == 3 && textkit::equalNoCase(argv[1], "help")) {
        if (textkit::equalNoCase(argv[2], "view")) VelmarJobqueueViewHelp();
        else if (textkit::equalNoCase(argv[2], "delete")) VelmarJobqueueDeleteHelp();
        else if (textkit::equalNoCase(argv[2], "create") && IsSharedStorageChassis()) VelmarJobqueueCreateHelp();
        else syntax(VELMAR_ERR_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (textkit::equalNoCase(argv[1], "view")) return view(argc, argv, priv);
    // A bare "delete" fails the length test, then also fails the comparison with "create" on the
    // next line, and so gets the syntax message. This keeps the read of argv[2] in remove() within
    // the arguments.
    if (textkit::equalNoCase(argv[1], "delete") && argc > 2) return remove(argc, argv, priv);
    if (!textkit::equalNoCase(argv[1], "create")) return syntax(VELMAR_ERR_FAILED);
    return create(argc, argv, priv);
}

// Lists only the help commands; the options are explained by the three functions below. The line
// for create appears only on a shared storage chassis, the same condition under which
// VelmarJobqueue shows the create help.
VelmarStatus VelmarJobqueueHelp(void) {
    VelmarPrint("jobqueue -- To View & Modify the current JobQueue\n");
    VelmarPrint("jobqueue has multiple subcommands, view the help as shown below.\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar jobqueue help view");
    VelmarPrint("velmar jobqueue help delete");
    if (IsSharedStorageChassis()) VelmarPrint("velmar jobqueue help create");
    return VELMAR_OK;
}

// The usage shows -i in brackets because view() falls back to the whole queue without it.
VelmarStatus VelmarJobqueueViewHelp(void) {
    VelmarPrint("velmar jobqueue view -- View Jobs in the Current JobQueue\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar jobqueue view [-i <JobID>]\n");
    VelmarPrint("%s", kRule78);
    VelmarPrint("Valid options: \n");
    VelmarPrint("-i : Specifies a JobID, which will be displayed.\n");
    VelmarPrint("Usage examples:\n");
    VelmarPrint("- Display all the jobs in the current job queue");
    VelmarPrint("  velmar jobqueue view\n");
    VelmarPrint("- Display the job with the JobID 5");
    VelmarPrint("  velmar jobqueue view -i 5\n");
    VelmarPrint("%s", kRule78);
    return VELMAR_OK;
}

// The two forms are shown as separate lines because remove() carries out one of them per call and
// refuses a command with neither.
VelmarStatus VelmarJobqueueDeleteHelp(void) {
    VelmarPrint("velmar jobqueue delete -- Delete one or all Jobs from the Current JobQueue\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar jobqueue delete -i <JobID>");
    VelmarPrint("velmar jobqueue delete --all\n");
    VelmarPrint("%s", kRule78);
    VelmarPrint("Valid options: \n");
    VelmarPrint("-i : Specifies a JobID, which will be deleted.");
    VelmarPrint("--all: The JobIDs which are not applied will be deleted.\n");
    VelmarPrint("Usage examples:\n");
    VelmarPrint("- Delete the job with the JobID 5");
    VelmarPrint("  velmar jobqueue delete -i 5\n");
    VelmarPrint("- Delete all the jobs which are not applied");
    VelmarPrint("  velmar jobqueue delete --all\n");
    VelmarPrint("%s", kRule78);
    return VELMAR_OK;
}

// The defaults named here, none, TIME_NOW and TIME_NA, repeat the literals in create(), so a
// change there has to be made in this text as well.
VelmarStatus VelmarJobqueueCreateHelp(void) {
    VelmarPrint("velmar jobqueue create -- Create a job for the provided FQDD and add to the job queue.");
    VelmarPrint("- Pending configuration changes are required for this command to return success.\n");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar jobqueue create <fqdd> [-r <reboot type>] [-s <start time>] [-e <expiration time>]\n");
    VelmarPrint("%s", kRule81);
    VelmarPrint("Valid options: \n");
    VelmarPrint("<fqdd> : The FQDD for which a job has to be created.");
    VelmarPrint("-r : <reboot type> : The type of reboot job");
    VelmarPrint("      none  : No reboot job is created (default)");
    VelmarPrint("      pwrup : Power up");
    VelmarPrint("-s : <start time> : The start time of the job in yyyymmddhhmmss format.");
    VelmarPrint("      TIME_NOW means immediate.");
    VelmarPrint("-e : <expiration time> : The expiration time of the job in yyyymmddhhmmss format.");
    VelmarPrint("      TIME_NA means not applicable.\n");
    VelmarPrint("Usage examples:\n");
    VelmarPrint("%s", kRule82);
    VelmarPrint("  velmar jobqueue create RAID.ChassisIntegrated.1-1 -r pwrup -s TIME_NOW \n\t\t-e 20120501100000\n");
    VelmarPrint("%s", kRule82);
    return VELMAR_OK;
}

} // extern "C"
