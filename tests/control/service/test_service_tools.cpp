// uutil, fru_test, shifty_register_read, getfile and getlist: the engineer's tools run with checked argument
// vectors, files fetched into the private transfer directory and listed, never run.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using namespace vtest::service;

namespace {

// Checks what the engineer's tools hand to the programs they start. The tests send a command line
// through run(), then read the runner journal for the exact argument vector, or for its absence
// when the line had to be refused. The fetch tests follow a file from the simulated server into
// /tmp/d1 and on to the listing, and the flash tests follow the mount, list and unmount sequence.
// Most refusals are paired with a journal check, because an error text alone would not show that
// nothing ran.
constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";
constexpr const char kInvalid[] = "ERROR: ZUL0981: The input parameters are invalid.\n";
constexpr const char kFailed[] = "ERROR: Unable to perform requested operation.\n";

class ServiceTools : public Chassis {
protected:
    void SetUp() override {
        Chassis::SetUp();
        // These tests are about the words after the gate, so the code is valid from the start.
        setCode();
    }
    // Always sends the right code, so a refusal seen through this helper comes from the location,
    // the file name or the transfer.
    vtest::Result getfile(const std::string &location, const std::string &file) {
        return run({"getfile", "-p", kCode, "-l", location, "-f", file});
    }
    vtest::Result getlist(const std::string &dir) { return run({"getlist", "-p", kCode, "-d", dir}); }
    // Turns a path of the controller into its real place under the simulator's root, for tests
    // that use the host's file calls directly.
    std::string root(const std::string &path) { return std::string(sim_root_dir()) + path; }
    // Gives the runner lines of all programs in order, while runnerCalls() shows the arguments of
    // one program.
    std::vector<std::string> lines() { return journalTexts("runner"); }
};

} // namespace

TEST_F(ServiceTools, EngineerToolsGetTheirWordsWithoutTheCode) {
    // The flag and the code are taken out wherever they stand, and the words around them close up:
    // a and b become neighbours.
    const auto r = run({"uutil", "a", "-p", kCode, "b"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "uutil: controller utility ready\n");
    // The two tools treat a surplus -p differently. uutil loses both flags and passes on x, while
    // fru_test loses just the pair that holds the right code and passes on -p and x.
    EXPECT_EQ(run({"uutil", "-p", "x", "-p", kCode}).status, VELMAR_OK);
    EXPECT_EQ(run({"fru_test", "-p", "x", "-p", kCode}).out, "fru_test: all FRU devices answered\n");
    EXPECT_EQ(runnerCalls("/usr/bin/uutil"), (std::vector<std::string>{R"(["uutil","a","b"])", R"(["uutil","x"])"}));
    EXPECT_EQ(runnerCalls("/usr/bin/fru_test"), std::vector<std::string>{R"(["fru_test","-p","x"])"});
    EXPECT_TRUE(std::string(r.out).find(kCode) == std::string::npos);
}

TEST_F(ServiceTools, EngineerToolRefusals) {
    // The code counts when it directly follows -p: standing before the flag is not enough, and a
    // flag at the end of the line has no code.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"uutil", kCode, "-p"}, {"uutil", "-p"}, {"fru_test", "-p", "wrong"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << words[0];
        EXPECT_EQ(r.out, kSyntax) << words[0];
    }
    // An invalid word wins over a missing code.
    for (const char *word : {"a;b", "$(id)", "x y", "`id`", "a|b"}) {
        for (const char *tool : {"uutil", "fru_test"}) {
            const auto r = run({tool, "-p", kCode, word});
            EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << tool << word;
            EXPECT_EQ(r.out, kInvalid) << tool << word;
            EXPECT_EQ(run({tool, word}).out, kInvalid) << tool << word;
        }
    }
    // Some of the lines above carried the right code, so the empty journals show that the word
    // check stopped them before a program started.
    EXPECT_TRUE(runnerCalls("/usr/bin/uutil").empty());
    EXPECT_TRUE(runnerCalls("/usr/bin/fru_test").empty());
}

