// testemail and testtrap: option rules, privilege order, the platform's answers and the help texts.
#include <nlohmann/json.hpp>

#include "fixture.h"
#include "store.h"

using vtest::Chassis;

namespace {

// What differs between the two commands. The test bodies are shared, so a text that depends on the
// command belongs here; success and failure are compared with the whole output, line ends
// included.
struct Kind {
    const char *command;
    const char *sentEvent;
    const char *success;
    const char *failure;
};

const Kind kKinds[] = {
    {"testemail", "test email sent", "Test email sent successfully\n",
     "ERROR: Unable to send test email. Please make sure that your email alerts\n"
     "have been configured correctly and connectivity to \n"
     "the SMTP server exists.\n"},
    {"testtrap", "test trap sent", "Test trap sent successfully\n",
     "ERROR: Unable to send test trap. Please make sure that your trap\n"
     "has been configured correctly and connectivity to \n"
     "the destination endpoint exists.\n"},
};

class TestAlerts : public Chassis, public ::testing::WithParamInterface<Kind> {
protected:
    // The base setup runs first, so these settings land on the chassis it prepares. Key suffixes
    // count from 0 and the enable mask has one bit per destination: 0x9 sets bits 0 and 3, which
    // are indexes 1 and 4. Index 2 has an address but a clear bit, and index 3 has no address.
    void SetUp() override {
        Chassis::SetUp();
        // Destinations 1 and 4 are configured and enabled, 2 is configured but switched off.
        for (auto [k, v] : {std::pair{"ALERT_EMAIL_smtp_hostname_or_ipaddr", "192.168.0.25"},
                            {"ALERT_EMAIL_dest_enable", "0x9"},
                            {"ALERT_EMAIL_ADDR_00", "admin@example.com"},
                            {"ALERT_EMAIL_ADDR_01", "ops@example.com"},
                            {"ALERT_EMAIL_ADDR_03", "noc@example.com"},
                            {"ALERT_SNMP_dest_enable", "0x9"},
                            {"ALERT_SNMP_HOSTIP_00", "192.168.0.50"},
                            {"ALERT_SNMP_HOSTIP_01", "192.168.0.51"},
                            {"ALERT_SNMP_HOSTIP_03", "192.168.0.53"},
                            {"ALERT_SNMP_COMMUNITY_00", "s3cret-community"}})
            sim::cfgSet(k, v);
    }
    // Picks the events whose text begins with "test "; rfind with position 0 can match only at the
    // start. A match need not be a successful send, so the test of unset addresses looks for "
    // sent" instead of expecting an empty list.
    std::vector<sim::JournalEntry> alerts() {
        std::vector<sim::JournalEntry> out;
        for (auto &e : sim::journalEntries("event"))
            if (e.text.rfind("test ", 0) == 0) out.push_back(e);
        return out;
    }
    // Puts the command name of the current parameter before the arguments, so a test lists only
    // what follows it.
    vtest::Result send(const std::vector<std::string> &args) {
        std::vector<std::string> words = {GetParam().command};
        words.insert(words.end(), args.begin(), args.end());
        return run(words);
    }
};

} // namespace

