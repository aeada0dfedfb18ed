// wsman: the WS-Management enumeration of the Kestrow Controllers, called by a host directly: standard output
// and no file left on the firmware interface, the chunk-transfer file on the remote interface, server choice,
// missing class names, the first failure kept, the help, and the exported entry points and option globals.
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "velmar_handlers.h"

using vtest::Chassis;

namespace {

std::string chunkFile(uint32_t sid) { return sim::hostPath("/fwupd/" + std::to_string(sid) + "_chunk_transfer"); }

// The system view of a server as its facts give it.
std::string systemView(const std::string &loc) {
    auto f = [&](const char *field) { return sim::factOr("server", loc, field, ""); };
    return "KTRX_SystemView\n    FQDD = System.Embedded.1\n    Model = " + f("bladeModel") +
           "\n    ServiceTag = " + f("bladeSvcTag") + "\n    HostName = " + f("bladeSystemName") +
           "\n    BIOSVersionString = " + f("bladeBIOSver") + "\n    KyvraVersionString = " + f("bladeFwVer") + "\n\n";
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class Wsman : public Chassis {
protected:
    // Calls the entry point as a host does, in the output context given, and captures standard output.
    vtest::Result wsman(std::vector<std::string> words, uint32_t context = VELMAR_IF_FIRMWARE) {
        words.insert(words.begin(), "wsman");
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        VelmarSetOutputContext(context);
        vtest::StdoutCapture cap;
        cap.start();
        const VelmarStatus status = VelmarWsman(static_cast<int>(words.size()), argv.data());
        return {status, cap.stop()};
    }
};

const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";

} // namespace

TEST_F(Wsman, TheFirmwareInterfaceGetsTheEnumerationAndNoFileIsLeft) {
    auto r = wsman({"-m", "server-1", "-m", "server-3", "-p", "KTRX_SystemView"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, systemView("1") + systemView("3"));
    EXPECT_NE(access(chunkFile(sid_).c_str(), F_OK), 0);
    // The software identities are the components of the server's inventory.
    auto software = wsman({"-m", "server-5", "-p", "KTRX_SoftwareIdentity"});
    EXPECT_EQ(software.status, VELMAR_OK);
    EXPECT_EQ(count(software.out, "KTRX_SoftwareIdentity\n"), 11u);
    EXPECT_NE(software.out.find("    ElementName = BIOS\n    VersionString = 2.4.3\n    Status = Installed\n"),
              std::string::npos)
        << software.out;
}

TEST_F(Wsman, TheRemoteInterfaceLeavesTheTextForTheHost) {
    auto r = wsman({"-m", "server-all", "-p", "KTRX_SystemView"}, VELMAR_IF_REMOTE);
    // Every present server is asked; server 2 has no provisioning controller enabled, and its failure is
    // the status although later servers answer.
    EXPECT_EQ(r.status, PLAT_ERR_VQ_NOT_ENABLED);
    EXPECT_EQ(r.out, "");
    std::string want;
    for (const char *loc : {"1", "3", "5", "7", "9", "10"}) want += systemView(loc);
    EXPECT_EQ(vtest::fileText(chunkFile(sid_)), want);
    // A host outside both interfaces gets a trace, and the file stays.
    auto other = wsman({"-m", "server-1", "-p", "KTRX_SystemView"}, 0);
    EXPECT_EQ(other.status, VELMAR_OK);
    EXPECT_TRUE(vtest::journalHas("trace", "accessType argument for wsman command is not correct."));
    EXPECT_EQ(vtest::fileText(chunkFile(sid_)), want + systemView("1"));
    // The answer of each server is handed on by itself: one trace per server.
    auto traces = [] {
        size_t n = 0;
        for (const auto &e : sim::journalEntries("trace"))
            n += e.text.find("accessType argument for wsman command is not correct.") != std::string::npos;
        return n;
    };
    const size_t before = traces();
    EXPECT_EQ(wsman({"-m", "server-1", "-m", "server-3", "-p", "KTRX_SystemView"}, 0).status, VELMAR_OK);
    EXPECT_EQ(traces(), before + 2);
}

TEST_F(Wsman, ServerChoiceAndClassNames) {
    const struct {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    } cases[] = {
        {{"-m", "server-1", "-m", "server-3"}, VELMAR_ERR_SYNTAX, kSyntax + kSyntax}, // once per server
        {{"-p", "KTRX_SystemView"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-m", "server-all", "-m", "server-1", "-p", "KTRX_SystemView"}, VELMAR_ERR_SYNTAX, kSyntax},
        {{"-m", "server-4", "-p", "KTRX_SystemView"},
         VELMAR_ERR_SYNTAX,
         "ERROR: Specified module(s) not present in the chassis.\n"},
        {{"-m", "server-1", "-p", "ktrx_systemview"}, PLAT_ERR_VQ_UNKNOWN_CLASS, ""},
        {{"-m", "server-1", "-q", "x"}, VELMAR_ERR_SYNTAX, kSyntax},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.back());
        auto r = wsman(c.words);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(access(chunkFile(sid_).c_str(), F_OK), 0);
    }
    // A link in the place of the session's file is not followed.
    const std::string victim = dir_ + "/victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(::symlink(victim.c_str(), chunkFile(sid_).c_str()), 0);
    auto link = wsman({"-m", "server-1", "-p", "KTRX_SystemView"});
    EXPECT_EQ(link.status, VELMAR_ERR_FILE_OPEN);
    EXPECT_EQ(link.out, "ERROR: Unable to open file.\n");
    EXPECT_EQ(vtest::fileText(victim), "keep");
    EXPECT_EQ(VelmarWsman(1, nullptr), VELMAR_ERR_SYNTAX);
}

TEST_F(Wsman, HelpOfEachFamily) {
    const std::string head = "\nwsman -- perform wsman client functions for servers.\n\nUsage:\n\n"
                             "velmar wsman -m <module> -p <class_name>\n\n" +
                             std::string(79, '-') +
                             "\n\nValid Options:\n\n"
                             "-m : <module> : must be one of the following values:\n";
    const std::string tail =
        "     server-all: all servers present\n"
        "-p : <class_name> : perform a wsman enumeration of class name\n"
        "     NOTE : only works for enumeration of Qarn schemas. Class name is case-sensitive\n\n" +
        std::string(79, '-') +
        "\n\nUsage Examples:\n\n"
        "- Perform a wsman enumeration of the KTRX_SystemView class for server-1\n"
        "  velmar wsman -m server-1 -p KTRX_SystemView\n\n"
        "- Perform a wsman enumeration of the KTRX_SoftwareIdentity class for server-1b\n"
        "  velmar wsman -m server-1b -p KTRX_SoftwareIdentity\n\n";
    const struct {
        const char *family;
        std::string servers;
    } cases[] = {
        {"blade", "     server-<n> : where n = 1 to 16\n     server-<nx>: where n = 1 to 8; x = a to d (lower case)\n"},
        {"storage", "     server-<n> : where n = 1 to 4\n"},
        {"sled", "     server-<n> : where n = 1 to 4\n     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                 "                  NOTE: n = 2 and 4 are valid for multi node sleds only\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        TearDown();
        open(c.family);
        VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
        vtest::StdoutCapture cap;
        cap.start();
        EXPECT_EQ(VelmarWsmanHelp(), VELMAR_OK);
        EXPECT_EQ(cap.stop(), head + c.servers + tail);
    }
    // No command line reaches it.
    EXPECT_EQ(run({"wsman", "-m", "server-1"}).out, "ERROR: Invalid subcommand specified.\n");
    EXPECT_EQ(run({"help", "wsman"}).out, "ERROR: Invalid subcommand specified.\n");
}

TEST(WsmanExports, EntryPointsAndOptionGlobalsAreExported) {
    void *lib = dlopen((std::string(VELMAR_BIN_DIR) + "/../lib/libvelmar.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name :
         {"VelmarWsman", "VelmarWsmanHelp", "wsman_m", "wsman_p", "wsman_end", "VelmarGetVersion",
          "VelmarGetVersionHelp", "VelmarZuldump", "getversion_option_m", "getversion_option_b", "getversion_option_c",
          "getversion_option_v", "getversion_option_l", "getversion_option_f", "getversion_end"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    const auto *wsmanCount = static_cast<const int *>(dlsym(lib, "wsman_numopt"));
    const auto *versionCount = static_cast<const int *>(dlsym(lib, "getversion_numopt"));
    ASSERT_NE(wsmanCount, nullptr);
    ASSERT_NE(versionCount, nullptr);
    EXPECT_EQ(*wsmanCount, 3);
    EXPECT_EQ(*versionCount, 7);
    dlclose(lib);
}
