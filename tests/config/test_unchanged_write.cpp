// A single write of the value the chassis holds already changes nothing: by every write path (a plain key, the
// keys a group writes in another form, the sets of the power manager, the servers, the controller's network, the
// serial settings and the services behind them), on every family, it adds no chassis-log record, no journal entry
// of a change and writes nothing to the store but the record of the list it sent.
#include <string>
#include <vector>

#include "fixture.h"
#include "store.h"

namespace {

int64_t lastSeq(const char *table) {
    sim::Stmt s(std::string(table) == "journal" ? "SELECT COALESCE(MAX(seq), 0) FROM journal"
                                                : "SELECT COALESCE(MAX(seq), 0) FROM chassis_log");
    return s.step() ? s.integer(0) : 0;
}

int64_t storeChanges() {
    sim::Stmt s("SELECT total_changes()");
    return s.step() ? s.integer(0) : 0;
}

// An object written with the value getconfig shows for it.
struct ObjectWrite {
    const char *group, *index, *object;
};
constexpr ObjectWrite kObjects[] = {
    // plain keys of the configuration manager
    {"cfgSessionManagement", nullptr, "cfgSsnMgtSshIdleTimeout"},
    {"cfgRemoteHosts", nullptr, "cfgRhostsSyslogPort"},
    {"cfgLocation", nullptr, "cfgLocationRack"},
    // keys a group writes in another form: a switch of a mask, a suffixed key, an option of a key, a named choice
    {"cfgAlerting", nullptr, "cfgAlertingEnable"},
    {"cfgTraps", "1", "cfgTrapsEnable"},
    {"cfgTraps", "1", "cfgTrapsAlertDestIPAddr"},
    {"cfgEmailAlert", "1", "cfgEmailAlertAddress"},
    {"cfgStandardSchema", "1", "cfgSSADRoleGroupName"},
    {"cfgLDAPRoleGroup", "1", "cfgLDAPRoleGroupPrivilege"},
    {"cfgActiveDirectory", nullptr, "cfgADSCLEnable"},
    {"cfgOobSnmp", nullptr, "cfgOobSnmpTrapFormat"},
    // the session manager's users
    {"cfgUserAdmin", "2", "cfgUserAdminUserName"},
    {"cfgUserAdmin", "2", "cfgUserAdminPrivilege"},
    {"cfgUserAdmin", "2", "cfgUserAdminEnable"},
    // the serial settings service
    {"cfgSerial", nullptr, "cfgSerialSshEnable"},
    {"cfgSerial", nullptr, "cfgSerialBaudRate"},
    // the controller's network sets
    {"cfgLanNetworking", nullptr, "cfgDNSDomainName"},
    {"cfgNetTuning", nullptr, "cfgNetTuningNicMtu"},
    {"cfgZulTuning", nullptr, "cfgZulTuneHttpPort"},
    {"cfgZulTuning", nullptr, "cfgZulTuneTLSProtocolVersionEnable"},
    // the power manager
    {"cfgChassisPower", nullptr, "cfgChassisRedundancyPolicy"},
    {"cfgChassisPower", nullptr, "cfgChassisPowerCap"},
    {"cfgChassisPower", nullptr, "cfgChassisPowerButtonEnable"},
    {"cfgChassisPower", nullptr, "cfgChassisDynamicPSUEngagementEnable"},
    // the servers
    {"cfgServerInfo", "1", "cfgServerPriority"},
    {"cfgServerInfo", "1", "cfgServerName"},
    {"cfgServerInfo", "1", "cfgServerNicEnable"},
    {"cfgServerInfo", "1", "cfgServerBootOnce"},
    // cooling, media, quick deployment, the PCIe slots
    {"cfgThermal", nullptr, "cfgThermalEnhancedCoolingMode"},
    {"cfgKVMInfo", nullptr, "cfgKVMFrontPanelEnable"},
    {"cfgQuickDeploy", nullptr, "cfgEnableKyvraLAN"},
    {"cfgPCIe", nullptr, "cfgPCIeReassignmentEnable"},
};

using UnchangedWrite = vtest::EachFamily;

TEST_P(UnchangedWrite, AddsNoRecordNoJournalEntryAndNoWrite) {
    std::vector<std::vector<std::string>> lines;
    for (const ObjectWrite &o : kObjects) {
        std::vector<std::string> read = {"getconfig", "-g", o.group};
        if (o.index != nullptr) read.insert(read.end(), {"-i", o.index});
        read.insert(read.end(), {"-o", o.object});
        const vtest::Result current = run(read);
        if (current.status != VELMAR_OK) continue; // not on this family
        ASSERT_FALSE(current.out.empty()) << o.object;
        std::vector<std::string> write = read;
        write[0] = "config";
        write.push_back(current.out.substr(0, current.out.find('\n')));
        lines.push_back(write);
    }
    // the commands that name the chassis and its slots
    const std::string name = run({"getchassisname"}).out;
    lines.push_back({"setchassisname", name.substr(0, name.find('\n'))});
    lines.push_back({"setassettag", "-m", "chassis", sim::cfgGet("CHASSIS_asset_tag").value_or("")});
    lines.push_back({"setslotname", "-i", "1", sim::factOr("server", "1", "bladeSlotName", "")});
    lines.push_back({"setslotname", "-h", sim::cfgGet("BLADESLOT_NAME_usehostname").value_or("0")});
    for (const std::vector<std::string> &line : lines) {
        std::string text;
        for (const std::string &w : line) text += w + " ";
        const int64_t journal = lastSeq("journal"), log = lastSeq("chassis_log"), changes = storeChanges();
        const vtest::Result r = run(line);
        EXPECT_EQ(r.status, VELMAR_OK) << text << r.out;
        EXPECT_EQ(lastSeq("chassis_log"), log) << text;
        int64_t added = 0;
        for (const sim::JournalEntry &e : sim::journalEntries("", journal)) {
            ++added;
            // what was sent and the debug trace are records of the call, not of a change
            EXPECT_TRUE(e.kind == "sent" || e.kind == "trace") << text << e.kind << " " << e.text << " " << e.detail;
        }
        // nothing else was written
        EXPECT_EQ(storeChanges() - changes, added) << text;
    }
}

VTEST_ALL_FAMILIES(UnchangedWrite);

} // namespace
