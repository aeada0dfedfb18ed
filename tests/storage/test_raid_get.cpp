// raid get: every object type with and without properties in both views, the FQDD lists, reference keys and
// disk keys, the merges of the controller list, the no-objects messages, the grammar's errors and store failures.
#include <algorithm>
#include <sstream>

#include "raid_helpers.h"
#include "velmar_storage.h"

namespace vtest {
namespace {

// getline drops the newline it stops at, so text ending in a newline gives no extra empty element,
// while a blank line inside the text gives an empty string. Callers that look at l[0] therefore
// test for empty first.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The object keys a listing printed (lines that do not begin with a blank).
std::vector<std::string> keysOf(const std::string &text) {
    std::vector<std::string> out;
    // The test for empty must come first, since a blank line has no first character to look at.
    // Message lines start at column one as well, so they would be taken for keys; the tests use
    // this helper on listings expected to print keys and property rows alone.
    for (const std::string &l : lines(text))
        if (!l.empty() && l[0] != ' ') out.push_back(l);
    return out;
}

// Builds one property line as the command prints it: the name is padded to 32 columns and the
// value to 41, so a short row is 3 + 32 + 3 + 41 characters plus the newline, 80 in all. The
// trailing blanks are part of every comparison.
std::string row(const char *name, const std::string &value) {
    char line[256];
    // The widths are minimums, so a longer name or value pushes the line out and is not cut at its
    // column. Only the buffer cuts: beyond 255 characters the end of the line would go, its
    // newline included.
    std::snprintf(line, sizeof line, "   %-32s = %-41s\n", name, value.c_str());
    return line;
}

using RaidGet = RaidChassis;

// RaidGet is an alias of the fixture, which gives these tests their own suite name. Without -o and
// -p the listings here hold keys alone, so the number of lines is the number of objects and the
// first and last lines fix both ends of the order.
TEST_F(RaidGet, EveryTypeListsItsObjectsInBothViews) {
    struct Case {
        const char *type;
        size_t count;
        std::string first, last;
    };
    const Case cases[] = {
        {"controllers", 3, kCtrl1, std::string(kDisabled) + " (Disabled)"},
        {"batteries", 2, std::string("Battery.Integrated.1:") + kCtrl1, std::string("Battery.Integrated.1:") + kCtrl2},
        {"vdisks", 4, kVd0, std::string("Disk.Virtual.3:") + kCtrl1},
        {"pdisks", 25, bay(0), bay(24)},
        {"enclosures", 1, kEnclosure, kEnclosure},
        {"fans", 2, std::string("Fan.Embedded.1:") + kEnclosure, std::string("Fan.Embedded.2:") + kEnclosure},
        {"emms", 2, std::string("EMM.Slot.0:") + kEnclosure, std::string("EMM.Slot.1:") + kEnclosure},
        {"tempprobes", 2, std::string("TempSensor.Embedded.0:") + kEnclosure,
         std::string("TempSensor.Embedded.1:") + kEnclosure},
        {"psus", 2, std::string("PSU.Embedded.0:") + kEnclosure, std::string("PSU.Embedded.1:") + kEnclosure},
    };
    for (const Case &c : cases) {
        // The empty view stands for a command with no view flag, which must list the same objects
        // as -current.
        for (const char *view : {"", "-current", "-pending"}) {
            std::vector<std::string> words = {"raid", "get", c.type};
            // The flag is added only when there is one, because an empty string would reach the
            // command as a word of its own.
            if (*view) words.push_back(view);
            auto r = run(words);
            EXPECT_EQ(r.status, VELMAR_OK) << c.type << view;
            auto keys = lines(r.out);
            // The disabled controller has no pending view.
            const size_t count = std::string(view) == "-pending" && c.count == 3 ? 2 : c.count;
            // The count of 3 picks out the controllers row, the only case with that count; a new
            // case with three objects would wrongly be expected to lose one under -pending. This
            // has to be an ASSERT: it ends the test before front() and back() are called on an
            // empty list.
            ASSERT_EQ(keys.size(), count) << c.type << view << "\n" << r.out;
            EXPECT_EQ(keys.front(), c.first) << c.type << view;
            // Under -pending the controllers' last entry, the disabled one, is absent, so the
            // expected last key does not apply to that run. The other runs compare both ends.
            if (count == c.count) {
                EXPECT_EQ(keys.back(), c.last) << c.type << view;
            }
        }
    }
}

// The whole list of names is compared, so a property that is missing, added or moved fails the
// test. Only the names are checked here, not their values, and only for one object of each type
// and view.
TEST_F(RaidGet, PropertiesOfEveryTypeComeInTheirOrder) {
    struct Case {
        const char *type;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"controllers",
         {"Status",
          "RollupStatus",
          "Name",
          "PciSlot",
          "FirmwareVersion",
          "DriverVersion",
          "RebuildRate",
          "BgiRate",
          "CheckConsistencyRate",
          "ReconstructRate",
          "PatrolReadRate",
          "PatrolReadMode",
          "PatrolReadState",
          "CheckConsistencyMode",
          "LoadBalanceSetting",
          "CopybackMode",
          "PreservedCache",
          "CacheMemorySize",
          "PersistHotspare",
          "SpindownUnconfiguredDrives",
          "SpindownHotspare",
          "Timeintervalforspindown",
          "SecurityStatus",
          "EncryptionMode",
          "EncryptionKeyIdentifier",
          "SasAddress",
          "PciDeviceId",
          "PciSubdeviceId",
          "PciVendorId",
          "PciSubvendorId",
          "PciBus",
          "PciDevice",
          "PciFunction",
          "BusWidth",
          "SlotLength",
          "SlotType",
          "CapableSpeeds",
          "LearnMode",
          "HighAvailabilityMode",
          "PeerController"}},
        {"pdisks",
         {"Status",
          "RollupStatus",
          "Name",
          "State",
          "OperationState",
          "PowerStatus",
          "Size",
          "FailurePredicted",
          "SecurityStatus",
          "BusProtocol",
          "MediaType",
          "UsedRaidDiskSpace",
          "AvailableRaidDiskSpace",
          "Hotspare",
          "Manufacturer",
          "ProductId",
          "Revision",
          "SerialNumber",
          "PartNumber",
          "NegotiatedSpeed",
          "CapableSpeed",
          "ManufacturedDay",
          "ManufacturedWeek",
          "ManufacturedYear",
          "SasAddress",
          "FormFactor",
          "CurrentActiveController",
          "FailoverController",
          "SelfEncryptingDriveCapability",
          "ForeignKeyIdentifier",
          "RemainingRatedWriteEndurance"}},
        {"batteries", {"Name", "Status", "State", "PredictedCapacityStatus"}},
        {"enclosures",
         {"Status", "RollupStatus", "Name", "BayId", "FirmwareVersion", "AssetTag", "AssetName", "SasAddress",
          "SlotCount"}},
        {"fans", {"FanOperationalStatus", "State", "Name", "Speed"}},
        {"emms", {"Status", "State", "Name", "PartNumber", "FirmwareVersion"}},
        {"tempprobes",
         {"Status", "State", "Name", "ReadingDegreeCelsius", "MinimumWarningThreshold", "MaximumWarningThreshold",
          "MinimumFailureThreshold", "MaximumFailureThreshold"}},
        {"psus", {"Status", "State", "Name", "PartNumber"}},
        {"vdisks",
         {"Status",
          "Name",
          "RollupStatus",
          "State",
          "SpanDepth",
          "OperationalState",
          "Layout",
          "Size",
          "AvailableProtocols",
          "MediaType",
          "ReadPolicy",
          "WritePolicy",
          "StripeSize",
          "DiskCachePolicy",
          "BadBlocksFound",
          "Secured",
          "RemainingRedundancy",
          "EnhancedCache",
          "VirtualAdapter1AccessPolicy",
          "VirtualAdapter2AccessPolicy",
          "VirtualAdapter3AccessPolicy",
          "VirtualAdapter4AccessPolicy",
          "CurrentActiveController",
          "FailoverController"}},
    };
    for (const Case &c : cases) {
        for (const char *view : {"-current", "-pending"}) {
            auto r = run({"raid", "get", c.type, "-o", view});
            EXPECT_EQ(r.status, VELMAR_OK);
            std::vector<std::string> names;
            for (const std::string &l : lines(r.out)) {
                // Key lines before the first property row are passed over, and the first line
                // after the rows that is not a property row ends the loop. The names thus come
                // from a single object, the first one that printed properties.
                if (l.empty() || l[0] != ' ') {
                    if (!names.empty()) break;
                    continue;
                }
                // A name starts after three blanks and runs to the next blank. For "   Status ..."
                // the search from 3 stops at 9, which gives a length of 6. This holds as long as
                // property names contain no blanks.
                names.push_back(l.substr(3, l.find(' ', 3) - 3));
            }
            EXPECT_EQ(names, c.names) << c.type << view;
        }
    }
}

// These listings use neither a view flag nor a -p filter, so they cover every property with its
// value and layout in the default view. The golden name is made from the type, for example
// raid_get_pdisks_o.
TEST_F(RaidGet, TheFullListingsMatchTheirGoldenFiles) {
    for (const char *type : {"pdisks", "controllers", "vdisks"}) {
        auto r = run({"raid", "get", type, "-o"});
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, storageGolden(std::string("raid_get_") + type + "_o", r.out)) << type;
    }
}

