// The hosts' own failures and the files that velmar-remote moves for the commands: every run writes its status
// file (a host failure with a status of its own, never the previous run's status), a failed transfer names its
// file, and the XML configuration travels between the client and the controller in both directions.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "../../host/host_common.h"
#include "fixture.h"
#include "sim.h"
#include "store.h"

namespace fs = std::filesystem;

namespace vtest {
namespace {

constexpr const char *kPlanted = "0x12345678";
constexpr const char *kPassword = "VELMAR_PASSWORD=zhc-admin";

std::string statusWord(uint32_t status) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X", status);
    return word;
}

// The names of the controller's files in a directory whose names match a pattern.
std::vector<std::string> controllerFiles(const std::string &dir, const std::string &pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(sim::hostPath(dir), ec))
        if (std::regex_match(e.path().filename().string(), re)) out.push_back(e.path().filename().string());
    return out;
}

class HostFailures : public Chassis {
protected:
    void SetUp() override {
        Chassis::SetUp();
        unsetenv("VELMAR_PASSWORD");
        client_ = dir_ + "/client";
        fs::create_directory(client_);
    }
    // Runs a host program in the client directory, a different status planted in the status file first.
    ProgramRun host(const std::string &program, const std::vector<std::string> &args,
                    const std::vector<std::string> &env = {kPassword}) {
        ProgramSetup setup;
        setup.env = env;
        setup.cwd = client_;
        setup.plantedStatus = kPlanted;
        return launch(program, args, setup);
    }
    std::string client_;
};

