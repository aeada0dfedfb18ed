// The server checks that setniccfg and deploy share: an absent server, an extension slot, a server in lockdown
// and a storage-array blade are refused with their messages, and nothing is written.
#include <string>
#include <vector>

#include "fixture.h"
#include "mgmtnet_helpers.h"
#include "sim.h"
#include "store.h"

using namespace mgmtnet_test;
using vtest::EachFamily;

class ServerNetworkChecks : public EachFamily {};

TEST_P(ServerNetworkChecks, RefusedServerStatesChangeNothing) {
    struct Case {
        const char *server;
        const char *fact; // a server fact set to 1 first, or none
        VelmarStatus status;
        std::string out;
        std::string setniccfgTail; // what setniccfg prints after the common message
    };
    std::vector<Case> cases = {
        {"4", nullptr, PLAT_ERR_SERVER_NOT_PRESENT, "ERROR: Server 4 is not present.\n", ""},
        {"1", "lockdown", PLAT_ERR_LOCKDOWN, "ERROR: Lockdown Mode enabled. Unable to apply any changes to slot 1.\n",
         ""},
        {"1", "storageArray", VELMAR_ERR_NOT_SUPPORTED, "ERROR: Group or object not supported by this server.\n",
         kFailed},
    };
    if (family_ == "blade")
        cases.push_back({"11", nullptr, PLAT_ERR_EXTENSION_SLOT,
                         "ERROR: Server in slot 11 is an extension of the server in slot 3.\n", ""});
    for (const Case &c : cases) {
        if (c.fact != nullptr) {
            ASSERT_TRUE(sim::setFact("server", c.server, c.fact, "1"));
        }
        const std::string before = networkState();
        const std::string module = std::string("server-") + c.server;
        auto r = run({"setniccfg", "-m", module, "-d"});
        EXPECT_EQ(r.status, c.status) << module;
        EXPECT_EQ(r.out, c.out + c.setniccfgTail) << module;
        r = run({"deploy", "-m", module, "-u", "root", "-p", "Pw-1", "-d", "-b", "PXE", "-o", "yes"});
        EXPECT_EQ(r.status, c.status) << module;
        EXPECT_EQ(r.out, c.out) << module;
        EXPECT_EQ(networkState(), before) << module;
        if (c.fact != nullptr) {
            ASSERT_TRUE(sim::setFact("server", c.server, c.fact, "0"));
        }
    }
}

VTEST_ALL_FAMILIES(ServerNetworkChecks);
