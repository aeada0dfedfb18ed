// fcp: the forced-password-change feature in its plain and service forms, and its way through the gate.
#include <string>
#include <vector>

#include "fixture.h"
#include "prop_table.h"
#include "security_helpers.h"
#include "store.h"

using vtest::cfg;
using vtest::Chassis;
using vtest::EachFamily;
using vtest::setCfg;

namespace {

// Exercises the fcp command in its two forms: the plain one, which resets the configuration and
// restarts the controller, and the service one, which needs a code after -p and only flips
// settings. Each test checks the printed text and then the effects, read from the configuration
// store, the LAN property list and the simulator's journals. The journals show whether a restart
// was really started, which the output alone cannot prove. Commands mostly run in process; the
// confirmation prompt is tested through the separate local program, which is given a key as input.
constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";
constexpr const char kCode[] = "Service-Code-42";

// The controller's DHCP switch as its LAN settings show it.
std::string dhcp() {
    // The zeroed buffer keeps the result a valid string: if the parse writes nothing, the name is
    // returned with no value and matches neither the 0 nor the 1 expected below.
    char value[8] = {};
    parseValueFromList(sim::propList("NIC", "NicCfgInfo").c_str(), "NETWORK_NIC_dhcp_enable", value, sizeof value);
    return std::string("NETWORK_NIC_dhcp_enable=") + value;
}

// A restart counts when the runner journal holds a shell start whose detail names /sbin/reboot, so
// other shell commands do not match.
bool rebootStarted() {
    for (const auto &e : sim::journalEntries("runner"))
        if (e.text == "/bin/sh" && e.detail.find("/sbin/reboot") != std::string::npos) return true;
    return false;
}

} // namespace

TEST_F(Chassis, FcpWordsAndSyntax) {
    // The cases are a missing subcommand, disable without a code, a surplus word, an unknown word
    // and an unknown option. Plain fcp has no disable; that exists only in the service form.
    for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
             {"fcp"}, {"fcp", "disable"}, {"fcp", "enable", "getstatus"}, {"fcp", "status"}, {"fcp", "-x"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << words.back();
        EXPECT_EQ(r.out, kSyntax) << words.back();
    }
    // Subcommand words are matched without regard to case.
    auto status = run({"fcp", "GETSTATUS"});
    EXPECT_EQ(status.status, VELMAR_OK);
    EXPECT_EQ(status.out, "ForcePasswordChange = 0\n");
}

