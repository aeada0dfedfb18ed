// An import of what the controller has just exported changes nothing: by every route (the event-filter INI file
// of set -f, the group file of config -f, the XML file the remote host leaves in /tmp, the XML file of a share),
// on every family, it adds no chassis-log record and no journal entry of a change or of a set sent.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixture.h"
#include "store.h"

namespace {

using Step = std::function<vtest::Result()>;

class UnchangedImport : public vtest::EachFamily {
protected:
    vtest::Result remote(const std::vector<std::string> &words) { return run(words, VELMAR_IF_REMOTE); }
    void putTransferFile(const std::string &name, const std::string &text) {
        std::ofstream(sim::hostPath("/fwupd/" + name), std::ios::binary) << text;
    }
    std::string tmpFile(const std::string &name) { return "/tmp/" + std::to_string(sid_) + "_" + name; }
};

int64_t lastSeq(const char *table) {
    sim::Stmt s(table == std::string("journal") ? "SELECT COALESCE(MAX(seq), 0) FROM journal"
                                                : "SELECT COALESCE(MAX(seq), 0) FROM chassis_log");
    return s.step() ? s.integer(0) : 0;
}

TEST_P(UnchangedImport, AddsNoRecordAndNoJournalEntry) {
    const std::string share = "10.0.0.9:/share";
    const struct {
        const char *name;
        Step exportFile, importFile;
    } routes[] = {
        {"set -f (event filters)",
         [&] {
             // The export shows no LCD notification (an import of the file clears it): the round trip is judged
             // on filters without one.
             for (const auto &[id, fields] : sim::factsOfKind("eventFilter"))
                 for (const auto &[field, value] : fields)
                     if (field == "notify") {
                         const unsigned long notify = std::stoul(value, nullptr, 16) & ~0x2ul;
                         char text[24];
                         std::snprintf(text, sizeof text, "0x%lx", notify);
                         sim::setFact("eventFilter", id, "notify", text);
                     }
             vtest::Result r = remote({"eventfilters", "get", "-c", "zhc.alert", "-f"});
             putTransferFile("filters.ini", r.out);
             return r;
         },
         [&] {
             return remote({"set", "-f", "filters.ini"});
         }},
        {"config -f",
         [&] {
             vtest::Result r = remote({"getconfig", "-f", "cfg.txt"});
             putTransferFile("cfg.txt", r.out);
             return r;
         },
         [&] {
             return remote({"config", "-f", "cfg.txt"});
         }},
        {"set -f -t xml (uploaded)",
         [&] {
             vtest::Result r = remote({"get", "-f", "cfg.xml", "-t", "xml"});
             // where the remote host leaves the client's file
             std::filesystem::rename(sim::hostPath(tmpFile("cfg.xml")), sim::hostPath(tmpFile("xmlconfig")));
             return r;
         },
         [&] {
             return remote({"set", "-f", "cfg.xml", "-t", "xml"});
         }},
        {"set -f -t xml -l (share)",
         [&] {
             return run({"get", "-f", "cfg.xml", "-t", "xml", "-l", share});
         },
         [&] {
             return run({"set", "-f", "cfg.xml", "-t", "xml", "-l", share});
         }},
    };
    for (const auto &r : routes) {
        const vtest::Result exported = r.exportFile();
        const int64_t log = lastSeq("chassis_log");
        const int64_t journal = lastSeq("journal");
        const vtest::Result imported = r.importFile();
        EXPECT_EQ(exported.status, VELMAR_OK) << r.name << exported.out;
        // the XML import of an unchanged file says so (9); the other imports succeed
        EXPECT_TRUE(imported.status == VELMAR_OK || imported.status == 9u) << r.name << imported.out;
        EXPECT_EQ(lastSeq("chassis_log"), log) << r.name;
        for (const char *kind : {"cfgchange", "propchange", "sent", "runner"})
            for (const sim::JournalEntry &e : sim::journalEntries(kind, journal))
                ADD_FAILURE() << r.name << ": " << e.kind << " " << e.text << " " << e.detail;
        // the only events are the import's own job
        for (const sim::JournalEntry &e : sim::journalEntries("event", journal))
            EXPECT_EQ(e.text.rfind("xml Import job ", 0), 0u) << r.name << ": " << e.text << " " << e.detail;
    }
}

VTEST_ALL_FAMILIES(UnchangedImport);

} // namespace
