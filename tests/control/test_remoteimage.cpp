// Remote media: the word parser, the status table, the request block and where it goes, the states of the
// servers' virtual media over the simulated clock, the share forms and credentials that are refused, the
// first failure of several servers and the rights.
#include <cstddef>
#include <cstring>

#include <nlohmann/json.hpp>

#include "blade_mgr.h"
#include "fixture.h"
#include "media_state.h"
#include "session_rights.h"
#include "store.h"

using vtest::Chassis;

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kHeader = "<Slot>  <Name>           <Model>         <Power State>  <Connected>\n";
// The text starts with the colon because the tests put "Server-<n>" in front of it, one line for
// each server that accepted the request.
const std::string kStarted =
    ": Remote image operation initiated successfully. Check connection status with remoteimage -s.\n";
const std::string kImage = "//10.1.2.3/isos/boot.iso";

// Puts the command name in front, so a test lists just the options; an empty list gives the bare
// command.
std::vector<std::string> words(std::initializer_list<const char *> rest) {
    std::vector<std::string> w = {"remoteimage"};
    w.insert(w.end(), rest.begin(), rest.end());
    return w;
}

// Builds a full request with user, password and path as separate words, so blanks, quotes or line
// breaks in them reach the command's own checks unchanged. The target "-a" is passed alone; any
// other target becomes the value of -m.
std::vector<std::string> attach(const char *action, const char *target, const std::string &user,
                                const std::string &password, const std::string &path) {
    std::vector<std::string> w = {"remoteimage", action};
    if (std::string(target) == "-a") w.push_back("-a");
    else w.insert(w.end(), {"-m", target});
    w.insert(w.end(), {"-u", user, "-p", password, "-l", path});
    return w;
}

// The requests the servers received since seq, as the blade manager recorded them.
std::vector<nlohmann::json> requests(int64_t after = 0) {
    // The event journal also holds other events, so entries are picked by their exact text. The
    // default of 0 takes the whole journal; a number from lastEvent() limits the result to what a
    // later command sent.
    std::vector<nlohmann::json> out;
    for (const auto &e : sim::journalEntries("event", after))
        if (e.text == "remote image request") out.push_back(nlohmann::json::parse(e.detail));
    return out;
}

// Returns 0 for an empty journal, which requests() takes as the start, so the two can be combined
// at any time.
int64_t lastEvent() {
    const auto all = sim::journalEntries("event");
    return all.empty() ? 0 : all.back().seq;
}

std::vector<std::string> locations(const std::vector<nlohmann::json> &reqs) {
    std::vector<std::string> out;
    for (const auto &r : reqs) out.push_back(r["location"].get<std::string>());
    return out;
}

} // namespace

