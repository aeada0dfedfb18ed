// Entry point and dispatch: bare calls, help, family and interface rules, the default-password gate.
#include <cstring>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar.h"

using vtest::Chassis;
using vtest::EachFamily;

namespace {

void setForcedPassword(bool on) {
    sim::Stmt s("INSERT OR REPLACE INTO meta(key, value) VALUES('forced_password_change', ?1)");
    s.bind(1, on ? "1" : "0");
    ASSERT_TRUE(s.run());
}

void setFamilyCode(uint32_t code) {
    ASSERT_TRUE(sim::setFact("platinfo", "chassis", "platformType", std::to_string(code)));
    sim_reload_platinfo();
}

} // namespace

TEST_F(Chassis, BareCallPrintsBannerAndUsage) {
    auto r = run({});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string rule79eq(79, '='), rule79dash(79, '-');
    const std::string expected = "\n" + rule79eq + "\n" + rule79eq + "\n\n" +
                                 "VELMAR usage syntax:\n\n"
                                 " velmar <subcommand> <options>\n\n"
                                 "Examples:\n\n"
                                 " velmar getsysinfo\n"
                                 " velmar getsysinfo -d\n"
                                 " velmar getniccfg\n"
                                 " velmar setniccfg -d\n"
                                 " velmar setniccfg -s 192.168.0.120 255.255.255.0 192.168.0.1\n"
                                 " velmar getconfig -g cfgLanNetworking\n"
                                 "\n"
                                 "Display a list of available subcommands for the ZUL:\n"
                                 "\n"
                                 " velmar help\n"
                                 "\n"
                                 "Display more detailed help for a specific subcommand:\n"
                                 "\n"
                                 " velmar help <subcommand>\n"
                                 "\n" +
                                 rule79dash + "\n\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(Chassis, HelpListIsFramedByBlankLinesAndFollowsTheFamily) {
    for (const char *word : {"help", "?"}) {
        auto r = run({word});
        EXPECT_EQ(r.status, VELMAR_OK);
        ASSERT_GE(r.out.size(), 4u);
        EXPECT_EQ(r.out.substr(0, 2), " \n");
        EXPECT_EQ(r.out.substr(r.out.size() - 2), " \n");
        EXPECT_NE(r.out.find(" help            -- list velmar subcommand description\n"), std::string::npos);
        EXPECT_NE(r.out.find(" help <subcommand> -- display usage summary for a subcommand\n"), std::string::npos);
        EXPECT_NE(r.out.find(" fwupdate        -- update the firmware on a ZHC, server, IOM inf or KVM\n"),
                  std::string::npos);
        EXPECT_EQ(r.out.find(" raid "), std::string::npos);         // not on the blade enclosure
        EXPECT_EQ(r.out.find(" factoryreset "), std::string::npos); // hidden
        EXPECT_EQ(r.out.find(" getpciecfg "), std::string::npos);   // unsupported here
    }
}

