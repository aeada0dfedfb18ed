// raid set: each operation group's main path (the request reaches the controller, its job completes and raid get
// shows the change), the option rules and their refusals, the gates, the service form of the controller
// properties, the operations that act at once, the typed confirmation of fail-over and the controller's answers.
#include <cstring>
#include <sstream>

#include "../../src/storage/raid_set.h"
#include "raid_set_helpers.h"

namespace vtest {
namespace {

using RaidSet = RaidSetChassis;

constexpr const char *kTemp0 = "TempSensor.Embedded.0:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1";
const std::string kVa2 = std::string(kCtrl1) + "-2";

struct Fact {
    uint32_t oid;
    const char *field;
    const char *value;
};

struct Expect {
    uint32_t index;
    std::string fqdd, property, value;
};

struct OperationCase {
    std::vector<std::string> words;
    std::vector<Fact> before;
    std::vector<Expect> after;
};

TEST_F(RaidSet, EveryOperationGroupChangesItsObjectsThroughACompletedJob) {
    const std::vector<OperationCase> cases = {
        {{std::string("patrolread:") + kCtrl1, "-mode", "manual", "-state", "start"},
         {},
         {{RAID_OBJ_CONTROLLERS, kCtrl1, "PatrolReadMode", "Manual"},
          {RAID_OBJ_CONTROLLERS, kCtrl1, "PatrolReadState", "Running"}}},
        {{std::string("ctrlprop:") + kCtrl1, "-rebuild", "45", "-bgi", "25", "-lb", "disabled"},
         {},
         {{RAID_OBJ_CONTROLLERS, kCtrl1, "RebuildRate", "45 %"},
          {RAID_OBJ_CONTROLLERS, kCtrl1, "BgiRate", "25 %"},
          {RAID_OBJ_CONTROLLERS, kCtrl1, "LoadBalanceSetting", "Disabled"}}},
        {{std::string("rates:") + kCtrl1, "-checkconsistency", "60", "-ccmode", "abortonerror"},
         {},
         {{RAID_OBJ_CONTROLLERS, kCtrl1, "CheckConsistencyRate", "60 %"},
          {RAID_OBJ_CONTROLLERS, kCtrl1, "CheckConsistencyMode", "Stop On Error"}}},
        {{std::string("controllers:") + kCtrl1, "-p", "CopybackMode", "onwsmart", "-p", "ReconstructRate", "0x14"},
         {},
         {{RAID_OBJ_CONTROLLERS, kCtrl1, "CopybackMode", "ON with SMART Error"},
          {RAID_OBJ_CONTROLLERS, kCtrl1, "ReconstructRate", "20 %"}}},
        {{"changepolicy:" + vd(0), "-wp", "wt", "-rp", "nra", "-dcp", "enabled"},
         {},
         {{RAID_OBJ_VDISKS, vd(0), "WritePolicy", "Write Through"},
          {RAID_OBJ_VDISKS, vd(0), "ReadPolicy", "No Read Ahead"},
          {RAID_OBJ_VDISKS, vd(0), "DiskCachePolicy", "Enabled"}}},
        {{"vdisks:" + vd(0), "-p", "WritePolicy", "\"Force", "Write", "Back\"", "-p", "Name", "Logs"},
         {},
         {{RAID_OBJ_VDISKS, vd(0), "WritePolicy", "Force Write Back"}, {RAID_OBJ_VDISKS, vd(0), "Name", "Logs"}}},
        {{"rename:" + vd(0), "-name", "Boot"}, {}, {{RAID_OBJ_VDISKS, vd(0), "Name", "Boot"}}},
        {{"init:" + vd(0), "-speed", "full"}, {}, {{RAID_OBJ_VDISKS, vd(0), "OperationalState", "Initializing"}}},
        {{"cancelinit:" + vd(2)},
         {{4867, "operation", "2"}, {4867, "operationActive", "1"}},
         {{RAID_OBJ_VDISKS, vd(2), "OperationalState", "Not applicable"}}},
        {{"ccheck:" + vd(2)}, {}, {{RAID_OBJ_VDISKS, vd(2), "OperationalState", "Resyncing"}}},
        {{"cancelcheck:" + vd(2)},
         {{4867, "operation", "1"}, {4867, "operationActive", "1"}},
         {{RAID_OBJ_VDISKS, vd(2), "OperationalState", "Not applicable"}}},
        {{std::string("ccheckall:") + kCtrl1}, {}, {{RAID_OBJ_VDISKS, vd(3), "OperationalState", "Resyncing"}}},
        {{std::string("cancelcheckall:") + kCtrl1},
         {{4868, "operation", "1"}, {4868, "operationActive", "1"}},
         {{RAID_OBJ_VDISKS, vd(3), "OperationalState", "Not applicable"}}},
        {{"hotspare:" + bay(16), "-assign", "yes", "-type", "ghs"},
         {},
         {{RAID_OBJ_PDISKS, bay(16), "Hotspare", "Global"}}},
        {{"hotspare:" + bay(17), "-assign", "yes", "-type", "dhs", "-vdkey:" + vd(0)},
         {},
         {{RAID_OBJ_PDISKS, bay(17), "Hotspare", "Dedicated"}}},
        {{"hotspare:" + bay(14), "-assign", "no"}, {}, {{RAID_OBJ_PDISKS, bay(14), "Hotspare", "NO"}}},
        {{"forceonline:" + bay(5)}, {{bayOid(5), "state", "4"}}, {{RAID_OBJ_PDISKS, bay(5), "State", "Online"}}},
        {{"rebuild:" + bay(5)},
         {{bayOid(5), "state", "6"}},
         {{RAID_OBJ_PDISKS, bay(5), "OperationState", "Rebuilding"}}},
        {{"cancelrebuild:" + bay(5)},
         {{bayOid(5), "operation", "4"}, {bayOid(5), "operationActive", "1"}},
         {{RAID_OBJ_PDISKS, bay(5), "OperationState", "Not Applicable"}}},
        {{"cryptographicerase:" + bay(22)},
         {{bayOid(22), "attributes", "0x4"}, {bayOid(22), "securityState", "1"}},
         {{RAID_OBJ_PDISKS, bay(22), "SecurityStatus", "Encryption Capable"}}},
        {{std::string("clearconfig:") + kCtrl1},
         {{bayOid(23), "state", "3"}},
         {{RAID_OBJ_PDISKS, bay(23), "State", "Ready"}}},
        {{std::string("importconfig:") + kCtrl1},
         {{bayOid(23), "state", "3"}},
         {{RAID_OBJ_PDISKS, bay(23), "State", "Online"}}},
        {{std::string("discardcache:") + kCtrl1},
         {{kCtrl1Oid, "flags", "0x1080"}},
         {{RAID_OBJ_CONTROLLERS, kCtrl1, "PreservedCache", "Not Present"}}},
        {{"assignva:" + kVa2, "-vdkey:" + vd(0), "-ap", "na"},
         {},
         {{RAID_OBJ_VDISKS, vd(0), "VirtualAdapter2AccessPolicy", "No Access"}}},
        {{std::string("enclosures:") + kEnclosure, "-p", "AssetTag", "AB12", "-p", "AssetName", "Rack4"},
         {},
         {{RAID_OBJ_ENCLOSURES, kEnclosure, "AssetTag", "AB12"},
          {RAID_OBJ_ENCLOSURES, kEnclosure, "AssetName", "Rack4"}}},
        {{std::string("tempprobes:") + kTemp0, "-p", "MinimumWarningThreshold", "10", "-p", "MaximumWarningThreshold",
          "48"},
         {},
         {{RAID_OBJ_TEMPPROBES, kTemp0, "MinimumWarningThreshold", "10 C"},
          {RAID_OBJ_TEMPPROBES, kTemp0, "MaximumWarningThreshold", "48 C"}}},
        {{"encryptvd:" + vd(3)},
         {{kCtrl1Oid, "flags", "0x180"}, {bayOid(12), "attributes", "0x4"}, {bayOid(13), "attributes", "0x4"}},
         {{RAID_OBJ_VDISKS, vd(3), "Secured", "YES"}}},
        {{"deletevd:" + vd(3)},
         {},
         {{RAID_OBJ_VDISKS, vd(3), "Name", "<no object>"}, {RAID_OBJ_PDISKS, bay(12), "State", "Ready"}}},
        {{std::string("resetconfig:") + kCtrl1},
         {},
         {{RAID_OBJ_VDISKS, vd(0), "Name", "<no object>"},
          {RAID_OBJ_PDISKS, bay(0), "State", "Ready"},
          {RAID_OBJ_PDISKS, bay(14), "Hotspare", "NO"}}},
    };
    for (const OperationCase &c : cases) {
        TearDown();
        SetUp();
        for (const Fact &f : c.before) obj(f.oid, f.field, f.value);
        const int64_t start = sim::clockMs();
        const auto r = set(c.words);
        EXPECT_EQ(r.status, VELMAR_OK) << c.words[0] << ": " << r.out;
        EXPECT_EQ(r.out, kDone) << c.words[0];
        // One job, polled every 3 seconds until it completed.
        const auto jobs = sim::jobList();
        ASSERT_EQ(jobs.size(), 1u) << c.words[0];
        EXPECT_EQ(jobs[0].status, "Completed") << c.words[0];
        EXPECT_EQ(jobs[0].name, std::string("ConfigRAID:") + kCtrl1) << c.words[0];
        EXPECT_EQ((sim::clockMs() - start) % 3000, 0) << c.words[0];
        for (const Expect &e : c.after) {
            EXPECT_EQ(prop(e.index, e.fqdd, e.property), e.value) << c.words[0] << " " << e.property;
            EXPECT_EQ(prop(e.index, e.fqdd, e.property, true), e.value) << c.words[0] << " pending " << e.property;
        }
        EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0") << c.words[0];
    }
}

struct RefusalCase {
    std::vector<std::string> words;
    VelmarStatus status;
    std::string out;
};

TEST_F(RaidSet, RefusedCommandLinesSendNothing) {
    const std::string c = std::string(":") + kCtrl1;
    const std::string range = "The entered RebuildRate input range is out of limits. The expected range is 0-100.\n";
    const std::vector<RefusalCase> cases = {
        {{"resetconfig"}, VELMAR_ERR_SYNTAX, "Invalid subcommand specified.\n"},
        {{"resetconfig;" + std::string(kCtrl1)}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"resetconfig" + c, "-pending", "-pending"}, VELMAR_ERR_STORAGE, kZul917},
        {{"resetconfig" + c, "-current", "-pending"},
         VELMAR_ERR_STORAGE,
         std::string("ERROR: -pending and -current cannot be combined!!\n") + kSetSyntax},
        {{"resetconfig" + c, "-later"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"patrolread" + c, "-mode", "sometimes"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"patrolread" + c, "-mode"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"patrolread" + c, "-state", "start", "-state", "stop"}, VELMAR_ERR_STORAGE, kZul917},
        {{"blink", "-pdkey:" + bay(1), "-pdkey:" + bay(2)}, VELMAR_ERR_STORAGE, kZul917},
        {{"blink:" + bay(1), "-current"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"blink", "-pdkey:"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"hotspare:" + bay(16), "-type", "dhs", "-assign", "yes"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"hotspare:" + bay(16), "-type", "dhs", "-pending"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"hotspare:" + bay(16), "-assign", "maybe"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"init:" + vd(0), "-speed", "slow"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"assignva:" + kVa2, "-vdkey:" + vd(0), "-ap", "rw"},
         VELMAR_ERR_SYNTAX,
         "STOR037 : Missing required parameter assignpolicy.\n"},
        {{"assignva:" + kVa2, "-ap", "rw", "extra"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"ctrlprop" + c, "-rebuild", "101"}, VELMAR_ERR_SYNTAX, range},
        {{"ctrlprop" + c, "-rebuild", "fast"}, VELMAR_ERR_SYNTAX, kSetSyntax},
        {{"ctrlprop" + c, "-service_pr", "300"},
         VELMAR_ERR_SYNTAX,
         "The entered service_pr_rate input range is out of limits. The expected range is 0-100.\n"},
        {{"ctrlprop" + c, "-ecc", "300"},
         VELMAR_ERR_STORAGE,
         "ERROR: Allowed values are between 0 to 255, including both.\n"},
        {{"ctrlprop" + c, "-ecc", "99999999999999999999"},
         VELMAR_ERR_STORAGE,
         "ERROR: Allowed values are between 0 to 255, including both.\n"},
        {{"ctrlprop" + c, "-ecc", "10"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"ctrlprop" + c, "-ccmode", "Normal", "-cbmode", "sometimes"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"controllers" + c, "-p", "RebuildRate", "101"}, VELMAR_ERR_STORAGE, range},
        {{"controllers" + c, "-p", "MinimumWarningThreshold", "10"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"controllers" + c, "-p", "CopybackMode", "\"ON", "with", "SMART"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"controllers" + c, "-p", "RebuildRate"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"vdisks:" + vd(0), "-p", "Name", "a#b"}, VELMAR_ERR_STORAGE, kSetSyntax},
        // the request carries at most 16 characters of a name: more are refused, never cut
        {{"vdisks:" + vd(0), "-p", "Name", "seventeen-chars-x"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"vdisks:" + vd(0), "-p", "WritePolicy", "wt", "-p", "Name", "\"seventeen", "chars", "x\""},
         VELMAR_ERR_STORAGE,
         kSetSyntax},
        {{"vdisks:" + vd(0), "-p", "Name", std::string(128, 'n')},
         VELMAR_ERR_STORAGE,
         "The entered Name input size is more than the expected limit of 128 characters.\n"},
        {{std::string("enclosures:") + kEnclosure, "-p", "AssetTag", "AB-12"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{std::string("enclosures:") + kEnclosure, "-p", "AssetTag", "ABCDE12345"},
         VELMAR_ERR_STORAGE,
         "The entered AssetTag input size is more than the expected limit of 10 characters.\n"},
        {{std::string("tempprobes:") + kTemp0, "-p", "MinimumWarningThreshold", "7"},
         VELMAR_ERR_STORAGE,
         "The entered MinimumWarningThreshold input range is out of limits. The expected range is 8-45.\n"},
        {{std::string("tempprobes:") + kTemp0, "-p", "MaximumWarningThreshold", "40C"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{std::string("tempprobes:") + kTemp0},
         VELMAR_ERR_SYNTAX,
         "Invalid syntax. The requested subcommand requires -p <property> to\nbe specified.\n"},
        {{"rename:" + vd(0)}, VELMAR_ERR_STORAGE, kZul917},
        {{"rename:" + vd(0), "-name", "seventeen-chars-x"}, VELMAR_ERR_STORAGE, kSetSyntax},
        {{"createsecuritykey" + c, "-key", "K1"}, VELMAR_ERR_STORAGE, kZul917},
        {{"createsecuritykey" + c, "-key", std::string(256, 'k'), "-passwd", "Secret#123"},
         VELMAR_ERR_STORAGE,
         "ERROR: STOR072 : Provided key identifier is not valid.\n"},
        {{"createsecuritykey" + c, "-key", "K1", "-passwd", std::string(33, 'p')},
         VELMAR_ERR_STORAGE,
         "ERROR: STOR019 : Provided passphrase is not valid.\n"},
        {{"createsecuritykey" + c, "-key", "K1", "-passwd", "Secret#123", "-current", "-pending"},
         VELMAR_ERR_STORAGE,
         std::string("ERROR: -pending and -current cannot be combined!!\n") + kZul917},
        {{"modifysecuritykey" + c, "-key", "K1", "-oldpasswd", "Secret#123"}, VELMAR_ERR_STORAGE, kZul917},
        {{"resetfactory" + c, "-d", "-d", "-p", kCode}, VELMAR_ERR_STORAGE, kZul917},
    };
    for (const RefusalCase &rc : cases) {
        const auto r = set(rc.words);
        EXPECT_EQ(r.status, rc.status) << rc.words[0] << " " << (rc.words.size() > 1 ? rc.words[1] : "");
        EXPECT_EQ(r.out, rc.out) << rc.words[0] << " " << (rc.words.size() > 1 ? rc.words[1] : "");
    }
    EXPECT_TRUE(storageRequests().empty());
    EXPECT_TRUE(sim::jobList().empty());
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0");
}

TEST_F(RaidSet, TheGatesComeAfterTheOptionsAndBeforeTheController) {
    // The word "set" is optional; a session without configuration rights is refused first, with the session
    // manager's answer.
    loginAs("operator");
    auto r = run({"raid", "resetconfig:" + std::string(kCtrl1)});
    EXPECT_EQ(r.status, static_cast<VelmarStatus>(PLAT_ERR_PRIVILEGE));
    EXPECT_EQ(r.out, "Insufficient user privileges to perform operation.\n");
    loginAs("root");
    // With the chassis powered off the options are read, then the command is refused.
    ASSERT_TRUE(sim::setFact("power", "chassis", "state", "off"));
    r = set({"resetconfig:" + std::string(kCtrl1), "-later"});
    EXPECT_EQ(r.out, kSetSyntax);
    r = set({"resetconfig:" + std::string(kCtrl1)});
    EXPECT_EQ(r.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation as the chassis is powered off.\n");
    EXPECT_TRUE(storageRequests().empty());
    // The slot warning is a setting: written whatever the chassis power and the words after it.
    r = set({"enableslotwarning", "whatever"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(cfg("STORAGE_warn_on_ssarxe_slots"), "1");
    EXPECT_EQ(set({"disableslotwarning"}).status, VELMAR_OK);
    EXPECT_EQ(cfg("STORAGE_warn_on_ssarxe_slots"), "0");
}

TEST_F(RaidSet, UnknownObjectsAreReportedAndTheOthersCommittedOnce) {
    // A name that is no object: STOR0110 and nothing committed.
    auto r = set({"rename:Disk.Virtual.9:" + std::string(kCtrl1), "-name", "X"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(r.out, "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).: Disk.Virtual.9:" +
                         std::string(kCtrl1) + "\n" + kFailed);
    EXPECT_TRUE(sim::jobList().empty());
    // The engine with three objects, the first unknown: the other two are acted on, one job for their controller.
    auto request = velmar::storage::newSetRequest();
    ASSERT_TRUE(request);
    request->raid_obj_type = RAID_OBJ_VDISKS;
    request->raid_set_op = RAID_OP_RENAME;
    for (const std::string &f : {std::string("Disk.Virtual.9:") + kCtrl1, vd(1), vd(2)})
        std::snprintf(request->fqdd[request->nofqdd++], RAID_FQDD_SIZE, "%s", f.c_str());
    std::snprintf(request->Name, sizeof request->Name, "Same");
    StdoutCapture cap;
    cap.start();
    const VelmarStatus s = ::RaidSet(sid_, request.get());
    const std::string out = cap.stop();
    EXPECT_EQ(s, VELMAR_OK);
    EXPECT_EQ(out, "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).: Disk.Virtual.9:" +
                       std::string(kCtrl1) + "\n");
    EXPECT_EQ(sim::jobList().size(), 1u);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(1), "Name"), "Same");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(2), "Name"), "Same");
    // Objects named only by reference keys: their controller comes from the objects acted on.
    request = velmar::storage::newSetRequest();
    request->raid_obj_type = RAID_OBJ_VDISKS;
    request->raid_set_op = RAID_OP_RENAME;
    std::snprintf(request->refKey[request->noref++], RAID_FQDD_SIZE, "%s", vd(0).c_str());
    std::snprintf(request->Name, sizeof request->Name, "ByKey");
    EXPECT_EQ(::RaidSet(sid_, request.get()), VELMAR_OK);
    EXPECT_EQ(sim::jobList().size(), 2u);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "Name"), "ByKey");
    // No object at all: 0x6208 and nothing printed.
    request = velmar::storage::newSetRequest();
    EXPECT_EQ(::RaidSet(sid_, request.get()), VELMAR_ERR_NOT_FOUND);
}

TEST_F(RaidSet, OperationsThatActAtOnceCommitNothing) {
    auto r = set({"blink", "-pdkey:" + bay(3) + "," + bay(4)});
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(field(bayOid(3), "blinking"), "1");
    EXPECT_EQ(field(bayOid(4), "blinking"), "1");
    r = set({"unblink", "-vdkey:" + vd(0)});
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(field(kVd0Oid, "blinking"), "0");
    EXPECT_EQ(set({
                      "blink:" + bay(5),
                  })
                  .out,
              kDone);
    EXPECT_EQ(storageRequests(), (std::vector<std::string>{"0x807 4612 0x0/0x0", "0x807 4613 0x0/0x0",
                                                           "0x81F 4865 0x0/0x0", "0x807 4614 0x0/0x0"}));
    EXPECT_EQ(set({"revertononfaulttolerant:" + std::string(kCtrl1)}).status, VELMAR_OK);
    // The integrated controller's card is never powered off; the other's only with every server off.
    r = set({"disablesarx:" + std::string(kCtrl1)});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(r.out, kFailed);
    r = set({"disablesarx:" + std::string(kCtrl2)});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out,
              "One or more servers are currently powered on. Power off the servers to perform this operation.\n");
    serversOff();
    EXPECT_EQ(set({"disablesarx:" + std::string(kCtrl2)}).out, kDone);
    EXPECT_EQ(run({"raid", "get", "controllers"}).out,
              std::string(kCtrl1) + "\n" + kCtrl2 + " (Disabled)\n" + kDisabled + " (Disabled)\n");
    EXPECT_EQ(set({"enablesarx:" + std::string(kDisabled)}).out, kDone);
    EXPECT_NE(prop(RAID_OBJ_CONTROLLERS, kDisabled, "Status"), "<no object>");
    sim::setFault("SMILPassThru:primary", 0x80000006u, 1);
    r = set({"enablesarx:" + std::string(kCtrl2)});
    EXPECT_EQ(r.out, "The storage adapter being disabled is active. Power cycle the chassis to correct this issue if "
                     "the issue persists contact your service provider.\n");
    EXPECT_TRUE(sim::jobList().empty());
}

TEST_F(RaidSet, TheHighAvailabilityModeNeedsServersOffAndIsNeverNoneOnTheIntegratedController) {
    const std::string word = "controllers:" + std::string(kCtrl1);
    auto r = set({word, "-p", "HighAvailabilityMode", "ft"});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "ERROR: All servers should be in power down state to perform this operation.\n");
    serversOff();
    r = set({word, "-p", "HighAvailabilityMode", "None"});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "ERROR: Raid set operation failed because the High Availability mode cannot be none for "
                     "Integrated SARX controller.\n");
    EXPECT_TRUE(storageRequests().empty());
    ASSERT_EQ(set({"enablesarx:" + std::string(kDisabled)}).status, VELMAR_OK);
    r = set({"controllers:" + std::string(kDisabled), "-p", "HighAvailabilityMode", "None"});
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kDisabled, "HighAvailabilityMode"), "None");
}

