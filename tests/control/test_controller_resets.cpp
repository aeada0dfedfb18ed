// Controller failover and resets: zhcchangeover, zulreset, zulresetcfg, zulresetpcie.
#include <string>
#include <vector>

#include "fixture.h"
#include "plat_info.h"
#include "sim.h"
#include "store.h"
#include "velmar_handlers.h"

using vtest::Chassis;
using vtest::EachFamily;

// Carries the tests that run once per chassis family. They read family_ wherever the families
// differ, and the last line of the file sets the suite up for all of them.
class ControllerResets : public EachFamily {};

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
// The longer syntax message, which zhcchangeover gives for a wrong mix of options or a stray word.
// A bad value after -e has a message of its own.
const std::string kZul917 = "ERROR: ZUL917 : The syntax of the specified command is not correct.\n"
                            "       See the command help text. To see the help text, run\n"
                            "       \"velmar help <subcommand>\"\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";
// Shared by zulreset and a full zulresetcfg, as both end in a restart of the active controller.
const std::string kZhcRestart = "ZHC reset operation initiated successfully. It may take up to a minute \n"
                                "for the ZHC to come back online again.\n";

// Returns the texts of the event journal that begin with prefix, oldest first; the empty default
// matches every text. The match is by prefix only, so "controller restart" also picks up
// "controller restart started", and a single restart can count twice.
std::vector<std::string> events(const std::string &prefix = "") {
    std::vector<std::string> out;
    for (const auto &e : sim::journalEntries("event"))
        if (e.text.rfind(prefix, 0) == 0 && e.text.rfind("session ", 0) != 0) out.push_back(e.text);
    return out;
}

std::string cfg(const char *key) { return sim::cfgGet(key).value_or("<none>"); }

// The value a key has in the chassis's profile ("<none>" when the profile does not hold it).
std::string profileCfg(const char *key) {
    sim::Stmt s("SELECT value FROM meta WHERE key='family'");
    // The family of the open chassis selects the profile, and a store without that row falls back
    // to blade. Tests can so compare with the right defaults on each family.
    const nlohmann::json profile = sim::loadProfile(s.step() ? s.text(0) : "blade");
    auto it = profile.find("cfg");
    if (it == profile.end() || !it->contains(key)) return "<none>";
    const auto &v = (*it)[key];
    // Settings are compared as text. A string is taken as it is, because dump would put quotes
    // around it; any other value is dumped, so the number 1 becomes "1".
    return v.is_string() ? v.get<std::string>() : v.dump();
}

class SledControllers : public Chassis {
protected:
    void SetUp() override { open("sled"); }
};

class StorageControllers : public Chassis {
protected:
    void SetUp() override { open("storage"); }
};

} // namespace

// ------------------------------------------------------------------------------------------ zhcchangeover

