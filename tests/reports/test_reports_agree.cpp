// Every report that shows a fact of the chassis agrees with the others after a command or a velmar-sim change,
// one table-driven test per kind of fact: health, power state, names, network settings, virtual disks after
// their job, users and LEDs.
#include <string>
#include <vector>

#include "fixture.h"
#include "report_helpers.h"
#include "sim.h"
#include "store.h"

using vtest::EachFamily;

// Changes one fact of the chassis through a command or velmar-sim, then reads it back from every
// report that shows it and compares the answers. Small text helpers cut the lines, fixed-width
// cells and labelled values out of the reports. Each test walks a table of cases on one chassis,
// so a case starts from the state the previous one left and the order of the rows matters. Several
// tables depend on the family, because the modules, leases and power supplies differ.
class ReportsAgree : public EachFamily {};

namespace {

const std::string kRule(79, '-');

// The line of a report that holds a text, empty when none does.
std::string lineWith(const std::string &out, const std::string &text) {
    const size_t at = out.find(text);
    if (at == std::string::npos) return {};
    // On the first line rfind finds nothing, and npos + 1 wraps to 0, the start of the output.
    const size_t begin = out.rfind('\n', at) + 1;
    return out.substr(begin, out.find('\n', at) - begin);
}

// Only the padding at the end goes. Spaces inside or in front of the text are kept, so a shifted
// column still shows as a difference.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Cell k of a row made of 16-character cells (getmodinfo).
std::string cell(const std::string &row, size_t k) {
    // Cell 3, the health, is characters 48 to 63. A row that ends before the cell gives an empty
    // string, as substr would throw on a start past the end.
    return row.size() > 16 * k ? trimmed(row.substr(16 * k, 16)) : "";
}

// Cell k of a getsensorinfo row: 16 characters, the number's 8, then 16 each.
std::string sensorCell(const std::string &row, size_t k) {
    // The narrow second cell shifts the rest: cells 0 to 4 start at 0, 16, 24, 40 and 56.
    const size_t at = k == 0 ? 0 : k == 1 ? 16 : 24 + 16 * (k - 2);
    return row.size() > at ? trimmed(row.substr(at, k == 1 ? 8 : 16)) : "";
}

// The value of a "label = value" line.
std::string valueOf(const std::string &out, const std::string &label) {
    // The first line containing the label is used, so callers add trailing spaces to a label that
    // also begins a longer one: "Message    " does not match "Message ID".
    const std::string line = lineWith(out, label);
    const size_t eq = line.find(" = ");
    return eq == std::string::npos ? std::string("<none>") : line.substr(eq + 3);
}

// The newest chassis-log record: its message id, severity word and message.
struct Record {
    std::string id, severity, message;
};

} // namespace

// ------------------------------------------------------------------------------------------------ health

