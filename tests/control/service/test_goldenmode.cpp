// goldenmode: the golden-blade mode of the data manager over simulated time, with the servers of slots 1 to 4
// powered down around it.
#include <string>
#include <vector>

#include "control/service/service_helpers.h"
#include "fixture.h"
#include "store.h"

using vtest::Chassis;
using vtest::EachFamily;
using namespace vtest::service;

namespace {

constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";
// Printed by -e before the slot is checked, so even the errors for a wrong or empty slot begin
// with it. Lines refused for their options do not have it. The 540 seconds match the longest wait
// measured below, 180 * 3 seconds.
constexpr const char kHead[] = "This command can take upto 540 seconds to return\n";

class GoldenMode : public Chassis {
protected:
    // The override replaces the base SetUp, so it has to call it, and it does so before setting
    // the service code that the password is checked against.
    void SetUp() override {
        Chassis::SetUp();
        setCode();
    }
    // Turns {"-e", "-i", "2"} into goldenmode -e -i 2 -p and the code. The vector is taken by
    // value, so the caller's words stay as they were, which the loop over error lines relies on.
    // Tests of a missing or wrong password have to use run directly.
    vtest::Result golden(std::vector<std::string> words) {
        words.insert(words.begin(), "goldenmode");
        words.push_back("-p");
        words.push_back(kCode);
        return run(words);
    }
};

} // namespace

TEST_F(GoldenMode, EnableStatusAndDisable) {
    EXPECT_EQ(golden({"-s"}).out, "Golden Blade Status: Disabled\n");
    const int64_t start = sim::clockMs();
    const auto on = golden({"-e", "-i", "2"});
    EXPECT_EQ(on.status, VELMAR_OK);
    // The golden server goes down first, then the others in slot order, and it is powered up again
    // once the mode is enabled. Slot 4 has no line because it is empty in this profile.
    EXPECT_EQ(on.out, std::string(kHead) + "Server 2 power down initiated\nServer 2 powered down successfully\n"
                                           "Server 1 power down initiated\nServer 1 powered down successfully\n"
                                           "Server 3 power down initiated\nServer 3 powered down successfully\n"
                                           "Successfully enabled Golden Blade mode\n"
                                           "Server 2 powerup initiated successfuly\nPowered on blade in Golden Mode\n");
    EXPECT_GE(sim::clockMs() - start, 30000 + 3 * 30000); // three graceful shutdowns and the settling time
    EXPECT_EQ(golden({"-s"}).out, "Golden Blade Status: Enabled\nGolden Blade Slot Number: 2\n");
    EXPECT_EQ(sim::factOr("power", "5", "state", ""), "on"); // servers beyond slot 4 are left alone

    // Without this wait server 2 might not be on yet, and the disable below expects to power it
    // down. Servers 1 and 3 are still off from the enable, so they are just reported.
    sim::advanceClock(60000); // server 2 has come up
    const auto off = golden({"-c"});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "Server 1 is already powered off\nServer 2 power down initiated\n"
                       "Server 2 powered down successfully\nServer 3 is already powered off\n"
                       "Successfully disabled Golden Blade Mode \n");
    // After a disable the status differs from the plain Disabled of a chassis where the mode was
    // never enabled.
    EXPECT_EQ(golden({"-s"}).out, "Golden Blade Status: Disable Completed\n");
}

TEST_F(GoldenMode, AServerThatStaysOnIsForcedOff) {
    // A grace time of ten minutes, far longer than the shutdown is given, so the server has to be
    // forced off.
    sim::setFact("powertiming", "chassis", "serverGraceMs", "600000");
    const auto on = golden({"-e", "-i", "1"});
    EXPECT_EQ(on.status, VELMAR_OK);
    // Cut at the first mention of server 2, which leaves the header and the lines of server 1, the
    // golden server and so the first to go down.
    EXPECT_EQ(on.out.substr(0, on.out.find("Server 2")),
              std::string(kHead) + "Server 1 power down initiated\nServer 1 powered down forcefully successfuly\n");
}

