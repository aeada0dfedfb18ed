// The reports' list index answers every key as the platform's list lookup does, short lists and long ones alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmar_reports.h"

namespace {

// Checks the prebuilt list index against the plain list lookup, which serves as the reference. For
// every list, one index is built and asked for each key at several size caps. Whether the key was
// found and the text returned must both agree, so the expected values are never written out by
// hand.
struct ListCase {
    const char *name;
    std::string list;
};

// A list long enough that the platform's lookup indexes it rather than reading it item by item.
std::string longList() {
    std::string list;
    for (int n = 1; n <= 200; ++n) list += "bladeSlotName" + std::to_string(n) + "=SLOT-" + std::to_string(n) + ",";
    // The tail adds a repeated key, items lacking a key or a value, and a 300-character value that
    // exceeds even the largest cap of 256.
    return list + "bladePresent3=1,bladePresent3=0,=orphan,noValue,bladeModel3=" + std::string(300, 'M');
}

const std::vector<ListCase> &cases() {
    static const std::vector<ListCase> all = {
        {"empty", ""},
        {"plain", "a=1,b=2,c=3"},
        {"first of a repeated key wins", "a=1,a=2,b=,b=x"},
        {"an empty value is a value", "a=,b=2"},
        {"a value holding an equals sign", "a=b=c,d=e"},
        {"items without a value or a key", "noValue,=orphan,,x=1,"},
        {"keys sharing a prefix", "bladePresent1=1,bladePresent10=0,bladePresent1a=3"},
        {"long", longList()},
    };
    return all;
}

const char *const kKeys[] = {"a",
                             "b",
                             "c",
                             "d",
                             "x",
                             "noValue",
                             "",
                             "zzz",
                             "bladePresent1",
                             "bladePresent10",
                             "bladePresent1a",
                             "bladePresent3",
                             "bladeSlotName7",
                             "bladeSlotName200",
                             "bladeModel3"};

TEST(ReportLists, TheListIndexAnswersEveryKeyAsTheListLookupDoes) {
    for (const ListCase &c : cases()) {
        const velmar::reports::PropList index(c.list.c_str());
        for (const char *key : kKeys) {
            if (*key == '\0') continue; // no report looks up an empty key
            for (uint32_t cap : {0u, 1u, 4u, 64u, 256u}) {
                // The index's output starts with text that the reference lacks, so an index that
                // leaves it untouched where the lookup gives an empty string fails the comparison.
                std::string want, got = "stale";
                const bool wantFound = velmar::reports::lookup(c.list.c_str(), key, want, cap);
                const bool found = index.lookup(key, got, cap);
                EXPECT_EQ(found, wantFound) << c.name << ": " << key << " (cap " << cap << ")";
                // This query takes no cap, so its answer has to match the lookup at every cap, 0
                // included.
                EXPECT_EQ(index.has(key), wantFound) << c.name << ": " << key;
                EXPECT_EQ(got, want) << c.name << ": " << key << " (cap " << cap << ")";
            }
        }
    }
}

} // namespace
