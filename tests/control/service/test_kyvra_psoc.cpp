// kyvraaction and psocupdate: the server controllers' power supply, and the I/O modules' PIC and PSoC
// firmware kept as stored images.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/security_helpers.h"
#include "control/service/service_helpers.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_handlers.h"

using vtest::Chassis;
using namespace vtest::service;

namespace {

constexpr const char kSyntax[] = "ERROR: The syntax of the command specified is not correct.\n";
// The closing line of a failed operation. PIC commands and kyvraaction print the specific cause
// before it, while a failed PSoC update prints this line alone.
constexpr const char kFailed[] = "ERROR: Unable to perform requested operation.\n";

// Sets the service code after the base SetUp and adds the password to the commands under test.
// Lines without a password, or with the words in another order, go through run instead.
class Service : public Chassis {
protected:
    void SetUp() override {
        Chassis::SetUp();
        setCode();
    }
    // The action has no option letter and stands last, after the password. The slot is passed as
    // text so that values such as -1 can be tried.
    vtest::Result kyvra(const std::string &slot, const std::string &action) {
        return run({"kyvraaction", "-i", slot, "-p", kCode, action});
    }
    // The vector is a copy, so adding the command and the password leaves the words of the
    // caller's table unchanged. With {"-v", "-i", "2"} the line becomes psocupdate -v -i 2 -p and
    // the code.
    vtest::Result psoc(std::vector<std::string> words) {
        words.insert(words.begin(), "psocupdate");
        words.push_back("-p");
        words.push_back(kCode);
        return run(words);
    }
};

// Reduces the event journal to entries such as "off 5", in the order they were written, so a test
// can check both which slots were switched and in which sequence.
std::vector<std::string> controllerPowerEvents() {
    std::vector<std::string> out;
    // The prefix has 23 characters and a blank follows it, so cutting at 24 leaves "on" or "off";
    // the detail holds the slot. An entry with nothing after the prefix would make substr throw.
    for (const auto &e : sim::journalEntries("event"))
        if (e.text.rfind("server controller power", 0) == 0) out.push_back(e.text.substr(24) + " " + e.detail);
    return out;
}

} // namespace

TEST_F(Service, ServerControllerPowerOffAndOn) {
    const auto off = kyvra("5", "powerdown");
    EXPECT_EQ(off.status, VELMAR_OK);
    EXPECT_EQ(off.out, "IMC Power off succeeded for Blade5\n");
    // The simulated controller is marked as not ready after the power off, and the power on clears
    // the mark again.
    EXPECT_EQ(sim::factOr("server", "5", "kyvraNotReady", ""), "1");
    // A controller without power takes no server action.
    EXPECT_EQ(run({"serveraction", "-m", "server-5", "powerdown"}).status, 0x5203u);
    const auto on = kyvra("5", "powerup");
    EXPECT_EQ(on.out, "IMC Power on succeeded for Blade5\n");
    EXPECT_EQ(sim::factOr("server", "5", "kyvraNotReady", ""), "0");
    EXPECT_EQ(controllerPowerEvents(), (std::vector<std::string>{"off 5", "on 5"}));
    // The profile's double-height server in slot 3 also switches its second slot, 11.
    EXPECT_EQ(kyvra("3", "powerdown").out, "IMC Power off succeeded for Blade3\nIMC Power off succeeded for Blade11\n");
}

