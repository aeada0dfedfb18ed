// The storage model: keys and views, the lookups between FQDD, key and object id, the query's forms and statuses,
// and the value texts of the property fillers for the codes an object can hold.
#include <cstdlib>
#include <memory>

#include "os_svc.h"
#include "raid_helpers.h"
#include "smil_objects.h"
#include "smil_storage.h"

namespace vtest {
namespace {

using RaidModel = RaidChassis;

std::string owned(char *text) {
    std::unique_ptr<char, decltype(&std::free)> hold(text, &std::free);
    return text ? std::string(text) : std::string("<none>");
}

// Looks for text anywhere inside a syslog entry, so a caller can give just the part of the message
// it cares about.
bool syslogHas(const std::string &text) {
    for (const auto &e : sim::journalEntries("syslog"))
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

// A key is three parts joined by bars: a type code, the view (C for current, P for pending) and
// the FQDD as it was passed in, its letter case kept.
TEST_F(RaidModel, KeysTakeTheirCodeFromTheIndexOrTheFqdd) {
    struct Case {
        const char *fqdd;
        uint32_t pending, index;
        const char *key;
    };
    // With index 0 the start of the FQDD is matched without regard to case: "disk.bay.3:X" gives
    // 304 and "Disk.Virtual.0:X" gives 305. With an index the code comes from it, so fans give
    // 309. The disabled controllers ask for pending and still get C, because they have just a
    // current view. The status index yields the code NUL, and the count index, which is past the
    // real kinds, yields no key.
    const Case cases[] = {
        {"RAID.ChassisIntegrated.1-1", 0, 0, "301|C|RAID.ChassisIntegrated.1-1"},
        {"raid.chassisintegrated.1-1", 1, 0, "301|P|raid.chassisintegrated.1-1"},
        {"Enclosure.Internal.0-0:X", 1, 0, "308|P|Enclosure.Internal.0-0:X"},
        {"Disk.Virtual.0:X", 0, 0, "305|C|Disk.Virtual.0:X"},
        {"disk.bay.3:X", 0, 0, "304|C|disk.bay.3:X"},
        {"TempSensor.Embedded.2:X", 0, 0, "30A|C|TempSensor.Embedded.2:X"},
        {"Fan.Embedded.1:X", 1, RAID_OBJ_FANS, "309|P|Fan.Embedded.1:X"},
        {"EMM.Slot.0:X", 0, RAID_OBJ_EMMS, "30C|C|EMM.Slot.0:X"},
        {"RAID.ChassisSlot.5-1", 1, RAID_OBJ_DISABLED_CONTROLLERS, "317|C|RAID.ChassisSlot.5-1"},
        {"RAID.ChassisIntegrated.1-1", 0, RAID_OBJ_STATUS, "NUL|C|RAID.ChassisIntegrated.1-1"},
        {"RAID.ChassisIntegrated.1-1", 0, RAID_OBJ_COUNT, "<none>"},
    };
    for (const Case &c : cases) EXPECT_EQ(owned(RaidMakeKey(c.fqdd, c.pending, c.index)), c.key) << c.fqdd;
    // A null FQDD gives no key, even though index 1 would supply the code.
    EXPECT_EQ(owned(RaidMakeKey(nullptr, 0, 1)), "<none>");
    // Batteries do have an index, but their FQDD prefix is not one a code can be derived from.
    // With index 0 the result is therefore null, and the reason goes to the system log with the
    // FQDD in it.
    EXPECT_EQ(owned(RaidMakeKey("Battery.Integrated.1:X", 0, 0)), "<none>");
    EXPECT_TRUE(syslogHas("velmar raid set failed, unable to determine object type for fqdd Battery.Integrated.1:X"));
    // A long FQDD is cut to the key's 261 characters.
    EXPECT_EQ(owned(RaidMakeKey(("RAID." + std::string(300, 'x')).c_str(), 0, 0)).size(), 261u);

    // checkValidObject holds the view letter of a key against the two view flags of the request.
    // With just the pending flag set, a P key passes and a C key does not; once both flags are
    // set, the C key passes too. A key whose parts are not separated by bars is turned down
    // whatever its letter.
    auto r = request(RAID_OBJ_PDISKS);
    r->currentFlag = 0;
    r->pendingFlag = 1;
    EXPECT_EQ(checkValidObject(r.get(), "304|P|x"), 1);
    EXPECT_EQ(checkValidObject(r.get(), "304|C|x"), 0);
    EXPECT_EQ(checkValidObject(r.get(), "304-P-x"), 0);
    r->currentFlag = 1;
    EXPECT_EQ(checkValidObject(r.get(), "304|C|x"), 1);
}

// A row matches when its name is the beginning of the word, case ignored, so the ":<FQDD>" that
// follows an operation does not get in the way.
TEST_F(RaidModel, OperationWordsAreMatchedByPrefixInTableOrder) {
    // The table has no stored length: a row with a null name ends it, and that row is not counted
    // in the 46.
    size_t rows = 0;
    for (const RaidOperationRow *row = RaidOperationTable; row->name != nullptr; ++row) ++rows;
    EXPECT_EQ(rows, 46u);
    struct Case {
        const char *word;
        int op; // -1: no row
    };
    // The first matching row wins, so a longer name must stand before a shorter one that begins
    // it. "ccheckall:RAID.X" has to reach 41 before the row of ccheck, 7, can claim it, and
    // cancelcheckall (42) and cancelcheck (8) depend on the order in the same way. "blinker" is
    // taken by blink, 5. "g" is shorter than the names it could begin, and an empty word matches
    // nothing, so both give -1.
    const Case cases[] = {{"get", 0},
                          {"GETfoo", 0},
                          {"ccheckall:RAID.X", 41},
                          {"ccheck:Disk.X", 7},
                          {"cancelcheckall:R", 42},
                          {"cancelcheck:D", 8},
                          {"exportTTYlog:R", 16},
                          {"ExportLog", 16},
                          {"enablesarx:R", 27},
                          {"enableslotwarning", 31},
                          {"resetfactory:R", 39},
                          {"unlock:R", 40},
                          {"hotspare:D", 11},
                          {"blinker", 5},
                          {"g", -1},
                          {"", -1}};
    // A missing row is turned into -1, since 0 is the operation number of get.
    for (const Case &c : cases) {
        const RaidOperationRow *row = RaidFindOperation(c.word);
        EXPECT_EQ(row ? row->op : -1, c.op) << c.word;
    }
    // The exact lookup still ignores case but wants the whole name, so "blinker" no longer finds
    // the blink row.
    EXPECT_EQ(RaidFindOperationExact("blinker"), nullptr);
    // This one is an ASSERT because the next line reads through the returned pointer.
    ASSERT_NE(RaidFindOperationExact("CREATEVD"), nullptr);
    EXPECT_EQ(RaidFindOperationExact("CREATEVD")->objectIndex, RAID_OBJ_CONTROLLERS);
    EXPECT_EQ(RaidFindOperationExact("enablesarx")->objectIndex, RAID_OBJ_DISABLED_CONTROLLERS);
    EXPECT_EQ(RaidFindOperationExact("assignva")->objectIndex, RAID_OBJ_VIRTUAL_ADAPTERS);
    EXPECT_EQ(RaidFindOperationExact("causefailover")->pendingAllowed, 0);
    // A null help text is what makes "raid help patrolread" a syntax error in the help tests.
    EXPECT_EQ(RaidFindOperationExact("patrolread")->help, nullptr);
}

// Covers the lookups in both directions. The bays are numbered in a row from object id 4609, so
// bay 7 is 4609 + 7 = 4616.
TEST_F(RaidModel, ObjectsAreFoundByFqddKeyAndObjectId) {
    uint32_t oid = 0;
    EXPECT_EQ(GetObjIDByFQDD(kCtrl1, 1, RAID_OBJ_CONTROLLERS, &oid), 0u);
    EXPECT_EQ(oid, 4097u);
    // Without an object index the kind is derived from the FQDD, as for a key with index 0.
    EXPECT_EQ(GetObjIDByFQDD(bay(7).c_str(), 0, RAID_OBJ_NONE, &oid), 0u);
    EXPECT_EQ(oid, 4616u);
    EXPECT_EQ(GetObjIDByFQDD(kDisabled, 1, RAID_OBJ_DISABLED_CONTROLLERS, &oid), 0u); // always the current view
    EXPECT_EQ(oid, 4099u);
    // The same FQDD looked up as an ordinary controller makes a key with code 301, which belongs
    // to no object. The log line quotes that key, so it also shows that the pending view was kept
    // here.
    EXPECT_EQ(GetObjIDByFQDD(kDisabled, 1, RAID_OBJ_CONTROLLERS, &oid), VELMAR_ERR_NOT_FOUND);
    EXPECT_TRUE(syslogHas("velmar raid set failed, error locating object with key 301|P|RAID.ChassisSlot.5-1"));
    // A null FQDD and a null place for the result get the same status as an object that is not
    // there.
    EXPECT_EQ(GetObjIDByFQDD(nullptr, 0, 1, &oid), VELMAR_ERR_NOT_FOUND);
    EXPECT_EQ(GetObjIDByFQDD(kCtrl1, 0, 1, nullptr), VELMAR_ERR_NOT_FOUND);

    EXPECT_EQ(owned(GetFQDDfromOID(4609)), bay(0));
    EXPECT_EQ(owned(GetFQDDfromOID(4866)), kVd1);
    EXPECT_EQ(owned(GetFQDDfromOID(4129)), "<none>"); // a driver: no FQDD of a listed kind
    EXPECT_EQ(owned(GetFQDDfromOID(99999)), "<none>");

    // Reset so that the id checked below must come from this lookup and not from the ones before
    // it.
    oid = 0;
    // This lookup ignores the case of the FQDD, unlike getVirtualDiskOID further down.
    EXPECT_EQ(GetOIDfromFQDD(SMIL_TYPE_VDISK, "disk.virtual.1:raid.chassisintegrated.1-1", &oid), 0u);
    EXPECT_EQ(oid, 4866u);
    obj(4866, "vdState", "2"); // pending delete: found, and yet 1
    // Cleared again to show that the id is written even though the status is 1. A caller cannot
    // take a status of 1 to mean that the id was left alone.
    oid = 0;
    EXPECT_EQ(GetOIDfromFQDD(SMIL_TYPE_VDISK, kVd1, &oid), 1u);
    EXPECT_EQ(oid, 4866u);
    EXPECT_EQ(GetOIDfromFQDD(SMIL_TYPE_VDISK, "Disk.Virtual.9:X", &oid), 1u);
    EXPECT_EQ(GetOIDfromFQDD(SMIL_TYPE_FAN, std::string("Fan.Embedded.2:").append(kEnclosure).c_str(), &oid), 0u);
    EXPECT_EQ(oid, 5122u);

    getVirtualDiskOID(&oid, kVd2);
    EXPECT_EQ(oid, 4867u);
    getVirtualDiskOID(&oid, "disk.virtual.2:RAID.ChassisIntegrated.1-1"); // case-sensitive
    // The variable still held 4867 from the lookup before, so the 0 shows that a miss overwrites
    // it. With no status returned, 0 is how a caller learns that nothing was found.
    EXPECT_EQ(oid, 0u);
}

// Between plat_line_begin and plat_line_end the lookups share one snapshot of the stored objects.
// The statement counter shows that the snapshot is reused, and the changed FQDD shows that a write
// makes it stale.
TEST_F(RaidModel, ALineReadsTheStorageShapeOnceAndAgainAfterAWrite) {
    const std::string disk = bay(7), moved = "Disk.Bay.70:" + std::string(kEnclosure);
    // Resolves a pending-view key straight in the simulator and returns 0 when there is no such
    // object.
    auto found = [](uint16_t type, const std::string &fqdd) {
        const auto ref = sim::smil::resolveKey(sim::smil::keyOf(type, fqdd, sim::smil::kPending));
        return ref ? ref->oid : 0u;
    };
    plat_line_begin();
    EXPECT_EQ(found(SMIL_TYPE_PDISK, disk), 4616u);
    EXPECT_EQ(owned(GetFQDDfromOID(4616)), disk);
    // The counter is read after one lookup by key and one by object id, so that whatever either
    // needs to load is already loaded. Taken earlier, it would count the first read of the store
    // and the comparison below would fail.
    const int64_t before = sim::statementRuns();
    EXPECT_EQ(owned(GetFQDDfromOID(4616)), disk);
    EXPECT_EQ(found(SMIL_TYPE_PDISK, bay(0)), 4609u);
    EXPECT_EQ(found(SMIL_TYPE_VDISK, kVd1), 4866u);
    EXPECT_EQ(found(SMIL_TYPE_VDISK, disk), 0u); // of another type
    EXPECT_EQ(sim::statementRuns(), before)
        << "the objects of one snapshot are found and built without reading the store again";
    // A write of the line is seen by its next lookup.
    obj(4616, "fqdd", moved);
    // Both directions must follow the write: the old FQDD is gone, the new one resolves, and
    // object id 4616 now gives the new FQDD.
    EXPECT_EQ(found(SMIL_TYPE_PDISK, disk), 0u);
    EXPECT_EQ(found(SMIL_TYPE_PDISK, moved), 4616u);
    EXPECT_EQ(owned(GetFQDDfromOID(4616)), moved);
    plat_line_end();
    // Outside the line the new FQDD is still found, so it came from the store and not just from
    // the line's snapshot.
    EXPECT_EQ(found(SMIL_TYPE_PDISK, moved), 4616u);
}

TEST_F(RaidModel, TheControllerOfAnFqddIsItsOwnPartComparedExactly) {
    // A controller whose FQDD begins with another's: its disks are its own, never the shorter one's.
    obj(4100, "type", "769");
    // Parent 2 places the new object in the chassis. Its type, 769, is 0x301, the same controller
    // code that a key shows as 301.
    obj(4100, "parent", "2");
    obj(4100, "fqdd", "RAID.ChassisIntegrated.1-10");
    struct Case {
        std::string fqdd;
        uint32_t status;
        const char *controller;
    };
    // A plain prefix test would go wrong here in both directions: 1-1 begins 1-10, and 1-10 begins
    // 1-100. So 1-10 must win over 1-1 for its own disk, and 1-100, which is no controller, must
    // not fall back to 1-10. A further dash and number, as in 1-1-3, is accepted as part of
    // controller 1-1.
    const Case cases[] = {
        {bay(3), 0, kCtrl1},
        {kVd0, 0, kCtrl1},
        {kCtrl2, 0, kCtrl2},
        {"Disk.Bay.0:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-10", 0, "RAID.ChassisIntegrated.1-10"},
        {"RAID.ChassisIntegrated.1-10", 0, "RAID.ChassisIntegrated.1-10"},
        {"RAID.ChassisIntegrated.1-1-3", 0, kCtrl1}, // a virtual adapter of 1-1
        {"Disk.Bay.0:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-100", 1, "unchanged"},
        {"RAID.ChassisIntegrated.1", 1, "unchanged"},
        {"NIC.Integrated.1-1", 1, "unchanged"},
    };
    for (const Case &c : cases) {
        // Filled beforehand so that the failing cases can show that the output is not written when
        // the status is 1.
        char out[RAID_FQDD_SIZE] = "unchanged";
        EXPECT_EQ(GetAdapterFQDDFromPDVDFQDD(c.fqdd.c_str(), out), c.status) << c.fqdd;
        EXPECT_STREQ(out, c.controller) << c.fqdd;
    }
    // Type 0 takes an object out of the listed kinds. With these controllers gone there is nothing
    // to compare with, so even a well-formed virtual disk FQDD fails. The disabled controller,
    // 4099, stays and does not count.
    for (uint32_t oid : {4097u, 4098u, 4100u}) obj(oid, "type", "0");
    char out[RAID_FQDD_SIZE] = "";
    EXPECT_EQ(GetAdapterFQDDFromPDVDFQDD(kVd0, out), 1u);
}

// Goes through what RaidGet answers: 1 for a request it cannot use, 2 when nothing of the kind is
// listed, 6 when the listing fails, and 10 when the key object is of the wrong kind.
TEST_F(RaidModel, QueryFormsAndStatuses) {
    RaidObjectList list{0, nullptr};
    char error[RAID_ERROR_TEXT_SIZE] = "";
    EXPECT_EQ(RaidGet(nullptr, &list, error), 1u);
    // These indexes name nothing that can be queried, and the request is refused with or without a
    // place for the list.
    for (uint32_t index : {0u, 7u, 13u, 17u, 20u}) {
        auto r = request(index);
        EXPECT_EQ(RaidGet(r.get(), &list, error), 1u) << index;
        EXPECT_EQ(RaidGet(r.get(), nullptr, error), 1u);
    }
    // The query leaves the data-manager type in the request.
    auto fans = request(RAID_OBJ_FANS, false);
    EXPECT_EQ(RaidGet(fans.get(), &list, error), 0u);
    EXPECT_EQ(fans->raid_obj_type, SMIL_TYPE_FAN);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.items[0]->props, nullptr); // no properties without optimize
    // Releasing the list also clears its pointer, so the same variable can be used for the later
    // query. A null list is accepted.
    FreeVelmarRaidStruct(&list);
    EXPECT_EQ(list.items, nullptr);
    FreeVelmarRaidStruct(nullptr);

    // Both views: every object twice in the all-objects form, current keys only in the FQDD form.
    auto both = request(RAID_OBJ_BATTERIES, false);
    both->pendingFlag = 1;
    // The request is moved into query, so both must not be used after this line.
    QueryResult q = query(std::move(both));
    // Two batteries, each with a C key and a P key, make four.
    EXPECT_EQ(q.keys.size(), 4u);
    auto fqdds = request(RAID_OBJ_BATTERIES);
    fqdds->pendingFlag = 1;
    addFqdd(*fqdds, std::string("Battery.Integrated.1:") + kCtrl1);
    obj(4113, "p.state", "6");
    // The pending state was just set to 6, yet the third row still reads Ready: in the FQDD form
    // the pending flag does not bring in the pending value.
    EXPECT_EQ(query(std::move(fqdds)).rows[0][2].second, "Ready");
    // The virtual adapters have no managed word and are never listed; a disk key of the wrong kind is 10.
    EXPECT_EQ(query(request(RAID_OBJ_VIRTUAL_ADAPTERS)).status, 2u);
    // The key kind says virtual disk while the FQDD names a physical one.
    auto wrongKey = request(RAID_OBJ_PDISKS);
    wrongKey->key = RAID_KEY_VDKEY;
    std::snprintf(wrongKey->keyFqdd, sizeof wrongKey->keyFqdd, "%s", bay(0).c_str());
    EXPECT_EQ(query(std::move(wrongKey)).status, 10u);
    // A key kind with neither bit: the disk is looked up, then nothing can be listed.
    auto neither = request(RAID_OBJ_VDISKS);
    neither->key = 0x400;
    std::snprintf(neither->keyFqdd, sizeof neither->keyFqdd, "%s", bay(0).c_str());
    EXPECT_EQ(query(std::move(neither)).status, 6u);

    // A store error's text, and its status 6.
    ASSERT_TRUE(sim::setFault("SMILListChildKeysByOIDAndType", 0x10E, 1));
    // The fault set above is good for one call, and it strikes while the children of an object are
    // being listed.
    auto denied = request(RAID_OBJ_PDISKS);
    EXPECT_EQ(RaidGet(denied.get(), &list, error), 6u);
    EXPECT_STREQ(error, "Don't have Privalages");
    FreeVelmarRaidStruct(&list);

    struct Text {
        int32_t status;
        const char *text;
    };
    // The texts are compared letter by letter, so their spelling is part of what callers see. A
    // status without a text of its own, such as 0x42, gets the last one.
    const Text texts[] = {{-1, "Could not execute the Command"},
                          {2, "Bad Command Specified"},
                          {7, "No such Device"},
                          {0x0F, "Data Underrun Occurred"},
                          {0x11, "Device is Not Ready"},
                          {0x100, "Object is not found"},
                          {0x10E, "Don't have Privalages"},
                          {0x112, "Data manager Disconnected"},
                          {0x127, "Specified Key is not found"},
                          {0x42, "Unknown Error Occured"}};
    for (const Text &t : texts) {
        // The longest text, "Could not execute the Command", has 29 characters and just fits with
        // its ending zero. A longer message would need a larger buffer here and at the callers
        // that size theirs alike.
        char text[30];
        fillErrorString(t.status, text);
        EXPECT_STREQ(text, t.text);
    }
}

// The first half covers the property filter, the second the list of property rows that the results
// are built from.
TEST_F(RaidModel, FilterNamesAreMarkedAndRowsAreInsertedByName) {
    auto r = request(RAID_OBJ_CONTROLLERS);
    addFilter(*r, "FirmwareVersion");
    addFilter(*r, "Name");
    addFilter(*r, "NoSuchName");
    // The name is matched without regard to case, and the match sets the used mark of that filter
    // entry alone.
    EXPECT_EQ(FIND_PROP_FILTER(r.get(), "firmwareversion"), 1);
    EXPECT_EQ(r->propFilterUsed[0], 1u);
    EXPECT_EQ(r->propFilterUsed[1], 0u);
    QueryResult q = query(std::move(r));
    ASSERT_EQ(q.rows.size(), 2u);
    // The rows keep the order of the object's properties, not that of the filter, which named
    // FirmwareVersion first.
    EXPECT_EQ(namesOf(q.rows[0]), (std::vector<std::string>{"Name", "FirmwareVersion"}));
    EXPECT_EQ(q.request->propFilterUsed[1], 1u);
    // A filter name that no property answered to keeps its mark at 0, which is how an unknown name
    // can be told from one that was shown.
    EXPECT_EQ(q.request->propFilterUsed[2], 0u);

    // Builds the chain A, B and an empty last node. The first two live on the stack; the last is
    // zeroed heap memory, so its name is empty and its next pointer null, which marks the open end
    // of the list.
    RaidProperty rows[3] = {};
    std::snprintf(rows[0].name, sizeof rows[0].name, "A");
    std::snprintf(rows[1].name, sizeof rows[1].name, "B");
    rows[0].next = &rows[1];
    RaidProperty *tail = static_cast<RaidProperty *>(std::calloc(1, sizeof(RaidProperty)));
    rows[1].next = tail;
    RaidProperty source{};
    std::snprintf(source.name, sizeof source.name, "X");
    std::snprintf(source.value, sizeof source.value, "x");
    // With a flag of 0 the source is copied into a new node placed right after the row of the
    // given name, giving A, X, B.
    EXPECT_EQ(InsertKeyAttrObj(rows, &source, 0, "A"), 0u);
    EXPECT_STREQ(rows[0].next->name, "X");
    EXPECT_EQ(rows[0].next->next, &rows[1]);
    // No row is called "a", so nothing is inserted, and the status is 0 all the same. The return
    // value does not tell whether a row was added.
    EXPECT_EQ(InsertKeyAttrObj(rows, &source, 0, "a"), 0u); // names compare with case
    EXPECT_EQ(rows[0].next->next, &rows[1]);
    // With a flag of 1 the row goes to the end: the empty last node takes the name and value, and
    // a fresh empty node is hung behind it to keep the end open.
    EXPECT_EQ(InsertKeyAttrObj(rows, &source, 1, nullptr), 0u);
    EXPECT_STREQ(tail->name, "X");
    ASSERT_NE(tail->next, nullptr);
    EXPECT_EQ(tail->next->name[0], '\0');
    // The heap nodes are freed one by one, the new end before the tail that points to it. The X
    // node behind A goes last; freeing along the whole chain would hit the two stack rows.
    std::free(tail->next);
    std::free(tail);
    std::free(rows[0].next);
}

TEST_F(RaidModel, ControllerValueTexts) {
    // The value is written to the stored field, and the row is the property whose text is then
    // read. One field can feed several rows.
    struct Case {
        const char *field, *value, *row, *text;
    };
    // Slot 0x85 is 0x80 plus 5: the number shown is 5, and the high bit turns the name to Embedded
    // and the length to Short. Speeds are a bit set listed from the fastest down, so 0x5 gives 6.0
    // and 1.5, while 0 shows 12.0. For haMode the top bit decides whether the low bits count:
    // 0x80000003 is Active/Passive, adding 0x4 makes it Active/Active, and a bare 0x3 is None.
    const Case cases[] = {
        {"slot", "0x85", "Name", "SARX-8 Shared RAID (Embedded)"},
        {"slot", "0x85", "PciSlot", "5"},
        {"slot", "0x85", "SlotLength", "Short"},
        {"slot", "0x05", "Name", "SARX-8 Shared RAID (PCI Slot 5)"},
        {"slot", "0x05", "SlotLength", "Long"},
        {"capableSpeeds", "0", "CapableSpeeds", "12.0 Gb/s"},
        {"capableSpeeds", "0x5", "CapableSpeeds", "6.0 Gb/s, 1.5 Gb/s"},
        {"haMode", "0x80000007", "HighAvailabilityMode", "Fault Tolerant(Active/Active)"},
        {"haMode", "0x80000003", "HighAvailabilityMode", "Fault Tolerant(Active/Passive)"},
        {"haMode", "0x3", "HighAvailabilityMode", "None"},
        {"haMode", "0x40000000", "HighAvailabilityMode", "Degraded"},
        {"patrolRead", "0x28", "PatrolReadMode", "Manual"},
        {"patrolRead", "0x28", "PatrolReadState", "Running"},
        {"patrolRead", "0x03", "PatrolReadMode", "Unknown"},
        {"loadBalance", "2", "LoadBalanceSetting", "Disabled"},
        {"loadBalance", "9", "LoadBalanceSetting", "Unknown"},
        {"ccMode", "2", "CheckConsistencyMode", "Stop On Error"},
        {"copybackMode", "2", "CopybackMode", "ON with SMART Error"},
        {"copybackMode", "4", "CopybackMode", "Unknown"},
        {"flags", "0x1180", "SecurityStatus", "Security Key Assigned"},
        {"flags", "0x1180", "PreservedCache", "Present"},
        {"flags", "0", "SecurityStatus", "Encryption Not Capable"},
        {"encryptionMode", "3", "EncryptionMode", "Supported with QKM Pending"},
        {"encryptionKeyId", "KEY-7", "EncryptionKeyIdentifier", "KEY-7"},
        {"spindownFlags", "0x83", "SpindownUnconfiguredDrives", "Enabled"},
        {"spindownFlags", "0x03", "SpindownHotspare", "Disabled"},
        {"persistentHotspare", "1", "PersistHotspare", "Enabled"},
        {"persistentHotspare", "2", "PersistHotspare", "Unknown"},
        {"learnMode", "3", "LearnMode", "Disabled"},
        {"status", "5", "Status", "Failed"},
        {"health", "3", "RollupStatus", "Warning"},
        {"sasAddress", "0", "SasAddress", "Not applicable"},
        {"busWidth", "4", "BusWidth", "Unknown"},
        {"slotType", "0xa8", "SlotType", "Unknown"},
        {"peerController", "", "PeerController", "N/A"},
    };
    // The writes stay in place from one case to the next, so a new case must not rely on a field
    // that an earlier one has changed. Each case queries the controller again.
    for (const Case &c : cases) {
        obj(4097, c.field, c.value);
        EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_CONTROLLERS, kCtrl1), c.row), c.text) << c.field << "=" << c.value;
    }
}

