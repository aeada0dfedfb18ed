// velmar-sim drives the simulation onto the paths the commands must handle: removed keys and facts, sessions
// of a chosen type, user and address, the platform's own power status text, a server SEL file that is not
// ready, and the journal of what each command sent to the platform.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "cfg_mgr.h"
#include "fault_points.h"
#include "fixture.h"
#include "store.h"

using vtest::Chassis;

namespace {

// Runs velmar-sim to put the simulated chassis into a chosen state, then runs velmar commands and
// checks how they react. Both programs share the fixture's store, so a fact, key, session or
// failure set by one process is seen by the next, and tests also read that store directly through
// the sim namespace. SimControl covers that interplay. SimRehearsal, further down, repeats its
// tests for each chassis family and compares a snapshot of the store before and after commands
// that must be refused.
class SimControl : public Chassis {
protected:
    // This member shares its name with the namespace. A plain sim(...) calls the member, while
    // sim:: still means the namespace, because a name before "::" is looked up only among
    // namespaces and types.
    vtest::Result sim(const std::vector<std::string> &args) { return runProgram("velmar-sim", args); }

    // The journal lines of a kind as velmar-sim prints them, without their sequence number and clock.
    std::vector<std::string> journal(const std::string &kind) {
        // A line is "sequence, tab, clock, tab, rest", so the text after the second tab is kept:
        // "12\t5000\tsent\tX" becomes "sent\tX". A line with fewer than two tabs comes back whole,
        // since npos + 1 is 0.
        std::vector<std::string> out;
        const std::string text = sim({"journal", kind}).out;
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find('\n', pos);
            const std::string line = text.substr(pos, end - pos);
            size_t tab = line.find('\t');
            tab = line.find('\t', tab + 1);
            out.push_back(line.substr(tab + 1));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
};

} // namespace

TEST_F(SimControl, UnsetRemovesKeysFactsAndStoredKeysAndAnEmptyValueStaysAValue) {
    // A configuration key removed: the missing-key path of the reader.
    EXPECT_NE(run({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"}).out, "");
    // The command knows the key as cfgSerialBaudRate, but the store holds it as SERIAL_baudrate,
    // and it has to be removed by that name.
    sim({"unset", "cfg", "SERIAL_baudrate"});
    EXPECT_FALSE(sim::cfgGet("SERIAL_baudrate"));
    const vtest::Result missing = run({"getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"});
    EXPECT_NE(missing.status, VELMAR_OK) << missing.out;
    EXPECT_EQ(missing.out.rfind("ERROR: ", 0), 0u) << missing.out;

    // A fact: empty is shown as empty, removed is derived again (the standby controller is present).
    sim({"set", "fact", "chassis", "chassis", "zhcRedundancy", ""});
    // The fallback "none" tells a fact that is there but empty from one that is absent.
    EXPECT_EQ(sim::fact("chassis", "chassis", "zhcRedundancy").value_or("none"), "");
    EXPECT_EQ(run({"getredundancymode"}).out, "No information available from the modules.\n");
    sim({"unset", "fact", "chassis", "chassis", "zhcRedundancy"});
    EXPECT_FALSE(sim::fact("chassis", "chassis", "zhcRedundancy"));
    // With the fact gone the mode is worked out from the modules, instead of being reported as
    // unavailable.
    EXPECT_EQ(run({"getredundancymode"}).out, "Redundant\n");

    // A key of a stored property set.
    ASSERT_NE(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_vlanid="), std::string::npos);
    // The key must be there first, or its absence after the removal would prove nothing.
    sim({"unset", "prop", "NIC", "NicCfgInfo", "NETWORK_NIC_vlanid"});
    EXPECT_EQ(sim::propList("NIC", "NicCfgInfo").find("NETWORK_NIC_vlanid="), std::string::npos);
    // Nothing to remove prints nothing on standard output.
    EXPECT_EQ(sim({"unset", "cfg", "NO_SUCH_KEY"}).out, "");
}

TEST_F(SimControl, SessionsOfAChosenTypeUserAndAddressShowTheirDisplayedId) {
    const vtest::Result added = sim({"session", "add", "operator", "gui", "10.1.2.3"});
    ASSERT_FALSE(added.out.empty());
    // The output is the session id, a tab, the displayed id and a newline. The 2 subtracted stands
    // for the tab and the newline: in "17\tabcde\n" the size is 9 and the tab is at 2, which
    // leaves 5 characters.
    const std::string shown = added.out.substr(added.out.find('\t') + 1, added.out.size() - added.out.find('\t') - 2);
    ASSERT_EQ(shown.size(), 5u) << added.out;
    EXPECT_NE(sim({"session", "add", "root", "wsman", "10.4.4.4"}).out, "");
    // An unknown user, and on the next line an unknown session type, add no session and print
    // nothing on standard output.
    EXPECT_EQ(sim({"session", "add", "nobody", "gui"}).out, "");
    EXPECT_EQ(sim({"session", "add", "root", "fax"}).out, "");

    const vtest::Result list = run({"getssninfo"});
    EXPECT_NE(list.out.find(shown + " GUI "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("operator"), std::string::npos);
    EXPECT_NE(list.out.find("10.1.2.3"), std::string::npos);
    EXPECT_NE(list.out.find("WSMAN"), std::string::npos);
    const std::string rows = sim({"sessions"}).out;
    // The leading tab anchors the match to the whole displayed id, and 4 is the code stored for
    // the type given as "gui".
    EXPECT_NE(rows.find("\t" + shown + "\t4\toperator\t10.1.2.3\n"), std::string::npos) << rows;

    // closessn closes the session by the id it displays.
    const vtest::Result closed = run({"closessn", "-i", shown});
    EXPECT_EQ(closed.status, VELMAR_OK) << closed.out;
    EXPECT_EQ(sim({"sessions"}).out.find("\t" + shown + "\t"), std::string::npos);
}

TEST_F(SimControl, ThePowerStatusTextIsSentAsThePlatformGivesIt) {
    // The platform's text, hexadecimal or decimal, reaches the lists unchanged.
    sim({"set", "fact", "power", "1", "statusText", "0x208"});
    // The two texts use different number bases, and the command has to read both.
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "Powering ON\n");
    sim({"set", "fact", "power", "1", "statusText", "9"});
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "Powering OFF\n");
    // Without the override the status comes from the simulated power state again, which is on.
    sim({"unset", "fact", "power", "1", "statusText"});
    EXPECT_EQ(run({"serveraction", "-m", "server-1", "powerstatus"}).out, "ON\n");
}

TEST_F(SimControl, AServerSelFileThatIsNotReady) {
    sim({"set", "fact", "server", "1", "selFileState", "1"});
    const vtest::Result r = run({"getsel", "-m", "server-1"});
    // The command prints an error and still ends with VELMAR_OK, so a script cannot tell this case
    // by the status.
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "ERROR: SEL entries not available yet.\n");
    sim({"unset", "fact", "server", "1", "selFileState"});
    EXPECT_EQ(run({"getsel", "-m", "server-1"}).out.find("not available"), std::string::npos);
}

TEST_F(SimControl, TheJournalShowsTheListsAndActionsAsSent) {
    ASSERT_EQ(run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "192.168.0.150"}).status, VELMAR_OK);
    ASSERT_EQ(run({"serveraction", "-m", "server-2", "powerdown"}).status, VELMAR_OK);
    // A list the platform refuses is journalled too.
    EXPECT_NE(run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "300.1.1.1"}).status, VELMAR_OK);
    // The journal keeps the order of sending, so the refused address comes last. Reads add nothing
    // of this kind, which lets the whole list be compared exactly.
    const std::vector<std::string> sent = journal("sent");
    EXPECT_EQ(sent, (std::vector<std::string>{"sent\tNIC.NicCfgInfo\tNETWORK_NIC_ipaddr=192.168.0.150",
                                              "sent\tSERVER.powerAction\tbladeNum=2,powerAction=powerdown",
                                              "sent\tNIC.NicCfgInfo\tNETWORK_NIC_ipaddr=300.1.1.1"}));
}

