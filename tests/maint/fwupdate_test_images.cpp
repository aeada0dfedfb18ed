// What a firmware image holds and what a completed update changes: an image carries its version in its first line;
// a completed update shows that version in every report of it and, for a controller, its time as the last
// update; an image the controller cannot take (no version line, not on the server) fails with the state's text
// and changes nothing.
#include <cstring>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "fwupd_svc.h"
#include "fwupdate_fixture.h"

using namespace vtest;

namespace {

const std::string kNewZhc = "4.30.A00.201501020304";

// A 4 KiB upload as the remote host leaves it.
void upload(const std::string &firstLine) { writeUpload(firstLine + std::string(4096 - firstLine.size(), '\0')); }

std::vector<std::string> tftp(const std::string &image, const std::string &module) {
    return {"fwupdate", "-g", "-u", "-a", "192.168.0.10", "-d", image, "-m", module};
}

// The report line of the last firmware update for a controller time.
std::string lastUpdateLine(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm tmv {};
    std::ostringstream text;
    text << std::put_time(localtime_r(&t, &tmv), "%a %b %d %Y %H:%M");
    return "Last Firmware Update      = " + text.str() + "\n";
}

std::string sysinfoLine(const std::string &out, const std::string &label) {
    const size_t at = out.find(label);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at + 1);
}

// The lines of getsysinfo that show the controllers' firmware.
std::string firmwareLines(const std::string &out) {
    std::string lines;
    for (const char *label : {"Primary ZHC Version", "Standby ZHC Version", "Last Firmware Update"})
        lines += sysinfoLine(out, label);
    return lines;
}

// Update of a controller: its transfer (none for an upload), verification, flash and reset.
constexpr int64_t kTftpZhcMs = 20000 + 10000 + 60000 + 30000, kUploadZhcMs = 10000 + 60000 + 30000;

class FwVersions : public FwEachFamily {};

// IOM infrastructure device n as the update service's inventory shows it: whether it needs an update (attribute
// bit 0) and its version (the entry's version texts joined by dots).
struct IomInfEntry {
    bool needsUpdate = false;
    std::string version;
};

IomInfEntry iomInfEntry(uint8_t n) {
    static constexpr uint8_t kType[16] = FWUP_TYPE_IOMINF_BYTES;
    std::vector<FwupdateInventoryEntry> entries(FWUP_INVENTORY_MAX);
    const FwupdateInventoryQuery query{{1, 0, 0, 0}};
    if (fup_inventory(entries.data(), FWUP_INVENTORY_MAX, &query) != 0) return {};
    for (const FwupdateInventoryEntry &e : entries) {
        if (std::memcmp(e.entityType, kType, 16) != 0 || e.moduleNumber != n) continue;
        IomInfEntry out{(e.attributes & 1u) != 0, ""};
        for (const auto &text : e.versionText)
            if (text[0] != '\0') out.version += (out.version.empty() ? "" : ".") + std::string(text);
        return out;
    }
    return {};
}

} // namespace

TEST_F(Fw, ACompletedUpdateShowsTheVersionItsImageCarriesAndItsTime) {
    const struct {
        const char *how;
        std::vector<std::string> words;
        uint32_t iface;
        int64_t takesMs;
        std::string version, reportShows;
    } cases[] = {
        {"a 4 KiB upload to the active controller",
         {"fwupdate", "-p", "-u", "-d", "firmimg.zhc", "-m", "zhc-active"},
         VELMAR_IF_REMOTE,
         kUploadZhcMs,
         "4.31.A00.201601020304",
         "Primary ZHC Version       = 4.31\n"},
        {"a TFTP update of the standby controller", tftp("firmimg.zhc", "zhc-standby"), VELMAR_IF_FIRMWARE, kTftpZhcMs,
         kNewZhc, "Standby ZHC Version       = 4.30\n"},
    };
    for (const auto &c : cases) {
        open("blade");
        enableUpdates();
        upload("VFW 4.31.A00.201601020304\n");
        const std::string before = firmwareLines(run({"getsysinfo"}).out);
        const int64_t start = sim::clockMs();
        ASSERT_EQ(run(c.words, c.iface).status, VELMAR_OK) << c.how;
        sim::advanceClock(c.takesMs - 1);
        EXPECT_EQ(firmwareLines(run({"getsysinfo"}).out), before) << c.how << ": not before it has ended";
        sim::advanceClock(3600 * 1000);
        // The report is the first to look at the update since it ended.
        const std::string after = run({"getsysinfo"}).out;
        EXPECT_EQ(run({"fwupdate", "-s", "-m", c.words.back()}).out, "Firmware update completed.\n") << c.how;
        EXPECT_NE(after.find(c.reportShows), std::string::npos) << c.how << "\n" << after;
        EXPECT_NE(run({"getversion", "-m", "zhc-1", "-m", "zhc-2"}).out.find(c.version), std::string::npos) << c.how;
        // The time the update ended, not the time it was looked at.
        EXPECT_EQ(sysinfoLine(after, "Last Firmware Update"), lastUpdateLine(sim::controllerTimeAt(start + c.takesMs)))
            << c.how;
    }
}

