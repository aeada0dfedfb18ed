// Extended storage media: the state display, deactivation, the repair through the service script, activation
// and the change of use over the simulated clock, the hidden validation, the option rules and the rights.
#include <ctime>

#include <nlohmann/json.hpp>

#include "fixture.h"
#include "nvext_svc.h"
#include "sim.h"
#include "store.h"
#include "velmar_handlers.h"

// Declared by hand with C linkage, which carries no parameter types: the linker would not notice
// if this and the definition drifted apart.
extern "C" int GetCfgErrorText(uint32_t status, char *buffer);

using vtest::Chassis;

namespace {

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";
// Also serves as a closing line: many refusals print their own message first and then this one, so
// expectations are built as message + kFailed.
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";
const std::string kNotActive = "\tExtendedStorage : The feature is not active on the chassis\n\n";
// Matched as a complete argument list by runs(), so a changed, added or reordered argument counts
// as no run.
const std::vector<std::string> kRepair = {"/etc/init.d/nvextd", "check", "reprovision", "48213"};

// Formats in the local time zone, as the expected text must follow the machine the test runs on.
// In UTC 1717200000 gives "01 Jun 2024 - 00:00:00".
std::string localTime(time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%d %b %Y - %H:%M:%S", &local);
    return text;
}

// The time comes in as finished text and not as a number, so that a case can also expect
// "[UNDEFINED]" in its place.
std::string statusBlock(const std::string &status, const std::string &when, const std::string &serial) {
    return "\tFeature Name = Extended Storage\n\tCurrent Status = " + status + "\n\tDate/time Activated = " + when +
           "\n\tFeature installed from SD-card serial number = " + serial + "\n\n";
}

// The assertion returns from this helper only. A fact that cannot be set marks the test as failed,
// but the calling test runs on.
void media(const char *field, const std::string &value) {
    ASSERT_TRUE(sim::setFact("extendedStorage", "chassis", field, value));
}

// Counts over the whole runner journal, so an expected number is the total since the journal began
// and not the runs of the last command.
int runs(const std::vector<std::string> &argv) {
    int n = 0;
    for (const auto &e : sim::journalEntries("runner"))
        if (e.detail == nlohmann::json(argv).dump()) ++n;
    return n;
}

// Output of a library operation called directly.
template <typename Fn>
vtest::Result capture(Fn fn) {
    // A direct library call does not go through run(), so the output context is set here before
    // the operation prints. The call must stand between start() and stop() for its text to be
    // captured.
    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    vtest::StdoutCapture cap;
    cap.start();
    const VelmarStatus s = fn();
    return {s, cap.stop()};
}

} // namespace

