// getversion -l: the Kestrow Controller inventory listing: filters, the answers of servers that cannot list,
// bulk and single requests with their request file, and the rows of one server.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::Chassis;

namespace {

// The adjacent literals join into one line. The component column starts at offset 11, the eight
// characters of <Server> plus three blanks, and both names() and the row() helper of the last test
// depend on that offset.
const std::string kHeader = "<Server>   <Component>                                                   <Version>        "
                            "          <Install Date>\n";

// The component names of the rows printed (the 60 characters after the server column, blanks cut).
std::vector<std::string> names(const std::string &out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // 71 is 11 + 60, the end of the component column, so the substr below gets its full 60
        // characters. The length check also drops the short lines of servers that cannot list,
        // such as "server-3   VQ not enabled".
        if (line.rfind("<Server>", 0) == 0 || line.size() < 71) continue;
        std::string name = line.substr(11, 60);
        // For an all-blank column find_last_not_of returns npos, and npos + 1 wraps to 0, so erase
        // empties the name instead of throwing.
        name.erase(name.find_last_not_of(' ') + 1);
        found.push_back(name);
    }
    return found;
}

// Each journal entry becomes "text|detail", for instance "request|server-1". The journal keeps
// growing over the runs of one test, so callers compare counts or look at the last entry.
std::vector<std::string> requests() {
    std::vector<std::string> out;
    for (const auto &e : sim::journalEntries("vq")) out.push_back(e.text + "|" + e.detail);
    return out;
}

