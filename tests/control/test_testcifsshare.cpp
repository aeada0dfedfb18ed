// Network share test: options, length limits, mount and unmount outcomes.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "fixture.h"
#include "store.h"

using vtest::Chassis;

namespace {
// The one refusal text for a malformed command line; it has no word about which option was wrong.
const std::string kZul917 = "ERROR: ZUL917 : The syntax of the specified command is not correct.\n"
                            "       See the command help text. To see the help text, run\n"
                            "       \"velmar help <subcommand>\"\n";
}

TEST_F(Chassis, TestCifsShareNeedsAllThreeOptions) {
    // The first three lists lack -l, -u and -p in that order, and the fourth has an unknown option
    // and none of the three.
    for (std::vector<std::string> words : {std::vector<std::string>{"testcifsshare", "-u", "a", "-p", "b"},
                                           {"testcifsshare", "-p", "b", "-l", "//h/s"},
                                           {"testcifsshare", "-u", "a", "-l", "//h/s"},
                                           {"testcifsshare", "-x"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(r.out, kZul917);
    }
}

TEST_F(Chassis, TestCifsShareLengthLimits) {
    const std::string user256(256, 'u'), user257(257, 'u');
    // The prefix //host/ has 7 characters, so 7 + 248 makes 255, the longest location accepted,
    // and one more s makes 256, the shortest refused. A user name may be one longer: 256 passes
    // and 257 fails.
    const std::string loc255 = "//host/" + std::string(248, 's'), loc256 = loc255 + "s";
    EXPECT_EQ(run({"testcifsshare", "-u", user256, "-p", "pw", "-l", loc255}).status, VELMAR_OK);
    // Both values are over their limits and both messages are expected, user name first, so the
    // command must not stop at its first error.
    auto both = run({"testcifsshare", "-u", user257, "-p", "pw", "-l", loc256});
    EXPECT_EQ(both.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(both.out, "ERROR: Specified user name is too long.\n"
                        "ERROR: The location parameter is too long.\n Try the same command with a shorter path\n"
                        " (specified with the -l parameter) which is less than\n 256 characters in length.\n");
}

TEST_F(Chassis, TestCifsShareMountsUnmountsAndCleansUp) {
    auto ok = run({"testcifsshare", "-u", "CORP/alice", "-p", "s3cret", "-l", "//10.1.2.3/share"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "CIFS Share test successfull.\n");
    // The mount directory carries the session id that the fixture's login left in sid_. The later
    // runs use the same session and so the same path.
    const std::string mp = "/tmp/test_mntpt_" + std::to_string(sid_);
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath(mp)));
    bool unmounted = false;
    for (const auto &e : sim::journalEntries("runner")) {
        // A runner entry keeps its argument list as compact JSON text, so the expected list is
        // dumped the same way and compared whole.
        if (e.detail == nlohmann::json(std::vector<std::string>{"umount", "-l", mp}).dump()) unmounted = true;
        EXPECT_EQ(e.detail.find("s3cret"), std::string::npos);
    }
    EXPECT_TRUE(unmounted);
    for (const auto &e : sim::journalEntries("trace")) EXPECT_EQ(e.text.find("s3cret"), std::string::npos);

    sim::setFact("host", "10.9.9.9", "reachable", "0");
    auto down = run({"testcifsshare", "-u", "alice", "-p", "pw", "-l", "//10.9.9.9/share"});
    EXPECT_EQ(down.status, 0x101u);
    EXPECT_EQ(down.out, "ERROR: ZUL0904 : The remote file location is not accessible or reachable.\n");
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath(mp)));

    // The first host is used again, since the unreachable fact covers only the second; here the
    // umount program fails, which has a status and message of its own.
    sim::setFault("exec:/bin/umount", 1, 1);
    auto stuck = run({"testcifsshare", "-u", "alice", "-p", "pw", "-l", "//10.1.2.3/share"});
    EXPECT_EQ(stuck.status, 0x102u);
    EXPECT_EQ(stuck.out, "ERROR: Unable to unmount CIFS share mounted with current SMB version.\n");
}