TEST_F(RaidSet, TheServiceFormOfTheControllerPropertiesNeedsEveryRightThenTheCode) {
    const std::string word = "ctrlprop:" + std::string(kCtrl1);
    auto r = set({word, "-ecc", "10", "-p", kCode});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Set Bucket size to 10 success\nPerform chassis powercycle using \"velmar chassisaction "
                     "powercycle\" command.\nPASS\n");
    EXPECT_EQ(field(kCtrl1Oid, "eccBucketSize"), "10");
    r = set({word, "-ecc", "10", "-p", "not-the-code"});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "ERROR: The entered Password is wrong.\n");
    r = set({word, "-ecc", "10", "-p", kCode}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, "ERROR: The specified option is not supported with the interface being used. It is only "
                     "supported on the firmware interface(s).\n");
    r = set({word, "-p", kCode});
    EXPECT_EQ(r.out, "The syntax of the command specified is not correct.\n");
    // Without every privilege the code is never tried: the right and a wrong code answer alike.
    loginAsConfigAdmin();
    for (const std::string &row : {word, "controllers:" + std::string(kCtrl1)}) {
        const auto right = set({row, "-ecc", "10", "-p", kCode});
        const auto wrong = set({row, "-ecc", "10", "-p", "not-the-code"});
        EXPECT_EQ(right.status, wrong.status) << row;
        EXPECT_EQ(right.out, wrong.out) << row;
        EXPECT_NE(right.out.find("ERROR: "), std::string::npos) << row;
    }
    EXPECT_EQ(sim::jobList().size(), 1u);
    EXPECT_FALSE(service::journalMentions(kCode));
}

