// fwupdate update-package components: privilege and power rules, lookup by FQDD and type, update options,
// single status and the sorted listing.
#include <filesystem>

#include "blade_mgr.h"
#include "fwupdate_fixture.h"
#include "power_state.h"
#include "velmar_fwupdate.h"

using namespace vtest;

namespace {

const std::vector<std::string> kTftp = {"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", "pkg.hxp"};
// The text before the first hyphen is the component type and the rest is the FQDD. Both must
// agree: an enclosure's FQDD behind sarx- is refused as an invalid module.
const std::string kSarx = "sarx-RAID.ChassisIntegrated.1-1";
const std::string kExpander = "expander-Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1";
const std::string kHdd0 = "hdd-Disk.Bay.0:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1";
const std::string kHdd1 = "hdd-Disk.Bay.1:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1";

// The base list is taken by value, so the append changes a copy and the shared constant stays as
// it is for the next call.
std::vector<std::string> with(std::vector<std::string> base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
}

} // namespace

TEST_F(FwStorage, ListingSortsComponentsByFqddWithinEachType) {
    auto r = run({"fwupdate", "-s", "-m", "all"});
    EXPECT_EQ(r.status, VELMAR_OK);
    const std::string ready = "Ready for firmware update";
    const std::string want = line("zhc-active", ready) + line("zhc-standby", ready) + line("iominf-1", ready) +
                             line("main-board", ready) + line(kSarx, ready) + line("sarx-RAID.ChassisSlot.5-1", ready) +
                             line(kExpander, ready) + line(kHdd0, ready) + line(kHdd1, ready);
    EXPECT_EQ(r.out, want);
    // A name of 68 characters and more is printed whole, then one blank.
    const std::string fqdd = "Disk.Bay.0:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1:Extra";
    // Index 5 is the disk that kHdd0 names. The new FQDD has 66 characters, so with hdd- in front
    // the name has 70, past the limit of 68 where padding ends.
    sim::setFact("hxp", "5", "fqdd", fqdd);
    EXPECT_NE(run({"fwupdate", "-s", "-m", "all"}).out.find("\nhdd-" + fqdd + " " + ready + "\n"), std::string::npos);
}

