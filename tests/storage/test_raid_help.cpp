// raid help: the overview of the command-table row, the get, set, type and operation helps, the service helps
// behind full privileges and the service access code, and the refusals of the help form.
#include <cstring>

#include "access_code.h"
#include "raid_helpers.h"

namespace vtest {
namespace {

constexpr const char *kRule = "--------------------------------------------------------------------------------\n\n";
constexpr const char *kOpening = "Raid configuration of hardware RAID connected to the system.\n\n";
constexpr const char *kCode = "svc-7Hq2";

class RaidHelp : public RaidChassis {
protected:
    void SetUp() override {
        RaidChassis::SetUp();
        ASSERT_TRUE(sim::cfgSet("ServiceAccessCode", accesscode::hash(kCode)));
    }
};

TEST_F(RaidHelp, EveryHelpFormMatchesTheGoldenFile) {
    // The overview (help raid), then raid help with each word that has a help, in table order.
    std::string all = "== help raid\n" + run({"help", "raid"}).out;
    for (const char *word : {"get", "set", "controllers", "batteries", "vdisks", "pdisks", "enclosures", "fans", "emms",
                             "tempprobes", "psus"}) {
        auto r = run({"raid", "help", word});
        EXPECT_EQ(r.status, VELMAR_OK) << word;
        all += std::string("== raid help ") + word + "\n" + r.out;
    }
    for (const RaidOperationRow *row = RaidOperationTable; row->name != nullptr; ++row) {
        if (row->help == nullptr || row->op == RAID_OP_GET || std::strcmp(row->name, "controllers") == 0) continue;
        std::vector<std::string> words = {"raid", "help", row->name};
        if (row->op >= RAID_OP_SERVICE_FIRST && row->op <= RAID_OP_SERVICE_LAST)
            words.insert(words.end(), {"-p", kCode});
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK) << row->name;
        all += std::string("== raid help ") + row->name + "\n" + r.out;
    }
    EXPECT_EQ(all, storageGolden("raid_helps", all));
}

TEST_F(RaidHelp, HelpsFollowTheirLayout) {
    // The overview help is that of the command-table row, and "raid ?" is the help form too.
    EXPECT_EQ(
        run({"help", "raid"})
            .out.rfind(
                "Raid monitoring, inventory and configuration of hardware RAID connected to the server.\n\nUsage :\n",
                0),
        0u);
    EXPECT_EQ(run({"raid", "?", "get"}).out, run({"raid", "help", "GET"}).out);
    // The controllers word prints its type help, then the help of the operation row of the same name.
    auto c = run({"raid", "help", "controllers"});
    const size_t set = c.out.find(kOpening);
    ASSERT_NE(set, std::string::npos);
    EXPECT_EQ(
        c.out.rfind("Raid monitoring and inventory of hardware controllers connected to the server.\n\nUsage:\n", 0),
        0u);
    EXPECT_EQ(c.out.substr(set).rfind(std::string(kOpening) +
                                          "Usage:\n\nvelmar raid set controllers:<Controller FQDD> -p <property name> "
                                          "\n<property value> {-current|-pending}\n" +
                                          kRule,
                                      0),
              0u);
    // The groups of the operation helps differ in their headers.
    struct Case {
        const char *word;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"resetconfig", {"Usage :\n\n", "Options :\n\n", "Description :\n\n", "Examples :\n\n"}},
        {"rebuild", {"Usage:\n\n", "Valid Options :\n\n", "Description :\n\n", "Usage Examples :\n\n"}},
        {"enablesarx", {"Usage :\n\n", "Description :\n\n", "Examples :\n\n"}},
        {"createsecuritykey", {"Usage:\n\n", "Valid Options :\n", "Description :\n\n", "Examples :\n"}},
        {"deletesecuritykey", {"Usage:\n\n", "Description :\n\n", "Examples :\n"}},
        {"unlock", {"Usage :\n\n", "Description :\n", "Examples :\n"}},
    };
    for (const Case &k : cases) {
        auto r = run({"raid", "help", k.word});
        EXPECT_EQ(r.out.rfind(kOpening, 0), 0u) << k.word;
        size_t at = 0;
        for (const std::string &h : k.headers) {
            const size_t found = r.out.find("\n" + h, at);
            EXPECT_NE(found, std::string::npos) << k.word << ": " << h;
            at = found == std::string::npos ? at : found + 1;
        }
        EXPECT_EQ(r.out.find("Options :\n") == std::string::npos, k.headers.size() == 3) << k.word;
    }
    // Every rule is 80 dashes followed by an empty line.
    EXPECT_NE(run({"raid", "help", "createvd"}).out.find(std::string("\n") + kRule), std::string::npos);
}

TEST_F(RaidHelp, WordsWithoutAHelpAreRefused) {
    for (const char *word : {"status", "patrolread", "rates", "nosuchword"}) {
        auto r = run({"raid", "help", word});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << word;
        EXPECT_EQ(r.out, kSyntax) << word;
    }
    auto bare = run({"raid", "help"});
    EXPECT_EQ(bare.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(bare.out, kSyntax);
    // A type without an operation row of its name still answers 0 after its help.
    auto v = run({"raid", "help", "vdisks"});
    EXPECT_EQ(v.status, VELMAR_OK);
    EXPECT_EQ(v.out.rfind("Raid monitoring and inventory of virtual disks connected to the controllers.\n", 0), 0u);
    EXPECT_EQ(v.out.find(kOpening), std::string::npos);
}

TEST_F(RaidHelp, ServiceHelpsNeedFullPrivilegesAndTheServiceAccessCode) {
    const std::string wrong = "ERROR: The entered Password is wrong.\n";
    for (const char *word : {"eventlog", "eventclear", "resetfactory"}) {
        auto none = run({"raid", "help", word});
        EXPECT_EQ(none.status, VELMAR_ERR_SYNTAX) << word;
        EXPECT_EQ(none.out, kSyntax) << word;
        auto noCode = run({"raid", "help", word, "-p"});
        EXPECT_EQ(noCode.out, kSyntax) << word;
        auto bad = run({"raid", "help", word, "-p", "svc-7hq2"});
        EXPECT_EQ(bad.status, VELMAR_ERR_SYNTAX) << word;
        EXPECT_EQ(bad.out, wrong) << word;
        auto good = run({"raid", "help", word, "-p", kCode});
        EXPECT_EQ(good.status, VELMAR_OK) << word;
        EXPECT_EQ(good.out.rfind(kOpening, 0), 0u) << word;
    }
    // The word after the operation is "set": the set help, as for any word.
    EXPECT_EQ(run({"raid", "help", "eventlog", "set"}).out, run({"raid", "help", "set"}).out);
    // Without every privilege the right code gets the same refusal as a wrong one.
    loginAs("operator");
    auto refused = run({"raid", "help", "eventlog", "-p", kCode});
    EXPECT_EQ(refused.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(refused.out, wrong);
    // An unset code matches nothing; the code is never shown.
    loginAs("root");
    ASSERT_TRUE(sim::cfgSet("ServiceAccessCode", ""));
    EXPECT_EQ(run({"raid", "help", "eventclear", "-p", ""}).out, wrong);
    ASSERT_TRUE(sim::cfgSet("ServiceAccessCode", accesscode::hash(kCode)));
    EXPECT_EQ(run({"raid", "help", "eventclear", "-p", kCode}).out.find(kCode), std::string::npos);
}

} // namespace
} // namespace vtest