TEST_F(HostFailures, EachFailureExitsWithItsOwnStatusAndNamesWhatFailed) {
    const std::string upload = client_ + "/upload.bin", missing = client_ + "/missing.bin";
    std::ofstream(upload) << "payload";
    const std::string broken = dir_ + "/broken.db";
    std::ofstream(broken) << std::string(4096, 'g');
    struct Case {
        const char *what, *program;
        std::vector<std::string> args, env;
        uint32_t status;
        std::string message; // standard error, exactly (a pattern where it ends in ".*")
        bool commandRan;
    };
    const std::vector<Case> cases = {
        {"wrong password",
         "velmar-remote",
         {"-u", "root", "getsysinfo"},
         {"VELMAR_PASSWORD=wrong"},
         host::kHostLoginFailed,
         "velmar-remote: login failed for user 'root'\n",
         false},
        {"no password",
         "velmar-remote",
         {"-u", "root", "getsysinfo"},
         {},
         host::kHostNoPassword,
         "velmar-remote: no password given for user 'root' (set VELMAR_PASSWORD)\n",
         false},
        {"empty password",
         "velmar-remote",
         {"-u", "operator", "getsysinfo"},
         {"VELMAR_PASSWORD="},
         host::kHostNoPassword,
         "velmar-remote: no password given for user 'operator' (set VELMAR_PASSWORD)\n",
         false},
        {"unknown local user",
         "velmar",
         {"getsysinfo"},
         {"VELMAR_USER=nobody"},
         host::kHostLoginFailed,
         "velmar: unknown or disabled user 'nobody'\n",
         false},
        {"failed upload",
         "velmar-remote",
         {"--upload", missing + "=/fwupd/x.bin", "getsysinfo"},
         {kPassword},
         host::kHostUpload,
         "velmar-remote: cannot upload " + missing + ": No such file or directory\n",
         false},
        {"upload outside the transfer directory",
         "velmar-remote",
         {"--upload", upload + "=/tmp/x.bin", "getsysinfo"},
         {kPassword},
         host::kHostUpload,
         "velmar-remote: cannot upload " + upload + " to /tmp/x.bin: not a file of the transfer directory\n",
         false},
        {"failed download",
         "velmar-remote",
         {"--download", "/fwupd/nonexist.bin=./x.bin", "getsysinfo"},
         {kPassword},
         host::kHostDownload,
         "velmar-remote: cannot download /fwupd/nonexist.bin: No such file or directory\n",
         true},
        {"unwritable client path",
         "velmar-remote",
         {"--download", "/fwupd/x.bin=./nodir/x.bin", "getsysinfo"},
         {kPassword},
         host::kHostClientWrite,
         "velmar-remote: cannot write ./nodir/x.bin: No such file or directory\n",
         false},
        {"chunk output into a directory",
         "velmar-remote",
         {"--chunk-out", client_, "getsysinfo"},
         {kPassword},
         host::kHostClientWrite,
         "velmar-remote: cannot write " + client_ + ": Is a directory\n",
         false},
        {"usage",
         "velmar-remote",
         {"--nosuch", "x", "getsysinfo"},
         {kPassword},
         host::kHostUsage,
         "usage: velmar-remote .*",
         false},
        {"no subcommand",
         "velmar-remote",
         {"-u", "root"},
         {kPassword},
         host::kHostUsage,
         "usage: velmar-remote .*",
         false},
        {"malformed capability",
         "velmar-remote",
         {"--cap", "one", "getsysinfo"},
         {kPassword},
         host::kHostUsage,
         "usage: velmar-remote .*",
         false},
        {"broken store, local",
         "velmar",
         {"getsysinfo"},
         {"VELMAR_SIM_STORE=" + broken},
         host::kHostStateBroken,
         "velmar: .*",
         false},
        {"broken store, remote",
         "velmar-remote",
         {"getsysinfo"},
         {"VELMAR_SIM_STORE=" + broken, kPassword},
         host::kHostStateBroken,
         "velmar-remote: .*",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r = host(c.program, c.args, c.env);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.statusWord, statusWord(c.status));
        if (c.message.size() > 2 && c.message.compare(c.message.size() - 2, 2, ".*") == 0)
            EXPECT_EQ(r.err.rfind(c.message.substr(0, c.message.size() - 2), 0), 0u) << r.err;
        else EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out.find("ZHC Information") != std::string::npos, c.commandRan) << r.out;
    }
    // The usage names the password variable and every host option.
    const std::string usage = host("velmar-remote", {"--nosuch"}).err;
    for (const char *word : {"VELMAR_PASSWORD", "VELMAR_STATUS_FILE", "--upload", "--download", "--chunk-out", "--cap",
                             "--client-addr", "-u USER"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    // A broken store is named.
    EXPECT_NE(host("velmar", {"getsysinfo"}, {"VELMAR_SIM_STORE=" + broken}).err.find(broken), std::string::npos);
    // Nothing was left on the controller, and the failed runs opened no session.
    EXPECT_TRUE(controllerFiles("/fwupd", ".*").empty());
}

TEST_F(HostFailures, AStatusFileThatCannotBeWrittenIsAFailure) {
    const ProgramRun r = host("velmar", {"getsysinfo"}, {"VELMAR_STATUS_FILE=" + client_ + "/nodir/status"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "velmar: cannot write the status file " + client_ + "/nodir/status: No such file or directory\n");
    const ProgramRun ok = host("velmar", {"getsysinfo"});
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.statusWord, "0x00000000");
}

TEST_F(HostFailures, ADownloadReachesTheClientOnlyThroughThePathItNames) {
    // A link planted at the client's file is replaced, never followed.
    const std::string victim = dir_ + "/victim.txt", link = client_ + "/linked.bin";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, link);
    std::ofstream(sim::hostPath("/fwupd/out.bin")) << "controller bytes";
    const ProgramRun r = host("velmar-remote", {"--download", "/fwupd/out.bin=" + link, "getsysinfo"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileText(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(fileText(link), "controller bytes");
    EXPECT_FALSE(fs::exists(sim::hostPath("/fwupd/out.bin")));
    // A link on the controller's side is not followed out of the controller root.
    fs::create_symlink(victim, sim::hostPath("/fwupd/planted.bin"));
    const ProgramRun planted = host("velmar-remote", {"--download", "/fwupd/planted.bin=./got.bin", "getsysinfo"});
    EXPECT_EQ(planted.exitCode, 2);
    EXPECT_EQ(planted.statusWord, statusWord(host::kHostDownload));
    EXPECT_FALSE(fs::exists(client_ + "/got.bin"));
}

using RemoteXml = EachFamily;

// The export of `get -f NAME.xml -t xml` reaches the client's NAME.xml; `set -f NAME.xml -t xml` takes the client's
// file to the controller for the import; neither leaves a file on the controller.
TEST_P(RemoteXml, TheConfigurationTravelsBetweenClientAndController) {
    const std::string client = dir_ + "/client";
    fs::create_directory(client);
    ProgramSetup setup;
    setup.env = {kPassword};
    setup.cwd = client;
    setup.plantedStatus = kPlanted;
    const ProgramRun exported = launch("velmar-remote", {"-u", "root", "get", "-f", "cfg.xml", "-t", "xml"}, setup);
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.statusWord, "0x00000000");
    EXPECT_TRUE(std::regex_match(exported.out, std::regex("JID_[0-9]+\r\n"))) << exported.out;
    std::string xml = fileText(client + "/cfg.xml");
    EXPECT_EQ(xml.rfind("<SystemConfiguration ", 0), 0u) << xml.substr(0, 200);
    const std::string before = "<Attribute Name=\"NETWORK_TFTP_path\" Index=\"0\">";
    const size_t at = xml.find(before);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(controllerFiles("/tmp", ".*cfg\\.xml.*").empty());

    const size_t end = xml.find("</Attribute>", at);
    xml.replace(at + before.size(), end - at - before.size(), "images/remote-import");
    std::ofstream(client + "/cfg.xml", std::ios::binary | std::ios::trunc) << xml;
    const ProgramRun imported = launch("velmar-remote", {"-u", "root", "set", "-f", "cfg.xml", "-t", "xml"}, setup);
    EXPECT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    EXPECT_EQ(imported.statusWord, "0x00000000");
    EXPECT_EQ(imported.out.rfind("Import configuration XML file operation initiated.", 0), 0u) << imported.out;
    EXPECT_EQ(sim::cfgGet("NETWORK_TFTP_path").value_or(""), "images/remote-import");
    EXPECT_TRUE(controllerFiles("/tmp", ".*(cfg\\.xml|xmlconfig).*").empty());

    // Without the client's file nothing runs.
    fs::remove(client + "/cfg.xml");
    const ProgramRun none = launch("velmar-remote", {"-u", "root", "set", "-f", "cfg.xml", "-t", "xml"}, setup);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.statusWord, statusWord(host::kHostUpload));
    EXPECT_EQ(none.err, "velmar-remote: cannot upload cfg.xml: No such file or directory\n");
    // A share is the share's business: nothing is uploaded, and an export to a share brings nothing back.
    const ProgramRun shared =
        launch("velmar-remote", {"-u", "root", "get", "-f", "cfg.xml", "-t", "xml", "-l", "192.168.0.5:/share"}, setup);
    EXPECT_EQ(shared.exitCode, 0) << shared.out << shared.err;
    EXPECT_FALSE(fs::exists(client + "/cfg.xml"));
    // An export that the client cannot receive does not run.
    ASSERT_EQ(::chmod(client.c_str(), 0500), 0);
    const ProgramRun closed = launch("velmar-remote", {"-u", "root", "get", "-f", "cfg.xml", "-t", "xml"}, setup);
    ::chmod(client.c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_EQ(closed.exitCode, 2);
        EXPECT_EQ(closed.statusWord, statusWord(host::kHostClientWrite));
        EXPECT_EQ(closed.err, "velmar-remote: cannot write cfg.xml: Permission denied\n");
    }
}

VTEST_ALL_FAMILIES(RemoteXml);

} // namespace
} // namespace vtest
