// Golden outputs of the chassis reports on each family's default chassis.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::EachFamily;

namespace {

// Runs a table of report commands on each family's default chassis and compares the whole output
// with stored text. Each row names its golden text, the command words and the letters of the
// families it applies to. A separate test captures a report through the remote interface, to check
// which lines end in CR LF.
const vtest::GoldenCase kCases[] = {
    {"getsysinfo", {"getsysinfo"}, "bso"},
    {"getsysinfo_A", {"getsysinfo", "-A"}, "bso"},
    {"getmodinfo", {"getmodinfo"}, "bso"},
    {"getmodinfo_A_fan2", {"getmodinfo", "-A", "-m", "fan-2"}, "bso"},
    {"getsensorinfo", {"getsensorinfo"}, "bso"},
    {"getsensorinfo_c", {"getsensorinfo", "-c"}, "bso"},
    {"getioinfo", {"getioinfo"}, "bso"},
    {"getioinfo_s", {"getioinfo", "-s"}, "bso"},
    {"getioinfo_o", {"getioinfo", "-o"}, "b"},
    {"getioinfo_m3_s", {"getioinfo", "-m", "switch-3", "-s"}, "b"},
    {"help_getsysinfo", {"help", "getsysinfo"}, "b"},
    {"help_getmodinfo", {"help", "getmodinfo"}, "bso"},
    {"help_getsensorinfo", {"help", "getsensorinfo"}, "b"},
    {"help_getioinfo", {"help", "getioinfo"}, "bs"},
};

} // namespace

class ReportGolden : public EachFamily {};

TEST_P(ReportGolden, DefaultChassisReportsMatchTheirGoldenText) {
    for (const vtest::GoldenCase &c : kCases) {
        // A row marked b runs for one family letter only, while bso covers three.
        if (std::string(c.families).find(vtest::familyLetter(family_)) == std::string::npos) continue;
        SCOPED_TRACE(c.name);
        auto r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_OK);
        // The clock is masked first, since a printed time would differ on every run.
        const std::string out = vtest::maskClock(r.out);
        EXPECT_EQ(out, vtest::golden(family_ + "_" + c.name, out));
    }
}

TEST_P(ReportGolden, RemoteInterfaceEndsPrintedLinesWithCrLf) {
    std::vector<char> buffer(1 << 16);
    VelmarSetOutputBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    auto r = run({"getsysinfo", "-c"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string text(buffer.data());
    // The library is given no buffer again before the vector that owns the memory goes out of
    // scope.
    VelmarSetOutputBuffer(nullptr, 0);
    // The header carries the interface's line end; the chassis rows carry their own newline.
    EXPECT_EQ(text.rfind("\nChassis Information:\r\nSystem Model              = ", 0), 0u) << text;
    EXPECT_NE(text.find("Service Tag               = "), std::string::npos);
    // A CR LF here would mean that the row before the service tag had taken the interface's line
    // end.
    EXPECT_EQ(text.find("\r\nService Tag"), std::string::npos);
}

VTEST_ALL_FAMILIES(ReportGolden);
