// fwupdate target runners and target operations: the controllers, servers, IOM infrastructure, KVM and the
// default target; status lines and listings; binding, uploads, cancel, busy refusals and privileges.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fwupdate_fixture.h"
#include "velmar_fwupdate.h"

using namespace vtest;

namespace {

// Without -m this updates the active controller, the default target. Tests for other targets
// append their -m values through with().
const std::vector<std::string> kTftpZhc = {"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "firmimg.zhc"};

// The base list is copied, so kTftpZhc keeps its seven entries however many tests extend it.
std::vector<std::string> with(std::vector<std::string> base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
}

// A file that cannot be opened yields an empty string and no error, so a caller that needs the
// file to exist has to compare its content or check for it separately.
std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST_F(Fw, BothControllersAreBoundStandbyFirstAndStartedOnce) {
    // The active controller is named first on purpose: the binds below still come standby first,
    // so their order does not follow the command line, while the initialize record lists the
    // active one first.
    auto r = run(with(kTftpZhc, {"-m", "zhc-active", "-m", "zhc-standby"}));
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kInitiated);
    EXPECT_EQ(fwJournal(),
              (std::vector<std::string>{"bind zhc-standby|tftp://192.168.0.10/firmimg.zhc",
                                        "bind zhc-active|tftp://192.168.0.10/firmimg.zhc",
                                        "initialize zhc-active zhc-standby|tftp://192.168.0.10/firmimg.zhc"}));
    auto log = sim::journalEntries("syslog");
    // Two targets give one log entry, because the start is logged once for the command and not
    // once per bind.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "velmar fwupdate started on one or more zhc modules using image = "
                           "tftp://192.168.0.10/firmimg.zhc, sid = " +
                               std::to_string(sid_));
    // The update moves through its states over the simulated clock.
    const StatusStep steps[] = {{0, "File transfer in progress"},
                                {20000, "Verifying firmware image"},
                                {10000, "Firmware update in progress"},
                                {60000, "Resetting the ZHC. Please wait..."},
                                {30000, "Firmware update completed."}};
    for (const auto &s : steps) {
        sim::advanceClock(s.advance);
        auto st = run({"fwupdate", "-s", "-m", "zhc-standby"});
        EXPECT_EQ(st.status, VELMAR_OK);
        EXPECT_EQ(st.out, std::string(s.text) + "\n");
    }
}