TEST_F(Chassis, ChangeoverPermissionValues) {
    // The values cover a wrong digit, a letter, an empty word, a negative number and a longer
    // number that begins with 1. "-1" is taken as the value of -e and not as another option, since
    // it gets the value message.
    for (const char *bad : {"2", "x", "", "-1", "10"}) {
        auto r = run({"zhcchangeover", "-e", bad});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << bad;
        EXPECT_EQ(r.out, "ERROR: The specified value is invalid.\n") << bad;
    }
    // None of the refused values may have reached the store, so the permission still has its
    // starting value.
    EXPECT_EQ(cfg("ZHC_ChangeOverAllowed"), "1");
    auto both = run({"zhcchangeover", "-e", "1", "--state"});
    EXPECT_EQ(both.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(both.out, kZul917);
    auto extra = run({"zhcchangeover", "now"});
    EXPECT_EQ(extra.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(extra.out, kZul917);

    auto off = run({"zhcchangeover", "-e", "0"});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "ZHC change over is disabled.\n");
    EXPECT_EQ(run({"zhcchangeover", "--state"}).out, "ZHC change over is 0.\n");
    // "01" counts as 1 but is stored as typed. The next command writes "1" again, which the checks
    // after the operator's attempt rely on.
    auto on = run({"zhcchangeover", "-e", "01"});
    EXPECT_EQ(on.status, VELMAR_OK);
    EXPECT_EQ(cfg("ZHC_ChangeOverAllowed"), "01"); // the text as typed
    EXPECT_EQ(run({"zhcchangeover", "-e", "1"}).out, "ZHC change over is enabled.\n");

    loginAs("operator");
    auto refused = run({"zhcchangeover", "-e", "0"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, kPrivilege);
    // The refused change must leave the setting alone: had the "0" been stored before the rights
    // were checked, this would read "0".
    EXPECT_EQ(cfg("ZHC_ChangeOverAllowed"), "1");
    EXPECT_EQ(run({"zhcchangeover", "--state"}).out, "ZHC change over is 1.\n"); // reading needs no right
}

TEST_F(Chassis, FailoverSwapsTheControllersAndIsRefusedWhereItCannotHappen) {
    auto r = run({"zhcchangeover"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The ZHC failover performed successfully\n");
    // The failover moves the active role to slot 2, and that stays so for the rest of the test.
    EXPECT_EQ(GetActiveZHCSlotId(), 2);
    EXPECT_EQ(events("zhc failover").size(), 1u);
    EXPECT_EQ(events("controller restart started").size(), 1u);

    loginAs("operator");
    auto unprivileged = run({"zhcchangeover"});
    EXPECT_EQ(unprivileged.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(unprivileged.out, kPrivilege);
    loginAs("root");

    // The real version is kept so that it can be put back. Otherwise the mismatch would still be
    // there in the steps below and could hide the refusals they are after.
    const std::string version = sim::factOr("zhcunit", "1", "fwVersion", "");
    ASSERT_TRUE(sim::setFact("zhcunit", "1", "fwVersion", "2.00.A00"));
    auto mixed = run({"zhcchangeover"});
    EXPECT_EQ(mixed.status, 0x2202u);
    EXPECT_EQ(mixed.out, "Both ZHCs should have the same firmware version for failover.\n");
    ASSERT_TRUE(sim::setFact("zhcunit", "1", "fwVersion", version));
    ASSERT_TRUE(sim::setFact("zhc", "chassis", "fwUpdateInProgress", "1"));
    auto updating = run({"zhcchangeover"});
    EXPECT_EQ(updating.status, VELMAR_ERR_BUSY);
    EXPECT_EQ(updating.out, "ERROR: Firmware update is in progress.\n");
    ASSERT_TRUE(sim::setFact("zhc", "chassis", "fwUpdateInProgress", "0"));
    // Changing the permission works as usual; it is the failover itself that is then refused, with
    // 0x2203 and only the general error text. The syslog line carries the exact status.
    ASSERT_EQ(run({"zhcchangeover", "-e", "0"}).status, VELMAR_OK);
    auto forbidden = run({"zhcchangeover"});
    EXPECT_EQ(forbidden.status, 0x2203u);
    EXPECT_EQ(forbidden.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_EQ(sim::journalEntries("syslog").back().text, "velmar zhcchangeover failed, STATUS = 0x2203");
    // Still the one failover from the start of the test, so none of the refused attempts switched
    // the controllers.
    EXPECT_EQ(events("zhc failover").size(), 1u);

    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "numControllers", "1"));
    sim_reload_platinfo();
    // The permission is still 0 from the step above, yet the answer is 0x2201 and not 0x2203. A
    // missing second controller is thus found before the permission is looked at.
    auto single = run({"zhcchangeover"});
    EXPECT_EQ(single.status, 0x2201u);
    EXPECT_EQ(single.out, "ZHC is non-redundant.\n");
}

TEST_F(SledControllers, ChangeoverDoesNotExistOnTheSledChassis) {
    // The sled family has no such subcommand at all, so the answer is that of an unknown command
    // and not the non-redundant message of a chassis with one controller.
    auto r = run({"zhcchangeover"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(Chassis, ChangeoverHelp) {
    auto r = run({"help", "zhcchangeover"});
    EXPECT_EQ(r.out, "\nzhcchangeover -- changes the redundant state of the ZHC from active to standby and vice "
                     "versa\n\nUsage:\n\nvelmar zhcchangeover\n\n");
}

// ------------------------------------------------------------------------------------------ zulreset

TEST_F(Chassis, ZulresetOptionErrorsRestartNothing) {
    // Each line breaks one rule: -f needs -m, -p goes with neither a module nor a type word, a
    // type word does not go with -m, and the last three hold an unknown option and two bad server
    // names.
    const std::vector<std::vector<std::string>> cases = {{"zulreset", "-f"},
                                                         {"zulreset", "-p", "-m", "server-1"},
                                                         {"zulreset", "-p", "hard"},
                                                         {"zulreset", "hard", "-m", "server-1"},
                                                         {"zulreset", "-x"},
                                                         {"zulreset", "-m", "server-99"},
                                                         {"zulreset", "-m", "server-1x"}};
    for (const auto &words : cases) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words[1];
        EXPECT_EQ(r.out, kSyntax) << words[1];
    }
    // Checked before the next command, because a wrong type word does leave an event behind.
    EXPECT_TRUE(events().empty());
    // A wrong type word still asks for the auto-throttle delay first.
    auto word = run({"zulreset", "xyz"});
    EXPECT_EQ(word.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(word.out, kSyntax);
    EXPECT_EQ(events(), std::vector<std::string>{"server auto-throttle delayed"});
}

TEST_F(Chassis, ZulresetRestartsTheActiveControllerOnlyForARightfulCaller) {
    loginAs("operator");
    auto refused = run({"zulreset"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, kPrivilege);
    // Does not ask for an empty list, since a refused call may record other events before its
    // rights are checked. Only the restart itself must be missing.
    for (const auto &e : events()) EXPECT_NE(e, "controller restart");
    loginAs("root");
    auto r = run({"zulreset", "soft"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kZhcRestart);
    const auto all = events();
    // Has to be an ASSERT: with fewer than four events, all.end() - 4 would point before the start
    // of the vector.
    ASSERT_GE(all.size(), 4u);
    // Compares the last four events in order, so entries left by the refused run do not matter.
    // The restart comes last, after the auto-throttle delay and the restored address files.
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{"server auto-throttle delayed", "address files restored",
                                        "controller restart started", "controller restart"}));
    auto standby = run({"zulreset", "-p"});
    EXPECT_EQ(standby.status, VELMAR_OK);
    EXPECT_EQ(standby.out, "Standby - ZHC reset operation initiated successfully. It may take up to a minute \n"
                           "for the Standby-ZHC to come back online again.\n");
    EXPECT_EQ(events().back(), "standby controller restart");
}

TEST_F(SledControllers, ZulresetOfAMissingStandbyFails) {
    // With no standby controller the call fails with the bare status 1, which the syslog line
    // shows as 0x1, without leading zeros.
    auto r = run({"zulreset", "-p"});
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_EQ(sim::journalEntries("syslog").back().text, "velmar zulreset failed, STATUS = 0x1");
}

TEST_F(Chassis, ZulresetOfServerControllers) {
    // Names are compared without regard to case, so these two are the same module given twice.
    // Both are reported as typed and neither is reset.
    auto dup = run({"zulreset", "-m", "server-1", "-m", "SERVER-1"});
    EXPECT_EQ(dup.status, VELMAR_ERR_MODULE_LIST);
    EXPECT_EQ(dup.out, "ERROR: Invalid server module: server-1\nERROR: Invalid server module: SERVER-1\n");
    // A bare number is named in the error, unlike server-99, which gets the general syntax text.
    // The status is the same for both.
    auto nodash = run({"zulreset", "-m", "3"});
    EXPECT_EQ(nodash.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(nodash.out, "ERROR: Invalid server module: 3\n");
    EXPECT_TRUE(events("kyvra").empty());

    // One absent server does not stop the others: server-2 is reset, server-4 is reported, and the
    // closing line still follows. The status tells of the error although one reset succeeded.
    auto two = run({"zulreset", "-m", "server-2", "-m", "server-4"});
    EXPECT_EQ(two.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(two.out, "ZUL reset operation initiated successfully for server-2.\n"
                       "ERROR: server-4 is not present.\n"
                       "It may take up to a minute for the ZUL(s) to come back online again.\n");
    EXPECT_EQ(events("kyvra"), std::vector<std::string>{"kyvra reset 2"});
    auto busy = run({"zulreset", "-m", "server-2"});
    EXPECT_EQ(busy.status, 0x5203u);
    EXPECT_EQ(busy.out, "ERROR: server-2 is currently not ready, please wait then try again.\n");
    // A second reset of server-2 is refused as not ready right after the first. Moving the
    // simulated clock on lets it go through without a real wait.
    sim::advanceClock(60000);
    EXPECT_EQ(run({"zulreset", "-m", "server-2"}).status, VELMAR_OK);

    loginAs("operator");
    auto refused = run({"zulreset", "-m", "server-3"});
    EXPECT_EQ(refused.status, 0x2018u);
    EXPECT_EQ(refused.out, kPrivilege);
    // Back to root before the chassis is powered down, as the next check is about the power state
    // and must not fail on rights.
    loginAs("root");
    ASSERT_EQ(run({"chassisaction", "nongraceshutdown"}).status, VELMAR_OK);
    auto off = run({"zulreset", "-m", "server-3"});
    EXPECT_EQ(off.status, 0x5215u);
    EXPECT_EQ(off.out, "ERROR: Unable to perform requested operation as the chassis is powered off.\n");
    // The two are both resets of server-2, before and after the clock was moved. The busy,
    // unprivileged and powered-off attempts added none.
    EXPECT_EQ(events("kyvra").size(), 2u);
}

TEST_F(SledControllers, ZulresetOfASledResetsEachNode) {
    // Nodes a and b are there, c is not: a and b are reset, then the command stops at c.
    auto partial = run({"zulreset", "-m", "sled-2"});
    EXPECT_EQ(partial.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(partial.out, "All nodes Kyvra in sled are going to reset!!\n"
                           "ZUL reset operation initiated successfully for sled-2.\n"
                           "ERROR: Server 2c is not present.\n");
    EXPECT_EQ(events("kyvra"), (std::vector<std::string>{"kyvra reset 2a", "kyvra reset 2b"}));
    // Filling slots c and d gives a sled with all four nodes, so the forced run can reach its end.
    ASSERT_TRUE(sim::setFact("server", "2c", "present", "1"));
    ASSERT_TRUE(sim::setFact("server", "2d", "present", "1"));
    auto forced = run({"zulreset", "-m", "sled-2", "-f"});
    EXPECT_EQ(forced.status, VELMAR_OK);
    EXPECT_EQ(forced.out, "All nodes Kyvra in sled are going to reset!!\n"
                          "ZUL reset operation initiated successfully for sled-2.\n"
                          "It may take up to a minute for the ZUL(s) to come back online again.\n");
    // Two events from the partial run plus four from this one make six.
    EXPECT_EQ(events("kyvra").size(), 6u); // one forced request per node, each naming the sled
    EXPECT_EQ(events("kyvra").back(), "kyvra reset 2");
    // A node letter after the sled name is a syntax error, and so is sled-1 below, although the
    // sled form itself is valid on this chassis.
    auto letter = run({"zulreset", "-m", "sled-2a"});
    EXPECT_EQ(letter.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(letter.out, kSyntax);
    auto single = run({"zulreset", "-m", "sled-1"});
    EXPECT_EQ(single.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(single.out, kSyntax);
}

TEST_F(SledControllers, ZulresetOfASledReportsARefusalOnceAndSkipsTheOtherNodes) {
    // All four nodes are made present so that an absent one cannot end the command first; what
    // follows comes from the fault alone.
    ASSERT_TRUE(sim::setFact("server", "2c", "present", "1"));
    ASSERT_TRUE(sim::setFact("server", "2d", "present", "1"));
    ASSERT_TRUE(sim::setFault("resetKyvraClt", 0x2018, -1));
    auto refused = run({"zulreset", "-m", "sled-2"});
    EXPECT_EQ(refused.status, 0x2018u);
    // The text appears once although four nodes were asked for, and the line announcing the reset
    // of all nodes is missing too.
    EXPECT_EQ(refused.out, kPrivilege);
    ASSERT_TRUE(sim::setFault("resetKyvraClt", 0x1234, -1));
    auto failed = run({"zulreset", "-m", "sled-2"});
    EXPECT_EQ(failed.status, 0x1234u);
    // A code without a message of its own is printed as eight hexadecimal digits, so 0x1234
    // appears as 00001234. The status still carries the code itself.
    EXPECT_EQ(failed.out, "ERROR: Fail to execute the zulreset command on sled 2, 00001234\n");
    ASSERT_TRUE(sim::setFault("resetKyvraClt", 0, 0));
    // Neither of the two failing runs may have reset a node, so the list is empty for the whole
    // test.
    EXPECT_TRUE(events("kyvra").empty());
}

TEST_F(SledControllers, ZulresetHelpOnTheSledChassis) {
    // The help draws its separators as 79 dashes. The text is compared as a whole, so a change to
    // any option line or example has to be made here too.
    const std::string rule(79, '-');
    auto r = run({"help", "zulreset"});
    EXPECT_EQ(r.out,
              "\nzulreset -- perform a ZHC or ZUL reset operation\n\nUsage:\n\n"
              "velmar zulreset [-m <module> [-f]]\n\n" +
                  rule +
                  "\n\nValid Options:\n\n"
                  "-m : <module> : must be one of the following values:\n"
                  "     server-<n> : where n = 1 to 4\n"
                  "     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                  "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"
                  "     sled-n     : where n = 1 to 4\n\n"
                  "     NOTE : '-m sled-n' option is available only for multi-node servers.\n"
                  "     NOTE : Multiple modules may be specified, i.e. -m <module 1> -m <module 2> etc.\n"
                  "     NOTE : -f option can be used to force the reset. This is available with -m option only\n\n" +
                  rule +
                  "\n\nUsage Examples:\n\n"
                  "- ZHC reset\n  velmar zulreset\n\n"
                  "- Zulreset on server-1\n  velmar zulreset -m server-1\n\n"
                  "- Zulreset on server-1 and server-3\n  velmar zulreset -m server-1 -m server-3\n\n"
                  "- Zulreset on multi-node server\n  velmar zulreset -m sled-1\n\n"
                  "- Force zulreset on multi-node server\n  velmar zulreset -m sled-1 -f\n\n");
}

// ------------------------------------------------------------------------------------------ zulresetcfg

TEST_F(Chassis, ZulresetcfgOptionErrors) {
    // "Chassis" is refused with its capital, whereas server names and the feature AD are accepted
    // in either case elsewhere in these tests. Others pair -c with a server, name an unknown
    // feature, or name modules that cannot be reset on this chassis; the last adds an unknown
    // option to a valid pair.
    const std::vector<std::vector<std::string>> cases = {
        {"zulresetcfg", "-m", "Chassis"}, {"zulresetcfg", "-m", "server-1", "-c", "ad"},
        {"zulresetcfg", "-c", "nothing"}, {"zulresetcfg", "-m", "switch-1"},
        {"zulresetcfg", "-m", "fan-1"},   {"zulresetcfg", "-m", "chassis", "-c", "ad", "-x", "y"}};
    for (const auto &words : cases) {
        auto r = run(words);
        // The third word labels a failure, so each case needs at least three words.
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words[2];
        EXPECT_EQ(r.out, kSyntax) << words[2];
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(Chassis, FullConfigurationResetRestoresTheProfileAndRestarts) {
    // Both keys are changed first, because a reset that did nothing could not be noticed if they
    // still held their defaults.
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "3"));
    ASSERT_TRUE(sim::cfgSet("AD_enable", "1"));
    loginAs("operator");
    auto refused = run({"zulresetcfg"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, kPrivilege);
    // The refusal comes before anything is restored: the key keeps the changed value, and the run
    // as root then starts from the same state.
    EXPECT_EQ(cfg("REPOSITORY_smb_version"), "3");
    loginAs("root");

    auto r = run({"zulresetcfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The configuration has initiated restoration to factory defaults.\n" + kZhcRestart);
    EXPECT_EQ(cfg("REPOSITORY_smb_version"), "2");
    // Compared with the profile instead of a fixed value, so the check stays right if the default
    // of this key changes there.
    EXPECT_EQ(cfg("AD_enable"), profileCfg("AD_enable"));
    EXPECT_EQ(cfg("ZHC_ChangeOverAllowed"), "1");
    EXPECT_EQ(events().back(), "controller restart");

    // A reset still waiting for its restart is reported, and the restart is asked for again.
    ASSERT_TRUE(sim::setFact("zhc", "chassis", "resetCfgPending", "1"));
    auto pending = run({"zulresetcfg"});
    EXPECT_EQ(pending.status, VELMAR_OK);
    EXPECT_EQ(pending.out, "The request to restore factory default settings is still in progress.\n"
                           "The configuration has initiated restoration to factory defaults.\n" +
                               kZhcRestart);
}

TEST_P(ControllerResets, ConfigurationResetNeedsSpaceForTheChanges) {
    // Leaves too little free space for the changes. The key is altered as well, so that a restore
    // carried out in spite of this would show.
    ASSERT_TRUE(sim::setFact("cfgstore", "chassis", "freeKB", "10"));
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "3"));
    auto r = run({"zulresetcfg"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n" +
                         std::string(family_ == "blade" ? "Clear the logs (SEL, zullog/chassis log) and retry\n"
                                                        : "Insufficient Disk space. Please remove the Certificates "
                                                          "&& retry\n"));
    // The lack of space is found before the first change, so there is no half-restored
    // configuration and no restart.
    EXPECT_EQ(cfg("REPOSITORY_smb_version"), "3");
    EXPECT_TRUE(events().empty());
}

TEST_P(ControllerResets, FeatureResetsTouchOnlyTheirKeysAndDoNotRestart) {
    // Three keys are moved off their starting values: the first two belong to the ad feature and
    // must go back, while the third stands for everything the feature must leave alone.
    ASSERT_TRUE(sim::cfgSet("AD_enable", "1"));
    ASSERT_TRUE(sim::cfgSet("GENLDAP_enable", "1"));
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "3"));
    auto r = run({"zulresetcfg", "-c", "AD"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The configuration has initiated restoration to factory defaults.\n");
    EXPECT_EQ(cfg("AD_enable"), profileCfg("AD_enable"));
    // Resetting ad covers the LDAP switch as well, in line with the help, which names both under
    // that feature.
    EXPECT_EQ(cfg("GENLDAP_enable"), profileCfg("GENLDAP_enable"));
    EXPECT_EQ(cfg("REPOSITORY_smb_version"), "3");
    // The list holds this one event and no restart, which is what sets a feature reset apart from
    // the full one.
    EXPECT_EQ(events(), std::vector<std::string>{"ad configuration reset to defaults"});
    auto dpse = run({"zulresetcfg", "-c", "dpse"});
    // The dpse feature is unknown on the sled family, so the same words are a syntax error there.
    EXPECT_EQ(dpse.status, family_ == "sled" ? VELMAR_ERR_SYNTAX : VELMAR_OK);
}

TEST_F(Chassis, ServerAndKvmConfigurationResets) {
    auto on = run({"zulresetcfg", "-m", "server-1"});
    EXPECT_EQ(on.status, 0x2F0Du);
    EXPECT_EQ(on.out, "ERROR: Unable to perform the set operation because it affects a powered ON server\n");
    // The configuration of a server can only be reset while it is off. The power-down is asked for
    // first and the simulated clock moved on, so that the server is down by the next command.
    ASSERT_EQ(run({"serveraction", "-m", "server-1", "powerdown"}).status, VELMAR_OK);
    sim::advanceClock(60000);
    auto off = run({"zulresetcfg", "-m", "server-1"});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "The configuration has initiated restoration to factory defaults.\n");
    EXPECT_EQ(events().back(), "server 1 configuration reset");

    auto absent = run({"zulresetcfg", "-m", "server-4"});
    EXPECT_EQ(absent.status, 0x5202u);
    EXPECT_EQ(absent.out, "ERROR: Server 4 is not present.\n");
    // Slot 11 belongs to the server in slot 3 and cannot be reset by itself. It has its own
    // status, 0x5216, apart from the 0x5202 of an empty slot.
    auto extension = run({"zulresetcfg", "-m", "server-11"});
    EXPECT_EQ(extension.status, 0x5216u);
    EXPECT_EQ(extension.out, "ERROR: Server in slot 11 is an extension of the server in slot 3.\n");

    // Unlike a server, kvm is accepted together with -c. The event names the kvm configuration and
    // not the feature.
    auto kvm = run({"zulresetcfg", "-m", "kvm", "-c", "pcap"});
    EXPECT_EQ(kvm.status, VELMAR_OK);
    EXPECT_EQ(events().back(), "kvm configuration reset to defaults");
}

TEST_F(StorageControllers, SwitchConfigurationResets) {
    auto r = run({"zulresetcfg", "-m", "switch-2"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(events().back(), "switch-2 configuration reset to defaults");
    // Taking module 1 out shows the difference between a valid switch that is absent, which is
    // named in the message, and switch-3, which this chassis does not know and answers with the
    // syntax text.
    ASSERT_TRUE(sim::setFact("iom", "1", "iomPresent", "0"));
    auto absent = run({"zulresetcfg", "-m", "switch-1"});
    EXPECT_EQ(absent.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(absent.out, "ERROR: switch-1 is not present\n");
    EXPECT_EQ(run({"zulresetcfg", "-m", "switch-3"}).out, kSyntax);
    // kvm is a valid target on the blade chassis but not here.
    EXPECT_EQ(run({"zulresetcfg", "-m", "kvm"}).out, kSyntax);
}

TEST_F(StorageControllers, ZulresetcfgHelpOnTheSharedStorageChassis) {
    const std::string rule(79, '-');
    auto r = run({"help", "zulresetcfg"});
    // The options differ by family, so this text holds for the storage chassis only: kvm is not
    // listed, and dpse is.
    EXPECT_EQ(r.out, "\nzulresetcfg -- restore the ZHC configuration to factory defaults\n\nUsage:\n\n"
                     "velmar zulresetcfg [-m <module>] [-c <feature>]\n\n" +
                         rule +
                         "\n\nValid Options:\n\n"
                         "-m : <module> : must be one of the following values:\n"
                         "     chassis  : default state if -m is not specified\n"
                         "     server-<n> : where n = 1 to 4\n"
                         "     switch-<n> : where n = 1\n\n"
                         "-c : <feature> : must be one of the following values:\n"
                         "     ad       : reset Active Directory and LDAP properties to default(default is disabled)\n"
                         "     pcap     : reset Power Cap to default\n"
                         "     qorf     : reset Qorf Address properties to default(default is disabled)\n"
                         "     dpse     : reset Dynamic Power Supply Engagement to default(default is disabled)\n"
                         "NOTE: -c option is valid with <module = chassis> only\n"
                         "NOTE: If chassis is the target of zulresetcfg, the ZHC will reset after the operation\n\n" +
                         rule +
                         "\n\nUsage Examples:\n\n"
                         "- Reset the configuration of server-1 to default\n  velmar zulresetcfg -m server-1\n\n"
                         "- Reset the configuration of switch-1 to default\n  velmar zulresetcfg -m switch-1\n\n"
                         "- Reset the Power Cap to default\n  velmar zulresetcfg -c pcap\n\n");
}

// ------------------------------------------------------------------------------------------ zulresetpcie

TEST_F(StorageControllers, PcieReset) {
    auto r = run({"zulresetpcie"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Success - resetting PCIe assignments\n");
    EXPECT_EQ(events(), std::vector<std::string>{"pcie assignments reset"});
    // For a user with the right, an extra word ends in the syntax error alone.
    auto extra = run({"zulresetpcie", "now"});
    EXPECT_EQ(extra.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(extra.out, kSyntax);
    loginAs("operator");
    auto both = run({"zulresetpcie", "now"});
    EXPECT_EQ(both.status, VELMAR_ERR_PRIVILEGE);
    // Without the right both messages appear, the syntax one first, and the status is that of the
    // privilege. The extra word is reported but does not end the command before the rights are
    // checked.
    EXPECT_EQ(both.out, kSyntax + kPrivilege);
    loginAs("root");
    // With a failing request the command returns its code, 1, and prints a message that begins
    // with a space.
    ASSERT_TRUE(sim::setFault("resetMRP", 1, 1));
    auto failed = run({"zulresetpcie"});
    EXPECT_EQ(failed.status, 1u);
    EXPECT_EQ(failed.out, " IOV001 : The I/O virtualisation request could not be completed.\n");
    // Still the event of the first run: the extra word, the refused user and the failed request
    // added none.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(run({"help", "zulresetpcie"}).out,
              "\nzulresetpcie -- restore the ZHC PCIE to factory defaults\n\nUsage:\n\nvelmar zulresetpcie\n");
}

TEST_P(ControllerResets, MainPathsOnEveryFamily) {
    auto server = run({"zulreset", "-m", "server-1"});
    EXPECT_EQ(server.status, VELMAR_OK);
    EXPECT_EQ(server.out, "ZUL reset operation initiated successfully for server-1.\n"
                          "It may take up to a minute for the ZUL(s) to come back online again.\n");
    auto active = run({"zulreset"});
    EXPECT_EQ(active.status, VELMAR_OK);
    EXPECT_EQ(active.out, kZhcRestart);
    auto failover = run({"zhcchangeover"});
    if (family_ == "sled") {
        EXPECT_EQ(failover.status, VELMAR_ERR_NOT_SUPPORTED);
    } else {
        EXPECT_EQ(failover.status, VELMAR_OK);
        // A second failover gives the active role back to slot 1. With an even number of swaps the
        // slot check alone could not show that any took place, so the events are counted too.
        EXPECT_EQ(run({"zhcchangeover"}).status, VELMAR_OK); // and back
        EXPECT_EQ(GetActiveZHCSlotId(), 1);
        EXPECT_EQ(events("zhc failover").size(), 2u);
    }
    EXPECT_EQ(events("kyvra"), std::vector<std::string>{"kyvra reset 1"});
    // The prefix matches both "controller restart started" and "controller restart". The zulreset
    // above records one of each, which makes 2 on the sled, and the two failovers elsewhere add
    // one "started" each, which makes 4.
    EXPECT_EQ(events("controller restart").size(), family_ == "sled" ? 2u : 4u);
}

TEST_P(ControllerResets, HandlersWithoutAnArgumentVectorRefuseAndTrace) {
    // Pairs a handler with its name, since a failure inside the loop would not otherwise tell
    // which one it was.
    struct Handler {
        const char *name;
        VelmarStatus (*fn)(int, char **);
    };
    const Handler handlers[] = {{"chassisaction", VelmarChassisaction},
                                {"serveraction", VelmarServeraction},
                                {"zhcchangeover", VelmarZhcchangeover},
                                {"zulreset", VelmarZulreset},
                                {"zulresetcfg", VelmarZulresetcfg}};
    for (const Handler &h : handlers) {
        const auto before = sim::journalEntries("trace");
        // Marks the end of the trace, with 0 for an empty one, so that each handler is judged only
        // by what it adds itself.
        const int64_t seq = before.empty() ? 0 : before.back().seq;
        vtest::StdoutCapture cap;
        // The handlers are called directly and not through run, so their standard output is caught
        // here.
        cap.start();
        // A count of 3 with a null vector: the count looks valid, so the handler has to notice the
        // pointer itself before it reads any word.
        const VelmarStatus status = h.fn(3, nullptr);
        cap.stop();
        EXPECT_EQ(status, VELMAR_ERR_SYNTAX) << h.name;
        const auto trace = sim::journalEntries("trace", seq);
        // Ends the test if nothing was traced, because front on an empty list is undefined.
        ASSERT_FALSE(trace.empty()) << h.name;
        EXPECT_NE(trace.front().text.find("** ASSERT FAILED"), std::string::npos) << h.name;
    }
    // Checked once after the loop: none of the five handlers may have started an action before
    // refusing.
    EXPECT_TRUE(events().empty());
}

TEST_P(ControllerResets, PcieResetExistsOnlyOnTheSharedStorageChassis) {
    auto r = run({"zulresetpcie"});
    // Only the storage family knows the command. The others answer as for an unknown subcommand
    // and must leave no event.
    if (family_ == "storage") {
        EXPECT_EQ(r.status, VELMAR_OK);
    } else {
        EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
        EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
        EXPECT_TRUE(events().empty());
    }
}

// Tests written with TEST_P run only for the parameter values their suite is set up with, so a new
// parameterised suite in this file needs such a line of its own.
VTEST_ALL_FAMILIES(ControllerResets);
