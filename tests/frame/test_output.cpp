// Output channel: sinks, line ends, host-buffer room rules and the chunk-transfer file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "os_svc.h"
#include "store.h"
#include "velmar.h"

using vtest::Chassis;
using vtest::StdoutCapture;

namespace {

// Checks where printed text ends up: standard output, the buffer a host attached, the
// chunk-transfer file or the remote chassislog file. The route depends on settings made beforehand
// through the VelmarSet functions: context, buffer, remote command and capability. These settings
// outlive a single test, so the fixture resets them, and tests that change the chassislog file
// name clear it themselves. StdoutCapture collects what leaves through standard output, while buf_
// shows what is still held.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives the host path behind a controller path, or an empty string when plat_path reports failure.
std::string controllerFile(const char *path) {
    char buf[512];
    return plat_path(path, buf, sizeof buf) ? buf : "";
}

class Output : public Chassis {
protected:
    // The buffer is detached first because buf_ belongs to the fixture: a pointer kept past this
    // test would dangle.
    void TearDown() override {
        VelmarSetOutputBuffer(nullptr, 0);
        VelmarSetCapability(0);
        VelmarSetRemoteVelmarCmd("");
        Chassis::TearDown();
    }
    char buf_[64];
};

} // namespace

TEST_F(Output, StandardOutputAlwaysEndsLinesWithNewline) {
    for (uint32_t context : {VELMAR_IF_REMOTE, VELMAR_IF_FIRMWARE}) {
        VelmarSetOutputContext(context);
        StdoutCapture cap;
        cap.start();
        // With no buffer attached the text still reaches standard output, yet the return value is
        // VELMAR_ERR_FAILED.
        EXPECT_EQ(VelmarPrint("a%d", 1), VELMAR_ERR_FAILED);
        VelmarPrintNoNewline("b");
        VelmarError("Invalid subcommand specified.");
        // "b" runs straight into the error text since VelmarPrintNoNewline adds no line end, and
        // VelmarError adds its own prefix and newline.
        EXPECT_EQ(cap.stop(), "a1\nbERROR: Invalid subcommand specified.\n");
    }
}

TEST_F(Output, HostBufferLineEndsFollowTheContext) {
    VelmarSetOutputContext(VELMAR_IF_REMOTE);
    VelmarSetOutputBuffer(buf_, sizeof buf_);
    VelmarPrint("one");
    VelmarPrint("two");
    EXPECT_STREQ(buf_, "one\r\ntwo\r\n");
    VelmarFlushOutputBuffer(); // the remote host collects the buffer itself
    EXPECT_STREQ(buf_, "one\r\ntwo\r\n");

    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    // Attaching the buffer again starts it empty; otherwise the remote lines from above would
    // precede these.
    VelmarSetOutputBuffer(buf_, sizeof buf_);
    VelmarPrint("one");
    VelmarPrint("two");
    EXPECT_STREQ(buf_, "one\ntwo\n");
    StdoutCapture cap;
    cap.start();
    // In the firmware context a flush moves the text to standard output and leaves the buffer
    // empty.
    VelmarFlushOutputBuffer();
    EXPECT_EQ(cap.stop(), "one\ntwo\n");
    EXPECT_STREQ(buf_, "");
}

TEST_F(Output, NoNewlineFlushesOnlyOutsideRemote) {
    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    VelmarSetOutputBuffer(buf_, sizeof buf_);
    StdoutCapture cap;
    cap.start();
    VelmarPrint("line");
    VelmarPrintNoNewline("part");
    // Printing without a newline pushes out the whole buffer, the earlier complete line included.
    EXPECT_EQ(cap.stop(), "line\npart");
    EXPECT_STREQ(buf_, "");

    VelmarSetOutputContext(VELMAR_IF_REMOTE);
    VelmarPrintNoNewline("part");
    EXPECT_STREQ(buf_, "part");
}

TEST_F(Output, ALineThatExactlyFillsTheRoomMovesEarlierTextOut) {
    VelmarSetOutputContext(VELMAR_IF_REMOTE);
    char small[16];
    VelmarSetOutputBuffer(small, sizeof small);
    VelmarPrint("abc"); // "abc\r\n": 5 used
    StdoutCapture cap;
    cap.start();
    VelmarPrint("12345678"); // 5 + 8 + 2 + 1 = 16: not below the size
    EXPECT_EQ(cap.stop(), "abc\r\n\n");
    EXPECT_STREQ(small, "12345678\r\n");
    cap.start();
    // The earlier text moves out first, as before. It carries its own "\r\n", and standard output
    // adds one more newline after it.
    VelmarPrint("this line is far too long for the buffer");
    EXPECT_EQ(cap.stop(), "12345678\r\n\n");
    EXPECT_STREQ(small, "\r\n"); // only the line end of the line that did not fit
}

