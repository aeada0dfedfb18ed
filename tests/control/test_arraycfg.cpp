// Storage-array blades: the blade selection, the report, the fabric selection and the first configuration of
// an array with its group, whose run the next report sees move through its states over the simulated clock.
#include <nlohmann/json.hpp>

#include "fixture.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;

namespace {

// Drives the report and configuration commands for storage-array blades against the simulated
// chassis. Helpers assemble the command words, the fixture turns slots 3 and 10 into arrays, and
// the tests compare status, output and the events that record what was really sent. A
// configuration is only started by the command; its result shows in a later report once the
// simulated clock has moved on. The state of a blade lasts through a test, so many steps rely on
// the fabric or configuration left by the one before.
const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kNotSupported = "ERROR: Group or object not supported by this server.\n";
const std::string kStarted = "configuration was initiated successfully. It may take several minutes to complete.\n";
// The report of an array that was never configured: the member and group fields are empty, but the
// fabric already reads B. Tests that need a real fabric change therefore ask for A first.
const std::string kEmptyReport = "\nServer-3: Array Configured Properties:\n\n"
                                 "Member Name\t\t\t = \nMember IP\t\t\t = \nGroup Name\t\t\t = \nGroup IP\t\t\t = \n"
                                 "Fabric Selection\t\t = B\nStorage Server-3 configuration not started.\n\n";

// Gives the words up to the gateway. They are not a complete request: without group words the
// command answers with a syntax error, so callers pass the result on to newGroup or existingGroup.
std::vector<std::string> member(const std::string &slot, const std::string &name = "mem1",
                                const std::string &ip = "10.0.0.5") {
    return {"setarraycfg", "-m", "server-" + slot, "-n", name, ip, "255.255.255.0", "10.0.0.1"};
}

// Appends the form for -e 0, where -g takes four words and the last is the admin password. The
// vector is taken by value, so the caller's words stay as they were.
std::vector<std::string> newGroup(std::vector<std::string> w, const std::string &group = "grp1",
                                  const std::string &password = "pass123", const std::string &admin = "admin99") {
    w.insert(w.end(), {"-e", "0", "-g", group, "10.0.0.9", password, admin});
    return w;
}

// Appends the form for -e 1, where -g takes three words and no admin password. The group name is
// fixed to grp1, the group that newGroup creates by default.
std::vector<std::string> existingGroup(std::vector<std::string> w, const std::string &password,
                                       const std::string &groupIp = "10.0.0.9") {
    w.insert(w.end(), {"-e", "1", "-g", "grp1", groupIp, password});
    return w;
}

// Collects the details of the started configurations from the event journal, in journal order, so
// back() is the latest one. A refused request must leave this list unchanged, which is how the
// tests tell a refusal from a late failure.
std::vector<nlohmann::json> configRuns() {
    std::vector<nlohmann::json> out;
    for (const auto &e : sim::journalEntries("event"))
        if (e.text == "storage array configuration started") out.push_back(nlohmann::json::parse(e.detail));
    return out;
}

class Arrays : public Chassis {
protected:
    void SetUp() override {
        // The base setup has to come first, because the facts below replace values of the profile
        // it prepares. A failed ASSERT here keeps the test body from running on a wrong chassis.
        Chassis::SetUp();
        // A storage-array blade in slot 3 and a double-height one in slots 10 and 11. The second slot of an array
        // is the slot after it, not the one a double-height server holds: the profile's double-height server in
        // slot 3 becomes a single-height array and slot 11 the second slot of the array in slot 10.
        ASSERT_TRUE(sim::setFact("server", "3", "storageArray", "1"));
        ASSERT_TRUE(sim::setFact("server", "3", "bladeWidth", "1"));
        ASSERT_TRUE(sim::setFact("server", "10", "storageArray", "1"));
        ASSERT_TRUE(sim::setFact("slot", "11", "masterSlot", "10"));
    }
};

} // namespace