TEST_F(Fw, ControllerValuesAndPrivilegesAreCheckedBeforeAnyBind) {
    // The second value differs only in case, so names are compared without case and this counts as
    // the same controller twice.
    auto twice = run(with(kTftpZhc, {"-m", "zhc-active", "-m", "ZHC-ACTIVE"}));
    EXPECT_EQ(twice.status, VELMAR_ERR_MODULE_LIST);
    EXPECT_EQ(twice.out, kSyntax);
    EXPECT_EQ(run(with(kTftpZhc, {"-m", "zhc-3"})).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run(with(kTftpZhc, {"-o", "-m", "zhc-active"})).out,
              "ERROR: The -o option is not supported with the module.\n");
    // The login lasts for the rest of the test, so the status call at the end also runs as the
    // operator.
    loginAs("operator");
    auto noRight = run(with(kTftpZhc, {"-m", "zhc-active"}));
    EXPECT_EQ(noRight.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(noRight.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // Other targets meet the service's own privilege refusal.
    auto server = run(with(kTftpZhc, {"-m", "server-1"}));
    EXPECT_EQ(server.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(server.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // All the refusals above must come before the service records a bind, since a bind would
    // already tie the target to an image.
    EXPECT_TRUE(fwJournal().empty());
    // Status needs no update rights.
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "zhc-active"}).out, "Ready for firmware update\n");
}

TEST_F(FwSled, AStandbyControllerMustBeListed) {
    // The name is valid, but this chassis has no standby controller in its inventory, so the
    // answer is not found and not a syntax error.
    auto r = run(with(kTftpZhc, {"-m", "zhc-standby"}));
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(r.out, "ERROR: 'zhc-standby' not listed in inventory\n");
}

TEST_F(Fw, CancelStopsAnUpdateUntilTheImageIsWritten) {
    // Cancelling with nothing running is accepted and recorded with the state idle.
    auto idle = run({"fwupdate", "-c", "-m", "zhc-active"});
    EXPECT_EQ(idle.status, VELMAR_OK);
    EXPECT_EQ(idle.out, "Firmware update cancel has been initiated.\n");
    EXPECT_EQ(fwJournal(), (std::vector<std::string>{"cancel zhc-active|idle"}));
    ASSERT_EQ(run(kTftpZhc).status, VELMAR_OK);
    // 5000 ms is inside the transfer, which lasts 20000 ms, so the cancel still takes effect. The
    // next update can then start without moving the clock.
    sim::advanceClock(5000);
    EXPECT_EQ(run({"fwupdate", "-c"}).out, "Firmware update cancel has been initiated.\n");
    EXPECT_EQ(run({"fwupdate", "-s"}).out, "Firmware update is not currently in progress\n");
    ASSERT_EQ(run(kTftpZhc).status, VELMAR_OK);
    // Writing runs from 30000 to 90000 ms after the start, so 45000 ms is in the middle of it and
    // the cancel is refused. The service's own code becomes the command's status.
    sim::advanceClock(45000); // being written
    auto late = run({"fwupdate", "-c"});
    EXPECT_EQ(late.status, 0x1421u);
    EXPECT_EQ(late.out, "ERROR: Failed to cancel firmware update for zhc-active\n");
}

TEST_F(Fw, ASecondUpdateWhileOneRunsIsRefusedByTheTarget) {
    ASSERT_EQ(run(with(kTftpZhc, {"-m", "zhc-active"})).status, VELMAR_OK);
    // The status tells the two cases apart: the target's own update gives FWUP_ERR_TARGET_BUSY,
    // another target's gives FWUP_ERR_OTHER_TARGET_BUSY. The text is the same for both.
    auto same = run(with(kTftpZhc, {"-m", "zhc-active"}));
    EXPECT_EQ(same.status, FWUP_ERR_TARGET_BUSY);
    EXPECT_EQ(same.out, "ERROR: " + line("zhc-active", "Update in progress on other targets."));
    auto server = run(with(kTftpZhc, {"-m", "server-10"}));
    EXPECT_EQ(server.status, FWUP_ERR_OTHER_TARGET_BUSY);
    EXPECT_EQ(server.out, "ERROR: " + line("server-10", "Update in progress on other targets."));
    // There is one KVM, so its error line leaves out the target name that controllers and servers
    // print.
    auto kvm = run(with(kTftpZhc, {"-m", "kvm"}));
    EXPECT_EQ(kvm.status, FWUP_ERR_OTHER_TARGET_BUSY);
    EXPECT_EQ(kvm.out, "ERROR: Update in progress on other targets.\n");
    // Other targets answer that something else is updating.
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "kvm"}).out, "Update in progress on other targets.\n");
    // The two records are the bind and the initialize of the first update. The three refused
    // commands add none.
    EXPECT_EQ(fwJournal().size(), 2u);
}

TEST_F(Fw, AControllerUpdateOfTheMultiplexerShowsInProgress) {
    // No update was started here. The busy fact alone makes the controller report progress, while
    // the KVM still reads ready, and a bind to the controller is refused with a code of its own.
    sim::setFact("muxobject", "29", "busy", "1");
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "zhc-active"}).out, "Firmware update in progress. Please wait...\n");
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "kvm"}).out, "Ready for firmware update\n");
    auto bind = run(kTftpZhc);
    EXPECT_EQ(bind.status, FWUP_ERR_MUX_BUSY);
}

TEST_F(Fw, StatusListingOfEveryTargetOnTheBladeEnclosure) {
    auto r = run({"fwupdate", "-s", "-m", "all"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string ready = "Ready for firmware update";
    // The groups come in a fixed order: controllers, IOM infrastructure, KVM, then servers by slot
    // number, with 9 before 10 and not sorted as text. Slots 4, 6 and 8 have no line.
    std::string want = line("zhc-active", ready) + line("zhc-standby", ready);
    for (const char *n : {"iominf-1", "iominf-2", "iominf-3"}) want += line(n, ready);
    want += line("kvm", ready);
    for (const char *s : {"1", "2", "3", "5"}) want += line(std::string("server-") + s, ready);
    // In the listing the Kyvra7 text takes the place of a state and the command still succeeds.
    // Asked for alone, the same server gives VELMAR_ERR_NOT_SUPPORTED.
    want += line("server-7", FWUPDATE_KYVRA7_TEXT);
    for (const char *s : {"9", "10"}) want += line(std::string("server-") + s, ready);
    EXPECT_EQ(r.out, want);
    // One slot's status shows the Kyvra7 line with its name too.
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "server-7"}).status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "server-2"}).out, ready + "\n");
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "iominf-2"}).out, ready + "\n");
}