TEST_F(ServiceTools, ShiftRegisterReadTakesNoCallerText) {
    const auto r = run({"shifty_register_read", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "shift register 0: 0x00ff\nshift register 1: 0x0f0f\n");
    EXPECT_EQ(runnerCalls("/usr/bin/shifty_register_read"), std::vector<std::string>{R"(["shifty_register_read"])"});
    // The line must be exactly the command, -p and the code. A different flag, a missing code or
    // one more word is refused, and the count below stays at the single good run.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"shifty_register_read", "-x", kCode},
                                                  {"shifty_register_read", "-p"},
                                                  {"shifty_register_read", "-p", kCode, "more"}}) {
        const auto refused = run(words);
        EXPECT_EQ(refused.status, VELMAR_ERR_SYNTAX) << words.size();
        EXPECT_EQ(refused.out, kSyntax) << words.size();
    }
    EXPECT_EQ(runnerCalls("/usr/bin/shifty_register_read").size(), 1u);
}

TEST_F(ServiceTools, FetchedFilesLandInThePrivateTransferDirectory) {
    // The first fetch leaves a file behind so that the second one can show that it is cleared
    // away.
    ASSERT_EQ(getfile("192.0.2.50/images", "pic.bin").status, VELMAR_OK);
    const auto r = getfile("192.0.2.50/images", "psoc.bin");
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Successfully copied psoc.bin to /tmp/d1\n");
    EXPECT_EQ(vtest::controllerFileText("/tmp/d1/psoc.bin"), "VMCU-PSOC 2.0\nsample image\n");
    EXPECT_FALSE(vtest::controllerFileExists("/tmp/d1/pic.bin")); // emptied before every fetch
    struct stat dir {
    }, file{};
    ASSERT_EQ(::stat(root("/tmp/d1").c_str(), &dir), 0);
    ASSERT_EQ(::stat(root("/tmp/d1/psoc.bin").c_str(), &file), 0);
    // The mask keeps the permission bits and drops the file type. The owner alone may enter the
    // directory or read the file.
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // The location is split at its slash: the address becomes the host argument, and images is
    // joined to the file name as the remote path. The local target is always the transfer
    // directory.
    EXPECT_EQ(runnerCalls("/usr/bin/tftp").back(),
              R"(["tftp","-4","192.0.2.50","-c","get","images/psoc.bin","/tmp/d1/psoc.bin"])");
    // Without a path in the location the remote name is the bare file name, with no slash in
    // front. The one-byte content makes the size in the listing below predictable.
    sim::setFact("tftp", "192.0.2.60|flat.bin", "content", "x");
    EXPECT_EQ(getfile("192.0.2.60", "flat.bin").status, VELMAR_OK);
    EXPECT_EQ(runnerCalls("/usr/bin/tftp").back(),
              R"(["tftp","-4","192.0.2.60","-c","get","flat.bin","/tmp/d1/flat.bin"])");

    // A path below the transfer directory is accepted, but the directory itself is what gets
    // listed, so the caller's extra text does not reach ls.
    const auto listed = getlist("/tmp/d1/anything");
    EXPECT_EQ(listed.status, VELMAR_OK);
    EXPECT_EQ(listed.out.substr(0, 8), "total 1\n");
    EXPECT_NE(listed.out.find("-rw------- 1 root root        1 "), std::string::npos);
    EXPECT_NE(listed.out.find(" flat.bin\n"), std::string::npos);
    EXPECT_EQ(runnerCalls("/bin/ls").back(), R"(["ls","-ltr","/tmp/d1"])");
}

