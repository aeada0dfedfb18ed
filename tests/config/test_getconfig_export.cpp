// The configuration group file of getconfig -f: sections of every visible group and used index, line forms,
// line ends of the remote interface, the local file form, and what never goes into the file.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"
#include "velmar_config.h"

namespace {

class Export : public vtest::EachFamily {
protected:
    // The export as the remote client receives it.
    vtest::Result remoteExport(const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {"-u", "root", "getconfig", "-f", "chassis.cfg"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram("velmar-remote", args, {"VELMAR_PASSWORD=zhc-admin"});
    }
    // The export into a file of its own, as a host that is neither the remote interface nor a local shell
    // writes it: the status, what was printed, and the file.
    struct LocalExport {
        VelmarStatus status;
        std::string printed, file;
    };
    LocalExport localExport(const char *path) {
        vtest::StdoutCapture cap;
        cap.start();
        VelmarSetOutputContext(0);
        const VelmarStatus s = VelmarGetconfigToFile(velmarConfigGroupTable, velmarConfigMappingTable, path, nullptr);
        VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
        const std::string printed = cap.stop();
        std::ifstream in(sim::hostPath(path), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return {s, printed, ss.str()};
    }
};

std::vector<std::string> lines(const std::string &text, const std::string &end) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find(end, pos);
        if (e == std::string::npos) {
            out.push_back(text.substr(pos));
            break;
        }
        out.push_back(text.substr(pos, e - pos));
        pos = e + end.size();
    }
    return out;
}

struct Section {
    std::string group;
    std::vector<std::string> body;
};

std::vector<Section> sections(const std::vector<std::string> &ls) {
    std::vector<Section> out;
    for (const std::string &l : ls) {
        if (!l.empty() && l.front() == '[' && l.back() == ']') out.push_back({l.substr(1, l.size() - 2), {}});
        else if (!out.empty()) out.back().body.push_back(l);
    }
    return out;
}

std::string objectOf(std::string line) {
    if (line.rfind("# ", 0) == 0) line = line.substr(2);
    return line.substr(0, line.find('='));
}

} // namespace

TEST_P(Export, EveryVisibleGroupInMappingOrder) {
    ASSERT_TRUE(sim::cfgSet("GENLDAP_bind_passwd", "bind-s3cret"));
    auto r = remoteExport();
    ASSERT_EQ(r.status, VELMAR_OK) << r.out;
    // Remote lines end in CRLF; nothing else is printed (no success line, no error).
    ASSERT_GE(r.out.size(), 2u);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos);
    EXPECT_EQ(r.out.find("saved to file"), std::string::npos);
    EXPECT_EQ(r.out.find("bind-s3cret"), std::string::npos);
    EXPECT_EQ(r.out.find("cfgZulTuneFipsModeEnable"), std::string::npos);
    const auto ls = lines(r.out, "\r\n");
    const auto secs = sections(ls);

    // The group order is the mapping order less the invisible groups.
    std::vector<std::string> expectedGroups;
    for (const ConfigObjectEntry *o = velmarConfigMappingTable; o->groupName; ++o)
        if ((expectedGroups.empty() || expectedGroups.back() != o->groupName) &&
            VelmarConfigFindVisibleGroup(velmarConfigGroupTable, o->groupName) &&
            std::string(o->groupName) != "cfgLDAPRoleGroup") // no role group is in use
            expectedGroups.push_back(o->groupName);
    std::vector<std::string> got;
    for (const Section &s : secs)
        if (got.empty() || got.back() != s.group) got.push_back(s.group);
    EXPECT_EQ(got, expectedGroups);

    std::map<std::string, int> count;
    for (const Section &s : secs) {
        ++count[s.group];
        ASSERT_FALSE(s.body.empty()) << s.group;
        EXPECT_EQ(s.body.back(), "") << s.group; // each section ends with an empty line
        const ConfigGroupEntry *g = VelmarConfigFindGroupRow(velmarConfigGroupTable, s.group.c_str());
        ASSERT_NE(g, nullptr);
        if (g->indexObjectName) {
            EXPECT_EQ(s.body.front().rfind(std::string("# ") + g->indexObjectName + "=", 0), 0u);
        }
        for (size_t i = 0; i + 1 < s.body.size(); ++i) {
            const std::string &l = s.body[i];
            const std::string obj = objectOf(l);
            const ConfigObjectEntry *row =
                VelmarConfigFindObjectRow(velmarConfigMappingTable, s.group.c_str(), obj.c_str());
            ASSERT_NE(row, nullptr) << s.group << ": " << l;
            if (row->access == VELMAR_CFG_ACCESS_WO) {
                EXPECT_EQ(l, "# " + obj + "=******** (Write-Only)");
            }
            if (row->access == VELMAR_CFG_ACCESS_RO) {
                EXPECT_EQ(l.rfind("# ", 0), 0u) << l;
            }
        }
    }
    // Used slots only: two users, one e-mail and one trap destination, one role group; one section per
    // present server.
    EXPECT_EQ(count["cfgUserAdmin"], 2);
    EXPECT_EQ(count["cfgEmailAlert"], 1);
    EXPECT_EQ(count["cfgTraps"], 1);
    EXPECT_EQ(count["cfgStandardSchema"], 1);
    EXPECT_EQ(count["cfgLDAPRoleGroup"], 0);
    const int servers = family_ == "blade" ? 7 : family_ == "storage" ? 3 : 4;
    EXPECT_EQ(count["cfgServerInfo"], servers);
    if (family_ == "sled") {
        std::set<std::string> idx;
        for (const Section &s : secs)
            if (s.group == "cfgServerInfo") idx.insert(s.body.front());
        EXPECT_EQ(idx, (std::set<std::string>{"# cfgServerInfoIndex=1", "# cfgServerInfoIndex=2a",
                                              "# cfgServerInfoIndex=2b", "# cfgServerInfoIndex=3"}));
    }
    // The same group shown with -g has the FIPS object.
    EXPECT_NE(run({"getconfig", "-g", "cfgZulTuning"}).out.find("cfgZulTuneFipsModeEnable="), std::string::npos);
}