// A field with the prefix "p." holds the value for the pending view only, and "views" names the
// views an object exists in. Objects 4865 to 4868 are virtual disks 0 to 3, so the current view
// must show disks 0, 1 and 2 and the pending view disks 0, 1 and 3.
TEST_F(RaidGet, ThePendingViewShowsPendingChangesAndObjects) {
    obj(4866, "p.name", "Data-R5b");
    obj(4868, "views", "P"); // created, not yet committed
    obj(4867, "views", "C"); // deleted in the pending view
    auto current = run({"raid", "get", "vdisks", "-o", "-p", "Name"});
    EXPECT_EQ(current.out, std::string(kVd0) + "\n" + row("Name", "OS-Mirror") + kVd1 + "\n" + row("Name", "Data-R5") +
                               kVd2 + "\n" + row("Name", "Archive-R10"));
    auto pending = run({"raid", "get", "vdisks", "-pending", "-o", "-p", "Name"});
    EXPECT_EQ(pending.out, std::string(kVd0) + "\n" + row("Name", "OS-Mirror") + kVd1 + "\n" + row("Name", "Data-R5b") +
                               "Disk.Virtual.3:" + kCtrl1 + "\n" + row("Name", "Fast-SSD"));
    // A pending disk membership: bay 16 joins virtual disk 2 in the pending view only.
    obj(4625, "p.parent", "4353,4867");
    // Virtual disk 2 was taken out of the pending view above. It has to be in both views again,
    // since the same key is now used to ask for its disks in each of them. Object 4625 is bay 16,
    // as bay 0 is object 4609.
    obj(4867, "views", "CP");
    EXPECT_EQ(keysOf(run({"raid", "get", "pdisks", std::string("-vdkey:") + kVd2}).out),
              (std::vector<std::string>{bay(8), bay(9), bay(10), bay(11)}));
    EXPECT_EQ(keysOf(run({"raid", "get", "pdisks", "-pending", std::string("-vdkey:") + kVd2}).out),
              (std::vector<std::string>{bay(8), bay(9), bay(10), bay(11), bay(16)}));
}