namespace {

// The rows are filled by position, and three flags of the same type stand side by side. A new
// field belongs at the end with a default, as endsRedundancy has, or the existing rows would shift
// without a compile error where the types happen to fit.
struct HealthCase {
    const char *module;             // the velmar-sim name
    const char *listed;             // its name in the all-module listing of getactiveerrors
    const char *modinfo;            // its getmodinfo -m name
    std::string sensorRow;          // what begins its getsensorinfo row ("" none)
    bool held;                      // a module of the chassis: the chassis health rolls it up
    bool supply;                    // a power supply: its power state and the overall power health follow it
    bool standby;                   // the standby controller: the redundancy follows it
    const char *storageFqdd;        // its getstoragemoduleinfo -c FQDD ("" none)
    std::vector<std::string> texts; // its warning, critical and recovery messages
    bool endsRedundancy = false;    // failed, it ends the supply redundancy (the other supplies cannot carry the load)
};

// Five modules are common to all families. The blade and storage families add the standby
// controller and one module of their own, making seven cases, and the sled family adds a storage
// sled, making six.
std::vector<HealthCase> healthCases(const std::string &family) {
    const bool blade = family == "blade", storage = family == "storage", sled = family == "sled";
    std::vector<HealthCase> cases = {
        {"server-1",
         "server-1",
         "server-1",
         blade ? "" : "Temp            2       Server-1",
         false,
         false,
         false,
         "",
         {"Server 1 health is degraded.", "Server 1 health is critical.", "Server 1 health returned to normal."}},
        {"switch-1",
         "switch-1",
         "switch-1",
         "",
         true,
         false,
         false,
         "",
         {"I/O module 1 health is degraded.", "I/O module 1 health is critical.",
          "I/O module 1 health returned to normal."}},
        {"ps-2",
         "ps-2",
         "ps-2",
         "PWR             2       PS-2",
         true,
         true,
         false,
         "",
         {"Power supply 2 health is degraded.", "Power supply 2 has failed.", "Power supply 2 returned to normal."},
         // grid redundancy: the blade enclosure's other supplies of its grid still carry the chassis alone
         !blade},
        {"fan-3",
         "fan-3",
         "fan-3",
         sled ? "FanSpeed        3A      Fan-3A" : "FanSpeed        3       Fan-3",
         true,
         false,
         false,
         "",
         {"Fan 3 health is degraded.", "Fan 3 is not functioning.", "Fan 3 returned to normal."}},
        {"chassis",
         "chassis",
         "chassis",
         "",
         true,
         false,
         false,
         "",
         {"The chassis health is degraded.", "The chassis health is critical.",
          "The chassis health returned to normal."}},
    };
    const std::vector<std::string> zhc = {"Chassis controller 2 health is degraded.",
                                          "Chassis controller 2 health is critical.",
                                          "Chassis controller 2 health returned to normal."};
    // The only case with the standby flag, so the controller redundancy is checked on the blade
    // and storage families but not on the sled one.
    if (!sled) cases.push_back({"zhc-2", "zhc-2", "zhc-2", "", true, false, true, "", zhc});
    if (blade)
        cases.push_back({"kvm",
                         "kvm",
                         "kvm",
                         "",
                         true,
                         false,
                         false,
                         "",
                         {"The KVM module health is degraded.", "The KVM module has failed.",
                          "The KVM module returned to normal."}});
    // The blower goes by two names: getactiveerrors lists it as fan-5, while velmar-sim,
    // getmodinfo and the sensor row call it blower 1.
    if (storage)
        cases.push_back(
            {"blower-1",
             "fan-5",
             "blower-1",
             "FanSpeed        1       Blower-1",
             true,
             false,
             false,
             "",
             {"Blower 1 health is degraded.", "Blower 1 is not functioning.", "Blower 1 returned to normal."}});
    // Like the server, the storage sled is not held by the chassis, so its failure must leave the
    // chassis health at OK.
    if (sled)
        cases.push_back({"storage-4",
                         "storage-4",
                         "storage-4",
                         "",
                         false,
                         false,
                         false,
                         "System.Modular.04",
                         {"Storage sled 4 health is degraded.", "Storage sled 4 health is critical.",
                          "Storage sled 4 health returned to normal."}});
    return cases;
}

} // namespace