TEST_P(Export, GroupFilter) {
    auto r = remoteExport({"-g", "cfgUserAdmin"});
    ASSERT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "[cfgUserAdmin]\r\n# cfgUserAdminIndex=1\r\ncfgUserAdminUserName=root\r\n"
                     "# cfgUserAdminPassword=******** (Write-Only)\r\ncfgUserAdminEnable=1\r\n"
                     "cfgUserAdminPrivilege=0xfff\r\ncfgUserAdminSNMPv3Enable=1\r\n"
                     "cfgUserAdminSNMPv3AuthenticationType=SHA\r\ncfgUserAdminSNMPv3PrivacyType=AES\r\n\r\n"
                     "[cfgUserAdmin]\r\n# cfgUserAdminIndex=2\r\ncfgUserAdminUserName=operator\r\n"
                     "# cfgUserAdminPassword=******** (Write-Only)\r\ncfgUserAdminEnable=1\r\n"
                     "cfgUserAdminPrivilege=0x1\r\ncfgUserAdminSNMPv3Enable=0\r\n"
                     "cfgUserAdminSNMPv3AuthenticationType=SHA\r\ncfgUserAdminSNMPv3PrivacyType=AES\r\n\r\n");
    r = remoteExport({"-g", "noSuchGroup"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "");
}

TEST_P(Export, LocalFileHoldsTheSameSections) {
    auto remote = remoteExport();
    ASSERT_EQ(remote.status, VELMAR_OK);
    // A host that is neither the remote interface nor a local shell writes a file of its own.
    const LocalExport local = localExport("/fwupd/chassis.cfg");
    EXPECT_EQ(local.status, VELMAR_OK);
    EXPECT_EQ(local.printed, "\r" + std::string(77, ' ') + "\rZHC configuration saved to file successfully\n");
    std::string crlf;
    // Only the remote export leaves the FIPS mode out.
    for (const std::string &l : lines(local.file, "\n"))
        if (l.rfind("cfgZulTuneFipsModeEnable=", 0) != 0) crlf += l + "\r\n";
    EXPECT_EQ(crlf, remote.out);
}

TEST_P(Export, AFailedValueIsNeverWrittenAsAValue) {
    // The first configuration-manager read of the export fails: its line is a comment, the status says so
    // and the export ends after that group.
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2E05, 1));
    auto r = remoteExport();
    EXPECT_EQ(r.status, VELMAR_ERR_NOT_FOUND);
    EXPECT_NE(r.out.find("# kyvraType=\r\n"), std::string::npos);
    EXPECT_EQ(r.out.find("[cfgLanNetworking]"), std::string::npos);
}

TEST_P(Export, AStoppedLocalExportKeepsWhatItWrote) {
    // The export stops after the group whose read failed; the sections written so far stay in the file, which
    // is closed under its own name, and no success line is printed.
    ASSERT_TRUE(sim::setFault("cfgGetByName", 0x2E05, 1));
    const LocalExport local = localExport("/fwupd/partial.cfg");
    EXPECT_EQ(local.printed, "");
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_FOUND);
    const std::string &text = local.file;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.rfind("[kyvraInfo]\nERROR: The specified object does not exist.\n# kyvraType=\n", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n"); // the section ends with its empty line
    EXPECT_EQ(text.find("[cfgLanNetworking]"), std::string::npos);
}

VTEST_ALL_FAMILIES(Export);