TEST_F(RaidSet, FailoverNeedsTheTypedAgreementOnStandardInput) {
    const std::string word = "causefailover:" + std::string(kCtrl1);
    const std::string warning =
        "WARNING! Sending this command can result in Data Loss, Controller Failover, Operating System crash, and "
        "many other severe impacts to a running system. It is highly recommended that you stop now. If you wish to "
        "proceed please type \"I agree\".\n\n";
    for (const char *answer : {"i agree\n", "I agree \n", "I agree", ""}) {
        feedStdin(answer);
        const auto r = set({word});
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << answer;
        const std::string tail = *answer ? "Command aborted by user.\n" : "";
        EXPECT_EQ(r.out, warning + tail + kFailed) << answer;
    }
    EXPECT_TRUE(storageRequests().empty());
    feedStdin("I agree\n");
    auto r = set({word, "words", "are", "not", "read"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, warning + kDone);
    EXPECT_EQ(storageRequests(), std::vector<std::string>{"0xBFC 4097 0x0/0x0"});
    EXPECT_TRUE(sim::jobList().empty());
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "CurrentActiveController"), kCtrl2);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "FailoverController"), kCtrl1);
    r = set({word}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.out, "ERROR: The specified option is not supported with the interface being used. It is only "
                     "supported on the firmware interface(s).\n");
    feedStdin("I agree\n");
    r = set({"causefailover:RAID.ChassisIntegrated.9-1"});
    EXPECT_EQ(r.out, "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).: RAID.ChassisIntegrated.9-1\n" +
                         std::string(kFailed));
}

