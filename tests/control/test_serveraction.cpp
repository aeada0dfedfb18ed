// serveraction: option rules, one server through its power states, absent and extension slots, reseat, the
// power-priority walk of -a, multi-node sleds and storage sleds, and the shared power probe.
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_handlers.h"

using vtest::Chassis;
using vtest::EachFamily;

// Tests of this suite run once for each chassis family. Those that need a certain slot layout use
// Chassis or SledServers directly.
class Serveraction : public EachFamily {};

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

// Returns the texts of the server events in journal order. The prefix with its blank separates
// them from other events, such as those about remote images, so an empty list means that no power
// action was carried out.
std::vector<std::string> serverEvents() {
    std::vector<std::string> out;
    for (const auto &e : sim::journalEntries("event"))
        if (e.text.rfind("server ", 0) == 0) out.push_back(e.text);
    return out;
}

} // namespace

TEST_P(Serveraction, OptionErrors) {
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
    };
    // Action names are case-sensitive, -f goes only with reseat, and -a and -m exclude each other.
    // powerstatus with -a prints the same text as the rest but returns VELMAR_ERR_FAILED, which is
    // why the status is part of each case.
    const std::vector<Case> cases = {
        {{"serveraction"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "-a", "-m", "server-1", "powerup"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "powerup"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "-m", "server-1", "PowerUp"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "-m", "server-1", "-f", "powerup"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "-m", "server-99", "powerup"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "-m", "switch-1", "powerup"}, VELMAR_ERR_SYNTAX},
        {{"serveraction", "-a", "powerstatus"}, VELMAR_ERR_FAILED},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words.size();
        EXPECT_EQ(r.out, kSyntax) << c.words.size();
    }
    // storage-<n> is a module name only where the chassis supports storage sleds.
    auto storage = run({"serveraction", "-m", "storage-1", "-f", "reseat"});
    // In the sled family storage-1 is a valid name, so the result depends on what the slot holds
    // and is left open here. The check that no event was written still applies to it.
    if (family_ != "sled") {
        EXPECT_EQ(storage.status, VELMAR_ERR_SYNTAX);
        EXPECT_EQ(storage.out, kSyntax);
    }
    EXPECT_TRUE(serverEvents().empty());
}