// The changes are made through the separate velmar-sim program, so this also shows that raid get
// reads what that program stored. State 7 must print as Degraded and health 3 as Warning.
TEST_F(RaidGet, StatesAreSetWithVelmarSim) {
    auto set = runProgram("velmar-sim", {"set", "fact", "smilobj", "4866", "state", "7"});
    EXPECT_EQ(set.out, "");
    runProgram("velmar-sim", {"set", "fact", "smilobj", "4866", "health", "3"});
    auto r = run({"raid", "get", std::string("vdisks:") + kVd1, "-p", "Status,State"});
    EXPECT_EQ(r.out, std::string(kVd1) + "\n" + row("Status", "Warning") + row("State", "Degraded"));
    // No health was set on the root here; the Warning comes up from the one virtual disk changed
    // above.
    EXPECT_EQ(run({"raid", "get", "status"}).out, "Storage Root Node Status : Warning\n");
}

// Names are matched in any case but printed in the property's own spelling. An unknown name does
// not fail the command: it is reported once, after the whole listing, and not once for each
// controller. The disabled controller keeps its key line but has no rows in such a listing.
TEST_F(RaidGet, PropertyFiltersMatchWithoutRegardToCaseAndReportUnknownNames) {
    auto r = run({"raid", "get", "controllers", "-o", "-p", "name,FIRMWAREVERSION,Bogus"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string one = row("Name", "SARX-8 Shared RAID (Embedded)") + row("FirmwareVersion", "23.14.06.0013");
    EXPECT_EQ(r.out, std::string(kCtrl1) + "\n" + one + kCtrl2 + "\n" + one + kDisabled + " (Disabled)\n" +
                         "Error : Invalid Property Name      = Bogus\n");
    // The driver version joins at the end under a filter, and is no invalid name.
    auto d = run({"raid", "get", "controllers", "-o", "-p", "DriverVersion,Name"});
    // The request names DriverVersion first, yet Name is printed first, so the rows do not follow
    // the order of the -p list. Without a filter DriverVersion stands further up, right after
    // FirmwareVersion.
    const std::string two = row("Name", "SARX-8 Shared RAID (Embedded)") + row("DriverVersion", "6.904.10.00");
    EXPECT_EQ(d.out, std::string(kCtrl1) + "\n" + two + kCtrl2 + "\n" + two + kDisabled + " (Disabled)\n");
    // Status asks for the fan's FanOperationalStatus.
    auto f = run({"raid", "get", "fans", "-o", "-p", "Status"});
    // The requested word and the printed label differ here, and no invalid property line may
    // follow, so the request must count as matched.
    EXPECT_EQ(f.out, "Fan.Embedded.1:" + std::string(kEnclosure) + "\n" + row("FanOperationalStatus", "Ok") +
                         "Fan.Embedded.2:" + kEnclosure + "\n" + row("FanOperationalStatus", "Ok"));
}

// An unknown FQDD in the middle of the list must not stop the ones after it: bay 5 is still
// printed, and the status stays VELMAR_OK even though an error text ends the output.
TEST_F(RaidGet, FqddListsKeepTheirOrderAndListInvalidFqddsLast) {
    auto r = run({"raid", "get", "pdisks:" + bay(3) + ",Disk.Bay.99:Nowhere," + bay(5), "-p", "State"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, bay(3) + "\n" + row("State", "Online") + bay(5) + "\n" + row("State", "Online") +
                         "\nInvalid Keys/objects: \nDisk.Bay.99:Nowhere\n"
                         "ERROR : STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD). \n");
    // An object of another type is an invalid FQDD of this one; the disabled controller asked for by name takes
    // the place of its invalid item, with its own rows.
    auto c = run({"raid", "get", std::string("controllers:") + kVd0 + "," + kDisabled + "," + kCtrl2});
    // The end of the expected text is cut from the output itself, starting at the first "Status =
    // Ok" row. The disabled controller's Status is Unknown and the leading blanks keep
    // RollupStatus from matching, so that row belongs to the second controller. This comparison
    // therefore fixes only the text up to that row; the two checks below look into the rest.
    EXPECT_EQ(c.out, std::string(kDisabled) + " (Disabled)\n" + row("Status", "Unknown") +
                         row("RollupStatus", "Unknown") + row("Name", "SARX-E External RAID (PCI Slot 5)") +
                         row("PciSlot", "5") + kCtrl2 + "\n" + c.out.substr(c.out.find(row("Status", "Ok"))));
    EXPECT_NE(c.out.find("\nInvalid Keys/objects: \n" + std::string(kVd0) + "\nERROR : STOR0110"), std::string::npos);
    // Nothing was filtered, so the driver version must be among the rows of a controller asked for
    // by its FQDD too.
    EXPECT_NE(c.out.find(row("DriverVersion", "6.904.10.00")), std::string::npos);
}

// The batteries follow the order of the reference keys, so the second controller's battery comes
// first. The key in the middle gives no objects and is listed at the end with STOR0111, where a
// bad FQDD in the object list gets STOR0110.
TEST_F(RaidGet, ReferenceKeysListTheObjectsBelowThemInOrder) {
    auto r = run({"raid", "get", "batteries", "--refkey",
                  std::string(kCtrl2) + ",Battery.Integrated.1:" + kCtrl1 + "," + kCtrl1});
    // A reference key that names no kind is looked up as the requested type, which has no batteries below it.
    EXPECT_EQ(r.out, "Battery.Integrated.1:" + std::string(kCtrl2) + "\nBattery.Integrated.1:" + kCtrl1 +
                         "\n\nInvalid Keys/objects: \nBattery.Integrated.1:" + kCtrl1 +
                         "\nERROR : STOR0111 : Invalid reference key. \n");
    // Disks below a virtual disk and below the enclosure, with properties.
    auto d = run({"raid", "get", "pdisks", "--refkey", kVd0, "-o", "-p", "Size"});
    EXPECT_EQ(d.out, bay(0) + "\n" + row("Size", "279.40 GB ") + bay(1) + "\n" + row("Size", "279.40 GB "));
    // The enclosure gives all 25 disks, those that belong to virtual disks included, so a disk can
    // be found below more than one parent.
    EXPECT_EQ(keysOf(run({"raid", "get", "pdisks", "--refkey", kEnclosure}).out).size(), 25u);
}

TEST_F(RaidGet, DiskKeysListTheDisksOfAVirtualDiskAndTheVirtualDisksOfADisk) {
    EXPECT_EQ(run({"raid", "get", "vdisks", "-pdkey:" + bay(4)}).out, std::string(kVd1) + "\n");
    EXPECT_EQ(run({"raid", "get", "pdisks", std::string("-vdkey:") + kVd0}).out, bay(0) + "\n" + bay(1) + "\n");
    // A disk that serves no virtual disk; the FQDD of another kind of object.
    auto none = run({"raid", "get", "vdisks", "-pdkey:" + bay(16)});
    // A disk key that leads to no objects is not an error: the status is VELMAR_OK and the text is
    // the same no-objects message that an empty listing of the type prints.
    EXPECT_EQ(none.status, VELMAR_OK);
    EXPECT_EQ(none.out, "STOR0104 : No virtual disks are displayed.\n");
    auto wrong = run({"raid", "get", "pdisks", "-vdkey:" + bay(0)});
    EXPECT_EQ(wrong.status, VELMAR_OK);
    // A disk key of the wrong kind prints this one line only, without the "Invalid Keys/objects"
    // heading and the "ERROR :" prefix that a bad item in an FQDD list gets.
    EXPECT_EQ(wrong.out, "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).\n");
    // -p list and disk key in either order.
    auto a = run({"raid", "get", "vdisks", "-o", "-p", "Layout", "-pdkey:" + bay(8)});
    auto b = run({"raid", "get", "vdisks", "-o", "-pdkey:" + bay(8), "-p", "Layout"});
    EXPECT_EQ(a.out, std::string(kVd2) + "\n" + row("Layout", "Raid-10"));
    EXPECT_EQ(b.out, a.out);
}

// Each case names the objects to take away and the exact text expected, in which the line break
// and the indent of the longer messages count. Two controllers are enough for STOR0101, although
// the listing of all controllers has a third, disabled entry: that entry alone does not keep the
// message away.
TEST_F(RaidGet, TypesWithoutObjectsPrintTheirMessage) {
    struct Case {
        const char *type;
        std::vector<uint32_t> oids;
        const char *message;
    };
    const Case cases[] = {
        {"controllers", {4097, 4098}, "STOR0101 : No RAID controller is displayed."},
        {"batteries", {4113, 4114}, "STOR0102 : No batteries are displayed."},
        {"vdisks", {4865, 4866, 4867, 4868}, "STOR0104 : No virtual disks are displayed."},
        {"enclosures", {4353}, "STOR0105 : No enclosures are displayed."},
        {"fans",
         {5121, 5122},
         "STOR0106 : Fans are not connected to enclosures or data about\n       fans is unavailable."},
        {"emms",
         {5377, 5378},
         "STOR0107 : EMMs are not connected to enclosures or data about\n       EMMs is unavailable."},
        {"tempprobes",
         {5633, 5634},
         "STOR0108 : Temperature probes are not connected to enclosures\n       or data about temperature is "
         "unavailable."},
        {"psus",
         {5889, 5890},
         "STOR0109 : Power supply unit is not connected to the enclosure\n      or data about power supply unit is "
         "unavailable."},
    };
    // The changes are not undone between cases, so later types are listed with the objects of the
    // earlier ones already gone. By the time the fans are tried, the controllers and the enclosure
    // are out of sight too.
    for (const Case &c : cases) {
        // Hidden objects and unmanaged objects are left out alike.
        obj(c.oids[0], "hidden", "1");
        // The first object is hidden and the others are made unmanaged, so both ways are mixed
        // within one type: of the virtual disks, 4865 is hidden and 4866 to 4868 are unmanaged.
        // The enclosures have a single object, so this loop does nothing for them.
        for (size_t i = 1; i < c.oids.size(); ++i) obj(c.oids[i], "managed", "0");
        auto r = run({"raid", "get", c.type, "-o"});
        EXPECT_EQ(r.status, VELMAR_OK) << c.type;
        EXPECT_EQ(r.out, std::string(c.message) + "\n") << c.type;
    }
    // The disks have consecutive numbers, 4609 for bay 0 to 4633 for bay 24, so a loop replaces a
    // list of numbers.
    for (int i = 0; i < 25; ++i) obj(4609 + i, "hidden", "1");
    EXPECT_EQ(run({"raid", "get", "pdisks"}).out, "STOR0103 : No physical disks are displayed.\n");
}

TEST_F(RaidGet, GrammarErrorsPrintTheSyntaxMessageAndTheirReason) {
    struct Case {
        std::vector<std::string> words;
        std::string reason; // printed after the syntax message; none: the syntax message alone
        // The default lets a case leave the status out, as all of those below do. Each is expected
        // to fail as a syntax error, whatever reason it prints.
        VelmarStatus status = VELMAR_ERR_SYNTAX;
    };
    // Eleven names are one more than the ten that -p takes. The long strings below likewise stand
    // one over their limits: 257 characters for an FQDD and 33 for a property name.
    const std::string eleven = "a,b,c,d,e,f,g,h,i,j,k";
    // The position in the blank item message counts from zero: in "bay 0,,bay 1" the empty item is
    // number 1. A comma at the end has a message of its own. An empty -pdkey: adds just a blank
    // line, and the last four cases add nothing at all.
    const Case cases[] = {
        {{"raid", "get", "vdisks", "-pending", "-current"}, "-pending and -current cannot be combined!!\n"},
        {{"raid", "get", "vdisks", "-current", "-pending"}, "-pending and -current cannot be combined!!\n"},
        {{"raid", "get", "pdisks:" + bay(0) + ",," + bay(1)}, "Blank attribute at index 1 is not supported\n"},
        {{"raid", "get", "pdisks:" + bay(0) + ","}, "attribute name expected!!\n"},
        {{"raid", "get", "pdisks:"}, "No FQDD's mentioned!!\n"},
        {{"raid", "get", "pdisks:" + std::string(257, 'x')},
         "Exceeded Max(256) String length of attribute's allowed\n"},
        {{"raid", "get", "pdisks", "-o", "-p", eleven}, "Exceeded max(10) no. of attributes allowed\n"},
        {{"raid", "get", "pdisks", "-o", "-p", std::string(33, 'n')},
         "Exceeded Max(32) String length of attribute's allowed\n"},
        {{"raid", "get", "pdisks", "-o", "-o"}, "-o is repeated\n"},
        {{"raid", "get", "pdisks:" + bay(0), "-o"}, "-o is not supported if FQDD filter is supplied!!\n"},
        {{"raid", "get", "pdisks", "-p", "Name", "-p", "Size"}, "-p is repeated\n"},
        {{"raid", "get", "pdisks", "--refkey", kVd0, "--refkey", kVd1}, "--refkey is repeated\n"},
        {{"raid", "get", "pdisks:" + bay(0), "--refkey", kVd0},
         "--refkey is not requeried as FQDD is already mentioned!!\n"},
        {{"raid", "get", "pdisks", "-p", "-o"}, "Invalid syntax!!\n"},
        {{"raid", "get", "pdisks", "-o", "Name"}, "-o flag does not require any value!!\n"},
        {{"raid", "get", "pdisks", "Name"}, "need -o -p or --refkey!!\n"},
        {{"raid", "get", "pdisks", "-o", "-p"}, "-p and --refkey requires value!!\n"},
        {{"raid", "get", "pdisks", "--refkey"}, "-p and --refkey requires value!!\n"},
        {{"raid", "get", "pdisks", "-pdkey:" + bay(0)},
         "Invalid Object type mentioned. -pdkey is valid only with vdisks\n"},
        {{"raid", "get", "vdisks", std::string("-vdkey:") + kVd0},
         "Invalid Object type mentioned. -vdkey is valid only with pdisks\n"},
        {{"raid", "get", "vdisks:" + std::string(kVd0), "-pdkey:" + bay(0)},
         "-pdkey cannot be used with FQDD which is already mentioned!!\n"},
        {{"raid", "get", "vdisks", "--refkey", kCtrl1, "-pdkey:" + bay(0)}, "-pdkey cannot be used with --refkey!!\n"},
        {{"raid", "get", "pdisks", "--refkey", kCtrl1, std::string("-vdkey:") + kVd0},
         "-vdkey cannot be used with --refkey!!\n"},
        {{"raid", "get", "vdisks", "-pdkey:"}, "\n"},
        {{"raid", "get", "pdisksx"}, ""},
        {{"raid", "get"}, ""},
        {{"raid", "set"}, ""},
        {{"raid"}, ""},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words.back();
        // The whole output is compared, so a rejected command must print no part of a listing
        // before or after the syntax message.
        EXPECT_EQ(r.out, kSyntax + c.reason) << c.words.back();
    }
    // Four FQDDs are accepted although the help says three.
    auto four = run({"raid", "get", "pdisks:" + bay(0) + "," + bay(1) + "," + bay(2) + "," + bay(3), "-p", "State"});
    EXPECT_EQ(four.status, VELMAR_OK);
    EXPECT_EQ(keysOf(four.out).size(), 4u);
}

// The two kinds of unknown word are reported in different places. For an operation the detail line
// is part of the output; for a type the output has only the general line, and the detail goes to
// the syslog journal.
TEST_F(RaidGet, WordsThatNameNoOperationOrTypeAreInvalidSubcommands) {
    auto op = run({"raid", "frobnicate"});
    EXPECT_EQ(op.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(op.out, "VelmarRaidInfo() Unknown raid operation frobnicate\nInvalid subcommand specified.\n");
    auto type = run({"raid", "get", "widgets"});
    EXPECT_EQ(type.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(type.out, "Invalid subcommand specified.\n");
    bool logged = false;
    // The search covers every entry of the journal, so other entries before or after the wanted
    // one do not matter.
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text.find("VelmarRaidInfo() Unknown raid get operation widgets") != std::string::npos;
    EXPECT_TRUE(logged);
    // The operation and type words are matched by prefix; set before get is optional.
    const std::string listing = run({"raid", "get", "batteries"}).out;
    // The three spellings are compared with the plain listing rather than with fixed text, so they
    // must give the very same output.
    EXPECT_EQ(run({"raid", "getfoo", "batteries"}).out, listing);
    // "set" is passed over only because "get" follows it; "raid set" alone is a syntax error in
    // the grammar cases above. The upper-case type shows that case does not matter for it.
    EXPECT_EQ(run({"raid", "set", "get", "BATTERIES"}).out, listing);
}

// This test runs on the Chassis fixture instead of RaidGet, and the command is refused as a whole.
// Its text has an "ERROR: " prefix and its status is VELMAR_ERR_NOT_SUPPORTED, which sets it apart
// from an unknown type on a chassis that has raid.
TEST_F(Chassis, RaidExistsOnTheSharedStorageChassisOnly) {
    auto blade = run({"raid", "get", "controllers"});
    EXPECT_EQ(blade.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(blade.out, "ERROR: Invalid subcommand specified.\n");
}

// The last argument of setFault limits the fault to one call, so it has to be set again before
// each run that should fail. The battery check at the end relies on this: the fault takes the
// first battery and the second is still listed.
TEST_F(RaidGet, StoreFailuresReportTheStoreText) {
    ASSERT_TRUE(sim::setFault("SMILListChildKeysByOIDAndType", PLAT_SMIL_ERR_DISCONNECTED, 1));
    auto r = run({"raid", "get", "pdisks"});
    EXPECT_EQ(r.status, VELMAR_ERR_REQUEST_FAILED);
    EXPECT_EQ(r.out, "Data manager Disconnected\n");
    // This status has no text of its own, so the general message must be printed in place of a
    // specific one.
    ASSERT_TRUE(sim::setFault("SMILListChildKeysByOIDAndType", 0x4242, 1));
    EXPECT_EQ(run({"raid", "get", "fans"}).out, "Unknown Error Occured\n");
    // A listing under a disk key passes the store's status on; the query prints no text for it.
    ASSERT_TRUE(sim::setFault("SMILListChildKeysByKeyAndType", PLAT_SMIL_ERR_NOT_READY, 1));
    auto disk = run({"raid", "get", "pdisks", std::string("-vdkey:") + kVd0});
    EXPECT_EQ(disk.status, VELMAR_ERR_REQUEST_FAILED);
    // The failure shows in the status alone; the output is a single newline.
    EXPECT_EQ(disk.out, "\n");
    // An object that cannot be fetched is left out of a listing.
    ASSERT_TRUE(sim::setFault("SMILGetObjByKeyEx", PLAT_SMIL_ERR_NO_OBJECT, 1));
    // The command prints keys only, yet it still fetches each object, or the failed fetch could
    // not remove the first battery from the list.
    EXPECT_EQ(keysOf(run({"raid", "get", "batteries"}).out),
              (std::vector<std::string>{std::string("Battery.Integrated.1:") + kCtrl2}));
}

// The steps build on each other: every obj() call changes what the later checks see, so their
// order matters. The root is object 2, and bay 3 is object 4612, that is 4609 + 3.
TEST_F(RaidGet, StatusAndTheModuleReportShowTheStorageRootsHealth) {
    auto r = run({"raid", "get", "status", "-o"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Storage Root Node Status : OK\n");
    char health[VELMAR_STORAGE_HEALTH_SIZE] = "";
    // The return value tells whether there is a storage root, not whether it is healthy. It stays
    // 1 through the Warning and host-off steps below and becomes 0 only once the root is gone.
    EXPECT_EQ(GetStorageGlobalHealthStatus(health), 1);
    EXPECT_STREQ(health, "OK");
    // The root without a health of its own reports the worst health of the storage objects.
    obj(4612, "state", "6");
    obj(4612, "health", "4");
    EXPECT_EQ(run({"raid", "get", "status"}).out, "Storage Root Node Status : Critical\n");
    // State and health are separate fields: state 6 gives the disk's State row as Failed, while
    // health 4 is what turns the root Critical.
    EXPECT_EQ(valueOf(rowsOf(RAID_OBJ_PDISKS, bay(3)), "State"), "Failed");
    EXPECT_NE(run({"getmodinfo", "-m", "storage"}).out.find("Critical"), std::string::npos);
    obj(4612, "health", "3");
    // The buffer is cleared first, so the text found afterwards must have been written by this
    // call.
    std::memset(health, 0, sizeof health);
    EXPECT_EQ(GetStorageGlobalHealthStatus(health), 1);
    EXPECT_STREQ(health, "Warning");
    // Its own health wins; with the storage host off the buffer stays as the caller left it.
    obj(2, "health", "2");
    // Bay 3 still has health 3 at this point, so OK can only come from the root's own value.
    EXPECT_EQ(run({"raid", "get", "status"}).out, "Storage Root Node Status : OK\n");
    obj(2, "storageStatus", "0");
    // The marker is a text no health value prints, which makes an untouched buffer easy to tell
    // from one that was written again.
    std::strcpy(health, "kept");
    EXPECT_EQ(GetStorageGlobalHealthStatus(health), 1);
    EXPECT_STREQ(health, "kept");
    // The raid command does not follow the module report here: with the host off it still prints
    // the root's health.
    EXPECT_EQ(run({"raid", "get", "status"}).out, "Storage Root Node Status : OK\n");
    // Without a storage root nothing is printed and the module report sees no storage.
    obj(2, "type", "0");
    EXPECT_EQ(GetStorageGlobalHealthStatus(health), 0);
    // A missing root is no error for the command: the status is VELMAR_OK and the output is empty,
    // without even a no-objects message.
    auto none = run({"raid", "get", "status"});
    EXPECT_EQ(none.status, VELMAR_OK);
    EXPECT_EQ(none.out, "");
}

} // namespace
} // namespace vtest
