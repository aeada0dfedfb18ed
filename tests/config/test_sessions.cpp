// getssninfo and closessn over the session manager's real sessions.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "security_helpers.h"
#include "session_mgr.h"
#include "store.h"

using vtest::Chassis;

namespace {

// Hashes the decimal text of the session number with the session manager's own ssn_hashsidstr, so
// the expectations hold for whatever key the chassis carries. The check inside is an EXPECT
// because an ASSERT needs a function that returns void.
std::string shownId(uint32_t sid) {
    char id[128];
    EXPECT_EQ(ssn_hashsidstr(id, sizeof id, std::to_string(sid).c_str()), 0u);
    return id;
}

// Login times become the epoch so that listings can be compared byte for byte.
void freezeLoginTimes() { ASSERT_TRUE(sim::exec("UPDATE sessions SET started=0")); }

// Reads the store directly instead of parsing a listing, so the closessn tests do not depend on
// getssninfo. The ascending order lets a result be compared with a vector literal.
std::vector<uint32_t> liveSessions() {
    std::vector<uint32_t> out;
    sim::Stmt s("SELECT sid FROM sessions ORDER BY sid");
    while (s.step()) out.push_back(static_cast<uint32_t>(s.integer(0)));
    return out;
}

// Takes the lowest session number. front() on an empty vector is undefined, so call this while a
// session is still stored, and before the test closes the seeded one.
uint32_t guiSession() { return liveSessions().front(); } // seeded with the chassis, before the test's login

} // namespace