TEST_F(GoldenMode, AModeThatStaysPendingIsTakenBack) {
    // More than 27 hours, so the mode cannot become enabled within the 540 seconds the command
    // waits.
    sim::setFact("goldenmode", "chassis", "enableMs", "100000000");
    const int64_t start = sim::clockMs();
    const auto on = golden({"-e", "-i", "3"});
    EXPECT_EQ(on.status, VELMAR_ERR_FAILED);
    const std::string tail = "Golden Blade Status: Pending\nUnable to perform requested operation.\n";
    EXPECT_EQ(on.out.substr(on.out.size() - tail.size()), tail);
    EXPECT_GE(sim::clockMs() - start, 180 * 3000);
    // The last request left in the store is a disable that the test never asked for: the command
    // withdrew its own enable after giving up.
    EXPECT_EQ(sim::factOr("goldenmode", "chassis", "op", ""), "disable");
}

TEST_F(GoldenMode, AdaptersThatKeepPowerAreWaitedForTwelvePasses) {
    sim::setFact("goldenmode", "3", "heldAdapters", "1");
    const int64_t start = sim::clockMs();
    EXPECT_EQ(golden({"-e", "-i", "2"}).status, VELMAR_OK);
    // The usual 120 seconds and 12 passes of 5 seconds make 180 seconds at least. The held adapter
    // delays the enable but does not make it fail.
    EXPECT_GE(sim::clockMs() - start, 30000 + 3 * 30000 + 12 * 5000);
    EXPECT_EQ(golden({"-s"}).out, "Golden Blade Status: Enabled\nGolden Blade Slot Number: 2\n");
}

TEST_F(GoldenMode, SlotAndLineErrors) {
    // Slot 17 does not exist and is a syntax error; slot 4 exists but is empty and is a failure.
    const auto high = golden({"-e", "-i", "17"});
    EXPECT_EQ(high.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(high.out,
              std::string(kHead) + "Invalid blade number.\nUnable to perform requested operation.\n" + kSyntax);
    const auto absent = golden({"-e", "-i", "4"});
    EXPECT_EQ(absent.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(absent.out,
              std::string(kHead) + "ERROR: Server 4 is not present.\nUnable to perform requested operation.\n");
    // A joined value, a missing slot, two actions at once, an unknown option and a slot given with
    // -c.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"-e", "-i3"}, {"-e"}, {"-s", "-c"}, {"-x"}, {"-c", "-i", "2"}}) {
        const auto r = golden(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words[0] << words.size();
        EXPECT_EQ(r.out, kSyntax) << words[0] << words.size();
    }
    EXPECT_EQ(run({"goldenmode", "-s"}).out, "Password not specified. Use -p option.\n" + std::string(kSyntax));
    EXPECT_EQ(run({"goldenmode", "-s", "-p", "wrong"}).out, kSyntax);
    // No operation was recorded, so none of the refused lines above reached the data manager.
    EXPECT_EQ(sim::factOr("goldenmode", "chassis", "op", ""), "");
}

TEST_F(GoldenMode, DisablingWithoutServersStillAsksTheDataManager) {
    // Slot 4 is empty already, so emptying 1 to 3 leaves no server for the command to power down,
    // and the output has no server lines.
    for (const char *slot : {"1", "2", "3"}) {
        sim::setFact("server", slot, "present", "0");
        sim::setFact("slot", slot, "status", "0");
    }
    const auto off = golden({"-c"});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "Successfully disabled Golden Blade Mode \n");
    EXPECT_EQ(journalTexts("event").back(), "golden blade mode");
}

TEST_P(EachFamily, GoldenModeStatusOnEveryFamily) {
    // This fixture is not GoldenMode, so the code has to be set here and the password passed by
    // hand.
    setCode();
    const auto r = run({"goldenmode", "-s", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Golden Blade Status: Disabled\n");
    sim::setFault("SMILPassThruObjByReq", 0x2E05, 1);
    const auto failed = run({"goldenmode", "-s", "-p", kCode});
    // The injected code comes back unchanged as the status of the command, not mapped to the
    // general failure.
    EXPECT_EQ(failed.status, 0x2E05u);
    EXPECT_EQ(failed.out, "Unable to perform requested operation.\n");
}
