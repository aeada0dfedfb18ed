// Property access layer: class and set lookup, configuration-key wrappers and their qualifiers, helpers.
#include <cstring>

#include "fixture.h"
#include "session_mgr.h"
#include "store.h"
#include "velmar_prop.h"

using vtest::Chassis;
using vtest::StdoutCapture;
namespace q = velmar::cfgq;

// Checks the property layer from the bottom up: the encoding of key qualifiers, then the lookup of
// classes and sets, then reads and writes of configuration keys through wrappers that use those
// qualifiers. Small helpers for lists, fabrics and ports are tested alongside. Tests on the
// Chassis fixture run against the simulated store, where sim::cfgSet seeds keys, sim::setFault
// forces a platform status and the "sent" journal shows what went out. Platform statuses are
// expected back unchanged, while bad arguments give the layer's own codes.
TEST(Qualifier, FormsMatchTheConfigurationManagerEncoding) {
    struct Case {
        CfgKeyQualifier got;
        // Instances up to 0x1FF sit in the flags from bit 16: 0x82000402 with 0x1FF added there is
        // 0x83FF0402. From 0x200 on they move to index, shifted left by 9, so 0x200 becomes
        // 0x40000 and the flags start with 0xC2. Only 12 bits are kept, so 0x1234 is encoded as
        // 0x234. inTransaction keeps 9 bits, turning 0x3FF into 0x1FF. An option write to instance
        // 0 is all zero, unlike an indexed read of instance 0.
        uint32_t index, flags;
    } cases[] = {
        {q::plain(), 0, 0x00000402},
        {q::indexedRead(0), 0, 0x82000402},
        {q::indexedRead(0x1FF), 0, 0x83FF0402},
        {q::indexedRead(0x200), 0x40000, 0xC2000402},
        {q::indexedRead(0x1234), (0x234u) << 9, 0xC2000402},
        {q::featureWrite(5), 0, 0x82054000},
        {q::featureWrite(0x200), 0x40000, 0xC2004000},
        {q::optionWrite(0), 0, 0},
        {q::optionWrite(1), 0, 0x82010000},
        {q::optionWrite(0x300), 0x60000, 0xC2000000},
        {q::inTransaction(0x3FF), 0x1FF, 0xC4000402},
        {q::specialWrite(), 0, 0x4000},
        {q::specialRead(), 0, 0x88000000},
        {q::protectedWrite(), 0, 0x90000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got.index, c.index);
        EXPECT_EQ(c.got.flags, c.flags);
    }
}

