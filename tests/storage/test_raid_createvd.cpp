// createvd: the RAID level and span rules, the disk arguments (FQDDs and the numeric short forms), the size
// with its units, and the created virtual disk over its disks once its job has completed.
#include <algorithm>

#include "../../src/storage/raid_set.h"
#include "raid_set_helpers.h"

namespace vtest {
namespace {

using CreateVd = RaidSetChassis;

const std::string kCreate = std::string("createvd:") + kCtrl1;

// "-pdkey:" has 7 characters, so a longer string already holds a disk and needs a comma: bays 16
// and 17 give "-pdkey:", the name of bay 16, a comma, the name of bay 17.
std::string disks(std::initializer_list<int> bays) {
    std::string out = "-pdkey:";
    for (int b : bays) out += (out.size() > 7 ? "," : "") + bay(b);
    return out;
}

// First the refused combinations, which must leave no job, then one virtual disk for each of six
// RAID levels, read back through its properties.
TEST_F(CreateVd, EachSpanRuleOfTheRaidLevels) {
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    };
    const std::string stor071 = "STOR071 : The specified Span Count (-sc) is not valid for creating a RAID 10. Valid "
                                "Span Counts are: ";
    // RAID 10 needs an even number of disks in each span. Six disks in 2 spans would be 3 each, so
    // only 3 spans fit; eight disks allow 2 spans of 4 or 4 spans of 2; three disks allow none.
    // Rules the command checks itself end with the general failure, while a refusal by the
    // controller is the STOR line alone with the storage status.
    const Case cases[] = {
        {{"-rl", "r10", "-sc", "2", disks({16, 17, 18, 19, 21, 23})}, VELMAR_ERR_FAILED, stor071 + "3\n" + kFailed},
        {{"-rl", "r10", "-sc", "3", disks({16, 17, 18, 19, 21, 22, 23, 24})},
         VELMAR_ERR_FAILED,
         stor071 + "2, 4\n" + kFailed},
        {{"-rl", "r10", "-sc", "2", disks({16, 17, 18})},
         VELMAR_ERR_FAILED,
         stor071 + "None available with the drives specifed\n" + kFailed},
        {{"-rl", "r50", disks({16, 17, 18, 19, 21, 23})},
         VELMAR_ERR_FAILED,
         "STOR037 : Missing required parameter SpanCount (-sc).\n" + std::string(kFailed)},
        {{"-rl", "r60", disks({16, 17, 18, 19, 21, 22, 23, 24})},
         VELMAR_ERR_FAILED,
         "STOR037 : Missing required parameter SpanCount (-sc).\n" + std::string(kFailed)},
        {{disks({16, 17})},
         VELMAR_ERR_FAILED,
         "STOR037 : Missing required parameter RAIDLevel (-rl).\n" + std::string(kFailed)},
        // Spans the controller cannot build: three disks per RAID 60 span.
        {{"-rl", "r60", "-sc", "2", disks({16, 17, 18, 19, 21, 23})},
         VELMAR_ERR_STORAGE,
         "STOR012 : Provided Physical disk not valid for this operation.\n"},
        {{"-rl", "r1", disks({16, 17, 18})},
         VELMAR_ERR_STORAGE,
         "STOR012 : Provided Physical disk not valid for this operation.\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {kCreate};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto r = set(words);
        EXPECT_EQ(r.status, c.status) << c.words[0] << " " << c.words[1];
        EXPECT_EQ(r.out, c.out) << c.words[0] << " " << c.words[1];
    }
    // None of the refusals may leave a job behind.
    EXPECT_TRUE(sim::jobList().empty());

    struct Made {
        std::vector<std::string> words;
        std::string layout, spanDepth;
        size_t disks;
    };
    // Without -sc the span depth reads "1". Eight disks in 2 spans give RAID 60 the 4 disks per
    // span that the refused case with six disks lacked.
    const Made made[] = {
        {{"-rl", "r5", disks({16, 17, 18})}, "Raid-5", "1", 3},
        {{"-rl", "r10", "-sc", "2", disks({16, 17, 18, 19})}, "Raid-10", "2", 4},
        {{"-rl", "r50", "-sc", "2", disks({16, 17, 18, 19, 21, 23})}, "Raid-50", "2", 6},
        {{"-rl", "r60", "-sc", "2", disks({16, 17, 18, 19, 21, 22, 23, 24})}, "Raid-60", "2", 8},
        {{"-rl", "r0", disks({16})}, "Raid-0", "1", 1},
        {{"-rl", "r6", disks({16, 17, 18, 19})}, "Raid-6", "1", 4},
    };
    for (const Made &m : made) {
        // Each level starts on a fresh chassis, because all of them use bay 16 and expect the new
        // disk to be number 4. TearDown comes first and SetUp last, so the framework's own
        // TearDown after the test still finds a chassis to take down.
        TearDown();
        SetUp();
        std::vector<std::string> words = {kCreate};
        words.insert(words.end(), m.words.begin(), m.words.end());
        const auto r = set(words);
        // Stops at the first failed creation, as the properties below would only repeat the error.
        ASSERT_EQ(r.out, kDone) << m.layout;
        // Without -pending the new disk can be read in the current view right after the command;
        // prop() reads that view by default.
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Layout"), m.layout);
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "SpanDepth"), m.spanDepth);
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "State"), "Online");
        // The virtual disk stands over its disks.
        const auto over = run({"raid", "get", "pdisks", "-vdkey:" + vd(4)});
        // The command prints one disk per line, so the newlines count the disks. The cast matches
        // the signed result of std::count.
        EXPECT_EQ(std::count(over.out.begin(), over.out.end(), '\n'), static_cast<long>(m.disks)) << over.out;
        // Bay 16 is part of each set above, so one check serves all levels.
        EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(16), "State"), "Online");
    }
}