TEST_P(TestAlerts, OptionsAreParsedByHandAndExactly) {
    // Only the exact pair of -i and a value gets past this check: a missing value, another case,
    // an attached value, an extra word, a long name and a swapped order all give the general
    // syntax error.
    for (const auto &args : std::vector<std::vector<std::string>>{
             {}, {"-i"}, {"-I", "1"}, {"-i1"}, {"-i", "1", "x"}, {"--index", "1"}, {"1", "-i"}}) {
        auto r = send(args);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << args.size();
        EXPECT_EQ(r.out, "ERROR: The syntax of the command specified is not correct.\n");
    }
    // These have the right form but a bad value, so the status is the same and the message
    // differs. 0 and 5 lie just outside the range; a lenient number parser would take "+1", " 1"
    // and "1a" as 1, and 4294967297 is 2^32 + 1, which becomes 1 when cut to 32 bits.
    for (const char *bad : {"0", "5", "-1", "+1", " 1", "1a", "", "4294967297"}) {
        auto r = send({"-i", bad});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << bad;
        EXPECT_EQ(r.out, "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n") << bad;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_P(TestAlerts, TheIndexIsCheckedBeforeThePrivilegeAndNothingIsSentWithoutIt) {
    loginAs("operator");
    // The operator lacks the privilege as well, so getting the index message shows which check
    // comes first.
    EXPECT_EQ(send({"-i", "0"}).out, "ERROR: Invalid index value. Only index values 1 - 4 are permitted.\n");
    auto r = send({"-i", "1"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_TRUE(alerts().empty());
}

TEST_P(TestAlerts, SendsToTheDestinationOfTheIndex) {
    auto one = send({"-i", "1"});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, GetParam().success);
    auto four = send({"-i", "4"});
    EXPECT_EQ(four.status, VELMAR_OK);
    const auto sent = alerts();
    // Stops the test before the indexing below if a send left no event or more than one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, GetParam().sentEvent);
    // The recorded destination is the index as typed, counted from 1, not the 0-based suffix of
    // the configuration keys.
    EXPECT_EQ(nlohmann::json::parse(sent[0].detail)["destination"], 1);
    EXPECT_EQ(nlohmann::json::parse(sent[1].detail)["destination"], 4);
    // The community string is not recorded anywhere.
    for (const auto &e : sim::journalEntries("")) EXPECT_EQ(e.detail.find("s3cret"), std::string::npos) << e.kind;
}

TEST_P(TestAlerts, APlatformFailureIsReturnedUnchanged) {
    // Destination 2 is switched off, destination 3 has no address.
    for (const char *index : {"2", "3"}) {
        auto r = send({"-i", index});
        EXPECT_EQ(r.status, 0x2C30u) << index;
        EXPECT_EQ(r.out, GetParam().failure) << index;
    }
    // Makes the host this command depends on unreachable: the SMTP server for the e-mail, the
    // address of destination 1 for the trap. The status then differs from that of a destination
    // that is off or has no address.
    sim::setFact("host", GetParam().command == std::string("testemail") ? "192.168.0.25" : "192.168.0.50", "reachable",
                 "0");
    EXPECT_EQ(send({"-i", "1"}).status, 0x2C31u);
    // The injected status must win over the real outcome: for testemail the SMTP server is still
    // unreachable here, yet 0x1234 is expected.
    sim::setFault("zhc_ibt_alert_immediate", 0x1234, 1);
    auto r = send({"-i", "4"});
    EXPECT_EQ(r.status, 0x1234u);
    EXPECT_EQ(r.out, GetParam().failure);
    const auto trace = sim::journalEntries("trace");
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // traced.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().text.rfind(std::string("ERROR: ") + GetParam().command + " [", 0), 0u) << trace.back().text;
    // The trace gives the status in decimal, 4660 for 0x1234, while the syslog line below gives it
    // in hex. The text between the brackets is not compared.
    EXPECT_NE(trace.back().text.find("]:  failed, status = 4660\n"), std::string::npos) << trace.back().text;
    const auto syslog = sim::journalEntries("syslog");
    ASSERT_FALSE(syslog.empty());
    EXPECT_EQ(syslog.back().text, std::string("velmar ") + GetParam().command + " failed, STATUS = 0x1234");
    EXPECT_EQ(syslog.back().detail, "1,4");
}

TEST_P(TestAlerts, AnUnspecifiedServerAddressIsNoServer) {
    // The e-mail goes through the SMTP server, the trap to its destination's address.
    const bool email = GetParam().command == std::string("testemail");
    // The IPv4 and IPv6 unspecified addresses and an empty value must give the same status as a
    // destination without an address.
    for (const char *unset : {"0.0.0.0", "::", ""}) {
        ASSERT_TRUE(sim::cfgSet(email ? "ALERT_EMAIL_smtp_hostname_or_ipaddr" : "ALERT_SNMP_HOSTIP_00", unset));
        auto r = send({"-i", "1"});
        EXPECT_EQ(r.status, 0x2C30u) << unset;
        EXPECT_EQ(r.out, GetParam().failure) << unset;
    }
    for (const auto &e : alerts()) EXPECT_EQ(e.text.find(" sent"), std::string::npos) << e.text;
}

TEST_P(TestAlerts, PrivilegeAnswersOfThePlatform) {
    // These two platform statuses are translated to the command's own privilege error, unlike
    // other failures, which keep their value.
    for (uint32_t code : {0x2018u, 0x2E43u}) {
        sim::setFault("zhc_ibt_alert_immediate", code, 1);
        // Counted before the call because the journal may already hold entries; the equal count
        // afterwards shows that a refusal for lack of privilege writes no syslog line.
        const size_t logged = sim::journalEntries("syslog").size();
        auto r = send({"-i", "1"});
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << code;
        EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
        EXPECT_EQ(sim::journalEntries("syslog").size(), logged);
    }
    // Any other status, 0x1909 among them, is a failure of the send.
    sim::setFault("zhc_ibt_alert_immediate", 0x1909, 1);
    EXPECT_EQ(send({"-i", "1"}).status, 0x1909u);
}

// Runs the tests above once per command and ends their names with it, as in
// Both/TestAlerts.SendsToTheDestinationOfTheIndex/testtrap. Such a suffix may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, TestAlerts, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.command); });

// Uses the plain fixture because the two help texts differ in wording beyond the command name, so
// both are written out in full and compared once.
TEST_F(Chassis, TestAlertHelpTexts) {
    // A std::string rather than a literal, so that + can join it to the literals around it.
    const std::string rule(79, '-');
    EXPECT_EQ(run({"help", "testemail"}).out, "\ntestemail -- test ZHC e-mail notifications\n\nUsage:\n\n"
                                              "velmar testemail -i <index>\n\n" +
                                                  rule +
                                                  "\n\nValid Options:\n\n"
                                                  "-i : <index> : index of email alert to test\n\n\n" +
                                                  rule +
                                                  "\n\nUsage Examples:\n\n"
                                                  "- Send a test email to the destination email address configured "
                                                  "for index 1\n  velmar testemail -i 1\n\n");
    EXPECT_EQ(run({"help", "testtrap"}).out, "\ntesttrap -- test ZHC SNMP trap notifications\n\nUsage:\n\n"
                                             "velmar testtrap -i <index>\n\n" +
                                                 rule +
                                                 "\n\nValid Options:\n\n"
                                                 "-i : <index> : index of the trap to test\n\n\n" +
                                                 rule +
                                                 "\n\nUsage Examples:\n\n"
                                                 "- Send a test trap to the destination configured for index 1\n"
                                                 "  velmar testtrap -i 1\n\n");
}