TEST_F(Service, DoubleHeightServersSwitchTheirSecondSlotWhereItExists) {
    sim::setFact("server", "3", "bladeWidth", "2");
    sim::setFact("server", "10", "bladeWidth", "2");
    sim::setFact("server", "16", "present", "1");
    sim::setFact("slot", "16", "status", "1");
    // The second slot of a double-height server is its own slot plus 8, so slot 3 also switches
    // slot 11. Each slot has its own success line.
    EXPECT_EQ(kyvra("3", "powerdown").out, "IMC Power off succeeded for Blade3\nIMC Power off succeeded for Blade11\n");
    EXPECT_EQ(kyvra("10", "powerdown").out, "IMC Power off succeeded for Blade10\n"); // slot 18 does not exist
    // Slot 16 was filled above because the command refuses empty slots. Here too the second slot
    // would lie beyond 16, so it has a single line.
    EXPECT_EQ(kyvra("16", "powerdown").out, "IMC Power off succeeded for Blade16\n");
    // For each server its own slot comes first and the second slot after it, in the order of the
    // commands.
    EXPECT_EQ(controllerPowerEvents(), (std::vector<std::string>{"off 3", "off 11", "off 10", "off 16"}));

    // The failure hits slot 3 itself. The command stops there, so slot 11 has neither a line nor
    // an event, and the count stays at the four entries from the power offs above.
    sim::setFault("ZHCTurnBladePSOnOff", 0x2E05, 1);
    const auto failed = kyvra("3", "powerup");
    EXPECT_EQ(failed.status, 0x2E05u);
    EXPECT_EQ(failed.out, std::string("IMC Power on failed for Blade3\n") + kFailed);
    EXPECT_EQ(journalTexts("syslog").back(), "velmar kyvraaction failed, STATUS = 0x2E05");
    EXPECT_EQ(controllerPowerEvents().size(), 4u); // slot 11 was not tried
}

TEST_F(Service, ServerControllerPowerRefusals) {
    const auto absent = kyvra("4", "powerdown");
    EXPECT_EQ(absent.status, PLAT_ERR_SERVER_NOT_PRESENT);
    EXPECT_EQ(absent.out, "ERROR: Server not present in slot-4\n");
    // Slot 11 can be switched only through slot 3: 11 - 8 = 3 holds the server, and the message
    // names it.
    const auto extension = kyvra("11", "powerdown");
    EXPECT_EQ(extension.status, PLAT_ERR_EXTENSION_SLOT);
    EXPECT_EQ(extension.out, "ERROR: Server in slot 11 is an extension of the server in slot 3.\n");
    // The action is matched with regard to case, unlike the module names of other commands.
    EXPECT_EQ(kyvra("3", "PowerDown").out, kSyntax);
    // The values just outside 1 to 16, and a negative one that must be read as a number and not as
    // another option.
    for (const char *slot : {"0", "17", "-1"}) {
        const auto r = kyvra(slot, "powerdown");
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << slot;
        EXPECT_EQ(r.out, "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n") << slot;
    }
    EXPECT_EQ(run({"kyvraaction", "powerup"}).out, "ERROR: A server action command must be specified.\n");
    EXPECT_EQ(run({"kyvraaction", "-p", kCode, "powerup"}).out, kSyntax);
    EXPECT_EQ(run({"kyvraaction", "-i", "3", "-p", kCode}).out, kSyntax);
    // Every refusal above must come before any controller is switched, so the journal holds no
    // power event.
    EXPECT_TRUE(controllerPowerEvents().empty());
}

TEST_F(Service, MicrocontrollerVersions) {
    // Without -t the command works on the PSoC and prints the bare version. The PIC version has
    // its own longer format.
    EXPECT_EQ(psoc({"-v", "-i", "2"}).out, "1.3\n");
    EXPECT_EQ(psoc({"-t", "pic", "-v", "-i", "1"}).out, "Major version: 3, Minor version: 1\n");
    // Module 2 has a PSoC version but no PIC, so support differs by module even though both are
    // fitted.
    EXPECT_EQ(psoc({"-t", "pic", "-v", "-i", "2"}).out, "This IOM does not support PIC update.\n");
    // An empty slot is reported with the cause first, then an empty line and the general failure
    // line. The status also goes into the log, as 0x5406.
    const auto absent = psoc({"-t", "pic", "-v", "-i", "5"});
    EXPECT_EQ(absent.status, PLAT_ERR_IOM_ABSENT);
    EXPECT_EQ(absent.out,
              std::string("IOM-5 PIC version check failed because no IOM is present in the slot.\n\n") + kFailed);
    EXPECT_EQ(journalTexts("syslog").back(), "velmar psocupdate failed, STATUS = 0x5406");
    EXPECT_EQ(psoc({"-t", "PIC", "-v", "-i", "1"}).out, "Invalid type\n");
}

