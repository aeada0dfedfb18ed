// getfanreqinfo: the fan requests of the blade enclosure (ambient, per server location, per I/O module), the
// cells of servers and modules in every state, the failures of each read, and the other families' notice.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::SledChassis;
using vtest::StorageChassis;

namespace {

std::string pad(const std::string &s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

std::string serverLine(const std::string &slot, const std::string &name, const std::string &type,
                       const std::string &power, const std::string &presence, const std::string &request) {
    return pad(slot, 10) + pad(name, 16) + pad(type, 19) + pad(power, 15) + pad(presence, 13) + pad(request, 17) + "\n";
}

std::string moduleLine(int n, const std::string &name, const std::string &type, const std::string &presence,
                       const std::string &request) {
    return pad("Switch-" + std::to_string(n), 10) + pad(name, 33) + pad(type, 19) + pad(presence, 13) +
           pad(request, 17) + "\n";
}

const std::string kServerHeader =
    serverLine("<Slot#>", "<Server Name>", "<Blade Type>", "<Power State>", "<Presence>", "<Fan Request%>");
const std::string kModuleHeader =
    moduleLine(0, "<Name>", "<Type>", "<Presence>", "<Fan Request%>").replace(0, 10, pad("<IO>", 10));
const std::string kFailed = "ERROR: Unable to perform requested operation.\n";

// An empty slot has its slot name and no power.
std::string emptySlot(int n) {
    const std::string slot = std::to_string(n);
    return serverLine(slot, (n < 10 ? "SLOT-0" : "SLOT-") + slot, "N/A", "N/A", "Not Present", "N/A");
}

// The server table of the blade enclosure as its profile has it.
std::string serverTable() {
    std::string t = "[Server Module Fan Request Table]\n" + kServerHeader;
    t += serverLine("1", "SLOT-01", "ZX-630", "ON", "Present", "34 ");
    t += serverLine("2", "SLOT-02", "ZX-610", "ON", "Present", "38 ");
    t += serverLine("3", "SLOT-03", "ZX-820", "ON", "Present", "30 ");
    t += emptySlot(4);
    t += serverLine("5", "SLOT-05", "ZX-620", "ON", "Present", "42 ");
    t += emptySlot(6);
    t += serverLine("7", "SLOT-07", "ZX-640", "ON", "Present", "36 ");
    t += emptySlot(8);
    t += serverLine("9", "SLOT-09", "ZX-630", "ON", "Present", "30 ");
    t += serverLine("10", "SLOT-10", "ZX-630", "ON", "Present", "45 ");
    t += serverLine("11", "SLOT-11", "N/A", "Extension(3)", "N/A", "N/A");
    for (int n = 12; n <= 16; ++n) t += emptySlot(n);
    return t + "\n";
}

std::string moduleTable() {
    return "[Switch Module Fan Request Table]\n" + kModuleHeader +
           moduleLine(1, "QGM-A1 Switch", "10 GbE KR", "Present", "35") +
           moduleLine(2, "Pass-Through A2", "Gigabit Ethernet", "Present", "30") +
           moduleLine(3, "QGM-B1 Switch", "10 GbE KR", "Present", "40") +
           moduleLine(4, "QGM-B2 Switch", "10 GbE KR", "Present", "40") +
           moduleLine(5, "N/A", "None", "Not Present", "N/A") + moduleLine(6, "N/A", "None", "Not Present", "N/A");
}

const std::string kAmbient = "[Ambient Temperature Fan Request %]\n30\n\n";

} // namespace

TEST_F(Chassis, FanreqinfoReport) {
    const auto r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kAmbient + serverTable() + moduleTable());
}

TEST_F(Chassis, FanreqinfoAmbientRequestFollowsTheTemperature) {
    vtest::fact("temp", "1", "TempCurrentValue", "31");
    EXPECT_EQ(run({"getfanreqinfo"}).out.rfind("[Ambient Temperature Fan Request %]\n60\n\n", 0), 0u);
    vtest::fact("temp", "1", "TempCurrentValue", "45");
    EXPECT_EQ(run({"getfanreqinfo"}).out.rfind("[Ambient Temperature Fan Request %]\n100\n\n", 0), 0u);
}

