/* What the chassis reports share: table rows, the type-code decoders and the report failure tail. */
#ifndef VELMAR_REPORTS_H
#define VELMAR_REPORTS_H

#include <stdint.h>
#include "velmar_api.h"
#include "velmar_status.h"

VELMAR_EXTERN_C_BEGIN

/* A labelled field or a column of a report table: label or column tag, property class, key, and how the
 * report reads it. Kind 0 is the value under the key as it stands; the report that owns a table names its
 * other kinds (a row that is read, shown or placed in its own way carries that kind, so that no report
 * recognises a row by its text). */
typedef struct PropertyFieldRow {
    const char *label;
    const char *table;
    const char *key;
    uint32_t kind;
} PropertyFieldRow;

/* A section of a report: title, property class, field table, property set, and the kind of section (named
 * by the report that owns the table). */
typedef struct ReportSectionRow {
    const char *title;
    const char *cls;
    const PropertyFieldRow *fields;
    const char *set;
    uint32_t kind;
} ReportSectionRow;

/* Type-code decoders. A code text is read as a decimal number; empty or non-numeric text is code 0. */
VelmarStatus getFtNumStr(uint32_t slot, uint32_t fabric, char *out);
const char *getFtDisplayStr(const char *code);
/* mt needs room for 21 bytes. */
VelmarStatus decodeMtFtNumStrs(char *mt, const char *ft);
VelmarStatus decode_dc_major_version(char *text);
/* text needs room for 19 bytes. */
VelmarStatus decodeIOMString(char *text);

/* Controller health number text to "OK", "Not OK" or "Unknown", in place (room for 7 bytes). */
void translateZhcHealthString(char *text);

/* The Kestrow Controller inventory listing of getversion -l: the named servers (none: every present server),
 * narrowed by the filter words. */
VelmarStatus VelmarListVqInventory(char **names, int nameCount, char **filters, int filterCount);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include "velmar_command.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar::reports {

/* The failure tail and the trace lines are the command kit's. */
using ::velmar::failureTail;
using ::velmar::traceAssert;
using ::velmar::traceFailure;

/* The value of key in a property list, or nullopt-like false when absent; value cut to cap - 1 characters. */
bool lookup(const char *list, const char *key, std::string &value, uint32_t cap = 256);

/* A property list read once and looked up by key: the same values as lookup gives, without reading the whole list
 * again for each key. The first pair of a key wins. */
class PropList {
public:
    PropList() = default;
    explicit PropList(const char *text) { assign(text); }
    PropList(const PropList &) = delete;
    PropList &operator=(const PropList &) = delete;
    void assign(const char *text);
    void clear() { assign(""); }
    /* The value of a key, empty when the list lacks it. */
    std::string_view get(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    /* As the free lookup: the value cut to cap - 1 characters (empty when absent), and whether the key is there. */
    bool lookup(std::string_view key, std::string &value, uint32_t cap = 256) const;
    /* The value is exactly "1". */
    bool isOne(std::string_view key) const { return get(key) == "1"; }
    /* The value read as atoi reads it. */
    long number(std::string_view key) const;
    const char *text() const { return text_.c_str(); }

private:
    /* An item as the places of its key and value in the text: half the room of two views (a report's list holds
     * some hundreds of items, and every page a process touches first costs it time). */
    struct Item {
        uint32_t key, keyLength, value, valueLength;
    };
    /* The first item of a key, null when there is none. */
    const Item *find(std::string_view key) const;
    uint32_t placeOf(std::string_view part) const { return static_cast<uint32_t>(part.data() - text_.data()); }
    std::string_view key(const Item &item) const { return {text_.data() + item.key, item.keyLength}; }
    std::string_view value(const Item &item) const { return {text_.data() + item.value, item.valueLength}; }

    std::string text_;
    std::vector<Item> items_;     // in list order
    std::vector<uint32_t> index_; // the first item of each key, by the key's hash (see assign)
};

/* Keeps the first failure of a command while later steps go on. */
struct FirstFailure {
    VelmarStatus status = VELMAR_OK;
    void note(VelmarStatus s) {
        if (status == VELMAR_OK && s != VELMAR_OK) status = s;
    }
};

/* A report's status: the outcome of its last step, except that the first failure is kept so that a later
 * success does not hide it (a report that took no step has failed). */
struct ReportStatus {
    VelmarStatus last = VELMAR_ERR_FAILED;
    FirstFailure failure;
    void step(VelmarStatus s) {
        last = s;
        failure.note(s);
    }
    VelmarStatus result() const { return failure.status != VELMAR_OK ? failure.status : last; }
};

/* Appends text padded to width; the cell is cut to maxCell characters and the line to maxLine. */
void appendCell(std::string &line, int width, std::string_view text, size_t maxCell, size_t maxLine);

/* Option-less commands: any argument after the name prints "Invalid syntax. The specified subcommand does not
 * require any options." and gives 0x6202 (no failure tail); otherwise 0. */
VelmarStatus refuseOptions(int argc);

/* atoi-like reading of a code text: leading blanks and sign, digits up to the first other character; 0 when none. */
long codeValue(const char *text);

/* The fabric type codes of a server slot as getFtNumStr gives them, fabric 1 first, from one read of the slot's
 * fabric records; none for a slot out of range. */
std::vector<std::string> fabricTypeCodes(uint32_t slot);

/* The power reports' texts of the overall power health ("1" Other, "2" Unknown, "3" OK, "4" to "6" Not OK) and of
 * the redundancy policy (the alerting-only and fault-tolerant policies only where the policies mask has them);
 * any other value as read. */
std::string powerHealthText(const std::string &v);
std::string redundancyPolicyText(const std::string &v, uint32_t policies);

} // namespace velmar::reports
#endif

#endif