// Follows a staged creation: first only the pending view knows the disk, then a job carries it out
// and the current view shows it too.
TEST_F(CreateVd, TheCreatedDiskAppearsInThePendingViewFirstAndOverItsDisks) {
    auto r = set({kCreate, "-rl", "r1", "-pdkey:16,0:0:17", "-name", "Mirror", "-size", "100g", "-wp", "wt", "-ss",
                  "128k", "-pending"});
    ASSERT_EQ(r.out, kDone);
    // "<no object>" is what prop() returns when the query has no row or the object's status is not
    // zero, so it differs from an empty property.
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Name"), "<no object>");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Name", true), "Mirror");
    // The link from a physical disk to its virtual disk obeys the view as well: bay 17 leads to
    // the new disk with -pending and to none without it.
    EXPECT_EQ(run({"raid", "get", "vdisks", "-pdkey:" + bay(17), "-pending"}).out, vd(4) + "\n");
    EXPECT_EQ(run({"raid", "get", "vdisks", "-pdkey:" + bay(17)}).out, "STOR0104 : No virtual disks are displayed.\n");
    // -pending only stages the change; this job applies it. The clock then moves 10000 ms so that
    // the job can finish before the current view is read.
    ASSERT_EQ(run({"jobqueue", "create", kCtrl1}).status, VELMAR_OK);
    sim::advanceClock(10000);
    // The short arguments come back in display form: wt as "Write Through", 128k as "128K", 100g
    // as "100.00 GB " with its trailing space. The read policy was not given, so its default
    // shows.
    for (const auto &[name, value] : {std::pair{"Name", "Mirror"},
                                      {"Size", "100.00 GB "},
                                      {"Layout", "Raid-1"},
                                      {"WritePolicy", "Write Through"},
                                      {"ReadPolicy", "Read Ahead"},
                                      {"StripeSize", "128K"},
                                      {"CurrentActiveController", kCtrl1},
                                      {"FailoverController", kCtrl2}})
        EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), name), value) << name;
    EXPECT_EQ(run({"raid", "get", "vdisks", "-pdkey:" + bay(17)}).out, vd(4) + "\n");
    // In a mirror each disk holds the full size, so bay 16 alone has 100 GB in use.
    EXPECT_EQ(prop(RAID_OBJ_PDISKS, bay(16), "UsedRaidDiskSpace"), "100.00 GB ");
    // Two of the disks are taken now.
    r = set({kCreate, "-rl", "r1", "-pdkey:16,18"});
    // Bay 16 belongs to the mirror and bay 18 is still free: one disk in use is enough. The disk
    // count suits RAID 1, so this is the state error and not STOR012.
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "STOR013 : One or more Storage device(s) are not in a state where the operation can be "
                     "completed.\n");
}