TEST_F(Fw, InventoryCountIsTriedFiveTimesTwoSecondsApart) {
    const int64_t start = sim::clockMs();
    // Four failures are followed by a pause of 2000 ms each, which makes 8000 ms, and the fifth
    // try succeeds.
    sim::setFault("fup_inventorycount", 0x1450, 4);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "all"}).status, VELMAR_OK);
    EXPECT_EQ(sim::clockMs() - start, 8000);
    // With five failures the tries are used up. The clock moves by 10000 ms, from 8000 to 18000,
    // so the pause follows the fifth failure as well.
    sim::setFault("fup_inventorycount", 0x1450, 5);
    // Without -m the default target goes through the same retries as the full listing.
    auto r = run({"fwupdate", "-s"});
    EXPECT_EQ(r.status, 0x1450u);
    EXPECT_EQ(r.out, "ERROR: Unable to retrieve firmware inventory count\n");
    EXPECT_EQ(sim::clockMs() - start, 18000);
}

TEST_F(Fw, TheOtherRunnersAskForTheInventoryCountOnceWithoutAPause) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"fwupdate", "-s", "-m", "kvm"},
                                               {"fwupdate", "-s", "-m", "iominf-1"},
                                               {"fwupdate", "-s", "-m", "server-1"}}) {
        const int64_t start = sim::clockMs();
        // A single failure is enough here, because these runners do not ask again. It is used up
        // by the first call, which is why the second one succeeds with no reset of the fault.
        sim::setFault("fup_inventorycount", 0x1450, 1);
        auto r = run(args);
        EXPECT_EQ(r.status, 0x1450u) << args.back();
        EXPECT_EQ(r.out, "ERROR: Unable to retrieve firmware inventory count\n") << args.back();
        EXPECT_EQ(sim::clockMs() - start, 0) << args.back();
        // The next call finds the count again.
        EXPECT_EQ(run(args).status, VELMAR_OK) << args.back();
    }
}

TEST_F(Fw, ServersBySlotAndByGeneration) {
    // The servers share one initialize record and one log entry, and the log names the group as
    // server modules and not the single slots.
    auto two = run(with(kTftpZhc, {"-m", "server-1", "-m", "server-9"}));
    EXPECT_EQ(two.status, VELMAR_OK);
    EXPECT_EQ(two.out, kInitiated);
    EXPECT_EQ(fwJournal().back(), "initialize server-1 server-9|tftp://192.168.0.10/firmimg.zhc");
    EXPECT_EQ(sim::journalEntries("syslog").back().text,
              "velmar fwupdate started on one or more server modules using image = tftp://192.168.0.10/firmimg.zhc, "
              "sid = " +
                  std::to_string(sid_));
    // The update must be finished before the listing, so that servers 1 and 9 read completed while
    // 3, 5 and 10, which were not updated, read ready.
    sim::advanceClock(100000);
    // Generation mode: every server whose product name names the generation, named status lines.
    auto kyvra6 = run({"fwupdate", "-s", "-m", "server-kyvra6"});
    EXPECT_EQ(kyvra6.status, VELMAR_OK);
    std::string want;
    for (const char *s : {"1", "3", "5", "9", "10"})
        want += line(std::string("server-") + s, std::string(s) == "1" || std::string(s) == "9"
                                                     ? "Firmware update completed."
                                                     : "Ready for firmware update");
    EXPECT_EQ(kyvra6.out, want);
    // The value without a number does not take in the kyvra6 servers. It matches server 2 alone,
    // and its line is still printed with the name.
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "server-kyvra"}).out, line("server-2", "Ready for firmware update"));
    // Server 2 was the one match, so changing its generation leaves the group empty. That is
    // reported as nothing available and not as a wrong value.
    sim::setFact("server", "2", "kyvraGeneration", "11");
    auto none = run({"fwupdate", "-s", "-m", "server-kyvra"});
    EXPECT_EQ(none.status, VELMAR_ERR_NOTHING_AVAILABLE);
    EXPECT_EQ(none.out, "No Kyvra servers found.\n");
}

