// deploy: the option, combination, credential, address and boot rules (a refused command changes nothing),
// the single-server, all-servers, single-switch and all-switches forms on each family, the quick-deploy
// parameters and their push over a chassis with absent and extension slots, and where each change shows.
// Passwords and community strings are kept as salted hashes only and never appear in the clear.
#include <string>
#include <vector>

#include "fixture.h"
#include "mgmtnet_helpers.h"
#include "session_rights.h"
#include "velmar_prop.h"
#include "sim.h"
#include "store.h"

using namespace mgmtnet_test;
using vtest::Chassis;
using vtest::EachFamily;

// Parameterized fixture for the deploy tests. The TEST_P bodies run on the simulated chassis that
// family_ names, and the helpers hide where the profiles differ, so one body can state its
// expectation for the blade, storage and sled forms. Tests act through run() and check the result
// through the store, the journals or another command.
class Deploy : public EachFamily {
protected:
    // Gives the id of a server whose controller refuses IPv6, in the form used both after
    // "server-" and as a store key. On the sled it is one node of slot 2, which holds two servers.
    std::string noIPv6Server() const { return family_ == "sled" ? "2b" : "2"; }
    // The present servers of the family's profile, in slot order.
    std::vector<std::string> presentServers() const {
        // The list has to agree with the simulated profile in content and order: EveryServer
        // builds its exact expected output from it and takes the last entry as the last server
        // written.
        if (family_ == "blade") return {"1", "2", "3", "5", "7", "9", "10"};
        if (family_ == "storage") return {"1", "2", "3"};
        // Slot 2 of the sled holds two nodes, so ids are strings and not slot numbers. Any family
        // other than blade and storage ends up here.
        return {"1", "2a", "2b", "3"};
    }
    // Everything the store holds, to show that no secret was kept in the clear.
    std::string storeText() const {
        // The network state alone would miss a secret that a command wrote to a log, so the
        // journals are appended to it.
        std::string text = networkState();
        // Only the journal kinds named here are searched. A new kind has to be added, or a secret
        // written to it goes unnoticed by the checks that use this text.
        for (const char *kind : {"runner", "event", "cfgchange", "propchange", "trace", "syslog"})
            for (const auto &e : sim::journalEntries(kind)) text += e.text + " " + e.detail + "\n";
        return text;
    }
    // A user with server administration but no configuration rights: the platform refuses its writes.
    void loginServerAdmin() {
        // The rights are changed before the login. An ASSERT in a helper returns from the helper
        // only, so if the update fails the login is skipped and the calling test goes on with its
        // earlier session, already marked as failed.
        ASSERT_TRUE(sim::exec("UPDATE users SET priv=0x41 WHERE name='operator'"));
        loginAs("operator");
    }
};

namespace {

// One refused command: its words, the status it must return and its complete output, which is
// compared for equality and not searched.
struct Case {
    std::vector<std::string> words;
    VelmarStatus status;
    std::string out;
};

// The tests search the stored text for these values, so they are distinctive enough not to turn up
// there by chance.
const char *const kPassword = "Blade-Pw9";
const char *const kSwitchPassword = "Switch-Pw7";
const std::string kDeployed = "The blade was deployed successfully.\n";
// A std::string and not a char pointer, because the tests put it after a literal such as
// "Switch-1: " with the plus operator.
const std::string kSwitchDeployed = "The switch was deployed successfully.\n";

// Reads one stored field of a server. "unset" comes back when the field is missing, so a test can
// tell a value that was never written from an empty one.
std::string server(const std::string &loc, const char *field) { return sim::factOr("server", loc, field, "unset"); }

} // namespace

