// Share-mount helper through the simulated command runner.
#include <sys/stat.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "fixture.h"
#include "os_svc.h"
#include "store.h"
#include "velmar_mount.h"

using vtest::Chassis;

namespace {

// Exercises mounting a share by its side effects: each test calls mount_utility, isIPup or
// cifsLocationNoIpv6Brackets, then checks the programs run, the return value and the directory.
// The simulated runner journals each program as a JSON argument vector, and the helper here
// returns those vectors in order, so for a mount calls[0] is mkdir, then come the pings, then
// mount. Facts set before the call decide which hosts answer and which mounts fail.
std::vector<std::vector<std::string>> runnerCalls() {
    std::vector<std::vector<std::string>> out;
    // An entry whose detail is the bare word "line" holds no argument vector, and json::parse
    // would throw on it.
    for (const auto &e : sim::journalEntries("runner"))
        if (e.detail != "line") out.push_back(nlohmann::json::parse(e.detail).get<std::vector<std::string>>());
    return out;
}

bool controllerDirExists(const char *path) { return std::filesystem::is_directory(sim::hostPath(path)); }

} // namespace

TEST_F(Chassis, NfsMountPingsThenMounts) {
    EXPECT_EQ(mount_utility("filer.example:/exports/logs", nullptr, nullptr, "/tmp/vqlogmount"), 1);
    auto calls = runnerCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"mkdir", "-p", "/tmp/vqlogmount"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"ping", "-c", "2", "filer.example"}));
    EXPECT_EQ(calls[2], (std::vector<std::string>{"mount", "-t", "nfs", "filer.example:/exports/logs",
                                                  "/tmp/vqlogmount", "-o", "nolock,soft,tcp"}));
    EXPECT_TRUE(controllerDirExists("/tmp/vqlogmount"));
    EXPECT_EQ(sim::factOr("mount", "/tmp/vqlogmount", "location", ""), "filer.example:/exports/logs");
}

TEST_F(Chassis, TheHostIsToldFromTheShareGrammar) {
    // Short host names and IPv4 addresses ping with ping; a host holding ":" is an IPv6 address.
    const struct {
        const char *location;
        // 1 reads the location as host:/path, 0 as //host/share. In "fd00::7:/exports/a" the host
        // therefore ends at the colon before the slash, not at the first one.
        int nfs;
        std::vector<std::string> ping;
    } cases[] = {
        {"nas1:/exp", 1, {"ping", "-c", "2", "nas1"}},
        {"10.0.0.5:/exports/a", 1, {"ping", "-c", "2", "10.0.0.5"}},
        {"fd00::7:/exports/a", 1, {"ping6", "-c", "2", "fd00::7"}},
        {"[fd00::7]:/exports/a", 1, {"ping6", "-c", "2", "[fd00::7]"}},
        {"//nas1/share", 0, {"ping", "-c", "2", "nas1"}},
        {"//fd00::9/share", 0, {"ping6", "-c", "2", "fd00::9"}},
    };
    for (const auto &c : cases) {
        // Emptying the journal leaves each case with its own ping alone, so the count of one below
        // holds.
        ASSERT_TRUE(sim::exec("DELETE FROM journal"));
        // 0 means the host answered, although the name reads like a yes-or-no question.
        EXPECT_EQ(isIPup(c.location, c.nfs), 0) << c.location;
        const auto calls = runnerCalls();
        ASSERT_EQ(calls.size(), 1u) << c.location;
        EXPECT_EQ(calls[0], c.ping) << c.location;
    }
}

TEST_F(Chassis, CifsPasswordNeverTravelsOnAnArgumentVector) {
    char user[] = "CORP/alice";
    EXPECT_EQ(mount_utility("//10.1.2.3/share", user, "s3cret", "/tmp/cifs"), 1);
    auto calls = runnerCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"ping", "-c", "2", "10.1.2.3"}));
    const auto &mount = calls[2];
    ASSERT_EQ(mount.size(), 5u);
    EXPECT_EQ(mount[0], "mount");
    EXPECT_EQ(mount[3], "//10.1.2.3/share");
    EXPECT_EQ(mount[4], "/tmp/cifs");
    EXPECT_EQ(mount[2].find("s3cret"), std::string::npos);
    // rfind with position 0 tests for a prefix. The 12 used further down is the length of
    // "credentials=", so "credentials=/tmp/x,noperm" yields "/tmp/x".
    EXPECT_EQ(mount[2].rfind("credentials=/tmp/", 0), 0u);
    EXPECT_NE(mount[2].find(",noperm,vers=2.0"), std::string::npos);
    // The credentials file is gone after the mount; no journal line holds the secret.
    const std::string credFile = mount[2].substr(12, mount[2].find(',') - 12);
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath(credFile)));
    for (const auto &e : sim::journalEntries(""))
        EXPECT_EQ((e.text + e.detail).find("s3cret"), std::string::npos) << e.kind << " " << e.text;
}