TEST_F(RaidSet, SecurityKeysAreCheckedByTheControllerAndNeverKeptInTheClear) {
    const std::string word = std::string(":") + kCtrl1;
    const char *first = "Secret#123", *second = "Other#4567";
    EXPECT_EQ(set({"createsecuritykey" + word, "-key", "Key1", "-passwd", first}).out, kDone);
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kCtrl1, "SecurityStatus"), "Security Key Assigned");
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kCtrl1, "EncryptionKeyIdentifier"), "Key1");
    auto r = set({"createsecuritykey" + word, "-key", "Key1", "-passwd", first});
    EXPECT_EQ(r.out, "STOR020 : Controller Key is already present.\n");
    r = set({"modifysecuritykey" + word, "-key", "Key2", "-oldpasswd", "Wrong#0000", "-newpasswd", second});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "STOR019 : Provided passphrase is not valid.\n");
    EXPECT_EQ(set({"modifysecuritykey" + word, "-key", "Key2", "-oldpasswd", first, "-newpasswd", second}).out, kDone);
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kCtrl1, "EncryptionKeyIdentifier"), "Key2");
    EXPECT_EQ(set({"unlock" + word, "-key", "Key9", "-passwd", second}).out,
              "STOR100 : Unable to complete the operation because no drives were found that were locked by using a "
              "matching foreign key identifier.\n");
    EXPECT_EQ(set({"cryptographicerase:" + bay(21)}).out, "STOR056 : Physical disk is not security capable.\n");
    EXPECT_EQ(set({"deletesecuritykey" + word}).out, kDone);
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kCtrl1, "SecurityStatus"), "Encryption Capable");
    r = set({"deletesecuritykey" + word});
    EXPECT_EQ(r.out, "STOR021 : Controller Key is not present.\n");
    for (const char *secret : {first, second, "Wrong#0000"}) EXPECT_FALSE(storeMentions(secret)) << secret;
}