// Runs a table of bad commands in one session without a reset in between, then compares the state
// with the snapshot taken before the first one.
TEST_P(Deploy, RefusedCommandsChangeNothing) {
    const std::vector<Case> cases = {
        {{"deploy"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-a", "blade", "-u", "root", "-p", kPassword},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid Syntax - Unknown parameter\n"},
        {{"deploy", "-m", "server-1", "-u", "root"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-p", kPassword, "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-b", "HDD"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-b", "HDD", "-o", "yes", "-d", "-o", "no"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-s", "10.0.0.5"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-s", "10.0.0.5", "255.255.0.0", "10.0.0.1", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-6", "-u", "root", "-p", kPassword}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-99", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "chassis", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-a", "server", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-a", "server", "-s", "10.0.0.5", "255.255.0.0", "10.0.0.1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-a", "switch", "-v", "SNMPv2", "public", "ro"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "switch-1", "-d"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "switch-1", "-u", "root", "-p", kSwitchPassword, "-b", "PXE", "-o", "no"},
         VELMAR_ERR_SYNTAX,
         kSyntax},
        {{"deploy", "-m", "server-2", "-f", "-d"},
         VELMAR_ERR_SYNTAX,
         "ERROR: The specified operation is not supported on server modules\n"},
        // a community string is a switch setting: a server target with nothing else would write nothing
        {{"deploy", "-m", "server-1", "-v", "SNMPv2", "public", "ro"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "switch-1", "-v", "SNMPv2", "public", "rw"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "switch-1", "-v", "SNMPv1", "public", "ro"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "switch-1", "-v", "SNMPv2", "abcdefghijklmnopqrstu", "ro"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid community string specified for switch\n"},
        {{"deploy", "-m", "switch-1", "-v", "SNMPv2", "pub~lic", "ro"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid community string specified for switch\n"},
        {{"deploy", "-m", "switch-1", "-u", "admin", "-p", kSwitchPassword},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid username specified for switch\n"},
        {{"deploy", "-m", "switch-1", "-u", "root", "-p", "short"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid password specified for switch\n"},
        {{"deploy", "-m", "server-1", "-u", "Root", "-p", kPassword},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid username specified for server\n"},
        {{"deploy", "-m", "server-1", "-u", "root", "-p", "abcdefghijklmnopqrstu"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid root password specified for server\n"},
        {{"deploy", "-m", "server-1", "-s", "300.1.1.1", "255.255.255.0", "1.1.1"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Invalid IP address specified.\nERROR: Invalid gateway address specified.\n"},
        {{"deploy", "-m", "server-1", "-s", "-6", "2001:db8::5", "200", "2001:db8::1"},
         VELMAR_ERR_REFUSED_STATE,
         "ERROR: Invalid prefix length specified.\n"},
        {{"deploy", "-m", "server-1", "-b", "floppy", "-o", "yes"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-b", "PXE", "-o", "once"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-d", "extra"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-q", "-n", "4", "-e", "1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-q", "-u", "root", "-p", kPassword}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-n", "4"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "--qd"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-m", "server-1", "-d", "--qd"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"deploy", "-q", "-n", "3"}, VELMAR_ERR_FAILED, "ERROR: Unsupported parameter value.\n"},
        {{"deploy", "-q", "-n", "0"}, VELMAR_ERR_FAILED, "ERROR: Unsupported parameter value.\n"},
        {{"deploy", "-q", "-n", "-4"}, VELMAR_ERR_FAILED, "ERROR: Unsupported parameter value.\n"},
        {{"deploy", "-q", "-n", "64"}, VELMAR_ERR_FAILED, "ERROR: Unsupported parameter value.\n"},
        {{"deploy", "-q", "-n", "2"}, VELMAR_ERR_FAILED, "ERROR: Value not supported with current configuration.\n"},
        {{"deploy", "-q", "-e", "2"}, VELMAR_ERR_SYNTAX, "ERROR: The specified value is invalid.\n"},
        {{"deploy", "-q", "-e", "-1"}, VELMAR_ERR_SYNTAX, "ERROR: The specified value is invalid.\n"},
    };
    const std::string before = networkState();
    for (const Case &c : cases) {
        const auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[1] << " " << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words[1] << " " << c.words.back();
    }
    // The comparison is made once, after the loop. If it fails, some row wrote something, and the
    // rows have to be run singly to find which.
    EXPECT_EQ(networkState(), before);
    // Several refused rows carry this password, so this also covers a trace or event entry that
    // records the words of a command.
    EXPECT_FALSE(has(storeText(), kPassword));
}

TEST_P(Deploy, PrivilegeIsTestedBeforeAnything) {
    // The operator keeps its default rights here. loginServerAdmin() is for the other case, where
    // the command starts and the platform refuses the write.
    loginAs("operator");
    const std::string before = networkState();
    // The element type is spelled out because a braced list in a range-for needs elements of one
    // known type, and nested braces alone do not give it.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"deploy", "-m", "server-1", "-d"},
          std::vector<std::string>{"deploy", "-a", "-u", "root", "-p", kPassword},
          std::vector<std::string>{"deploy", "-m", "switch-1", "-u", "root", "-p", kSwitchPassword},
          std::vector<std::string>{"deploy", "-q", "-n", "4"}, std::vector<std::string>{"deploy", "-q", "--qd"},
          // the privilege comes before the value checks: they are no oracle
          std::vector<std::string>{"deploy", "-m", "switch-1", "-u", "admin", "-p", "x"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words.back();
        EXPECT_EQ(r.out, kPrivilege) << words.back();
    }
    // Viewing the parameters needs no privilege.
    EXPECT_EQ(run({"deploy", "-q"}).status, VELMAR_OK);
    // This comes after the plain "deploy -q" as well, so it also shows that viewing the parameters
    // writes nothing.
    EXPECT_EQ(networkState(), before);
}

// Sets one server up in stages, each relying on the one before: static IPv4, static IPv6, then
// back to autoconfiguration and to DHCP. Results are mostly read through getconfig and getniccfg,
// to show that other commands see the change.
TEST_P(Deploy, OneServerStaticAddressBootAndPassword) {
    // The network interface is turned off first, so the value 1 read below can only come from the
    // deploy command turning it on.
    ASSERT_TRUE(sim::setFact("server", "1", "bladeNicEnable", "0"));
    auto r = run({"deploy", "-m", "server-1", "-u", "root", "-p", kPassword, "-s", "192.168.0.171", "255.255.255.0",
                  "192.168.0.1", "-b", "PXE", "-o", "no"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDeployed);
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerFirstBootDevice"}).out, "PXE\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerBootOnce"}).out, "0\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerNicEnable"}).out, "1\n");
    r = run({"getniccfg", "-m", "server-1"});
    // The fields are joined into one search string, so their order and adjacency are checked too.
    // The space at the end of "DHCP Enabled " is part of the label.
    EXPECT_TRUE(
        has(r.out, field("IPv4 Enabled", "1") + field("DHCP Enabled ", "0") + field("IP Address ", "192.168.0.171")))
        << r.out;
    // The root password is kept as a salted hash: it matches, and its text is nowhere in the store.
    EXPECT_TRUE(sim::secretFactMatches("server", "1", "rootPassword", kPassword));
    // The counter-check: without it, a matcher that accepted any text would pass the line above.
    EXPECT_FALSE(sim::secretFactMatches("server", "1", "rootPassword", "other"));
    EXPECT_FALSE(has(storeText(), kPassword));

    // Boot device and boot-once words are accepted in any letter case: "hdd" is read back as
    // "HDD". User names are stricter, as "Root" is among the refused commands.
    r = run({"deploy", "-m", "server-1", "-s", "-6", "2001:db8::171", "64", "2001:db8::1", "-b", "hdd", "-o", "YES"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", "1", "-o", "cfgServerFirstBootDevice"}).out, "HDD\n");
    r = run({"getniccfg", "-m", "server-1"});
    // A static IPv6 address switches IPv6 on and autoconfiguration off, in the same way as a
    // static IPv4 address switches DHCP off.
    EXPECT_TRUE(has(r.out, field("IPv6 Enabled", "1") + field("Autoconfiguration Enabled", "0"))) << r.out;
    // The prefix length is a separate word on the command line and is shown joined to the address,
    // so 64 becomes "/64".
    EXPECT_TRUE(has(r.out, field("IPv6 Address 1", "2001:db8::171/64"))) << r.out;

    // Means something only after the static step above, which left autoconfiguration at 0; the 1
    // expected next is therefore a real change.
    EXPECT_EQ(run({"deploy", "-m", "server-1", "-d", "-6"}).out, kDeployed);
    EXPECT_TRUE(has(run({"getniccfg", "-m", "server-1"}).out, field("Autoconfiguration Enabled", "1")));
    // Credentials and DHCP in one command. Without -6 the -d applies to IPv4 and undoes the static
    // address set at the start.
    EXPECT_EQ(run({"deploy", "-m", "server-1", "-u", "root", "-p", "new-pw", "-d"}).out, kDeployed);
    EXPECT_TRUE(has(run({"getniccfg", "-m", "server-1"}).out, field("DHCP Enabled ", "1")));
    // The new password has replaced the first one, which was stored by the first command of this
    // test.
    EXPECT_TRUE(sim::secretFactMatches("server", "1", "rootPassword", "new-pw"));
}

TEST_P(Deploy, OneServerRefusals) {
    const std::string noV6 = noIPv6Server();
    const std::string before = networkState();
    // A controller without IPv6 refuses before the boot settings are written.
    auto r = run({"deploy", "-m", "server-" + noV6, "-d", "-6", "-b", "PXE", "-o", "yes"});
    // The text is the general failure, but the status is the specific refusal code. EveryServer
    // expects the same code when this server is one of many.
    EXPECT_EQ(r.status, 0x521Au);
    EXPECT_EQ(r.out, kFailed);
    // The boot options were put in the command for this check: had they been written before the
    // IPv6 refusal, the state would differ.
    EXPECT_EQ(networkState(), before);
    // The platform's refusal of the session's rights is the privilege error.
    loginServerAdmin();
    // This session gets as far as the write and is refused there. The result must look the same as
    // the refusal made up front in PrivilegeIsTestedBeforeAnything.
    r = run({"deploy", "-m", "server-1", "-b", "PXE", "-o", "no"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, kPrivilege);
}

// Takes the all-servers form through success, one refusing server, one locked server, a failing
// write and missing rights. Each stage puts back what would disturb the next.
TEST_P(Deploy, EveryServer) {
    // A bare -a means servers, the same as "-a server" used further down.
    auto r = run({"deploy", "-a", "-u", "root", "-p", kPassword});
    EXPECT_EQ(r.status, VELMAR_OK);
    std::string expected;
    for (const std::string &loc : presentServers()) expected += "Server-" + loc + ": " + kDeployed;
    // The whole output is compared, so one line for each present server in slot order is required,
    // and nothing for the empty slots.
    EXPECT_EQ(r.out, expected);
    for (const std::string &loc : presentServers())
        EXPECT_TRUE(sim::secretFactMatches("server", loc, "rootPassword", kPassword)) << loc;
    EXPECT_FALSE(has(storeText(), kPassword));

    r = run({"deploy", "-a", "server", "-b", "CD-DVD", "-o", "yes"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The store keeps the boot device as a code and not as the word given: CD-DVD is expected back
    // as 20.
    for (const std::string &loc : presentServers()) EXPECT_EQ(server(loc, "bladeFirstBootDevice"), "20") << loc;

    // A server that refuses the change fails the command; the others are still deployed.
    const std::string noV6 = noIPv6Server();
    // Autoconfiguration is set to 0 first, so the 1 checked below shows that server 1 was written
    // although another server refused.
    ASSERT_TRUE(sim::setFact("server", "1", "bladeAutoConfigEnable", "0"));
    r = run({"deploy", "-a", "server", "-d", "-6"});
    // One refusal decides the status of the whole command, so a caller cannot tell from the status
    // that other servers were changed. That is only in the output lines.
    EXPECT_EQ(r.status, 0x521Au);
    EXPECT_TRUE(has(r.out, "ERROR: Server-" + noV6 + ": Unable to perform requested operation.\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Server-1: " + kDeployed)) << r.out;
    EXPECT_EQ(server("1", "bladeAutoConfigEnable"), "1");
    EXPECT_EQ(server("1", "bladeIPv6Enable"), "1");

    ASSERT_TRUE(sim::setFact("server", "1", "lockdown", "1"));
    r = run({"deploy", "-a", "server", "-d"});
    EXPECT_EQ(r.status, PLAT_ERR_LOCKDOWN);
    // The lockdown message names the slot itself, unlike the other errors here, which put
    // "Server-" and the id in front.
    EXPECT_TRUE(has(r.out, "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 1.\n")) << r.out;
    EXPECT_FALSE(has(r.out, "Server-1: The blade")) << r.out;
    // Server 3 comes after the locked one and is present in all three families, so this shows that
    // the loop goes on after a lockdown.
    EXPECT_TRUE(has(r.out, "Server-3: " + kDeployed)) << r.out;
    // Unlocked again, otherwise the next stage would report the lockdown and not the injected
    // fault.
    ASSERT_TRUE(sim::setFact("server", "1", "lockdown", "0"));

    // A failing write fails the command; after the first one, failing DHCP writes are only logged.
    ASSERT_TRUE(sim::setFault("SERVER.BladeInfo.set", 0x2E05, -1));
    r = run({"deploy", "-a", "server", "-d"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // Exact output: only server 1 gets a line, although later writes fail too. Those have to be
    // found in the syslog.
    EXPECT_EQ(r.out, "ERROR: Server-1: Unable to perform requested operation.\n");
    bool logged = false;
    const std::string last = presentServers().back();
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || has(e.text, "velmar deploy failed on server " + last + ", STATUS = 0x2E05");
    EXPECT_TRUE(logged);
    // Cleared so that the refusal expected next comes from the session's rights and not from the
    // injected fault.
    ASSERT_TRUE(sim::setFault("SERVER.BladeInfo.set", 0, 0));

    loginServerAdmin();
    r = run({"deploy", "-a", "server", "-u", "root", "-p", "x"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    // In the all-servers form the privilege error is given for the server concerned, with its name
    // in front, and not as the plain kPrivilege text.
    EXPECT_TRUE(has(r.out, "ERROR: Server-1: Insufficient user privileges to perform operation.\n")) << r.out;
}

// Covers what a single switch stores, the states in which it refuses, and the use of -f on a stack
// master.
TEST_P(Deploy, SwitchPasswordAndCommunity) {
    auto r = run({"deploy", "-m", "switch-1", "-u", "root", "-p", kSwitchPassword});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kSwitchDeployed);
    EXPECT_TRUE(sim::secretFactMatches("iomsecret", "1", "password", kSwitchPassword));
    // Kept to compare the hash itself later. A password match alone would also pass if the same
    // password had been stored a second time.
    const std::string hash = sim::factOr("iomsecret", "1", "passwordHash", "");
    // The community alone: the stored password stays as it was.
    r = run({"deploy", "-m", "switch-1", "-v", "snmpv2", "chassis-ro", "RO"});
    // The command gave "snmpv2" and "RO", so the version and the access word are accepted in
    // either letter case. Access "rw" and SNMPv1 are refused in the table of bad commands.
    EXPECT_EQ(r.out, kSwitchDeployed);
    EXPECT_TRUE(sim::secretFactMatches("iomsecret", "1", "community", "chassis-ro"));
    EXPECT_EQ(sim::factOr("iomsecret", "1", "passwordHash", ""), hash);
    const std::string text = storeText();
    EXPECT_FALSE(has(text, kSwitchPassword));
    EXPECT_FALSE(has(text, "chassis-ro"));
    // Nor does any property list show the hashes.
    char list[16384] = {};
    // Asks the property interface directly and not through a command, since that is another way a
    // stored hash could become visible.
    ASSERT_EQ(GetProperty("IOM", "IOInfo", sizeof list, list), 0u);
    EXPECT_FALSE(has(list, hash));

    // Each entry is a "field=value" change to switch 1 that makes it refuse, with the message
    // expected for it.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"iomStackRole=1", "ERROR: The specified operation is not supported by stacked switches.\n"},
        {"iomBypassModeIsEnabled=1",
         "ERROR: The specified operation is not supported when IO Module is functioning in Secure mode.\n"},
        {"iomMgmtMacAddress=00:00:00:00:00:00", "ERROR: The specified operation is not supported.\n"},
        {"iomPresent=0", "ERROR: Switch 1 is not present.\n"},
        {"iomMgmtBusy=1", "ERROR: A previous operation is in progress, please try again later.\n"},
    };
    for (const auto &[change, message] : refusals) {
        // Split at the first equals sign: "iomStackRole=1" gives the field iomStackRole and the
        // value 1. The MAC address entry contains colons but no second equals sign, so it splits
        // the same way.
        const std::string field = change.substr(0, change.find('='));
        // Remembered so that the loop can restore it. A field that was missing is put back as 0.
        const std::string old = sim::factOr("iom", "1", field, "0");
        ASSERT_TRUE(sim::setFact("iom", "1", field, change.substr(change.find('=') + 1)));
        r = run({"deploy", "-m", "switch-1", "-u", "root", "-p", "another-pw"});
        EXPECT_EQ(r.out, message) << change;
        // Three groups: secure mode has its own status, a busy switch is an ordinary failure, and
        // the other three states count as not supported.
        EXPECT_EQ(r.status, field == "iomBypassModeIsEnabled" ? VELMAR_ERR_IOM_SECURE_MODE
                            : field == "iomMgmtBusy"          ? VELMAR_ERR_FAILED
                                                              : VELMAR_ERR_NOT_SUPPORTED)
            << change;
        // Restored so that the states are tested one at a time. A switch left as not present, for
        // example, could hide the busy message of the next entry.
        ASSERT_TRUE(sim::setFact("iom", "1", field, old));
    }
    // A stack master takes the settings with -f.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomStackRole", "0"));
    // Without -f the master is refused like the stack member in the loop above, so it is the
    // option that makes the difference in the next command.
    EXPECT_EQ(run({"deploy", "-m", "switch-1", "-u", "root", "-p", "another-pw"}).status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(run({"deploy", "-m", "switch-1", "-f", "-u", "root", "-p", "another-pw"}).out, kSwitchDeployed);
    EXPECT_TRUE(sim::secretFactMatches("iomsecret", "1", "password", "another-pw"));
}

// The blade profile has six switch slots in mixed states, while the other families have two
// switches that both accept the settings.
TEST_P(Deploy, EverySwitch) {
    auto r = run({"deploy", "-a", "switch", "-u", "root", "-p", kSwitchPassword});
    if (family_ == "blade") {
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
        // Switch 1 is deployed although the command as a whole fails. The lines follow slot order,
        // and an absent switch is named inside its message, without the "Switch-n:" prefix.
        EXPECT_EQ(r.out, "Switch-1: " + kSwitchDeployed +
                             "ERROR: Switch-2: The specified operation is not supported.\n"
                             "ERROR: Switch-3: The specified operation is not supported by stacked switches.\n"
                             "ERROR: Switch-4: The specified operation is not supported by stacked switches.\n"
                             "ERROR: Switch 5 is not present.\n"
                             "ERROR: Switch 6 is not present.\n");
        r = run({"deploy", "-a", "switch", "-f", "-u", "root", "-p", kSwitchPassword});
        // With -f the stacked switch 3, refused a moment ago, now takes the password. The other
        // lines of this second run are not checked.
        EXPECT_TRUE(has(r.out, "Switch-3: " + kSwitchDeployed)) << r.out;
        EXPECT_TRUE(sim::secretFactMatches("iomsecret", "3", "password", kSwitchPassword));
    } else {
        EXPECT_EQ(r.status, VELMAR_OK);
        const std::string expected = "Switch-1: " + kSwitchDeployed + "Switch-2: " + kSwitchDeployed;
        EXPECT_EQ(r.out, expected);
    }
    EXPECT_TRUE(sim::secretFactMatches("iomsecret", "1", "password", kSwitchPassword));
    EXPECT_FALSE(has(storeText(), kSwitchPassword));
}

// Walks through viewing, changing and failing. The start address is written straight to the store
// to place the reserved range against the end of the subnet.
TEST_P(Deploy, QuickDeployParameters) {
    auto r = run({"deploy", "-q"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The reserved count before any change depends on the family, so the exact listing below needs
    // both values.
    const std::string reserved = family_ == "blade" ? "16" : "4";
    EXPECT_EQ(r.out, "Number of reserved IP addresses=" + reserved + "\nUse ZHC DNS Settings = 0\n\n");
    // From .250 five addresses are left in the subnet.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "startAddress", "192.168.0.250"));
    // Four addresses from .250 are .250 to .253, which fits.
    r = run({"deploy", "-q", "-n", "4"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_TRUE(has(r.out, "Successfully updated the Quick Deploy Parameters\n"));
    if (family_ == "blade") {
        // Eight addresses from .250 would run to .257, past the last usable address .254.
        r = run({"deploy", "-q", "-n", "8"});
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
        EXPECT_EQ(r.out, "ERROR: IP addresses not fully within QuickDeploy Subnet.\n");
    }
    // From .252 only .252, .253 and .254 are usable, one fewer than the four asked for. The range
    // would end on the broadcast address .255, and that counts as outside.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "startAddress", "192.168.0.252"));
    r = run({"deploy", "-q", "-n", "4"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: IP addresses not fully within QuickDeploy Subnet.\n");
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "startAddress", "192.168.0.200"));
    r = run({"deploy", "-q", "-n", "4"});
    // The notice is expected when the count is below what the chassis covers: 4 is less than 32
    // and 8, but equal to the 4 of the shared-storage chassis, which therefore prints no notice.
    const std::string notice = "If servers are installed in slots not covered by 4, those servers will not be assigned "
                               "quick deployed IP addresses.\n";
    // The chassis covers 32 addresses on the blade enclosure, 8 on the sled chassis and 4 on the shared-storage
    // chassis.
    EXPECT_EQ(r.out, (family_ == "storage" ? "" : notice) + "Successfully updated the Quick Deploy Parameters\n");
    EXPECT_TRUE(has(run({"deploy", "-q"}).out, "Number of reserved IP addresses=4\n"));
    // Only the DNS setting is given here. The getconfig check below still expects a count of 4, so
    // changing one parameter must keep the other.
    EXPECT_EQ(run({"deploy", "-q", "-e", "1"}).out, "Successfully updated the Quick Deploy Parameters\n");
    EXPECT_TRUE(has(run({"deploy", "-q"}).out, "Use ZHC DNS Settings = 1\n"));
    // The configuration shows both parameters.
    EXPECT_EQ(run({"getconfig", "-g", "cfgQuickDeploy", "-o", "cfgReservedIPAddressNumbers"}).out, "4\n");
    EXPECT_EQ(run({"getconfig", "-g", "cfgQuickDeploy", "-o", "cfgUseZHCDNSSettings"}).out, "1\n");
    // Fails the write of the parameters. The fault further down is set on a different call and
    // fails the plain view.
    ASSERT_TRUE(sim::setFault("BladeSetQuickDeployInfo", 0x2E05, 1));
    r = run({"deploy", "-q", "-e", "0"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
    ASSERT_TRUE(sim::setFault("bm_get_blade_info", 0x2E05, 1));
    r = run({"deploy", "-q"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, kFailed);
}

// Checks which address each slot receives. The address depends on the slot position and not on how
// many servers are present, so empty slots leave gaps in the range.
TEST_P(Deploy, QuickDeployPushGivesEachServerTheNextAddress) {
    // The sled and shared-storage chassis start with 4 reserved addresses. Node 2b of the sled is
    // at offset 5 and would get none, so the count is raised.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "reservedAddrCount", "16"));
    const std::string before11 = server("11", "bladeIpAddress");
    auto r = run({"deploy", "-q", "--qd"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Successfully deployed the Quick Deploy Parameters\n");
    // Slot n has the start address plus n - 1; a multi-node sled's second node is four further on.
    std::vector<std::pair<std::string, std::string>> want;
    // With the start address .200, slot 2 gives 2a the address .201, and 2b four further on, .205.
    // The sled is written out because the formula used for the others, 199 plus the slot number,
    // cannot tell 2a from 2b. Slot 10 of the blade chassis gives .209 that way.
    if (family_ == "sled") want = {{"1", "200"}, {"2a", "201"}, {"2b", "205"}, {"3", "202"}};
    else
        for (const std::string &loc : presentServers()) want.push_back({loc, std::to_string(199 + std::stoi(loc))});
    for (const auto &[loc, last] : want) {
        EXPECT_EQ(server(loc, "bladeIpAddress"), "192.168.0." + last) << loc;
        // DHCP is expected to be on after a push. This differs from "deploy -s", which stores a
        // static address and turns DHCP off.
        EXPECT_EQ(server(loc, "bladeDhcpEnabled"), "1") << loc;
        EXPECT_EQ(server(loc, "bladeDNSName"), "kyvra--" + loc) << loc;
    }
    // Absent and extension slots are passed over.
    EXPECT_EQ(server("4", "bladeIpAddress"), "unset");
    if (family_ == "blade") {
        EXPECT_EQ(server("11", "bladeIpAddress"), before11);
    }
    // Slot 3 is at offset 2 in all three families, so one expected address serves for them.
    EXPECT_TRUE(has(run({"getniccfg", "-m", "server-3"}).out, field("IP Address ", "192.168.0.202")));
}

TEST_P(Deploy, QuickDeployPushStaysInsideTheReservedRangeAndTheSubnet) {
    // From .250 in a /24 only .250 to .254 are usable: the servers of slots 6 and later get no address.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "startAddress", "192.168.0.250"));
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "reservedAddrCount", "16"));
    const std::string before7 = server("7", "bladeIpAddress");
    auto r = run({"deploy", "-q", "--qd"});
    // Servers left without an address do not make the push fail; it still reports success.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(server("1", "bladeIpAddress"), "192.168.0.250");
    EXPECT_EQ(server("3", "bladeIpAddress"), "192.168.0.252");
    if (family_ == "blade") {
        // Slot 5 is at offset 4 and gets .254, the last usable address.
        EXPECT_EQ(server("5", "bladeIpAddress"), "192.168.0.254");
        // Offset 6 from .250 would be .256, so slot 7 has to keep the address it had before the
        // push.
        EXPECT_EQ(server("7", "bladeIpAddress"), before7);
    }
    // No octet is ever past 255.
    for (const sim::FactRow &row : sim::factRows("server")) {
        if (row.field == "bladeIpAddress") {
            // These are the values that slots 6 and 7 would get if the offset were added without
            // regard to the subnet.
            EXPECT_FALSE(has(row.value, ".255") || has(row.value, ".256")) << row.id;
        }
    }
    // Two reserved addresses: slots 1 and 2 only.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "startAddress", "10.1.0.1"));
    // With the wider mask the subnet has ample room, so from here on only the reserved count can
    // hold an address back.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "netmask", "255.255.0.0"));
    // Written to the store directly, because "deploy -q -n 2" is refused with the current
    // configuration, as the table of bad commands shows.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "reservedAddrCount", "2"));
    EXPECT_EQ(run({"deploy", "-q", "--qd"}).status, VELMAR_OK);
    EXPECT_EQ(server("1", "bladeIpAddress"), "10.1.0.1");
    EXPECT_EQ(server("3", "bladeIpAddress"), "192.168.0.252");
}

TEST_P(Deploy, QuickDeployPushFailures) {
    // The controller's DNS settings go with the addresses when the chassis uses them.
    ASSERT_EQ(run({"deploy", "-q", "-e", "1"}).status, VELMAR_OK);
    EXPECT_EQ(run({"deploy", "-q", "--qd"}).status, VELMAR_OK);
    EXPECT_EQ(server("1", "bladeDNSServer1"), "192.168.0.5");
    // The name server counts as a fixed setting, so taking it from DHCP is switched off along with
    // the write.
    EXPECT_EQ(server("1", "bladeDNSDHCPEnable"), "0");
    // One server refuses: the push is reported as started, and fails.
    ASSERT_TRUE(sim::setFact("server", "1", "lockdown", "1"));
    auto r = run({"deploy", "-q", "--qd"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // The text only says that the push was started. The failure shows in the status alone, so a
    // caller has to look at that.
    EXPECT_EQ(r.out, "Quick deploy initiated. Please wait for some time for the operation to complete.\n");
    // No server at all: nothing was deployed.
    for (const std::string &loc : presentServers()) ASSERT_TRUE(sim::setFact("server", loc, "present", "0"));
    r = run({"deploy", "-q", "--qd"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // The status is the same as when one server refuses; only the text tells the two cases apart.
    EXPECT_EQ(r.out, "ERROR: Failed to deploy the Quick Deploy Parameters to servers\n");
}

// Uses the Chassis fixture directly, so it runs once and not for each family, and the helpers of
// Deploy are not available in it.
TEST_F(Chassis, QuickDeployPushOverSleeveSubSlots) {
    // A sleeve of four servers in slot 12: its sub-slots are eight addresses apart.
    ASSERT_TRUE(sim::setFact("slot", "12", "status", "4"));
    for (const char *sub : {"12a", "12b", "12c", "12d"}) ASSERT_TRUE(sim::setFact("server", sub, "present", "1"));
    // With 32 reserved addresses the offsets 0 to 31 are valid. Slot 12 starts at offset 11, which
    // puts its sub-slots at 11, 19, 27 and 35: the first three fit and the fourth does not. The
    // limit is the reserved count, since .235 would still be inside the subnet.
    ASSERT_TRUE(sim::setFact("quickdeploy", "chassis", "reservedAddrCount", "32"));
    ASSERT_EQ(run({"deploy", "-q", "--qd"}).status, VELMAR_OK);
    EXPECT_EQ(server("12a", "bladeIpAddress"), "192.168.0.211");
    EXPECT_EQ(server("12b", "bladeIpAddress"), "192.168.0.219");
    EXPECT_EQ(server("12c", "bladeIpAddress"), "192.168.0.227");
    EXPECT_EQ(server("12d", "bladeIpAddress"), "unset"); // offset 35 is past the 32 reserved
    // An ordinary slot in the same push still gets the start address plus its own offset, here 0.
    EXPECT_EQ(server("1", "bladeIpAddress"), "192.168.0.200");
}

TEST_F(Chassis, DeployHelpListsTheReservedCountsAndNoSecret) {
    const auto r = run({"help", "deploy"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // rfind with position 0 can only match at the very beginning, so this is a test that the help
    // text starts with the heading.
    EXPECT_EQ(r.out.rfind("\ndeploy -- deploy blade or IOM by specifying required properties\n\nUsage:\n\n", 0), 0u);
    // The lines are matched character for character, including the space before the newline after
    // "-e 1", so an edit to the help text has to be repeated here.
    for (const char *line :
         {"     Works only with '-q' option. Acceptable values are 2, 4, 8 and 16.\n",
          "     Default|PXE|HDD|CD-DVD|BIOS|vFDD|vCD-DVD|iSCSI|SD|F10|F11|FDD|UEFIDevicePath\n",
          "- View quick deploy parameteris\n", "  velmar deploy -q -n 16\n", "  velmar deploy -q -e 1 \n",
          "-e : <1 = enable, 0 = disable> Use ZHC DNS Settings for "
          "quick deploy.\n"})
        EXPECT_TRUE(has(r.out, line)) << line;
    // The usage examples must not show a password given on the command line.
    EXPECT_FALSE(has(r.out, "-p root"));
}

// Creates the per-family instances of the TEST_P tests above. The two TEST_F tests on Chassis do
// not depend on it.
VTEST_ALL_FAMILIES(Deploy);
