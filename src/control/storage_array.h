// Storage-array blades: the selection and check of the blade named with -m and the read of its array
// configuration record, shared by getarraycfg and setarraycfg.
#ifndef VELMAR_CONTROL_STORAGE_ARRAY_H
#define VELMAR_CONTROL_STORAGE_ARRAY_H

#include <cstdint>
#include <memory>

#include "blade_mgr.h"
#include "velmar.h"

extern "C" {
/* The text of a configuration state ("" for a state without one) into text (at least 32 bytes). */
void GetConfigStatus(uint32_t state, char *text);
/* Prints name, three tabs, " = " and the value when the line stays below 146 characters; else 0x6203. */
VelmarStatus PrintProperties(const char *name, const char *value);
}

namespace velmar::storagearray {

/* The rules of the blade selection: the report's, or those of the changes (a bad server name is not
 * supported, an unreadable slot record goes straight to the final test, the blade of an extension slot is the
 * one below when that is a storage-array blade, slots 1 to 15). */
enum class Rules { kReport, kChange };

struct Blade {
    uint32_t slot = 0;
    BladeLoc loc{};
};

/* Selects the storage-array blade of a -m text; prints the selection's messages and returns 0, 0x6202, 0x5202 or
 * 0x620c. */
VelmarStatus select(const char *text, Rules rules, Blade &blade);

struct FreeRecord {
    void operator()(BmStorageArrayInfo *p) const;
};
using Record = std::unique_ptr<BmStorageArrayInfo, FreeRecord>;
/* The array record of the slot (zeroed, then filled by the blade manager; an unread record reads as empty
 * texts and state 0); none when no memory. */
Record readRecord(uint32_t slot);

} // namespace velmar::storagearray

#endif