TEST_F(Chassis, FeatureStatusShowsTheUseAndStateOfTheMedia) {
    auto r = run({"feature", "-s"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, statusBlock("redundant, active", localTime(1717200000), "SD-7Q41-0093"));
    // One row holds the media facts to plant and the status text they must lead to. A local error
    // or a foreign tag replaces the redundant, degraded or standalone wording, while a peer error
    // of 2 with 0x82002000 only lowers it to degraded. The bit 0x00100000 in 0x82102000 gives the
    // same degraded result without a peer error.
    struct Case {
        const char *flags;
        int localError, peerError;
        const char *tag;
        std::string status;
    } cases[] = {
        {"0x80002000", 0, 0, "", "standalone, active"},
        {"0x82102000", 0, 0, "", "degraded, active"},
        {"0x82002000", 0, 2, "", "degraded, active"},
        {"0x82004800", 0, 0, "", "redundant, unknown"},
        {"0x82002000", 0x20, 0, "", "error, local media state query failed"},
        {"0x82002000", 3, 0, "",
         "error, local media bad partition table - deactivation followed by repair may be required"},
        {"0x82002000", 12, 0, "", "error, local media error unknown"},
        {"0x82002000", 8, 0, "",
         "error, local media bound to another chassis - deactivation followed by repair may be required"},
        {"0x8A002000", 0, 0, "TAG7Q41", "error, local media bound to foreign service tag TAG7Q41"},
    };
    // All four facts are set for each row, so nothing is carried over from the row before.
    for (const Case &c : cases) {
        media("status", c.flags);
        media("errors", std::to_string(c.localError));
        media("peerErrors", std::to_string(c.peerError));
        media("localForeignTag", c.tag);
        r = run({"feature", "-s"});
        EXPECT_EQ(r.out, statusBlock(c.status, localTime(1717200000), "SD-7Q41-0093")) << c.flags;
    }
    // -s with -d and -r shows the status; the enable key that cannot be read counts as inactive.
    media("status", "0x80002000");
    // The last row left a foreign tag behind; it and the error are cleared so that the following
    // checks see plain standalone media.
    media("errors", "0");
    media("localForeignTag", "");
    // The three options together are accepted, although -s with -d alone is a syntax error in the
    // next test.
    EXPECT_EQ(run({"feature", "-s", "-d", "-r"}).status, VELMAR_OK);
    // The fault lasts for one call. The failed read is used up by the next command, and the one
    // after it sees the feature as active again.
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2E01, 1));
    r = run({"feature", "-s"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kNotActive);
    // A stored activation time that is no number is shown as it stands instead of being formatted.
    ASSERT_TRUE(sim::cfgSet("SDCARD_activated_datetime", "[UNDEFINED]"));
    EXPECT_EQ(run({"feature", "-s"}).out, statusBlock("standalone, active", "[UNDEFINED]", "SD-7Q41-0093"));
}

