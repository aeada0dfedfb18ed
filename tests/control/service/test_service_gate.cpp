// The gate of the hidden service commands: the caller's rights first, then the access code, which has no
// built-in value, is compared whole and never shows anywhere.
#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "fixture.h"
#include "velmar_service.h"

using vtest::Chassis;
using namespace vtest::service;

namespace {

// Runs one table of service command lines under three conditions: a caller without rights, a wrong
// or unset access code, and the right code. Each row holds a placeholder that withCode() replaces
// with the code to try, so the same line is compared across the conditions and a new command needs
// just one more row. Two further tests call the comparison function directly and check that the
// hidden commands stay out of the help.
constexpr const char kPrivilege[] = "ERROR: Insufficient user privileges to perform operation.\n";
constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";
constexpr const char kCodeWord[] = "@CODE@";

struct GateCase {
    // The code is a separate word of the line, so its place differs from row to row and options
    // may follow it.
    std::vector<std::string> words; // kCodeWord stands for the code typed
    VelmarStatus passed;            // the status once the gate lets the line through
    VelmarStatus refused;           // the status of a wrong code
    std::string refusal;            // what a wrong code prints
};

// The lines are chosen to be harmless once they pass, since they run one after another on the same
// chassis. factoryreset has no -f and therefore stops because the chassis is on; that refusal
// proves that the gate opened. A completed reset would erase the access code and make the rows
// after it fail.
const std::vector<GateCase> &gateCases() {
    static const std::vector<GateCase> cases = {
        {{"factoryreset", "-p", kCodeWord},
         VELMAR_ERR_REFUSED_STATE,
         VELMAR_ERR_NOT_SUPPORTED,
         "ERROR: Invalid subcommand specified.\n"},
        {{"mfgsetpowercellogging", "-c", "1", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"mfgtestpowersupplies", "-v", "0", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"mfgsetnebs", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"bladepowercheck", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"iomfcc", "-p", kCodeWord, "enable"}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getfaninfo", "-a", "-p", kCodeWord},
         VELMAR_OK,
         VELMAR_ERR_SYNTAX,
         "ERROR: Invalid password specified for command\n"},
        {{"panelinfo", "-s", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"goldenmode", "-s", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"kyvraaction", "-i", "1", "-p", kCodeWord, "powerup"}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"psocupdate", "-v", "-i", "1", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, "Invalid Password\n"},
        {{"setchassisfru", "-m", "chassis", "-p", kCodeWord, "-s", "TAG0001"},
         VELMAR_OK,
         VELMAR_ERR_SYNTAX,
         std::string(kSyntax) + "Invalid Password\n"},
        {{"uutil", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_FAILED, kSyntax},
        {{"fru_test", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_FAILED, kSyntax},
        {{"shifty_register_read", "-p", kCodeWord}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
        {{"getfile", "-p", kCodeWord, "-l", "192.0.2.50/images", "-f", "psoc.bin"},
         VELMAR_OK,
         VELMAR_ERR_SYNTAX,
         kSyntax},
        {{"getlist", "-p", kCodeWord, "-d", "/tmp/d1"}, VELMAR_OK, VELMAR_ERR_SYNTAX, kSyntax},
    };
    return cases;
}

// Replaces whole words that equal the placeholder and copies the others unchanged, so the table
// itself is not modified between runs.
std::vector<std::string> withCode(const std::vector<std::string> &words, const std::string &code) {
    std::vector<std::string> out;
    for (const std::string &w : words) out.push_back(w == kCodeWord ? code : w);
    return out;
}

class ServiceGate : public Chassis {
protected:
    void SetUp() override {
        Chassis::SetUp();
        // Without this feature bladepowercheck answers that it is not supported, and its row would
        // match neither the passed nor the refused status.
        setPlatInfo("powerFeatures", "0x3F"); // the power-check bypass exists
    }
};

} // namespace

TEST_F(ServiceGate, ACallerWithoutRightsLearnsNothingOfTheCode) {
    // The code has to be set, or the right and the wrong word would both be wrong and comparing
    // them would prove nothing.
    setCode();
    loginAs("operator");
    for (const GateCase &c : gateCases()) {
        const auto right = run(withCode(c.words, kCode));
        const auto wrong = run(withCode(c.words, "not-the-code"));
        EXPECT_EQ(right.status, VELMAR_ERR_PRIVILEGE) << c.words[0];
        EXPECT_EQ(right.out, kPrivilege) << c.words[0];
        // Status and text must be the same for both words; any difference would tell a caller
        // without rights which one was correct.
        EXPECT_EQ(wrong.status, right.status) << c.words[0];
        EXPECT_EQ(wrong.out, right.out) << c.words[0];
    }
}

TEST_F(ServiceGate, AWrongCodeAndAnUnsetCodeAreRefusedAlike) {
    // No code is configured: nothing matches, not even the code the tests use or an empty word.
    std::vector<std::pair<std::string, std::string>> unset;
    // This pass runs before setCode(), so even kCode has to bring the refusal that a wrong code
    // brings.
    for (const GateCase &c : gateCases()) {
        const auto r = run(withCode(c.words, kCode));
        EXPECT_EQ(r.status, c.refused) << c.words[0];
        EXPECT_EQ(r.out, c.refusal) << c.words[0];
        unset.emplace_back(c.words[0], r.out);
    }
    // An unset code must not count as an empty one, or an empty word would open the gate.
    EXPECT_EQ(run({"mfgsetnebs", "-p", ""}).status, VELMAR_ERR_SYNTAX);
    setCode();
    for (const GateCase &c : gateCases()) {
        // Three near misses: a word in lower case, the first eight characters of the code, and the
        // code with one character added. They would pass if the comparison ignored case, accepted
        // a prefix, or stopped at the length of the stored code.
        for (const std::string &wrong :
             {std::string("svc-access-7f3q"), std::string(kCode).substr(0, 8), std::string(kCode) + "x"}) {
            const auto r = run(withCode(c.words, wrong));
            EXPECT_EQ(r.status, c.refused) << c.words[0] << " " << wrong;
            EXPECT_EQ(r.out, c.refusal) << c.words[0] << " " << wrong;
        }
    }
}

TEST_F(ServiceGate, TheRightCodeOpensTheGateAndNeverShows) {
    setCode();
    for (const GateCase &c : gateCases()) {
        const auto r = run(withCode(c.words, kCode));
        EXPECT_EQ(r.status, c.passed) << c.words[0] << ": " << r.out;
        // The output is searched row by row, because a command that echoes its arguments would
        // reveal the code there.
        EXPECT_EQ(r.out.find(kCode), std::string::npos) << c.words[0];
    }
    // Checked after the loop, so one search covers what all the rows left in the journals.
    EXPECT_FALSE(journalMentions(kCode)) << "the code reached a trace, log or runner line";
}

TEST_F(Chassis, TheCodeComparisonIsExactAndHasNoDefault) {
    // Before a code is set the function returns 0 for the empty string and for kCode: there is
    // neither a built-in code nor a match between two empty values.
    EXPECT_EQ(VelmarIsServiceAccessCode(""), 0);
    EXPECT_EQ(VelmarIsServiceAccessCode(kCode), 0);
    setCode();
    EXPECT_EQ(VelmarIsServiceAccessCode(kCode), 1);
    // Covers the empty word, a change of case, a missing or doubled last character and a leading
    // space, which must not be trimmed away.
    for (const char *other : {"", "Svc-Access-7f3q", "Svc-Access-7f3", "Svc-Access-7f3QQ", " Svc-Access-7f3Q"})
        EXPECT_EQ(VelmarIsServiceAccessCode(other), 0) << other;
    // A null pointer is a valid argument and counts as no match.
    EXPECT_EQ(VelmarIsServiceAccessCode(nullptr), 0);
    // A code longer than the reader takes is not matched by its beginning.
    const std::string longCode(1100, 'k');
    // The stored code has 1100 characters and the word tried is its first 1023. If the setting
    // were silently cut to that length when read, the two would be equal and part of the code
    // would be enough.
    vtest::setCfg("ServiceAccessCode", longCode);
    EXPECT_EQ(VelmarIsServiceAccessCode(longCode.substr(0, 1023).c_str()), 0);
}

TEST_F(Chassis, HiddenServiceRowsRunWhenNamedAndAreNeverListedOrHelped) {
    const auto list = run({"help"});
    for (const char *name : {"factoryreset", "getfaninfo", "dumpfru", "goldenmode", "kyvraaction", "setchassisfru",
                             "uutil", "getfile", "getlist", "panelinfo", "iomfcc"}) {
        // The spaces on both sides make this a search for the whole name, so a longer word that
        // contains it does not count as a listing.
        EXPECT_EQ(list.out.find(std::string(" ") + name + " "), std::string::npos) << name;
        const auto help = run({"help", name});
        EXPECT_EQ(help.out, "ERROR: Invalid subcommand specified.\n") << name;
    }
    // The firmware-interface rows refuse the remote interface; factoryreset runs on both.
    const auto remote = run({"getfaninfo", "-t"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(remote.status, VELMAR_ERR_NOT_SUPPORTED);
    // Both commands answer with the same status here, so it cannot tell a refused interface from a
    // refused line. The text settles it for factoryreset: this is its own answer to a line without
    // a code.
    EXPECT_EQ(run({"factoryreset"}, VELMAR_IF_REMOTE).status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(run({"factoryreset"}, VELMAR_IF_REMOTE).out, "ERROR: Invalid subcommand specified.\n");
}
