// The chassis-log engine: the record printer, the filter words of the view commands, the batched query that
// fetches records newest first, the texts of the service's error codes and the export of the whole log.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "chassis_log.h"
#include "cmd_runner.h"
#include "data_mgr.h"
#include "os_svc.h"
#include "plat_info.h"
#include "str_helpers.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_mount.h"
#include "velmar_prop.h"
#include "velmar_vqlog.h"

extern "C" {
// Number of the record printed last. A query sets it to 0 at its start, and showAll takes a value
// other than 0 as proof that something was printed.
int LastDisplayedSeqNo = 0;
}

namespace {

constexpr const char *kTag = "util_vqlog";
// The umount command in releaseMount spells this path out again, so the two must be changed
// together.
constexpr const char *kMountPoint = "/tmp/vqlogmount";
constexpr const char kDashes80[] = "--------------------------------------------------------------------------------";

// One table row serves both directions: displayOf goes from code to display word, filterCode from
// filter word to code.
struct Word {
    int code;
    const char *display;
    const char *filter;        // null: no filter word
    bool needsStorage = false; // a filter word only on a chassis with internal shared storage
};

// Worknotes can be displayed but not asked for, since it has no filter word.
constexpr Word kCategories[] = {
    {VQLOG_CATEGORY_SYSTEM, "System", "SYSTEM"},    {VQLOG_CATEGORY_STORAGE, "Storage", "STORAGE", true},
    {VQLOG_CATEGORY_UPDATES, "Updates", "UPDATES"}, {VQLOG_CATEGORY_AUDIT, "Audit", "AUDIT"},
    {VQLOG_CATEGORY_CONFIG, "Config", "CONFIG"},    {VQLOG_CATEGORY_WORKNOTES, "Worknotes", nullptr},
};

// The filter word can differ from the display word: "info" selects the records shown as
// Information, while "information" is refused.
constexpr Word kSeverities[] = {
    {VQLOG_SEVERITY_CRITICAL, "Critical", "Critical"},
    {VQLOG_SEVERITY_WARNING, "Warning", "Warning"},
    {VQLOG_SEVERITY_INFO, "Information", "info"},
};

// Agents without a filter word are named in the output but cannot be chosen in a query.
constexpr Word kAgents[] = {
    {1, "UEFI_SS_GRL", nullptr},
    {2, "CustomerOsUpdate", nullptr},
    {3, "UEFI_Inventory", nullptr},
    {4, "Kyvra", nullptr},
    {5, "UEFI_XJS", nullptr},
    {VQLOG_AGENT_ZHC, "ZHC", "ZHC"},
    {VQLOG_AGENT_SEL, "SEL", "SEL"},
    {VQLOG_AGENT_ZULLOG, "ZULLOG", "ZULLOG"},
    {VQLOG_AGENT_DE, "DE", "DE"},
    {VQLOG_AGENT_WSMAN, "WSMAN", "WSMAN"},
    {VQLOG_AGENT_VELMAR, "VELMAR", "VELMAR"},
    {0x45, "Kyvra_GUI", nullptr},
};

template <size_t N>
const char *displayOf(const Word (&table)[N], int code) {
    for (const Word &w : table)
        if (w.code == code) return w.display;
    return "Unknown";
}

// The filter code of a word (any case), or -1.
template <size_t N>
int filterCode(const Word (&table)[N], std::string_view word) {
    for (const Word &w : table) {
        // The null test must come first, because a string_view cannot be built from a null
        // pointer.
        if (w.filter == nullptr || !textkit::equalNoCase(std::string_view(w.filter), word)) continue;
        // On a chassis without the storage the word is answered like an unknown one, so the caller
        // refuses the whole list.
        if (w.needsStorage && !ZHC_Cap_IsInternalSharedStorage()) return -1;
        return w.code;
    }
    return -1;
}

// The words of a list joined by ","; empty words are kept (and refused by the parsers that check words).
std::vector<std::string_view> splitWords(std::string_view text) {
    // The words are views into the given text and are valid only as long as it is. "a,,b" gives
    // three words, the middle one empty, and an empty text gives one empty word.
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (true) {
        const size_t comma = text.find(',', pos);
        words.push_back(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return words;
}

// Categories and severities: the whole list is checked (count and words) before the caller's list is filled.
template <size_t N>
int extractCodes(const Word (&table)[N], const char *text, uint16_t *codes, int max, int *n) {
    *n = 0;
    // No text means no filter: the list is accepted with a count of 0.
    if (text == nullptr || *text == '\0') return VQLOG_FILTER_ACCEPTED;
    const std::string_view t(text);
    if (t.back() == ',') return VQLOG_FILTER_REFUSED;
    const auto words = splitWords(t);
    // This must stay ahead of the loop below, which writes one entry of found per word. It also
    // means max may not exceed the 8 entries of that array.
    if (static_cast<int>(words.size()) > max) return VQLOG_FILTER_REFUSED;
    uint16_t found[8] = {};
    for (size_t i = 0; i < words.size(); ++i) {
        const int code = filterCode(table, words[i]);
        if (code < 0) return VQLOG_FILTER_REFUSED;
        found[i] = static_cast<uint16_t>(code);
    }
    // Copied after all words have passed, so a refused list leaves the caller's codes untouched.
    for (size_t i = 0; i < words.size(); ++i) codes[i] = found[i];
    *n = static_cast<int>(words.size());
    return VQLOG_FILTER_ACCEPTED;
}

// A list of records as the service lays it out; walks record by record within the list's own lengths.
class RecordWalk {
public:
    // The walk borrows the list; the record pointers it returns are valid until the list is
    // released.
    explicit RecordWalk(ChassisLogRecordList *list) : list_(list) {}
    uint32_t count() const { return list_ ? list_->count : 0; }
    // The records in list order (stops early at a record whose length cannot be right).
    std::vector<ChassisLogRecord *> records() const {
        std::vector<ChassisLogRecord *> out;
        if (list_ == nullptr) return out;
        unsigned char *p = list_->records;
        for (uint32_t i = 0; i < list_->count; ++i) {
            auto *r = reinterpret_cast<ChassisLogRecord *>(p);
            out.push_back(r);
            // The record is already in the result: its length just decides whether the next one
            // can be found. A length of 0 would otherwise add the same record again until the
            // count was reached.
            if (r->recordLength < sizeof(ChassisLogRecord)) break;
            p += r->recordLength;
        }
        return out;
    }

private:
    ChassisLogRecordList *list_;
};

// Prints up to max records of a list (all when max is negative), each followed by the dashes.
int printRecords(ChassisLogRecordList *list, long max) {
    long printed = 0;
    for (ChassisLogRecord *r : RecordWalk(list).records()) {
        // The limit is tested before printing, so a max of 0 prints nothing.
        if (max >= 0 && printed >= max) break;
        if (int rc = VQLPrintEvent(r); rc != 0) return rc;
        VelmarPrint("%s", kDashes80);
        ++printed;
    }
    return 0;
}

// Owns the list of one request and releases it at the end of the scope, so each pass of a query
// loop needs a new batch.
struct Batch {
    ChassisLogRecordList *list = nullptr;
    ~Batch() { XJVQLWRAPFreeGeneric(list); }
    int n() const { return list ? static_cast<int>(list->count) : 0; }
    // Relies on the newest-first order, in which the last record has the smallest number. An empty
    // batch gives 0.
    int lowest() const {
        const auto recs = RecordWalk(list).records();
        return recs.empty() ? 0 : static_cast<int>(recs.back()->seqNumber);
    }
};

// The fixed word lists of one query.
struct Filters {
    uint32_t agent = 0;
    uint16_t categories[VQLOG_MAX_CATEGORIES] = {};
    int categoryCount = 0;
    uint16_t severities[VQLOG_MAX_SEVERITIES] = {};
    int severityCount = 0;
    // ExtractMsgID cuts this text in place and the subcategories array points into it. It must
    // stay unchanged until the last request, and a filled Filters must not be copied, as the
    // copy's pointers would still lead to the first text.
    std::string subcategoryText;
    char *subcategories[VQLOG_MAX_SUBCATEGORIES] = {};
    int subcategoryCount = 0;
    // Stay 0 when the caller gave no time.
    int64_t startTime = 0, endTime = 0;

    // The service's list pointer is written over out.list, so a batch that already holds a list
    // would lose it without releasing it.
    int request(int start, int batch, Batch &out) const {
        return XJVQLWRAPGetEventsWithMultipleFilter(
            static_cast<uint16_t>(agent), categories, static_cast<uint32_t>(categoryCount), subcategories,
            static_cast<uint32_t>(subcategoryCount), severities, static_cast<uint32_t>(severityCount), 0, startTime,
            endTime, static_cast<uint32_t>(start), static_cast<uint32_t>(batch), &out.list);
    }
};

// Number of records asked for per request. Modes not named here get 0, which goes to the service
// unchanged.
int batchOfMode(int mode) {
    switch (mode) {
    case VQLOG_MODE_FIRMWARE: return 10;
    case VQLOG_MODE_REMOTE: return 150;
    case VQLOG_MODE_BULK: return 100;
    default: return 0;
    }
}

// Firmware output is flushed and followed by a pause, and remote output is moved to the log file.
// The other modes do nothing between batches.
void betweenBatches(int mode) {
    if (mode == VQLOG_MODE_FIRMWARE) {
        VelmarFlushOutputBuffer();
        OSSleep(1000);
    } else if (mode == VQLOG_MODE_REMOTE) {
        VelmarDumpOutputToVqlogFile();
    }
}

// Removes the export mount point: unmounts, then removes the directory only when it is empty.
void releaseMount() {
    zul_sys_cmd("umount /tmp/vqlogmount 2> /dev/null");
    // rmdir refuses a directory that is not empty, so if the unmount failed, the files on the
    // share are not deleted along with the mount point.
    const char *argv[] = {"rmdir", kMountPoint, nullptr};
    FILE *out = nullptr;
    execv_rpc("/bin/rmdir", const_cast<char *const *>(argv), &out);
    // Takes over the command's output stream so that it is closed on return.
    const velmar::File owned(out);
}

// The path is the controller's own and is mapped to a host path first. False means that the
// mapping or the removal failed.
bool removeControllerFile(const char *controllerPath) {
    char host[1024];
    return plat_path(controllerPath, host, sizeof host) != nullptr && ::unlink(host) == 0;
}

// Reads the filter words and times of a query into f; VQLOG_OK or the engine's result (its message printed
// where the engine prints one).
int readFilters(Filters &f, const char *agent, const char *categories, const char *subcategories,
                const char *severities, const char *startTime, const char *endTime) {
    // The first bad filter decides the result. Agent, category and severity each return a code of
    // their own and print nothing here, while sub-categories and times print a message and return
    // the general failure.
    if (ExtractAgentValue(agent, &f.agent) != VQLOG_FILTER_ACCEPTED) return VQLOG_BAD_AGENT;
    if (ExtractCategoryValue(categories, f.categories, &f.categoryCount) != VQLOG_FILTER_ACCEPTED)
        return VQLOG_BAD_CATEGORY;
    if (ExtractSeverityValue(severities, f.severities, &f.severityCount) != VQLOG_FILTER_ACCEPTED)
        return VQLOG_BAD_SEVERITY;
    if (subcategories != nullptr) {
        // The split writes zero bytes into the text, so it works on a copy and the caller's string
        // stays whole.
        f.subcategoryText = subcategories;
        if (ExtractMsgID(f.subcategories, f.subcategoryText.data(), &f.subcategoryCount) != VQLOG_FILTER_ACCEPTED) {
            VelmarError("Subcategory entered is invalid");
            return VQLOG_FAILED;
        }
    }
    // Scratch space for both times; isValidTime clears it on each call.
    struct tm work {};
    if (startTime != nullptr && !isValidTime(startTime, &work, &f.startTime)) {
        VelmarError("Invalid start time");
        return VQLOG_FAILED;
    }
    if (endTime != nullptr && !isValidTime(endTime, &work, &f.endTime)) {
        VelmarError("Invalid end time");
        return VQLOG_FAILED;
    }
    return VQLOG_OK;
}

// Where a query walks the log: from start down to first, a batch of records at a time.
struct Walk {
    // Held by reference, so the filters must outlive the walk.
    const Filters &f;
    int mode;
    int batch;
    bool endTime; // an end time was given
    // Lowest number to fetch. The start below moves down towards it, and the loops run while start
    // has not passed it.
    int first = 0;
    int start = 0;
};

// Every record that matches (no count given), newest first. shown: a record was printed.
int showAll(Walk &w, bool &shown) {
    // Each pass requests a batch, prints it and moves start below the lowest record received,
    // until the range is used up or the service returns fewer records than asked for.
    while (w.first <= w.start) {
        Batch b;
        if (int rc = w.f.request(w.start, w.batch, b); rc != 0) {
            print_vqlogerror(rc);
            return VQLOG_FAILED;
        }
        VQLPrintEventList(b.list);
        if (w.mode == VQLOG_MODE_REMOTE) VelmarDumpOutputToVqlogFile();
        const int n = b.n();
        // A short batch means no further matches are left. This must compare with the size just
        // requested, so it comes before the batch is cut below.
        if (n == 0 || n < w.batch) break;
        // With 10 records numbered 100 to 91, the next request starts at 90.
        w.start = b.lowest() - 1;
        if (!w.endTime) {
            // Cuts the last request to what is left: start 5 and first 1 leave 5 records, so a
            // batch of 10 becomes 5.
            if (w.start - w.first + 1 < w.batch) w.batch = w.start - w.first + 1;
            if (w.mode == VQLOG_MODE_FIRMWARE) {
                VelmarFlushOutputBuffer();
                OSSleep(1000);
            }
        }
    }
    // Works because the query set the number to 0 beforehand and VQLPrintEvent stores the number
    // of each record it prints.
    shown = LastDisplayedSeqNo != 0;
    return VQLOG_OK;
}

// At most count matching records, newest first. shown: a record was printed.
int showCount(Walk &w, int count, bool &shown) {
    // Counts the records taken into the answer so far; it decides how much of the next batch may
    // still be printed.
    int total = 0;
    while (w.first <= w.start) {
        if (w.start - w.first < w.batch) w.batch = w.start - w.first;
        Batch b;
        if (int rc = w.f.request(w.start, w.batch, b); rc != 0) {
            print_vqlogerror(rc);
            return VQLOG_FAILED;
        }
        const int n = b.n();
        // The batch holds more than is still wanted. With a count of 25, 20 already printed and 10
        // received, the newest 5 are printed and the query ends.
        if (total + n > count) {
            printRecords(b.list, count - total);
            total = count;
            break;
        }
        // Ends the query when the count is met exactly, or when an end time was given and a short
        // batch shows that the matches have run out.
        if (total + n == count || (w.endTime && n < w.batch)) {
            VQLPrintEventList(b.list);
            total += n;
            break;
        }
        // An empty answer does not end the query at once: start drops by one batch and the request
        // is repeated further down. A batch of 0 would repeat the same request forever, so it ends
        // the loop.
        if (n == 0) {
            w.start -= w.batch;
            if (w.batch == 0 || w.start <= 0 || w.start == w.first) break;
            continue;
        }
        VQLPrintEventList(b.list);
        total += n;
        w.start = b.lowest() - 1;
        betweenBatches(w.mode);
    }
    shown = total != 0;
    return VQLOG_OK;
}

} // namespace

extern "C" {

// ------------------------------------------------------------------------------------------- filter words
int ExtractAgentValue(const char *text, uint32_t *agent) {
    *agent = 0;
    // A null text leaves the agent at 0, meaning no agent filter. An empty text is different: it
    // matches no word and is refused below.
    if (text == nullptr) return VQLOG_FILTER_ACCEPTED;
    const std::string_view t(text);
    if (!t.empty() && t.back() == ',') return VQLOG_FILTER_REFUSED;
    // The text is taken as a single word, so a list such as ZHC,SEL matches nothing and is
    // refused.
    const int code = filterCode(kAgents, t);
    if (code < 0) return VQLOG_FILTER_REFUSED;
    *agent = static_cast<uint32_t>(code);
    return VQLOG_FILTER_ACCEPTED;
}

int ExtractCategoryValue(const char *text, uint16_t *codes, int *n) {
    return extractCodes(kCategories, text, codes, VQLOG_MAX_CATEGORIES, n);
}

int ExtractSeverityValue(const char *text, uint16_t *codes, int *n) {
    return extractCodes(kSeverities, text, codes, VQLOG_MAX_SEVERITIES, n);
}

// Splits the sub-category text in place at ","; empty words are skipped. More words than the list holds are
// refused before the list is filled.
int ExtractMsgID(char **words, char *text, int *n) {
    *n = 0;
    if (text == nullptr) return VQLOG_FILTER_ACCEPTED;
    int count = 0;
    // Counts as strtok_r will split: ",A,,B" has two words that are not empty, and the loop below
    // stores exactly those two. That keeps it within the caller's array.
    for (const std::string_view w : splitWords(text))
        if (!w.empty()) ++count;
    if (count > VQLOG_MAX_SUBCATEGORIES) return VQLOG_FILTER_REFUSED;
    char *save = nullptr;
    // The stored words point into text, whose commas become zero bytes, so text must outlive the
    // list.
    for (char *w = strtok_r(text, ",", &save); w != nullptr; w = strtok_r(nullptr, ",", &save)) words[(*n)++] = w;
    return VQLOG_FILTER_ACCEPTED;
}

// Returns 1 and writes the seconds when the text parses, else 0 with seconds left alone. The time
// is read as local time.
int isValidTime(const char *text, struct tm *work, int64_t *seconds) {
    if (text == nullptr || work == nullptr || seconds == nullptr) return 0;
    // The same structure is used for the start and the end time; clearing it keeps fields of an
    // earlier parse out of this one.
    std::memset(work, 0, sizeof *work);
    if (strptime(text, "%Y-%m-%d %H:%M:%S", work) == nullptr) return 0;
    // Lets mktime find out whether summer time applies on that date. The cleared value 0 would
    // mean standard time and could shift a summer time by an hour.
    work->tm_isdst = -1;
    *seconds = static_cast<int64_t>(mktime(work));
    return 1;
}

// ------------------------------------------------------------------------------------------- printer
void MapCategoryToInteger(int code) { VelmarPrint("%-15s = %s", "Category", displayOf(kCategories, code)); }
// Despite the name, nothing is converted for the caller: the line is printed with the table's
// display word, or Unknown for a code that is not listed.
void MapAgentIDToInteger(int code) { VelmarPrint("%-15s = %s", "AgentID", displayOf(kAgents, code)); }
void MapSeverityToInteger(int code) { VelmarPrint("%-15s = %s", "Severity", displayOf(kSeverities, code)); }

void MapTimeStampToInteger(uint32_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tmv {};
    char text[27];
    // A time that cannot be converted or formatted prints as Unknown instead of failing the
    // record.
    if (localtime_r(&t, &tmv) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tmv) == 0)
        std::snprintf(text, sizeof text, "%s", "Unknown");
    VelmarPrint("%-15s = %s", "Timestamp", text);
}

// Prints one tagged value of a record. Values are bounded by their length field and need not end
// in a zero byte. A failed conversion of raw event data is the one case that returns an error.
int VQLPrintEventTLV(ChassisLogTLV *tlv) {
    char *value = reinterpret_cast<char *>(tlv->value);
    const uint16_t length = tlv->length;
    switch (tlv->tag) {
    case VQLOG_TLV_MESSAGE_ID:
        // Prints up to the first zero byte or the full length, whichever comes first.
        VelmarPrint("%-15s = %.*s", "MessageID", static_cast<int>(strnlen(value, length)), value);
        break;
    case VQLOG_TLV_MESSAGE: {
        // Decoded within the value's own bounds (the text need not end inside the value).
        const uint32_t textLength = static_cast<uint32_t>(strnlen(value, length));
        // The copy gives the text a terminator and lets the decoder work in place without changing
        // the record. The decoder returns 0 on failure; that prints an error, but the rest of the
        // record still follows.
        std::string text(value, textLength);
        if (HttpDecodeSpecialCharacters(text.data(), text.data(), textLength) != 0)
            VelmarPrint("%-15s = %s", "Message", text.c_str());
        else VelmarError("HTTP decoding failed!");
        break;
    }
    case VQLOG_TLV_FQDD: VelmarPrint("%-15s = %.*s", "FQDD", static_cast<int>(strnlen(value, length)), value); break;
    case VQLOG_TLV_RAW_EVENT_DATA: {
        char text[256] = {};
        uint32_t size = sizeof text;
        const uint32_t rc = SMXLTTypeValueToUTF8(value, length, text, &size, SMXLT_TYPE_RAW_EVENT_DATA);
        if (rc != 0) return static_cast<int>(rc);
        // Guarantees an end for the print below even if the conversion filled the whole buffer.
        text[sizeof text - 1] = '\0';
        VelmarPrint("%-15s = %s\n", "RawEventData", text);
        break;
    }
    case VQLOG_TLV_MESSAGE_ARGS: {
        // The value is a row of texts, each ended by a zero byte. The six bytes a 0 b c 0 0 print
        // argument 1 as "a" and argument 2 as "bc", then stop at the empty text. A last text
        // without its zero byte is not printed.
        uint16_t pos = 0;
        for (int k = 1; pos < length; ++k) {
            const size_t len = strnlen(value + pos, length - pos);
            if (len == 0 || pos + len >= length) break; // the empty text ends the list; never past the value
            VelmarPrint("%-14s%d = %s", "Message Arg ", k, value + pos);
            // Cannot wrap: the test above ensures that pos + len is below the 16-bit length, so
            // adding one reaches at most that length.
            pos = static_cast<uint16_t>(pos + len + 1);
        }
        break;
    }
    case VQLOG_TLV_HIDDEN: break;
    default: VelmarPrint("\t\tUNKNOWN TAG...\n"); break;
    }
    return 0;
}

// Prints the fixed fields, then the tagged values in their stored order. An error from a value
// ends the record and is passed up, which also stops printRecords.
int VQLPrintEvent(ChassisLogRecord *record) {
    VelmarPrint("%-15s = %d", "SeqNumber", static_cast<int>(record->seqNumber));
    // Stored before the values are printed, so a record that fails halfway still counts as
    // displayed.
    LastDisplayedSeqNo = static_cast<int>(record->seqNumber);
    VelmarPrint("%-15s = %.*s", "Message ID", static_cast<int>(strnlen(record->msgId, sizeof record->msgId)),
                record->msgId);
    MapCategoryToInteger(record->category);
    MapAgentIDToInteger(record->agent);
    MapSeverityToInteger(record->severity);
    MapTimeStampToInteger(record->time);
    unsigned char *p = record->tlvs;
    unsigned char *end = reinterpret_cast<unsigned char *>(record) + record->recordLength;
    for (unsigned i = 0; i < record->tlvCount; ++i) {
        auto *tlv = reinterpret_cast<ChassisLogTLV *>(p);
        // The header must be known to fit before its length field is read, so the order of the two
        // tests matters. A value that would pass the record's end stops the walk without an error.
        if (p + sizeof(ChassisLogTLV) > end || p + sizeof(ChassisLogTLV) + tlv->length > end) break;
        if (int rc = VQLPrintEventTLV(tlv); rc != 0) return rc;
        p += sizeof(ChassisLogTLV) + tlv->length;
    }
    return 0;
}

// The negative limit prints the whole list.
int VQLPrintEventList(ChassisLogRecordList *list) { return printRecords(list, -1); }

void print_vqlogerror(int code) {
    static constexpr velmar::CodeText kErrors[] = {
        {0x100, "Unrecognised sequence number"},
        {0x2C00, "Invalid sequence number."},
        {0x2C01, "Space not sufficient"},
        {0x2C02, "Provided tag not found"},
        {0x2C03, "Kestrow Log module is exiting"},
        {0x2C04, "Kestrow Log event queue is full"},
        {0x2C05, "Kestrow Log load is in progress"},
        {0x2C06, "Kestrow Log archive is in progress"},
        {0x2C07, "VQComment file created"},
        {0x2C08, "Kestrow Log comment file created"},
        {0x2C09, "String is too large"},
        {0x2C0A, "Kestrow Log archive is clean"},
        {0x2C0C, "Too many export log files"},
        {0x2C0D, "Invalid IPMI subcommands"},
        {0x2C0E, "Export operation failed"},
        {0x2C0F, "Moving the Kestrow Log failed"},
        {0x2C10, "The message entered is too small"},
    };
    // A known code goes to the error output with its text; an unknown one prints a general line
    // through the normal output.
    if (const char *text = velmar::textOf(kErrors, static_cast<uint32_t>(code)); text != nullptr)
        VelmarError("%s", text);
    else VelmarPrint("Unknown error");
}

// ------------------------------------------------------------------------------------------- queries
int GetEventRange(int *first, int *last) { return XJVQLWRAPGetEventRange(first, last) == 0 ? 0 : 1; }

int GetEvtsWithMultipleFilter(const char *agent, const char *categories, const char *subcategories,
                              const char *severities, const char *startTime, const char *endTime, int startSeq,
                              int count, int mode) {
    // Must be cleared before the walk, or a number left by an earlier query would make an empty
    // result look as if records had been shown.
    LastDisplayedSeqNo = 0;
    Filters f;
    if (const int rc = readFilters(f, agent, categories, subcategories, severities, startTime, endTime); rc != VQLOG_OK)
        return rc;
    Walk w{f, mode, batchOfMode(mode), endTime != nullptr};
    // The range's upper end goes straight into start, so a query without a start number begins at
    // the newest record.
    if (XJVQLWRAPGetEventRange(&w.first, &w.start) != 0) {
        VelmarPrint("Query for number returned error\n");
        return VQLOG_FAILED;
    }
    // The caller's number is not compared with the range. One below the first record means the
    // walk makes no request and the query ends with the no-records line.
    if (startSeq != 0) w.start = startSeq;
    bool shown = false;
    // A count of 0 asks for every match.
    if (const int rc = count == 0 ? showAll(w, shown) : showCount(w, count, shown); rc != VQLOG_OK) return rc;
    if (!shown) VelmarPrint("No records available to display");
    // Moves what was printed since the last batch, including the no-records line, into the remote
    // log file.
    if (mode == VQLOG_MODE_REMOTE) VelmarDumpOutputToVqlogFile();
    return VQLOG_OK;
}

// ------------------------------------------------------------------------------------------- export
int ExportVqlog(const char *fileName, const char *share, const char *user, const char *password, int mode,
                unsigned sessionId) {
    // A share selects the copy to the mount point. Without one, remote mode moves the export to
    // the session's transfer file, and other modes leave it where the service wrote it.
    const bool mounted = share != nullptr;
    if (mounted) {
        // The mount call takes the user name as writable text, so it gets a copy of its own.
        std::string u = user ? user : "";
        // Success is 1 here, not 0. On failure the function returns before anything is exported.
        if (mount_utility(share, u.data(), password ? password : "", kMountPoint) != 1) return VQLOG_NOT_MOUNTED;
    }
    char *exported = nullptr;
    if (int rc = XJVQLWRAPExportLog(&exported, 0); rc != 0) {
        print_vqlogerror(rc);
        // From here on the share is mounted, so each way out has to release it.
        if (mounted) releaseMount();
        return VQLOG_FAILED;
    }
    int result = VQLOG_OK;
    if (mounted) {
        char destination[400];
        const int len = std::snprintf(destination, sizeof destination, "%s/%s", kMountPoint, fileName ? fileName : "");
        // The file stays on the share: a name that climbs out of it (or does not fit) is refused.
        bool copied = false;
        if (fileName != nullptr && *fileName != '\0' && !textkit::hasParentComponent(fileName) && len > 0 &&
            static_cast<size_t>(len) < sizeof destination) {
            const char *argv[] = {"cp", exported, destination, nullptr};
            FILE *out = nullptr;
            const int status = execv_rpc("/bin/cp", const_cast<char *const *>(argv), &out);
            const velmar::File owned(out);
            char buf[400];
            // Reads the command's output to its end for the trace; whether the copy worked is
            // decided by the exit status alone.
            while (owned != nullptr && std::fgets(buf, sizeof buf, owned.get()) != nullptr)
                velmar::traceDebug(kTag, __LINE__, std::string("ExportVqlog: buf = ") + buf + "\n");
            copied = status == 0;
        }
        if (!copied) {
            VelmarError("Copy to remote share failed. Remote share might be write protected.");
            result = VQLOG_FAILED;
        }
        // The exported file is removed whether or not the copy succeeded, so a failed copy leaves
        // no export behind for a retry.
        removeControllerFile(exported);
        releaseMount();
    } else if (mode == VQLOG_MODE_REMOTE) {
        // The finished export becomes the session's chunk-transfer file (a move, no shell involved).
        char chunk[100];
        std::snprintf(chunk, sizeof chunk, VELMAR_CHUNK_TRANSFER_FMT, sessionId);
        char from[1024], to[1024];
        // Both paths are the controller's and must be mapped before the move. rename replaces an
        // existing target and works only within one file system.
        if (plat_path(exported, from, sizeof from) == nullptr || plat_path(chunk, to, sizeof to) == nullptr ||
            std::rename(from, to) != 0) {
            velmar::traceError(kTag, __LINE__, std::string("ExportVqlog: moving ") + exported + " failed\n");
            result = VQLOG_FAILED;
        }
    }
    // Releases the path text, not the file. The steps above still use the path, so this comes
    // last.
    XJVQLWRAPFreeGeneric(exported);
    return result;
}

// ------------------------------------------------------------------------------------------- shared
int VelmarVqlogModeOfContext(void) {
    // Bulk mode is not derived from any output context; a caller that wants it must pass it
    // itself.
    switch (VelmarGetOutputContext()) {
    case VELMAR_IF_FIRMWARE: return VQLOG_MODE_FIRMWARE;
    case VELMAR_IF_REMOTE: return VQLOG_MODE_REMOTE;
    default: return VQLOG_MODE_OTHER;
    }
}

int VelmarLegacyZullogEnabled(void) {
    char buf[80] = {};
    if (cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), "CHASSIS_LOGGING_zullog_enable", buf, sizeof buf) != 0)
        return 0;
    // Base 0 accepts decimal, octal and 0x forms. Text that is not a number gives 0 and counts as
    // disabled, as does a setting that cannot be read.
    return std::strtol(buf, nullptr, 0) != 0 ? 1 : 0;
}

} // extern "C"