TEST_F(Output, FormatIsCutAtTheBufferSize) {
    std::string big(200000, 'x');
    StdoutCapture cap;
    cap.start();
    VelmarPrint("%s", big.c_str());
    const std::string out = cap.stop();
    // 98303 is one less than 98304 (96 * 1024); the line end is added after the cut.
    EXPECT_EQ(out.size(), 98303u + 1);
    cap.start();
    VelmarError("%s", big.c_str());
    // The total is the same as for VelmarPrint, so the seven characters of "ERROR: " count toward
    // the limit and fewer x's survive.
    EXPECT_EQ(cap.stop().size(), 98303u + 1);
}

TEST_F(Output, ChunkTransferNeedsRemoteListedCommandAndCapability) {
    // The file name carries the session id: session 7 would write /fwupd/7_chunk_transfer.
    const std::string chunk =
        controllerFile(("/fwupd/" + std::to_string(VelmarGetSidValue()) + "_chunk_transfer").c_str());
    VelmarSetOutputBuffer(buf_, sizeof buf_);
    struct Case {
        uint32_t context;
        const char *cmd;
        uint16_t cap;
        bool chunked;
    } cases[] = {{VELMAR_IF_REMOTE, "zuldump", 1, true},
                 {VELMAR_IF_REMOTE, "zuldump", 0, false},
                 {VELMAR_IF_REMOTE, "getsysinfo", 1, false},
                 {VELMAR_IF_FIRMWARE, "chassislog", 1, false}};
    for (const Case &c : cases) {
        // A file left by an earlier case would make the check for its absence fail.
        std::filesystem::remove(chunk);
        VelmarSetOutputContext(c.context);
        VelmarSetOutputBuffer(buf_, sizeof buf_);
        VelmarSetRemoteVelmarCmd(c.cmd);
        VelmarSetCapability(c.cap);
        VelmarPrint("row");
        VelmarPrintNoNewline("tail");
        if (c.chunked) {
            // Both pieces go to the file with the remote line end, and the buffer receives
            // nothing.
            EXPECT_EQ(readFile(chunk), "row\r\ntail");
            EXPECT_STREQ(buf_, "");
        } else {
            EXPECT_FALSE(std::filesystem::exists(chunk)) << c.cmd;
        }
    }
}

TEST_F(Output, DumpToChassislogFileOnlyRemoteAndNonEmpty) {
    const std::string file = controllerFile("/tmp/remote_chassislog");
    VelmarSetRemoteChassislogFile("/tmp/remote_chassislog");
    VelmarSetRemoteChassislogFile(nullptr); // ignored
    EXPECT_STREQ(VelmarGetRemoteChassislogFile(), "/tmp/remote_chassislog");
    VelmarSetOutputBuffer(buf_, sizeof buf_);

    VelmarSetOutputContext(VELMAR_IF_REMOTE);
    VelmarDumpOutputToVqlogFile(); // empty buffer: nothing
    EXPECT_FALSE(std::filesystem::exists(file));
    VelmarPrint("first");
    VelmarDumpOutputToVqlogFile();
    EXPECT_EQ(readFile(file), "first\r\n");
    EXPECT_STREQ(buf_, "");

    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    VelmarPrint("kept");
    // Outside the remote context the dump leaves the text where it is.
    VelmarDumpOutputToVqlogFile();
    EXPECT_STREQ(buf_, "kept\n");

    VelmarSetOutputContext(VELMAR_IF_REMOTE);
    VelmarSetRemoteChassislogFile("/nonexistent/dir/file");
    // The file cannot be opened, so the text stays in the buffer instead of being lost. It keeps
    // the "\n" it got in the firmware context, as line ends are fixed when printing.
    VelmarDumpOutputToVqlogFile();
    EXPECT_STREQ(buf_, "kept\n");
    // TearDown does not reset this name, so the test does.
    VelmarSetRemoteChassislogFile("");
}

TEST_F(Output, LongNamesAreCut) {
    const std::string longName(150, 'n');
    VelmarSetRemoteVelmarCmd(longName.c_str());
    // 99 characters are kept of the 150.
    EXPECT_EQ(std::string(VelmarGetRemoteVelmarCmd()), longName.substr(0, 99));
    VelmarSetRemoteChassislogFile(longName.c_str());
    EXPECT_EQ(std::string(VelmarGetRemoteChassislogFile()), longName.substr(0, 99));
    VelmarSetRemoteChassislogFile("");
}

TEST_F(Output, DebugPrintGoesToTheTraceLog) {
    velmar_debug_print("value %d", 7);
    auto traces = sim::journalEntries("trace");
    ASSERT_FALSE(traces.empty());
    // The place named in the prefix is fixed text, not the position of this call.
    EXPECT_EQ(traces.back().text, "DEBUG: getsetcommon [301]: value 7\n");
    EXPECT_EQ(traces.back().detail, "16");
}