TEST_F(SimControl, ProfileOverlaysAreMergedOverTheBuiltInProfile) {
    const std::string overlay = dir_ + "/overlay";
    // Overlays are sorted by family: the directory given in VELMAR_SIM_PROFILES holds one
    // subdirectory per family name, here "blade".
    std::filesystem::create_directories(overlay + "/blade");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before velmar-sim reads it.
    std::ofstream(overlay + "/blade/lab.json")
        << R"({"facts": {"server": {"4": {"present": 1, "bladeSlotName": "LAB-04"}}, "slot": {"4": {"status": 1}}},
              "cfg": {"RO_chassis_service_tag": "LAB0001"}})";
    // A store of its own is created, so the fixture's store keeps the plain profile.
    const std::string store = dir_ + "/overlaid.db";
    runProgram("velmar-sim", {"--store", store, "create", "--family", "blade"}, {"VELMAR_SIM_PROFILES=" + overlay});
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "cfg", "RO_chassis_service_tag"}).out, "LAB0001\n");
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "fact", "server", "4", "bladeSlotName"}).out,
              "LAB-04\n");
    // Everything the overlay does not name comes from the built-in profile.
    EXPECT_EQ(runProgram("velmar-sim", {"--store", store, "get", "fact", "server", "1", "bladeSvcTag"}).out,
              "BLSV001\n");
}

