// Helpers of the raid set, job, export and diagnostics tests: a shared-storage chassis with the service access
// code set, one line of raid set, properties in either view, the storage requests the controller received, the
// jobs, standard input, and secrets searched for everywhere the simulation keeps text.
#ifndef TESTS_STORAGE_RAID_SET_HELPERS_H
#define TESTS_STORAGE_RAID_SET_HELPERS_H

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "jobs_sim.h"
#include "raid_helpers.h"
#include "store.h"

namespace vtest {

constexpr const char *kCode = service::kCode;
constexpr const char *kSetSyntax = "ERROR: The syntax of the command specified is not correct.\n";
constexpr const char *kDone = "Raid set operation performed successfully\n";
constexpr const char *kFailed = "ERROR: Unable to perform requested operation.\n";
constexpr const char *kZul917 = "ERROR: ZUL917 : The syntax of the specified command is not correct.\n"
                                "       See the command help text. To see the help text, run\n"
                                "       \"velmar help <subcommand>\"\n";
// Object ids of the storage profile.
constexpr uint32_t kCtrl1Oid = 4097, kCtrl2Oid = 4098, kVd0Oid = 4865;
inline uint32_t bayOid(int n) { return 4609 + static_cast<uint32_t>(n); }
inline std::string vd(int n) { return "Disk.Virtual." + std::to_string(n) + ":" + kCtrl1; }

class RaidSetChassis : public RaidChassis {
protected:
    void SetUp() override {
        RaidChassis::SetUp();
        service::setCode();
    }
    void TearDown() override {
        std::freopen("/dev/null", "r", stdin);
        RaidChassis::TearDown();
    }

    Result set(std::vector<std::string> words, uint32_t iface = VELMAR_IF_FIRMWARE) {
        words.insert(words.begin(), {"raid", "set"});
        return run(words, iface);
    }

    // Standard input holds the text the command reads.
    void feedStdin(const std::string &text) {
        const std::string path = dir_ + "/stdin";
        std::ofstream(path) << text;
        ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
    }

    // A session that holds configuration administration but not every privilege.
    void loginAsConfigAdmin() {
        ASSERT_TRUE(sim::exec("UPDATE users SET priv=3 WHERE name='operator'"));
        loginAs("operator");
    }

    // A logged-in session, to switch between two of them in one test.
    struct Session {
        uint32_t sid = 0, priv = 0;
    };
    Session session() const { return {sid_, VelmarGetPrivMask()}; }
    void use(const Session &s) {
        sid_ = s.sid;
        VelmarSetSidValue(s.sid);
        VelmarSetPrivMask(s.priv);
    }

    static void serversOff() {
        for (const char *slot : {"1", "2", "3", "4"}) ASSERT_TRUE(sim::setFact("power", slot, "state", "off"));
    }
};

// A property of one object (the object index of its type) in the current or the pending view.
inline std::string prop(uint32_t index, const std::string &fqdd, const std::string &name, bool pending = false) {
    auto r = request(index);
    r->currentFlag = pending ? 0 : 1;
    r->pendingFlag = pending ? 1 : 0;
    addFqdd(*r, fqdd);
    addFilter(*r, name);
    QueryResult q = query(std::move(r));
    return q.rows.empty() || q.keys[0].second != 0 ? "<no object>" : valueOf(q.rows[0], name);
}

// The storage requests the controller received ("<command> <object id> <primary>/<secondary>").
inline std::vector<std::string> storageRequests() {
    std::vector<std::string> out;
    for (const auto &e : sim::journalEntries("event"))
        if (e.text == "storage request") out.push_back(e.detail);
    return out;
}

inline std::string field(uint32_t oid, const char *name) {
    return sim::factOr("smilobj", std::to_string(oid), name, "");
}

// True when a text appears in a fact, a configuration key, the journal or a job of the store.
inline bool storeMentions(const std::string &text) {
    sim::Stmt facts("SELECT COUNT(*) FROM facts WHERE instr(value, ?1) > 0 OR instr(field, ?1) > 0");
    facts.bind(1, text);
    if (facts.step() && facts.integer(0) > 0) return true;
    sim::Stmt jobs("SELECT COUNT(*) FROM jobs WHERE instr(name, ?1) > 0 OR instr(message, ?1) > 0");
    jobs.bind(1, text);
    if (jobs.step() && jobs.integer(0) > 0) return true;
    return service::journalMentions(text);
}

} // namespace vtest

#endif