TEST_F(RaidModel, EnclosureItemAndDriverValueTexts) {
    const std::string fan = std::string("Fan.Embedded.1:") + kEnclosure;
    const std::string probe = std::string("TempSensor.Embedded.0:") + kEnclosure;
    const std::string battery = std::string("Battery.Integrated.1:") + kCtrl1;
    // The value is written by object id but read back by FQDD, so the two must name the same
    // object.
    struct Case {
        uint32_t oid;
        uint32_t index;
        std::string fqdd;
        const char *field, *value, *row, *text;
    };
    // The state codes share numbers, but each kind knows just its own: 13 is a temperature warning
    // for a probe and Unknown for a battery. A fan speed is a word for a small code (3 is Medium),
    // Unknown for 5, and a plain number with RPMS for 4200. The EMM firmware version is cut to its
    // first five characters, so "1.07.22" reads "1.07.".
    const Case cases[] = {
        {5121, RAID_OBJ_FANS, fan, "speed", "3", "Speed", "Medium"},
        {5121, RAID_OBJ_FANS, fan, "speed", "5", "Speed", "Unknown"},
        {5121, RAID_OBJ_FANS, fan, "speed", "4200", "Speed", "4200 RPMS"},
        {5121, RAID_OBJ_FANS, fan, "state", "9", "State", "Missing"},
        {5121, RAID_OBJ_FANS, fan, "state", "10", "State", "Unknown"}, // a battery's word, not a fan's
        {5633, RAID_OBJ_TEMPPROBES, probe, "reading", "-10", "ReadingDegreeCelsius", "-10 C"},
        {5633, RAID_OBJ_TEMPPROBES, probe, "state", "13", "State", "Over Warning Temperature"},
        {5633, RAID_OBJ_TEMPPROBES, probe, "state", "14", "State", "Under Warning Temperature"},
        {4113, RAID_OBJ_BATTERIES, battery, "state", "12", "State", "Low Power"},
        {4113, RAID_OBJ_BATTERIES, battery, "state", "13", "State", "Unknown"},
        {4113, RAID_OBJ_BATTERIES, battery, "predictedCapacity", "2", "PredictedCapacityStatus", "Failed"},
        {4113, RAID_OBJ_BATTERIES, battery, "predictedCapacity", "0", "PredictedCapacityStatus", "Unknown"},
        {5889, RAID_OBJ_PSUS, std::string("PSU.Embedded.0:") + kEnclosure, "state", "7", "State", "Degraded"},
        {5377, RAID_OBJ_EMMS, std::string("EMM.Slot.0:") + kEnclosure, "firmwareVersion", "1.07.22", "FirmwareVersion",
         "1.07."},
        {5377, RAID_OBJ_EMMS, std::string("EMM.Slot.0:") + kEnclosure, "state", "6", "State", "Failed"},
    };
    for (const Case &c : cases) {
        obj(c.oid, c.field, c.value);
        EXPECT_EQ(valueOf(rowsOf(c.index, c.fqdd), c.row), c.text) << c.field << "=" << c.value;
    }
    // The driver version of a controller: none shows the words for it.
    obj(4129, "driverVersion", "");
    // The driver is an object of its own, 4129, whose version appears as a row of the controller.
    // The search text stops before the padding of the value column.
    auto r = run({"raid", "get", std::string("controllers:") + kCtrl1, "-p", "DriverVersion"});
    EXPECT_NE(r.out.find("DriverVersion                    = Information Not Available"), std::string::npos);
}