TEST_F(Arrays, ReportSelectsTheBladeAndShowsItsRecord) {
    auto r = run({"getarraycfg", "-m", "server-3"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kEmptyReport);
    // The module name is accepted in upper case. Slot 11 is only the second half of the array, so
    // the command explains this and then reports on Server-10. With -s the member and group
    // properties are left out.
    r = run({"getarraycfg", "-m", "SERVER-11", "-s"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Server in slot 11 is an extension of the server in slot 10.\n"
                     "\nServer-11 is of KT-R5230 storage array extention.\n"
                     "\nStorage Server-10 configuration not started.\n\n");
    // Malformed words, a module that is no server and a slot number out of range are all syntax
    // errors. An empty slot gives the platform's own status, and a server that is present but no
    // array is reported as not supported.
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    } cases[] = {
        {{"getarraycfg", "-m", "switch-1"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getarraycfg", "-m", "server-99"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getarraycfg", "-m"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getarraycfg", "-s", "server-3"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getarraycfg", "-m", "server-3", "-s", "x"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getarraycfg", "-m", "server-4"}, PLAT_ERR_SERVER_NOT_PRESENT, "ERROR: Server 4 is not present.\n"},
        {{"getarraycfg", "-m", "server-1"}, VELMAR_ERR_NOT_SUPPORTED, kNotSupported},
    };
    for (const Case &c : cases) {
        auto got = run(c.words);
        EXPECT_EQ(got.status, c.status) << c.words.back();
        EXPECT_EQ(got.out, c.out) << c.words.back();
    }
    // A state without a text of its own leaves the rest of the line empty, so the output ends in a
    // space before the line breaks.
    ASSERT_TRUE(sim::setFact("storagearray", "3", "state", "7"));
    EXPECT_EQ(run({"getarraycfg", "-m", "server-3", "-s"}).out, "\nStorage Server-3 configuration \n\n");
}

TEST_F(Arrays, AFirstConfigurationRunsForMinutesAndIsNotRepeated) {
    // VELMAR_OK means that the run was started, not that it has finished.
    auto r = run(newGroup(member("3")));
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Storage array-3 " + kStarted);
    ASSERT_EQ(configRuns().size(), 1u);
    // The event records merely that an admin password was given, as true, and not the password
    // itself.
    EXPECT_EQ(configRuns()[0],
              (nlohmann::json{
                  {"slot", "3"}, {"member", "mem1"}, {"group", "grp1"}, {"newGroup", 1}, {"adminPassword", true}}));
    EXPECT_EQ(run({"getarraycfg", "-m", "server-3", "-s"}).out,
              "\nStorage Server-3 configuration in progress. Please wait...\n\n");
    // A different member name makes no difference: while the first run is in progress the array
    // already counts as configured.
    r = run(newGroup(member("3", "mem9")));
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: This storage array is already configured. See the Array's User Guide to change these "
                     "settings.\n");
    // 180,000 ms are three simulated minutes, enough for the run to reach its final state.
    sim::advanceClock(180000);
    EXPECT_EQ(run({"getarraycfg", "-m", "server-3"}).out,
              "\nServer-3: Array Configured Properties:\n\n"
              "Member Name\t\t\t = mem1\nMember IP\t\t\t = 10.0.0.5\nGroup Name\t\t\t = grp1\n"
              "Group IP\t\t\t = 10.0.0.9\nFabric Selection\t\t = B\n"
              "Storage Server-3 configuration completed successfully.\n\n");
    // Completion does not open the array to a second first-time configuration either.
    EXPECT_EQ(run(newGroup(member("3", "mem9"))).status, VELMAR_ERR_NOT_SUPPORTED);

    // The second array joins the group with its password; a wrong one fails the run, which may be repeated.
    r = run(existingGroup(member("11", "mem2", "10.0.0.6"), "wrong1"));
    // The wrong group password does not show yet. The request itself is well formed, so the
    // command reports a successful start, and the mistake appears in the report after the clock
    // has advanced.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Server in slot 11 is an extension of the server in slot 10.\n"
                     "\nServer-11 is of KT-R5230 storage array extention.\n"
                     "Storage array-10 " +
                         kStarted);
    // The -e 1 form is recorded with newGroup 0 and without an admin password.
    EXPECT_EQ(configRuns().back()["newGroup"], 0);
    EXPECT_EQ(configRuns().back()["adminPassword"], false);
    sim::advanceClock(180000);
    // The report succeeds as a command even though it tells of a failed configuration; callers
    // must read the text, not the status.
    r = run({"getarraycfg", "-m", "server-10", "-s"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\nERROR: Storage Server-10 configuration failed.\n\n"
                     "ERROR: The group password of group grp1 is not correct.\n");
    // Only a failed run may be repeated. Addressing server-10 directly reaches the same array as
    // server-11 did, without the lines about the extension slot.
    EXPECT_EQ(run(existingGroup(member("10", "mem2", "10.0.0.6"), "pass123")).status, VELMAR_OK);
    sim::advanceClock(180000);
    EXPECT_EQ(run({"getarraycfg", "-m", "server-10", "-s"}).out,
              "\nStorage Server-10 configuration completed successfully.\n\n");
    // The member of the failed attempt appears once, after the successful repeat, and in joining
    // order.
    EXPECT_EQ(sim::factOr("arraygroup", "grp1", "members", ""), "mem1,mem2");
    // No row of the group may contain a password, not even as part of a longer value. This covers
    // the wrong one as well.
    for (const auto &f : sim::factRows("arraygroup"))
        for (const char *secret : {"pass123", "admin99", "wrong1"}) EXPECT_EQ(f.value.find(secret), std::string::npos);
}

TEST_F(Arrays, MemberAndGroupWordsAreCheckedInOrderBeforeAnythingIsSent) {
    const std::string memberName = "ERROR: Invalid member name, name should(63 or fewer letters, numbers, or "
                                   "hyphens). First character must be a letter or number.\n";
    const std::string groupName = "ERROR: Invalid group name, name should(54 or fewer letters, numbers, or "
                                  "hyphens). First character must be a letter or number.\n";
    const std::string password =
        "ERROR: Invalid Password, password must have 3 to 16 letters or numbers and is case-sensitive.\n";
    const std::string admin = "ERROR: Invalid Admin Password, admin password must have 3 to 16 letters or numbers "
                              "and is case-sensitive.(required when -e 0\n";
    const std::string groupChoice = "ERROR: Invalid group selected. Supported group selection is: -e 0 :for new "
                                    "group, -e 1 :for existing group\n";
    // The lengths lie just outside the limits: 64 characters for a member name, 55 for a group
    // name, 2 and 17 for a password. Two cases hold two errors each and expect both messages, in
    // the order of the words. A group choice of 2 or -1 is named as such even though the member
    // words are missing too. The module is judged differently by its form: switch-1 is a syntax
    // error, server-x is not supported.
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    } cases[] = {
        {newGroup(member("3", std::string(64, 'm'))), VELMAR_ERR_SYNTAX, memberName},
        {newGroup(member("3", "_mem", "10.0.0.300")), VELMAR_ERR_SYNTAX,
         memberName + "ERROR: Invalid IP address specified.\n"},
        {{"setarraycfg", "-m", "server-3", "-n", "mem1", "10.0.0.5", "255.0.255.0", "10.0.0.1", "-g", "g", "10.0.0.9",
          "pass123", "admin99"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid Subnetmask specified.\n"},
        {newGroup(member("3"), std::string(55, 'g')), VELMAR_ERR_SYNTAX, groupName},
        {newGroup(member("3"), "grp1", "pw"), VELMAR_ERR_SYNTAX, password},
        {newGroup(member("3"), "grp1", std::string(17, 'p')), VELMAR_ERR_SYNTAX, password},
        {newGroup(member("3"), "grp1", "pass!23", "ad"), VELMAR_ERR_SYNTAX, password + admin},
        {existingGroup(member("3"), "pass123", "10.0.0.999"), VELMAR_ERR_SYNTAX,
         "ERROR: Invalid IP address specified.\n"},
        {{"setarraycfg", "-m", "server-3", "-n", "mem1", "10.0.0.5", "255.255.255.0", "10.0.0.1", "-g", "grp1",
          "10.0.0.9", "pass123"},
         VELMAR_ERR_SYNTAX,
         kSyntax},
        {{"setarraycfg", "-m", "server-3", "-n", "mem1", "10.0.0.5", "255.255.255.0"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setarraycfg", "-m", "server-3", "-e", "2", "-g", "a", "b", "c", "d"}, VELMAR_ERR_SYNTAX, groupChoice},
        {{"setarraycfg", "-m", "server-3", "-e", "-1", "-g", "a", "b", "c", "d"}, VELMAR_ERR_SYNTAX, groupChoice},
        {member("3"), VELMAR_ERR_SYNTAX, kSyntax},
        {{"setarraycfg", "-m", "server-3"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setarraycfg", "-f", "A", "-n"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setarraycfg", "-m", "switch-1", "-f", "A"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"setarraycfg", "-m", "server-x", "-f", "A"}, VELMAR_ERR_NOT_SUPPORTED, kNotSupported},
        {{"setarraycfg", "-m", "server-1", "-f", "A"}, VELMAR_ERR_NOT_SUPPORTED, kNotSupported},
        {{"setarraycfg", "-m", "server-4", "-f", "A"},
         PLAT_ERR_SERVER_NOT_PRESENT,
         "ERROR: Server 4 is not present.\n"},
        {{"setarraycfg", "-m", "server-3", "-f", "C"}, VELMAR_ERR_SYNTAX, kSyntax},
    };
    for (const Case &c : cases) {
        // The cases share one chassis. That works because none of them may change it, which the
        // check after the loop confirms.
        auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << nlohmann::json(c.words).dump();
        EXPECT_EQ(r.out, c.out) << nlohmann::json(c.words).dump();
    }
    EXPECT_TRUE(configRuns().empty());
    // The longest names pass.
    EXPECT_EQ(
        run(newGroup(member("3", std::string(63, 'm')), std::string(54, 'g'), std::string(16, 'p'), "a1B")).status,
        VELMAR_OK);
    // Without server administration nothing is read from the blade or sent.
    loginAs("operator");
    // Slot 10 has no configuration yet, so the refusal cannot come from an array that is already
    // configured.
    auto r = run(newGroup(member("10")));
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // The one run counted here is that of the longest names; the operator's request added none.
    EXPECT_EQ(configRuns().size(), 1u);
}

TEST_F(Arrays, TheFabricNeedsSuitableModulesAndMidplane) {
    // Counts the fabric selections really sent to a blade. The steps below compare this number to
    // tell a sent selection from one that was skipped.
    auto fabricsSent = [] {
        size_t n = 0;
        for (const auto &e : sim::journalEntries("event")) n += e.text == "storage array fabric selected" ? 1 : 0;
        return n;
    };
    // The fabric is B from the start, so the request changes nothing. It still ends with a syntax
    // status, and the message repeats the letter as it was typed.
    auto r = run({"setarraycfg", "-m", "server-3", "-f", "b"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out,
              "\nFabric-b is already configured.\nNo modifications detected and no changes have been applied.\n\n");
    r = run({"setarraycfg", "-m", "server-3", "-f", "A"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\nFabric-A configured successfully\n\n");
    EXPECT_NE(run({"getarraycfg", "-m", "server-3"}).out.find("Fabric Selection\t\t = A\n"), std::string::npos);
    EXPECT_EQ(fabricsSent(), 1u);
    // With the member words: the fabric already chosen is not sent again, and the configuration follows.
    std::vector<std::string> both = newGroup(member("3"));
    // Fabric A was set just before. On its own the same request would end as already configured;
    // combined with member words it is skipped silently and the configuration goes ahead.
    both.insert(both.end(), {"-f", "a"});
    r = run(both);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Storage array-3 " + kStarted);
    EXPECT_EQ(fabricsSent(), 1u);
    // The array in slot 10 has not been given fabric A yet, so here the selection is sent, which
    // raises the count to 2. The output still mentions the configuration alone.
    both = newGroup(member("10", "mem2", "10.0.0.6"), "grp2");
    both.insert(both.end(), {"-f", "A"});
    r = run(both);
    EXPECT_EQ(r.out, "Storage array-10 " + kStarted);
    EXPECT_EQ(fabricsSent(), 2u);
    // Fabric A is stored as 0.
    EXPECT_EQ(sim::factOr("storagearray", "10", "fabric", ""), "0");

    // An old midplane cannot carry 10 Gb on fabric A; one whose revision cannot be read only warns.
    ASSERT_TRUE(sim::setFact("chassis", "chassis", "midplaneRevision", "1"));
    // Moves the blade back to B, which the old midplane allows. Otherwise the next request for A
    // would meet a blade already on A and never reach the midplane check.
    EXPECT_EQ(run({"setarraycfg", "-m", "server-3", "-f", "B"}).status, VELMAR_OK);
    r = run({"setarraycfg", "-m", "server-3", "-f", "A"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: P9100t Midplane must be upgraded to support 10Gb on Fabric-A\n");
    // The stored revision is still 1, which was refused a moment ago. The fault hides it for one
    // read, and the same request then passes with a warning.
    ASSERT_TRUE(sim::setFault("ZHCReadMidPlaneRevision", 0x2E05, 1));
    r = run({"setarraycfg", "-m", "server-3", "-f", "A"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\n**WARNING: unable to read Midplane Version\n\n\n\nFabric-A configured successfully\n\n");

    // Fabric B is carried by modules 3 and 4: none there, or none of a 10 Gb KR type, is refused; the second
    // module alone of a KR type is enough.
    ASSERT_TRUE(sim::setFact("iom", "3", "iomPresent", "0"));
    ASSERT_TRUE(sim::setFact("iom", "4", "iomPresent", "0"));
    // The blade is on fabric A after the previous step, so asking for B is a real change and gets
    // as far as the module check.
    r = run({"setarraycfg", "-m", "server-3", "-f", "B"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: IOMs not installed on selected fabric-B\n");
    ASSERT_TRUE(sim::setFact("iom", "4", "iomPresent", "1"));
    ASSERT_TRUE(sim::setFact("iom", "4", "iomFabricType", "1"));
    r = run({"setarraycfg", "-m", "server-3", "-f", "B"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: The IOMs installed on Fabric-B do not support 10Gb Ethernet\n");
    // Module 3 is still absent, so this success rests on module 4 alone.
    ASSERT_TRUE(sim::setFact("iom", "4", "iomFabricType", "16"));
    EXPECT_EQ(run({"setarraycfg", "-m", "server-3", "-f", "B"}).status, VELMAR_OK);
}

TEST_F(Arrays, RefusedRequestsAreFailures) {
    // Lockdown stops both kinds of change, the fabric selection and the configuration, with the
    // same status and text.
    ASSERT_TRUE(sim::setFact("server", "3", "lockdown", "1"));
    auto r = run({"setarraycfg", "-m", "server-3", "-f", "A"});
    EXPECT_EQ(r.status, PLAT_ERR_LOCKDOWN);
    EXPECT_EQ(r.out, "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 3.\n");
    r = run(newGroup(member("3")));
    EXPECT_EQ(r.status, PLAT_ERR_LOCKDOWN);
    EXPECT_EQ(r.out, "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 3.\n");
    ASSERT_TRUE(sim::setFact("server", "3", "lockdown", "0"));
    // The configuration goes through action 27 and the fabric selection through action 26, so each
    // fault hits one of them. Both pass the platform's status on to the caller, but their messages
    // differ.
    ASSERT_TRUE(sim::setFault("bm_blade_actions.27", 0x5206, 1));
    r = run(newGroup(member("3")));
    EXPECT_EQ(r.status, 0x5206u);
    EXPECT_EQ(r.out, "!!!!! FAILED TO UPDATE CONFIGURATION !!!!!\n");
    ASSERT_TRUE(sim::setFault("bm_blade_actions.26", 0x5206, 1));
    r = run({"setarraycfg", "-m", "server-3", "-f", "A"});
    EXPECT_EQ(r.status, 0x5206u);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    // A failure while reading the module information becomes the general VELMAR_ERR_FAILED; the
    // code 0x2E05 is not passed on.
    ASSERT_TRUE(sim::setFault("iom_get_fabric_info", 0x2E05, 1));
    r = run({"setarraycfg", "-m", "server-3", "-f", "A"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    // None of the refused configurations may have left a start event.
    EXPECT_TRUE(configRuns().empty());
}

TEST_P(EachFamily, ArrayCommandsExistOnTheBladeEnclosureOnly) {
    // This fixture does not set up any array, so server-1 is an ordinary server. On the blade
    // enclosure the refusal concerns that server, which shows that the command is known; elsewhere
    // the subcommand itself is rejected. The status can be the same, so the text makes the
    // difference.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"getarraycfg", "-m", "server-1", "-s"},
                                                  {"setarraycfg", "-m", "server-1", "-f", "A"}}) {
        const std::string &cmd = words[0];
        auto r = run(words);
        if (family_ == "blade") {
            EXPECT_NE(r.out.find("Group or object not supported by this server."), std::string::npos) << cmd;
        } else {
            EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED) << cmd;
            EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n") << cmd;
        }
    }
}
