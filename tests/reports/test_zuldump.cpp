// zuldump: the sections in order on each family, each the report its command prints, locally and on the
// remote interface (through the host buffer and the chunk-transfer file, and through velmar-remote with chunk
// transfer), the first failure kept, and the option-less rule.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::EachFamily;

namespace {

const std::string kRule = std::string(79, '=');

struct Section {
    const char *title;
    const char *command;
};

constexpr Section kSections[] = {
    {"General System/ZUL Information", "getsysinfo"},
    {"Session Information", "getssninfo"},
    {"Sensor Information", "getsensorinfo"},
    {"Switches Information", "getioinfo"},
    {"Daughter Card Information", "getdcinfo"},
    {"All Modules Information", "getmodinfo"},
    {"Power Budget Information", "getpbinfo"},
    {"KVM Information", "getkvminfo"},
    {"Nic Information", "getniccfg"},
    {"Redundancy Information", "getredundancymode"},
    {"Tracelog Information", "gettracelog"},
    {"Zullog Information", "getzullog"},
    {"sel Information", "getsel"},
};

// The sections a family's dump holds: no KVM off the blade enclosure, no redundancy with one controller.
std::vector<Section> sectionsOf(const std::string &family) {
    std::vector<Section> out;
    for (const Section &s : kSections) {
        if (std::string(s.command) == "getkvminfo" && family != "blade") continue;
        if (std::string(s.command) == "getredundancymode" && family == "sled") continue;
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> lines(const std::string &text, const std::string &end) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find(end, pos);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(pos, e - pos));
        pos = e + end.size();
    }
    return out;
}

// The dump cut at its banners: each title with the text under it.
std::vector<std::pair<std::string, std::string>> split(const std::string &dump, const std::string &end = "\n") {
    std::vector<std::pair<std::string, std::string>> out;
    const std::vector<std::string> ls = lines(dump, end);
    for (size_t i = 0; i < ls.size(); ++i) {
        if (i + 2 < ls.size() && ls[i] == kRule && ls[i + 2] == kRule && ls[i + 1].rfind(" ", 0) == 0) {
            out.emplace_back(ls[i + 1].substr(1), "");
            i += 2;
        } else if (!out.empty()) {
            out.back().second += ls[i] + "\n";
        }
    }
    return out;
}

std::vector<std::string> titles(const std::vector<std::pair<std::string, std::string>> &sections) {
    std::vector<std::string> out;
    for (const auto &s : sections) out.push_back(s.first);
    return out;
}

std::vector<std::string> titlesOf(const std::vector<Section> &sections) {
    std::vector<std::string> out;
    for (const Section &s : sections) out.push_back(s.title);
    return out;
}

std::string chunkFile(uint32_t sid) { return sim::hostPath("/fwupd/" + std::to_string(sid) + "_chunk_transfer"); }

} // namespace

class Zuldump : public EachFamily {};

TEST_P(Zuldump, SectionsInOrderEachTheReportOfItsCommand) {
    auto dump = run({"zuldump"});
    EXPECT_EQ(dump.status, VELMAR_OK);
    const auto sections = split(vtest::maskClock(dump.out));
    const std::vector<Section> want = sectionsOf(family_);
    ASSERT_EQ(titles(sections), titlesOf(want));
    for (size_t i = 0; i < want.size(); ++i) {
        // The trace log grows with every command run.
        if (std::string(want[i].command) == "gettracelog") continue;
        SCOPED_TRACE(want[i].command);
        auto alone = run({want[i].command});
        EXPECT_EQ(sections[i].second, vtest::maskClock(alone.out) + "\n");
    }
    // The firmware interface has no closing line.
    EXPECT_EQ(dump.out.find("Success"), std::string::npos);
    EXPECT_EQ(dump.out.substr(dump.out.size() - 2), "\n\n");
}

TEST_P(Zuldump, RemoteTextGoesToTheChunkTransferFileAndTheHostKeepsItsChassislogFile) {
    std::vector<char> buffer(1 << 20);
    VelmarSetOutputBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    VelmarSetRemoteVelmarCmd("zuldump");
    VelmarSetRemoteChassislogFile("/fwupd/host.log");
    auto r = run({"zuldump"}, VELMAR_IF_REMOTE);
    const std::string held(buffer.data());
    VelmarSetOutputBuffer(nullptr, 0);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(std::string(VelmarGetRemoteChassislogFile()), "/fwupd/host.log");
    // Without chunk transfer the client's buffer holds the closing line alone.
    EXPECT_EQ(held, "Success\r\n");
    const std::string chunk = vtest::fileText(chunkFile(sid_));
    EXPECT_EQ(titles(split(chunk, "\r\n")), titlesOf(sectionsOf(family_)));
    EXPECT_EQ(chunk.find("Success"), std::string::npos);
    EXPECT_EQ(chunk.substr(chunk.size() - 3), "\n\r\n"); // the log's own line end, then the empty line
}

TEST_P(Zuldump, ThroughTheRemoteHostWithChunkTransfer) {
    const std::string out = dir_ + "/dump.txt";
    auto r = runProgram("velmar-remote", {"--cap", "1", "--chunk-out", out, "zuldump"}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "");
    const std::string chunk = vtest::fileText(out);
    EXPECT_EQ(titles(split(chunk, "\r\n")), titlesOf(sectionsOf(family_)));
    EXPECT_EQ(chunk.substr(chunk.size() - 11), "\r\nSuccess\r\n");
    EXPECT_EQ(chunk.rfind(kRule + "\r\n General System/ZUL Information\r\n" + kRule + "\r\n", 0), 0u);
}

VTEST_ALL_FAMILIES(Zuldump);

TEST_F(Chassis, ZuldumpKeepsTheFirstFailureAndGoesOn) {
    vtest::fail("ZHC.zhcRedundancy.get", 0x1234);
    vtest::fail("SENSOR.Temperature.get", 0x4321);
    std::vector<char> buffer(1 << 20);
    VelmarSetOutputBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    VelmarSetRemoteVelmarCmd("zuldump");
    auto r = run({"zuldump"}, VELMAR_IF_REMOTE);
    const std::string held(buffer.data());
    VelmarSetOutputBuffer(nullptr, 0);
    const std::string chunk = vtest::fileText(chunkFile(sid_));
    const auto sections = split(chunk, "\r\n");
    ASSERT_EQ(titles(sections), titlesOf(sectionsOf("blade")));
    EXPECT_EQ(sections[9].second, "ERROR: Unable to perform requested operation.\n\n");
    // The status is the first failure, not the last section's; no success line closes a failed dump.
    EXPECT_EQ(r.status, 0x4321u);
    EXPECT_EQ(held, "");
}

TEST_F(Chassis, ZuldumpTakesNoOptions) {
    auto r = run({"zuldump", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    auto help = run({"help", "zuldump"});
    EXPECT_EQ(help.out, "\nzuldump -- display ZHC diagnostic information\n\nUsage:\n\nvelmar zuldump\n\n");
}