TEST_F(RaidModel, DiskValueTexts) {
    // Bay 2 is object 4609 + 2 = 4611, the id written to below.
    const std::string disk = bay(2);
    struct Case {
        const char *field, *value, *row, *text;
    };
    // Sizes are divided by 2 to the 30th: 300000000000 gives 279.40, and the blank after GB
    // belongs to the text. The order of the security cases matters: attributes 0x7 makes the disk
    // Capable and stays set while the securityState codes are tried, and attributes 0 then shows
    // Not Capable although securityState still holds 3. A failover controller id of 77777 matches
    // no object and reads Unknown, while an active controller of 0 reads Not Applicable.
    const Case cases[] = {
        {"size", "300000000000", "Size", "279.40 GB "},
        {"raidUsed", "0", "UsedRaidDiskSpace", "0.00 GB "},
        {"state", "3", "State", "Foreign"},
        {"state", "4", "State", "Offline"},
        {"state", "5", "State", "Blocked"},
        {"state", "9", "State", "Removed"},
        {"state", "7", "State", "Unknown"},
        {"writeEndurance", "97", "RemainingRatedWriteEndurance", "97%"},
        {"writeEndurance", "255", "RemainingRatedWriteEndurance", "Not Applicable"},
        {"powerStatus", "2", "PowerStatus", "Transition"},
        {"formFactor", "3", "FormFactor", "3.5 Inch"},
        {"formFactor", "4", "FormFactor", "Unknown"},
        {"hotspare", "3", "Hotspare", "Unknown"},
        {"busProtocol", "0x30", "BusProtocol", "SAS"},
        {"busProtocol", "0", "BusProtocol", "Unknown"},
        {"attributes", "0x7", "MediaType", "SSD"},
        {"attributes", "0x7", "FailurePredicted", "YES"},
        {"attributes", "0x7", "SelfEncryptingDriveCapability", "Capable"},
        {"securityState", "2", "SecurityStatus", "Locked"},
        {"securityState", "4", "SecurityStatus", "Foreign"},
        {"securityState", "3", "SecurityStatus", "Unknown"},
        {"attributes", "0x0", "SecurityStatus", "Not Capable"},
        {"negotiatedSpeed", "1", "NegotiatedSpeed", "1.5 Gb/s"},
        {"capableSpeed", "3", "CapableSpeed", "Unknown"},
        {"foreignKeyId", "FK-1", "ForeignKeyIdentifier", "FK-1"},
        {"activeController", "0", "CurrentActiveController", "Not Applicable"},
        {"failoverController", "77777", "FailoverController", "Unknown"},
    };
    for (const Case &c : cases) {
        obj(4611, c.field, c.value);
        EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_PDISKS, disk), c.row), c.text) << c.field << "=" << c.value;
    }
    // Progress only while an operation runs.
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_PDISKS, disk), "Progress"), "<none>");
    // The active flag is what brings the Progress row into being; the operation code and the
    // percentage just fill in the texts.
    obj(4611, "operationActive", "1");
    obj(4611, "operation", "4");
    obj(4611, "progress", "37");
    Rows rows = rowsOf(RAID_OBJ_PDISKS, disk);
    EXPECT_EQ(valueOf(rows, "OperationState"), "Rebuilding");
    EXPECT_EQ(valueOf(rows, "Progress"), "37 %");
    // The operation is still flagged active here, so the text Not Applicable comes from the code
    // 0xff alone.
    obj(4611, "operation", "0xff");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_PDISKS, disk), "OperationState"), "Not Applicable");
    obj(4611, "operation", "6");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_PDISKS, disk), "OperationState"), "Copy Back");
}