// Names and key identifiers are kept as text: bytes that are not UTF-8 are refused by the controller, as
// control characters are, and nothing becomes pending.
TEST_F(RaidSet, TextsThatAreNotUtf8AreRefusedByTheController) {
    const std::string c = std::string(":") + kCtrl1;
    const std::string badName = "STOR027 : Virtual Disk name is not supported.\n";
    const std::string badKey = "STOR038 : Invalid parameter value for -key.\nSpecify a valid value for identified "
                               "parameter.\n";
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"rename:" + vd(0), "-name", "ab\xffz"}, badName},            // a byte that begins no sequence
        {{"rename:" + vd(0), "-name", "\xc3("}, badName},              // a missing continuation byte
        {{"rename:" + vd(0), "-name", "\xc0\xaf"}, badName},           // an overlong form of "/"
        {{"vdisks:" + vd(0), "-p", "Name", "\xed\xa0\x80x"}, badName}, // a surrogate
        {{"vdisks:" + vd(0), "-p", "Name", "Data\xe2\x82"}, badName},  // cut short
        {{"createvd" + c, "-rl", "r1", "-pdkey:16,17", "-name", "\xf4\x90\x80\x80"}, badName}, // beyond U+10FFFF
        {{"createsecuritykey" + c, "-key", "K\xff", "-passwd", "Secret#123"}, badKey},
    };
    for (const Case &k : cases) {
        const auto r = set(k.words);
        EXPECT_EQ(r.status, VELMAR_ERR_STORAGE) << k.words[0];
        EXPECT_EQ(r.out, k.out) << k.words[0];
    }
    EXPECT_EQ(field(kCtrl1Oid, "pendingChanges"), "0");
    EXPECT_TRUE(sim::jobList().empty());
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "Name", true), "OS-Mirror");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(4), "Name", true), "<no object>");
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kCtrl1, "SecurityStatus", true), "Encryption Capable");
    // A name in UTF-8 beyond ASCII is a name like any other.
    EXPECT_EQ(set({"rename:" + vd(0), "-name", "Daten-\xc3\xa4"}).out, kDone);
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "Name"), "Daten-\xc3\xa4");
    // With a key assigned, a new identifier that is not UTF-8 is refused as well.
    ASSERT_EQ(set({"createsecuritykey" + c, "-key", "Key1", "-passwd", "Secret#123"}).out, kDone);
    const auto r =
        set({"modifysecuritykey" + c, "-key", "\xfe", "-oldpasswd", "Secret#123", "-newpasswd", "Other#4567"});
    EXPECT_EQ(r.out, badKey);
    EXPECT_EQ(prop(RAID_OBJ_CONTROLLERS, kCtrl1, "EncryptionKeyIdentifier"), "Key1");
}