// Takes each module through warning, critical and back to ok, and reads all the reports after each
// step. The closing ok matters to the next module: the active errors are compared as a whole text,
// so a message left over from this one would fail it.
TEST_P(ReportsAgree, HealthOfAModuleIsOneSeverityInEveryReportAndInTheLog) {
    // Runs the command anew on each call, so it has to be called after the step whose record is
    // wanted. All three values come from the same output.
    auto newest = [&] {
        const std::string out = run({"chassislog", "view", "-n", "1"}).out;
        return Record{valueOf(out, "Message ID"), valueOf(out, "Severity"), valueOf(out, "Message    ")};
    };
    struct Step {
        const char *level;
        size_t text; // the index of the case's message the step shows and records
        const char *activeSeverity, *logSeverity;
    };
    // The two reports word a warning differently: NonCritical among the active errors, Warning in
    // the log. The ok step has no active severity because that list is then empty, but its
    // recovery message is still logged.
    static const Step kSteps[] = {{"warning", 0, "NonCritical", "Warning"},
                                  {"critical", 1, "Critical", "Critical"},
                                  {"ok", 2, "", "Information"}};
    for (const HealthCase &c : healthCases(GetParam())) {
        for (const Step &s : kSteps) {
            SCOPED_TRACE(std::string(c.module) + " " + s.level);
            const bool ok = std::string(s.level) == "ok", critical = std::string(s.level) == "critical";
            runProgram("velmar-sim", {"health", c.module, s.level});
            const char *health = ok ? "OK" : "Not OK";
            // One message of the step's severity, or none.
            EXPECT_EQ(run({"getactiveerrors"}).out,
                      ok ? "There are no messages.\n"
                         : "Module ID     = " + std::string(c.listed) + "\nSeverity      = " + s.activeSeverity +
                               "\nMessage       = " + c.texts[s.text] + "\n" + kRule + "\n");
            const std::string row = run({"getmodinfo", "-A", "-m", c.modinfo}).out;
            EXPECT_EQ(cell(row, 3), health) << row;
            // Only a held module pulls the chassis down. With server-1 critical, its own row says
            // Not OK and the chassis row still says OK.
            EXPECT_EQ(cell(run({"getmodinfo", "-A", "-m", "chassis"}).out, 3), c.held && !ok ? "Not OK" : "OK");
            if (!c.sensorRow.empty()) {
                const std::string sensor = lineWith(run({"getsensorinfo"}).out, c.sensorRow);
                // A supply's row has its power state in cell 3, which moves the health to cell 4.
                // Other sensors have the health in cell 3.
                EXPECT_EQ(sensorCell(sensor, c.supply ? 4 : 3), health) << sensor;
                if (c.supply) {
                    // A degraded supply still delivers power: at warning its health is Not OK
                    // while its state stays Online, and only critical turns it to Failed.
                    EXPECT_EQ(sensorCell(sensor, 3), critical ? "Failed" : "Online");
                }
            }
            const std::string pb = run({"getpbinfo"}).out, pm = run({"getpminfo"}).out;
            // The overall power health reacts to supplies alone, so a failed fan or server must
            // leave it at OK.
            EXPECT_EQ(valueOf(pb, "Overall Power Health"), c.supply ? health : "OK");
            EXPECT_EQ(valueOf(pm, "Overall Power Health"), c.supply ? health : "OK");
            if (c.supply) {
                EXPECT_EQ(cell(row, 2), critical ? "Failed" : "Online");
                EXPECT_NE(lineWith(pb, "PS2  ").find(critical ? " Failed " : " Online "), std::string::npos);
            }
            if (c.standby) {
                // Here a warning is enough to lose the redundancy, unlike the supply redundancy
                // below. The space in front of Non-Redundant is part of the report's text.
                EXPECT_EQ(run({"getredundancymode"}).out, ok ? "Redundant\n" : " Non-Redundant\n");
            }
            // The supply redundancy follows the supplies that deliver power, in every report that shows it.
            const bool redundant = !(critical && c.endsRedundancy);
            // For ps-2 at critical this expects No on the storage and sled families and Yes on the
            // blade one. The padding keeps the label from matching a longer one.
            EXPECT_EQ(valueOf(pb, "Redundancy  "), redundant ? "Yes" : "No");
            EXPECT_EQ(valueOf(pm, "Redundancy  "), redundant ? "Yes" : "No");
            EXPECT_EQ(run({"getconfig", "-g", "cfgChassisPower", "-o", "cfgChassisRedundantState"}).out,
                      redundant ? "1\n" : "0\n");
            // Only the storage sled has an FQDD. For the others the empty string skips a report
            // that does not cover them.
            if (*c.storageFqdd != '\0') {
                EXPECT_EQ(valueOf(run({"getstoragemoduleinfo", "-c", c.storageFqdd}).out, "Status  "), health);
            }
            const Record r = newest();
            EXPECT_EQ(r.message, c.texts[s.text]);
            EXPECT_EQ(r.severity, s.logSeverity);
        }
        // The same level again is no change: nothing more is recorded.
        const std::string before = run({"chassislog", "view", "-n", "1"}).out;
        // The last step already left the module at ok, so this sets the level it has and the
        // newest record has to stay the same.
        ASSERT_EQ(sim_set_module_health(c.module, "ok"), 0);
        EXPECT_EQ(run({"chassislog", "view", "-n", "1"}).out, before);
    }
}