TEST_F(RaidModel, VirtualDiskValueTexts) {
    struct Case {
        const char *field, *value, *row, *text;
    };
    // A layout is a single bit, so 0x6, with two bits set, matches none and is Unknown. Stripe
    // sizes double with each higher bit: 0x80 is 64K, and 0x8000, 256 times that, is 16MB; 0 is
    // Default and 0x10000 is past the end. One cachePolicy value feeds both the write and the read
    // row, and 0x41 in attributes sets two YES rows while leaving the media type Unknown.
    const Case cases[] = {
        {"layout", "0x800", "Layout", "Raid-10"},
        {"layout", "0x8000", "Layout", "concatRaid-1"},
        {"layout", "0x10000", "Layout", "ConcatRaid-5"},
        {"layout", "0x1000000", "Layout", "VendorRaid"},
        {"layout", "0x6", "Layout", "Unknown"},
        {"layout", "0", "Layout", "Unknown"},
        {"stripeSize", "0x80", "StripeSize", "64K"},
        {"stripeSize", "0", "StripeSize", "Default"},
        {"stripeSize", "0x8000", "StripeSize", "16MB"},
        {"stripeSize", "0x10000", "StripeSize", "Unknown"},
        {"state", "7", "State", "Degraded"},
        {"state", "6", "State", "Failed"},
        {"state", "1", "State", "Ready"},
        {"state", "3", "State", "Unknown"},
        {"cachePolicy", "0x14", "WritePolicy", "Force Write Back"},
        {"cachePolicy", "0x14", "ReadPolicy", "No Read Ahead"},
        {"cachePolicy", "0", "ReadPolicy", "Unknown"},
        {"diskCachePolicy", "0x300", "DiskCachePolicy", "Unknown"},
        {"protocol", "0x10", "AvailableProtocols", "SATA"},
        {"attributes", "0x41", "BadBlocksFound", "YES"},
        {"attributes", "0x41", "Secured", "YES"},
        {"attributes", "0x41", "MediaType", "Unknown"},
        {"attributes", "0x41", "EnhancedCache", "Not Applicable"},
        {"remainingRedundancy", "2", "RemainingRedundancy", "2"},
    };
    for (const Case &c : cases) {
        obj(4866, c.field, c.value);
        EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_VDISKS, kVd1), c.row), c.text) << c.field << "=" << c.value;
    }
    // Virtual disks name this row OperationalState and write "Not applicable" with a small a,
    // unlike physical disks. The code does not hide the progress; clearing the active flag below
    // does.
    obj(4866, "operation", "0xff");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_VDISKS, kVd1), "OperationalState"), "Not applicable");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_VDISKS, kVd1), "Progress"), "63 %");
    obj(4866, "operationActive", "0");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_VDISKS, kVd1), "Progress"), "<none>");
}

