// testfeature: Active Directory (simple and Kerberos) and LDAP tests against the simulated directory.
#include <string>
#include <vector>

#include "fixture.h"
#include "security_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::controllerFileExists;
using vtest::putControllerFile;
using vtest::setCfg;

namespace {

// Takes the words by value and puts the subcommand in front, so the tests list just the options.
std::vector<std::string> tf(std::vector<std::string> words) {
    words.insert(words.begin(), "testfeature");
    return words;
}

} // namespace

// Leaves the directory services to each test, which calls the helper it needs. This lets the LDAP
// test see the disabled state first and enable the service halfway through.
class Directory : public Chassis {
protected:
    void enableAd() {
        setCfg("AD_enable", "1");
        // Certificate validation is switched off so that the results depend on the account and the
        // directory alone.
        setCfg("AD_cert_validate_enable", "0");
    }
    void enableLdap() {
        setCfg("GENLDAP_enable", "1");
        // The host name has to match the one whose reachability the LDAP test later changes.
        setCfg("GENLDAP_server_addr", "ldap.corp.example");
    }
};

TEST_F(Directory, FeatureSelection) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // An -f without a value, a missing -f and an unknown name give different messages. Names must
    // match in full: ADK is just the start of ADKRB, and LDAPS is LDAP with a letter too many.
    for (const Case &c : std::vector<Case>{{{"-f"}, "ERROR: The syntax of the command specified is not correct.\n"},
                                           {{"-u", "x"}, "ERROR: Feature name not entered\n"},
                                           {{"-f", "ADK"}, "ERROR: Unknown feature\n"},
                                           {{"-f", "LDAPS"}, "ERROR: Unknown feature\n"}}) {
        auto r = run(tf(c.words));
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
        EXPECT_EQ(r.out, c.out);
    }
    // "-f ad" selects AD (case is ignored); with nothing else its syntax check fails inside the diagnostics.
    auto ad = run(tf({"-f", "ad"}));
    // The diagnostics return a plain 1 here, while the selection errors above return
    // VELMAR_ERR_FAILED.
    EXPECT_EQ(ad.status, 1u);
    EXPECT_EQ(ad.out, "[check]: (syntax) Verify command syntax: FAILED\n"
                      "ERROR - (syntax) Too few or too many parameters entered\nTest Failed\n");
}

TEST_F(Directory, NoPasswordOracleWithoutConfigurationRights) {
    enableAd();
    loginAs("operator");
    // Uses the correct password on purpose. The refusal must come before the directory is asked
    // and say nothing about whether the password was right.
    auto r = run(tf({"-f", "AD", "-u", "alice@corp.example", "-p", "alice-dir-secret"}));
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Directory, AdSimpleAuthentication) {
    enableAd();
    // Without -d a successful test prints the result alone and no check lines.
    auto pass = run(tf({"-f", "AD", "-u", "alice@corp.example", "-p", "alice-dir-secret"}));
    EXPECT_EQ(pass.status, VELMAR_OK);
    EXPECT_EQ(pass.out, "User alice@corp.example authenticated with privileges 0x000001ff\nTest Passed\n");

    // A failure prints the checks up to the failing one even without -d, so the cause can be seen.
    auto wrong = run(tf({"-f", "AD", "-u", "alice@corp.example", "-p", "guess"}));
    EXPECT_NE(wrong.status, VELMAR_OK);
    EXPECT_EQ(wrong.out, "[check]: (syntax) Verify command syntax: PASSED\n"
                         "[check]: (config) Active Directory enabled: PASSED\n"
                         "[check]: (dns) Locate domain controller: PASSED\n"
                         "[check]: (ldap) Bind to domain controller as user: FAILED\n"
                         "ERROR - (ldap) Invalid credentials for alice@corp.example\n"
                         "Test Failed\n");
    // The rejected password must not turn up anywhere in the diagnostics.
    EXPECT_EQ(wrong.out.find("guess"), std::string::npos);

    auto noAt = run(tf({"-f", "AD", "-u", "alice", "-p", "x"}));
    EXPECT_EQ(noAt.status, 1u);
    EXPECT_EQ(noAt.out, "[check]: (syntax) Verify command syntax: FAILED\n"
                        "ERROR - (syntax) User name not in format user_name@domain_name\nTest Failed\n");
    // The -d pair takes the place of the password, so the complaint is about the missing password
    // and not about the number of parameters.
    auto noPassword = run(tf({"-f", "AD", "-u", "alice@corp.example", "-d", "0x40"}));
    EXPECT_EQ(noPassword.out,
              "[check]: (syntax) Verify command syntax: FAILED\nERROR - (syntax) Must enter password\nTest Failed\n");
}