TEST_F(Fw, AServerUpdateByTftpShowsItsImagesVersion) {
    serveImage("192.168.0.10", "kyvra.img", "2.50.50.50");
    ASSERT_EQ(run(tftp("kyvra.img", "server-1")).status, VELMAR_OK);
    sim::advanceClock(20000 + 10000 + 60000);
    EXPECT_NE(run({"getversion", "-m", "server-1"}).out.find("server-1    2.50.50.50 "), std::string::npos);
    EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-o", "cfgServerFW", "-i", "1"}).out, "2.50.50.50\n");
}

TEST_F(Fw, AnImageTheControllerCannotTakeFailsAndChangesNothing) {
    const struct {
        const char *how;
        std::vector<std::string> words;
        uint32_t iface;
        const char *status;
    } cases[] = {
        {"a 4 KiB upload without a version line",
         {"fwupdate", "-p", "-u", "-d", "firmimg.zhc", "-m", "zhc-active"},
         VELMAR_IF_REMOTE,
         "Image not recognized.\n"},
        {"a TFTP image whose version line is not one", tftp("broken.zhc", "zhc-active"), VELMAR_IF_FIRMWARE,
         "Image not recognized.\n"},
        {"a TFTP image the server does not have", tftp("missing.zhc", "zhc-active"), VELMAR_IF_FIRMWARE,
         "File transfer failed\n"},
    };
    for (const auto &c : cases) {
        open("blade");
        enableUpdates();
        upload("MZ\x90");
        sim::setFact("tftp", "192.168.0.10|broken.zhc", "content", "VFW 4.30 A00\n");
        const std::string sysinfo = firmwareLines(run({"getsysinfo"}).out), versions = run({"getversion"}).out;
        ASSERT_EQ(run(c.words, c.iface).status, VELMAR_OK) << c.how;
        sim::advanceClock(3600 * 1000);
        EXPECT_EQ(run({"fwupdate", "-s", "-m", "zhc-active"}).out, c.status) << c.how;
        EXPECT_EQ(firmwareLines(run({"getsysinfo"}).out), sysinfo) << c.how;
        EXPECT_EQ(run({"getversion"}).out, versions) << c.how;
    }
}

TEST_F(FwStorage, APackageImageWithoutAVersionLineIsNotRecognized) {
    sim::setFact("tftp", "192.168.0.10|junk.hxp", "content", std::string(4096, 'x'));
    const std::string before = run({"getversion", "-m", "sarx"}).out;
    ASSERT_EQ(run(tftp("junk.hxp", "sarx-RAID.ChassisSlot.5-1")).status, VELMAR_OK);
    sim::advanceClock(3600 * 1000);
    EXPECT_EQ(run({"fwupdate", "-s", "-m", "sarx-RAID.ChassisSlot.5-1"}).out, "Image not recognized.\n");
    EXPECT_EQ(run({"getversion", "-m", "sarx"}).out, before);
    // A package image with its version line is taken.
    ASSERT_EQ(run(tftp("pkg.hxp", "sarx-RAID.ChassisSlot.5-1")).status, VELMAR_OK);
    sim::advanceClock(3600 * 1000);
    EXPECT_NE(run({"getversion", "-m", "sarx"}).out.find("Shared SARX in Slot 5            23.15.00.0001 "),
              std::string::npos);
}