TEST_F(Chassis, PropertyLookupStatuses) {
    char buf[256];
    EXPECT_EQ(GetProperty("nic", "NicCfgInfo", sizeof buf, buf), VELMAR_ERR_FAILED); // names are exact
    EXPECT_EQ(GetProperty("NOPE", "x", sizeof buf, buf), VELMAR_ERR_FAILED);
    // An unknown class fails outright, whereas an unknown set of a known class is reported as not
    // found.
    EXPECT_EQ(GetProperty("IOM", "NoSuchSet", sizeof buf, buf), VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(GetProperty("IOM", "IOInfo", 0, buf), VELMAR_ERR_FAILED);
    EXPECT_EQ(GetProperty("IOM", nullptr, sizeof buf, buf), VELMAR_ERR_FAILED);
    EXPECT_EQ(SetProperty("IOM", "DCInfo", "iomFabricType1=0"), VELMAR_ERR_REFUSED_STATE);        // no set operation
    EXPECT_EQ(SetProperty("IOM", "IOInfo", "iomNumber=1,iomPresent1=0"), PLAT_ERR_INVALID_VALUE); // not a setting
    // The text names no set of the class, so there is nothing to send the action to.
    EXPECT_EQ(PerformAction("IOM", "nothing here"), VELMAR_ERR_NOT_FOUND);
    char list[16384];
    ASSERT_EQ(GetProperty("IOM", "IOInfo", sizeof list, list), 0u);
    for (auto [key, value] : {std::pair{"iomPresent1", "1"}, {"iomPresent4", "1"}, {"iomPresent5", "0"}}) {
        // A fresh zeroed buffer per key keeps one answer from passing for the next.
        char v[16] = {};
        ASSERT_EQ(parseValueFromList(list, key, v, sizeof v), 0) << key;
        EXPECT_STREQ(v, value) << key;
    }
    // SWITCH and IOM share one table.
    char other[16384];
    ASSERT_EQ(GetProperty("SWITCH", "IOInfo", sizeof other, other), 0u);
    EXPECT_STREQ(list, other);
}

// A long list answers alike on its first reads and on the later ones: the first item of a key, an item without "="
// passed over, a missing key missing; the same buffer holding another list is read anew.
TEST_F(Chassis, ALongListAnswersAlikeOnEveryRead) {
    // The start packs in the odd items: "gap" has no "=", "dup" comes twice, and "eq=a=b" must
    // split at its first "=" only.
    std::string list = "gap,dup=first,dup=second,eq=a=b";
    for (int i = 0; list.size() < 4096; ++i) list += ",k" + std::to_string(i) + "=v" + std::to_string(i);
    // "k" is a prefix of many keys in the list but no key itself, so it must not be found. A null
    // value marks the keys expected to be absent.
    const std::pair<const char *, const char *> cases[] = {{"dup", "first"}, {"eq", "a=b"},    {"k0", "v0"},
                                                           {"k150", "v150"}, {"gap", nullptr}, {"k", nullptr}};
    for (int round = 0; round < 4; ++round)
        for (const auto &[key, value] : cases) {
            // Starting from "x" shows that a failed search also empties the output.
            char v[32] = "x";
            EXPECT_EQ(parseValueFromList(list.c_str(), key, v, sizeof v), value ? 0 : 1) << key << " round " << round;
            EXPECT_STREQ(v, value ? value : "") << key << " round " << round;
        }
    // Old and new text are both 9 characters long, so neither the address nor the length of the
    // list changes. Answers remembered by those alone would still say "first".
    list.replace(list.find("dup=first"), 9, "dup=other");
    char v[32] = {};
    ASSERT_EQ(parseValueFromList(list.c_str(), "dup", v, sizeof v), 0);
    EXPECT_STREQ(v, "other");
}

TEST_F(Chassis, PlatformStatusesPassThroughUnchanged) {
    char buf[64];
    // The count of 1 lets the fault answer a single call; the second read below succeeds again.
    ASSERT_TRUE(sim::setFault("IOM.IOInfo.get", 0x2018, 1));
    EXPECT_EQ(GetProperty("IOM", "IOInfo", sizeof buf, buf), 0x2018u);
    EXPECT_EQ(GetProperty("IOM", "IOInfo", sizeof buf, buf), 0u);
}

TEST_F(Chassis, ConfigurationKeysReadWriteAndRights) {
    char buf[32];
    // A null name, a null value or a size of 0 is a syntax error here, while GetProperty answers
    // VELMAR_ERR_FAILED to such arguments.
    EXPECT_EQ(GetCfgmgrProperty(nullptr, buf, sizeof buf), VELMAR_ERR_SYNTAX);
    EXPECT_EQ(GetCfgmgrProperty("REPOSITORY_smb_version", buf, 0), VELMAR_ERR_SYNTAX);
    EXPECT_EQ(SetCfgmgrProperty("REPOSITORY_smb_version", nullptr), VELMAR_ERR_SYNTAX);
    ASSERT_EQ(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "2");
    ASSERT_EQ(SetCfgmgrProperty("REPOSITORY_smb_version", "3"), 0u);
    ASSERT_EQ(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "3");
    EXPECT_NE(GetCfgmgrProperty("NoSuchKey", buf, sizeof buf), 0u);

    // Indexed instances: option writes and feature reads address the same instance.
    ASSERT_TRUE(sim::cfgSet("cfgTestIndexed", "zero", 0));
    ASSERT_TRUE(sim::cfgSet("cfgTestIndexed", "five", 5));
    // 0x300 lies above 0x1FF and so takes the long qualifier form, while 0 and 5 use the short
    // one.
    ASSERT_TRUE(sim::cfgSet("cfgTestIndexed", "big", 0x300));
    // Writing through one wrapper and reading through the other shows that both reach the same
    // instance.
    ASSERT_EQ(SetCfgmgrOptionProperty(5, "cfgTestIndexed", "FIVE"), 0u);
    ASSERT_EQ(GetCfgmgrFeatureProperty(5, "cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "FIVE");
    ASSERT_EQ(SetCfgmgrFeatureProperty(0x300, "cfgTestIndexed", "BIG"), 0u);
    ASSERT_EQ(GetCfgmgrOptionProperty(0x300, "cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "BIG");
    // Instance 0 is also what a read without an index returns, as the next lines check.
    ASSERT_EQ(SetCfgmgrOptionProperty(0, "cfgTestIndexed", "ZERO"), 0u);
    ASSERT_EQ(GetCfgmgrProperty("cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "ZERO");

    // A session without configuration administration is refused by the manager.
    loginAs("operator");
    EXPECT_EQ(SetCfgmgrProperty("REPOSITORY_smb_version", "1"), 0x2018u);
    EXPECT_EQ(SetCfgmgrOptionProperty(5, "cfgTestIndexed", "x"), 0x2018u);
    // Reading needs no such right, and the value is still the one written before the refusal.
    ASSERT_EQ(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "3");
}

TEST_F(Chassis, SpecialSessionReadsThroughTheManagerTable) {
    VelmarSetSidValue(ssn_special_sid());
    // The count of -1 makes cfgGetByName fail on every call. The special session still gets its
    // value, so its read does not depend on that function; the ordinary session below gets 0x2E99.
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2E99, -1));
    char buf[8];
    EXPECT_EQ(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "2");
    VelmarSetSidValue(sid_);
    EXPECT_EQ(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf), 0x2E99u);
}

TEST(Helpers, FabricSuffixAndQorfEligibility) {
    EXPECT_STREQ(getFabricSuffixLengthConverter("ISCSI"), "1");
    EXPECT_STREQ(getFabricSuffixLengthConverter("FCoE-FIP"), "2");
    EXPECT_STREQ(getFabricSuffixLengthConverter("iSCSI/FCoE-FIP"), "3");
    // The match is exact in case: "ISCSI" gives "1" but "iscsi" falls to "0", like any unknown
    // name.
    EXPECT_STREQ(getFabricSuffixLengthConverter("iscsi"), "0");
    EXPECT_STREQ(getFabricSuffixLengthConverter("Unsupported"), "0");
    EXPECT_EQ(checkValidValueSet("plain", "\"'&\\"), VELMAR_OK);
    // The second argument lists the characters a value must not contain, so the "&" makes this one
    // fail.
    EXPECT_EQ(checkValidValueSet("a&b", "\"'&\\"), VELMAR_ERR_FAILED);
    EXPECT_EQ(checkValidValueSet(nullptr, "x"), VELMAR_ERR_FAILED);
    EXPECT_EQ(isConsoleAssignedPort("a=1,b=10", "a"), 1);
    // The value has to be exactly "1"; "10" only begins with it.
    EXPECT_EQ(isConsoleAssignedPort("a=1,b=10", "b"), 0);
    EXPECT_EQ(isConsoleAssignedPort("a=1", "c"), 0);
    EXPECT_EQ(isConsoleAssignedPort(nullptr, "a"), 0);
}

TEST_F(Chassis, QorfEligibleTypeCodes) {
    BladeLoc loc{1, 0};
    // These codes lie at the edges of the accepted ranges, and the next loop takes values just
    // outside them, such as 7 after 6 and 0x0E before 0x0F.
    for (uint32_t code : {1u, 6u, 0x0Fu, 0x11u, 0x80u, 0x82u, 0xE0u, 0xE3u})
        EXPECT_EQ(isQorfEligible(&loc, code), 1) << code;
    for (uint32_t code : {0u, 7u, 0x0Eu, 0x12u, 0x83u, 0xE4u}) EXPECT_EQ(isQorfEligible(&loc, code), 0) << code;
    // Code 1 was accepted above. The storage array fact for server 1 alone now turns it down.
    ASSERT_TRUE(sim::setFact("server", "1", "storageArray", "1"));
    EXPECT_EQ(isQorfEligible(&loc, 1), 0);
}

TEST_F(Chassis, MessageRegistryAndDecoderHelp) {
    StdoutCapture cap;
    cap.start();
    printMsgRegError(1);
    // A number without a registry entry prints a general text followed by an empty line.
    printMsgRegError(999);
    printMacTypeDecoderHelp();
    EXPECT_EQ(cap.stop(),
              " IOV001 : The I/O virtualisation request could not be completed.\n"
              " Unknown Error code 999\n\n"
              "\nFabric ID Decoder:\n\n0: Unsupported\n\n1: ISCSI\n\n2: FCoE-FIP\n\n3: iSCSI/FCoE-FIP\n\n\n");
    IovMessage m;
    // An unknown message id gives 1, whereas a null output pointer gives -1.
    EXPECT_EQ(iovGetMessage("IOV404", "", &m), 1);
    EXPECT_EQ(iovGetMessage("IOV001", nullptr, nullptr), -1);
    EXPECT_EQ(iovFreeMessage(nullptr), -1);
}

// An action text that names two sets goes to the set that comes first in the class's table (SEL before
// ZULLOG), whatever their order in the text.
TEST_F(Chassis, ActionGoesToTheFirstSetOfTheTable) {
    const auto before = sim::journalEntries("sent");
    // Only entries after this sequence number count, so lists sent earlier do not disturb the
    // check for exactly one. An empty journal starts from 0.
    const int64_t after = before.empty() ? 0 : before.back().seq;
    ASSERT_EQ(PerformAction("LOG", "ZULLOG then SEL"), 0u);
    const auto sent = sim::journalEntries("sent", after);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "LOG.SEL");
    // The text is used to choose the set but is passed on whole.
    EXPECT_EQ(sent[0].detail, "ZULLOG then SEL");
    EXPECT_EQ(PerformAction("LOG", nullptr), VELMAR_ERR_FAILED);
    EXPECT_EQ(PerformAction("log", "SEL"), VELMAR_ERR_FAILED);
    EXPECT_EQ(PerformAction("SENSOR", "Fan"), VELMAR_ERR_REFUSED_STATE); // a set without a set operation
}

TEST_F(Chassis, ServerPropertyLookupStatuses) {
    char buf[4096];
    const BladeLoc one{1, 0};
    EXPECT_EQ(GetServerPropertyClt(&one, nullptr, "BladeConfigInfoClt", sizeof buf, buf), VELMAR_ERR_FAILED);
    EXPECT_EQ(GetServerPropertyClt(&one, "SERVER", nullptr, sizeof buf, buf), VELMAR_ERR_FAILED);
    EXPECT_EQ(GetServerPropertyClt(&one, "SERVER", "BladeConfigInfoClt", 0, buf), VELMAR_ERR_FAILED);
    EXPECT_EQ(GetServerPropertyClt(&one, "SERVER", "BladeConfigInfoClt", sizeof buf, nullptr), VELMAR_ERR_FAILED);
    // Class names are compared exactly here too; "server" is no class.
    EXPECT_EQ(GetServerPropertyClt(&one, "server", "BladeConfigInfoClt", sizeof buf, buf), VELMAR_ERR_FAILED);
    EXPECT_EQ(GetServerPropertyClt(&one, "SERVER", "NoSuchSet", sizeof buf, buf), VELMAR_ERR_NOT_FOUND);
    // The set exists but has no get operation, which is a different status from the unknown set
    // above.
    EXPECT_EQ(GetServerPropertyClt(&one, "SERVER", "powerAction", sizeof buf, buf), VELMAR_ERR_REFUSED_STATE);
    ASSERT_EQ(GetServerPropertyClt(&one, "SERVER", "BladeConfigInfoClt", sizeof buf, buf), 0u);
    char present[8] = {};
    ASSERT_EQ(parseValueFromList(buf, "bladePresent1", present, sizeof present), 0);
    EXPECT_STREQ(present, "1");
    char again[4096];
    // Both entry points must return the same list for the same blade.
    ASSERT_EQ(GetServerProperty(&one, "SERVER", "BladeConfigInfoClt", sizeof again, again), 0u);
    EXPECT_STREQ(again, buf);
    // A per-server set has no plain get, and the reverse.
    EXPECT_EQ(GetProperty("SERVER", "BladeConfigInfoClt", sizeof buf, buf), VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(GetServerPropertyClt(&one, "SERVER", "BladeInfo", sizeof buf, buf), VELMAR_ERR_REFUSED_STATE);
}

// The last instance of the short indexed form and the first of the long one are different instances.
TEST_F(Chassis, IndexedKeysAtTheBoundaryOfTheTwoForms) {
    // 0x1FF is the last instance carried in the flags and 0x200 the first carried in index.
    // Distinct values show at once if the encoding mixes the two up.
    ASSERT_TRUE(sim::cfgSet("cfgTestIndexed", "low", 0x1FF));
    ASSERT_TRUE(sim::cfgSet("cfgTestIndexed", "high", 0x200));
    char buf[16];
    ASSERT_EQ(GetCfgmgrFeatureProperty(0x1FF, "cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "low");
    ASSERT_EQ(GetCfgmgrOptionProperty(0x200, "cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "high");
    // Each instance is written through one wrapper and read back through the other. Both writes
    // come before the reads, so a write that hit the neighbour would show.
    ASSERT_EQ(SetCfgmgrFeatureProperty(0x1FF, "cfgTestIndexed", "LOW"), 0u);
    ASSERT_EQ(SetCfgmgrOptionProperty(0x200, "cfgTestIndexed", "HIGH"), 0u);
    ASSERT_EQ(GetCfgmgrOptionProperty(0x1FF, "cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "LOW");
    ASSERT_EQ(GetCfgmgrFeatureProperty(0x200, "cfgTestIndexed", buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "HIGH");
    EXPECT_EQ(GetCfgmgrFeatureProperty(0x1FF, nullptr, buf, sizeof buf), VELMAR_ERR_SYNTAX);
    EXPECT_EQ(GetCfgmgrOptionProperty(0x1FF, "cfgTestIndexed", buf, 0), VELMAR_ERR_SYNTAX);
    EXPECT_EQ(SetCfgmgrFeatureProperty(0x1FF, "cfgTestIndexed", nullptr), VELMAR_ERR_SYNTAX);
}