TEST_F(Chassis, CifsRefusals) {
    char user[] = "alice";
    char trailing[] = "CORP/";
    // Missing credentials: nothing mounted, the directory stays.
    EXPECT_EQ(mount_utility("//host/share", nullptr, "pw", "/tmp/m1"), 0);
    EXPECT_TRUE(controllerDirExists("/tmp/m1"));
    // A comma in the password runs no mount program and removes the directory.
    EXPECT_EQ(mount_utility("//host/share", user, "p,w", "/tmp/m2"), 0);
    // The journal still holds the calls for /tmp/m1, so this covers both refusals so far.
    for (const auto &c : runnerCalls()) EXPECT_NE(c[0], std::string("mount"));
    EXPECT_FALSE(controllerDirExists("/tmp/m2"));
    // "CORP/" has a domain but no user after the slash, which is refused like absent credentials.
    EXPECT_EQ(mount_utility("//host/share", trailing, "pw", "/tmp/m3"), 0);
    // A local path is no location.
    EXPECT_EQ(mount_utility("/local/path", user, "pw", "/tmp/m4"), 0);
    EXPECT_FALSE(controllerDirExists("/tmp/m4"));
}

TEST_F(Chassis, CifsBracketedIpv6HostIsRetriedWithoutBrackets) {
    // Only the bracketed spelling is marked unreachable. The first ping6 fails, the second without
    // brackets succeeds, and the mount still gets the location as it was given.
    ASSERT_TRUE(sim::setFact("host", "[fd00::5]", "reachable", "0"));
    char user[] = "alice";
    EXPECT_EQ(mount_utility("//[fd00::5]/share", user, "pw", "/tmp/v6"), 1);
    auto calls = runnerCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"ping6", "-c", "2", "[fd00::5]"}));
    EXPECT_EQ(calls[2], (std::vector<std::string>{"ping6", "-c", "2", "fd00::5"}));
    EXPECT_EQ(calls[3][3], "//[fd00::5]/share");
    // The caller supplies the room for the result; the longer one here takes 15 characters and the
    // terminator.
    char out[64];
    EXPECT_STREQ(cifsLocationNoIpv6Brackets("//[fd00::5]/share", out), "//fd00::5/share");
    EXPECT_STREQ(cifsLocationNoIpv6Brackets("//host/share", out), "//host/share");
}

TEST_F(Chassis, FailedMountTriesTwiceAndCleansUp) {
    // The simulated mount program now ends with status 32 for this share, on the second try as
    // well as the first.
    ASSERT_TRUE(sim::setFact("share", "//host/share", "mountStatus", "32"));
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "x")); // unreadable as a number -> 0
    char user[] = "alice";
    EXPECT_EQ(mount_utility("//host/share", user, "pw", "/tmp/fail"), 0);
    int mounts = 0;
    for (const auto &c : runnerCalls()) mounts += c[0] == "mount";
    EXPECT_EQ(mounts, 2);
    EXPECT_FALSE(controllerDirExists("/tmp/fail"));
    // The name alone means nothing: a host without a "reachable" fact answers. Only after the fact
    // is set to 0 does the same call give 13.
    EXPECT_EQ(isIPup("//unreachable/share", 0), 0);
    ASSERT_TRUE(sim::setFact("host", "unreachable", "reachable", "0"));
    EXPECT_EQ(isIPup("//unreachable/share", 0), 13);
    // Without a colon there is no NFS host to take from the text, and the result is the same 13 as
    // for a silent host.
    EXPECT_EQ(isIPup("noport", 1), 13);
}