// The supply redundancy is the policy's, with the supplies that deliver power: either grid alone, or the supplies
// less the largest, carries the chassis's input power (the blade enclosure: five 3000 W supplies, 2100 W; the
// others: two 1100 W supplies). Every report that shows it agrees.
TEST_P(ReportsAgree, SupplyRedundancyFollowsThePolicyAndTheSupplies) {
    struct Case {
        const char *policy;
        int failed; // supplies failed, from the first bay on
        bool redundant;
    };
    // On the blade enclosure policy 2 survives three failures, because the two supplies left, less
    // the largest, still give 3000 W for a 2100 W load. A fourth failure leaves one supply and
    // nothing in reserve. Policy 1 already ends at the third failure. Policy 0 reports no
    // redundancy even with every supply working.
    const std::vector<Case> cases =
        GetParam() == "blade"
            ? std::vector<Case>{{"1", 0, true}, {"1", 2, true},  {"1", 3, false},
                                {"2", 3, true}, {"2", 4, false}, {"0", 0, false}}
            : std::vector<Case>{{"1", 0, true}, {"1", 1, false}, {"2", 0, true}, {"2", 1, false}, {"0", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("policy ") + c.policy + ", failed " + std::to_string(c.failed));
        ASSERT_TRUE(sim::setFact("powermgmt", "chassis", "psuRedundancy", c.policy));
        // Every supply is set in every case, either to critical or back to ok, so failures from
        // the previous case do not linger. With failed at 2, bays 1 and 2 go critical and the rest
        // to ok. Empty bays are passed over.
        for (int n = 1; n <= 6; ++n) {
            const std::string ps = "ps-" + std::to_string(n);
            if (sim::fact("psu", std::to_string(n), "psuPresent")) {
                ASSERT_EQ(sim_set_module_health(ps.c_str(), n <= c.failed ? "critical" : "ok"), 0);
            }
        }
        EXPECT_EQ(valueOf(run({"getpbinfo"}).out, "Redundancy  "), c.redundant ? "Yes" : "No");
        EXPECT_EQ(valueOf(run({"getpminfo"}).out, "Redundancy  "), c.redundant ? "Yes" : "No");
        EXPECT_EQ(run({"getconfig", "-g", "cfgChassisPower", "-o", "cfgChassisRedundantState"}).out,
                  c.redundant ? "1\n" : "0\n");
    }
}

// ------------------------------------------------------------------------------------------------ power state

TEST_P(ReportsAgree, PowerStateOfAServerAndOfTheChassis) {
    struct Case {
        std::vector<std::string> words;
        // A null pointer leaves the state open: after the chassis powers up, only the agreement
        // between the reports is checked.
        const char *server;  // the server's settled state ("" while the chassis is off: no server report answers)
        const char *chassis; // the chassis's settled state
    };
    // The rows build on each other: powerup needs the server that powerdown switched off, and the
    // chassis goes down near the end because no server report answers while it is off.
    const Case cases[] = {
        {{"serveraction", "-m", "server-1", "powerdown"}, "OFF", "ON"},
        {{"serveraction", "-m", "server-1", "powerup"}, "ON", "ON"},
        {{"serveraction", "-m", "server-1", "powercycle"}, "ON", "ON"},
        {{"serveraction", "-m", "server-1", "graceshutdown"}, "OFF", "ON"},
        {{"chassisaction", "powerdown"}, "", "OFF"},
        {{"chassisaction", "powerup"}, nullptr, "ON"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.back());
        ASSERT_EQ(run(c.words).status, VELMAR_OK);
        // The commands only start a transition, so without moving the clock on the reports could
        // show a state on the way instead of the settled one.
        sim::advanceClock(600000); // every transition has ended
        const std::string status = run({"serveraction", "-m", "server-1", "powerstatus"}).out;
        const std::string modinfo = cell(run({"getmodinfo", "-A", "-m", "server-1"}).out, 2);
        if (c.server == nullptr || *c.server != '\0') {
            EXPECT_EQ(status, modinfo + "\n");
            if (c.server != nullptr) {
                EXPECT_EQ(modinfo, c.server);
            }
            // The power allocation table, where the chassis budgets power per server.
            const std::string row = lineWith(run({"getpbinfo"}).out, "\n1       ");
            if (!row.empty()) {
                // The state is the 16 characters from column 24, right after the name column that
                // starts at 8.
                EXPECT_EQ(trimmed(row.substr(24, 16)), modinfo) << row;
            }
        }
        EXPECT_EQ(cell(run({"getmodinfo", "-A", "-m", "chassis"}).out, 2), c.chassis);
        EXPECT_EQ(valueOf(run({"getpminfo"}).out, "Chassis Power State"), c.chassis);
        EXPECT_EQ(valueOf(run({"getsysinfo"}).out, "Power Status  "), c.chassis);
    }
}