TEST_F(ServiceTools, FetchLocationAndFileRules) {
    const std::string host = "192.0.2.50/";
    struct Case {
        std::string location, file, out;
    };
    // The rows cover an octet above 255, a missing address, too few and too many octets, a name
    // that climbs or contains a slash, and characters that are not allowed. The last two are one
    // character too long: the prefix has 11 characters, so 245 more make 256, and the file name
    // has 64.
    const std::vector<Case> refused = {
        {"192.0.2.256/images", "psoc.bin", kInvalid},
        {"/images", "psoc.bin", kInvalid},
        {"192.0.2/images", "psoc.bin", kInvalid},
        {"1.2.3.4.5", "psoc.bin", kInvalid},
        {"192.0.2.50/images", "../psoc.bin", kInvalid},
        {"192.0.2.50/images", "..", kInvalid},
        {"192.0.2.50/images", "sub/psoc.bin", kInvalid},
        {"192.0.2.50/images", "a;b", kInvalid},
        {"192.0.2.50/im ages", "psoc.bin", kInvalid},
        {host + std::string(256 - host.size(), 'a'), "psoc.bin",
         "ERROR: The location parameter is too long.\n Try the same command with a shorter path\n (specified with the "
         "-l parameter) which is less than\n 256 characters in length.\n"},
        {"192.0.2.50/images", std::string(64, 'f'),
         "ERROR: The file path is too long.\n Try the same command with a shorter file path\n (specified with the -f "
         "parameter) which is less than\n 64 characters in length.\n"},
    };
    for (const Case &c : refused) {
        const auto r = getfile(c.location, c.file);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.location << " " << c.file;
        EXPECT_EQ(r.out, c.out) << c.location << " " << c.file;
    }
    // All the refusals come before a transfer is tried.
    EXPECT_TRUE(runnerCalls("/usr/bin/tftp").empty());
    // The longest location and file name that are taken, and leading zeros of an address.
    sim::setFact("tftp", "192.000.002.050|" + std::string(63, 'f'), "content", "bytes");
    EXPECT_EQ(getfile("192.000.002.050", std::string(63, 'f')).status, VELMAR_OK);
    // At 255 characters the location passes the length check. The server has no such file, so the
    // transfer failure is the proof that the line was accepted.
    EXPECT_EQ(getfile(host + std::string(255 - host.size(), 'a'), "psoc.bin").out, kFailed);
}