TEST_F(Chassis, FanreqinfoServerCells) {
    // Four sub-slots: four lines a to d and none for the plain slot.
    vtest::fact("slot", "4", "status", "4");
    vtest::fact("server", "4a", "present", "1");
    vtest::fact("server", "4a", "bladeSlotName", "NODE-4A");
    vtest::fact("server", "4a", "fanRequest", "25");
    vtest::fact("power", "4a", "state", "on");
    // A long name shows its first 16 characters.
    vtest::fact("server", "1", "bladeSlotName", "ABCDEFGHIJKLMNOPQRST");
    // An update of the server's firmware wins over its initializing controller.
    vtest::fact("fwtarget", "server-2", "updateStart", "0");
    vtest::fact("server", "2", "kyvraReady", "0");
    vtest::fact("server", "3", "kyvraReady", "0");
    vtest::fact("power", "5", "state", "off");
    const auto r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(serverLine("1", "ABCDEFGHIJKLMNOP", "ZX-630", "ON", "Present", "34 ")), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(serverLine("2", "SLOT-02", "ZX-610", "ON", "Present", "38 (fw update)")), std::string::npos);
    EXPECT_NE(r.out.find(serverLine("3", "SLOT-03", "ZX-820", "ON", "Present", "30 (fw initializing)")),
              std::string::npos);
    EXPECT_NE(r.out.find(serverLine("4a", "NODE-4A", "", "ON", "Present", "25 ")), std::string::npos) << r.out;
    // Locations the server list does not name.
    EXPECT_NE(r.out.find(serverLine("4b", "", "N/A", "N/A", "Not Present", "N/A")), std::string::npos);
    EXPECT_NE(r.out.find(serverLine("4d", "", "N/A", "N/A", "Not Present", "N/A")), std::string::npos);
    EXPECT_EQ(r.out.find("\n4         "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(serverLine("5", "SLOT-05", "ZX-620", "OFF", "Present", "42 ")), std::string::npos);
}

TEST_F(Chassis, FanreqinfoModuleCells) {
    // An extension module names its master, or shows its own name when the master is 0.
    vtest::fact("iom", "2", "iomPresent", "3");
    vtest::fact("iom", "2", "iomMasterSlot", "1");
    vtest::fact("iom", "4", "iomPresent", "3");
    vtest::fact("iom", "4", "iomMasterSlot", "0");
    auto r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_NE(r.out.find(moduleLine(2, "Extension(1)", "N/A", "N/A", "N/A")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(moduleLine(4, "QGM-B2 Switch", "N/A", "N/A", "N/A")), std::string::npos) << r.out;
    // Presence code 2 stops the report after the modules before it.
    vtest::fact("iom", "3", "iomPresent", "2");
    r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    const std::string end = moduleLine(2, "Extension(1)", "N/A", "N/A", "N/A") + kFailed;
    ASSERT_GE(r.out.size(), end.size());
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
}

TEST_F(Chassis, FanreqinfoFailures) {
    vtest::fail("get_amb_temp_therm_info", 0x2E05, 1);
    auto r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "Failed to get Ambient Temperature information\n\n" + kFailed);
    vtest::fail("SERVER.BladeInfo.get", 0x2018, 1);
    r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, kAmbient + "ERROR: Insufficient user privileges to perform operation.\n");
    // A slot whose request cannot be read is skipped; the command fails after the server table.
    vtest::fail("get_blade_therm_info", 0x2E05, 1);
    r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    std::string table = serverTable();
    const std::string first = serverLine("1", "SLOT-01", "ZX-630", "ON", "Present", "34 ");
    table.replace(table.find(first), first.size(), "Failed to get information from Servers.\n");
    EXPECT_EQ(r.out, kAmbient + table + kFailed);
    vtest::fail("IOM.IOInfo.get", 0x2E05, 1);
    r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, 0x2E05u);
    EXPECT_EQ(r.out, kAmbient + serverTable() + kFailed);
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getfanreqinfo failed, STATUS = 0x2E05"));
}

TEST_F(Chassis, FanreqinfoOptionsAndHelp) {
    auto r = run({"getfanreqinfo", "-m", "server-1"});
    EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(r.out, "ERROR: Invalid syntax. The specified subcommand does not require any options.\n");
    r = run({"help", "getfanreqinfo"});
    EXPECT_EQ(r.out, "\ngetfanreqinfo -- display fan request information for Servers and Switches\n"
                     "NOTE: Lengthy Server Name is truncated in Server Module Fan Request Table\n\nUsage:\n\n"
                     "velmar getfanreqinfo\n\n");
}

TEST_F(StorageChassis, FanreqinfoIsNotServedHere) {
    // The shared-storage chassis refuses it by name; the sled chassis answers with its product name.
    const auto r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(SledChassis, FanreqinfoIsNotServedHere) {
    const auto r = run({"getfanreqinfo"});
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(r.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(Chassis, FanreqinfoNoticeOnAnotherFamilyCode) {
    // A family code the row does not know keeps the command; the handler itself answers the notice first.
    vtest::platinfo("platformType", 0x30);
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"getfanreqinfo"}, std::vector<std::string>{"getfanreqinfo", "extra"}}) {
        const auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, "This command is not supported in P9100t  \n");
    }
}
