// The command-table rows of the security commands: help texts, refusal of unknown options, interfaces.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture.h"
#include "velmar.h"

using vtest::Chassis;

namespace {

// Each name here must have a row in velmarCommandTable with a handler and a help text, or the
// first test below fails at it.
constexpr const char *kSecurityCommands[] = {
    "closessn",      "getssninfo",  "fcp",       "krbkeytabupload", "sshpkauth",      "sslcertdownload",
    "sslcertupload", "sslcertview", "sslcsrgen", "sslresetcfg",     "sslsshresetcfg", "testfeature"};

// Scans the table up to its end entry, the one with a null name. An unknown command gives null, so
// callers must check the result before using it.
const VelmarCommandEntry *row(const char *name) {
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

} // namespace

TEST_F(Chassis, SecurityRowsHaveHelpAndRefuseUnknownOptions) {
    for (const char *name : kSecurityCommands) {
        const VelmarCommandEntry *e = row(name);
        // The three ASSERTs leave the whole test at the first bad row, since the lines below
        // dereference the entry; the commands after it then go unchecked. The EXPECTs further down
        // let the loop carry on.
        ASSERT_NE(e, nullptr) << name;
        ASSERT_NE(e->handler, nullptr) << name;
        ASSERT_NE(e->help, nullptr) << name;
        auto help = run({"help", name});
        EXPECT_EQ(help.status, VELMAR_OK) << name;
        const std::string title = std::string(name) + " -- " + e->description;
        // rfind from position 0 can match only at the very start, so this is a prefix test: for
        // closessn the help must begin with "\nclosessn -- " and the row's description.
        EXPECT_EQ(help.out.rfind("\n" + title, 0), 0u) << help.out;
        // Help examples never carry a real password.
        EXPECT_EQ(help.out.find("tobrek"), std::string::npos) << name;
        if (std::strcmp(name, "sslresetcfg") == 0) continue; // it ignores its arguments
        // A row whose mask is exactly the remote interface is run as remote, any other mask as
        // firmware. On the wrong interface a remote-only command would be refused with an "ERROR:
        // " as well, and the checks below would pass without its options being looked at.
        const uint32_t iface = e->interfaceMask == VELMAR_IF_REMOTE ? VELMAR_IF_REMOTE : VELMAR_IF_FIRMWARE;
        auto bogus = run({name, "--no-such-option", "-Z"}, iface);
        EXPECT_NE(bogus.status, VELMAR_OK) << name;
        EXPECT_NE(bogus.out.find("ERROR: "), std::string::npos) << name << ": " << bogus.out;
    }
}

TEST_F(Chassis, ClosessnAndFcpHelpTexts) {
    // The fcp help uses both widths: 79 dashes around its options, 78 around its closing note.
    const std::string rule(79, '-'), rule78(78, '-');
    EXPECT_EQ(run({"help", "closessn"}).out,
              "\nclosessn -- close a session\n\nUsage:\n\nvelmar closessn -a\nvelmar closessn -i <session_ID>\n"
              "velmar closessn -u <username>\n\nNOTE: Session executing this command can not be closed.\n\n" +
                  rule +
                  "\n\nValid Options:\n\n-a : all sessions are closed\n-i : <session_ID> : ID of session to close\n"
                  "-u : <username> : username of session(s) to close\n\n" +
                  rule +
                  "\n\nUsage Examples:\n\n- Close session 1234.\n  velmar closessn -i 1234\n\n"
                  "- Close all sessions for user root.\n  velmar closessn -u root\n\n- Close all sessions.\n"
                  "  velmar closessn -a\n\n");
    EXPECT_EQ(run({"help", "fcp"}).out,
              "\nfcp -- Force change password commands\n\nUsage:\n\nvelmar fcp <enable/getstatus>\n\n\n" + rule +
                  "\n\nValid Options:\nenable            : To enable force password change feature.\n"
                  "getstatus         : To view the current status of force change password feature.\n\n" +
                  rule +
                  "\n\n- To enable force change password feature:\n  velmar fcp enable\n"
                  "- To view the current status of force change password feature:\n  velmar fcp getstatus\n" +
                  rule78 +
                  "\n\nNOTE: For fcp getstatus, the returned values and their meaning is as follows:\n"
                  "      0                 : FCP Feature has been disabled on ZHC.\n"
                  "      1                 : FCP Feature has been enabled on ZHC.\n" +
                  rule78 + "\n\n");
}

TEST_F(Chassis, TransferCommandsRunOnTheRemoteInterfaceOnly) {
    for (const char *name : {"sslcertupload", "sslcertdownload", "krbkeytabupload"}) {
        // No interface is passed, so the fixture's default applies, and the test relies on that
        // not being the remote one.
        auto r = run({name, "-f", "x", "-t", "1"});
        EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED) << name;
        EXPECT_EQ(r.out, "ERROR: The specified subcommand is not supported with the interface being used. It is "
                         "only supported on the remote interface(s).\n");
    }
}

TEST_F(Chassis, HelpsMatchTheGoldenFile) {
    // Every help of the configuration and security commands but those pinned above, on the blade enclosure.
    std::string all;
    // The order of the names and the "== help" headings are part of the golden text, so adding or
    // moving a name means regenerating the file.
    for (const char *name : {"get", "set", "getssninfo", "sslcertupload", "krbkeytabupload", "sslcertdownload",
                             "sslcertview", "sslresetcfg", "sslsshresetcfg", "sslcsrgen", "sshpkauth", "testfeature"}) {
        auto r = run({"help", name});
        EXPECT_EQ(r.status, VELMAR_OK) << name;
        all += std::string("== help ") + name + "\n" + r.out;
    }
    const auto path = std::filesystem::path(__FILE__).parent_path() / "golden" / "helps.txt";
    // Setting the variable, even to an empty value, rewrites the golden file. The temporary stream
    // is closed at the end of this statement, so the read below sees the new text and the
    // comparison checks nothing else in that run.
    if (std::getenv("VELMAR_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << all;
    std::ifstream golden(path, std::ios::binary);
    // A golden file that can't be opened reads as an empty string, so the test fails instead of
    // passing silently.
    EXPECT_EQ(all, std::string(std::istreambuf_iterator<char>(golden), {}));
}