TEST_F(Chassis, FeatureOptionRulesAndTheirOrder) {
    // These lines cover no option at all, conflicting options, an action without -c, -c without an
    // action, an unknown option, an unknown feature name and a -V value other than active or
    // standby. They share one status and one message.
    for (std::vector<std::string> words : {std::vector<std::string>{"feature"},
                                           {"feature", "-s", "-d"},
                                           {"feature", "-s", "-c", "ExtendedStorage"},
                                           {"feature", "-d", "-r", "-c", "ExtendedStorage"},
                                           {"feature", "-d"},
                                           {"feature", "-c", "ExtendedStorage"},
                                           {"feature", "-x"},
                                           {"feature", "-d", "-c", "Other"},
                                           {"feature", "-V", "both", "-c", "ExtendedStorage"},
                                           {"feature", "-V", "active"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, kSyntax) << words.back();
    }
    // Without configuration administration nothing is done, and the right comes before the name.
    loginAs("operator");
    // The first line was a syntax error for root because of its name. Here it ends in the
    // privilege error, which proves the order of the two checks.
    for (std::vector<std::string> words : {std::vector<std::string>{"feature", "-d", "-c", "Other"},
                                           {"feature", "-r", "-c", "ExtendedStorage"},
                                           {"feature", "-V", "active", "-c", "ExtendedStorage"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words[1];
        EXPECT_EQ(r.out, kPrivilege) << words[1];
    }
    // The key still holds its active value and the repair script was not started, so the refusals
    // came before any effect.
    EXPECT_EQ(sim::cfgGet("SDCARD_extcfg_enabled").value_or(""), "1");
    EXPECT_EQ(runs(kRepair), 0);
    // The status display stays open to a user without the right.
    EXPECT_EQ(run({"feature", "-s"}).status, VELMAR_OK);
    // Root is needed again, as the operator would be refused before the EEPROM fault could be
    // reached.
    loginAs("root");
    ASSERT_TRUE(sim::setFault("muxObjectOp", 0x40, 1));
    auto r = run({"feature", "-d", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_RESOURCES);
    EXPECT_EQ(r.out, "ERROR: The EEPROM is unavailable. Contact Service.\n");
}

// One long sequence in which each step needs the state left by the step before: active,
// deactivated, repaired, initializing and active again. Moving a step changes what the later ones
// see.
TEST_F(Chassis, FeatureDeactivationRepairAndActivationMoveTheMediaThroughTheirStates) {
    // The repair of an active feature is refused.
    auto r = run({"feature", "-r", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "The ExtendedStorage feature must be disabled first. Please disable using:\n"
                     "\tvelmar feature -d -c ExtendedStorage\n" +
                         kFailed);
    // The name is matched in any case, but the answer prints it in its usual spelling.
    r = run({"feature", "-d", "-c", "extendedstorage"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The feature ExtendedStorage is deactivated on the chassis successfully\n");
    // Deactivation unmounts the upload directory as well as clearing the enable key.
    EXPECT_EQ(runs({"umount", "/mnt/nvx/upload"}), 1);
    EXPECT_EQ(sim::cfgGet("SDCARD_extcfg_enabled").value_or(""), "0");
    EXPECT_EQ(run({"feature", "-s"}).out, kNotActive);
    // A second deactivation is refused and not passed over as already done.
    r = run({"feature", "-d", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "ERROR: ExtendedStorage: The feature is not active on the chassis\n" + kFailed);

    // Media bound to another chassis is reformatted by the service script; meanwhile a second repair waits.
    media("status", "0x8A001000");
    // Error 8 and the foreign tag are what the repair has to clear; the errors fact is checked to
    // be 0 afterwards.
    media("errors", "8");
    media("localForeignTag", "TAG7Q41");
    r = run({"feature", "-r", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "The local SD media has been updated.\n");
    EXPECT_EQ(runs(kRepair), 1);
    EXPECT_EQ(sim::factOr("extendedStorage", "chassis", "errors", ""), "0");
    // The simulated clock has not moved since the first repair, so that one still counts as
    // running.
    r = run({"feature", "-r", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_BUSY);
    EXPECT_EQ(r.out, "ERROR: A previous operation is in progress, please try again later.\n" + kFailed);
    // Simulated time ends the busy period, so the test does not depend on the speed of the
    // machine.
    sim::advanceClock(20000);

    // Activation goes on in the background: initializing until it is done, active after.
    r = capture([] { return VelmarActivateFeature("ExtendedStorage"); });
    EXPECT_EQ(r.status, VELMAR_OK);
    // The first line ends in a carriage return and a newline, the second in a newline alone, and
    // the comparison covers both.
    EXPECT_EQ(r.out, "The feature activation request is proceeding..\r\nUse the 'feature -s' command to verify "
                     "completion status, in a few minutes.\n");
    // Activation stores its own time as decimal seconds. The test reads it back, since the value
    // is not known beforehand.
    const std::string when = localTime(static_cast<time_t>(std::stoll(*sim::cfgGet("SDCARD_activated_datetime"))));
    EXPECT_EQ(run({"feature", "-s"}).out, statusBlock("redundant, initializing", when, "SD-7Q41-0093"));
    // Deactivation during the activation gives the platform's busy status without the closing
    // kFailed line, whereas the busy repair above returns VELMAR_ERR_BUSY and prints that line.
    r = run({"feature", "-d", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, PLAT_ERR_NVEXT_BUSY);
    EXPECT_EQ(r.out, "ERROR: A previous operation is in progress, please try again later.\n");
    sim::advanceClock(60000);
    // The same time is expected as before: finishing the activation changes the state but not the
    // activation date.
    EXPECT_EQ(run({"feature", "-s"}).out, statusBlock("redundant, active", when, "SD-7Q41-0093"));
    r = capture([] { return VelmarActivateFeature("ExtendedStorage"); });
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "ERROR: ExtendedStorage: Feature already active\n");
}

TEST_F(Chassis, FeatureRepairFailuresSayWhatHappened) {
    // The feature must be off first, as the repair of an active feature is refused before the
    // media is looked at.
    ASSERT_EQ(run({"feature", "-d", "-c", "ExtendedStorage"}).status, VELMAR_OK);
    // No media in the card slot.
    media("status", "0x02001000");
    auto r = run({"feature", "-r", "-c", "ExtendedStorage"});
    // An empty slot keeps its platform status and prints no kFailed line, unlike the two format
    // failures below.
    EXPECT_EQ(r.status, PLAT_ERR_NVEXT_NO_MEDIA);
    EXPECT_EQ(r.out, "ERROR: No feature card inserted\n");
    // Write-protected media: the script cannot format it.
    media("status", "0x82001000");
    media("errors", "1");
    r = run({"feature", "-r", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_REQUEST_FAILED);
    EXPECT_EQ(r.out, "Failed to format the local SD media.\n" + kFailed);
    // The script cannot be started.
    media("errors", "0");
    // With the error back at 0 the media could be formatted, so the failure comes from starting
    // the script. Status and text equal those of a failed format.
    ASSERT_TRUE(sim::setFault("exec:/etc/init.d/nvextd", 5, 1));
    r = run({"feature", "-r", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_REQUEST_FAILED);
    EXPECT_EQ(r.out, "Failed to format the local SD media.\n" + kFailed);
    bool logged = false;
    // The log is searched for the exact line, which may stand among other entries.
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar feature failed, STATUS = 0x6215";
    EXPECT_TRUE(logged);
}

TEST_F(Chassis, FeatureDeactivationRefusedForRightsPrintsNoSuccess) {
    // Root passes the command's own check of rights, so the refusal arrives at the write of the
    // enable key. The success message must therefore wait for the result of that write.
    ASSERT_TRUE(sim::setFault("cfgSetByNameWithPrivCheck", PLAT_ERR_PRIVILEGE, 1));
    auto r = run({"feature", "-d", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, kPrivilege);
    // The key staying at 1 also matters for the next steps: with a cleared key they would end in
    // the "not active" refusal and not reach the write.
    EXPECT_EQ(sim::cfgGet("SDCARD_extcfg_enabled").value_or(""), "1");
    // 0x2E43 is the privilege error too; the other refusal word takes the failure tail with its own status.
    ASSERT_TRUE(sim::setFault("cfgSetByNameWithPrivCheck", PLAT_ERR_PRIVILEGE_SSN, 1));
    r = run({"feature", "-d", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, kPrivilege);
    ASSERT_TRUE(sim::setFault("cfgSetByNameWithPrivCheck", PLAT_ERR_PRIVILEGE_ALT, 1));
    r = run({"feature", "-d", "-c", "ExtendedStorage"});
    // This code is not folded into the privilege status; it reaches the caller and the log as
    // 0x1909.
    EXPECT_EQ(r.status, static_cast<VelmarStatus>(PLAT_ERR_PRIVILEGE_ALT));
    EXPECT_EQ(r.out, kFailed);
    bool logged = false;
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar feature failed, STATUS = 0x1909";
    EXPECT_TRUE(logged);
    EXPECT_EQ(sim::cfgGet("SDCARD_extcfg_enabled").value_or(""), "1");
}

TEST_F(Chassis, FeatureValidationPassesOrNamesTheMediaProblem) {
    auto r = run({"feature", "-V", "active", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\npass\n");
    bool ran = false;
    // The text field holds the command line joined with blanks, while runs() compares the argument
    // list in the detail field.
    for (const auto &e : sim::journalEntries("runner")) ran = ran || e.text == "nvxcli -s";
    EXPECT_TRUE(ran);
    EXPECT_EQ(run({"feature", "-V", "standby", "-c", "ExtendedStorage"}).out, "\npass\n");
    // The two sides get different errors, so the answers prove that active looks at the local
    // media and standby at the peer.
    media("errors", "2");
    media("peerErrors", "1");
    EXPECT_EQ(run({"feature", "-V", "active", "-c", "ExtendedStorage"}).out, "\nERROR: local media missing\n\nfail\n");
    EXPECT_EQ(run({"feature", "-V", "standby", "-c", "extendedstorage"}).out,
              "\nERROR: peer media write protected\n\nfail\n");
    media("status", "0x82102000");
    // The peer error of 1 is still set from above, yet the foreign tag is what gets reported, so
    // the tag comes before the error.
    media("peerForeignTag", "TAG0001");
    EXPECT_EQ(run({"feature", "-V", "standby", "-c", "ExtendedStorage"}).out,
              "\nERROR: peer media bound to foreign service tag TAG0001\n\nfail\n");
    media("status", "0x80002000");
    r = run({"feature", "-V", "standby", "-c", "ExtendedStorage"});
    // A failed validation is still a successful command. The verdict is in the text alone, so a
    // caller has to look for pass or fail there. The absent standby is reported ahead of the peer
    // tag and error, which are both still set.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "\nERROR: standby ZHC absent\n\nfail\n");
    // A status that cannot be read is no pass.
    ASSERT_TRUE(sim::setFault("nvext_system_getstatus", sim::kStoreFailure, 1));
    EXPECT_EQ(run({"feature", "-V", "active", "-c", "ExtendedStorage"}).out,
              "\nERROR: local media state query failed\n\nfail\n");
}

TEST_F(Chassis, FeatureUseChangesNeedThePeerMedia) {
    // The second argument is the value stored in the enable key: "1" for redundant use and "2" for
    // standalone use. Zero is what deactivation writes.
    auto r = capture([] { return VelmarPromoteDemoteNVX("ExtendedStorage", "2"); });
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "ExtendedStorage: Feature reconfiguration successful\n");
    EXPECT_EQ(sim::cfgGet("SDCARD_extcfg_enabled").value_or(""), "2");
    // Only the status line is searched for. The change shows as promoting until the clock moves
    // on.
    EXPECT_NE(run({"feature", "-s"}).out.find("Current Status = standalone, promoting\n"), std::string::npos);
    sim::advanceClock(10000);
    r = capture([] { return VelmarPromoteDemoteNVX("ExtendedStorage", "2"); });
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "ERROR: ExtendedStorage: Feature already configured for standalone use\n");
    // Going back to redundant use needs a usable peer. With this error the change is refused and
    // the key keeps its 2.
    media("peerErrors", "9");
    r = capture([] { return VelmarPromoteDemoteNVX("ExtendedStorage", "1"); });
    EXPECT_EQ(r.status, PLAT_ERR_NVEXT_MEDIA);
    EXPECT_EQ(r.out, "ERROR: A feature activation error occurred: The extended storage media cannot be used in its "
                     "present state.\n");
    EXPECT_EQ(sim::cfgGet("SDCARD_extcfg_enabled").value_or(""), "2");
    // A manager text with "()" in it stands for the media's own text.
    char text[64] = {};
    // The expected text has 63 characters and fills the 64-byte buffer together with its
    // terminator. The function is not told the size, so a longer text needs a larger buffer here.
    EXPECT_EQ(GetCfgErrorText(PLAT_ERR_INVALID_VALUE, text), 0);
    EXPECT_STREQ(text, "The extended storage media cannot be used in its present state.");
    // A nonzero return tells the caller that there is no text for the status.
    EXPECT_NE(GetCfgErrorText(0x1234, text), 0);
}

class SledFeature : public Chassis {
protected:
    void SetUp() override { open("sled"); }
};

TEST_F(SledFeature, ASingleControllerWithoutActiveMedia) {
    EXPECT_EQ(run({"feature", "-s"}).out, kNotActive);
    EXPECT_EQ(run({"feature", "-V", "standby", "-c", "ExtendedStorage"}).out, "\nERROR: standby ZHC absent\n\nfail\n");
    // The feature is inactive here, so the repair gets past the "disable first" refusal and stops
    // at the empty slot.
    auto r = run({"feature", "-r", "-c", "ExtendedStorage"});
    EXPECT_EQ(r.status, PLAT_ERR_NVEXT_NO_MEDIA);
    EXPECT_EQ(r.out, "ERROR: No feature card inserted\n");
    auto help = run({"help", "feature"});
    // Finding the text at position 0 makes this a check of the opening lines, leaving the rest of
    // the help free. The option -V works but must not be listed.
    EXPECT_EQ(help.out.rfind("\nfeature -- feature card status and list the available features\n\n"
                             "Usage:\n\nvelmar feature -s\nvelmar feature -d -c <featurename>\n",
                             0),
              0u);
    EXPECT_EQ(help.out.find("-V"), std::string::npos);
}
