// The failure tail of the chassis reports: only the configuration manager's refusal 0x2018 is worded as a
// privilege error; the session manager's refusals 0x1909 and 0x2E43 are failures like any other and are
// returned as they came.
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"

using vtest::Chassis;
using vtest::SledChassis;

namespace {

const std::string kFailed = "ERROR: Unable to perform requested operation.\n";
const std::string kPrivilege = "ERROR: Insufficient user privileges to perform operation.\n";

struct TailCase {
    std::vector<std::string> words;
    const char *op;    // the failing platform read
    std::string shown; // what the report prints before its tail
};

// getsysinfo words a failure in the logs alone; the others print the failure line.
const TailCase kCases[] = {
    {{"getsvctag", "-m", "switch-1"}, "IOM.IOInfo.get", "<Module>\t<ServiceTag>\n"},
    {{"getioinfo"}, "IOM.IOInfo.get", ""},
    {{"getdcinfo"}, "IOM.DCInfo.get", ""},
    {{"getkvminfo"}, "IOM.KVMInfo.get", ""},
    {{"getmodinfo", "-A", "-m", "switch-1"}, "IOM.IOInfo.get", ""},
    {{"getredundancymode"}, "ZHC.zhcRedundancy.get", ""},
};

} // namespace

TEST_F(Chassis, ReportsWordOnlyTheConfigurationRefusalAsAPrivilegeError) {
    for (const TailCase &c : kCases) {
        for (uint32_t status : {0x1909u, 0x2E43u, 0x2018u}) {
            SCOPED_TRACE(c.words.front() + " " + std::to_string(status));
            vtest::fail(c.op, status, 1);
            auto r = run(c.words);
            if (status == 0x2018u) {
                EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
                EXPECT_EQ(r.out, c.shown + kPrivilege);
                continue;
            }
            EXPECT_EQ(r.status, status);
            EXPECT_EQ(r.out, c.shown + kFailed);
            char logged[64];
            std::snprintf(logged, sizeof logged, "velmar %s failed, STATUS = 0x%X", c.words.front().c_str(), status);
            EXPECT_TRUE(vtest::journalHas("syslog", logged)) << logged;
        }
    }
}

TEST_F(Chassis, SysinfoLogsASessionRefusalAsAFailure) {
    for (uint32_t status : {0x1909u, 0x2E43u}) {
        SCOPED_TRACE(status);
        vtest::fail("cfgGetByName", status, 1); // the primary version is the first configuration read
        auto r = run({"getsysinfo", "-d"});
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.out.find("ERROR:"), std::string::npos) << r.out; // no message, only the logs
        char logged[64];
        std::snprintf(logged, sizeof logged, "velmar getsysinfo failed, STATUS = 0x%X", status);
        EXPECT_TRUE(vtest::journalHas("syslog", logged));
    }
}

TEST_F(SledChassis, SensorServerReadRefusedBySessionIsOnlyLogged) {
    // A server list refused with 0x2E43 is skipped with the trace and log lines, without the privilege message.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"getsensorinfo"}, std::vector<std::string>{"getsensorinfo", "-c"}}) {
        SCOPED_TRACE(words.size());
        vtest::fail("SERVER.BladeConfigInfoClt.get", 0x2E43, 1); // the first location, server 1
        auto r = run(words);
        EXPECT_EQ(r.status, 0x2E43u);
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Server-1 "), std::string::npos);
        EXPECT_NE(r.out.find("Server-2a"), std::string::npos);
    }
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsensorinfo failed, STATUS = 0x2E43"));
    EXPECT_TRUE(vtest::journalHas("syslog", "velmar getsensor -c failed, STATUS = 0x2E43"));
}