TEST_F(Chassis, HelpInCapitalsIsNoSubcommand) {
    auto r = run({"HELP"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(Chassis, HelpOfUnknownHiddenOrHelplessNameIsAnErrorWithStatusZero) {
    for (std::vector<std::string> words : {std::vector<std::string>{"help", "service"},
                                           {"help", "nosuchcommand"},
                                           {"help", "velmar", "factoryreset"},
                                           {"?", "goldenmode"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK) << words[1];
        EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n") << words[1];
    }
}

TEST_F(Chassis, HelpOfHelpPrintsItsOwnHelp) {
    for (std::vector<std::string> words : {std::vector<std::string>{"help", "help"}, {"help", "velmar", "help"}}) {
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, "help -- list velmar subcommand description\n\nUsage:\n\n"
                         "velmar help [<subcommand>]\n\nvelmar ? [<subcommand>]\n\n");
    }
}

TEST_F(Chassis, InterfaceRulesNameTheOtherInterface) {
    auto local = run({"sslcertupload"}, VELMAR_IF_FIRMWARE);
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(local.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                         "supported on the remote interface(s).\n");
    auto remote = run({"connect"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(remote.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(remote.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                          "supported on the firmware interface(s).\n");
}

TEST_F(Chassis, FamilyBlocksAndUnsupportedRows) {
    EXPECT_EQ(run({"raid"}).status, VELMAR_ERR_NOT_SUPPORTED);
    setFamilyCode(1); // shared-storage chassis
    auto local = run({"getslotcounts"}, VELMAR_IF_FIRMWARE);
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(local.out, "ERROR: Invalid subcommand specified.\n");
    auto remote = run({"getslotcounts"}, VELMAR_IF_REMOTE);
    EXPECT_NE(remote.out.find("only supported on the firmware interface(s)."), std::string::npos);
}

TEST_F(Chassis, FamilyOutsideTheThreeListsEveryRowButFwupdate) {
    setFamilyCode(0x42);
    auto r = run({"help"});
    size_t rows = 0;
    for (uint16_t i = 0; velmarCommandTable[i].name; ++i) {
        ++rows;
        const std::string line = std::string(" ") + velmarCommandTable[i].name;
        if (std::strcmp(velmarCommandTable[i].name, "fwupdate") == 0)
            EXPECT_EQ(r.out.find(line + " "), std::string::npos);
        else EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(rows, 112u);
}

TEST(CommandTable, RowsAreOrderedAndFlagged) {
    struct Row {
        uint16_t index;
        const char *name;
        uint32_t mask;
        uint32_t flags;
    };
    const Row rows[] = {{0, "help", VELMAR_IF_ANY, 0},
                        {4, "arp", VELMAR_IF_ANY, 0},
                        {8, "clrzullog", VELMAR_IF_ANY, 0x48},
                        {10, "zhcchangeover", VELMAR_IF_ANY, 0x40},
                        {12, "connect", VELMAR_IF_FIRMWARE, 0},
                        {53, "krbkeytabupload", VELMAR_IF_REMOTE, 0},
                        {61, "raid", VELMAR_IF_ANY, 0x41},
                        {101, "getchassislayout", VELMAR_IF_FIRMWARE, 0x9B},
                        {111, "getlist", VELMAR_IF_FIRMWARE, 0x92}};
    for (const Row &r : rows) {
        EXPECT_STREQ(velmarCommandTable[r.index].name, r.name);
        EXPECT_EQ(velmarCommandTable[r.index].interfaceMask, r.mask) << r.name;
        EXPECT_EQ(velmarCommandTable[r.index].familyFlags, r.flags) << r.name;
    }
    EXPECT_EQ(velmarCommandTable[112].name, nullptr);
    EXPECT_EQ(velmarCommandTable[112].handler, nullptr);
}

TEST(ChunkTransfer, ListedNamesOnly) {
    EXPECT_EQ(IsChunkTransferableCmd("zuldump"), 1);
    EXPECT_EQ(IsChunkTransferableCmd("wsman"), 1);
    EXPECT_EQ(IsChunkTransferableCmd("ZULDUMP"), 0);
    EXPECT_EQ(IsChunkTransferableCmd("getsysinfo"), 0);
    EXPECT_EQ(IsChunkTransferableCmd(nullptr), 0);
}

TEST_F(Chassis, ForcedPasswordGateAdmitsOnlyTheUserOnePasswordLine) {
    setForcedPassword(true);
    const std::string refusal =
        "SEC0705:Unable to complete the operation because the default password is still in use\n"
        "\tand must be changed. Update the default password of the default user by using one of the\n"
        "\tZenhub (ZHC) interfaces.\n"
        "\tFor more information about updating default password on ZHC, refer ZHC VELMAR User Guide or\n"
        "\tZHC WSMAN User Guide or ZHC GUI User Guide available on the support site.\n"
        "\n\tTo change the password using velmar, run the following command:\n"
        "\t\"velmar config -g cfgUserAdmin -o cfgUserAdminPassword -i 1 <newpassword>\".\n";
    auto refused = run({"getsysinfo"});
    EXPECT_EQ(refused.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(refused.out, refusal);
    EXPECT_EQ(run({}).status, VELMAR_ERR_FAILED);
    EXPECT_EQ(run({"config", "-g", "cfguseradmin", "-o", "cfgUserAdminPassword", "-i", "2", "x"}).out, refusal);
    // Admitted lines reach the table; the new password of user 1 ends the pending change.
    auto admitted = run({"config", "-i", "1", "-g", "cfguseradmin", "-o", "CFGUSERADMINPASSWORD", "newpass"});
    EXPECT_EQ(admitted.out.find("SEC0705"), std::string::npos);
    setForcedPassword(true);
    EXPECT_EQ(run({"fcp"}).out.find("SEC0705"), std::string::npos);
    setenv("REMOTE_ADDR", "169.254.31.7", 1);
    EXPECT_EQ(run({"help"}).status, VELMAR_OK);
    setenv("REMOTE_ADDR", "169.254.3.7", 1);
    EXPECT_EQ(run({"help"}).status, VELMAR_ERR_FAILED);
    unsetenv("REMOTE_ADDR");
}

namespace {
int deployTakesValue(const char *w) {
    if (w == nullptr) return -1;
    return strcasecmp(w, "-a") == 0 ? 1 : 0;
}
int deployValueKind(const char *w) {
    if (w[0] == '\0' || w[0] == '-') return 0;
    if (strcasecmp(w, "server") == 0 || strcasecmp(w, "switch") == 0) return 1;
    return -1;
}
std::vector<std::string> replicate(std::vector<std::string> words, VelmarStatus *status) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int n = 0;
    char **out = nullptr;
    *status = VelmarArgvReplicate(static_cast<int>(words.size()), argv.data(), "server", deployTakesValue,
                                  deployValueKind, &n, &out);
    std::vector<std::string> result;
    if (*status == VELMAR_OK) {
        for (int i = 0; i < n; ++i) result.emplace_back(out[i]);
        EXPECT_EQ(out[n], nullptr);
        VelmarArgvFree(out);
    }
    return result;
}
} // namespace

TEST_F(Chassis, ArgvReplicateFillsMissingValues) {
    VelmarStatus s;
    EXPECT_EQ(replicate({"deploy", "-a"}, &s), (std::vector<std::string>{"deploy", "-a", "server"}));
    EXPECT_EQ(s, VELMAR_OK);
    EXPECT_EQ(replicate({"deploy", "-a", "-x"}, &s), (std::vector<std::string>{"deploy", "-a", "server", "-x"}));
    EXPECT_EQ(replicate({"deploy", "-a", "switch", "-x"}, &s),
              (std::vector<std::string>{"deploy", "-a", "switch", "-x"}));
    auto r = run({});
    (void)r;
    vtest::StdoutCapture cap;
    cap.start();
    replicate({"deploy", "-a", "blade"}, &s);
    EXPECT_EQ(cap.stop(), "ERROR: Invalid Syntax - Unknown parameter\n");
    EXPECT_EQ(s, VELMAR_ERR_SYNTAX);
    cap.start();
    EXPECT_EQ(VelmarArgvFree(nullptr), VELMAR_ERR_UPDATE_FAILED);
    EXPECT_EQ(cap.stop(), "ERROR: velmar command failed\n");
}