TEST_F(Service, ImagesFromATftpServerAreStoredAndTheirVersionsShown) {
    // With -a the path in -d is taken on the TFTP server, and without -t the image is for the
    // PSoC. This update prints nothing when it succeeds, unlike the PIC update below.
    const auto psocUpdate = psoc({"-a", "192.0.2.50", "-d", "images/psoc.bin", "-i", "1"});
    EXPECT_EQ(psocUpdate.status, VELMAR_OK);
    EXPECT_EQ(psocUpdate.out, "");
    // The version shown now comes from the stored image, so an update can be checked by reading it
    // back.
    EXPECT_EQ(psoc({"-v", "-i", "1"}).out, "2.0\n");
    // The record keeps where the image came from, put together from the address and the path given
    // on the line.
    EXPECT_EQ(sim::factOr("mcuimage", "iom1-psoc", "source", ""), "tftp://192.0.2.50/images/psoc.bin");
    EXPECT_EQ(sim::factOr("mcuimage", "iom1-psoc", "size", ""), "27");
    struct stat st {};
    // The file lies below the simulated root, so that directory goes in front of the path. The
    // ASSERT is needed because st would stay zeroed after a failed call and the mode check would
    // mean nothing.
    ASSERT_EQ(::stat((std::string(sim_root_dir()) + "/var/lib/iom/iom1-psoc.img").c_str(), &st), 0);
    // The mask removes the file type bits. Only the owner may read and write the stored image.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto picUpdate = psoc({"-t", "pic", "-a", "192.0.2.50", "-d", "images/pic.bin", "-i", "3"});
    EXPECT_EQ(picUpdate.status, VELMAR_OK);
    EXPECT_EQ(picUpdate.out, "ZHC will now download the file and then update the IOM PIC.\nThis may take several "
                             "minutes.\nIOM-3 PIC update completed successfully.\n");
    EXPECT_EQ(psoc({"-t", "pic", "-v", "-i", "3"}).out, "Major version: 4, Minor version: 1\n");

    // Another server address, from which the transfer fails. The command reports the transfer
    // status and just the general failure line.
    const auto missing = psoc({"-a", "192.0.2.51", "-d", "images/psoc.bin", "-i", "1"});
    EXPECT_EQ(missing.status, PLAT_ERR_TRANSFER_FAILED);
    EXPECT_EQ(missing.out, kFailed);
}