TEST_F(RaidSet, ThePropertyExamplesOfTheSetHelpAreAcceptedAsWritten) {
    const std::string help = run({"raid", "help", "set"}).out;
    // The examples of the operations follow their header line of its own.
    EXPECT_NE(help.find("--------\n\nSet Operation Examples\nvelmar raid set resetconfig:"), std::string::npos);
    // Each property example of a "Description :" block runs as written on the objects of the chassis (the vdisk
    // example names a virtual disk of the disabled controller).
    std::vector<std::string> examples;
    for (size_t at = help.find("Description :\n"); at != std::string::npos; at = help.find("Description :\n", at)) {
        at += std::strlen("Description :\n");
        const size_t end = help.find("\n----", at);
        std::istringstream block(help.substr(at, end - at));
        for (std::string line; std::getline(block, line);)
            if (line.rfind("velmar raid set ", 0) == 0 && line.find("vdisks:") == std::string::npos)
                examples.push_back(line);
    }
    ASSERT_EQ(examples.size(), 4u);
    for (const std::string &line : examples) {
        std::istringstream words(line.substr(std::strlen("velmar ")));
        std::vector<std::string> argv;
        for (std::string w; words >> w;) argv.push_back(w);
        const auto r = run(argv);
        EXPECT_EQ(r.status, VELMAR_OK) << line;
        EXPECT_EQ(r.out, kDone) << line;
    }
    EXPECT_EQ(prop(RAID_OBJ_ENCLOSURES, kEnclosure, "AssetTag"), "ASSET42");
}