TEST_P(Serveraction, OneServerGoesThroughItsPowerStates) {
    // The lambda runs the command anew on each call, so it shows the state at the current
    // simulated time.
    auto status = [&] { return run({"serveraction", "-m", "server-1", "powerstatus"}).out; };
    EXPECT_EQ(status(), "ON\n");
    // The command reports success once the action is accepted. The server then stays in "Powering
    // OFF" until the clock moves on.
    auto down = run({"serveraction", "-m", "server-1", "powerdown"});
    EXPECT_EQ(down.status, VELMAR_OK);
    EXPECT_EQ(down.out, "Server power operation successful\n");
    EXPECT_EQ(status(), "Powering OFF\n");
    auto busy = run({"serveraction", "-m", "server-1", "graceshutdown"});
    // A second action during power-off comes back with the specific code 0x5210. During power-up,
    // further down, a second powerup gives VELMAR_ERR_FAILED and another text, so the two cases
    // must not be merged.
    EXPECT_EQ(busy.status, 0x5210u);
    EXPECT_EQ(busy.out, "ERROR: Unable to perform requested power action as another one is in progress.\n");
    sim::advanceClock(60000);
    EXPECT_EQ(status(), "OFF\n");
    // A reset needs a running server, so it is refused here instead of turning the server on.
    auto off = run({"serveraction", "-m", "server-1", "hardreset"});
    EXPECT_EQ(off.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(off.out, "ERROR: Server is already powered OFF.\n");
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerup"}).status, VELMAR_OK);
    EXPECT_EQ(status(), "Powering ON\n");
    auto pending = run({"serveraction", "-m", "server-1", "powerup"});
    EXPECT_EQ(pending.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(pending.out, "ERROR: Previous power operation already in progress, please try again later...\n");
    sim::advanceClock(60000);
    auto on = run({"serveraction", "-m", "server-1", "powerup"});
    EXPECT_EQ(on.out, "ERROR: Server is already powered ON.\n");
    // Six actions were requested and four refused; just the two accepted ones may leave an event.
    EXPECT_EQ(serverEvents(), (std::vector<std::string>{"server 1 powerdown", "server 1 powerup"}));
}

TEST_P(Serveraction, RefusedWhileTheChassisIsOff) {
    // The chassis also needs simulated time to go down, here ten minutes (10 * 60 * 1000). The
    // test of the chassis state covers powerstatus too, although that changes nothing.
    ASSERT_EQ(run({"chassisaction", "nongraceshutdown"}).status, VELMAR_OK);
    sim::advanceClock(10 * 60 * 1000);
    for (const char *action : {"powerstatus", "powerup"}) {
        auto r = run({"serveraction", "-m", "server-1", action});
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << action;
        EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n") << action;
    }
    // -a is not subject to that test; the power manager refuses each server itself.
    auto all = run({"serveraction", "-a", "powerup"});
    EXPECT_EQ(all.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(all.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_TRUE(serverEvents().empty());
}

TEST_F(Chassis, AbsentAndExtensionServersAreFailures) {
    struct Case {
        const char *module, *action, *out;
        VelmarStatus status;
    };
    // The text for a slot is the same for both actions, but the status is not: powerdown returns
    // the specific code, 0x5202 or 0x5216, and powerstatus returns VELMAR_ERR_SYNTAX.
    const Case cases[] = {
        {"server-4", "powerdown", "ERROR: Server 4 is not present.\n", 0x5202},
        {"server-11", "powerdown", "ERROR: Server in slot 11 is an extension of the server in slot 3.\n", 0x5216},
        {"server-4", "powerstatus", "ERROR: Server 4 is not present.\n", VELMAR_ERR_SYNTAX},
        {"server-11", "powerstatus", "ERROR: Server in slot 11 is an extension of the server in slot 3.\n",
         VELMAR_ERR_SYNTAX},
    };
    for (const Case &c : cases) {
        auto r = run({"serveraction", "-m", c.module, c.action});
        EXPECT_EQ(r.status, c.status) << c.module << " " << c.action;
        EXPECT_EQ(r.out, c.out) << c.module << " " << c.action;
    }
    EXPECT_TRUE(serverEvents().empty());
}

TEST_F(Chassis, SleeveServersAreNamedByTheirNode) {
    // Slot status 4 turns slot 4 into a sleeve, whose servers are the separate entries 4a and 4b.
    // Both are needed before a command can address a single node.
    ASSERT_TRUE(sim::setFact("slot", "4", "status", "4"));
    ASSERT_TRUE(sim::setFact("server", "4a", "present", "1"));
    ASSERT_TRUE(sim::setFact("server", "4b", "present", "1"));
    auto whole = run({"serveraction", "-m", "server-4", "powerdown"});
    // The bare slot number is refused for actions and for powerstatus alike, as it does not say
    // which node is meant.
    EXPECT_EQ(whole.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(whole.out, "ERROR: 4 is multi server sleeve, for powerdown operation please specify server-nx.\n");
    auto status = run({"serveraction", "-m", "server-4", "powerstatus"});
    EXPECT_EQ(status.out, "ERROR: 4 is multi server sleeve, for powerstatus operation please specify server-nx.\n");
    auto node = run({"serveraction", "-m", "server-4b", "powerdown"});
    EXPECT_EQ(node.status, VELMAR_OK);
    EXPECT_EQ(serverEvents(), std::vector<std::string>{"server 4b powerdown"});
    // The other node keeps running: an action on 4b does not touch 4a.
    EXPECT_EQ(run({"serveraction", "-m", "server-4a", "powerstatus"}).out, "ON\n");
}

TEST_F(Chassis, ReseatNeedsDebugRightsAndForce) {
    loginAs("operator");
    // The -f is given, so the missing right is the sole reason for the refusal. The status is
    // VELMAR_ERR_FAILED and not the privilege status; only the text names the cause.
    auto unprivileged = run({"serveraction", "-f", "-m", "server-1", "reseat"});
    EXPECT_EQ(unprivileged.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(unprivileged.out, "ERROR: Insufficient user privileges to perform operation.\n");
    loginAs("root");
    // With the right but without -f the command prints a warning and stops. It still counts as a
    // failure, so a script cannot take it for a reseat.
    auto warned = run({"serveraction", "-m", "server-1", "reseat"});
    EXPECT_EQ(warned.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(warned.out, "Warning: This action will momentarily remove power to the specified module and\n"
                          "is not recommended if a firmware or BIOS update is in progress.\n"
                          "Use -f to force the reseat.\n");
    EXPECT_TRUE(serverEvents().empty());
    auto forced = run({"serveraction", "-f", "-m", "server-1", "reseat"});
    EXPECT_EQ(forced.status, VELMAR_OK);
    EXPECT_EQ(forced.out, "Server power operation successful\n");
    EXPECT_EQ(serverEvents(), std::vector<std::string>{"server 1 reseat"});
}

TEST_F(Chassis, AllServersGoInPowerPriorityOrder) {
    // The order is by priority first and by slot within a priority. That is why server 10 comes
    // before server 2; a plain walk over the slots would give 1, 2, 3, 5.
    auto down = run({"serveraction", "-a", "powerdown"});
    EXPECT_EQ(down.status, VELMAR_OK);
    EXPECT_EQ(down.out, "Module(s) power operation successful\n");
    // Slots 1, 7, 10 have priority 1, slots 2, 5 priority 2, slots 3, 9 priority 3.
    EXPECT_EQ(serverEvents(),
              (std::vector<std::string>{"server 1 powerdown", "server 7 powerdown", "server 10 powerdown",
                                        "server 2 powerdown", "server 5 powerdown", "server 3 powerdown",
                                        "server 9 powerdown"}));
    sim::advanceClock(60000);
    // Every server already off: nothing is sent, and no right is needed to find that out.
    loginAs("operator");
    auto again = run({"serveraction", "-a", "powerdown"});
    EXPECT_EQ(again.status, VELMAR_OK);
    EXPECT_EQ(again.out, "Module(s) power operation successful\n");
    EXPECT_EQ(serverEvents().size(), 7u);
    // Now there is something to send, so the right is needed. Together with the powerdown before
    // it, this shows that the power state of a server is looked at before the user's right.
    auto up = run({"serveraction", "-a", "powerup"});
    EXPECT_EQ(up.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(up.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(serverEvents().size(), 7u);
}

TEST_F(Chassis, AllServersGoOnAfterOneFails) {
    // The fault hits one call, the one for server 1, which comes first in priority order. The
    // remaining servers must be handled as usual, and the command as a whole must still fail.
    ASSERT_TRUE(sim::setFault("SERVER.powerAction", 0x5203, 1));
    auto r = run({"serveraction", "-a", "graceshutdown"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_EQ(serverEvents().size(), 6u); // the first server failed, the other six were shut down
    bool logged = false;
    // The printed error does not say which server failed; the system log entry does, with the
    // action and the status code.
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar serveraction graceshutdown failed on server 1, STATUS = 0x5203";
    EXPECT_TRUE(logged);
}

TEST_F(Chassis, PowerProbeDistinguishesOffOnAndFailure) {
    const BladeLoc one{1, 0};
    // The value -1 is neither of the results, so the checks show that the probe really writes to
    // pending.
    int pending = -1;
    EXPECT_EQ(VelmarServeractionIsBladePoweredOnClt(&one, &pending), 1);
    EXPECT_EQ(pending, 0);
    ASSERT_EQ(run({"serveraction", "-m", "server-1", "powerdown"}).status, VELMAR_OK);
    // The power-off has to be complete before the probe reports 0.
    sim::advanceClock(60000);
    EXPECT_EQ(VelmarServeractionIsBladePoweredOnClt(&one, &pending), 0);
    ASSERT_EQ(run({"serveraction", "-m", "server-1", "powerup"}).status, VELMAR_OK);
    // A server that is still powering up counts as on already; pending is what tells it apart from
    // one that has finished.
    EXPECT_EQ(VelmarServeractionIsBladePoweredOnClt(&one, &pending), 1);
    EXPECT_EQ(pending, 1);
    ASSERT_TRUE(sim::setFault("bm_get_blade_info_clt.9", 0x2E01, 1));
    // A failed query has its own return value, so a caller cannot mistake it for off or on.
    // pending goes from the 1 of the previous call back to 0.
    EXPECT_EQ(VelmarServeractionIsBladePoweredOnClt(&one, &pending), BLADE_POWER_PROBE_FAILED);
    EXPECT_EQ(pending, 0);
}

class SledServers : public Chassis {
protected:
    // This replaces the base set-up instead of adding to it: the chassis is opened as the sled
    // family.
    void SetUp() override { open("sled"); }
};

TEST_F(SledServers, MultiNodeSledsAreNamedBySledOrNode) {
    // Sled 2 holds the nodes 2a and 2b. A power action through server-2 must name a node, while a
    // reseat must name the sled, as it affects the whole module. A sled name with a node letter is
    // no valid module name at all.
    auto whole = run({"serveraction", "-m", "server-2", "powerdown"});
    EXPECT_EQ(whole.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(whole.out, "ERROR: 2 is multinode sled, for powerdown operation please specify server-nx.\n");
    auto reseatNode = run({"serveraction", "-f", "-m", "server-2", "reseat"});
    EXPECT_EQ(reseatNode.out, "ERROR: 2 is multinode sled, for reseat operation please specify sled-n.\n");
    EXPECT_EQ(run({"serveraction", "-m", "sled-2a", "powerdown"}).out, kSyntax);
    EXPECT_EQ(run({"serveraction", "-m", "server-2b", "powerstatus"}).out, "ON\n");

    auto reseat = run({"serveraction", "-f", "-m", "sled-2", "reseat"});
    EXPECT_EQ(reseat.status, VELMAR_OK);
    EXPECT_EQ(reseat.out, "All nodes in sled are going to reseat!!\nServer power operation successful\n");
    // One event is written for the whole sled and not one per node, yet both nodes report
    // "Powering OFF" right after it.
    EXPECT_EQ(serverEvents(), std::vector<std::string>{"server 2 reseat"});
    EXPECT_EQ(run({"serveraction", "-m", "server-2a", "powerstatus"}).out, "Powering OFF\n");
    EXPECT_EQ(run({"serveraction", "-m", "server-2b", "powerstatus"}).out, "Powering OFF\n");
}

TEST_F(SledServers, ASledNamedWithoutANodeActsOnAllItsNodes) {
    // sled-2 is accepted where server-2 is refused, because the sled name plainly means all nodes.
    // Unlike the reseat, a powerdown prints no notice about the nodes.
    auto r = run({"serveraction", "-m", "sled-2", "powerdown"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Server power operation successful\n");
    EXPECT_EQ(serverEvents(), std::vector<std::string>{"server 2 powerdown"});
    sim::advanceClock(60000);
    EXPECT_EQ(run({"serveraction", "-m", "server-2a", "powerstatus"}).out, "OFF\n");
    EXPECT_EQ(run({"serveraction", "-m", "server-2b", "powerstatus"}).out, "OFF\n");
    // The neighbouring sled must stay on, so the action is limited to the named one.
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "ON\n");
}

TEST_F(SledServers, StorageSledsTakeOnlyAReseatWhileOff) {
    // Slot status 8 marks a storage sled. Its power state is set directly, since the command
    // itself accepts no powerup or powerdown for it.
    ASSERT_TRUE(sim::setFact("slot", "4", "status", "8"));
    ASSERT_TRUE(sim::setFact("power", "4", "state", "on"));
    // The kind of action is refused without mention of the power state; the reseat that follows
    // gets as far as the test for power OFF.
    auto other = run({"serveraction", "-m", "storage-4", "powerdown"});
    EXPECT_EQ(other.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(other.out, "ERROR: The specified operation not allowed.\n");
    auto on = run({"serveraction", "-m", "storage-4", "-f", "reseat"});
    EXPECT_EQ(on.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(on.out, "ERROR: Module storage-4 should be in power OFF state.\n");
    ASSERT_TRUE(sim::setFact("power", "4", "state", "off"));
    auto reseat = run({"serveraction", "-m", "storage-4", "-f", "reseat"});
    EXPECT_EQ(reseat.status, VELMAR_OK);
    EXPECT_EQ(reseat.out, "Module(s) power operation successful\n");
    // Slot 3 holds no storage sled, so the name is well formed but the module counts as not
    // present. The status is the same as for a refused state, so only the text tells them apart.
    auto empty = run({"serveraction", "-m", "storage-3", "-f", "reseat"});
    EXPECT_EQ(empty.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(empty.out, "ERROR: storage-3 module(s) not present in the chassis.\n");
    EXPECT_EQ(serverEvents(), std::vector<std::string>{"server 4 reseat"});
}

TEST_P(Serveraction, HelpFollowsTheFamily) {
    auto r = run({"help", "serveraction"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // The page is put together piece by piece and compared as a whole, so wording, spacing and the
    // order of the lines must match the program's text exactly. A change to the help text has to
    // be repeated here.
    const std::string rule(79, '-');
    const bool sled = family_ == "sled";
    // Only the blade family has 16 slots; the others have 4. The node form of a server name is
    // listed for blade and sled, with n up to 8 and up to 4.
    const std::string slots = family_ == "blade" ? "16" : "4";
    std::string expected = "\nserveraction -- perform system power management operations\n\nUsage:\n\n"
                           "velmar serveraction -m <module> <action>\nvelmar serveraction -a <action>\n\n" +
                           rule +
                           "\n\nValid Options:\n\n-m : <module> : must be one of the following values:\n"
                           "     server-<n> : where n = 1 to " +
                           slots + "\n";
    if (family_ == "blade") expected += "     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n";
    if (sled)
        expected += "     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"
                    "     storage-<n> : where n = 1 to 4\n";
    expected += "-a : performs power action on all servers\n";
    expected += sled ? "<action> : server/storage power management operation to peform, valid actions are:\n"
                     : "<action> : server power management operation to peform, valid actions are:\n";
    expected += "     powerdown     : perform server power off\n"
                "     powerup       : perform server power on\n"
                "     powercycle    : perform server power cycle\n"
                "     hardreset     : force hard server power reset\n"
                "     graceshutdown : perform graceful shutdown of server\n"
                "     powerstatus   : display current power status of server\n";
    expected += sled ? "     reseat        : perform a virtual reseat of a server/storage\n"
                     : "     reseat        : perform a virtual reseat of a server\n";
    expected += "     NOTE : The action 'reseat' requires a -f option to force the action.\n";
    if (sled) expected += "     NOTE : Only 'reseat' action is valid for storage\n";
    expected += "     NOTE : The action 'powerstatus' is not allowed with -a option\n\n" + rule +
                "\n\nUsage Examples:\n\n- Power action on a single server:\n"
                "  velmar serveraction -m server-1 powerdown\n\n";
    if (sled)
        expected += "- Reseat action on a multinode sled:\n  velmar serveraction -f -m sled-1 reseat\n\n"
                    "- Power status action on multinode server:\n  velmar serveraction -m server-1a powerstatus\n\n";
    expected += "- Power action on all servers:\n  velmar serveraction -a powerup\n\n";
    if (sled) expected += "- Reseat action on a single storage:\n  velmar serveraction -m storage-2 -f reseat\n\n";
    EXPECT_EQ(r.out, expected);
}

// A TEST_P body runs only when its suite is instantiated, which happens here for the chassis
// families.
VTEST_ALL_FAMILIES(Serveraction);
