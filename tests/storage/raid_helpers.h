// Helpers of the storage tests: a shared-storage chassis, its objects by name, the rows of a query and golden
// files of their own.
#ifndef TESTS_STORAGE_RAID_HELPERS_H
#define TESTS_STORAGE_RAID_HELPERS_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../src/storage/raid_model.h"
#include "fixture.h"
#include "store.h"

namespace vtest {

// Objects of the storage profile.
constexpr const char *kCtrl1 = "RAID.ChassisIntegrated.1-1";
constexpr const char *kCtrl2 = "RAID.ChassisIntegrated.2-1";
constexpr const char *kDisabled = "RAID.ChassisSlot.5-1";
constexpr const char *kEnclosure = "Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1";
constexpr const char *kVd0 = "Disk.Virtual.0:RAID.ChassisIntegrated.1-1";
constexpr const char *kVd1 = "Disk.Virtual.1:RAID.ChassisIntegrated.1-1";
constexpr const char *kVd2 = "Disk.Virtual.2:RAID.ChassisIntegrated.1-1";
inline std::string bay(int n) { return "Disk.Bay." + std::to_string(n) + ":" + kEnclosure; }
constexpr const char *kSyntax = "The syntax of the command specified is not correct.\n";

class RaidChassis : public Chassis {
protected:
    void SetUp() override { open("storage"); }

    // Sets a field of a storage object.
    static void obj(uint32_t oid, const char *field, const std::string &value) {
        ASSERT_TRUE(sim::setFact("smilobj", std::to_string(oid), field, value));
    }
};

// The (name, value) rows of one item, the empty tail left out.
using Rows = std::vector<std::pair<std::string, std::string>>;

struct QueryResult {
    uint32_t status = 0;
    std::vector<std::pair<std::string, uint8_t>> keys; // key and invalid flag of each item
    std::vector<Rows> rows;
    std::unique_ptr<RaidGetRequest> request;
};

// A request of an object index (current view) ready to be filled further.
inline std::unique_ptr<RaidGetRequest> request(uint32_t index, bool optimize = true) {
    auto r = std::make_unique<RaidGetRequest>();
    std::memset(r.get(), 0, sizeof *r);
    r->raid_obj_type = index;
    r->optimize = optimize ? 1 : 0;
    r->currentFlag = 1;
    return r;
}

inline void addFqdd(RaidGetRequest &r, const std::string &fqdd) {
    std::snprintf(r.fqdd[r.nofqdd++], RAID_FQDD_SIZE, "%s", fqdd.c_str());
}

inline void addFilter(RaidGetRequest &r, const std::string &name) {
    std::snprintf(r.propFilter[r.propFilterCount++], RAID_FILTER_NAME_SIZE, "%s", name.c_str());
}

inline QueryResult query(std::unique_ptr<RaidGetRequest> r) {
    QueryResult q;
    RaidObjectList list{0, nullptr};
    char error[RAID_ERROR_TEXT_SIZE] = "";
    q.status = RaidGet(r.get(), &list, error);
    for (int32_t i = 0; i < list.count; ++i) {
        q.keys.emplace_back(list.items[i]->key, list.items[i]->flag);
        Rows rows;
        for (const RaidProperty *p = list.items[i]->props; p != nullptr; p = p->next)
            if (p->name[0] != '\0' || p->value[0] != '\0') rows.emplace_back(p->name, p->value);
        q.rows.push_back(std::move(rows));
    }
    FreeVelmarRaidStruct(&list);
    q.request = std::move(r);
    return q;
}

// The rows of one object given by FQDD.
inline Rows rowsOf(uint32_t index, const std::string &fqdd) {
    auto r = request(index);
    addFqdd(*r, fqdd);
    QueryResult q = query(std::move(r));
    return q.rows.empty() ? Rows{} : q.rows[0];
}

inline std::string valueOf(const Rows &rows, const std::string &name) {
    for (const auto &[n, v] : rows)
        if (n == name) return v;
    return "<none>";
}

inline std::vector<std::string> namesOf(const Rows &rows) {
    std::vector<std::string> out;
    for (const auto &r : rows) out.push_back(r.first);
    return out;
}

// The golden text of a name in tests/storage/golden; with VELMAR_UPDATE_GOLDEN set the text given is written.
inline std::string storageGolden(const std::string &name, const std::string &actual) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".txt");
    if (std::getenv("VELMAR_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace vtest

#endif