// Directory order is unspecified, so the result can only be compared directly while at most one
// name is expected. A symbolic link is listed under its own name, not its target's.
std::vector<std::string> requestFiles() {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(sim::hostPath("/tmp")))
        if (e.path().filename().string().rfind("zhc_vq_req_", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

// At 54 characters these names fit the 60-character column, so names() returns them uncut.
const std::string kNic1 = "Zenhub Gigabit NIC-Integrated NIC 1 Port 1 Partition 1";
const std::string kNic2 = "Zenhub Gigabit NIC-Integrated NIC 1 Port 2 Partition 1";

} // namespace

TEST_F(Chassis, FilterWordsAdmitTheirComponents) {
    const struct {
        std::vector<std::string> filters;
        std::vector<std::string> listed;
    } cases[] = {
        {{"bios"}, {"BIOS"}},
        {{"BIOS"}, {"BIOS"}},
        {{"kyvra"}, {"Kyvra"}},
        {{"grl"}, {"GRL"}},
        {{"diag"}, {"Diagnostics"}},
        {{"drivers"}, {"OS Drivers"}},
        {{"nic"}, {kNic1, kNic2}},
        {{"nic2"}, {kNic1, kNic2}},
        {{"raid"}, {"Zenhub RAID Adapter-Integrated RAID Controller 1"}},
        {{"raid", "bios"}, {"BIOS", "Zenhub RAID Adapter-Integrated RAID Controller 1"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = {"getversion", "-l", "-m", "server-1"};
        // Every filter gets its own -f, so {"raid", "bios"} ends the command with "-f raid -f
        // bios". That case still expects BIOS first: the rows do not follow the order of the
        // filters.
        for (const std::string &f : c.filters) words.insert(words.end(), {"-f", f});
        SCOPED_TRACE(c.filters.front());
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        // Available components are never listed with filters.
        EXPECT_EQ(names(r.out), c.listed);
    }
    // The cases above have already filled the journal, so the check compares counts. One unknown
    // filter must reject the whole command before a request goes out, even though the filter ahead
    // of it is valid.
    const size_t asked = requests().size();
    auto bad = run({"getversion", "-l", "-f", "bios", "-f", "firmware"});
    EXPECT_EQ(bad.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(bad.out, "ERROR: The syntax of the command specified is not correct.\n");
    EXPECT_EQ(requests().size(), asked);
}

TEST_F(Chassis, ServersThatCannotListAnswerWithALineOrForOneNamedServerAnError) {
    const struct {
        const char *field;
        const char *value;
        const char *error; // one named server
        const char *line;  // among several
        VelmarStatus status;
    } cases[] = {
        {"status", "18", "ERROR: VQ support not enabled for server 3\n", "server-3   VQ not enabled\n",
         PLAT_ERR_VQ_NOT_ENABLED},
        {"status", "0x521A", "ERROR: VQ is not supported for server 3\n", "server-3   VQ not supported\n",
         PLAT_ERR_VQ_NOT_SUPPORTED},
        {"status", "0x5223", "ERROR: VQ is not supported for server 3\n", "server-3   VQ not supported\n",
         PLAT_ERR_VQ_NOT_SUPPORTED_SLOT},
        {"commandFailed", "1", "ERROR: VQ command failed for server 3\n", "server-3   VQ command failed\n",
         PLAT_ERR_VQ_COMMAND_FAILED},
        {"kyvraNotReady", "1", "ERROR: Kyvra in server 3 is not ready.\n", "server-3   Kyvra not ready\n",
         PLAT_ERR_SERVER_NOT_READY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // kyvraNotReady is a fact of the server itself, while the other fields belong to the "vq"
        // facts of the same slot.
        vtest::fact(std::string(c.field) == "kyvraNotReady" ? "server" : "vq", "3", c.field, c.value);
        auto one = run({"getversion", "-l", "-m", "server-3"});
        EXPECT_EQ(one.status, c.status);
        EXPECT_EQ(one.out, c.error);
        // With a second server named, the failure shrinks to a line in the listing and the command
        // succeeds. The bios filter keeps server-1 to a single row, so the whole output can be
        // compared.
        auto two = run({"getversion", "-l", "-m", "server-3", "-m", "server-1", "-f", "bios"});
        EXPECT_EQ(two.status, VELMAR_OK);
        EXPECT_EQ(two.out, kHeader + c.line +
                               "server-1   BIOS                                                          2.4.3       "
                               "               2026-10-02\n");
        // Each case must undo its own fact. Otherwise the last "status" value would still be set
        // when the commandFailed and kyvraNotReady cases run.
        vtest::fact(std::string(c.field) == "kyvraNotReady" ? "server" : "vq", "3", c.field, "0");
    }
    // Named servers that are all absent end the command before any request.
    auto absent = run({"getversion", "-l", "-m", "server-4", "-m", "server-6"});
    EXPECT_EQ(absent.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(absent.out, "ERROR: Specified module(s) not present in the chassis.\n");
}

TEST_F(Chassis, FourOrMoreServersAreAskedAtOnceThroughAPrivateRequestFile) {
    // A file of the fixed name that another session (or a link) left behind is neither used nor touched.
    const std::string fixed = sim::hostPath("/tmp/zhc_vq_req_0_" + std::to_string(sid_));
    const std::string victim = dir_ + "/victim";
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the link is made.
    std::ofstream(victim) << "keep";
    // Fatal on failure, because without the planted link the checks at the end would prove
    // nothing.
    ASSERT_EQ(::symlink(victim.c_str(), fixed.c_str()), 0);

    ASSERT_EQ(run({"getversion", "-l", "-m", "server-1", "-m", "server-3", "-m", "server-5", "-f", "bios"}).status,
              VELMAR_OK);
    // Three servers stay below the limit of four and get one request each.
    EXPECT_EQ(requests(), (std::vector<std::string>{"request|server-1", "request|server-3", "request|server-5"}));
    ASSERT_EQ(
        run({"getversion", "-l", "-m", "server-1", "-m", "server-3", "-m", "server-5", "-m", "server-9", "-f", "bios"})
            .status,
        VELMAR_OK);
    // The fourth server switches to a single bulk request, so the journal grows from three entries
    // to four, not to seven.
    EXPECT_EQ(requests().back(), "bulk request|server-1 server-3 server-5 server-9");
    EXPECT_EQ(requests().size(), 4u);
    auto all = run({"getversion", "-l", "-f", "kyvra"});
    EXPECT_EQ(all.status, VELMAR_OK);
    // Without -m the request covers the servers present in the chassis; absent slots such as 4 and
    // 6 are not in it.
    EXPECT_EQ(requests().back(), "bulk request|server-1 server-2 server-3 server-5 server-7 server-9 server-10");
    EXPECT_EQ(names(all.out).size(), 6u); // server-2's controller has no provisioning controller enabled
    EXPECT_NE(all.out.find("server-2   VQ not enabled\n"), std::string::npos);

    // The planted link is the only name left with this prefix: the bulk runs removed their own
    // files and did not delete the link.
    EXPECT_EQ(requestFiles(), std::vector<std::string>{"zhc_vq_req_0_" + std::to_string(sid_)});
    std::ifstream in(victim);
    std::string kept;
    in >> kept;
    // Unchanged content shows that nothing was written through the link into its target.
    EXPECT_EQ(kept, "keep");
}

TEST_F(Chassis, WithoutABulkBufferNamedServersAreAskedOneByOne) {
    // The failure has to outlast the first command, since the listing of all servers further down
    // relies on it too.
    vtest::fail("VQSetupRequestBuffer", 1, -1);
    const std::string noMemory = "ERROR: Unable to allocate memory needed to perform operation.\n";
    auto named =
        run({"getversion", "-l", "-m", "server-1", "-m", "server-3", "-m", "server-5", "-m", "server-9", "-f", "bios"});
    EXPECT_EQ(named.status, VELMAR_OK);
    // The memory error comes first and the listing follows it, so the fallback is visible in the
    // output although the status is OK.
    EXPECT_EQ(named.out.substr(0, noMemory.size() + kHeader.size()), noMemory + kHeader);
    EXPECT_EQ(names(named.out), (std::vector<std::string>{"BIOS", "BIOS", "BIOS", "BIOS"}));
    // Four entries for four servers: one request each, where a working buffer would have given a
    // single bulk entry.
    EXPECT_EQ(requests().size(), 4u);
    // The listing of every server has nothing to show: a memory failure.
    auto all = run({"getversion", "-l"});
    EXPECT_EQ(all.status, VELMAR_ERR_NO_MEMORY);
    EXPECT_EQ(all.out, noMemory);
    EXPECT_TRUE(requestFiles().empty());
}

TEST_F(Chassis, RowsOfOneServer) {
    // A component set of its own for server 1.
    vtest::fact("vq", "1", "set", "own");
    const struct {
        const char *field, *value;
    } own[] = {
        {"componentId", "1101"},
        {"elementName", "BIOS"},
        {"version", "1.0.0"},
        {"status", "Available"},
        {"installDate", "2026-01-01T00:00:00Z"},
        {"identity", "A"},
    };
    for (const auto &f : own) vtest::fact("vqcomp", "own/0", f.field, f.value);
    // The part of the identity before '#' ties an available component to an installed one. B#2 and
    // B#3 both belong to own/2, which has version 2.1: the equal 2.1 gives "Reinstall", and 1.9
    // gives "Rollback".
    const struct {
        const char *id, *componentId, *element, *version, *status, *identity;
    } rows[] = {
        {"own/1", "0", "Spare Part", "2.0", "Available", "Z#1"}, // no counterpart: not listed
        {"own/2", "0", "Spare Part", "2.1", "Installed", "B"},   // listed with its date
        {"own/3", "0", "Spare Part", "2.1", "Available", "B#2"}, // same version: reinstall
        {"own/4", "0", "Spare Part", "1.9", "Available", "B#3"}, // another: rollback
        {"own/5", "0", "Spare Part", "1.9", "Pending", "C"},     // neither: empty cell
        {"own/6", "1101", "BIOS", "1.0.1", "Installed", "D"},
    };
    for (const auto &r : rows) {
        vtest::fact("vqcomp", r.id, "componentId", r.componentId);
        vtest::fact("vqcomp", r.id, "elementName", r.element);
        vtest::fact("vqcomp", r.id, "version", r.version);
        vtest::fact("vqcomp", r.id, "status", r.status);
        // Every row has the same date, so a cell reading "Reinstall" or "Rollback" shows that the
        // date was replaced, not that it was lacking.
        vtest::fact("vqcomp", r.id, "installDate", "2026-03-04T05:06:07Z");
        vtest::fact("vqcomp", r.id, "identity", r.identity);
    }
    auto r = run({"getversion", "-l", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_OK);
    auto row = [](const std::string &label, const std::string &name, const std::string &version,
                  const std::string &cell) {
        // A row takes 9 + 2 + 60 + 2 + 25 + 2 + 10 characters and a newline, 111 in all, well
        // within the buffer. Width pads and precision cuts, so an empty cell still prints ten
        // blanks.
        char text[256];
        std::snprintf(text, sizeof text, "%-9.9s  %-60.60s  %-25.25s  %-10.10s\n", label.c_str(), name.c_str(),
                      version.c_str(), cell.c_str());
        return std::string(text);
    };
    // Six rows for seven components, since own/1 is dropped. Only the first row has the server
    // label; the others have a blank column of the same width.
    EXPECT_EQ(r.out, kHeader + row("server-1", "BIOS", "1.0.0", "2026-01-01") +
                         row(" ", "Spare Part", "2.1", "2026-03-04") + row(" ", "Spare Part", "2.1", "Reinstall") +
                         row(" ", "Spare Part", "1.9", "Rollback") + row(" ", "Spare Part", "1.9", "") +
                         row(" ", "BIOS", "1.0.1", "2026-03-04"));
    // The label goes on the first row printed: with filters the available first component is left out.
    auto filtered = run({"getversion", "-l", "-m", "server-1", "-f", "bios"});
    EXPECT_EQ(filtered.out, kHeader + row("server-1", "BIOS", "1.0.1", "2026-03-04"));
    // A server without components prints nothing, header included.
    vtest::fact("vq", "1", "set", "none");
    auto empty = run({"getversion", "-l", "-m", "server-1"});
    EXPECT_EQ(empty.status, VELMAR_OK);
    EXPECT_EQ(empty.out, "");
}
