// Job store: jobs kept in the store's jobs table. A configuration job holds the pending changes committed
// into it; deleting such a job before it has ended gives the changes back to its controller's pending view.
#include "job_store.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "jobs_sim.h"
#include "smil_raid.h"
#include "store.h"
#include "text_kit.h"

namespace sim {

namespace {

// rowToJob reads these columns by position, so adding, removing or moving one here means
// renumbering the indexes there.
constexpr const char *kColumns =
    "id, name, type, state, status, msgid, message, percent, start, expire, times_valid, controller, changes, seq";

Job rowToJob(const Stmt &s) {
    Job j;
    j.id = s.text(0);
    j.name = s.text(1);
    j.type = static_cast<uint16_t>(s.integer(2));
    j.state = s.integer(3);
    j.status = s.text(4);
    j.messageId = s.text(5);
    j.message = s.text(6);
    j.percent = static_cast<uint32_t>(s.integer(7));
    j.start = static_cast<uint32_t>(s.integer(8));
    j.expire = static_cast<uint32_t>(s.integer(9));
    j.timesValid = s.integer(10) != 0;
    j.controller = s.integer(11);
    j.changes = s.integer(12);
    j.seq = s.integer(13);
    return j;
}

// Takes the number kept under job_next in the meta table and stores that number plus one for the
// next call. With no counter stored it starts at 1, so the first id is JID_738000000001 and the
// counter becomes 2.
std::string nextJobId() {
    const std::optional<std::string> stored = metaGet("job_next");
    int64_t next = stored ? std::atoll(stored->c_str()) : 1;
    Stmt u("INSERT INTO meta(key, value) VALUES('job_next', ?1) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    u.bind(1, std::to_string(next + 1));
    u.run();
    char id[32];
    std::snprintf(id, sizeof id, "JID_%012lld", static_cast<long long>(738000000000LL + next));
    return id;
}

// The owner of a job's chassis-log record still to come (sim::chassisLogAt).
std::string jobLogOwner(const std::string &id) { return "job:" + id; }

// Gives the changes a configuration job still holds back to its controller (they are still in its pending view),
// then removes the job. A job whose run ended holds none: a completed one made them current, a failed one dropped
// them (a job marked failed before it ran, as a create whose commit failed, still holds them).
bool removeJob(const Job &j) {
    // Both conditions matter: controller 0 means the job belongs to no controller, and
    // jobChangesEnded sets changes to 0 once a run is over, so an ended job gives nothing back.
    const bool givenBack = j.controller != 0 && j.changes > 0;
    if (givenBack) {
        const std::string oid = std::to_string(j.controller);
        // Adds to the present count instead of restoring an old one, because further changes may
        // have become pending since the commit: 2 pending now and 3 held by the job make 5.
        const int64_t pending = factInt("smilobj", oid, "pendingChanges", 0);
        if (!setFact("smilobj", oid, "pendingChanges", std::to_string(pending + j.changes))) return false;
    }
    // The row goes last, after the storage side has let go of the job and its future log record is
    // dropped, so no completion is logged for a deleted job. On false some steps may already be
    // done; DeleteJobsInStore then returns without committing.
    if (!smil::jobRemoved(j.id, givenBack) || !smil::forgetJob(j.id) || !chassisLogDrop(jobLogOwner(j.id)))
        return false;
    Stmt d("DELETE FROM jobs WHERE id=?1");
    d.bind(1, j.id);
    return d.run();
}

// yyyymmddhhmmss as the controller's local time; false for any other text or an impossible date.
bool parseTime(const char *text, int64_t &out) {
    // The fixed offsets used by num below rely on exactly 14 characters.
    if (text == nullptr || std::strlen(text) != 14) return false;
    // The cast is needed because isdigit is undefined for negative char values.
    for (const char *p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    auto num = [&](int at, int len) { return std::atoi(std::string(text + at, static_cast<size_t>(len)).c_str()); };
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so a text starting 202403 gives tm_year 124 and
    // tm_mon 2.
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // A negative value makes mktime work out for itself whether daylight saving applies at that
    // time.
    tm.tm_isdst = -1;
    // mktime rewrites out-of-range fields in place instead of failing, so the copy keeps what was
    // asked for. 30 February 2023 comes back as 2 March; the month then differs from the copy and
    // the text is refused.
    const std::tm asked = tm;
    const time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1) || tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon ||
        tm.tm_mday != asked.tm_mday || tm.tm_hour != asked.tm_hour || tm.tm_min != asked.tm_min ||
        tm.tm_sec != asked.tm_sec)
        return false;
    out = static_cast<int64_t>(t);
    return true;
}

// Result of checkSchedule. The defaults are what TIME_NOW and TIME_NA leave in place: start at
// once, never expire.
struct Schedule {
    uint32_t start = 0; // 0: now
    uint32_t expire = 0xFFFFFFFFu;
};

// Returns 0 or the code of the first rule broken. out may already hold the start when the end is
// refused, so use it only after a 0.
uint32_t checkSchedule(const char *start, const char *end, Schedule &out) {
    const int64_t now = wallClock();
    int64_t from = now;
    // A null start enters this branch on purpose: parseTime refuses null, which gives
    // JOB_STORE_BAD_START. For TIME_NOW, in any letter case, from stays at the present time so
    // that the end is measured from now.
    if (start == nullptr || !textkit::equalNoCase(start, "TIME_NOW")) {
        if (!parseTime(start, from)) return JOB_STORE_BAD_START;
        out.start = static_cast<uint32_t>(from);
    }
    // With TIME_NA there is no window to check, so expire keeps its default. A null end falls
    // through to parseTime and is refused as a bad expiry.
    if (end != nullptr && textkit::equalNoCase(end, "TIME_NA")) return 0;
    int64_t to = 0;
    if (!parseTime(end, to)) return JOB_STORE_BAD_EXPIRY;
    // The end is compared with the clock as well as the start, since a start in the past would
    // otherwise let through an end that is also past.
    if (to <= from || to <= now) return JOB_STORE_EXPIRY_PASSED;
    // The window must last at least 3600 seconds: for a start at 10:00:00, an end at 10:59:59 is
    // too soon and 11:00:00 is accepted.
    if (to < from + 3600) return JOB_STORE_EXPIRY_TOO_SOON;
    out.expire = static_cast<uint32_t>(to);
    return 0;
}

void answerWith(JobStoreAnswer *answer, uint32_t code, std::string_view id) {
    if (answer == nullptr) return;
    // Clears the whole struct so that no field or tail of jobId keeps bytes from the caller's
    // memory.
    std::memset(answer, 0, sizeof *answer);
    answer->code = code;
    // The explicit length is needed because a string_view need not end in a zero byte. An id too
    // long for jobId is cut short but still terminated.
    std::snprintf(answer->jobId, sizeof answer->jobId, "%.*s", static_cast<int>(id.size()), id.data());
}

} // namespace

int64_t wallClock() { return controllerTime(); }

bool jobLogCompletion(const std::string &id, int64_t dueMs) {
    // The record is filed under the same owner string that removeJob uses to drop it, so the two
    // must keep using jobLogOwner.
    return chassisLogAt(dueMs, jobLogOwner(id), "end", "JCP027", {id});
}

std::string jobAdd(Job job) {
    if (job.id.empty()) job.id = nextJobId();
    // seq is computed by the statement itself, one above the highest in the table or 1 when it is
    // empty, and any seq in the given job is ignored. It takes no parameter, which is why name is
    // ?2.
    Stmt s("INSERT OR REPLACE INTO jobs(id, seq, name, type, state, status, msgid, message, percent, start, expire, "
           "times_valid, controller, changes) VALUES(?1, (SELECT COALESCE(MAX(seq), 0) + 1 FROM jobs), ?2, ?3, ?4, "
           "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    s.bind(1, job.id)
        .bind(2, job.name)
        .bind(3, static_cast<int64_t>(job.type))
        .bind(4, job.state)
        .bind(5, job.status)
        .bind(6, job.messageId)
        .bind(7, job.message)
        .bind(8, static_cast<int64_t>(job.percent))
        .bind(9, static_cast<int64_t>(job.start))
        .bind(10, static_cast<int64_t>(job.expire))
        .bind(11, static_cast<int64_t>(job.timesValid ? 1 : 0))
        .bind(12, job.controller)
        .bind(13, job.changes);
    // An empty string reports failure; callers test for it.
    return s.run() ? job.id : std::string();
}

std::optional<Job> jobGet(std::string_view id) {
    Stmt s((std::string("SELECT ") + kColumns + " FROM jobs WHERE id=?1").c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return rowToJob(s);
}

std::vector<Job> jobList() {
    std::vector<Job> out;
    Stmt s((std::string("SELECT ") + kColumns + " FROM jobs ORDER BY seq").c_str());
    while (s.step()) out.push_back(rowToJob(s));
    return out;
}

std::vector<std::string> jobIds() {
    std::vector<std::string> out;
    Stmt s("SELECT id FROM jobs ORDER BY seq");
    while (s.step()) out.push_back(s.text(0));
    return out;
}

bool jobSetProgress(std::string_view id, int64_t state, std::string_view status, uint32_t percent,
                    std::string_view messageId, std::string_view message) {
    Stmt s("UPDATE jobs SET state=?2, status=?3, percent=?4, msgid=?5, message=?6 WHERE id=?1");
    s.bind(1, id)
        .bind(2, state)
        .bind(3, status)
        .bind(4, static_cast<int64_t>(percent))
        .bind(5, messageId)
        .bind(6, message);
    // An UPDATE that matches no row still succeeds in SQLite, so the row count is what reveals an
    // unknown id.
    return s.run() && sqlite3_changes(db()) == 1;
}

// Leaves the controller in the row; the zero count alone stops removeJob from giving changes back.
// It also returns true for an unknown id, as no row count is checked.
bool jobChangesEnded(std::string_view id) {
    Stmt s("UPDATE jobs SET changes=0 WHERE id=?1");
    s.bind(1, id);
    return s.run();
}

bool jobAttachChanges(std::string_view id, int64_t controller, int64_t changes) {
    // Repeated commits add up, 2 and then 3 giving 5, while the controller is that of the latest
    // call. The controller's pendingChanges fact is not touched here.
    Stmt s("UPDATE jobs SET controller=?2, changes=changes + ?3 WHERE id=?1");
    s.bind(1, id).bind(2, controller).bind(3, changes);
    return s.run() && sqlite3_changes(db()) == 1;
}

// Seeds the jobs a profile lists ("jobs": [{name, type, state, status, ...}]).
bool seedJobsHook(const nlohmann::json &profile) {
    auto it = profile.find("jobs");
    // A profile without a jobs array is valid and seeds nothing.
    if (it == profile.end() || !it->is_array()) return true;
    for (const auto &j : *it) {
        Job job;
        // An entry without an id gets one from jobAdd. Keys left out take the defaults given here,
        // but a key holding the wrong JSON type makes value() throw. controller and changes are
        // not read, so removing a seeded job gives nothing back unless changes are attached later.
        job.id = j.value("id", std::string());
        job.name = j.value("name", std::string());
        job.type = static_cast<uint16_t>(j.value("type", 0));
        job.state = j.value("state", static_cast<int64_t>(kJobNew));
        job.status = j.value("status", std::string("New"));
        job.messageId = j.value("messageId", std::string());
        job.message = j.value("message", std::string());
        job.percent = j.value("percent", 0u);
        job.start = j.value("start", 0u);
        job.expire = j.value("expire", 0xFFFFFFFFu);
        job.timesValid = j.value("timesValid", false);
        if (jobAdd(job).empty()) return false;
    }
    return true;
}

} // namespace sim

using sim::Job;

extern "C" {

uint32_t ValidateSchedulingParameters(const char *start, const char *end) {
    if (uint32_t f = sim::fault("ValidateSchedulingParameters")) return f;
    // Runs the same checks as ScheduleJobsInStore and discards the times.
    sim::Schedule unused;
    return sim::checkSchedule(start, end, unused);
}

uint32_t CreateJobInStore(const char *name, uint16_t type, JobStoreAnswer *answer) {
    if (name == nullptr || answer == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("CreateJobInStore")) return f;
    // Opened before the jobs are read, so the checks and the insert belong to one transaction.
    sim::Tx tx;
    if (!tx.ok()) return JOB_STORE_BUSY;
    const auto jobs = sim::jobList();
    for (const Job &j : jobs) {
        // Only a running backup or restore blocks creation; one that is merely scheduled does not.
        if (j.state != sim::kJobRunning) continue;
        if (j.type == sim::kJobTypeBackup) return JOB_STORE_BACKUP_RUNNING;
        if (j.type == sim::kJobTypeRestore) return JOB_STORE_RESTORE_RUNNING;
    }
    // Ended jobs count too until they are deleted: with 63 rows a job can be added, with 64 it is
    // refused.
    if (static_cast<int64_t>(jobs.size()) >= sim::kJobCapacity) return JOB_STORE_FULL;
    Job job;
    job.name = name;
    job.type = type;
    job.status = "New";
    const std::string id = sim::jobAdd(job);
    if (id.empty() || !tx.commit()) return JOB_STORE_BUSY;
    sim::answerWith(answer, 0, id);
    return 0;
}

uint32_t UpdateJobInStore(const char *jobId, uint32_t state, uint32_t percent, const char *statusText, uint32_t,
                          uint32_t, uint32_t) {
    if (jobId == nullptr) return JOB_STORE_INVALID_ID;
    if (uint32_t f = sim::fault("UpdateJobInStore")) return f;
    // Without a status text the stored one is kept. Parameter 4 exists only in the first
    // statement, hence the matching condition on its bind below.
    sim::Stmt s(statusText ? "UPDATE jobs SET state=?2, percent=?3, status=?4 WHERE id=?1"
                           : "UPDATE jobs SET state=?2, percent=?3 WHERE id=?1");
    s.bind(1, jobId).bind(2, static_cast<int64_t>(state)).bind(3, static_cast<int64_t>(percent));
    if (statusText) s.bind(4, statusText);
    if (!s.run()) return JOB_STORE_BUSY;
    return sqlite3_changes(sim::db()) == 1 ? 0 : JOB_STORE_INVALID_ID;
}

uint32_t ScheduleJobsInStore(const char *const *jobIds, uint32_t count, const char *start, const char *end,
                             JobStoreAnswer *answer) {
    if (jobIds == nullptr || count == 0) return JOB_STORE_INVALID_ID;
    if (uint32_t f = sim::fault("ScheduleJobsInStore")) return f;
    sim::Schedule when;
    // One window is checked once and applied to every job in the list.
    if (uint32_t v = sim::checkSchedule(start, end, when)) return v;
    sim::Tx tx;
    if (!tx.ok()) return JOB_STORE_BUSY;
    for (uint32_t i = 0; i < count; ++i) {
        auto job = sim::jobGet(jobIds[i] ? jobIds[i] : "");
        if (!job) return JOB_STORE_INVALID_ID;
        // An id listed twice fails here on its second turn, because the first has already made it
        // scheduled. Any early return in this loop skips the commit, so the list is scheduled as a
        // whole or not at all.
        if (job->state != sim::kJobNew) return JOB_STORE_NOT_SCHEDULABLE;
        sim::Stmt s(
            "UPDATE jobs SET state=?2, status='Scheduled', msgid='JCP001', "
            "message='Task successfully scheduled.', percent=0, start=?3, expire=?4, times_valid=1 WHERE id=?1");
        s.bind(1, job->id)
            .bind(2, static_cast<int64_t>(sim::kJobScheduled))
            .bind(3, static_cast<int64_t>(when.start))
            .bind(4, static_cast<int64_t>(when.expire));
        if (!s.run() || !sim::smil::jobScheduled(job->id, when.start)) return JOB_STORE_BUSY;
    }
    if (!tx.commit()) return JOB_STORE_BUSY;
    sim::answerWith(answer, 0, jobIds[0]);
    return 0;
}

uint32_t DeleteJobsInStore(const char *const *jobIds, uint32_t count, uint32_t, JobStoreAnswer *answer) {
    if (jobIds == nullptr || count == 0) return JOB_STORE_INVALID_ID;
    if (uint32_t f = sim::fault("DeleteJobsInStore")) return f;
    // Runs before the transaction opens and before any job state below is read.
    sim::smil::settleJobs();
    sim::Tx tx;
    if (!tx.ok()) return JOB_STORE_BUSY;
    uint32_t status = 0;
    // A nonzero status ends the loop but not the function: ids after a clear-all that kept some
    // jobs are not handled, yet the removals made so far are committed.
    for (uint32_t i = 0; i < count && status == 0; ++i) {
        const char *id = jobIds[i] ? jobIds[i] : "";
        if (std::strcmp(id, JOB_ID_CLEAR_ALL) == 0) {
            bool kept = false;
            // jobList returns a copy, so rows can be deleted while looping over it.
            for (const Job &j : sim::jobList()) {
                // Clear-all passes over scheduled jobs as well as running ones, whereas a job
                // named by its own id is refused only while running.
                if (j.state == sim::kJobScheduled || j.state == sim::kJobRunning) {
                    kept = true;
                    continue;
                }
                if (!sim::removeJob(j)) return JOB_STORE_BUSY;
            }
            if (kept) status = JOB_STORE_SOME_NOT_DELETED;
            continue;
        }
        auto job = sim::jobGet(id);
        // Naming the same job twice ends here, and the first removal is then not committed either.
        if (!job) return JOB_STORE_INVALID_ID;
        if (job->state == sim::kJobRunning) return JOB_STORE_RUNNING;
        if (!sim::removeJob(*job)) return JOB_STORE_BUSY;
    }
    if (!tx.commit()) return JOB_STORE_BUSY;
    sim::journal("event", "jobs deleted", count == 1 && jobIds[0] ? jobIds[0] : "");
    // Unlike the early returns, this also reports a partial clear-all through status. The id is
    // filled in only for a single-entry request.
    sim::answerWith(answer, status, count == 1 && jobIds[0] ? jobIds[0] : "");
    return status;
}

} // extern "C"