// Every report that shows the running controller's version shows the new one once its update has ended.
TEST_P(FwVersions, AfterAnUpdateEveryReportShowsTheNewVersion) {
    ASSERT_EQ(run(tftp("firmimg.zhc", "zhc-active")).status, VELMAR_OK);
    sim::advanceClock(kTftpZhcMs);
    const struct {
        std::vector<std::string> words;
        std::string shows;
    } reports[] = {
        {{"getversion"}, "       " + kNewZhc + " "},
        {{"getsysinfo"}, "Primary ZHC Version       = 4.30\n"},
        {{"getconfig", "-g", "kyvraInfo", "-o", "kyvraVersionInfo"}, "4.30\n"},
        {{"fwupdate", "-s", "-m", "zhc-active"}, "Firmware update completed.\n"},
    };
    for (const auto &r : reports) {
        const Result out = run(r.words);
        EXPECT_EQ(out.status, VELMAR_OK) << r.words[0];
        EXPECT_NE(out.out.find(r.shows), std::string::npos) << r.words[0] << "\n" << out.out;
    }
    // The standby controller (where there is one) keeps its own version.
    const std::string versions = run({"getversion"}).out;
    EXPECT_EQ(versions.find(kNewZhc), versions.rfind(kNewZhc)) << versions;
}

// The controller carries its own IOM infrastructure image (the one its update names, tftp://127.0.0.1/iominf) and
// keeps every such device at that image's version: an update of a device at another version completes on its
// timeline, and then the device is at the image's version and needs no update, while it needs one again once the
// controller carries another.
TEST_P(FwVersions, AnIomInfrastructureUpdateBringsTheDeviceToTheControllersOwnImage) {
    const std::string carried = "1.01"; // the image every profile's controller carries
    const IomInfEntry before = iomInfEntry(1);
    ASSERT_TRUE(before.needsUpdate);
    ASSERT_NE(before.version, carried);
    const std::string notListed =
        "ERROR: 'iominf-1' not listed in inventory (slot is empty or FW update is not required)\n";
    const Result r = run({"fwupdate", "-u", "-m", "iominf-1"});
    ASSERT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kInitiated);
    const StatusStep steps[] = {{0, "File transfer in progress"},
                                {20000, "Verifying firmware image"},
                                {10000, "Firmware update in progress"},
                                {60000 - 1, "Firmware update in progress"}};
    for (const auto &s : steps) {
        sim::advanceClock(s.advance);
        EXPECT_EQ(run({"fwupdate", "-s", "-m", "iominf-1"}).out, std::string(s.text) + "\n") << s.advance;
        EXPECT_EQ(iomInfEntry(1).version, before.version) << s.advance;
    }
    sim::advanceClock(1);
    const std::string all = run({"fwupdate", "-s", "-m", "all"}).out;
    EXPECT_NE(all.find(line("iominf-1", "Firmware update completed.")), std::string::npos) << all;
    const IomInfEntry after = iomInfEntry(1);
    EXPECT_EQ(after.version, carried);
    EXPECT_FALSE(after.needsUpdate);
    for (const char *action : {"-s", "-u"}) {
        const Result again = run({"fwupdate", action, "-m", "iominf-1"});
        EXPECT_EQ(again.status, VELMAR_ERR_NOT_FOUND) << action;
        EXPECT_EQ(again.out, notListed) << action;
    }
    const std::string log = run({"chassislog", "view", "-n", "10"}).out;
    for (const std::string &text : {"Firmware update of iominf-1 to version " + carried + " started.",
                                    std::string("Firmware update of iominf-1 completed successfully.")})
        EXPECT_NE(log.find("Message         = " + text + "\n"), std::string::npos) << text << "\n" << log;
    // A controller that carries another image wants the device at that one.
    serveImage("127.0.0.1", "iominf", "1.03");
    EXPECT_TRUE(iomInfEntry(1).needsUpdate);
    EXPECT_EQ(run({"fwupdate", "-u", "-m", "iominf-1"}).out, kInitiated);
}

VTEST_ALL_FAMILIES(FwVersions);