// ------------------------------------------------------------------ what velmar-sim refuses, lists and uses up
namespace {

// Runs each test once per chassis family, with the current one in family_. Its programs go through
// launch, which gives the exit code and the error output separately, as the refusal checks need.
class SimRehearsal : public vtest::EachFamily {
protected:
    vtest::ProgramRun sim(const std::vector<std::string> &args) { return launch("velmar-sim", args, {}); }
    // Every fact and injected failure, to show that a refused command changed nothing.
    static std::string state() {
        std::string text;
        // Sorting gives the text a fixed order, so two snapshots are equal exactly when the rows
        // are. The remaining count is part of it, so a failure that was used up shows as a change
        // too.
        for (const char *sql : {"SELECT kind || ' ' || id || ' ' || field || '=' || value FROM facts ORDER BY 1",
                                "SELECT op || ' ' || status || ' ' || remaining FROM faults ORDER BY 1"}) {
            sim::Stmt s(sql);
            while (s.step()) text += s.text(0) + "\n";
        }
        return text;
    }
};
VTEST_ALL_FAMILIES(SimRehearsal);

} // namespace

TEST_P(SimRehearsal, HealthRefusesAModuleTheChassisDoesNotHaveAndNamesIt) {
    struct Case {
        const char *family, *module;
        // Says whether the module exists on that family, which also decides the branch taken in
        // the loop.
        bool there;
    };
    // The pairs mostly sit at the last module and the one after it, such as ps-6 and ps-9 or fan-9
    // and fan-10. Others are malformed ("ps-", "ps-0") or of a kind the family lacks. Numbers may
    // have gaps: the sled chassis has storage-4 but no storage-3.
    static constexpr Case kCases[] = {
        {"blade", "ps-6", true},       {"blade", "ps-9", false},       {"blade", "fan-9", true},
        {"blade", "fan-10", false},    {"blade", "switch-6", true},    {"blade", "switch-7", false},
        {"blade", "zhc-2", true},      {"blade", "zhc-3", false},      {"blade", "kvm", true},
        {"blade", "blower-1", false},  {"blade", "storage-1", false},  {"blade", "server-16", true},
        {"blade", "server-17", false}, {"blade", "ps-0", false},       {"blade", "ps-", false},
        {"blade", "psu-1", false},     {"storage", "fan-4", true},     {"storage", "fan-5", false},
        {"storage", "blower-2", true}, {"storage", "blower-3", false}, {"storage", "ps-3", false},
        {"storage", "zhc-2", true},    {"storage", "kvm", false},      {"storage", "storage-1", false},
        {"sled", "fan-6", true},       {"sled", "fan-7", false},       {"sled", "blower-1", false},
        {"sled", "zhc-1", true},       {"sled", "zhc-2", false},       {"sled", "storage-4", true},
        {"sled", "storage-3", false},  {"sled", "switch-3", false},    {"sled", "chassis", true},
    };
    for (const Case &c : kCases) {
        // The table covers all families, and only the rows of the running one apply.
        if (family_ != c.family) continue;
        const std::string before = state();
        const vtest::ProgramRun r = sim({"health", c.module, "warning"});
        if (c.there) {
            EXPECT_EQ(r.exitCode, 0) << c.module << ": " << r.err;
            // A changed snapshot shows that the level was really stored and not just accepted.
            EXPECT_NE(state(), before) << c.module;
            // Setting the level back to ok also checks that a second change of the same module is
            // taken.
            EXPECT_EQ(sim({"health", c.module, "ok"}).exitCode, 0) << c.module;
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << c.module;
        EXPECT_EQ(r.err, std::string("velmar-sim: health: no module '") + c.module + "' on this chassis\n");
        // A refusal must leave no trace, not even a fact for the module that does not exist.
        EXPECT_EQ(state(), before) << c.module;
    }
    // The module is valid on every family here, so the refusal can only come from the level.
    const vtest::ProgramRun level = sim({"health", "chassis", "broken"});
    EXPECT_NE(level.exitCode, 0);
    EXPECT_EQ(level.err, "velmar-sim: health: unknown level 'broken' (ok, warning, critical)\n");
}

TEST_P(SimRehearsal, FailRefusesWhatNoOperationAsksForAndListsWhatCanFail) {
    const std::string before = state();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // "exec:" alone names no program and is refused, although "exec:/bin/date" is accepted below.
    // Status 0 is refused because it means success.
    const std::vector<Case> refused = {
        {{"fail", "NoSuchOperation", "5", "1"},
         "velmar-sim: fail: no operation 'NoSuchOperation' can fail (velmar-sim operations lists them)\n"},
        {{"fail", "exec:", "5"},
         "velmar-sim: fail: no operation 'exec:' can fail (velmar-sim operations lists them)\n"},
        {{"fail", "BladeSetPasswordClt", "bad"}, "velmar-sim: fail: 'bad' is not a failure status (1 to 0xFFFFFFFF)\n"},
        {{"fail", "BladeSetPasswordClt", "0"}, "velmar-sim: fail: '0' is not a failure status (1 to 0xFFFFFFFF)\n"},
        {{"fail", "BladeSetPasswordClt", "0x521A", "twice"},
         "velmar-sim: fail: 'twice' is not a count (-1 always, 0 clears, or a number of calls)\n"},
    };
    for (const Case &c : refused) {
        const vtest::ProgramRun r = sim(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args[1];
        EXPECT_EQ(r.err, c.err);
    }
    // One comparison after the loop is enough, since a change by any of the refused commands would
    // remain visible.
    EXPECT_EQ(state(), before);

    // An operation of a family of names (a program the runner answers for) and a plain one.
    EXPECT_EQ(sim({"fail", "exec:/bin/date", "0x2E05", "-1"}).exitCode, 0);
    EXPECT_EQ(sim({"fail", "BladeSetPasswordClt", "0x521A", "2"}).exitCode, 0);
    // The list is in order of operation name, not of setting, and statuses are written with eight
    // hexadecimal digits.
    EXPECT_EQ(sim({"faults"}).out, "BladeSetPasswordClt\t0x0000521A\t2\nexec:/bin/date\t0x00002E05\t-1\n");
    const std::string operations = sim({"operations"}).out;
    // The newlines on both sides make this match a whole line, so a longer name containing this
    // one would not do.
    EXPECT_NE(operations.find("\nBladeSetPasswordClt\tblade_mgr\n"), std::string::npos) << operations;
    EXPECT_NE(operations.find("\nexec:<path>\tcmd_runner\n"), std::string::npos) << operations;
    EXPECT_NE(operations.find("\nmms_pwrmgmt_get_110V_ack\tpower_mgr\n"), std::string::npos); // through a wrapper
    EXPECT_EQ(operations.find("NoSuchOperation"), std::string::npos);
    // The fact kinds with their ids, as the store holds them.
    const std::string kinds = sim({"kinds"}).out;
    std::string psus;
    // Builds the ids separated by single spaces, in the order of factIds, to compare with the line
    // that velmar-sim prints.
    for (const std::string &id : sim::factIds("psu")) psus += (psus.empty() ? "" : " ") + id;
    EXPECT_NE(kinds.find("\npsu\t" + psus + "\n"), std::string::npos) << kinds;
    EXPECT_NE(sim({}).err.find("  operations "), std::string::npos); // the usage names them
}

TEST_F(SimControl, AnOperationTheListMissesIsFoundByTheTests) {
    // No failure is set, so the answer is 0, but merely asking under a name that is not listed
    // gets the name recorded.
    EXPECT_EQ(sim::fault("NoSuchOperation"), 0u);
    // This name belongs to the listed family exec:<path> and is therefore not recorded.
    EXPECT_EQ(sim::fault("exec:/bin/true"), 0u);
    EXPECT_EQ(sim::unlistedFaultPoints(), std::vector<std::string>{"NoSuchOperation"});
    sim::checkFaultPoints(true); // forgets what was found, so the fixture's own check passes
}

// A failure answered inside a transaction that then rolls back is still used up.
TEST_P(SimRehearsal, AnInjectedFailureIsUsedUpAsItsCountSays) {
    const BladeLoc loc{1, 0};
    // The record is passed on as raw bytes with its size, so the braces clear the fields that are
    // not set here.
    BladeProtocolRecord protocols{};
    protocols.ipv4Enable = 1;
    uint32_t txid = 0;
    struct Case {
        const char *op;
        // Returns the status of one call. The lambdas capture the locals above by reference, which
        // works because they outlive this list.
        std::function<uint32_t()> call;
    };
    const std::vector<Case> cases = {
        {"BladeSetPasswordClt", [&] { return BladeSetPasswordClt(sid_, &loc, "Blade-Pw9"); }},
        {"bm_blade_actions_clt",
         [&] {
             return bm_blade_actions_clt(&loc, BM_ACTION_PROTOCOLS, sid_, reinterpret_cast<const char *>(&protocols),
                                         sizeof protocols);
         }},
        {"cfgSetByName", // inside a unit of work that is abandoned
         [&] {
             // Opening fills txid, which the abandon call needs. The status is kept in between, so
             // that it is the set's own result and not that of abandoning.
             cfgUnitOfWorkOp(CFG_UOW_OPEN, &txid);
             const uint32_t s = cfgSetByName(0, {}, "CHASSIS_LOCATION_room", "Lab");
             cfgUnitOfWorkOp(CFG_UOW_ABANDON, &txid);
             return s;
         }},
        {"mms_blade_priority_set", // inside a transaction of the caller's, in a savepoint
         [&] {
             // The outer transaction is never committed. The status is computed before it goes out
             // of scope and rolls back, so using up the failure must survive that rollback.
             sim::Tx outer;
             return mms_blade_priority_set(1, 3, sid_);
         }},
    };
    for (const Case &c : cases) {
        // A count of 1 tests a single use, and 3 that the count goes down by one per call.
        for (int64_t count : {1, 3}) {
            ASSERT_TRUE(sim::setFault(c.op, 0x521A, count));
            for (int64_t i = 0; i < count; ++i) EXPECT_EQ(c.call(), 0x521Au) << c.op << " call " << i + 1;
            // Only the injected status must be gone; the call may have a result of its own.
            EXPECT_NE(c.call(), 0x521Au) << c.op << " after " << count;
            sim::Stmt left("SELECT COUNT(*) FROM faults");
            ASSERT_TRUE(left.step());
            // A used-up failure leaves the table altogether instead of staying with a count of 0.
            EXPECT_EQ(left.integer(0), 0) << c.op;
        }
    }
    // The same through the programs: velmar-sim sets the failure, each velmar process uses it once.
    if (family_ != "blade") return;
    ASSERT_EQ(sim({"fail", "BladeSetPasswordClt", "0x521A", "1"}).exitCode, 0);
    // The failure lives in the store, so a separate process meets it and uses it up. The same
    // command then succeeds below.
    EXPECT_EQ(runProgram("velmar", {"deploy", "-m", "server-1", "-u", "root", "-p", "Blade-Pw9"}).status, 0x521Au);
    EXPECT_EQ(sim({"faults"}).out, "");
    EXPECT_EQ(runProgram("velmar", {"deploy", "-m", "server-1", "-u", "root", "-p", "Blade-Pw9"}).status, VELMAR_OK);
}

// Every number argument takes a number of its range only: any other word is refused, named, with exit 1 and
// nothing changed (a word read as 0, or a time that threw, went through before).
TEST_F(SimControl, ANumberArgumentThatIsNoNumberOfItsRangeIsRefusedAndNamed) {
    // Takes a snapshot wider than SimRehearsal's: facts, configuration keys, meta values, sessions
    // and the number of log records, since the refused commands below could touch each of these.
    auto whole = [] {
        std::string text;
        for (const char *sql :
             {"SELECT kind || ' ' || id || ' ' || field || '=' || value FROM facts ORDER BY 1",
              "SELECT key || ' ' || idx || '=' || value FROM cfg ORDER BY 1",
              "SELECT key || '=' || value FROM meta ORDER BY 1", "SELECT COUNT(*) || ' records' FROM chassis_log",
              "SELECT sid || ' ' || user FROM sessions ORDER BY 1"}) {
            sim::Stmt s(sql);
            while (s.step()) text += s.text(0) + "\n";
        }
        return text;
    };
    // Shared endings of the expected messages, so that a range is written in one place.
    const std::string index = "(0 to 4095)", code = "(0 to 255)";
    const std::string time = "(seconds 0 to 4294967295 or yyyy-mm-ddTHH:MM:SSZ)";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Several values lie one past their range: 4096 for an index, 256 for a code and 0x100000000
    // for 32 bits. Others begin like a number and end otherwise ("10s", "2b", "12x"), so reading
    // the leading digits is not enough. An empty word is no number either. Times need the closing
    // Z and a real month, so "+01" and month 13 are refused.
    const std::vector<Case> cases = {
        {{"clock", "soon"}, "clock: 'soon' is not a number of milliseconds (0 to 3153600000000)"},
        {{"clock", "-5000"}, "clock: '-5000' is not a number of milliseconds (0 to 3153600000000)"},
        {{"clock", "10s"}, "clock: '10s' is not a number of milliseconds (0 to 3153600000000)"},
        {{"get", "cfg", "CHASSIS_LOCATION_room", "one"}, "get cfg: 'one' is not an index " + index},
        {{"set", "cfg", "CHASSIS_LOCATION_room", "Lab", "4096"}, "set cfg: '4096' is not an index " + index},
        {{"set", "cfg", "CHASSIS_LOCATION_room", "Lab", ""}, "set cfg: '' is not an index " + index},
        {{"unset", "cfg", "CHASSIS_LOCATION_room", "2b"}, "unset cfg: '2b' is not an index " + index},
        {{"family", "blade"}, "family: 'blade' is not a family code (0 to 0xFFFFFFFF)"},
        {{"family", "0x100000000"}, "family: '0x100000000' is not a family code (0 to 0xFFFFFFFF)"},
        {{"session", "add", "root", "12x"},
         "session add: '12x' is not a session type (local, remote, gui, kvm, wsman or a code of 1 to 255)"},
        {{"session", "add", "root", "256"},
         "session add: '256' is not a session type (local, remote, gui, kvm, wsman or a code of 1 to 255)"},
        {{"session", "close", "first"}, "session close: 'first' is not a session id (1 to 0xFFFFFFFF)"},
        {{"log", "add", "--category", "five", "USR0030"}, "log add --category: 'five' is not a code " + code},
        {{"log", "add", "--severity", "256", "USR0030"}, "log add --severity: '256' is not a code " + code},
        {{"log", "add", "--agent", "300", "USR0030"}, "log add --agent: '300' is not a code " + code},
        {{"log", "add", "--tlv", "x=text", "USR0030"}, "log add --tlv: 'x' is not a code " + code},
        {{"log", "add", "--time", "yesterday", "USR0030"}, "log add --time: 'yesterday' is not a time " + time},
        {{"log", "add", "--time", "99999999999999999999", "USR0030"},
         "log add --time: '99999999999999999999' is not a time " + time},
        {{"log", "add", "--time", "2026-12-19T07:58:11+01", "USR0030"},
         "log add --time: '2026-12-19T07:58:11+01' is not a time " + time},
        {{"log", "add", "--raw", "0G", "USR0030"}, "log add --raw: '0G' is not hexadecimal bytes"},
        {{"log", "bulk", "--count", "many"}, "log bulk --count: 'many' is not a number of records (0 to 100000000)"},
        {{"log", "bulk", "--count", "3", "--step", "-1"},
         "log bulk --step: '-1' is not a number of seconds (0 to 31536000)"},
        {{"log", "bulk", "--count", "3", "--start", "2026-13-01T00:00:00Z"},
         "log bulk --start: '2026-13-01T00:00:00Z' is not a time " + time},
    };
    const std::string before = whole();
    for (const Case &c : cases) {
        const vtest::ProgramRun r = launch("velmar-sim", c.args, {});
        EXPECT_EQ(r.exitCode, 1) << c.err;
        // The message names the command or option and quotes the word, and nothing else may appear
        // on either stream.
        EXPECT_EQ(r.err, "velmar-sim: " + c.err + "\n");
        EXPECT_EQ(r.out, "") << c.err;
    }
    // Compared once at the end, as any change made on the way would still show.
    EXPECT_EQ(whole(), before);

    // The same arguments in their ranges are taken.
    const int64_t clock = sim::clockMs();
    // Hexadecimal is accepted: 0x10 moves the clock on by 16 milliseconds, and the command prints
    // the new time.
    EXPECT_EQ(sim({"clock", "0x10"}).out, std::to_string(clock + 16) + "\n");
    EXPECT_EQ(launch("velmar-sim", {"set", "cfg", "CHASSIS_LOCATION_room", "Lab", "0"}, {}).exitCode, 0);
    EXPECT_EQ(sim({"get", "cfg", "CHASSIS_LOCATION_room", "0"}).out, "Lab\n");
    // An agent may be given by name as well as by code, and the raw bytes may mix upper and lower
    // case.
    const vtest::ProgramRun added =
        launch("velmar-sim",
               {"log", "add", "--agent", "SEL", "--time", "2026-12-19T07:58:11Z", "--raw", "0a0B", "USR0030"}, {});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    // The highest sequence number is the record just added.
    sim::Stmt s("SELECT time, agent FROM chassis_log ORDER BY seq DESC LIMIT 1");
    ASSERT_TRUE(s.step());
    // The seconds since 1970 for the time given above, read as UTC: 1797638400 for the start of
    // that day plus 28691 for 07:58:11.
    EXPECT_EQ(s.integer(0), 1797667091);
    // The name SEL is stored as its code, 0x40.
    EXPECT_EQ(s.integer(1), 0x40);
    // The usage says how the clock moves.
    const std::string usage = launch("velmar-sim", {}, {}).err;
    EXPECT_NE(usage.find("VELMAR_SIM_TIMESCALE=S above 0"), std::string::npos) << usage;
}