TEST_F(Chassis, FcpServiceFormsNeedTheFirmwareInterfaceRightsAndTheCode) {
    // No code has been set yet and still the message is about the interface, so that check comes
    // before the code is compared.
    auto remote = run({"fcp", "-p", kCode, "disable"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(remote.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(remote.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                          "supported on the firmware interface(s).\n");
    // No code is set: nothing matches, not even an empty value.
    EXPECT_EQ(run({"fcp", "-p", "", "enable"}).out, kSyntax);
    vtest::setServiceCode(kCode);
    // Unlike the subcommand, the code is compared with its case. The next call shows that the
    // right code does not excuse a surplus word.
    EXPECT_EQ(run({"fcp", "-p", "service-code-42", "enable"}).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run({"fcp", "-p", kCode, "enable", "now"}).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(cfg("ZHC_FCP_feature_enable"), "0");

    // A caller without configuration rights learns nothing about the code.
    loginAs("operator");
    // The right and the wrong code must give the same status and text. That holds only while the
    // rights are checked before the code, so keep that order.
    for (const char *value : {kCode, "wrong"}) {
        auto r = run({"fcp", "-p", value, "disable"});
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
        EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    }
}

TEST_P(EachFamily, FcpServiceEnableAndDisable) {
    vtest::setServiceCode(kCode);
    // The family decides both the wording and the DHCP effect; the sled forms never mention DHCP.
    const bool sled = GetParam() == "sled";
    const std::string initial = dhcp(); // the sled chassis leaves the DHCP switch alone
    auto on = run({"fcp", "-p", kCode, "ENABLE"});
    EXPECT_EQ(on.status, VELMAR_OK);
    EXPECT_EQ(on.out,
              sled ? "The FCP feature is enabled.\n" : "The FCP feature is enabled and DHCP will be disabled.\n");
    EXPECT_EQ(cfg("ZHC_FCP_feature_enable"), "1");
    EXPECT_EQ(cfg("ZHC_FCP_factory_default"), "1");
    // On the other families enabling writes 0 and disabling writes 1, whatever the switch held
    // before. On a sled the value read at the start must survive both steps.
    EXPECT_EQ(dhcp(), sled ? initial : "NETWORK_NIC_dhcp_enable=0");
    // The service form changes settings only; the reset and restart belong to plain enable.
    EXPECT_FALSE(rebootStarted());

    // Asking for the state already reached is an error, not a silent success; disable follows the
    // same rule at the end.
    auto again = run({"fcp", "-p", kCode, "enable"});
    EXPECT_EQ(again.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(again.out, "ERROR: FCP feature is already enabled.\n");
    EXPECT_EQ(run({"fcp", "-p", kCode, "getstatus"}).out, "ForcePasswordChange = 1\n");

    auto off = run({"fcp", "-p", kCode, "disable"});
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out,
              sled ? "The FCP feature is disabled.\n" : "The FCP feature is disabled and DHCP will be enabled.\n");
    EXPECT_EQ(cfg("ZHC_FCP_feature_enable"), "0");
    EXPECT_EQ(dhcp(), sled ? initial : "NETWORK_NIC_dhcp_enable=1");
    EXPECT_EQ(run({"fcp", "-p", kCode, "disable"}).out, "ERROR: FCP feature is already disabled.\n");
}

TEST_F(Chassis, FcpEnableResetsTheConfigurationKeepsFipsAndRestarts) {
    // Both settings are moved away from their defaults before the reset, so afterwards AD_enable
    // back at 0 proves the reset and ZHC_fips still at 1 proves that it is carried over.
    setCfg("ZHC_fips", "1");
    setCfg("AD_enable", "1");                          // a setting that differs from the defaults
    auto r = run({"fcp", "enable"}, VELMAR_IF_REMOTE); // the remote interface asks nothing
    EXPECT_EQ(r.status, VELMAR_OK);
    // The missing space after "enabled." is part of the exact output.
    EXPECT_EQ(r.out, "The FCP feature is enabled.The ZHC is about to restart in default configuration settings. "
                     "Please wait...\n");
    EXPECT_EQ(cfg("AD_enable"), "0");
    EXPECT_EQ(cfg("ZHC_fips"), "1");
    EXPECT_EQ(cfg("ZHC_FCP_feature_enable"), "1");
    EXPECT_TRUE(rebootStarted());
    for (const auto &e : sim::journalEntries("syslog"))
        EXPECT_EQ(e.text.find("reboot failed"), std::string::npos) << e.text; // the restart was started

    // The feature flag outlives the reset, so a second enable finds it set and is refused before
    // asking anything, even on the default interface.
    auto again = run({"fcp", "enable"});
    EXPECT_EQ(again.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(again.out, "ERROR: FCP feature is already enabled.\n");
}

TEST_F(Chassis, FcpEnableWhoseRestartCannotStartIsAFailure) {
    ASSERT_TRUE(sim::setFault("exec:/bin/sh", 5, 1));
    // The shell that would start the reboot fails once with 5, the same number the syslog line
    // below shows as STATUS = 0x5.
    auto r = run({"fcp", "enable"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // The restart announcement must be absent, so the command may print it only after the restart
    // has been started.
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    bool logged = false;
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "zulresetcfg: reboot failed, STATUS = 0x5";
    EXPECT_TRUE(logged);
}

TEST_F(Chassis, FcpEnableOnTheLocalShellAsksFirst) {
    const std::string prompt = "You are about to enable FCP feature on ZHC.\nFCP enable operation cause ZHC to restart "
                               "in default configuration settings.\nPlease Press y to continue.Please press n to "
                               "cancel. \n";
    struct Case {
        const char *key;
        VelmarStatus status;
        std::string out;
    };
    // A clear "n" and an unknown key both leave the feature off but differ in status: the first is
    // a cancelled operation, the second a failed one.
    for (const Case &c :
         {Case{"n", VELMAR_ERR_REFUSED_STATE, prompt + "ERROR: The FCP enable operation is cancelled.\n"},
          Case{"x", VELMAR_ERR_FAILED,
               prompt + "ERROR: The option shall be y or n. Please execute the command once again and "
                        "enter the proper option.\n"}}) {
        // The key goes to the program as its input, and the expected output begins with the whole
        // prompt.
        auto r = runProgram("velmar", {"fcp", "enable"}, {}, c.key);
        EXPECT_EQ(r.status, c.status) << c.key;
        EXPECT_EQ(r.out, c.out) << c.key;
        EXPECT_EQ(cfg("ZHC_FCP_feature_enable"), "0");
    }
    // An upper-case Y is accepted as well, and only this path prints the "Enabling" line after the
    // prompt.
    auto yes = runProgram("velmar", {"fcp", "enable"}, {}, "Y");
    EXPECT_EQ(yes.status, VELMAR_OK);
    EXPECT_EQ(yes.out, prompt + "Enabling FCP Feature ...\nThe FCP feature is enabled.The ZHC is about to restart in "
                                "default configuration settings. Please wait...\n");
    EXPECT_EQ(cfg("ZHC_FCP_feature_enable"), "1");
}

TEST_F(Chassis, FcpEnableRefusals) {
    loginAs("operator");
    auto r = run({"fcp", "enable"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");

    loginAs("root");
    ASSERT_TRUE(sim::setFact("flash", "/var/cfgmtd/cfgdeltas.txt", "full", "1"));
    // With the flash holding the configuration marked full, enabling is refused with a hint to
    // clear logs.
    auto full = run({"fcp", "enable"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(full.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(full.out,
              "ERROR: Unable to perform requested operation.\nClear the logs (SEL, zullog/chassis log) and retry\n");

    // The space is given back first, so that the reset fault is the only reason left for the next
    // failure.
    ASSERT_TRUE(sim::setFact("flash", "/var/cfgmtd/cfgdeltas.txt", "full", "0"));
    sim::setFault("ZHC.ResetCfg", 0x2E05, 1);
    auto reset = run({"fcp", "enable"}, VELMAR_IF_REMOTE);
    // A failed reset passes its code on unchanged and prints nothing.
    EXPECT_EQ(reset.status, 0x2E05u);
    EXPECT_EQ(reset.out, "");
    // The journal is searched as a whole, so this also covers the two refusals before it.
    EXPECT_FALSE(rebootStarted());
}

TEST_F(Chassis, FcpRunsWhileTheDefaultPasswordMustBeChanged) {
    // Turns on the gate's own flag directly in the store. It is separate from the feature setting,
    // which is why getstatus still reports 0.
    sim::Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', '1')");
    ASSERT_TRUE(s.run());
    auto r = run({"fcp", "getstatus"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "ForcePasswordChange = 0\n");
    // Another command is refused at the same moment, which proves that the gate was closed while
    // fcp passed through it.
    EXPECT_EQ(run({"getssninfo"}).status, VELMAR_ERR_FAILED);
}