TEST_F(Chassis, GetssninfoListsTheSeededAndTheOwnSession) {
    // The update touches just the rows present now, so it has to follow the logins and precede the
    // listing.
    freezeLoginTimes();
    const std::string gui = shownId(guiSession()), own = shownId(sid_);
    auto r = run({"getssninfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // A shown id has five digits and the SSNID column is six wide, so padding to 6 adds one blank.
    // Text already at the width is returned unchanged.
    auto pad = [](std::string s, size_t w) { return s.size() < w ? s + std::string(w - s.size(), ' ') : s; };
    const std::string expected = "SSNID Type   User   IP Address  Login Date/Time    \n" + pad(gui, 6) +
                                 "GUI    root   192.0.2.50  01/01/1970 00:00:00\n" + pad(own, 6) +
                                 "SSH    root   N/A         01/01/1970 00:00:00\n";
    EXPECT_EQ(r.out, expected);

    // With -A the heading disappears and a backslash precedes each column, while the widths stay
    // the same. The user "*" lists both sessions, as leaving out -u does.
    auto bare = run({"getssninfo", "-A", "-u", "*"});
    EXPECT_EQ(bare.status, VELMAR_OK);
    EXPECT_EQ(bare.out, "\\" + pad(gui, 6) + "\\GUI    \\root   \\192.0.2.50  \\01/01/1970 00:00:00\n\\" + pad(own, 6) +
                            "\\SSH    \\root   \\N/A         \\01/01/1970 00:00:00\n");
}

// The shown id is the first four bytes of the HMAC-SHA256 of the id's text under the chassis's key, as a number of
// 10000 to 99999: libcrypto's HMAC gives the same for keys shorter than the digest's block, as long as it and longer.
TEST_F(Chassis, ShownSessionIdIsTheKeyedHashOfTheId) {
    // SHA-256 works on blocks of 64 bytes. HMAC fills shorter keys with zeros and first hashes
    // keys longer than a block, so 64 and 65 sit on either side of that switch.
    for (const size_t keyLen : {size_t{1}, size_t{32}, size_t{64}, size_t{65}, size_t{131}}) {
        std::string key(keyLen, '\0');
        // The bytes run 0xA0, 0xA7, 0xAE and so on, and wrap at i = 14, where 0x102 becomes 0x02.
        // Values above 0x7F are included, which a signed char would turn negative.
        for (size_t i = 0; i < keyLen; ++i) key[i] = static_cast<char>(0xA0 + i * 7);
        ASSERT_TRUE(sim::Stmt("INSERT OR REPLACE INTO meta(key, value) VALUES('ssn_hash_key', ?1)").bind(1, key).run());
        sim::close(); // the key is read once per connection
        // 4294967295 is the largest 32-bit session number.
        for (const char *sid : {"1", "42", "4294967295", ""}) {
            unsigned char mac[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            ASSERT_NE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                           reinterpret_cast<const unsigned char *>(sid), std::strlen(sid), mac, &len),
                      nullptr);
            // The bytes are joined most significant first. They are widened to uint32_t before
            // shifting because an unsigned char promotes to int, where a shift by 24 could reach
            // the sign bit. For example, 00 01 5F 90 gives 90000, whose remainder by 90000 is 0,
            // so the shown id is 10000.
            const uint32_t v = (uint32_t{mac[0]} << 24 | uint32_t{mac[1]} << 16 | uint32_t{mac[2]} << 8 | mac[3]);
            char id[16];
            ASSERT_EQ(ssn_hashsidstr(id, sizeof id, sid), 0u);
            EXPECT_EQ(std::string(id), std::to_string(v % 90000u + 10000u)) << "key of " << keyLen << ", id " << sid;
        }
    }
}

TEST_F(Chassis, GetssninfoWidensForRemoteSessionsAndLongNamesAlsoWhenFiltering) {
    uint32_t sid = 0, priv = 0;
    ASSERT_EQ(ssn_login("operator", "zhc-operator", "2001:db8::1234:5678", &sid, &priv), 0u);
    // Runs after the remote login so that the new row gets the fixed time too; the -A line below
    // is compared whole.
    freezeLoginTimes();
    // The filter leaves out the operator's row, but the column widths still come from all
    // sessions, so the heading is as wide as it would be unfiltered.
    auto r = run({"getssninfo", "-u", "root"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Type 14 wide (a remote session exists), User 9 ("operator" + 1), IP 20 (the IPv6 address + 1).
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "SSNID Type          User     IP Address          Login Date/Time    ");
    EXPECT_EQ(r.out.find("operator"), std::string::npos);
    auto op = run({"getssninfo", "-u", "operator", "-A"});
    EXPECT_EQ(op.out,
              "\\" + shownId(sid) + " \\Remote Velmar \\operator \\2001:db8::1234:5678 \\01/01/1970 00:00:00\n");
}

TEST_F(Chassis, GetssninfoErrors) {
    auto nobody = run({"getssninfo", "-u", "nobody"});
    EXPECT_EQ(nobody.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(nobody.out, "ERROR: No active sessions currently exist for the specified user.\n");

    // A name of 256 characters gets its own status and message instead of the answer for a user
    // without sessions.
    auto longName = run({"getssninfo", "-u", std::string(256, 'a')});
    EXPECT_EQ(longName.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(longName.out, "ERROR: Specified user name is too long.\n");

    EXPECT_EQ(run({"getssninfo", "-x"}).status, VELMAR_ERR_SYNTAX);

    // This code from the session lookup is translated to the privilege status and message, whereas
    // 0x2E05 below comes back unchanged as the command's status.
    sim::setFault("SESSION.SessionInfo.get", 0x2018, 1);
    auto refused = run({"getssninfo"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");

    // The count of 2 lets the fault hit both the plain run and the filtered run that follows.
    sim::setFault("SESSION.SessionInfo.get", 0x2E05, 2);
    auto broken = run({"getssninfo"});
    EXPECT_EQ(broken.status, 0x2E05u);
    EXPECT_EQ(broken.out, "ERROR: Unable to perform requested operation.\n");
    // With -u the same fault is reported as VELMAR_ERR_FAILED, not as the raw 0x2E05.
    EXPECT_EQ(run({"getssninfo", "-u", "root"}).status, VELMAR_ERR_FAILED);
    bool logged = false;
    // Searches the whole journal because other entries may stand before or after the expected one.
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar getssninfo failed, STATUS = 0x2E05";
    EXPECT_TRUE(logged);
}

TEST_F(Chassis, ClosessnSyntaxAndRights) {
    // The choices -a, -u and -i exclude one another, and "*", which getssninfo accepts as a user,
    // is refused here.
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{{"closessn"},
                                                                                       {"closessn", "-a", "-u", "root"},
                                                                                       {"closessn", "-u", "*"},
                                                                                       {"closessn", "-a", "-i", "1"},
                                                                                       {"closessn", "-q"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.size();
        EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
    }
    loginAs("operator");
    auto r = run({"closessn", "-a"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // The three are the seeded web session, the fixture's login and the operator's new one.
    EXPECT_EQ(liveSessions().size(), 3u); // nothing was closed
}

TEST_F(Chassis, ClosessnAllClosesEveryOtherSessionOnly) {
    uint32_t other = 0, priv = 0;
    // Gives -a a second target of another user beside the seeded session, so the test shows that
    // closing is not limited to the caller's user.
    ASSERT_EQ(ssn_open_local("operator", &other, &priv), 0u);
    auto r = run({"closessn", "-a"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Session(s) successfully closed\n");
    EXPECT_EQ(liveSessions(), std::vector<uint32_t>{sid_});

    // The caller's session is the last one left and does not count as a target, so a repeated -a
    // fails instead of reporting success.
    auto again = run({"closessn", "-a"});
    EXPECT_EQ(again.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(again.out, "ERROR: Unable to find any session to close.\n");
}

TEST_F(Chassis, ClosessnByUserSparesTheCallersOwnSession) {
    // No session of operator is open in this test, so the search ends in the error that names the
    // user.
    auto onlyOwn = run({"closessn", "-u", "operator"});
    EXPECT_EQ(onlyOwn.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(onlyOwn.out, "ERROR: Unable to find session for user operator from current session list.\n");

    auto root = run({"closessn", "-u", "root"}); // closes the seeded web session of root, not this one
    EXPECT_EQ(root.status, VELMAR_OK);
    EXPECT_EQ(liveSessions(), std::vector<uint32_t>{sid_});
    // Root still has the calling session, yet the answer is the same as for a user without
    // sessions.
    EXPECT_EQ(run({"closessn", "-u", "root"}).out,
              "ERROR: Unable to find session for user root from current session list.\n");
}

TEST_F(Chassis, ClosessnByShownId) {
    const uint32_t gui = guiSession();
    // Naming the calling session by id gets a refusal of its own, unlike -u and -a, which pass
    // over it.
    auto own = run({"closessn", "-i", shownId(sid_)});
    EXPECT_EQ(own.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(own.out, "ERROR: Closing the executing session is not permitted.\n");

    const std::string number = std::to_string(gui);
    // The stored number must not work in place of the shown id. If both happened to be equal, the
    // command would rightly close the session, so the check is skipped then.
    if (number != shownId(gui)) {
        auto raw = run({"closessn", "-i", number});
        EXPECT_EQ(raw.status, VELMAR_ERR_FAILED);
        EXPECT_EQ(raw.out, "ERROR: Unable to find session ID " + number + " from current session list.\n");
    }
    auto closed = run({"closessn", "-i", shownId(gui)});
    EXPECT_EQ(closed.status, VELMAR_OK);
    EXPECT_EQ(closed.out, "Session(s) successfully closed\n");
    EXPECT_EQ(liveSessions(), std::vector<uint32_t>{sid_});
}

TEST_F(Chassis, HostsShowTheirOwnSessions) {
    // Removes the fixture's login as well, so the rows found below come from the host programs'
    // own sessions.
    ASSERT_TRUE(sim::exec("DELETE FROM sessions"));
    auto local = runProgram("velmar", {"getssninfo", "-A"});
    EXPECT_EQ(local.status, VELMAR_OK);
    EXPECT_NE(local.out.find("\\SSH    \\root"), std::string::npos) << local.out;
    // The password travels in the environment, and the address given with --client-addr must
    // appear in the IP column.
    auto remote = runProgram("velmar-remote", {"-u", "operator", "--client-addr", "198.51.100.7", "getssninfo", "-A"},
                             {"VELMAR_PASSWORD=zhc-operator"});
    EXPECT_EQ(remote.status, VELMAR_OK);
    EXPECT_NE(remote.out.find("\\Remote Velmar \\operator \\198.51.100.7"), std::string::npos) << remote.out;
    // Each host closes its session when its command line has run.
    EXPECT_TRUE(liveSessions().empty());
}