// The offsets fix the field sizes: the action takes 4 bytes at 12, the user 256 at 16, the
// password 256 at 272 and the path 512 at 528, which ends at 1040. With a terminator in each text,
// that allows 255, 255 and 511 characters, the limits the command reports.
TEST(RemoteImageRequest, TheBlockHoldsItsFieldsAtTheirOffsets) {
    // The empty braces zero the whole block, which the check of the first 12 bytes at the end
    // relies on.
    RemoteImageRequest r{};
    r.action = REMOTE_IMAGE_DEPLOY;
    std::strcpy(r.user, "alice");
    std::strcpy(r.password, "pw");
    std::strcpy(r.imagePath, "1.2.3.4:/x.iso");
    const auto *bytes = reinterpret_cast<const unsigned char *>(&r);
    EXPECT_EQ(sizeof r, 1040u);
    uint32_t action = 0;
    // memcpy reads the integer out of the raw bytes without regard to alignment or aliasing rules.
    std::memcpy(&action, bytes + 12, 4);
    EXPECT_EQ(action, 2u);
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 16), "alice");
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 272), "pw");
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 528), "1.2.3.4:/x.iso");
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(Chassis, RemoteImageStatusTableShowsEveryPresentServer) {
    // The three facts each change one column: a model name cut to 18 characters ("PX-4100 Compute
    // No"), a server that is off but still has a media state, and one whose server cannot take
    // remote media.
    ASSERT_TRUE(sim::setFact("server", "1", "bladeModel", "PX-4100 Compute Node Long"));
    ASSERT_TRUE(sim::setFact("power", "2", "state", "off"));
    ASSERT_TRUE(sim::setFact("vmedia", "5", "capable", "0"));
    const std::string table = kHeader + "  1     SLOT-01          PX-4100 Compute No    On        Disconnected   \n"
                                        "  2     SLOT-02          ZX-610                Off       Disconnected   \n"
                                        "  3     SLOT-03          ZX-820                On        Disconnected   \n"
                                        "  5     SLOT-05          ZX-620                On        UnSupported    \n"
                                        "  7     SLOT-07          ZX-640                On        Disconnected   \n"
                                        "  9     SLOT-09          ZX-630                On        Disconnected   \n"
                                        " 10     SLOT-10          ZX-630                On        Disconnected   \n";
    // No option, -s, and -S with -a must all give the same table: status is the default action,
    // all servers the default target, and the option letter may be upper case.
    for (auto w : {words({}), words({"-s"}), words({"-S", "-a"})}) {
        auto r = run(w);
        EXPECT_EQ(r.status, VELMAR_OK) << w.size();
        EXPECT_EQ(r.out, table) << w.size();
    }
    // A server named after -a narrows the table to that server. The reverse order, -m and then -a,
    // is a syntax error in the next test.
    auto one = run(words({"-a", "-m", "server-2"}));
    EXPECT_EQ(one.out, kHeader + "  2     SLOT-02          ZX-610                Off       Disconnected   \n");
    // A named server that is absent is an error; so is a slot record that cannot be read.
    auto absent = run(words({"-s", "-m", "server-4"}));
    EXPECT_EQ(absent.status, PLAT_ERR_SERVER_NOT_PRESENT);
    EXPECT_EQ(absent.out, "ERROR: Server 4 is not present.\n");
    // The fault's code becomes the command's status unchanged, and the message replaces the whole
    // table, header included.
    ASSERT_TRUE(sim::setFault("bm_get_blade_slot_info", 0x2E05, 1));
    auto broken = run(words({"-s"}));
    EXPECT_EQ(broken.status, 0x2E05u);
    EXPECT_EQ(broken.out, "Unable to perform requested operation.\n");
}