TEST_F(Service, ImagesFromControllerFiles) {
    // The version comes from the text of the image: 5.2 is shown below as major 5 and minor 2. The
    // second file exists and is not empty, but lacks this form.
    vtest::putControllerFile("/fwupd/pic.bin", "VMCU-PIC 5.2\n");
    vtest::putControllerFile("/fwupd/other.bin", "not an image\n");
    const auto ok = psoc({"-t", "pic", "-d", "/fwupd/pic.bin", "-i", "1"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "IOM-1 PIC update completed successfully.\n");
    EXPECT_EQ(psoc({"-t", "pic", "-v", "-i", "1"}).out, "Major version: 5, Minor version: 2\n");
    // The second path leads to the image that was just accepted, but it goes through a parent
    // directory. It is refused with the same message as a missing file.
    for (const char *path : {"/fwupd/missing.bin", "/fwupd/../fwupd/pic.bin"}) {
        const auto r = psoc({"-t", "pic", "-d", path, "-i", "1"});
        EXPECT_EQ(r.status, PLAT_ERR_IMAGE_EMPTY) << path;
        EXPECT_EQ(r.out, std::string("IOM-1 PIC update failed because the file ") + path +
                             " is empty or not present.\n" + kFailed)
            << path;
    }
    // The file is found and read, so the refusal concerns its content and is reported by code
    // instead of as an empty file.
    EXPECT_EQ(psoc({"-t", "pic", "-d", "/fwupd/other.bin", "-i", "1"}).out,
              std::string("IOM-1 PIC update failed with error code 0x5414.\n") + kFailed);
    // The same image was accepted for this module before, so the power state alone causes the
    // refusals that follow.
    sim::setFact("iom", "1", "iomPoweredOn", "0");
    EXPECT_EQ(psoc({"-t", "pic", "-d", "/fwupd/pic.bin", "-i", "1"}).out,
              std::string("IOM-1 PIC update failed because the IOM is off.\n") + kFailed);
    EXPECT_EQ(psoc({"-d", "/fwupd/pic.bin", "-i", "1"}).status, PLAT_ERR_IOM_OFF); // a PSoC update has no line
}

TEST_F(Service, MicrocontrollerOptionRules) {
    const std::string longPath(65, 'a');
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // Unlike setchassisfru, most of these refusals print their reason without the syntax line. The
    // row with -v and -a shows that both missing partners are reported in one run, -v first. In
    // the row after it the reason for -v is followed by the syntax line. An empty address is
    // treated like a malformed one, and naming a type without an action is a plain syntax error.
    const std::vector<Case> cases = {
        {{"-d", longPath, "-i", "1"}, "ERROR: Specified path is too long.\n"},
        {{"-a", "300.1.1.1", "-d", "x", "-i", "1"}, "ERROR: The specified IP address is not valid.\n"},
        {{"-a", "", "-d", "x", "-i", "1"}, "ERROR: The specified IP address is not valid.\n"},
        {{"-v", "-i", "7"}, "ERROR: Invalid index value. Only index values 1 - 6 are permitted.\n"},
        {{"-v", "-a", "192.0.2.50"}, "ERROR: -v requires -i to be specified\nERROR: -a requires -d to be specified\n"},
        {{"-d", "x", "-v"}, "ERROR: -v requires -i to be specified\n" + std::string(kSyntax)},
        {{"-a", "192.0.2.50", "-i", "1"}, "ERROR: -a requires -d to be specified\n"},
        {{"-i", "1", "-t", "psoc"}, kSyntax},
    };
    for (const Case &c : cases) {
        const auto r = psoc(c.words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.words[0] << c.words.size();
        EXPECT_EQ(r.out, c.out) << c.words[0] << c.words.size();
    }
    // Without a password the answer depends on -t: the short form gives the syntax line, the form
    // with a type asks for the password.
    EXPECT_EQ(run({"psocupdate", "-v", "-i", "1"}).out, kSyntax);
    EXPECT_EQ(run({"psocupdate", "-v", "-i", "1", "-t", "pic"}).out, "Password is required\n");
    // No transfer was started and no image recorded, so the option rules are checked before
    // anything is fetched or stored.
    EXPECT_TRUE(runnerCalls("/usr/bin/tftp").empty());
    EXPECT_EQ(sim::factOr("mcuimage", "iom1-psoc", "version", ""), "");
}

TEST_F(Chassis, KyvraActionHelpShowsThePlaceholderOfTheCode) {
    vtest::StdoutCapture cap;
    cap.start();
    // The help function is called directly, without a command line. The expected text holds the
    // literal word <password>, and this fixture sets no service code.
    EXPECT_EQ(VelmarKyvraactionHelp(), VELMAR_OK);
    EXPECT_EQ(cap.stop(), "\nkyvraaction -- perform Kyvra powerup/powerdown operations\n\nUsage:\n\n"
                          "velmar kyvraaction -i n -p <password> <action>\n\n"
                          "-------------------------------------------------------------------------------\n\n"
                          "Valid Options:\n\n"
                          "-i : <slotNum> : where slotNum = 1 to 16:\n"
                          "<action> : Kyvra power operation to peform, valid actions are:\n"
                          "     powerdown : perform server power off\n"
                          "     powerup   : perform server power on\n\n");
}