// ------------------------------------------------------------------------------------------------ names

TEST_P(ReportsAgree, NamesOfASlotAndOfTheChassis) {
    struct Case {
        std::vector<std::string> words;
        const char *slot; // the slot named, or nullptr for the chassis name
        const char *name;
    };
    // Each kind of name is set by two different commands, which must reach the same stored value.
    // The second chassis name replaces the first, so a report holding on to rack-7 would fail.
    const Case cases[] = {
        {{"setslotname", "-i", "1", "alpha-01"}, "1", "alpha-01"},
        {{"config", "-g", "cfgServerInfo", "-o", "cfgServerName", "-i", "3", "beta-03"}, "3", "beta-03"},
        {{"setchassisname", "rack-7"}, nullptr, "rack-7"},
        {{"setsysinfo", "-c", "chassisname", "rack-8"}, nullptr, "rack-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.front());
        ASSERT_EQ(run(c.words).status, VELMAR_OK);
        // The chassis name has reports of its own, so the slot checks below are skipped for it.
        if (c.slot == nullptr) {
            EXPECT_EQ(run({"getchassisname"}).out, std::string(c.name) + "\n");
            EXPECT_EQ(valueOf(run({"getsysinfo"}).out, "Chassis Name"), c.name);
            continue;
        }
        EXPECT_EQ(run({"getslotname", "-i", c.slot}).out, std::string(c.name) + "\n");
        EXPECT_EQ(run({"getconfig", "-g", "cfgServerInfo", "-i", c.slot, "-o", "cfgServerName"}).out,
                  std::string(c.name) + "\n");
        const std::string row = lineWith(run({"getpbinfo"}).out, "\n" + std::string(c.slot) + "       ");
        if (!row.empty()) {
            // The name column is 16 characters wide from column 8, and the names in the table are
            // short enough not to be cut.
            EXPECT_EQ(trimmed(row.substr(8, 16)), c.name) << row;
        }
    }
}

// ------------------------------------------------------------------------------------------------ network

namespace {

// The value of a "key=value" line of a getconfig group ("# key=value" for a read-only one).
std::string cfgValue(const std::string &out, const std::string &key) {
    // The equals sign is part of the search, so a key that merely begins with this one does not
    // match. The text is found anywhere in the line, which is why the "# " of a read-only key
    // needs no handling.
    const std::string line = lineWith(out, key + "=");
    // Splitting at the first equals sign keeps any further ones in the value.
    return line.empty() ? std::string("<none>") : line.substr(line.find('=') + 1);
}

} // namespace

TEST_P(ReportsAgree, NetworkSettingsOfTheController) {
    const std::string lease = GetParam() == "blade"     ? "192.168.0.150"
                              : GetParam() == "storage" ? "192.168.0.160"
                                                        : "192.168.0.170";
    struct Case {
        std::vector<std::string> words; // a command, or velmar-sim words after "sim"
        std::string dhcp, address, netmask, gateway;
    };
    const Case cases[] = {
        {{"setniccfg", "-s", "192.168.0.99", "255.255.0.0", "192.168.0.254"},
         "0",
         "192.168.0.99",
         "255.255.0.0",
         "192.168.0.254"},
        // With DHCP on, the current settings are those of the lease.
        {{"setniccfg", "-d"}, "1", lease, "255.255.255.0", "192.168.0.1"},
        {{"sim", "set", "fact", "nic", "lease", "ipaddr", "192.168.0.177"},
         "1",
         "192.168.0.177",
         "255.255.255.0",
         "192.168.0.1"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicUseDhcp", "0"},
         "0",
         "192.168.0.99",
         "255.255.0.0",
         "192.168.0.254"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.168.0.98"},
         "0",
         "192.168.0.98",
         "255.255.0.0",
         "192.168.0.254"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.back());
        // The word sim only selects the program and is dropped before the call.
        if (c.words.front() == "sim") runProgram("velmar-sim", {c.words.begin() + 1, c.words.end()});
        else ASSERT_EQ(run(c.words).status, VELMAR_OK);
        const std::string nic = run({"getniccfg"}).out, sys = run({"getsysinfo"}).out;
        const std::string current = run({"getconfig", "-g", "cfgCurrentLanNetworking"}).out;
        const std::string lan = run({"getconfig", "-g", "cfgLanNetworking"}).out;
        // Both reports share these two labels. The netmask and gateway are labelled differently or
        // checked apart, so they follow one by one.
        for (const std::string *out : {&nic, &sys}) {
            EXPECT_EQ(valueOf(*out, "DHCP Enabled"), c.dhcp);
            EXPECT_EQ(valueOf(*out, "Current IP Address"), c.address);
        }
        EXPECT_EQ(valueOf(nic, "Current Subnet Mask"), c.netmask);
        EXPECT_EQ(valueOf(sys, "Current IP Netmask"), c.netmask);
        EXPECT_EQ(valueOf(nic, "Current Gateway"), c.gateway);
        EXPECT_EQ(valueOf(sys, "Current IP Gateway"), c.gateway);
        EXPECT_EQ(cfgValue(current, "cfgNicCurrentIpAddress"), c.address);
        EXPECT_EQ(cfgValue(current, "cfgNicCurrentNetmask"), c.netmask);
        EXPECT_EQ(cfgValue(current, "cfgNicCurrentGateway"), c.gateway);
        EXPECT_EQ(cfgValue(current, "cfgNicCurrentDhcpWasUsed"), c.dhcp);
        EXPECT_EQ(cfgValue(lan, "cfgNicUseDhcp"), c.dhcp);
        EXPECT_EQ(cfgValue(lan, "cfgNicIpAddress"), valueOf(nic, "Static IP Address"));
    }
    // DNS servers from DHCP: the lease's, alike in getsysinfo and getconfig.
    ASSERT_EQ(run({"setniccfg", "-d"}).status, VELMAR_OK);
    // DHCP was switched on just before because the last row of the table left it off, and the
    // servers come from the lease only with both settings on.
    ASSERT_EQ(run({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServersFromDHCP", "1"}).status, VELMAR_OK);
    const std::string sys = run({"getsysinfo"}).out;
    const std::string current = run({"getconfig", "-g", "cfgCurrentLanNetworking"}).out;
    EXPECT_EQ(valueOf(sys, "Current DNS Server 1"), "192.168.0.5");
    EXPECT_EQ(valueOf(sys, "Current DNS Server 2"), "192.168.0.6");
    EXPECT_EQ(cfgValue(current, "cfgDNSCurrentServer1"), "192.168.0.5");
    EXPECT_EQ(cfgValue(current, "cfgDNSCurrentServer2"), "192.168.0.6");
    // The domain name from DHCP: the lease's while DHCP is on, else the configured one.
    struct Domain {
        std::vector<std::string> words;
        const char *domain;
    };
    // Two settings decide together. In the second row the domain flag is still 1, but with DHCP
    // off the configured name shows. The third row brings the lease's name back without touching
    // the flag, and the fourth clears the flag while DHCP stays on.
    const Domain domains[] = {
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgDNSDomainNameFromDHCP", "1"}, "lab.example.net"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicUseDhcp", "0"}, "example.com"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgNicUseDhcp", "1"}, "lab.example.net"},
        {{"config", "-g", "cfgLanNetworking", "-o", "cfgDNSDomainNameFromDHCP", "0"}, "example.com"},
    };
    for (const Domain &d : domains) {
        // The values are only 0 and 1, so the object's name, the fifth word, is added to tell the
        // rows apart.
        SCOPED_TRACE(d.words.back() + " " + d.words[4]);
        ASSERT_EQ(run(d.words).status, VELMAR_OK);
        EXPECT_EQ(valueOf(run({"getsysinfo"}).out, "Current DNS Domain"), d.domain);
        EXPECT_EQ(cfgValue(run({"getconfig", "-g", "cfgCurrentLanNetworking"}).out, "cfgDNSCurrentDomainName"),
                  d.domain);
    }
}

// ------------------------------------------------------------------------------------------------ users

TEST_P(ReportsAgree, UsersOfTheConfigurationAndOfTheirSessions) {
    struct Case {
        std::vector<std::vector<std::string>> words;
        // An empty former name marks a new user, whose session is opened only after the commands
        // of the case have run.
        const char *index, *name, *formerName;
    };
    const Case cases[] = {
        // A user renamed while logged in: the session is the renamed user's.
        {{{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "2", "ops2"}}, "2", "ops2", "operator"},
        {{{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "3", "carol"},
          {"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminPassword", "-i", "3", "Carol-pass-1"},
          {"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminEnable", "-i", "3", "1"}},
         "3",
         "carol",
         ""},
    };
    // The session is opened before the table runs, so that the rename in the first case meets a
    // user who is already logged in.
    const std::string operatorSession =
        runProgram("velmar-sim", {"session", "add", "operator", "remote", "192.0.2.9"}).out;
    // The part after the tab is what getssninfo shows for the session. Removing the last character
    // drops the newline, so the text can be searched for inside a row.
    std::string shown = operatorSession.substr(operatorSession.find('\t') + 1);
    shown.pop_back();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &words : c.words) ASSERT_EQ(run(words).status, VELMAR_OK);
        EXPECT_EQ(run({"getconfig", "-g", "cfgUserAdmin", "-i", c.index, "-o", "cfgUserAdminUserName"}).out,
                  std::string(c.name) + "\n");
        if (*c.formerName == '\0') {
            const std::string added = runProgram("velmar-sim", {"session", "add", c.name, "remote", "192.0.2.10"}).out;
            // From here the row looked up is the new user's session, no longer the operator's.
            shown = added.substr(added.find('\t') + 1);
            shown.pop_back();
        }
        const std::string row = lineWith(run({"getssninfo"}).out, shown + " ");
        // The spaces on both sides demand the whole name, so a longer name containing it does not
        // pass.
        EXPECT_NE(row.find(" " + std::string(c.name) + " "), std::string::npos) << row;
        if (*c.formerName != '\0') {
            // The session has to follow the rename: its row may no longer hold "operator" once the
            // user is ops2.
            EXPECT_EQ(row.find(c.formerName), std::string::npos) << row;
        }
    }
}

// ------------------------------------------------------------------------------------------------ LEDs

TEST_P(ReportsAgree, LedsAsSetAreTheLedsShown) {
    struct Case {
        const char *module, *state;
    };
    // All four LEDs are lit before the first is put out, so each 0 is a real change from blinking
    // and is not satisfied by a default state.
    static const Case kCases[] = {{"chassis", "1"}, {"server-1", "1"}, {"switch-1", "1"}, {"zhc-active", "1"},
                                  {"chassis", "0"}, {"server-1", "0"}, {"switch-1", "0"}, {"zhc-active", "0"}};
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.state);
        ASSERT_EQ(run({"setled", "-m", c.module, "-l", c.state}).out, "LED state was set successfully\n");
        const std::string shown = *c.state == '1' ? "Blinking" : "Not Blinking";
        // The space after the name keeps a module such as server-1 from matching a longer name
        // with the same beginning.
        const std::string one = lineWith(run({"getled", "-m", c.module}).out, std::string(c.module) + " ");
        // The state starts at column 24 and runs to the end of the line, so "Not Blinking" is
        // compared whole and cannot pass for "Blinking".
        EXPECT_EQ(trimmed(one.substr(24)), shown) << one;
    }
}

VTEST_ALL_FAMILIES(ReportsAgree);