TEST_F(Fw, RefusedServerValues) {
    auto k7 = run(with(kTftpZhc, {"-m", "server-kyvra7"}));
    EXPECT_EQ(k7.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(k7.out, "ERROR: server-kyvra7: " + std::string(FWUPDATE_KYVRA7_TEXT) + "\n");
    // Server 1 could be updated, but one Kyvra7 in the list refuses the whole command. An
    // extension slot, further down, does not have that effect.
    auto gen7 = run(with(kTftpZhc, {"-m", "server-7", "-m", "server-1"}));
    EXPECT_EQ(gen7.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(gen7.out, "ERROR: server-7: " + std::string(FWUPDATE_KYVRA7_TEXT) + "\n");
    // An empty slot is an invalid module, while the same slot with a server that is not ready is a
    // busy error. The facts set next change slot 4 from the first case to the second.
    auto empty = run(with(kTftpZhc, {"-m", "server-4"}));
    EXPECT_EQ(empty.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(empty.out, "ERROR: Invalid module specified: server-4.\n");
    sim::setFact("server", "4", "present", "1");
    sim::setFact("server", "4", "kyvraNotReady", "1");
    auto notReady = run(with(kTftpZhc, {"-m", "server-4"}));
    EXPECT_EQ(notReady.status, VELMAR_ERR_BUSY);
    EXPECT_EQ(notReady.out, "ERROR: Kyvra in server server-4 is not ready.\n");
    auto twice = run(with(kTftpZhc, {"-m", "server-1", "-m", "Server-1"}));
    EXPECT_EQ(twice.status, VELMAR_ERR_MODULE_LIST);
    EXPECT_EQ(twice.out, kSyntax);
    // An extension slot: slot 3 belongs to the server in slot 2.
    sim::setFact("slot", "3", "masterSlot", "2");
    auto ext = run(with(kTftpZhc, {"-m", "server-3"}));
    EXPECT_EQ(ext.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(ext.out, "ERROR: Server in slot 3 is an extension of the server in slot 2.\n");
    // The result of the last visited target decides whether the update starts.
    auto mixed = run(with(kTftpZhc, {"-m", "server-3", "-m", "server-1"}));
    EXPECT_EQ(mixed.status, VELMAR_OK);
    EXPECT_EQ(mixed.out, "ERROR: Server in slot 3 is an extension of the server in slot 2.\n" + kInitiated);
    // The count covers the whole test, so a record left by any refused command above would raise
    // it.
    EXPECT_EQ(fwJournal().size(), 2u);
}

TEST_F(Fw, AnUploadIsPreparedOnceAndConnectedToEveryServer) {
    writeUpload();
    // -d names kyvra.bin, but the service works with the reserved name fwupd_image.bin. The space
    // is reserved once, under the last server listed, and then each server is connected to it
    // before the one initialize.
    auto r = run({"fwupdate", "-p", "-u", "-d", "kyvra.bin", "-m", "server-1", "-m", "server-2"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kInitiated);
    // The 11 after the URL is the size in bytes of the uploaded text image-bytes, which the
    // reservation has to know in advance.
    EXPECT_EQ(fwJournal(), (std::vector<std::string>{"reserve server-2|file:///fwupd/fwupd_image.bin 11",
                                                     "connect server-1|file:///fwupd/fwupd_image.bin",
                                                     "connect server-2|file:///fwupd/fwupd_image.bin",
                                                     "initialize server-1 server-2|file:///fwupd/fwupd_image.bin"}));
    const std::string moved = sim::hostPath("/fwupd/fwupd_image.bin");
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath("/fwupd/fwimg.tmp")));
    struct stat st {};
    // This is an ASSERT because a failed stat would leave st zeroed and make the mode check below
    // meaningless.
    ASSERT_EQ(::stat(moved.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permissions: read
    // and write for the owner, read for the group.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(fileBytes(moved), "image-bytes");
    // A second upload without a file cannot be sized.
    auto again = run({"fwupdate", "-p", "-u", "-d", "x"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(again.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(again.out, "ERROR: Unable to determine firmware image file size.\n");
}

TEST_F(Fw, AReservationMustNameAFile) {
    writeUpload();
    // The reserved URL has one slash after the scheme, so no path can be taken from it.
    sim::setFact("fwupdate", "limits", "reserveUrl", "file:/fwupd/x.bin");
    auto noSlashes = run({"fwupdate", "-p", "-u", "-d", "x"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(noSlashes.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(noSlashes.out, "ERROR: Invalid URL specified.\n");
    // This URL has its two slashes, but no further slash separates a file name from what follows
    // them.
    sim::setFact("fwupdate", "limits", "reserveUrl", "file://fwupd");
    EXPECT_EQ(run({"fwupdate", "-p", "-u", "-d", "x"}, VELMAR_IF_REMOTE).out,
              "ERROR: Unable to locate firmware image file in specified path.\n");
    // The upload is larger than 4 bytes, so the reservation itself fails. The URL without a file
    // name is still set, but the code never gets as far as reading it.
    sim::setFact("fwupdate", "limits", "maxImageBytes", "4");
    auto big = run({"fwupdate", "-p", "-u", "-d", "x"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(big.status, 0x1430u);
    EXPECT_EQ(big.out, "ERROR: Failed to reserve space for firmware image\n");
    // The upload has to survive every failure here. If one had moved or deleted it, the next
    // command would have stopped at the file size.
    EXPECT_TRUE(std::filesystem::exists(sim::hostPath("/fwupd/fwimg.tmp")));
}

TEST_F(Fw, RemoteHostUploadUpdatesTheActiveController) {
    // The image placed by hand, and the image that -d names, which the host uploads as the service does (each on
    // a chassis of its own).
    enum class Route { kPlaced, kNamed, kNamedWithPath };
    for (const Route route : {Route::kPlaced, Route::kNamed, Route::kNamedWithPath}) {
        open("blade");
        const std::string local = dir_ + "/firmimg.zhc";
        // The stream is a temporary that closes at the end of this statement, so the image is
        // complete on disk before the client starts.
        std::ofstream(local, std::ios::binary) << "zhc image";
        std::vector<std::string> line = {"-u", "root", "fwupdate", "-p", "-u", "-d", "firmimg.zhc"};
        if (route == Route::kPlaced) {
            // Nothing here creates other.zhc. The image arrives through --upload, which goes in
            // front of fwupdate because it is an option of the client and not of the command.
            line.back() = "other.zhc";
            line.insert(line.begin() + 2, {"--upload", local + "=/fwupd/fwimg.tmp"});
        } else if (route == Route::kNamedWithPath) {
            line.back() = local;
        }
        SCOPED_TRACE(line.back());
        vtest::ProgramSetup setup;
        setup.env = {"VELMAR_PASSWORD=zhc-admin"};
        // With this working directory the bare name firmimg.zhc finds the local image. The route
        // with a path passes the full name instead.
        setup.cwd = dir_;
        const vtest::ProgramRun r = launch("velmar-remote", line, setup);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(
            r.out,
            "Firmware update has been initiated.  This update process may take\nseveral minutes to complete.\r\n");
        const std::vector<std::string> journal = fwJournal();
        // back() on an empty vector is undefined, so the test stops here if nothing was recorded.
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back(), "initialize zhc-active|file:///fwupd/fwupd_image.bin");
        EXPECT_EQ(fileBytes(sim::hostPath("/fwupd/fwupd_image.bin")), "zhc image");
        EXPECT_FALSE(std::filesystem::exists(sim::hostPath("/fwupd/fwimg.tmp")));
        if (route != Route::kNamed) continue;
        // An image the client does not hold: the host says so, and the command does not run.
        const size_t records = fwJournal().size();
        const vtest::ProgramRun missing = launch("velmar-remote", {"fwupdate", "-p", "-u", "-d", "nothere.zhc"}, setup);
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_EQ(missing.err, "velmar-remote: cannot upload nothere.zhc: No such file or directory\n");
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(fwJournal().size(), records);
    }
}

TEST_F(Fw, FtpCredentialsReachNoTraceLogArgumentOrStore) {
    const std::string user = "ftpuser7", password = "Pa55-w0rd!";
    // -f takes the host, the user and the password as three values in a row. The URL built from
    // them holds just the host and the path, in the journal and in the log.
    auto r = run({"fwupdate", "-f", "192.168.0.10", user, password, "-d", "images/firmimg.zhc", "-m", "zhc-active"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kInitiated);
    EXPECT_EQ(fwJournal().back(), "initialize zhc-active|ftp://192.168.0.10/images/firmimg.zhc");
    EXPECT_NE(sim::journalEntries("syslog").back().text.find("image = ftp://192.168.0.10/images/firmimg.zhc,"),
              std::string::npos);
    for (const auto &e : sim::journalEntries("")) {
        EXPECT_EQ((e.text + e.detail).find(password), std::string::npos) << e.kind << ": " << e.text;
        EXPECT_EQ((e.text + e.detail).find(user), std::string::npos) << e.kind << ": " << e.text;
    }
    // The store is closed before its files are read, so that its contents have been written out.
    // The -wal file is SQLite's write-ahead log, which can hold data the main file does not have
    // yet. If it is gone after the close, it reads as empty.
    sim::close();
    for (const char *suffix : {"", "-wal"}) {
        const std::string bytes = fileBytes(dir_ + "/chassis.db" + suffix);
        EXPECT_EQ(bytes.find(password), std::string::npos) << suffix;
        EXPECT_EQ(bytes.find(user), std::string::npos) << suffix;
    }
}

TEST_F(Fw, IomInfrastructureUpdatesFromTheLocalImageServer) {
    // -u without -g or -f is enough for this target: the image comes from the chassis itself by
    // TFTP on the loopback address, and no -a or -d is needed.
    auto r = run({"fwupdate", "-u", "-m", "iominf-2"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kInitiated);
    EXPECT_EQ(fwJournal(), (std::vector<std::string>{"bind iominf-2|tftp://127.0.0.1/iominf",
                                                     "initialize iominf-2|tftp://127.0.0.1/iominf"}));
    EXPECT_EQ(sim::journalEntries("syslog").back().text,
              "velmar fwupdate started on one or more iom inf modules using image = tftp://127.0.0.1/iominf, sid = " +
                  std::to_string(sid_));
    // The status listing shows iominf-3 as ready, so the module is known. The update looks for it
    // in the inventory of modules that need one and does not find it there.
    auto notNeeded = run({"fwupdate", "-u", "-m", "iominf-3"});
    EXPECT_EQ(notNeeded.status, VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(notNeeded.out,
              "ERROR: 'iominf-3' not listed in inventory (slot is empty or FW update is not required)\n");
    EXPECT_EQ(run({"fwupdate", "-u", "-m", "iominf-7"}).out, kSyntax);
    sim::setFact("iom", "1", "iomBypassModeIsEnabled", "1");
    auto secure = run({"fwupdate", "-u", "-m", "iominf-1"});
    EXPECT_EQ(secure.status, VELMAR_ERR_IOM_SECURE_MODE);
    EXPECT_EQ(secure.out,
              "ERROR: The specified operation is not supported when IO Module is functioning in Secure mode.\n");
    // Mode 1 is refused with an error. Mode 2 succeeds but prints nothing and starts nothing,
    // which the journal still holding two records confirms.
    sim::setFact("iom", "1", "iomBypassModeIsEnabled", "2");
    auto other = run({"fwupdate", "-u", "-m", "iominf-1"});
    EXPECT_EQ(other.status, VELMAR_OK);
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(fwJournal().size(), 2u);
}

TEST_F(Fw, KvmAndDefaultTargetsNeedAnAction) {
    // A target without an action fails with no text at all, and so does -u alone for the default
    // target.
    auto kvm = run({"fwupdate", "-m", "kvm"});
    EXPECT_EQ(kvm.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(kvm.out, "");
    EXPECT_EQ(run({"fwupdate", "-u"}).status, VELMAR_ERR_FAILED);
    auto st = run({"fwupdate", "-s", "-m", "kvm"});
    EXPECT_EQ(st.status, VELMAR_OK);
    EXPECT_EQ(st.out, "Ready for firmware update\n");
    ASSERT_EQ(run(with(kTftpZhc, {"-m", "kvm"})).status, VELMAR_OK);
    EXPECT_EQ(fwJournal().back(), "initialize kvm|tftp://192.168.0.10/firmimg.zhc");
    EXPECT_EQ(sim::journalEntries("syslog").back().text,
              "velmar fwupdate started using image = tftp://192.168.0.10/firmimg.zhc, sid = " + std::to_string(sid_));
    // The facts are set after the update has started and still apply, so the state is worked out
    // when it is asked for. With no transfer time, 10000 ms covers the verification and the
    // image's failure state shows.
    sim::setFact("fwupdate", "timing", "transferMs", "0");
    sim::setFact("fwimage", "firmimg.zhc", "failState", "0x90000000");
    sim::advanceClock(10000);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "kvm"}).out, "Image not recognized.\n");
}

TEST_F(FwSled, ServerTargetsOfOtherFamiliesPrintNothing) {
    auto r = run({"fwupdate", "-s", "-m", "all"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, line("zhc-active", "Ready for firmware update") + line("iominf-1", "Ready for firmware update") +
                         line("main-board", "Ready for firmware update"));
    // The listing has no server or KVM line on this chassis, and naming either target gives the
    // syntax text.
    EXPECT_EQ(run(with(kTftpZhc, {"-m", "server-1"})).out, kSyntax);
    EXPECT_EQ(run(with(kTftpZhc, {"-m", "kvm"})).out, kSyntax);
}

// A controller's update is in flight until the end of its timeline on the simulated clock: a changeover is refused
// as the firmware update in progress until then, for either controller and for an image that fails as well.
TEST_F(Fw, AChangeoverIsRefusedWhileAControllerUpdateIsInFlight) {
    // junk.zhc is served like a real image, so its update starts normally and fails only once it
    // has been verified.
    sim::setFact("tftp", "192.168.0.10|junk.zhc", "content", "no version line");
    // 120000 ms is 20000 for the transfer, 10000 for verification, 60000 for writing and 30000 for
    // the reset. The unrecognized image stops after the first two, at 30000 ms.
    const struct {
        const char *target;
        bool recognized;
        int64_t lasts; // transfer, verification, writing and reset; an image not recognized ends verified
    } cases[] = {{"zhc-standby", true, 120000}, {"zhc-active", true, 120000}, {"zhc-standby", false, 30000}};
    for (const auto &c : cases) {
        // An image of the version the controllers have, so that they still match once it is written.
        serveImage("192.168.0.10", "same.zhc", sim::factOr("zhcunit", "1", "fwVersion", ""));
        const std::vector<std::string> update = {
            "fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", c.recognized ? "same.zhc" : "junk.zhc", "-m", c.target};
        ASSERT_EQ(run(update).status, VELMAR_OK) << c.target;
        const int64_t start = sim::clockMs();
        // The checks fall at the start, halfway and one millisecond before the end: 0, 60000 and
        // 119999 ms for a good image, 0, 15000 and 29999 ms for the bad one.
        for (const int64_t at : {int64_t{0}, c.lasts / 2, c.lasts - 1}) {
            // The step is worked out from the start time and the current clock, so time that a
            // refused command might use does not shift the next check.
            sim::advanceClock(start + at - sim::clockMs());
            const vtest::Result refused = run({"zhcchangeover"});
            EXPECT_EQ(refused.status, VELMAR_ERR_BUSY) << c.target << " at " << at;
            EXPECT_EQ(refused.out, "ERROR: Firmware update is in progress.\n") << c.target << " at " << at;
        }
        // This last millisecond reaches the end exactly, so the changeover is allowed at the limit
        // itself. The chassis is shared by the cases, so each update has to be over before the
        // next one starts.
        sim::advanceClock(1);
        const vtest::Result done = run({"zhcchangeover"});
        EXPECT_EQ(done.status, VELMAR_OK) << c.target;
        EXPECT_EQ(done.out, "The ZHC failover performed successfully\n") << c.target;
    }
}