// Each case changes one argument of a plain two-disk mirror. Disks that cannot be identified give
// STOR009 plus the general failure; the other refusals carry the storage status.
TEST_F(CreateVd, DiskArgumentsSizesAndNames) {
    const std::string stor009 =
        "STOR009 : Physical disk FQDD did not identify a valid physical disk for the operation.\n";
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    };
    // Units are lower case: 100G fails although 100g works above. 20000000t is more bytes than 64
    // bits hold, and 18446744073709551616 is 2 to the power 64, one past the largest value. 2t is
    // well formed but larger than the disk, hence STOR051. 0x100000000 is one past 32 bits. A
    // -pdkey that is missing and one given twice get the same answer.
    const Case cases[] = {
        {{"-rl", "r1", "-pdkey:16,0:17"}, VELMAR_ERR_FAILED, stor009 + kFailed},
        {{"-rl", "r1", "-pdkey:16,99"}, VELMAR_ERR_FAILED, stor009 + kFailed},
        {{"-rl", "r1", "-pdkey:16,Disk.Bay.99:" + std::string(kEnclosure)}, VELMAR_ERR_FAILED, stor009 + kFailed},
        {{"-rl", "r1", "-pdkey:16,17", "-size", "100G"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"-rl", "r1", "-pdkey:16,17", "-size", "20000000t"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"-rl", "r1", "-pdkey:16,17", "-size", "18446744073709551616"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"-rl", "r1", "-pdkey:16,17", "-size", "2t"},
         VELMAR_ERR_STORAGE,
         "STOR051 : StartingLBA and Size combination goes beyond Physical Disk size.\n"},
        {{"-rl", "r1", "-pdkey:16,17", "-name", "seventeen-chars-x"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"-rl", "r1", "-pdkey:16,17", "-vdinit", "maybe"},
         VELMAR_ERR_STORAGE,
         "ERROR: STOR042 : Unsupported Attribute Value.\n"},
        {{"-rl", "r1", "-pdkey:16,17", "-secure", "yes"},
         VELMAR_ERR_STORAGE,
         "STOR021 : Controller Key is not present.\n"},
        {{"-rl", "r1", "-pdkey:16,17", "-cc"}, VELMAR_ERR_STORAGE, "STOR054 : Controller is not cachecade capable.\n"},
        {{"-rl", "r1", "-pdkey:16,17", "-ss", "3k"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"-rl", "r1", "-pdkey:16,17", "-sc", "0x100000000"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"-rl", "r1"}, VELMAR_ERR_STORAGE, kZul917},
        {{"-rl", "r1", "-pdkey:16", "-pdkey:17"}, VELMAR_ERR_STORAGE, kZul917},
        {{"-rl", "r1", "-pdkey:16,17", "-current", "-pending"},
         VELMAR_ERR_STORAGE,
         std::string("ERROR: -pending and -current cannot be combined!!\n") + kZul917},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {kCreate};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto r = set(words);
        // The last word names the case in a failure message, since most cases share their first
        // words.
        EXPECT_EQ(r.status, c.status) << c.words.back();
        EXPECT_EQ(r.out, c.out) << c.words.back();
    }
    EXPECT_TRUE(sim::jobList().empty());
    // Read from the pending view, because a refused command must not leave a staged disk either.
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Name", true), "<no object>");
}

// Calls make_pd_key_from_str directly to see the key it builds, with two backplanes so that a bare
// bay number could be ambiguous.
TEST_F(CreateVd, TheShortFormsOfADiskName) {
    // A second backplane with a disk in bay 4: "0:1:4" names it, "4" the disk of bay 4 on 0-0.
    obj(4400, "type", "776");
    // Parent 4097 is the first controller, the one the names are resolved against below.
    obj(4400, "parent", "4097");
    obj(4400, "fqdd", std::string("Enclosure.Internal.0-1:") + kCtrl1);
    obj(4700, "type", "772");
    // Hangs the disk under the new backplane, so the path runs from 4700 over 4400 to 4097.
    obj(4700, "parent", "4400");
    obj(4700, "fqdd", std::string("Disk.Bay.4:Enclosure.Internal.0-1:") + kCtrl1);
    struct Case {
        const char *text;
        int found;
        std::string key;
    };
    // A short form has one part or three: "0:4" fails, and so does "1:0:4" with its leading 1.
    // 99999999999 does not fit 32 bits and must not wrap to some valid bay. A full name is copied
    // into the key without a lookup, as "whatever" shows; the createvd command is what refuses an
    // unknown one.
    const Case cases[] = {
        {"2", 0, "304|P|" + bay(2)},
        {"0:0:2", 0, "304|P|" + bay(2)},
        {"0:1:4", 0, std::string("304|P|Disk.Bay.4:Enclosure.Internal.0-1:") + kCtrl1},
        {"4", 0, "304|P|" + bay(4)},
        {"0:4", -1, ""},
        {"1:0:4", -1, ""},
        {"99999999999", -1, ""},
        {"Disk.Bay.7:whatever", 0, "304|P|Disk.Bay.7:whatever"},
    };
    for (const Case &c : cases) {
        // A fresh, empty buffer for each case, so that a key left by the case before cannot pass
        // for a new one.
        char key[SMIL_STORAGE_KEY_SIZE] = "";
        EXPECT_EQ(make_pd_key_from_str(c.text, kCtrl1, 1, key, sizeof key), c.found) << c.text;
        // The key is compared only on success; after -1 its content is not part of the contract
        // tested here.
        if (c.found == 0) {
            EXPECT_EQ(std::string(key), c.key) << c.text;
        }
    }
    char key[SMIL_STORAGE_KEY_SIZE] = "";
    // The third argument picks the letter in the key: 1 gave P in the cases above, 0 gives C.
    EXPECT_EQ(make_pd_key_from_str("5", kCtrl1, 0, key, sizeof key), 0);
    EXPECT_EQ(std::string(key), "304|C|" + bay(5));
}

} // namespace
} // namespace vtest