TEST_F(Chassis, RemoteImageWordsAreCheckedBeforeAnythingIsSent) {
    // The cases run from repeated or conflicting options through bad module names to incomplete
    // requests. A connect or disconnect without a target is refused, unlike status, which falls
    // back to all servers. A trailing -p has no value, and -e without -l has no image.
    struct Case {
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {words({"-c", "-d", "-a"}), kSyntax},
        {words({"-s", "-s"}), kSyntax},
        {words({"-m", "server-1", "-a"}), kSyntax},
        {words({"-a", "-a"}), kSyntax},
        {words({"-s", "-m"}), "ERROR: The -m option requires module name to be specified.\n"},
        {words({"-m", "server-x"}), "ERROR: Invalid server module: server-x\n"},
        {words({"-m", "switch-1"}), "ERROR: Invalid server module: switch-1\n"},
        {words({"-z"}), "ERROR: Invalid Syntax - Unknown parameter - -z\n"},
        {words({"-c", "-u", "alice", "-p", "pw", "-l", "//10.1.2.3/isos/boot.iso"}), kSyntax},
        {words({"-d"}), kSyntax},
        {words({"-c", "-a", "-u", "alice", "-l", "//10.1.2.3/isos/boot.iso", "-p"}), kSyntax},
        {words({"-e", "-m", "server-1", "-u", "alice", "-p", "pw"}), kSyntax},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        // The status is the same for every case, so the text is what tells them apart. The words
        // are dumped as JSON to show in a failure message which case it was.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << nlohmann::json(c.words).dump();
        EXPECT_EQ(r.out, c.out) << nlohmann::json(c.words).dump();
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(Chassis, RemoteImageConnectsAndDisconnectsOverTime) {
    // The upper-case -C must act like -c. The escaped backslash is a single character, which
    // separates the domain from the user.
    auto r = run(attach("-C", "server-1", "CORP\\alice", "s3cret!", kImage));
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Server-1" + kStarted);
    const auto sent = requests();
    // This has to be an ASSERT, because sent[0] on an empty vector would be undefined behaviour.
    ASSERT_EQ(sent.size(), 1u);
    // The record holds just a flag for the password, true when one was sent. Comparing the whole
    // object also catches any added field.
    EXPECT_EQ(sent[0],
              (nlohmann::json{
                  {"location", "1"}, {"action", 0}, {"user", "CORP\\alice"}, {"image", kImage}, {"password", true}}));
    // The server got the password itself; the chassis keeps only its salted hash.
    EXPECT_TRUE(sim::secretMatches("s3cret!", sim::bytesOfHex(sim::factOr("vmedia", "1", "passwordSalt", "")),
                                   sim::bytesOfHex(sim::factOr("vmedia", "1", "passwordHash", ""))));
    const BladeLoc one{1, 0};
    // The state depends on the simulated clock, so it stays in progress until the test moves the
    // time on; no real waiting is involved.
    EXPECT_EQ(AbsGetVMediaStatus(&one), VMEDIA_STATE_IN_PROGRESS);
    EXPECT_EQ(run(words({"-s", "-m", "server-1"})).out,
              kHeader + "  1     SLOT-01          ZX-630                On        In Progress    \n");
    // A second request while the first runs is refused by the server.
    r = run(attach("-c", "server-1", "alice", "pw", kImage));
    EXPECT_EQ(r.status, PLAT_ERR_BM_VMEDIA_IN_PROGRESS);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    sim::advanceClock(15000);
    EXPECT_EQ(run(words({"-s", "-m", "server-1"})).out,
              kHeader + "  1     SLOT-01          ZX-630                On        Connected      \n");

    // Disconnect sends no texts, whatever was given.
    const int64_t before = lastEvent();
    // User, password and image are given on purpose. The recorded request must have the first and
    // last empty and the password flag false, so credentials do not travel with a disconnect.
    r = run(words({"-d", "-m", "server-1", "-u", "alice", "-p", "s3cret!", "-l", kImage.c_str()}));
    EXPECT_EQ(r.status, VELMAR_OK);
    const auto detach = requests(before);
    ASSERT_EQ(detach.size(), 1u);
    EXPECT_EQ(detach[0],
              (nlohmann::json{{"location", "1"}, {"action", 1}, {"user", ""}, {"image", ""}, {"password", false}}));
    EXPECT_EQ(AbsGetVMediaStatus(&one), VMEDIA_STATE_IN_PROGRESS);
    // A disconnect is complete after 5000 on the clock; the connects in this test are given 15000.
    sim::advanceClock(5000);
    EXPECT_EQ(AbsGetVMediaStatus(&one), VMEDIA_STATE_DISCONNECTED);
    // The fallback "x" differs from the expected empty string, so a missing field would fail the
    // check too. The hash must be there and be blank after the disconnect.
    EXPECT_EQ(sim::factOr("vmedia", "1", "passwordHash", "x"), "");

    // An image on a share whose host does not answer ends disconnected.
    ASSERT_TRUE(sim::setFact("host", "10.9.9.9", "reachable", "0"));
    // The command succeeds because the server accepted the request. That the share cannot be
    // reached shows up only later, in the state and in lastError.
    EXPECT_EQ(run(attach("-e", "server-1", "alice", "pw", "10.9.9.9:/export/boot.img")).status, VELMAR_OK);
    sim::advanceClock(15000);
    EXPECT_EQ(AbsGetVMediaStatus(&one), VMEDIA_STATE_DISCONNECTED);
    EXPECT_EQ(sim::factOr("vmedia", "1", "lastError", ""), "The share host 10.9.9.9 is not reachable.");
}

TEST_F(Chassis, RemoteImageForAllServersGoesOnlyToPresentOnesAndReturnsTheFirstFailure) {
    auto r = run(attach("-c", "-a", "alice", "pw", kImage));
    EXPECT_EQ(r.status, VELMAR_OK);
    std::string out;
    // These are the present servers in slot order. Empty slots and extension slots add neither a
    // line nor a request.
    for (const char *s : {"1", "2", "3", "5", "7", "9", "10"}) out += std::string("Server-") + s + kStarted;
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(locations(requests()), (std::vector<std::string>{"1", "2", "3", "5", "7", "9", "10"}));
    // The connects must finish first; otherwise the servers would refuse the disconnects below as
    // still in progress.
    sim::advanceClock(15000);

    ASSERT_TRUE(sim::setFact("vmedia", "2", "capable", "0"));
    ASSERT_TRUE(sim::setFact("server", "5", "lockdown", "1"));
    r = run(words({"-d", "-a"}));
    // Servers 2 and 5 both fail, for different reasons. The status is that of server 2, the first
    // in the walk, and the servers after each failure are still handled.
    EXPECT_EQ(r.status, PLAT_ERR_OPERATION_UNSUPPORTED);
    EXPECT_EQ(r.out, "Server-1" + kStarted +
                         "Server-2: The specified operation is not supported by the server.\n"
                         "Server-3" +
                         kStarted + "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 5.\n" +
                         "Server-7" + kStarted + "Server-9" + kStarted + "Server-10" + kStarted);
}

TEST_F(Chassis, RemoteImageForANamedServerReportsWhyNothingWasSent) {
    // For these two servers the command knows from the slot that there is nobody to ask: slot 11
    // is an extension of slot 3 and slot 4 is empty. Neither leaves a request behind, as the count
    // of one further down confirms.
    struct Case {
        const char *server;
        VelmarStatus status;
        std::string out;
    } cases[] = {
        {"server-11", PLAT_ERR_EXTENSION_SLOT, "Server-11: Extension(3).Cannot connect to slave slot\n"},
        {"server-4", PLAT_ERR_SERVER_NOT_PRESENT, "ERROR: Server 4 is not present.\n"},
    };
    for (const Case &c : cases) {
        auto r = run(attach("-c", c.server, "alice", "pw", kImage));
        EXPECT_EQ(r.status, c.status) << c.server;
        EXPECT_EQ(r.out, c.out) << c.server;
    }
    ASSERT_TRUE(sim::setFact("vmedia", "3", "capable", "0"));
    auto r = run(attach("-c", "server-3", "alice", "pw", kImage));
    EXPECT_EQ(r.status, PLAT_ERR_OPERATION_UNSUPPORTED);
    // For a single named server the refusal starts with "ERROR: ", while the walk over all servers
    // puts "Server-<n>: " in front of the same sentence.
    EXPECT_EQ(r.out, "ERROR: The specified operation is not supported by the server.\n");
    // The request to server 3 is recorded although it was refused, so the server's capability is
    // not tested before sending. The size is compared first, so that element 0 is read only if it
    // exists.
    EXPECT_TRUE(requests().size() == 1u && requests()[0]["location"] == "3");
    // A storage sled takes no remote media: nothing is sent, nothing printed.
    ASSERT_TRUE(sim::setFact("slot", "4", "status", "8"));
    r = run(attach("-c", "server-4", "alice", "pw", kImage));
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(Chassis, RemoteImageRefusesPathsAndCredentialsOutsideTheShareForms) {
    const std::string badPath = "ERROR: Invalid image path. Specify "
                                "//<ipaddress_or_domain_name>/<share_name>/<path_to_image> or "
                                "<ipaddress>:/<path_to_image>, with the extension .iso or .img.\n";
    const std::string badUser = "ERROR: Invalid user name. A user name can hold letters, digits, blanks, the "
                                "characters - _ . @ and one domain separator \\ or /.\n";
    // The refused paths include parent directories, shell characters, a host with a blank or a
    // leading hyphen, a wrong or bare extension, a missing or empty share, and a line break or
    // comma. The form with ":/" needs an IP address, so files.example is refused there, though a
    // name is accepted after "//".
    for (const std::string path :
         {"//10.1.2.3/isos/../../etc/shadow.iso", "//10.1.2.3/isos/boot.iso;reboot", "//10.1.2.3/isos/$(reboot).iso",
          "//10.1.2.3/isos/`id`.img", "//host name/isos/boot.iso", "//-oremount/isos/boot.iso",
          "//10.1.2.3/isos/boot.exe", "//10.1.2.3/boot.iso", "//10.1.2.3//boot.iso", "10.1.2.3:isos/boot.iso",
          "files.example:/isos/boot.iso", "/etc/passwd.iso", "file:///boot.iso", "//10.1.2.3/isos/boot\n.iso",
          "//10.1.2.3/is,os/boot.iso", "//10.1.2.3/isos/.iso", "//[fd00::zz]/isos/boot.iso"}) {
        auto r = run(attach("-c", "server-1", "alice", "pw", path));
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << path;
        EXPECT_EQ(r.out, badPath) << path;
    }
    // A comma, quote, semicolon or line break is refused, as is a leading hyphen. "CORP\\x\\alice"
    // holds two separators where one is allowed.
    for (const std::string user : {"alice,uid=0", "-oremount", "a;b", "a\nb", "$(id)", "CORP\\x\\alice", "a'b"}) {
        auto r = run(attach("-c", "server-1", user, "pw", kImage));
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << user;
        EXPECT_EQ(r.out, badUser) << user;
    }
    auto r = run(attach("-c", "server-1", "alice", "pa\nss", kImage));
    EXPECT_EQ(r.out, "ERROR: Invalid password. A password cannot hold control characters.\n");
    // Each value is beyond its limit: 256 characters for user and password against 255, and 11 +
    // 600 + 4 = 615 for the path against 511. All three are reported in one run, path first, and
    // no server is contacted in spite of -a.
    r = run(attach("-c", "-a", std::string(256, 'u'), std::string(256, 'p'),
                   "//10.1.2.3/" + std::string(600, 'i') + ".iso"));
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: The image path is too long. It can hold at most 511 characters.\n"
                     "ERROR: The user name is too long. It can hold at most 255 characters.\n"
                     "ERROR: The password is too long. It can hold at most 255 characters.\n");
    EXPECT_TRUE(requests().empty());

    for (const std::string path :
         {"//files.example.org/C$/images/Boot Disk (1).IMG", "10.1.2.3:/export/images/boot.img",
          "[fd00::5]:/export/boot.iso", "//[fd00::5]/isos/boot.iso", kImage.c_str()}) {
        // The wait lets the previous connect finish, as a second one would be refused while it
        // runs. No disconnect is needed in between: a new image is accepted on a server that is
        // already connected.
        sim::advanceClock(15000);
        r = run(attach("-c", "server-1", "alice@corp.example", "pw", path));
        EXPECT_EQ(r.status, VELMAR_OK) << path << r.out;
    }
    // The domain may be separated by a slash or a backslash, and a user name may hold a blank.
    for (const std::string user : {"CORP/alice", "CORP\\alice", "Alice Smith"}) {
        sim::advanceClock(15000);
        EXPECT_EQ(run(attach("-c", "server-1", user, "pw", kImage)).status, VELMAR_OK) << user;
    }
}

TEST_F(Chassis, RemoteImageNeedsConfigurationRightsAndKeepsThePasswordOutOfEverything) {
    loginAs("operator");
    auto r = run(attach("-c", "-a", "alice", "Secr3tPw", kImage));
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // Disconnecting needs the same right as connecting, while the status table is open to the
    // operator.
    EXPECT_EQ(run(words({"-d", "-m", "server-1"})).status, VELMAR_ERR_PRIVILEGE);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(run(words({"-s"})).status, VELMAR_OK);
    loginAs("root");
    EXPECT_EQ(run(attach("-c", "-a", "alice", "Secr3tPw", kImage)).status, VELMAR_OK);
    // The password is looked for after an accepted request to all servers, in both the text and
    // the detail of the journals. Anything new that logs the request block or the command words
    // would be caught here.
    for (const char *kind : {"trace", "syslog", "runner", "event", "cfgchange", "propchange"})
        for (const auto &e : sim::journalEntries(kind)) {
            EXPECT_EQ(e.text.find("Secr3tPw"), std::string::npos) << kind;
            EXPECT_EQ(e.detail.find("Secr3tPw"), std::string::npos) << kind;
        }
    // The stored media facts may hold the salt and the hash, but no value may contain the password
    // itself.
    for (const auto &f : sim::factRows("vmedia")) EXPECT_EQ(f.value.find("Secr3tPw"), std::string::npos) << f.field;
    auto help = run({"help", "remoteimage"});
    EXPECT_NE(help.out.find("- SMB example\n  velmar remoteimage -c -a -u <username> -p <password> -l "
                            "'//192.168.0.180/dev/floppy.img'\n\n"),
              std::string::npos);
    EXPECT_NE(help.out.find("- NFS example\n  velmar remoteimage -c -a -u <username> -p <password> -l "
                            "'192.168.0.180:/dev/floppy.img'\n\n"),
              std::string::npos);
}