TEST_F(ServiceTools, FetchFailures) {
    const auto missing = getfile("192.0.2.50/images", "none.bin");
    EXPECT_EQ(missing.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(missing.out, kFailed);
    sim::setFact("host", "192.0.2.50", "reachable", "0");
    EXPECT_EQ(getfile("192.0.2.50/images", "psoc.bin").out, kFailed);
    // The host is made reachable again so that the next failure comes from the empty file and not
    // from the connection.
    sim::setFact("host", "192.0.2.50", "reachable", "1");
    sim::setFact("tftp", "192.0.2.50|empty.bin", "content", "");
    EXPECT_EQ(getfile("192.0.2.50", "empty.bin").out, kFailed);
    // The caller gets the same text for an empty file and for a failed transfer; the trace is
    // where the two can be told apart.
    bool zero = false, transfer = false;
    for (const std::string &t : journalTexts("trace")) {
        zero = zero || t.find("Copied file has zero bytes size") != std::string::npos;
        transfer = transfer || t.find("TFTP file transfer failed") != std::string::npos;
    }
    EXPECT_TRUE(zero);
    EXPECT_TRUE(transfer);
    // A missing -f, an unknown option, a repeated -l and a wrong code all count as syntax errors,
    // unlike the transfer failures above.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"getfile", "-p", kCode, "-l", "192.0.2.50"},
                                                  {"getfile", "-p", kCode, "-l", "192.0.2.50", "-x", "y"},
                                                  {"getfile", "-p", kCode, "-l", "192.0.2.50", "-l", "y"},
                                                  {"getfile", "-p", "wrong", "-l", "192.0.2.50", "-f", "psoc.bin"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.size() << words[1];
        EXPECT_EQ(r.out, kSyntax) << words.size() << words[1];
    }
}

TEST_F(ServiceTools, FlashDirectoriesAreListedWhileThePartitionIsMounted) {
    namespace fs = std::filesystem;
    // The simulator keeps the contents of the partition in this directory, and they show up under
    // the mount point once it is mounted. The ten bytes written below are the size expected in the
    // listing.
    const std::string flash = root("/.shares/_dev_sdd1/zhc/temporary");
    fs::create_directories(flash);
    std::ofstream(flash + "/trace.log") << "0123456789";
    const auto r = getlist("/zhc/temporary");
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find("-rw-"), std::string::npos);
    EXPECT_NE(r.out.find("       10 "), std::string::npos);
    EXPECT_NE(r.out.find(" trace.log\n"), std::string::npos);
    // The whole sequence is compared, so the listing has to fall between mount and unmount, and no
    // other program may run.
    const std::vector<std::string> expected = {"mkdir -p -m 700 /tmp/d2/", "mount -t vfat /dev/sdd1 /tmp/d2/",
                                               "/bin/ls", "umount /tmp/d2/"};
    EXPECT_EQ(lines(), expected);
    // The mount point ends in a slash, another is added, and the directory starts with one; the
    // system reads the three as a single separator.
    EXPECT_EQ(runnerCalls("/bin/ls").back(), R"(["ls","-ltr","/tmp/d2///zhc/temporary"])");
    EXPECT_TRUE(sim::factIds("mount").empty()); // unmounted again

    // If the mount fails, the command must fail too instead of listing the empty mount point as if
    // it were the partition.
    sim::setFact("share", "/dev/sdd1", "mountStatus", "32");
    const auto unmounted = getlist("/zhc/temp");
    EXPECT_EQ(unmounted.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(unmounted.out, kFailed);
}

TEST_F(Chassis, FlashPartitionOffTheBladeEnclosure) {
    open("storage");
    // This test uses the plain chassis fixture, which sets no code, so it has to do that itself
    // before getlist can pass the gate.
    setCode();
    EXPECT_EQ(run({"getlist", "-p", kCode, "-d", "/zhc/temp"}).status, VELMAR_OK);
    const auto calls = journalTexts("runner");
    // This enclosure keeps the partition on sda1, where the blade enclosure uses sdd1; the mount
    // point is the same.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "mount -t vfat /dev/sda1 /tmp/d2/"), calls.end());
}

TEST_F(ServiceTools, ListingRefusals) {
    // Refused are a directory that is not offered, a path that starts in an allowed place and
    // climbs out, the parent of the transfer directory, and a path of 259 characters.
    for (const std::string &dir : {std::string("/var"), std::string("/zhc/temp/../../etc"), std::string("/tmp"),
                                   std::string("/zhc/temp") + std::string(250, 'x')}) {
        const auto r = getlist(dir);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << dir;
        EXPECT_EQ(r.out, kInvalid) << dir;
    }
    // An unknown option in place of -d gives the invalid-parameter text, while a -d without a
    // value and a wrong code give the syntax text. The last line shows that -d may stand before
    // -p.
    EXPECT_EQ(run({"getlist", "-p", kCode, "-x", "/tmp/d1"}).out, kInvalid);
    EXPECT_EQ(run({"getlist", "-p", kCode, "-d"}).out, kSyntax);
    EXPECT_EQ(run({"getlist", "-d", "/tmp/d1", "-p", "wrong"}).out, kSyntax);
    EXPECT_EQ(run({"getlist", "-d", "/tmp/d1", "-p", kCode}).status, VELMAR_OK);
    // One ls for the one accepted line: the refused ones neither mounted nor listed anything, and
    // the transfer directory needs no mount.
    EXPECT_EQ(lines(), std::vector<std::string>{"/bin/ls"});
}