TEST_F(RaidModel, EnclosuresShowTheRowsOfTheirKind) {
    // The order of the names is compared too. An internal enclosure has a BayId and lacks the
    // position, port, service tag and redundant path rows that the external one below shows.
    const std::vector<std::string> internal = {"Status",   "RollupStatus", "Name",       "BayId",    "FirmwareVersion",
                                               "AssetTag", "AssetName",    "SasAddress", "SlotCount"};
    EXPECT_EQ(namesOf(rowsOf(RAID_OBJ_ENCLOSURES, kEnclosure)), internal);
    // An external enclosure of a second controller.
    const std::string external = std::string("Enclosure.External.0-0:") + kCtrl2;
    // Type 776 is 0x308, the enclosure code of the keys, and parent 4098 hangs the shelf under the
    // second controller. The health and SAS address are left unset on purpose for the checks on
    // RollupStatus and SasAddress below.
    for (auto [field, value] : std::vector<std::pair<const char *, const char *>>{{"type", "776"},
                                                                                  {"parent", "4098"},
                                                                                  {"fqdd", external.c_str()},
                                                                                  {"name", "Expansion Shelf"},
                                                                                  {"position", "1"},
                                                                                  {"connectedPort", "2"},
                                                                                  {"serviceTag", "SHELF07"},
                                                                                  {"redundantPath", "1"},
                                                                                  {"status", "3"}})
        obj(4354, field, value);
    Rows rows = rowsOf(RAID_OBJ_ENCLOSURES, external);
    EXPECT_EQ(namesOf(rows), (std::vector<std::string>{"Status", "RollupStatus", "Name", "EnclosurePosition",
                                                       "ConnectedPort", "FirmwareVersion", "ServiceTag", "AssetTag",
                                                       "AssetName", "RedundantPath", "SasAddress", "SlotCount"}));
    EXPECT_EQ(valueOf(rows, "Status"), "Warning");
    // The status written was 3, Warning, but no health was stored, so the two rows differ.
    EXPECT_EQ(valueOf(rows, "RollupStatus"), "Unknown");
    EXPECT_EQ(valueOf(rows, "RedundantPath"), "Present");
    EXPECT_EQ(valueOf(rows, "ConnectedPort"), "2");
    EXPECT_EQ(valueOf(rows, "SasAddress"), "Not applicable");
    obj(4354, "redundantPath", "2");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_ENCLOSURES, external), "RedundantPath"), "Unknown");
    // A plain listing shows both kinds together, one FQDD to a line.
    EXPECT_EQ(run({"raid", "get", "enclosures"}).out, std::string(kEnclosure) + "\n" + external + "\n");
}