TEST_F(FwStorage, UpdatesGoByComponentIndexWithTheirOption) {
    auto sarx = run(with(kTftp, {"-m", kSarx}));
    EXPECT_EQ(sarx.status, VELMAR_OK);
    EXPECT_EQ(sarx.out, kInitiated + "\n");
    EXPECT_EQ(fwJournal().back(), "package update 3|tftp://192.168.0.10/pkg.hxp mode=2 option=4");
    // The status of one component follows the update over the clock.
    EXPECT_EQ(run({"fwupdate", "-s", "-m", kSarx}).out, "File transfer in progress\n");
    // Each advance adds to the last one: verification shows at 20000 ms, writing at 30000 ms and
    // completion at 90000 ms after the start.
    sim::advanceClock(20000);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", kSarx}).out, "Verifying firmware image\n");
    sim::advanceClock(10000);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", kSarx}).out, "Firmware update in progress. Please wait...\n");
    // The disk is idle itself, but the SARX is still being written, and a running package update
    // refuses one for another component too.
    auto busy = run(with(kTftp, {"-m", kHdd0}));
    EXPECT_EQ(busy.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(busy.out, "Unable to perform requested operation.\n\n");
    sim::advanceClock(60000);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", kSarx}).out, "Firmware update completed.\n");
    // Several disks in one update.
    ASSERT_EQ(run(with(kTftp, {"-m", kHdd0, "-m", kHdd1})).status, VELMAR_OK);
    EXPECT_EQ(fwJournal().back(), "package update 5 6|tftp://192.168.0.10/pkg.hxp mode=2 option=4");
    // A disk update has to be over before the next one starts, or the factory update would be
    // refused as busy. 100000 ms is past the 90000 ms that the first update took.
    sim::advanceClock(100000);
    // A factory update of a SARX by FTP: the credentials travel separately and are not recorded.
    auto factory = run(
        {"fwupdate", "-f", "192.168.0.10", "ftpuser7", "Pa55-w0rd!", "-d", "pkg.hxp", "-m", kSarx, "-x", "factory"});
    EXPECT_EQ(factory.status, VELMAR_OK);
    EXPECT_EQ(fwJournal().back(), "package update 3|ftp://192.168.0.10/pkg.hxp mode=2 option=13 credentials=given");
}

TEST_F(FwStorage, ComponentValuesAreCheckedAgainstTheirType) {
    // The FQDD belongs to an enclosure but stands behind the sarx prefix, so the lookup by type
    // and FQDD finds no match.
    auto wrongType = run(with(kTftp, {"-m", "sarx-Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1"}));
    EXPECT_EQ(wrongType.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(wrongType.out, "Invalid module specified: sarx-Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1.\n");
    auto unknown = run(with(kTftp, {"-m", "hdd-Disk.Bay.9"}));
    EXPECT_EQ(unknown.out, "Invalid module specified: hdd-Disk.Bay.9.\n");
    // Both values are valid alone. Different types in one command are a module list error, while
    // the two disks of one type were accepted together.
    auto mixed = run(with(kTftp, {"-m", kSarx, "-m", kHdd0}));
    EXPECT_EQ(mixed.status, VELMAR_ERR_MODULE_LIST);
    EXPECT_EQ(mixed.out, kSyntax);
    // The value is 214 characters with its prefix, and the message must repeat it uncut.
    auto longName = run(with(kTftp, {"-m", "hdd-" + std::string(210, 'D')}));
    EXPECT_EQ(longName.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(longName.out, "Invalid module specified: hdd-" + std::string(210, 'D') + ".\n");
    EXPECT_EQ(run(with(kTftp, {"-m", "main-board", "-m", "main-board"})).status, VELMAR_ERR_MODULE_LIST);
    // The same -o is accepted for the main board, where it lets the update start although servers
    // are on.
    auto forceOff = run(with(kTftp, {"-o", "-m", kSarx}));
    EXPECT_EQ(forceOff.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(forceOff.out, "ERROR: The -o option is not supported with the module.\n");
    // The factory option is taken for a SARX but not for an expander. This refusal carries the
    // ERROR: prefix, which the plain lookup failures above do not have.
    auto factoryDisk = run(with(kTftp, {"-m", kExpander, "-x", "factory"}));
    EXPECT_EQ(factoryDisk.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(factoryDisk.out, "ERROR: Invalid module specified: " + kExpander + ".\n");
    auto cancel = run({"fwupdate", "-c", "-m", kHdd0});
    EXPECT_EQ(cancel.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(cancel.out, "The specified operation is not supported.\n");
    // One empty journal covers the whole test: none of the refused commands may have reached the
    // service.
    EXPECT_TRUE(fwJournal().empty());
}

TEST_F(FwStorage, TheMainBoardNeedsTheChassisOnAndTheServersOff) {
    sim::setFact("power", "chassis", "state", "off");
    auto off = run(with(kTftp, {"-m", "main-board"}));
    EXPECT_EQ(off.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(off.out, "ERROR: Unable to perform firmware update because the chassis is powered off.\n");
    // The power rule belongs to the update alone, so status still answers while the chassis is
    // off.
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "main-board"}).out, "Ready for firmware update\n");
    // The chassis goes back on first, so that the next refusal can only come from the server in
    // slot 1.
    sim::setFact("power", "chassis", "state", "on");
    sim::setFact("power", "1", "state", "on");
    auto serversOn = run(with(kTftp, {"-m", "main-board"}));
    EXPECT_EQ(serversOn.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(serversOn.out, "ERROR: Unable to perform firmware update because servers are powered on.\n");
    EXPECT_TRUE(fwJournal().empty());
    auto forced = run(with(kTftp, {"-o", "-m", "main-board"}));
    EXPECT_EQ(forced.status, VELMAR_OK);
    // With -o the recorded option is 5 instead of 4, and forcing the servers off is recorded after
    // the package update.
    EXPECT_EQ(fwJournal(), (std::vector<std::string>{"package update 1|tftp://192.168.0.10/pkg.hxp mode=2 option=5",
                                                     "servers forced off for the update"}));
}

// A storage sled holds no server: one that is on does not stop the main board's update, while any server that is
// on still does.
TEST_F(FwSled, AStorageSledThatIsOnIsNoServerOnForTheMainBoard) {
    // The case rests on slot 4 holding a storage sled. With any other slot type the results below
    // would prove nothing, so the test stops here.
    ASSERT_EQ(sim::factInt("slot", "4", "status", 0), SLOT_STATUS_STORAGE_SLED);
    const std::string refused = "ERROR: Unable to perform firmware update because servers are powered on.\n";
    const struct {
        const char *serverOn; // "" none
        VelmarStatus status;
        std::string out;
    } cases[] = {{"2b", VELMAR_ERR_FAILED, refused}, {"", VELMAR_OK, kInitiated + "\n"}};
    for (const auto &c : cases) {
        // Each case reopens the chassis and turns the servers off, so that 2b, left on by the
        // first case, cannot refuse the second. Slot 4 is turned on after that, since serversOff()
        // could undo it.
        open("sled");
        enableUpdates();
        serversOff();
        sim::setFact("power", "4", "state", "on");
        if (*c.serverOn != '\0') sim::setFact("power", c.serverOn, "state", "on");
        const Result r = run(with(kTftp, {"-m", "main-board"}));
        EXPECT_EQ(r.status, c.status) << c.serverOn;
        EXPECT_EQ(r.out, c.out) << c.serverOn;
        // The sled must still be on afterwards: the update passed because the sled does not count,
        // not because it was switched off.
        EXPECT_EQ(sim::serverPowerCode("4"), BLADE_POWER_CODE_ON) << c.serverOn;
    }
}

TEST_F(FwStorage, PackageRulesNeedConfigurationRightsEvenForStatus) {
    loginAs("operator");
    // A controller's status is open to the operator, but a package component is refused on the
    // privilege before the kind of operation matters.
    auto r = run({"fwupdate", "-s", "-m", kSarx});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(FwStorage, AnUploadedPackageIsNamedByItsFile) {
    writeUpload("package");
    // The -d value x does not appear in the URL, which is built from the place of the upload. The
    // URL line is printed ahead of the result.
    auto r = run({"fwupdate", "-p", "-u", "-d", "x", "-m", kSarx}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "file:///fwupd/fwimg.tmp\n" + kInitiated + "\n");
    EXPECT_EQ(fwJournal().back(), "package update 3|file:///fwupd/fwimg.tmp mode=2 option=4");
    EXPECT_FALSE(std::filesystem::exists(sim::hostPath("/fwupd/fwimg.tmp"))); // the service took it over
    // The first update took the file and is still running, as the clock has not moved. The URL
    // line is printed even though the request then fails.
    auto none = run({"fwupdate", "-p", "-u", "-d", "x", "-m", kHdd0}, VELMAR_IF_REMOTE);
    EXPECT_EQ(none.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(none.out, "file:///fwupd/fwimg.tmp\nUnable to perform requested operation.\n\n");
}

TEST_F(FwStorage, ReadinessOfADiskComesFromItsLastStatus) {
    EXPECT_EQ(run({"fwupdate", "-r", "-m", kHdd0}).out, "Ready for firmware update\n");
    ASSERT_EQ(run(with(kTftp, {"-m", kHdd0})).status, VELMAR_OK);
    // Right after the start -r fails with the general progress text, where -s would name the
    // transfer stage.
    auto busy = run({"fwupdate", "-r", "-m", kHdd0});
    EXPECT_EQ(busy.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(busy.out, "Firmware update in progress. Please wait...\n");
    // -g without -u names no image source for a package.
    sim::cfgSet("NETWORK_TFTP_ipaddr", "10.0.0.5");
    sim::cfgSet("NETWORK_TFTP_path", "pkg.hxp");
    // Server and path are both configured, yet a package does not fall back on them, so this is a
    // syntax error and adds no record to the journal.
    auto noSource = run({"fwupdate", "-g", "-m", kHdd1});
    EXPECT_EQ(noSource.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(noSource.out, kSyntax);
    EXPECT_EQ(fwJournal().size(), 1u);
}

TEST_F(Fw, ABladeEnclosureHasNoPackageComponents) {
    EXPECT_EQ(run(with(kTftp, {"-m", "main-board"})).out, kSyntax);
    // Both counters start at 7, so the zeros below show that the call wrote them and did not just
    // leave them alone.
    uint32_t count = 7, busy = 7;
    EXPECT_EQ(VelmarFwupdateStatusHXP(&count, &busy, 1), VELMAR_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(busy, 0u);
}

TEST_F(FwSled, ASledChassisKnowsOnlyTheMainBoard) {
    auto sarx = run(with(kTftp, {"-m", "sarx-RAID.Integrated.1-1"}));
    EXPECT_EQ(sarx.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(sarx.out, "Unable to perform requested operation.\n");
    // The target name is matched without regard to case, and it resolves to component index 1 as
    // on the storage chassis.
    ASSERT_EQ(run(with(kTftp, {"-m", "Main-Board"})).status, VELMAR_OK);
    EXPECT_EQ(fwJournal().back(), "package update 1|tftp://192.168.0.10/pkg.hxp mode=2 option=4");
}