TEST_F(Directory, AdDebugSelection) {
    enableAd();
    // The same login that printed two lines without -d now lists its passed checks as well.
    auto checks = run(tf({"-f", "AD", "-u", "alice@corp.example", "-p", "alice-dir-secret", "-d", "0x40"}));
    EXPECT_EQ(checks.status, VELMAR_OK);
    EXPECT_EQ(checks.out, "[check]: (syntax) Verify command syntax: PASSED\n"
                          "[check]: (config) Active Directory enabled: PASSED\n"
                          "[check]: (dns) Locate domain controller: PASSED\n"
                          "[check]: (ldap) Bind to domain controller as user: PASSED\n"
                          "User alice@corp.example authenticated with privileges 0x000001ff\nTest Passed\n");
    // 0x1ff is 511 and so above the limit of 255. The level is replaced with a warning instead of
    // ending the test. The search is for that line alone, because the default level decides what
    // else is printed.
    auto tooHigh = run(tf({"-f", "AD", "-u", "alice@corp.example", "-p", "alice-dir-secret", "-d", "0x1ff"}));
    EXPECT_NE(tooHigh.out.find("WARN - (syntax) Debug level > 255 -- using default setting (0xd8)\n"),
              std::string::npos);

    // The option is refused before the login is tried: the password is wrong, yet the output holds
    // nothing but the refusal.
    auto remote = run(tf({"-f", "AD", "-u", "alice@corp.example", "-p", "x", "-d", "0xff"}), VELMAR_IF_REMOTE);
    EXPECT_EQ(remote.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(remote.out, "ERROR: The specified option is not supported with the interface being used. It is only "
                          "supported on the firmware interface(s).\n");
    // The diagnostic file is private to the test and gone afterwards.
    EXPECT_FALSE(controllerFileExists("/tmp/.ad-test-diag"));
}

TEST_F(Directory, AdKerberosNeedsTheKeytabAndATicket) {
    enableAd();
    auto noKeytab = run(tf({"-f", "ADKRB", "-u", "alice@corp.example"}));
    EXPECT_NE(noKeytab.status, VELMAR_OK);
    EXPECT_NE(noKeytab.out.find("[check]: (krb5) Kerberos keytab installed: FAILED\n"), std::string::npos);
    // "Test Failed" and its newline make 12 characters, so this checks that the output ends with
    // the verdict.
    EXPECT_EQ(noKeytab.out.substr(noKeytab.out.size() - 12), "Test Failed\n");

    // This row is the one change between the failing run above and the passing run below, which
    // otherwise use the same command. No password is given in either.
    ASSERT_TRUE(sim::exec("INSERT INTO certs(type, data, pubkey, info) VALUES(5, 'x', '', 'HTTP/zhc@CORP.EXAMPLE')"));
    auto ok = run(tf({"-f", "ADKRB", "-u", "alice@corp.example"}));
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "User alice@corp.example authenticated with privileges 0x000001ff\nTest Passed\n");
    // Bob belongs to the served domain and fails at the ticket, whereas eve's domain already fails
    // at the earlier step of locating a controller.
    auto noTicket = run(tf({"-f", "ADKRB", "-u", "bob@corp.example"}));
    EXPECT_NE(noTicket.out.find("(krb5) Obtain Kerberos ticket for user: FAILED"), std::string::npos);
    auto otherDomain = run(tf({"-f", "ADKRB", "-u", "eve@elsewhere.example"}));
    EXPECT_NE(otherDomain.out.find("[check]: (dns) Locate domain controller: FAILED"), std::string::npos);
    // The refusal speaks of the subcommand and not of the option, although -d is present as well.
    auto remote = run(tf({"-f", "ADKRB", "-u", "alice@corp.example", "-d", "1"}), VELMAR_IF_REMOTE);
    EXPECT_EQ(remote.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                          "supported on the firmware interface(s).\n");
}

TEST_F(Directory, Ldap) {
    // The -p has no value. LDAP reports such errors as a plain ERROR line, without the check lines
    // that AD prints.
    auto few = run(tf({"-f", "LDAP", "-u", "carol", "-p"}));
    EXPECT_EQ(few.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(few.out, "ERROR: Too few or too many parameters entered\n");
    // Adding -d brings the parameters up to an accepted number, so the missing user name is what
    // gets reported.
    auto noUser = run(tf({"-f", "LDAP", "-p", "x", "-d", "0"}));
    EXPECT_EQ(noUser.out, "ERROR: Must specify user name\n");

    auto disabled = run(tf({"-f", "LDAP", "-u", "carol", "-p", "carol-dir-secret"}));
    EXPECT_EQ(disabled.status, VELMAR_OK) << "a failed authentication is a result";
    EXPECT_EQ(disabled.out, "[check]: (config) Generic LDAP enabled: FAILED\nFAILED: Generic LDAP is not enabled\n");

    enableLdap();
    auto pass = run(tf({"-f", "LDAP", "-u", "carol", "-p", "carol-dir-secret"}));
    EXPECT_EQ(pass.status, VELMAR_OK);
    EXPECT_EQ(pass.out, "SUCCESSFUL: User permissions are 0x000001ff\n");
    // The login is the same as before, but this level also shows the passed checks and the address
    // being contacted.
    auto forced = run(tf({"-f", "LDAP", "-u", "carol", "-p", "carol-dir-secret", "-d", "0x44"}));
    EXPECT_EQ(forced.out, "[check]: (config) Generic LDAP enabled: PASSED\n"
                          "[info]: connecting to ldaps://ldap.corp.example:636\n"
                          "[check]: (bind) Bind as user: PASSED\n"
                          "SUCCESSFUL: User permissions are 0x000001ff\n");
    // Set after the successful runs because the fact stays in the store and makes later
    // connections fail.
    ASSERT_TRUE(sim::setFact("host", "ldap.corp.example", "reachable", "0"));
    // As with AD, a failure shows its checks and the error although no -d was given.
    auto down = run(tf({"-f", "LDAP", "-u", "carol", "-p", "carol-dir-secret"}));
    EXPECT_EQ(down.out, "[check]: (config) Generic LDAP enabled: PASSED\n"
                        "[error]: (network) ldap.corp.example does not answer\n"
                        "FAILED: Can't contact LDAP server\n");
    EXPECT_FALSE(controllerFileExists("/tmp/.ldap-test-diag"));
    EXPECT_EQ(run(tf({"-f", "LDAP", "-u", "carol", "-p", "x", "-d", "1"}), VELMAR_IF_REMOTE).status,
              VELMAR_ERR_NOT_SUPPORTED);
}