TEST_F(RaidModel, VirtualAdaptersGrantTheirAccessToAVirtualDisk) {
    // Adapter 1 grants virtual disk 2 full access, adapter 2 no access, adapter 3 has no entry for it.
    Rows rows = rowsOf(RAID_OBJ_VDISKS, kVd2);
    // The number in the row name is the adapter's place among those listed, not its object id.
    EXPECT_EQ(valueOf(rows, "VirtualAdapter1AccessPolicy"), "Full Access");
    EXPECT_EQ(valueOf(rows, "VirtualAdapter2AccessPolicy"), "No Access");
    EXPECT_EQ(valueOf(rows, "VirtualAdapter3AccessPolicy"), "");
    // An access entry is a virtual disk's object id, a colon and a policy code. 4867 is this
    // virtual disk; code 4 shows as Full Access, and code 1, used below, as No Access.
    obj(6146, "access", "4867:4");
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_VDISKS, kVd2), "VirtualAdapter2AccessPolicy"), "Full Access");
    // With a filter only the adapters asked for get a row.
    auto r = request(RAID_OBJ_VDISKS);
    addFqdd(*r, kVd2);
    addFilter(*r, "VirtualAdapter2AccessPolicy");
    EXPECT_EQ(query(std::move(r)).rows[0], (Rows{{"VirtualAdapter2AccessPolicy", "Full Access"}}));
    // Hidden adapters and foreign object ids are passed over; at most 8 adapters count.
    obj(6145, "hidden", "1");
    // Adds ten adapters with ids 6160 to 6169, more than there is room for, so that the limit of 8
    // is reached.
    for (uint32_t i = 0; i < 10; ++i) {
        const uint32_t oid = 6160 + i;
        obj(oid, "type", "789");
        obj(oid, "parent", "4097");
        obj(oid, "fqdd", std::string(kCtrl1) + "-" + std::to_string(10 + i));
        obj(oid, "access", "4867:1");
    }
    // This is the foreign object id, 71736, which lies beyond the 16-bit range of the other
    // adapters' ids.
    obj(0x10000 + 6200, "type", "789");
    obj(0x10000 + 6200, "parent", "4097");
    obj(0x10000 + 6200, "fqdd", std::string(kCtrl1) + "-99");
    rows = rowsOf(RAID_OBJ_VDISKS, kVd2);
    std::vector<std::string> adapters;
    for (const auto &[name, value] : rows)
        if (name.rfind("VirtualAdapter", 0) == 0) adapters.push_back(name + "=" + value);
    // Hiding 6145 moves the others up a place: 6146, given full access above, is now number 1, and
    // 6147 and 6148 follow with empty texts. That leaves 8 - 3 = 5 places for the new adapters, so
    // numbers 4 to 8 read No Access and the remaining five do not appear.
    EXPECT_EQ(adapters, (std::vector<std::string>{
                            "VirtualAdapter1AccessPolicy=Full Access", "VirtualAdapter2AccessPolicy=",
                            "VirtualAdapter3AccessPolicy=", "VirtualAdapter4AccessPolicy=No Access",
                            "VirtualAdapter5AccessPolicy=No Access", "VirtualAdapter6AccessPolicy=No Access",
                            "VirtualAdapter7AccessPolicy=No Access", "VirtualAdapter8AccessPolicy=No Access"}));
    // No adapters: no rows, and the system log says so.
    for (uint32_t oid : {6145u, 6146u, 6147u, 6148u}) obj(oid, "type", "0");
    for (uint32_t i = 0; i < 10; ++i) obj(6160 + i, "type", "0");
    obj(0x10000 + 6200, "type", "0");
    rows = rowsOf(RAID_OBJ_VDISKS, kVd2);
    EXPECT_EQ(valueOf(rows, "VirtualAdapter1AccessPolicy"), "<none>");
    // The rest of the disk's rows are still filled in, so having no adapters does not end the
    // query.
    EXPECT_EQ(valueOf(rows, "CurrentActiveController"), kCtrl1);
}

} // namespace
} // namespace vtest