TEST_F(RaidSet, ControllerAnswersBecomeTheirMessages) {
    struct Case {
        uint32_t call, primary, secondary;
        const char *fqdd;
        VelmarStatus status;
        std::string out;
    };
    const std::string disk = bay(0);
    const Case cases[] = {
        {0, 0, 0, nullptr, VELMAR_OK, ""},
        {0x10F, 0, 0, nullptr, VELMAR_ERR_SYNTAX, ""},
        {0x110, 0, 0, nullptr, VELMAR_ERR_RESOURCES, ""},
        {0x10, 0, 0, nullptr, VELMAR_ERR_RESOURCES, ""},
        {0x2E05, 0, 0, nullptr, VELMAR_ERR_FAILED, ""},
        {0, 1, 6, nullptr, VELMAR_ERR_RESOURCES, ""},
        {0, 1, 0x12, nullptr, VELMAR_ERR_FAILED, ""},
        {0, 1, 0x0C, disk.c_str(), VELMAR_ERR_STORAGE,
         "STOR013 : One or more Storage device(s) are not in a state where the operation can be completed. : " + disk +
             "\n"},
        {0, 1, 0x0C, nullptr, VELMAR_ERR_STORAGE,
         "STOR013 : One or more Storage device(s) are not in a state where the operation can be completed.\n"},
        {0, 1, 0x0F, nullptr, VELMAR_ERR_STORAGE,
         "STOR009 : Physical disk FQDD did not identify a valid physical disk for the operation.\n"},
        {0, 0x8000000Bu, 0x0F, nullptr, VELMAR_ERR_STORAGE,
         "STOR062 : One or more Physical Disks specified is full and cannot be used to create additional Virtual "
         "Disks.\n"},
        {0, 1, 0x24, nullptr, VELMAR_ERR_STORAGE,
         "STOR038 : Invalid parameter value for -key.\nSpecify a valid value for identified parameter.\n"},
        {0, 1, 0x46, nullptr, VELMAR_ERR_STORAGE,
         "CTL115 : Unable to perform Secure Drive related operations because a key mismatch was detected between "
         "peer controllers.\n"},
        {0, 1, 0x40000004u, nullptr, VELMAR_ERR_STORAGE, "STOR030 : Controller not found.\n"},
    };
    for (const Case &c : cases) {
        PassThruAnswer a{};
        a.primaryError = c.primary;
        a.secondaryError = c.secondary;
        StdoutCapture cap;
        cap.start();
        const VelmarStatus s = getStatusFromPopulator(c.call, &a, c.fqdd);
        EXPECT_EQ(cap.stop(), c.out) << std::hex << c.call << " " << c.secondary;
        EXPECT_EQ(s, c.status) << std::hex << c.call << " " << c.secondary;
    }
    // An answer injected into the controller: its message, nothing changed, nothing committed.
    sim::setFault("SMILPassThru:secondary", 0x20000001u, 1);
    const auto r = set({"rename:" + vd(0), "-name", "Other"});
    EXPECT_EQ(r.status, VELMAR_ERR_STORAGE);
    EXPECT_EQ(r.out, "STOR023 : Configuration already committed, cannot set configuration.\n");
    EXPECT_EQ(prop(RAID_OBJ_VDISKS, vd(0), "Name", true), "OS-Mirror");
    EXPECT_TRUE(sim::jobList().empty());
    // A failed call reports the general failure with its status.
    sim::setFault("SMILPassThruObjByReqWithPrivCheck", 0x2E05, 1);
    const auto failed = set({"rename:" + vd(0), "-name", "Other"});
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, kFailed);
}

} // namespace
} // namespace vtest
